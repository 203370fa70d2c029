// The record layout declared to the import engine and what a read teaches
// it: the used fields, their key and code types, the fallback keys.
#include "CatalogueRead.h"

#include "testsupport/TestMain.h"

using namespace vesk;
using namespace vesk::test;

namespace {

// A change of workcode1 starts a new work, so "1;Un" and "2;Deux" give two. The code sits in
// column 1 and the title in column 2, though the title is listed first.
const QString WorkZone =
    Zone(QStringLiteral("W"), QStringLiteral("work"),
         {QStringLiteral("title=2"), QStringLiteral("workcode1=1 keytype=\"primary\" codetype=\"CoCv\"")},
         QStringLiteral("<condition type=\"change\" field=\"workcode1\"/>"));

} // namespace

// Tests that read a file build their own CatalogueRead, which holds the layout and tables the
// checks look at afterwards. Only levelsAndFieldsDeclared works without a read and calls
// DeclareImportSchema itself. Qt Test runs oneFallbackPerLevel once for each row of the _data slot
// of the same name.
class TestCatalogueLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void levelsAndFieldsDeclared();
    void everyLevelReachesItsTable();
    void onlyFilledFieldsAreUsed();
    void oneFallbackPerLevel_data();
    void oneFallbackPerLevel();
    void defaultFallbacks();
    void nothingLeaksFromOneReadToTheNext();
    void scoreKeyNeedsAScoreInTheSameZone();
};

void TestCatalogueLayout::levelsAndFieldsDeclared()
{
    TImporter imp;
    CatalogueLayout layout;
    CatalogueTables tables;
    // This row makes the isEmpty() check below mean something: declaring the schema has to empty a
    // table that was already filled.
    tables.vOeu.set(tables.vOeu.append(), Oeu::title, QStringLiteral("left from before"));
    layout.DeclareImportSchema(imp, tables);
    QVERIFY(tables.vOeu.isEmpty());
    QStringList levels;
    // Each level is written as name<parent, for example "shinwork<shareholder". A level without a
    // parent ends in a bare "<".
    for (TImpLevel* l : imp.Levels)
        if (l->fname != u"none") // the engine's own
            levels << l->fname + u'<' + (l->fParent ? l->fParent->fname : QString());
    // The comparison covers the order too: every parent stands before its children.
    QCOMPARE(levels, (QStringList{"work<", "shareholder<work", "shinwork<shareholder", "shchains<shinwork",
                                  "shinterritory<shinwork", "phono<work", "message<work", "shcomplement<work"}));
    // Every field is the importer's definition of its level; scratch fields
    // carry no column.
    for (int l = 0; l < CatLevelCount; ++l)
        for (const auto& f : layout.list(CatLevel(l))) {
            // The lookup by name must return the very definition the field holds. Two fields
            // sharing a name in different levels would fail here, since one name can lead to only
            // one definition.
            QVERIFY2(f->fFieldDef && imp.FieldDefs.findByName(f->fname) == f->fFieldDef, qPrintable(f->fname));
            QCOMPARE(f->fFieldDef->flevel, layout.level(CatLevel(l)));
            QCOMPARE(f->fFieldDef->fFieldLink != nullptr, f->hasColumn());
        }
    QVERIFY(!layout.work().find("skipwstr1")->hasColumn());
    // A field and its column may have different names; flink is the column number that joins them.
    QCOMPARE(tables.vPhono.columnName(layout.list(CatLevel::Phono).find("pinterprete")->flink), QString("interprete"));
    QCOMPARE(layout.work().find("album")->fFinalFieldName, QString("fromalbum"));
    QStringList globals;
    for (TImpGlobalField* g : imp.GlobalFields)
        if (g->fname.startsWith(u'g')) // beside the engine's own
            globals << g->fname;
    // The order counts, as the slots are reached by position: gstr2 is second here and is read as
    // globals[1] in everyLevelReachesItsTable.
    QCOMPARE(globals, (QStringList{"gstr1", "gstr2", "gstr3", "gint1", "gint2", "gint3", "gflt1", "gflt2", "gflt3",
                                   "gstr4", "gstr5", "gstr6", "gstr7"}));
}

void TestCatalogueLayout::everyLevelReachesItsTable()
{
    // One line gives a record of each level; the children carry their
    // parents' serial numbers, and a global set by the filter's script is
    // the window's slot.
    CatalogueRead r;
    // The replace() binds to the last Zone call only, so the script runs when the complement
    // record is posted. The zones together take columns 1 to 16 of the line, each column once.
    const QString filter = CsvFilter(
        WorkZone + Zone("S", "shareholder", {"name=3"}) + Zone("I", "shinwork", {"role=4", "perfowned=5"})
        + Zone("C", "shchains", {"scdirtychain=6"}) + Zone("T", "shinterritory", {"tisn=7", "perfcoll=8"})
        + Zone("P", "phono", {"isrc=9", "pinterprete=10"}) + Zone("M", "message", {"message=11", "msgdate=12"})
        + Zone("X", "shcomplement", {"shcomplinkfield=13", "shcomplinkvalue=14", "firstname-bis=15", "name-bis=16"})
              .replace(QStringLiteral("</zone>"),
                       QStringLiteral("<onpost>begin PutString('%gstr2', 'vu'); end.</onpost></zone>")));
    // The second line has another work code, so it opens a second work and the first one is
    // complete by then.
    QCOMPARE(r.read(filter, {"123;Titre;MARTIN;A;50;K1;250;40;FR1;Duo;Reçu;2024-02-01;name;MARTIN;Ana;Ana MARTIN",
                             "124;Autre"}),
             PreImportOutcome::Read);
    QCOMPARE(r.tables.vOeu.rowCount(), 2);
    // The holder was read as "MARTIN". The complement links on the field name with the value
    // MARTIN, finds that row and overwrites its name and first name.
    QCOMPARE(r.tables.vAd.text(0, Ad::name), QString("Ana MARTIN")); // from the complement row
    QCOMPARE(r.tables.vAd.text(0, Ad::firstname), QString("Ana"));
    // Serial numbers start at 1 and table rows at 0, so parent number 1 means row 0.
    QCOMPARE(r.tables.vAd.integer(0, Ad::idoeu), 1);
    QCOMPARE(r.tables.vAdInOeu.integer(0, AdInOeu::idad), 1);
    QCOMPARE(r.tables.vAdInOeu.real(0, AdInOeu::perfowned), 50.0);
    QCOMPARE(r.tables.vAdChains.integer(0, AdChains::IdAdInOeu), 1);
    QCOMPARE(r.tables.vAdChains.text(0, AdChains::DirtyChain), QString("K1"));
    QCOMPARE(r.tables.vAdInTerr.integer(0, AdInTerr::idadinoeu), 1);
    QCOMPARE(r.tables.vAdInTerr.integer(0, AdInTerr::tisn), 250);
    QCOMPARE(r.tables.vPhono.text(0, Phono::interprete), QString("Duo"));
    QCOMPARE(r.tables.vPhono.integer(0, Phono::idoeu), 1);
    QCOMPARE(r.tables.vMessages.at(0, Messages::detaildate).toDate(), QDate(2024, 2, 1));
    QVERIFY(r.tables.vshComp.isEmpty()); // emptied with its work
    QCOMPARE(r.layout.globals[1].toString(), QString("vu"));
}

void TestCatalogueLayout::onlyFilledFieldsAreUsed()
{
    CatalogueRead r;
    QCOMPARE(r.read(CsvFilter(WorkZone), {"1;Un", "2;Deux"}), PreImportOutcome::Read);
    QStringList used;
    for (int l = 0; l < CatLevelCount; ++l)
        for (const auto& f : r.layout.list(CatLevel(l)))
            if (f->fused)
                used << f->fname;
    // The names come in the order of the layout's lists, not in the order of the file's columns.
    QCOMPARE(used, (QStringList{"title", "workcode1"}));
    const TInternalField* code = r.work("workcode1");
    QCOMPARE(code->fKeyType, ktPrimary);
    QCOMPARE(code->fCodeType, QString("CoCv"));
    // The flag comes from the keytype="primary" of workcode1. The filter has no holder zone, so
    // the holders' flag stays false.
    QVERIFY(r.layout.workhasoneprimarykey);
    QVERIFY(!r.layout.shhasoneprimarykey);
    // The definitions of used fields outlive the importer; the others are
    // gone with it.
    QVERIFY(code->fFieldDef);
    QCOMPARE(code->fFieldDef->fname, QString("workcode1"));
    QVERIFY(!r.work("subtitle")->fFieldDef);
}

void TestCatalogueLayout::oneFallbackPerLevel_data()
{
    QTest::addColumn<QString>("zones");
    QTest::addColumn<QString>("failure");
    // Two different fields of one level marked as fallback stop the read. For works the expected
    // message names no fields, while for holders it lists them.
    QTest::newRow("two work fallbacks") << Zone(
        "W", "work",
        {"workcode1=1 keytype=\"primary\"", "title=2 keytype=\"fallback\"", "subtitle=3 keytype=\"fallback\""})
                                        << QString("Oeuvres: Un seul index Fallback autorisé");
    QTest::newRow("two holder fallbacks")
        << WorkZone + Zone("S", "shareholder", {"name=3 keytype=\"fallback\"", "aka=4 keytype=\"fallback\""})
        << QString("Ayants droit: Un seul index Fallback autorisé : name + aka");
    // The same field marked in two zones still counts as one fallback, so this read succeeds.
    QTest::newRow("one fallback in two zones")
        << Zone("W", "work", {"workcode1=1 keytype=\"primary\"", "title=2 keytype=\"fallback\""})
               + Zone("W2", "work", {"workcode1=3 keytype=\"primary\"", "title=4 keytype=\"fallback\""})
        << QString();
}

void TestCatalogueLayout::oneFallbackPerLevel()
{
    QFETCH(QString, zones);
    QFETCH(QString, failure);
    CatalogueRead r;
    // An empty failure text stands for a read that went through, which lets one comparison serve
    // the refused and the accepted filters.
    QCOMPARE(r.failure(CsvFilter(zones), {"1;T;X;Y"}), failure);
    if (failure.isEmpty())
        QCOMPARE(r.layout.work().FallBackField, r.work("title"));
}

void TestCatalogueLayout::defaultFallbacks()
{
    // Without a fallback key of their own, works fall back on the title and
    // holders on the name, although this filter fills neither.
    CatalogueRead r;
    QCOMPARE(r.read(CsvFilter(Zone("W", "work", {"workcode1=1 keytype=\"primary\""})
                              + Zone("S", "shareholder", {"lastname=2"})),
                    {"1;MARTIN"}),
             PreImportOutcome::Read);
    QCOMPARE(r.layout.work().FallBackField, r.work("title"));
    QCOMPARE(r.layout.shareholder().FallBackField, r.holder("name"));
    QVERIFY(!r.work("title")->fused);
    // The filter gives only a last name. The name is composed from it, so the default fallback key
    // has a value to work with.
    QCOMPARE(r.tables.vAd.text(0, Ad::name), QString("MARTIN"));
}

void TestCatalogueLayout::nothingLeaksFromOneReadToTheNext()
{
    // Both reads go through the same object; a fresh one for the second read would hide anything
    // left behind by the first.
    CatalogueRead r;
    QCOMPARE(
        r.read(CsvFilter(Zone("W", "work",
                              {"workcode1=1 keytype=\"primary\" codetype=\"ISWC\"", "subtitle=2 keytype=\"fallback\""})
                         + Zone("S", "shareholder", {"shcode1=3 keytype=\"unique\" codetype=\"IPI\""})),
               {"1;S;00123456790"}),
        PreImportOutcome::Read);
    QCOMPARE(r.layout.work().FallBackField, r.work("subtitle"));
    // This filter shares no field with the first one, so each setting checked below could only
    // come from the earlier read.
    QCOMPARE(r.read(CsvFilter(Zone("W", "work", {"workcode2=1 keytype=\"unique\"", "title=2 keytype=\"fallback\""})),
                    {"9;T"}),
             PreImportOutcome::Read);
    QCOMPARE(r.work("workcode1")->fKeyType, ktNone);
    QCOMPARE(r.work("workcode1")->fCodeType, QString());
    QVERIFY(!r.work("workcode1")->fused);
    QVERIFY(!r.holder("shcode1")->fused);
    QCOMPARE(r.layout.work().FallBackField, r.work("title"));
    // One row, not two: the work of the first read was removed before the second one was stored.
    QCOMPARE(r.tables.vOeu.rowCount(), 1);
    QVERIFY(r.tables.vAd.isEmpty());
}

void TestCatalogueLayout::scoreKeyNeedsAScoreInTheSameZone()
{
    CatalogueRead r;
    QCOMPARE(r.read(CsvFilter(Zone("W", "work", {"workcode1=1 keytype=\"primary\"", "score=2"})), {"1;5"}),
             PreImportOutcome::Read);
    // The primary key and the score stand in one zone, so workcode1 becomes the key by which
    // scores are compared.
    QCOMPARE(r.layout.scoreKeyField, r.work("workcode1"));
    QCOMPARE(r.read(CsvFilter(Zone("W", "work", {"workcode1=1 keytype=\"primary\" allowemptypkey=\"1\""})
                              + Zone("W2", "work", {"workcode2=2 keytype=\"unique\"", "score=3"})),
                    {"1;A;5"}),
             PreImportOutcome::Read);
    // Here the score shares its zone with a unique key, and the primary key stands in a zone
    // without a score. Neither qualifies, and the field found by the first read must be cleared.
    QVERIFY(!r.layout.scoreKeyField);
}

// The class with Q_OBJECT is declared in this source file, so its generated .moc has to be
// included at the end; without it the meta-object code is not built and the program does not link.
VESK_TEST_MAIN(TestCatalogueLayout)
#include "tst_catimport_layout.moc"
