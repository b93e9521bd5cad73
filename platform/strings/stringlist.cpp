#include "platform/strings/stringlist.h"

#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"

namespace strings {

void StringList::checkIndex(int index) const {
    if (index < 0 || index >= count()) throw rtl::EListError::outOfBounds(index);
}

const QString& StringList::string(int index) const {
    checkIndex(index);
    return m_items[index].text;
}

void StringList::setString(int index, const QString& s) {
    checkIndex(index);
    m_items[index].text = s;
}

QObject* StringList::object(int index) const {
    checkIndex(index);
    return m_items[index].object.data();
}

void StringList::setObject(int index, QObject* obj) {
    checkIndex(index);
    m_items[index].object = obj;
}

int StringList::add(const QString& s) { return addObject(s, nullptr); }

int StringList::addObject(const QString& s, QObject* obj) {
    m_items.append(Item{s, obj});
    return count() - 1;
}

void StringList::insert(int index, const QString& s) { insertObject(index, s, nullptr); }

void StringList::insertObject(int index, const QString& s, QObject* obj) {
    if (index < 0 || index > count()) throw rtl::EListError::outOfBounds(index);
    m_items.insert(index, Item{s, obj});
}

void StringList::remove(int index) {
    checkIndex(index);
    m_items.removeAt(index);
}

void StringList::clear() { m_items.clear(); }

void StringList::exchange(int a, int b) {
    checkIndex(a);
    checkIndex(b);
    m_items.swapItemsAt(a, b);
}

int StringList::indexOf(QStringView s) const {
    for (int i = 0; i < count(); ++i)
        if (m_caseSensitive ? m_items[i].text == s : rtl::SameText(m_items[i].text, s)) return i;
    return -1;
}

int StringList::indexOfName(QStringView name) const {
    for (int i = 0; i < count(); ++i) {
        const QString& t = m_items[i].text;
        const qsizetype eq = t.indexOf(u'=');
        if (eq >= 0 && QStringView(t).left(eq).compare(name, cs()) == 0) return i;
    }
    return -1;
}

int StringList::indexOfObject(const QObject* obj) const {
    for (int i = 0; i < count(); ++i)
        if (m_items[i].object.data() == obj) return i;
    return -1;
}

QString StringList::name(int index) const {
    const QString& t = string(index);
    const qsizetype eq = t.indexOf(u'=');
    return eq >= 0 ? t.left(eq) : QString();
}

QString StringList::valueFromIndex(int index) const {
    const QString& t = string(index);
    const qsizetype eq = t.indexOf(u'=');
    return eq >= 0 ? t.mid(eq + 1) : QString();
}

QString StringList::value(QStringView name) const {
    const int i = indexOfName(name);
    return i >= 0 ? valueFromIndex(i) : QString();
}

void StringList::setValue(const QString& name, const QString& value) {
    int i = indexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0) remove(i);
        return;
    }
    if (i < 0) i = add(QString());
    m_items[i].text = name + u'=' + value;
}

QString StringList::text() const {
    qsizetype size = 0;
    for (const Item& it : m_items) size += it.text.size() + 2;
    QString out;
    out.reserve(size);
    for (const Item& it : m_items) {
        out += it.text;
        out += QLatin1String("\r\n");
    }
    return out;
}

void StringList::setText(QStringView text) {
    m_items.clear();
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype start = i;
        while (i < n && text[i] != u'\r' && text[i] != u'\n') ++i;
        m_items.append(Item{text.mid(start, i - start).toString(), nullptr});
        if (i < n && text[i] == u'\r') ++i;
        if (i < n && text[i] == u'\n') ++i;
    }
}

QStringList StringList::toStringList() const {
    QStringList out;
    out.reserve(count());
    for (const Item& it : m_items) out.append(it.text);
    return out;
}

} // namespace strings
