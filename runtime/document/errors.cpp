// The errors the runtime raises itself.
#include "runtime/document/errors.h"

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
