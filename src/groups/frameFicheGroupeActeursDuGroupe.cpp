/*
 * Shows the holders of one group in an editable grid fed by a single query, qAdDuGroupe, whose two
 * SQL macros can narrow the list. FrameEnter has to come first: it stores the sheet and sets the
 * group key, without which the query is not opened. Menu actions on several holders go through
 * bulk, which hands their ids to a rule function and then reloads the list, while the three name
 * buttons edit the focused record through the query itself. Showing a holder's works changes
 * nothing here: it writes the wanted filter into the sheet and asks it to refresh its works list.
 */
#include "frameFicheGroupeActeursDuGroupe.h"

#include "GroupsUi.h"

#include "platform/grid/DataGrid.h"
#include "platform/i18n/Translations.h"
#include "shell/DataModule.h"
#include "shell/Prompter.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Columns are read-only unless the caller passes editable as true, because the flag is stored
// inverted in readOnly.
grid::GridColumn column(const QString& field, const QString& caption, int width, bool editable = false,
                        bool visible = true)
{
    grid::GridColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    c.readOnly = !editable;
    c.visible = visible;
    return c;
}

// Collects the first field of each row, in the order the query's ORDER BY gives. An empty result
// yields an empty list.
QStringList names(db::Query& q)
{
    q.open();
    QStringList out;
    for (int r = 0; r < q.rowCount(); ++r)
        out << q.valueAt(r, 0).toString();
    return out;
}

} // namespace

TfrmFicheGroupeActeursDuGroupe::TfrmFicheGroupeActeursDuGroupe(QWidget* parent)
    : QWidget(parent), qAdDuGroupe(DM->PgConnection1), qSocietesDE(DM->PgConnection1), qSocietesDR(DM->PgConnection1)
{
    setObjectName(QStringLiteral("frmFicheGroupeActeursDuGroupe"));
    qAdDuGroupe.setSql(GroupHoldersSql());
    // Both macros start empty so that the statement runs without a special filter. LimitToHolders
    // is what fills them.
    qAdDuGroupe.setMacro("querybotcte", QString());
    qAdDuGroupe.setMacro("querybotjoin", QString());
    // Posted edits are written to table ad, with idad identifying the row, so idad has to remain
    // among the selected fields.
    qAdDuGroupe.setUpdateTable(QStringLiteral("ad"), {QStringLiteral("idad")});
    qSocietesDE.setSql(QStringLiteral("SELECT name FROM sprd WHERE doesperf ORDER BY name"));
    qSocietesDR.setSql(QStringLiteral("SELECT name FROM sprd WHERE doesmech ORDER BY name"));

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    pSpecialFilter = new QWidget(this);
    auto* warn = new QHBoxLayout(pSpecialFilter);
    warn->setContentsMargins(0, 0, 0, 0);
    auto* warning = new QLabel(QStringLiteral("ATTENTION : filtre actif !"), pSpecialFilter);
    warning->setObjectName(QStringLiteral("lSpecialFilterWarning"));
    warning->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    BClearSpecialFilterOnActors =
        new QPushButton(QStringLiteral("Retirer le filtre spécial sur les acteurs"), pSpecialFilter);
    BClearSpecialFilterOnActors->setObjectName(QStringLiteral("BClearSpecialFilterOnActors"));
    warn->addWidget(warning);
    warn->addWidget(BClearSpecialFilterOnActors);
    warn->addStretch();
    pSpecialFilter->hide();
    v->addWidget(pSpecialFilter);

    // The buttons of the column "Actions", on the focused row.
    auto* actions = new QHBoxLayout;
    auto rowButton = [this, actions](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolTip(hint);
        actions->addWidget(b);
        return b;
    };
    auto* actionsLabel = new QLabel(QStringLiteral("Actions :"), this);
    actionsLabel->setObjectName(QStringLiteral("lActions"));
    actions->addWidget(actionsLabel);
    // The captions are bare arrows, so the tooltip is what tells the user which name moves where.
    bSwapNames = rowButton("bSwapNames", QStringLiteral("⇄"), QStringLiteral("Échanger le nom et le prénom"));
    bFirstNameToLastName = rowButton("bFirstNameToLastName", QStringLiteral("←"),
                                     QStringLiteral("Passer le premier prénom à la fin du nom"));
    bLastNameToFirstName = rowButton("bLastNameToFirstName", QStringLiteral("→"),
                                     QStringLiteral("Passer le dernier nom au début du prénom"));
    actions->addStretch();
    v->addLayout(actions);

    vAdDuGroupe = new grid::DataGrid(this);
    vAdDuGroupe->setObjectName(QStringLiteral("vAdDuGroupe"));
    // The grid's selection is reported as values of this key, which SelectedHolders turns into the
    // holder ids given to the rules.
    vAdDuGroupe->setKeyField(QStringLiteral("idad"));
    vAdDuGroupe->setIncrementalSearch(true);
    setColumns();
    v->addWidget(vAdDuGroupe, 1);

    pmActors = new QMenu(this);
    // The handler is a pointer to a member function, copied into the lambda because the connection
    // outlives this call. Running it inside RunGuarded keeps an exception from a rule or a query
    // from escaping into Qt's event loop.
    auto action = [this](const char* name, const QString& caption, auto handler, const QString& hint = {}) {
        QAction* a = pmActors->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
        return a;
    };
    using T = TfrmFicheGroupeActeursDuGroupe;
    aMarkAllControlled =
        action("aMarkAllControlled", QStringLiteral("Marquer contrôlés"), &T::aMarkAllControlledExecute);
    aMarkAllUncontrolled =
        action("aMarkAllUncontrolled", QStringLiteral("Marquer non contrôlés"), &T::aMarkAllUncontrolledExecute);
    pmActors->addSeparator();
    aSplitName = action("aSplitName", QStringLiteral("Séparer nom/prénom"), &T::aSplitNameExecute);
    aRegenName =
        action("aRegenName", QStringLiteral("Refabriquer nom complet"), &T::aRegenNameExecute,
               QStringLiteral("Refabriquer le nom complet des ayants droit sélectionné à partir de Nom + Prénom"));
    aADForceCaps = action("aADForceCaps", QStringLiteral("Forcer majuscules"), &T::aADForceCapsExecute);
    pmActors->addSeparator();
    aSetCoedManager = action("aSetCoedManager", QStringLiteral("Marquer comme gestionnaire de la co-édition"),
                             &T::aSetCoedManagerExecute);
    aUnsetCoedManager = action("aUnsetCoedManager", QStringLiteral("Marquer comme NON-gestionnaire de la co-édition"),
                               &T::aUnsetCoedManagerExecute);
    pmActors->addSeparator();
    aAdShowThisSHworks =
        action("aAdShowThisSHworks", QStringLiteral("Voir les oeuvres de cet acteur"), &T::aAdShowThisSHworksExecute);
    bsiADViewWorksOfActorRoles = pmActors->addMenu(QStringLiteral("Voir les œuvres où cet acteur est..."));
    bsiADViewWorksOfActorRoles->setObjectName(QStringLiteral("bsiADViewWorksOfActorRoles"));
    // QMenu hides the tooltips of its actions by default, so without this line the hint given to
    // aRegenName would not appear.
    pmActors->setToolTipsVisible(true);
    // The roles depend on the holder focused at that moment, so the submenu is filled each time it
    // is about to open rather than once here.
    connect(bsiADViewWorksOfActorRoles, &QMenu::aboutToShow, this,
            [this] { RunGuarded([this] { bsiADViewWorksOfActorRolesPopup(); }); });
    vAdDuGroupe->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view Qt gives this position in viewport coordinates, so it must be mapped
    // through the viewport. Mapping it through the view would shift the menu by the height of the
    // header.
    connect(vAdDuGroupe->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmActors->popup(vAdDuGroupe->view()->viewport()->mapToGlobal(at)); });
    // No RunGuarded is needed around this call because vAdDuGroupeDblClick applies it itself.
    connect(vAdDuGroupe, &grid::DataGrid::cellDoubleClicked, this, [this] { vAdDuGroupeDblClick(); });
    connect(vAdDuGroupe, &grid::DataGrid::editFailed, this,
            [](const QString& m) { ShowMessage(m, MessageKind::Error); });
    // The numbers 1, 2 and 3 passed by these three connections must match the cases of the switch
    // in vAdDuGroupeColumn1PropertiesButtonClick.
    connect(bSwapNames, &QToolButton::clicked, this,
            [this] { RunGuarded([this] { vAdDuGroupeColumn1PropertiesButtonClick(1); }); });
    connect(bFirstNameToLastName, &QToolButton::clicked, this,
            [this] { RunGuarded([this] { vAdDuGroupeColumn1PropertiesButtonClick(2); }); });
    connect(bLastNameToFirstName, &QToolButton::clicked, this,
            [this] { RunGuarded([this] { vAdDuGroupeColumn1PropertiesButtonClick(3); }); });
    connect(BClearSpecialFilterOnActors, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { BClearSpecialFilterOnActorsClick(); }); });
}

TfrmFicheGroupeActeursDuGroupe::~TfrmFicheGroupeActeursDuGroupe()
{
    // The query is a member and is destroyed before QWidget deletes its child widgets. Detaching
    // it here keeps the grid from holding a pointer to a dead data set while it is being destroyed
    // in turn.
    vAdDuGroupe->setDataSet(nullptr);
}

// Called by the constructor and again at each FrameEnter, so a page built before the connection
// was open still gets its society lists on a later entry.
void TfrmFicheGroupeActeursDuGroupe::setColumns()
{
    grid::GridColumn de = column(QStringLiteral("societede"), QStringLiteral("Affil. DE"), 90, true);
    grid::GridColumn dr = column(QStringLiteral("societedr"), QStringLiteral("Affil. DR"), 90, true);
    // Reading the names opens both queries, which needs a live connection. Without one the columns
    // are still made, only with empty pick lists.
    if (qSocietesDE.connection().isConnected()) {
        de.pickList = names(qSocietesDE);
        dr.pickList = names(qSocietesDR);
    }
    // Only the two names and the two affiliations can be typed in. The columns controlled, idad
    // and codecle are created hidden.
    vAdDuGroupe->setColumns({column(QStringLiteral("nomad"), QStringLiteral("Nom complet"), 220),
                             column(QStringLiteral("codeipi"), QStringLiteral("Code IPI"), 100),
                             column(QStringLiteral("roles"), QStringLiteral("Rôles"), 45),
                             column(QStringLiteral("lastname"), QStringLiteral("Nom de famille"), 140, true),
                             column(QStringLiteral("firstname"), QStringLiteral("Prénom"), 140, true), de, dr,
                             column(QStringLiteral("controlled"), QStringLiteral("Contrôlé"), 60, false, false),
                             column(QStringLiteral("nboeu"), QStringLiteral("Nb oeuvres"), 70),
                             column(QStringLiteral("idad"), QStringLiteral("idad"), 50, false, false),
                             column(QStringLiteral("nbcoed"), QStringLiteral("Nb CoEd"), 60),
                             column(QStringLiteral("nbnotcoed"), QStringLiteral("Nb ed seul"), 70),
                             column(QStringLiteral("nbgrpctrl"), QStringLiteral("Nb ctrl"), 60),
                             column(QStringLiteral("nbgrpnotctrl"), QStringLiteral("Nb not ctrl"), 70),
                             column(QStringLiteral("codecle"), QStringLiteral("codecle"), 60, false, false)});
}

// The sheet must not be null, since its group key is read at once. The key is set before the list
// is loaded. The macros are left alone, so a special filter stays in force from one entry to the
// next until it is cleared.
void TfrmFicheGroupeActeursDuGroupe::FrameEnter(TFAtelierCatalogue* sheet)
{
    FicheGroupe = sheet;
    qAdDuGroupe.setParam("idgroupe", FicheGroupe->IdGroupe);
    setColumns();
    aRefreshActorsListExecute();
}

void TfrmFicheGroupeActeursDuGroupe::aRefreshActorsListExecute()
{
    // The warning is updated before the test on the sheet, so it is right even when nothing can be
    // loaded yet. It follows querybotcte alone, not querybotjoin.
    pSpecialFilter->setVisible(!qAdDuGroupe.macro("querybotcte").isEmpty());
    // Before the first FrameEnter the idgroupe parameter has no value, so the query must stay
    // closed.
    if (!FicheGroupe)
        return;
    if (qAdDuGroupe.isActive())
        qAdDuGroupe.refresh();
    else
        qAdDuGroupe.open();
    // The grid is attached once, after the first successful open. Later refreshes find it attached
    // and leave the binding as it is.
    if (vAdDuGroupe->dataSet() != &qAdDuGroupe)
        vAdDuGroupe->setDataSet(&qAdDuGroupe);
}

void TfrmFicheGroupeActeursDuGroupe::LimitToHolders(const QString& querybotcte, const QString& querybotjoin)
{
    qAdDuGroupe.setMacro("querybotcte", querybotcte);
    qAdDuGroupe.setMacro("querybotjoin", querybotjoin);
    // The macros change the text of the statement, so the query is closed to make the next step
    // take the open branch instead of refreshing the old result. If no sheet has been given yet,
    // the query stays closed and the filter takes effect at the first FrameEnter.
    qAdDuGroupe.close();
    aRefreshActorsListExecute();
}

void TfrmFicheGroupeActeursDuGroupe::BClearSpecialFilterOnActorsClick()
{
    // Two empty macros restore the state set by the constructor, which also hides the warning.
    LimitToHolders(QString(), QString());
}

QList<int> TfrmFicheGroupeActeursDuGroupe::SelectedHolders() const
{
    QList<int> ids;
    for (const QVariant& k : vAdDuGroupe->selectedKeys())
        ids << k.toInt();
    // Without a selection the focused row stands in for it: focus on idad 42 with nothing selected
    // gives a list holding just 42. With no focus either, the list is empty and bulk does nothing.
    if (ids.isEmpty() && FocusedHolder() > 0)
        ids << FocusedHolder();
    return ids;
}

int TfrmFicheGroupeActeursDuGroupe::FocusedHolder() const
{
    const int row = vAdDuGroupe->currentSourceRow();
    // The grid may have no current row, or one beyond the rows now loaded, so the index is checked
    // before use. Callers treat the returned 0 as no holder and test for a value above 0.
    if (!qAdDuGroupe.isActive() || row < 0 || row >= qAdDuGroupe.rowCount())
        return 0;
    return qAdDuGroupe.valueAt(row, qAdDuGroupe.fieldIndex("idad")).toInt();
}

// Shared path of the actions on several holders. The ids are taken before anything is posted or
// reloaded, and the sheet is checked here so that the actions can read IdGroupe without testing
// it. If an action throws, the reload is skipped and the exception goes on to the RunGuarded of
// the menu entry.
void TfrmFicheGroupeActeursDuGroupe::bulk(const std::function<void(const QList<int>&)>& action)
{
    const QList<int> holders = SelectedHolders();
    if (holders.isEmpty() || !FicheGroupe)
        return;
    // A cell still being edited is written first, so that the rule works on what the user typed
    // and the reload does not meet a pending edit.
    vAdDuGroupe->post();
    {
        WaitCursor wait;
        action(holders);
    }
    aRefreshActorsListExecute();
}

void TfrmFicheGroupeActeursDuGroupe::aMarkAllControlledExecute()
{
    bulk([this](const QList<int>& ids) { MarkControlled(DM->PgConnection1, FicheGroupe->IdGroupe, ids, true); });
}

void TfrmFicheGroupeActeursDuGroupe::aMarkAllUncontrolledExecute()
{
    bulk([this](const QList<int>& ids) { MarkControlled(DM->PgConnection1, FicheGroupe->IdGroupe, ids, false); });
}

void TfrmFicheGroupeActeursDuGroupe::aSetCoedManagerExecute()
{
    bulk([this](const QList<int>& ids) { MarkCoeditionManager(DM->PgConnection1, FicheGroupe->IdGroupe, ids, true); });
}

void TfrmFicheGroupeActeursDuGroupe::aUnsetCoedManagerExecute()
{
    bulk([this](const QList<int>& ids) { MarkCoeditionManager(DM->PgConnection1, FicheGroupe->IdGroupe, ids, false); });
}

void TfrmFicheGroupeActeursDuGroupe::aSplitNameExecute()
{
    // The three name rules receive holder ids only, whereas the marks above also receive the group
    // key.
    bulk([](const QList<int>& ids) { SplitHolderNames(DM->PgConnection1, ids); });
}

void TfrmFicheGroupeActeursDuGroupe::aRegenNameExecute()
{
    bulk([](const QList<int>& ids) { RebuildHolderNames(DM->PgConnection1, ids); });
}

void TfrmFicheGroupeActeursDuGroupe::aADForceCapsExecute()
{
    bulk([](const QList<int>& ids) { ForceCapitalsOnNames(DM->PgConnection1, ids); });
}

void TfrmFicheGroupeActeursDuGroupe::vAdDuGroupeColumn1PropertiesButtonClick(int button)
{
    if (FocusedHolder() <= 0)
        return;
    // Posting first means that the names read on the next line include text still being typed in
    // the grid.
    vAdDuGroupe->post();
    const NameParts names{qAdDuGroupe.text("lastname"), qAdDuGroupe.text("firstname")};
    std::optional<NameParts> changed;
    switch (button) {
    case 1: changed = SwapNames(names); break;
    case 2: changed = MoveFirstFirstNameToLastName(names); break;
    case 3: changed = MoveLastNameToFirstName(names); break;
    default: return;
    }
    // An empty result means that the rule has nothing to move, so the record is neither edited nor
    // posted.
    if (!changed)
        return;
    qAdDuGroupe.edit();
    qAdDuGroupe.setValue("lastname", changed->lastName);
    qAdDuGroupe.setValue("firstname", changed->firstName);
    try {
        qAdDuGroupe.post();
    } catch (...) {
        // A failed post would leave the record in edit mode with the new names. Cancelling
        // restores it, and rethrowing lets the caller's RunGuarded deal with the error.
        qAdDuGroupe.cancel();
        throw;
    }
    aRefreshActorsListExecute();
}

// The sheet's works list is steered through its whichlist fields, so they are all set before the
// refresh. For example, aAdShowThisSHworksExecute on holder 42 stores the key "actor" and the id
// 42. The previous sender is reset so that it does not linger beside the new key.
void TfrmFicheGroupeActeursDuGroupe::showWorks(const QString& key, int idad)
{
    if (!FicheGroupe || idad <= 0)
        return;
    FicheGroupe->whichlist_oeu = key;
    FicheGroupe->whichlist_oeu_id = idad;
    FicheGroupe->whichlist_sender.reset();
    FicheGroupe->RefreshWorksList();
}

void TfrmFicheGroupeActeursDuGroupe::aAdShowThisSHworksExecute()
{
    showWorks(QStringLiteral("actor"), FocusedHolder());
}

void TfrmFicheGroupeActeursDuGroupe::bsiADViewWorksOfActorRolesPopup()
{
    // Clearing comes before the test on the holder, so the roles of the previously focused holder
    // disappear even when there is none now.
    bsiADViewWorksOfActorRoles->clear();
    const int idad = FocusedHolder();
    if (!FicheGroupe || idad <= 0)
        return;
    // Any language other than "en" asks for the French captions.
    const bool english = i18n::Translations::instance().language() == u"en";
    for (const HolderRole& r : HolderRolesInGroup(DM->PgConnection1, FicheGroupe->IdGroupe, idad, !english)) {
        QAction* a = bsiADViewWorksOfActorRoles->addAction(r.caption);
        a->setData(r.role);
        // The role is copied because r refers to an element of a temporary list that is gone once
        // the loop ends, while the action may be triggered later. The id is captured too, so the
        // entry keeps the holder it was built for. A role "X" would give the key "actoris=X".
        const QString role = r.role;
        connect(a, &QAction::triggered, this,
                [this, idad, role] { RunGuarded([&] { showWorks(QStringLiteral("actoris=") + role, idad); }); });
    }
}

void TfrmFicheGroupeActeursDuGroupe::vAdDuGroupeDblClick()
{
    if (const int idad = FocusedHolder(); idad > 0)
        RunGuarded([idad] { OpenRecordByKey(QStringLiteral("idad"), idad); });
}

} // namespace vesk
