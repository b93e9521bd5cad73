/*
 * Accepts a message only when it is not empty and its key is new, then hands it to the subclass
 * through the virtual hooks.
 */
#include "runtime/document/logsink.h"

LogSink::~LogSink() = default;

bool LogSink::add(const QString& key, const QString& message) {
    if (message.isEmpty() || keys_.contains(key))
        return false;
    keys_.insert(key);
    lineAdded(key, message);
    return true;
}

void LogSink::clear() {
    keys_.clear();
    cleared();
}

void MemoryLogSink::lineAdded(const QString& key, const QString& message) {
    lines_.append(key + u'=' + message);
}
