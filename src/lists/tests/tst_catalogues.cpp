// The works and royalty-lines catalogues: their entries and caption keys,
// every field run on a database with the schema, the computed fields, and
// the contract made from a work's rates.
#include "lists/dbRights.h"
#include "lists/dbWorks.h"
#include "platform/db/Query.h"
#include "platform/i18n/Translations.h"
#include "shell/Utils_Registry.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QTest>

using namespace vesk;

namespace {

// Columns a template may name although the works catalogue has no entry for them. The literals are
// joined before the split, so each line but the last must end with one blank: without it two names
// would merge, and a double blank would give an empty name.
const QStringList WorkColumnsWithoutEntry =
    QStringLiteral(
        "benefcontrat catalogue compte contratarrangeur contratarrangeurdetail contratcoedlicences contratcoedsoused "
        "contratcondpart1 contratcondpart2 contratcondpartmemo contratdroitsetranger contratfragmentation "
        "contratgeneral "
        "datecontrat datecrea datedernierdeczeroformat datederniereventeformat datefincontrat depotsacem domainepublic "
        "duree "
        "formatdejafabrique formatstock fraisengages genre genreinstru idcontrat infosdecl1 infosdecl2 lyrics natsacem "
        "nomauteurs notes_soused notesdecompte repipi1 repipi2 repipi3 repnom1 repnom2 repnom3 reprole1 reprole2 "
        "reprole3 "
        "reversexcept souscatalogue tags")
        .split(u' ');

} // namespace

// The tests share one database, filled by initTestCase, and Qt Test runs the slots in the order
// they are declared. Rows a test adds stay for the later ones, so exact row counts depend on what
// ran before.
class TestCatalogues : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after m_db so that it is destroyed first: the connection goes before the database
    // it belongs to.
    std::unique_ptr<db::Connection> m_conn;

    // Gives the first column of the first row, or a null QVariant when no row comes back, which
    // toInt() turns into 0. It also runs the INSERT and UPDATE statements of these tests; they end
    // in RETURNING so that open() has a result set to read.
    QVariant scalar(const QString& sql)
    {
        db::Query q(*m_conn, sql);
        q.open();
        return q.isEmpty() ? QVariant() : q.value(0);
    }
    // Each call makes a new template and returns its id, so tests never share a field list. The
    // one argument fills both %1 marks: main table and virtual table name are the same here.
    int addTemplate(const QString& maintable, const QStringList& names)
    {
        const int id = scalar(QStringLiteral("INSERT INTO listtemplates(name,maintable,virtualtablename) "
                                             "VALUES ('t','%1','%1') RETURNING idlisttemplate")
                                  .arg(maintable))
                           .toInt();
        for (const QString& f : names) {
            db::Query l(*m_conn, QStringLiteral("INSERT INTO ltfields(idlisttemplate,fieldname) VALUES (:id,:f)"));
            l.setParam("id", id);
            l.setParam("f", f);
            l.exec();
        }
        return id;
    }
    // The helper's state belongs to the class, not to the frame, so it is reset before every
    // setup; otherwise one list's build could affect the next. The parameter hl1idgr is bound to
    // 0, the value under which worksComputed expects list_highlight1 to be false.
    void setupWorks(TfrmSmartList& frame, int id)
    {
        TSmartListHelper_Works::Reset();
        frame.SetupList(
            id, CreateSLTable_Works(), QStringLiteral("o"), RegistryPrefix, TSmartListHelper_Works::AddFieldCallback,
            [](TfrmSmartList& s) { s.AddParam(QStringLiteral("hl1idgr"), 0); }, {}, {}, {}, QStringLiteral("dbWorks"),
            {}, false);
    }
    // The alias "r" given here is the one rightsDerived looks for in the text of the join.
    void setupRights(TfrmSmartList& frame, int id)
    {
        frame.SetupList(id, CreateSLTable_Rights(), QStringLiteral("r"), RegistryPrefix,
                        TSmartListHelper_Rights::AddFieldCallback, {}, {}, {}, {}, QStringLiteral("dbRights"), {},
                        false);
    }
    // The value of a column in the row whose key is `key`.
    static QVariant cell(TfrmSmartList& frame, const QString& keyField, const QVariant& key, const QString& field)
    {
        // Searches the rows from the top and stops at the first whose key equals `key`, so the key
        // field must be unique in the list for the answer to be certain.
        db::Query& q = frame.qList();
        const int k = q.fieldNo(keyField), c = q.fieldNo(field);
        for (int r = 0; r < q.rowCount(); ++r)
            if (q.valueAt(r, k) == key)
                return q.valueAt(r, c);
        // A text rather than a null, so that a missing row fails the tests that expect a null cell
        // instead of passing them.
        return QStringLiteral("<no row>");
    }
    // Ids are generated by the database, so tests name works by title and look the id up. An
    // unknown title gives 0. The title is put between quotes as it is, so it must not contain an
    // apostrophe.
    int work(const QString& title) { return scalar("SELECT idoeu FROM oeu WHERE titrelong='" + title + "'").toInt(); }

private Q_SLOTS:
    void initTestCase();
    void worksEntries();
    void worksEveryFieldRuns();
    void worksComputed_data();
    void worksComputed();
    void worksCwrPiecesOncePerBuild_data();
    void worksCwrPiecesOncePerBuild();
    void rightsEntries();
    void rightsEveryFieldRuns();
    void rightsDerived();
    void contractFromWork_data();
    void contractFromWork();
};

// Qt Test runs this once, before the other slots. The rows are chosen for the cases in
// worksComputed_data, so a change here must be matched there.
void TestCatalogues::initTestCase()
{
    RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
    m_db = std::make_unique<test::FreshDatabase>();
    m_conn = m_db->connect();
    scalar(QStringLiteral(
        "INSERT INTO thirdparty(nom) VALUES ('Alpha Ed'),('Beta Soc'),('Gamma Rec') RETURNING idthirdparty"));
    // Four works, one for each mix of distribution names: none, first only, second only, both. The
    // lyrics are a real text, blanks only, or NULL.
    scalar(QStringLiteral("INSERT INTO oeu(titrelong,lyrics,repnom1,repnom2) VALUES "
                          "('Paroles','la la',NULL,NULL),('Blancs','   ','Ana',NULL),('Rien',NULL,NULL,'Bob'),"
                          "('Trois',NULL,'Ana','Bob') RETURNING idoeu"));
    // Only Paroles has an ISRC code. Blancs has a code of another type, so a test for just any
    // code would wrongly pass it.
    scalar(
        QStringLiteral("INSERT INTO codesoeuvres(idoeu,codetype,code) SELECT idoeu,'ISRC','FR1' FROM oeu "
                       "WHERE titrelong='Paroles' UNION ALL SELECT idoeu,'ISWC','T1' FROM oeu WHERE titrelong='Blancs' "
                       "RETURNING idcodeoeuvre"));
    // Acknowledgements: Paroles refused then accepted by Alpha, refused by
    // Beta; Blancs only "RA" or empty.
    scalar(QStringLiteral(
        "INSERT INTO importdetails(idoeu,idimport,idthirdparty,ackcode) "
        "SELECT o.idoeu, v.imp, t.idthirdparty, v.code FROM (VALUES ('Paroles',1,'Alpha Ed','RJ'),"
        "('Paroles',2,'Alpha Ed','AS'),('Paroles',1,'Beta Soc','CO'),('Blancs',3,'Alpha Ed','RA'),"
        "('Blancs',4,'Beta Soc',''),('Trois',1,'Gamma Rec','AC'),('Trois',2,'Gamma Rec','XX')) v(titre,imp,tiers,code) "
        "JOIN oeu o ON o.titrelong=v.titre JOIN thirdparty t ON t.nom=v.tiers RETURNING idimportdetail"));
}

void TestCatalogues::worksEntries()
{
    const TSLTable t = CreateSLTable_Works();
    QCOMPARE(t.size(), 28);
    int keys = 0;
    for (const TSLField& f : t) {
        keys += f.primarykey ? 1 : 0;
        // No works entry is forced into the list, and none names a field that disables,
        // highlights, greys out or marks a line.
        QVERIFY(!f.alwaysincluded && f.disableline_fieldname.isEmpty() && f.highlightline_fieldname.isEmpty()
                && f.greyoutitem_fieldname.isEmpty() && f.erroritem_fieldname.isEmpty());
    }
    QCOMPARE(keys, 1);
    QVERIFY(t.value("idoeu").primarykey);
    QCOMPARE(t.value("titrelong").descr_long, QStringLiteral("Titre de l'œuvre"));
    QCOMPARE(t.value("cotage").descr_long, QStringLiteral("N° de cotage"));
    QCOMPARE(t.value("ismusiclibrary").descr_short, QStringLiteral("Librairie ?"));

    // Caption keys, the few with another case included.
    for (const char* key : {"@dbWorks.IsMusicLibrary_short", "@dbWorks.IsMusicLibrary_Long", "@dbWorks.cwrackok_Long",
                            "@dbWorks.cwracknotok_Long", "@dbWorks.iswc_short", "@dbWorks.duree_long",
                            "@dbWorks.reversexcept_short", "@GlobalResourceStrings.favcode_long"})
        QVERIFY2(i18n::FindResourceString(QString::fromLatin1(key)), key);
    // The caption of these columns is the column name itself, for example "tags" for
    // "@dbWorks.tags_short".
    for (const QString& c : WorkColumnsWithoutEntry)
        QCOMPARE(i18n::LookupKey("@dbWorks." + c + "_short"), c);

    // The descriptions are the texts of the current language.
    auto& tr = i18n::Translations::instance();
    // The text is set for "en" only, and the catalogue is created again after each switch because
    // its captions are taken at creation. Translations is one shared instance, so French must be
    // restored and the added text cleared before the tests that expect French captions.
    tr.setText(QStringLiteral("en"), QStringLiteral("@dbWorks.cotage_long"), QStringLiteral("Catalogue number"));
    tr.setLanguage(QStringLiteral("en"));
    QCOMPARE(CreateSLTable_Works().value("cotage").descr_long, QStringLiteral("Catalogue number"));
    tr.setLanguage(QStringLiteral("fr"));
    tr.clear();
    QCOMPARE(CreateSLTable_Works().value("cotage").descr_long, QStringLiteral("N° de cotage"));
}

void TestCatalogues::worksEveryFieldRuns()
{
    // Puts all entries, the columns without an entry and two export fields in a single template,
    // so that a wrong column or a clash between joins makes the query fail.
    QStringList names = CreateSLTable_Works().keys();
    names << WorkColumnsWithoutEntry << QStringLiteral("hrfexport_dateexport")
          << QStringLiteral("hrfexport_observations");
    TfrmSmartList frame(*m_conn);
    setupWorks(frame, addTemplate(QStringLiteral("oeu"), names));
    QVERIFY(frame.qList().isActive());
    // The four works of initTestCase, once each: a join that drops works without a match, or
    // repeats those with several codes or acknowledgements, changes this count.
    QCOMPARE(frame.qList().rowCount(), 4);
    const QStringList got = frame.qList().fieldNames();
    for (const char* c : {"nomtiers", "cwrackok", "cwracknotok", "favcode", "dateexport", "list_highlight1", "duree"})
        QVERIFY2(got.contains(QString::fromLatin1(c), Qt::CaseInsensitive), c);
    QVERIFY(!got.contains(QStringLiteral("idthirdparty")));
}

// Each row names a work, a field and the value expected in that cell. A default QVariant() means
// the cell must be null, not merely empty.
void TestCatalogues::worksComputed_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("lyrics") << "Paroles"
                            << "haslyrics" << QVariant(true);
    // The three blanks count as no lyrics, and the answer is false rather than null.
    QTest::newRow("lyrics of blanks only") << "Blancs"
                                           << "haslyrics" << QVariant(false);
    QTest::newRow("no lyrics") << "Rien"
                               << "haslyrics" << QVariant(false);
    QTest::newRow("an ISRC code") << "Paroles"
                                  << "hasisrc" << QVariant(true);
    QTest::newRow("codes of other types only") << "Blancs"
                                               << "hasisrc" << QVariant(false);
    QTest::newRow("first distribution name alone") << "Blancs"
                                                   << "actorsnamesinfosrepart" << QVariant("Ana");
    // The separator belongs to the second name, so it stays when the first is missing: NULL and
    // 'Bob' give " / Bob", while 'Ana' alone gives "Ana" without it.
    QTest::newRow("second name without the first") << "Rien"
                                                   << "actorsnamesinfosrepart" << QVariant(" / Bob");
    QTest::newRow("two names") << "Trois"
                               << "actorsnamesinfosrepart" << QVariant("Ana / Bob");
    // Only the last import of each third party counts. Alpha has RJ in import 1 and AS in import
    // 2, so it is listed as accepted.
    QTest::newRow("latest acknowledgement accepted") << "Paroles"
                                                     << "cwrackok" << QVariant("Alpha Ed");
    // Beta's only code, CO, is a refusal. Alpha's earlier RJ must not appear beside it, since AS
    // replaced it.
    QTest::newRow("refusal of another third party") << "Paroles"
                                                    << "cwracknotok" << QVariant("Beta Soc");
    QTest::newRow("RA and empty codes: accepted") << "Blancs"
                                                  << "cwrackok" << QVariant();
    QTest::newRow("RA and empty codes: refused") << "Blancs"
                                                 << "cwracknotok" << QVariant();
    // Gamma has AC in import 1 and XX in import 2. The later code hides the earlier acceptance
    // even though it is no acceptance itself, so the cell is null.
    QTest::newRow("latest code of another kind") << "Trois"
                                                 << "cwrackok" << QVariant();
    QTest::newRow("no acknowledgement") << "Rien"
                                        << "cwrackok" << QVariant();
    QTest::newRow("highlight outside the group") << "Rien"
                                                 << "list_highlight1" << QVariant(false);
}

void TestCatalogues::worksComputed()
{
    QFETCH(QString, title);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    TfrmSmartList frame(*m_conn);
    // Neither idoeu nor list_highlight1 is in this template, yet both are read below: the list has
    // to supply them without being asked.
    setupWorks(frame, addTemplate(QStringLiteral("oeu"),
                                  {"haslyrics", "hasisrc", "actorsnamesinfosrepart", "cwrackok", "cwracknotok"}));
    const QVariant v = cell(frame, QStringLiteral("idoeu"), work(title), field);
    // Nulls are checked apart because toString() turns a null into an empty text, which would hide
    // the difference. The other values are compared as text, so a boolean is compared as "true" or
    // "false".
    if (expected.isNull())
        QVERIFY2(v.isNull(), qPrintable(v.toString()));
    else
        QCOMPARE(v.toString(), expected.toString());
}

// Both fields need the same WITH pieces and join, so the cases cover the two together and each one
// alone.
void TestCatalogues::worksCwrPiecesOncePerBuild_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("both") << QStringList{"cwrackok", "cwracknotok"};
    QTest::newRow("accepted only") << QStringList{"cwrackok"};
    QTest::newRow("refused only") << QStringList{"titrelong", "cwracknotok"};
}

void TestCatalogues::worksCwrPiecesOncePerBuild()
{
    QFETCH(QStringList, fields);
    // The test only reads the text of the statement and never runs it, so a connection without a
    // database is enough.
    db::Connection none;
    TfrmSmartList frame(none);
    // The second pass on the same frame shows that the pieces come back after Reset(), and that
    // those of the first build are not carried over and doubled.
    for (int build = 0; build < 2; ++build) {
        TSmartListHelper_Works::Reset();
        const QString sql =
            frame
                .BuildStatement(CreateSLTable_Works(), fields, QStringLiteral("oeu"), QStringLiteral("idoeu"),
                                QStringLiteral("o"), TSmartListHelper_Works::AddFieldCallback, {}, false)
                .sql;
        QCOMPARE(sql.count(QLatin1String("withcwrack0 AS (")), 1);
        QCOMPARE(sql.count(QLatin1String("LEFT JOIN withcwrack ON withcwrack.idoeu=o.idoeu")), 1);
    }
}

// The counts pin the catalogue: adding or removing an entry means changing them here. With 171 of
// 187 entries captioned by their own field name, 16 have a wording of their own.
void TestCatalogues::rightsEntries()
{
    const TSLTable t = CreateSLTable_Rights();
    QCOMPARE(t.size(), 187);
    int sacem = 0, keys = 0, sameCaptions = 0;
    for (const TSLField& f : t) {
        sacem += f.fieldname.startsWith(QLatin1String("sacem_")) ? 1 : 0;
        keys += f.primarykey ? 1 : 0;
        // Counts an entry only when both its short and long captions equal the field name.
        sameCaptions += f.descr_short == f.fieldname && f.descr_long == f.fieldname ? 1 : 0;
    }
    QCOMPARE(sacem, 126);
    QCOMPARE(keys, 1);
    QVERIFY(t.value("idright").primarykey);
    QCOMPARE(sameCaptions, 171); // idimport and idoeu have their own keys, with the same texts
    QCOMPARE(t.value("hub").descr_long, QStringLiteral("Hub/diffuseur/plateforme"));
    QCOMPARE(t.value("familyofrights_text").descr_long, QStringLiteral("Famille de droits (texte)"));
    QCOMPARE(t.value("titrelong").descr_short, QStringLiteral("Titre"));
    QVERIFY(i18n::FindResourceString(QStringLiteral("@dbRights.RecordTitle_long")));
    QVERIFY(i18n::FindResourceString(QStringLiteral("@dbRights.sacem_cocv_short")));
    QVERIFY(!i18n::FindResourceString(QStringLiteral("@dbRights.familyofrights_text_short")));
    QVERIFY(!i18n::FindResourceString(QStringLiteral("@dbRights.titrelong_short"))); // shared caption
}

void TestCatalogues::rightsEveryFieldRuns()
{
    // Makes sure the list has a row. The check below asks for at least one, so rights added by
    // other tests do not matter.
    scalar(QStringLiteral("INSERT INTO rights(amountpaid) VALUES (1.5) RETURNING idright"));
    TfrmSmartList frame(*m_conn);
    setupRights(frame, addTemplate(QStringLiteral("rights"), CreateSLTable_Rights().keys()));
    QVERIFY(frame.qList().isActive());
    QVERIFY(frame.qList().rowCount() >= 1);
    QVERIFY(frame.qList().fieldNames().contains(QStringLiteral("idrighttag")));
    // The 187 catalogue entries plus one column that is not among the requested names.
    QCOMPARE(frame.qList().fieldNames().size(), 188);
}

void TestCatalogues::rightsDerived()
{
    scalar(QStringLiteral("INSERT INTO societes(nom) VALUES ('Zel Music') RETURNING idsociete"));
    // Links Paroles to the company just inserted, which has the highest id. companyname is then
    // reached from the right through its work.
    scalar(QStringLiteral("UPDATE oeu SET idsociete=(SELECT max(idsociete) FROM societes) WHERE titrelong='Paroles' "
                          "RETURNING idoeu"));
    scalar(
        QStringLiteral("INSERT INTO typesofrights(idtypeofright,code) VALUES (9901,'ZZTEST') RETURNING idtypeofright"));
    // The token equals the code of the type inserted above, which is how the type finds its text.
    // Only "fr" and "en" get one; the absence of "de" is used at the end of the test.
    scalar(QStringLiteral("INSERT INTO translations(language,context,token,translation) VALUES "
                          "('fr','TypeOfRights_Royalties_Long','ZZTEST','Droits d''essai'),"
                          "('en','TypeOfRights_Royalties_Long','ZZTEST','Test rights') RETURNING idtrad"));
    const int withWork =
        scalar(
            QStringLiteral(
                "INSERT INTO rights(idoeu,idtypeofright) SELECT o.idoeu, t.idtypeofright FROM oeu o, typesofrights t "
                "WHERE o.titrelong='Paroles' AND t.code='ZZTEST' RETURNING idright"))
            .toInt();
    // A right with neither work nor type. It must stay in the list with null cells, which an inner
    // join would prevent.
    const int without = scalar(QStringLiteral("INSERT INTO rights(amountpaid) VALUES (2) RETURNING idright")).toInt();
    const int tpl = addTemplate(QStringLiteral("rights"), {"titrelong", "companyname", "idtypeofright"});

    TfrmSmartList frame(*m_conn);
    setupRights(frame, tpl);
    // titrelong and companyname both need the work, but the join may appear only once, as a
    // repeated alias would be an SQL error.
    QCOMPARE(frame.qList().sql().count(QLatin1String("LEFT JOIN oeu o1 ON o1.idoeu=r.idoeu")), 1);
    QCOMPARE(cell(frame, "idright", withWork, "titrelong").toString(), QStringLiteral("Paroles"));
    QCOMPARE(cell(frame, "idright", withWork, "companyname").toString(), QStringLiteral("Zel Music"));
    // The cell holds the translated text of the type, not its number.
    QCOMPARE(cell(frame, "idright", withWork, "idtypeofright").toString(), QStringLiteral("Droits d'essai"));
    QVERIFY(cell(frame, "idright", without, "titrelong").isNull());
    QVERIFY(cell(frame, "idright", without, "companyname").isNull());
    QVERIFY(cell(frame, "idright", without, "idtypeofright").isNull());
    QVERIFY(frame.qList().fieldNames().contains(QStringLiteral("idrighttag")));

    // The next setup after a switch shows the other language.
    i18n::Translations::instance().setLanguage(QStringLiteral("en"));
    setupRights(frame, tpl);
    QCOMPARE(cell(frame, "idright", withWork, "idtypeofright").toString(), QStringLiteral("Test rights"));
    i18n::Translations::instance().setLanguage(QStringLiteral("de"));
    setupRights(frame, tpl);
    // No German text exists for this type, so the cell is null: there is no fallback to French or
    // to the code.
    QVERIFY(cell(frame, "idright", withWork, "idtypeofright").isNull());
    // The language is shared by the whole program, so it is put back for the tests that follow.
    i18n::Translations::instance().setLanguage(QStringLiteral("fr"));
}

// `rates` is the number of rates the new contract must have; -1 means that no contract may be made
// at all, which differs from 0, a contract without rates.
void TestCatalogues::contractFromWork_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("rates");
    QTest::newRow("no name: nothing") << ""
                                      << "Paroles" << -1;
    QTest::newRow("rates copied") << "Contrat Paroles"
                                  << "Paroles" << 2;
    QTest::newRow("work without rates: empty contract") << "Contrat Rien"
                                                        << "Rien" << 0;
}

void TestCatalogues::contractFromWork()
{
    QFETCH(QString, answer);
    QFETCH(QString, title);
    QFETCH(int, rates);
    const int idoeu = work(title);
    // Two data rows use Paroles, so its rates are inserted only if missing. Inserting them twice
    // would make the second case copy four rates instead of two.
    if (title == QLatin1String("Paroles")
        && scalar("SELECT count(*) FROM royaltiesad WHERE idoeu=" + QString::number(idoeu)).toInt() == 0)
        scalar(QStringLiteral(
                   "INSERT INTO royaltiesad(idoeu,qpdep,qpdrm) VALUES (%1,10,20),(%1,30,40) RETURNING idroyalty")
                   .arg(idoeu));
    const int contractsBefore = scalar(QStringLiteral("SELECT count(*) FROM contrats")).toInt();
    const int ratesBefore = scalar(QStringLiteral("SELECT count(*) FROM royaltiesad")).toInt();
    // The answer must be queued before the call, which asks for the contract's name while it runs.
    test::RecordingPrompter prompter;
    prompter.texts.enqueue(answer);
    const int id = CreateContractFromWork(*m_conn, idoeu);
    // The name is asked for exactly once, even when the answer is empty.
    QCOMPARE(prompter.messages, QStringList{QStringLiteral("Créer un contrat / Donnez un nom au contrat")});
    if (rates < 0) {
        // An empty name gives -1 and leaves the number of contracts as it was.
        QCOMPARE(id, -1);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM contrats")).toInt(), contractsBefore);
        return;
    }
    QVERIFY(id > 0);
    // Name and type are checked in one text: "Contrat Paroles/1" is the name given and contract
    // type 1.
    QCOMPARE(scalar(QStringLiteral("SELECT libelle||'/'||idtypecontrat FROM contrats WHERE idcontrat=%1").arg(id))
                 .toString(),
             answer + QStringLiteral("/1"));
    // The total must grow by the number of rates: with 2, moving the work's rows to the contract
    // instead of copying them would leave it unchanged.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM royaltiesad")).toInt(), ratesBefore + rates);
    // The copies belong to the contract alone; with idoeu still set they would also count as rates
    // of the work.
    QCOMPARE(
        scalar(QStringLiteral("SELECT count(*) FROM royaltiesad WHERE idcontrat=%1 AND idoeu IS NULL").arg(id)).toInt(),
        rates);
    // Skipped without rates, as string_agg over no rows gives NULL. The ORDER BY fixes the order
    // of the pairs (10,20) and (30,40), which the table does not guarantee.
    if (rates)
        QCOMPARE(scalar(QStringLiteral("SELECT string_agg(qpdep||'-'||qpdrm, ',' ORDER BY qpdep) FROM royaltiesad "
                                       "WHERE idcontrat=%1")
                            .arg(id))
                     .toString(),
                 QStringLiteral("10-20,30-40"));
}

// The class with Q_OBJECT is defined in this .cpp file, so its moc output has to be included after
// it.
VESK_GUI_TEST_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
