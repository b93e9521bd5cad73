#include "platform/printers/printers.h"

#include "platform/dialogs/dialogs.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <stdexcept>

namespace printers {

PrinterEntry PrinterEntry::pdf(const QString& name, const QString& file, PrinterDefaults defaults) {
    PrinterEntry e;
    e.name = name;
    e.kind = Kind::Pdf;
    e.pdfFile = file;
    e.defaults = defaults;
    return e;
}

std::unique_ptr<PrinterService> PrinterService::system() {
    std::vector<PrinterEntry> list;
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    int defaultIndex = 0;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        PrinterEntry e;
        e.name = info.printerName();
        const QPageSize size = info.defaultPageSize();
        if (size.isValid())
            e.defaults.pageSize = size;
        if (e.name == defaultName)
            defaultIndex = int(list.size());
        list.push_back(e);
    }
    return std::make_unique<PrinterService>(std::move(list), defaultIndex);
}

PrinterService::PrinterService(std::vector<PrinterEntry> printers, int defaultIndex)
    : printers_(std::move(printers)) {
    if (printers_.empty())
        return;
    default_ = std::clamp(defaultIndex, 0, int(printers_.size()) - 1);
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Pages are laid out on the whole sheet; the layout keeps its own margins.
    printer_->setFullPage(true);
    setPrinterIndex(-1);
}

PrinterService::~PrinterService() = default;

QStringList PrinterService::printerNames() const {
    QStringList names;
    for (const auto& p : printers_)
        names << p.name;
    return names;
}

void PrinterService::setPrinterIndex(int index) {
    if (index == -1 && !printers_.empty())
        index = default_;
    if (index < 0 || index >= int(printers_.size()))
        throw std::out_of_range("Printer index out of range");
    index_ = index;
    resetToDefaults();
}

QString PrinterService::printerName() const {
    return index_ < 0 ? QString() : printers_[size_t(index_)].name;
}

void PrinterService::setCopies(int copies) {
    copies_ = copies;
    apply();
}

void PrinterService::setOrientation(QPageLayout::Orientation orientation) {
    orientation_ = orientation;
    apply();
}

void PrinterService::resetToDefaults() {
    if (index_ < 0)
        return;
    const PrinterEntry& e = printers_[size_t(index_)];
    copies_ = e.defaults.copies;
    orientation_ = e.defaults.orientation;
    if (e.kind == PrinterEntry::Kind::Pdf) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(e.pdfFile);
    } else {
        printer_->setOutputFormat(QPrinter::NativeFormat);
        printer_->setOutputFileName(QString());
        printer_->setPrinterName(e.name);
    }
    printer_->setPageSize(e.defaults.pageSize);
    apply();
}

void PrinterService::apply() {
    if (!printer_)
        return;
    printer_->setCopyCount(std::max(1, copies_));
    printer_->setPageOrientation(orientation_);
}

void configurePrinter(QPrinter& printer, const dialogs::PrintSettings& chosen, const PrinterEntry* entry) {
    if (!chosen.outputFile.isEmpty() || (entry && entry->kind == PrinterEntry::Kind::Pdf)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(chosen.outputFile.isEmpty() ? entry->pdfFile : chosen.outputFile);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setOutputFileName(QString());
        const QString name = entry ? entry->name : chosen.printerName;
        if (!name.isEmpty())
            printer.setPrinterName(name);
    }
    if (chosen.pageSize.isValid())
        printer.setPageSize(chosen.pageSize);
    printer.setPageOrientation(chosen.orientation);
    printer.setCopyCount(std::max(1, chosen.copies));
    if (chosen.fromPage > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(chosen.fromPage, std::max(chosen.fromPage, chosen.toPage));
    } else {
        printer.setPrintRange(QPrinter::AllPages);
        printer.setFromTo(0, 0);
    }
}

} // namespace printers
