/*
 * Asks the user which work of the database an imported work corresponds to, and returns the choice
 * as one integer: a candidate's id, NoMatch to create the work, or MatchInterrupted to stop. The
 * constructor fills two in-memory tables, one with the imported holders and one with the matcher's
 * candidates, and ties the current candidate row to two queries showing its holders and codes.
 * SelectWork then places the cursor, shows the window and waits in a local event loop. The buttons
 * and the close event end that wait through answer().
 */
#include "ImportCatalogue_AskWork.h"

#include "platform/grid/DataGrid.h"
#include "shell/DataModule_Services.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace {

grid::GridColumn column(const QString& field, const QString& caption, int width = 120)
{
    return grid::ReadOnlyColumn(field, caption, width);
}

// Appended to RegistryPrefix both when the size is read and when it is saved, so the two must keep
// using the same key.
const QString PlacementKey = QStringLiteral("\\ImportCat_AskWork");

} // namespace

// The imported work is read from the tables only here: its texts are copied into the fields, vtAd
// and m_title, so workRow is not needed afterwards.
TFImportCatalogue_AskWork::TFImportCatalogue_AskWork(QWidget* owner, const CatalogueTables& tables, int workRow,
                                                     const CatalogueMatcher& matcher, db::Connection& connection)
    : QDialog(owner), qCopyright(connection), qCodes(connection), m_matcher(matcher)
{
    setObjectName(QStringLiteral("FImportCatalogue_AskWork"));
    setWindowTitle(QStringLiteral("Correspondance manuelle d'oeuvre"));
    auto* v = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    v->addWidget(split, 1);

    // The imported work.
    const CatTable& w = tables.vOeu;
    auto* imported = new QGroupBox(QStringLiteral("Nouvelle (?) oeuvre à identifier"), split);
    auto* form = new QFormLayout(imported);
    auto readOnly = [&](int col) {
        auto* e = new QLineEdit(w.text(workRow, col), imported);
        e->setReadOnly(true);
        return e;
    };
    form->addRow(QStringLiteral("Titre"), ETitre = readOnly(Oeu::title));
    form->addRow(QStringLiteral("Sous-titre"), ESousTitre = readOnly(Oeu::subtitle));
    form->addRow(QStringLiteral("Code 1"), ECode1 = readOnly(Oeu::workcode1));
    form->addRow(QStringLiteral("Code 2"), ECode2 = readOnly(Oeu::workcode2));
    m_title = w.text(workRow, Oeu::title);
    vtAd.addField(QStringLiteral("role"), db::FieldType::String, 3);
    vtAd.addField(QStringLiteral("name"), db::FieldType::String, 60);
    vtAd.open();
    // The role comes from the link row, the name from the holder row with the same idad among
    // those of this work. A link without a matching holder is still listed, with an empty name; if
    // several holders match, the last one gives the name.
    for (int r : tables.vAdInOeu.rowsWhere(AdInOeu::idoeu, w.integer(workRow, Oeu::id))) {
        QString name;
        const int idad = tables.vAdInOeu.integer(r, AdInOeu::idad, -1);
        for (int h : tables.vAd.rowsWhere(Ad::idoeu, w.integer(workRow, Oeu::id)))
            if (tables.vAd.integer(h, Ad::idad) == idad)
                name = tables.vAd.text(h, Ad::name);
        vtAd.appendRow({tables.vAdInOeu.at(r, AdInOeu::role), name});
    }
    gAd = new grid::DataGrid(imported);
    gAd->setColumns({column(QStringLiteral("role"), QStringLiteral("Rôle"), 50),
                     column(QStringLiteral("name"), QStringLiteral("Ayant droit"), 220)});
    gAd->setDataSet(&vtAd);
    gAd->setReadOnly(true);
    form->addRow(gAd);

    // The works of the database.
    auto* existing = new QGroupBox(QStringLiteral("Oeuvres existantes dans la base"), split);
    auto* ev = new QVBoxLayout(existing);
    vFallBackO.addField(QStringLiteral("id"), db::FieldType::Integer);
    vFallBackO.addField(QStringLiteral("key"), db::FieldType::String, 200);
    vFallBackO.open();
    // Rows are added in the order of candidates(), because SelectWork uses a position in that list
    // directly as a row number here. Sorting or skipping entries at this point would put the
    // cursor on the wrong work.
    for (const WorkCandidate& c : matcher.candidates())
        vFallBackO.appendRow({c.id, c.key});
    vFallBackO.first();
    gCandidates = new grid::DataGrid(existing);
    gCandidates->setColumns({column(QStringLiteral("id"), QStringLiteral("N°"), 70),
                             column(QStringLiteral("key"), QStringLiteral("Titre"), 300)});
    gCandidates->setDataSet(&vFallBackO);
    gCandidates->setReadOnly(true);
    gCandidates->setIncrementalSearch(true);
    gCandidates->setKeyField(QStringLiteral("id"));
    ev->addWidget(gCandidates, 2);
    ev->addWidget(new QLabel(QStringLiteral("Ayants droit actuels"), existing));
    qCopyright.setSql(CandidateHoldersSql());
    gCopyright = new grid::DataGrid(existing);
    gCopyright->setColumns({column(QStringLiteral("role"), QStringLiteral("Rôle"), 50),
                            column(QStringLiteral("nomad"), QStringLiteral("Ayant droit"), 200),
                            column(QStringLiteral("nomtiers"), QStringLiteral("Tiers"), 150)});
    gCopyright->setDataSet(&qCopyright);
    gCopyright->setReadOnly(true);
    ev->addWidget(gCopyright, 1);
    ev->addWidget(new QLabel(QStringLiteral("Codes associés"), existing));
    qCodes.setSql(CandidateCodesSql());
    gCodes = new grid::DataGrid(existing);
    gCodes->setColumns({column(QStringLiteral("codetype"), QStringLiteral("CodeType"), 80),
                        column(QStringLiteral("code"), QStringLiteral("Code"), 150),
                        column(QStringLiteral("nomtiers"), QStringLiteral("Tiers"), 150)});
    gCodes->setDataSet(&qCodes);
    gCodes->setReadOnly(true);
    ev->addWidget(gCodes, 1);

    auto* buttons = new QHBoxLayout;
    bOpen = new QPushButton(QStringLiteral("Voir la fiche de l'oeuvre"), this);
    bCreate = new QPushButton(QStringLiteral("Créer l'oeuvre"), this);
    bInterrupt = new QPushButton(QStringLiteral("Interrompre la validation"), this);
    bChoose = new QPushButton(QStringLiteral("Choisir cette oeuvre"), this);
    // Without candidates focusedCandidate() gives NoMatch, the same value as the create button, so
    // choosing is disabled rather than left to mean creation.
    bChoose->setEnabled(!vFallBackO.isEmpty());
    bOpen->setEnabled(!vFallBackO.isEmpty());
    buttons->addWidget(bOpen);
    buttons->addStretch(1);
    for (QPushButton* b : {bCreate, bInterrupt, bChoose})
        buttons->addWidget(b);
    v->addLayout(buttons);

    connect(bCreate, &QPushButton::clicked, this, [this] { answer(NoMatch); });
    connect(bInterrupt, &QPushButton::clicked, this, [this] { answer(MatchInterrupted); });
    connect(bChoose, &QPushButton::clicked, this, [this] { answer(focusedCandidate()); });
    // Shared by the button and the double click; the sheet is opened inside ShowFailures, and the
    // question stays unanswered meanwhile.
    auto open = [this] { ShowFailures([this] { OpenRecordByKey(QStringLiteral("idoeu"), focusedCandidate()); }); };
    connect(bOpen, &QPushButton::clicked, this, open);
    connect(gCandidates, &grid::DataGrid::cellDoubleClicked, this, open);
    // Connected after the table is filled and placed on its first row, so loading does not run the
    // detail queries; the call at the end of the constructor runs them for the starting row.
    connect(&vFallBackO, &db::DataSet::currentRowChanged, this, [this] { followCandidate(); });

    resize(1000, 560);
    if (!RegistryPrefix.isEmpty())
        if (auto s = OpenRegistryKey(RegistryPrefix + PlacementKey)) {
            const int wd = s->value(QStringLiteral("Width")).toInt(), ht = s->value(QStringLiteral("Height")).toInt();
            // A value that was never saved reads as 0, in which case the default 1000 x 560 stays.
            if (wd > 0 && ht > 0)
                resize(wd, ht);
        }
    ShowFailures([this] { followCandidate(); });
}

TFImportCatalogue_AskWork::~TFImportCatalogue_AskWork()
{
    // The datasets are members and are destroyed before the QWidget base deletes its child grids.
    // Detaching them first keeps the grids from holding pointers to datasets that are gone.
    gAd->setDataSet(nullptr);
    gCandidates->setDataSet(nullptr);
    gCopyright->setDataSet(nullptr);
    gCodes->setDataSet(nullptr);
}

int TFImportCatalogue_AskWork::focusedCandidate() const
{
    if (vFallBackO.isEmpty() || vFallBackO.recNo() < 0)
        return NoMatch;
    return vFallBackO.value(u"id").toInt();
}

// Takes any index and clamps it to the rows: with 3 rows, -1 gives row 0 and 7 gives row 2. The
// empty table is turned away first, since its upper bound would be -1, below the lower one.
void TFImportCatalogue_AskWork::focusCandidate(int index)
{
    if (vFallBackO.isEmpty())
        return;
    vFallBackO.moveTo(qBound(0, index, vFallBackO.rowCount() - 1));
    gCandidates->syncCurrentRow();
    // The dataset's row number is translated into the grid's own index before scrolling, as the
    // view works with the grid model's positions.
    const QModelIndex at = gCandidates->gridModel()->indexOfSourceRow(vFallBackO.recNo());
    gCandidates->view()->scrollTo(at, QAbstractItemView::PositionAtCenter);
}

// Gives both detail queries the current candidate's id and opens them again. With no current row
// the id passed is NoMatch.
void TFImportCatalogue_AskWork::followCandidate()
{
    const int id = focusedCandidate();
    for (db::Query* q : {&qCopyright, &qCodes}) {
        q->setParam(u"idoeu", id);
        q->open();
    }
}

// A negative suggestion means there is none, and the row is then looked for by title. Otherwise
// the candidate with that id is focused; if it is not in the list, the current row stays. The
// answer is preset to MatchInterrupted, so a loop that ends without a call to answer() creates
// nothing.
int TFImportCatalogue_AskWork::SelectWork(int suggestedidoeu)
{
    if (suggestedidoeu < 0) {
        focusCandidate(CandidateForTitle(m_matcher.candidates(), m_title));
    } else {
        for (int r = 0; r < vFallBackO.rowCount(); ++r)
            if (vFallBackO.valueAt(r, 0).toInt() == suggestedidoeu) {
                focusCandidate(r);
                break;
            }
    }
    // Not modal: the sheet of a candidate opened from here stays usable.
    m_answer = MatchInterrupted;
    show();
    raise();
    activateWindow();
    // The loop lives on this stack frame, so m_loop is cleared as soon as exec() returns; a later
    // answer() would otherwise call quit() on a destroyed object.
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
    savePlacement();
    hide();
    return m_answer;
}

// The value is stored before quit(), because SelectWork returns m_answer once the loop has ended.
// With no loop running, the value is only stored.
void TFImportCatalogue_AskWork::answer(int value)
{
    m_answer = value;
    if (m_loop)
        m_loop->quit();
}

void TFImportCatalogue_AskWork::closeEvent(QCloseEvent* e)
{
    // Closed by its border: nothing is created, the validation stops.
    answer(MatchInterrupted);
    // Ignoring the event keeps Qt from closing the window itself; SelectWork saves the size and
    // hides it after the loop ends.
    e->ignore();
}

// With an empty RegistryPrefix nothing is stored, and a key that cannot be opened is passed over
// without a message.
void TFImportCatalogue_AskWork::savePlacement()
{
    if (RegistryPrefix.isEmpty())
        return;
    if (auto s = OpenRegistryKey(RegistryPrefix + PlacementKey)) {
        s->setValue(QStringLiteral("Width"), width());
        s->setValue(QStringLiteral("Height"), height());
        s->setValue(QStringLiteral("Left"), x());
        s->setValue(QStringLiteral("Top"), y());
    }
}

} // namespace vesk
