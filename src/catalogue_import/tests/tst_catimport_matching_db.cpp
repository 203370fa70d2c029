// The caches of the matching loaded from a real database, and the
// decisions they give.
#include "CatalogueRead.h"

#include "catalogue_import/CatalogueMatching.h"
#include "platform/db/Query.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

using namespace vesk;
using namespace vesk::test;

namespace {

// Works: an internal code (primary) and an ISWC (unique), the title as
// fallback; holders: IPI and internal codes, the name as fallback.
const QString Filter =
    CsvFilter(Zone("W", "work",
                   {"workcode1=1 keytype=\"primary\" codetype=\"internal\" allowemptypkey=\"1\"",
                    "workcode2=2 keytype=\"unique\" codetype=\"ISWC\"", "title=3 keytype=\"fallback\""},
                   "<condition type=\"always\"/>")
              + Zone("S", "shareholder",
                     {"name=4", "shcode1=5 keytype=\"unique\" codetype=\"IPI\"",
                      "shcode2=6 keytype=\"unique\" codetype=\"internal\""}));

// The statement has to end in RETURNING with the new key as its first column, since only that cell
// is read. A text that is not a number becomes 0 and raises no error here.
int insert(db::Connection& c, const QString& sql)
{
    return c.exec(sql).text(0, 0).toInt();
}

} // namespace

// initTestCase runs once and fills the database; the tests only read from it. Each of them reads a
// line, builds its own matcher from the stored rows and compares the decision with the keys kept
// in the members.
class TestCatalogueMatchingDb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void workCodes_data();
    void workCodes();
    void workKeys();
    void titleStrategies_data();
    void titleStrategies();
    void holders_data();
    void holders();
    void codeTypesAreData();
    void unknownCacheTable();

private:
    std::unique_ptr<ConnectedDatabase> m_db;
    // The database assigns these keys, so the tests name works by title and translate the title
    // into a key when they run.
    int m_mer = 0, m_coda = 0, m_blues = 0, m_internal = 0;
    int m_company = 0, m_group = 0, m_tag = 0;
    int m_martin = 0, m_dupont = 0;
    int m_provider = 0, m_other = 0;
};

void TestCatalogueMatchingDb::initTestCase()
{
    m_db = std::make_unique<ConnectedDatabase>();
    db::Connection& c = *m_db->c;
    m_provider = insert(c, "INSERT INTO thirdparty (nom) VALUES ('Éditions du Large') RETURNING idthirdparty");
    m_other = insert(c, "INSERT INTO thirdparty (nom) VALUES ('Autre') RETURNING idthirdparty");
    m_company = insert(c, "INSERT INTO societes (nom) VALUES ('Vesk Music') RETURNING idsociete");
    // Each restricted title strategy is given exactly one work: LA MER belongs to the company,
    // Coda to the group and Blues carries the tag.
    m_mer = insert(
        c,
        QStringLiteral("INSERT INTO oeu (titrelong, idsociete) VALUES ('LA MER', %1) RETURNING idoeu").arg(m_company));
    m_coda = insert(c, "INSERT INTO oeu (titrelong) VALUES ('Coda') RETURNING idoeu");
    m_blues = insert(c, "INSERT INTO oeu (titrelong) VALUES ('Blues') RETURNING idoeu");
    // This work has no title. It must be found by code or key, and must not turn up among the
    // title candidates.
    m_internal = insert(c, "INSERT INTO oeu (titrelong) VALUES (NULL) RETURNING idoeu");
    // The stored codes are deliberately uneven: blanks and leading zeros, an ISWC without
    // provider, internal codes of two providers, and a CoCv code the filter does not ask for. Each
    // arg() fills the lowest number left, so the calls run from %1 to %5.
    c.exec(QStringLiteral("INSERT INTO codesoeuvres (idoeu, codetype, code, idthirdparty) VALUES "
                          "(%1, 'ISWC', 'T-0001', %3), (%2, 'ISWC', ' 00T-0002 ', NULL), "
                          "(%4, 'internal', '000451', %3), (%2, 'internal', '452', %5), (%1, 'CoCv', '999', NULL)")
               .arg(m_mer)
               .arg(m_coda)
               .arg(m_provider)
               .arg(m_internal)
               .arg(m_other));
    m_group = insert(c, "INSERT INTO groupes (nom) VALUES ('Import') RETURNING idgroupe");
    c.exec(QStringLiteral("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (%1, %2)").arg(m_group).arg(m_coda));
    m_tag = insert(c, "INSERT INTO tags (name, objecttype) VALUES ('Jazz', 'W') RETURNING idtag");
    c.exec(QStringLiteral("INSERT INTO taglinks (idtag, idoeu) VALUES (%1, %2)").arg(m_tag).arg(m_blues));
    m_martin = insert(c, "INSERT INTO ad (nom) VALUES ('MARTIN Lou') RETURNING idad");
    m_dupont = insert(c, "INSERT INTO ad (nom) VALUES ('DUPONT Jean') RETURNING idad");
    // The IPI has no provider, and the two internal codes belong to different ones. Only D-7 is
    // stored for the provider under which the tests build their cache.
    c.exec(QStringLiteral("INSERT INTO codesad (idad, codetype, code, idthirdparty) VALUES "
                          "(%1, 'IPI', '00123456790', NULL), (%2, 'internal', 'D-7', %3), (%1, 'internal', 'D-8', %4)")
               .arg(m_martin)
               .arg(m_dupont)
               .arg(m_provider)
               .arg(m_other));
}

void TestCatalogueMatchingDb::workCodes_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected"); // a work named by its title, or "none"
    // Stored as 000451 and read as 451: the stored code is cleaned like the one from the file.
    QTest::newRow("stored with leading zeros") << "451"
                                               << "internal";
    QTest::newRow("imported with leading zeros") << "0000451"
                                                 << "internal";
    // The stored " 00T-0002 " is trimmed and then loses its zeros. It has no provider either, so
    // an ISWC is not tied to the one given.
    QTest::newRow("stored with blanks and zeros") << ";T-0002"
                                                  << "Coda";
    QTest::newRow("any provider's ISWC") << ";T-0001"
                                         << "LA MER";
    // Code 452 exists for Coda, but the other provider gave it. Internal codes count only for the
    // provider passed to BuildCodesCache.
    QTest::newRow("another provider's internal code") << "452"
                                                      << "none";
    // 999 is stored as a CoCv code. The filter reads this column as an internal code and names no
    // CoCv field, so it is not found.
    QTest::newRow("a type the filter does not give") << "999"
                                                     << "none";
}

void TestCatalogueMatchingDb::workCodes()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    CatalogueRead r;
    QCOMPARE(r.read(Filter, {line}), PreImportOutcome::Read);
    CatalogueMatcher m;
    // The read has to come first: the cache is built for the code types that the filter gave to
    // the work fields.
    m.BuildCodesCache(*m_db->c, r.layout.work(), "oeu", m_provider);
    // A name missing from this table would yield 0, which is neither a work nor NoMatch, so a
    // misspelt expectation fails.
    const QHash<QString, int> works{{"internal", m_internal}, {"Coda", m_coda}, {"LA MER", m_mer}, {"none", NoMatch}};
    WorkMatchOptions o;
    o.titleStrategy = tsNoTitleMatch;
    QCOMPARE(m.DecideWork(r.layout, r.tables, 0, o, {}), works.value(expected));
}

void TestCatalogueMatchingDb::workKeys()
{
    // A file keyed by work key finds every work by its key, whatever its
    // codes; an unknown key is reported.
    CatalogueRead r;
    // Each line is one work known by its key alone. The second has a leading zero, which must not
    // matter, and the third is a key that was never inserted.
    QCOMPARE(r.read(CsvFilter(Zone("W", "work", {"workcode1=1 keytype=\"primary\" codetype=\"IDOEU\""})),
                    {QString::number(m_blues), "0" + QString::number(m_coda), "999999"}),
             PreImportOutcome::Read);
    CatalogueMatcher m;
    m.BuildCodesCache(*m_db->c, r.layout.work(), "oeu", m_provider);
    // All four works are present, including Blues, which has no code, and the one without a title.
    QCOMPARE(m.DictCacheCO.size(), 4);
    WorkMatchOptions o;
    o.titleStrategy = tsNoTitleMatch;
    QCOMPARE(m.DecideWork(r.layout, r.tables, 0, o, {}), m_blues);
    QCOMPARE(m.DecideWork(r.layout, r.tables, 1, o, {}), m_coda);
    QString unknown;
    QCOMPARE(m.DecideWork(r.layout, r.tables, 2, o, {}, &unknown), NoMatch);
    QCOMPARE(unknown, QString("999999"));
}

void TestCatalogueMatchingDb::titleStrategies_data()
{
    QTest::addColumn<int>("strategy");
    // The expected list is in sorted order, and the work with a NULL title is in none of them.
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all works") << 0 << QStringList{"Blues", "Coda", "LA MER"} << "la mer" << true << "LA MER";
    QTest::newRow("all works, case kept") << 0 << QStringList{"Blues", "Coda", "LA MER"} << "la mer" << false << "none";
    // Coda exists but does not belong to the company, so it was not loaded and cannot match.
    QTest::newRow("the company's") << 1 << QStringList{"LA MER"} << "Coda" << false << "none";
    QTest::newRow("the group's") << 2 << QStringList{"Coda"} << "Coda" << false << "Coda";
    QTest::newRow("the tag's") << 3 << QStringList{"Blues"} << "Blues" << false << "Blues";
    QTest::newRow("no title matching") << 4 << QStringList{} << "Coda" << false << "none";
}

void TestCatalogueMatchingDb::titleStrategies()
{
    QFETCH(int, strategy);
    QFETCH(QStringList, candidates);
    QFETCH(QString, title);
    QFETCH(bool, ignoreCase);
    QFETCH(QString, expected);
    CatalogueRead r;
    QCOMPARE(r.read(Filter, {";;" + title}), PreImportOutcome::Read);
    WorkMatchOptions o;
    o.titleStrategy = strategy;
    // Company, group and tag are all set for every strategy, which shows that each one uses only
    // its own: strategy 2 loads Coda alone although a company is given.
    o.company = m_company;
    o.group = m_group;
    o.tag = m_tag;
    o.ignoreCase = ignoreCase;
    o.manualMatch = mmNever;
    CatalogueMatcher m;
    m.BuildCodesCache(*m_db->c, r.layout.work(), "oeu", m_provider);
    // The options have to be complete before this call, as they decide which works are loaded.
    m.LoadWorksFallbackCache(*m_db->c, r.layout, o);
    QStringList keys;
    for (const WorkCandidate& c : m.candidates())
        keys << c.key;
    // Checking the candidates before the decision tells a loading error from a matching error.
    QCOMPARE(keys, candidates);
    const QHash<QString, int> works{{"Blues", m_blues}, {"Coda", m_coda}, {"LA MER", m_mer}, {"none", NoMatch}};
    QCOMPARE(m.DecideWork(r.layout, r.tables, 0, o, {}), works.value(expected));
}

void TestCatalogueMatchingDb::holders_data()
{
    QTest::addColumn<QString>("line"); // name;IPI;internal code
    QTest::addColumn<QString>("expected");
    // No holder is called X, so only the IPI can lead to MARTIN.
    QTest::newRow("IPI stored with its zeros") << "X;00123456790;"
                                               << "MARTIN";
    // For 001234567 the check digits are 90: the weighted sum 112 leaves 11 modulo 101, and 101 -
    // 11 is 90. With 91 the code is passed over and the name decides.
    QTest::newRow("wrong check digits, then the name") << "DUPONT Jean;00123456791;"
                                                       << "DUPONT";
    QTest::newRow("the provider's internal code") << "X;;D-7"
                                                  << "DUPONT";
    // D-8 is MARTIN's code, but from the other provider; X is no known name, so nothing is found.
    QTest::newRow("another provider's internal code") << "X;;D-8"
                                                      << "none";
    QTest::newRow("by name") << "MARTIN Lou;;"
                             << "MARTIN";
    QTest::newRow("unknown") << "ROSSI Marco;;"
                             << "none";
}

void TestCatalogueMatchingDb::holders()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    CatalogueRead r;
    QCOMPARE(r.read(Filter, {";;T;" + line}), PreImportOutcome::Read);
    CatalogueMatcher m;
    // "ad" selects the holder codes, and the level passed must be the holders' one, since its
    // fields give the code types.
    m.BuildCodesCache(*m_db->c, r.layout.shareholder(), "ad", m_provider);
    m.LoadHoldersFallbackCache(*m_db->c, r.layout);
    QCOMPARE(m.holdersFallback.value("MARTIN Lou"), m_martin);
    const QHash<QString, int> holders{{"MARTIN", m_martin}, {"DUPONT", m_dupont}, {"none", NoMatch}};
    QCOMPARE(m.DecideHolder(r.layout, r.tables, 0), holders.value(expected));
}

void TestCatalogueMatchingDb::codeTypesAreData()
{
    // A code type comes from the filter: a quote in it is a value, never a
    // piece of the statement.
    CatalogueRead r;
    // Read as part of a statement, this code type would close the bracket and add a condition that
    // is true for any row, and the cache would not stay empty.
    QCOMPARE(
        r.read(CsvFilter(Zone("W", "work", {"workcode1=1 keytype=\"primary\" codetype=\"x') OR ('1'='1\""})), {"451"}),
        PreImportOutcome::Read);
    CatalogueMatcher m;
    m.BuildCodesCache(*m_db->c, r.layout.work(), "oeu", m_provider);
    QVERIFY(m.DictCacheCO.isEmpty());
    // The table name picks the cache to fill, so the same code type is tried against the holder
    // codes too.
    m.BuildCodesCache(*m_db->c, r.layout.work(), "ad", m_provider);
    QCOMPARE(m.holderCodeCount(), 0);
}

void TestCatalogueMatchingDb::unknownCacheTable()
{
    CatalogueRead r;
    QCOMPARE(r.read(Filter, {"1"}), PreImportOutcome::Read);
    CatalogueMatcher m;
    try {
        m.BuildCodesCache(*m_db->c, r.layout.work(), "oeuvres", m_provider);
        // QFAIL records the failure and leaves the test, so a call that does not throw cannot pass
        // unnoticed.
        QFAIL("no failure");
    } catch (const EImporterException& e) {
        QCOMPARE(e.message(), QString("Table de cache inconnue : oeuvres"));
    }
}

VESK_TEST_MAIN(TestCatalogueMatchingDb)
#include "tst_catimport_matching_db.moc"
