/*
 * Drives the query editor window against a real database, from query files in a temporary Requetes
 * folder to the grid, the pivot and the exported text. Each test opens its own editor, sets or
 * loads a statement, starts it with bExecuteClick and waits with waitForRun before it reads the
 * status, q1 or the grid. Prompts and file dialogs are answered by hooks and by a
 * RecordingPrompter, which has to exist before the action that asks. The editor works in its own
 * server session, so the fixture's session can watch it from outside and check what was really
 * written. The folder is shared by all the tests, while the fixture is made anew for each.
 */
#include "admin/AdminRegistration.h"
#include "admin/PivotView.h"
#include "admin/zelQueryEditor.h"
#include "platform/grid/DataGrid.h"
#include "shell/DataModule.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace vesk;

namespace {

// A failed QVERIFY returns from this helper alone: the test is marked as failed but its caller
// goes on. The file is flushed and closed when f goes out of scope.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Waits for the run under way to end, the window's events going on.
bool waitForRun(TFzelQueryEditor* w, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    // qWait keeps the event loop turning, so the window stays alive while its statement runs; a
    // plain sleep would hold up its events.
    while (w->executing() && t.elapsed() < ms)
        QTest::qWait(20);
    // Asks again instead of assuming the end: after a timeout this is false, and the caller's
    // QVERIFY fails.
    return !w->executing();
}

} // namespace

class TestQueryEditor : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Lives as long as the test object, not one test. A test that adds a file to the folder has to
    // remove it, or the counts and positions in the query list change for the others.
    QTemporaryDir m_program;
    QStringList m_opened;

    QString requetes() const { return QDir(m_program.path()).filePath(QStringLiteral("Requetes")); }
    TFzelQueryEditor* open()
    {
        // Each call makes another window, which the shortcuts test relies on to have two editors
        // side by side.
        auto* w = qobject_cast<TFzelQueryEditor*>(CreateForm(QStringLiteral("TFzelQueryEditor")));
        Q_ASSERT(w);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }
    // Opens an editor and fills it in, but does not start the statement: the caller still has to
    // call bExecuteClick. Column declarations go both into FRequete and, by name, into the field
    // grid, so the two agree when the run starts.
    TFzelQueryEditor* run(const QString& sql, const QList<TSQLColumn>& columns = {})
    {
        TFzelQueryEditor* w = open();
        w->msql->setPlainText(sql);
        w->FRequete.FColumns = columns;
        for (const TSQLColumn& c : columns) {
            // Inserting at rowCount() appends, so the new row is then at rowCount() - 1. The table
            // widget takes ownership of the item.
            w->fieldGrid->insertRow(w->fieldGrid->rowCount());
            w->fieldGrid->setItem(w->fieldGrid->rowCount() - 1, 0, new QTableWidgetItem(c.name));
        }
        return w;
    }

private Q_SLOTS:
    // Runs once before all the tests: registers the admin forms and writes three query files, of
    // which two can be read and one is broken.
    void initTestCase()
    {
        RegisterAdmin();
        RegisterRecordOpener(QStringLiteral("idoeu"),
                             [this](int id) { m_opened << QStringLiteral("idoeu=") + QString::number(id); });
        QVERIFY(QDir().mkpath(requetes()));
        // The prefix VESK_ makes this query official. The spaces around the name and the blank
        // lines around the statement are there to be trimmed, and CDATA lets the < of the WHERE
        // stand unescaped. The default "50%1 d'été" carries a text marker and a quote, which have
        // to reach the result unchanged.
        writeFile(QDir(requetes()).filePath("VESK_ventes.sql"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<queries>\n"
                  "  <query name=\" Ventes \" name_en=\"Sales\" desc=\"Par pays\" category=\"Ventes\"><![CDATA[\n"
                  "\n"
                  "SELECT g.pays, g.montant, g.cache, :texte AS texte, CAST(:quand AS date) AS quand, :ad AS ad\n"
                  "FROM (VALUES ('FR', 10.5, 1), ('FR', 2.25, 2), ('BE', 7.0, 3)) AS g(pays, montant, cache)\n"
                  "WHERE g.montant < :plafond\n"
                  "ORDER BY g.pays, g.montant\n"
                  "\n"
                  "]]></query>\n"
                  "  <param name=\"plafond\" type=\"int\" label=\"Plafond\" default=\"100\"/>\n"
                  "  <param name=\"texte\" type=\"str\" label=\"Un texte\" default=\"50%1 d'été\"/>\n"
                  "  <param name=\"quand\" type=\"dat\" label=\"Quand\"/>\n"
                  "  <param name=\"ad\" type=\"lu_idad\" label=\"Ayant droit\"/>\n"
                  "  <field name=\"montant\" type=\"dbl\" label=\"Montant\" format=\"0.00\" total=\"1\"/>\n"
                  "  <field name=\"pays\" label=\"Pays\" groupe=\"1\"/>\n"
                  "  <field name=\"cache\" isInvisible=\"1\"/>\n"
                  "</queries>\n");
        // No prefix, so not official, and an English name made of spaces, which has to count as
        // missing.
        writeFile(QDir(requetes()).filePath("autre.sql"),
                  "<queries><query name=\"Autre\" name_en=\"  \">SELECT 1 AS idoeu</query></queries>");
        // The query element is never closed, so the XML is malformed and reading it fails.
        writeFile(QDir(requetes()).filePath("casse.sql"), "<queries><query name=\"Cassé\">SELECT</queries>");
    }
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        // Has to be set before an editor is opened, because the registered form looks for its
        // Requetes folder under the program folder.
        m_f->dm->ProgramFolder = m_program.path();
        m_opened.clear();
    }
    void cleanup()
    {
        test::RecordingPrompter p; // a close that asks is answered No
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFzelQueryEditor*>(w))
                w->close();
        // Windows that asked to be deleted later are deleted here, while the fixture still exists.
        // Without this line they could outlive the database objects that m_f.reset() destroys.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_f.reset();
    }

    // The program's registration opens the editor on the Requetes folder,
    // with the twelve lookups after the five fixed types; a broken file is
    // reported and the others listed; in English a blank English name
    // shows the French one.
    void openedThroughItsRegistration()
    {
        // Made before the window, since the broken file is reported while the editor is opening.
        test::RecordingPrompter p;
        TFzelQueryEditor* w = open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Éditeur de requêtes"));
        // Five fixed types and twelve lookups make 17; the sixth code is therefore the first
        // lookup.
        QCOMPARE(w->typeCodes.size(), 17);
        QCOMPARE(w->typeCodes.mid(0, 6), (QStringList{"int", "str", "dat", "dbl", "boo", "lu_idgroupe"}));
        QCOMPARE(w->typeCodes.last(), QStringLiteral("lu_ctrygroup"));
        QCOMPARE(w->queries.size(), 2);
        QCOMPARE(w->queries[0].name, QStringLiteral("Autre"));
        QCOMPARE(w->queries[1].name, QStringLiteral("Ventes"));
        QVERIFY(w->queries[1].IsOfficial);
        QVERIFY(!w->queries[0].IsOfficial);
        QCOMPARE(p.messages.size(), 1);
        QVERIFY2(p.messages[0].startsWith("Problème à la lecture de casse.sql ("), qPrintable(p.messages[0]));
        // Tab 2 is where a query is edited; tab 0 shows the results and tab 1 the pivot.
        QCOMPARE(w->tabs->currentIndex(), 2);
        QVERIFY(w->bottomPanel->isHidden());
        QVERIFY(!w->bEnregistrer->isEnabled());
        // lu_idad already came with the registration, so this second declaration must only be
        // reported.
        w->AddLookup("lu_idad", "Encore", "SELECT 1 AS id, 'x' AS name");
        QCOMPARE(p.messages.last(), QStringLiteral("Lookup lu_idad redeclared, ignored"));

        const QStringList english = [&] {
            QStringList names;
            // Builds the list directly, with the English names asked for. The broken file is left
            // out here too, so two names come back of the three files.
            for (const TSavedQuery& q : BuildQueryList(requetes(), "sql", "VESK_", true, nullptr))
                names << q.name;
            return names;
        }();
        QCOMPARE(english, (QStringList{"Autre", "Sales"}));
    }

    // Loading shows the file without its blank leading and empty trailing
    // lines; the prompt offers each type's editor; its values are bound and
    // become the next prompt's; the declarations shape the grid.
    void runWithParameters()
    {
        // This row gives the lu_idad list an entry, shown as the name with the code in brackets:
        // "Zoé (Z1)". It is inserted before the editor opens, so the list can find it.
        m_f->exec("INSERT INTO ad (idad, nom, codecle) VALUES (900001, 'Zoé', 'Z1')");
        test::RecordingPrompter p;
        TFzelQueryEditor* w = open();
        w->LoadQuery(w->queries[1].filename);
        QVERIFY(w->msql->toPlainText().startsWith("SELECT g.pays"));
        QVERIFY(w->msql->toPlainText().endsWith("ORDER BY g.pays, g.montant"));
        QCOMPARE(w->paramGrid->rowCount(), 4);
        QCOMPARE(w->fieldGrid->rowCount(), 3);
        QVERIFY(!w->isModified());
        int prompted = 0;
        // Stands in for the user at the parameter prompt, and has to end in accept or reject. One
        // function serves two runs, and prompted tells them apart.
        w->answerPrompt = [&](TzelParamsPrompt* dlg) {
            ++prompted;
            auto* n = qobject_cast<QSpinBox*>(dlg->editor(0));
            QVERIFY(n);
            // The first prompt shows the file's default, 100; the second shows the 10 typed in the
            // first.
            QCOMPARE(n->value(), prompted == 1 ? 100 : 10);
            QCOMPARE(qobject_cast<QLineEdit*>(dlg->editor(1))->text(), QStringLiteral("50%1 d'été"));
            auto* d = qobject_cast<QDateEdit*>(dlg->editor(2));
            QVERIFY(d);
            auto* ad = qobject_cast<QComboBox*>(dlg->editor(3));
            QVERIFY(ad);
            // Holds exactly when the dialog is at least 144 high, as max then returns the height
            // itself.
            QCOMPARE(dlg->height(), std::max(24 * 6, dlg->height())); // four rows and the buttons
            if (prompted == 1) {
                // findText gives -1 when the text is missing, so above 0 means that the entry
                // exists and is not the first in the list.
                QCOMPARE(ad->findText("Zoé (Z1)") > 0, true);
                ad->setCurrentIndex(ad->findText("Zoé (Z1)"));
                test::Screenshot(dlg, "queryeditor-prompt");
                // With a limit of 10 the amounts 2.25 and 7.0 pass and 10.5 does not: two results,
                // and a footer total of 9.25.
                n->setValue(10);
            } else {
                QCOMPARE(ad->currentText(), QStringLiteral("Zoé (Z1)"));
                // With a limit of 5 only 2.25 is left, hence the single result of the second run.
                n->setValue(5);
            }
            dlg->accept();
        };
        w->bExecuteClick();
        QVERIFY(waitForRun(w));
        // The codes these tests meet are 0 for a run that succeeded, 1 for one that failed and 2
        // for one that was interrupted.
        QCOMPARE(w->FinalResult, 0);
        QCOMPARE(w->lStatus->text(), QStringLiteral("2 résultat(s)"));
        QCOMPARE(w->tabs->currentIndex(), 0);
        QVERIFY(w->bExport->isEnabled());
        grid::DataGrid* g = w->vSql;
        QCOMPARE(g->columns()[size_t(g->columnOfField("montant"))].shownCaption(), QStringLiteral("Montant"));
        // The column is hidden in the grid by isInvisible, but the field is still in the result.
        QVERIFY(!g->isColumnVisible("cache"));
        QCOMPARE(g->footerValue("montant").toDouble(), 9.25);
        QCOMPARE(g->groupFields(), QStringList{"pays"});
        QCOMPARE(w->q1->valueAt(0, "texte").toString(), QStringLiteral("50%1 d'été"));
        QVERIFY(w->q1->valueAt(0, "quand").isNull()); // an empty date is a NULL
        QCOMPARE(w->q1->valueAt(0, "ad").toInt(), 900001);
        // Parameter 2 is the date left empty: it is kept as NULL for the next prompt, not turned
        // into some day.
        QVERIFY(w->FRequete.FParams[2].defaultValue.isNull());
        test::Screenshot(w, "queryeditor-results");

        // the values entered are the next prompt's, over the grid's defaults
        w->bExecuteClick();
        QVERIFY(waitForRun(w));
        QCOMPARE(prompted, 2);
        QCOMPARE(w->lStatus->text(), QStringLiteral("1 résultat(s)"));

        // a cancelled prompt runs nothing
        w->answerPrompt = [](TzelParamsPrompt* dlg) { dlg->reject(); };
        w->bExecuteClick();
        // The click returns with nothing under way, and the status still shows the count of the
        // run before.
        QVERIFY(!w->executing());
        QCOMPARE(w->lStatus->text(), QStringLiteral("1 résultat(s)"));

        // the export writes the visible columns, under their captions
        QTemporaryDir out;
        w->exportCsv(out.filePath("r.csv"));
        QFile f(out.filePath("r.csv"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString csv = QString::fromUtf8(f.readAll());
        // Columns are separated by tabs and lines end in CRLF. Fields with no declared label go
        // under their own names, and the hidden cache is missing.
        QVERIFY2(csv.startsWith("Pays\tMontant\ttexte\tquand\tad\r\n"), qPrintable(csv));
        // This is the one row of the second run. The NULL date leaves two tabs in a row, the
        // amount has a decimal comma, and the last number is checked only as far as its first
        // three digits.
        QVERIFY2(csv.contains("\r\nFR\t2,25\t50%1 d'été\t\t900"), qPrintable(csv));
    }

    // A statement that returns no rows reports its count of affected rows;
    // a failing one its error, with the results left empty.
    void statusTexts()
    {
        // Eight rows all start at 0 and the statement touches ids 1 to 5, so both the affected
        // count and the sum of v become 5.
        m_f->exec("CREATE TABLE qe_t (id int PRIMARY KEY, v int); INSERT INTO qe_t SELECT g, 0 FROM "
                  "generate_series(1, 8) g");
        test::RecordingPrompter p;
        TFzelQueryEditor* w = run("UPDATE qe_t SET v = 1 WHERE id <= 5");
        w->bExecuteClick();
        QVERIFY(waitForRun(w));
        QCOMPARE(w->lStatus->text(), QStringLiteral(" (5 ligne(s) affectée(s))"));
        // Read from the program's session, not the editor's, so it also proves that the update was
        // committed.
        QCOMPARE(m_f->scalar("SELECT sum(v) FROM qe_t"), QStringLiteral("5"));

        w->msql->setPlainText("SELECT * FROM pas_de_table");
        w->bExecuteClick();
        QVERIFY(waitForRun(w));
        QCOMPARE(w->FinalResult, 1);
        QVERIFY2(w->lStatus->text().contains("pas_de_table"), qPrintable(w->lStatus->text()));
        // After a failure q1 is null, not an empty result: test it before reading from it.
        QVERIFY(!w->q1);
        QVERIFY(w->vSql->columns().empty());
    }

    // A long statement interrupted from the window: its backend ends the
    // statement, the window says it was interrupted, and the program's own
    // session is untouched and goes on.
    void interruptedRun()
    {
        // The name belongs to the session alone. If the program's connection were lost and made
        // again, the check at the end would no longer find it.
        m_f->exec("SET application_name = 'programme'");
        const QString mainPid = m_f->scalar("SELECT pg_backend_pid()");
        test::RecordingPrompter p;
        TFzelQueryEditor* w = run("SELECT pg_sleep(30) AS s");
        // The editor's process number has to be asked for now, as its connection is busy once the
        // long statement has started.
        const QString editorPid = w->threadConnection().exec("SELECT pg_backend_pid()").text(0, 0);
        QVERIFY(editorPid != mainPid);
        QElapsedTimer t;
        t.start();
        w->bExecuteClick();
        QVERIFY(w->executing());
        QVERIFY(w->bInterrupt->isVisibleTo(w));
        QVERIFY(!w->bExecute->isVisibleTo(w));
        // Waits until the server itself reports the statement as active. An interruption sent
        // earlier might find nothing to cancel and prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_f->scalar("SELECT count(*) FROM pg_stat_activity WHERE pid = " + editorPid + " AND state = 'active'"),
            QStringLiteral("1"), 5000);
        // Leaves more than a second for the elapsed time display to move off zero.
        QTest::qWait(1100);
        QVERIFY2(w->lElapsed->text() != "00:00.000", qPrintable(w->lElapsed->text()));
        test::Screenshot(w, "queryeditor-running");
        w->bInterruptClick();
        QVERIFY(waitForRun(w));
        // Far below the 30 seconds of the sleep, so the statement was really cut short and did not
        // just finish.
        QVERIFY(t.elapsed() < 10000);
        QCOMPARE(w->FinalResult, 2);
        QVERIFY2(w->lStatus->text().startsWith("Exécution interrompue par l'utilisateur"),
                 qPrintable(w->lStatus->text()));
        // Idle means that the session survived the interruption and has no transaction left open,
        // so it can take the next statement.
        QCOMPARE(m_f->scalar("SELECT state FROM pg_stat_activity WHERE pid = " + editorPid), QStringLiteral("idle"));
        QVERIFY(w->bExecute->isVisibleTo(w));
        // the program's session is the same one, as it was
        QCOMPARE(m_f->scalar("SELECT pg_backend_pid()"), mainPid);
        QCOMPARE(m_f->scalar("SELECT current_setting('application_name')"), QStringLiteral("programme"));
        // and the editor's goes on
        w->msql->setPlainText("SELECT 1 AS un");
        w->bExecuteClick();
        QVERIFY(waitForRun(w));
        QCOMPARE(w->lStatus->text(), QStringLiteral("1 résultat(s)"));
    }

    // Closing during a run cancels the statement on the server first.
    void closeWhileRunning()
    {
        test::RecordingPrompter p;
        TFzelQueryEditor* w = run("SELECT pg_sleep(30) AS s");
        // Clears the modified mark, so that closing has no edits to ask about and only the running
        // statement is at stake.
        w->msql->document()->setModified(false);
        const QString editorPid = w->threadConnection().exec("SELECT pg_backend_pid()").text(0, 0);
        w->bExecuteClick();
        QTRY_COMPARE_WITH_TIMEOUT(
            m_f->scalar("SELECT count(*) FROM pg_stat_activity WHERE pid = " + editorPid + " AND state = 'active'"),
            QStringLiteral("1"), 5000);
        QElapsedTimer t;
        t.start();
        QVERIFY(w->close());
        QVERIFY(t.elapsed() < 10000);
        // Passes whether the session is gone or merely idle; what counts is that the statement no
        // longer runs on the server.
        QCOMPARE(m_f->scalar("SELECT count(*) FROM pg_stat_activity WHERE pid = " + editorPid
                             + " AND state = "
                               "'active'"),
                 QStringLiteral("0"));
    }

    // Edit mode writes by key only into a table that the key's declaration
    // names or the user chose: on a join without one it refuses; with one
    // it updates that row alone.
    void editMode()
    {
        // Both tables have the columns id and nom but different texts, so a write that lands in
        // the wrong one shows up. Each qe_b row points to the qe_a row with the same id.
        m_f->exec("CREATE TABLE qe_a (id int PRIMARY KEY, nom text, note int);"
                  "CREATE TABLE qe_b (id int PRIMARY KEY, a_id int, nom text);"
                  "INSERT INTO qe_a VALUES (1, 'un', 10), (2, 'deux', 20), (3, 'trois', 30);"
                  "INSERT INTO qe_b VALUES (1, 1, 'b-un'), (2, 2, 'b-deux'), (3, 3, 'b-trois')");
        const QString sql = "SELECT b.id, a.nom, a.note FROM qe_b b JOIN qe_a a ON a.id = b.a_id ORDER BY b.id";
        TSQLColumn key;
        key.name = "id";
        key.iskey = true;
        TSQLColumn nom;
        nom.name = "nom";
        // Only nom is opened for changes. note keeps the default and is expected to be read-only
        // in the grid.
        nom.allowModification = true;
        TSQLColumn note;
        note.name = "note";
        test::RecordingPrompter p;
        TFzelQueryEditor* w = run(sql, {key, nom, note});
        w->bExecuteClick();
        QVERIFY(waitForRun(w));

        struct Case {
            QList<TSQLColumn> columns;
            QString chosen;
            QString message;
        };
        TSQLColumn key2 = nom;
        key2.iskey = true;
        // One way to fail per entry: no table known, no key, two keys. Each has its own message,
        // and edit mode stays off.
        const QList<Case> refused{
            {{key, nom},
             "",
             "Aucune table à modifier : choisissez-la, ou nommez-la dans la déclaration de la clé "
             "(table.champ)"},
            {{nom}, "qe_a", "Aucun champ \"key\" déclaré"},
            {{key, key2}, "qe_a", "Vous avez 2 keys déclarées, une seule autorisée"},
        };
        for (const Case& c : refused) {
            p.clear();
            // The declarations are changed after the run and count at once: ToggleEditMode reads
            // them when it is called, with no new run needed.
            w->FRequete.FColumns = c.columns;
            w->cbUpdateTable->setCurrentText(c.chosen);
            QVERIFY(!w->ToggleEditMode());
            QCOMPARE(p.messages, QStringList{c.message});
        }

        // the key's declaration names the table; the key's row alone changes
        TSQLColumn named = key;
        // The part before the dot names the table to write to; the rest still matches the result's
        // column id.
        named.name = "qe_b.id";
        TSQLColumn bnom = nom;
        w->FRequete.FColumns = {named, bnom, note};
        w->cbUpdateTable->setCurrentText(QString());
        QVERIFY(w->ToggleEditMode());
        const auto& cols = w->vSql->columns();
        QVERIFY(cols[size_t(w->vSql->columnOfField("id"))].readOnly);
        QVERIFY(!cols[size_t(w->vSql->columnOfField("nom"))].readOnly);
        QVERIFY(cols[size_t(w->vSql->columnOfField("note"))].readOnly);
        // Positions start at 0, so this is the row with id 2. The text shown comes from qe_a, but
        // the write goes to qe_b, the table the key names.
        w->q1->moveTo(1);
        w->q1->edit();
        w->q1->setValue("nom", "%1 modifié");
        w->q1->post();
        QCOMPARE(m_f->scalar("SELECT string_agg(nom, '|' ORDER BY id) FROM qe_b"),
                 QStringLiteral("b-un|%1 modifié|b-trois"));
        QCOMPARE(m_f->scalar("SELECT string_agg(nom, '|' ORDER BY id) FROM qe_a"), QStringLiteral("un|deux|trois"));

        // a table chosen by the user
        w->bExecuteClick();
        QVERIFY(waitForRun(w));
        w->FRequete.FColumns = {key, nom, note};
        w->cbUpdateTable->setCurrentText("qe_a");
        QVERIFY(w->ToggleEditMode());
        // The key value shown is qe_b's id, 3, and it is used to find the row in qe_a. That
        // reaches "trois" because the ids of the two tables match in this data.
        w->q1->moveTo(2);
        w->q1->edit();
        w->q1->setValue("nom", "TROIS");
        w->q1->post();
        QCOMPARE(m_f->scalar("SELECT string_agg(nom, '|' ORDER BY id) FROM qe_a"), QStringLiteral("un|deux|TROIS"));
        QCOMPARE(m_f->scalar("SELECT string_agg(nom, '|' ORDER BY id) FROM qe_b"),
                 QStringLiteral("b-un|%1 modifié|b-trois"));
        test::Screenshot(w, "queryeditor-editmode");

        // a key that names several rows of the table, or a row that another
        // user deleted meanwhile, writes nothing and says so
        m_f->exec("CREATE TABLE qe_dup (id int, nom text); INSERT INTO qe_dup VALUES (2, 'x'), (2, 'y'), (3, 'z')");
        // The filter hides 'y', so the grid shows id 2 once although the table holds it twice.
        // Only a check against the table itself can notice that.
        w->msql->setPlainText("SELECT id, nom FROM qe_dup WHERE nom <> 'y' ORDER BY id");
        w->bExecuteClick();
        QVERIFY(waitForRun(w));
        w->FRequete.FColumns = {key, nom};
        w->cbUpdateTable->setCurrentText("qe_dup");
        QVERIFY(w->ToggleEditMode());
        const struct {
            int row;
            // SQL run from the program's session after the rows were fetched and before the post,
            // as another user would; an empty string means nothing to run.
            const char* before;
            const char* message;
        } refusals[] = {
            {0, "", "La clé id = 2 désigne 2 lignes de qe_dup : rien n'est écrit"},
            {1, "DELETE FROM qe_dup WHERE id = 3",
             "La ligne dont id vaut 3 n'existe plus dans qe_dup : rien n'est écrit"},
        };
        for (const auto& r : refusals) {
            if (*r.before)
                m_f->exec(QString::fromUtf8(r.before));
            p.clear();
            w->q1->moveTo(r.row);
            w->q1->edit();
            w->q1->setValue("nom", "écrit");
            // ShowFailures catches the exception of the post, shows its text through the prompter
            // and returns false.
            QVERIFY(!ShowFailures([&] { w->q1->post(); }));
            QVERIFY2(p.messages.value(0).contains(QString::fromUtf8(r.message)), qPrintable(p.messages.join("|")));
            // Drops the refused edit, so the next case can move to its own row with nothing
            // pending.
            w->q1->cancel();
        }
        // Neither 'x' nor 'y' became "écrit", and 'z' is missing only because the case above
        // deleted it.
        QCOMPARE(m_f->scalar("SELECT string_agg(nom, '|' ORDER BY nom) FROM qe_dup"), QStringLiteral("x|y"));
    }

    // The pivot follows the result: its fields come in the filter area, the
    // layout chosen stays for the next run of fields of the same names, and
    // its export writes every level.
    void pivotOfTheResults()
    {
        test::RecordingPrompter p;
        TFzelQueryEditor* w = run("SELECT * FROM (VALUES ('FR', 2023, 10.5), ('FR', 2024, 2.0), ('BE', 2023, 7.0)) "
                                  "AS g(pays, annee, montant)");
        w->bExecuteClick();
        QVERIFY(waitForRun(w));
        w->tabs->setCurrentIndex(1);
        PivotView* v = w->pivot;
        // A first result places nothing by itself: every field waits in the filter area, in the
        // order of the query.
        QCOMPARE(v->pivot.area(PivotArea::Filter), (QStringList{"pays", "annee", "montant"}));
        v->moveField("pays", PivotArea::Row);
        v->moveField("annee", PivotArea::Column);
        v->moveField("montant", PivotArea::Data);
        QCOMPARE(v->areas[1]->count(), 1);
        QCOMPARE(v->table->item(0, 1)->text(), QStringLiteral("2023"));
        QCOMPARE(v->table->item(2, 0)->text(), QStringLiteral("FR"));
        // Row 0 holds the headings and BE sorts before FR, so FR is row 2. Column 3 is its total
        // over the years, 10.5 + 2.0.
        QCOMPARE(v->table->item(2, 3)->text(), QStringLiteral("12,50"));
        test::Screenshot(w, "queryeditor-pivot");

        // Three names come back and one is new. The three keep the places chosen above, and only
        // autre lands in the filter area.
        w->msql->setPlainText("SELECT * FROM (VALUES ('DE', 2025, 1.0, 'x')) AS g(pays, annee, montant, autre)");
        w->bExecuteClick();
        QVERIFY(waitForRun(w));
        QCOMPARE(v->pivot.area(PivotArea::Row), QStringList{"pays"});
        QCOMPARE(v->pivot.area(PivotArea::Filter), QStringList{"autre"});
        w->tabs->setCurrentIndex(1);
        QCOMPARE(v->table->item(1, 0)->text(), QStringLiteral("DE"));
        QTemporaryDir out;
        v->exportCsv(out.filePath("p.csv"));
        QFile f(out.filePath("p.csv"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file follows the pivot's layout, not the raw rows: autre, left in the filter area,
        // does not appear. Like the grid's export it uses tabs, CRLF and decimal commas.
        QCOMPARE(QString::fromUtf8(f.readAll()),
                 QStringLiteral("pays\t2025\tTotal général\r\nDE\t1,00\t1,00\r\nTotal général\t1,00\t1,00\r\n"));
    }

    // Saving a new query typed without extension writes it with the
    // extension into the folder; a cancelled dialog writes nothing; unsaved
    // edits are asked about before a new query and on closing, and a
    // cancelled save keeps the window open.
    void saveNewAndClose()
    {
        test::RecordingPrompter p;
        TFzelQueryEditor* w = open();
        // Inserting goes through the document as an edit does and marks it as modified, which the
        // checks below depend on.
        w->msql->insertPlainText("SELECT 42 AS reponse"); // as typed
        QVERIFY(w->isModified());
        // Replaces the file dialog for the rest of the test; an empty name means that it was
        // cancelled.
        w->askFileName = [] { return QString(); };
        QVERIFY(!w->Save());
        QVERIFY(w->isModified());
        // An empty name with the extension added would give a file called just ".sql".
        QVERIFY(!QFile::exists(QDir(requetes()).filePath(".sql")));

        // new query: Cancel keeps the text; No drops it
        p.answers.enqueue(Answer::Cancel);
        w->NewQuery();
        QCOMPARE(p.titles.last(), QStringLiteral("Requête modifiée"));
        QCOMPARE(w->msql->toPlainText(), QStringLiteral("SELECT 42 AS reponse"));

        // close: Yes with the dialog cancelled keeps the window open
        p.answers.enqueue(Answer::Yes);
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());

        // With a name in the field, Save succeeds although the dialog hook would still answer with
        // nothing.
        w->eFileName->setText("nouvelle");
        // "]]>" is what ends a CDATA section, so this name checks that the file is written in a
        // way that reads back intact.
        w->eName->setText("Nouvelle ]]> requête");
        QVERIFY(w->Save());
        QCOMPARE(w->eFileName->text(), QStringLiteral("nouvelle.sql"));
        QVERIFY(QFile::exists(QDir(requetes()).filePath("nouvelle.sql")));
        QVERIFY(!w->isModified());
        QVERIFY(!w->bEnregistrer->isEnabled());
        bool listed = false;
        // The list in the open window has to include the new query straight after saving.
        for (const TSavedQuery& q : std::as_const(w->queries))
            listed = listed || q.name == "Nouvelle ]]> requête";
        QVERIFY(listed);
        TzelRequete back;
        back.LoadFromFile(QDir(requetes()).filePath("nouvelle.sql"));
        QCOMPARE(back.FQuery, QStringLiteral("SELECT 42 AS reponse"));
        // Puts the shared folder back to its three files, as other tests count on two readable
        // queries.
        QFile::remove(QDir(requetes()).filePath("nouvelle.sql"));

        // the structure view lists the tables with their columns
        w->bStructure->setChecked(true);
        QVERIFY(w->structure->isVisible());
        // Without the recursive flag findItems looks at the top level only, so tables are top
        // items and their columns are children.
        QVERIFY(!w->structure->findItems("oeu", Qt::MatchExactly).isEmpty());
        QTreeWidgetItem* oeu = w->structure->findItems("oeu", Qt::MatchExactly).first();
        bool titre = false;
        for (int i = 0; i < oeu->childCount(); ++i)
            titre = titre || oeu->child(i)->text(0) == "titrelong";
        QVERIFY(titre);
        // A panel can be visible and yet squeezed to nothing, so its size is checked too.
        QVERIFY(w->structure->width() > 50);
        w->showBottomPanel(true);
        QVERIFY(w->bottomPanel->height() > 100);
        test::Screenshot(w, "queryeditor-structure");

        p.answers.enqueue(Answer::No);
        w->msql->insertPlainText("--");
        QVERIFY(w->close());
    }

    // Opened on one query file, the editor hides its editing parts and runs
    // it at once; a lookup type has no list yet and is announced; a file
    // that does not exist leaves no window.
    void singleQueryMode()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("seule.sql"),
                  "<queries><query name=\"Seule\">SELECT CAST(:ad AS int) IS NULL AS vide</query>"
                  "<param name=\"ad\" type=\"lu_idad\" label=\"AD\"/></queries>");
        test::RecordingPrompter p;
        // the prompt comes up while the window is made: answered Ok
        QTimer::singleShot(300, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                d->accept();
        });
        {
            // No lookups are passed, so lu_idad is unknown here, and the path comes without its
            // extension, which the editor adds from "sql".
            TFzelQueryEditor w(m_f->dm->PgConnection1, {}, "VESK_", dir.filePath("seule"), requetes(), "sql", false);
            QVERIFY(w.cbQueries->parentWidget()->isHidden());
            QVERIFY(!w.tabs->isTabVisible(2));
            QVERIFY(w.executing()); // under way as the window appears
            QVERIFY(waitForRun(&w));
            QCOMPARE(p.messages.value(0), QStringLiteral("Lookup lu_idad not found"));
            QCOMPARE(w.lStatus->text(), QStringLiteral("1 résultat(s)"));
            // The parameter was accepted without a value, so it is bound as NULL and the query's
            // IS NULL is true.
            QCOMPARE(w.q1->valueAt(0, "vide").toBool(), true);
        }
        try {
            // The constructor throws, so no editor object comes into being; QFAIL is reached only
            // if it does not.
            TFzelQueryEditor w(m_f->dm->PgConnection1, {}, "VESK_", dir.filePath("absente"), requetes(), "sql", false);
            QFAIL("a missing file opens no editor");
        } catch (const std::exception& e) {
            QCOMPARE(FailureText(e), "Erreur: la requête " + dir.filePath("absente.sql") + " n'existe pas");
        }
    }

    // The window's shortcuts act on key releases: Ctrl+E runs (not with
    // Shift), F12 shows the bottom panel, Ctrl+Enter goes to the results.
    void shortcuts()
    {
        test::RecordingPrompter p;
        TFzelQueryEditor* w = open();
        // the keys count in the active window only: wait until it is, as
        // a slow machine activates it later
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->msql->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->msql));
        w->msql->setPlainText("SELECT 7 AS sept");
        QTest::keyRelease(w->msql, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!w->executing());
        // The status is still empty, so no run started at all, not even one that ended before it
        // could be seen.
        QCOMPARE(w->lStatus->text(), QString());
        QTest::keyRelease(w->msql, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(waitForRun(w));
        QCOMPARE(w->lStatus->text(), QStringLiteral("1 résultat(s)"));
        // Goes back to the editing tab first, so that the later move to tab 0 can only come from
        // Ctrl+Enter.
        w->tabs->setCurrentIndex(2);
        w->msql->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->msql));
        QTest::keyRelease(w->msql, Qt::Key_F12);
        QVERIFY(w->bottomPanel->isVisible());
        QTest::keyRelease(w->msql, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(w->tabs->currentIndex(), 0);

        // two editors in one main window: a shortcut acts in its own only
        QMdiArea area;
        TFzelQueryEditor* first = open();
        TFzelQueryEditor* second = open();
        area.addSubWindow(first);
        area.addSubWindow(second);
        area.resize(900, 700);
        area.show();
        // Two fields here against one in the other editor: the count of 2 below proves that the
        // first editor ran its own statement.
        first->msql->setPlainText("SELECT 9 AS neuf, 10 AS dix");
        second->msql->setPlainText("SELECT 8 AS huit");
        QApplication::setActiveWindow(&area);
        QVERIFY(QTest::qWaitForWindowActive(&area));
        first->msql->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(first->msql));
        QTest::keyRelease(first->msql, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(first->executing());
        QVERIFY(!second->executing());
        QVERIFY(waitForRun(first));
        QCOMPARE(first->q1->fieldCount(), 2);
        QCOMPARE(second->lStatus->text(), QString());
        first->msql->document()->setModified(false);
        second->msql->document()->setModified(false);
    }
};

// A test that opens windows needs the GUI main, unlike the pivot's test, which uses the plain one.
VESK_GUI_TEST_MAIN(TestQueryEditor)
#include "tst_queryeditor.moc"
