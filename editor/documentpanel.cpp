#include "editor/documentpanel.h"

#include "editor/schemes.h"

#include <QVBoxLayout>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

DocumentPanel::DocumentPanel(QWidget* parent) : QWidget(parent), view_(new QsciScintilla(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setUtf8(true);
    view_->setFrameStyle(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (int margin = 0; margin < 5; ++margin)
        view_->setMarginWidth(margin, 0);
    view_->setCaretLineVisible(true);
    view_->setCaretLineBackgroundColor(QColor(0xE8, 0xF2, 0xFF));
    // Ctrl+D and Ctrl+T belong to the window's XML formatting and tag
    // listing, not to the editor's line commands.
    for (const int key : {(Qt::CTRL | Qt::Key_D).toCombined(), (Qt::CTRL | Qt::Key_T).toCombined()}) {
        while (QsciCommand* cmd = view_->standardCommands()->boundTo(key)) {
            if (cmd->key() == key)
                cmd->setKey(0);
            if (cmd->alternateKey() == key)
                cmd->setAlternateKey(0);
        }
    }
    setFocusProxy(view_);
}

bool DocumentPanel::isModified() const {
    return view_->isModified();
}

void DocumentPanel::setScheme(const QString& name) {
    if (!scheme.isEmpty() || name.isEmpty())
        return;
    scheme = name;
    if (QsciLexer* lexer = LexerForScheme(name, view_))
        view_->setLexer(lexer);
}

void DocumentPanel::setLoadedText(const QString& text) {
    view_->setText(text);
    view_->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    view_->setModified(false);
    // New lines typed follow the file's own line ends.
    const qsizetype lf = text.indexOf(u'\n');
    const qsizetype cr = text.indexOf(u'\r');
    if (cr >= 0 && (lf < 0 || cr < lf))
        view_->setEolMode(lf == cr + 1 ? QsciScintilla::EolWindows : QsciScintilla::EolMac);
    else
        view_->setEolMode(QsciScintilla::EolUnix);
}

void DocumentPanel::setReadOnly(bool on) {
    if (view_->isReadOnly() == on)
        return;
    view_->setReadOnly(on);
    emit readOnlyChanged(on);
}
