// The statements window's estimate: its grid, the boxes that choose the
// statements to handle and to pay, their footers and colours, its print
// and workbook.
#include "DecomptesV10.h"
#include "StatementReports.h"

#include "platform/grid/DataGrid.h"
#include "platform/report/Report.h"
#include "platform/ui/ImageList.h"
#include "shell/DataModule.h"
#include "shell/DataModule_Services.h"
#include "shell/Prompter.h"
#include "shell/WaitCursor.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace DecomptesV10 {
VESK_RESOURCESTRING(DecomptesV10, Msg_EstimateExported, "Export de l'estimation");
} // namespace DecomptesV10

using namespace DecomptesV10;
using namespace statements;

namespace {

// One column of the estimate grid. The order of the table below is the grid's column order, and
// the bands are cut from that same order, so moving an entry can move it to another band.
struct Col {
    const char* field;
    const char* caption;
    bool visible;
    int width;
};

// The estimate's columns, band by band: holders, last closing, gross, net,
// final (the boxes and amounts decided).
const Col kEstimColumns[] = {
    {"idad", "N°", true, 50},
    {"nomad", "Nom", true, 200},
    {"nomsociete", "Société", false, 120},
    {"clientname", "Client", false, 120},
    {"isgroup", "Grp", false, 40},
    {"date_closingperiod", "Clôture", true, 80},
    {"newbalance", "Solde brut", true, 80},
    {"laststatementnet", "Solde net", true, 80},
    {"totpayments", "Paiements", true, 80},
    {"postponed_gross_master", "Solde brut master", false, 80},
    {"collecte", "Collecté", false, 80},
    {"collectepondere", "Collecté pondéré", true, 90},
    {"droits", "Droits période", true, 90},
    {"droitsmaster", "Droits master période", false, 90},
    {"credex", "Crédits Ex.", true, 80},
    {"montantdu", "Montant dû", true, 90},
    {"avances", "Avances", true, 80},
    {"deductions", "Déductions", true, 80},
    {"devise", "Devise", true, 50},
    {"netpayable", "Payable", false, 80},
    {"apayer", "À payer", false, 80},
    {"areporter", "À reporter", false, 80},
    {"montantdumaster", "Montant dû master", false, 80},
    {"Valider", "Valider", true, 50},
    {"WePay", "WePay", true, 50},
    {"vEstimBoutonPayer", "Règlement", true, 140},
    {"openingbalance", "À nouveau", false, 80},
    {"PayAmount", "Payé (net)", true, 90},
    {"PostponeAmount", "Reporté (brut)", true, 90},
    {"vEstimBPreview", "Aperçu", true, 60},
};

// The bands over those columns: the holders fixed on the left, the final
// decisions on the right.
const struct {
    // A band has no end of its own: it runs until the column that opens the next one. "Brut" thus
    // goes from collecte to credex, because montantdu opens "Net".
    const char* caption;
    const char* first; // the band's first column in kEstimColumns
} kEstimBands[] = {
    {"Acteurs", "idad"},  {"Dernière clôture", "date_closingperiod"}, {"Brut", "collecte"}, {"Net", "montantdu"},
    {"Final", "Valider"},
};

// Fields added to the grid as invisible, read-only columns after those above. They belong to no
// band. One of them, position, is the grid's key field, so it cannot be dropped from here without
// changing setKeyField.
const char* const kHiddenFields[] = {
    "position",
    "idsoc",
    "email",
    "hasemail",
    "isheritier",
    "idclient",
    "cotisationsheritier",
    "droitsdep",
    "droitsdrm",
    "witholdingtaxdep",
    "witholdingtaxdrm",
    "witholdingtaxrest",
    "assiettewtdep",
    "assiettewtdrm",
    "assiettewtrest",
    "tvaplus",
    "tvamoins",
    "agessa",
    "csgi",
    "csgni",
    "rds",
    "formpro",
    "vieillesse",
    "paymentthreshold",
    "csgimaster",
    "csgnimaster",
    "rdsmaster",
    "pusmaster",
    "ispayable",
};

// The amounts whose footer is their sum.
const char* const kSummed[] = {"newbalance",      "PostponeAmount", "laststatementnet", "totpayments",
                               "collectepondere", "droitsmaster",   "montantdumaster",  "postponed_gross_master",
                               "montantdu",       "avances",        "deductions",       "PayAmount"};

} // namespace

// Puts two panels in one layout: m_estimActive with the grid and its buttons, and m_estimInactive
// with a busy bar, hidden at first. It also connects the signals of EstimRows, which is a member
// reused by every reload, so connecting once is enough.
QWidget* TFDecomptesV10::buildEstimateTab()
{
    auto* tab = new QWidget(this);
    auto* v = new QVBoxLayout(tab);
    m_estimActive = new QWidget(tab);
    m_estimActive->setObjectName(QStringLiteral("m_estimActive"));
    auto* av = new QVBoxLayout(m_estimActive);
    av->setContentsMargins(0, 0, 0, 0);

    auto* bar = new QHBoxLayout;
    // Each call appends its button to the bar, so the order of the calls is the order from left to
    // right.
    auto tool = [&](const QString& text, const QString& hint) {
        auto* b = new QToolButton(m_estimActive);
        b->setText(text);
        b->setToolTip(hint);
        bar->addWidget(b);
        return b;
    };
    bUncheckAll = tool(QStringLiteral("Aucun"), QStringLiteral("Tout déselectionner"));
    bUncheckAll->setObjectName(QStringLiteral("bUncheckAll"));
    bCheckAll = tool(QStringLiteral("Tous"), QStringLiteral("Tout sélectionner"));
    bCheckAll->setObjectName(QStringLiteral("bCheckAll"));
    bCheckGroup = tool(QStringLiteral("Groupe"), QString());
    bCheckGroup->setObjectName(QStringLiteral("bCheckGroup"));
    bColumns = tool(QStringLiteral("Colonnes"), QString());
    bColumns->setObjectName(QStringLiteral("bColumns"));
    bar->addStretch(1);
    av->addLayout(bar);
    connect(bUncheckAll, &QToolButton::clicked, this, [this] { BCheckAllClick(false); });
    connect(bCheckAll, &QToolButton::clicked, this, [this] { BCheckAllClick(true); });
    connect(bCheckGroup, &QToolButton::clicked, this, [this] { BCheckGroupClick(); });
    connect(bColumns, &QToolButton::clicked, this, [this] { vEstim->showColumnChooser(); });
    // Hidden until a group statement is focused; the currentRowChanged handler further down shows
    // and hides it.
    bCheckGroup->setVisible(false);

    vEstim = new grid::DataGrid(m_estimActive);
    vEstim->setObjectName(QStringLiteral("vEstim"));
    std::vector<grid::GridColumn> columns;
    for (const Col& c : kEstimColumns) {
        grid::GridColumn g;
        g.field = QLatin1String(c.field);
        g.caption = QString::fromUtf8(c.caption);
        g.visible = c.visible;
        g.width = c.width;
        // Valider and WePay are the only fields the user can edit; the amounts that depend on them
        // are worked out by UpdateSelection and UpdatePayAmounts.
        g.readOnly = g.field != QLatin1String("Valider") && g.field != QLatin1String("WePay");
        const QString f = g.field;
        // Anything not excluded here is formatted as an amount, so a new text or tick column must
        // be added to the exclusions. The prefix vEstimB covers both button columns,
        // vEstimBoutonPayer and vEstimBPreview.
        if (f == QLatin1String("date_closingperiod"))
            g.format = grid::DisplayFormat::date();
        else if (f != QLatin1String("idad") && f != QLatin1String("nomad") && f != QLatin1String("nomsociete")
                 && f != QLatin1String("clientname") && f != QLatin1String("devise") && f != QLatin1String("isgroup")
                 && f != QLatin1String("Valider") && f != QLatin1String("WePay")
                 && !f.startsWith(QLatin1String("vEstimB")))
            g.format = grid::DisplayFormat::number(2);
        if (f == QLatin1String("Valider"))
            g.hint = QStringLiteral("Sélectionner");
        if (f == QLatin1String("vEstimBoutonPayer")) {
            g.buttonText = QStringLiteral("Enregistrer le règlement");
            g.hint = QStringLiteral("Enregistrer le règlement");
            g.onButton = [this](int row) {
                // The payment handler takes no row and works on the focused one, so the row whose
                // button was pressed has to become current first. The preview button below does
                // the same.
                vEstim->setCurrentSourceRow(row);
                VEstimBoutonPayerPropertiesButtonClick();
            };
        }
        if (f == QLatin1String("vEstimBPreview")) {
            g.buttonText = QStringLiteral("Aperçu");
            g.hint = QStringLiteral("Aperçu du décompte");
            g.onButton = [this](int row) {
                vEstim->setCurrentSourceRow(row);
                VAdBPreviewPropertiesButtonClick();
            };
        }
        if (f == QLatin1String("WePay")) {
            g.hint = QStringLiteral("On a l'intention de le payer");
            // Asked row by row. SetWePay checks the same WePayEditable, so a box ticked by hand
            // and one ticked from code obey one rule.
            g.editableAt = [this](int row) { return WePayEditable(EstimRows, row); };
            g.checkBoxAt = [this](int row) { return WePayShown(EstimRows, row); };
        }
        columns.push_back(g);
    }
    for (const char* f : kHiddenFields) {
        grid::GridColumn g;
        g.field = QLatin1String(f);
        g.visible = false;
        g.readOnly = true;
        columns.push_back(g);
    }
    QList<grid::GridBand> bands;
    // Walks the columns in order, opens a band when it meets that band's first column, and adds
    // each column to the latest band. The very first column must therefore open a band:
    // bands.last() is not allowed on an empty list. With the present tables, idad opens "Acteurs"
    // and the four columns after it join that band.
    for (const Col& c : kEstimColumns) {
        for (const auto& b : kEstimBands)
            if (qstrcmp(b.first, c.field) == 0)
                bands.append({QString::fromUtf8(b.caption), {}});
        bands.last().fields << QLatin1String(c.field);
    }
    vEstim->setColumns(columns);
    vEstim->setBands(bands);
    vEstim->setFocusedRowBold(true);
    vEstim->setKeyField(QStringLiteral("position"));
    vEstim->setFilterRowVisible(true);
    vEstim->setIncrementalSearch(true);
    vEstim->setFooterVisible(true);
    vEstim->setGroupFootersVisible(true);
    vEstim->setGroupByBoxVisible(false);
    vEstim->setColumnAutoWidth(true);
    // Groups by company, then by client within it. Both columns are hidden by default, since the
    // group rows carry their values; the workbook export adds them back for that reason.
    vEstim->setGroupFields({QStringLiteral("nomsociete"), QStringLiteral("clientname")});
    // The group text below reads these two summaries back, so the fields and kinds must stay in
    // step with it. apayer is summed although its column is hidden by default.
    vEstim->setGroupSummary(QStringLiteral("apayer"), grid::SummaryKind::Sum);
    vEstim->setGroupSummary(QStringLiteral("idad"), grid::SummaryKind::Count);
    // Each company and client says what it pays and how many statements it has.
    vEstim->setGroupText([this](int group, const QString& text) -> QString {
        // The default QLocale writes the amount: for a total of 1234.5 over 3 statements, a French
        // locale shows 1 234,50 followed by "Nb Déc : 3".
        const QLocale l;
        const double total = vEstim->groupSummaryValue(group, QStringLiteral("apayer")).toDouble();
        const qint64 count = vEstim->groupSummaryValue(group, QStringLiteral("idad")).toLongLong();
        return text + QStringLiteral("    Montant total : ") + l.toString(total, 'f', 2)
               + QStringLiteral(" €    Nb Déc : ") + QString::number(count);
    });
    vEstim->setFooterSummary(QStringLiteral("idad"), grid::SummaryKind::Count);
    for (const char* f : kSummed)
        vEstim->setFooterSummary(QLatin1String(f), grid::SummaryKind::Sum);
    // The footers computed row by row: the period's rights of the chosen
    // statements under "Nom", the collected amount of the chosen ordinary
    // statements, the rights and credits of the ordinary ones, the ticks.
    vEstim->addFooterLine(
        {[this](int column) -> QString {
             const QString field = vEstim->columns().at(size_t(column)).field;
             // The grid may ask for its footer before any estimate is loaded; without the Valider
             // field there is nothing to compute and the cell stays blank.
             if (!EstimRows.isActive() || EstimRows.fieldIndex(u"Valider") < 0)
                 return {};
             // Adds up f over every row of EstimRows, not over the rows the grid shows, so the
             // filter row does not change these figures.
             auto total = [&](auto f) {
                 double t = 0;
                 for (int r = 0; r < EstimRows.rowCount(); ++r)
                     t += f(r);
                 return t;
             };
             const QLocale l;
             if (field == QLatin1String("nomad"))
                 return l.toString(total([&](int r) { return FooterSelectedRights(EstimRows, r); }), 'f', 2);
             if (field == QLatin1String("collecte"))
                 return l.toString(total([&](int r) { return FooterCollected(EstimRows, r); }), 'f', 2);
             if (field == QLatin1String("droits") || field == QLatin1String("credex"))
                 return l.toString(total([&](int r) { return FooterOrdinary(EstimRows, r, field); }), 'f', 2);
             // total() works in double; the cast to an integer shows a number of ticks as 3 and
             // not 3.00.
             if (field == QLatin1String("Valider") || field == QLatin1String("WePay"))
                 return QString::number(qint64(total([&](int r) { return FooterTicked(EstimRows, r, field); })));
             return {};
         },
         {}});
    // Colours, the first rule that applies winning: no company (red), the
    // closing already made for the period (green, on its cell), group
    // statements (grey).
    grid::CellStyle red, green, grey;
    red.foreground = QColor(Qt::red);
    green.foreground = QColor(Qt::darkGreen);
    grey.foreground = QColor(Qt::gray);
    // closed and nosoc are in neither of the column tables above; these rules name them directly,
    // so a search for their use must include this place.
    vEstim->setStyleRules({{QStringLiteral("isgroup"), {}, grey, {}},
                           {QStringLiteral("closed"), {}, green, QStringLiteral("date_closingperiod")},
                           {QStringLiteral("nosoc"), {}, red, {}}});
    av->addWidget(vEstim, 1);
    connect(vEstim, &grid::DataGrid::cellDoubleClicked, this, [this](int row) {
        if (row >= 0)
            OpenRecordByKey(QStringLiteral("idad"), EstimRows.valueAt(row, EstimRows.fieldNo(u"idad")));
    });
    pmEstim = new QMenu(this);
    pmEstim->setObjectName(QStringLiteral("pmEstim"));
    pmEstim
        ->addAction(QStringLiteral("Voir la fiche de l'acteur"), this,
                    [this] {
                        const int row = vEstim->currentSourceRow();
                        if (row >= 0)
                            OpenRecordByKey(QStringLiteral("idad"), EstimRows.valueAt(row, EstimRows.fieldNo(u"idad")));
                    })
        ->setObjectName(QStringLiteral("aViewActor"));
    pmEstim->addAction(QStringLiteral("Voir le détail des droits"), this, [this] { dxBarButton2Click(); })
        ->setObjectName(QStringLiteral("aViewRightsDetail"));
    vEstim->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both actions of the menu work on the focused row, so the test is on that row and not on the
    // point clicked, unlike the menu of the rights detail.
    connect(vEstim->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (vEstim->currentSourceRow() >= 0)
            pmEstim->popup(vEstim->view()->viewport()->mapToGlobal(at));
    });
    // A box ticked in the grid reaches the selection rules through this signal; SetValider and
    // SetWePay apply them on their own and mute the handler meanwhile.
    connect(&EstimRows, &db::DataSet::fieldChanged, this, [this](int col) { estimFieldChanged(col); });
    // The field is looked for with fieldIndex before its value is read, so a row change on a table
    // without isgroup simply hides the button.
    connect(&EstimRows, &db::DataSet::currentRowChanged, this, [this](int row) {
        bCheckGroup->setVisible(row >= 0 && EstimRows.fieldIndex(u"isgroup") >= 0
                                && EstimRows.valueAt(row, EstimRows.fieldNo(u"isgroup")).toBool());
    });

    auto* buttons = new QHBoxLayout;
    bImprimerEstimation = new QPushButton(ui::ImageList::general().icon(ui::ImageList::Print),
                                          QStringLiteral("Imprimer l'estimation"), m_estimActive);
    bImprimerEstimation->setObjectName(QStringLiteral("bImprimerEstimation"));
    bExporterEstimation = new QPushButton(ui::ImageList::general().icon(ui::ImageList::Spreadsheet),
                                          QStringLiteral("Exporter l'estimation"), m_estimActive);
    bExporterEstimation->setObjectName(QStringLiteral("bExporterEstimation"));
    lWarningDevises = new QLabel(Msg_SeveralCurrencies, m_estimActive);
    lWarningDevises->setObjectName(QStringLiteral("lWarningDevises"));
    lWarningDevises->setStyleSheet(QStringLiteral("color: maroon; font-weight: bold"));
    connect(bImprimerEstimation, &QPushButton::clicked, this, [this] { bImprimerEstimationClick(); });
    connect(bExporterEstimation, &QPushButton::clicked, this, [this] { bExporterEstimationClick(); });
    buttons->addWidget(bImprimerEstimation);
    buttons->addWidget(bExporterEstimation);
    buttons->addWidget(lWarningDevises);
    buttons->addStretch(1);
    av->addLayout(buttons);
    av->addWidget(buildProductionButtons());
    v->addWidget(m_estimActive);

    m_estimInactive = new QWidget(tab);
    m_estimInactive->setObjectName(QStringLiteral("m_estimInactive"));
    auto* iv = new QVBoxLayout(m_estimInactive);
    auto* actv1 = new QProgressBar(m_estimInactive);
    // A range of 0 to 0 makes Qt show a moving busy bar with no percentage.
    actv1->setRange(0, 0);
    iv->addStretch(1);
    iv->addWidget(actv1);
    iv->addStretch(1);
    v->addWidget(m_estimInactive);
    m_estimInactive->hide();
    return tab;
}

// Reloads the estimate for the chosen period: qEstim runs the query, EstimRows takes the rows, and
// the grid works on EstimRows. Ticks not yet acted on are lost.
void TFDecomptesV10::OpenEstimate()
{
    // Every box unticked; the grid shows nothing until the rows are back.
    vEstim->setDataSet(nullptr);
    EstimRows.reset();
    ShowFailures([this] {
        EstimateParams p;
        p.datedu = PeriodMin();
        p.dateau = PeriodMax();
        ConfiguredCurrency(p.multidevise, p.defaultdevise);
        // The position in the combo is cast straight to the enumeration, so the entries of
        // ECalculationDAZ must stay in the order of the ZeroStatements values.
        p.zero = ZeroStatements(ECalculationDAZ->currentIndex());
        // The qualification is required: inside this method the bare name OpenEstimate finds the
        // member first, whatever the using directive brings in.
        statements::OpenEstimate(qEstim, p);
        // The rows are taken over before the query is closed; from then on ticks and amounts live
        // in EstimRows alone. The period's end goes in as well, not only the rows.
        EstimRows.load(qEstim, p.dateau);
        qEstim.close();
    });
    vEstim->setDataSet(&EstimRows);
}

// Both results are set before the configuration is looked at, so callers get false and EUR when it
// is closed or empty. A currency of blanks is trimmed to nothing and keeps EUR, while the
// multi-currency switch is still read.
void TFDecomptesV10::ConfiguredCurrency(bool& multidevise, QString& defaultdevise) const
{
    multidevise = false;
    defaultdevise = QStringLiteral("EUR");
    if (!DM->fCfg.isActive() || DM->fCfg.isEmpty())
        return;
    multidevise = DM->fCfg.value(u"multidevise").toBool();
    const QString currency = DM->fCfg.text(u"monnaie").trimmed();
    if (!currency.isEmpty())
        defaultdevise = currency;
}

// Applies the rules after a box changes in a row being edited. Valider goes through
// UpdateSelection, WePay through UpdatePayAmounts, and changes to other fields are ignored.
void TFDecomptesV10::estimFieldChanged(int col)
{
    if (m_updatingRow || !EstimRows.isEditing())
        return;
    const QString field = EstimRows.field(col).name;
    const bool valider = field == QLatin1String("Valider");
    if (!valider && field != QLatin1String("WePay"))
        return;
    // While this is set, field changes made by the rules themselves do not come back into this
    // method. It must be cleared again before leaving, or later ticks would have no effect.
    m_updatingRow = true;
    if (valider)
        UpdateSelection(EstimRows);
    else
        UpdatePayAmounts(EstimRows);
    m_updatingRow = false;
    postEstimLater();
}

void TFDecomptesV10::postEstimLater()
{
    // The boxes post at once, once the grid has finished its own edit.
    if (m_postPending)
        return;
    m_postPending = true;
    // A delay of zero runs this when control is back in the event loop. m_postPending folds
    // several changes into one post, and is cleared first so that a change made during the post
    // can ask for another. The edit may have ended in between, hence the new test. Having this as
    // context drops the call if the window is destroyed.
    QTimer::singleShot(0, this, [this] {
        m_postPending = false;
        if (EstimRows.isEditing())
            vEstim->post();
    });
}

// Ticks one row from code: edit, set, apply the rules and post in one go, with no need of
// postEstimLater since the grid has no edit of its own to finish. The row becomes the current one
// and stays so; a row that cannot be reached is left out.
void TFDecomptesV10::SetValider(int row, bool on)
{
    if (!EstimRows.moveTo(row))
        return;
    // Without this, setting Valider would also trigger estimFieldChanged, which would run
    // UpdateSelection a second time and schedule a post.
    m_updatingRow = true;
    EstimRows.edit();
    EstimRows.setValue(u"Valider", on);
    UpdateSelection(EstimRows);
    EstimRows.post();
    m_updatingRow = false;
}

void TFDecomptesV10::SetWePay(int row, bool on)
{
    // Editability is tested before moving, so a refused row changes neither its box nor the
    // current row.
    if (!WePayEditable(EstimRows, row) || !EstimRows.moveTo(row))
        return;
    m_updatingRow = true;
    EstimRows.edit();
    EstimRows.setValue(u"WePay", on);
    UpdatePayAmounts(EstimRows);
    EstimRows.post();
    m_updatingRow = false;
}

void TFDecomptesV10::BCheckAllClick(bool on)
{
    if (!EstimRows.isActive())
        return;
    WaitCursor wait;
    vEstim->setUpdatesEnabled(false);
    // The source rows are noted before any is changed, because a post can change what the filter
    // shows. If positions 0 and 1 stand for rows 4 and 9, and ticking 4 takes it out of the view,
    // 9 is still handled; looping on positions would miss it.
    QList<int> rows;
    for (int pos = 0; pos < vEstim->rowCount(); ++pos)
        rows << vEstim->sourceRowAt(pos);
    for (int row : std::as_const(rows))
        SetValider(row, on);
    vEstim->setUpdatesEnabled(true);
}

// Ticks the statements of the focused group's members and unticks nothing. The group's own row is
// ticked only if the link table lists it as a member.
void TFDecomptesV10::BCheckGroupClick()
{
    const int row = vEstim->currentSourceRow();
    if (row < 0)
        return;
    ShowFailures([&] {
        const QVariant group = EstimRows.valueAt(row, EstimRows.fieldNo(u"idad"));
        db::Query q(DM->PgConnection1, QStringLiteral("SELECT idadmembre FROM GroupesADLink WHERE idadgroupe=:idad"));
        q.setParam(u"idad", group);
        q.open();
        // A set makes the test for each row quick, and a member with several statements in the
        // estimate has all of them ticked.
        QSet<int> members;
        for (int r = 0; r < q.rowCount(); ++r)
            members.insert(q.valueAt(r, 0).toInt());
        WaitCursor wait;
        vEstim->setUpdatesEnabled(false);
        const int f = EstimRows.fieldNo(u"idad");
        // Goes through all the rows of EstimRows, including those the filter hides, unlike
        // BCheckAllClick, which keeps to the rows shown.
        for (int r = 0; r < EstimRows.rowCount(); ++r)
            if (members.contains(EstimRows.valueAt(r, f).toInt()))
                SetValider(r, true);
        vEstim->setUpdatesEnabled(true);
    });
}

void TFDecomptesV10::bImprimerEstimationClick()
{
    if (!EstimRows.isActive())
        return;
    ShowFailures([this] {
        // The report is built on the rows as they stand in EstimRows, and translated before
        // prepare() so that the prepared pages carry the translated texts.
        auto rep = CreateRepEstim(&EstimRows, PeriodSubtitle());
        TranslateReport(*rep, QStringLiteral("TFDecomptesV10"));
        ShowReport(rep->prepare(), false);
    });
}

QString TFDecomptesV10::EstimateFileName() const
{
    // filePath only joins the folder and the name; it does not check that the folder exists. The
    // name depends on the period's subtitle alone, so two exports of one period into one folder
    // have the same path. The statements:: prefix is needed here, as the bare name would be this
    // method.
    return QDir(DM->CurrentFolder).filePath(statements::EstimateFileName(PeriodSubtitle()));
}

// Returns the path of the workbook, or an empty string when no estimate is loaded or the export
// failed.
QString TFDecomptesV10::bExporterEstimationClick()
{
    if (!EstimRows.isActive())
        return {};
    const QString file = EstimateFileName();
    const bool done = ShowFailures([&] {
        QList<ExportColumn> columns;
        // The workbook follows the columns the user has on screen, hidden ones left out. Button
        // columns are skipped, as they hold no data.
        for (const QString& f : vEstim->visibleFields())
            if (!vEstim->columns().at(size_t(vEstim->columnOfField(f))).isButton())
                columns.append({f, vEstim->columns().at(size_t(vEstim->columnOfField(f))).shownCaption()});
        // The grid's groups are columns of the workbook.
        for (const char* f : {"clientname", "nomsociete"})
            if (!vEstim->visibleFields().contains(QLatin1String(f)))
                columns.prepend({QLatin1String(f),
                                 vEstim->columns().at(size_t(vEstim->columnOfField(QLatin1String(f)))).shownCaption()});
        // The group fields were put in front one after the other, clientname first, so nomsociete
        // ends up before it. With the default columns the workbook begins nomsociete, clientname,
        // idad, nomad. A group field the user has made visible keeps its place and is not
        // repeated.
        ExportEstimate(EstimRows, columns, file);
    });
    if (!done)
        return {};
    Prompter::current().notify(Msg_EstimateExported, file);
    return file;
}

} // namespace vesk
