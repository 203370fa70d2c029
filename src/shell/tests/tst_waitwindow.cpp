/*
 * Checks the wait window, with and without a progress bar, and the cursor shown while work is
 * running. The maximum given to ShowWaitWindow() decides whether there is a bar, and each window
 * shown is handed back to CloseWaitWindow(). WaitCursor works on Qt's application-wide stack of
 * override cursors, so its test compares the state before and after the scope and leaves the stack
 * empty for the next row.
 */
#include "shell/WaitCursor.h"
#include "shell/WaitWindow.h"
#include "testsupport/TestMain.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QWidget>

#include <stdexcept>

using namespace vesk;

namespace {
enum class End { Normally, ByException, Nested };

// The shape of the override cursor now, BlankCursor when there is none.
Qt::CursorShape overrideShape()
{
    // Qt returns null when no override is set. BlankCursor can stand for that because no test here
    // sets it.
    const QCursor* c = QGuiApplication::overrideCursor();
    return c ? c->shape() : Qt::BlankCursor;
}
} // namespace

// Lets the enumeration be the type of a test data column.
Q_DECLARE_METATYPE(End)

class TestWaitWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutProgress()
    {
        // A maximum of 0 means no progress bar.
        QWidget* w = ShowWaitWindow("Création de la base vierge", 0);
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QString("Initialisations..."));
        QCOMPARE(w->size(), QSize(300, 90));
        QVERIFY(!w->findChild<QProgressBar*>());
        SetWaitProgress(w, 50); // nothing to move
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

    // However the work ends, the cursor is the one before it, an override
    // already set by someone else included.
    void waitCursor_data()
    {
        QTest::addColumn<End>("end");
        QTest::addColumn<bool>("outerOverride");
        QTest::newRow("normal end") << End::Normally << false;
        QTest::newRow("exception") << End::ByException << false;
        QTest::newRow("nested") << End::Nested << false;
        QTest::newRow("normal end over another override") << End::Normally << true;
        QTest::newRow("exception over another override") << End::ByException << true;
    }
    void waitCursor()
    {
        QFETCH(End, end);
        QFETCH(bool, outerOverride);
        // Plays the part of other code that set its own cursor earlier.
        if (outerOverride)
            QGuiApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
        const Qt::CursorShape before = overrideShape();
        try {
            WaitCursor wait;
            QCOMPARE(overrideShape(), Qt::WaitCursor);
            if (end == End::Nested) {
                {
                    WaitCursor inner;
                    QCOMPARE(overrideShape(), Qt::WaitCursor);
                }
                // The end of the inner scope removes only its own cursor; the outer wait is still
                // on.
                QCOMPARE(overrideShape(), Qt::WaitCursor);
            }
            // Unwinding destroys the WaitCursor before the handler runs, so the cursor is already
            // restored there.
            if (end == End::ByException)
                throw std::runtime_error("échec");
        } catch (const std::runtime_error&) {}
        QCOMPARE(overrideShape(), before);
        // Removes the test's own cursor; one left over by WaitCursor would then show in the check
        // below.
        if (outerOverride)
            QGuiApplication::restoreOverrideCursor();
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

VESK_GUI_TEST_MAIN(TestWaitWindow)
#include "tst_waitwindow.moc"
