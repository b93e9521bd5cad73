#pragma once
// The errors the runtime raises itself. Like every error raised out of a
// run they unwind to the entry point of the run or event, which logs and
// shows them once.
#include "platform/rtl/sysutils.h"
#include "platform/xml/xml.h"

#include <QString>
#include <stdexcept>

// A deck text that cannot be loaded: not well-formed, or in an encoding that
// cannot be decoded. message() is "FILE:LINE:COLUMN: TEXT" (without FILE
// when the document has no file name).
class EDeckError : public std::runtime_error {
public:
    EDeckError(const QString& fileName, const xml::LoadError& error);
    // A deck file that cannot be opened (at 1:1).
    static EDeckError cannotOpen(const QString& fileName, const QString& reason);
    const QString& message() const { return message_; }
    const xml::LoadError& error() const { return error_; }

private:
    xml::LoadError error_;
    QString message_;
};

// The error the runtime raises for a broken invariant ("Index out of range",
// "card without id") and for a file it cannot read or write.
class ERuntimeError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};
