#include "runtime/document/DataMod.h"

#include "platform/component/component.h"

TDM::TDM(QObject* owner) {
    if (owner)
        component::insertComponent(owner, this);
}
