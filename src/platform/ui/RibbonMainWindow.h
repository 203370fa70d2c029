#pragma once
// A frame window with the ribbon on top, child windows in an MDI area in
// the centre (overlapping, or as tabs) and a status bar.

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QPainter;
class QTabBar;

namespace vesk::ui {

class Ribbon;

class RibbonMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit RibbonMainWindow(QWidget* parent = nullptr);
    ~RibbonMainWindow() override;

    Ribbon* ribbon() const { return m_ribbon; }
    QMdiArea* mdiArea() const { return m_mdi; }

    // Shows the widget as a child window (deleted when closed) and makes
    // it the active one.
    QMdiSubWindow* addChildWindow(QWidget* widget);
    // The widgets of the open child windows, in the order they were opened.
    QList<QWidget*> childWindows() const;
    QWidget* activeChildWindow() const;
    // Brings the child window holding the widget to front.
    void bringToFront(QWidget* widget);

    // Tabbed view: each child window is a tab (movable, with a close
    // button, its hint as the tab's hint). Off at first.
    bool isTabbedView() const;
    void setTabbedView(bool tabbed);

    void tileVertically();   // side by side
    void tileHorizontally(); // one above the other
    void cascade();
    void arrangeIcons(); // minimised child windows in a row at the bottom

    // The arrangement actions; disabled while no child window is open.
    QAction* tileVerticalAction() const { return m_tileVertical; }
    QAction* tileHorizontalAction() const { return m_tileHorizontal; }
    QAction* cascadeAction() const { return m_cascade; }
    QAction* arrangeAction() const { return m_arrange; }

    // Drawn over the MDI background after it was erased (logo, status lines).
    using BackgroundPainter = std::function<void(QPainter& painter, const QRect& area)>;
    void setBackgroundPainter(BackgroundPainter painter);

    void retranslate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void followPalette();
    void scheduleUpdate();
    void updateChildState();
    QTabBar* tabBar() const;
    QList<QMdiSubWindow*> arrangeable() const;

    Ribbon* m_ribbon;
    QMdiArea* m_mdi;
    QAction* m_tileVertical;
    QAction* m_tileHorizontal;
    QAction* m_cascade;
    QAction* m_arrange;
    // The MDI area frees its tab strip when tabbed view goes off. Kept as an
    // object: the strip still sends events while it is being destroyed, when
    // it is no longer a tab bar, and is cast only once its type is checked.
    QPointer<QObject> m_watchedTabBar;
    bool m_updateScheduled = false;
};

} // namespace vesk::ui
