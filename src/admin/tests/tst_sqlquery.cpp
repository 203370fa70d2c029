/*
 * Drives the SQL query window as a user would, against a PostgreSQL database, and reads the
 * results back from its widgets. Query files written once into a temporary program folder supply
 * the saved queries, while other tests type their statement directly. A run goes from the text and
 * its declared parameters, through a prompt answered by the answerParams hook, to the grid, the
 * status labels, the chart, the pivot or an export. Data module and windows are made anew for each
 * test, and the windows have to go before the data module. Queries on pg_stat_activity from the
 * main connection check what the window's own session does on the server.
 */
#include "admin/AdminRegistration.h"
#include "admin/PgSQLquery.h"
#include "admin/PivotView.h"
#include "platform/grid/DataGrid.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "shell/DataModule.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPieSeries>
#include <QPieSlice>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using namespace vesk;

namespace {

// QVERIFY leaves this helper alone: on a failure the test is marked as failed, but the caller
// carries on. The file is flushed and closed when f goes out of scope.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

// The query folder lives as long as the class, the fixture as long as one test. The record openers
// registered at the start write into m_opened, which init empties.
class TestSqlQuery : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Filled by initTestCase and then only read; init points each new data module to it.
    QTemporaryDir m_program;
    // One "key=id" entry for each call of a record opener, in the order of the calls.
    QStringList m_opened;

    QString requetes() const { return QDir(m_program.path()).filePath(QStringLiteral("Requetes")); }
    // Events are processed after show() so that work queued by showing the window is done before a
    // test looks at it.
    TFRequeteSQL* open()
    {
        auto* w = qobject_cast<TFRequeteSQL*>(CreateForm(QStringLiteral("TFRequeteSQL")));
        Q_ASSERT(w);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }
    // Returns the position in TRequetes, which the tests also use as an index in cbQueries, so
    // both lists must keep the same order. Gives -1 for an unknown name, which would clear the
    // selection of the combo box.
    int queryIndex(TFRequeteSQL* w, const QString& name)
    {
        for (int i = 0; i < w->TRequetes.size(); ++i)
            if (w->TRequetes[i].name == name)
                return i;
        return -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        RegisterAdmin();
        // Two keys get an opener; idcontrat gets none. The lambda holds this, which outlives the
        // test functions.
        for (const char* key : {"idoeu", "idad"}) {
            const QString k = QString::fromLatin1(key);
            RegisterRecordOpener(k, [this, k](int id) { m_opened << k + "=" + QString::number(id); });
        }
        QVERIFY(QDir().mkpath(requetes()));
        // The details are deliberate: spaces around the query's name, "N" and "MONTANT" in
        // capitals against :n and montant in the statement, a default holding "%1" and an
        // apostrophe, and a lookup without a default. CDATA is needed for the bare "<" of the
        // WHERE clause.
        writeFile(QDir(requetes()).filePath("VESK_ventes.sql"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<queries>\n"
                  "  <query name=\" Ventes par pays \" desc=\"Montants groupés\" category=\"Ventes\"><![CDATA[\n"
                  "SELECT g.pays, g.montant, :texte AS texte, CAST(:adherent AS integer) IS NULL AS sans_ad, CAST(:n "
                  "AS text) AS n\n"
                  "FROM (VALUES ('FR', 10.5), ('FR', 2.25), ('BE', 7.0)) AS g(pays, montant)\n"
                  "WHERE g.montant < :n\n"
                  "ORDER BY g.pays, g.montant]]></query>\n"
                  "  <param name=\"N\" type=\"INT\" label=\"Plafond\" default=\"100\"/>\n"
                  "  <param name=\"texte\" type=\"str\" label=\"Un texte\" default=\"50%1 d'été\"/>\n"
                  "  <param name=\"adherent\" type=\"lu_idad\" label=\"Ayant droit\"/>\n"
                  "  <field name=\"MONTANT\" type=\"dbl\" label=\"Montant\" format=\"0.00\" total=\"1\"/>\n"
                  "  <field name=\"pays\" label=\"Pays\" groupe=\"1\" count=\"yes\"/>\n"
                  "</queries>\n"
                  "");
        // Two queries in one file, with no XML declaration; the second has no category.
        writeFile(
            QDir(requetes()).filePath("deux.sql"),
            "<queries>\n"
            "  <query name=\"Zeta\" category=\"Divers\">SELECT 1 AS idoeu, 2 AS idad, NULL::int AS idcontrat</query>\n"
            "  <query name=\"Alpha\">SELECT 2</query>\n"
            "</queries>\n"
            "");
        // The lower-case prefix must not count as official.
        writeFile(QDir(requetes()).filePath("vesk_minuscule.sql"),
                  "<queries><query name=\"Minuscule\">SELECT 3</query></queries>");
        // The query element is never closed, so the XML cannot be parsed and the file yields a
        // message instead of an entry.
        writeFile(QDir(requetes()).filePath("casse.sql"), "<queries><query name=\"Cassé\">SELECT</queries>");
    }
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        // Set before any test opens a window, since the window takes its queries from this folder.
        m_f->dm->ProgramFolder = m_program.path();
        m_opened.clear();
    }
    void cleanup()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFRequeteSQL*>(w))
                w->close();
        // A deferred deletion normally waits for the event loop. It is forced here so that closed
        // windows are gone before the data module they work with is destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_f.reset();
    }

    // Every query element of the folder's files is listed, sorted by name;
    // official means the file name starts with the prefix, case included;
    // a broken file is reported and the others are listed.
    void queryList()
    {
        test::RecordingPrompter prompts;
        TFRequeteSQL* w = open();
        QStringList names;
        // An asterisk marks the official queries, so one comparison covers names, order and
        // status.
        for (const TRequete& r : std::as_const(w->TRequetes))
            names << r.name + (r.IsOfficial ? "*" : "");
        QCOMPARE(names, (QStringList{"Alpha", "Minuscule", "Ventes par pays*", "Zeta"}));
        QCOMPARE(w->cbQueries->count(), 4);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages[0].startsWith("Problème à la lecture de casse.sql ("),
                 qPrintable(prompts.messages[0]));
        QStringList unreadable;
        const QList<TRequete> all = ListQueryFiles(requetes(), QString(), &unreadable);
        QCOMPARE(all.size(), 4);
        for (const TRequete& r : all)
            QVERIFY(r.IsOfficial); // an empty prefix makes every file official

        // a new window at each use
        TFRequeteSQL* other = open();
        QVERIFY(other != w);
    }

    // A saved query with an int, a text holding "%1" and a lookup left
    // empty: the values reach the statement (the lookup as NULL), the
    // declarations give captions, the format, the total and the grouping;
    // the values entered are offered at the next run.
    void savedQueryWithParameters()
    {
        TFRequeteSQL* w = open();
        w->cbQueries->setCurrentIndex(queryIndex(w, "Ventes par pays"));
        w->LoadQueryFile("VESK_ventes.sql");
        QCOMPARE(w->SQLparams.size(), 3);
        int prompted = 0;
        // Stands in for the user: the window hands over the dialog, and the hook fills it and
        // closes it with accept() or reject().
        w->answerParams = [&](TParamsDialog* dlg) {
            ++prompted;
            auto* n = qobject_cast<QSpinBox*>(dlg->editor(0));
            QVERIFY(n);
            // The first run offers the declared default, 100; the second offers 50, the value
            // entered the first time.
            QCOMPARE(n->value(), prompted == 1 ? 100 : 50);
            QCOMPARE(qobject_cast<QLineEdit*>(dlg->editor(1))->text(), QStringLiteral("50%1 d'été"));
            QVERIFY(qobject_cast<QComboBox*>(dlg->editor(2)));
            // The lookup left empty gives a null value, which reaches the statement as NULL and
            // makes sans_ad true below.
            QVERIFY(dlg->value(2).isNull());
            if (prompted == 1)
                test::Screenshot(dlg, "sqlquery-parameters");
            n->setValue(prompted == 1 ? 50 : 10);
            dlg->accept();
        };
        w->BExecuterClick();
        // The amounts 10.5, 2.25 and 7.0 are all below 50.
        QCOMPARE(w->status1->text(), QStringLiteral("3 ligne(s)"));
        QVERIFY2(w->status2->text().endsWith(" s"), qPrintable(w->status2->text()));
        QCOMPARE(w->status3->text(), QString());
        grid::DataGrid* g = w->vSql;
        QCOMPARE(g->columns()[size_t(g->columnOfField("montant"))].shownCaption(), QStringLiteral("Montant"));
        QCOMPARE(g->columns()[size_t(g->columnOfField("pays"))].shownCaption(), QStringLiteral("Pays"));
        // 10.5 + 2.25 + 7.0 = 19.75, a sum that a double holds exactly, so it can be compared
        // directly.
        QCOMPARE(g->footerValue("montant").toDouble(), 19.75);
        QCOMPARE(g->footerSummary("pays"), grid::SummaryKind::None); // count="yes" reads as 0
        QCOMPARE(g->groupField(), QStringLiteral("pays"));
        QCOMPARE(g->groupCount(), 2);
        QCOMPARE(w->q1->valueAt(0, "texte").toString(), QStringLiteral("50%1 d'été"));
        QCOMPARE(w->q1->valueAt(0, "sans_ad").toBool(), true);
        // n is cast to text in the statement, which leaves montant as the one numeric column and
        // explains the preselected series.
        QCOMPARE(w->q1->valueAt(0, "n").toInt(), 50);
        test::Screenshot(w, "sqlquery-grouped-totals");
        // a numeric field alone is preselected for the chart
        QCOMPARE(w->cbSerie1->currentText(), QStringLiteral("montant"));

        // 50 was remembered; 10 leaves the 10.5 row out
        w->BExecuterClick();
        QCOMPARE(prompted, 2);
        QCOMPARE(w->status1->text(), QStringLiteral("2 ligne(s)"));

        // the chart, from the three lists
        w->cbCategorie->setCurrentText("pays");
        QVERIFY(w->BGraphClick());
        // Page 1 of levels is the chart; the pivot test expects page 2 for its own.
        QCOMPARE(w->levels->currentIndex(), 1);
        QVERIFY(w->levelTabs->isVisible());
        test::Screenshot(w, "sqlquery-chart");
        w->cbDiagram->setCurrentIndex(2);
        QVERIFY(w->BGraphClick());
        auto* pie = qobject_cast<QPieSeries*>(w->chartView->chart()->series().value(0));
        QVERIFY(pie);
        // The rows are sorted by country, so BE is slice 0 and FR slice 1. The total is 7.0 + 2.25
        // = 9.25, and 2.25 / 9.25 gives 24.32 %, written with a decimal comma.
        QCOMPARE(pie->slices().value(1)->label(), QStringLiteral("FR : 2,25 : (24,32%)"));
        test::Screenshot(w, "sqlquery-chart-pie");

        // cancelling the prompt leaves the result as it was
        w->answerParams = [](TParamsDialog* dlg) { dlg->reject(); };
        // The elapsed time is kept because a query run again would normally rewrite it, even with
        // the same number of rows.
        const QString time = w->status2->text();
        w->BExecuterClick();
        QCOMPARE(w->status1->text(), QStringLiteral("2 ligne(s)"));
        QCOMPARE(w->status2->text(), time);

        // the exports: CSV with tabs, .xlsx with numbers
        QTemporaryDir out;
        const QString csv = out.filePath("r.csv");
        w->exportCsv(csv);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
        // A header and the two remaining rows. The header uses the declared captions, and the
        // field name where there is none.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("Pays\tMontant\ttexte\tsans_ad\tn"));
        QVERIFY2(lines[1].startsWith("BE\t7") && lines[1].contains("50%1 d'été"), qPrintable(lines[1]));
        const QString xlsx = out.filePath("r.xlsx");
        w->exportXlsx(xlsx);
        auto book = spreadsheet::WorkbookReader::open(xlsx);
        QCOMPARE(book->cell(0, 0, 1).string, QStringLiteral("Montant"));
        // The last two arguments are row and column, from 0. Row 0 is the header, row 1 BE and row
        // 2 FR, so this cell is the FR amount, read as a number and not as text.
        QCOMPARE(book->cell(0, 2, 1).number, 2.25);
        QCOMPARE(book->cell(0, 1, 2).string, QStringLiteral("50%1 d'été"));
    }

    // Each kind of parameter gets its editor and its first value; a kind
    // the dialog does not know shows no editor and binds nothing.
    void parameterKinds_data()
    {
        // remembered is the value the dialog starts from, bound the value it should hand to the
        // statement without any input.
        QTest::addColumn<QString>("typ");
        QTest::addColumn<QVariant>("remembered");
        QTest::addColumn<QVariant>("bound");
        QTest::newRow("str") << "str" << QVariant("a %1 b") << QVariant("a %1 b");
        QTest::newRow("int") << "int" << QVariant(12) << QVariant(12);
        QTest::newRow("dbl") << "dbl" << QVariant(2.5) << QVariant(2.5);
        QTest::newRow("dat") << "dat" << QVariant(QDate(2024, 2, 29)) << QVariant(QDate(2024, 2, 29));
        // Text that is no date must give a null date, not today's date or the text itself.
        QTest::newRow("dat not a date") << "dat" << QVariant("demain") << QVariant(QMetaType(QMetaType::QDate));
        QTest::newRow("boo") << "boo" << QVariant(true) << QVariant(true);
        QTest::newRow("lu_ empty") << "lu_idad" << QVariant() << QVariant();
        // "integer" is close to "int" but is not a known kind, so the remembered 3 is dropped.
        QTest::newRow("unknown") << "integer" << QVariant(3) << QVariant();
    }
    void parameterKinds()
    {
        QFETCH(QString, typ);
        QFETCH(QVariant, remembered);
        QFETCH(QVariant, bound);
        TSQLParam p;
        p.name = "p";
        p.typ = typ;
        p.libelle = "P";
        p.defaultValue = remembered;
        // The dialog is never shown; its editors and values exist as soon as it is constructed.
        TParamsDialog dlg({p}, m_f->dm->PgConnection1, &GetLookupQuery);
        QCOMPARE(dlg.hasValue(0), typ != "integer");
        QCOMPARE(dlg.editor(0) != nullptr, typ != "integer");
        const QVariant v = dlg.value(0);
        // Nullness is compared first because a null date and an empty QVariant differ in type
        // though both stand for NULL. Values are compared only when one is expected.
        QCOMPARE(v.isNull(), bound.isNull());
        if (!bound.isNull())
            QCOMPARE(v, bound);
    }

    // A parameter the statement does not name fails the run as an error.
    void unknownParameterIsAnError()
    {
        TFRequeteSQL* w = open();
        TSQLParam p;
        p.name = "absent";
        p.typ = "int";
        p.libelle = "Absent";
        // The declaration is set by hand, without a query file, and the statement has no :absent
        // to receive it.
        w->SQLparams = {p};
        w->msql->setPlainText("SELECT 1 AS un");
        // Accepting the dialog matters: a cancelled prompt would leave the window as it was and
        // show no error.
        w->answerParams = [](TParamsDialog* dlg) { dlg->accept(); };
        w->BExecuterClick();
        QCOMPARE(w->status1->text(), QStringLiteral("*erreur*"));
        QVERIFY2(w->status3->text().contains("absent"), qPrintable(w->status3->text()));
    }

    // A failing statement shows "*erreur*" and the server's message; the
    // window goes on.
    void errorShown()
    {
        TFRequeteSQL* w = open();
        w->msql->setPlainText("SELECT * FROM table_qui_nexiste_pas");
        w->BExecuterClick();
        QCOMPARE(w->status1->text(), QStringLiteral("*erreur*"));
        QVERIFY2(w->status3->text().contains("table_qui_nexiste_pas"), qPrintable(w->status3->text()));
        test::Screenshot(w, "sqlquery-error");
        // A second statement in the same window proves that the error did not leave the session
        // unusable.
        w->msql->setPlainText("SELECT 1 AS un");
        w->BExecuterClick();
        QCOMPARE(w->status1->text(), QStringLiteral("1 ligne(s)"));
    }

    // The window's statements run on a session of its own: what a script
    // sets or leaves open there leaves the program's session untouched.
    void sessionOfItsOwn()
    {
        // Read on the program's connection before the window opens, for comparison afterwards.
        const QString mainPath = m_f->scalar("SHOW search_path");
        const QString mainPid = m_f->scalar("SELECT pg_backend_pid()");
        TFRequeteSQL* w = open();
        // The script changes two settings and ends inside an open transaction, which is what would
        // do harm on a shared connection.
        w->msql->setPlainText("SET search_path TO pg_catalog; SET application_name TO 'changed'; BEGIN; "
                              "CREATE TEMP TABLE laisse(x int);");
        w->BExecuteScriptClick();
        // A setting lasts as long as its session, so reading pg_catalog back shows that script and
        // query share one connection. The different process number shows it is not the program's.
        w->msql->setPlainText("SELECT current_setting('search_path') AS sp, pg_backend_pid() AS pid");
        w->BExecuterClick();
        QCOMPARE(w->q1->valueAt(0, "sp").toString(), QStringLiteral("pg_catalog"));
        QVERIFY(w->q1->valueAt(0, "pid").toString() != mainPid);
        QCOMPARE(m_f->scalar("SHOW search_path"), mainPath);
        QCOMPARE(m_f->scalar("SHOW application_name") == "changed", false);
        QVERIFY(!m_f->dm->PgConnection1.inTransaction());
        // Asked through the main connection: exactly one session bears the new name, and it is
        // still inside the transaction the script opened.
        QCOMPARE(m_f->scalar("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'changed' "
                             "AND state = 'idle in transaction'"),
                 QStringLiteral("1"));
        // closing the window ends its session, and the transaction with it
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The server needs a moment to end a session after the client disconnects, so the count is
        // polled every 50 ms for up to 5 seconds instead of being read once.
        QElapsedTimer t;
        t.start();
        while (m_f->scalar("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'changed'") != "0"
               && t.elapsed() < 5000)
            QTest::qWait(50);
        QCOMPARE(m_f->scalar("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'changed'"),
                 QStringLiteral("0"));
    }

    // A long statement interrupted from the window ends on the server and
    // the window says it was interrupted.
    void interruptedRun()
    {
        TFRequeteSQL* w = open();
        w->msql->setPlainText("SELECT pg_sleep(30) AS s");
        // The timer is armed before the click because BExecuterClick returns only once the run has
        // ended; it can fire in the meantime only if the window keeps handling events. A failed
        // QVERIFY leaves the lambda alone, so the statement would then sleep its full 30 seconds
        // and the time check below would fail.
        QTimer::singleShot(400, w, [w] {
            QVERIFY(w->running());
            QVERIFY(w->aInterrompre->isEnabled());
            w->aInterrompre->trigger();
        });
        QElapsedTimer t;
        t.start();
        w->BExecuterClick();
        // Well under the 30 seconds of the sleep, so the statement was really cut short.
        QVERIFY(t.elapsed() < 10000);
        QCOMPARE(w->status1->text(), QStringLiteral("*interrompue*"));
        QVERIFY2(w->status3->text().contains("interrompue"), qPrintable(w->status3->text()));
        // Checks the server's side: an interruption that merely stopped waiting would leave the
        // statement active there.
        QCOMPARE(m_f->scalar("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'PGSqlQuery' "
                             "AND state = 'active'"),
                 QStringLiteral("0"));
        // the session goes on
        w->msql->setPlainText("SELECT 1 AS un");
        w->BExecuterClick();
        QCOMPARE(w->status1->text(), QStringLiteral("1 ligne(s)"));
    }

    // The result as a pivot, its rows by country and its columns by sign.
    void pivot()
    {
        TFRequeteSQL* w = open();
        // There is no result yet, so the pivot has nothing to show and must refuse.
        QVERIFY(!w->showPivot());
        w->msql->setPlainText("SELECT * FROM (VALUES ('FR', '+', 3), ('FR', '-', 1), ('BE', '+', 2)) AS g(pays, "
                              "signe, n)");
        w->BExecuterClick();
        QVERIFY(w->showPivot());
        QCOMPARE(w->levels->currentIndex(), 2);
        w->pivot->moveField("pays", PivotArea::Row);
        w->pivot->moveField("signe", PivotArea::Column);
        w->pivot->moveField("n", PivotArea::Data);
        // Rows and columns are sorted: BE is row 0 and FR row 1, "+" column 0 and "-" column 1.
        // Index 2 holds the totals in both directions, hence 3 + 1 + 2 = 6 in the corner.
        QCOMPARE(w->pivot->shown.cell(1, 0).toDouble(), 3.0); // FR, +
        QCOMPARE(w->pivot->shown.cell(2, 2).toDouble(), 6.0); // the grand total
        test::Screenshot(w, "sqlquery-pivot");
    }

    // The tables panel lists user schemas only, with names as they are
    // (quoted when counted), estimates first and the exact count on opening.
    void tablesPanel()
    {
        // Inside a quoted SQL name a doubled quote stands for one, so the schema is called Drôle
        // "de" schéma. The panel has to show that plain form and still quote it correctly when it
        // counts the rows.
        m_f->exec("CREATE SCHEMA \"Drôle \"\"de\"\" schéma\"; CREATE TABLE \"Drôle \"\"de\"\" schéma\".\"t 1; x\"(a "
                  "int, b varchar(12));\n"
                  "                     INSERT INTO \"Drôle \"\"de\"\" schéma\".\"t 1; x\" VALUES (1, 'a'), (2, 'b'), "
                  "(3, 'c')");
        TFRequeteSQL* w = open();
        // A result is put in place first, to see that opening the panel and counting rows do not
        // replace it.
        w->msql->setPlainText("SELECT 42 AS reste");
        w->BExecuterClick();
        w->aVoirTables->setChecked(true);
        QTreeWidget* p = w->tablesPanel;
        QVERIFY(p->isVisible());
        QVERIFY(p->width() > 100);
        QTreeWidgetItem* odd = nullptr;
        for (int i = 0; i < p->topLevelItemCount(); ++i) {
            const QString t = p->topLevelItem(i)->text(0);
            QVERIFY2(!t.startsWith("pg_catalog.") && !t.startsWith("information_schema."), qPrintable(t));
            // The comparison stops at the parenthesis because the estimate after it is not
            // predictable for a table just created and filled.
            if (t.startsWith(QStringLiteral("Drôle \"de\" schéma.t 1; x (")))
                odd = p->topLevelItem(i);
        }
        QVERIFY(odd);
        QCOMPARE(odd->childCount(), 2);
        // The type appears under the server's own name, not as the varchar written in CREATE
        // TABLE.
        QCOMPARE(odd->child(1)->text(1), QStringLiteral("character varying(12)"));
        // Expanding the item triggers the exact count, which replaces the estimate in its label
        // with 3.
        odd->setExpanded(true);
        QCOMPARE(odd->text(0), QStringLiteral("Drôle \"de\" schéma.t 1; x (3)"));
        QCOMPARE(w->q1->valueAt(0, "reste").toInt(), 42); // the result stays
        test::Screenshot(w, "sqlquery-tables");
    }

    // A double click calls the callback per column: each key with a value
    // opens its sheet.
    void doubleClickOpensSheets()
    {
        TFRequeteSQL* w = open();
        w->LoadQueryFile("deux.sql"); // the last query of the file stands
        QCOMPARE(w->msql->toPlainText(), QStringLiteral("SELECT 2"));
        // Four cases in one row: two keys with a value, a key that is NULL and a column that is no
        // key. The first two alone must open something, in the order of the columns.
        w->msql->setPlainText("SELECT 7 AS idoeu, 9 AS idad, NULL::int AS idcontrat, 'x' AS nom");
        w->BExecuterClick();
        // The handler is called directly for row 0, without a simulated mouse event.
        w->VSqlDblClick(0);
        QCOMPARE(m_opened, (QStringList{"idoeu=7", "idad=9"}));
    }
};

// As the class is declared in a .cpp file, its moc output is included at the end, once the
// declaration is complete.
VESK_GUI_TEST_MAIN(TestSqlQuery)
#include "tst_sqlquery.moc"
