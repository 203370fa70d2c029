// The catalogues of the lists that record sheets embed: a rights holder's
// share-chain rows and rates, and the registration messages of works. Their
// entries and caption strings, the select items and joins their callbacks
// give, and every field run on a database with the schema.
#include "lists/dbActInCop.h"
#include "lists/dbActInCtr.h"
#include "lists/dbActInRoy.h"
#include "lists/dbImportDetails.h"
#include "platform/db/Query.h"
#include "platform/i18n/Translations.h"
#include "shell/Utils_Registry.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QTest>

using namespace vesk;

namespace {

const QString CRLF = QStringLiteral("\r\n");

// What the tests need to build one catalogue's list: the functions that make the entries and turn
// fields into select items, and the table, alias and key the statement is built on. An empty
// callback is replaced by rateFields() in setup().
struct Kind {
    TSLTable (*create)();
    TAddFieldCallback callback;
    QString maintable, alias, key;
    // Added to the list by setup() and to the counting query in everyFieldRuns(), so both look at
    // the same rows. Empty means the whole table.
    QString where; // the rows the owner lists
};

// The unit names are compared one by one and the last return catches the rest, so an unknown unit
// is served as dbActInCtr. The braces follow the field order of Kind: create, callback, table,
// alias, key, where.
Kind kindOf(const QString& unit)
{
    if (unit == QLatin1String("dbActInCop"))
        return {CreateSLTable_ActInCop, TSmartListHelper_ActInCop::AddFieldCallback,
                "copyrightad",          "aiw",
                "idcopyright",          {}};
    if (unit == QLatin1String("dbImportDetails"))
        return {CreateSLTable_Messages, TSmartListHelper_Messages::AddFieldCallback,
                "importdetails",        "aiw",
                "idimportdetail",       {}};
    // dbActInRoy and dbActInCtr share the table royaltiesad and split it by idoeu: rates on a work
    // have one, rates on a contract have none. In the fixture that gives one row each.
    if (unit == QLatin1String("dbActInRoy"))
        return {CreateSLTable_ActInRoy, {}, "royaltiesad", "ra", "idroyalty", "ra.idoeu IS NOT NULL"};
    return {CreateSLTable_ActInCtr, {}, "royaltiesad", "ra", "idroyalty", "ra.idoeu IS NULL"};
}

// The rate lists' fields as the rights-holder sheet turns them: the work's
// columns, the money its royalty lines generated, the contract's name.
void rateFields(TfrmSmartList& s, QString& f)
{
    // One text for the three fields that need the work, so that AddJoin() is handed identical
    // strings. The alias o may stand only once in a FROM clause; PostgreSQL refuses a second table
    // under the same name.
    const QString work = QStringLiteral("JOIN oeu o ON ra.idoeu=o.idoeu");
    // f comes in as the field's name and leaves as the select item; a name not handled below, such
    // as idad, is left as it came.
    if (f == QLatin1String("titrelong")) {
        s.AddJoin(work);
        f = QStringLiteral("o.titrelong");
    } else if (f == QLatin1String("code")) {
        s.AddJoin(work);
        f = QStringLiteral("o.cocv AS code");
    } else if (f == QLatin1String("datedepot")) {
        s.AddJoin(work);
        f = QStringLiteral("o.datedepotsacem AS datedepot");
    } else if (f == QLatin1String("amountgenerated")) {
        // The sum is taken in its own WITH query, grouped by work, so it comes back as one row per
        // work and cannot multiply the outer rows. It joins myselect, the key selection at the
        // head of the statement, so only works of the listed rates are added up. For Chanson the
        // two lines of 10.25 and 5 give 15.25. The LEFT JOIN below keeps a rate whose work has no
        // royalty lines, with a null amount.
        s.AddWith(
            QStringLiteral("myrights AS (   SELECT idoeu, ARRONDIS(SUM(r.amountpaid)) AS amountgenerated   "
                           "FROM rights r   JOIN royaltiesad ra USING(idoeu)   JOIN myselect ms USING(idroyalty)   "
                           "GROUP BY idoeu )"));
        s.AddJoin(QStringLiteral("LEFT JOIN myrights mr ON mr.idoeu=ra.idoeu"));
        f = QStringLiteral("mr.amountgenerated");
    } else if (f == QLatin1String("nomcontratgeneral")) {
        s.AddJoin(QStringLiteral("JOIN contrats c ON ra.idcontrat=c.idcontrat"));
        f = QStringLiteral("c.libelle AS nomcontratgeneral");
    }
}

// The outer select line and the outer joins of a statement.
struct Outer {
    QString select;
    QStringList joins;
};

// Reads a statement line by line. The key selection inside WITH is indented, so its SELECT does
// not match and the outer one is taken. Joins are collected only after the JOIN myselect line,
// which is not kept itself, up to a blank line, WHERE or ORDER BY. From the statement in
// workJoinedOnceBeforeItsCompany() it would return the oeu and societes joins, in that order.
Outer outerOf(const QString& sql)
{
    Outer o;
    bool inJoins = false;
    for (const QString& line : sql.split(CRLF)) {
        if (line.startsWith(QLatin1String("SELECT ")))
            o.select = line;
        else if (line.startsWith(QLatin1String("JOIN myselect ")))
            inJoins = true;
        else if (line.isEmpty() || line.startsWith(QLatin1String("WHERE "))
                 || line.startsWith(QLatin1String("ORDER BY ")))
            inJoins = false;
        else if (inJoins)
            o.joins << line;
    }
    return o;
}

} // namespace

class TestSheetCatalogues : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after m_db so that it is destroyed first, while the database still exists.
    std::unique_ptr<db::Connection> m_conn;
    QHash<QString, int> m_id; // fixture rows by name

    // Gives the first column of the first row, or an invalid QVariant when there is none. It
    // serves for INSERT with RETURNING as well; when several rows are inserted, only the first id
    // comes back.
    QVariant scalar(const QString& sql)
    {
        db::Query q(*m_conn, sql);
        q.open();
        return q.isEmpty() ? QVariant() : q.value(0);
    }
    // Stores a list template, one listtemplates row with one ltfields row per field, and returns
    // its id for setup(). Nothing removes the templates again: each call adds another one named
    // 'default', and the tests tell them apart by id alone.
    int addTemplate(const QString& maintable, const QString& kind, const QStringList& names)
    {
        const int id = scalar(QStringLiteral("INSERT INTO listtemplates(name,maintable,virtualtablename) "
                                             "VALUES ('default','%1','%2') RETURNING idlisttemplate")
                                  .arg(maintable, kind))
                           .toInt();
        for (const QString& f : names) {
            db::Query l(*m_conn, QStringLiteral("INSERT INTO ltfields(idlisttemplate,fieldname) VALUES (:id,:f)"));
            l.setParam("id", id);
            l.setParam("f", f);
            l.exec();
        }
        return id;
    }
    // Loads the template with this id into the frame through SetupList(), with the unit's
    // catalogue, alias and callback from kindOf(). filter adds the caller's own conditions to
    // those of the unit. It may be called again on the same frame, as holderNameCaptionedAsNomad()
    // does to pick up another language.
    void setup(TfrmSmartList& frame, const QString& unit, int id, const TAddFilterCallback& filter = {})
    {
        const Kind k = kindOf(unit);
        // k and filter are captured by value, so the callback stays valid if the frame runs it
        // after setup() has returned.
        const TAddFilterCallback filters = [k, filter](TfrmSmartList& s) {
            if (!k.where.isEmpty())
                s.AddWhere(k.where);
            if (filter)
                filter(s);
        };
        frame.SetupList(id, k.create(), k.alias, RegistryPrefix + QStringLiteral("\\ActorForm"),
                        k.callback ? k.callback : TAddFieldCallback(rateFields), filters, {}, {}, {}, unit, {}, true);
    }
    // Finds a cell by key value and column name, so the tests do not depend on the order of rows
    // or columns. A missing column or row gives a marker text, not a null: a test that expects a
    // null cell would otherwise pass on a column that is not there.
    static QVariant cell(TfrmSmartList& frame, const QString& keyField, int key, const QString& field)
    {
        db::Query& q = frame.qList();
        const int k = q.fieldNo(keyField), c = q.fieldNo(field);
        if (c < 0)
            return QStringLiteral("<no column %1>").arg(field);
        for (int r = 0; r < q.rowCount(); ++r)
            if (q.valueAt(r, k).toInt() == key)
                return q.valueAt(r, c);
        return QStringLiteral("<no row>");
    }
    static const grid::GridColumn* column(TfrmSmartList& frame, const QString& field)
    {
        for (const grid::GridColumn& c : frame.grid()->columns())
            if (c.field == field)
                return &c;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase();
    void catalogueShape_data();
    void catalogueShape();
    void entries_data();
    void entries();
    void selectItems_data();
    void selectItems();
    void workJoinedOnceBeforeItsCompany();
    void holderNameCaptionedAsNomad();
    void everyFieldRuns_data();
    void everyFieldRuns();
};

// Three share-chain rows cover the cases: "cop full" has everything set, "cop second" shares its
// work with another holder, "cop bare" has only a work. There is a message with and one without a
// third party, and a rate on a work and one on a contract. Rows that others point to are inserted
// first, since later statements take their ids from m_id.
void TestSheetCatalogues::initTestCase()
{
    // setup() builds the registry path from this, so it has to be set before the first frame is
    // set up.
    RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
    m_db = std::make_unique<test::FreshDatabase>();
    m_conn = m_db->connect();
    auto id = [&](const QString& name, const QString& sql) { m_id.insert(name, scalar(sql).toInt()); };

    id("Ana", "INSERT INTO ad(nom,societede,societedr) VALUES ('Ana Martin','SACEM','SDRM') RETURNING idad");
    id("Bob", "INSERT INTO ad(nom) VALUES ('Bob Roy') RETURNING idad");
    id("Zel", "INSERT INTO societes(nom) VALUES ('Zel Music') RETURNING idsociete");
    id("Chanson", QStringLiteral("INSERT INTO oeu(titrelong,cocv,datedepotsacem,contrattiredufilm,fromalbum,interprete,"
                                 "idsociete) VALUES ('Chanson','C123','2020-05-04','Le Film','Album','Chanteur',%1) "
                                 "RETURNING idoeu")
                      .arg(m_id["Zel"]));
    id("Nue", "INSERT INTO oeu(titrelong) VALUES ('Nue') RETURNING idoeu");
    // territoryname joins by idterritoire and tisnname by tisn, and "cop full" points to Testland
    // with the one and to Tisnland with the other. With a single territory, a mix-up of the two
    // joins would go unnoticed.
    id("Testland", "INSERT INTO territoires(nom,tisn) VALUES ('Testland',99901) RETURNING idterritoire");
    id("Tisnland", "INSERT INTO territoires(nom,tisn) VALUES ('Tisnland',99902) RETURNING idterritoire");
    id("Soc", "INSERT INTO sprd(idsprd,name) VALUES (9901,'SOCX') RETURNING idsprd");
    id("CG1", QStringLiteral("INSERT INTO extcg(code,idsprd) VALUES ('CG1',%1) RETURNING idcg").arg(m_id["Soc"]));
    // A general contract whose society is not in the table.
    id("CG2", "INSERT INTO extcg(code,idsprd) VALUES ('CG2',(SELECT max(idsprd)+1 FROM sprd)) RETURNING idcg");
    // The shares run from 1.5 to 10.5 in steps of one, each value used once, so a column read in
    // place of another gives a wrong number.
    id("cop full",
       QStringLiteral(
           "INSERT INTO "
           "copyrightad(idoeu,idad,role,lettrage,iscontrolled,iscoedmanager,qpdepsacem,qpdrmsacem,qpphonosacem,"
           "perfowned,perfcoll,mechowned,mechcoll,syncowned,synccoll,qpspecialsplitrate,idterritoire,tisn,idcg) VALUES "
           "(%1,%2,'E','A',true,true,1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5,9.5,10.5,%3,99902,%4) RETURNING idcopyright")
           .arg(m_id["Chanson"])
           .arg(m_id["Ana"])
           .arg(m_id["Testland"])
           .arg(m_id["CG1"]));
    id("cop second", QStringLiteral("INSERT INTO copyrightad(idoeu,idad,role,idcg) VALUES (%1,%2,'CA',%3) "
                                    "RETURNING idcopyright")
                         .arg(m_id["Chanson"])
                         .arg(m_id["Bob"])
                         .arg(m_id["CG2"]));
    // No holder, territory or general contract: the LEFT JOINs find nothing for these, and the row
    // must still be listed, with null cells.
    id("cop bare", QStringLiteral("INSERT INTO copyrightad(idoeu) VALUES (%1) RETURNING idcopyright").arg(m_id["Nue"]));
    db::Query(*m_conn, QStringLiteral("REFRESH MATERIALIZED VIEW nomsad")).exec();

    id("Alpha", "INSERT INTO thirdparty(nom) VALUES ('Alpha Ed') RETURNING idthirdparty");
    id("msg with third party",
       QStringLiteral("INSERT INTO importdetails(idoeu,idimport,idthirdparty,ackcode,message,detaildate,code) VALUES "
                      "(%1,7,%2,'AS','Accepté','2021-02-03','T-0001') RETURNING idimportdetail")
           .arg(m_id["Chanson"])
           .arg(m_id["Alpha"]));
    id("msg without third party", QStringLiteral("INSERT INTO importdetails(idoeu,ackcode,message,code) VALUES "
                                                 "(%1,'RJ','Refusé','X9') RETURNING idimportdetail")
                                      .arg(m_id["Nue"]));

    id("Contrat", "INSERT INTO contrats(libelle) VALUES ('Contrat Ana') RETURNING idcontrat");
    id("roy work", QStringLiteral("INSERT INTO royaltiesad(idoeu,idad,qpdep) VALUES (%1,%2,10) RETURNING idroyalty")
                       .arg(m_id["Chanson"])
                       .arg(m_id["Ana"]));
    id("roy contract",
       QStringLiteral("INSERT INTO royaltiesad(idcontrat,idad,qpdep) VALUES (%1,%2,20) RETURNING idroyalty")
           .arg(m_id["Contrat"])
           .arg(m_id["Ana"]));
    scalar(QStringLiteral("INSERT INTO rights(idoeu,amountpaid) VALUES (%1,10.25),(%1,5) RETURNING idright")
               .arg(m_id["Chanson"]));
}

// The key field has to come first in each list, because catalogueShape() reads fields.first() as
// the key. The order of the others does not matter, since both sides are sorted before they are
// compared.
void TestSheetCatalogues::catalogueShape_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("share-chain rows") << "dbActInCop"
                                      << QStringList{"idcopyright",
                                                     "idad",
                                                     "idoeu",
                                                     "titrelong",
                                                     "role",
                                                     "favcode",
                                                     "datedepot",
                                                     "territoryname",
                                                     "tisnname",
                                                     "nomcontratgeneral",
                                                     "contrattiredufilm",
                                                     "fromalbum",
                                                     "interprete",
                                                     "nomsociete",
                                                     "actorsnames",
                                                     "lettrage",
                                                     "iscontrolled",
                                                     "actorname",
                                                     "qpdepsacem",
                                                     "qpdrmsacem",
                                                     "qpphonosacem",
                                                     "perfowned",
                                                     "perfcoll",
                                                     "mechowned",
                                                     "mechcoll",
                                                     "syncowned",
                                                     "synccoll",
                                                     "qpspecialsplitrate",
                                                     "iscoedmanager",
                                                     "societede",
                                                     "societedr"};
    QTest::newRow("rates by work") << "dbActInRoy"
                                   << QStringList{"idroyalty", "idad",      "idoeu",          "titrelong",
                                                  "code",      "datedepot", "amountgenerated"};
    QTest::newRow("rates by contract") << "dbActInCtr"
                                       << QStringList{"idroyalty", "idcontrat", "idad", "nomcontratgeneral"};
    QTest::newRow("messages") << "dbImportDetails"
                              << QStringList{"idimportdetail", "idoeu",          "ackcode",      "message",
                                             "detaildate",     "thirdpartyname", "assignedcode", "idimport"};
}

void TestSheetCatalogues::catalogueShape()
{
    QFETCH(QString, unit);
    QFETCH(QStringList, fields);
    const Kind k = kindOf(unit);
    const TSLTable t = k.create();
    QStringList got = t.keys();
    got.sort();
    QStringList want = fields;
    want.sort();
    QCOMPARE(got, want);
    // Only the first entry is the key; the frame finds it by that flag.
    for (const TSLField& f : t) {
        QCOMPARE(f.primarykey, f.fieldname == fields.first());
        QVERIFY(!f.alwaysincluded && f.disableline_fieldname.isEmpty() && f.highlightline_fieldname.isEmpty()
                && f.greyoutitem_fieldname.isEmpty() && f.erroritem_fieldname.isEmpty());
    }
    // The statement gets its key from Kind, while the frame goes by the catalogue's flag, so the
    // two have to name the same column.
    QCOMPARE(fields.first(), k.key);
}

// One row per catalogue entry, with the expected texts and the name of the strings they are taken
// from. That name ends in the field's own name, with two exceptions in dbActInCop: actorname uses
// nomad and qpspecialsplitrate uses specialsplit.
void TestSheetCatalogues::entries_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shortText");
    QTest::addColumn<QString>("longText");
    QTest::addColumn<QString>("strings"); // the unit and name of the field's two strings
    struct E {
        const char *field, *shortText, *longText, *strings;
    };
    const QList<std::pair<QString, QList<E>>> units{
        {"dbActInCop",
         {{"idcopyright", "idcopyright", "idcopyright", "GlobalResourceStrings.idcopyright"},
          {"idad", "idad", "idad", "GlobalResourceStrings.idad"},
          {"idoeu", "idoeu", "idoeu", "GlobalResourceStrings.idoeu"},
          {"titrelong", "Titre", "Titre de l'œuvre", "GlobalResourceStrings.titrelong"},
          {"role", "role", "role", "dbActInCop.role"},
          {"favcode", "CodePréf", "Code préféré (CoCv)", "GlobalResourceStrings.favcode"},
          {"datedepot", "datedepot", "datedepot", "dbActInCop.datedepot"},
          {"territoryname", "Territoire", "Territoire", "GlobalResourceStrings.territoryname"},
          {"tisnname", "TisNNom", "TisN nom", "GlobalResourceStrings.tisnname"},
          {"nomcontratgeneral", "Nom CG", "Nom contrat général", "GlobalResourceStrings.nomcontratgeneral"},
          {"contrattiredufilm", "Film", "Film dont est tirée l'œuvre", "GlobalResourceStrings.contrattiredufilm"},
          {"fromalbum", "from album", "Tirée de l'album", "GlobalResourceStrings.fromalbum"},
          {"interprete", "Interprète", "interprete", "GlobalResourceStrings.interprete"},
          {"nomsociete", "Société", "Nom de la société", "GlobalResourceStrings.nomsociete"},
          {"actorsnames", "Acteurs", "Acteurs de l'œuvre", "GlobalResourceStrings.actorsnames"},
          {"lettrage", "lettrage", "lettrage", "dbActInCop.lettrage"},
          {"iscontrolled", "iscontrolled", "iscontrolled", "dbActInCop.iscontrolled"},
          {"actorname", "nom", "nom", "GlobalResourceStrings.nomad"},
          {"qpdepsacem", "qpdepsacem", "qpdepsacem", "dbActInCop.qpdepsacem"},
          {"qpdrmsacem", "qpdrmsacem", "qpdrmsacem", "dbActInCop.qpdrmsacem"},
          {"qpphonosacem", "qpphonosacem", "qpphonosacem", "dbActInCop.qpphonosacem"},
          {"perfowned", "perfowned", "perfowned", "dbActInCop.perfowned"},
          {"perfcoll", "perfcoll", "perfcoll", "dbActInCop.perfcoll"},
          {"mechowned", "mechowned", "mechowned", "dbActInCop.mechowned"},
          {"mechcoll", "mechcoll", "mechcoll", "dbActInCop.mechcoll"},
          {"syncowned", "syncowned", "syncowned", "dbActInCop.syncowned"},
          {"synccoll", "synccoll", "synccoll", "dbActInCop.synccoll"},
          {"qpspecialsplitrate", "specialsplit", "specialsplit", "dbActInCop.specialsplit"},
          {"iscoedmanager", "Gère la CoEd", "Gestionnaire de la co-édition", "dbActInCop.iscoedmanager"},
          {"societede", "societede", "societede", "GlobalResourceStrings.societede"},
          {"societedr", "societedr", "societedr", "GlobalResourceStrings.societedr"}}},
        {"dbActInRoy",
         {{"idroyalty", "idroyalty", "idroyalty", "dbActInRoy.idroyalty"},
          {"idad", "idad", "idad", "GlobalResourceStrings.idad"},
          {"idoeu", "idoeu", "idoeu", "GlobalResourceStrings.idoeu"},
          {"titrelong", "Titre", "Titre de l'œuvre", "GlobalResourceStrings.titrelong"},
          {"code", "code", "code", "dbActInRoy.code"},
          {"datedepot", "datedepot", "datedepot", "dbActInRoy.datedepot"},
          {"amountgenerated", "amountgenerated", "amountgenerated", "dbActInRoy.amountgenerated"}}},
        {"dbActInCtr",
         {{"idroyalty", "idroyalty", "idroyalty", "dbActInCtr.idroyalty"},
          {"idcontrat", "idcontrat", "idcontrat", "dbActInCtr.idcontrat"},
          {"idad", "idad", "idad", "GlobalResourceStrings.idad"},
          {"nomcontratgeneral", "Nom CG", "Nom contrat général", "GlobalResourceStrings.nomcontratgeneral"}}},
        {"dbImportDetails",
         {{"idimportdetail", "idimportdetail", "idimportdetail", "dbImportDetails.idimportdetail"},
          {"idoeu", "idoeu", "idoeu", "GlobalResourceStrings.idoeu"},
          {"ackcode", "ackcode", "ack code", "dbImportDetails.ackcode"},
          {"message", "Message", "Texte du message", "dbImportDetails.message"},
          {"detaildate", "Date détail", "Date de traitement", "dbImportDetails.detaildate"},
          {"thirdpartyname", "Tiers", "Nom du tiers", "GlobalResourceStrings.thirdpartyname"},
          {"assignedcode", "Code", "Code attribué", "dbImportDetails.assignedcode"},
          {"idimport", "idimport", "idimport", "GlobalResourceStrings.idimport"}}},
    };
    // addRow() builds the row name by printf rules, for example "dbActInCop titrelong". The unit
    // is part of it because idad, idoeu and titrelong occur in more than one catalogue.
    for (const auto& [unit, entries] : units)
        for (const E& e : entries)
            QTest::addRow("%s %s", qPrintable(unit), e.field)
                << unit << QString::fromUtf8(e.field) << QString::fromUtf8(e.shortText) << QString::fromUtf8(e.longText)
                << QString::fromUtf8(e.strings);
}

// Checks the texts as they stand first, then sets English ones under the expected string names,
// builds the catalogue again and looks whether they arrive. An entry that took its texts from
// another string would fail in this second half even where the first wording is the same.
void TestSheetCatalogues::entries()
{
    QFETCH(QString, unit);
    QFETCH(QString, field);
    QFETCH(QString, shortText);
    QFETCH(QString, longText);
    QFETCH(QString, strings);
    const Kind k = kindOf(unit);
    // value() gives a default entry when the field is not in the catalogue, so the fieldname
    // comparison comes first and catches that.
    const TSLField f = k.create().value(field);
    QCOMPARE(f.fieldname, field);
    QCOMPARE(f.descr_short, shortText);
    QCOMPARE(f.descr_long, longText);

    // The descriptions follow the language through exactly these strings.
    auto& tr = i18n::Translations::instance();
    tr.setText(QStringLiteral("en"), u'@' + strings + QStringLiteral("_short"), QStringLiteral("short in English"));
    tr.setText(QStringLiteral("en"), u'@' + strings + QStringLiteral("_long"), QStringLiteral("long in English"));
    tr.setLanguage(QStringLiteral("en"));
    // Made anew after the switch, because an entry keeps the texts it was given when its catalogue
    // was created.
    const TSLField english = k.create().value(field);
    // Language and translations are put back before the comparisons: QCOMPARE returns from the
    // function on failure, and the following rows would then find English texts.
    tr.setLanguage(QStringLiteral("fr"));
    tr.clear();
    QCOMPARE(english.descr_short, QStringLiteral("short in English"));
    QCOMPARE(english.descr_long, QStringLiteral("long in English"));
}

// item is the select text expected for one field, joins the lines that the field adds to the outer
// query. Both are compared exactly, so the blank at the end of the ter1 and tp1 joins is part of
// the expectation.
void TestSheetCatalogues::selectItems_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("joins");
    const QString holder = QStringLiteral("LEFT JOIN ad a ON a.idad=aiw.idad");
    const QString work = QStringLiteral("JOIN oeu o ON aiw.idoeu=o.idoeu");
    auto cop = [](const char* name) -> QTestData& {
        return QTest::newRow(name) << QStringLiteral("dbActInCop") << QString::fromUtf8(name);
    };
    auto msg = [](const char* name) -> QTestData& {
        return QTest::newRow(name) << QStringLiteral("dbImportDetails") << QString::fromUtf8(name);
    };
    // The catalogue calls the field actorname but the query's column is nomad; tests that read the
    // result therefore look for nomad.
    cop("actorname") << "a.nom AS nomad" << QStringList{holder};
    cop("societede") << "a.societede" << QStringList{holder};
    cop("societedr") << "a.societedr" << QStringList{holder};
    cop("territoryname") << "ter1.nom AS territoryname"
                         << QStringList{"LEFT JOIN territoires ter1 ON ter1.idterritoire=aiw.idterritoire "};
    // territoires is joined twice in a list that shows both names, hence the aliases ter1 and
    // ter2.
    cop("tisnname") << "ter2.nom AS tisnname" << QStringList{"LEFT JOIN territoires ter2 ON ter2.tisn=aiw.tisn"};
    // If the society is not found, sprd.name||':' is null and COALESCE turns it into an empty
    // text, so the code stands alone: SOCX:CG1 for the first contract, plain CG2 for the second.
    // Without it the null would swallow the code too. Both joins are handed over as one line,
    // hence a single list element.
    cop("nomcontratgeneral")
        << "COALESCE(sprd.name||':','')||cg1.code AS nomcontratgeneral"
        << QStringList{"LEFT JOIN extcg cg1 ON cg1.idcg=aiw.idcg LEFT JOIN sprd ON sprd.idsprd=cg1.idsprd"};
    cop("titrelong") << "o.titrelong" << QStringList{work};
    cop("favcode") << "o.cocv AS favcode" << QStringList{work};
    cop("datedepot") << "o.datedepotsacem AS datedepot" << QStringList{work};
    cop("contrattiredufilm") << "o.contrattiredufilm AS contrattiredufilm" << QStringList{work};
    cop("fromalbum") << "o.fromalbum AS fromalbum" << QStringList{work};
    cop("interprete") << "o.interprete AS interprete" << QStringList{work};
    // The company's join reads o.idsociete, so the work has to be joined before it; the joins are
    // compared in order.
    cop("nomsociete") << "s.nom AS nomsociete" << QStringList{work, "LEFT JOIN societes s ON s.idsociete=o.idsociete"};
    cop("actorsnames") << "na.aggname AS actorsnames" << QStringList{"LEFT JOIN nomsad na ON na.idoeu=aiw.idoeu"};
    // Plain columns of the share-chain row.
    cop("role") << "aiw.role" << QStringList{};
    cop("qpspecialsplitrate") << "aiw.qpspecialsplitrate" << QStringList{};
    msg("thirdpartyname") << "tp1.nom AS thirdpartyname"
                          << QStringList{"LEFT JOIN thirdparty tp1 ON tp1.idthirdparty=aiw.idthirdparty "};
    msg("assignedcode") << "aiw.code AS assignedcode" << QStringList{};
    msg("message") << "aiw.message" << QStringList{};
}

void TestSheetCatalogues::selectItems()
{
    QFETCH(QString, unit);
    QFETCH(QString, field);
    QFETCH(QString, item);
    QFETCH(QStringList, joins);
    const Kind k = kindOf(unit);
    // A default-constructed connection is enough, as the statement is only built here and not run.
    // It is declared before the frame, so it outlives it.
    db::Connection none;
    TfrmSmartList frame(none);
    // The last argument is false, which gives an outer select without DISTINCT;
    // workJoinedOnceBeforeItsCompany() passes true and expects one with it.
    const Outer o =
        outerOf(frame.BuildStatement(k.create(), {field}, k.maintable, k.key, k.alias, k.callback, {}, false).sql);
    // The key is selected behind the requested field although the field list does not name it;
    // cell() needs it to find its row.
    QCOMPARE(o.select, QStringLiteral("SELECT ") + item + QStringLiteral(", aiw.") + k.key);
    QCOMPARE(o.joins, joins);
}

// All three fields need the work, and nomsociete its company as well; the statement must hold one
// oeu join, with societes after it. It is made twice, once built directly and once from a stored
// template run on the database, and both ways must give the same text.
void TestSheetCatalogues::workJoinedOnceBeforeItsCompany()
{
    const QStringList fields{"titrelong", "favcode", "nomsociete"};
    const auto holder = [this](TfrmSmartList& s) {
        s.AddWhere(QStringLiteral("aiw.idad=:idad"));
        s.AddParam(QStringLiteral("idad"), m_id["Ana"]);
    };
    // The condition on idad stands in the key selection and again in the outer query, under one
    // parameter. The WITH part has no join, since the condition reads only the main table. The
    // blank after the closing bracket is part of the text.
    const QString expected =
        QStringLiteral("WITH myselect AS (\r\n"
                       "  SELECT DISTINCT aiw.idcopyright\r\n"
                       "  FROM copyrightad aiw\r\n"
                       "  WHERE aiw.idad=:idad\r\n"
                       ") \r\n"
                       "SELECT DISTINCT o.titrelong, o.cocv AS favcode, s.nom AS nomsociete, aiw.idcopyright\r\n"
                       "FROM copyrightad aiw\r\n"
                       "JOIN myselect ON myselect.idcopyright=aiw.idcopyright\r\n"
                       "JOIN oeu o ON aiw.idoeu=o.idoeu\r\n"
                       "LEFT JOIN societes s ON s.idsociete=o.idsociete\r\n"
                       "WHERE aiw.idad=:idad\r\n");
    TfrmSmartList frame(*m_conn);
    QCOMPARE(frame
                 .BuildStatement(CreateSLTable_ActInCop(), fields, QStringLiteral("copyrightad"),
                                 QStringLiteral("idcopyright"), QStringLiteral("aiw"),
                                 TSmartListHelper_ActInCop::AddFieldCallback, holder, true)
                 .sql,
             expected);

    // The same statement from a template of the kind, run on the schema.
    setup(frame, QStringLiteral("dbActInCop"),
          addTemplate(QStringLiteral("copyrightad"), QStringLiteral("actincop"), fields), holder);
    QCOMPARE(frame.qList().sql(), expected);
    QCOMPARE(frame.qList().rowCount(), 1);
    const int row = m_id["cop full"];
    QCOMPARE(cell(frame, "idcopyright", row, "titrelong").toString(), QStringLiteral("Chanson"));
    QCOMPARE(cell(frame, "idcopyright", row, "favcode").toString(), QStringLiteral("C123"));
    QCOMPARE(cell(frame, "idcopyright", row, "nomsociete").toString(), QStringLiteral("Zel Music"));
}

// The callback renames actorname to nomad in the query, so the grid has to find the caption under
// nomad. This is checked first with the texts as they stand, then with English ones after the same
// template has been loaded again.
void TestSheetCatalogues::holderNameCaptionedAsNomad()
{
    const int tpl = addTemplate(QStringLiteral("copyrightad"), QStringLiteral("actincop"),
                                {"actorname", "role", "qpspecialsplitrate"});
    TfrmSmartList frame(*m_conn);
    setup(frame, QStringLiteral("dbActInCop"), tpl);
    const QStringList names = frame.qList().fieldNames();
    QVERIFY2(names.contains(QStringLiteral("nomad")) && !names.contains(QStringLiteral("actorname")),
             qPrintable(names.join(u',')));
    QCOMPARE(cell(frame, "idcopyright", m_id["cop second"], "nomad").toString(), QStringLiteral("Bob Roy"));
    QVERIFY(cell(frame, "idcopyright", m_id["cop bare"], "nomad").isNull());
    QVERIFY(column(frame, "nomad") && column(frame, "role") && column(frame, "qpspecialsplitrate"));
    QCOMPARE(column(frame, "nomad")->shownCaption(), QStringLiteral("nom"));
    QCOMPARE(column(frame, "nomad")->hint, QStringLiteral("nom"));

    // The shared nomad texts, the unit's own role texts; the special split
    // has its strings under another name than its column's, so the column
    // keeps its name.
    auto& tr = i18n::Translations::instance();
    tr.setText(QStringLiteral("en"), QStringLiteral("@GlobalResourceStrings.nomad_short"), QStringLiteral("Name"));
    tr.setText(QStringLiteral("en"), QStringLiteral("@GlobalResourceStrings.nomad_long"),
               QStringLiteral("Holder's name"));
    tr.setText(QStringLiteral("en"), QStringLiteral("@dbActInCop.role_short"), QStringLiteral("Role"));
    tr.setText(QStringLiteral("en"), QStringLiteral("@dbActInCop.specialsplit_short"), QStringLiteral("Special split"));
    tr.setLanguage(QStringLiteral("en"));
    setup(frame, QStringLiteral("dbActInCop"), tpl);
    // Copied before the language goes back and compared only after that, so that a failing
    // comparison cannot leave the following tests in English.
    const QString nomad = column(frame, "nomad")->shownCaption(), hint = column(frame, "nomad")->hint;
    const QString role = column(frame, "role")->shownCaption(),
                  split = column(frame, "qpspecialsplitrate")->shownCaption();
    tr.setLanguage(QStringLiteral("fr"));
    tr.clear();
    QCOMPARE(nomad, QStringLiteral("Name"));
    QCOMPARE(hint, QStringLiteral("Holder's name"));
    QCOMPARE(role, QStringLiteral("Role"));
    QCOMPARE(split, QStringLiteral("qpspecialsplitrate"));
}

// Each row names a fixture row, a field and its value. The ids from m_id are available here
// because initTestCase() runs before the data functions. kind is the virtualtablename the template
// is stored under.
void TestSheetCatalogues::everyFieldRuns_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected"); // null: a null cell
    auto add = [](const char* unit, const char* kind, const char* row, const char* field, const QVariant& v) {
        QTest::addRow("%s: %s %s", unit, row, field) << unit << kind << row << field << v;
    };
    auto cop = [&](const char* row, const char* field, const QVariant& v) {
        add("dbActInCop", "actincop", row, field, v);
    };
    cop("cop full", "idad", QVariant(m_id["Ana"]));
    cop("cop full", "titrelong", "Chanson");
    cop("cop full", "role", "E");
    cop("cop full", "favcode", "C123");
    cop("cop full", "datedepot", QDate(2020, 5, 4));
    cop("cop full", "territoryname", "Testland");
    cop("cop full", "tisnname", "Tisnland");
    cop("cop full", "nomcontratgeneral", "SOCX:CG1");
    cop("cop full", "contrattiredufilm", "Le Film");
    cop("cop full", "fromalbum", "Album");
    cop("cop full", "interprete", "Chanteur");
    cop("cop full", "nomsociete", "Zel Music");
    cop("cop full", "actorsnames", "Ana Martin, Bob Roy");
    cop("cop full", "lettrage", "A");
    cop("cop full", "iscontrolled", true);
    cop("cop full", "nomad", "Ana Martin");
    cop("cop full", "qpdepsacem", 1.5);
    cop("cop full", "qpdrmsacem", 2.5);
    cop("cop full", "qpphonosacem", 3.5);
    cop("cop full", "perfowned", 4.5);
    cop("cop full", "perfcoll", 5.5);
    cop("cop full", "mechowned", 6.5);
    cop("cop full", "mechcoll", 7.5);
    cop("cop full", "syncowned", 8.5);
    cop("cop full", "synccoll", 9.5);
    cop("cop full", "qpspecialsplitrate", 10.5);
    cop("cop full", "iscoedmanager", true);
    cop("cop full", "societede", "SACEM");
    cop("cop full", "societedr", "SDRM");
    cop("cop second", "nomcontratgeneral", "CG2"); // its society is unknown: the code alone
    cop("cop bare", "titrelong", "Nue");
    // The work is there, so favcode and datedepot are null because Nue has no such values; the
    // other fields have nothing to find through their LEFT JOINs. nomcontratgeneral is null in
    // spite of its COALESCE, since that covers the society's part only and the contract's code is
    // null as well.
    for (const char* f : {"nomad", "societede", "territoryname", "tisnname", "nomcontratgeneral", "nomsociete",
                          "actorsnames", "favcode", "datedepot"})
        cop("cop bare", f, QVariant());
    auto msg = [&](const char* row, const char* field, const QVariant& v) {
        add("dbImportDetails", "actorsinworks", row, field, v);
    };
    msg("msg with third party", "idoeu", QVariant(m_id["Chanson"]));
    msg("msg with third party", "ackcode", "AS");
    msg("msg with third party", "message", "Accepté");
    msg("msg with third party", "detaildate", QDate(2021, 2, 3));
    msg("msg with third party", "thirdpartyname", "Alpha Ed");
    msg("msg with third party", "assignedcode", "T-0001");
    msg("msg with third party", "idimport", 7);
    msg("msg without third party", "thirdpartyname", QVariant());
    msg("msg without third party", "assignedcode", "X9");
    add("dbActInRoy", "actinroy", "roy work", "titrelong", "Chanson");
    add("dbActInRoy", "actinroy", "roy work", "code", "C123");
    add("dbActInRoy", "actinroy", "roy work", "datedepot", QDate(2020, 5, 4));
    add("dbActInRoy", "actinroy", "roy work", "amountgenerated", 15.25);
    add("dbActInRoy", "actinroy", "roy work", "idad", QVariant(m_id["Ana"]));
    add("dbActInCtr", "actinctr", "roy contract", "idcontrat", QVariant(m_id["Contrat"]));
    add("dbActInCtr", "actinctr", "roy contract", "nomcontratgeneral", "Contrat Ana");
}

// The template holds every field of the catalogue, so each data row runs the full statement with
// all joins at once and then looks at one cell. Two fields whose joins or aliases clash would fail
// here though each works alone in selectItems().
void TestSheetCatalogues::everyFieldRuns()
{
    QFETCH(QString, unit);
    QFETCH(QString, kind);
    QFETCH(QString, row);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    const Kind k = kindOf(unit);
    TfrmSmartList frame(*m_conn);
    setup(frame, unit, addTemplate(k.maintable, kind, k.create().keys()));
    QVERIFY(frame.qList().isActive());
    // Every row once: no join multiplies or drops one (each of these
    // rows has its work).
    QCOMPARE(frame.qList().rowCount(), scalar("SELECT count(*) FROM " + k.maintable + u' ' + k.alias
                                              + (k.where.isEmpty() ? QString() : " WHERE " + k.where))
                                           .toInt());

    const QVariant v = cell(frame, k.key, m_id[row], field);
    // A null has to come back as null, so an empty text or a marker from cell() does not pass.
    // Dates and doubles are compared by value, since their text could differ (15.25 and 15.250 are
    // the same amount); the rest, ids and flags included, by text.
    if (expected.isNull())
        QVERIFY2(v.isNull(), qPrintable(v.toString()));
    else if (expected.typeId() == QMetaType::QDate)
        QCOMPARE(v.toDate(), expected.toDate());
    else if (expected.typeId() == QMetaType::Double)
        QCOMPARE(v.toDouble(), expected.toDouble());
    else
        QCOMPARE(v.toString(), expected.toString());
}

// The class with Q_OBJECT sits in a .cpp file, so the generated .moc has to be included after it.
VESK_GUI_TEST_MAIN(TestSheetCatalogues)
#include "tst_sheetcatalogues.moc"
