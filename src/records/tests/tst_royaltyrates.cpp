// Royalty rates on a real database: the holder's default rates applied to
// an edited row, the colours of the footer totals and the weighted totals
// (tables of cases with their boundaries), the contract view of a work in
// groups, the copy from the contracts and the duplicate of a row, each in
// one transaction.
#include "records/RoyaltyRates.h"

#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

using namespace vesk;

// The enum travels through the data table as a typed cell that QFETCH reads back, so Qt's
// meta-type system has to know it. The macro must stand outside any namespace, hence the qualified
// name.
Q_DECLARE_METATYPE(vesk::RateTotalColour)

class TestRoyaltyRates : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after m_db, so it is destroyed first: the connection closes while the database
    // object still exists.
    std::unique_ptr<db::Connection> m_conn;

    // Reads the first column of the first row as text, so a check can compare a whole result with
    // one string.
    QString scalar(const QString& sql) { return m_conn->exec(sql).text(0, 0); }
    // The statement must end in RETURNING with the key, or be a SELECT of one; text that is not a
    // number would come back as 0.
    int insert(const QString& sql) { return scalar(sql).toInt(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_conn = m_db->connect();
    }

    // The colour depends on the distance from 100: none is ordinary, up to and including 1 is
    // orange, and more is red, on both sides alike.
    void colour_data()
    {
        QTest::addColumn<QVariant>("total");
        QTest::addColumn<RateTotalColour>("colour");
        QTest::newRow("100") << QVariant(100.0) << RateTotalColour::Ordinary;
        // A null total is not a total of 0: with nothing to add up there is nothing to flag,
        // whereas 0.0 below is 100 away and red.
        QTest::newRow("empty") << QVariant() << RateTotalColour::Ordinary;
        QTest::newRow("100.5") << QVariant(100.5) << RateTotalColour::Orange;
        QTest::newRow("99.5") << QVariant(99.5) << RateTotalColour::Orange;
        QTest::newRow("101: at most 1 away") << QVariant(101.0) << RateTotalColour::Orange;
        QTest::newRow("99: at most 1 away") << QVariant(99.0) << RateTotalColour::Orange;
        // A difference of only 0.0001 must still show, so any tolerance for rounding noise has to
        // be smaller than that.
        QTest::newRow("100.0001") << QVariant(100.0001) << RateTotalColour::Orange;
        QTest::newRow("101.01") << QVariant(101.01) << RateTotalColour::Red;
        QTest::newRow("98.9") << QVariant(98.9) << RateTotalColour::Red;
        QTest::newRow("0") << QVariant(0.0) << RateTotalColour::Red;
        // This variant holds an int, so the total has to be converted and not expected to be a
        // double.
        QTest::newRow("200") << QVariant(200) << RateTotalColour::Red;
    }
    void colour()
    {
        QFETCH(QVariant, total);
        QFETCH(RateTotalColour, colour);
        QCOMPARE(RateTotalColourOf(total), colour);
    }

    // Each case gives the plain sum of the rates and the sum of rate * base / 100 over the same
    // rows.
    void totals_data()
    {
        // rows as rate/base pairs, "-" for an empty value
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QVariant>("sum");
        QTest::addColumn<QVariant>("weighted");
        QTest::newRow("base 50, rate 80 counts 40") << QStringList{"80/50"} << QVariant(80.0) << QVariant(40.0);
        // 80 * 50 / 100 + 60 * 100 / 100 = 40 + 60 = 100, while the plain sum is 140.
        QTest::newRow("two rows") << QStringList{"80/50", "60/100"} << QVariant(140.0) << QVariant(100.0);
        // The row without a base adds nothing to the weighted total but still adds its 80 to the
        // plain one: 80 + 50 = 130 against 0 + 50 = 50.
        QTest::newRow("empty base counts 0") << QStringList{"80/-", "50/100"} << QVariant(130.0) << QVariant(50.0);
        QTest::newRow("empty rate counts 0") << QStringList{"-/100", "50/100"} << QVariant(50.0) << QVariant(50.0);
        // Bases alone do not make a total: both results stay null, not 0, until at least one row
        // has a rate.
        QTest::newRow("no rate at all: empty") << QStringList{"-/100", "-/50"} << QVariant() << QVariant();
        QTest::newRow("no row: empty") << QStringList{} << QVariant() << QVariant();
        // The base is not capped at 100: 50 * 200 / 100 = 100, so a weighted total can exceed the
        // plain one.
        QTest::newRow("base above 100") << QStringList{"50/200"} << QVariant(50.0) << QVariant(100.0);
    }
    void totals()
    {
        QFETCH(QStringList, rows);
        QFETCH(QVariant, sum);
        QFETCH(QVariant, weighted);
        // The totals are computed from an in-memory table, so these cases neither read nor write
        // the database.
        db::MemTable t;
        t.addField("qpdep", db::FieldType::Float);
        t.addField("baseredevance", db::FieldType::Float);
        t.open();
        for (const QString& r : rows) {
            const QStringList p = r.split(u'/');
            // "-" becomes a null variant and not 0, which keeps an empty cell distinct from a rate
            // of zero.
            auto v = [](const QString& s) { return s == u"-" ? QVariant() : QVariant(s.toDouble()); };
            t.appendRow({v(p[0]), v(p[1])});
        }
        const QVariant s = RateTotal(t, "qpdep"), w = WeightedRateTotal(t, "qpdep");
        QCOMPARE(s.isNull(), sum.isNull());
        QCOMPARE(w.isNull(), weighted.isNull());
        if (!sum.isNull())
            QCOMPARE(s.toDouble(), sum.toDouble());
        if (!weighted.isNull())
            QCOMPARE(w.toDouble(), weighted.toDouble());
    }

    void holderDefaults()
    {
        const int withDefaults = insert("INSERT INTO ad (nom) VALUES ('Avec') RETURNING idad");
        const int without = insert("INSERT INTO ad (nom) VALUES ('Sans') RETURNING idad");
        // The defaults sit in the same table as the rates of works, in a row with a holder but no
        // work. Its base of 40 and split value of 2 are there to show below that neither is
        // carried over.
        m_conn->exec(QStringLiteral("INSERT INTO royaltiesad (idad, qpdep, qpdrm, qpphono, qpmaster, baseredevance, "
                                    "copyrightratesforsplit) VALUES (%1, 10, NULL, 30, 5, 40, 2)")
                         .arg(withDefaults));
        const int w = insert("INSERT INTO oeu (titrelong) VALUES ('R') RETURNING idoeu");
        db::Query rates(*m_conn, WorkRatesSql());
        rates.setUpdateTable("royaltiesad", {"idroyalty"});
        rates.setParam("idoeu", w);
        rates.open();
        // The row is only appended in the data set; nothing reaches the table, since the test ends
        // with cancel().
        rates.append();
        rates.setValue("idoeu", w);
        // The typed values differ from the defaults, so each check below can tell a kept value
        // from a replaced one.
        rates.setValue("qpdrm", 77.0);
        rates.setValue("qpdep", 66.0);
        rates.setValue("baseredevance", 90.0);
        // a holder without defaults leaves what was typed
        QVERIFY(!ApplyHolderDefaultRates(*m_conn, without, rates));
        QCOMPARE(rates.value("qpdrm").toDouble(), 77.0);
        // The result tells whether defaults were found. When they were, the holder's key is
        // written to the row along with the rates.
        QVERIFY(ApplyHolderDefaultRates(*m_conn, withDefaults, rates));
        QCOMPARE(rates.value("idad").toInt(), withDefaults);
        QCOMPARE(rates.value("qpdep").toDouble(), 10.0);
        QVERIFY(rates.isNull("qpdrm")); // an empty default clears the rate
        QCOMPARE(rates.value("qpphono").toDouble(), 30.0);
        QCOMPARE(rates.value("qpmaster").toDouble(), 5.0);
        QCOMPARE(rates.value("baseredevance").toDouble(), 90.0); // the base is not a rate
        // The defaults hold 2 here, yet the edited row stays empty: only the listed rate columns
        // are copied.
        QVERIFY(rates.isNull("copyrightratesforsplit"));
        QVERIFY(rates.isEditing()); // not posted
        rates.cancel();
        // Pins the size of the column list, so adding or dropping a rate column has to be matched
        // here.
        QCOMPARE(HolderDefaultRateColumns.size(), 22);
    }

    void contractViewCopyAndDuplicate()
    {
        const int holder = insert("INSERT INTO ad (nom) VALUES ('Parolier') RETURNING idad");
        const int w = insert("INSERT INTO oeu (titrelong) VALUES ('Groupée') RETURNING idoeu");
        int groups[2];
        // Builds one contract with one group per level and puts the work in both groups. The
        // contract rates are level * 10, so 10 comes from level 1 and 20 from level 2.
        for (int level = 1; level <= 2; ++level) {
            const int c = insert(QStringLiteral("INSERT INTO contrats (libelle, etage) VALUES ('Contrat %1', %1) "
                                                "RETURNING idcontrat")
                                     .arg(level));
            groups[level - 1] = insert(QStringLiteral("INSERT INTO groupes (nom, idcontrat) VALUES ('G%1', %2) "
                                                      "RETURNING idgroupe")
                                           .arg(level)
                                           .arg(c));
            m_conn->exec(QStringLiteral("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (%1, %2)")
                             .arg(groups[level - 1])
                             .arg(w));
            // A contract's rate row has idcontrat but no idoeu, which is how the checks below tell
            // it from a row copied to the work.
            m_conn->exec(QStringLiteral("INSERT INTO royaltiesad (idcontrat, idad, qpdep) VALUES (%1, %2, %3)")
                             .arg(c)
                             .arg(holder)
                             .arg(level * 10));
        }
        // the contract view shows the highest level only
        db::Query view(*m_conn, ContractRatesSql());
        view.setParam("idoeu", w);
        view.open();
        QCOMPARE(view.rowCount(), 1);
        QCOMPARE(view.text("nomcontrat"), QString("Contrat 2"));
        QCOMPARE(view.value("qpdep").toDouble(), 20.0);

        // the copy takes the rates of both levels
        QCOMPARE(CopyRatesFromContracts(*m_conn, w), 2);
        // count(idcontrat) skips nulls, so the 0 after the bar proves that the copied rows belong
        // to the work alone and kept no link to their contracts.
        QCOMPARE(scalar(QStringLiteral("SELECT string_agg(qpdep::text, ',' ORDER BY qpdep) || '|' || count(idcontrat) "
                                       "FROM royaltiesad WHERE idoeu=%1")
                            .arg(w)),
                 QString("10,20|0"));

        const int one = insert(QStringLiteral("SELECT min(idroyalty) FROM royaltiesad WHERE idoeu=%1").arg(w));
        const int copy = DuplicateRateRow(*m_conn, one);
        QVERIFY(copy != one);
        // The self join yields 1 only if each compared column is equal and not null in both rows.
        // The creation time is among them, so this duplicate keeps that of its source.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM royaltiesad a JOIN royaltiesad b ON b.idroyalty=%2 "
                                       "WHERE a.idroyalty=%1 AND a.idoeu=b.idoeu AND a.idad=b.idad AND a.qpdep=b.qpdep "
                                       "AND a.created=b.created")
                            .arg(one)
                            .arg(copy)),
                 QString("1")); // only the key differs
        // No row has this key, so the duplicate must throw, and the check after it shows that no
        // transaction is left open.
        QVERIFY_THROWS_EXCEPTION(db::Error, DuplicateRateRow(*m_conn, 987654));
        QVERIFY(!m_conn->inTransaction());
    }

    void failedCopyCopiesNothing()
    {
        const int w = insert("INSERT INTO oeu (titrelong) VALUES ('Refus') RETURNING idoeu");
        const int c = insert("INSERT INTO contrats (libelle) VALUES ('C') RETURNING idcontrat");
        const int g =
            insert(QStringLiteral("INSERT INTO groupes (nom, idcontrat) VALUES ('G', %1) RETURNING idgroupe").arg(c));
        // The work reaches the contract's rates only through its group, so without this link there
        // would be nothing to copy.
        m_conn->exec(QStringLiteral("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (%1, %2)").arg(g).arg(w));
        // the second row copied breaks a rule of the table: the first goes too
        m_conn->exec(QStringLiteral("INSERT INTO royaltiesad (idcontrat, qpdep) VALUES (%1, 1), (%1, 2)").arg(c));
        // The trigger is created after the contract's own rows and tests idoeu as well, so it
        // refuses only the copy with rate 2. The function lives in pg_temp and goes with the
        // session.
        m_conn->exec(QStringLiteral(
            "CREATE FUNCTION pg_temp.refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF NEW.qpdep = 2 AND NEW.idoeu IS NOT NULL THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$; "
            "CREATE TRIGGER refuse BEFORE INSERT ON royaltiesad FOR EACH ROW EXECUTE FUNCTION pg_temp.refuse()"));
        QVERIFY_THROWS_EXCEPTION(db::Error, CopyRatesFromContracts(*m_conn, w));
        m_conn->exec("DROP TRIGGER refuse ON royaltiesad");
        // Zero rows, not one: the copy with rate 1, which the trigger lets through, must not
        // survive the failure of the other.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM royaltiesad WHERE idoeu=%1").arg(w)), QString("0"));
    }
};

// The .moc file included next holds the meta-object code of a Q_OBJECT class defined in a .cpp;
// without it the test would not link.
VESK_TEST_MAIN(TestRoyaltyRates)
#include "tst_royaltyrates.moc"
