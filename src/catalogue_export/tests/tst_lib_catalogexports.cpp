/*
 * Checks the catalogue export library through its public calls, with a minimal exporter standing
 * in for a real format. The tests cover file naming, the table of report messages, the reports
 * sent to a callback, role codes and sorting of holders, and the parsing and resetting of the work
 * data. Functions ending in _data fill a table, and Qt Test runs the function of the same name
 * once for each row. The other tests build their own objects and run once.
 */
#include "catalogue_export/lib_catalogexports.h"

#include "testsupport/TestMain.h"

using namespace vesk;

namespace {

// The smallest writer: it names itself and records what it is given.
class ProbeExporter : public AbstractExporter {
public:
    using AbstractExporter::AbstractExporter;
    QString ExportType() const override { return QStringLiteral("Chrono"); }
    void AddFileHeaders() override {}
    void SaveFile() override {}
    // Gives the tests a public way to send a report with fixed type, class number and object type.
    // Only the message varies, so whatever else a report contains must come from the exporter's
    // own state.
    void Remark(const QString& message) { Report(rtWarning, 3, QStringLiteral("Chrono"), message); }
};

} // namespace

class TestLibCatalogExports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defineFilename_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("expected");
        // An empty or blank proposal still succeeds and yields the bare export type, with neither
        // a folder nor a separator.
        QTest::newRow("empty") << ""
                               << "Chrono";
        QTest::newRow("blank") << "   "
                               << "Chrono";
        // A name without a folder is placed in the current one, so the result starts with "./".
        QTest::newRow("no folder") << "Group A"
                                   << "./Chrono - Group A";
        QTest::newRow("folder") << "/data/exp/Group A"
                                << "/data/exp/Chrono - Group A";
        // Blanks are trimmed from the name after the last separator: " Group A " becomes "Group A"
        // before the prefix is put in front of it.
        QTest::newRow("name trimmed") << "/data/exp/ Group A "
                                      << "/data/exp/Chrono - Group A";
        // A backslash also counts as a separator and is kept as it is in the result, whatever
        // platform the test runs on.
        QTest::newRow("Windows folder") << "D:\\exp\\Group A"
                                        << "D:\\exp\\Chrono - Group A";
    }
    void defineFilename()
    {
        QFETCH(QString, proposed);
        QFETCH(QString, expected);
        ProbeExporter x(nullptr, QString());
        // QVERIFY leaves the function on failure, so the file name is compared only when the call
        // has accepted the proposal.
        QVERIFY(x.DefineFilename(proposed));
        QCOMPARE(x.FFilename, expected);
    }

    void registry()
    {
        // Class 101 has its text before this test registers anything.
        QCOMPARE(
            ReportClassMessage(101),
            QStringLiteral("Hmmm, on dirait que vous n'avez pas séparé les noms et prénoms des AD (dans l'atelier)"));
        // The first text registered for a number wins. The second call for 3 is ignored, and so is
        // the attempt further down to replace the text of 101.
        RegisterReportClass(3, QStringLiteral("Le titre est vide"));
        RegisterReportClass(3, QStringLiteral("Autre texte"));
        QCOMPARE(ReportClassMessage(3), QStringLiteral("Le titre est vide"));
        RegisterReportClass(101, QStringLiteral("Autre texte"));
        QVERIFY(ReportClassMessage(101).startsWith(QStringLiteral("Hmmm")));
        // A number that was never registered gives a text naming that number, not an empty string.
        QCOMPARE(ReportClassMessage(999), QStringLiteral("Unknown ReportClassMessage 999"));
    }

    // A report takes its work from the exporter's current state. The one sent before AddWork has
    // the id -1 and an empty title, the one sent after it has 42 and "Titre".
    void reportsCarryTheWorkBeingWritten()
    {
        QList<TExportReport> got;
        ProbeExporter x(
            [&](AbstractExporter* sender, const TExportReport& r) {
                // Inside the lambda QVERIFY returns from the lambda alone. A null sender would
                // mark the test as failed and leave the report out of the list.
                QVERIFY(sender != nullptr);
                got << r;
            },
            QStringLiteral("SACEM"));
        QCOMPARE(x.NumberOfPasses, 1);
        QCOMPARE(x.ExportFormat, QStringLiteral("UNKNOWNFORMAT"));
        x.Remark(QStringLiteral("before"));
        TWork w;
        w.idoeu = 42;
        w.title = QStringLiteral("Titre");
        x.AddWork(1, w);
        x.Remark(QStringLiteral("during"));
        // The size is checked first because the lines below index the list directly.
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[0].WorkId, -1);
        QCOMPARE(got[0].WorkTitle, QString());
        QCOMPARE(got[1].WorkId, 42);
        QCOMPARE(got[1].WorkTitle, QStringLiteral("Titre"));
        // The third party is the name given to the constructor, not something passed with the
        // remark.
        QCOMPARE(got[1].ThirdPartyName, QStringLiteral("SACEM"));
        QCOMPARE(got[1].ObjectType, QStringLiteral("W"));
        // The id of the work travels in WorkId; ObjectId stays 0 even though the object type is
        // "W".
        QCOMPARE(got[1].ObjectId, 0);
        QCOMPARE(got[1].Message, QStringLiteral("during"));
        QCOMPARE(got[1].ReportType, rtWarning);

        ProbeExporter silent(nullptr, QString());
        silent.Remark(QStringLiteral("dropped")); // no callback: nothing happens
    }

    // Each role is checked against three independent mappings: its rank for sorting, its CWR code
    // and its generic code. Two roles may share one result and differ in another, so a change to
    // one mapping must not be carried over to the others.
    void roleCodes_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("rank");
        QTest::addColumn<QString>("cwr");
        QTest::addColumn<QString>("generic");
        QTest::newRow("A") << "A" << 1 << "A"
                           << "A";
        QTest::newRow("C") << "C" << 1 << "C"
                           << "C";
        QTest::newRow("CA") << "CA" << 1 << "CA"
                            << "CA";
        // AC is the same role as CA written the other way round, and both code mappings settle on
        // CA.
        QTest::newRow("AC") << "AC" << 1 << "CA"
                            << "CA";
        // E and CE share rank 4 and the CWR code E. The generic code keeps them apart, as OP and
        // CE.
        QTest::newRow("E") << "E" << 4 << "E"
                           << "OP";
        QTest::newRow("CE") << "CE" << 4 << "E"
                            << "CE";
        QTest::newRow("ADM") << "ADM" << 6 << "AM"
                             << "ADM";
        QTest::newRow("ES") << "ES" << 6 << "AM"
                            << "ES";
        QTest::newRow("SE") << "SE" << 7 << "SE"
                            << "SP";
        QTest::newRow("AR") << "AR" << 8 << "AR"
                            << "AR";
        QTest::newRow("I") << "I" << 8 << "I"
                           << "I";
    }
    void roleCodes()
    {
        QFETCH(QString, role);
        QFETCH(int, rank);
        QFETCH(QString, cwr);
        QFETCH(QString, generic);
        QCOMPARE(RoleRank(role), rank);
        QCOMPARE(CwrRoleCode(role), cwr);
        QCOMPARE(GenericRoleCode(role), generic);
    }

    void sortOrder_data()
    {
        QTest::addColumn<QStringList>("holders");  // chain:role:name
        QTest::addColumn<QStringList>("expected"); // names in order
        QTest::newRow("creators before publishers whatever the names")
            << QStringList{"A:E:Aaron", "A:A:Zoe"} << QStringList{"Zoe", "Aaron"};
        QTest::newRow("same rank by name") << QStringList{"A:XE:Yann", "A:I:Bea"} << QStringList{"Bea", "Yann"};
        // The chain outweighs the rank: Al has rank 1 but belongs to chain B, so he comes after
        // Sub, who has rank 7 in chain A.
        QTest::newRow("chain letter first")
            << QStringList{"B:A:Al", "A:SE:Sub", "A:C:Cy"} << QStringList{"Cy", "Sub", "Al"};
        // One role from each rank, given out of order: C 1, E 4, ES 6, SE 7, I 8.
        QTest::newRow("the whole ladder") << QStringList{"A:I:Ivo", "A:SE:Sam", "A:ES:Eli", "A:E:Ed", "A:C:Cid"}
                                          << QStringList{"Cid", "Ed", "Eli", "Sam", "Ivo"};
        // Names compare by character code, so "E" comes before "e" and "e" before "é". A
        // comparison by locale or without case would put "éa" first.
        QTest::newRow("ordinal names") << QStringList{"A:A:éa", "A:A:eb", "A:A:Ez"} << QStringList{"Ez", "eb", "éa"};
    }
    void sortOrder()
    {
        QFETCH(QStringList, holders);
        QFETCH(QStringList, expected);
        TShareHolderList list;
        for (const QString& entry : holders) {
            TShareHolder* h = list.Add();
            // The entry is cut at its colons, so a name in the table above must not contain one.
            h->chain = entry.section(u':', 0, 0);
            h->role = entry.section(u':', 1, 1);
            h->fullname = entry.section(u':', 2, 2);
        }
        list.Sort(CompareShareHolders);
        QStringList got;
        for (const auto& h : list)
            got << h->fullname;
        QCOMPARE(got, expected);
    }

    void clearKeepsWhatTheRunSets()
    {
        TWork w;
        w.idoeu = 7;
        // Every text that Clear must empty is filled first, so that a forgotten reset shows up.
        w.title = w.Comments = w.territory = w.iswc = w.isrc = w.cocv = w.cotage = w.interprete = w.film = w.albumrefs =
            w.ALabel = w.codes = QStringLiteral("x");
        w.favcode = QStringLiteral("FAV");
        w.album = QStringLiteral("ALB");
        w.lyrics = QStringLiteral("LYR");
        w.rec_label = QStringLiteral("LAB");
        w.languageboem = QStringLiteral("FR");
        w.datedepot = 45000;
        w.datecrea = 44000.5;
        // Set together, but treated differently: Clear resets the last three flags and keeps
        // alreadyregistered.
        w.alreadyregistered = w.HasAgreement = w.IsMusicLibrary = w.AtLeastOneCreatorControlled = true;
        w.TrackNumber = 3;
        w.shlist.Add();
        w.reclist.Add();
        w.subtitles.Add();
        w.Clear();
        QCOMPARE(w.idoeu, -1);
        for (const QString* s : {&w.title, &w.Comments, &w.territory, &w.iswc, &w.isrc, &w.cocv, &w.cotage,
                                 &w.interprete, &w.film, &w.albumrefs, &w.ALabel, &w.codes})
            QVERIFY(s->isEmpty());
        QCOMPARE(w.datedepot, NoDate);
        QCOMPARE(w.TrackNumber, 0);
        QVERIFY(!w.HasAgreement && !w.IsMusicLibrary && !w.AtLeastOneCreatorControlled);
        // Counts cannot be negative, so a sum of zero proves that all three lists are empty.
        QCOMPARE(w.shlist.Count() + w.reclist.Count() + w.subtitles.Count(), 0);
        // Kept
        QCOMPARE(w.favcode, QStringLiteral("FAV"));
        QCOMPARE(w.album, QStringLiteral("ALB"));
        QCOMPARE(w.lyrics, QStringLiteral("LYR"));
        QCOMPARE(w.rec_label, QStringLiteral("LAB"));
        QCOMPARE(w.languageboem, QStringLiteral("FR"));
        QCOMPARE(w.datecrea, 44000.5);
        QVERIFY(w.alreadyregistered);
    }

    void cloneCopiesTheChainFields()
    {
        TShareHolder h;
        h.idad = 5;
        h.fullname = QStringLiteral("Nom");
        h.role = QStringLiteral("E");
        h.perfowned = 50;
        h.qpspecialsplit = 2;
        h.idsprdmech = 58;
        h.codes = QStringLiteral("IPI:1");
        h.idadparent = 9;
        h.pubseqnum = 4;
        h.aggtisn = QStringLiteral("{250}");
        // The source has values other than the defaults in the three fields checked last, so
        // finding 0 and an empty text there shows that Clone leaves them out.
        const auto c = h.Clone();
        QCOMPARE(c->idad, 5);
        QCOMPARE(c->fullname, h.fullname);
        QCOMPARE(c->perfowned, 50.0);
        QCOMPARE(c->qpspecialsplit, 2.0);
        QCOMPARE(c->idsprdmech, 58);
        QCOMPARE(c->codes, h.codes);
        // Not part of the copy.
        QCOMPARE(c->idadparent, 0);
        QCOMPARE(c->pubseqnum, 0);
        QCOMPARE(c->aggtisn, QString());
    }

    // Territory lists as the chains give them, read once into codes.
    void territoryLists_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("one code") << "{2136}" << QList<int>{2136} << true;
        QTest::newRow("several, in order") << "{276,250, 826}" << QList<int>{276, 250, 826} << true;
        QTest::newRow("spaces around") << " {1999} " << QList<int>{1999} << true;
        QTest::newRow("empty list") << "{}" << QList<int>{} << true;
        QTest::newRow("nothing") << "" << QList<int>{} << true;
        // A lone code that cannot be read becomes 0 and the list stays valid, whereas one bad code
        // among several empties the list and makes it invalid.
        QTest::newRow("a lone code that is not a number") << "{abc}" << QList<int>{0} << true;
        QTest::newRow("one code of several not a number") << "{250,x}" << QList<int>{} << false;
        QTest::newRow("several without braces") << "250,276" << QList<int>{} << false;
    }
    void territoryLists()
    {
        QFETCH(QString, list);
        QFETCH(QList<int>, codes);
        QFETCH(bool, valid);
        const TerritoryCodes got = ParseTerritoryList(list);
        QCOMPARE(got.codes, codes);
        QCOMPARE(got.valid, valid);
        TShareHolder h;
        // The setter keeps the text exactly as given, outer blanks included, and stores the parsed
        // codes beside it. An invalid list keeps its text too, with no codes.
        h.SetAggTisn(list);
        QCOMPARE(h.aggtisn, list);
        QCOMPARE(h.aggtisncodes.codes, codes);
    }

    // Codes that are too long are cut at the end: the ISRC from 14 to 12 characters, the EAN from
    // 14 to 13.
    void recordingCodesKeepTheirLength()
    {
        TRecording r;
        r.SetISRC(QStringLiteral("FRZ031234567XX"));
        r.SetEAN(QStringLiteral("37601234567890"));
        QCOMPARE(r.ISRC, QStringLiteral("FRZ031234567"));
        QCOMPARE(r.EAN, QStringLiteral("3760123456789"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included below
// for its meta-object code to be built.
VESK_TEST_MAIN(TestLibCatalogExports)
#include "tst_lib_catalogexports.moc"
