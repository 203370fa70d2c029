// The share chain's rules on a real database: the colour of its totals,
// duplicating and splitting a row (a failed split changes nothing), and a
// holder created from a typed name.
#include "records/ShareChain.h"

#include "platform/db/Query.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

using namespace vesk;

// The tests share one database, one work and one holder, and rows added by one test stay for the
// next. Checks therefore go by the keys a test has just created or compare a state before and
// after.
class TestShareChain : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    std::unique_ptr<db::Connection> m_conn;
    // Keys of the shared work and holder, 0 until initTestCase() has inserted them; row() depends
    // on both.
    int m_work = 0, m_holder = 0;

    QString scalar(const QString& sql) { return m_conn->exec(sql).text(0, 0); }
    // Adds a chain row with the same share in all ten share columns and returns its key. The
    // import and parent values 7 and 99 are there so that a duplicate can be checked for carrying
    // them over.
    int row(double share, const QString& letter = QStringLiteral("A"))
    {
        db::Query q(
            *m_conn,
            QStringLiteral(
                "INSERT INTO copyrightad (idoeu, idad, role, lettrage, idimport, parent, qpdepsacem, qpdrmsacem, "
                "qpphonosacem, "
                "mechowned, perfowned, syncowned, mechcoll, perfcoll, synccoll, qpspecialsplitrate) "
                "VALUES (:w, :a, 'CA', :l, 7, 99, :s, :s, :s, :s, :s, :s, :s, :s, :s, :s) RETURNING idcopyright"));
        q.setParam("w", m_work);
        q.setParam("a", m_holder);
        q.setParam("l", letter);
        q.setParam("s", share);
        // The insert is opened like a query because RETURNING yields a row, from which the new key
        // is read.
        q.open();
        return q.value(0).toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_conn = m_db->connect();
        m_work = scalar("INSERT INTO oeu (titrelong) VALUES ('Chanson') RETURNING idoeu").toInt();
        m_holder = scalar("INSERT INTO ad (nom) VALUES ('Dupont') RETURNING idad").toInt();
    }

    // Unlike the royalty totals there is no middle colour: a total is either 100, or empty, or
    // wrong.
    void totalColour_data()
    {
        QTest::addColumn<QVariant>("total");
        QTest::addColumn<bool>("red");
        QTest::newRow("exactly 100") << QVariant(100.0) << false;
        QTest::newRow("100 as an integer") << QVariant(100) << false;
        QTest::newRow("99.99") << QVariant(99.99) << true;
        QTest::newRow("100.01") << QVariant(100.01) << true;
        QTest::newRow("nothing but 0") << QVariant(0.0) << true;
        QTest::newRow("over 100") << QVariant(200.0) << true;
        // An empty sum comes in two forms, a variant without a type and a null one typed as
        // double. Both must count as nothing to flag and not as 0, which is red.
        QTest::newRow("empty sum") << QVariant() << false;
        QTest::newRow("null double") << QVariant(QMetaType::fromType<double>()) << false;
        // Added as doubles these shares may miss 100 by a tiny rounding error, so an exact
        // comparison would not do. The next case sets the limit: 0.0001 short is already wrong.
        QTest::newRow("floating-point noise of 100") << QVariant(16.67 + 16.67 + 16.66 + 50.0) << false;
        QTest::newRow("below 100 by 0.0001") << QVariant(99.9999) << true;
    }
    void totalColour()
    {
        QFETCH(QVariant, total);
        QFETCH(bool, red);
        QCOMPARE(IsShareTotalWrong(total), red);
    }

    // A contract is shown disabled only when it is not valid and its row is not focused; the focus
    // alone lifts the disabled look.
    void generalContractColour_data()
    {
        QTest::addColumn<QVariant>("valid");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("disabled");
        QTest::newRow("valid") << QVariant(true) << false << false;
        QTest::newRow("valid, focused") << QVariant(true) << true << false;
        QTest::newRow("a holder unknown") << QVariant(false) << false << true;
        QTest::newRow("a holder unknown, focused") << QVariant(false) << true << false;
        // A null variant converts to false, so a missing answer falls on the cautious side.
        QTest::newRow("no answer counts as unknown") << QVariant() << false << true;
    }
    void generalContractColour()
    {
        QFETCH(QVariant, valid);
        QFETCH(bool, focused);
        QFETCH(bool, disabled);
        QCOMPARE(GeneralContractShownDisabled(valid, focused), disabled);
    }

    void generalContractsValidFirst()
    {
        m_conn->exec("INSERT INTO sprd (idsprd, name) VALUES (58, 'SACEM')");
        const int other = scalar("INSERT INTO ad (nom) VALUES ('Cessionnaire') RETURNING idad").toInt();
        // CG-B goes in first and has only a typed name, without a holder key; CG-A points to the
        // shared holder and has no typed name. The query must turn them round.
        m_conn->exec(QStringLiteral("INSERT INTO extcg (code, idsprd, idadcedant, idadcessionnaire, nomced) VALUES "
                                    "('CG-B', 58, NULL, %1, 'Inconnu'), ('CG-A', 58, %2, %1, NULL)")
                         .arg(other)
                         .arg(m_holder));
        db::Query q(*m_conn, GeneralContractsSql());
        q.open();
        QCOMPARE(q.rowCount(), 2);
        // The name comes from the linked holder for CG-A, and from the typed nomced for CG-B,
        // which has no holder to look up.
        QCOMPARE(q.text("code") + q.text("valid") + q.text("nomced"), QString("CG-AtrueDupont"));
        q.next();
        QCOMPARE(q.text("code") + q.text("valid") + q.text("nomced"), QString("CG-BfalseInconnu"));
    }

    void territoriesOfTheChain()
    {
        // The obsolete territory 999 must not appear in the list expected below.
        m_conn->exec("INSERT INTO territoires (tisn, nom, nom_en, isobsolete) VALUES (250, 'France', 'France', false), "
                     "(4, 'Afghanistan', 'Afghanistan', false), (999, 'Ancien', 'Old', true)");
        m_conn->exec("INSERT INTO countrygroups (idcountrygroup, name) VALUES (1000, 'Europe')");
        db::Query q(*m_conn, TerritoriesSql());
        // A column name cannot be a bound parameter, so the language's column is put into the SQL
        // text as a macro before the query is opened.
        q.setMacro("nom", TerritoryNameColumn("fr"));
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next())
            rows << q.text("tisn") + u'=' + q.text("nom");
        // Countries and groups are merged and sorted by name, not by number: 1000 stands between 4
        // and 250. The [G] suffix marks a group.
        QCOMPARE(rows, (QStringList{"4=Afghanistan", "1000=Europe [G]", "250=France"}));
        QCOMPARE(TerritoryNameColumn("en"), QString("nom_en"));
    }

    // The order is part of the contract, not just the content: first, fifth and last are pinned,
    // and they match the column order used in row().
    void shareColumnsFollowShareTypes()
    {
        QCOMPARE(ShareColumns().size(), 10);
        QCOMPARE(ShareColumns().first(), QString("qpdepsacem"));
        QCOMPARE(ShareColumns().at(4), QString("perfowned"));
        QCOMPARE(ShareColumns().last(), QString("qpspecialsplitrate"));
    }

    void duplicateKeepsAllButKeyAndCreation()
    {
        const int id = row(25, QStringLiteral("B"));
        // The creation date is moved back so that a copied date can be told from a fresh one.
        m_conn->exec(QStringLiteral("UPDATE copyrightad SET created = '2001-01-01' WHERE idcopyright = %1").arg(id));
        const int copy = DuplicateCopyrightRow(*m_conn, id);
        QVERIFY(copy != id);
        const QString cols = "idoeu, idad, role, lettrage, idimport, parent, perfowned, qpspecialsplitrate";
        // Casting the whole row to text compares the eight columns at once, and nulls compare as
        // equal too, which they would not with SQL's = operator.
        QCOMPARE(
            scalar(QStringLiteral("SELECT row(%1)::text FROM copyrightad WHERE idcopyright=%2").arg(cols).arg(copy)),
            scalar(QStringLiteral("SELECT row(%1)::text FROM copyrightad WHERE idcopyright=%2").arg(cols).arg(id)));
        QCOMPARE(
            scalar(QStringLiteral("SELECT created > '2001-01-01' FROM copyrightad WHERE idcopyright=%1").arg(copy)),
            QString("t"));
        // The creator is set anew as well: it must be the user of this session.
        QCOMPARE(
            scalar(QStringLiteral("SELECT creator = SESSION_USER FROM copyrightad WHERE idcopyright=%1").arg(copy)),
            QString("t"));
    }

    void splitHalvesEveryShareWithTheServersRounding()
    {
        const int id = row(33.33);
        const int copy = SplitCopyrightRow(*m_conn, id);
        // The expected half is computed by the server's own rounding function. Half of 33.33 is
        // 16.665, where rounding in C++ could give another last digit.
        const QString half = scalar("SELECT arrondis(33.33::float8 / 2)");
        // Ten columns on two rows: the original is halved in place and the copy holds the same
        // half.
        for (const QString& c : ShareColumns())
            for (int key : {id, copy})
                QCOMPARE(
                    scalar(QStringLiteral("SELECT %1::numeric FROM copyrightad WHERE idcopyright=%2").arg(c).arg(key)),
                    half);
        // Role, letter and holder must be unchanged on both rows; only the shares are split.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM copyrightad WHERE idcopyright IN (%1,%2) AND role='CA' "
                                       "AND lettrage='A' AND idad=%3")
                            .arg(id)
                            .arg(copy)
                            .arg(m_holder)),
                 QString("2"));
    }

    void failedSplitChangesNothing()
    {
        const int id = row(50);
        // Row count and sum together catch both effects of a split: an added row changes the
        // first, a lasting halving the second.
        const QString before = scalar(
            QStringLiteral("SELECT count(*) || '/' || sum(perfowned) FROM copyrightad WHERE idoeu=%1").arg(m_work));
        // the copy is refused: the halving that ran before it must go too
        m_conn->exec(QStringLiteral(
            "CREATE FUNCTION pg_temp.refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'copy "
            "refused'; END $$; "
            "CREATE TRIGGER refuse BEFORE INSERT ON copyrightad FOR EACH ROW EXECUTE FUNCTION pg_temp.refuse()"));
        QString message;
        try {
            SplitCopyrightRow(*m_conn, id);
            QFAIL("the split went through");
        } catch (const db::Error& e) {
            message = WorkLeftUnchangedText(e);
        }
        // Dropped before the checks, since a failing check leaves the function at once and the
        // trigger would then refuse the inserts of later tests.
        m_conn->exec(QStringLiteral("DROP TRIGGER refuse ON copyrightad"));
        QVERIFY(!m_conn->inTransaction());
        QCOMPARE(
            scalar(
                QStringLiteral("SELECT count(*) || '/' || sum(perfowned) FROM copyrightad WHERE idoeu=%1").arg(m_work)),
            before);
        // The row itself still reads 50; a halving left behind would show 25.
        QCOMPARE(scalar(QStringLiteral("SELECT perfowned FROM copyrightad WHERE idcopyright=%1").arg(id)),
                 QString("50"));
        // The text shown to the user must carry both the server's reason and the assurance that
        // nothing was changed.
        QVERIFY2(message.contains("copy refused") && message.contains(QString::fromUtf8("Rien n'a été modifié")),
                 qPrintable(message));
    }

    // A key without a row must raise an error rather than return a key for a copy that was never
    // made.
    void duplicateOfAVanishedRowFails() { QVERIFY_THROWS_EXCEPTION(db::Error, DuplicateCopyrightRow(*m_conn, 987654)); }

    void holderFromTypedName()
    {
        // The apostrophe would end a quoted SQL string and the accent checks the encoding, so the
        // name must come back exactly as typed.
        const int id = CreateHolderNamed(*m_conn, QString::fromUtf8("Zoé d'Arc"));
        // COALESCE is needed because joining a null with || makes the whole text null; the "-"
        // shows that codeipi was left empty.
        QCOMPARE(scalar(QStringLiteral("SELECT nom || '|' || COALESCE(codeipi,'-') FROM ad WHERE idad=%1").arg(id)),
                 QString::fromUtf8("Zoé d'Arc|-"));
    }
};

// Supplies the program's entry point for the class; the .moc include after it provides the
// meta-object code.
VESK_TEST_MAIN(TestShareChain)
#include "tst_sharechain.moc"
