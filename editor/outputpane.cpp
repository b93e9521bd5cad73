#include "editor/outputpane.h"

#include "platform/rtl/sysutils.h"

#include <QFont>
#include <QTextBlock>

OutputPane::OutputPane(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    // Read-only, but the caret stays, so a click picks a line.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    setFont(font);
}

int OutputPane::sourceLineOf(const QString& line) {
    if (line.size() < 6)
        return 0;
    int n = 0;
    if (!rtl::TryStrToInt(QStringView(line).first(6), n) || n < 1)
        return 0;
    return n;
}

void OutputPane::mouseReleaseEvent(QMouseEvent* e) {
    QPlainTextEdit::mouseReleaseEvent(e);
    if (const int line = sourceLineOf(textCursor().block().text()))
        emit sourceLineClicked(line);
}

void OutputPane::lineAdded(const QString& key, const QString& message) {
    appendPlainText(key + u'=' + message);
}

void OutputPane::cleared() {
    QPlainTextEdit::clear();
}
