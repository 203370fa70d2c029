// The royalty-lines list without its window: the import numbers read from
// the typed text, every row of the search panel run as the list's
// statement on a few lines, and the duplication, deletion and tagging.
#include "ListStatementShape.h"
#include "lists/RightsListRules.h"
#include "platform/db/Query.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QTest>

using namespace vesk;

// addColumn() takes only types declared to Qt's meta-type system, so search_data() could not have
// a RightsSearch column without this; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(vesk::RightsSearch)

class TestRightsListRules : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after m_db, so it is destroyed first and the connection is gone before its database
    // is.
    std::unique_ptr<db::Connection> m_conn;
    // Row ids under the names the tests use. A name that was never stored reads as 0 through
    // operator[], so a misspelt one shows up as id 0, not as an error.
    QHash<QString, int> m_id;

    // Gives the first column of the first row, or an invalid QVariant when there is no row. An
    // INSERT with RETURNING goes through here too, since it answers with a row like a SELECT.
    QVariant scalar(const QString& sql)
    {
        db::Query q(*m_conn, sql);
        q.open();
        return q.isEmpty() ? QVariant() : q.value(0);
    }
    void exec(const QString& sql) { m_conn->exec(sql); }
    int insert(const QString& sql) { return scalar(sql).toInt(); }
    // Selects r.notes, where the fixture keeps each line's name, so results read as L1, L2 and so
    // on. They are sorted because the expected lists are written in name order.
    QStringList run(const ListFilter& f)
    {
        db::Query q(*m_conn, ListStatementShape(f, QStringLiteral("rights"), QStringLiteral("r"),
                                                QStringLiteral("idright"), QStringLiteral("r.notes")));
        for (const auto& p : f.params)
            q.setParam(p.first, p.second);
        q.open();
        QStringList lines;
        for (int r = 0; r < q.rowCount(); ++r)
            lines << q.valueAt(r, 0).toString();
        lines.sort();
        return lines;
    }
    QList<int> lines(const QStringList& names)
    {
        QList<int> ids;
        for (const QString& n : names)
            ids << m_id[n];
        return ids;
    }

private Q_SLOTS:
    // QTest runs the slots in this order, each _data slot just before its test. Tests that add,
    // copy or tag lines put the six fixture lines back as they were.
    void initTestCase();
    void importNumbers_data();
    void importNumbers();
    void search_data();
    void search();
    void typedBackslash();
    void joinsOfTheWorkOnce();
    void duplicate();
    void deleteAndCount();
    void tagging();
};

void TestRightsListRules::initTestCase()
{
    m_db = std::make_unique<test::FreshDatabase>();
    m_conn = m_db->connect();
    // The titles Amour and amertume start alike but for case, and so do the codes AB-1 and ab-2;
    // X_9 holds a character that is a wildcard in LIKE.
    m_id["Amour"] = insert("INSERT INTO oeu(titrelong,cocv) VALUES ('Amour','AB-1') RETURNING idoeu");
    m_id["Bateau"] = insert("INSERT INTO oeu(titrelong,cocv) VALUES ('Bateau','ab-2') RETURNING idoeu");
    m_id["amertume"] = insert("INSERT INTO oeu(titrelong,cocv) VALUES ('amertume','X_9') RETURNING idoeu");
    m_id["TP1"] = insert("INSERT INTO thirdparty(nom) VALUES ('SACEM') RETURNING idthirdparty");
    m_id["TP2"] = insert("INSERT INTO thirdparty(nom) VALUES ('Label') RETURNING idthirdparty");
    m_id["G"] = insert("INSERT INTO groupes(nom) VALUES ('G') RETURNING idgroupe");
    exec(QStringLiteral("INSERT INTO oegroupes(idgroupe,idoeu) VALUES (%1,%2)").arg(m_id["G"]).arg(m_id["Amour"]));
    m_id["P1"] =
        insert("INSERT INTO periodes(datemin,datemax,subtitle_lo) VALUES ('2021-01-01','2021-03-31','T1 2021') "
               "RETURNING idperiode");
    // The condition is stored as data: this row names the table and its key, the dyncondfields row
    // the comparison. It asks for TP2, which L2 and L5 have.
    m_id["C"] = insert("INSERT INTO dynconditions(name,tablename,primarykey) VALUES ('Label','rights','idright') "
                       "RETURNING iddyncondition");
    exec(QStringLiteral(
             "INSERT INTO dyncondfields(iddyncondition,fieldname,condop,value1) VALUES (%1,'idthirdparty','=','%2')")
             .arg(m_id["C"])
             .arg(m_id["TP2"]));
    // import, film and avFilm are SQL text and bring their own quotes or NULL, while name and date
    // are quoted here. An empty tp becomes NULL.
    auto line = [&](const QString& name, const QString& import, const QString& work, const QString& date,
                    const QString& tp, const QString& film = "NULL", const QString& avFilm = "NULL") {
        m_id[name] =
            insert(QStringLiteral("INSERT INTO rights(notes,idimport,idoeu,date_paid,idthirdparty,sacem_codefilm,"
                                  "sacem_av_codefilmsacem) VALUES ('%1',%2,%3,'%4',%5,%6,%7) RETURNING idright")
                       .arg(name, import, QString::number(m_id[work]), date,
                            tp.isEmpty() ? QStringLiteral("NULL") : QString::number(m_id[tp]), film, avFilm));
    };
    // The dates probe the period 2021-01-01 to 2021-03-31: L3 and L5 fall exactly on its bounds,
    // L2 one day after, L4 one day before.
    line("L1", "12", "Amour", "2021-02-01", "TP1", "'FILM42'");
    line("L2", "13", "Bateau", "2021-04-01", "TP2");
    line("L3", "14", "amertume", "2021-03-31", "TP1");
    line("L4", "NULL", "Amour", "2020-12-31", "", "NULL", "'xFILM42'");
    line("L5", "NULL", "Bateau", "2021-01-01", "TP2", "'film42'");
    line("L6", "0", "Bateau", "2019-01-01", "");
}

void TestRightsListRules::importNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("list");
    QTest::newRow("one") << "12"
                         << "12";
    QTest::newRow("two with blanks") << " 12, 13 "
                                     << "12,13";
    // An empty field ends the reading, while a field that is no number is only passed over:
    // "12,,13" gives 12, but "12,abc,13" gives 12,13.
    QTest::newRow("empty field stops the scan") << "12,,13"
                                                << "12";
    QTest::newRow("trailing comma") << "12,"
                                    << "12";
    QTest::newRow("leading empty field: nothing") << ",12"
                                                  << "";
    QTest::newRow("text skipped") << "12,abc,13"
                                  << "12,13";
    QTest::newRow("only text") << "abc"
                               << "";
    QTest::newRow("zero counts") << "0"
                                 << "0";
    QTest::newRow("zeros are not zero") << "00"
                                        << "";
    QTest::newRow("negative skipped") << "-5,12"
                                      << "12";
    QTest::newRow("hexadecimal read as the toolkit reads it") << "$E"
                                                              << "14";
    QTest::newRow("beyond 32 bits skipped") << "99999999999,13"
                                            << "13";
    // There is no comma, so this is one field, and it is dropped whole; the leading 12 is not
    // picked out of it.
    QTest::newRow("SQL is no number") << "12) OR (1=1"
                                      << "";
    QTest::newRow("nothing typed") << ""
                                   << "";
}

void TestRightsListRules::importNumbers()
{
    QFETCH(QString, typed);
    QFETCH(QString, list);
    QCOMPARE(ImportNumberList(typed), list);
}

void TestRightsListRules::search_data()
{
    QTest::addColumn<RightsSearch>("search");
    QTest::addColumn<QStringList>("lines");
    // Each row starts from a default RightsSearch, so the lambda sets only the criteria it is
    // about. set is auto so that lambdas with and without a capture both fit.
    auto row = [](const char* name, auto set, const QStringList& lines) {
        RightsSearch s;
        set(s);
        QTest::newRow(name) << s << lines;
    };
    // No criterion does not mean every line: only those whose idimport is NULL are listed, which
    // leaves out L6 with its 0.
    row("empty search: lines entered by hand", [](RightsSearch&) {}, {"L4", "L5"});
    row("one import", [](RightsSearch& s) { s.importNumbers = "12"; }, {"L1"});
    row("two imports", [](RightsSearch& s) { s.importNumbers = "12, 13"; }, {"L1", "L2"});
    row("scan stops at the empty field", [](RightsSearch& s) { s.importNumbers = "12,,13"; }, {"L1"});
    row("no number: as an empty search", [](RightsSearch& s) { s.importNumbers = "abc"; }, {"L4", "L5"});
    row("import zero", [](RightsSearch& s) { s.importNumbers = "0"; }, {"L6"});
    // With a criterion given, the limit to hand-entered lines falls away: L1 is imported, L4 is
    // not, and both are on Amour.
    row("group", [this](RightsSearch& s) { s.group = m_id["G"]; }, {"L1", "L4"});
    row("period, both bounds included", [this](RightsSearch& s) { s.period = m_id["P1"]; }, {"L1", "L3", "L5"});
    row("dynamic condition", [this](RightsSearch& s) { s.condition = m_id["C"]; }, {"L2", "L5"});
    row("third party", [this](RightsSearch& s) { s.thirdParty = m_id["TP1"]; }, {"L1", "L3"});
    // L4 matches through sacem_av_codefilmsacem and in mid-text, "xFILM42"; L5 with "film42" stays
    // out.
    row("film code in either column, case kept", [](RightsSearch& s) { s.codeFilm = "FILM42"; }, {"L1", "L4"});
    // Only "film42" fits: FILM42 goes on in capitals, and xFILM42 does not begin with an f.
    row("film code as a regular expression", [](RightsSearch& s) { s.codeFilm = "^[Ff]ilm"; }, {"L5"});
    row("title start, case ignored", [](RightsSearch& s) { s.title = "AM"; }, {"L1", "L3", "L4"});
    row("title with a percent: anywhere", [](RightsSearch& s) { s.title = "%eau"; }, {"L2", "L5", "L6"});
    row("work code start", [](RightsSearch& s) { s.workCode = "ab"; }, {"L1", "L2", "L4", "L5", "L6"});
    row("underscore of a code matches one character", [](RightsSearch& s) { s.workCode = "x_9"; }, {"L3"});
    // Criteria narrow each other: "am" finds Amour and amertume, "ab" then drops amertume with its
    // code X_9.
    row("title and code",
        [](RightsSearch& s) {
            s.title = "am";
            s.workCode = "ab";
        },
        {"L1", "L4"});
    row("group and import",
        [this](RightsSearch& s) {
            s.group = m_id["G"];
            s.importNumbers = "12,13";
        },
        {"L1"});
    row("period and third party",
        [this](RightsSearch& s) {
            s.period = m_id["P1"];
            s.thirdParty = m_id["TP2"];
        },
        {"L5"});
    row("condition and import",
        [this](RightsSearch& s) {
            s.condition = m_id["C"];
            s.importNumbers = "13";
        },
        {"L2"});
}

void TestRightsListRules::search()
{
    QFETCH(RightsSearch, search);
    QFETCH(QStringList, lines);
    const ListFilter f = BuildRightsFilter(search);
    QCOMPARE(run(f), lines);
    // Typed texts reach the server as parameters only.
    for (const QString& typed : {search.codeFilm, search.title, search.workCode})
        if (!typed.isEmpty())
            QVERIFY(!QString(f.wheres.join(u' ') + f.withs.join(u' ')).contains(typed));
}

// A backslash typed in the title or the work code finds the stored one;
// "%" and "_" after it keep their meaning.
void TestRightsListRules::typedBackslash()
{
    const int work = insert("INSERT INTO oeu(titrelong,cocv) VALUES ('A\\B','Q\\1') RETURNING idoeu");
    const int line =
        insert(QStringLiteral("INSERT INTO rights(notes,idoeu) VALUES ('L7',%1) RETURNING idright").arg(work));
    // LIKE treats a backslash as its escape: passed on as typed, a\b would look for "ab" and a\%
    // for a real percent sign. The rows "ab" and "q1", which find nothing, show that the backslash
    // is not merely dropped.
    const struct {
        QString title, code;
        QStringList lines;
    } cases[] = {
        {"a\\b", "", {"L7"}}, {"a\\", "", {"L7"}},  {"a\\%", "", {"L7"}}, {"ab", "", {}},
        {"", "q\\1", {"L7"}}, {"", "q\\_", {"L7"}}, {"", "q1", {}},
    };
    for (const auto& c : cases) {
        RightsSearch s;
        s.title = c.title;
        s.workCode = c.code;
        QCOMPARE(run(BuildRightsFilter(s)), c.lines);
    }
    exec(QStringLiteral("DELETE FROM rights WHERE idright=%1; DELETE FROM oeu WHERE idoeu=%2").arg(line).arg(work));
}

void TestRightsListRules::joinsOfTheWorkOnce()
{
    RightsSearch s;
    s.title = QStringLiteral("a");
    s.workCode = QStringLiteral("b");
    s.group = 1;
    const ListFilter f = BuildRightsFilter(s);
    QCOMPARE(f.joins.size(), 2);
    // The work's join serves the key selection too; the group's the outer query only.
    for (const ListFilter::Join& j : f.joins)
        QCOMPARE(j.toWith, j.text.startsWith(QStringLiteral("JOIN oeu o ")));
    // The limit to hand-entered lines must be gone once criteria are set; it would hide the
    // imported lines they match.
    QVERIFY(!f.wheres.contains(QStringLiteral("r.idimport IS NULL")));
}

void TestRightsListRules::duplicate()
{
    const int copy = DuplicateRight(*m_conn, m_id["L1"]);
    QVERIFY(copy > m_id["L6"]);
    // In SQL a NULL makes the whole || chain NULL, so one comparison proves that all three columns
    // were copied: L1, 12 and FILM42 give L112FILM42.
    QCOMPARE(scalar(QStringLiteral("SELECT notes||idimport||sacem_codefilm FROM rights WHERE idright=%1").arg(copy))
                 .toString(),
             QStringLiteral("L112FILM42"));
    QVERIFY(scalar(QStringLiteral("SELECT created>now()-interval '1 minute' FROM rights WHERE idright=%1").arg(copy))
                .toBool());
    QCOMPARE(DuplicateRight(*m_conn, -1), -1); // a line that is gone: no copy
    exec(QStringLiteral("DELETE FROM rights WHERE idright=%1").arg(copy));
}

void TestRightsListRules::deleteAndCount()
{
    const int a = DuplicateRight(*m_conn, m_id["L1"]); // imported
    const int b = DuplicateRight(*m_conn, m_id["L4"]); // by hand
    const int c = DuplicateRight(*m_conn, m_id["L2"]); // imported
    QCOMPARE(CountImportedRights(*m_conn, {a, b, c}), 2);
    QCOMPARE(CountImportedRights(*m_conn, {b}), 0);
    // An empty selection counts as 0. PostgreSQL rejects an IN list with nothing in it, so the
    // empty case cannot simply be passed on as one.
    QCOMPARE(CountImportedRights(*m_conn, {}), 0);
    DeleteRights(*m_conn, {a, b});
    // string_agg joins the ids that are left with commas, so a survivor beside c would make the
    // text differ from c's number alone.
    QCOMPARE(scalar(QStringLiteral("SELECT string_agg(idright::text,',') FROM rights WHERE idright IN (%1,%2,%3)")
                        .arg(a)
                        .arg(b)
                        .arg(c))
                 .toString(),
             QString::number(c));
    DeleteRights(*m_conn, {c});
}

void TestRightsListRules::tagging()
{
    const int tag = insert("INSERT INTO tags(name,objecttype,color) VALUES ('Vu','R',255) RETURNING idtag");
    TagRights(*m_conn, lines({"L1", "L2"}), tag);
    // ORDER BY inside string_agg fixes the order of the names, so the text can be compared.
    QCOMPARE(scalar(QStringLiteral("SELECT string_agg(notes,',' ORDER BY notes) FROM rights WHERE idtag=%1").arg(tag))
                 .toString(),
             QStringLiteral("L1,L2"));
    // A null QVariant takes the tag off; L1, which is not in the list, has to keep it.
    TagRights(*m_conn, lines({"L2"}), QVariant());
    QCOMPARE(scalar(QStringLiteral("SELECT string_agg(notes,',' ORDER BY notes) FROM rights WHERE idtag=%1").arg(tag))
                 .toString(),
             QStringLiteral("L1"));
    TagRights(*m_conn, lines({"L1"}), QVariant());
}

VESK_TEST_MAIN(TestRightsListRules)
#include "tst_rightslist_rules.moc"
