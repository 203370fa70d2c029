/*
 * Checks the startup window through what it shows: reported steps, label texts, the progress bar
 * and the painted gradient. Each test builds its own SplashWindow, but the application's display
 * name and the text lookup are shared, so init sets the first before each test and cleanup resets
 * the second after it.
 */
#include "platform/ui/SplashWindow.h"
#include "platform/ui/UiText.h"
#include "testsupport/TestMain.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>

using namespace vesk::ui;

class TestSplashWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Must run before a splash is built, since texts() expects this name on one of the labels.
    void init() { QApplication::setApplicationDisplayName("Vesk"); }
    // QtTest also calls this after a failed test, so the lookup installed by texts() can't change
    // the texts of a later one.
    void cleanup() { SetTextLookup({}); }

    void stepsInOrder()
    {
        SplashWindow splash;
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        QCOMPARE(splash.size(), SplashWindow::kSize);
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        // Before the first report, lastStep gives an empty text for the empty list.
        QVERIFY(splash.steps().isEmpty());
        QVERIFY(splash.lastStep().isEmpty());
        const QStringList steps = {"Lecture des paramètres", "Connexion au serveur",
                                   "Mise à jour de la base de données", "Chargement des Territoires"};
        for (const QString& s : steps)
            splash.report(s);
        QCOMPARE(splash.steps(), steps);
        QCOMPARE(splash.lastStep(), steps.last());
    }

    void texts()
    {
        SplashWindow splash;
        splash.setProgramVersion("11.001.22k");
        splash.setDatabaseName("CATALOGUE");
        splash.setCopyright("© Zel");
        // Gathers the text of all labels, so the test doesn't depend on which label holds what.
        QStringList labels;
        for (QLabel* l : splash.findChildren<QLabel*>())
            labels << l->text();
        QVERIFY(labels.contains("Vesk"));
        QVERIFY(labels.contains("Version 11.001.22k"));
        QVERIFY(labels.contains("CATALOGUE"));
        QVERIFY(labels.contains("© Zel"));

        // Overrides a single key; the others get their French default back.
        SetTextLookup([](const QString& key, const QString& french) {
            return key == "@SplashWindow.Msg_Version" ? QString("Release %1") : french;
        });
        // The version given earlier has to be remembered and put into the new pattern: "Release
        // %1" becomes "Release 11.001.22k".
        splash.retranslate();
        labels.clear();
        for (QLabel* l : splash.findChildren<QLabel*>())
            labels << l->text();
        QVERIFY(labels.contains("Release 11.001.22k"));
    }

    void progress()
    {
        SplashWindow splash;
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        // isVisible is also false while the parent window is hidden, so the splash must be on
        // screen for this to say something about the bar.
        QVERIFY(!splash.progressBar()->isVisible());
        splash.showProgress(250);
        QVERIFY(splash.progressBar()->isVisible());
        QCOMPARE(splash.progressBar()->maximum(), 250);
        QCOMPARE(splash.progressBar()->value(), 0);
        splash.setProgress(120);
        QCOMPARE(splash.progressBar()->value(), 120);
        splash.hideProgress();
        QVERIFY(!splash.progressBar()->isVisible());
    }

    void gradientBackground()
    {
        SplashWindow splash;
        splash.setGradientEndColor(QColor(250, 193, 81));
        // grab renders the widget into a pixmap without showing it.
        const QImage image = splash.grab().toImage();
        // Near the top edge the gradient must still be almost white.
        const QColor top = image.pixelColor(image.width() / 2, 1);
        // Sampled on the last row, near the right edge. The tolerance of 3 per channel allows for
        // a last row that doesn't quite reach the end colour.
        const QColor bottom = image.pixelColor(image.width() - 3, image.height() - 1);
        QVERIFY(top.red() > 245 && top.green() > 245 && top.blue() > 240);
        QVERIFY(qAbs(bottom.red() - 250) <= 3 && qAbs(bottom.green() - 193) <= 3 && qAbs(bottom.blue() - 81) <= 3);
    }
};

VESK_GUI_TEST_MAIN(TestSplashWindow)
#include "tst_splashwindow.moc"
