/*
 * Builds a ribbon bar from tabs, groups and buttons. RibbonGroup::addButton creates a button,
 * bindAction makes it follow its action, and attachAction and attachMenu put the action, and those
 * in its menus, on the ribbon widget's own action list. Tab bar, page stack and m_tabs share one
 * index per tab. While the ribbon is minimized its pane is hidden, and a click on a tab shows it
 * for a peek that ends with a used item or a press outside. On a resize a tab drops captions until
 * it fits, and layouts are stored by object names.
 */
#include "Ribbon.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace {
// A tab's page in a scroll area that keeps room for its scroll bar, so
// that the group titles stay visible when the bar shows.
class TabScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // event->size() is the size of the viewport. The tab chooses its captions for that width
    // before the base class sizes the page and decides on the scroll bar.
    void resizeEvent(QResizeEvent* event) override
    {
        if (auto* tab = qobject_cast<vesk::ui::RibbonTab*>(widget()))
            tab->fitWidth(event->size().width());
        QScrollArea::resizeEvent(event);
    }
    QSize sizeHint() const override
    {
        QSize s = widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
        // Added whether or not the bar shows, so the pane keeps its height when it appears.
        s.rheight() += horizontalScrollBar()->sizeHint().height();
        return s;
    }
    // Width 0 lets the window become narrower than the tab, while the height stays at what the
    // page needs.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }
};
} // namespace

#include "UiText.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace vesk::ui {

namespace {

constexpr int kSmallPerColumn = 3;
constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;

QString hintOf(const QAction* action)
{
    // An action "&Save" with Ctrl+S and no tooltip of its own gives "Save (Ctrl+S)"; the text is
    // copied, so the action keeps its mnemonic.
    QString hint = action->toolTip();
    if (hint.isEmpty())
        hint = QString(action->text()).remove(QLatin1Char('&'));
    if (!action->shortcut().isEmpty())
        hint += QStringLiteral(" (") + action->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')');
    return hint;
}

// Keeps a button's tooltip as hint plus shortcut (QToolButton itself would
// show the bare tooltip and reset it on every change of the action), and
// hides the button with its action, as bar items do: a hidden language
// switch or an empty palette sub-menu takes no room. A sub-menu button
// cannot keep the menu's own action as its default action (setMenu drops
// it), so it copies caption, icon and state itself.
// A large button's caption on two lines, cut at the blank nearest its
// middle, so that the button is about half as wide; a short caption or a
// single word stays on one line.
QString twoLines(const QString& caption)
{
    const QString text = caption.trimmed();
    if (text.size() <= 12)
        return caption;
    // "Export all rows" has 15 characters, so the middle is 7; the blank at 6 is nearer than the
    // one at 10, which gives "Export" over "all rows". On a tie the earlier blank stays, and the
    // blank itself is replaced by the line break.
    int best = -1;
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == u' ' && (best < 0 || qAbs(i - text.size() / 2) < qAbs(best - text.size() / 2)))
            best = i;
    if (best < 0)
        return caption;
    return text.left(best) + u'\n' + text.mid(best + 1);
}

// Call this after setDefaultAction(), which overwrites text and tooltip from the action. follow
// runs once now and again on every change; with the button as context, the connection ends when
// either object is destroyed.
void bindAction(QToolButton* button, QAction* action, bool menuOnly, bool large)
{
    const auto follow = [button, action, menuOnly, large] {
        if (menuOnly) {
            button->setText(action->text());
            button->setIcon(action->icon());
            button->setEnabled(action->isEnabled());
        }
        if (large)
            button->setText(twoLines(menuOnly ? action->text() : action->iconText()));
        button->setToolTip(hintOf(action));
        button->setVisible(action->isVisible());
    };
    follow();
    QObject::connect(action, &QAction::changed, button, follow);
}

// Tab titles are plain texts: "Copyright & dépôt" shows its ampersand.
QString tabText(QString title)
{
    return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QFrame* verticalRule(QWidget* parent)
{
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::VLine);
    rule->setFrameShadow(QFrame::Sunken);
    return rule;
}

} // namespace

// ---------------------------------------------------------------- RibbonGroup

RibbonGroup::RibbonGroup(Ribbon* ribbon, const QString& objectName, const QString& title, QWidget* parent)
    : QFrame(parent), m_ribbon(ribbon)
{
    setObjectName(objectName);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(3, 2, 3, 1);
    outer->setSpacing(1);
    // Has no parent yet: addLayout() below takes ownership. The stretch of 1 given there hands
    // spare height to the columns and keeps the title at the bottom.
    m_columns = new QHBoxLayout;
    m_columns->setSpacing(2);
    m_columns->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_columns, 1);
    m_title = new QLabel(title, this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setForegroundRole(QPalette::WindowText);
    QFont f = m_title->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    m_title->setFont(f);
    outer->addWidget(m_title);
}

QString RibbonGroup::title() const
{
    return m_title->text();
}

void RibbonGroup::setTitle(const QString& title)
{
    m_title->setText(title);
}

// The four methods that add large or small actions and menus end here. menuOnly goes with a menu
// that is not null and whose menuAction() is the action: the whole button then opens the menu.
// Otherwise the button triggers the action, and a menu, if given, hangs on a separate arrow.
QToolButton* RibbonGroup::addButton(QAction* action, QMenu* menu, bool large, bool menuOnly)
{
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    if (!menuOnly)
        button->setDefaultAction(action);
    if (menu) {
        button->setMenu(menu);
        button->setPopupMode(menuOnly ? QToolButton::InstantPopup : QToolButton::MenuButtonPopup);
        m_ribbon->attachMenu(menu);
    }
    bindAction(button, action, menuOnly, large);
    if (large) {
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(kLargeIcon, kLargeIcon));
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        // Ends the open column, so that a small button added next starts to the right of this one
        // and not in a column before it.
        m_smallColumn = nullptr;
        m_columns->addWidget(button);
    } else {
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(kSmallIcon, kSmallIcon));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        addSmall(button);
    }
    connect(button, &QToolButton::triggered, m_ribbon, [this] { m_ribbon->itemUsed(); });
    // From the ribbon's own list the shortcut works even while the button's tab is hidden, and
    // applyLayout() can find the action by name.
    m_ribbon->attachAction(action);
    // The record through which places() finds the action and setCompact() the button.
    m_items.append({action, menu, button, large});
    return button;
}

// Fills the open column or starts a new one: seven small widgets in a row make columns of 3, 3 and
// 1. Hidden buttons count towards the three as well.
void RibbonGroup::addSmall(QWidget* widget)
{
    if (!m_smallColumn || m_smallColumn->count() >= kSmallPerColumn) {
        m_smallColumn = new QVBoxLayout;
        m_smallColumn->setSpacing(0);
        m_smallColumn->setAlignment(Qt::AlignTop);
        m_columns->addLayout(m_smallColumn);
    }
    m_smallColumn->addWidget(widget);
}

QToolButton* RibbonGroup::addLargeAction(QAction* action, QMenu* dropDown)
{
    return addButton(action, dropDown, true, false);
}

QToolButton* RibbonGroup::addSmallAction(QAction* action, QMenu* dropDown)
{
    return addButton(action, dropDown, false, false);
}

QToolButton* RibbonGroup::addLargeMenu(QMenu* menu)
{
    return addButton(menu->menuAction(), menu, true, true);
}

QToolButton* RibbonGroup::addSmallMenu(QMenu* menu)
{
    return addButton(menu->menuAction(), menu, false, true);
}

void RibbonGroup::addWidget(QWidget* widget)
{
    widget->setParent(this);
    addSmall(widget);
    // Action and menu are null, so places() has nothing to report for a plain widget.
    m_items.append({nullptr, nullptr, widget});
}

void RibbonGroup::addSeparator()
{
    // The next small widget has to open a column beyond the rule.
    m_smallColumn = nullptr;
    m_columns->addWidget(verticalRule(this));
}

// ------------------------------------------------------------------ RibbonTab

RibbonTab::RibbonTab(Ribbon* ribbon, const QString& objectName, const QString& title) : m_ribbon(ribbon), m_title(title)
{
    setObjectName(objectName);
    m_layout = new QHBoxLayout(this);
    // Makes the layout's minimum the minimum size of the tab, so that the scroll area scrolls
    // instead of squeezing the groups.
    m_layout->setSizeConstraint(QLayout::SetMinimumSize);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(2);
    // Has to stay the last item: it pushes the groups to the left, and addGroup() inserts in front
    // of it.
    m_layout->addStretch(1);
}

void RibbonTab::setTitle(const QString& title)
{
    m_title = title;
    // The tab bar uses the same index as m_tabs; a tab that is not in the list just keeps its new
    // title.
    const int index = m_ribbon->m_tabs.indexOf(this);
    if (index >= 0)
        m_ribbon->m_tabBar->setTabText(index, tabText(title));
}

void RibbonTab::fitWidth(int available)
{
    if (available <= 0)
        return;
    // Starts from full captions each time, so that a widened window gets them back.
    setCompact(0);
    // First the small buttons show only their icons, then the large ones
    // of one group after the other, from the first, until the tab fits.
    for (int level = 1; level <= int(m_groups.size()) + 1 && sizeHint().width() > available; ++level)
        setCompact(level);
}

// Level 0 shows all captions and level 1 strips the small buttons. With two groups, level 2 also
// strips the large buttons of the first and level 3 those of the second. That is the last level; a
// tab still too wide is left to the scroll bar.
void RibbonTab::setCompact(int level)
{
    if (level == m_compact)
        return;
    m_compact = level;
    for (qsizetype i = 0; i < m_groups.size(); ++i)
        for (const RibbonGroup::Item& item : m_groups[i]->items()) {
            auto* b = qobject_cast<QToolButton*>(item.widget);
            // Without an icon the button would go blank, so it keeps its caption, as does one
            // marked with KeepsCaption.
            if (!b || b->icon().isNull() || b->property(KeepsCaption).toBool())
                continue;
            const bool large = item.large;
            if (large)
                b->setToolButtonStyle(level > i + 1 ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
            else
                b->setToolButtonStyle(level >= 1 ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        }
    // The sizes are needed at once, not at the next pass of the event loop:
    // every nested layout forgets what it knew.
    const std::function<void(QLayout*)> forget = [&forget](QLayout* l) {
        // Reaches nested layouts only: a group is a widget item, whose layout() is null, so the
        // loop below starts the walk anew for each group.
        for (int i = 0; i < l->count(); ++i)
            if (QLayout* inner = l->itemAt(i)->layout())
                forget(inner);
        l->invalidate();
    };
    for (RibbonGroup* g : std::as_const(m_groups)) {
        forget(g->layout());
        g->updateGeometry();
    }
    forget(m_layout);
    // Comes last, when no stale size is left: the loop in fitWidth() reads sizeHint() right after
    // this.
    m_layout->activate();
}

RibbonGroup* RibbonTab::addGroup(const QString& objectName, const QString& title)
{
    auto* group = new RibbonGroup(m_ribbon, objectName, title, this);
    // With a group A in place the layout holds A and the stretch: the rule goes in at 1 and the
    // new group B at 2, giving A, rule, B, stretch.
    const int stretchAt = m_layout->count() - 1;
    int at = stretchAt;
    if (!m_groups.isEmpty())
        m_layout->insertWidget(at++, verticalRule(this));
    m_layout->insertWidget(at, group);
    m_groups.append(group);
    return group;
}

// --------------------------------------------------------------------- Ribbon

Ribbon::Ribbon(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_quickAccess = new QToolBar(this);
    m_quickAccess->setObjectName(QStringLiteral("quickAccess"));
    m_quickAccess->setIconSize(QSize(kSmallIcon, kSmallIcon));
    m_quickAccess->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_quickAccess->setMovable(false);
    connect(m_quickAccess, &QToolBar::actionTriggered, this, [this] { itemUsed(); });
    outer->addWidget(m_quickAccess);

    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(2, 0, 2, 0);
    tabRow->setSpacing(4);
    m_applicationMenu = new QMenu(this);
    m_applicationMenu->setObjectName(QStringLiteral("applicationMenu"));
    // The menu is still empty; the event filter set by this call attaches the entries added later.
    attachMenu(m_applicationMenu);
    m_applicationButton = new QToolButton(this);
    m_applicationButton->setObjectName(QStringLiteral("applicationButton"));
    m_applicationButton->setMenu(m_applicationMenu);
    m_applicationButton->setPopupMode(QToolButton::InstantPopup);
    m_applicationButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tabRow->addWidget(m_applicationButton);
    m_tabBar = new QTabBar(this);
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    tabRow->addWidget(m_tabBar);
    tabRow->addStretch(1);
    m_minimizeButton = new QToolButton(this);
    m_minimizeButton->setObjectName(QStringLiteral("minimizeButton"));
    m_minimizeButton->setAutoRaise(true);
    connect(m_minimizeButton, &QToolButton::clicked, this, [this] { setMinimized(!m_minimized); });
    tabRow->addWidget(m_minimizeButton);
    outer->addLayout(tabRow);

    m_pane = new QStackedWidget(this);
    m_pane->setObjectName(QStringLiteral("pane"));
    m_pane->setAutoFillBackground(true);
    m_pane->setBackgroundRole(QPalette::Button);
    m_pane->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outer->addWidget(m_pane);

    // The page follows the tab bar, so code that switches tabs sets the bar's index and not the
    // pane's.
    connect(m_tabBar, &QTabBar::currentChanged, m_pane, &QStackedWidget::setCurrentIndex);
    connect(m_tabBar, &QTabBar::tabBarClicked, this, [this](int index) {
        // Index -1 stands for a click beside the tabs. With the pane open for good, a click just
        // changes the tab.
        if (index < 0 || !m_minimized)
            return;
        if (m_peeking && index == m_tabBar->currentIndex())
            hidePeek();
        else
            showPane(true);
    });
    connect(m_tabBar, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        if (index >= 0)
            setMinimized(!m_minimized);
    });
    retranslate();
}

Ribbon::~Ribbon()
{
    // The filter sits on the application only during a peek.
    if (m_peeking)
        qApp->removeEventFilter(this);
}

RibbonTab* Ribbon::addTab(const QString& objectName, const QString& title)
{
    auto* page = new RibbonTab(this, objectName, title);
    m_tabs.append(page);
    // Groups keep the width their buttons need; a narrow window scrolls
    // the tab rather than cutting its captions.
    auto* scroll = new TabScroll(m_pane);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns the page's background filling on.
    page->setAutoFillBackground(false);
    // The page goes in before its tab: adding the first tab makes the bar emit currentChanged at
    // once, and the stack needs the page by then.
    m_pane->addWidget(scroll);
    m_tabBar->addTab(tabText(title));
    return page;
}

// Gives the first match, or null for an unknown name; applyLayout() then keeps the current tab.
RibbonTab* Ribbon::tab(const QString& objectName) const
{
    for (RibbonTab* t : m_tabs)
        if (t->objectName() == objectName)
            return t;
    return nullptr;
}

RibbonTab* Ribbon::currentTab() const
{
    const int index = m_tabBar->currentIndex();
    // The index is -1 while there are no tabs.
    return index >= 0 ? m_tabs.value(index) : nullptr;
}

void Ribbon::setCurrentTab(RibbonTab* page)
{
    const int index = m_tabs.indexOf(page);
    if (index >= 0)
        m_tabBar->setCurrentIndex(index);
}

void Ribbon::setApplicationButtonIcon(const QIcon& icon)
{
    m_applicationButton->setIcon(icon);
    m_applicationButton->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
}

void Ribbon::addQuickAccessAction(QAction* action)
{
    // An action stands on the bar at most once; adding it again changes nothing and emits nothing.
    if (m_quickAccess->actions().contains(action))
        return;
    m_quickAccess->addAction(action);
    attachAction(action);
    Q_EMIT layoutChanged();
}

void Ribbon::removeQuickAccessAction(QAction* action)
{
    if (!m_quickAccess->actions().contains(action))
        return;
    // The action stays on the ribbon's own list, so its shortcut still works and a later
    // applyLayout() can bring it back.
    m_quickAccess->removeAction(action);
    Q_EMIT layoutChanged();
}

QList<QAction*> Ribbon::quickAccessActions() const
{
    return m_quickAccess->actions();
}

void Ribbon::setMinimized(bool minimized)
{
    // A peek ends even if the state does not change: setMinimized(true) on a minimized ribbon
    // hides the peeking pane and emits nothing.
    if (m_peeking)
        hidePeek();
    if (m_minimized == minimized)
        return;
    m_minimized = minimized;
    m_pane->setVisible(!minimized);
    updateMinimizeButton();
    Q_EMIT minimizedChanged(minimized);
    Q_EMIT layoutChanged();
}

bool Ribbon::isPaneVisible() const
{
    // isHidden() tells the pane's own state; isVisible() would also be false while the window is
    // not shown yet.
    return !m_pane->isHidden();
}

void Ribbon::showPane(bool peek)
{
    m_pane->setVisible(true);
    // Another tab clicked during a peek leads here again, and the filter must not be installed
    // anew.
    if (peek && !m_peeking) {
        m_peeking = true;
        qApp->installEventFilter(this);
    }
}

// Does nothing outside a peek, so itemUsed() can call it after any use of an item. The pane goes
// back to the state m_minimized asks for.
void Ribbon::hidePeek()
{
    if (!m_peeking)
        return;
    m_peeking = false;
    qApp->removeEventFilter(this);
    m_pane->setVisible(!m_minimized);
}

void Ribbon::itemUsed()
{
    hidePeek();
}

// Serves two installations: on the attached menus for ActionAdded, and on the application during a
// peek for mouse presses. It just watches: the base class returns false, so the events go on to
// their receivers.
bool Ribbon::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ActionAdded) {
        // Items added to a sub-menu after it was placed are attached too.
        auto* menu = qobject_cast<QMenu*>(watched);
        if (menu && m_menus.contains(menu))
            attachAction(static_cast<QActionEvent*>(event)->action());
    } else if (m_peeking && event->type() == QEvent::MouseButtonPress) {
        // A click outside the ribbon and its open menus ends the peek.
        auto* widget = qobject_cast<QWidget*>(watched);
        // isAncestorOf() is false for the ribbon itself, hence the separate test. Popup menus are
        // windows of their own, which it does not count as inside either.
        if (widget && widget != this && !isAncestorOf(widget) && !qobject_cast<QMenu*>(widget->window()))
            hidePeek();
    }
    return QWidget::eventFilter(watched, event);
}

// Calls attachMenu() and is called by it, down the tree of sub-menus. Repeating it for an attached
// action does no harm, which the event filter relies on.
void Ribbon::attachAction(QAction* action)
{
    if (!actions().contains(action))
        addAction(action);
    if (QMenu* sub = action->menu<QMenu*>())
        attachMenu(sub);
}

void Ribbon::attachMenu(QMenu* menu)
{
    if (!menu || m_menus.contains(menu))
        return;
    // Listed before its actions are walked, so that a menu met again further down ends the
    // recursion at the test above.
    m_menus.append(menu);
    menu->installEventFilter(this);
    connect(menu, &QMenu::triggered, this, [this] { itemUsed(); });
    for (QAction* a : menu->actions())
        attachAction(a);
}

QList<QAction*> Ribbon::allActions() const
{
    return actions();
}

// place comes by value and each sub-menu gets its own copy, so a title does not leak into the path
// of a sibling. Menus must not contain one another in a loop, since this walk keeps no list of
// those it has visited.
void Ribbon::collectMenu(const QMenu* menu, const QAction* target, RibbonPlace place, QList<RibbonPlace>& out) const
{
    for (const QAction* a : menu->actions()) {
        if (a == target)
            out.append(place);
        if (const QMenu* sub = a->menu<QMenu*>()) {
            RibbonPlace inner = place;
            inner.menuPath << sub->title();
            collectMenu(sub, target, inner, out);
        }
    }
}

// Gives one entry for each spot found: the tabs in order, then the application menu, then the
// quick access bar. An action in the sub-menu "PDF" of a group's menu "Export" gets the path
// Export, PDF.
QList<RibbonPlace> Ribbon::places(const QAction* action) const
{
    QList<RibbonPlace> out;
    if (!action)
        return out;
    for (const RibbonTab* t : m_tabs) {
        for (const RibbonGroup* g : t->groups()) {
            RibbonPlace here{RibbonPlace::Area::Tab, t->objectName(), t->title(), g->objectName(), g->title(), {}};
            for (const RibbonGroup::Item& item : g->items()) {
                if (item.action == action)
                    out.append(here);
                if (item.menu) {
                    RibbonPlace inner = here;
                    // A drop-down of an action has no title of its own: it is
                    // reached through that action's button.
                    const QString title = item.menu->title();
                    inner.menuPath << (title.isEmpty() ? item.action->text() : title);
                    collectMenu(item.menu, action, inner, out);
                }
            }
        }
    }
    collectMenu(m_applicationMenu, action, {RibbonPlace::Area::ApplicationMenu, {}, {}, {}, {}, {}}, out);
    // contains() wants a pointer that is not const; nothing is changed through it.
    if (m_quickAccess->actions().contains(const_cast<QAction*>(action)))
        out.append({RibbonPlace::Area::QuickAccess, {}, {}, {}, {}, {}});
    return out;
}

RibbonLayout Ribbon::layout() const
{
    RibbonLayout l;
    l.minimized = m_minimized;
    if (const RibbonTab* t = currentTab())
        l.activeTab = t->objectName();
    // Actions without an object name are left out, as applyLayout() finds them by name.
    for (const QAction* a : m_quickAccess->actions())
        if (!a->objectName().isEmpty())
            l.quickAccess << a->objectName();
    return l;
}

void Ribbon::applyLayout(const RibbonLayout& l)
{
    // Resolved before the bar is emptied. Unknown names are skipped, and a name listed twice with
    // a single action behind it gives one button.
    QList<QAction*> wanted;
    for (const QString& name : l.quickAccess) {
        if (name.isEmpty())
            continue;
        for (QAction* a : actions())
            if (a->objectName() == name && !wanted.contains(a)) {
                wanted << a;
                break;
            }
    }
    // Holds back the ribbon's own signals only: the tab bar still emits, so the page follows
    // setCurrentTab(). Afterwards the former state is put back, not plain false, for a caller that
    // had blocked them already.
    const bool signalsWereBlocked = blockSignals(true);
    // actions() returns a list of its own, so removing inside the loop does not disturb it.
    for (QAction* a : m_quickAccess->actions())
        m_quickAccess->removeAction(a);
    for (QAction* a : wanted)
        m_quickAccess->addAction(a);
    if (RibbonTab* t = tab(l.activeTab))
        setCurrentTab(t);
    blockSignals(signalsWereBlocked);
    // Runs after the signals are released, so that minimizedChanged can go out. A change of state
    // emits layoutChanged here too, and the next line emits it in either case.
    setMinimized(l.minimized);
    Q_EMIT layoutChanged();
}

QByteArray Ribbon::saveLayout() const
{
    return layout().toBytes();
}

bool Ribbon::restoreLayout(const QByteArray& bytes)
{
    const auto l = RibbonLayout::fromBytes(bytes);
    // Bytes that give no layout leave the ribbon as it is.
    if (!l)
        return false;
    applyLayout(*l);
    return true;
}

// The caller shows the menu and sees to its deletion. With a null target it holds just the
// minimize entry.
QMenu* Ribbon::createContextMenu(QAction* target, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    if (target) {
        if (m_quickAccess->actions().contains(target)) {
            menu->addAction(UiText(QStringLiteral("@Ribbon.Cmd_RemoveFromQuickAccess"),
                                   QStringLiteral("Retirer de la barre d'accès rapide")),
                            this, [this, target] { removeQuickAccessAction(target); });
        } else {
            menu->addAction(UiText(QStringLiteral("@Ribbon.Cmd_AddToQuickAccess"),
                                   QStringLiteral("Ajouter à la barre d'accès rapide")),
                            this, [this, target] { addQuickAccessAction(target); });
        }
        menu->addSeparator();
    }
    QAction* minimize =
        menu->addAction(UiText(QStringLiteral("@Ribbon.Cmd_Minimize"), QStringLiteral("Réduire le ruban")), this,
                        [this](bool checked) { setMinimized(checked); });
    minimize->setCheckable(true);
    // setChecked() emits toggled and not the triggered signal connected above, so building the
    // menu does not minimize anything.
    minimize->setChecked(m_minimized);
    return menu;
}

void Ribbon::contextMenuEvent(QContextMenuEvent* event)
{
    QAction* target = nullptr;
    // Climbs from the innermost child to the nearest tool button; one without a default action
    // ends the search with a null target.
    for (QWidget* w = childAt(event->pos()); w && w != this; w = w->parentWidget())
        if (auto* button = qobject_cast<QToolButton*>(w)) {
            target = button->defaultAction();
            break;
        }
    if (target && target == m_applicationMenu->menuAction())
        target = nullptr;
    QMenu* menu = createContextMenu(target, this);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void Ribbon::updateMinimizeButton()
{
    // Icon and tooltip show what a click would do next, not the present state.
    m_minimizeButton->setIcon(
        style()->standardIcon(m_minimized ? QStyle::SP_TitleBarUnshadeButton : QStyle::SP_TitleBarShadeButton));
    m_minimizeButton->setToolTip(
        m_minimized ? UiText(QStringLiteral("@Ribbon.Cmd_Expand"), QStringLiteral("Développer le ruban"))
                    : UiText(QStringLiteral("@Ribbon.Cmd_Minimize"), QStringLiteral("Réduire le ruban")));
}

void Ribbon::retranslate()
{
    // A button with an icon shows no text, so the name is set only without one.
    if (m_applicationButton->icon().isNull())
        m_applicationButton->setText(QApplication::applicationDisplayName());
    updateMinimizeButton();
}

} // namespace vesk::ui
