/*
 * Shows royalty income per work in a grid, for a range of distributions and a group or tag of
 * works, and exports it to a workbook. The first tab collects the criteria, which Options gathers
 * into one structure; Calculer runs the query, rebuilds the grid columns from the fields that come
 * back and switches to the second tab. The radio buttons there only show or hide columns of the
 * rows already loaded, and the export follows what is visible. The window owns the rows and the
 * grid merely points to them, so the grid is detached before they are replaced or destroyed.
 */
#include "AnalyseSacemParGroupes.h"

#include "shell/FormLanguage.h"

#include "shell/DataModule_Services.h"
#include "shell/Prompter.h"

#include "platform/i18n/ResourceString.h"
#include "shell/WaitCursor.h"

#include "platform/grid/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(AnalyseSacemParGroupes, Msg_ExportFileName, "Nom du fichier à exporter");
VESK_RESOURCESTRING(AnalyseSacemParGroupes, Msg_NoRoyaltyLine, "Aucune ligne de droits dans ces répartitions");
} // namespace

namespace {

// Copies a named style of the shell into the grid's own type. When the name is not found the
// default style comes back, and the columns are simply drawn plain.
grid::CellStyle gridStyle(const char* name)
{
    grid::CellStyle g;
    if (const CellStyle* s = FixedStyle(QLatin1String(name))) {
        g.background = s->background;
        g.foreground = s->text;
        g.bold = s->bold;
        g.italic = s->italic;
        g.strikeOut = s->strikeOut;
    }
    return g;
}

// Qt makes radio buttons exclusive among those with the same parent, so the group box passed here
// decides which buttons switch each other off.
QRadioButton* radio(QWidget* parent, const QString& name, const QString& caption, bool checked = false)
{
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    r->setChecked(checked);
    return r;
}

// The box starts checked, so with all three kinds of rights chosen the calculation is available as
// soon as the window opens.
QCheckBox* check(QWidget* parent, const QString& name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->setChecked(true);
    return c;
}

QSpinBox* repartBox(QWidget* parent, const QString& name, int value)
{
    auto* e = new QSpinBox(parent);
    e->setObjectName(name);
    // The range has to be set before the value: a spin box stops at 99 by default and would cut
    // the initial 999 down to 99.
    e->setRange(0, 99999);
    e->setValue(value);
    return e;
}

// A list whose first entry, blank, chooses nothing.
void fill(QComboBox* box, db::Connection& c, const QString& sql)
{
    // The invalid QVariant is what Options later tests to tell "no choice" from a real key. The
    // query must return the key first and the label second; if it fails, the failure is shown and
    // the blank entry remains.
    box->addItem(QString(), QVariant());
    ShowFailures([&] {
        db::Query q(c, sql);
        q.open();
        for (q.first(); !q.eof(); q.next())
            box->addItem(q.value(1).toString(), q.value(0));
    });
}

} // namespace

TFAnalyseSacemParGroupes::TFAnalyseSacemParGroupes(db::Connection& connection, QWidget* parent)
    : QWidget(parent), m_conn(connection)
{
    setObjectName(QStringLiteral("FAnalyseSacemParGroupes"));
    setWindowTitle(QStringLiteral("Analyse des rentrées SACEM par groupes"));
    setAttribute(Qt::WA_DeleteOnClose);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));

    auto* criteria = new QWidget(pages);
    criteria->setObjectName(QStringLiteral("tsCriteres"));
    auto* period = new QGroupBox(QStringLiteral("Période"), criteria);
    period->setObjectName(QStringLiteral("gbPeriode"));
    ERepartDe = repartBox(period, QStringLiteral("ERepartDe"), 0);
    ERepartA = repartBox(period, QStringLiteral("ERepartA"), 999);
    rbComptable = radio(period, QStringLiteral("rbComptable"), QStringLiteral("Période comptable (NumRepart)"), true);
    rbReelle = radio(period, QStringLiteral("rbReelle"), QStringLiteral("Période réelle (Répartition d'origine)"));
    auto* pf = new QFormLayout(period);
    pf->addRow(QStringLiteral("De la répartition"), ERepartDe);
    pf->addRow(QStringLiteral("à la"), ERepartA);
    pf->addRow(rbComptable);
    pf->addRow(rbReelle);
    NameFormLabels(pf);

    auto* types = new QGroupBox(QStringLiteral("Types de droits"), criteria);
    types->setObjectName(QStringLiteral("gbTypes"));
    cbDEP = check(types, QStringLiteral("cbDEP"), QStringLiteral("DEP"));
    cbDRM = check(types, QStringLiteral("cbDRM"), QStringLiteral("DRM"));
    cbPHONO = check(types, QStringLiteral("cbPHONO"), QStringLiteral("PHONO"));
    auto* tl = new QHBoxLayout(types);
    tl->addWidget(cbDEP);
    tl->addWidget(cbDRM);
    tl->addWidget(cbPHONO);

    auto* groups = new QGroupBox(QStringLiteral("Groupes"), criteria);
    groups->setObjectName(QStringLiteral("gbGroupes"));
    cbTag = new QComboBox(groups);
    cbTag->setObjectName(QStringLiteral("cbTag"));
    fill(cbTag, connection, QStringLiteral("SELECT idtag, name FROM tags WHERE objecttype = 'G' ORDER BY name, idtag"));
    cbGroupe = new QComboBox(groups);
    cbGroupe->setObjectName(QStringLiteral("cbGroupe"));
    // The tags follow the name in brackets, and a group whose tags are NULL or empty shows its
    // name alone.
    fill(
        cbGroupe, connection,
        QStringLiteral("SELECT idgroupe, nom || CASE WHEN coalesce(tags, '') = '' THEN '' ELSE ' (' || tags || ')' END "
                       "FROM groupes ORDER BY nom, idgroupe"));
    // Lets eventFilter see the keys typed in the box, so that Backspace can clear the choice as
    // the label below it says.
    cbGroupe->installEventFilter(this);
    auto* gf = new QFormLayout(groups);
    gf->addRow(QStringLiteral("Tag"), cbTag);
    gf->addRow(QStringLiteral("Groupe"), cbGroupe);
    auto* lEffacer = new QLabel(QStringLiteral("(Backspace pour effacer)"), groups);
    lEffacer->setObjectName(QStringLiteral("lEffacer"));
    gf->addRow(QString(), lEffacer);
    NameFormLabels(gf);

    bCalculer = new QPushButton(QStringLiteral("Calculer"), criteria);
    bCalculer->setObjectName(QStringLiteral("bCalculer"));
    bCalculer->setDefault(true);
    auto* cl = new QVBoxLayout(criteria);
    cl->addWidget(period);
    cl->addWidget(types);
    cl->addWidget(groups);
    cl->addWidget(bCalculer, 0, Qt::AlignRight);
    cl->addStretch();
    pages->addTab(criteria, QStringLiteral("Critères"));

    auto* results = new QWidget(pages);
    results->setObjectName(QStringLiteral("tsResultats"));
    auto* periods = new QGroupBox(QStringLiteral("Périodes..."), results);
    periods->setObjectName(QStringLiteral("gbPeriodes"));
    rbRepartitions = radio(periods, QStringLiteral("rbRepartitions"), QStringLiteral("Répartitions"));
    rbAnnees = radio(periods, QStringLiteral("rbAnnees"), QStringLiteral("Années"));
    rbRepartEtAnnees =
        radio(periods, QStringLiteral("rbRepartEtAnnees"), QStringLiteral("Répartitions et années"), true);
    auto* ppl = new QHBoxLayout(periods);
    for (QRadioButton* r : {rbRepartitions, rbAnnees, rbRepartEtAnnees})
        ppl->addWidget(r);
    auto* amounts = new QGroupBox(QStringLiteral("Montants..."), results);
    amounts->setObjectName(QStringLiteral("gbMontants"));
    rbPercus = radio(amounts, QStringLiteral("rbPercus"), QStringLiteral("Perçus"));
    rbGeneres = radio(amounts, QStringLiteral("rbGeneres"), QStringLiteral("Générés"));
    rbPercusEtGeneres = radio(amounts, QStringLiteral("rbPercusEtGeneres"), QStringLiteral("Perçus et générés"), true);
    auto* al = new QHBoxLayout(amounts);
    for (QRadioButton* r : {rbPercus, rbGeneres, rbPercusEtGeneres})
        al->addWidget(r);
    bExportExcel = new QPushButton(QStringLiteral("Export Excel"), results);
    bExportExcel->setObjectName(QStringLiteral("bExportExcel"));
    grid = new grid::DataGrid(results);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setReadOnly(true);
    grid->setFooterVisible(true);
    grid->setGroupFootersVisible(true);
    grid->setGroupByBoxVisible(true);
    auto* bar = new QHBoxLayout;
    bar->addWidget(periods);
    bar->addWidget(amounts);
    bar->addStretch();
    bar->addWidget(bExportExcel);
    auto* rl = new QVBoxLayout(results);
    rl->addLayout(bar);
    rl->addWidget(grid, 1);
    pages->addTab(results, QStringLiteral("Résultats"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    pages->setCurrentIndex(0);

    for (QCheckBox* c : {cbDEP, cbDRM, cbPHONO})
        connect(c, &QCheckBox::toggled, this, &TFAnalyseSacemParGroupes::UpdateCalculer);
    // One click toggles two buttons, the one switched off and the one switched on, so the slot
    // runs twice; it works from the current state of the buttons, so the last run settles the
    // display.
    for (QRadioButton* r : {rbRepartitions, rbAnnees, rbRepartEtAnnees, rbPercus, rbGeneres, rbPercusEtGeneres})
        connect(r, &QRadioButton::toggled, this, &TFAnalyseSacemParGroupes::ApplyDisplayChoices);
    connect(bCalculer, &QPushButton::clicked, this, &TFAnalyseSacemParGroupes::Calculer);
    connect(bExportExcel, &QPushButton::clicked, this, [this] {
        QFileDialog dialog(this, Msg_ExportFileName.text());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("xls"));
        dialog.setNameFilter(QStringLiteral("Excel 97 (*.xls)"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            ExportTo(dialog.selectedFiles().constFirst());
    });
    connect(grid, &grid::DataGrid::cellDoubleClicked, this, [this](int sourceRow, int) {
        // Nothing is loaded before the first calculation, and the row number is checked against
        // the loaded rows before it is used to read the work's key.
        if (!m_rows || sourceRow < 0 || sourceRow >= m_rows->rowCount())
            return;
        const QVariant idoeu = m_rows->valueAt(sourceRow, "idoeu");
        ShowFailures([&] { OpenRecordByKey(QStringLiteral("idoeu"), idoeu); });
    });
    // The signals above fire only on a change, so the button's state is set once here for the
    // initial choices.
    UpdateCalculer();
}

TFAnalyseSacemParGroupes::~TFAnalyseSacemParGroupes()
{
    // The grid is a child widget, deleted by the base class only after the members of this class
    // are gone. Without this line it would still point to m_rows after the rows were freed.
    grid->setDataSet(nullptr);
}

bool TFAnalyseSacemParGroupes::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cbGroupe && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
        // Entry 0 is the blank one added by fill, so the group no longer limits the query and a
        // chosen tag applies again. Returning true keeps the key from reaching the box.
        cbGroupe->setCurrentIndex(0);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFAnalyseSacemParGroupes::UpdateCalculer()
{
    // With no kind of right checked there would be nothing to add up, so one of the three is
    // required.
    bCalculer->setEnabled(cbDEP->isChecked() || cbDRM->isChecked() || cbPHONO->isChecked());
}

IncomeOptions TFAnalyseSacemParGroupes::Options() const
{
    IncomeOptions o;
    o.from = ERepartDe->value();
    o.to = ERepartA->value();
    o.accounting = rbComptable->isChecked();
    o.dep = cbDEP->isChecked();
    o.drm = cbDRM->isChecked();
    o.phono = cbPHONO->isChecked();
    // A group takes precedence over a tag: with group 12 and tag 3 both chosen, only idgroupe is
    // set. With both boxes blank, neither field is touched.
    if (const QVariant g = cbGroupe->currentData(); g.isValid())
        o.idgroupe = g.toInt();
    else if (const QVariant t = cbTag->currentData(); t.isValid())
        o.idtag = t.toInt();
    return o;
}

void TFAnalyseSacemParGroupes::Calculer()
{
    // Calculer can also be called without the button, so the rule that one kind of right must be
    // checked is tested again here.
    if (!bCalculer->isEnabled())
        return;
    const IncomeOptions o = Options();
    std::unique_ptr<db::DataSet> rows;
    // The rows go into a local first, so after a failure or an empty result the previous rows and
    // their display stay as they were.
    const bool ok = ShowFailures([&] {
        WaitCursor wait;
        rows = IncomeQuery(m_conn, o);
    });
    if (!ok)
        return;
    // A null result without a failure means that no royalty line matched, which calls for a
    // message of its own instead of an empty grid.
    if (!rows) {
        ShowMessage(Msg_NoRoyaltyLine.text(), MessageKind::Warning);
        return;
    }
    // The assignment below destroys the old rows, so the grid has to let go of them first.
    grid->setDataSet(nullptr);
    m_rows = std::move(rows);
    std::vector<grid::GridColumn> columns;
    QStringList amounts;
    // The columns are rebuilt on each calculation because the fields come from the result. Income
    // fields get two decimals and are remembered for the sums and colours below; the work's key is
    // shown as a whole number.
    for (const QString& f : m_rows->fieldNames()) {
        grid::GridColumn c = grid::ReadOnlyColumn(f, f, 100);
        if (IsIncomeColumn(f)) {
            c.format = grid::DisplayFormat::number(2);
            amounts << f;
        } else if (f == u"idoeu") {
            c.format = grid::DisplayFormat{grid::DisplayFormat::Kind::Integer, 0};
        }
        columns.push_back(c);
    }
    grid->setColumns(std::move(columns));
    grid->setKeyField(QStringLiteral("idoeu"));
    grid->setDataSet(m_rows.get());
    for (const QString& f : std::as_const(amounts)) {
        // Each income column is summed twice, once for the whole grid and once for each group the
        // user makes.
        grid->setFooterSummary(f, grid::SummaryKind::Sum);
        grid->setGroupSummary(f, grid::SummaryKind::Sum);
    }
    // the year columns in red, the distributions' as secondary values; every
    // row holds a work's key (never 0), which the rules test to apply to all
    QList<grid::StyleRule> styles;
    const grid::CellStyle yearStyle = gridStyle("cxs_red");
    const grid::CellStyle distributionStyle = gridStyle("cxs_notimportant");
    // One rule is made per income column; a field name that begins with "a" marks a year, and the
    // others are distributions.
    for (const QString& f : std::as_const(amounts))
        styles.push_back({QStringLiteral("idoeu"), QVariant(), f.startsWith(u'a') ? yearStyle : distributionStyle, f});
    grid->setStyleRules(std::move(styles));
    grid->fitColumnsToContents();
    // The columns have just been rebuilt, so the current radio choices are applied to them before
    // the results tab is shown.
    ApplyDisplayChoices();
    pages->setCurrentIndex(1);
}

void TFAnalyseSacemParGroupes::ApplyDisplayChoices()
{
    // The radio buttons can be used before anything has been calculated.
    if (!m_rows)
        return;
    // The third button of each group is not tested: when neither of the first two is checked, both
    // kinds are shown.
    const IncomePeriods periods = rbRepartitions->isChecked() ? IncomePeriods::Distributions
                                  : rbAnnees->isChecked()     ? IncomePeriods::Years
                                                              : IncomePeriods::Both;
    const IncomeAmounts amounts = rbPercus->isChecked()    ? IncomeAmounts::Paid
                                  : rbGeneres->isChecked() ? IncomeAmounts::Generated
                                                           : IncomeAmounts::Both;
    // Only income columns are shown or hidden here; the columns that describe the work keep their
    // state.
    for (const QString& f : m_rows->fieldNames())
        if (IsIncomeColumn(f))
            grid->setColumnVisible(f, IncomeColumnVisible(f, periods, amounts));
}

void TFAnalyseSacemParGroupes::ExportTo(const QString& fileName)
{
    if (!m_rows)
        return;
    ShowFailures([&] {
        WaitCursor wait;
        // The list is taken from the grid at the time of the export, so columns hidden by the
        // radio buttons are left out of the workbook. An error while writing is shown to the user
        // by ShowFailures.
        const QStringList fields = grid->visibleFields();
        WriteIncomeWorkbook(*m_rows, fields, fields, fileName);
    });
}

} // namespace vesk
