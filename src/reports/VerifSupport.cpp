/*
 * Shows the phonographic check of a single disc in a window and prepares its two reports.
 * Demarre() runs the detail query for a disc and a distribution range, copies the rows into plain
 * lines and passes them to phono::Check(); the result is kept in m_result and spread over three
 * in-memory tables. The summary grid uses the work and beneficiary tables, while the detail grid
 * reads the query itself. Both reports depend on what Demarre() loaded, so it has to run first;
 * calling it again replaces the whole content.
 */
#include "VerifSupport.h"

#include "CheckLayout.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "platform/i18n/ResourceString.h"
#include "platform/report/ReportPreview.h"
#include "shell/Prompter.h"
#include "shell/WaitCursor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <memory>

namespace vesk {

namespace {
// Demarre() fills the placeholders in this order: disc title, first and last distribution.
VESK_RESOURCESTRING(VerifSupport, Msg_Summary, " Support : %s\n Répartitions:  %s à %s");
} // namespace

using db::FieldType;

// Builds the tables and widgets but runs no query: the SQL text is fixed here, and its three
// parameters are bound in Demarre().
TFVerifSupport::TFVerifSupport(db::Connection& connection, QWidget* parent)
    : QWidget(parent), qDetail(connection, phono::DetailSql())
{
    setObjectName(QStringLiteral("FVerifSupport"));
    setWindowTitle(QStringLiteral("Vérification phono pour le support"));
    resize(1000, 680);
    // Closing the window makes Qt delete it, so it must live on the heap and no pointer to it may
    // be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // Field order matters in all three tables, because Demarre() appends rows by position. In
    // tBenef, for example, cocv stands between titrelong and inc, and the value list there follows
    // suit.
    tBenef.addField(QStringLiteral("adapayer"), FieldType::String, 20);
    tBenef.addField(QStringLiteral("iflocal"), FieldType::String, 20);
    tBenef.addField(QStringLiteral("qte"), FieldType::LargeInt);
    tBenef.addField(QStringLiteral("montant"), FieldType::Float);
    tBenef.addField(QStringLiteral("qp"), FieldType::Float);
    tBenef.addField(QStringLiteral("titrelong"), FieldType::String, 50);
    tBenef.addField(QStringLiteral("cocv"), FieldType::String, 20);
    tBenef.addField(QStringLiteral("inc"), FieldType::Integer);
    tBenef.addField(QStringLiteral("idoeu"), FieldType::Integer);
    tOeuvre.addField(QStringLiteral("cocv"), FieldType::String, 20);
    tOeuvre.addField(QStringLiteral("titrelong"), FieldType::String, 50);
    tOeuvre.addField(QStringLiteral("inc"), FieldType::Integer);
    tOeuvre.addField(QStringLiteral("adapayer"), FieldType::String, 20);
    tOeuvre.addField(QStringLiteral("montant"), FieldType::Float);
    tOeuvre.addField(QStringLiteral("qte"), FieldType::LargeInt);
    tOeuvre.addField(QStringLiteral("idoeu"), FieldType::Integer);
    tQte.addField(QStringLiteral("codead"), FieldType::String, 20);
    tQte.addField(QStringLiteral("qte"), FieldType::LargeInt);
    tQte.addField(QStringLiteral("tag"), FieldType::String, 4);
    tQte.addField(QStringLiteral("cocv"), FieldType::String, 20);
    tQte.addField(QStringLiteral("idoeu"), FieldType::Integer);
    // Opening comes after the last addField() and before the tables are handed to the grid; from
    // then on they are only cleared and refilled.
    for (db::MemTable* t : {&tBenef, &tOeuvre, &tQte})
        t->open();

    auto* root = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Vertical, this);
    root->addWidget(split, 1);
    // Here the key is cocv, a field of both tOeuvre and tBenef. It has to stay defined in both,
    // with the same width, so that equal codes are stored alike.
    gResume = checks::SummaryGrid(split, &tOeuvre, QStringLiteral("cocv"),
                                  {kit::column(QStringLiteral("cocv"), QStringLiteral("CoCv"), 100),
                                   kit::column(QStringLiteral("titrelong"), QStringLiteral("Titre"), 260),
                                   kit::column(QStringLiteral("adapayer"), QStringLiteral("AD à payer"), 100),
                                   kit::column(QStringLiteral("montant"), QStringLiteral("Montant"), 90),
                                   kit::column(QStringLiteral("qte"), QStringLiteral("Quantités"), 90)},
                                  {QStringLiteral("montant")}, &tBenef,
                                  {kit::column(QStringLiteral("adapayer"), QStringLiteral("AD à payer"), 100),
                                   kit::column(QStringLiteral("iflocal"), QStringLiteral("Local"), 140),
                                   kit::column(QStringLiteral("qte"), QStringLiteral("Qtés"), 80),
                                   kit::column(QStringLiteral("qp"), QStringLiteral("QP"), 60),
                                   kit::column(QStringLiteral("montant"), QStringLiteral("Montant"), 90)});
    // This grid sits directly on qDetail, so its column names must be names that the query
    // returns, and it has rows only while that query is open.
    gDetail = checks::DetailGrid(split, &qDetail,
                                 {kit::column(QStringLiteral("titrelong"), QStringLiteral("Titre"), 200),
                                  kit::column(QStringLiteral("cocv"), QStringLiteral("Cocv"), 100),
                                  kit::column(QStringLiteral("adapayer"), QStringLiteral("Bénéficiaire"), 100),
                                  kit::column(QStringLiteral("iflocal"), QStringLiteral("Type ad"), 140),
                                  kit::column(QStringLiteral("qte"), QStringLiteral("Quantité"), 80),
                                  kit::column(QStringLiteral("montant"), QStringLiteral("Montant"), 90),
                                  kit::column(QStringLiteral("qp"), QStringLiteral("QP"), 60),
                                  kit::column(QStringLiteral("repartorigine"), QStringLiteral("Répartition"), 80)},
                                 QStringLiteral("titrelong"), true, {QStringLiteral("qte"), QStringLiteral("montant")},
                                 {QStringLiteral("montant")});

    // A null pointer is passed where a window with an option would give its extra widget. The
    // callbacks capture this and prepare a report from the data present when they are called.
    const checks::Bar bar = checks::AddBar(
        this, root, nullptr, true, [this] { return PrepareDetail(); }, [this] { return PrepareResume(); });
    lResume = bar.summary;
    lErreurs = bar.errors;
    BDetail = bar.detail;
    BResume = bar.resume;
}

// The member query is destroyed before the QWidget base destructor deletes the child widgets, so
// it is closed here, while the grid on it still exists.
TFVerifSupport::~TFVerifSupport()
{
    qDetail.close();
}

void TFVerifSupport::Demarre(int RepartitionDe, int RepartitionA, int iddisque, const QString& titre)
{
    WaitCursor wait;
    // Done first so that the query, the report title and the summary text all get the same upper
    // bound: 5 and 0 become 5 to 999.
    if (RepartitionA == 0)
        RepartitionA = 999;
    // Closes the result of an earlier call before new parameters are bound; the query does not run
    // again until the open() below.
    qDetail.close();
    qDetail.setParam(u"iddisque", iddisque);
    qDetail.setParam(u"de", RepartitionDe);
    qDetail.setParam(u"a", RepartitionA);
    // Replacing the whole title also empties the reference, which the loop below fills only when
    // it is empty. Without this, a second disc would keep the first one's reference.
    m_title = {titre, {}, RepartitionDe, RepartitionA};
    lResume->setText(Msg_Summary.format({titre, QString::number(RepartitionDe), QString::number(RepartitionA)}));
    lErreurs->clear();
    // Cleared before show(), so the window never appears with the summed rows of the previous
    // disc.
    for (db::MemTable* t : {&tBenef, &tOeuvre, &tQte})
        t->clear();
    show();
    // The database work runs inside ShowFailures(), whose return value tells whether it completed;
    // the code after it runs in both cases.
    const bool done = ShowFailures([&] {
        qDetail.open();
        std::vector<phono::Line> lines;
        lines.reserve(size_t(qDetail.rowCount()));
        // One line is built for each query row, in query order, with columns read by name. The
        // quantity is read as a 64-bit integer to match the LargeInt fields.
        for (int r = 0; r < qDetail.rowCount(); ++r) {
            phono::Line l;
            l.idoeu = qDetail.valueAt(r, "idoeu").toInt();
            l.cocv = qDetail.valueAt(r, "cocv").toString();
            l.titrelong = qDetail.valueAt(r, "titrelong").toString();
            l.adapayer = qDetail.valueAt(r, "adapayer").toString();
            l.iflocal = qDetail.valueAt(r, "iflocal").toString();
            l.qp = qDetail.valueAt(r, "qp").toDouble();
            l.qte = qDetail.valueAt(r, "qte").toLongLong();
            l.montant = qDetail.valueAt(r, "montant").toDouble();
            lines.push_back(l);
            // The first non-empty reference wins: rows giving an empty text, then A1, then B2
            // leave A1 in the title.
            if (m_title.reference.isEmpty())
                m_title.reference = qDetail.valueAt(r, "reference").toString();
        }
        m_result = phono::Check(lines);
    });
    // m_result is a member and still holds the previous disc's figures if the check did not
    // complete. Emptying it keeps the loops below from adding those rows under the new title.
    if (!done)
        m_result = {};
    // Each value list follows the field order of its table in the constructor.
    for (const auto& b : m_result.perBeneficiary)
        tBenef.appendRow({b.adapayer, b.iflocal, b.qte, b.montant, b.qp, b.titrelong, b.cocv, b.inc, b.idoeu});
    for (const auto& w : m_result.perWork)
        tOeuvre.appendRow({w.cocv, w.titrelong, w.inc, w.adapayer, w.montant, w.qte, w.idoeu});
    for (const auto& q : m_result.quantities)
        tQte.appendRow({q.codead, q.qte, q.tag, q.cocv, q.idoeu});
    // Set after the reset above, so a failed run leaves this label blank instead of showing old
    // errors.
    lErreurs->setText(m_result.errors);
    // Returns both tables to their first row once filling is over.
    tBenef.first();
    tOeuvre.first();
}

// Works on the query that Demarre() opened and does not run it again, so the report covers the
// disc and range now on screen.
report::PreparedReport TFVerifSupport::PrepareDetail()
{
    WaitCursor wait;
    return discs::CheckDetailReport(&qDetail, m_title)->prepare();
}

report::PreparedReport TFVerifSupport::PrepareResume()
{
    WaitCursor wait;
    // The grid shares this table and may have left it on another row, so it is rewound before the
    // report goes through it.
    tBenef.first();
    return discs::CheckSummaryReport(&tBenef, m_title)->prepare();
}

} // namespace vesk
