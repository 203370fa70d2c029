// The list of imports and the server functions of the royalty import, on
// a real database: the matching state of each import, the commands of the
// list, the matching of works.
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "royalty_import/ImportsList.h"
#include "royalty_import/RoyaltyRun.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

using namespace vesk;
using namespace vesk::royalty;

namespace {

// A connected database with two shortcuts. The tests create one at their start, and several of
// their queries have no WHERE clause: they count on finding just the rows they inserted
// themselves.
struct Db : test::ConnectedDatabase {
    int import(const QString& itype, const QString& extra = {})
    {
        // The optional extra is one "column=value" pair, cut at the first equals sign:
        // "lockeddate=now()" adds lockeddate to the columns and now() to the values. The value
        // goes into the statement as SQL, so a text or a date has to bring its own quotes.
        return scalar(QStringLiteral("INSERT INTO imports (itype, libelle, nomfic%1) VALUES ('%2', 'SACEM', 'f.csv'%3) "
                                     "RETURNING idimport")
                          .arg(extra.isEmpty() ? QString() : u", " + extra.section(u'=', 0, 0), itype,
                               extra.isEmpty() ? QString() : u", " + extra.section(u'=', 1)))
            .toInt();
    }
    QString rows(const QString& sql)
    {
        // Joins the rows of a one-column query with spaces, in the order the query gives them. The
        // alias (x) names the column, which has no useful name when it is a concatenation.
        // string_agg skips NULL, so a row whose text is NULL would vanish from the result; the
        // queries use COALESCE where that can happen.
        return scalar(QStringLiteral("SELECT string_agg(x::text, ' ') FROM (%1) s (x)").arg(sql));
    }
};

} // namespace

// The tests do not depend on each other. Most call a function of the import list or of the server
// on a few inserted rows and then read the tables back; commandsOfASelection() needs no database
// at all.
class TestImportsList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statesAndFilter();
    void rowStyles_data();
    void rowStyles();
    void commandsOfASelection_data();
    void commandsOfASelection();
    void lockUnlockAndCleanUp();
    void rightsDate();
    void counterValue();
    void counterValueOverZeroRefused();
    void groupsPerImport();
    void matchingOfWorks();
    void distributionDatesAndShares();
};

// Checks the five counters of importstate, which are unmatched types, families, territories, works
// and songbooks in this order, and which imports the list shows.
void TestImportsList::statesAndFilter()
{
    Db d;
    const int matched = d.import(QStringLiteral("RIGHTS"));
    const int open = d.import(QStringLiteral("RIGHTS"));
    const int locked = d.import(QStringLiteral("RIGHTS"), QStringLiteral("lockeddate=now()"));
    // Neither a locked nor an unimported import counts as active; both must be missing from the
    // first list below and present in the second.
    const int gone = d.import(QStringLiteral("BulkImport"), QStringLiteral("unimportdate=now()"));
    const int catalogue = d.import(QStringLiteral("CATALOGUE"));
    // The first import is fully matched: its second line has no family id, but no family text
    // either, so nothing is left to match. The second has five lines without any id, with
    // repeated, blank and missing texts that make the two ways of counting differ. The third lacks
    // just its territory.
    d.c->exec(QStringLiteral(R"(
        INSERT INTO oeu (idoeu) VALUES (1);
        INSERT INTO rights (idimport, idoeu, idtypeofright, idterritoire, familyofrights_text, idfamilyofrights)
            VALUES (%1, 1, 1, 1, 'Radio', 3), (%1, 1, 1, 1, NULL, NULL);
        INSERT INTO rights (idimport, typeofrights_text, familyofrights_text, country_text, code, title, songbook_text)
            VALUES (%2, 'DRM', 'Radio', 'FR', 'C1', 'T1', NULL), (%2, 'DRM', 'Radio', 'BE', 'C1', 'T1', NULL),
                   (%2, 'DEP', '  ', NULL, 'C2', 'T2', NULL), (%2, NULL, NULL, 'FR', NULL, NULL, 'Recueil A'),
                   (%2, 'DEP', NULL, 'FR', NULL, NULL, 'Recueil A');
        INSERT INTO rights (idimport, idoeu, idtypeofright, idterritoire) VALUES (%3, 1, 1, NULL);
        INSERT INTO thirdparty (idthirdparty, nom) VALUES (7, 'Société');
        UPDATE imports SET idthirdparty = 7 WHERE idimport = %1;
    )")
                  .arg(matched)
                  .arg(open)
                  .arg(locked));
    db::Query q(*d.c, ImportsListSql());
    // Opens the list again with other settings and returns "id:state" for each row. The query is
    // closed first, so that the new parameter and macro are in place when it opens.
    auto list = [&](bool inactive, bool detailed) {
        q.close();
        q.setParam(u"viewinactive", inactive);
        // The macro puts a piece of SQL into the query. It decides whether the counters count
        // lines or distinct texts.
        q.setMacro(u"prestates", PreStatesSql(detailed));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.text(u"idimport") + u':' + q.text(u"importstate");
        return out.join(u' ');
    };
    const QString m = QString::number(matched), o = QString::number(open), l = QString::number(locked),
                  g = QString::number(gone), c = QString::number(catalogue);
    // The open import has 5 lines without type or territory. Two of them have a family text,
    // Radio, the blank one not counting. Three are left without a work, and the two naming a
    // songbook count there instead, hence 5/2/5/3/2. The catalogue has no lines and so an empty
    // state. The latest import comes first.
    QCOMPARE(list(false, false), c + u": " + o + u":5/2/5/3/2 " + m + u":0/0/0/0/0");
    // The locked import shows 0/0/1/0/0 for its one missing territory. The unimported one has no
    // lines and an empty state.
    QCOMPARE(list(true, false), c + u": " + g + u": " + l + u":0/0/1/0/0 " + o + u":5/2/5/3/2 " + m + u":0/0/0/0/0");
    // distinct texts: types '', DRM, DEP; families Radio; countries FR, BE, '';
    // works C1T1 and C2T2; songbooks Recueil A
    QCOMPARE(list(false, true), c + u": " + o + u":3/1/3/2/1 " + m + u":0/0/0/0/0");
    q.close();
    q.open();
    // The query keeps the settings of the last call, active imports with distinct counts, and the
    // matched import is among those.
    q.locate({QStringLiteral("idimport")}, {matched});
    QCOMPARE(q.text(u"lien"), QStringLiteral("Société"));
}

// Each row gives the two dates as set or not, the state text and the expected style. The dates
// come first in rank, unimported before locked, and the counters decide only when neither is set.
void TestImportsList::rowStyles_data()
{
    QTest::addColumn<bool>("unimported");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("style");
    const int N = int(ImportRowStyle::Normal), D = int(ImportRowStyle::Deleted), X = int(ImportRowStyle::Disabled),
              O = int(ImportRowStyle::Orange), R = int(ImportRowStyle::BoldRed);
    // The state alone would give bold red; the unimport date outranks both it and the lock.
    QTest::newRow("unimported first") << true << true << "5/0/0/0/0" << D;
    QTest::newRow("locked") << false << true << "5/0/0/0/0" << X;
    QTest::newRow("no lines") << false << false << "" << N;
    // The second counter, 1a, is not a number. The text then matches neither the normal nor the
    // orange form and falls through to bold red.
    QTest::newRow("a digit only looks like one") << false << false << "0/1a/1/0/0" << R;
    QTest::newRow("all matched") << false << false << "0/0/0/0/0" << N;
    // States with four counters, without the one for songbooks, have to be understood as well.
    QTest::newRow("all matched, four counters") << false << false << "0/0/0/0" << N;
    // Unmatched families and territories alone are the milder case, orange. The 12 shows that
    // counters of more than one digit are read whole.
    QTest::newRow("families and territories") << false << false << "0/12/3/0/0" << O;
    QTest::newRow("families, four counters") << false << false << "0/1/0/0" << O;
    QTest::newRow("a type") << false << false << "1/0/0/0/0" << R;
    QTest::newRow("a work") << false << false << "0/0/0/1/0" << R;
    // Families and territories are open here too, but one unmatched songbook is enough to turn
    // orange into bold red.
    QTest::newRow("a songbook") << false << false << "0/2/2/0/1" << R;
}

// Evaluates the style expression on a row made up in the statement itself, so no import has to be
// inserted for each case.
void TestImportsList::rowStyles()
{
    QFETCH(bool, unimported);
    QFETCH(bool, locked);
    QFETCH(QString, state);
    QFETCH(int, style);
    Db d;
    // RowStyleExpression() takes the names of the three columns, here u, l and s. The casts give
    // the parameters a type, which the server could not work out from a bare NULL.
    const QString sql = QStringLiteral("SELECT %1 FROM (VALUES ($1::timestamp, $2::timestamp, $3::text)) v (u, l, s)")
                            .arg(RowStyleExpression(QStringLiteral("u"), QStringLiteral("l"), QStringLiteral("s")));
    const QVariant now = QDateTime::currentDateTime();
    // An empty state is sent as NULL, which stands for an import without lines.
    const db::Result r =
        d.c->exec(sql, {db::toWire(unimported ? now : QVariant()), db::toWire(locked ? now : QVariant()),
                        db::toWire(state.isEmpty() ? QVariant() : QVariant(state))});
    QCOMPARE(r.value(0, 0).toInt(), style);
}

// The allowed commands are written as letters in the order m, d, u, the order in which the test
// puts its answer together; a row with them in another order would fail.
void TestImportsList::commandsOfASelection_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("itype");
    QTest::addColumn<QString>("isubtype");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("allowed"); // m: matching, d: rights date, u: unimport
    QTest::newRow("nothing selected") << 0 << "RIGHTS"
                                      << "" << true << "";
    QTest::newRow("one royalty import") << 1 << "RIGHTS"
                                        << "SACEM" << true << "mdu";
    // Matching works on one import at a time, so a second one in the selection takes it away and
    // leaves the other two commands.
    QTest::newRow("two royalty imports") << 2 << "RIGHTS"
                                         << "SACEM" << true << "du";
    QTest::newRow("older distribution") << 1 << "REPARTDG"
                                        << "" << true << "mdu";
    // A lock forbids unimporting, but matching and the rights date stay possible.
    QTest::newRow("locked royalty import") << 1 << "DDIRECTS"
                                           << "" << false << "md";
    QTest::newRow("raw rows") << 1 << "BulkImport"
                              << "" << true << "u";
    QTest::newRow("locked raw rows") << 1 << "BulkImport"
                                     << "" << false << "";
    QTest::newRow("main catalogue") << 1 << "CATALOGUE"
                                    << "Principale" << true << "u";
    // For the main catalogue, unlike the other types, neither several imports nor an inactive
    // state prevents unimporting.
    QTest::newRow("main catalogue, inactive") << 3 << "CATALOGUE"
                                              << "Principale" << false << "u";
    // Same type as the main catalogue: the subtype alone makes the difference.
    QTest::newRow("other catalogue") << 1 << "CATALOGUE"
                                     << "Autre" << true << "";
    QTest::newRow("orders") << 1 << "ORDRES T+"
                            << "" << true << "";
    // Types are compared with their case, so "rights" is not a royalty import and allows nothing.
    QTest::newRow("type in other case") << 1 << "rights"
                                        << "" << true << "";
}

void TestImportsList::commandsOfASelection()
{
    QFETCH(int, selected);
    QFETCH(QString, itype);
    QFETCH(QString, isubtype);
    QFETCH(bool, active);
    QFETCH(QString, allowed);
    // Filled by position: number selected, type, subtype, active. The three functions decide from
    // these values alone, without reading the database.
    const ImportsSelection s{selected, itype, isubtype, active};
    QString got;
    if (CanMatch(s))
        got += u'm';
    if (CanChangeRightsDate(s))
        got += u'd';
    if (CanUnimport(s))
        got += u'u';
    QCOMPARE(got, allowed);
}

// Covers locking, unlocking and the cleanup, mostly by what each must leave untouched.
void TestImportsList::lockUnlockAndCleanUp()
{
    Db d;
    const int a = d.import(QStringLiteral("RIGHTS"));
    const int b = d.import(QStringLiteral("RIGHTS"), QStringLiteral("lockeddate='2020-01-02 10:00'"));
    // Has no lines and an old unimport date, so a date set anew by the cleanup can be told from
    // the one it had.
    const int empty = d.import(QStringLiteral("RIGHTS"), QStringLiteral("unimportdate='2020-01-01'"));
    // Has no lines in rights either, but is of another type; the cleanup must not take it for an
    // emptied royalty import.
    const int bulk = d.import(QStringLiteral("BulkImport"));
    d.c->exec(QStringLiteral("INSERT INTO rights (idimport) VALUES (%1), (%2)").arg(a).arg(b));
    // The second import is locked already. The check below expects it to keep its date of 2020
    // with the hour, while the first gets today's date at midnight.
    LockImports(*d.c, {a, b});
    QCOMPARE(
        d.rows(QStringLiteral("SELECT idimport || '=' || lockeddate FROM imports WHERE idimport IN (%1, %2) ORDER BY 1")
                   .arg(a)
                   .arg(b)),
        QStringLiteral("%1=%2 00:00:00 %3=2020-01-02 10:00:00")
            .arg(a)
            .arg(QDate::currentDate().toString(Qt::ISODate))
            .arg(b));
    UnlockImports(*d.c, {a});
    QCOMPARE(d.scalar(QStringLiteral("SELECT lockeddate IS NULL FROM imports WHERE idimport = %1").arg(a)),
             QStringLiteral("t"));
    CleanUpImports(*d.c);
    // Of all the imports, just the one without lines carries a fresh date. The two with a line
    // each are not touched.
    QCOMPARE(d.rows(QStringLiteral(
                 "SELECT idimport FROM imports WHERE unimportdate > now() - interval '1 minute' ORDER BY 1")),
             QString::number(empty));
    QCOMPARE(d.scalar(QStringLiteral("SELECT unimportdate IS NULL FROM imports WHERE idimport = %1").arg(bulk)),
             QStringLiteral("t"));
}

// The date has to be written in two places, on the import and on its lines. The third import is
// not in the list passed and must keep both values, shown as "-" for its empty date.
void TestImportsList::rightsDate()
{
    Db d;
    const int a = d.import(QStringLiteral("RIGHTS")), b = d.import(QStringLiteral("RIGHTS")),
              c = d.import(QStringLiteral("RIGHTS"));
    d.c->exec(QStringLiteral("INSERT INTO rights (idimport, date_paid) VALUES (%1, '2020-01-01'), (%2, '2020-01-01'), "
                             "(%3, '2020-01-01')")
                  .arg(a)
                  .arg(b)
                  .arg(c));
    ChangeRightsDate(*d.c, {a, b}, QDate(2024, 6, 30));
    QCOMPARE(
        d.rows(QStringLiteral("SELECT i.idimport || '=' || COALESCE(i.rightsdate::text, '-') || '/' || r.date_paid "
                              "FROM imports i JOIN rights r USING (idimport) ORDER BY 1")),
        QStringLiteral("%1=2024-06-30/2024-06-30 %2=2024-06-30/2024-06-30 %3=-/2020-01-01").arg(a).arg(b).arg(c));
}

// Takes a counter-value in two steps: first an amount without a currency, then a currency without
// an amount. Each must leave the other as it was.
void TestImportsList::counterValue()
{
    Db d;
    const int a = d.import(QStringLiteral("RIGHTS"), QStringLiteral("montant=100"));
    // The amounts paid, 10 and 20, are not in the same proportion as those in currency, 30 and 70,
    // so the result shows which of the two the new total is spread over.
    d.c->exec(QStringLiteral("INSERT INTO rights (idimport, amountpaid, amountpaidincurrency, currency) VALUES "
                             "(%1, 10, 30, 'USD'), (%1, 20, 70, 'GBP')")
                  .arg(a));
    // Sums over the lines: 10 + 20 paid and 30 + 70 in currency. The import's own montant, 100, is
    // not what comes back as the amount.
    CounterValueInfo info = ReadCounterValue(*d.c, a);
    QCOMPARE(info.amount, 30.0);
    QCOMPARE(info.inCurrency, 100.0);
    QCOMPARE(info.currencies, QStringLiteral("{GBP,USD}"));
    QCOMPARE(info.singleCurrency(), QString()); // two currencies: none offered
    // The new total is spread by the amounts in currency: 500 / 100 = 5, so 30 becomes 150 and 70
    // becomes 350. The empty currency leaves USD and GBP on the lines, and the import's montant
    // follows to 500.
    ApplyCounterValue(*d.c, a, info, 500.0, QString());
    QCOMPARE(d.rows(QStringLiteral("SELECT amountpaid || currency FROM rights ORDER BY 1")),
             QStringLiteral("150USD 350GBP"));
    QCOMPARE(d.scalar(QStringLiteral("SELECT montant FROM imports WHERE idimport = %1").arg(a)), QStringLiteral("500"));
    // Without an amount nothing is rescaled: the lines stay at 150 and 350 and take EUR. The
    // information is read again because the first call changed the amounts.
    ApplyCounterValue(*d.c, a, ReadCounterValue(*d.c, a), std::nullopt, QStringLiteral("EUR"));
    QCOMPARE(d.rows(QStringLiteral("SELECT amountpaid || currency FROM rights ORDER BY 1")),
             QStringLiteral("150EUR 350EUR"));
    QCOMPARE(ReadCounterValue(*d.c, a).singleCurrency(), QStringLiteral("EUR"));
    QCOMPARE(d.scalar(QStringLiteral("SELECT montant FROM imports WHERE idimport = %1").arg(a)), QStringLiteral("500"));
}

// When the amounts in currency add up to zero there is nothing to spread a new total over. The
// call must say so and change nothing.
void TestImportsList::counterValueOverZeroRefused()
{
    Db d;
    const int a = d.import(QStringLiteral("RIGHTS"), QStringLiteral("montant=5"));
    // 5 and -5 cancel out although neither is zero: it is the sum that counts, not the single
    // lines.
    d.c->exec(
        QStringLiteral("INSERT INTO rights (idimport, amountpaid, amountpaidincurrency) VALUES (%1, 5, 5), (%1, 0, -5)")
            .arg(a));
    const CounterValueInfo info = ReadCounterValue(*d.c, a);
    QCOMPARE(info.inCurrency, 0.0);
    try {
        ApplyCounterValue(*d.c, a, info, 1000.0, QStringLiteral("EUR"));
        // Reached only if no exception came, which would mean that the zero sum was let through.
        QFAIL("divided by zero");
    } catch (const Failure& e) {
        QCOMPARE(e.message(), QStringLiteral("Le montant en devises est nul, opération impossible."));
    }
    // The currency passed along with the refused amount was not stored either. Without COALESCE
    // the missing currency would make the whole text NULL and hide the lines.
    QCOMPARE(d.rows(QStringLiteral("SELECT amountpaid || COALESCE(currency, '-') FROM rights ORDER BY 1")),
             QStringLiteral("0- 5-"));
    QCOMPARE(d.scalar(QStringLiteral("SELECT montant FROM imports")), QStringLiteral("5"));
}

// One group is created for each import. It is named after the import's id, label and file name as
// far as they exist, and filled with the works of its lines.
void TestImportsList::groupsPerImport()
{
    Db d;
    QList<int> ids;
    for (int i = 0; i < 3; ++i)
        ids << d.import(QStringLiteral("RIGHTS"));
    // without a label, or without label and file name, the group is still named
    d.c->exec(QStringLiteral("UPDATE imports SET libelle = NULL WHERE idimport = %1; "
                             "UPDATE imports SET libelle = ' ', nomfic = NULL WHERE idimport = %3; "
                             "INSERT INTO oeu (idoeu) VALUES (1), (2); "
                             "INSERT INTO rights (idimport, idoeu) VALUES (%2, 1), (%2, 2), (%2, 2), (%3, NULL)")
                  .arg(ids[1])
                  .arg(ids[0])
                  .arg(ids[2]));
    // The first import has three lines on two works, so its group must hold 2 works and not 3. The
    // second has no lines, and the third has one without a work.
    const QList<int> groups = CreateImportGroups(*d.c, ids);
    QCOMPARE(groups.size(), 3);
    // A missing or blank part of the name is dropped along with its dash: "Import 1 - SACEM -
    // f.csv" with everything, "Import 2 - f.csv" without a label, "Import 3" with neither.
    QCOMPARE(
        d.rows(QStringLiteral(
            "SELECT COALESCE(nom, '-') || '|' || dynamiccondition || '|' || idtypegroupe || '|' || "
            "(SELECT count(*) FROM oegroupes o WHERE o.idgroupe = g.idgroupe) FROM groupes g ORDER BY idgroupe")),
        QStringLiteral(
            "Import %1 - SACEM - f.csv|IDIMPORT=%1|9|2 Import %2 - f.csv|IDIMPORT=%2|9|0 Import %3|IDIMPORT=%3|9|0")
            .arg(ids[0])
            .arg(ids[1])
            .arg(ids[2]));
}

// Sends six lines through the automatic matching, each built for one rule, and then has works
// created for those left over.
void TestImportsList::matchingOfWorks()
{
    Db d;
    const int a = d.import(QStringLiteral("RIGHTS"));
    // Codes without a third party hold for every payer. The internal code and the T+A entry belong
    // to payer 1, and the lines of payer 2 repeat them to show that they are not matched. The last
    // line has an unknown first code and a known second one.
    d.c->exec(QStringLiteral(R"(
        INSERT INTO thirdparty (idthirdparty, nom) VALUES (1, 'A'), (2, 'B');
        INSERT INTO oeu (idoeu, titrelong) VALUES (10, 'Par code'), (11, 'Interne'), (12, 'Titre'), (13, 'Second');
        INSERT INTO codesoeuvres (idoeu, codetype, code, idthirdparty) VALUES
            (10, 'CoCv', 'C10', NULL), (11, 'internal', 'I11', 1), (13, 'ISWC', 'T13', NULL);
        INSERT INTO codesoeuvres (idoeu, codetype, code, idthirdparty, titre, auteur) VALUES (12, 'T+A', 'x', 1, 'Titre', 'Auteur');
        INSERT INTO rights (idimport, idthirdparty, title, authors, code, codetype, code2, codetype2) VALUES
            (%1, 1, 'l1', NULL, 'C10', 'CoCv', 'T99', 'ISWC'),
            (%1, 1, 'l2', NULL, 'I11', 'internal', NULL, NULL),
            (%1, 2, 'l3', NULL, 'I11', 'internal', NULL, NULL),
            (%1, 1, 'Titre', 'Auteur', NULL, NULL, NULL, NULL),
            (%1, 2, 'Titre', 'Auteur', NULL, NULL, NULL, NULL),
            (%1, 1, 'l6', NULL, 'C404', 'CoCv', 'T13', 'ISWC');
    )")
                  .arg(a));
    // Sets the work and the code it was found by. The match by title and authors goes through a
    // code entry as well, which is why that line ends in @code too.
    AutoMatchWorks(*d.c, {a});
    // by code, by the payer's internal code only, by title and authors for
    // the payer only, by the second code
    QCOMPARE(d.rows(QStringLiteral("SELECT title || '>' || COALESCE(idoeu::text, '-') || CASE WHEN idcodeoeuvre IS NOT "
                                   "NULL THEN '@code' ELSE '' END "
                                   "FROM rights ORDER BY idright")),
             QStringLiteral("l1>10@code l2>11@code l3>- Titre>12@code Titre>- l6>13@code"));
    // the codes the matched lines carry, added to their works
    QCOMPARE(
        d.rows(QStringLiteral(
                   "SELECT idoeu || ':' || codetype || ':' || code FROM codesoeuvres WHERE idimport = %1 ORDER BY 1")
                   .arg(a)),
        QStringLiteral("10:ISWC:T99 13:CoCv:C404"));
    // what still has no work gets one, marked with the import
    d.c->exec(QStringLiteral("SELECT autocreateworks($1)"), {db::toWire(db::intArrayLiteral({a}))});
    // The two lines of payer 2 were still without a work, so none may be left now.
    QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM rights WHERE idoeu IS NULL")), QStringLiteral("0"));
    // Each new work takes the title of its line and carries the import's id. The expected order,
    // Titre before l3, is that of a collation which sorts capitals first.
    QCOMPARE(d.rows(QStringLiteral("SELECT titrelong FROM oeu WHERE idimport = %1 ORDER BY 1").arg(a)),
             QStringLiteral("Titre l3"));
    // The argument must read as an array of integers. Text after the closing brace makes the call
    // fail as a whole.
    QVERIFY_THROWS_EXCEPTION(db::Error, d.c->exec(QStringLiteral("SELECT automatchworks($1)"),
                                                  {db::toWire(QStringLiteral("{1}); DROP TABLE oeu; --"))}));
}

// Checks two server functions that need no rows, with values passed directly in the statement.
void TestImportsList::distributionDatesAndShares()
{
    Db d;
    // The number counts quarters, with 501 for the first quarter of 1983. So 505 is one year
    // later, and 667 is 166 quarters later: 41 years and two quarters, July 2024. Counting back
    // works the same way, 150 giving April 1895, but 149 is below the range and gives 1899-12-30.
    QCOMPARE(d.rows(QStringLiteral(
                 "SELECT sacem_premjourrepart(n)::text FROM unnest(ARRAY[501, 502, 504, 505, 667, 500, 150, 149]) n")),
             QStringLiteral("1983-01-01 1983-04-01 1983-10-01 1984-01-01 2024-07-01 1982-10-01 1895-04-01 1899-12-30"));
    QCOMPARE(d.scalar(QStringLiteral("SELECT sacem_premjourrepart(NULL) IS NULL")), QStringLiteral("t"));
    // Shares are scaled to a total of 100 with two decimals. Three times 33.33 makes 99.99, and
    // the missing 0.01 goes to the first share.
    QCOMPARE(d.scalar(QStringLiteral("SELECT normalizeshares(ARRAY[1, 1, 1]::float8[])::text")),
             QStringLiteral("{33.34,33.33,33.33}"));
    // 50 and 25 out of 75 become 66.67 and 33.33. A NULL share counts for nothing in the sum and
    // stays NULL in its place.
    QCOMPARE(d.scalar(QStringLiteral("SELECT normalizeshares(ARRAY[50, 25, NULL]::float8[])::text")),
             QStringLiteral("{66.67,33.33,NULL}"));
    // With a sum of zero there is nothing to scale by, and the shares come back unchanged.
    QCOMPARE(d.scalar(QStringLiteral("SELECT normalizeshares(ARRAY[0, 0]::float8[])::text")), QStringLiteral("{0,0}"));
}

VESK_TEST_MAIN(TestImportsList)
#include "tst_importslist.moc"
