// What the user does with the mouse and the keyboard in a DataGrid: the
// group-by box, check boxes, incremental search, pinned group rows, cell
// hints, dragging rows, the filter button and the header menus.
#include "WorksFixture.h"
#include "platform/db/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridBars.h"
#include "platform/grid/GridHeader.h"
#include "testsupport/TestMain.h"

#include <QDrag>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

using namespace vesk;
using namespace vesk::grid;
using vesk::db::FieldType;
using vesk::db::MemTable;
using vesk::grid::test::fillWorks;
using vesk::grid::test::workColumns;

namespace {
// `col` is a logical column. sectionViewportPosition already accounts for horizontal scrolling, so
// the point can be passed straight to events on the header's viewport: a section at x 60 that is
// 240 wide gives x 180.
QPoint sectionCenter(QHeaderView* h, int col)
{
    return {h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2};
}
} // namespace

// Each test starts with a freshly shown grid over the same five works. The expected values below
// depend on their source order: the keys are 12, 5, 40, 7 and 9, with "Clair de lune" on 40 and
// "Pavane" on 7. Durand publishes 12, 40 and 9, Heugel 7 and Salabert 5. The columns are, in
// logical order, idoeu, titre, editeur and montant. Changing the fixture's rows therefore means
// reworking nearly every expected key list here.
class TestGridInteraction : public QObject {
    Q_OBJECT

    MemTable works;
    // Declared after `works`, so it is destroyed first: the grid holds a plain pointer to the
    // table and must not outlive it.
    std::unique_ptr<DataGrid> grid;

    QTreeView* view() const { return grid->view(); }
    // The cast is unchecked and relies on the grid having installed a GridHeader on its tree view.
    GridHeader* header() const { return static_cast<GridHeader*>(grid->view()->header()); }
    // Found through the widget tree, so the box has to be a descendant of the grid; the lookup is
    // repeated on each call.
    GroupByBox* box() const { return grid->findChild<GroupByBox*>(); }
    // Addresses a cell by its row in the table, not by its place on screen, so the tests stay
    // right when sorting, grouping or a filter moves the row.
    QModelIndex cell(int sourceRow, const QString& field) const
    {
        return grid->gridModel()->indexOfSourceRow(sourceRow, grid->columnOfField(field));
    }
    // Column 0 of the table holds the key, so this names the current row independently of its
    // position in the view.
    int currentKey() const { return works.valueAt(grid->currentSourceRow(), 0).toInt(); }

    // Drags a header section up out of the header and lets it go at `to`
    // (in the box's coordinates).
    void dragHeaderTo(const QString& field, QPoint to, QWidget* target)
    {
        QHeaderView* h = header();
        const QPoint from = sectionCenter(h, grid->columnOfField(field));
        QTest::mousePress(h->viewport(), Qt::LeftButton, {}, from);
        // The first move leaves the header by its full height, which turns the press into a drag
        // out of the header before the pointer heads for the target.
        QTest::mouseMove(h->viewport(), from + QPoint(0, -h->height()));
        // The header's viewport took the press, so it also gets the later moves and the release.
        // The target point is therefore converted through global coordinates into the viewport's
        // own, where it may well be negative.
        const QPoint at = h->viewport()->mapFromGlobal(target->mapToGlobal(to));
        QTest::mouseMove(h->viewport(), at);
        QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, at);
    }

private Q_SLOTS:
    // Runs before each test and each data row. The table is closed and emptied of its fields
    // before it is filled again, so edits by an earlier test do not leak in. The grid is shown and
    // awaited because the tests click at real cell and section rectangles.
    void init()
    {
        works.close();
        works.clearFields();
        fillWorks(works);
        grid = std::make_unique<DataGrid>();
        grid->setDataSet(&works);
        grid->setColumns(workColumns());
        grid->setKeyField("idoeu");
        grid->resize(600, 300);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    }

    // Qt Test calls this after a failed test too, so the next init() refills the table with no
    // grid attached to it.
    void cleanup() { grid.reset(); }

    // --- group-by box

    void groupByBoxFollowsTheGrouping()
    {
        QVERIFY(!grid->isGroupByBoxVisible());
        grid->setGroupByBoxVisible(true);
        QVERIFY(box()->isVisible());
        QVERIFY(box()->items().isEmpty()); // the hint shows instead
        // The header's origin is mapped into grid coordinates first, since its own y is relative
        // to its parent; the box must lie above it.
        QVERIFY(box()->y() < header()->mapTo(grid.get(), QPoint()).y());
        grid->setGroupFields({"editeur", "titre"});
        // The items carry the column captions, not the field names given to setGroupFields.
        QCOMPARE(box()->items(), (QStringList{"Éditeur", "Titre"}));
        grid->setGroupFields({});
        QVERIFY(box()->items().isEmpty());
    }

    void headersDroppedOnTheBoxGroup()
    {
        grid->setGroupByBoxVisible(true);
        const int editeur = grid->columnOfField("editeur");
        dragHeaderTo("editeur", box()->rect().center(), box());
        QCOMPARE(grid->groupFields(), QStringList{"editeur"});
        QCOMPARE(grid->gridModel()->rowCount(), 3);        // Durand, Heugel, Salabert
        QCOMPARE(header()->visualIndex(editeur), editeur); // the header did not move it
        QVERIFY(!header()->isSortIndicatorShown());        // nor take it for a click
        // Before the first item, then at the end.
        dragHeaderTo("titre", box()->itemRect(0).topLeft() + QPoint(2, 2), box());
        QCOMPARE(grid->groupFields(), (QStringList{"titre", "editeur"}));
        // Five pixels from the right edge lies beyond the last item, which makes the drop an
        // append.
        dragHeaderTo("montant", QPoint(box()->width() - 5, box()->height() / 2), box());
        QCOMPARE(grid->groupFields(), (QStringList{"titre", "editeur", "montant"}));
        // A grouping column dropped again moves to where it is let go.
        dragHeaderTo("titre", QPoint(box()->width() - 5, box()->height() / 2), box());
        // "titre" was first of three and is dropped at the end: it is moved, not listed twice, and
        // the other two keep their order.
        QCOMPARE(grid->groupFields(), (QStringList{"editeur", "montant", "titre"}));
    }

    void headerLetGoElsewhereChangesNothing()
    {
        grid->setGroupByBoxVisible(true);
        // The drop lands near the bottom of the rows, away from both the box and the header.
        dragHeaderTo("editeur", QPoint(view()->width() / 2, view()->height() - 5), view());
        QVERIFY(grid->groupFields().isEmpty());
        QCOMPARE(grid->visibleFields(), (QStringList{"idoeu", "titre", "editeur", "montant"}));
        grid->setGroupByBoxVisible(false);
        dragHeaderTo("editeur", QPoint(5, 5), header()); // the box hidden: no grouping
        QVERIFY(grid->groupFields().isEmpty());
    }

    void boxItemsAreRemovedAndReordered()
    {
        grid->setGroupByBoxVisible(true);
        grid->setGroupFields({"editeur", "titre", "montant"});
        GroupByBox* b = box();
        // Item 1 is "Titre"; its close area removes that grouping and leaves the ones on either
        // side.
        QTest::mouseClick(b, Qt::LeftButton, {}, b->closeRect(1).center());
        QCOMPARE(grid->groupFields(), (QStringList{"editeur", "montant"}));
        // "Montant" dragged before "Éditeur".
        const QPoint from = b->itemRect(1).center();
        QTest::mousePress(b, Qt::LeftButton, {}, from);
        // A 20 pixel move starts the drag before the pointer goes to the drop place; a bare press
        // and release would count as a click.
        QTest::mouseMove(b, from - QPoint(20, 0));
        QTest::mouseMove(b, b->itemRect(0).topLeft() + QPoint(2, 2));
        QTest::mouseRelease(b, Qt::LeftButton, {}, b->itemRect(0).topLeft() + QPoint(2, 2));
        QCOMPARE(grid->groupFields(), (QStringList{"montant", "editeur"}));
        // Dragged off the box: that grouping goes.
        const QPoint off(b->itemRect(0).center().x(), b->height() * 4);
        QTest::mousePress(b, Qt::LeftButton, {}, b->itemRect(0).center());
        QTest::mouseMove(b, b->itemRect(0).center() + QPoint(0, 20));
        QTest::mouseMove(b, off);
        QTest::mouseRelease(b, Qt::LeftButton, {}, off);
        QCOMPARE(grid->groupFields(), QStringList{"editeur"});
        // A click on an item is not a drag.
        QTest::mouseClick(b, Qt::LeftButton, {}, b->itemRect(0).topLeft() + QPoint(3, 3));
        QCOMPARE(grid->groupFields(), QStringList{"editeur"});
    }

    void groupByBoxIsPartOfTheLayout()
    {
        grid->setGroupByBoxVisible(true);
        QTemporaryDir dir;
        QSettings s(dir.filePath("vesk.ini"), QSettings::IniFormat);
        grid->saveLayout(s);
        // A second grid on the same table starts from the defaults, so the visible box and the
        // equal layout can come only from the restored settings.
        DataGrid other;
        other.setDataSet(&works);
        other.setColumns(workColumns());
        other.restoreLayout(s);
        QVERIFY(other.isGroupByBoxVisible());
        QCOMPARE(other.layout(), grid->layout());
        // A layout saved before the box existed reads as hidden.
        const GridLayout old = GridLayout::fromByteArray(
            R"({"version":1,"columns":[{"field":"titre","width":80,"visible":true}],"filterRow":true})");
        QCOMPARE(old.columns.size(), 1);
        QVERIFY(old.filterRowVisible);
        QVERIFY(!old.groupByBoxVisible);
        // The box is visible at this point, so hiding it proves that the missing entry is applied
        // as false rather than skipped.
        grid->applyLayout(old);
        QVERIFY(!grid->isGroupByBoxVisible());
    }

    // --- check boxes

    void dataRowCheckBoxesToggleTheirRow()
    {
        grid->setCheckBoxSelection(true);
        view()->clearSelection(); // of the current row
        auto* m = grid->gridModel();
        QCOMPARE(grid->rowCheckState(m->index(0, 0)), std::optional(Qt::Unchecked));
        QVERIFY(!grid->rowCheckState(m->index(0, 1))); // in the first shown column only
        auto clickBox = [&](int row) {
            const QModelIndex i = m->index(row, 0);
            const QRect r = view()->visualRect(i);
            // Ten pixels from the cell's left edge falls inside the check box; the middle of the
            // cell would be an ordinary selecting click.
            QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
        };
        clickBox(1);
        clickBox(2);
        // A plain click on a row would replace the selection with key 40. Clicking the boxes adds
        // to it, so 5 stays.
        QCOMPARE(grid->selectedKeys(), (QVariantList{5, 40})); // the second box kept the first row
        QCOMPARE(grid->rowCheckState(m->index(2, 0)), std::optional(Qt::Checked));
        // Two of five rows are selected, hence neither checked nor unchecked.
        QCOMPARE(grid->headerCheckState(), Qt::PartiallyChecked);
        clickBox(1);
        QCOMPARE(grid->selectedKeys(), (QVariantList{40}));
        // Clicks beside the boxes select as before.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(m->index(4, 1)).center());
        // The plain click on row 4 replaces the selection and sets the anchor; the shift click on
        // row 2 then extends it over rows 2 to 4, keys 40, 7 and 9.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          view()->visualRect(m->index(2, 1)).center());
        QCOMPARE(grid->selectedKeys(), (QVariantList{40, 7, 9}));
        QCOMPARE(grid->rowCheckState(m->index(3, 0)), std::optional(Qt::Checked));
        // The box follows the first shown column.
        header()->moveSection(header()->visualIndex(grid->columnOfField("titre")), 0);
        // Once "titre" is shown first, logical column 0 must have lost its box. The second
        // condition allows for a fixture where "titre" is logical column 0 itself.
        QVERIFY(!grid->rowCheckState(m->index(0, 0)) || grid->columnOfField("titre") == 0);
        // Row 3 is still selected from the shift click, and its state is now reported by logical
        // column 1. The move changes where the box is, not what is checked.
        QCOMPARE(grid->rowCheckState(m->index(3, 1)), std::optional(Qt::Checked));
        grid->setCheckBoxSelection(false);
        QVERIFY(!grid->rowCheckState(m->index(3, 1)));
    }

    void groupAndHeaderCheckBoxes()
    {
        grid->setCheckBoxSelection(true);
        grid->setGroupField("editeur");
        // Lets events queued by the regrouping run, so that the rectangles clicked below belong to
        // the finished layout.
        QCoreApplication::processEvents();
        view()->clearSelection();
        auto* m = grid->gridModel();
        const QModelIndex durand = m->index(0, 0);
        auto clickAt = [&](QWidget* w, const QRect& r) {
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(r.left() + r.width() / 2, r.center().y()));
        };
        // The box of a group row sits at its left end. A 16 pixel strip starting 2 pixels in puts
        // the click 10 pixels from the edge, as for the data rows.
        auto groupBox = [&](const QModelIndex& g) {
            const QRect r = view()->visualRect(g);
            return QRect(r.left() + 2, r.top(), 16, r.height());
        };
        QCOMPARE(grid->rowCheckState(durand), std::optional(Qt::Unchecked));
        clickAt(view()->viewport(), groupBox(durand));
        // Checking the group selects its three rows; there is no separate checked state, the box
        // is read back from the selection.
        QCOMPARE(grid->selectedKeys(), (QVariantList{12, 40, 9}));
        QCOMPARE(grid->rowCheckState(durand), std::optional(Qt::Checked));
        QCOMPARE(header()->checkState(), Qt::PartiallyChecked);
        // Takes key 40, the second row of Durand, out of the selection behind the box's back,
        // leaving two of three.
        view()->selectionModel()->select(m->index(1, 0, durand),
                                         QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        QCOMPARE(grid->rowCheckState(durand), std::optional(Qt::PartiallyChecked));
        clickAt(view()->viewport(), groupBox(durand)); // partly checked: all again
        QCOMPARE(grid->selectedKeys(), (QVariantList{12, 40, 9}));
        // The cycle is partly checked to all, then all to none: a fully checked group is cleared
        // by the click.
        clickAt(view()->viewport(), groupBox(durand));
        QVERIFY(grid->selectedKeys().isEmpty());
        // The header's box: every row that passes the filter.
        grid->setColumnFilter("montant", {FilterOp::Greater, "10", {}});
        clickAt(header()->viewport(), header()->checkBoxRect());
        // The keys come in displayed order, group by group: Durand's 12 and 40, then Salabert's 5.
        // In table order 5 would stand between them. Keys 7 and 9 fail the filter and must not be
        // selected.
        QCOMPARE(grid->selectedKeys(), (QVariantList{12, 40, 5}));
        QCOMPARE(header()->checkState(), Qt::Checked);
        // Heugel's one row is filtered out, so its group is gone and Salabert has moved up to
        // top-level row 1.
        QCOMPARE(grid->rowCheckState(m->index(1, 0)), std::optional(Qt::Checked)); // Salabert
        QVERIFY(!header()->isSortIndicatorShown()); // the box is not a click on the column
        clickAt(header()->viewport(), header()->checkBoxRect());
        QVERIFY(grid->selectedKeys().isEmpty());
        QCOMPARE(header()->checkState(), Qt::Unchecked);
    }

    // --- incremental search

    void incrementalSearch_data()
    {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("first that starts so") << 0 << "titre"
                                              << "cla" << 40 << "cla";
        QTest::newRow("case ignored") << 0 << "titre"
                                      << "GYM" << 5 << "GYM";
        // Row 2 is itself a Durand work, so the search must test the current row first. Starting
        // one row further would find key 9 instead.
        QTest::newRow("from the current row on") << 2 << "editeur"
                                                 << "d" << 40 << "d";
        // No title from row 3 to the end starts with "b"; the search goes on at row 0 and finds
        // key 12.
        QTest::newRow("round to the start") << 3 << "titre"
                                            << "b" << 12 << "b";
        // "cl" finds "Clair de lune". No title starts with "clx", so the "x" is refused: the text
        // stays "cl" and the current row stays put.
        QTest::newRow("a character no row continues is not taken") << 0 << "titre"
                                                                   << "clx" << 40 << "cl";
        QTest::newRow("accumulates across rows") << 0 << "titre"
                                                 << "la " << 9 << "la ";
        // Amounts are matched on their text from the left, like the titles.
        QTest::newRow("the focused column") << 0 << "montant"
                                            << "30" << 40 << "30";
        // When even the first character finds nothing, the current row stays on key 5 and the
        // search text stays empty.
        QTest::newRow("nothing at all") << 1 << "titre"
                                        << "z" << 5 << "";
    }

    void incrementalSearch()
    {
        QFETCH(int, startRow);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, text);
        // Read-only rules out cell editing, so the keys can go only to the search; the editable
        // grid has its own test below.
        grid->setReadOnly(true);
        grid->setIncrementalSearch(true);
        view()->setCurrentIndex(cell(startRow, field));
        view()->setFocus();
        QTest::keyClicks(view(), typed);
        QCOMPARE(currentKey(), key);
        QCOMPARE(grid->incrementalSearchText(), text);
        // The found row becomes the whole selection, not just the current row.
        QCOMPARE(grid->selectedKeys(), QVariantList{key});
    }

    void incrementalSearchTextEnds()
    {
        grid->setIncrementalSearch(true);
        view()->setCurrentIndex(cell(0, "titre"));
        view()->setFocus();
        QTest::keyClicks(view(), "la m");
        QCOMPARE(currentKey(), 9);
        // Backspace shortens the text without moving: key 9 still matches "la ".
        QTest::keyClick(view(), Qt::Key_Backspace);
        QCOMPARE(grid->incrementalSearchText(), QString("la "));
        QCOMPARE(currentKey(), 9);
        QTest::keyClick(view(), Qt::Key_Escape);
        QCOMPARE(grid->incrementalSearchText(), QString());
        // Works because Escape emptied the text. Were "la " still there, "la p" would have to
        // match. The search runs from row 4 round to "Pavane" on row 3.
        QTest::keyClicks(view(), "p");
        QCOMPARE(currentKey(), 7);
        view()->setCurrentIndex(cell(3, "editeur")); // another column: a new search
        QCOMPARE(grid->incrementalSearchText(), QString());
        // Looks in the publishers from row 3 on, passes Durand on rows 4 and 0, and stops at
        // Salabert on row 1.
        QTest::keyClicks(view(), "s");
        QCOMPARE(currentKey(), 5);
        // The wait has to be longer than the search's own timeout. Without the reset, "h" would
        // make "sh", which no publisher starts with, and the text would remain "s".
        QTest::qWait(1200); // a pause: a new search
        QTest::keyClicks(view(), "h");
        QCOMPARE(grid->incrementalSearchText(), QString("h"));
        QCOMPARE(currentKey(), 7);
    }

    // Without the search, typing in an editable grid edits the cell.
    void typingEditsWithoutTheSearch()
    {
        view()->setCurrentIndex(cell(0, "titre"));
        view()->setFocus();
        QTest::keyClicks(view(), "p");
        QCOMPARE(currentKey(), 12);
        // The inline editor is a child of the viewport, so finding a line edit there shows that
        // the key opened it.
        QVERIFY(view()->viewport()->findChild<QLineEdit*>());
        QCOMPARE(grid->incrementalSearchText(), QString());
    }

    // With the search on, an editable grid searches too; F2 still edits.
    void typingInAnEditableGridSearches()
    {
        grid->setIncrementalSearch(true);
        view()->setCurrentIndex(cell(0, "titre"));
        view()->setFocus();
        QTest::keyClicks(view(), "pa");
        QCOMPARE(currentKey(), 7);
        // Together with the Browse state this shows that the typed letters neither changed the
        // title nor opened an edit on the table.
        QCOMPARE(works.valueAt(3, 1), QVariant("Pavane"));
        QCOMPARE(works.state(), MemTable::State::Browse);
        QVERIFY(!view()->indexWidget(view()->currentIndex()));
        QTest::keyClick(view(), Qt::Key_F2);
        auto* editor = view()->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClicks(editor, "x"); // the editor takes the keys, the search does not
        QCOMPARE(grid->incrementalSearchText(), QString("pa"));
    }

    // --- pinned group rows

    void groupRowsStayPinnedWhileTheirRowsScroll()
    {
        MemTable many;
        many.addField("n", FieldType::Integer);
        many.addField("g", FieldType::String);
        many.addField("h", FieldType::String);
        many.open();
        for (int i = 0; i < 120; ++i)
            many.appendRow({i, QString("G%1").arg(i / 40), QString("H%1").arg(i / 20 % 2)});
        DataGrid g;
        g.setDataSet(&many);
        g.resize(400, 250);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.setGroupField("g");
        QCoreApplication::processEvents();
        auto* pinned = g.findChild<PinnedGroupRows*>();
        GridModel* m = g.gridModel();
        // At the top, the row of G0 is itself in view, so nothing needs pinning and the strip is
        // hidden.
        QVERIFY(pinned->groups().isEmpty());
        QVERIFY(pinned->isHidden());
        // Row 50 belongs to G1 (50 / 40 = 1). With that row at the top, the group's own row has
        // scrolled out above it.
        g.view()->scrollTo(m->indexOfSourceRow(50), QAbstractItemView::PositionAtTop);
        QCOMPARE(pinned->groups(), QList<int>{1});
        QVERIFY(pinned->isVisible());
        QVERIFY(pinned->height() > 0);
        g.view()->scrollTo(m->groupIndex(2), QAbstractItemView::PositionAtTop); // its own row in sight
        QVERIFY(pinned->groups().isEmpty());
        QVERIFY(pinned->isHidden());
        // Groups within groups stack, outermost first.
        g.setGroupFields({"g", "h"});
        QCoreApplication::processEvents();
        // 70 / 40 = 1 and 70 / 20 = 3, which is odd: both the G1 row and its H1 row are out of
        // sight above.
        const int row = 70; // G1, H1
        g.view()->scrollTo(m->indexOfSourceRow(row), QAbstractItemView::PositionAtTop);
        QCOMPARE(pinned->groups().size(), 2);
        // The nested groups are checked by key because the pinned list holds group numbers, and
        // those cover both levels.
        QCOMPARE(g.groupKey(pinned->groups()[0]), QVariant("G1"));
        QCOMPARE(g.groupKey(pinned->groups()[1]), QVariant("H1"));
        // The strip is exactly one data row high for each pinned group.
        QCOMPARE(pinned->height(), 2 * g.view()->visualRect(m->indexOfSourceRow(row)).height());
        g.view()->scrollToTop();
        QVERIFY(pinned->groups().isEmpty());
    }

    // A group row spans the grid and is drawn in the first shown column,
    // whichever that is.
    void groupCaptionInTheFirstShownColumn()
    {
        grid->setGroupField("editeur");
        // With "idoeu" moved to the end, visual position 0 belongs to another logical column. The
        // caption must be asked of that column, not of logical column 0.
        header()->moveSection(header()->visualIndex(grid->columnOfField("idoeu")), 3);
        const int first = header()->logicalIndex(0);
        QVERIFY(first != 0);
        QCOMPARE(grid->gridModel()->groupIndex(0, first).data().toString(), QString("Éditeur : Durand (3)"));
    }

    // --- cell hints

    void cutOffCellsShowTheirTextAsHint()
    {
        const int titre = grid->columnOfField("titre");
        auto hintAt = [&](const QModelIndex& i) {
            const QPoint at = view()->visualRect(i).center();
            // sendEvent delivers the help event synchronously, so the tooltip can be read as soon
            // as it returns, without waiting for a hover delay.
            QHelpEvent e(QEvent::ToolTip, at, view()->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(view()->viewport(), &e);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        // None shown first: a tooltip takes a while to go away.
        QCOMPARE(hintAt(grid->gridModel()->index(2, grid->columnOfField("editeur"))), QString()); // fully shown
        grid->setColumnWidth("titre", 300);
        QCOMPARE(hintAt(grid->gridModel()->index(2, titre)), QString());
        // 45 pixels cannot hold "Clair de lune", so the same cell that gave no hint at 300 pixels
        // now shows its full text.
        grid->setColumnWidth("titre", 45);
        QCOMPARE(hintAt(grid->gridModel()->index(2, titre)), QString("Clair de lune"));
    }

    // --- dragging rows

    void selectedRowsAreDraggedAsTheirKeys()
    {
        grid->selectSourceRows({0, 1, 2});
        QPointer<QDrag> drag;
        QString text, keys;
        // A drag under a real window system runs its own loop until cancelled.
        QTimer::singleShot(0, this, [&] {
            if (QDrag* d = view()->findChild<QDrag*>()) {
                text = d->mimeData()->text();
                keys = QString::fromUtf8(d->mimeData()->data(DataGrid::KeysMimeType));
            }
            QDrag::cancel();
        });
        const QPoint from = view()->visualRect(cell(1, "titre")).center();
        // The pressed row is one of the three selected; the press must not reduce the selection to
        // that row, or the drag would carry one key.
        QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view()->viewport(), from + QPoint(3, 0));
        // The earlier 3 pixel move is a small step; this one goes 20 pixels past the platform's
        // drag distance and so starts the drag.
        QTest::mouseMove(view()->viewport(), from + QPoint(QApplication::startDragDistance() + 20, 0));
        // Where starting the drag does not block, the timer has not run yet. The data is then read
        // from the drag object here, unless the timer has already filled `text`.
        if (QDrag* d = view()->findChild<QDrag*>(); d && text.isEmpty()) {
            text = d->mimeData()->text();
            keys = QString::fromUtf8(d->mimeData()->data(DataGrid::KeysMimeType));
        }
        QCOMPARE(text, QString("12,5,40"));
        QCOMPARE(keys, QString("12,5,40"));
        QCOMPARE(grid->selectedKeys(), (QVariantList{12, 5, 40}));
        // Gives a timer still pending its turn while the locals it captured by reference exist.
        QCoreApplication::processEvents();
    }

    void dragFromAnUnselectedRowStillSelects()
    {
        grid->selectSourceRows({0});
        const QPoint from = view()->visualRect(cell(2, "titre")).center();
        const QPoint to = view()->visualRect(cell(4, "titre")).center();
        QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view()->viewport(), from + QPoint(0, 3));
        QTest::mouseMove(view()->viewport(), to);
        QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, to);
        // The press was on a row outside the selection, so the movement sweeps rows 2 to 4 instead
        // of starting a drag, and the earlier selection of row 0 is replaced.
        QVERIFY(!view()->findChild<QDrag*>());
        QCOMPARE(grid->selectedKeys(), (QVariantList{40, 7, 9}));
    }

    // --- filter button of the focused column

    void filterButtonOnTheFocusedColumn()
    {
        grid->setFilterButtonsOnFocusedColumn(true);
        view()->setCurrentIndex(cell(0, "editeur"));
        QCOMPARE(header()->filterButtonColumn(), grid->columnOfField("editeur"));
        QVERIFY(!header()->filterButtonRect().isEmpty());
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, header()->filterButtonRect().center());
        QVERIFY(!header()->isSortIndicatorShown());
        // The menu is found after the click has returned, so it must open without blocking and be
        // a child of the grid.
        auto* menu = grid->findChild<QMenu*>();
        QVERIFY(menu);
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                texts << a->text();
        QCOMPARE(texts, (QStringList{"(Tous)", "Durand", "Heugel", "Salabert"}));
        // Action 1 is a separator, so action 2 is "Durand", whose three works remain.
        menu->actions().at(2)->trigger();
        QCOMPARE(grid->rowCount(), 3);
        menu->close();
        // Built anew without a parent, so the test owns it. Its check mark must come from the
        // filter now set on the column, not from the first menu.
        std::unique_ptr<QMenu> again(grid->createValueFilterMenu(grid->columnOfField("editeur"), nullptr));
        QVERIFY(again->actions().at(2)->isChecked());
        // "(Tous)" removes the condition, and all five works are back.
        again->actions().at(0)->trigger();
        QCOMPARE(grid->rowCount(), 5);
        view()->setCurrentIndex(cell(0, "montant"));
        QCOMPARE(header()->filterButtonColumn(), grid->columnOfField("montant"));
        grid->setFilterButtonsOnFocusedColumn(false);
        QVERIFY(header()->filterButtonRect().isEmpty());
    }

    // --- menus of the header and of detail grids

    void headerAndDetailMenusReachTheOwner()
    {
        QSignalSpy menus(grid.get(), &DataGrid::headerMenuRequested);
        auto rightClick = [](QHeaderView* h, int col) {
            const QPoint at = sectionCenter(h, col);
            // The context menu event is built by hand and sent to the viewport, with the position
            // in both local and global coordinates.
            QContextMenuEvent e(QContextMenuEvent::Mouse, at, h->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(h->viewport(), &e);
        };
        rightClick(header(), 2);
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus.first().at(0).toInt(), 2);

        grid->setDetail(
            [](const QVariant&) {
                auto rights = std::make_unique<MemTable>();
                rights->addField("ayantdroit", FieldType::String);
                rights->addField("part", FieldType::Float);
                rights->open();
                rights->appendRow({"Auteur", 50.0});
                return rights;
            },
            {{"ayantdroit", "Ayant droit", {}, 150, true, {}, {}, false, {}},
             {"part", "Part", {}, 60, true, {}, {}, false, {}}});
        // The spy has to be in place before the row is expanded, since that is when the detail
        // grid is made.
        QSignalSpy created(grid.get(), &DataGrid::detailGridCreated);
        QList<QPair<DataGrid*, int>> headerAsked, totalsAsked;
        connect(grid.get(), &DataGrid::detailHeaderMenuRequested, this, [&](DataGrid* d, int col, const QPoint&) {
            headerAsked.append({d, col});
        });
        connect(grid.get(), &DataGrid::detailSummaryMenuRequested, this,
                [&](DataGrid* d, int col, bool groupFooter, const QPoint&) {
                    totalsAsked.append({d, col});
                    // QVERIFY in a lambda leaves just the lambda, though it still marks the test
                    // as failed. The call is recorded first, so the comparison at the end sees it
                    // either way.
                    QVERIFY(!groupFooter);
                });
        grid->setDetailExpanded(2, true);
        DataGrid* detail = grid->detailGrid(2);
        QCOMPARE(created.size(), 1);
        QCOMPARE(created.first().first().value<DataGrid*>(), detail);
        // Lets the new detail grid be laid out before its section positions are used.
        QCoreApplication::processEvents();
        rightClick(detail->view()->header(), 1);
        QCOMPARE(headerAsked, (QList<QPair<DataGrid*, int>>{{detail, 1}}));
        QCOMPARE(menus.size(), 1); // not the master's own header
        detail->setFooterVisible(true);
        QCoreApplication::processEvents();
        auto* footer = detail->findChild<GridFooter*>();
        const QPoint at(footer->sectionRect(1).center().x(), 3);
        // The point is in the middle of the "part" total, 3 pixels below the footer's top edge.
        // The owner must hear of it with the detail grid and the column, as it did for the header.
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, footer->mapToGlobal(at));
        QCoreApplication::sendEvent(footer, &e);
        QCOMPARE(totalsAsked, (QList<QPair<DataGrid*, int>>{{detail, 1}}));
    }
};

VESK_GUI_TEST_MAIN(TestGridInteraction)
#include "tst_gridinteraction.moc"
