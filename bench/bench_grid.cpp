// Opens a result of 100 000 rows in a DataGrid offscreen and prints the time
// to the first painted screen beside the time of the bare query, both in the
// same run; then the time to scroll to the last row and paint it, and to
// check every row of the grid grouped in 977 groups with the header's box,
// and to ungroup them.
// Uses the server named by PGHOST / PGPORT / PGUSER (database postgres).
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHeader.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace vesk::db;
using namespace vesk::grid;

namespace {
ConnectionParams serverParams()
{
    ConnectionParams p;
    p.host = qEnvironmentVariable("PGHOST", "localhost");
    p.port = qEnvironmentVariable("PGPORT", "5432").toInt();
    p.user = qEnvironmentVariable("PGUSER", "postgres");
    p.dbname = qEnvironmentVariable("PGDATABASE", "postgres");
    return p;
}

const char* const sql =
    "SELECT i AS idoeu, 'Titre de l''oeuvre n° ' || i AS titre, (i % 977) AS idsociete, "
    "(i % 1000)::numeric / 8 AS montant, DATE '2020-01-01' + (i % 1500) AS created, (i % 3 = 0) AS inedite "
    "FROM generate_series(1, :n) i";
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    try {
        Connection c(serverParams());
        c.connect();
        {
            Query warm(c, sql); // the server's caches, once
            warm.setParam("n", rows);
            warm.open();
        }

        QElapsedTimer t;
        t.start();
        Query bare(c, sql);
        bare.setParam("n", rows);
        bare.open();
        const qint64 bareMs = t.elapsed();

        t.restart();
        Query q(c, sql);
        q.setParam("n", rows);
        q.open();
        DataGrid grid;
        grid.setDataSet(&q);
        grid.resize(1200, 800);
        grid.show();
        QCoreApplication::processEvents();
        (void)grid.grab(); // the first screen, painted
        const qint64 gridMs = t.elapsed();

        t.restart();
        grid.view()->scrollToBottom();
        (void)grid.grab();
        const qint64 scrollMs = t.elapsed();

        t.restart();
        grid.sortBy("titre");
        (void)grid.grab();
        const qint64 sortMs = t.elapsed();

        grid.clearSort();
        grid.setGroupField("idsociete");
        grid.setCheckBoxSelection(true);
        QCoreApplication::processEvents();
        (void)grid.grab();
        t.restart();
        auto* header = static_cast<GridHeader*>(grid.view()->header());
        Q_EMIT header->checkBoxClicked();
        const auto checked = grid.selectedSourceRows().size();
        (void)grid.grab();
        const qint64 checkMs = t.elapsed();
        t.restart();
        grid.setGroupField({}); // the selection follows its rows out of the groups
        (void)grid.grab();
        const qint64 ungroupMs = t.elapsed();

        // A program walking the rows of a data set that a grid shows.
        t.restart();
        for (q.first(); !q.eof(); q.next()) {}
        const qint64 walkMs = t.elapsed();
        t.restart();
        for (bare.first(); !bare.eof(); bare.next()) {}
        const qint64 bareWalkMs = t.elapsed();

        std::printf("rows: %d\n", q.rowCount());
        std::printf("bare query:               %6lld ms\n", static_cast<long long>(bareMs));
        std::printf("query + grid first screen: %6lld ms (grid adds %lld ms)\n", static_cast<long long>(gridMs),
                    static_cast<long long>(gridMs - bareMs));
        std::printf("scroll to last row:       %6lld ms\n", static_cast<long long>(scrollMs));
        std::printf("sort by a text column:    %6lld ms\n", static_cast<long long>(sortMs));
        std::printf("check all %lld rows in groups: %6lld ms\n", static_cast<long long>(checked),
                    static_cast<long long>(checkMs));
        std::printf("ungroup them, still checked:  %6lld ms\n", static_cast<long long>(ungroupMs));
        std::printf("walk the rows, grid following: %6lld ms (with no grid: %lld ms)\n", static_cast<long long>(walkMs),
                    static_cast<long long>(bareWalkMs));
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
