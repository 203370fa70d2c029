#include "FicheOeuvre.h"

#include "BulletinJaune.h"
#include "CopyrightPreview.h"
#include "FicheOeuvreRules.h"
#include "LettrageOeuvre.h"
#include "ShareChain.h"
#include "ShareChainResolution.h"
#include "SheetWidgets.h"
#include "frameArboOeuvre.h"
#include "frameFicheOeuTags.h"
#include "frameFicheOeuvreCodes.h"
#include "frameFicheOeuvreCopyright11.h"
#include "frameFicheOeuvreDroits.h"
#include "frameFicheOeuvreExports.h"
#include "frameFicheOeuvreFactures.h"
#include "frameFicheOeuvreGroupes.h"
#include "frameFicheOeuvrePubs.h"
#include "frameFicheOeuvreRetoursDepots.h"
#include "frameFicheOeuvreRoyalties.h"
#include "frameFicheOeuvreSubTitles.h"

#include "lists/dbWorks.h"
#include "shell/DataModule.h"
#include "shell/DocumentServices.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"
#include "shell/Ravav32.h"
#include "shell/Utils.h"
#include "shell/Utils_Registry.h"

#include "platform/grid/PageKit.h"
#include "platform/grid/VerticalGrid.h"
#include "platform/i18n/ResourceString.h"
#include "platform/ui/ImageList.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

namespace FicheOeuvre {
VESK_RESOURCESTRING(FicheOeuvre, Hint_SaveWithoutClosing, "Enregistrer sans fermer");
VESK_RESOURCESTRING(FicheOeuvre, Hint_CreateContract, "Créer un contrat à partir des royalties de cette oeuvre");
VESK_RESOURCESTRING(FicheOeuvre, Hint_HideVG, "Masquer la grille verticale");
VESK_RESOURCESTRING(FicheOeuvre, Hint_ShowVG, "Montrer la grille verticale");
VESK_RESOURCESTRING(FicheOeuvre, Cap_VerifyPayouts, "Verify payouts");
VESK_RESOURCESTRING(FicheOeuvre, Cap_BulletinJaune, "Bulletin jaune");
VESK_RESOURCESTRING(FicheOeuvre, Cap_GenerateDocuments, "Générer des documents");
VESK_RESOURCESTRING(FicheOeuvre, Cap_ExportWork, "Exporter l'œuvre");
} // namespace FicheOeuvre
using namespace FicheOeuvre;

namespace {
// Captions, names, the `Tab` values and the constructor's `pages` array run in parallel: index 3
// is "Droits", `tsRights`, `Rights` and `frmDroits`. A page added or moved in one must be added or
// moved in all four.
const char* const TabCaptions[] = {"Généralités",        "Codes",       "Notes",    "Droits", "Groupes et tags",
                                   "Exports et retours", "Sous-titres", "Supports", "Pubs",   "Factures"};
// The pages' names, under which their captions are translated.
const char* const TabNames[] = {"tsGeneral",        "tsCodes",     "tsNotes",    "tsRights", "tsGroupsTags",
                                "tsExportsReturns", "tsSubtitles", "tsSupports", "tsAds",    "tsInvoices"};
// Returns the widget it was given, with its own type, so a widget can be named inside the call
// that adds it to a layout or tab.
template<class W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
// The values serve as tab indexes in `tabChanged` and `showEvent`, so they must start at 0 and
// follow the page order.
enum Tab { General, Codes, Notes, Rights, GroupsTags, ExportsReturns, Subtitles, Supports, Ads, Invoices };

// The constructor reads the saved geometry under this key and `writeLayout` writes it there, so
// both must go through this function.
QString placementKey()
{
    return RegistryPrefix + QStringLiteral("\\") + QString::fromLatin1(WorkSheetName);
}
} // namespace

// A work of -1 matches no stored row and leaves the sheet empty until a row is appended, as
// `NewWork` does.
TFFicheOeuvre::TFFicheOeuvre(db::Connection& connection, int work, QWidget* parent)
    : QWidget(parent),
      qOeuvres(connection, QStringLiteral("SELECT o.*, o.iswc::VARCHAR(25) FROM oeu o WHERE idoeu=:idoeu")),
      qCompanies(connection, QStringLiteral("SELECT idsociete, nom FROM societes ORDER BY nom")), m_conn(connection)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QString::fromLatin1(WorkSheetName));
    setWindowTitle(Cap_FicheOeuvre);
    // The query selects from an alias and adds a cast column, so the table and key for posting are
    // stated here.
    qOeuvres.setUpdateTable(QStringLiteral("oeu"), {QStringLiteral("idoeu")});
    qOeuvres.setParam(u"idoeu", work);

    auto* v = new QVBoxLayout(this);
    // header
    auto* header = new QHBoxLayout;
    header->addWidget(named(new QLabel(QStringLiteral("Titre"), this), "lTitre"));
    ETitre = new grid::DbEdit(this);
    ETitre->setMaxLength(100);
    header->addWidget(ETitre, 3);
    header->addWidget(named(new QLabel(QStringLiteral("Code"), this), "lCode"));
    ECode = new grid::DbEdit(this);
    ECode->setReadOnly(true);
    header->addWidget(ECode, 1);
    bSave = new QPushButton(QStringLiteral("Enregistrer"), this);
    bSave->setObjectName(QStringLiteral("bSave"));
    bSave->setToolTip(Hint_SaveWithoutClosing);
    bCancel = named(new QPushButton(QStringLiteral("Annuler"), this), "bCancel");
    bOk = new QPushButton(QStringLiteral("Ok"), this);
    header->addWidget(bSave);
    header->addWidget(bCancel);
    header->addWidget(bOk);
    lId = new QLabel(this);
    lId->setEnabled(false);
    header->addWidget(lId);
    v->addLayout(header);
    connect(bSave, &QPushButton::clicked, this, [this] { bSaveClick(); });
    connect(bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
    connect(bCancel, &QPushButton::clicked, this, [this] { bCancelClick(); });

    tabs = new QTabWidget(this);
    tabs->setTabPosition(QTabWidget::South);
    v->addWidget(tabs, 1);

    // "Généralités"
    auto* general = new QSplitter(Qt::Horizontal, tabs);
    auto* left = new QWidget(general);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* menuButton = new QToolButton(left);
    menuButton->setObjectName(QStringLiteral("bMenu"));
    menuButton->setText(QStringLiteral("Menu"));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(menuButton);
    menuButton->setMenu(m_menu);
    leftLayout->addWidget(menuButton, 0, Qt::AlignLeft);
    subTabs = new QTabWidget(left);
    subTabs->setTabPosition(QTabWidget::South);
    vgOeuvre = new grid::VerticalGrid(subTabs);
    subTabs->addTab(named(vgOeuvre, "tsDetail"), QStringLiteral("Détail"));
    frmArbo = new TfrmArboOeuvre(subTabs);
    subTabs->addTab(named(frmArbo, "tsTree"), QStringLiteral("Arborescence"));
    leftLayout->addWidget(subTabs, 3);
    mObservations = new grid::DbMemo(left);
    leftLayout->addWidget(mObservations, 1);
    m_rightSplit = new QSplitter(Qt::Vertical, general);
    lgCopyright = new CaptionGroup(QStringLiteral("Copyright"), m_rightSplit);
    frmCopyright = new TfrmFicheOeuvreCopyright11(connection, lgCopyright);
    // The frame gets the lettering dialog as a callback, which runs it on this sheet's connection.
    frmCopyright->letteringDialog = [this](int w) { return RunLettrageOeuvre(m_conn, w); };
    lgCopyright->content()->addWidget(frmCopyright);
    lgRoyalties = new CaptionGroup(QStringLiteral("Royalties"), m_rightSplit);
    bCreateContract = lgRoyalties->addCaptionButton(Hint_CreateContract, ui::ImageList::NewContract);
    bHideVG = lgRoyalties->addCaptionButton(Hint_HideVG, -1);
    bShowVG = lgRoyalties->addCaptionButton(Hint_ShowVG, -1);
    frmRoyalties = new TfrmFicheOeuvreRoyalties(connection, lgRoyalties);
    lgRoyalties->content()->addWidget(frmRoyalties);
    general->setStretchFactor(0, 2);
    general->setStretchFactor(1, 5);
    connect(bCreateContract, &QToolButton::clicked, this, [this] { createContractFromRates(); });
    connect(bHideVG, &QToolButton::clicked, this, [this] { setRoyaltiesVGVisible(false); });
    connect(bShowVG, &QToolButton::clicked, this, [this] { setRoyaltiesVGVisible(true); });

    frmCodes = new TfrmFicheOeuvreCodes(connection, tabs);
    auto* notes = new QWidget(tabs);
    auto* notesLayout = new QFormLayout(notes);
    mNotesObservations = new grid::DbMemo(notes);
    mLyrics = new grid::DbMemo(notes);
    mNotesSoused = new grid::DbMemo(notes);
    ENotesDecompte = new grid::DbEdit(notes);
    ENotesDecompte->setMaxLength(250);
    notesLayout->addRow(named(new QLabel(QStringLiteral("Notes / observations"), notes), "lNotesObservations"),
                        mNotesObservations);
    notesLayout->addRow(named(new QLabel(QStringLiteral("Lyrics / paroles"), notes), "lLyrics"), mLyrics);
    notesLayout->addRow(named(new QLabel(QStringLiteral("Notes s/s éditeurs"), notes), "lNotesSoused"), mNotesSoused);
    notesLayout->addRow(named(new QLabel(QStringLiteral("Notes décomptes"), notes), "lNotesDecompte"), ENotesDecompte);
    frmDroits = new TfrmFicheOeuvreDroits(connection, tabs);
    auto* groupsTags = new QSplitter(Qt::Horizontal, tabs);
    auto* groupsBox = new CaptionGroup(QStringLiteral("Groupes"), groupsTags);
    named(groupsBox->captionLabel(), "lGroups");
    frmGroupes = new TfrmFicheOeuvreGroupe(connection, groupsBox);
    groupsBox->content()->addWidget(frmGroupes);
    auto* tagsBox = new CaptionGroup(QStringLiteral("Tags"), groupsTags);
    frmTags = new TfrmFicheOeuTags(connection, tagsBox);
    tagsBox->content()->addWidget(frmTags);
    auto* exportsReturns = new QSplitter(Qt::Vertical, tabs);
    auto* exportsBox = new CaptionGroup(QStringLiteral("Exports"), exportsReturns);
    frmExports = new TfrmFicheOeuvreExports(connection, exportsBox);
    exportsBox->content()->addWidget(frmExports);
    auto* returnsBox = new CaptionGroup(QStringLiteral("Retours de dépôts"), exportsReturns);
    named(returnsBox->captionLabel(), "lReturns");
    frmRetours = new TfrmFicheOeuvreRetoursDepots(connection, returnsBox);
    returnsBox->content()->addWidget(frmRetours);
    frmSubtitles = new TfrmFicheOeuvreSubtitles(connection, tabs);
    frmPubs = new TfrmFicheOeuvrePubs(connection, tabs);
    frmFactures = new TfrmFicheOeuvreFactures(connection, tabs);
    // Array order decides the tab index. The Supports position is filled by a plain widget, which
    // keeps Ads and Invoices at the indexes their enum values expect.
    QWidget* pages[] = {general,      frmCodes,          notes,   frmDroits,  groupsTags, exportsReturns,
                        frmSubtitles, new QWidget(tabs), frmPubs, frmFactures};
    for (int i = 0; i < 10; ++i)
        tabs->addTab(named(pages[i], TabNames[i]), QString::fromUtf8(TabCaptions[i]));

    // Menu
    // The payout check (modal) and the declaration form are commands on the work.
    QAction* verifyPayouts = m_menu->addAction(Cap_VerifyPayouts.text());
    FollowText(verifyPayouts, "text", Cap_VerifyPayouts);
    // The command is looked up once, here, so it must be registered before the sheet is built for
    // the entry to be enabled.
    verifyPayouts->setEnabled(CommandRegistered(VerifyPayoutsCommand));
    // `idoeu()` is read when the entry is chosen, not when the menu is built, so a work stored in
    // the meantime is passed with its real key.
    connect(verifyPayouts, &QAction::triggered, this,
            [this] { ShowFailures([this] { RunCommand(VerifyPayoutsCommand, this, {idoeu()}); }); });
    QAction* declaration = m_menu->addAction(Cap_BulletinJaune.text());
    FollowText(declaration, "text", Cap_BulletinJaune);
    declaration->setEnabled(CommandRegistered(DeclarationFormCommand));
    connect(declaration, &QAction::triggered, this, [this] {
        ShowFailures([this] {
            // The proposed file name is worked out at the click, from the title as it then stands
            // in the row.
            const QString file = worktools::DeclarationFormFileName(DM->CurrentFolder, qOeuvres.text(u"titrelong"));
            RunCommand(DeclarationFormCommand, this, {idoeu(), file});
        });
    });
    m_documents = m_menu->addMenu(Cap_GenerateDocuments);
    FollowText(m_documents, "title", Cap_GenerateDocuments);
    // Filled at each opening rather than once, so templates added while the sheet is open are
    // offered.
    connect(m_documents, &QMenu::aboutToShow, this, [this] { fillDocumentsMenu(); });
    QAction* exportWork = m_menu->addAction(Cap_ExportWork);
    FollowText(exportWork, "text", Cap_ExportWork);
    exportWork->setEnabled(FormClassRegistered(QStringLiteral("TFExportCatalogueV3")));
    connect(exportWork, &QAction::triggered, this, [this] {
        // The form is reached by class name and its method by a string, so this code needs no
        // header for it. `selectOneWork` must stay invokable through the meta-object and take one
        // int.
        if (QWidget* w = CreateForm(QStringLiteral("TFExportCatalogueV3"))) {
            FormHost::current().addForm(w);
            QMetaObject::invokeMethod(w, "selectOneWork", Q_ARG(int, idoeu()));
        }
    });

    // Create handler: the work row, the frames on it, the layout
    try {
        // A failure here is shown, and construction goes on, so the code below has to cope with an
        // inactive query; `idoeu()` then gives -1.
        qOeuvres.open();
        qCompanies.open();
        // The holder list is shared through the data module, so it is loaded only if no other
        // window has done so.
        if (DM && !DM->qluAdRoy.isActive())
            DM->RefreshLookupAD();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    for (auto [e, field] :
         {std::pair{ETitre, "titrelong"}, std::pair{ECode, "cocv"}, std::pair{ENotesDecompte, "notesdecompte"}}) {
        e->bindField(&qOeuvres, QLatin1String(field));
        connect(e, &grid::DbEdit::editFailed, this, &kit::showEditError);
    }
    // Two memos are bound to `observations`, one under the detail grid and one on the Notes page:
    // they are two views of the same field, not two texts.
    for (auto [m, field] : {std::pair{mObservations, "observations"}, std::pair{mNotesObservations, "observations"},
                            std::pair{mLyrics, "lyrics"}, std::pair{mNotesSoused, "notes_soused"}}) {
        m->bindField(&qOeuvres, QLatin1String(field));
        connect(m, &grid::DbMemo::editFailed, this, &kit::showEditError);
    }
    // The rows are added before the grid gets its data set.
    buildDetailGrid();
    vgOeuvre->setDataSet(&qOeuvres);

    frmDroits->Template = UserConfigValueExists(ActiveRightsTemplateValue())
                              ? ReadUserConfigString(ActiveRightsTemplateValue())
                              : QStringLiteral("default");
    // A stored but empty template name is treated like a missing one, so the frame always receives
    // a name.
    if (frmDroits->Template.isEmpty())
        frmDroits->Template = QStringLiteral("default");
    RoyaltiesVGVisible =
        UserConfigValueExists(RoyaltiesVGVisibleValue()) ? ReadUserConfigBool(RoyaltiesVGVisibleValue()) : true;
    // Called even when the value is the default, because it also sets which of the two caption
    // buttons is visible.
    setRoyaltiesVGVisible(RoyaltiesVGVisible);
    if (DM)
        frmArbo->initializeFrame(connection, &DM->qluAdRoy, &DM->qThirdParty);
    // The connection is kept so that it can be cut at closing: with delete-on-close, Qt destroys
    // the object later, and until then it could still receive preview requests.
    m_previewSubscription = connect(&CopyrightPreviewBus::instance(), &CopyrightPreviewBus::previewRequested, this,
                                    &TFFicheOeuvre::previewRequested);

    if (const auto s = OpenRegistryKey(placementKey()); s && s->contains(QStringLiteral("Geometry")))
        restoreGeometry(s->value(QStringLiteral("Geometry")).toByteArray());
    else
        resize(1200, 760);

    // Each frame gets the shared query before any of them is opened, and the ids are set in
    // between by `workPosted`.
    frmCopyright->setMaster(&qOeuvres);
    frmRoyalties->setMaster(&qOeuvres);
    frmCodes->setWork(&qOeuvres);
    frmGroupes->setMaster(&qOeuvres);
    frmExports->setMaster(&qOeuvres);
    frmRetours->setMaster(&qOeuvres);
    frmSubtitles->setMaster(&qOeuvres);
    frmPubs->setMaster(&qOeuvres);
    frmFactures->setMaster(&qOeuvres);
    workPosted(); // every frame on the work's id
    // These two frames stand on the first page, for which `tabChanged` does nothing, so they are
    // opened here.
    frmCopyright->Open();
    frmRoyalties->Open();

    // Connected once the setup is complete, so that loading the row does not run these handlers on
    // a half-built sheet. The first state is therefore applied by hand at the end.
    connect(&qOeuvres, &db::DataSet::stateChanged, this, [this] { stateChanged(); });
    connect(&qOeuvres, &db::DataSet::rowUpdated, this, [this] { workPosted(); });
    connect(&qOeuvres, &db::DataSet::rowInserted, this, [this] { workPosted(); });
    connect(tabs, &QTabWidget::currentChanged, this, [this](int i) { tabChanged(i); });
    stateChanged();
}

// Covers a sheet destroyed without being closed. After a normal close the connection is already
// cut, and cutting it again has no effect.
TFFicheOeuvre::~TFFicheOeuvre()
{
    disconnect(m_previewSubscription);
}

// Opens on the data module's connection, so the data module must exist.
TFFicheOeuvre* TFFicheOeuvre::Create(int idoeu)
{
    auto* sheet = new TFFicheOeuvre(DM->PgConnection1, idoeu);
    FormHost::current().addForm(sheet);
    return sheet;
}

// The same sheet outside the form host, as a window of its own. Delete-on-close is turned off;
// otherwise the sheet would also be freed by Qt after closing, while the caller still holds it.
TFFicheOeuvre* TFFicheOeuvre::CreateNonMDI(int idoeu)
{
    auto* sheet = new TFFicheOeuvre(DM->PgConnection1, idoeu);
    sheet->setAttribute(Qt::WA_DeleteOnClose, false); // the caller frees it
    sheet->setWindowFlag(Qt::Window);
    return sheet;
}

// Builds the sheet with no row, then appends and stores one. If the server refuses, the failure is
// shown and the sheet is still returned, so a caller gets a window in either case.
TFFicheOeuvre* TFFicheOeuvre::NewWork(db::Connection& connection)
{
    auto* sheet = new TFFicheOeuvre(connection, -1);
    try {
        sheet->qOeuvres.append();
        // stored at once: the server gives the key and the defaults, and
        // what the frames attach to it has a work to belong to
        sheet->qOeuvres.post();
        // The frames were set to -1 by the constructor; they get the new key before the user can
        // add anything in them.
        sheet->workPosted();
        // The row goes back into edit so that the title can be typed straight away and the save,
        // cancel and Ok buttons show.
        sheet->qOeuvres.edit();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    return sheet;
}

// The one source of the work's id for the frames, menu commands and documents. -1 stands for a
// query that is not open or has no current row.
int TFFicheOeuvre::idoeu() const
{
    return qOeuvres.isActive() && qOeuvres.recNo() >= 0 ? qOeuvres.value(u"idoeu").toInt() : -1;
}

// Adds the rows in display order. Hidden ones are added too, with tag 1, so they exist in the grid
// and can be shown later.
void TFFicheOeuvre::buildDetailGrid()
{
    using grid::RowEditor;
    auto add = [this](const char* field, const QString& caption, RowEditor editor = RowEditor::Text,
                      bool hidden = false, bool readOnly = false, const grid::LookupSpec& lookup = {},
                      QTreeWidgetItem* category = nullptr) {
        grid::VerticalRow r;
        r.name = QString::fromLatin1(field);
        r.field = r.name;
        // With no caption given, the column name is shown, as for `soustitre3`.
        r.caption = caption.isEmpty() ? r.name : caption;
        r.editor = editor;
        r.readOnly = readOnly;
        r.lookup = lookup;
        r.tag = hidden ? 1 : 0;
        vgOeuvre->addRow(r, category);
        // Hiding goes by row name, so it has to follow `addRow`.
        if (hidden)
            vgOeuvre->setRowVisible(r.name, false);
    };
    const auto T = RowEditor::Text, N = RowEditor::Number, D = RowEditor::Date, C = RowEditor::Check,
               L = RowEditor::Lookup;
    add("soustitre", "Sous-titre", T, true, true);
    add("soustitre3", {}, T, true, true);
    add("idsociete", QString::fromUtf8("Société"), L, false, false,
        grid::LookupSpec{&qCompanies, "idsociete", {"nom"}});
    add("interprete", QString::fromUtf8("Interprète(s)"));
    add("nomauteurs", "Auteurs");
    add("territoire", "Territoires");
    add("cotage", QString::fromUtf8("N° cotage"));
    add("iswc", "ISWC", T, false, true);
    add("duree", QString::fromUtf8("Durée"));
    add("datedepotsacem", QString::fromUtf8("Date de dépôt"), D);
    add("idimport", QString::fromUtf8("N° import"));
    add("contrattiredufilm", QString::fromUtf8("Tirée du film"));
    add("fromalbum", QString::fromUtf8("Tirée de l'album"));
    add("protectedfrommassoadchanges", QString::fromUtf8("Protégée"), C, true);
    // Without the data module the row keeps its lookup editor but has no list behind it.
    add("idlanguage", "Langue", L, false, false,
        DM ? grid::LookupSpec{&DM->qLanguages, "idlanguage", {"name_en"}} : grid::LookupSpec{});
    add("ismusiclibrary", "Librairie musicale", C);
    add("donotexport", "Ne pas exporter", C);
    add("alreadyregistered", "AlreadyRegistered", C);
    add("depotsacem", QString::fromUtf8("Commentaire dépôt"));
    add("genre", "Genre");
    add("genreinstru", "Genre instrumentation", T, true);
    add("datecontrat", "Date du (dernier) contrat", D);
    add("datepremiercontrat", "Date du premier contrat", D);
    add("contratarrangeurdetail", "Destination de l'arrangement");
    add("contratdroitsetranger", {}, N);
    add("date_premiereexploitation", QString::fromUtf8("Date de première exploitation"), D);
    add("lieu_premiereexploitation", QString::fromUtf8("Lieu de première exploitation"));
    add("partagedepcommephono", "Partage DE comme Phono", C);
    add("sheetrateforcreators", "% partitions", N);
    add("domainepublic", "Domaine public", C);
    add("dp_titre", QString::fromUtf8("Titre de l'œuvre"));
    add("dp_auteur", "Auteur(s)");
    // Pass 1 adds `reprole1`, `repnom1` and `repipi1` under a heading "1"; passes 2 and 3 do the
    // same with their own digit.
    for (int i = 1; i <= 3; ++i) {
        QTreeWidgetItem* heading = vgOeuvre->addCategory(QString::number(i));
        // The names are kept in local arrays because `add` takes a `const char*`, which must stay
        // valid for the length of the call.
        const QByteArray role = "reprole" + QByteArray::number(i), name = "repnom" + QByteArray::number(i),
                         ipi = "repipi" + QByteArray::number(i);
        add(role.constData(), QString::fromUtf8("Rôle"), T, false, false, {}, heading);
        add(name.constData(), "Nom", T, false, false, {}, heading);
        add(ipi.constData(), "Code IPI", T, false, false, {}, heading);
    }
    add("numexporthrf2", {}, N);
    add("causerejet", {});
    add("natsacem", QString::fromUtf8("Nationalité SACEM"));
    add("idthirdparty", "idThirdParty", N);
    add("created", "Created", T, false, true);
    add("creator", "Creator");
    add("authorsfromrights", QString::fromUtf8("Auteurs (reçu via des droits)"));
    // From here on the rows are hidden and carry their column names; the loops are split by editor
    // type: text, date, number and check.
    for (const char* f : {"infosdecl1", "infosdecl2", "benefcontrat", "contratgeneral", "catalogue", "souscatalogue",
                          "contratcondpart1", "contratcondpart2", "contratcondpartmemo", "tags"})
        add(f, {}, T, true);
    for (const char* f : {"datefincontrat", "datedernierdeczeroformat", "datederniereventeformat", "datecrea"})
        add(f, {}, D, true);
    for (const char* f : {"compte", "formatstock", "contratcoedsoused", "contratarrangeur", "contratcoedlicences",
                          "idcontrat", "fraisengages", "reversexcept"})
        add(f, {}, N, true);
    for (const char* f : {"formatdejafabrique", "contratfragmentation"})
        add(f, {}, C, true);
    // Tooltips are attached by row name after all rows exist; the null test lets a row be renamed
    // or dropped above without a crash here.
    if (auto* r = vgOeuvre->rowItem(QStringLiteral("alreadyregistered")))
        r->setToolTip(0, QStringLiteral("In CWR will force record to be type REV instead of NWR"));
    if (auto* r = vgOeuvre->rowItem(QStringLiteral("depotsacem")))
        r->setToolTip(0, QStringLiteral("Comments added to registration (CWR and HRF2)"));
    if (auto* r = vgOeuvre->rowItem(QStringLiteral("sheetrateforcreators")))
        r->setToolTip(0, QString::fromUtf8("Part des droits graphiques revenant aux créateurs"));
    if (auto* r = vgOeuvre->rowItem(QStringLiteral("datepremiercontrat")))
        r->setToolTip(0, QStringLiteral("Ce champ se renseigne automatiquement"));
    if (auto* r = vgOeuvre->rowItem(QStringLiteral("datecontrat")))
        r->setToolTip(0, QString::fromUtf8("C'est ce champ qu'il faut renseigner pour indiquer la date du contrat. Si "
                                           "cette date change (car une version "
                                           "plus récente du contrat est créée), la date du premier contrat "
                                           "(ci-dessous) indique la date de début de la "
                                           "cession."));
}

// The first display finishes the setup; later ones, for instance after the window was hidden, stop
// at `m_shown` and leave the user's tab and tree alone.
void TFFicheOeuvre::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    tabs->setCurrentIndex(General);
    // The territory's third party comes from the workstation's setting if there is one, else from
    // the current row of the shared list, else it stays -1.
    int thirdparty = -1;
    if (DM && DM->PgConnection1.isConnected()) {
        try {
            const QString territory = DefaultTerritorySetting(DM->WorkstationId);
            if (SettingExists(territory))
                thirdparty = StrToIntOrZero(GetSetting(territory));
            else if (DM->qThirdParty.isActive() && DM->qThirdParty.recNo() >= 0)
                thirdparty = DM->qThirdParty.value(u"idthirdparty").toInt();
            const QString tree = ShowTreeSetting(DM->WorkstationId);
            // "Y" selects the tree at index 1 and any other stored value the detail at index 0;
            // with no setting the current sub-tab is kept.
            if (SettingExists(tree))
                subTabs->setCurrentIndex(GetSetting(tree) == u"Y" ? 1 : 0);
        } catch (const std::exception& e) {
            ShowFailure(e);
        }
    }
    // Done here rather than in the constructor because a sheet from `NewWork` has its key by now,
    // while during construction the id was still -1.
    frmArbo->initializeWork(idoeu(), thirdparty);
    frmArbo->Fill();
}

// Changing the index makes the tab widget emit `currentChanged`, which runs `tabChanged` and loads
// the page. Asking for the tab already in front emits nothing.
void TFFicheOeuvre::showTab(int index)
{
    tabs->setCurrentIndex(index);
}

// The id is given to a frame before its `Open`, since the opening works from it. General, Notes
// and Supports fall through to the default: their content is bound to the work row or was opened
// earlier.
void TFFicheOeuvre::tabChanged(int index)
{
    // each activation opens the tab's frames again
    const int w = idoeu();
    switch (index) {
    case Codes:
        frmCodes->idoeu = w;
        frmCodes->Open();
        break;
    case Rights:
        frmDroits->idoeu = w;
        frmDroits->Open();
        break;
    case GroupsTags:
        // These two frames take the id as an argument of `Open` instead of through their field.
        frmTags->Open(w);
        frmGroupes->Open(w);
        break;
    case ExportsReturns:
        frmExports->idoeu = w;
        frmExports->Open();
        frmRetours->idoeu = w;
        frmRetours->Open();
        break;
    case Subtitles:
        frmSubtitles->idoeu = w;
        frmSubtitles->Open();
        break;
    case Ads:
        frmPubs->idoeu = w;
        frmPubs->Open();
        break;
    case Invoices:
        frmFactures->idoeu = w;
        frmFactures->Open();
        break;
    default: break;
    }
}

// The three buttons appear only while the row is being edited. The label is refreshed too, because
// a change of state can come with a change of row.
void TFFicheOeuvre::stateChanged()
{
    const bool editing = qOeuvres.isEditing();
    for (QPushButton* b : {bSave, bCancel, bOk})
        b->setVisible(editing);
    lId->setText(idoeu() >= 0 ? QString::number(idoeu()) : QString());
}

// Hands out the key after a load, insert or update, without reopening a frame. The tags, exports,
// returns and invoices frames are not in this list: they get the id from `tabChanged` when their
// tab is activated.
void TFFicheOeuvre::workPosted()
{
    const int w = idoeu();
    frmCopyright->idoeu = w;
    frmRoyalties->idoeu = w;
    frmCodes->idoeu = w;
    frmPubs->idoeu = w;
    frmDroits->idoeu = w;
    frmGroupes->idoeu = w;
    frmSubtitles->idoeu = w;
    lId->setText(w >= 0 ? QString::number(w) : QString());
}

// True means nothing is left to save in the work row, which includes the case where it was not
// being edited. It does not cover edits pending in the frames.
bool TFFicheOeuvre::postWork()
{
    if (!qOeuvres.isEditing())
        return true;
    try {
        // Has to run while the row is still in edit, so that whatever it sets is stored by the
        // same post. The close handler reaches the same step through `beforePost`.
        KeepFirstContractDate(qOeuvres);
        qOeuvres.post();
        return true;
    } catch (const std::exception& e) {
        ShowFailure(e); // the row stays in edit
        return false;
    }
}

void TFFicheOeuvre::bSaveClick()
{
    postWork();
}

// After the post, `close()` still goes through the close handler, which may ask about edits in the
// frames.
void TFFicheOeuvre::bOkClick()
{
    if (postWork())
        close();
}

void TFFicheOeuvre::bCancelClick()
{
    // Dropping the edit first spares the user the question about the work itself; edits in the
    // frames are still asked about.
    if (qOeuvres.isEditing())
        qOeuvres.cancel();
    close();
}

// Keeps four things in step: the flag that `writeLayout` saves, the frame's grid and the two
// buttons, of which exactly one is left visible.
void TFFicheOeuvre::setRoyaltiesVGVisible(bool on)
{
    RoyaltiesVGVisible = on;
    frmRoyalties->setVerticalGridVisible(on);
    bHideVG->setVisible(on);
    bShowVG->setVisible(!on);
}

void TFFicheOeuvre::createContractFromRates()
{
    // A negative result means no contract was made, so nothing is opened.
    const int id = CreateContractFromWork(m_conn, idoeu());
    if (id >= 0)
        OpenRecordByKey(QStringLiteral("idcontrat"), id);
}

void TFFicheOeuvre::fillDocumentsMenu()
{
    // Clearing first keeps the entries from piling up: with three templates, a second opening
    // would otherwise show six.
    m_documents->clear();
    ShowFailures([this] {
        // Asked once per opening. Without a generator the templates are still listed, but
        // disabled.
        const bool generator = DocumentGeneratorRegistered();
        for (const DocumentTemplate& t : DocumentTemplatesOf(m_conn, QStringLiteral("W"))) {
            QAction* a = m_documents->addAction(t.name);
            a->setToolTip(t.path);
            a->setData(t.id);
            a->setEnabled(generator);
            // The action keeps the template's id by value, since `t` refers to an element that is
            // gone once the loop ends.
            connect(a, &QAction::triggered, this, [this, id = t.id] {
                ShowFailures([this, id] {
                    // read again: the template may have changed since the menu opened
                    const DocumentTemplate t = DocumentTemplateById(m_conn, id);
                    DocumentRequest r;
                    r.fileFormat = t.fileFormat;
                    r.caption = qOeuvres.text(u"titrelong");
                    // One job per click. For work 120 the file name is built from "W120", the
                    // template's prefix, the title and the format.
                    r.jobs << DocumentJob{t.path,
                                          DocumentsFolder()
                                              + DocumentFileName(u'W' + QString::number(idoeu()), t.prefix,
                                                                 qOeuvres.text(u"titrelong"), t.fileFormat),
                                          QStringLiteral("oeuvre"), idoeu()};
                    GenerateDocuments(r);
                });
            });
        }
    });
}

// Requests come over a bus shared by the program, so the work shown is the one asked for, not
// necessarily this sheet's. The third party is the one currently chosen in this sheet's tree.
void TFFicheOeuvre::previewRequested(int work, int)
{
    auto* preview = new TFCopyrightPreview(m_conn, work, frmArbo->thirdParty());
    FormHost::current().addForm(preview);
}

// Runs once per sheet, from the close handler. A failure to store a setting is shown but does not
// stop the frames from being closed or the geometry from being saved.
void TFFicheOeuvre::writeLayout()
{
    try {
        WriteUserConfigString(ActiveRightsTemplateValue(), frmDroits->Template);
        WriteUserConfigBool(RoyaltiesVGVisibleValue(), RoyaltiesVGVisible);
        if (DM && DM->PgConnection1.isConnected()) {
            // With no third party chosen (-1) the setting is left alone, so the earlier default
            // remains.
            if (frmArbo->thirdParty() >= 0)
                SetSetting(DefaultTerritorySetting(DM->WorkstationId), QString::number(frmArbo->thirdParty()));
            // Index 0, the detail, is stored as "N" and anything else as "Y", matching what
            // `showEvent` reads back.
            SetSetting(ShowTreeSetting(DM->WorkstationId),
                       subTabs->currentIndex() == 0 ? QStringLiteral("N") : QStringLiteral("Y"));
        }
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    frmRoyalties->Close();
    frmCopyright->Close();
    if (const auto s = OpenRegistryKey(placementKey()))
        s->setValue(QStringLiteral("Geometry"), saveGeometry());
}

// Once a close has been accepted, `m_closing` lets any further close event pass without asking
// again or writing the layout twice.
void TFFicheOeuvre::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // The frames' edits come first and the work's own edit last. Frames absent from this list
    // contribute no question, so a frame that gains editing must be added here.
    QList<PendingEdit> edits{frmRoyalties->pendingEdit(), frmCopyright->pendingEdit(), frmPubs->pendingEdit(),
                             frmTags->pendingEdit(),      frmGroupes->pendingEdit(),   frmCodes->pendingEdit(),
                             frmSubtitles->pendingEdit()};
    PendingEdit work{Ask_SaveModificationsToThisWork, &qOeuvres, {QStringLiteral("idoeu")}};
    work.beforePost = [this] { KeepFirstContractDate(qOeuvres); };
    edits << work;
    // False leaves the sheet open, with the subscription and the layout untouched.
    if (!AskPendingEdits(m_conn, edits)) {
        event->ignore();
        return;
    }
    // Set once the questions are settled, so that a refused close can be tried again in full.
    m_closing = true;
    disconnect(m_previewSubscription);
    writeLayout();
    event->accept();
}

namespace {
// Ends a local event loop when the window it watches is hidden (closed).
class UntilHidden : public QObject {
public:
    // The filter is a child of the watched widget and is freed with it, so the caller does not
    // keep a pointer.
    UntilHidden(QWidget* w, QEventLoop& loop) : QObject(w), m_loop(loop) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Closing a window hides it. A refused close does not, so the loop goes on while the sheet
        // stays open.
        if (e->type() == QEvent::Hide)
            m_loop.quit();
        // False passes the event on, so the widget handles it as usual.
        return false;
    }

private:
    QEventLoop& m_loop;
};
} // namespace

// Must run before any other code asks for a work by `idoeu`. The three registrations cover a
// hosted sheet, a modal one and creation by class name, which takes no id and therefore gives a
// new work.
void RegisterWorkSheet()
{
    // -1: a new work, stored at once so that its title and shares have a row.
    RegisterRecordOpener(QStringLiteral("idoeu"), [](int id) {
        if (id < 0)
            FormHost::current().addForm(TFFicheOeuvre::NewWork(DM->PgConnection1));
        else
            TFFicheOeuvre::Create(id);
    });
    // The call returns after the sheet is closed, which lets the caller read the work's changes
    // afterwards. An id of -1 gets no row here, since nothing is appended on this path.
    RegisterModalRecordOpener(QStringLiteral("idoeu"), [](int id) {
        // The pointer owns the sheet, which is sound because `CreateNonMDI` turned delete-on-close
        // off.
        std::unique_ptr<TFFicheOeuvre> sheet(TFFicheOeuvre::CreateNonMDI(id));
        // Set before `show()`, since Qt does not apply a change of modality to a window that is
        // already visible.
        sheet->setWindowModality(Qt::ApplicationModal);
        QEventLoop loop;
        // Installed before the sheet is shown, so that no hide event can be missed. `show()`
        // returns at once, and the local loop is what holds the caller back.
        new UntilHidden(sheet.get(), loop);
        sheet->show();
        loop.exec();
    });
    RegisterFormClass(QStringLiteral("TFFicheOeuvre"), [] { return TFFicheOeuvre::NewWork(DM->PgConnection1); });
}

} // namespace vesk
