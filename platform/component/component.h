#pragma once
// The component model: ownership, names and properties by name.
//
// A component is any QObject; its Name is its objectName. Ownership is kept
// apart from Qt parentage: a control owned by a card window may have a tab
// sheet as its Qt parent. An owner keeps the components it owns in insertion
// order, with an index of their names (unique per owner, compared ignoring
// case; the empty name is exempt). An owner deletes what it owns when it is
// destroyed; a component destroyed elsewhere leaves its owner at once.
//
// Top-level owners (card windows, data modules) are listed in one process
// registry, which serves lookups such as "Form1.Edit1".
//
// Main thread only, like everything that touches components.
#include <QList>
#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QVariant>
#include <stdexcept>

namespace component {

// Raised for an invalid or duplicate name.
class ComponentError : public std::runtime_error {
public:
    explicit ComponentError(const QString& message);
    QString message() const { return message_; }

private:
    QString message_;
};

// A letter or "_" followed by letters, digits and "_" (letters of any
// script). The empty name is valid: unnamed components are common.
bool isValidName(QStringView name);

// Makes owner the owner of c, after a previous owner gives it up. Raises
// ComponentError when c's name is invalid or already used in owner; c then
// stays with its previous owner. A null owner only removes c from its owner.
void insertComponent(QObject* owner, QObject* c);
// Makes owner the owner of c, a component made for it (named already, or
// unnamed). When its name is refused, c is deleted and the error raised, so
// nothing is left behind. Answers c.
template <class T>
T* adopt(QObject* owner, T* c) {
    try {
        insertComponent(owner, c);
    } catch (...) {
        delete c;
        throw;
    }
    return c;
}

// Gives c up without deleting it. Does nothing when owner does not own c.
void removeComponent(QObject* owner, QObject* c);

QObject* ownerOf(const QObject* c);
int componentCount(const QObject* owner);
QObject* componentAt(const QObject* owner, int index); // null when out of range
QList<QObject*> components(const QObject* owner);      // in insertion order

// The component of owner named name, ignoring case; null for none or for the
// empty name.
QObject* findComponent(const QObject* owner, QStringView name);

// Renames c, checking the name and its uniqueness within c's owner first.
// Raises ComponentError and leaves the name as it was on failure. Renaming
// to the same name in other case is allowed.
void setName(QObject* c, const QString& name);

// Deletes every component owner owns, the last inserted first. Owners call
// it at the start of their destructor when their components must go while
// the owner is still whole; otherwise it runs when the owner is destroyed.
void destroyComponents(QObject* owner);

// The registry of top-level owners. Registered objects leave it when they
// are destroyed; it owns nothing.
void registerGlobal(QObject* topLevel);
void unregisterGlobal(QObject* topLevel);
// The first registered object of that name, ignoring case.
QObject* findGlobalComponent(QStringView name);

// Properties declared on the object's class (Q_PROPERTY), looked up by name
// ignoring case. Nothing here ever creates a dynamic property.
QMetaProperty findProperty(const QObject* obj, QStringView name);
// False when the property is unknown or unreadable; *out is then untouched.
bool readProperty(const QObject* obj, QStringView name, QVariant* out);
// False when the property is unknown, read-only or the value does not
// convert to its type. A null object for an object-pointer property clears
// it. Writing objectName goes through setName (and may raise).
bool writeProperty(QObject* obj, QStringView name, const QVariant& value);

} // namespace component
