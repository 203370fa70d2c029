/*
 * Tests the toast windows through the managers that create them: their texts, position, size,
 * stacking, closing by click and closing by delay. Visible toasts are listed in one place for all
 * managers, so a toast left by one test would shift the positions in the next. The cleanup after
 * each test therefore closes them all and waits until the list is empty. Most tests use a delay of
 * 5000 ms so that nothing vanishes while it is being measured.
 */
#include "platform/ui/AlertWindow.h"
#include "testsupport/TestMain.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>

using namespace vesk::ui;

namespace {
// The available area leaves out space reserved by the desktop, such as a task bar, so positions
// are measured against it and not against the full screen.
QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}
} // namespace

class TestAlertWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        for (AlertWindow* w : AlertManager::visibleAlerts())
            w->close();
        // Waits with the event loop running, as a closed toast may leave the list only later.
        QTRY_VERIFY(AlertManager::visibleAlerts().isEmpty());
    }

    void appearsInTheCorner_data()
    {
        // The caption is expected back unchanged. Only the text has a separate expected form,
        // because its line ends are normalised.
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short notice") << "Nettoyage"
                                      << "La liste des imports a été nettoyée"
                                      << "La liste des imports a été nettoyée";
        // Each CR LF pair must come out as a single line feed.
        QTest::newRow("CR LF lines") << "Producteurs et marques"
                                     << "Nouveaux codes ajoutés\r\n3 producteur(s)\r\n2 marque(s)"
                                     << "Nouveaux codes ajoutés\n3 producteur(s)\n2 marque(s)";
        QTest::newRow("no caption") << ""
                                    << "Opération terminée"
                                    << "Opération terminée";
        // Tags must stay visible as characters, so the text may not be read as rich text.
        QTest::newRow("markup shown as typed") << "Bulletin jaune"
                                               << "<b>a.xlsx</b> créé"
                                               << "<b>a.xlsx</b> créé";
    }
    void appearsInTheCorner()
    {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        AlertManager alert(5000);
        AlertWindow* w = alert.show(caption, text);
        QVERIFY(w->isVisible());
        QCOMPARE(w->caption(), caption);
        QCOMPARE(w->text(), shown);
        QVERIFY(w->width() >= AlertManager::kMinimumWidth);
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        const QRect area = screenArea();
        const QRect g = w->frameGeometry();
        // Fully inside the area, and less than 20 pixels from its right and bottom edges. The gap
        // itself isn't fixed, so the margin can change a little without breaking the test.
        QVERIFY(area.contains(g));
        QVERIFY(area.right() - g.right() < 20);
        QVERIFY(area.bottom() - g.bottom() < 20);
        QCOMPARE(AlertManager::visibleAlerts(), QList<AlertWindow*>({w}));
    }

    void sizedToItsText()
    {
        AlertManager alert(5000);
        AlertWindow* small = alert.show("Nettoyage", "Fait");
        AlertWindow* wide = alert.show("Calcul de rentabilité",
                                       "Export effectué : /home/compta/Exports/Rentabilite des oeuvres 2026.xlsx");
        AlertWindow* tall = alert.show("Producteurs et marques", "Nouveaux codes ajoutés\n1\n2\n3\n4");
        // A short text doesn't shrink the toast below the minimum width, while the long path
        // beside it has to widen it.
        QCOMPARE(small->width(), AlertManager::kMinimumWidth);
        QVERIFY(wide->width() > AlertManager::kMinimumWidth);
        QVERIFY(tall->height() > small->height());
        // A text longer than the widest toast wraps instead of leaving the screen.
        AlertWindow* huge = alert.show("Sauvegarde effectuée", QString("mot ").repeated(200));
        // The 200 words, 800 characters in all, must make the toast higher than the five-line one
        // and still leave it narrower than the screen.
        QVERIFY(huge->width() < screenArea().width());
        QVERIFY(huge->height() > tall->height());
    }

    void stacksAndCloses()
    {
        // Two managers with different delays, to show that their toasts share one stack in the
        // order they were shown.
        AlertManager alert(5000);
        AlertManager quick(3000);
        AlertWindow* first = alert.show("Un", "premier");
        AlertWindow* second = quick.show("Deux", "deuxième");
        AlertWindow* third = alert.show("Trois", "troisième");
        QCOMPARE(AlertManager::visibleAlerts(), QList<AlertWindow*>({first, second, third}));
        // Newest on top, none overlapping, all right-aligned.
        QVERIFY(second->frameGeometry().bottom() < first->frameGeometry().top());
        QVERIFY(third->frameGeometry().bottom() < second->frameGeometry().top());
        QCOMPARE(second->frameGeometry().right(), first->frameGeometry().right());
        QCOMPARE(third->frameGeometry().right(), first->frameGeometry().right());

        // A click closes a toast; the ones above it move down.
        const int firstTop = first->frameGeometry().top();
        // Turns null when the window is deleted, so the test can tell a deleted toast from a
        // hidden one. The plain pointer must not be used after that.
        QPointer<AlertWindow> gone = first;
        QSignalSpy closed(first, &AlertWindow::closed);
        QTest::mouseClick(first, Qt::LeftButton);
        // The signal has to arrive during the click itself, while the deletion may follow later
        // through the event loop.
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY(gone.isNull());
        QCOMPARE(AlertManager::visibleAlerts(), QList<AlertWindow*>({second, third}));
        // The second toast has slid down to about where the first one stood. The 5 pixels allow
        // for a small difference in height.
        QVERIFY(second->frameGeometry().top() > firstTop - 5);
        QVERIFY(third->frameGeometry().bottom() < second->frameGeometry().top());
    }

    void hideAfterTheirDelay()
    {
        QCOMPARE(AlertManager(5000).displayTime(), 5000);
        AlertManager alert(400);
        AlertManager quick(100);
        QElapsedTimer clock;
        clock.start();
        // The slower toast is shown first, so the faster one's disappearance can't be explained by
        // the order of the stack.
        QPointer<AlertWindow> slow = alert.show("Sauvegarde effectuée", "/srv/sauvegardes/vesk.backup");
        QPointer<AlertWindow> fast = quick.show("", "Opération terminée");
        // Qt's coarse timers may fire up to 5 % early.
        QTRY_VERIFY_WITH_TIMEOUT(fast.isNull(), 2000);
        // 100 ms less 5 % is 95 ms; the same allowance on the 400 ms toast gives the 380 ms
        // further down. The upper limits are wide because a loaded machine may run timers late.
        QVERIFY(clock.elapsed() >= 95);
        // Each toast keeps the delay of its own manager: the end of the fast one must leave the
        // slow one on screen.
        QVERIFY(!slow.isNull() && slow->isVisible());
        QCOMPARE(AlertManager::visibleAlerts(), QList<AlertWindow*>({slow.data()}));
        QTRY_VERIFY_WITH_TIMEOUT(slow.isNull(), 3000);
        QVERIFY(clock.elapsed() >= 380);
        QVERIFY(AlertManager::visibleAlerts().isEmpty());
    }
};

VESK_GUI_TEST_MAIN(TestAlertWindow)
#include "tst_alertwindow.moc"
