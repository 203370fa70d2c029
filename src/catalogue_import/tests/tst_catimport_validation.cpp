// The validation of catalogues into a real database: the shipped workbook
// end to end with the rows of every table counted, a second import under
// each update option, interrupted and failing runs that leave the database
// as it was, and the rules of groups, updates and keys on small files.
#include "CatalogueRead.h"

#include "catalogue_import/CatalogueValidation.h"
#include "platform/db/Query.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QRegularExpression>

using namespace vesk;
using namespace vesk::test;

namespace {

const QString ShippedFilter = QStringLiteral(VESK_FILTERS_SOURCE "/catalogue-tableur.veskcatalogfilter");
const QString Workbook = QStringLiteral(VESK_CATIMPORT_DATA "/catalogue.xlsx");

const QStringList CountedTables{"imports",   "oeu", "codesoeuvres", "groupes",     "oegroupes",    "taglinks",
                                "subtitles", "ad",  "codesad",      "copyrightad", "importdetails"};

QMap<QString, int> countRows(ConnectedDatabase& db)
{
    QMap<QString, int> counts;
    for (const QString& t : CountedTables)
        counts[t] = db.scalar(QStringLiteral("SELECT count(*) FROM ") + t).toInt();
    return counts;
}

struct WorkbookRead {
    CatalogueLayout layout;
    CatalogueTables tables;
    CataloguePreImport pre{layout, tables};
    CatalogueMatcher matcher;
    bool read()
    {
        PreImportRequest r;
        r.fileName = Workbook;
        r.filterFileName = ShippedFilter;
        r.filterName = QStringLiteral("Catalogue éditeur (tableur)");
        return pre.Run(r) == PreImportOutcome::Read;
    }
};

int insert(db::Connection& c, const QString& sql)
{
    return c.exec(sql).text(0, 0).toInt();
}

} // namespace

class TestCatalogueValidation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void groupNames_data();
    void groupNames();
    void workbookEndToEnd();
    void secondImport_data();
    void secondImport();
    void interruptedOrFailing_data();
    void interruptedOrFailing();
    void tabsAndUpdateRules();
    void workKeyImport();
    void holdersCompletedOnly();

private:
    struct Setup {
        int provider = 0, other = 0, company = 0, tag = 0, groupType = 0;
    };
    Setup prepare(ConnectedDatabase& db);
    ValidationOptions options(const Setup& s) const;
};

void TestCatalogueValidation::groupNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("expected");
    QTest::newRow("windows path") << ""
                                  << "C:\\data\\cat.xlsx"
                                  << "A"
                                  << "ImportCat Catalogue cat - A";
    QTest::newRow("unix path") << ""
                               << "/home/x/cat.v2.xlsx"
                               << ""
                               << "ImportCat Catalogue cat.v2";
    QTest::newRow("no extension") << ""
                                  << "cat"
                                  << "N/A"
                                  << "ImportCat Catalogue cat";
    QTest::newRow("typed name") << "  Reprise  "
                                << "C:\\data\\cat.xlsx"
                                << "B"
                                << "Reprise - B";
}

void TestCatalogueValidation::groupNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, file);
    QFETCH(QString, tab);
    QFETCH(QString, expected);
    QCOMPARE(ValidationGroupName(ValidationGroupBaseName(typed, QStringLiteral("Catalogue"), file), tab), expected);
}

TestCatalogueValidation::Setup TestCatalogueValidation::prepare(ConnectedDatabase& db)
{
    db::Connection& c = *db.c;
    Setup s;
    s.provider = insert(c, "INSERT INTO thirdparty (nom) VALUES ('Éditions du Large') RETURNING idthirdparty");
    s.other = insert(c, "INSERT INTO thirdparty (nom) VALUES ('Autre') RETURNING idthirdparty");
    s.company = insert(c, "INSERT INTO societes (nom) VALUES ('Vesk Music') RETURNING idsociete");
    s.tag = insert(c, "INSERT INTO tags (name, objecttype) VALUES ('Import', 'W') RETURNING idtag");
    s.groupType =
        insert(c, "INSERT INTO typesgroupes (idtypegroupe, nom) VALUES (7, 'Catalogue') RETURNING idtypegroupe");
    c.exec("INSERT INTO territoires (tisn, nom) VALUES (276, 'Allemagne'), (250, 'France')");
    return s;
}

ValidationOptions TestCatalogueValidation::options(const Setup& s) const
{
    ValidationOptions o;
    o.filterName = QStringLiteral("Catalogue éditeur (tableur)");
    o.fileName = Workbook;
    o.company = s.company;
    o.provider = s.provider;
    o.groupType = s.groupType;
    o.tag = s.tag;
    o.updateWorks = uwNone;
    o.updateHolders = uhAddWhenNone;
    o.match.titleStrategy = tsNoTitleMatch;
    o.match.manualMatch = mmNever;
    return o;
}

void TestCatalogueValidation::workbookEndToEnd()
{
    ConnectedDatabase db;
    const Setup s = prepare(db);
    WorkbookRead r;
    QVERIFY(r.read());
    const QMap<QString, int> before = countRows(db);
    CatalogueValidation v(*db.c, r.layout, r.tables, r.matcher);
    v.Run(options(s));

    // Four works in one tab: four works, one group holding them, four tag
    // links, the subtitle of the first. Codes: the internal code of each
    // work and the ISWC of the first, then the ISRC of two recordings.
    // Holders: seven names (ÉDITIONS DU LARGE and MARIN Lou come back on
    // later works, found by their IPI number); three IPI codes, as the
    // number of DUPONT Jean fails its check digits. Chains: eleven holder
    // places, one of them with a territory of its own.
    QMap<QString, int> expected = before;
    expected["imports"] += 1;
    expected["oeu"] += 4;
    expected["groupes"] += 1;
    expected["oegroupes"] += 4;
    expected["taglinks"] += 4;
    expected["subtitles"] += 1;
    expected["codesoeuvres"] += 5 + 2;
    expected["ad"] += 7;
    expected["codesad"] += 3;
    expected["copyrightad"] += 12;
    QCOMPARE(countRows(db), expected);
    QCOMPARE(v.counts.worksCreated, 4);
    QCOMPARE(v.counts.holdersCreated, 7);
    QCOMPARE(v.counts.recordings, 2);

    // The import row, the works' columns, the group's name.
    QCOMPARE(db.scalar(QStringLiteral("SELECT concat_ws('|',itype,isubtype,nomfic,libelle,idthirdparty) FROM imports")),
             QStringLiteral("CATALOGUE|Principale|catalogue.xlsx|Catalogue éditeur (tableur)|%1").arg(s.provider));
    QCOMPARE(
        db.scalar(QStringLiteral("SELECT string_agg(concat_ws('|',titrelong,soustitre,interprete,duree,cocv,"
                                 "idsociete,idimport=%1),';' ORDER BY idoeu) FROM oeu")
                      .arg(v.idimport)),
        QStringLiteral("La mer à boire|Version longue|Lou Marin|00:03:25|451|%1|t;Coda|Lou Marin|00:04:10|452|%1|t;"
                       "Sans durée|453|%1|t;Nocturne|00:04:10|454|%1|t")
            .arg(s.company));
    QCOMPARE(db.scalar("SELECT string_agg(codetype || ':' || code, ',' ORDER BY codetype COLLATE \"C\", code) "
                       "FROM codesoeuvres"),
             QStringLiteral("ISRC:FRZ031900001,ISRC:FRZ031900002,ISWC:T-034.524.680-1,internal:451,internal:452,"
                            "internal:453,internal:454"));
    QCOMPARE(db.scalar("SELECT nom FROM groupes"),
             QStringLiteral("ImportCat Catalogue éditeur (tableur) catalogue - Catalogue"));
    QCOMPARE(db.scalar("SELECT string_agg(title,',') FROM subtitles"), QStringLiteral("Version longue"));
    // Holders: names, the society written as read, IPI in codecae.
    QCOMPARE(db.scalar("SELECT concat_ws('|',nom,societede,codecae) FROM ad WHERE nom='MARIN Lou'"),
             QStringLiteral("MARIN Lou|SACEM|123456790"));
    QCOMPARE(db.scalar("SELECT count(*) FROM ad WHERE nom='ÉDITIONS DU LARGE'"), QStringLiteral("1"));
    QCOMPARE(db.scalar(
                 "SELECT string_agg(a.nom || ':' || c.code, ',' ORDER BY c.code) FROM codesad c JOIN ad a USING(idad)"),
             QStringLiteral("MARIN Lou:123456790,ÉDITIONS DU LARGE:273547547,NORDLICHT MUSIKVERLAG:456789103"));
    QCOMPARE(db.scalar("SELECT COALESCE(codecae,'-') FROM ad WHERE nom='DUPONT Jean'"), QStringLiteral("-"));
    // Chains: the row for Germany hangs under the world row of its holder;
    // world rows have no parent; no mark is left from earlier runs.
    QCOMPARE(db.scalar("SELECT count(*) FROM copyrightad WHERE parent IS NOT NULL"), QStringLiteral("1"));
    QCOMPARE(
        db.scalar("SELECT concat_ws('|',c.tisn,p.tisn IS NULL,p.idad=c.idad,p.idoeu=c.idoeu,c.perfcoll,c.mechcoll) "
                  "FROM copyrightad c JOIN copyrightad p ON p.idcopyright=c.parent"),
        QStringLiteral("276|t|t|t|50|50"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM copyrightad WHERE idthirdparty=%1 AND idimport=%2")
                           .arg(s.provider)
                           .arg(v.idimport)),
             QStringLiteral("12"));
    // The ISRC codes with their recording's data.
    QCOMPARE(
        db.scalar("SELECT string_agg(concat_ws('|',code,titre,label,numpiste),';' ORDER BY code) FROM codesoeuvres "
                  "WHERE codetype='ISRC'"),
        QStringLiteral("FRZ031900001|La mer à boire (radio)|Large|0;FRZ031900002|0"));
    // The phases' times and the total.
    QCOMPARE(v.log.filter(QRegularExpression("^Phase [1-5] : \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$")).size(), 5);
    QVERIFY(v.log.last().startsWith(QStringLiteral("Total time : ")));
    // Each work's import number.
    QCOMPARE(v.DictIdoeu.size(), 4);
}

void TestCatalogueValidation::secondImport_data()
{
    QTest::addColumn<int>("updateWorks");
    QTest::addColumn<int>("updateHolders");
    QTest::addColumn<QString>("title");      // of the first work, renamed before
    QTest::addColumn<QString>("interprete"); // of the second, emptied before
    QTest::addColumn<int>("chainRows");      // after the second run
    QTest::addColumn<int>("newChainRows");   // of the second run
    // The stored title "Renamed" and the emptied performer of Coda; the
    // chain row of another provider added on the first work.
    QTest::newRow("leave works, keep chains") << 0 << 0 << "Renamed"
                                              << "" << 13 << 0;
    QTest::newRow("fill empty, replace provider's") << 1 << 1 << "Renamed"
                                                    << "Lou Marin" << 13 << 12;
    QTest::newRow("overwrite, replace all") << 2 << 2 << "La mer à boire"
                                            << "Lou Marin" << 12 << 12;
    QTest::newRow("fill empty, add when none") << 1 << 3 << "Renamed"
                                               << "Lou Marin" << 13 << 0;
}

void TestCatalogueValidation::secondImport()
{
    QFETCH(int, updateWorks);
    QFETCH(int, updateHolders);
    QFETCH(QString, title);
    QFETCH(QString, interprete);
    QFETCH(int, chainRows);
    QFETCH(int, newChainRows);
    ConnectedDatabase db;
    const Setup s = prepare(db);
    {
        WorkbookRead r;
        QVERIFY(r.read());
        CatalogueValidation(*db.c, r.layout, r.tables, r.matcher).Run(options(s));
    }
    db.c->exec("UPDATE oeu SET titrelong='Renamed' WHERE titrelong='La mer à boire'");
    db.c->exec("UPDATE oeu SET interprete=NULL WHERE titrelong='Coda'");
    db.c->exec(QStringLiteral("INSERT INTO copyrightad (idoeu, idad, role, idthirdparty) SELECT idoeu, NULL, 'E', %1 "
                              "FROM oeu WHERE titrelong='Renamed'")
                   .arg(s.other));
    const QMap<QString, int> before = countRows(db);

    WorkbookRead r;
    QVERIFY(r.read());
    ValidationOptions o = options(s);
    o.updateWorks = updateWorks;
    o.updateHolders = updateHolders;
    CatalogueValidation v(*db.c, r.layout, r.tables, r.matcher);
    v.Run(o);

    // Nothing new but the run's import row and its (empty) group: holders
    // without a code are found by their name.
    QMap<QString, int> expected = before;
    expected["imports"] += 1;
    expected["groupes"] += 1;
    expected["copyrightad"] = chainRows;
    QCOMPARE(countRows(db), expected);
    QCOMPARE(v.counts.worksCreated, 0);
    QCOMPARE(v.counts.workCodes, 0);
    QCOMPARE(v.counts.holderCodes, 0);
    QCOMPARE(v.counts.recordings, 0);
    QCOMPARE(v.counts.groupLinks, 0);
    QCOMPARE(v.counts.tagLinks, 0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM copyrightad WHERE idimport=%1").arg(v.idimport)).toInt(),
             newChainRows);
    QCOMPARE(db.scalar("SELECT titrelong FROM oeu WHERE cocv='451'"), title);
    QCOMPARE(db.scalar("SELECT COALESCE(interprete,'') FROM oeu WHERE cocv='452'"), interprete);
    // The other provider's row stays unless all chains are replaced.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM copyrightad WHERE idthirdparty=%1").arg(s.other)),
             QString::number(updateHolders == uhReplaceAll ? 0 : 1));
    // Tags are linked once per work.
    QCOMPARE(db.scalar("SELECT count(DISTINCT idoeu)=count(*) FROM taglinks"), QStringLiteral("t"));
}

void TestCatalogueValidation::interruptedOrFailing_data()
{
    QTest::addColumn<int>("interruptAt"); // progress calls before the interruption; 0 for none
    QTest::addColumn<bool>("unknownTerritory");
    QTest::addColumn<QString>("failure");
    QTest::newRow("interrupted in the works") << 2 << false << "Interruption utilisateur";
    QTest::newRow("interrupted in the holders") << 7 << false << "Interruption utilisateur";
    QTest::newRow("territory missing in the chains") << 0 << true << "276";
}

void TestCatalogueValidation::interruptedOrFailing()
{
    QFETCH(int, interruptAt);
    QFETCH(bool, unknownTerritory);
    QFETCH(QString, failure);
    ConnectedDatabase db;
    const Setup s = prepare(db);
    {
        // A first import whose chains the second would replace.
        WorkbookRead r;
        QVERIFY(r.read());
        CatalogueValidation(*db.c, r.layout, r.tables, r.matcher).Run(options(s));
    }
    if (unknownTerritory)
        db.c->exec("DELETE FROM territoires WHERE tisn=276");
    db.c->exec("UPDATE oeu SET titrelong=NULL WHERE cocv='452'");
    const QMap<QString, int> before = countRows(db);
    const QString chainsBefore =
        db.scalar("SELECT string_agg(idcopyright::text,',' ORDER BY idcopyright) FROM copyrightad");

    WorkbookRead r;
    QVERIFY(r.read());
    ValidationOptions o = options(s);
    o.updateWorks = uwOverwrite;
    o.updateHolders = uhReplaceAll;
    int calls = 0;
    ValidationHooks hooks;
    hooks.progress = [&](int, int, int) { ++calls; };
    hooks.interrupted = [&] { return interruptAt > 0 && calls >= interruptAt; };
    CatalogueValidation v(*db.c, r.layout, r.tables, r.matcher);
    QString caught;
    try {
        v.Run(o, hooks);
    } catch (const std::exception& e) {
        caught = FailureText(e);
    }
    QVERIFY2(caught.contains(failure), qPrintable(caught));
    QVERIFY(!db.c->inTransaction());
    QCOMPARE(countRows(db), before);
    QCOMPARE(db.scalar("SELECT string_agg(idcopyright::text,',' ORDER BY idcopyright) FROM copyrightad"), chainsBefore);
    QCOMPARE(db.scalar("SELECT titrelong IS NULL FROM oeu WHERE cocv='452'"), QStringLiteral("t"));
    QVERIFY(v.log.last().startsWith(QStringLiteral("Total time : ")));
    // The audit trail is back on for the session.
    QCOMPARE(db.scalar("SELECT COALESCE(current_setting('myvars.skipaudit', true), '')") == u"TRUE", false);
    // A run after the failure starts again from the same tables.
    if (unknownTerritory)
        db.c->exec("INSERT INTO territoires (tisn, nom) VALUES (276, 'Allemagne')");
    CatalogueValidation(*db.c, r.layout, r.tables, r.matcher).Run(o);
    QCOMPARE(db.scalar("SELECT titrelong FROM oeu WHERE cocv='452'"), QStringLiteral("Coda"));
}

void TestCatalogueValidation::tabsAndUpdateRules()
{
    ConnectedDatabase db;
    const Setup s = prepare(db);
    db::Connection& c = *db.c;
    // An identified work with an empty title and a date, another with a
    // title and another company.
    const int other = insert(c, "INSERT INTO societes (nom) VALUES ('Autre') RETURNING idsociete");
    const int empty = insert(c, QStringLiteral("INSERT INTO oeu (titrelong, datedepotsacem, idsociete) VALUES ('', "
                                               "'2001-02-03', %1) RETURNING idoeu")
                                    .arg(other));
    const int titled = insert(c, "INSERT INTO oeu (titrelong) VALUES ('Gardé') RETURNING idoeu");
    c.exec(QStringLiteral("INSERT INTO codesoeuvres (idoeu, codetype, code, idthirdparty) VALUES "
                          "(%1,'internal','10',%3),(%2,'internal','11',%3)")
               .arg(empty)
               .arg(titled)
               .arg(s.provider));
    CatalogueRead r;
    const QString filter = CsvFilter(Zone("W", "work",
                                          {"workcode1=1 keytype=\"primary\" codetype=\"internal\"", "title=2",
                                           "workcode2=3 keytype=\"unique\" codetype=\"ISWC\""}));
    QCOMPARE(r.read(filter, {"10;Titre A;T-1", "11;Titre B;T-1", "12;Nouvelle;T-2", "13;Encore;", "12;Nouvelle bis;",
                             "14;Sans onglet;"}),
             PreImportOutcome::Read);
    // The tabs the rows came from, a registration date on the first.
    const QStringList tabs{"A", "A", "B", "A", "A", "N/A"};
    for (int w = 0; w < tabs.size(); ++w)
        r.tables.vOeu.set(w, Oeu::Onglet, tabs.at(w));
    r.tables.vOeu.set(0, Oeu::regdate, QDate(2020, 1, 1));
    ValidationOptions o = options(s);
    o.fileName = QStringLiteral("C:\\data\\cat.csv");
    o.filterName = QStringLiteral("Catalogue");
    o.updateWorks = uwEmptyOnly;
    o.tagNewWorksOnly = false;
    CatalogueMatcher matcher;
    CatalogueValidation v(c, r.layout, r.tables, matcher);
    v.Run(o);
    // Tabs A, A, B, A, A, N/A: four groups; only new works join them, so
    // the first stays empty.
    QCOMPARE(
        db.scalar("SELECT string_agg(g.nom || ':' || (SELECT count(*) FROM oegroupes og WHERE og.idgroupe=g.idgroupe),"
                  "',' ORDER BY idgroupe) FROM groupes g"),
        QStringLiteral("ImportCat Catalogue cat - A:0,ImportCat Catalogue cat - B:1,ImportCat Catalogue cat - A:1,"
                       "ImportCat Catalogue cat:1"));
    // The empty title is filled, the stored title and date kept, the
    // company replaced in both.
    QCOMPARE(db.scalar(QStringLiteral(
                           "SELECT concat_ws('|',titrelong,datedepotsacem::date,idsociete) FROM oeu WHERE idoeu=%1")
                           .arg(empty)),
             QStringLiteral("Titre A|2001-02-03|%1").arg(s.company));
    QCOMPARE(db.scalar(QStringLiteral("SELECT concat_ws('|',titrelong,idsociete) FROM oeu WHERE idoeu=%1").arg(titled)),
             QStringLiteral("Gardé|%1").arg(s.company));
    // The ISWC T-1 of two rows is loaded once, on the first work; the
    // fifth row finds the work the third created by its code.
    QCOMPARE(db.scalar("SELECT string_agg(idoeu::text,',') FROM codesoeuvres WHERE code='T-1'"),
             QString::number(empty));
    QCOMPARE(db.scalar("SELECT count(*) FROM oeu WHERE titrelong LIKE 'Nouvelle%'"), QStringLiteral("1"));
    QCOMPARE(v.counts.worksCreated, 3);
    // Every work of the file tagged once.
    QCOMPARE(db.scalar("SELECT count(*) FROM taglinks"), QStringLiteral("5"));
}

void TestCatalogueValidation::workKeyImport()
{
    // The first row carries a work key: a later unknown row is reported
    // and not created, even without a key.
    ConnectedDatabase db;
    const Setup s = prepare(db);
    const int known = insert(*db.c, "INSERT INTO oeu (titrelong) VALUES ('Connue') RETURNING idoeu");
    CatalogueRead r;
    QCOMPARE(
        r.read(CsvFilter(Zone("W", "work",
                              {"workcode1=1 keytype=\"primary\" codetype=\"IDOEU\" allowemptypkey=\"1\"", "title=2"})),
               {QStringLiteral("%1;Connue").arg(known), "999999;Inconnue", ";Sans clé"}),
        PreImportOutcome::Read);
    CatalogueMatcher matcher;
    CatalogueValidation v(*db.c, r.layout, r.tables, matcher);
    v.Run(options(s));
    QCOMPARE(db.scalar("SELECT count(*) FROM oeu"), QStringLiteral("1"));
    QCOMPARE(v.log.filter(QStringLiteral("Oeuvre inconnue : ")),
             (QStringList{"Oeuvre inconnue : 999999", "Oeuvre inconnue : "}));
    QCOMPARE(r.tables.vOeu.integer(1, Oeu::realidoeu), -1);
}

void TestCatalogueValidation::holdersCompletedOnly()
{
    ConnectedDatabase db;
    const Setup s = prepare(db);
    db::Connection& c = *db.c;
    c.exec("INSERT INTO sprd (idsprd, name) VALUES (58, 'SACEM')");
    const int martin =
        insert(c, "INSERT INTO ad (nom, firstname, codecle, codecae) VALUES ('MARTIN', NULL, 'K1', '000') "
                  "RETURNING idad");
    c.exec(QStringLiteral("INSERT INTO codesad (idad, codetype, code) VALUES (%1, 'IPI', '123456790')").arg(martin));
    const QString filter =
        CsvFilter(Zone("W", "work", {"workcode1=1 keytype=\"primary\" codetype=\"internal\"", "title=2"})
                  + Zone("S", "shareholder",
                         {"lastname=3", "firstname=4", "shcode1=5 keytype=\"unique\" codetype=\"IPI\"",
                          "shcode2=6 keytype=\"unique\" codetype=\"CoAd\"", "societede=7"}));
    const QStringList lines{"1;Un;MARTIN;Lou;123456790;K2;58", "2;Deux;NEUF;Ana;456789103;;ABC",
                            "3;Trois;NEUF;Ana;456789103;;0"};
    for (int updateWorks : {uwNone, uwEmptyOnly}) {
        c.exec(QStringLiteral("UPDATE ad SET firstname=NULL, codecle='K1', codecae='000', societede=NULL WHERE idad=%1")
                   .arg(martin));
        CatalogueRead r;
        QCOMPARE(r.read(filter, lines), PreImportOutcome::Read);
        ValidationOptions o = options(s);
        o.updateWorks = updateWorks;
        o.updateHolders = uhReplaceProvider;
        CatalogueMatcher matcher;
        CatalogueValidation v(c, r.layout, r.tables, matcher);
        v.Run(o);
        // The empty first name and society are filled; the codes follow
        // the works option.
        QCOMPARE(db.scalar(QStringLiteral(
                               "SELECT concat_ws('|',nom,firstname,societede,codecle,codecae) FROM ad WHERE idad=%1")
                               .arg(martin)),
                 updateWorks == uwNone ? QStringLiteral("MARTIN|Lou|SACEM|K1|000")
                                       : QStringLiteral("MARTIN|Lou|SACEM|K2|123456790"));
        // Two rows with the same new IPI: one holder, one code.
        if (updateWorks == uwNone) {
            QCOMPARE(db.scalar("SELECT concat_ws('|',count(*),min(societede)) FROM ad WHERE lastname='NEUF'"),
                     QStringLiteral("1|ABC"));
            QCOMPARE(db.scalar("SELECT count(*) FROM codesad WHERE code='456789103'"), QStringLiteral("1"));
        }
    }
}

VESK_TEST_MAIN(TestCatalogueValidation)
#include "tst_catimport_validation.moc"
