#pragma once
// The editor's two palettes: the tag palette (group titles in brackets and
// tag names, reordered by dragging, replaced by the tag listing of a
// document) and the function palette (the function library by group), and
// how their lines are inserted into a view.
#include <QListWidget>
#include <QPoint>
#include <QStringList>

class QsciScintilla;
namespace xml {
class Document;
}

// The lines the tag palette starts with.
QStringList TagPaletteLines();
// The function palette: a title per group of the function library, then the
// group's names; every line ends with a tab.
QStringList FunctionPaletteLines();

// The lines of a document's tag listing, in document order: "//" and the
// text of every comment, "xml" for the declaration, the root name of the
// document type and each element's name, these three only when no line
// equal to them ignoring case is there yet. Text and CDATA add nothing.
QStringList TagListing(const xml::Document& doc);

// What a double click on a tag palette line inserts: "<NAME></NAME>" for a
// tag, nothing (empty) for a group title, a comment line or "xml".
QString TagPaletteInsertion(const QString& line);

// Inserts text at the caret as typing would (one undo step, the document
// modified), without replacing the selection, which is dropped; the caret
// then stands `caretAt` characters into the inserted text. Nothing on a
// read-only view.
void InsertAtCursor(QsciScintilla* view, const QString& text, int caretAt);

// The tag palette's list: lines dragged within it move to where they are
// dropped. Drags from anywhere else are refused.
class TTagList : public QListWidget {
    Q_OBJECT
public:
    explicit TTagList(QWidget* parent = nullptr);

    // Moves line `from` to index `to` (as a list's Move does); nothing when
    // either is not a line of the list.
    static void MoveLine(QListWidget* list, int from, int to);
    // A drop at `drop` (viewport coordinates) of the drag that began with a
    // press at `down`: the line under `down` moves to the index of the line
    // under `drop`; below the last line nothing moves.
    void DropLine(const QPoint& down, const QPoint& drop);

protected:
    void mousePressEvent(QMouseEvent* e) override;  // ListBox2MouseDown
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;  // ListBox2DragOver
    void dropEvent(QDropEvent* e) override;          // ListBox2DragDrop

private:
    QPoint FDownPoint;
};
