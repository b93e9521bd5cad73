// Event dispatch: the block registered under an event key, navigation to a
// function block, and the card's timer.
#include "calc/mysys.h"
#include "runtime/document/mywap.h"

#include <QTimer>

TWap::EventNesting::EventNesting(TWap* wap) : wap_(wap), entered_(++wap->EventDepth <= TWap::kEventDepthLimit) {
    if (!entered_)
        wap_->msg(QStringLiteral("event recursion limit reached"));
}

TWap::EventNesting::~EventNesting() { --wap_->EventDepth; }

void TCard::DoEvent(const QString& Key) {
    const TWap::EventNesting nesting(FWap);
    if (!nesting.entered())
        return;
    int i = FEventNames.indexOf(Key);
    if (i < 0) {
        // An alias line "key=other" sends the key to the block of other.
        const QString other = FEventNames.value(Key);
        if (other.isEmpty())
            return;
        i = FEventNames.indexOf(other);
    }
    if (i >= 0 && i < kTableSlots)
        ParseBlock(FEventArray[size_t(i)]);
}

void TCard::Go(const QString& Url) {
    int pos = 1;
    QString target;
    ScanToken(Url, QStringLiteral("?"), pos, target);
    if (target.contains(u'@')) {
        target.remove(0, 1);
        if (const xml::Node block = FindFunction(target))
            ParseBlock(block);
        else
            FWap->Dialogs->message(target + QStringLiteral(" not found"));
    }
}

void TCard::DoTimer() {
    QString target = FOnTimer;
    if (!target.contains(u'#'))
        return;
    target.remove(0, 1);
    const int i = FDeck->IndexOf(target);
    if (i < 0)
        return;
    // Once: the target card may well set a timer of its own.
    if (FTimer)
        FTimer->stop();
    FDeck->GetCard(i)->Run(nullptr);
}
