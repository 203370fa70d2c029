/*
 * Checks a DataGrid fed by Query objects against what the database itself holds. Each test takes a
 * fresh database and connection, opens a query and hands it to the grid by pointer, so connection
 * and query are declared first and outlive the grid. Sums and saved edits are compared with
 * separate statements on the same connection, which bypass the grid and its query.
 */
#include "platform/db/Query.h"
#include "platform/grid/DataGrid.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QSignalSpy>

using namespace vesk;
using namespace vesk::grid;
using namespace vesk::db;

// The grid over queries on a real server: a result of many rows, edits
// written back through the query, a refused edit, detail rows read per
// master row.
class TestGridDb : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void largeResultSortsFiltersAndSums()
    {
        test::FreshDatabase fresh;
        auto c = fresh.connect();
        // The cast to numeric keeps the fraction that integer division would drop. taux runs from
        // 0 to 24.75, the latter for i = 99, 199 and so on.
        Query q(*c, "SELECT i AS id, 'Titre ' || i AS titre, (i % 100)::numeric / 4 AS taux "
                    "FROM generate_series(1, 20000) i");
        q.open();
        DataGrid grid;
        grid.setDataSet(&q);
        grid.resize(500, 400);
        grid.show();
        QCOMPARE(grid.rowCount(), 20000);

        grid.setFooterSummary("taux", SummaryKind::Sum);
        const double serverSum =
            c->exec("SELECT sum((i % 100)::numeric / 4) FROM generate_series(1, 20000) i").value(0, 0).toDouble();
        // Quarters are exact in binary, so adding them as doubles loses nothing: 200 rounds of
        // 1237.5 make 247500.
        QCOMPARE(grid.footerValue("taux").toDouble(), serverSum);

        grid.sortBy("taux", Qt::DescendingOrder);
        // Sorting reorders the grid, not the query, so the top line is first mapped to its query
        // row.
        QCOMPARE(q.valueAt(grid.sourceRowAt(0), 2).toDouble(), 24.75);
        // The lower case text must still match "Titre", hence ILIKE in the control statement
        // below.
        grid.setColumnFilter("titre", {FilterOp::StartsWith, "titre 1999", {}});
        QCOMPARE(grid.rowCount(), 11); // 1999 and 19990 to 19999
        const double filteredSum = c->exec("SELECT sum((i % 100)::numeric / 4) FROM generate_series(1, 20000) i "
                                           "WHERE ('Titre ' || i) ILIKE 'titre 1999%'")
                                       .value(0, 0)
                                       .toDouble();
        // The footer now covers only the filtered rows: 99 plus 90 to 99 is 1044, and a quarter of
        // it 261.
        QCOMPARE(grid.footerValue("taux").toDouble(), filteredSum);
    }

    void editsGoToTheServer()
    {
        test::FreshDatabase fresh;
        auto c = fresh.connect();
        c->exec("CREATE TABLE oeu_t (idoeu serial PRIMARY KEY, titre text NOT NULL, duree int)");
        c->exec("INSERT INTO oeu_t (titre, duree) VALUES ('Un', 60), ('Deux', 120)");
        Query q(*c, "SELECT * FROM oeu_t ORDER BY idoeu");
        // Names the table to update and the key column that identifies a row in it.
        q.setUpdateTable("oeu_t", {"idoeu"});
        q.open();
        DataGrid grid;
        grid.setDataSet(&q);
        grid.show();
        QSignalSpy failed(&grid, &DataGrid::editFailed);
        GridModel* m = grid.gridModel();
        const int titre = grid.columnOfField("titre");

        QVERIFY(m->setData(m->index(1, titre), "Deux bis"));
        QVERIFY(grid.post());
        QCOMPARE(c->exec("SELECT titre FROM oeu_t WHERE idoeu=2").text(0, 0), QString("Deux bis"));

        // The server refuses: the user is told, the row stays in edit and
        // the grid cannot leave it until it is mended or cancelled.
        QVERIFY(m->setData(m->index(0, titre), QVariant(QMetaType::fromType<QString>())));
        // Moving to another row makes the grid post the pending null, which the NOT NULL column
        // refuses.
        grid.view()->setCurrentIndex(m->index(1, titre));
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.first().first().toString().contains("titre"));
        QCOMPARE(q.state(), DataSet::State::Edit);
        QCOMPARE(q.recNo(), 0);
        QCOMPARE(grid.currentSourceRow(), 0);
        // Cancelling brings back the value read from the server, where the refused update changed
        // nothing.
        q.cancel();
        QCOMPARE(m->data(m->index(0, titre)).toString(), QString("Un"));
        QCOMPARE(c->exec("SELECT titre FROM oeu_t WHERE idoeu=1").text(0, 0), QString("Un"));
    }

    void detailRowsPerMaster()
    {
        test::FreshDatabase fresh;
        auto c = fresh.connect();
        c->exec("CREATE TABLE m (id int PRIMARY KEY, nom text); CREATE TABLE d (mid int, part numeric);"
                "INSERT INTO m VALUES (1, 'A'), (2, 'B'); INSERT INTO d VALUES (1, 50), (1, 50), (2, 100)");
        Query master(*c, "SELECT * FROM m ORDER BY id");
        master.open();
        DataGrid grid;
        grid.setDataSet(&master);
        // The value of this field is what the detail callback receives: 1 for the first row, 2 for
        // the second.
        grid.setKeyField("id");
        grid.setDetail(
            [&](const QVariant& key) {
                // Each call opens a separate query and passes its ownership to the grid. The
                // connection is captured by reference.
                auto d = std::make_unique<Query>(*c, "SELECT part FROM d WHERE mid = :mid");
                d->setParam("mid", key);
                d->open();
                return d;
            },
            {});
        grid.show();
        grid.setDetailExpanded(0, true);
        grid.setDetailExpanded(1, true);
        // The two identical parts of master 1 count as two rows.
        QCOMPARE(grid.detailGrid(0)->rowCount(), 2);
        QCOMPARE(grid.detailGrid(1)->rowCount(), 1);
        QCOMPARE(grid.detailGrid(1)->dataSet()->valueAt(0, 0), QVariant(100.0));
    }
};

VESK_GUI_TEST_MAIN(TestGridDb)
#include "tst_grid_db.moc"
