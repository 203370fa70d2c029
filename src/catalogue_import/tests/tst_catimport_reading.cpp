// The reading rules: durations, codes, the empty primary code, holder names
// and complements, chains rebuilt from chain keys, shares rescaled to 100,
// best-score runs.
#include "CatalogueRead.h"

#include "testsupport/TestMain.h"

#include <QTime>

using namespace vesk;
using namespace vesk::test;

namespace {

const QString WorkByCode = Zone("W", "work", {"workcode1=1 keytype=\"primary\"", "title=2"},
                                "<condition type=\"change\" field=\"workcode1\"/>");

// The holders in works of the first work, one text each: role, chain
// letter, performance and mechanical shares ("-" for none).
QStringList holdersInWork(const CatalogueTables& t, int work = 1)
{
    // Rows come in table order. Number 1, the default, is the first work. The shares are printed
    // with six significant digits, which hides tiny differences of the floating-point values.
    QStringList rows;
    for (int r : t.vAdInOeu.rowsWhere(AdInOeu::idoeu, work)) {
        auto share = [&](int c) {
            // A missing share prints as "-" and a share of zero as "0", because the rescaling
            // treats the two differently.
            return t.vAdInOeu.isNull(r, c) ? QStringLiteral("-") : QString::number(t.vAdInOeu.real(r, c));
        };
        rows << t.vAdInOeu.text(r, AdInOeu::role) + u':' + t.vAdInOeu.text(r, AdInOeu::chain) + u':'
                    + share(AdInOeu::perfowned) + u':' + share(AdInOeu::mechowned);
    }
    return rows;
}

} // namespace

// Durations, codes and holder names are tested twice over: directly through the function that
// applies the rule, and by way of a read that stores the result. The other rules need several rows
// of a work, so those tests build a filter, read lines and inspect the tables.
class TestCatalogueReading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void durations_data();
    void durations();
    void durationsOfARead();
    void codes_data();
    void codes();
    void codesOfARead();
    void emptyPrimaryCode_data();
    void emptyPrimaryCode();
    void holderNames_data();
    void holderNames();
    void complementRows_data();
    void complementRows();
    void chainsFromChainKeys_data();
    void chainsFromChainKeys();
    void sharesRescaledTo100_data();
    void sharesRescaledTo100();
    void bestScoreRuns_data();
    void bestScoreRuns();
    void bestScoreOnlyForWorkCodes();
};

void TestCatalogueReading::durations_data()
{
    QTest::addColumn<QString>("text");
    // A QVariant, so that an empty one can stand for "no duration", which differs from midnight.
    QTest::addColumn<QVariant>("duree");
    // hours, minutes and seconds, anywhere in the text
    QTest::newRow("h:mm:ss") << "0:03:25" << QVariant(QTime(0, 3, 25));
    QTest::newRow("hh:mm:ss") << "01:02:03" << QVariant(QTime(1, 2, 3));
    QTest::newRow("inside a text") << "durée 0:04:10 env." << QVariant(QTime(0, 4, 10));
    // 75 minutes make no valid time of day; the text is refused and not carried over to 1:15.
    QTest::newRow("no time of day") << "0:75:00" << QVariant();
    QTest::newRow("a day or more") << "25:00:00" << QVariant();
    // a fraction of a day, comma or point
    QTest::newRow("fraction, comma") << "0,0024" << QVariant(QTime(0, 3, 27, 360));
    // A day has 86400 seconds: this fraction gives 250 of them, or 4 minutes 10. The 0.0024 of the
    // row above gives 207.36, hence its 360 milliseconds.
    QTest::newRow("fraction, point") << "0.00289351851851852" << QVariant(QTime(0, 4, 10));
    QTest::newRow("zero and any character") << "0:03" << QVariant(QTime(0, 0)); // read as a number: 0
    // anything else
    QTest::newRow("minutes and seconds") << "3:25" << QVariant();
    // Only a text starting with zero is taken as a fraction of a day, so a plain count of seconds
    // gives nothing.
    QTest::newRow("seconds") << "205" << QVariant();
    QTest::newRow("fraction without zero") << ",0024" << QVariant();
    QTest::newRow("empty") << "" << QVariant();
}

void TestCatalogueReading::durations()
{
    QFETCH(QString, text);
    QFETCH(QVariant, duree);
    QCOMPARE(DurationOfText(text), duree);
}

void TestCatalogueReading::durationsOfARead()
{
    CatalogueRead r;
    QCOMPARE(r.read(CsvFilter(Zone("W", "work", {"workcode1=1 keytype=\"primary\"", "duration=2"},
                                   "<condition type=\"change\" field=\"workcode1\"/>")),
                    {"1;0:03:25", "2;0,0024", "3;3:25"}),
             PreImportOutcome::Read);
    const CatTable& w = r.tables.vOeu;
    QCOMPARE(w.at(0, Oeu::duree), QVariant(QTime(0, 3, 25)));
    QCOMPARE(w.at(1, Oeu::duree), QVariant(QTime(0, 3, 27, 360)));
    // An unreadable text leaves the column null, so it cannot be mistaken for a duration of zero.
    QVERIFY(w.isNull(2, Oeu::duree));
    QCOMPARE(w.text(2, Oeu::duration), QString("3:25")); // the text stays as the file gave it
}

void TestCatalogueReading::codes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("clean");
    QTest::newRow("plain") << "123"
                           << "123";
    QTest::newRow("leading zeros") << "000123"
                                   << "123";
    QTest::newRow("blanks around") << " 000123 "
                                   << "123";
    QTest::newRow("tab and line feed") << "\t0123\n"
                                       << "123";
    // Zeros alone clean down to nothing, which is how a code such as 0000 comes to count as
    // missing for a primary key.
    QTest::newRow("zeros only") << "0000"
                                << "";
    QTest::newRow("blank") << "   "
                           << "";
    QTest::newRow("inner zeros kept") << "10203"
                                      << "10203";
    QTest::newRow("letters first") << "T0123"
                                   << "T0123";
    // Leading zeros go even when letters follow them; the code need not be a number.
    QTest::newRow("zeros before letters") << "00T-123"
                                          << "T-123";
    QTest::newRow("inner blank kept") << "1 000"
                                      << "1 000";
    QTest::newRow("zeros before a blank") << "00 12"
                                          << " 12"; // trimmed first, then the zeros go
}

void TestCatalogueReading::codes()
{
    QFETCH(QString, code);
    QFETCH(QString, clean);
    QCOMPARE(CleanCode(code), clean);
}

void TestCatalogueReading::codesOfARead()
{
    // The nine work codes, the two holder codes and the complement's codes
    // are kept clean; an empty clean code is no code.
    CatalogueRead r;
    // The values mix blanks, leading zeros and zeros alone. In " T-0012 " only the blanks go,
    // because its zeros stand behind the T.
    QCOMPARE(r.read(CsvFilter(Zone("W", "work", {"workcode1=1 keytype=\"primary\"", "workcode2=2", "workcode9=3"},
                                   "<condition type=\"change\" field=\"workcode1\"/>")
                              + Zone("S", "shareholder", {"lastname=4", "shcode1=5", "shcode2=6"})),
                    {" 00451 ;0000; T-0012 ;MARTIN;00123456790; 0"}),
             PreImportOutcome::Read);
    QCOMPARE(r.tables.vOeu.text(0, Oeu::workcode1), QString("451"));
    // 0000 is stored as null and not as an empty text, so a test for null is enough to see that
    // there is no code.
    QVERIFY(r.tables.vOeu.isNull(0, Oeu::workcode2));
    QCOMPARE(r.tables.vOeu.text(0, Oeu::workcode9), QString("T-0012"));
    QCOMPARE(r.tables.vAd.text(0, Ad::shcode1), QString("123456790"));
    QVERIFY(r.tables.vAd.isNull(0, Ad::shcode2));
}

void TestCatalogueReading::emptyPrimaryCode_data()
{
    QTest::addColumn<QString>("zones");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("failure");
    // The placeholder takes the name of the field whose code is empty, so the message points to
    // the right key when a zone has several.
    const QString refused = QStringLiteral("Empty code for a \"primary\" key (%1). Please ask technical support to "
                                           "change the keytype to \"unique\" in the filter");
    // Works change on the title here, so a line whose code is empty still starts a work of its
    // own.
    const QString change = QStringLiteral("<condition type=\"change\" field=\"title\"/>");
    // Code 12 passes; 0000 is cleaned to nothing and stops the read at the second work.
    QTest::newRow("primary, zeros only") << Zone("W", "work", {"workcode1=1 keytype=\"primary\"", "title=2"}, change)
                                         << QStringList{"12;A", "0000;B"} << refused.arg("workcode1");
    QTest::newRow("primary, no code at all")
        << Zone("W", "work", {"workcode1=1 keytype=\"primary\"", "title=2"}, change) << QStringList{";A"}
        << refused.arg("workcode1");
    // A filled unique code does not make up for an empty primary one: workcode1 holds 1, yet the
    // read is refused because of workcode3.
    QTest::newRow("second code primary") << Zone(
        "W", "work", {"workcode1=1 keytype=\"unique\"", "workcode3=3 keytype=\"primary\"", "title=2"}, change)
                                         << QStringList{"1;A; 0 "} << refused.arg("workcode3");
    QTest::newRow("primary allowing an empty key")
        << Zone("W", "work", {"workcode1=1 keytype=\"primary\" allowemptypkey=\"1\"", "title=2"}, change)
        << QStringList{"0000;A"} << QString();
    // Only primary keys are checked; a unique key may be empty.
    QTest::newRow("unique") << Zone("W", "work", {"workcode1=1 keytype=\"unique\"", "title=2"}, change)
                            << QStringList{"0000;A"} << QString();
    // The record is handed over while the zone is not active (the line
    // after it belongs to no work): its code is not checked.
    QTest::newRow("zone not active at its end") << Zone("W", "work", {"workcode1=1 keytype=\"primary\"", "title=2"},
                                                        change, "isactivecol=\"3\" isactiveregex=\"^W$\"")
                                                << QStringList{"0000;A;W", ";;X"} << QString();
}

void TestCatalogueReading::emptyPrimaryCode()
{
    QFETCH(QString, zones);
    QFETCH(QStringList, lines);
    QFETCH(QString, failure);
    CatalogueRead r;
    QCOMPARE(r.failure(CsvFilter(zones), lines), failure);
    if (!failure.isEmpty()) {
        // The failure must stand in the log exactly once, with the zone whose post raised it. If
        // not, the whole log is printed.
        QVERIFY2(r.pre.log.filter(QStringLiteral("--- EXCEPTION : Post(W) --- ") + failure).size() == 1,
                 qPrintable(r.pre.log.join(u'\n')));
        // The work whose post failed is not kept half made.
        for (int row = 0; row < r.tables.vOeu.rowCount(); ++row)
            QVERIFY(!r.tables.vOeu.isNull(row, Oeu::workcode1) || !r.tables.vOeu.isNull(row, Oeu::workcode3));
    }
}

void TestCatalogueReading::holderNames_data()
{
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QVariant>("lastname");
    QTest::addColumn<QVariant>("firstname");
    QTest::addColumn<QVariant>("composed");
    const QVariant null;
    // The last name comes first, then one blank, then the first name.
    QTest::newRow("last and first names") << null << QVariant("MARTIN") << QVariant("Ana") << QVariant("MARTIN Ana");
    QTest::newRow("as the partner wrote them")
        << null << QVariant("de la Tour") << QVariant("JEAN-paul") << QVariant("de la Tour JEAN-paul");
    QTest::newRow("last name only") << null << QVariant("MARTIN") << null << QVariant("MARTIN");
    QTest::newRow("first name only") << null << null << QVariant("Ana") << QVariant("Ana");
    // An empty part counts as missing, so no blank is left before the first name.
    QTest::newRow("empty last name") << null << QVariant("") << QVariant("Ana") << QVariant("Ana");
    QTest::newRow("empty name is no name")
        << QVariant("") << QVariant("MARTIN") << QVariant("Ana") << QVariant("MARTIN Ana");
    // A name given by the file wins over its parts, even where these would compose another one.
    QTest::newRow("a name is kept") << QVariant("Ana Martin") << QVariant("MARTIN") << QVariant("Ana")
                                    << QVariant("Ana Martin");
    // Without any part the name stays null and does not become an empty text.
    QTest::newRow("no names at all") << null << null << null << null;
}

void TestCatalogueReading::holderNames()
{
    QFETCH(QVariant, name);
    QFETCH(QVariant, lastname);
    QFETCH(QVariant, firstname);
    QFETCH(QVariant, composed);
    // A table made on its own is enough: CompleteHolderName needs only the table and a row.
    CatTable ad = MakeAdTable();
    const int row = ad.append();
    ad.set(row, Ad::name, name);
    ad.set(row, Ad::lastname, lastname);
    ad.set(row, Ad::firstname, firstname);
    CompleteHolderName(ad, row);
    QCOMPARE(ad.at(row, Ad::name), composed);
}

void TestCatalogueReading::complementRows_data()
{
    // Complement lines (kind C) name a holder field and its value, and
    // carry the names and codes the holders with that value take.
    QTest::addColumn<QStringList>("lines");
    // The fields are joined with a bar, so an empty one shows as nothing between two bars.
    QTest::addColumn<QStringList>("holders"); // name|lastname|firstname|shcode1|shcode2 of each holder
    // The link value 42 finds the code given as 0042 because codes are kept clean. The holder
    // takes the new first name and codes, while the name stays MARTIN: it was already set and is
    // not composed again.
    QTest::newRow("by the first code") << QStringList{"H;1;MARTIN;;0042;", "H;1;DUPONT;;0043;",
                                                      "C;1;;shcode1;42;;Ana;00777;X9"}
                                       << QStringList{"MARTIN|MARTIN|Ana|777|X9", "DUPONT|DUPONT||43|"};
    // This holder had no name at all, so the name is composed once the complement has supplied
    // both parts.
    QTest::newRow("a name from the complement")
        << QStringList{"H;1;;;0042;", "C;1;;shcode1;0042;MARTIN;Ana;;"} << QStringList{"MARTIN Ana|MARTIN|Ana|42|"};
    // The first complement fixes shcode1 as the link field for the whole read. The later line with
    // lastname therefore looks for DUPONT among the codes and finds none; the line with 43 gives
    // Jacques.
    QTest::newRow("the first link field stays")
        << QStringList{"H;1;MARTIN;;42;", "C;1;;shcode1;42;;Ana;;", "H;2;DUPONT;;43;", "C;2;;lastname;DUPONT;;Jean;;",
                       "C;2;;shcode1;43;;Jacques;;"}
        << QStringList{"MARTIN|MARTIN|Ana|42|", "DUPONT|DUPONT|Jacques|43|"};
    // A link field that does not exist is no error: the complement has no effect and the holder
    // stays as read.
    QTest::newRow("unknown link field") << QStringList{"H;1;MARTIN;;42;", "C;1;;nosuchfield;42;;Ana;;"}
                                        << QStringList{"MARTIN|MARTIN||42|"};
    // Both works have a holder with code 42. The complement belongs to work 2 and leaves the one
    // in work 1 alone.
    QTest::newRow("only the holders of the work")
        << QStringList{"H;1;MARTIN;;42;", "H;2;MARTIN;;42;", "C;2;;shcode1;42;;Ana;;"}
        << QStringList{"MARTIN|MARTIN||42|", "MARTIN|MARTIN|Ana|42|"};
}

void TestCatalogueReading::complementRows()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, holders);
    CatalogueRead r;
    // Column 1 decides which zone takes a line, so the zones can share columns: column 4 is a
    // first name on an H line and the link field on a C line.
    const QString filter = CsvFilter(
        Zone("W", "work", {"workcode1=2 keytype=\"primary\""}, "<condition type=\"change\" field=\"workcode1\"/>")
        + Zone("S", "shareholder", {"lastname=3", "firstname=4", "shcode1=5", "shcode2=6"},
               "<condition type=\"always\"/>", "isactivecol=\"1\" isactiveregex=\"^H$\"")
        + Zone("X", "shcomplement",
               {"shcomplinkfield=4", "shcomplinkvalue=5", "lastname-bis=6", "firstname-bis=7", "shcode1-bis=8",
                "shcode2-bis=9"},
               "<condition type=\"always\"/>", "isactivecol=\"1\" isactiveregex=\"^C$\""));
    QCOMPARE(r.read(filter, lines), PreImportOutcome::Read);
    QStringList got;
    const CatTable& ad = r.tables.vAd;
    for (int h = 0; h < ad.rowCount(); ++h)
        got << QStringList{ad.text(h, Ad::name), ad.text(h, Ad::lastname), ad.text(h, Ad::firstname),
                           ad.text(h, Ad::shcode1), ad.text(h, Ad::shcode2)}
                   .join(u'|');
    QCOMPARE(got, holders);
    QVERIFY(r.tables.vshComp.isEmpty());
}

void TestCatalogueReading::chainsFromChainKeys_data()
{
    // One work; each line a holder: role; perf; mech; chain key; second
    // chain key; the chains it belongs to (two columns).
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("rows"); // role:chain:perf:mech, the split rows last
    // P1 becomes chain A and P2 chain B, in order of appearance. The two publishers hold 20 each,
    // so the writer's 60 is halved. The writer's own row takes the last chain listed and the other
    // chain gets a row at the end.
    QTest::newRow("writer in both chains, listed B then A")
        << QStringList{"E;20;50;P1;;;", "SE;20;50;P2;;;", "C;60;0;;;P2;P1"}
        << QStringList{"E:A:20:50", "SE:B:20:50", "C:A:30:0", "C:B:30:0"};
    // The split follows the publishers' performance shares, 30 in A and 10 in B: of the writer's
    // 60, B gets 60 * 10 / 40 = 15 and A gets 45.
    QTest::newRow("the last chain listed is the writer's own")
        << QStringList{"E;30;50;P1;;;", "E;10;50;P2;;;", "C;60;0;;;P1;P2"}
        << QStringList{"E:A:30:50", "E:B:10:50", "C:B:15:0", "C:A:45:0"};
    QTest::newRow("writer in one chain keeps its shares")
        << QStringList{"E;50;100;P1;;;", "A;25;0;;;P1;", "C;25;0;;;P1;"}
        << QStringList{"E:A:50:100", "A:A:25:0", "C:A:25:0"};
    // A writer who lists no chain gets no letter and keeps the share whole.
    QTest::newRow("writer of no chain") << QStringList{"E;50;100;P1;;;", "A;50;0;;;;"}
                                        << QStringList{"E:A:50:100", "A::50:0"};
    // Chain A totals 20 + 20 = 40 and B has 20. The 40 of AR is split by 60: 13.33 to B and 26.67
    // to A.
    QTest::newRow("publishers of one chain add up")
        << QStringList{"E;20;40;P1;;;", "ADM;20;40;P1;;;", "E;20;20;P2;;;", "AR;40;0;;;P1;P2"}
        << QStringList{"E:A:20:40", "ADM:A:20:40", "E:B:20:20", "AR:B:13.33:0", "AR:A:26.67:0"};
    // The first row has only the second key K2. The next one brings a new first key but the same
    // K2, and that is enough to join chain A.
    QTest::newRow("chain found by its second key")
        << QStringList{"E;50;50;;K2;;", "CE;50;50;P3;K2;;"} << QStringList{"E:A:50:50", "CE:A:50:50"};
    // Two empty keys are not equal keys, so these rows are not put into one chain.
    QTest::newRow("rows without keys share no chain")
        << QStringList{"E;50;50;;;;", "E;50;50;;;;"} << QStringList{"E::50:50", "E::50:50"};
    // A writer's own chain key works like a publisher's: P9 opens chain B, and P1 joins the
    // existing chain A.
    QTest::newRow("own key of a writer") << QStringList{"E;50;100;P1;;;", "I;0;0;P9;;;", "A;50;0;P1;;;"}
                                         << QStringList{"E:A:50:100", "I:B:0:0", "A:A:50:0"};
}

void TestCatalogueReading::chainsFromChainKeys()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, rows);
    CatalogueRead r;
    // The work code is taken from column 8, which the lines do not have, so its default of 1
    // applies, and the condition "never" keeps all lines in one work. Two shchains zones are
    // needed because each reads one chain column.
    const QString filter = CsvFilter(
        Zone("W", "work", {"workcode1=8 keytype=\"primary\" defaultvalue=\"1\""}, "<condition type=\"never\"/>")
        + Zone("S", "shareholder", {"lastname=1"})
        + Zone("I", "shinwork", {"role=1", "perfowned=2", "mechowned=3", "dirtychain=4", "dirtychain2=5"})
        + Zone("C1", "shchains", {"scdirtychain=6"}) + Zone("C2", "shchains", {"scdirtychain=7"}));
    QCOMPARE(r.read(filter, lines), PreImportOutcome::Read);
    QCOMPARE(r.tables.vOeu.rowCount(), 1);
    QCOMPARE(holdersInWork(r.tables), rows);
}

void TestCatalogueReading::sharesRescaledTo100_data()
{
    // Lines: work; perf; mech. Only the performance share is marked.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("rows");
    // The performance shares add up to 120, so each is multiplied by 100 / 120: 30 becomes 25 and
    // 60 becomes 50. The mechanical shares are not marked and stay as read.
    QTest::newRow("brought to 100") << QStringList{"1;30;30", "1;30;30", "1;60;60"}
                                    << QStringList{"A::25:30", "A::25:30", "A::50:60"};
    QTest::newRow("already 100") << QStringList{"1;33.33;1", "1;33.33;1", "1;33.34;1"}
                                 << QStringList{"A::33.33:1", "A::33.33:1", "A::33.34:1"};
    // Each share is rounded by itself and the sum is not corrected, so three thirds give 99.99.
    QTest::newRow("rounded to the cent") << QStringList{"1;1;0", "1;1;0", "1;1;0"}
                                         << QStringList{"A::33.33:0", "A::33.33:0", "A::33.33:0"};
    // Of 800 in all, 97 makes 12.125 and 703 makes 87.875. Both lie exactly between two cents and
    // go to the even one, 12.12 and 87.88.
    QTest::newRow("a half cent to the even cent")
        << QStringList{"1;97;0", "1;703;0"} << QStringList{"A::12.12:0", "A::87.88:0"};
    // A total of 0 offers nothing to divide by, so the shares are left at 0.
    QTest::newRow("all shares 0") << QStringList{"1;0;5", "1;0;5"} << QStringList{"A::0:5", "A::0:5"};
    // The missing share adds nothing to the total, so 50 alone becomes 100, and the null is not
    // turned into 0.
    QTest::newRow("a missing share stays missing")
        << QStringList{"1;;5", "1;50;5"} << QStringList{"A::-:5", "A::100:5"};
    // Work 1 has a total of 50 and work 2 of 40; a common total would give other figures for both.
    // The expected list is for work 1, and the test itself checks work 2.
    QTest::newRow("each work by itself") << QStringList{"1;50;0", "2;10;0", "2;30;0"} << QStringList{"A::100:0"};
}

void TestCatalogueReading::sharesRescaledTo100()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, rows);
    CatalogueRead r;
    QStringList statuses;
    r.pre.onStatus = [&](const QString& s) { statuses << s; };
    // The replace() acts on the shinwork zone alone and gives perfowned, the field in column 2,
    // the helper that asks for the rescaling. It depends on the exact text Zone writes: if that
    // changes, nothing is replaced and the shares stay as read.
    const QString filter = CsvFilter(
        Zone("W", "work", {"workcode1=1 keytype=\"primary\""}, "<condition type=\"change\" field=\"workcode1\"/>")
        + Zone("S", "shareholder", {"lastname=4 forcedvalue=\"X\""})
        + Zone("I", "shinwork", {"role=4 forcedvalue=\"A\"", "perfowned=2", "mechowned=3"})
              .replace(QStringLiteral("col=\"2\" />"),
                       QStringLiteral("col=\"2\"><helper type=\"userdefined\" udname=\"adjustsharesto100\" "
                                      "when=\"userdefined\"/></field>")));
    QCOMPARE(r.read(filter, lines), PreImportOutcome::Read);
    QCOMPARE(holdersInWork(r.tables, 1), rows);
    // Only the row with two works ends in a line of work 2: 10 and 30 of 40 become 25 and 75.
    if (lines.last().startsWith(u'2'))
        QCOMPARE(holdersInWork(r.tables, 2), (QStringList{"A::25:0", "A::75:0"}));
    // The step has to announce itself through onStatus, so its text is looked up among the
    // messages collected during the read.
    const int at = int(statuses.indexOf(QStringLiteral("Ajustement des parts")));
    QVERIFY(at >= 0);
    QCOMPARE(statuses.value(at + 1), QString());
}

void TestCatalogueReading::bestScoreRuns_data()
{
    QTest::addColumn<QStringList>("lines"); // code;score
    // One digit for each work in table order, 1 for a kept one.
    QTest::addColumn<QString>("kept");      // KeepByScore of each work
    // 9 is the highest score and appears twice; only the first work that has it is kept.
    QTest::newRow("highest of three") << QStringList{"1;5", "1;9", "1;9"} << "010";
    QTest::newRow("first of equals") << QStringList{"1;7", "1;7"} << "10";
    // The missing score counts as 0, which beats -1 and equals the last 0, so the first work is
    // kept.
    QTest::newRow("no score counts 0") << QStringList{"1;", "1;-1", "1;0"} << "100";
    // Code 1 comes back after code 2 and starts a new run, so each work is alone in its run and is
    // kept.
    QTest::newRow("runs are consecutive rows") << QStringList{"1;5", "2;1", "1;9"} << "111";
    // The run of code 1 keeps its second work, the run of code 2 its first, and the single work of
    // code 3 stays whatever its score.
    QTest::newRow("two runs") << QStringList{"1;1", "1;2", "2;3", "2;1", "3;0"} << "01101";
}

void TestCatalogueReading::bestScoreRuns()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, kept);
    CatalogueRead r;
    // Each line is a work, even with the code of the line before.
    QCOMPARE(r.read(CsvFilter(Zone("W", "work", {"workcode1=1 keytype=\"primary\"", "score=2"})), lines),
             PreImportOutcome::Read);
    QString got;
    for (int w = 0; w < r.tables.vOeu.rowCount(); ++w)
        got += r.tables.vOeu.boolean(w, Oeu::KeepByScore) ? u'1' : u'0';
    QCOMPARE(got, kept);
}

void TestCatalogueReading::bestScoreOnlyForWorkCodes()
{
    CatalogueRead r;
    // The primary key is the title and not a work code. With a work code, two equal keys scored 1
    // and 2 would keep only the second; here both works stay.
    QCOMPARE(r.read(CsvFilter(Zone("W", "work", {"title=1 keytype=\"primary\"", "score=2"})), {"A;1", "A;2"}),
             PreImportOutcome::Read);
    QVERIFY(r.tables.vOeu.boolean(0, Oeu::KeepByScore));
    QVERIFY(r.tables.vOeu.boolean(1, Oeu::KeepByScore));
}

VESK_TEST_MAIN(TestCatalogueReading)
#include "tst_catimport_reading.moc"
