/*
 * Builds the catalogue export window and drives one export at a time from it. The constructor lays
 * out the controls, connects them and then loads their lists from the database. Choices turns the
 * controls into one set of run choices, which BDemarrerClick checks and passes to a
 * CatalogueExportRun whose callbacks feed the log, the progress bars and m_reports. After the run
 * the reports are completed and copied row for row into vtReports, the table behind the grid. That
 * shared row order lets a filtered grid be traced back to m_reports for the workbook.
 */
#include "ExportCatalogueV3.h"

#include "platform/i18n/Translations.h"

#include "shell/DataModule.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"
#include "shell/Ravav32.h"
#include "shell/Utils.h"

#include "platform/db/Connection.h"
#include "platform/grid/DataGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace vesk {

VESK_RESOURCESTRING(ExportCatalogueV3, Msg_PleaseClickErrorLine, "Cliquez sur l'une des lignes de cette œuvre");
VESK_RESOURCESTRING(ExportCatalogueV3, Msg_NoWorkInClass, "Aucune œuvre du compte-rendu ne présente ce type d'erreur");
// The %s is replaced by the full path through format() when the question is asked.
VESK_RESOURCESTRING(ExportCatalogueV3, Ask_FileAlreadyExistsOverwrite, "Le fichier %s existe déjà, l'écraser ?");

namespace {
VESK_RESOURCESTRING(ExportCatalogueV3, Cap_AsConfigured, "Comme configuré pour le(s) tiers");
VESK_RESOURCESTRING(ExportCatalogueV3, Cap_AllOnOneLine, "Tout sur une ligne");
VESK_RESOURCESTRING(ExportCatalogueV3, Cap_ComputedCopyright, "Copyright calculé");
VESK_RESOURCESTRING(ExportCatalogueV3, Cap_RawCopyright, "Copyright brut");
VESK_RESOURCESTRING(ExportCatalogueV3, Cap_AllTypes, "Tous");
// %v and %m are QProgressBar's own placeholders for the current value and the maximum, so a
// translation has to keep them. At 3 of 12 the bar reads "Tiers 3/12".
VESK_RESOURCESTRING(ExportCatalogueV3, Cap_ThirdPartyProgress, "Tiers %v/%m");
VESK_RESOURCESTRING(ExportCatalogueV3, Cap_WorkProgress, "Œuvres %v/%m");
VESK_RESOURCESTRING(ExportCatalogueV3, Cap_ThirdParty, "Tiers");
VESK_RESOURCESTRING(ExportCatalogueV3, Cap_Type, "Type");
VESK_RESOURCESTRING(ExportCatalogueV3, Cap_Module, "Module");
VESK_RESOURCESTRING(ExportCatalogueV3, Cap_Title, "Titre");
VESK_RESOURCESTRING(ExportCatalogueV3, Cap_Message, "Message");
VESK_RESOURCESTRING(ExportCatalogueV3, Cap_Work, "Œuvre");
VESK_RESOURCESTRING(ExportCatalogueV3, Cap_Class, "Classe");
VESK_RESOURCESTRING(ExportCatalogueV3, Cap_Company, "Société");
VESK_RESOURCESTRING(ExportCatalogueV3, Cap_Publishers, "Éditeurs");

// Stands for "no date", since a QDateEdit can't hold a null one. Choices compares against it and
// then leaves the limit unset, so 1 January 1900 can't be used as a real limit.
const QDate kNoDate(1900, 1, 1);

// The box starts empty: Qt shows the special value text, here a space, whenever the date equals
// the minimum, and both are kNoDate. The minimum and the starting date must stay equal to kNoDate,
// or an untouched box would show a date and act as a limit.
QDateEdit* dateBox(QWidget* parent)
{
    auto* e = new QDateEdit(parent);
    e->setCalendarPopup(true);
    e->setMinimumDate(kNoDate);
    e->setSpecialValueText(QStringLiteral(" "));
    e->setDate(kNoDate);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return e;
}

// Expects the key in the query's first column and the text in its second. The key becomes the
// item's data, which is what Choices, FillGroups and the findData calls read back. The old items
// go before the query runs, so a query that returns no rows leaves the box empty.
void fill(QComboBox* box, db::Connection& c, const QString& sql, const QVariantList& values = {})
{
    box->clear();
    const db::Result r = db::exec(c, sql, values);
    for (int i = 0; i < r.rowCount(); ++i)
        box->addItem(r.text(i, 1), r.value(i, 0));
}

// The setting's name starts with the workstation's identifier, so each workstation remembers its
// own export folder. The constructor reads it and closeEvent writes it, both only when DM exists.
QString folderToken()
{
    return (DM ? DM->WorkstationId : QString()) + QStringLiteral(".folder_catalogexports");
}

} // namespace

// Runs once at the end of the layout and again at each language change, so it must bear being
// repeated. It changes texts in place and never rebuilds a list, which keeps the user's current
// selections. The widgets and the grid's columns must exist before the first call.
void TFExportCatalogueV3::applyCaptions()
{
    vTiers->setHorizontalHeaderLabels({Cap_ThirdParty.text()});
    // WorkId, ObjectId, ObjectType and ObjectName are not listed, so those columns keep the
    // captions given in the constructor in every language.
    const std::pair<const char*, const i18n::ResourceString*> reportCaptions[] = {
        {"ReportType", &Cap_Type},   {"ThirdPartyName", &Cap_ThirdParty}, {"Module", &Cap_Module},
        {"WorkTitle", &Cap_Title},   {"Message", &Cap_Message},           {"WorkString", &Cap_Work},
        {"ReportClass", &Cap_Class}, {"societe", &Cap_Company},           {"editeurs", &Cap_Publishers}};
    for (const auto& [field, text] : reportCaptions)
        vReports->setColumnCaption(QLatin1String(field), text->text());
    pbThirdParty->setFormat(Cap_ThirdPartyProgress);
    pbWork->setFormat(Cap_WorkProgress);
    // Entries are found by their data, not by position, so the format list can be reordered
    // freely. The other formats keep the fixed text they were added with.
    const std::pair<const char*, const i18n::ResourceString*> formats[] = {{"TIERS", &Cap_AsConfigured},
                                                                           {"TSUL", &Cap_AllOnOneLine}};
    for (const auto& [value, text] : formats)
        if (const int i = cbFormatExportOld->findData(QString::fromLatin1(value)); i >= 0)
            cbFormatExportOld->setItemText(i, *text);
    // These two go by position: index 0 must stay the CALC entry and index 1 the BRUT entry, in
    // the order the constructor adds them.
    cbOptionTypeCopyright->setItemText(0, Cap_ComputedCopyright);
    cbOptionTypeCopyright->setItemText(1, Cap_RawCopyright);
    // On the first call the type list is still empty, findData gives -1 and nothing is set; the
    // entry gets its caption when it is added later. Only language changes take this branch.
    if (const int i = cbTypeGroupe->findData(0); i >= 0)
        cbTypeGroupe->setItemText(i, Cap_AllTypes);
}

TFExportCatalogueV3::TFExportCatalogueV3(db::Connection& connection, QWidget* parent) : QWidget(parent), m_c(connection)
{
    setObjectName(QStringLiteral("TFExportCatalogueV3"));
    setWindowTitle(QStringLiteral("Export de catalogue"));
    // An accepted close deletes the window, which is why closeEvent has to refuse one while a run
    // is still calling back into it.
    setAttribute(Qt::WA_DeleteOnClose);
    RegisterExportRunReportClasses();

    tabs = new QTabWidget(this);
    auto* general = new QWidget(tabs);
    general->setObjectName(QStringLiteral("tsGeneral"));
    auto* left = new QVBoxLayout;

    auto* works = new QGroupBox(QStringLiteral("Œuvres..."), general);
    works->setObjectName(QStringLiteral("gbWorks"));
    auto* wl = new QFormLayout(works);
    // A row of a form, its caption named for its English text.
    const auto addRow = [](QFormLayout* form, QWidget* parent, const char* name, const QString& caption, auto* field) {
        auto* label = new QLabel(caption, parent);
        label->setObjectName(QLatin1String(name));
        form->addRow(label, field);
    };
    auto* buttons = new QHBoxLayout;
    // A QButtonGroup is exclusive by default, so checking one of the three buttons releases the
    // others. Choices relies on this: when neither the work nor the tag button is checked, the
    // group is meant.
    auto* group = new QButtonGroup(this);
    const auto toggle = [&](const char* name, const QString& text) {
        auto* b = new QToolButton(works);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setCheckable(true);
        group->addButton(b);
        buttons->addWidget(b);
        return b;
    };
    BSelOeu = toggle("BSelOeu", QStringLiteral("Une œuvre"));
    BSelGrp = toggle("BSelGrp", QStringLiteral("Groupe"));
    BSelTag = toggle("BSelTag", QStringLiteral("Tag"));
    BSelGrp->setChecked(true);
    wl->addRow(buttons);
    lcbOeu = new QComboBox(works);
    lcbOeu->setObjectName(QStringLiteral("lcbOeu"));
    lcbOeu->setEditable(true);
    cbTypeGroupe = new QComboBox(works);
    cbTypeGroupe->setObjectName(QStringLiteral("cbTypeGroupe"));
    cbGroupes = new QComboBox(works);
    cbGroupes->setObjectName(QStringLiteral("cbGroupes"));
    cbTags = new QComboBox(works);
    cbTags->setObjectName(QStringLiteral("cbTags"));
    EDateDu = dateBox(works);
    EDateAu = dateBox(works);
    ckHonorDoNotExport = new QCheckBox(QStringLiteral("Respecter \"Ne pas exporter\""), works);
    ckHonorDoNotExport->setObjectName(QStringLiteral("ckHonorDoNotExport"));
    ckHonorDoNotExport->setChecked(true);
    addRow(wl, works, "lWork", QStringLiteral("Œuvre"), lcbOeu);
    addRow(wl, works, "lTypeGroupe", QStringLiteral("Type de groupe"), cbTypeGroupe);
    addRow(wl, works, "lGroupe", QStringLiteral("Groupe"), cbGroupes);
    addRow(wl, works, "lTag", QStringLiteral("Tag"), cbTags);
    addRow(wl, works, "lDateDu", QStringLiteral("Créées entre le"), EDateDu);
    addRow(wl, works, "lDateAu", QStringLiteral("et le"), EDateAu);
    wl->addRow(ckHonorDoNotExport);
    left->addWidget(works);

    auto* options = new QGroupBox(QStringLiteral("Options"), general);
    auto* ol = new QFormLayout(options);
    cbFormatExportOld = new QComboBox(options);
    cbFormatExportOld->setObjectName(QStringLiteral("cbFormatExportOld"));
    // The first value of each pair is the code stored as item data and passed to the run as its
    // format; the second is only what the user reads. Changing a text is harmless, changing a code
    // changes what the run receives.
    const QList<QPair<const char*, QString>> formats = {
        {"TIERS", Cap_AsConfigured},
        {"CWR", QStringLiteral("CWR")},
        {"REX1", QStringLiteral("Repertoire EXchange (REX)")},
        {"CHRONO", QStringLiteral("Chrono")},
        {"CS", QStringLiteral("Catalog shipment")},
        {"TSUL", Cap_AllOnOneLine},
        {"MEWO", QStringLiteral("MEWO")},
        {"BOEM", QStringLiteral("BOEM")},
        {"MLC", QStringLiteral("MLC")},
        {"SCPP", QStringLiteral("SCPP")},
        {"IRS", QStringLiteral("ISWC Resolution Service")},
    };
    for (const auto& [value, text] : formats)
        cbFormatExportOld->addItem(text, QString::fromLatin1(value));
    cbOptionTypeCopyright = new QComboBox(options);
    cbOptionTypeCopyright->setObjectName(QStringLiteral("cbOptionTypeCopyright"));
    cbOptionTypeCopyright->addItem(Cap_ComputedCopyright, QStringLiteral("CALC"));
    cbOptionTypeCopyright->addItem(Cap_RawCopyright, QStringLiteral("BRUT"));
    ckHideAdms = new QCheckBox(QStringLiteral("Masquer ADM / SE / ES"), options);
    ckHideAdms->setObjectName(QStringLiteral("ckHideAdms"));
    addRow(ol, options, "lFormat", QStringLiteral("Format(s) d'export"), cbFormatExportOld);
    addRow(ol, options, "lTypeCopyright", QStringLiteral("Type de copyright"), cbOptionTypeCopyright);
    ol->addRow(ckHideAdms);
    cbSociete = new QComboBox(options);
    cbSociete->setObjectName(QStringLiteral("cbSociete"));
    addRow(ol, options, "lSociete", QStringLiteral("Émetteur"), cbSociete);
    EDest = new QLineEdit(options);
    EDest->setObjectName(QStringLiteral("EDest"));
    auto* browse = new QToolButton(options);
    browse->setText(QStringLiteral("..."));
    auto* dest = new QHBoxLayout;
    dest->addWidget(EDest);
    dest->addWidget(browse);
    auto* lDest = new QLabel(QStringLiteral("Destination"), options);
    lDest->setObjectName(QStringLiteral("lDest"));
    ol->addRow(lDest, dest);
    left->addWidget(options);

    vTiers = new QTableWidget(0, 1, general);
    vTiers->setObjectName(QStringLiteral("vTiers"));
    vTiers->horizontalHeader()->setStretchLastSection(true);
    vTiers->verticalHeader()->hide();
    vTiers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    left->addWidget(vTiers, 1);
    BDemarrer = new QPushButton(QStringLiteral("Démarrer"), general);
    BDemarrer->setObjectName(QStringLiteral("BDemarrer"));
    left->addWidget(BDemarrer);

    auto* right = new QVBoxLayout;
    mDebug = new QPlainTextEdit(general);
    mDebug->setObjectName(QStringLiteral("mDebug"));
    mDebug->setReadOnly(true);
    right->addWidget(mDebug, 1);
    pbThirdParty = new QProgressBar(general);

    pbWork = new QProgressBar(general);

    right->addWidget(pbThirdParty);
    right->addWidget(pbWork);
    pbThirdParty->hide();
    pbWork->hide();
    auto* gl = new QHBoxLayout(general);
    gl->addLayout(left, 1);
    gl->addLayout(right, 1);
    tabs->addTab(general, QStringLiteral("Général"));

    auto* report = new QWidget(tabs);
    report->setObjectName(QStringLiteral("tsReport"));
    auto* rl = new QVBoxLayout(report);
    auto* bar = new QHBoxLayout;
    bReportGroup = new QToolButton(report);
    bReportGroup->setObjectName(QStringLiteral("bReportGroup"));
    bReportGroup->setText(QStringLiteral("Groupe..."));
    bReportGroup->setToolTip(QStringLiteral("Créer un groupe avec les œuvres présentant un type d'erreur particulier"));
    bReportWorkbook = new QToolButton(report);
    bReportWorkbook->setObjectName(QStringLiteral("bReportWorkbook"));
    bReportWorkbook->setText(QStringLiteral("Excel..."));
    bReportWorkbook->setToolTip(QStringLiteral("Exporter le compte-rendu au format Excel"));
    bar->addWidget(bReportGroup);
    bar->addWidget(bReportWorkbook);
    bar->addStretch(1);
    rl->addLayout(bar);
    // The report as its grid shows it, one row per report line in the order
    // they came; the type shown as its text.
    for (const auto& [field, type, size] : std::initializer_list<std::tuple<const char*, db::FieldType, int>>{
             {"ReportType", db::FieldType::String, 5},
             {"ThirdPartyName", db::FieldType::String, 200},
             {"Module", db::FieldType::String, 30},
             {"WorkId", db::FieldType::Integer, 0},
             {"WorkTitle", db::FieldType::String, 20},
             {"ObjectId", db::FieldType::Integer, 0},
             {"ObjectType", db::FieldType::String, 20},
             {"Message", db::FieldType::String, 200},
             {"ObjectName", db::FieldType::String, 200},
             {"WorkString", db::FieldType::String, 200},
             {"ReportClass", db::FieldType::Integer, 0},
             {"societe", db::FieldType::String, 0},
             {"editeurs", db::FieldType::String, 0}})
        vtReports.addField(QLatin1String(field), type, size);
    // The table is opened once all its fields are added, and the grid is attached after that.
    // FillReportGrid appends values by position, so its list must follow the field order above.
    vtReports.open();
    vReports = new grid::DataGrid(report);
    vReports->setObjectName(QStringLiteral("vReports"));
    vReports->setReadOnly(true);
    vReports->setDataSet(&vtReports);
    std::vector<grid::GridColumn> reportColumns;
    for (const auto& [field, caption] :
         std::initializer_list<std::pair<const char*, const char*>>{{"ReportType", "Type"},
                                                                    {"ThirdPartyName", "Tiers"},
                                                                    {"Module", "Module"},
                                                                    {"WorkId", "IdOeu"},
                                                                    {"WorkTitle", "Titre"},
                                                                    {"ObjectId", "ObjectId"},
                                                                    {"ObjectType", "ObjectType"},
                                                                    {"Message", "Message"},
                                                                    {"ObjectName", "ObjectName"},
                                                                    {"WorkString", "Œuvre"},
                                                                    {"ReportClass", "Classe"},
                                                                    {"societe", "Société"},
                                                                    {"editeurs", "Éditeurs"}})
        reportColumns.push_back(grid::ReadOnlyColumn(QLatin1String(field), QString::fromUtf8(caption), 100));
    vReports->setColumns(std::move(reportColumns));
    // What the user filters out here is also left out of the workbook, because ShownReports walks
    // the grid's visible rows.
    vReports->setFilterRowVisible(true);
    rl->addWidget(vReports, 1);
    tabs->addTab(report, QStringLiteral("Compte-rendu"));

    auto* main = new QVBoxLayout(this);
    main->addWidget(tabs);
    // Placed after the last widget and the grid's columns are created, since it touches them
    // without checking for null.
    applyCaptions();
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] { applyCaptions(); });
    resize(1000, 640);

    // buttonClicked comes only from a user's click, not from setChecked. That is why selectOneWork
    // and SelectGroup call UpdateSelectionControls themselves.
    connect(group, &QButtonGroup::buttonClicked, this, [this] { UpdateSelectionControls(); });
    connect(cbOptionTypeCopyright, &QComboBox::currentIndexChanged, this, [this] { UpdateSelectionControls(); });
    connect(cbTypeGroupe, &QComboBox::currentIndexChanged, this, [this] { ShowFailures([this] { FillGroups(); }); });
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, QString(), EDest->text());
        if (!dir.isEmpty())
            EDest->setText(dir);
    });
    connect(BDemarrer, &QPushButton::clicked, this, [this] { ShowFailures([this] { BDemarrerClick(); }); });
    connect(vReports, &grid::DataGrid::cellDoubleClicked, this,
            [this](int row, int) { ShowFailures([this, row] { OpenReportRow(row); }); });
    connect(bReportWorkbook, &QToolButton::clicked, this, [this] {
        QString path = QFileDialog::getSaveFileName(this, QString(), EDest->text(), QStringLiteral("Excel (*.xlsx)"));
        if (path.isEmpty())
            return;
        if (!path.toLower().contains(QStringLiteral(".xlsx")))
            path += QStringLiteral(".xlsx");
        const QFileInfo fi(path);
        // Only the file name is sanitized; the folder is kept as chosen, as its separators have to
        // survive.
        path = WithTrailingSeparator(fi.path()) + SanitizeFileName(fi.fileName());
        // Asked here even though the save dialog may have asked already: the added extension or
        // the sanitizing can lead to another file than the one confirmed there. Choosing "report"
        // gives "report.xlsx", which the dialog may not have looked at. Any answer but Yes writes
        // nothing.
        if (QFileInfo::exists(path)
            && Ask(Ask_FileAlreadyExistsOverwrite.format({path}), {Answer::Yes, Answer::Cancel}, MessageKind::Warning)
                   != Answer::Yes)
            return;
        ShowFailures([this, path] { ExportReportToWorkbook(path); });
    });
    connect(bReportGroup, &QToolButton::clicked, this, [this] {
        QMenu menu(this);
        // m_seen serves as a set: its keys are the report classes met by AddReportLine, its values
        // are just true. With no key the menu has no entry.
        for (auto it = m_seen.constBegin(); it != m_seen.constEnd(); ++it) {
            // Copied out of the iterator because the action fires during menu.exec, after the loop
            // and its iterator are gone.
            const int reportClass = it.key();
            menu.addAction(ReportClassMessage(reportClass), this, [this, reportClass] {
                ShowFailures([this, reportClass] { CreateReportGroup(reportClass); });
            });
        }
        menu.exec(QCursor::pos());
    });

    ShowFailures([this] {
        // Third parties marked as able to receive catalogues come first, then the rest by name.
        // NULLS LAST is needed because PostgreSQL puts nulls ahead of everything in a descending
        // sort.
        const db::Result tiers = m_c.exec(QStringLiteral(
            "SELECT idthirdparty, nom FROM thirdparty ORDER BY canreceivecatalogues DESC NULLS LAST, nom"));
        vTiers->setRowCount(tiers.rowCount());
        for (int i = 0; i < tiers.rowCount(); ++i) {
            auto* item = new QTableWidgetItem(tiers.text(i, 1));
            // The key travels with the row under UserRole; SetRecipientChecked and Choices read it
            // from there, so the order of the rows doesn't matter to them.
            item->setData(Qt::UserRole, tiers.value(i, 0));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            vTiers->setItem(i, 0, item);
        }
        // The type list's signal is already connected, and adding the first item or moving the
        // selection would each reload the groups. Blocking it leaves a single load, the explicit
        // FillGroups call below.
        cbTypeGroupe->blockSignals(true);
        // The data 0 means no restriction by type; FillGroups tests for it, and applyCaptions
        // finds the entry by it.
        cbTypeGroupe->addItem(Cap_AllTypes, 0);
        const db::Result types =
            m_c.exec(QStringLiteral("SELECT idtypegroupe, nom::varchar(30) FROM typesgroupes ORDER BY idtypegroupe"));
        for (int i = 0; i < types.rowCount(); ++i)
            cbTypeGroupe->addItem(types.text(i, 1), types.value(i, 0));
        // The type whose key is 8 is preselected. findData returns a position, not the key, and
        // gives -1 when there is no such type; the list then starts on entry 0, all types.
        const int eight = cbTypeGroupe->findData(8);
        cbTypeGroupe->setCurrentIndex(eight >= 0 ? eight : 0);
        cbTypeGroupe->blockSignals(false);
        FillGroups();
        fill(cbTags, m_c, QStringLiteral("SELECT idtag, name FROM tags WHERE objecttype = 'G' ORDER BY name"));
        fill(cbSociete, m_c, QStringLiteral("SELECT idsociete, nom FROM societes ORDER BY nom"));
        if (DM && SettingExists(folderToken()))
            EDest->setText(GetSetting(folderToken()));
    });
    // Gives the controls their first enabled state, since no click has happened yet. The group
    // button is checked at this point, so the list of works isn't loaded when the window opens.
    UpdateSelectionControls();
}

TFExportCatalogueV3::~TFExportCatalogueV3() = default;

void TFExportCatalogueV3::closeEvent(QCloseEvent* e)
{
    // Refusing the close keeps the window, and with it the run, the report and the widgets used by
    // the callbacks, alive until BDemarrerClick has finished.
    if (m_running) {
        e->ignore();
        return;
    }
    // An empty destination isn't stored, so the folder remembered earlier stays in the settings.
    if (DM && !EDest->text().isEmpty())
        ShowFailures([this] { SetSetting(folderToken(), EDest->text()); });
    QWidget::closeEvent(e);
}

void TFExportCatalogueV3::UpdateSelectionControls()
{
    const bool one = BSelOeu->isChecked();
    lcbOeu->setEnabled(one);
    cbTypeGroupe->setEnabled(BSelGrp->isChecked());
    cbGroupes->setEnabled(BSelGrp->isChecked());
    cbTags->setEnabled(BSelTag->isChecked());
    EDateDu->setEnabled(!one);
    EDateAu->setEnabled(!one);
    ckHonorDoNotExport->setEnabled(!one);
    ckHideAdms->setEnabled(cbOptionTypeCopyright->currentData().toString() == u"BRUT");
    // The list of works covers the whole oeu table, so it is loaded only when the single-work
    // choice is first used. Once it holds items it isn't read again, and works created later don't
    // appear in this window.
    if (one && lcbOeu->count() == 0)
        ShowFailures([this] {
            fill(lcbOeu, m_c,
                 QStringLiteral("SELECT idoeu, COALESCE(titrelong, '') FROM oeu ORDER BY titrelong, idoeu"));
        });
}

void TFExportCatalogueV3::FillGroups()
{
    // With no current item the data is invalid and toInt gives 0, which falls into the
    // unrestricted query. With type 8 selected, only the groups whose idtypegroupe is 8 are
    // listed.
    const int type = cbTypeGroupe->currentData().toInt();
    if (type == 0)
        fill(cbGroupes, m_c, QStringLiteral("SELECT idgroupe, nom FROM groupes ORDER BY nom"));
    else
        fill(cbGroupes, m_c, QStringLiteral("SELECT idgroupe, nom FROM groupes WHERE idtypegroupe = $1 ORDER BY nom"),
             {type});
}

void TFExportCatalogueV3::selectOneWork(int idoeu)
{
    BSelOeu->setChecked(true);
    // Must come before findData: this call loads the works if the list is still empty, and without
    // it no key would be found.
    UpdateSelectionControls();
    const int i = lcbOeu->findData(idoeu);
    // An unknown key leaves the list where it was, without any message.
    if (i >= 0)
        lcbOeu->setCurrentIndex(i);
}

void TFExportCatalogueV3::SelectGroup(int idgroupe)
{
    BSelGrp->setChecked(true);
    UpdateSelectionControls();
    // Lifts the type restriction first, since the wanted group may belong to a type other than the
    // one selected and would then be missing from the list.
    cbTypeGroupe->setCurrentIndex(0); // every type
    // Setting the index signals only when it really changes. If it was already 0 nothing has been
    // reloaded, and this call makes sure that groups created since the last load are found.
    ShowFailures([this] { FillGroups(); });
    const int i = cbGroupes->findData(idgroupe);
    if (i >= 0)
        cbGroupes->setCurrentIndex(i);
}

// Does nothing when the key isn't in the list. The change is made on the item's check state, the
// same place Choices reads.
void TFExportCatalogueV3::SetRecipientChecked(int idthirdparty, bool checked)
{
    for (int i = 0; i < vTiers->rowCount(); ++i)
        if (vTiers->item(i, 0)->data(Qt::UserRole).toInt() == idthirdparty)
            vTiers->item(i, 0)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Reads the controls without changing them and checks nothing itself; BDemarrerClick leaves that
// to the run's Check. A list with no current item gives the key 0. The label is the text shown in
// the list, taken along with the key.
ExportRunChoices TFExportCatalogueV3::Choices() const
{
    ExportRunChoices c;
    if (BSelOeu->isChecked()) {
        c.selection = ExportSelection::Work;
        c.idoeu = lcbOeu->currentIndex() >= 0 ? lcbOeu->currentData().toInt() : 0;
        c.selectionLabel = lcbOeu->currentText();
    } else if (BSelTag->isChecked()) {
        c.selection = ExportSelection::Tag;
        c.idtag = cbTags->currentIndex() >= 0 ? cbTags->currentData().toInt() : 0;
        c.selectionLabel = cbTags->currentText();
    } else {
        c.selection = ExportSelection::Group;
        c.idgroupe = cbGroupes->currentIndex() >= 0 ? cbGroupes->currentData().toInt() : 0;
        c.selectionLabel = cbGroupes->currentText();
    }
    // A date still at kNoDate is skipped, so the limit keeps the default of ExportRunChoices. The
    // two limits are independent: either one can be set alone.
    if (EDateDu->date() != kNoDate)
        c.createdFrom = EDateDu->date();
    if (EDateAu->date() != kNoDate)
        c.createdTo = EDateAu->date();
    c.honorDoNotExport = ckHonorDoNotExport->isChecked();
    c.format = cbFormatExportOld->currentData().toString();
    // BRUT selects the stored chains; anything else, including no selection, selects the resolved
    // ones.
    c.mode = cbOptionTypeCopyright->currentData().toString() == u"BRUT" ? ChainMode::Stored : ChainMode::Resolved;
    c.hideAdministrators = c.mode == ChainMode::Stored && ckHideAdms->isChecked();
    c.idsociete = cbSociete->currentIndex() >= 0 ? cbSociete->currentData().toInt() : 0;
    c.destination = EDest->text();
    // Recipients follow the order of the table, not the order in which they were ticked, and each
    // carries both its key and its name.
    for (int i = 0; i < vTiers->rowCount(); ++i) {
        const QTableWidgetItem* item = vTiers->item(i, 0);
        if (item->checkState() == Qt::Checked)
            c.recipients.append({item->data(Qt::UserRole).toInt(), item->text()});
    }
    return c;
}

// Called by the run for each report line. It only collects; the grid is filled in one go after the
// run, so nothing appears there while works are being exported.
void TFExportCatalogueV3::AddReportLine(const TExportReport& report)
{
    m_reports.append(MakeReportRow(report));
    m_seen.insert(report.ReportClass, true);
}

// Checks the choices, wires the run's callbacks to the window, runs, then shows the report. The
// callbacks capture this window, so it has to outlive the run. The whole run happens inside this
// call.
void TFExportCatalogueV3::BDemarrerClick()
{
    // A second guard besides the disabled button, for calls that don't come through it.
    if (m_running)
        return;
    const ExportRunChoices choices = Choices();
    m_run = std::make_unique<CatalogueExportRun>(
        m_c, [this](AbstractExporter*, const TExportReport& r) { AddReportLine(r); });
    // An empty string means the choices are accepted. Otherwise the message is shown and the
    // method leaves before the grid is cleared, so the previous run's lines stay visible.
    const QString problem = m_run->Check(choices);
    if (!problem.isEmpty()) {
        ShowMessage(problem, MessageKind::Error);
        return;
    }
    m_run->ProgramVersion = DM ? DM->FullVersion : QCoreApplication::applicationVersion();
    m_run->log = [this](const QString& line) { mDebug->appendPlainText(line); };
    m_run->failure = [](const QString& message) { ShowMessage(message, MessageKind::Error); };
    m_run->recipientProgress = [this](int done, int total) {
        // A QProgressBar whose minimum and maximum are both 0 turns into a busy indicator. A total
        // of 0 therefore becomes a maximum of 1, giving a plain bar at 0/1.
        pbThirdParty->setMaximum(std::max(1, total));
        pbThirdParty->setValue(done);
    };
    m_run->workProgress = [this](int done, int total) {
        pbWork->setMaximum(std::max(1, total));
        pbWork->setValue(done);
    };
    m_run->askOverwrite = [](const QString& question) {
        // Anything but Yes counts as a refusal, so closing or cancelling the question never allows
        // an overwrite.
        return Ask(question, {Answer::Yes, Answer::Cancel}, MessageKind::Warning) == Answer::Yes;
    };
    m_reports.clear();
    vtReports.clear();
    pbThirdParty->show();
    pbWork->show();
    BDemarrer->setEnabled(false);
    m_running = true;
    // Restores the window in its destructor, so it happens on a normal end and also when an
    // exception leaves Run or the filling of the report. Without it a failed run would leave
    // m_running set, and the window could neither start again nor close.
    struct Finish {
        TFExportCatalogueV3* w;
        ~Finish()
        {
            w->m_running = false;
            w->BDemarrer->setEnabled(true);
            w->pbThirdParty->hide();
            w->pbWork->hide();
        }
    } finish{this};
    m_run->Run(choices);
    // Completes the collected rows before they are shown. The order matters, because
    // FillReportGrid copies the values and wouldn't pick up later changes.
    FillReportWorks(m_c, m_reports);
    FillReportGrid();
    tabs->setCurrentIndex(1);
}

// Rebuilds the table from m_reports, one row for each report and in the same order. ShownReports
// depends on this, so no row may be skipped or sorted here.
void TFExportCatalogueV3::FillReportGrid()
{
    static const QString kinds[] = {QStringLiteral("Info"), QStringLiteral("Warn"), QStringLiteral("Error")};
    vtReports.clear();
    // The type is clamped to 1..3 before it indexes the three texts: 1 gives Info, 2 Warn, 3
    // Error, while 0 would show as Info and 7 as Error instead of reading outside the array.
    // Titles are cut to the 20 characters their field is declared with; m_reports keeps them
    // whole.
    for (const ExportReportRow& r : std::as_const(m_reports))
        vtReports.appendRow({kinds[std::clamp(r.ReportType, 1, 3) - 1], r.ThirdPartyName, r.Module, r.WorkId,
                             r.WorkTitle.left(20), r.ObjectId, r.ObjectType, r.Message, r.ObjectName, r.WorkString,
                             r.ReportClass, r.societe, r.editeurs});
    vReports->fitColumnsToContents();
}

// Returns the full reports behind the rows the grid currently shows, in the grid's order. If it
// shows table rows 5 and 2, the result is m_reports[5] then m_reports[2]. Positions without a
// matching report are skipped.
QList<ExportReportRow> TFExportCatalogueV3::ShownReports() const
{
    // The table's rows are the report's, in the same order.
    QList<ExportReportRow> shown;
    for (int p = 0; p < vReports->rowCount(); ++p)
        if (const int row = vReports->sourceRowAt(p); row >= 0 && row < m_reports.size())
            shown.append(m_reports[row]);
    return shown;
}

void TFExportCatalogueV3::OpenReportRow(int row)
{
    if (row < 0 || row >= m_reports.size()) {
        ShowMessage(Msg_PleaseClickErrorLine);
        return;
    }
    const ExportReportRow& r = m_reports[row];
    // Lines about an AD object open that object by its own key; all others open the work, whatever
    // object they name.
    if (r.ObjectType == u"AD")
        OpenRecordByKey(QStringLiteral("idad"), r.ObjectId);
    else
        OpenRecordByKey(QStringLiteral("idoeu"), r.WorkId);
}

// Writes what the grid shows, so a filter narrows the workbook too, but from the stored reports,
// with their uncut titles.
void TFExportCatalogueV3::ExportReportToWorkbook(const QString& path)
{
    SaveReportWorkbook(path, ShownReports());
}

// Works from all of m_reports, whatever the grid's filter hides. Returns the new group's key, or 0
// when the name prompt is cancelled or no work in the report has this class.
int TFExportCatalogueV3::CreateReportGroup(int reportClass)
{
    const std::optional<QString> name = Prompter::current().askText(
        QStringLiteral("Nom du groupe"), QStringLiteral("Indiquez le nom du groupe à créer"),
        QStringLiteral("Export - ") + ReportClassMessage(reportClass), false);
    if (!name)
        return 0;
    const int idgroupe = CreateGroupFromReportClass(m_c, *name, m_reports, reportClass);
    if (idgroupe == 0) {
        ShowMessage(Msg_NoWorkInClass, MessageKind::Warning);
        return 0;
    }
    // Reached only with a real key, so the new group's record opens right after it is created.
    OpenRecordByKey(QStringLiteral("idgroupe"), idgroupe);
    return idgroupe;
}

} // namespace vesk
