// The catalogue import wizard driven offscreen on a real database: the
// filter list, the checks of each page, the shipped filter on the
// LibreOffice workbook from the file to the preview and the option pages,
// bad files, the "Imp" header, the manual match dialog. A screenshot of
// each page is kept beside the test's log.
#include "catalogue_import/CatalogueWizardRules.h"
#include "catalogue_import/ImportCatalogue_AskWork.h"
#include "catalogue_import/ImportCatalogues.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/LookupCombo.h"
#include "platform/grid/VerticalGrid.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/Utils_Registry.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace vesk;

namespace {

// The folder macro is joined to the slash at compile time, so the build must supply it as a string
// literal. The name goes through QLatin1String and must therefore stay within Latin-1.
QString data(const char* name)
{
    return QStringLiteral(VESK_CATIMPORT_DATA "/") + QLatin1String(name);
}
// Taken from the source tree and only read from there: init() copies it into the temporary program
// folder, where a test may remove it or put other filters beside it.
const QString ShippedFilter = QStringLiteral(VESK_FILTERS_SOURCE "/catalogue-tableur.veskcatalogfilter");

// A QVERIFY that fails here marks the test as failed but leaves only this function, so the caller
// goes on to its next statement. The content reaches the disk when f is destroyed at the end.
void write(const QString& path, const QByteArray& content)
{
    // QFile does not create missing folders, and the "Filters" folder does not exist yet in a new
    // temporary directory.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Presses a button of the dialog once its question shows.
void pressLater(TFImportCatalogue_AskWork* d, QPushButton* TFImportCatalogue_AskWork::*button)
{
    // The zero timer fires only once an event loop runs, which here is the one inside SelectWork.
    // It must be set before that call, since SelectWork does not return until the dialog is
    // answered. With d as the context object, the timer is dropped if the dialog goes first.
    QTimer::singleShot(0, d, [d, button] { (d->*button)->click(); });
}

} // namespace

// Each test gets its own database fixture, prompter, program folder and cleared settings from
// init(), and cleanup() takes them down again. Tests call the wizard's handlers directly and read
// its public widgets and datasets, so renaming one of those members breaks the tests here.
class TestImportCatalogues : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Stands in for the message boxes: what the wizard says is collected in messages, and
    // questions are answered from answers, which a test fills beforehand.
    std::unique_ptr<test::RecordingPrompter> m_p;
    std::unique_ptr<QTemporaryDir> m_program;
    // A plain pointer owned by the test: open() sets it and cleanup() deletes it. A test that
    // opens a second window must delete the first one itself, as filterList() does.
    TFImportCatalogues* m_w = nullptr;

    void exec(const QString& sql) { m_f->exec(sql); }
    // The single value of the query as text, which is why counts are compared with strings such as
    // "4".
    QString q(const QString& sql) { return m_f->scalar(sql); }
    void open()
    {
        // The previous pointer is overwritten without being deleted.
        m_w = new TFImportCatalogues;
        // Closing must leave the object alive, because tests still read the wizard after close()
        // and delete it themselves.
        m_w->setAttribute(Qt::WA_DeleteOnClose, false);
        m_w->resize(1100, 760);
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w));
    }
    // The chosen filter is the focused row of vtFiltres, so moving the cursor is enough. The name
    // is given to QVERIFY2 so that a missing filter is named in the failure.
    void chooseFilter(const QString& name) { QVERIFY2(m_w->vtFiltres.locate({"Name"}, {name}), qPrintable(name)); }
    // The wizard on the preview of the fixture workbook.
    void readFixture()
    {
        chooseFilter(QStringLiteral("Catalogue éditeur (tableur)"));
        m_w->EFileName->setText(data("catalogue.xlsx"));
        // The whole read takes place inside this call: the page and the messages are checked right
        // after it, without waiting.
        m_w->WizardButtonClick(TFImportCatalogues::WizardButton::Next);
        // Any message fails the test, including one left from an earlier step, so callers must
        // clear messages that they expected before coming here.
        QVERIFY2(m_p->messages.isEmpty(), qPrintable(m_p->messages.join(u'\n')));
        QCOMPARE(m_w->currentPage(), TFImportCatalogues::pgPreview);
    }
    // Calls the handler instead of clicking bNext, so it also runs when the button is disabled.
    // headersNotFound() relies on this to show that the handler itself refuses to move on.
    void next() { m_w->WizardButtonClick(TFImportCatalogues::WizardButton::Next); }
    // One field over all the rows the dataset now shows, read by row index. Values become text, so
    // a boolean gives "true" or "false"; on a detail dataset the result depends on the focused
    // master row.
    QStringList column(db::DataSet& t, const char* field)
    {
        QStringList v;
        for (int r = 0; r < t.rowCount(); ++r)
            v << t.valueAt(r, t.fieldNo(QLatin1String(field))).toString();
        return v;
    }

private Q_SLOTS:
    // Names the same "Zel" and "Vesk" pair as the QSettings cleared in init(); if the two differ,
    // settings written by one test remain for the next.
    void initTestCase() { RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk"); }
    void init()
    {
        // Without this the filter remembered by filterList() would still be there for later tests,
        // and noFilterNothingWritten() could not check that the value is absent.
        QSettings(QStringLiteral("Zel"), QStringLiteral("Vesk")).clear();
        // Comes before the inserts below, which go through it. They use fixed ids, so each run
        // needs a database where those rows do not exist yet.
        m_f = std::make_unique<test::DataModuleFixture>();
        m_p = std::make_unique<test::RecordingPrompter>();
        m_program = std::make_unique<QTemporaryDir>();
        QFile shipped(ShippedFilter);
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        write(m_program->filePath("Filters/catalogue-tableur.veskcatalogfilter"), shipped.readAll());
        DM->ProgramFolder = m_program->path() + u'/';
        // The start of the token under which filterList() stores the user folder: this value
        // followed by ".userdir".
        DM->WorkstationId = QStringLiteral("0000000000000001.ci");
        // One company and one provider, so that the wizard can preset both. The sequences are set
        // to 100, so the next generated id is 101: new rows cannot collide with the fixed ids, and
        // a test finds the groups made by a run with idgroupe>100.
        for (const char* sql : {
                 "INSERT INTO societes (idsociete, nom) VALUES (1, 'Vesk Music')",
                 "INSERT INTO thirdparty (idthirdparty, nom) VALUES (3, 'Éditions du Large')",
                 "DELETE FROM typesgroupes",
                 "INSERT INTO typesgroupes (idtypegroupe, nom) VALUES (1, 'Standard'), (5, 'Import de catalogue')",
                 "INSERT INTO tags (idtag, name, objecttype) VALUES (1, 'Jazz', 'W'), (2, 'Groupes', 'G')",
                 "INSERT INTO groupes (idgroupe, nom) VALUES (1, 'Nouveautés')",
                 "SELECT setval('tags_idtag_seq', 100), setval('groupes_id_seq', 100)",
             })
            exec(QString::fromUtf8(sql));
    }
    void cleanup()
    {
        // The window goes before the prompter, the database and the program folder, as it works
        // with all three. The pointer is then cleared because a test that opens no window, such as
        // registered(), also ends here, and deleting null does nothing.
        delete m_w;
        m_w = nullptr;
        m_p.reset();
        m_f.reset();
        m_program.reset();
    }

    // Files are laid out to cover the rules of the list: templates, a file that cannot be parsed,
    // a foreign extension, and a user file with the same file name as a shipped one. All must be
    // in place before open(), which reads the list.
    void filterList()
    {
        QTemporaryDir user;
        // Of the values tried for istemplate, only "1" keeps a filter off the list: "Modèle" is
        // missing from the expected names, while "0" and "oui" leave "Zéro" and "Texte" in it.
        write(m_program->filePath("Filters/modele.veskcatalogfilter"), "<filter name=\"Modèle\" istemplate=\"1\"/>");
        write(m_program->filePath("Filters/zero.veskcatalogfilter"), "<filter name=\"Zéro\" istemplate=\"0\"/>");
        write(m_program->filePath("Filters/texte.veskcatalogfilter"), "<filter name=\"Texte\" istemplate=\"oui\"/>");
        write(m_program->filePath("Filters/sacem.veskcatalogfilter"), "<filter name=\"SACEM\" type=\"xls\"/>");
        write(m_program->filePath("Filters/bad.veskcatalogfilter"), "<filter name=");
        write(m_program->filePath("Filters/droits.veskrightsfilter"), "<filter name=\"Droits\"/>");
        // Same file name as the one in the program folder, other filter name. The user's file
        // takes the place of the program's: one row remains, with the user's name, overloaded set
        // to true and Filename pointing to the user folder.
        write(user.filePath("Filters/sacem.veskcatalogfilter"), "<filter name=\"SACEM de l'utilisateur\"/>");
        exec(QStringLiteral("INSERT INTO settings (token, value) VALUES ('0000000000000001.ci.userdir', '%1')")
                 .arg(user.path()));
        open();
        QCOMPARE(m_p->messages.size(), 1); // the unreadable file, named
        QVERIFY(m_p->messages[0].startsWith(m_program->filePath("Filters/bad.veskcatalogfilter") + ": "));
        QCOMPARE(column(m_w->vtFiltres, "Name"),
                 (QStringList{"Catalogue éditeur (tableur)", "SACEM de l'utilisateur", "Texte", "Zéro"}));
        QCOMPARE(column(m_w->vtFiltres, "overloaded"), (QStringList{"false", "true", "false", "false"}));
        // Index 1 is the overloaded row in the order checked above.
        QCOMPARE(column(m_w->vtFiltres, "Filename")[1], user.filePath("Filters/sacem.veskcatalogfilter"));
        QCOMPARE(column(m_w->vtFiltres, "Type")[0], QString("xls"));

        // The focused filter is kept when the list is read again, and for
        // the next opening of the window.
        chooseFilter(QStringLiteral("Texte"));
        m_w->BRefreshFilterListClick();
        QCOMPARE(m_w->chosenFilterName(), QString("Texte"));
        // Closing is what stores the choice, and it stores the path of the filter file, not its
        // displayed name.
        m_w->close();
        QCOMPARE(ReadUserConfigString("ImportsCatalogues_Last_Filter"),
                 m_program->filePath("Filters/texte.veskcatalogfilter"));
        delete m_w;
        open();
        QCOMPARE(m_w->chosenFilterName(), QString("Texte"));
    }

    void noFilterNothingWritten()
    {
        // This is the only filter init() puts in the program folder, and no user folder is set, so
        // the list comes up empty.
        QFile::remove(m_program->filePath("Filters/catalogue-tableur.veskcatalogfilter"));
        open();
        QVERIFY(m_w->vtFiltres.isEmpty());
        m_w->close();
        QVERIFY(!UserConfigValueExists("ImportsCatalogues_Last_Filter"));
        next(); // no filter to read with
        QCOMPARE(m_p->messages, QStringList{"Vous devez choisir un filtre"});
    }

    // The checks run one at a time and add to the same message list, hence value(0) and then
    // value(1). value() gives an empty string when a message is missing, so the comparison fails
    // instead of reading out of range.
    void welcomeChecks()
    {
        // No filter is picked here, yet the first refusal concerns the file: the shipped filter,
        // alone in the list, already counts as chosen once the window is open.
        open();
        m_w->EFileName->clear();
        next();
        QCOMPARE(m_p->messages.value(0), QString("Vous devez choisir un fichier à importer"));
        m_w->EFileName->setText(data("absent.xlsx"));
        next();
        QCOMPARE(m_p->messages.value(1), QString("Fichier %1 introuvable").arg(data("absent.xlsx")));
        QCOMPARE(m_w->currentPage(), TFImportCatalogues::pgWelcome);
        // Dropped files: the first one, its path cut to 254 characters.
        const QString longPath = QStringLiteral("/") + QString(300, u'a');
        m_w->DropFiles({data("catalogue.xlsx"), data("catalogue_english.xlsx")});
        QCOMPARE(m_w->EFileName->text(), data("catalogue.xlsx"));
        // The path has 301 characters, a slash and 300 letters, of which 254 remain. No such file
        // exists, and the drop is still taken: existence is checked on Next.
        m_w->DropFiles({longPath});
        QCOMPARE(m_w->EFileName->text(), longPath.left(254));
    }

    // One long walk through the pages, where each block starts from the state left by the one
    // before: the provider restored on the validation options is expected again in the shares, for
    // example. Moving a block means checking what it inherits.
    void fromFileToPreview()
    {
        open();
        test::Screenshot(m_w, "importcatalogues_1_welcome");
        readFixture();
        QCOMPARE(m_w->lDescription->text(),
                 QString("Le pré-import est terminé, cliquez sur \"Suivant\" pour ajouter/mettre à jour les oeuvres et "
                         "les ayants droit"));
        QVERIFY(m_w->previewReady());
        QCOMPARE(m_w->tables.vOeu.rowCount(), 4);
        // The works grid shows the used fields, the codes with their types.
        QStringList shown = m_w->tvOeu->visibleFields();
        QVERIFY(shown.contains("title") && shown.contains("workcode2") && shown.contains("duration"));
        QVERIFY(!shown.contains("genre") && !shown.contains("workcode3") && !shown.contains("film"));
        // columnOfField gives an index into columns(), which is indexed by size_t, hence the cast.
        // The caption joins the field name and the code type set by the filter.
        QCOMPARE(m_w->tvOeu->columns()[size_t(m_w->tvOeu->columnOfField("workcode1"))].caption,
                 QString("workcode1 (internal)"));
        QCOMPARE(m_w->tvAd->columns()[size_t(m_w->tvAd->columnOfField("shcode1"))].caption, QString("shcode1 (IPI)"));
        QVERIFY(!m_w->tvAd->visibleFields().contains("aka"));
        QVERIFY(!m_w->tvAd->visibleFields().contains("DirtyChain"));
        // The grids follow the focused work and holder.
        QCOMPARE(column(m_w->mtAd, "name"), (QStringList{"ÉDITIONS DU LARGE", "MARIN Lou", "DUPONT Jean"}));
        QCOMPARE(column(m_w->mtAdInTerr, "tisn"), QStringList{"2136"});
        QCOMPARE(column(m_w->mtPhono, "isrc"), QStringList{"FRZ031900001"});
        // Positions count from 0, so this is the second work. Moving the master refills mtAd,
        // mtAdInTerr and mtPhono with the rows of that work.
        m_w->mtOeu.moveTo(1);
        QCOMPARE(column(m_w->mtAd, "chain"), (QStringList{"A", "B", "A", "B"}));
        // The four shares of this work add up to 100: 20 and 20 for the first chain, 30 and 30 for
        // the second.
        QCOMPARE(column(m_w->mtAd, "perfowned"), (QStringList{"20", "20", "30", "30"}));
        m_w->mtAd.moveTo(1);
        QCOMPARE(column(m_w->mtAdInTerr, "tisn"), QStringList{"276"});
        QVERIFY(m_w->mtPhono.isEmpty());
        m_w->mtOeu.moveTo(1);
        m_w->tvOeu->syncCurrentRow();
        QVERIFY(m_w->tvAd->visibleFields().contains("name"));
        QVERIFY(m_w->tvAd->visibleFields().contains("chain"));
        test::Screenshot(m_w, "importcatalogues_3_preview");

        // The log of the reading stays on the page before.
        m_w->WizardButtonClick(TFImportCatalogues::WizardButton::Back);
        QCOMPARE(m_w->currentPage(), TFImportCatalogues::pgProgress);
        QVERIFY(m_w->mLog->toPlainText().contains("En-têtes trouvés, zones: Oeuvres,Ayants droit"));
        QCOMPARE(m_w->LStatus->text(), QString("Import terminé"));
        QVERIFY(m_w->bNext->isEnabled());
        test::Screenshot(m_w, "importcatalogues_2_progress");
        // The first press returns to the preview, the second leads on to the validation options.
        next();
        next();

        // Validation options: the only company and provider are chosen; the
        // code types of the filter, to change only for internal codes.
        QCOMPARE(m_w->currentPage(), TFImportCatalogues::pgValidationOptions);
        // The keys 1, 3 and 5 are the ids inserted by init(). Company and provider have a single
        // row each, while the group type is picked from two, the one named "Import de catalogue".
        QCOMPARE(m_w->CBSociete->keyValue().toInt(), 1);
        QCOMPARE(m_w->CBTiers->keyValue().toInt(), 3);
        QCOMPARE(m_w->ETypeGroupe->keyValue().toInt(), 5);
        // The row at index 0 belongs to workcode1. The filter uses two work codes, so the third
        // row stays hidden.
        QVERIFY(m_w->liWorkCode[0]->isVisible() && m_w->liWorkCode[1]->isVisible() && !m_w->liWorkCode[2]->isVisible());
        QCOMPARE(m_w->lcbWorkCode[0]->keyValue().toString(), QString("internal"));
        QCOMPARE(m_w->lcbWorkCode[1]->keyValue().toString(), QString("ISWC"));
        QVERIFY(m_w->lcbWorkCode[0]->isEnabled());
        // The ISWC type is locked until the force button is pressed, whereas the internal type
        // could be changed from the start.
        QVERIFY(!m_w->lcbWorkCode[1]->isEnabled());
        m_w->lgForceWorkCodeTypesButton0->click();
        QVERIFY(m_w->lcbWorkCode[1]->isEnabled());
        // The fields to keep: the used work fields, then the holder fields.
        m_w->BChooseKeepFields->click();
        QVERIFY(m_w->vgKeepFields->isVisible());
        // Row keys are the fKeepFieldID values as text, and "0" is the first work field. Its
        // parent is the heading "Oeuvres", which must be open for the fields to be seen.
        QVERIFY(m_w->vgKeepFields->rowItem("0")->parent()->isExpanded());
        QStringList rows;
        for (QTreeWidgetItem* item : m_w->vgKeepFields->allRows())
            rows << item->text(0);
        QCOMPARE(rows, (QStringList{"Oeuvres", "title", "subtitle", "interprete", "regdate", "duration", "workcode1",
                                    "workcode2", "Ayants droit", "lastname", "firstname", "societede", "societedr",
                                    "shcode1"}));
        // The ids run on from the work fields to the holder fields, headings not counted: title is
        // 0, workcode2 is 6, lastname is 7 and shcode1 is 11.
        QCOMPARE(m_w->layout.shareholder().find("shcode1")->fKeepFieldID, 11);
        // Unticking a row changes the layout at once, without waiting for Next, and only for that
        // field: workcode1 keeps its flag.
        QVERIFY(m_w->vgKeepFields->setValue("11", false));
        QVERIFY(!m_w->layout.shareholder().find("shcode1")->fKeepMe);
        QVERIFY(m_w->layout.work().find("workcode1")->fKeepMe);
        test::Screenshot(m_w, "importcatalogues_4_validationoptions");
        m_w->CBTiers->setKeyValue({});
        next();
        QCOMPARE(m_p->messages.value(0), QString("Vous devez choisir un fournisseur"));
        // The provider is put back because the page refuses to go on without it, and because the
        // share options checked at the end must carry the same id.
        m_w->CBTiers->setKeyValue(3);
        next();

        // Matching options, checked in their order.
        QCOMPARE(m_w->currentPage(), TFImportCatalogues::pgMatchingOptions);
        m_p->messages.clear();
        // Presses Next and takes the message out again, so the list is empty for the following
        // check. An empty result means that the page accepted and the wizard has moved on.
        auto refused = [&]() {
            next();
            return m_p->messages.isEmpty() ? QString() : m_p->messages.takeLast();
        };
        // Index -1 leaves the combo without a selection. Each refusal below is reached only once
        // the choice before it is valid, which shows the order of the checks.
        m_w->cbUpdateWorks->setCurrentIndex(-1);
        QCOMPARE(refused(), QString("Problème de choix de l'option de mise à jour des oeuvres"));
        m_w->cbUpdateWorks->setCurrentIndex(1);
        m_w->cbUpdateAD->setCurrentIndex(-1);
        QCOMPARE(refused(), QString("Problème de choix de l'option de mise à jour des ayants droit"));
        m_w->cbUpdateAD->setCurrentIndex(3);
        QCOMPARE(refused(),
                 QString("Vous devez définir une stratégie pour la recherche de correspondance sur le titre"));
        m_w->cbWorksStrategyUseTitle->setCurrentIndex(tsGroupWorks);
        QVERIFY(m_w->liStrategyGroupe->isVisible() && !m_w->liStrategySociete->isVisible());
        // The group is still missing at this point too, but the manual strategy is asked for
        // first.
        QCOMPARE(refused(), QString("Vous devez définir une stratégie pour les correspondances manuelles"));
        m_w->cbWorksStrategyManualMatch->setCurrentIndex(mmNever);
        QCOMPARE(refused(), QString("Vous devez choisir un groupe"));
        m_w->cbWorksStrategyGroups->setKeyValue(1);
        m_w->ckIgnoreCase->setChecked(true);
        test::Screenshot(m_w, "importcatalogues_5_matchingoptions");
        // The same helper as for the refusals, but here nothing is refused, so this is the step
        // that leads to the shares page.
        QCOMPARE(refused(), QString());
        QCOMPARE(m_w->matchOptions().group.toInt(), 1);
        QVERIFY(m_w->matchOptions().ignoreCase);

        // Territories and shares: the filled share fields, preset.
        QCOMPARE(m_w->currentPage(), TFImportCatalogues::pgTerrAndShares);
        // Key 0 is the "Not assigned" entry; the others are the share fields the workbook fills.
        QCOMPARE(column(m_w->vtAvailCopFields, "key"), (QStringList{"0", "4", "5", "6", "7"}));
        QCOMPARE(column(m_w->vtAvailCopFields, "name"),
                 (QStringList{"Not assigned", "Perf Owned", "Mech Owned", "Perf Coll", "Mech Coll"}));
        const ShareChainOptions shares = m_w->shareOptions();
        // Ten slots, each holding the key of its source field, with 0 for not assigned. Slots 3
        // and 4 take Perf Owned (4) and Mech Owned (5), slots 6 and 7 take Perf Coll (6) and Mech
        // Coll (7).
        QCOMPARE(std::vector<int>(shares.sources.begin(), shares.sources.end()),
                 (std::vector<int>{0, 0, 0, 4, 5, 0, 6, 7, 0, 0}));
        QCOMPARE(shares.holdersOption, 3);
        QCOMPARE(shares.idthirdparty.toInt(), 3);
        QCOMPARE(m_w->shareLabels[0]->text(), QString("DEP Sacem"));
        QVERIFY(m_w->bNext->isEnabled());
        test::Screenshot(m_w, "importcatalogues_6_terrandshares");
        m_w->WizardButtonClick(TFImportCatalogues::WizardButton::Back);
        QCOMPARE(m_w->currentPage(), TFImportCatalogues::pgMatchingOptions);
        QVERIFY(m_p->messages.isEmpty());
    }

    // From the preview to the finished page: the catalogue in the database,
    // the phases' times shown; a failing run leaves nothing and stays on
    // the page before.
    void validation_data()
    {
        // The two rows differ only in whether territory 276 exists in the database, so the same
        // steps end once in a stored catalogue and once in a cancelled one.
        QTest::addColumn<bool>("territoryKnown");
        QTest::newRow("validated") << true;
        QTest::newRow("failing") << false;
    }
    void validation()
    {
        QFETCH(bool, territoryKnown);
        // The second work of the workbook has a holder for territory 276. Without this row the
        // validation cannot complete.
        if (territoryKnown)
            exec("INSERT INTO territoires (tisn, nom) VALUES (276, 'Allemagne')");
        open();
        readFixture();
        next();
        QCOMPARE(m_w->currentPage(), TFImportCatalogues::pgValidationOptions);
        m_w->ETag->setCurrentText(QStringLiteral("Jazz"));
        next();
        m_w->cbUpdateWorks->setCurrentIndex(0);
        m_w->cbUpdateAD->setCurrentIndex(3);
        // With no title matching and no manual match, the run does not stop to ask which work to
        // use; an open dialog would wait here for an answer nobody gives.
        m_w->cbWorksStrategyUseTitle->setCurrentIndex(tsNoTitleMatch);
        m_w->cbWorksStrategyManualMatch->setCurrentIndex(mmNever);
        next();
        QCOMPARE(m_w->currentPage(), TFImportCatalogues::pgTerrAndShares);
        // Runs the whole validation before it returns, so the outcome can be checked on the next
        // lines.
        next();
        if (!territoryKnown) {
            QCOMPARE(m_p->messages.size(), 1);
            QVERIFY2(m_p->messages.at(0).startsWith(QStringLiteral("Validation annulée, rien n'a été importé : ")),
                     qPrintable(m_p->messages.at(0)));
            // the wizard stays on the validation with its log; Back leads to the options
            QCOMPARE(m_w->currentPage(), TFImportCatalogues::pgValidationProgress);
            QVERIFY(!m_w->mValidationErrors->toPlainText().isEmpty());
            QVERIFY(m_w->bBack->isEnabled());
            QVERIFY(!m_w->bNext->isEnabled());
            // Three counts joined as text: "000" means that works, imports and holders are all
            // still empty after the failure.
            QCOMPARE(q("SELECT count(*) FROM oeu") + q("SELECT count(*) FROM imports") + q("SELECT count(*) FROM ad"),
                     QString("000"));
            m_w->bBack->click();
            QCOMPARE(m_w->currentPage(), TFImportCatalogues::pgTerrAndShares);
            // The checks below describe a finished run and would fail for this row.
            return;
        }
        QVERIFY2(m_p->messages.isEmpty(), qPrintable(m_p->messages.join(u'\n')));
        QCOMPARE(m_w->currentPage(), TFImportCatalogues::pgFinished);
        QCOMPARE(q("SELECT count(*) FROM oeu"), QString("4"));
        // Tag 1 is "Jazz", chosen on the validation options, and each of the four works has
        // received it.
        QCOMPARE(q("SELECT count(*) FROM taglinks WHERE idtag=1"), QString("4"));
        QCOMPARE(q("SELECT count(*) FROM copyrightad"), QString("12"));
        // Only groups numbered by the sequence pass the filter, which leaves out "Nouveautés" with
        // its id 1. The name of the new group contains the filter's name and the file's base name,
        // and 5 is the group type preset on the options page.
        QCOMPARE(q("SELECT string_agg(nom || ':' || idtypegroupe, ',') FROM groupes WHERE idgroupe>100"),
                 QString("ImportCat Catalogue éditeur (tableur) catalogue - Catalogue:5"));
        QCOMPARE(q("SELECT idimport FROM imports"), QString::number(m_w->idimport));
        QCOMPARE(m_w->DictIdoeu.size(), 4);
        // the end counts what was stored
        QCOMPARE(m_w->lFinished->text(), QStringLiteral("Import terminé : 4 œuvre(s) ajoutée(s) ou mise(s) à jour, "
                                                        "dont 4 créée(s)"));
        const QString log = m_w->mValidationErrors->toPlainText();
        QVERIFY2(log.contains(QStringLiteral("Phase 5 : ")) && log.contains(QStringLiteral("Total time : ")),
                 qPrintable(log));
        QVERIFY(m_w->bFinish->isVisible());
        test::Screenshot(m_w, "importcatalogues_8_finished");
    }

    void matchingStrategyPage()
    {
        open();
        // Five digits: company, group and tag rows shown, then manual match and ignore case
        // enabled. isHidden() is used because the matching page is not the current one:
        // isVisible() would be false for anything on it, while isHidden() tells whether the row
        // itself was hidden.
        auto visible = [&]() -> QString {
            return QString::number(!m_w->liStrategySociete->isHidden())
                   + QString::number(!m_w->liStrategyGroupe->isHidden())
                   + QString::number(!m_w->liStrategyTag->isHidden())
                   + QString::number(m_w->cbWorksStrategyManualMatch->isEnabled())
                   + QString::number(m_w->ckIgnoreCase->isEnabled());
        };
        QCOMPARE(visible(), QString("00011")); // no strategy chosen yet
        // Indexed by the strategy's position in the combo. Positions 1 to 3 each show their own
        // row, and position 4, no title matching, disables the last two controls: "00000".
        const QStringList expected{"00011", "10011", "01011", "00111", "00000"};
        for (int s = 0; s < 5; ++s) {
            m_w->cbWorksStrategyUseTitle->setCurrentIndex(s);
            QCOMPARE(visible(), expected[s]);
        }
        QCOMPARE(m_w->cbUpdateWorks->currentIndex(), 0);
        QCOMPARE(m_w->cbUpdateAD->currentIndex(), 3);
        // With the strategy "Non", no manual choice is asked for.
        WorkMatchOptions none;
        // manualMatch is left as it is by default: with this strategy the check does not ask for
        // it and returns an empty string, which means accepted.
        none.titleStrategy = tsNoTitleMatch;
        QCOMPARE(CheckMatchingOptions(0, 3, none), QString());
        WorkMatchOptions company;
        company.titleStrategy = tsCompanyWorks;
        // Set so that the check gets as far as the company; a missing manual strategy would be
        // reported before it.
        company.manualMatch = mmAlways;
        QCOMPARE(CheckMatchingOptions(0, 3, company), QString("Vous devez choisir une société"));
        company.company = 1;
        QCOMPARE(CheckMatchingOptions(0, 3, company), QString());
        WorkMatchOptions tag;
        tag.titleStrategy = tsTaggedWorks;
        tag.manualMatch = mmAlways;
        QCOMPARE(CheckMatchingOptions(0, 3, tag), QString("Vous devez choisir un tag"));
    }

    void headersNotFound()
    {
        open();
        chooseFilter(QStringLiteral("Catalogue éditeur (tableur)"));
        m_w->EFileName->setText(data("catalogue_english.xlsx"));
        next();
        // Missing headers are not announced by a message: they show in the log, in the disabled
        // Next button and in previewReady().
        QVERIFY(m_p->messages.isEmpty());
        QCOMPARE(m_w->currentPage(), TFImportCatalogues::pgProgress);
        QVERIFY(!m_w->bNext->isEnabled());
        QVERIFY(!m_w->previewReady());
        QVERIFY(m_w->mLog->toPlainText().contains("Onglet Catalogue - En-têtes non trouvés"));
        // The status text is the same as after a good read, so it says only that the read has
        // ended, not that it found anything.
        QCOMPARE(m_w->LStatus->text(), QString("Import terminé"));
        test::Screenshot(m_w, "importcatalogues_2_progress_headersnotfound");
        next();
        QCOMPARE(m_w->currentPage(), TFImportCatalogues::pgProgress);
        m_w->WizardButtonClick(TFImportCatalogues::WizardButton::Back);
        QCOMPARE(m_w->currentPage(), TFImportCatalogues::pgWelcome);
    }

    void interruptedRead()
    {
        // "Interrompre" pressed while the file is read, and a close asked
        // meanwhile: the read ends as interrupted, the window stays.
        open();
        chooseFilter(QStringLiteral("Catalogue éditeur (tableur)"));
        m_w->EFileName->setText(data("catalogue.xlsx"));
        // Starts as true so that the test also fails if the timer never fires during the read.
        bool closed = true;
        // Posted before next() and run from inside the read, which must therefore let events
        // through. A QVERIFY failing in the lambda marks the test as failed but leaves only the
        // lambda.
        QTimer::singleShot(0, m_w, [&] {
            QVERIFY(m_w->running());
            // The close is tried first, while the read is still running; it must be refused and
            // must not destroy the window that the read is using.
            closed = m_w->close();
            m_w->BInterrupt->click();
        });
        next();
        QVERIFY(!closed);
        QVERIFY(m_w->isVisible());
        QCOMPARE(m_w->pre.status, prsUserAbort);
        QCOMPARE(m_w->currentPage(), TFImportCatalogues::pgProgress);
        QVERIFY(!m_w->previewReady());
        QVERIFY(!m_w->bNext->isEnabled());
        QVERIFY(m_w->mLog->toPlainText().contains("Interruption utilisateur ligne"));
        // The next read starts afresh, here with its first lines only.
        m_w->WizardButtonClick(TFImportCatalogues::WizardButton::Back);
        // The limit counts lines of the sheet, not works: seven lines yield two of the four works.
        // That the read succeeds also shows that the earlier interruption is no longer in force.
        m_w->EDebugMaxLines->setText("7");
        readFixture();
        QCOMPARE(m_w->tables.vOeu.rowCount(), 2);
    }

    void truncatedWorkbook()
    {
        QFile f(data("catalogue.xlsx"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QTemporaryDir dir;
        const QString path = dir.filePath("tronque.xlsx");
        // An xlsx file is a zip archive with its directory at the end, so keeping only the first
        // 3000 bytes leaves a file that cannot be opened as a workbook.
        write(path, f.readAll().left(3000));
        open();
        chooseFilter(QStringLiteral("Catalogue éditeur (tableur)"));
        m_w->EFileName->setText(path);
        next();
        QCOMPARE(m_p->messages.size(), 1); // the reader's reason
        QVERIFY(!m_p->messages[0].isEmpty());
        QCOMPARE(m_w->currentPage(), TFImportCatalogues::pgProgress);
        QVERIFY(!m_w->bNext->isEnabled());
        // The wizard goes on: the whole file reads.
        m_w->WizardButtonClick(TFImportCatalogues::WizardButton::Back);
        // The expected message has to go first, as readFixture() accepts none.
        m_p->messages.clear();
        readFixture();
    }

    void importHeaderGlyph()
    {
        open();
        readFixture();
        // One digit for each work in table order, read from the table and not from the grid, so it
        // shows that a click has changed the data.
        auto ticks = [&] {
            QString t;
            for (int r = 0; r < m_w->tables.vOeu.rowCount(); ++r)
                t += m_w->tables.vOeu.boolean(r, Oeu::importthis) ? u'1' : u'0';
            return t;
        };
        // A work left out by its check box.
        QHeaderView* header = m_w->tvOeu->view()->header();
        const QRect glyph = m_w->importGlyphRect();
        QVERIFY(!glyph.isEmpty());
        const int col = m_w->tvOeu->columnOfField("importthis");
        // Three pixels inside the right edge of the same column, at the height of the glyph: a
        // click on the header but beside the box, which must not change the ticks.
        const QPoint outside(header->sectionViewportPosition(col) + header->sectionSize(col) - 3, glyph.center().y());
        QVERIFY(!glyph.contains(outside));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, outside);
        QCOMPARE(ticks(), QString("1111"));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, glyph.center());
        QCOMPARE(ticks(), QString("0000"));
        QCOMPARE(m_w->tvOeu->columns()[size_t(col)].caption, QString("☐ Imp"));
        // The rectangle is asked for again because the caption has changed since the first click.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, m_w->importGlyphRect().center());
        QCOMPARE(ticks(), QString("1111"));
        // Position 2 is the third work, hence the third digit in "1101". The edit goes through
        // mtOeu and must reach the table without moving the cursor.
        m_w->mtOeu.moveTo(2);
        m_w->mtOeu.edit();
        m_w->mtOeu.setValue(u"importthis", false);
        m_w->mtOeu.post();
        QCOMPARE(ticks(), QString("1101"));
        QCOMPARE(m_w->mtOeu.recNo(), 2);
    }

    void tagCreatedOnRequest()
    {
        open();
        // The tag exists already, so no question is asked and nothing needs to be queued in
        // answers.
        m_w->ETagPropertiesNewLookupDisplayText("Jazz");
        QVERIFY(m_p->messages.isEmpty());
        // The answer must be queued before the call, since the question is put and answered inside
        // it.
        m_p->answers << Answer::Cancel;
        m_w->ETag->setEditText("Électro");
        m_w->ETagPropertiesNewLookupDisplayText("Électro");
        QCOMPARE(m_p->messages.value(0), QString("Voulez-vous créer ce tag ?"));
        // A refusal also clears the typed text, so the box does not keep a name that has no tag
        // behind it.
        QCOMPARE(m_w->ETag->currentText(), QString());
        QCOMPARE(q("SELECT count(*) FROM tags WHERE name='Électro'"), QString("0"));
        m_p->answers << Answer::Yes;
        m_w->ETagPropertiesNewLookupDisplayText("Électro");
        // The new tag gets type W like "Jazz", the work tag from init(), and not G like the group
        // tag.
        QCOMPARE(q("SELECT objecttype FROM tags WHERE name='Électro'"), QString("W"));
        QCOMPARE(m_w->ETag->currentText(), QString("Électro"));
    }

    void manualMatchDialog()
    {
        exec("INSERT INTO oeu (idoeu, titrelong) VALUES (11, 'LA MER'), (12, 'La mer à boire'), (13, 'Coda')");
        exec("INSERT INTO ad (idad, nom) VALUES (21, 'MARIN Lou')");
        // Only work 12 receives a holder and a code, so finding them in the dialog shows that its
        // details follow the focused candidate.
        exec("INSERT INTO copyrightad (idoeu, idad, role, idthirdparty) VALUES (12, 21, 'A', 3)");
        exec("INSERT INTO codesoeuvres (idoeu, codetype, code, idthirdparty) VALUES (12, 'ISWC', 'T-034.524.680-1', "
             "NULL)");
        QList<int> opened;
        // The lambda refers to the local list opened, so the opener is replaced by an empty one
        // before this test ends.
        RegisterRecordOpener("idoeu", [&](int id) { opened << id; });
        open();
        readFixture();
        WorkMatchOptions o;
        o.titleStrategy = tsAllWorks;
        o.manualMatch = mmAlways;
        // Fills the candidates the dialog offers and must come before the dialog is built;
        // dialogWithoutCandidates() shows what happens when it is left out.
        m_w->matcher.LoadWorksFallbackCache(DM->PgConnection1, m_w->layout, o);
        QCOMPARE(m_w->matcher.candidates().size(), size_t(3));

        // The imported "La mer à boire": its title leads to the work of the
        // same title; its chain and codes are shown.
        TFImportCatalogue_AskWork d(m_w, m_w->tables, 0, m_w->matcher, DM->PgConnection1);
        QCOMPARE(d.ETitre->text(), QString("La mer à boire"));
        QCOMPARE(d.ECode1->text(), QString("451"));
        QCOMPARE(d.vtAd.rowCount(), 3);
        // Set before SelectWork and run by the dialog's own event loop. It has to end with a press
        // that closes the dialog, or SelectWork would not return.
        QTimer::singleShot(0, &d, [&] {
            QCOMPARE(d.focusedCandidate(), 12);
            QCOMPARE(d.qCopyright.value(u"nomad").toString(), QString("MARIN Lou"));
            QCOMPARE(d.qCopyright.value(u"nomtiers").toString(), QString("Éditions du Large"));
            QCOMPARE(d.qCodes.value(u"code").toString(), QString("T-034.524.680-1"));
            test::Screenshot(&d, "importcatalogues_askwork");
            d.bOpen->click(); // the sheet opens while the question waits
            d.bChoose->click();
        });
        // The argument is the suggested work, with -1 for none. The result is the id of the chosen
        // work, -1 to create a new one, or 0 when the user interrupts or closes the dialog.
        QCOMPARE(d.SelectWork(-1), 12);
        QCOMPARE(opened, QList<int>{12});
        // A suggested work is focused; the other answers.
        QTimer::singleShot(0, &d, [&] {
            // The suggestion wins over the title: without it the dialog focused work 12, the one
            // with the same title.
            QCOMPARE(d.focusedCandidate(), 13);
            d.bChoose->click();
        });
        QCOMPARE(d.SelectWork(13), 13);
        pressLater(&d, &TFImportCatalogue_AskWork::bCreate);
        QCOMPARE(d.SelectWork(-1), -1);
        pressLater(&d, &TFImportCatalogue_AskWork::bInterrupt);
        QCOMPARE(d.SelectWork(-1), 0);
        QTimer::singleShot(0, &d, [&] { d.close(); });
        QCOMPARE(d.SelectWork(-1), 0);
        RegisterRecordOpener("idoeu", {});

        // Through the wizard, an interruption stops the validation.
        QVERIFY(!m_w->ValidationInterrupted);
        // The wizard builds this dialog itself, so the test has no pointer to it and looks for it
        // among the visible top-level windows once its event loop runs.
        QTimer::singleShot(0, m_w, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* ask = qobject_cast<TFImportCatalogue_AskWork*>(w); ask && ask->isVisible())
                    ask->bInterrupt->click();
        });
        QCOMPARE(m_w->AskWorkManually(1, -1), 0);
        QVERIFY(m_w->ValidationInterrupted);
    }

    void dialogWithoutCandidates()
    {
        open();
        readFixture();
        // The matcher's cache was not loaded, so there are no candidates: nothing can be chosen,
        // but creating a work still answers the question.
        TFImportCatalogue_AskWork d(m_w, m_w->tables, 1, m_w->matcher, DM->PgConnection1);
        QVERIFY(!d.bChoose->isEnabled());
        QCOMPARE(d.focusedCandidate(), -1);
        pressLater(&d, &TFImportCatalogue_AskWork::bCreate);
        QCOMPARE(d.SelectWork(-1), -1);
    }

    void registered()
    {
        RegisterCatalogueImport();
        QVERIFY(FormClassRegistered("TFImportCatalogues"));
        // CreateForm finds the class by its registered name, so the registration has to come
        // first. The unique_ptr deletes the form, which cleanup() does not know about.
        std::unique_ptr<QWidget> w(CreateForm("TFImportCatalogues"));
        QVERIFY(qobject_cast<TFImportCatalogues*>(w.get()));
        QCOMPARE(w->windowTitle(), QString("Import de catalogues"));
    }
};

// The moc file is included after it because the Q_OBJECT class is defined in a source file and not
// in a header.
VESK_GUI_TEST_MAIN(TestImportCatalogues)
#include "tst_importcatalogues.moc"
