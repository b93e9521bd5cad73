#pragma once
// A control's published Font: name, size in points, colour and styles.
// Writing one applies it at once to the control's QFont and text colour
// (palette WindowText and Text). Owned by its control.
//
// A font of its own (a grid's title font, a column's) keeps the values in
// the object; onChange follows every write made through the properties.
#include "platform/rtl/color.h"

#include <QFont>
#include <QObject>
#include <functional>

class QWidget;

namespace controls {

class FontObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ name WRITE setName)
    Q_PROPERTY(int Size READ size WRITE setSize)
    Q_PROPERTY(TColor Color READ color WRITE setColor)
    Q_PROPERTY(TFontStyles Style READ style WRITE setStyle)

public:
    enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)

    explicit FontObject(QWidget* control);
    FontObject(QObject* owner, const QFont& initial, TColor color = clWindowText);

    QString name() const;
    void setName(const QString& family);
    int size() const;
    void setSize(int points);
    TColor color() const { return color_; }
    void setColor(TColor c);
    TFontStyles style() const;
    void setStyle(TFontStyles s);
    // Everything at once: the family, size and styles of font, and a colour.
    void assign(const QFont& font, TColor color);
    // The font as it is now (the control's, or its own).
    QFont font() const;
    // A font of its own takes font and colour without calling onChange (a
    // default followed, not a value written).
    void follow(const QFont& font, TColor color);
    std::function<void()> onChange;

    static TFontStyles stylesOf(const QFont& f);
    static void applyStyles(QFont& f, TFontStyles s);

private:
    void apply(const QFont& f);
    void changed();

    QWidget* control_ = nullptr;
    QFont own_;
    TColor color_ = clWindowText;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(FontObject::TFontStyles)

} // namespace controls
