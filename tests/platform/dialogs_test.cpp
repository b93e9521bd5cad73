#include "platform/dialogs/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using dialogs::Answer;
using dialogs::Choice;
using dialogs::Kind;

struct ScriptRow {
    Kind kind;
    Answer ok, yes, no, cancel;
};

TEST(ScriptedDialogs, AnswersEachKindByColumn) {
    const ScriptRow rows[] = {
        {Kind::Message, Answer::Ok, Answer::Ok, Answer::Ok, Answer::Ok},
        {Kind::YesNo, Answer::Yes, Answer::Yes, Answer::No, Answer::No},
        {Kind::YesNoCancel, Answer::Yes, Answer::Yes, Answer::No, Answer::Cancel},
        {Kind::YesCancel, Answer::Yes, Answer::Yes, Answer::Cancel, Answer::Cancel},
        {Kind::OkCancel, Answer::Ok, Answer::Ok, Answer::Cancel, Answer::Cancel},
        {Kind::Prompt, Answer::Ok, Answer::Ok, Answer::Cancel, Answer::Cancel},
        {Kind::Open, Answer::Cancel, Answer::Cancel, Answer::Cancel, Answer::Cancel},
        {Kind::Save, Answer::Cancel, Answer::Cancel, Answer::Cancel, Answer::Cancel},
        {Kind::Print, Answer::Ok, Answer::Ok, Answer::Cancel, Answer::Cancel},
        {Kind::Error, Answer::Ok, Answer::Ok, Answer::Ok, Answer::Ok},
    };
    for (const auto& row : rows) {
        dialogs::Request r;
        r.kind = row.kind;
        const std::pair<Choice, Answer> cols[] = {
            {Choice::Ok, row.ok}, {Choice::Yes, row.yes}, {Choice::No, row.no}, {Choice::Cancel, row.cancel}};
        for (const auto& [choice, want] : cols) {
            dialogs::ScriptedService s({choice});
            EXPECT_EQ(s.ask(r).answer, want) << dialogs::kindName(row.kind).toStdString() << " " << int(choice);
        }
    }
}

TEST(ScriptedDialogs, PromptGivesItsDefaultPrintItsSettingsFilesNothing) {
    dialogs::ScriptedService s;
    EXPECT_EQ(s.prompt("Name", "guest"), std::optional<QString>("guest"));
    EXPECT_EQ(s.openFile("Open deck", "*.wml", "/tmp/a.wml"), QString());
    EXPECT_EQ(s.saveFile("Save deck"), QString());
    dialogs::PrintSettings want;
    want.printerName = "PDF";
    want.fromPage = 2;
    want.toPage = 3;
    want.copies = 4;
    const auto got = s.print(want);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->printerName, "PDF");
    EXPECT_EQ(got->fromPage, 2);
    EXPECT_EQ(got->toPage, 3);
    EXPECT_EQ(got->copies, 4);

    dialogs::ScriptedService no({Choice::Cancel});
    EXPECT_FALSE(no.prompt("Name", "guest").has_value());
    EXPECT_FALSE(no.print(want).has_value());
}

TEST(ScriptedDialogs, QueuedFilesAnswerFileDialogsInOrderWithoutTakingAChoice) {
    dialogs::ScriptedService s({Choice::No, Choice::Yes});
    s.addFile("/tmp/a.wml");
    s.addFile("");
    s.addFile("/tmp/b.wml");
    EXPECT_EQ(s.openFile("Open"), "/tmp/a.wml");
    EXPECT_EQ(s.question(dialogs::Kind::YesNo, "q"), dialogs::Answer::No);  // the first choice
    EXPECT_EQ(s.saveFile("Save As"), QString());                             // "" cancels
    EXPECT_EQ(s.transcript().last().reply.answer, dialogs::Answer::Cancel);
    EXPECT_EQ(s.saveFile("Save As"), "/tmp/b.wml");
    EXPECT_EQ(s.saveFile("Save As"), QString());  // the queue is used up
    EXPECT_EQ(s.question(dialogs::Kind::YesNo, "q"), dialogs::Answer::Yes);
    EXPECT_EQ(s.transcript().size(), 6);
}

TEST(ScriptedDialogs, QueuedTextsAnswerPromptsInOrderWithoutTakingAChoice) {
    dialogs::ScriptedService s({Choice::Cancel, Choice::Ok});
    s.addText("typed");
    s.addText("");
    EXPECT_EQ(s.prompt("Name", "default"), std::optional<QString>("typed"));
    EXPECT_EQ(s.prompt("Name", "default"), std::optional<QString>(""));  // an empty text is typed, not a cancel
    EXPECT_EQ(s.prompt("Name", "default"), std::nullopt);  // the queue is used up: the first choice
    EXPECT_EQ(s.prompt("Name", "default"), std::optional<QString>("default"));
    EXPECT_EQ(s.transcript().size(), 4);

    dialogs::ScriptedService other;
    other.addText("typed");
    EXPECT_EQ(other.openFile("Open"), QString());  // texts answer prompts only
    EXPECT_EQ(other.prompt("Name", "default"), std::optional<QString>("typed"));
}

TEST(ScriptedDialogs, QueueIsUsedOnePerDialogAndTheLastRepeats) {
    dialogs::ScriptedService s({Choice::No, Choice::Cancel, Choice::Yes});
    QStringList seen;
    s.onDialog = [&](const dialogs::Request& r, const dialogs::Reply& reply) {
        seen << dialogs::kindName(r.kind) + ":" + r.shownText() + "=" + QString::number(int(reply.answer));
    };
    EXPECT_EQ(s.question(Kind::YesNoCancel, "first"), Answer::No);
    EXPECT_EQ(s.question(Kind::YesNoCancel, "second"), Answer::Cancel);
    EXPECT_EQ(s.question(Kind::YesNoCancel, "third"), Answer::Yes);
    EXPECT_EQ(s.question(Kind::YesNoCancel, "fourth"), Answer::Yes);
    s.openFile("Pick", "*.txt");
    s.error("Boom", "at line 3");

    ASSERT_EQ(s.transcript().size(), 6);
    EXPECT_EQ(s.transcript()[5].request.detail, "at line 3");
    EXPECT_EQ(seen, QStringList({"yesnocancel:first=3", "yesnocancel:second=1", "yesnocancel:third=2",
                                 "yesnocancel:fourth=2", "open:Pick=1", "error:Boom=0"}));

    dialogs::ScriptedService none;
    EXPECT_EQ(none.question(Kind::YesNo, "q"), Answer::Yes);
    EXPECT_EQ(none.question(Kind::OkCancel, "q"), Answer::Ok);
}

TEST(ScriptedDialogs, ChoiceWords) {
    EXPECT_EQ(dialogs::parseChoice("ok"), Choice::Ok);
    EXPECT_EQ(dialogs::parseChoice("yes"), Choice::Yes);
    EXPECT_EQ(dialogs::parseChoice("no"), Choice::No);
    EXPECT_EQ(dialogs::parseChoice("cancel"), Choice::Cancel);
    EXPECT_FALSE(dialogs::parseChoice("Yes").has_value());
    EXPECT_FALSE(dialogs::parseChoice("").has_value());
}

// Presses `button` in the message box that the next modal loop shows, and
// remembers its text and detail.
void pressLater(QMessageBox::StandardButton button, QString* text, QString* detail) {
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        *text = box->text();
        *detail = box->detailedText();
        if (QAbstractButton* b = box->button(button))
            b->click();
        else
            box->reject();
    });
}

struct QtRow {
    Kind kind;
    QMessageBox::StandardButton press;
    Answer want;
};

TEST(QtDialogsGui, MessageBoxesAnswerTheButtonPressed) {
    const QtRow rows[] = {
        {Kind::Message, QMessageBox::Ok, Answer::Ok},
        {Kind::YesNo, QMessageBox::No, Answer::No},
        {Kind::YesNo, QMessageBox::Yes, Answer::Yes},
        {Kind::YesNoCancel, QMessageBox::Cancel, Answer::Cancel},
        {Kind::YesCancel, QMessageBox::Cancel, Answer::Cancel},
        {Kind::OkCancel, QMessageBox::Ok, Answer::Ok},
        {Kind::Error, QMessageBox::Ok, Answer::Ok},
    };
    dialogs::QtService qt;
    for (const auto& row : rows) {
        QString text, detail;
        pressLater(row.press, &text, &detail);
        dialogs::Request r;
        r.kind = row.kind;
        r.text = "Question?";
        r.detail = row.kind == Kind::Error ? "the detail" : "";
        EXPECT_EQ(qt.ask(r).answer, row.want) << dialogs::kindName(row.kind).toStdString();
        EXPECT_EQ(text, "Question?");
        EXPECT_EQ(detail, r.detail);
    }
}

TEST(QtDialogsGui, MessageTextsShowAsWrittenNotAsMarkup) {
    dialogs::QtService qt;
    Qt::TextFormat format = Qt::AutoText;
    QTimer::singleShot(0, [&format] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            format = box->textFormat();
            box->button(QMessageBox::Ok)->click();
        }
    });
    dialogs::Request r;
    r.kind = Kind::Message;
    r.text = "<b>O'Brien</b> & <img src=\"x.png\">";
    EXPECT_EQ(qt.ask(r).answer, Answer::Ok);
    EXPECT_EQ(format, Qt::PlainText);
}

TEST(QtDialogsGui, PromptAnswersTheTextEnteredOrCancel) {
    dialogs::QtService qt;
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            d->setTextValue(d->textValue() + "!");
            d->accept();
        }
    });
    EXPECT_EQ(qt.prompt("Name", "guest"), std::optional<QString>("guest!"));
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget()))
            d->reject();
    });
    EXPECT_FALSE(qt.prompt("Name", "guest").has_value());
}

} // namespace

TEST(QtDialogsGui, ThePrintDialogStartsFromAndAnswersThePaperOrientationAndFile) {
    QTemporaryDir dir;
    dialogs::PrintSettings want;
    want.pageSize = QPageSize(QPageSize::A5);
    want.orientation = QPageLayout::Landscape;
    want.outputFile = dir.filePath("out.pdf");
    want.maxPage = 9999;
    QString title;
    QTimer::singleShot(0, [&] {
        if (auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            title = dlg->windowTitle();
            dlg->accept();
        }
    });
    dialogs::QtService qt;
    const auto got = qt.print(want, "Print the report");
    EXPECT_EQ(title, "Print the report");
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->pageSize.isEquivalentTo(QPageSize(QPageSize::A5)));
    EXPECT_EQ(got->orientation, QPageLayout::Landscape);
    EXPECT_EQ(got->outputFile, want.outputFile);
    EXPECT_EQ(got->fromPage, 0) << "all pages";

    QTimer::singleShot(0, [] {
        if (auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()))
            dlg->reject();
    });
    EXPECT_FALSE(qt.print(want).has_value());
}
