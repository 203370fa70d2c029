// The conditions page of the configuration window, opened through the
// program's registration: a condition and its clauses reach the tables
// (a blank name refused, clauses only once the condition is saved, a
// decimal comma of an amount saved as a point), the value cells show the
// names of the keys they hold without ever changing them, a copy takes the
// clauses along, and a close asks about the condition, then the clause.
#include "admin/Configuration.h"
#include "admin/frameConfigDynConditions.h"
#include "app/Registration.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataNavigator.h"
#include "shell/FormHost.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

using namespace vesk;

// Works the page's two linked data sets, qConditions and the clauses of its current condition,
// qFields. Changes go in through the data sets, the navigators and the buttons; clauseText and the
// grid's model tell what the user would see, while clauses() reads what the table really holds.
// Keeping those two apart matters here, since a cell may show a name, or nothing, for a value that
// must stay as it is.
class TestConfigDynConditions : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;

    TFConfiguration* open()
    {
        auto* w = qobject_cast<TFConfiguration*>(ShowOrCreateForm(QStringLiteral("TFConfiguration")));
        if (w)
            w->ShowPage(QStringLiteral("Conditions sur droits"));
        return w;
    }
    // Lists the clauses of a condition in the order of their keys, with '-' for NULL so that the
    // columns keep their places. The name is put into the SQL as it stands and must hold no
    // apostrophe.
    QString clauses(const QString& condition)
    {
        return m_f->scalar("SELECT string_agg(concat_ws('|', f.fieldname, f.condop, COALESCE(f.value1, '-'), "
                           "COALESCE(f.value2, '-'), COALESCE(f.nullvalue, '-')), ';' ORDER BY f.iddyncondfield) "
                           "FROM dyncondfields f JOIN dynconditions c USING (iddyncondition) WHERE c.name = '"
                           + condition + "'");
    }
    // Inserts and posts through the navigator, as a user would. The new clause stays the current
    // row, which lets a caller go on editing it.
    static void addClause(TfrmConfigDynConditions* page, const char* field, const char* op, const QVariant& value1)
    {
        page->navFields->click(grid::DataNavigator::Insert);
        page->qFields.setValue(u"fieldname", field);
        page->qFields.setValue(u"condop", op);
        page->qFields.setValue(u"value1", value1);
        page->navFields->click(grid::DataNavigator::Post);
    }
    // Asks the grid's model whether the cell takes input, not the data set. Column 3 is the place
    // of value2 in the grid and has to follow any change in the order of the columns.
    bool value2Editable(TfrmConfigDynConditions* page, int row)
    {
        QAbstractItemModel* model = page->gFields->view()->model();
        return model->flags(model->index(row, 3)) & Qt::ItemIsEditable;
    }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_f->exec("INSERT INTO thirdparty (idthirdparty, nom) VALUES (1, 'Sacem'), (2, 'Believe')");
        m_f->exec("INSERT INTO tags (idtag, name, objecttype) VALUES (7, 'Live', 'R'), (8, 'Film', 'W')");
        // The third condition is on another table, so the page must list two of the three.
        m_f->exec("INSERT INTO dynconditions (iddyncondition, name, tablename, primarykey) VALUES "
                  "(10, 'Ventes', 'rights', 'idright'), (11, 'Vide', 'rights', 'idright'), "
                  "(12, 'Oeuvres', 'oeu', 'idoeu')");
        // The clauses cover one case each: a key that exists, a key that is no number, a list with
        // join columns, a tag, and a range of amounts. Their own keys come from the sequence, so
        // rows 0 to 4 of the grid follow this order.
        m_f->exec("INSERT INTO dyncondfields (iddyncondition, fieldname, condop, value1, value2, nullvalue, "
                  "jointotable, jointofield, joinfield) VALUES "
                  "(10, 'idthirdparty', '=', '1', NULL, NULL, NULL, NULL, NULL), "
                  "(10, 'idthirdparty', '=', 'abc', NULL, NULL, NULL, NULL, NULL), "
                  "(10, 'idthirdparty', 'IN', '1;abc', NULL, '0', 'thirdparty', 'idthirdparty', 'idthirdparty'), "
                  "(10, 'idtag', '=', '7', NULL, NULL, NULL, NULL, NULL), "
                  "(10, 'amountpaid', 'BETWEEN', '1.5', '3', NULL, NULL, NULL, NULL)");
        // The conditions have explicit keys; with the sequence at 12, the next one gets 13.
        m_f->exec("SELECT setval('dynconditions_iddyncondition_seq', 12)");
        m_f->dm->OpenLookups();
        RegisterAllSubsystems();
    }
    void cleanup()
    {
        // Windows first, then the data module they depend on.
        for (QWidget* w : FormHost::current().forms())
            delete w;
        m_f.reset();
    }

    void newConditionAndItsClauses()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        QVERIFY(w);
        auto* page = w->frmConfigDynConditions;
        QCOMPARE(w->currentPage(), page);
        // the conditions of royalty lines only, by name
        QCOMPARE(page->qConditions.rowCount(), 2);
        QCOMPARE(page->qConditions.valueAt(0, "name"), QVariant("Ventes"));
        QVERIFY(page->vtFields.locate({"fieldname"}, {"sharepaid"}));

        page->navConditions->click(grid::DataNavigator::Insert);
        QVERIFY(!page->gFields->isEnabled()); // no clause before the condition is saved
        // The clauses follow the new condition, which has none, instead of still showing those of
        // Ventes.
        QCOMPARE(page->qFields.rowCount(), 0);
        // Spaces alone count as an empty name.
        page->qConditions.setValue(u"name", "   ");
        page->navConditions->click(grid::DataNavigator::Post);
        QCOMPARE(prompts.messages, QStringList{"Le nom ne la condition ne peut pas être vide"});
        // The refusal leaves the row in insertion, so the name can be corrected and posted again
        // without starting over.
        QCOMPARE(page->qConditions.state(), db::DataSet::State::Insert);
        page->qConditions.setValue(u"name", "Parts %1");
        page->navConditions->click(grid::DataNavigator::Post);
        // Still the one message of the refused post: the second post raised none.
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(page->gFields->isEnabled());
        QVERIFY(!page->lKey->text().isEmpty());

        addClause(page, "sharepaid", ">=", "12,5");
        // A comma can be a decimal sign or part a list. Here the first is taken as decimal and the
        // second as separator, so 1,5,2 is saved as 1.5,2.
        addClause(page, "sharepaid", "IN", "1,5,2");
        addClause(page, "date_paid", "BETWEEN", "2024-01-01");
        // The date clause is still current after addClause. Its edit is not posted here, so OK has
        // to save the second date and the null value.
        page->qFields.edit();
        page->qFields.setValue(u"value2", "2024-12-31");
        page->qFields.setValue(u"nullvalue", "2000-01-01");
        // Only BETWEEN has a use for a second value, so the cell is open in row 2 and closed in
        // the two rows above it.
        QVERIFY(value2Editable(page, 2));
        QVERIFY(!value2Editable(page, 0)); // ">="
        QVERIFY(!value2Editable(page, 1)); // "IN"
        test::Screenshot(w, "configuration-conditions-sur-droits");
        QTest::mouseClick(w->BOk, Qt::LeftButton);

        QCOMPARE(prompts.messages.size(), 1);
        QTRY_VERIFY(!w);
        // The test typed only a name; the table and its key were filled in by the page.
        QCOMPARE(m_f->scalar("SELECT concat_ws('|', tablename, primarykey) FROM dynconditions "
                             "WHERE name = 'Parts %1'"),
                 QString("rights|idright"));
        QCOMPARE(
            clauses("Parts %1"),
            QString("sharepaid|>=|12.5|-|-;sharepaid|IN|1.5,2|-|-;date_paid|BETWEEN|2024-01-01|2024-12-31|2000-01-01"));
    }

    // Drawing a clause shows the name of its key and never changes or saves
    // it: a third party that is no whole number shows blank, and stays.
    void valueCellsShowNamesAndLeaveValues()
    {
        QPointer<TFConfiguration> w = open();
        auto* page = w->frmConfigDynConditions;
        QVERIFY(page->qConditions.locate({"iddyncondition"}, {10}));
        QCOMPARE(page->qFields.rowCount(), 5);
        // grab paints at once, so whatever drawing does to the data has happened before the checks
        // that follow.
        page->gFields->view()->viewport()->grab(); // every cell drawn
        // Key 1 is shown as the third party's name; abc in the next row is no key and shows blank,
        // while the table keeps it.
        QCOMPARE(page->clauseText(0, "value1"), QString("Sacem"));
        QCOMPARE(page->clauseText(1, "value1"), QString(""));
        QCOMPARE(page->clauseText(2, "value1"), QString("1;abc")); // a list is typed
        QCOMPARE(page->clauseText(3, "value1"), QString("Live"));
        QCOMPARE(page->clauseText(4, "value1"), QString("1.5"));
        // A NULL is shown as a mark of its own, which sets it apart from the value 0 of row 2.
        QCOMPARE(page->clauseText(0, "nullvalue"), QString("<NULL>"));
        QCOMPARE(page->clauseText(2, "nullvalue"), QString("0"));
        QVERIFY(!page->qFields.isEditing());
        // The same five clauses as init wrote, abc included: neither drawing nor clauseText has
        // altered them.
        QCOMPARE(clauses("Ventes"), QString("idthirdparty|=|1|-|-;idthirdparty|=|abc|-|-;idthirdparty|IN|1;abc|-|0;"
                                            "idtag|=|7|-|-;amountpaid|BETWEEN|1.5|3|-"));
        QVERIFY(value2Editable(page, 4));
    }

    void copyTakesTheClauses()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        auto* page = w->frmConfigDynConditions;
        QVERIFY(page->qConditions.locate({"iddyncondition"}, {10}));
        QTest::mouseClick(page->bDuplicate, Qt::LeftButton);
        QCOMPARE(prompts.messages, QStringList());
        // The copy has become the current condition, so its key can be read from the same data
        // set.
        QCOMPARE(page->qConditions.value(u"name"), QVariant("Ventes ((copy))"));
        const QString copy = page->qConditions.value(u"iddyncondition").toString();
        QCOMPARE(page->qFields.rowCount(), 5);
        // the same clauses, join columns included, under new keys
        QCOMPARE(m_f->scalar("SELECT count(*) FROM dyncondfields a JOIN dyncondfields b "
                             "ON (a.fieldname, a.condop, a.value1, COALESCE(a.value2, ''), COALESCE(a.nullvalue, ''), "
                             "COALESCE(a.jointotable, ''), COALESCE(a.jointofield, ''), COALESCE(a.joinfield, '')) = "
                             "(b.fieldname, b.condop, b.value1, COALESCE(b.value2, ''), COALESCE(b.nullvalue, ''), "
                             "COALESCE(b.jointotable, ''), COALESCE(b.jointofield, ''), COALESCE(b.joinfield, '')) "
                             "AND a.iddyncondfield <> b.iddyncondfield "
                             "WHERE a.iddyncondition = 10 AND b.iddyncondition = "
                             + copy),
                 QString("5"));
        // a condition without clauses: the condition alone
        QVERIFY(page->qConditions.locate({"iddyncondition"}, {11}));
        QTest::mouseClick(page->bDuplicate, Qt::LeftButton);
        QCOMPARE(page->qConditions.value(u"name"), QVariant("Vide ((copy))"));
        QCOMPARE(m_f->scalar("SELECT count(*) FROM dyncondfields f JOIN dynconditions c USING (iddyncondition) "
                             "WHERE c.name = 'Vide ((copy))'"),
                 QString("0"));
        // Three conditions from init and two copies.
        QCOMPARE(m_f->scalar("SELECT count(*) FROM dynconditions"), QString("5"));
    }

    void closeAsksAboutTheConditionThenTheClause()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        auto* page = w->frmConfigDynConditions;
        QVERIFY(page->qConditions.locate({"iddyncondition"}, {10}));
        // The current clause is the first one, whose value1 is 1. Its edit stays pending while the
        // condition is edited too, so the close finds both.
        page->qFields.edit();
        page->qFields.setValue(u"value1", "2");
        page->qConditions.edit();
        page->qConditions.setValue(u"name", "Renommée");
        // No goes to the condition and Yes to the clause, in the order in which they are asked.
        prompts.answers << Answer::No << Answer::Yes;
        QVERIFY(w->close());
        QCOMPARE(prompts.messages, (QStringList{"Enregistrer les modifications apportées à la condition ?",
                                                "Enregistrer les modifications apportées au champ ?"}));
        // The two answers are independent: the condition keeps its old name while the clause's new
        // value is saved.
        QCOMPARE(m_f->scalar("SELECT name FROM dynconditions WHERE iddyncondition = 10"), QString("Ventes"));
        // Sorted by key, so that the edited clause comes first.
        QCOMPARE(m_f->scalar("SELECT value1 FROM dyncondfields WHERE iddyncondition = 10 ORDER BY iddyncondfield"),
                 QString("2"));
    }
};

VESK_GUI_TEST_MAIN(TestConfigDynConditions)
#include "tst_configdynconditions.moc"
