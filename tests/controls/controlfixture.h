#pragma once
// Shared pieces of the control tests: services that record what a control
// asks of the outside, a shown and activated host window, and SQLite tables
// opened through the dataset layer.
#include "common/sqlite_file.h"
#include "controls/controlbase.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/db/sqldataset.h"
#include "platform/component/component.h"
#include "platform/dialogs/dialogs.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace ctltest {

// Beeps, log lines and dialogs are counted; today is fixed.
struct Recorder {
    dialogs::ScriptedService dialogs;
    int beeps = 0;
    QStringList logs;
    QStringList trace;
    QDate today{2014, 8, 5};

    controls::Services services() {
        controls::Services s;
        s.dialogs = &dialogs;
        s.beep = [this] { ++beeps; };
        s.today = [this] { return today; };
        s.log = [this](const QString& line) { logs << line; };
        return s;
    }
    // The error texts the dialog service showed.
    QStringList errors() const {
        QStringList out;
        for (const auto& e : dialogs.transcript())
            out << e.request.text;
        return out;
    }
    // Enter and exit of a control, as "enter:NAME" and "exit:NAME".
    template <class C>
    void hookFocus(C* c, const QString& name) {
        c->OnEnter = [this, name](QObject*) { trace << "enter:" + name; };
        c->OnExit = [this, name](QObject*) { trace << "exit:" + name; };
    }
    template <class C>
    C* make(QWidget* parent, const QString& name) {
        auto* c = new C(parent);
        c->setObjectName(name);
        c->setServices(services());
        hookFocus(c, name);
        return c;
    }
};

// A top-level window, shown and active.
struct Host {
    QWidget window;
    Host() { window.resize(500, 400); }
    bool show() {
        window.show();
        window.activateWindow();
        const bool ok = QTest::qWaitForWindowActive(&window);
        QApplication::processEvents();
        return ok;
    }
};

inline bool activate(QWidget* w) {
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    const bool ok = QTest::qWaitForWindowActive(w);
    QApplication::processEvents();
    return ok;
}

// A published property and a value to write.
struct Prop {
    const char* name;
    QVariant value;
};

// Each property written by its name as spelled, lower-cased and upper-cased,
// on a new control of class cls each time, reads back as written.
inline void expectRoundTrips(const char* cls, const std::function<QWidget*()>& make, const QList<Prop>& props) {
    auto same = [](const QVariant& got, const QVariant& want) {
        if (want.typeId() == QMetaType::QStringList)
            return got.toStringList() == want.toStringList();
        if (want.typeId() == QMetaType::QString)
            return got.toString() == want.toString();
        return got.toLongLong() == want.toLongLong();
    };
    for (const Prop& p : props) {
        const QString name = QString::fromUtf8(p.name);
        for (const QString& spelled : {name, name.toLower(), name.toUpper()}) {
            std::unique_ptr<QWidget> w(make());
            SCOPED_TRACE(testing::Message() << cls << "." << spelled.toStdString());
            EXPECT_STREQ(w->metaObject()->className(), (QByteArray("controls::") + cls).constData());
            ASSERT_TRUE(component::writeProperty(w.get(), spelled, p.value));
            QVariant back;
            ASSERT_TRUE(component::readProperty(w.get(), spelled, &back));
            EXPECT_TRUE(same(back, p.value)) << back.toString().toStdString();
        }
    }
}

// Tables of an SQLite file, opened through db::Table, each with a data source.
struct Tables {
    qktest::SqliteFile file;
    std::vector<std::unique_ptr<db::Table>> tables;
    std::vector<std::unique_ptr<db::DataSource>> sources;

    void exec(const QString& sql) { file.exec(sql); }
    db::Table* open(const QString& name) {
        auto t = std::make_unique<db::Table>();
        t->setObjectName(name);
        t->connection = file.conn.get();
        t->tableName = name;
        t->open();
        tables.push_back(std::move(t));
        return tables.back().get();
    }
    db::DataSource* source(db::DataSet* ds) {
        auto s = std::make_unique<db::DataSource>();
        s->setDataSet(ds);
        sources.push_back(std::move(s));
        return sources.back().get();
    }
};

// Four people (Ann, Bob, Carol, Dave; a name is required), open on Ann, with
// a data source.
struct People : Tables {
    db::Table* people;
    db::DataSource* src;
    People() {
        exec("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, city VARCHAR(20))");
        exec("INSERT INTO people VALUES (1, 'Ann', 'Oslo')");
        exec("INSERT INTO people VALUES (2, 'Bob', 'Rome')");
        exec("INSERT INTO people VALUES (3, 'Carol', 'Lima')");
        exec("INSERT INTO people VALUES (4, 'Dave', 'Kiev')");
        people = open("people");
        src = source(people);
    }
    QStringList stored() { return file.rows("SELECT id, name FROM people ORDER BY id"); }
    QString name() const { return people->fieldByName("name")->asString(); }
};

} // namespace ctltest
