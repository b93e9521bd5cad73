#pragma once
// A deck over an SQLite file (or another connection) whose text-file cards
// read and write files beside it, with a stand-in for the report's record
// loop.
#include "common/files.h"
#include "sqldoc.h"

#include "platform/rtl/strutils.h"

namespace decltest {

inline QByteArray hex(const char* h) { return QByteArray::fromHex(h); }
inline QString u8(const char* s) { return QString::fromUtf8(s); }

// Until the report engine drives them, a loop of the deck's own stands for
// its record loop: REPORT(card, dataset) makes the dataset the card's report
// dataset as the report does (moving to the first record of an open one),
// UNREAD answers the lines left to import, MORE(dataset) whether a record
// is current, NEXT(dataset) posts a pending record and moves on.
inline void addReportStandIns(TWap& wap) {
    TParser& ev = *wap.Evaluator;
    auto dataSet = [&wap](const var::Variant& name) {
        const int i = wap.DataSets.indexOf(var::VarToStr(name));
        return i < 0 ? nullptr : qobject_cast<db::DataSet*>(wap.DataSets.object(i));
    };
    ev.AddFunction2Param("REPORT", [&wap, dataSet](const var::Variant& card, const var::Variant& name) {
        TCard* c = wap.FDeck->GetCard(wap.FDeck->IndexOf(var::VarToStr(card)));
        c->DataSet = dataSet(name);
        if (c->DataSet && c->DataSet->active() && rtl::AnsiUpperCase(wap.IO) != u"I")
            c->DataSet->first();
        return var::Variant(1);
    });
    ev.AddFunction0Param("UNREAD", [&wap] { return var::Variant(wap.UnreadLines()); });
    ev.AddFunction1Param("MORE", [dataSet](const var::Variant& name) {
        db::DataSet* ds = dataSet(name);
        return var::Variant(ds && ds->active() && !ds->eof());
    });
    ev.AddFunction1Param("NEXT", [dataSet](const var::Variant& name) {
        db::DataSet* ds = dataSet(name);
        if (ds->state() == db::DataSetState::Edit || ds->state() == db::DataSetState::Insert)
            ds->post();
        ds->next();
        return var::Variant(1);
    });
    ev.AddFunction1Param("CLOSE", [dataSet](const var::Variant& name) {
        dataSet(name)->close();
        return var::Variant(1);
    });
    // Runs another card of the deck, as navigation does.
    ev.AddFunction1Param("RUNCARD", [&wap](const var::Variant& card) {
        wap.FDeck->GetCard(wap.FDeck->IndexOf(var::VarToStr(card)))->Run(nullptr);
        return var::Variant(1);
    });
}

// A deck over a table of its own folder: text-file cards find their files
// beside it, and a modal card posts and frees its datasets when it ends.
struct TextDoc : SqlDoc {
    explicit TextDoc(const QString& schema) : SqlDoc(schema) {
        formStyle = QStringLiteral("SDI");
        fileName = file.dir.filePath("deck.wml");
        beforeRun = addReportStandIns;
    }
    QString path(const QString& name) const { return file.dir.filePath(name); }
    bool write(const QString& name, const QByteArray& bytes) const { return testsupport::writeFile(path(name), bytes); }
    QByteArray read(const QString& name) const { return testsupport::readFile(path(name)); }
    // Runs an import card over the file `in.txt`: the declaration, then the
    // import statement once per line.
    void import(const QString& declaration, const QString& items, const QString& attrs = QString()) {
        run(declaration + QStringLiteral("\n<ext exp=\"REPORT('c','t')\"/>\n<while cnd=\"UNREAD &gt; 0\"><import>") +
                items + QStringLiteral("</import></while>"),
            QStringLiteral("device=\"in.txt\" io=\"I\" ") + attrs);
    }
    // Runs an export card over the declared table "t" into `out.txt`.
    void exportAll(const QString& declaration, const QString& items, const QString& attrs = QString()) {
        run(declaration + QStringLiteral("\n<ext exp=\"REPORT('c','t')\"/>\n<while cnd=\"MORE('t')\"><export>") +
                items + QStringLiteral("</export><ext exp=\"NEXT('t')\"/></while>"),
            QStringLiteral("device=\"out.txt\" io=\"O\" ") + attrs);
    }
    QString log() const { return logLines().join(u'\n'); }
};

} // namespace decltest
