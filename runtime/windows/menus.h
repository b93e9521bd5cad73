#pragma once
// The items of card menus. A card's main menu is a QMenuBar; each
// `menuitem` is a TMenuItem, owned by the card's window under its name, so
// property statements and component paths find it.
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QString>

class TMenuItem : public QAction {
    Q_OBJECT
    // The caption as written ("&" marks the mnemonic; "-" is a separator).
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    // The click target; also the status tip.
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    // -1 makes the item inert; any other value is the access level of the
    // document the item opens.
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)

public:
    explicit TMenuItem(QObject* parent = nullptr);
    ~TMenuItem() override;

    QString Caption() const { return text(); }
    void SetCaption(const QString& Caption);
    const QString& Hint() const { return hint_; }
    void SetHint(const QString& Hint);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int Index) { imageIndex_ = Index; }

    // Adds a child item; the first one makes this item a submenu.
    void Add(QAction* Child);
    // The submenu; null until the first child arrives.
    QMenu* SubMenu() const { return menu_; }

private:
    QString hint_;
    int imageIndex_ = 0;
    QPointer<QMenu> menu_;
};
