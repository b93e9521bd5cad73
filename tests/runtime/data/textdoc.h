#pragma once
// A deck over an SQLite file (or another connection) whose text-file cards
// read and write files beside it, their report's record band importing or
// exporting one record per pass.
#include "common/files.h"
#include "runtime/reports/reportdoc.h"

namespace decltest {

inline QString u8(const char* s) { return QString::fromUtf8(s); }

// A deck over a table of its own folder: text-file cards find their files
// beside it, and a modal card posts and frees its datasets when it ends.
// Beside the reports' CLOSE(name), a deck can ask UNREAD (the lines left to
// import) and RUNCARD(card), which runs another card of the deck as
// navigation does.
struct TextDoc : reporttest::ReportDoc {
    explicit TextDoc(const QString& schema) : ReportDoc(schema) {
        formStyle = QStringLiteral("SDI");
        beforeRun = [close = beforeRun](TWap& wap) {
            close(wap);
            TParser& ev = *wap.Evaluator;
            ev.AddFunction0Param("UNREAD", [&wap] { return var::Variant(wap.UnreadLines()); });
            ev.AddFunction1Param("RUNCARD", [&wap](const var::Variant& card) {
                wap.FDeck->GetCard(wap.FDeck->IndexOf(var::VarToStr(card)))->Run(nullptr);
                return var::Variant(1);
            });
        };
    }
    QString path(const QString& name) const { return file.dir.filePath(name); }
    QByteArray read(const QString& name) const { return testsupport::readFile(path(name)); }
    // Runs an import card over the file `in.txt`: the declaration of "t" on
    // line 3, then a report over "t" whose record band, on line 4, holds the
    // import statement.
    void import(const QString& declaration, const QString& items, const QString& attrs = QString()) {
        run(declaration + QStringLiteral("\n<report dataset=\"t\"><group><import>") + items +
                QStringLiteral("</import></group></report>"),
            QStringLiteral("device=\"in.txt\" io=\"I\" ") + attrs);
    }
    // Runs an export card over the declared table "t" into `out.txt`, the
    // same way.
    void exportAll(const QString& declaration, const QString& items, const QString& attrs = QString()) {
        run(declaration + QStringLiteral("\n<report dataset=\"t\"><group><export>") + items +
                QStringLiteral("</export></group></report>"),
            QStringLiteral("device=\"out.txt\" io=\"O\" ") + attrs);
    }
    QString log() const { return logLines().join(u'\n'); }
};

} // namespace decltest
