// The statements window's verifications: the works whose amounts are not
// shared out in full, their workbook, the groups made of them, the payout
// detail of one, and the moving of their faulty lines to another date.
#include "DecomptesV10.h"
#include "StatementReports.h"
#include "Verifications.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/LookupCombo.h"
#include "platform/report/Report.h"
#include "shell/DataModule.h"
#include "shell/DataModule_Services.h"
#include "shell/Prompter.h"
#include "shell/SmallDialogs.h"
#include "shell/WaitCursor.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace DecomptesV10 {
VESK_RESOURCESTRING(DecomptesV10, Msg_FileExported, "Fichier exporté");
VESK_RESOURCESTRING(DecomptesV10, Msg_FileCreated, "Le fichier %s a été créé");
VESK_RESOURCESTRING(DecomptesV10, Cap_GroupName, "Nom du groupe");
VESK_RESOURCESTRING(DecomptesV10, Msg_GroupName, "Indiquez le nom du groupe à créer");
VESK_RESOURCESTRING(DecomptesV10, Msg_GroupCreation, "Création de groupe");
VESK_RESOURCESTRING(DecomptesV10, Msg_GroupCreated, "Groupe %s créé");
VESK_RESOURCESTRING(DecomptesV10, Err_Error, "Erreur: %s");
VESK_RESOURCESTRING(DecomptesV10, Err_SelectAtLeastOneLine, "Vous devez sélectionner au moins une ligne");
VESK_RESOURCESTRING(DecomptesV10, Cap_ShiftRights, "Report de droits");
VESK_RESOURCESTRING(DecomptesV10, Msg_ShiftRights,
                    "Indiquez la date à laquelle vous souhaitez reporter ces droits en erreur");
} // namespace DecomptesV10

using namespace DecomptesV10;
using namespace statements;

// Builds the tab as two sibling panels: the working one with scope, options, grid and buttons, and
// a waiting one that starts hidden. No rows are loaded here, because the grid has no data set
// until bRecalculateVerifsClick attaches qVerifsGlobal.
QWidget* TFDecomptesV10::buildVerifsTab()
{
    auto* tab = new QWidget(this);
    auto* v = new QVBoxLayout(tab);
    m_verifsActive = new QWidget(tab);
    m_verifsActive->setObjectName(QStringLiteral("m_verifsActive"));
    auto* av = new QVBoxLayout(m_verifsActive);
    av->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout;
    auto* works = new QGroupBox(QStringLiteral("Œuvres à vérifier"), m_verifsActive);
    works->setObjectName(QStringLiteral("gbVerifsWorks"));
    auto* wf = new QFormLayout(works);
    rbVerifsAll = new QRadioButton(QStringLiteral("Toutes"), works);
    rbVerifsAll->setObjectName(QStringLiteral("rbVerifsAll"));
    rbVerifsSoc = new QRadioButton(QStringLiteral("Société"), works);
    rbVerifsSoc->setObjectName(QStringLiteral("rbVerifsSoc"));
    rbVerifsGroup = new QRadioButton(QStringLiteral("Groupe"), works);
    rbVerifsGroup->setObjectName(QStringLiteral("rbVerifsGroup"));
    LOsoc = new grid::LookupCombo(works);
    // Disabled until its radio button is checked. No radio button is checked in this method, so a
    // first recalculation without a choice uses a default WorksScope.
    LOsoc->setEnabled(false);
    lcbGroupesOeuvres = new grid::LookupCombo(works);
    lcbGroupesOeuvres->setSource(&DM->qListeGroupesOeuvres, QStringLiteral("idgroupe"), {QStringLiteral("nom")});
    lcbGroupesOeuvres->setDropDownRows(30);
    lcbGroupesOeuvres->setEnabled(false);
    wf->addRow(rbVerifsAll);
    wf->addRow(rbVerifsSoc, LOsoc);
    wf->addRow(rbVerifsGroup, lcbGroupesOeuvres);
    // toggled carries the new state, so the same connection enables the combo when its button is
    // checked and disables it when another is chosen.
    connect(rbVerifsSoc, &QRadioButton::toggled, LOsoc, &QWidget::setEnabled);
    connect(rbVerifsGroup, &QRadioButton::toggled, lcbGroupesOeuvres, &QWidget::setEnabled);
    top->addWidget(works);
    auto* options = new QGroupBox(QStringLiteral("Options"), m_verifsActive);
    options->setObjectName(QStringLiteral("gbVerifsOptions"));
    auto* of = new QFormLayout(options);
    ckVerifs_detailbyimport = new QCheckBox(QStringLiteral("Détail par import"), options);
    ckVerifs_detailbyimport->setObjectName(QStringLiteral("ckVerifs_detailbyimport"));
    EVerifsSeuil = new QDoubleSpinBox(options);
    EVerifsSeuil->setObjectName(QStringLiteral("EVerifsSeuil"));
    EVerifsSeuil->setDecimals(4);
    EVerifsSeuil->setRange(0.0000001, 1e9);
    // Starts from the constant that the payout detail also uses. A change made here reaches only
    // the next recalculation, not the detail report.
    EVerifsSeuil->setValue(kDefaultThreshold);
    of->addRow(ckVerifs_detailbyimport);
    of->addRow(QStringLiteral("Seuil"), EVerifsSeuil);
    top->addWidget(options);
    bRecalculateVerifs = new QPushButton(QStringLiteral("Recalculer"), m_verifsActive);
    bRecalculateVerifs->setObjectName(QStringLiteral("bRecalculateVerifs"));
    connect(bRecalculateVerifs, &QPushButton::clicked, this, [this] { bRecalculateVerifsClick(); });
    top->addWidget(bRecalculateVerifs, 0, Qt::AlignBottom);
    top->addStretch(1);
    av->addLayout(top);

    GVerifsView = new grid::DataGrid(m_verifsActive);
    GVerifsView->setObjectName(QStringLiteral("GVerifsView"));
    // Field names are plain Latin-1 while captions are decoded as UTF-8 because they carry
    // accents. Each column built here is read-only.
    auto column = [](const char* field, const char* caption, int width, grid::DisplayFormat format = {}) {
        grid::GridColumn c;
        c.field = QLatin1String(field);
        c.caption = QString::fromUtf8(caption);
        c.width = width;
        c.readOnly = true;
        c.format = format;
        return c;
    };
    // The field names must match those of qVerifsGlobal. The idimport and tiers columns are shown
    // or hidden at each recalculation, depending on the detail by import option.
    GVerifsView->setColumns(
        {column("idimport", "N° import", 70), column("tiers", "Tiers", 110), column("cocv", "CoCv", 80),
         column("accountcode", "Account code", 90), column("accountname", "Account name", 140),
         column("titrelong", "Titre", 220), column("authors", "Auteurs", 160),
         column("montanterreur", "Montant erreur", 100, grid::DisplayFormat::number(2)), column("idoeu", "idoeu", 50),
         column("minpcterr", "Taux min", 70, grid::DisplayFormat::percent(2)),
         column("maxpcterr", "Taux max", 70, grid::DisplayFormat::percent(2))});
    // Hidden from the user but still needed: idoeu is the grid's key, and the handlers read it
    // from the data set to know which works the rows stand for.
    GVerifsView->setColumnVisible(QStringLiteral("idoeu"), false);
    GVerifsView->setReadOnly(true);
    GVerifsView->setKeyField(QStringLiteral("idoeu"));
    // Several rows can be selected at once, which group creation and the date shift both rely on.
    GVerifsView->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GVerifsView->setFilterRowVisible(true);
    GVerifsView->setIncrementalSearch(true);
    GVerifsView->setFooterVisible(true);
    GVerifsView->setFooterSummary(QStringLiteral("titrelong"), grid::SummaryKind::Count);
    GVerifsView->setFooterSummary(QStringLiteral("montanterreur"), grid::SummaryKind::Sum);
    GVerifsView->setGroupByBoxVisible(false);
    av->addWidget(GVerifsView, 1);
    // Opens the record of the work on the double-clicked row. A negative row means no data row and
    // is ignored.
    connect(GVerifsView, &grid::DataGrid::cellDoubleClicked, this, [this](int row) {
        if (row >= 0)
            OpenRecordByKey(QStringLiteral("idoeu"), qVerifsGlobal.valueAt(row, qVerifsGlobal.fieldNo(u"idoeu")));
    });
    pmVerifs = new QMenu(this);
    pmVerifs->setObjectName(QStringLiteral("pmVerifs"));
    pmVerifs
        ->addAction(QStringLiteral("Reporter les droits en erreur des oeuvres sélectionnées à une autre date"), this,
                    [this] { bVerifsShiftRightsDateClick(); })
        ->setObjectName(QStringLiteral("aShiftRightsDate"));
    // Without this policy Qt does not emit customContextMenuRequested, and the menu would not
    // open.
    GVerifsView->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GVerifsView->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // No menu over the empty area below the rows. The position is in viewport coordinates, as
        // it is for item views, so it is mapped through the viewport and not through the view
        // itself.
        if (GVerifsView->view()->indexAt(at).isValid())
            pmVerifs->popup(GVerifsView->view()->viewport()->mapToGlobal(at));
    });

    auto* buttons = new QHBoxLayout;
    bCreateGroup = new QPushButton(QStringLiteral("Créer un groupe"), m_verifsActive);
    bCreateGroup->setObjectName(QStringLiteral("bCreateGroup"));
    bViewVerifDetail = new QPushButton(QStringLiteral("Voir le détail"), m_verifsActive);
    bViewVerifDetail->setObjectName(QStringLiteral("bViewVerifDetail"));
    bExportVerif = new QPushButton(QStringLiteral("Exporter"), m_verifsActive);
    bExportVerif->setObjectName(QStringLiteral("bExportVerif"));
    connect(bCreateGroup, &QPushButton::clicked, this, [this] { bCreateGroupClick(); });
    connect(bViewVerifDetail, &QPushButton::clicked, this, [this] { bViewVerifDetailClick(); });
    // The path that bExportVerifClick returns is dropped here; it serves callers that invoke the
    // method directly.
    connect(bExportVerif, &QPushButton::clicked, this, [this] { bExportVerifClick(); });
    buttons->addWidget(bCreateGroup);
    buttons->addWidget(bViewVerifDetail);
    buttons->addWidget(bExportVerif);
    buttons->addStretch(1);
    av->addLayout(buttons);
    v->addWidget(m_verifsActive);

    m_verifsInactive = new QWidget(tab);
    m_verifsInactive->setObjectName(QStringLiteral("m_verifsInactive"));
    auto* iv = new QVBoxLayout(m_verifsInactive);
    auto* actv2 = new QProgressBar(m_verifsInactive);
    // An equal minimum and maximum of 0 makes Qt show a busy indicator instead of a percentage.
    actv2->setRange(0, 0);
    iv->addStretch(1);
    iv->addWidget(actv2);
    iv->addStretch(1);
    v->addWidget(m_verifsInactive);
    m_verifsInactive->hide();

    // Held in a member so that the question can be replaced without touching
    // bVerifsShiftRightsDateClick. Cancelling the dialog or leaving an invalid date both give
    // nullopt, which the handler takes as giving up.
    askShiftDate = [this]() -> std::optional<QDate> {
        TFAskDate dialog(this);
        dialog.setWindowTitle(Cap_ShiftRights);
        dialog.l1->setText(Msg_ShiftRights);
        if (dialog.exec() != QDialog::Accepted || !dialog.EDate->date().isValid())
            return std::nullopt;
        return dialog.EDate->date();
    };
    return tab;
}

// Reopens qVerifsGlobal with the threshold, detail option and scope now on screen. The export, the
// group creation, the detail and the date shift all work on this query, so they see the last
// recalculation and not later changes to the options.
void TFDecomptesV10::bRecalculateVerifsClick()
{
    // Detached before the query is reopened, so the grid does not read rows that are being
    // replaced. It is attached again at the end, after a reported failure too.
    GVerifsView->setDataSet(nullptr);
    const bool byImport = ckVerifs_detailbyimport->isChecked();
    GVerifsView->setColumnVisible(QStringLiteral("idimport"), byImport);
    GVerifsView->setColumnVisible(QStringLiteral("tiers"), byImport);
    WorksScope scope;
    // A scope counts only when its combo has a key. With "Société" checked and nothing picked,
    // both tests fail and scope keeps its default value.
    if (rbVerifsSoc->isChecked() && !LOsoc->keyValue().isNull())
        scope = {WorksScope::Kind::Company, LOsoc->keyValue().toInt()};
    else if (rbVerifsGroup->isChecked() && !lcbGroupesOeuvres->keyValue().isNull())
        scope = {WorksScope::Kind::Group, lcbGroupesOeuvres->keyValue().toInt()};
    ShowFailures([&] { OpenVerifsGlobal(qVerifsGlobal, EVerifsSeuil->value(), byImport, scope); });
    GVerifsView->setDataSet(&qVerifsGlobal);
}

// Returns the path of the workbook written, or an empty string when nothing has been calculated
// yet or the export failed.
QString TFDecomptesV10::bExportVerifClick()
{
    if (!qVerifsGlobal.isActive())
        return {};
    // The name derives from the period alone, so two exports of the same period in the same folder
    // target the same path.
    const QString file = QDir(DM->CurrentFolder).filePath(VerificationsFileName(PeriodSubtitle()));
    // The notification below is reached only when the export went through, so it does not announce
    // a file that was not written.
    if (!ShowFailures([&] { ExportVerifications(qVerifsGlobal, PeriodSubtitle(), file); }))
        return {};
    Prompter::current().notify(Msg_FileExported, Msg_FileCreated.format({file}));
    return file;
}

// Makes a group from the works of the grid, under a name the user can edit. An empty name, as well
// as a grid with no visible row, ends the method without creating anything.
void TFDecomptesV10::bCreateGroupClick()
{
    if (!qVerifsGlobal.isActive())
        return;
    const QString name = AskText(Cap_GroupName, Msg_GroupName, QStringLiteral("Vérifs %1").arg(PeriodSubtitle()));
    if (name.isEmpty() || GVerifsView->rowCount() == 0)
        return;
    // Two rows or more selected: their works; otherwise every work the
    // filter shows.
    QList<int> rows = GVerifsView->selectedSourceRows();
    // A single selected row is not taken as a choice: with 40 rows shown and 1 selected, all 40
    // are used; with 3 selected, just those 3. sourceRowAt turns a displayed position into a row
    // of the query, which differs once the grid is filtered or sorted.
    if (rows.size() < 2) {
        rows.clear();
        for (int pos = 0; pos < GVerifsView->rowCount(); ++pos)
            rows << GVerifsView->sourceRowAt(pos);
    }
    QList<int> works;
    const int f = qVerifsGlobal.fieldNo(u"idoeu");
    for (int r : std::as_const(rows))
        works << qVerifsGlobal.valueAt(r, f).toInt();
    // Caught here instead of through ShowFailures so that the message gets the "Erreur:" prefix.
    try {
        CreateGroupOfWorks(DM->PgConnection1, name, works);
        Prompter::current().notify(Msg_GroupCreation, Msg_GroupCreated.format({name}));
        // The group already exists at this point. Its own ShowFailures keeps a failed refresh of
        // the list from being reported as a failed creation.
        ShowFailures([] { DM->RefreshViewListeGroupesOeuvres(); });
    } catch (...) {
        ShowMessage(Err_Error.format({FailureText()}), MessageKind::Error);
    }
}

// Works on the current row, not on the selection, so one work is detailed even when several rows
// are selected. A negative row means there is no current one.
void TFDecomptesV10::bViewVerifDetailClick()
{
    const int row = GVerifsView->currentSourceRow();
    if (row < 0)
        return;
    const QVariant idoeu = qVerifsGlobal.valueAt(row, qVerifsGlobal.fieldNo(u"idoeu"));
    // The payout check's own threshold, on the work tables as they stand.
    ShowFailures([&] {
        // The report receives a pointer to this local query, so it must be prepared before the
        // lambda ends and detail is destroyed.
        db::Query detail(DM->PgConnection1);
        OpenVerifsDetail(detail, kDefaultThreshold, idoeu);
        auto rep = CreateRepVerifs(&detail);
        TranslateReport(*rep, QStringLiteral("TFVerifReversements"));
        ShowReport(rep->prepare(), false);
    });
}

// Moves the faulty rights of the selected works to one date. It does not reopen qVerifsGlobal, so
// the grid keeps its earlier figures until the next recalculation.
void TFDecomptesV10::bVerifsShiftRightsDateClick()
{
    // Unlike group creation, an empty selection does not fall back to every visible row: this
    // changes data, so the rows must be chosen explicitly.
    const QList<int> rows = GVerifsView->selectedSourceRows();
    if (rows.isEmpty()) {
        ShowMessage(Err_SelectAtLeastOneLine, MessageKind::Warning);
        return;
    }
    // An unset askShiftDate is treated like a cancelled dialog.
    const std::optional<QDate> date = askShiftDate ? askShiftDate() : std::nullopt;
    if (!date)
        return;
    // Created after the date question, so the wait cursor covers only the database work and ends
    // with the method.
    WaitCursor wait;
    ShowFailures([&] {
        QList<int> rights;
        // A set, because one work can stand on several selected rows. Rows for works 12, 12 and 15
        // give two lookups, and the rights of 12 are listed once.
        QSet<int> works;
        const int f = qVerifsGlobal.fieldNo(u"idoeu");
        for (int r : rows)
            works.insert(qVerifsGlobal.valueAt(r, f).toInt());
        for (int w : std::as_const(works))
            rights << FaultyRightsOfWork(DM->PgConnection1, w);
        // Called once, after the rights of every work are collected. If a lookup throws, this line
        // is not reached and no date has been shifted.
        ShiftRightsDate(DM->PgConnection1, rights, *date);
    });
}

} // namespace vesk
