// The export run on a real database: the small catalogue of the fixture
// exported to a CWR 2.1 and a CWR 2.2 recipient, the files against their
// references, the exports and their works recorded, the options written,
// the run's report classes, the file number of the year, and what happens
// when the chains cannot be read or the export cannot be recorded.
#include "ExportCatalogueFixture.h"
#include "FileDifference.h"

#include "catalogue_export/ExportCatalogueV3Rules.h"
#include "catalogue_export/catalogexport_cwr.h"
#include "catalogue_export/catalogexport_loading.h"
#include "platform/db/Connection.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <thread>

using namespace vesk;
using namespace exporttest;
using vesk::test::firstDifference;

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A reference file as written from the record layouts: one record a line,
// its fields between vertical bars, comments after "#". The file it stands
// for is the records without the bars, each ended by CR LF.
QByteArray reference(const QString& name)
{
    const QByteArray text = readFile(QStringLiteral(VESK_EXPORT_TEST_DATA "/") + name + QStringLiteral(".fields"));
    if (text.isEmpty())
        qWarning("missing reference %s", qPrintable(name));
    QByteArray file;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QByteArray record = line;
        if (!record.endsWith('|'))
            qWarning("reference %s: a record does not end with its last field's bar", qPrintable(name));
        record.replace("|", "");
        file += record + "\r\n";
    }
    return file;
}

QDateTime fixedNow()
{
    return QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30));
}

struct Outcome {
    QStringList log, failures, reports;
};

// A run over the fixture's group, to the given recipients.
struct RunFixture {
    test::ConnectedDatabase d;
    Catalogue k = makeCatalogue(*d.c);
    QTemporaryDir dest;
    Outcome out;
    std::unique_ptr<CatalogueExportRun> run;

    ExportRunChoices choices(const QList<int>& recipients)
    {
        ExportRunChoices c;
        c.selection = ExportSelection::Group;
        c.idgroupe = k.group;
        c.selectionLabel = QStringLiteral("Catalogue 2025");
        c.idsociete = k.company;
        c.destination = dest.path();
        for (int id : recipients)
            c.recipients.append({id, id == k.france ? QStringLiteral("SACEM France") : QStringLiteral("PRS/UK")});
        return c;
    }
    void start(const ExportRunChoices& c, QDateTime now = fixedNow(), int batch = 0)
    {
        run = std::make_unique<CatalogueExportRun>(*d.c, [this](AbstractExporter*, const TExportReport& r) {
            out.reports.append(r.Module + u'|' + r.ThirdPartyName + u'|' + QString::number(r.ReportClass) + u'|'
                               + QString::number(int(r.ReportType)) + u'|' + r.WorkTitle + u'|'
                               + ReportLineMessage(r.ReportClass, r.Message));
        });
        run->log = [this](const QString& l) { out.log.append(l); };
        run->failure = [this](const QString& m) { out.failures.append(m); };
        run->ProgramVersion = QStringLiteral("11.0.0");
        run->Now = [now] { return now; };
        if (batch > 0)
            run->BatchSize = batch;
        try {
            run->Run(c);
        } catch (const Failure& e) {
            QFAIL(qPrintable(e.message()));
        }
    }
    QString folderOf(const QString& recipient) const { return run->RunFolder() + recipient + u'/'; }
};

} // namespace

class TestExportCatalogueV3Rules : public QObject {
    Q_OBJECT

private slots:
    // The loading reads findcontracts2's columns by name: they must be the
    // function's, in its order, or the chains read would be shifted.
    void resolvedColumnsAreTheFunctions()
    {
        test::ConnectedDatabase d;
        const db::Result r = d.c->exec(QStringLiteral("SELECT * FROM findcontracts2('{}', 0, 'CWR') LIMIT 0"));
        QStringList columns;
        for (int i = 0; i < r.columnCount(); ++i)
            columns.append(r.columnName(i));
        QCOMPARE(columns, ResolvedChainColumns());
    }

    // Both recipients as configured: one file each, numbered in turn for the
    // year, byte for byte as written by hand from the record layouts (the
    // fixture's keys, the clock of the test); the PRS file carries the
    // sub-publisher that findcontracts2 resolves for the United Kingdom, the
    // SACEM one does not.
    void exportsToTwoRecipients()
    {
        RunFixture f;
        f.start(f.choices({f.k.france, f.k.uk}));
        QCOMPARE(f.out.failures, QStringList());

        const QString fr = f.folderOf(QStringLiteral("SACEM France")) + QStringLiteral("CW260001ZEL_058.V21");
        const QString uk = f.folderOf(QStringLiteral("PRS_UK")) + QStringLiteral("CW260002ZEL_052.V22");
        QVERIFY2(QFile::exists(fr), qPrintable(fr));
        QVERIFY2(QFile::exists(uk), qPrintable(uk));
        QString diff = firstDifference(readFile(fr), reference(QStringLiteral("CW260001ZEL_058.V21")));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        diff = firstDifference(readFile(uk), reference(QStringLiteral("CW260002ZEL_052.V22")));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QVERIFY(!readFile(fr).contains("SOUSEDGB"));
        QVERIFY(readFile(uk).contains("SOUSEDGB"));

        // the exports, their works (Beta is not controlled, Gamma not to export)
        QCOMPARE(f.d.scalar(QStringLiteral(
                     "SELECT string_agg(observations || '|' || format || '|' || userdescription || '|' || canonicalname"
                     " || '|' || (nomfichier LIKE '%/' || canonicalname)::text, ';' ORDER BY idexport) FROM exports")),
                 QStringLiteral("CWR|CWR2.1|SACEM France|CW260001ZEL_058.V21|true;"
                                "CWR|CWR2.2|PRS/UK|CW260002ZEL_052.V22|true"));
        QCOMPARE(f.d.scalar(QStringLiteral(
                     "SELECT string_agg(e.userdescription || ':' || COALESCE(NULLIF(o.titrelong, ''), '(vide)'), ','"
                     " ORDER BY e.idexport, o.titrelong NULLS FIRST) FROM exports_oeuvres eo"
                     " JOIN exports e ON e.idexport = eo.idexport JOIN oeu o ON o.idoeu = eo.idoeu")),
                 QStringLiteral("SACEM France:(vide),SACEM France:Alpha,PRS/UK:(vide),PRS/UK:Alpha"));
        QCOMPARE(f.run->Recorded().size(), 2);

        // the options of the run, in the system's code page
        QCOMPARE(readFile(f.run->RunFolder() + QStringLiteral("Options.txt")),
                 QByteArray("Vesk version and build : 11.0.0\r\n"
                            "Selection : Group #")
                     + QByteArray::number(f.k.group)
                     + " Catalogue 2025\r\n"
                       "Option : filter DoNotExport\r\n"
                       "Option : calculated copyright\r\n"
                       "Works selected : 3\r\n");
        QVERIFY(f.run->RunFolder().endsWith(QStringLiteral("/20260304-1020/")));
        QCOMPARE(f.out.log.last(), QStringLiteral("Exports terminés"));
    }

    // Works read one at a time (a batch a work, each pass reading them
    // again) give the same file as works read at once.
    void batchesGiveTheSameFile()
    {
        RunFixture f;
        f.start(f.choices({f.k.france}), fixedNow(), 1);
        const QString fr = f.folderOf(QStringLiteral("SACEM France")) + QStringLiteral("CW260001ZEL_058.V21");
        const QString diff = firstDifference(readFile(fr), reference(QStringLiteral("CW260001ZEL_058.V21")));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QCOMPARE(f.d.scalar(QStringLiteral("SELECT count(*) FROM exports_oeuvres")), QStringLiteral("2"));
    }

    // Chains as stored, read a work at a time: the writers still name the
    // original publishers of their own work (PWR), as when every work is
    // read at once, and no writer is reported without one.
    void storedChainsInBatches()
    {
        QByteArray files[2];
        for (int i = 0; i < 2; ++i) {
            RunFixture f;
            ExportRunChoices c = f.choices({f.k.france});
            c.mode = ChainMode::Stored;
            // writers that collect their shares are followed by their publishers
            f.d.c->exec(QStringLiteral("UPDATE copyrightad SET perfcoll = perfowned WHERE role IN ('A', 'C')"));
            f.start(c, fixedNow(), i == 0 ? 1 : 0);
            QCOMPARE(f.out.failures, QStringList());
            QCOMPARE(f.out.reports.filter(QStringLiteral("CWR|SACEM France|204|")), QStringList());
            files[i] = readFile(f.folderOf(QStringLiteral("SACEM France")) + QStringLiteral("CW260001ZEL_058.V21"));
        }
        QCOMPARE(files[0].count("\r\nPWR"), 2);
        const QString diff = firstDifference(files[0], files[1]);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // The run's own report classes, each with its text: the empty title
    // (once, in the first pass), no creator controlled, not controlled on
    // the recipient's territory.
    void reportsTheRunsClasses()
    {
        RunFixture f;
        f.start(f.choices({f.k.france}));
        const QStringList own =
            f.out.reports.filter(QRegularExpression(QStringLiteral("^CWR\\|SACEM France\\|[123]\\|")));
        QCOMPARE(own, QStringList({
                          QStringLiteral("CWR|SACEM France|3|2||Le titre est vide"),
                          QStringLiteral("CWR|SACEM France|2|2||Aucun créateur n'est contrôlé"),
                          QStringLiteral("CWR|SACEM France|1|0|Beta|L'œuvre n'est pas contrôlée sur le territoire"),
                      }));
    }

    // The number of a file is the year's next from what is recorded; a
    // new year starts again at 1.
    void numbersTheFilesOfTheYear()
    {
        RunFixture f;
        f.start(f.choices({f.k.france}));
        QVERIFY(QFile::exists(f.folderOf(QStringLiteral("SACEM France")) + QStringLiteral("CW260001ZEL_058.V21")));
        f.start(f.choices({f.k.france}), fixedNow().addSecs(120));
        QVERIFY(QFile::exists(f.folderOf(QStringLiteral("SACEM France")) + QStringLiteral("CW260002ZEL_058.V21")));
        f.start(f.choices({f.k.france}), QDateTime(QDate(2027, 1, 2), QTime(9, 0)));
        QVERIFY(QFile::exists(f.folderOf(QStringLiteral("SACEM France")) + QStringLiteral("CW270001ZEL_058.V21")));
        QCOMPARE(f.d.scalar(QStringLiteral("SELECT string_agg(canonicalname, ',' ORDER BY idexport) FROM exports")),
                 QStringLiteral("CW260001ZEL_058.V21,CW260002ZEL_058.V21,CW270001ZEL_058.V21"));
    }

    // Two sessions exporting at once: the second waits for the first's
    // export to be recorded and numbers its file after it.
    void twoSessionsNumberInTurn()
    {
        RunFixture f;
        auto other = f.d.db.connect();
        other->startTransaction();
        other->exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('exports.canonicalname'))"));
        other->exec(QStringLiteral("INSERT INTO exports (observations, format, canonicalname)"
                                   " VALUES ('CWR', 'CWR2.1', 'CW260001ABC_058.V21')"));
        std::thread commitLater([&other] {
            QThread::msleep(300);
            other->commit();
        });
        f.start(f.choices({f.k.france}));
        commitLater.join();
        QCOMPARE(f.out.failures, QStringList());
        QVERIFY(QFile::exists(f.folderOf(QStringLiteral("SACEM France")) + QStringLiteral("CW260002ZEL_058.V21")));
    }

    // Chains that cannot be read: no file and no export for that recipient,
    // the user told why; the next recipient is still exported.
    void chainsThatFailStopThatExportOnly()
    {
        RunFixture f;
        // the territory of the French recipient cannot be resolved
        f.d.c->exec(
            QStringLiteral("ALTER FUNCTION tis_countries(integer) RENAME TO tis_countries_real;"
                           "CREATE FUNCTION tis_countries(code integer) RETURNS integer[] LANGUAGE plpgsql AS $$"
                           " BEGIN IF code = 250 THEN RAISE EXCEPTION 'territoire illisible'; END IF;"
                           " RETURN tis_countries_real(code); END $$"));
        f.start(f.choices({f.k.france, f.k.uk}));
        QCOMPARE(f.out.failures.size(), 1);
        QVERIFY2(f.out.failures[0].contains(QStringLiteral("territoire illisible")), qPrintable(f.out.failures[0]));
        QVERIFY(f.out.failures[0].contains(QStringLiteral("SACEM France")));
        QCOMPARE(QDir(f.folderOf(QStringLiteral("SACEM France"))).entryList(QDir::Files), QStringList());
        QVERIFY(QFile::exists(f.folderOf(QStringLiteral("PRS_UK")) + QStringLiteral("CW260001ZEL_052.V22")));
        QCOMPARE(f.d.scalar(QStringLiteral("SELECT string_agg(userdescription, ',') FROM exports")),
                 QStringLiteral("PRS/UK"));
    }

    // Without the company's IPI code no CWR file is made; the recipient's
    // other formats still are.
    void cwrWithoutCompanyCodeLeavesTheOtherFormats()
    {
        RunFixture f;
        f.d.c->exec(QStringLiteral("UPDATE societes SET codecae = NULL; UPDATE thirdparty SET catexpchrono = true"));
        f.start(f.choices({f.k.france}));
        QCOMPARE(f.out.failures, QStringList({QStringLiteral("Le code IPI de la société n'est pas renseigné !")}));
        QCOMPARE(f.d.scalar(QStringLiteral("SELECT string_agg(format, ',') FROM exports")), QStringLiteral("CHRONO"));
        const QStringList files = QDir(f.folderOf(QStringLiteral("SACEM France"))).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(files[0].endsWith(QStringLiteral(".xlsx")), qPrintable(files[0]));
    }

    // A file the history does not record is not left behind.
    void anExportNotRecordedLeavesNoFile()
    {
        RunFixture f;
        f.d.c->exec(QStringLiteral(
            "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refusé'; END $$;"
            "CREATE TRIGGER refuse BEFORE INSERT ON exports_oeuvres FOR EACH STATEMENT EXECUTE FUNCTION refuse()"));
        f.start(f.choices({f.k.france}));
        QCOMPARE(f.out.failures.size(), 1);
        QVERIFY2(f.out.failures[0].startsWith(QStringLiteral("Erreur pendant l'export : ")),
                 qPrintable(f.out.failures[0]));
        QVERIFY(f.out.failures[0].contains(QStringLiteral("refusé")));
        QCOMPARE(QDir(f.folderOf(QStringLiteral("SACEM France"))).entryList(QDir::Files), QStringList());
        QCOMPARE(f.d.scalar(QStringLiteral("SELECT count(*) FROM exports")), QStringLiteral("0"));
        QVERIFY(f.run->Recorded().isEmpty());
    }

    // An export that stops part-way, its file already outgrowing memory and
    // streaming to disk, leaves nothing in the recipient's folder: neither
    // the numbered file nor the partial one.
    void anExportThatStopsLeavesNoPartialFile()
    {
        RunFixture f;
        db::Connection& c = *f.d.c;
        c.exec(QStringLiteral("INSERT INTO oeu (titrelong) SELECT 'Zeta ' || lpad(g::text, 4, '0')"
                              " FROM generate_series(1, 2500) g"));
        db::exec(c,
                 QStringLiteral("INSERT INTO oegroupes (idgroupe, idoeu) SELECT $1, idoeu FROM oeu"
                                " WHERE titrelong LIKE 'Zeta %'"),
                 {f.k.group});
        db::exec(c,
                 QStringLiteral("INSERT INTO copyrightad (idoeu, idad, role, lettrage, iscontrolled, perfowned,"
                                " perfcoll, mechowned, mechcoll, tisn, idcg) SELECT o.idoeu, ca.idad, ca.role,"
                                " ca.lettrage, ca.iscontrolled, ca.perfowned, ca.perfcoll, ca.mechowned, ca.mechcoll,"
                                " ca.tisn, ca.idcg FROM oeu o CROSS JOIN copyrightad ca"
                                " WHERE o.titrelong LIKE 'Zeta %' AND ca.idoeu = $1"),
                 {f.k.work.value(QStringLiteral("Alpha"))});
        // the whole export streams: its file is well past what is held in memory
        f.start(f.choices({f.k.france}), fixedNow(), 100);
        QCOMPARE(f.out.failures, QStringList());
        const qint64 size =
            QFileInfo(f.folderOf(QStringLiteral("SACEM France")) + QStringLiteral("CW260001ZEL_058.V21")).size();
        QVERIFY2(size > 2 * CWRExporter::DefaultSpillBytes, qPrintable(QString::number(size)));

        // the last work in title order cannot be read
        c.exec(QStringLiteral(
            "INSERT INTO codesoeuvres (idoeu, codetype, code) SELECT idoeu, 'SACEM', 'ILLISIBLE' FROM oeu"
            " WHERE titrelong = 'Zeta 2500';"
            "ALTER FUNCTION shortcode(text) RENAME TO shortcode_real;"
            "CREATE FUNCTION shortcode(code text) RETURNS text LANGUAGE plpgsql AS $$"
            " BEGIN IF code = 'ILLISIBLE' THEN RAISE EXCEPTION 'code illisible'; END IF;"
            " RETURN shortcode_real(code); END $$"));
        f.out = {};
        f.start(f.choices({f.k.france}), fixedNow().addSecs(120), 100);
        QCOMPARE(f.out.failures.size(), 1);
        QVERIFY2(f.out.failures[0].contains(QStringLiteral("code illisible")), qPrintable(f.out.failures[0]));
        QCOMPARE(QDir(f.folderOf(QStringLiteral("SACEM France"))).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(f.d.scalar(QStringLiteral("SELECT count(*) FROM exports")), QStringLiteral("1"));
        QVERIFY(f.run->Recorded().isEmpty());
    }

    // The formats a recipient takes, in the order they run.
    void formatsOfARecipient_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<QStringList>("formats");
        QTest::newRow("as configured, CWR and IRS")
            << "TIERS" << QStringList{"catexpirs", "catexpcwr"} << QStringList{"CWR", "IRS"};
        QTest::newRow("as configured, nothing") << "TIERS" << QStringList{} << QStringList{};
        QTest::newRow("as configured, every switch")
            << "TIERS" << QStringList{"catexpchrono", "catexprex1", "catexpcwr",  "catexpcs", "catexptsul",
                                      "catexpboem",   "catexpmlc",  "catexpscpp", "catexpirs"}
            << QStringList{"Chrono", "REX1", "CWR", "CS", "TSUL", "BOEM", "MLC", "SCPP", "IRS"};
        QTest::newRow("one format whatever the switches")
            << "CHRONO" << QStringList{"catexpcwr"} << QStringList{"Chrono"};
        QTest::newRow("MEWO only when chosen") << "MEWO" << QStringList{} << QStringList{"MEWO"};
    }
    void formatsOfARecipient()
    {
        QFETCH(QString, choice);
        QFETCH(QStringList, switches);
        QFETCH(QStringList, formats);
        QCOMPARE(FormatsForRecipient(choice, QSet<QString>(switches.cbegin(), switches.cend())), formats);
    }

    // Choices that keep the run from starting, in the order they are checked.
    void checksTheChoices_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("complete") << ""
                                  << "";
        QTest::newRow("no group") << "group"
                                  << "Vous devez choisir un groupe à exporter";
        QTest::newRow("no tag") << "tag"
                                << "Vous devez choisir un tag de groupes à exporter";
        QTest::newRow("no company") << "company"
                                    << "Vous devez choisir une société émettrice";
        QTest::newRow("no folder") << "folder"
                                   << "Vous devez choisir un dossier de destination";
        QTest::newRow("missing folder") << "missing"
                                        << "Le dossier /nulle/part/%1 n'existe pas";
        QTest::newRow("no recipient") << "recipients"
                                      << "Vous devez choisir au moins un tiers auquel exporter ce(s) catalogue(s)";
    }
    void checksTheChoices()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        test::ConnectedDatabase d;
        QTemporaryDir dest;
        ExportRunChoices c;
        c.idgroupe = 1;
        c.idsociete = 1;
        c.destination = dest.path();
        c.recipients.append({1, QStringLiteral("X")});
        if (change == u"group")
            c.idgroupe = 0;
        else if (change == u"tag")
            c.selection = ExportSelection::Tag;
        else if (change == u"company")
            c.idsociete = 0;
        else if (change == u"folder")
            c.destination = QStringLiteral("  ");
        else if (change == u"missing")
            c.destination = QStringLiteral("/nulle/part/%1");
        else if (change == u"recipients")
            c.recipients.clear();
        CatalogueExportRun run(*d.c, {});
        QCOMPARE(run.Check(c), message);
    }
};

VESK_TEST_MAIN(TestExportCatalogueV3Rules)
#include "tst_exportcataloguev3rules.moc"
