#pragma once
// What the webcopy suites share: a clock fixed where the tests need it, the
// text of a deck variable, and a count of the progress windows shown.
#include "calc/services.h"
#include "runtime/cardfixture.h"
#include "runtime/statements/transferwindow.h"

#include <QApplication>
#include <QDateTime>
#include <QTimer>
#include <functional>

namespace webcopytest {

// 2 March 2014, 14:05:09.
inline const QDateTime kWhen(QDate(2014, 3, 2), QTime(14, 5, 9));

// The real services with the clock replaced.
inline calc::Services clockAt(std::function<QDateTime()> now) {
    calc::Services s = calc::Services::defaults();
    s.now = std::move(now);
    return s;
}

inline QString varText(cardtest::Doc& doc, const char* name) {
    return doc.ev().GetVar(QString::fromUtf8(name)).toString();
}

// Counts the progress windows shown while it lives.
// It looks whenever an event loop runs: a transfer's own.
struct WindowWatch {
    int seen = 0;
    QTimer timer;
    WindowWatch() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<TTransferWindow*>(w) && w->isVisible())
                    ++seen;
        });
        timer.start(0);
    }
};

} // namespace webcopytest
