// The detail tabs of the rights-holder sheet: codes, default rates and
// special split, works lists, balances, payments, exceptional credits,
// heirs and the members of a grouping holder.
#include "FicheAD.h"

#include "HolderRules.h"
#include "PendingEdits.h"

#include "lists/ListTemplatesEditor.h"
#include "lists/dbActInCop.h"
#include "lists/dbActInCtr.h"
#include "lists/dbActInRoy.h"
#include "lists/frameSmartList.h"
#include "platform/db/Error.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataNavigator.h"
#include "platform/grid/PageKit.h"
#include "platform/grid/VerticalGrid.h"
#include "platform/i18n/Translations.h"
#include "platform/ui/ImageList.h"
#include "shell/DataModule.h"
#include "shell/DataModule_Services.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

using namespace FicheAD;
using kit::column;
using kit::hidden;
using kit::lookupColumn;

namespace {

// Hints of the buttons the sheet adds to its navigators.
VESK_RESOURCESTRING(FicheAD, Hint_SetPreferredCode, "Définir comme code préféré");
VESK_RESOURCESTRING(FicheAD, Hint_SetMainCode, "Définir comme code principal");
VESK_RESOURCESTRING(FicheAD, Hint_MakeTemporaryGroup,
                    "Créer un groupe (temporaire) contenant les œuvres sélectionnées");
VESK_RESOURCESTRING(FicheAD, Hint_RemoveFromGroup, "Retirer cet ayant droit du groupe");
VESK_RESOURCESTRING(FicheAD, Hint_AddToGroup, "Ajouter cet ayant droit au groupe");

using Nav = grid::DataNavigator;

// The heirs column: the holders offered, and a name typed that the list
// lacks goes to the sheet, which may create that heir.
class HeirDelegate final : public QStyledItemDelegate {
public:
    HeirDelegate(TFSaisieAD* sheet, QObject* parent) : QStyledItemDelegate(parent), m_sheet(sheet) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The combo shows names from qLuAdDAL but works with idad as its key, so the cell holds a
        // holder's number while the user reads and types a name.
        auto* c = new grid::LookupCombo(parent);
        c->setSource(&m_sheet->qLuAdDAL, QStringLiteral("idad"), {QStringLiteral("nom")});
        c->setEditable(true);
        // An editable combo would otherwise add a typed name to its own items when Enter is
        // pressed. setModelData would then find that name in the list and treat an unknown heir as
        // a known one.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setDropDownRows(20);
        return c;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The editor is positioned by the cell's key, not by the displayed name, because EditRole
        // is also what setModelData writes back.
        static_cast<grid::LookupCombo*>(editor)->setKeyValue(index.data(Qt::EditRole));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* c = static_cast<grid::LookupCombo*>(editor);
        // Spaces around the name are dropped before the search. Otherwise a known holder typed
        // with a trailing space would be taken for a new one.
        const QString typed = c->currentText().trimmed();
        // MatchFixedString compares whole names without regard to case, so "dupont" finds an entry
        // "DUPONT" but "dup" finds nothing and counts as a new name.
        const int found = c->findText(typed, Qt::MatchFixedString);
        if (found >= 0) {
            c->setCurrentIndex(found);
            model->setData(index, c->keyValue(), Qt::EditRole);
        } else if (!typed.isEmpty()) {
            // Nothing is written through the model here: TypedHeirName puts the new key in the
            // heirs' current row itself, and a refusal leaves the cell as it was. An empty text
            // that matches no entry also leaves the heir unchanged.
            m_sheet->TypedHeirName(typed);
        }
    }

private:
    TFSaisieAD* m_sheet;
};

// What distinguishes one works list from another. templateKind selects the row of listtemplates,
// alias names the main table in the SQL the callbacks add, and missing is the name shown when the
// default template cannot be found.
struct WorksKind {
    const char* templateKind;
    TSLTable (*catalogue)();
    const char* alias;
    const char* registry;
    const char* prefix;
    const char* mainTable;
    const char* niceName;
    const char* missing;
};
const WorksKind WorksKinds[] = {
    {"actincop", CreateSLTable_ActInCop, "aiw", "Cop", "dbActInCop", "copyrightad", "Acteurs dans le copyright",
     "ActInCop.default"},
    {"actinroy", CreateSLTable_ActInRoy, "ra", "Roy", "dbActInRoy", "royaltiesad", "Acteurs dans les royalties",
     "ActInRoy.default"},
    {"actinctr", CreateSLTable_ActInCtr, "ra", "Ctr", "dbActInCtr", "royaltiesad", "Acteurs dans les contrats",
     "ActInCtr.default"},
};

// The rate lists' own fields: the work's columns, the money its royalty
// lines generated, the contract's name (under the catalogue's name and the
// older one).
void royaltiesField(TfrmSmartList& s, QString& f)
{
    // The field name comes in through f and goes out as an SQL expression, with the joins it needs
    // added to the list. A name that no branch matches is left untouched. The three work columns
    // use this one join text, so they all refer to the same alias o.
    const QString work = QStringLiteral("JOIN oeu o ON ra.idoeu=o.idoeu");
    if (f == u"titrelong") {
        s.AddJoin(work);
        f = QStringLiteral("o.titrelong");
    } else if (f == u"code") {
        s.AddJoin(work);
        f = QStringLiteral("o.cocv AS code");
    } else if (f == u"datedepot") {
        s.AddJoin(work);
        f = QStringLiteral("o.datedepotsacem AS datedepot");
    } else if (f == u"amountgenerated") {
        // The amounts are summed per work in a WITH query of their own. Being grouped by idoeu, it
        // gives at most one row per work, so joining it cannot multiply the lines of the list.
        s.AddWith(
            QStringLiteral("myrights AS (   SELECT idoeu, ARRONDIS(SUM(r.amountpaid)) AS amountgenerated   "
                           "FROM rights r   JOIN royaltiesad ra USING(idoeu)   JOIN myselect ms USING(idroyalty)   "
                           "GROUP BY idoeu )"));
        // A left join keeps the works that have no row in myrights; their amount is null. An inner
        // join would drop those works from the list as soon as the column was shown.
        s.AddJoin(QStringLiteral("LEFT JOIN myrights mr ON mr.idoeu=ra.idoeu"));
        f = QStringLiteral("mr.amountgenerated");
    }
}

void contractsField(TfrmSmartList& s, QString& f)
{
    if (f == u"nomcontrat" || f == u"nomcontratgeneral") {
        s.AddJoin(QStringLiteral("JOIN contrats c ON ra.idcontrat=c.idcontrat"));
        // The alias repeats the name that was asked for, so both names read the same column:
        // "nomcontrat" becomes "c.libelle AS nomcontrat", and "nomcontratgeneral" keeps its own
        // name in the same way.
        f = QStringLiteral("c.libelle AS ") + f;
    }
}

const QStringList PercentFields = {"mechowned", "mechcoll",   "perfowned",  "perfcoll",    "syncowned",
                                   "synccoll",  "qpdepsacem", "qpdrmsacem", "qpphonosacem"};

} // namespace

// --- Codes

QWidget* TFSaisieAD::buildCodes()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    grid::GridColumn type = column("codetype", "Type de code", 110);
    type.pickList = {"CoAd", "IPI", "MLC"};
    grid::GridColumn main = column("ismain", "Principal", 70);
    // The flag cannot be typed in the grid because setting it on one code means clearing it on
    // others; SetMainCode does both.
    main.readOnly = true;
    vCodes = kit::editableGrid(page, &qCodes,
                               {hidden("idcodead"), type, main, column("code", "Code", 160),
                                lookupColumn("idthirdparty", "Tiers", &qThirdParty, "idthirdparty", {"nom"})});
    vCodes->setObjectName(QStringLiteral("vCodes"));
    navCodes = kit::navigator(page, &qCodes);
    // addButton returns the button's position among the added ones, while the handler receives
    // Nav::Custom plus that position. The two numbers are captured by value because they are gone
    // once this method returns.
    const int preferred = navCodes->addButton(Hint_SetPreferredCode);
    const int principal = navCodes->addButton(Hint_SetMainCode);
    navCodes->setHandler([this, preferred, principal](int b, bool& handled) {
        if (b == Nav::Custom + preferred)
            SetPreferredCode();
        else if (b == Nav::Custom + principal)
            SetMainCode();
        // Only the two added buttons are claimed here. For the navigator's standard buttons
        // handled becomes false, which leaves their action to the navigator.
        handled = b >= Nav::Custom;
    });
    v->addWidget(vCodes, 1);
    v->addWidget(navCodes);
    return page;
}

// Copies the code of the current row into the holder's codecle field. The holder's row is put in
// edit state but not posted here, so the choice stays pending with the other changes to qAd.
void TFSaisieAD::SetPreferredCode()
{
    ShowFailures([this] {
        // Both tests are needed: a data set that counts as empty may still hold a first code being
        // typed, and that row is accepted.
        if (!qCodes.isActive() || (qCodes.isEmpty() && !qCodes.isEditing()))
            return;
        // The row is posted first so that codecle receives a code that was stored. If the post
        // throws, the lines below are not reached and the holder keeps the earlier preferred code.
        if (HasPendingChanges(qCodes))
            qCodes.post();
        qAd.edit();
        qAd.setValue(u"codecle", qCodes.value(u"code"));
    });
}

// Makes the current code the main one of its type, in three steps: store the row, clear the flag
// on the holder's codes of that type in the database, then set it on this row. Unlike
// SetPreferredCode it posts its result at once.
void TFSaisieAD::SetMainCode()
{
    ShowFailures([this] {
        if (!qCodes.isActive() || (qCodes.isEmpty() && !qCodes.isEditing()))
            return;
        if (HasPendingChanges(qCodes))
            qCodes.post();
        // Read after the post, so a type just changed in the grid is the one that is tested and
        // cleared.
        const QString type = qCodes.text(u"codetype");
        // The type is tested before anything is cleared, so a refused type leaves the existing
        // flags alone.
        if (!MainCodeApplies(type)) {
            ShowMessage(warn_uselessonthistypeofcode);
            return;
        }
        ClearMainCodes(DM->PgConnection1, holderId(), type);
        // Read again first, so that the focused row's flag is written even
        // when it was already set.
        qCodes.refresh();
        qCodes.edit();
        qCodes.setValue(u"ismain", true);
        qCodes.post();
        qCodes.refresh();
    });
}

// --- Royalties: default rates and special split

QWidget* TFSaisieAD::buildRoyalties()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* title = new QLabel(QStringLiteral("Taux de royalties par défaut pour cet ayant droit"), page);
    title->setObjectName(QStringLiteral("lDefaultRates"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    v->addWidget(title);
    auto* row = new QHBoxLayout;
    // One titled box of rates: its object name, its title, and pairs of caption and field. A rate
    // is added to the page by adding a pair to the table below; the loop creates and binds its
    // editor.
    struct Group {
        const char* name;
        const char* title;
        std::vector<std::pair<const char*, const char*>> rates;
    };
    const Group groups[] = {
        {"gbLocalRights",
         "Droits locaux",
         {{"DEP", "qpdep"},
          {"DRM", "qpdrm"},
          {"Phono", "qpphono"},
          {"Divers", "qpdivers"},
          {"Étranger", "qpetranger"},
          {"Partitions", "qppartitions"},
          {"Recueils", "qprecueils"},
          {"Licences", "qplicences"}}},
        {"gbForeignRights",
         "Droits étrangers",
         {{"DEP", "qpetdep"},
          {"DRM", "qpetdrm"},
          {"Phono", "qpetphono"},
          {"Divers", "qpetdivers"},
          {"Partitions", "qpetpartitions"},
          {"Recueils", "qpetrecueils"},
          {"Licences", "qpetlicences"}}},
        {"gbOtherRates",
         "Autres",
         {{"Autre 1", "qpautre1"},
          {"Autre 2", "qpautre2"},
          {"Autre 3", "qpautre3"},
          {"Autre 4", "qpautre4"},
          {"Autre 5", "qpautre5"}}},
    };
    for (const Group& g : groups) {
        // The rates belong to qDefaultRoyalties, whereas the special split further down is a field
        // of the holder's own row in qAd. Edits made on this one tab can therefore leave two data
        // sets to save.
        kit::Form form(this, page, QString::fromUtf8(g.title), &qDefaultRoyalties);
        form.box->setObjectName(QLatin1String(g.name));
        for (const auto& [caption, field] : g.rates)
            form.percent(caption, field);
        row->addWidget(form.box, 0, Qt::AlignTop);
    }
    v->addLayout(row);
    auto* split = kit::reporting(new grid::DbRadioGroup(QStringLiteral("Partage spécial"), page));
    split->setObjectName(QStringLiteral("rgSpecialSplit"));
    // The first argument is the value stored in specialsplit, the second only its label. Changing
    // a number would change the meaning of the rows already stored.
    split->addValue(0, QStringLiteral("Non"));
    split->addValue(1, QStringLiteral("Répartir entre les A/C contrôlés"));
    split->addValue(2, QStringLiteral("Répartir entre les éditeurs contrôlés"));
    split->addValue(3, QStringLiteral("Répartir entre tous les AD contrôlés"));
    const char* splitNames[] = {"rbSplitNone", "rbSplitCreators", "rbSplitPublishers", "rbSplitAll"};
    // The same index serves for the values added above and the names in splitNames, so a fifth
    // choice needs a fifth name and a new loop bound.
    for (int i = 0; i < 4; ++i)
        split->button(i)->setObjectName(QLatin1String(splitNames[i]));
    split->bindField(&qAd, QStringLiteral("specialsplit"));
    v->addWidget(split);
    v->addStretch();
    return page;
}

// --- Works of the holder

QWidget* TFSaisieAD::buildOeuvres()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* counts = new QHBoxLayout;
    auto* countsTitle = new QLabel(QStringLiteral("Nombre d'œuvres dans lesquelles l'acteur est présent..."), page);
    countsTitle->setObjectName(QStringLiteral("lWorksCount"));
    counts->addWidget(countsTitle);
    // Holds the address of the sheet's label pointer, so that the loop can create each label and
    // store it in its member.
    struct Count {
        const char* name;
        const char* caption;
        QLabel** label;
    };
    for (const Count& c :
         {Count{"lCountCop", "Copyright : ", &lActInCop}, Count{"lCountCtr", "Contrats : ", &LActInCtr},
          Count{"lCountRoy", "Royalties : ", &lActInRoy}}) {
        auto* caption = new QLabel(QString::fromUtf8(c.caption), page);
        caption->setObjectName(QLatin1String(c.name));
        counts->addWidget(caption);
        QLabel** label = c.label;
        *label = new QLabel(page);
        counts->addWidget(*label);
    }
    counts->addStretch();
    v->addLayout(counts);
    auto* buttons = new QHBoxLayout;
    auto* group = new QButtonGroup(page);
    group->setExclusive(true);
    // n becomes the button's id in the group, and idClicked hands that id to ShowWorksList as the
    // list number. The buttons must therefore follow the order of WorksKinds, which differs from
    // the order of the counts above.
    int n = 0;
    for (auto [caption, button] :
         {std::pair{"Copyright", &bCop}, std::pair{"Royalties", &bRoy}, std::pair{"Contrats", &bCtr}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption), page);
        b->setObjectName(QStringLiteral("bWorks") + QString::number(n));
        b->setCheckable(true);
        group->addButton(b, n == 0 ? 0 : n == 1 ? 1 : 2);
        buttons->addWidget(b);
        *button = b;
        ++n;
    }
    // Checking a button from code does not emit idClicked, so this shows the default choice
    // without loading the list.
    bCop->setChecked(true);
    buttons->addStretch();
    v->addLayout(buttons);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { ShowWorksList(id); });

    frmSmartList1 = new TfrmSmartList(DM->PgConnection1, page);
    frmSmartList1->setObjectName(QStringLiteral("frmSmartList1"));
    v->addWidget(frmSmartList1, 1);
    // The holder's own entries in the list's menus and navigator.
    aCreateGroup = new QAction(QStringLiteral("Créer un groupe statique avec les œuvre(s) sélectionnée(s)"), this);
    aCreateGroup->setObjectName(QStringLiteral("aCreateGroup"));
    connect(aCreateGroup, &QAction::triggered, this, [this] { CreateGroupFromWorks(); });
    // Each list has its own menu because the template entry captures its list number. The group
    // entry is one shared action, so hiding or disabling it once takes effect in all three menus.
    auto makeMenu = [this](int list) {
        auto* m = new QMenu(this);
        m->addAction(QStringLiteral("Edit list template"), this, [this, list] { EditListTemplate(list); });
        m->addAction(aCreateGroup);
        return m;
    };
    pmCop = makeMenu(0);
    pmRoy = makeMenu(1);
    pmCtr = makeMenu(2);
    // The returned number is the button's position among the added ones; the handler and navButton
    // address it as 16 plus this number.
    NavBtn_Works_CopMakeGroup = frmSmartList1->AddNavButton(Hint_MakeTemporaryGroup, ui::ImageList::Group);
    // The view's viewport receives the mouse and context menu events over the rows, so the filter
    // is installed there and not on the grid.
    frmSmartList1->grid()->view()->viewport()->installEventFilter(this);
    // A change of language sets the current list up again, but only if it is open; a list not yet
    // shown needs nothing.
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] {
        if (frmSmartList1->qList().isActive())
            ShowWorksList(m_worksList);
    });
    return page;
}

// Sets the shared list frame up for one kind of works: finds its default template, passes the
// callbacks that complete its SQL, then adapts buttons and menu. It also serves as the reload,
// called again with m_worksList.
void TFSaisieAD::ShowWorksList(int list)
{
    // The number indexes three arrays below, so anything outside 0 to 2 is dropped before it is
    // used.
    if (list < 0 || list > 2)
        return;
    const WorksKind& k = WorksKinds[list];
    // Recorded before the queries run, so after a failure the refresh button tries the list that
    // was asked for, not the one before it.
    m_worksList = list;
    QAbstractButton* const buttons[] = {bCop, bRoy, bCtr};
    buttons[list]->setChecked(true);
    ShowFailures([&] {
        db::Query find(DM->PgConnection1, QStringLiteral("SELECT idlisttemplate FROM listtemplates WHERE "
                                                         "name=:templatename AND virtualtablename=:kind"));
        find.setParam(u"templatename", QStringLiteral("default"));
        find.setParam(u"kind", QString::fromLatin1(k.templateKind));
        find.open();
        // -1 stands for "no default template stored". The fallback template given to the frame
        // before SetupList covers that case, so the list does not depend on a row of
        // listtemplates.
        const int id = find.isEmpty() ? -1 : find.value(0).toInt();
        const int idad = holderId();
        TAddFieldCallback field = list == 0   ? TAddFieldCallback(TSmartListHelper_ActInCop::AddFieldCallback)
                                  : list == 1 ? TAddFieldCallback(royaltiesField)
                                              : TAddFieldCallback(contractsField);
        // The list number and the holder's id are copied into the callback because it may run
        // after this method has returned. The id is the one current at set-up; showing the list
        // again picks up a changed one.
        TAddFilterCallback filter = [list, idad](TfrmSmartList& s) {
            s.AddWhere(list == 0 ? QStringLiteral("aiw.idad=:idad") : QStringLiteral("ra.idad=:idad"));
            // Contract lines are the rows of royaltiesad that name no work. Without this condition
            // list 2 would also show the lines of the royalties list.
            if (list == 2)
                s.AddWhere(QStringLiteral("ra.idoeu IS NULL"));
            s.AddParam(QStringLiteral("idad"), idad);
        };
        TSetupColumnCallback columns;
        if (list == 0)
            columns = [](TfrmSmartList&, grid::GridColumn& c) {
                if (PercentFields.contains(c.field, Qt::CaseInsensitive))
                    c.format = grid::DisplayFormat::percent(2);
            };
        frmSmartList1->SetFallbackTemplate(QString::fromLatin1(k.mainTable), QString::fromLatin1(k.templateKind));
        frmSmartList1->SetupList(
            id, k.catalogue(), QString::fromLatin1(k.alias),
            RegistryPrefix + QStringLiteral("\\ActorForm") + QString::fromLatin1(k.registry), field, filter,
            [this](TfrmSmartList&, int b, bool& done) { worksListNav(b, done); }, columns, {},
            QString::fromLatin1(k.prefix), {}, true);
    });
    for (int b : {6, 8})
        if (QAbstractButton* nav = frmSmartList1->navButton(b))
            nav->setVisible(false);
    // The rows of the contracts list have no idoeu, so there is nothing to make a group of works
    // from. Both the button and the shared menu entry are withdrawn for it.
    const bool groups = list != 2;
    if (QAbstractButton* make = frmSmartList1->navButton(16 + NavBtn_Works_CopMakeGroup)) {
        make->setVisible(groups);
        make->setEnabled(groups);
    }
    aCreateGroup->setVisible(groups);
    aCreateGroup->setEnabled(groups);
    StyleSmartList(*frmSmartList1);
    QMenu* const menus[] = {pmCop, pmRoy, pmCtr};
    // eventFilter pops up whatever this points to. It stays null until a list has been shown once,
    // which is why the filter tests it.
    pmClick = menus[list];
}

void TFSaisieAD::worksListNav(int button, bool& handled)
{
    // Every button is reported as handled, including those that no branch below names.
    handled = true;
    if (button == 9) {
        ShowFailures([&] {
            // A contract line has no work, so list 2 opens the contract of the selected row, while
            // the other two open its work.
            if (m_worksList == 2)
                OpenRecordByKey(QStringLiteral("idcontrat"),
                                frmSmartList1->GetSelectedField(QStringLiteral("idcontrat")));
            else
                OpenRecordByKey(QStringLiteral("idoeu"), frmSmartList1->GetSelectedField(QStringLiteral("idoeu")));
        });
    } else if (button == 12) {
        // Going through ShowWorksList looks the default template up again, so a reload also finds
        // a template stored since the last one.
        ShowWorksList(m_worksList);
    } else if (button == 16 + NavBtn_Works_CopMakeGroup) {
        // The action's state decides for the button as well, so the two ways of making a group are
        // refused together.
        if (aCreateGroup->isEnabled())
            CreateGroupFromWorks();
    }
}

void TFSaisieAD::EditListTemplate(int list)
{
    if (list < 0 || list > 2)
        return;
    const WorksKind& k = WorksKinds[list];
    ShowFailures([&] {
        db::Query find(DM->PgConnection1, QStringLiteral("SELECT idlisttemplate,name FROM listtemplates WHERE "
                                                         "name=:templatename AND virtualtablename=:vtname "));
        find.setParam(u"templatename", QStringLiteral("default"));
        find.setParam(u"vtname", QString::fromLatin1(k.templateKind));
        find.open();
        // Unlike ShowWorksList, which can fall back to a built-in template, the editor needs a
        // stored row to edit, so a missing one ends here with a message naming it.
        if (find.isEmpty()) {
            ShowMessage(Msg_TemplateNotFound.format({QString::fromLatin1(k.missing)}));
            return;
        }
        // The editor receives the catalogue function itself, whereas SetupList above receives the
        // table it returns.
        auto* editor = new TFListTemplatesEditor(this, DM->PgConnection1, QString::fromLatin1(k.mainTable),
                                                 QString::fromUtf8(k.niceName), QString::fromLatin1(k.templateKind),
                                                 k.catalogue, find.value(0).toInt(), false);
        // With a parent but the window flag, the editor is a separate window that still goes away
        // with the sheet. It is shown without blocking and deletes itself when closed.
        editor->setWindowFlag(Qt::Window);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->show();
    });
}

void TFSaisieAD::CreateGroupFromWorks()
{
    ShowFailures([this] {
        db::Query& list = frmSmartList1->qList();
        // The columns depend on the template, so the list may lack idoeu; without it the works
        // cannot be identified and nothing is done.
        if (!list.isActive() || list.fieldIndex(u"idoeu") < 0)
            return;
        QList<int> works;
        // The grid gives positions in the data set, not on screen, so valueAt reads the right
        // works even when the grid is sorted.
        for (int row : frmSmartList1->grid()->selectedSourceRows())
            works << list.valueAt(row, list.fieldNo(u"idoeu")).toInt();
        DM->CreateGroupFromSelection(works, Str_DefaultGroupNameForActorsWorks.format({qAd.text(u"nom")}), true);
    });
}

// --- Balances

QWidget* TFSaisieAD::buildSoldes()
{
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    grid::GridColumn gross = column("newbalance", "Solde brut");
    gross.format = grid::DisplayFormat::number(2);
    grid::GridColumn master = column("postponed_gross_master", "Solde brut Master");
    master.format = grid::DisplayFormat::number(2);
    grid::GridColumn net = column("laststatementnet", "Solde net");
    net.format = grid::DisplayFormat::number(2);
    VSoldes = kit::editableGrid(page, &qSoldes,
                                {lookupColumn("idsociete", "Société", &fSoc, "idsociete", {"nom"}),
                                 column("date_closingperiod", "Date arrêté"), gross, master, net});
    VSoldes->setObjectName(QStringLiteral("VSoldes"));
    VSoldes->setKeyField(QStringLiteral("idsolde"));
    navSoldes = kit::navigator(page, &qSoldes);
    // Yes alone deletes; No and Cancel both keep the balance.
    navSoldes->setConfirmDelete([] {
        return Ask(ask_DeleteBalance, {Answer::Yes, Answer::No, Answer::Cancel}, MessageKind::Warning) == Answer::Yes;
    });
    navSoldes->setHandler([this](int b, bool& handled) {
        // Every button but Insert returns without touching handled, which leaves it to the
        // navigator.
        if (b != Nav::Insert)
            return;
        // A new balance starts with its company.
        handled = true;
        ShowFailures([this] {
            qSoldes.append();
            // The appended row is looked for at the end of the grid: with 5 rows after the append,
            // the cursor goes to row 4, column 0. Column 0 is the company, so that column must
            // stay first in the grid.
            const QModelIndex at = VSoldes->view()->model()->index(VSoldes->view()->model()->rowCount() - 1, 0);
            VSoldes->view()->setCurrentIndex(at);
            VSoldes->view()->setFocus();
        });
    });
    left->addWidget(VSoldes, 1);
    left->addWidget(navSoldes);
    h->addLayout(left, 3);

    vgSoldes = new grid::VerticalGrid(page);
    vgSoldes->setObjectName(QStringLiteral("vgSoldes"));
    using RE = grid::RowEditor;
    // Adds one line to the vertical grid, with the field name doubling as the row's name. The
    // money flag only sets a display with two decimals; the number rows without it keep the grid's
    // default format.
    auto row = [this](const char* field, const char* caption, RE editor, bool money = false) {
        grid::VerticalRow r;
        r.name = QLatin1String(field);
        r.field = QLatin1String(field);
        r.caption = QString::fromUtf8(caption);
        r.editor = editor;
        if (money)
            r.format = grid::DisplayFormat::number(2);
        vgSoldes->addRow(r);
    };
    row("oldbalance", "Précédent solde (brut)", RE::Number, true);
    row("date_calculation", "Date de calcul", RE::Date);
    row("statementsubtitle", "Sous-titre", RE::Text);
    row("date_closingperiod", "Date arrêté de comptes", RE::Date);
    row("date_onstatement", "Date sur le décompte", RE::Date);
    row("date_min", "Période : date min", RE::Date);
    row("date_max", "Période : date max", RE::Date);
    row("amountrights", "Montant des droits", RE::Number, true);
    row("amountcreditsex", "Montant des crédits exceptionnels", RE::Number, true);
    row("newbalance", "Solde brut", RE::Number, true);
    row("postponed_gross_master", "Solde brut (droit Master)", RE::Number);
    row("soldenet", "Nouveau solde (net)", RE::Number, true);
    row("laststatementnet", "Net à payer", RE::Number);
    row("emailsent", "Email envoyé le", RE::Text);
    row("notes", "Notes", RE::Text);
    row("statementnumber", "Numéro de décompte", RE::Text);
    row("grossamountearnedexternally", "Montant brut gagné ailleurs", RE::Number);
    // Both grids use qSoldes, so the vertical one shows the details of the balance that is current
    // in the list on the left.
    vgSoldes->setDataSet(&qSoldes);
    connect(vgSoldes, &grid::VerticalGrid::editFailed, this, &kit::showEditError);
    h->addWidget(vgSoldes, 2);
    return page;
}

void TFSaisieAD::DeleteBalance()
{
    // Goes through the navigator's button so that the question set in buildSoldes is asked here
    // too.
    navSoldes->click(Nav::Delete);
}

// --- Payments

QWidget* TFSaisieAD::buildPayments()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    grid::GridColumn amount = column("amount", "Montant");
    amount.format = grid::DisplayFormat::number(2);
    grid::GridColumn company = lookupColumn("idsociete", "Société", &qLuSoc, "idsociete", {"nom"});
    vPayments =
        kit::editableGrid(page, &qPayments,
                          {company, column("dateinperiod", "Date (période)"), column("paymentdate", "Date (réelle)"),
                           column("description", "Libellé (facultatif)", 260), amount});
    vPayments->setObjectName(QStringLiteral("vPayments"));
    vPayments->setFooterVisible(true);
    vPayments->setFooterSummary(QStringLiteral("amount"), grid::SummaryKind::Sum);
    navPayments = kit::navigator(page, &qPayments);
    v->addWidget(vPayments, 1);
    v->addWidget(navPayments);
    return page;
}

// --- Exceptional credits

QWidget* TFSaisieAD::buildCredits()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* box = new QGroupBox(QStringLiteral("Crédits exceptionnels"), page);
    box->setObjectName(QStringLiteral("gbCredits"));
    auto* bv = new QVBoxLayout(box);
    auto* bar = new QToolBar(box);
    bar->addAction(ui::ImageList::general().icon(ui::ImageList::Add), QStringLiteral("Ajouter"), this,
                   [this] { NewCredit(); })
        ->setObjectName(QStringLiteral("aAddCredit"));
    bar->addAction(ui::ImageList::general().icon(ui::ImageList::Delete), QStringLiteral("Supprimer"), this,
                   [this] { DeleteCredit(); })
        ->setObjectName(QStringLiteral("aDeleteCredit"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bv->addWidget(bar);
    grid::GridColumn amount = column("montant", "Montant");
    amount.format = grid::DisplayFormat::currency(2);
    vCredits = kit::editableGrid(box, &TCreditsEx,
                                 {lookupColumn("idsociete", "Société", &fSoc, "idsociete", {"nom"}),
                                  column("datecredit", "Date"), column("libelle", "Libellé", 240), amount,
                                  column("isnet", "Net", 50)});
    vCredits->setObjectName(QStringLiteral("vCredits"));
    vCredits->setFooterVisible(true);
    vCredits->setFooterSummary(QStringLiteral("montant"), grid::SummaryKind::Sum);
    bv->addWidget(vCredits, 1);
    v->addWidget(box);
    return page;
}

void TFSaisieAD::NewCredit()
{
    ShowFailures([this] {
        // The set is opened first, because a credit can be asked for before its tab has loaded any
        // data.
        openDetail(TCreditsEx);
        TCreditsEx.append();
    });
}

void TFSaisieAD::DeleteCredit()
{
    ShowFailures([this] {
        // Nothing to delete: return before the question, so the user is not asked about a credit
        // that does not exist.
        if (!TCreditsEx.isActive() || TCreditsEx.rowCount() == 0)
            return;
        // This tab has no navigator to confirm the deletion, so the question is asked here.
        if (Ask(ask_DeleteCredex, {Answer::Yes, Answer::Cancel}, MessageKind::Warning) == Answer::Yes)
            TCreditsEx.deleteRecord();
    });
}

// --- Succession

QWidget* TFSaisieAD::buildSuccession()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    ckDecede = kit::reporting(new grid::DbCheckBox(QStringLiteral("L'acteur est décédé"), page));
    ckDecede->setObjectName(QStringLiteral("ckDecede"));
    ckDecede->bindField(&qAd, QStringLiteral("decede"));
    // clicked is emitted when the user acts on the box, not when a value is set from code, so
    // showing another state of the row does not run the rule.
    connect(ckDecede, &QCheckBox::clicked, this, [this] { applySuccessionRule(); });
    v->addWidget(ckDecede);
    grid::GridColumn share = column("share", "Part (%)", 80);
    share.format = grid::DisplayFormat::number(2);
    grid::GridColumn isHeir = column("is_heir", "Héritier ?", 70);
    isHeir.hint = QStringLiteral("Calculer les cotisations sociales comme un héritier ?");
    vDAL = kit::editableGrid(page, &qDeceasedAdLinks,
                             {lookupColumn("idadalive", "Héritiers", &qLuAdDAL, "idad", {"nom"}, 260), share, isHeir});
    vDAL->setObjectName(QStringLiteral("vDAL"));
    vDAL->setFooterVisible(true);
    vDAL->setFooterSummary(QStringLiteral("share"), grid::SummaryKind::Sum);
    // Column 0 must remain the heirs column for this delegate to serve it. A view does not own its
    // delegates, so the grid is given as parent to free it.
    vDAL->view()->setItemDelegateForColumn(0, new HeirDelegate(this, vDAL));
    navDAL = kit::navigator(page, &qDeceasedAdLinks);
    v->addWidget(vDAL, 1);
    v->addWidget(navDAL);
    return page;
}

// Called by HeirDelegate when the typed name matches no holder. The order matters: create the
// holder, reload the lists that offer holders, and only then put the new key in the row, so that
// its name can be displayed.
bool TFSaisieAD::TypedHeirName(const QString& name)
{
    if (Ask(ask_CreateNewSuccssionActor.format({name}), {Answer::Yes, Answer::Cancel}, MessageKind::Warning)
        != Answer::Yes)
        return false;
    return ShowFailures([&] {
        const int id = CreateHeir(DM->PgConnection1, name, str_SuccessionOfActor.format({qAd.text(u"nom")}));
        // The list of heirs may not have been opened yet, and an open one does not know the new
        // holder; either way it is read now.
        qLuAdDAL.isActive() ? qLuAdDAL.refresh() : qLuAdDAL.open();
        DM->RefreshLookupAD();
        if (qDeceasedAdLinks.isActive()) {
            // A row already being edited or inserted is used as it stands; any other is put in
            // edit state before the value is set. The row is not posted here, so the link remains
            // a pending change.
            if (!qDeceasedAdLinks.isEditing())
                qDeceasedAdLinks.edit();
            qDeceasedAdLinks.setValue(u"idadalive", id);
        }
    });
}

// --- Grouping

QWidget* TFSaisieAD::buildRegroupement()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    ckGroupe = kit::reporting(new grid::DbCheckBox(
        QStringLiteral("Cet ayant droit est un regroupement d'ayants droit : les décomptes produits à son nom "
                       "regroupent les droits de tous ses membres."),
        page));
    ckGroupe->setObjectName(QStringLiteral("ckGroupe"));
    ckGroupe->bindField(&qAd, QStringLiteral("isgroupead"));
    // groupingChanged reads isgroupead from qAd and not the box's own state, so the box must have
    // written the field before this slot runs.
    connect(ckGroupe, &QCheckBox::clicked, this, [this] { groupingChanged(); });
    v->addWidget(ckGroupe);
    auto* split = new QSplitter(page);
    auto* left = new QWidget(split);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    grid::GridColumn name = column("nom", "Nom", 220);
    VInGroup = new grid::DataGrid(left);
    VInGroup->setObjectName(QStringLiteral("VInGroup"));
    // The hidden column is the id of the membership itself, which GroupRemove needs; idad only
    // says which holder it concerns.
    VInGroup->setColumns({column("idad", "idAd", 60), column("codecle", "Code", 80), name, hidden("id_groupesadlink")});
    VInGroup->setDataSet(&qInGroup);
    VInGroup->setReadOnly(true);
    VInGroup->setIncrementalSearch(true);
    VInGroup->sortBy(QStringLiteral("nom"));
    // Drag and drop events over the rows arrive at the viewport, so it has to accept drops, and
    // its events go through eventFilter.
    VInGroup->view()->viewport()->setAcceptDrops(true);
    VInGroup->view()->viewport()->installEventFilter(this);
    navInGroup = kit::navigator(left, &qInGroup, {Nav::Refresh});
    navInGroup->addButton(Hint_RemoveFromGroup, ui::ImageList::general().icon(ui::ImageList::Delete));
    navInGroup->setHandler([this](int b, bool& handled) {
        handled = true;
        if (b == Nav::Refresh)
            GroupRefreshMembers();
        else if (b == Nav::Custom)
            GroupRemove();
    });
    lv->addWidget(VInGroup, 1);
    lv->addWidget(navInGroup);

    auto* right = new QWidget(split);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    VOutGroup = new grid::DataGrid(right);
    VOutGroup->setObjectName(QStringLiteral("VOutGroup"));
    VOutGroup->setColumns({column("idad", "N°", 60), column("codecle", "Code", 80), name});
    VOutGroup->setDataSet(&qOutGroup);
    VOutGroup->setReadOnly(true);
    VOutGroup->setKeyField(QStringLiteral("idad"));
    VOutGroup->setFilterRowVisible(true);
    VOutGroup->sortBy(QStringLiteral("nom"));
    navOutGroup = kit::navigator(right, &qOutGroup, {});
    navOutGroup->addButton(Hint_AddToGroup, ui::ImageList::general().icon(ui::ImageList::Add));
    navOutGroup->setHandler([this](int b, bool& handled) {
        handled = true;
        // Nav::Custom with nothing added is the first added button, the only one this navigator
        // has.
        if (b == Nav::Custom)
            GroupAdd();
    });
    rv->addWidget(VOutGroup, 1);
    rv->addWidget(navOutGroup);
    v->addWidget(split, 1);
    return page;
}

void TFSaisieAD::groupingChanged()
{
    // Follows the box in both directions. Ticked, both lists are opened and then read again, which
    // covers a list that was already open; unticked, both are closed and show no members.
    ShowFailures([this] {
        if (qAd.value(u"isgroupead").toBool()) {
            openDetail(qInGroup);
            openDetail(qOutGroup);
            qInGroup.refresh();
            qOutGroup.refresh();
        } else {
            qInGroup.close();
            qOutGroup.close();
        }
    });
}

void TFSaisieAD::GroupRefreshMembers()
{
    ShowFailures([this] {
        // The positions are noted before the lists are closed, since closing loses the current
        // row. -1 marks a list that was not open and has no place to go back to.
        const int inRow = qInGroup.isActive() ? qInGroup.recNo() : -1;
        const int outRow = qOutGroup.isActive() ? qOutGroup.recNo() : -1;
        qInGroup.close();
        qOutGroup.close();
        // A holder that is no longer a grouping keeps both lists closed.
        if (!qAd.value(u"isgroupead").toBool())
            return;
        openDetail(qInGroup);
        openDetail(qOutGroup);
        if (inRow >= 0)
            qInGroup.moveTo(std::min(inRow, qInGroup.rowCount() - 1));
        if (outRow >= 0)
            qOutGroup.moveTo(std::min(outRow, qOutGroup.rowCount() - 1));
    });
}

void TFSaisieAD::GroupAdd()
{
    if (!qOutGroup.isActive() || qOutGroup.recNo() < 0)
        return;
    // The lists are read again only when the link was made; after a failure they stay as they are,
    // with their current rows.
    if (ShowFailures([this] { AddGroupMember(DM->PgConnection1, holderId(), qOutGroup.value(u"idad").toInt()); }))
        GroupRefreshMembers();
}

void TFSaisieAD::GroupRemove()
{
    if (!qInGroup.isActive() || qInGroup.recNo() < 0)
        return;
    // The membership is removed by its own id, so no holder's sheet is involved and
    // GroupRefreshMembers then reads both lists again.
    if (ShowFailures([this] { RemoveGroupMember(DM->PgConnection1, qInGroup.value(u"id_groupesadlink").toInt()); }))
        GroupRefreshMembers();
}

bool TFSaisieAD::DropMembers(const QList<int>& idads)
{
    // A membership refers to the holder's number, so the holder must have a valid one, must not be
    // a row still being inserted, and must be marked as a grouping.
    if (holderId() <= 0 || qAd.state() == db::DataSet::State::Insert || !qAd.value(u"isgroupead").toBool())
        return false;
    // n stays 0 if the call throws, so the lists are then left alone. The result tells whether the
    // call succeeded, not whether anything was linked: it can be true with n at 0.
    int n = 0;
    VInGroup->setEnabled(false);
    const bool ok = ShowFailures([&] { n = LinkGroupMembers(DM->PgConnection1, holderId(), idads); });
    VInGroup->setEnabled(true);
    if (n > 0)
        GroupRefreshMembers();
    return ok;
}

bool TFSaisieAD::eventFilter(QObject* watched, QEvent* event)
{
    // The works list: a right click on a data cell pops the list's menu up.
    if (watched == frmSmartList1->grid()->view()->viewport() && event->type() == QEvent::ContextMenu) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        QTreeView* view = frmSmartList1->grid()->view();
        const QModelIndex index = view->indexAt(e->pos());
        // A negative source row means a line of the grid that stands for no record; like the space
        // below the rows, it gets no menu.
        if (index.isValid() && frmSmartList1->grid()->gridModel()->sourceRowOf(index) >= 0 && pmClick) {
            pmClick->popup(e->globalPos());
            return true;
        }
        return false;
    }
    // Holders dropped on the members grid, from a grid that shows them.
    if (watched == VInGroup->view()->viewport()
        && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
        // Drag enter and drag move events derive from QDropEvent, so one cast serves for the three
        // types tested above.
        auto* e = static_cast<QDropEvent*>(event);
        const bool ours = e->mimeData()->hasFormat(QString::fromLatin1(grid::DataGrid::KeysMimeType));
        // The same conditions as in DropMembers, tested while the drag is still moving, so that
        // the pointer already shows the refusal.
        const bool open =
            holderId() > 0 && qAd.state() != db::DataSet::State::Insert && qAd.value(u"isgroupead").toBool();
        if (!ours || !open) {
            e->ignore();
            // Returning true even after a refusal keeps the event from the view, whose own drag
            // handling could otherwise answer differently.
            return true;
        }
        if (event->type() != QEvent::Drop) {
            e->acceptProposedAction();
            return true;
        }
        grid::DataGrid* source = nullptr;
        // The drag's source is the widget it started from, often the view inside a grid, so its
        // parents are climbed until a DataGrid is met. A drag from another program has no source,
        // and the search ends with null.
        for (QObject* o = e->source(); o && !source; o = o->parent())
            source = qobject_cast<grid::DataGrid*>(o);
        db::DataSet* rows = source ? source->dataSet() : nullptr;
        // The grid must show idad and its data set must contain it. This turns away grids of other
        // records, whose keys would be taken for holders' numbers.
        if (!rows || source->columnOfField(QStringLiteral("idad")) < 0 || rows->fieldIndex(u"idad") < 0) {
            ShowMessage(err_MustDropAnActorHere);
            e->ignore();
            return true;
        }
        QList<int> idads;
        QList<int> selected = source->selectedSourceRows();
        // With no selection the current row is taken, so dragging a single line works without
        // selecting it first.
        if (selected.isEmpty() && source->currentSourceRow() >= 0)
            selected << source->currentSourceRow();
        for (int r : selected)
            idads << rows->valueAt(r, rows->fieldNo(u"idad")).toInt();
        DropMembers(idads);
        e->acceptProposedAction();
        return true;
    }
    // Everything else goes on to the base class, which lets the watched widgets handle it.
    return QWidget::eventFilter(watched, event);
}

} // namespace vesk
