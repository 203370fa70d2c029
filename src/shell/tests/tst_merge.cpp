/*
 * Merges several records of a small table into one and checks what is kept, what is filled in and
 * what a failure leaves behind. Each test starts from three holders and two links made in init,
 * and statements() supplies the SQL that MergeRecords runs on them. The caller's callback moves
 * the dependent rows to the kept key. Errors are reported through prompts, which a
 * RecordingPrompter collects, and through a false result.
 */
#include "shell/zelMerge.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

using namespace vesk;

class TestMerge : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after m_db so that it is destroyed first, the order cleanup also follows.
    std::unique_ptr<db::Connection> m_c;

    QString scalar(const QString& sql) { return m_c->exec(sql).text(0, 0); }
    static MergeStatements statements()
    {
        // The values are given in the order of the fields. The list includes the kept key, as in
        // "1,2,3" with keep 1, so the last two statements have to exclude :keep; otherwise the
        // kept record would be deleted with the others.
        return {"SELECT idh AS id, nom FROM holders WHERE idh IN (&list) ORDER BY idh",
                "SELECT * FROM holders WHERE idh = :keep",
                "holders",
                "idh",
                "SELECT * FROM holders WHERE idh IN (&list) AND idh <> :keep ORDER BY idh",
                "DELETE FROM holders WHERE idh IN (&list) AND idh <> :keep"};
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_c = m_db->connect();
        // The serial column numbers the holders 1 to 3. Holder 1 is nearly empty, and its note is
        // an empty text and not NULL, so that both kinds of gap are tested.
        m_c->exec("CREATE TABLE holders (idh serial PRIMARY KEY, nom text, prenom text, note text, age int, "
                  "petit smallint, naissance date, actif boolean, solde numeric);"
                  "CREATE TABLE links (idh int REFERENCES holders);"
                  "INSERT INTO holders (nom, prenom, note, age, petit, naissance, actif, solde) VALUES "
                  "('Dupont', NULL, '', NULL, NULL, NULL, NULL, NULL),"
                  "('Dupont J', 'Jean', 'first', 40, 3, '1980-01-02', true, 12.5),"
                  "('Dupond', 'Jacques', 'second', 41, 4, '1981-01-02', false, 13);"
                  "INSERT INTO links VALUES (2), (3)");
    }
    void cleanup()
    {
        // PostgreSQL does not drop a database that still has a session connected, so the
        // connection is closed first.
        m_c.reset();
        m_db.reset();
    }

    void keptRecordFilledFromTheFirstOther()
    {
        test::RecordingPrompter prompts;
        const bool done = MergeRecords(*m_c, 1, "1,2,3", statements(), [&](qlonglong keep, const QString& list) {
            // Without this move the links would still refer to holders 2 and 3, and the foreign
            // key would refuse their deletion.
            m_c->exec(QString("UPDATE links SET idh = %1 WHERE idh IN (%2)").arg(keep).arg(list));
        });
        QVERIFY(done);
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(scalar("SELECT count(*) FROM holders"), QString("1"));
        // Texts and integers of 32 bits and dates come from the first other
        // record that has them; 16-bit integers, Booleans and amounts stay.
        QCOMPARE(scalar("SELECT concat_ws('|', nom, prenom, note, age, coalesce(petit::text, 'null'), naissance, "
                        "coalesce(actif::text, 'null'), coalesce(solde::text, 'null')) FROM holders"),
                 QString("Dupont|Jean|first|40|null|1980-01-02|null|null"));
        QCOMPARE(scalar("SELECT string_agg(idh::text, ',') FROM links"), QString("1,1"));
    }

    void failingCallbackChangesNothing()
    {
        test::RecordingPrompter prompts;
        const bool done = MergeRecords(*m_c, 1, "1,2,3", statements(), [&](qlonglong, const QString&) {
            // This update succeeds before the next one fails. The links still being 2 and 3 at the
            // end shows that it was rolled back.
            m_c->exec("UPDATE links SET idh = 1");
            m_c->exec("UPDATE nowhere SET x = 1");
        });
        QVERIFY(!done);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].startsWith("Erreur SQL (42P01) : relation \"nowhere\" does not exist \r\n\r\n"));
        QCOMPARE(scalar("SELECT count(*) FROM holders"), QString("3"));
        QCOMPARE(scalar("SELECT string_agg(idh::text, ',') FROM links"), QString("2,3"));
    }

    void onlyKeysReachTheStatements()
    {
        test::RecordingPrompter prompts;
        // Placed in the IN list, this text would close the parenthesis and make the condition true
        // for every row.
        QVERIFY(!MergeRecords(*m_c, 1, "1) OR true --", statements(), {}));
        QCOMPARE(scalar("SELECT count(*) FROM holders"), QString("3"));
        QVERIFY(IsKeyList("12,7,-1"));
        // An empty list would give IN (), which PostgreSQL rejects as a syntax error.
        QVERIFY(!IsKeyList(""));
        QVERIFY(!IsKeyList("1, 2"));
    }
};

VESK_TEST_MAIN(TestMerge)
#include "tst_merge.moc"
