#pragma once
// The one list of strings with attached objects used wherever the design keeps
// a TStrings: session values, layout markers, dataset registries, parameters,
// log lines. Delphi semantics: a line "name=value" splits at its first "=";
// names and IndexOf compare ignoring case (unless made case-sensitive); the
// Values setter appends, replaces, or with "" deletes; Text joins lines with
// CR LF and reads CR, LF or CR LF as line ends.
//
// Objects are held weakly (QPointer): an object freed elsewhere reads as
// nullptr, never as a dangling pointer.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>

namespace strings {

class StringList {
public:
    StringList() = default;

    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }

    // Out-of-range indexes raise rtl::EListError "List index out of bounds (%d)".
    const QString& string(int index) const;
    const QString& operator[](int index) const { return string(index); }
    void setString(int index, const QString& s); // keeps the line's object
    QObject* object(int index) const;
    void setObject(int index, QObject* obj);

    // Appends; answers the new line's index.
    int add(const QString& s);
    int addObject(const QString& s, QObject* obj);
    // index may be count() (append).
    void insert(int index, const QString& s);
    void insertObject(int index, const QString& s, QObject* obj);
    void remove(int index); // Delphi Delete
    void clear();
    void exchange(int a, int b);

    // First line equal to s (ignoring case unless case-sensitive), or -1.
    int indexOf(QStringView s) const;
    // First line whose name (text before its first "=") equals name, or -1.
    // Lines without "=" have no name.
    int indexOfName(QStringView name) const;
    int indexOfObject(const QObject* obj) const;

    // Text before the first "=" of line index; empty when it has none.
    QString name(int index) const;
    // Text after the first "=" of line index; empty when it has none.
    QString valueFromIndex(int index) const;
    // The value of the first line named name; empty when there is none.
    QString value(QStringView name) const;
    // Replaces the first line named name by "name=value", appending one when
    // there is none; an empty value deletes that line instead.
    void setValue(const QString& name, const QString& value);

    // Every line followed by CR LF.
    QString text() const;
    // Replaces the lines by those of text; a final line end adds no empty line.
    void setText(QStringView text);

    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool on) { m_caseSensitive = on; }

    QStringList toStringList() const;

private:
    struct Item {
        QString text;
        QPointer<QObject> object;
    };
    void checkIndex(int index) const;
    Qt::CaseSensitivity cs() const { return m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive; }

    QList<Item> m_items;
    bool m_caseSensitive = false;
};

} // namespace strings
