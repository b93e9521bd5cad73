#pragma once
// The printer a print or preview card asks for, and the way back: the card's
// `printer` text picks the last printer whose name contains it (ignoring
// case), its copies and orientation are set, and when the card ends the
// printer's orientation and the printer selected before come back.
#include <QString>

namespace printers {
class PrinterService;
}

// Re-reads the selected printer's settings, so that its own defaults apply.
void ResetPrinterDevMode(printers::PrinterService& APrinter);

class PrinterSelection {
public:
    // printerText: empty for the current printer; copies: -1 when the card
    // gives none (one copy); orientation: "portrait" or "landscape" ignoring
    // case sets the printer's, anything else leaves it.
    PrinterSelection(printers::PrinterService& printers, const QString& printerText, int copies,
                     const QString& orientation);
    // Restores what the constructor changed (also when the card raised).
    ~PrinterSelection();
    PrinterSelection(const PrinterSelection&) = delete;
    PrinterSelection& operator=(const PrinterSelection&) = delete;

    // The printer's orientation when it differs from the remembered one, then
    // the printer selected before (with its own settings) when another was selected.
    void restore();

private:
    printers::PrinterService& printers_;
    int previous_ = -1;
    bool switched_ = false;
    int orientation_ = 0;
    bool restored_ = false;
};
