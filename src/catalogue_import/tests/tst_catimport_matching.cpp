// The work and holder decisions on in-memory caches: the order of the
// keys, each title strategy and manual choice, the ties, the IPI check.
#include "CatalogueRead.h"

#include "catalogue_import/CatalogueMatching.h"
#include "testsupport/TestMain.h"

using namespace vesk;
using namespace vesk::test;

namespace {

// Works: code (T, primary); ISWC and CoCv (unique); title (fallback).
// Holders: name; IPI and CoAd codes (unique); the name is the fallback.
const QString Filter = CsvFilter(
    Zone("W", "work",
         {"workcode1=1 keytype=\"primary\" codetype=\"T\" allowemptypkey=\"1\"",
          "workcode2=2 keytype=\"unique\" codetype=\"ISWC\"", "workcode3=3 keytype=\"unique\" codetype=\"CoCv\"",
          "title=4 keytype=\"fallback\"", "workcode4=8 keytype=\"unique\" codetype=\"IDOEU\""},
         "<condition type=\"always\"/>")
    + Zone(
        "S", "shareholder",
        {"name=5", "shcode1=6 keytype=\"unique\" codetype=\"IPI\"", "shcode2=7 keytype=\"unique\" codetype=\"CoAd\""}));

// The caches a validation would have loaded.
void fill(CatalogueMatcher& m)
{
    // The numbers show which key decided: 10 is the primary code, the twenties ISWC, the thirties
    // CoCv, the forties titles, 100 to 103 holder codes and 200 upwards holder names. Codes are
    // entered in their clean form, without leading zeros.
    m.AddWorkCodeToCache("T", "123", 10);
    m.AddWorkCodeToCache("ISWC", "T-1", 20);
    m.AddWorkCodeToCache("ISWC", "T-2", 21);
    m.AddWorkCodeToCache("CoCv", "C1", 30);
    m.AddWorkCodeToCache("CoCv", "C2", 31);
    // For this type the code is the work's own key, so code "5" leads to work 5.
    m.AddWorkCodeToCache("IDOEU", "5", 5);
    m.AddWorkCandidate("La Mer", 40);
    // Two works share the exact title and a third differs only in case. The tests use them to show
    // that the first one added wins, with or without regard to case.
    m.AddWorkCandidate("Coda", 42);
    m.AddWorkCandidate("Coda", 43);
    m.AddWorkCandidate("CODA", 44);
    m.AddHolderCodeToCache("IPI", "123456790", 100, {});
    // The check digits follow a modulo 101 rule. For 003141592, weights 10 down to 2 give 111,
    // which leaves 10, and 101 - 10 makes 91; the stored code ends in 00.
    m.AddHolderCodeToCache("IPI", "314159200", 101, {}); // check digits wrong
    // One code for two holders: a lookup has to give the first, 102.
    m.AddHolderCodeToCache("CoAd", "X1", 102, {});
    m.AddHolderCodeToCache("CoAd", "X1", 103, {});
    m.holdersFallback.insert("MARTIN Lou", 200);
    m.holdersFallback.insert("DUPONT Jean", 201);
}

} // namespace

// Most tests read one line through the filter, fill a matcher by hand and ask for the decision on
// row 0, so no database is needed. The matcher reads the key fields from the layout and their
// values from the tables, which is why the read comes first.
class TestCatalogueMatching : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void works_data();
    void works();
    void unknownWorkKeys();
    void fieldsNotKept();
    void codesWithoutLeadingZeros();
    void holders_data();
    void holders();
    void newEntriesAreFound();
    void candidateFocusedForATitle_data();
    void candidateFocusedForATitle();
};

void TestCatalogueMatching::works_data()
{
    QTest::addColumn<QString>("line"); // code;ISWC;CoCv;title
    // Strategy 4 switches title matching off. The others differ in which works are loaded as
    // candidates, and since fill() adds the candidates itself, 0 to 3 behave alike here.
    QTest::addColumn<int>("strategy");
    // 0 asks about every title without a code match, 1 only when the title is known, 2 never asks
    // and takes the first match, and -1 leaves the title unused.
    QTest::addColumn<int>("manual");
    QTest::addColumn<bool>("ignoreCase");
    // The answer is a work's key, -1 for a new work or 0 when the dialog was interrupted.
    QTest::addColumn<int>("answer"); // of the manual dialog
    QTest::addColumn<int>("work");
    QTest::addColumn<bool>("asked");
    // codes: primary keys first, then unique ones in list order
    QTest::newRow("primary code") << "123;;;Coda" << 0 << 2 << false << 0 << 10 << false;
    // Every key of this line is known and each leads to another work: 10, 20, 30 and 42. The
    // result 10 shows that the primary code settles it alone.
    QTest::newRow("primary before unique") << "123;T-1;C1;Coda" << 0 << 2 << false << 0 << 10 << false;
    // An unknown primary code does not end the search; the ISWC T-2 is tried next and gives 21
    // before C1 could give 30.
    QTest::newRow("unique when primary unknown") << "777;T-2;C1;Coda" << 0 << 2 << false << 0 << 21 << false;
    QTest::newRow("first unique in list order") << ";T-1;C2;" << 4 << -1 << false << 0 << 20 << false;
    QTest::newRow("second unique") << ";T-9;C2;" << 4 << -1 << false << 0 << 31 << false;
    // T-1 is known as an ISWC but stands in the column of type T. Codes are looked up under their
    // own type, so nothing is found.
    QTest::newRow("code of another type") << "T-1;;;" << 4 << -1 << false << 0 << -1 << false;
    // the title, no code found
    QTest::newRow("no title matching") << "777;;;Coda" << 4 << -1 << false << 0 << -1 << false;
    // The unknown code 777 does not keep the title from being tried.
    QTest::newRow("never: same title") << "777;;;La Mer" << 0 << 2 << false << 0 << 40 << false;
    QTest::newRow("never: the first of two") << ";;;Coda" << 0 << 2 << false << 0 << 42 << false;
    QTest::newRow("never: other case, case kept") << ";;;la mer" << 0 << 2 << false << 0 << -1 << false;
    QTest::newRow("never: other case ignored") << ";;;la mer" << 0 << 2 << true << 0 << 40 << false;
    QTest::newRow("never: first ignoring case") << ";;;coda" << 0 << 2 << true << 0 << 42 << false;
    QTest::newRow("never: no such title") << ";;;Nocturne" << 0 << 2 << true << 0 << -1 << false;
    QTest::newRow("on title match: asked") << ";;;La Mer" << 1 << 1 << false << 40 << 40 << true;
    // The title is known as work 40, yet the answer -1 overrides it and the row becomes a new
    // work.
    QTest::newRow("on title match: answered new") << ";;;La Mer" << 2 << 1 << false << -1 << -1 << true;
    QTest::newRow("on title match: not asked") << ";;;Nocturne" << 3 << 1 << false << 40 << -1 << false;
    // The title matches work 40 once case is ignored, but the answer 44 is returned: a match only
    // triggers the question.
    QTest::newRow("on title match, case ignored") << ";;;LA MER" << 0 << 1 << true << 44 << 44 << true;
    QTest::newRow("always, without such a title") << ";;;Nocturne" << 0 << 0 << false << 42 << 42 << true;
    // The 0 of an interruption comes back as it is, so the caller can tell it from -1, a new work.
    QTest::newRow("always: interrupted") << ";;;Coda" << 0 << 0 << false << 0 << 0 << true;
    // A code match ends the decision before the title is reached, so even "always" asks nothing.
    QTest::newRow("always, a code found") << ";T-1;;Nocturne" << 0 << 0 << false << 42 << 20 << false;
    // Without a title there is nothing to ask about, and the row counts as not found.
    QTest::newRow("always, no title in the row") << "777;;;" << 0 << 0 << false << 42 << -1 << false;
    QTest::newRow("no manual choice") << ";;;La Mer" << 0 << -1 << false << 42 << -1 << false;
}

void TestCatalogueMatching::works()
{
    QFETCH(QString, line);
    QFETCH(int, strategy);
    QFETCH(int, manual);
    QFETCH(bool, ignoreCase);
    QFETCH(int, answer);
    QFETCH(int, work);
    QFETCH(bool, asked);
    CatalogueRead r;
    QCOMPARE(r.read(Filter, {line}), PreImportOutcome::Read);
    CatalogueMatcher m;
    fill(m);
    WorkMatchOptions o;
    o.titleStrategy = strategy;
    o.manualMatch = manual;
    o.ignoreCase = ignoreCase;
    QList<int> questions;
    // The callback stands in for the dialog. It records each call, so the test can check whether
    // it was asked as well as what was decided.
    QCOMPARE(m.DecideWork(r.layout, r.tables, 0, o,
                          [&](int suggested) {
                              questions << suggested;
                              return answer;
                          }),
             work);
    // One entry means exactly one question, with -1 as the suggested work; an empty list means the
    // callback was never called.
    QCOMPARE(questions, asked ? QList<int>{-1} : QList<int>{});
}

void TestCatalogueMatching::unknownWorkKeys()
{
    // A file keyed by work key reports the key that found no work.
    CatalogueRead r;
    // The last value is column 8, the work key. Key 6 is not in the cache and key 5 is.
    QCOMPARE(r.read(Filter, {";;;Coda;;;;6", ";;;Coda;;;;5"}), PreImportOutcome::Read);
    CatalogueMatcher m;
    fill(m);
    WorkMatchOptions o;
    o.titleStrategy = tsNoTitleMatch;
    QString read;
    QCOMPARE(m.DecideWork(r.layout, r.tables, 0, o, {}, &read), NoMatch);
    QCOMPARE(read, QString("6"));
    // Cleared so that the next check shows that a key which is found leaves the text untouched.
    read.clear();
    QCOMPARE(m.DecideWork(r.layout, r.tables, 1, o, {}, &read), 5);
    QCOMPARE(read, QString());
}

void TestCatalogueMatching::fieldsNotKept()
{
    // A field the user does not keep plays no part.
    CatalogueRead r;
    // The line has a match at every step: code 123 for work 10, T-1 for 20 and the title for 40.
    // The holder's name is only a number that no cached name equals, so the holder can be found by
    // IPI alone.
    QCOMPARE(r.read(Filter, {"123;T-1;;La Mer;00123456790 ;00123456790"}), PreImportOutcome::Read);
    CatalogueMatcher m;
    fill(m);
    WorkMatchOptions o;
    o.titleStrategy = tsAllWorks;
    o.manualMatch = mmNever;
    // fKeepMe is read at each decision, so the same matcher and tables serve for all steps. Each
    // field switched off uncovers the next key: 20, then 40, then no match.
    r.layout.work().find("workcode1")->fKeepMe = false;
    QCOMPARE(m.DecideWork(r.layout, r.tables, 0, o, {}), 20);
    r.layout.work().find("workcode2")->fKeepMe = false;
    QCOMPARE(m.DecideWork(r.layout, r.tables, 0, o, {}), 40);
    r.layout.work().find("title")->fKeepMe = false;
    QCOMPARE(m.DecideWork(r.layout, r.tables, 0, o, {}), NoMatch);
    QCOMPARE(m.DecideHolder(r.layout, r.tables, 0), 100);
    r.layout.shareholder().find("shcode1")->fKeepMe = false;
    QCOMPARE(m.DecideHolder(r.layout, r.tables, 0), NoMatch);
}

void TestCatalogueMatching::codesWithoutLeadingZeros()
{
    CatalogueMatcher m;
    fill(m);
    QCOMPARE(m.FindWorkByCode("T", "00123"), 10);
    QCOMPARE(m.FindWorkByCode("T", "123"), 10);
    QCOMPARE(m.FindWorkByCode("t", "123"), NoMatch); // code types are compared exactly
    // Only leading zeros are dropped; a zero at the end belongs to the code.
    QCOMPARE(m.FindWorkByCode("T", "1230"), NoMatch);
}

void TestCatalogueMatching::holders_data()
{
    QTest::addColumn<QString>("line"); // name;IPI;CoAd (after four work columns)
    QTest::addColumn<int>("holder");
    // The name alone would give 200, so 100 proves that the IPI decided.
    QTest::newRow("by IPI") << "MARTIN Lou;00123456790;" << 100;
    QTest::newRow("IPI before the name") << "DUPONT Jean;00123456790;" << 100;
    QTest::newRow("IPI with wrong check digits: by name") << "DUPONT Jean;00314159200;" << 201;
    // The cache does hold this IPI, for holder 101. Its wrong check digits rule it out, and with
    // an unknown name no holder is left.
    QTest::newRow("IPI with wrong check digits, unknown name") << "ROSSI Marco;00314159200;" << -1;
    QTest::newRow("unknown IPI, by name") << "MARTIN Lou;00456789103;" << 200;
    QTest::newRow("other code types are not checked") << "ROSSI Marco;;X1" << 102; // the first of two
    QTest::newRow("names compared exactly") << "Martin Lou;;" << -1;
    QTest::newRow("nothing known") << "ROSSI Marco;;X2" << -1;
}

void TestCatalogueMatching::holders()
{
    QFETCH(QString, line);
    QFETCH(int, holder);
    CatalogueRead r;
    // The prefix fills the four work columns, so the row's text starts at the name in column 5.
    QCOMPARE(r.read(Filter, {"1;;;T;" + line}), PreImportOutcome::Read);
    CatalogueMatcher m;
    fill(m);
    QCOMPARE(m.DecideHolder(r.layout, r.tables, 0), holder);
}

void TestCatalogueMatching::newEntriesAreFound()
{
    // What the validation creates is found by the rows after it.
    CatalogueRead r;
    QCOMPARE(r.read(Filter, {"555;;;Nocturne;LEROY Paul;00098765409;"}), PreImportOutcome::Read);
    CatalogueMatcher m;
    // The caches start empty here, unlike in the other tests, so each result can be traced to the
    // entry added just before it.
    WorkMatchOptions o;
    o.titleStrategy = tsAllWorks;
    o.manualMatch = mmNever;
    QCOMPARE(m.DecideWork(r.layout, r.tables, 0, o, {}), NoMatch);
    m.AddWorkCandidate("Nocturne", 60);
    QCOMPARE(m.DecideWork(r.layout, r.tables, 0, o, {}), 60);
    // The title still leads to work 60, but the code is tried first and now gives 61.
    m.AddWorkCodeToCache("T", "555", 61);
    QCOMPARE(m.DecideWork(r.layout, r.tables, 0, o, {}), 61);
    QCOMPARE(m.DecideHolder(r.layout, r.tables, 0), NoMatch);
    // Entered without leading zeros, while the file gives 00098765409; both must come down to the
    // same code.
    m.AddHolderCodeToCache("IPI", "98765409", 300, 1);
    QCOMPARE(m.DecideHolder(r.layout, r.tables, 0), 300);
}

void TestCatalogueMatching::candidateFocusedForATitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("focused");
    // The focus follows the longest beginning of the title that some key shares: "C" leads to Ca
    // va at 1, "Co" to Coda at 3, and the longer beginnings change nothing.
    QTest::newRow("longest prefix") << "Coda finale" << 3; // no key begins with "Coda "
    QTest::newRow("whole key") << "la mer à boire" << 5;
    QTest::newRow("letter case ignored") << "NOCT" << 6;
    // "C" leads to Ca va at 1 and no key begins with "Cx", so the focus stays there.
    QTest::newRow("first letter only") << "Cx" << 1;
    // No key begins with Z, so the first candidate keeps the focus.
    QTest::newRow("no key") << "Zèbre" << 0;
    // The 30th character would lead to the B.
    QTest::newRow("29 characters at most") << "Une très longue introduction B" << 8;
}

void TestCatalogueMatching::candidateFocusedForATitle()
{
    QFETCH(QString, title);
    QFETCH(int, focused);
    CatalogueMatcher m;
    // The keys are added out of order and all for work 1: the expected result is a position in the
    // sorted list, not a work.
    for (const char* key :
         {"Nocturne", "Coda", "Ca va", "La mer", "Blues", "Cantate", "La mer à boire", "Une très longue introduction A",
          "Une très longue introduction", "Une très longue introduction B"})
        m.AddWorkCandidate(QString::fromUtf8(key), 1);
    // Sorted: Blues, Ca va, Cantate, Coda, La mer, La mer à boire, Nocturne,
    // Une très longue introduction, Une très longue introduction A and B.
    QCOMPARE(m.candidates().front().key, QString("Blues"));
    QCOMPARE(CandidateForTitle(m.candidates(), title), focused);
}

VESK_TEST_MAIN(TestCatalogueMatching)
#include "tst_catimport_matching.moc"
