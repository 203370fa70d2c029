// A generated catalogue exported to a CWR 2.2 recipient from the database,
// through the export run (works and chains read in batches, the file
// written, the export recorded), beside a bare select of the same works and
// of the same chain rows (findcontracts2 over every work) measured in the
// same run. Prints works per second and the peak memory after the export of
// a tenth of the catalogue and after the whole one.
//
// bench_catalogue_export [database [works]]: the database (default
// vesk_bench_catalogue_export) is dropped and made again from the program's
// start-up scripts. Uses the server named by PGHOST / PGPORT / PGUSER.
#include "catalogue_export/ExportCatalogueV3Rules.h"
#include "platform/db/Connection.h"
#include "testsupport/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

using namespace vesk;

namespace {

// Fills a fresh database with a patterned catalogue, then times two exports and a plain read of
// the same data over one connection. The runs depend on two groups made by fill: group 2 holds the
// first tenth of the works and group 1 holds them all, and the exports and the plain read pick
// their works by group number. The small export has to run first, because the memory figure taken
// after each export is a peak that never falls. The plain read comes last and gives the divisor of
// the closing ratio.
long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives this peak in kilobytes, hence the division by 1024 where main prints megabytes.
    // It covers the whole life of the process, so a later reading includes whatever earlier steps
    // needed.
    return u.ru_maxrss;
}

// Rows are derived from the work number by modulo, so the same count gives the same catalogue.
// With 50000 works there are 50000 'CA', 25000 'A', 50000 'E' and 2500 'SE' chain rows, and 16667
// ISRC codes. Holder numbers stay within the 20000 rows of ad: creators use 1 to 18000, 'E' rows
// 18001 to 18100 and 'SE' rows 18401 to 18600.
void fill(db::Connection& c, int works)
{
    QString sql = QStringLiteral(
        "INSERT INTO territoires (tisn, nom, nom_en, smallcode, isobsolete, members) VALUES"
        " (250, 'FRANCE', 'France', 'FR', false, ''), (826, 'ROYAUME-UNI', 'United Kingdom', 'GB', false, ''),"
        " (2136, 'MONDE', 'World', '2W', false, '250 826');"
        "INSERT INTO sprd (idsprd, name) VALUES (58, 'SACEM'), (52, 'PRS');"
        "INSERT INTO societes (idsociete, nom, codecae, cwr_3lettercode, cwr_senderid)"
        " VALUES (1, 'Zel', '00123456789', 'ZEL', 'ZEL');"
        "INSERT INTO ad (idad, nom, codeipi, societede, societedr, firstname, lastname)"
        " SELECT g, 'Ayant droit ' || g, lpad((g * 97)::text, 11, '0'), 'SACEM', 'SACEM', 'Prénom', 'Nom ' || g"
        " FROM generate_series(1, 20000) g;"
        "INSERT INTO oeu (idoeu, titrelong, iswc, created) SELECT g, 'Oeuvre ' || g, 'T' || lpad(g::text, 10, '0'),"
        " '2025-01-01' FROM generate_series(1, @N) g;"
        "INSERT INTO copyrightad (idoeu, idad, role, lettrage, iscontrolled, perfowned, perfcoll, mechowned, mechcoll)"
        " SELECT w, 1 + (w * 7) % 18000, 'CA', 'A', true, 50, 0, 0, 0 FROM generate_series(1, @N) w"
        " UNION ALL SELECT w, 1 + (w * 13) % 18000, 'A', 'A', true, 25, 0, 0, 0 FROM generate_series(1, @N) w"
        "   WHERE w % 2 = 0"
        " UNION ALL SELECT w, 18001 + w % 100, 'E', 'A', true, 50, 100, 100, 100 FROM generate_series(1, @N) w;"
        "INSERT INTO copyrightad (idoeu, idad, role, lettrage, iscontrolled, perfowned, perfcoll, mechowned,"
        " mechcoll, tisn) SELECT w, 18401 + w % 200, 'SE', 'A', true, 0, 50, 0, 50, 826"
        " FROM generate_series(1, @N, 20) w;"
        "INSERT INTO codesoeuvres (idoeu, codetype, code, label) SELECT w, 'ISRC', 'FRZ03' || lpad(w::text, 7, '0'),"
        " 'Label' FROM generate_series(1, @N, 3) w;"
        "INSERT INTO groupes (idgroupe, nom, idtypegroupe) VALUES (1, 'Tout', 8), (2, 'Dixième', 8);"
        "INSERT INTO oegroupes (idgroupe, idoeu) SELECT 1, g FROM generate_series(1, @N) g;"
        "INSERT INTO oegroupes (idgroupe, idoeu) SELECT 2, g FROM generate_series(1, @N / 10) g;"
        "INSERT INTO thirdparty (idthirdparty, nom, idterritoire, viewsubpublishers, catexpcwr, catexpcwr_receiver,"
        " catexpcwr_version) SELECT 1, 'PRS', idterritoire, true, true, '52', '2.2' FROM territoires"
        " WHERE tisn = 826;"
        "ANALYZE;");
    // One call replaces every @N in the script, including the one in @N / 10, which is an integer
    // division in SQL: 50000 works put 5000 in group 2, and fewer than ten works leave it empty.
    sql.replace(QStringLiteral("@N"), QString::number(works));
    c.exec(sql);
}

// Returns the seconds spent in Run alone, as the choices are filled in before the timer starts.
// The group, the company and the recipient named here by number must be rows that fill has
// inserted.
double exportOnce(db::Connection& c, int group, const QString& folder, int& exported)
{
    CatalogueExportRun run(c, {});
    ExportRunChoices choices;
    choices.idgroupe = group;
    choices.selectionLabel = QStringLiteral("bench");
    choices.idsociete = 1;
    choices.destination = folder;
    choices.recipients.append({1, QStringLiteral("PRS")});
    QString failed;
    // Set before Run so that a failure message is kept. The lambda writes to a local variable,
    // which is sound only because run does not outlive this function.
    run.failure = [&failed](const QString& m) { failed = m; };
    QElapsedTimer t;
    t.start();
    run.Run(choices);
    const double s = t.nsecsElapsed() / 1e9;
    if (!failed.isEmpty())
        std::fprintf(stderr, "export failed: %s\n", qPrintable(failed));
    // With nothing recorded the count is 0, so a failed export prints as 0 works and does not end
    // the program. Otherwise the first record is enough, since a single recipient was chosen.
    exported = run.Recorded().isEmpty() ? 0 : run.Recorded().first().works;
    return s;
}

// Visits every cell of both results, so the time covers reading the values as well as the two
// queries. The count of valid values goes back through cells and is printed by main.
double bareSelect(db::Connection& c, qint64& cells)
{
    QElapsedTimer t;
    t.start();
    cells = 0;
    const db::Result w = c.exec(QStringLiteral(
        "SELECT o.idoeu, o.codecocv, o.titrelong, o.cotage, o.created, o.interprete, o.iswc, o.territoire,"
        " o.datedepotsacem, o.depotsacem, o.cocv, o.lyrics, o.fromalbum, o.ismusiclibrary"
        " FROM oegroupes og JOIN oeu o ON o.idoeu = og.idoeu WHERE og.idgroupe = 1 ORDER BY o.titrelong"));
    for (int i = 0; i < w.rowCount(); ++i)
        for (int j = 0; j < w.columnCount(); ++j)
            cells += w.value(i, j).isValid() ? 1 : 0;
    // The works of group 1 are passed as the text of one array, with the same recipient number 1
    // as the export uses, so both sides ask for the chains of the same works.
    const db::Result ch = c.exec(QStringLiteral(
        "SELECT * FROM findcontracts2((SELECT array_agg(idoeu)::text FROM oegroupes WHERE idgroupe = 1), 1, 'CWR')"));
    for (int i = 0; i < ch.rowCount(); ++i)
        for (int j = 0; j < ch.columnCount(); ++j)
            cells += ch.value(i, j).isValid() ? 1 : 0;
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dbname = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("vesk_bench_catalogue_export");
    const int works = argc > 2 ? std::atoi(argv[2]) : 50000;
    try {
        auto c = test::databaseFromScripts(dbname, QStringLiteral(VESK_BENCH_SQL_DIR));
        fill(*c, works);
        QTemporaryDir dest;
        int exported = 0;
        const double tenth = exportOnce(*c, 2, dest.path(), exported);
        const long peakTenth = peakKb();
        std::printf("export of %d works: %.2f s, peak memory %ld MB\n", exported, tenth, peakTenth / 1024);
        // Writes into the same temporary folder as the first export, and reuses exported, whose
        // earlier value has already been printed.
        const double whole = exportOnce(*c, 1, dest.path(), exported);
        const long peakWhole = peakKb();
        std::printf("export of %d works: %.2f s (%.0f works/s), peak memory %ld MB\n", exported, whole,
                    exported / whole, peakWhole / 1024);
        qint64 cells = 0;
        const double bare = bareSelect(*c, cells);
        std::printf("bare select of the works and their chain rows: %.2f s (%lld values)\n", bare,
                    static_cast<long long>(cells));
        std::printf("export / bare select: %.2f\n", whole / bare);
        // The connection must be closed first, because PostgreSQL refuses to drop a database that
        // still has a session on it.
        c.reset();
        test::dropDatabase(dbname);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
