// The list frame driven offscreen: the create button and the navigator,
// filter, sort, totals, selection, row styles, the typed export and the
// layout that survives closing and reopening per template.
#include "lists/frameSmartList.h"
#include "platform/db/Query.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "shell/Ravav32.h"
#include "shell/Utils_Registry.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace vesk;

// The tests share one database and one connection, and each builds its own frames. Several count
// on exactly four works and on no saved layout, so a test that adds a row or saves a layout for
// its own checks removes it again at its end.
class TestSmartListFrame : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after the database so that it is destroyed first.
    std::unique_ptr<db::Connection> m_conn;
    // Two templates with the same fields; the second shows that a layout saved for one does not
    // appear in the other.
    int m_tpl = 0, m_other = 0;
    QList<int> m_ids;     // works in order of insertion
    QList<int> m_buttons; // navigator numbers the owner received

    // Stores a template and one ltfields row for each name, and returns the new template's id. The
    // key idoeu is not among the names the tests pass; it comes into the list through the
    // catalogue, as the header in typedExport shows.
    int addTemplate(const QString& name, const QStringList& names)
    {
        db::Query q(*m_conn, QStringLiteral("INSERT INTO listtemplates(name,maintable,virtualtablename) "
                                            "VALUES (:n,'oeu','oeu') RETURNING idlisttemplate"));
        q.setParam("n", name);
        // open() rather than exec(), because RETURNING hands back a row to read the id from.
        q.open();
        const int id = q.value(0).toInt();
        for (const QString& f : names) {
            db::Query l(*m_conn, QStringLiteral("INSERT INTO ltfields(idlisttemplate,fieldname) VALUES (:id,:f)"));
            l.setParam("id", id);
            l.setParam("f", f);
            l.exec();
        }
        return id;
    }
    // Plays the owner's field callback: three names become computed expressions, and others pass
    // unchanged. Each expression keeps its alias, since the column is found by that name
    // afterwards. List_Highlight1 stands in neither the catalogue nor a template, so it is the
    // frame that asks for it.
    static void styleFields(TfrmSmartList&, QString& n)
    {
        if (n == QLatin1String("barre"))
            n = QStringLiteral("(o.titrelong='Beta') AS barre");
        else if (n == QLatin1String("faute"))
            n = QStringLiteral("(o.fraisengages IS NULL) AS faute");
        else if (n == QLatin1String("List_Highlight1"))
            n = QStringLiteral("(o.titrelong='Gamma') AS List_Highlight1");
    }
    // The catalogue names only the key and the title; fraisengages and interprete come from the
    // template alone. The title carries two style fields, barre and faute, whose effects rowStyles
    // checks.
    static TSLTable catalogue()
    {
        TSLTable t;
        AddSLField(t, TSLField::create(QStringLiteral("idoeu"), {}, {}, true));
        AddSLField(t, TSLField::createFull(QStringLiteral("titrelong"), {}, {}, QStringLiteral("barre"), {}, {},
                                           QStringLiteral("faute"), false, false));
        return t;
    }
    // Opens the list as an owner would and records the navigator numbers it receives. With done
    // true the owner claims the action and the frame does nothing more; with false the frame
    // carries out its own. The lambda copies done, as it runs long after this method has returned.
    void setup(TfrmSmartList& f, int tpl, bool done = true)
    {
        f.SetupList(
            tpl, catalogue(), QStringLiteral("o"), RegistryPrefix + QStringLiteral("\\FListWorks"), styleFields, {},
            [this, done](TfrmSmartList&, int b, bool& d) {
                m_buttons << b;
                d = done;
            },
            {}, {}, QStringLiteral("dbWorks"), {}, false);
    }
    // Finds a work's row in the data set, not its position in the grid, or -1 if absent. Sorting
    // and filtering change the position, so callers translate with sourceRowAt() or
    // indexOfSourceRow().
    int rowOf(TfrmSmartList& f, int id)
    {
        for (int r = 0; r < f.qList().rowCount(); ++r)
            if (f.qList().valueAt(r, f.qList().fieldIndex("idoeu")).toInt() == id)
                return r;
        return -1;
    }

private Q_SLOTS:
    void initTestCase();
    // Qt Test runs this before each test function and each data row, so no clicks carry over.
    void init() { m_buttons.clear(); }
    void createButtonWhileClosed();
    void navigatorButtons();
    void filterSortSum();
    void selection_data();
    void selection();
    void selectionNeedsTheKeyColumn();
    void rowStyles();
    void typedExport();
    void exportStopsAtATooLongText();
    void layoutSurvivesReopening();
    void ownerAdjustsColumnsOverTheSavedLayout();
    void fitAllColumns();
    void commonLook();
    void columnMenu_data();
    void columnMenu();
    void aggregatesMenu();
    void rowButtons();

private:
    // Kept out of the slots so that Qt Test does not run it as a test; rowButtons() calls it.
    void rowButtonsBody();
};

void TestSmartListFrame::initTestCase()
{
    // Needed before the first setup(), which builds the layout's registry key from it.
    RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
    m_db = std::make_unique<test::FreshDatabase>();
    m_conn = m_db->connect();
    for (const char* t : {"Alpha", "Beta", "Gamma", "Delta"}) {
        db::Query q(*m_conn, QStringLiteral("INSERT INTO oeu(titrelong,fraisengages) VALUES (:t,:d) RETURNING idoeu"));
        q.setParam("t", QString::fromLatin1(t));
        // The amount is the title's length times 60: Alpha 300, Beta 240, Gamma 300. Delta gets
        // NULL, which makes its faute expression true and leaves it out of the sums.
        q.setParam("d", qstrcmp(t, "Delta") == 0 ? QVariant() : QVariant(int(qstrlen(t)) * 60));
        q.open();
        m_ids << q.value(0).toInt();
    }
    m_tpl = addTemplate(QStringLiteral("default"), {"titrelong", "fraisengages", "interprete"});
    m_other = addTemplate(QStringLiteral("autre"), {"titrelong", "fraisengages", "interprete"});
}

void TestSmartListFrame::createButtonWhileClosed()
{
    TfrmSmartList f(*m_conn);
    f.show();
    QVERIFY(f.createButton()->isVisible());
    QVERIFY(!f.grid()->isVisible());
    // Gives the frame its navigator callback without SetupList, so the button has someone to tell
    // while no list is open.
    f.SetCBNavButtons([this](TfrmSmartList&, int b, bool&) { m_buttons << b; });
    QTest::mouseClick(f.createButton(), Qt::LeftButton);
    // The create button sends 6, the same number as the navigator's own add button.
    QCOMPARE(m_buttons, QList<int>{6});

    setup(f, m_tpl);
    QVERIFY(!f.createButton()->isVisible());
    QVERIFY(f.grid()->isVisible());
}

void TestSmartListFrame::navigatorButtons()
{
    TfrmSmartList f(*m_conn);
    f.resize(800, 400);
    f.show();
    // The owner claims every action here, so the clicks below change nothing in the data.
    setup(f, m_tpl);
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // Owners add their buttons; the same hint gives the same button.
    const int mine = f.AddNavButton(QStringLiteral("Dupliquer"), 7);
    QCOMPARE(f.AddNavButton(QStringLiteral("Dupliquer"), 7), mine);
    QCOMPARE(mine, 2); // after the frame's two
    // A second setup on the same frame must keep the owner's button and its number rather than add
    // another.
    setup(f, m_tpl);
    QCOMPARE(f.AddNavButton(QStringLiteral("Dupliquer"), 7), mine);
    // Added buttons answer to 16 plus their index: the frame's two are 16 and 17, the owner's is
    // 18. Nothing at 19 shows that the repeated calls created no duplicate.
    QVERIFY(!f.navButton(16 + 3));

    for (int b : {6, 8, 9, 12, 16 + mine})
        QTest::mouseClick(f.navButton(b), Qt::LeftButton);
    QCOMPARE(m_buttons, (QList<int>{6, 8, 9, 12, 16 + mine}));
    QCOMPARE(f.qList().rowCount(), 4); // the owner handled the delete

    // The frame's own buttons do not reach the owner.
    m_buttons.clear();
    // This click really saves a layout under the FListWorks key, which is why the layout tests
    // delete that key before they start.
    QTest::mouseClick(f.navButton(16), Qt::LeftButton);
    QTest::mouseClick(f.navButton(17), Qt::LeftButton);
    QVERIFY(m_buttons.isEmpty());

    // A double click on a data cell edits; on empty space nothing.
    QTreeView* v = f.grid()->view();
    const QRect cell = v->visualRect(v->model()->index(0, 0));
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(m_buttons, QList<int>{9});
    // Two pixels above the bottom of the viewport lies below the four rows, so the point hits no
    // cell; the recorded clicks must stay at one.
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, QPoint(cell.center().x(), v->viewport()->height() - 2));
    QCOMPARE(m_buttons, QList<int>{9});

    // Left to the frame, Refresh reads the rows again.
    TfrmSmartList g(*m_conn);
    // With done false the frame does the refresh itself.
    setup(g, m_tpl, false);
    // Changed behind the open list's back, so the new value can only appear if the rows are read
    // again.
    db::Query(*m_conn, QStringLiteral("UPDATE oeu SET interprete='Ivo' WHERE idoeu=%1").arg(m_ids[0])).exec();
    QTest::mouseClick(g.navButton(12), Qt::LeftButton);
    QCOMPARE(g.qList().valueAt(rowOf(g, m_ids[0]), g.qList().fieldIndex("interprete")).toString(),
             QStringLiteral("Ivo"));
    // The part after the slash is the number of rows.
    QCOMPARE(g.navInfoText().section(u'/', 1).trimmed(), QStringLiteral("4"));
}

void TestSmartListFrame::filterSortSum()
{
    TfrmSmartList f(*m_conn);
    setup(f, m_tpl);
    grid::DataGrid* g = f.grid();
    g->sortBy(QStringLiteral("titrelong"), Qt::DescendingOrder);
    // Position 0 of the grid has to be mapped back to a data set row, because the sort reorders
    // the grid's view of the rows.
    QCOMPARE(f.qList().valueAt(g->sourceRowAt(0), f.qList().fieldIndex("titrelong")).toString(),
             QStringLiteral("Gamma"));
    g->setFooterSummary(QStringLiteral("fraisengages"), grid::SummaryKind::Sum);
    // 300 + 240 + 300 = 840; Delta's NULL adds nothing.
    QCOMPARE(g->footerValue(QStringLiteral("fraisengages")).toInt(), (5 + 4 + 5) * 60);
    grid::ColumnFilter flt;
    flt.operand = QStringLiteral("ta"); // Beta, Delta
    g->setColumnFilter(QStringLiteral("titrelong"), flt);
    QCOMPARE(g->rowCount(), 2);
    // The footer follows the filter: of Beta and Delta only Beta has an amount, so 240 is left.
    QCOMPARE(g->footerValue(QStringLiteral("fraisengages")).toInt(), 4 * 60);

    // Typing in a title searches the list rather than editing it.
    g->clearFilters();
    // The search starts from the current cell, so a title cell is made current first, on Alpha,
    // which the typed letters do not match.
    g->view()->setCurrentIndex(g->gridModel()->indexOfSourceRow(rowOf(f, m_ids[0]), g->columnOfField("titrelong")));
    g->view()->setFocus();
    QTest::keyClicks(g->view(), QStringLiteral("de"));
    QCOMPARE(f.GetSelectedPrimaryKey(), m_ids[3]); // Delta
    // Had the keys opened an editor on the title, the data set would have left Browse.
    QCOMPARE(f.qList().state(), db::DataSet::State::Browse);
}

void TestSmartListFrame::selection_data()
{
    // Three rows out of grid order test the sequence, one row the absence of a comma, and none the
    // empty string.
    QTest::addColumn<QList<int>>("picked"); // indexes into the works, in the order selected
    QTest::newRow("three rows") << QList<int>{2, 0, 3};
    QTest::newRow("one row") << QList<int>{1};
    QTest::newRow("none") << QList<int>{};
}

void TestSmartListFrame::selection()
{
    QFETCH(QList<int>, picked);
    TfrmSmartList f(*m_conn);
    setup(f, m_tpl);
    QList<int> rows;
    QStringList expected;
    for (int p : picked) {
        // Rows are looked up by key, since the query's row order is not assumed.
        rows << rowOf(f, m_ids[p]);
    }
    // the keys in the order the rows were selected, not the grid's
    for (int p : picked)
        expected << QString::number(m_ids[p]);
    f.grid()->selectSourceRows(rows);
    QCOMPARE(f.GetSelectionAsString(), expected.join(u','));
    QVERIFY(!f.GetSelectionAsString().contains(u' '));
    // the same, selected one by one as Ctrl+clicks do; a row unselected and
    // selected again comes last
    QItemSelectionModel* selection = f.grid()->view()->selectionModel();
    // Starts from nothing so that the order is built again by the single picks.
    selection->clearSelection();
    // Selects from column 0 with the Rows flag, so the whole row is taken, as a user's click would
    // do.
    auto pick = [&](int row, QItemSelectionModel::SelectionFlags how) {
        selection->select(f.grid()->gridModel()->indexOfSourceRow(row, 0), how | QItemSelectionModel::Rows);
    };
    for (int r : rows)
        pick(r, QItemSelectionModel::Select);
    QCOMPARE(f.GetSelectionAsString(), expected.join(u','));
    // With fewer than two rows there is no order to change, and on an empty list the move below
    // would have no valid index.
    if (rows.size() > 1) {
        pick(rows.first(), QItemSelectionModel::Deselect);
        pick(rows.first(), QItemSelectionModel::Select);
        // For the picks 2, 0, 3 the expected order becomes 0, 3, 2: the row picked again goes to
        // the end.
        expected.move(0, expected.size() - 1);
        QCOMPARE(f.GetSelectionAsString(), expected.join(u','));
    }

    // The single-value getters read the current row, so Beta is made current whatever the case
    // selected; its amount is 240.
    f.grid()->setCurrentSourceRow(rowOf(f, m_ids[1]));
    QCOMPARE(f.GetSelectedPrimaryKey(), m_ids[1]);
    QCOMPARE(f.GetSelectedField(QStringLiteral("fraisengages")), 4 * 60);
    QCOMPARE(f.GetPrimaryKeyindex(), f.grid()->columnOfField(QStringLiteral("idoeu")));
}

// Asking for a field the list does not have must raise a Failure naming both the method and the
// field, instead of returning an empty value.
void TestSmartListFrame::selectionNeedsTheKeyColumn()
{
    TfrmSmartList f(*m_conn);
    setup(f, m_tpl);
    try {
        f.GetSelectedField(QStringLiteral("nosuch"));
        // Reached only if the call returned normally; it records the failure and leaves the test.
        QFAIL("no assertion");
    } catch (const Failure& e) {
        QCOMPARE(e.message(), QStringLiteral("GetSelectedField: idx of nosuch should not be nil"));
    }
}

void TestSmartListFrame::rowStyles()
{
    TfrmSmartList f(*m_conn);
    setup(f, m_tpl);
    grid::DataGrid* g = f.grid();
    QAbstractItemModel* m = g->view()->model();
    // Takes a work's id through its data set row to its grid position, then reads the font the
    // model gives for that one cell.
    auto font = [&](int id, const char* field) {
        const int pos = [&] {
            for (int p = 0; p < g->rowCount(); ++p)
                if (g->sourceRowAt(p) == rowOf(f, id))
                    return p;
            return -1;
        }();
        return m->index(pos, g->columnOfField(QString::fromLatin1(field))).data(Qt::FontRole).value<QFont>();
    };
    // Reads the amount's cell rather than the title's, to show that a highlight reaches beyond the
    // title column.
    auto background = [&](int id) {
        for (int p = 0; p < g->rowCount(); ++p)
            if (g->sourceRowAt(p) == rowOf(f, id))
                return m->index(p, g->columnOfField(QStringLiteral("fraisengages")))
                    .data(Qt::BackgroundRole)
                    .value<QColor>();
        return QColor();
    };
    // barre belongs to the title in the catalogue, yet the amount is struck out too: it marks the
    // whole row.
    QVERIFY(font(m_ids[1], "fraisengages").strikeOut()); // Beta: struck out
    QVERIFY(!font(m_ids[0], "fraisengages").strikeOut());
    QVERIFY(font(m_ids[3], "titrelong").bold()); // Delta: no duration, its title in error
    // faute, unlike barre, stays on its own field: Delta's title is bold and its amount is not.
    QVERIFY(!font(m_ids[3], "fraisengages").bold());
    QCOMPARE(background(m_ids[2]), QColor(128, 128, 0)); // Gamma highlighted
    QVERIFY(background(m_ids[0]) != QColor(128, 128, 0));
    // The style columns are not shown.
    for (const char* c : {"barre", "faute", "list_highlight1"})
        QVERIFY2(!g->isColumnVisible(QString::fromLatin1(c)), c);
}

void TestSmartListFrame::typedExport()
{
    TfrmSmartList f(*m_conn);
    setup(f, m_tpl);
    // One column is hidden and a filter set so that the file can show that the export follows what
    // the grid shows, not the whole result.
    f.grid()->setColumnVisible(QStringLiteral("interprete"), false);
    grid::ColumnFilter flt;
    flt.operand = QStringLiteral("ta");
    f.grid()->setColumnFilter(QStringLiteral("titrelong"), flt);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("liste.xlsx"));
    f.ExportListTyped(file);
    auto book = spreadsheet::WorkbookReader::open(file);
    const spreadsheet::Sheet& s = book->sheet(0);
    QStringList header;
    for (int c = 0; c <= s.lastColumn(); ++c)
        header << s.cell(0, c).string;
    // Headed by the columns' captions, whichever caption keys are registered.
    auto caption = [&f](const char* field) {
        // Takes the caption from the grid's own column, so the check holds with or without a
        // translated text.
        return f.grid()->columns().at(size_t(f.grid()->columnOfField(QString::fromLatin1(field)))).shownCaption();
    };
    // interprete is missing because it was hidden; the key comes last, after the template's
    // fields.
    QCOMPARE(header, (QStringList{caption("titrelong"), caption("fraisengages"), caption("idoeu")}));
    // Rows count from 0 and the header takes row 0, so a last row of 2 means two works.
    QCOMPARE(s.lastRow(), 2); // the two rows that pass the filter
    QStringList titles{s.cell(1, 0).string, s.cell(2, 0).string};
    // Sorted before comparing, because the order of the rows in the file is not what is tested.
    titles.sort();
    QCOMPARE(titles, (QStringList{"Beta", "Delta"}));
    const int beta = s.cell(1, 0).string == QLatin1String("Beta") ? 1 : 2;
    // Read as a number, so an amount exported as text would fail here.
    QCOMPARE(s.cell(beta, 1).number, 240.0);
}

// A text longer than a workbook cell holds: the export command shows why it
// stops, writes no file, and the list goes on.
void TestSmartListFrame::exportStopsAtATooLongText()
{
    db::Query ins(*m_conn,
                  QStringLiteral("INSERT INTO oeu(titrelong,observations) VALUES ('Longue',:o) RETURNING idoeu"));
    // 40000 exceeds the 32767 characters a cell holds. The letter takes two bytes in UTF-8, so a
    // limit counted in bytes would report another figure than the message expected below.
    ins.setParam("o", QString(40000, u'é'));
    ins.open();
    const int id = ins.value(0).toInt();
    // Lives outside the block so that it is still there while the frame closes.
    test::RecordingPrompter prompter;
    {
        TfrmSmartList f(*m_conn);
        setup(f, addTemplate(QStringLiteral("observations"), {"titrelong", "observations"}));
        f.show();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("liste.xlsx"));
        // Stands in for the file dialog, which would otherwise wait for a user.
        f.askExportFileName = [&] {
            return dir.filePath(QStringLiteral("liste"));
        }; // the extension is the frame's to add
        // Unlike ExportListTyped, this is the user's command: the error must end as one message
        // and not as an exception leaving the call.
        f.ExportExcelNew();
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY2(prompter.messages.first().contains(
                     QStringLiteral("texte de 40000 caractères, une cellule de classeur en tient 32767 au plus")),
                 qPrintable(prompter.messages.first()));
        QVERIFY(!QFile::exists(file));
        QVERIFY(f.isVisible());
        // The four works and the long one: the list is still open and readable after the failure.
        QCOMPARE(f.qList().rowCount(), 5);
    }
    // The work goes again because later tests expect four.
    db::Query del(*m_conn, QStringLiteral("DELETE FROM oeu WHERE idoeu=:id"));
    del.setParam("id", id);
    del.exec();
}

void TestSmartListFrame::layoutSurvivesReopening()
{
    // Removes a layout an earlier test may have saved; with it the first frame would not start
    // from the defaults.
    DeleteRegistryKey(RegistryPrefix + QStringLiteral("\\FListWorks"));
    {
        TfrmSmartList f(*m_conn);
        setup(f, m_tpl);
        f.grid()->setColumnVisible(QStringLiteral("interprete"), false);
        f.grid()->setColumnWidth(QStringLiteral("titrelong"), 321);
        f.grid()->setFilterRowVisible(true);
        f.grid()->setGroupByBoxVisible(true);
        // The grouping column is also a hidden one; both facts have to survive separately.
        f.grid()->setGroupField(QStringLiteral("interprete"));
        f.grid()->setFooterSummary(QStringLiteral("fraisengages"), grid::SummaryKind::Sum);
        grid::ColumnFilter flt;
        flt.operand = QStringLiteral("ta");
        f.grid()->setColumnFilter(QStringLiteral("titrelong"), flt);
        // The layout is written by this button, so all the settings must be made before the click.
        QTest::mouseClick(f.navButton(16), Qt::LeftButton); // save the layout
    }
    TfrmSmartList f(*m_conn);
    setup(f, m_tpl);
    QVERIFY(!f.grid()->isColumnVisible(QStringLiteral("interprete")));
    // The width is read from the layout by the column's index, not by its place on screen.
    QCOMPARE(f.grid()->layout().columns.at(f.grid()->columnOfField(QStringLiteral("titrelong"))).width, 321);
    QVERIFY(f.grid()->isFilterRowVisible());
    QVERIFY(f.grid()->isGroupByBoxVisible());
    QCOMPARE(f.grid()->groupField(), QStringLiteral("interprete"));
    QCOMPARE(f.grid()->footerSummary(QStringLiteral("fraisengages")), grid::SummaryKind::Sum);
    // All four works show although "ta" was active at the save and would have left two.
    QCOMPARE(f.grid()->rowCount(), 4); // the filter itself is not kept

    TfrmSmartList other(*m_conn);
    // Uses the same registry key as the first list; only the template differs, so the defaults
    // here prove that layouts are kept apart by template.
    setup(other, m_other);
    QVERIFY(other.grid()->isColumnVisible(QStringLiteral("interprete")));
    QVERIFY(!other.grid()->isFilterRowVisible());
    QVERIFY(!other.grid()->isGroupByBoxVisible());
    DeleteRegistryKey(RegistryPrefix + QStringLiteral("\\FListWorks"));
}

// The owner's column callback runs after the saved layout is restored: what
// it sets holds over what the user saved, and it sees each column as the
// layout left it; the rest of the layout (order, other widths) stays.
void TestSmartListFrame::ownerAdjustsColumnsOverTheSavedLayout()
{
    DeleteRegistryKey(RegistryPrefix + QStringLiteral("\\FListWorks"));
    {
        TfrmSmartList f(*m_conn);
        setup(f, m_tpl);
        QHeaderView* h = f.grid()->view()->header();
        // moveSection() works with positions on screen, so the column's index is first turned into
        // its visual one; 0 puts it leftmost.
        h->moveSection(h->visualIndex(f.grid()->columnOfField(QStringLiteral("fraisengages"))), 0);
        // Three different widths, so that a value seen by the callback can be traced to its
        // column.
        f.grid()->setColumnWidth(QStringLiteral("titrelong"), 321);
        f.grid()->setColumnWidth(QStringLiteral("interprete"), 222);
        f.grid()->setColumnWidth(QStringLiteral("fraisengages"), 250);
        QTest::mouseClick(f.navButton(16), Qt::LeftButton); // save the layout
    }
    QHash<QString, int> widthsSeen;
    TfrmSmartList f(*m_conn);
    // Calls SetupList directly because setup() leaves the column callback empty.
    f.SetupList(
        m_tpl, catalogue(), QStringLiteral("o"), RegistryPrefix + QStringLiteral("\\FListWorks"), styleFields, {}, {},
        [&widthsSeen](TfrmSmartList&, grid::GridColumn& c) {
            // Recorded before anything is changed, so the map holds what the layout restored.
            widthsSeen.insert(c.field, c.width);
            if (c.field == QLatin1String("interprete"))
                c.visible = false;
            if (c.field == QLatin1String("fraisengages")) {
                // Replaces the saved 250, which shows that the callback has the last word.
                c.width = 90;
                c.format = grid::DisplayFormat::currency();
            }
        },
        {}, QStringLiteral("dbWorks"), {}, false);
    grid::DataGrid* g = f.grid();
    QCOMPARE(widthsSeen.value(QStringLiteral("titrelong")), 321);
    QCOMPARE(widthsSeen.value(QStringLiteral("interprete")), 222);
    QVERIFY(!g->isColumnVisible(QStringLiteral("interprete")));
    QHeaderView* h = g->view()->header();
    QCOMPARE(h->sectionSize(g->columnOfField(QStringLiteral("fraisengages"))), 90);
    QCOMPARE(h->sectionSize(g->columnOfField(QStringLiteral("titrelong"))), 321);
    // The amount is still leftmost: the saved order holds even for a column the callback altered.
    QCOMPARE(g->visibleFields().value(0), QStringLiteral("fraisengages"));
    const int alpha = rowOf(f, m_ids[0]);
    // Alpha has an amount, so its text can show the currency; Delta's NULL would not serve.
    QVERIFY(g->dataModel()->displayText(alpha, g->columnOfField(QStringLiteral("fraisengages"))).contains(u'€'));
    DeleteRegistryKey(RegistryPrefix + QStringLiteral("\\FListWorks"));
}

void TestSmartListFrame::fitAllColumns()
{
    // Gives one column a text of 36 characters, against titles of five letters at most, so that
    // fitting to content makes a clear difference.
    db::Query(
        *m_conn,
        QStringLiteral("UPDATE oeu SET interprete='Orchestre philharmonique de la ville' WHERE idoeu=%1").arg(m_ids[2]))
        .exec();
    TfrmSmartList f(*m_conn);
    f.resize(900, 300);
    f.show();
    setup(f, m_tpl);
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    grid::DataGrid* g = f.grid();
    QHeaderView* h = g->view()->header();
    // Adds the widths of the visible sections, so that it can be compared with the viewport's
    // width.
    auto shown = [&] {
        int total = 0;
        for (int c = 0; c < h->count(); ++c)
            total += h->isSectionHidden(c) ? 0 : h->sectionSize(c);
        return total;
    };
    const int interprete = g->columnOfField(QStringLiteral("interprete")),
              titre = g->columnOfField(QStringLiteral("titrelong"));
    // Retries because the widths may settle only once the event loop has run.
    QTRY_COMPARE(shown(), g->view()->viewport()->width()); // the columns share the width
    QCOMPARE(h->sectionSize(interprete), h->sectionSize(titre));
    QTest::mouseClick(f.navButton(17), Qt::LeftButton); // fit every column
    QVERIFY(g->columnAutoWidth());
    // Fitting to content still fills the viewport exactly; only the shares change.
    QTRY_COMPARE(shown(), g->view()->viewport()->width());
    QVERIFY2(h->sectionSize(interprete) > 2 * h->sectionSize(titre),
             qPrintable(QStringLiteral("%1 %2").arg(h->sectionSize(interprete)).arg(h->sectionSize(titre))));
    // Puts back the NULL the work was created with, for the tests that follow.
    db::Query(*m_conn, QStringLiteral("UPDATE oeu SET interprete=NULL WHERE idoeu=%1").arg(m_ids[2])).exec();
}

namespace {
// Declared ahead because commonLook() uses it before its definition.
QAction* actionOf(QMenu* menu, const QString& text);
}

void TestSmartListFrame::commonLook()
{
    TfrmSmartList f(*m_conn);
    setup(f, m_tpl);
    const int mine = f.AddNavButton(QStringLiteral("Dupliquer"), 46);
    // Writes one character per control, G with an icon and a dash without: seven buttons and two
    // menu entries give nine. The menu is built anew at each call, so it reflects the style in
    // force.
    auto glyphs = [&] {
        QStringList out;
        for (int b : {6, 8, 9, 12, 16, 17, 16 + mine})
            out << (f.navButton(b)->icon().isNull() ? QStringLiteral("-") : QStringLiteral("G"));
        std::unique_ptr<QMenu> menu(f.CreateColumnMenu(0, nullptr));
        for (const char* item : {"Colonnes...", "Export Excel (nouveau)"})
            out << (actionOf(menu.get(), QString::fromUtf8(item))->icon().isNull() ? QStringLiteral("-")
                                                                                   : QStringLiteral("G"));
        return out.join(QString());
    };
    QCOMPARE(glyphs(), QStringLiteral("---------")); // the hints as text
    QCOMPARE(qobject_cast<QToolButton*>(f.navButton(6))->toolButtonStyle(), Qt::ToolButtonTextOnly);
    // Applied after the setup and after the owner's button was added; both must still take the new
    // look.
    StyleSmartList(f);
    QCOMPARE(glyphs(), QStringLiteral("GGGGGGGGG"));
    QCOMPARE(qobject_cast<QToolButton*>(f.navButton(6))->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QVERIFY(!f.createButton()->icon().isNull());
    // With icons only, the hint has to remain reachable as a tooltip.
    QCOMPARE(f.navButton(6)->toolTip(), QStringLiteral("Ajouter"));
}

namespace {
// Searches depth first through the submenus for an exact text and returns the first match, or
// null. The action belongs to the menu, so the result is valid only while the menu lives.
QAction* actionOf(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction* s = actionOf(a->menu(), text))
                return s;
    }
    return nullptr;
}
} // namespace

void TestSmartListFrame::columnMenu_data()
{
    QTest::addColumn<QString>("item");
    // The first four entries are switches that go on and off; the last works one way.
    QTest::newRow("footer") << QStringLiteral("Voir la barre de totaux");
    QTest::newRow("group footers") << QStringLiteral("Voir la barre des sous-totaux");
    QTest::newRow("filter row") << QStringLiteral("Voir la zone de filtrage");
    QTest::newRow("group-by box") << QStringLiteral("Voir la zone de regroupement");
    QTest::newRow("remove the column") << QStringLiteral("Retirer cette colonne");
}

void TestSmartListFrame::columnMenu()
{
    QFETCH(QString, item);
    TfrmSmartList f(*m_conn);
    setup(f, m_tpl);
    grid::DataGrid* g = f.grid();
    const int col = g->columnOfField(QStringLiteral("interprete"));
    // Chooses the grid property that belongs to the entry's text; the footer is what remains when
    // no other word matches.
    auto state = [&] {
        if (item.startsWith(QLatin1String("Retirer")))
            return !g->isColumnVisible(QStringLiteral("interprete"));
        if (item.contains(QLatin1String("sous-totaux")))
            return g->groupFootersVisible();
        if (item.contains(QLatin1String("filtrage")))
            return g->isFilterRowVisible();
        if (item.contains(QLatin1String("regroupement")))
            return g->isGroupByBoxVisible();
        return g->isFooterVisible();
    };
    // A switch runs twice: unchecked, triggered, on; then checked, triggered, off. Each pass
    // builds a new menu, so the check mark must come from the grid's state.
    for (bool expected : {true, false}) {
        std::unique_ptr<QMenu> menu(f.CreateColumnMenu(col, nullptr));
        QAction* a = actionOf(menu.get(), item);
        QVERIFY(a);
        if (a->isCheckable())
            QCOMPARE(a->isChecked(), !expected);
        a->trigger();
        QCOMPARE(state(), expected);
        // Removing the column has no reverse in the same entry, so one pass is enough.
        if (!a->isCheckable())
            break;
    }
    const int title = g->columnOfField(QStringLiteral("titrelong"));
    std::unique_ptr<QMenu> menu(f.CreateColumnMenu(title, nullptr));
    QVERIFY(actionOf(menu.get(), g->columns().at(size_t(title)).shownCaption())); // the clicked column's caption
}

void TestSmartListFrame::aggregatesMenu()
{
    TfrmSmartList f(*m_conn);
    setup(f, m_tpl);
    grid::DataGrid* g = f.grid();
    const QString num = QStringLiteral("fraisengages"), text = QStringLiteral("titrelong");
    // Builds a fresh menu for each look, so its marks show the present totals; group chooses group
    // footers over the footer. The temporary lives to the end of the full expression, long enough
    // for the action found in it to be triggered.
    auto menu = [&](const QString& field, bool group) {
        return std::unique_ptr<QMenu>(f.CreateAggregatesMenu(g->columnOfField(field), group, nullptr));
    };
    // Sums need numbers.
    QVERIFY(actionOf(menu(num, false).get(), QStringLiteral("Additionner"))->isEnabled());
    QVERIFY(!actionOf(menu(text, false).get(), QStringLiteral("Additionner"))->isEnabled());
    // Without a total, the removing entry is the one checked.
    QVERIFY(actionOf(menu(text, false).get(), QStringLiteral("Retirer le total"))->isChecked());

    // Footer: per column.
    actionOf(menu(num, false).get(), QStringLiteral("Additionner"))->trigger();
    actionOf(menu(text, false).get(), QStringLiteral("Compter"))->trigger();
    QCOMPARE(g->footerSummary(num), grid::SummaryKind::Sum);
    QCOMPARE(g->footerSummary(text), grid::SummaryKind::Count);
    QVERIFY(actionOf(menu(num, false).get(), QStringLiteral("Additionner"))->isChecked());
    // Taking away the amount's total must leave the title's count alone, unlike in the group
    // footers below.
    actionOf(menu(num, false).get(), QStringLiteral("Retirer le total"))->trigger();
    QCOMPARE(g->footerSummary(num), grid::SummaryKind::None);
    QCOMPARE(g->footerSummary(text), grid::SummaryKind::Count);

    // Group footers: a count keeps the other columns' totals, a sum or a
    // removal takes them all away.
    g->setGroupField(QStringLiteral("interprete"));
    g->setGroupSummary(num, grid::SummaryKind::Sum);
    actionOf(menu(text, true).get(), QStringLiteral("Compter"))->trigger();
    QCOMPARE(g->groupSummary(text), grid::SummaryKind::Count);
    QCOMPARE(g->groupSummary(num), grid::SummaryKind::Sum);
    actionOf(menu(num, true).get(), QStringLiteral("Additionner"))->trigger();
    QCOMPARE(g->groupSummary(text), grid::SummaryKind::None);
    QCOMPARE(g->groupSummary(num), grid::SummaryKind::Sum);
    // The sum is on the amount, yet the title's menu shows it checked: for group footers the mark
    // is not tied to the clicked column.
    QVERIFY(actionOf(menu(text, true).get(), QStringLiteral("Additionner"))->isChecked());
    actionOf(menu(text, true).get(), QStringLiteral("Retirer le total"))->trigger();
    // The removal was asked from the title's menu and still took away the amount's sum.
    QCOMPARE(g->groupSummary(num), grid::SummaryKind::None);
    QVERIFY(actionOf(menu(text, true).get(), QStringLiteral("Retirer le total"))->isChecked());
}

// Wraps the body so that an exception becomes a failure with its own text.
void TestSmartListFrame::rowButtons()
{
    try {
        rowButtonsBody();
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
}

void TestSmartListFrame::rowButtonsBody()
{
    TfrmSmartList f(*m_conn);
    f.resize(900, 400);
    f.show();
    QList<std::pair<int, int>> clicks; // button, focused work
    f.SetupList(
        m_tpl, catalogue(), QStringLiteral("o"), RegistryPrefix + QStringLiteral("\\FListWorks"), styleFields, {}, {},
        {},
        [&](QObject*, int b) {
            // The selected key is read inside the callback, to show that the clicked row is
            // already current when the owner is told.
            clicks.append({b, f.GetSelectedPrimaryKey()});
        },
        QStringLiteral("dbWorks"),
        {TButtonDescription::Create(3, QStringLiteral("Ouvrir")),
         TButtonDescription::Create(4, QStringLiteral("Dupliquer"))},
        false);
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const int col = f.rowButtonsColumn();
    QVERIFY(col >= 0);
    QTreeView* v = f.grid()->view();
    // The buttons' column may lie outside the viewport, where a click would miss it.
    v->scrollTo(v->model()->index(1, col));
    const QRect cell = v->visualRect(v->model()->index(1, col));
    QVERIFY(cell.isValid());
    // The x offset is 2 + 26 + 10 = 38: past the edge and the first button, ten pixels into the
    // second.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 2 + 26 + 10, cell.center().y()));
    const int focused = f.qList().valueAt(f.grid()->sourceRowAt(1), f.qList().fieldIndex("idoeu")).toInt();
    // The callback receives the button's place in the list, here 1 for Dupliquer, and not the 4
    // given to Create.
    QCOMPARE(clicks, (QList<std::pair<int, int>>{{1, focused}}));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 2 + 10, cell.center().y()));
    QCOMPARE(clicks.size(), 2);
    QCOMPARE(clicks.last().first, 0);

    // Not a result column: the typed export leaves it out.
    QTemporaryDir dir;
    f.ExportListTyped(dir.filePath(QStringLiteral("b.xlsx")));
    auto book = spreadsheet::WorkbookReader::open(dir.filePath(QStringLiteral("b.xlsx")));
    QCOMPARE(book->sheet(0).lastColumn(), 3); // titrelong, fraisengages, interprete, idoeu

    // A setup without row buttons has no such column.
    setup(f, m_tpl);
    // Setting up the same frame again without descriptions must also take away the column left
    // from before.
    QCOMPARE(f.rowButtonsColumn(), -1);
}

VESK_GUI_TEST_MAIN(TestSmartListFrame)
#include "tst_smartlist_frame.moc"
