/*
 * Builds the catalogue import assistant: a header, a stack of eight pages with one build method
 * each, and four buttons that all lead to WizardButtonClick. The constructor works in a fixed
 * order: pages first, since they create the widgets and in-memory tables, then the texts, then
 * openLookups, which gives the combos their data, then default choices and saved placement. The
 * preview grids show member tables of their own, and the import ticks made there are copied back
 * to the import's tables. A language change repeats the text steps on the pages already built.
 * RegisterCatalogueImport makes the form available by class name.
 */
#include "ImportCatalogues.h"
#include "GeneralContracts.h"
#include "ImportContratsGeneraux.h"

#include "catalogue_import/CatalogueWizardRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataSetModel.h"
#include "platform/grid/LookupCombo.h"
#include "platform/grid/VerticalGrid.h"
#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"
#include "shell/DataModule.h"
#include "shell/FormHost.h"
#include "shell/FormLanguage.h"
#include "shell/Prompter.h"
#include "shell/Utils.h"
#include "shell/Utils_Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace ImportCatalogues {
// These strings are read again on each language change by the constructor's pageTexts, which
// copies them into m_titles and m_descriptions. A new page needs its string here and its line
// there, or its header stays blank.
VESK_RESOURCESTRING(ImportCatalogues, Page_WelcomeTitle, "Sélection du distributeur, du fichier et du filtre");
VESK_RESOURCESTRING(ImportCatalogues, Page_ProgressTitle, "Import en cours");
VESK_RESOURCESTRING(ImportCatalogues, Page_ProgressText, "Les données sont en cours de lecture, merci de patienter.");
VESK_RESOURCESTRING(ImportCatalogues, Page_PreviewTitle, "Aperçu de l'import");
VESK_RESOURCESTRING(ImportCatalogues, Page_ValidationOptionsTitle, "Options de validation");
VESK_RESOURCESTRING(ImportCatalogues, Page_MatchingOptionsTitle, "Options de correspondance");
VESK_RESOURCESTRING(ImportCatalogues, Page_TerrAndSharesTitle, "Territoires et clés de partage");
VESK_RESOURCESTRING(ImportCatalogues, Page_TerrAndSharesText,
                    "Définissez ici comment l'import traitera les informations de territoire et comment seront "
                    "assignées les clés de partage");
VESK_RESOURCESTRING(ImportCatalogues, Page_ValidationProgressTitle, "Intégration du catalogue");
VESK_RESOURCESTRING(ImportCatalogues, Page_ValidationProgressText,
                    "Les données sont en cours d'ajout/modification, merci de votre patience.");
VESK_RESOURCESTRING(ImportCatalogues, Page_FinishedTitle, "Import terminé");
VESK_RESOURCESTRING(ImportCatalogues, Page_FinishedText, "Vous pouvez maintenant fermer cet assistant");
VESK_RESOURCESTRING(ImportCatalogues, Col_Name, "Nom");
} // namespace ImportCatalogues

namespace {

// Starts from the grid's read-only column and then sets readOnly from the flag, so a column is
// editable only on request. In this file only the works' importthis column asks for it.
grid::GridColumn column(const QString& field, const QString& caption, int width = 90, bool editable = false)
{
    grid::GridColumn c = grid::ReadOnlyColumn(field, caption, width);
    c.readOnly = !editable;
    return c;
}

// A share column: narrower than the default (70 instead of 90), read-only, and shown as a
// percentage with two decimals.
grid::GridColumn percent(const QString& field, const QString& caption)
{
    grid::GridColumn c = column(field, caption, 70);
    c.format = grid::DisplayFormat::percent(2);
    return c;
}

// The object name is optional because the preview's framed helper passes none and sets a name it
// composes itself.
QGroupBox* group(const QString& caption, QWidget* parent, const char* name = nullptr)
{
    auto* g = new QGroupBox(caption, parent);
    if (name)
        g->setObjectName(QLatin1String(name)); // its caption follows the language
    return g;
}

// The lists' "nom" column under its caption, not its field's name.
void captionNameColumn(std::initializer_list<grid::LookupCombo*> combos)
{
    // Works on the combo's model, so it has an effect only once setSource has given the combo a
    // DataSetModel; a combo with another model, or none yet, is skipped by the cast. That is why
    // openLookups calls it after binding, and why the language handler can call it again at any
    // later time.
    for (grid::LookupCombo* c : combos)
        if (auto* m = qobject_cast<grid::DataSetModel*>(c->model()))
            m->setColumnCaption(QStringLiteral("nom"), ImportCatalogues::Col_Name);
}

// Makes a fixed choice list whose index is the value: the callers compare it with, or set it from,
// constants such as tsAllWorks or mmOnTitleMatch. Reordering the items therefore changes what a
// choice means, not just how the list looks.
QComboBox* itemBox(const QStringList& items, QWidget* parent)
{
    auto* b = new QComboBox(parent);
    b->addItems(items);
    // Filling an empty QComboBox selects its first item, so the selection is cleared afterwards.
    // Until a choice is made currentIndex() is -1, which the readers of these boxes have to
    // accept.
    b->setCurrentIndex(-1);
    return b;
}

} // namespace

// The seven lookup queries are bound to the data module's connection in the initialiser list, so
// DM and its PgConnection1 must exist before this form is created. The body then depends on its
// order: a step that fills or shows a widget comes after the build method that creates it.
TFImportCatalogues::TFImportCatalogues(QWidget* parent)
    : QWidget(parent), qSocietes(DM->PgConnection1), qThirdParty(DM->PgConnection1), qTypesGroupes(DM->PgConnection1),
      qTags(DM->PgConnection1), qStratGroupes(DM->PgConnection1), qStratTags(DM->PgConnection1),
      qStratSocietes(DM->PgConnection1)
{
    setObjectName(QStringLiteral("FImportCatalogues"));
    // Closing the window deletes the object, so a pointer kept elsewhere must not be used after
    // the close, and the form has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Import de catalogues"));
    setAcceptDrops(true);

    auto* v = new QVBoxLayout(this);
    auto* header = new QWidget(this);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Base);
    auto* hv = new QVBoxLayout(header);
    lTitle = new QLabel(header);
    lTitle->setObjectName(QStringLiteral("lTitle"));
    QFont big = lTitle->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.25);
    lTitle->setFont(big);
    lDescription = new QLabel(header);
    lDescription->setObjectName(QStringLiteral("lDescription"));
    lDescription->setWordWrap(true);
    hv->addWidget(lTitle);
    hv->addWidget(lDescription);
    v->addWidget(header);

    // QStackedWidget numbers its pages in the order they are added: welcome is 0, progress 1,
    // preview 2, and so on up to finished at 7. Inserting or moving a page shifts the index of
    // those after it, so the order here and the pg constants have to change together.
    Wizard = new QStackedWidget(this);
    Wizard->addWidget(buildWelcome());
    Wizard->addWidget(buildProgress());
    Wizard->addWidget(buildPreview());
    Wizard->addWidget(buildValidationOptions());
    Wizard->addWidget(buildMatchingOptions());
    Wizard->addWidget(buildTerrAndShares());
    Wizard->addWidget(buildValidationProgress());
    Wizard->addWidget(buildFinished());
    v->addWidget(Wizard, 1);

    auto* buttons = new QHBoxLayout;
    bBack = new QPushButton(QStringLiteral("Précédent"), this);
    bBack->setObjectName(QStringLiteral("bBack"));
    bNext = new QPushButton(QStringLiteral("Suivant"), this);
    bNext->setObjectName(QStringLiteral("bNext"));
    bCancel = new QPushButton(QStringLiteral("Annuler"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bFinish = new QPushButton(QStringLiteral("Terminer"), this);
    bFinish->setObjectName(QStringLiteral("bFinish"));
    buttons->addStretch(1);
    for (QPushButton* b : {bBack, bNext, bCancel, bFinish})
        buttons->addWidget(b);
    v->addLayout(buttons);
    // The four buttons only pass on which one was clicked; what a click does on the current page
    // is decided in WizardButtonClick, so no page has buttons of its own for moving on.
    connect(bBack, &QPushButton::clicked, this, [this] { WizardButtonClick(WizardButton::Back); });
    connect(bNext, &QPushButton::clicked, this, [this] { WizardButtonClick(WizardButton::Next); });
    connect(bCancel, &QPushButton::clicked, this, [this] { WizardButtonClick(WizardButton::Cancel); });
    connect(bFinish, &QPushButton::clicked, this, [this] { WizardButtonClick(WizardButton::Finish); });

    // Sets the period to 200 ms, five ticks a second, but does not start the timer; ticks come
    // only after a start elsewhere.
    Timer1.setInterval(200);
    connect(&Timer1, &QTimer::timeout, this, &TFImportCatalogues::Timer1Timer);
    // the pages' titles and texts in the interface language, the page shown's too after a switch
    auto pageTexts = [this] {
        using namespace ImportCatalogues;
        // The strings are copied at the time of the call, in the language then in force, which is
        // why a switch has to run this again. The welcome, preview, validation options and
        // matching options pages set a title but no description.
        m_titles[pgWelcome] = Page_WelcomeTitle;
        m_titles[pgProgress] = Page_ProgressTitle;
        m_descriptions[pgProgress] = Page_ProgressText;
        m_titles[pgPreview] = Page_PreviewTitle;
        m_titles[pgValidationOptions] = Page_ValidationOptionsTitle;
        m_titles[pgMatchingOptions] = Page_MatchingOptionsTitle;
        m_titles[pgTerrAndShares] = Page_TerrAndSharesTitle;
        m_descriptions[pgTerrAndShares] = Page_TerrAndSharesText;
        m_titles[pgValidationProgress] = Page_ValidationProgressTitle;
        m_descriptions[pgValidationProgress] = Page_ValidationProgressText;
        m_titles[pgFinished] = Page_FinishedTitle;
        m_descriptions[pgFinished] = Page_FinishedText;
    };
    pageTexts();
    // Comes after the pages are built because the labels that QFormLayout::addRow makes from a
    // plain string exist only from then on.
    NameFormLabels(this, QStringLiteral("lbl"));
    // pageTexts is captured by value, since the local lambda is gone once the constructor returns
    // while this handler lives on. Passing this as context ends the connection when the form is
    // destroyed, so the long-lived Translations instance never calls into a dead form.
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this, pageTexts] {
        pageTexts();
        // The header shows copies of the strings, so after they are reloaded the current page's
        // title and description must be put in the labels again; the other pages get theirs when
        // they are shown.
        lTitle->setText(m_titles[currentPage()]);
        lDescription->setText(m_descriptions[currentPage()]);
        captionNameColumn({CBSociete, CBTiers, ETypeGroupe, cbWorksStrategySocietes, cbWorksStrategyGroups});
        ShowFailures([this] { plsController1LanguageChanged(); });
    });

    // Creation: the filters, the lookups, the defaults of the options.
    ShowFailures([this] { BRefreshFilterListClick(); });
    // Has to run after the pages exist, as it binds the combos they created, and before the
    // setKeyValue calls below, which choose a row by its key in those sources.
    ShowFailures([this] { openLookups(); });
    ETypeGroupe->setKeyValue(5);
    // The defaults are the cautious choices in the lists of buildMatchingOptions: index 0 leaves
    // identified works as they are, and index 3 adds rights holders only to a work that has none
    // yet. Changing the order of either list means changing these numbers too.
    cbUpdateWorks->setCurrentIndex(0);
    cbUpdateAD->setCurrentIndex(3);
    // On a developer's machine some choices are preset and the DirtyChain box and columns appear.
    // buildPreview hides them by default, so this must come after it.
    if (DM->DeveloperWorkstation) {
        CBSociete->setKeyValue(1);
        cbWorksStrategyUseTitle->setCurrentIndex(tsAllWorks);
        cbWorksStrategyManualMatch->setCurrentIndex(mmOnTitleMatch);
        liDirtyChains->show();
        tvAd->setColumnVisible(QStringLiteral("DirtyChain"), true);
        tvAd->setColumnVisible(QStringLiteral("DirtyChain2"), true);
    }
    // Called by hand because the signal cannot be relied on for the first state: without a preset
    // the index stays at -1, nothing changes and no signal is sent. With -1 none of the three
    // comparisons holds, so the company, group and tag rows start hidden.
    cbWorksStrategyUseTitlePropertiesChange();
    ShowFailures([this] { plsController1LanguageChanged(); });
    // Needs EFileName, which buildWelcome creates, because it restores the file name along with
    // the size.
    restorePlacement();
    goTo(pgWelcome);
}

TFImportCatalogues::~TFImportCatalogues()
{
    // The grids are child widgets, deleted by QWidget's destructor, which runs after this class's
    // members are gone. The tables they show are such members, so each grid is detached here while
    // its table still exists; a grid added over a new member table belongs in this list too.
    for (grid::DataGrid* g : {vFiltres, tvOeu, tvAd, tvPhono, tvAdInTerr, tvMessages, tvAdChains})
        g->setDataSet(nullptr);
}

// Gives each query its SQL, opens them together, then binds them to the combos by key and display
// columns. The combos hand out the key, such as idsociete, while the user sees the name, so the
// key column must stay in the SELECT.
void TFImportCatalogues::openLookups()
{
    qSocietes.setSql(QStringLiteral("SELECT idsociete, nom FROM societes ORDER BY nom"));
    qThirdParty.setSql(QStringLiteral("SELECT idthirdparty, nom FROM thirdparty ORDER BY nom"));
    qTypesGroupes.setSql(QStringLiteral("SELECT idtypegroupe, nom FROM typesgroupes ORDER BY nom"));
    qTags.setSql(QStringLiteral("SELECT idtag, name, objecttype FROM tags WHERE objecttype='W' ORDER BY name"));
    // Of the seven queries only this one is given a table and key for updates; the others just
    // read. It also selects objecttype, so that the column its filter tests is present in its
    // rows.
    qTags.setUpdateTable(QStringLiteral("tags"), {QStringLiteral("idtag")});
    qStratGroupes.setSql(QStringLiteral("SELECT idgroupe, nom FROM groupes ORDER BY nom"));
    qStratTags.setSql(QStringLiteral("SELECT idtag, name FROM tags WHERE objecttype='W' ORDER BY name"));
    // The same SELECT as qSocietes, run as a query of its own so that the company of the codes and
    // the company of the matching strategy do not share a dataset. qTags and qStratTags are
    // separate in the same way.
    qStratSocietes.setSql(QStringLiteral("SELECT idsociete, nom FROM societes ORDER BY nom"));
    for (db::Query* q :
         {&qSocietes, &qThirdParty, &qTypesGroupes, &qTags, &qStratGroupes, &qStratTags, &qStratSocietes})
        q->open();
    CBSociete->setSource(&qSocietes, QStringLiteral("idsociete"), {QStringLiteral("nom")});
    CBTiers->setSource(&qThirdParty, QStringLiteral("idthirdparty"), {QStringLiteral("nom")});
    ETypeGroupe->setSource(&qTypesGroupes, QStringLiteral("idtypegroupe"), {QStringLiteral("nom")});
    cbWorksStrategySocietes->setSource(&qStratSocietes, QStringLiteral("idsociete"), {QStringLiteral("nom")});
    cbWorksStrategyGroups->setSource(&qStratGroupes, QStringLiteral("idgroupe"), {QStringLiteral("nom")});
    cbWorksStrategyTags->setSource(&qStratTags, QStringLiteral("idtag"), {QStringLiteral("name")});
    // Must follow the setSource calls above. The tag combo is left out because its display column
    // is called name, not nom.
    captionNameColumn({CBSociete, CBTiers, ETypeGroupe, cbWorksStrategySocietes, cbWorksStrategyGroups});
    // ETag is a plain editable combo, not a lookup: it holds a copy of the names, without their
    // ids. A tag is thus known by its text, and rows added to qTags later do not appear in the
    // list by themselves.
    for (int r = 0; r < qTags.rowCount(); ++r)
        ETag->addItem(qTags.valueAt(r, qTags.fieldNo(u"name")).toString());
    // Adding to an empty combo selects the first entry, so without this the first tag in
    // alphabetical order would look like the user's choice.
    ETag->setCurrentIndex(-1);
    // The code types belong to the data module, not to this form, so they are loaded only when the
    // table has no fields yet or is closed. The field count is tested first, before the table is
    // asked whether it is active.
    if (DM->vtWorkCodesTypes.fieldCount() == 0 || !DM->vtWorkCodesTypes.isActive())
        DM->OpenWorkCodesTypes();
    // The nine combos share one table, and codetype serves both as the key and as the text shown,
    // so the value read from a combo is the code type itself.
    for (grid::LookupCombo* b : lcbWorkCode)
        b->setSource(&DM->vtWorkCodesTypes, QStringLiteral("codetype"), {QStringLiteral("codetype")});
}

QWidget* TFImportCatalogues::buildWelcome()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* filters = group(QStringLiteral("Filtre"), page, "gbFilters");
    auto* fv = new QVBoxLayout(filters);
    // The fields are declared before the table is opened, and the grid is attached to it further
    // down while it is still empty; the constructor asks for the list of filters once the pages
    // are built. Filename and canonicalname get no column: they stay in the row for the code that
    // reads the chosen filter.
    vtFiltres.addField(QStringLiteral("Name"), db::FieldType::String, 50);
    vtFiltres.addField(QStringLiteral("Filename"), db::FieldType::String, 100);
    vtFiltres.addField(QStringLiteral("Type"), db::FieldType::String, 3);
    vtFiltres.addField(QStringLiteral("canonicalname"), db::FieldType::String, 200);
    vtFiltres.addField(QStringLiteral("overloaded"), db::FieldType::Boolean);
    vtFiltres.open();
    vFiltres = new grid::DataGrid(filters);
    vFiltres->setObjectName(QStringLiteral("vFiltres"));
    grid::GridColumn over = column(QStringLiteral("overloaded"), QStringLiteral("Over"), 45);
    over.hint = QStringLiteral("Overloaded filter");
    vFiltres->setColumns({over, column(QStringLiteral("Name"), QStringLiteral("Filtres"), 320),
                          column(QStringLiteral("Type"), QStringLiteral("Type"), 60)});
    vFiltres->setDataSet(&vtFiltres);
    vFiltres->setReadOnly(true);
    vFiltres->setIncrementalSearch(true);
    fv->addWidget(vFiltres);
    BRefreshFilterList = new QPushButton(QStringLiteral("Actualiser la liste des filtres"), filters);
    BRefreshFilterList->setObjectName(QStringLiteral("BRefreshFilterList"));
    fv->addWidget(BRefreshFilterList, 0, Qt::AlignLeft);
    v->addWidget(filters, 1);

    auto* form = new QFormLayout;
    EFileName = new QLineEdit(page);
    EFileName->setObjectName(QStringLiteral("EFileName"));
    // The action puts a folder icon inside the line edit, at its right end, in place of a separate
    // button; its triggered signal is connected at the end of this method.
    QAction* browse = EFileName->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    form->addRow(QStringLiteral("Fichier à importer"), EFileName);
    auto* debug = new QHBoxLayout;
    ckDebug = new QCheckBox(QStringLiteral("Voir les messages de débogage"), page);
    ckDebug->setObjectName(QStringLiteral("ckDebug"));
    EDebugMaxLines = new QLineEdit(QStringLiteral("0"), page);
    EDebugMaxLines->setMaximumWidth(80);
    debug->addWidget(ckDebug);
    auto* debugMax = new QLabel(QStringLiteral("Max"), page);
    debugMax->setObjectName(QStringLiteral("lDebugMax"));
    debug->addWidget(debugMax);
    debug->addWidget(EDebugMaxLines);
    debug->addStretch(1);
    form->addRow(debug);
    ckActivateFilterOptions = new QCheckBox(QStringLiteral("Activer les options de filtres"), page);
    ckActivateFilterOptions->setObjectName(QStringLiteral("ckActivateFilterOptions"));
    form->addRow(ckActivateFilterOptions);
    v->addLayout(form);

    connect(BRefreshFilterList, &QPushButton::clicked, this,
            [this] { ShowFailures([this] { BRefreshFilterListClick(); }); });
    connect(browse, &QAction::triggered, this, &TFImportCatalogues::EFileNamePropertiesButtonClick);
    return page;
}

QWidget* TFImportCatalogues::buildProgress()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Ligne"), LLine = new QLabel(page));
    form->addRow(QStringLiteral("Durée"), LTime = new QLabel(page));
    form->addRow(QStringLiteral("État"), LStatus = new QLabel(page));
    form->addRow(QStringLiteral("Onglet"), LTab = new QLabel(page));
    LLine->setObjectName(QStringLiteral("LLine"));
    LTime->setObjectName(QStringLiteral("LTime"));
    LStatus->setObjectName(QStringLiteral("LStatus"));
    LTab->setObjectName(QStringLiteral("LTab"));
    v->addLayout(form);
    auto* row = new QHBoxLayout;
    pb = new QProgressBar(page);
    // A fixed range of 0 to 100, so progress has to be given here as a percentage, unlike the bars
    // of the validation page, which start without a known maximum.
    pb->setRange(0, 100);
    pb->setValue(0);
    BInterrupt = new QPushButton(QStringLiteral("Interrompre"), page);
    BInterrupt->setObjectName(QStringLiteral("BInterrupt"));
    row->addWidget(pb, 1);
    row->addWidget(BInterrupt);
    v->addLayout(row);
    mLog = new QPlainTextEdit(page);
    mLog->setReadOnly(true);
    // Without wrapping, each logged line stays on one visual line and long ones scroll sideways,
    // which keeps the messages aligned.
    mLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    v->addWidget(mLog, 1);
    connect(BInterrupt, &QPushButton::clicked, this, &TFImportCatalogues::BInterruptClick);
    return page;
}

// Stacks six framed grids in a scroll area, each over its own in-memory table. Works lead the
// page: a change of the current work calls followWork and a change of the current holder calls
// followHolder, so the lower grids can follow the selection.
QWidget* TFImportCatalogues::buildPreview()
{
    lcPreview = new QScrollArea(this);
    lcPreview->setWidgetResizable(true);
    auto* content = new QWidget(lcPreview);
    auto* v = new QVBoxLayout(content);
    // a grid in its box, the grid named, its box after it ("gb" + the grid's name)
    auto framed = [&](const char* name, const QString& caption, grid::DataGrid*& grid, db::MemTable& table,
                      std::vector<grid::GridColumn> columns, int height) {
        // Builds the box without a name because its name is composed from the grid's: for tvOeu
        // the box becomes gbtvOeu. Renaming a grid therefore renames its box as well.
        auto* box = group(caption, content);
        box->setObjectName(QStringLiteral("gb") + QLatin1String(name));
        auto* bv = new QVBoxLayout(box);
        // The grid parameter is a reference to the member pointer, so this assignment is what sets
        // tvOeu, tvAd and the others. The box is returned for the callers that need to show or
        // hide it later.
        grid = new grid::DataGrid(box);
        grid->setObjectName(QLatin1String(name));
        grid->setColumns(std::move(columns));
        grid->setDataSet(&table);
        grid->setMinimumHeight(height);
        bv->addWidget(grid);
        v->addWidget(box);
        return box;
    };
    // A throwaway set of tables, used only to declare the same fields in the member tables as in
    // the import's own. That keeps the field numbers equal, which the Oeu::importthis access below
    // depends on. It holds no rows and goes away when this method returns.
    CatalogueTables empty;
    empty.vOeu.declareFields(mtOeu);
    mtOeu.open();
    // Only importthis is editable, so the user can leave works out of the import but not alter
    // what was read.
    std::vector<grid::GridColumn> works{
        column(QStringLiteral("importthis"), QStringLiteral("☑ Imp"), 60, true),
        column(QStringLiteral("title"), QStringLiteral("Title"), 200),
        column(QStringLiteral("subtitle"), QStringLiteral("SubTitle"), 120),
        column(QStringLiteral("genre"), QStringLiteral("Genre"), 70),
    };
    for (const QString& code : WorkCodeFieldNames())
        works.push_back(column(code, QStringLiteral("WorkCode") + code.right(1), 150));
    // Field names are plain ASCII, but the captions carry accents, as in Interprète or Durée, so
    // they must be decoded as UTF-8; fromLatin1 would garble them. The columns made here keep the
    // default width of 90 and are read-only.
    for (const auto& [field, caption] :
         std::initializer_list<std::pair<const char*, const char*>>{{"regdate", "RegDate"},
                                                                    {"film", "Film"},
                                                                    {"notes", "Notes"},
                                                                    {"interprete", "Interprète"},
                                                                    {"duration", "Durée"},
                                                                    {"album", "Album"},
                                                                    {"territoire", "Territoire"},
                                                                    {"cotage", "Cotage"},
                                                                    {"datecontrat", "Date contrat"},
                                                                    {"contratarrangeurdetail", "Arrangeur"},
                                                                    {"lyrics", "Paroles"},
                                                                    {"ackresult", "Résultat"},
                                                                    {"wdebugstr1", "Debug"},
                                                                    {"score", "Score"}})
        works.push_back(column(QString::fromLatin1(field), QString::fromUtf8(caption)));
    works.push_back(column(QStringLiteral("Onglet"), QStringLiteral("Onglet"), 100));
    framed("tvOeu", QStringLiteral("Oeuvres"), tvOeu, mtOeu, works, 220);
    // Ties a gray style to KeepByScore being false. The field has no column of its own, so the
    // style is how the user sees it in this grid.
    tvOeu->setStyleRules(
        {grid::StyleRule{QStringLiteral("KeepByScore"), false, grid::CellStyle{{}, Qt::gray, false, true, false}, {}}});
    // Mouse events over a header go to its viewport, not to the QHeaderView itself, so the filter
    // has to be installed there for this form's eventFilter to receive them.
    tvOeu->view()->header()->viewport()->installEventFilter(this);

    // The holders in works, with what the holders table says of each.
    for (const char* f : {"id", "idad", "role"})
        mtAd.addField(QString::fromLatin1(f),
                      f == std::string_view("role") ? db::FieldType::String : db::FieldType::Integer);
    // mtAd is declared by hand because it joins two sources and so matches no single table of the
    // import. The names given here have to be repeated exactly in the column list below.
    for (const char* f : {"name", "lastname", "firstname", "aka", "shcode1", "shcode2", "societede", "societedr"})
        mtAd.addField(QString::fromLatin1(f), db::FieldType::String);
    mtAd.addField(QStringLiteral("isunknown"), db::FieldType::Boolean);
    mtAd.addField(QStringLiteral("controlled"), db::FieldType::Boolean);
    mtAd.addField(QStringLiteral("iscopubmanager"), db::FieldType::Boolean);
    for (const char* f : {"chain", "DirtyChain", "DirtyChain2", "soused_chain", "sync_chain"})
        mtAd.addField(QString::fromLatin1(f), db::FieldType::String);
    // The shares are stored as floating-point numbers and get their percentage form only from the
    // columns, through percent().
    for (const char* f : {"perfowned", "mechowned", "syncowned", "qpdepsacem", "qpdrmsacem", "qpphonosacem"})
        mtAd.addField(QString::fromLatin1(f), db::FieldType::Float);
    mtAd.addField(QStringLiteral("soused_copub"), db::FieldType::Boolean);
    mtAd.addField(QStringLiteral("sync_copub"), db::FieldType::Boolean);
    mtAd.open();
    // The box is kept in liActeurs so that it can be handled as a whole later. The fields id and
    // idad are declared above but have no column here, since they identify rows rather than inform
    // the user.
    liActeurs = framed("tvAd", QStringLiteral("Ayants droit"), tvAd, mtAd,
                       {column(QStringLiteral("role"), QStringLiteral("Rôle"), 45),
                        column(QStringLiteral("name"), QStringLiteral("Name"), 180),
                        column(QStringLiteral("lastname"), QStringLiteral("lastname"), 110),
                        column(QStringLiteral("firstname"), QStringLiteral("firstname"), 90),
                        column(QStringLiteral("aka"), QStringLiteral("aka"), 80),
                        column(QStringLiteral("societede"), QStringLiteral("Société DE"), 75),
                        column(QStringLiteral("societedr"), QStringLiteral("Société DR"), 75),
                        column(QStringLiteral("shcode1"), QStringLiteral("code1"), 100),
                        column(QStringLiteral("shcode2"), QStringLiteral("code2"), 100),
                        column(QStringLiteral("isunknown"), QStringLiteral("IsUnknown"), 70),
                        column(QStringLiteral("controlled"), QStringLiteral("Contrôlé"), 60),
                        column(QStringLiteral("iscopubmanager"), QStringLiteral("Gérant coéd."), 70),
                        column(QStringLiteral("chain"), QStringLiteral("Chaîne"), 50),
                        column(QStringLiteral("DirtyChain"), QStringLiteral("DirtyChain"), 80),
                        column(QStringLiteral("DirtyChain2"), QStringLiteral("DirtyChain2"), 80),
                        percent(QStringLiteral("perfowned"), QStringLiteral("Perf Owned")),
                        percent(QStringLiteral("mechowned"), QStringLiteral("Mech Owned")),
                        percent(QStringLiteral("syncowned"), QStringLiteral("Sync Owned")),
                        percent(QStringLiteral("qpdepsacem"), QStringLiteral("DEP Sacem")),
                        percent(QStringLiteral("qpdrmsacem"), QStringLiteral("DRM Sacem")),
                        percent(QStringLiteral("qpphonosacem"), QStringLiteral("PHONO Sacem")),
                        column(QStringLiteral("soused_chain"), QStringLiteral("Chaîne sous-éd."), 80),
                        column(QStringLiteral("sync_chain"), QStringLiteral("Chaîne synchro"), 80),
                        column(QStringLiteral("soused_copub"), QStringLiteral("Coéd. sous-éd."), 70),
                        column(QStringLiteral("sync_copub"), QStringLiteral("Coéd. synchro"), 70)},
                       200);
    // Makes the whole grid read-only, as is done for the other detail grids. tvOeu does not get
    // this call, because its importthis boxes must stay clickable.
    tvAd->setReadOnly(true);
    // The two columns are created but hidden, which lets the constructor turn them on by field
    // name without rebuilding the grid.
    tvAd->setColumnVisible(QStringLiteral("DirtyChain"), false);
    tvAd->setColumnVisible(QStringLiteral("DirtyChain2"), false);

    empty.vAdInTerr.declareFields(mtAdInTerr);
    mtAdInTerr.open();
    framed("tvAdInTerr", QStringLiteral("Parts perçues par territoire"), tvAdInTerr, mtAdInTerr,
           {column(QStringLiteral("tisn"), QStringLiteral("TIS"), 60),
            percent(QStringLiteral("perfcoll"), QStringLiteral("Perf Coll")),
            percent(QStringLiteral("mechcoll"), QStringLiteral("Mech Coll")),
            percent(QStringLiteral("synccoll"), QStringLiteral("Sync Coll"))},
           90);
    tvAdInTerr->setReadOnly(true);
    empty.vPhono.declareFields(mtPhono);
    mtPhono.open();
    framed("tvPhono", QStringLiteral("Phonogrammes"), tvPhono, mtPhono,
           {column(QStringLiteral("isrc"), QStringLiteral("ISRC"), 110),
            column(QStringLiteral("versiontitle"), QStringLiteral("Titre version"), 180),
            column(QStringLiteral("albumref"), QStringLiteral("Réf. album"), 90),
            column(QStringLiteral("albumtitle"), QStringLiteral("Album"), 150),
            column(QStringLiteral("numpiste"), QStringLiteral("Piste"), 45),
            column(QStringLiteral("duree"), QStringLiteral("Durée"), 55),
            column(QStringLiteral("anneefix"), QStringLiteral("Année"), 55),
            column(QStringLiteral("label"), QStringLiteral("Label"), 100),
            column(QStringLiteral("interprete"), QStringLiteral("Interprète"), 120),
            column(QStringLiteral("codetempo"), QStringLiteral("Tempo"), 60),
            column(QStringLiteral("releasedate"), QStringLiteral("Sortie"), 80)},
           90);
    tvPhono->setReadOnly(true);
    empty.vMessages.declareFields(mtMessages);
    mtMessages.open();
    liMessages = framed("tvMessages", QStringLiteral("Messages"), tvMessages, mtMessages,
                        {column(QStringLiteral("detaildate"), QStringLiteral("Date"), 80),
                         column(QStringLiteral("result"), QStringLiteral("Résultat"), 80),
                         column(QStringLiteral("code"), QStringLiteral("Code"), 80),
                         column(QStringLiteral("message"), QStringLiteral("Message"), 400)},
                        90);
    tvMessages->setReadOnly(true);
    empty.vAdChains.declareFields(mtAdChains);
    mtAdChains.open();
    liDirtyChains = framed("tvAdChains", QStringLiteral("Chaînes (clés)"), tvAdChains, mtAdChains,
                           {column(QStringLiteral("DirtyChain"), QStringLiteral("DirtyChain"), 120),
                            column(QStringLiteral("DirtyChain2"), QStringLiteral("DirtyChain2"), 120)},
                           80);
    tvAdChains->setReadOnly(true);
    // The frame and its grid are built in every case and only hidden, so code that fills
    // mtAdChains or detaches the grid needs no special case.
    liDirtyChains->hide();
    v->addStretch(1);
    // QScrollArea requires the widget's layout to be in place before setWidget, which is why this
    // comes last. The scroll area then owns the content, and setWidgetResizable lets the content
    // grow with the page.
    lcPreview->setWidget(content);

    connect(&mtOeu, &db::DataSet::currentRowChanged, this, [this] { followWork(); });
    connect(&mtAd, &db::DataSet::currentRowChanged, this, [this] { followHolder(); });
    // The works the user leaves out of the import.
    connect(&mtOeu, &db::DataSet::rowUpdated, this, [this](int row) {
        // Copies the tick to the row of the same number in the import's table, so both tables must
        // keep the same row order: row 4 here is row 4 there. The check drops an index with no
        // counterpart, such as row 4 when tables.vOeu holds three rows. Only importthis is copied;
        // no other edit goes back.
        if (row >= 0 && row < tables.vOeu.rowCount())
            tables.vOeu.set(row, Oeu::importthis, mtOeu.valueAt(row, Oeu::importthis));
    });
    return lcPreview;
}

QWidget* TFImportCatalogues::buildValidationOptions()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);

    auto* codes = group(QStringLiteral("Association des oeuvres et des codes"), page, "gbCodes");
    auto* cv = new QVBoxLayout(codes);
    auto* cf = new QFormLayout;
    CBSociete = new grid::LookupCombo(codes);
    CBSociete->setObjectName(QStringLiteral("CBSociete"));
    cf->addRow(QStringLiteral("Société"), CBSociete);
    auto* tiers = new QHBoxLayout;
    CBTiers = new grid::LookupCombo(codes);
    CBTiers->setObjectName(QStringLiteral("CBTiers"));
    bRefreshTiers = new QToolButton(codes);
    bRefreshTiers->setObjectName(QStringLiteral("bRefreshTiers"));
    bRefreshTiers->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    bRefreshTiers->setToolTip(QStringLiteral("Actualiser la liste des tiers"));
    tiers->addWidget(CBTiers, 1);
    tiers->addWidget(bRefreshTiers);
    auto* tiersLabel = new QLabel(QStringLiteral("Tiers"), codes);
    tiersLabel->setObjectName(QStringLiteral("lblCBTiers"));
    cf->addRow(tiersLabel, tiers);
    cv->addLayout(cf);
    auto* note =
        new QLabel(QStringLiteral("Ne changez que si vous êtes sûr(e) du type de code fourni par le tiers"), codes);
    note->setObjectName(QStringLiteral("lCodeTypeNote"));
    note->setWordWrap(true);
    cv->addWidget(note);
    auto* force = group(QStringLiteral("Forcer le type de code pour les œuvres"), codes, "gbForceCodeTypes");
    auto* fg = new QGridLayout(force);
    // Nine rows laid out three by three: i = 5 lands in grid row 1, column 2, is labelled Code 6
    // and holds lcbWorkCode6. Label and combo share a small widget kept in liWorkCode, so one
    // hide() or show() acts on both. The rows start hidden, and openLookups gives the combos their
    // list later.
    for (int i = 0; i < 9; ++i) {
        auto* row = new QWidget(force);
        auto* rh = new QHBoxLayout(row);
        rh->setContentsMargins(0, 0, 0, 0);
        rh->addWidget(new QLabel(QStringLiteral("Code %1").arg(i + 1), row));
        lcbWorkCode[size_t(i)] = new grid::LookupCombo(row);
        lcbWorkCode[size_t(i)]->setObjectName(QStringLiteral("lcbWorkCode%1").arg(i + 1));
        rh->addWidget(lcbWorkCode[size_t(i)], 1);
        liWorkCode[size_t(i)] = row;
        fg->addWidget(row, i / 3, i % 3);
        row->hide();
    }
    lgForceWorkCodeTypesButton0 = new QToolButton(force);
    lgForceWorkCodeTypesButton0->setObjectName(QStringLiteral("lgForceWorkCodeTypesButton0"));
    lgForceWorkCodeTypesButton0->setText(QStringLiteral("●"));
    lgForceWorkCodeTypesButton0->setToolTip(QStringLiteral("Permettre de changer tous les types de code"));
    // Column 3 lies just right of the three columns filled by i % 3, so the button does not
    // overlap a row.
    fg->addWidget(lgForceWorkCodeTypesButton0, 0, 3);
    cv->addWidget(force);
    v->addWidget(codes);

    auto* groupBox = group(QStringLiteral("Placer les oeuvres dans un groupe"), page, "gbGroup");
    auto* gf = new QFormLayout(groupBox);
    ckOnlyNewWorksAddedToGroup = new QCheckBox(QStringLiteral("Seulement les nouvelles oeuvres"), groupBox);
    ckOnlyNewWorksAddedToGroup->setObjectName(QStringLiteral("ckOnlyNewWorksAddedToGroup"));
    ckOnlyNewWorksAddedToGroup->setChecked(true);
    gf->addRow(ckOnlyNewWorksAddedToGroup);
    EGroupName = new QLineEdit(groupBox);
    EGroupName->setObjectName(QStringLiteral("EGroupName"));
    EGroupName->setToolTip(
        QStringLiteral("Nom du groupe à créer. Si vous laissez vide, Vesk choisira lui-même un nom approprié"));
    gf->addRow(QStringLiteral("Nom"), EGroupName);
    ETypeGroupe = new grid::LookupCombo(groupBox);
    ETypeGroupe->setObjectName(QStringLiteral("ETypeGroupe"));
    gf->addRow(QStringLiteral("Type"), ETypeGroupe);
    v->addWidget(groupBox);

    auto* tagBox = group(QStringLiteral("Ajouter un tag aux oeuvres"), page, "gbTag");
    auto* tf = new QFormLayout(tagBox);
    ckAddTagToNewWorksOnly = new QCheckBox(QStringLiteral("Seulement aux nouvelles oeuvres"), tagBox);
    ckAddTagToNewWorksOnly->setObjectName(QStringLiteral("ckAddTagToNewWorksOnly"));
    ckAddTagToNewWorksOnly->setChecked(true);
    tf->addRow(ckAddTagToNewWorksOnly);
    ETag = new QComboBox(tagBox);
    ETag->setObjectName(QStringLiteral("ETag"));
    // Lets the user type a tag that is not listed yet. It also creates the line edit: before this
    // call lineEdit() is null, and the connection made further down would fail.
    ETag->setEditable(true);
    // Stops Qt from adding the typed text to the list on Enter, leaving
    // ETagPropertiesNewLookupDisplayText as the one place that handles a new name.
    ETag->setInsertPolicy(QComboBox::NoInsert);
    tf->addRow(QStringLiteral("Nom"), ETag);
    v->addWidget(tagBox);

    BChooseKeepFields = new QPushButton(QStringLiteral("Choisir les champs à conserver"), page);
    BChooseKeepFields->setObjectName(QStringLiteral("BChooseKeepFields"));
    // The button acts as a switch: it stays down while the fields are shown, and its toggled
    // signal, rather than clicked, drives BChooseKeepFieldsClick. The grid it controls starts
    // hidden to match the raised button.
    BChooseKeepFields->setCheckable(true);
    v->addWidget(BChooseKeepFields, 0, Qt::AlignLeft);
    vgKeepFields = new grid::VerticalGrid(page);
    vgKeepFields->hide();
    v->addWidget(vgKeepFields, 1);
    v->addStretch(0);

    connect(bRefreshTiers, &QToolButton::clicked, this, [this] {
        ShowFailures([this] {
            // The key is saved before the reload and set again after it, so refreshing the list
            // does not lose the third party already chosen.
            const QVariant chosen = CBTiers->keyValue();
            qThirdParty.refresh();
            CBTiers->setKeyValue(chosen);
        });
    });
    connect(lgForceWorkCodeTypesButton0, &QToolButton::clicked, this,
            &TFImportCatalogues::lgForceWorkCodeTypesButton0Click);
    connect(BChooseKeepFields, &QPushButton::toggled, this, &TFImportCatalogues::BChooseKeepFieldsClick);
    // editingFinished comes on Enter and also when the field loses focus, so the handler runs for
    // existing or empty names as well as for new ones and must cope with each.
    connect(ETag->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { ShowFailures([this] { ETagPropertiesNewLookupDisplayText(ETag->currentText()); }); });
    connect(vgKeepFields, &grid::VerticalGrid::valueChanged, this, [this](const QString& name, const QVariant& value) {
        // The grid names each row by the field's numeric id written as text. The first field with
        // that id wins, works before shareholders, so an id must not occur in both lists: the
        // shareholder's field would never be reached. A name that is not a number reads as 0.
        const int id = name.toInt();
        for (CatLevel level : {CatLevel::Work, CatLevel::Shareholder})
            for (const auto& f : layout.list(level))
                if (f->fKeepFieldID == id) {
                    f->fKeepMe = value.toBool();
                    return;
                }
    });
    return page;
}

QWidget* TFImportCatalogues::buildMatchingOptions()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* strategy = group(QStringLiteral("Stratégie de correspondance d'oeuvres"), page, "gbStrategy");
    auto* sf = new QFormLayout(strategy);
    // The order of the items has to match the ts constants, since
    // cbWorksStrategyUseTitlePropertiesChange compares them with the raw index.
    cbWorksStrategyUseTitle =
        itemBox({QStringLiteral("Oui, avec toutes les oeuvres"), QStringLiteral("Oui, avec les oeuvres de la société"),
                 QStringLiteral("Oui, avec les oeuvres du groupe"),
                 QStringLiteral("Oui, avec les oeuvres portant le tag"), QStringLiteral("Non")},
                strategy);
    cbWorksStrategyUseTitle->setObjectName(QStringLiteral("cbWorksStrategyUseTitle"));
    sf->addRow(QStringLiteral("Chercher une correspondance sur le titre"), cbWorksStrategyUseTitle);
    auto labelled = [&](const char* name, const QString& caption, grid::LookupCombo*& box, QWidget*& row) {
        // Label and combo are put in one widget, stored in the liStrategy pointer passed in, so
        // that hiding it removes the whole line. Added without a separate label, the widget takes
        // the full width of the form.
        row = new QWidget(strategy);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(caption, row);
        label->setObjectName(QLatin1String(name));
        h->addWidget(label);
        box = new grid::LookupCombo(row);
        h->addWidget(box, 1);
        sf->addRow(row);
    };
    labelled("lStrategySociete", QStringLiteral("Société"), cbWorksStrategySocietes, liStrategySociete);
    labelled("lStrategyGroupe", QStringLiteral("Groupe"), cbWorksStrategyGroups, liStrategyGroupe);
    labelled("lStrategyTag", QStringLiteral("Tag"), cbWorksStrategyTags, liStrategyTag);
    ckIgnoreCase = new QCheckBox(QStringLiteral("Ignorer majuscules/minuscules"), strategy);
    ckIgnoreCase->setObjectName(QStringLiteral("ckIgnoreCase"));
    sf->addRow(ckIgnoreCase);
    cbWorksStrategyManualMatch = itemBox(
        {QStringLiteral("Toujours"), QStringLiteral("Seulement si correspondance de titre"), QStringLiteral("Jamais")},
        strategy);
    cbWorksStrategyManualMatch->setObjectName(QStringLiteral("cbWorksStrategyManualMatch"));
    sf->addRow(QStringLiteral("Correspondances manuelles"), cbWorksStrategyManualMatch);
    v->addWidget(strategy);

    auto* found = group(QStringLiteral("En cas de correspondance trouvée"), page, "gbFound");
    auto* ff = new QFormLayout(found);
    cbUpdateWorks = itemBox({QStringLiteral("Ne pas mettre à jour les oeuvres identifiées"),
                             QStringLiteral("Remplir seulement les champs vides"),
                             QStringLiteral("Écraser les données pré-existantes")},
                            found);
    cbUpdateWorks->setObjectName(QStringLiteral("cbUpdateWorks"));
    ff->addRow(QStringLiteral("Oeuvres"), cbUpdateWorks);
    cbUpdateAD = itemBox({QStringLiteral("Ne pas toucher aux ayants droit"),
                          QStringLiteral("Remplacer les données venant de ce fournisseur"),
                          QStringLiteral("Remplacer toutes les données copyright"),
                          QStringLiteral("Ajouter si l'oeuvre n'a pas encore d'ayant droit")},
                         found);
    cbUpdateAD->setObjectName(QStringLiteral("cbUpdateAD"));
    ff->addRow(QStringLiteral("Ayants droit"), cbUpdateAD);
    v->addWidget(found);

    auto* notFound = group(QStringLiteral("Si aucune correspondance n'a été trouvée"), page, "gbNotFound");
    auto* nv = new QVBoxLayout(notFound);
    ckDontCreateNewWorks = new QCheckBox(QStringLiteral("Ne PAS créer les nouvelles œuvres"), notFound);
    ckDontCreateNewWorks->setObjectName(QStringLiteral("ckDontCreateNewWorks"));
    nv->addWidget(ckDontCreateNewWorks);
    v->addWidget(notFound);
    v->addStretch(1);
    // Connected last, when the rows and the boxes that the handler touches all exist; clearing the
    // selection in itemBox happened earlier and so did not call it. The index sent by the signal
    // is dropped, and the handler reads it from the box.
    connect(cbWorksStrategyUseTitle, &QComboBox::currentIndexChanged, this,
            &TFImportCatalogues::cbWorksStrategyUseTitlePropertiesChange);
    return page;
}

QWidget* TFImportCatalogues::buildTerrAndShares()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* terr = group(QStringLiteral("Territoires"), page, "gbTerritories");
    auto* tv = new QVBoxLayout(terr);
    ckIgnoreTerritories = new QCheckBox(QStringLiteral("Ignorer les territoires"), terr);
    ckIgnoreTerritories->setObjectName(QStringLiteral("ckIgnoreTerritories"));
    tv->addWidget(ckIgnoreTerritories);
    v->addWidget(terr);

    // One table feeds every share combo, so the fields offered are the same in each and have to be
    // filled only once. It is opened empty here, because which fields a file provides is not known
    // while the pages are built.
    vtAvailCopFields.addField(QStringLiteral("name"), db::FieldType::String, 20);
    vtAvailCopFields.addField(QStringLiteral("key"), db::FieldType::Integer);
    vtAvailCopFields.open();
    const auto& targets = ShareTargets();
    // shareBoxes and shareLabels run parallel to ShareTargets: index i means the same share in all
    // three, and the two arrays must be at least as long as that list. The raw caption is only a
    // first text, replaced by its translation in plsController1LanguageChanged.
    for (size_t i = 0; i < targets.size(); ++i) {
        shareBoxes[i] = new grid::LookupCombo(page);
        shareBoxes[i]->setObjectName(QString::fromLatin1(targets[i].box));
        shareBoxes[i]->setSource(&vtAvailCopFields, QStringLiteral("key"), {QStringLiteral("name")});
        shareLabels[i] = new QLabel(QString::fromLatin1(targets[i].caption), page);
    }
    // Finds a target by the name of its box, comparing the text and not the pointers. An unknown
    // name gives 0, the index of the first target, so the names used below must be spelled exactly
    // as in ShareTargets.
    auto index = [&](const char* box) {
        for (size_t i = 0; i < targets.size(); ++i)
            if (qstrcmp(targets[i].box, box) == 0)
                return i;
        return size_t(0);
    };
    auto* shares = group(QStringLiteral("Clés de partage"), page, "gbShares");
    auto* sv = new QVBoxLayout(shares);
    auto* local = group(QStringLiteral("Locales"), shares, "gbLocalShares");
    auto* lf = new QFormLayout(local);
    // Boxes and labels were created on the page itself; adding them to a group's layout moves them
    // under that group. Each target must therefore be placed once, here, in the grid or in the
    // last form.
    for (const char* box : {"cbdepsacem", "cbdrmsacem", "cbphonosacem"})
        lf->addRow(shareLabels[index(box)], shareBoxes[index(box)]);
    sv->addWidget(local);
    auto* intl = group(QStringLiteral("Internationales"), shares, "gbIntlShares");
    auto* ig = new QGridLayout(intl);
    const std::pair<const char*, const char*> rows[] = {
        {"cbperfowned", "cbperfcoll"}, {"cbmechowned", "cbmechcoll"}, {"cbsyncowned", "cbsynccoll"}};
    // Each line pairs the owned share with the collected one: for r = 1, cbmechowned fills columns
    // 0 and 1 and cbmechcoll columns 2 and 3.
    for (int r = 0; r < 3; ++r) {
        ig->addWidget(shareLabels[index(rows[r].first)], r, 0);
        ig->addWidget(shareBoxes[index(rows[r].first)], r, 1);
        ig->addWidget(shareLabels[index(rows[r].second)], r, 2);
        ig->addWidget(shareBoxes[index(rows[r].second)], r, 3);
    }
    sv->addWidget(intl);
    auto* special = new QFormLayout;
    special->addRow(shareLabels[index("cbspecialsplit")], shareBoxes[index("cbspecialsplit")]);
    sv->addLayout(special);
    v->addWidget(shares);
    v->addStretch(1);
    return page;
}

QWidget* TFImportCatalogues::buildValidationProgress()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    LTransferToServer = new QLabel(QStringLiteral("Transfert des données au serveur, merci de patienter..."), page);
    LTransferToServer->setObjectName(QStringLiteral("LTransferToServer"));
    v->addWidget(LTransferToServer);
    auto* form = new QFormLayout;
    auto bar = [&](const QString& caption) {
        auto* b = new QProgressBar(page);
        // With minimum and maximum both 0, QProgressBar shows a moving busy sign instead of a
        // percentage. That suits the time before the number of rows is known; giving the bar a
        // real maximum turns it into a normal one.
        b->setRange(0, 0);
        b->setValue(0);
        form->addRow(caption, b);
        return b;
    };
    pbOeu = bar(QStringLiteral("Ajout des oeuvres"));
    pbOeu->setObjectName(QStringLiteral("pbOeu"));
    pbAd = bar(QStringLiteral("Ajout des ayants droit"));
    pbAd->setObjectName(QStringLiteral("pbAd"));
    pbAdInOeu = bar(QStringLiteral("Ayants droit dans les oeuvres"));
    pbAdInOeu->setObjectName(QStringLiteral("pbAdInOeu"));
    pbPhono = bar(QStringLiteral("Phonogrammes"));
    pbPhono->setObjectName(QStringLiteral("pbPhono"));
    pbMessages = bar(QStringLiteral("Messages"));
    pbMessages->setObjectName(QStringLiteral("pbMessages"));
    v->addLayout(form);
    BInterruptValidation = new QPushButton(QStringLiteral("Interrompre la validation"), page);
    BInterruptValidation->setObjectName(QStringLiteral("BInterruptValidation"));
    v->addWidget(BInterruptValidation, 0, Qt::AlignLeft);
    v->addStretch(1);
    connect(BInterruptValidation, &QPushButton::clicked, this, &TFImportCatalogues::BInterruptValidationClick);
    return page;
}

QWidget* TFImportCatalogues::buildFinished()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    lFinished = new QLabel(QStringLiteral("Import terminé\nLes oeuvres ont été ajoutées"), page);
    lFinished->setObjectName(QStringLiteral("lFinished"));
    v->addWidget(lFinished);
    // A starting text that keeps the label's place until the real duration is written into it.
    lTimeValidation = new QLabel(QStringLiteral("00:00:00"), page);
    lTimeValidation->setObjectName(QStringLiteral("lTimeValidation"));
    v->addWidget(lTimeValidation);
    mValidationErrors = new QPlainTextEdit(page);
    mValidationErrors->setReadOnly(true);
    v->addWidget(mValidationErrors, 1);
    return page;
}

// Shows only the row the chosen strategy needs and disables the manual match and case options when
// titles are not used. Hidden or disabled boxes keep their values, so code that reads the options
// has to look at the strategy first.
void TFImportCatalogues::cbWorksStrategyUseTitlePropertiesChange()
{
    const int strategy = cbWorksStrategyUseTitle->currentIndex();
    liStrategySociete->setVisible(strategy == tsCompanyWorks);
    liStrategyGroupe->setVisible(strategy == tsGroupWorks);
    liStrategyTag->setVisible(strategy == tsTaggedWorks);
    cbWorksStrategyManualMatch->setEnabled(strategy != tsNoTitleMatch);
    ckIgnoreCase->setEnabled(strategy != tsNoTitleMatch);
}

void TFImportCatalogues::plsController1LanguageChanged()
{
    const QString language = i18n::Translations::instance().language();
    const auto& targets = ShareTargets();
    // Translates from the caption in ShareTargets, not from the label's present text. That caption
    // is the key, so after any number of switches the lookup still starts from the same word.
    for (size_t i = 0; i < targets.size(); ++i)
        shareLabels[i]->setText(GetTranslation(language, QStringLiteral("TypeOfRights_Copyright"),
                                               QString::fromLatin1(targets[i].caption)));
    // The list of share fields also holds text in the interface language, but it is rebuilt only
    // once there is a preview. The constructor calls this method too, before any file has been
    // read.
    if (m_previewReady)
        FillAvailableShareFields();
}

// Counterpart of savePlacement: the key path and value names must stay the same in both. With an
// empty RegistryPrefix, or a key that does not open, the window keeps its natural size and the
// file name stays empty.
void TFImportCatalogues::restorePlacement()
{
    if (RegistryPrefix.isEmpty())
        return;
    if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\ImportCatalogues"))) {
        // A missing or unreadable value converts to 0, so a first run gives 0 by 0 and falls back
        // to 1000 by 700. One bad value is enough: a stored width of 1200 with no height also
        // gives the default, never a window without height.
        const int w = s->value(QStringLiteral("Width")).toInt(), h = s->value(QStringLiteral("Height")).toInt();
        if (w > 0 && h > 0)
            resize(w, h);
        else
            resize(1000, 700);
        EFileName->setText(s->value(QStringLiteral("EFileName_Text")).toString());
    }
}

void TFImportCatalogues::savePlacement()
{
    if (RegistryPrefix.isEmpty())
        return;
    // Does nothing when the key cannot be opened, so failing to store the placement does not stop
    // the caller. The file name is saved with the size, so the next import starts from the last
    // file used.
    if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\ImportCatalogues"))) {
        s->setValue(QStringLiteral("Width"), width());
        s->setValue(QStringLiteral("Height"), height());
        s->setValue(QStringLiteral("Left"), x());
        s->setValue(QStringLiteral("Top"), y());
        s->setValue(QStringLiteral("EFileName_Text"), EFileName->text());
    }
}

// Ties class names to functions that create the forms, so a form is built only when it is asked
// for by name. The names are lookup keys and must stay as they are for existing callers. The forms
// are created without a parent; this one frees itself on closing through WA_DeleteOnClose.
void RegisterCatalogueImport()
{
    RegisterFormClass(QStringLiteral("TFImportCatalogues"), [] { return new TFImportCatalogues; });
    RegisterFormClass(QStringLiteral("TFImportContratsGeneraux"), [] { return new TFImportContratsGeneraux; });
    RegisterGeneralContracts();
}

} // namespace vesk
