/*
 * Drives a real main window on screen and checks its MDI side: adding, activating and closing
 * child windows, overlapping or tabbed, tiling them, and painting the area behind them. Tests show
 * the window and wait until it is exposed before they read geometry, tabs or pixels. Effects that
 * may arrive through the event loop are awaited with the QTRY macros or after processing events.
 * Drags are simulated by sending events straight to the tab strip. Skin and text lookup are set
 * outside any window, so tests that change them have to think of the tests that run afterwards.
 */
#include "platform/ui/Ribbon.h"
#include "platform/ui/RibbonMainWindow.h"
#include "platform/ui/Skins.h"
#include "platform/ui/UiText.h"
#include "testsupport/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QDragMoveEvent>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSet>
#include <QStatusBar>
#include <QStyle>

#include <QTabBar>
#include <algorithm>

using namespace vesk::ui;

namespace {

// Makes a parentless label to be handed to addChildWindow. Title and tooltip are what the tests
// later look for on the tabs, and the 300 by 200 size is what childWindows() expects to find
// unchanged in overlapping view.
QWidget* child(const QString& title, const QString& hint = {})
{
    auto* w = new QLabel(title);
    w->setWindowTitle(title);
    w->setToolTip(hint);
    w->resize(300, 200);
    return w;
}

// QMdiArea has no accessor for its tab strip, so it is looked up as a child. Searching direct
// children only keeps out tab bars that sit deeper, such as inside a child window. The result is
// null when there is no strip, so callers check it, and it must be fetched again after the view is
// switched.
QTabBar* mdiTabBar(RibbonMainWindow& w)
{
    return w.mdiArea()->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

class TestRibbonMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void childWindows_data()
    {
        QTest::addColumn<bool>("tabbed");
        QTest::newRow("overlapping") << false;
        QTest::newRow("tabs") << true;
    }
    void childWindows()
    {
        QFETCH(bool, tabbed);
        RibbonMainWindow w;
        w.resize(1000, 700);
        QVERIFY(!w.isTabbedView());
        w.setTabbedView(tabbed);
        QCOMPARE(w.isTabbedView(), tabbed);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        QWidget* works = child("Œuvres", "Liste des œuvres");
        QWidget* holders = child("Acteurs", "Liste des ayants droit");
        w.addChildWindow(works);
        w.addChildWindow(holders);
        QCOMPARE(w.childWindows(), QList<QWidget*>({works, holders}));
        // The window added last becomes the active one, without a call to bringToFront.
        QCOMPARE(w.activeChildWindow(), holders);

        w.bringToFront(works);
        QCOMPARE(w.activeChildWindow(), works);
        if (tabbed) {
            QTabBar* bar = mdiTabBar(w);
            QVERIFY(bar);
            QCOMPARE(bar->count(), 2);
            QCOMPARE(bar->tabText(bar->currentIndex()), QString("Œuvres"));
            // Tabs stand in the order the windows were added, so index 1 is the second window
            // although the first is now current. The hint may be set a little after the tab
            // appears, hence the wait; once it is there, the other one is compared directly.
            QTRY_COMPARE(bar->tabToolTip(1), QString("Liste des ayants droit"));
            QCOMPARE(bar->tabToolTip(0), QString("Liste des œuvres"));
            QVERIFY(bar->tabsClosable());
            QVERIFY(bar->isMovable());
        } else {
            QCOMPARE(works->size(), QSize(300, 200));
            // The front window is above the other one.
            const QList<QMdiSubWindow*> stacking = w.mdiArea()->subWindowList(QMdiArea::StackingOrder);
            // StackingOrder lists the windows from bottom to top, so the last one is in front.
            QCOMPARE(stacking.last()->widget(), works);
        }

        // Closing a child window deletes it and its entry.
        QPointer<QWidget> gone = works;
        // The active window is the one just brought to front, so this closes "Œuvres". Deletion
        // may happen only once events run, so the test waits on the guarded pointer; the raw
        // pointer must not be used after this.
        w.mdiArea()->activeSubWindow()->close();
        QTRY_VERIFY(gone.isNull());
        QCOMPARE(w.childWindows(), QList<QWidget*>({holders}));
    }

    // A drag carried over a tab brings that tab's child window to front, so
    // that it can be dropped in another child window; the tab's close
    // button and the empty strip do not take it.
    void dragOverATab()
    {
        RibbonMainWindow w;
        w.resize(900, 600);
        w.setTabbedView(true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QWidget* first = child("Œuvres");
        QWidget* second = child("Acteurs");
        QWidget* third = child("Contrats");
        for (QWidget* c : {first, second, third})
            w.addChildWindow(c);
        // Lets pending layout work run, so that the tab rectangles read below are final.
        QCoreApplication::processEvents();
        QTabBar* bar = mdiTabBar(w);
        QVERIFY(bar && bar->acceptDrops());
        QCOMPARE(w.activeChildWindow(), third);

        QMimeData data;
        data.setText("12345");
        // Plays one whole drag at a point of the strip: enter, move, leave. The events are sent
        // synchronously, so the mime data on the stack outlives them. The answer is whether the
        // move was accepted; the leave ends each drag so that the next starts afresh.
        const auto drag = [&](const QPoint& at) {
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &enter);
            QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &move);
            QDragLeaveEvent leave;
            QApplication::sendEvent(bar, &leave);
            return move.isAccepted();
        };
        // The third window is active at this point, so a change to the first can only come from
        // the drag.
        QVERIFY(drag(bar->tabRect(0).center()));
        QCOMPARE(w.activeChildWindow(), first);
        QVERIFY(drag(bar->tabRect(1).center()));
        QCOMPARE(w.activeChildWindow(), second);

        const QWidget* close = bar->tabButton(2, QTabBar::RightSide);
        QVERIFY(close);
        // The button is a child of the strip, so its geometry is already in the strip's
        // coordinates. The second window must stay active, although the point lies within the
        // third tab.
        QVERIFY(!drag(close->geometry().center()));
        QCOMPARE(w.activeChildWindow(), second);
        // There is empty strip to test only if the bar reaches past the last tab. With that tab
        // ending at x = 299, the bar must be wider than 304 pixels, and the drag is made at x =
        // 302.
        if (bar->width() > bar->tabRect(2).right() + 5) {
            QVERIFY(!drag(QPoint(bar->tabRect(2).right() + 3, bar->height() / 2)));
            QCOMPARE(w.activeChildWindow(), second);
        }
    }

    // Tabbed view switched on and off, with child windows opened and closed
    // in between: the area frees its tab strip when tabs go off and makes a
    // new one when they come back; the window follows the new strip (tab
    // hints, drags over a tab) and never touches a freed one, up to its end.
    void tabbedViewOnAndOff()
    {
        // Held by pointer so that the window can be destroyed inside the test, after the last
        // switch of view.
        auto w = std::make_unique<RibbonMainWindow>();
        w->resize(900, 600);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->addChildWindow(child("Œuvres", "Liste des œuvres"));
        w->setTabbedView(true);
        QCoreApplication::processEvents();
        QVERIFY(mdiTabBar(*w));
        // Closes the only child while tabs are on, so the strip is emptied before it is freed.
        w->mdiArea()->activeSubWindow()->close();
        QTRY_VERIFY(w->childWindows().isEmpty());
        w->setTabbedView(false);
        QCoreApplication::processEvents();
        w->addChildWindow(child("Acteurs", "Liste des ayants droit"));
        w->setTabbedView(true);
        w->addChildWindow(child("Contrats", "Liste des contrats"));
        // Off and on again with no events processed in between, so the strip is replaced before
        // any queued work for the old one has run.
        w->setTabbedView(false);
        w->setTabbedView(true);
        QCoreApplication::processEvents();

        // Looked up afresh, since an earlier strip is gone. It must show both open windows,
        // "Acteurs" at index 0 and "Contrats" at index 1.
        QTabBar* bar = mdiTabBar(*w);
        QVERIFY(bar && bar->acceptDrops());
        QCOMPARE(bar->count(), 2);
        QTRY_COMPARE(bar->tabToolTip(0), QString("Liste des ayants droit"));
        QMimeData data;
        data.setText("1");
        QDragEnterEvent enter(bar->tabRect(0).center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &enter);
        QDragMoveEvent move(bar->tabRect(0).center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        QDragLeaveEvent leave;
        QApplication::sendEvent(bar, &leave);
        QVERIFY(move.isAccepted());
        QCOMPARE(w->activeChildWindow()->windowTitle(), QString("Acteurs"));

        // The drag made "Acteurs" active, so that is the window closed here and "Contrats" stays
        // open until the end.
        w->mdiArea()->activeSubWindow()->close();
        QTRY_COMPARE(w->childWindows().size(), 1);
        w->setTabbedView(false);
        QVERIFY(!w->isTabbedView());
        w->close();
        w.reset();
    }

    void arrangementTextsFollowTheLanguage()
    {
        RibbonMainWindow w;
        QCOMPARE(w.tileVerticalAction()->text(), QString("Mosaïque &verticale"));
        // Translates a single key and hands back the French text for the others, so the checks
        // below cover both a translated text and the fallback.
        SetTextLookup([](const QString& key, const QString& french) {
            return key == "@RibbonMainWindow.WindowTileVertical" ? QString("Tile &vertically") : french;
        });
        w.retranslate();
        // Cleared before the comparisons, because a failing one returns at once and would leave
        // the lookup in place for later tests. The actions keep the texts they were given by
        // retranslate().
        SetTextLookup({});
        QCOMPARE(w.tileVerticalAction()->text(), QString("Tile &vertically"));
        QCOMPARE(w.tileHorizontalAction()->text(), QString("Mosaïque &horizontale"));
        QCOMPARE(w.arrangeAction()->text(), QString("&Réorganiser"));
    }

    void arrangementActionsNeedAChild()
    {
        RibbonMainWindow w;
        w.resize(900, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QList<QAction*> arrangement = {w.tileVerticalAction(), w.tileHorizontalAction(), w.cascadeAction(),
                                             w.arrangeAction()};
        QCOMPARE(w.cascadeAction()->text(), QString("&Cascade"));
        for (QAction* a : arrangement)
            QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
        QMdiSubWindow* sub = w.addChildWindow(child("Contrats"));
        // The actions may be switched by a queued signal, so each state is awaited; the action's
        // text in the message tells which one failed.
        for (QAction* a : arrangement)
            QTRY_VERIFY2(a->isEnabled(), qPrintable(a->text()));
        sub->close();
        for (QAction* a : arrangement)
            QTRY_VERIFY2(!a->isEnabled(), qPrintable(a->text()));
    }

    void tiling_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::newRow("side by side") << true;
        QTest::newRow("one above the other") << false;
    }
    void tiling()
    {
        QFETCH(bool, vertical);
        RibbonMainWindow w;
        w.resize(900, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QList<QMdiSubWindow*> subs;
        for (const char* t : {"Un", "Deux", "Trois"})
            subs << w.addChildWindow(child(t));
        (vertical ? w.tileVerticalAction() : w.tileHorizontalAction())->trigger();
        // Child windows are placed in the viewport's coordinates, so its rectangle is the area to
        // fill.
        const QRect area = w.mdiArea()->viewport()->rect();
        QRegion covered;
        for (QMdiSubWindow* a : subs) {
            QVERIFY(area.contains(a->geometry()));
            for (QMdiSubWindow* b : subs)
                if (a != b)
                    QVERIFY(!a->geometry().intersects(b->geometry()));
            covered += a->geometry();
            if (vertical)
                QCOMPARE(a->height(), area.height());
            else
                QCOMPARE(a->width(), area.width());
        }
        // Together with the checks in the loop this proves an exact partition: inside the area, no
        // overlap, no gap. Rounding counts too: three columns of 33 pixels in a width of 100 would
        // leave one pixel uncovered and fail.
        QCOMPARE(covered, QRegion(area));
    }

    void backgroundPainterDrawsOverTheArea()
    {
        RibbonMainWindow w;
        w.resize(800, 600);
        w.setBackgroundPainter(
            [](QPainter& p, const QRect& area) { p.fillRect(QRect(area.center(), QSize(20, 20)), QColor(255, 0, 0)); });
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QImage image = w.mdiArea()->viewport()->grab().toImage();
        // The painter fills 20 by 20 pixels starting at the centre, so an offset of 10 lands in
        // the middle of the square, while (5, 5) lies well outside it.
        const QPoint c = w.mdiArea()->viewport()->rect().center() + QPoint(10, 10);
        QCOMPARE(image.pixelColor(c), QColor(255, 0, 0));
        QVERIFY(image.pixelColor(5, 5) != QColor(255, 0, 0));
    }

    void backgroundFollowsTheSkin()
    {
        ApplySkin("Office2007Blue");
        RibbonMainWindow w;
        w.resize(600, 400);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The skin changes while the window is already shown, so the open area has to take up the
        // new palette by itself.
        ApplySkin("Flat", "Dark");
        QCoreApplication::processEvents();
        const QImage mdi = w.mdiArea()->viewport()->grab().toImage();
        QCOMPARE(QColor(mdi.pixel(5, 5)), QApplication::palette().color(QPalette::Dark));
        // Put back because the skin applies to the whole application and would carry over into
        // later tests.
        ApplySkin("Office2007Blue");
    }

    // The whole window as the user sees it: a ribbon with several tabs,
    // groups and buttons, a child window, a status bar.
    void screenshotIsNotBlank()
    {
        ApplySkin("Office2007Blue");
        RibbonMainWindow w;
        w.resize(1024, 700);
        Ribbon* r = w.ribbon();
        QList<QAction*> made;
        const auto act = [&](const QString& text) {
            auto* a = new QAction(text, &w);
            // Icons cycle through six consecutive standard pixmaps: the first action has size 0
            // and takes SP_DirIcon, the seventh has size 6 and takes it again. The window's style
            // supplies them, so no image files are needed.
            a->setIcon(w.style()->standardIcon(QStyle::StandardPixmap(QStyle::SP_DirIcon + int(made.size() % 6))));
            made << a;
            return a;
        };
        RibbonTab* main = r->addTab("rtMain", "Fonctions principales");
        RibbonGroup* base = main->addGroup("base", "Base de données");
        base->addLargeAction(act("Acteurs"));
        base->addLargeAction(act("Œuvres"));
        base->addSeparator();
        base->addSmallAction(act("Films"));
        base->addSmallAction(act("Disques"));
        base->addSmallAction(act("Groupes de disques"));
        RibbonGroup* droits = main->addGroup("droits", "Droits et décomptes");
        droits->addLargeAction(act("Import de droits"));
        droits->addLargeAction(act("Décomptes de royalties"));
        auto* autres = new QMenu("Autres", &w);
        autres->addAction(act("Calculette répartitions"));
        main->addGroup("utils", "Utilitaires")->addLargeMenu(autres);
        r->addTab("rtCopyright", "Copyright & dépôt")
            ->addGroup("cat", "Catalogues & copyright")
            ->addLargeAction(act("Import de catalogues"));
        r->addTab("rtRoyalties", "Royalties & décomptes");
        // The same action that already sits in the first group, "Acteurs", not a copy.
        r->addQuickAccessAction(made.first());
        w.addChildWindow(child("Liste des œuvres"));
        w.statusBar()->showMessage("Prêt");
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        const QImage shot = w.grab().toImage();
        // Set this variable to a file path to keep the picture for looking at; the checks run
        // either way.
        if (!qEnvironmentVariableIsEmpty("VESK_SAVE_SHOT"))
            shot.save(qEnvironmentVariable("VESK_SAVE_SHOT"));
        // A grab is measured in device pixels, so the window's size is scaled before comparing.
        QCOMPARE(shot.size(), w.size() * w.devicePixelRatio());
        QSet<QRgb> colours;
        QHash<QRgb, int> counts;
        // Every second pixel in both directions, a quarter of the picture, is enough for colour
        // counts.
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2) {
                const QRgb px = shot.pixel(x, y);
                colours.insert(px);
                ++counts[px];
            }
        QVERIFY2(colours.size() >= 16, qPrintable(QString::number(colours.size())));
        const int samples = (shot.height() / 2) * (shot.width() / 2);
        // At 1024 by 700 there are 512 * 350 = 179200 samples, so no colour may reach 143360 of
        // them. This catches a window that has some colours but is mostly unpainted.
        const int mostCommon = *std::max_element(counts.cbegin(), counts.cend());
        QVERIFY2(mostCommon < samples * 0.8, "the picture is mostly one colour");
        // The ribbon's band and the MDI area are painted differently.
        const QImage ribbon = r->grab().toImage();
        QVERIFY(ribbon.height() > 60);
        // Sampled close to the right edge, at half height, to meet bare ribbon background and not
        // a button.
        QCOMPARE(QColor(ribbon.pixel(ribbon.width() - 5, ribbon.height() / 2)),
                 QApplication::palette().color(QPalette::Button));
        const QImage mdi = w.mdiArea()->viewport()->grab().toImage();
        // The bottom right corner is sampled because the child window must not cover the point.
        QCOMPARE(QColor(mdi.pixel(mdi.width() - 5, mdi.height() - 5)), QApplication::palette().color(QPalette::Dark));
    }
};

VESK_GUI_TEST_MAIN(TestRibbonMainWindow)
#include "tst_ribbonmainwindow.moc"
