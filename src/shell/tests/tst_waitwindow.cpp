#include "shell/WaitWindow.h"
#include "testsupport/TestMain.h"

#include <QProgressBar>
#include <QWidget>

using namespace vesk;

class TestWaitWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutProgress()
    {
        QWidget* w = ShowWaitWindow("Création de la base vierge", 0);
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QString("Initialisations..."));
        QCOMPARE(w->size(), QSize(300, 90));
        QVERIFY(!w->findChild<QProgressBar*>());
        SetWaitProgress(w, 50);  // nothing to move
        CloseWaitWindow(w);
    }
    void withProgress()
    {
        QWidget* w = ShowWaitWindow("Chargement", 100);
        auto* bar = w->findChild<QProgressBar*>();
        QVERIFY(bar);
        QCOMPARE(bar->maximum(), 100);
        SetWaitProgress(w, 42);
        QCOMPARE(bar->value(), 42);
        CloseWaitWindow(w);
    }
};

VESK_GUI_TEST_MAIN(TestWaitWindow)
#include "tst_waitwindow.moc"
