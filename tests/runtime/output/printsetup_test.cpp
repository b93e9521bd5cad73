// The printer a print card asks for: last match of its printer text, copies,
// orientation, and the way back when the card ends.
#include "runtime/output/printsetup.h"

#include "common/qtprint.h"
#include "platform/printers/printers.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using printers::PrinterEntry;
using printers::PrinterService;

namespace {

struct SelectionCase {
    const char* printer;      // the card's printer text
    int copies;               // -1: none given
    const char* orientation;  // the document's Orientation
    const char* during;       // the printer selected while the card prints
    int copiesDuring;
    QPageLayout::Orientation orientationDuring;
};

} // namespace

TEST(PrinterSelection, LastMatchCopiesAndOrientationThenTheWayBack) {
    QTemporaryDir dir;
    auto pdf = [&](const char* name, printers::PrinterDefaults d = {}) {
        return PrinterEntry::pdf(QString::fromUtf8(name), dir.filePath(QString::fromUtf8(name) + ".pdf"), d);
    };
    const SelectionCase cases[] = {
        // the last printer whose name holds the text, ignoring case; a
        // selected printer starts from its own settings (Brother: landscape)
        {"laser", -1, "", "Brother Laser", 1, QPageLayout::Landscape},
        {"LASERJET", -1, "", "HP LaserJet", 1, QPageLayout::Portrait},
        {"Hp", -1, "", "HP LaserJet", 1, QPageLayout::Portrait},
        // no match: the current printer stays
        {"canon", -1, "", "Office PDF", 1, QPageLayout::Portrait},
        {"", -1, "", "Office PDF", 1, QPageLayout::Portrait},
        // copies: one unless given; 0 is given
        {"", 0, "", "Office PDF", 0, QPageLayout::Portrait},
        {"", 3, "", "Office PDF", 3, QPageLayout::Portrait},
        {"", -7, "", "Office PDF", 1, QPageLayout::Portrait},
        {"brother", 4, "Portrait", "Brother Laser", 4, QPageLayout::Portrait},
        // orientation: the two words ignoring case; anything else leaves it
        {"", -1, "LANDSCAPE", "Office PDF", 1, QPageLayout::Landscape},
        {"", -1, "landscape ", "Office PDF", 1, QPageLayout::Portrait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + "/" + std::to_string(c.copies) + "/" + c.orientation);
        PrinterService service({pdf("HP LaserJet"), pdf("Brother Laser", {2, QPageLayout::Landscape, QPageSize(QPageSize::A4)}),
                                pdf("Office PDF")},
                               2);
        service.setCopies(5);  // what an earlier card left: copies are set anew, not restored
        {
            PrinterSelection selection(service, QString::fromUtf8(c.printer), c.copies,
                                       QString::fromUtf8(c.orientation));
            EXPECT_EQ(service.printerName(), QString::fromUtf8(c.during));
            EXPECT_EQ(service.copies(), c.copiesDuring);
            EXPECT_EQ(service.orientation(), c.orientationDuring);
            EXPECT_EQ(service.printer()->outputFileName(), dir.filePath(QString::fromUtf8(c.during) + ".pdf"));
        }
        EXPECT_EQ(service.printerName(), QStringLiteral("Office PDF"));
        EXPECT_EQ(service.orientation(), QPageLayout::Portrait);
        EXPECT_EQ(service.printer()->pageLayout().orientation(), QPageLayout::Portrait);
    }
}

TEST(PrinterSelection, OrientationComesBackOnTheSamePrinterAndRestoreRunsOnce) {
    QTemporaryDir dir;
    PrinterService service({PrinterEntry::pdf("A", dir.filePath("a.pdf"))});
    service.setOrientation(QPageLayout::Landscape);  // set before the card, by the user
    PrinterSelection selection(service, QString(), 2, QStringLiteral("portrait"));
    EXPECT_EQ(service.orientation(), QPageLayout::Portrait);
    selection.restore();
    EXPECT_EQ(service.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(service.copies(), 2);  // copies stay as the card set them
    service.setOrientation(QPageLayout::Portrait);
    selection.restore();  // the destructor's restore does nothing more either
    EXPECT_EQ(service.orientation(), QPageLayout::Portrait);
}

TEST(PrinterSelection, AnEmptyPrinterListSelectsNothingAndFailsNothing) {
    PrinterService service({});
    PrinterSelection selection(service, QStringLiteral("laser"), 2, QStringLiteral("landscape"));
    EXPECT_EQ(service.printerIndex(), -1);
    EXPECT_EQ(service.printer(), nullptr);
}
