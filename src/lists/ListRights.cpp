/*
 * Runs a window that searches royalty lines and acts on them. The constructor builds the panel and
 * the frame but starts no search. Rows are requested by bSearchClick, the shared path for the
 * search button, a navigator button, a template choice and a tag change. It reloads the tag
 * colours, resolves Template to an id and gives the frame its callbacks, of which the filter one
 * turns the panel's values into conditions. Template is shared by the menu, the search and the
 * stored settings. The line actions take their keys from the frame's focused or selected rows.
 */
#include "ListRights.h"

#include "GlobalResourceStrings.h"
#include "ListTemplateLookup.h"
#include "ListWindowCommon.h"
#include "dbRights.h"

#include "platform/db/Error.h"
#include "platform/grid/VerticalGrid.h"
#include "platform/i18n/Translations.h"
#include "platform/ui/ImageList.h"
#include "shell/DataModule.h"
#include "shell/FailureMessage.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

namespace ListRights {
VESK_RESOURCESTRING(ListRights, hint_cloneright, "Dupliquer ce droit");
VESK_RESOURCESTRING(ListRights, title_cloneright, "Duplication de droit");
VESK_RESOURCESTRING(ListRights, Msg_RightDuplicated, "Le droit a été dupliqué, actualisez la liste pour le voir");
VESK_RESOURCESTRING(ListRights, Cap_RightsFields, "Champs de la table des droits");
} // namespace ListRights

using namespace ListRights;

namespace {
// Tag of the panel rows that simple mode hides; rows with tag 0 stay visible in both modes.
constexpr int AdvancedRow = 1;
// Appended to RegistryPrefix, both for this window's own settings and for the key that SetupList
// receives, so the two share one place.
const QString StorageKey = QStringLiteral("\\ListRights");
} // namespace

TFRights::TFRights(QWidget* parent)
    : QWidget(parent), qDynConditions(DM->PgConnection1, QStringLiteral("SELECT iddyncondition,name FROM dynconditions "
                                                                        "WHERE tablename='rights' ORDER BY name"))
{
    setObjectName(QStringLiteral("FRights"));
    setWindowTitle(QStringLiteral("Rights"));
    // Close destroys the object, so it must be created with new, and a pointer kept by a caller
    // dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* root = new QVBoxLayout(this);
    vgSearch = new grid::VerticalGrid(this);
    vgSearch->setObjectName(QStringLiteral("vgSearch"));
    vgSearch->header()->resizeSection(0, 230);
    root->addWidget(vgSearch);
    const SearchBar bar = AddSearchBar(
        root, this, [this] { lAdvancedSearchClick(); }, [this] { LSimpleSearchClick(); }, [this] { bSearchClick(); });
    lAdvancedSearch = bar.advanced;
    LSimpleSearch = bar.simple;
    bSearch = bar.search;
    frmSmartList1 = new TfrmSmartList(DM->PgConnection1, this);
    frmSmartList1->setObjectName(QStringLiteral("frmSmartList1"));
    frmSmartList1->SetPagedReading(true);
    root->addWidget(frmSmartList1, 1);

    // Ties a named action to a member function, so a menu or shortcut that triggers the action
    // runs the same slot as the navigator buttons.
    auto action = [this](const char* name, const QString& caption, void (TFRights::*slot)()) {
        return NamedAction(this, name, caption, [this, slot] { (this->*slot)(); });
    };
    aEditRight = action("aEditRight", QStringLiteral("aEditRight"), &TFRights::aEditRightExecute);
    aNewRight = action("aNewRight", QStringLiteral("aNewRight"), &TFRights::aNewRightExecute);
    aDelRight = action("aDelRight", QStringLiteral("aDelRight"), &TFRights::aDelRightExecute);
    aCloneRight = action("aCloneRight", QStringLiteral("aCloneRight"), &TFRights::aCloneRightExecute);
    aEditListTemplates =
        action("aEditListTemplates", QStringLiteral("Edit list templates"), &TFRights::aEditListTemplatesExecute);
    pmList = new QMenu(this);
    mTags = pmList->addMenu(QStringLiteral("Associer le tag..."));
    mTags->setObjectName(QStringLiteral("mTags"));
    mTemplates = pmList->addMenu(QStringLiteral("List templates"));

    // 1. to 3. The frame: its right clicks on data cells, the duplicate
    // button, the common look, the navigator.
    InterceptDataCellRightClick(*frmSmartList1, [this](const QPoint& at) { ShowListMenu()->popup(at); });
    // The returned number is kept because NavButtonsCallback needs it to recognise this button.
    NavBtn_Duplicate = frmSmartList1->AddNavButton(hint_cloneright, ui::ImageList::Duplicate);
    StyleSmartList(*frmSmartList1);
    frmSmartList1->grid()->setColumnAutoWidth(false);
    // Installed here as well as through SetupList in bSearchClick, so that the navigator has its
    // handler before the first search.
    frmSmartList1->SetCBNavButtons([this](TfrmSmartList& s, int b, bool& done) { NavButtonsCallback(s, b, done); });

    // 4. Simple mode, the catalogue's rows.
    LSimpleSearch->hide();
    // The rows must exist before HideTaggedRows can hide the advanced ones, and the height is
    // fitted last because it depends on which rows remain visible.
    buildSearchPanel();
    grid::HideTaggedRows(vgSearch);
    FitSearchHeight();
    vgSearch->installEventFilter(this);
    // An expanded or collapsed category changes the panel's height once the
    // panel has applied the click.
    auto refit = [this] { QTimer::singleShot(0, this, [this] { FitSearchHeight(); }); };
    connect(vgSearch, &QTreeWidget::itemExpanded, this, refit);
    connect(vgSearch, &QTreeWidget::itemCollapsed, this, refit);

    // 5.
    RunListBuild([this] { qDynConditions.open(); });
    // Set before restorePlacement, which returns early without a registry prefix and would
    // otherwise leave Template empty.
    Template = QStringLiteral("default");
    restorePlacement();
}

TFRights::~TFRights() = default;

// Fills the panel in display order. The row names given here are the keys by which SearchValues
// reads the values back, so a rename has to be made in both places. Lookup rows hold pointers to
// their queries, which must therefore outlive the panel's use of them; qDynConditions is a member
// for that reason and is opened only after the panel is built.
void TFRights::buildSearchPanel()
{
    using grid::RowEditor;
    auto row = [](const char* name, const QString& caption, int tag, RowEditor editor = RowEditor::Text,
                  grid::LookupSpec lookup = {}) {
        grid::VerticalRow r;
        r.name = QString::fromLatin1(name);
        r.caption = caption;
        r.tag = tag;
        r.editor = editor;
        r.lookup = lookup;
        return r;
    };
    vgSearch->addRow(row("EIdImport", QStringLiteral("N° import"), 0));
    vgSearch->addRow(row("EGroupe", QStringLiteral("Groupe"), 0, RowEditor::Lookup,
                         {&DM->qListeGroupesOeuvres, QStringLiteral("idgroupe"), {QStringLiteral("nom")}}));
    vgSearch->addRow(
        row("EPeriode", QStringLiteral("Période"), AdvancedRow, RowEditor::Lookup,
            {&DM->qPeriodes, QStringLiteral("idperiode"), {QStringLiteral("subtitle_lo"), QStringLiteral("dates")}}));
    vgSearch->addRow(row("ECondition1", QStringLiteral("Condition"), AdvancedRow, RowEditor::Lookup,
                         {&qDynConditions, QStringLiteral("iddyncondition"), {QStringLiteral("name")}}));
    vgSearch->addRow(row("EThirdParty", QStringLiteral("Tiers"), AdvancedRow, RowEditor::Lookup,
                         {&DM->qThirdParty, QStringLiteral("idthirdparty"), {QStringLiteral("nom")}}));
    vgSearch->addRow(row("ESACEMCodeFilm", QStringLiteral("SACEM.CodeFilm"), AdvancedRow));
    vgSearch->addRow(row("ETitle", QStringLiteral("Titre commence par"), AdvancedRow));
    vgSearch->addRow(row("EWorkCode", QStringLiteral("Code commence par"), AdvancedRow));

    // One row per field of the catalogue, the SACEM ones in their own
    // category after the others. They select nothing yet.
    vgSearchCategoryRow1 = vgSearch->addCategory(Cap_RightsFields, true, AdvancedRow);
    vgSearchCategorySACEM = vgSearch->addCategory(QStringLiteral("SACEM"), false, AdvancedRow, vgSearchCategoryRow1);
    // The catalogue is a hash and yields its entries in no fixed order, so they are sorted to give
    // the panel the same layout each time. The order follows the field name, not the caption
    // shown, and so does not change with the language.
    QList<TSLField> fields = CreateSLTable_Rights().values();
    std::sort(fields.begin(), fields.end(),
              [](const TSLField& a, const TSLField& b) { return a.fieldname < b.fieldname; });
    for (const TSLField& f : std::as_const(fields)) {
        // A field such as sacem_x goes under the SACEM category and shows its raw name; any other
        // field shows its long description.
        const bool sacem = f.fieldname.startsWith(QLatin1String("sacem_"));
        grid::VerticalRow r;
        r.name = QStringLiteral("field_") + f.fieldname;
        r.caption = sacem ? f.fieldname : f.descr_long;
        r.tag = AdvancedRow;
        vgSearch->addRow(r, sacem ? vgSearchCategorySACEM : vgSearchCategoryRow1);
    }
    // The SACEM category was added to its parent before the field rows, so it sits ahead of them.
    // Taking it out and appending it again moves it behind them together with its own rows.
    const int at = vgSearchCategoryRow1->indexOfChild(vgSearchCategorySACEM);
    vgSearchCategoryRow1->addChild(vgSearchCategoryRow1->takeChild(at));
    vgSearchCategorySACEM->setExpanded(false);
    // The catalogue's captions follow the interface language.
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] {
        vgSearchCategoryRow1->setText(0, Cap_RightsFields);
        // The catalogue is created again to fetch the descriptions anew, and each row is found by
        // the "field_" name it was given above. SACEM rows are skipped because their caption is
        // the field name, which has no translation.
        for (const TSLField& f : CreateSLTable_Rights().values())
            if (!f.fieldname.startsWith(QLatin1String("sacem_")))
                vgSearch->setRowCaption(QStringLiteral("field_") + f.fieldname, f.descr_long);
    });
}

// Gathers the panel's values without consulting AdvancedMode. Text rows become strings, an invalid
// value giving an empty one, while lookup rows stay variants holding the key of the chosen record.
// The "field_" rows are not read.
RightsSearch TFRights::SearchValues() const
{
    auto value = [this](const char* name) { return vgSearch->value(QString::fromLatin1(name)); };
    RightsSearch s;
    s.importNumbers = value("EIdImport").toString();
    s.group = value("EGroupe");
    s.period = value("EPeriode");
    s.condition = value("ECondition1");
    s.thirdParty = value("EThirdParty");
    s.codeFilm = value("ESACEMCodeFilm").toString();
    s.title = value("ETitle").toString();
    s.workCode = value("EWorkCode").toString();
    return s;
}

bool TFRights::AdvancedMode() const
{
    // The mode has no flag of its own: the link to advanced mode is hidden exactly while that mode
    // is on. isVisibleTo ignores whether the window itself is shown, so the answer is also right
    // before the first show, when isVisible would be false for both links.
    return !lAdvancedSearch->isVisibleTo(this);
}

void TFRights::FitSearchHeight()
{
    grid::FitVerticalGridHeight(vgSearch);
    // Caps the panel at two thirds of the window so that the list keeps some room: a window 900
    // high allows 600. The cap waits until the window is visible, as its height before that need
    // not be the final one.
    const int most = height() * 2 / 3;
    if (isVisible() && vgSearch->height() > most)
        vgSearch->setFixedHeight(most);
}

void TFRights::lAdvancedSearchClick()
{
    grid::ShowAllRows(vgSearch);
    FitSearchHeight();
    lAdvancedSearch->hide();
    LSimpleSearch->show();
}

void TFRights::LSimpleSearchClick()
{
    grid::HideTaggedRows(vgSearch);
    FitSearchHeight();
    LSimpleSearch->hide();
    lAdvancedSearch->show();
}

// Reads the panel at the moment the frame calls it, so the conditions come from the values present
// then and not from those at the time SetupList was given the callback.
void TFRights::AddFilterCallback(TfrmSmartList& Sender)
{
    ApplyListFilter(Sender, BuildRightsFilter(SearchValues()));
}

// Reloads the colours and turns each into a rule that matches the row's idrighttag against the
// tag's id. The map is cleared first so that a deleted tag, or one that lost its colour, leaves
// nothing behind.
void TFRights::RebuildTagColors()
{
    TagColors.clear();
    db::Query q(DM->PgConnection1, QStringLiteral("SELECT idtag,name,color FROM tags WHERE objecttype='R' "));
    q.open();
    QList<grid::StyleRule> rules;
    for (int r = 0; r < q.rowCount(); ++r) {
        const QVariant color = q.valueAt(r, 2);
        // A tag without a colour gets neither a map entry nor a rule; converting the null would
        // give 0, which would count as a colour.
        if (color.isNull())
            continue;
        const int tag = q.valueAt(r, 0).toInt();
        TagColors.insert(tag, ColorFromBgr(color.toLongLong()));
        grid::CellStyle st;
        st.foreground = TagColors.value(tag);
        rules << grid::StyleRule{QStringLiteral("idrighttag"), tag, st, {}};
    }
    frmSmartList1->SetOwnerStyleRules(rules);
}

// Rebuilds the list from the current template and panel values. Callers that change Template or
// the tags must do so before calling it, since both are read here.
void TFRights::bSearchClick()
{
    RunListBuild([this] {
        RebuildTagColors();
        // Matches the name without regard to case, then falls back to the template named
        // "default". A negative id means that neither exists; Template is then reset, and the id
        // still goes to SetupList, with the fallback named just before.
        const int id =
            FindListTemplateOrDefault(DM->PgConnection1, QStringLiteral("rights"), Template, TemplateMatch::IgnoreCase);
        if (id < 0)
            Template = QStringLiteral("default");
        frmSmartList1->SetFallbackTemplate(QStringLiteral("rights"), QStringLiteral("rights"));
        frmSmartList1->SetupList(
            id, CreateSLTable_Rights(), QStringLiteral("r"), RegistryPrefix + StorageKey,
            TSmartListHelper_Rights::AddFieldCallback, [this](TfrmSmartList& s) { AddFilterCallback(s); },
            [this](TfrmSmartList& s, int b, bool& done) { NavButtonsCallback(s, b, done); }, {}, {},
            QStringLiteral("dbRights"), {}, false);
        // The tag's key only colours the rows.
        frmSmartList1->grid()->setColumnVisible(QStringLiteral("idrighttag"), false);
    });
}

// Maps the navigator's button numbers to this window's actions. Added buttons are numbered from
// 16: if AddNavButton returned 0 for the duplicate button, it arrives here as 16. ADone is set for
// every number, including those that match no case.
void TFRights::NavButtonsCallback(TfrmSmartList&, int AButtonIndex, bool& ADone)
{
    switch (AButtonIndex) {
    case 6: aNewRightExecute(); break;
    case 8: aDelRightExecute(); break;
    case 9: aEditRightExecute(); break;
    case 12: bSearchClick(); break;
    default:
        if (AButtonIndex == 16 + NavBtn_Duplicate)
            aCloneRightExecute();
        break;
    }
    ADone = true;
}

QList<int> TFRights::SelectedKeys() const
{
    return vesk::SelectedKeys(*frmSmartList1);
}

void TFRights::aEditRightExecute()
{
    // A negative key means that no line is focused. The test matters because OpenRecordByKey with
    // -1 is how aNewRightExecute starts a new line.
    const int key = FocusedKey(*frmSmartList1);
    if (key >= 0)
        OpenRecordByKey(QStringLiteral("idright"), key);
}

void TFRights::aNewRightExecute()
{
    // The royalty-line sheet for no line starts a new one.
    OpenRecordByKey(QStringLiteral("idright"), -1);
}

// Copies the focused line and opens the copy. The list is not rebuilt, which is why the
// notification asks the user to refresh it.
void TFRights::aCloneRightExecute()
{
    const int key = FocusedKey(*frmSmartList1);
    if (key < 0)
        return;
    int copy = -1;
    // Override cursors form a stack, so this call needs one matching restore on each path. Both
    // paths restore before a message or a sheet appears, so the user doesn't face it with a wait
    // cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        copy = DuplicateRight(DM->PgConnection1, key);
    } catch (const db::Error& e) {
        QApplication::restoreOverrideCursor();
        ShowMessage(FailureMessage(e));
        return;
    }
    QApplication::restoreOverrideCursor();
    if (copy < 0)
        return;
    OpenRecordByKey(QStringLiteral("idright"), copy);
    Prompter::current().notify(title_cloneright, Msg_RightDuplicated);
}

// Deletes the selected lines after confirmation. The keys are read once, before any question, so
// the lines counted, confirmed and deleted are the same even if the selection changes meanwhile.
void TFRights::aDelRightExecute()
{
    const QList<int> keys = SelectedKeys();
    if (keys.isEmpty())
        return;
    try {
        // The warning appears only when the count is not zero, as && stops otherwise. With
        // imported lines the user must therefore answer Yes twice, here and to the general
        // question below; any other answer leaves the data untouched.
        if (CountImportedRights(DM->PgConnection1, keys) != 0
            && Ask(QStringLiteral(
                       "Certaines lignes de droit proviennent d'un import, vous ne devriez pas les supprimer car "
                       "les montants associés à ces imports seront incohérents. \r\nSupprimer malgré tout ?"),
                   {Answer::Yes, Answer::Cancel}, MessageKind::Warning, QStringLiteral("ATTENTION"))
                   != Answer::Yes)
            return;
        if (Ask(QStringLiteral("Voulez-vous supprimer ces droits ?"), {Answer::Yes, Answer::Cancel},
                MessageKind::Confirmation, QStringLiteral("Supprimer des droits"))
            != Answer::Yes)
            return;
        DeleteRights(DM->PgConnection1, keys);
    } catch (const db::Error& e) {
        Message m = FailureMessage(e);
        m.text = QStringLiteral("Erreur : ") + m.text;
        ShowMessage(m);
    }
}

void TFRights::TagMenuClick(const QVariant& idtag)
{
    const QList<int> keys = SelectedKeys();
    if (keys.isEmpty())
        return;
    try {
        TagRights(DM->PgConnection1, keys, idtag);
    } catch (const db::Error& e) {
        ShowMessage(FailureMessage(e));
    }
    // Runs after a failure too, so the list shows what the database holds whatever the outcome.
    bSearchClick();
}

void TFRights::aEditListTemplatesExecute()
{
    // A false result puts the list back on the default template. Nothing is rebuilt here, so the
    // change shows at the next search.
    if (!OpenListTemplatesEditor(QStringLiteral("rights"), QStringLiteral("Rights"), QStringLiteral("rights"),
                                 CreateSLTable_Rights, Template))
        Template = QStringLiteral("default");
}

void TFRights::TemplateMenuClick(const QString& name)
{
    Template = name;
    bSearchClick();
}

// Refills both submenus on each call, so templates and tags edited meanwhile appear. The menu
// stays owned by the window; callers show it but must not delete it.
QMenu* TFRights::ShowListMenu()
{
    RunListBuild([this] {
        FillTemplatesMenu(
            mTemplates, DM->PgConnection1, QStringLiteral("rights"), QStringLiteral("NO_NAME"), Template,
            [this](const QString& name) { TemplateMenuClick(name); }, aEditListTemplates);
        // Clearing deletes the actions the submenu owns, and their connections with them, so
        // repeated calls leave no duplicate entries.
        mTags->clear();
        db::Query q(DM->PgConnection1, QStringLiteral("SELECT idtag,name FROM tags WHERE objecttype='R' "));
        q.open();
        for (int r = 0; r < q.rowCount(); ++r) {
            // Copied into a local so that each action's lambda captures its own id by value and
            // stays valid after the query is gone.
            const int tag = q.valueAt(r, 0).toInt();
            connect(mTags->addAction(q.valueAt(r, 1).toString()), &QAction::triggered, this,
                    [this, tag] { TagMenuClick(tag); });
        }
        mTags->addSeparator();
        // The null variant is what tells TagMenuClick to remove the tag instead of setting one.
        connect(mTags->addAction(GlobalResourceStrings::button_cleartag), &QAction::triggered, this,
                [this] { TagMenuClick(QVariant()); });
    });
    return pmList;
}

bool TFRights::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, since only a key press is a QKeyEvent here. Returning
    // true stops a key that SearchPanelKey has handled from reaching the panel as well.
    if (watched == vgSearch && event->type() == QEvent::KeyPress
        && SearchPanelKey(vgSearch, static_cast<QKeyEvent*>(event), [this] { bSearchClick(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Reads back what closeEvent stored. Without a prefix or a key, the default template and the
// initial size remain.
void TFRights::restorePlacement()
{
    if (RegistryPrefix.isEmpty())
        return;
    if (auto s = OpenRegistryKey(RegistryPrefix + StorageKey)) {
        const QString stored = s->value(QStringLiteral("ActiveTemplate")).toString();
        Template = stored.isEmpty() ? QStringLiteral("default") : stored;
        // A missing value converts to 0, so the size is applied only when both numbers are
        // positive; a width of 800 with no height changes nothing.
        const int w = s->value(QStringLiteral("Width")).toInt(), h = s->value(QStringLiteral("Height")).toInt();
        if (w > 0 && h > 0)
            resize(w, h);
    }
}

void TFRights::closeEvent(QCloseEvent* event)
{
    // Saved before the base class handles the event, while the window still has its size. The
    // value names must match those in restorePlacement.
    if (!RegistryPrefix.isEmpty())
        if (auto s = OpenRegistryKey(RegistryPrefix + StorageKey)) {
            s->setValue(QStringLiteral("ActiveTemplate"), Template);
            s->setValue(QStringLiteral("Width"), width());
            s->setValue(QStringLiteral("Height"), height());
        }
    QWidget::closeEvent(event);
}

} // namespace vesk
