#pragma once
// The output pane: the log lines of a run ("000004=message"), and a click on
// one of them names the source line it was logged for.
#include "runtime/document/logsink.h"

#include <QPlainTextEdit>

class OutputPane : public QPlainTextEdit, public LogSink {
    Q_OBJECT
public:
    explicit OutputPane(QWidget* parent = nullptr);

    // The source line of a log line: its first six characters as a whole
    // number (1-based); 0 when the line has none.
    static int sourceLineOf(const QString& line);

signals:
    // The line holding the caret after a click was logged for this source line.
    void sourceLineClicked(int line);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void lineAdded(const QString& key, const QString& message) override;
    void cleared() override;
};
