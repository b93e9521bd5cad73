#pragma once
// What poppler's pdfinfo reports about a PDF: the independent check of what
// printing produced.
#include <QSizeF>
#include <QString>

#include <optional>

namespace qktest {

struct PdfInfo {
    int pages = 0;
    QSizeF pageSize;  // points, of the first page
};

// Runs /usr/bin/pdfinfo; nullopt (with the reason in *error) when it fails.
std::optional<PdfInfo> pdfInfo(const QString& path, QString* error = nullptr);

} // namespace qktest
