// The wizard's moves between its pages, the reading of the file and the
// preview of what was read.
#include "ImportCatalogues.h"

#include "ImportCatalogue_AskWork.h"
#include "catalogue_import/CatalogueWizardRules.h"
#include "importer/zelAskImporterOptions.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/LookupCombo.h"
#include "platform/grid/VerticalGrid.h"
#include "platform/i18n/Translations.h"
#include "shell/DataModule.h"
#include "shell/FailureMessage.h"
#include "shell/ImportFilters.h"
#include "shell/Prompter.h"
#include "shell/Ravav32.h"
#include "shell/Utils.h"
#include "shell/Utils_Registry.h"
#include "shell/WaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTime>
#include <QTreeView>

namespace vesk {

namespace ImportCatalogues {
// The first %s takes the number of distinct works held in DictIdoeu, the second the number of rows
// in oeu that carry this run's idimport.
VESK_RESOURCESTRING(ImportCatalogues, Msg_CatalogueCounts,
                    "Import terminé : %s œuvre(s) ajoutée(s) ou mise(s) à jour, dont %s créée(s)");
VESK_RESOURCESTRING(ImportCatalogues, Msg_PreimportIsDone,
                    "Le pré-import est terminé, cliquez sur \"Suivant\" pour ajouter/mettre à jour les oeuvres et les "
                    "ayants droit");
VESK_RESOURCESTRING(ImportCatalogues, Ask_CreateThisTag, "Voulez-vous créer ce tag ?");
} // namespace ImportCatalogues

using namespace ImportCatalogues;

namespace {

// closeEvent stores the Filename of the focused filter under this key, and showEvent looks the
// same value up in the filter list.
const QString LastFilterValue = QStringLiteral("ImportsCatalogues_Last_Filter");

// Keeps the wizard marked busy while a run lets window messages through.
struct Running {
    // A reference to the window's own flag, cleared in the destructor so that a run left by an
    // exception frees the wizard too. The destructor writes false and not the former value, so two
    // of these must not be nested on one flag.
    bool& flag;
    explicit Running(bool& f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
};

} // namespace

// --- pages and buttons ---------------------------------------------------------

TFImportCatalogues::Page TFImportCatalogues::currentPage() const
{
    // The cast holds as long as the pages sit in Wizard in the order of the Page enum; the titles,
    // the descriptions and the page arithmetic use the same numbers.
    return Page(Wizard->currentIndex());
}

// Moves without checking anything: the page checks are made by WizardButtonClick before it calls
// this. The index is set first because WizardPageChanged reads the page back from the stack.
void TFImportCatalogues::goTo(Page page)
{
    Wizard->setCurrentIndex(page);
    lTitle->setText(m_titles[page]);
    lDescription->setText(m_descriptions[page]);
    lDescription->setVisible(!m_descriptions[page].isEmpty());
    WizardPageChanged();
}

// Sets the buttons from the page now shown, and is called again at each move. A caller that wants
// another button state has to set it after goTo, as WizardButtonClick does with Back once a
// validation has failed.
void TFImportCatalogues::WizardPageChanged()
{
    const Page page = currentPage();
    bCancel->setVisible(page != pgFinished);
    bFinish->setVisible(page == pgFinished);
    bNext->setVisible(page != pgFinished);
    bBack->setEnabled(page != pgWelcome && page != pgFinished);
    switch (page) {
    case pgWelcome: bNext->setEnabled(true); break;
    // Coming back here from the preview leaves Next usable, so the user can go forward again
    // without a new reading.
    case pgProgress: bNext->setEnabled(m_previewReady); break;
    case pgValidationOptions:
        // With exactly one company or one provider there is nothing to choose, so it is filled in.
        // This happens at each arrival on the page; with no row or several, the box keeps what it
        // had.
        if (qSocietes.rowCount() == 1)
            CBSociete->setKeyValue(qSocietes.valueAt(0, qSocietes.fieldNo(u"idsociete")));
        if (qThirdParty.rowCount() == 1)
            CBTiers->setKeyValue(qThirdParty.valueAt(0, qThirdParty.fieldNo(u"idthirdparty")));
        bNext->setEnabled(true);
        break;
    case pgPreview:
        bNext->setEnabled(true);
        // Scrolls to the holders when the file gave any, else to the messages.
        lcPreview->ensureWidgetVisible(tables.vAd.isEmpty() ? liMessages : liActeurs);
        break;
    case pgValidationProgress:
        // Both moves are shut while the validation works. Success leads on to pgFinished; after a
        // failure WizardButtonClick opens Back again.
        bNext->setEnabled(false);
        bBack->setEnabled(false);
        break;
    default: bNext->setEnabled(true); break;
    }
}

void TFImportCatalogues::WizardButtonClick(WizardButton button)
{
    // A run under way uses the window's tables: nothing moves meanwhile.
    if (m_running)
        return;
    const Page page = currentPage();
    switch (button) {
    // Both buttons end in closeEvent, which remembers the filter and saves the placement.
    case WizardButton::Cancel:
    case WizardButton::Finish: close(); return;
    case WizardButton::Back:
        if (page == pgWelcome || page == pgFinished)
            return;
        // Back is one page less, except that the preview is skipped when there is none to show.
        // From pgValidationOptions (3) it leads to pgPreview (2) after a good reading, and to
        // pgProgress (1) otherwise. The test above keeps pgWelcome from giving page -1.
        goTo(page == pgValidationOptions && !m_previewReady ? pgProgress : Page(page - 1));
        return;
    case WizardButton::Next: break;
    }
    // The enabled state of the button is part of the rule and not mere display: a direct call of
    // this public method is held back by it as well.
    if (!bNext->isEnabled())
        return;
    QString refusal;
    switch (page) {
    case pgWelcome:
        refusal = CheckFileAndFilter(!chosenFilterFile().isEmpty(), EFileName->text());
        if (refusal.isEmpty()) {
            // The progress page is shown and painted before the reading, which runs inside this
            // very call. RunPreImport goes to the preview itself when it succeeds, hence the
            // return in place of the common step to page + 1.
            goTo(pgProgress);
            repaint();
            ShowFailures([this] { RunPreImport(); });
            return;
        }
        break;
    case pgValidationOptions: refusal = CheckValidationOptions(provider()); break;
    case pgMatchingOptions:
        refusal = CheckMatchingOptions(updateWorksOption(), updateHoldersOption(), matchOptions());
        break;
    case pgProgress:
        if (!m_previewReady)
            return;
        break;
    case pgTerrAndShares:
        // The validation also runs inside this call, so its page must be up and painted first.
        // ValidateCatalogue has already shown the message when it gives false, and nothing more is
        // said here.
        goTo(pgValidationProgress);
        repaint();
        if (ValidateCatalogue()) {
            goTo(pgFinished);
        } else {
            // a failed validation leaves its log in view; the user goes back
            // to change the options and comes forward again
            bBack->setEnabled(true);
        }
        return;
    default: break;
    }
    if (!refusal.isEmpty()) {
        ShowMessage(refusal, MessageKind::Warning);
        return;
    }
    // Next stays enabled, though hidden, on pgFinished (7); 7 + 1 equals PageCount, so the move is
    // dropped there.
    if (page + 1 < PageCount)
        goTo(Page(page + 1));
}

// --- the welcome page ------------------------------------------------------------

QString TFImportCatalogues::chosenFilterFile() const
{
    // An empty result means that no filter is chosen, either because the list is empty or because
    // it has no current row. The welcome page's check and closeEvent both rely on that.
    if (vtFiltres.isEmpty() || vtFiltres.recNo() < 0)
        return {};
    return vtFiltres.value(u"Filename").toString();
}

QString TFImportCatalogues::chosenFilterName() const
{
    if (vtFiltres.isEmpty() || vtFiltres.recNo() < 0)
        return {};
    return vtFiltres.value(u"Name").toString();
}

void TFImportCatalogues::BRefreshFilterListClick()
{
    // Read before the list is cleared, since clearing loses the current row. The filter is found
    // again by its file name, so the choice survives rows that are added or moved.
    const QString focused = chosenFilterFile();
    QString userFolder;
    const QString token = DM->WorkstationId + QStringLiteral(".userdir");
    // The user's own Filters folder needs both a connection and a stored setting for this
    // workstation; lacking either, an empty folder name is passed on.
    if (DM->PgConnection1.isConnected() && SettingExists(token))
        userFolder = QDir(GetSetting(token)).filePath(QStringLiteral("Filters"));
    const QList<ImportFilterEntry> filters =
        ListImportFilters(DM->ProgramFile(QStringLiteral("Filters")), userFolder,
                          QStringLiteral("*.veskcatalogfilter*"), [](const QString& path, const QString& why) {
                              ShowMessage(path + QStringLiteral(": ") + why, MessageKind::Error);
                          });
    vtFiltres.clear();
    // The values go in by position, so their order must stay that of the columns of vtFiltres,
    // whose Filename and Name are read back by name.
    for (const ImportFilterEntry& f : filters)
        vtFiltres.appendRow({f.name, f.filename, f.type, f.canonicalname, f.overloaded});
    vtFiltres.first();
    if (!focused.isEmpty())
        vtFiltres.locate({QStringLiteral("Filename")}, {focused});
}

void TFImportCatalogues::EFileNamePropertiesButtonClick()
{
    const QString text = EFileName->text();
    // The dialog opens in the folder of the file already named, else in the current folder of the
    // data module.
    const QString start = text.isEmpty() ? DM->CurrentFolder : QFileInfo(text).path();
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Nom du fichier à importer"), start);
    // A cancelled dialog returns an empty string, and the name already in the box is kept.
    if (!chosen.isEmpty())
        EFileName->setText(chosen);
}

void TFImportCatalogues::DropFiles(const QStringList& paths)
{
    // An empty list, as when what was dropped held no local file, leaves the box as it was.
    if (!paths.isEmpty())
        EFileName->setText(DroppedFileName(paths));
}

void TFImportCatalogues::dragEnterEvent(QDragEnterEvent* e)
{
    // Anything with URLs is accepted on entry; dropEvent then keeps the local files alone.
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TFImportCatalogues::dropEvent(QDropEvent* e)
{
    QStringList paths;
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile())
            paths << u.toLocalFile();
    DropFiles(paths);
}

void TFImportCatalogues::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Qt sends a show event each time the window reappears. The last filter is restored at the
    // first one, so that a later choice is not overwritten. The flag is set even when
    // RegistryPrefix is empty, and the lookup is then not tried again.
    if (m_shown)
        return;
    m_shown = true;
    if (RegistryPrefix.isEmpty())
        return;
    const QString last = ReadUserConfigString(LastFilterValue);
    if (!last.isEmpty())
        vtFiltres.locate({QStringLiteral("Filename")}, {last});
}

void TFImportCatalogues::closeEvent(QCloseEvent* e)
{
    // A run lets window messages through, so a close can arrive in the middle of it while the
    // tables are in use. It is refused; the interrupt buttons merely raise a flag that the run
    // asks for.
    if (m_running) {
        e->ignore();
        return;
    }
    if (!RegistryPrefix.isEmpty()) {
        const QString focused = chosenFilterFile();
        // With no filter focused, the one remembered earlier stays stored.
        if (!focused.isEmpty())
            WriteUserConfigString(LastFilterValue, focused);
    }
    savePlacement();
    QWidget::closeEvent(e);
}

// --- the reading ------------------------------------------------------------------

void TFImportCatalogues::Timer1Timer()
{
    // Both figures count from zero inside the reader: currentLine 0 with maximum 99 shows as
    // 1/100.
    LLine->setText(QStringLiteral("%1/%2").arg(pre.currentLine + 1).arg(pre.maximum + 1));
    const qint64 ms = pre.stepTimer.isValid() ? pre.stepTimer.elapsed() : 0;
    // QTime holds less than one day, so whole days are dropped: 90000000 ms (25 hours) leaves
    // 3600000 and shows 01:00:00.
    LTime->setText(QTime::fromMSecsSinceStartOfDay(int(ms % 86400000)).toString(u"hh:mm:ss"));
    // A maximum of 0 would turn the bar into Qt's busy indicator, hence at least 1. The position
    // is then held between 0 and that maximum.
    pb->setMaximum(qMax(1, pre.maximum));
    pb->setValue(qBound(0, pre.position, pb->maximum()));
}

// Reads the file into the window's tables through pre, then fills the preview and moves to it. An
// outcome other than Read stays on the progress page with its log; an exception also puts the log
// in view, then goes on to the caller.
void TFImportCatalogues::RunPreImport()
{
    Running running(m_running);
    mLog->clear();
    // The former preview stops counting as soon as a new reading begins. If this one fails, Next
    // stays off and Back no longer leads to the preview page.
    m_previewReady = false;
    bNext->setEnabled(false);
    // An interruption left from an earlier reading would otherwise be reported by abortRequested
    // at the first question.
    AskUserAbort = false;
    DropLegacyTempTables(DM->PgConnection1);

    PreImportRequest request;
    request.fileName = EFileName->text();
    request.filterFileName = chosenFilterFile();
    request.filterName = chosenFilterName();
    request.maxLines = StrToIntOrZero(EDebugMaxLines->text());
    request.debug = ckDebug->isChecked();
    request.filterOptions = ckActivateFilterOptions->isChecked();
    // The query belongs to the shared data module: it is opened at the first need and left open
    // for the next reading.
    if (!DM->qSPRD.isActive())
        DM->qSPRD.open();
    for (int r = 0; r < DM->qSPRD.rowCount(); ++r)
        request.societies.append({DM->qSPRD.valueAt(r, DM->qSPRD.fieldNo(u"idsprd")).toString(),
                                  DM->qSPRD.valueAt(r, DM->qSPRD.fieldNo(u"name")).toString()});

    pre.onStatus = [this](const QString& s) { LStatus->setText(s); };
    pre.onTab = [this](const QString& s) { LTab->setText(s); };
    // Letting events through here is what makes Timer1 tick and the interrupt button answer during
    // the reading. It is also why m_running must be set before Run.
    pre.onProgress = [] { QCoreApplication::processEvents(); };
    pre.abortRequested = [this] { return AskUserAbort; };
    // The options dialog works on the importer itself; refusing the dialog hands false back to the
    // reading.
    pre.askOptions = [this](TImporter& imp) {
        TFAskImporterOptions dialog(this, &imp);
        return dialog.exec() == QDialog::Accepted;
    };
    Timer1.start();
    PreImportOutcome outcome = PreImportOutcome::Failed;
    // Each way out stops the timer, then calls Timer1Timer once by hand so that the last figures
    // are shown even if no tick came after them.
    try {
        outcome = pre.Run(request);
    } catch (...) {
        Timer1.stop();
        Timer1Timer();
        mLog->setPlainText(pre.log.join(u'\n'));
        throw;
    }
    Timer1.stop();
    Timer1Timer();
    mLog->setPlainText(pre.log.join(u'\n'));
    if (outcome != PreImportOutcome::Read) {
        // The log on this page says why; the preview stays hidden.
        return;
    }
    {
        // The inner block ends the wait cursor before the page changes.
        WaitCursor wait;
        showPreview();
    }
    // Set after showPreview has returned, so a failure while the grids are being filled leaves
    // Next off.
    m_previewReady = true;
    // goTo copies this text into the label, so it must be in place before the call.
    m_descriptions[pgPreview] = Msg_PreimportIsDone;
    bNext->setEnabled(true);
    goTo(pgPreview);
}

// --- after a successful read -----------------------------------------------------

void TFImportCatalogues::showPreview()
{
    // mtOeu is a copy for the grid with its rows in the order of tables.vOeu; followWork uses its
    // row number directly as an index into that table.
    tables.vOeu.copyTo(mtOeu);
    m_importTicked = true;
    setImportGlyph(true);
    BuildKeepFieldsGrid();
    preparePreviewColumns();
    FillAvailableShareFields();
    const auto& targets = ShareTargets();
    // One index serves both the targets and the boxes, so the boxes must be laid out in the order
    // of ShareTargets().
    for (size_t i = 0; i < targets.size(); ++i)
        shareBoxes[i]->setKeyValue(SelectShareSource(availableShareSources, targets[i].preset));
    prepareWorkCodeBoxes();
    followWork();
}

void TFImportCatalogues::BuildKeepFieldsGrid()
{
    // The rows are made silently: a row being added is no choice of the user.
    const QSignalBlocker silent(vgKeepFields);
    vgKeepFields->clear();
    // The numbering runs on through both categories, which keeps row names unique: with three used
    // work fields numbered 0 to 2, the first holder field gets 3. The field keeps the same number
    // in fKeepFieldID.
    int id = 0;
    for (const auto& [level, caption] : {std::pair{CatLevel::Work, QStringLiteral("Oeuvres")},
                                         std::pair{CatLevel::Shareholder, QStringLiteral("Ayants droit")}}) {
        QTreeWidgetItem* category = vgKeepFields->addCategory(caption);
        category->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        for (const auto& f : layout.list(level)) {
            // Fields the filter does not use get no row, and their fKeepFieldID is not touched.
            if (!f->fused)
                continue;
            f->fKeepFieldID = id++;
            grid::VerticalRow row;
            row.name = QString::number(f->fKeepFieldID);
            row.caption = f->fname;
            row.editor = grid::RowEditor::Check;
            row.value = f->fKeepMe;
            vgKeepFields->addRow(row, category);
        }
        category->setExpanded(true);
    }
}

void TFImportCatalogues::preparePreviewColumns()
{
    // Shows a column when the filter uses its field and hides it otherwise. Fields the grid has no
    // column for are passed over, and the dirtychain columns keep the visibility they had.
    auto apply = [](grid::DataGrid* grid, const TInternalFieldList& list) {
        for (const auto& f : list) {
            if (grid->columnOfField(f->fname) < 0 || f->fname.startsWith(u"dirtychain"))
                continue;
            grid->setColumnVisible(f->fname, f->fused);
        }
    };
    apply(tvOeu, layout.work());
    // The holders grid joins two tables, so its columns are settled from two lists: the fields of
    // the holder and those of the holder within a work.
    apply(tvAd, layout.shareholder());
    apply(tvAd, layout.list(CatLevel::ShInWork));
    // The name the holders get and the chain letters the keys gave are shown
    // even when the filter fills them by way of other fields.
    auto used = [](const TInternalFieldList& list, const char* name) {
        const TInternalField* f = list.find(QLatin1String(name));
        return f && f->fused;
    };
    const TInternalFieldList& holders = layout.shareholder();
    tvAd->setColumnVisible(QStringLiteral("name"),
                           used(holders, "name") || used(holders, "lastname") || used(holders, "firstname"));
    tvAd->setColumnVisible(QStringLiteral("chain"),
                           used(layout.list(CatLevel::ShInWork), "chain") || pre.reader().MakeChainsFromDirtyChains);
    // Code columns say the type of their codes.
    std::vector<grid::GridColumn> works = tvOeu->columns();
    std::vector<grid::GridColumn> holderColumns = tvAd->columns();
    // setColumns replaces the whole column list, so the visibility settled above is noted before
    // it and put back after it. Without that the hiding would depend on what the grid does with
    // new columns.
    const QStringList visibleWorks = tvOeu->visibleFields(), visibleHolders = tvAd->visibleFields();
    // A used code field of type internal is titled with its name followed by "(internal)". An
    // unused one goes back to its bare name, which also wipes the type left by an earlier reading.
    for (grid::GridColumn& c : works)
        if (const TInternalField* f = layout.work().find(c.field); f && WorkCodeFieldNames().contains(c.field))
            c.caption = f->fused ? c.field + QStringLiteral(" (") + f->fCodeType + u')' : c.field;
    for (grid::GridColumn& c : holderColumns)
        if (c.field == u"shcode1" || c.field == u"shcode2") {
            const TInternalField* f = layout.shareholder().find(c.field);
            c.caption = f && f->fused ? c.field + QStringLiteral(" (") + f->fCodeType + u')' : c.field;
        }
    tvOeu->setColumns(works);
    tvAd->setColumns(holderColumns);
    for (const grid::GridColumn& c : works)
        tvOeu->setColumnVisible(c.field, visibleWorks.contains(c.field));
    for (const grid::GridColumn& c : holderColumns)
        tvAd->setColumnVisible(c.field, visibleHolders.contains(c.field));
}

void TFImportCatalogues::prepareWorkCodeBoxes()
{
    const QStringList& names = WorkCodeFieldNames();
    // Box, frame and field name share the index i, so the nine boxes must follow the order of
    // WorkCodeFieldNames().
    for (int i = 0; i < 9; ++i) {
        const TInternalField* f = layout.work().find(names[i]);
        const bool used = f && f->fused;
        liWorkCode[size_t(i)]->setVisible(used);
        // An unused code gets a null key, which validationOptions later turns into an empty type.
        lcbWorkCode[size_t(i)]->setKeyValue(used ? QVariant(f->fCodeType) : QVariant());
        // A type the filter states is shown but locked; "internal" is the one left open to choice.
        // lgForceWorkCodeTypesButton0Click unlocks all the boxes, and the next successful reading
        // locks them again.
        lcbWorkCode[size_t(i)]->setEnabled(used && f->fCodeType == u"internal");
    }
}

void TFImportCatalogues::lgForceWorkCodeTypesButton0Click()
{
    for (grid::LookupCombo* b : lcbWorkCode)
        b->setEnabled(true);
}

void TFImportCatalogues::BChooseKeepFieldsClick(bool down)
{
    vgKeepFields->setVisible(down);
    // Called by code as well as by the button, so the button is brought into line; the test spares
    // a needless change of state.
    if (BChooseKeepFields->isChecked() != down)
        BChooseKeepFields->setChecked(down);
}

void TFImportCatalogues::FillAvailableShareFields()
{
    // The choices are kept by key while the list under the boxes is emptied and refilled. A
    // caption follows the language, but the key comes from the source itself, so the boxes can be
    // set again afterwards.
    std::array<QVariant, 10> chosen;
    for (size_t i = 0; i < shareBoxes.size(); ++i)
        chosen[i] = shareBoxes[i]->keyValue();
    availableShareSources = AvailableShareSources(layout);
    const QString language = i18n::Translations::instance().language();
    vtAvailCopFields.clear();
    for (const ShareSourceEntry& s : availableShareSources)
        vtAvailCopFields.appendRow(
            {GetTranslation(language, QStringLiteral("TypeOfRights_Copyright"), s.caption), s.key});
    vtAvailCopFields.first();
    for (size_t i = 0; i < shareBoxes.size(); ++i)
        shareBoxes[i]->setKeyValue(chosen[i]);
}

// Rebuilds the grids below the works for the current work: its holders, recordings and messages,
// then through followHolder the details of the first holder. It reads from tables, so the copies
// shown are never the source.
void TFImportCatalogues::followWork()
{
    const int row = mtOeu.recNo();
    // With no current row, or one beyond the table, the id is -1, which stands for no work.
    const int id = row >= 0 && row < tables.vOeu.rowCount() ? tables.vOeu.integer(row, Oeu::id, -1) : -1;
    // The holders of the work with what the holders table says of them.
    mtAd.clear();
    const CatTable& siw = tables.vAdInOeu;
    const CatTable& ad = tables.vAd;
    // The search is narrowed to the holders of this work first, because a link is matched on both
    // the work and idad.
    const QList<int> holders = ad.rowsWhere(Ad::idoeu, id);
    for (int s : siw.rowsWhere(AdInOeu::idoeu, id)) {
        int h = -1;
        for (int candidate : holders)
            if (ad.integer(candidate, Ad::idad) == siw.integer(s, AdInOeu::idad))
                h = candidate;
        // A link whose holder is not found still gets its row: the columns taken from the holder
        // are null and those taken from the link are filled.
        auto a = [&](int col) { return h < 0 ? QVariant() : ad.at(h, col); };
        auto i = [&](int col) { return siw.at(s, col); };
        // The values are placed by position and must follow the columns of mtAd. The first is the
        // id of the link, which followHolder reads back as "id".
        mtAd.appendRow({i(AdInOeu::id),
                        i(AdInOeu::idad),
                        i(AdInOeu::role),
                        a(Ad::name),
                        a(Ad::lastname),
                        a(Ad::firstname),
                        a(Ad::aka),
                        a(Ad::shcode1),
                        a(Ad::shcode2),
                        a(Ad::societede),
                        a(Ad::societedr),
                        a(Ad::isunknown),
                        i(AdInOeu::controlled),
                        i(AdInOeu::IsCoPubManager),
                        i(AdInOeu::chain),
                        i(AdInOeu::DirtyChain),
                        i(AdInOeu::DirtyChain2),
                        i(AdInOeu::soused_chain),
                        i(AdInOeu::sync_chain),
                        i(AdInOeu::perfowned),
                        i(AdInOeu::mechowned),
                        i(AdInOeu::syncowned),
                        i(AdInOeu::qpdepsacem),
                        i(AdInOeu::qpdrmsacem),
                        i(AdInOeu::qpphonosacem),
                        i(AdInOeu::soused_copub),
                        i(AdInOeu::sync_copub)});
    }
    // Makes the first holder current, so that followHolder at the end has a row to work from.
    mtAd.first();
    tables.vPhono.copyRowsTo(mtPhono, tables.vPhono.rowsWhere(Phono::idoeu, id));
    tables.vMessages.copyRowsTo(mtMessages, tables.vMessages.rowsWhere(Messages::idoeu, id));
    followHolder();
}

void TFImportCatalogues::followHolder()
{
    // The key is the id of the link between work and holder, not idad: territories and chains
    // belong to a holder within one work, and the same holder may have others elsewhere.
    const QVariant id = mtAd.isEmpty() || mtAd.recNo() < 0 ? QVariant() : mtAd.value(u"id");
    const int key = id.isNull() ? -1 : id.toInt();
    // Without a current holder an empty row list is copied, so that nothing of the previous holder
    // is presented as his.
    tables.vAdInTerr.copyRowsTo(mtAdInTerr,
                                key < 0 ? QList<int>() : tables.vAdInTerr.rowsWhere(AdInTerr::idadinoeu, key));
    tables.vAdChains.copyRowsTo(mtAdChains,
                                key < 0 ? QList<int>() : tables.vAdChains.rowsWhere(AdChains::IdAdInOeu, key));
}

// --- the works grid's "Imp" column -------------------------------------------------

void TFImportCatalogues::SetBooleanColumnForAllWorks(int column, bool value)
{
    // The values are written into tables.vOeu, which the validation works from, and then copied
    // over the grid's table. The copy renews the rows, hence the current one is noted first and
    // set again after.
    const int current = mtOeu.recNo();
    for (int r = 0; r < tables.vOeu.rowCount(); ++r)
        tables.vOeu.set(r, column, value);
    tables.vOeu.copyTo(mtOeu);
    if (current >= 0)
        mtOeu.moveTo(current);
}

void TFImportCatalogues::setImportGlyph(bool ticked)
{
    // A caption is changed through the full column list, so the visible fields are saved and
    // restored around it as in preparePreviewColumns.
    std::vector<grid::GridColumn> columns = tvOeu->columns();
    const QStringList visible = tvOeu->visibleFields();
    for (grid::GridColumn& c : columns)
        if (c.field == u"importthis")
            c.caption = (ticked ? QStringLiteral("☑") : QStringLiteral("☐")) + QStringLiteral(" Imp");
    tvOeu->setColumns(columns);
    for (const grid::GridColumn& c : columns)
        tvOeu->setColumnVisible(c.field, visible.contains(c.field));
}

QRect TFImportCatalogues::importGlyphRect() const
{
    QHeaderView* h = tvOeu->view()->header();
    const int col = tvOeu->columnOfField(QStringLiteral("importthis"));
    // A missing or hidden column gives an empty rectangle, which contains no point, so a click can
    // then never count as one on the glyph.
    if (col < 0 || h->isSectionHidden(col))
        return {};
    const int left = h->sectionViewportPosition(col);
    const int glyph = h->fontMetrics().horizontalAdvance(QStringLiteral("☑ "));
    // The width is the glyph plus a margin on both sides, cut to the column. A glyph of 18 with
    // margins of 4 gives 26, but a column 20 wide gives 20, so the neighbouring header is not
    // covered.
    return QRect(left, 0, qMin(h->sectionSize(col), glyph + 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin)),
                 h->height());
}

bool TFImportCatalogues::tvOeuColumnHeaderClick(const QPoint& at)
{
    if (!importGlyphRect().contains(at))
        return false;
    // The glyph has a state of its own and is not worked out from the rows: a click inverts it and
    // gives its new value to every work, whatever was ticked one by one.
    m_importTicked = !m_importTicked;
    setImportGlyph(m_importTicked);
    SetBooleanColumnForAllWorks(Oeu::importthis, m_importTicked);
    return true;
}

bool TFImportCatalogues::eventFilter(QObject* watched, QEvent* event)
{
    // The header receives its mouse events through its viewport, so that is the object compared,
    // and the positions fit importGlyphRect without conversion.
    if (watched == tvOeu->view()->header()->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() == Qt::LeftButton && importGlyphRect().contains(m->position().toPoint())) {
            // The press is swallowed as well as the release, so the header does not start a sort;
            // the change itself is made once, on the release.
            if (event->type() == QEvent::MouseButtonRelease)
                ShowFailures([this, m] { tvOeuColumnHeaderClick(m->position().toPoint()); });
            return true; // no sorting on the glyph
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- the options --------------------------------------------------------------------

QVariant TFImportCatalogues::provider() const
{
    return CBTiers->keyValue();
}

int TFImportCatalogues::updateWorksOption() const
{
    // The bare index of the list, -1 with nothing selected. The page check and the validation both
    // read it as a number, so the order of the entries carries the meaning; the same goes for
    // updateHoldersOption.
    return cbUpdateWorks->currentIndex();
}

int TFImportCatalogues::updateHoldersOption() const
{
    return cbUpdateAD->currentIndex();
}

// Used by the page check and again by validationOptions, so both read the same boxes in the same
// way.
WorkMatchOptions TFImportCatalogues::matchOptions() const
{
    WorkMatchOptions o;
    o.titleStrategy = cbWorksStrategyUseTitle->currentIndex();
    o.company = cbWorksStrategySocietes->keyValue();
    o.group = cbWorksStrategyGroups->keyValue();
    o.tag = cbWorksStrategyTags->keyValue();
    o.ignoreCase = ckIgnoreCase->isChecked();
    o.manualMatch = cbWorksStrategyManualMatch->currentIndex();
    return o;
}

ShareChainOptions TFImportCatalogues::shareOptions() const
{
    ShareChainOptions o;
    o.holdersOption = updateHoldersOption();
    o.ignoreTerritories = ckIgnoreTerritories->isChecked();
    o.idthirdparty = provider();
    for (size_t i = 0; i < shareBoxes.size(); ++i) {
        const QVariant key = shareBoxes[i]->keyValue();
        // An empty box becomes ssNotAssigned, so each source always holds a number.
        o.sources[i] = key.isNull() ? ssNotAssigned : key.toInt();
    }
    return o;
}

void TFImportCatalogues::ETagPropertiesNewLookupDisplayText(const QString& text)
{
    if (text.isEmpty() || qTags.locate({QStringLiteral("name")}, {text}))
        return;
    if (Ask(Ask_CreateThisTag, {Answer::Yes, Answer::Cancel}, MessageKind::Warning) != Answer::Yes) {
        // The typed text is removed along with the selection because validationOptions takes the
        // tag from the text of the box.
        ETag->setCurrentIndex(-1);
        ETag->clearEditText();
        return;
    }
    qTags.append();
    qTags.setValue(u"name", text);
    qTags.setValue(u"objecttype", QStringLiteral("W"));
    qTags.post();
    ETag->addItem(text);
    ETag->setCurrentText(text);
    // The matching page lists tags through a query of its own, which has to be read again to offer
    // the new one.
    qStratTags.refresh();
}

ValidationOptions TFImportCatalogues::validationOptions() const
{
    ValidationOptions o;
    o.filterName = chosenFilterName();
    o.fileName = EFileName->text();
    o.company = CBSociete->keyValue();
    o.provider = provider();
    o.groupType = ETypeGroupe->keyValue();
    o.groupName = EGroupName->text();
    o.onlyNewWorksToGroup = ckOnlyNewWorksAddedToGroup->isChecked();
    const QString tag = ETag->currentText();
    // The box yields a name while the options need an id. The first row of qTags with exactly that
    // name gives it; with no text or no such row, o.tag stays as it was constructed.
    if (!tag.isEmpty())
        for (int r = 0; r < qTags.rowCount(); ++r)
            if (qTags.valueAt(r, qTags.fieldNo(u"name")).toString() == tag) {
                o.tag = qTags.valueAt(r, qTags.fieldNo(u"idtag"));
                break;
            }
    o.tagNewWorksOnly = ckAddTagToNewWorksOnly->isChecked();
    std::array<QString, 9> types;
    for (size_t i = 0; i < lcbWorkCode.size(); ++i)
        types[i] = lcbWorkCode[i]->keyValue().toString();
    o.workCodeTypes = types;
    o.updateWorks = updateWorksOption();
    o.updateHolders = updateHoldersOption();
    o.dontCreateNewWorks = ckDontCreateNewWorks->isChecked();
    o.match = matchOptions();
    o.shares = shareOptions();
    return o;
}

// Runs the validation inside this call, with the window kept alive through the progress hook. Log,
// times and ids are taken over after a failure as well; the counts and the refreshed lookups
// follow a success alone.
bool TFImportCatalogues::ValidateCatalogue()
{
    Running running(m_running);
    const int works = tables.vOeu.rowCount();
    // Starting ranges, four by number of works and one by number of holders. The progress hook
    // replaces each maximum with the total it receives.
    for (QProgressBar* b : {pbOeu, pbAdInOeu, pbPhono, pbMessages})
        b->setRange(0, qMax(1, works));
    pbAd->setRange(0, qMax(1, tables.vAd.rowCount()));
    for (QProgressBar* b : {pbOeu, pbAd, pbAdInOeu, pbPhono, pbMessages})
        b->setValue(0);
    mValidationErrors->clear();
    ValidationInterrupted = false;
    const bool hasHolders = !tables.vAd.isEmpty();
    // Taken once before the run, so window messages let through meanwhile do not change the
    // options in use.
    const ValidationOptions options = validationOptions();
    ValidationHooks hooks;
    QElapsedTimer repaintTimer;
    repaintTimer.start();
    hooks.progress = [&](int phase, int done, int total) {
        QProgressBar* bars[] = {pbOeu, pbAd, pbAdInOeu, pbPhono, pbMessages};
        // Phases count from 1 and the array from 0: phase 3 moves pbAdInOeu at index 2. A number
        // outside 1 to 5 is drawn to the nearest end instead of reading past the array.
        QProgressBar* b = bars[qBound(1, phase, 5) - 1];
        b->setMaximum(qMax(1, total));
        b->setValue(done);
        // The last two bars also carry text: 30 of 120 gives "30/120 (25 %)". A total of 0 gives 0
        // % and avoids the division.
        if (phase >= 4)
            b->setFormat(QStringLiteral("%1/%2 (%3 %)").arg(done).arg(total).arg(total ? done * 100 / total : 0));
        // Repaints and the interrupt button, without a cost per row.
        if (done == total || repaintTimer.elapsed() > 50) {
            QApplication::processEvents();
            repaintTimer.restart();
        }
    };
    hooks.interrupted = [this] { return ValidationInterrupted; };
    hooks.askWork = [this](int row, int suggested) { return AskWorkManually(row, suggested); };
    // Declared outside the try block, since its log, idimport and durations are read after a
    // failure too.
    CatalogueValidation validation(DM->PgConnection1, layout, tables, matcher);
    bool result = true;
    try {
        WaitCursor wait;
        validation.Run(options, hooks);
    } catch (...) {
        result = false;
        // The wait cursor belonged to the try block and is already gone, so the message appears
        // under the normal pointer.
        Message m = FailureMessage();
        m.text = Err_ValidationCancelled.format({m.text});
        ShowMessage(m);
    }
    idimport = validation.idimport;
    DictIdoeu = validation.DictIdoeu;
    mValidationErrors->setPlainText(validation.log.join(u'\n'));
    lTimeValidation->setText(ElapsedText(validation.totalMsecs));
    // The run made groups and holders: the shared lookups show them.
    if (result) {
        // the end says what was stored
        QSet<int> works;
        // Several imported works may lead to one work in the database and then count once; values
        // that are not positive are left out. The values 50, 50 and 0 give a count of 1.
        for (int w : std::as_const(DictIdoeu))
            if (w > 0)
                works.insert(w);
        // The count and the refreshes each have their own ShowFailures, and none of them changes
        // the result returned for the validation.
        ShowFailures([&] {
            const db::Result created = DM->PgConnection1.exec(
                QStringLiteral("SELECT count(*) FROM oeu WHERE idimport = $1::integer"), {db::toWire(idimport)});
            lFinished->setText(Msg_CatalogueCounts.format(
                {QString::number(works.size()), QString::number(created.value(0, 0).toLongLong())}));
        });
        ShowFailures([] { DM->RefreshViewListeGroupesOeuvres(); });
        if (hasHolders)
            ShowFailures([] { DM->RefreshLookupAD(); });
    }
    return result;
}

int TFImportCatalogues::AskWorkManually(int workRow, int suggested)
{
    TFImportCatalogue_AskWork dialog(window(), tables, workRow, matcher, DM->PgConnection1);
    const int answer = dialog.SelectWork(suggested);
    // The answer goes back to the validation, and the flag makes the interrupted hook say the same
    // when it is next asked.
    if (answer == MatchInterrupted)
        ValidationInterrupted = true;
    return answer;
}

} // namespace vesk
