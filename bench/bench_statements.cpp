// The statements of a quarter: 1 000 000 royalty lines over 50 000 works
// and 5 000 rights holders, computed by the server (calculedecomptes) and
// summed into the estimate (one statement per holder, company and
// currency, with calculate_net), printed beside a bare aggregate of the
// same lines by holder (royalty lines joined to the works' rates, the
// holders' sums) measured in the same run.
//
// The catalogue is shaped like a publisher's: two to four rate rows a work
// on DEP, DRM, PHONO and direct rights, one work in ten under contracts
// through a group (two levels), one in twenty with a rate for one payer,
// one in a hundred shared by a special split; lines of the quarter in euros
// and one in ten in dollars, holders with balances, credits and payments.
//
// bench_statements [database [lines [works [holders]]]]: the database
// (default vesk_bench_statements) is dropped and made again from the
// program's start-up scripts. Uses the server named by PGHOST / PGPORT /
// PGUSER.
#include "statements/EstimateQuery.h"
#include "statements/StatementComputation.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "testsupport/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace vesk;

namespace {

const QDate kFrom(2024, 1, 1), kTo(2024, 3, 31);

void generate(db::Connection& c, int lines, int works, int holders)
{
    const QString sql = QStringLiteral(R"SQL(
SET synchronous_commit TO off;
INSERT INTO config (idconfig, monnaie, multidevise, decagessa, deccsgi, decasscsgi, deccsgni, decasscsgni, decrds,
                    decassrds, decformpro, tauxtva, tauxtvareversee)
VALUES (1, 'EUR', false, 1.1, 6.8, 98.25, 2.4, 98.25, 0.5, 98.25, 0.35, 10, 9.2);
INSERT INTO societes (idsociete, nom, seuillocal, seuiletranger) VALUES (1, 'Zel Music', 50, 100), (2, 'Zel Films', 30, 80);
INSERT INTO parites (code, codedest, taux) VALUES ('USD', 'EUR', 0.92);
INSERT INTO thirdparty (idthirdparty, nom) SELECT i, 'Payeur ' || i FROM generate_series(1, 20) i;
INSERT INTO ad (idad, nom, issociete, etranger, retenuesource, specialsplit)
SELECT i, 'Ayant droit ' || i, i % 10 = 0, i % 25 = 0, CASE WHEN i % 25 = 0 THEN 10 END,
       CASE WHEN i = %3 THEN 1 ELSE 0 END
FROM generate_series(1, %3) i;
INSERT INTO oeu (idoeu, titrelong, cocv, idsociete)
SELECT i, 'Titre ' || i, 'W' || i, 1 + (i % 7 = 0)::int FROM generate_series(1, %2) i;
-- Two to four holders a work with their rates, on nine works in ten.
INSERT INTO royaltiesad (idoeu, idad, qpdep, qpdrm, qpphono, qpdivers, qppartitions, qplicences, baseredevance)
SELECT w, 1 + ((w * 7 + k * 1543) % (%3 - 1)), 50.0 / n, 40.0 / n, 45.0 / n, 60.0 / n, 10.0 / n, 50.0 / n,
       CASE WHEN k = 2 THEN 80 ELSE 100 END
FROM generate_series(1, %2) w
CROSS JOIN LATERAL (SELECT 2 + w % 3 AS n) nn
CROSS JOIN LATERAL generate_series(1, nn.n) k
WHERE w % 10 <> 0;
-- One work in twenty: a rate for one payer only.
INSERT INTO royaltiesad (idoeu, idad, qpdep, idthirdparty)
SELECT w, 1 + ((w * 7 + 1543) % (%3 - 1)), 65, 3 FROM generate_series(20, %2, 20) w;
-- One work in a hundred: a special split among its controlled authors.
INSERT INTO royaltiesad (idoeu, idad, qpdep, qpdrm) SELECT w, %3, 30, 30 FROM generate_series(50, %2, 100) w;
INSERT INTO copyrightad (idoeu, idad, role, iscontrolled, qpspecialsplitrate)
SELECT w, 1 + ((w * 11 + k * 97) % (%3 - 1)), CASE k WHEN 1 THEN 'A' ELSE 'C' END, true, k
FROM generate_series(50, %2, 100) w CROSS JOIN generate_series(1, 2) k;
-- One work in ten under contracts through its groups, on two levels.
INSERT INTO contrats (idcontrat, libelle, etage, idsociete) SELECT i, 'Contrat ' || i, 1 + i % 2, 1
FROM generate_series(1, 200) i;
INSERT INTO groupes (idgroupe, nom, idcontrat) SELECT i, 'Groupe ' || i, i FROM generate_series(1, 200) i;
INSERT INTO oegroupes (idgroupe, idoeu) SELECT 1 + (w / 10) % 200, w FROM generate_series(10, %2, 10) w;
INSERT INTO oegroupes (idgroupe, idoeu) SELECT 1 + (w / 10 + 1) % 200, w FROM generate_series(10, %2, 10) w
ON CONFLICT DO NOTHING;
INSERT INTO royaltiesad (idcontrat, idad, qpdep, qpdrm, qpphono, qpdivers)
SELECT i, 1 + (i * 31 + k * 7) % (%3 - 1), 25, 20, 20, 30 FROM generate_series(1, 200) i CROSS JOIN generate_series(1, 2) k;
-- The quarter's lines: SACEM's DEP, DRM and PHONO, direct rights, one in
-- ten in dollars.
INSERT INTO rights (idoeu, idtypeofright, amountpaid, currency, date_paid, idthirdparty, qty, idimport)
SELECT 1 + (i::bigint * 7919) % %2, (ARRAY[1, 1, 1, 2, 2, 3, 4, 6, 8, 9])[1 + i % 10], round((0.01 + (i % 9973) / 37.0)::numeric, 2),
       CASE WHEN i % 10 = 3 THEN 'USD' ELSE 'EUR' END, DATE '2024-01-01' + (i % 91), 1 + i % 20, 1 + i % 40, 1 + i % 12
FROM generate_series(1, %1) i;
-- Balances, credits and payments of some holders.
INSERT INTO soldes (idad, idsociete, date_closingperiod, newbalance, laststatementnet)
SELECT i, 1, DATE '2023-12-31', (i % 37) * 1.5, CASE WHEN i % 11 = 0 THEN -(i % 13) ELSE 0 END
FROM generate_series(1, %3, 3) i;
INSERT INTO creditsex (idad, idsociete, datecredit, montant, isnet)
SELECT i, 1, DATE '2024-02-01', 10 + i % 50, i % 2 = 0 FROM generate_series(1, %3, 17) i;
INSERT INTO payments (idad, idsociete, dateinperiod, amount) SELECT i, 1, DATE '2024-01-20', 5 FROM generate_series(1, %3, 9) i;
SELECT fixsequence(t) FROM unnest(ARRAY['ad', 'oeu', 'royaltiesad', 'contrats', 'groupes', 'rights', 'societes',
                                        'thirdparty', 'copyrightad']) t;
ANALYZE;
)SQL")
                            .arg(lines)
                            .arg(works)
                            .arg(holders);
    c.exec(sql);
    c.exec(QStringLiteral("VACUUM ANALYZE"));
}

// The same lines summed by holder straight from the rates, without the
// computation's rules.
const char* const kBareAggregate = R"SQL(
SELECT ra.idad, sum(r.amountpaid::numeric * CASE r.idtypeofright WHEN 1 THEN ra.qpdep WHEN 2 THEN ra.qpdrm
                                                  WHEN 3 THEN ra.qpphono WHEN 4 THEN ra.qpdivers WHEN 6 THEN ra.qppartitions
                                                  WHEN 8 THEN ra.qplicences ELSE 0 END::numeric / 100
                    * COALESCE(ra.baseredevance, 100)::numeric / 100)
FROM rights r JOIN royaltiesad ra ON ra.idoeu = r.idoeu
WHERE r.date_paid BETWEEN '2024-01-01' AND '2024-03-31'
GROUP BY ra.idad
)SQL";

double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dbname = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("vesk_bench_statements");
    const int lines = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int works = argc > 3 ? std::atoi(argv[3]) : 50000;
    const int holders = argc > 4 ? std::atoi(argv[4]) : 5000;
    const QString scripts = qEnvironmentVariable("VESK_PROGRAM_FOLDER", QStringLiteral(VESK_BENCH_SQL_DIR));
    try {
        const auto conn = test::databaseFromScripts(dbname, scripts);
        db::Connection& c = *conn;
        QElapsedTimer t;
        t.start();
        generate(c, lines, works, holders);
        std::printf("catalogue: %d lines, %d works, %d holders generated in %.1f s\n", lines, works, holders, seconds(t));

        double bestComputation = 1e9, bestEstimate = 1e9, bestBare = 1e9;
        int statements = 0;
        qint64 shares = 0;
        for (int run = 0; run < 3; ++run) {
            t.restart();
            db::Query bare(c, QString::fromUtf8(kBareAggregate));
            bare.open();
            const double b = seconds(t);

            t.restart();
            statements::RunCalculeDecomptes(c, statements::CalculationOptions::allTypes(kFrom, kTo));
            const double computation = seconds(t);

            t.restart();
            db::Query estimate(c);
            statements::OpenEstimate(estimate, {kFrom, kTo, false, QStringLiteral("EUR"), statements::ZeroStatements::No});
            const double e = seconds(t);
            statements = estimate.rowCount();
            shares = c.exec(QStringLiteral("SELECT count(*) FROM zquoteparts")).text(0, 0).toLongLong();
            std::printf("run %d: bare aggregate %.2f s (%d holders), computation %.2f s, estimate %.2f s\n", run + 1, b,
                        bare.rowCount(), computation, e);
            bestBare = std::min(bestBare, b);
            bestComputation = std::min(bestComputation, computation);
            bestEstimate = std::min(bestEstimate, e);
        }
        const double total = bestComputation + bestEstimate;
        std::printf("statements of the quarter: %d statements from %lld shares in %.2f s "
                    "(computation %.2f s + estimate %.2f s)\n",
                    statements, shares, total, bestComputation, bestEstimate);
        std::printf("bare aggregate of the same lines by holder: %.2f s\n", bestBare);
        std::printf("ratio: %.2f x (aim: within 3 x)\n", total / bestBare);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_statements: %s\n", e.what());
        return 1;
    }
    return 0;
}
