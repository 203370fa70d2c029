// General agreements for the sub-publishers of a small group: the
// publishers and agreements listed, the association (interrupted, failing,
// committed) and the detaching.
#include "WorkshopFixture.h"
#include "groups/WorkshopAgreements.h"
#include "platform/db/Query.h"
#include "testsupport/TestMain.h"

using namespace vesk;
using vesk::test::Shares4;

class TestWorkshopAgreements : public QObject, public test::WorkshopFixture {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds init and cleanup by name among the slots of the test class, so the fixture's
    // own functions have to be called from here.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // The text is a list of ids in braces, as PostgreSQL writes an array. The single id is 0
    // unless there is exactly one agreement.
    void agreementTexts_data()
    {
        QTest::addColumn<QString>("contracts");
        QTest::addColumn<int>("single");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("one") << "{12}" << 12 << QList<int>{12};
        QTest::newRow("two") << "{12,15}" << 0 << QList<int>{12, 15};
        QTest::newRow("none") << "{}" << 0 << QList<int>{};
        QTest::newRow("without braces") << "7" << 7 << QList<int>{7};
        // An opening brace without its closing one makes the whole text unusable: the 7 is not
        // picked up, unlike the bare 7 above.
        QTest::newRow("one brace") << "{7" << 0 << QList<int>{};
        QTest::newRow("a lone brace") << "{" << 0 << QList<int>{};
        // Entries are trimmed, and those that are not positive numbers are dropped: x, -2 and 0
        // go, 3 and 9 stay. With two left there is no single id.
        QTest::newRow("blanks and junk") << "{ 3, x, -2, 0, 9 }" << 0 << QList<int>{3, 9};
    }
    void agreementTexts()
    {
        QFETCH(QString, contracts);
        QFETCH(int, single);
        QFETCH(QList<int>, ids);
        QCOMPARE(SingleAgreementOf(contracts), single);
        QCOMPARE(AgreementIdsOf(contracts), ids);
    }

    // Row 4 is not controlled and row 6 is on a work outside the group, so holders 1 and 6 must
    // not be listed as publishers.
    void publishersAndAgreements()
    {
        exec("INSERT INTO sprd (idsprd, name) VALUES (1, 'SACEM'), (2, 'GEMA')");
        exec("INSERT INTO extcg (idcg, code, idsprd, idadcedant, idadcessionnaire, nomcess, isactive) VALUES "
             "(11, 'CG11', 1, 3, 5, NULL, true), (12, 'CG12', 2, 4, NULL, 'Ext Sub', true), "
             "(13, 'CG13', 1, 4, 5, NULL, false)");
        chain("idcopyright idoeu idad role lettrage iscontrolled",
              {"1 1 3 E A t", "2 2 3 E A t", "3 1 4 CE B t", "4 3 1 E A f", "5 3 2 E A t", "6 5 6 E A t"});
        db::Query pubs(*m_c, PublisherAgreementsSql());
        pubs.setParam("idgroupe", 1);
        pubs.open();
        QStringList got;
        for (int r = 0; r < pubs.rowCount(); ++r)
            got << QStringLiteral("%1|%2|%3|%4")
                       .arg(pubs.valueAt(r, 0).toString(), pubs.valueAt(r, 2).toString(), pubs.valueAt(r, 4).toString(),
                            pubs.valueAt(r, 5).toString());
        // Publisher 3 has a 2 for its rows on works 1 and 2. Publisher 4 is listed with agreements
        // 12 and 13 although 13 is inactive: this query does not filter on that.
        QCOMPARE(got, (QStringList{"2|1|0|{}", "3|2|1|{11}", "4|1|2|{12,13}"}));
        QCOMPARE(SingleAgreementOf("{11}"), 11);
        db::Query active(*m_c, GeneralAgreementsSql(true));
        active.open();
        QStringList names;
        for (int r = 0; r < active.rowCount(); ++r)
            names << active.valueAt(r, 0).toString() + u'|' + active.valueAt(r, 5).toString();
        // The list begins with an entry of id -1 and an empty text. Agreement 11 shows the name of
        // holder 5, while 12, which has no holder as assignee, shows the name typed in nomcess.
        QCOMPARE(names, (QStringList{"-1|", "12|EDITEUR E2 -> Ext Sub [GEMA]", "11|EDITEUR E1 -> SOUSED S1 [SACEM]"}));
        db::Query every(*m_c, GeneralAgreementsSql(false));
        every.open();
        // The inactive agreement 13 joins the two active ones and the empty entry.
        QCOMPARE(every.rowCount(), 4);
    }

    // Each row of the table is there for one reason to be taken or left. The rows are compared
    // again after each step, so the steps must stay in this order.
    void association()
    {
        const QString cols = QStringLiteral("idcopyright idoeu idad role lettrage iscontrolled idcg");
        const QStringList before = {
            "1 1 3 E A t -",  "2 1 5 SE A t -",  // associated with 3's agreement
            "3 1 5 SE B t -",                    // no publisher in chain B
            "4 1 6 SE A t 7",                    // already has one: never changed
            "5 1 6 SE A f -",                    // not controlled
            "6 2 4 CE - t -", "7 2 5 SE - t -",  // no letter: never a candidate
            "8 2 4 E C t -",  "9 2 5 SE C t -",  // publisher 4 has no agreement chosen
            "10 5 3 E A t -", "11 5 5 SE A t -", // outside the group
        };
        chain(cols, before);
        // interrupted: nothing stays
        int seen = 0;
        // The callback is told the position and the total, and returns false to stop. Here it
        // stops at 2 of 2, so even an interruption at the last step undoes the earlier work.
        AssociationResult r = AssociateAgreements(*m_c, 1, {{3, 11}, {4, 12}}, [&](int position, int count) {
            seen = count;
            return position < 2;
        });
        QVERIFY(r.interrupted);
        QCOMPARE(seen, 2);
        QVERIFY(same(chainRows(cols), before));
        // with nothing chosen: committed, 0
        r = AssociateAgreements(*m_c, 1, {}, {});
        QCOMPARE(r.associated, 0);
        QVERIFY(!r.interrupted);
        r = AssociateAgreements(*m_c, 1, {{3, 11}}, {});
        // Publisher 4 has no agreement chosen this time, so row 9 stays without one and only row 2
        // is filled.
        QCOMPARE(r.associated, 1);
        QCOMPARE(chainRows("idcg").join(u','), QString("-,11,-,7,-,-,-,-,-,-,-"));
        // The 9 counts the rows of the group, works 1 and 2, not just the two that had an
        // agreement. The 7 that association left alone on row 4 is removed too.
        QCOMPARE(DetachAgreements(*m_c, 1), 9);
        QCOMPARE(chainRows("idcg").join(u','), QString("-,-,-,-,-,-,-,-,-,-,-"));
        QCOMPARE(frameAtelierAssociationDeContrats::Msg_AgreementsAssociated.format({"0"}),
                 QString("0 contrat(s) associé(s)"));
    }

    // Works 1 and 2 each offer one row to fill, so there are two updates and the failure can come
    // after one of them.
    void associationFailureRollsBack()
    {
        chain("idcopyright idoeu idad role lettrage iscontrolled",
              {"1 1 3 E A t", "2 1 5 SE A t", "3 2 3 E A t", "4 2 5 SE A t"});
        // the second update fails: the first is rolled back with it
        exec("CREATE FUNCTION pg_temp.failsecond() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
             "IF NEW.idcopyright = 4 THEN RAISE EXCEPTION 'forced failure'; END IF; RETURN NEW; END $$");
        exec("CREATE TRIGGER failsecond BEFORE UPDATE ON copyrightad FOR EACH ROW EXECUTE FUNCTION "
             "pg_temp.failsecond()");
        QVERIFY_THROWS_EXCEPTION(std::exception, AssociateAgreements(*m_c, 1, {{3, 11}}, {}));
        QCOMPARE(chainRows("idcg").join(u','), QString("-,-,-,-"));
        // An open failed transaction would make each later statement on this connection fail.
        QVERIFY(!m_c->inTransaction());
    }
};

VESK_TEST_MAIN(TestWorkshopAgreements)
#include "tst_workshop_agreements.moc"
