// The rights-holder sheet: its data sets, the identity, statement and
// management fields of the `ad` row, the state rules, the accounting number,
// and saving, cancelling and closing.
#include "FicheAD.h"

#include "HolderRules.h"
#include "PendingEdits.h"

#include "lists/frameSmartList.h"
#include "platform/db/Error.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataNavigator.h"
#include "platform/grid/FieldEditors.h"
#include "platform/grid/LookupCombo.h"
#include "platform/grid/PageKit.h"
#include "platform/grid/VerticalGrid.h"
#include "shell/DataModule.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"
#include "shell/Utils.h"
#include "shell/Utils_Registry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vesk {

namespace FicheAD {
VESK_RESOURCESTRING(FicheAD, Caption, "Ajout/visu d'acteur");
VESK_RESOURCESTRING(FicheAD, Msg_NoAccountingNumber, "Créez au moins un numéro comptable (commençant par 411...)");
VESK_RESOURCESTRING(GlobalResourceStrings, warn_uselessonthistypeofcode,
                    "Cette opération est inutile sur ce type de code");
// Closing text of the questions FormCloseQuery asks. It is joined to one of the "not saved"
// sentences below, so those sentences state the problem and leave the question itself to this
// string.
VESK_RESOURCESTRING(FicheAD, Q_SaveTheSheet, "Enregistrer la fiche ?");
VESK_RESOURCESTRING(FicheAD, ask_BalanceFormNotSaved, "La fiche SOLDES de cet ayant droit n'est pas enregistrée.");
VESK_RESOURCESTRING(FicheAD, ask_ActorFormNotSaved, "Cette fiche AYANT DROIT n'est pas enregistrée.");
VESK_RESOURCESTRING(FicheAD, ask_CredexFormNotSaved, "Le crédit exceptionnel n'est pas enregistré.");
VESK_RESOURCESTRING(FicheAD, ask_DefaultRoyaltiesNotSaved, "Les royalties par défaut ne sont pas enregistrées.");
VESK_RESOURCESTRING(FicheAD, ask_CodesNotSaved, "Les codes ne sont pas enregistrés.");
VESK_RESOURCESTRING(FicheAD, ask_SuccessionNotSaved, "Les héritiers ne sont pas enregistrés.");
VESK_RESOURCESTRING(FicheAD, Q_PaymentsNotSaved, "Les paiements ne sont pas enregistrés.");
VESK_RESOURCESTRING(FicheAD, ask_DeleteBalance, "Voulez-vous vraiment supprimer cette fiche solde ?");
VESK_RESOURCESTRING(FicheAD, ask_DeleteCredex, "Supprimer ce crédit exceptionnel ?");
VESK_RESOURCESTRING(FicheAD, ask_CreateNewSuccssionActor, "Voulez-vous créer un nouvel acteur hériter \"%s\" ?");
VESK_RESOURCESTRING(FicheAD, str_SuccessionOfActor, "Succession de %s");
VESK_RESOURCESTRING(FicheAD, Str_DefaultGroupNameForActorsWorks, "Œuvres de %s");
VESK_RESOURCESTRING(GlobalResourceStrings, err_MustDropAnActorHere, "Vous devez faire glisser un acteur ici");
VESK_RESOURCESTRING(FicheAD, Msg_TemplateNotFound, "Template %s not found");
// Takes two arguments in this order: the code as typed, then the key that would have matched. The
// two other IPI messages take the code alone.
VESK_RESOURCESTRING(FicheAD, Err_IpiKey, "Le code IPI %s est invalide : sa clé de contrôle devrait être %s.");
VESK_RESOURCESTRING(FicheAD, Err_IpiTooShort, "Le code IPI %s est invalide : il a moins de trois chiffres.");
VESK_RESOURCESTRING(FicheAD, Err_IpiNoKey,
                    "Le code IPI %s est invalide : aucune clé de contrôle ne convient à ces chiffres.");
VESK_RESOURCESTRING(GlobalResourceStrings, button_create, "Créer");
VESK_RESOURCESTRING(GlobalResourceStrings, button_SaveWithoutClosing, "Enregistrer sans fermer");
// Kept for the key table; shown by no window yet.
VESK_RESOURCESTRING(FicheAD, hint_works_makegroup, "Créer un groupe avec les œuvres sélectionnées");
} // namespace FicheAD

using namespace FicheAD;

// Returns the message to show for a code that must not be stored, or an empty string when there is
// nothing to object to. The check installed on qCodes in setUpDataSets turns a non-empty result
// into an error.
QString HolderCodeProblem(const QString& codetype, const QString& code)
{
    // Codes of other types pass unchecked. The type is compared without regard to case, so "ipi"
    // is checked like "IPI", and a blank IPI code passes too: a row may exist before its code is
    // known.
    if (codetype.compare(QLatin1String("IPI"), Qt::CaseInsensitive) != 0 || code.trimmed().isEmpty())
        return {};
    if (CheckIPI(code))
        return {};
    // IPIKey has two special answers that must be sorted out before its result can be quoted as a
    // key: an empty string for a code with too few digits, and "++" when no key fits the digits.
    // Anything else is the key the code should have carried.
    const QString key = IPIKey(code);
    if (key.isEmpty())
        return Err_IpiTooShort.format({code});
    if (key == u"++")
        return Err_IpiNoKey.format({code});
    return Err_IpiKey.format({code, key});
}

// The order of the steps matters. The data sets are configured first because the pages bind their
// editors to them, the pages exist before applyState touches their widgets, and qAd is opened
// after its signals are connected so that the handlers follow the first row as well.
TFSaisieAD::TFSaisieAD(int idad, QWidget* parent)
    : QWidget(parent), qAd(DM->PgConnection1), qSoldes(DM->PgConnection1), TCreditsEx(DM->PgConnection1),
      qDefaultRoyalties(DM->PgConnection1), qDeceasedAdLinks(DM->PgConnection1), qPayments(DM->PgConnection1),
      qCodes(DM->PgConnection1), qInGroup(DM->PgConnection1), qOutGroup(DM->PgConnection1), qLuAdDAL(DM->PgConnection1),
      qLuSoc(DM->PgConnection1), qThirdParty(DM->PgConnection1), luAd(DM->PgConnection1), qSprdMech(DM->PgConnection1),
      qSprdPerf(DM->PgConnection1), fSoc(DM->PgConnection1)
{
    // The object name is also the last part of the registry key under which the window's size and
    // position are kept; changing it loses the stored placement.
    setObjectName(QStringLiteral("FSaisieAD"));
    // The window frees itself once a close is accepted, so callers must not keep using the pointer
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);
    setUpDataSets(idad);

    auto* root = new QVBoxLayout(this);
    // Needs the root layout created just above, since it adds the header to layout(), and runs
    // before the tabs are added so that the header sits on top.
    buildHeader();
    PC = new QTabWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    root->addWidget(PC, 1);
    // Each builder is paired with the member that receives its page. This table, titles and
    // pageNames are read with the same index, so a new tab needs an entry at the same place in all
    // three: index 3 is buildCodes, "Codes" and "tsCodes".
    const std::pair<QWidget* (TFSaisieAD::*)(), QWidget**> tabs[] = {{&TFSaisieAD::buildGeneral, &tsGeneral},
                                                                     {&TFSaisieAD::buildDecomptes, &tsDecomptes},
                                                                     {&TFSaisieAD::buildDivers, &tsDivers},
                                                                     {&TFSaisieAD::buildCodes, &tsCodes},
                                                                     {&TFSaisieAD::buildRoyalties, &tsRoyalties},
                                                                     {&TFSaisieAD::buildOeuvres, &tsOeuvres},
                                                                     {&TFSaisieAD::buildSoldes, &tsSoldes},
                                                                     {&TFSaisieAD::buildPayments, &tsPayments},
                                                                     {&TFSaisieAD::buildCredits, &tsCredEx},
                                                                     {&TFSaisieAD::buildSuccession, &tsSuccession},
                                                                     {&TFSaisieAD::buildRegroupement, &tsRegroupement}};
    const QString titles[] = {"Général", "Décomptes", "Divers",  "Codes",      "Royalties",   "Oeuvres",
                              "Soldes",  "Paiements", "Crédits", "Succession", "Regroupement"};
    // The pages are named so that their tabs' captions follow the language.
    const char* pageNames[] = {"tsGeneral", "tsDecomptes", "tsDivers", "tsCodes",      "tsRoyalties",   "tsOeuvres",
                               "tsSoldes",  "tsPayments",  "tsCredEx", "tsSuccession", "tsRegroupement"};
    int n = 0;
    for (const auto& [build, slot] : tabs) {
        *slot = (this->*build)();
        // A page that its builder has already named keeps that name. The index is advanced in the
        // addTab call below, so name and title are taken at the same position.
        if ((*slot)->objectName().isEmpty())
            (*slot)->setObjectName(QLatin1String(pageNames[n]));
        PC->addTab(*slot, titles[n++]);
    }

    // The buttons and the key under the tabs.
    auto* bottom = new QHBoxLayout;
    lIdad = new QLabel(this);
    bottom->addWidget(lIdad);
    bottom->addStretch();
    bCreate = new QPushButton(button_create.text(), this);
    bCancel = new QPushButton(QStringLiteral("Annuler les modifications"), this);
    bOk = new QPushButton(QStringLiteral("Enregistrer la fiche"), this);
    bCreate->setObjectName(QStringLiteral("bCreate"));
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bOk->setObjectName(QStringLiteral("bOk"));
    for (QPushButton* b : {bCreate, bCancel, bOk})
        bottom->addWidget(b);
    root->addLayout(bottom);
    connect(bOk, &QPushButton::clicked, this, [this] { aOkExecute(); });
    connect(bCancel, &QPushButton::clicked, this, [this] { aCancelExecute(); });
    connect(bCreate, &QPushButton::clicked, this, [this] { bCreateClick(); });

    // Creation: the row, the first tab, the lists of the first tabs.
    connect(&qAd, &db::DataSet::stateChanged, this, [this] { applyState(); });
    // qAd is left out because its own handler, applyState, already ends up calling applyButtons.
    for (db::DataSet* d : editableDataSets())
        if (d != &qAd)
            connect(d, &db::DataSet::stateChanged, this, [this] { applyButtons(); });
    // Moving to another row changes both the deceased flag and the key. The label stays blank
    // while the key is zero or less, which covers a holder that has no key yet.
    connect(&qAd, &db::DataSet::currentRowChanged, this, [this] {
        applySuccessionRule();
        const int id = holderId();
        lIdad->setText(id > 0 ? QString::number(id) : QString());
    });
    connect(&qAd, &db::DataSet::rowsReset, this, [this] { applySuccessionRule(); });
    connect(&qAd, &db::DataSet::rowInserted, this, [this] { afterHolderPosted(); });
    connect(&qAd, &db::DataSet::rowUpdated, this, [this] { afterHolderPosted(); });
    // Opened with the key bound in setUpDataSets. For a new holder that key is -1, and NewHolder
    // appends the row once the constructor has finished.
    qAd.open();
    // Done before currentChanged is connected, so choosing the first tab does not run
    // PCTabChanging. That is why m_currentTab is set by hand on the next line.
    PC->setCurrentWidget(tsGeneral);
    m_currentTab = tsGeneral;
    // These lookup lists are opened with the window, whereas the detail sets wait in openDetail
    // until their tab is first entered.
    qLuSoc.open();
    qThirdParty.open();
    luAd.open();
    // m_switchingTab is true while the code itself changes the page. Without the test, going back
    // after a failed step would start the entry steps of the tab being returned to.
    connect(PC, &QTabWidget::currentChanged, this, [this](int i) {
        if (!m_switchingTab)
            PCTabChanging(PC->widget(i));
    });
    // Run once directly, so that buttons, tabs and heirs start in the right state whatever signals
    // open() has sent.
    applyState();
    if (holderId() > 0)
        lIdad->setText(QString::number(holderId()));

    // Default size, kept when no placement has been stored. Testing Width is enough to read
    // Height, and Left to read Top, because storePlacement writes the four values together.
    resize(900, 680);
    if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\") + objectName())) {
        if (s->contains(QStringLiteral("Width")))
            resize(s->value(QStringLiteral("Width")).toInt(), s->value(QStringLiteral("Height")).toInt());
        if (s->contains(QStringLiteral("Left")))
            move(s->value(QStringLiteral("Left")).toInt(), s->value(QStringLiteral("Top")).toInt());
    }
}

// The data sets are members and die when this body ends, while the child widgets are deleted
// later, by the QWidget destructor. Grids still attached at that point would hold pointers to
// destroyed data sets, so they are detached here.
TFSaisieAD::~TFSaisieAD()
{
    // The grids read their data sets until they go.
    for (grid::DataGrid* g : {VInGroup, VOutGroup, vCodes, VSoldes, vCredits, vPayments, vDAL})
        g->setDataSet(nullptr);
    vgSoldes->setDataSet(nullptr);
}

// The row is appended after construction, when the handlers are in place: entering the Insert
// state is what fills in the defaults and disables the tabs that need a stored holder.
TFSaisieAD* TFSaisieAD::NewHolder(QWidget* parent)
{
    auto* w = new TFSaisieAD(-1, parent);
    w->qAd.append();
    return w;
}

// Gives each data set its SQL and, where rows are written, its table and key, then installs the
// rules for new rows. Nothing is opened here.
void TFSaisieAD::setUpDataSets(int idad)
{
    // An empty table name means that no update table is set. The two grouping sets are bound that
    // way and get their key separately below.
    auto bind = [](db::Query& q, const char* sql, const QString& table, const QString& key) {
        q.setSql(QString::fromLatin1(sql));
        if (!table.isEmpty())
            q.setUpdateTable(table, {key});
    };
    bind(qAd, HolderSql::Holder, QStringLiteral("ad"), QStringLiteral("idad"));
    // Bound at once because the constructor opens this set. The detail sets receive their idad in
    // openDetail instead, since a new holder has no key at this point.
    qAd.setParam(u"idad", idad);
    bind(qCodes, HolderSql::Codes, QStringLiteral("codesad"), QStringLiteral("idcodead"));
    bind(qSoldes, HolderSql::Balances, QStringLiteral("soldes"), QStringLiteral("idsolde"));
    bind(TCreditsEx, HolderSql::Credits, QStringLiteral("creditsex"), QStringLiteral("id_creditex"));
    bind(qPayments, HolderSql::Payments, QStringLiteral("payments"), QStringLiteral("idpayment"));
    bind(qDefaultRoyalties, HolderSql::DefaultRates, QStringLiteral("royaltiesad"), QStringLiteral("idroyalty"));
    bind(qDeceasedAdLinks, HolderSql::Heirs, QStringLiteral("deceasedadlinks"), QStringLiteral("iddeceasedlink"));
    bind(qInGroup, HolderSql::Members, {}, {});
    bind(qOutGroup, HolderSql::Candidates, {}, {});
    // A key without a table: it tells the rows apart, by link for the members and by holder for
    // the candidates, while no table is named for writing them.
    qInGroup.setUpdateTable({}, {QStringLiteral("id_groupesadlink")});
    qOutGroup.setUpdateTable({}, {QStringLiteral("idad")});
    bind(qLuAdDAL, HolderSql::HeirCandidates, {}, {});
    bind(qLuSoc, HolderSql::Companies, {}, {});
    qThirdParty.setSql(QStringLiteral("SELECT idthirdparty,nom FROM thirdparty ORDER BY nom"));
    luAd.setSql(QStringLiteral("SELECT idad,nom FROM ad ORDER BY nom"));
    qSprdMech.setSql(QStringLiteral("SELECT idsprd,name FROM sprd WHERE doesmech ORDER BY name"));
    qSprdPerf.setSql(QStringLiteral("SELECT idsprd,name FROM sprd WHERE doesperf ORDER BY name"));
    fSoc.setSql(QStringLiteral("SELECT nom, idsociete FROM Societes ORDER BY nom"));

    // An IPI code is stored only with its key.
    qCodes.setCheck([](const db::DataSet& set, const std::vector<QVariant>& values) {
        const QString problem = HolderCodeProblem(values[size_t(set.fieldNo(u"codetype"))].toString(),
                                                  values[size_t(set.fieldNo(u"code"))].toString());
        if (!problem.isEmpty())
            throw db::Error::client(db::ClientCode::InvalidState, problem);
    });

    // A new detail row belongs to the holder.
    auto owned = [this](db::Query& q, const char* field, std::function<void(db::Query&)> more = {}) {
        // The key is read when the row is inserted, not when the handler is connected, because a
        // new holder gets its key in between. Other state changes are ignored, so editing an
        // existing row never changes its owner.
        connect(&q, &db::DataSet::stateChanged, this, [this, &q, field, more](db::DataSet::State s) {
            if (s != db::DataSet::State::Insert)
                return;
            q.setValue(QLatin1String(field), holderId());
            if (more)
                more(q);
        });
    };
    owned(qCodes, "idad", [](db::Query& q) { q.setValue(u"ismain", false); });
    owned(qSoldes, "idad");
    owned(TCreditsEx, "idad", [](db::Query& q) { q.setValue(u"isnet", false); });
    owned(qPayments, "idad");
    owned(qDefaultRoyalties, "idad");
    // Here the sheet's holder is the deceased side of the link, hence the different column. A new
    // link counts as an heir unless the user changes it.
    owned(qDeceasedAdLinks, "idaddeceased", [](db::Query& q) { q.setValue(u"is_heir", true); });
    // Connected before the constructor adds applyState to the same signal. Qt calls slots in the
    // order of connection, so the defaults are in the row before the widgets are adjusted.
    connect(&qAd, &db::DataSet::stateChanged, this, [this](db::DataSet::State s) {
        if (s == db::DataSet::State::Insert)
            ApplyNewHolderDefaults(qAd);
    });
}

// The sets that the save and cancel buttons act on and that applyButtons watches. FormCloseQuery
// keeps its own list with a question for each, so a set added here must be added there too.
QList<db::DataSet*> TFSaisieAD::editableDataSets()
{
    return {&qAd, &qSoldes, &TCreditsEx, &qDefaultRoyalties, &qCodes, &qDeceasedAdLinks, &qPayments};
}

// Returns 0 when qAd is closed or has no current row. A row being edited or inserted is read
// without looking at recNo, and a null key also comes out as 0, so callers test for a value above
// zero.
int TFSaisieAD::holderId() const
{
    if (!qAd.isActive() || (!qAd.isEditing() && qAd.recNo() < 0))
        return 0;
    return qAd.value(u"idad").toInt();
}

// --- the header and the first three tabs

void TFSaisieAD::buildHeader()
{
    auto* header = new QWidget(this);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    auto* nameLabel = new QLabel(QStringLiteral("Nom"), header);
    nameLabel->setObjectName(QStringLiteral("lHeaderName"));
    h->addWidget(nameLabel);
    ENom = kit::edit(this, header, &qAd, "nom");
    ENom->setObjectName(QStringLiteral("ENom"));
    h->addWidget(ENom, 3);
    auto* keyLabel = new QLabel(QStringLiteral("Code clé"), header);
    keyLabel->setObjectName(QStringLiteral("lHeaderKeyCode"));
    h->addWidget(keyLabel);
    grid::DbEdit* key = kit::edit(this, header, &qAd, "codecle");
    // The key code is displayed in the header but cannot be typed there.
    key->setReadOnly(true);
    h->addWidget(key, 1);
    // The cast relies on the constructor having given the window a QVBoxLayout; another kind of
    // layout would make it invalid.
    static_cast<QVBoxLayout*>(layout())->addWidget(header);
}

// Each form is a group box whose editors are bound to columns of qAd by name, so typing here edits
// the holder's row directly. The page is created without a parent and gets one when the
// constructor adds it to the tabs.
QWidget* TFSaisieAD::buildGeneral()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    kit::Form coords(this, page, QStringLiteral("Coordonnées"), &qAd);
    coords.box->setObjectName(QStringLiteral("gbCoords"));
    coords.text("Destinataire postal", "destinatairepostal");
    coords.memo("Adresse", "adresse");
    coords.text("Téléphone", "tel1");
    coords.text("Fax", "fax1");
    coords.text("Email", "email");
    coords.text("N° sécurité sociale", "numsecu");
    coords.text("N° TVA intracommunautaire", "numtvaintracomm");
    coords.text("Code interne", "codeinterne");
    grid->addWidget(coords.box, 0, 0, 3, 1);
    kit::Form identity(this, page, QStringLiteral("Identité"), &qAd);
    identity.box->setObjectName(QStringLiteral("gbIdentity"));
    identity.text("Nom", "lastname");
    identity.text("Prénom", "firstname");
    identity.text("Pseudo", "pseudo");
    identity.text("Nom externe", "externalname")
        ->setToolTip(QStringLiteral("Ce nom sera utilisé lors des exports de catalogue"));
    grid->addWidget(identity.box, 0, 1);
    kit::Form bank(this, page, QStringLiteral("Coordonnées bancaires"), &qAd);
    bank.box->setObjectName(QStringLiteral("gbBank"));
    bank.text("IBAN", "iban");
    bank.text("BIC", "bic");
    grid->addWidget(bank.box, 1, 1);
    kit::Form bio(this, page, QStringLiteral("Biographie"), &qAd);
    bio.box->setObjectName(QStringLiteral("gbBio"));
    bio.integer("Année de naissance", "anneenaissance");
    bio.integer("Année de décès", "anneedeces");
    grid->addWidget(bio.box, 2, 1);
    // The empty row under the boxes takes the spare height, which keeps them at their natural size
    // at the top. The next two pages do the same.
    grid->setRowStretch(3, 1);
    return page;
}

// The options are numerous, so they sit on an inner widget within a scroll area and the tab does
// not force the window to grow to their full height.
QWidget* TFSaisieAD::buildDecomptes()
{
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* inner = new QWidget;
    scroll->setWidget(inner);
    auto* grid = new QGridLayout(inner);

    kit::Form look(this, inner, QStringLiteral("Apparence du décompte"), &qAd);

    look.box->setObjectName(QStringLiteral("gbLook"));
    look.check("Décomptes en anglais", "enanglais");
    look.check("Voir les détails", "decvoirdetail");
    look.check("Voir résumé par type de droits", "decvoirresume");
    look.check("Voir le regroupement de provenances", "decvoirtotrub");
    look.check("Voir le regroupement par type de droits", "decvoirtottype");
    look.check("Calculer des décomptes", "calculatestatements");
    look.check("Mode compact", "stmt_compactmode");
    grid::DbComboBox* period = look.combo("Périodicité (en jours)", "periodicitedecomptes");
    // The four periods are suggestions: being editable, the box also accepts another number of
    // days.
    period->setEditable(true);
    for (int d : {30, 60, 90, 120})
        period->addValue(d, QString::number(d));
    look.check("Masquer le % reçu", "hidepctreceived");
    look.check("Cacher la synthèse par catalogue (groupes)", "hidesummaryforgroups");
    look.check("Montrer le collecté dans les synthèses", "showcollectedinsummaries");
    look.check("Masquer le détail du décompte", "hidestatementdetail");
    look.check("Peut recevoir des paiements", "ispayable");
    look.check("Toujours afficher le total des droits Master", "stmt_alwaysshowmastertotals");
    // This lookup and the next share the list qLuSoc but write to different columns. Both store
    // idsociete and display the name.
    look.lookup("Toujours forcer un décompte sur la société :", "forcedecomptesoc", &qLuSoc, "idsociete", {"nom"});
    look.lookup("Forcer tous les décomptes sur la société", "stmt_idsociete_forced", &qLuSoc, "idsociete", {"nom"});
    look.lookup("AD à payer :", "idadapayer", &luAd, "idad", {"nom"});
    look.memo("Message", "messagedecompte");
    look.text("Libellé", "libelledecompte");
    look.check("Ne pas afficher les messages automatiques", "stmt_noautomessages");
    grid->addWidget(look.box, 0, 0, 2, 1);

    kit::Form calc(this, inner, QStringLiteral("Calculs"), &qAd);

    calc.box->setObjectName(QStringLiteral("gbCalc"));
    calc.note(QStringLiteral("ATTENTION, les cotisations n'apparaissent pas sur le décompte si le montant net est "
                             "négatif ou inférieur au seuil de règlement"))
        ->setObjectName(QStringLiteral("lContributionsWarning"));
    calc.check("Pas de cotisations sociales (réside à l'étranger)", "etranger");
    calc.check("Société", "issociete");
    calc.check("Calculer la TVA française", "stmt_showfrenchvat");
    // The placeholder shows while the field is empty, so that no rate reads as "Aucune" rather
    // than as a forgotten entry.
    calc.percent("Retenue à la source", "retenuesource")->setPlaceholderText(QStringLiteral("Aucune"));
    calc.percent("Retenue à la source DEP", "retenuesourcedep");
    calc.percent("Retenue à la source DRM", "retenuesourcedrm");
    calc.check("Dispense de retenue de TVA", "stmt_dispenseretenuetva")
        ->setToolTip(QStringLiteral("Auteurs sous régime BNC\nDoivent fournir une attestation de l'AGESSA de leur "
                                    "renonciation pour le dispositif de retenue à la source de TVA"));
    calc.check("Dispense de précompte AGESSA", "stmt_dispenseprecompteagessa")
        ->setToolTip(QStringLiteral("Pour les auteurs au régime BNC\nDoivent fournir une attestation ANNUELLE de "
                                    "\"dispense de précompte\" de l'AGESSA"));
    grid->addWidget(calc.box, 0, 1);
    kit::Form client(this, inner, QString(), &qAd);
    // The client list belongs to the data module and is shared with the rest of the program, so
    // this window neither opens nor closes it.
    client.lookup("Client", "idclient", &DM->qClients, "idclient", {"name"})->setDropDownRows(30);
    grid->addWidget(client.box, 1, 1);
    grid->setRowStretch(2, 1);
    return page;
}

QWidget* TFSaisieAD::buildDivers()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    kit::Form intl(this, page, QStringLiteral("International"), &qAd);
    intl.box->setObjectName(QStringLiteral("gbIntl"));
    intl.lookup("Nationalité", "idterritoire", &DM->qLuTerritoires, "idterritoire", {"nom", "smallcode"})
        ->setDropDownRows(20);
    grid->addWidget(intl.box, 0, 0);
    kit::Form edit(this, page, QStringLiteral("Gestion éditoriale"), &qAd);
    edit.box->setObjectName(QStringLiteral("gbEdit"));
    // Both societies are stored by name, not by idsprd: the key column and the displayed column
    // are the same. Their lists are opened when this tab is entered, in PCTabChanging.
    edit.lookup("Société DR", "societedr", &qSprdMech, "name", {"name"});
    edit.lookup("Société DE", "societede", &qSprdPerf, "name", {"name"});
    // Read-only here; the codes edited on this sheet are rows of qCodes, where the IPI check
    // applies.
    edit.text("Code IPI (CAE)", "codeipi")->setReadOnly(true);
    edit.memo("Descriptif légal\n(pour contrats)", "legaldescription");
    edit.check("Géré par Vesk", "gereparvesk");
    edit.check("Administré (controlled)", "controlled");
    edit.check("Inconnu", "isunknown");
    edit.check("Est une major", "ismajor");
    grid->addWidget(edit.box, 1, 0);
    kit::Form notes(this, page, QStringLiteral("Notes"), &qAd);
    notes.memo("Notes", "notes");
    grid->addWidget(notes.box, 0, 1, 2, 1);
    kit::Form trade(this, page, QStringLiteral("Gestion commerciale"), &qAd);
    trade.box->setObjectName(QStringLiteral("gbTrade"));
    trade.percent("Taux de TVA (si non standard)", "bm_vatrate");
    grid::DbEdit* number = trade.integer("Numéro comptable", "bm_codecomptable");
    bAccountingNumber = new QPushButton(QStringLiteral("Assigner un code comptable"), trade.box);
    connect(bAccountingNumber, &QPushButton::clicked, this, [this] { AssignAccountingNumber(); });
    trade.attach(number, bAccountingNumber);
    trade.check("Peut être facturé", "bm_isinvoiceable");
    grid->addWidget(trade.box, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    return page;
}

// --- state

void TFSaisieAD::applyState()
{
    // While the holder is being inserted there is no stored row for the detail rows to refer to,
    // so what depends on one is disabled until the holder has been posted.
    const bool inserting = qAd.state() == db::DataSet::State::Insert;
    for (QWidget* w : std::initializer_list<QWidget*>{vCodes, navCodes, VSoldes, navSoldes, vCredits, frmSmartList1,
                                                      VInGroup, VOutGroup, navInGroup, navOutGroup})
        w->setEnabled(!inserting);
    // The tabs left enabled can be entered during an insert because PCTabChanging posts the holder
    // first. That changes the state of qAd, which leads back here and enables the others.
    for (QWidget* t : {tsRegroupement, tsCredEx, tsSuccession, tsOeuvres, tsSoldes})
        PC->setTabEnabled(PC->indexOf(t), !inserting);
    // The same button creates a new holder or saves an existing one without closing; bCreateClick
    // handles both cases.
    bCreate->setText(inserting ? button_create.text() : button_SaveWithoutClosing.text());
    applyButtons();
    applySuccessionRule();
}

void TFSaisieAD::applyButtons()
{
    // The buttons serve while anything of the sheet is being edited: the
    // holder's row or the rows of a tab.
    bool editing = false;
    // One set in edit is enough. With qAd at rest and a row of qCodes being edited, the three
    // buttons are shown.
    for (db::DataSet* d : editableDataSets())
        editing = editing || d->isEditing();
    for (QPushButton* b : {bOk, bCancel, bCreate})
        b->setVisible(editing);
}

// Heirs can be edited only for a stored holder marked as deceased. This runs on state changes, on
// row changes and after a reset, since each of them can change the answer.
void TFSaisieAD::applySuccessionRule()
{
    const bool inserting = qAd.state() == db::DataSet::State::Insert;
    // The flag is read only when there is a row to read it from; otherwise a null stands in for
    // it. Null counts as not deceased, so the heirs are disabled for null, for false and during
    // any insert.
    const QVariant dead = qAd.isActive() && (qAd.isEditing() || qAd.recNo() >= 0) ? qAd.value(u"decede") : QVariant();
    const bool on = !inserting && !dead.isNull() && dead.toBool();
    vDAL->setEnabled(on);
    navDAL->setEnabled(on);
}

void TFSaisieAD::afterHolderPosted()
{
    // The shared holder list is reloaded once the row is at rest; a signal that arrives while qAd
    // is still editing or inserting is passed over.
    if (qAd.state() == db::DataSet::State::Browse)
        DM->RefreshLookupAD();
}

// Opens a detail set the first time its tab needs it and leaves an open one alone, so rows being
// edited survive a change of tab. The holder must be stored before this runs, because its key is
// bound here.
void TFSaisieAD::openDetail(db::Query& q)
{
    if (q.isActive())
        return;
    // Sets that do not depend on the holder, such as the company list fSoc, have no idad parameter
    // and are opened as they are.
    if (q.hasParam(u"idad"))
        q.setParam(u"idad", holderId());
    q.open();
}

// Runs after the tab widget has already changed page, so a failure cannot prevent the change and
// has to be undone by switching back.
void TFSaisieAD::PCTabChanging(QWidget* tab)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Its destructor puts the normal cursor back on every way out, including the early return
    // after a failure.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The post must come before the detail sets are opened: they take their key from holderId().
    // If it fails, nothing is opened and the user is taken back to the tab just left.
    const bool ok = ShowFailures([&] {
        // A new holder is written as soon as the user leaves its first tab.
        if (qAd.state() == db::DataSet::State::Insert)
            qAd.post();
        if (tab == tsCredEx) {
            openDetail(TCreditsEx);
            openDetail(fSoc);
        } else if (tab == tsSoldes) {
            openDetail(qSoldes);
            openDetail(fSoc);
        } else if (tab == tsOeuvres) {
            // The counts are taken again on each visit, unlike the detail sets, which stay open
            // after the first one.
            const HolderWorkCounts n = CountHolderWorks(DM->PgConnection1, holderId());
            lActInCop->setText(QString::number(n.copyright));
            lActInRoy->setText(QString::number(n.royalties));
            LActInCtr->setText(QString::number(n.contracts));
            ShowWorksList(0);
        } else if (tab == tsDivers) {
            openDetail(qSprdPerf);
            openDetail(qSprdMech);
        } else if (tab == tsCodes) {
            openDetail(qCodes);
        } else if (tab == tsRoyalties) {
            openDetail(qDefaultRoyalties);
        } else if (tab == tsRegroupement) {
            // Members and candidates are loaded only for a holder that is itself a group; for
            // others both grids stay empty.
            if (qAd.value(u"isgroupead").toBool()) {
                openDetail(qInGroup);
                openDetail(qOutGroup);
            }
        } else if (tab == tsSuccession) {
            openDetail(qDeceasedAdLinks);
            openDetail(qLuAdDAL);
        } else if (tab == tsPayments) {
            openDetail(qPayments);
        }
    });
    if (!ok && m_currentTab && m_currentTab != tab) {
        // The step failed: back to the tab the user left.
        m_switchingTab = true;
        // Surrounded by the flag so that the handler connected to currentChanged ignores this
        // change.
        PC->setCurrentWidget(m_currentTab);
        m_switchingTab = false;
        return;
    }
    // Kept as the tab to return to if the next change fails.
    m_currentTab = tab;
}

// --- buttons

bool TFSaisieAD::aOkExecute()
{
    // Posts what is pending in the editable sets, and keeps the window open if that fails. On
    // success close() still goes through closeEvent, so its question is asked for any set left
    // pending, and the result tells whether the window really closed.
    if (!ShowFailures([this] { PostPending(editableDataSets()); }))
        return false;
    return close();
}

bool TFSaisieAD::aCancelExecute()
{
    // Works like aOkExecute but discards the changes first, so that closing finds nothing left to
    // ask about.
    if (!ShowFailures([this] { CancelPending(editableDataSets()); }))
        return false;
    return close();
}

bool TFSaisieAD::bCreateClick()
{
    // Writes the holder's row alone and leaves the window open; rows being edited on other tabs
    // stay pending. The holder list is refreshed even when there was nothing to post.
    return ShowFailures([this] {
        if (HasPendingChanges(qAd))
            qAd.post();
        DM->RefreshLookupAD();
    });
}

void TFSaisieAD::AssignAccountingNumber()
{
    ShowFailures([this] {
        // An empty result means that no number could be derived. The user is told to create a
        // first one, and the holder is left as it was.
        const std::optional<qint64> next = NextAccountingNumber(DM->PgConnection1);
        if (!next) {
            ShowMessage(Msg_NoAccountingNumber);
            return;
        }
        // Pending changes are written first, so the number is then saved in an edit of its own. If
        // this post fails, the number is not assigned.
        if (HasPendingChanges(qAd))
            qAd.post();
        qAd.edit();
        qAd.setValue(u"bm_codecomptable", *next);
        qAd.post();
    });
}

// --- closing

bool TFSaisieAD::FormCloseQuery()
{
    // Makes the function that brings up the tab of an unsaved set. The flag keeps PCTabChanging
    // from running, and with it any post or opening of data during a close, so m_currentTab has to
    // be updated by hand.
    auto tab = [this](QWidget* t) -> std::function<void()> {
        return [this, t] {
            m_switchingTab = true;
            PC->setCurrentWidget(t);
            m_switchingTab = false;
            m_currentTab = t;
        };
    };
    // Each entry holds the set, its sentence and the way to show it. The holder has no tab to show
    // because its fields are spread over the header and several pages.
    const QList<PendingEdit> edits = {
        {&qSoldes, ask_BalanceFormNotSaved, tab(tsSoldes)},
        {&qAd, ask_ActorFormNotSaved, {}},
        {&TCreditsEx, ask_CredexFormNotSaved, tab(tsCredEx)},
        {&qDefaultRoyalties, ask_DefaultRoyaltiesNotSaved, tab(tsRoyalties)},
        {&qCodes, ask_CodesNotSaved, tab(tsCodes)},
        {&qDeceasedAdLinks, ask_SuccessionNotSaved, tab(tsSuccession)},
        {&qPayments, Q_PaymentsNotSaved, tab(tsPayments)},
    };
    // Starts as false so that a save or cancel that fails keeps the window open with the user's
    // changes.
    bool canClose = false;
    ShowFailures([&] {
        canClose = ResolvePendingEdits(
            edits,
            [](const PendingEdit& e) {
                // The two texts are joined into one question, for instance "Les codes ne sont pas
                // enregistrés." and, on the next line, "Enregistrer la fiche ?".
                const Answer a = Ask(e.question + QStringLiteral(" \n") + Q_SaveTheSheet.text(),
                                     {Answer::Yes, Answer::No, Answer::Cancel}, MessageKind::Warning);
                // Any answer other than Yes or No counts as staying, and AfterStay::Stop is passed
                // along for that case.
                return a == Answer::Yes  ? PendingChoice::Save
                       : a == Answer::No ? PendingChoice::Discard
                                         : PendingChoice::Stay;
            },
            AfterStay::Stop);
    });
    return canClose;
}

// Writes to the key the constructor reads. The four values go together because the constructor
// tests only Width and Left before reading the pairs.
void TFSaisieAD::storePlacement()
{
    if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\") + objectName())) {
        s->setValue(QStringLiteral("Height"), height());
        s->setValue(QStringLiteral("Width"), width());
        s->setValue(QStringLiteral("Left"), x());
        s->setValue(QStringLiteral("Top"), y());
    }
}

void TFSaisieAD::closeEvent(QCloseEvent* e)
{
    // Ignoring the event makes close() return false, which is the result aOkExecute and
    // aCancelExecute pass on. Nothing has been stored or detached by then, so the sheet remains
    // usable.
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    // Reached only when the close is going ahead, while the window still has its final size and
    // position.
    storePlacement();
    // The grouping grids let go of their data first.
    VInGroup->setDataSet(nullptr);
    VOutGroup->setDataSet(nullptr);
    e->accept();
}

// Registers how a holder is opened from its key, so other windows can ask for "idad" without
// knowing this class. The form host receives the finished window.
void RegisterFicheAD()
{
    RegisterRecordOpener(QStringLiteral("idad"), [](int id) {
        // A negative key asks for a new holder; zero or more is taken as the key of the holder to
        // load.
        TFSaisieAD* w = id < 0 ? TFSaisieAD::NewHolder() : new TFSaisieAD(id);
        FormHost::current().addForm(w);
    });
}

} // namespace vesk
