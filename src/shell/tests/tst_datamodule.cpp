/*
 * Runs TDM's query helpers against a real PostgreSQL database and checks what reaches the server,
 * what comes back and what the user is shown. A new database, data module and recording prompter
 * are made around each test row, so counts of rows and messages start from zero. Statements go
 * through the helpers to the server, and failures come back as an exception, as a message kept by
 * the prompter, or both. The order inside a test matters, because the recorded messages add up
 * until they are cleared.
 */
#include "platform/core/Currency.h"
#include "shell/DataModule.h"
#include "shell/FailureMessage.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QDate>

using namespace vesk;

class TestDataModule : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after the database and before the prompter, so that even without cleanup() the
    // members would go in the same order: prompter, module, database.
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<test::RecordingPrompter> m_prompts;

    // Reads through the connection itself and not through a helper under test. The result is the
    // text of the first row and column, hence comparisons with "1" and not 1.
    QString count() { return m_dm->PgConnection1.exec("SELECT count(*) FROM probe").text(0, 0); }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so a row can
    // create tables or break the connection without touching the next one.
    void init()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_dm = std::make_unique<TDM>();
        m_dm->PgConnection1.setParams(m_db->params());
        m_dm->PgConnection1.connect();
        // The constraint is left unnamed, so PostgreSQL calls it probe_titre_key, a name the
        // unique row below looks for in the server's text.
        m_dm->PgConnection1.exec("CREATE TABLE probe (idp serial PRIMARY KEY, titre text UNIQUE)");
        // Installed last, so the messages a test counts do not include those of the set-up.
        m_prompts = std::make_unique<test::RecordingPrompter>();
    }
    void cleanup()
    {
        // Released in the reverse order of init(): the module holds a connection to the database,
        // so it has to go before the database does.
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
        // A 64-bit value is accepted when it fits 32 bits and then travels as an integer: -5
        // passes here, while 3000000000, above 2147483647, is refused in
        // bindingFailuresRunNothing.
        QTest::newRow("64-bit within range") << QVariant(qlonglong(-5)) << "integer";
        QTest::newRow("date") << QVariant(QDate(2023, 2, 28)) << "date";
        QTest::newRow("null") << QVariant::fromValue(nullptr) << "text";
    }
    void parameterTypes()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, serverType);
        // The parameter gets its type in the inner select, and pg_typeof then reports on the
        // finished column x, so the outer call has no influence on the type found.
        const QVariant t = m_dm->GetValueP("SELECT pg_typeof(x)::text FROM (SELECT :v AS x) s", {"v"}, {value});
        QCOMPARE(t.toString(), serverType);
        // GetValueP shows a failure instead of raising it, so a silent prompter is part of the
        // proof that the query went through.
        QVERIFY(m_prompts->messages.isEmpty());
    }

    void valuesAreSentUnchanged()
    {
        // The text holds a closing quote, a whole DELETE, a comment mark and three placeholder
        // forms. Each must arrive as plain characters and none may be expanded.
        const QString nasty = "'); DELETE FROM probe; -- $1 :v &x";
        m_dm->ExecRequeteP("INSERT INTO probe (titre) VALUES (:t)", {"t"}, {nasty});
        QCOMPARE(m_dm->GetValueP("SELECT titre FROM probe WHERE titre = :t", {"t"}, {nasty}).toString(), nasty);
        // One row left shows that the DELETE inside the value was stored and not run.
        QCOMPARE(count(), QString("1"));
    }

    void bindingFailuresRunNothing_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("message");
        // Two names against one value: the counts are compared before anything is sent, and the
        // message ends with the whole statement.
        QTest::newRow("count mismatch")
            << QStringList{"a", "b"} << QVariantList{1}
            << "ExecRequete: Nombre de paramètres incohérent INSERT INTO probe (titre) SELECT :a::text || :b";
        // The bad value comes first here, and the message names its parameter, a.
        QTest::newRow("beyond 32 bits") << QStringList{"a", "b"} << QVariantList{qlonglong(3000000000LL), "x"}
                                        << "Range check error (a)";
        QTest::newRow("unhandled variant") << QStringList{"a", "b"} << QVariantList{QVariantList{1, 2}, "x"}
                                           << "ExecRequete: type de variant \"QVariantList\" non géré pour a";
        // The first value is good and the second is not, so the index in the message counts from
        // zero: paramValues[1] is the value for b.
        QTest::newRow("pointer") << QStringList{"a", "b"}
                                 << QVariantList{1, QVariant::fromValue(static_cast<QObject*>(this))}
                                 << "doPrepareRequeteP: paramValues[1] : type inconnu QObject*";
    }
    void bindingFailuresRunNothing()
    {
        QFETCH(QStringList, names);
        QFETCH(QVariantList, values);
        QFETCH(QString, message);
        // Caught by hand because the exact message is compared; QVERIFY_THROWS_EXCEPTION would
        // check the type only. QFAIL records the failure and returns, so the checks after the
        // block are then skipped.
        try {
            m_dm->ExecRequeteP("INSERT INTO probe (titre) SELECT :a::text || :b", names, values);
            QFAIL("no exception");
        } catch (const db::Error& e) {
            QCOMPARE(e.message(), message);
        }
        // The statement would have added a row had it run with any values at all, so zero rows
        // means it stopped at the binding.
        QCOMPARE(count(), QString("0"));
        QVERIFY(m_prompts->messages.isEmpty()); // binding failures reach the caller without a message
    }

    // A statement the server refuses: users read a plain sentence, never the
    // server's text; the SQLSTATE, the server's text and the statement stay
    // behind the details. The caller goes on.
    void serverFailuresReadAsPlainSentences_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("sqlState");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("serverText"); // a piece of what the server said
        // The constraints have no names of their own, so PostgreSQL derives line_idp_fkey and
        // line_pct_check from table and column. Renaming either breaks the server texts expected
        // below.
        const QString linked = "CREATE TABLE line (idl serial PRIMARY KEY, idp int NOT NULL REFERENCES probe, "
                               "pct numeric CHECK (pct BETWEEN 0 AND 100))";
        // A serial starts at 1, so -1 matches no row of probe; 50 lies within 0 to 100, which
        // leaves the foreign key as the only reason to refuse.
        QTest::newRow("foreign key, row pointing at nothing")
            << linked << "INSERT INTO line (idp, pct) VALUES (-1, 50)"
            << "23503"
            << "La fiche ne peut être enregistrée : elle se rattache à une fiche qui n'existe pas (ou plus). "
               "Enregistrez d'abord la fiche dont elle dépend."
            << "line_idp_fkey";
        // The SQLSTATE is 23503 as in the row above but the sentence differs, so the code alone
        // cannot decide which one to show.
        QTest::newRow("foreign key, row still referenced")
            << linked + "; INSERT INTO probe (titre) VALUES ('Used'); INSERT INTO line (idp) SELECT idp FROM probe"
            << "DELETE FROM probe"
            << "23503"
            << "Cette fiche est encore utilisée par d'autres fiches : elle ne peut être ni supprimée ni modifiée "
               "de cette façon."
            << "still referenced";
        QTest::newRow("unique") << "INSERT INTO probe (titre) VALUES ('Same')"
                                << "INSERT INTO probe (titre) VALUES ('Same')"
                                << "23505"
                                << "Une autre fiche porte déjà cette valeur, qui doit être unique."
                                << "probe_titre_key";
        QTest::newRow("not null") << linked << "INSERT INTO line (pct) VALUES (1)"
                                  << "23502"
                                  << "Une valeur obligatoire n'a pas été saisie."
                                  << "idp";
        // A row of probe is inserted first so that the foreign key holds, and only the value 150,
        // above the limit of 100, is refused.
        QTest::newRow("check") << linked + "; INSERT INTO probe (titre) VALUES ('P')"
                               << "INSERT INTO line (idp, pct) SELECT idp, 150 FROM probe"
                               << "23514"
                               << "Une valeur saisie n'est pas acceptée : elle sort des valeurs permises."
                               << "line_pct_check";
        QTest::newRow("bad value") << QString() << "SELECT 1 / 0"
                                   << "22012"
                                   << "Une valeur n'a pas le format ou la taille attendus."
                                   << "division by zero";
        // 2201B belongs to the same SQLSTATE class, 22, as the division by zero above, yet has its
        // own sentence: the full code has to be looked at before the class.
        QTest::newRow("bad pattern") << QString() << "SELECT 'a' ~ '(('"
                                     << "2201B"
                                     << "Le motif de recherche (expression régulière) n'est pas valide."
                                     << "regular expression";
        // 42703 has no sentence of its own here and gets the general one, while the unknown
        // column's name appears only in the details.
        QTest::newRow("other failure") << QString() << "SELECT nosuch FROM probe"
                                       << "42703"
                                       << "La base de données n'a pas pu faire l'opération demandée."
                                       << "nosuch";
        // The program's own server functions raise texts meant for users.
        QTest::newRow("raised for users") << "CREATE FUNCTION refuse() RETURNS void LANGUAGE plpgsql AS "
                                             "$$BEGIN RAISE EXCEPTION 'La période 2024-1 est close (100 %%1)'; END$$"
                                          << "SELECT refuse()"
                                          << "P0001"
                                          << "La période 2024-1 est close (100 %1)"
                                          << "La période 2024-1 est close";
    }
    void serverFailuresReadAsPlainSentences()
    {
        QFETCH(QString, setup);
        QFETCH(QString, sql);
        QFETCH(QString, sqlState);
        QFETCH(QString, sentence);
        QFETCH(QString, serverText);
        if (!setup.isEmpty())
            m_dm->PgConnection1.exec(setup);
        // With no names and no values the statement goes out as written. An exception here would
        // fail the row.
        m_dm->ExecRequeteP(sql, {}, {}); // shown, not raised
        // Exactly one message is allowed. In the row raised for users, RAISE turns %% into a
        // single %, so the sentence must still contain a literal %1, which QString::arg() would
        // have replaced.
        QCOMPARE(m_prompts->messages, QStringList{sentence});
        // P0001 is left out of this rule because its sentence is the server's text itself.
        QVERIFY2(sqlState == "P0001" || !m_prompts->messages[0].contains(serverText), qPrintable(serverText));
        // value(0) gives an empty string when nothing was recorded, so the checks below fail with
        // a message instead of reading past the list.
        const QString details = m_prompts->details.value(0);
        // The details have a fixed order: the SQLSTATE line first, the server's text in between,
        // the statement last.
        QVERIFY2(details.startsWith("SQLSTATE : " + sqlState + "\n"), qPrintable(details));
        QVERIFY2(details.contains(serverText), qPrintable(details));
        QVERIFY2(details.endsWith("Requête :\n" + sql), qPrintable(details));
        // Every helper shows the same; those that raise still raise.
        m_prompts->clear();
        // The same statement can be run again because a refused one leaves nothing behind, so it
        // fails in the same way. ExecRequete both shows the failure and raises it, hence the
        // cleared prompter and the single message expected next.
        QVERIFY_THROWS_EXCEPTION(db::Error, m_dm->ExecRequete(sql));
        QCOMPARE(m_prompts->messages, QStringList{sentence});
        QVERIFY(m_prompts->details.value(0).endsWith("Requête :\n" + sql));
    }

    void failureMessages()
    {
        const QString sql = "SELECT 1";
        // A failure on this side of the wire keeps the layer's own sentence.
        const Message lost = FailureMessage(db::Error::client(db::ClientCode::ConnectionLost, "perdue"), sql);
        // A client error carries a numeric code in place of an SQLSTATE, so the details open with
        // "Code : 2" and then repeat its sentence.
        QCOMPARE(lost.text, QString("perdue"));
        QCOMPARE(lost.details, QString("Code : 2\nperdue\nRequête :\nSELECT 1"));
        const Message other = FailureMessage(std::runtime_error("boom"), sql);
        QCOMPARE(other.text, QString("boom"));
        // A plain exception has no code, so the details hold the statement alone and the text is
        // not repeated in them.
        QCOMPARE(other.details, QString("Requête :\nSELECT 1"));
        // What a server failure carries, for code that needs it.
        const db::Error server = db::Error::server("23505", "clé en double", "détail", "", sql);
        // FailureText gives the server's bare message, while what() puts the SQLSTATE in front of
        // it.
        QCOMPARE(FailureText(server), QString("clé en double"));
        QCOMPARE(QString::fromUtf8(server.what()), QString("23505: clé en double"));
        // A failure that leaves an action: the error box of ShowFailure.
        ShowFailures([&] { throw server; });
        // One message in all: the FailureMessage calls above only build their texts and show
        // nothing.
        QCOMPARE(m_prompts->messages, QStringList{"Une autre fiche porte déjà cette valeur, qui doit être unique."});
        // ShowFailures is given no statement, so the one at the end of the details comes from the
        // error itself.
        QCOMPARE(m_prompts->details, QStringList{"SQLSTATE : 23505\nclé en double\ndétail\nRequête :\nSELECT 1"});
    }

    void lostConnectionIsADatabaseAccessError()
    {
        // The session ends under the statement, which is not sent again.
        const QString sql = "SELECT pg_terminate_backend(pg_backend_pid()) AND :x";
        m_dm->ExecRequeteP(sql, {"x"}, {true});
        // The connection reports its loss, then the helper its failure.
        QCOMPARE(m_prompts->messages.size(), 2);
        // The order is part of the check: index 0 is the connection's notice, index 1 the helper's
        // message, which alone carries the code and the statement.
        QCOMPARE(m_prompts->messages[0], QString("Connection lost 2"));
        QVERIFY(m_prompts->messages[1].startsWith("Connexion au serveur perdue"));
        QVERIFY(m_prompts->details[1].startsWith("Code : 2\n"));
        QVERIFY(m_prompts->details[1].endsWith("Requête :\n" + sql));
        // The next statement comes back on a new session and says so.
        QCOMPARE(m_dm->GetValueP("SELECT :x", {"x"}, {7}).toInt(), 7);
        QCOMPARE(m_prompts->messages.size(), 3);
        QCOMPARE(m_prompts->messages[2], QString("Reconnect !"));
    }

    void helpersReportAndRaiseAsTheyShould()
    {
        // From here the number of messages is a running total: 1 after this failure, 2 after
        // ExecRequete1, 3 after GetValueP, and still 3 at the end because the later calls succeed.
        QVERIFY_THROWS_EXCEPTION(db::Error, m_dm->ExecRequete("SELECT nosuch FROM probe"));
        QCOMPARE(m_prompts->messages.size(), 1);
        QCOMPARE(m_prompts->messages[0], QString("La base de données n'a pas pu faire l'opération demandée."));
        QVERIFY(m_prompts->details[0].endsWith("\nRequête :\nSELECT nosuch FROM probe"));

        m_dm->ExecRequete1("INSERT INTO nowhere VALUES (:v)", "v", 1); // shown, not raised
        QCOMPARE(m_prompts->messages.size(), 2);

        // An invalid QVariant means the query failed. Callers tell this apart from an empty
        // result, which is valid but null, as the query for id 99 on the empty table shows.
        QVERIFY(!m_dm->GetValueP("SELECT bad(", {}, {}).isValid()); // failure: unassigned
        QCOMPARE(m_prompts->messages.size(), 3);

        const QVariant none = m_dm->GetValueP("SELECT titre FROM probe WHERE idp = :id", {"id"}, {99});
        QVERIFY(none.isValid() && none.isNull()); // no row: Null

        m_dm->ExecRequete1("INSERT INTO probe (titre) VALUES (:t)", "t", "Un");
        m_dm->ExecRequete1("INSERT INTO probe (titre) VALUES (:t)", "t", "Deux");
        // The result stays open in qAlter for the caller to read. Of the two rows just added the
        // condition drops "Un", which leaves "Deux".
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
        // qAlter is also where OpenRequeteP leaves its result, so a look-up must not leave it
        // open.
        QVERIFY(!m_dm->qAlter.isActive());
        // The schema is read at each call, so changing it on a connected module takes effect at
        // once: no table oeu is found under "other".
        m_dm->DBSchema = "other";
        QVERIFY(!m_dm->TableExists("oeu"));
    }
};

// The class and its Q_OBJECT live in a .cpp file, so the moc output has to be included here for
// the slots to be known.
VESK_TEST_MAIN(TestDataModule)
#include "tst_datamodule.moc"
