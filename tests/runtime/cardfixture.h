#pragma once
// A document for interpreter tests: scripted dialogs, the log in memory, and
// decks of one card.
#include "calc/myexp.h"
#include "calc/mysys.h"
#include "common/qtprint.h"
#include "common/tabledataset.h"
#include "platform/component/component.h"
#include "platform/db/field.h"
#include "platform/dialogs/dialogs.h"
#include "runtime/document/DataMod.h"
#include "runtime/document/logsink.h"
#include "runtime/document/mywap.h"
#include "runtime/document/runhost.h"
#include "runtime/windows/myfrm.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace cardtest {

// The mark a failed evaluation leaves in HTML output.
inline const QString kRed = QStringLiteral("<font color=\"#ff0000\">@</font>");

// Where a test document's windows go: each window shown is recorded and,
// after a look at it, a modal one is closed with `answer` at once.
struct Windows : RunHost {
    std::function<void(QWidget*)> look;
    Close answer = Close::Cancel;
    QStringList shown;  // "CAPTION modal" or "CAPTION modeless"
    QList<QPointer<QWidget>> windows;

    Close windowShown(QWidget* window, const QString& caption, bool modal) override {
        shown << caption + (modal ? QStringLiteral(" modal") : QStringLiteral(" modeless"));
        windows << window;
        if (look)
            look(window);
        return answer;
    }
    void workbookSaved(const QString&) override {}
    QString printFile(const QString&) override { return {}; }
    void printed(const QString&, int) override {}
    bool previewed(int) override { return true; }
};

struct Doc {
    dialogs::ScriptedService dialogs;
    MemoryLogSink log;
    Windows windows;  // outlives the document, whose windows report to it
    TWap wap;

    Doc() {
        wap.Dialogs = &dialogs;
        wap.FLogMessage = &log;
        wap.Host = &windows;
    }
    // Loads a deck text with its source lines.
    void load(const QString& deck) {
        wap.LoadFromString(deck);
        wap.Parse(deck);
    }
    TParser& ev() { return *wap.Evaluator; }
    TCard* card(const QString& name) { return wap.FDeck->GetCard(wap.FDeck->IndexOf(name)); }
    // The dialogs shown, as "kind: text".
    QStringList shown() const {
        QStringList out;
        for (const auto& e : dialogs.transcript())
            out << dialogs::kindName(e.request.kind) + QStringLiteral(": ") + e.request.shownText();
        return out;
    }
};

// A deck of one card "c" with the given attributes on line 2; BODY follows
// the card's start tag on the same line, as written.
inline QString deck(const QString& body, const QString& attrs = QStringLiteral("type=\"SUB\"")) {
    return QStringLiteral("<wml>\n<card id=\"c\" ") + attrs + u'>' + body + QStringLiteral("</card>\n</wml>");
}

// The MDI frame of a document of its own, and the documents its menus would
// open as NDI windows in it: without an owner, each freed by its window.
struct MdiFrame {
    Doc doc;
    QPointer<TMDIFrame> frame;

    MdiFrame() {
        doc.load(deck("", QStringLiteral("type=\"MDI\"")));
        doc.wap.Run();
        frame = qobject_cast<TMDIFrame*>(doc.card(QStringLiteral("c"))->NEO);
    }
    ~MdiFrame() {
        if (frame)
            frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TWap* newDocument() {
        auto* child = new TWap();
        child->Dialogs = &doc.dialogs;
        child->FFormStyle = QStringLiteral("NDI");
        child->TabSet = doc.wap.TabSet;
        return child;
    }
    // The form of the only window in the frame; null unless there is one.
    TMyForm* onlyForm() const {
        const QList<QMdiSubWindow*> subs = frame->MdiArea()->subWindowList();
        return subs.size() == 1 ? qobject_cast<TMyForm*>(subs[0]->widget()) : nullptr;
    }
};

// An open table of one row (id 1, Name "Ann") whose Name field is the
// component T1Name of a document's data module, as a declaration makes it.
struct NameTable {
    std::shared_ptr<qktest::MemTable> rows = [] {
        auto t = qktest::MemTable::make("id:i,Name:s20");
        t->add({1, "Ann"});
        return t;
    }();
    qktest::TableDataSet ds{rows};
    db::Field* name = nullptr;
    QObject* dm = nullptr;

    explicit NameTable(TWap& wap) : dm(wap.DM()) {
        ds.open();
        name = ds.fieldByName("Name");
        name->setObjectName("T1Name");
        component::insertComponent(dm, name);
    }
    ~NameTable() { component::removeComponent(dm, name); }
};

// The message of the error fn raises; empty when it raises none.
inline QString raised(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return TWap::ErrorMessage(e);
    }
    return {};
}

// Runs the deletes posted so far: windows closed, documents they free.
inline void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The session values of one test; the earlier ones come back after it.
struct SessionValues {
    QStringList saved = SessionList().toStringList();
    explicit SessionValues(const QStringList& lines) {
        SessionList().clear();
        for (const QString& l : lines)
            SessionList().add(l);
    }
    ~SessionValues() {
        SessionList().clear();
        for (const QString& l : saved)
            SessionList().add(l);
    }
};

} // namespace cardtest
