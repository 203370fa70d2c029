#pragma once
// The ribbon: tabs of groups of buttons bound to QActions, drop-down
// sub-menus, a quick-access toolbar and an application menu. Buttons show
// their action's caption, hint, icon and shortcut and follow its changes;
// every action placed anywhere on the ribbon (sub-menus included) is also
// attached to the ribbon itself, so its shortcut works whatever tab is
// shown and while the ribbon is minimised.

#include "RibbonLayout.h"

#include <QByteArray>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace vesk::ui {

class Ribbon;
class RibbonTab;

// Where an action sits. For a tab: the tab and group (object name and
// title) and the titles of the sub-menus leading to it, outermost first.
struct RibbonPlace {
    enum class Area { Tab, ApplicationMenu, QuickAccess };
    Area area = Area::Tab;
    QString tab;
    QString tabTitle;
    QString group;
    QString groupTitle;
    QStringList menuPath;

    bool operator==(const RibbonPlace&) const = default;
};

class RibbonGroup : public QFrame {
    Q_OBJECT
public:
    QString title() const;
    void setTitle(const QString& title);

    // A large button (icon above the caption) or a small one (three stack
    // in a column). With a drop-down menu the button gets an arrow that
    // opens it while the button itself still triggers the action.
    QToolButton* addLargeAction(QAction* action, QMenu* dropDown = nullptr);
    QToolButton* addSmallAction(QAction* action, QMenu* dropDown = nullptr);
    // A button that only opens a sub-menu; its caption is the menu's title.
    // Inside menus, QMenu::addSection gives the titled separators and
    // QMenu::addMenu nested sub-menus; items added later are attached too.
    QToolButton* addLargeMenu(QMenu* menu);
    QToolButton* addSmallMenu(QMenu* menu);
    // Any other small item (a static text, a chooser).
    void addWidget(QWidget* widget);
    // A rule between two items of the group.
    void addSeparator();

    struct Item {
        QAction* action = nullptr; // for a sub-menu button, the menu's own action
        QMenu* menu = nullptr;     // the sub-menu or drop-down, if any
        QWidget* widget = nullptr; // the button or the widget added
        bool large = false;        // a large button
    };
    const QList<Item>& items() const { return m_items; }

private:
    friend class RibbonTab;
    RibbonGroup(Ribbon* ribbon, const QString& objectName, const QString& title, QWidget* parent);
    QToolButton* addButton(QAction* action, QMenu* menu, bool large, bool menuOnly);
    void addSmall(QWidget* widget);

    Ribbon* m_ribbon;
    QHBoxLayout* m_columns;
    QVBoxLayout* m_smallColumn = nullptr; // the column small items go to, until full
    QLabel* m_title;
    QList<Item> m_items;
};

class RibbonTab : public QWidget {
    Q_OBJECT
public:
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    RibbonGroup* addGroup(const QString& objectName, const QString& title);
    QList<RibbonGroup*> groups() const { return m_groups; }

    // A tab narrower than its groups need turns compact: first the small
    // buttons that have an icon show only the icon, then the large ones of
    // one group after another from the first, until it fits (a caption
    // stays in its button's hint); a button whose Boolean property
    // KeepsCaption is set always keeps it. Large buttons show a long
    // caption on two lines.
    void fitWidth(int available);
    bool isCompact() const { return m_compact > 0; }
    static constexpr const char* KeepsCaption = "ribbonKeepsCaption";

private:
    friend class Ribbon;
    RibbonTab(Ribbon* ribbon, const QString& objectName, const QString& title);

    void setCompact(int level);

    Ribbon* m_ribbon;
    QString m_title;
    QHBoxLayout* m_layout;
    QList<RibbonGroup*> m_groups;
    int m_compact = 0; // 0, small buttons (1), and the large ones of the first n - 1 groups
};

class Ribbon : public QWidget {
    Q_OBJECT
public:
    explicit Ribbon(QWidget* parent = nullptr);
    ~Ribbon() override;

    RibbonTab* addTab(const QString& objectName, const QString& title);
    RibbonTab* tab(const QString& objectName) const;
    QList<RibbonTab*> tabs() const { return m_tabs; }
    RibbonTab* currentTab() const;
    void setCurrentTab(RibbonTab* tab);

    // The menu of the application button, filled by the owner.
    QMenu* applicationMenu() const { return m_applicationMenu; }
    void setApplicationButtonIcon(const QIcon& icon);

    void addQuickAccessAction(QAction* action);
    void removeQuickAccessAction(QAction* action);
    QList<QAction*> quickAccessActions() const;

    // Minimised: only the tab row shows; clicking a tab shows its groups
    // until an item is used or the user clicks elsewhere.
    bool isMinimized() const { return m_minimized; }
    void setMinimized(bool minimized);
    bool isPaneVisible() const;

    // Every place of the action, in the order: tabs, application menu,
    // quick-access toolbar.
    QList<RibbonPlace> places(const QAction* action) const;
    // Every action attached to the ribbon (all places, sub-menus included).
    QList<QAction*> allActions() const;

    // The arrangement the user can change (quick-access toolbar, minimised
    // state, active tab). Restoring bytes that are not a saved layout
    // changes nothing and returns false; names no longer known are skipped.
    RibbonLayout layout() const;
    void applyLayout(const RibbonLayout& layout);
    QByteArray saveLayout() const;
    bool restoreLayout(const QByteArray& bytes);

    // The skin name the ribbon was told to follow; colours come from the
    // application palette, so any name is accepted unchanged.
    QString colorSchemeName() const { return m_colorScheme; }
    void setColorSchemeName(const QString& name) { m_colorScheme = name; }

    // The context menu of an item (target may be null): add to or remove
    // from the quick-access toolbar, minimise. The caller owns the menu.
    QMenu* createContextMenu(QAction* target, QWidget* parent);

    void retranslate();

Q_SIGNALS:
    void minimizedChanged(bool minimized);
    void layoutChanged();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class RibbonGroup;
    friend class RibbonTab;
    void attachAction(QAction* action);
    void attachMenu(QMenu* menu);
    void itemUsed();
    void showPane(bool peek);
    void hidePeek();
    void updateMinimizeButton();
    void collectMenu(const QMenu* menu, const QAction* target, RibbonPlace place, QList<RibbonPlace>& out) const;

    QList<RibbonTab*> m_tabs;
    QToolBar* m_quickAccess;
    QToolButton* m_applicationButton;
    QMenu* m_applicationMenu;
    QTabBar* m_tabBar;
    QToolButton* m_minimizeButton;
    QStackedWidget* m_pane;
    QList<QPointer<QMenu>> m_menus;
    QString m_colorScheme;
    bool m_minimized = false;
    bool m_peeking = false;
};

} // namespace vesk::ui
