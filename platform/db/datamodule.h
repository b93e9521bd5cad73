#pragma once
// The data module: the owner of a run's datasets, fields and lookup data
// sources. Names follow the component model: unique within the module,
// compared ignoring case; invalid or duplicate names raise its errors.
#include "platform/component/component.h"

#include <QObject>
#include <QStringView>

namespace db {

class DataModule : public QObject {
    Q_OBJECT
public:
    // A top-level module: name is its own component name (global lookups
    // find it).
    explicit DataModule(const QString& name = QStringLiteral("DM"), QObject* parent = nullptr);
    // A module owned by `owner` in the component model and freed with it;
    // unnamed and not listed among the top-level owners (a document's module:
    // its components are found through the document).
    struct Owned {};
    DataModule(Owned, QObject* owner);
    ~DataModule() override;

    // Takes c into the module under its objectName; raises the component
    // model's error and leaves c where it was when the name is refused.
    void insert(QObject* c) { component::insertComponent(this, c); }
    QObject* find(QStringView name) const { return component::findComponent(this, name); }

    // A new component of class T named name, owned by the module; on a
    // refused name nothing is left behind.
    template <class T>
    T* create(const QString& name) {
        auto* c = new T;
        c->setObjectName(name);
        return component::adopt(this, c);
    }
};

} // namespace db
