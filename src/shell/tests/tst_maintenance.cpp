// The main window's maintenance statements, the validation of constraints
// and the store of bulk imports, on a fresh database.
#include "platform/db/Error.h"
#include "shell/BulkImportStore.h"
#include "shell/Maintenance.h"
#include "shell/Ravav32.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

using namespace vesk;

// Qt Test calls init before and cleanup after each test slot, so every slot gets a database of its
// own. That is why the slots may drop tables and foreign keys, or leave half the schema missing,
// without putting anything back.
class TestMaintenance : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ConnectedDatabase> m_db;
    // Points into the object m_db owns. It is valid from init to cleanup and must not be used once
    // m_db is reset.
    db::Connection* m_c = nullptr;

    // Results are compared as text. Queries that check several rows join them with string_agg and
    // an explicit ORDER BY, because the server promises no row order of its own.
    QString scalar(const QString& sql) { return m_db->scalar(sql); }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::ConnectedDatabase>();
        m_c = m_db->c.get();
    }
    void cleanup() { m_db.reset(); }

    void discCleanup()
    {
        // A database of an older program may hold links to missing works.
        m_c->exec("ALTER TABLE doeu DROP CONSTRAINT doeu_idoeu_fkey;"
                  "INSERT INTO oeu (idoeu) VALUES (1), (2);"
                  "INSERT INTO repartphono (refprefixe, refsuffixe) VALUES (' R ', ' 7');"
                  "INSERT INTO disques (id_disque, refprefixe, refsuffixe) VALUES "
                  "(1, ' A ', '1'), (2, 'A', '1'), (3, 'B', '2'), (4, 'C', '3');"
                  "INSERT INTO doeu (iddoeu, id_disque, idoeu, refprefixe, refsuffixe) VALUES "
                  "(1, 1, 1, 'A', '1'), (2, 1, 1, 'A', '1'), (3, 1, 1, NULL, NULL), (4, 4, 9, 'C', '3'), "
                  "(5, 1, 2, 'A', '1')");
        CleanupDiscs(*m_c);
        // Both halves of the reference are trimmed here as well, although this table has no part
        // in the removal of discs.
        QCOMPARE(scalar("SELECT refprefixe || '|' || refsuffixe FROM repartphono"), QString("R|7"));
        // Disc 2 duplicates disc 1 once trimmed; disc 3 has no link, disc 4
        // only a link to a missing work; of the links of one work to one
        // disc the first stays.
        QCOMPARE(scalar("SELECT string_agg(id_disque::text, ',' ORDER BY id_disque) FROM disques"), QString("1"));
        // Links 1, 2 and 3 all join disc 1 to work 1, so only link 1 is left, whether or not they
        // carry the reference. Link 5 joins the same disc to work 2 and is no duplicate. Link 4
        // names work 9, which does not exist.
        QCOMPARE(scalar("SELECT string_agg(iddoeu::text, ',' ORDER BY iddoeu) FROM doeu"), QString("1,5"));
    }

    void discCleanupKeepsWhatLinksName()
    {
        // Links made from the imported lines name their disc by id only,
        // links typed on the record by reference only; the duplicate disc's
        // links and disc groups move to the disc that stays.
        m_c->exec("INSERT INTO oeu (idoeu) VALUES (1), (2), (3);"
                  "INSERT INTO disques (id_disque, refprefixe, refsuffixe) VALUES "
                  "(1, 'A', '1'), (2, 'B', '2'), (3, 'A', '1'), (4, 'Z', '9');"
                  "INSERT INTO doeu (iddoeu, id_disque, idoeu, refprefixe, refsuffixe) VALUES "
                  "(1, 1, 1, NULL, NULL), (2, NULL, 2, 'B', '2'), (3, 3, 3, NULL, NULL), (4, 3, 1, NULL, NULL);"
                  "INSERT INTO groupesdisques (id_groupesdisques, nom) VALUES (1, 'G1'), (2, 'G2');"
                  "INSERT INTO groupesdisqueslink (id_groupesdisques, id_disque) VALUES (1, 1), (1, 3), (2, 3)");
        CleanupDiscs(*m_c);
        // Disc 3 repeats the reference A/1 of disc 1, and disc 4 has no link. Disc 2 stays
        // although no link holds its id, because link 2 names it by B/2.
        QCOMPARE(scalar("SELECT string_agg(id_disque::text, ',' ORDER BY id_disque) FROM disques"), QString("1,2"));
        // Link 3 moves from disc 3 to disc 1. Link 4 would move there too, but disc 1 already has
        // work 1 through link 1, so it is removed. Link 2 keeps its null id, shown as '-'.
        QCOMPARE(scalar("SELECT string_agg(iddoeu || ':' || COALESCE(id_disque::text, '-') || ':' || idoeu, ',' "
                        "ORDER BY iddoeu) FROM doeu"),
                 QString("1:1:1,2:-:2,3:1:3"));
        // Group 1 held discs 1 and 3, and moving the second must not leave the pair 1:1 twice.
        // Group 2 held only disc 3 and now holds disc 1.
        QCOMPARE(scalar("SELECT string_agg(id_groupesdisques || ':' || id_disque, ',' ORDER BY id_groupesdisques) "
                        "FROM groupesdisqueslink"),
                 QString("1:1,2:1"));
    }

    void filmCleanup()
    {
        // With the foreign key in place the server would refuse link 2, whose work 7 does not
        // exist.
        m_c->exec("ALTER TABLE foeu DROP CONSTRAINT foeu_idoeu_fkey;"
                  "INSERT INTO oeu (idoeu) VALUES (1);"
                  "INSERT INTO films (idfilm, codefilm) VALUES (1, 'F1'), (2, 'F2'), (3, 'F3'), (4, 'F4');"
                  "INSERT INTO foeu (idfoeu, idoeu, codefilm, idfilm) VALUES (1, 1, 'F1', NULL), (2, 7, 'F2', NULL), "
                  "(3, 1, NULL, NULL), (4, 1, NULL, 4)");
        CleanupFilms(*m_c);
        // Only link 2 goes, for its missing work. Link 3 names no film at all and still stays.
        QCOMPARE(scalar("SELECT string_agg(idfoeu::text, ',' ORDER BY idfoeu) FROM foeu"), QString("1,3,4"));
        // Film 4 is named by its id alone, as the links made from the
        // imported lines name it.
        QCOMPARE(scalar("SELECT string_agg(codefilm, ',' ORDER BY codefilm) FROM films"), QString("F1,F4"));
    }

    void aFailureLeavesEverythingAsItWas()
    {
        // The link to the missing work 7 is one that the cleanup would delete. Without the films
        // table a later statement fails, so the link can only survive if the whole cleanup is
        // undone.
        m_c->exec("ALTER TABLE foeu DROP CONSTRAINT foeu_idoeu_fkey;"
                  "INSERT INTO foeu (idfoeu, idoeu, codefilm) VALUES (1, 7, 'F1'); DROP TABLE films CASCADE");
        try {
            CleanupFilms(*m_c);
            QFAIL("no failure");
        } catch (const db::Error& e) {
            // Pins the failure to the deletion of films. An error in an earlier statement would
            // leave the link in place as well and prove nothing about the rollback.
            QVERIFY2(e.statement().startsWith("DELETE FROM films"), qPrintable(e.statement()));
        }
        QCOMPARE(scalar("SELECT count(*) FROM foeu"), QString("1"));
        // The leading blank is the marker: a cleanup that failed after trimming and kept its
        // changes would leave 'A' instead of ' A'.
        m_c->exec("INSERT INTO disques (id_disque, refprefixe) VALUES (1, ' A'); DROP TABLE groupesdisqueslink");
        QVERIFY_THROWS_EXCEPTION(db::Error, CleanupDiscs(*m_c));
        QCOMPARE(scalar("SELECT refprefixe FROM disques"), QString(" A"));
    }

    void forcedUpdateAndActorNames()
    {
        m_c->exec("INSERT INTO config (lastversiondbupdate) VALUES ('11.107');"
                  "INSERT INTO oeu (idoeu) VALUES (1); INSERT INTO ad (idad, nom) VALUES (1, 'Zoé'), (2, 'Abel');"
                  "INSERT INTO copyrightad (idoeu, idad) VALUES (1, 1), (1, 2)");
        ForceDatabaseUpdate(*m_c);
        QCOMPARE(scalar("SELECT lastversiondbupdate FROM config"), QString("11.000"));
        // The names are still absent after the forced update, so the row checked below must come
        // from RefreshActorNames.
        QCOMPARE(scalar("SELECT count(*) FROM nomsad"), QString("0"));
        RefreshActorNames(*m_c);
        // The names are sorted by name and not by key: Abel has idad 2 and comes before Zoé with
        // idad 1.
        QCOMPARE(scalar("SELECT aggname FROM nomsad WHERE idoeu = 1"), QString("Abel, Zoé"));
    }

    void constraintValidation()
    {
        // NOT VALID lets a constraint be added over rows that break it. The row (-1, 2) breaks
        // only "Positive a". That name needs quoting and its table lies in another schema, so the
        // validation has to quote and qualify what it names.
        m_c->exec(
            "CREATE SCHEMA other; CREATE TABLE other.cv (a int, b int); INSERT INTO other.cv VALUES (1, 1), (-1, 2);"
            "ALTER TABLE other.cv ADD CONSTRAINT \"Positive a\" CHECK (a > 0) NOT VALID;"
            "ALTER TABLE other.cv ADD CONSTRAINT c2 CHECK (b > 0) NOT VALID;"
            "ALTER TABLE other.cv ADD CONSTRAINT c3 CHECK (b < 10) NOT VALID;");
        const int before = CountUnvalidatedConstraints(*m_c);
        // At least three and not exactly three, since the fresh schema may bring unvalidated
        // constraints of its own.
        QVERIFY(before >= 3);
        const ConstraintValidationResult r = ValidateConstraints(*m_c);
        // Each constraint counted before ends as validated or failed. One failure must not stop
        // the run: c2 and c3 are validated although "Positive a" fails, and only that one remains
        // unvalidated.
        QCOMPARE(r.validated + r.failed, before);
        QCOMPARE(r.failed, 1);
        QCOMPARE(CountUnvalidatedConstraints(*m_c), 1);
        QCOMPARE(scalar("SELECT conname FROM pg_constraint WHERE NOT convalidated"), QString("Positive a"));
    }

    void bulkImportWritesAllOrNothing()
    {
        TBulkImportStore store(*m_c);
        store.Start("/data/lignes.csv", "");
        QVERIFY(store.isOpen());
        store.Post(1, "{\"A\":\"ligne 1\"}");
        store.Post(2, "{\"A\":\"ligne 2\"}");
        store.Stop(true);
        QVERIFY(!store.isOpen());
        QVERIFY(!m_c->inTransaction());
        // In SQL a NULL operand makes the whole || result NULL, so this also shows that none of
        // the four columns is NULL.
        QCOMPARE(scalar("SELECT itype || '|' || nomfic || '|' || fullfilename || '|' || tabname FROM imports"),
                 QString("BulkImport|/data/lignes.csv|/data/lignes.csv|"));
        QCOMPARE(scalar("SELECT string_agg(rownumber || data, ',' ORDER BY rownumber) FROM bulkdata"),
                 QString("1{\"A\":\"ligne 1\"},2{\"A\":\"ligne 2\"}"));

        // failed while reading: neither the row nor its data
        store.Start("/data/autre.xlsx", "Feuil1");
        store.Post(1, "{}");
        store.Stop(false);
        // Both counts are those of the first import. The same store object can be started again
        // after Stop, and Stop(false) discards only what came since the last Start.
        QCOMPARE(scalar("SELECT count(*) FROM imports"), QString("1"));
        QCOMPARE(scalar("SELECT count(*) FROM bulkdata"), QString("2"));
        QVERIFY(!m_c->inTransaction());

        // a row without an open import is dropped
        store.Post(9, "{}");
        QCOMPARE(scalar("SELECT count(*) FROM bulkdata"), QString("2"));
    }

    void aFailedLoadRollsBackAndRaises()
    {
        // The cast raises an error in the server for text that is not JSON, which gives a load
        // that fails on a chosen row.
        m_c->exec("ALTER TABLE bulkdata ADD CONSTRAINT json_only CHECK (data::json IS NOT NULL)");
        TBulkImportStore store(*m_c);
        store.Start("/data/x.csv", "");
        store.Post(1, "{\"A\":\"x\"}");
        store.Post(2, "not json");
        // The Post calls stand outside this check, so the error has to come out of Stop(true),
        // even though the second row caused it.
        QVERIFY_THROWS_EXCEPTION(db::Error, store.Stop(true));
        QVERIFY(!store.isOpen());
        QVERIFY(!m_c->inTransaction());
        // The valid first row and the record of the import disappear together with the bad row.
        QCOMPARE(scalar("SELECT count(*) FROM imports"), QString("0"));
        QCOMPARE(scalar("SELECT count(*) FROM bulkdata"), QString("0"));
    }

    void controlCharactersReachTheServerAsJson()
    {
        // Every control character a text can hold (the server's texts hold
        // no NUL) and the escaped ones, as the bulk importer writes a row.
        QString text = "tab\tquote\"backslash\\";
        // Adds the 31 characters from 1 to 0x1F. Tab is then in the text twice, once from the
        // literal and once from the loop.
        for (char16_t u = 1; u < 0x20; ++u)
            text += QChar(u);
        TBulkImportStore store(*m_c);
        store.Start("/data/c.csv", "");
        // Only the value is escaped. The quotes and braces around it are JSON syntax and have to
        // reach the server as they are.
        store.Post(1, "{\"titre\":\"" + JsonEscape(text) + "\"}");
        store.Stop(true);
        // The ->> operator decodes the JSON string, so equality covers the whole way: escaping,
        // loading and the server's own parsing.
        QCOMPARE(scalar("SELECT data::json->>'titre' FROM bulkdata"), text);
        QCOMPARE(scalar("SELECT json_typeof(data::json) FROM bulkdata"), QString("object"));
    }
};

VESK_TEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
