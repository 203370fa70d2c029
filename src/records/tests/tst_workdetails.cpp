// The writes of the work sheet's smaller tabs on a real database: the
// preferred and the main code, tags, a duplicated advertising use, and
// royalty lines counted, deleted, moved and tagged.
#include "records/WorkDetails.h"

#include "shell/zelMerge.h"

#include "platform/db/Query.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

using namespace vesk;

// The tests work on one shared work in one database. Rows stay from test to test, so most checks
// filter by keys or by a work created for the purpose.
class TestWorkDetails : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    std::unique_ptr<db::Connection> m_conn;
    int m_work = 0;

    QString scalar(const QString& sql) { return m_conn->exec(sql).text(0, 0); }
    int insert(const QString& sql) { return scalar(sql).toInt(); }
    // Creates n royalty lines on the shared work and returns their keys in order of insertion. A
    // filled idimport is what makes a line count as imported.
    QList<int> rights(int n, bool imported)
    {
        QList<int> ids;
        for (int i = 0; i < n; ++i)
            ids << insert(QStringLiteral("INSERT INTO rights (idoeu, idimport) VALUES (%1, %2) RETURNING idright")
                              .arg(m_work)
                              .arg(imported ? "1" : "NULL"));
        return ids;
    }
    // Joins keys with commas and no blanks, the form IsKeyList() accepts. An empty list gives an
    // empty text, which it does not accept.
    static QString list(const QList<int>& ids)
    {
        QStringList s;
        for (int i : ids)
            s << QString::number(i);
        return s.join(u',');
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_conn = m_db->connect();
        m_work = insert("INSERT INTO oeu (titrelong) VALUES ('Détails') RETURNING idoeu");
    }

    void preferredCode()
    {
        db::Query work(*m_conn, QStringLiteral("SELECT o.*, o.iswc::VARCHAR(25) FROM oeu o WHERE idoeu=:idoeu"));
        // Naming the table and its key tells the data set where to write when it posts; the SELECT
        // itself does not settle that.
        work.setUpdateTable("oeu", {"idoeu"});
        work.setParam("idoeu", m_work);
        work.open();
        // from browse state the work is saved at once
        SetPreferredCode(work, "T-123");
        // Both sides are checked: the data set has left edit state, and the table already holds
        // the new code.
        QCOMPARE(work.state(), db::DataSet::State::Browse);
        QCOMPARE(scalar(QStringLiteral("SELECT cocv FROM oeu WHERE idoeu=%1").arg(m_work)), QString("T-123"));
        // while the work is being edited it stays in edit for the sheet's buttons
        work.edit();
        work.setValue("titrelong", "Changé");
        // A null variant clears the code.
        SetPreferredCode(work, QVariant());
        QCOMPARE(work.state(), db::DataSet::State::Edit);
        // The table still holds the old code, which proves that nothing was posted behind the
        // user's open edit.
        QCOMPARE(scalar(QStringLiteral("SELECT cocv FROM oeu WHERE idoeu=%1").arg(m_work)), QString("T-123"));
        // One post writes the typed title and the cleared code together.
        work.post();
        QCOMPARE(scalar(QStringLiteral("SELECT COALESCE(cocv,'-') || titrelong FROM oeu WHERE idoeu=%1").arg(m_work)),
                 QString::fromUtf8("-Changé"));
    }

    void mainCodeUseless_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("useless");
        QTest::newRow("internal") << "internal" << true;
        QTest::newRow("title and authors") << "T+A" << true;
        QTest::newRow("ISRC") << "ISRC" << false;
        QTest::newRow("SACEM code") << "CoCv" << false;
        // The comparison is case-sensitive, so "Internal" is not taken for the type "internal".
        QTest::newRow("another case") << "Internal" << false;
    }
    void mainCodeUseless()
    {
        QFETCH(QString, type);
        QFETCH(bool, useless);
        QCOMPARE(MainCodeIsUseless(type), useless);
    }

    void mainCode()
    {
        QList<int> isrc;
        for (const char* c : {"FR1", "FR2", "FR3"})
            isrc << insert(
                QStringLiteral("INSERT INTO codesoeuvres (idoeu, codetype, code, ismain) VALUES (%1, 'ISRC', '%2', "
                               "false) RETURNING idcodeoeuvre")
                    .arg(m_work)
                    .arg(c));
        // A main code of another type on the same work: choosing a main ISRC must leave it alone,
        // because each type has its own main code.
        const int other =
            insert(QStringLiteral("INSERT INTO codesoeuvres (idoeu, codetype, code, ismain) VALUES (%1, 'CoCv', "
                                  "'X', true) RETURNING idcodeoeuvre")
                       .arg(m_work));
        SetMainCode(*m_conn, m_work, isrc[1]);
        // The codes not chosen become null, not false, although they were inserted as false.
        // COALESCE makes that visible, since string_agg would skip nulls.
        QCOMPARE(scalar(QStringLiteral("SELECT string_agg(COALESCE(ismain::text,'null'), ',' ORDER BY idcodeoeuvre) "
                                       "FROM codesoeuvres WHERE codetype='ISRC' AND idoeu=%1")
                            .arg(m_work)),
                 QString("null,true,null"));
        QCOMPARE(scalar(QStringLiteral("SELECT ismain FROM codesoeuvres WHERE idcodeoeuvre=%1").arg(other)),
                 QString("t"));
        // a code of another work changes nothing
        const int elsewhere = insert("INSERT INTO oeu (titrelong) VALUES ('Autre') RETURNING idoeu");
        // The code exists but belongs to the shared work, so the pair does not match and the call
        // must throw. The earlier choice, isrc[1], has to remain the main code.
        QVERIFY_THROWS_EXCEPTION(db::Error, SetMainCode(*m_conn, elsewhere, isrc[0]));
        QVERIFY(!m_conn->inTransaction());
        QCOMPARE(scalar(QStringLiteral("SELECT ismain FROM codesoeuvres WHERE idcodeoeuvre=%1").arg(isrc[1])),
                 QString("t"));
    }

    void tags()
    {
        const int tag = insert("INSERT INTO tags (name, objecttype) VALUES ('Rock', 'W') RETURNING idtag");
        AddTagLink(*m_conn, tag, m_work);
        // The link's own key is looked up here because removal goes by that key and not by the tag
        // and work pair.
        const int link =
            insert(QStringLiteral("SELECT idtaglink FROM taglinks WHERE idtag=%1 AND idoeu=%2").arg(tag).arg(m_work));
        QVERIFY(link > 0);
        RemoveTagLink(*m_conn, link);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM taglinks WHERE idtag=%1").arg(tag)), QString("0"));
    }

    void duplicatedAdvertisingUse()
    {
        // The creation date lies in the past, so the copy can show whether it got a date of its
        // own.
        const int use =
            insert(QStringLiteral("INSERT INTO exploitations_pubs (idoeu, titrespot, codesfilms, codesarpp, notes, "
                                  "created) VALUES (%1, 'Spot', 'F1,F2', 'A9', 'Note', '2001-01-01') "
                                  "RETURNING id_exploit_pub")
                       .arg(m_work));
        const int copy = DuplicateAdvertisingUse(*m_conn, use);
        QVERIFY(copy != use);
        // A null in any column would make the whole joined text null, so this one comparison
        // proves that all five values were copied. The final "true" says that the copy's date is
        // newer.
        QCOMPARE(scalar(QStringLiteral(
                            "SELECT idoeu || titrespot || codesfilms || codesarpp || notes || (created > '2001-01-01') "
                            "FROM exploitations_pubs WHERE id_exploit_pub=%1")
                            .arg(copy)),
                 QStringLiteral("%1SpotF1,F2A9Notetrue").arg(m_work));
        QVERIFY_THROWS_EXCEPTION(db::Error, DuplicateAdvertisingUse(*m_conn, 987654));
    }

    // A key list is digits separated by single commas. The other forms must be refused because
    // such a text stands inside IN (...).
    void keyLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("keys");
        QTest::newRow("one") << "12" << true;
        QTest::newRow("several") << "12,5,40" << true;
        // Refused as well: IN () is a syntax error in PostgreSQL.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank inside") << "12, 5" << false;
        QTest::newRow("trailing comma") << "12," << false;
        QTest::newRow("statement") << "1) OR (1=1" << false;
    }
    void keyLists()
    {
        QFETCH(QString, text);
        QFETCH(bool, keys);
        QCOMPARE(IsKeyList(text), keys);
    }

    void royaltyLines()
    {
        const QList<int> imported = rights(1, true), typed = rights(2, false);
        const QString all = list(imported + typed);
        // Three lines, one of them imported, so the count is 1; typed lines alone give 0.
        QCOMPARE(CountImportedRights(*m_conn, all), 1);
        QCOMPARE(CountImportedRights(*m_conn, list(typed)), 0);
        // Text that is not a key list must end in an error, not in a count over more lines than
        // were meant.
        QVERIFY_THROWS_EXCEPTION(db::Error, CountImportedRights(*m_conn, "1) OR (true"));

        // five lines dragged onto another work, in one statement
        const QList<int> five = rights(5, false);
        const int target = insert("INSERT INTO oeu (titrelong) VALUES ('Cible') RETURNING idoeu");
        MoveRightsToWork(*m_conn, target, five);
        // The target work is new, so it holds exactly the five moved lines.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM rights WHERE idoeu=%1").arg(target)), QString("5"));

        const int tag = insert("INSERT INTO tags (name, objecttype) VALUES ('Vérifié', 'R') RETURNING idtag");
        TagRights(*m_conn, tag, five.mid(0, 3));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM rights WHERE idtag=%1").arg(tag)), QString("3"));
        // A null tag removes the tag from the lines. Two of the five never had one, and clearing
        // them again must do no harm.
        TagRights(*m_conn, QVariant(), five);
        // Counts over the whole table, which works because no other test here tags royalty lines.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM rights WHERE idtag IS NOT NULL")), QString("0"));

        // The list includes the imported line: the delete does not spare it, so the count of
        // imported lines is a separate call.
        DeleteRights(*m_conn, all);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM rights WHERE idright IN (%1)").arg(all)), QString("0"));
        // a refused delete of several lines deletes none
        m_conn->exec(QStringLiteral(
                         "CREATE FUNCTION pg_temp.refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                         "IF OLD.idright = %1 THEN RAISE EXCEPTION 'kept'; END IF; RETURN OLD; END $$; "
                         "CREATE TRIGGER refuse BEFORE DELETE ON rights FOR EACH ROW EXECUTE FUNCTION pg_temp.refuse()")
                         .arg(five.last()));
        // The trigger refuses only the last of the five lines. The other four would be allowed to
        // go, so finding all five afterwards proves that the delete is all or nothing.
        QVERIFY_THROWS_EXCEPTION(db::Error, DeleteRights(*m_conn, list(five)));
        m_conn->exec("DROP TRIGGER refuse ON rights");
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM rights WHERE idright IN (%1)").arg(list(five))),
                 QString("5"));
    }
};

// The test class is defined in this .cpp, so its meta-object code has to be included after it for
// the program to link.
VESK_TEST_MAIN(TestWorkDetails)
#include "tst_workdetails.moc"
