// Positional text import and export (import, export) and the text-file
// device: a card whose device names a file reads its lines (io "I") or
// writes them (io "O").
#include "runtime/document/mywap.h"
#include "runtime/output/outputfiles.h"
#include "runtime/document/scopeguard.h"

#include "platform/rtl/strutils.h"

void TCard::_import(xml::Node) {}
void TCard::_export(xml::Node) {}

void TCard::RunTextFile() {
    TWap& wap = *FWap;
    const QString io = rtl::AnsiUpperCase(wap.IO);
    if (io != u"I" && io != u"O")
        return;
    const bool utf8 = wap.myEncoding == u"UTF8";
    Finally done([&wap] {
        wap.CSV.reset();
        wap.IO.clear();
    });
    wap.CSV = std::make_unique<strings::StringList>();
    if (io == u"I") {
        LoadTextLines(FindInputFile(wap.FFileName, FDeviceText), utf8, *wap.CSV);
        wap.CSVNO = 0;
        ParseBlock(MyTag);
        return;
    }
    ParseBlock(MyTag);
    QString note;
    const QString path = OutputFilePath(wap.FFileName, FDeviceText, &note);
    if (!note.isEmpty())
        wap.msg(note);
    SaveTextLines(path, utf8, *wap.CSV);
}
