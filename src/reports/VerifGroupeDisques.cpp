/*
 * Shows the phonographic check of one disc group in a window and prepares its two reports.
 * Demarre() loads the group's title data, runs the detail query, copies its rows into plain lines
 * and hands them to phono::CheckGroup(); the result fills three in-memory tables, two of which
 * feed the summary grid. The report methods reuse what the last Demarre() left behind: the open
 * detail query, the beneficiary table, the title and the group id. Demarre() therefore has to run
 * before either report is prepared, and it can be called again for another group or range.
 */
#include "VerifGroupeDisques.h"

#include "CheckLayout.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "platform/i18n/ResourceString.h"
#include "platform/report/ReportPreview.h"
#include "shell/Prompter.h"
#include "shell/WaitCursor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <memory>

namespace vesk {

namespace {
// Demarre() fills the placeholders in this order: group name, performer, first and last
// distribution.
VESK_RESOURCESTRING(VerifGroupeDisques, Msg_Summary, " Groupe : %s (%s)\n Répartitions:  %s à %s");
} // namespace

using db::FieldType;

// Fixes the SQL of three queries and leaves qSuivi without any, because its text depends on the
// check box and is set in PrepareResume(). No query is opened here.
TFVerifGroupeDisques::TFVerifGroupeDisques(db::Connection& connection, QWidget* parent)
    : QWidget(parent), qdetail(connection, phono::GroupDetailSql()),
      tGroupe(connection, QStringLiteral("SELECT * FROM groupesdisques WHERE id_groupesdisques = :id")),
      qChaines(connection, phono::GroupChainsSql()), qSuivi(connection)
{
    setObjectName(QStringLiteral("FVerifGroupeDisques"));
    setWindowTitle(QStringLiteral("Vérification phono pour le groupe de disques"));
    resize(1000, 680);
    // Qt deletes the window once it is closed, so it must be created with new and its pointer must
    // not be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    // The order of the addField() calls is a contract with Demarre(), whose appendRow() calls pass
    // values by position. Adding or moving a field here means changing the matching value list
    // there.
    kbmoe.addField(QStringLiteral("titrelong"), FieldType::String, 50);
    kbmoe.addField(QStringLiteral("inc"), FieldType::Integer);
    kbmoe.addField(QStringLiteral("adapayer"), FieldType::String, 20);
    kbmoe.addField(QStringLiteral("montant"), FieldType::Float);
    kbmoe.addField(QStringLiteral("qte"), FieldType::LargeInt);
    kbmoe.addField(QStringLiteral("idoeu"), FieldType::Integer);
    kbmoe.addField(QStringLiteral("cocv"), FieldType::String, 10);
    kbmad.addField(QStringLiteral("adapayer"), FieldType::String, 20);
    kbmad.addField(QStringLiteral("iflocal"), FieldType::String, 20);
    kbmad.addField(QStringLiteral("qte"), FieldType::LargeInt);
    kbmad.addField(QStringLiteral("montant"), FieldType::Float);
    kbmad.addField(QStringLiteral("qp"), FieldType::Float);
    kbmad.addField(QStringLiteral("titrelong"), FieldType::String, 50);
    kbmad.addField(QStringLiteral("inc"), FieldType::Integer);
    kbmad.addField(QStringLiteral("idoeu"), FieldType::Integer);
    kbmerr.addField(QStringLiteral("codead"), FieldType::String, 20);
    kbmerr.addField(QStringLiteral("qte"), FieldType::LargeInt);
    kbmerr.addField(QStringLiteral("tag"), FieldType::String, 4);
    kbmerr.addField(QStringLiteral("idoeu"), FieldType::Integer);
    // The tables are opened once, after their fields are defined and before the grids receive
    // them; Demarre() later just clears and refills them.
    for (db::MemTable* t : {&kbmoe, &kbmad, &kbmerr})
        t->open();

    auto* root = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Vertical, this);
    root->addWidget(split, 1);
    // The key field idoeu exists in both kbmoe and kbmad, the two tables given to this grid, so
    // renaming it means changing both tables as well as this call.
    gResume = checks::SummaryGrid(split, &kbmoe, QStringLiteral("idoeu"),
                                  {kit::column(QStringLiteral("idoeu"), QStringLiteral("idoeu"), 70),
                                   kit::column(QStringLiteral("titrelong"), QStringLiteral("Titre"), 260),
                                   kit::column(QStringLiteral("adapayer"), QStringLiteral("AD à payer"), 100),
                                   kit::column(QStringLiteral("montant"), QStringLiteral("Montant"), 90),
                                   kit::column(QStringLiteral("qte"), QStringLiteral("Quantités"), 90)},
                                  {}, &kbmad,
                                  {kit::column(QStringLiteral("adapayer"), QStringLiteral("AD à payer"), 100),
                                   kit::column(QStringLiteral("iflocal"), QStringLiteral("Local"), 140),
                                   kit::column(QStringLiteral("qte"), QStringLiteral("Qtés"), 80),
                                   kit::column(QStringLiteral("qp"), QStringLiteral("QP"), 60),
                                   kit::column(QStringLiteral("montant"), QStringLiteral("Montant"), 90)});
    gDetail =
        checks::DetailGrid(split, &qdetail,
                           {kit::column(QStringLiteral("titrelong"), QStringLiteral("Titre"), 200),
                            kit::column(QStringLiteral("idoeu"), QStringLiteral("idoeu"), 70),
                            kit::column(QStringLiteral("adapayer"), QStringLiteral("Bénéficiaire"), 100),
                            kit::column(QStringLiteral("iflocal"), QStringLiteral("Type ad"), 140),
                            kit::column(QStringLiteral("qte"), QStringLiteral("Quantité"), 80),
                            kit::column(QStringLiteral("montant"), QStringLiteral("Montant"), 90),
                            kit::column(QStringLiteral("qp"), QStringLiteral("QP"), 60),
                            kit::column(QStringLiteral("repartorigine"), QStringLiteral("Répartition"), 80)},
                           QStringLiteral("titrelong"), true, {QStringLiteral("qte"), QStringLiteral("montant")}, {});

    // Created before the bar because it is handed to AddBar(); PrepareResume() reads its state
    // each time it runs.
    CBConfidentiel = new QCheckBox(QStringLiteral("Imprimer les infos confidentielles"), this);
    CBConfidentiel->setObjectName(QStringLiteral("CBConfidentiel"));
    // The reports are passed as callbacks, so each one is built from the window's state at the
    // time of the call, not from its state now.
    const checks::Bar bar = checks::AddBar(
        this, root, CBConfidentiel, true, [this] { return PrepareDetail(); }, [this] { return PrepareResume(); });
    lResume = bar.summary;
    lErreurs = bar.errors;
    BDetail = bar.detail;
    BResume = bar.resume;
}

// Child widgets are deleted by the QWidget base destructor, after the member queries are gone.
// Closing here ends the detail query while both it and the grid showing it still exist.
TFVerifGroupeDisques::~TFVerifGroupeDisques()
{
    qdetail.close();
}

void TFVerifGroupeDisques::Demarre(int IdGroupeDisques, int RepartitionDe, int RepartitionA)
{
    WaitCursor wait;
    // Replaced before any use, so the title, the query parameter and the summary text agree: a
    // call with 10 and 0 reads and shows 10 to 999.
    if (RepartitionA == 0)
        RepartitionA = 999;
    // Kept for PrepareResume(), which runs its own queries by group id.
    m_group = IdGroupeDisques;
    tGroupe.close();
    tGroupe.setParam(u"id", IdGroupeDisques);
    tGroupe.open();
    // Filled by position, so the order of these values must follow the members of GroupTitle.
    m_title = {tGroupe.text(u"nom"),
               tGroupe.text(u"interprete"),
               tGroupe.text(u"datesortie"),
               tGroupe.text(u"label"),
               tGroupe.text(u"reference"),
               tGroupe.text(u"notes"),
               RepartitionDe,
               RepartitionA};
    // The previous run's query is closed before its parameters change; it is reopened further
    // down, inside ShowFailures().
    qdetail.close();
    qdetail.setParam(u"idgd", IdGroupeDisques);
    qdetail.setParam(u"repartde", RepartitionDe);
    qdetail.setParam(u"reparta", RepartitionA);
    lResume->setText(Msg_Summary.format(
        {m_title.name, m_title.performer, QString::number(RepartitionDe), QString::number(RepartitionA)}));
    // The old errors and rows are removed before the window is shown, so a second call does not
    // display the previous group's figures while the new query runs.
    lErreurs->clear();
    for (db::MemTable* t : {&kbmoe, &kbmad, &kbmerr})
        t->clear();
    show();
    // Assigned only in the last step of the function below. If that step is not reached, the
    // result stays empty, the loops append nothing and the error label stays blank.
    phono::Result result;
    ShowFailures([&] {
        qdetail.open();
        std::vector<phono::Line> lines;
        lines.reserve(size_t(qdetail.rowCount()));
        // The rows are copied out by column name into plain structs, so CheckGroup() works without
        // any database access.
        for (int r = 0; r < qdetail.rowCount(); ++r) {
            phono::Line l;
            l.idoeu = qdetail.valueAt(r, "idoeu").toInt();
            l.cocv = qdetail.valueAt(r, "cocv").toString();
            l.titrelong = qdetail.valueAt(r, "titrelong").toString();
            l.adapayer = qdetail.valueAt(r, "adapayer").toString();
            l.iflocal = qdetail.valueAt(r, "iflocal").toString();
            l.qp = qdetail.valueAt(r, "qp").toDouble();
            l.qte = qdetail.valueAt(r, "qte").toLongLong();
            l.montant = qdetail.valueAt(r, "montant").toDouble();
            lines.push_back(l);
        }
        result = phono::CheckGroup(lines);
    });
    // Values go in by position and must match the field order set up in the constructor.
    for (const auto& w : result.perWork)
        kbmoe.appendRow({w.titrelong, w.inc, w.adapayer, w.montant, w.qte, w.idoeu, w.cocv});
    for (const auto& b : result.perBeneficiary)
        kbmad.appendRow({b.adapayer, b.iflocal, b.qte, b.montant, b.qp, b.titrelong, b.inc, b.idoeu});
    for (const auto& q : result.quantities)
        kbmerr.appendRow({q.codead, q.qte, q.tag, q.idoeu});
    lErreurs->setText(result.errors);
    // Puts both tables back on their first row after the appends.
    kbmoe.first();
    kbmad.first();
}

// Reads the same query object that feeds the detail grid, so it needs the query as Demarre()
// opened it.
report::PreparedReport TFVerifGroupeDisques::PrepareDetail()
{
    WaitCursor wait;
    return discs::GroupCheckDetailReport(&qdetail, m_title)->prepare();
}

// Both queries are bound to the group id alone; the distribution range reaches the report through
// m_title and the rows already summed in kbmad.
report::PreparedReport TFVerifGroupeDisques::PrepareResume()
{
    WaitCursor wait;
    qSuivi.close();
    // The SQL is set on each call because the check box selects its text, and it has to be in
    // place before the parameter is bound.
    qSuivi.setSql(phono::GroupFollowUpSql(CBConfidentiel->isChecked()));
    qSuivi.setParam(u"id_groupesdisques", m_group);
    qSuivi.open();
    qChaines.close();
    qChaines.setParam(u"idgd", m_group);
    qChaines.open();
    // Selecting rows in the grid can move the table's position, so it is rewound before the report
    // reads it.
    kbmad.first();
    return discs::GroupCheckSummaryReport(&qChaines, &kbmad, &qSuivi, m_title)->prepare();
}

} // namespace vesk
