/*
 * Shows the works in a searchable list and runs the actions on the focused or selected ones. The
 * constructor builds the panel, the frame and the menu but does not search. bSearchClick looks up
 * the template and hands the frame its callbacks, through which SearchValues reads the panel and
 * the filter is applied. Template, the name of the active template, is shared by the search, the
 * submenu and the template editor; it is read from the user's settings at the start and written
 * back on closing.
 */
#include "ListWorks.h"

#include "AskMemo.h"
#include "GlobalResourceStrings.h"
#include "ListTemplateLookup.h"
#include "ListWindowCommon.h"
#include "dbWorks.h"

#include "platform/db/Error.h"
#include "platform/grid/VerticalGrid.h"
#include "platform/ui/ImageList.h"
#include "shell/DataModule.h"
#include "shell/FailureMessage.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace ListWorks {
VESK_RESOURCESTRING(ListWorks, hint_clonework, "Dupliquer cette œuvre");
VESK_RESOURCESTRING(ListWorks, Caption_WorksList, "Liste des œuvres");
VESK_RESOURCESTRING(ListWorks, Str_CreateGroupWithSelectedWorks,
                    "Créer un groupe statique avec les %d œuvre(s) sélectionnée(s)");
VESK_RESOURCESTRING(ListWorks, ask_OpenSeveralWorks, "Voulez-vous vraiment ouvrir %d fiches œuvres ?");
VESK_RESOURCESTRING(ListWorks, Msg_YouMustSelectExactlyTwoWorks,
                    "Vous devez sélectionner exactement 2 oeuvres (avec Ctrl + clic)");
VESK_RESOURCESTRING(ListWorks, title_clonework, "Dupliquer une œuvre");
VESK_RESOURCESTRING(ListWorks, ask_inputtitles, "Saisissez les titres des œuvres à créer, un par ligne");
VESK_RESOURCESTRING(ListWorks, str_cloneofwork, "Duplication de l'œuvre %d");
VESK_RESOURCESTRING(ListWorks, msg_CountWorksCreated, "%d œuvre(s) créée(s)");
VESK_RESOURCESTRING(ListWorks, Str_DefaultGroupName, "Nouveau groupe");
VESK_RESOURCESTRING(ListWorks, Warn_WorkDeletion, "Suppression d'œuvre(s)");
VESK_RESOURCESTRING(ListWorks, Ask_ReallyWantToDeleteThisWork,
                    "Voulez-vous vraiment supprimer cette/ces œuvre(s) ?\r\nCette opération est irréversible.");
} // namespace ListWorks

using namespace ListWorks;

namespace {

const QString ActiveTemplateValue = QStringLiteral("FListWorks\\ActiveTemplate");
constexpr int AdvancedRow = 1; // tag of the rows shown in advanced mode only

} // namespace

TFListWorks::TFListWorks(QWidget* parent)
    : QWidget(parent), qSoc(DM->PgConnection1, QStringLiteral("SELECT idsociete,nom FROM societes ORDER BY nom")),
      qTags(DM->PgConnection1, QStringLiteral("SELECT idtag,name FROM tags WHERE objecttype='W' ORDER BY name"))
{
    setObjectName(QStringLiteral("FListWorks"));
    setWindowTitle(Caption_WorksList.text());
    // Closing the window deletes it, so a pointer kept elsewhere is no longer valid after that.
    setAttribute(Qt::WA_DeleteOnClose);

    // 1. The look-ups of the panel.
    RunListBuild([this] {
        // A failure is shown and the window is still built; if qSoc fails, qTags is not opened
        // either.
        qSoc.open();
        qTags.open();
    });
    mtProblems.addField(QStringLiteral("value"), db::FieldType::Integer);
    mtProblems.addField(QStringLiteral("caption"), db::FieldType::String, 60);
    mtProblems.open();
    // The position in this list is the value the search receives: the first problem is 0, the
    // second 1. Changing the order of WorksProblems() therefore changes which number stands for
    // which problem.
    const QStringList problems = WorksProblems();
    for (int i = 0; i < problems.size(); ++i)
        mtProblems.appendRow({i, problems[i]});

    auto* root = new QVBoxLayout(this);
    vgFilters = new grid::VerticalGrid(this);
    vgFilters->setObjectName(QStringLiteral("vgFilters"));
    vgFilters->header()->resizeSection(0, 230);
    buildSearchPanel();
    root->addWidget(vgFilters);
    const SearchBar bar = AddSearchBar(
        root, this, [this] { lAdvancedSearchClick(); }, [this] { LSimpleSearchClick(); }, [this] { bSearchClick(); });
    lAdvancedSearch = bar.advanced;
    LSimpleSearch = bar.simple;
    bSearch = bar.search;

    auto* listBar = new QHBoxLayout;
    auto* listTitle = new QLabel(QStringLiteral("<b>Liste</b>"), this);
    listTitle->setObjectName(QStringLiteral("lList"));
    listBar->addWidget(listTitle);
    listBar->addStretch();
    dxLayoutGroup1Button0 = new QToolButton(this);
    dxLayoutGroup1Button0->setText(QStringLiteral("…"));
    connect(dxLayoutGroup1Button0, &QToolButton::clicked, this, [this] { dxLayoutGroup1Button0Click(); });
    listBar->addWidget(dxLayoutGroup1Button0);
    root->addLayout(listBar);
    frmSmartList1 = new TfrmSmartList(DM->PgConnection1, this);
    frmSmartList1->setObjectName(QStringLiteral("frmSmartList1"));
    frmSmartList1->SetPagedReading(true);
    root->addWidget(frmSmartList1, 1);

    // The actions and the context menu.
    auto action = [this](const char* name, const QString& caption, void (TFListWorks::*slot)()) {
        return NamedAction(this, name, caption, [this, slot] { (this->*slot)(); });
    };
    aNewWork = action("aNewWork", QStringLiteral("Créer une œuvre"), &TFListWorks::aNewWorkExecute);
    aEditWork = action("aEditWork", QStringLiteral("Modifier l'œuvre"), &TFListWorks::aEditWorkExecute);
    aDeleteWorks =
        action("aDeleteWorks", QStringLiteral("Supprimer une/des œuvre(s)"), &TFListWorks::aDeleteWorksExecute);
    aCloneWork = action("aCloneWork", QStringLiteral("Dupliquer une œuvre"), &TFListWorks::aCloneWorkExecute);
    aMergeWorks = action("aMergeWorks", QStringLiteral("Fusionner des œuvres"), &TFListWorks::aMergeWorksExecute);
    aApplyTemplate =
        action("aApplyTemplate", QStringLiteral("Appliquer ce modèle"), &TFListWorks::aApplyTemplateExecute);
    aCreateGroup = action("aCreateGroup", QStringLiteral("Créer un groupe statique avec les œuvres sélectionnées"),
                          &TFListWorks::aCreateGroupExecute);
    // Off until rows are selected; vListSelectionChanged switches it and puts the count into its
    // caption.
    aCreateGroup->setEnabled(false);
    aVerifyPayouts =
        action("aVerifyPayouts", QStringLiteral("Vérifier les reversements"), &TFListWorks::aVerifyPayoutsExecute);
    aEditListTemplates =
        action("aEditListTemplates", QStringLiteral("Edit list templates"), &TFListWorks::aEditListTemplatesExecute);
    pmList = new QMenu(this);
    pmList->addActions({aNewWork, aEditWork, aDeleteWorks, aCloneWork});
    pmList->addSeparator();
    pmList->addActions({aMergeWorks, aApplyTemplate, aCreateGroup, aVerifyPayouts});
    pmList->addSeparator();
    // Left empty here, since PrepareListMenu fills it before each popup and so picks up templates
    // added or renamed in the meantime.
    mTemplates = pmList->addMenu(QStringLiteral("List templates"));

    // 2. to 6. The frame: right clicks on data cells pop this window's menu.
    InterceptDataCellRightClick(*frmSmartList1, [this](const QPoint& at) { PrepareListMenu()->popup(at); });
    StyleSmartList(*frmSmartList1);
    // The same callback goes to SetupList in bSearchClick; it is set here as well because the
    // buttons can be clicked before the first search.
    frmSmartList1->SetCBNavButtons([this](TfrmSmartList& s, int b, bool& done) { NavButtonsCallback(s, b, done); });
    // Tied to the selection model the view has at this moment. Giving the view another model would
    // bring a new selection model, and this connection would no longer report changes.
    connect(frmSmartList1->grid()->view()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { vListSelectionChanged(); });
    NavBtn_Duplicate = frmSmartList1->AddNavButton(hint_clonework, ui::ImageList::Duplicate);

    // 7. Simple mode.
    LSimpleSearch->hide();
    // Simple mode leaves only the rows with tag 0, which are the title and the code. Link and rows
    // must agree from the start, as AdvancedMode judges by the link.
    grid::HideTaggedRows(vgFilters);
    vgFilters->installEventFilter(this);

    // 8. The active template.
    Template = ReadUserConfigString(ActiveTemplateValue);
    // Nothing stored, as on a first start, means the template named "default".
    if (Template.isEmpty())
        Template = QStringLiteral("default");
    restorePlacement();
}

TFListWorks::~TFListWorks() = default;

// The row names are the contract with SearchValues, which reads the values back by the same
// strings, so a row must be renamed in both places. The order of the list below is the order on
// screen.
void TFListWorks::buildSearchPanel()
{
    using grid::RowEditor;
    auto text = [](const char* name, const QString& caption, int tag) {
        grid::VerticalRow r;
        r.name = QString::fromLatin1(name);
        r.caption = caption;
        r.tag = tag;
        return r;
    };
    // Each look-up row is shown in advanced mode only. The row is given a pointer to the data set,
    // so the set must outlive the panel's use of it.
    auto lookup = [&](const char* name, const QString& caption, db::DataSet* ds, const QString& key,
                      const QStringList& shown) {
        grid::VerticalRow r = text(name, caption, AdvancedRow);
        r.editor = RowEditor::Lookup;
        r.lookup = {ds, key, shown};
        return r;
    };
    // Both dates start from constants of WorksSearch instead of staying empty, so an untouched row
    // hands exactly those constants to the search.
    grid::VerticalRow since = text("ESearchCreatedSince", QStringLiteral("Créées entre le..."), AdvancedRow);
    since.editor = RowEditor::Date;
    since.value = WorksSearch::NoDateBefore;
    grid::VerticalRow until = text("ESearchCreatedUntil", QStringLiteral("...et le"), AdvancedRow);
    until.editor = RowEditor::Date;
    until.value = WorksSearch::NoDateAfter;
    grid::VerticalRow duplicates = text("ESearchDuplicates", QStringLiteral("Uniquement les doublons"), AdvancedRow);
    duplicates.editor = RowEditor::Check;
    duplicates.value = false;
    // One data set of the data module serves two rows: the group to filter by and the group to
    // highlight.
    db::DataSet* groups = &DM->qListeGroupesOeuvres;
    const QList<grid::VerticalRow> rows{
        since,
        until,
        text("ESearchTitle", QStringLiteral("Titre"), 0),
        text("ESearchCode", QStringLiteral("Code"), 0),
        text("ESearchCotage", QStringLiteral("N° cotage"), AdvancedRow),
        text("ESearchIdImport", QStringLiteral("N° import"), AdvancedRow),
        text("ESearchFilm", QStringLiteral("Le titre du film contient..."), AdvancedRow),
        text("ESearchAlbum", QStringLiteral("Le nom de l'album contient..."), AdvancedRow),
        text("ESearchInterprete", QStringLiteral("Interprète"), AdvancedRow),
        lookup("ESearchGroup", QStringLiteral("Groupe"), groups, QStringLiteral("idgroupe"), {QStringLiteral("nom")}),
        lookup("ESearchCompany", QStringLiteral("Société"), &qSoc, QStringLiteral("idsociete"),
               {QStringLiteral("nom")}),
        text("ESearchNotes", QStringLiteral("Notes"), AdvancedRow),
        text("ESearchActor", QStringLiteral("Acteur"), AdvancedRow),
        duplicates,
        lookup("ESearchProblem", QStringLiteral("Problème"), &mtProblems, QStringLiteral("value"),
               {QStringLiteral("caption")}),
        lookup("ESearchTag", QStringLiteral("Tag"), &qTags, QStringLiteral("idtag"), {QStringLiteral("name")}),
        lookup("ESearchHighlightGroup", QStringLiteral("Mettre en évidence le groupe"), groups,
               QStringLiteral("idgroupe"), {QStringLiteral("nom")}),
    };
    for (const grid::VerticalRow& r : rows)
        vgFilters->addRow(r);
    // The tooltip only describes the notation; SearchValues passes the title on as typed, with any
    // "*" or "=" in front.
    vgFilters->rowItem(QStringLiteral("ESearchTitle"))
        ->setToolTip(1, QStringLiteral("Début du titre, *Titre contient, =numéro d'œuvre"));
}

// Takes a snapshot of the panel. The mode is not asked for, so rows hidden in simple mode are read
// as well. Group, company and tags stay QVariants, which keeps "nothing chosen" apart from an id.
WorksSearch TFListWorks::SearchValues() const
{
    auto text = [this](const char* name) { return vgFilters->value(QString::fromLatin1(name)).toString(); };
    auto value = [this](const char* name) { return vgFilters->value(QString::fromLatin1(name)); };
    WorksSearch s;
    s.createdSince = value("ESearchCreatedSince").toDate();
    s.createdUntil = value("ESearchCreatedUntil").toDate();
    s.title = text("ESearchTitle");
    s.code = text("ESearchCode");
    s.cotage = text("ESearchCotage");
    s.idImport = text("ESearchIdImport");
    s.film = text("ESearchFilm");
    s.album = text("ESearchAlbum");
    s.interprete = text("ESearchInterprete");
    s.group = value("ESearchGroup");
    s.company = value("ESearchCompany");
    s.notes = text("ESearchNotes");
    s.actor = text("ESearchActor");
    s.duplicatesOnly = value("ESearchDuplicates").toBool();
    const QVariant problem = value("ESearchProblem");
    // A null value must become -1 explicitly: toInt() would turn it into 0, which is the first
    // problem of the list.
    s.problem = problem.isValid() && !problem.isNull() ? problem.toInt() : -1;
    s.tag = value("ESearchTag");
    s.highlightGroup = value("ESearchHighlightGroup");
    return s;
}

// The mode has no variable of its own: a hidden "advanced" link means advanced mode. isVisibleTo
// ignores whether the window itself is on screen, so the answer is right even before it is first
// shown, when isVisible() would be false for both links.
bool TFListWorks::AdvancedMode() const
{
    return !lAdvancedSearch->isVisibleTo(this);
}

// Swapping the links is part of the mode change and not just display, since AdvancedMode reads the
// mode from them.
void TFListWorks::lAdvancedSearchClick()
{
    grid::ShowAllRows(vgFilters);
    lAdvancedSearch->hide();
    LSimpleSearch->show();
}

void TFListWorks::LSimpleSearchClick()
{
    grid::HideTaggedRows(vgFilters);
    LSimpleSearch->hide();
    lAdvancedSearch->show();
}

// Reads the panel at the time of the call, so the filter follows what is entered then. The test
// for hl1idgr tells BuildWorksFilter whether the list's statement has that parameter.
void TFListWorks::AddFilterCallback(TfrmSmartList& Sender)
{
    ApplyListFilter(Sender, BuildWorksFilter(SearchValues(), Sender.qList().hasParam("hl1idgr")));
}

// Every new list comes through here: the button, Enter in the panel, a template chosen from the
// menu, and the end of a deletion.
void TFListWorks::bSearchClick()
{
    RunListBuild([this] {
        // If Template is "Mine" and no longer exists while "default" has the id 3, the list is
        // built with 3 and Template stays "Mine". Only when neither exists is the id -1; Template
        // then becomes "default" and the setup still runs with -1.
        const int id = FindListTemplateOrDefault(DM->PgConnection1, QStringLiteral("oeu"), Template);
        if (id < 0)
            Template = QStringLiteral("default");
        // The helper's functions are static, so no new object gives each build a fresh start; the
        // reset has to come before SetupList receives AddFieldCallback.
        TSmartListHelper_Works::Reset();
        frmSmartList1->SetFallbackTemplate(QStringLiteral("oeu"), QStringLiteral("oeu"));
        frmSmartList1->SetupList(
            id, CreateSLTable_Works(), QStringLiteral("o"), RegistryPrefix + QStringLiteral("\\ListWorks"),
            TSmartListHelper_Works::AddFieldCallback, [this](TfrmSmartList& s) { AddFilterCallback(s); },
            [this](TfrmSmartList& s, int b, bool& done) { NavButtonsCallback(s, b, done); }, {}, {},
            QStringLiteral("dbWorks"), {}, false);
    });
    // Called by hand because resetting a model clears the selection without emitting
    // selectionChanged. It runs after a failed build too.
    vListSelectionChanged();
}

void TFListWorks::NavButtonsCallback(TfrmSmartList&, int AButtonIndex, bool& ADone)
{
    switch (AButtonIndex) {
    case 6: aNewWorkExecute(); break;
    case 8: aDeleteWorksExecute(); break;
    case 9: aEditWorkExecute(); break;
    case 12: bSearchClick(); break;
    default:
        // Added buttons are numbered from 16 upwards, so an index of 2 from AddNavButton arrives
        // here as 18. The index is known only at run time and cannot be a case label.
        if (AButtonIndex == 16 + NavBtn_Duplicate)
            aCloneWorkExecute();
        break;
    }
    // Set for every button, including numbers that match nothing above.
    ADone = true;
}

QList<int> TFListWorks::SelectedKeys() const
{
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // free function.
    return vesk::SelectedKeys(*frmSmartList1);
}

// Keeps the group action in step with the selection: three selected rows give "Créer un groupe
// statique avec les 3 œuvre(s) sélectionnée(s)", none disables it.
void TFListWorks::vListSelectionChanged()
{
    const int n = int(SelectedKeys().size());
    aCreateGroup->setEnabled(n > 0);
    aCreateGroup->setText(Str_CreateGroupWithSelectedWorks.format({QString::number(n)}));
}

void TFListWorks::aNewWorkExecute()
{
    // The work sheet for no work appends the new work and stores it at once.
    OpenRecordByKey(QStringLiteral("idoeu"), -1);
}

// With fewer than two rows selected the focused row counts, selected or not. Two to five works
// open directly, six or more only after a question. The menu enables this action for a single row,
// but the navigator button calls it directly and so can bring several.
void TFListWorks::aEditWorkExecute()
{
    const QList<int> keys = SelectedKeys();
    if (keys.size() < 2) {
        const int key = FocusedKey(*frmSmartList1);
        if (key >= 0)
            OpenRecordByKey(QStringLiteral("idoeu"), key);
        return;
    }
    if (keys.size() >= 6
        && Ask(ask_OpenSeveralWorks.format({QString::number(keys.size())}), {Answer::Yes, Answer::Cancel},
               MessageKind::Confirmation, QStringLiteral("Confirmation"))
               != Answer::Yes)
        return;
    for (int k : keys)
        OpenRecordByKey(QStringLiteral("idoeu"), k);
}

// Acts on the selected rows, not on the focused one; with none selected it returns before asking.
void TFListWorks::aDeleteWorksExecute()
{
    const QList<int> keys = SelectedKeys();
    if (keys.isEmpty())
        return;
    if (Ask(Ask_ReallyWantToDeleteThisWork, {Answer::Yes, Answer::Cancel}, MessageKind::Warning, Warn_WorkDeletion)
        != Answer::Yes)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        DeleteWorks(DM->PgConnection1, keys);
    } catch (const db::Error& e) {
        // Override cursors form a stack, so each set needs one restore. The wait cursor is taken
        // off for the message and set again, so that the restore after the try block has its
        // counterpart on both paths.
        QApplication::restoreOverrideCursor();
        Message m = FailureMessage(e);
        m.text = GlobalResourceStrings::err_Error.format({m.text});
        ShowMessage(m);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    QApplication::restoreOverrideCursor();
    // Runs after a failure as well, so the list shows what the database holds now.
    bSearchClick();
}

void TFListWorks::aCloneWorkExecute()
{
    const int source = FocusedKey(*frmSmartList1);
    if (source < 0)
        return;
    TFAskMemo memo(this);
    memo.setWindowTitle(title_clonework);
    memo.l1->setText(ask_inputtitles);
    if (memo.exec() != QDialog::Accepted)
        return;
    // Assigned only on success. After an error `created` is still empty, so the notice below
    // reports 0 and no sheet is opened.
    CloneResult r;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        r = CloneWork(DM->PgConnection1, source, memo.Lines(), str_cloneofwork.format({QString::number(source)}));
    } catch (const db::Error& e) {
        QApplication::restoreOverrideCursor();
        ShowMessage(FailureMessage(e));
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    QApplication::restoreOverrideCursor();
    Prompter::current().notify(title_clonework, msg_CountWorksCreated.format({QString::number(r.created.size())}));
    if (r.created.isEmpty())
        return;
    // When the clones have a group, its sheet opens instead of theirs. Without one, just the first
    // new work opens, however many were made.
    if (r.idgroupe >= 0)
        OpenRecordByKey(QStringLiteral("idgroupe"), r.idgroupe);
    else
        OpenRecordByKey(QStringLiteral("idoeu"), r.created.first());
}

void TFListWorks::aMergeWorksExecute()
{
    const QList<int> keys = SelectedKeys();
    // The menu enables merging from two rows upwards, so a selection of three gets this far and is
    // turned away with the message.
    if (keys.size() != 2) {
        ShowMessage(Msg_YouMustSelectExactlyTwoWorks);
        return;
    }
    RunCommand(QStringLiteral("TFFusionOeuvres"), this, {keys[0], keys[1]});
}

// The model is the focused work, handed over by its key; it has nothing to do with the list
// template named in Template.
void TFListWorks::aApplyTemplateExecute()
{
    const int model = FocusedKey(*frmSmartList1);
    if (model >= 0)
        RunCommand(QStringLiteral("TFAppliquerModeleOeuvre"), this, {model});
}

void TFListWorks::aCreateGroupExecute()
{
    const QList<int> keys = SelectedKeys();
    if (!keys.isEmpty())
        DM->CreateGroupFromSelection(keys, Str_DefaultGroupName, false);
}

void TFListWorks::aVerifyPayoutsExecute()
{
    const int key = FocusedKey(*frmSmartList1);
    if (key >= 0)
        RunCommand(QStringLiteral("TFVerifReversements"), this, {key});
}

// Looks for the exact name in Template, without falling back to "default" as the search does. The
// list can thus be showing "default" while this reports that the remembered template was not
// found.
void TFListWorks::aEditListTemplatesExecute()
{
    if (!OpenListTemplatesEditor(QStringLiteral("oeu"), QStringLiteral("Œuvres"), QStringLiteral("oeu"),
                                 CreateSLTable_Works, Template))
        ShowMessage(QStringLiteral("Template %1 not found").arg(Template));
}

// The name is set first because the search reads it from there. It reaches the user's settings
// only when the window closes.
void TFListWorks::TemplateMenuClick(const QString& name)
{
    Template = name;
    bSearchClick();
}

// Brings the menu up to date before each popup. If the templates cannot be read, the error is
// shown and the menu is still returned with its other entries. Merge, apply and verify also need
// their command to be registered; the group action is left to vListSelectionChanged.
QMenu* TFListWorks::PrepareListMenu()
{
    RunListBuild([this] {
        FillTemplatesMenu(
            mTemplates, DM->PgConnection1, QStringLiteral("oeu"), QStringLiteral("NO NAME (please fix this)"), Template,
            [this](const QString& name) { TemplateMenuClick(name); }, aEditListTemplates);
    });
    const int n = int(SelectedKeys().size());
    aMergeWorks->setEnabled(n > 1 && CommandRegistered(QStringLiteral("TFFusionOeuvres")));
    aApplyTemplate->setEnabled(n == 1 && CommandRegistered(QStringLiteral("TFAppliquerModeleOeuvre")));
    aVerifyPayouts->setEnabled(n == 1 && CommandRegistered(QStringLiteral("TFVerifReversements")));
    aEditWork->setEnabled(n == 1);
    aCloneWork->setEnabled(n == 1);
    return pmList;
}

// Opens the same menu without a data cell, so it can be reached while the list is empty.
void TFListWorks::dxLayoutGroup1Button0Click()
{
    PrepareListMenu()->popup(QCursor::pos());
}

// The event type is tested before the cast, as only key events may be read as QKeyEvent. Keys that
// SearchPanelKey does not take go on to the panel.
bool TFListWorks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == vgFilters && event->type() == QEvent::KeyPress
        && SearchPanelKey(vgFilters, static_cast<QKeyEvent*>(event), [this] { bSearchClick(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Restores the size. Missing values read as 0 and are ignored, so the window keeps its normal size
// until one has been stored.
void TFListWorks::restorePlacement()
{
    if (RegistryPrefix.isEmpty())
        return;
    if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\FListWorks"))) {
        const int w = s->value(QStringLiteral("Width")).toInt(), h = s->value(QStringLiteral("Height")).toInt();
        if (w > 0 && h > 0)
            resize(w, h);
    }
}

void TFListWorks::savePlacement()
{
    if (RegistryPrefix.isEmpty())
        return;
    if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\FListWorks"))) {
        s->setValue(QStringLiteral("Height"), height());
        s->setValue(QStringLiteral("Width"), width());
        s->setValue(QStringLiteral("Left"), x());
        s->setValue(QStringLiteral("Top"), y());
    }
}

// Stores the name under the value the constructor reads, so the next window starts with the same
// template. Without a RegistryPrefix neither the name nor the placement is written.
void TFListWorks::closeEvent(QCloseEvent* event)
{
    if (!RegistryPrefix.isEmpty())
        WriteUserConfigString(ActiveTemplateValue, Template);
    savePlacement();
    QWidget::closeEvent(event);
}

} // namespace vesk
