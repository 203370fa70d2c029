/*
 * Runs the shipment exporter over the small catalogue in memory and checks the fixed-width lines
 * it gives. makeRun builds an exporter with a fixed day, two named societies and callbacks that
 * record reports and messages; exportCatalogue takes it through headers, works and footers and
 * returns the bytes. The tests compare these with a stored file or cut columns out of single
 * lines. Two tests go on to SaveFile, one to replace a file and one to fail.
 */
#include "FileDifference.h"
#include "SmallCatalogue.h"

#include "catalogue_export/catalogexport_catalogshipment.h"
#include "testsupport/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vesk;
using vesk::test::firstDifference;

namespace {

// An unreadable file and an empty one both come back as empty bytes, so a caller that needs the
// file has to test for that itself.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The path is joined at compile time, so the test data macro has to expand to a string literal.
QByteArray reference()
{
    return readFile(QStringLiteral(VESK_EXPORT_TEST_DATA "/catship_v2.cs"));
}

// The exporter's callbacks append to the lists of the Run that owns it, so a Run must stay at one
// address as long as its writer can call them.
struct Run {
    std::unique_ptr<CatalogShipmentExporter> writer;
    QList<TExportReport> reports;
    QStringList informed;
};

std::unique_ptr<Run> makeRun(int version)
{
    auto run = std::make_unique<Run>();
    // The lambdas capture this pointer and not the local unique_ptr: returning `run` moves the
    // ownership, while the object stays where it is.
    Run* r = run.get();
    run->writer = std::make_unique<CatalogShipmentExporter>(
        [r](AbstractExporter*, const TExportReport& rep) { r->reports << rep; }, QStringLiteral("Partenaire"),
        QStringLiteral("  Éditions Zel "), version);
    // A fixed day, so that the bytes do not depend on when the test runs.
    run->writer->Today = [] { return QDate(2026, 3, 14); };
    run->writer->Inform = [r](const QString& m) { r->informed << m; };
    // Only 58 and 35 have names here; the test with society 99 counts on its being absent.
    run->writer->sprd = {{58, QStringLiteral("SACEM")}, {35, QStringLiteral("GEMA")}};
    return run;
}

// The whole protocol over the small catalogue, `edit` changing each work.
QByteArray exportCatalogue(Run& run, const std::function<void(TWork&)>& edit = {})
{
    CatalogShipmentExporter& w = *run.writer;
    w.AddFileHeaders();
    // One TWork is refilled in each round. `edit` runs after the fill and before AddWork, so the
    // exporter sees its changes.
    TWork work;
    for (int n = 0; n < smallcat::kWorks; ++n) {
        smallcat::fill(work, n);
        if (edit)
            edit(work);
        w.AddWork(1, work);
    }
    w.AddFileFooters();
    w.idExport = 42; // the run gives the export its key before saving
    return w.Output();
}

// Cutting at LF leaves the CR at the end of each line. The empty piece behind the last LF is
// dropped, so that last() is the trailer.
QList<QByteArray> lines(const QByteArray& file)
{
    QList<QByteArray> l = file.split('\n');
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

} // namespace

// Offsets count from zero. A work's line starts with seven digits of work number and two of line
// type, so "000010124" is work 101, type 24; a three-character running number follows at 9 and the
// data at 12. The trailer has twelve nines, seven digits counting works and nine counting lines.
class TestCatalogExportCatalogShipment : public QObject {
    Q_OBJECT

private slots:
    void version2MatchesTheReference()
    {
        auto run = makeRun(2);
        const QByteArray out = exportCatalogue(*run);
        const QByteArray ref = reference();
        // A missing reference reads as empty; stopping here tells that apart from a wrong export.
        QVERIFY(!ref.isEmpty());
        QVERIFY2(out == ref, qPrintable(firstDifference(out, ref)));
        QVERIFY(run->reports.isEmpty());
        QVERIFY(run->informed.isEmpty());
        // every line 212 characters and CR LF, the territory lines 211
        for (const QByteArray& l : lines(out)) {
            // The CR is still part of l, so a line of 212 characters has a size of 213.
            QVERIFY(l.endsWith('\r'));
            QCOMPARE(l.size() - 1, l.mid(7, 2) == "12" ? 211 : 212);
        }
        QCOMPARE(run->writer->nbsongs, 3);
    }

    void version1LeavesOutExtendedLinksAndSocieties()
    {
        auto run = makeRun(1);
        const QList<QByteArray> got = lines(exportCatalogue(*run));
        // The expected file is made from the version 2 reference: lines of types 50 and 51 are
        // left out, the others must stay byte for byte the same.
        QList<QByteArray> expected;
        for (const QByteArray& l : lines(reference()))
            if (l.startsWith("999999999999") || (l.mid(7, 2) != "51" && l.mid(7, 2) != "50"))
                expected << l;
        // the trailer counts the lines of this file
        expected.last().replace(19, 9, QByteArray::number(qlonglong(expected.size())).rightJustified(9, '0'));
        // The rewritten count sits at offset 19, nine digits wide, and includes the trailer
        // itself.
        QCOMPARE(got, expected);
    }

    void emptyRunGivesHeaderAndTrailer()
    {
        auto run = makeRun(2);
        run->writer->AddFileHeaders();
        run->writer->AddFileFooters();
        const QList<QByteArray> l = lines(run->writer->Output());
        QCOMPARE(l.size(), 2);
        // Twelve nines, 0000000 works and 000000002 lines, which are the header and this trailer.
        QCOMPARE(l[1].left(28), QByteArray("9999999999990000000000000002"));
        // without a key yet, the export number is zero
        QCOMPARE(l[0].mid(64, 6), QByteArray("000000"));
    }

    // Two bad society numbers, one without a name and one too wide for its field, must give
    // reports and still leave a complete file.
    void badSocietiesAreReportedAndTheExportGoesOn()
    {
        auto run = makeRun(2);
        const QList<QByteArray> l = lines(exportCatalogue(*run, [](TWork& w) {
            for (const auto& h : w.shlist) {
                if (h->idad == 22)
                    h->idsprdperf = 99; // a society the names do not hold
                if (h->idad == 13)
                    h->idsprdperf = 70000; // too large for the file
            }
        }));
        // One report for 99 and three for 70000, in the order in which the lines are made.
        QCOMPARE(run->reports.size(), 4);
        QCOMPARE(run->reports[0].ReportClass, CatalogShipmentExporter::kRepUnknownSociety);
        QCOMPARE(run->reports[0].WorkId, 101);
        QCOMPARE(run->reports[0].Message, QStringLiteral("99"));
        // 70000: on its link line, then its society line (and absent from the names)
        for (int i = 1; i < 4; ++i) {
            QCOMPARE(run->reports[i].WorkId, 102);
            QCOMPARE(run->reports[i].ObjectId, 102);
        }
        QCOMPARE(run->reports[1].ReportClass, CatalogShipmentExporter::kRepSocietyOutOfRange);
        QCOMPARE(run->reports[2].ReportClass, CatalogShipmentExporter::kRepUnknownSociety);
        QCOMPARE(run->reports[3].ReportClass, CatalogShipmentExporter::kRepSocietyOutOfRange);
        QByteArray societies1, societies2, link13, ext13;
        for (const QByteArray& x : l) {
            // The cut takes a four-character society number and the name behind it; the bars let
            // one comparison cover both content and order.
            if (x.startsWith("000010124"))
                societies1 += x.mid(12, 54).trimmed() + '|';
            if (x.startsWith("000010224"))
                societies2 += x.mid(12, 54).trimmed() + '|';
            if (x.startsWith("000010211") && x.mid(15, 9) == "000000013")
                link13 = x.mid(58, 4);
            if (x.startsWith("000010250") && x.mid(12, 9) == "000000013")
                ext13 = x.mid(45, 19);
        }
        // Society 99 keeps its line, with a number and no name. The lines rise by number: 35, 58,
        // 99, and in the other work 70000 comes after 58.
        QCOMPARE(societies1, QByteArray("0035GEMA|0058SACEM|0099|"));
        QCOMPARE(societies2, QByteArray("0058SACEM|++++|"));
        // Four positions cannot hold 70000, so they are filled with plus signs; the type 50 line
        // has room and gives the number in full.
        QCOMPARE(link13, QByteArray("++++"));
        QCOMPARE(ext13, QByteArray("70000              "));
        // all three works and the trailer are there
        QVERIFY(l.last().startsWith("9999999999990000003"));
    }

    void linksPast999AreReportedOnce()
    {
        auto run = makeRun(1);
        const QList<QByteArray> l = lines(exportCatalogue(*run, [](TWork& w) {
            if (w.idoeu != 103)
                return;
            // The keys 1000 to 2000 are all different, so the names as well as the links of this
            // work run past 999.
            for (int i = 0; i < 1001; ++i) {
                TShareHolder* h = w.shlist.Add();
                h->idad = 1000 + i;
                h->role = QStringLiteral("C");
                h->roletype = u'A';
                h->lastname = QStringLiteral("Nom");
            }
        }));
        // More than one line is past the limit, yet the report comes once.
        QCOMPARE(run->reports.size(), 1);
        QCOMPARE(run->reports[0].ReportClass, CatalogShipmentExporter::kRepTooManyLinks);
        QCOMPARE(run->reports[0].WorkId, 103);
        // Each match overwrites the one before, so the loop ends with the number of the last link
        // line.
        QByteArray numbers;
        for (const QByteArray& x : l)
            if (x.startsWith("000010311"))
                numbers = x.mid(9, 3);
        QCOMPARE(numbers, QByteArray("+++")); // the last of them
        QByteArray lastName;
        for (const QByteArray& x : l)
            if (x.startsWith("000010318"))
                lastName = x.mid(9, 3);
        QCOMPARE(lastName, QByteArray("+++"));
        // Plus signs take the place of the digits, so an overflow must not change the length of a
        // line.
        for (const QByteArray& x : l)
            QCOMPARE(x.size() - 1, x.mid(7, 2) == "12" ? 211 : 212);
    }

    // Works 101 and 102 get creators with blank last names and a second holder under key 21; work
    // 103 stays as it is.
    void namesOncePerKeyAndTheMissingLastNameMessageOncePerFile()
    {
        auto run = makeRun(1);
        const QList<QByteArray> l = lines(exportCatalogue(*run, [](TWork& w) {
            if (w.idoeu == 103)
                return;
            for (const auto& h : w.shlist)
                if (h->roletype == u'A')
                    h->lastname = QStringLiteral(" ");
            // the publisher is also a creator of the work
            TShareHolder* both = w.shlist.Add(w.shlist.Items(w.shlist.Count() - 1)->Clone());
            // Key 21 now also stands on a creator. Its name is expected once in the work, on a
            // type 18 line and not on a type 19 one.
            both->idad = 21;
            both->role = QStringLiteral("C");
            both->roletype = u'A';
            both->lastname = QStringLiteral("Zel");
        }));
        QCOMPARE(run->informed.size(), 1);
        QVERIFY(run->informed[0].startsWith(QStringLiteral("Hmmm, on dirait")));
        int named21 = 0;
        for (const QByteArray& x : l)
            if ((x.mid(7, 2) == "18" || x.mid(7, 2) == "19") && x.mid(12, 9) == "000000021") {
                ++named21;
                QCOMPARE(x.mid(7, 2), QByteArray("18"));
            }
        QCOMPARE(named21, 2); // once in each of the two works
    }

    void fileNameAndOverwrite_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Zel"
                               << "CatShip - Zel.cs";
        // The ending is recognised whatever its case and kept as typed; in the next row .cs is not
        // at the end, so another one is added.
        QTest::newRow("has .cs") << "Zel.CS"
                                 << "CatShip - Zel.CS";
        QTest::newRow(".cs inside only") << "Zel.cs.txt"
                                         << "CatShip - Zel.cs.txt.cs";
        QTest::newRow("blank") << "  "
                               << "CatShip.cs";
    }
    void fileNameAndOverwrite()
    {
        QFETCH(QString, proposed);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // The blank name is passed without a folder, as a path in front of it would no longer make
        // the whole input blank.
        const QString folder = proposed.trimmed().isEmpty() ? QString() : dir.path() + u'/';
        auto run = makeRun(1);
        QVERIFY(run->writer->DefineFilename(folder + proposed));
        QCOMPARE(run->writer->FFilename, (folder.isEmpty() ? QString() : folder) + expected);
        // The blank case has a name relative to the working directory, so it stops before a file
        // is written.
        if (folder.isEmpty())
            return;
        // an existing file: replaced only when the user agrees
        {
            QFile f(run->writer->FFilename);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("ancien");
        }
        QStringList asked;
        run->writer->AskOverwrite = [&](const QString& q) {
            asked << q;
            return false;
        };
        // A refusal returns false and leaves the file alone, while FFilename still holds the full
        // name that the question quotes.
        QVERIFY(!run->writer->DefineFilename(folder + proposed));
        QCOMPARE(asked, QStringList{u"Le fichier " + run->writer->FFilename + u" existe déjà, l'écraser ?"});
        QCOMPARE(readFile(run->writer->FFilename), QByteArray("ancien"));
        run->writer->AskOverwrite = [](const QString&) { return true; };
        QVERIFY(run->writer->DefineFilename(folder + proposed));
        exportCatalogue(*run);
        run->writer->SaveFile();
        QCOMPARE(readFile(run->writer->FFilename), run->writer->Output());
    }

    void unwritableFileIsAnError()
    {
        auto run = makeRun(1);
        // Set directly, so that the failure comes from SaveFile. The %1 would be replaced if the
        // message were built by chained arg() calls with the path put in first.
        run->writer->FFilename = QStringLiteral("/nonexistent-folder/%1 x.cs");
        run->writer->AddFileHeaders();
        try {
            run->writer->SaveFile();
            QFAIL("no error");
        } catch (const CatalogueExportError& e) {
            QVERIFY(e.message().contains(QStringLiteral("/nonexistent-folder/%1 x.cs")));
        }
    }
};

// The Q_OBJECT class is declared in a .cpp, so moc's output has to be included below it.
VESK_TEST_MAIN(TestCatalogExportCatalogShipment)
#include "tst_catalogexport_catalogshipment.moc"
