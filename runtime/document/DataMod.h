#pragma once
// The data module of a document: the owner of the datasets, lookups and data
// sources that its cards declare, so that their component names are unique
// across a run and component paths find them. It also holds the About deck
// that the editor's About command and the card menus' About item run.
#include "platform/db/datamodule.h"

#include <QString>

class TDM : public db::DataModule {
    Q_OBJECT
public:
    // Owned by `owner` in the component model (freed with it).
    explicit TDM(QObject* owner = nullptr);

    // The text of the About deck.
    static QString AboutDeck();
};
