// The one rule for errors raised out of deck code: they unwind untouched to
// the outermost entry point, which shows them once.
#include "platform/db/dbtypes.h"
#include "runtime/mywap.h"

void TWap::ShowError(const QString& Message) {
    msg(Message);
    if (Dialogs)
        Dialogs->error(Message);
}

QString TWap::ErrorMessage(const std::exception& E) { return QString::fromUtf8(E.what()); }

bool TWap::RunEvent(const std::function<void()>& Work) noexcept {
    try {
        Work();
        return true;
    } catch (const db::AbortSignal&) {
    } catch (const std::exception& e) {
        try {
            ShowError(ErrorMessage(e));
        } catch (...) {
            // Showing failed as well; the event still ends here.
        }
    } catch (...) {
        // Nothing of ours raises anything else; this only keeps the event
        // loop whole.
    }
    return false;
}
