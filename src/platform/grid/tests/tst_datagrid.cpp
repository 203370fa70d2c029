/*
 * Drives a whole DataGrid over an in-memory table, mostly through what a user touches: header
 * clicks, the filter row, menus, typing, the column chooser. Each test function gets a fresh grid
 * bound to the same five works; it then acts on the grid or on the table and checks that the other
 * side followed. Expected values come from the grid's own answers, from its tree model and from
 * the table, so view order and source order are told apart. Steps that the grid finishes in the
 * event loop are waited for before they are checked.
 */
#include "WorksFixture.h"
#include "platform/db/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridBars.h"
#include "platform/grid/LookupCombo.h"
#include "testsupport/TestMain.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>

using namespace vesk;
using namespace vesk::grid;
using vesk::db::FieldType;
using vesk::db::MemTable;
using vesk::grid::test::fillWorks;
using vesk::grid::test::workColumns;

// The data-driven tests keep these enums in QTest columns and read them back with QFETCH, which
// needs them known as metatypes.
Q_DECLARE_METATYPE(vesk::grid::FilterOp)
Q_DECLARE_METATYPE(vesk::grid::SummaryKind)

namespace {
// Counts the paint events of a widget.
class PaintCounter final : public QObject {
public:
    // Counts from the start or from the last reset; a test sets it to zero just before the step it
    // measures.
    int paints = 0;
    // Watches from outside, so that the widget needs no subclass; it has to be installed on the
    // viewport, where an item view gets its paint events.
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint ? 1 : 0;
        // False lets the event go on, so the widget still paints.
        return false;
    }
};

// The idoeu values (field 0) of the grid's rows from top to bottom. Each grid row is taken back to
// its source row first, so the list shows both what a filter left out and the order a sort gave:
// sorted by titre, the works read 12, 40, 5, 9, 7.
QList<int> shownKeys(const DataGrid& g)
{
    QList<int> keys;
    for (int i = 0; i < g.rowCount(); ++i)
        keys << g.dataSet()->valueAt(g.sourceRowAt(i), 0).toInt();
    return keys;
}
} // namespace

// The tests name rows and fields by number. Source rows are 0 Boléro (12), 1 Gymnopédie (5), 2
// Clair de lune (40), 3 Pavane (7, no amount) and 4 La mer (9); fields are 0 idoeu, 1 titre, 2
// editeur, 3 montant and 4 barre. barre has no column unless a test adds one.
class TestDataGrid : public QObject {
    Q_OBJECT

    MemTable works;
    // Declared after the table it shows, so it is destroyed before it.
    std::unique_ptr<DataGrid> grid;

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each row of a data-driven one,
    // so no test sees what another did to the table or the grid.
    void init()
    {
        // The table outlives the tests, and fillWorks() adds its fields again; without the
        // clearing they would pile up from one test to the next.
        works.close();
        works.clearFields();
        fillWorks(works);
        grid = std::make_unique<DataGrid>();
        grid->setDataSet(&works);
        grid->setColumns(workColumns());
        // From here on rows are known by idoeu: selectedKeys() returns it and the detail loader
        // receives it.
        grid->setKeyField("idoeu");
        grid->resize(600, 300);
        grid->show();
        // Clicks and visualRect() need a window that has been laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    }

    // The grid goes before the next init() closes and refills the table, so an old grid never sees
    // that happen.
    void cleanup() { grid.reset(); }

    // Operands are given as the user would type them; keys are the works left, in source order,
    // since nothing is sorted.
    void filterRowOperators_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<FilterOp>("op");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("keys");
        // Typed in capitals, found in "Clair de lune": case does not count.
        QTest::newRow("contains") << "titre" << FilterOp::Contains << "LUNE" << QList<int>{40};
        // The É must match the é of "Gymnopédie", so case is folded for accented letters too.
        QTest::newRow("contains, accented capitals") << "titre" << FilterOp::Contains << "NOPÉ" << QList<int>{5};
        QTest::newRow("equals") << "editeur" << FilterOp::Equals << "durand" << QList<int>{12, 40, 9};
        QTest::newRow("starts with") << "titre" << FilterOp::StartsWith << "g" << QList<int>{5};
        // 5,25 and 20,50 pass, 30 itself does not, and the missing amount of work 7 is not taken
        // for zero. Compared as texts, "100" would come before "30" and let work 12 in.
        QTest::newRow("less, as numbers") << "montant" << FilterOp::Less << "30" << QList<int>{5, 9};
        // 20,4 must be read as 20.4: work 5, at 20.5, is just above it.
        QTest::newRow("greater with decimal comma")
            << "montant" << FilterOp::Greater << "20,4" << QList<int>{12, 5, 40};
        // Both bounds belong to the range: work 9 is exactly 5.25 and work 40 exactly 30.
        QTest::newRow("between") << "montant" << FilterOp::Between << "5,25;30" << QList<int>{5, 40, 9};
        // Nothing is typed for this operator and the next: choosing them in the menu has to filter
        // by itself.
        QTest::newRow("empty") << "montant" << FilterOp::Empty << "" << QList<int>{7};
        QTest::newRow("not empty") << "montant" << FilterOp::NotEmpty << "" << QList<int>{12, 5, 40, 9};
    }

    // Through the filter row as the user works it: the operator menu, then
    // typing, applied at each change.
    void filterRowOperators()
    {
        QFETCH(QString, field);
        QFETCH(FilterOp, op);
        QFETCH(QString, typed);
        QFETCH(QList<int>, keys);
        grid->setFilterRowVisible(true);
        auto* row = grid->findChild<FilterRow*>();
        const int col = grid->columnOfField(field);
        QMenu* menu = row->operatorButton(col)->menu();
        // The entry is found by its caption, as the user finds it, and triggering it sets the
        // operator without opening the menu.
        for (QAction* a : menu->actions())
            if (a->text() == filterOpCaption(op))
                a->trigger();
        if (!typed.isEmpty()) {
            row->editor(col)->setFocus();
            // Each key changes the filter, so the grid passes through the results for "L", "LU"
            // and "LUN" before the one for "LUNE" is checked.
            QTest::keyClicks(row->editor(col), typed);
        }
        QCOMPARE(shownKeys(*grid), keys);
        QCOMPARE(grid->columnFilter(field).op, op);
        // Clearing must bring back all five works whatever the operator, including those that need
        // no operand.
        grid->clearFilters();
        QCOMPARE(grid->rowCount(), 5);
    }

    void sortByHeaderClicks()
    {
        QHeaderView* h = grid->view()->header();
        const int col = grid->columnOfField("montant");
        // Ten pixels inside the section keeps the click off its edge, where a press would start a
        // resize instead of a sort.
        const QPoint at(h->sectionViewportPosition(col) + 10, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
        // Upward: the missing amount, then 5.25, 20.5, 30 and 100.
        QCOMPARE(shownKeys(*grid), (QList<int>{7, 9, 5, 40, 12})); // empty first
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
        // A second click on the same header turns the order round, so the missing amount comes
        // last.
        QCOMPARE(shownKeys(*grid), (QList<int>{12, 40, 5, 9, 7}));
        // Called without an order, this sorts upward although the last sort went downward, and it
        // replaces the sort by montant.
        grid->sortBy("titre");
        QCOMPARE(shownKeys(*grid), (QList<int>{12, 40, 5, 9, 7})); // Boléro, Clair, Gymnopédie, La mer, Pavane
    }

    void footerTotals_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<SummaryKind>("kind");
        QTest::addColumn<QString>("text");
        // Four, not five: the work without an amount is not counted.
        QTest::newRow("count") << "montant" << SummaryKind::Count << "Nb : 4";
        // 100 + 20.5 + 30 + 5.25 = 155.75, written in the column's own format with two decimals.
        QTest::newRow("sum") << "montant" << SummaryKind::Sum << "Σ 155,75";
        QTest::newRow("min") << "montant" << SummaryKind::Min << "Min : 5,25";
        QTest::newRow("max") << "montant" << SummaryKind::Max << "Max : 100,00";
        // 155.75 / 4 = 38.9375, rounded to 38,94; dividing by all five works would give 31,15.
        QTest::newRow("average") << "montant" << SummaryKind::Average << "Moy. : 38,94";
        QTest::newRow("count of texts") << "titre" << SummaryKind::Count << "Nb : 5";
    }

    // Chosen from the footer's menu; totals follow the filter.
    void footerTotals()
    {
        QFETCH(QString, field);
        QFETCH(SummaryKind, kind);
        QFETCH(QString, text);
        grid->setFooterVisible(true);
        // Made without a parent, so the test owns the menu. The false asks for the grid's footer,
        // not a group's.
        std::unique_ptr<QMenu> menu(grid->createSummaryMenu(grid->columnOfField(field), false, nullptr));
        for (QAction* a : menu->actions())
            if (a->text() == summaryCaption(kind))
                a->trigger();
        QCOMPARE(grid->footerSummary(field), kind);
        QCOMPARE(grid->footerText(field), text);
        // Only Pavane is left, and it has no amount.
        grid->setColumnFilter("editeur", {FilterOp::Equals, "Heugel", {}});
        // With no amount left, sum, minimum, maximum and average must show nothing, while the
        // count of titles still shows a text. The count of amounts is accepted with either.
        const bool countOfNull = kind == SummaryKind::Count && field == "montant";
        QCOMPARE(grid->footerText(field).isEmpty() || countOfNull, kind != SummaryKind::Count || countOfNull);
    }

    // Lines of the owner's own totals, coloured by value, follow the filter.
    void ownerFooterLines()
    {
        grid->setFooterVisible(true);
        const int montant = grid->columnOfField("montant");
        // Adds up the amounts of the rows the grid shows at the moment of the call, so the line
        // follows the filter without being told. Other columns get -1.
        auto total = [this](int col) {
            double sum = 0;
            for (int i = 0; i < grid->rowCount(); ++i)
                sum += grid->dataSet()->valueAt(grid->sourceRowAt(i), 3).toDouble();
            return col == 3 ? sum : -1.0;
        };
        // The first function gives the text of each column, the second its colour; an invalid
        // colour leaves the usual one.
        grid->addFooterLine(
            {[&](int col) {
                 return col == 1 ? QString("Total taux") : col == montant ? QString::number(total(col)) : QString();
             },
             [&](int col) { return col == montant && total(col) != 100 ? QColor(Qt::red) : QColor(); }});
        QCOMPARE(grid->footerLineCount(), 1); // no summary: only the owner's line
        QCOMPARE(grid->footerLineText(0, "titre"), QString("Total taux"));
        // With a point, not a comma: the owner's text is shown as given and does not pass through
        // the column's format.
        QCOMPARE(grid->footerLineText(0, "montant"), QString("155.75"));
        QCOMPARE(grid->footerLineColor(0, "montant"), QColor(Qt::red));
        grid->setColumnFilter("titre", {FilterOp::Equals, "Boléro", {}});
        QCOMPARE(grid->footerLineText(0, "montant"), QString("100"));
        // The total is now exactly 100, the one value the colour function leaves uncoloured.
        QVERIFY(!grid->footerLineColor(0, "montant").isValid());
        grid->setFooterSummary("montant", SummaryKind::Count);
        QCOMPARE(grid->footerLineCount(), 2); // the summaries come first
        // The same call as before now reads the summaries: the owner's line has moved from 0 to 1.
        QCOMPARE(grid->footerLineText(0, "montant"), QString("Nb : 1"));
        QCOMPARE(grid->footerLineText(1, "montant"), QString("100"));
    }

    void ownerTakesTheTotalsMenu()
    {
        QList<QPair<int, bool>> asked;
        // Once a handler is set, a right click on a total calls it with the column and whether the
        // total belongs to a group.
        grid->setSummaryMenuHandler([&](int col, bool groupFooter, const QPoint&) {
            asked.append({col, groupFooter});
        });
        grid->setGroupField("editeur");
        grid->setGroupFootersVisible(true);
        grid->setFooterVisible(true);
        // Lets the view lay out the new groups before positions are asked of it.
        QCoreApplication::processEvents();
        QTreeView* v = grid->view();
        // Group 0 is Durand; its three works take rows 0 to 2, so row 3 is its footer, here in the
        // montant column.
        const QModelIndex footer = grid->gridModel()->index(3, 3, grid->gridModel()->index(0, 0));
        v->scrollTo(footer);
        const QPoint at = v->visualRect(footer).center();
        // Sent to the viewport in its own coordinates, as the view finds the cell under the
        // pointer from there.
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, v->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(v->viewport(), &e);
        // Exactly one call, for column 3 and marked as a group's footer.
        QCOMPARE(asked, (QList<QPair<int, bool>>{{3, true}}));
    }

    void doubleClickOnGroupRow()
    {
        QSignalSpy groups(grid.get(), &DataGrid::groupDoubleClicked);
        QSignalSpy cells(grid.get(), &DataGrid::cellDoubleClicked);
        grid->setGroupField("editeur");
        QCoreApplication::processEvents();
        QTreeView* v = grid->view();
        // Groups are in order of their value: Durand, Heugel, Salabert.
        const QModelIndex heugel = grid->gridModel()->index(1, 0);
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(heugel).center());
        QCOMPARE(groups.size(), 1);
        // The signal carries the group's value, not its caption "Éditeur : Heugel (1)".
        QCOMPARE(groups.first().first(), QVariant("Heugel"));
        QCOMPARE(cells.size(), 0);
        // Heugel's only work. It can be clicked only if the double click above left the group
        // open, since a row under a closed group has no rectangle.
        const QModelIndex pavane = grid->gridModel()->index(0, 1, heugel);
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(pavane).center());
        QCOMPARE(cells.size(), 1);
        // The source row of Pavane, not its row 0 inside the group.
        QCOMPARE(cells.first().first().toInt(), 3);
    }

    void sumIsOfferedOnlyForNumbers()
    {
        // titre holds texts, so its menu must not let a sum be chosen.
        std::unique_ptr<QMenu> menu(grid->createSummaryMenu(grid->columnOfField("titre"), false, nullptr));
        for (QAction* a : menu->actions())
            if (a->text() == summaryCaption(SummaryKind::Sum))
                QVERIFY(!a->isEnabled());
    }

    void groupsAndGroupFooters()
    {
        grid->setGroupField("editeur");
        grid->setGroupFootersVisible(true);
        grid->setGroupSummary("montant", SummaryKind::Sum);
        grid->setGroupSummary("titre", SummaryKind::Count);
        QCOMPARE(grid->groupCount(), 3);
        QCOMPARE(grid->groupKey(0), QVariant("Durand"));
        // 100 + 30 + 5.25, the three Durand works.
        QCOMPARE(grid->groupSummaryValue(0, "montant"), QVariant(135.25));
        QCOMPARE(grid->groupSummaryValue(1, "titre"), QVariant(qint64(1))); // Heugel
        // The group's one amount is missing: the sum is null, not zero.
        QCOMPARE(grid->groupSummaryValue(1, "montant"), QVariant());
        // The tree shows group rows, then each group's rows and its footer.
        GridModel* m = grid->gridModel();
        QCOMPARE(m->rowCount(), 3);
        const QModelIndex durand = m->index(0, 0);
        // Three works and the footer; the count in the group's caption leaves the footer out.
        QCOMPARE(m->rowCount(durand), 4);
        QCOMPARE(m->data(durand).toString(), QString("Éditeur : Durand (3)"));
        const QModelIndex footer = m->index(3, grid->columnOfField("montant"), durand);
        QCOMPARE(m->kindOf(footer), GridModel::NodeKind::GroupFooter);
        QCOMPARE(m->data(footer).toString(), QString("Σ 135,25"));
        // A filter regroups what is left.
        grid->setColumnFilter("montant", {FilterOp::Greater, "25", {}});
        // Only 100 and 30 are above 25, both from Durand: groups left without a row disappear, and
        // the sum becomes 130.
        QCOMPARE(grid->groupCount(), 1);
        QCOMPARE(grid->groupSummaryValue(0, "montant"), QVariant(130.0));
    }

    // Qt's own checks of a model's answers, through every change of shape.
    void treeModelHoldsTogether()
    {
        // Made before the changes so that it hears the model's signals for each of them; a wrong
        // answer fails the test, which is why no comparison follows.
        QAbstractItemModelTester tester(grid->gridModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid->setGroupFields({"editeur", "barre"});
        grid->setGroupFootersVisible(true);
        grid->setColumnFilter("titre", {FilterOp::Contains, "e", {}});
        grid->sortBy("montant", Qt::DescendingOrder);
        // Each master row can now open on an empty table, which adds another kind of child to the
        // tree.
        grid->setDetail([](const QVariant&) { return std::make_unique<MemTable>(); }, {});
        works.moveTo(0);
        works.deleteRecord();
        works.append();
        works.setValue("titre", "Nouvelle");
        works.post();
        // From here the shape is undone step by step, down to a closed and reopened table.
        grid->setGroupField({});
        grid->clearFilters();
        grid->setDetail({}, {});
        works.close();
        works.open();
    }

    void twoLevelsOfGroups()
    {
        MemTable rates;
        rates.addField("contrat", FieldType::String);
        rates.addField("condition", FieldType::String);
        rates.addField("taux", FieldType::Float);
        rates.open();
        rates.appendRow({"Contrat B", "France", 50.0});
        rates.appendRow({"Contrat A", "Monde", 100.0});
        rates.appendRow({"Contrat B", "Monde", 25.0});
        rates.appendRow({"Contrat B", "France", 50.0});
        // Declared after its table, so destroyed first. It is given no columns: captions are the
        // field names, and taux is column 2.
        DataGrid g;
        g.setDataSet(&rates);
        g.setGroupFields({"contrat", "condition"});
        g.setGroupFootersVisible(true);
        g.setGroupSummary("taux", SummaryKind::Sum);
        g.show();
        GridModel* m = g.gridModel();
        QCOMPARE(m->rowCount(), 2);
        // Contrat A sorts first although a row of B comes first in the data.
        const QModelIndex b = m->index(1, 0);
        QCOMPARE(m->data(b).toString(), QString("contrat : Contrat B (3)"));
        QCOMPARE(m->rowCount(b), 3); // France, Monde, the footer of B
        const QModelIndex france = m->index(0, 0, b);
        QCOMPARE(m->kindOf(france), GridModel::NodeKind::Group);
        QCOMPARE(m->data(france).toString(), QString("condition : France (2)"));
        QCOMPARE(m->rowCount(france), 3); // two rows and the footer
        QCOMPARE(m->parent(m->index(1, 0, france)), france);
        QCOMPARE(m->parent(france), b);
        // 50 + 50; without a display format the sum shows no decimals.
        QCOMPARE(m->data(m->index(2, 2, france)).toString(), QString("Σ 100"));
        // 50 + 25 + 50: the outer footer takes in the rows of both its inner groups.
        QCOMPARE(m->data(m->index(2, 2, b)).toString(), QString("Σ 125"));
        QCOMPARE(g.view()->isExpanded(france), true);
        // The current row is found inside its groups.
        rates.moveTo(2);
        // Source row 2 is Contrat B, Monde: its parent is the inner group, whose parent is B.
        QCOMPARE(g.view()->currentIndex().parent().parent(), b);
        QCOMPARE(g.layout().groupFields, (QStringList{"contrat", "condition"}));
    }

    void currentRowFollowsBothWays()
    {
        works.moveTo(2);
        QCOMPARE(grid->currentSourceRow(), 2);
        grid->sortBy("montant", Qt::DescendingOrder);
        QCOMPARE(grid->currentSourceRow(), 2); // the same row, elsewhere
        // Sorted downward, the top row is Boléro, source row 0; choosing it in the view must move
        // the data set from row 2.
        const QModelIndex first = grid->gridModel()->index(0, 1);
        grid->view()->setCurrentIndex(first);
        QCOMPARE(works.recNo(), 0); // 100,00 is first
    }

    // A program walking the data set moves the view once, where it stops.
    void walkingTheDataSetMovesTheViewOnce()
    {
        // Created before the walk, so that a move made at any step would be counted.
        QSignalSpy moves(grid->view()->selectionModel(), &QItemSelectionModel::currentChanged);
        for (works.first(); !works.eof(); works.next()) {}
        // The five steps only leave a move pending; the event loop then makes a single one, to the
        // last row.
        QCOMPARE(moves.size(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(moves.size(), 1);
        QCOMPARE(grid->view()->currentIndex().row(), 4);
        works.moveTo(1);
        QCOMPARE(grid->currentSourceRow(), 1); // asking the grid brings it there at once
    }

    void editingGoesThroughTheEditCycle()
    {
        GridModel* m = grid->gridModel();
        // Pavane, whose amount is missing, while the data set stands on another row.
        const QModelIndex cell = m->index(3, grid->columnOfField("montant"));
        // One call has to move the data set to row 3, put it in edit and write the value into the
        // edit buffer, as the checks below show.
        QVERIFY(m->setData(cell, 42.0));
        QCOMPARE(works.state(), MemTable::State::Edit);
        QCOMPARE(works.recNo(), 3);
        QCOMPARE(m->data(cell).toString(), QString("42,00"));               // shown from the edit buffer
        QVERIFY(!m->setData(m->index(3, grid->columnOfField("idoeu")), 1)); // read-only column
        QCoreApplication::processEvents();                                  // the view has followed to row 3
        QCOMPARE(grid->view()->currentIndex().row(), 3);
        grid->view()->setCurrentIndex(m->index(0, 0)); // leaving the row posts it
        QCOMPARE(works.state(), MemTable::State::Browse);
        // The value is in the table itself only now that the row is posted.
        QCOMPARE(works.valueAt(3, 3), QVariant(42.0));
    }

    // A column may be edited on some rows only, and show its check box on
    // some rows only.
    void perRowEditingAndCheckBoxes()
    {
        std::vector<GridColumn> cols = workColumns();
        cols.push_back({"barre", "Barré", {}, 50, true, {}, {}, false, {}});
        // Editable only where the amount is above 10. A missing amount converts to 0, so row 3 is
        // refused.
        cols.back().editableAt = [this](int row) { return works.valueAt(row, 3).toDouble() > 10; };
        cols.back().checkBoxAt = [](int row) { return row != 4; };
        grid->setColumns(cols);
        GridModel* m = grid->gridModel();
        const int c = grid->columnOfField("barre");
        QVERIFY(m->flags(m->index(0, c)) & Qt::ItemIsEditable);    // 100
        QVERIFY(!(m->flags(m->index(3, c)) & Qt::ItemIsEditable)); // no amount
        // Refused by the write itself too, not just shown as not editable by the flags.
        QVERIFY(!m->setData(m->index(3, c), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(m->setData(m->index(0, c), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(works.value(u"barre"), QVariant(true));
        // Gymnopédie, the one work whose barre is true.
        QCOMPARE(m->data(m->index(1, c), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(!m->data(m->index(4, c), Qt::CheckStateRole).isValid()); // no box
        QVERIFY(!(m->flags(m->index(4, c)) & Qt::ItemIsUserCheckable));
        // Drops the pending edit of row 0, so the table is left in browse state.
        works.cancel();
    }

    // The navigator's Insert: the new row shows last, takes what is typed,
    // and takes its place in the data set when posted.
    void insertedRowIsShownAndEdited()
    {
        GridModel* m = grid->gridModel();
        works.moveTo(1);
        works.insert();
        // The row counts as soon as it is begun, before anything is posted.
        QCOMPARE(grid->rowCount(), 6);
        QCOMPARE(grid->view()->currentIndex().row(), 5);
        const int titre = grid->columnOfField("titre");
        QVERIFY(m->setData(m->index(5, titre), "Ondine"));
        QCOMPARE(works.state(), MemTable::State::Insert);
        QCOMPARE(works.value("titre"), QVariant("Ondine"));
        QCOMPARE(m->data(m->index(5, titre)).toString(), QString("Ondine"));
        works.post();
        QCOMPARE(grid->rowCount(), 6);
        // Gymnopédie, which was row 1, is pushed to row 2; the grid's order follows once the row
        // is posted.
        QCOMPARE(works.valueAt(1, 1), QVariant("Ondine")); // inserted before the row that was current
        QCOMPARE(m->data(m->index(1, titre)).toString(), QString("Ondine"));
        QCOMPARE(grid->currentSourceRow(), 1);

        works.append();
        QCOMPARE(grid->rowCount(), 7);
        works.cancel();
        QCOMPARE(grid->rowCount(), 6);
        // A cancelled append leaves no trace: the last row is La mer again, at 5 because Ondine
        // was added.
        QCOMPARE(m->data(m->index(5, titre)).toString(), QString("La mer"));
    }

    // A lookup list that goes before its grid (a window closed after the
    // data module) is forgotten: binding the grid again reaches nothing.
    void lookupListDestroyedFirst()
    {
        auto publishers = std::make_unique<MemTable>();
        publishers->addField("code", FieldType::String);
        publishers->addField("nom", FieldType::String);
        publishers->open();
        publishers->appendRow({"Durand", "Éditions Durand & Cie"});
        std::vector<GridColumn> cols = workColumns();
        // Column 2, editeur, holds a code: the list is searched on "code" and shows "nom" instead.
        cols[2].lookup = {publishers.get(), "code", {"nom"}};
        grid->setColumns(cols);
        GridModel* m = grid->gridModel();
        QCOMPARE(m->data(m->index(0, 2)).toString(), QString("Éditions Durand & Cie"));
        publishers.reset();
        // Unbinding and binding again makes the grid go over its columns' lists, one of which no
        // longer exists.
        grid->setDataSet(nullptr);
        grid->setDataSet(&works);
        QCOMPARE(m->data(m->index(0, 2)).toString(), QString("Durand")); // the key itself, without its list
    }

    // A look-up made while its list empties, before the list says its rows
    // are gone (a window repainting on the list's change of state), finds
    // no row rather than one the list no longer holds.
    void lookupWhileItsListEmpties()
    {
        MemTable publishers;
        publishers.addField("code", FieldType::String);
        publishers.addField("nom", FieldType::String);
        publishers.open();
        publishers.appendRow({"Heugel", "Heugel et Cie"});
        publishers.appendRow({"Durand", "Éditions Durand & Cie"});
        std::vector<GridColumn> cols = workColumns();
        cols[2].lookup = {&publishers, "code", {"nom"}};
        grid->setColumns(cols);
        GridModel* m = grid->gridModel();
        // A first look-up finds Durand at row 1 of the list; that place must not be used once the
        // list is emptying.
        QCOMPARE(m->data(m->index(0, 2)).toString(), QString("Éditions Durand & Cie"));
        QStringList seen;
        // The slot runs inside close(), so the cell is read at the very moment the list is
        // changing.
        connect(&publishers, &db::DataSet::stateChanged, this, [&] { seen << m->data(m->index(0, 2)).toString(); });
        publishers.close();
        // One change of state, and an empty text at that moment.
        QCOMPARE(seen, QStringList{QString()});
        QCOMPARE(m->data(m->index(0, 2)).toString(), QString());
    }

    void lookupColumnShowsTheListText()
    {
        MemTable publishers;
        publishers.addField("code", FieldType::String);
        publishers.addField("nom", FieldType::String);
        publishers.open();
        publishers.appendRow({"Durand", "Éditions Durand & Cie"});
        publishers.appendRow({"Heugel", "Heugel et Cie"});
        std::vector<GridColumn> cols = workColumns();
        cols[2].lookup = {&publishers, "code", {"nom"}};
        grid->setColumns(cols);
        GridModel* m = grid->gridModel();
        QCOMPARE(m->data(m->index(0, 2)).toString(), QString("Éditions Durand & Cie"));
        QCOMPARE(m->data(m->index(1, 2)).toString(), QString()); // Salabert is not in the list
        // The edit role gives the stored key, the display role the list's text.
        QCOMPARE(m->data(m->index(0, 2), Qt::EditRole), QVariant("Durand"));
        publishers.moveTo(1);
        publishers.edit();
        publishers.setValue("nom", "Au Ménestrel");
        // Set up before the post, so that it catches the repaint the changed list asks of the
        // grid.
        QSignalSpy repaint(m, &QAbstractItemModel::dataChanged);
        publishers.post();
        QVERIFY(!repaint.isEmpty());
        QCOMPARE(m->data(m->index(3, 2)).toString(), QString("Au Ménestrel")); // the list changed

        // Its editor is a lookup combo on the list, deaf to the wheel.
        grid->view()->setCurrentIndex(m->index(0, 2));
        grid->view()->edit(m->index(0, 2));
        auto* combo = grid->view()->findChild<LookupCombo*>();
        QVERIFY(combo);
        QCOMPARE(combo->keyValue(), QVariant("Durand"));
        // One notch down, which would take an ordinary combo box from Durand to the next entry,
        // Heugel.
        QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(combo, &wheel);
        QCOMPARE(combo->keyValue(), QVariant("Durand"));
        combo->setCurrentIndex(1);
        grid->view()->setCurrentIndex(m->index(1, 2)); // the editor commits on leaving
        // The key goes into the table, not the text "Au Ménestrel" that the combo shows for it.
        QCOMPARE(works.valueAt(0, 2), QVariant("Heugel"));
    }

    void selectedKeysInGridOrder()
    {
        // Rows 12, 5 and 40 picked in another order than the grid's.
        grid->selectSourceRows({2, 0, 1});
        QCOMPARE(grid->selectedKeys(), (QVariantList{12, 5, 40}));
        grid->sortBy("idoeu");
        QCOMPARE(grid->selectedKeys(), (QVariantList{5, 12, 40})); // the selection survives the sort
        grid->view()->clearSelection();
        QVERIFY(grid->selectedKeys().isEmpty());
    }

    void ctrlClicksSelectSeveralRows()
    {
        QTreeView* v = grid->view();
        auto rowPoint = [&](int r) { return v->visualRect(grid->gridModel()->index(r, 1)).center(); };
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, rowPoint(4));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(1));
        // The control key adds to the selection; work 9 was clicked first but stands lower, so it
        // comes second.
        QCOMPARE(grid->selectedKeys(), (QVariantList{5, 9}));
    }

    void incrementalSearch()
    {
        // Read-only, so the letters cannot go into an editor.
        grid->setReadOnly(true);
        // The search runs in the current column, here titre.
        grid->view()->setCurrentIndex(grid->gridModel()->index(0, 1));
        grid->view()->setFocus();
        QTest::keyClicks(grid->view(), "cla");
        // The data set has moved as well, not just the view's highlight.
        QCOMPARE(works.text("titre"), QString("Clair de lune"));
    }

    void rowStyles()
    {
        StyleRule struck;
        // With no value given, the rule applies where the Boolean is true; with no target field,
        // it styles the whole row.
        struck.field = "barre";
        struck.style.strikeOut = true;
        StyleRule durand;
        durand.field = "editeur";
        durand.value = "Durand";
        durand.targetField = "titre";
        durand.style.background = Qt::yellow;
        PaintCounter counter;
        grid->view()->viewport()->installEventFilter(&counter);
        // Lets the paints still due from showing the grid go by, so that those counted afterwards
        // come from the new rules.
        QTest::qWait(20);
        counter.paints = 0;
        grid->setStyleRules({struck, durand});
        QTRY_VERIFY(counter.paints > 0); // the rows on screen take the new rules
        GridModel* m = grid->gridModel();
        const int titre = grid->columnOfField("titre"), montant = grid->columnOfField("montant");
        // Row 1 is struck out in the montant column although the rule reads barre, which has no
        // column.
        QVERIFY(m->data(m->index(1, montant), Qt::FontRole).value<QFont>().strikeOut());
        QVERIFY(!m->data(m->index(0, montant), Qt::FontRole).isValid());
        QCOMPARE(m->data(m->index(0, titre), Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
        QVERIFY(!m->data(m->index(0, montant), Qt::BackgroundRole).isValid()); // that rule is for one cell
        QVERIFY(!m->data(m->index(1, titre), Qt::BackgroundRole).isValid());
    }

    void columnChooserHidesAndShows()
    {
        QDialog* dlg = grid->showColumnChooser();
        auto* list = dlg->findChild<QListWidget*>();
        QCOMPARE(list->count(), 4);
        // Takes effect at once, with nothing to confirm, which is why the dialog needs only a
        // button to close it.
        list->item(2)->setCheckState(Qt::Unchecked);
        QVERIFY(!grid->isColumnVisible("editeur"));
        QCOMPARE(grid->visibleFields(), (QStringList{"idoeu", "titre", "montant"}));
        list->item(2)->setCheckState(Qt::Checked);
        QVERIFY(grid->isColumnVisible("editeur"));
        const QList<QAbstractButton*> buttons = dlg->findChild<QDialogButtonBox*>()->buttons();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->text(), QStringLiteral("Fermer"));
        // Turns null when the dialog is destroyed, which happens later in the event loop; hence
        // the wait.
        QPointer<QDialog> open(dlg);
        buttons.first()->click();
        QTRY_VERIFY(open.isNull()); // closed and deleted
    }

    void layoutSurvivesSaveAndRestore()
    {
        QHeaderView* h = grid->view()->header();
        // moveSection() counts places on screen, not columns, so the column is first turned into
        // its place.
        h->moveSection(h->visualIndex(grid->columnOfField("montant")), 0);
        grid->setColumnWidth("titre", 333);
        grid->setColumnVisible("editeur", false);
        grid->sortBy("montant", Qt::DescendingOrder);
        grid->setGroupField("editeur");
        grid->setGroupFootersVisible(true);
        grid->setFooterVisible(true);
        grid->setFooterSummary("montant", SummaryKind::Sum);
        grid->setGroupSummary("titre", SummaryKind::Count);
        grid->setFilterRowVisible(true);
        grid->setColumnFilter("titre", {FilterOp::Contains, "a", {}});

        QTemporaryDir dir;
        const QString file = dir.filePath("vesk.ini");
        {
            // In a block of its own: the destructor writes the settings to the file before they
            // are read back.
            QSettings s(file, QSettings::IniFormat);
            s.beginGroup("ListWorks\\vlist|default");
            grid->saveLayout(s);
        }
        DataGrid other;
        other.setDataSet(&works);
        other.setColumns(workColumns());
        QSettings s(file, QSettings::IniFormat);
        s.beginGroup("ListWorks\\vlist|default");
        other.restoreLayout(s);
        QCOMPARE(other.layout(), grid->layout());
        // montant moved to the front and editeur stayed hidden, although the rows are grouped by
        // it.
        QCOMPARE(other.visibleFields(), (QStringList{"montant", "idoeu", "titre"}));
        QCOMPARE(other.view()->header()->sectionSize(other.columnOfField("titre")), 333);
        QVERIFY(other.isFilterRowVisible());
        QCOMPARE(other.columnFilter("titre").operand, QString()); // the filter itself is not kept
        // The total of all five works, as the saved grid's filter on titre was not restored.
        QCOMPARE(other.footerText("montant"), QString("Σ 155,75"));
    }

    void restoreToleratesMissingValues()
    {
        QTemporaryDir dir;
        QSettings s(dir.filePath("vesk.ini"), QSettings::IniFormat);
        // A group without any values: restoring from it must leave the grid as it is.
        s.beginGroup("nothing here");
        grid->setFilterRowVisible(true);
        grid->restoreLayout(s);
        QVERIFY(grid->isFilterRowVisible());
        QCOMPARE(grid->visibleFields().size(), 4);
        s.setValue("ViewFilterBox", false); // the value alone, without a layout
        grid->restoreLayout(s);
        QVERIFY(!grid->isFilterRowVisible());
    }

    void layoutNamingMissingColumnsIsTolerated()
    {
        GridLayout l = grid->layout();
        // A column the grid does not have is skipped, and the others keep their order.
        l.columns.prepend({"disparue", 80, true});
        grid->applyLayout(l);
        QCOMPARE(grid->visibleFields(), (QStringList{"idoeu", "titre", "editeur", "montant"}));
    }

    void masterDetail()
    {
        QList<QVariant> asked;
        grid->setDetail(
            [&](const QVariant& key) {
                asked << key;
                auto rights = std::make_unique<MemTable>();
                rights->addField("ayantdroit", FieldType::String);
                rights->addField("part", FieldType::Float);
                rights->open();
                rights->appendRow({QString("Auteur de %1").arg(key.toInt()), 50.0});
                rights->appendRow({QString("Éditeur de %1").arg(key.toInt()), 50.0});
                return rights;
            },
            {{"ayantdroit", "Ayant droit", {}, 150, true, {}, {}, false, {}},
             {"part", "Part", {}, 60, true, {}, DisplayFormat::percent(2), false, {}}});
        QVERIFY(!grid->detailGrid(2));
        // Rows are named by source row: 2 is work 40, the only key the loader is asked for.
        grid->setDetailExpanded(2, true);
        DataGrid* detail = grid->detailGrid(2);
        QVERIFY(detail);
        QCOMPARE(asked, (QList<QVariant>{40}));
        QCOMPARE(detail->rowCount(), 2);
        QCOMPARE(detail->dataSet()->valueAt(0, 0), QVariant("Auteur de 40"));
        // The value 50 reads as 50 %: the format does not multiply by 100.
        QCOMPARE(detail->gridModel()->data(detail->gridModel()->index(1, 1)).toString(), QString("50,00 %"));
        QVERIFY(detail->isVisible());
        // A sort moves the master row; its detail stays open under it.
        grid->sortBy("idoeu");
        // Work 40 goes from third to last place, yet this is the same grid object, not a new one.
        QCOMPARE(grid->detailGrid(2), detail);
        grid->setDetailExpanded(2, false);
        QVERIFY(!grid->detailGrid(2));
        // Neither the sort nor the closing asked the loader again.
        QCOMPARE(asked.size(), 1);
    }

    // Other columns: what named the old ones by number goes with them.
    void newColumnsDropFiltersSortAndTotals()
    {
        grid->setColumnFilter("titre", {FilterOp::Contains, "o", {}});
        grid->sortBy("montant");
        grid->setFooterSummary("montant", SummaryKind::Sum);
        grid->view()->header()->moveSection(3, 0);
        std::vector<GridColumn> cols = workColumns();
        // A filter kept by column number would now search the amounts for "o".
        std::swap(cols[1], cols[3]); // montant where titre was
        grid->setColumns(cols);
        QCOMPARE(grid->rowCount(), 5);
        // Source order and all five works: both the sort and the filter are gone.
        QCOMPARE(shownKeys(*grid), (QList<int>{12, 5, 40, 7, 9}));
        QCOMPARE(grid->footerSummary("montant"), SummaryKind::None);
        QCOMPARE(grid->columnFilter("titre").operand, QString());
        // The order on screen starts afresh too, without the moved section.
        QCOMPARE(grid->visibleFields(), (QStringList{"idoeu", "montant", "editeur", "titre"}));
    }

    // Another data set with the same columns (a query opened again) keeps
    // what the user made of the grid.
    void sameColumnsOverAnotherDataSet()
    {
        grid->setColumnWidth("titre", 321);
        grid->setColumnFilter("editeur", {FilterOp::Equals, "Durand", {}});
        MemTable other;
        fillWorks(other);
        other.appendRow({99, "Ondine", "Durand", 1.0, false});
        grid->setDataSet(&other);
        // Durand's works are 12, 40, 9 and the added 99: the kept filter runs over the new rows.
        QCOMPARE(grid->rowCount(), 4);
        QCOMPARE(grid->columnFilter("editeur").operand, QString("Durand"));
        QCOMPARE(grid->view()->header()->sectionSize(grid->columnOfField("titre")), 321);
        // The grid lives until cleanup(), longer than the local table, so it is bound back first.
        grid->setDataSet(&works);
    }

    void dataSetChangesReachTheGrid()
    {
        grid->sortBy("idoeu");
        works.moveTo(0);
        works.deleteRecord(); // 12
        QCOMPARE(shownKeys(*grid), (QList<int>{5, 7, 9, 40}));
        works.append();
        works.setValue("idoeu", 1);
        works.setValue("titre", "Nouvelle");
        works.post();
        // Appended at the end of the table, the new work takes its sorted place at the top once
        // posted.
        QCOMPARE(shownKeys(*grid), (QList<int>{1, 5, 7, 9, 40}));
        QCOMPARE(grid->currentSourceRow(), works.recNo());
        works.close();
        works.open();
        // Closing a MemTable drops its rows, and the reopened table leaves the grid empty.
        QCOMPARE(grid->rowCount(), 0);
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included after it.
VESK_GUI_TEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
