// The royalty-lines list's first screen over a large lines table, read in
// pages as the list reads it, beside a bare SELECT ... LIMIT 100 of the
// same columns in the same run; then every row read, with the client's
// memory per line. And the statement computation of an empty quarter and
// of a full one beside the bare aggregate of the quarter's lines.
//
// bench_paged_list [database [lines [runs]]]: the database (default
// vesk_bench_paged_list) is made from the program's start-up scripts; 40
// imports of lines/40 lines each, ten a quarter over a year, on 50 000
// works, and three more years of history before them. A database of that
// name that already holds as many lines is read as it is (loading ten
// million lines takes minutes); VESK_BENCH_RELOAD=1 makes it again.
// Uses the server named by PGHOST / PGPORT / PGUSER.
//
// For the first page, the time of each step on a session of the bench's
// own: the session's opening, the cursor's declaration (its planning), the
// first FETCH with the plan compiled to machine code (as the server does
// for costly plans) and without, and the making of the compact rows; then
// the first page shown in a grid, to its first screen painted (offscreen).
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/RowBlock.h"
#include "platform/grid/DataGrid.h"
#include "testsupport/TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace vesk;

namespace {

void fill(db::Connection& c, qint64 lines)
{
    c.exec(QStringLiteral(
               "INSERT INTO oeu (idoeu, titrelong, cocv) SELECT i, 'Oeuvre ' || i, lpad(i::text, 9, '0') "
               "FROM generate_series(1, 50000) i;"
               "INSERT INTO imports (idimport) SELECT i FROM generate_series(1, 40) i ON CONFLICT DO NOTHING;"
               "INSERT INTO rights (idimport, idoeu, title, amountpaid, qty, date_paid, sacem_numrepart, "
               "sacem_typerepart, sacem_coderubrique, notes) "
               "SELECT 1 + (k % 40), 1 + (k::bigint * 7919) % 50000, 'Titre ' || (k % 50000), "
               "round((random() * 50)::numeric, 2), 1 + k % 5, "
               "date '2025-01-01' + ((k % 40) / 10) * 91 + (k % 80), 600 + (k % 40) / 10, 1, "
               "lpad((k % 300)::text, 4, '0'), 'ligne ' || k FROM generate_series(1, %1) k;"
               // three years of history before the year of the imports
               "INSERT INTO rights (idoeu, amountpaid, date_paid) "
               "SELECT 1 + (k::bigint * 31) % 50000, 1, date '2022-01-01' + (k % 1090) FROM generate_series(1, %2) k;"
               "ANALYZE;")
               .arg(lines)
               .arg(lines / 4));
}

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timedMs(int runs, const std::function<void()>& f)
{
    f(); // the server's caches, once
    std::vector<qint64> ns;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ns.push_back(t.nsecsElapsed());
    }
    return double(median(ns)) / 1e6;
}

// The process's resident memory now, in bytes.
qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * 4096 : 0;
}

const char* Columns = "r.notes, r.idimport, r.amountpaid, r.qty, r.date_paid, r.title, r.idoeu, r.sacem_numrepart, "
                      "r.sacem_coderubrique, r.idright";

// The statement as the list builds it over those imports.
QString listOf(const QString& imports)
{
    const QString where = QStringLiteral("r.idimport IN (") + imports + u')';
    return QStringLiteral("WITH myselect AS (SELECT r.idright FROM rights r WHERE ") + where
           + QStringLiteral(") SELECT ") + QLatin1String(Columns)
           + QStringLiteral(" FROM rights r JOIN myselect ON myselect.idright = r.idright WHERE ") + where;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString dbname = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("vesk_bench_paged_list");
    const qint64 lines = argc > 2 ? std::atoll(argv[2]) : 10000000;
    const int runs = std::max(1, argc > 3 ? std::atoi(argv[3]) : 5);
    const QString scripts = qEnvironmentVariable("VESK_PROGRAM_FOLDER", QStringLiteral(VESK_BENCH_SQL_DIR));
    try {
        std::unique_ptr<db::Connection> conn;
        if (qEnvironmentVariableIntValue("VESK_BENCH_RELOAD") == 0) {
            db::Connection server(test::serverParams(QStringLiteral("postgres")));
            server.connect();
            if (server.exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = $1"), {db::toWire(dbname)})
                    .rowCount()
                > 0) {
                conn = std::make_unique<db::Connection>(test::serverParams(dbname));
                conn->connect();
                const qint64 held =
                    conn->exec(QStringLiteral("SELECT coalesce((SELECT reltuples::bigint FROM pg_class WHERE relname "
                                              "= 'rights' AND relkind = 'r'), 0)"))
                        .value(0, 0)
                        .toLongLong();
                if (held < lines)
                    conn.reset();
                else
                    std::printf("%lld lines already in %s\n", held, qPrintable(dbname));
            }
        }
        if (!conn) {
            conn = test::databaseFromScripts(dbname, scripts);
            QElapsedTimer load;
            load.start();
            fill(*conn, lines);
            std::printf("%lld lines loaded in %.1f s\n", lines + lines / 4, double(load.elapsed()) / 1000);
        }
        db::Connection& c = *conn;

        struct Scope {
            const char* name;
            QString imports;
        };
        const Scope scopes[] = {{"one import", QStringLiteral("7")},
                                {"one quarter (10 imports)", QStringLiteral("1,2,3,4,5,6,7,8,9,10")},
                                {"every import", QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,"
                                                                "21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,"
                                                                "37,38,39,40")}};
        std::printf("\nfirst page, step by step (medians of %d runs)\n", runs);
        std::printf("%-26s %10s %10s %14s %14s %10s\n", "list", "session", "declare", "fetch, jit on", "fetch, jit off",
                    "rows made");
        for (const Scope& s : scopes) {
            const QString list = listOf(s.imports);
            std::vector<qint64> open, declare, fetchJit, fetchNoJit, make;
            for (int i = 0; i <= runs; ++i) {
                QElapsedTimer t;
                t.start();
                const auto session = c.openCopy();
                const qint64 opened = t.nsecsElapsed();
                qint64 fetched[2] = {0, 0};
                qint64 declared = 0, made = 0;
                for (const bool jit : {true, false}) {
                    session->exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
                    if (!jit)
                        session->exec(QStringLiteral("SET LOCAL jit = off"));
                    t.restart();
                    session->exec(QStringLiteral("DECLARE vesk_pages NO SCROLL CURSOR FOR ") + list);
                    declared = t.nsecsElapsed();
                    t.restart();
                    const db::Result first = session->exec(QStringLiteral("FETCH FORWARD 200 FROM vesk_pages"));
                    fetched[jit ? 0 : 1] = t.nsecsElapsed();
                    t.restart();
                    const db::RowBlock block(first);
                    made = t.nsecsElapsed();
                    session->exec(QStringLiteral("ROLLBACK"));
                }
                if (i == 0)
                    continue; // the server's caches
                open.push_back(opened);
                declare.push_back(declared);
                fetchJit.push_back(fetched[0]);
                fetchNoJit.push_back(fetched[1]);
                make.push_back(made);
            }
            auto ms = [](const std::vector<qint64>& v) { return double(median(v)) / 1e6; };
            std::printf("%-26s %7.1f ms %7.1f ms %11.1f ms %11.1f ms %7.2f ms\n", s.name, ms(open), ms(declare),
                        ms(fetchJit), ms(fetchNoJit), ms(make));
        }

        std::printf("\n%-26s %10s %11s %11s %7s %14s %10s %13s %10s %8s\n", "list", "bare 100", "first page",
                    "in a grid", "aim", "one statement", "bytes/row", "paged, all", "bytes/row", "ratio");
        for (const Scope& s : scopes) {
            const QString where = QStringLiteral("r.idimport IN (") + s.imports + u')';
            const QString bare = QStringLiteral("SELECT ") + QLatin1String(Columns)
                                 + QStringLiteral(" FROM rights r WHERE ") + where + QStringLiteral(" LIMIT 100");
            const QString list = listOf(s.imports);
            const double bareMs = timedMs(runs, [&] { c.exec(bare); });
            db::Query q(c, list);
            // as the list frame asks: its key named
            q.setPagedKeyField(QStringLiteral("idright"));
            // the first page alone: the reading stopped outside the time
            q.openPaged(200, 50000);
            q.stopReading();
            std::vector<qint64> firstNs, shownNs;
            for (int i = 0; i < runs; ++i) {
                QElapsedTimer t;
                t.start();
                q.openPaged(200, 50000);
                firstNs.push_back(t.nsecsElapsed());
                q.stopReading();
            }
            // the same in a grid, to its first screen painted
            {
                grid::DataGrid g;
                g.resize(1200, 800);
                g.show();
                g.setDataSet(&q);
                QCoreApplication::processEvents();
                for (int i = 0; i < runs; ++i) {
                    QElapsedTimer t;
                    t.start();
                    q.openPaged(200, 50000);
                    QCoreApplication::processEvents();
                    (void)g.grab();
                    shownNs.push_back(t.nsecsElapsed());
                    q.stopReading();
                }
                g.setDataSet(nullptr);
            }
            q.close();
            const double firstMs = double(median(firstNs)) / 1e6;
            const double shownMs = double(median(shownNs)) / 1e6;

            // the former reading: one statement, every row in one result
            qint64 before = residentBytes();
            QElapsedTimer all;
            all.start();
            q.open();
            const double oneMs = double(all.elapsed());
            const qint64 oneBytes = residentBytes() - before;
            const int oneRows = q.rowCount();
            q.close();

            before = residentBytes();
            all.restart();
            q.openPaged(200, 50000);
            q.waitForAllRows();
            const double allMs = double(all.elapsed());
            const qint64 after = residentBytes();
            const int rows = q.rowCount();
            if (rows != oneRows)
                std::printf("!! %d rows read in pages, %d by one statement\n", rows, oneRows);
            std::printf("%-26s %7.1f ms %8.1f ms %8.1f ms %4.0f ms %11.0f ms %10.0f %10.0f ms %10.0f %7.2fx\n", s.name,
                        bareMs, firstMs, shownMs, 5 * bareMs + 150, oneMs,
                        oneRows ? double(oneBytes) / double(oneRows) : 0.0, allMs,
                        rows ? double(after - before) / double(rows) : 0.0, allMs / std::max(oneMs, 0.001));
            q.close();
        }

        // The computation of a quarter: one with no line, one of the imports.
        const QString compute = QStringLiteral("SELECT * FROM calculedecomptes($1::date, $2::date, NULL, true, true, "
                                               "true, true, true, true, true, true, true, true, true, true, true, "
                                               "true, true, true, true, true, true, true, true, false)");
        const QString aggregate = QStringLiteral("SELECT idoeu, sum(amountpaid) FROM rights WHERE date_paid BETWEEN "
                                                 "$1::date AND $2::date GROUP BY idoeu");
        struct Quarter {
            const char* name;
            const char* from;
            const char* to;
        };
        for (const Quarter& p : {Quarter{"empty quarter", "2030-01-01", "2030-03-31"},
                                 Quarter{"full quarter", "2025-01-01", "2025-03-31"}}) {
            const std::vector<db::WireValue> v{db::toWire(QString::fromLatin1(p.from)),
                                               db::toWire(QString::fromLatin1(p.to))};
            const double bareMs = timedMs(runs, [&] { c.exec(aggregate, v); });
            const double computeMs = timedMs(runs, [&] { c.exec(compute, v); });
            std::printf("%-26s bare aggregate %9.1f ms, computation %9.1f ms (%.2fx)\n", p.name, bareMs, computeMs,
                        computeMs / std::max(bareMs, 0.001));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
