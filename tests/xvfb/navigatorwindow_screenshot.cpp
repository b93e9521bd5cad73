// Run under an X server (xvfb-run): a card window with a navigator over an
// in-memory dataset, once per session language, under a window manager.
// While the window is up its buttons are clicked as a user would, the find
// dialog is answered, and a hint is shown; the screen is saved each time.
//
//   navigatorwindow_screenshot OUTDIR
//
// Writes OUTDIR/navigator_LANG.png (the window with a hint) and
// OUTDIR/navigator_find.png (the find dialog). Exit status 0 when every
// click did what it should and every picture shows something, 1 otherwise
// (with the reasons on standard error).
#include "calc/mysys.h"
#include "common/tabledataset.h"
#include "controls/mydbctrls.h"
#include "platform/dialogs/dialogs.h"
#include "runtime/document/mywap.h"
#include "runtime/document/runhost.h"
#include "xvfb/xserver.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <cstdio>

namespace {

using controls::TDBNavigator;
using controls::TNavButton;

// Checks add to this and carry on, so one run can report several faults; main turns any count
// above zero into exit status 1.
int failures = 0;

void fail(const QString& why) {
    std::fprintf(stderr, "navigatorwindow_screenshot: %s\n", why.toLocal8Bit().constData());
    ++failures;
}

using xserver::settle;

// Whether a picture shows more than one flat colour.
bool showsSomething(const QImage& picture) { return xserver::colours(picture).count >= 8; }

// Grabs from the screen rather than rendering the widget, so the window manager's frame and a
// hint, which is a window of its own, are in the picture. The margin is wider to the right and
// below, where a hint can stick out: a 300x200 frame at 100,100 gives a 390x270 picture from
// 90,90.
QImage screenAround(QWidget* window) {
    const QRect r = window->frameGeometry().adjusted(-10, -10, 80, 60);
    return window->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

// Does all the clicking from inside windowShown, while the card is up. main fills in the fields
// before wap.Run(); people is only borrowed.
struct Clicks : xserver::WindowHost {
    qktest::TableDataSet* people = nullptr;
    QString language, hint, outDir;
    bool find = false;

    // Reads the dataset's current record, not the window, so a check proves that a click moved the
    // cursor.
    QString name() const { return people->fieldByName("name")->asString(); }

    void expectName(const char* after, const QString& want) {
        if (name() != want)
            fail(QStringLiteral("%1 (%2): on %3, not %4").arg(QLatin1String(after), language, name(), want));
    }

    Close windowShown(QWidget* window, const QString&, bool) override {
        xserver::waitExposed(window, 500);
        auto* nav = window->findChild<TDBNavigator*>();
        if (!nav) {
            fail(QStringLiteral("no navigator on the window"));
            return Close::Ok;
        }
        // The settle lets whatever the click set off finish before the next check reads the
        // dataset.
        auto click = [&](TDBNavigator::TNavigateBtn b) {
            QTest::mouseClick(nav->button(b), Qt::LeftButton);
            settle(100);
        };
        // Each expected name depends on where the click before it left the cursor: from Ann, Next
        // gives Bob, Last Dave, Prior Carol and First Ann again.
        click(TDBNavigator::nbNext);
        expectName("Next", QStringLiteral("Bob"));
        click(TDBNavigator::nbLast);
        expectName("Last", QStringLiteral("Dave"));
        click(TDBNavigator::nbPrior);
        expectName("Prior", QStringLiteral("Carol"));
        click(TDBNavigator::nbFirst);
        expectName("First", QStringLiteral("Ann"));
        click(TDBNavigator::nbEdit);
        // The Post button is checked as well, to show that the navigator followed the dataset into
        // editing.
        if (people->state() != db::DataSetState::Edit || !nav->button(TDBNavigator::nbPost)->isEnabled())
            fail(QStringLiteral("Edit does not edit (%1)").arg(language));
        // Ends the edit with nothing changed, so that Delete starts from a plain record and the
        // shared table stays as it was.
        click(TDBNavigator::nbCancel);
        click(TDBNavigator::nbDelete);   // the scripted box answers Cancel
        if (people->recordCount() != 4)
            fail(QStringLiteral("Delete answered Cancel deleted (%1)").arg(language));

        if (find) {
            // The real find dialog, as a user fills it in.
            QTimer answer;
            // Polls, because the dialog only appears after the click below, and must be exposed
            // before it can be typed into or pictured.
            answer.setInterval(50);
            QObject::connect(&answer, &QTimer::timeout, [&] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
                    return;
                // Stopped before settling: settle handles events, so a running timer would enter
                // this handler again.
                answer.stop();
                settle(300);
                auto* fields = dialog->findChild<QComboBox*>();
                fields->setCurrentIndex(fields->findText(QStringLiteral("name")));
                // Of the four names only Carol contains "ar", so finding her also shows that part
                // of a name in another case matches.
                QTest::keyClicks(dialog->findChild<QLineEdit*>(), QStringLiteral("AR"));
                settle(200);
                const QImage shot = screenAround(dialog);
                if (!showsSomething(shot) || !shot.save(outDir + QStringLiteral("/navigator_find.png")))
                    fail(QStringLiteral("no picture of the find dialog"));
                dialog->accept();
            });
            answer.start();
            // In this navigator this button brings up the find dialog. The timer has to be running
            // already, since the dialog is answered from the event loop while it is up. The cursor
            // stood on Ann, so Carol can only come from the search.
            click(TDBNavigator::nbCancelUpdates);
            expectName("Locate", QStringLiteral("Carol"));
        }

        // The hint of the Next button, as the pointer resting on it shows it.
        TNavButton* next = nav->button(TDBNavigator::nbNext);
        const QPoint at(next->width() / 2, next->height() / 2);
        // Sent by hand, so the hint needs neither a real pointer nor the usual delay.
        QHelpEvent help(QEvent::ToolTip, at, next->mapToGlobal(at));
        QApplication::sendEvent(next, &help);
        settle(400);
        if (QToolTip::text() != hint)
            fail(QStringLiteral("the hint shown is \"%1\", not \"%2\"").arg(QToolTip::text(), hint));
        const QImage shot = screenAround(window);
        if (!showsSomething(shot) || !shot.save(outDir + QStringLiteral("/navigator_%1.png").arg(language)))
            fail(QStringLiteral("no picture of the window (%1)").arg(language));
        // Keeps this hint out of the next language's run.
        QToolTip::hideText();
        return Close::Ok;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        fail(QStringLiteral("usage: navigatorwindow_screenshot OUTDIR"));
        return 1;
    }
    if (QGuiApplication::platformName() != u"xcb") {
        fail(QStringLiteral("needs an X server (run it under xvfb-run), not %1").arg(QGuiApplication::platformName()));
        return 1;
    }
    // Made after the application, because starting it handles events, and kept until main returns,
    // so it frames the windows of every run.
    const xserver::WindowManager manager;
    if (!manager.error().isEmpty()) {
        fail(manager.error());
        return 1;
    }
    QDir().mkpath(args[1]);

    // Shared by all three runs, which works because each one cancels its edit and its deletion and
    // so leaves four rows, ids 1 to 4.
    auto table = qktest::MemTable::make(QStringLiteral("id:i,name:s20"));
    table->key = {QStringLiteral("id")};
    int id = 0;
    for (const char* n : {"Ann", "Bob", "Carol", "Dave"})
        table->add({++id, n});

    const struct {
        const char* language;
        const char* hint;
        bool find;
    } runs[] = {{"tw", "下筆", false}, {"cn", "下笔", false}, {"en", "Next", true}};
    for (const auto& run : runs) {
        // Set before the deck is loaded and run, as the hint expected from the window depends on
        // it.
        SessionList().setValue(QStringLiteral("LANGUAGE"), QString::fromLatin1(run.language));
        qktest::TableDataSet people(table);
        people.open();
        // One scripted answer, for the question Delete asks.
        dialogs::ScriptedService boxes({dialogs::Choice::Cancel});
        Clicks host;
        host.people = &people;
        host.language = QString::fromLatin1(run.language);
        host.hint = QString::fromUtf8(run.hint);
        host.find = run.find;
        host.outDir = args[1];
        // Declared after the dataset, the boxes and the host, so it is destroyed before the
        // objects it points to.
        TWap wap;
        wap.Host = &host;
        wap.Dialogs = &boxes;
        wap.FontName = QStringLiteral("DejaVu Sans");
        wap.FontSize = 10;
        // The name must match the dataset attribute in the deck below.
        wap.DataSets.addObject(QStringLiteral("people"), &people);
        wap.LoadFromString(QStringLiteral("<wml><card id=\"c\" title=\"People\"><datasource name=\"s\" "
                                          "dataset=\"people\">Name:<br/><navigator/></datasource></card></wml>"));
        try {
            // An error ends only this language's run; it is counted and the next one still starts.
            wap.Run();
        } catch (const std::exception& e) {
            fail(QStringLiteral("the run failed: %1").arg(TWap::ErrorMessage(e)));
        }
        // people belongs to this block, so its entry is taken out before wap and its list go.
        wap.DataSets.remove(wap.DataSets.indexOfObject(&people));
        // The size is tested first, which guards the [0]. An empty transcript also gives away a
        // run whose window never came up, since Delete was then never clicked.
        if (boxes.transcript().size() != 1 || boxes.transcript()[0].request.text != u"Delete record?")
            fail(QStringLiteral("Delete did not ask \"Delete record?\" once (%1)").arg(host.language));
    }
    if (failures == 0)
        std::printf("navigatorwindow_screenshot: pictures in %s\n", args[1].toLocal8Bit().constData());
    return failures == 0 ? 0 : 1;
}
