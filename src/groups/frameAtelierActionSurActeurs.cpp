/*
 * Builds a workshop page that changes the holders of a group's works, and hands what the user
 * picked to the shared agreement functions. The constructor opens six lookup queries, builds the
 * widgets on them and connects the signals. FrameEnter must then supply the sheet, since both
 * Start buttons do nothing without it. A click gathers the widgets into a plain structure, has it
 * checked, asks for confirmation where needed, then runs on the group with the sheet's log. The
 * lookup boxes share queries, so a reopened query concerns several boxes at once.
 */
#include "frameAtelierActionSurActeurs.h"

#include "GroupsUi.h"
#include "WorkshopAgreements.h"

#include "platform/grid/DataSetModel.h"
#include "platform/grid/LookupCombo.h"
#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"
#include "shell/DataModule.h"
#include "shell/Prompter.h"
#include "shell/ShareTypes.h"
#include "shell/Utils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vesk {

using A = ShareholderAction;

namespace {
// Caption for the "nom" column of the lookup lists; captionNameColumn reapplies it when the
// language changes.
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Col_Name, "nom");
} // namespace

namespace {

// The lists' "nom" column under its caption in the interface language.
void captionNameColumn(grid::LookupCombo* c)
{
    // A box whose model is not a DataSetModel is skipped, because only that type takes column
    // captions here.
    if (auto* m = qobject_cast<grid::DataSetModel*>(c->model()))
        m->setColumnCaption(QStringLiteral("nom"), Col_Name);
}

// Makes a lookup box on a query that the page owns; several boxes may be given the same one. The
// key names the column that keyValue returns, and the fields are the columns shown. The header is
// shown only from two columns up, and a dropWidth of 0 leaves the drop-down at its own width.
grid::LookupCombo* lookup(QWidget* parent, const char* name, db::DataSet* list, const QString& key,
                          const QStringList& fields, int dropWidth = 0)
{
    auto* c = new grid::LookupCombo(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setSource(list, key, fields);
    captionNameColumn(c);
    c->setHeaderVisible(fields.size() > 1);
    if (dropWidth > 0)
        c->setDropDownWidth(dropWidth);
    c->setMinimumWidth(180);
    return c;
}

// Two-way choice used for the SQL labels: "fr" gives the French ones, and any other language falls
// to the second set, such as libelle_en.
bool french()
{
    return i18n::Translations::instance().language() == u"fr";
}

// The three states of a controlled toggle.
void showControlledState(QCheckBox* box, const QString& on, const QString& off)
{
    switch (box->checkState()) {
    case Qt::Checked: box->setText(on); break;
    case Qt::Unchecked: box->setText(off); break;
    default: box->setText(QStringLiteral("?")); break;
    }
}

} // namespace

// DM must exist before the page is made, because the queries bind to its connection in the
// initialiser list. The order of the body matters: queries first, then the widgets that use them,
// then the connections, and last the starting states, so that these pass through the connected
// handlers.
TfrmAtelierActionSurActeurs::TfrmAtelierActionSurActeurs(QWidget* parent)
    : TWorkshopPage(parent), qAdDuGroupe(DM->PgConnection1), qAllRoles(DM->PgConnection1),
      qRolesToSet(DM->PgConnection1), qad(DM->PgConnection1), qContratsGeneraux(DM->PgConnection1),
      qTerritoires(DM->PgConnection1)
{
    setObjectName(QStringLiteral("frmAtelierActionSurActeurs"));
    qAdDuGroupe.setSql(GroupHoldersLookupSql());
    qAllRoles.setSql(ConditionRolesSql(true));
    // The macro chooses the label column, but the alias keeps the result column named "libelle" in
    // either language, so the boxes' field lists need no change. The role breaks ties between
    // equal labels and keeps the order stable.
    qRolesToSet.setSql(QStringLiteral("SELECT role, &libelle AS libelle FROM roles ORDER BY lower(&libelle), role"));
    qRolesToSet.setMacro("libelle", QStringLiteral("libelle"));
    qad.setSql(AllHoldersSql());
    qContratsGeneraux.setSql(GeneralAgreementsSql(false));
    qTerritoires.setSql(TerritoriesSql(true));
    // Open from the start (no group yet), so that the boxes know their fields.
    for (db::Query* q : {&qAdDuGroupe, &qAllRoles, &qRolesToSet, &qad, &qContratsGeneraux, &qTerritoires}) {
        // Only some of these queries depend on the group, so the parameter is tested before it is
        // set. The -1 stands for "no group" until FrameEnter reopens them.
        if (q->hasParam("idgroupe"))
            q->setParam("idgroupe", -1);
        q->open();
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    auto* v = new QVBoxLayout(body);

    // Which holders
    auto* who = new QGroupBox(QStringLiteral("À quel(s) acteur(s) appliquer l'action ?"), body);
    who->setObjectName(QStringLiteral("gbWhichHolders"));
    auto* wl = new QHBoxLayout(who);
    rbFilterAll = new QRadioButton(QStringLiteral("Tous les acteurs de ce groupe"), who);
    rbFilterAll->setObjectName(QStringLiteral("rbFilterAll"));
    rbFilterOnlyAD = new QRadioButton(QStringLiteral("Seulement l'acteur"), who);
    rbFilterOnlyAD->setObjectName(QStringLiteral("rbFilterOnlyAD"));
    // Neither button is checked at the start, and Inputs reports that as HolderScope::None rather
    // than assuming the whole group.
    auto* scope = new QButtonGroup(who);
    scope->addButton(rbFilterAll);
    scope->addButton(rbFilterOnlyAD);
    EFilterAD = lookup(who, "EFilterAD", &qAdDuGroupe, QStringLiteral("idad"),
                       {QStringLiteral("nom"), QStringLiteral("codeipi"), QStringLiteral("codecle")}, 450);
    wl->addWidget(rbFilterAll);
    wl->addWidget(rbFilterOnlyAD);
    wl->addWidget(EFilterAD, 1);
    v->addWidget(who);

    // Conditions
    auto* cond = new QGroupBox(QStringLiteral("S'il remplit quelle(s) condition(s) ?"), body);
    cond->setObjectName(QStringLiteral("gbConditions"));
    auto* cl = new QGridLayout(cond);
    ckConditionHasRole = new QCheckBox(QStringLiteral("Ayant le rôle"), cond);
    ckConditionHasRole->setObjectName(QStringLiteral("ckConditionHasRole"));
    EConditionRole = lookup(cond, "EConditionRole", &qAllRoles, QStringLiteral("role"),
                            {QStringLiteral("label"), QStringLiteral("role")});
    ckConditionControlled = new QCheckBox(QStringLiteral("Contrôlé : "), cond);
    ckConditionControlled->setObjectName(QStringLiteral("ckConditionControlled"));
    tsConditionControlled = new QCheckBox(cond);
    tsConditionControlled->setObjectName(QStringLiteral("tsConditionControlled"));
    // The third state means "not decided yet", which lets Inputs tell a deliberate "not
    // controlled" from a box that was not touched.
    tsConditionControlled->setTristate(true);
    ckConditionLettrage = new QCheckBox(QStringLiteral("Ayant le lettrage"), cond);
    ckConditionLettrage->setObjectName(QStringLiteral("ckConditionLettrage"));
    EConditionLettrage = new QLineEdit(cond);
    EConditionLettrage->setObjectName(QStringLiteral("EConditionLettrage"));
    EConditionLettrage->setMaxLength(2);
    EConditionLettrage->setMaximumWidth(60);
    cl->addWidget(ckConditionHasRole, 0, 0);
    cl->addWidget(EConditionRole, 0, 1);
    cl->addWidget(ckConditionControlled, 1, 0);
    cl->addWidget(tsConditionControlled, 1, 1);
    cl->addWidget(ckConditionLettrage, 2, 0);
    cl->addWidget(EConditionLettrage, 2, 1, Qt::AlignLeft);
    cl->setColumnStretch(2, 1);
    v->addWidget(cond);

    // Both builders create member widgets, among them gActions, BApplyAction and EAddAdAd, that
    // the connections below dereference, so they must run before them. Their boxes are made
    // without a parent; adding them to this layout gives them to the body widget.
    v->addWidget(buildActions());
    v->addWidget(buildAddBlock());
    v->addStretch();

    connect(tsConditionControlled, &QCheckBox::stateChanged, this, [this] {
        showControlledState(tsConditionControlled, QStringLiteral("Contrôlé"), QStringLiteral("Non contrôlé"));
    });
    connect(tsActionADToggleControlled, &QCheckBox::stateChanged, this, [this] {
        tsActionADToggleControlled->setText(tsActionADToggleControlled->isChecked() ? QStringLiteral("Contrôlé")
                                                                                    : QStringLiteral("Non-contrôlé"));
    });
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{rbFilterAll, rbFilterOnlyAD, ckConditionHasRole, ckConditionControlled,
                                                 ckConditionLettrage, ckActionOnADCloneToADTransfer})
        connect(b, &QAbstractButton::toggled, this, [this] { UpdateEnabled(); });
    // idToggled fires for the radio that goes off as well as for the one that comes on, so
    // UpdateEnabled may run twice for one click. That does no harm, as it recomputes everything
    // from the current state.
    connect(gActions, &QButtonGroup::idToggled, this, [this] { UpdateEnabled(); });
    connect(BApplyAction, &QPushButton::clicked, this, [this] { RunGuarded([this] { BApplyActionClick(); }); });
    connect(BActionOeuAddAd, &QPushButton::clicked, this, [this] { RunGuarded([this] { BActionOeuAddAdClick(); }); });
    connect(EAddAdAd, &grid::LookupCombo::keyValueChanged, this, [this] { EAddAdAdPropertiesChange(); });
    fillShareTypes();
    // The page may be shown alone, without a sheet passing the switch on.
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] {
        // Finds the boxes through the widget tree, so a lookup box added to the page later is
        // captioned too without being listed here.
        for (grid::LookupCombo* c : findChildren<grid::LookupCombo*>())
            captionNameColumn(c);
    });
    // Set after the connections on purpose: going from unchecked to partially checked emits
    // stateChanged, which writes the "?" caption. Done earlier, the toggle would have no text. The
    // same holds for the next line and its "Contrôlé".
    tsConditionControlled->setCheckState(Qt::PartiallyChecked);
    tsActionADToggleControlled->setChecked(true);
    UpdateEnabled();
}

TfrmAtelierActionSurActeurs::~TfrmAtelierActionSurActeurs() = default;

// Builds the grid of exclusive actions, one radio per row with its inputs beside it. It also fills
// gActions and m_actionInputs, the two tables from which UpdateEnabled and Inputs later work out
// the chosen action and the widgets that belong to it.
QWidget* TfrmAtelierActionSurActeurs::buildActions()
{
    auto* box = new QGroupBox(QStringLiteral("Action"));
    auto* g = new QGridLayout(box);
    gActions = new QButtonGroup(box);
    gActions->setExclusive(true);
    int row = 0;
    // Adds one action row. The enum value serves as the button's id, so Inputs can cast checkedId
    // back to the action, and the order of the calls affects only the display. The row counter is
    // captured by reference and moves on with each call.
    auto radio = [&](A action, const char* name, const QString& caption, QList<QWidget*> inputs) {
        auto* rb = new QRadioButton(caption, box);
        rb->setObjectName(QString::fromLatin1(name));
        gActions->addButton(rb, int(action));
        g->addWidget(rb, row, 0);
        auto* h = new QHBoxLayout;
        for (QWidget* w : inputs)
            h->addWidget(w);
        h->addStretch();
        g->addLayout(h, row, 1);
        // Labels are left out of the list, so they keep their normal look while the inputs around
        // them are greyed for an action that is not chosen.
        QList<QWidget*> enabled;
        for (QWidget* w : inputs)
            if (!qobject_cast<QLabel*>(w))
                enabled << w;
        m_actionInputs.insert(int(action), enabled);
        ++row;
    };
    auto label = [box](const char* name, const QString& t) {
        auto* l = new QLabel(t, box);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };

    // This box and EActionRole2 read the same query, as do the clone and add role boxes. They show
    // the same roles, but each keeps its own choice.
    EActionRole = lookup(box, "EActionRole", &qRolesToSet, QStringLiteral("role"),
                         {QStringLiteral("libelle"), QStringLiteral("role")});
    EActionRole2 = lookup(box, "EActionRole2", &qRolesToSet, QStringLiteral("role"),
                          {QStringLiteral("libelle"), QStringLiteral("role")});
    cbActionADCopyShareFrom = new QComboBox(box);
    cbActionADCopyShareFrom->setObjectName(QStringLiteral("cbActionADCopyShareFrom"));
    cbActionADCopyShareTo = new QComboBox(box);
    cbActionADCopyShareTo->setObjectName(QStringLiteral("cbActionADCopyShareTo"));
    cbActionADContratGeneral = lookup(
        box, "cbActionADContratGeneral", &qContratsGeneraux, QStringLiteral("idcg"),
        {QStringLiteral("code"), QStringLiteral("nomsprd"), QStringLiteral("nomced"), QStringLiteral("nomcess")}, 600);
    cbActionADAttachTerritory =
        lookup(box, "cbActionADAttachTerritory", &qTerritoires, QStringLiteral("key"), {QStringLiteral("nom")});
    cbActionADReplaceByThisAd =
        lookup(box, "cbActionADReplaceByThisAd", &qad, QStringLiteral("idad"),
               {QStringLiteral("nom"), QStringLiteral("codeipi"), QStringLiteral("codecle")}, 450);
    cbDefCollOwnedCollectable = new QComboBox(box);
    cbDefCollOwnedCollectable->setObjectName(QStringLiteral("cbDefCollOwnedCollectable"));
    cbDefCollOwnedCollectable->addItem(QStringLiteral("collectable"), int(TransferShare::Collectable));
    cbDefCollOwnedCollectable->addItem(QStringLiteral("possédée"), int(TransferShare::Owned));
    // QComboBox selects the first item added to an empty list by itself. Going back to -1 makes
    // the user choose, and Inputs turns -1 into TransferShare::None. The mechanical scope below
    // works the same way.
    cbDefCollOwnedCollectable->setCurrentIndex(-1);
    cbDefCollMech = new QComboBox(box);
    cbDefCollMech->setObjectName(QStringLiteral("cbDefCollMech"));
    cbDefCollMech->addItem(QStringLiteral("des éditeurs seulement"), int(MechanicalScope::PublishersOnly));
    cbDefCollMech->addItem(QStringLiteral("de tous les acteurs"), int(MechanicalScope::AllHolders));
    cbDefCollMech->setCurrentIndex(-1);
    ckActionAdTransferShareRespectLettrage = new QCheckBox(QStringLiteral("Respecter le lettrage"), box);
    ckActionAdTransferShareRespectLettrage->setObjectName(QStringLiteral("ckActionAdTransferShareRespectLettrage"));
    cbActionADCloneToActor = lookup(box, "cbActionADCloneToActor", &qad, QStringLiteral("idad"),
                                    {QStringLiteral("nom"), QStringLiteral("codeipi"), QStringLiteral("codecle")}, 450);
    cbActionADCloneToADRole = lookup(box, "cbActionADCloneToADRole", &qRolesToSet, QStringLiteral("role"),
                                     {QStringLiteral("libelle"), QStringLiteral("role")});
    ckActionOnADCloneToADTransfer = new QCheckBox(QStringLiteral("et lui transférer..."), box);
    ckActionOnADCloneToADTransfer->setObjectName(QStringLiteral("ckActionOnADCloneToADTransfer"));
    auto* clonePercents = new QWidget(box);
    auto* cp = new QHBoxLayout(clonePercents);
    cp->setContentsMargins(0, 0, 0, 0);
    // The order of these captions is the order of ECloneShares, and Inputs copies the boxes by
    // index into clonePercents. Moving a caption would send its percentage to another share:
    // "PerfPoss" is third, so it fills index 2.
    for (const char* caption : {"MechPoss", "MechColl", "PerfPoss", "PerfColl", "DEPsacem", "DRMsacem", "PHONOsacem"}) {
        auto* s = new QDoubleSpinBox(clonePercents);
        s->setObjectName(QStringLiteral("EClone") + QString::fromLatin1(caption));
        s->setRange(0, 100);
        s->setDecimals(2);
        s->setSuffix(QStringLiteral(" %"));
        cp->addWidget(new QLabel(QString::fromLatin1(caption), clonePercents));
        cp->addWidget(s);
        ECloneShares << s;
    }
    ckcbActionADRaiseShare100percent = new QListWidget(box);
    ckcbActionADRaiseShare100percent->setObjectName(QStringLiteral("ckcbActionADRaiseShare100percent"));
    ckcbActionADRaiseShare100percent->setMaximumHeight(90);
    ckcbActionADRaiseShare100percent->setFlow(QListView::LeftToRight);
    ckcbActionADRaiseShare100percent->setWrapping(true);
    ckcbActionADRaiseShare100percent->setToolTip(QStringLiteral("Aucune part sélectionnée"));
    auto* fixed = new QWidget(box);
    auto* fl = new QHBoxLayout(fixed);
    fl->setContentsMargins(0, 0, 0, 0);
    // As with the clone percentages, position is what counts: box i fills fixedShares[i]. These
    // are line edits and not spin boxes because an empty field has a meaning of its own, no share
    // given, which a spin box could not show.
    for (const char* caption : {"MechPoss", "MechColl", "PerfPoss", "PerfColl", "SyncPoss", "SyncColl"}) {
        auto* e = new QLineEdit(fixed);
        e->setObjectName(QStringLiteral("EFixed") + QString::fromLatin1(caption));
        e->setMaximumWidth(70);
        e->setValidator(new QDoubleValidator(0, 100, 4, e));
        fl->addWidget(new QLabel(QString::fromLatin1(caption), fixed));
        fl->addWidget(e);
        EFixedShares << e;
    }
    EActionADForceChain = new QLineEdit(box);
    EActionADForceChain->setObjectName(QStringLiteral("EActionADForceChain"));
    EActionADForceChain->setMaxLength(1);
    EActionADForceChain->setMaximumWidth(40);
    // textEdited is emitted for the user's typing but not for setText, so writing the upper-case
    // letter back does not call this handler again.
    connect(EActionADForceChain, &QLineEdit::textEdited, EActionADForceChain,
            [this](const QString& t) { EActionADForceChain->setText(t.toUpper()); });
    // Made without a caption; the handler connected in the constructor writes it when the box is
    // first checked there.
    tsActionADToggleControlled = new QCheckBox(box);
    tsActionADToggleControlled->setObjectName(QStringLiteral("tsActionADToggleControlled"));

    radio(A::CheckOnly, "rbActionCheckOnly", QStringLiteral("Voir l'impact"), {});
    radio(A::ModifyRole, "rbActionModifyRole", QStringLiteral("Modifier son rôle en "), {EActionRole});
    radio(A::DeleteAD, "rbActionDeleteAD", QStringLiteral("Retirer l'ayant droit des oeuvres"), {});
    radio(A::Merge, "rbActionADMerge", QStringLiteral("Fusionner les lignes d'un même acteur en définissant le rôle à"),
          {EActionRole2});
    radio(A::CopyShares, "rbActionAdCopyCopyrightRates", QStringLiteral("Recopier des parts copyright"),
          {cbActionADCopyShareFrom, label("lCopyShareTo", QStringLiteral("→")), cbActionADCopyShareTo});
    radio(A::AttachAgreementOrTerritory, "rbActionADAttachAgreementOrTerritory",
          QStringLiteral("Rattacher un contrat général"),
          {cbActionADContratGeneral, label("lOrTerritory", QStringLiteral("et/ou un territoire")),
           cbActionADAttachTerritory});
    radio(A::ReplaceAD, "rbActionADReplaceAD", QStringLiteral("Remplacer par l'acteur"), {cbActionADReplaceByThisAd});
    radio(A::DefineCollectibleShare, "rbActionADDefineCollectibleShare", QStringLiteral("Lui transférer les parts"),
          {cbDefCollOwnedCollectable,
           label("lOfControlledHolders",
                 QStringLiteral("des acteurs contrôlés. Pour les droits mécaniques, collecter la part")),
           cbDefCollMech, ckActionAdTransferShareRespectLettrage});
    radio(A::CloneActorTo, "rbActionADCloneActorTo", QStringLiteral("Dupliquer vers l'acteur..."),
          {cbActionADCloneToActor, label("lWithRole", QStringLiteral("avec le rôle")), cbActionADCloneToADRole,
           ckActionOnADCloneToADTransfer});
    // The percentages take a grid row of their own under the clone action. Since row is shared
    // with the lambda, the increment keeps the next radio off it: the clone radio is on row 8, the
    // percentages on 9 and the "100%" action on 10.
    g->addWidget(clonePercents, row++, 1);
    radio(A::RaiseShareTo100, "rbActionADRaiseShareTo100percent",
          QStringLiteral("Lui donner des parts pour compléter les œuvres à 100%"), {ckcbActionADRaiseShare100percent});
    radio(A::GiveFixedShares, "rbActionADGiveFixedShares",
          QStringLiteral("Donner des parts fixes\n(laisser vide pour ne pas attribuer de part)"), {fixed});
    radio(A::ForceChain, "rbActionADForceChain", QStringLiteral("Forcer le lettrage"), {EActionADForceChain});
    radio(A::SetControlled, "rbActionADSetControlled", QStringLiteral("Définir le caractère :"),
          {tsActionADToggleControlled});
    // Must come after the clone radio is added, because radio() inserts the action's list and
    // would replace an entry made earlier. With the container in the list, the percentages are
    // greyed whenever another action is chosen.
    m_actionInputs[int(A::CloneActorTo)] << clonePercents;
    BApplyAction = new QPushButton(QStringLiteral("Démarrer"), box);
    BApplyAction->setObjectName(QStringLiteral("BApplyAction"));
    g->addWidget(BApplyAction, row, 0, Qt::AlignLeft);
    g->setColumnStretch(1, 1);
    return box;
}

// Builds the separate form that adds a holder to the group's works. It has its own Start button
// and is independent of the action radios: AddInputs reads it, and UpdateEnabled leaves it alone.
QWidget* TfrmAtelierActionSurActeurs::buildAddBlock()
{
    auto* box = new QGroupBox(QStringLiteral("Ajouter un acteur à toutes les œuvres du groupe"));
    box->setObjectName(QStringLiteral("gbAddHolder"));
    auto* f = new QFormLayout(box);
    EAddAdAd = lookup(
        box, "EAddAdAd", &qad, QStringLiteral("idad"),
        {QStringLiteral("nom"), QStringLiteral("codeipi"), QStringLiteral("codecle"), QStringLiteral("controlled")},
        500);
    cbAddAdCondition = new QComboBox(box);
    cbAddAdCondition->setObjectName(QStringLiteral("cbAddAdCondition"));
    // The item order matters to FrameEnter, which selects the condition by index; the enum value
    // kept as item data is what AddInputs reads.
    cbAddAdCondition->addItem(QStringLiteral("Toujours"), int(AddHolderCondition::Always));
    cbAddAdCondition->addItem(QStringLiteral("Seulement si l'AD n'est pas déjà présent dans l'oeuvre"),
                              int(AddHolderCondition::UnlessPresent));
    cbAddAdCondition->addItem(QStringLiteral("Seulement si l'AD n'est pas déjà présent dans l'oeuvre avec ce rôle"),
                              int(AddHolderCondition::UnlessPresentWithRole));
    EAddAdRole = lookup(box, "EAddAdRole", &qRolesToSet, QStringLiteral("role"),
                        {QStringLiteral("libelle"), QStringLiteral("role")});
    EAddAdLettrage = new QLineEdit(box);
    EAddAdLettrage->setObjectName(QStringLiteral("EAddAdLettrage"));
    EAddAdLettrage->setMaxLength(2);
    EAddAdLettrage->setMaximumWidth(60);
    EAddAdMarkControlled = new QCheckBox(box);
    EAddAdMarkControlled->setObjectName(QStringLiteral("EAddAdMarkControlled"));
    EAddAdContrat = lookup(
        box, "EAddAdContrat", &qContratsGeneraux, QStringLiteral("idcg"),
        {QStringLiteral("code"), QStringLiteral("nomsprd"), QStringLiteral("nomced"), QStringLiteral("nomcess")}, 600);
    EAddAdTerritoire = lookup(box, "EAddAdTerritoire", &qTerritoires, QStringLiteral("key"), {QStringLiteral("nom")});
    BActionOeuAddAd = new QPushButton(QStringLiteral("Démarrer"), box);
    BActionOeuAddAd->setObjectName(QStringLiteral("BActionOeuAddAd"));
    // The label is made by hand rather than by addRow so that it can carry an object name.
    auto row = [box, f](const char* name, const QString& caption, QWidget* editor) {
        auto* l = new QLabel(caption, box);
        l->setObjectName(QString::fromLatin1(name));
        f->addRow(l, editor);
    };
    row("lAddAdAd", QStringLiteral("Acteur"), EAddAdAd);
    row("lAddAdCondition", QStringLiteral("Condition"), cbAddAdCondition);
    row("lAddAdRole", QStringLiteral("Rôle"), EAddAdRole);
    row("lAddAdLettrage", QStringLiteral("Lettrage"), EAddAdLettrage);
    row("lAddAdMarkControlled", QStringLiteral("Marquer comme contrôlé"), EAddAdMarkControlled);
    row("lAddAdContrat", QStringLiteral("Contrat"), EAddAdContrat);
    row("lAddAdTerritoire", QStringLiteral("Territoire"), EAddAdTerritoire);
    f->addRow(QString(), BActionOeuAddAd);
    return box;
}

// Gives nullptr for an action without a radio, such as None. UpdateEnabled uses the result
// unchecked, which works because its four actions all get a radio in buildActions.
QRadioButton* TfrmAtelierActionSurActeurs::rbAction(ShareholderAction a) const
{
    return qobject_cast<QRadioButton*>(gActions->button(int(a)));
}

// Ties the page to a sheet and reloads the six queries, naming the boxes fed by each. A new box on
// one of these queries must be added to its list here, and in LanguageChanged if the query is
// reopened there.
void TfrmAtelierActionSurActeurs::FrameEnter(TFAtelierCatalogue* sheet)
{
    FicheGroupe = sheet;
    reopen(qAllRoles, {EConditionRole});
    reopen(qAdDuGroupe, {EFilterAD});
    reopen(qRolesToSet, {EActionRole, EActionRole2, cbActionADCloneToADRole, EAddAdRole});
    reopen(qad, {cbActionADReplaceByThisAd, cbActionADCloneToActor, EAddAdAd});
    reopen(qContratsGeneraux, {cbActionADContratGeneral, EAddAdContrat});
    reopen(qTerritoires, {cbActionADAttachTerritory, EAddAdTerritoire});
    // Entering the page puts the control condition back to undecided and the add condition back to
    // index 1, "only if the holder is not already in the work", whatever was chosen before.
    tsConditionControlled->setCheckState(Qt::PartiallyChecked);
    cbAddAdCondition->setCurrentIndex(1);
    UpdateEnabled();
}

// Rebuilds the two share combos and the tick list with captions in the current language, keeping
// what the user had chosen. It runs once from the constructor, where there is nothing to keep, and
// again on each language change.
void TfrmAtelierActionSurActeurs::fillShareTypes()
{
    const QString language = i18n::Translations::instance().language();
    // Translations are asked for only with an open connection; otherwise the plain names from
    // ShareTypeNames are shown, so the lists can be filled without a database.
    auto caption = [&](int i) {
        return DM && DM->PgConnection1.isConnected()
                   ? GetTranslation(language, QStringLiteral("TypeOfRights_Copyright"), ShareTypeNames[i])
                   : ShareTypeNames[i];
    };
    for (QComboBox* c : {cbActionADCopyShareFrom, cbActionADCopyShareTo}) {
        // The choice is remembered by its data and not by its text, since the text changes with
        // the language. Data is the index plus one, so the first type is 1 and a combo with
        // nothing chosen, which reads as 0 in Inputs, cannot be mistaken for a type.
        const QVariant kept = c->currentData();
        c->clear();
        for (int i = 0; i < ShareTypeNames.size(); ++i)
            c->addItem(caption(i), i + 1);
        // Needed even when nothing was chosen, because adding the first item has already selected
        // it.
        c->setCurrentIndex(kept.isValid() ? c->findData(kept) : -1);
    }
    // The ticks must be collected before the clear, which deletes the items. Row numbers are
    // enough here, as the list is refilled from ShareTypeNames in the same order.
    QList<int> ticked;
    for (int i = 0; i < ckcbActionADRaiseShare100percent->count(); ++i)
        if (ckcbActionADRaiseShare100percent->item(i)->checkState() == Qt::Checked)
            ticked << i;
    ckcbActionADRaiseShare100percent->clear();
    for (int i = 0; i < ShareTypeNames.size(); ++i) {
        auto* item = new QListWidgetItem(caption(i), ckcbActionADRaiseShare100percent);
        item->setData(Qt::UserRole, i + 1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked.contains(i) ? Qt::Checked : Qt::Unchecked);
    }
}

// Gives the three language-dependent queries their new text. They are reopened only once a sheet
// is known; before that, FrameEnter will reopen them with the text set here. The holders and
// general agreements do not depend on the language and stay as they are.
void TfrmAtelierActionSurActeurs::LanguageChanged()
{
    fillShareTypes();
    const bool fr = french();
    qAllRoles.setSql(ConditionRolesSql(fr));
    qRolesToSet.setMacro("libelle", fr ? QStringLiteral("libelle") : QStringLiteral("libelle_en"));
    qTerritoires.setSql(TerritoriesSql(fr));
    if (FicheGroupe) {
        reopen(qAllRoles, {EConditionRole});
        reopen(qRolesToSet, {EActionRole, EActionRole2, cbActionADCloneToADRole, EAddAdRole});
        reopen(qTerritoires, {cbActionADAttachTerritory, EAddAdTerritoire});
    }
}

// Recomputes which inputs are usable from the current checks alone, so it can be called at any
// time and as often as needed. It changes no value: a greyed box keeps its content, and Inputs
// still reads it.
void TfrmAtelierActionSurActeurs::UpdateEnabled()
{
    const bool oneHolder = rbFilterOnlyAD->isChecked();
    EFilterAD->setEnabled(oneHolder);
    EConditionRole->setEnabled(ckConditionHasRole->isChecked());
    tsConditionControlled->setEnabled(ckConditionControlled->isChecked());
    EConditionLettrage->setEnabled(ckConditionLettrage->isChecked());
    // Here checkedId is -1 while no action is chosen, which matches no key, so the inputs of every
    // action are greyed.
    for (auto it = m_actionInputs.cbegin(); it != m_actionInputs.cend(); ++it) {
        const bool chosen = gActions->checkedId() == it.key();
        for (QWidget* w : it.value())
            w->setEnabled(chosen);
    }
    // The percentages need two conditions, the clone action and its transfer box. This loop runs
    // after the general one, which enables only their container.
    const bool cloneChosen = gActions->checkedId() == int(A::CloneActorTo);
    for (QDoubleSpinBox* s : std::as_const(ECloneShares))
        s->setEnabled(cloneChosen && ckActionOnADCloneToADTransfer->isChecked());
    // One-holder actions only while one holder is chosen (a chosen one stays
    // chosen, and the checks say why it cannot run).
    for (A a : {A::ReplaceAD, A::DefineCollectibleShare, A::CloneActorTo, A::RaiseShareTo100})
        rbAction(a)->setEnabled(oneHolder || rbAction(a)->isChecked());
}

// The box is keyed on "key", but the actions want the territory's tisn, so it is read from the
// query at the box's current row. This relies on the box listing the rows of qTerritoires in the
// query's own order. No choice gives nullopt.
std::optional<int> TfrmAtelierActionSurActeurs::territoryOf(const grid::LookupCombo* combo) const
{
    const QVariant key = combo->keyValue();
    if (!key.isValid() || key.isNull())
        return std::nullopt;
    const int row = combo->currentIndex();
    return qTerritoires.valueAt(row, qTerritoires.fieldIndex("tisn")).toInt();
}

// Takes a snapshot of the widgets without judging it; CheckShareholderAction does that afterwards.
// Values are copied even when their condition or action is off, so users of the result must look
// at byRole, byControl, byLetter and action before trusting a value.
ShareholderActionInputs TfrmAtelierActionSurActeurs::Inputs() const
{
    auto optionalKey = [](const grid::LookupCombo* c) -> std::optional<int> {
        const QVariant k = c->keyValue();
        if (!k.isValid() || k.isNull())
            return std::nullopt;
        return k.toInt();
    };
    auto text = [](const grid::LookupCombo* c) {
        const QVariant k = c->keyValue();
        return k.isValid() ? k.toString() : QString();
    };
    ShareholderActionInputs in;
    // QButtonGroup returns -1 when nothing is checked, which is mapped to None; other ids are the
    // enum values given in buildActions.
    in.action = gActions->checkedId() < 0 ? A::None : A(gActions->checkedId());
    in.scope = rbFilterAll->isChecked()      ? HolderScope::AllHolders
               : rbFilterOnlyAD->isChecked() ? HolderScope::OneHolder
                                             : HolderScope::None;
    in.holder = optionalKey(EFilterAD);
    in.byRole = ckConditionHasRole->isChecked();
    in.role = text(EConditionRole);
    in.byControl = ckConditionControlled->isChecked();
    // An undecided toggle leaves controlled unset, so "not decided" stays distinct from "not
    // controlled".
    if (tsConditionControlled->checkState() != Qt::PartiallyChecked)
        in.controlled = tsConditionControlled->checkState() == Qt::Checked;
    in.byLetter = ckConditionLettrage->isChecked();
    in.letter = EConditionLettrage->text();
    in.newRole = text(EActionRole);
    in.mergeRole = text(EActionRole2);
    // With nothing chosen the data is invalid and toInt gives 0, which is not a share type, as the
    // types are numbered from 1.
    in.copyFrom = cbActionADCopyShareFrom->currentData().toInt();
    in.copyTo = cbActionADCopyShareTo->currentData().toInt();
    in.agreement = optionalKey(cbActionADContratGeneral);
    in.territory = territoryOf(cbActionADAttachTerritory);
    in.replaceBy = optionalKey(cbActionADReplaceByThisAd);
    in.transferShare = cbDefCollOwnedCollectable->currentIndex() < 0
                           ? TransferShare::None
                           : TransferShare(cbDefCollOwnedCollectable->currentData().toInt());
    in.mechanicalScope = cbDefCollMech->currentIndex() < 0 ? MechanicalScope::None
                                                           : MechanicalScope(cbDefCollMech->currentData().toInt());
    in.respectLetters = ckActionAdTransferShareRespectLettrage->isChecked();
    in.cloneTo = optionalKey(cbActionADCloneToActor);
    in.cloneRole = text(cbActionADCloneToADRole);
    in.cloneTransfer = ckActionOnADCloneToADTransfer->isChecked();
    // Without the transfer box the percentages count as 100, whatever the greyed spin boxes still
    // show: a 50 typed before unticking is read as 100.
    for (int i = 0; i < ECloneShares.size(); ++i)
        in.clonePercents[size_t(i)] = in.cloneTransfer ? ECloneShares[i]->value() : 100.0;
    for (int i = 0; i < ckcbActionADRaiseShare100percent->count(); ++i)
        if (ckcbActionADRaiseShare100percent->item(i)->checkState() == Qt::Checked)
            in.raiseShareTypes << ckcbActionADRaiseShare100percent->item(i)->data(Qt::UserRole).toInt();
    // An empty field leaves its entry untouched, so it differs from a typed 0. The user's locale
    // is tried first; if it refuses the text, a comma is taken as the decimal sign, so "12,5"
    // becomes 12.5 either way.
    for (int i = 0; i < EFixedShares.size(); ++i) {
        const QString t = EFixedShares[i]->text().trimmed();
        bool ok = false;
        const double v = QLocale().toDouble(t, &ok);
        if (!t.isEmpty())
            in.fixedShares[size_t(i)] = ok ? v : QString(t).replace(u',', u'.').toDouble();
    }
    in.forcedLetter = EActionADForceChain->text();
    in.setControlledTo = tsActionADToggleControlled->isChecked();
    return in;
}

// Brings the user to the input that caused a refusal. ShareholderInput::Action has no single
// widget, so focus stays where it was.
void TfrmAtelierActionSurActeurs::focusInput(ShareholderInput input)
{
    using F = ShareholderInput;
    QWidget* w = nullptr;
    switch (input) {
    case F::Scope: w = rbFilterAll; break;
    case F::NewRole: w = EActionRole; break;
    case F::Holder: w = EFilterAD; break;
    case F::ConditionRole: w = EConditionRole; break;
    case F::ConditionLetter: w = EConditionLettrage; break;
    case F::MergeRole: w = EActionRole2; break;
    case F::CopyFrom: w = cbActionADCopyShareFrom; break;
    case F::CopyTo: w = cbActionADCopyShareTo; break;
    case F::Agreement: w = cbActionADContratGeneral; break;
    case F::ReplaceBy: w = cbActionADReplaceByThisAd; break;
    case F::TransferShare: w = cbDefCollOwnedCollectable; break;
    case F::MechanicalScope: w = cbDefCollMech; break;
    case F::CloneTo: w = cbActionADCloneToActor; break;
    case F::CloneRole: w = cbActionADCloneToADRole; break;
    case F::ForcedLetter: w = EActionADForceChain; break;
    case F::FixedShares: w = EFixedShares.value(0); break;
    case F::RaiseShareTypes: w = ckcbActionADRaiseShare100percent; break;
    case F::ConditionControlled: w = tsConditionControlled; break;
    case F::Action: break;
    }
    // A disabled widget cannot take the focus, and a refusal may name one that is greyed at that
    // moment.
    if (w && w->isEnabled())
        w->setFocus();
}

// Runs the chosen action: read, check, confirm, execute, report. One constant snapshot serves the
// check, the question and the run, so they all see the same values. The affected rows are counted
// only if AsksBeforeRemoving says a question is due.
void TfrmAtelierActionSurActeurs::BApplyActionClick()
{
    if (!FicheGroupe)
        return;
    const ShareholderActionInputs in = Inputs();
    if (const auto refusal = CheckShareholderAction(in)) {
        ShowMessage(refusal->message, MessageKind::Warning);
        focusInput(refusal->focus);
        return;
    }
    // Wiping every chain of the group: asked first; anything but Yes does nothing.
    if (AsksBeforeRemoving(in)
        && Ask(RemoveEveryHolderQuestion(CountSelectedRows(DM->PgConnection1, FicheGroupe->IdGroupe, in)),
               {Answer::Yes, Answer::Cancel}, MessageKind::Warning)
               != Answer::Yes)
        return;
    ShareholderRun run;
    {
        // The inner block ends the wait cursor before a failure message is shown, so the user does
        // not answer a dialog under it.
        WaitCursor wait;
        run = RunShareholderAction(DM->PgConnection1, FicheGroupe->IdGroupe, in, sheetLog());
    }
    if (!run.failure.isEmpty())
        ShowMessage(run.failure, MessageKind::Error);
    // A failure does not return early: the run itself tells whether the list of works must be
    // refreshed, apart from its error text.
    if (run.refreshWorks)
        FicheGroupe->RefreshWorksList();
}

// The add form's counterpart of Inputs: holder, agreement and territory stay unset when nothing is
// chosen, and a missing role becomes an empty string for CheckAddHolder to judge.
AddHolderInputs TfrmAtelierActionSurActeurs::AddInputs() const
{
    AddHolderInputs in;
    const QVariant holder = EAddAdAd->keyValue();
    if (holder.isValid() && !holder.isNull())
        in.holder = holder.toInt();
    in.condition = cbAddAdCondition->currentIndex() < 0 ? AddHolderCondition::None
                                                        : AddHolderCondition(cbAddAdCondition->currentData().toInt());
    const QVariant role = EAddAdRole->keyValue();
    in.role = role.isValid() ? role.toString() : QString();
    in.letter = EAddAdLettrage->text();
    in.controlled = EAddAdMarkControlled->isChecked();
    const QVariant agreement = EAddAdContrat->keyValue();
    if (agreement.isValid() && !agreement.isNull())
        in.agreement = agreement.toInt();
    in.territory = territoryOf(EAddAdTerritoire);
    return in;
}

// Same path as BApplyActionClick, except that the confirmation is asked on every run that passes
// the check, whatever the inputs.
void TfrmAtelierActionSurActeurs::BActionOeuAddAdClick()
{
    if (!FicheGroupe)
        return;
    const AddHolderInputs in = AddInputs();
    if (const auto refusal = CheckAddHolder(in)) {
        // Only the holder and the role can receive the focus here: a refusal about anything but
        // the holder leads to the role box.
        ShowMessage(refusal->message, MessageKind::Warning);
        (refusal->focus == ShareholderInput::Holder ? static_cast<QWidget*>(EAddAdAd) : EAddAdRole)->setFocus();
        return;
    }
    if (Ask(frameAtelierActionSurActeurs::ask_AddActor.text(), {Answer::Yes, Answer::Cancel}, MessageKind::Warning)
        != Answer::Yes)
        return;
    WaitCursor wait;
    AddHolderToWorks(DM->PgConnection1, FicheGroupe->IdGroupe, in, sheetLog());
}

// Proposes the chosen holder's own "controlled" value for the new rows. It runs on each change of
// holder and replaces an earlier tick, but the user can still alter it before starting. A null
// value leaves the box as it was.
void TfrmAtelierActionSurActeurs::EAddAdAdPropertiesChange()
{
    const int row = EAddAdAd->currentIndex();
    // No choice gives row -1, and the upper bound covers a box whose row no longer exists in the
    // query. The row number is used directly in qad, so both must list the holders in the same
    // order.
    if (row < 0 || row >= qad.rowCount())
        return;
    const QVariant controlled = qad.valueAt(row, qad.fieldIndex("controlled"));
    if (!controlled.isNull())
        EAddAdMarkControlled->setChecked(controlled.toBool());
}

} // namespace vesk
