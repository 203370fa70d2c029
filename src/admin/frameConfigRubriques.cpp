/*
 * Runs two pages over the table rubriques: one edits the description of each heading, the other
 * puts headings into groups. The first works on a single query, posted before the names are filled
 * and refreshed afterwards. The second pairs a query of groups with a query of all headings that
 * flags the members of one group; moving in the first rebinds and reopens the second. Membership
 * is changed by the helper functions on the connection, not through the headings query, so that
 * query is opened again after each change. Both pages settle pending edits through the same
 * question on closing.
 */
#include "frameConfigRubriques.h"

#include "frameConfigGroupesRubriquesSacemRules.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "shell/Prompter.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace vesk {

namespace {

// canClose is only ever set to false here, so a refusal given to an earlier question survives a
// later Yes or No. Nothing is asked when no edit is pending. If the post throws, the exception
// goes on to the caller and canClose keeps its value.
void askToSave(db::DataSet& ds, const char* question, bool& canClose)
{
    if (!ds.isEditing())
        return;
    switch (Ask(QString::fromUtf8(question), {Answer::Yes, Answer::No, Answer::Cancel}, MessageKind::Warning)) {
    case Answer::Yes: ds.post(); break;
    case Answer::No: ds.cancel(); break;
    default: canClose = false; break;
    }
}

// Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
// gives it on early returns and exceptions too, and copying is barred because a copy would restore
// a second time.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

TfrmConfigRubriques::TfrmConfigRubriques(db::Connection& connection, std::function<void()> findRubriques,
                                         QWidget* parent)
    : QWidget(parent), Trub(connection), m_findRubriques(std::move(findRubriques))
{
    setObjectName(QStringLiteral("frmConfigRubriques"));
    Trub.setSql(QStringLiteral("SELECT * FROM rubriques ORDER BY scode, code"));
    Trub.setUpdateTable(QStringLiteral("rubriques"), {QStringLiteral("code")});
    auto* v = new QVBoxLayout(this);
    // Only the description can be typed; code and name are read-only columns.
    std::vector<grid::GridColumn> columns{grid::ReadOnlyColumn(QStringLiteral("scode"), QStringLiteral("Code"), 70),
                                          grid::ReadOnlyColumn(QStringLiteral("nom"), QStringLiteral("Nom"), 300),
                                          kit::column(QStringLiteral("descr"), QStringLiteral("Descriptif"), 300)};
    gRub = kit::editableGrid(this, &Trub, std::move(columns));
    gRub->setObjectName(QStringLiteral("gRub"));
    gRub->setIncrementalSearch(true);
    v->addWidget(gRub, 1);
    auto* buttons = new QHBoxLayout;
    bAutofind = new QPushButton(QStringLiteral("Trouver auto."), this);
    bAutofind->setObjectName(QStringLiteral("bAutofind"));
    buttons->addWidget(bAutofind);
    buttons->addStretch();
    v->addLayout(buttons);
    // Qt does not support exceptions leaving a slot, so the work runs inside ShowFailures.
    connect(bAutofind, &QPushButton::clicked, this, [this] { ShowFailures([this] { AutofindRub(); }); });
}

void TfrmConfigRubriques::OpenFrame()
{
    if (!Trub.isActive())
        Trub.open();
}

void TfrmConfigRubriques::AutofindRub()
{
    // A description being typed is saved first: the names filled must not
    // be overwritten by it, nor it lost by the reading that follows.
    if (Trub.isEditing())
        Trub.post();
    // Calling an empty std::function would throw, so without a callback the button only saves and
    // reads the rows again.
    if (m_findRubriques)
        m_findRubriques();
    Trub.refresh();
}

void TfrmConfigRubriques::Post()
{
    if (Trub.isEditing())
        Trub.post();
}

void TfrmConfigRubriques::Cancel()
{
    Trub.cancel();
}

void TfrmConfigRubriques::OnCloseQuery(bool& canClose)
{
    askToSave(Trub, "Enregistrer les modifications apportées à cette rubrique ?", canClose);
}

TfrmConfigGroupesRubriquesSacem::TfrmConfigGroupesRubriquesSacem(db::Connection& connection, QWidget* parent)
    : QWidget(parent), TGroupesRubriques(connection), qRubsDuGroupe(connection), m_connection(connection)
{
    setObjectName(QStringLiteral("frmConfigGroupesRubriquesSacem"));
    TGroupesRubriques.setSql(QStringLiteral("SELECT idgrouperub, nom FROM groupesrubriques ORDER BY nom, idgrouperub"));
    TGroupesRubriques.setUpdateTable(QStringLiteral("groupesrubriques"), {QStringLiteral("idgrouperub")});
    // Lists every heading whatever the group, with membership computed per row. If group 3 holds
    // only heading 12, row 12 has ismember true and the others false. With a null group the
    // comparison matches nothing, so no heading is shown as a member.
    qRubsDuGroupe.setSql(QStringLiteral("SELECT r.code, r.nom, EXISTS (SELECT 1 FROM rubsdugroupe g "
                                        "WHERE g.coderub = r.code AND g.idgrouperub = :idgrouperub) AS ismember "
                                        "FROM rubriques r ORDER BY r.code"));

    auto* h = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    gGroups = kit::editableGrid(this, &TGroupesRubriques,
                                {kit::column(QStringLiteral("nom"), QStringLiteral("Groupes de rubriques"), 250)});
    gGroups->setObjectName(QStringLiteral("gGroups"));
    left->addWidget(gGroups, 1);
    auto* lb = new QHBoxLayout;
    bNewGroup = new QPushButton(QStringLiteral("Nouveau groupe"), this);
    bNewGroup->setObjectName(QStringLiteral("bNewGroup"));
    bDeleteGroup = new QPushButton(QStringLiteral("Supprimer groupe"), this);
    bDeleteGroup->setObjectName(QStringLiteral("bDeleteGroup"));
    lb->addWidget(bNewGroup);
    lb->addWidget(bDeleteGroup);
    lb->addStretch();
    left->addLayout(lb);
    h->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    gRubs = kit::editableGrid(this, &qRubsDuGroupe,
                              {grid::ReadOnlyColumn(QStringLiteral("code"), QStringLiteral("Code"), 70),
                               grid::ReadOnlyColumn(QStringLiteral("nom"), QStringLiteral("Nom"), 280),
                               grid::ReadOnlyColumn(QStringLiteral("ismember"), QStringLiteral(" "), 40)});
    gRubs->setObjectName(QStringLiteral("gRubs"));
    gRubs->setReadOnly(true);
    gRubs->setFilterRowVisible(true);
    // Members in bold on the member colour (C08080 as the tables write it).
    grid::CellStyle member;
    member.bold = true;
    // Blue is in the high byte of the stored form, so C08080 gives red 80, green 80 and blue C0,
    // which is the order QColor takes.
    member.background = QColor(0x80, 0x80, 0xC0);
    gRubs->setStyleRules({grid::StyleRule{QStringLiteral("ismember"), QVariant(), member, QString()}});
    right->addWidget(gRubs, 1);
    auto* rb = new QHBoxLayout;
    rb->addStretch();
    bAdd = new QPushButton(QStringLiteral("Ajouter au groupe"), this);
    bAdd->setObjectName(QStringLiteral("bAddToGroup"));
    bRemove = new QPushButton(QStringLiteral("Retirer du groupe"), this);
    bRemove->setObjectName(QStringLiteral("bRemoveFromGroup"));
    rb->addWidget(bAdd);
    rb->addWidget(bRemove);
    right->addLayout(rb);
    h->addLayout(right, 2);

    connect(bNewGroup, &QPushButton::clicked, this, [this] { ShowFailures([this] { NewGroup(); }); });
    connect(bDeleteGroup, &QPushButton::clicked, this, [this] { ShowFailures([this] { DeleteGroup(); }); });
    connect(bAdd, &QPushButton::clicked, this, [this] { ShowFailures([this] { AddToGroup(); }); });
    connect(bRemove, &QPushButton::clicked, this, [this] { ShowFailures([this] { RemoveFromGroup(); }); });
    // The headings are read again only if they are already open and the current group differs from
    // the one bound. Signals that leave the same group current therefore cost no query, and
    // nothing is loaded before OpenFrame.
    auto follow = [this] {
        if (qRubsDuGroupe.isActive() && currentGroup() != qRubsDuGroupe.param(u"idgrouperub"))
            ShowFailures([this] { followGroup(); });
    };
    connect(&TGroupesRubriques, &db::DataSet::currentRowChanged, this, follow);
    connect(&TGroupesRubriques, &db::DataSet::rowsReset, this, follow);
}

// A null result means there is no group to work on: the query is closed or has no current row.
// Callers test for it before using toInt, which would turn it into 0.
QVariant TfrmConfigGroupesRubriquesSacem::currentGroup() const
{
    if (!TGroupesRubriques.isActive() || TGroupesRubriques.recNo() < 0)
        return {};
    return TGroupesRubriques.value(u"idgrouperub");
}

// Adding or removing headings leaves the group unchanged, so the signal handler would skip the
// reload; those methods call this directly instead.
void TfrmConfigGroupesRubriquesSacem::followGroup()
{
    qRubsDuGroupe.setParam(u"idgrouperub", currentGroup());
    qRubsDuGroupe.open();
}

// Keeps only the selected rows whose membership matches the argument, so one mixed selection
// serves both buttons. With 10 a member and 11 and 12 not, adding gets 11 and 12, removing gets
// 10.
QList<int> TfrmConfigGroupesRubriquesSacem::selectedCodes(bool members) const
{
    QList<int> codes;
    for (int row : gRubs->selectedSourceRows())
        if (qRubsDuGroupe.valueAt(row, "ismember").toBool() == members)
            codes << qRubsDuGroupe.valueAt(row, "code").toInt();
    return codes;
}

void TfrmConfigGroupesRubriquesSacem::OpenFrame()
{
    // The groups open first because followGroup takes its parameter from their current row.
    if (!TGroupesRubriques.isActive())
        TGroupesRubriques.open();
    if (!qRubsDuGroupe.isActive())
        followGroup();
}

void TfrmConfigGroupesRubriquesSacem::NewGroup()
{
    if (TGroupesRubriques.isEditing())
        TGroupesRubriques.post();
    // Posted at once, so that headings can be added to it straight away.
    TGroupesRubriques.append();
    // A refused post must not leave the appended row pending; it is dropped, and the exception is
    // passed on so that the click handler's ShowFailures receives it.
    try {
        TGroupesRubriques.post();
    } catch (...) {
        TGroupesRubriques.cancel();
        throw;
    }
    followGroup();
}

void TfrmConfigGroupesRubriquesSacem::DeleteGroup()
{
    const QVariant group = currentGroup();
    // Without an id there is nothing stored to delete; dropping a pending row is enough, and no
    // question is asked.
    if (group.isNull()) {
        TGroupesRubriques.cancel();
        return;
    }
    if (Ask(QStringLiteral("Voulez-vous vraiment supprimer ce groupe ?\r\nCette opération est irréversible."),
            {Answer::Yes, Answer::Cancel}, MessageKind::Warning)
        != Answer::Yes)
        return;
    // A pending edit of the group has no use once it is deleted. The id was read earlier, so the
    // cancel cannot change which group is removed.
    TGroupesRubriques.cancel();
    deleteHeadingGroup(m_connection, group.toInt());
    TGroupesRubriques.refresh();
}

void TfrmConfigGroupesRubriquesSacem::AddToGroup()
{
    if (!TGroupesRubriques.isActive() || TGroupesRubriques.recNo() < 0)
        return;
    WaitCursor wait;
    // The group is posted before its id is read, so that a row just inserted is stored before
    // links refer to it.
    if (TGroupesRubriques.isEditing())
        TGroupesRubriques.post();
    const QVariant group = currentGroup();
    if (group.isNull())
        return;
    addHeadingsToGroup(m_connection, group.toInt(), selectedCodes(false));
    followGroup();
}

void TfrmConfigGroupesRubriquesSacem::RemoveFromGroup()
{
    const QVariant group = currentGroup();
    // A group still being inserted has no stored links to take out.
    if (group.isNull() || TGroupesRubriques.state() == db::DataSet::State::Insert)
        return;
    WaitCursor wait;
    removeHeadingsFromGroup(m_connection, group.toInt(), selectedCodes(true));
    followGroup();
}

void TfrmConfigGroupesRubriquesSacem::Post()
{
    if (qRubsDuGroupe.isEditing())
        qRubsDuGroupe.post();
    if (TGroupesRubriques.isEditing())
        TGroupesRubriques.post();
}

void TfrmConfigGroupesRubriquesSacem::Cancel()
{
    qRubsDuGroupe.cancel();
    TGroupesRubriques.cancel();
}

void TfrmConfigGroupesRubriquesSacem::OnCloseQuery(bool& canClose)
{
    askToSave(qRubsDuGroupe, "Enregistrer les modifications apportées à la rubrique ?", canClose);
    askToSave(TGroupesRubriques, "Enregistrer les modifications apportées au groupe de rubrique ?", canClose);
}

} // namespace vesk
