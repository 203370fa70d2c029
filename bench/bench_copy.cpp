// Loads one million rows through the COPY loader and, in the same run, the
// same rows from a file with psql's \copy; prints rows per second of both.
// Uses the server named by PGHOST / PGPORT / PGUSER (database postgres).
#include "platform/db/BulkLoader.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace vesk::db;

namespace {
// Times two ways of loading the same generated rows into two tables of the same shape. The rows
// come from rowOf in both cases: the loader converts them while the clock runs, whereas psql is
// given a text file written beforehand. The two tables are made at the start, counted after both
// loads and dropped at the end. The psql time also includes starting the process and connecting.
ConnectionParams serverParams()
{
    ConnectionParams p;
    p.host = qEnvironmentVariable("PGHOST", "localhost");
    p.port = qEnvironmentVariable("PGPORT", "5432").toInt();
    p.user = qEnvironmentVariable("PGUSER", "postgres");
    p.dbname = qEnvironmentVariable("PGDATABASE", "postgres");
    return p;
}

QVariantList rowOf(int i)
{
    // The values follow the column order idoeu, idad, titre, montant, ok, without the serial id.
    // Row 3 is 3, 3, its title, 0.75 and false.
    return {i, i % 977, QStringLiteral("Titre de l'oeuvre n° %1").arg(i), i * 0.25, (i & 1) == 0};
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    try {
        Connection c(serverParams());
        c.connect();
        // The table name is filled in by arg, which replaces both places at once. Dropping first
        // clears what an interrupted run has left, and UNLOGGED keeps the write-ahead log of the
        // rows out of both timings.
        const char* ddl = "DROP TABLE IF EXISTS bench_copy_%1; CREATE UNLOGGED TABLE bench_copy_%1 "
                          "(id serial PRIMARY KEY, idoeu int, idad int, titre text, montant float8, ok boolean)";
        c.exec(QString::fromLatin1(ddl).arg("loader"));
        c.exec(QString::fromLatin1(ddl).arg("psql"));

        // The same rows as a file for psql.
        QTemporaryDir dir;
        const QString file = dir.filePath("rows.tsv");
        {
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            QByteArray buf;
            for (int i = 0; i < rows; ++i) {
                const QVariantList r = rowOf(i);
                // This is the text format of COPY, with tabs between values and t or f for
                // booleans. The generated titles hold no tab, newline or backslash, so nothing
                // needs escaping.
                buf += QByteArray::number(r[0].toInt()) + '\t' + QByteArray::number(r[1].toInt()) + '\t'
                       + r[2].toString().toUtf8() + '\t' + QByteArray::number(r[3].toDouble()) + '\t'
                       + (r[4].toBool() ? "t" : "f") + '\n';
                // Rows are gathered and written in blocks of a little over 1 MiB, so the buffer
                // stays small whatever the row count.
                if (buf.size() > (1 << 20)) {
                    f.write(buf);
                    buf.clear();
                }
            }
            // Writes what remains below the block size. The file is then closed by the end of the
            // scope, so psql finds it complete.
            f.write(buf);
        }

        QElapsedTimer t;
        t.start();
        BulkLoader loader(c, "bench_copy_loader");
        loader.readColumnsFromTable();
        for (int i = 0; i < rows; ++i)
            loader.addRow(rowOf(i));
        // Ends the load inside the measured time, and must come before the connection is used for
        // the counts below.
        loader.finish();
        const double loaderSecs = t.nsecsElapsed() / 1e9;

        t.restart();
        QProcess psql;
        // The -X option keeps a personal start-up file from changing the run, and ON_ERROR_STOP
        // turns an SQL error into a non-zero exit code, which is tested below. With \copy the file
        // is read by psql itself, so the server needs no access to the temporary folder.
        psql.start(QStringLiteral("psql"),
                   {QStringLiteral("-qX"), QStringLiteral("-d"), serverParams().dbname, QStringLiteral("-v"),
                    QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"),
                    QStringLiteral("\\copy bench_copy_psql (idoeu, idad, titre, montant, ok) FROM '%1'").arg(file)});
        // A value of -1 means no time limit. The default of 30 seconds could cut off a large load.
        psql.waitForFinished(-1);
        const double psqlSecs = t.nsecsElapsed() / 1e9;
        if (psql.exitCode() != 0) {
            std::fprintf(stderr, "psql failed: %s\n", psql.readAllStandardError().constData());
            return 1;
        }
        const QString n1 = c.exec("SELECT count(*) FROM bench_copy_loader").text(0, 0);
        const QString n2 = c.exec("SELECT count(*) FROM bench_copy_psql").text(0, 0);
        std::printf("rows: %d (loaded %s / %s)\n", rows, qPrintable(n1), qPrintable(n2));
        std::printf("COPY loader : %8.3f s  %10.0f rows/s (values converted from the program's own rows)\n", loaderSecs,
                    rows / loaderSecs);
        std::printf("psql \\copy  : %8.3f s  %10.0f rows/s (from a ready-made file)\n", psqlSecs, rows / psqlSecs);
        std::printf("ratio loader/psql time: %.2f\n", loaderSecs / psqlSecs);
        c.exec("DROP TABLE bench_copy_loader; DROP TABLE bench_copy_psql");
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
