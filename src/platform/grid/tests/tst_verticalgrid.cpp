/*
 * Checks a tree-based grid of named rows and a look-up combo against small in-memory tables, with
 * no database involved. The fill helpers build the tables, and each test then makes its own grid
 * or combo, so no state passes from one test to another. The grid is tried unbound, where it holds
 * values itself, and bound to a table, where moves of the current row reach the display and edits
 * travel back as a table edit. Reads come either straight after a move, through calls that bring
 * the display up to date, or after the event loop has run.
 */
#include "platform/db/MemTable.h"
#include "platform/grid/LookupCombo.h"
#include "platform/grid/VerticalGrid.h"
#include "testsupport/TestMain.h"

#include <QAbstractItemView>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

using namespace vesk;
using namespace vesk::grid;
using vesk::db::FieldType;
using vesk::db::MemTable;

// Lets the enum travel through the QVariant-based test columns. The macro has to stand at global
// scope, before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(vesk::grid::VerticalGrid::GridLines)

namespace {
// The values in each row follow the order of the addField calls. The row order matters too: Heugel
// comes second, and a test picks it by index 1.
void fillCompanies(MemTable& t)
{
    t.addField("idsociete", FieldType::Integer);
    t.addField("nom", FieldType::String);
    t.addField("ville", FieldType::String);
    t.open();
    t.appendRow({3, "Durand", "Paris"});
    t.appendRow({8, "Heugel", "Lyon"});
}

// Tests rely on the first row being current afterwards. The second row has nulls for company,
// duration and date, so moving to it shows how empty values appear. idsociete is column 2, counted
// from zero, which a later valueAt call uses.
void fillWork(MemTable& t)
{
    t.addField("idoeu", FieldType::Integer);
    t.addField("titrelong", FieldType::String);
    t.addField("idsociete", FieldType::Integer);
    t.addField("duree", FieldType::Float);
    t.addField("created", FieldType::Date);
    t.addField("inedite", FieldType::Boolean);
    t.open();
    t.appendRow({1, "Boléro", 3, 15.5, QDate(1928, 11, 22), false});
    t.appendRow({2, "Pavane", QVariant(), QVariant(), QVariant(), true});
}

// A wheel turn over a widget; true when someone took it.
bool wheelTaken(QWidget* w)
{
    // A delta of -120 is one notch downwards. Qt offers an ignored wheel event to the parent
    // widgets as well, so true does not tell which widget took it; callers therefore also check
    // that the value stayed the same.
    QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
    return e.isAccepted();
}
} // namespace

// The vertical grid of the record sheets and search panels, its height
// rules, and the lookup combo.
class TestVerticalGrid : public QObject {
    Q_OBJECT

    // Search panel: two simple rows, three advanced ones (tag 1), one of
    // them in a category.
    static void fillPanel(VerticalGrid& g)
    {
        g.addRow({"ESearchTitle", "Titre", {}, RowEditor::Text, 0, false, {}, {}, {}});
        g.addRow({"ESearchCode", "Code", {}, RowEditor::Text, 0, false, {}, {}, {}});
        g.addRow({"ESearchCotage", "N° cotage", {}, RowEditor::Text, 1, false, {}, {}, {}});
        // The category carries tag 1 like the row inside it and counts as a row itself: all rows
        // make five, the untagged ones two.
        QTreeWidgetItem* cat = g.addCategory("Dates", true, 1);
        g.addRow(
            {"ESearchCreatedSince", "Créées entre le...", {}, RowEditor::Date, 1, false, {}, {}, QDate(1900, 1, 1)},
            cat);
    }

private Q_SLOTS:
    // Qt Test pairs this with fitHeight by the _data suffix and runs that test once for each row
    // added here.
    void fitHeight_data()
    {
        QTest::addColumn<VerticalGrid::GridLines>("lines");
        QTest::addColumn<int>("lineWidth");
        QTest::addColumn<bool>("simple");
        QTest::addColumn<int>("shownRows");
        using L = VerticalGrid::GridLines;
        // height = rows × (20 + h) + 2w + h, h = w only with horizontal lines
        QTest::newRow("both lines, all rows") << L::Both << 1 << false << 5;
        // 2 × (20 + 1) + 2 × 1 + 1 = 45.
        QTest::newRow("both lines, simple") << L::Both << 1 << true << 2;
        // 5 × (20 + 3) + 2 × 3 + 3 = 124; the width counts in each row, in the frame and once more
        // as h.
        QTest::newRow("horizontal, thick") << L::Horizontal << 3 << false << 5;
        // h is 0 here, so the width counts only in the frame: 5 × 20 + 2 × 2 = 104.
        QTest::newRow("vertical only: no row lines") << L::Vertical << 2 << false << 5;
        QTest::newRow("no lines") << L::None << 1 << true << 2;
    }

    void fitHeight()
    {
        QFETCH(VerticalGrid::GridLines, lines);
        QFETCH(int, lineWidth);
        QFETCH(bool, simple);
        QFETCH(int, shownRows);
        VerticalGrid g;
        fillPanel(g);
        g.setGridLines(lines);
        g.setGridLineWidth(lineWidth);
        g.setDefaultRowHeight(20);
        // The grid must be on screen, or the scroll bar check at the end would pass whatever the
        // height, since a child of a hidden window is never visible.
        g.show();
        if (simple)
            HideTaggedRows(&g);
        else
            ShowAllRows(&g);
        QCOMPARE(g.shownRows().size(), shownRows);
        const int h =
            (lines == VerticalGrid::GridLines::Horizontal || lines == VerticalGrid::GridLines::Both) ? lineWidth : 0;
        QCOMPARE(g.height(), shownRows * (20 + h) + 2 * lineWidth + h);
        // The rows fit exactly: nothing to scroll.
        QCoreApplication::processEvents();
        QVERIFY(!g.verticalScrollBar()->isVisible());
    }

    void collapsedCategoryHidesItsRows()
    {
        VerticalGrid g;
        fillPanel(g);
        g.setDefaultRowHeight(20);
        ShowAllRows(&g);
        const int open = g.height();
        // Collapsing takes one row out of the height: 20 for the row plus 1 for its line, hence
        // the 21 below.
        g.rowItem("ESearchCreatedSince")->parent()->setExpanded(false);
        FitVerticalGridHeight(&g);
        QCOMPARE(g.height(), open - 21);
    }

    void hiddenRowsKeepTheirValues()
    {
        VerticalGrid g;
        fillPanel(g);
        // No data set is bound, so the value has to live in the grid, and hiding the row must not
        // drop it.
        QVERIFY(g.setValue("ESearchCotage", "12A"));
        HideTaggedRows(&g);
        QVERIFY(!g.isRowVisible("ESearchCotage"));
        QVERIFY(g.isRowVisible("ESearchTitle"));
        QCOMPARE(g.value("ESearchCotage"), QVariant("12A"));
        QCOMPARE(g.value("ESearchCreatedSince"), QVariant(QDate(1900, 1, 1)));
        QCOMPARE(g.displayText("ESearchCreatedSince"), QString("01/01/1900"));
        ShowAllRows(&g);
        QVERIFY(g.isRowVisible("ESearchCotage"));
    }

    void boundRowsFollowTheCurrentRowAndEdit()
    {
        MemTable companies, work;
        fillCompanies(companies);
        fillWork(work);
        VerticalGrid g;
        g.addRow({"titre", "Titre", "titrelong", RowEditor::Text, 0, false, {}, {}, {}});
        g.addRow({"societe",
                  "Société",
                  "idsociete",
                  RowEditor::Lookup,
                  0,
                  false,
                  {},
                  {&companies, "idsociete", {"nom"}},
                  {}});
        g.addRow({"duree", "Durée", "duree", RowEditor::Number, 0, false, DisplayFormat::number(2), {}, {}});
        g.addRow({"created", "Créée le", "created", RowEditor::Date, 0, true, {}, {}, {}});
        g.addRow({"inedite", "Inédite", "inedite", RowEditor::Check, 0, false, {}, {}, {}});
        g.setDataSet(&work);
        QCOMPARE(g.displayText("titre"), QString("Boléro"));
        QCOMPARE(g.displayText("societe"), QString("Durand"));
        QCOMPARE(g.displayText("duree"), QString("15,50"));
        QCOMPARE(g.displayText("created"), QString("22/11/1928"));
        QCOMPARE(g.rowItem("inedite")->checkState(1), Qt::Unchecked);
        work.next();
        QCOMPARE(g.displayText("titre"), QString("Pavane"));
        QCOMPARE(g.displayText("societe"), QString());
        QCOMPARE(g.rowItem("inedite")->checkState(1), Qt::Checked);

        // A check box click and a typed value go through edit and setValue.
        g.rowItem("inedite")->setCheckState(1, Qt::Unchecked);
        QCOMPARE(work.state(), MemTable::State::Edit);
        QCOMPARE(work.value("inedite"), QVariant(false));
        // The key is what gets stored; the text shown is looked up from it in the companies table.
        QVERIFY(g.setValue("societe", 8));
        QCOMPARE(g.displayText("societe"), QString("Heugel"));
        // Cancelling undoes both edits at once, the check box and the company, and the grid must
        // show the row's old values again.
        work.cancel();
        QCOMPARE(g.rowItem("inedite")->checkState(1), Qt::Checked);
        QCOMPARE(g.displayText("societe"), QString());
        // No editor for a read-only row.
        g.show();
        g.setCurrentItem(g.rowItem("created"), 1);
        g.editItem(g.rowItem("created"), 1);
        QVERIFY(!g.findChild<QDateEdit*>());
    }

    void aWalkThroughTheDataSetShowsWhereItStops()
    {
        MemTable work;
        fillWork(work);
        VerticalGrid g;
        g.addRow({"titre", "Titre", "titrelong", RowEditor::Text, 0, false, {}, {}, {}});
        g.setDataSet(&work);
        // The spy is created after setDataSet, so the first display is not counted. With one row
        // in the grid, one refresh gives one signal.
        QSignalSpy shown(&g, &QTreeWidget::itemChanged);
        for (work.first(); !work.eof(); work.next()) {}
        QCOMPARE(shown.size(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(g.rowItem("titre")->text(1), QString("Pavane"));
        work.first();
        QCOMPARE(g.displayText("titre"), QString("Boléro")); // asking shows it at once
    }

    void editorsIgnoreTheWheel()
    {
        MemTable work;
        fillWork(work);
        VerticalGrid g;
        g.addRow({"duree", "Durée", "duree", RowEditor::Number, 0, false, DisplayFormat::number(2), {}, {}});
        g.setDataSet(&work);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.setCurrentItem(g.rowItem("duree"), 1);
        g.editItem(g.rowItem("duree"), 1);
        auto* spin = g.findChild<QDoubleSpinBox*>();
        QVERIFY(spin);
        // 15.5 is exact in binary, so comparing the doubles directly is sound.
        QCOMPARE(spin->value(), 15.5);
        QVERIFY(wheelTaken(spin));
        QCOMPARE(spin->value(), 15.5);
    }

    void lookupCombo()
    {
        MemTable companies;
        fillCompanies(companies);
        LookupCombo combo;
        combo.setSource(&companies, "idsociete", {"nom", "ville"});
        QCOMPARE(combo.shownText(), QString());
        QVERIFY(combo.keyValue().isNull());
        // The drop-down lists name and town, but the box shows only the first list field.
        combo.setKeyValue(8);
        QCOMPARE(combo.shownText(), QString("Heugel"));
        QCOMPARE(combo.keyValue(), QVariant(8));
        combo.setKeyValue(99); // not in the list
        QCOMPARE(combo.shownText(), QString());
        // Durand is the first entry, so a downward notch has a next entry to move to and a change
        // of key would show.
        combo.setKeyValue(3);
        QVERIFY(wheelTaken(&combo));
        QCOMPARE(combo.keyValue(), QVariant(3));           // the wheel changed nothing
        QCOMPARE(combo.view()->model()->columnCount(), 2); // both list fields in the drop-down
    }

    void lookupComboBoundToAField()
    {
        MemTable companies, work;
        fillCompanies(companies);
        fillWork(work);
        LookupCombo combo;
        combo.setSource(&companies, "idsociete", {"nom"});
        combo.bindField(&work, "idsociete");
        QCOMPARE(combo.shownText(), QString("Durand"));
        work.next();
        QCOMPARE(combo.shownText(), QString());
        QCOMPARE(work.state(), MemTable::State::Browse); // showing is not editing
        // The current row holds a null company, so index 1 is a real change and must start an edit
        // by itself.
        combo.setCurrentIndex(1);                        // the user picks Heugel
        QCOMPARE(work.state(), MemTable::State::Edit);
        QCOMPARE(work.value("idsociete"), QVariant(8));
        work.post();
        // Row 1 is the second row, counted from zero: the choice went into the row moved to.
        QCOMPARE(work.valueAt(1, 2), QVariant(8));
    }
};

VESK_GUI_TEST_MAIN(TestVerticalGrid)
#include "tst_verticalgrid.moc"
