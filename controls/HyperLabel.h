#pragma once
// The label card windows make for links: plain text that looks like a
// hyperlink while the mouse is over it (the cursor a pointing hand, the font
// style plus HyperStyle, the colour HyperColor), and back when it leaves. A
// hover changes font and colour, never the size. Hyper is kept for the owner.
#include "controls/controlbase.h"
#include "controls/fontobject.h"

#include <QCursor>
#include <QLabel>

namespace controls {

class THyperLabel : public QLabel, public Control {
    Q_OBJECT
    Q_PROPERTY(QString Hyper MEMBER hyper)
    Q_PROPERTY(TColor HyperColor READ hyperColor WRITE setHyperColor)
    Q_PROPERTY(controls::FontObject::TFontStyles HyperStyle READ hyperStyle WRITE setHyperStyle)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(int Left READ x WRITE setLeft)
    Q_PROPERTY(int Top READ y WRITE setTop)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int Height READ height WRITE setHeight)
    Q_PROPERTY(QString Hint READ hint WRITE setHint)
    Q_PROPERTY(bool ShowHint READ showHint WRITE setShowHint)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(bool Visible READ visibleFlag WRITE setVisible)
    Q_PROPERTY(bool TabStop READ tabStop WRITE setTabStop)
    Q_PROPERTY(TColor Color READ color WRITE setColor)
    Q_PROPERTY(controls::FontObject* Font READ fontObject CONSTANT)
    QK_CONTROL_PROPERTIES

public:
    explicit THyperLabel(QWidget* parent = nullptr);
    ~THyperLabel() override;

    QString hyper;
    TColor hyperColor() const { return hyperColor_; }
    void setHyperColor(TColor c) { hyperColor_ = c; }
    FontObject::TFontStyles hyperStyle() const { return hyperStyle_; }
    void setHyperStyle(FontObject::TFontStyles s) { hyperStyle_ = s; }
    QString caption() const { return text(); }
    void setCaption(const QString& text) { setText(text); }
    bool hovered() const { return hovered_; }

protected:
    void applyTabStop(bool) override {}   // a label takes no focus
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    ControlBase base_;
    TColor hyperColor_ = clBlue;
    FontObject::TFontStyles hyperStyle_ = FontObject::fsUnderline;
    TColor oldColor_;
    FontObject::TFontStyles oldStyle_;
    QCursor oldCursor_;
    bool hadCursor_ = false;
    bool hovered_ = false;
};

} // namespace controls
