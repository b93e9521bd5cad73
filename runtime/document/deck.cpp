// The deck and its cards: creation, binding to the element, the event and
// function tables.
#include "runtime/document/mywap.h"

#include "platform/rtl/strutils.h"
#include "runtime/reports/stringgrid.h"

#include <QApplication>
#include <QPalette>
#include <QTimer>
#include <algorithm>

namespace {

// The platform's inactive-caption-text colour as 0x00BBGGRR.
TColor inactiveCaptionTextColor() {
    const QColor c = QGuiApplication::palette().color(QPalette::Inactive, QPalette::WindowText);
    return TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
}

} // namespace

// ---- TCard -------------------------------------------------------------------

TCard::TCard(TDeck* ADeck)
    : FWap(ADeck ? ADeck->Wap() : nullptr), FDeck(ADeck), Ole(var::Variant::array(0, 255)) {
    if (FWap) {
        DM = FWap->DM();
        FFont = CardFont(FWap->FontName, FWap->FontSize);
    }
    FLabelFont = FFont;
    Measurer = &layout::qtTextMeasurer();
    Grid = std::make_unique<TStringGrid>();
    FReadOnlyColor = inactiveCaptionTextColor();
}

TCard::~TCard() {
    FreeWindow();
    delete FTimer;  // the card's timer has no owner
    if (FDeck) {
        auto& list = FDeck->FDeck;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void TCard::Delete() { delete this; }

int TCard::Index() const {
    if (!FDeck)
        return -1;
    const auto& list = FDeck->FDeck;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

void TCard::LoadTag(xml::Node Node) {
    MyTag = Node;
    FName.clear();
    FCaption.clear();
    FApply = QStringLiteral("yes");
    // Values as written: a card's own attributes are not interpolated.
    for (xml::Attribute a : Node.attributes()) {
        const std::string_view name = a.nameUtf8();
        if (name != "id" && name != "title" && name != "apply" && name != "ontimer")
            continue;
        const QString value = a.value();
        if (value.isEmpty())
            continue;
        if (name == "id")
            FName = value;
        else if (name == "title")
            FCaption = value;
        else if (name == "apply")
            FApply = value;
        else
            FOnTimer = value;
    }
}

bool TCard::registerBlock(strings::StringList& names, std::array<xml::Node, kTableSlots>& blocks,
                          const QString& name, xml::Node block, const char* what) {
    if (names.count() >= kTableSlots) {
        if (FWap)
            FWap->msg(QStringLiteral("too many %1 blocks in card %2").arg(QLatin1String(what), FName));
        return false;
    }
    blocks[size_t(names.add(name))] = block;
    return true;
}

bool TCard::RegisterEvent(const QString& key, xml::Node block) {
    return registerBlock(FEventNames, FEventArray, key, block, "event");
}

bool TCard::RegisterFunction(const QString& name, xml::Node block) {
    return registerBlock(FFunNames, FFunArray, name, block, "function");
}

xml::Node TCard::FindEvent(const QString& key) const {
    const int i = FEventNames.indexOf(key);
    return i >= 0 && i < kTableSlots ? FEventArray[size_t(i)] : xml::Node();
}

xml::Node TCard::FindFunction(const QString& name) const {
    const int i = FFunNames.indexOf(name);
    return i >= 0 && i < kTableSlots ? FFunArray[size_t(i)] : xml::Node();
}

// ---- TDeck ---------------------------------------------------------------------

TDeck::~TDeck() { Clear(); }

TCard* TDeck::Add(const QString& S) {
    auto* card = new TCard(this);
    FDeck.push_back(card);
    card->FName = S;
    return card;
}

void TDeck::Clear() {
    while (!FDeck.empty())
        delete FDeck.back();  // the card takes itself out of the list
}

void TDeck::Delete(TCard* ACard) { delete ACard; }

int TDeck::IndexOf(const QString& S) const {
    for (int i = Count() - 1; i >= 0; --i)
        if (rtl::SameUpper(FDeck[size_t(i)]->FName, S))
            return i;
    return -1;
}

int TDeck::IndexByName(const QString& S) const {
    if (S.isEmpty())
        return -1;
    for (int i = Count() - 1; i >= 0; --i)
        if (FDeck[size_t(i)]->FCaption.contains(S, Qt::CaseSensitive))
            return i;
    return -1;
}

TCard* TDeck::GetCard(int Index) const {
    if (Index < 0 || Index >= Count())
        throw ERuntimeError(QStringLiteral("Index out of range"));
    return FDeck[size_t(Index)];
}
