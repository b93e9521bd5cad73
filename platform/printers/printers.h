#pragma once
// The printer service: the list of printer names, the selected printer, its
// copies and orientation, and going back to the printer's own settings.
// Printing paints on printer(), a QPrinter set up for the selection.
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QPrinter;

namespace dialogs {
struct PrintSettings;
}

namespace printers {

// The settings a printer starts with and returns to on reset.
struct PrinterDefaults {
    int copies = 1;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QPageSize pageSize = QPageSize(QPageSize::A4);
};

struct PrinterEntry {
    enum class Kind { System, Pdf };
    QString name;
    Kind kind = Kind::System;
    QString pdfFile;  // Pdf: where the pages go
    PrinterDefaults defaults;

    static PrinterEntry pdf(const QString& name, const QString& file,
                            PrinterDefaults defaults = {});
};

class PrinterService {
public:
    // The system's printers, with its default printer selected.
    static std::unique_ptr<PrinterService> system();

    // An injected list (tests, the runner's PDF printer); defaultIndex is the
    // printer that index -1 selects.
    explicit PrinterService(std::vector<PrinterEntry> printers, int defaultIndex = 0);
    ~PrinterService();
    PrinterService(const PrinterService&) = delete;
    PrinterService& operator=(const PrinterService&) = delete;

    QStringList printerNames() const;
    const std::vector<PrinterEntry>& printers() const { return printers_; }
    // -1 when the list is empty.
    int printerIndex() const { return index_; }
    // Selects a printer with its own settings; -1 selects the default printer.
    // Throws std::out_of_range for any other index outside the list.
    void setPrinterIndex(int index);
    QString printerName() const;

    // As set, 0 included; the printer itself is never asked for fewer than one.
    int copies() const { return copies_; }
    void setCopies(int copies);
    QPageLayout::Orientation orientation() const { return orientation_; }
    void setOrientation(QPageLayout::Orientation orientation);

    // Re-reads the selected printer's settings: its default copies, orientation and paper.
    void resetToDefaults();

    // The selected printer, ready to paint on. Null only when the list is empty.
    QPrinter* printer() { return printer_.get(); }

private:
    void apply();

    std::vector<PrinterEntry> printers_;
    int default_ = 0;
    int index_ = -1;
    int copies_ = 1;
    QPageLayout::Orientation orientation_ = QPageLayout::Portrait;
    std::unique_ptr<QPrinter> printer_;
};

// Sets up `printer` for what a print dialog chose, on `entry` (the chosen
// printer of a list; null when there is none): an output file is printed to
// as PDF; otherwise a PDF entry prints to its file, and any other printer is
// selected by name (the entry's, else the name chosen). Then the chosen paper
// (when valid), orientation, copies (at least one) and page range (from 0:
// all pages).
void configurePrinter(QPrinter& printer, const dialogs::PrintSettings& chosen, const PrinterEntry* entry);

} // namespace printers
