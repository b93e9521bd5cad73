#include "runtime/output/cardworkbook.h"

#include "platform/sheet/workbook.h"
#include "platform/sheet/xlsx.h"
#include "runtime/document/mywap.h"
#include "runtime/output/outputfiles.h"

namespace {

// The spreadsheet takes centimetres divided by this as points.
constexpr double kCentimetre = 0.035;

} // namespace

std::unique_ptr<sheet::Workbook> NewCardWorkbook(const TWap& wap) {
    auto book = std::make_unique<sheet::Workbook>();
    // A new workbook holds one sheet: deleting down to the second leaves it.
    while (book->sheetCount() >= 2)
        book->deleteSheet(book->sheetCount());
    sheet::Worksheet& first = book->sheet(1);
    first.setName(QStringLiteral("Sheet") + QString::number(book->sheetCount()));
    book->activate(first);
    wap.SetUpSheet(book->activeSheet());
    return book;
}

void TWap::SetUpSheet(sheet::Worksheet& ws) const {
    if (!FontName.isEmpty() && FontName.compare(u"Default", Qt::CaseInsensitive) != 0)
        ws.setFontName(sheet::parseArea(Range), FontName);
    if (FontSize > 0)
        ws.setFontSize(sheet::parseArea(Range), FontSize);
    if (RowHeight > 0)
        ws.setRowHeight(sheet::parseArea(Range), RowHeight);
    if (Orientation.compare(u"landscape", Qt::CaseInsensitive) == 0)
        ws.setOrientation(sheet::Orientation::Landscape);
    if (Zoom != 100)
        ws.setPrintScale(Zoom);
    ws.setCenterHorizontally(true);
    ws.setCenterVertically(true);
    ws.setMargin(sheet::Margin::Left, LM / kCentimetre);
    ws.setMargin(sheet::Margin::Right, TM / kCentimetre);
    ws.setMargin(sheet::Margin::Top, RM / kCentimetre);
    ws.setMargin(sheet::Margin::Bottom, BM / kCentimetre);
    ws.setMargin(sheet::Margin::Header, HM / kCentimetre);
    ws.setMargin(sheet::Margin::Footer, FM / kCentimetre);
}

QString SaveCardWorkbook(const sheet::Workbook& book, const QString& documentFileName, const QString& cardId,
                         QString* note) {
    const OutputFolder folder = OutputFolderOf(documentFileName);
    if (note)
        *note = folder.note;
    const QString path = UniqueFilePath(folder.path, PlainFileName(cardId), QStringLiteral(".xlsx"));
    const sheet::SaveResult saved = sheet::writeXlsx(book, path);
    if (!saved.ok())
        throw ERuntimeError(QStringLiteral("Excel error: ") + saved.error);
    return path;
}

void TCard::WriteCell(int row, int col, const QString& text) {
    if (FWap->Excelid->activeSheet().setValue(row, col, text) == sheet::TextFit::Cut)
        FWap->msg(QStringLiteral("cell text cut to %1 characters").arg(sheet::MaxTextLength));
}
