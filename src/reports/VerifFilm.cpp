/*
 * Shows and checks what one film earned over a range of distributions. The constructor builds the
 * grids and the in-memory tables once, and Demarre does the work: it binds the film and range to
 * both queries, turns the detail rows into lines for filmcheck::Check and copies the result into
 * the tables. The upper grid reads those tables, while the lower one reads the detail query
 * directly. The summary query serves printing alone and is opened when first needed. Demarre has
 * to run before either Prepare method, since it sets the parameters and the report title.
 */
#include "VerifFilm.h"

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
// The %s markers are filled in order with the title and the two bounds, passed as strings.
VESK_RESOURCESTRING(VerifFilm, Msg_Summary, "Film: %s\r\nRépartitions %s à %s");
} // namespace

using db::FieldType;

// The queries receive their SQL here but stay closed, as their parameters are not known before
// Demarre.
TFVerifFilm::TFVerifFilm(db::Connection& connection, QWidget* parent)
    : QWidget(parent), qDetail(connection, filmcheck::DetailSql()), qResume(connection, filmcheck::SummarySql())
{
    setObjectName(QStringLiteral("FVerifFilm"));
    setWindowTitle(QStringLiteral("Exploitation du film"));
    resize(1000, 680);
    // Qt deletes the window when it is closed, so it has to be created with new and a pointer to
    // it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // The order of the fields matters: Demarre fills these tables with appendRow, which takes
    // values by position. A field added or moved here has to be added or moved there as well.
    tBenef.addField(QStringLiteral("codead"), FieldType::String, 20);
    tBenef.addField(QStringLiteral("cocv"), FieldType::String, 20);
    tBenef.addField(QStringLiteral("salles"), FieldType::Float);
    tBenef.addField(QStringLiteral("hsalles"), FieldType::Float);
    tBenef.addField(QStringLiteral("titrelong"), FieldType::String, 50);
    tBenef.addField(QStringLiteral("qpdep"), FieldType::Float);
    tBenef.addField(QStringLiteral("inc"), FieldType::Integer);
    tBenef.addField(QStringLiteral("idoeu"), FieldType::Integer);
    tOeuvre.addField(QStringLiteral("cocv"), FieldType::String, 20);
    tOeuvre.addField(QStringLiteral("titrelong"), FieldType::String, 50);
    tOeuvre.addField(QStringLiteral("inc"), FieldType::Integer);
    tOeuvre.addField(QStringLiteral("salles"), FieldType::Float);
    tOeuvre.addField(QStringLiteral("hsalles"), FieldType::Float);
    tOeuvre.addField(QStringLiteral("idoeu"), FieldType::Integer);
    tQp.addField(QStringLiteral("codead"), FieldType::String, 20);
    tQp.addField(QStringLiteral("qp"), FieldType::Float);
    tQp.addField(QStringLiteral("tag"), FieldType::String, 4);
    tQp.addField(QStringLiteral("cocv"), FieldType::String, 20);
    tQp.addField(QStringLiteral("idoeu"), FieldType::Integer);
    for (db::MemTable* t : {&tBenef, &tOeuvre, &tQp})
        t->open();

    auto* root = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Vertical, this);
    root->addWidget(split, 1);
    auto* upper = new QWidget(split);
    auto* ul = new QVBoxLayout(upper);
    ul->setContentsMargins(0, 0, 0, 0);
    auto* lResumeTitre = new QLabel(QStringLiteral("Résumé Par titre"), upper);
    lResumeTitre->setObjectName(QStringLiteral("lResumeTitre"));
    ul->addWidget(lResumeTitre);
    // The first column set reads tOeuvre and the second tBenef, which both have a cocv field. The
    // names have to match the fields declared above.
    gResume = checks::SummaryGrid(upper, &tOeuvre, QStringLiteral("cocv"),
                                  {kit::column(QStringLiteral("cocv"), QStringLiteral("Cocv"), 100),
                                   kit::column(QStringLiteral("titrelong"), QStringLiteral("Titre"), 280),
                                   kit::column(QStringLiteral("salles"), QStringLiteral("Salles"), 100),
                                   kit::column(QStringLiteral("hsalles"), QStringLiteral("Hors Salles"), 100)},
                                  {QStringLiteral("salles"), QStringLiteral("hsalles")}, &tBenef,
                                  {kit::column(QStringLiteral("codead"), QStringLiteral("Codeclé"), 100),
                                   kit::column(QStringLiteral("cocv"), QStringLiteral("Cocv"), 100),
                                   kit::column(QStringLiteral("titrelong"), QStringLiteral("Titre"), 200),
                                   kit::column(QStringLiteral("qpdep"), QStringLiteral("Qp DEP"), 70),
                                   kit::column(QStringLiteral("salles"), QStringLiteral("Salles"), 90),
                                   kit::column(QStringLiteral("hsalles"), QStringLiteral("Hors Salles"), 90)});
    ul->addWidget(gResume);
    auto* lower = new QWidget(split);
    auto* ll = new QVBoxLayout(lower);
    ll->setContentsMargins(0, 0, 0, 0);
    auto* lDetailTitre = new QLabel(QStringLiteral("Détail Par Titre / Bénéficiaire"), lower);
    lDetailTitre->setObjectName(QStringLiteral("lDetailTitre"));
    ll->addWidget(lDetailTitre);
    // Bound to the query itself, so this grid shows the lines as selected, not the outcome of the
    // check.
    gDetail = checks::DetailGrid(lower, &qDetail,
                                 {kit::column(QStringLiteral("cocv"), QStringLiteral("Cocv"), 90),
                                  kit::column(QStringLiteral("titrelong"), QStringLiteral("Titre"), 220),
                                  kit::column(QStringLiteral("iflocal"), QStringLiteral("Type AD"), 130),
                                  kit::column(QStringLiteral("codead"), QStringLiteral("Bénéficiaire"), 100),
                                  kit::column(QStringLiteral("montantsalle"), QStringLiteral("Salles"), 90),
                                  kit::column(QStringLiteral("montanthorssalle"), QStringLiteral("Hors salles"), 90),
                                  kit::column(QStringLiteral("qpdep"), QStringLiteral("QP"), 60)},
                                 QStringLiteral("cocv"), false,
                                 {QStringLiteral("montantsalle"), QStringLiteral("montanthorssalle")},
                                 {QStringLiteral("montantsalle"), QStringLiteral("montanthorssalle")});
    ll->addWidget(gDetail);

    // The two callbacks run later, when a print is asked for, and so use the film and range of the
    // latest Demarre.
    const checks::Bar bar = checks::AddBar(
        this, root, nullptr, false, [this] { return PrepareDetail(); }, [this] { return PrepareResume(); });
    lResume = bar.summary;
    lErreurs = bar.errors;
    BDetail = bar.detail;
    BResume = bar.resume;
}

void TFVerifFilm::Demarre(int IdFilm, int Repartitionde, int Repartitiona, const QString& codefilm,
                          const QString& titre)
{
    WaitCursor wait;
    // An upper bound of 0 stands for no limit: 600 and 0 become 600 to 999. The replacement comes
    // first so that the label, the queries and the report title agree on the range.
    if (Repartitiona == 0)
        Repartitiona = 999;
    lResume->setText(Msg_Summary.format({titre, QString::number(Repartitionde), QString::number(Repartitiona)}));
    show();
    // Closing matters for both: the detail has to be read again with the new parameters, and
    // PrepareResume reopens the summary only if it finds it inactive, so a query left open would
    // print the previous film.
    for (db::Query* q : {&qDetail, &qResume}) {
        q->close();
        q->setParam(u"idfilm", IdFilm);
        q->setParam(u"de", Repartitionde);
        q->setParam(u"a", Repartitiona);
    }
    m_title = {codefilm, titre, Repartitionde, Repartitiona};
    // The rows below are appended, so without this a second call would add to those of the
    // previous film.
    for (db::MemTable* t : {&tBenef, &tOeuvre, &tQp})
        t->clear();
    lErreurs->clear();
    ShowFailures([this] {
        qDetail.open();
        std::vector<filmcheck::Line> lines;
        lines.reserve(size_t(qDetail.rowCount()));
        for (int r = 0; r < qDetail.rowCount(); ++r) {
            filmcheck::Line l;
            l.idoeu = qDetail.valueAt(r, "idoeu").toInt();
            l.cocv = qDetail.valueAt(r, "cocv").toString();
            l.titrelong = qDetail.valueAt(r, "titrelong").toString();
            l.codead = qDetail.valueAt(r, "codead").toString();
            l.iflocal = qDetail.valueAt(r, "iflocal").toString();
            l.qpdep = qDetail.valueAt(r, "qpdep").toDouble();
            if (const QVariant v = qDetail.valueAt(r, "montantsalle"); !v.isNull())
                l.salle = v.toDouble();
            if (const QVariant v = qDetail.valueAt(r, "montanthorssalle"); !v.isNull())
                l.horsSalle = v.toDouble();
            lines.push_back(l);
        }
        m_result = filmcheck::Check(lines);
    });
    for (const auto& b : m_result.perBeneficiary)
        tBenef.appendRow({b.codead, b.cocv, b.salles, b.hsalles, b.titrelong, b.qpdep, b.inc, b.idoeu});
    // The order differs from the beneficiary table: inc comes third here and seventh there.
    for (const auto& w : m_result.perWork)
        tOeuvre.appendRow({w.cocv, w.titrelong, w.inc, w.salles, w.hsalles, w.idoeu});
    for (const auto& q : m_result.shares)
        tQp.appendRow({q.codead, q.qp, q.tag, q.cocv, q.idoeu});
    lErreurs->setText(m_result.errors);
    // Puts both tables back on their first row after the appends.
    tBenef.first();
    tOeuvre.first();
}

report::PreparedReport TFVerifFilm::PrepareDetail()
{
    WaitCursor wait;
    // Relies on qDetail having been opened by Demarre. The report object lasts only for this
    // expression; the prepared result is what the caller keeps.
    return films::FilmCheckDetailReport(&qDetail, m_title)->prepare();
}

report::PreparedReport TFVerifFilm::PrepareResume()
{
    WaitCursor wait;
    // Opened at the first print after Demarre and then reused, so printing again does not run the
    // query again.
    if (!qResume.isActive())
        qResume.open();
    return films::FilmCheckSummaryReport(&qResume, m_title)->prepare();
}

} // namespace vesk
