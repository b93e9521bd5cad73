// The one rule for errors raised out of deck code: they unwind untouched to
// the outermost entry point, which shows them once.
#include "platform/db/guard.h"
#include "runtime/document/errors.h"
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

namespace {

QString deckErrorText(const QString& fileName, const xml::LoadError& e) {
    const QString where = QStringLiteral("%1:%2").arg(e.line).arg(e.column);
    return (fileName.isEmpty() ? where : fileName + u':' + where) + QStringLiteral(": ") + e.message;
}

} // namespace

EDeckError::EDeckError(const QString& fileName, const xml::LoadError& error)
    : std::runtime_error(deckErrorText(fileName, error).toStdString()),
      error_(error),
      message_(deckErrorText(fileName, error)) {}

EDeckError EDeckError::cannotOpen(const QString& fileName, const QString& reason) {
    xml::LoadError error;
    error.line = 1;
    error.column = 1;
    error.message = QStringLiteral("Cannot open file: %1").arg(reason);
    return EDeckError(fileName, error);
}
