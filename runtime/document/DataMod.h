#pragma once
// The data module of a document: the owner of the datasets, lookups and data
// sources that its cards declare, so that their component names are unique
// across a run and component paths find them.
#include "platform/db/datamodule.h"

class TDM : public db::DataModule {
    Q_OBJECT
public:
    // Owned by `owner` in the component model (freed with it).
    explicit TDM(QObject* owner = nullptr);
};
