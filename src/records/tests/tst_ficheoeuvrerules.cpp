// The work sheet's own rules: the first-contract date kept before a post,
// the names of generated documents, and the close query over the pending
// edits of several data sets (questions in order, answered by an injected
// prompter; the saves in one transaction that a failure undoes entirely).
#include "records/FicheOeuvreRules.h"

#include "records/RoyaltyRates.h"
#include "records/ShareChain.h"

#include "platform/db/MemTable.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QDate>
#include <QDir>

using namespace vesk;

// Makes the list a type QVariant can hold, which addColumn and QFETCH need to carry the answers
// from a data row to its test. The macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(QList<vesk::Answer>)

class TestFicheOeuvreRules : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after m_db so that it is destroyed first: members go in reverse order, and the
    // connection closes while its database still exists.
    std::unique_ptr<db::Connection> m_conn;
    int m_holder = 0;

    QString scalar(const QString& sql) { return m_conn->exec(sql).text(0, 0); }

private Q_SLOTS:
    // Qt Test runs this once before the other slots, so they all share one database and one holder
    // row. Nothing is cleaned up between tests.
    void initTestCase()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_conn = m_db->connect();
        m_holder = scalar("INSERT INTO ad (nom) VALUES ('Ayant droit') RETURNING idad").toInt();
    }

    void firstContractDate_data()
    {
        QTest::addColumn<QVariant>("contract");
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("expected");
        // The contract field carries a time but the first date is a plain date, so 17 May 2020
        // 10:30 is expected to arrive as 17 May 2020.
        const QDateTime c(QDate(2020, 5, 17), QTime(10, 30));
        QTest::newRow("empty first date takes the contract's")
            << QVariant(c) << QVariant() << QVariant(QDate(2020, 5, 17));
        QTest::newRow("a filled first date is kept")
            << QVariant(c) << QVariant(QDate(2001, 1, 1)) << QVariant(QDate(2001, 1, 1));
        QTest::newRow("no contract date") << QVariant() << QVariant() << QVariant();
    }
    void firstContractDate()
    {
        QFETCH(QVariant, contract);
        QFETCH(QVariant, first);
        QFETCH(QVariant, expected);
        db::MemTable t;
        t.addField("datecontrat", db::FieldType::DateTime);
        t.addField("datepremiercontrat", db::FieldType::Date);
        t.open();
        t.append();
        t.setValue("datecontrat", contract);
        t.setValue("datepremiercontrat", first);
        // The appended row has not been posted yet: the rule works on the values still being
        // edited.
        KeepFirstContractDate(t);
        // Nullness is compared on its own, since toDate() on a null value would only give an
        // invalid date. The "no contract date" row stops here.
        QCOMPARE(t.value("datepremiercontrat").isNull(), expected.isNull());
        if (!expected.isNull())
            QCOMPARE(t.value("datepremiercontrat").toDate(), expected.toDate());
    }

    void layoutNames()
    {
        // In the C++ literal the doubled backslash stands for a single one in the name.
        QCOMPARE(ActiveRightsTemplateValue(), QString("FFicheOeuvre\\ActiveRightsTemplate"));
        QCOMPARE(RoyaltiesVGVisibleValue(), QString("FFicheOeuvre\\RoyaltiesVGVisible"));
        QCOMPARE(DefaultTerritorySetting("0000000000001234.jo"), QString("0000000000001234.jo.defaultterritory"));
        QCOMPARE(ShowTreeSetting("X"), QString("X.showarbo"));
    }

    void closeQuestions_data()
    {
        // pending: which of rates (R), chain (C) and work (W) hold an edit
        QTest::addColumn<QString>("pending");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QString>("asked"); // in order
        QTest::addColumn<bool>("closes");
        // Written with the same letters as pending, so "RW" means that the rates and the work
        // reached the tables and the chain did not.
        QTest::addColumn<QString>("saved"); // what the server holds afterwards
        QTest::addColumn<QString>("stillPending");
        using A = Answer;
        QTest::newRow("nothing pending") << "" << QList<A>{} << "" << true << ""
                                         << "";
        QTest::newRow("work, yes") << "W" << QList<A>{A::Yes} << "W" << true << "W"
                                   << "";
        QTest::newRow("work, no") << "W" << QList<A>{A::No} << "W" << true << ""
                                  << "";
        QTest::newRow("work, cancel") << "W" << QList<A>{A::Cancel} << "W" << false << ""
                                      << "W";
        // One answer is queued for two edits. Cancel on R ends the round, so W is never asked,
        // nothing is stored and both edits stay open.
        QTest::newRow("cancel on the rates asks nothing more") << "RW" << QList<A>{A::Cancel} << "R" << false << ""
                                                               << "RW";
        // No on the chain drops that edit and goes on to the next: R and W are stored, C is not,
        // and no edit remains pending.
        QTest::newRow("rates, chain, work in that order")
            << "RCW" << QList<A>{A::Yes, A::No, A::Yes} << "RCW" << true << "RW"
            << "";
        // A cancel is not a failure: the Yes already given for R is still committed, while W stays
        // in edit and the sheet does not close.
        QTest::newRow("what was saved before a cancel stays")
            << "RW" << QList<A>{A::Yes, A::Cancel} << "RW" << false << "R"
            << "W";
        QTest::newRow("chain and work, both yes") << "CW" << QList<A>{A::Yes, A::Yes} << "CW" << true << "CW"
                                                  << "";
    }
    void closeQuestions()
    {
        QFETCH(QString, pending);
        QFETCH(QList<Answer>, answers);
        QFETCH(QString, asked);
        QFETCH(bool, closes);
        QFETCH(QString, saved);
        QFETCH(QString, stillPending);
        // Each data row gets a new work with its own idoeu, so rows left by earlier cases cannot
        // show up in stored().
        Fixture f(*m_conn, m_holder);
        f.makePending(pending, false);
        test::RecordingPrompter prompter;
        for (Answer a : answers)
            prompter.answers.enqueue(a);
        QCOMPARE(AskPendingEdits(*m_conn, f.edits()), closes);
        QCOMPARE(f.code(prompter.messages), asked);
        QCOMPARE(f.stored(), saved);
        QCOMPARE(f.pending(), stillPending);
        // Must hold on every path, cancel included: a transaction left open would leak into the
        // next case, which uses the same connection.
        QVERIFY(!m_conn->inTransaction());
    }

    void failedSaveSavesNothing()
    {
        Fixture f(*m_conn, m_holder);
        f.makePending("RCW", true); // the work's title is too long for its column
        test::RecordingPrompter prompter;
        prompter.answers << Answer::Yes << Answer::Yes << Answer::Yes;
        QVERIFY(!AskPendingEdits(*m_conn, f.edits()));
        // Empty means no rates row, no chain row and a title still equal to "Avant".
        QCOMPARE(f.stored(), QString());
        // the rows saved before the failure are pending again with what was typed
        QCOMPARE(f.pending(), QString("RCW"));
        QCOMPARE(f.chain.value("role").toString(), QString("CA"));
        QCOMPARE(f.rates.value("qpdep").toDouble(), 50.0);
        QVERIFY(prompter.messages.last().contains(QString::fromUtf8("Rien n'a été enregistré")));
        // once corrected, everything goes through
        f.work.setValue("titrelong", "Court");
        // All three edits are pending again, so all three questions come back and need new
        // answers.
        prompter.answers << Answer::Yes << Answer::Yes << Answer::Yes;
        QVERIFY(AskPendingEdits(*m_conn, f.edits()));
        QCOMPARE(f.stored(), QString("RCW"));
    }

private:
    // A work with its rates, its chain and its row, each a data set that
    // may hold a pending edit.
    struct Fixture {
        // Only a reference: the connection belongs to the test class and must outlive the fixture.
        db::Connection& conn;
        int holder, idoeu;
        db::Query rates, chain, work;
        Fixture(db::Connection& c, int h)
            : conn(c), holder(h),
              idoeu(c.exec("INSERT INTO oeu (titrelong) VALUES ('Avant') RETURNING idoeu").value(0, 0).toInt()),
              rates(c, WorkRatesSql()), chain(c, CopyrightRowsSql()),
              work(c, QStringLiteral("SELECT o.*, o.iswc::VARCHAR(25) FROM oeu o WHERE idoeu=:idoeu"))
        {
            // The update table and its key tell each query where a post writes, and are set before
            // the query is opened.
            rates.setUpdateTable("royaltiesad", {"idroyalty"});
            chain.setUpdateTable("copyrightad", {"idcopyright"});
            work.setUpdateTable("oeu", {"idoeu"});
            for (db::Query* q : {&rates, &chain, &work}) {
                q->setParam("idoeu", idoeu);
                q->open();
            }
        }
        // Leaves the chosen data sets in edit without posting. Rates and chain get a new row,
        // whereas the work already exists and is edited in place.
        void makePending(const QString& which, bool badWork)
        {
            if (which.contains(u'R')) {
                rates.append();
                rates.setValue("idoeu", idoeu);
                rates.setValue("qpdep", 50.0);
            }
            if (which.contains(u'C')) {
                chain.append();
                chain.setValue("idoeu", idoeu);
                chain.setValue("idad", holder);
                chain.setValue("role", "CA");
            }
            if (which.contains(u'W')) {
                work.edit();
                // 300 characters do not fit the column, so the server refuses the save rather than
                // the client.
                work.setValue("titrelong", badWork ? QString(300, u'x') : QStringLiteral("Après"));
            }
        }
        QList<PendingEdit> edits()
        {
            // The list order is the order of the questions. The entries point at this fixture's
            // queries, so the list must not outlive it.
            return {{frameFicheOeuvreRoyalties::Msg_SaveRoyaltiesChanges, &rates, {"idroyalty"}},
                    {frameFicheOeuvreCopyright11::Ask_SaveCopyrightEdits, &chain, {"idcopyright"}},
                    {FicheOeuvre::Ask_SaveModificationsToThisWork, &work, {"idoeu"}}};
        }
        // Turns the recorded messages into letters in the order they were shown. A question asked
        // twice gives its letter twice, and any other text is skipped.
        QString code(const QStringList& questions) const
        {
            QString s;
            for (const QString& q : questions) {
                if (q == frameFicheOeuvreRoyalties::Msg_SaveRoyaltiesChanges.text())
                    s += u'R';
                else if (q == frameFicheOeuvreCopyright11::Ask_SaveCopyrightEdits.text())
                    s += u'C';
                else if (q == FicheOeuvre::Ask_SaveModificationsToThisWork.text())
                    s += u'W';
            }
            return s;
        }
        // Reads the tables by SQL rather than through the data sets, so unposted values do not
        // count. It uses the same connection, which would also see its own uncommitted writes.
        QString stored() const
        {
            QString s;
            if (conn.exec(QStringLiteral("SELECT count(*) FROM royaltiesad WHERE idoeu=%1").arg(idoeu))
                    .value(0, 0)
                    .toInt()
                > 0)
                s += u'R';
            if (conn.exec(QStringLiteral("SELECT count(*) FROM copyrightad WHERE idoeu=%1").arg(idoeu))
                    .value(0, 0)
                    .toInt()
                > 0)
                s += u'C';
            // The work row always exists, so a save shows as a title other than the "Avant" it was
            // inserted with, be it "Après" or "Court".
            if (conn.exec(QStringLiteral("SELECT titrelong FROM oeu WHERE idoeu=%1").arg(idoeu)).text(0, 0) != u"Avant")
                s += u'W';
            return s;
        }
        QString pending() const
        {
            QString s;
            if (rates.isEditing())
                s += u'R';
            if (chain.isEditing())
                s += u'C';
            if (work.isEditing())
                s += u'W';
            return s;
        }
    };
};

// Because the Q_OBJECT class is defined in a .cpp file, the moc output has to be included at the
// end, after the class.
VESK_TEST_MAIN(TestFicheOeuvreRules)
#include "tst_ficheoeuvrerules.moc"
