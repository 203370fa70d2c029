// Unimport on a real database: for each import type, exactly the rows the
// type names go, counted table by table before and after; a locked import
// and a cancelled one stay as they are.
#include "royalty_import/Unimport.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QMap>

using namespace vesk;
using namespace vesk::royalty;

namespace {

// Answers scripted by the test, and what was asked.
struct Answers : UnimportQuestions {
    // By default each question is answered yes, and the rights choice removes the lines only.
    bool file = true, unmatch = true;
    std::optional<RightsUnimportChoice> rights = RightsUnimportChoice{};
    // Keeps the order of the questions; joined with commas it is compared with the "asked" column
    // of the test data.
    QStringList asked;
    bool confirmFile() override
    {
        asked << QStringLiteral("file");
        return file;
    }
    bool confirmUnmatchRights() override
    {
        asked << QStringLiteral("unmatch");
        return unmatch;
    }
    // An empty optional stands for cancelling, which differs from a choice with both flags off:
    // that one still removes the lines.
    std::optional<RightsUnimportChoice> askRightsImport(int) override
    {
        asked << QStringLiteral("rights");
        return rights;
    }
};

// Import A (the one unimported) and import B beside it, with data of every
// kind; the works, codes and holders of A are partly used by B.
struct Seed : test::ConnectedDatabase {
    int a = 0, b = 0;
    Seed(const QString& itype, const QString& isubtype, bool locked)
    {
        // The lock date goes into the SQL text because now() is an expression and could not be
        // bound as a value. An empty subtype is stored as NULL.
        a = c->exec(QStringLiteral(
                        "INSERT INTO imports (itype, isubtype, lockeddate) VALUES ($1, $2, %1) RETURNING idimport")
                        .arg(locked ? QStringLiteral("now()") : QStringLiteral("NULL")),
                    {db::toWire(itype), db::toWire(isubtype.isEmpty() ? QVariant() : QVariant(isubtype))})
                .value(0, 0)
                .toInt();
        b = scalar(QStringLiteral("INSERT INTO imports (itype) VALUES ('RIGHTS') RETURNING idimport")).toInt();
        // The crossings between the imports matter: line rB of B is matched to work 102 of A, code
        // cA0 of A sits on work 104 that belongs to no import, and holder 202 of A is used by the
        // share of B on work 103. Each shows whether a deletion follows the import number or the
        // link to a work.
        c->exec(QStringLiteral(R"(
            INSERT INTO oeu (idoeu, titrelong, idimport) VALUES (101, 'wA1', %1), (102, 'wA2', %1), (103, 'wB', %2), (104, 'w0', NULL);
            INSERT INTO codesoeuvres (idoeu, codetype, code, idimport) VALUES (101, 'CoCv', 'cA1', %1), (104, 'CoCv', 'cA0', %1), (103, 'CoCv', 'cB', %2);
            INSERT INTO rights (idimport, idoeu, title) VALUES (%1, 101, 'rA1'), (%1, NULL, 'rA2'), (%2, 102, 'rB');
            INSERT INTO repartdg (idimport) VALUES (%1), (%1), (%2);
            INSERT INTO repartphono (idimport) VALUES (%1), (%2);
            INSERT INTO bulkdata (idimport, data) VALUES (%1, '{}'), (%1, '{}'), (%2, '{}');
            INSERT INTO ad (idad, nom, idimport) VALUES (201, 'adA1', %1), (202, 'adA2', %1), (203, 'adB', %2);
            INSERT INTO copyrightad (idoeu, idad, idimport) VALUES (101, 201, %1), (102, 202, %1), (103, 202, %2);
            INSERT INTO codesad (idad, codetype, code, idimport) VALUES (201, 'IPI', '1', %1);
            INSERT INTO importdetails (idoeu, idimport) VALUES (101, %1);
        )")
                    .arg(a)
                    .arg(b));
    }
    // Rows per table: of import A / of all.
    QMap<QString, QString> counts()
    {
        // Each table gives "of A/of all". The rights start as "2/3", and "0/1" after the unimport
        // means that both lines of A went and the one of B stayed.
        QMap<QString, QString> m;
        for (const char* t : {"repartdg", "repartphono", "bulkdata", "rights", "oeu", "codesoeuvres", "codesad",
                              "importdetails", "ad", "copyrightad"})
            m[QLatin1String(t)] =
                scalar(QStringLiteral("SELECT count(*) FILTER (WHERE idimport = %1) || '/' || count(*) FROM %2")
                           .arg(a)
                           .arg(QLatin1String(t)));
        // Starts as "rA1,rB". With no matched line left string_agg gives NULL, which the test data
        // expects as an empty text.
        m[QStringLiteral("matched")] =
            scalar(QStringLiteral("SELECT string_agg(title, ',' ORDER BY title) FROM rights WHERE idoeu IS NOT NULL"));
        // The boolean arrives as text, "t" or "f".
        m[QStringLiteral("marked")] =
            scalar(QStringLiteral("SELECT unimportdate IS NOT NULL FROM imports WHERE idimport = %1").arg(a));
        return m;
    }
};

using Changes = QMap<QString, QString>;

} // namespace

class TestUnimport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unimportByType_data();
    void unimportByType();
    void countsOfTheDialog();
    void failureLeavesTheImport();
};

// A row lists only what changes; a table it leaves out must keep its counts, so forgetting one
// makes the test fail rather than pass.
void TestUnimport::unimportByType_data()
{
    QTest::addColumn<QString>("itype");
    QTest::addColumn<QString>("isubtype");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("answers"); // 0 yes to all, 1 no to the first, 2 no to the second; rights: works/codes bits
    QTest::addColumn<QString>("asked");
    QTest::addColumn<Changes>("changes"); // tables whose counts change, with their new counts
    QTest::addColumn<int>("outcome");

    const auto U = int(UnimportOutcome::Unimported), L = int(UnimportOutcome::Locked),
               C = int(UnimportOutcome::Cancelled), N = int(UnimportOutcome::NotHandled);
    // The matched titles drop from "rA1,rB" to "rB" because rA1 is deleted with its import.
    const Changes linesGone{{"rights", "0/1"}, {"marked", "t"}, {"matched", "rB"}};
    QTest::newRow("general distribution")
        << "REPARTDG"
        << "" << false << 0 << "file"
        << Changes{{"repartdg", "0/1"}, {"rights", "0/1"}, {"marked", "t"}, {"matched", "rB"}} << U;
    QTest::newRow("phonographic distribution")
        << "REPARTPHO"
        << "" << false << 0 << "file"
        << Changes{{"repartphono", "0/1"}, {"rights", "0/1"}, {"marked", "t"}, {"matched", "rB"}} << U;
    // The lines of A are not in the list: for this type they must stay at "2/3".
    QTest::newRow("raw rows") << "BulkImport"
                              << "" << false << 0 << "file" << Changes{{"bulkdata", "0/1"}, {"marked", "t"}} << U;
    QTest::newRow("raw rows, no") << "BulkImport"
                                  << "" << false << 1 << "file" << Changes{} << C;
    // The lines stay but rA1 and rB lose their works, so "matched" becomes empty. Of the codes
    // "2/3" becomes "1/2": cA1 goes with work 101, while cA0 on work 104 stays with A. Of the
    // holders "2/3" becomes "0/2": adA1 goes, adB stays, and adA2 stays without an import number.
    QTest::newRow("main catalogue") << "CATALOGUE"
                                    << "Principale" << false << 0 << "file,unmatch"
                                    << Changes{{"codesad", "0/0"}, {"importdetails", "0/0"}, {"copyrightad", "0/1"},
                                               {"ad", "0/2"},      {"oeu", "0/2"},           {"codesoeuvres", "1/2"},
                                               {"matched", ""},    {"marked", "t"}}
                                    << U;
    // Refusing the second question must undo nothing and change nothing, although the first was
    // accepted.
    QTest::newRow("main catalogue, no to the lines") << "CATALOGUE"
                                                     << "Principale" << false << 2 << "file,unmatch" << Changes{} << C;
    QTest::newRow("main catalogue, no") << "CATALOGUE"
                                        << "Principale" << false << 1 << "file" << Changes{} << C;
    // Types and subtypes without a rule are turned down before any question.
    QTest::newRow("other catalogue") << "CATALOGUE"
                                     << "Secondaire" << false << 0 << "" << Changes{} << N;
    QTest::newRow("orders") << "ORDRES T+"
                            << "" << false << 0 << "" << Changes{} << N;
    QTest::newRow("royalties, lines only") << "RIGHTS"
                                           << "SACEM" << false << 0 << "rights" << linesGone << U;
    // Line rB of B survives but loses work 102, hence the empty "matched". Holders are not removed
    // here, so "ad" is absent from the list and "codesad" keeps its "1/1".
    QTest::newRow("royalties and works") << "RIGHTS"
                                         << "SACEM" << false << 0x10 << "rights"
                                         << Changes{{"rights", "0/1"},        {"oeu", "0/2"},
                                                    {"codesoeuvres", "1/2"},  {"copyrightad", "0/1"},
                                                    {"importdetails", "0/0"}, {"codesad", "1/1"},
                                                    {"matched", ""},          {"marked", "t"}}
                                         << U;
    // Codes are taken by import number: cA0 goes too although its work stays, leaving only cB. The
    // works remain, so rB keeps its match.
    QTest::newRow("royalties and codes")
        << "RIGHTS"
        << "SACEM" << false << 0x20 << "rights"
        << Changes{{"rights", "0/1"}, {"codesoeuvres", "0/1"}, {"marked", "t"}, {"matched", "rB"}} << U;
    // With both flags cA0 goes as well, giving "0/1" where works alone give "1/2".
    QTest::newRow("direct rights, everything")
        << "DDIRECTS"
        << "" << false << 0x30 << "rights"
        << Changes{{"rights", "0/1"},        {"oeu", "0/2"},  {"codesoeuvres", "0/1"}, {"copyrightad", "0/1"},
                   {"importdetails", "0/0"}, {"matched", ""}, {"marked", "t"}}
        << U;
    QTest::newRow("royalties, cancelled") << "RIGHTS"
                                          << "SACEM" << false << 1 << "rights" << Changes{} << C;
    // The scripted choice would remove everything; the empty "asked" shows that the lock is tested
    // before the question.
    QTest::newRow("locked royalties") << "RIGHTS"
                                      << "SACEM" << true << 0x30 << "" << Changes{} << L;
    QTest::newRow("locked catalogue") << "CATALOGUE"
                                      << "Principale" << true << 0 << "" << Changes{} << L;
}

void TestUnimport::unimportByType()
{
    QFETCH(QString, itype);
    QFETCH(QString, isubtype);
    QFETCH(bool, locked);
    QFETCH(int, answers);
    QFETCH(QString, asked);
    QFETCH(Changes, changes);
    QFETCH(int, outcome);
    Seed s(itype, isubtype, locked);
    Answers q;
    q.file = answers != 1;
    q.unmatch = answers != 2;
    // The value 1 refuses the first question whatever its kind: the file question through q.file,
    // the rights question through an empty optional.
    if (answers == 1)
        q.rights.reset();
    else
        q.rights = RightsUnimportChoice{(answers & 0x10) != 0, (answers & 0x20) != 0};
    // The expectation is the state before with the listed changes laid over it, so untouched
    // tables are compared as well.
    QMap<QString, QString> expected = s.counts();
    QCOMPARE(expected[QStringLiteral("marked")], QStringLiteral("f"));
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        expected[it.key()] = it.value();

    QCOMPARE(int(UnimportImport(*s.c, s.a, q)), outcome);
    QCOMPARE(q.asked.join(u','), asked);
    QCOMPARE(s.counts(), expected);
    if (itype == u"CATALOGUE" && outcome == int(UnimportOutcome::Unimported))
        // the holder another import's share chain uses stays, detached
        QCOMPARE(s.scalar("SELECT nom || ':' || COALESCE(idimport::text, '-') FROM ad WHERE idad = 202"),
                 QStringLiteral("adA2:-"));
    // Checked on the session that did the unimport, after the refused and cancelled cases too: a
    // setting left changed would go on affecting later statements of that connection.
    QCOMPARE(s.scalar("SELECT current_setting('myvars.skipaudit')"), QStringLiteral("FALSE"));

    // unimporting again deletes nothing more and dates the import anew
    if (outcome == int(UnimportOutcome::Unimported)) {
        const QMap<QString, QString> after = s.counts();
        // An old date is planted because the date of the first unimport would be too close to the
        // new one to tell them apart.
        s.c->exec(QStringLiteral("UPDATE imports SET unimportdate = '2000-01-01' WHERE idimport = %1").arg(s.a));
        QCOMPARE(int(UnimportImport(*s.c, s.a, q)), outcome);
        QCOMPARE(s.counts(), after);
        QVERIFY(s.scalar(QStringLiteral("SELECT unimportdate > '2000-01-01' FROM imports WHERE idimport = %1").arg(s.a))
                == u"t");
    }
}

void TestUnimport::countsOfTheDialog()
{
    Seed s(QStringLiteral("RIGHTS"), QStringLiteral("SACEM"), false);
    s.c->exec(QStringLiteral("UPDATE imports SET nomfic = 'releve.csv' WHERE idimport = %1").arg(s.a));
    const CreatedByImport n = CountCreatedByImport(*s.c, s.a);
    QCOMPARE(n.works, 2);
    // Both cA1 and cA0 count, although work 104 of the latter was not created by the import.
    QCOMPARE(n.codes, 2);
    QCOMPARE(n.nomfic, QStringLiteral("releve.csv"));
    QCOMPARE(Msg_Caption.format({QString::number(s.a), n.nomfic}),
             QStringLiteral("Vous allez supprimer l'import n°%1 : releve.csv").arg(s.a));
}

// A statement of the unimport that the database refuses: nothing of it
// remains, the import stays active.
void TestUnimport::failureLeavesTheImport()
{
    Seed s(QStringLiteral("CATALOGUE"), QStringLiteral("Principale"), false);
    // a holder of the import that a rate row still needs cannot go
    s.c->exec(QStringLiteral("INSERT INTO royaltiesad (idad) VALUES (201)"));
    const QMap<QString, QString> before = s.counts();
    Answers q;
    QVERIFY_THROWS_EXCEPTION(db::Error, UnimportImport(*s.c, s.a, q));
    // The failed transaction must already be closed; PostgreSQL would refuse the counts below
    // inside it.
    QVERIFY(!s.c->inTransaction());
    // Equality covers the rows deleted before the refused statement and the "marked" flag, still
    // "f".
    QCOMPARE(s.counts(), before);
}

VESK_TEST_MAIN(TestUnimport)
#include "tst_unimport.moc"
