#pragma once
// Where the log lines of a run go. A line is KEY=MESSAGE, the key being the
// source line of the statement that logged; the first message for a key
// wins. The editor's output pane and the headless runner are sinks; the keys
// are kept in a set so that a long run does not scan its lines again and
// again.
#include <QSet>
#include <QString>
#include <QStringList>

class LogSink {
public:
    virtual ~LogSink();

    // Adds KEY=MESSAGE unless a line of that key is there already or the
    // message is empty (an empty value adds nothing to a name=value list).
    // Answers whether the line was added.
    bool add(const QString& key, const QString& message);
    bool contains(const QString& key) const { return keys_.contains(key); }
    // Forgets every key (the pane was cleared).
    void clear();

protected:
    // Called once for every line the sink accepts, as it is accepted.
    virtual void lineAdded(const QString& key, const QString& message) = 0;
    virtual void cleared() {}

private:
    QSet<QString> keys_;
};

// A sink that keeps its lines in order.
class MemoryLogSink : public LogSink {
public:
    const QStringList& lines() const { return lines_; }

protected:
    void lineAdded(const QString& key, const QString& message) override;
    void cleared() override { lines_.clear(); }

private:
    QStringList lines_;
};
