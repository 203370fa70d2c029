// Renders the weighted profitability of a rights holder with 10 000 works
// (one report row each, "page n of m" so two passes) to PDF, and prints the
// time of the report beside the time of the query that feeds it, both in
// the same run; then the pages and the file's size.
//
// bench_report [database [works [runs [pdf]]]]: the database (default
// vesk_bench_report) is dropped and made again from the program's start-up
// scripts; the PDF is kept under the name `pdf` when one is given. Uses the server named by PGHOST / PGPORT / PGUSER.
#include "lists/ListeAD_Reports.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/SqlText.h"
#include "platform/report/Render.h"
#include "testsupport/TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace vesk;

namespace {

// A holder sharing each work with a co-writer and a publisher, and royalty
// lines of the three SACEM kinds on most works, as statements bring them.
void fill(db::Connection& c, int works)
{
    c.exec(QStringLiteral("INSERT INTO ad(idad, nom) VALUES (1, 'Auteur étudié'), (2, 'Compositeur'), (3, 'Editions');"
                          "INSERT INTO oeu(idoeu, titrelong, cocv) SELECT i, 'Oeuvre numéro ' || i || ' du catalogue', "
                          "lpad(i::text, 9, '0')"
                          " FROM generate_series(1, %1) i;"
                          "INSERT INTO copyrightad(idoeu, idad, role, qpdepsacem, qpdrmsacem, qpphonosacem)"
                          " SELECT i, 1, 'A', 33.33, 25, 25 FROM generate_series(1, %1) i"
                          " UNION ALL SELECT i, 2, 'C', 33.33, 25, 25 FROM generate_series(1, %1) i"
                          " UNION ALL SELECT i, 3, 'E', 33.34, 50, 50 FROM generate_series(1, %1) i;"
                          "INSERT INTO rights(idoeu, idtypeofright, amountpaid)"
                          " SELECT i, 1 + (k % 3), round((random() * 500)::numeric, 2) FROM generate_series(1, %1) i, "
                          "generate_series(1, 6) k"
                          " WHERE i % 10 <> 0;"
                          "ANALYZE;")
               .arg(works));
}

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString dbname = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("vesk_bench_report");
    const int works = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int runs = std::max(1, argc > 3 ? std::atoi(argv[3]) : 3);
    const QString scripts = qEnvironmentVariable("VESK_PROGRAM_FOLDER", QStringLiteral(VESK_BENCH_SQL_DIR));
    try {
        const auto conn = test::databaseFromScripts(dbname, scripts);
        db::Connection& c = *conn;
        fill(c, works);

        db::Query holder(c, QStringLiteral("SELECT idad, nom FROM ad WHERE idad=1"));
        holder.open();
        TListeADReports reps(c);
        QTemporaryDir dir;
        const QString pdf = argc > 4 ? QString::fromLocal8Bit(argv[4]) : dir.filePath(QStringLiteral("rent.pdf"));
        std::vector<qint64> queryMs, layoutMs, pdfMs;
        int rows = 0, pages = 0;
        reps.qrent.setParam(QStringLiteral("idad"), 1);
        reps.qrent.open(); // the server's caches, once
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer t;
            t.start();
            reps.qrent.close();
            reps.qrent.open();
            queryMs.push_back(t.elapsed());
            rows = reps.qrent.rowCount();
            t.restart();
            auto r = reps.CreateRepRent(&holder);
            const report::PreparedReport prepared = r->prepare();
            layoutMs.push_back(t.elapsed());
            pages = prepared.pageCount();
            t.restart();
            report::writePdf(prepared, pdf);
            pdfMs.push_back(t.elapsed());
        }
        const qint64 q = median(queryMs), l = median(layoutMs), p = median(pdfMs);
        std::printf("weighted profitability of %d works: %d rows, %d pages, %.1f MB of PDF (median of %d runs)\n",
                    works, rows, pages, QFileInfo(pdf).size() / 1e6, runs);
        std::printf("  query that feeds it (baseline)  %6lld ms\n", static_cast<long long>(q));
        std::printf("  report laid out (two passes)    %6lld ms  (%.1fx the query)\n", static_cast<long long>(l),
                    double(l) / std::max<qint64>(1, q));
        std::printf("  written to PDF                  %6lld ms  (%.1fx the query)\n", static_cast<long long>(p),
                    double(p) / std::max<qint64>(1, q));
        std::printf("  report in all                   %6lld ms  (%.1fx the query)\n", static_cast<long long>(l + p),
                    double(l + p) / std::max<qint64>(1, q));
        return 0;
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
