// Chain lettering: every decision of the automatic lettering as a table
// of cases over the counts it reads, the buttons the dialog offers, and
// the letters written on a real database (one transaction: a failure in
// the middle leaves the chain as it was).
#include "records/ChainLettering.h"

#include "platform/db/Query.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

using namespace vesk;
using K = LetteringDecision::Kind;

// Lets QVariant carry the two types, which the data table's addColumn and QFETCH need in order to
// store and fetch them.
Q_DECLARE_METATYPE(QList<vesk::LetteringRow>)
Q_DECLARE_METATYPE(vesk::LetteringDecision)

namespace {
// A row written as "role/c|u/letter": controlled or not, letter may be empty.
QList<LetteringRow> rows(const QStringList& texts)
{
    // Builds a chain in memory for the decision tests, so they need no database rows.
    QList<LetteringRow> out;
    for (const QString& s : texts) {
        // "A/c/" splits into "A", "c" and an empty text. value() returns an empty string for a
        // missing part, so a shorter text gives an empty letter and not an out-of-range access.
        const QStringList p = s.split(u'/');
        // The first member stays a null QVariant, since the decision tests compare nothing that
        // comes from it. Here a row is either controlled or not; a null control flag is covered by
        // the database tests.
        out.append({QVariant(), p.value(0), p.value(1) == u"c", p.value(2)});
    }
    return out;
}
// The expected decision when the blank rows take one letter: the letter is in first, and second
// stays empty.
LetteringDecision fill(const QString& l)
{
    return {K::FillBlanks, l, {}};
}
// The expected decision when the whole chain is lettered by control: first is for controlled rows,
// second for the others. The pair is A and B, or 1 and 2 when alpha is false.
LetteringDecision byControl(bool alpha = true)
{
    return {K::ByControl, alpha ? "A" : "1", alpha ? "B" : "2"};
}
// Same pair of letters as byControl, but a different kind: this one is expected for chains where
// no row has a letter yet.
LetteringDecision split(bool alpha = true)
{
    return {K::SplitBlanks, alpha ? "A" : "1", alpha ? "B" : "2"};
}
// The choice is left to the user, so no letter is expected in the decision.
const LetteringDecision dialog{K::Dialog, {}, {}};
// A default-constructed decision stands for "nothing to do", so the two cases that use it also pin
// down the defaults of the struct.
const LetteringDecision nothing{};
} // namespace

// The decide and buttons tests call pure functions, while the others write share chains to one
// database. Those tests create their own work, which lets them share it without reading each
// other's rows.
class TestChainLettering : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Destroyed before m_db, as members go in reverse order of declaration.
    std::unique_ptr<db::Connection> m_conn;
    // Keys of the four rights holders that work() hands out in turn.
    QList<int> m_holders;

    // Text of the first column of the first row. It also serves INSERT statements with RETURNING.
    QString scalar(const QString& sql) { return m_conn->exec(sql).text(0, 0); }
    // A work whose rows are "role/c|u|n/letter" (n: control flag null).
    int work(const QStringList& texts)
    {
        const int w = scalar("INSERT INTO oeu (titrelong) VALUES ('W') RETURNING idoeu").toInt();
        int i = 0;
        for (const QString& s : texts) {
            const QStringList p = s.split(u'/');
            db::Query q(*m_conn, QStringLiteral("INSERT INTO copyrightad (idoeu, idad, role, iscontrolled, lettrage) "
                                                "VALUES (:w, :a, :r, :c, :l)"));
            q.setParam("w", w);
            // The holders are reused in a circle: a fifth row would get the first holder again.
            q.setParam("a", m_holders.at(i++ % m_holders.size()));
            q.setParam("r", p.value(0));
            // Three states: "n" binds NULL, "c" true, and anything else false.
            q.setParam("c", p.value(1) == u"n" ? QVariant() : QVariant(p.value(1) == u"c"));
            // A blank letter is stored as NULL and not as an empty string; letters() relies on
            // this to show it as a dash.
            q.setParam("l", p.value(2).isEmpty() ? QVariant() : QVariant(p.value(2)));
            q.exec();
        }
        return w;
    }
    // Gives the chain's letters as one string in the order of idcopyright, with a dash for each
    // null. A chain whose second row alone has the letter A reads "-A-".
    QString letters(int w)
    {
        return scalar(
            QStringLiteral("SELECT string_agg(COALESCE(lettrage,'-'), '' ORDER BY idcopyright) FROM copyrightad "
                           "WHERE idoeu=%1")
                .arg(w));
    }

private Q_SLOTS:
    // Creates the holders before any chain, as the rows that work() inserts take their idad from
    // this list.
    void initTestCase()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_conn = m_db->connect();
        for (int i = 0; i < 4; ++i)
            m_holders << scalar(QStringLiteral("INSERT INTO ad (nom) VALUES ('H%1') RETURNING idad").arg(i)).toInt();
    }

    // Cases are grouped by how many rows are controlled: all, none or some. Within a group, the
    // number of publishers, how many of those are controlled and the letters already in use settle
    // the outcome.
    void decide_data()
    {
        QTest::addColumn<QList<LetteringRow>>("chain");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<LetteringDecision>("expected");
        // nothing to do
        QTest::newRow("no row") << rows({}) << true << nothing;
        // Two different letters in use, yet no dialog: without a blank row nothing is left to
        // decide.
        QTest::newRow("every row lettered") << rows({"A/c/A", "E/u/B"}) << true << nothing;
        // all controlled (c = n), at most one controlled publisher
        QTest::newRow("all ctrl, one publisher, no letter") << rows({"A/c/", "C/c/", "E/c/"}) << true << fill("A");
        QTest::newRow("all ctrl, digits") << rows({"A/c/", "E/c/"}) << false << fill("1");
        QTest::newRow("all ctrl, no publisher") << rows({"A/c/", "C/c/"}) << true << fill("A");
        // The letter in use is B, so the blank row joins B rather than starting with A.
        QTest::newRow("all ctrl, one letter in use") << rows({"A/c/B", "C/c/B", "E/c/"}) << true << fill("B");
        // Letters are compared and filled by their first character, so "Bx" counts as B.
        QTest::newRow("one letter in use, first character") << rows({"A/c/Bx", "E/c/"}) << true << fill("B");
        // "b" and "B" count as one letter, so this is no conflict, and the form met first is the
        // one filled in.
        QTest::newRow("one letter in two cases") << rows({"A/c/b", "C/c/B", "E/c/"}) << true << fill("b");
        QTest::newRow("all ctrl, two letters in use") << rows({"A/c/A", "C/c/B", "E/c/"}) << true << dialog;
        // all controlled, two controlled publishers
        QTest::newRow("all ctrl, two ctrl publishers") << rows({"A/c/", "E/c/", "CE/c/"}) << true << dialog;
        // CE counts as a publisher beside E, and the role is matched without regard to case, which
        // makes two controlled publishers here.
        QTest::newRow("two publishers, role in lower case") << rows({"A/c/", "E/c/", "ce/c/"}) << true << dialog;
        // none controlled (c = 0): no controlled publisher
        QTest::newRow("none ctrl, two publishers, no letter") << rows({"A/u/", "E/u/", "E/u/"}) << true << fill("A");
        // A letter in use wins over the alpha setting: C is filled in although digits are asked
        // for.
        QTest::newRow("none ctrl, one letter") << rows({"A/u/", "E/u/C"}) << false << fill("C");
        QTest::newRow("none ctrl, two letters") << rows({"A/u/A", "E/u/B", "C/u/"}) << true << dialog;
        // mixed control
        QTest::newRow("mixed, one publisher") << rows({"A/c/", "C/u/", "E/c/"}) << true << byControl();
        // With a single publisher in a mixed chain, the letters X and Y do not lead to the dialog:
        // the whole chain is lettered again by control. The publisher need not be controlled.
        QTest::newRow("mixed, one publisher, letters present")
            << rows({"A/c/X", "C/u/", "E/u/Y"}) << true << byControl();
        QTest::newRow("mixed, one publisher, digits") << rows({"A/c/", "E/u/"}) << false << byControl(false);
        QTest::newRow("mixed, two publishers, one ctrl") << rows({"A/c/", "E/c/", "E/u/"}) << true << byControl();
        // What counts is exactly one controlled publisher; the number of uncontrolled ones beside
        // it makes no difference.
        QTest::newRow("mixed, three publishers, one ctrl")
            << rows({"A/u/", "E/c/", "E/u/", "CE/u/"}) << true << byControl();
        // Two publishers and neither of them controlled, so no single one decides. As no row has a
        // letter, the chain can still be split by control.
        QTest::newRow("mixed, two unctrl publishers, no letter") << rows({"A/c/", "E/u/", "E/u/"}) << true << split();
        QTest::newRow("mixed, two ctrl publishers, no letter")
            << rows({"A/u/", "E/c/", "E/c/"}) << false << split(false);
        QTest::newRow("mixed, no publisher, no letter") << rows({"A/c/", "C/u/"}) << true << split();
        // The same counts as in the split case above, but one letter is present, and that turns
        // the split into the dialog.
        QTest::newRow("mixed, two unctrl publishers, a letter") << rows({"A/c/", "E/u/A", "E/u/"}) << true << dialog;
        QTest::newRow("mixed, no publisher, a letter") << rows({"A/c/A", "C/u/"}) << true << dialog;
        // SE rows are left out of the publisher count. If they were counted there would still be
        // two uncontrolled ones, so this case agrees with the one for two uncontrolled publishers.
        QTest::newRow("sub-publishers are not publishers") << rows({"A/c/", "SE/u/", "SE/u/"}) << true << split();
    }
    // Compares field by field, so a failure tells whether the kind or one of the letters is wrong.
    // The kind is cast to int so that its value can be printed.
    void decide()
    {
        QFETCH(QList<LetteringRow>, chain);
        QFETCH(bool, alpha);
        QFETCH(LetteringDecision, expected);
        const LetteringDecision d = DecideLettering(chain, alpha);
        QCOMPARE(int(d.kind), int(expected.kind));
        QCOMPARE(d.first, expected.first);
        QCOMPARE(d.second, expected.second);
    }

    // The expected captions are a blank first, then the letters in use in character order, then up
    // to three unused capitals and up to three unused digits.
    void buttons_data()
    {
        QTest::addColumn<QStringList>("used");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("nothing in use") << QStringList{} << QStringList{"", "A", "B", "C", "1", "2", "3"};
        QTest::newRow("A and B") << QStringList{"A", "B"} << QStringList{"", "A", "B", "C", "D", "E", "1", "2", "3"};
        // "1", "A" and "C" come first, sorted; then the free capitals B, D and E; then the free
        // digits 2, 3 and 4, because 1 is taken.
        QTest::newRow("in character order")
            << QStringList{"C", "A", "1"} << QStringList{"", "1", "A", "C", "B", "D", "E", "2", "3", "4"};
        // Blank entries add no button beyond the leading one, and a repeated letter gives a single
        // button.
        QTest::newRow("blank and repeated letters")
            << QStringList{"", " ", "B", "B"} << QStringList{"", "B", "A", "C", "D", "1", "2", "3"};
        // "AB" uses up A alone, so B is still among the capitals offered.
        QTest::newRow("first characters") << QStringList{"AB"} << QStringList{"", "A", "B", "C", "D", "1", "2", "3"};
        // Unlike the decision, the buttons keep case apart: "a" gets its own button and the
        // capital A is still offered.
        QTest::newRow("case kept") << QStringList{"a"} << QStringList{"", "a", "A", "B", "C", "1", "2", "3"};
        // positions 1 to 3 of what is left, each while below its length
        QTest::newRow("four capitals left")
            << QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K",
                           "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V"}
            << (QStringList{""} + QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K",
                                              "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V"}
                + QStringList{"W", "X", "Y", "1", "2", "3"});
        // X, Y and Z are left. Position 3 is not below the length 3, so Z is not offered.
        QTest::newRow("three capitals left")
            << QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L",
                           "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W"}
            << (QStringList{""} + QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L",
                                              "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W"}
                + QStringList{"X", "Y", "1", "2", "3"});
        // Z alone is left. Position 1 is not below the length 1, so no new capital appears.
        QTest::newRow("one capital left")
            << QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                           "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y"}
            << (QStringList{""} + QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                              "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y"}
                + QStringList{"1", "2", "3"});
        // With 1 to 8 in use, 9 is the one new digit expected, after the three capitals.
        QTest::newRow("digits nearly used up")
            << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}
            << QStringList{"", "1", "2", "3", "4", "5", "6", "7", "8", "A", "B", "C", "9"};
    }
    void buttons()
    {
        QFETCH(QStringList, used);
        QFETCH(QStringList, captions);
        QCOMPARE(LetteringButtonCaptions(used), captions);
    }

    void written_data()
    {
        QTest::addColumn<QStringList>("chain");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("letters");
        QTest::newRow("all lettered: nothing written") << QStringList{"A/c/A", "E/c/B"} << true << 1 << "AB";
        QTest::newRow("all ctrl, one publisher: A") << QStringList{"A/c/", "C/c/", "E/c/"} << true << 1 << "AAA";
        QTest::newRow("the same with digits: 1") << QStringList{"A/c/", "C/c/", "E/c/"} << false << 1 << "111";
        QTest::newRow("blank row joins the letter in use")
            << QStringList{"A/c/B", "C/c/", "E/c/B"} << true << 1 << "BBB";
        // Both C letters are overwritten: the controlled rows get A and the other one B, which
        // reads "ABA".
        QTest::newRow("mixed, one publisher: letters replaced")
            << QStringList{"A/c/C", "C/u/C", "E/c/"} << true << 1 << "ABA";
        // A null control flag is treated as not controlled, so the middle row gets B.
        QTest::newRow("null control flag gets the second letter")
            << QStringList{"A/c/", "C/n/", "E/c/"} << true << 1 << "ABA";
        QTest::newRow("mixed, two publishers one ctrl") << QStringList{"A/c/", "E/c/", "E/u/"} << true << 1 << "AAB";
        QTest::newRow("mixed, two unctrl publishers") << QStringList{"A/c/", "E/u/", "E/u/"} << true << 1 << "ABB";
        QTest::newRow("mixed, a letter: the dialog") << QStringList{"A/c/", "E/u/A", "E/u/"} << true << 3 << "-A-";
        QTest::newRow("two ctrl publishers: the dialog") << QStringList{"A/c/", "E/c/", "CE/c/"} << true << 2 << "---";
    }
    // Runs decision and writing together on a new work, and observes the dialog through a
    // callback.
    void written()
    {
        QFETCH(QStringList, chain);
        QFETCH(bool, alpha);
        QFETCH(int, result);
        QFETCH(QString, letters);
        const int w = work(chain);
        // Stays 0 unless the callback runs, which tells an unopened dialog from one opened for
        // this work.
        int dialogFor = 0;
        const int got = LettrageAutomatique(*m_conn, w, alpha, [&](int idoeu) {
            dialogFor = idoeu;
            return result; // the dialog's result goes back to the caller
        });
        QCOMPARE(got, result);
        QCOMPARE(dialogFor, result == 1 ? 0 : w);
        // this-> is needed because QFETCH has declared a local variable named letters that hides
        // the method.
        QCOMPARE(this->letters(w), letters);
    }

    // Makes the database refuse the second letter after the first one has been written, to show
    // that both belong to one transaction.
    void failureInTheMiddleUndoesTheFirstLetters()
    {
        // One controlled row and two uncontrolled publishers without letters: the decision is a
        // split, with A for the first row and B for the others.
        const int w = work({"A/c/", "E/u/", "E/u/"});
        // The trigger raises an error for B alone, so the update to A goes through first. RETURN
        // NEW is required, because a BEFORE trigger that returns null would skip the row without
        // an error.
        m_conn->exec(QStringLiteral(
            "CREATE FUNCTION pg_temp.refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF NEW.lettrage = 'B' THEN RAISE EXCEPTION 'no B'; END IF; RETURN NEW; END $$; "
            "CREATE TRIGGER refuseb BEFORE UPDATE ON copyrightad FOR EACH ROW EXECUTE FUNCTION pg_temp.refuse()"));
        // An empty callback will do, as a split does not open the dialog.
        QVERIFY_THROWS_EXCEPTION(db::Error, LettrageAutomatique(*m_conn, w, true, {}));
        // Dropped before the checks, since a failed check returns from the slot and would leave
        // the trigger on the table for later tests. PostgreSQL refuses statements in an aborted
        // transaction, so this one also needs the rollback to have happened.
        m_conn->exec(QStringLiteral("DROP TRIGGER refuseb ON copyrightad"));
        QVERIFY(!m_conn->inTransaction());
        QCOMPARE(letters(w), QString("---")); // the controlled row's A is gone with the rest
    }

    void dialogWrites()
    {
        const int w = work({"A/c/A", "E/c/B"});
        // The lowest key is the first row of the chain, the one lettered A.
        const int row =
            scalar(QStringLiteral("SELECT min(idcopyright) FROM copyrightad WHERE idoeu=%1").arg(w)).toInt();
        // Of "CD" the first character alone is stored, and the other row keeps its B.
        SetRowLetter(*m_conn, row, QStringLiteral("CD"));
        QCOMPARE(letters(w), QString("CB"));
        // An empty choice has to store NULL: an empty string would add nothing to the result, and
        // "-B" would read "B".
        SetRowLetter(*m_conn, row, QString());
        QCOMPARE(letters(w), QString("-B"));
        ClearWorkLetters(*m_conn, w);
        QCOMPARE(letters(w), QString("--"));
    }

    // Covers the three states of the setting: no row, true and false. The table is emptied first
    // so that a row from the database's setup can't decide the result.
    void configurationChoosesTheLetters()
    {
        m_conn->exec("DELETE FROM config");
        QVERIFY(!LettersAreAlphabetic(*m_conn)); // no row: digits, the column's default
        m_conn->exec("INSERT INTO config (lettragealpha) VALUES (true)");
        QVERIFY(LettersAreAlphabetic(*m_conn));
        m_conn->exec("UPDATE config SET lettragealpha = false");
        QVERIFY(!LettersAreAlphabetic(*m_conn));
    }
};

VESK_TEST_MAIN(TestChainLettering)
#include "tst_chainlettering.moc"
