// A royalty statement of 1,000,000 lines (the society's quarterly CSV
// export, read by the shipped filter) imported file -> `rights` with its
// indexes by the royalty import: run (reading, staging through COPY,
// adjustments, reports) and validation. Printed beside psql's \copy of the
// same rows (as they land in `rights`) into the same table in the same run,
// with the peak memory of the import.
//
//   bench_royalty_import [lines] [database]
// Uses the server named by PGHOST / PGPORT / PGUSER; makes its own database
// from the start-up scripts beside the program.

#include "platform/db/SqlText.h"
#include "royalty_import/RoyaltyRun.h"
#include "royalty_import/tests/StatementWriter.h"
#include "shell/Prompter.h"
#include "testsupport/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

using namespace vesk;

namespace {

long statusKiB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    return -1;
}

// The peak resident size is counted again from now on (Linux).
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double seconds(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e9;
}

// Processor time of this process (user and system), in seconds.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool psql(const QString& dbname, const QString& command, QString* error)
{
    QProcess p;
    p.start(QStringLiteral("psql"), {QStringLiteral("-qX"), QStringLiteral("-d"), dbname, QStringLiteral("-v"),
                                     QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"), command});
    p.waitForFinished(-1);
    if (p.exitCode() != 0 && error)
        *error = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct Figures {
    double run = 0, validate = 0;
    double reading = -1, loaded = -1, adjusted = -1; // moments of the run
    double cpu = 0;                                  // processor time of the program during the run
    long peakKiB = 0;
    qint64 lines = 0;
    QString total;
};

Figures import(db::Connection& c, const QString& file, const QString& filters, int idthirdparty)
{
    royalty::RoyaltyRun run(c);
    run.options.idthirdparty = idthirdparty;
    run.options.providerName = QStringLiteral("SACEM");
    run.options.filterName = QStringLiteral("SACEM - relevé trimestriel (CSV)");
    run.options.filterFile = filters + QStringLiteral("/sacem-trimestriel.veskrightsfilter");
    royalty::ImportFile f;
    f.idfile = run.nextFileId();
    f.Filename = file;
    run.files.push_back(f);
    Figures out;
    resetPeak();
    QElapsedTimer t;
    run.events.loadProgress = [&](int) {
        if (out.reading < 0)
            out.reading = seconds(t);
    };
    run.events.status = [&](const QString& s) {
        if (s == royalty::Msg_ApplyingProviderAdjustments.text())
            out.loaded = seconds(t);
        else if (s == royalty::Msg_ControllingTypeOfRights.text())
            out.adjusted = seconds(t);
    };
    t.start();
    const double cpu0 = cpuSeconds();
    if (!run.Run())
        throw Failure(QStringLiteral("the run did not end well (%1)").arg(int(run.resultStatus())));
    out.run = seconds(t);
    out.cpu = cpuSeconds() - cpu0;
    t.restart();
    run.Validate();
    out.validate = seconds(t);
    out.peakKiB = statusKiB("VmHWM:");
    out.lines = run.files[0].nbLines;
    out.total = c.exec(QStringLiteral("SELECT round(sum(amountpaid)::numeric, 2) FROM rights")).text(0, 0);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 lines = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1'000'000;
    const QString dbname = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("vesk_bench_royalty");
    const QString program = qEnvironmentVariable("VESK_PROGRAM_FOLDER", QStringLiteral(VESK_BENCH_SQL_DIR));
    try {
        const auto conn = test::databaseFromScripts(dbname, program);
        db::Connection& c = *conn;
        const int payer = c.exec(QStringLiteral("INSERT INTO thirdparty (nom) VALUES ('SACEM') RETURNING idthirdparty"))
                              .value(0, 0)
                              .toInt();

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("releve.csv"));
        const qint64 cents = test::WriteStatement(file, lines, test::VariedLine);
        std::printf("statement: %lld lines, %.1f MB, total %s\n", static_cast<long long>(lines),
                    QFile(file).size() / 1e6, qPrintable(test::CentsText(cents)));

        // Once untimed: the rows as they land, for the baseline, and the
        // server's caches.
        import(c, file, program + QStringLiteral("/Filters"), payer);
        QStringList cols;
        const db::Result r = c.exec(QStringLiteral(
            "SELECT attname FROM pg_attribute WHERE attrelid = 'rights'::regclass AND attnum > 0 AND NOT attisdropped "
            "AND attname NOT IN ('idright', 'created', 'creator') ORDER BY attnum"));
        for (int i = 0; i < r.rowCount(); ++i)
            cols << r.text(i, 0);
        // only the columns the lines fill, as a bare load would send them
        QStringList filled;
        for (const QString& col : std::as_const(cols))
            if (c.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM rights WHERE %1 IS NOT NULL)")
                           .arg(db::quoteIdentifier(col)))
                    .value(0, 0)
                    .toBool())
                filled << db::quoteIdentifier(col);
        const QString rows = dir.filePath(QStringLiteral("rights.tsv"));
        QString error;
        if (!psql(dbname, QStringLiteral("\\copy (SELECT %1 FROM rights) TO '%2'").arg(filled.join(u','), rows),
                  &error))
            throw Failure(error);
        auto empty = [&] {
            c.exec(QStringLiteral("TRUNCATE rights, imports CASCADE"));
            c.exec(QStringLiteral("VACUUM ANALYZE rights"));
        };
        empty();

        // The baseline: psql's \copy of the same rows into the same table.
        QElapsedTimer t;
        t.start();
        if (!psql(dbname, QStringLiteral("\\copy rights (%1) FROM '%2'").arg(filled.join(u','), rows), &error))
            throw Failure(error);
        const double bare = seconds(t);
        const QString bareRows = c.exec(QStringLiteral("SELECT count(*) FROM rights")).text(0, 0);
        empty();

        // The engine alone on the same statement under the same filter and
        // layout, its records handed to nothing: the floor under the import.
        double engine = 0;
        {
            TImporter imp;
            royalty::LayoutGlobals globals;
            royalty::DeclareLayout(imp, globals);
            imp.LoadFilter(program + QStringLiteral("/Filters/sacem-trimestriel.veskrightsfilter"));
            imp.AddFileName(file);
            imp.LogDetail = false; // as the import without its debug log
            qint64 posted = 0;
            t.restart();
            imp.DoImport(
                false, 0, [](TImporter*, const QString&, bool, int) {}, [](TImporter*, impProgressEventType) {},
                [&](TImporter*, TImpZone*) { ++posted; }, {}, {});
            engine = seconds(t);
        }

        // The import.
        const Figures f = import(c, file, program + QStringLiteral("/Filters"), payer);
        const double total = f.run + f.validate;
        std::printf("psql \\copy of the rows    : %7.2f s (%s rows, %d columns)\n", bare, qPrintable(bareRows),
                    int(filled.size()));
        std::printf("engine alone              : %7.2f s (the statement read, its records handed to nothing)\n",
                    engine);
        std::printf(
            "royalty import, run       : %7.2f s (read and sent %.2f, load ended %.2f, adjusted and reported %.2f)\n",
            f.run, f.reading, f.loaded - f.reading, f.adjusted - f.loaded);
        std::printf("                            program's own processor time during the run %.2f s\n", f.cpu);
        std::printf("royalty import, validation: %7.2f s (imports and rights, one transaction)\n", f.validate);
        std::printf("royalty import, total     : %7.2f s, %.0f lines/s, %.2f x the bare COPY\n", total, lines / total,
                    total / bare);
        std::printf("lines stored %lld, their total %s; peak resident memory of the import %ld kB\n",
                    static_cast<long long>(f.lines), qPrintable(f.total), f.peakKiB);
        c.disconnect();
        test::dropDatabase(dbname);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(FailureText(e)));
        return 1;
    }
    return 0;
}
