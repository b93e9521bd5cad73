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
    // Taken now: a card run by a statement of this one resets the encoding.
    const bool utf8 = wap.myEncoding == u"UTF8";
    // A text-file card run from inside another keeps the other's lines,
    // which come back when this one ends.
    std::unique_ptr<positional::Lines> outer = std::move(wap.CSV);
    const int outerNo = wap.CSVNO;
    const QString outerIO = wap.IO;
    Finally done([&] {
        wap.IO = outer ? outerIO : QString();
        wap.CSV = std::move(outer);
        wap.CSVNO = outerNo;
    });
    wap.CSV = std::make_unique<positional::Lines>(utf8, codepage::systemCodePage());
    if (io == u"I") {
        wap.CSV->load(FindInputFile(wap.FFileName, FDeviceText), utf8);
        wap.CSVNO = 0;
        ParseBlock(MyTag);
        return;
    }
    ParseBlock(MyTag);
    QString note;
    const QString path = OutputFilePath(wap.FFileName, FDeviceText, &note);
    if (!note.isEmpty())
        wap.msg(note);
    wap.CSV->save(path, utf8);
}
