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

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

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
        bench::GenerateStatementsCatalogue(c, lines, works, holders);
        std::printf("catalogue: %d lines, %d works, %d holders generated in %.1f s\n", lines, works, holders,
                    seconds(t));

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
            statements::OpenEstimate(estimate,
                                     {kFrom, kTo, false, QStringLiteral("EUR"), statements::ZeroStatements::No});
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
