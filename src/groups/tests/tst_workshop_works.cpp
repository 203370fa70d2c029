// The workshop's actions on the works of a small group and the lists of
// its set operations, checked against values worked out by hand; work 5 is
// outside the group and never changes.
#include "WorkshopFixture.h"
#include "groups/GroupSetOperations.h"
#include "groups/WorkshopWorks.h"
#include "platform/db/Query.h"
#include "testsupport/TestMain.h"

using namespace vesk;
using vesk::test::Shares4;

// Runs the workshop's actions and set-operation queries on a database and compares the returned
// counts, the stored rows and the log lines with fixed expectations. QtTest calls init before and
// cleanup after a test function or data row. Inside one function the steps do build on one
// another, as later checks read what earlier calls wrote. The log argument collects into m_log,
// which a test empties where it wants the lines of the next call alone. Group 1 holds works 1 to
// 4; work 5 gets values of its own so that a write reaching beyond the group shows up.
class TestWorkshopWorks : public QObject, public test::WorkshopFixture {
    Q_OBJECT
private Q_SLOTS:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void workFields()
    {
        // Works 1 and 2 share a performer to prove that the list gives Zaz once. The expected
        // order is by name, Ben first, not by work.
        exec("UPDATE oeu SET interprete='Zaz' WHERE idoeu IN (1, 2)");
        exec("UPDATE oeu SET interprete='Ben' WHERE idoeu=3");
        exec("UPDATE oeu SET interprete='Other' WHERE idoeu=5");
        const SettableWorkField* performer = FindSettableWorkField(1);
        QCOMPARE(DistinctWorkFieldValues(*m_c, 1, *performer), (QStringList{"Ben", "Zaz"}));
        QCOMPARE(PredefinedValuesText(2), QString("2 valeur(s) prédéfinie(s)"));
        // The pair is the value to store and the text for the log. They are equal here, but the
        // tag test passes 1 and Noël, storing the id and logging the name.
        QCOMPARE(SetWorkField(*m_c, 1, 1, {QString("Zaz & Ben"), QString("Zaz & Ben")}, log), 4);
        QCOMPARE(q("SELECT string_agg(interprete, ',' ORDER BY idoeu) FROM oeu"),
                 QString("Zaz & Ben,Zaz & Ben,Zaz & Ben,Zaz & Ben,Other"));
        // The action logs an empty line, its title and the row count, which is why later checks
        // find the title at index 1 of an emptied log.
        QCOMPARE(m_log, (QStringList{"", "Définir l'interprète Zaz & Ben", "  Lignes modifiées : 4"}));

        // an undecided check box is refused and writes nothing
        m_log.clear();
        QVERIFY_THROWS_EXCEPTION(GroupFailure, SetWorkField(*m_c, 1, 3, {}, log));
        // The empty log shows that the refusal comes before the title is logged.
        QVERIFY(m_log.isEmpty());
        QCOMPARE(SetWorkField(*m_c, 1, 3, {true, {}}, log), 4);
        QCOMPARE(m_log.at(1), QString("Définir \"ne pas exporter\" COCHÉ"));
        QCOMPARE(q("SELECT count(*) FROM oeu WHERE donotexport"), QString("4"));

        // no company chosen: null on every work
        exec("UPDATE oeu SET idsociete=1");
        m_log.clear();
        QCOMPARE(SetWorkField(*m_c, 1, 4, {QVariant(), QString()}, log), 4);
        // Work 5 keeps the 1 given to it above, so the four nulls are the group's.
        QCOMPARE(q("SELECT count(*) FROM oeu WHERE idsociete IS NULL"), QString("4"));
        // the nationality needs a country
        QVERIFY_THROWS_EXCEPTION(GroupFailure, SetWorkField(*m_c, 1, 8, {}, log));
        QCOMPARE(SetWorkField(*m_c, 1, 8, {QString("FR"), QString("France")}, log), 4);
        // an empty date does nothing
        m_log.clear();
        // -1 means that nothing was carried out, as opposed to the 0 that tagTwice gets from an
        // action that ran and found no row to add.
        QCOMPARE(SetWorkField(*m_c, 1, 7, {}, log), -1);
        QVERIFY(m_log.isEmpty());
        QCOMPARE(SetWorkField(*m_c, 1, 7, {QDate(2024, 3, 9), {}}, log), 4);
        // The log shows the date as day-month-year, while the column is compared in ISO form.
        QCOMPARE(m_log.at(1), QString("Définir la date de dépôt au 09-03-2024"));
        QCOMPARE(q("SELECT count(*) FROM oeu WHERE datedepotsacem='2024-03-09'"), QString("4"));
        // a value too long for the column: logged, nothing written
        m_log.clear();
        QCOMPARE(SetWorkField(*m_c, 1, 14, {QString(40, u'x'), {}}, log), -1);
        // A failed write comes back as -1 and a last log line, not as an exception like the
        // refusals above.
        QVERIFY(m_log.last().startsWith("Erreur: "));
        QCOMPARE(q("SELECT count(*) FROM oeu WHERE genre IS NOT NULL"), QString("0"));
        // the language, the library flag, a text field
        QCOMPARE(SetWorkField(*m_c, 1, 16, {2, QString("French")}, log), 4);
        QCOMPARE(SetWorkField(*m_c, 1, 15, {false, {}}, log), 4);
        // The log was not emptied since the failed call, so the title is counted from the end,
        // where the last line is the row count.
        QCOMPARE(m_log.at(m_log.size() - 2), QString("Définir \"Librairie musicale\" DÉCOCHÉ"));
        QCOMPARE(SetWorkField(*m_c, 1, 5, {QString("Monde"), QString("Monde")}, log), 4);
        // DISTINCT folds the four works into one text when they agree: language 2, territory Monde
        // and the FR set further up. A work with other values would add a second text after a
        // comma.
        QCOMPARE(q("SELECT string_agg(DISTINCT idlanguage || territoire || natsacem, ',') FROM oeu WHERE idoeu<5"),
                 QString("2MondeFR"));
        QVERIFY_THROWS_EXCEPTION(GroupFailure, SetWorkField(*m_c, 1, 99, {1, {}}, log));
    }

    void tagTwice()
    {
        exec("INSERT INTO tags (idtag, name, objecttype) VALUES (1, 'Noël', 'W')");
        // Work 2 has the tag beforehand, so the first call adds three links (works 1, 3 and 4) and
        // the second adds none. The final four links show that no work was tagged twice.
        exec("INSERT INTO taglinks (idtag, idoeu) VALUES (1, 2)");
        QVERIFY_THROWS_EXCEPTION(GroupFailure, SetWorkField(*m_c, 1, 6, {}, log));
        QCOMPARE(SetWorkField(*m_c, 1, 6, {1, QString("Noël")}, log), 3);
        QCOMPARE(SetWorkField(*m_c, 1, 6, {1, QString("Noël")}, log), 0);
        // Index 1 is the title of the first call that succeeded; a line logged by the refused call
        // would have shifted it.
        QCOMPARE(m_log.at(1), QString("Ajouter le tag Noël"));
        QCOMPARE(q("SELECT count(*) FROM taglinks WHERE idtag=1"), QString("4"));
    }

    void titlesAndFavouriteCodes()
    {
        // The accented title checks that the capitals reach letters outside ASCII: é must become
        // É.
        exec("UPDATE oeu SET titrelong='Été indien' WHERE idoeu=1");
        QCOMPARE(ForceCapitalsOnTitles(*m_c, 1, log), 4);
        QCOMPARE(q("SELECT string_agg(titrelong, ',' ORDER BY idoeu) FROM oeu"),
                 QString("ÉTÉ INDIEN,BETA,GAMMA,DELTA,Outside"));
        QCOMPARE(m_log, (QStringList{"", "Forcer les titres en majuscules", "  Lignes modifiées : 4"}));

        exec("UPDATE oeu SET cocv='KEEP' WHERE idoeu IN (3, 5)");
        // Work 4 has a code of another type, so the CoCv call passes over it and the ISWC call
        // further down finds it alone.
        exec("INSERT INTO codesoeuvres (idoeu, codetype, code) VALUES (1, 'CoCv', 'X12'), (1, 'CoCv', '345'), "
             "(2, 'CoCv', '0999'), (2, 'CoCv', 'Y1'), (3, 'CoCv', '777'), (4, 'ISWC', 'T-1'), (5, 'CoCv', '888')");
        m_log.clear();
        QCOMPARE(SetFavoriteCode(*m_c, 1, "CoCv", log), 2);
        // This action logs its row count without an empty line or a title.
        QCOMPARE(m_log, QStringList{"  Lignes modifiées : 2"});
        // 345 before X12; 0999 does not begin with 1 to 9: one of the two; work 3 kept its code
        QCOMPARE(q("SELECT cocv FROM oeu WHERE idoeu=1"), QString("345"));
        QVERIFY(QStringList({"0999", "Y1"}).contains(q("SELECT cocv FROM oeu WHERE idoeu=2")));
        QCOMPARE(q("SELECT string_agg(COALESCE(cocv, '-'), ',' ORDER BY idoeu) FROM oeu WHERE idoeu>2"),
                 QString("KEEP,-,KEEP"));
        QVERIFY_THROWS_EXCEPTION(GroupFailure, SetFavoriteCode(*m_c, 1, " ", log));
        QCOMPARE(SetFavoriteCode(*m_c, 1, "ISWC", log), 1);
        QCOMPARE(q("SELECT cocv FROM oeu WHERE idoeu=4"), QString("T-1"));

        m_log.clear();
        // By now works 1 to 4 hold 345, one of 0999 and Y1, KEEP and T-1, so four rows are
        // cleared, including the code that was not set by the action.
        QCOMPARE(RemoveFavoriteCode(*m_c, 1, log), 4);
        QCOMPARE(m_log.at(1), QString("Retirer le code préféré"));
        QCOMPARE(q("SELECT string_agg(COALESCE(cocv, '-'), ',' ORDER BY idoeu) FROM oeu"), QString("-,-,-,-,KEEP"));
    }

    void chainLetters_data()
    {
        QTest::addColumn<int>("action"); // 0 clear, 1 simple, 2 single publisher
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<QStringList>("after"); // idcopyright lettrage iscontrolled
        // Clearing counts rows 1 to 9, those without a letter too. Row 10 belongs to work 5 and
        // keeps its A in all four cases.
        QTest::addColumn<int>("count");
        // work 1: no letter; work 2: one blank and one letter; work 3: one E and one CE; work 4: one E, blank letters
        QTest::newRow("clear") << 0 << true << QStringList{"1 - t", "2 - f", "3 - -", "4 - t", "5 - f",
                                                           "6 - t", "7 - t", "8 - f", "9 - f", "10 A t"}
                               << 9;
        // Work 2 already has a B on row 5 and is left alone, its blank row 4 included, which
        // leaves seven rows. Among these a controlled row gets A, and one that is not controlled,
        // or is null like row 3, gets B.
        QTest::newRow("simple, letters") << 1 << true << QStringList{"1 A t", "2 B f", "3 B -", "4 _ t", "5 B f",
                                                                     "6 A t", "7 A t", "8 B f", "9 B f", "10 A t"}
                                         << 7;
        // The same seven rows with digits: A becomes 1 and B becomes 2, while the B already on row
        // 5 stays.
        QTest::newRow("simple, digits") << 1 << false << QStringList{"1 1 t", "2 2 f", "3 2 -", "4 _ t", "5 B f",
                                                                     "6 1 t", "7 1 t", "8 2 f", "9 2 f", "10 A t"}
                                        << 7;
        // Works 1 and 4 have a single E row and get A throughout, on three and two rows. Work 3 is
        // skipped for having both an E and a CE, work 2 for its existing letter.
        QTest::newRow("single publisher")
            << 2 << true
            << QStringList{"1 A t", "2 A t", "3 A t", "4 _ t", "5 B f", "6 - t", "7 - t", "8 A t", "9 A t", "10 A t"}
            << 5;
    }
    void chainLetters()
    {
        QFETCH(int, action);
        QFETCH(bool, alpha);
        QFETCH(QStringList, after);
        QFETCH(int, count);
        // The choice between letters and digits comes from the config table, so this row must be
        // in place before the action runs.
        exec(QStringLiteral("INSERT INTO config (lettragealpha) VALUES (%1)").arg(alpha ? "true" : "false"));
        chain("idcopyright idoeu idad role lettrage iscontrolled",
              {"1 1 3 E - t", "2 1 1 A - f", "3 1 2 C - -", "4 2 3 E _ t", "5 2 1 A B f", "6 3 3 E - t", "7 3 4 CE - t",
               "8 4 3 E  _ f", "9 4 1 CA - f", "10 5 3 E A t"});
        const qint64 rows = action == 0   ? ClearLetters(*m_c, 1, log)
                            : action == 1 ? SimpleLettering(*m_c, 1, log)
                                          : SinglePublisherLettering(*m_c, 1, log);
        QCOMPARE(rows, count);
        QVERIFY(same(chainRows("idcopyright lettrage iscontrolled"), after));
        QCOMPARE(m_log.last(), QString("  Lignes modifiées : %1").arg(count));
    }

    // --- set operations -------------------------------------------------------------

    void groupLists()
    {
        // Works 6 (in group 4) and 7 (in group 1) have titles that differ in case alone and form
        // the one pair of equal titles. Work 8 matches nothing, and work 1 is the one shared with
        // groups 2 and 4.
        exec("INSERT INTO oeu (idoeu, titrelong) VALUES (6, 'HELLO'), (7, 'Hello'), (8, 'Solo')");
        exec("INSERT INTO groupes (idgroupe, nom) VALUES (4, 'B side')");
        exec("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (1, 7), (4, 6), (4, 1), (4, 8), (2, 1)");
        // One reader serves the three statements: b is set only where the SQL has that parameter,
        // and null is printed as a dash.
        auto list = [this](const QString& sql, int b, int cols) {
            db::Query query(*m_c, sql);
            query.setParam("a", 1);
            if (query.hasParam("b"))
                query.setParam("b", b);
            query.open();
            QStringList out;
            for (int r = 0; r < query.rowCount(); ++r) {
                QStringList v;
                for (int c = 0; c < cols; ++c)
                    v << (query.valueAt(r, c).isNull() ? QStringLiteral("-") : query.valueAt(r, c).toString());
                out << v.join(u'|');
            }
            return out;
        };
        // A (Fixture) itself has no counts; Empty shares nothing
        QCOMPARE(list(MatchGroupsSql(), 0, 5),
                 (QStringList{"4|B side|3|1|1", "3|Empty|0|-|-", "1|Fixture|5|-|-", "2|Other|2|1|-"}));
        // Work 1 is in both groups, so it is listed here and not among the common titles below,
        // which pair two different works.
        QCOMPARE(list(CommonWorksSql(), 4, 2), QStringList{"1|Alpha"});
        QCOMPARE(list(CommonTitlesSql(), 4, 3), QStringList{"6|HELLO|7"});
        QCOMPARE(list(CommonTitlesSql(), 1, 3), QStringList{}); // A with itself
        // Both sides of the pair come back, 6 from group 4 and 7 from group 1.
        QCOMPARE(GroupSetOperationWorks(*m_c, GroupSetOperation::SameTitle, 1, 4), (QList<int>{6, 7}));
    }
};

VESK_TEST_MAIN(TestWorkshopWorks)
#include "tst_workshop_works.moc"
