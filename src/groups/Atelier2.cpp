/*
 * Shows one row of the groupes table as a sheet with side panels and a row of tiles that switch
 * between pages. OpenGroupSheet builds the sheet; its constructor lays out the widgets, opens
 * qGroupe and the lookups, then binds the combos, and the first show counts the works and opens
 * the works page. Other pages are created when their tile is first activated and kept in m_pages.
 * The bound fields write into qGroupe, and closing goes through closeQuery, which posts, cancels
 * or deletes that row, before formClose stores the placement. Database work started by the user
 * mostly runs inside RunGuarded, whose false result means the step failed.
 */
#include "Atelier2.h"

#include "GroupsUi.h"
#include "frameFicheGroupeDisque.h"
#include "frameFicheGroupeFilm.h"
#include "frameFicheGroupeOeuvresDuGroupe.h"
#include "frameFicheGroupeTags.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/LookupCombo.h"
#include "platform/grid/PageKit.h"
#include "platform/i18n/Translations.h"
#include "platform/ui/ImageList.h"
#include "shell/DataModule.h"
#include "shell/FormHost.h"
#include "shell/FormLanguage.h"
#include "shell/Prompter.h"
#include "shell/Utils.h"
#include "shell/Utils_Registry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBox>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace Atelier2 {
VESK_RESOURCESTRING(Atelier2, Caption_Sheet, "Fiche groupe / Atelier de réparation de catalogues");
// The bracketed words name the buttons, and closeQuery maps each answer to the effect promised
// here: Yes deletes, No keeps, Ignore makes permanent, Cancel stays open. Change the text and that
// mapping together.
VESK_RESOURCESTRING(
    Atelier2, Ask_TemporaryGroup,
    "Ceci est un groupe temporaire. Il est prévu qu'il s'autodétruise lorsque vous fermez cette fenêtre. "
    "Voulez-vous :\r\n[Oui] : le supprimer\r\n[Non] : le conserver\r\n"
    "[Ignorer] : le conserver et le rendre permanent\r\n[Annuler] : ne pas fermer la fenêtre");
VESK_RESOURCESTRING(Atelier2, Cap_AssignIsrc, "Attribuer des codes ISRC");
VESK_RESOURCESTRING(Atelier2, Msg_NoWorksForIsrc,
                    "Le groupe ne contient aucune œuvre : aucun code ISRC n'a été attribué.");
VESK_RESOURCESTRING(Atelier2, Msg_AllWorksHaveIsrc,
                    "Chaque œuvre du groupe a déjà son code ISRC : aucun code n'a été ajouté.");
// The %s receives the number already turned into text, see BAttribuerCodesIsrcClick.
VESK_RESOURCESTRING(Atelier2, Msg_IsrcAdded, "%s code(s) ISRC attribué(s).");
VESK_RESOURCESTRING(Atelier2, askSaveGroup, "Ce groupe n'est pas enregistré. \r\nEnregistrer la fiche ?");
VESK_RESOURCESTRING(Atelier2, hint_ViewContract, "Voir le contrat");
VESK_RESOURCESTRING(Atelier2, Cap_PanelGeneral, "Généralités");
VESK_RESOURCESTRING(Atelier2, Cap_PanelLogs, "Journal des actions");
VESK_RESOURCESTRING(Atelier2, hint_RefreshContractsList, "Actualiser la liste des contrats");
VESK_RESOURCESTRING(Atelier2, Hint_Condition,
                    "Séparer les n° d'AD par des virgules. Valeurs possibles : IDAD= IDSOC= ALL DISQUE= DONOTEXPORT");
VESK_RESOURCESTRING(Atelier2, Hint_UnlockCondition, "(dés)activer la saisie de la condition de groupe dynamique");
VESK_RESOURCESTRING(Atelier2, Text_IsrcNote,
                    "Seules les oeuvres liées à une société et ne disposant pas déjà d'un code ISRC s'en verront "
                    "attribuer un. Le préfixe est à régler dans Configuration/sociétés");
// Kept for the key table; shown by no window yet.
VESK_RESOURCESTRING(Atelier2, ask_CloseTempGroup, "Fermer le groupe temporaire ?");
VESK_RESOURCESTRING(Atelier2, askDetacherCetteOeuvre, "Détacher cette/ces oeuvre(s) du groupe ?");
VESK_RESOURCESTRING(Atelier2, Err_YouMustSelectExactlyTwoShareholders,
                    "Vous devez sélectionner exactement deux ayants droit");
VESK_RESOURCESTRING(Atelier2, ErrNoGroupName, "Le groupe n'a pas de nom");
VESK_RESOURCESTRING(Atelier2, hint_CollapseAll, "Replier toutes les œuvres");
VESK_RESOURCESTRING(Atelier2, hint_CreateContractFromWork, "Créer un contrat à partir de l'oeuvre");
VESK_RESOURCESTRING(Atelier2, hint_ExpandAll, "Déployer toutes les œuvres");
VESK_RESOURCESTRING(Atelier2, hint_FilterWorksList, "Filtrer la liste des œuvres");
VESK_RESOURCESTRING(Atelier2, Msg_AddTag, "Ajouter le tag");
VESK_RESOURCESTRING(Atelier2, Msg_DoubleClicktoEditWorks, "Double-cliquez pour modifier les œuvres");
VESK_RESOURCESTRING(Atelier2, Msg_NbWorks, "%d œuvre(s)");
VESK_RESOURCESTRING(Atelier2, msg_SemiAutomaticChainDone, "Chaîne semi-automatique terminée");
VESK_RESOURCESTRING(Atelier2, Msg_SetCompanyTo, "Mettre la société à");
VESK_RESOURCESTRING(Atelier2, Msg_SetContractDateTo, "Mettre la date de contrat à");
VESK_RESOURCESTRING(Atelier2, Msg_SetNatSACEM, "Mettre la nationalité SACEM à");
VESK_RESOURCESTRING(Atelier2, Msg_SetRegdateTo, "Mettre la date de dépôt à");
VESK_RESOURCESTRING(Atelier2, Msg_SetTerritoryTo, "Mettre le territoire à");
VESK_RESOURCESTRING(Atelier2, Msg_TitleShareholderRole, "Rôle de l'ayant droit");
VESK_RESOURCESTRING(Atelier2, str_DeletingChains, "Suppression des chaînes...");
VESK_RESOURCESTRING(Atelier2, str_TempGroup, "Groupe temporaire");
VESK_RESOURCESTRING(Atelier2, StrDragWorksHere, "Faites glisser des œuvres ici");
VESK_RESOURCESTRING(Atelier2, StrOeuvresRattachees, "Œuvres rattachées");
VESK_RESOURCESTRING(Atelier2, StrPensezADedoublonner, "Pensez à dédoublonner");
VESK_RESOURCESTRING(Atelier2, StrSelectExactly2works, "Sélectionnez exactement deux œuvres");
} // namespace Atelier2

using namespace Atelier2;

TGroupSheetPage::~TGroupSheetPage() = default;

namespace {

// Builds a display column bound to a field by name. The field must match one declared in the data
// set the grid reads, as the ISRC columns match those of vCodesISRC.
grid::GridColumn column(const QString& field, const QString& caption, int width = 100)
{
    grid::GridColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    c.readOnly = true;
    return c;
}

// Gives a row its starting values when the first entry is typed in a sheet that has no group. It
// is handed to the bindings in buildWindow, so it runs before the row has ever been saved. The
// creator stays unset when there is no data module.
void initNewGroupRow(db::DataSet& ds)
{
    ds.setValue("idtypegroupe", 1);
    ds.setValue("istemporary", false);
    ds.setValue("created", QDateTime::currentDateTime());
    if (DM)
        ds.setValue("creator", DM->DBUser);
}

} // namespace

// DM must exist before a sheet is made, since the initialiser list already takes its connection.
// The order in the body matters too: SQL and parameters first, then the widgets, then opening the
// data, and last whatever reads both.
TFAtelierCatalogue::TFAtelierCatalogue(int AIdGroupe, QWidget* parent)
    : QWidget(parent), IdGroupe(AIdGroupe), qGroupe(DM->PgConnection1), q1(DM->PgConnection1),
      qTypesGroupes(DM->PgConnection1), qContrats(DM->PgConnection1)
{
    setObjectName(QStringLiteral("FAtelierCatalogue"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption_Sheet.text());
    qGroupe.setSql(QStringLiteral("SELECT * FROM groupes WHERE idgroupe=:idgroupe"));
    // Names the table and key that edits are written back to; idgroupe identifies the row.
    qGroupe.setUpdateTable(QStringLiteral("groupes"), {QStringLiteral("idgroupe")});
    qGroupe.setParam("idgroupe", IdGroupe);
    qTypesGroupes.setSql(QStringLiteral("SELECT idtypegroupe, nom FROM typesgroupes ORDER BY nom"));
    // Without a codezp the dash goes too, because ' - ' || NULL is NULL and COALESCE turns it into
    // an empty text. Label A with codezp B and etage C reads "A - B [C]", and "A [C]" when codezp
    // is null. The sort uses the same expression without the bracketed part.
    qContrats.setSql(QStringLiteral(
        "SELECT idcontrat, libelle || COALESCE(' - ' || codezp, '') || ' [' || etage || ']' AS nomcontrat "
        "FROM contrats WHERE idtypecontrat=1 ORDER BY libelle || COALESCE(' - ' || codezp, '')"));
    // The fields of this in-memory table are declared before open(), and appendRow in
    // showIsrcTable gives its values in this same order.
    vCodesISRC.addField(QStringLiteral("idsociete"), db::FieldType::Integer);
    vCodesISRC.addField(QStringLiteral("prefix"), db::FieldType::String, 20);
    vCodesISRC.addField(QStringLiteral("code"), db::FieldType::String, 20);
    vCodesISRC.addField(QStringLiteral("serial"), db::FieldType::Integer);

    // Has to come before fillIsrcTable, which uses the ISRC grid and button, and before the signal
    // handlers below, which use frmTags and the caption widgets.
    buildWindow();
    vCodesISRC.open();
    fillIsrcTable();

    // The record, its lookups and its tags.
    qGroupe.open();
    // Connected after qGroupe.open(), so the opening itself does not reach these handlers; that is
    // why setGroup and UpdateCaption are called once by hand further down.
    connect(&qGroupe, &db::DataSet::currentRowChanged, this, [this] { frmTags->setGroup(IdGroupe); });
    connect(&qGroupe, &db::DataSet::stateChanged, this, [this] { UpdateCaption(); });
    qContrats.open();
    qTypesGroupes.open();
    // The combos are bound here and not in buildWindow because their lookup queries are open by
    // now.
    cbTypeGroupe->setSource(&qTypesGroupes, QStringLiteral("idtypegroupe"), {QStringLiteral("nom")});
    cbTypeGroupe->setDropDownRows(20);
    cbTypeGroupe->bindField(&qGroupe, QStringLiteral("idtypegroupe"));
    cbContrat->setSource(&qContrats, QStringLiteral("idcontrat"), {QStringLiteral("nomcontrat")});
    cbContrat->setDropDownRows(30);
    cbContrat->bindField(&qGroupe, QStringLiteral("idcontrat"));
    kit::reporting(cbTypeGroupe);
    kit::reporting(cbContrat);
    frmTags->setGroup(IdGroupe);
    UpdateCaption();

    // Stored values when nothing was stored, then the stored ones.
    m_stored.insert(QStringLiteral("ActiveTemplateOeu"), QStringLiteral("default"));
    m_stored.insert(QStringLiteral("ActiveTemplateActors"), QStringLiteral("copyright"));
    restorePlacement();
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] { languageChanged(); });
}

// Members are destroyed before the QWidget base deletes the child widgets, so vCodesISRC would be
// gone while vISRC still pointed at it. Detaching the grid first breaks that link.
TFAtelierCatalogue::~TFAtelierCatalogue()
{
    // The grids read the data sets until they go.
    vISRC->setDataSet(nullptr);
}

// Creates every widget of the sheet and binds the fields to qGroupe, which is not open yet. The
// panels come first because the binding loops at the end use edits made by buildGeneral.
void TFAtelierCatalogue::buildWindow()
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    ENom = new grid::DbEdit(this);
    ENom->setObjectName(QStringLiteral("ENom"));
    ENbOeuvres = new QLineEdit(this);
    ENbOeuvres->setReadOnly(true);
    ENbOeuvres->setMaximumWidth(80);
    lIdGroupe = new QLabel(this);
    lIdGroupe->setObjectName(QStringLiteral("lIdGroupe"));
    auto* nameLabel = new QLabel(QStringLiteral("Nom du groupe"), this);
    nameLabel->setObjectName(QStringLiteral("lNom"));
    top->addWidget(nameLabel);
    top->addWidget(ENom, 1);
    auto* countLabel = new QLabel(QStringLiteral("Nb œuvres"), this);
    countLabel->setObjectName(QStringLiteral("lNbOeuvres"));
    top->addWidget(countLabel);
    top->addWidget(ENbOeuvres);
    top->addWidget(lIdGroupe);
    v->addLayout(top);

    auto* split = new QSplitter(this);
    panels = new QToolBox(split);
    panels->setObjectName(QStringLiteral("panels"));
    panels->setMinimumWidth(300);
    // This panel must stay at index 0: languageChanged renames it by that number.
    panels->addItem(buildGeneral(), Cap_PanelGeneral.text());
    frmTags = new TfrmFicheGroupeTags(DM->PgConnection1, panels);
    panels->addItem(frmTags, QStringLiteral("Tags"));
    panels->addItem(buildIsrc(), QStringLiteral("ISRC"));
    mLogs = new QPlainTextEdit(panels);
    mLogs->setObjectName(QStringLiteral("mLogs"));
    mLogs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    panels->addItem(mLogs, Cap_PanelLogs.text());

    auto* right = new QWidget(split);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    m_tileGroup = new QButtonGroup(this);
    m_tileGroup->setExclusive(true);
    // Row order must follow the tile constants, because the loop index becomes the button id, the
    // position in m_tiles and the key in m_pages. A row moved here alone would open another tile's
    // page.
    const struct {
        const char* caption;
        const char* name;
        bool large;
    } defs[TileCount] = {{"Œuvres du groupe", "tbiOeuvresDuGroupe", true},
                         {"Acteurs du groupe", "tbiActeurDuGroupe", true},
                         {"Atelier", "tbiAtelier", true},
                         {"Film", "tbiFilm", false},
                         {"Recueil", "tbiRecueil", false},
                         {"Disque", "tbiDisque", false}};
    for (int t = 0; t < TileCount; ++t) {
        auto* b = new QToolButton(right);
        b->setText(QString::fromUtf8(defs[t].caption));
        b->setObjectName(QString::fromLatin1(defs[t].name));
        b->setCheckable(true);
        b->setMinimumHeight(40);
        b->setMinimumWidth(defs[t].large ? 180 : 90);
        m_tileGroup->addButton(b, t);
        tiles->addWidget(b);
        m_tiles << b;
    }
    tiles->addStretch();
    // Has no page in createPage, so the tile cannot be chosen.
    m_tiles[TileSongbook]->setEnabled(false);
    // These two pages are made from classes registered by name. When a class is not registered the
    // tile is greyed out, and ActivateTile refuses it as well.
    m_tiles[TileHolders]->setEnabled(FormClassRegistered(HoldersPageClass));
    m_tiles[TileWorkshop]->setEnabled(FormClassRegistered(WorkshopPageClass));
    // idClicked comes from a click and not from setChecked, so the setChecked call inside
    // ActivateTile does not call it again.
    connect(m_tileGroup, &QButtonGroup::idClicked, this, [this](int t) { ActivateTile(t); });
    rv->addLayout(tiles);
    m_stack = new QStackedWidget(right);
    rv->addWidget(m_stack, 1);
    split->addWidget(panels);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    v->addWidget(split, 1);

    // A first value typed in a sheet without a group makes a new one.
    for (auto [e, field, width] : {std::tuple{ENom, "nom", 250}, std::tuple{ECodeComptable, "codecomptable1", 50},
                                   std::tuple{ENotes, "tags", 250}, std::tuple{ECondition, "dynamiccondition", 250}}) {
        e->bindField(&qGroupe, QLatin1String(field));
        e->setMaxLength(width);
        e->binding()->insertWhenEmpty(initNewGroupRow);
        connect(e, &grid::DbEdit::editFailed, this, &kit::showEditError);
    }
    ckTemporary->bindField(&qGroupe, QStringLiteral("istemporary"));
    ckTemporary->binding()->insertWhenEmpty(initNewGroupRow);
    connect(ckTemporary, &grid::DbCheckBox::editFailed, this, &kit::showEditError);
    // Filled by the import or by initNewGroupRow and not by hand, so these are bound for display
    // and locked.
    for (auto [e, field] :
         {std::pair{EIdImport, "idimport"}, std::pair{ECreated, "created"}, std::pair{ECreator, "creator"}}) {
        e->setReadOnly(true);
        e->bindField(&qGroupe, QLatin1String(field));
    }
    ECreated->setDisplay([](const QVariant& v) { return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")); });
    // A typed name shows in the window title as soon as it is written to the row, before any save.
    connect(ENom->binding(), &grid::FieldBinding::written, this, [this] { UpdateCaption(); });
    // Hangs on the binding's write and not on the click, so the new value is already in qGroupe
    // when ckTemporaryClick posts it.
    connect(ckTemporary->binding(), &grid::FieldBinding::written, this,
            [this] { RunGuarded([this] { ckTemporaryClick(); }); });
}

// Makes the general panel and returns it without a parent; the tool box takes it over in
// buildWindow. Nothing is bound to data here: the edits are bound at the end of buildWindow and
// the combos in the constructor.
QWidget* TFAtelierCatalogue::buildGeneral()
{
    auto* w = new QWidget;
    auto* f = new QFormLayout(w);
    cbTypeGroupe = new grid::LookupCombo(w);
    cbTypeGroupe->setObjectName(QStringLiteral("cbTypeGroupe"));
    ECodeComptable = new grid::DbEdit(w);
    ENotes = new grid::DbEdit(w);
    cbContrat = new grid::LookupCombo(w);
    cbContrat->setObjectName(QStringLiteral("cbContrat"));
    bVoirContrat = new QToolButton(w);
    bVoirContrat->setIcon(ui::ImageList::general().icon(ui::ImageList::View));
    bVoirContrat->setToolTip(hint_ViewContract.text());
    bRefreshContrats = new QToolButton(w);
    bRefreshContrats->setIcon(ui::ImageList::general().icon(ui::ImageList::Refresh));
    bRefreshContrats->setToolTip(hint_RefreshContractsList.text());
    auto* contract = new QHBoxLayout;
    contract->addWidget(cbContrat, 1);
    contract->addWidget(bVoirContrat);
    contract->addWidget(bRefreshContrats);
    ECondition = new grid::DbEdit(w);
    ECondition->setObjectName(QStringLiteral("ECondition"));
    ECondition->setToolTip(Hint_Condition.text());
    // Locked at first, in step with bDynamicCondition, which starts unchecked;
    // bDynamicConditionClick keeps the two together.
    ECondition->setReadOnly(true);
    bDynamicCondition = new QToolButton(w);
    bDynamicCondition->setObjectName(QStringLiteral("bDynamicCondition"));
    bDynamicCondition->setCheckable(true);
    bDynamicCondition->setIcon(ui::ImageList::general().icon(ui::ImageList::Edit));
    bDynamicCondition->setToolTip(Hint_UnlockCondition.text());
    auto* condition = new QHBoxLayout;
    condition->addWidget(ECondition, 1);
    condition->addWidget(bDynamicCondition);
    ckTemporary = new grid::DbCheckBox(QStringLiteral("Temporaire"), w);
    ckTemporary->setObjectName(QStringLiteral("ckTemporary"));
    ckTemporary->setToolTip(QStringLiteral("Permanent / Temporaire"));
    EIdImport = new grid::DbEdit(w);
    ECreated = new grid::DbEdit(w);
    ECreator = new grid::DbEdit(w);
    auto* created = new QHBoxLayout;
    created->addWidget(ECreated, 1);
    auto* by = new QLabel(QStringLiteral("par"), w);
    by->setObjectName(QStringLiteral("lCreator"));
    created->addWidget(by);
    created->addWidget(ECreator, 1);
    BExportCatalogue = new QPushButton(QStringLiteral("Exporter le catalogue"), w);
    BExportCatalogue->setObjectName(QStringLiteral("BExportCatalogue"));
    // Greyed out when no export window is registered under this name, since BExportCatalogueClick
    // could create nothing.
    BExportCatalogue->setEnabled(FormClassRegistered(CatalogueExportClass));
    // Named labels: their captions follow the interface language.
    auto label = [w](const char* name, const QString& caption) {
        auto* l = new QLabel(caption, w);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    f->addRow(label("lTypeGroupe", QStringLiteral("Type de groupe")), cbTypeGroupe);
    f->addRow(label("lCodeComptable", QStringLiteral("Code comptable")), ECodeComptable);
    f->addRow(label("lNotes", QStringLiteral("Notes")), ENotes);
    f->addRow(label("lContrat", QStringLiteral("Contrat")), contract);
    f->addRow(label("lCondition", QStringLiteral("Condition")), condition);
    f->addRow(QString(), ckTemporary);
    f->addRow(label("lIdImport", QStringLiteral("N° import")), EIdImport);
    f->addRow(label("lCreated", QStringLiteral("Créé le")), created);
    f->addRow(QString(), BExportCatalogue);

    connect(bDynamicCondition, &QToolButton::clicked, this, [this] { bDynamicConditionClick(); });
    connect(bVoirContrat, &QToolButton::clicked, this, [this] { RunGuarded([this] { bVoirContratClick(); }); });
    // Reads the contracts again so that one created while the sheet is open can be picked.
    connect(bRefreshContrats, &QToolButton::clicked, this, [this] { RunGuarded([this] { qContrats.refresh(); }); });
    connect(BExportCatalogue, &QPushButton::clicked, this, [this] { RunGuarded([this] { BExportCatalogueClick(); }); });
    return w;
}

// Makes the ISRC panel. The grid has no data set and the button no final state until fillIsrcTable
// runs from the constructor.
QWidget* TFAtelierCatalogue::buildIsrc()
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    auto* note = new QLabel(Text_IsrcNote.text(), w);
    note->setWordWrap(true);
    v->addWidget(note);
    vISRC = new grid::DataGrid(w);
    vISRC->setObjectName(QStringLiteral("vISRC"));
    // The rows are a view of isrcTable, rebuilt by showIsrcTable, so an edit in the grid would
    // have nowhere to go.
    vISRC->setReadOnly(true);
    vISRC->setColumns({column(QStringLiteral("idsociete"), QStringLiteral("idSociete"), 70),
                       column(QStringLiteral("prefix"), QStringLiteral("Prefix")),
                       column(QStringLiteral("code"), QStringLiteral("MaxCode")),
                       column(QStringLiteral("serial"), QStringLiteral("Serial"), 60)});
    v->addWidget(vISRC, 1);
    BAttribuerCodesIsrc = new QPushButton(QStringLiteral("Attribuer des codes ISRC"), w);
    BAttribuerCodesIsrc->setObjectName(QStringLiteral("BAttribuerCodesIsrc"));
    v->addWidget(BAttribuerCodesIsrc);
    connect(BAttribuerCodesIsrc, &QPushButton::clicked, this, [this] { BAttribuerCodesIsrcClick(); });
    return w;
}

// --- ISRC ------------------------------------------------------------------------

void TFAtelierCatalogue::fillIsrcTable()
{
    // Reads the prefixes for this group and the current year into isrcTable, which then decides
    // whether the button works, fills the grid and is passed on to AssignIsrcCodes.
    isrcTable = ReadIsrcPrefixes(DM->PgConnection1, IdGroupe, QDate::currentDate().year());
    BAttribuerCodesIsrc->setEnabled(IsrcAssignmentAllowed(isrcTable));
    showIsrcTable();
}

// Copies isrcTable into the data set behind the grid. The grid is detached during the rebuild so
// that it does not follow the table while rows vanish and reappear, and attached again once the
// cursor is on the first row.
void TFAtelierCatalogue::showIsrcTable()
{
    vISRC->setDataSet(nullptr);
    vCodesISRC.clear();
    // An empty code goes in as null, so the grid has no value there rather than an empty text.
    for (const IsrcPrefix& p : std::as_const(isrcTable))
        vCodesISRC.appendRow({p.idsociete, p.prefix, p.code.isEmpty() ? QVariant() : QVariant(p.code), p.serial});
    vCodesISRC.first();
    vISRC->setDataSet(&vCodesISRC);
}

// Assigns the codes, refreshes the grid, logs the number and then tells the user which of three
// outcomes occurred. The assignment and the final message are guarded separately, so a failure in
// the second does not undo the log line.
void TFAtelierCatalogue::BAttribuerCodesIsrcClick()
{
    int added = 0;
    const bool done = RunGuarded([&] {
        // Lives until the end of this block, so the wait cursor is gone before any message
        // appears.
        WaitCursor wait;
        added = AssignIsrcCodes(DM->PgConnection1, IdGroupe, isrcTable, QDate::currentDate().year());
    });
    // Placed before the test on done, so the grid shows isrcTable as it stands after a failed run
    // too.
    showIsrcTable();
    if (!done)
        return;
    Log(Msg_CodesAdded.format({QString::number(added)}));
    // the log may be out of sight: the outcome in a word
    RunGuarded([&] {
        // A count of 0 alone is ambiguous: the group may be empty, or no work needed a code. This
        // query tells the two apart.
        const bool hasWorks =
            DM->PgConnection1
                .exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM oegroupes WHERE idgroupe = $1::integer)"),
                      {db::toWire(IdGroupe)})
                .value(0, 0)
                .toBool();
        // With no works the first message appears; with works and added at 0, the second; with
        // added at 3, a notification saying 3 instead of a message box.
        if (!hasWorks)
            ShowMessage(Msg_NoWorksForIsrc.text(), MessageKind::Information, Cap_AssignIsrc);
        else if (added == 0)
            ShowMessage(Msg_AllWorksHaveIsrc.text(), MessageKind::Information, Cap_AssignIsrc);
        else
            Prompter::current().notify(Cap_AssignIsrc, Msg_IsrcAdded.format({QString::number(added)}));
    });
}

// --- general data ------------------------------------------------------------------

void TFAtelierCatalogue::bDynamicConditionClick()
{
    // A pressed button means editable. Releasing it locks the field again but leaves the text
    // typed so far.
    ECondition->setReadOnly(!bDynamicCondition->isChecked());
}

void TFAtelierCatalogue::ckTemporaryClick()
{
    // The switch is saved at once (with whatever else was typed).
    if (qGroupe.isEditing())
        qGroupe.post();
}

void TFAtelierCatalogue::bVoirContratClick()
{
    // A closed query, a sheet without a row and a group without a contract all end here with
    // nothing opened.
    if (qGroupe.isActive() && !qGroupe.isEmpty() && !qGroupe.isNull("idcontrat"))
        OpenRecordByKey(QStringLiteral("idcontrat"), qGroupe.value("idcontrat"));
}

void TFAtelierCatalogue::BExportCatalogueClick()
{
    // The window is created from its registered name and is null when that fails, in which case
    // there is nothing to show.
    QWidget* w = CreateForm(CatalogueExportClass);
    if (!w)
        return;
    FormHost::current().addForm(w);
    // Called by name because the concrete class is not known here. The export window must offer an
    // invokable SelectGroup taking one int; if it is renamed, the code still compiles but the
    // group is no longer selected.
    QMetaObject::invokeMethod(w, "SelectGroup", Q_ARG(int, IdGroupe));
}

void TFAtelierCatalogue::Log(const QString& line)
{
    mLogs->appendPlainText(line);
}

// Packs the sheet's current list choice into one value for the works query.
WorksFilter TFAtelierCatalogue::worksFilter() const
{
    WorksFilter f;
    f.key = whichlist_oeu;
    f.holderId = whichlist_oeu_id;
    f.queryBotCte = whichlist_querybotcte;
    // The sender is passed on when the chosen list has a feedback column; for other lists
    // f.feedback keeps its default.
    if (!FeedbackColumn(whichlist_oeu).isEmpty())
        f.feedback = whichlist_sender;
    return f;
}

void TFAtelierCatalogue::CountWorks()
{
    // A row still being inserted is not stored and can have no works yet, so it is treated like a
    // missing one.
    const bool has = qGroupe.isActive() && !qGroupe.isEmpty() && qGroupe.state() != db::DataSet::State::Insert;
    // A null key stands for no group. The result is kept in nbWorksInGroup, which UpdateCaption
    // merely displays, so the count has to be taken first.
    nbWorksInGroup = CountWorksInGroup(DM->PgConnection1, has ? qGroupe.value("idgroupe") : QVariant());
}

// Refreshes the title, the number of works and the group number from what is already in memory. It
// runs on every state change of qGroupe and so does not query the count again.
void TFAtelierCatalogue::UpdateCaption()
{
    // A closed or empty query counts as inserting as well: name and number of works are then
    // blank, while lIdGroupe still shows the number the sheet was opened with.
    const bool inserting = !qGroupe.isActive() || qGroupe.state() == db::DataSet::State::Insert || qGroupe.isEmpty();
    const QString name = inserting ? QString() : qGroupe.text("nom");
    setWindowTitle(GroupSheetCaption(inserting, IdGroupe, name));
    ENbOeuvres->setText(inserting ? QString() : QString::number(nbWorksInGroup));
    lIdGroupe->setText(QString::number(IdGroupe));
}

// --- pages -----------------------------------------------------------------------

QAbstractButton* TFAtelierCatalogue::tile(int t) const
{
    // Gives null for an index outside the list, where m_tiles[t] would be an error.
    return m_tiles.value(t);
}

// Gives -1 while no tile is checked, as before the first show.
int TFAtelierCatalogue::activeTile() const
{
    return m_tileGroup->checkedId();
}

// Null until the works page has been created, so callers test the result.
TfrmFicheGroupeOeuvresDuGroupe* TFAtelierCatalogue::worksPage() const
{
    return qobject_cast<TfrmFicheGroupeOeuvresDuGroupe*>(m_pages.value(TileWorks));
}

// Builds the page of one tile and records it in m_pages. It returns null for a tile without a page
// or a class that could not be created; nothing is recorded then, so a later activation tries
// again.
QWidget* TFAtelierCatalogue::createPage(int t)
{
    QWidget* p = nullptr;
    switch (t) {
    case TileWorks: p = new TfrmFicheGroupeOeuvresDuGroupe(this, m_stack); break;
    case TileHolders: p = CreateForm(HoldersPageClass); break;
    case TileWorkshop: p = CreateForm(WorkshopPageClass); break;
    case TileFilm: p = new TfrmFicheGroupeFilm(m_stack); break;
    case TileDisc: p = new TfrmFicheGroupeDisque(m_stack); break;
    default: break;
    }
    if (p) {
        // A registered form may have been made as a window of its own; plain widget flags let it
        // sit inside the stack.
        p->setWindowFlags(Qt::Widget);
        m_stack->addWidget(p);
        m_pages.insert(t, p);
        // The sheet's own pages are built when first shown, after the window
        // took its captions: they take theirs now (a registered page follows
        // the language on its own).
        const bool ownPage = t == TileWorks || t == TileFilm || t == TileDisc;
        const i18n::Translations& tr = i18n::Translations::instance();
        // The captions in the source are already in the default language, so the pass over the
        // sheet is needed for other languages alone.
        if (ownPage && tr.language() != i18n::Translations::defaultLanguage())
            TranslateFormCaptions(this);
    }
    return p;
}

// Tells a page that it is now in front. The sheet's own pages are tried by their class first; a
// registered page is reached through the TGroupSheetPage interface. A null page fails all the
// casts and nothing happens.
void TFAtelierCatalogue::enterPage(int t)
{
    QWidget* p = m_pages.value(t);
    if (auto* works = qobject_cast<TfrmFicheGroupeOeuvresDuGroupe*>(p))
        works->FrameEnter();
    else if (auto* film = qobject_cast<TfrmFicheGroupeFilm*>(p))
        film->FrameEnter(this);
    else if (auto* disc = qobject_cast<TfrmFicheGroupeDisque*>(p))
        disc->FrameEnter(this);
    else if (auto* other = dynamic_cast<TGroupSheetPage*>(p))
        other->FrameEnter(this);
}

// Common way in for clicks, the first show and RefreshWorksList. It creates the page if needed,
// brings it forward and lets it load, in that order, so the page is visible when enterPage runs.
void TFAtelierCatalogue::ActivateTile(int t)
{
    // The range test must come first, as m_tiles[t] is read right after it. The disabled test
    // matters for calls from code, since a greyed tile cannot be clicked.
    if (t < 0 || t >= TileCount || !m_tiles[t]->isEnabled())
        return;
    m_tiles[t]->setChecked(true);
    QWidget* p = m_pages.value(t);
    if (!p)
        p = createPage(t);
    if (!p)
        return;
    m_stack->setCurrentWidget(p);
    // Runs on each activation and not just the first, so a page that was kept gets the chance to
    // catch up with changes.
    RunGuarded([&] { enterPage(t); });
}

// For use after the group's works have changed: reload the list if its page exists, bring that
// page forward, then count again and show the new number.
void TFAtelierCatalogue::RefreshWorksList()
{
    if (TfrmFicheGroupeOeuvresDuGroupe* works = worksPage())
        RunGuarded([works] { works->aRefreshWorksListExecute(); });
    ActivateTile(TileWorks);
    // The order counts: UpdateCaption shows the number CountWorks has just stored.
    RunGuarded([this] {
        CountWorks();
        UpdateCaption();
    });
}

void TFAtelierCatalogue::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the window reappears. Without this test it would jump back
    // to its stored position and to the works page every time.
    if (m_shown)
        return;
    // Set before the work below, so a show event arriving meanwhile does not start it twice. The
    // position is restored here and not in the constructor because the surrounding sub-window does
    // not exist until the host has added the sheet.
    m_shown = true;
    // Where the window was left, inside the main window's area.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        if (auto key = OpenRegistryKey(RegistryPrefix + u'\\' + objectName());
            key && key->contains(QStringLiteral("Left")))
            sub->move(key->value(QStringLiteral("Left")).toInt(), key->value(QStringLiteral("Top")).toInt());
    RunGuarded([this] {
        CountWorks();
        UpdateCaption();
    });
    ActivateTile(TileWorks);
    // Must follow ActivateTile, which creates the works page; before that worksPage() is null.
    if (TfrmFicheGroupeOeuvresDuGroupe* works = worksPage())
        works->frmSmartList1->grid()->view()->setFocus();
}

// Sets again the texts that this class took from its resource strings at build time, then passes
// the change on to the works and workshop pages if they have been built.
void TFAtelierCatalogue::languageChanged()
{
    // The log panel is looked up by its widget, so panels may be inserted before it.
    panels->setItemText(panels->indexOf(mLogs), Cap_PanelLogs.text());
    panels->setItemText(0, Cap_PanelGeneral.text());
    bVoirContrat->setToolTip(hint_ViewContract.text());
    bRefreshContrats->setToolTip(hint_RefreshContractsList.text());
    if (TfrmFicheGroupeOeuvresDuGroupe* works = worksPage())
        works->LanguageChanged();
    if (auto* workshop = dynamic_cast<TGroupSheetPage*>(m_pages.value(TileWorkshop)))
        workshop->LanguageChanged();
}

// --- placement ---------------------------------------------------------------------

void TFAtelierCatalogue::restorePlacement()
{
    // Restores the size alone; showEvent handles the position. Width stands for the pair, since
    // savePlacement writes both. With nothing stored the sheet opens at 1100 by 700.
    if (auto key = OpenRegistryKey(RegistryPrefix + u'\\' + objectName());
        key && key->contains(QStringLiteral("Width")))
        resize(key->value(QStringLiteral("Width")).toInt(), key->value(QStringLiteral("Height")).toInt());
    else
        resize(1100, 700);
    if (auto key = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\AtelierCatalogue")))
        for (const QString& name : {QStringLiteral("ActiveTemplateOeu"), QStringLiteral("ActiveTemplateActors")})
            if (key->contains(name))
                m_stored.insert(name, key->value(name).toString());
}

void TFAtelierCatalogue::savePlacement()
{
    // Takes the templates now in use from the works page. If that page was never built, m_stored
    // keeps what was read or preset and the same values are written back.
    if (TfrmFicheGroupeOeuvresDuGroupe* works = worksPage()) {
        m_stored.insert(QStringLiteral("ActiveTemplateOeu"), works->TemplateOeu);
        m_stored.insert(QStringLiteral("ActiveTemplateActors"), works->TemplateAct);
    }
    if (auto key = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\AtelierCatalogue")))
        for (auto it = m_stored.cbegin(); it != m_stored.cend(); ++it)
            key->setValue(it.key(), it.value());
    if (auto key = OpenRegistryKey(RegistryPrefix + u'\\' + objectName())) {
        // Inside the main window it is the sub-window that moves, and the sheet's own x and y are
        // relative to it. The size is taken from the sheet itself, because restorePlacement
        // applies it with resize() to the sheet.
        QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
        key->setValue(QStringLiteral("Height"), height());
        key->setValue(QStringLiteral("Width"), width());
        key->setValue(QStringLiteral("Left"), frame->x());
        key->setValue(QStringLiteral("Top"), frame->y());
    }
}

// --- closing ---------------------------------------------------------------------

bool TFAtelierCatalogue::closeQuery()
{
    // Decides whether the sheet may close and carries out what the user chose. The two questions
    // are passed as functions, so PlanGroupSheetClose can ask just the one that applies; it gets
    // the facts and returns the steps, and the database work is done below.
    const bool temporary = qGroupe.isActive() && !qGroupe.isEmpty() && qGroupe.value("istemporary").toBool();
    const GroupClosePlan plan = PlanGroupSheetClose(
        temporary, qGroupe.isEditing(),
        [] {
            switch (Ask(Ask_TemporaryGroup.text(), {Answer::Yes, Answer::No, Answer::Ignore, Answer::Cancel},
                        MessageKind::Warning, QStringLiteral("Groupe temporaire"))) {
            case Answer::Yes: return TemporaryGroupChoice::Delete;
            case Answer::No: return TemporaryGroupChoice::Keep;
            case Answer::Ignore: return TemporaryGroupChoice::MakePermanent;
            // Cancel lands here together with any other reply, so an unclear answer leaves the
            // window open and the group untouched.
            default: return TemporaryGroupChoice::StayOpen;
            }
        },
        [] {
            switch (Prompter::current().ask(askSaveGroup.text(), {Answer::Yes, Answer::No, Answer::Cancel},
                                            MessageKind::Warning)) {
            case Answer::Yes: return UnsavedChoice::Save;
            case Answer::No: return UnsavedChoice::Discard;
            default: return UnsavedChoice::StayOpen;
            }
        });
    if (!plan.close)
        return false;
    // A step that fails keeps the window open with what was typed.
    return RunGuarded([&] {
        // A false result from this block, as when a post is refused, travels back to closeEvent,
        // which then ignores the close.
        if (plan.deleteGroup) {
            // A new row was never stored, so cancelling it is the whole deletion.
            if (qGroupe.state() == db::DataSet::State::Insert)
                qGroupe.cancel();
            else {
                // Pending changes are dropped before the delete, since they belong to a row that
                // is about to go.
                if (qGroupe.isEditing())
                    qGroupe.cancel();
                // A sheet opened on a number that has no row leaves nothing to delete.
                if (!qGroupe.isEmpty())
                    qGroupe.deleteRecord();
            }
            DM->RefreshViewListeGroupesOeuvres();
        }
        if (plan.makePermanent) {
            // setValue needs the row in edit mode. If the user was already editing, that edit goes
            // on, and the post below saves the typed values along with the cleared flag.
            if (!qGroupe.isEditing())
                qGroupe.edit();
            qGroupe.setValue("istemporary", false);
            qGroupe.post();
        }
        if (plan.post) {
            qGroupe.post();
            // Brings the shared list of groups up to date with the saved values; the deletion
            // above does the same.
            DM->RefreshViewListeGroupesOeuvres();
        }
        if (plan.discard)
            qGroupe.cancel();
    });
}

// Last steps once closeQuery has agreed, while the pages still exist: savePlacement reads the
// templates from the works page.
void TFAtelierCatalogue::formClose()
{
    if (TfrmFicheGroupeOeuvresDuGroupe* works = worksPage()) {
        works->frmSmartList1->qList2().close();
        const int tp = works->ChainTreeChoice();
        // Zero or less means no choice worth keeping, and the stored default stays as it is. The
        // save is guarded so that a database error does not prevent savePlacement below.
        if (tp > 0)
            RunGuarded([tp] { SetSetting(DefaultThirdPartyToken(DM->WorkstationId), QString::number(tp)); });
    }
    savePlacement();
}

void TFAtelierCatalogue::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the sheet open, and nothing has been stored in the registry at that
    // point.
    if (!closeQuery()) {
        event->ignore();
        return;
    }
    formClose();
    // With WA_DeleteOnClose set in the constructor, accepting also destroys the sheet, so nothing
    // may use it afterwards.
    event->accept();
}

// Opens a sheet for a group and hands it to the form host. The result is null when the constructor
// fails, for instance on a query. The sheet deletes itself on closing, so a caller must neither
// delete it nor rely on the pointer later.
TFAtelierCatalogue* OpenGroupSheet(int idgroupe)
{
    TFAtelierCatalogue* sheet = nullptr;
    // The pointer is assigned after the constructor has finished, so a failure leaves it null and
    // no half-built sheet reaches the host.
    RunGuarded([&] { sheet = new TFAtelierCatalogue(idgroupe); });
    if (sheet)
        FormHost::current().addForm(sheet);
    return sheet;
}

} // namespace vesk
