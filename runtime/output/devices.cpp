// Framed output: print ("PRN"), preview ("PRV") and spreadsheet ("XLS")
// cards, their output cut into the prefix and suffix of the HTML template;
// and the template blocks that framed output and `section` insert.
#include "calc/myexp.h"
#include "platform/printers/printers.h"
#include "platform/codepage/codepage.h"
#include "platform/rtl/filename.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strutils.h"
#include "platform/sheet/workbook.h"
#include "runtime/output/cardworkbook.h"
#include "runtime/output/myHtm.h"
#include "runtime/document/mywap.h"
#include "runtime/document/previewservice.h"
#include "runtime/output/printsetup.h"
#include "runtime/document/runhost.h"
#include "runtime/document/scopeguard.h"
#include "runtime/output/templatecuts.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QUrl>

#include <optional>

namespace {

// The printer of a print or preview card: where the host wants the pages
// in a file (the headless runner), a PDF printer writing that file (a
// preview is laid out for its paper and writes nothing), else the
// document's printer.
printers::PrinterService& cardPrinter(TWap& wap, const QString& cardName,
                                      std::unique_ptr<printers::PrinterService>& own) {
    const QString file = wap.Host ? wap.Host->printFile(cardName) : QString();
    if (file.isEmpty())
        return wap.Printer();
    std::vector<printers::PrinterEntry> list{printers::PrinterEntry::pdf(QStringLiteral("PDF"), file)};
    own = std::make_unique<printers::PrinterService>(std::move(list));
    return *own;
}

} // namespace

void TCard::ParseTemplate(const QString& S) { AppendTemplateCuts(FWap->TPL, S); }

// The block Name of the template: "X.prefix" from its marker to the next
// one, "X.suffix" from the marker before it, a bare name from its first
// marker to the next.
QString TCard::Section(const QString& Name) {
    QString result = QStringLiteral("<font color=\"red\"># Template block \"") + Name +
                     QStringLiteral("\" not found #</font>");
    int start = -1, stop = -1;
    const strings::StringList& tpl = FWap->TPL;
    auto position = [&tpl](int i) { return tpl.valueFromIndex(i).toInt(); };
    const qsizetype dot = Name.indexOf(u'.');
    if (dot >= 0 && QStringView(Name).sliced(dot + 1) == u"prefix") {
        bool found = false;
        for (int i = 0; i < tpl.count(); ++i) {
            if (tpl.name(i) == Name) {
                start = position(i);
                found = true;
            } else if (found) {
                stop = position(i) - 1;
                break;
            }
        }
    } else if (dot >= 0) {
        bool found = false;
        for (int i = tpl.count() - 1; i >= 0; --i) {
            if (tpl.name(i) == Name) {
                stop = position(i);
                found = true;
            } else if (found) {
                start = position(i) + 1;
                break;
            }
        }
    } else {
        for (int i = 0; i < tpl.count(); ++i) {
            const QString name = tpl.name(i);
            const qsizetype nameDot = name.indexOf(u'.');
            if ((nameDot < 0 ? QStringView(name) : QStringView(name).left(nameDot)) == Name) {
                start = position(i);
                if (i + 1 < tpl.count())
                    stop = position(i + 1);
                break;
            }
        }
    }
    if (start >= 1)
        result = EV(rtl::Copy(FWap->TPS, start, stop - start + 1));
    return result;
}

void TCard::RunFramed(const TPrintJob& Job) {
    TWap& wap = *FWap;
    TParser& ev = *wap.Evaluator;
    wap.oddevn = 0;
    wap.FPages = 0;
    wap.FPageNumber = 1;
    ev.SetVar(QStringLiteral("PAGE"), var::Variant(QStringLiteral("1")));
    wap.RowCount = 0;
    ev.SetVar(QStringLiteral("LINE"), var::Variant(QStringLiteral("0")));

    // The workbook is saved when the card ends, also when a statement
    // raised: the spreadsheet program kept what a failed card wrote.
    std::unique_ptr<sheet::Workbook> book;
    sheet::Workbook* const outer = wap.Excelid;
    if (FDevice == u"XLS") {
        book = NewCardWorkbook(wap);
        wap.Excelid = book.get();
        Row = 0;
        Col = 0;
    }
    Finally saveBook([&] {
        if (!book)
            return;
        wap.Excelid = outer;
        QString note;
        const QString path = SaveCardWorkbook(*book, wap.FFileName, FName, &note);
        book.reset();
        if (!note.isEmpty())
            wap.msg(QStringLiteral("workbook: ") + note);
        if (wap.Host)
            wap.Host->workbookSaved(path);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    });

    if (wap.FPlaform == TPlaform::Srv) {
        const QString templateFile = rtl::ExtractFilePath(wap.FFileName) + QStringLiteral("quindle.htm");
        if (!QFileInfo(templateFile).isFile()) {
            wap.HTML += QStringLiteral("<html><head><title>ERROR</title></head><body>") + templateFile +
                        QStringLiteral(" not found</body></html>");
            return;
        }
        QByteArray bytes;
        QString error;
        if (!rtl::ReadWholeFile(templateFile, bytes, &error))
            throw ERuntimeError(error);
        wap.TPS = codepage::decodeText(bytes, codepage::Utf8);
        ParseTemplate(wap.TPS);
        wap.header = Section(QStringLiteral(".prefix"));
        wap.footer = Section(QStringLiteral(".suffix"));
        wap.HTML = wap.header;
        ParseBlock(MyTag);
        wap.HTML += wap.footer;
        return;
    }

    const bool print = FDevice == u"PRN", preview = FDevice == u"PRV";
    std::unique_ptr<printers::PrinterService> filePrinter;
    printers::PrinterService* printer = nullptr;
    std::optional<PrinterSelection> selection;  // restores the printer when the card ends
    if (print || preview) {
        printer = &cardPrinter(wap, FName, filePrinter);
        selection.emplace(*printer, Job.Printer, Job.Copies, wap.Orientation);
    }

    const QString templateText = wap.FStyle;
    wap.TPS = templateText;
    ParseTemplate(templateText);
    wap.header = Section(QStringLiteral(".prefix"));
    wap.footer = Section(QStringLiteral(".suffix"));
    // Whatever earlier cards left in the buffer is replaced.
    wap.HTML = wap.header;
    ParseBlock(MyTag);
    wap.HTML += wap.footer;
    if (!print && !preview)
        return;

    THtmForm& form = *wap.Viewer();
    html::HtmlHost& viewer = form.Viewer;
    viewer.clear();
    viewer.load(wap.HTML);
    QPrinter* device = printer->printer();
    if (print) {
        if (!device)
            throw ERuntimeError(QStringLiteral("There is no default printer currently selected"));
        const html::PrintResult printed = viewer.print(*device, 1, 99999);
        if (!printed.error.isEmpty())
            throw ERuntimeError(printed.error);
        if (wap.Host)
            wap.Host->printed(device->outputFileName(), printed.printed);
    } else {
        viewer.paginate(device ? html::PageGeometry::of(*device) : html::PageGeometry{});
        if (wap.Host && wap.Host->previewed(viewer.pages().count()))
            return;
        if (wap.Preview)
            wap.Preview->ShowPreview({wap, form, *printer, *wap.Dialogs});
        else
            wap.msg(QStringLiteral("no print preview in this program: the pages were laid out, not shown"));
    }
}
