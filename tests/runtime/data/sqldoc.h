#pragma once
// A document over an SQLite file that the test builds (or over another
// connection): scripted dialogs, the log in memory, the card "c" whose
// statements start on line 3. The start card keeps its datasets after its
// run (form style "NDI", unless formStyle says otherwise), so that tests can
// look at them.
#include "calc/myexp.h"
#include "common/qtprint.h"
#include "common/sqlite_file.h"
#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "platform/db/sqldataset.h"
#include "platform/dialogs/dialogs.h"
#include "runtime/document/logsink.h"
#include "runtime/document/mywap.h"

#include <QSqlQuery>
#include <QStringList>

#include <functional>
#include <memory>

namespace decltest {

class SqlDoc {
public:
    // schema: statements separated by ";".
    explicit SqlDoc(const QString& schema) {
        for (const QString& sql : schema.split(u';'))
            if (!sql.trimmed().isEmpty())
                file.exec(sql);
    }

    // A new document (the previous one freed) that loads and runs the deck
    // of card "c" with BODY from line 3.
    void run(const QString& body, const QString& attrs = QStringLiteral("type=\"SUB\"")) {
        wap.reset();
        log = std::make_unique<MemoryLogSink>();
        dialogs.clearTranscript();
        wap = std::make_unique<TWap>();
        wap->Dialogs = &dialogs;
        wap->FLogMessage = log.get();
        wap->Connection = connection ? connection : file.conn.get();
        wap->FDriver = driver;
        wap->FFormStyle = formStyle;
        wap->FFileName = fileName;
        wap->FState = 1;
        const QString text = QStringLiteral("<wml>\n<card id=\"c\" ") + attrs + QStringLiteral(">\n") + body +
                             QStringLiteral("\n</card>\n") + moreCards + QStringLiteral("</wml>");
        wap->LoadFromString(text);
        wap->Parse(text);
        for (const auto& [name, value] : vars)
            wap->Evaluator->SetVar(name, value);
        if (beforeRun)
            beforeRun(*wap);
        wap->Run();
    }

    TCard* card() const { return wap->FDeck->GetCard(0); }
    db::DataSet* ds(const QString& name) const {
        const int i = wap->DataSets.indexOf(name);
        return i < 0 ? nullptr : qobject_cast<db::DataSet*>(wap->DataSets.object(i));
    }
    QStringList logLines() const { return log ? log->lines() : QStringList(); }
    QString var(const QString& name) const { return var::VarToStr(wap->Evaluator->GetVar(name)); }
    QVariant scalar(const QString& sql) { return file.scalar(sql); }
    // The display texts of a field over the rows the dataset shows, without
    // moving its cursor.
    static QStringList column(db::DataSet* d, const QString& field) {
        QStringList out;
        db::Field* f = d->fieldByName(field);
        for (int r = 0; r < d->rowCount(); ++r)
            out << d->displayTextAt(r, f);
        return out;
    }

    qktest::SqliteFile file;
    dialogs::ScriptedService dialogs;
    std::unique_ptr<MemoryLogSink> log;
    QString driver;
    db::Connection* connection = nullptr;  // another database than the file
    std::vector<std::pair<QString, var::Variant>> vars;  // set before the run
    std::function<void(TWap&)> beforeRun;                // called just before the run
    QString formStyle = QStringLiteral("NDI");
    QString fileName;  // the deck's file name; empty: none
    QString moreCards; // cards after "c"
    std::unique_ptr<TWap> wap;
};

} // namespace decltest
