// The statements window's rights detail: the lines of one statement of the
// estimate, and a group of their works.
#include "DecomptesV10.h"
#include "StatementLines.h"

#include "platform/grid/DataGrid.h"
#include "shell/DataModule.h"
#include "shell/Prompter.h"
#include "shell/SmallDialogs.h"

#include <QMenu>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace DecomptesV10 {
VESK_RESOURCESTRING(DecomptesV10, Cap_CreateGroup, "Créer un groupe");
VESK_RESOURCESTRING(DecomptesV10, Msg_NameTheGroup, "Donnez un nom au groupe");
} // namespace DecomptesV10

using namespace DecomptesV10;

// Builds the page and its menu only: vQbm gets columns but no data here. dxBarButton2Click
// attaches qbm to it and brings the page forward.
QWidget* TFDecomptesV10::buildDetailTab()
{
    auto* tab = new QWidget(this);
    auto* v = new QVBoxLayout(tab);
    vQbm = new grid::DataGrid(tab);
    vQbm->setObjectName(QStringLiteral("vQbm"));
    std::vector<grid::GridColumn> columns;
    // The order of this list is the order the columns are handed to the grid. Only montant and du
    // get a caption of their own below; the other fields leave the caption unset.
    for (const char* f : {"typedroits",
                          "cocv",
                          "quantite",
                          "titrefull",
                          "montant",
                          "du",
                          "qp",
                          "provenance",
                          "codetypedroits",
                          "qprecue",
                          "idoeu",
                          "nomsauteurs",
                          "nomtiers",
                          "nomadreel",
                          "devise",
                          "nompays",
                          "dateorigine",
                          "nompays_en",
                          "refalbum",
                          "codeterr",
                          "familyname",
                          "date_paid",
                          "idadreel",
                          "torshort",
                          "torlong",
                          "tisn",
                          "nomsediteurs",
                          "codeiswc",
                          "codecocv",
                          "filmtitle",
                          "episodetitle",
                          "contrattiredufilm",
                          "accountpaidcode",
                          "accountcode",
                          "notesdecompte",
                          "libelle1",
                          "libelle2"}) {
        grid::GridColumn c;
        c.field = QLatin1String(f);
        c.readOnly = true;
        if (c.field == QLatin1String("montant"))
            c.caption = QStringLiteral("Collecté");
        else if (c.field == QLatin1String("du"))
            c.caption = QStringLiteral("Dû");
        // The two amounts use number(4), where the amounts of the estimate grid use number(2).
        if (c.field == QLatin1String("montant") || c.field == QLatin1String("du"))
            c.format = grid::DisplayFormat::number(4);
        columns.push_back(c);
    }
    vQbm->setColumns(columns);
    vQbm->setReadOnly(true);
    vQbm->setFooterVisible(true);
    vQbm->setGroupFootersVisible(true);
    // These footers, repeated under each group, give the totals of the lines. The one under
    // typedroits is a count, so it tells how many lines there are rather than a sum.
    vQbm->setFooterSummary(QStringLiteral("quantite"), grid::SummaryKind::Sum);
    vQbm->setFooterSummary(QStringLiteral("montant"), grid::SummaryKind::Sum);
    vQbm->setFooterSummary(QStringLiteral("du"), grid::SummaryKind::Sum);
    vQbm->setFooterSummary(QStringLiteral("typedroits"), grid::SummaryKind::Count);
    v->addWidget(vQbm);
    pmQbm = new QMenu(this);
    pmQbm->setObjectName(QStringLiteral("pmQbm"));
    pmQbm
        ->addAction(QStringLiteral("Créer un groupe contenant les œuvres présentes sur le décompte"), this,
                    [this] { BDetailDroitsCreerGroupeClick(); })
        ->setObjectName(QStringLiteral("aCreateGroupOfWorks"));
    // Qt emits customContextMenuRequested only under this policy. For a scrolling view the point
    // is in viewport coordinates, hence the mapping through viewport(); mapping through the view
    // itself would shift the menu by the header's height. A click below the last line has no valid
    // index and opens nothing.
    vQbm->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vQbm->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (vQbm->view()->indexAt(at).isValid())
            pmQbm->popup(vQbm->view()->viewport()->mapToGlobal(at));
    });
    return tab;
}

// Turns the focused estimate row into a StatementKey and opens that statement's lines in qbm.
// Without a focused row it leaves the page as it was.
void TFDecomptesV10::dxBarButton2Click()
{
    const int row = vEstim->currentSourceRow();
    if (row < 0)
        return;
    auto value = [&](const char16_t* f) { return EstimRows.valueAt(row, EstimRows.fieldNo(QStringView(f))); };
    statements::StatementKey key;
    key.idad = value(u"idad").toInt();
    key.idsoc = value(u"idsoc").toInt();
    key.devise = value(u"devise").toString();
    key.isgroup = value(u"isgroup").toBool();
    key.isheritier = value(u"isheritier").toBool();
    // The grid lets go of qbm before the query is reopened, so that it does not read lines while
    // they are being replaced.
    vQbm->setDataSet(nullptr);
    ShowFailures([&] {
        bool multi = false;
        QString currency;
        ConfiguredCurrency(multi, currency);
        // A group statement: the holder gathers members (its own flag).
        key.isgroup = key.isgroup
                      || DM->PgConnection1
                                 .exec(QStringLiteral("SELECT COALESCE(isgroupead, false) FROM ad WHERE idad = $1"),
                                       {db::toWire(key.idad)})
                                 .text(0, 0)
                             == QLatin1String("t");
        // By now key.isgroup is settled. The || asks table ad only when the estimate row is not
        // already flagged, and COALESCE makes a null flag count as false; "t" is how PostgreSQL
        // writes true as text.
        statements::OpenStatementLines(qbm, key, multi, currency);
    });
    vQbm->setDataSet(&qbm);
    Tabs->setTabVisible(Tabs->indexOf(tabDetail), true);
    Tabs->setCurrentWidget(tabDetail);
}

// Works from the lines held in qbm, so the group follows the statement last opened here, even if
// another row of the estimate has been focused since.
void TFDecomptesV10::BDetailDroitsCreerGroupeClick()
{
    if (!qbm.isActive())
        return;
    // An empty answer ends the action before anything is written.
    const QString name = AskText(Cap_CreateGroup, Msg_NameTheGroup, QString());
    if (name.isEmpty())
        return;
    // The grid is disabled while qbm's lines are being used. It is enabled again after
    // ShowFailures, not inside the lambda, where an error would skip that step.
    vQbm->setEnabled(false);
    ShowFailures([&] { statements::CreateGroupOfStatementWorks(DM->PgConnection1, name, qbm); });
    vQbm->setEnabled(true);
}

} // namespace vesk
