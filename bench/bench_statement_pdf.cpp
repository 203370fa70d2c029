// The statements of a quarter produced to PDF: every statement of the
// estimate (5 000 holders by default) prepared (holder, balance,
// deductions, credits, payments, lines, six summaries), laid out and
// written as a PDF file with its charts, printed beside the time of the
// queries alone that feed them (the same preparation without layout nor
// file), measured in the same run.
//
// bench_statement_pdf [database [lines [works [holders]]]]: the database
// (default vesk_bench_statement_pdf) is dropped and made again from the
// program's start-up scripts. Uses the server named by PGHOST / PGPORT /
// PGUSER.
#include "statements/EstimateQuery.h"
#include "statements/StatementComputation.h"
#include "statements/StatementProduction.h"

#include "StatementsCatalogue.h"
#include "testsupport/TestDatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace vesk;
using namespace vesk::statements;

namespace {

const QDate kFrom(2024, 1, 1), kTo(2024, 3, 31);

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QString dbname = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("vesk_bench_statement_pdf");
    const int lines = argc > 2 ? std::atoi(argv[2]) : 200000;
    const int works = argc > 3 ? std::atoi(argv[3]) : 20000;
    const int holders = argc > 4 ? std::atoi(argv[4]) : 5000;
    const QString scripts = qEnvironmentVariable("VESK_PROGRAM_FOLDER", QStringLiteral(VESK_BENCH_SQL_DIR));
    try {
        const auto conn = test::databaseFromScripts(dbname, scripts);
        db::Connection& c = *conn;
        QElapsedTimer t;
        t.start();
        bench::GenerateStatementsCatalogue(c, lines, works, holders);
        c.exec(QStringLiteral("INSERT INTO periodes (datemin, datemax, subtitle_lo, subtitle_lo_short) "
                              "VALUES ('2024-01-01', '2024-03-31', '1er trimestre 2024', '2024T1')"));
        RunCalculeDecomptes(c, CalculationOptions::allTypes(kFrom, kTo));
        db::Query q(c);
        OpenEstimate(q, {kFrom, kTo, false, QStringLiteral("EUR"), ZeroStatements::No});
        EstimateTable rows;
        rows.load(q, kTo);
        const StatementPeriod period =
            StatementPeriod::load(c, c.exec(QStringLiteral("SELECT max(idperiode) FROM periodes")).text(0, 0).toInt());
        const qint64 shares = c.exec(QStringLiteral("SELECT count(*) FROM zquoteparts")).text(0, 0).toLongLong();
        std::printf("catalogue: %d lines, %d works, %d holders, %lld shares, %d statements ready in %.1f s\n", lines,
                    works, holders, shares, rows.rowCount(), seconds(t));

        QTemporaryDir dir;
        PrintOptions options;
        options.exportDir = dir.path();
        options.DateDecompte = QDate(2024, 4, 15);
        TDMDecomptes dm(c);

        // The queries that feed the statements, alone.
        t.restart();
        for (int r = 0; r < rows.rowCount(); ++r)
            ProduceStatement(dm, RequestFromEstimateRow(rows, r, options), period, QString(), options, {}, false);
        const double queries = seconds(t);
        std::printf("queries feeding %d statements: %.2f s (%.1f ms a statement)\n", rows.rowCount(), queries,
                    1000 * queries / std::max(1, rows.rowCount()));
        std::fflush(stdout);

        // The statements to PDF.
        t.restart();
        qint64 pages = 0, bytes = 0;
        int files = 0;
        for (int r = 0; r < rows.rowCount(); ++r) {
            dm.ExportDir = dir.path();
            dm.InitializeReport(RequestFromEstimateRow(rows, r, options), period);
            const report::PreparedReport prepared = dm.PrepareReport();
            pages += prepared.pageCount();
            dm.WritePdf(prepared);
            // Each file is dropped once written, so that the run needs little disk.
            const QFileInfo written(dm.exPDF.fileName);
            files += written.exists() ? 1 : 0;
            bytes += written.size();
            QFile::remove(dm.exPDF.fileName);
        }
        const double pdf = seconds(t);
        std::printf("%d statements to PDF (%d files, %lld pages, %.1f MB): %.2f s (%.1f ms a statement)\n",
                    rows.rowCount(), files, pages, double(bytes) / 1e6, pdf, 1000 * pdf / std::max(1, rows.rowCount()));
        std::printf("ratio: %.2f x the queries\n", pdf / std::max(1e-9, queries));
        test::dropDatabase(dbname);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_statement_pdf: %s\n", e.what());
        return 1;
    }
    return 0;
}
