// The list frame on a database with the program's schema: templates read
// from listtemplates and ltfields, both levels opened, refusals and server
// failures, the saved layout per template.
#include "lists/frameSmartList.h"
#include "platform/db/Query.h"
#include "platform/i18n/Translations.h"
#include "shell/Utils_Registry.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <QTest>

using namespace vesk;

namespace {

// The catalogue given to each setup call. Only idoeu is created with a true last argument. No
// works template names that field, yet listsTheTemplateColumns expects it as the last query column
// and as the grid's key.
TSLTable catalogue()
{
    TSLTable t;
    AddSLField(t, TSLField::create(QStringLiteral("idoeu"), {}, {}, true));
    AddSLField(t, TSLField::create(QStringLiteral("titrelong"), {}, {}, false));
    AddSLField(t, TSLField::create(QStringLiteral("nbgroupes"), {}, {}, false));
    // Ties a second column, sansinterprete, to interprete. The query is expected to fetch it right
    // after interprete, while the grid keeps it hidden.
    AddSLField(t, TSLField::createFull(QStringLiteral("interprete"), {}, {}, QStringLiteral("sansinterprete"), {}, {},
                                       {}, false, false));
    return t;
}

// Rewrites a field name in place into the SQL that computes it; any other name passes through
// untouched. Each expression is aliased back to the field's own name so that lookups by name still
// find the column, and each relies on the main table having the alias o, as the setup calls give
// it.
void fields(TfrmSmartList&, QString& f)
{
    if (f == QLatin1String("nbgroupes"))
        f = QStringLiteral("(SELECT count(*) FROM oegroupes x WHERE x.idoeu=o.idoeu) AS nbgroupes");
    else if (f == QLatin1String("sansinterprete"))
        f = QStringLiteral("(coalesce(o.interprete,'')='') AS sansinterprete");
}

} // namespace

class TestSmartListDb : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after m_db, so it is destroyed first: the connection goes before the database it is
    // open on.
    std::unique_ptr<db::Connection> m_conn;
    // Template ids, filled by initTestCase and read by the tests.
    int m_works = 0, m_detail = 0, m_empty = 0, m_unsafe = 0, m_ghost = 0;
    int m_group = 0;

    // Runs a statement that returns rows and gives the first column of the first row as an int, or
    // 0 when there is no row. It opens the statement as a query, which is why the inserts passed
    // to it end in RETURNING.
    int exec(const QString& sql)
    {
        db::Query q(*m_conn, sql);
        q.open();
        return q.isEmpty() ? 0 : q.value(0).toInt();
    }
    // Stores a template with one ltfields row per name, in the order given, and returns its id. An
    // empty list gives a template without fields, and a repeated name is stored twice.
    int addTemplate(const QString& name, const QString& maintable, const QStringList& names)
    {
        // The parameter :t stands in two places and is set once, so maintable and virtualtablename
        // get the same value.
        db::Query q(*m_conn, QStringLiteral("INSERT INTO listtemplates(name,maintable,virtualtablename) "
                                            "VALUES (:n,:t,:t) RETURNING idlisttemplate"));
        q.setParam("n", name);
        q.setParam("t", maintable);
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
    // Opens the main level the way the tests share. A nonzero group limits the list to the works
    // of that group; 0 lists them all.
    void setup(TfrmSmartList& frame, int id, int group = 0)
    {
        frame.SetupList(
            id, catalogue(), QStringLiteral("o"), RegistryPrefix + QStringLiteral("\\FListWorks"), fields,
            [group](TfrmSmartList& s) {
                // Join, condition and parameter are added together or not at all: a parameter that
                // no piece of the SQL uses makes the server refuse the query, as
                // serverFailuresReachTheCaller shows.
                if (group) {
                    s.AddJoin(QStringLiteral("JOIN oegroupes g ON g.idoeu=o.idoeu"), true);
                    s.AddWhere(QStringLiteral("g.idgroupe=:idgroupe"));
                    s.AddParam(QStringLiteral("idgroupe"), group);
                }
            },
            {}, {}, {}, QStringLiteral("dbWorks"), {}, false);
    }
    // Sorted, because without a group or with one the main query promises no row order.
    QStringList titles(TfrmSmartList& frame)
    {
        QStringList t;
        const int col = frame.qList().fieldIndex("titrelong");
        for (int r = 0; r < frame.qList().rowCount(); ++r)
            t << frame.qList().valueAt(r, col).toString();
        t.sort();
        return t;
    }

private Q_SLOTS:
    void initTestCase();
    void listsTheTemplateColumns();
    void failuresLeaveTheList_data();
    void failuresLeaveTheList();
    void serverFailuresReachTheCaller_data();
    void serverFailuresReachTheCaller();
    void savedLayoutPerTemplate();
    void secondSetupKeepsFilterAndRow();
    void detailLevel();
};

// Runs once before the tests. The counts they expect come from here: four works, of which Alpha
// and Gamma are in the one group, and Beta has no interprete.
void TestSmartListDb::initTestCase()
{
    // Set before any frame is opened, since the registry paths in setup and in the tests are built
    // from it.
    RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
    m_db = std::make_unique<test::FreshDatabase>();
    m_conn = m_db->connect();
    exec(QStringLiteral("INSERT INTO oeu(titrelong,interprete) VALUES ('Alpha','Ana'),('Beta',NULL),('Gamma','Gus'),"
                        "('Delta','Dan') RETURNING idoeu"));
    m_group = exec(QStringLiteral("INSERT INTO groupes(nom) VALUES ('G1') RETURNING idgroupe"));
    exec(QStringLiteral("INSERT INTO oegroupes(idgroupe,idoeu) SELECT %1, idoeu FROM oeu "
                        "WHERE titrelong IN ('Alpha','Gamma') RETURNING idoegroupe")
             .arg(m_group));
    // titrelong is named twice on purpose: the list must show it once.
    m_works = addTemplate(QStringLiteral("default"), QStringLiteral("oeu"),
                          {"titrelong", "interprete", "nbgroupes", "titrelong"});
    m_empty = addTemplate(QStringLiteral("vide"), QStringLiteral("oeu"), {});
    m_unsafe = addTemplate(QStringLiteral("piège"), QStringLiteral("oeu"), {"titrelong", "x; DROP TABLE oeu"});
    // nosuchcolumn is well formed as a column name, so it passes the check that stops the template
    // above and fails only at the server.
    m_ghost = addTemplate(QStringLiteral("fantôme"), QStringLiteral("oeu"), {"titrelong", "nosuchcolumn"});
    m_detail = addTemplate(QStringLiteral("membres"), QStringLiteral("oegroupes"), {"idgroupe", "idoeu"});
}

void TestSmartListDb::listsTheTemplateColumns()
{
    // The translations are one shared instance, so what is set here would outlast this test
    // without the reset at its end.
    auto& tr = i18n::Translations::instance();
    tr.setText(tr.language(), QStringLiteral("@dbWorks.titrelong_short"), QStringLiteral("Titre"));
    tr.setText(tr.language(), QStringLiteral("@GlobalResourceStrings.nbgroupes_long"),
               QStringLiteral("Nombre de groupes"));
    TfrmSmartList frame(*m_conn);
    setup(frame, m_works, m_group);
    QCOMPARE(frame.LTName(), QStringLiteral("default"));
    // Four stored names become five columns: the second titrelong is dropped, sansinterprete
    // follows the field it belongs to, and the key comes last.
    QCOMPARE(frame.qList().fieldNames(),
             (QStringList{"titrelong", "interprete", "sansinterprete", "nbgroupes", "idoeu"}));
    QCOMPARE(titles(frame), (QStringList{"Alpha", "Gamma"}));
    // Alpha and Gamma each have one oegroupes row, so the count is 1 whichever of them is the
    // current row.
    QCOMPARE(frame.qList().value("nbgroupes").toInt(), 1);
    QVERIFY(frame.qList().sql().startsWith(QLatin1String("WITH myselect AS (")));

    grid::DataGrid* g = frame.grid();
    QCOMPARE(g->keyField(), QStringLiteral("idoeu"));
    // The short caption is found under the dbWorks section passed to setup, the hint under the
    // global section, the only place where a text for nbgroupes was set.
    QCOMPARE(g->columns().at(size_t(g->columnOfField("titrelong"))).shownCaption(), QStringLiteral("Titre"));
    QCOMPARE(g->columns().at(size_t(g->columnOfField("nbgroupes"))).hint, QStringLiteral("Nombre de groupes"));
    QVERIFY(!g->isColumnVisible(QStringLiteral("sansinterprete"))); // a style column
    QVERIFY(g->isColumnVisible(QStringLiteral("interprete")));
    for (const grid::GridColumn& c : g->columns())
        QVERIFY(c.readOnly);
    // The first displayed row is current after a setup. sourceRowAt turns a position on screen
    // into a row of the query.
    QCOMPARE(g->currentSourceRow(), g->sourceRowAt(0));

    // Captions follow the language.
    tr.setText(QStringLiteral("en"), QStringLiteral("@dbWorks.titrelong_short"), QStringLiteral("Title"));
    // No new setup follows: the grid already on screen has to take the new caption by itself.
    tr.setLanguage(QStringLiteral("en"));
    QCOMPARE(g->columns().at(size_t(g->columnOfField("titrelong"))).shownCaption(), QStringLiteral("Title"));
    // Back to French, because detailLevel looks up a menu entry by its French text.
    tr.setLanguage(QStringLiteral("fr"));
    tr.clear();
}

void TestSmartListDb::failuresLeaveTheList_data()
{
    QTest::addColumn<int>("which"); // 0 unknown id, 1 no fields, 2 unsafe name
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown template") << 0 << QStringLiteral("Modèle de liste inconnu : 99999");
    QTest::newRow("template without fields") << 1 << QStringLiteral("Aucun champ associé à ce modèle de liste");
    QTest::newRow("statement in a field name")
        << 2 << QStringLiteral("Le modèle de liste nomme un champ qui n'est pas un nom de colonne : x; DROP TABLE oeu");
}

// A template that is refused is reported through the prompter, not by an exception, and the list
// opened before stays as it was.
void TestSmartListDb::failuresLeaveTheList()
{
    QFETCH(int, which);
    QFETCH(QString, message);
    TfrmSmartList frame(*m_conn);
    setup(frame, m_works);
    const QString sql = frame.qList().sql();
    // Never handed to the frame, so it has to exist before the setup that is expected to report.
    test::RecordingPrompter prompter;
    // The group is passed so that a list wrongly replaced would show: it would have 2 rows, not
    // the 4 checked below.
    setup(frame, which == 0 ? 99999 : which == 1 ? m_empty : m_unsafe, m_group);
    QCOMPARE(prompter.messages, QStringList{message});
    QCOMPARE(frame.qList().sql(), sql);
    QVERIFY(frame.qList().isActive());
    QCOMPARE(titles(frame).size(), 4);
    // An unknown id has no name to take, so the old one stays. The other two templates are found
    // before they are refused, and the name is already theirs although the rows are not.
    QCOMPARE(frame.LTName(), which == 0 ? QStringLiteral("default") : QString::fromUtf8(which == 1 ? "vide" : "piège"));
    QCOMPARE(exec(QStringLiteral("SELECT count(*) FROM oeu")), 4);
}

void TestSmartListDb::serverFailuresReachTheCaller_data()
{
    QTest::addColumn<bool>("unusedParam");
    QTest::newRow("column the table lacks") << false;
    QTest::newRow("parameter no piece uses") << true;
}

// Errors raised by the server come out of the setup call as db::Error, with no message shown, and
// leave the query closed.
void TestSmartListDb::serverFailuresReachTheCaller()
{
    QFETCH(bool, unusedParam);
    TfrmSmartList frame(*m_conn);
    test::RecordingPrompter prompter;
    bool raised = false;
    try {
        // Here the template is good and the only fault is the parameter nowhere, which no part of
        // the SQL mentions.
        if (unusedParam)
            frame.SetupList(
                m_works, catalogue(), QStringLiteral("o"), RegistryPrefix, fields,
                [](TfrmSmartList& s) { s.AddParam(QStringLiteral("nowhere"), 1); }, {}, {}, {},
                QStringLiteral("dbWorks"), {}, false);
        else
            setup(frame, m_ghost);
    } catch (const db::Error& e) {
        raised = true;
        if (!unusedParam)
            QVERIFY2(e.message().contains(QLatin1String("nosuchcolumn")), qPrintable(e.message()));
    }
    // Without this flag a setup that raised nothing would skip the catch block unnoticed.
    QVERIFY(raised);
    QVERIFY(!frame.qList().isActive());
    QVERIFY(prompter.messages.isEmpty()); // not a developer workstation
}

void TestSmartListDb::savedLayoutPerTemplate()
{
    // The path given to setup, then vlist| and the template's name: for m_works the last part is
    // default.
    const QString key = RegistryPrefix + QStringLiteral("\\FListWorks\\vlist|default");
    {
        TfrmSmartList frame(*m_conn);
        setup(frame, m_works);
        grid::GridLayout l = frame.grid()->layout();
        for (grid::ColumnLayout& c : l.columns)
            if (c.field == QLatin1String("interprete"))
                c.visible = false;
        // A saved column that the list does not have. Loading must skip it and still apply the
        // rest of the layout.
        l.columns.prepend({QStringLiteral("ghost"), 80, true});
        l.filterRowVisible = true;
        frame.grid()->applyLayout(l);
        auto s = OpenRegistryKey(key);
        QVERIFY(s);
        l.save(*s);
    }
    TfrmSmartList frame(*m_conn);
    setup(frame, m_works);
    QVERIFY(!frame.grid()->isColumnVisible(QStringLiteral("interprete")));
    QVERIFY(frame.grid()->isColumnVisible(QStringLiteral("titrelong")));
    QCOMPARE(frame.grid()->columnOfField(QStringLiteral("ghost")), -1);
    QVERIFY(frame.grid()->isFilterRowVisible());
    // Another template has its own layout.
    TfrmSmartList other(*m_conn);
    // Same fields as the default template but another name, hence another key, so the hidden
    // interprete does not carry over.
    setup(other, addTemplate(QStringLiteral("autre"), QStringLiteral("oeu"), {"titrelong", "interprete"}));
    QVERIFY(other.grid()->isColumnVisible(QStringLiteral("interprete")));
    // The later tests open the default template too and would otherwise start with interprete
    // hidden and the filter row shown.
    DeleteRegistryKey(RegistryPrefix + QStringLiteral("\\FListWorks"));
}

void TestSmartListDb::secondSetupKeepsFilterAndRow()
{
    TfrmSmartList frame(*m_conn);
    setup(frame, m_works);
    // Ana and Dan contain an a, while Gus and the NULL of Beta do not, so 2 of the 4 rows remain.
    grid::ColumnFilter f;
    f.op = grid::FilterOp::Contains;
    f.operand = QStringLiteral("a");
    frame.grid()->setColumnFilter(QStringLiteral("interprete"), f);
    const int before = frame.grid()->rowCount();
    QVERIFY(before > 0 && before < 4);
    // The last visible row, not the first: a fresh setup selects the first, which would hide a
    // failure to restore the row.
    const int focused = frame.grid()->sourceRowAt(before - 1);
    frame.grid()->setCurrentSourceRow(focused);
    // The row is remembered by its key, since the query run again may return the works in another
    // order.
    const QVariant key = frame.qList().valueAt(focused, frame.qList().fieldIndex("idoeu"));

    setup(frame, m_works);
    QCOMPARE(frame.grid()->rowCount(), before);
    QCOMPARE(frame.grid()->columnFilter(QStringLiteral("interprete")).operand, f.operand);
    QCOMPARE(frame.qList().valueAt(frame.grid()->currentSourceRow(), frame.qList().fieldIndex("idoeu")), key);
}

void TestSmartListDb::detailLevel()
{
    TfrmSmartList frame(*m_conn);
    setup(frame, m_works);
    // Both levels are linked on idoeu: a work's detail rows are the oegroupes rows with the same
    // idoeu.
    frame.SetupListDetail(m_detail, QStringLiteral("idoegroupe"), QStringLiteral("og"), {}, {}, {},
                          QStringLiteral("dbWorks"), QStringLiteral("idoeu"), QStringLiteral("idoeu"), false);
    QCOMPARE(frame.LTNamedetail(), QStringLiteral("membres"));
    QVERIFY(frame.qList2().sql().endsWith(QLatin1String("ORDER BY og.idoeu\r\n")));
    QVERIFY(!frame.qList().sql().contains(QLatin1String("ORDER BY")));
    // One query holds the detail rows of all the works, here the memberships of Alpha and Gamma.
    QCOMPARE(frame.qList2().rowCount(), 2);
    QCOMPARE(frame.qList().fieldNames().size(), 5); // the main level is left as it was

    // The master row of Alpha shows its one group row.
    const int titleCol = frame.qList().fieldIndex("titrelong");
    int alpha = -1, beta = -1;
    for (int r = 0; r < frame.qList().rowCount(); ++r) {
        if (frame.qList().valueAt(r, titleCol) == QLatin1String("Alpha"))
            alpha = r;
        if (frame.qList().valueAt(r, titleCol) == QLatin1String("Beta"))
            beta = r;
    }
    frame.grid()->setDetailExpanded(alpha, true);
    QVERIFY(frame.grid()->detailGrid(alpha));
    QCOMPARE(frame.grid()->detailGrid(alpha)->rowCount(), 1);
    frame.grid()->setDetailExpanded(beta, true);
    // Beta is in no group. Whether a grid exists for it is left open, but if there is one it must
    // be empty.
    if (grid::DataGrid* d = frame.grid()->detailGrid(beta))
        QCOMPARE(d->rowCount(), 0);

    // The detail view shares its width and offers a filter on its current
    // column. Its header menu shows its own state, while what the menu
    // switches is the main view.
    grid::DataGrid* d = frame.grid()->detailGrid(alpha);
    QVERIFY(d->columnAutoWidth());
    QVERIFY(d->filterButtonsOnFocusedColumn());
    // Puts the two views in different states, footer shown in the detail and hidden in the main
    // view, so the menu check below can tell which one it reads.
    d->setFooterVisible(true);
    QVERIFY(!frame.grid()->isFooterVisible());
    QHeaderView* h = d->view()->header();
    // A point inside the first header section, 5 pixels from its left edge and halfway down.
    const QPoint at(h->sectionViewportPosition(0) + 5, h->height() / 2);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, h->viewport()->mapToGlobal(at));
    // Delivered at once, so the menu already exists when this call returns.
    QCoreApplication::sendEvent(h->viewport(), &click);
    QMenu* menu = frame.findChild<QMenu*>();
    QVERIFY(menu);
    QAction* footer = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QLatin1String("Voir la barre de totaux"))
            footer = a;
    QVERIFY(footer && footer->isChecked());
    // The entry was checked for the detail's footer, yet triggering it turns the main view's
    // footer from hidden to shown and leaves the detail's on.
    footer->trigger();
    QVERIFY(frame.grid()->isFooterVisible());
    QVERIFY(d->isFooterVisible());
    menu->close();

    // An id of -1 leaves the detail level alone.
    const QString sql = frame.qList2().sql();
    frame.SetupListDetail(-1, QStringLiteral("idoegroupe"), QStringLiteral("og"), {}, {}, {}, {}, {}, {}, false);
    QCOMPARE(frame.qList2().sql(), sql);
}

VESK_GUI_TEST_MAIN(TestSmartListDb)
#include "tst_smartlist_db.moc"
