// The works list without its window: every row of the search panel run as
// the list's statement on a small catalogue, the values bound and never in
// the text, the duplication into several copies and the deletion of works.
#include "ListStatementShape.h"
#include "lists/WorksListRules.h"
#include "platform/db/Query.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QTest>

using namespace vesk;

// Lets a WorksSearch travel in a QVariant, which is how Qt Test stores the "search" column of
// search_data().
Q_DECLARE_METATYPE(vesk::WorksSearch)

class TestWorksListRules : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after m_db so that it is destroyed first: the connection goes before the database
    // object it came from.
    std::unique_ptr<db::Connection> m_conn;
    QHash<QString, int> m_id; // works, groups, companies, tags by name

    // First column of the first row. An empty result gives an invalid QVariant, which toInt()
    // reads as 0.
    QVariant scalar(const QString& sql)
    {
        db::Query q(*m_conn, sql);
        q.open();
        return q.isEmpty() ? QVariant() : q.value(0);
    }
    void exec(const QString& sql) { m_conn->exec(sql); }
    // The statement needs a RETURNING clause, since the new key is read as a result row.
    int insert(const QString& sql) { return scalar(sql).toInt(); }
    // Titles listed, and those highlighted, in title order.
    QPair<QStringList, QStringList> run(const ListFilter& f)
    {
        // With the highlight flag the works catalogue adds.
        db::Query q(*m_conn, ListStatementShape(f, QStringLiteral("oeu"), QStringLiteral("o"), QStringLiteral("idoeu"),
                                                QStringLiteral("o.titrelong, oghl.idgroupe IS NOT NULL AS hl"),
                                                QStringLiteral("LEFT JOIN oegroupes oghl ON o.idoeu=oghl.idoeu AND "
                                                               "oghl.idgroupe=:hl1idgr\n"))
                                 + QStringLiteral("\nORDER BY o.titrelong"));
        // The filter brings the value of :hl1idgr only when a group is highlighted or
        // BuildWorksFilter() was called with true; otherwise the join's parameter gets no value
        // from this loop.
        for (const auto& p : f.params)
            q.setParam(p.first, p.second);
        q.open();
        QStringList titles, highlighted;
        for (int r = 0; r < q.rowCount(); ++r) {
            titles << q.valueAt(r, 0).toString();
            if (q.valueAt(r, 1).toBool())
                highlighted << q.valueAt(r, 0).toString();
        }
        // Sorted again by code unit, so the outcome does not depend on the database's collation.
        // Capitals come before small letters: "ENDLESS LOVE ", "Endless love", "elan". Expected
        // lists must follow the same order.
        titles.sort();
        highlighted.sort();
        return {titles, highlighted};
    }

private Q_SLOTS:
    // Qt Test runs this once, before the other slots and their _data functions. The tests then
    // share one database, so a test that adds or changes rows has to put the catalogue back before
    // it ends.
    void initTestCase();
    void patterns_data();
    void patterns();
    void search_data();
    void search();
    void valuesAreBound();
    void highlight();
    void clone_data();
    void clone();
    void cloneCopiesTheWork();
    void cloneFailureKeepsNothing();
    void deleteWorks();
    void deleteRefusedKeepsAll();
};

// Builds five works whose differences decide the expected lists in search_data(). Adding a work,
// or giving one another code, rate or group, changes the answer of several rows there.
void TestWorksListRules::initTestCase()
{
    m_db = std::make_unique<test::FreshDatabase>();
    m_conn = m_db->connect();
    m_id["S1"] = insert("INSERT INTO societes(nom) VALUES ('Éditions Une') RETURNING idsociete");
    m_id["S2"] = insert("INSERT INTO societes(nom) VALUES ('Éditions Deux') RETURNING idsociete");
    // Extra columns and their values are pasted straight after the fixed ones, so both strings
    // must begin with a comma and list the same number of items.
    auto work = [&](const QString& title, const QString& created, const QString& more = {},
                    const QString& values = {}) {
        m_id[title] = insert(QStringLiteral("INSERT INTO oeu(titrelong,created%1) VALUES ('%2','%3'%4) RETURNING idoeu")
                                 .arg(more, title, created, values));
    };
    // The one work with every optional column filled, so searches on cotage, import number,
    // performer, album, film or notes can find it alone.
    work("Endless love", "2020-06-01 10:00",
         ",cotage,idimport,interprete,fromalbum,contrattiredufilm,observations,idsociete",
         QStringLiteral(",'C-100',7,'Ivo Livi','Greatest Hits','Le Grand Film','Note ROUGE',%1").arg(m_id["S1"]));
    work("elan", "2019-01-01", ",idsociete", QStringLiteral(",%1").arg(m_id["S2"]));
    work("Boléro", "2021-03-05");
    // Differs from "Endless love" by case and a trailing blank, yet the two must count as
    // duplicate titles. The blank is also part of the m_id key.
    work("ENDLESS LOVE ", "2024-01-01");
    work("Alone", "2024-01-01");
    exec(QStringLiteral("INSERT INTO subtitles(idoeu,title) VALUES (%1,'Love theme')").arg(m_id["Boléro"]));

    auto code = [&](const QString& w, const QString& type, const QString& c) {
        exec(QStringLiteral("INSERT INTO codesoeuvres(idoeu,codetype,code) VALUES (%1,'%2','%3')")
                 .arg(m_id[w])
                 .arg(type, c));
    };
    code("Endless love", "ISWC", "T-123");
    code("elan", "SACEM", "ABC1");
    // The same code on two works is what the "codes twice" problem must find: Boléro and Alone.
    code("Boléro", "SACEM", "DUP9");
    code("Alone", "SACEM", "DUP9");
    code("Endless love", "ISRC", ""); // empty codes are no duplicates
    code("ENDLESS LOVE ", "ISRC", "");

    const int dupont = insert("INSERT INTO ad(nom) VALUES ('Dupont Jean') RETURNING idad");
    const int martin = insert("INSERT INTO ad(nom) VALUES ('Martin') RETURNING idad");
    auto chain = [&](const QString& w, int ad) {
        exec(QStringLiteral("INSERT INTO copyrightad(idoeu,idad,role) VALUES (%1,%2,'A')").arg(m_id[w]).arg(ad));
    };
    // "Endless love" gets two share-chain rows, elan and Boléro one each, and the other two works
    // none. This separates the problems "one share-chain row" and "without share chain".
    chain("Endless love", dupont);
    chain("Endless love", martin);
    chain("elan", martin);
    chain("Boléro", dupont);
    auto rate = [&](const QString& w, int ad) {
        exec(QStringLiteral("INSERT INTO royaltiesad(idoeu,idad,qpdep) VALUES (%1,%2,10)").arg(m_id[w]).arg(ad));
    };
    // elan has a share chain but no rate, which is why it is listed under "without rates" and not
    // under "neither".
    rate("Endless love", dupont);
    rate("Boléro", dupont);
    const int contract = insert("INSERT INTO contrats(libelle) VALUES ('Général') RETURNING idcontrat");
    // A contract's rate belongs to no work.
    exec(QStringLiteral("INSERT INTO royaltiesad(idcontrat,idad,qpdep) VALUES (%1,%2,5)").arg(contract).arg(martin));

    // G1 has a contract and G2 has none. Works without rates of their own are still covered when
    // they are in G1, so only Alone has neither rates nor such a group.
    m_id["G1"] =
        insert(QStringLiteral("INSERT INTO groupes(nom,idcontrat) VALUES ('G1',%1) RETURNING idgroupe").arg(contract));
    m_id["G2"] = insert("INSERT INTO groupes(nom) VALUES ('G2') RETURNING idgroupe");
    for (const char* w : {"Endless love", "elan", "ENDLESS LOVE "})
        exec(QStringLiteral("INSERT INTO oegroupes(idgroupe,idoeu) VALUES (%1,%2)").arg(m_id["G1"]).arg(m_id[w]));
    // elan is in both groups, which gives highlight() exactly one listed work to mark.
    for (const char* w : {"elan", "Boléro"})
        exec(QStringLiteral("INSERT INTO oegroupes(idgroupe,idoeu) VALUES (%1,%2)").arg(m_id["G2"]).arg(m_id[w]));
    m_id["T1"] = insert("INSERT INTO tags(name,objecttype) VALUES ('À revoir','W') RETURNING idtag");
    exec(QStringLiteral("INSERT INTO taglinks(idtag,idoeu) VALUES (%1,%2)").arg(m_id["T1"]).arg(m_id["Alone"]));
    // The third row belongs to no work. A NOT IN over a column holding NULL is never true in SQL,
    // so this row would empty the "without royalty lines" list if the statement were written that
    // way.
    exec(QStringLiteral("INSERT INTO rights(idoeu,amountpaid) VALUES (%1,1),(%2,2),(NULL,3)")
             .arg(m_id["Endless love"])
             .arg(m_id["elan"]));
}

// The typed text becomes a LIKE pattern: each star turns into a percent, a backslash is doubled,
// and a percent is added at the end unless one is already there. Without a leading star the match
// is therefore tied to the start of the text.
void TestWorksListRules::patterns_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("start of the text") << "abc"
                                       << "abc%";
    QTest::newRow("star: anywhere") << "*abc"
                                    << "%abc%";
    // The star already yields the closing percent, so "abc*" gives "abc%" and not "abc%%".
    QTest::newRow("trailing star changes nothing") << "abc*"
                                                   << "abc%";
    QTest::newRow("stars inside") << "a*b*c"
                                  << "a%b%c%";
    QTest::newRow("percent typed stays") << "a%b"
                                         << "a%b%";
    QTest::newRow("trailing percent folded") << "ab%"
                                             << "ab%";
    QTest::newRow("underscore stays a wildcard") << "a_b"
                                                 << "a_b%";
    QTest::newRow("only a star") << "*"
                                 << "%";
    // These are C++ literals: the typed text is three characters, and the pattern holds two
    // backslashes. Backslash is LIKE's default escape character, so the pair matches a single one.
    QTest::newRow("backslash stands for itself") << "a\\b"
                                                 << "a\\\\b%";
    // The doubling matters most here. With a single backslash before it, the percent made from the
    // star would be escaped and match only a literal percent.
    QTest::newRow("backslash, then a star") << "a\\*"
                                            << "a\\\\%";
}

void TestWorksListRules::patterns()
{
    QFETCH(QString, typed);
    QFETCH(QString, pattern);
    QCOMPARE(WorksSearchPattern(typed), pattern);
}

void TestWorksListRules::search_data()
{
    QTest::addColumn<WorksSearch>("search");
    QTest::addColumn<QStringList>("titles");
    const QStringList all{"Alone", "Boléro", "elan", "Endless love", "ENDLESS LOVE "};
    // Each row starts from an untouched WorksSearch and sets only the fields it tests, so the
    // defaults have to mean "no condition", as the first row checks. The setter is a generic
    // parameter because some rows capture this to read m_id.
    auto row = [](const char* name, auto set, const QStringList& titles) {
        WorksSearch s;
        set(s);
        QTest::newRow(name) << s << titles;
    };
    row(
        "empty panel lists every work", [](WorksSearch&) {}, all);
    // Dates: both bounds moved, or no condition at all.
    row("created between two dates",
        [](WorksSearch& s) {
            // Only "Endless love", created on 2020-06-01, falls in this year; elan is from 2019
            // and the others are later.
            s.createdSince = {2020, 1, 1};
            s.createdUntil = {2020, 12, 31};
        },
        {"Endless love"});
    // Applied on its own, this date would drop elan, created in 2019. Getting all five works shows
    // that one bound is ignored.
    row(
        "start date alone adds nothing",
        [](WorksSearch& s) {
            s.createdSince = {2020, 1, 1};
        },
        all);
    // Likewise, an end date applied alone would drop Boléro and the two works of 2024.
    row(
        "end date alone adds nothing",
        [](WorksSearch& s) {
            s.createdUntil = {2020, 12, 31};
        },
        all);
    row(
        "cleared dates add nothing",
        [](WorksSearch& s) {
            s.createdSince = {};
            s.createdUntil = {};
        },
        all);
    // Title: start, anywhere (subtitles too), accents and case ignored, =number.
    row("title start, case ignored", [](WorksSearch& s) { s.title = "endl"; }, {"Endless love", "ENDLESS LOVE "});
    // "*love" becomes "%love%". No title but the two Endless love ones contains it; Boléro comes
    // in through its subtitle "Love theme".
    row("title anywhere finds subtitles", [](WorksSearch& s) { s.title = "*love"; },
        {"Boléro", "Endless love", "ENDLESS LOVE "});
    row("accented text finds the plain title", [](WorksSearch& s) { s.title = "Élan"; }, {"elan"});
    row("plain text finds the accented title", [](WorksSearch& s) { s.title = "bol*ro"; }, {"Boléro"});
    row("=number is the work", [this](WorksSearch& s) { s.title = "=" + QString::number(m_id["Boléro"]); }, {"Boléro"});
    // One letter after the digits turns the key look-up back into a title search, and no title
    // starts with an equals sign.
    row("=number with a letter is a title",
        [this](WorksSearch& s) { s.title = "=" + QString::number(m_id["Boléro"]) + "a"; }, {});
    row("title matching nothing", [](WorksSearch& s) { s.title = "zz"; }, {});
    // Codes, cotage, import.
    row("code start", [](WorksSearch& s) { s.code = "abc"; }, {"elan"});
    // "*UP" becomes "%UP%" and matches DUP9, the code shared by both works. Without the star it
    // would have to start the code.
    row("code anywhere", [](WorksSearch& s) { s.code = "*UP"; }, {"Alone", "Boléro"});
    row("cotage, case ignored", [](WorksSearch& s) { s.cotage = "c-1"; }, {"Endless love"});
    row("import number", [](WorksSearch& s) { s.idImport = "7"; }, {"Endless love"});
    // Regular expressions, case ignored.
    row("film", [](WorksSearch& s) { s.film = "grand"; }, {"Endless love"});
    // The anchors show that these fields are regular expressions: taken literally, "^great" and
    // "livi$" would match nothing in the catalogue.
    row("album", [](WorksSearch& s) { s.album = "^great"; }, {"Endless love"});
    row("performer", [](WorksSearch& s) { s.interprete = "livi$"; }, {"Endless love"});
    row("notes", [](WorksSearch& s) { s.notes = "rouge"; }, {"Endless love"});
    // Look-ups.
    row("group", [this](WorksSearch& s) { s.group = m_id["G2"]; }, {"Boléro", "elan"});
    row("company", [this](WorksSearch& s) { s.company = m_id["S1"]; }, {"Endless love"});
    row("tag", [this](WorksSearch& s) { s.tag = m_id["T1"]; }, {"Alone"});
    row("actor start", [](WorksSearch& s) { s.actor = "dup"; }, {"Boléro", "Endless love"});
    // "*TIN" becomes "%TIN%" and finds Martin, who is in the chains of elan and "Endless love".
    // The row above finds Dupont Jean by the start of his name.
    row("actor anywhere", [](WorksSearch& s) { s.actor = "*TIN"; }, {"elan", "Endless love"});
    row("duplicate titles", [](WorksSearch& s) { s.duplicatesOnly = true; }, {"Endless love", "ENDLESS LOVE "});
    // Every problem.
    const QList<QStringList> problems{
        {"Alone", "ENDLESS LOVE "},                   // without share chain
        {"Alone", "elan", "ENDLESS LOVE "},           // without rates
        {"Alone", "ENDLESS LOVE "},                   // neither
        {"Alone"},                                    // neither rates nor a group with a contract
        {"Alone", "Boléro"},                          // codes twice (empty codes excepted)
        {"Boléro", "Endless love"},                   // rates in the work
        {"Alone", "Boléro", "elan", "ENDLESS LOVE "}, // without ISWC
        {"Alone", "Boléro", "ENDLESS LOVE "},         // without royalty lines
        {"Boléro", "Endless love"},                   // with rates
        {"Boléro", "elan"},                           // one share-chain row
    };
    // The position in the list is the problem number, so the expected lists must stay in the order
    // of WorksProblems(). For example p = 6 is "without ISWC": only "Endless love" has such a
    // code, leaving the other four works.
    for (int p = 0; p < problems.size(); ++p) {
        WorksSearch s;
        s.problem = p;
        QTest::newRow(qPrintable(QStringLiteral("problem %1: %2").arg(p).arg(WorksProblems()[p]))) << s << problems[p];
    }
    // Rows join with AND.
    row("title and duplicates",
        [](WorksSearch& s) {
            s.title = "endl";
            s.duplicatesOnly = true;
        },
        {"Endless love", "ENDLESS LOVE "});
    // The title gives Boléro and both Endless love works, problem 0 gives Alone and "ENDLESS LOVE
    // "; only the last is in both.
    row("title and a problem",
        [](WorksSearch& s) {
            s.title = "*love";
            s.problem = 0;
        },
        {"ENDLESS LOVE "});
    // Problem 6 leaves every work but "Endless love", and G1 holds that one, elan and "ENDLESS
    // LOVE ", so two works remain.
    row("problem with a CTE and a group",
        [this](WorksSearch& s) {
            s.problem = 6;
            s.group = m_id["G1"];
        },
        {"elan", "ENDLESS LOVE "});
    // "*o" becomes "%o%" and rules out only elan. Problem 7 gives Alone, Boléro and "ENDLESS LOVE
    // ", all with an o, so its list must come through unchanged.
    row("two problem CTEs never clash with a title",
        [](WorksSearch& s) {
            s.problem = 7;
            s.title = "*o";
        },
        {"Alone", "Boléro", "ENDLESS LOVE "});
}

void TestWorksListRules::search()
{
    QFETCH(WorksSearch, search);
    QFETCH(QStringList, titles);
    // run() returns its titles sorted by code unit, so the expected ones are put in that order
    // before comparing.
    titles.sort();
    QCOMPARE(run(BuildWorksFilter(search, false)).first, titles);
}

void TestWorksListRules::valuesAreBound()
{
    // Typed texts never reach the statement's text: every case's strings
    // are parameters, and a hostile text is only a value.
    const QString hostile = QStringLiteral("x' OR ''=' ; DELETE FROM oeu; --");
    WorksSearch s;
    s.title = hostile;
    s.code = hostile;
    s.cotage = hostile;
    s.film = hostile;
    s.album = hostile;
    s.interprete = hostile;
    s.notes = hostile;
    s.actor = hostile;
    const ListFilter f = BuildWorksFilter(s, false);
    const QString text = f.wheres.join(u' ') + f.withs.join(u' ');
    QVERIFY2(!text.contains(QStringLiteral("DELETE")), qPrintable(text));
    // One parameter for each of the eight fields filled above. The title is looked for in
    // subtitles as well, yet still binds a single value.
    QCOMPARE(f.params.size(), 8);
    // Tested with contains and not equality, because fields searched by pattern gain a closing
    // percent.
    for (const auto& p : f.params)
        QVERIFY(p.second.toString().contains(QStringLiteral("DELETE")));
    // Running the statement shows the text is harmless as a value: it matches no work, and the
    // five works of initTestCase() are still there.
    QCOMPARE(run(f).first, QStringList());
    QCOMPARE(scalar("SELECT count(*) FROM oeu").toInt(), 5);

    WorksSearch n;
    n.title = QStringLiteral("=42");
    const ListFilter nf = BuildWorksFilter(n, false);
    // A title of the form =number gives a plain key comparison, with no pattern, and the bound
    // value is the integer 42, not the text.
    QCOMPARE(nf.wheres, QStringList{"o.idoeu=:idoeu "});
    QCOMPARE(nf.params.value(0).second, QVariant(42));
    // An import number that is not a number is refused before the server
    // sees it, with a message that says so; blanks around one are allowed.
    WorksSearch i;
    for (const QString& typed : {QStringLiteral("7 OR 1=1"), QStringLiteral("abc"), QStringLiteral("7.5")}) {
        i.idImport = typed;
        // The failure has to come from building the filter, before any statement is run. The
        // message ends with the text exactly as typed.
        try {
            BuildWorksFilter(i, false);
            QFAIL("no failure");
        } catch (const Failure& e) {
            QCOMPARE(e.message(), QStringLiteral("Le numéro d'import doit être un nombre entier : ") + typed);
        }
    }
    i.idImport = QStringLiteral(" 7 ");
    QCOMPARE(run(BuildWorksFilter(i, false)).first, QStringList{"Endless love"});
}

void TestWorksListRules::highlight()
{
    // Group A listed, group B highlighted: A's works, those also in B marked.
    WorksSearch s;
    s.group = m_id["G1"];
    s.highlightGroup = m_id["G2"];
    // G1 holds "Endless love", "ENDLESS LOVE " and elan; G2 holds elan and Boléro. Boléro stays
    // out, since highlighting marks rows of the list and never adds any.
    const auto [titles, marked] = run(BuildWorksFilter(s, false));
    QCOMPARE(titles, (QStringList{"ENDLESS LOVE ", "Endless love", "elan"}));
    QCOMPARE(marked, QStringList{"elan"});

    // No group: the parameter only when the list already binds it, as -1.
    WorksSearch none;
    QVERIFY(BuildWorksFilter(none, false).params.isEmpty());
    // With true the parameter must be present even when no group is chosen. The value -1 is the
    // key of no group here, so the join finds nothing and no row is marked.
    const ListFilter f = BuildWorksFilter(none, true);
    QCOMPARE(f.params.size(), 1);
    QCOMPARE(f.params[0].first, QStringLiteral("hl1idgr"));
    QCOMPARE(f.params[0].second, QVariant(-1));
    QCOMPARE(run(f).second, QStringList());
}

// The number of lines given, blank ones included, decides whether a group is made; only lines with
// text left after trimming become works.
void TestWorksListRules::clone_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<bool>("group");
    QTest::newRow("one title: no group") << QStringList{"Copie"} << QStringList{"Copie"} << false;
    QTest::newRow("titles with an empty line") << QStringList{"A", "", "B"} << QStringList{"A", "B"} << true;
    // Two lines were given, so there is a group, though it holds a single work. Compare the first
    // row, where one line makes a work without a group.
    QTest::newRow("one title and an empty line") << QStringList{"A", ""} << QStringList{"A"} << true;
    // The extreme case: a group is created and stays empty.
    QTest::newRow("two empty lines") << QStringList{"", ""} << QStringList{} << true;
    QTest::newRow("lines trimmed, blank skipped") << QStringList{"  C  ", "   "} << QStringList{"C"} << true;
}

void TestWorksListRules::clone()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, created);
    QFETCH(bool, group);
    const int source = m_id["Endless love"];
    const int groupsBefore = scalar("SELECT count(*) FROM groupes").toInt();
    // The last argument names the group and shows up only when one is made.
    const CloneResult r = CloneWork(*m_conn, source, lines, QStringLiteral("Duplication de l'œuvre %1").arg(source));
    QCOMPARE(r.created.size(), created.size());
    for (int i = 0; i < created.size(); ++i)
        QCOMPARE(scalar(QStringLiteral("SELECT titrelong FROM oeu WHERE idoeu=%1").arg(r.created[i])).toString(),
                 created[i]);
    // A negative idgroupe means that no group was created.
    QCOMPARE(r.idgroupe >= 0, group);
    QCOMPARE(scalar("SELECT count(*) FROM groupes").toInt(), groupsBefore + (group ? 1 : 0));
    if (group) {
        QCOMPARE(scalar(QStringLiteral("SELECT nom FROM groupes WHERE idgroupe=%1").arg(r.idgroupe)).toString(),
                 QStringLiteral("Duplication de l'œuvre %1").arg(source));
        QVERIFY(scalar(QStringLiteral("SELECT istemporary FROM groupes WHERE idgroupe=%1").arg(r.idgroupe)).toBool());
        // The keys in the group, in ascending order, must read the same as the list made from
        // r.created, so the copies have to be returned in the order they were inserted. For an
        // empty group string_agg gives NULL, read here as an empty text.
        QCOMPARE(
            scalar(QStringLiteral("SELECT string_agg(idoeu::text,',' ORDER BY idoeu) FROM oegroupes WHERE idgroupe=%1")
                       .arg(r.idgroupe))
                .toString(),
            KeyListMacro(r.created));
    }
    // Leave the catalogue as the other tests know it.
    DeleteWorks(*m_conn, r.created);
    if (group)
        exec(QStringLiteral("DELETE FROM groupes WHERE idgroupe=%1").arg(r.idgroupe));
}

void TestWorksListRules::cloneCopiesTheWork()
{
    const int source = m_id["Endless love"];
    // Fills columns that initTestCase() left NULL. Without this the checks below would pass even
    // if the clone copied them; idimport and cotage already have values.
    exec(QStringLiteral("UPDATE oeu SET cocv='COCV1', iswc='T-1', soustitre='Sous', lyrics='la la', reprole1='E', "
                        "repnom1='Rep', repipi1='123', datedepotsacem='2020-01-01', numexporthrf2=4 WHERE idoeu=%1")
             .arg(source));
    // Each chain row is made its own parent, so that a NULL parent in the copy proves the link was
    // dropped. Copied as it is, it would point into the source's chain.
    exec(QStringLiteral("UPDATE copyrightad SET parent=idcopyright WHERE idoeu=%1").arg(source));
    const CloneResult r = CloneWork(*m_conn, source, {QStringLiteral("Copie")}, QString());
    QCOMPARE(r.created.size(), 1);
    const int copy = r.created[0];
    db::Query q(*m_conn, QStringLiteral("SELECT * FROM oeu WHERE idoeu=%1").arg(copy));
    q.open();
    // Cleared columns, renewed ones, copied ones.
    for (const char* c : {"cocv", "iswc", "soustitre", "lyrics", "reprole1", "repnom1", "repipi1", "datedepotsacem",
                          "numexporthrf2", "idimport", "cotage"})
        QVERIFY2(q.value(c).isNull(), c);
    QCOMPARE(q.value("titrelong").toString(), QStringLiteral("Copie"));
    // The source was created on 2020-06-01, so today's date can only come from the cloning.
    QVERIFY(q.value("created").toDateTime().date() == QDate::currentDate());
    QCOMPARE(q.value("interprete").toString(), QStringLiteral("Ivo Livi"));
    QCOMPARE(q.value("contrattiredufilm").toString(), QStringLiteral("Le Grand Film"));
    QCOMPARE(q.value("idsociete").toInt(), m_id["S1"]);
    // The share chain and the work's rates come along; the chain's parents do not.
    QCOMPARE(
        scalar(QStringLiteral("SELECT count(*) FROM copyrightad WHERE idoeu=%1 AND parent IS NULL").arg(copy)).toInt(),
        2);
    // Compares actor and role pairs rather than keys, because the copied chain rows have keys of
    // their own.
    QCOMPARE(
        scalar(QStringLiteral("SELECT string_agg(idad::text||role,',' ORDER BY idad) FROM copyrightad WHERE idoeu=%1")
                   .arg(copy)),
        scalar(QStringLiteral("SELECT string_agg(idad::text||role,',' ORDER BY idad) FROM copyrightad WHERE idoeu=%1")
                   .arg(source)));
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM royaltiesad WHERE idoeu=%1 AND qpdep=10").arg(copy)).toInt(),
             1);
    // Codes and subtitles stay with the source.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM codesoeuvres WHERE idoeu=%1").arg(copy)).toInt(), 0);
    DeleteWorks(*m_conn, r.created);
    // Puts the source back to its state after initTestCase(), parents and all nine columns,
    // because later tests clone this same work.
    exec(QStringLiteral("UPDATE copyrightad SET parent=NULL WHERE idoeu=%1").arg(source));
    exec(
        QStringLiteral("UPDATE oeu SET cocv=NULL, iswc=NULL, soustitre=NULL, lyrics=NULL, reprole1=NULL, repnom1=NULL, "
                       "repipi1=NULL, datedepotsacem=NULL, numexporthrf2=NULL WHERE idoeu=%1")
            .arg(source));
}

// Two titles are asked for, so a group and a first copy with its chain could already exist when
// the second title fails. All three counts must be back to their starting values.
void TestWorksListRules::cloneFailureKeepsNothing()
{
    const int works = scalar("SELECT count(*) FROM oeu").toInt();
    const int groups = scalar("SELECT count(*) FROM groupes").toInt();
    const int chains = scalar("SELECT count(*) FROM copyrightad").toInt();
    // The second title is too long for the column: the first copy goes too.
    QVERIFY_THROWS_EXCEPTION(db::Error, CloneWork(*m_conn, m_id["Endless love"], {"Bonne", QString(101, u'x')}, "G"));
    // The connection is shared by all tests. Left inside a failed transaction, it would have the
    // server refuse the statements that follow.
    QVERIFY(!m_conn->inTransaction());
    QCOMPARE(scalar("SELECT count(*) FROM oeu").toInt(), works);
    QCOMPARE(scalar("SELECT count(*) FROM groupes").toInt(), groups);
    QCOMPARE(scalar("SELECT count(*) FROM copyrightad").toInt(), chains);
}

void TestWorksListRules::deleteWorks()
{
    const CloneResult r = CloneWork(*m_conn, m_id["Endless love"], {"D1", "D2", "D3"}, "Temp");
    // The first and third copies go, so that D2, left between them, shows that only the given keys
    // are touched.
    DeleteWorks(*m_conn, {r.created[0], r.created[2]});
    QCOMPARE(scalar(QStringLiteral("SELECT string_agg(titrelong,',') FROM oeu WHERE idoeu IN (%1)")
                        .arg(KeyListMacro(r.created)))
                 .toString(),
             QStringLiteral("D2"));
    // Their chains and group memberships went with them.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM copyrightad WHERE idoeu IN (%1,%2)")
                        .arg(r.created[0])
                        .arg(r.created[2]))
                 .toInt(),
             0);
    // Three memberships were created with the group; the one left is D2's.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM oegroupes WHERE idgroupe=%1").arg(r.idgroupe)).toInt(), 1);
    DeleteWorks(*m_conn, {}); // nothing selected: nothing done
    DeleteWorks(*m_conn, {r.created[1]});
    exec(QStringLiteral("DELETE FROM groupes WHERE idgroupe=%1").arg(r.idgroupe));
}

void TestWorksListRules::deleteRefusedKeepsAll()
{
    // A work on an invoice may not go: the whole deletion is refused.
    const CloneResult r = CloneWork(*m_conn, m_id["Alone"], {"E1", "E2"}, "Temp");
    const int doc = insert(
        QStringLiteral("INSERT INTO bmdocs(doctype,idsociete) VALUES ('F',%1) RETURNING idbmdoc").arg(m_id["S1"]));
    // Only E2 is put on the document. E1 could be deleted by itself, so finding both works
    // afterwards shows that the deletion is all or nothing.
    exec(QStringLiteral("INSERT INTO bmdocitem(idbmdoc,idoeu) VALUES (%1,%2)").arg(doc).arg(r.created[1]));
    QVERIFY_THROWS_EXCEPTION(db::Error, DeleteWorks(*m_conn, r.created));
    QVERIFY(!m_conn->inTransaction());
    QCOMPARE(
        scalar(QStringLiteral("SELECT count(*) FROM oeu WHERE idoeu IN (%1)").arg(KeyListMacro(r.created))).toInt(), 2);
    // The document has to go first: it is what holds E2, and once it is removed the same
    // DeleteWorks() call succeeds.
    exec(QStringLiteral("DELETE FROM bmdocs WHERE idbmdoc=%1").arg(doc));
    DeleteWorks(*m_conn, r.created);
    exec(QStringLiteral("DELETE FROM groupes WHERE idgroupe=%1").arg(r.idgroupe));
}

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
VESK_TEST_MAIN(TestWorksListRules)
#include "tst_workslist_rules.moc"
