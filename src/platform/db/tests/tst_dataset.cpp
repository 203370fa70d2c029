#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QSignalSpy>

using namespace vesk;
using namespace vesk::db;

// The edit cycle of an in-memory table, then the same cycle against the
// server through a query with an updating table.
class TestDataSet : public QObject {
    Q_OBJECT

    static void fill(MemTable& t)
    {
        t.addField("id", FieldType::Integer, 0, true);
        t.addField("name", FieldType::String, 50);
        t.addField("amount", FieldType::Float);
        t.open();
        t.appendRow({1, "Alpha", 1.5});
        t.appendRow({2, "beta", QVariant()});
        t.appendRow({"3", "Gamma", "2.25"}); // converted to the field types
    }

private Q_SLOTS:
    void navigation()
    {
        MemTable t;
        fill(t);
        QCOMPARE(t.rowCount(), 3);
        QStringList seen;
        for (t.first(); !t.eof(); t.next())
            seen << t.text("name");
        QCOMPARE(seen, (QStringList{"Alpha", "beta", "Gamma"}));
        QCOMPARE(t.recNo(), 2);
        t.next();
        QVERIFY(t.eof());
        QCOMPARE(t.recNo(), 2);
        QCOMPARE(t.value("id"), QVariant(3));
        QCOMPARE(t.value("AMOUNT"), QVariant(2.25));
        QVERIFY(t.locate({"name"}, {"BETA"}, true));
        QCOMPARE(t.recNo(), 1);
        QVERIFY(t.isNull("amount"));
        QVERIFY(!t.locate({"name"}, {"BETA"}, false));
        QVERIFY_THROWS_EXCEPTION(Error, t.value("nosuch"));
    }

    // A row read where there is none (the row of an empty selection, -1)
    // fails with a sentence, not the standard library's range text.
    void rowOutsideTheRows()
    {
        MemTable t;
        fill(t);
        for (int row : {-1, 3}) {
            try {
                t.valueAt(row, 0);
                QFAIL("no failure");
            } catch (const Error& e) {
                QCOMPARE(e.message(),
                         row < 0 ? QString("Aucune ligne n'est sélectionnée.") : QString("La ligne n°4 n'existe pas."));
            }
        }
        QCOMPARE(t.valueAt(2, 1), QVariant("Gamma"));
    }

    // The rows of a table under one key, copied with the fields' types and
    // sizes: only exact matches, none for a key no row holds.
    void copyRowsUnderAKey()
    {
        MemTable t;
        fill(t);
        t.appendRow({4, "Delta", 2.25});
        const struct {
            const char* field;
            QVariant key;
            QStringList names;
        } cases[] = {{"amount", 2.25, {"Gamma", "Delta"}},
                     {"name", QString("beta"), {"beta"}},
                     {"name", QString("BETA"), {}},
                     {"id", 9, {}}};
        for (const auto& c : cases) {
            MemTable rows;
            copyRowsWhere(t, t.fieldNo(c.field), c.key, rows);
            QVERIFY(rows.isActive());
            QCOMPARE(rows.fieldCount(), 3);
            QCOMPARE(rows.field(1).type, FieldType::String);
            QCOMPARE(rows.field(1).size, 50);
            QStringList names;
            for (int r = 0; r < rows.rowCount(); ++r)
                names << rows.valueAt(r, "name").toString();
            QCOMPARE(names, c.names);
        }
        MemTable rows;
        copyRowsWhere(t, t.fieldNo("amount"), 2.25, rows);
        QCOMPARE(rows.valueAt(0, "id"), QVariant(3));
        QCOMPARE(rows.valueAt(1, "id"), QVariant(4));
        QCOMPARE(rows.valueAt(1, "amount"), QVariant(2.25));
    }

    // A field the owner requires, whatever the field says of itself.
    void requiredByName()
    {
        MemTable t;
        fill(t);
        t.setRequired({QStringLiteral("NAME")});
        t.first();
        t.edit();
        t.setValue("name", QVariant());
        QVERIFY_THROWS_EXCEPTION(Error, t.post());
        QCOMPARE(t.state(), DataSet::State::Edit);
        t.setValue("name", "Back");
        t.post();
        QCOMPARE(t.text("name"), QString("Back"));
    }

    void editStates()
    {
        MemTable t;
        fill(t);
        QSignalSpy states(&t, &DataSet::stateChanged);
        QVERIFY_THROWS_EXCEPTION(Error, t.setValue("name", "x")); // not editing
        t.first();
        t.edit();
        QCOMPARE(t.state(), DataSet::State::Edit);
        t.setValue("name", "Changed");
        t.cancel();
        QCOMPARE(t.text("name"), QString("Alpha"));
        t.edit();
        t.setValue("name", "Changed");
        t.post();
        QCOMPARE(t.text("name"), QString("Changed"));
        t.append();
        QCOMPARE(t.state(), DataSet::State::Insert);
        t.setValue("name", "no id");
        QVERIFY_THROWS_EXCEPTION(Error, t.post()); // required field left empty
        QCOMPARE(t.state(), DataSet::State::Insert);
        t.setValue("id", 4);
        t.post();
        QCOMPARE(t.rowCount(), 4);
        QCOMPARE(t.recNo(), 3);
        // Moving away from a modified row posts it, as a form would.
        t.first();
        t.edit();
        t.setValue("amount", 9.0);
        t.next();
        QCOMPARE(t.valueAt(0, 2), QVariant(9.0));
        t.deleteRecord();
        QCOMPARE(t.rowCount(), 3);
        QCOMPARE(t.text("name"), QString("Gamma"));
        QVERIFY(states.count() >= 6);
    }

    void queryWritesBack()
    {
        test::FreshDatabase fresh;
        auto c = fresh.connect();
        c->exec("CREATE TABLE oeu_t (idoeu serial PRIMARY KEY, titre text NOT NULL, duree int, "
                "created timestamp DEFAULT now())");
        c->exec("INSERT INTO oeu_t (titre, duree) VALUES ('Un', 60), ('Deux', 120)");

        Query q(*c, "SELECT o.*, length(o.titre) AS len FROM oeu_t o ORDER BY idoeu");
        q.setUpdateTable("oeu_t"); // the primary key identifies the rows
        q.open();
        QCOMPARE(q.rowCount(), 2);

        q.append();
        q.setValue("titre", "Trois");
        q.post(); // the server's defaults come back: new key and creation time
        QCOMPARE(q.value("idoeu"), QVariant(3));
        QVERIFY(!q.value("created").isNull());

        q.first();
        q.edit();
        q.setValue("duree", 61);
        q.post();
        QCOMPARE(c->exec("SELECT duree FROM oeu_t WHERE idoeu=1").text(0, 0), QString("61"));

        // A refused change leaves the row as it was, still being edited.
        q.edit();
        q.setValue("titre", QVariant(QMetaType::fromType<QString>()));
        QVERIFY_THROWS_EXCEPTION(Error, q.post());
        QCOMPARE(q.state(), DataSet::State::Edit);
        q.cancel();
        QCOMPARE(q.text("titre"), QString("Un"));

        q.moveTo(1);
        q.deleteRecord();
        QCOMPARE(c->exec("SELECT string_agg(titre, ',' ORDER BY idoeu) FROM oeu_t").text(0, 0), QString("Un,Trois"));

        c->exec("UPDATE oeu_t SET titre='Trois bis' WHERE idoeu=3");
        q.moveTo(1);
        q.refresh();
        QCOMPARE(q.value("idoeu"), QVariant(3));
        QCOMPARE(q.text("titre"), QString("Trois bis"));

        Query ro(*c, "SELECT 1 AS x");
        ro.open();
        ro.edit();
        ro.setValue("x", 2);
        QVERIFY_THROWS_EXCEPTION(Error, ro.post());
    }

    void masterDetail()
    {
        test::FreshDatabase fresh;
        auto c = fresh.connect();
        c->exec("CREATE TABLE m (id int PRIMARY KEY); CREATE TABLE d (mid int, v text);"
                "INSERT INTO m VALUES (1), (2); INSERT INTO d VALUES (1,'a'), (1,'b'), (2,'c')");
        Query master(*c, "SELECT id FROM m ORDER BY id");
        Query detail(*c, "SELECT v FROM d WHERE mid = :mid ORDER BY v");
        detail.setMaster(&master, {"mid"}, {"id"});
        master.open();
        QCOMPARE(detail.rowCount(), 2);
        master.next();
        QCOMPARE(detail.rowCount(), 1);
        QCOMPARE(detail.text("v"), QString("c"));
    }

    // A detail row being edited when the master moves is posted under the
    // master it belongs to; refused, it stays in edit on its rows and the
    // detail follows once the edit is put right. Staying on the master's
    // row (a cancel, a post) re-reads nothing.
    void masterMovesWithAPendingDetailEdit()
    {
        test::FreshDatabase fresh;
        auto c = fresh.connect();
        c->exec("CREATE TABLE m (id int PRIMARY KEY, name text); "
                "CREATE TABLE d (id serial PRIMARY KEY, mid int, v text CHECK (v <> 'refused'));"
                "INSERT INTO m VALUES (1, 'one'), (2, 'two'); INSERT INTO d (mid, v) VALUES (1,'a'), (2,'c')");
        Query master(*c, "SELECT id, name FROM m ORDER BY id");
        master.setUpdateTable("m", {"id"});
        Query detail(*c, "SELECT id, mid, v FROM d WHERE mid = :mid ORDER BY id");
        detail.setUpdateTable("d", {"id"});
        detail.setMaster(&master, {"mid"}, {"id"});
        QStringList failures;
        detail.setMasterFailureHandler([&failures](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const Error& error) {
                failures << error.message();
            }
        });
        master.open();
        auto rows = [&c] { return c->exec("SELECT string_agg(mid || v, ',' ORDER BY id) FROM d").text(0, 0); };

        // an edit, then an insert, each posted as the master moves on
        detail.edit();
        detail.setValue("v", "a2");
        master.next();
        QCOMPARE(rows(), QString("1a2,2c"));
        QCOMPARE(detail.text("v"), QString("c"));
        detail.append();
        detail.setValue("mid", 2);
        detail.setValue("v", "d");
        master.prior();
        QCOMPARE(rows(), QString("1a2,2c,2d"));
        QCOMPARE(detail.rowCount(), 1);
        // a row inserted and left blank is simply dropped
        detail.append();
        master.next();
        QCOMPARE(rows(), QString("1a2,2c,2d"));

        // the master's own edit cancelled: the detail's edit stays put
        detail.edit();
        detail.setValue("v", "c2");
        master.edit();
        master.setValue("name", "deux");
        master.cancel();
        QCOMPARE(detail.state(), DataSet::State::Edit);
        QCOMPARE(detail.text("v"), QString("c2"));
        detail.post();

        // refused: kept, reported, and followed once it is put right
        detail.edit();
        detail.setValue("v", "refused");
        master.prior();
        QCOMPARE(failures.size(), 1);
        QCOMPARE(detail.state(), DataSet::State::Edit);
        QCOMPARE(detail.text("v"), QString("refused"));
        QCOMPARE(detail.value("mid"), QVariant(2));
        detail.setValue("v", "c3");
        detail.post();
        QCOMPARE(rows(), QString("1a2,2c3,2d"));
        QCOMPARE(detail.rowCount(), 1);
        QCOMPARE(detail.text("v"), QString("a2")); // now the rows of master 1
    }
};

VESK_TEST_MAIN(TestDataSet)
#include "tst_dataset.moc"
