// What the configuration window does with its pages, on pages made for the
// test over a real table: the order of the calls of OK, Cancel and a
// close, the close questions and their answers, and a refused post that
// leaves nothing saved while every edit stays pending for a second try.
#include "admin/ConfigurationProtocol.h"
#include "platform/db/Query.h"
#include "shell/Prompter.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

using namespace vesk;

namespace {

// A page with one data set over the rows of table cfgrows that carry its
// name; every call is written to the shared log.
class FakePage final : public ConfigurationPage {
public:
    FakePage(db::Connection& c, QString name, QStringList& log) : q(c), m_name(std::move(name)), m_log(log)
    {
        q.setSql(QStringLiteral("SELECT id, page, name FROM cfgrows WHERE page = :page ORDER BY id"));
        q.setParam(u"page", m_name);
        q.setUpdateTable(QStringLiteral("cfgrows"), {QStringLiteral("id")});
        q.open();
    }
    void OpenFrame() override { m_log << QStringLiteral("open ") + m_name; }
    void Post() override
    {
        m_log << QStringLiteral("post ") + m_name;
        if (q.isEditing())
            q.post();
    }
    void Cancel() override
    {
        m_log << QStringLiteral("cancel ") + m_name;
        q.cancel();
    }
    void OnCloseQuery(bool& canClose) override
    {
        m_log << QStringLiteral("close ") + m_name;
        if (!q.isEditing())
            return;
        switch (Ask(QStringLiteral("Enregistrer ") + m_name + QStringLiteral(" ?"),
                    {Answer::Yes, Answer::No, Answer::Cancel}, MessageKind::Warning)) {
        case Answer::Yes: q.post(); break;
        case Answer::No: q.cancel(); break;
        default: canClose = false; break;
        }
    }
    void edit(const QString& name)
    {
        q.edit();
        q.setValue(u"name", name);
    }
    void add(const QString& name)
    {
        q.append();
        q.setValue(u"page", m_name);
        q.setValue(u"name", name);
    }

    db::Query q;

private:
    QString m_name;
    QStringList& m_log;
};

} // namespace

class TestConfigurationProtocol : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ConnectedDatabase> m_db;
    QStringList m_log, m_failures;
    std::unique_ptr<FakePage> a, b, c;
    std::unique_ptr<ConfigurationProtocol> m_protocol;

    QString rows() { return m_db->scalar("SELECT string_agg(page || ':' || name, ',' ORDER BY id) FROM cfgrows"); }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::ConnectedDatabase>();
        m_db->c->exec("CREATE TABLE cfgrows (id serial PRIMARY KEY, page text, name text CHECK (name <> 'refusé'))");
        m_db->c->exec("INSERT INTO cfgrows (page, name) VALUES ('A', 'a1'), ('B', 'b1'), ('C', 'c1')");
        m_log.clear();
        m_failures.clear();
        a = std::make_unique<FakePage>(*m_db->c, "A", m_log);
        b = std::make_unique<FakePage>(*m_db->c, "B", m_log);
        c = std::make_unique<FakePage>(*m_db->c, "C", m_log);
        m_protocol = std::make_unique<ConfigurationProtocol>(*m_db->c, [this](const ConfigurationProtocol::Step& s) {
            try {
                s();
                return true;
            } catch (const std::exception& e) {
                m_failures << QString::fromUtf8(e.what());
                return false;
            }
        });
        m_protocol->ownPosts = {[this] { m_log << "own"; }};
        m_protocol->postOrder = {c.get(), a.get(), b.get()};
        m_protocol->cancelOrder = {b.get(), c.get(), a.get()};
        m_protocol->closeOrder = {a.get(), c.get(), b.get()};
    }
    void cleanup()
    {
        m_protocol.reset();
        a.reset();
        b.reset();
        c.reset();
        m_db.reset();
    }

    void okPostsEveryPageInItsOrder()
    {
        a->edit("a2");
        b->add("b2");
        QVERIFY(m_protocol->ok());
        QCOMPARE(m_log, (QStringList{"own", "post C", "post A", "post B"}));
        QCOMPARE(m_failures, QStringList());
        QVERIFY(!m_db->c->inTransaction());
        QCOMPARE(rows(), QString("A:a2,B:b1,C:c1,B:b2"));
    }

    // C is posted first, A second; B refuses: nothing is saved, and A and C
    // hold what was typed, still to be posted, as B does.
    void refusedPostRollsBackEveryPage()
    {
        c->add("c2");
        a->edit("a2");
        b->edit("refusé");
        QVERIFY(!m_protocol->ok());
        QCOMPARE(m_log, (QStringList{"own", "post C", "post A", "post B"}));
        QCOMPARE(m_failures.size(), 1);
        QVERIFY(!m_db->c->inTransaction());
        QCOMPARE(rows(), QString("A:a1,B:b1,C:c1"));
        QCOMPARE(c->q.state(), db::DataSet::State::Insert);
        QCOMPARE(c->q.value(u"name"), QVariant("c2"));
        QVERIFY(c->q.value(u"id").isNull()); // a key is given again on the next post
        QCOMPARE(c->q.rowCount(), 1);
        QCOMPARE(a->q.state(), db::DataSet::State::Edit);
        QCOMPARE(a->q.value(u"name"), QVariant("a2"));
        QCOMPARE(a->q.valueAt(0, "name"), QVariant("a1")); // the row as the table holds it
        QCOMPARE(b->q.state(), db::DataSet::State::Edit);

        // put right, OK again: everything at once, the new row once
        b->q.setValue(u"name", "b2");
        m_log.clear();
        QVERIFY(m_protocol->ok());
        QCOMPARE(m_failures.size(), 1);
        QCOMPARE(rows(), QString("A:a2,B:b2,C:c1,C:c2"));
        QCOMPARE(c->q.rowCount(), 2);
        QVERIFY(!a->q.isEditing() && !b->q.isEditing() && !c->q.isEditing());

        // a commit forgets the undo: a later rollback leaves these rows alone
        m_db->c->startTransaction();
        m_db->c->rollback();
        QVERIFY(!a->q.isEditing() && !c->q.isEditing());
        QCOMPARE(c->q.rowCount(), 2);
    }

    void cancelSavesNothing()
    {
        a->edit("a2");
        c->add("c2");
        m_protocol->cancel();
        QCOMPARE(m_log, (QStringList{"cancel B", "cancel C", "cancel A"}));
        QVERIFY(!a->q.isEditing() && !c->q.isEditing());
        QCOMPARE(rows(), QString("A:a1,B:b1,C:c1"));
    }

    // Every page is asked, in the close order, even after one answered
    // Cancel: Yes posts, No drops, Cancel keeps the edit and the window.
    void closeAsksEveryPage()
    {
        test::RecordingPrompter prompts;
        a->edit("a2");
        b->edit("b2");
        c->edit("c2");
        prompts.answers << Answer::Cancel << Answer::Yes << Answer::No;
        QVERIFY(!m_protocol->closeQuery());
        QCOMPARE(m_log, (QStringList{"close A", "close C", "close B"}));
        QCOMPARE(prompts.messages, (QStringList{"Enregistrer A ?", "Enregistrer C ?", "Enregistrer B ?"}));
        QVERIFY(a->q.isEditing());
        QVERIFY(!b->q.isEditing() && !c->q.isEditing());
        QCOMPARE(rows(), QString("A:a1,B:b1,C:c2"));
        // nothing pending but A: answered Yes, the window may close
        prompts.answers << Answer::Yes;
        QVERIFY(m_protocol->closeQuery());
        QCOMPARE(rows(), QString("A:a2,B:b1,C:c2"));
    }

    // A close question whose post is refused keeps the window open too.
    void refusedPostOnCloseKeepsTheWindow()
    {
        test::RecordingPrompter prompts;
        a->edit("refusé");
        prompts.answers << Answer::Yes;
        QVERIFY(!m_protocol->closeQuery());
        QCOMPARE(m_failures.size(), 1);
        QVERIFY(a->q.isEditing());
    }
};

VESK_TEST_MAIN(TestConfigurationProtocol)
#include "tst_configurationprotocol.moc"
