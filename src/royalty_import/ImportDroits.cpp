/*
 * Runs the import of royalty statements as a wizard whose pages share one run object: the user
 * picks a provider, a filter and files, sets options, watches the reading, checks a report and
 * then validates. The run holds the real lists of files and sheets, and the in-memory tables
 * behind the grids are copies rebuilt from it after a change. Next drives the forward steps and
 * blocks until the step ends, while events are pumped so that the window repaints and can be asked
 * to stop. Reading must succeed before validation is offered, and a validated run cannot be
 * validated again from the report. Each change of page goes through one routine that sets the
 * texts and the state of the buttons from the page and the run flags.
 */
#include "ImportDroits.h"

#include "lists/GlobalResourceStrings.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/ImageList.h"
#include "shell/DataModule.h"
#include "shell/FailureMessage.h"
#include "shell/FormLanguage.h"
#include "shell/Prompter.h"
#include "shell/Ravav32.h"
#include "shell/Utils_Registry.h"
#include "shell/WaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

VESK_RESOURCESTRING(ImportDroits, Err_MustChooseFilter, "Vous devez choisir un filtre");
VESK_RESOURCESTRING(ImportDroits, Err_EmptyFileName, "Vous devez choisir un fichier à importer");
VESK_RESOURCESTRING(ImportDroits, Err_MustChooseProvider, "Vous devez choisir un fournisseur");
VESK_RESOURCESTRING(ImportDroits, Page_SelectionTitle, "Sélection du fournisseur, du fichier et du filtre");
VESK_RESOURCESTRING(ImportDroits, Page_SelectionText,
                    "Choisissez le fournisseur, le filtre qui décrit ses relevés et les fichiers à importer");
VESK_RESOURCESTRING(ImportDroits, Page_OptionsTitle, "Options");
// The %s is filled by format() with the text as typed, so the user sees exactly what readOptions
// could not convert.
VESK_RESOURCESTRING(ImportDroits, Err_CounterValueNotAnAmount, "Contre valeur : « %s » n'est pas un montant");
VESK_RESOURCESTRING(ImportDroits, Err_RightsDateNotADate, "Date des droits : « %s » n'est pas une date");
VESK_RESOURCESTRING(ImportDroits, Page_OptionsText, "Choisissez les options de l'import");
VESK_RESOURCESTRING(ImportDroits, Page_ProgressTitle, "Import en cours");
VESK_RESOURCESTRING(ImportDroits, Page_ProgressText, "Les données sont en cours de lecture, merci de patienter.");
VESK_RESOURCESTRING(ImportDroits, Page_ReportTitle, "Compte rendu");
VESK_RESOURCESTRING(ImportDroits, Page_ReportText,
                    "Double-cliquez sur une ligne pour voir le détail des droits du fichier/onglet choisi. Cliquez "
                    "sur \"Suivant\" pour valider les imports.");
VESK_RESOURCESTRING(ImportDroits, Page_FinishedTitle, "Import terminé");
VESK_RESOURCESTRING(ImportDroits, Page_FinishedText, "Vous pouvez maintenant fermer cet assistant");
VESK_RESOURCESTRING(ImportDroits, Page_PreviewTitle, "Aperçu de l'import");
VESK_RESOURCESTRING(ImportDroits, Msg_ImportFailedTitle, "L'import a échoué");
VESK_RESOURCESTRING(ImportDroits, Msg_ImportFailed, "L'import a échoué : %s");
VESK_RESOURCESTRING(ImportDroits, Msg_ImportFailedNoReason, "L'import a échoué ; le journal en dit plus.");
// Two placeholders, filled in order by validate(): the count of stored lines, then the amount
// followed by the currency. A translation has to keep both in that order.
VESK_RESOURCESTRING(ImportDroits, Msg_ImportCounts,
                    "Import terminé : %s ligne(s) de droits, pour un montant de %s. Vous pouvez maintenant fermer "
                    "cet assistant");
VESK_RESOURCESTRING(ImportDroits, Cap_ImportDroits, "Import des droits");
// Kept for the key table; shown by no window yet.
VESK_RESOURCESTRING(ImportDroits, Ask_ReallyImportPeriod500, "Voulez-vous vraiment importer dans la période 500 ?");
VESK_RESOURCESTRING(ImportDroits, Err_UnknownFileName, "Nom de fichier inconnu");
VESK_RESOURCESTRING(ImportDroits, Msg_CachingWorksMatches, "Mise en cache des correspondances d'œuvres...");
VESK_RESOURCESTRING(ImportDroits, Msg_FilterIsCompatible, "Le filtre est compatible");
VESK_RESOURCESTRING(ImportDroits, Msg_LoadingData, "Chargement des données...");
VESK_RESOURCESTRING(ImportDroits, Msg_PreimportDone, "Pré-import terminé");
VESK_RESOURCESTRING(ImportDroits, Msg_TransferringToServer, "Transfert vers le serveur...");

namespace {

// Texts of one page, held as pointers to the resource strings so that the text is looked up when
// the page is shown. A null description means that the page takes m_previewDescription instead.
struct PageText {
    const i18n::ResourceString* title;
    const i18n::ResourceString* description;
};
// Indexed directly by Page in pageChanged, so the rows must stay in the order of that enum, which
// is also the order in which buildWindow adds the pages to the stack. A page inserted in one place
// and not in the others would show the texts of its neighbour.
const PageText PageTexts[] = {
    {&Page_SelectionTitle, &Page_SelectionText}, {&Page_OptionsTitle, &Page_OptionsText},
    {&Page_ProgressTitle, &Page_ProgressText},   {&Page_ReportTitle, &Page_ReportText},
    {&Page_FinishedTitle, &Page_FinishedText},   {&Page_PreviewTitle, nullptr},
};

// Builds a read-only column. A column made with visible = false is still declared to the grid, it
// just does not show.
grid::GridColumn column(const QString& field, const QString& caption, int width = 100, bool visible = true)
{
    grid::GridColumn c = grid::ReadOnlyColumn(field, caption, width);
    c.visible = visible;
    return c;
}

// Takes the column by value and returns it changed, so it can be wrapped around column() inside an
// initializer list. 1234.5 is then shown with two decimals.
grid::GridColumn amount(grid::GridColumn c)
{
    c.format = grid::DisplayFormat::number(2);
    return c;
}

// An unset date goes into the table as a null rather than as an invalid QDate, so the cell counts
// as empty.
QVariant orNull(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

// Drops the milliseconds, then splits the seconds: 3 725 900 ms gives 3725 s, that is 3725 / 3600
// = 1 h, 3725 / 60 % 60 = 2 min and 3725 % 60 = 5 s, shown as 01:02:05. The hours are not wrapped
// at 24, and from 100 on they simply take more than two digits.
QString hms(qint64 ms)
{
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Fields of the file list shown on both the selection and the report pages. fillFiles appends its
// values by position, so a field added or moved here must be added or moved there too.
void declareFiles(db::MemTable& t)
{
    using F = db::FieldType;
    t.addField(QStringLiteral("idfile"), F::Integer);
    t.addField(QStringLiteral("Filename"), F::String, 200);
    t.addField(QStringLiteral("filenumber"), F::Integer);
    t.addField(QStringLiteral("nbLines"), F::Integer);
    t.addField(QStringLiteral("ErrorCode"), F::Integer);
    t.addField(QStringLiteral("ErrorMessage"), F::String, 100);
    t.addField(QStringLiteral("Montant"), F::Float);
    t.addField(QStringLiteral("montantendevise"), F::Float);
    t.addField(QStringLiteral("ActiveZones"), F::String, 200);
    t.addField(QStringLiteral("date_paid"), F::Date);
    t.addField(QStringLiteral("ForceRightsDate"), F::Date);
    t.addField(QStringLiteral("force_sacem_numrepart"), F::Integer);
}

// Used for vtTabs and for each detail table of the report. The order of the fields is the one in
// which appendTab gives its values.
void declareTabs(db::MemTable& t)
{
    using F = db::FieldType;
    t.addField(QStringLiteral("idtab"), F::Integer);
    t.addField(QStringLiteral("idFile"), F::Integer);
    t.addField(QStringLiteral("name"), F::String, 64);
    t.addField(QStringLiteral("lasterror"), F::String, 20);
    t.addField(QStringLiteral("amount"), F::Float);
    t.addField(QStringLiteral("filenumber"), F::Integer);
    t.addField(QStringLiteral("activezones"), F::String, 200);
}

// The values are positional and follow declareTabs. Sharing this function keeps the full table and
// the per-file detail tables identical in layout.
void appendTab(db::MemTable& t, const royalty::ImportTab& tab)
{
    t.appendRow({tab.idtab, tab.idFile, tab.name, tab.lasterror, tab.amount, tab.filenumber, tab.activezones});
}

// A label the window's language follows under its name.
QLabel* namedLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

// The preview query and the run work on the same database connection. The steps have an order: the
// tables are declared and opened before buildWindow binds grids to them, and the combo boxes are
// filled after buildWindow has created them.
TFImportDroits::TFImportDroits(QWidget* parent) : QWidget(parent), qPreview(DM->PgConnection1), run(DM->PgConnection1)
{
    setObjectName(QStringLiteral("FImportDroits"));
    setWindowTitle(QStringLiteral("Import de droits"));
    // The window deletes itself once a close is accepted, so it has to be created with new.
    // closeEvent relies on refusing the close to keep the object alive during a run.
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    declareFiles(vtFiles);
    declareTabs(vtTabs);
    vtFiles.open();
    vtTabs.open();
    qPreview.setSql(royalty::RoyaltyRun::PreviewSql());
    // Given to the run for when it has to open the connection again. Session variables belong to a
    // database session and are lost with it, so they are set again right after connecting.
    run.reconnect = [] {
        DM->PgConnection1.connect();
        DM->SetSessionVariables();
    };

    buildWindow();
    // Each loading step has its own ShowFailures, so a query that fails is reported and the
    // following ones still run: the window opens with one list empty instead of not opening.
    ShowFailures([this] { DM->RefreshRightsFiltersList(); });
    ShowFailures([this] { RefreshThirdParties(); });
    // the option lookups
    ShowFailures([this] {
        // The entries are added after the blank one, of value 0, that buildOptionsPage put first.
        // The id is kept as the item's data, and readOptions reads it back from there.
        db::Result r = DM->PgConnection1.exec(
            QStringLiteral("SELECT iddyncondition, name FROM dynconditions WHERE tablename = 'rights' ORDER BY name"));
        for (int i = 0; i < r.rowCount(); ++i)
            cbCondition->addItem(r.text(i, 1), r.value(i, 0));
        r = DM->PgConnection1.exec(QStringLiteral("SELECT idtag, name FROM tags WHERE objecttype = 'R' ORDER BY name"));
        for (int i = 0; i < r.rowCount(); ++i)
            cbRightsTags->addItem(r.text(i, 1), r.value(i, 0));
    });
    // the configured currency, unless several are allowed
    ShowFailures([this] {
        const db::Result r =
            DM->PgConnection1.exec(QStringLiteral("SELECT monnaie, COALESCE(multidevise, false) FROM config LIMIT 1"));
        // With several currencies allowed, or no row in config, the field stays empty. The code is
        // cut to three characters and put in capitals because setText does not go through the
        // textEdited handler that does this for typed text.
        if (r.rowCount() && !r.value(0, 1).toBool())
            EDevise->setText(r.text(0, 0).left(3).toUpper());
    });
    // Sets the first titles and button states. It needs the labels, the stack and the buttons,
    // hence its place after buildWindow.
    showPage(pgWelcome);
    if (auto key = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\ImportDroits\\"));
        key && key->contains(QStringLiteral("Width")))
        resize(key->value(QStringLiteral("Width")).toInt(), key->value(QStringLiteral("Height")).toInt());
    else
        resize(900, 640);
    NameFormLabels(this, QStringLiteral("lbl"));
}

// The grids are child widgets, deleted by the QWidget destructor, which runs after the members of
// this class are gone. Detaching them first keeps them from reaching a table or a query that no
// longer exists. The filter table belongs to DM and outlives the window, so its grid must stop
// following it as well.
TFImportDroits::~TFImportDroits()
{
    vFiltres->setDataSet(nullptr);
    vFiles->setDataSet(nullptr);
    vReport->setDataSet(nullptr);
    vPreview->setDataSet(nullptr);
}

// Builds the heading, the stack of pages and the buttons, then connects the run to the widgets.
// The callbacks at the end use labels created by the page builders, so the pages come first.
void TFImportDroits::buildWindow()
{
    auto* root = new QVBoxLayout(this);
    auto* head = new QVBoxLayout;
    lTitle = new QLabel(this);
    lTitle->setObjectName(QStringLiteral("lTitle"));
    QFont f = lTitle->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    lTitle->setFont(f);
    lDescription = new QLabel(this);
    lDescription->setObjectName(QStringLiteral("lDescription"));
    lDescription->setWordWrap(true);
    head->addWidget(lTitle);
    head->addWidget(lDescription);
    root->addLayout(head);

    pages = new QStackedWidget(this);
    // The position in the stack is the numeric value of the Page: currentPage and showPage cast
    // between the two without a table. Keep these calls in the order of the enum.
    pages->addWidget(buildSelectionPage());
    pages->addWidget(buildOptionsPage());
    pages->addWidget(buildProgressPage());
    pages->addWidget(buildReportPage());
    // This page has no widget of its own; what it says is in the heading labels, which pageChanged
    // fills with the counts of the import.
    auto* finished = new QWidget(this);
    finished->setObjectName(QStringLiteral("pgFinished"));
    pages->addWidget(finished);
    pages->addWidget(buildPreviewPage());
    root->addWidget(pages, 1);

    auto* buttons = new QHBoxLayout;
    bLogs = new QPushButton(QStringLiteral("Logs"), this);
    bLogs->setObjectName(QStringLiteral("bLogs"));
    bPrevious = new QPushButton(QStringLiteral("Précédent"), this);
    bPrevious->setObjectName(QStringLiteral("bPrevious"));
    bNext = new QPushButton(QStringLiteral("Suivant"), this);
    bNext->setObjectName(QStringLiteral("bNext"));
    bCancel = new QPushButton(QStringLiteral("Annuler"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bFinish = new QPushButton(QStringLiteral("Terminer"), this);
    bFinish->setObjectName(QStringLiteral("bFinish"));
    for (auto [b, name] : {std::pair{bLogs, "bLogs"},
                           {bPrevious, "bPrevious"},
                           {bNext, "bNext"},
                           {bCancel, "bCancel"},
                           {bFinish, "bFinish"}})
        b->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(bLogs);
    buttons->addStretch();
    for (QPushButton* b : {bPrevious, bNext, bCancel, bFinish})
        buttons->addWidget(b);
    root->addLayout(buttons);
    connect(bNext, &QPushButton::clicked, this, [this] { Next(); });
    connect(bPrevious, &QPushButton::clicked, this, [this] { Previous(); });
    // Cancel and Finish both just close the window. closeEvent decides whether that is possible
    // and saves the settings; pageChanged shows Cancel on every page but the last and enables
    // Finish on the last.
    connect(bCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(bFinish, &QPushButton::clicked, this, &QWidget::close);
    // The log lives on the progress page, so showing it means going back there without starting
    // anything. From there Previous leads to the report again.
    connect(bLogs, &QPushButton::clicked, this, [this] { showPage(pgProgress); });

    // Refreshes the line number and the duration five times a second while a run is going on. The
    // run blocks the event loop, so the timer fires when the run calls processEvents.
    tProgress = new QTimer(this);
    tProgress->setInterval(200);
    connect(tProgress, &QTimer::timeout, this, [this] { showProgress(); });

    // The run reports through these callbacks, which write straight into the widgets of the
    // progress page. They capture this, so the window must live as long as the run is working.
    run.events.status = [this](const QString& s) { lEtat->setText(s); };
    run.events.log = [this](const QString& s) { mLog->appendPlainText(s); };
    // Lets the window repaint and take clicks during the run. It also means that slots can be
    // entered in the middle of startRun, which is why m_running disables the buttons and makes
    // closeEvent refuse.
    run.events.processEvents = [] { QCoreApplication::processEvents(); };
    // Here the bar counts percents. A new sheet later sets it to a range in lines, so the range is
    // set again on every call rather than once.
    run.events.loadProgress = [this](int percent) {
        pbProgress->setRange(0, 100);
        pbProgress->setValue(percent);
    };
    run.events.progress = [this](TImporter* imp, impProgressEventType pet) {
        switch (pet) {
        case petStatusupdate: lEtat->setText(imp->status_action); break;
        case petNewfile: lFichier->setText(run.currentFileName()); break;
        case petNewtab:
            // A negative MaxLigne means that the number of lines is not known, and the bar then
            // keeps a plain 0 to 100 range. Otherwise its maximum is the index of the last line,
            // so that the line index can be used as the value.
            pbProgress->setRange(0, imp->MaxLigne < 0 ? 100 : imp->MaxLigne);
            lEtat->setText(imp->status_action);
            lOnglet->setText(imp->status_tabname);
            break;
        case petNewline:
            if (imp->currligne >= 0 && imp->currligne <= pbProgress->maximum())
                pbProgress->setValue(imp->currligne);
            break;
        default: break;
        }
    };
}

QWidget* TFImportDroits::buildSelectionPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pgWelcome"));
    auto* v = new QVBoxLayout(page);
    auto* tiers = new QHBoxLayout;
    tiers->addWidget(namedLabel("lTiers", QStringLiteral("Tiers"), page));
    ETiers = new QComboBox(page);
    ETiers->setObjectName(QStringLiteral("ETiers"));
    ETiers->setMaxVisibleItems(20);
    ETiers->setMinimumWidth(300);
    ETiers->installEventFilter(this); // the mouse wheel changes nothing
    tiers->addWidget(ETiers);
    bRefreshThirdParty = new QToolButton(page);
    bRefreshThirdParty->setObjectName(QStringLiteral("bRefreshThirdParty"));
    bRefreshThirdParty->setIcon(ui::ImageList::general().icon(ui::ImageList::Refresh));
    bRefreshThirdParty->setToolTip(QStringLiteral("RefreshThirdParty"));
    tiers->addWidget(bRefreshThirdParty);
    tiers->addStretch();
    v->addLayout(tiers);
    // Reacts to a choice by the user and to setCurrentIndex in showEvent. RefreshThirdParties
    // blocks the signal so that rebuilding the list does not count as a choice.
    connect(ETiers, &QComboBox::currentIndexChanged, this, [this] { ShowFailures([this] { ProviderChanged(); }); });
    connect(bRefreshThirdParty, &QToolButton::clicked, this,
            [this] { ShowFailures([this] { RefreshThirdParties(); }); });

    auto* filters = new QHBoxLayout;
    filters->addWidget(namedLabel("lFiltre", QStringLiteral("Filtre"), page));
    filters->addStretch();
    bRefreshFilters = new QPushButton(QStringLiteral("Actualiser la liste des filtres"), page);
    bRefreshFilters->setObjectName(QStringLiteral("bRefreshFilters"));
    filters->addWidget(bRefreshFilters);
    v->addLayout(filters);
    connect(bRefreshFilters, &QPushButton::clicked, this, [this] { ShowFailures([this] { RefreshFilters(); }); });
    vFiltres = new grid::DataGrid(page);
    vFiltres->setObjectName(QStringLiteral("vFiltres"));
    vFiltres->setReadOnly(true);
    vFiltres->setIncrementalSearch(true);
    vFiltres->setKeyField(QStringLiteral("canonicalname"));
    grid::GridColumn over = column(QStringLiteral("overloaded"), QStringLiteral("Over"), 40);
    over.hint = QStringLiteral("Overloaded filter");
    // The filter's file name is declared but hidden. It is the value by which a filter is found
    // again after a refresh and from one session to the next.
    vFiltres->setColumns({over, column(QStringLiteral("Name"), QStringLiteral("Filtres"), 320),
                          column(QStringLiteral("Type"), QStringLiteral("Type"), 50),
                          column(QStringLiteral("Filename"), QStringLiteral("Filename"), 200, false)});
    vFiltres->setDataSet(&DM->vtFiltres);
    v->addWidget(vFiltres, 2);

    v->addWidget(namedLabel("lFichiers", QStringLiteral("Fichiers"), page));
    vFiles = new grid::DataGrid(page);
    vFiles->setObjectName(QStringLiteral("vFiles"));
    vFiles->setReadOnly(true);
    vFiles->setColumns({column(QStringLiteral("Filename"), QString(), 840)});
    vFiles->view()->header()->hide();
    // Bound to the same table as the report grid, so fillFiles has to detach both before it
    // rewrites the rows.
    vFiles->setDataSet(&vtFiles);
    v->addWidget(vFiles, 1);
    auto* nav = new QHBoxLayout;
    bAddFiles = new QToolButton(page);
    bAddFiles->setObjectName(QStringLiteral("bAddFiles"));
    bAddFiles->setIcon(ui::ImageList::general().icon(ui::ImageList::Add));
    bAddFiles->setToolTip(QStringLiteral("Ajouter des fichiers"));
    bDeleteFile = new QToolButton(page);
    bDeleteFile->setObjectName(QStringLiteral("bDeleteFile"));
    bDeleteFile->setIcon(ui::ImageList::general().icon(ui::ImageList::Delete));
    bDeleteFile->setToolTip(QStringLiteral("Retirer le fichier"));
    nav->addWidget(bAddFiles);
    nav->addWidget(bDeleteFile);
    nav->addStretch();
    v->addLayout(nav);
    connect(bAddFiles, &QToolButton::clicked, this, [this] {
        // Cancelling the dialog gives an empty list, and the loop then does nothing.
        const QStringList chosen = QFileDialog::getOpenFileNames(this, QStringLiteral("Fichiers à importer"));
        for (const QString& path : chosen)
            AddPath(path);
    });
    connect(bDeleteFile, &QToolButton::clicked, this, [this] { DeleteCurrentFile(); });
    return page;
}

// Creates the fields with their neutral values: no counter value, a share of 100 %, no forced
// date, no condition, no tag, no limit of lines. Nothing is checked here; readOptions converts the
// fields when the run starts.
QWidget* TFImportDroits::buildOptionsPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pgOptions"));
    auto* form = new QFormLayout(page);
    EContreValeur = new QLineEdit(page);
    EContreValeur->setObjectName(QStringLiteral("EContreValeur"));
    ETauxAGarder = new QDoubleSpinBox(page);
    ETauxAGarder->setObjectName(QStringLiteral("ETauxAGarder"));
    ETauxAGarder->setDecimals(2);
    ETauxAGarder->setRange(0, 1000);
    ETauxAGarder->setSuffix(QStringLiteral(" %"));
    ETauxAGarder->setValue(100);
    EDevise = new QLineEdit(page);
    EDevise->setObjectName(QStringLiteral("EDevise"));
    EDevise->setMaxLength(3);
    // textEdited is emitted for typing and not for setText, so putting the text in capitals does
    // not call this handler again.
    connect(EDevise, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper())
            EDevise->setText(t.toUpper());
    });
    ERightsDate = new QLineEdit(page);
    ERightsDate->setObjectName(QStringLiteral("ERightsDate"));
    ERightsDate->setPlaceholderText(QStringLiteral("jj/mm/aaaa"));
    cbCondition = new QComboBox(page);
    cbCondition->setObjectName(QStringLiteral("cbCondition"));
    // The blank entry carries 0, which readOptions passes on as "no condition". The tag list below
    // works in the same way.
    cbCondition->addItem(QString(), 0);
    cbRightsTags = new QComboBox(page);
    cbRightsTags->setObjectName(QStringLiteral("cbRightsTags"));
    cbRightsTags->addItem(QString(), 0);
    form->addRow(QStringLiteral("Contre valeur"), EContreValeur);
    form->addRow(QStringLiteral("Part à garder"), ETauxAGarder);
    form->addRow(QStringLiteral("Devise"), EDevise);
    form->addRow(QStringLiteral("Date des droits"), ERightsDate);
    form->addRow(QStringLiteral("Filtrer sur une condition"), cbCondition);
    form->addRow(QStringLiteral("Forcer un tag sur les droits"), cbRightsTags);
    auto* debug = new QGroupBox(QStringLiteral("Débogage"), page);
    debug->setObjectName(QStringLiteral("gbDebug"));
    auto* df = new QFormLayout(debug);
    ckDebug = new QCheckBox(QStringLiteral("Debug"), debug);
    ckDebug->setObjectName(QStringLiteral("ckDebug"));
    EDebugMaxLines = new QLineEdit(QStringLiteral("0"), debug);
    EDebugMaxLines->setObjectName(QStringLiteral("EDebugMaxLines"));
    df->addRow(ckDebug);
    df->addRow(QStringLiteral("Nb lignes max."), EDebugMaxLines);
    form->addRow(debug);
    return page;
}

// Creates the widgets that the run's callbacks and showProgress write to. They are filled during
// startRun and keep their content afterwards, so the log can be read again from the report.
QWidget* TFImportDroits::buildProgressPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pgProgress"));
    auto* v = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    auto label = [&](const char* name) {
        auto* l = new QLabel(page);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    form->addRow(QStringLiteral("Fichier"), lFichier = label("lFichier"));
    form->addRow(QStringLiteral("Onglet"), lOnglet = label("lOnglet"));
    form->addRow(QStringLiteral("Ligne"), lLigne = label("lLigne"));
    form->addRow(QStringLiteral("Durée"), lDuree = label("lDuree"));
    form->addRow(QStringLiteral("État"), lEtat = label("lEtat"));
    v->addLayout(form);
    auto* bar = new QHBoxLayout;
    pbProgress = new QProgressBar(page);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    bInterrompre = new QPushButton(QStringLiteral("Interrompre"), page);
    bInterrompre->setObjectName(QStringLiteral("bInterrompre"));
    bar->addWidget(pbProgress, 1);
    bar->addWidget(bInterrompre);
    v->addLayout(bar);
    mLog = new QPlainTextEdit(page);
    mLog->setObjectName(QStringLiteral("mLog"));
    mLog->setReadOnly(true);
    mLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->addWidget(mLog, 1);
    // Asks the run to stop and returns at once; the run ends by itself later. The click gets
    // through during a run because the run processes events.
    connect(bInterrompre, &QPushButton::clicked, this, [this] { run.requestAbort(); });
    return page;
}

// One row per file, and under it the sheets of that file on demand. A double click on a file
// previews its lines, and one on a sheet previews that sheet alone.
QWidget* TFImportDroits::buildReportPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pgCompteRendu"));
    auto* v = new QVBoxLayout(page);
    vReport = new grid::DataGrid(page);
    vReport->setObjectName(QStringLiteral("vReport"));
    vReport->setReadOnly(true);
    vReport->setKeyField(QStringLiteral("idfile"));
    vReport->setColumns({column(QStringLiteral("idfile"), QStringLiteral("idfile"), 50),
                         column(QStringLiteral("Filename"), QStringLiteral("filename"), 260),
                         column(QStringLiteral("ErrorMessage"), QStringLiteral("Message"), 140),
                         column(QStringLiteral("nbLines"), QStringLiteral("Nb lignes"), 70),
                         amount(column(QStringLiteral("Montant"), QStringLiteral("montant"), 100)),
                         amount(column(QStringLiteral("montantendevise"), QStringLiteral("Montant devise"), 100)),
                         column(QStringLiteral("ActiveZones"), QStringLiteral("Active zones"), 120)});
    vReport->setFooterVisible(true);
    vReport->setFooterSummary(QStringLiteral("Montant"), grid::SummaryKind::Sum);
    vReport->setFooterSummary(QStringLiteral("montantendevise"), grid::SummaryKind::Sum);
    // Called by the grid for the details of one file. It builds a separate table from run.tabs,
    // keeping the sheets whose idFile matches, and hands over its ownership. A file without sheets
    // gives an open table with no rows rather than a null pointer.
    vReport->setDetail(
        [this](const QVariant& idfile) {
            auto t = std::make_unique<db::MemTable>();
            declareTabs(*t);
            t->open();
            for (const royalty::ImportTab& tab : run.tabs)
                if (tab.idFile == idfile.toInt())
                    appendTab(*t, tab);
            return std::unique_ptr<db::DataSet>(std::move(t));
        },
        {column(QStringLiteral("name"), QStringLiteral("Name"), 160),
         column(QStringLiteral("lasterror"), QStringLiteral("Lasterror"), 120),
         amount(column(QStringLiteral("amount"), QStringLiteral("Amount"), 100)),
         column(QStringLiteral("activezones"), QStringLiteral("active zones"), 120),
         column(QStringLiteral("filenumber"), QStringLiteral("file number"), 70)});
    vReport->setDataSet(&vtFiles);
    v->addWidget(vReport);
    connect(vReport, &grid::DataGrid::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 0)
            ShowFailures([this, row] { PreviewFile(vtFiles.valueAt(row, vtFiles.fieldNo(u"idfile")).toInt()); });
    });
    // A detail grid exists once it has been created for a file, so its double click has to be
    // connected at that moment and for each one separately.
    connect(vReport, &grid::DataGrid::detailGridCreated, this, [this](grid::DataGrid* detail) {
        connect(detail, &grid::DataGrid::cellDoubleClicked, this, [this, detail](int row, int) {
            db::DataSet* tabs = detail->dataSet();
            if (!tabs || row < 0)
                return;
            const int filenumber = tabs->valueAt(row, tabs->fieldNo(u"filenumber")).toInt();
            const QString name = tabs->valueAt(row, tabs->fieldNo(u"name")).toString();
            ShowFailures([this, filenumber, name] { PreviewSheet(filenumber, name); });
        });
    });
    return page;
}

// The columns are not set here because they depend on the fields of the preview query, which are
// known once it has been opened. showPreview creates them the first time.
QWidget* TFImportDroits::buildPreviewPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pgPreview"));
    auto* v = new QVBoxLayout(page);
    vPreview = new grid::DataGrid(page);
    vPreview->setObjectName(QStringLiteral("vPreview"));
    vPreview->setReadOnly(true);
    vPreview->setFooterVisible(true);
    v->addWidget(vPreview);
    return page;
}

TFImportDroits::Page TFImportDroits::currentPage() const
{
    return Page(pages->currentIndex());
}

// The way to change page: it keeps the stack, the heading and the buttons in step. Calling
// setCurrentIndex on the stack directly would leave the texts and buttons of the former page.
void TFImportDroits::showPage(Page page)
{
    if (page != pgPreview)
        m_previewShown = false;
    pages->setCurrentIndex(int(page));
    pageChanged();
}

// Derives the heading and the buttons from the page, m_running, m_runSucceeded and the stored
// texts. It changes none of them, so it can be called again whenever one of them has changed
// without a change of page, as Next and startRun do.
void TFImportDroits::pageChanged()
{
    const Page p = currentPage();
    const PageText& t = PageTexts[p];
    lTitle->setText(t.title->text());
    lDescription->setText(p == pgPreview || !t.description ? m_previewDescription : t.description->text());
    // These replace the standard texts set just above, so they must come after them. A failed run
    // stays on the progress page with its reason, and the last page shows the counts when validate
    // could read them; otherwise the standard text remains.
    if (p == pgProgress && !m_runFailure.isEmpty()) {
        lTitle->setText(Msg_ImportFailedTitle);
        lDescription->setText(m_runFailure);
    } else if (p == pgFinished && !m_finishedText.isEmpty()) {
        lDescription->setText(m_finishedText);
    }
    bLogs->setVisible(p == pgCompteRendu);
    bCancel->setVisible(p != pgFinished);
    bFinish->setEnabled(p == pgFinished);
    bPrevious->setEnabled(!m_running && p != pgFinished && p != pgWelcome);
    bCancel->setEnabled(!m_running);
    // Next leads on from three pages. The report needs a run that succeeded, so after a failed one
    // it can be looked at but not validated. On the progress, finished and preview pages there is
    // no next step.
    switch (p) {
    case pgWelcome:
    case pgOptions: bNext->setEnabled(!m_running); break;
    case pgCompteRendu: bNext->setEnabled(!m_running && m_runSucceeded); break;
    default: bNext->setEnabled(false); break;
    }
}

// Checks what a run cannot do without, in the order filter, files, provider, and stops at the
// first thing that is lacking. Returns true when the options page may be shown.
bool TFImportDroits::checkSelection()
{
    // Goes back to the selection page before the message opens, so the user sees behind it the
    // list to complete. It returns false so that a check can end with a single return.
    auto refuse = [this](const QString& text) {
        showPage(pgWelcome);
        ShowMessage(text, MessageKind::Error);
        return false;
    };
    if (!DM->vtFiltres.isActive() || DM->vtFiltres.recNo() < 0)
        return refuse(Err_MustChooseFilter);
    if (run.files.empty())
        return refuse(Err_EmptyFileName);
    // A combo box without a selection has index -1, and an id of 0 or less is not taken as a
    // provider.
    if (ETiers->currentIndex() < 0 || ETiers->currentData().toInt() <= 0)
        return refuse(Err_MustChooseProvider);
    return true;
}

// Carries out the step of the current page and returns when it is finished, which for the options
// page means after the whole reading. m_running is raised first and shown at once, so the buttons
// are disabled before any event is processed.
void TFImportDroits::Next()
{
    const Page p = currentPage();
    m_running = true;
    pageChanged();
    // Lowers m_running on every way out, an exception included, then computes the buttons again
    // for the page now shown. That page may differ from p, since the step may have moved on.
    // Without this, the window would stay locked and refuse to close.
    struct Done {
        TFImportDroits* w;
        ~Done()
        {
            w->m_running = false;
            w->pageChanged();
        }
    } done{this};
    switch (p) {
    case pgWelcome:
        if (checkSelection())
            showPage(pgOptions);
        break;
    case pgOptions:
        showPage(pgProgress);
        // Lets the progress page be drawn before the long work begins.
        QCoreApplication::processEvents();
        startRun();
        break;
    case pgCompteRendu:
        lEtat->setText(royalty::Msg_ValidatingImport);
        QCoreApplication::processEvents();
        validate();
        break;
    default: break;
    }
}

void TFImportDroits::Previous()
{
    switch (currentPage()) {
    case pgOptions: showPage(pgWelcome); break;
    case pgProgress:
    // From the progress page, Previous goes to the report, which is the way back after reading the
    // log; from the report it goes to the options, where Next starts a new reading.
    case pgCompteRendu: showPage(currentPage() == pgProgress ? pgCompteRendu : pgOptions); break;
    case pgPreview: showPage(pgCompteRendu); break;
    default: break;
    }
}

// Copies the fields into run.options and throws a Failure on a text it cannot convert. startRun
// calls it inside ShowFailures just before run.Run(), so a bad value is shown and nothing is read.
void TFImportDroits::readOptions()
{
    royalty::RunOptions& o = run.options;
    o.idthirdparty = ETiers->currentData().toInt();
    o.providerName = ETiers->currentText();
    o.filterName = DM->vtFiltres.text(u"Name");
    o.filterFile = DM->vtFiltres.text(u"Filename");
    // Cleared first so that the value of a former run is not kept. An empty field leaves the
    // option without a value, which is not the same as a counter value of 0.
    o.counterValue.reset();
    const QString cv = EContreValeur->text().trimmed();
    if (!cv.isEmpty()) {
        bool ok = false;
        // The user's locale is tried first, then the C locale with its decimal point. With a
        // French locale "12,5" passes the first try, while "12.5" fails it and is read as 12.5 by
        // the second.
        double v = QLocale().toDouble(cv, &ok);
        if (!ok)
            v = QLocale::c().toDouble(cv, &ok);
        if (!ok)
            throw Failure(Err_CounterValueNotAnAmount.format({cv}));
        o.counterValue = v;
    }
    o.shareToKeep = ETauxAGarder->value();
    o.currency = EDevise->text().trimmed().toUpper();
    o.rightsDate = QDate();
    const QString d = ERightsDate->text().trimmed();
    if (!d.isEmpty()) {
        // The date must be complete and real: 31/12/2023 is accepted, while 31/02/2023 gives an
        // invalid date and raises the failure. An empty field leaves the null date set above.
        o.rightsDate = QDate::fromString(d, QStringLiteral("dd/MM/yyyy"));
        if (!o.rightsDate.isValid())
            throw Failure(Err_RightsDateNotADate.format({d}));
    }
    o.idCondition = cbCondition->currentData().toInt();
    o.idTag = cbRightsTags->currentData().toInt();
    o.debug = ckDebug->isChecked();
    o.maxLines = StrToIntOrZero(EDebugMaxLines->text());
}

// Reads the files with the current options and blocks until that ends. It clears the traces of the
// former run, runs, refills the tables whatever the outcome, then goes to the report or stays on
// the progress page with the reason. Next is its caller and keeps m_running raised meanwhile.
void TFImportDroits::startRun()
{
    // Lowered before anything else, so a run that ends early cannot leave the report open to
    // validation on the strength of the former one.
    m_runSucceeded = false;
    m_runFailure.clear();
    mLog->clear();
    lFichier->clear();
    lOnglet->clear();
    lLigne->clear();
    lDuree->clear();
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    vReport->setDataSet(nullptr);
    qPreview.close();
    vtTabs.clear();
    tProgress->start();
    bool ok = false;
    // There are two ways to fail: an exception, which ShowFailures displays and turns into ran =
    // false, and Run() returning false, which leaves ok false without a message. Both must be true
    // for a success.
    const bool ran = ShowFailures([&] {
        readOptions();
        ok = run.Run();
    });
    tProgress->stop();
    // One last refresh, since the timer's latest one may be up to 200 ms or more behind the end of
    // the run.
    showProgress();
    if (!ran)
        lEtat->setText(royalty::Msg_ImportAborted);
    // Done after a failure too, because the run stores the error code and message of each file,
    // and the report can then show them.
    fillFiles();
    fillTabs();
    vReport->setDataSet(&vtFiles);
    m_runSucceeded = ran && ok;
    if (m_runSucceeded) {
        m_previewDescription = royalty::Msg_MatchesOk_ClickNextToValidate;
        showPage(pgCompteRendu);
        return;
    }
    // A failed run says so, and why, in place of the texts of a run going on.
    const bool userStopped = ran && run.resultStatus() == prsUserAbort;
    // The user knows why the run stopped, so no failure text and no message box. When an exception
    // was raised, ran is false and the run's status is not consulted.
    if (userStopped)
        return;
    m_runFailure = ran ? run.failureReason() : QString();
    // Keeps the reason when there is one and otherwise points to the log. After an exception the
    // reason is empty here, as its message has already been displayed.
    m_runFailure = m_runFailure.isEmpty() ? Msg_ImportFailedNoReason.text() : Msg_ImportFailed.format({m_runFailure});
    lEtat->setText(Msg_ImportFailedTitle);
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    // The progress page is already the current one, so this is what makes the new m_runFailure
    // appear in the heading.
    pageChanged();
    if (ran) // a failure raised was shown already
        ShowMessage(m_runFailure, MessageKind::Error, Cap_ImportDroits);
}

// Makes the import that was read definitive, then shows how much was stored. If Validate throws,
// the report stays with m_runSucceeded still true, so Next is offered again.
void TFImportDroits::validate()
{
    // Caught here rather than by ShowFailures so that the text can be put into the general error
    // sentence before it is shown.
    try {
        run.Validate();
    } catch (const std::exception& e) {
        Message m = FailureMessage(e);
        m.text = GlobalResourceStrings::err_Error.format({m.text});
        ShowMessage(m);
        return;
    }
    // The run has been stored, so Next on the report must not store it a second time.
    m_runSucceeded = false;
    // what was stored, counted by the server
    m_finishedText.clear();
    // A failure of this count does not undo the validation: it is shown, m_finishedText stays
    // empty, and the last page appears with its standard text.
    ShowFailures([this] {
        QStringList ids;
        for (int id : run.storedImports())
            ids << QString::number(id);
        // The ids are sent as one parameter in the text form of a PostgreSQL array: imports 12 and
        // 13 give {12,13}. Without any import it is {}, which matches no row; the count is then 0
        // and COALESCE turns the null sum into 0.
        const db::Result r = DM->PgConnection1.exec(
            QStringLiteral("SELECT count(*), COALESCE(sum(amountpaid), 0) FROM rights WHERE idimport = ANY($1::int[])"),
            {db::toWire(QString(QStringLiteral("{") + ids.join(u',') + u'}'))});
        m_finishedText =
            Msg_ImportCounts.format({QLocale().toString(r.value(0, 0).toLongLong()),
                                     QLocale().toString(r.value(0, 1).toDouble(), 'f', 2) + u' ' + EDevise->text()});
    });
    showPage(pgFinished);
}

// Called by the timer during a run and once after it. Without an importer there is no line to
// show, and the duration alone is updated.
void TFImportDroits::showProgress()
{
    if (TImporter* imp = run.importer()) {
        // the line read, out of the lines of the sheet once they are known
        if (imp->currligne < 0)
            lLigne->clear();
        else if (imp->MaxLigne < 0)
            lLigne->setText(QString::number(imp->currligne + 1));
        else
            lLigne->setText(QStringLiteral("%1/%2").arg(imp->currligne + 1).arg(imp->MaxLigne + 1));
        // The bar is moved when its range is that of this sheet. If its maximum differs, as during
        // a loading shown in percents, a line index would mean nothing on it and the value is left
        // alone.
        if (imp->currligne >= 0 && imp->currligne <= imp->MaxLigne && pbProgress->maximum() == imp->MaxLigne)
            pbProgress->setValue(imp->currligne);
    }
    lDuree->setText(hms(run.elapsedMs()));
}

// Rebuilds the table of files from run.files, one row per file in the same order.
// DeleteCurrentFile counts on that order to turn a row number into an index. To be called after
// each change of run.files.
void TFImportDroits::fillFiles()
{
    const int current = vtFiles.recNo();
    // Both grids show this table, so both are detached while its rows are removed and added, then
    // attached again.
    vFiles->setDataSet(nullptr);
    vReport->setDataSet(nullptr);
    vtFiles.clear();
    for (const royalty::ImportFile& f : run.files)
        vtFiles.appendRow({f.idfile, f.Filename, f.filenumber, f.nbLines, f.ErrorCode, f.ErrorMessage, f.Montant,
                           f.montantendevise, f.ActiveZones, orNull(f.date_paid), orNull(f.ForceRightsDate),
                           f.force_sacem_numrepart});
    vFiles->setDataSet(&vtFiles);
    vReport->setDataSet(&vtFiles);
    // Returns to the same row number, not to the same file. When the last of three files, row 2,
    // has been removed, two rows are left and 2 is out of range, so no move is made.
    if (current >= 0 && current < vtFiles.rowCount())
        vtFiles.moveTo(current);
}

// Copies the sheets of all the files. The details of the report do not read this table; they are
// built from run.tabs.
void TFImportDroits::fillTabs()
{
    vtTabs.clear();
    for (const royalty::ImportTab& t : run.tabs)
        appendTab(vtTabs, t);
}

// Adds a path chosen in the dialog or dropped on the window. AddImportPath changes run.files and
// returns the messages of what it could not take; the list is rebuilt in either case, since part
// of the path may have been added.
void TFImportDroits::AddPath(const QString& path)
{
    const int before = vtFiles.recNo();
    const QStringList failures = royalty::AddImportPath(run, path);
    for (const QString& f : failures)
        ShowMessage(f, MessageKind::Error);
    fillFiles();
    if (before >= 0 && before < vtFiles.rowCount())
        vtFiles.moveTo(before);
}

void TFImportDroits::DeleteCurrentFile()
{
    const int row = vtFiles.recNo();
    // The row number is used as an index into run.files, so it is checked against that list too.
    // With no current row there is nothing to remove.
    if (row < 0 || row >= int(run.files.size()))
        return;
    run.files.erase(run.files.begin() + row);
    fillFiles();
}

// Reads the providers again and keeps the chosen one if it is still there. The choice is noted by
// its id before the list is cleared, because its position may change.
void TFImportDroits::RefreshThirdParties()
{
    const int chosen = ETiers->currentData().toInt();
    if (DM->qThirdParty.isActive())
        DM->qThirdParty.refresh();
    else
        DM->qThirdParty.open();
    // Without this, clear() and the additions would call ProviderChanged, which would replace the
    // filter and the share the user had set.
    const QSignalBlocker block(ETiers);
    ETiers->clear();
    for (int r = 0; r < DM->qThirdParty.rowCount(); ++r)
        ETiers->addItem(DM->qThirdParty.valueAt(r, DM->qThirdParty.fieldNo(u"nom")).toString(),
                        DM->qThirdParty.valueAt(r, DM->qThirdParty.fieldNo(u"idthirdparty")));
    // findData gives -1 for a provider that has disappeared, so nothing is selected and
    // checkSelection asks for a choice.
    ETiers->setCurrentIndex(chosen > 0 ? ETiers->findData(chosen) : -1);
}

// Applies the provider's habits: it focuses the filter named by its variante, if it has one, and
// proposes its share. The user can change both afterwards. The locate also moves the current row
// of DM->qThirdParty, from which the values below are read.
void TFImportDroits::ProviderChanged()
{
    const int id = ETiers->currentData().toInt();
    if (id <= 0 || !DM->qThirdParty.locate({QStringLiteral("idthirdparty")}, {id}))
        return;
    const QString variante = DM->qThirdParty.text(u"variante");
    if (!variante.isEmpty())
        focusFilter(QStringLiteral("canonicalname"), variante);
    const QVariant share = DM->qThirdParty.value(u"pcttokeep");
    // A provider without a share gives 100 %, not 0: leaving the spin box alone would keep the
    // share of the provider chosen before.
    ETauxAGarder->setValue(share.isNull() ? 100.0 : share.toDouble());
}

// Makes the first filter whose field equals the value the current one. If there is none, it goes
// back to the former row, so an unknown name does not lose the user's choice. The grid is then
// aligned with the table.
void TFImportDroits::focusFilter(const QString& key, const QString& value)
{
    const int before = DM->vtFiltres.recNo();
    if (!DM->vtFiltres.locate({key}, {value}) && before >= 0)
        DM->vtFiltres.moveTo(before);
    vFiltres->syncCurrentRow();
}

void TFImportDroits::RefreshFilters()
{
    // Remembered by file name, since the refreshed list may have other rows or another order and a
    // row number would then point to another filter.
    const QString focused = DM->vtFiltres.recNo() >= 0 ? DM->vtFiltres.text(u"Filename") : QString();
    vFiltres->setUpdatesEnabled(false);
    vFiltres->setDataSet(nullptr);
    DM->RefreshRightsFiltersList();
    // Attached again before focusFilter, which moves the grid's current row and needs it to be
    // bound to the table.
    vFiltres->setDataSet(&DM->vtFiltres);
    vFiltres->setUpdatesEnabled(true);
    if (!focused.isEmpty())
        focusFilter(QStringLiteral("Filename"), focused);
}

void TFImportDroits::PreviewFile(int idfile)
{
    // The idfile of the report row is turned into the file's filenumber, on which the preview
    // pattern is built. A file with a negative filenumber has no preview, and the report stays as
    // it is.
    for (const royalty::ImportFile& f : run.files)
        if (f.idfile == idfile && f.filenumber >= 0)
            showPreview(royalty::RoyaltyRun::FilePattern(f.filenumber));
}

void TFImportDroits::PreviewSheet(int filenumber, const QString& sheet)
{
    showPreview(royalty::RoyaltyRun::SheetPattern(filenumber, sheet));
}

// Opens the preview query on the lines that match the pattern and shows them. The page changes
// after the query has succeeded, so a failure leaves the user on the report with the message shown
// by the caller.
void TFImportDroits::showPreview(const QString& pattern)
{
    {
        // The inner block ends the wait cursor before the page is shown, and also when the query
        // throws.
        WaitCursor wait;
        // The grid is detached before its query is closed and attached again once it is open, so
        // it does not follow a closed one.
        vPreview->setDataSet(nullptr);
        qPreview.close();
        qPreview.setParam(u"prefix", pattern);
        qPreview.open();
        // Done for the first preview alone: the following ones run the same query with another
        // parameter and so have the same fields.
        if (vPreview->columns().empty()) {
            std::vector<grid::GridColumn> first, middle, last;
            for (const QString& name : qPreview.fieldNames()) {
                if (name == u"date_paid_initial" || name == u"sacem_numerodaffaire")
                    continue;
                // idoeu and id_recueil are kept as hidden columns. The other fields are shown
                // under their own names, except hub, which has a caption.
                grid::GridColumn c = column(name, name == u"hub" ? QStringLiteral("Hub/diffuseur") : name, 90,
                                            name != u"idoeu" && name != u"id_recueil");
                if (name == u"idright" || name == u"worg")
                    first.push_back(c);
                else if (name == u"debuginfo" || name == u"linenumber")
                    last.push_back(c);
                else
                    middle.push_back(c);
            }
            // idright then worg on the left, debuginfo then linenumber on the right
            auto byName = [](const grid::GridColumn& a, const grid::GridColumn& b) { return a.field < b.field; };
            // The alphabetical order happens to be the one wanted for both pairs. A field added to
            // either group would be placed by its name too.
            std::sort(first.begin(), first.end(), byName);
            std::sort(last.begin(), last.end(), byName);
            first.insert(first.end(), middle.begin(), middle.end());
            first.insert(first.end(), last.begin(), last.end());
            vPreview->setColumns(first);
            vPreview->setFooterSummary(QStringLiteral("amountpaid"), grid::SummaryKind::Sum);
            vPreview->setFooterSummary(QStringLiteral("amountpaidincurrency"), grid::SummaryKind::Sum);
            vPreview->setFooterSummary(QStringLiteral("qty"), grid::SummaryKind::Sum);
            vPreview->setFooterSummary(QStringLiteral("idright"), grid::SummaryKind::Count);
        }
        vPreview->setDataSet(&qPreview);
    }
    showPage(pgPreview);
    // Set after showPage and kept until another page is shown.
    m_previewShown = true;
    bNext->setEnabled(false);
}

// A window can be shown several times, so the defaults are applied the first time alone; later the
// user's choices are kept.
void TFImportDroits::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (!RegistryPrefix.isEmpty()) {
        // The filter noted by closeEvent is looked for by file name. If it no longer exists,
        // focusFilter keeps the current row. With an empty RegistryPrefix nothing is read, just as
        // nothing is written on closing.
        const QString last = ReadUserConfigString(LastFilterValue);
        if (!last.isEmpty())
            focusFilter(QStringLiteral("Filename"), last);
    }
    // On a developer workstation the current provider is chosen at once. This triggers
    // ProviderChanged, so it comes after the last filter, and the provider's own variante, if it
    // has one, prevails over it.
    if (DM->DeveloperWorkstation && DM->qThirdParty.isActive() && DM->qThirdParty.recNo() >= 0)
        ETiers->setCurrentIndex(ETiers->findData(DM->qThirdParty.value(u"idthirdparty")));
}

// The refusal matters because the window is deleted on closing: startRun would still be on the
// stack below, using its members. The user has to close again once the run has stopped.
void TFImportDroits::closeEvent(QCloseEvent* event)
{
    // a run in progress is asked to stop first; the window stays
    if (m_running) {
        run.requestAbort();
        event->ignore();
        return;
    }
    if (!RegistryPrefix.isEmpty()) {
        // Without a current filter the value saved earlier is left as it is.
        if (DM->vtFiltres.isActive() && DM->vtFiltres.recNo() >= 0)
            WriteUserConfigString(LastFilterValue, DM->vtFiltres.text(u"Filename"));
        // The size is read back by the constructor from the same key.
        if (auto key = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\ImportDroits\\"))) {
            key->setValue(QStringLiteral("Width"), width());
            key->setValue(QStringLiteral("Height"), height());
        }
    }
    QWidget::closeEvent(event);
}

// Accepts any drag that carries URLs, so that the drop is offered; dropEvent sorts out those that
// are local files.
void TFImportDroits::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFImportDroits::dropEvent(QDropEvent* event)
{
    // Each path is added by its own AddPath call, so a refused one is reported and the next ones
    // are still tried. URLs that are not local are passed over silently.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            AddPath(url.toLocalFile());
    event->acceptProposedAction();
}

// Returning true stops the event there. A turn of the wheel over the provider list would otherwise
// select another provider, and ProviderChanged would then replace the share and perhaps the filter
// unnoticed.
bool TFImportDroits::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ETiers && event->type() == QEvent::Wheel)
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace vesk
