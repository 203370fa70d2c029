// Validates a generated catalogue of 50 000 works with their holders and
// share chains into an empty database, as the catalogue import wizard
// does, and prints the time beside a bare COPY of the same rows (the works,
// their codes, the holders with their codes, the chain rows) into the same
// tables of a second empty database, measured in the same run.
//
// The catalogue is shaped like a publisher's: a sender's code and an ISWC
// per work, a controlled publisher (one of 200) and one or two writers (of
// 6000) per work, known by their IPI numbers, the publisher's collected
// shares for the world and, on one work in ten, for a country.
//
// bench_catimport_validation [works]: uses the server named by PGHOST /
// PGPORT / PGUSER and two databases made from the start-up scripts, dropped
// at the end.
#include "catalogue_import/CataloguePreImport.h"
#include "catalogue_import/CatalogueValidation.h"
#include "platform/db/BulkLoader.h"
#include "platform/db/Connection.h"
#include "shell/Ravav32.h"
#include "testsupport/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace vesk;

namespace {

// Generates a CSV catalogue, reads it through the filter below, validates the result into one
// database and then copies the rows so written into another. The filter and the generator must
// agree on the twelve columns: 1 to 3 describe the work, 4 to 6 the holder, 7 to 9 the role and
// owned shares, and 10 to 12 the territory and collected shares. The pre-import fills the layout
// and the tables, and the validation works from those same objects. The bare copy can only come
// after the validation, since it takes its rows from the validated database.
const char* Filter = R"(<filter name="Bench" type="csv"><filter type="csv" delim=";"/><zones>
<zone name="W" level="work" col="1">
 <field name="workcode1" col="1" keytype="primary" codetype="internal"/>
 <field name="workcode2" col="2" keytype="unique" codetype="ISWC"/>
 <field name="title" col="3" keytype="fallback"/>
 <newrec><condition type="change" field="workcode1"/></newrec></zone>
<zone name="S" level="shareholder" col="1">
 <field name="lastname" col="4"/><field name="firstname" col="5"/>
 <field name="shcode1" col="6" keytype="unique" codetype="IPI"/>
 <newrec><condition type="always"/></newrec></zone>
<zone name="P" level="shinwork" col="1">
 <field name="role" col="7"/><field name="perfowned" col="8"/><field name="mechowned" col="9"/>
 <newrec><condition type="always"/></newrec></zone>
<zone name="T" level="shinterritory" col="1">
 <field name="tisn" col="10" optional="1"/><field name="perfcoll" col="11" optional="1"/>
 <field name="mechcoll" col="12" optional="1"/>
 <newrec><condition type="notempty" field="tisn"/></newrec></zone>
</zones></filter>)";

// The base stays at nine digits for the holder numbers used here: 1 gives 100007919 and the
// highest, 6201, gives 149105719. The key is computed on the base followed by two zeros and then
// appended to the base alone.
QString ipi(int n)
{
    const QString base = QString::number(100000000 + n * 7919).left(9);
    return base + IPIKey(base + QStringLiteral("00"));
}

// Writes two lines for an odd work and three for an even one, each starting with the same code,
// ISWC and title. The lines of a work must stay together, because the filter opens a new work when
// the code changes from one line to the next.
QByteArray catalogue(int works)
{
    QByteArray out;
    out.reserve(works * 220);
    for (int w = 1; w <= works; ++w) {
        const QByteArray code = QByteArray::number(w);
        const QByteArray head = code + ";T-" + QByteArray::number(900000000 + w) + ";Oeuvre " + code + ";";
        const int pub = 1 + w % 200;
        // Publishers have no first name, hence the empty fifth column. Work 10 gets publisher 11
        // with 50 and 50 for territory 276, while work 11 gets publisher 12 with 100 and 100 for
        // 2136.
        out += head + "EDITIONS " + QByteArray::number(pub) + ";;" + ipi(pub).toLatin1() + ";E;50;100;"
               + (w % 10 == 0 ? "276;50;50\n" : "2136;100;100\n");
        // Writers are numbered from 201, above the 200 publishers, so the two never share an IPI
        // number.
        const int writer = 201 + (w * 7) % 6000;
        const bool two = w % 2 == 0;
        // The last three columns are left empty, and as the filter opens a territory record only
        // when tisn is filled, writers get none. Owned performing shares add up to 100 in each
        // work: 50 + 50, or 50 + 25 + 25.
        out += head + "AUTEUR " + QByteArray::number(writer) + ";Jean;" + ipi(writer).toLatin1() + ";A;"
               + (two ? "25" : "50") + ";0;;;\n";
        // The second writer takes the next number, which may be a first writer elsewhere. Number
        // 208 is AUTEUR 208 in work 1 and COMPOSITEUR 208 in work 858, with the same IPI number.
        if (two)
            out += head + "COMPOSITEUR " + QByteArray::number(writer + 1) + ";Anne;" + ipi(writer + 1).toLatin1()
                   + ";C;25;0;;;\n";
    }
    return out;
}

// Both databases start from the same rows. Third party 1 is the provider named in the validation
// options, and the two territories are those the generated catalogue uses.
std::unique_ptr<db::Connection> freshDatabase(const QString& name)
{
    auto c = test::databaseFromScripts(name, QStringLiteral(VESK_BENCH_SQL_DIR));
    c->exec(QStringLiteral("INSERT INTO thirdparty (idthirdparty, nom) VALUES (1, 'Éditeur'); "
                           "INSERT INTO territoires (tisn, nom) VALUES (2136, 'MONDE'), (276, 'ALLEMAGNE')"));
    return c;
}

// The rows the validation wrote, copied bare into the other database.
double bareCopy(db::Connection& from, db::Connection& to)
{
    struct Table {
        const char* name;
        const char* columns;
    };
    // Works and holders stand before the tables whose rows refer to them, and the loading below
    // keeps this order.
    const Table tables[] = {
        {"oeu", "idoeu,idimport,titrelong,cocv,idsociete"},
        {"codesoeuvres", "idoeu,codetype,code,idthirdparty,titre,idimport"},
        {"ad", "idad,idimport,nom,lastname,firstname,codecae"},
        {"codesad", "idad,codetype,code,idthirdparty,idimport"},
        {"copyrightad", "idoeu,idad,parent,idimport,role,perfowned,mechowned,perfcoll,mechcoll,idterritoire,tisn,"
                        "idthirdparty,tmpmatchparent,iscontrolled"},
    };
    // All rows are read into memory before the timer starts, so the cost of selecting them is not
    // counted as copying.
    std::vector<std::vector<QVariantList>> rows;
    for (const Table& t : tables) {
        const db::Result r =
            from.exec(QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(t.columns), QLatin1String(t.name)));
        std::vector<QVariantList> v;
        for (int row = 0; row < r.rowCount(); ++row) {
            QVariantList values;
            for (int col = 0; col < r.columnCount(); ++col)
                values << r.value(row, col);
            v.push_back(values);
        }
        rows.push_back(std::move(v));
    }
    QElapsedTimer timer;
    timer.start();
    // The five loads share one transaction, and its commit falls within the measured time.
    to.startTransaction();
    for (size_t i = 0; i < std::size(tables); ++i) {
        db::BulkLoader loader(to, QLatin1String(tables[i].name), 65536);
        // The same column text served for the SELECT, so splitting it gives the names in the order
        // of the values in each row.
        loader.setColumns(QString::fromLatin1(tables[i].columns).split(u','));
        loader.begin();
        for (const QVariantList& r : rows[i])
            loader.addRow(r);
        // Each load must end before the next table's begins, since a PostgreSQL connection carries
        // one COPY at a time.
        loader.finish();
    }
    to.commit();
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int works = argc > 1 ? std::atoi(argv[1]) : 50000;
    try {
        QTemporaryDir dir;
        const QString filter = dir.filePath(QStringLiteral("bench.veskcatalogfilter"));
        const QString file = dir.filePath(QStringLiteral("catalogue.csv"));
        // Comparing the count written with the size of the content also catches a partial write.
        // Each file is closed at the end of its turn, before the pre-import opens it.
        for (const auto& [path, content] : {std::pair{filter, QByteArray(Filter)}, std::pair{file, catalogue(works)}}) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
                throw Failure(QStringLiteral("cannot write ") + path);
        }
        CatalogueLayout layout;
        CatalogueTables tables;
        CataloguePreImport pre(layout, tables);
        PreImportRequest request;
        request.fileName = file;
        request.filterFileName = filter;
        request.filterName = QStringLiteral("Bench");
        QElapsedTimer readTimer;
        readTimer.start();
        // Any other outcome stops the run with the log as its message, so the validation never
        // starts on a catalogue that was not read.
        if (pre.Run(request) != PreImportOutcome::Read)
            throw Failure(QStringLiteral("read failed: ") + pre.log.join(u'\n'));
        std::printf("catalogue: %d works, %d holder rows, %d holders in works, %d territory rows (read in %.2f s)\n",
                    tables.vOeu.rowCount(), tables.vAd.rowCount(), tables.vAdInOeu.rowCount(),
                    tables.vAdInTerr.rowCount(), double(readTimer.elapsed()) / 1000);

        auto validated = freshDatabase(QStringLiteral("vesk_bench_catimport"));
        auto bare = freshDatabase(QStringLiteral("vesk_bench_catimport_bare"));
        ValidationOptions o;
        o.filterName = QStringLiteral("Bench");
        o.fileName = file;
        o.provider = 1;
        o.updateWorks = uwNone;
        o.updateHolders = uhAddWhenNone;
        o.match.titleStrategy = tsAllWorks;
        o.match.manualMatch = mmNever;
        CatalogueMatcher matcher;
        CatalogueValidation v(*validated, layout, tables, matcher);
        QElapsedTimer timer;
        timer.start();
        v.Run(o);
        // Taken before the log and the counts are printed, so console output does not weigh on the
        // result.
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        for (const QString& line : v.log)
            std::printf("  %s\n", qPrintable(line));
        std::printf("written: %d works, %d work codes, %d holders, %d holder codes, %d chain rows\n",
                    v.counts.worksCreated, v.counts.workCodes, v.counts.holdersCreated, v.counts.holderCodes,
                    v.counts.chainRows);
        const double copy = bareCopy(*validated, *bare);
        // The ratio is printed as 0.0 when the copy took no measurable time, which avoids a
        // division by zero.
        std::printf("validation: %.3f s\nbare COPY of the same rows: %.3f s\nratio: %.1f\n", seconds, copy,
                    copy > 0 ? seconds / copy : 0.0);
        // Both connections are closed before the drops, which PostgreSQL would otherwise refuse.
        validated.reset();
        bare.reset();
        test::dropDatabase(QStringLiteral("vesk_bench_catimport"));
        test::dropDatabase(QStringLiteral("vesk_bench_catimport_bare"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(FailureText(e)));
        return 1;
    }
    return 0;
}
