// The two rankings of royalties on one small catalogue whose figures are
// worked out by hand below, then the reports laid out to PDF and read back,
// and the workbook read back cell by cell.
#include "reports/HitParadeRules.h"

#include "platform/db/Query.h"
#include "platform/report/Render.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "testsupport/PdfText.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace vesk;
using namespace vesk::hitparade;
using Scope = WorksOptions::Scope;

// Checks the ranking statements, and the titles, file names, reports and workbook made from them,
// against expected figures. The ranking tests take defaults(), change a few options, build the
// statement and run it on one database shared by the class, so a test that alters rows there puts
// back what others read. Tests that need other lines open a database of their own. A function
// ending in _data supplies the rows that its namesake runs through one by one. The metatype
// declaration lets WorksOptions travel as a column of those rows.
Q_DECLARE_METATYPE(vesk::hitparade::WorksOptions)

// Works 1 Alpha (A1) and 2 Bravo (B2) of company 1, 3 Charlie (C3) of
// company 2, -1 the unknown work. Groups 10 {1, 3} and 11 {1, 2} both carry
// tag 5. Lines paid in 2024 unless said:
//   r1  A1 DEP    100  normal          qty 10  country 250  prod P1  account 123   EUR
//   r2  A1 DRM     50  debit corr.     qty  5  country 250  prod P2  account 4567
//   r3  A1 PHONO   30  normal, refund  qty  3  country 276  prod P1
//   r4  B2 DEP    200  normal          qty 20  country 250  prod P1  account 123   USD
//   r5  B2 type 6  40  direct          qty  4
//   r6  C3 DEP     80  credit corr.    qty  8  country 250           account 999
//   r7  C3 no type 25  normal          qty  1
//   r8  A1 DEP   1000  paid in 2023
//   r9  -1 DEP    500
//   r10 C3 PHONO   10  normal          qty 2 000 000 000
//   r11 C3 PHONO    5  normal          qty 2 000 000 000
// With the defaults (DEP, DRM, PHONO; refunds left out): B2 200, A1 150
// (r1 + r2), C3 95 (r6 + r10 + r11); 445 in all.
static const char* const kFixture =
    "INSERT INTO societes (idsociete, nom) VALUES (1, 'Editions Une'), (2, 'Editions/Deux');"
    "INSERT INTO oeu (idoeu, cocv, titrelong, idsociete) VALUES (1, 'A1', 'Alpha', 1), (2, 'B2', 'Bravo', 1),"
    " (3, 'C3', 'Charlie', 2), (-1, 'X', 'Inconnue', 1);"
    "INSERT INTO groupes (idgroupe, nom) VALUES (10, 'Groupe X'), (11, 'Groupe Y'), (12, 'Groupe X'), (13, 'Vide');"
    "INSERT INTO oegroupes (idgroupe, idoeu) VALUES (10, 1), (10, 3), (11, 1), (11, 2);"
    "INSERT INTO tags (idtag, name, objecttype) VALUES (5, 'Top', 'G');"
    "INSERT INTO taglinks (idtag, idgroupe) VALUES (5, 10), (5, 11);"
    "INSERT INTO codesproducteurs (code, nom) VALUES ('P1', 'Prod Un'), ('P2', 'Prod Deux');"
    "INSERT INTO rights (idright, idoeu, idtypeofright, amountpaid, date_paid, sacem_typerepart,"
    " sacem_isremboursement, qty, paysorigine, producteur, sacem_adapayer, devise) VALUES"
    " (1, 1, 1, 100, '2024-02-01', 1, false, 10, 250, 'P1', '000000123', 'EUR'),"
    " (2, 1, 2, 50, '2024-03-01', 2, NULL, 5, 250, 'P2', '000004567', NULL),"
    " (3, 1, 3, 30, '2024-04-01', 1, true, 3, 276, 'P1', NULL, NULL),"
    " (4, 2, 1, 200, '2024-05-01', 1, false, 20, 250, 'P1', '000000123', 'USD'),"
    " (5, 2, 6, 40, '2024-06-01', 8, false, 4, NULL, NULL, NULL, NULL),"
    " (6, 3, 1, 80, '2024-07-01', 3, false, 8, 250, NULL, '000000999', NULL),"
    " (7, 3, NULL, 25, '2024-08-01', 1, false, 1, NULL, NULL, NULL, NULL),"
    " (8, 1, 1, 1000, '2023-06-01', 1, false, 1, 250, 'P1', '000000123', NULL),"
    " (9, -1, 1, 500, '2024-02-01', 1, false, 1, 250, NULL, NULL, NULL),"
    " (10, 3, 3, 10, '2024-09-01', 1, false, 2000000000, NULL, NULL, NULL, NULL),"
    " (11, 3, 3, 5, '2024-10-01', 1, false, 2000000000, NULL, NULL, NULL, NULL);"
    "REFRESH MATERIALIZED VIEW nomsad;";

// Qt Test runs the slots in the order they are declared, and those using m_db see what earlier
// ones left in it. New works or lines belong in a database of the test's own, as in groups; added
// to m_db they would shift the ranks and sums expected elsewhere.
class TestHitParade : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ConnectedDatabase> m_db;

    // The fields not set here keep the values WorksOptions starts with. The dates shut out r8
    // (1000, paid in 2023); r9 (500) is inside the period but belongs to the unknown work -1,
    // which the ranking leaves out.
    static WorksOptions defaults()
    {
        WorksOptions o;
        o.scope = Scope::All;
        o.datemin = QDate(2024, 1, 1);
        o.datemax = QDate(2024, 12, 31);
        return o;
    }
    // Builds the statement, applies it to a new query on the shared database and returns the query
    // opened, owned by the caller. Options that WorksStatement refuses throw before anything is
    // run.
    std::unique_ptr<db::Query> run(const WorksOptions& o)
    {
        auto q = std::make_unique<db::Query>(*m_db->c);
        WorksStatement(o).applyTo(*q);
        q->open();
        return q;
    }
    // "cocv country producer total bigsum #rank" per row
    static QStringList rowsOf(const db::Query& q)
    {
        QStringList rows;
        for (int i = 0; i < q.rowCount(); ++i) {
            // A dash stands for no producer, so a row always has the same number of parts. The
            // country is 0 both when the ranking is not split by country and when the lines have
            // none.
            const QString prod = q.valueAt(i, "prod").toString();
            rows << QStringLiteral("%1 %2 %3 %4 %5 #%6")
                        .arg(q.valueAt(i, "cocv").toString(), q.valueAt(i, "pays").toString(),
                             prod.isEmpty() ? QStringLiteral("-") : prod)
                        .arg(q.valueAt(i, "total").toDouble(), 0, 'f', 2)
                        .arg(q.valueAt(i, "bigsum").toDouble(), 0, 'f', 2)
                        .arg(q.valueAt(i, "rang").toInt());
        }
        return rows;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_db = std::make_unique<test::ConnectedDatabase>();
        // The fixture ends by refreshing nomsad. A materialized view keeps the content of its last
        // refresh, so that step has to stay after the inserts.
        m_db->c->exec(QString::fromUtf8(kFixture));
    }
    void cleanupTestCase() { m_db.reset(); }

    void ranking_data()
    {
        QTest::addColumn<WorksOptions>("options");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<double>("total"); // the sum of the rows' totals, by the server

        // Adds one data row: the defaults with a single change applied to a fresh copy, so no row
        // inherits from the one before. The double parameter matters: a bare 445 would be streamed
        // as an int, and Qt Test refuses a value whose type differs from its column's.
        auto row = [](const char* name, const std::function<void(WorksOptions&)>& change, QStringList rows,
                      double total) {
            WorksOptions o = defaults();
            change(o);
            QTest::newRow(name) << o << rows << total;
        };
        // scopes
        row(
            "all works, three SACEM types", [](WorksOptions&) {},
            {"B2 0 - 200.00 200.00 #1", "A1 0 - 150.00 150.00 #2", "C3 0 - 95.00 95.00 #3"}, 445);
        // Works 1 and 2 belong to company 1. Charlie's 95 goes: 445 - 95 = 350.
        row(
            "one company",
            [](WorksOptions& o) {
                o.scope = Scope::Company;
                o.idsociete = 1;
            },
            {"B2 0 - 200.00 200.00 #1", "A1 0 - 150.00 150.00 #2"}, 350);
        // Group 10 holds Alpha and Charlie. Ranks are counted within the scope, so Alpha is #1
        // here: 150 + 95 = 245.
        row(
            "one group",
            [](WorksOptions& o) {
                o.scope = Scope::Group;
                o.idgroupe = 10;
            },
            {"A1 0 - 150.00 150.00 #1", "C3 0 - 95.00 95.00 #2"}, 245);
        // Tag 5 is on groups 10 and 11, and Alpha is in both. A plain join would read its lines
        // twice and give 300 instead of 150.
        row(
            "tag: a work in two tagged groups counts once",
            [](WorksOptions& o) {
                o.scope = Scope::Tags;
                o.idtag = 5;
            },
            {"B2 0 - 200.00 200.00 #1", "A1 0 - 150.00 150.00 #2", "C3 0 - 95.00 95.00 #3"}, 445);
        // Each piece is trimmed and filled with zeros on the left to meet the stored form: 123
        // becomes 000000123 (r1 and r4), 4567 becomes 000004567 (r2). Charlie's only account, 999,
        // is not asked for.
        row(
            "accounts padded to nine",
            [](WorksOptions& o) {
                o.scope = Scope::Account;
                o.accounts = " 123, 4567";
            },
            {"B2 0 - 200.00 200.00 #1", "A1 0 - 150.00 150.00 #2"}, 350);
        // Reading stops at the empty piece, so 4567 is not used: Alpha keeps r1 (100) and loses r2
        // (50).
        row(
            "accounts end at an empty piece",
            [](WorksOptions& o) {
                o.scope = Scope::Account;
                o.accounts = "123,,4567";
            },
            {"B2 0 - 200.00 200.00 #1", "A1 0 - 100.00 100.00 #2"}, 300);
        // An empty list sets no filter on the account, so r10 and r11, which have none, still
        // count in Charlie's 95.
        row(
            "account scope without accounts reads every line",
            [](WorksOptions& o) {
                o.scope = Scope::Account;
                o.accounts = "";
            },
            {"B2 0 - 200.00 200.00 #1", "A1 0 - 150.00 150.00 #2", "C3 0 - 95.00 95.00 #3"}, 445);
        // The quote is part of the text compared: the statement stays valid, no account matches,
        // and the result is empty.
        row(
            "an account holding a quote is a value",
            [](WorksOptions& o) {
                o.scope = Scope::Account;
                o.accounts = "1'2";
            },
            {}, 0);
        // types of right
        row(
            "all four types: bigsum also counts untyped lines", [](WorksOptions& o) { o.dd = true; },
            {"B2 0 - 240.00 240.00 #1", "A1 0 - 150.00 150.00 #2", "C3 0 - 95.00 120.00 #3"}, 485);
        // Type 6 alone leaves r5. The untyped r7 gives Charlie no row here, although it raises his
        // bigsum when all four types are ticked.
        row(
            "direct rights only",
            [](WorksOptions& o) {
                o.dep = o.drm = o.phono = false;
                o.dd = true;
            },
            {"B2 0 - 40.00 40.00 #1"}, 40);
        row(
            "DRM only", [](WorksOptions& o) { o.dep = o.phono = false; }, {"A1 0 - 50.00 50.00 #1"}, 50);
        // corrections and refunds
        row(
            "normal distributions only", [](WorksOptions& o) { o.rectifs = 1; },
            {"B2 0 - 200.00 200.00 #1", "A1 0 - 100.00 100.00 #2", "C3 0 - 15.00 15.00 #3"}, 315);
        // The debit correction r2 counts as plus 50; it is not subtracted.
        row(
            "debit corrections only", [](WorksOptions& o) { o.rectifs = 2; }, {"A1 0 - 50.00 50.00 #1"}, 50);
        row(
            "credit corrections only", [](WorksOptions& o) { o.rectifs = 3; }, {"C3 0 - 80.00 80.00 #1"}, 80);
        // Value 4 takes the corrections r6 (80) and r2 (50) and the direct distribution r5 (40).
        // dd is ticked as well because r5 is of type 6, which the defaults leave out.
        row(
            "corrections and direct distributions",
            [](WorksOptions& o) {
                o.rectifs = 4;
                o.dd = true;
            },
            {"C3 0 - 80.00 80.00 #1", "A1 0 - 50.00 50.00 #2", "B2 0 - 40.00 40.00 #3"}, 170);
        // Value 5 keeps r5, whose sacem_typerepart is 8, and drops the corrections r2 and r6.
        row(
            "direct distributions only",
            [](WorksOptions& o) {
                o.rectifs = 5;
                o.dd = true;
            },
            {"B2 0 - 40.00 40.00 #1"}, 40);
        // Value 0 lets r3 in: 150 + 30 = 180. The refund flag of r2 is null and counts as no
        // refund; otherwise Alpha would have 100 and not 150 under the defaults.
        row(
            "refunds included", [](WorksOptions& o) { o.remboursements = 0; },
            {"B2 0 - 200.00 200.00 #1", "A1 0 - 180.00 180.00 #2", "C3 0 - 95.00 95.00 #3"}, 475);
        // Value 2 wants the flag to be true, so r2 with its null flag stays out.
        row(
            "refunds only", [](WorksOptions& o) { o.remboursements = 2; }, {"A1 0 - 30.00 30.00 #1"}, 30);
        // currency, threshold, limit, order
        row(
            "one currency", [](WorksOptions& o) { o.devise = "USD"; }, {"B2 0 - 200.00 200.00 #1"}, 200);
        // Alpha stands exactly at 150 and is dropped; an amount has to be above the threshold.
        row(
            "threshold is strict", [](WorksOptions& o) { o.seuil = 150; }, {"B2 0 - 200.00 200.00 #1"}, 200);
        // Charlie's total of 95 is under the 100 asked for, but bigsum adds the untyped r7: 95 +
        // 25 = 120 passes.
        row(
            "threshold compares bigsum, not total",
            [](WorksOptions& o) {
                o.dd = true;
                o.seuil = 100;
            },
            {"B2 0 - 240.00 240.00 #1", "A1 0 - 150.00 150.00 #2", "C3 0 - 95.00 120.00 #3"}, 485);
        row(
            "threshold of 0 or less applies none", [](WorksOptions& o) { o.seuil = -5; },
            {"B2 0 - 200.00 200.00 #1", "A1 0 - 150.00 150.00 #2", "C3 0 - 95.00 95.00 #3"}, 445);
        // The server's sum covers the rows kept, 200 + 150, not the 445 of the whole ranking.
        row(
            "limit", [](WorksOptions& o) { o.limit = 2; }, {"B2 0 - 200.00 200.00 #1", "A1 0 - 150.00 150.00 #2"}, 350);
        // 0 is a limit like another and returns nothing. To have no limit the field is reset, as
        // in reportPagesAndRanks.
        row(
            "limit of 0", [](WorksOptions& o) { o.limit = 0; }, {}, 0);
        // The rank follows the order asked for and not the amount: Alpha is #1 with 150, ahead of
        // Bravo's 200.
        row(
            "by title", [](WorksOptions& o) { o.order = 1; },
            {"A1 0 - 150.00 150.00 #1", "B2 0 - 200.00 200.00 #2", "C3 0 - 95.00 95.00 #3"}, 445);
        row(
            "period outside every line", [](WorksOptions& o) { o.datemin = o.datemax = QDate(2020, 1, 1); }, {}, 0);
        // splits: a run of rows of one work is one block
        row(
            "split by country", [](WorksOptions& o) { o.sepPays = true; },
            {"B2 250 - 200.00 200.00 #1", "A1 250 - 150.00 150.00 #2", "C3 250 - 80.00 80.00 #3",
             "C3 0 - 15.00 15.00 #3"},
            445);
        // Alpha's 100 for P1 and 50 for P2 are parted by Charlie's 95, hence ranks 2 and 4. In the
        // country split above, Charlie's 80 and 15 follow each other and share rank 3.
        row(
            "split by producer: a work's rows apart take two ranks", [](WorksOptions& o) { o.sepProd = true; },
            {"B2 0 P1 200.00 200.00 #1", "A1 0 P1 100.00 100.00 #2", "C3 0 - 95.00 95.00 #3", "A1 0 P2 50.00 50.00 #4"},
            445);
        // Each row is measured alone: Alpha's P2 row (50) and Charlie's row without country (15)
        // are not above 60, which leaves 200 + 100 + 80 = 380.
        row(
            "split by both, threshold on each row",
            [](WorksOptions& o) {
                o.sepProd = o.sepPays = true;
                o.seuil = 60;
            },
            {"B2 250 P1 200.00 200.00 #1", "A1 250 P1 100.00 100.00 #2", "C3 250 - 80.00 80.00 #3"}, 380);
    }
    void ranking()
    {
        QFETCH(WorksOptions, options);
        QFETCH(QStringList, rows);
        QFETCH(double, total);
        auto q = run(options);
        QCOMPARE(rowsOf(*q), rows);
        // sumtotal is a column of the result, read from its first row. An empty result has no row
        // to read, so its sum is taken as 0.
        QCOMPARE(q->isEmpty() ? 0.0 : q->valueAt(0, "sumtotal").toDouble(), total);
    }

    // Texts holding quotes and an OR have to reach the server as values. The first run is empty
    // because no line has that currency. With EUR, the odd account piece still matches nothing,
    // and account 123 leaves r1 alone (100), as r4 is in USD.
    void typedTextsAreBound()
    {
        WorksOptions o = defaults();
        o.scope = Scope::Account;
        o.accounts = "123, 9' OR 'a'='a";
        o.devise = "EUR' OR 'a'='a";
        const Statement st = WorksStatement(o);
        // The expanded text would contain the quoted letter if the input had been pasted into it
        // as typed.
        QVERIFY(!st.expanded().contains(QLatin1String("'a'")));
        QCOMPARE(st.params.value("devise").toString(), o.devise);
        QVERIFY(rowsOf(*run(o)).isEmpty());
        o.devise = "EUR";
        QCOMPARE(rowsOf(*run(o)), QStringList{"A1 0 - 100.00 100.00 #1"});
    }

    // bloctotal is the sum over neighbouring rows of one work, repeated on each of them. Split by
    // producer, Alpha's rows are apart and keep 100 and 50; split by country, Charlie's 80 and 15
    // touch and both carry 95.
    void blocksSumTheirOwnRows()
    {
        WorksOptions o = defaults();
        o.sepProd = true;
        auto q = run(o);
        // the second and fourth rows are Alpha's, in two blocks
        QCOMPARE(q->valueAt(1, "bloctotal").toDouble(), 100.0);
        QCOMPARE(q->valueAt(3, "bloctotal").toDouble(), 50.0);
        QCOMPARE(q->valueAt(1, "nomprod").toString(), QStringLiteral("Prod Un"));
        o.sepProd = false;
        o.sepPays = true;
        q = run(o);
        QCOMPARE(q->valueAt(2, "bloctotal").toDouble(), 95.0); // Charlie's two countries, one block
        QCOMPARE(q->valueAt(3, "bloctotal").toDouble(), 95.0);
        QCOMPARE(q->valueAt(2, "nompays").toString(), QString()); // no territory in this database
    }

    void quantitiesPast32Bits()
    {
        // Charlie has 8 + 2 000 000 000 twice; Bravo's 20 and Alpha's 10 + 5 bring the sum to 4
        // 000 000 043. A signed 32-bit number ends at 2 147 483 647, so the sums and the values
        // read here have to be wider.
        auto q = run(defaults());
        QCOMPARE(q->valueAt(2, "qte").toLongLong(), 4000000008LL);
        QCOMPARE(q->valueAt(0, "sumqte").toLongLong(), 4000000043LL);
        QVERIFY(q->valueAt(1, "dd").isNull()); // no direct line: null, not 0
    }

    // Each row leaves one choice open: no type of right at all, or a heading, tag or group asked
    // for without saying which. The messages are compared word for word.
    void refusals_data()
    {
        QTest::addColumn<WorksOptions>("options");
        QTest::addColumn<QString>("message");
        WorksOptions o = defaults();
        o.dep = o.drm = o.phono = o.dd = false;
        QTest::newRow("no type ticked") << o << "Vous devez cocher au moins un type de droits";
        o = defaults();
        o.rubriques = 1;
        QTest::newRow("one heading, none chosen") << o << "Vous devez choisir une rubrique";
        o = defaults();
        o.scope = Scope::Tags;
        QTest::newRow("tags, none chosen") << o << "Vous devez choisir un tag";
        o = defaults();
        o.scope = Scope::Group;
        QTest::newRow("group, none chosen") << o << "Vous devez choisir un groupe d'oeuvres";
    }
    void refusals()
    {
        QFETCH(WorksOptions, options);
        QFETCH(QString, message);
        // No query is run here, so the refusal has to come from building the statement. If the
        // call returns normally, QFAIL ends the test.
        try {
            WorksStatement(options);
            QFAIL("no refusal");
        } catch (const Refusal& r) {
            QCOMPARE(r.message(), message);
        }
    }

    // Filters by heading, by group of headings and by genre. The fixture leaves those columns
    // null, so the test fills them for four lines first.
    void headings()
    {
        m_db->c->exec(QStringLiteral("INSERT INTO rubriques (code, scode, nom) VALUES (600, '0600', 'Salles');"
                                     "INSERT INTO groupesrubriques (idgrouperub, nom) VALUES (1, 'Concerts');"
                                     "INSERT INTO rubsdugroupe (idgrouperub, coderub) VALUES (1, 600);"
                                     "UPDATE rights SET sacem_rubrique4car = '0600' WHERE idright IN (1, 4);"
                                     "UPDATE rights SET sacem_rubrique4car = '0700' WHERE idright = 2;"
                                     "UPDATE rights SET sacem_genre = '553' WHERE idright = 6"));
        WorksOptions o = defaults();
        o.rubriques = 1;
        o.rubCode = 600;
        o.rubScode = "0600";
        // r4 (200) and r1 (100) are under 0600. r2 is under 0700 and the other lines have no
        // heading, so they go.
        QCOMPARE(rowsOf(*run(o)), QStringList({"B2 0 - 200.00 200.00 #1", "A1 0 - 100.00 100.00 #2"}));
        // Group 1 holds heading 600 and no other, so it must give the same rows as the heading
        // itself.
        o.rubriques = 2;
        o.idgrouperub = 1;
        QCOMPARE(rowsOf(*run(o)), QStringList({"B2 0 - 200.00 200.00 #1", "A1 0 - 100.00 100.00 #2"}));
        // Starts again from the defaults: r6 has a genre but no heading, so a heading filter left
        // on would shut it out.
        o = defaults();
        // The lines store the bare code 553. The option carries the code with its label, so only
        // the part before the dash can match.
        o.genre = "553 - Demande d'autorisation pour film du cinéma";
        QCOMPARE(rowsOf(*run(o)), QStringList({"C3 0 - 80.00 80.00 #1"}));
        // The tests share these lines, so both columns go back to the null the fixture gave them.
        m_db->c->exec(QStringLiteral("UPDATE rights SET sacem_rubrique4car = NULL, sacem_genre = NULL"));
    }

    // The three texts are made from the options alone; no query is involved. Each row gives the
    // options, then the title, the line of types and the proposed file name.
    void texts_data()
    {
        QTest::addColumn<WorksOptions>("options");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("types");
        QTest::addColumn<QString>("file");
        WorksOptions o = defaults();
        QTest::newRow("all works, defaults")
            << o << "Toutes les oeuvres - Répart. 01-2024 à 12-2024 - hors remboursements"
            << "DEP+DRM+Phono Rubrique(s) : Toutes"
            << "/f/ 01-2024-12-2024 - DEP-DRM+Phono.XLS";
        // Goes on from the row above, so DEP, DRM and PHONO stay ticked. The title keeps the
        // company name as it is, with its %1 unreplaced. The file name turns Editions/../%1 into
        // Editions_._%1: slashes become underscores and the two dots become one.
        o.scope = Scope::Company;
        o.companyName = "Editions/../%1";
        o.remboursements = 0;
        o.dd = true;
        o.rubriques = 1;
        o.rubCode = 600;
        QTest::newRow("company with a path in its name")
            << o << "Société Editions/../%1 - Répart. 01-2024 à 12-2024 - y compris remboursements"
            << "DEP+DRM+Phono+DroitsDirects Rubrique(s) :  n°600"
            << "/f/Soc[Editions_._%1] 01-2024-12-2024 - DEP-DRM+Phono+DroitsDirects rub 600.XLS";
        // With an empty list of accounts the scope is still named, as "Compte" in the title and
        // "Cpt[]" in the file name. The group of headings appears in the types line and in the
        // file name, the genre in the types line only.
        o = defaults();
        o.scope = Scope::Account;
        o.remboursements = 2;
        o.dep = o.drm = false;
        o.rubriques = 2;
        o.groupeRubNom = "Concerts";
        o.genre = "580 - Vidéo commerciale (DVD, VHS, etc.)";
        QTest::newRow("account scope without accounts")
            << o << "Compte  - Répart. 01-2024 à 12-2024 - uniquement remboursements"
            << "Phono Rubrique(s) :  Concerts - Genre : 580 - Vidéo commerciale (DVD, VHS, etc.)"
            << "/f/Cpt[] 01-2024-12-2024 - Phono Concerts.XLS";
    }
    void texts()
    {
        QFETCH(WorksOptions, options);
        QFETCH(QString, title);
        QFETCH(QString, types);
        QFETCH(QString, file);
        QCOMPARE(WorksTitle(options), title);
        QCOMPARE(WorksTypesLine(options), types);
        QCOMPARE(WorksDefaultFileName(options, QStringLiteral("/f")), file);
    }

    void safeFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("separators") << "a/b\\c"
                                    << "a_b_c";
        // Each slash becomes an underscore and each pair of dots a single dot, which gives
        // ._._etc.
        QTest::newRow("parent folder") << "../../etc"
                                       << "._._etc";
        // Tab, line break and the delete character 7F are each replaced by an underscore, not
        // removed.
        QTest::newRow("control characters") << QStringLiteral("a\tb\nc\x7f") << "a_b_c_";
        QTest::newRow("plain name kept") << "Soc[Une] 01-2024"
                                         << "Soc[Une] 01-2024";
    }
    void safeFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(SafeFileNamePart(name), safe);
        // A rule for every row, checked apart from the expected text: no result may hold two dots
        // in a row.
        QVERIFY(!SafeFileNamePart(name).contains(QStringLiteral("..")));
    }

    // Prints the split by producer, in which Alpha has two blocks. An amount column without a
    // value leaves no text in these rows, so Bravo's line shows 200,00 € twice: once for DEP and
    // once for the total.
    void reportReadBack()
    {
        WorksOptions o = defaults();
        o.sepProd = true;
        auto q = run(o);
        auto rep = CreateWorksReport(*q, o);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("hp.pdf");
        report::writePdf(rep->prepare(), pdf);
        const QStringList pages = test::PdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        const QString& p = pages.first();
        QVERIFY2(p.startsWith(QStringLiteral("HIT PARADE\nToutes les oeuvres - Répart. 01-2024 à 12-2024 - hors "
                                             "remboursements\nDEP+DRM+Phono Rubrique(s) : Toutes\n"
                                             "Rang Oeuvre DEP DRM Phono DroitsDirects Total Quantités\n")),
                 qPrintable(p));
        // block headings with their own sums, detail rows under them
        QVERIFY2(p.contains(QStringLiteral("1 Bravo B2 200,00 € 200,00 € 20\n"
                                           "P1 Prod Un 0 200,00 € 200,00 € 20\n")),
                 qPrintable(p));
        // Alpha's second block has its own rank, 4, and its own 50, not the work's 150.
        QVERIFY2(p.contains(QStringLiteral("4 Alpha A1 50,00 € 50,00 € 5\n"
                                           "P2 Prod Deux 0 50,00 € 50,00 € 5\n")),
                 qPrintable(p));
        // DEP is 200 + 100 + 80 = 380, DRM 50 and PHONO 10 + 5 = 15. Unlike the rows, the total
        // line prints 0,00 € for direct rights.
        QVERIFY2(p.contains(QStringLiteral("Total 380,00 € 50,00 € 15,00 € 0,00 € 445,00 € 4 000 000 043\n")),
                 qPrintable(p));
        QVERIFY2(p.contains(QStringLiteral("Page 1 sur 1")), qPrintable(p));
        // The document title is a property of the PDF and not part of the page text, so pdfinfo is
        // asked for it. It pads the label with spaces, hence the " +" in the pattern.
        const QString info = test::runTool(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title: +Hit Parade\n"))), qPrintable(info));
    }

    // 130 works, each with one line whose amount is its own number, in a separate database so that
    // the shared ranking does not move. The sum is 130 × 131 / 2 = 8 515.
    void reportPagesAndRanks()
    {
        test::ConnectedDatabase big;
        big.c->exec(QStringLiteral("INSERT INTO oeu (idoeu, cocv, titrelong) SELECT g, 'W' || g, 'Oeuvre ' || g FROM "
                                   "generate_series(1, 130) g;"
                                   "INSERT INTO rights (idoeu, idtypeofright, amountpaid, date_paid, qty) "
                                   "SELECT g, 1, g, '2024-01-15', 1 FROM generate_series(1, 130) g"));
        WorksOptions o = defaults();
        // Lifts the limit so that all 130 works come back, whatever the default is.
        o.limit.reset();
        db::Query q(*big.c);
        WorksStatement(o).applyTo(q);
        q.open();
        QCOMPARE(q.rowCount(), 130);
        auto rep = CreateWorksReport(q, o);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("hp.pdf");
        report::writePdf(rep->prepare(), pdf);
        const QStringList pages = test::PdfPages(pdf);
        // The exact number depends on the layout. Three or more means there is at least one page
        // between the first and the last, and each one must end with its number and the count.
        QVERIFY(pages.size() >= 3);
        const QString n = QString::number(pages.size());
        for (int i = 0; i < pages.size(); ++i)
            QVERIFY2(pages[i].endsWith(QStringLiteral("Page %1 sur %2").arg(i + 1).arg(n)), qPrintable(pages[i]));
        // The largest amount comes first: work 130 has rank 1, and work 1 has rank 130 and has to
        // share the last page with the total.
        QVERIFY(pages.first().contains(QStringLiteral("\n1 Oeuvre 130 W130 130,00 €")));
        QVERIFY(pages.last().contains(QStringLiteral("\n130 Oeuvre 1 W1 1,00 €")));
        QVERIFY(pages.last().contains(QStringLiteral("Total 8 515,00 € 0,00 € 0,00 € 0,00 € 8 515,00 € 130")));
    }

    // Writes the split by country to a workbook, then reads it back and compares the cells as
    // text.
    void workbookReadBack()
    {
        WorksOptions o = defaults();
        o.sepPays = true;
        // Inserted before the query runs, since the statement supplies the country's name, and
        // deleted once the file is written, because blocksSumTheirOwnRows counts on a database
        // without territories.
        m_db->c->exec(QStringLiteral("INSERT INTO territoires (tisn, nom) VALUES (250, 'France')"));
        auto q = run(o);
        QTemporaryDir dir;
        const QString file = dir.filePath("hp.xls");
        WriteWorksWorkbook(*q, o, file);
        m_db->c->exec(QStringLiteral("DELETE FROM territoires WHERE tisn = 250 AND nom = 'France'"));
        auto wb = spreadsheet::WorkbookReader::open(file);
        QCOMPARE(wb->kind(), spreadsheet::WorkbookReader::Kind::Xls);
        const spreadsheet::Sheet& s = wb->sheet(0);
        QStringList headings;
        for (int c = 0; c <= s.lastColumn(); ++c)
            headings << s.cell(0, c).text();
        QCOMPARE(headings, QStringList({"Titre", "Cocv", "DEP", "DRM", "PHONO", "DroitsDirects", "Total", "TotalOeuvre",
                                        "Qte", "Periode", "MontantOeuvre (phono)", "TauxGestion", "Rubrique",
                                        "CodeProd", "Producteur", "CodePays", "Pays", "Auteurs"}));
        // Row 0 holds the headings, so the four rows of the split end at 4: Bravo, Alpha, Charlie
        // in 250, Charlie without country.
        QCOMPARE(s.lastRow(), 4);
        auto line = [&s](int r) {
            QStringList cells;
            for (int c = 0; c < 18; ++c)
                cells << s.cell(r, c).text();
            return cells.join(u'|');
        };
        // Direct rights, null in the query when a work has none, are written as 0. Columns without
        // a value, such as the producer's here, stay empty.
        QCOMPARE(line(1), QStringLiteral("Bravo|B2|200|0|0|0|200|200|20|01-2024-12-2024|||Toutes rubs|||250|France|"));
        // Charlie's lines without a country: code 0, no name, and the row's own 15 in both total
        // columns. The quantity is r10 and r11 together.
        QCOMPARE(line(4), QStringLiteral("Charlie|C3|0|0|15|0|15|15|4000000000|01-2024-12-2024|||Toutes rubs|||0||"));
        // 4 000 000 000 does not fit a signed 32-bit number and still has to come back as an
        // integer cell.
        QCOMPARE(s.cell(4, 8).type, spreadsheet::CellType::Integer);
    }

    void groups_data()
    {
        QTest::addColumn<QList<int>>("types"); // boxes ticked, as types of right
        // 0 asks for no tag.
        QTest::addColumn<int>("tag");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("typesLine");
        // Songbook 1 (Alpha and Charlie, 50 % reversed, 2 works) and
        // songbook 2 (no percentage); lines of 2025 only.
        //   s1 songbook 1, type 7, 10 x 8.00     -> each work 10*8*50/100/2 = 20
        //   s2 songbook 1, type 1, 6.00          -> each work 6
        //   s3 Bravo, type 5, 10.00 USD at 1.5   -> 15
        //   s4 Bravo, type 6, 3 x 2.00           -> 6
        //   s5 Alpha, type 7, songbook 2         -> nothing
        // Alpha: DEP 6, ALB 20; Charlie: DEP 6, ALB 20; Bravo: ETR 15, PAP 6.
        // Groupe X is groups 10 {Alpha, Charlie} and 12 {Bravo}, merged by
        // name; Groupe Y is 11 {Alpha, Bravo}; 13 has no work.
        QTest::newRow("no box: every group at 0")
            << QList<int>{} << 0 << QStringList{"Groupe X 0.00", "Groupe Y 0.00"} << 0.0 << "";
        // Groupe X has DEP 6 + 6, ALB 20 + 20, ETR 15 and PAP 6, so 73; Groupe Y has Alpha's 26
        // and Bravo's 21, so 47. The total adds up the groups, so Alpha and Bravo, which are in
        // both, count twice in the 120.
        QTest::newRow("all boxes")
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20} << 0
            << QStringList{"Groupe X 73.00", "Groupe Y 47.00"} << 120.0
            << "DEP,DRM,Phono,DIV,ETR,PAP,ALB,LIC,ETDEP,ETDRM,ETPHO,ETDIV,ETPAP,ETALB,ETLIC,A1,A2,A3,A4,A5";
        // Alpha and Charlie bring 20 each to Groupe X; Groupe Y has Alpha's 20 alone. The 100 of
        // songbook 2 adds nothing for want of a percentage.
        QTest::newRow("songbooks only") << QList<int>{7} << 0 << QStringList{"Groupe X 40.00", "Groupe Y 20.00"} << 60.0
                                        << "ALB";
        // Only Bravo has such lines, 15 + 6 = 21, and it belongs to both groups.
        QTest::newRow("foreign and sheet music")
            << QList<int>{5, 6} << 0 << QStringList{"Groupe X 21.00", "Groupe Y 21.00"} << 42.0 << "ETR,PAP";
        // Tag 6 is on group 11 alone, which leaves Groupe Y with Alpha's DEP of 6. The tag's name
        // goes on a second line of the types text.
        QTest::newRow("tag") << QList<int>{1} << 6 << QStringList{"Groupe Y 6.00"} << 6.0 << "DEP\r\nTags : Solo";
    }
    void groups()
    {
        QFETCH(QList<int>, types);
        QFETCH(int, tag);
        QFETCH(QStringList, rows);
        QFETCH(double, total);
        QFETCH(QString, typesLine);
        // A new database for each data row, because the inserts below use fixed ids and would
        // clash the second time.
        test::ConnectedDatabase g;
        g.c->exec(QString::fromUtf8(kFixture));
        // Charlie is linked to songbook 1 twice and still gets 20, not 40. The share is divided by
        // nbo, which is 2, and not by the three links. These lines are of 2025, so the fixture's
        // 2024 lines stay out of the period.
        g.c->exec(QStringLiteral(
            "INSERT INTO recueils (id_recueil, nom, pctrevers, nbo) VALUES (1, 'Recueil', 50, 2), (2, 'Sans', NULL, 1);"
            "INSERT INTO oegroupes (idgroupe, idoeu) VALUES (12, 2);"
            "INSERT INTO roeu (id_recueil, idoeu) VALUES (1, 1), (1, 3), (1, 3), (2, 1);"
            "INSERT INTO parites (code, taux) VALUES ('USD', 1.5);"
            "INSERT INTO tags (idtag, name, objecttype) VALUES (6, 'Solo', 'G');"
            "INSERT INTO taglinks (idtag, idgroupe) VALUES (6, 11);"
            "INSERT INTO rights (idright, idoeu, id_recueil, idtypeofright, amountpaid, qty, currency, date_paid) "
            "VALUES (21, NULL, 1, 7, 8, 10, NULL, '2025-02-01'), (22, NULL, 1, 1, 6, 1, NULL, '2025-02-01'),"
            " (23, 2, NULL, 5, 10, 1, 'USD', '2025-02-01'), (24, 2, NULL, 6, 2, 3, NULL, '2025-02-01'),"
            " (25, 1, 2, 7, 100, 1, NULL, '2025-02-01')"));
        GroupsOptions o;
        o.datemin = QDate(2025, 1, 1);
        o.datemax = QDate(2025, 12, 31);
        // One flag per entry of GroupTypes, all off. Type t is held at index t - 1, so types are
        // numbered from 1.
        o.ticked.assign(GroupTypes().size(), false);
        for (int t : types)
            o.ticked[size_t(t - 1)] = true;
        if (tag) {
            o.idtag = tag;
            o.tagName = "Solo";
        }
        QCOMPARE(GroupsTypesLine(o), typesLine);
        db::Query q(*g.c);
        GroupsStatement(o).applyTo(q);
        q.open();
        QStringList got;
        for (int i = 0; i < q.rowCount(); ++i)
            got << q.valueAt(i, "nom").toString() + u' ' + QString::number(q.valueAt(i, "montant").toDouble(), 'f', 2);
        QCOMPARE(got, rows);
        QCOMPARE(q.valueAt(0, "total").toDouble(), total);
        // Both songbooks have an nbo above 0, so none is reported, whichever boxes are ticked.
        QVERIFY(SongbooksWithoutWorks(*g.c, o).isEmpty());

        // the report: title, period, types, rows and total
        auto rep = CreateGroupsReport(q, o);
        QTemporaryDir dir;
        report::writePdf(rep->prepare(), dir.filePath("g.pdf"));
        // value(0) gives an empty text when the PDF has no page, so the checks below fail with a
        // message instead of reading past the end.
        const QString p = test::PdfPages(dir.filePath("g.pdf")).value(0);
        QVERIFY2(p.startsWith(QStringLiteral("Hit parade des groupes\nPériodes 01/01/2025 à 31/12/2025\n")),
                 qPrintable(p));
        // The expected amount goes through the report's own money format, so this compares the
        // value printed and not the way it is written.
        QVERIFY2(p.contains(QStringLiteral("\nTotal ") + report::formatNumber(total, report::NumberFormat::money())),
                 qPrintable(p));
        QVERIFY2(p.contains(QStringLiteral("Page 1")), qPrintable(p));
    }

    // A songbook's amount is divided by its nbo, so one with 0 has no share to hand out.
    // SongbooksWithoutWorks gives the names of such songbooks, here the only one in the database.
    void groupsSongbookWithoutWorks()
    {
        test::ConnectedDatabase g;
        g.c->exec(QString::fromUtf8(kFixture));
        g.c->exec(
            QStringLiteral("INSERT INTO recueils (id_recueil, nom, pctrevers, nbo) VALUES (1, 'Vide', 50, 0);"
                           "INSERT INTO rights (idright, idoeu, id_recueil, idtypeofright, amountpaid, qty, date_paid) "
                           "VALUES (30, 1, 1, 7, 8, 10, '2025-02-01')"));
        GroupsOptions o;
        o.datemin = QDate(2025, 1, 1);
        o.datemax = QDate(2025, 12, 31);
        o.ticked.assign(GroupTypes().size(), false);
        QVERIFY(SongbooksWithoutWorks(*g.c, o).isEmpty()); // songbooks not counted
        // Index 6 is type 7, the songbooks' own type; the same songbook is reported as soon as
        // that box is ticked.
        o.ticked[6] = true;
        QCOMPARE(SongbooksWithoutWorks(*g.c, o), QStringList{"Vide"});
    }
};

VESK_PAINT_TEST_MAIN(TestHitParade)
#include "tst_hitparade.moc"
