// Columns sharing the view's width: they fill it exactly after the program
// sets widths, after the view is resized and after a column is hidden; a
// column the user drags wider takes the width from those on its right and
// leaves those on its left alone.
#include "platform/grid/ColumnAutoWidth.h"
#include "testsupport/TestMain.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

using namespace vesk::grid;

class TestColumnAutoWidth : public QObject {
    Q_OBJECT
    static int shownTotal(QTreeView& v)
    {
        int total = 0;
        for (int c = 0; c < v.header()->count(); ++c)
            if (!v.header()->isSectionHidden(c))
                total += v.header()->sectionSize(c);
        return total;
    }
    struct Fixture {
        QStandardItemModel model{3, 4};
        QTreeView view;
        ColumnAutoWidth* fit;
        Fixture()
        {
            view.setModel(&model);
            view.header()->setStretchLastSection(false);
            view.resize(600, 200);
            for (int c = 0; c < 4; ++c)
                view.header()->resizeSection(c, 50 * (c + 1)); // 50 100 150 200
            fit = new ColumnAutoWidth(&view);
            view.show();
            (void)QTest::qWaitForWindowExposed(&view);
        }
        int width() const { return view.viewport()->width(); }
        int size(int c) const { return view.header()->sectionSize(c); }
    };

private Q_SLOTS:
    void fillsAndKeepsShares()
    {
        Fixture f;
        QCOMPARE(shownTotal(f.view), 500); // off: widths as set
        f.fit->setEnabled(true);
        QCOMPARE(shownTotal(f.view), f.width());
        QVERIFY(qAbs(f.size(3) - 4 * f.size(0)) <= 4); // shares kept
        QCOMPARE(f.view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

        f.view.resize(900, 200);
        QTRY_COMPARE(shownTotal(f.view), f.width());
        f.view.header()->resizeSection(1, 400); // by the program
        QTRY_COMPARE(shownTotal(f.view), f.width());
        f.view.header()->setSectionHidden(2, true);
        QTRY_COMPARE(shownTotal(f.view), f.width());

        f.fit->setEnabled(false);
        f.view.header()->resizeSection(0, 30);
        QTest::qWait(10);
        QCOMPARE(f.size(0), 30); // off again: nothing rescales
        QCOMPARE(f.view.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    }

    void userDragTakesFromTheRight()
    {
        Fixture f;
        f.fit->setEnabled(true);
        const int left = f.size(0), before = f.size(1);
        QWidget* hv = f.view.header()->viewport();
        const int edge = f.view.header()->sectionViewportPosition(1) + f.size(1) - 1;
        const int y = f.view.header()->height() / 2;
        QTest::mousePress(hv, Qt::LeftButton, {}, QPoint(edge, y));
        QMouseEvent move(QEvent::MouseMove, QPointF(edge + 60, y), hv->mapToGlobal(QPointF(edge + 60, y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(hv, &move);
        QTest::mouseRelease(hv, Qt::LeftButton, {}, QPoint(edge + 60, y));
        QVERIFY2(f.size(1) > before + 40, qPrintable(QString::number(f.size(1))));
        QCOMPARE(f.size(0), left);
        QCOMPARE(shownTotal(f.view), f.width());

        // Dragged past the room there is: the columns on the right keep
        // their smallest width.
        f.view.header()->resizeSection(0, 10); // the program again: refit
        QTRY_COMPARE(shownTotal(f.view), f.width());
        QTest::mousePress(hv, Qt::LeftButton, {}, QPoint(5, y));
        f.view.header()->resizeSection(0, 5000);
        QTest::mouseRelease(hv, Qt::LeftButton, {}, QPoint(5, y));
        for (int c = 1; c < 4; ++c)
            QCOMPARE(f.size(c), f.fit->minimumWidth());
        QCOMPARE(shownTotal(f.view), f.width());
    }
};

VESK_GUI_TEST_MAIN(TestColumnAutoWidth)
#include "tst_columnautowidth.moc"
