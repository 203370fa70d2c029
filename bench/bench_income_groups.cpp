// The income by groups over 1 000 000 royalty lines of 20 000 works in 200
// groups, 40 distributions over ten years (100 amount columns), beside a
// bare GROUP BY of the same lines per work (and per work and distribution)
// and beside the same rows summed column by column in one statement,
// measured in the same run. All are read in full (the window keeps every
// row).
//
// bench_income_groups [database [lines [runs]]]: the database (default
// vesk_bench_income_groups) is dropped and made again from the program's
// start-up scripts. Uses the server named by PGHOST / PGPORT / PGUSER.
#include "reports/AnalyseSacemParGroupesRules.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "testsupport/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace vesk;

namespace {

void fill(db::Connection& c, int lines)
{
    QString sql = QStringLiteral(
        "INSERT INTO oeu (idoeu, titrelong) SELECT g, 'Oeuvre ' || g FROM generate_series(1, 20000) g; "
        "INSERT INTO groupes (idgroupe, nom) SELECT g, 'Groupe ' || g FROM generate_series(1, 200) g; "
        // every work in one group, one in five in a second
        "INSERT INTO oegroupes (idgroupe, idoeu) SELECT 1 + w % 200, w FROM generate_series(1, 20000) w "
        "UNION ALL SELECT 1 + (w * 7) % 200, w FROM generate_series(5, 20000, 5) w WHERE (w * 7) % 200 <> w % 200; "
        "INSERT INTO rights (idoeu, idtypeofright, typeofrights_text, amountpaid, sharecollected, sacem_numrepart, "
        "sacem_repartorigine) "
        "SELECT 1 + (g::bigint * 7919) % 20000, 1 + g % 3, CASE g % 3 WHEN 0 THEN 'DEP' WHEN 1 THEN 'DRM' ELSE 'PHONO' "
        "END, "
        "round((g % 1000) / 7.0, 2), CASE WHEN g % 50 = 0 THEN 0 ELSE 50 END, 600 + (g / 20000) % 40, "
        "599 + (g / 20000) % 40 "
        "FROM generate_series(1, %1) g; "
        "ANALYZE rights; ANALYZE oegroupes;");
    sql.replace(QStringLiteral("%1"), QString::number(lines));
    c.exec(sql);
}

int readAll(db::DataSet& q)
{
    double sum = 0;
    for (int r = 0; r < q.rowCount(); ++r)
        for (int f = 0; f < q.fieldCount(); ++f)
            sum += q.valueAt(r, f).toDouble();
    return sum != 0 ? q.rowCount() : 0;
}

double best(int runs, const std::function<void()>& f)
{
    double bestMs = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        bestMs = std::min(bestMs, t.nsecsElapsed() / 1e6);
    }
    return bestMs;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dbname = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("vesk_bench_income_groups");
    const int lines = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    try {
        const auto conn = test::databaseFromScripts(dbname, QStringLiteral(VESK_BENCH_SQL_DIR));
        db::Connection& c = *conn;
        fill(c, lines);
        std::printf("%d royalty lines, 20000 works, 200 groups; best of %d runs\n", lines, runs);

        // the sums the analysis needs, per work and per work and distribution,
        // without its columns, names or groups
        const QString types = QStringLiteral(" FROM rights WHERE idoeu IS NOT NULL AND typeofrights_text = ANY "
                                             "('{DEP,DRM,PHONO}'::text[]) GROUP BY ");
        const QString sums = QStringLiteral("sum(amountpaid), sum(CASE WHEN coalesce(sharecollected, 0) = 0 THEN 0 "
                                            "ELSE amountpaid * (100 / sharecollected) END)");
        double bare[2];
        const char* bareNames[2] = {"bare GROUP BY per work          ", "bare GROUP BY per work and repart"};
        for (int i = 0; i < 2; ++i) {
            int n = 0;
            const QString sql = i == 0 ? QStringLiteral("SELECT idoeu, ") + sums + types + QStringLiteral("idoeu")
                                       : QStringLiteral("SELECT idoeu, sacem_numrepart, ") + sums + types
                                             + QStringLiteral("idoeu, sacem_numrepart");
            bare[i] = best(runs, [&] {
                db::Query q(c, sql);
                q.open();
                n = readAll(q);
            });
            std::printf("  %s : %8.1f ms  %6d rows\n", bareNames[i], bare[i], n);
        }
        // the rows as one statement of conditional sums, and as the window
        // reads them
        IncomeOptions o;
        const auto range = IncomeRange(c, o);
        if (!range)
            return 1;
        const IncomeStatement former = IncomeSql(o, range->first, range->second);
        int formerRows = 0, formerColumns = 0;
        const double formerMs = best(runs, [&] {
            db::Query q(c, former.sql);
            for (auto it = former.params.begin(); it != former.params.end(); ++it)
                q.setParam(it.key(), it.value());
            q.open();
            formerRows = readAll(q);
            formerColumns = q.fieldCount();
        });
        std::printf("  conditional sums in one statement : %8.1f ms  %6d rows, %d columns\n", formerMs, formerRows,
                    formerColumns);
        int rows = 0, columns = 0;
        const double ms = best(runs, [&] {
            auto q = IncomeQuery(c, o);
            rows = readAll(*q);
            columns = q->fieldCount();
        });
        std::printf("  income by groups, every group     : %8.1f ms  %6d rows, %d columns\n", ms, rows, columns);
        std::printf("ratio: %.2f to the sums per work, %.2f to the sums per work and distribution (aim: within 2); "
                    "%.2f to the conditional sums\n",
                    ms / bare[0], ms / bare[1], ms / formerMs);
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
