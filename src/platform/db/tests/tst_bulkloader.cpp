/*
 * Loads rows through BulkLoader into a real table and reads them back with plain queries. The
 * tests cover the choice of columns, loads by field name, row by row and from rows encoded ahead,
 * and what is left after a failed or abandoned load. Each test gets its own database and
 * connection from init(), so row counts and serial values start afresh.
 */
#include "platform/db/BulkLoader.h"
#include "platform/db/MemTable.h"
#include "platform/db/Transaction.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QDate>

using namespace vesk;
using namespace vesk::db;

class TestBulkLoader : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after m_db so that it is destroyed first; cleanup() keeps the same order, closing
    // the connection before the database goes.
    std::unique_ptr<Connection> m_c;

    QString count(const QString& table) { return m_c->exec("SELECT count(*) FROM " + table).text(0, 0); }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_c = m_db->connect();
        // The table has one column for each case the loader must tell apart: a serial key, a
        // serial outside the key, a required column and a generated one, which the server lets
        // nobody write.
        m_c->exec("CREATE TABLE rights_t (idright serial PRIMARY KEY, idoeu int NOT NULL, titre text, "
                  "montant float8, jour date, ok boolean, seq serial, "
                  "double_montant float8 GENERATED ALWAYS AS (montant * 2) STORED)");
    }
    void cleanup()
    {
        m_c.reset();
        m_db.reset();
    }

    void columnsAreTheTableMinusItsSerialKey()
    {
        // The mixed case checks that the name is folded to the table's lower-case one.
        BulkLoader l(*m_c, "Rights_T");
        l.readColumnsFromTable();
        // The key goes, a serial column outside the key stays, a generated one goes.
        QCOMPARE(l.columns(), (QStringList{"idoeu", "titre", "montant", "jour", "ok", "seq"}));
    }

    void loadsADataSetByName()
    {
        MemTable t;
        // The fields differ from the table in order and in case, and "unrelated" has no column
        // there, so the load can only succeed by matching names.
        t.addField("TITRE", FieldType::String);
        t.addField("idoeu", FieldType::Integer);
        t.addField("montant", FieldType::Float);
        t.addField("jour", FieldType::Date);
        t.addField("ok", FieldType::Boolean);
        t.addField("unrelated", FieldType::String);
        t.open();
        t.appendRow({"tab\there\nnew line \\ back", 1, 0.1, QDate(2024, 2, 29), true, "x"});
        // The invalid QVariants must arrive as NULL, while false must stay a value.
        t.appendRow({QVariant(), 2, QVariant(), QVariant(), false, "y"});
        BulkLoader l(*m_c, "rights_t");
        QCOMPARE(l.load(t), qint64(2));
        const Result r = m_c->exec("SELECT titre, idoeu, montant, jour, ok, seq FROM rights_t ORDER BY idoeu");
        QCOMPARE(r.text(0, 0), QString("tab\there\nnew line \\ back"));
        QCOMPARE(r.value(0, 2).toDouble(), 0.1);
        QCOMPARE(r.value(0, 3).toDate(), QDate(2024, 2, 29));
        QCOMPARE(r.value(0, 4), QVariant(true));
        QVERIFY(r.isNull(1, 0));
        QVERIFY(r.isNull(1, 2));
        QCOMPARE(r.text(1, 5), QString("2")); // the serial default applied
    }

    void hundredThousandRows()
    {
        BulkLoader l(*m_c, "rights_t", 65536);
        l.setColumns({"idoeu", "titre", "montant"});
        // The ids run from 0 to 99999, so their sum is 99999 * 100000 / 2 = 4999950000. A lost or
        // doubled row with a non-zero id would change it.
        for (int i = 0; i < 100000; ++i)
            l.addRow({i, QString("Titre %1").arg(i), i * 0.5});
        QCOMPARE(l.finish(), qint64(100000));
        QCOMPARE(count("rights_t"), QString("100000"));
        QCOMPARE(m_c->exec("SELECT sum(idoeu)::text, sum(montant)::text FROM rights_t").text(0, 0),
                 QString("4999950000"));
    }

    void failureInTheMiddleLeavesNothing()
    {
        BulkLoader l(*m_c, "rights_t", 4096);
        l.setColumns({"idoeu", "titre"});
        // These calls stand outside the try block, so the server's refusal of row 15000 is
        // expected to surface in finish() and not here.
        for (int i = 0; i < 20000; ++i)
            l.addRow({i == 15000 ? QVariant() : QVariant(i), "row"}); // idoeu is NOT NULL
        try {
            l.finish();
            QFAIL("the load went through");
        } catch (const Error& e) {
            // 23502 is the server's code for a NULL in a NOT NULL column.
            QCOMPARE(e.sqlState(), QString("23502"));
            QVERIFY(e.statement().startsWith("COPY \"rights_t\""));
        }
        QCOMPARE(count("rights_t"), QString("0"));
        // The connection is usable at once.
        QCOMPARE(m_c->exec("SELECT 1").text(0, 0), QString("1"));
    }

    void abandonedLoadInsideATransaction()
    {
        {
            TransactionGuard g(*m_c);
            m_c->exec("INSERT INTO rights_t (idoeu) VALUES (-1)");
            // Declared after the guard, so it is destroyed before it: the COPY has to end before
            // the guard can send its rollback on the same connection.
            BulkLoader l(*m_c, "rights_t");
            l.setColumns({"idoeu"});
            l.addRow({1});
            l.addRow({2});
            // Leaving the scope without finish(): the loader abandons its
            // COPY and the guard rolls everything back.
        }
        QCOMPARE(count("rights_t"), QString("0"));
        QVERIFY(!m_c->inTransaction());
    }

    void textsAsTheServerStoresThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QString("Titre 12");
        QTest::newRow("empty") << QString("");
        QTest::newRow("escapes") << QString("a\\b\tc\nd\re\\N");
        QTest::newRow("latin") << QString("Œuvre n° 3 de l'été, ÿ");
        QTest::newRow("three bytes") << QString("€ ‰ 한국어 ﷼ \uFFFD");
        QTest::newRow("pair") << QString("note 𝄞 and 😀");
        // Half of a surrogate pair has no UTF-8 form of its own. The test expects whatever Qt's
        // own conversion makes of it.
        QTest::newRow("lone high") << QString("x") + QChar(0xD834) + QString("y");
        QTest::newRow("lone low at end") << QString("x") + QChar(0xDD1E);
        // 0x80 and 0x7FF are the first and last characters of two bytes in UTF-8, and 0x800 is the
        // first of three.
        QTest::newRow("control") << QString("\x01\x1f\x7f") + QChar(0x80) + QChar(0x7FF) + QChar(0x800);
    }
    void textsAsTheServerStoresThem()
    {
        QFETCH(QString, text);
        // A row made ahead by encodeRow() is the text addRow() sends.
        QByteArray encoded;
        // Three values for a width of 4: the missing last one must be written as \N, the NULL of
        // the COPY text format.
        BulkLoader::encodeRow(encoded, {1, text, 2.5}, 4, "rights_t");
        QByteArray escaped = text.toUtf8();
        // The backslash is replaced first, or those added for tab, newline and return would be
        // doubled.
        escaped.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r");
        QCOMPARE(encoded, "1\t" + escaped + "\t2.5\t\\N\n");
        BulkLoader l(*m_c, "rights_t");
        l.setColumns({"idoeu", "titre", "montant", "jour"});
        l.addEncoded(encoded, 1);
        l.addRow({2, text, 2.5});
        QCOMPARE(l.finish(), qint64(2));
        const Result r = m_c->exec("SELECT titre, montant, jour FROM rights_t ORDER BY idoeu");
        QCOMPARE(r.rowCount(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(r.text(i, 0), QString::fromUtf8(text.toUtf8()));
            QCOMPARE(r.value(i, 1).toDouble(), 2.5);
            QVERIFY(r.isNull(i, 2));
        }
    }

    void encodedRowsAroundTheBuffer()
    {
        // Chunks smaller and larger than the loader's buffer, in one COPY.
        BulkLoader l(*m_c, "rights_t", 4096);
        l.setColumns({"idoeu", "titre"});
        int next = 0;
        // With the format checked above, the 300 rows (ids 13 to 312) make 4026 bytes, just under
        // the buffer of 4096, and the 1000 rows make 14634. The empty chunk must change nothing.
        for (int rows : {1, 10, 300, 2, 1000, 0, 5}) {
            QByteArray chunk;
            for (int i = 0; i < rows; ++i, ++next)
                BulkLoader::encodeRow(chunk, {next, QString("Titre %1").arg(next)}, 2, "rights_t");
            l.addEncoded(chunk, rows);
            // A single row after each chunk mixes both ways of adding. The chunks hold 1318 rows
            // and these add 7, so next ends at 1325.
            l.addRow({next, QString("Titre %1").arg(next)});
            ++next;
        }
        QCOMPARE(l.finish(), qint64(next));
        QCOMPARE(l.rowsSent(), qint64(next));
        // The filtered count compares each title with its own id, which shows rows cut or joined
        // at a buffer's edge even where the totals agree.
        const Result r = m_c->exec("SELECT count(*), sum(idoeu), "
                                   "count(*) FILTER (WHERE titre = 'Titre ' || idoeu) FROM rights_t");
        QCOMPARE(r.text(0, 0), QString::number(next));
        QCOMPARE(r.text(0, 1), QString::number(qint64(next) * (next - 1) / 2));
        QCOMPARE(r.text(0, 2), QString::number(next));
    }

    void unknownTableIsAClearError()
    {
        // The whole text has to be taken as one table name. That table does not exist, hence the
        // error, and the count below shows that rights_t is still there.
        BulkLoader l(*m_c, "x; DROP TABLE rights_t");
        QVERIFY_THROWS_EXCEPTION(Error, l.readColumnsFromTable());
        QCOMPARE(count("rights_t"), QString("0"));
    }
};

VESK_TEST_MAIN(TestBulkLoader)
#include "tst_bulkloader.moc"
