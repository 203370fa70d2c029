/*
 * Compares the sheet's group with a second one and builds a new group from the two. FrameEnter
 * stores the sheet, binds its group as parameter a and loads the list of groups; a change of
 * current row in that list then reruns two detail queries, with the focused group as b. The click
 * handlers read their keys back from the queries, not from the grid's text, and return quietly
 * when a key is missing. FrameEnter has to come first, because following the focus and creating a
 * group both need the sheet.
 */
#include "frameAtelierActionSurGroupes.h"

#include "GroupsUi.h"

#include "platform/grid/DataGrid.h"
#include "shell/DataModule.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

using namespace frameAtelierActionSurGroupes;

namespace {

grid::GridColumn column(const QString& field, const QString& caption, int width = 100, const QString& hint = {})
{
    grid::GridColumn c = grid::ReadOnlyColumn(field, caption, width);
    c.hint = hint;
    return c;
}

grid::DataGrid* makeGrid(QWidget* parent, const char* name, std::vector<grid::GridColumn> columns)
{
    auto* g = new grid::DataGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setReadOnly(true);
    g->setColumns(std::move(columns));
    g->setIncrementalSearch(true);
    return g;
}

// Reads an integer key by query row. A closed query, a row outside 0..rowCount-1 and a NULL field
// all give nullopt, so callers need one test only. The row counts in the query's order, so pass
// recNo or a grid's source row, not an on-screen position.
std::optional<int> keyAt(const db::Query& q, int row, const char* field)
{
    if (!q.isActive() || row < 0 || row >= q.rowCount())
        return std::nullopt;
    const QVariant v = q.valueAt(row, q.fieldIndex(field));
    if (v.isNull())
        return std::nullopt;
    return v.toInt();
}

} // namespace

TfrmAtelierActionSurGroupes::TfrmAtelierActionSurGroupes(QWidget* parent)
    : TWorkshopPage(parent), qMatchGroups(DM->PgConnection1), qMatchId(DM->PgConnection1),
      qMatchTitre(DM->PgConnection1)
{
    setObjectName(QStringLiteral("frmAtelierActionSurGroupes"));
    // Only the SQL text is set here. The parameters depend on the sheet, so nothing is opened
    // before FrameEnter.
    qMatchGroups.setSql(MatchGroupsSql());
    qMatchId.setSql(CommonWorksSql());
    qMatchTitre.setSql(CommonTitlesSql());

    auto* v = new QVBoxLayout(this);
    auto* split = new QSplitter(this);
    GMatchGroups = makeGrid(split, "GMatchGroups",
                            {column(QStringLiteral("idgroupe"), QStringLiteral("idgroupe"), 60),
                             column(QStringLiteral("nom"), QStringLiteral("Nom"), 220),
                             column(QStringLiteral("nboeuvres"), QStringLiteral("Nb oeuvres"), 70),
                             column(QStringLiteral("memeid"), QStringLiteral("Même ID"), 70),
                             column(QStringLiteral("memetitre"), QStringLiteral("Même titre"), 70)});
    GMatchGroups->setKeyField(QStringLiteral("idgroupe"));
    GMatchGroups->setFilterRowVisible(true);
    GMemeIdoeu = makeGrid(split, "GMemeIdoeu",
                          {column(QStringLiteral("idoeu"), QStringLiteral("IdOeu"), 60),
                           column(QStringLiteral("titrelong"), QStringLiteral("Titre"), 220)});
    auto* titles = new QWidget(split);
    auto* tv = new QVBoxLayout(titles);
    tv->setContentsMargins(0, 0, 0, 0);
    GMemeTitre = makeGrid(
        titles, "GMemeTitre",
        {column(QStringLiteral("idoeu"), QStringLiteral("IdOeu"), 60),
         column(QStringLiteral("titrelong"), QStringLiteral("Titres en commun"), 220, Hint_OpenBothWorks.text()),
         column(QStringLiteral("idoeuori"), QStringLiteral("IdOeuOri"), 60)});
    GMemeTitre->setToolTip(Hint_OpenBothWorks.text());
    auto* nav = new QHBoxLayout;
    lMemeTitreCount = new QLabel(titles);
    lMemeTitreCount->setObjectName(QStringLiteral("lMemeTitreCount"));
    bMergePair = new QToolButton(titles);
    bMergePair->setObjectName(QStringLiteral("bMergePair"));
    bMergePair->setText(QStringLiteral("Fusionner"));
    bMergePair->setToolTip(Hint_MergePairs.text());
    // Checked once, while the page is built: a command registered after that leaves the button
    // disabled.
    bMergePair->setEnabled(CommandRegistered(MergeWorksCommand));
    nav->addWidget(lMemeTitreCount);
    nav->addStretch();
    nav->addWidget(bMergePair);
    tv->addWidget(GMemeTitre, 1);
    tv->addLayout(nav);
    // A widget already in a splitter is moved by addWidget, so these three calls fix the order
    // from left to right. The stretch factor for index 0 below relies on the group list being
    // first.
    split->addWidget(GMatchGroups);
    split->addWidget(GMemeIdoeu);
    split->addWidget(titles);
    split->setStretchFactor(0, 2);
    v->addWidget(split, 1);

    auto* box = new QGroupBox(
        QStringLiteral("Créer un groupe d'oeuvres en effectuant l'opération suivante avec le groupe sélectionné"),
        this);
    auto* bv = new QVBoxLayout(box);
    auto* bh = new QHBoxLayout;
    auto* nameRow = new QHBoxLayout;
    bv->addLayout(bh);
    bv->addLayout(nameRow);
    auto* ops = new QButtonGroup(box);
    auto radio = [&](const char* name, const QString& caption) {
        auto* rb = new QRadioButton(caption, box);
        rb->setObjectName(QString::fromLatin1(name));
        ops->addButton(rb);
        bh->addWidget(rb);
        return rb;
    };
    rbUnion = radio("rbUnion", QStringLiteral("Union"));
    rbIntersection = radio("rbIntersection", QStringLiteral("Intersection"));
    rbDifference = radio("rbDifference", QStringLiteral("Différence"));
    rbSymmetricDifference = radio("rbSymmetricDifference", QStringLiteral("Différence symétrique"));
    rbSameTitle = radio("rbSameTitle", QStringLiteral("Même titre"));
    // The starting choice matches the fallback in ChosenOperation.
    rbIntersection->setChecked(true);
    ENomGroupe = new QLineEdit(box);
    ENomGroupe->setObjectName(QStringLiteral("ENomGroupe"));
    ENomGroupe->setPlaceholderText(QStringLiteral("Nom du groupe à créer"));
    ENomGroupe->setMaxLength(GroupNameLength);
    ckOpenInWorkshop = new QCheckBox(QStringLiteral("Ouvrir le groupe dans l'atelier après la création"), box);
    ckOpenInWorkshop->setObjectName(QStringLiteral("ckOpenInWorkshop"));
    ckOpenInWorkshop->setChecked(true);
    BActionGroupStart = new QPushButton(QStringLiteral("Créer le groupe"), box);
    BActionGroupStart->setObjectName(QStringLiteral("BActionGroupStart"));
    bh->addStretch();
    nameRow->addWidget(new QLabel(QStringLiteral("Nom du groupe"), box));
    nameRow->addWidget(ENomGroupe, 1);
    nameRow->addWidget(ckOpenInWorkshop);
    nameRow->addWidget(BActionGroupStart);
    v->addWidget(box);

    // The detail lists follow the query's current row, so a move made in code by locate can
    // refresh them just as a click does.
    connect(&qMatchGroups, &db::DataSet::currentRowChanged, this,
            [this] { RunGuarded([this] { followFocusedGroup(); }); });
    connect(&qMatchTitre, &db::DataSet::currentRowChanged, this, [this] { showTitleCount(); });
    connect(BActionGroupStart, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { BActionGroupStartClick(); }); });
    connect(GMatchGroups, &grid::DataGrid::cellDoubleClicked, this, [this] { GMatchGroupsViewDblClick(); });
    connect(GMemeIdoeu, &grid::DataGrid::cellDoubleClicked, this, [this] { GMemeIdoeuViewDblClick(); });
    connect(GMemeTitre, &grid::DataGrid::cellDoubleClicked, this, [this] { GMemeTitreViewDblClick(); });
    connect(bMergePair, &QToolButton::clicked, this, [this] { RunGuarded([this] { MergeFocusedPair(); }); });
}

// The queries are members and die before the QWidget base deletes the child grids. Detaching first
// keeps the grids from holding pointers to destroyed datasets.
TfrmAtelierActionSurGroupes::~TfrmAtelierActionSurGroupes()
{
    for (grid::DataGrid* g : {GMatchGroups, GMemeIdoeu, GMemeTitre})
        g->setDataSet(nullptr);
}

void TfrmAtelierActionSurGroupes::FrameEnter(TFAtelierCatalogue* sheet)
{
    FicheGroupe = sheet;
    // Read before the query is reopened, because the current row is about to be lost. On the first
    // entry the query is still closed and there is nothing to restore.
    const std::optional<int> focused = FocusedGroup();
    qMatchGroups.setParam("a", FicheGroupe->IdGroupe);
    qMatchGroups.open();
    if (GMatchGroups->dataSet() != &qMatchGroups)
        GMatchGroups->setDataSet(&qMatchGroups);
    if (focused)
        qMatchGroups.locate({QStringLiteral("idgroupe")}, {*focused});
    GMatchGroups->syncCurrentRow();
    // Called directly so that the detail lists match the new sheet even if reopening leaves the
    // current row where it was and no change is signalled.
    followFocusedGroup();
}

std::optional<int> TfrmAtelierActionSurGroupes::FocusedGroup() const
{
    // None while the filter hides every group.
    if (!qMatchGroups.isActive() || GMatchGroups->rowCount() == 0)
        return std::nullopt;
    // The row comes from the query while the emptiness test above asks the grid, since the query
    // keeps a current row that the filter may hide.
    return keyAt(qMatchGroups, qMatchGroups.recNo(), "idgroupe");
}

void TfrmAtelierActionSurGroupes::followFocusedGroup()
{
    if (!FicheGroupe)
        return;
    // With no focused group, -1 is bound as b, so both queries still run again for that state
    // instead of being skipped.
    const int b = FocusedGroup().value_or(-1);
    for (db::Query* q : {&qMatchId, &qMatchTitre}) {
        q->setParam("a", FicheGroupe->IdGroupe);
        q->setParam("b", b);
        q->open();
    }
    if (GMemeIdoeu->dataSet() != &qMatchId)
        GMemeIdoeu->setDataSet(&qMatchId);
    if (GMemeTitre->dataSet() != &qMatchTitre)
        GMemeTitre->setDataSet(&qMatchTitre);
    // Reopening need not signal a row change, so the counter is refreshed by hand.
    showTitleCount();
}

// Shows position and total. recNo counts from 0, hence the +1: on the third of 12 pairs it is 2
// and the label reads "3 / 12". An empty or closed query gives "0 / 0".
void TfrmAtelierActionSurGroupes::showTitleCount()
{
    const int n = qMatchTitre.isActive() ? qMatchTitre.rowCount() : 0;
    lMemeTitreCount->setText(QStringLiteral("%1 / %2").arg(n == 0 ? 0 : qMatchTitre.recNo() + 1).arg(n));
}

GroupSetOperation TfrmAtelierActionSurGroupes::ChosenOperation() const
{
    if (rbUnion->isChecked())
        return GroupSetOperation::Union;
    if (rbDifference->isChecked())
        return GroupSetOperation::Difference;
    if (rbSymmetricDifference->isChecked())
        return GroupSetOperation::SymmetricDifference;
    if (rbSameTitle->isChecked())
        return GroupSetOperation::SameTitle;
    return GroupSetOperation::Intersection;
}

// Checks the name first, then the focused group, and writes nothing until both are there. A
// failure while creating leaves through the RunGuarded of the click, so the refresh and the
// opening of the new sheet are skipped.
void TfrmAtelierActionSurGroupes::BActionGroupStartClick()
{
    if (!FicheGroupe)
        return;
    const QString name = ENomGroupe->text().trimmed();
    if (name.isEmpty()) {
        ShowMessage(Err_NameTheGroup.text(), MessageKind::Warning);
        ENomGroupe->setFocus();
        return;
    }
    // Kept in a local because the reopening further down moves the current row, and B is needed
    // again to restore it.
    const std::optional<int> b = FocusedGroup();
    if (!b) {
        ShowMessage(Err_ChooseGroup.text(), MessageKind::Warning);
        return;
    }
    // Declared outside the block so that the wait cursor ends with the creation, before lists are
    // refreshed and a sheet opens.
    int created = 0;
    {
        WaitCursor wait;
        // The sheet's group goes first and B second; the order matters for a difference, where A
        // minus B is not B minus A.
        created = CreateGroupBySetOperation(DM->PgConnection1, name, ChosenOperation(), FicheGroupe->IdGroupe, *b);
    }
    DM->RefreshViewListeGroupesOeuvres();
    // the new group is listed, B stays focused
    qMatchGroups.open();
    qMatchGroups.locate({QStringLiteral("idgroupe")}, {*b});
    GMatchGroups->syncCurrentRow();
    if (ckOpenInWorkshop->isChecked())
        OpenGroupSheet(created);
}

void TfrmAtelierActionSurGroupes::GMatchGroupsViewDblClick()
{
    if (const std::optional<int> g = FocusedGroup())
        OpenGroupSheet(*g);
}

void TfrmAtelierActionSurGroupes::GMemeIdoeuViewDblClick()
{
    // keyAt indexes the query, so the grid is asked for its source row.
    if (const std::optional<int> w = keyAt(qMatchId, GMemeIdoeu->currentSourceRow(), "idoeu"))
        RunGuarded([&] { OpenRecordByKey(QStringLiteral("idoeu"), *w); });
}

// Each row pairs a work of B (idoeu) with one of A (idoeuori). A row holding 120 and 45 opens 120,
// then 45; if either key is missing, neither opens.
void TfrmAtelierActionSurGroupes::GMemeTitreViewDblClick()
{
    const int row = GMemeTitre->currentSourceRow();
    const std::optional<int> ofB = keyAt(qMatchTitre, row, "idoeu"), ofA = keyAt(qMatchTitre, row, "idoeuori");
    if (!ofB || !ofA)
        return;
    // Both openings share one guard, so a failure on the first leaves the second unopened.
    RunGuarded([&] {
        OpenRecordByKey(QStringLiteral("idoeu"), *ofB);
        OpenRecordByKey(QStringLiteral("idoeu"), *ofA);
    });
}

void TfrmAtelierActionSurGroupes::MergeFocusedPair()
{
    const int row = GMemeTitre->currentSourceRow();
    const std::optional<int> ofB = keyAt(qMatchTitre, row, "idoeu"), ofA = keyAt(qMatchTitre, row, "idoeuori");
    if (!ofB || !ofA)
        return;
    // The command takes the work to drop first, so B's work goes and A's stays. Swapping the two
    // would reverse the merge.
    RunCommand(MergeWorksCommand, this, {*ofB, *ofA});
    // Run whatever the outcome of the command, as a merged work may have to leave both lists.
    followFocusedGroup();
}

} // namespace vesk
