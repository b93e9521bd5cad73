// The one rule for errors raised out of deck code: they unwind untouched to
// the outermost entry point, which shows them once.
#include "platform/db/guard.h"
#include "runtime/document/mywap.h"

void TWap::ShowError(const QString& Message) {
    msg(Message);
    if (Dialogs)
        Dialogs->error(Message);
}

QString TWap::ErrorMessage(const std::exception& E) { return QString::fromUtf8(E.what()); }

bool TWap::RunEvent(const std::function<void()>& Work) noexcept {
    try {
        return db::guarded(Work, [this](const QString& text) { ShowError(text); });
    } catch (...) {
        // Showing the error failed as well; the event still ends here.
        return false;
    }
}
