// The hit parade of works over a million royalty lines beside a bare
// GROUP BY of the same lines by work, both in the same run: the ranking
// with the usual choices (three SACEM types, refunds left out, 200 rows),
// the same without a row limit, and split by country of origin.
//
// bench_hitparade [database [lines [runs]]]: the database (default
// vesk_bench_hitparade) is dropped and made again from the program's
// start-up scripts. Uses the server named by PGHOST / PGPORT / PGUSER.
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "reports/HitParadeRules.h"
#include "testsupport/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace vesk;

namespace {

// 50 000 works of two companies; lines of the twenty types (mostly the
// three SACEM ones) over two years, some refunds and corrections, from
// twenty countries.
void fill(db::Connection& c, int lines)
{
    c.exec(QStringLiteral(
               "INSERT INTO societes (idsociete, nom) VALUES (1, 'Une'), (2, 'Deux');"
               "INSERT INTO oeu (idoeu, titrelong, cocv, idsociete) SELECT i, 'Oeuvre ' || i, "
               "lpad(i::text, 9, '0'), 1 + i % 2 FROM generate_series(1, 50000) i;"
               "INSERT INTO rights (idoeu, idtypeofright, amountpaid, qty, date_paid, sacem_typerepart, "
               "sacem_isremboursement, paysorigine, producteur) "
               "SELECT 1 + (k::bigint * 7919) % 50000, CASE WHEN k % 10 < 9 THEN 1 + k % 3 ELSE 4 + k % 17 END, "
               "round((random() * 50)::numeric, 2), 1 + k % 5, "
               "date '2023-01-01' + (k % 730), CASE WHEN k % 20 = 0 THEN 2 ELSE 1 END, k % 50 = 0, "
               "250 + k % 20, 'P' || (k % 7) FROM generate_series(1, %1) k;"
               "ANALYZE;")
               .arg(lines));
}

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

qint64 timed(int runs, const std::function<void()>& f)
{
    f(); // the server's caches, once
    std::vector<qint64> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(t.elapsed());
    }
    return median(ms);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dbname = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("vesk_bench_hitparade");
    const int lines = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int runs = std::max(1, argc > 3 ? std::atoi(argv[3]) : 5);
    const QString scripts = qEnvironmentVariable("VESK_PROGRAM_FOLDER", QStringLiteral(VESK_BENCH_SQL_DIR));
    try {
        const auto conn = test::databaseFromScripts(dbname, scripts);
        db::Connection& c = *conn;
        fill(c, lines);

        // The same lines grouped by work with nothing else: every line of
        // the period, then only those the ranking reads (three SACEM types,
        // no refund), whose filter reads columns far into the wide table.
        auto bareGroupBy = [&](const QString& filter, int& rows) {
            db::Query bare(c, QStringLiteral("SELECT idoeu, SUM(amountpaid) AS bigsum, SUM(qty) AS qte FROM rights "
                                             "WHERE date_paid BETWEEN :datemin::date AND :datemax::date ")
                                  + filter + QStringLiteral(" GROUP BY idoeu"));
            bare.setParam(u"datemin", QDate(2023, 1, 1));
            bare.setParam(u"datemax", QDate(2024, 12, 31));
            return timed(runs, [&] {
                bare.open();
                rows = bare.rowCount();
            });
        };
        int periodRows = 0, sameRows = 0;
        const qint64 period = bareGroupBy({}, periodRows);
        const qint64 b = bareGroupBy(
            QStringLiteral("AND idtypeofright IN (1, 2, 3) AND sacem_isremboursement IS NOT TRUE"), sameRows);

        hitparade::WorksOptions o;
        o.scope = hitparade::WorksOptions::Scope::All;
        o.datemin = QDate(2023, 1, 1);
        o.datemax = QDate(2024, 12, 31);
        auto ranking = [&](const hitparade::WorksOptions& opts, int& rows) {
            db::Query q(c);
            const hitparade::Statement st = hitparade::WorksStatement(opts);
            if (qEnvironmentVariableIsSet("VESK_BENCH_SHOW_SQL"))
                std::printf("%s\n", qPrintable(st.expanded()));
            return timed(runs, [&] {
                st.openOn(q);
                rows = q.rowCount();
            });
        };
        int limitedRows = 0, allRows = 0, splitRows = 0;
        const qint64 limited = ranking(o, limitedRows);
        o.limit.reset();
        const qint64 all = ranking(o, allRows);
        o.sepPays = true;
        o.limit = 200;
        const qint64 split = ranking(o, splitRows);

        std::printf("hit parade of works over %d royalty lines (median of %d runs)\n", lines, runs);
        std::printf("  bare GROUP BY, every line           %6lld ms  %6d rows\n", static_cast<long long>(period),
                    periodRows);
        std::printf("  bare GROUP BY, same lines (baseline) %5lld ms  %6d rows\n", static_cast<long long>(b), sameRows);
        auto line = [b](const char* what, qint64 ms, int rows) {
            std::printf("  %-35s %6lld ms  %6d rows  (%.2fx the baseline)\n", what, static_cast<long long>(ms), rows,
                        double(ms) / double(std::max<qint64>(1, b)));
        };
        line("hit parade, 200 rows", limited, limitedRows);
        line("hit parade, every work", all, allRows);
        line("hit parade by country, 200 rows", split, splitRows);
        return 0;
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
