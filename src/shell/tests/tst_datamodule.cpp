#include "platform/core/Currency.h"
#include "shell/DataModule.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QDate>

using namespace vesk;

class TestDataModule : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<test::RecordingPrompter> m_prompts;

    QString count() { return m_dm->PgConnection1.exec("SELECT count(*) FROM probe").text(0, 0); }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_dm = std::make_unique<TDM>();
        m_dm->PgConnection1.setParams(m_db->params());
        m_dm->PgConnection1.connect();
        m_dm->PgConnection1.exec("CREATE TABLE probe (idp serial PRIMARY KEY, titre text UNIQUE)");
        m_prompts = std::make_unique<test::RecordingPrompter>();
    }
    void cleanup()
    {
        m_prompts.reset();
        m_dm.reset();
        m_db.reset();
    }

    // The kind of each value decides the type the server sees.
    void parameterTypes_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("serverType");
        QTest::newRow("integer") << QVariant(7) << "integer";
        QTest::newRow("boolean") << QVariant(true) << "boolean";
        QTest::newRow("character") << QVariant(QChar(u'é')) << "text";
        QTest::newRow("float") << QVariant(1.5) << "double precision";
        QTest::newRow("string") << QVariant(QString("abc")) << "text";
        QTest::newRow("ansi string") << QVariant(QByteArray("abc")) << "text";
        QTest::newRow("currency") << QVariant::fromValue(Currency::fromDouble(2.5)) << "double precision";
        QTest::newRow("64-bit within range") << QVariant(qlonglong(-5)) << "integer";
        QTest::newRow("date") << QVariant(QDate(2023, 2, 28)) << "date";
        QTest::newRow("null") << QVariant::fromValue(nullptr) << "text";
    }
    void parameterTypes()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, serverType);
        const QVariant t = m_dm->GetValueP("SELECT pg_typeof(x)::text FROM (SELECT :v AS x) s", {"v"}, {value});
        QCOMPARE(t.toString(), serverType);
        QVERIFY(m_prompts->messages.isEmpty());
    }

    void valuesAreSentUnchanged()
    {
        const QString nasty = "'); DELETE FROM probe; -- $1 :v &x";
        m_dm->ExecRequeteP("INSERT INTO probe (titre) VALUES (:t)", {"t"}, {nasty});
        QCOMPARE(m_dm->GetValueP("SELECT titre FROM probe WHERE titre = :t", {"t"}, {nasty}).toString(), nasty);
        QCOMPARE(count(), QString("1"));
    }

    void bindingFailuresRunNothing_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("message");
        QTest::newRow("count mismatch")
            << QStringList{"a", "b"} << QVariantList{1}
            << "ExecRequete: Nombre de paramètres incohérent INSERT INTO probe (titre) SELECT :a::text || :b";
        QTest::newRow("beyond 32 bits") << QStringList{"a", "b"} << QVariantList{qlonglong(3000000000LL), "x"}
                                        << "Range check error (a)";
        QTest::newRow("unhandled variant") << QStringList{"a", "b"} << QVariantList{QVariantList{1, 2}, "x"}
                                           << "ExecRequete: type de variant \"QVariantList\" non géré pour a";
        QTest::newRow("pointer") << QStringList{"a", "b"}
                                 << QVariantList{1, QVariant::fromValue(static_cast<QObject*>(this))}
                                 << "doPrepareRequeteP: paramValues[1] : type inconnu QObject*";
    }
    void bindingFailuresRunNothing()
    {
        QFETCH(QStringList, names);
        QFETCH(QVariantList, values);
        QFETCH(QString, message);
        try {
            m_dm->ExecRequeteP("INSERT INTO probe (titre) SELECT :a::text || :b", names, values);
            QFAIL("no exception");
        } catch (const db::Error& e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(count(), QString("0"));
        QVERIFY(m_prompts->messages.isEmpty()); // binding failures reach the caller without a message
    }

    void serverFailureIsShownAndTheCallerGoesOn()
    {
        const QString sql = "INSERT INTO probe (titre) VALUES (:t)";
        m_dm->ExecRequeteP(sql, {"t"}, {"Same"});
        m_dm->ExecRequeteP(sql, {"t"}, {"Same"}); // no exception
        QCOMPARE(m_prompts->messages.size(), 1);
        QCOMPARE(m_prompts->messages[0],
                 "Erreur SQL (23505) : duplicate key value violates unique constraint \"probe_titre_key\" \r\n"
                 "Key (titre)=(Same) already exists.\r\n"
                     + sql);
    }

    void failureFormats()
    {
        const QString sql = "SELECT 1";
        QCOMPARE(SqlFailureText(db::Error::client(db::ClientCode::ConnectionLost, "perdue"), sql),
                 QString("Erreur SQL : perdue (2)\r\nSELECT 1"));
        QCOMPARE(SqlFailureText(std::runtime_error("boom"), sql),
                 QString("Erreur SQL (std::runtime_error) : SELECT 1 \r\nboom"));
        // A server failure: users see the server's text, what() adds the SQLSTATE.
        const db::Error server = db::Error::server("23505", "clé en double", "détail", "", sql);
        QCOMPARE(FailureText(server), QString("clé en double"));
        QCOMPARE(QString::fromUtf8(server.what()), QString("23505: clé en double"));
        QCOMPARE(PlainSqlFailureText(server, sql), QString("Erreur SQL\r\nSELECT 1\r\nclé en double"));
    }

    void lostConnectionIsADatabaseAccessError()
    {
        // The session ends under the statement, which is not sent again.
        const QString sql = "SELECT pg_terminate_backend(pg_backend_pid()) AND :x";
        m_dm->ExecRequeteP(sql, {"x"}, {true});
        // The connection reports its loss, then the helper its failure.
        QCOMPARE(m_prompts->messages.size(), 2);
        QCOMPARE(m_prompts->messages[0], QString("Connection lost 2"));
        QVERIFY(m_prompts->messages[1].startsWith("Erreur SQL : Connexion au serveur perdue"));
        QVERIFY(m_prompts->messages[1].endsWith("(2)\r\n" + sql));
        // The next statement comes back on a new session and says so.
        QCOMPARE(m_dm->GetValueP("SELECT :x", {"x"}, {7}).toInt(), 7);
        QCOMPARE(m_prompts->messages.size(), 3);
        QCOMPARE(m_prompts->messages[2], QString("Reconnect !"));
    }

    void helpersReportAndRaiseAsTheyShould()
    {
        QVERIFY_THROWS_EXCEPTION(db::Error, m_dm->ExecRequete("SELECT nosuch FROM probe"));
        QCOMPARE(m_prompts->messages.size(), 1);
        QVERIFY(m_prompts->messages[0].startsWith("Erreur SQL\r\nSELECT nosuch FROM probe\r\n"));

        m_dm->ExecRequete1("INSERT INTO nowhere VALUES (:v)", "v", 1); // shown, not raised
        QCOMPARE(m_prompts->messages.size(), 2);

        QVERIFY(!m_dm->GetValueP("SELECT bad(", {}, {}).isValid()); // failure: unassigned
        QCOMPARE(m_prompts->messages.size(), 3);

        const QVariant none = m_dm->GetValueP("SELECT titre FROM probe WHERE idp = :id", {"id"}, {99});
        QVERIFY(none.isValid() && none.isNull()); // no row: Null

        m_dm->ExecRequete1("INSERT INTO probe (titre) VALUES (:t)", "t", "Un");
        m_dm->ExecRequete1("INSERT INTO probe (titre) VALUES (:t)", "t", "Deux");
        m_dm->OpenRequeteP("SELECT titre FROM probe WHERE titre <> :t ORDER BY titre", {"t"}, {"Un"});
        QCOMPARE(m_dm->qAlter.rowCount(), 1);
        QCOMPARE(m_dm->qAlter.text("titre"), QString("Deux"));
        QCOMPARE(m_prompts->messages.size(), 3);
    }

    void tableExists()
    {
        QVERIFY(m_dm->TableExists("OEU"));
        QVERIFY(m_dm->TableExists("settings"));
        QVERIFY(!m_dm->TableExists("nosuchtable"));
        QVERIFY(!m_dm->qAlter.isActive());
        m_dm->DBSchema = "other";
        QVERIFY(!m_dm->TableExists("oeu"));
    }
};

VESK_TEST_MAIN(TestDataModule)
#include "tst_datamodule.moc"
