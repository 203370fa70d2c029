// The shipped catalogue filter on a workbook written by LibreOffice, and the
// reading's bad inputs: wrong headers, a filter without work key, damaged
// workbooks, an interrupted read, refused filter options.
#include "CatalogueRead.h"

#include "testsupport/TestMain.h"

#include <QTime>

using namespace vesk;
using namespace vesk::test;

namespace {

// The macro must expand to a string literal, since it is joined to "/" at compile time.
QString data(const char* name)
{
    return QStringLiteral(VESK_CATIMPORT_DATA "/") + QLatin1String(name);
}
const QString ShippedFilter = QStringLiteral(VESK_FILTERS_SOURCE "/catalogue-tableur.veskcatalogfilter");

// A read of a workbook under the shipped filter.
struct WorkbookRead {
    // Members are initialised in declaration order, so layout and tables must stand before pre,
    // which is built from them.
    CatalogueLayout layout;
    CatalogueTables tables;
    CataloguePreImport pre{layout, tables};
    PreImportOutcome read(const QString& file, int maxLines = 0)
    {
        PreImportRequest r;
        r.fileName = file;
        r.filterFileName = ShippedFilter;
        r.filterName = QStringLiteral("Catalogue éditeur (tableur)");
        r.maxLines = maxLines;
        return pre.Run(r);
    }
};

// Flattens the chosen columns to one string per row, so that a whole table compares with a literal
// list. Empty cells keep their place between the bars: "4|454||Nocturne" has no workcode2. QTime
// cells are written as hh:mm:ss, the others as the table's own text.
QStringList rowsOf(const CatTable& t, const QList<int>& columns)
{
    QStringList rows;
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList v;
        for (int c : columns)
            v << (t.at(r, c).typeId() == QMetaType::QTime ? t.at(r, c).toTime().toString(u"hh:mm:ss") : t.text(r, c));
        rows << v.join(u'|');
    }
    return rows;
}

} // namespace

// Qt Test runs each private slot as a test. Each one builds its own reader, so no layout, table or
// log carries over from one to the next.
class TestCatalogueFixture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shippedFilterOnTheWorkbook();
    void firstLinesOnly();
    void headersNotFound();
    void worksWithoutKey();
    void damagedWorkbooks();
    void userAbort();
    void filterOptions();
    void societiesLookup();
};

void TestCatalogueFixture::shippedFilterOnTheWorkbook()
{
    WorkbookRead r;
    QCOMPARE(r.read(data("catalogue.xlsx")), PreImportOutcome::Read);
    QCOMPARE(r.pre.status, prsOk);
    QVERIFY(r.pre.log.contains(QStringLiteral("-1: Onglet : Catalogue")));
    QVERIFY2(r.pre.log.contains(QStringLiteral("2: En-têtes trouvés, zones: Oeuvres,Ayants droit,Parts,Chaîne 1,"
                                               "Chaîne 2,Territoires,Enregistrements")),
             qPrintable(r.pre.log.join(u'\n')));
    // duration keeps the cell as read and duree holds the parsed time. Coda's 0.00289351851851852
    // is a fraction of a day: times 86400 it gives 250 seconds, or 00:04:10. The text "3:25" is
    // expected to leave duree empty.
    const CatalogueTables& t = r.tables;
    // Codes cleaned, the three notations of durations, the sheet's name.
    QCOMPARE(rowsOf(t.vOeu, {Oeu::id, Oeu::workcode1, Oeu::workcode2, Oeu::title, Oeu::subtitle, Oeu::duration,
                             Oeu::duree, Oeu::interprete, Oeu::regdate, Oeu::Onglet}),
             (QStringList{
                 "1|451|T-034.524.680-1|La mer à boire|Version longue|00:03:25|00:03:25|Lou Marin|2019-03-14|Catalogue",
                 "2|452||Coda||0.00289351851851852|00:04:10|Lou Marin||Catalogue",
                 "3|453||Sans durée||3:25||||Catalogue", "4|454||Nocturne||0:04:10|00:04:10|||Catalogue"}));
    // Names composed, IPI numbers without their leading zeros.
    QCOMPARE(rowsOf(t.vAd, {Ad::idad, Ad::idoeu, Ad::name, Ad::shcode1, Ad::societede}),
             (QStringList{"1|1|ÉDITIONS DU LARGE|273547547|SACEM", "2|1|MARIN Lou|123456790|SACEM",
                          "3|1|DUPONT Jean|314159200|", "4|2|ÉDITIONS DU LARGE|273547547|",
                          "5|2|NORDLICHT MUSIKVERLAG|456789103|GEMA", "6|2|MARIN Lou|123456790|",
                          "7|3|ÉDITIONS DU LARGE|273547547|", "8|3|DURAND Anne||", "9|3|ROSSI Marco||",
                          "10|4|LEROY Paul||"}));
    // Chains from the chain keys (the writer of Coda split over its two
    // publishers' chains), shares of "Sans durée" brought to 100.
    QCOMPARE(rowsOf(t.vAdInOeu, {AdInOeu::id, AdInOeu::idoeu, AdInOeu::idad, AdInOeu::role, AdInOeu::chain,
                                 AdInOeu::perfowned, AdInOeu::mechowned}),
             (QStringList{"1|1|1|E|A|50|100", "2|1|2|A|A|25|0", "3|1|3|C|A|25|0", "4|2|4|E|A|20|50", "5|2|5|SE|B|20|50",
                          "6|2|6|C|A|30|0", "|2|6|C|B|30|0", "7|3|7|E||25|60", "8|3|8|A||25|20", "9|3|9|C||50|20",
                          "10|4|10|CA||100|100"}));
    // Link 6 has two chain keys, matching its two rows above: one with id 6 on chain A, one with
    // an empty id on chain B. Each carries 30 of performance, so Coda totals 20 + 20 + 30 + 30 =
    // 100.
    QCOMPARE(rowsOf(t.vAdChains, {AdChains::IdAdInOeu, AdChains::DirtyChain}),
             (QStringList{"2|P1", "3|P1", "6|P2", "6|P1"}));
    // Only publisher links have rows here, and the collected shares add up to 100 per work: link 1
    // alone for the first, 50 + 50 from links 4 and 5 for the second.
    QCOMPARE(rowsOf(t.vAdInTerr, {AdInTerr::idadinoeu, AdInTerr::tisn, AdInTerr::perfcoll, AdInTerr::mechcoll}),
             (QStringList{"1|2136|100|100", "4|2136|50|50", "5|276|50|50"}));
    QCOMPARE(rowsOf(t.vPhono, {Phono::idoeu, Phono::isrc, Phono::versiontitle, Phono::label}),
             (QStringList{"1|FRZ031900001|La mer à boire (radio)|Large", "4|FRZ031900002||"}));
    QVERIFY(t.vMessages.isEmpty());
    for (int w = 0; w < t.vOeu.rowCount(); ++w)
        QVERIFY(t.isRetained(w));
    // What the filter fills, with its keys.
    QStringList used;
    // Builds name/key type/code type for key fields and the bare name for others, as in
    // "workcode1/1/internal"; title has an empty code type, hence its trailing slash. The order of
    // levels, and of fields within a level, is part of what is compared.
    for (CatLevel level : {CatLevel::Work, CatLevel::Shareholder, CatLevel::ShInWork, CatLevel::ShInTerritory})
        for (const auto& f : r.layout.list(level))
            if (f->fused)
                used << f->fname
                            + (f->fKeyType != ktNone ? u'/' + QString::number(f->fKeyType) + u'/' + f->fCodeType
                                                     : QString());
    QCOMPARE(used, (QStringList{"title/3/", "subtitle", "interprete", "regdate", "duration", "workcode1/1/internal",
                                "workcode2/2/ISWC", "lastname", "firstname", "societede", "societedr", "shcode1/2/IPI",
                                "role", "dirtychain", "perfowned", "mechowned", "perfcoll", "mechcoll", "tisn"}));
    // Compares pointers: the fallback must be the layout's own title field, not a copy.
    QCOMPARE(r.layout.work().FallBackField, r.layout.work().find("title"));
}

void TestCatalogueFixture::firstLinesOnly()
{
    // Lines 0 to 6: the title, a blank line, the headers and the four lines
    // of the first two works.
    WorkbookRead r;
    // The limit counts sheet lines, not works: 7 less the 3 lines up to the headers leaves 4
    // catalogue lines. They give 4 holders, against 10 in the full read, and stopping there still
    // counts as Read.
    QCOMPARE(r.read(data("catalogue.xlsx"), 7), PreImportOutcome::Read);
    QCOMPARE(r.tables.vOeu.rowCount(), 2);
    QCOMPARE(r.tables.vAd.rowCount(), 4);
}

void TestCatalogueFixture::headersNotFound()
{
    // An English catalogue under the French filter.
    WorkbookRead r;
    QCOMPARE(r.read(data("catalogue_english.xlsx")), PreImportOutcome::Failed);
    QCOMPARE(r.pre.status, prsHeadersNotFound);
    // The message must appear once for the tab, not once for each line searched.
    QVERIFY2(r.pre.log.filter(QStringLiteral("Onglet Catalogue - En-têtes non trouvés")).size() == 1,
             qPrintable(r.pre.log.join(u'\n')));
    QVERIFY(r.pre.log.last().endsWith(QStringLiteral("En-têtes non trouvés")));
    QVERIFY(r.tables.vOeu.isEmpty());
}

void TestCatalogueFixture::worksWithoutKey()
{
    CatalogueRead r;
    // The code is a key of type "unique", which is neither primary nor fallback, and title has no
    // key type. The lines themselves are well formed, so the failure comes from the filter alone.
    QCOMPARE(r.read(CsvFilter(Zone("W", "work", {"workcode1=1 keytype=\"unique\"", "title=2"})), {"1;Un", "2;Deux"}),
             PreImportOutcome::Failed);
    QCOMPARE(r.pre.status, prsFatalError);
    QVERIFY2(r.pre.log.filter(QStringLiteral(": Fatal error : oeuvres n'ont aucune clé PRIMAIRE ou FALLBACK")).size()
                 == 1,
             qPrintable(r.pre.log.join(u'\n')));
    QVERIFY(r.tables.vOeu.isEmpty());
}

void TestCatalogueFixture::damagedWorkbooks()
{
    // Every cut of the workbook, and its bytes scrambled, end in a failure
    // or in some reading; none crashes.
    QFile f(data("catalogue.xlsx"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.xlsx"));
    int failures = 0, reads = 0;
    // QVERIFY returns from the function it stands in, here the lambda, so a failed check marks the
    // test as failed while the loop below goes on.
    auto attempt = [&](const QByteArray& bytes) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        // Closing flushes the buffered bytes; the reader opens the same path next and would
        // otherwise see a shorter file.
        out.close();
        WorkbookRead r;
        try {
            // A failure may come back as an outcome or as an exception; both are counted, and an
            // exception must also yield a text to show.
            r.read(path) == PreImportOutcome::Read ? ++reads : ++failures;
        } catch (const std::exception& e) {
            QVERIFY(!FailureText(e).isEmpty());
            ++failures;
        }
    };
    // The first cut, at 0, is an empty file; the next ones keep 173 bytes, 346, and so on.
    for (int cut = 0; cut < whole.size(); cut += 173)
        attempt(whole.left(cut));
    // An xlsx file is a ZIP archive with its directory at the end, so even one missing byte
    // damages the closing record.
    attempt(whole.left(whole.size() - 1));
    QByteArray scrambled = whole;
    // XOR with a non-zero mask changes every byte it touches.
    for (int i = 200; i < scrambled.size(); i += 211)
        scrambled[i] = char(scrambled[i] ^ 0x5A);
    attempt(scrambled);
    // Keeps the test from passing on an unreadable or tiny sample. With two attempts outside the
    // loop, 31 failures need at least 29 cuts, so a workbook of 4845 bytes or more.
    QVERIFY(failures > 30);
}

void TestCatalogueFixture::userAbort()
{
    WorkbookRead r;
    int events = 0;
    // The first 12 polls let the read go on and the 13th stops it, so the abort falls inside the
    // read. The result is Failed with its own status, unlike refused options, which give
    // Abandoned.
    r.pre.abortRequested = [&] { return ++events > 12; };
    QCOMPARE(r.read(data("catalogue.xlsx")), PreImportOutcome::Failed);
    QCOMPARE(r.pre.status, prsUserAbort);
    QVERIFY(r.pre.log.last().contains(QStringLiteral("Interruption utilisateur ligne")));
}

void TestCatalogueFixture::filterOptions()
{
    // The filter's options are offered only when asked for; refusing them
    // abandons the read silently.
    const QString filter =
        CsvFilter(Zone("W", "work", {"workcode1=1 keytype=\"primary\""}))
            .replace(QStringLiteral("<zones>"), QStringLiteral("<option name=\"Taux\" type=\"float\"/><zones>"));
    for (bool offered : {false, true}) {
        CatalogueRead r;
        r.request.filterOptions = offered;
        int asked = 0;
        // Returns false, a refusal, only when exactly one option was parsed. If the filter's
        // option were lost, the callback would accept, the read would go through and the Abandoned
        // check would fail.
        r.pre.askOptions = [&](TImporter& imp) {
            ++asked;
            return imp.Options.Count() != 1;
        };
        QCOMPARE(r.read(filter, {"1"}), offered ? PreImportOutcome::Abandoned : PreImportOutcome::Read);
        QCOMPARE(asked, offered ? 1 : 0);
        // A refusal must leave the tables empty; without the question the single line gives one
        // work.
        QCOMPARE(r.tables.vOeu.rowCount(), offered ? 0 : 1);
    }
}

void TestCatalogueFixture::societiesLookup()
{
    CatalogueRead r;
    // Maps society codes to names; 99, used in the second line below, is left out on purpose of
    // the check on unknown codes.
    r.request.societies = {{"58", "SACEM"}, {"35", "GEMA"}};
    // The first replace adds the holder zone, the second opens its societede field to hold the
    // lookup helper, so their order matters. The text sought must match what Zone writes for a
    // field without extra attributes, including the space before "/>"; otherwise nothing is
    // replaced and the codes stay as read.
    QCOMPARE(
        r.read(
            CsvFilter(Zone("W", "work", {"workcode1=1 keytype=\"primary\""}))
                .replace(QStringLiteral("</zones>"),
                         Zone("S", "shareholder", {"lastname=2", "societede=3"}) + QStringLiteral("</zones>"))
                .replace(
                    QStringLiteral("col=\"3\" />"),
                    QStringLiteral(
                        "col=\"3\"><helper type=\"lookup\" lookup=\"%sprd\" keep=\"1\" when=\"afterread\"/></field>")),
            {"1;MARTIN;58", "2;DUPONT;99"}),
        PreImportOutcome::Read);
    // Code 58 is replaced by its name, while 99 has no entry and comes through unchanged under
    // keep="1".
    QCOMPARE(r.tables.vAd.text(0, Ad::societede), QString("SACEM"));
    QCOMPARE(r.tables.vAd.text(1, Ad::societede), QString("99"));
}

// The class has Q_OBJECT inside a .cpp file, so the moc output has to be included here, after its
// declaration.
VESK_TEST_MAIN(TestCatalogueFixture)
#include "tst_catimport_fixture.moc"
