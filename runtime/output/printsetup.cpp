#include "runtime/output/printsetup.h"

#include "platform/printers/printers.h"
#include "platform/rtl/strutils.h"

void ResetPrinterDevMode(printers::PrinterService& APrinter) { APrinter.resetToDefaults(); }

PrinterSelection::PrinterSelection(printers::PrinterService& printers, const QString& printerText,
                                   int copies, const QString& orientation)
    : printers_(printers) {
    if (!printerText.isEmpty()) {
        const QString wanted = rtl::AnsiUpperCase(printerText);
        const QStringList names = printers_.printerNames();
        int found = -1;
        for (int i = 0; i < names.size(); ++i)
            if (rtl::AnsiUpperCase(names[i]).contains(wanted))
                found = i;
        if (found >= 0) {
            previous_ = printers_.printerIndex();
            printers_.setPrinterIndex(found);
            ResetPrinterDevMode(printers_);
            switched_ = true;
        }
    }
    printers_.setCopies(1);
    if (copies >= 0)
        printers_.setCopies(copies);
    orientation_ = int(printers_.orientation());
    if (orientation.compare(u"portrait", Qt::CaseInsensitive) == 0)
        printers_.setOrientation(QPageLayout::Portrait);
    else if (orientation.compare(u"landscape", Qt::CaseInsensitive) == 0)
        printers_.setOrientation(QPageLayout::Landscape);
}

PrinterSelection::~PrinterSelection() { restore(); }

void PrinterSelection::restore() {
    if (restored_)
        return;
    restored_ = true;
    if (int(printers_.orientation()) != orientation_)
        printers_.setOrientation(QPageLayout::Orientation(orientation_));
    if (switched_) {
        printers_.setPrinterIndex(previous_);
        ResetPrinterDevMode(printers_);
    }
}
