// The statements of a quarter: 1 000 000 royalty lines over 50 000 works
// and 5 000 rights holders, computed by the server (calculedecomptes) and
// summed into the estimate (one statement per holder, company and
// currency, with calculate_net), printed beside two baselines measured in
// the same run:
//  * the bare aggregate of the same lines by holder (royalty lines joined to
//    the works' rates, the holders' sums);
//  * the computation's work without its rules: an INSERT ... SELECT of the
//    same lines, then of their shares by the works' own rates, into tables
//    shaped like the work tables (indexed once filled, then analysed), in
//    one transaction.
// Both are run with the work tables written to the write-ahead log, as they
// once were, then unlogged, as they are; the baseline tables follow the
// same choice.
//
// The catalogue is shaped like a publisher's: two to four rate rows a work
// on DEP, DRM, PHONO and direct rights, one work in ten under contracts
// through a group (two levels), one in twenty with a rate for one payer,
// one in a hundred shared by a special split; lines of the quarter in euros
// and one in ten in dollars, holders with balances, credits and payments.
//
// bench_statements [database [lines [works [holders [runs]]]]]: the
// database (default vesk_bench_statements) is dropped and made again from
// the program's start-up scripts. Uses the server named by PGHOST / PGPORT
// / PGUSER.
#include "statements/EstimateQuery.h"
#include "statements/StatementComputation.h"

#include "StatementsCatalogue.h"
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

// The lines and their shares written as the computation writes them
// (numbered by private sequences), with none of its rules: every line of the quarter matched to a work, one share
// per own rate row of its work that gives a rate of its type.
const char* const kInsertSelect = R"SQL(
BEGIN;
DROP TABLE IF EXISTS bench_zquoteparts, bench_zdroits;
DROP SEQUENCE IF EXISTS pg_temp.bench_linenumbers, pg_temp.bench_sharenumbers;
CREATE TEMP SEQUENCE bench_linenumbers CACHE 100000;
CREATE TEMP SEQUENCE bench_sharenumbers CACHE 100000;
CREATE &persistence TABLE bench_zdroits (LIKE zdroits);
CREATE &persistence TABLE bench_zquoteparts (LIKE zquoteparts);
INSERT INTO bench_zdroits (idzdroits, idright, idoeu, idimport, montant, devise, typedroits, date_paid,
                           date_paid_initial, accountcode, accountpaidcode, idterritoire, qte, idfamilyofrights, qprecue,
                           provenance, filmtitle, episodetitle, refalbum, idthirdparty, libelle1, libelle2, dateorigine)
SELECT nextval('pg_temp.bench_linenumbers'), r.idright, r.idoeu, r.idimport, COALESCE(r.amountpaid, 0)::numeric,
       upper(COALESCE(NULLIF(btrim(r.devise), ''), NULLIF(btrim(r.currency), ''), 'EUR'))::varchar(4),
       r.idtypeofright, r.date_paid, r.date_paid_initial, r.accountcode, r.accountpaidcode, r.idterritoire,
       r.qty, r.idfamilyofrights, r.sharecollected, r.source::varchar(200), r.filmtitle::varchar(200),
       r.episodetitle::varchar(200), r.recordref::varchar(50), r.idthirdparty,
       COALESCE(r.songbookname, r.songbook_text)::varchar(200), r.notes::varchar(200), r.date_origin
FROM rights r
WHERE r.idoeu IS NOT NULL AND r.date_paid BETWEEN '2024-01-01' AND '2024-03-31';
ALTER TABLE bench_zdroits ADD PRIMARY KEY (idzdroits);
INSERT INTO bench_zquoteparts (idzquotepart, idzdroits, idoeu, idad, idsoc, selectedqp, baseredevance, idroy,
                               comesfrom, poids2)
SELECT nextval('pg_temp.bench_sharenumbers'), d.idzdroits, d.idoeu, ra.idad, COALESCE(ra.controllingsoc, o.idsociete), x.rate,
       COALESCE(ra.baseredevance, 100)::numeric, ra.idroyalty, 'Œuvre', 1
FROM bench_zdroits d
JOIN royaltiesad ra ON ra.idoeu = d.idoeu
JOIN oeu o ON o.idoeu = d.idoeu
CROSS JOIN LATERAL (SELECT (CASE d.typedroits WHEN 1 THEN ra.qpdep WHEN 2 THEN ra.qpdrm WHEN 3 THEN ra.qpphono
                                              WHEN 4 THEN ra.qpdivers WHEN 6 THEN ra.qppartitions
                                              WHEN 8 THEN ra.qplicences END)::numeric AS rate) x
WHERE x.rate IS NOT NULL AND x.rate <> 0;
CREATE INDEX ON bench_zquoteparts (idad);
ANALYZE bench_zdroits;
ANALYZE bench_zquoteparts;
COMMIT;
)SQL";

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

struct Best {
    double bare = 1e9, insertSelect = 1e9, computation = 1e9, estimate = 1e9;
    int statements = 0;
    qint64 shares = 0, baselineShares = 0;
};

// The best of `runs` runs with the work tables (and the baseline's) logged
// or not.
Best measure(db::Connection& c, bool logged, int runs)
{
    const QString persistence = logged ? QString() : QStringLiteral("UNLOGGED");
    const QString mode = logged ? QStringLiteral("LOGGED") : QStringLiteral("UNLOGGED");
    c.exec(QStringLiteral("ALTER TABLE zdroits SET %1; ALTER TABLE zquoteparts SET %1").arg(mode));
    const QString insertSelect = QString::fromUtf8(kInsertSelect).replace(QStringLiteral("&persistence"), persistence);
    Best best;
    QElapsedTimer t;
    for (int run = 0; run < runs; ++run) {
        t.start();
        db::Query bare(c, QString::fromUtf8(kBareAggregate));
        bare.open();
        const double b = seconds(t);

        t.restart();
        c.exec(insertSelect);
        const double i = seconds(t);

        t.restart();
        statements::RunCalculeDecomptes(c, statements::CalculationOptions::allTypes(kFrom, kTo));
        const double computation = seconds(t);

        t.restart();
        db::Query estimate(c);
        statements::OpenEstimate(estimate, {kFrom, kTo, false, QStringLiteral("EUR"), statements::ZeroStatements::No});
        const double e = seconds(t);
        best.statements = estimate.rowCount();
        best.shares = c.exec(QStringLiteral("SELECT count(*) FROM zquoteparts")).text(0, 0).toLongLong();
        best.baselineShares = c.exec(QStringLiteral("SELECT count(*) FROM bench_zquoteparts")).text(0, 0).toLongLong();
        std::printf("%s run %d: bare aggregate %.2f s (%d holders), INSERT ... SELECT %.2f s, computation %.2f s, "
                    "estimate %.2f s\n",
                    logged ? "logged" : "unlogged", run + 1, b, bare.rowCount(), i, computation, e);
        std::fflush(stdout);
        best.bare = std::min(best.bare, b);
        best.insertSelect = std::min(best.insertSelect, i);
        best.computation = std::min(best.computation, computation);
        best.estimate = std::min(best.estimate, e);
    }
    return best;
}

void report(const char* title, const Best& b)
{
    const double total = b.computation + b.estimate;
    std::printf("%s work tables: %d statements from %lld shares in %.2f s (computation %.2f s + estimate %.2f s)\n",
                title, b.statements, b.shares, total, b.computation, b.estimate);
    std::printf("  bare aggregate of the same lines by holder: %.2f s; ratio %.2f x (aim: within 3 x)\n", b.bare,
                total / b.bare);
    std::printf("  INSERT ... SELECT of the same lines and %lld shares: %.2f s; computation / it: %.2f x "
                "(aim: within 2 x)\n",
                b.baselineShares, b.insertSelect, b.computation / b.insertSelect);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dbname = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("vesk_bench_statements");
    const int lines = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int works = argc > 3 ? std::atoi(argv[3]) : 50000;
    const int holders = argc > 4 ? std::atoi(argv[4]) : 5000;
    const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 3;
    const QString scripts = qEnvironmentVariable("VESK_PROGRAM_FOLDER", QStringLiteral(VESK_BENCH_SQL_DIR));
    try {
        const auto conn = test::databaseFromScripts(dbname, scripts);
        db::Connection& c = *conn;
        QElapsedTimer t;
        t.start();
        bench::GenerateStatementsCatalogue(c, lines, works, holders);
        std::printf("catalogue: %d lines, %d works, %d holders generated in %.1f s\n", lines, works, holders,
                    seconds(t));
        const Best logged = measure(c, true, runs);
        const Best unlogged = measure(c, false, runs);
        c.exec(QStringLiteral("DROP TABLE IF EXISTS bench_zquoteparts, bench_zdroits"));
        report("logged", logged);
        report("unlogged", unlogged);
        std::printf("computation unlogged / logged: %.2f x\n", unlogged.computation / logged.computation);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_statements: %s\n", e.what());
        return 1;
    }
    return 0;
}
