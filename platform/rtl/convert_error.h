#pragma once
// The failure of a run-time conversion or formatting routine, carrying the
// platform's own message text ("'x' is not a valid date", ...).
#include <QString>
#include <stdexcept>

namespace rtl {

class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

} // namespace rtl
