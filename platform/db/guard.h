#pragma once
// Entry points that Qt calls (slots, timers, control events) run the
// layer's operations through guarded(): no exception may cross Qt's event
// handling. A silent abort stays silent; every other error is handed to the
// caller's report (a message box, a log line) with its text.
#include <QString>
#include <functional>

namespace db {

// Answers true when fn ran to its end.
bool guarded(const std::function<void()>& fn, const std::function<void(const QString&)>& report);

} // namespace db
