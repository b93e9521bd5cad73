#pragma once
// Readers outside the project for what the program writes: Debian's
// openpyxl for workbooks, poppler for printed pages. Header-only: the
// paths are those of the source tree of the suite that includes it.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QProcess>
#include <QSize>
#include <QString>

namespace qktest {

// What tests/platform/read_xlsx.py reports about a workbook; an empty
// object (with *error set) when it fails.
inline QJsonObject readXlsx(const QString& path, QString* error = nullptr) {
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral(QK_SOURCE_DIR "/tests/platform/read_xlsx.py"), path});
    if (!py.waitForFinished(60000) || py.exitStatus() != QProcess::NormalExit || py.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(py.readAllStandardError()) + py.errorString();
        return {};
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(py.readAllStandardOutput(), &parse);
    if (parse.error != QJsonParseError::NoError && error)
        *error = parse.errorString();
    return doc.object();
}

// The texts of a list the reader gave (cell names, merged ranges), sorted.
inline QStringList sortedStrings(const QJsonValue& list) {
    QStringList out;
    for (const auto& e : list.toArray())
        out << e.toString();
    out.sort();
    return out;
}

// The text cells of one of the reader's sheets as "A1=text", sorted.
inline QStringList cellTexts(const QJsonObject& sheet) {
    QStringList out;
    const QJsonObject cells = sheet[QStringLiteral("cells")].toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it)
        out << it.key() + u'=' + it.value().toObject()[QStringLiteral("text")].toString();
    out.sort();
    return out;
}

// The text of one page (1-based) of a PDF, as pdftotext gives it.
inline QString pdfPageText(const QString& path, int page) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/pdftotext"),
            {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
             path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The pictures of a PDF as poppler's pdfimages lists them: each one's size
// in pixels, in page order. Empty (with *error set) when it fails.
inline QList<QSize> pdfImageSizes(const QString& path, QString* error = nullptr) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/pdfimages"), {QStringLiteral("-list"), path});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
        return {};
    }
    // "page num type width height ..." after two heading lines.
    QList<QSize> sizes;
    const QStringList lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split(u'\n');
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList cells = lines[i].simplified().split(u' ');
        if (cells.size() > 4 && cells[2] == u"image")
            sizes << QSize(cells[3].toInt(), cells[4].toInt());
    }
    return sizes;
}

} // namespace qktest
