// The contract sheet: its data sets, the parts each type shows, the rate
// grid with its totals, the parties of assignment contracts, the linked
// publishers dropped on it, and saving, cancelling and closing.
#include "FicheContrat.h"

#include "HolderDefaultRates.h"
#include "PendingEdits.h"

#include "platform/db/Error.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataNavigator.h"
#include "platform/grid/PageKit.h"
#include "platform/grid/VerticalGrid.h"
#include "platform/i18n/Translations.h"
#include "platform/ui/ImageList.h"
#include "shell/DataModule.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"
#include "shell/Utils.h"
#include "shell/Utils_Registry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace FicheContrat {
VESK_RESOURCESTRING(FicheContrat, Caption, "Fiche contrat");
VESK_RESOURCESTRING(FicheContrat, Q_RatesNotSaved, "Enregistrer les modifications apportées à ces reversements ?");
VESK_RESOURCESTRING(FicheContrat, Q_PartiesNotSaved,
                    "Enregistrer les modifications apportées aux parties (cédant/cessionnaire) ?");
VESK_RESOURCESTRING(FicheContrat, Q_ContractNotSaved, "Enregistrer les modifications apportées à ce contrat ?");
VESK_RESOURCESTRING(FicheContrat, Txt_TotalRates, "Total taux");
VESK_RESOURCESTRING(FicheContrat, Txt_TotalWeightedRates, "Total taux x Base redevance");
VESK_RESOURCESTRING(FicheContrat, Hint_AddHolder, "Ajouter un ayant droit");
VESK_RESOURCESTRING(FicheContrat, Hint_DeleteHolder, "Supprimer l'ayant droit sélectionné");
VESK_RESOURCESTRING(FicheContrat, Hint_Post, "Valider");
VESK_RESOURCESTRING(FicheContrat, Hint_Cancel, "Annuler la saisie");
VESK_RESOURCESTRING(FicheContrat, Hint_DuplicateRow, "Dupliquer la ligne en cours");
VESK_RESOURCESTRING(FicheContrat, Hint_Columns, "Colonnes");
VESK_RESOURCESTRING(FicheContrat, Cap_ForeignRights, "Droits étrangers");
VESK_RESOURCESTRING(FicheContrat, Cap_OtherRights, "Autres");
VESK_RESOURCESTRING(FicheContrat, Cap_MasterRights, "Droits master");
VESK_RESOURCESTRING(FicheContrat, Cap_Conditions, "Conditions");
} // namespace FicheContrat

using namespace FicheContrat;
using kit::column;
using kit::hidden;
using kit::lookupColumn;
using kit::percentColumn;
using Nav = grid::DataNavigator;

namespace {

// The holder columns of the rate and parties grids offer no grouping holder.
class HolderChoiceDelegate final : public QStyledItemDelegate {
public:
    // The delegate does not own the list it offers. Both grids pass the sheet's qluAdChoice, so
    // that query has to live as long as the grid that is the delegate's parent.
    HolderChoiceDelegate(db::DataSet* choices, QObject* parent) : QStyledItemDelegate(parent), m_choices(choices) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Only the editor draws on the narrower list. The columns that use this delegate are
        // declared with DM->qluAdRoy as their display lookup, so what a cell shows and what it
        // offers come from two different sources.
        auto* c = new grid::LookupCombo(parent);
        c->setSource(m_choices, QStringLiteral("idad"), {QStringLiteral("nom")});
        c->setDropDownRows(30);
        return c;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The cell's edit role carries the holder key, not the name. The static cast holds because
        // createEditor returns a LookupCombo and no other kind of editor.
        static_cast<grid::LookupCombo*>(editor)->setKeyValue(index.data(Qt::EditRole));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Writes the chosen key back through the model as an ordinary cell edit. In the rate grid,
        // a change of idad in the data set is what makes the constructor's fieldChanged handler
        // fetch the holder's default rates.
        model->setData(index, static_cast<grid::LookupCombo*>(editor)->keyValue(), Qt::EditRole);
    }

private:
    db::DataSet* m_choices;
};

// Describes one rate column: the data set field, its caption, the band put in front of the caption
// in the column hint, and whether the column starts visible.
struct Rate {
    const char* field;
    const char* caption;
    const char* band;
    bool shown;
};
// The order here is the order in which buildRoyalties adds the columns. The vertical grid keeps
// its own lists of the same fields, and the footer totals only fields found in RoyaltyRateColumns,
// so a new rate has to be considered in those places too. Captions hold accents and are decoded as
// UTF-8.
const Rate Rates[] = {
    {"qpdep", "DEP", "Reversements sur Droits SACEM", true},
    {"qpdrm", "DRM", "Reversements sur Droits SACEM", true},
    {"qpphono", "Phono", "Reversements sur Droits SACEM", true},
    {"qpdivers", "Divers", "Reversements sur droits directs", true},
    {"qpetranger", "Étranger", "Reversements sur droits directs", true},
    {"qppartitions", "Partitions", "Reversements sur droits directs", true},
    {"qprecueils", "Recueils", "Reversements sur droits directs", true},
    {"qplicences", "Licences", "Reversements sur droits directs", true},
    {"qpetdep", "ETDEP", "Droits étrangers", true},
    {"qpetdrm", "ETDRM", "Droits étrangers", true},
    {"qpetphono", "ETPhono", "Droits étrangers", true},
    {"qpetdivers", "ETDivers", "Droits étrangers", true},
    {"qpetpartitions", "ETPartitions", "Droits étrangers", true},
    {"qpetrecueils", "ETRecueils", "Droits étrangers", true},
    {"qpetlicences", "ETLicences", "Droits étrangers", true},
    {"qpautre1", "Autre 1", "Autres droits", false},
    {"qpautre2", "Autre 2", "Autres droits", false},
    {"qpautre3", "Autre 3", "Autres droits", false},
    {"qpautre4", "Autre 4", "Autres droits", false},
    {"qpautre5", "Autre 5", "Autres droits", false},
};

// Turns a footer tone into the text colour of a fixed style. A tone other than red or orange, or a
// style that FixedStyle does not find, gives an invalid QColor instead of a colour.
QColor toneColour(FooterTone tone)
{
    const CellStyle* s = tone == FooterTone::Red      ? FixedStyle(QStringLiteral("cxs_red"))
                         : tone == FooterTone::Orange ? FixedStyle(QStringLiteral("cxs_orange"))
                                                      : nullptr;
    return s ? s->text : QColor();
}

} // namespace

// Runs in a fixed order: the queries get their SQL and key, the detail hooks are connected, the
// pages are built, and only then are the data sets opened. The footer hooks use GRoyalties, which
// exists once buildGeneral has run, so opening qRoyalties any earlier would reach a grid that is
// not there. NewContract passes -1 as the key.
TFFicheContrat::TFFicheContrat(int idcontrat, QWidget* parent)
    : QWidget(parent), qContrat(DM->PgConnection1), qRoyalties(DM->PgConnection1), qCtrAct(DM->PgConnection1),
      qCtrActSpec(DM->PgConnection1), qCtrActorsPros(DM->PgConnection1), qGroupes(DM->PgConnection1),
      qStyles(DM->PgConnection1), qDynConditions(DM->PgConnection1), qluAdChoice(DM->PgConnection1)
{
    setObjectName(QStringLiteral("FFicheContrat"));
    // An accepted close also disposes of the sheet and of the data sets it holds as members.
    // Callers should not rely on the object after close() has returned true.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);

    // Gives a query its SQL and, when a table is named, the table and key used for writing changes
    // back. Sets given no table, such as qStyles and qDynConditions, serve as lists to choose
    // from.
    auto set = [](db::Query& q, const char* sql, const QString& table = {}, const QString& key = {}) {
        q.setSql(QString::fromLatin1(sql));
        if (!table.isEmpty())
            q.setUpdateTable(table, {key});
    };
    set(qContrat, ContractSql::Contract, QStringLiteral("contrats"), QStringLiteral("idcontrat"));
    qContrat.setParam(u"idcontrat", idcontrat);
    set(qRoyalties, ContractSql::Rates, QStringLiteral("royaltiesad"), QStringLiteral("idroyalty"));
    set(qCtrAct, ContractSql::Parties, QStringLiteral("ctract"), QStringLiteral("idctract"));
    set(qCtrActSpec, ContractSql::Publishers, QStringLiteral("ctractspec"), QStringLiteral("idctractspec"));
    set(qCtrActorsPros, ContractSql::Societies, QStringLiteral("ctractorspros"), QStringLiteral("idctractorpro"));
    set(qGroupes, ContractSql::Groups);
    qGroupes.setUpdateTable({}, {QStringLiteral("idgroupe")});
    set(qStyles, ContractSql::Styles);
    set(qDynConditions, ContractSql::Conditions);
    // A null isgroupead counts as false, so the holder stays in the list. For example NULL becomes
    // FALSE, which is distinct from TRUE, and the row is kept; TRUE is not distinct from TRUE, and
    // the row is dropped.
    qluAdChoice.setSql(QStringLiteral("SELECT idad, nom FROM ad WHERE COALESCE(isgroupead,FALSE) IS DISTINCT FROM TRUE "
                                      "ORDER BY nom"));
    vtSplitKeys.addField(QStringLiteral("id"), db::FieldType::Integer);
    vtSplitKeys.addField(QStringLiteral("name"), db::FieldType::String, 100);
    vtSplitKeys.open();

    // New detail rows belong to the contract.
    for (db::Query* q : {&qRoyalties, &qCtrAct, &qCtrActSpec, &qCtrActorsPros})
        connect(q, &db::DataSet::stateChanged, this, [this, q](db::DataSet::State s) {
            // The values are set on entering the insert state, so they are in the row before the
            // user types. Other state changes pass through here too and must leave existing rows
            // alone.
            if (s != db::DataSet::State::Insert)
                return;
            q->setValue(u"idcontrat", contractId());
            // Parties and publishers get only the contract key here. The assignor flag of a party
            // depends on the rows already entered, so the parties navigator sets it after its
            // append.
            if (q == &qRoyalties) {
                q->setValue(u"baseredevance", 100.0);
                q->setValue(u"negatecondition", false);
            } else if (q == &qCtrActorsPros) {
                q->setValue(u"include", true);
            }
        });
    // Choosing a holder in a rate row brings its default rates.
    connect(&qRoyalties, &db::DataSet::fieldChanged, this, [this](int col) {
        // The guard is needed because applying the defaults writes into the same row and can raise
        // fieldChanged again. Without it, a write to idad during that work would start the whole
        // lookup once more.
        if (!m_applyingDefaults && col == qRoyalties.fieldIndex(u"idad"))
            holderChosen();
    });
    // The totals include the row being typed, so the footer is rebuilt on edits and state changes
    // as well as on stored rows. Cancelling an edit, for instance, changes the totals without
    // storing anything.
    connect(&qRoyalties, &db::DataSet::rowsReset, this, [this] { refreshFooter(); });
    for (auto signal : {&db::DataSet::rowUpdated, &db::DataSet::rowInserted, &db::DataSet::rowRemoved})
        connect(&qRoyalties, signal, this, [this] { refreshFooter(); });
    connect(&qRoyalties, &db::DataSet::fieldChanged, this, [this] { refreshFooter(); });
    connect(&qRoyalties, &db::DataSet::stateChanged, this, [this] { refreshFooter(); });

    auto* root = new QVBoxLayout(this);
    PC = new QTabWidget(this);
    tsGeneral = buildGeneral();
    tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
    PC->addTab(tsGeneral, QStringLiteral("Généralités"));
    tsEditeursLies = buildPublishers();
    tsEditeursLies->setObjectName(QStringLiteral("tsEditeursLies"));
    PC->addTab(tsEditeursLies, QStringLiteral("Éditeurs liés au contrat"));
    tsGroupes = buildGroups();
    tsGroupes->setObjectName(QStringLiteral("tsGroupes"));
    PC->addTab(tsGroupes, QStringLiteral("Utilisé par les groupes"));
    root->addWidget(PC, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bCreate = new QPushButton(QStringLiteral("Créer"), this);
    BCancel = new QPushButton(QStringLiteral("Annuler les modifications"), this);
    BSave = new QPushButton(QStringLiteral("Enregistrer la fiche"), this);
    bCreate->setObjectName(QStringLiteral("bCreate"));
    BCancel->setObjectName(QStringLiteral("BCancel"));
    BSave->setObjectName(QStringLiteral("BSave"));
    lIdContrat = new QLabel(this);
    for (QWidget* w : std::initializer_list<QWidget*>{bCreate, BCancel, BSave, lIdContrat})
        bottom->addWidget(w);
    root->addLayout(bottom);
    connect(bCreate, &QPushButton::clicked, this, [this] { bCreateClick(); });
    connect(BCancel, &QPushButton::clicked, this, [this] { BCancelClick(); });
    connect(BSave, &QPushButton::clicked, this, [this] { BSaveClick(); });

    connect(&qContrat, &db::DataSet::stateChanged, this, [this] { applyState(); });
    connect(&qContrat, &db::DataSet::fieldChanged, this, [this](int col) {
        // The type takes effect as soon as it is chosen, before the contract is posted, so the
        // tabs and fields offered already match the new type while the user is still editing.
        if (col == qContrat.fieldIndex(u"idtypecontrat"))
            ApplyTypeRules();
    });
    connect(&qContrat, &db::DataSet::currentRowChanged, this, [this] {
        ApplyTypeRules();
        applyState();
    });
    // A contract created from this sheet had its details opened with the key -1. Once the row is
    // inserted, its real key is read from that row and the details are opened again: with a new
    // key of 512, for example, the five detail queries all run for 512.
    connect(&qContrat, &db::DataSet::rowInserted, this,
            [this](int row) { reopenDetails(qContrat.valueAt(row, qContrat.fieldNo(u"idcontrat")).toInt()); });
    // The names in the split key list are translated when the rows are built, so a language change
    // has to rebuild them.
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] { FillSplitKeys(); });

    // Creation: every data set, the first tab, the split keys, the vertical grid.
    ShowFailures([this, idcontrat] {
        // One block guards all the opens: an open that throws skips those after it, and the sheet
        // is still finished below. The rest of the code therefore tests isActive() before reading
        // rows.
        qContrat.open();
        qluAdChoice.open();
        for (db::Query* q :
             {&qRoyalties, &qGroupes, &qStyles, &qDynConditions, &qCtrActSpec, &qCtrAct, &qCtrActorsPros}) {
            // The loop mixes contract details with general lists, so the key is set only on
            // queries whose SQL has that parameter.
            if (q->hasParam(u"idcontrat"))
                q->setParam(u"idcontrat", idcontrat);
            q->open();
        }
        FillSplitKeys();
    });
    PC->setCurrentIndex(0);
    const QString vgValue = objectName() + QStringLiteral("\\RoyaltiesVGVisible");
    // The vertical grid is shown unless the user has hidden it before. With no stored value the
    // first test is true and the grid appears; with a stored false both tests fail and it stays
    // hidden.
    SetVerticalGridVisible(!UserConfigValueExists(vgValue) || ReadUserConfigBool(vgValue));
    // Called directly as well as from the signals, so that buttons, tabs and fields are in a
    // defined state even when no row was loaded. In that case the contract number is blank and the
    // rules are asked for a null type.
    applyState();
    ApplyTypeRules();

    resize(1000, 700);
    // The size above is the default for a user with no saved position. closeEvent writes width
    // with height and left with top, which is why testing one of each pair is enough.
    if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\") + objectName())) {
        if (s->contains(QStringLiteral("Width")))
            resize(s->value(QStringLiteral("Width")).toInt(), s->value(QStringLiteral("Height")).toInt());
        if (s->contains(QStringLiteral("Left")))
            move(s->value(QStringLiteral("Left")).toInt(), s->value(QStringLiteral("Top")).toInt());
    }
}

TFFicheContrat::~TFFicheContrat()
{
    // The queries are members and are destroyed before QWidget's destructor deletes the child
    // widgets. Without detaching them first, the grids would outlive the data sets they point to.
    // A new grid bound to a member query needs to be added here.
    for (grid::DataGrid* g : {GRoyalties, vCedCess, vEditeursLies, vCtrActorsPros, vGroupes})
        g->setDataSet(nullptr);
    VRoyalties->setDataSet(nullptr);
    // The form helper is not reached through the widget tree, so it is deleted by hand, while
    // qContrat, to which it is bound, still exists.
    delete m_form;
}

// Opens the sheet with the key -1 and puts the contract straight into insertion, with etage set to
// 1. Entering that state fires applyState, which shows the create button and disables the detail
// grids until the contract has been posted.
TFFicheContrat* TFFicheContrat::NewContract(QWidget* parent)
{
    auto* w = new TFFicheContrat(-1, parent);
    w->qContrat.insert();
    w->qContrat.setValue(u"etage", 1);
    return w;
}

// Returns 0 when there is no contract to speak of: the query is closed, or it has no current row
// and none is being edited. A row being inserted is accepted even with no row number, and a null
// key also reads as 0, so callers test for a value above zero before using it as a real contract.
int TFFicheContrat::contractId() const
{
    if (!qContrat.isActive() || (!qContrat.isEditing() && qContrat.recNo() < 0))
        return 0;
    return qContrat.value(u"idcontrat").toInt();
}

// --- pages

QWidget* TFFicheContrat::buildGeneral()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    // Editors made through this helper are bound to qContrat. Those kept in members are the ones
    // whose rows ApplyTypeRules shows or hides later.
    m_form = new kit::Form(this, page, QString(), &qContrat);
    kit::Form& f = *m_form;
    f.text("Libellé", "libelle");
    f.text("Sous-titre", "codezp");
    f.lookup("Type de contrat", "idtypecontrat", &DM->qTypesContrats, "idtypecontrat", {"name"});
    ETerritoire = f.text("Territoire (obsolete)", "territoire");
    luIdCountryGroup = f.lookup("Territoire", "idcountrygroup", &DM->qCountryGroups, "idcountrygroup", {"name"});
    f.date("Date de début", "datedebut");
    f.date("Date d'expiration", "datefin");
    EEtage = f.integer("Étage", "etage");
    auto* company = f.lookup("Société", "idsociete", &DM->qSocietes, "idsociete", {"nom"});
    company->setDropDownRows(30);
    luIdSociete = company;
    luIdAdGest = f.lookup("Ayant droit gestionnaire", "idadgest", &DM->qluAdRoy, "idad", {"nom"});
    f.memo("Notes", "notes");
    ckCollect = f.check("Collecter la part méc. des A/C", "collectacmechshares");
    ckPreferredForUsa = f.check("Préféré pour les USA", "preferredforusa");
    auto* global = f.check("Also global", "alsoglobal");
    // This flag is displayed but cannot be changed here. Whether its row appears at all still
    // depends on the contract type.
    global->setEnabled(false);
    ckAlsoGlobal = global;
    v->addWidget(f.box);

    // The inner tabs are later found by page pointer with indexOf, not by number, so they can be
    // reordered without disturbing the type rules.
    PCInner = new QTabWidget(page);
    tsCedCess = buildParties();
    tsCedCess->setObjectName(QStringLiteral("tsCedCess"));
    PCInner->addTab(tsCedCess, QStringLiteral("Cédants / cessionnaires"));
    tsRoyalties = buildRoyalties();
    tsRoyalties->setObjectName(QStringLiteral("tsRoyalties"));
    PCInner->addTab(tsRoyalties, QStringLiteral("Royalties"));
    v->addWidget(PCInner, 1);
    return page;
}

QWidget* TFFicheContrat::buildParties()
{
    auto* page = new QWidget;
    auto* split = new QSplitter(Qt::Vertical, page);
    auto* h = new QVBoxLayout(page);
    h->addWidget(split);
    auto* top = new QWidget(split);
    auto* tv = new QVBoxLayout(top);
    tv->setContentsMargins(0, 0, 0, 0);
    auto* partiesTitle = new QLabel(QStringLiteral("Cédants/cessionnaires"), top);
    partiesTitle->setObjectName(QStringLiteral("lCedCess"));
    tv->addWidget(partiesTitle);
    grid::GridColumn key = column("idctract", "N°", 60);
    key.readOnly = true;
    vCedCess = kit::editableGrid(top, &qCtrAct,
                                 {key, hidden("idcontrat"), column("isassignor", "Cédant", 60),
                                  lookupColumn("idad", "Acteur", &DM->qluAdRoy, "idad", {"nom"}, 220),
                                  lookupColumn("idclient", "Client", &DM->qClients, "idclient", {"name"}),
                                  column("copubshare", "Partage entre co-éditeurs (%)", 160)});
    vCedCess->setObjectName(QStringLiteral("vCedCess"));
    // The column index is looked up by field, so the columns have to be set before this line. A
    // view does not take ownership of a delegate, hence the grid is given as its parent.
    vCedCess->view()->setItemDelegateForColumn(vCedCess->columnOfField(QStringLiteral("idad")),
                                               new HolderChoiceDelegate(&qluAdChoice, vCedCess));
    navCedCess = kit::navigator(top, &qCtrAct);
    navCedCess->setHandler([this](int b, bool& handled) {
        // Buttons other than insert leave handled untouched, so the navigator carries out its
        // usual action for them.
        if (b != Nav::Insert)
            return;
        // Set before the check on purpose: when the insertion is refused, the navigator must not
        // go on and insert a row by itself.
        handled = true;
        // Assignment contracts: one assignor, one assignee; the first entered assigns.
        const QVariant type = qContrat.value(u"idtypecontrat");
        // The rule is asked about the count as it would be after the insertion. With two parties
        // already present it is asked about 3.
        if (!PartyInsertAllowed(type, qCtrAct.rowCount() + 1))
            return;
        // The existing flags are gathered before the append, so that the new row, whose flag is
        // still to be decided, is not among them.
        QList<QVariant> assignors;
        for (int r = 0; r < qCtrAct.rowCount(); ++r)
            assignors << qCtrAct.valueAt(r, qCtrAct.fieldNo(u"isassignor"));
        ShowFailures([&] {
            // The append fires the constructor's insert hook, which sets idcontrat. The assignor
            // flag is then set on the same row, while it is still being edited and can be
            // corrected by the user.
            qCtrAct.append();
            qCtrAct.setValue(u"isassignor", NewPartyIsAssignor(assignors));
        });
    });
    tv->addWidget(vCedCess, 1);
    tv->addWidget(navCedCess);

    auto* bottom = new QWidget(split);
    auto* bv = new QVBoxLayout(bottom);
    bv->setContentsMargins(0, 0, 0, 0);
    auto* restrictions = new QLabel(QStringLiteral("Vous pouvez appliquer ici des restrictions quant aux créateurs "
                                                   "acceptés/rejetés par ce contrat"),
                                    bottom);
    restrictions->setObjectName(QStringLiteral("lCtrActorsPros"));
    bv->addWidget(restrictions);
    vCtrActorsPros = kit::editableGrid(bottom, &qCtrActorsPros,
                                       {hidden("idctractorpro"), hidden("idcontrat"),
                                        lookupColumn("idsprd", "Société", &DM->qSPRD, "idsprd", {"name"}, 200),
                                        column("include", "Inclus", 60)});
    vCtrActorsPros->setObjectName(QStringLiteral("vCtrActorsPros"));
    navCtrActorsPros = kit::navigator(bottom, &qCtrActorsPros);
    bv->addWidget(vCtrActorsPros, 1);
    bv->addWidget(navCtrActorsPros);
    return page;
}

QWidget* TFFicheContrat::buildRoyalties()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* header = new QHBoxLayout;
    header->addStretch();
    bHideVG = new QPushButton(QStringLiteral("Masquer la grille verticale"), page);
    bShowVG = new QPushButton(QStringLiteral("Afficher la grille verticale"), page);
    bHideVG->setObjectName(QStringLiteral("bHideVG"));
    bShowVG->setObjectName(QStringLiteral("bShowVG"));
    header->addWidget(bHideVG);
    header->addWidget(bShowVG);
    connect(bHideVG, &QPushButton::clicked, this, [this] { SetVerticalGridVisible(false); });
    connect(bShowVG, &QPushButton::clicked, this, [this] { SetVerticalGridVisible(true); });
    v->addLayout(header);
    auto* split = new QSplitter(page);
    v->addWidget(split, 1);

    auto* left = new QWidget(split);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    std::vector<grid::GridColumn> cols = {
        lookupColumn("idstyle", "Style", &qStyles, "idstyle", {"libelle"}, 90),
        lookupColumn("idad", "Ayants droit", &DM->qluAdRoy, "idad", {"nom"}, 180),
        percentColumn("baseredevance", "BaseRedevance", 90),
        hidden("idroyalty"),
    };
    // Captions such as "DEP" are short, so the hint adds the band: for qpdep it reads
    // "Reversements sur Droits SACEM : DEP". Columns not shown at first are still part of the grid
    // and can be brought up with the column chooser.
    for (const Rate& r : Rates) {
        grid::GridColumn c = percentColumn(QLatin1String(r.field), QString::fromUtf8(r.caption));
        c.hint = QString::fromUtf8(r.band) + QStringLiteral(" : ") + QString::fromUtf8(r.caption);
        c.visible = r.shown;
        cols.push_back(c);
    }
    // The master rates follow the others as hidden columns and use their field name as caption.
    // The vertical grid shows the same two fields under readable names.
    for (const char* f : {"qpmaster", "qpvoisins"}) {
        grid::GridColumn c = percentColumn(QLatin1String(f), QLatin1String(f));
        c.hint = QStringLiteral("Droits master");
        c.visible = false;
        cols.push_back(c);
    }
    cols.push_back(lookupColumn("controllingsoc", "Contrôlé par", &DM->qSocietes, "idsociete", {"nom"}));
    cols.push_back(lookupColumn("copyrightratesforsplit", "CopyrightRatesForSplit", &vtSplitKeys, "id", {"name"}));
    cols.push_back(lookupColumn("iddyncondition", "Condition", &qDynConditions, "iddyncondition", {"name"}));
    GRoyalties = kit::editableGrid(left, &qRoyalties, cols);
    GRoyalties->setObjectName(QStringLiteral("GRoyaltiesView"));
    GRoyalties->setKeyField(QStringLiteral("idroyalty"));
    GRoyalties->view()->setItemDelegateForColumn(GRoyalties->columnOfField(QStringLiteral("idad")),
                                                 new HolderChoiceDelegate(&qluAdChoice, GRoyalties));
    GRoyalties->setGroupField(QStringLiteral("iddyncondition"));
    GRoyalties->setFooterVisible(true);
    // Rows drawn in their user style.
    QList<grid::StyleRule> rules;
    // The styles are copied into rules once, when the page is built. Each rule ties a style's tag
    // to the idstyle value of a row, so choosing another style in the row is enough to change how
    // it is drawn.
    for (const CellStyle& s : std::as_const(DM->UserStyles)) {
        grid::CellStyle c;
        c.background = s.background;
        c.foreground = s.text;
        c.bold = s.bold;
        c.italic = s.italic;
        rules << grid::StyleRule{QStringLiteral("idstyle"), s.tag, c, {}};
    }
    GRoyalties->setStyleRules(rules);
    // The data set is still closed at this point. RateTotal returns null for a closed set, so the
    // two footer lines exist from the start with their labels and no figures.
    refreshFooter();
    navRoyalties = kit::navigator(left, &qRoyalties);
    navRoyalties->setHint(Nav::Insert, Hint_AddHolder);
    navRoyalties->setHint(Nav::Delete, Hint_DeleteHolder);
    navRoyalties->setHint(Nav::Post, Hint_Post);
    navRoyalties->setHint(Nav::Cancel, Hint_Cancel);
    // addButton returns the index of the extra button, and clicks come back as Nav::Custom plus
    // that index. The handler therefore keeps both returned values instead of relying on the order
    // in which buttons are added.
    const int duplicate =
        navRoyalties->addButton(Hint_DuplicateRow, ui::ImageList::general().icon(ui::ImageList::Duplicate));
    const int columns = navRoyalties->addButton(Hint_Columns);
    navRoyalties->setHandler([this, duplicate, columns](int b, bool& handled) {
        if (b == Nav::Custom + duplicate)
            DuplicateRateRow();
        else if (b == Nav::Custom + columns)
            GRoyalties->showColumnChooser();
        // Numbers below Nav::Custom are the standard buttons. They are left unhandled so that
        // insertion, deletion, posting and cancelling go on working as usual.
        handled = b >= Nav::Custom;
    });
    lv->addWidget(GRoyalties, 1);
    lv->addWidget(navRoyalties);

    VRoyalties = new grid::VerticalGrid(split);
    VRoyalties->setObjectName(QStringLiteral("VRoyalties"));
    auto rateRow = [this](const char* field, const QString& caption, QTreeWidgetItem* category = nullptr) {
        grid::VerticalRow r;
        r.name = QLatin1String(field);
        r.field = QLatin1String(field);
        r.caption = caption;
        r.editor = grid::RowEditor::Number;
        r.format = grid::DisplayFormat::percent(2);
        VRoyalties->addRow(r, category);
    };
    auto lookupRow = [this](const char* field, const QString& caption, db::DataSet* list, const char* key,
                            const char* shown, QTreeWidgetItem* category = nullptr) {
        grid::VerticalRow r;
        r.name = QLatin1String(field);
        r.field = QLatin1String(field);
        r.caption = caption;
        r.editor = grid::RowEditor::Lookup;
        r.lookup = grid::LookupSpec{list, QLatin1String(key), {QLatin1String(shown)}};
        VRoyalties->addRow(r, category);
    };
    // The categories' captions follow the interface language.
    auto category = [this](const i18n::ResourceString& caption, bool expanded) {
        QTreeWidgetItem* item = VRoyalties->addCategory(caption, expanded);
        // The caption is captured by reference and read again at each language change, so it has
        // to outlive the grid; the captions passed below are the namespace-level strings.
        // VRoyalties is the receiver, so the connection ends with the grid that holds the item.
        connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, VRoyalties,
                [item, &caption] { item->setText(0, caption); });
        return item;
    };
    // This row uses the same filtered list as the grid delegates, so a grouping holder is not
    // offered here either. Choosing a holder changes idad in qRoyalties and brings the default
    // rates just as in the main grid.
    lookupRow("idad", QStringLiteral("Ayant droit"), &qluAdChoice, "idad", "nom");
    const char* local[][2] = {{"qpdep", "DEP"},           {"qpdrm", "DRM"},           {"qpphono", "Phono"},
                              {"qpdivers", "Divers"},     {"qpetranger", "Étranger"}, {"qppartitions", "Partitions"},
                              {"qprecueils", "Recueils"}, {"qplicences", "Licences"}};
    for (const auto& r : local)
        rateRow(r[0], QString::fromUtf8(r[1]));
    QTreeWidgetItem* foreign = category(Cap_ForeignRights, true);
    const char* abroad[][2] = {{"qpetdep", "ET DEP"},
                               {"qpetdrm", "ET DRM"},
                               {"qpetphono", "ET Phono"},
                               {"qpetdivers", "ET Divers"},
                               {"qpetpartitions", "ET partitions"},
                               {"qpetrecueils", "ET Recueils"},
                               {"qpetlicences", "ET Licences"}};
    for (const auto& r : abroad)
        rateRow(r[0], QString::fromUtf8(r[1]), foreign);
    QTreeWidgetItem* others = category(Cap_OtherRights, false);
    // Builds the fields qpautre1 to qpautre5. The temporary byte array lives until the call ends,
    // which is long enough because rateRow turns the pointer into strings before it returns.
    for (int i = 1; i <= 5; ++i)
        rateRow(QStringLiteral("qpautre%1").arg(i).toLatin1().constData(), QStringLiteral("Autre %1").arg(i), others);
    QTreeWidgetItem* master = category(Cap_MasterRights, false);
    rateRow("qpmaster", QStringLiteral("Master"), master);
    rateRow("qpvoisins", QStringLiteral("Voisins"), master);
    lookupRow("controllingsoc", QStringLiteral("Contrôlé par"), &DM->qSocietes, "idsociete", "nom");
    rateRow("baseredevance", QStringLiteral("Base de redevance"));
    lookupRow("copyrightratesforsplit", QStringLiteral("Clé de partage copyright"), &vtSplitKeys, "id", "name");
    QTreeWidgetItem* conditions = category(Cap_Conditions, true);
    lookupRow("iddyncondition", QStringLiteral("Condition"), &qDynConditions, "iddyncondition", "name", conditions);
    VRoyalties->setDataSet(&qRoyalties);
    VRoyalties->setMinimumWidth(300);
    connect(VRoyalties, &grid::VerticalGrid::editFailed, this, &kit::showEditError);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    return page;
}

QWidget* TFFicheContrat::buildPublishers()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    vEditeursLies = kit::editableGrid(page, &qCtrActSpec,
                                      {hidden("idctractspec"), hidden("idcontrat"),
                                       lookupColumn("idad", "Éditeurs", &DM->qluAdRoy, "idad", {"nom"}, 280)});
    vEditeursLies->setObjectName(QStringLiteral("vEditeursLies"));
    vEditeursLies->setKeyField(QStringLiteral("idad")); // dragged out as holders
    // Drag events reach an item view through its viewport, not through the grid around it.
    // Accepting drops and installing the filter must both be done on the viewport, which is also
    // the object eventFilter compares with.
    vEditeursLies->view()->viewport()->setAcceptDrops(true);
    vEditeursLies->view()->viewport()->installEventFilter(this);
    navEditeursLies = kit::navigator(page, &qCtrActSpec);
    v->addWidget(vEditeursLies, 1);
    v->addWidget(navEditeursLies);
    return page;
}

QWidget* TFFicheContrat::buildGroups()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    vGroupes = new grid::DataGrid(page);
    vGroupes->setObjectName(QStringLiteral("vGroupes"));
    vGroupes->setColumns({column("nomgroupe", "Nom du groupe", 300), column("nomtypegroupe", "Type de groupe", 160),
                          hidden("idgroupe")});
    vGroupes->setDataSet(&qGroupes);
    vGroupes->setReadOnly(true);
    connect(vGroupes, &grid::DataGrid::cellDoubleClicked, this, [this] { OpenFocusedGroup(); });
    v->addWidget(vGroupes, 1);
    return page;
}

// --- rules

bool TFFicheContrat::isShown(QWidget* editor) const
{
    // Climbs from the editor to the form's box looking for a widget that was hidden itself.
    // isHidden is used rather than isVisible, which would also be false when the sheet is not on
    // screen or another tab is in front. Reaching the box ends the search, so whatever hides the
    // page above it does not count.
    for (QWidget* w = editor; w; w = w->parentWidget())
        if (w->isHidden())
            return false;
        else if (w == m_form->box)
            return true;
    return true;
}

// Reads the contract type from the current or edited row, asks PartsOfContractType what that type
// shows, and applies the answer to fields, tabs and one parties column. With no row the type is
// null and the same function still decides. It hides parts without clearing them, so values
// entered before a change of type stay in the data sets.
void TFFicheContrat::ApplyTypeRules()
{
    const QVariant type = qContrat.isActive() && (qContrat.isEditing() || qContrat.recNo() >= 0)
                              ? qContrat.value(u"idtypecontrat")
                              : QVariant();
    const ContractTypeParts p = PartsOfContractType(type);
    m_form->setRowVisible(ETerritoire, p.obsoleteTerritory);
    m_form->setRowVisible(EEtage, p.floor);
    m_form->setRowVisible(luIdAdGest, p.managingHolder);
    m_form->setRowVisible(luIdSociete, p.company);
    m_form->setRowVisible(luIdCountryGroup, p.territory);
    m_form->setRowVisible(ckAlsoGlobal, p.alsoGlobal);
    m_form->setRowVisible(ckCollect, p.collectAcMechShares);
    m_form->setRowVisible(ckPreferredForUsa, p.preferredForUsa);
    // Tabs are hidden, not removed, so indexOf goes on finding the pages and they can come back
    // when the type changes again.
    PCInner->setTabVisible(PCInner->indexOf(tsRoyalties), p.royaltiesTab);
    PCInner->setTabVisible(PCInner->indexOf(tsCedCess), p.partiesTab);
    PC->setTabVisible(PC->indexOf(tsGroupes), p.groupsTab);
    PC->setTabVisible(PC->indexOf(tsEditeursLies), p.publishersTab);
    vCedCess->setColumnVisible(QStringLiteral("copubshare"), p.coPublisherShare);
}

void TFFicheContrat::applyState()
{
    // Rates, parties and publishers need a contract key to belong to, and a contract being
    // inserted has none yet. Their grids and navigators stay disabled until the contract is
    // posted, and the resulting state change brings them back through this method.
    const bool inserting = qContrat.state() == db::DataSet::State::Insert;
    bCreate->setVisible(inserting);
    for (QWidget* w : std::initializer_list<QWidget*>{GRoyalties, navRoyalties, vCedCess, navCedCess, vEditeursLies,
                                                      navEditeursLies})
        w->setEnabled(!inserting);
    const int id = contractId();
    // The label stays empty for 0 and for negative keys, so a contract that has not been stored
    // shows no number.
    lIdContrat->setText(id > 0 ? QString::number(id) : QString());
}

void TFFicheContrat::reopenDetails(int idcontrat)
{
    // A new contract has its key now: its details follow it.
    ShowFailures([this, idcontrat] {
        for (db::Query* q : {&qRoyalties, &qGroupes, &qCtrActSpec, &qCtrAct, &qCtrActorsPros}) {
            q->setParam(u"idcontrat", idcontrat);
            q->open();
        }
    });
}

void TFFicheContrat::FillSplitKeys()
{
    // The table is emptied first, since this also runs on a language change and would otherwise
    // add ten more rows each time.
    vtSplitKeys.clear();
    const QString language = i18n::Translations::instance().language();
    // The ids run from 1 to 10 while the names are indexed from 0, so id 1 takes ShareTypeNames
    // entry 0 and id 10 takes entry 9. The id is what a rate row stores, so reordering the names
    // would change the meaning of stored rows. value() gives an empty name past the end of the
    // list instead of failing.
    for (int i = 1; i <= 10; ++i)
        vtSplitKeys.appendRow(
            {i, GetTranslation(language, QStringLiteral("TypeOfRights_Copyright"), ShareTypeNames.value(i - 1))});
    vtSplitKeys.first();
}

void TFFicheContrat::holderChosen()
{
    // The flag is raised around the whole call and lowered after ShowFailures has returned, which
    // it also does when the lookup fails. If it stayed raised, later choices of a holder would
    // bring no rates.
    m_applyingDefaults = true;
    ShowFailures([this] { ApplyHolderDefaultRates(DM->PgConnection1, qRoyalties.value(u"idad"), qRoyalties); });
    m_applyingDefaults = false;
}

// Adds up one rate column over the stored rows and the row being typed, so the footer follows the
// input before it is posted. The result is null, not zero, when the field is unknown, the set is
// closed, or no row has a value in the plain sum.
QVariant TFFicheContrat::RateTotal(const QString& field, bool weighted) const
{
    if (!qRoyalties.isActive() || qRoyalties.fieldIndex(field) < 0)
        return {};
    const int rate = qRoyalties.fieldNo(field), base = qRoyalties.fieldNo(u"baseredevance");
    QList<QPair<QVariant, QVariant>> rows;
    const bool editing = qRoyalties.state() == db::DataSet::State::Edit;
    for (int r = 0; r < qRoyalties.rowCount(); ++r) {
        // The stored copy of a row in edition is out of date, so its values come from the edit
        // buffer. With stored rates of 40 and 30, changing the second to 35 gives 75 at once, not
        // 70.
        if (editing && r == qRoyalties.recNo())
            rows.append({qRoyalties.value(rate), qRoyalties.value(base)});
        else
            rows.append({qRoyalties.valueAt(r, rate), qRoyalties.valueAt(r, base)});
    }
    // A row being inserted is not yet among the counted rows and is added separately. With 40 and
    // 30 stored and 25 typed in a new row, the plain total is 95.
    if (qRoyalties.state() == db::DataSet::State::Insert)
        rows.append({qRoyalties.value(rate), qRoyalties.value(base)});
    // The weighted total is left to WeightedRateSum, which needs the rate and base of the same row
    // paired in this order.
    if (weighted)
        return WeightedRateSum(rows);
    double sum = 0;
    bool any = false;
    for (const auto& [value, unused] : std::as_const(rows))
        if (!value.isNull()) {
            sum += value.toDouble();
            any = true;
        }
    // Distinguishes no rates from rates that add up to zero: a column of nulls leaves the footer
    // cell blank, while a single 0 shows a zero total.
    return any ? QVariant(sum) : QVariant();
}

FooterTone TFFicheContrat::RateTotalTone(const QString& field, bool weighted) const
{
    return FooterToneOf(RateTotal(field, weighted));
}

void TFFicheContrat::refreshFooter()
{
    // The lines are rebuilt at each call, and without the clearing every refresh would add two
    // more.
    GRoyalties->clearFooterLines();
    for (bool weighted : {false, true}) {
        grid::FooterLine line;
        // The function is kept and called after this method has returned, so weighted is captured
        // by value. Text and colour are both worked out from RateTotal when the grid asks for
        // them, and therefore agree with each other.
        line.text = [this, weighted](int col) -> QString {
            const QString field = GRoyalties->columns()[size_t(col)].field;
            // The holder column has no total of its own and carries the label of the line. Columns
            // outside RoyaltyRateColumns stay empty.
            if (field == u"idad")
                return weighted ? Txt_TotalWeightedRates.text() : Txt_TotalRates.text();
            if (!RoyaltyRateColumns.contains(field))
                return {};
            const QVariant v = RateTotal(field, weighted);
            return v.isNull() ? QString() : grid::formatValue(v, grid::DisplayFormat::percent(2));
        };
        line.color = [this, weighted](int col) -> QColor {
            const QString field = GRoyalties->columns()[size_t(col)].field;
            return RoyaltyRateColumns.contains(field) ? toneColour(RateTotalTone(field, weighted)) : QColor();
        };
        GRoyalties->addFooterLine(line);
    }
}

void TFFicheContrat::DuplicateRateRow()
{
    ShowFailures([this] {
        // An empty set is still accepted while a row is being edited, because the first rate row
        // of a contract may be in insertion and is posted just below.
        if (!qRoyalties.isActive() || (qRoyalties.isEmpty() && !qRoyalties.isEditing()))
            return;
        // The duplication works from the row's key over the connection, so pending input has to be
        // posted first. Otherwise the copy would miss the latest edits, and a row still in
        // insertion would have no stored record to copy. The refresh afterwards brings the new row
        // into the grid.
        if (HasPendingChanges(qRoyalties))
            qRoyalties.post();
        vesk::DuplicateContractRateRow(DM->PgConnection1, qRoyalties.value(u"idroyalty").toInt());
        qRoyalties.refresh();
    });
}

// Links the given holders to the contract as publishers and refreshes the list when at least one
// was added. The return value tells whether the call went through, not whether each holder was
// linked: with two inserted and one reported in failures, one message appears, the list is
// refreshed and the result is true.
bool TFFicheContrat::DropPublishers(const QList<int>& idads)
{
    // A contract that has not been stored has no key for the links to refer to.
    if (contractId() <= 0)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PublisherDrop d;
    const bool ok = ShowFailures([&] { d = LinkPublishers(DM->PgConnection1, contractId(), idads); });
    // The cursor is restored before the messages below, so the user does not have to answer them
    // under a wait cursor. ShowFailures returns on failure too, so this line is reached in both
    // cases.
    QApplication::restoreOverrideCursor();
    for (const QString& failure : std::as_const(d.failures))
        ShowMessage(failure, MessageKind::Error);
    if (d.inserted > 0)
        ShowFailures([this] { qCtrActSpec.refresh(); });
    return ok;
}

void TFFicheContrat::OpenFocusedGroup()
{
    if (qGroupes.isActive() && qGroupes.recNo() >= 0)
        OpenRecordByKey(QStringLiteral("idgroupe"), qGroupes.value(u"idgroupe"));
}

void TFFicheContrat::SetVerticalGridVisible(bool on)
{
    // The choice is kept in its own flag because closeEvent saves it. The grid's isVisible() would
    // not do: it is also false when the royalties tab is not in front.
    RoyaltiesVGVisible = on;
    VRoyalties->setVisible(on);
    bHideVG->setVisible(on);
    bShowVG->setVisible(!on);
}

// --- saving, cancelling, closing

bool TFFicheContrat::BSaveClick()
{
    // The contract is passed ahead of the details that refer to it. When posting fails, the sheet
    // stays open with the input still there. Otherwise close() goes through FormCloseQuery, and
    // its answer becomes the result.
    if (!ShowFailures([this] { PostPending({&qContrat, &qCtrAct, &qRoyalties, &qCtrActorsPros}); }))
        return false;
    return close();
}

bool TFFicheContrat::BCancelClick()
{
    // Pending input is dropped before closing, so that the closing questions have nothing left to
    // ask about in these sets. If cancelling fails, the sheet stays open.
    if (!ShowFailures([this] { CancelPending({&qContrat, &qRoyalties, &qCtrAct, &qCtrActorsPros}); }))
        return false;
    return close();
}

bool TFFicheContrat::bCreateClick()
{
    // Posts the new contract and leaves the sheet open, unlike saving. The insertion then gives
    // the details their key and the state change enables their grids. With nothing pending it does
    // nothing and still returns true.
    return ShowFailures([this] {
        if (HasPendingChanges(qContrat))
            qContrat.post();
    });
}

bool TFFicheContrat::FormCloseQuery()
{
    // Each data set is paired with the question asked when it has unsaved input. The society
    // restrictions use the contract's question because they have no text of their own.
    const QList<PendingEdit> edits = {
        {&qRoyalties, Q_RatesNotSaved, {}},
        {&qCtrAct, Q_PartiesNotSaved, {}},
        {&qContrat, Q_ContractNotSaved, {}},
        {&qCtrActorsPros, Q_ContractNotSaved, {}},
    };
    // Starts as false so that a failure while saving or discarding keeps the sheet open and the
    // input is not lost.
    bool canClose = false;
    ShowFailures([&] {
        canClose = ResolvePendingEdits(
            edits,
            [](const PendingEdit& e) {
                const Answer a = Ask(e.question, {Answer::Yes, Answer::No, Answer::Cancel}, MessageKind::Warning,
                                     QStringLiteral(" ")); // a blank title, as the other sheets' closing questions
                // Yes saves, No discards, and whatever else comes back counts as staying on the
                // sheet.
                return a == Answer::Yes  ? PendingChoice::Save
                       : a == Answer::No ? PendingChoice::Discard
                                         : PendingChoice::Stay;
            },
            AfterStay::AskTheRest);
    });
    return canClose;
}

void TFFicheContrat::showEvent(QShowEvent* e)
{
    // The saved grid layout is restored on the first show only. Doing it at later shows would undo
    // column changes the user has made since. The registry path has to match the one closeEvent
    // writes to.
    if (!m_layoutRestored) {
        m_layoutRestored = true;
        if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\FicheContrat2\\groyalties2")))
            GRoyalties->restoreLayout(*s);
        ApplyTypeRules();
    }
    QWidget::showEvent(e);
}

void TFFicheContrat::closeEvent(QCloseEvent* e)
{
    // Refusing the close returns before anything is written, so the layout and position are stored
    // only when the sheet really closes.
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\FicheContrat2\\groyalties2")))
        GRoyalties->saveLayout(*s);
    // The constructor reads this same name, built from objectName(), so changing the object name
    // would make users lose their saved choice and window position.
    WriteUserConfigBool(objectName() + QStringLiteral("\\RoyaltiesVGVisible"), RoyaltiesVGVisible);
    if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\") + objectName())) {
        s->setValue(QStringLiteral("Height"), height());
        s->setValue(QStringLiteral("Width"), width());
        s->setValue(QStringLiteral("Left"), x());
        s->setValue(QStringLiteral("Top"), y());
    }
    e->accept();
}

bool TFFicheContrat::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == vEditeursLies->view()->viewport()
        && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
        // Drag enter and drag move events both derive from QDropEvent, so this one cast covers the
        // three event types tested above.
        auto* e = static_cast<QDropEvent*>(event);
        grid::DataGrid* source = nullptr;
        // The drag source is a widget that may lie inside a grid, such as its viewport, so its
        // parents are climbed until a DataGrid is found. A drag from another application has no
        // source widget and ends with a null grid, which is refused below.
        for (QObject* o = e->source(); o && !source; o = o->parent())
            source = qobject_cast<grid::DataGrid*>(o);
        db::DataSet* rows = source ? source->dataSet() : nullptr;
        // Taken from a grid that shows holders.
        if (!e->mimeData()->hasFormat(QString::fromLatin1(grid::DataGrid::KeysMimeType)) || !rows
            || source->columnOfField(QStringLiteral("idad")) < 0 || rows->fieldIndex(u"idad") < 0) {
            // The event is consumed even when refused, so the view's own drop handling does not
            // get a chance to accept it.
            e->ignore();
            return true;
        }
        // Enter and move have to be accepted for the drop itself to be delivered. The links are
        // made only on the final drop.
        if (event->type() != QEvent::Drop) {
            e->acceptProposedAction();
            return true;
        }
        // A drag without a selection falls back on the current row. Both calls give rows of the
        // source data set, which is what valueAt needs, and not positions in a grid that may be
        // sorted or grouped.
        QList<int> selected = source->selectedSourceRows();
        if (selected.isEmpty() && source->currentSourceRow() >= 0)
            selected << source->currentSourceRow();
        QList<int> idads;
        for (int r : selected)
            idads << rows->valueAt(r, rows->fieldNo(u"idad")).toInt();
        DropPublishers(idads);
        e->acceptProposedAction();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Registers how a contract is opened from its key name. A negative id asks for a new contract, and
// any other id opens the sheet on that key. The form is handed to the current FormHost, and an
// accepted close later disposes of it.
void RegisterFicheContrat()
{
    RegisterRecordOpener(QStringLiteral("idcontrat"), [](int id) {
        TFFicheContrat* w = id < 0 ? TFFicheContrat::NewContract() : new TFFicheContrat(id);
        FormHost::current().addForm(w);
    });
}

} // namespace vesk
