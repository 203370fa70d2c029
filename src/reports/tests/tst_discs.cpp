// The statements of discs and disc groups on a small database: discs and
// links made from imported royalty lines (counted per table, twice, and
// with a failure in the middle), links added by work code, deletion, the
// list's reference filter, the hit parade, the check's detail lines and the
// disc groups' links.
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "reports/DiscRules.h"
#include "reports/VerifSupportRules.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

using namespace vesk;

class TestDiscs : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ConnectedDatabase> m_db;
    db::Connection* m_c = nullptr;

    QString scalar(const QString& sql) { return m_db->scalar(sql); }
    // Discs by reference and barcode; links as "disc:work:prefix:suffix:code".
    QString discs()
    {
        return scalar("SELECT string_agg(concat_ws(':', refprefixe, refsuffixe, ean, codedisquesacem, nom), ' | ' "
                      "ORDER BY refprefixe, ean) FROM disques");
    }
    QString links()
    {
        return scalar("SELECT string_agg(concat_ws(':', d.nom, l.idoeu, l.refprefixe, l.refsuffixe, l.cocv), ' | ' "
                      "ORDER BY d.nom, l.idoeu) FROM doeu l JOIN disques d ON d.id_disque = l.id_disque");
    }
    QString counts() { return scalar("SELECT (SELECT count(*) FROM disques) || '/' || (SELECT count(*) FROM doeu)"); }

    // Works 1 and 2; lines of disc A 1 (two barcodes), of B with no
    // suffix, a line not matched to a work and a line without reference.
    void fixture()
    {
        m_c->exec("INSERT INTO oeu (idoeu, cocv, titrelong) VALUES (1, 'W1', 'Premier'), (2, 'W2', 'Second'), (3, "
                  "'W3', 'Autre');"
                  "INSERT INTO rights (idoeu, sacem_refprefixe, sacem_refsuffixe, sacem_disque_codebarreean, "
                  "  sacem_disque_codedisque, sacem_disque_titredisque) VALUES "
                  "(1, 'A', '1', '111', 'D1', 'Album A'), (2, 'A', '1', '111', 'D1', ' '), "
                  "(1, 'A', '1', '222', 'D1', 'Album A bis'), "
                  "(1, 'B', NULL, '333', 'D3', 'Sans suffixe'), "
                  "(NULL, 'C', '9', NULL, NULL, 'Sans code'), "
                  "(2, NULL, ' ', '444', 'D4', 'Sans référence')");
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::ConnectedDatabase>();
        m_c = m_db->c.get();
    }
    void cleanup() { m_db.reset(); }

    void createFromRoyaltyLines()
    {
        fixture();
        QCOMPARE(counts(), QString("0/0"));
        QCOMPARE(discs::CreateDiscsFromRights(*m_c), 4);
        // The same reference with two barcodes is two discs; a disc without
        // barcode, code or suffix gets no title.
        QCOMPARE(discs(), QString("A:1:111:D1:Album A | A:1:222:D1:Album A bis | B:333:D3 | C:9"));
        // Links with both key sets; none for the missing suffix nor for the
        // line without work.
        QCOMPARE(links(), QString("Album A:1:A:1:W1 | Album A:2:A:1:W2 | Album A bis:1:A:1:W1 | Album A bis:2:A:1:W2"));

        // A second run makes nothing; a typed title stays, an emptied one
        // is filled again.
        m_c->exec(
            "UPDATE disques SET nom = 'Mon titre' WHERE ean = '111'; UPDATE disques SET nom = ' ' WHERE ean = '222'");
        QCOMPARE(discs::CreateDiscsFromRights(*m_c), 0);
        QCOMPARE(counts(), QString("4/4"));
        QCOMPARE(scalar("SELECT string_agg(nom, ',' ORDER BY ean) FROM disques WHERE refprefixe = 'A'"),
                 QString("Mon titre,Album A bis"));
    }

    void aFailureInTheMiddleLeavesNothing()
    {
        fixture();
        m_c->exec("CREATE FUNCTION pg_temp.refuse() RETURNS trigger LANGUAGE plpgsql AS "
                  "$$ BEGIN RAISE EXCEPTION 'refused'; END $$;"
                  "CREATE TRIGGER refuse BEFORE INSERT ON doeu FOR EACH ROW EXECUTE FUNCTION pg_temp.refuse()");
        QVERIFY_THROWS_EXCEPTION(db::Error, discs::CreateDiscsFromRights(*m_c));
        QCOMPARE(counts(), QString("0/0"));
        m_c->exec("DROP TRIGGER refuse ON doeu");
        QCOMPARE(discs::CreateDiscsFromRights(*m_c), 4);
        // Deleting a disc whose group link cannot go keeps its links.
        const QString id = scalar("SELECT min(id_disque) FROM disques");
        m_c->exec("CREATE TRIGGER refuse BEFORE DELETE ON disques FOR EACH ROW EXECUTE FUNCTION pg_temp.refuse()");
        QVERIFY_THROWS_EXCEPTION(db::Error, discs::DeleteDisc(*m_c, id.toInt()));
        QCOMPARE(counts(), QString("4/4"));
        m_c->exec("DROP TRIGGER refuse ON disques");
        discs::DeleteDisc(*m_c, id.toInt());
        QCOMPARE(counts(), QString("3/2"));
        QCOMPARE(scalar("SELECT count(*) FROM doeu WHERE id_disque = " + id), QString("0"));
    }

    void addWorkByCode()
    {
        m_c->exec("INSERT INTO oeu (idoeu, cocv) VALUES (5, 'W5');"
                  "INSERT INTO disques (id_disque, refprefixe, refsuffixe, nom) VALUES (7, 'X', '1', 'Disque')");
        discs::AddWorkToDisc(*m_c, 7, " W5 ");
        // Both key sets: the check reads ids, the hit parade the reference.
        QCOMPARE(links(), QString("Disque:5:X:1:W5"));
        try {
            discs::AddWorkToDisc(*m_c, 7, "NOPE%1");
            QFAIL("no failure");
        } catch (const Failure& e) {
            QCOMPARE(e.message(), QString("Aucune oeuvre n'a le code NOPE%1."));
        }
        QVERIFY_THROWS_EXCEPTION(Failure, discs::AddWorkToDisc(*m_c, 99, "W5"));
        QVERIFY_THROWS_EXCEPTION(Failure, discs::AddWorkToDisc(*m_c, 7, "  "));
        QCOMPARE(counts(), QString("1/1"));
    }

    void listFilter_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty: every disc") << ""
                                           << "1,2,3";
        QTest::newRow("part of a reference, any case") << "b1"
                                                       << "1,2";
        QTest::newRow("prefix then suffix") << "^AB"
                                            << "1,3";
        QTest::newRow("missing suffix counts as empty") << "^AB$"
                                                        << "3";
        QTest::newRow("quote is text") << "'"
                                       << "";
    }
    void listFilter()
    {
        QFETCH(QString, pattern);
        m_c->exec("INSERT INTO disques (id_disque, refprefixe, refsuffixe) VALUES (1, 'AB', '12'), (2, 'xb', '1x'), "
                  "(3, 'AB', NULL); INSERT INTO oeu (idoeu) VALUES (1);"
                  "INSERT INTO doeu (id_disque, idoeu) VALUES (1, 1), (1, 1), (1, NULL)");
        db::Query q(*m_c, discs::DiscListSql(!pattern.isEmpty()));
        if (!pattern.isEmpty())
            q.setParam(u"pattern", pattern);
        q.open();
        QStringList ids;
        for (q.first(); !q.eof(); q.next())
            ids << q.text(u"id_disque");
        ids.sort();
        QTEST(ids.join(','), "shown");
        if (q.locate({"id_disque"}, {1}))
            QCOMPARE(q.value(u"nboeuvres").toInt(), 2);
    }

    void invalidPatternIsNamed()
    {
        db::Query q(*m_c, discs::DiscListSql(true));
        q.setParam(u"pattern", "AB(");
        try {
            q.open();
            QFAIL("no failure");
        } catch (const db::Error& e) {
            QCOMPARE(
                discs::InvalidPatternMessage(e, "AB("),
                QString("« AB( » n'est pas une expression régulière valide : corrigez le filtre « Réf. contient »."));
        }
    }

    void hitParade()
    {
        m_c->exec(
            "INSERT INTO disques (id_disque, refprefixe, refsuffixe, nom) VALUES (1, 'A', '1', 'Un'), "
            "(2, 'B', '2', 'Deux'), (3, 'C', '3', 'Sans lien');"
            "INSERT INTO doeu (id_disque, refprefixe, refsuffixe) VALUES (1, 'A', '1'), (1, 'A', '1'), (2, 'B', '2');"
            "INSERT INTO repartphono (refprefixe, refsuffixe, cocv, qte) VALUES "
            "('A', '1', 'W1', 100), ('A', '1', 'W1', 50), ('A', '1', 'W2', 120), "
            "('B', '2', 'W3', 2000000000), ('B', '2', 'W3', 2000000000), ('C', '3', 'W9', 10)");
        db::Query q(*m_c, discs::HitParadeSql());
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next())
            rows << q.text(u"nom") + "=" + q.text(u"qte") + "/" + q.text(u"nb");
        // Largest total of a work of the disc; quantities summed in 64 bits;
        // a reference without links is left out.
        QCOMPARE(rows, QStringList({"Deux=4000000000/1", "Un=150/2"}));
    }

    void checkDetailLines()
    {
        m_c->exec("INSERT INTO oeu (idoeu, cocv, titrelong) VALUES (1, 'W1', 'Titre'), (2, 'W2', 'Autre');"
                  "INSERT INTO disques (id_disque, refprefixe, refsuffixe) VALUES (1, 'A', '1'), (2, 'B', '2');"
                  "INSERT INTO doeu (id_disque, idoeu) VALUES (1, 1), (1, 1);"
                  "INSERT INTO rights (idoeu, sacem_refprefixe, sacem_refsuffixe, sacem_numrepart, sacem_typerepart, "
                  "  qty, amountpaid, sharecollected, sacem_adapayer, sacem_adorigine, sacem_nomadorigine) VALUES "
                  "(1, 'A', '1', 700, 1, 10, 1.5, 50, 'AD1', '000000000', 'X'), "
                  "(1, 'A', '1', 701, 2, 4, -0.5, 50, 'AD1', '123456789', 'GEMA'), "
                  "(1, 'A', '1', 900, 1, 99, 9, 50, 'AD1', '000000000', NULL), "
                  "(2, 'A', '1', 700, 1, 5, 1, 50, 'AD1', '000000000', NULL), "
                  "(1, 'B', '2', 700, 1, 5, 1, 50, 'AD1', '000000000', NULL)");
        db::Query q(*m_c, phono::DetailSql());
        q.setParam(u"iddisque", 1);
        q.setParam(u"de", 700);
        q.setParam(u"a", 800);
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next())
            rows << q.text(u"cocv") + ":" + q.text(u"reference") + ":" + q.text(u"qte") + ":" + q.text(u"iflocal");
        // One row per line though the work is linked twice, in the order of
        // the imported quantity; out of range,
        // unlinked works and other discs' lines are left out.
        QCOMPARE(rows, QStringList({"W1:A1:-4:GEMA", "W1:A1:10:*Local*"}));
    }

    void discGroups()
    {
        m_c->exec("INSERT INTO disques (id_disque, refprefixe) VALUES (1, 'A'), (2, 'B');"
                  "INSERT INTO groupesdisques (id_groupesdisques, nom) VALUES (1, 'G1'), (2, 'G2');"
                  "INSERT INTO groupesdisquessuivi (id_groupesdisques, titre) VALUES (1, 'note')");
        QVERIFY(discgroups::AddDisc(*m_c, 1, 1));
        QVERIFY(!discgroups::AddDisc(*m_c, 1, 1));
        QVERIFY(discgroups::AddDisc(*m_c, 1, 2));
        QVERIFY(discgroups::AddDisc(*m_c, 2, 1));
        // Two users dropping the same disc on the same group, from two
        // sessions: the one after the other adds nothing.
        auto other = m_db->db.connect();
        other->exec("BEGIN");
        QVERIFY(discgroups::AddDisc(*other, 2, 2));
        QVERIFY(!discgroups::AddDisc(*other, 1, 1));
        other->exec("COMMIT");
        QVERIFY(!discgroups::AddDisc(*m_c, 2, 2));
        m_c->exec("DELETE FROM groupesdisqueslink WHERE id_groupesdisques = 2 AND id_disque = 2");
        db::Query q(*m_c, discgroups::GroupDiscsSql());
        q.setParam(u"id_groupesdisques", 1);
        q.open();
        QCOMPARE(q.rowCount(), 2);
        QCOMPARE(q.valueAt(0, "reference").toString(), QString("A"));
        discgroups::DeleteGroup(*m_c, 1);
        QCOMPARE(scalar("SELECT string_agg(id_groupesdisques || ':' || id_disque, ',') FROM groupesdisqueslink"),
                 QString("2:1"));
        QCOMPARE(scalar("SELECT count(*) FROM disques"), QString("2"));
        QCOMPARE(scalar("SELECT count(*) FROM groupesdisques"), QString("1"));
    }

    void upgradeCompletesOlderLinks()
    {
        // Links of an older program: by ids alone, or by reference and code
        // alone; the upgrade gives each the other set.
        m_c->exec("INSERT INTO oeu (idoeu, cocv) VALUES (1, 'W1'), (2, 'W2');"
                  "INSERT INTO disques (id_disque, refprefixe, refsuffixe) VALUES (1, 'A', '1');"
                  "INSERT INTO doeu (iddoeu, id_disque, idoeu) VALUES (1, 1, 1);"
                  "INSERT INTO doeu (iddoeu, refprefixe, refsuffixe, cocv) VALUES (2, 'A', '1', 'W2');"
                  "INSERT INTO films (idfilm, codefilm) VALUES (1, 'F1');"
                  "INSERT INTO foeu (idfoeu, idfilm, idoeu) VALUES (1, 1, 1);"
                  "INSERT INTO foeu (idfoeu, codefilm, idoeu) VALUES (2, 'F1', 2);"
                  "INSERT INTO exploitations_cine_films (id_exploit_cine_film) VALUES (1);"
                  "INSERT INTO exploitations_cine_oeuvres (id_exploit_cine_film, idoeu) VALUES (1, 2);"
                  "SELECT upgradedb()");
        QCOMPARE(scalar("SELECT string_agg(concat_ws(':', id_disque, idoeu, refprefixe, refsuffixe, cocv), ' | ' "
                        "ORDER BY iddoeu) FROM doeu"),
                 QString("1:1:A:1:W1 | 1:2:A:1:W2"));
        QCOMPARE(scalar("SELECT string_agg(concat_ws(':', idfilm, idoeu, codefilm), ' | ' ORDER BY idfoeu) FROM foeu"),
                 QString("1:1:F1 | 1:2:F1"));
        QCOMPARE(scalar("SELECT cocv FROM exploitations_cine_oeuvres"), QString("W2"));
    }
};

VESK_TEST_MAIN(TestDiscs)
#include "tst_discs.moc"
