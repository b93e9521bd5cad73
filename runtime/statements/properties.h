#pragma once
// Properties by name for getprop and setprop: the names the platform's
// classes published, and only those.
//
// A name is one of the Q_PROPERTYs our own classes declare (the runtime's,
// the controls', the dataset layer's), skipping those that are not
// SCRIPTABLE (public on the platform, not published); Qt's own properties
// are never reached. Widgets that declare no names of their own (Qt's classes
// as the runtime uses them, the card windows and page controls) get the names
// their platform class publishes from an adapter: Name, Left, Top, Width,
// Height, Visible, Enabled, Hint (kept by the adapter), Font (an object) and,
// on a label, a card window or a tab sheet, Caption. Names are matched
// exactly first, then ignoring case.
//
// Kinds: bool is the platform's Boolean enumeration (read as the integer 1
// or 0; written from an integer, any non-zero value true); int, uint and
// enumerations are integers; qint64 the 64-bit integer; double floating;
// QString, QByteArray and QChar text; QVariant the variant; pointers to
// QObject classes are object-typed; sets (flags), QFont, QRect, QColor, lists
// and other value types are skipped.
#include "platform/variant/variant.h"

#include <QString>
#include <QStringView>
#include <optional>

class QMetaObject;
class QObject;
class THandleTable;

namespace properties {

// The component a property statement names: in "A.B", B among the data
// module's components (A is not used); any other name among the window's
// components (when there is a window), then the data module's. Null when
// none.
QObject* findComponent(const QString& name, QObject* window, QObject* dataModule);

enum class Kind { Integer, Boolean, Int64, Float, Text, Variant, Object, Skipped };

// One published name of one object.
struct Published {
    QObject* object = nullptr;
    Kind kind = Kind::Skipped;
    int index = -1;       // the meta-property, or -1 for a name of the adapter
    int adapter = -1;     // the adapter's name when index is -1
    const QMetaObject* objectClass = nullptr;  // object-typed: the class it holds
    bool writable = false;
};
// The published name of object; nullopt when it publishes none such.
std::optional<Published> find(QObject* object, QStringView name);

// getprop: each piece of the dotted text in turn on the current object,
// starting at the component; an object-typed piece makes its object the
// current one, the others give the result; unknown and skipped pieces are
// passed by. VALUE means Hint; "activepageindex" of a page control and
// "level" of a menu item (its ImageIndex) come first. The result is the
// 8-bit 0 when nothing is read.
var::Variant read(QObject* component, const QString& prop);

// setprop: every piece that names a published property of the component
// itself is assigned the value, by its kind: 64-bit integers rounded half to
// even; an object-typed property takes the object a handle names, and stays
// as it is for any value that names no live object of a fitting class.
// Conversion errors raise.
void write(QObject* component, const QString& prop, const var::Variant& value, const THandleTable& handles);

} // namespace properties
