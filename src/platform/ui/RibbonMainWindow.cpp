/*
 * Builds a main window with the ribbon in its menu area and an MDI area at its centre, and looks
 * after the child windows there. addChildWindow puts a widget in a frame, and FrameCloser closes
 * that frame once the widget has closed, hidden or freed itself. The viewport's event filter and
 * the activation signal lead through scheduleUpdate to updateChildState, which refreshes the
 * window actions and the tab bar. Tab indexes are matched to child windows by creation order.
 */
#include "RibbonMainWindow.h"

#include "Ribbon.h"
#include "UiText.h"

#include <QAction>
#include <QDragMoveEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>

namespace vesk::ui {

namespace {

// The MDI area with a hook to draw over its erased background.
class MdiArea : public QMdiArea {
public:
    using QMdiArea::QMdiArea;
    RibbonMainWindow::BackgroundPainter painter;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class erases the background first; painting before it would be wiped out.
        QMdiArea::paintEvent(event);
        if (painter) {
            QPainter p(viewport());
            painter(p, viewport()->rect());
        }
    }
};

// Closes the frame of a window that closed, hid or freed itself: no empty
// frame stays in the area. The frame closes once the window's own closing
// is over, and only while it still shows.
class FrameCloser final : public QObject {
public:
    // Being a child of the frame, the closer goes away with it, so m_sub stays valid for as long
    // as the closer lives.
    FrameCloser(QMdiSubWindow* sub, QWidget* widget) : QObject(sub), m_sub(sub)
    {
        widget->installEventFilter(this);
        connect(widget, &QObject::destroyed, this, &FrameCloser::schedule);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // hidden by itself, not with its frame
        if (event->type() == QEvent::Hide && static_cast<QWidget*>(watched)->isHidden())
            schedule();
        return false;
    }

private:
    void schedule()
    {
        // Queued, so it runs from the event loop after the widget's own close or destructor has
        // finished. If the frame is deleted first, the call is dropped with its context object. A
        // hide followed by a destruction queues two calls; the second finds the frame no longer
        // visible.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_sub->isVisible())
                    return; // the frame is closing already
                // A widget already destroyed reads as null here, and its frame goes on to close.
                if (QWidget* w = m_sub->widget(); w && !w->isHidden())
                    return; // shown again meanwhile
                // the window is closed: the frame closes without closing it again
                m_sub->setWidget(nullptr);
                m_sub->close();
            },
            Qt::QueuedConnection);
    }

    QMdiSubWindow* m_sub;
};

} // namespace

// The ribbon, the area and the four actions must exist before retranslate and updateChildState
// run, as both use them without a check.
RibbonMainWindow::RibbonMainWindow(QWidget* parent) : QMainWindow(parent)
{
    m_ribbon = new Ribbon(this);
    m_ribbon->setObjectName(QStringLiteral("ribbon"));
    setMenuWidget(m_ribbon);

    m_mdi = new MdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setTabsClosable(true);
    m_mdi->setTabsMovable(true);
    m_mdi->setDocumentMode(true);
    setCentralWidget(m_mdi);
    // The first call creates the status bar.
    statusBar();
    followPalette();

    m_tileVertical = new QAction(this);
    m_tileHorizontal = new QAction(this);
    m_cascade = new QAction(this);
    m_arrange = new QAction(this);
    connect(m_tileVertical, &QAction::triggered, this, &RibbonMainWindow::tileVertically);
    connect(m_tileHorizontal, &QAction::triggered, this, &RibbonMainWindow::tileHorizontally);
    connect(m_cascade, &QAction::triggered, this, &RibbonMainWindow::cascade);
    connect(m_arrange, &QAction::triggered, this, &RibbonMainWindow::arrangeIcons);

    // Child windows are children of the viewport: their coming and going
    // (closing included) is seen there.
    m_mdi->viewport()->installEventFilter(this);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &RibbonMainWindow::scheduleUpdate);
    retranslate();
    updateChildState();
}

RibbonMainWindow::~RibbonMainWindow()
{
    m_mdi->viewport()->removeEventFilter(this);
    if (m_watchedTabBar)
        m_watchedTabBar->removeEventFilter(this);
    // The child windows still change while QWidget closes them, after this
    // part of the window is gone.
    disconnect(m_mdi, nullptr, this, nullptr);
}

QMdiSubWindow* RibbonMainWindow::addChildWindow(QWidget* widget)
{
    // A window given a size of its own keeps it inside its frame.
    const QSize wanted = widget->testAttribute(Qt::WA_Resized) ? widget->size() : QSize();
    QMdiSubWindow* sub = m_mdi->addSubWindow(widget);
    // A closed frame frees itself and whatever widget it still holds; FrameCloser takes the widget
    // out first, so that a widget which merely hid is not deleted along with it.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    new FrameCloser(sub, widget);
    sub->show();
    // The difference between frame and widget is the border, known once the frame is shown. With a
    // frame of 260x230 around a widget of 250x200, a wanted size of 300x200 gives a frame of
    // 310x230.
    if (wanted.isValid())
        sub->resize(wanted + (sub->size() - widget->size()));
    m_mdi->setActiveSubWindow(sub);
    updateChildState();
    return sub;
}

QList<QWidget*> RibbonMainWindow::childWindows() const
{
    QList<QWidget*> widgets;
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (sub->widget())
            widgets << sub->widget();
    return widgets;
}

QWidget* RibbonMainWindow::activeChildWindow() const
{
    QMdiSubWindow* sub = m_mdi->activeSubWindow();
    return sub ? sub->widget() : nullptr;
}

// A minimised frame is restored before it is activated. A widget held by none of the frames
// changes nothing.
void RibbonMainWindow::bringToFront(QWidget* widget)
{
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub->widget() == widget) {
            if (sub->isMinimized())
                sub->showNormal();
            m_mdi->setActiveSubWindow(sub);
            sub->raise();
            return;
        }
}

bool RibbonMainWindow::isTabbedView() const
{
    return m_mdi->viewMode() == QMdiArea::TabbedView;
}

void RibbonMainWindow::setTabbedView(bool tabbed)
{
    m_mdi->setViewMode(tabbed ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
    // The tab bar comes and goes with the view mode, so its drag filter and hints are brought up
    // to date at once.
    updateChildState();
}

// Stacking order puts the topmost window last, so tiling places the front window at the right or
// bottom end.
QList<QMdiSubWindow*> RibbonMainWindow::arrangeable() const
{
    QList<QMdiSubWindow*> subs;
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::StackingOrder))
        if (sub->isVisible() && !sub->isMinimized())
            subs << sub;
    return subs;
}

void RibbonMainWindow::tileVertically()
{
    const QList<QMdiSubWindow*> subs = arrangeable();
    // Also keeps the division below from dividing by zero.
    if (subs.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    const int n = int(subs.size());
    const int width = area.width() / n;
    for (int i = 0; i < n; ++i) {
        subs[i]->showNormal();
        // The last window takes the rounding remainder: three windows in a width of 1000 get 333,
        // 333 and 334.
        subs[i]->setGeometry(i * width, 0, i == n - 1 ? area.width() - i * width : width, area.height());
    }
}

void RibbonMainWindow::tileHorizontally()
{
    const QList<QMdiSubWindow*> subs = arrangeable();
    if (subs.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    const int n = int(subs.size());
    const int height = area.height() / n;
    for (int i = 0; i < n; ++i) {
        subs[i]->showNormal();
        // Same rule by rows: a height of 700 for three windows gives 233, 233 and 234.
        subs[i]->setGeometry(0, i * height, area.width(), i == n - 1 ? area.height() - i * height : height);
    }
}

void RibbonMainWindow::cascade()
{
    m_mdi->cascadeSubWindows();
}

// Lines up the minimised frames from the bottom left, row upon row. In an area of 500x400, frames
// of 200x30 land at (0, 370) and (200, 370); a third would end at 600, so it starts a new row at
// (0, 340).
void RibbonMainWindow::arrangeIcons()
{
    const QRect area = m_mdi->viewport()->rect();
    int x = 0;
    // y is the lower edge of the current row, just past its last pixel.
    int y = area.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized())
            continue;
        const QSize size = sub->size();
        // The x > 0 test lets a frame wider than the area stay in an empty row instead of skipping
        // one.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= rowHeight;
            rowHeight = 0;
        }
        rowHeight = qMax(rowHeight, size.height());
        sub->move(x, y - size.height());
        x += size.width();
    }
}

void RibbonMainWindow::setBackgroundPainter(BackgroundPainter painter)
{
    // The cast holds because the constructor makes m_mdi an MdiArea; keep the two in step. An
    // empty painter brings back the plain background.
    static_cast<MdiArea*>(m_mdi)->painter = std::move(painter);
    m_mdi->viewport()->update();
}

QTabBar* RibbonMainWindow::tabBar() const
{
    // QMdiArea offers no accessor for its tab bar, so it is searched for. Only direct children
    // count, otherwise a tab bar inside a child window could be found.
    return isTabbedView() ? m_mdi->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Merges a burst of changes into one update from the event loop. The delay matters: a ChildAdded
// event can arrive before the child is fully constructed.
void RibbonMainWindow::scheduleUpdate()
{
    if (m_updateScheduled)
        return;
    m_updateScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the update, so a change made during it can schedule another.
        m_updateScheduled = false;
        updateChildState();
    });
}

void RibbonMainWindow::updateChildState()
{
    const bool any = !m_mdi->subWindowList().isEmpty();
    for (QAction* a : {m_tileVertical, m_tileHorizontal, m_cascade, m_arrange})
        a->setEnabled(any);

    QTabBar* bar = tabBar();
    if (bar != m_watchedTabBar) {
        if (m_watchedTabBar)
            m_watchedTabBar->removeEventFilter(this);
        m_watchedTabBar = bar;
        if (bar) {
            // Without this the bar would get no drag events for the filter to see.
            bar->setAcceptDrops(true);
            bar->installEventFilter(this);
        }
    }
    if (bar) {
        // Tabs follow the creation order of the child windows (kept when a
        // tab is moved).
        const QList<QMdiSubWindow*> subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
        // Both bounds are checked, as the tabs and the window list may differ in number for a
        // moment.
        for (int i = 0; i < bar->count() && i < subs.size(); ++i)
            bar->setTabToolTip(i, subs[i]->widget() ? subs[i]->widget()->toolTip() : QString());
    }
}

bool RibbonMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mdi->viewport()) {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
            scheduleUpdate();
    } else if (watched == m_watchedTabBar) {
        // Dragging over a tab brings its child window to front, so that a
        // drag started in one child window can be carried to another.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // QDragEnterEvent derives from QDragMoveEvent, so the cast fits both event types.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const QPoint pos = drag->position().toPoint();
            const int index = m_watchedTabBar->tabAt(pos);
            const QWidget* button = index >= 0 ? m_watchedTabBar->tabButton(index, QTabBar::RightSide) : nullptr;
            // Over the button on a tab's right side, or beside the tabs, the drag is refused and
            // no window is switched.
            if (index >= 0 && !(button && button->geometry().contains(pos))) {
                const QList<QMdiSubWindow*> subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
                if (index < subs.size())
                    m_mdi->setActiveSubWindow(subs[index]);
                drag->acceptProposedAction();
            } else {
                drag->ignore();
            }
            return true;
        }
        if (event->type() == QEvent::Drop) {
            // Tabs are only a way through to a child window; a drop on the bar itself is refused.
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void RibbonMainWindow::followPalette()
{
    // The area keeps the brush it was given, which is why changeEvent sets it again when the
    // palette changes.
    m_mdi->setBackground(palette().brush(QPalette::Dark));
}

void RibbonMainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        followPalette();
}

// The action texts are set only here, for the first time from the constructor; call it again after
// a language change, and the ribbon follows.
void RibbonMainWindow::retranslate()
{
    m_tileVertical->setText(
        UiText(QStringLiteral("@RibbonMainWindow.WindowTileVertical"), QStringLiteral("Mosaïque &verticale")));
    m_tileHorizontal->setText(
        UiText(QStringLiteral("@RibbonMainWindow.WindowTileHorizontal"), QStringLiteral("Mosaïque &horizontale")));
    m_cascade->setText(UiText(QStringLiteral("@RibbonMainWindow.WindowCascade"), QStringLiteral("&Cascade")));
    m_arrange->setText(UiText(QStringLiteral("@RibbonMainWindow.WindowArrange"), QStringLiteral("&Réorganiser")));
    m_ribbon->retranslate();
}

} // namespace vesk::ui
