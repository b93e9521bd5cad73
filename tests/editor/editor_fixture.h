#pragma once
// The editor's main window under test: scripted dialogs, a temporary folder
// for the files it opens and saves, and the process state a run changes put
// back afterwards.
#include "calc/mysys.h"
#include "common/files.h"
#include "common/qtprint.h"
#include "editor/documentpanel.h"
#include "editor/remain.h"
#include "platform/codepage/codepage.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/formatsettings.h"
#include "platform/strings/stringlist.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>
#include <memory>

namespace editortest {

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SessionList().clear();
        form = std::make_unique<TMainForm>(&dlg);
    }
    void TearDown() override {
        form.reset();
        SessionList().clear();
        rtl::FormatSettings::reset();
        codepage::setSystemCodePage(1252);
    }
    // Starts the window as the program does, with these arguments after its name.
    void start(const QStringList& args = {}) { form->FormShow(QStringList{"quindlekit"} + args); }
    QAction* action(const char* name) const { return form->findChild<QAction*>(name); }
    void trigger(const char* name) const {
        QAction* a = action(name);
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    QStringList tabTexts() const {
        QStringList t;
        for (int i = 0; i < form->Documents()->count(); ++i)
            t << form->Documents()->tabText(i);
        return t;
    }
    // The dialogs asked so far, as "kind: text".
    QStringList asked() const {
        QStringList out;
        for (const auto& e : dlg.transcript())
            out << dialogs::kindName(e.request.kind) + ": " + e.request.shownText();
        return out;
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // A new document holding `text` as loaded (no undo history, not
    // modified), the caret at its start; answers its view.
    QsciScintilla* newDocument(const QString& text) {
        form->FileNew();
        form->DockPanel()->setLoadedText(text);
        return form->Editor();
    }
    // A fresh script for the window's dialogs: these choices, no files
    // queued, an empty transcript.
    void answers(QList<dialogs::Choice> choices = {}) { dlg = dialogs::ScriptedService(std::move(choices)); }

    QTemporaryDir dir;
    dialogs::ScriptedService dlg;
    std::unique_ptr<TMainForm> form;
};

} // namespace editortest
