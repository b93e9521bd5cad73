#include "common/pdfinfo.h"

#include <QProcess>
#include <QRegularExpression>

namespace qktest {

std::optional<PdfInfo> pdfInfo(const QString& path, QString* error) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/pdfinfo"), {path});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
        return std::nullopt;
    }
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    PdfInfo info;
    const auto pages = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"),
                                          QRegularExpression::MultilineOption)
                           .match(out);
    const auto size = QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                         QRegularExpression::MultilineOption)
                          .match(out);
    if (!pages.hasMatch() || !size.hasMatch()) {
        if (error)
            *error = QStringLiteral("unexpected pdfinfo output: ") + out;
        return std::nullopt;
    }
    info.pages = pages.captured(1).toInt();
    info.pageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    return info;
}

} // namespace qktest
