// The royalty-import wizard and the list of imports driven offscreen on a
// real database: a statement file taken through every page of the wizard
// under the shipped filter, previewed and stored; an interrupted run that
// cannot be validated; the list's commands on the stored import.
#include "platform/grid/DataGrid.h"
#include "royalty_import/ImportDroits.h"
#include "royalty_import/ImportsList.h"
#include "royalty_import/ListeImports.h"
#include "shell/FormHost.h"
#include "shell/Main.h"
#include "shell/Utils_Registry.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>

using namespace vesk;

namespace {
QString fixture(const char* name)
{
    // VESK_ROYALTY_DATA has to be defined by the build as a string literal, because it is joined
    // to "/" at compile time; without it the test does not compile.
    return QStringLiteral(VESK_ROYALTY_DATA "/") + QLatin1String(name);
}
} // namespace

// The slots run in the order they are declared and share one database, so they build on each
// other. registered() puts the forms and commands in place, throughAllPages() validates the import
// that listOfImports() later works on, and the two slots between them stop short of validating,
// which is why the list still expects one import. Reordering the slots, or validating in one of
// the middle ones, changes the counts further down.
class TestImportDroits : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Collects the texts and titles of message boxes, so that a test can compare what the user
    // would have been told.
    std::unique_ptr<test::RecordingPrompter> m_p;
    // Id of the SACEM payer, returned by its insert; the wizards find the payer in their combo box
    // by this id, not by its name.
    int m_payer = 0;

    // Gives one value back as text. The inserts of the setup go through it as well and carry a
    // RETURNING clause so that they too yield a value.
    QString q(const QString& sql) { return m_f->scalar(sql); }
    // A wizard on the selection page with the payer chosen and the
    // statement added.
    std::unique_ptr<TFImportDroits> wizardWithStatement()
    {
        auto w = std::make_unique<TFImportDroits>();
        // The unique_ptr owns the window. If closing also deleted it, the pointer would be left
        // dangling and the window deleted twice.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        // The payer's id is the data of its combo item. Choosing the payer also focuses its filter
        // and sets its share to keep, as throughAllPages() checks, so no filter has to be picked
        // here.
        w->ETiers->setCurrentIndex(w->ETiers->findData(m_payer));
        w->AddPath(fixture("sacem_trimestriel.csv"));
        return w;
    }

private Q_SLOTS:
    void initTestCase();
    void registered();
    void throughAllPages();
    void interruptedRunCannotBeValidated();
    void fileWithoutTheFiltersHeaders();
    void listOfImports();
    void cleanupTestCase();
};

// Prepares what the slots share. The order matters: the payers, tags and currency are inserted
// before OpenLookups(), so that the lookups find them when they open.
void TestImportDroits::initTestCase()
{
    RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
    m_f = std::make_unique<test::DataModuleFixture>();
    m_p = std::make_unique<test::RecordingPrompter>();
    // The filters are found in a Filters folder below this one. The slash is added here, so the
    // environment variable is expected without one at its end.
    m_f->dm->ProgramFolder = qEnvironmentVariable("VESK_PROGRAM_FOLDER") + u'/';
    // A share to keep of 50 differs from the 100 shown for a payer without one, so the wizard test
    // can tell that the value came from this row.
    m_payer = q("INSERT INTO thirdparty (nom, pcttokeep, variante) VALUES ('SACEM', 50, "
                "'sacem-trimestriel.veskrightsfilter') "
                "RETURNING idthirdparty")
                  .toInt();
    // A payer that names a filter which does not exist and has no share to keep, for the case
    // where choosing a payer must leave the focused filter alone.
    q("INSERT INTO thirdparty (nom, variante) VALUES ('Autre', 'inconnu.veskrightsfilter') RETURNING idthirdparty");
    // One tag for royalty lines and one for works: the wizard must offer the first and leave out
    // the second.
    q("INSERT INTO tags (name, objecttype) VALUES ('Relevé SACEM', 'R'), ('Œuvre', 'W') RETURNING idtag");
    q("INSERT INTO config (monnaie, multidevise) VALUES ('EUR', false) RETURNING monnaie");
    m_f->dm->OpenLookups();
}

// Checks that both forms can be reached by class name and through the main window's actions, and
// that asking again for an open form gives the one already there.
void TestImportDroits::registered()
{
    // Has to come before forms are asked for by name. The registration outlasts this slot:
    // listOfImports() relies on it for its matching command.
    RegisterRoyaltyImport();
    for (const char* c : {"TFImportDroits", "TFImports"})
        QVERIFY2(FormClassRegistered(QLatin1String(c)), c);
    QWidget* w = ShowOrCreateForm(QStringLiteral("TFImportDroits"));
    QVERIFY(qobject_cast<TFImportDroits*>(w));
    QCOMPARE(ShowOrCreateForm(QStringLiteral("TFImportDroits")), w); // one at a time
    w->close();
    // the ribbon's actions open them
    TFMain main;
    // The action's name is passed as the failure message, so a failing pass of the loop says which
    // action it was.
    for (const char* a : {"aImportDroits", "aListeImports"})
        QVERIFY2(main.action(QLatin1String(a))->isEnabled(), a);
    main.show();
    main.action(QStringLiteral("aListeImports"))->trigger();
    main.action(QStringLiteral("aListeImports"))->trigger();
    // Two triggers and one child window: the second trigger brought back the open list instead of
    // adding another.
    QCOMPARE(main.childWindows().size(), 1);
    QVERIFY(qobject_cast<TFImports*>(main.childWindows().first()));
}

// Follows one statement from the selection page to the stored import, checking at each page which
// buttons are enabled. The import stored here is the one listOfImports() needs.
void TestImportDroits::throughAllPages()
{
    auto w = std::make_unique<TFImportDroits>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    QCOMPARE(w->currentPage(), TFImportDroits::pgWelcome);
    QCOMPARE(w->lTitle->text(), QStringLiteral("Sélection du fournisseur, du fichier et du filtre"));
    QVERIFY(!w->bPrevious->isEnabled());
    QVERIFY(!w->bFinish->isEnabled());
    QVERIFY(!w->bLogs->isVisible());
    QCOMPARE(w->EDevise->text(), QStringLiteral("EUR")); // the configured currency
    QCOMPARE(w->cbRightsTags->count(), 2);               // the tags of royalty lines, and none

    // what the selection page refuses, in its order
    m_p->messages.clear();
    w->bNext->click();
    // With neither file nor payer chosen, the file is asked for first. The payer's message comes
    // at the next attempt, once a file is there.
    QCOMPARE(m_p->messages, QStringList{QStringLiteral("Vous devez choisir un fichier à importer")});
    w->AddPath(fixture("sacem_trimestriel.csv"));
    w->AddPath(fixture("sacem_trimestriel.csv"));
    // The same path added twice stays one row, so a statement is not imported twice in one run.
    QCOMPARE(w->vtFiles.rowCount(), 1);
    w->bNext->click();
    QCOMPARE(m_p->messages.last(), QStringLiteral("Vous devez choisir un fournisseur"));
    QCOMPARE(w->currentPage(), TFImportDroits::pgWelcome);

    // a payer with a filter unknown here leaves the focused filter; the
    // SACEM focuses its own and gives its share to keep
    DM->vtFiltres.locate({QStringLiteral("canonicalname")},
                         {QStringLiteral("sacem-trimestriel-fixe.veskrightsfilter")});
    w->ETiers->setCurrentIndex(w->ETiers->findText(QStringLiteral("Autre")));
    QCOMPARE(DM->vtFiltres.text(u"canonicalname"), QStringLiteral("sacem-trimestriel-fixe.veskrightsfilter"));
    // This payer's row has no share to keep, and the wizard shows 100 for it.
    QCOMPARE(w->ETauxAGarder->value(), 100.0);
    w->ETiers->setCurrentIndex(w->ETiers->findData(m_payer));
    QCOMPARE(DM->vtFiltres.text(u"canonicalname"), QStringLiteral("sacem-trimestriel.veskrightsfilter"));
    QCOMPARE(w->ETauxAGarder->value(), 50.0);
    test::Screenshot(w.get(), QStringLiteral("importdroits_selection"));

    w->bNext->click();
    QCOMPARE(w->currentPage(), TFImportDroits::pgOptions);
    QCOMPARE(w->lDescription->text(), QStringLiteral("Choisissez les options de l'import"));
    // Replaces the 50 that came with the payer. The amounts expected below, 690.04 in all, are
    // those of a run with 100 here.
    w->ETauxAGarder->setValue(100);
    w->cbRightsTags->setCurrentIndex(w->cbRightsTags->findText(QStringLiteral("Relevé SACEM")));
    test::Screenshot(w.get(), QStringLiteral("importdroits_options"));

    // the run
    w->bNext->click();
    // The report is checked straight after the click, without waiting for a signal: the run is
    // over by the time click() returns.
    QCOMPARE(w->currentPage(), TFImportDroits::pgCompteRendu);
    QVERIFY(w->bNext->isEnabled());
    QVERIFY(w->bLogs->isVisible());
    QCOMPARE(w->lEtat->text(), QStringLiteral("Import terminé"));
    QCOMPARE(w->vtFiles.valueAt(0, w->vtFiles.fieldNo(u"nbLines")).toInt(), 8);
    QCOMPARE(w->vtFiles.valueAt(0, w->vtFiles.fieldNo(u"ErrorCode")).toInt(), 0);
    // Rounded to two decimals as text, so that the comparison does not hang on the last bits of a
    // double.
    QCOMPARE(QString::number(w->vtFiles.valueAt(0, w->vtFiles.fieldNo(u"Montant")).toDouble(), 'f', 2),
             QStringLiteral("690.04"));
    // With a single file in the run, the total in the footer must equal the amount of its one row.
    QCOMPARE(w->vReport->footerValue(QStringLiteral("Montant")).toDouble(),
             w->vtFiles.valueAt(0, w->vtFiles.fieldNo(u"Montant")).toDouble());
    QVERIFY(w->mLog->toPlainText().contains(QStringLiteral("En-têtes trouvés, zones: Lignes")));
    test::Screenshot(w.get(), QStringLiteral("importdroits_report"));

    // the log, and back
    w->bLogs->click();
    QCOMPARE(w->currentPage(), TFImportDroits::pgProgress);
    test::Screenshot(w.get(), QStringLiteral("importdroits_progress"));
    w->bPrevious->click();
    QCOMPARE(w->currentPage(), TFImportDroits::pgCompteRendu);

    // the preview of the file's lines
    w->PreviewFile(w->vtFiles.valueAt(0, w->vtFiles.fieldNo(u"idfile")).toInt());
    QCOMPARE(w->currentPage(), TFImportDroits::pgPreview);
    QVERIFY(w->previewVisible());
    QVERIFY(!w->bNext->isEnabled());
    QCOMPARE(w->qPreview.rowCount(), 8);
    QCOMPARE(w->lDescription->text(), royalty::Msg_MatchesOk_ClickNextToValidate.text());
    QCOMPARE(w->vPreview->columns().front().field, QStringLiteral("idright"));
    QCOMPARE(w->vPreview->columns().back().field, QStringLiteral("linenumber"));
    // The work's id has a column that is merely hidden, while date_paid_initial, on the next line,
    // has no column at all and gives -1.
    QVERIFY(!w->vPreview->isColumnVisible(QStringLiteral("idoeu")));
    QCOMPARE(w->vPreview->columnOfField(QStringLiteral("date_paid_initial")), -1);
    // The footer under idright counts the lines, 8 here; it does not add up their ids.
    QCOMPARE(w->vPreview->footerValue(QStringLiteral("idright")).toInt(), 8);
    test::Screenshot(w.get(), QStringLiteral("importdroits_preview"));
    w->bPrevious->click();
    QCOMPARE(w->currentPage(), TFImportDroits::pgCompteRendu);
    QVERIFY(!w->previewVisible());
    // Next was disabled in the preview and must come back on leaving it, or the run could not be
    // validated any more.
    QVERIFY(w->bNext->isEnabled());

    // the validation
    w->bNext->click();
    QCOMPARE(w->currentPage(), TFImportDroits::pgFinished);
    QVERIFY(w->bFinish->isEnabled());
    QVERIFY(!w->bPrevious->isEnabled());
    QVERIFY(!w->bCancel->isVisible());
    // the end says what was stored
    QVERIFY2(w->lDescription->text().startsWith(
                 QStringLiteral("Import terminé : 8 ligne(s) de droits, pour un montant de 690,04 EUR.")),
             qPrintable(w->lDescription->text()));
    test::Screenshot(w.get(), QStringLiteral("importdroits_finished"));
    // Three facts in one text: 8 lines, 690.04 in total, one import. The WHERE clause also proves
    // the tag, since a line stored without the one chosen on the options page would lower the
    // count.
    QCOMPARE(q("SELECT count(*) || ':' || round(sum(amountpaid)::numeric, 2) || ':' || count(DISTINCT idimport) "
               "FROM rights WHERE idtag IS NOT NULL"),
             QStringLiteral("8:690.04:1"));
    QCOMPARE(q("SELECT libelle || '|' || nomfic || '|' || itype FROM imports"),
             QStringLiteral("SACEM|sacem_trimestriel.csv|RIGHTS"));

    // the filter focused at the end is focused again at the next opening,
    // the list of filters read again meanwhile
    const QString fixed = DM->ProgramFile(QStringLiteral("Filters/sacem-trimestriel-fixe.veskrightsfilter"));
    // Focuses another filter than the one the run used, so that finding it again later cannot be a
    // leftover of the run.
    QVERIFY(DM->vtFiltres.locate({QStringLiteral("Filename")}, {fixed}));
    w->bFinish->click();
    // Finish stores the filter's full file name, which still identifies it after the list has been
    // read again and its rows may have moved.
    QCOMPARE(ReadUserConfigString(TFImportDroits::LastFilterValue), fixed);
    DM->RefreshRightsFiltersList();
    // Moves the focus to the first filter, so that the second wizard has to restore the stored one
    // by itself when it opens.
    DM->vtFiltres.first();
    TFImportDroits again;
    again.setAttribute(Qt::WA_DeleteOnClose, false);
    again.show();
    QCOMPARE(DM->vtFiltres.text(u"Filename"), fixed);
    again.close();
}

// Interrupts a run from inside its own progress event, then checks that Next stays disabled on
// both the progress and the report page, and that a second, complete run enables it again.
void TestImportDroits::interruptedRunCannotBeValidated()
{
    auto w = wizardWithStatement();
    w->bNext->click();
    QCOMPARE(w->currentPage(), TFImportDroits::pgOptions);
    // The wizard's own handler is copied before it is replaced. The replacement calls it first, so
    // the screen is still updated, and it is put back for the second run.
    const auto own = w->run.events.progress;
    // The lambda holds references to locals of this test, so it must not be called once they are
    // gone; the handler is restored further down before the test ends.
    w->run.events.progress = [&](TImporter* imp, impProgressEventType pet) {
        own(imp, pet);
        if (pet == petNewline)
            w->bInterrompre->click();
    };
    w->bNext->click();
    // A complete run goes on to the report, whereas an interrupted one stays on the progress page,
    // and the report is reached through Previous.
    QCOMPARE(w->currentPage(), TFImportDroits::pgProgress);
    QCOMPARE(w->lEtat->text(), QStringLiteral("Import interrompu"));
    QVERIFY(!w->bNext->isEnabled());
    w->bPrevious->click();
    QCOMPARE(w->currentPage(), TFImportDroits::pgCompteRendu);
    QVERIFY(!w->bNext->isEnabled());
    // back to the options: a new run, left alone, can be validated
    w->run.events.progress = own;
    w->bPrevious->click();
    QCOMPARE(w->currentPage(), TFImportDroits::pgOptions);
    w->bNext->click();
    // Without a click on the interrupt button the same wizard reaches the report. The test stops
    // before validating, so no second import is stored.
    QCOMPARE(w->currentPage(), TFImportDroits::pgCompteRendu);
    QVERIFY(w->bNext->isEnabled());
}

// A file whose headers the filter does not find: the run says it failed and
// names, as the filter expects them, the headers it did not find; nothing of
// a run going on is left on screen.
void TestImportDroits::fileWithoutTheFiltersHeaders()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("autre_releve.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A well-formed file with semicolons and two data lines, whose headers Oeuvre and Somme are
    // not those the filter looks for. Only the headers can make this run fail.
    f.write("Oeuvre;Somme\r\nLa mer est calme;12,34\r\nBoléro;3,00\r\n");
    // Closing writes the buffered bytes to disk before the wizard opens the file by its path.
    f.close();
    auto w = std::make_unique<TFImportDroits>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    w->ETiers->setCurrentIndex(w->ETiers->findData(m_payer));
    w->AddPath(path);
    w->bNext->click();
    QCOMPARE(w->currentPage(), TFImportDroits::pgOptions);
    // Forgets earlier messages, so that the comparison at the end proves that the failed run
    // showed exactly one.
    m_p->clear();
    w->bNext->click();

    QCOMPARE(w->currentPage(), TFImportDroits::pgProgress);
    QVERIFY(!w->bNext->isEnabled());
    QCOMPARE(w->lTitle->text(), QStringLiteral("L'import a échoué"));
    QCOMPARE(w->lEtat->text(), QStringLiteral("L'import a échoué"));
    const QString said = w->lDescription->text();
    // The start of the message is compared literally, the question mark in the first header
    // included; the other headers are looked for one by one below, whatever their order.
    QVERIFY2(said.startsWith(QStringLiteral("L'import a échoué : En-têtes non trouvés. En-têtes attendus par le "
                                            "filtre et absents du fichier : « N° r?partition », ")),
             qPrintable(said));
    for (const char* header : {"« Titre »", "« Code oeuvre »", "« Montant »"})
        QVERIFY2(said.contains(QString::fromUtf8(header)), header);
    // no internal names, nothing of a run going on
    QVERIFY2(!said.contains(QStringLiteral("{ERR}")) && !said.contains(QStringLiteral("SACEM_")), qPrintable(said));
    QVERIFY(!said.contains(QStringLiteral("merci de patienter")));
    QVERIFY2(!w->lLigne->text().contains(u'-'), qPrintable(w->lLigne->text()));
    QCOMPARE(w->pbProgress->value(), 0);
    // and the same in a message box titled after the import
    QCOMPARE(m_p->messages, QStringList{said});
    QCOMPARE(m_p->titles, QStringList{QStringLiteral("Import des droits")});
    test::Screenshot(w.get(), QStringLiteral("importdroits_failed"));
}

// Runs the list's commands one after the other on the import stored by the wizard. Each step
// starts from what the previous one left: locked, unlocked, dated, converted to another currency,
// grouped and at last unimported.
void TestImportDroits::listOfImports()
{
    // Kept for the group's condition further down, which contains the import's id.
    const QString id = q("SELECT max(idimport) FROM imports");
    QVERIFY(!id.isEmpty());
    TFImports w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    QCOMPARE(w.qImports.rowCount(), 1);
    // For each of the 8 lines the type, the territory and the work are unmatched, and there is no
    // family or songbook left to match. Unmatched types and works are what make the row bold red.
    QCOMPARE(w.qImports.text(u"importstate"), QStringLiteral("8/0/8/8/0"));
    QCOMPARE(w.qImports.value(u"rowstyle").toInt(), int(royalty::ImportRowStyle::BoldRed));
    QCOMPARE(w.qImports.text(u"lien"), QStringLiteral("SACEM"));
    w.vImports->selectSourceRows({0});
    // Called by hand so that the actions are up to date with the selection before their state is
    // read.
    w.SelectionChanged();
    QVERIFY(w.aUnimport->isEnabled());
    QVERIFY(w.aChangeRightsDate->isEnabled());
    // the matching window is registered with the royalty import
    QVERIFY(w.aMatch->isEnabled());
    QVERIFY(CommandRegistered(TFImports::MatchRightsCommand));
    test::Screenshot(&w, QStringLiteral("listeimports"));

    // notes are edited in place and stored on the import
    w.qImports.edit();
    w.qImports.setValue(u"notes", QStringLiteral("relevé du 3e trimestre"));
    w.qImports.post();
    // Read from the table and not from the grid, to prove that post() reached the database.
    QCOMPARE(q("SELECT notes FROM imports"), QStringLiteral("relevé du 3e trimestre"));

    // locked: gone from the active ones, listed with every import
    w.aLock->trigger();
    // The list shows active imports at first, so locking the import takes it off the screen;
    // aNoDistraction then brings the inactive ones in.
    QCOMPARE(w.qImports.rowCount(), 0);
    w.aNoDistraction->trigger();
    QCOMPARE(w.qImports.rowCount(), 1);
    QCOMPARE(w.qImports.value(u"rowstyle").toInt(), int(royalty::ImportRowStyle::Disabled));
    w.vImports->selectSourceRows({0});
    w.SelectionChanged();
    QVERIFY(!w.aUnimport->isEnabled());
    w.aUnlock->trigger();
    QVERIFY(w.qImports.isNull(u"lockeddate"));

    // a new rights date for the import and its lines
    w.askRightsDate = [] { return std::optional<QDate>(QDate(2024, 9, 30)); };
    w.vImports->selectSourceRows({0});
    w.aChangeRightsDate->trigger();
    // All 8 lines take the new date, and the import's own row takes it too, as the next check
    // shows.
    QCOMPARE(q("SELECT count(*) FROM rights WHERE date_paid = '2024-09-30'"), QStringLiteral("8"));
    QCOMPARE(w.qImports.value(u"rightsdate").toDate(), QDate(2024, 9, 30));

    // a counter-value: the lines rescaled, the currency given
    double offered = 0;
    // Stands in for the dialog: it notes the amount proposed to the user and answers with twice
    // that amount, 1380.08, in another currency.
    w.askCounterValue = [&](double amount, const QString& currency) {
        offered = amount;
        Q_UNUSED(currency);
        return std::optional<TFImports::CounterValueAnswer>({1380.08, QStringLiteral("USD")});
    };
    w.vImports->selectSourceRows({0});
    w.aChangeCounterValue->trigger();
    QCOMPARE(QString::number(offered, 'f', 2), QStringLiteral("690.04"));
    // Grouped by currency, so the single text 1380.08USD shows both the rescaled total and the
    // currency of the lines.
    QCOMPARE(q("SELECT round(sum(amountpaid)::numeric, 2) || currency FROM rights GROUP BY currency"),
             QStringLiteral("1380.08USD"));

    // a dynamic group of the import
    w.vImports->selectSourceRows({0});
    w.aCreateGroup->trigger();
    // The group stores a condition on the import's id, for example IDIMPORT=5 for import 5, with 9
    // as its type.
    QCOMPARE(q("SELECT dynamiccondition || '|' || idtypegroupe FROM groupes"), QStringLiteral("IDIMPORT=%1|9").arg(id));

    // unimported with its lines only: marked, listed crossed out
    w.askRightsUnimport = [](int) {
        return std::optional<royalty::RightsUnimportChoice>(royalty::RightsUnimportChoice{});
    };
    w.vImports->selectSourceRows({0});
    w.aUnimport->trigger();
    // The lines are gone from rights, but the import keeps its row, which the list now shows with
    // the Deleted style.
    QCOMPARE(q("SELECT count(*) FROM rights"), QStringLiteral("0"));
    QCOMPARE(w.qImports.value(u"rowstyle").toInt(), int(royalty::ImportRowStyle::Deleted));
    m_p->messages.clear();
    w.aCleanup->trigger();
    QCOMPARE(m_p->messages, QStringList{QStringLiteral("Nettoyage / La liste des imports a été nettoyée")});
    test::Screenshot(&w, QStringLiteral("listeimports_inactive"));
}

// Releases the two in the reverse order of their creation, in the last slot instead of leaving it
// to the destruction of the test object.
void TestImportDroits::cleanupTestCase()
{
    m_p.reset();
    m_f.reset();
}

VESK_GUI_TEST_MAIN(TestImportDroits)
#include "tst_importdroits.moc"
