/*
 * Keeps three queries in step: the country groups, the members of the chosen group and the
 * territories still free to join it. A change of the current group leads to Refresh, which gives
 * both dependent queries the group's key and reads them again. Add and Remove change the member
 * table and then call Refresh too, so a territory passes from one list to the other. While a new
 * group is being typed there is no chosen group, and both buttons are disabled. Groups inserted,
 * updated or removed are reported through the callback given to the constructor.
 */
#include "frameConfigCountryGroups.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "shell/Prompter.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace vesk {

TfrmConfigCountryGroups::TfrmConfigCountryGroups(db::Connection& connection, std::function<void()> countryGroupsChanged,
                                                 QWidget* parent)
    : QWidget(parent), qCountryGroups(connection), qIncluded(connection), qAvailable(connection),
      m_changed(std::move(countryGroupsChanged))
{
    setObjectName(QStringLiteral("frmConfigCountryGroups"));
    qCountryGroups.setSql(QStringLiteral("SELECT * FROM countrygroups ORDER BY name"));
    qCountryGroups.setUpdateTable(QStringLiteral("countrygroups"), {QStringLiteral("idcountrygroup")});
    // The territory's name, obsolete or not, beside each member.
    qIncluded.setSql(QStringLiteral(
        "SELECT g.tisn, g.idcountrygroup, g.idtisningroups, g.include, n.nom AS pays FROM tisningroups g "
        "LEFT JOIN LATERAL (SELECT t.nom FROM territoires t WHERE t.tisn = g.tisn "
        "ORDER BY t.isobsolete, t.idterritoire LIMIT 1) n ON true "
        "WHERE g.idcountrygroup = :idcountrygroup ORDER BY lower(n.nom), g.idtisningroups"));
    // Members are updated by their own key in tisningroups. The name in pays comes from the join:
    // LIMIT 1 takes one territory for a tisn, one not obsolete first as false sorts before true,
    // so a member is never listed twice. The left join keeps a member whose tisn has no territory,
    // with a null name.
    qIncluded.setUpdateTable(QStringLiteral("tisningroups"), {QStringLiteral("idtisningroups")});
    // Lists the current territories that have no row in the group, whether that row includes or
    // excludes them. With a null group the comparison matches no row, so every territory not
    // obsolete is listed while the member list is empty.
    qAvailable.setSql(QStringLiteral("SELECT t.tisn, t.nom AS pays FROM territoires t WHERE NOT t.isobsolete "
                                     "AND NOT EXISTS (SELECT 1 FROM tisningroups g WHERE g.tisn = t.tisn "
                                     "AND g.idcountrygroup = :idcountrygroup) ORDER BY lower(t.nom), t.tisn"));

    auto* h = new QHBoxLayout(this);
    auto* groups = new QGroupBox(QStringLiteral("Groupes de pays"), this);
    groups->setObjectName(QStringLiteral("gbGroups"));
    auto* gl = new QVBoxLayout(groups);
    std::vector<grid::GridColumn> columns{kit::column(QStringLiteral("idcountrygroup"), QStringLiteral("N°"), 45),
                                          kit::column(QStringLiteral("name"), QStringLiteral("Nom du groupe"), 200)};
    columns[0].readOnly = true;
    gCountryGroups = kit::editableGrid(groups, &qCountryGroups, std::move(columns));
    gCountryGroups->setObjectName(QStringLiteral("gCountryGroups"));
    using Nav = grid::DataNavigator;
    navCountryGroups = kit::navigator(groups, &qCountryGroups, {Nav::Insert, Nav::Delete, Nav::Post, Nav::Cancel});
    gl->addWidget(gCountryGroups, 1);
    gl->addWidget(navCountryGroups);
    h->addWidget(groups, 1);

    auto* right = new QVBoxLayout;
    auto* included = new QGroupBox(QStringLiteral("Pays associés"), this);
    included->setObjectName(QStringLiteral("gbIncluded"));
    auto* il = new QVBoxLayout(included);
    std::vector<grid::GridColumn> members{kit::column(QStringLiteral("pays"), QStringLiteral("Pays"), 200),
                                          kit::column(QStringLiteral("include"), QStringLiteral("Inclus"), 60)};
    // The name belongs to territoires and cannot be changed from here; only the include box of a
    // member is editable.
    members[0].readOnly = true;
    gIncluded = kit::editableGrid(included, &qIncluded, std::move(members));
    gIncluded->setObjectName(QStringLiteral("gIncluded"));
    il->addWidget(gIncluded);
    right->addWidget(included, 1);
    auto* buttons = new QHBoxLayout;
    bAdd = new QPushButton(QStringLiteral("Ajouter"), this);
    bAdd->setObjectName(QStringLiteral("bAdd"));
    bRemove = new QPushButton(QStringLiteral("Retirer"), this);
    bRemove->setObjectName(QStringLiteral("bRemove"));
    buttons->addWidget(bAdd);
    buttons->addWidget(bRemove);
    buttons->addStretch();
    right->addLayout(buttons);
    auto* available = new QGroupBox(QStringLiteral("Pays disponibles"), this);
    available->setObjectName(QStringLiteral("gbAvailable"));
    auto* al = new QVBoxLayout(available);
    gAvailable = kit::editableGrid(available, &qAvailable,
                                   {grid::ReadOnlyColumn(QStringLiteral("pays"), QStringLiteral("pays"), 200)});
    gAvailable->setObjectName(QStringLiteral("gAvailable"));
    al->addWidget(gAvailable);
    right->addWidget(available, 1);
    h->addLayout(right, 1);

    connect(bAdd, &QPushButton::clicked, this, [this] { ShowFailures([this] { Add(); }); });
    connect(bRemove, &QPushButton::clicked, this, [this] { ShowFailures([this] { Remove(); }); });
    // Both lists follow the group chosen; a pending member is posted before
    // another group's are shown, and kept while the same group stays chosen.
    auto follow = [this] {
        // Does nothing before OpenFrame has filled the lists, nor when the chosen group is the one
        // the members were read for. With members read for group 3, a reset that stays on group 3
        // changes nothing and keeps a pending member.
        if (!qAvailable.isActive() || chosenGroup() == qIncluded.param(u"idcountrygroup"))
            return;
        ShowFailures([this] {
            // Posted while the query still holds the members of the group being left.
            if (qIncluded.isEditing())
                qIncluded.post();
            Refresh();
        });
    };
    connect(&qCountryGroups, &db::DataSet::currentRowChanged, this, follow);
    connect(&qCountryGroups, &db::DataSet::rowsReset, this, follow);
    connect(&qCountryGroups, &db::DataSet::stateChanged, this, [this](db::DataSet::State s) {
        updateButtons();
        // A new group posted or given up: the lists are those of the row now chosen.
        const bool wasInserting = std::exchange(m_inserting, s == db::DataSet::State::Insert);
        // True both on entering and on leaving the Insert state. On entering, the chosen group
        // becomes null and the member list empties; on leaving, the lists of the row now current
        // are read. Going from editing to browsing changes neither flag and reads nothing.
        if (wasInserting != m_inserting && qAvailable.isActive())
            ShowFailures([this] { Refresh(); });
    });
    // The program's list of country groups follows what is posted or deleted here.
    for (auto signal : {&db::DataSet::rowInserted, &db::DataSet::rowUpdated, &db::DataSet::rowRemoved})
        connect(&qCountryGroups, signal, this, [this] {
            // The callback may be left unset; its failure is shown here, not thrown through the
            // signal.
            if (m_changed)
                ShowFailures(m_changed);
        });
    updateButtons();
}

// A group still being inserted is not in the table yet, so members can be neither added nor
// removed until it is posted or cancelled.
void TfrmConfigCountryGroups::updateButtons()
{
    const bool inserting = qCountryGroups.state() == db::DataSet::State::Insert;
    bAdd->setEnabled(!inserting);
    bRemove->setEnabled(!inserting);
}

void TfrmConfigCountryGroups::OpenFrame()
{
    if (!qCountryGroups.isActive())
        qCountryGroups.open();
    // Opening the groups does not fill the lists, as the handler above waits for qAvailable to be
    // active; this call does it. Testing both queries lets a later call finish a first read that
    // failed halfway.
    if (!qAvailable.isActive() || !qIncluded.isActive())
        Refresh();
}

// The key of the current group, or a null value when the query is closed, has no current row or is
// inserting one.
QVariant TfrmConfigCountryGroups::chosenGroup() const
{
    // None while a new group is typed in.
    const bool chosen = qCountryGroups.isActive() && qCountryGroups.recNo() >= 0
                        && qCountryGroups.state() != db::DataSet::State::Insert;
    return chosen ? qCountryGroups.value(u"idcountrygroup") : QVariant();
}

// Reads both lists for the chosen group. A pending member is posted first, as reading the members
// again would otherwise lose it.
void TfrmConfigCountryGroups::Refresh()
{
    const QVariant group = chosenGroup();
    if (qIncluded.isEditing())
        qIncluded.post();
    for (db::Query* q : {&qAvailable, &qIncluded}) {
        // Setting the parameter on qIncluded also records which group is shown: the follow handler
        // compares against it to tell a real change of group.
        q->setParam(u"idcountrygroup", group);
        if (q->isActive() && q == &qIncluded)
            q->refresh();
        else
            q->open();
    }
}

// Adds the current free territory to the current group as an included member, posts it at once and
// reads both lists again. Without a posted group or a free territory it does nothing.
void TfrmConfigCountryGroups::Add()
{
    if (qCountryGroups.state() == db::DataSet::State::Insert || !qCountryGroups.isActive() || qCountryGroups.isEmpty()
        || !qAvailable.isActive() || qAvailable.isEmpty())
        return;
    // Both pending edits are posted before the new row is begun, so that a failure in either stops
    // here with no half-made member.
    if (qCountryGroups.isEditing())
        qCountryGroups.post();
    if (qIncluded.isEditing())
        qIncluded.post();
    // Taken before the new row is begun and the lists are read again, which may move the current
    // territory.
    const QVariant tisn = qAvailable.value(u"tisn");
    qIncluded.append();
    qIncluded.setValue(u"tisn", tisn);
    qIncluded.setValue(u"idcountrygroup", qCountryGroups.value(u"idcountrygroup"));
    qIncluded.setValue(u"include", true);
    try {
        qIncluded.post();
    } catch (...) {
        // A row that could not be posted is dropped, so it does not stay pending and fail again at
        // the next Refresh; the failure then goes on to the caller.
        qIncluded.cancel();
        throw;
    }
    Refresh();
}

void TfrmConfigCountryGroups::Remove()
{
    if (qCountryGroups.state() == db::DataSet::State::Insert || !qIncluded.isActive() || qIncluded.isEmpty())
        return;
    // Changes to a row about to be deleted are given up, not posted.
    if (qIncluded.isEditing())
        qIncluded.cancel();
    qIncluded.deleteRecord();
    // The territory shows up among the free ones again, unless it is obsolete, as that list leaves
    // those out.
    Refresh();
}

void TfrmConfigCountryGroups::Post()
{
    // The group goes before its member; if its post fails, the member is not posted and stays
    // pending.
    if (qCountryGroups.isEditing())
        qCountryGroups.post();
    if (qIncluded.isEditing())
        qIncluded.post();
}

void TfrmConfigCountryGroups::Cancel()
{
    if (qCountryGroups.isEditing())
        qCountryGroups.cancel();
    if (qIncluded.isEditing())
        qIncluded.cancel();
}

// The group and its members are separate edits, so each pending one gets its own question, the
// group first. canClose is only ever set to false here.
void TfrmConfigCountryGroups::OnCloseQuery(bool& canClose)
{
    const std::pair<db::Query*, const char*> asked[] = {
        {&qCountryGroups, "Enregistrer les modifications apportées au groupe de pays ?"},
        {&qIncluded, "Enregistrer les modifications apportées aux pays associés ?"}};
    for (auto [q, question] : asked) {
        if (!q->isEditing())
            continue;
        switch (Ask(QString::fromUtf8(question), {Answer::Yes, Answer::No, Answer::Cancel}, MessageKind::Warning)) {
        case Answer::Yes: q->post(); break;
        case Answer::No: q->cancel(); break;
        default: canClose = false; break;
        }
    }
}

} // namespace vesk
