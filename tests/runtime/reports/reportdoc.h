#pragma once
// Decks with reports over an SQLite file of the test's own: the HTML of the
// run and the log.
#include "common/files.h"
#include "common/selectedrows.h"
#include "runtime/data/sqldoc.h"

namespace reporttest {

// The rows a grid would have selected, in the order of its list.
using Selection = qktest::SelectedRows;

struct ReportDoc : decltest::SqlDoc {
    explicit ReportDoc(const QString& schema) : SqlDoc(schema) {
        fileName = file.dir.filePath(QStringLiteral("deck.wml"));
        beforeRun = [](TWap& wap) {
            // CLOSE(name) closes a declared dataset, as nothing in a deck can.
            wap.Evaluator->AddFunction1Param(QStringLiteral("CLOSE"), [&wap](const var::Variant& name) {
                const int i = wap.DataSets.indexOf(var::VarToStr(name));
                if (auto* ds = i < 0 ? nullptr : qobject_cast<db::DataSet*>(wap.DataSets.object(i)))
                    ds->close();
                return var::Variant(1);
            });
        };
    }
    // The HTML of a run of card "c" with BODY.
    QString html(const QString& body, const QString& attrs = QStringLiteral("type=\"SUB\"")) {
        run(body, attrs);
        return wap->HTML;
    }
    // Runs the card NAME of moreCards; answers the HTML it added.
    QString runCard(const QString& name) {
        const qsizetype before = wap->HTML.size();
        wap->FDeck->GetCard(wap->FDeck->IndexOf(name))->Run(nullptr);
        return wap->HTML.mid(before);
    }
    QString logText() const { return logLines().join(u'\n'); }
    bool write(const QString& name, const QByteArray& bytes) const {
        return testsupport::writeFile(file.dir.filePath(name), bytes);
    }
};

} // namespace reporttest
