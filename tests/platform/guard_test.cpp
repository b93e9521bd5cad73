// Errors stop at the Qt entry point: reported with their text, a silent abort
// silently, and the event loop goes on.
#include "common/qtprint.h"
#include "platform/db/dataset.h"
#include "platform/db/guard.h"
#include "platform/rtl/sysutils.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace db;

namespace {

TEST(Guarded, ReportsErrorsAndSwallowsTheSilentAbort) {
    struct Case {
        std::function<void()> fn;
        bool completed;
        QStringList reported;
    };
    const Case cases[] = {
        {[] {}, true, {}},
        {[] { throw AbortSignal{}; }, false, {}},
        {[] { throw DatabaseError("Field 'x' not found"); }, false, {"Field 'x' not found"}},
        {[] { throw rtl::EConvertError("'a' is not a valid integer value"); }, false,
         {"'a' is not a valid integer value"}},
        {[] { throw std::runtime_error("boom"); }, false, {"boom"}},
        {[] { throw 42; }, false, {"Unknown error"}},
    };
    for (const Case& c : cases) {
        QStringList got;
        EXPECT_EQ(guarded(c.fn, [&](const QString& m) { got << m; }), c.completed);
        EXPECT_EQ(got, c.reported);
    }
}

TEST(Guarded, AnErrorInATimerDoesNotLeaveTheEventLoop) {
    DataSet ds;   // closed: every move raises
    QStringList got;
    int after = 0;
    QTimer::singleShot(0, [&] { guarded([&] { ds.next(); }, [&](const QString& m) { got << m; }); });
    QTimer::singleShot(0, [&] { ++after; });
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_EQ(got, QStringList({"Cannot perform this operation on a closed dataset"}));
    EXPECT_EQ(after, 1);
}

} // namespace
