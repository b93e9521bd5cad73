#include "platform/db/datamodule.h"

namespace db {

DataModule::DataModule(const QString& name, QObject* parent) : QObject(parent) {
    setObjectName(name);
    component::registerGlobal(this);
}

DataModule::DataModule(Owned, QObject* owner) {
    if (owner)
        component::insertComponent(owner, this);
}

DataModule::~DataModule() {
    // Datasets go before the module: their fields and sources still find it.
    component::destroyComponents(this);
}

} // namespace db
