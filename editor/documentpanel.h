#pragma once
// One document of the editor: the page of its tab, holding its syntax
// editor, with the file it belongs to and the code page it is saved in.
#include "editor/findreplace.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

class QsciScintilla;

class DocumentPanel : public QWidget {
    Q_OBJECT
public:
    explicit DocumentPanel(QWidget* parent = nullptr);

    QsciScintilla* view() const { return view_; }

    // The full name of the document's file; a new document's generated name
    // has no folder.
    QString fileName;
    int codePage = 65001;
    bool byteOrderMark = false;  // the file began with one; saving keeps it
    QByteArray loadedBytes;      // as last loaded, for detecting the encoding again
    QString scheme;
    // What Search Again repeats in this document.
    findreplace::LastSearch lastSearch;

    bool hasFolder() const { return fileName.contains(u'/'); }
    bool isModified() const;
    // Takes the scheme's lexer; the first scheme given is kept.
    void setScheme(const QString& name);
    // Replaces the text as a load does: no undo history, not modified.
    void setLoadedText(const QString& text);
    // The view's read-only state; a change is signalled, since the view
    // itself does not tell.
    void setReadOnly(bool on);

signals:
    void readOnlyChanged(bool on);

private:
    QsciScintilla* view_;
};
