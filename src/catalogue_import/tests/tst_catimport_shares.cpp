// The share-chain rows made for loading: which works give rows under each
// holders option, world and territory rows, the share boxes, the keys that
// link a holder's rows.
#include "CatalogueRead.h"

#include "catalogue_import/CatalogueShares.h"
#include "testsupport/TestMain.h"

using namespace vesk;
using namespace vesk::test;

namespace {

// Imported works, holders in works and their territory rows, as a read
// and the works phase of a validation leave them.
struct Catalogue {
    // The tables and the inputs must agree: work() and holder() fill both sides, writing rows in t
    // and the matching entries in in.dictIdoeu and in.holders. A test that needs them to disagree
    // edits one side afterwards.
    CatalogueTables t;
    ShareChainInputs in;

    Catalogue()
    {
        in.idimport = 7;
        // Each territory id is its tisn plus 1000, so a swap of the two loader columns would show.
        // Neither 2136 nor 999 has an entry: the first is taken as the world, the second makes the
        // fill fail.
        in.territoriesByTisn = {{250, 1250}, {276, 1276}, {380, 1380}};
    }
    void work(int id, int realidoeu, bool isnew, bool importthis = true, bool keepByScore = true)
    {
        const int r = t.vOeu.append();
        t.vOeu.set(r, Oeu::id, id);
        t.vOeu.set(r, Oeu::realidoeu, realidoeu);
        t.vOeu.set(r, Oeu::isnew, isnew);
        t.vOeu.set(r, Oeu::importthis, importthis);
        t.vOeu.set(r, Oeu::KeepByScore, keepByScore);
        // An unknown work, with realidoeu -1, gets no entry. When two rows share a realidoeu the
        // later one stands: works 1 and 2 both resolved to 100 leave 100 pointing to 2.
        if (realidoeu > 0)
            in.dictIdoeu.insert(realidoeu, id);
    }
    // A holder in a work, with its imported holder decided as realidad.
    int holder(int id, int work, int idad, int realidad, const QString& role, QVariant perf, QVariant mech,
               const QString& chain = {}, QVariant controlled = {})
    {
        const int r = t.vAdInOeu.append();
        t.vAdInOeu.set(r, AdInOeu::id, id);
        t.vAdInOeu.set(r, AdInOeu::idoeu, work);
        t.vAdInOeu.set(r, AdInOeu::idad, idad);
        t.vAdInOeu.set(r, AdInOeu::role, role);
        t.vAdInOeu.set(r, AdInOeu::perfowned, perf);
        t.vAdInOeu.set(r, AdInOeu::mechowned, mech);
        // The share follows the id, so a value in an expected row leads back to its holder: 30 can
        // only come from holder 3.
        t.vAdInOeu.set(r, AdInOeu::qpdepsacem, 10.0 * id);
        // Without a chain the cell stays null and shows as "-" under lettrage.
        if (!chain.isEmpty())
            t.vAdInOeu.set(r, AdInOeu::chain, chain);
        t.vAdInOeu.set(r, AdInOeu::controlled, controlled);
        // The entry is keyed by the imported idad, not by the id of the holder in the work. A
        // second call with the same idad would replace the realidad of the first.
        in.holders.insert(idad, {realidad, false, {}});
        return r;
    }
    void territory(int holderInWork, QVariant tisn, QVariant perfcoll, QVariant mechcoll)
    {
        // holderInWork is the id passed to holder(), not the idad and not the row number it
        // returns.
        const int r = t.vAdInTerr.append();
        t.vAdInTerr.set(r, AdInTerr::idadinoeu, holderInWork);
        t.vAdInTerr.set(r, AdInTerr::tisn, tisn);
        t.vAdInTerr.set(r, AdInTerr::perfcoll, perfcoll);
        t.vAdInTerr.set(r, AdInTerr::mechcoll, mechcoll);
    }
};

QString cell(const CatTable& t, int r, int c)
{
    // Null and zero must stay distinct: a null share shows as "-" and a share of zero as "0".
    // shareBoxes() has both in one row.
    return t.isNull(r, c) ? QStringLiteral("-") : t.text(r, c);
}

// idoeu idad role lettrage | perfowned mechowned perfcoll mechcoll qpdepsacem | idterritoire tisn | key
QStringList rowsOf(const CatTable& loader)
{
    // Rows keep the loader's order, so comparing the lists also checks that a holder's world row
    // comes before its territory rows.
    QStringList rows;
    for (int r = 0; r < loader.rowCount(); ++r) {
        QStringList v;
        for (int c : {Loader::idoeu, Loader::idad, Loader::role, Loader::lettrage})
            v << cell(loader, r, c);
        v << "|";
        for (int c : {Loader::perfowned, Loader::mechowned, Loader::perfcoll, Loader::mechcoll, Loader::qpdepsacem})
            v << cell(loader, r, c);
        v << "|" << cell(loader, r, Loader::idterritoire) << cell(loader, r, Loader::tisn) << "|"
          << cell(loader, r, Loader::tmpmatchparent);
        rows << v.join(u' ');
    }
    return rows;
}

QList<int> worksOf(const CatTable& loader)
{
    // Each work is listed once, at its first row. The number of holders or territories does not
    // change the result, but the order of the works does.
    QList<int> works;
    for (int r = 0; r < loader.rowCount(); ++r)
        if (!works.contains(loader.integer(r, Loader::idoeu)))
            works << loader.integer(r, Loader::idoeu);
    return works;
}

} // namespace

// The tests share no state: each builds its own Catalogue, or reads its own small file for the
// available sources, so they can run alone or in any order.
class TestCatalogueShares : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void worksUnderEachHoldersOption_data();
    void worksUnderEachHoldersOption();
    void worldAndTerritoryRows();
    void territoriesIgnored();
    void shareBoxes();
    void controlAndProvider();
    void oneImportedRowPerDatabaseWork();
    void failures();
    void interrupted();
    void availableSources();
};

void TestCatalogueShares::worksUnderEachHoldersOption_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QList<int>>("works");
    // Works 100 (new), 200 (matched, with a chain), 300 (matched, without).
    QTest::newRow("0: leave matched works alone") << 0 << QList<int>{100};
    QTest::newRow("1: replace this provider's rows") << 1 << QList<int>{100, 200, 300};
    QTest::newRow("2: replace every row") << 2 << QList<int>{100, 200, 300};
    // Work 200 is the one listed in worksWithCopyright, so option 3 passes over it. Work 100 is
    // new and gives rows under all four options.
    QTest::newRow("3: add when the work has no chain") << 3 << QList<int>{100, 300};
}

void TestCatalogueShares::worksUnderEachHoldersOption()
{
    QFETCH(int, option);
    QFETCH(QList<int>, works);
    Catalogue c;
    c.work(1, 100, true);
    c.work(2, 200, false);
    c.work(3, 300, false);
    c.work(4, 400, true, false);       // not imported
    c.work(5, 500, true, true, false); // not the best score
    c.work(6, -1, false);              // unknown work of a file keyed by work key
    // Each work has a holder, so one missing from the result was left out by its own state and not
    // for want of holders.
    for (int w = 1; w <= 6; ++w)
        c.holder(w, w, w, 10 + w, "E", 100, 100);
    c.in.worksWithCopyright = {200};
    ShareChainOptions o;
    o.holdersOption = option;
    QStringList messages;
    const CatTable loader = FillCopyrightLoader(c.t, c.in, o, {}, {}, [&](const QString& m) { messages << m; });
    QCOMPARE(worksOf(loader), works);
    // Skipping is silent here, even for work 6, which has no dictIdoeu entry. Only a work due for
    // loading is reported when its entry is missing, as failures() checks.
    QVERIFY(messages.isEmpty());
}

void TestCatalogueShares::worldAndTerritoryRows()
{
    // A holder collecting for the world and for two countries gives three
    // rows under one key; a holder without territory rows collects nothing.
    Catalogue c;
    c.work(1, 100, true);
    c.holder(1, 1, 1, 11, "E", 50, 100, "A");
    c.territory(1, 250, 40, 60);
    // The 50 and 100 of 2136 land on the holder's first row, the one without territory, although
    // the row for 250 was added earlier.
    c.territory(1, 2136, 50, 100);
    c.territory(1, 276, 30, 70);
    c.holder(2, 1, 2, 12, "C", 50, {}, "A");
    c.work(2, 200, true);
    c.holder(3, 2, 3, 13, "CA", 100, 100);
    c.territory(3, {}, 100, 100); // no territory: the world
    const CatTable loader = FillCopyrightLoader(c.t, c.in, ShareChainOptions{});
    // The key is the import number, then the position, counted from 1, of the holder's first row.
    // Holder 1 fills rows 1 to 3, so the next keys are 7-4 and 7-5. Owned shares and qpdepsacem
    // stand on the world row only; territory rows carry just the collected shares.
    QCOMPARE(rowsOf(loader), (QStringList{
                                 "100 11 E A | 50 100 50 100 10 | - - | 7-1",
                                 "100 11 E A | - - 40 60 - | 1250 250 | 7-1",
                                 "100 11 E A | - - 30 70 - | 1276 276 | 7-1",
                                 "100 12 C A | 50 - - - 20 | - - | 7-4",
                                 "200 13 CA - | 100 100 100 100 30 | - - | 7-5",
                             }));
    // parent is null even on territory rows: at this stage only the shared key ties them to their
    // world row.
    for (int r = 0; r < loader.rowCount(); ++r) {
        QCOMPARE(loader.integer(r, Loader::idimport), 7);
        QVERIFY(loader.isNull(r, Loader::parent));
        QVERIFY(loader.isNull(r, Loader::idcg));
        QVERIFY(loader.isNull(r, Loader::qpspecialsplitrate));
    }
}

void TestCatalogueShares::territoriesIgnored()
{
    Catalogue c;
    c.work(1, 100, true);
    c.holder(1, 1, 1, 11, "E", 50, 100);
    c.territory(1, 250, 40, 60);
    c.territory(1, 2136, 50, 100);
    ShareChainOptions o;
    o.ignoreTerritories = true;
    // The single row takes 40 and 60 from the row for 250, the first one added, not the 50 and 100
    // of 2136, and names no territory.
    QCOMPARE(rowsOf(FillCopyrightLoader(c.t, c.in, o)), (QStringList{"100 11 E - | 50 100 40 60 10 | - - | 7-1"}));
}

void TestCatalogueShares::shareBoxes()
{
    // Each box takes the source chosen for it; "Not assigned" leaves its
    // column empty in every row.
    Catalogue c;
    c.work(1, 100, true);
    c.holder(1, 1, 1, 11, "E", 50, 100);
    c.territory(1, 2136, 45, 90);
    c.holder(2, 1, 2, 12, "A", 50, 0);
    ShareChainOptions o;
    // Sources are matched to boxes by position, so moving an entry changes the column it fills.
    // Here they are crossed: perfowned receives mechowned's 100, mechowned receives perfowned's
    // 50, and mechcoll receives perfcoll's 45.
    o.sources = {ssNotAssigned, ssNotAssigned, ssNotAssigned, ssMechOwned,   ssPerfOwned,
                 ssNotAssigned, ssNotAssigned, ssPerfColl,    ssNotAssigned, ssDepSacem};
    const CatTable loader = FillCopyrightLoader(c.t, c.in, o);
    QCOMPARE(rowsOf(loader),
             (QStringList{"100 11 E - | 100 50 - 45 - | - - | 7-1", "100 12 A - | 0 50 - - - | - - | 7-2"}));
    // rowsOf() does not show this column. The last box sends qpdepsacem here, 10.0 times the id of
    // holder 1.
    QCOMPARE(loader.real(0, Loader::qpspecialsplitrate), 10.0);
    for (int col : {int(Loader::qpdrmsacem), int(Loader::qpphonosacem), int(Loader::syncowned), int(Loader::synccoll)})
        for (int r = 0; r < loader.rowCount(); ++r)
            QVERIFY(loader.isNull(r, col));
}

void TestCatalogueShares::controlAndProvider()
{
    Catalogue c;
    c.work(1, 100, true);
    c.holder(1, 1, 1, 11, "E", 100, 100, {}, false);
    c.holder(2, 1, 2, 12, "A", 0, 0);
    c.holder(3, 1, 3, 13, "C", 0, 0);
    c.in.holders[2].isControlled = true; // the stored holder's flag
    // The 0 is a row number in the table, which is holder 1.
    c.t.vAdInOeu.set(0, AdInOeu::IsCoPubManager, true);
    ShareChainOptions o;
    o.idthirdparty = 42;
    const CatTable loader = FillCopyrightLoader(c.t, c.in, o);
    QCOMPARE(loader.at(0, Loader::iscontrolled), QVariant(false)); // the file's own says
    QCOMPARE(loader.at(1, Loader::iscontrolled), QVariant(true));
    // Neither the file nor the stored holder settles it, so the cell is null rather than false.
    QVERIFY(loader.isNull(2, Loader::iscontrolled));
    QCOMPARE(loader.at(0, Loader::iscoedmanager), QVariant(true));
    QVERIFY(loader.isNull(1, Loader::iscoedmanager));
    for (int r = 0; r < 3; ++r)
        QCOMPARE(loader.integer(r, Loader::idthirdparty), 42);
    QVERIFY(FillCopyrightLoader(c.t, c.in, ShareChainOptions{}).isNull(0, Loader::idthirdparty));
}

void TestCatalogueShares::oneImportedRowPerDatabaseWork()
{
    // Two retained rows resolved to work 100: only the one recorded for the
    // work gives its holders.
    Catalogue c;
    c.work(1, 100, false);
    c.work(2, 100, false);
    c.holder(1, 1, 1, 11, "E", 100, 100);
    c.holder(2, 2, 2, 12, "SE", 100, 100);
    ShareChainOptions o;
    // Both works are matched, not new, so under option 0 neither would give rows and the choice
    // between them would not be tested.
    o.holdersOption = 2;
    QCOMPARE(rowsOf(FillCopyrightLoader(c.t, c.in, o)), (QStringList{"100 12 SE - | 100 100 - - 20 | - - | 7-1"}));
}

void TestCatalogueShares::failures()
{
    Catalogue c;
    c.work(1, 100, true);
    c.holder(1, 1, 1, 11, "E", 100, 100);
    // The work stays marked for import but loses its entry. It is reported and skipped, and the
    // fill goes on to work 200.
    c.in.dictIdoeu.remove(100);
    c.work(2, 200, true);
    c.holder(2, 2, 2, 12, "E", 100, 100);
    QStringList messages;
    const CatTable loader =
        FillCopyrightLoader(c.t, c.in, ShareChainOptions{}, {}, {}, [&](const QString& m) { messages << m; });
    QCOMPARE(messages, QStringList{"Erreur: 100 not found in DictIdOeu ! Signaler au support technique avec le "
                                   "fichier incriminé"});
    QCOMPARE(worksOf(loader), QList<int>{200});

    // An unknown territory, unlike a missing work, ends the whole fill with a Failure.
    c.territory(2, 999, 50, 50);
    try {
        FillCopyrightLoader(c.t, c.in, ShareChainOptions{});
        QFAIL("no failure");
    } catch (const Failure& e) {
        QCOMPARE(e.message(), QString("Unknown TisN : 999"));
    }
}

void TestCatalogueShares::interrupted()
{
    Catalogue c;
    for (int w = 1; w <= 4; ++w) {
        c.work(w, 100 * w, true);
        c.holder(w, w, w, 10 + w, "E", 100, 100);
    }
    QList<int> steps;
    const CatTable loader = FillCopyrightLoader(
        c.t, c.in, ShareChainOptions{},
        [&](int n, int max) {
            // A failed QCOMPARE returns from this lambda only, so the step would go unrecorded and
            // the later comparison of steps would fail too.
            QCOMPARE(max, 4);
            steps << n;
        },
        [&] { return steps.size() == 2; });
    // Interrupting throws nothing: the rows of the works already handled are returned.
    QCOMPARE(worksOf(loader), (QList<int>{100, 200}));
    // After the stop at 2 a closing call still reports the maximum, 4, so 3 does not appear.
    QCOMPARE(steps, (QList<int>{1, 2, 4}));
}

void TestCatalogueShares::availableSources()
{
    CatalogueRead r;
    // The numbers after "=" are columns of the file, while those in the expected list are source
    // keys: perfowned is read from column 5 but has key 4.
    QCOMPARE(r.read(CsvFilter(Zone("W", "work", {"workcode1=1 keytype=\"primary\""})
                              + Zone("I", "shinwork", {"role=2", "mechowned=3", "qpdrmsacem=4", "perfowned=5"})
                              + Zone("T", "shinterritory", {"synccoll=6", "perfcoll=7"})),
                    {"1;E;50;50;50;100;100"}),
             PreImportOutcome::Read);
    const QList<ShareSourceEntry> sources = AvailableShareSources(r.layout);
    QStringList shown;
    for (const ShareSourceEntry& s : sources)
        shown << QString::number(s.key) + u' ' + s.caption;
    // In the order of the lists, not of the filter.
    QCOMPARE(shown, (QStringList{"0 Not assigned", "4 Perf Owned", "5 Mech Owned", "2 DRM Sacem", "6 Perf Coll",
                                 "9 Sync Coll"}));
    // A wanted source is kept if the file offers it. The filter has no mechcoll, so that choice
    // falls back to "Not assigned".
    QCOMPARE(SelectShareSource(sources, ssPerfColl), int(ssPerfColl));
    QCOMPARE(SelectShareSource(sources, ssMechColl), int(ssNotAssigned));
}

VESK_TEST_MAIN(TestCatalogueShares)
#include "tst_catimport_shares.moc"
