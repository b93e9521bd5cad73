#include "runtime/document/DataMod.h"

TDM::TDM(QObject* owner) : db::DataModule(Owned{}, owner) {}
