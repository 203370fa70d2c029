/*
 * Builds and drives a wizard window that exports a catalogue of works in one or more formats.
 * Next() and Back() walk the pages of one QStackedWidget and skip the option pages whose format is
 * not ticked. Reaching the progress page makes RunExports() turn the widgets into a WizardChoices
 * through Choices() and hand it to a CatalogueExportWizardRun, whose remarks collect in m_reports
 * and end up in the report table. Next() on the report page then validates that same run, so m_run
 * has to stay alive between the two steps. Paths, most format ticks and the window geometry are
 * restored at construction and saved at destruction.
 */
#include "ExportCatalogueV2.h"

#include "platform/i18n/Translations.h"

#include "ExportCatalogueV3Rules.h"

#include "shell/DataModule.h"
#include "shell/DataModule_Services.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"

#include "platform/db/Connection.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vesk {

namespace wizard {
VESK_RESOURCESTRING(ExportCatalogueV2, Err_Generic_MustChooseTemplate, "Vous devez choisir un modèle d'export");
VESK_RESOURCESTRING(ExportCatalogueV2, Err_RecipientTypeMustBeChosen, "Vous devez choisir le type de destinataire");
VESK_RESOURCESTRING(ExportCatalogueV2, Err_RegisteringCompanyMustBeChosen,
                    "La société effectuant le dépôt doit être indiquée");
VESK_RESOURCESTRING(ExportCatalogueV2, Err_RegisteringCompanyMustHaveAnIPICode,
                    "La société effectuant le dépôt doit avoir un code CAE");
VESK_RESOURCESTRING(ExportCatalogueV2, Msg_NbWorksExported, "%d œuvre(s) exportée(s)");
VESK_RESOURCESTRING(ExportCatalogueV2, Msg_PleaseClickErrorLine, "Cliquez sur l'une des lignes de cette œuvre");
namespace {
// Names from here to the end of the unnamed namespace can be used in this source only, unlike the
// strings above.
VESK_RESOURCESTRING(ExportCatalogueV2, Cap_SortByNumber, "Numéro d'oeuvre (idoeu)");
VESK_RESOURCESTRING(ExportCatalogueV2, Cap_SortByTitle, "Titre de l'oeuvre");
VESK_RESOURCESTRING(ExportCatalogueV2, Cap_Type, "Type");
VESK_RESOURCESTRING(ExportCatalogueV2, Cap_Module, "Module");
VESK_RESOURCESTRING(ExportCatalogueV2, Cap_Work, "Œuvre");
VESK_RESOURCESTRING(ExportCatalogueV2, Cap_Message, "Message");
VESK_RESOURCESTRING(ExportCatalogueV2, Cap_Cancel, "Annuler");
VESK_RESOURCESTRING(ExportCatalogueV2, Cap_Done, "Terminé");
// The five placeholders are filled in order from the five-element list in the progress callback of
// RunExports(), so a change in their number or order has to be made in both places.
VESK_RESOURCESTRING(ExportCatalogueV2, Msg_Pass, "Passage %s/%s - %s/%s - %s");
VESK_RESOURCESTRING(ExportCatalogueV2, Msg_ErrorsAndWarnings, "Erreurs : %d, alertes : %d");
// Kept for the key table; shown by no window yet.
VESK_RESOURCESTRING(ExportCatalogueV2, Ask_FileAlreadyExistsOverwrite, "Le fichier %s existe déjà, l'écraser ?");
VESK_RESOURCESTRING(ExportCatalogueV2, Err_FileNotFound, "Fichier introuvable : %s");
VESK_RESOURCESTRING(ExportCatalogueV2, Err_MustSeparateNames,
                    "Hmmm, on dirait que vous n'avez pas séparé les noms et prénoms des AD (dans l'atelier)");
VESK_RESOURCESTRING(ExportCatalogueV2, Msg_CatalogExport, "Export de catalogue");
VESK_RESOURCESTRING(ExportCatalogueV2, Msg_CWRExportDone, "Export CWR terminé");
VESK_RESOURCESTRING(ExportCatalogueV2, Msg_PreparingExports, "Préparation des exports...");
VESK_RESOURCESTRING(ExportCatalogueV2, Msg_SearchingWorks, "Recherche des œuvres...");
VESK_RESOURCESTRING(ExportCatalogueV2, Msg_UniversalChronoExportDone, "Export chronologique universel terminé");
} // namespace
} // namespace wizard
using namespace wizard;

namespace {

// The query must give the key in column 0 and the label in column 1: the key becomes the item's
// data, which keyOf() reads back. The box is emptied before the query runs, so a second call does
// not double the entries, but it also loses the selection, and a query that throws leaves the box
// empty.
void fill(QComboBox* box, db::Connection& c, const QString& sql)
{
    box->clear();
    const db::Result r = c.exec(sql);
    for (int i = 0; i < r.rowCount(); ++i)
        box->addItem(r.text(i, 1), r.value(i, 0));
}

// Gives 0 when nothing is selected, and also when the item's data does not convert to an integer,
// so callers read 0 as "no choice".
int keyOf(const QComboBox* box)
{
    return box->currentIndex() >= 0 ? box->currentData().toInt() : 0;
}

} // namespace

// Runs once from the constructor and again at each language change. It touches only the texts that
// come from translated strings; the other captions are set once at construction. It dereferences
// vReport, RBtri and bCancel, so all three must exist before the first call.
void TFExportCatalogueV2::applyCaptions()
{
    vReport->setHorizontalHeaderLabels({Cap_Type.text(), Cap_Module.text(), Cap_Work.text(), Cap_Message.text(),
                                        QStringLiteral("ObjectType"), QStringLiteral("ObjectName")});
    // The texts are replaced in place rather than by refilling the box, which keeps the current
    // sort choice.
    RBtri->setItemText(0, Cap_SortByNumber);
    RBtri->setItemText(1, Cap_SortByTitle);
    // m_finished is consulted so that a language change on the last page does not turn the button
    // back into a cancel button.
    bCancel->setText(m_finished ? Cap_Done.text() : Cap_Cancel.text());
}

// Builds the pages, connects the signals, fills the lists from the database, then restores the
// saved choices. The order in which page() is called fixes each page's index, and the navigation
// compares that index with the pg constants, so a page added or moved here needs the same change
// in the Page enumeration.
TFExportCatalogueV2::TFExportCatalogueV2(db::Connection& connection, QWidget* parent) : QWidget(parent), m_c(connection)
{
    setObjectName(QStringLiteral("TFExportCatalogueV2"));
    setWindowTitle(QStringLiteral("Export de catalogue"));
    // An accepted close destroys the window, and the destructor is where the choices are saved.
    setAttribute(Qt::WA_DeleteOnClose);
    Wizard = new QStackedWidget(this);
    // Appends a page to the stack and returns its layout for the caller to fill. The title is
    // escaped because it is placed inside bold markup, where a < or & would otherwise be read as
    // HTML.
    const auto page = [this](const char* name, const QString& title) {
        auto* p = new QWidget(Wizard);
        auto* v = new QVBoxLayout(p);
        auto* header = new QLabel(QStringLiteral("<b>") + title.toHtmlEscaped() + QStringLiteral("</b>"), p);
        header->setObjectName(QLatin1String(name));
        v->addWidget(header);
        Wizard->addWidget(p);
        return v;
    };

    // welcome
    QVBoxLayout* w = page("lWelcome", QStringLiteral("Choisissez les types d'export puis cliquez sur Suivant"));
    // The box is created without a parent; adding it to a layout already installed on a page gives
    // it that page as parent and owner.
    const auto check = [&](QVBoxLayout* l, const char* name, const QString& text) {
        auto* b = new QCheckBox(text);
        b->setObjectName(QLatin1String(name));
        l->addWidget(b);
        return b;
    };
    ckExpTypeExcelTSUL = check(w, "ckExpTypeExcelTSUL", QStringLiteral("Excel horizontal (tout sur une ligne)"));
    ckExpTypeCatalogShipment =
        check(w, "ckExpTypeCatalogShipment", QStringLiteral("Catalog shipment (Counterpoint/Maestro)"));
    ckExpTypeGeneric = check(w, "ckExpTypeGeneric", QStringLiteral("Générique"));
    ckExpTypeCWR21 = check(w, "ckExpTypeCWR21", QStringLiteral("CWR 2.1"));
    ckExpTypeCWR22 = check(w, "ckExpTypeCWR22", QStringLiteral("CWR 2.2"));
    ckExpTypeChrono = check(w, "ckExpTypeChrono", QStringLiteral("Chrono universel"));
    ckExpTypeBOEM = check(w, "ckExpTypeBOEM", QStringLiteral("BOEM : la Base d’Œuvres de l’Édition Musicale"));
    w->addStretch(1);

    // what to export
    QVBoxLayout* x = page("lWhat", QStringLiteral("What to export"));
    auto* form = new QFormLayout;
    const auto radio = [](const char* name, const QString& text) {
        auto* b = new QRadioButton(text);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    // A row of a form, its caption named for its English text.
    const auto addRow = [](QFormLayout* form, const char* name, const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption);
        label->setObjectName(QLatin1String(name));
        form->addRow(label, field);
    };
    // These five buttons need no QButtonGroup: they end up with the same parent page, and Qt makes
    // sibling radio buttons exclusive by default. The TSUL buttons rely on the same rule on their
    // own page.
    RBall = radio("RBall", QStringLiteral("Toute la base"));
    RBsoc = radio("RBsoc", QStringLiteral("Œuvres de la société"));
    RBgrp = radio("RBgrp", QStringLiteral("Œuvres du groupe"));
    rbTagGrp = radio("rbTagGrp", QStringLiteral("Œuvres des groupes portant le tag"));
    RBad = radio("RBad", QStringLiteral("Œuvres de l'ayant droit"));
    RBgrp->setChecked(true);
    cSoc = new QComboBox;
    lcbGroupesOeuvres = new QComboBox;
    cbTagGrp = new QComboBox;
    eNomAd = new QLineEdit;
    eNomAd->setObjectName(QStringLiteral("eNomAd"));
    eNomAd->setToolTip(QStringLiteral("Indiquez le début du nom de l'ayant droit"));
    form->addRow(RBall);
    form->addRow(RBsoc, cSoc);
    form->addRow(RBgrp, lcbGroupesOeuvres);
    form->addRow(rbTagGrp, cbTagGrp);
    form->addRow(RBad, eNomAd);
    // Choices() passes both dates on for every kind of selection, including RBall, so these
    // defaults take part in a run even if the user never touches them.
    EDateDu = new QDateEdit(QDate(2000, 1, 1));
    EDateAu = new QDateEdit(QDate(2099, 12, 31));
    addRow(form, "lDateDu", QStringLiteral("Œuvres créées entre le..."), EDateDu);
    addRow(form, "lDateAu", QStringLiteral("et le..."), EDateAu);
    RBtri = new QComboBox;
    // The position carries the meaning: Choices() reads index 1 as sorting by title, and
    // applyCaptions() renames the items by the same two positions.
    RBtri->addItems({Cap_SortByNumber.text(), Cap_SortByTitle.text()});
    RBtri->setCurrentIndex(1);
    addRow(form, "lTri", QStringLiteral("Tri"), RBtri);
    ETerritoire = new QComboBox;
    addRow(form, "lTerritoire", QStringLiteral("Territory"), ETerritoire);
    EFichier = new QLineEdit;
    addRow(form, "lFichier", QStringLiteral("Fichier à créer"), EFichier);
    ELibelleExport = new QLineEdit;
    addRow(form, "lLibelleExport", QStringLiteral("Libellé pour l'export"), ELibelleExport);
    ckHonorDoNotExport = new QCheckBox(QStringLiteral("Respecter \"Ne pas exporter\""));
    ckHonorDoNotExport->setObjectName(QStringLiteral("ckHonorDoNotExport"));
    ckHonorDoNotExport->setChecked(true);
    form->addRow(ckHonorDoNotExport);
    x->addLayout(form);
    x->addStretch(1);

    // TSUL
    QVBoxLayout* t = page("lTSUL", QStringLiteral("Excel horizontal options"));
    rbTSUL1 = radio("rbTSUL1", QStringLiteral("Excel horizontal 1 (titre et part PHONO locale uniquement)"));
    rbTSUL2 = radio("rbTSUL2", QStringLiteral("Excel horizontal 2 (titre+COCV+Cotage et parts locales)"));
    rbTSUL3 =
        radio("rbTSUL3", QStringLiteral("Excel horizontal 3 (titre+COCV+Cotage+Interprète+Film et parts locales)"));
    rbTSUL3->setChecked(true);
    for (QRadioButton* b : {rbTSUL1, rbTSUL2, rbTSUL3})
        t->addWidget(b);
    t->addStretch(1);

    // catalogue shipment
    QVBoxLayout* s = page("lCatShip", QStringLiteral("Catalog Shipment options"));
    cbCatShipSociete = new QComboBox;
    auto* lCatShipSociete = new QLabel(QStringLiteral("Créer le fichier au nom de la société"));
    lCatShipSociete->setObjectName(QStringLiteral("lCatShipSociete"));
    s->addWidget(lCatShipSociete);
    s->addWidget(cbCatShipSociete);
    s->addStretch(1);

    // generic
    QVBoxLayout* g = page("lGeneric", QStringLiteral("Generic export options"));
    EGenericFileName = new QComboBox;
    g->addWidget(new QLabel(QStringLiteral("Generic export")));
    g->addWidget(EGenericFileName);
    g->addStretch(1);

    // CWR
    QVBoxLayout* cw = page("lCWR", QStringLiteral("CWR options"));
    auto* cf = new QFormLayout;
    ECWRDestDir = new QLineEdit;
    addRow(cf, "lCWRDestDir", QStringLiteral("Destination directory"), ECWRDestDir);
    auto* recipients = new QGroupBox(QStringLiteral("A qui allez-vous envoyer ce fichier"));
    recipients->setObjectName(QStringLiteral("gbRecipients"));
    auto* rl = new QVBoxLayout(recipients);
    rbOtherPublishers = radio("rbOtherPublishers", QStringLiteral("Un/des éditeur(s)"));
    rbSeveralPROs = radio("rbSeveralPROs", QStringLiteral("Plusieurs SPRD"));
    rbOnePRO = radio("rbOnePRO", QStringLiteral("Une seule SPRD"));
    ESprd = new QComboBox;
    auto* group = new QButtonGroup(this);
    // None of the three starts ticked, so Next() can insist on a deliberate choice. Once one is
    // ticked, the exclusive group does not let the user go back to none.
    for (QRadioButton* b : {rbOtherPublishers, rbSeveralPROs, rbOnePRO}) {
        group->addButton(b);
        rl->addWidget(b);
    }
    rl->addWidget(ESprd);
    cf->addRow(recipients);
    EReceiver = new QLineEdit(QStringLiteral("000"));
    // The limit also applies to setText(), so a longer code coming from UpdateReceiver() would be
    // cut to three characters.
    EReceiver->setMaxLength(3);
    EReceiver->setObjectName(QStringLiteral("EReceiver"));
    EReceiver->setToolTip(
        QStringLiteral("Code de la société (080 pour SUISA par exemple) ou code à 3 lettres pour les éditeurs"));
    addRow(cf, "lReceiver", QStringLiteral("Recipient"), EReceiver);
    ECwrSoc = new QComboBox;
    ECwrSoc->setObjectName(QStringLiteral("ECwrSoc"));
    ECwrSoc->setToolTip(QStringLiteral("Le code CAE doit être indiqué"));
    addRow(cf, "lCwrSoc", QStringLiteral("Registering company"), ECwrSoc);
    auto* shares = new QGroupBox(QStringLiteral("Dépôt international / dépôt local"));
    shares->setObjectName(QStringLiteral("gbShares"));
    auto* sl = new QVBoxLayout(shares);
    rbDomesticShares =
        radio("rbDomesticShares", QStringLiteral("Parts locales (DEP/Phono SACEM, les sous-éditeurs éventuels seront "
                                                 "masqués)\nPeu de sociétés acceptent les dépôts locaux par CWR"));
    rbInternationalShares =
        radio("rbInternationalShares", QStringLiteral("Parts internationales (Perf/Mech Owned/Coll)"));
    rbInternationalShares->setChecked(true);
    auto* shareGroup = new QButtonGroup(this);
    shareGroup->addButton(rbDomesticShares);
    shareGroup->addButton(rbInternationalShares);
    sl->addWidget(rbDomesticShares);
    sl->addWidget(rbInternationalShares);
    cf->addRow(shares);
    ckIncludeSE = new QCheckBox(QStringLiteral("Inclure les sous-éditeurs"));
    ckIncludeSE->setObjectName(QStringLiteral("ckIncludeSE"));
    cf->addRow(ckIncludeSE);
    cw->addLayout(cf);
    cw->addStretch(1);

    // progress
    QVBoxLayout* p = page("lProgress", QStringLiteral("Progress"));
    lCurrentTitle = new QLabel;
    ProgBar = new QProgressBar;
    lNbErrors = new QLabel;
    BInterrupt = new QPushButton(QStringLiteral("Interrompre l'export"));
    BInterrupt->setObjectName(QStringLiteral("BInterrupt"));
    for (QWidget* widget : std::initializer_list<QWidget*>{lCurrentTitle, ProgBar, lNbErrors, BInterrupt})
        p->addWidget(widget);
    p->addStretch(1);

    // report
    QVBoxLayout* r =
        page("lReport", QStringLiteral("Corrigez les œuvres qui le demandent, puis cliquez sur Suivant pour valider "
                                       "l'export et créer le fichier"));
    // The six columns must stay in step with the headers in applyCaptions() and with the cells
    // built in RunExports(). Sorting is left off because the double-click handler uses the row
    // number as an index into m_reports.
    vReport = new QTableWidget(0, 6);
    vReport->setObjectName(QStringLiteral("vReport"));
    vReport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vReport->horizontalHeader()->setStretchLastSection(true);
    r->addWidget(vReport, 1);

    // finished
    QVBoxLayout* f = page("lFinished", QStringLiteral("Finished"));
    f->addWidget(new QLabel(QStringLiteral("All imports are finished")));
    lNbWorksExported = new QLabel;
    f->addWidget(lNbWorksExported);
    f->addStretch(1);

    bBack = new QPushButton(QStringLiteral("Précédent"));
    bBack->setObjectName(QStringLiteral("bBack"));
    bNext = new QPushButton(QStringLiteral("Suivant"));
    bNext->setObjectName(QStringLiteral("bNext"));
    // Created without a caption; applyCaptions() below supplies it.
    bCancel = new QPushButton;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bBack);
    buttons->addWidget(bNext);
    buttons->addWidget(bCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Wizard, 1);
    main->addLayout(buttons);
    applyCaptions();
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] { applyCaptions(); });
    resize(760, 560);

    connect(bNext, &QPushButton::clicked, this, [this] { ShowFailures([this] { Next(); }); });
    connect(bBack, &QPushButton::clicked, this, [this] { Back(); });
    connect(bCancel, &QPushButton::clicked, this, [this] { close(); });
    // Only raises a flag on the run. m_run is null until the first export starts, hence the test.
    // RunExports() blocks while the run works, so the click gets here only if events are processed
    // in the meantime.
    connect(BInterrupt, &QPushButton::clicked, this, [this] {
        if (m_run)
            m_run->Interrupt = true;
    });
    // When the user moves from one button to another, both emit toggled, so UpdateControls() runs
    // twice for one click. It has to give the same result when repeated, which it does by
    // computing everything from the current state of the buttons.
    for (QRadioButton* b : {RBall, RBsoc, RBgrp, rbTagGrp, RBad, rbOtherPublishers, rbSeveralPROs, rbOnePRO,
                            rbDomesticShares, rbInternationalShares})
        connect(b, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    connect(ESprd, &QComboBox::currentIndexChanged, this, [this] { UpdateReceiver(); });
    // Row i of the table shows m_reports[i]. A remark about an "AD" object opens that record by
    // ObjectId; a remark on anything else opens the work it was raised for, by WorkId.
    connect(vReport, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        ShowFailures([this, row] {
            if (row < 0 || row >= m_reports.size()) {
                ShowMessage(Msg_PleaseClickErrorLine);
                return;
            }
            const TExportReport& rep = m_reports[row];
            if (rep.ObjectType == u"AD")
                OpenRecordByKey(QStringLiteral("idad"), rep.ObjectId);
            else
                OpenRecordByKey(QStringLiteral("idoeu"), rep.WorkId);
        });
    });

    // All the lists are filled inside one guarded block: if a query throws, the statements after
    // it are skipped and the later lists stay empty. ECwrSoc is missing here because
    // UpdateControls() fills it.
    ShowFailures([this] {
        fill(cSoc, m_c, QStringLiteral("SELECT idsociete, nom FROM societes ORDER BY nom"));
        fill(cbCatShipSociete, m_c, QStringLiteral("SELECT idsociete, nom FROM societes ORDER BY nom"));
        fill(lcbGroupesOeuvres, m_c, QStringLiteral("SELECT idgroupe, nom FROM groupes ORDER BY nom"));
        fill(cbTagGrp, m_c, QStringLiteral("SELECT idtag, name FROM tags WHERE objecttype = 'G' ORDER BY name"));
        fill(ESprd, m_c, QStringLiteral("SELECT idsprd, name FROM sprd WHERE doesperf OR doesmech ORDER BY name"));
        // The blank first entry stands for no territory. It holds -1, the same value Choices()
        // sends for index 0.
        ETerritoire->addItem(QString(), -1);
        const db::Result groups =
            m_c.exec(QStringLiteral("SELECT idcountrygroup, name FROM countrygroups ORDER BY name"));
        for (int i = 0; i < groups.rowCount(); ++i)
            ETerritoire->addItem(groups.text(i, 1), groups.value(i, 0));
        // An empty folder is ruled out first because QDir would take it as the current directory.
        // Only file names are listed; Choices() joins them to the folder again.
        if (DM && !DM->CurrentFolder.isEmpty())
            EGenericFileName->addItems(QDir(DM->CurrentFolder).entryList({QStringLiteral("*.ecg")}, QDir::Files));
        // Adding items to an empty combo box selects the first one. Clearing the selection forces
        // the user to pick a template, which Next() checks through a negative index.
        EGenericFileName->setCurrentIndex(-1);
    });
    // Restoring comes after every widget exists, since it writes straight into them.
    // UpdateControls() comes last to bring the enabled states, the receiver and the company list
    // in line with the buttons.
    RestoreChoices();
    UpdateControls();
}

// Saves whichever way the window was left, cancelling included. The child widgets can still be
// read here because Qt deletes them in the base class destructor, which runs after this body.
TFExportCatalogueV2::~TFExportCatalogueV2()
{
    SaveChoices();
}

namespace {
// The user's choices kept from one opening to the next: the two paths and
// the ticks of these formats (CWR 2.2 is not kept).
QString choicesKey()
{
    return RegistryPrefix + QStringLiteral("\\ExportCatalogueV2");
}
// Paired by position with the list from KeptTicks(): entry i names the setting for tick i, so both
// must have the same order and length. The strings are also the stored value names, so renaming
// one drops the choice users had saved under it.
const char* const kKeptTicks[] = {"ckExpTypeCatalogShipment", "ckExpTypeChrono",  "ckExpTypeCWR21",
                                  "ckExpTypeExcelTSUL",       "ckExpTypeGeneric", "ckExpTypeBOEM"};
} // namespace

// Same order as kKeptTicks, on which both saving and restoring depend.
QList<QCheckBox*> TFExportCatalogueV2::KeptTicks() const
{
    return {ckExpTypeCatalogShipment, ckExpTypeChrono,  ckExpTypeCWR21,
            ckExpTypeExcelTSUL,       ckExpTypeGeneric, ckExpTypeBOEM};
}

// Each value is looked for before it is read, so a missing one leaves the default from the
// constructor in place instead of blanking a path or clearing a tick. When the key cannot be
// opened, every default stands.
void TFExportCatalogueV2::RestoreChoices()
{
    const auto s = OpenRegistryKey(choicesKey());
    if (!s)
        return;
    if (s->contains(QStringLiteral("Geometry")))
        restoreGeometry(s->value(QStringLiteral("Geometry")).toByteArray());
    if (s->contains(QStringLiteral("ECWRDestDir")))
        ECWRDestDir->setText(s->value(QStringLiteral("ECWRDestDir")).toString());
    if (s->contains(QStringLiteral("EFichier")))
        EFichier->setText(s->value(QStringLiteral("EFichier")).toString());
    const QList<QCheckBox*> ticks = KeptTicks();
    for (qsizetype i = 0; i < ticks.size(); ++i)
        if (const QString key = QLatin1String(kKeptTicks[i]); s->contains(key))
            ticks[i]->setChecked(s->value(key).toBool());
}

// Writes all values each time, empty paths and cleared ticks included, so that clearing something
// is remembered too. Does nothing if the key cannot be opened.
void TFExportCatalogueV2::SaveChoices() const
{
    const auto s = OpenRegistryKey(choicesKey());
    if (!s)
        return;
    s->setValue(QStringLiteral("Geometry"), saveGeometry());
    s->setValue(QStringLiteral("ECWRDestDir"), ECWRDestDir->text());
    s->setValue(QStringLiteral("EFichier"), EFichier->text());
    const QList<QCheckBox*> ticks = KeptTicks();
    for (qsizetype i = 0; i < ticks.size(); ++i)
        s->setValue(QLatin1String(kKeptTicks[i]), ticks[i]->isChecked());
}

// The cast holds only while Page lists its values in the order the constructor adds the pages.
TFExportCatalogueV2::Page TFExportCatalogueV2::CurrentPage() const
{
    return Page(Wizard->currentIndex());
}

// Recomputes everything that depends on the radio buttons: which fields are enabled, the receiver
// code, the sub-publisher tick and the list of registering companies. It runs on every toggle, on
// the selection page as well as the CWR page, so what the user typed or ticked in a computed field
// can be replaced.
void TFExportCatalogueV2::UpdateControls()
{
    cSoc->setEnabled(RBsoc->isChecked());
    lcbGroupesOeuvres->setEnabled(RBgrp->isChecked());
    eNomAd->setEnabled(RBad->isChecked());
    cbTagGrp->setEnabled(rbTagGrp->isChecked());
    ESprd->setEnabled(rbOnePRO->isChecked());
    UpdateReceiver();
    // Worked cases: rbOnePRO with international shares ticks the box, rbOnePRO with domestic
    // shares clears it, and rbOtherPublishers clears it whatever the shares. With no recipient
    // chosen yet and international shares, the box is ticked.
    ckIncludeSE->setChecked(!rbOtherPublishers->isChecked() && !rbDomesticShares->isChecked());
    // a society receives from companies that have a CWR three-letter code
    const int chosen = keyOf(ECwrSoc);
    ShowFailures([this] {
        // A non-blank codecae is required in every case. The three-letter code is required as well
        // only when rbSeveralPROs or rbOnePRO is ticked; with no recipient chosen, the wider list
        // is shown.
        fill(ECwrSoc, m_c,
             QStringLiteral("SELECT idsociete, nom FROM societes WHERE NULLIF(TRIM(codecae), '') IS NOT NULL")
                 + (rbOtherPublishers->isChecked() || !(rbSeveralPROs->isChecked() || rbOnePRO->isChecked())
                        ? QString()
                        : QStringLiteral(" AND NULLIF(TRIM(cwr_3lettercode), '') IS NOT NULL"))
                 + QStringLiteral(" ORDER BY nom"));
    });
    // Puts the earlier company back after the refill. If company 12 was chosen and has no
    // three-letter code, ticking rbOnePRO removes it from the list, findData(12) gives -1 and the
    // first remaining company is selected; an empty list leaves no selection.
    const int again = ECwrSoc->findData(chosen);
    ECwrSoc->setCurrentIndex(again >= 0 ? again : (ECwrSoc->count() > 0 ? 0 : -1));
}

// Called when a radio button toggles and when another society is picked in ESprd. With rbOnePRO
// but no society selected, or with no recipient at all, the present text is left alone. The field
// stays editable, and Choices() reads its text, so a code typed by hand counts until the next
// call.
void TFExportCatalogueV2::UpdateReceiver()
{
    if (rbOtherPublishers->isChecked() || rbSeveralPROs->isChecked())
        EReceiver->setText(QStringLiteral("000"));
    else if (rbOnePRO->isChecked() && ESprd->currentIndex() >= 0)
        EReceiver->setText(WizardReceiver(WizardRecipient::OnePRO, keyOf(ESprd)));
}

// The option pages depend on their format's tick, with one CWR page shared by both versions. Other
// pages fall to the default and apply, which is what stops the search in Back() at the latest on
// the page after the welcome page.
bool TFExportCatalogueV2::PageApplies(int page) const
{
    switch (page) {
    case pgTSULOptions: return ckExpTypeExcelTSUL->isChecked();
    case pgCatalogShipmentOptions: return ckExpTypeCatalogShipment->isChecked();
    case pgGenericOptions: return ckExpTypeGeneric->isChecked();
    case pgCWROptions: return ckExpTypeCWR21->isChecked() || ckExpTypeCWR22->isChecked();
    default: return true;
    }
}

// Takes a snapshot of the widgets without checking it; Next() does the checks page by page. Values
// are copied even from disabled fields, so c.selection has to be consulted to know which of the
// company, group, tag or holder name counts.
WizardChoices TFExportCatalogueV2::Choices() const
{
    WizardChoices c;
    c.tsul = ckExpTypeExcelTSUL->isChecked();
    c.catalogShipment = ckExpTypeCatalogShipment->isChecked();
    c.generic = ckExpTypeGeneric->isChecked();
    c.cwr21 = ckExpTypeCWR21->isChecked();
    c.cwr22 = ckExpTypeCWR22->isChecked();
    c.chrono = ckExpTypeChrono->isChecked();
    c.boem = ckExpTypeBOEM->isChecked();
    // The group is the fallback as well as the button ticked at construction.
    c.selection = RBall->isChecked()      ? WizardSelection::All
                  : RBsoc->isChecked()    ? WizardSelection::Company
                  : rbTagGrp->isChecked() ? WizardSelection::Tag
                  : RBad->isChecked()     ? WizardSelection::Holder
                                          : WizardSelection::Group;
    c.idsociete = keyOf(cSoc);
    c.idgroupe = keyOf(lcbGroupesOeuvres);
    c.idtag = keyOf(cbTagGrp);
    c.holderName = eNomAd->text();
    c.createdFrom = EDateDu->date();
    c.createdTo = EDateAu->date();
    c.sortByTitle = RBtri->currentIndex() == 1;
    c.honorDoNotExport = ckHonorDoNotExport->isChecked();
    // Index 0 is the blank entry and -1 means no selection; both give -1, and only a real country
    // group passes its key.
    c.wantedTisN = ETerritoire->currentIndex() > 0 ? ETerritoire->currentData().toInt() : -1;
    c.file = EFichier->text();
    c.label = ELibelleExport->text();
    c.tsulOption = rbTSUL1->isChecked() ? 1 : rbTSUL2->isChecked() ? 2 : rbTSUL3->isChecked() ? 3 : 0;
    // Passes the displayed company name, whereas cwrCompany below passes a key.
    c.catalogShipmentSender = cbCatShipSociete->currentText();
    if (EGenericFileName->currentIndex() >= 0 && DM)
        c.genericTemplate = QDir(DM->CurrentFolder).filePath(EGenericFileName->currentText());
    c.cwrCompany = keyOf(ECwrSoc);
    c.receiver = EReceiver->text();
    c.cwrFolder = ECWRDestDir->text();
    c.recipient = rbOtherPublishers->isChecked() ? WizardRecipient::OtherPublishers
                  : rbSeveralPROs->isChecked()   ? WizardRecipient::SeveralPROs
                  : rbOnePRO->isChecked()        ? WizardRecipient::OnePRO
                                                 : WizardRecipient::None;
    c.localShares = rbDomesticShares->isChecked();
    c.includeSE = ckIncludeSE->isChecked();
    return c;
}

// Checks the page being left, then moves to the next page that applies. A failed check returns
// before the page changes, so the user stays where the correction is needed.
void TFExportCatalogueV2::Next()
{
    const int page = Wizard->currentIndex();
    // Keeps a click handled during an export from moving the pages or starting a second run.
    if (m_running)
        return;
    if (page == pgWelcome) {
        // With no format ticked there is nothing to export, so the click is ignored without a
        // message.
        const WizardChoices c = Choices();
        if (!(c.tsul || c.catalogShipment || c.generic || c.cwr21 || c.cwr22 || c.chrono || c.boem))
            return;
    }
    if (page == pgGenericOptions && EGenericFileName->currentIndex() < 0) {
        ShowMessage(Err_Generic_MustChooseTemplate, MessageKind::Error);
        return;
    }
    if (page == pgCWROptions) {
        if (!rbOtherPublishers->isChecked() && !rbSeveralPROs->isChecked() && !rbOnePRO->isChecked()) {
            ShowMessage(Err_RecipientTypeMustBeChosen, MessageKind::Error);
            return;
        }
        if (ECwrSoc->currentIndex() < 0) {
            ShowMessage(Err_RegisteringCompanyMustBeChosen, MessageKind::Error);
            return;
        }
        // The list was already filtered on this code, but the record may have changed or been
        // deleted since the list was filled, so it is read again. No row and a blank code are
        // refused alike; COALESCE turns a null into an empty string.
        const db::Result r =
            db::exec(m_c, QStringLiteral("SELECT COALESCE(TRIM(codecae), '') FROM societes WHERE idsociete = $1"),
                     {keyOf(ECwrSoc)});
        if (r.rowCount() == 0 || r.text(0, 0).isEmpty()) {
            ShowMessage(Err_RegisteringCompanyMustHaveAnIPICode, MessageKind::Error);
            return;
        }
    }
    // m_run is set here because the report page is entered from RunExports(), which creates it.
    // The label is read at this point, not taken from the earlier snapshot.
    if (page == pgReport) {
        ShowFailures([this] { m_run->ValidateExports(ELibelleExport->text()); });
        lNbWorksExported->setText(Msg_NbWorksExported.format({QString::number(m_run->Works().size())}));
        Wizard->setCurrentIndex(pgFinished);
        // This is the last page, so going further would run past the end of the stack.
        bNext->setEnabled(false);
        m_finished = true;
        bCancel->setText(Cap_Done);
        return;
    }
    int next = page + 1;
    // With only CWR 2.2 ticked, leaving the selection page skips the TSUL, shipment and generic
    // pages and stops at the CWR one. With only the chronological export ticked, all four are
    // skipped and the search ends at pgProgress, which starts the run at once.
    while (next < pgProgress && !PageApplies(next))
        ++next;
    Wizard->setCurrentIndex(next);
    if (next == pgProgress)
        RunExports();
}

// Mirrors the skipping in Next(), without checks. From the progress page onwards there is no way
// back, so the choices cannot change under a run that is waiting to be validated.
void TFExportCatalogueV2::Back()
{
    int previous = Wizard->currentIndex() - 1;
    if (m_running || previous < 0 || Wizard->currentIndex() >= pgProgress)
        return;
    while (previous > pgWelcome && !PageApplies(previous))
        --previous;
    Wizard->setCurrentIndex(previous);
}

// Only stores the remark; the table is filled in one go once the run has returned.
void TFExportCatalogueV2::AddReportLine(const TExportReport& r)
{
    m_reports.append(r);
}

// Creates the run, connects its callbacks, executes it and then shows what it reported. The run is
// a member rather than a local because Next() validates it later. Its callbacks capture this,
// which works because the window owns the run.
void TFExportCatalogueV2::RunExports()
{
    m_reports.clear();
    vReport->setRowCount(0);
    m_run = std::make_unique<CatalogueExportWizardRun>(
        m_c, [this](AbstractExporter*, const TExportReport& r) { AddReportLine(r); });
    m_run->ProgramVersion = DM ? DM->FullVersion : QString();
    // Only an explicit Yes allows overwriting; any other answer counts as a refusal.
    m_run->askOverwrite = [](const QString& question) {
        return Ask(question, {Answer::Yes, Answer::Cancel}, MessageKind::Warning) == Answer::Yes;
    };
    m_run->progress = [this](int pass, int passes, int done, int total, const QString& title) {
        // A maximum of 0 would make QProgressBar show its busy animation, so an empty pass uses 1.
        ProgBar->setMaximum(std::max(1, total));
        ProgBar->setValue(done);
        lCurrentTitle->setText(Msg_Pass.format(
            {QString::number(pass), QString::number(passes), QString::number(total), QString::number(done), title}));
        lNbErrors->setText(
            Msg_ErrorsAndWarnings.format({QString::number(m_run->NbErrors), QString::number(m_run->NbWarnings)}));
    };
    // Set before the run and cleared after it, so that Next() and Back() do nothing if events are
    // handled while the export works.
    m_running = true;
    bNext->setEnabled(false);
    ShowFailures([this] { m_run->RunExports(Choices()); });
    m_running = false;
    bNext->setEnabled(true);
    // Indexed by the numeric value of ReportType, so the order must follow that enumeration from 0
    // to 2.
    static const QString kinds[] = {QStringLiteral("Info"), QStringLiteral("Warn"), QStringLiteral("Error")};
    // The rows must exist before the cells are set, because QTableWidget does not add rows in
    // setItem().
    vReport->setRowCount(int(m_reports.size()));
    for (int i = 0; i < m_reports.size(); ++i) {
        const TExportReport& r = m_reports[i];
        // The work cell joins title and key: "Valse" with WorkId 42 reads "Valse [42]". For object
        // type "W" the name column repeats the work's title instead of using ObjectName.
        const QStringList cells = {
            kinds[int(r.ReportType)], r.Module, r.WorkTitle + QStringLiteral(" [") + QString::number(r.WorkId) + u']',
            // a writer's remark without text of its own reads as its class
            r.Message.isEmpty() && r.ReportClass > 0 ? ReportLineMessage(r.ReportClass, {}) : r.Message, r.ObjectType,
            r.ObjectType == u"W" ? r.WorkTitle : r.ObjectName};
        for (int col = 0; col < cells.size(); ++col)
            vReport->setItem(i, col, new QTableWidgetItem(cells[col]));
    }
    // The report page is shown even when there are no remarks, because validation starts only from
    // the Next click there.
    Wizard->setCurrentIndex(pgReport);
}

} // namespace vesk
