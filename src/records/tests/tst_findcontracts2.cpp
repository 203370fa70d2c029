// findcontracts2 on hand-built fixtures: the chains of works with world and
// country rows, a sub-publisher in one territory only, controlled and
// uncontrolled publishers, general agreements in force or not, and a
// territory inside a country group, each resolved for recipients in a
// country, in a country group and in the whole world. The expected chains
// are computed by hand from the rule written in the SQL file. Also the tree
// built from the function's rows, roles written in lower case and a
// sub-publisher that names its publisher in the parent column. Over small
// chains and recipients, what must hold of every result (owned shares as
// stored, country groups, levels without gaps, collected shares country by
// country), and each of the recipients' export settings.
#include "records/ShareChainResolution.h"

#include "platform/db/Query.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QHash>

using namespace vesk;

class TestFindContracts2 : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    std::unique_ptr<db::Connection> m_conn;
    QHash<QString, int> m_ad, m_work, m_tp;

    QString scalar(const QString& sql) { return m_conn->exec(sql).text(0, 0); }
    int insert(const QString& sql) { return scalar(sql).toInt(); }
    // A chain row: "holder role letter ctrl|unctrl perf mech [tisn] [cg=idcg] [parent=holder]", the
    // parent being the first row of that holder in the work; a share is "owned:collected", or one
    // figure for both.
    void link(const QString& work, const QString& text)
    {
        const QStringList p = text.split(u' ');
        QVariant tisn, idcg, parent;
        for (const QString& extra : p.mid(6)) {
            if (extra.startsWith(u"cg="))
                idcg = extra.mid(3).toInt();
            else if (extra.startsWith(u"parent="))
                parent = m_ad.value(extra.mid(7));
            else
                tisn = extra.toInt();
        }
        db::Query q(*m_conn,
                    QStringLiteral("INSERT INTO copyrightad (idoeu, idad, role, lettrage, iscontrolled, "
                                   "perfowned, perfcoll, mechowned, mechcoll, tisn, idcg, parent) "
                                   "VALUES (:w, :a, :r, :l, :c, :po, :pc, :mo, :mc, :t, :g, "
                                   "(SELECT min(idcopyright) FROM copyrightad WHERE idoeu = :w AND idad = :p))"));
        q.setParam("w", m_work.value(work));
        q.setParam("a", m_ad.value(p[0]));
        q.setParam("r", p[1]);
        q.setParam("l", p[2]);
        q.setParam("c", p[3] == u"ctrl");
        q.setParam("po", p[4].section(u':', 0, 0).toDouble());
        q.setParam("pc", p[4].section(u':', -1).toDouble());
        q.setParam("mo", p[5].section(u':', 0, 0).toDouble());
        q.setParam("mc", p[5].section(u':', -1).toDouble());
        q.setParam("t", tisn);
        q.setParam("g", idcg);
        q.setParam("p", parent);
        q.exec();
    }
    QString resolved(const QString& works, int tp)
    {
        db::Query q(*m_conn,
                    QStringLiteral(
                        "SELECT COALESCE(string_agg(r_fullname || ' ' || r_role || ' ' || r_level || ' ' || "
                        "COALESCE(r_perfcoll::text,'-') "
                        "|| '/' || COALESCE(r_mechcoll::text,'-') || ' ' || r_aggtisn || ' ' || r_aggtisnname "
                        "|| CASE WHEN r_ctrl THEN ' ctrl' ELSE '' END || CASE WHEN r_iserror THEN ' err' ELSE '' END "
                        "|| CASE WHEN r_lastinchain THEN ' top' ELSE '' END || COALESCE(' ' || r_codecg, ''), '; ' "
                        "ORDER BY r_idoeu, r_lettrage, r_level, r_fullname, r_aggtisn), '') FROM findcontracts2(:w, "
                        ":tp, 'CWR')"));
        q.setParam("w", works);
        q.setParam("tp", tp);
        q.open();
        return q.value(0).toString();
    }

private Q_SLOTS:
    void initTestCase();
    void chains_data();
    void chains();
    void invariants_data();
    void invariants();
    void recipientSettings_data();
    void recipientSettings();
    void otherColumns();
    void workKeys();
    void tree();
};

void TestFindContracts2::initTestCase()
{
    m_db = std::make_unique<test::FreshDatabase>();
    m_conn = m_db->connect();
    m_conn->exec(QString::fromUtf8(
        "INSERT INTO territoires (tisn, nom, nom_en, smallcode, isobsolete, members) VALUES "
        "(250, 'FRANCE', 'France', 'FR', false, ''), (826, 'ROYAUME-UNI', 'United Kingdom', 'GB', false, ''), "
        "(276, 'ALLEMAGNE', 'Germany', 'DE', false, ''), (56, 'BELGIQUE', 'Belgium', 'BE', false, ''), "
        "(840, 'ÉTATS-UNIS', 'United States', 'US', false, ''), (2120, 'FR+BE', 'FR+BE', 'XB', false, '250 56'), "
        "(2136, 'MONDE', 'World', '2W', false, '250 826 276 56 840'), (999, 'ANCIEN', 'Old', 'OL', true, '')"));
    m_conn->exec(QString::fromUtf8(
        "INSERT INTO countrygroups (idcountrygroup, name) VALUES (1000, 'Europe'), (1001, 'Europe sans GB'); "
        "INSERT INTO tisningroups (idcountrygroup, tisn, include) VALUES (1000, 250, true), (1000, 276, true), "
        "(1000, 56, true), (1000, 826, true), (1001, 2120, true), (1001, 276, true), (1001, 56, false); "
        // a code that is both a territory (FR+BE) and a country group (DE)
        "INSERT INTO countrygroups (idcountrygroup, name) VALUES (2120, 'Code double'); "
        "INSERT INTO tisningroups (idcountrygroup, tisn, include) VALUES (2120, 276, true)"));
    m_conn->exec("INSERT INTO sprd (idsprd, name) VALUES (58, 'SACEM'), (52, 'PRS')");
    for (const char* n : {"Auteur", "Compo", "Editeur", "AutreEd", "SousEdGB", "SousEdDE", "SousEdAccord", "SousEd",
                          "Admin", "Admin2", "Remplacant"})
        m_ad.insert(QString::fromLatin1(n),
                    insert(QStringLiteral("INSERT INTO ad (nom, societede, codeipi) VALUES ('%1', "
                                          "'SACEM', '00012345678') RETURNING idad")
                               .arg(n)));
    auto tp = [&](const QString& name, const QString& columns, const QString& values) {
        m_tp.insert(name, insert(QStringLiteral("INSERT INTO thirdparty (nom%1) VALUES ('%2'%3) RETURNING idthirdparty")
                                     .arg(columns, name, values)));
    };
    for (const char* c : {"FR", "GB", "DE", "US"})
        tp(QString::fromLatin1(c), QStringLiteral(", idterritoire"),
           QStringLiteral(", (SELECT idterritoire FROM territoires WHERE smallcode='%1')").arg(c));
    tp("World", {}, {});
    tp("Europe", ", idcountrygroup", ", 1000");
    // these recipients see the sub-publishers; the settings that change the rows have their own test
    m_conn->exec("UPDATE thirdparty SET viewsubpublishers = true");
    // recipients of the whole world with one export setting each
    tp("Hide", ", viewsubpublishers", ", false");
    tp("Assoc", ", viewsubpublishers, catexpidadsousedlist",
       QStringLiteral(", false, '{%1}'").arg(m_ad.value("SousEdDE")));
    tp("CollectAC", ", viewsubpublishers, catexpcollectacmechshares", ", true, true");
    tp("ReplaceADM", ", viewsubpublishers, catexpreplacelastadmwithidad",
       QStringLiteral(", true, %1").arg(m_ad.value("Remplacant")));
    // in France, territories ignored
    tp("Ignore", ", viewsubpublishers, catexpignoreterritories, idterritoire",
       ", true, true, (SELECT idterritoire FROM territoires WHERE smallcode='FR')");
    m_tp.insert("unknown", -1);
    const int assignee = m_ad.value("SousEdAccord");
    m_conn->exec(QStringLiteral("INSERT INTO extcg (idcg, code, idsprd, idadcedant, idadcessionnaire, shareperf, "
                                "sharemech, idcountrygroup, "
                                "cwr_agreementtype, datedebut, datedefin) VALUES "
                                "(1, 'CG-1', 58, %1, %3, 10, 20, 1000, 'OS', '2000-01-01', '2999-12-31'), "
                                "(2, 'CG-2', 58, %1, %3, 10, 20, 1000, 'OS', '1990-01-01', '2000-01-01'), "
                                "(3, 'CG-3', 58, %2, %3, 5, 5, NULL, 'PG', NULL, NULL); "
                                "INSERT INTO extcg (idcg, code, idsprd, idadcedant, idadcessionnaire, shareperf, "
                                "sharemech, ratioperf, ratiomech, cwr_agreementtype) VALUES "
                                "(4, 'CG-4', 58, %1, %3, 20, 40, 50, 25, 'OS')")
                     .arg(m_ad.value("Editeur"))
                     .arg(m_ad.value("AutreEd"))
                     .arg(assignee));
    for (const char* w : {"subpublisher", "countryrows", "control",   "agreement", "expired", "group",     "error",
                          "split",        "empty",       "lowercase", "parent",    "example", "adminonly", "twoletters",
                          "groupcode",    "twosubs",     "admins",    "mech",      "ratio",   "uncsub"})
        m_work.insert(QString::fromLatin1(w),
                      insert(QStringLiteral("INSERT INTO oeu (titrelong) VALUES ('%1') RETURNING idoeu").arg(w)));
    // a sub-publisher in one territory only
    link("subpublisher", "Auteur A A ctrl 25 0");
    link("subpublisher", "Compo C A ctrl 25 0");
    link("subpublisher", "Editeur E A ctrl 50 100");
    link("subpublisher", "SousEdGB SE A ctrl 25 50 826");
    // a world row and a country row of the same holder
    link("countryrows", "Auteur A A ctrl 50 0");
    link("countryrows", "Editeur E A ctrl 100 0");
    link("countryrows", "Editeur E A ctrl 60 0 250");
    // a controlled chain beside an uncontrolled one
    link("control", "Auteur A A ctrl 50 0");
    link("control", "Editeur E A ctrl 50 100");
    link("control", "Compo C B unctrl 50 0");
    link("control", "AutreEd E B unctrl 50 100");
    // general agreements: in force on a controlled publisher, and on an uncontrolled one
    link("agreement", "Auteur A A ctrl 50 0");
    link("agreement", "Editeur E A ctrl 50 100 cg=1");
    link("agreement", "AutreEd E B unctrl 50 0 cg=3");
    link("expired", "Auteur A A ctrl 50 0");
    link("expired", "Editeur E A ctrl 50 100 cg=2");
    // a sub-publisher for a country group (1001 = FR and DE)
    link("group", "Auteur A A ctrl 50 0");
    link("group", "Editeur E A ctrl 50 0");
    link("group", "SousEdDE SE A ctrl 20 0 1001");
    // a sub-publisher collecting more than its publisher holds
    link("error", "Editeur E A ctrl 20 0");
    link("error", "SousEd SE A ctrl 30 0");
    // a publisher split in two rows of the same territory
    link("split", "Editeur E A ctrl 25 0");
    link("split", "Editeur E A ctrl 25 0");
    link("split", "SousEd SE A ctrl 20 0");
    // roles in lower case are the same roles
    link("lowercase", "Auteur ca A ctrl 50 0");
    link("lowercase", "Editeur e A ctrl 50 100");
    link("lowercase", "SousEdGB se A ctrl 25 50 826");
    // a sub-publisher naming the second of two publishers as its parent
    link("parent", "Editeur E A ctrl 30 60");
    link("parent", "AutreEd E A ctrl 20 40");
    link("parent", "SousEd SE A ctrl 10 20 parent=AutreEd");
    // writer 50 / publisher 50 / a sub-publisher for Germany that owns nothing
    link("example", "Auteur A A ctrl 50 0");
    link("example", "Editeur E A ctrl 50 100");
    link("example", "SousEdDE SE A ctrl 0:25 0:50 276");
    // creators and an administrator, no publisher
    link("adminonly", "Auteur A A ctrl 50 0");
    link("adminonly", "Compo C A ctrl 50 0");
    link("adminonly", "Admin ADM A ctrl 0 0");
    // a publisher collecting less in France (its French row owns nothing), beside an uncontrolled chain
    link("twoletters", "Auteur A A ctrl 25 0");
    link("twoletters", "Editeur E A ctrl 25 50");
    link("twoletters", "Editeur E A ctrl 0:15 0:30 250");
    link("twoletters", "Compo C B unctrl 25 0");
    link("twoletters", "AutreEd E B unctrl 25 50");
    // a sub-publisher on the code that is a territory and a country group
    link("groupcode", "Auteur A A ctrl 50 0");
    link("groupcode", "Editeur E A ctrl 50 100");
    link("groupcode", "SousEd SE A ctrl 0:20 0:40 2120");
    // two sub-publishers, one of them associated with a recipient
    link("twosubs", "Auteur A A ctrl 50 0");
    link("twosubs", "Editeur E A ctrl 50 100");
    link("twosubs", "SousEdDE SE A ctrl 0:25 0:50 276");
    link("twosubs", "SousEdGB SE A ctrl 0:25 0:50 826");
    // an administrator and the one that follows it: the last of the chain
    link("admins", "Auteur A A ctrl 50 0");
    link("admins", "Editeur E A ctrl 50 100");
    link("admins", "Admin ADM A ctrl 0:5 0:10");
    link("admins", "Admin2 ADM A ctrl 0:5 0:10 parent=Admin");
    // creators owning and collecting mechanical shares; in letter B, no controlled publisher
    link("mech", "Auteur A A ctrl 25 25");
    link("mech", "Compo C A ctrl 25 25");
    link("mech", "Editeur E A ctrl 50 50");
    link("mech", "Auteur A B ctrl 10 10");
    link("mech", "AutreEd E B unctrl 10 10");
    // a general agreement for the world whose assignee collects half and a quarter of its share keys
    link("ratio", "Auteur A A ctrl 50 0");
    link("ratio", "Editeur E A ctrl 50 100 cg=4");
    // an uncontrolled sub-publisher that takes the whole collection in its country
    link("uncsub", "Auteur A A ctrl 50 0");
    link("uncsub", "Editeur E A ctrl 50 100");
    link("uncsub", "SousEdGB SE A unctrl 0:50 0:100 826");
}

void TestFindContracts2::chains_data()
{
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("expected");
    const QString ac = "Auteur A 1 25/0 {2136} WORLD ctrl; Compo C 1 25/0 {2136} WORLD ctrl; ";
    // the sub-publisher holds in GB only and collects out of its publisher's share there
    QTest::newRow("sub-publisher, recipient elsewhere") << "subpublisher"
                                                        << "FR" << ac + "Editeur E 2 50/100 {2136} WORLD ctrl top";
    QTest::newRow("sub-publisher, recipient in its territory")
        << "subpublisher"
        << "GB" << ac + "Editeur E 2 25/50 {826} GB ctrl; SousEdGB SE 3 25/50 {826} GB ctrl top";
    QTest::newRow("sub-publisher, world recipient")
        << "subpublisher"
        << "World"
        << ac
               + "Editeur E 2 50/100 {56,250,276,840} WORLD excl. GB ctrl top; Editeur E 2 25/50 {826} GB ctrl; "
                 "SousEdGB SE 3 25/50 {826} GB ctrl top";
    QTest::newRow("sub-publisher, group recipient")
        << "subpublisher"
        << "Europe"
        << ac
               + "Editeur E 2 50/100 {56,250,276} BE,FR,DE ctrl top; Editeur E 2 25/50 {826} GB ctrl; "
                 "SousEdGB SE 3 25/50 {826} GB ctrl top";
    QTest::newRow("unknown recipient sees the world")
        << "subpublisher"
        << "unknown"
        << ac
               + "Editeur E 2 50/100 {56,250,276,840} WORLD excl. GB ctrl top; Editeur E 2 25/50 {826} GB ctrl; "
                 "SousEdGB SE 3 25/50 {826} GB ctrl top";
    // the country row replaces the world row in its country
    QTest::newRow("country row, in its country")
        << "countryrows"
        << "FR"
        << "Auteur A 1 50/0 {2136} WORLD ctrl; Editeur E 2 60/0 {250} FR ctrl top";
    QTest::newRow("country row, elsewhere")
        << "countryrows"
        << "DE"
        << "Auteur A 1 50/0 {2136} WORLD ctrl; Editeur E 2 100/0 {2136} WORLD ctrl top";
    QTest::newRow("country row, world recipient")
        << "countryrows"
        << "World"
        << "Auteur A 1 50/0 {2136} WORLD ctrl; Editeur E 2 60/0 {250} FR ctrl top; "
           "Editeur E 2 100/0 {56,276,826,840} WORLD excl. FR ctrl top";
    // control is the row's own, chain by chain
    QTest::newRow("controlled and uncontrolled publishers")
        << "control"
        << "FR"
        << "Auteur A 1 50/0 {2136} WORLD ctrl; Editeur E 2 50/100 {2136} WORLD ctrl top; "
           "Compo C 1 50/0 {2136} WORLD; AutreEd E 2 50/100 {2136} WORLD top";
    // the agreement's assignee joins the controlled publisher's chain in the agreement's group
    QTest::newRow("agreement, recipient in its group")
        << "agreement"
        << "FR"
        << "Auteur A 1 50/0 {2136} WORLD ctrl; Editeur E 2 40/80 {250} FR ctrl CG-1; "
           "SousEdAccord SE 3 10/20 {56,250,276,826} Europe ctrl top CG-1; AutreEd E 1 50/0 {2136} WORLD top CG-3";
    QTest::newRow("agreement, recipient outside its group")
        << "agreement"
        << "US"
        << "Auteur A 1 50/0 {2136} WORLD ctrl; Editeur E 2 50/100 {2136} WORLD ctrl top CG-1; "
           "AutreEd E 1 50/0 {2136} WORLD top CG-3";
    QTest::newRow("agreement no longer in force")
        << "expired"
        << "FR"
        << "Auteur A 1 50/0 {2136} WORLD ctrl; Editeur E 2 50/100 {2136} WORLD ctrl top";
    // a country group as a row's territory
    QTest::newRow("territory inside the row's group")
        << "group"
        << "DE"
        << "Auteur A 1 50/0 {2136} WORLD ctrl; Editeur E 2 30/0 {276} DE ctrl; "
           "SousEdDE SE 3 20/0 {250,276} Europe sans GB ctrl top";
    QTest::newRow("territory outside the row's group")
        << "group"
        << "GB"
        << "Auteur A 1 50/0 {2136} WORLD ctrl; Editeur E 2 50/0 {2136} WORLD ctrl top";
    QTest::newRow("group inside the recipient's group")
        << "group"
        << "Europe"
        << "Auteur A 1 50/0 {2136} WORLD ctrl; Editeur E 2 30/0 {250,276} FR,DE ctrl; "
           "Editeur E 2 50/0 {56,826} BE,GB ctrl top; SousEdDE SE 3 20/0 {250,276} Europe sans GB ctrl top";
    QTest::newRow("sub-publisher collecting too much")
        << "error"
        << "FR"
        << "Editeur E 1 0/0 {250} FR ctrl err; SousEd SE 2 30/0 {2136} WORLD ctrl err top";
    QTest::newRow("split publisher rows share the reduction")
        << "split"
        << "FR"
        << "Editeur E 1 15/0 {250} FR ctrl; Editeur E 1 15/0 {250} FR ctrl; SousEd SE 2 20/0 {2136} WORLD ctrl top";
    QTest::newRow("roles in lower case, recipient in the sub-publisher's territory")
        << "lowercase"
        << "GB"
        << "Auteur ca 1 50/0 {2136} WORLD ctrl; Editeur e 2 25/50 {826} GB ctrl; SousEdGB se 3 25/50 {826} GB ctrl top";
    QTest::newRow("roles in lower case, recipient elsewhere")
        << "lowercase"
        << "FR"
        << "Auteur ca 1 50/0 {2136} WORLD ctrl; Editeur e 2 50/100 {2136} WORLD ctrl top";
    QTest::newRow("sub-publisher collecting out of the publisher it names")
        << "parent"
        << "FR"
        << "AutreEd E 1 10/20 {250} FR ctrl; Editeur E 1 30/60 {2136} WORLD ctrl; "
           "SousEd SE 2 10/20 {2136} WORLD ctrl top";
    QTest::newRow("sub-publisher naming its publisher, world recipient")
        << "parent"
        << "World"
        << "AutreEd E 1 10/20 {2136} WORLD ctrl; Editeur E 1 30/60 {2136} WORLD ctrl; "
           "SousEd SE 2 10/20 {2136} WORLD ctrl top";
    // levels follow the families present: an administrator right above the creators
    QTest::newRow("creators and an administrator, no publisher")
        << "adminonly"
        << "World"
        << "Auteur A 1 50/0 {2136} WORLD ctrl; Compo C 1 50/0 {2136} WORLD ctrl; Admin ADM 2 0/0 {2136} WORLD ctrl err "
           "top";
    // a code that is a territory and a country group stands for both, listed country by country
    QTest::newRow("territory code that is also a country group")
        << "groupcode"
        << "DE"
        << "Auteur A 1 50/0 {2136} WORLD ctrl; Editeur E 2 30/60 {276} DE ctrl; "
           "SousEd SE 3 20/40 {56,250,276} BE,FR,DE ctrl top";
    // the assignee of an agreement collects its share keys at its ratios
    QTest::newRow("agreement's share keys at its ratios")
        << "ratio"
        << "FR"
        << "Auteur A 1 50/0 {2136} WORLD ctrl; Editeur E 2 40/90 {250} FR ctrl CG-4; "
           "SousEdAccord SE 3 10/10 {2136} WORLD ctrl top CG-4";
    // our publisher stays controlled where an uncontrolled sub-publisher takes all it collects
    QTest::newRow("uncontrolled sub-publisher taking the whole collection")
        << "uncsub"
        << "GB"
        << "Auteur A 1 50/0 {2136} WORLD ctrl; Editeur E 2 0/0 {826} GB ctrl; SousEdGB SE 3 50/100 {826} GB top";
    QTest::newRow("work without chain") << "empty"
                                        << "FR"
                                        << "";
}

void TestFindContracts2::chains()
{
    QFETCH(QString, work);
    QFETCH(QString, recipient);
    QFETCH(QString, expected);
    QVERIFY(m_work.contains(work) && m_tp.contains(recipient));
    QCOMPARE(resolved(WorkArrayLiteral(m_work.value(work)), m_tp.value(recipient)), expected);
}

namespace {
QString countriesOf(const QString& recipient)
{
    if (recipient == u"FR" || recipient == u"GB" || recipient == u"DE" || recipient == u"US")
        return QHash<QString, QString>{{"FR", "{250}"}, {"GB", "{826}"}, {"DE", "{276}"}, {"US", "{840}"}}.value(
            recipient);
    if (recipient == u"Europe")
        return QStringLiteral("{56,250,276,826}");
    return QStringLiteral("{56,250,276,826,840}");
}
} // namespace

void TestFindContracts2::invariants_data()
{
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QString>("collected");
    const QString ae = "Auteur 50/0, Editeur 50/100";
    const QString de = "Auteur 50/0, Editeur 25/50, SousEdDE 25/50";
    QTest::newRow("publisher split by a sub-publisher, world")
        << "example"
        << "World"
        << "-1,0"
        << "BE: " + ae + " | DE: " + de + " | FR: " + ae + " | GB: " + ae + " | US: " + ae;
    QTest::newRow("publisher split by a sub-publisher, unknown recipient")
        << "example"
        << "unknown"
        << "-1,0"
        << "BE: " + ae + " | DE: " + de + " | FR: " + ae + " | GB: " + ae + " | US: " + ae;
    QTest::newRow("publisher split by a sub-publisher, its country") << "example"
                                                                     << "DE"
                                                                     << "-1,0"
                                                                     << "DE: " + de;
    QTest::newRow("publisher split by a sub-publisher, elsewhere") << "example"
                                                                   << "FR"
                                                                   << "-1"
                                                                   << "FR: " + ae;
    QTest::newRow("publisher split by a sub-publisher, group")
        << "example"
        << "Europe"
        << "-1,0"
        << "BE: " + ae + " | DE: " + de + " | FR: " + ae + " | GB: " + ae;
    QTest::newRow("sub-publishers hidden")
        << "example"
        << "Hide"
        << "-1"
        << "BE: " + ae + " | DE: " + ae + " | FR: " + ae + " | GB: " + ae + " | US: " + ae;
    const QString ac = "Auteur 50/0, Compo 50/0";
    QTest::newRow("creators and an administrator")
        << "adminonly"
        << "World"
        << "-1"
        << "BE: " + ac + " | DE: " + ac + " | FR: " + ac + " | GB: " + ac + " | US: " + ac;
    const QString two = "Auteur 25/0, AutreEd 25/50, Compo 25/0, Editeur 25/50";
    QTest::newRow("publisher's French row, world")
        << "twoletters"
        << "World"
        << "-1,0"
        << "BE: " + two + " | DE: " + two + " | FR: Auteur 25/0, AutreEd 25/50, Compo 25/0, Editeur 15/30 | GB: " + two
               + " | US: " + two;
    QTest::newRow("publisher's French row, France") << "twoletters"
                                                    << "FR"
                                                    << "-1,0"
                                                    << "FR: Auteur 25/0, AutreEd 25/50, Compo 25/0, Editeur 15/30";
    const QString gc = "Auteur 50/0, Editeur 30/60, SousEd 20/40";
    QTest::newRow("code both territory and group, group recipient")
        << "groupcode"
        << "Europe"
        << "-1,0"
        << "BE: " + gc + " | DE: " + gc + " | FR: " + gc + " | GB: " + ae;
    const QString ag = "Auteur 50/0, AutreEd 50/0, Editeur 40/80, SousEdAccord 10/20";
    QTest::newRow("agreement's sub-publisher in the recipient's group")
        << "agreement"
        << "Europe"
        << "-1,1000"
        << "BE: " + ag + " | DE: " + ag + " | FR: " + ag + " | GB: " + ag;
    QTest::newRow("associated sub-publisher only")
        << "twosubs"
        << "Assoc"
        << "-1,0"
        << "BE: " + ae + " | DE: " + de + " | FR: " + ae + " | GB: " + ae + " | US: " + ae;
    QTest::newRow("two sub-publishers hidden")
        << "twosubs"
        << "Hide"
        << "-1"
        << "BE: " + ae + " | DE: " + ae + " | FR: " + ae + " | GB: " + ae + " | US: " + ae;
    const QString adm = "Admin 5/10, Auteur 50/0, Editeur 40/80, Remplacant 5/10";
    QTest::newRow("last administrator replaced")
        << "admins"
        << "ReplaceADM"
        << "-1"
        << "BE: " + adm + " | DE: " + adm + " | FR: " + adm + " | GB: " + adm + " | US: " + adm;
    const QString mech = "Auteur 25/25, Auteur 10/10, AutreEd 10/10, Compo 25/25, Editeur 50/50";
    const QString mechac = "Auteur 25/0, Auteur 10/10, AutreEd 10/10, Compo 25/0, Editeur 50/100";
    QTest::newRow("creators' mechanical share as stored")
        << "mech"
        << "World"
        << "-1"
        << "BE: " + mech + " | DE: " + mech + " | FR: " + mech + " | GB: " + mech + " | US: " + mech;
    QTest::newRow("creators' mechanical share collected")
        << "mech"
        << "CollectAC"
        << "-1"
        << "BE: " + mechac + " | DE: " + mechac + " | FR: " + mechac + " | GB: " + mechac + " | US: " + mechac;
    const QString sp = "Auteur 25/0, Compo 25/0, Editeur 50/100";
    QTest::newRow("territories ignored") << "subpublisher"
                                         << "Ignore"
                                         << "-1,0"
                                         << "BE: " + sp + " | DE: " + sp + " | FR: " + sp
                                                + " | GB: Auteur 25/0, Compo 25/0, Editeur 25/50, SousEdGB 25/50 | US: "
                                                + sp;
    QTest::newRow("agreement at its ratios") << "ratio"
                                             << "FR"
                                             << "-1,0"
                                             << "FR: Auteur 50/0, Editeur 40/90, SousEdAccord 10/10";
}

// Per work and recipient: the owned shares of the rows add up to what the chain stores; the
// country group is -1 on world rows, 0 on lists of countries, else the group's key; the levels
// of each letter are 1, 2, ... without gaps; and the collected shares in each of the recipient's
// countries, row by row.
void TestFindContracts2::invariants()
{
    QFETCH(QString, work);
    QFETCH(QString, recipient);
    QFETCH(QString, groups);
    QFETCH(QString, collected);
    QVERIFY(m_work.contains(work) && m_tp.contains(recipient));
    const QString w = WorkArrayLiteral(m_work.value(work));
    const int tp = m_tp.value(recipient);
    db::Query q(*m_conn,
                QStringLiteral("WITH r AS (SELECT * FROM findcontracts2(:w, :tp, 'CWR')) "
                               "SELECT (SELECT sum(r_perfowned) FROM r), (SELECT sum(r_mechowned) FROM r), "
                               "(SELECT sum(r_syncowned) FROM r), sum(c.perfowned), sum(c.mechowned), "
                               "sum(c.syncowned), "
                               "(SELECT string_agg(DISTINCT r_idcountrygroup::text, ',') FROM r), "
                               "(SELECT bool_and(r_idcountrygroup = COALESCE((SELECT g.idcountrygroup FROM "
                               "countrygroups g WHERE g.name = r_aggtisnname), CASE WHEN r_aggtisn = '{2136}' "
                               "THEN -1 ELSE 0 END)) FROM r), "
                               "(SELECT bool_and(l.levels = ARRAY(SELECT generate_series(1, cardinality(l.levels)))) "
                               "FROM (SELECT array_agg(DISTINCT r_level ORDER BY r_level) AS levels "
                               "FROM r GROUP BY r_lettrage) l) "
                               "FROM copyrightad c WHERE c.idoeu = ANY (:w::integer[])"));
    q.setParam("w", w);
    q.setParam("tp", tp);
    q.open();
    for (int f = 0; f < 3; ++f)
        QCOMPARE(q.valueAt(0, f).toDouble(), q.valueAt(0, f + 3).toDouble());
    QCOMPARE(q.valueAt(0, 6).toString(), groups);
    QVERIFY2(q.valueAt(0, 7).toBool(), "a row's country group is neither -1, 0 nor the group it names");
    QVERIFY2(q.valueAt(0, 8).toBool(), "levels with a gap");

    db::Query c(*m_conn,
                QStringLiteral("WITH r AS (SELECT * FROM findcontracts2(:w, :tp, 'CWR')) "
                               "SELECT string_agg(x.line, ' | ' ORDER BY x.code) FROM ("
                               "SELECT t.smallcode AS code, t.smallcode || ': ' || string_agg(r.r_fullname || ' ' || "
                               "r.r_perfcoll || '/' || r.r_mechcoll, ', ' ORDER BY r.r_fullname, r.r_lettrage, "
                               "r.r_perfcoll) AS line "
                               "FROM unnest(:countries::integer[]) u(tisn) JOIN territoires t ON t.tisn = u.tisn "
                               "JOIN r ON r.r_aggtisn = '{2136}' OR u.tisn = ANY (r.r_aggtisn::integer[]) "
                               "WHERE r.r_perfcoll > 0 OR r.r_mechcoll > 0 GROUP BY t.smallcode) x"));
    c.setParam("w", w);
    c.setParam("tp", tp);
    c.setParam("countries", countriesOf(recipient));
    c.open();
    QCOMPARE(c.value(0).toString(), collected);
}

void TestFindContracts2::recipientSettings_data()
{
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("expected");
    // a recipient that does not see sub-publishers gets the publisher collecting in their place
    QTest::newRow("sub-publishers hidden")
        << "example"
        << "Hide"
        << "Auteur A 1 50/0 {2136} WORLD ctrl; Editeur E 2 50/100 {2136} WORLD ctrl top";
    QTest::newRow("agreement's sub-publisher hidden")
        << "agreement"
        << "Hide"
        << "Auteur A 1 50/0 {2136} WORLD ctrl; Editeur E 2 50/100 {2136} WORLD ctrl top CG-1; "
           "AutreEd E 1 50/0 {2136} WORLD top CG-3";
    // its associated sub-publishers it sees all the same
    QTest::newRow("associated sub-publisher seen")
        << "twosubs"
        << "Assoc"
        << "Auteur A 1 50/0 {2136} WORLD ctrl; Editeur E 2 25/50 {276} DE ctrl; "
           "Editeur E 2 50/100 {56,250,826,840} WORLD excl. DE ctrl top; SousEdDE SE 3 25/50 {276} DE ctrl top";
    // the administrator no other administrator follows is replaced
    QTest::newRow("last administrator replaced")
        << "admins"
        << "ReplaceADM"
        << "Auteur A 1 50/0 {2136} WORLD ctrl; Editeur E 2 40/80 {2136} WORLD ctrl; "
           "Admin ADM 3 5/10 {2136} WORLD ctrl top; Remplacant ADM 3 5/10 {2136} WORLD ctrl top";
    QTest::newRow("administrators as stored")
        << "admins"
        << "World"
        << "Auteur A 1 50/0 {2136} WORLD ctrl; Editeur E 2 40/80 {2136} WORLD ctrl; "
           "Admin ADM 3 5/10 {2136} WORLD ctrl top; Admin2 ADM 3 5/10 {2136} WORLD ctrl top";
    // the controlled publisher collects its creators' mechanical share; a chain without one keeps it
    QTest::newRow("creators' mechanical share collected")
        << "mech"
        << "CollectAC"
        << "Auteur A 1 25/0 {2136} WORLD ctrl; Compo C 1 25/0 {2136} WORLD ctrl; Editeur E 2 50/100 {2136} WORLD "
           "ctrl top; Auteur A 1 10/10 {2136} WORLD ctrl; AutreEd E 2 10/10 {2136} WORLD top";
    // a recipient in France that ignores territories sees the chain of the whole world
    QTest::newRow("territories ignored")
        << "subpublisher"
        << "Ignore"
        << "Auteur A 1 25/0 {2136} WORLD ctrl; Compo C 1 25/0 {2136} WORLD ctrl; "
           "Editeur E 2 50/100 {56,250,276,840} WORLD excl. GB ctrl top; Editeur E 2 25/50 {826} GB ctrl; "
           "SousEdGB SE 3 25/50 {826} GB ctrl top";
}

void TestFindContracts2::recipientSettings()
{
    chains();
}

void TestFindContracts2::otherColumns()
{
    // two works of which one is in groups with contracts to which the publisher is a party
    const int w = m_work.value("agreement");
    for (int level = 1; level <= 2; ++level) {
        const int c =
            insert(QStringLiteral("INSERT INTO contrats (libelle, etage, idtypecontrat) VALUES ('C%1', %1, %1) "
                                  "RETURNING idcontrat")
                       .arg(level));
        m_conn->exec(
            QStringLiteral("INSERT INTO ctract (idcontrat, idad) VALUES (%1, %2)").arg(c).arg(m_ad.value("Editeur")));
        const int g =
            insert(QStringLiteral("INSERT INTO groupes (nom, idcontrat) VALUES ('G', %1) RETURNING idgroupe").arg(c));
        m_conn->exec(QStringLiteral("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (%1, %2)").arg(g).arg(w));
    }
    db::Query q(*m_conn, QStringLiteral("SELECT * FROM findcontracts2(:w, :tp, 'CWR') ORDER BY r_lettrage, r_level"));
    q.setParam("w", QStringLiteral("{%1,%2}").arg(w).arg(m_work.value("control")));
    q.setParam("tp", m_tp.value("FR"));
    q.open();
    QCOMPARE(q.rowCount(), 8);
    QVERIFY(q.locate({"r_fullname"}, {"SousEdAccord"}));
    QCOMPARE(q.value("r_idoeu").toInt(), w);
    QCOMPARE(q.value("r_idad_prev").toInt(), m_ad.value("Editeur"));
    QCOMPARE(q.value("r_idadparent").toInt(), m_ad.value("Editeur"));
    QCOMPARE(q.value("r_idad_ori").toInt(), m_ad.value("Editeur"));
    QCOMPARE(q.value("r_idcountrygroup").toInt(), 1000);
    QCOMPARE(q.text("r_cwr_agreementtype"), QString("OS"));
    QCOMPARE(q.value("r_perfowned").toDouble(), 0.0);
    QCOMPARE(q.text("r_roletype"), QString("E"));
    QVERIFY(q.value("r_willcollecthisshare").toBool());
    QVERIFY(q.locate({"r_fullname", "r_idoeu"}, {"Editeur", w}));
    QCOMPARE(q.value("r_idcontrat").isNull(), false);
    QCOMPARE(q.value("r_idtypecontrat").toInt(), 2); // the contract of the higher level
    QCOMPARE(q.value("r_idsprdde").toInt(), 58);
    QVERIFY(q.value("r_idsprddr").isNull());
    QCOMPARE(q.text("r_codeipi"), QString("00012345678"));
    QCOMPARE(q.value("r_nbac").toInt(), 1);
    QCOMPARE(q.value("r_ori_perfowned").toDouble(), 50.0);
    QCOMPARE(q.value("r_idad_prev").toInt(), -1); // none
    QVERIFY(q.locate({"r_fullname", "r_idoeu"}, {"Auteur", w}));
    QCOMPARE(q.text("r_roletype"), QString("A"));
    QCOMPARE(q.value("r_idad_ori").toInt(), m_ad.value("Auteur"));
    QVERIFY(q.value("r_idcontrat").isNull());
    QVERIFY(!q.value("r_is_us").toBool());
    QVERIFY(q.locate({"r_fullname"}, {"Compo"}));
    QVERIFY(q.value("r_willcollecthisshare").toBool());
    // rows are numbered once each
    QCOMPARE(scalar(QStringLiteral("SELECT count(DISTINCT r_rownum) FROM findcontracts2('{%1,%2}', %3, 'CWR')")
                        .arg(w)
                        .arg(m_work.value("control"))
                        .arg(m_tp.value("FR"))),
             QString("8"));
    // a sub-publisher descends from the publisher its parent column names
    q.setParam("w", WorkArrayLiteral(m_work.value("parent")));
    q.open();
    QVERIFY(q.locate({"r_fullname"}, {"SousEd"}));
    QCOMPARE(q.value("r_idadparent").toInt(), m_ad.value("AutreEd"));
    QCOMPARE(q.value("r_idad_ori").toInt(), m_ad.value("AutreEd"));
}

void TestFindContracts2::workKeys()
{
    const int w = m_work.value("control");
    const int tp = m_tp.value("FR");
    QCOMPARE(resolved(QString::number(w), tp), resolved(WorkArrayLiteral(w), tp));
    QCOMPARE(resolved(QStringLiteral("{}"), tp), QString());
    QCOMPARE(resolved(QString(), tp), QString());
    QCOMPARE(resolved(QStringLiteral("{987654}"), tp), QString());
    QVERIFY_THROWS_EXCEPTION(db::Error, resolved(QStringLiteral("{x}"), tp));
}

void TestFindContracts2::tree()
{
    db::Query q(*m_conn, TreeSql());
    q.setParam("idoeu", WorkArrayLiteral(m_work.value("subpublisher")));
    q.setParam("idthirdparty", m_tp.value("GB"));
    q.setParam("exporttype", "CWR");
    q.open();
    QList<int> tops;
    const QList<ChainTreeNode> nodes = BuildChainTree(q, &tops);
    QCOMPARE(tops.size(), 1);
    const ChainTreeNode& top = nodes.at(tops.first());
    QCOMPARE(top.idad, m_ad.value("SousEdGB"));
    QCOMPARE(top.territories, QString("GB"));
    QCOMPARE(top.children.size(), 1);
    const ChainTreeNode& publisher = nodes.at(top.children.first());
    QCOMPARE(publisher.idad, m_ad.value("Editeur"));
    QList<int> creators;
    for (int c : publisher.children)
        creators << nodes.at(c).idad;
    std::sort(creators.begin(), creators.end());
    QCOMPARE(creators, (QList<int>{m_ad.value("Auteur"), m_ad.value("Compo")}));

    // two letters, tops at levels 2 and 1: two top nodes, each with its own sub-tree
    q.setParam("idoeu", WorkArrayLiteral(m_work.value("control")));
    q.setParam("idthirdparty", m_tp.value("FR"));
    q.open();
    const QList<ChainTreeNode> two = BuildChainTree(q, &tops);
    QCOMPARE(tops.size(), 2);
    for (int t : tops)
        QCOMPARE(two.at(t).children.size(), 1);

    // an administrator without publisher has the creators right under it
    q.setParam("idoeu", WorkArrayLiteral(m_work.value("adminonly")));
    q.setParam("idthirdparty", m_tp.value("World"));
    q.open();
    const QList<ChainTreeNode> admin = BuildChainTree(q, &tops);
    QCOMPARE(tops.size(), 1);
    QCOMPARE(admin.at(tops.first()).idad, m_ad.value("Admin"));
    QCOMPARE(admin.at(tops.first()).children.size(), 2);
}

VESK_TEST_MAIN(TestFindContracts2)
#include "tst_findcontracts2.moc"
