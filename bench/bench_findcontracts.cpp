// Resolves the share chains of every work of a 50 000-work catalogue through
// findcontracts2, in one call as the catalogue export does, for a recipient
// in one country, one in a country group and one for the whole world (all
// three seeing the sub-publishers), and prints each time beside a bare select of the same chain rows from
// copyrightad, measured in the same run. Both read every value of every
// row, as the export's chain map does.
//
// The catalogue is shaped like a publisher's: one to three creators and a
// controlled publisher per work, an uncontrolled co-publisher's chain on one
// work in ten, a sub-publisher for one country on one in twenty, a country
// row beside the publisher's world row on one in fifty, a general agreement
// on one in a hundred, contracts through groups.
//
// bench_findcontracts [database [works [runs]]]: the database (default
// vesk_bench_findcontracts) is dropped and made again from the program's
// start-up scripts. Uses the server named by PGHOST / PGPORT / PGUSER.
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "testsupport/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace vesk;

namespace {

void fill(db::Connection& c, int works)
{
    const QString n = QString::number(works);
    c.exec(
        QStringLiteral(
            // countries (TIS codes of their own), the world, an area and a country group
            "INSERT INTO territoires (tisn, nom, nom_en, smallcode, isobsolete, members) "
            "SELECT g, 'PAYS ' || g, 'Country ' || g, 'C' || g, false, '' FROM generate_series(4, 960, 4) g; "
            "INSERT INTO territoires (tisn, nom, nom_en, smallcode, isobsolete, members) VALUES "
            "(2136, 'MONDE', 'World', '2WL', false, ''), (2120, 'EUROPE', 'Europe', '2EU', false, "
            "(SELECT string_agg(g::text, ' ') FROM generate_series(4, 160, 4) g)); "
            "INSERT INTO countrygroups (idcountrygroup, name) VALUES (1000, 'Europe et Amériques'); "
            "INSERT INTO tisningroups (idcountrygroup, tisn, include) VALUES (1000, 2120, true), (1000, 840, true), "
            "(1000, 124, true), (1000, 8, false); "
            "INSERT INTO sprd (idsprd, name) VALUES (58, 'SACEM'), (52, 'PRS'), (35, 'GEMA'); "
            // holders: creators, publishers, sub-publishers
            "INSERT INTO ad (idad, nom, codeipi, societede, societedr, firstname, lastname) "
            "SELECT g, 'Ayant droit ' || g, lpad((g * 97)::text, 11, '0'), "
            "CASE g % 3 WHEN 0 THEN 'SACEM' WHEN 1 THEN 'PRS' ELSE 'GEMA' END, 'SACEM', 'Prénom', 'Nom ' || g "
            "FROM generate_series(1, 20000) g; "
            "INSERT INTO oeu (idoeu, titrelong) SELECT g, 'Oeuvre ' || g FROM generate_series(1, %1) g; "
            // the chains
            "INSERT INTO copyrightad (idoeu, idad, role, lettrage, iscontrolled, perfowned, perfcoll, mechowned, "
            "mechcoll, "
            "qpdepsacem, qpdrmsacem) "
            "SELECT w, 1 + (w * 7) % 18000, 'CA', 'A', true, 50, 50, 0, 0, 66.67, 50 FROM generate_series(1, %1) w "
            "UNION ALL SELECT w, 1 + (w * 13) % 18000, 'A', 'A', true, 25, 25, 0, 0, 16.66, 0 "
            "FROM generate_series(1, %1) w WHERE w % 2 = 0 "
            "UNION ALL SELECT w, 1 + (w * 17) % 18000, 'C', 'A', true, 25, 25, 0, 0, 16.67, 0 "
            "FROM generate_series(1, %1) w WHERE w % 3 = 0 "
            "UNION ALL SELECT w, 18001 + w % 100, 'E', 'A', w % 10 <> 0, 50, 50, 100, 100, 33.33, 50 "
            "FROM generate_series(1, %1) w "
            "UNION ALL SELECT w, 1 + (w * 19) % 18000, 'C', 'B', false, 20, 20, 0, 0, 0, 0 "
            "FROM generate_series(1, %1) w WHERE w % 10 = 5 "
            "UNION ALL SELECT w, 18201 + w % 50, 'E', 'B', false, 20, 20, 0, 0, 0, 0 "
            "FROM generate_series(1, %1) w WHERE w % 10 = 5; "
            // a sub-publisher for one country, a country row beside the world row
            "INSERT INTO copyrightad (idoeu, idad, role, lettrage, iscontrolled, perfowned, perfcoll, mechowned, "
            "mechcoll, tisn) "
            "SELECT w, 18401 + w % 200, 'SE', 'A', true, 0, 25, 0, 50, 4 * (1 + w % 60) FROM generate_series(1, %1, "
            "20) w "
            "UNION ALL SELECT w, 18001 + w % 100, 'E', 'A', true, 50, 40, 100, 80, 4 * (1 + w % 30) "
            "FROM generate_series(3, %1, 50) w; "
            // general agreements on one publisher in a hundred
            "INSERT INTO extcg (idcg, code, idsprd, idadcedant, idadcessionnaire, shareperf, sharemech, "
            "idcountrygroup) "
            "SELECT g, 'CG-' || g, 58, 18001 + g, 18601 + g, 10, 20, CASE WHEN g % 2 = 0 THEN 1000 END "
            "FROM generate_series(0, 99) g; "
            "UPDATE copyrightad SET idcg = idad - 18001 WHERE role = 'E' AND lettrage = 'A' AND idoeu % 100 = 7; "
            // contracts through groups
            "INSERT INTO contrats (idcontrat, libelle, etage) SELECT g, 'Contrat ' || g, 1 + g % 2 FROM "
            "generate_series(1, 50) g; "
            "INSERT INTO ctract (idcontrat, idad) SELECT g, 18001 + g FROM generate_series(1, 50) g; "
            "INSERT INTO groupes (idgroupe, nom, idcontrat) SELECT g, 'Groupe ' || g, g FROM generate_series(1, 50) g; "
            "INSERT INTO oegroupes (idgroupe, idoeu) SELECT 1 + w % 50, w FROM generate_series(1, %1, 4) w; "
            // recipients
            "INSERT INTO thirdparty (idthirdparty, nom, idterritoire) VALUES "
            "(1, 'Société du pays 124', (SELECT idterritoire FROM territoires WHERE tisn = 124)), (2, 'Le monde', "
            "NULL); "
            "INSERT INTO thirdparty (idthirdparty, nom, idcountrygroup) VALUES (3, 'Groupe', 1000); "
            "UPDATE thirdparty SET viewsubpublishers = true; "
            "ANALYZE")
            .arg(n));
}

// Runs the statement and, when asked, reads every value of every row; the
// number of rows.
int readAll(db::Connection& c, const QString& sql, const QString& works, int recipient, bool values)
{
    db::Query q(c, sql);
    q.setParam(u"works", works);
    if (q.hasParam(u"tp"))
        q.setParam(u"tp", recipient);
    q.open();
    if (!values)
        return q.rowCount();
    qint64 chars = 0;
    for (int r = 0; r < q.rowCount(); ++r)
        for (int f = 0; f < q.fieldCount(); ++f)
            chars += q.valueAt(r, f).toString().size();
    return chars > 0 ? q.rowCount() : 0;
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
    const QString dbname = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("vesk_bench_findcontracts");
    const int works = argc > 2 ? std::atoi(argv[2]) : 50000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    try {
        const auto conn = test::databaseFromScripts(dbname, QStringLiteral(VESK_BENCH_SQL_DIR));
        db::Connection& c = *conn;
        fill(c, works);
        const QString all = c.exec(QStringLiteral("SELECT array_agg(idoeu ORDER BY idoeu)::text FROM oeu")).text(0, 0);
        const QString rows = c.exec(QStringLiteral("SELECT count(*) FROM copyrightad")).text(0, 0);
        std::printf("catalogue: %d works, %s chain rows; best of %d runs\n", works, qPrintable(rows), runs);

        const QString bareSql = QStringLiteral("SELECT * FROM copyrightad WHERE idoeu = ANY (:works::int[]) "
                                               "ORDER BY idoeu, lettrage, idad");
        const QString resolvedSql = QStringLiteral("SELECT * FROM findcontracts2(:works, :tp, 'CWR') "
                                                   "ORDER BY r_idoeu, r_lettrage, r_level");
        const char* names[] = {"in one country", "for the whole world", "in a country group"};
        double worst = 0;
        for (bool values : {true, false}) {
            std::printf(values ? "rows received and every value read (as the export's chain map does):\n"
                               : "rows received only (the server's part and the transfer):\n");
            int bareRows = 0;
            const double bare = best(runs, [&] { bareRows = readAll(c, bareSql, all, 0, values); });
            std::printf("  bare select of the chain rows                 : %8.1f ms  %7d rows\n", bare, bareRows);
            for (int tp = 1; tp <= 3; ++tp) {
                int n = 0;
                const double ms = best(runs, [&] { n = readAll(c, resolvedSql, all, tp, values); });
                worst = std::max(worst, ms / bare);
                std::printf("  findcontracts2, recipient %-19s : %8.1f ms  %7d rows  (%.2f x)\n", names[tp - 1], ms, n,
                            ms / bare);
            }
        }
        std::printf("worst ratio: %.2f (aim: within 3)\n", worst);
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
