/*
 * Shows the tags on the left and the groups of the chosen tag on the right, with the commands that
 * edit, tag, rebuild, delete and document groups. The constructor sets the queries and builds the
 * widgets; the lists open at the first show. The groups query is a detail of the tags query
 * through idtag, so moving in the tags changes the groups. Commands read the current or selected
 * rows, call the database functions and mostly end in Refresh, which puts the user back on the
 * same tag and group. Menu and toolbar commands run inside RunGuarded, so they may throw.
 */
#include "ListeGroupesOeuvres.h"

#include "Atelier2.h"
#include "GroupDocuments.h"
#include "GroupList.h"
#include "GroupsUi.h"
#include "frameFicheGroupeAtelier.h"

#include "lists/GlobalResourceStrings.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/ImageList.h"
#include "shell/DataModule.h"
#include "shell/DocumentServices.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace ListeGroupesOeuvres {
VESK_RESOURCESTRING(ListeGroupesOeuvres, Msg_TagAdded, "Le tag %s a bien été ajouté");
VESK_RESOURCESTRING(ListeGroupesOeuvres, Cap_TagAdded, "Ajout d'un tag");
VESK_RESOURCESTRING(ListeGroupesOeuvres, Cap_CreateTag, "Créer un tag");
VESK_RESOURCESTRING(ListeGroupesOeuvres, Msg_NameOfTag, "Nom du tag à créer");
VESK_RESOURCESTRING(ListeGroupesOeuvres, Cap_RenameTag, "Renommer un tag");
// RenameTag fills both places with text, the name first and then the key: tag "Jazz" with key 12
// gives "Nouveau nom pour le tag Jazz (12)".
VESK_RESOURCESTRING(ListeGroupesOeuvres, Msg_NewNameOfTag, "Nouveau nom pour le tag %s (%d)");
VESK_RESOURCESTRING(ListeGroupesOeuvres, Cap_RebuildDone, "Actualisation des groupes dynamiques");
VESK_RESOURCESTRING(ListeGroupesOeuvres, Msg_RebuildDone, "Actualisation terminée");
VESK_RESOURCESTRING(ListeGroupesOeuvres, Cap_GenDoc, "Générer un seul document");
VESK_RESOURCESTRING(ListeGroupesOeuvres, Cap_GenMultiDoc, "Générer un document par œuvre");
VESK_RESOURCESTRING(ListeGroupesOeuvres, Cap_GenOneDocPerGroup, "Générer un document par groupe visible");
VESK_RESOURCESTRING(ListeGroupesOeuvres, Cap_GenOneDocForTag,
                    "Générer un seul document pour l'ensemble des groupes de ce tag");
VESK_RESOURCESTRING(ListeGroupesOeuvres, Cap_Documents, "Documents");
} // namespace ListeGroupesOeuvres

using namespace ListeGroupesOeuvres;

namespace {

// Columns are read-only unless editable is passed, since the flag is stored inverted in readOnly.
grid::GridColumn column(const QString& field, const QString& caption, bool editable = false, int width = 100)
{
    grid::GridColumn c;
    c.field = field;
    c.caption = caption;
    c.readOnly = !editable;
    c.width = width;
    return c;
}

// Climbs from the widget itself through its parents to the first data grid. A drag names the inner
// view as its source, not the grid around it. A null widget, or one outside a grid, gives null.
grid::DataGrid* gridOf(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* g = qobject_cast<grid::DataGrid*>(w))
            return g;
    return nullptr;
}

// Null is tested apart from the conversion, because a null variant of an integer type can still
// convert to 0 and would pass for a real key. So "12" gives 12, while null and "abc" give the
// fallback.
int intOf(const QVariant& v, int fallback = -1)
{
    bool ok = false;
    const int n = v.toInt(&ok);
    return v.isNull() || !ok ? fallback : n;
}

} // namespace

// Sets the query texts before the widgets are built but opens nothing; openLists does that at the
// first show. buildWindow must come before BuildTagsMenu, which fills the siTags menu and colours
// both grids.
TFListeGroupesOeuvres::TFListeGroupesOeuvres(QWidget* parent)
    : QWidget(parent), qTags(DM->PgConnection1), qGroupes(DM->PgConnection1), qTypesGroupes(DM->PgConnection1),
      qContrats(DM->PgConnection1)
{
    setObjectName(QStringLiteral("FListeGroupesOeuvres"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Liste des groupes d'oeuvres"));
    qTags.setSql(TagListSql());
    qGroupes.setSql(GroupListSql());
    // Edits made in the grid are written to the table groupes, with idgroupe finding the row.
    qGroupes.setUpdateTable(QStringLiteral("groupes"), {QStringLiteral("idgroupe")});
    qTypesGroupes.setSql(GroupTypesLookupSql());
    qContrats.setSql(ContractsLookupSql());
    buildWindow();
    // Guarded, so that a failure to read the tags is shown and the window is still built.
    RunGuarded([this] { BuildTagsMenu(); });
    // Testing Width alone is enough for both values, because closeEvent writes Height first and
    // Width after it. Without a saved size the window opens at 1000 by 600.
    if (auto key = OpenRegistryKey(RegistryPrefix + u'\\' + objectName());
        key && key->contains(QStringLiteral("Width")))
        resize(key->value(QStringLiteral("Width")).toInt(), key->value(QStringLiteral("Height")).toInt());
    else
        resize(1000, 600);
}

// The queries are members and are destroyed before the child widgets, which go with the QWidget
// base. The grids therefore let go of their data sets first, or they would outlive the queries
// they point to.
TFListeGroupesOeuvres::~TFListeGroupesOeuvres()
{
    vGroupes->setDataSet(nullptr);
    vTags->setDataSet(nullptr);
}

void TFListeGroupesOeuvres::buildWindow()
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Makes a command whose slot runs under RunGuarded, so a slot can throw and leave the error
    // box to this wrapper. An empty hint falls back to the caption. The slot is captured by value
    // because the connection outlives buildWindow.
    auto action = [this](const QString& caption, const QString& hint, const char* name, auto slot) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint.isEmpty() ? caption : hint);
        connect(a, &QAction::triggered, this, [this, slot] { RunGuarded([this, slot] { (this->*slot)(); }); });
        return a;
    };
    using W = TFListeGroupesOeuvres;
    aAjouter = action(QStringLiteral("Ajouter"), QStringLiteral("Créer un groupe"), "aAjouter", &W::AddGroup);
    aModifier = action(QStringLiteral("Modifier"), QStringLiteral("Modifier le groupe sélectionné"), "aModifier",
                       &W::OpenCurrentGroup);
    aDupliquer =
        action(QStringLiteral("Dupliquer"), QStringLiteral("Dupliquer ce groupe"), "aDupliquer", &W::DuplicateGroup);
    aRefresh = action(QStringLiteral("Refresh"), QStringLiteral("Actualiser la liste"), "aRefresh", &W::Refresh);
    aRentabilite =
        action(QStringLiteral("Calcul de rentabilité"),
               QStringLiteral("Calcul de rentabilité pour ce groupe d'oeuvres"), "aRentabilite", &W::Profitability);
    aHitParade = action(QStringLiteral("HitParade"), QStringLiteral("HitParade"), "aHitParade", &W::HitParade);
    aSupprimer = action(QStringLiteral("Supprimer"),
                        QStringLiteral("Supprimer un ou plusieurs groupe(s) et ses/leurs associations"), "aSupprimer",
                        &W::DeleteGroups);
    aRebuildAll = action(QStringLiteral("Reconstruire tous les groupes dynamiques"), {}, "aRebuildAll", &W::RebuildAll);
    aDeleteWorks = action(QStringLiteral("Supprimer les oeuvres contenues dans le groupe"), {}, "aDeleteWorks",
                          &W::DeleteWorksOfGroup);
    aVoirContrat = action(QStringLiteral("Voir le contrat"), {}, "aVoirContrat", &W::VoirContrat);
    aRebuildSelected =
        action(QStringLiteral("Rebuild this/these dynamic group(s)"),
               QStringLiteral("Rebuild the selected dynamic group(s)"), "aRebuildSelected", &W::RebuildSelected);
    aRenameTag = action(QStringLiteral("Renommer le tag"), {}, "aRenameTag", &W::RenameTag);
    aTagToGroup = action(QStringLiteral("Créer un groupe (dynamique) avec les œuvres liées aux groupes portant ce tag"),
                         {}, "aTagToGroup", &W::DynamicGroupFromTag);
    aNewTag = action(QStringLiteral("+"), QStringLiteral("Créer un nouveau tag de groupe"), "aNewTag", &W::CreateTag);
    aRefreshTags =
        action(QStringLiteral("↻"), QStringLiteral("Actualiser la liste"), "aRefreshTags", &W::BuildTagsMenu);
    // A second connection on the same action: Qt calls them in the order they were made, so
    // BuildTagsMenu runs first and Refresh after it. Each has its own guard, so the lists are
    // reloaded even when rebuilding the menu failed.
    connect(aRefreshTags, &QAction::triggered, this, [this] { RunGuarded([this] { Refresh(); }); });
    aNewTag->setIcon(ui::ImageList::general().icon(ui::ImageList::Add));
    aRefreshTags->setIcon(ui::ImageList::general().icon(ui::ImageList::Refresh));
    // Both commands need a form class registered by another part of the program. This is asked
    // once, while the window is built, so a class registered later does not enable them in a
    // window already open.
    aRentabilite->setEnabled(FormClassRegistered(ProfitabilityClass));
    aHitParade->setEnabled(FormClassRegistered(HitParadeClass));

    for (QAction* a : {aAjouter, aModifier, aDupliquer, aRefresh, aRentabilite, aHitParade, aSupprimer})
        toolbar->addAction(a);
    toolbar->addSeparator();
    auto* filterLabel = new QLabel(QStringLiteral("Filtre "), toolbar);
    filterLabel->setObjectName(QStringLiteral("lFiltre"));
    toolbar->addWidget(filterLabel);
    EFiltre = new QLineEdit(toolbar);
    EFiltre->setObjectName(QStringLiteral("EFiltre"));
    EFiltre->setMaximumWidth(200);
    toolbar->addWidget(EFiltre);
    toolbar->addSeparator();
    toolbar->addAction(aRebuildAll);
    auto* danger = new QMenu(QStringLiteral("Danger"), this);
    danger->addAction(aDeleteWorks);
    auto* dangerButton = new QToolButton(toolbar);
    dangerButton->setText(QStringLiteral("Danger"));
    dangerButton->setMenu(danger);
    dangerButton->setPopupMode(QToolButton::InstantPopup);
    toolbar->addWidget(dangerButton);
    auto* documents = new QMenu(Cap_Documents, this);
    barGenOneDocPerGroup = documents->addMenu(Cap_GenOneDocPerGroup);
    barGenOneDocPerGroup->setObjectName(QStringLiteral("barGenOneDocPerGroup"));
    auto* documentsButton = new QToolButton(toolbar);
    documentsButton->setObjectName(QStringLiteral("bDocuments"));
    documentsButton->setText(Cap_Documents);
    documentsButton->setMenu(documents);
    documentsButton->setPopupMode(QToolButton::InstantPopup);
    toolbar->addWidget(documentsButton);
    v->addWidget(toolbar);
    connect(EFiltre, &QLineEdit::textChanged, this, [this] { FilterChanged(); });

    auto* split = new QSplitter(this);
    auto* left = new QWidget(split);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    vTags = new grid::DataGrid(left);
    vTags->setObjectName(QStringLiteral("vTags"));
    vTags->setReadOnly(true);
    vTags->setColumns({column(QStringLiteral("name"), QStringLiteral("Tags"), false, 220)});
    vTags->setColumnAutoWidth(true);
    lv->addWidget(vTags, 1);
    auto* nav = new QToolBar(left);
    nav->addAction(aRefreshTags);
    nav->addAction(aNewTag);
    lv->addWidget(nav);
    vTags->view()->viewport()->setAcceptDrops(true);
    vTags->view()->setAcceptDrops(true);
    vTags->view()->setDragDropMode(QAbstractItemView::DragDrop);
    // Drag and drop events of an item view arrive at its viewport, so the filter sits there and
    // not on the view. eventFilter then decides what may be dropped on a tag.
    vTags->view()->viewport()->installEventFilter(this);
    vTags->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    pmTags = new QMenu(this);
    pmTags->addAction(aRenameTag);
    pmTags->addAction(aTagToGroup);
    barGenOneDocForTag = pmTags->addMenu(Cap_GenOneDocForTag);
    barGenOneDocForTag->setObjectName(QStringLiteral("barGenOneDocForTag"));
    // For a scrolling view the position is given in viewport coordinates, so it is mapped to the
    // screen through the viewport.
    connect(vTags->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmTags->popup(vTags->view()->viewport()->mapToGlobal(at)); });

    vGroupes = new grid::DataGrid(split);
    vGroupes->setObjectName(QStringLiteral("vGroupes"));
    vGroupes->setIncrementalSearch(true);
    std::vector<grid::GridColumn> cols = {
        column(QStringLiteral("idgroupe"), QStringLiteral("N°"), false, 50),
        column(QStringLiteral("nom"), QStringLiteral("Groupes"), true, 250),
        column(QStringLiteral("idtypegroupe"), QStringLiteral("Type"), true),
        column(QStringLiteral("idcontrat"), QStringLiteral("Contrat"), true, 160),
        column(QStringLiteral("tags"), QStringLiteral("Notes"), true, 160),
        column(QStringLiteral("isauto"), QStringLiteral("Dyn"), false, 40),
        column(QStringLiteral("istemporary"), QStringLiteral("Tmp"), false, 40),
        column(QStringLiteral("nboe"), QStringLiteral("Nb œuvres"), false, 70),
        column(QStringLiteral("tagname"), QStringLiteral("Tag"), false, 160),
        column(QStringLiteral("idtag"), QStringLiteral("idtag")),
    };
    // The settings below address columns by their position in cols: 2 is idtypegroupe, 3 is
    // idcontrat, 7 is nboe and 9 is idtag. Inserting or moving a column above means changing these
    // numbers too.
    cols[2].lookup = {&qTypesGroupes, QStringLiteral("idtypegroupe"), {QStringLiteral("nom")}};
    cols[3].lookup = {&qContrats, QStringLiteral("idcontrat"), {QStringLiteral("nomcontrat")}};
    cols[7].format = grid::DisplayFormat{grid::DisplayFormat::Kind::Integer, 0};
    // Hidden but kept, because the colour rules of applyTagColours match on the field idtag.
    cols[9].visible = false;
    vGroupes->setColumns(cols);
    vGroupes->setReadOnly(false);
    vGroupes->setKeyField(QStringLiteral("idgroupe"));
    vGroupes->setFooterVisible(true);
    vGroupes->setFooterSummary(QStringLiteral("nom"), grid::SummaryKind::Count);
    vGroupes->setFooterSummary(QStringLiteral("nboe"), grid::SummaryKind::Sum);
    split->addWidget(left);
    split->addWidget(vGroupes);
    split->setStretchFactor(1, 1);
    v->addWidget(split, 1);

    // A cell edited is saved at once.
    connect(vGroupes->dataModel(), &QAbstractItemModel::dataChanged, this, [this] {
        // The post waits for the next turn of the event loop, so that it does not run inside the
        // model's own change signal. By then the edit may be finished, and changes that come from
        // a reload are no edit at all, hence the isEditing test.
        QTimer::singleShot(0, this, [this] {
            if (qGroupes.isEditing())
                vGroupes->post();
        });
    });
    connect(vGroupes, &grid::DataGrid::editFailed, this, [](const QString& m) { ShowMessage(m, MessageKind::Error); });
    connect(vGroupes, &grid::DataGrid::cellDoubleClicked, this, [this] { RunGuarded([this] { OpenCurrentGroup(); }); });
    vGroupes->view()->installEventFilter(this);
    vGroupes->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    pm = new QMenu(this);
    siTags = pm->addMenu(QStringLiteral("Associer le tag"));
    siTags->setObjectName(QStringLiteral("siTags"));
    pm->addAction(aVoirContrat);
    pm->addAction(aRebuildSelected);
    siGenDocs = pm->addMenu(Cap_GenDoc);
    siGenDocs->setObjectName(QStringLiteral("siGenDocs"));
    siGenMultiDocs = pm->addMenu(Cap_GenMultiDoc);
    siGenMultiDocs->setObjectName(QStringLiteral("siGenMultiDocs"));
    // Each submenu lists the templates of its kind as they are when it opens.
    const auto templates = [this](QMenu* menu, const QString& objectType, void (W::*command)(int)) {
        connect(menu, &QMenu::aboutToShow, this,
                [=, this] { RunGuarded([=, this] { fillTemplatesMenu(menu, objectType, command); }); });
    };
    templates(siGenDocs, QStringLiteral("G"), &W::GenDoc);
    templates(siGenMultiDocs, QStringLiteral("W"), &W::GenMultiDoc);
    templates(barGenOneDocPerGroup, QStringLiteral("G"), &W::GenOneDocPerGroup);
    templates(barGenOneDocForTag, QStringLiteral("T"), &W::GenOneDocPerTag);
    // pmPopup runs first, so the entries are enabled or disabled for the selection as it stands
    // when the menu opens.
    connect(vGroupes->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        pmPopup();
        pm->popup(vGroupes->view()->viewport()->mapToGlobal(at));
    });

    // The groups follow the chosen entry of the tags.
    qGroupes.setMaster(&qTags, {QStringLiteral("idtag")}, {QStringLiteral("idtag")});
}

// Qt sends a show event each time the window reappears, so the lists are opened at the first one
// only. m_opened is set before opening: if that fails, the error is shown once and not again at
// every later show.
void TFListeGroupesOeuvres::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    RunGuarded([this] { openLists(); });
    EFiltre->setFocus();
}

// Parameters have to be set before their query opens, and the two lookups are opened before the
// groups that display them.
void TFListeGroupesOeuvres::openLists()
{
    const QString all = FramedText(text_listegroupes_AllGroups.text());
    const QString last10 = FramedText(text_listegroupes_last10.text());
    const QString notag = FramedText(text_listegroupes_notag.text());
    qTags.setParam("allgroups", all);
    qTags.setParam("last10", last10);
    qTags.setParam("notag", notag);
    // The groups query receives the same notag text as the tags query, so both must be given the
    // value built above.
    qGroupes.setParam("notag", notag);
    // A starting value for the link to the tags, so that the groups query has an idtag before a
    // tag entry has supplied one.
    qGroupes.setParam("idtag", TagEntryAllGroups);
    qTypesGroupes.open();
    qContrats.open();
    qTags.open();
    vTags->setDataSet(&qTags);
    vTags->setKeyField(QStringLiteral("idtag"));
    // Opening the tags or attaching them to their grid may already have opened the groups through
    // the master link, so they are opened here only when still closed.
    if (!qGroupes.isActive())
        qGroupes.open();
    vGroupes->setDataSet(&qGroupes);
    // BuildTagsMenu set the colours in the constructor, before the grids had any data, so they are
    // applied again now.
    applyTagColours();
}

// An edit still pending in the grid is posted first, because the window is deleted once it has
// closed. The size saved here is the one the constructor reads back.
void TFListeGroupesOeuvres::closeEvent(QCloseEvent* event)
{
    vGroupes->post();
    if (auto key = OpenRegistryKey(RegistryPrefix + u'\\' + objectName())) {
        key->setValue(QStringLiteral("Height"), height());
        key->setValue(QStringLiteral("Width"), width());
    }
    event->accept();
}

// --- tags -------------------------------------------------------------------------

void TFListeGroupesOeuvres::BuildTagsMenu()
{
    siTags->clear();
    pmButtons.clear();
    m_colours.clear();
    for (const GroupTag& t : GroupTags(DM->PgConnection1)) {
        QAction* a = siTags->addAction(t.name);
        a->setData(t.idtag);
        const int id = t.idtag;
        const QString caption = t.name;
        // The key and the name are copied into the lambda, since the tag t is gone when the user
        // clicks.
        connect(a, &QAction::triggered, this,
                [this, id, caption] { RunGuarded([&] { TagButtonClick(id, caption); }); });
        pmButtons << a;
        // A tag without a colour gets no rule and keeps the grid's normal look.
        if (!t.color.isNull())
            m_colours << qMakePair(t.idtag, t.color.toLongLong());
    }
    applyTagColours();
}

// Both grids carry idtag, so one set of rules colours a tag and its groups alike. The colours are
// read backwards: if tag 5 stood in m_colours first with red and then with blue, the rules would
// be blue, then red, and red would show.
void TFListeGroupesOeuvres::applyTagColours()
{
    QList<grid::StyleRule> rules;
    // The first style of a tag wins: later rules override earlier ones.
    for (auto it = m_colours.crbegin(); it != m_colours.crend(); ++it) {
        grid::StyleRule r;
        r.field = QStringLiteral("idtag");
        r.value = it->first;
        r.style.background = ColorFromBgr(it->second);
        rules << r;
    }
    vTags->setStyleRules(rules);
    vGroupes->setStyleRules(rules);
}

// Gives 0 when the tag list is closed or empty. The commands that need a real tag go on only with
// a key above 0, which also leaves out the fixed entries of the list.
int TFListeGroupesOeuvres::currentTag() const
{
    if (!qTags.isActive() || qTags.isEmpty())
        return 0;
    return intOf(qTags.value("idtag"), 0);
}

// Links one tag to the selected groups. There is no guard inside the loop, unlike in
// DropGroupsOnTag: a failure leaves through the menu's guard, so the groups after it are not
// linked and the notice is not shown.
void TFListeGroupesOeuvres::TagButtonClick(int idtag, const QString& caption)
{
    for (int g : selectedGroups())
        LinkTagToGroup(DM->PgConnection1, idtag, g);
    Prompter::current().notify(Cap_TagAdded.text(), Msg_TagAdded.format({caption}));
}

// Any grid with an idgroupe column will do, whether in this window or another. A drag from another
// application has a null source and is refused.
bool TFListeGroupesOeuvres::CanDropGroupsFrom(QWidget* source)
{
    grid::DataGrid* g = gridOf(source);
    return g && g->columnOfField(QStringLiteral("idgroupe")) >= 0;
}

// Links the dragged groups to the tag at tagRow, a row of the tags data set and not a position on
// screen. Returns how many links were added; a group for which LinkTagToGroup returns false is not
// counted. An unsuitable source or a row out of range gives 0.
int TFListeGroupesOeuvres::DropGroupsOnTag(QWidget* source, int tagRow)
{
    grid::DataGrid* g = gridOf(source);
    if (!g || !CanDropGroupsFrom(source) || tagRow < 0 || tagRow >= qTags.rowCount())
        return 0;
    WaitCursor wait;
    const int target = intOf(qTags.valueAt(tagRow, qTags.fieldIndex("idtag")), 0);
    const bool many = g->view()->selectionMode() == QAbstractItemView::ExtendedSelection
                      || g->view()->selectionMode() == QAbstractItemView::MultiSelection;
    // Where several rows can be selected the whole selection is dropped; otherwise only the
    // current row is, if there is one.
    QList<int> rows = many ? g->selectedSourceRows() : QList<int>{};
    if (!many && g->currentSourceRow() >= 0)
        rows << g->currentSourceRow();
    // The keys are read from the data set of the source grid, which need not be this window's list
    // of groups.
    const int col = g->dataSet()->fieldIndex(QStringLiteral("idgroupe"));
    int added = 0;
    for (int r : rows) {
        const int id = intOf(g->dataSet()->valueAt(r, col));
        if (id < 0)
            continue;
        // One group refused does not stop the others.
        RunGuarded([&] {
            if (LinkTagToGroup(DM->PgConnection1, target, id))
                ++added;
        });
    }
    // With no link added nothing has changed, so the lists are not reloaded.
    if (added > 0)
        Refresh();
    return added;
}

// Handles drags over the tags and the Return key on the groups. Drag events end here with true, so
// the view's own drag handling cannot undo the decision; other events pass on to the base class.
bool TFListeGroupesOeuvres::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == vTags->view()->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (CanDropGroupsFrom(qobject_cast<QWidget*>(e->source()))) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
            } else {
                e->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            const QModelIndex index = vTags->view()->indexAt(e->position().toPoint());
            // The index follows the order shown on screen, while DropGroupsOnTag needs a row of
            // the data set, hence the conversion. A drop below the last tag has no valid index,
            // gives -1 and links nothing.
            const int row = index.isValid() ? vTags->gridModel()->sourceRowOf(index) : -1;
            if (row >= 0)
                DropGroupsOnTag(qobject_cast<QWidget*>(e->source()), row);
            e->acceptProposedAction();
            return true;
        }
        default: break;
        }
    } else if (watched == vGroupes->view() && event->type() == QEvent::KeyRelease
               && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) {
        RunGuarded([this] { OpenCurrentGroup(); });
    }
    return QWidget::eventFilter(watched, event);
}

void TFListeGroupesOeuvres::CreateTag()
{
    const auto name = Prompter::current().askText(Cap_CreateTag.text(), Msg_NameOfTag.text(), QString(), false);
    if (!name || name->isEmpty())
        return;
    // Guarded on its own, so that the menu and the lists are reloaded even when the tag could not
    // be created.
    RunGuarded([&] { CreateGroupTag(DM->PgConnection1, *name); });
    BuildTagsMenu();
    Refresh();
}

void TFListeGroupesOeuvres::RenameTag()
{
    const int id = currentTag();
    if (id <= 0)
        return;
    // The prompt starts from realname, not from the name column that the grid displays.
    const QString real = qTags.text("realname");
    const auto name = Prompter::current().askText(Cap_RenameTag.text(),
                                                  Msg_NewNameOfTag.format({real, QString::number(id)}), real, false);
    if (!name || name->isEmpty())
        return;
    // The prefix is needed: inside the class the plain name would mean this method and not the
    // database function. The same holds for the other commands that share their name with such a
    // function.
    vesk::RenameTag(DM->PgConnection1, id, *name);
    Refresh();
    BuildTagsMenu();
}

// Creates a dynamic group whose condition is built from the tag's key, then offers to open it.
// newId is filled by the call, and the name it returns is the one shown in the message.
void TFListeGroupesOeuvres::DynamicGroupFromTag()
{
    const int id = currentTag();
    if (id <= 0)
        return; // the fixed entries are no tags
    int newId = 0;
    const QString name = DM->CreerGroupeDynamique(TagGroupName(qTags.text("name")), 1, TagGroupCondition(id), newId);
    const QString text = GlobalResourceStrings::Msg_GroupCreated.format({name, QString::number(newId)})
                         + QStringLiteral("\r\n") + GlobalResourceStrings::Ask_OpenGroup.text();
    if (Ask(text, {Answer::Yes, Answer::No}) == Answer::Yes)
        OpenGroupSheet(newId);
}

// --- groups -------------------------------------------------------------------------

int TFListeGroupesOeuvres::currentGroup() const
{
    if (!qGroupes.isActive() || qGroupes.isEmpty() || vGroupes->currentSourceRow() < 0)
        return -1;
    return intOf(qGroupes.valueAt(vGroupes->currentSourceRow(), qGroupes.fieldIndex("idgroupe")));
}

// The keys of the selected rows; a row whose key is null or not a number is left out. A closed
// list gives an empty result.
QList<int> TFListeGroupesOeuvres::selectedGroups() const
{
    QList<int> ids;
    if (!qGroupes.isActive())
        return ids;
    const int col = qGroupes.fieldIndex("idgroupe");
    for (int r : vGroupes->selectedSourceRows()) {
        const int id = intOf(qGroupes.valueAt(r, col));
        if (id >= 0)
            ids << id;
    }
    return ids;
}

// Runs at each change of the text. The grid's filters are cleared first, so an empty box shows the
// list unfiltered, while typing "rock" keeps the names matching %rock%.
void TFListeGroupesOeuvres::FilterChanged()
{
    vGroupes->clearFilters();
    if (!EFiltre->text().isEmpty())
        vGroupes->setColumnFilter(QStringLiteral("nom"), {grid::FilterOp::Like, u'%' + EFiltre->text() + u'%', {}});
}

void TFListeGroupesOeuvres::OpenCurrentGroup()
{
    const int id = currentGroup();
    if (id >= 0)
        OpenGroupSheet(id);
}

// The group is created in the database before its sheet opens, as the sheet is opened by key.
void TFListeGroupesOeuvres::AddGroup()
{
    const int id = vesk::AddGroup(DM->PgConnection1);
    DM->RefreshViewListeGroupesOeuvres();
    OpenGroupSheet(id);
}

void TFListeGroupesOeuvres::DuplicateGroup()
{
    const int id = currentGroup();
    if (id < 0)
        return;
    vesk::DuplicateGroup(DM->PgConnection1, id);
    Refresh();
    DM->RefreshViewListeGroupesOeuvres();
}

// The keys are taken before the question is asked, and one answer covers the whole selection.
void TFListeGroupesOeuvres::DeleteGroups()
{
    const QList<int> ids = selectedGroups();
    if (ids.isEmpty())
        return;
    if (Ask(ask_deletegroup.text(), {Answer::Yes, Answer::No}, MessageKind::Warning) != Answer::Yes)
        return;
    vesk::DeleteGroups(DM->PgConnection1, ids);
    Refresh();
}

// Acts on the current group alone, even when several are selected, and names that group in the
// question.
void TFListeGroupesOeuvres::DeleteWorksOfGroup()
{
    const int id = currentGroup();
    if (id < 0)
        return;
    const QString name = qGroupes.valueAt(vGroupes->currentSourceRow(), qGroupes.fieldIndex("nom")).toString();
    if (Ask(ask_deleteworksofgroup.format({name}), {Answer::Yes, Answer::No}, MessageKind::Warning) != Answer::Yes)
        return;
    WaitCursor wait;
    vesk::DeleteWorksOfGroup(DM->PgConnection1, id);
}

// The whole selection is passed on, including groups that are not dynamic: pmPopup enables the
// command as soon as one selected group is.
void TFListeGroupesOeuvres::RebuildSelected()
{
    const QList<int> ids = selectedGroups();
    if (ids.isEmpty())
        return;
    {
        WaitCursor wait;
        RebuildGroups(DM->PgConnection1, ids);
    }
    Refresh();
}

// Both calls are guarded, so a failure cannot skip the line that turns the grid's repainting back
// on. The list is reloaded even after a failed rebuild, but the closing notice appears only after
// a successful one, once the wait cursor's block has ended.
void TFListeGroupesOeuvres::RebuildAll()
{
    bool done = false;
    {
        WaitCursor wait;
        vGroupes->setUpdatesEnabled(false);
        done = RunGuarded([] { RebuildAllDynamicGroups(DM->PgConnection1); });
        RunGuarded([this] { Refresh(); });
        vGroupes->setUpdatesEnabled(true);
    }
    if (done)
        Prompter::current().notify(Cap_RebuildDone.text(), Msg_RebuildDone.text());
}

// Reloads the lists and returns to the same place. The pending edit is posted first so that the
// reload does not drop it, and the current tag and group are noted before their rows are replaced.
// A tag that has gone falls back to the first entry; a group that has gone is not looked for
// further.
void TFListeGroupesOeuvres::Refresh()
{
    vGroupes->post();
    const int tag = currentTag();
    const int group = currentGroup();
    qTags.refresh(); // the groups follow
    if (!qTags.locate({QStringLiteral("idtag")}, {tag}))
        qTags.first();
    qGroupes.refresh();
    if (group >= 0 && qGroupes.locate({QStringLiteral("idgroupe")}, {group}))
        vGroupes->setCurrentSourceRow(qGroupes.recNo());
    // The contracts are only a lookup for the Contrat column; closing and reopening them brings in
    // changes made elsewhere.
    qContrats.close();
    qContrats.open();
}

// Sets the state of two entries from the selection. With three rows selected, one of them dynamic,
// the rebuild is enabled and the contract is not, since that one needs exactly one row with a
// contract.
void TFListeGroupesOeuvres::pmPopup()
{
    const QList<int> rows = vGroupes->selectedSourceRows();
    const int contractCol = qGroupes.fieldIndex("idcontrat");
    const int autoCol = qGroupes.fieldIndex("isauto");
    // The size is tested first, so rows.first() is not reached with an empty selection.
    aVoirContrat->setEnabled(rows.size() == 1 && contractCol >= 0
                             && !qGroupes.valueAt(rows.first(), contractCol).isNull());
    bool anyAuto = false;
    for (int r : rows)
        anyAuto = anyAuto || (autoCol >= 0 && qGroupes.valueAt(r, autoCol).toBool());
    aRebuildSelected->setEnabled(anyAuto);
}

void TFListeGroupesOeuvres::VoirContrat()
{
    if (vGroupes->currentSourceRow() < 0)
        return;
    const QVariant c = qGroupes.valueAt(vGroupes->currentSourceRow(), qGroupes.fieldIndex("idcontrat"));
    if (!c.isNull())
        OpenRecordByKey(QStringLiteral("idcontrat"), c);
}

// Opens the registered calculation form for the current group; nothing happens when there is no
// group or no form could be made.
void TFListeGroupesOeuvres::Profitability()
{
    const int id = currentGroup();
    if (id < 0)
        return;
    QWidget* w = CreateForm(ProfitabilityClass);
    if (!w)
        return;
    // With Qt::Window the form stays a window of its own, yet it belongs to the list and is
    // destroyed with it.
    w->setParent(this, Qt::Window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    const QString name = qGroupes.valueAt(vGroupes->currentSourceRow(), qGroupes.fieldIndex("nom")).toString();
    // The method is called by name, so the form's class need not be known here. Its name and its
    // int and QString arguments must match what the form declares; otherwise Qt only logs a
    // warning and nothing is calculated.
    QMetaObject::invokeMethod(w, "CalculateGroup", Q_ARG(int, id), Q_ARG(QString, QStringLiteral("Groupe ") + name));
}

void TFListeGroupesOeuvres::HitParade()
{
    ShowOrCreateForm(HitParadeClass);
}

// --- registration ----------------------------------------------------------------------

void RegisterGroups()
{
    // The factory can return a bare pointer because the window deletes itself when closed.
    RegisterFormClass(QStringLiteral("TFListeGroupesOeuvres"), [] { return new TFListeGroupesOeuvres; });
    RegisterRecordOpener(QStringLiteral("idgroupe"), [](int id) { OpenGroupSheet(id); });
    RegisterWorkshop();
}

// --- documents --------------------------------------------------------------------

void TFListeGroupesOeuvres::fillTemplatesMenu(QMenu* menu, const QString& objectType,
                                              void (TFListeGroupesOeuvres::*command)(int))
{
    menu->clear();
    const bool generator = DocumentGeneratorRegistered();
    for (const DocumentTemplate& t : DocumentTemplatesOf(DM->PgConnection1, objectType)) {
        QAction* a = menu->addAction(t.name);
        a->setData(t.id);
        a->setToolTip(t.path);
        a->setStatusTip(t.path);
        a->setEnabled(generator);
        // The key of the template is copied, as t lives only for one turn of the loop.
        connect(a, &QAction::triggered, this,
                [this, command, id = t.id] { RunGuarded([=, this] { (this->*command)(id); }); });
    }
}

// Makes a single request for the current group, carrying its key and name.
void TFListeGroupesOeuvres::GenDoc(int iddocumenttemplate)
{
    const int id = currentGroup();
    if (id < 0)
        return;
    const DocumentTemplate t = DocumentTemplateById(DM->PgConnection1, iddocumenttemplate);
    const QString name = qGroupes.valueAt(vGroupes->currentSourceRow(), qGroupes.fieldIndex("nom")).toString();
    GenerateDocuments(GroupDocumentRequest(t, {id, name}, DocumentsFolder()));
}

void TFListeGroupesOeuvres::GenMultiDoc(int iddocumenttemplate)
{
    const int id = currentGroup();
    if (id < 0)
        return;
    const DocumentTemplate t = DocumentTemplateById(DM->PgConnection1, iddocumenttemplate);
    const DocumentRequest r = WorksOfGroupDocumentsRequest(DM->PgConnection1, t, id, DocumentsFolder());
    // A request without jobs, such as one for a group with no works, is not sent to the generator.
    if (!r.jobs.isEmpty())
        GenerateDocuments(r);
}

// Walks the rows as the grid shows them, so groups hidden by the filter get no document and the
// others follow the order on screen. sourceRowAt turns each position into the data set row that
// the key and name are read from.
void TFListeGroupesOeuvres::GenOneDocPerGroup(int iddocumenttemplate)
{
    if (!qGroupes.isActive() || vGroupes->rowCount() == 0)
        return;
    const DocumentTemplate t = DocumentTemplateById(DM->PgConnection1, iddocumenttemplate);
    const int idCol = qGroupes.fieldIndex("idgroupe"), nameCol = qGroupes.fieldIndex("nom");
    QList<GroupDocumentObject> groups;
    for (int position = 0; position < vGroupes->rowCount(); ++position) {
        const int row = vGroupes->sourceRowAt(position);
        if (row < 0) // a group caption row when the grid is grouped
            continue;
        groups << GroupDocumentObject{intOf(qGroupes.valueAt(row, idCol)), qGroupes.valueAt(row, nameCol).toString()};
    }
    GenerateDocuments(GroupsDocumentsRequest(t, groups, DocumentsFolder()));
}

void TFListeGroupesOeuvres::GenOneDocPerTag(int iddocumenttemplate)
{
    // the entries of all groups, of the latest and of the untagged ones are no tag
    const int id = currentTag();
    if (id <= 0)
        return;
    const DocumentTemplate t = DocumentTemplateById(DM->PgConnection1, iddocumenttemplate);
    GenerateDocuments(TagDocumentRequest(DM->PgConnection1, t, {id, qTags.text("name")}, DocumentsFolder()));
}

} // namespace vesk
