/*
 * Loads the reference files into a database and reads the tables back with SQL. Before each test,
 * init builds a new data module and an empty temporary folder and makes that folder the program
 * folder. A test then writes a small file there, calls the loader and checks the rows. Where a
 * loader talks to the user, a RecordingPrompter created before the call collects the messages. One
 * test points the program folder at the shipped files instead.
 */
#include "shell/DataModule.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vesk;

// The reference files of the program folder and their tables.
class TestRefData : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Borrowed from the fixture, which owns it. It is valid from init until cleanup resets m_f.
    TDM* m_dm = nullptr;
    // cleanup does not reset it, so the folder outlives the data module that points into it and is
    // replaced by the next init.
    std::unique_ptr<QTemporaryDir> m_folder;

    void exec(const QString& sql) { m_f->exec(sql); }
    QString scalar(const QString& sql) { return m_f->scalar(sql); }
    // Writes the bytes as given, without text mode, so a test controls the encoding and the line
    // ends. A file of the same name is replaced, and it is closed when f goes out of scope, before
    // a loader opens it.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_folder->filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

private Q_SLOTS:
    // Qt Test calls this before every test function, so no test sees the rows or files of another.
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_dm = m_f->dm.get();
        m_folder = std::make_unique<QTemporaryDir>();
        m_dm->ProgramFolder = m_folder->path() + "/";
    }
    void cleanup() { m_f.reset(); }

    void territories()
    {
        // Three starting points: a row equal to the file's, one whose nom_en differs from it, and
        // one the file does not contain.
        exec("INSERT INTO territoires (tisn, nom, nom_en, smallcode, longcode, isobsolete, members) VALUES "
             "(250, 'FRANCE', 'France', 'FR', 'FRA', false, ''), (20, 'ANDORRE', 'Andora', 'AD', 'AND', false, ''), "
             "(104, 'MYANMAR', 'Myanmar', 'MM', 'MMR', false, '')");
        // The file has no nom_fr column, so this value must survive the load.
        exec("UPDATE territoires SET nom_fr = 'untouched'");
        // ANSI file (cp1252: É is 0xC9), quoted columns, an apostrophe before a code.
        write("tis2.csv", "tisn\tsmall\tlong\tnom\tnom_en\tobsolete\tmembers\r\n"
                          "250\tFR\tFRA\tFRANCE\tFrance\tf\t\r\n"
                          "20\tAD\tAND\tANDORRE\t\"Andorra\"\tf\t\r\n"
                          "2136\t'2W\t2WOR\t\"\xC9TATS \"\"X\"\"\"\tWorld\tT\t4 250 20\r\n"
                          "2137\tOB\tOBS\tOBSOL\xC8TE\tObsolete\tt\t\r\n");
        // In PostgreSQL xmin is the transaction that wrote the row version. Even an UPDATE with
        // the same values makes a new version, so an unchanged xmin shows that the row was
        // skipped.
        const QString before = scalar("SELECT xmin::text FROM territoires WHERE tisn = 250");
        m_dm->LoadTerritories(m_dm->ProgramFile("tis2.csv"));
        QCOMPARE(scalar("SELECT count(*) FROM territoires WHERE tisn = 104"), QString("0")); // the fixed deletion
        QCOMPARE(scalar("SELECT xmin::text FROM territoires WHERE tisn = 250"), before); // same values: not rewritten
        QCOMPARE(scalar("SELECT nom_en || '|' || nom_fr FROM territoires WHERE tisn = 20"),
                 QString("Andorra|untouched"));
        // The apostrophe before 2W is removed, doubled quotes become one, and the ANSI byte
        // arrives as É. The capital T does not count as true.
        QCOMPARE(scalar("SELECT smallcode || '|' || nom || '|' || isobsolete || '|' || members FROM territoires WHERE "
                        "tisn = 2136"),
                 QString("2W|ÉTATS \"X\"|false|4 250 20")); // only "t" is true
        QCOMPARE(scalar("SELECT isobsolete::text || nom FROM territoires WHERE tisn = 2137"), QString("trueOBSOLÈTE"));
    }

    void territoriesFileProblem()
    {
        // A missing file gives one message here and no exception, unlike LoadSprd below.
        test::RecordingPrompter prompts;
        m_dm->LoadTerritories(m_dm->ProgramFile("missing.csv"));
        QCOMPARE(prompts.messages.size(), 1);
        // Only the start is compared, because what follows the colon is the reason for the
        // failure.
        QVERIFY(prompts.messages[0].startsWith("Problème à la lecture de " + m_dm->ProgramFile("missing.csv") + " : "));
    }

    void societies()
    {
        // UTF-8 with its mark; a comma decimal; empty and blank flags; an empty TIS-N.
        write("sprd.csv", "\xEF\xBB\xBFid\tname\tperf\tmech\tcountry\tpl\tml\tpf\tmf\ttisn\tagree\n"
                          "58\tsacem\tx\t\tfr\t0,75\t1.5\t0\t0\t250\t\n"
                          "99\t soci\xC3\xA9t\xC3\xA9 \t \tx\tde\t\t\t\t\t\tx\n");
        m_dm->LoadSprd();
        // concat_ws prints booleans as t and f, and it skips nulls, so a null column would shift
        // the list and fail the comparison.
        QCOMPARE(
            scalar("SELECT concat_ws('|', name, doesperf, doesmech, country, perflocalclaim, mechlocalclaim, tisn, "
                   "wantsagreement) FROM sprd WHERE idsprd = 58"),
            QString("SACEM|t|f|FR|0.75|1.5|250|f"));
        // The name is trimmed and put in capitals, é included. A flag of one blank is false, and
        // the empty territory becomes 1.
        QCOMPARE(
            scalar("SELECT concat_ws('|', name, doesperf, doesmech, tisn, wantsagreement) FROM sprd WHERE idsprd = 99"),
            QString("SOCIÉTÉ|f|t|1|t"));
        // The comma expression deletes the file and loads in one step. Its own parentheses keep
        // the macro from taking it as two arguments.
        QVERIFY_THROWS_EXCEPTION(db::Error, (QFile::remove(m_dm->ProgramFile("sprd.csv")), m_dm->LoadSprd()));
        // The failed load must not leave its transaction open, or later statements on the
        // connection would run inside it.
        QVERIFY(!m_dm->PgConnection1.inTransaction());
    }

    void translationsAndLanguages()
    {
        test::RecordingPrompter prompts;
        write("translations.csv", "language\tcontext\ttoken\ttranslation\textra\r\n"
                                  "en\tc\tTitre\tTitle\r\nen\tc\tAuteur\tAuthor\r\n");
        // The fifth column is not one the loader needs, and it does not make the file invalid.
        m_dm->LoadTranslations();
        m_dm->LoadTranslations(); // the second run adds nothing
        QCOMPARE(scalar("SELECT count(*) FROM translations WHERE context = 'c'"), QString("2"));
        write("translations.csv", "language\tcontext\ttoken\ttranslation\r\nen\tc\tTitre\tHeading\r\n");
        m_dm->LoadTranslations(); // a stored text is never changed
        QCOMPARE(scalar("SELECT translation FROM translations WHERE token = 'Titre'"), QString("Title"));
        write("translations.csv", "Language\tcontext\ttoken\ttranslation\r\nen\tc\tNew\tNew\r\n");
        m_dm->LoadTranslations();
        // The header is compared with case, so "Language" is refused. Being the only message, it
        // also shows that the three loads before were silent.
        QCOMPARE(prompts.messages, QStringList{"Le fichier translations.csv n'est pas au format attendu."});

        write("languages.csv", "idlanguage\tcode639_1\tcode639_2t\tcode639_2b\tname_en\tcodeboem\r\n"
                               "1\tfr\tfra\tfre\tFrench\tFR\r\n2\tde\tdeu\tger\tGerman\t\r\n");
        m_dm->LoadLanguages();
        m_dm->LoadLanguages();
        QCOMPARE(scalar("SELECT count(*) FROM languages"), QString("2"));
        // Sets a real null, since the loaded file had only an empty text there.
        exec("UPDATE languages SET codeboem = NULL WHERE idlanguage = 2");
        m_dm->SaveLanguages(m_dm->ProgramFile("out.csv"));
        QFile out(m_dm->ProgramFile("out.csv"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray saved = out.readAll();
        QVERIFY(saved.startsWith("idlanguage\tcode639_1\tcode639_2t\tcode639_2b\tname_en\tcodeboem\r\n"));
        // The line must still end in the tab of the last column, so that each line has as many
        // fields as the header.
        QVERIFY(saved.contains("2\tde\tdeu\tger\tGerman\t\r\n")); // a null code as an empty last field
    }

    // The files the program ships load as they are, without a message, and a
    // second load changes nothing.
    void shippedFiles()
    {
        test::RecordingPrompter prompts;
        // Needs VESK_PROGRAM_FOLDER in the environment. Without it the folder would be "/" and the
        // files would not be found.
        m_dm->ProgramFolder = qEnvironmentVariable("VESK_PROGRAM_FOLDER") + "/";
        m_dm->qTranslations.open();
        const auto load = [this] {
            m_dm->LoadTerritories(m_dm->ProgramFile("tis2.csv"));
            m_dm->LoadSprd();
            m_dm->LoadTranslations();
            m_dm->LoadLanguages();
        };
        load();
        QCOMPARE(prompts.messages, QStringList());
        QVERIFY(scalar("SELECT count(*) FROM territoires WHERE NOT isobsolete").toInt() > 230);
        QCOMPARE(scalar("SELECT concat_ws('|', smallcode, longcode, nom, nom_en, isobsolete) FROM territoires WHERE "
                        "tisn = 250"),
                 QString("FR|FRA|FRANCE|FRANCE|f"));
        QCOMPARE(scalar("SELECT concat_ws('|', nom, isobsolete) FROM territoires WHERE tisn = 276"),
                 QString("ALLEMAGNE|f"));
        QCOMPARE(scalar("SELECT concat_ws('|', nom, isobsolete) FROM territoires WHERE tisn = 810"), QString("URSS|t"));
        // In the territories test the row for 104 disappears. The shipped file carries that code,
        // so here it is present after the load.
        QCOMPARE(scalar("SELECT nom FROM territoires WHERE tisn = 104"), QString("BIRMANIE"));
        QCOMPARE(scalar("SELECT nom FROM territoires WHERE tisn = 2136"), QString("MONDE"));
        QVERIFY(scalar("SELECT members FROM territoires WHERE tisn = 2131").contains("752"));
        QCOMPARE(scalar("SELECT concat_ws('|', name, doesperf, doesmech, country, tisn) FROM sprd WHERE idsprd = 58"),
                 QString("SACEM|t|t|FRANCE|250"));
        // 1 is the territory a society gets when its field is empty.
        QCOMPARE(scalar("SELECT count(*) FROM sprd WHERE tisn = 1"), QString("0")); // every society has its territory
        QCOMPARE(scalar("SELECT concat_ws('|', code639_1, code639_2t, code639_2b, name_en) FROM languages "
                        "WHERE code639_2t = 'fra'"),
                 QString("fr|fra|fre|French"));
        QCOMPARE(scalar("SELECT translation FROM translations WHERE language = 'en' "
                        "AND context = 'TypeOfRights_Royalties_Long' AND token = 'DEP'"),
                 QString("Performing rights"));
        QCOMPARE(scalar("SELECT translation FROM translations WHERE language = 'fr' "
                        "AND context = 'TypeOfRights_Copyright' AND token = 'Special split'"),
                 QString("Répartition spéciale"));

        // Counts alone would miss rewritten rows, so the highest xmin of territoires is included.
        // It goes through text because PostgreSQL has no direct cast from xid to bigint.
        const QString counts =
            "SELECT (SELECT count(*) FROM territoires) || ',' || (SELECT count(*) FROM sprd) || ',' || "
            "(SELECT count(*) FROM languages) || ',' || (SELECT count(*) FROM translations) || ',' || "
            "(SELECT max(xmin::text::bigint) FROM territoires)";
        const QString before = scalar(counts);
        m_dm->qTranslations.refresh();
        load();
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(scalar(counts), before);
    }

    void producersAndBrands()
    {
        test::RecordingPrompter prompts;
        write("prod.txt", "header\n");
        m_dm->RemplisProdMarques(m_dm->ProgramFile("prod.txt"));
        QVERIFY(prompts.messages.isEmpty()); // only a header: nothing added, no notice
        // unsorted producers, a repeated pair, a short line
        write("prod.txt", "code\tmarque\tprod\tnom\nP1\tM1\tProd 1\tMarque 1\nP2\tM2\tProd 2\tMarque 2\n"
                          "P1\tM3\tProd 1\tMarque 3\nP1\tM1\tProd 1\tMarque 1\nP3\n");
        // Five lines give three producers and four brands: the repeated P1 with M1 counts once,
        // and P3 still adds a brand with an empty code.
        m_dm->RemplisProdMarques(m_dm->ProgramFile("prod.txt"));
        QCOMPARE(scalar("SELECT string_agg(code, ',' ORDER BY code) FROM codesproducteurs"), QString("P1,P2,P3"));
        QCOMPARE(scalar("SELECT count(*) FROM codesmarques"), QString("4"));
        // The missing columns must be stored as empty texts. With a null in any of them the whole
        // || expression would be null.
        QCOMPARE(
            scalar("SELECT nomprod || '|' || nommarque || '|' || codemarque FROM codesmarques WHERE codeprod = 'P3'"),
            QString("||"));
        // The numbers are the codes added, and the earlier load of the bare header is again shown
        // to have been silent.
        QCOMPARE(prompts.messages,
                 QStringList{"Producteurs et marques / Nouveaux codes ajoutés\r\n3 producteur(s)\r\n4 marque(s)"});
    }

    void distributionFiles()
    {
        test::RecordingPrompter prompts;
        QDir(m_folder->path()).mkdir("Répartitions");
        const QString dir = m_folder->filePath("Répartitions");
        for (const char* n : {"R25C0465RP5743123456.txt", "R25G2092SR5336654321", "R25C0465RP6214000001",
                              "r25c0465rp5743123456", "R25C0465RP574312345", "R25C0465RP5743111222", "f111-222.pho"})
            write(QString("Répartitions/") + n, "x");
        // The last six digits form the new name: 123456 gives f123-456.pho, and the SR name gives
        // f654-321.dg. The RP6214 file is deleted. Lower-case names and those one digit short are
        // left alone.
        m_dm->RenameRepartFiles(dir);
        QStringList left = QDir(dir).entryList(QDir::Files);
        // Sorted by character code, so capitals come before small letters.
        left.sort();
        QCOMPARE(left, (QStringList{"R25C0465RP5743111222", "R25C0465RP574312345", "f111-222.pho", "f123-456.pho",
                                    "f654-321.dg", "r25c0465rp5743123456"}));
        // The target f111-222.pho exists, so that source keeps its name and the existing file
        // stays. The other files are still handled.
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0], "Le fichier " + dir + "\\f111-222.pho existe déjà.");
        m_dm->RenameRepartFiles(m_folder->filePath("Repartitions")); // missing folder: nothing happens
        QCOMPARE(prompts.messages.size(), 1);
    }
};

VESK_TEST_MAIN(TestRefData)
#include "tst_refdata.moc"
