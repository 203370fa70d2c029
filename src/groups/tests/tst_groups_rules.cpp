// The rules of work groups on a real database: ISRC codes per company and
// year (two sheets at once included), the special filters of the works of
// a group on a small catalogue, the feedback menus, integer lists, the
// close decisions, and the writes of the group list and the set operations,
// each of which leaves nothing half done when it fails.
#include "groups/GroupList.h"
#include "groups/GroupSetOperations.h"
#include "groups/GroupSheet.h"
#include "groups/GroupWorks.h"
#include "platform/db/Query.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QSet>

#include <thread>

using namespace vesk;

namespace {

// "1:FRABC2400042;2:x" -> pairs
QList<QPair<int, QString>> pairs(const QString& text)
{
    // An entry is cut at its first colon: "1:FRABC2400042" gives the pair 1 and "FRABC2400042".
    // Empty entries are skipped, so an empty text gives no pairs. A key that is not a number would
    // become 0.
    QList<QPair<int, QString>> out;
    for (const QString& p : text.split(u';', Qt::SkipEmptyParts))
        out << qMakePair(p.section(u':', 0, 0).toInt(), p.section(u':', 1));
    return out;
}

} // namespace

// Runs the group functions against a database made anew for each slot and compares the rows they
// leave. A slot writes its tables with exec(), calls the function on m_c and reads the outcome
// back with q(), which returns one value, or with titles(), which returns a sorted list. The
// filter slots share the rows of catalogue() and go through filtered(), which joins the pieces of
// a filter into one statement. Tests of failing writes take the state before the call and compare
// it afterwards, to show that the transaction was undone.
class TestGroupsRules : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after m_db so that it is destroyed before it: the connection must not outlive the
    // database it is open on. cleanup() keeps the same order.
    std::unique_ptr<db::Connection> m_c;

    void exec(const QString& sql) { m_c->exec(sql); }
    // Gives the first column of the first row as text, which is why the checks gather several rows
    // into one value with string_agg or count.
    QString q(const QString& sql) { return m_c->exec(sql).text(0, 0); }
    // The titles a statement's first column gives, sorted, joined by ",".
    QString titles(const QString& sql, const QHash<QString, QVariant>& params = {})
    {
        db::Query query(*m_c, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            query.setParam(it.key(), it.value());
        // The parameters are bound before the statement is opened, since opening it runs it.
        query.open();
        QStringList t;
        for (int r = 0; r < query.rowCount(); ++r)
            t << query.valueAt(r, 0).toString();
        // Sorting here, by character code, makes the expected texts independent of the statement's
        // order and of the server's collation. Capitals come before small letters, so
        // "CoedOneControlled" stands before "Coedition".
        t.sort();
        return t.join(u',');
    }
    // The titles of the works list under a filter, in the shape the list
    // frame gives its statement (named sub-queries, outer joins, conditions).
    QString filtered(const WorksFilter& f, int idgroupe = 1)
    {
        const ListPieces p = WorksFilterPieces(f, idgroupe);
        QString sql;
        // WITH is written when there is at least one sub-query; the word alone would be a syntax
        // error.
        if (!p.withs.isEmpty())
            sql += QStringLiteral("WITH ") + p.withs.join(QStringLiteral(", ")) + u' ';
        // The alias o is not defined here: the joins of the filter must bring it in, and its
        // conditions must not be empty, as WHERE is written without a test. DISTINCT keeps a work
        // to one line when a join finds several rows for it.
        sql += QStringLiteral("SELECT DISTINCT o.titrelong FROM oegroupes og ") + p.joins.join(u' ')
               + QStringLiteral(" WHERE ") + p.wheres.join(QStringLiteral(" AND "));
        return titles(sql, p.params);
    }

    // The catalogue of the filter tests: group 1 holds w1..w8, group 2 w9.
    void catalogue()
    {
        // The statements run in this order because later rows refer to earlier ones. The works are
        // built to differ in one point: work 4 has no chain, work 5 has a lettrage of blanks, work
        // 6 has shares of 3 times 33.333, work 8 has 60 + 50 = 110 in mechowned and 100 in the
        // other three shares, and work 9 belongs to group 2 alone. A change to one row can shift
        // the expected lists of several filters.
        for (const char* sql : {
                 "INSERT INTO ad (idad, nom, isunknown) VALUES (1, 'Auteur A', false), (2, 'Compo B', false), "
                 "(3, 'Editeur E1', false), (4, 'Editeur E2', false), (5, 'Inconnu', true), (6, 'SousEd', false)",
                 "INSERT INTO codesad (idad, codetype, code) VALUES (1, 'IPI', '00012345678'), (3, 'IPI', "
                 "'00087654321'), "
                 "(2, 'SACEM', '123')",
                 "INSERT INTO oeu (idoeu, titrelong) VALUES (1, 'Complete'), (2, 'Coedition'), (3, "
                 "'CoedOneControlled'), "
                 "(4, 'NoChain'), (5, 'Unlettered'), (6, 'UnknownHolder'), (7, 'OnlyPublisherIPI'), (8, 'Over100'), "
                 "(9, 'Outsider')",
                 "INSERT INTO groupes (idgroupe, nom) VALUES (1, 'Album'), (2, 'Autre')",
                 "INSERT INTO oegroupes (idgroupe, idoeu) SELECT 1, g FROM generate_series(1, 8) g",
                 "INSERT INTO oegroupes (idgroupe, idoeu) VALUES (2, 9)",
                 "INSERT INTO extcg (idcg, code, idsprd) VALUES (1, 'CG1', 1)",
                 // idoeu, idad, role, share (the four), lettrage, controlled, idcg
                 "INSERT INTO copyrightad (idoeu, idad, role, mechowned, mechcoll, perfowned, perfcoll, lettrage, "
                 "iscontrolled, idcg) VALUES "
                 "(1, 1, 'CA', 50, 50, 50, 50, 'A', false, NULL), (1, 3, 'E', 50, 50, 50, 50, 'A', true, NULL), "
                 "(2, 2, 'C', 50, 50, 50, 50, 'A', NULL, NULL), (2, 3, 'E', 25, 25, 25, 25, 'A', true, NULL), "
                 "(2, 4, 'E', 25, 25, 25, 25, 'A', true, 1), "
                 "(3, 1, 'A', 50, 50, 50, 50, 'A', false, NULL), (3, 3, 'E', 25, 25, 25, 25, 'A', true, NULL), "
                 "(3, 6, 'CE', 25, 25, 25, 25, 'A', false, NULL), "
                 "(5, 1, 'CA', 100, 100, 100, 100, '  ', false, NULL), "
                 "(6, 5, 'A', 33.333, 33.333, 33.333, 33.333, 'A', false, NULL), "
                 "(6, 1, 'C', 33.333, 33.333, 33.333, 33.333, 'A', false, NULL), "
                 "(6, 3, 'E', 33.333, 33.333, 33.333, 33.333, 'A', true, NULL), "
                 "(7, 2, 'C', 50, 50, 50, 50, 'A', false, NULL), (7, 3, 'E', 50, 50, 50, 50, 'A', true, NULL), "
                 "(8, 1, 'CA', 60, 50, 50, 50, 'A', false, NULL), (8, 3, 'E', 50, 50, 50, 50, 'A', true, NULL), "
                 "(9, 2, 'C', 10, 10, 10, 10, NULL, false, NULL)",
                 "INSERT INTO thirdparty (idthirdparty, nom) VALUES (1, 'Sacem'), (2, 'Soundex')",
                 // registration feedback; rows without third party are milestones
                 "INSERT INTO importdetails (idoeu, idimport, idthirdparty, ackcode, message, detaildate) VALUES "
                 "(1, 10, 1, 'AS', 'ok', '2024-01-10'), "
                 "(2, 10, 1, 'RJ', 'Titre manquant', '2024-01-10'), (2, 11, 1, 'AS', 'ok', '2024-02-01'), "
                 "(2, 12, 2, 'RJ', 'Doublon', '2024-03-01'), "
                 "(3, 10, 1, 'AS', 'ok', '2024-01-10'), (3, NULL, NULL, NULL, NULL, '2024-02-15'), "
                 "(4, NULL, NULL, NULL, NULL, '2024-01-01'), (4, 11, 2, 'CO', 'Conflit', '2024-02-01'), "
                 "(9, 10, 1, 'AS', 'ok', '2024-01-10')",
             })
            exec(QString::fromUtf8(sql));
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_c = m_db->connect();
        // fixtures give their own keys; new rows come after them
        exec("ALTER SEQUENCE groupes_id_seq RESTART WITH 1000; ALTER SEQUENCE tags_idtag_seq RESTART WITH 1000");
    }
    void cleanup()
    {
        m_c.reset();
        m_db.reset();
    }

    // --- ISRC ---------------------------------------------------------------

    void isrcCodes_data()
    {
        // Companies: 1 FRABC, 2 FRXYZ, 3 without prefix, 4 FR_BC, 5 FRMAX.
        QTest::addColumn<QString>("stored");   // idoeu:code already stored (works 90.. are outside the group)
        QTest::addColumn<QString>("members");  // idoeu:idsociete of the group's works, in group order
        QTest::addColumn<QString>("expected"); // idoeu:code added
        QTest::addColumn<bool>("allowed");
        // The highest serial counts, not the latest row or the number of codes: of 42 and 7 the
        // next is 43, written with five digits.
        QTest::newRow("next after the highest of the year") << "90:FRABC2400042;91:FRABC2400007"
                                                            << "1:1"
                                                            << "1:FRABC2400043" << true;
        // Neither the 99 of year 23 nor the 500 of the other company raises the count, so the
        // serial starts at 1.
        QTest::newRow("first of the year, other years ignored") << "90:FRABC2300099;91:FRXYZ2400500"
                                                                << "1:1"
                                                                << "1:FRABC2400001" << true;
        // The codes given earlier in the same run count too, or the three works would get the same
        // serial.
        QTest::newRow("consecutive serials in one run") << ""
                                                        << "1:1;2:1;3:1"
                                                        << "1:FRABC2400001;2:FRABC2400002;3:FRABC2400003" << true;
        // Work 2 continues its own company at 11, and work 3 continues the first company at 2: the
        // serial of work 2 does not advance the other count.
        QTest::newRow("each company its own count") << "90:FRXYZ2400010"
                                                    << "1:1;2:2;3:1"
                                                    << "1:FRABC2400001;2:FRXYZ2400011;3:FRABC2400002" << true;
        // Work 1 keeps its code although the prefix is not that of its company. Key 0 stands for
        // no company. Neither work uses up a serial, so work 3 gets the first one.
        QTest::newRow("a work with any ISRC, or no company, gets none") << "1:ZZZZZ9900001"
                                                                        << "1:1;2:0;3:1"
                                                                        << "3:FRABC2400001" << true;
        // "XYZ99" fills the five places of a serial but is not a number, so the next code follows
        // 3.
        QTest::newRow("codes whose end is not a number do not count") << "90:FRABC24XYZ99;91:FRABC2400003"
                                                                      << "1:1"
                                                                      << "1:FRABC2400004" << true;
        // In an SQL pattern the underscore matches one character of whatever kind, so FR_BC would
        // take in FRXBC2400050 and the next serial would be 51 and not 1.
        QTest::newRow("a prefix is compared as it is, not as a pattern") << "90:FRXBC2400050"
                                                                         << "1:4"
                                                                         << "1:FR_BC2400001" << true;
        // The refusal covers the whole group: work 1 gets no code either, although its company has
        // a prefix.
        QTest::newRow("a company without prefix stops it all") << ""
                                                               << "1:1;2:3"
                                                               << "" << false;
        // An empty table is allowed; having nothing to assign is not a refusal.
        QTest::newRow("no works") << ""
                                  << ""
                                  << "" << true;
    }
    void isrcCodes()
    {
        QFETCH(QString, stored);
        QFETCH(QString, members);
        QFETCH(QString, expected);
        QFETCH(bool, allowed);
        exec("INSERT INTO societes (idsociete, nom, isrcprefix) VALUES (1, 'ABC', 'FRABC'), (2, 'XYZ', 'FRXYZ'), "
             "(3, 'Sans', NULL), (4, 'Souligné', 'FR_BC'), (5, 'Max', 'FRMAX')");
        exec("INSERT INTO oeu (idoeu, titrelong) SELECT g, 'w' || g FROM generate_series(1, 5) g");
        exec("INSERT INTO oeu (idoeu, titrelong) SELECT g, 'hors' || g FROM generate_series(90, 92) g");
        exec("INSERT INTO groupes (idgroupe, nom) VALUES (1, 'Album')");
        for (const auto& [w, code] : pairs(stored))
            exec(QStringLiteral("INSERT INTO codesoeuvres (idoeu, codetype, code) VALUES (%1, 'ISRC', '%2')")
                     .arg(w)
                     .arg(code));
        for (const auto& [w, soc] : pairs(members)) {
            // The company is set before the prefixes are read, since the table is built from the
            // companies of the group's works. A "0" in the row becomes NULL.
            exec(QStringLiteral("UPDATE oeu SET idsociete=%1 WHERE idoeu=%2")
                     .arg(soc == u"0" ? QStringLiteral("NULL") : soc)
                     .arg(w));
            exec(QStringLiteral("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (1, %1)").arg(w));
        }

        QList<IsrcPrefix> table = ReadIsrcPrefixes(*m_c, 1, 2024);
        QCOMPARE(IsrcAssignmentAllowed(table), allowed);
        // The missing flag and the placeholder text in the prefix have to agree on each line,
        // since one is the mark for the code and the other what the line shows.
        for (const IsrcPrefix& p : table)
            QCOMPARE(p.missing, p.prefix == Atelier2::Text_MissingPrefix.text());
        const QString isrc = "SELECT COALESCE(string_agg(idoeu || ':' || code, ';' ORDER BY idoeu, code), '') "
                             "FROM codesoeuvres WHERE codetype='ISRC'";
        // The codes present at the start are kept as a set and taken out of the later list, so the
        // expected text names the added codes alone.
        const QStringList stored0 = q(isrc).split(u';', Qt::SkipEmptyParts);
        const QSet<QString> before(stored0.cbegin(), stored0.cend());
        // This is called even when the table does not allow it. In that row it must refuse by
        // itself, returning 0 and writing nothing.
        const int added = AssignIsrcCodes(*m_c, 1, table, 2024);
        QStringList now = q(isrc).split(u';', Qt::SkipEmptyParts);
        now.removeIf([&](const QString& x) { return before.contains(x); });
        QCOMPARE(now.join(u';'), expected);
        QCOMPARE(added, int(now.size()));
        // a second run in the same sheet has nothing left to do
        QCOMPARE(AssignIsrcCodes(*m_c, 1, table, 2024), 0);
    }

    void isrcPanelTable()
    {
        exec("INSERT INTO societes (idsociete, nom, isrcprefix) VALUES (1, 'ABC', 'FRABC'), (3, 'Sans', NULL)");
        // Work 4 points to company 7, which has no row in societes, and work 5 has no company at
        // all.
        exec("INSERT INTO oeu (idoeu, titrelong, idsociete) VALUES (1, 'a', 1), (2, 'b', 1), (3, 'c', 3), (4, 'd', 7), "
             "(5, 'e', NULL)");
        // The code sits on a work without company, so it can be found through its prefix but not
        // through the company of the work.
        exec("INSERT INTO codesoeuvres (idoeu, codetype, code) VALUES (5, 'ISRC', 'FRABC0700042')");
        exec("INSERT INTO groupes (idgroupe, nom) VALUES (1, 'Album')");
        exec("INSERT INTO oegroupes (idgroupe, idoeu) SELECT 1, g FROM generate_series(1, 5) g");
        const QList<IsrcPrefix> t = ReadIsrcPrefixes(*m_c, 1, 2007);
        QCOMPARE(t.size(), 3); // companies 1, 3 and 7 (7 is not in societes), once each
        QCOMPARE(t[0].prefix, QString("FRABC"));
        QCOMPARE(t[0].code, QString("FRABC0700042")); // all works of the catalogue count
        // The serial is the last five digits read as a number: 00042 gives 42.
        QCOMPARE(t[0].serial, 42);
        QCOMPARE(t[1].prefix, QString("* MANQUANT *"));
        // A company without a row is treated like one whose prefix is NULL.
        QVERIFY(t[2].missing);
        QCOMPARE(IsrcYear(2007), QString("07"));
        // The year is taken modulo one hundred and keeps two digits, so 2007 gives "07" and 2100
        // gives "00".
        QCOMPARE(IsrcYear(2100), QString("00"));
        // Five characters of prefix, two of year and a serial filled with zeros to five places: 43
        // becomes 00043, twelve characters in all.
        QCOMPARE(IsrcCode("FRABC", "24", 43), QString("FRABC2400043"));
    }

    void isrcLastDesignationOfTheYear()
    {
        exec("INSERT INTO societes (idsociete, nom, isrcprefix) VALUES (1, 'ABC', 'FRABC')");
        exec("INSERT INTO oeu (idoeu, titrelong, idsociete) VALUES (1, 'a', 1), (2, 'b', 1), (90, 'hors', 1)");
        // One designation is left for the year, 99999, while two works of the group need a code.
        exec("INSERT INTO codesoeuvres (idoeu, codetype, code) VALUES (90, 'ISRC', 'FRABC2499998')");
        exec("INSERT INTO groupes (idgroupe, nom) VALUES (1, 'Album')");
        exec("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (1, 1), (1, 2)");
        QList<IsrcPrefix> t = ReadIsrcPrefixes(*m_c, 1, 2024);
        // The exception is caught by hand because its message is checked as well: it has to name
        // the prefix that has run out.
        try {
            // Work 1 takes 99999 and the second code would need 100000, which stops the run. The
            // code already given stays stored, so this failure does not undo the whole run.
            AssignIsrcCodes(*m_c, 1, t, 2024);
            QFAIL("the sixth digit must not be written");
        } catch (const GroupFailure& e) {
            QVERIFY(e.message().contains("FRABC"));
        }
        // the last designation was given; nothing wraps round or repeats
        QCOMPARE(q("SELECT string_agg(code, ',' ORDER BY code) FROM codesoeuvres"),
                 QString("FRABC2499998,FRABC2499999"));
    }

    // Sheets opened at the same time read the same last serial; they assign
    // together on their own connections.
    void isrcTwoSheetsAtOnce()
    {
        // Work 120 carries the last serial, 10, and is in neither group, so it gives the starting
        // point without being a work to fill.
        exec("INSERT INTO societes (idsociete, nom, isrcprefix) VALUES (1, 'ABC', 'FRABC')");
        exec("INSERT INTO oeu (idoeu, titrelong, idsociete) SELECT g, 'w' || g, 1 FROM generate_series(1, 120) g");
        exec("INSERT INTO codesoeuvres (idoeu, codetype, code) VALUES (120, 'ISRC', 'FRABC2400010')");
        exec("INSERT INTO groupes (idgroupe, nom) VALUES (1, 'A'), (2, 'B')");
        exec("INSERT INTO oegroupes (idgroupe, idoeu) SELECT 1, g FROM generate_series(1, 80) g");   // two sheets of A
        exec("INSERT INTO oegroupes (idgroupe, idoeu) SELECT 2, g FROM generate_series(41, 119) g"); // B overlaps A
        // A sheet has its own connection, table and result fields, so no two threads touch the
        // same object and the database is the one thing they share.
        struct Sheet {
            std::unique_ptr<db::Connection> c;
            int group;
            QList<IsrcPrefix> table;
            int added = 0;
            QString error;
        };
        std::vector<Sheet> sheets;
        // Two sheets on group 1 compete for the same works; the sheet on group 2 competes for
        // works 41 to 80 and for the serials of the same company.
        for (int g : {1, 1, 2}) {
            Sheet s{m_db->connect(), g, {}, 0, {}};
            // The tables are read one after another before a thread starts, so that all three hold
            // the serial 10. Read inside the threads, a table could already contain the codes of
            // another sheet and the conflict would not arise.
            s.table = ReadIsrcPrefixes(*s.c, g, 2024);
            QCOMPARE(s.table.value(0).serial, 10);
            // The sheet is moved because the connection it owns cannot be copied.
            sheets.push_back(std::move(s));
        }
        std::vector<std::thread> threads;
        // The threads start after the vector has its final size. They keep references to its
        // elements, and a later push_back could move the elements away.
        for (Sheet& s : sheets)
            threads.emplace_back([&s] {
                try {
                    // An exception that left the thread function would end the whole program, so
                    // its text is kept in the sheet and checked by the main thread.
                    s.added = AssignIsrcCodes(*s.c, s.group, s.table, 2024);
                } catch (const std::exception& e) {
                    s.error = QString::fromUtf8(e.what());
                }
            });
        // All threads are joined before the first check: a failing check returns from the slot,
        // and destroying a thread that is still joinable ends the program.
        for (std::thread& t : threads)
            t.join();
        for (const Sheet& s : sheets)
            QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        // Works 1 to 80 and 41 to 119 make 119 different works. The three results add up to that
        // number when a work wanted by several sheets is counted by one of them.
        QCOMPARE(sheets[0].added + sheets[1].added + sheets[2].added, 119);
        // every work one code, every code once, the serials 11..129 without gap
        QCOMPARE(q("SELECT count(DISTINCT idoeu) || '/' || count(*) || '/' || count(DISTINCT code) FROM codesoeuvres"),
                 QString("120/120/120"));
        // Work 120 is left out, so the range shows the new serials: from 10 + 1 = 11 to 10 + 119 =
        // 129. The five digits have zeros in front, so their text order is their number order.
        QCOMPARE(q("SELECT min(right(code, 5)) || '-' || max(right(code, 5)) FROM codesoeuvres WHERE idoeu < 120"),
                 QString("00011-00129"));
    }

    // --- closing the sheet ----------------------------------------------------

    void closePlan_data()
    {
        QTest::addColumn<bool>("temporary");
        QTest::addColumn<bool>("editing");
        // The answers are kept as numbers and turned back into their enum in the callbacks. A 0 in
        // a row is a filler for a question that must not be asked; the asked column checks that.
        QTest::addColumn<int>("tempAnswer"); // TemporaryGroupChoice
        QTest::addColumn<int>("saveAnswer"); // UnsavedChoice
        QTest::addColumn<QString>("asked");  // T temporary, S unsaved
        QTest::addColumn<QString>("plan");   // C close, D delete, P permanent, S save, X discard
        using T = TemporaryGroupChoice;
        using U = UnsavedChoice;
        QTest::newRow("permanent, nothing edited") << false << false << 0 << 0 << ""
                                                   << "C";
        // Saving and discarding both close the sheet and differ in what becomes of the edits.
        QTest::newRow("permanent, edited, save") << false << true << 0 << int(U::Save) << "S"
                                                 << "CS";
        QTest::newRow("permanent, edited, discard") << false << true << 0 << int(U::Discard) << "S"
                                                    << "CX";
        // Staying open gives an empty plan: the sheet neither closes nor saves nor discards.
        QTest::newRow("permanent, edited, cancel") << false << true << 0 << int(U::StayOpen) << "S"
                                                   << "";
        // Deleting the group makes the edits pointless, so the second question is not asked and
        // the plan has no separate discard.
        QTest::newRow("temporary, delete, edits dropped") << true << true << int(T::Delete) << 0 << "T"
                                                          << "CD";
        QTest::newRow("temporary, keep") << true << false << int(T::Keep) << 0 << "T"
                                         << "C";
        // Keeping a temporary group settles the group but not its edits, so the unsaved question
        // follows.
        QTest::newRow("temporary, keep, edited: save asked") << true << true << int(T::Keep) << int(U::Save) << "TS"
                                                             << "CS";
        // The cancel in the second question also takes back the first answer: nothing of the plan
        // remains.
        QTest::newRow("temporary, keep, edited, cancel") << true << true << int(T::Keep) << int(U::StayOpen) << "TS"
                                                         << "";
        // The plan holds P without S: making the group permanent includes posting its edits.
        QTest::newRow("temporary, ignore posts the edits, asks no more")
            << true << true << int(T::MakePermanent) << 0 << "T"
            << "CP";
        QTest::newRow("temporary, cancel") << true << true << int(T::StayOpen) << 0 << "T"
                                           << "";
    }
    void closePlan()
    {
        QFETCH(bool, temporary);
        QFETCH(bool, editing);
        QFETCH(int, tempAnswer);
        QFETCH(int, saveAnswer);
        QFETCH(QString, asked);
        QFETCH(QString, plan);
        QString questions;
        // The questions are passed as functions so that they are asked when needed. Each one notes
        // its letter, which shows both whether it was asked and in which order; "TS" means the
        // temporary question came first.
        const GroupClosePlan p = PlanGroupSheetClose(
            temporary, editing,
            [&] {
                questions += u'T';
                return TemporaryGroupChoice(tempAnswer);
            },
            [&] {
                questions += u'S';
                return UnsavedChoice(saveAnswer);
            });
        QCOMPARE(questions, asked);
        // The letters are added in the fixed order C, D, P, S, X, and the expected texts must
        // follow it. It says nothing about the order in which a sheet carries out the plan.
        QString got;
        if (p.close)
            got += u'C';
        if (p.deleteGroup)
            got += u'D';
        if (p.makePermanent)
            got += u'P';
        if (p.post)
            got += u'S';
        if (p.discard)
            got += u'X';
        QCOMPARE(got, plan);
    }

    // --- works of a group --------------------------------------------------------

    void filterKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("holder");
        QTest::addColumn<QString>("expected");
        const QString all =
            "CoedOneControlled,Coedition,Complete,NoChain,OnlyPublisherIPI,Over100,UnknownHolder,Unlettered";
        // Collects the keys that have a row, for the check at the end that the filter menu offers
        // none without one. Rows are therefore added through the row() helper and not directly.
        QSet<QString> keys;
        auto row = [&](const char* name, const QString& key, int holder, const QString& expected) {
            keys << key;
            QTest::newRow(name) << key << holder << expected;
        };
        row("no filter", "", 0, all);
        row("unknown key", "whatever", 0, all);
        // One share off 100 is enough: Over100 has 110 in mechowned and 100 in the other three.
        // NoChain has no shares to add up.
        row("not100ownedcoll (99.999 rounds to 100)", "not100ownedcoll", 0, "NoChain,Over100");
        // A work without chain rows is listed together with one whose rows are not controlled; the
        // filter looks for the absence of a controlled row.
        row("noadcontrolled", "noadcontrolled", 0, "NoChain,Unlettered");
        // Two publisher rows make a co-publication, be they E and E, as in Coedition, or E and CE,
        // as in CoedOneControlled.
        row("filtercoeds", "filtercoeds", 0, "CoedOneControlled,Coedition");
        // CoedOneControlled drops out: it has one E beside its CE, whereas Coedition has two E.
        row("filtercoeds2ormoreOP", "filtercoeds2ormoreOP", 0, "Coedition");
        row("filtercoeds_notcoed (works without publisher not listed)", "filtercoeds_notcoed", 0,
            "Complete,OnlyPublisherIPI,Over100,UnknownHolder");
        // Unlettered has a chain row, but its lettrage is two blanks, which counts the same as no
        // lettrage.
        row("missingchains", "missingchains", 0, "NoChain,Unlettered");
        row("noOriginalPublisher (a CE row is no E)", "noOriginalPublisher", 0, "NoChain,Unlettered");
        // One row with an idcg is enough for the work; here it is the row of the second publisher
        // of Coedition.
        row("withProAgreement", "withProAgreement", 0, "Coedition");
        // The exact complement of the filter above: seven of the eight works, including those
        // without a publisher.
        row("noProAgreement", "noProAgreement", 0,
            "CoedOneControlled,Complete,NoChain,OnlyPublisherIPI,Over100,UnknownHolder,Unlettered");
        // Coedition and OnlyPublisherIPI fail on holder 2, whose code is of another type, and
        // CoedOneControlled fails on holder 6. NoChain passes because there is no holder to fail
        // it.
        row("IPIforAll (unknown holders count as known)", "IPIforAll", 0,
            "Complete,NoChain,Over100,UnknownHolder,Unlettered");
        // CoedOneControlled is not listed because its author has an IPI. For OnlyPublisherIPI the
        // publisher has one and the composer does not, so the work is listed.
        row("noIPI (publishers' IPI do not count)", "noIPI", 0, "Coedition,NoChain,OnlyPublisherIPI");
        row("actor", "actor", 3, "CoedOneControlled,Coedition,Complete,OnlyPublisherIPI,Over100,UnknownHolder");
        // Holder 2 is also in the work of group 2, which must not come in through the holder.
        row("actor outside the group", "actor", 2, "Coedition,OnlyPublisherIPI");
        // The role is part of the key, after the equals sign, while the holder comes separately in
        // holderId.
        row("actor in a role", "actoris=E", 4, "Coedition");
        row("actor in another role", "actoris=CE", 6, "CoedOneControlled");
        // Holder 3 is in six works of the group, each time as E, so asking for role A gives an
        // empty list and not the holder's works.
        row("actor not in that role", "actoris=A", 3, "");
        // every key of the filter menu has its row
        for (const QString& k : WorksFilterMenuKeys)
            QVERIFY2(keys.contains(k), qPrintable(k));
    }
    void filterKeys()
    {
        QFETCH(QString, key);
        QFETCH(int, holder);
        QFETCH(QString, expected);
        catalogue();
        WorksFilter f;
        f.key = key;
        // Rows whose key needs no holder leave this at 0.
        f.holderId = holder;
        QCOMPARE(filtered(f), expected);
        // the other group's works never show
        QVERIFY(!filtered(f).contains("Outsider"));
    }

    void queryBotWorks()
    {
        catalogue();
        WorksFilter f;
        f.key = "querybot";
        // The sub-query must be named querybotcte and give idoeu, since it limits works; the one
        // for the holders list gives idad. It uses :idgroupe itself, so the pieces have to supply
        // that parameter.
        f.queryBotCte = "querybotcte AS (SELECT idoeu FROM oeu WHERE titrelong LIKE 'C%' "
                        "AND idoeu IN (SELECT idoeu FROM oegroupes WHERE idgroupe=:idgroupe))";
        QCOMPARE(filtered(f), QString("CoedOneControlled,Coedition,Complete"));
    }

    void feedbackFilters_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // A value of -1 takes the feedback of all third parties together.
        QTest::addColumn<int>("thirdParty");
        QTest::addColumn<QString>("expected");
        // Coedition had AS in February, but a later RJ from the other third party replaces it. For
        // CoedOneControlled the milestone of 15 February comes after its AS.
        QTest::newRow("status, latest of all third parties") << "ByACK"
                                                             << "AS" << -1 << "Complete";
        QTest::newRow("status rejected") << "ByACK"
                                         << "RJ" << -1 << "Coedition";
        // The milestone of NoChain dates from 1 January and its feedback from 1 February, so the
        // milestone does not hide the feedback.
        QTest::newRow("status after a milestone") << "ByACK"
                                                  << "CO" << -1 << "NoChain";
        // Seen from third party 1 alone, the latest feedback of Coedition is the AS of import 11,
        // since the later RJ belongs to third party 2. CoedOneControlled stays out, as a milestone
        // counts against every third party.
        QTest::newRow("status of one third party") << "ByACK"
                                                   << "AS" << 1 << "Coedition,Complete";
        QTest::newRow("status of the other") << "ByACK"
                                             << "RJ" << 2 << "Coedition";
        // CoedOneControlled had feedback before its milestone; the other four have no feedback
        // rows at all.
        QTest::newRow("no status: milestone later than the feedback, or none ever")
            << "ByACK"
            << "" << -1 << "CoedOneControlled,OnlyPublisherIPI,Over100,UnknownHolder,Unlettered";
        QTest::newRow("message") << "ByACKMessage"
                                 << "ok" << -1 << "Complete";
        QTest::newRow("message of one third party") << "ByACKMessage"
                                                    << "ok" << 1 << "Coedition,Complete";
        // The message follows the latest import: "Doublon" of 1 March stands for Coedition, not
        // the earlier "Titre manquant" or "ok".
        QTest::newRow("message given by another import") << "ByACKMessage"
                                                         << "Doublon" << -1 << "Coedition";
        QTest::newRow("no message") << "ByACKMessage"
                                    << "" << -1
                                    << "CoedOneControlled,OnlyPublisherIPI,Over100,UnknownHolder,Unlettered";
    }
    void feedbackFilters()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, thirdParty);
        QFETCH(QString, expected);
        catalogue();
        WorksFilter f;
        f.key = key;
        f.feedback = FeedbackEntry{value, thirdParty};
        QCOMPARE(filtered(f), expected);
    }

    void feedbackMenus()
    {
        catalogue();
        QStringList status;
        for (const FeedbackStat& s : FeedbackStatistics(*m_c, 1, "ackcode"))
            status << FeedbackEntryCaption(s) + u'/' + QString::number(s.idthirdparty);
        // The totals over all third parties come first, with -1 as their key, then the lines per
        // third party. AS counts 1 in total but 2 for Sacem: over all third parties the latest
        // status of Coedition is RJ, while for Sacem alone it is AS.
        QCOMPARE(status, QStringList({"AS (1)/-1", "CO (1)/-1", "RJ (1)/-1", "AS pour Sacem (2)/1",
                                      "CO pour Soundex (1)/2", "RJ pour Soundex (1)/2"}));
        QStringList messages;
        for (const FeedbackStat& s : FeedbackStatistics(*m_c, 1, "message"))
            messages << FeedbackEntryCaption(s);
        // "Titre manquant" is absent because a later import of the same third party replaced it.
        QCOMPARE(messages, QStringList({"Conflit (1)", "Doublon (1)", "ok (1)", "Conflit pour Soundex (1)",
                                        "Doublon pour Soundex (1)", "ok pour Sacem (2)"}));
        // each entry lists as many works as its count
        for (const FeedbackStat& s : FeedbackStatistics(*m_c, 1, "ackcode")) {
            WorksFilter f;
            f.key = "ByACK";
            f.feedback = FeedbackEntry{s.value, s.idthirdparty};
            // Empty parts are skipped so that an empty result counts as 0; splitting an empty text
            // would otherwise give one part.
            QCOMPARE(filtered(f).split(u',', Qt::SkipEmptyParts).size(), s.works);
        }
        // The second argument names a column, and a text that is not one of the accepted names is
        // refused with a GroupFailure.
        QVERIFY_THROWS_EXCEPTION(GroupFailure, FeedbackStatistics(*m_c, 1, "ackcode; DROP TABLE oeu"));
    }

    void feedbackRowsOfTheSecondaryList()
    {
        catalogue();
        WorksFilter f;
        f.key = "ByACK";
        f.feedback = FeedbackEntry{"AS", 1};
        auto rows = [&] {
            // The pieces for the secondary list are written for its own table under the alias aiw,
            // so the statement has to use that alias. Rows without an import show "-" in the
            // result.
            const ListPieces p = SecondaryFilterPieces("importdetails", f, 1);
            QString sql = p.withs.isEmpty() ? QString() : "WITH " + p.withs.join(", ") + ' ';
            sql += "SELECT aiw.idoeu || '/' || COALESCE(aiw.idimport::text, '-') FROM importdetails aiw "
                   + p.joins.join(' ') + " WHERE " + p.wheres.join(" AND ");
            return titles(sql, p.params);
        };
        // Work 2 also has rows from imports 10 and 12, but its AS for third party 1 came with
        // import 11, so the other two are left out.
        QCOMPARE(rows(), QString("1/10,2/11")); // only the rows of the import that gave the status
        // An empty status comes from no import, so there is nothing to narrow the rows to. Work 9
        // is still missing, as the limit to the group stays.
        f.feedback = FeedbackEntry{"", -1};
        QCOMPARE(rows(), QString("1/10,2/10,2/11,2/12,3/-,3/10,4/-,4/11")); // every row of the group's works
        // A filter that is not about feedback does not narrow these rows: works 1 and 3 show here
        // although noIPI leaves them out of the works list.
        f.key = "noIPI";
        QCOMPARE(rows(), QString("1/10,2/10,2/11,2/12,3/-,3/10,4/-,4/11"));
    }

    void integerLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clean");
        // The order of the keys is kept; the list is not sorted.
        QTest::newRow("keys") << "3,1,2"
                              << "3,1,2";
        QTest::newRow("blanks") << " 4 , 5 "
                                << "4,5";
        // An empty list becomes "0" and not an empty text, because IN () is a syntax error in
        // PostgreSQL.
        QTest::newRow("empty") << ""
                               << "0";
        QTest::newRow("null text") << QString() << "0";
        QTest::newRow("statement") << "1);DELETE FROM ad;--"
                                   << "0";
        // An item that is not a whole integer is dropped entirely; "1 OR 1=1" is not shortened to
        // 1.
        QTest::newRow("mixed") << "7,1 OR 1=1,8"
                               << "7,8";
        // A minus sign is part of an integer, so negative keys pass.
        QTest::newRow("negative and zero") << "-2,0"
                                           << "-2,0";
    }
    void integerLists()
    {
        QFETCH(QString, text);
        QFETCH(QString, clean);
        QCOMPARE(CleanIntegerList(text), clean);
        // The text ends with a comma because other sub-queries follow it in the holders statement.
        // A statement that uses it alone has to cut that comma off, as queryBotHolders() does.
        QCOMPARE(QueryBotHoldersCte(text), " querybotcte AS (SELECT idad FROM ad WHERE idad IN (" + clean + ")), ");
    }

    void queryBotHolders()
    {
        catalogue();
        const QString cte = "querybotcte AS (SELECT c.idad FROM copyrightad c JOIN oegroupes g ON g.idoeu=c.idoeu "
                            "WHERE g.idgroupe=:idgroupe AND c.role='E' GROUP BY c.idad ORDER BY c.idad)";
        // The sub-query refers to :idgroupe, so the group given as the last argument must be bound
        // to it. Holders 3 and 4 are the ones with an E row in group 1.
        QCOMPARE(QueryBotHolderList(*m_c, cte, 1), QString("3,4"));
        // No holder found gives "0", the same text CleanIntegerList returns for an empty list, so
        // it can be passed on to QueryBotHoldersCte.
        QCOMPARE(QueryBotHolderList(*m_c, "querybotcte AS (SELECT idad FROM ad WHERE false)", 1), QString("0"));
        // the holders list limited to key 0 lists nobody
        QCOMPARE(titles("WITH " + QueryBotHoldersCte("0").trimmed().chopped(1) + " SELECT a.nom FROM ad a "
                        + QueryBotHoldersJoin()),
                 QString());
    }

    void worksTemplates()
    {
        // The rows a new database may bring along go first, so that the keys, counts and the
        // default template are those given here.
        exec("DELETE FROM listtemplates");
        exec("INSERT INTO listtemplates (idlisttemplate, name, maintable, virtualtablename) VALUES "
             "(1, 'default', 'oegroupes', 'oegroupes'), (2, 'Court', 'oegroupes', 'oegroupes'), "
             "(3, 'Court', 'oeu', 'oeu'), (4, 'copyright', 'copyrightad', 'actorsinworks'), "
             "(5, 'messages', 'importdetails', 'actorsinworks')");
        // Two templates are called "Court"; the one for oeu must not be taken, so the name alone
        // does not decide.
        QCOMPARE(FindWorksTemplate(*m_c, "Court").id, 2);
        // An unknown name falls back to the template called "default", and the result carries the
        // name of the template really used.
        const ListTemplateRef fallback = FindWorksTemplate(*m_c, "Disparu");
        QCOMPARE(fallback.id, 1);
        QCOMPARE(fallback.name, QString("default"));
        QCOMPARE(WorksTemplates(*m_c).size(), 2);
        QCOMPARE(SecondaryTemplates(*m_c).value(0).mainTable, QString("copyrightad"));
        QCOMPARE(FindSecondaryTemplate(*m_c, "messages").id, 5);
        // The secondary list has no such fallback: the id is -1 when no template of its own has
        // the name.
        QCOMPARE(FindSecondaryTemplate(*m_c, "Court").id, -1);
        QCOMPARE(EnsureDefaultWorksTemplate(*m_c).id, 1); // there is one
        exec("DELETE FROM listtemplates WHERE name='default'");
        // Without a default row there is nothing to fall back to, and the search reports -1
        // without creating one.
        QCOMPARE(FindWorksTemplate(*m_c, "Disparu").id, -1);
        // The rows above were inserted with their own keys, which does not advance the sequence.
        // Setting it to 10 makes the next key 11, clear of the keys in use.
        exec("SELECT setval('listtemplates_idlisttemplate_seq', 10)");
        const ListTemplateRef made = EnsureDefaultWorksTemplate(*m_c);
        QCOMPARE(FindWorksTemplate(*m_c, "Disparu").id, made.id);
        // Ordering by idltfield gives the fields in the order in which they were created.
        QCOMPARE(q(QString("SELECT string_agg(fieldname, ',' ORDER BY idltfield) FROM ltfields WHERE idlisttemplate=%1")
                       .arg(made.id)),
                 QString("idoeu,titrelong,favcode,actorsnames,companyname,hasisrc"));
    }

    void chainTreeThirdParty_data()
    {
        QTest::addColumn<int>("tree");
        QTest::addColumn<QString>("setting"); // "-" for none
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("expected");
        // The order of precedence is the tree's own choice, then the setting, then the first
        // entry; here 4 wins over 7 and 2.
        QTest::newRow("the tree's choice") << 4 << "7" << 2 << 4;
        QTest::newRow("the workstation's setting") << 0 << "7" << 2 << 7;
        // A setting that exists but cannot be read as a number gives 0; it does not pass on to the
        // first entry.
        QTest::newRow("a setting that is no number") << 0 << "x" << 2 << 0;
        QTest::newRow("the first of the lookup") << 0 << "-" << 2 << 2;
    }
    void chainTreeThirdParty()
    {
        QFETCH(int, tree);
        QFETCH(QString, setting);
        QFETCH(int, first);
        QFETCH(int, expected);
        // The "-" becomes an absent value, because a missing setting and an unreadable one have
        // different results.
        QCOMPARE(ChainTreeThirdParty(tree, setting == u"-" ? std::nullopt : std::optional<QString>(setting), first),
                 expected);
    }

    // --- actions on the works -------------------------------------------------------

    void actionsOnWorks()
    {
        catalogue();
        QCOMPARE(DetachWorks(*m_c, 1, {2, 3, 9}), 2); // 9 is not in the group
        QCOMPARE(q("SELECT string_agg(idoeu::text, ',' ORDER BY idoeu) FROM oegroupes WHERE idgroupe=1"),
                 QString("1,4,5,6,7,8"));
        // Work 2 is given twice but added and counted once, so the result is the number of new
        // memberships: works 2 and 3.
        QCOMPARE(AddWorksToGroup(*m_c, 1, {1, 2, 2, 3}), 2); // 1 is there already
        QCOMPARE(AddWorksToGroup(*m_c, 1, {1, 2}), 0);

        // The list names work 5 twice, and the new group still gets three memberships.
        const int temp = CreateGroupWithWorks(*m_c, TempGroupName("Album"), true, {5, 1, 5, 7});
        QCOMPARE(q(QString("SELECT nom || '/' || istemporary FROM groupes WHERE idgroupe=%1").arg(temp)),
                 QString("Sélection dans le groupe Album/true"));
        QCOMPARE(
            q(QString("SELECT string_agg(idoeu::text, ',' ORDER BY idoeu) FROM oegroupes WHERE idgroupe=%1").arg(temp)),
            QString("1,5,7"));

        // After the two calls above the group again holds works 1 to 8. Extracting moves them: the
        // source ends with none and the new group with eight.
        const int extract = ExtractWorksToNewGroup(*m_c, 1, ExtractGroupName("Album"), {1, 2, 3, 4, 5, 6, 7, 8});
        QCOMPARE(q(QString("SELECT nom || '/' || istemporary FROM groupes WHERE idgroupe=%1").arg(extract)),
                 QString("Extract Album/false"));
        QCOMPARE(q("SELECT count(*) FROM oegroupes WHERE idgroupe=1"), QString("0"));
        QCOMPARE(q(QString("SELECT count(*) FROM oegroupes WHERE idgroupe=%1").arg(extract)), QString("8"));

        // The catalogue already contains rows without import and third party, so the increase is
        // measured and not the total.
        const int milestones = q("SELECT count(*) FROM importdetails").toInt();
        InsertRegistrationMilestones(*m_c, {4, 5});
        // The date separates the new rows from the milestones of the catalogue, which are dated in
        // 2024.
        QCOMPARE(q("SELECT count(*) FROM importdetails WHERE idimport IS NULL AND idthirdparty IS NULL "
                   "AND detaildate = current_date")
                     .toInt(),
                 2);
        QCOMPARE(q("SELECT count(*) FROM importdetails").toInt(), milestones + 2);
    }

    void failedActionsLeaveNothing()
    {
        catalogue();
        const QString groups = q("SELECT count(*) FROM groupes");
        // Group and work are both in the text, so a membership lost in one group and gained in
        // another would show; a count would stay the same.
        const QString links =
            q("SELECT string_agg(idgroupe || ':' || idoeu, ',' ORDER BY idgroupe, idoeu) FROM oegroupes");
        // work 999 does not exist: the membership is refused
        QVERIFY_THROWS_EXCEPTION(db::Error, CreateGroupWithWorks(*m_c, "Sel", true, {1, 999}));
        // Works 1 and 2 could be moved. They must still be in group 1 afterwards, and the new
        // group must be gone.
        QVERIFY_THROWS_EXCEPTION(db::Error, ExtractWorksToNewGroup(*m_c, 1, "Ext", {1, 2, 999}));
        QVERIFY_THROWS_EXCEPTION(db::Error, InsertRegistrationMilestones(*m_c, {1, 999}));
        QVERIFY_THROWS_EXCEPTION(db::Error, AddWorksToGroup(*m_c, 1, {9, 999}));
        QCOMPARE(q("SELECT count(*) FROM groupes"), groups);
        QCOMPARE(q("SELECT string_agg(idgroupe || ':' || idoeu, ',' ORDER BY idgroupe, idoeu) FROM oegroupes"), links);
        // Work 1 comes before the refused one and has no milestone in the catalogue, so a row left
        // over from the failed call would be seen here.
        QCOMPARE(q("SELECT count(*) FROM importdetails WHERE idthirdparty IS NULL AND idoeu=1"), QString("0"));
        // After an error PostgreSQL refuses further statements until the transaction is rolled
        // back, so a failed action must not leave its transaction open.
        QVERIFY(!m_c->inTransaction());
    }

    // --- list of groups ------------------------------------------------------------

    void tagList()
    {
        exec("INSERT INTO groupes (idgroupe, nom) VALUES (1, 'A'), (2, 'B'), (3, 'C')");
        exec("INSERT INTO tags (idtag, name, objecttype, color) VALUES (1, 'Pop', 'G', 255), (2, 'Jazz', 'G', NULL), "
             "(3, 'Vide', 'G', NULL), (4, 'Oeuvre', 'W', NULL)");
        // Group 3 stays without a tag and tag 3 without a group; these are the two special cases
        // of the list.
        exec("INSERT INTO taglinks (idtag, idgroupe) VALUES (1, 1), (1, 2), (2, 2)");
        db::Query t(*m_c, TagListSql());
        // The captions of the three fixed entries are parameters, so their wording is given by the
        // caller and not by the statement.
        t.setParam("allgroups", FramedText("Tous les groupes"));
        t.setParam("last10", FramedText("10 derniers groupes créés"));
        t.setParam("notag", FramedText("Groupes sans tag associé"));
        t.open();
        QStringList rows;
        for (int r = 0; r < t.rowCount(); ++r)
            rows << t.valueAt(r, 1).toString() + u'|' + t.valueAt(r, 2).toString() + u'|' + t.valueAt(r, 3).toString()
                        + u'|' + (t.valueAt(r, 4).isNull() ? QString() : t.valueAt(r, 4).toString());
        // The fixed entries have negative keys, which keeps them apart from tag keys, and they
        // come before the tags, which follow by name: Jazz with key 2 before Pop with key 1. The
        // entry for the last ten shows no count. A tag without colour stays NULL, and the tag for
        // works is left out.
        QCOMPARE(rows, QStringList({"-1|● Tous les groupes ● (3)|● Tous les groupes ●|-1",
                                    "-2|● 10 derniers groupes créés ●|● 10 derniers groupes créés ●|-1",
                                    "-3|● Groupes sans tag associé ● (1)|● Groupes sans tag associé ●|-1",
                                    "2|Jazz (1)|Jazz|", "1|Pop (2)|Pop|255"}));
        // the tag without group is in the menu, not in the list
        QStringList menu;
        for (const GroupTag& g : GroupTags(*m_c))
            menu << g.name;
        QCOMPARE(menu, QStringList({"Jazz", "Pop", "Vide"}));
        // The return value tells whether a link was added, so a second call is harmless and says
        // so.
        QVERIFY(LinkTagToGroup(*m_c, 3, 3));
        QVERIFY(!LinkTagToGroup(*m_c, 3, 3)); // already tagged: nothing added
        // The open query still holds the rows of its first run; the tag appears in it once the
        // statement is run again.
        t.refresh();
        QVERIFY(t.locate({"idtag"}, {3}));
        QCOMPARE(t.text("name"), QString("Vide (1)"));
    }

    void groupList_data()
    {
        // Negative entries are the fixed lines of the tag list; a positive one is the key of a
        // tag.
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("expected"); // idgroupe:tagname:nboe, by key descending
        QTest::newRow("all groups, each once with all its tags")
            << -1 << "12:•:0,11:•:0,10:•:0,9:•:0,8:•:0,7:•:0,6:•:0,5:•:0,4:•:0,3:Jazz, Pop:2,2:Pop:0,1:•:1";
        QTest::newRow("the ten highest keys")
            << -2 << "12:•:0,11:•:0,10:•:0,9:•:0,8:•:0,7:•:0,6:•:0,5:•:0,4:•:0,3:Jazz, Pop:2";
        QTest::newRow("without tag") << -3 << "12:•:0,11:•:0,10:•:0,9:•:0,8:•:0,7:•:0,6:•:0,5:•:0,4:•:0,1:•:1";
        // The filter chooses the groups but does not shorten their tag column: group 3 still shows
        // Jazz beside Pop.
        QTest::newRow("a tag") << 1 << "3:Jazz, Pop:2,2:Pop:0";
        QTest::newRow("a tag without group") << 5 << "";
    }
    void groupList()
    {
        QFETCH(int, entry);
        QFETCH(QString, expected);
        exec("INSERT INTO oeu (idoeu, titrelong) VALUES (1, 'a'), (2, 'b')");
        // The dates run against the keys: group 12 has the earliest date. A list of the last ten
        // by date would hold groups 1 to 10, so the expected 3 to 12 shows that the key decides.
        exec("INSERT INTO groupes (idgroupe, nom, created) SELECT g, 'G' || g, '2020-01-01'::date - g FROM "
             "generate_series(1, 12) g");
        exec("INSERT INTO tags (idtag, name, objecttype) VALUES (1, 'Pop', 'G'), (2, 'Jazz', 'G'), (5, 'Seul', 'G')");
        exec("INSERT INTO taglinks (idtag, idgroupe) VALUES (1, 2), (1, 3), (2, 3)");
        exec("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (1, 1), (3, 1), (3, 2)");
        db::Query g(*m_c, GroupListSql());
        g.setParam("idtag", entry);
        g.setParam("notag", QString("•"));
        g.open();
        QStringList rows;
        for (int r = 0; r < g.rowCount(); ++r) {
            // text() reads the current row, so the loop depends on the query standing on its first
            // row after open() and on next() at the end of each turn.
            rows << g.text("idgroupe") + u':' + g.text("tagname") + u':' + g.text("nboe");
            // The statement returns the chosen entry on each row, for the fixed entries as well as
            // for tags.
            QCOMPARE(g.value("idtag").toInt(), entry);
            g.next();
        }
        QCOMPARE(rows.join(u','), expected);
    }

    void groupNames()
    {
        QCOMPARE(DuplicateGroupName("Album"), QString("Dupli_Album"));
        // The prefix makes 256 characters of the 250, and the result is cut to the length the
        // constant allows.
        QCOMPARE(DuplicateGroupName(QString(250, u'x')).size(), GroupNameLength);
        QCOMPARE(TagGroupName("Pop (3)"), QString("Tag: Pop (3)"));
        QCOMPARE(TagGroupCondition(7), QString("IDTAGGRP=7"));
        QCOMPARE(TempGroupName("Album"), QString("Sélection dans le groupe Album"));
        QCOMPARE(ExtractGroupName("Album"), QString("Extract Album"));
        QCOMPARE(FramedText("X"), QString("● X ●"));
        QCOMPARE(GroupSheetCaption(false, 12, "Album"), QString("12 - Album"));
        // For a new group the key and the name are ignored, even when they are given.
        QCOMPARE(GroupSheetCaption(true, 12, "Album"), QString("Grp NEW"));
        const int id = AddGroup(*m_c);
        QCOMPARE(q(QString("SELECT nom || '/' || idtypegroupe || '/' || istemporary FROM groupes WHERE idgroupe=%1")
                       .arg(id)),
                 QString("Nouveau groupe/1/false"));
    }

    void duplicateGroup()
    {
        exec("INSERT INTO oeu (idoeu, titrelong) VALUES (1, 'a'), (2, 'b')");
        exec("INSERT INTO contrats (idcontrat, libelle) VALUES (4, 'Ctr')");
        // The source has a value other than the default in each column that the copy resets, so a
        // value carried over by mistake would show.
        exec("INSERT INTO groupes (idgroupe, nom, idtypegroupe, tags, idcontrat, istemporary, dynamiccondition) "
             "VALUES (1, 'Album', 2, 'notes', 4, true, 'IDSOC=1')");
        exec("INSERT INTO tags (idtag, name, objecttype) VALUES (1, 'Pop', 'G')");
        exec("INSERT INTO taglinks (idtag, idgroupe) VALUES (1, 1)");
        exec("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (1, 2), (1, 1)");
        const int id = DuplicateGroup(*m_c, 1);
        // The name and the condition are copied, whereas type, tags, contract and temporary mark
        // are not. COALESCE is needed because concat_ws leaves NULLs out, which would shift the
        // parts. It also writes a boolean as "f", where the || operator used elsewhere gives
        // "false".
        QCOMPARE(q(QString("SELECT concat_ws('/', nom, dynamiccondition, idtypegroupe, COALESCE(tags, '-'), "
                           "COALESCE(idcontrat::text, '-'), istemporary) FROM groupes WHERE idgroupe=%1")
                       .arg(id)),
                 QString("Dupli_Album/IDSOC=1/1/-/-/f"));
        QCOMPARE(
            q(QString("SELECT string_agg(idoeu::text, ',' ORDER BY idoeu) FROM oegroupes WHERE idgroupe=%1").arg(id)),
            QString("1,2"));
        // The copy takes the works of the group but not its tag links.
        QCOMPARE(q(QString("SELECT count(*) FROM taglinks WHERE idgroupe=%1").arg(id)), QString("0"));

        // a membership that cannot be copied leaves no new group behind
        exec("CREATE FUNCTION refuse_membership() RETURNS trigger LANGUAGE plpgsql AS "
             "$$ BEGIN RAISE EXCEPTION 'refused'; END $$");
        // The condition on the key lets the memberships already stored pass and hits the groups
        // created from here on. The new group row itself is accepted, and the failure comes at its
        // first work.
        exec(QString("CREATE TRIGGER refuse BEFORE INSERT ON oegroupes FOR EACH ROW WHEN (NEW.idgroupe > %1) "
                     "EXECUTE FUNCTION refuse_membership()")
                 .arg(id));
        const QString groups = q("SELECT count(*) FROM groupes");
        QVERIFY_THROWS_EXCEPTION(db::Error, DuplicateGroup(*m_c, 1));
        QCOMPARE(q("SELECT count(*) FROM groupes"), groups);
        // A source that does not exist is reported as a GroupFailure, not as an error of the
        // database.
        QVERIFY_THROWS_EXCEPTION(GroupFailure, DuplicateGroup(*m_c, 99));
    }

    void deleteGroupsAndTheirWorks()
    {
        exec("INSERT INTO oeu (idoeu, titrelong) SELECT g, 'w' || g FROM generate_series(1, 5) g");
        exec("INSERT INTO groupes (idgroupe, nom) VALUES (1, 'A'), (2, 'B'), (3, 'C')");
        // Work 2 is in groups 1 and 2, so deleting the works of group 1 reaches into the other
        // group.
        exec("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (1, 1), (1, 2), (2, 2), (2, 3), (3, 4)");
        exec("INSERT INTO tags (idtag, name, objecttype) VALUES (1, 'Pop', 'G')");
        exec("INSERT INTO taglinks (idtag, idgroupe) VALUES (1, 3)");

        QCOMPARE(DeleteWorksOfGroup(*m_c, 1), 2);
        QCOMPARE(q("SELECT string_agg(idoeu::text, ',' ORDER BY idoeu) FROM oeu"), QString("3,4,5"));
        QCOMPARE(q("SELECT count(*) FROM groupes WHERE idgroupe=1"), QString("1")); // the group stays
        // Membership 2:2 is gone too: the work itself was deleted, not just taken out of group 1.
        QCOMPARE(q("SELECT string_agg(idgroupe || ':' || idoeu, ',' ORDER BY idgroupe) FROM oegroupes"),
                 QString("2:3,3:4"));

        // a work that may not go (invoiced) stops the deletion: works and memberships stay
        exec("INSERT INTO societes (idsociete, nom) VALUES (1, 'Soc')");
        exec("INSERT INTO bmdocs (idbmdoc, idsociete) VALUES (1, 1)");
        // This row refers to work 4 and blocks its deletion.
        exec("INSERT INTO bmdocitem (idbmdoc, idoeu) VALUES (1, 4)");
        // Work 5 could be deleted without hindrance. That it is still there afterwards shows that
        // the deletion is undone as a whole.
        exec("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (3, 5)");
        QVERIFY_THROWS_EXCEPTION(db::Error, DeleteWorksOfGroup(*m_c, 3));
        QCOMPARE(q("SELECT string_agg(idoeu::text, ',' ORDER BY idoeu) FROM oeu"), QString("3,4,5"));
        QCOMPARE(q("SELECT string_agg(idoeu::text, ',' ORDER BY idoeu) FROM oegroupes WHERE idgroupe=3"),
                 QString("4,5"));

        // deleting groups takes their memberships and tag links, not their works
        DeleteGroups(*m_c, {2, 3});
        QCOMPARE(q("SELECT string_agg(idgroupe::text, ',') FROM groupes"), QString("1"));
        // The two counts are joined as texts, so "00" means that both are zero.
        QCOMPARE(q("SELECT count(*) FROM oegroupes") + q("SELECT count(*) FROM taglinks"), QString("00"));
        QCOMPARE(q("SELECT count(*) FROM oeu"), QString("3"));
    }

    void rebuildAndTags()
    {
        exec("INSERT INTO oeu (idoeu, titrelong, idsociete) VALUES (1, 'a', 1), (2, 'b', 2)");
        exec("INSERT INTO groupes (idgroupe, nom, dynamiccondition) VALUES (1, 'Soc', 'IDSOC=1'), (2, 'Plain', NULL), "
             "(3, 'Soc2', 'IDSOC=2')");
        exec("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (2, 2)");
        // Group 3 has a condition as well but is not in the list, so it gets no works yet.
        RebuildGroups(*m_c, {2, 1}); // a group without condition passes unchanged
        QCOMPARE(q("SELECT string_agg(idgroupe || ':' || idoeu, ',' ORDER BY idgroupe) FROM oegroupes"),
                 QString("1:1,2:2"));
        // Here group 3 is filled from its condition, while group 2, which has none, keeps the work
        // added by hand.
        RebuildAllDynamicGroups(*m_c);
        QCOMPARE(q("SELECT string_agg(idgroupe || ':' || idoeu, ',' ORDER BY idgroupe) FROM oegroupes"),
                 QString("1:1,2:2,3:2"));

        const int tag = CreateGroupTag(*m_c, "Neuf");
        QCOMPARE(q(QString("SELECT name || '/' || objecttype FROM tags WHERE idtag=%1").arg(tag)), QString("Neuf/G"));
        RenameTag(*m_c, tag, "Renommé");
        QCOMPARE(q(QString("SELECT name FROM tags WHERE idtag=%1").arg(tag)), QString("Renommé"));
        // the dynamic group of a tag gathers the works of its groups
        QVERIFY(LinkTagToGroup(*m_c, tag, 1));
        // The tag now covers group 1 with work 1 and group 2 with work 2, so its dynamic group
        // must end up with both.
        QVERIFY(LinkTagToGroup(*m_c, tag, 2));
        exec("INSERT INTO groupes (idgroupe, nom, dynamiccondition) VALUES (9, 'Tag: Renommé (2)', '"
             + TagGroupCondition(tag) + "')");
        // The condition reads the memberships stored at this moment, so the groups of the tag have
        // to be filled before the group of the tag is rebuilt.
        RebuildGroups(*m_c, {9});
        QCOMPARE(q("SELECT string_agg(idoeu::text, ',' ORDER BY idoeu) FROM oegroupes WHERE idgroupe=9"),
                 QString("1,2"));
        // RemoveTagLink takes the key of the link, not that of the tag or the group, so it is
        // looked up first.
        db::Query links(*m_c, "SELECT idtaglink FROM taglinks WHERE idgroupe=1");
        links.open();
        RemoveTagLink(*m_c, links.value(0).toInt());
        QCOMPARE(q("SELECT count(*) FROM taglinks WHERE idgroupe=1"), QString("0"));
    }

    // --- set operations between groups ------------------------------------------------

    void setOperations_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("expected");
        using O = GroupSetOperation;
        // A (1) holds 1 Hello, 2 Bye, 3 Same; B (2) holds 3 Same, 4 HELLO, 5 Other
        QTest::newRow("union") << int(O::Union) << 2 << "1,2,3,4,5";
        QTest::newRow("intersection") << int(O::Intersection) << 2 << "3";
        // The order of the groups matters here: the result is what A has and B lacks. The reverse
        // would be 4 and 5.
        QTest::newRow("difference") << int(O::Difference) << 2 << "1,2";
        QTest::newRow("symmetric difference") << int(O::SymmetricDifference) << 2 << "1,2,4,5";
        // "Hello" in A and "HELLO" in B make a pair, and both works go into the result. Work 3 has
        // the same title in both groups because it is the same work.
        QTest::newRow("same title, letter case aside; a shared work is no pair") << int(O::SameTitle) << 2 << "1,4";
        QTest::newRow("with itself: union") << int(O::Union) << 1 << "1,2,3";
        QTest::newRow("with itself: intersection") << int(O::Intersection) << 1 << "1,2,3";
        QTest::newRow("with itself: difference") << int(O::Difference) << 1 << "";
        // Everything in the group is shared with itself, so nothing is left on either side.
        QTest::newRow("with itself: symmetric difference") << int(O::SymmetricDifference) << 1 << "";
        // Each title meets itself, but as the same work, which is not a pair.
        QTest::newRow("with itself: same title") << int(O::SameTitle) << 1 << "";
        QTest::newRow("no common work") << int(O::Intersection) << 3 << "";
    }
    void setOperations()
    {
        QFETCH(int, op);
        QFETCH(int, b);
        QFETCH(QString, expected);
        exec("INSERT INTO oeu (idoeu, titrelong) VALUES (1, 'Hello'), (2, 'Bye'), (3, 'Same'), (4, 'HELLO'), (5, "
             "'Other'), "
             "(6, 'Bye ')");
        exec("INSERT INTO groupes (idgroupe, nom) VALUES (1, 'A'), (2, 'B'), (3, 'C')");
        exec("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (1, 1), (1, 2), (1, 3), (2, 3), (2, 4), (2, 5), (3, 6)");
        // The group is created even when the operation finds no work; the rows with an empty
        // expected text check this.
        const int id = CreateGroupBySetOperation(*m_c, "Résultat", GroupSetOperation(op), 1, b);
        QCOMPARE(q(QString("SELECT nom FROM groupes WHERE idgroupe=%1").arg(id)), QString("Résultat"));
        // string_agg gives NULL for a group without works, which COALESCE turns into the empty
        // text of the row.
        QCOMPARE(q(QString("SELECT COALESCE(string_agg(idoeu::text, ',' ORDER BY idoeu), '') FROM oegroupes "
                           "WHERE idgroupe=%1")
                       .arg(id)),
                 expected);
    }

    void failedSetOperationLeavesNoGroup()
    {
        exec("INSERT INTO oeu (idoeu, titrelong) VALUES (1, 'a'), (2, 'b')");
        exec("INSERT INTO groupes (idgroupe, nom) VALUES (1, 'A'), (2, 'B')");
        exec("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (1, 1), (2, 2)");
        // A name made of blanks is refused with a GroupFailure, and the counts at the end also
        // confirm that this call added no group.
        QVERIFY_THROWS_EXCEPTION(GroupFailure, CreateGroupBySetOperation(*m_c, "  ", GroupSetOperation::Union, 1, 2));
        exec("CREATE FUNCTION refuse_membership() RETURNS trigger LANGUAGE plpgsql AS "
             "$$ BEGIN RAISE EXCEPTION 'refused'; END $$");
        // The trigger refuses work 2 and accepts work 1, so the union fails on its memberships
        // after the new group has been written.
        exec("CREATE TRIGGER refuse BEFORE INSERT ON oegroupes FOR EACH ROW WHEN (NEW.idoeu = 2) "
             "EXECUTE FUNCTION refuse_membership()");
        QVERIFY_THROWS_EXCEPTION(db::Error, CreateGroupBySetOperation(*m_c, "U", GroupSetOperation::Union, 1, 2));
        QCOMPARE(q("SELECT count(*) FROM groupes"), QString("2"));
        // Two memberships are those of the start: the accepted work 1 must not remain in the new
        // group either.
        QCOMPARE(q("SELECT count(*) FROM oegroupes"), QString("2"));
    }
};

VESK_TEST_MAIN(TestGroupsRules)
#include "tst_groups_rules.moc"
