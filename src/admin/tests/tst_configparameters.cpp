// The pages of the configuration row, opened through the program's
// registration: the general page, the numeric and local parameters and the
// currency box of the exchange rates all edit the one row, which OK posts,
// Cancel restores and the close asks about once; the bases take 1 to 100
// only; the templates folder is chosen with the folder dialog.
#include "admin/Configuration.h"
#include "admin/frameConfigConfig.h"
#include "app/Registration.h"
#include "platform/grid/FieldEditors.h"
#include "platform/grid/VerticalGrid.h"
#include "shell/FormHost.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>

using namespace vesk;

// Runs the configuration window against a fixture database that holds one config row. A test opens
// a page by its menu text, types into the page's editors or grid, leaves with OK, Cancel or
// close(), and then reads the table back with SQL, so that a value merely held in memory cannot
// pass for a saved one. The pages share the data set DM->fCfg, which is why an edit on one page is
// visible on another before it is posted. init() builds the fixture before a test and cleanup()
// takes it down in the reverse order, windows first.
class TestConfigParameters : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;

    // The form is asked for by its name, so RegisterAllSubsystems() must have run. The result is
    // null when the name yields no TFConfiguration; callers keep it in a QPointer to see the
    // window being destroyed.
    TFConfiguration* open(const QString& entry)
    {
        auto* w = qobject_cast<TFConfiguration*>(ShowOrCreateForm(QStringLiteral("TFConfiguration")));
        if (w)
            w->ShowPage(entry);
        return w;
    }
    // Flattens the row into one string to compare. concat_ws skips NULL arguments, which would
    // shift the later fields, so the nullable ones become '-': the untouched row reads
    // 98.25|9.2|EUR|f|-|-|-.
    QString config()
    {
        return m_f->scalar("SELECT concat_ws('|', COALESCE(decasscsgi::text, '-'), COALESCE(deccsgi::text, '-'), "
                           "COALESCE(monnaie, '-'), multidevise, COALESCE(messagebelowthreshold, '-'), "
                           "COALESCE(path_documenttemplates, '-'), COALESCE(stmt_threshold_topearner::text, '-')) "
                           "FROM config");
    }
    // Editors are found by object name, an E before the field: "deccsgi" gives "Edeccsgi". The
    // result is null when the page has no such editor.
    static grid::DbEdit* edit(QWidget* page, const char* field)
    {
        return page->findChild<grid::DbEdit*>(QStringLiteral("E") + QLatin1String(field));
    }
    // setText() alone does not emit textEdited, the signal of a user's typing, so it is emitted by
    // hand. The editor is dereferenced at once and must exist.
    static void type(grid::DbEdit* e, const QString& text)
    {
        e->setText(text);
        Q_EMIT e->textEdited(text);
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so a row saved by one case
    // is not seen by the next.
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_f->exec("INSERT INTO config (lastversiondbupdate, decasscsgi, deccsgi, monnaie) VALUES ('x', 98.25, 9.2, "
                  "'EUR')");
        m_f->dm->OpenLookups();
        RegisterAllSubsystems();
    }
    void cleanup()
    {
        // A test that fails halfway leaves its window open. Windows go first because they still
        // use the data sets and the connection released below.
        for (QWidget* w : FormHost::current().forms())
            delete w;
        if (DM->fCfg.isActive())
            DM->fCfg.close();
        m_f.reset();
    }

    // One row behind four places: what is typed on one page shows on the
    // others, and OK posts it all without a question.
    void everyPageEditsTheOneRow()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open(QStringLiteral("Généralités"));
        QVERIFY(w);
        QCOMPARE(w->currentPage(), w->frmConfigConfig); // the first entry
        grid::VerticalGrid* general = w->frmConfigConfig->cxVerticalGrid1;
        QCOMPARE(general->value("decasscsgi").toDouble(), 98.25);
        // The text mixes a %threshold marker, a %1 and accented letters; all must reach the table
        // unchanged, which a call to QString::arg() on the way would break.
        QVERIFY(general->setValue("messagebelowthreshold", QStringLiteral("Sous %threshold, %1 reste dû")));
        test::Screenshot(w, "configuration-generalites");

        w->ShowPage(QStringLiteral("Paramètres locaux"));
        QCOMPARE(w->currentPage(), w->tsLocal);
        grid::DbEdit* base = edit(w->tsLocal, "decasscsgi");
        QVERIFY(base);
        // The editor shows the number in the current locale with two decimals, so the expected
        // text is built the same way and not written out.
        QCOMPARE(base->text(), QLocale().toString(98.25, 'f', 2));
        type(edit(w->tsLocal, "deccsgi"), QLocale().toString(6.8, 'f', 1));
        // Nothing is posted yet: 6.8 typed on the local page is already read by the grid of the
        // first page in place of 9.2.
        QCOMPARE(general->value("deccsgi").toDouble(), 6.8); // the same row
        test::Screenshot(w, "configuration-parametres-locaux");

        w->ShowPage(QStringLiteral("Paramètres numériques"));
        type(edit(w->TSGeneralites, "stmt_threshold_topearner"), QStringLiteral("15"));
        QVERIFY(edit(w->TSGeneralites, "modele_provenance")->toolTip().contains("%dpim%"));
        test::Screenshot(w, "configuration-parametres-numeriques");

        w->ShowPage(QStringLiteral("Parités"));
        type(edit(w->TSpar, "monnaie"), QStringLiteral("CHF"));
        // multidevise starts as false, so a single click turns the f of config() into t.
        w->TSpar->findChild<grid::DbCheckBox*>(QStringLiteral("ckmultidevise"))->click();
        // Three changes of page have not posted the row; it is still in edit when OK is pressed.
        QVERIFY(DM->fCfg.isEditing());
        QTest::mouseClick(w->BOk, Qt::LeftButton);

        QCOMPARE(prompts.messages, QStringList());
        // The window goes away through the event loop, after the click has returned, so the test
        // waits for the QPointer to become null.
        QTRY_VERIFY(!w);
        QCOMPARE(config(), QString("98.25|6.8|CHF|t|Sous %threshold, %1 reste dû|-|15"));
    }

    // The bases take 1 to 100: another number is not written and the stored
    // one comes back.
    void basesTakeOneToHundred_data()
    {
        // Typed values use the decimal comma, stored ones the point of PostgreSQL's text output. A
        // stored value of 98.25, the number set by init(), stands for a refused entry.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("the lowest") << "1"
                                    << "1";
        QTest::newRow("the highest") << "100"
                                     << "100";
        QTest::newRow("a fraction") << "50,5"
                                    << "50.5";
        QTest::newRow("below") << "0,5"
                               << "98.25";
        QTest::newRow("zero") << "0"
                              << "98.25";
        // Just past the limit: a check on the whole part alone would let 100,01 through.
        QTest::newRow("above") << "100,01"
                               << "98.25";
        QTest::newRow("negative") << "-5"
                                  << "98.25";
    }
    void basesTakeOneToHundred()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open(QStringLiteral("Paramètres locaux"));
        // init() fills decasscsgi and leaves the other two NULL, so a refusal is tried both over a
        // number and over an empty field.
        for (const char* field : {"decasscsgi", "decasscsgni", "decassrds"}) {
            grid::DbEdit* e = edit(w->tsLocal, field);
            QVERIFY2(e, field);
            type(e, typed);
        }
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        // A refused number does not hold the window open: OK closes it in the refused cases too.
        QTRY_VERIFY(!w);
        // A refusal must leave 98.25 and two NULLs, hence "98.25|-|-". An accepted value is in all
        // three fields: typing 50,5 gives "50.5|50.5|50.5".
        QCOMPARE(m_f->scalar("SELECT concat_ws('|', decasscsgi, COALESCE(decasscsgni::text, '-'), "
                             "COALESCE(decassrds::text, '-')) FROM config"),
                 stored == "98.25" ? QString("98.25|-|-") : stored + "|" + stored + "|" + stored);
    }

    // Cancel restores the row, whichever page was edited; a close asks once.
    void cancelRestoresAndTheCloseAsksOnce()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open(QStringLiteral("Paramètres locaux"));
        type(edit(w->tsLocal, "deccsgi"), QStringLiteral("1"));
        w->ShowPage(QStringLiteral("Parités"));
        type(edit(w->TSpar, "monnaie"), QStringLiteral("USD"));
        // The answer is queued before close(), which asks its question while it runs.
        prompts.answers << Answer::Cancel;
        QVERIFY(!w->close());
        // Two pages were edited, yet one question is asked, since both edits belong to one row.
        QCOMPARE(prompts.messages, QStringList{"Enregistrer les modifications apportées à la configuration ?"});
        QVERIFY(DM->fCfg.isEditing());
        // Forgets the question already checked, so that the next comparison proves Cancel itself
        // asks nothing.
        prompts.clear();
        QTest::mouseClick(w->BAnnuler, Qt::LeftButton);
        QCOMPARE(prompts.messages, QStringList());
        QTRY_VERIFY(!w);
        QCOMPARE(config(), QString("98.25|9.2|EUR|f|-|-|-"));
        // The data set in memory must be back to EUR as well, not just the table.
        QCOMPARE(DM->fCfg.text(u"monnaie"), QString("EUR"));
    }

    // The folder button: the dialog starts on the stored folder; a folder
    // chosen goes into the row, saved by OK, left as it was by Cancel.
    void templatesFolderChosen()
    {
        test::RecordingPrompter prompts;
        m_f->exec("UPDATE config SET path_documenttemplates = '/srv/modeles'");
        // Cancel comes first because it leaves /srv/modeles stored, so both passes start from the
        // same folder. The other way round, the second dialog would start on the folder saved by
        // the first pass.
        for (bool ok : {false, true}) {
            QPointer<TFConfiguration> w = open(QStringLiteral("Généralités"));
            QString started;
            // Replaces the modal dialog, which would block the test, and records the folder it was
            // asked to start on.
            w->frmConfigConfig->folderDialog = [&started](QWidget*, const QString& start) {
                started = start;
                return QStringLiteral("/srv/modèles %1");
            };
            auto* button = w->frmConfigConfig->findChild<QAbstractButton*>(QStringLiteral("bTemplatesFolder"));
            QVERIFY(button && button->isVisibleTo(w));
            button->click();
            QCOMPARE(started, QString("/srv/modeles"));
            // The choice goes into the row being edited and is shown by the grid, but the table
            // changes only with OK.
            QVERIFY(DM->fCfg.isEditing());
            QCOMPARE(w->frmConfigConfig->cxVerticalGrid1->displayText("path_documenttemplates"),
                     QString("/srv/modèles %1"));
            QTest::mouseClick(ok ? w->BOk : w->BAnnuler, Qt::LeftButton);
            QCOMPARE(prompts.messages, QStringList());
            QTRY_VERIFY(!w);
            QCOMPARE(m_f->scalar("SELECT path_documenttemplates FROM config"),
                     ok ? QString("/srv/modèles %1") : QString("/srv/modeles"));
        }
    }
};

VESK_GUI_TEST_MAIN(TestConfigParameters)
#include "tst_configparameters.moc"
