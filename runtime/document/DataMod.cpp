#include "runtime/document/DataMod.h"

#include <QFile>

TDM::TDM(QObject* owner) : db::DataModule(Owned{}, owner) {}

QString TDM::AboutDeck() {
    // The resource lives in a static library: it is registered on first use.
    Q_INIT_RESOURCE(about);
    QFile f(QStringLiteral(":/runtime/about.wml"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}
