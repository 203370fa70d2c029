// The workshop's actions on the share rates of a small group, and the
// server's normalizeshares, checked row by row against values worked out
// by hand; work 5 is outside the group and never changes.
#include "WorkshopFixture.h"
#include "groups/WorkshopRates.h"
#include "platform/db/Query.h"
#include "testsupport/TestMain.h"

using namespace vesk;
using vesk::test::Shares4;

class TestWorkshopRates : public QObject, public test::WorkshopFixture {
    Q_OBJECT
private Q_SLOTS:
    // Called before each test function and again before each data row, so no case sees the rows or
    // log lines left by the one before it.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Performance shares come from qpdepsacem and mechanical ones from qpphonosacem. In work 1 the
    // phono rates 50, 40 and 10 are taken as they are, while DEP 66.66, 23.33 and 10 become 50, 35
    // and null. In work 2, 50.004 and 49.996 are both stored as 50.
    void deduceOwned()
    {
        // This order is used both to load and to read back: the last two values of a row are the
        // results, the two before them the source rates.
        const QString cols = QStringLiteral("idcopyright idoeu role qpdepsacem qpphonosacem perfowned mechowned");
        // Work 6 has to be created and put in group 1 before its rows are loaded, since it holds
        // the case whose DEP total is exactly 99. Work 5 totals 99.99 and would qualify by its
        // rates; it stays at 0 because it is not in the group.
        exec("INSERT INTO oeu (idoeu, titrelong) VALUES (6, 'Boundary')");
        exec("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (1, 6)");
        chain(cols, {// authors 66.66, publisher 23.33 and sub-publisher 10: A 50, E 35, S nothing
                     "1 1 CA 66.66 50 0 0", "2 1 E 23.33 40 0 0", "3 1 SE 10 10 0 0",
                     // 50 / 50: the society's rates themselves; a role outside roles is left alone
                     "4 2 A 50 50.004 0 0", "5 2 E 50 49.996 0 0", "6 2 XX 10 10 7 7",
                     // DEP totals 99.5: updated
                     "7 3 A 49.5 50 0 0", "8 3 E 50 50 0 0",
                     // DEP totals 98: left alone
                     "9 4 A 48 50 0 0", "10 4 E 50 50 0 0", "11 5 A 66.66 50 0 0", "12 5 E 33.33 50 0 0",
                     // DEP totals 99: 100 less the total is not below 1, left alone
                     "13 6 A 49 50 0 0", "14 6 E 50 50 0 0"});
        // The seven rows are 1 to 3 of work 1, 4 and 5 of work 2, and 7 and 8 of work 3. Row 6 has
        // the unknown role XX and is not counted, though its work is updated.
        QCOMPARE(DeduceOwnedShares(*m_c, 1, log), 7);
        QVERIFY(same(chainRows(cols),
                     {"1 1 CA 66.66 50 50 50", "2 1 E 23.33 40 35 40", "3 1 SE 10 10 - 10", "4 2 A 50 50.004 50 50",
                      "5 2 E 50 49.996 50 50", "6 2 XX 10 10 7 7", "7 3 A 49.5 50 49.5 50", "8 3 E 50 50 50 50",
                      "9 4 A 48 50 0 0", "10 4 E 50 50 0 0", "11 5 A 66.66 50 0 0", "12 5 E 33.33 50 0 0",
                      "13 6 A 49 50 0 0", "14 6 E 50 50 0 0"}));
        QCOMPARE(m_log, (QStringList{"", "Déduire les % possédés à partir des taux SACEM", "  Lignes modifiées : 7"}));
    }

    // The three copies differ in which rows they take: those with a null target, those not
    // controlled, or the whole group. synccoll is 5 throughout and must stay so, as only the
    // performance and mechanical shares are copied.
    void copyOwnedToCollected()
    {
        const QString cols =
            QStringLiteral("idcopyright idoeu iscontrolled perfowned perfcoll mechowned mechcoll synccoll");
        const QStringList before = {"1 1 t 10 - 20 - 5", "2 1 f 30 0 40 0 5", "3 2 - 50 1 60 - 5", "4 5 f 70 - 80 - 5"};
        chain(cols, before);
        // The result adds up two updates, so a row can count twice. The mechanical copy fills rows
        // 1 and 3, the performance copy fills row 1 alone: 2 + 1 = 3, with the mechanical one
        // logged first.
        QCOMPARE(CopyOwnedToEmptyCollected(*m_c, 1, log), 3);
        // a 0 is not empty: kept
        QVERIFY(same(chainRows(cols),
                     {"1 1 t 10 10 20 20 5", "2 1 f 30 0 40 0 5", "3 2 - 50 1 60 60 5", "4 5 f 70 - 80 - 5"}));
        QCOMPARE(m_log, (QStringList{"", "Recopier les % mechowned dans les zones mechcoll si celles-ci sont vides",
                                     "  Lignes modifiées : 2",
                                     "Recopier les % perfowned dans les zones perfcoll si celles-ci sont vides",
                                     "  Lignes modifiées : 1"}));
        // The table is emptied and the same rows are loaded again, so that the next action meets
        // the original nulls and zeros and not the values just copied.
        exec("DELETE FROM copyrightad");
        chain(cols, before);
        // Rows 2 (false) and 3 (null) both pass as not controlled. Unlike the copy into empty
        // shares, this one overwrites: the 0 in row 2 becomes 30 and the 1 in row 3 becomes 50.
        QCOMPARE(CopyOwnedToCollectedForUncontrolled(*m_c, 1, log), 2);
        QVERIFY(same(chainRows(cols),
                     {"1 1 t 10 - 20 - 5", "2 1 f 30 30 40 40 5", "3 2 - 50 50 60 60 5", "4 5 f 70 - 80 - 5"}));
        // This runs on the result of the previous copy, not on a fresh chain. Only row 1 gets new
        // values, yet 3 is returned, because rows 2 and 3 are written again with what they already
        // hold.
        QCOMPARE(CopyOwnedToCollected(*m_c, 1, log), 3);
        QVERIFY(same(chainRows(cols),
                     {"1 1 t 10 10 20 20 5", "2 1 f 30 30 40 40 5", "3 2 - 50 50 60 60 5", "4 5 f 70 - 80 - 5"}));
        // The action logs its title and then its count, so the title is the line before the last.
        QCOMPARE(m_log.at(m_log.size() - 2), QString("Recopier les % owned dans les zones collectables"));
    }

    // The two statements of the copy into empty collected shares run and
    // log apart: a failure of one leaves the other's rows changed.
    void copyIntoEmptyRunsTwoStatements_data()
    {
        // The null target decides which statement reaches the ERR row. In the first case row 2 has
        // mechcoll 1 and perfcoll null: the mechanical copy skips it and fills row 1 with 20, then
        // the performance copy meets it and fails.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("mechLog");
        QTest::addColumn<QString>("perfLog");
        // idcopyright idoeu role perfowned perfcoll mechowned mechcoll
        QTest::newRow("the second fails")
            << QStringList{"1 1 E 10 5 20 -", "2 2 ERR 30 - 40 1"}
            << QStringList{"1 1 E 10 5 20 20", "2 2 ERR 30 - 40 1"} << "  Lignes modifiées : 1"
            << "Erreur: ";
        // Here the ERR row has its null in mechcoll, so the first statement fails. The second
        // still runs and copies 10 into the perfcoll of row 1.
        QTest::newRow("the first fails") << QStringList{"1 1 E 10 - 20 5", "2 2 ERR 30 7 40 -"}
                                         << QStringList{"1 1 E 10 10 20 5", "2 2 ERR 30 7 40 -"} << "Erreur: "
                                         << "  Lignes modifiées : 1";
    }
    void copyIntoEmptyRunsTwoStatements()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, mechLog);
        QFETCH(QString, perfLog);
        const QString cols = QStringLiteral("idcopyright idoeu role perfowned perfcoll mechowned mechcoll");
        chain(cols, before);
        // Armed once the ERR row is in the table. From here on, a statement that would change that
        // row fails as a whole.
        failOnRoleErr();
        // One failed statement is enough for -1, even though the other changed a row. The caller
        // learns from the log, not from the result, which half went through.
        QCOMPARE(CopyOwnedToEmptyCollected(*m_c, 1, log), -1);
        QVERIFY(same(chainRows(cols), after));
        // One blank line, then a title and an outcome for each of the two statements. A failure
        // must not cut the log short.
        QCOMPARE(m_log.size(), 5);
        QCOMPARE(m_log.at(0), QString());
        QCOMPARE(m_log.at(1), QString("Recopier les % mechowned dans les zones mechcoll si celles-ci sont vides"));
        // Only the start is compared, because the server's own message follows "Erreur: ".
        QVERIFY2(m_log.at(2).startsWith(mechLog), qPrintable(m_log.at(2)));
        QCOMPARE(m_log.at(3), QString("Recopier les % perfowned dans les zones perfcoll si celles-ci sont vides"));
        QVERIFY2(m_log.at(4).startsWith(perfLog), qPrintable(m_log.at(4)));
    }

    // The shares of SE, ES and ADM rows are added to the E or CE of the same work and letter, then
    // set to 0. In work 3 the CE has 20 in each column and receives those of the ES and the ADM:
    // 20 + 1 + 1 = 22 in the first, 20 + 10 + 1 = 31 in the last.
    void carryOver()
    {
        const QString cols = QStringLiteral(
            "idcopyright idoeu role lettrage qpdepsacem qpdrmsacem qpphonosacem mechowned perfowned syncowned mechcoll "
            "perfcoll synccoll qpspecialsplitrate");
        chain(cols, {// one E and one SE in chain A: added, SE set to 0; a null counts as 0
                     "1 1 E A 10 10 10 10 10 - 10 10 10 10", "2 1 SE A 5 5 5 5 5 5 5 5 5 5",
                     "3 1 CA A 50 50 50 50 50 50 50 50 50 50",
                     // two E in chain A: the whole work is left, even its chain B
                     "4 2 E A 1 1 1 1 1 1 1 1 1 1", "5 2 E A 1 1 1 1 1 1 1 1 1 1", "6 2 E B 1 1 1 1 1 1 1 1 1 1",
                     "7 2 ADM B 2 2 2 2 2 2 2 2 2 2",
                     // chains without letter form one; a chain with an ES and no E or CE keeps it
                     "8 3 CE - 20 20 20 20 20 20 20 20 20 20", "9 3 ES - 1 2 3 4 5 6 7 8 9 10",
                     "10 3 ADM - 1 1 1 1 1 1 1 1 1 1", "11 3 ES B 4 4 4 4 4 4 4 4 4 4", "12 5 E A 1 1 1 1 1 1 1 1 1 1",
                     "13 5 SE A 1 1 1 1 1 1 1 1 1 1"});
        // Both sides of a transfer count: rows 1 and 2 in work 1, rows 8, 9 and 10 in work 3. The
        // CA of work 1 shares the letter A but is neither source nor target.
        QCOMPARE(CarryOverSubPublisherShares(*m_c, 1, log), 5);
        QVERIFY(same(chainRows(cols),
                     {"1 1 E A 15 15 15 15 15 5 15 15 15 15", "2 1 SE A 0 0 0 0 0 0 0 0 0 0",
                      "3 1 CA A 50 50 50 50 50 50 50 50 50 50", "4 2 E A 1 1 1 1 1 1 1 1 1 1",
                      "5 2 E A 1 1 1 1 1 1 1 1 1 1", "6 2 E B 1 1 1 1 1 1 1 1 1 1", "7 2 ADM B 2 2 2 2 2 2 2 2 2 2",
                      "8 3 CE - 22 23 24 25 26 27 28 29 30 31", "9 3 ES - 0 0 0 0 0 0 0 0 0 0",
                      "10 3 ADM - 0 0 0 0 0 0 0 0 0 0", "11 3 ES B 4 4 4 4 4 4 4 4 4 4", "12 5 E A 1 1 1 1 1 1 1 1 1 1",
                      "13 5 SE A 1 1 1 1 1 1 1 1 1 1"}));
        QCOMPARE(m_log.at(1), QString("Report des parts SE/ES/ADM sur les E/CE du même lettrage"));
    }

    // With every holder, each side is scaled to 50: row 1 gets 40 / 60 of 50 = 33.33 and row 3
    // gets 30 / 40 of 50 = 37.5. With controlled holders only, row 3 keeps its 30 and the
    // remaining 70 is halved: row 1 gets 40 / 60 of 35 = 23.33, and row 4, the only controlled
    // publisher, takes the whole 35.
    void split_data()
    {
        QTest::addColumn<bool>("includeUncontrolled");
        QTest::addColumn<QStringList>("after"); // idcopyright perfowned perfcoll
        // work 1: creators 60 (40 + 20), publishers 40 (30 + 10); row 3 not controlled
        QTest::newRow("every holder") << true << QStringList{"1 40 33.33", "2 20 16.67", "3 30 37.5", "4 10 12.5",
                                                             "5 49 0",     "6 50 0",     "7 100 0",   "8 49.5 49.75",
                                                             "9 50 49.75", "10 50 0"};
        QTest::newRow("controlled only") << false << QStringList{"1 40 23.33", "2 20 11.67", "3 30 30", "4 10 35",
                                                                 "5 49 0",     "6 50 0",     "7 100 0", "8 49.5 49.75",
                                                                 "9 50 49.75", "10 50 0"};
    }
    void split()
    {
        QFETCH(bool, includeUncontrolled);
        QFETCH(QStringList, after);
        chain("idcopyright idoeu role iscontrolled perfowned perfcoll",
              {"1 1 A t 40 0", "2 1 C t 20 0", "3 1 E f 30 0", "4 1 SE t 10 0", "5 2 A t 49 0",
               "6 2 E t 50 0",                   // the source totals 99, 1 from 100: left alone
               "7 3 CA t 100 0",                 // creators alone: left alone
               "8 4 A t 49.5 0", "9 4 E t 50 0", // 99.5: taken, each side scaled to 50 of 99.5
               "10 5 A t 50 0"});
        // Rows 1 to 4 and rows 8 and 9 are written in both modes. Row 3 counts even when it is not
        // controlled, since its owned 30 is then copied to perfcoll.
        QCOMPARE(SplitCreatorsPublishers(*m_c, 1, "perfowned", "perfcoll", 50, includeUncontrolled), 6);
        QVERIFY(same(chainRows("idcopyright perfowned perfcoll"), after));
        // This action takes no log argument, and any message for the user is left to its caller.
        QVERIFY(m_log.isEmpty());
        // The source and target columns are passed as text. A string that is not a column name, or
        // an empty one, must end in GroupFailure and not in a count.
        QVERIFY_THROWS_EXCEPTION(GroupFailure,
                                 SplitCreatorsPublishers(*m_c, 1, "perfowned; DROP TABLE ad", "perfcoll", 50, true));
        QVERIFY_THROWS_EXCEPTION(GroupFailure, SplitCreatorsPublishers(*m_c, 1, "perfowned", "", 50, true));
    }

    // Each share is scaled to a total of 100 and rounded to the cent, then the largest one absorbs
    // what rounding left over. For {50,30,10} the total is 90, and 55.56 + 33.33 + 11.11 is
    // exactly 100, so nothing is left to absorb.
    void normalizeSharesFunction_data()
    {
        QTest::addColumn<QString>("shares");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("scaled up") << "{50,30,10}"
                                   << "{55.56,33.33,11.11}";
        QTest::newRow("the cent to the largest") << "{1,1,1}"
                                                 << "{33.34,33.33,33.33}";
        // 2 / 21 gives 9.52 and 5 / 21 gives 23.81, which add up to 99.99. The missing cent goes
        // to the first of the three equal largest shares, in fourth place, and not to the first of
        // the array.
        QTest::newRow("the cent to the first largest") << "{2,2,2,5,5,5}"
                                                       << "{9.52,9.52,9.52,23.82,23.81,23.81}";
        // 100 / 6 rounds up to 16.67, and six of these make 100.02. The two extra cents both come
        // off the first share, leaving 16.65.
        QTest::newRow("cents taken from the largest") << "{1,1,1,1,1,1}"
                                                      << "{16.65,16.67,16.67,16.67,16.67,16.67}";
        // The null is left out of the total, 120, and keeps its place, so the results still line
        // up with the rows they came from.
        QTest::newRow("a null stays null") << "{60,NULL,60}"
                                           << "{50,NULL,50}";
        QTest::newRow("already 100") << "{25.5,74.5}"
                                     << "{25.50,74.50}";
        QTest::newRow("scaled down") << "{100,100}"
                                     << "{50,50}";
        // A total of 0 offers nothing to divide by, so the array comes back as it was.
        QTest::newRow("all zero: unchanged") << "{0,0}"
                                             << "{0,0}";
        QTest::newRow("a negative share: unchanged") << "{-10,110}"
                                                     << "{-10,110}";
        QTest::newRow("one share") << "{0.5}"
                                   << "{100}";
        QTest::newRow("empty") << "{}"
                               << "{}";
        QTest::newRow("only nulls") << "{NULL}"
                                    << "{NULL}";
    }
    void normalizeSharesFunction()
    {
        QFETCH(QString, shares);
        QFETCH(QString, normalised);
        // The same text is cast to both array types, so one parameter value checks the function on
        // exact numerics and on floating point.
        db::Query query(*m_c, "SELECT normalizeshares(:a::numeric[])::text, normalizeshares(:a::float8[])::text");
        query.setParam("a", shares);
        query.open();
        // the same numbers, whatever the scale the server prints
        auto numbers = [](const QString& text) {
            QStringList out;
            // remove() edits in place, hence the copy of the const text. Skipping empty parts
            // makes "{}" an empty list; otherwise its single empty part would be read as 0.00.
            for (const QString& p : QString(text).remove(u'{').remove(u'}').split(u',', Qt::SkipEmptyParts))
                out << (p == u"NULL" ? p : QString::number(p.toDouble(), 'f', 2));
            return out;
        };
        QCOMPARE(numbers(query.value(0).toString()), numbers(normalised));
        QCOMPARE(numbers(query.value(1).toString()), numbers(normalised));
        // A null array gives null, which is not the same as the empty array that gives an empty
        // one.
        QCOMPARE(q("SELECT normalizeshares(NULL::numeric[]) IS NULL"), QString("t"));
    }

    // Each column is scaled separately within each work. perfcoll 1, 1, 1 in work 1 gives its odd
    // cent to row 1, while in work 2 the two nulls stay null and the lone 50 becomes 100.
    void normalize()
    {
        const QString cols = QStringLiteral("idcopyright idoeu perfowned perfcoll qpdepsacem");
        const QStringList before = {"3 1 50 1 20", "1 1 30 1 20", "2 1 10 1 20", "4 2 1 - 99",
                                    "5 2 1 - 1",   "6 2 1 50 0",  "7 5 10 10 10"};
        // The rows are loaded with key 3 ahead of 1 and 2. The odd cent still has to land on key
        // 1, which shows that the arrays are built by key and not by order of insertion.
        chain(cols, before);
        QCOMPARE(NormalizeShares(*m_c, 1, NormalizeSet::OwnedCollected, log), 6);
        // per work in the order of the keys: work 1 perfowned {30,10,50} of 90
        QVERIFY(same(chainRows(cols), {"1 1 33.33 33.34 20", "2 1 11.11 33.33 20", "3 1 55.56 33.33 20",
                                       "4 2 33.34 - 99", "5 2 33.33 - 1", "6 2 33.33 100 0", "7 5 10 10 10"}));
        // The action adds just a blank line to the log: no title and no count.
        QCOMPARE(m_log, QStringList{""});
        // The six rows all count although work 2 keeps its 99, 1 and 0, which already make 100.
        // Row 7 of work 5 keeps its 10.
        QCOMPARE(NormalizeShares(*m_c, 1, NormalizeSet::DepDrmPhono, log), 6);
        QCOMPARE(chainRows("qpdepsacem").join(u','), QString("33.34,33.33,33.33,99,1,0,10"));
        QCOMPARE(NormalizedColumns(NormalizeSet::All).size(), 9);
    }

    // One royalty of work 1 and two of work 2 go. The royalty of work 5 and the one whose idoeu is
    // null belong to no work of the group and stay.
    void royalties()
    {
        exec("INSERT INTO royaltiesad (idoeu, qpdep) VALUES (1, 10), (2, 10), (2, 5), (5, 10), (NULL, 7)");
        QCOMPARE(DeleteRoyalties(*m_c, 1, log), 3);
        QCOMPARE(q("SELECT string_agg(COALESCE(idoeu::text, '-'), ',' ORDER BY idroyalty) FROM royaltiesad"),
                 QString("5,-"));
        QCOMPARE(m_log, (QStringList{"", "Supprimer les royalties de toutes les oeuvres du groupe",
                                     "  Lignes modifiées : 3"}));
    }

    void groupWithoutWorks()
    {
        chain(Shares4, {"1 5 3 E A t 1 - 1 -"});
        // Each lambda has a type of its own, so they are wrapped in std::function to fit in one
        // list. The log is cleared before each call, so the last line checked is the one that
        // action wrote.
        for (const auto& action : std::initializer_list<std::function<qint64()>>{
                 [&] { return DeduceOwnedShares(*m_c, 3, log); }, [&] { return CopyOwnedToCollected(*m_c, 3, log); },
                 [&] { return CopyOwnedToCollectedForUncontrolled(*m_c, 3, log); },
                 [&] { return CarryOverSubPublisherShares(*m_c, 3, log); },
                 [&] { return DeleteRoyalties(*m_c, 3, log); }}) {
            m_log.clear();
            QCOMPARE(action(), 0);
            QCOMPARE(m_log.last(), QString("  Lignes modifiées : 0"));
        }
        QCOMPARE(CopyOwnedToEmptyCollected(*m_c, 3, log), 0);
        // The only row is in work 5, so an action that ignored its group number would show here.
        QCOMPARE(chainRows(Shares4), QStringList{"1 5 3 E A t 1 - 1 -"});
    }
};

// The class is defined in this source file, so the moc output has to be included after it; without
// that, the code Q_OBJECT declares is missing at link time.
VESK_TEST_MAIN(TestWorkshopRates)
#include "tst_workshop_rates.moc"
