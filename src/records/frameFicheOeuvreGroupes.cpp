/*
 * Lists the memberships of a work in groups and lets the user add, change and remove them. The
 * rows come from oegroupes, while Qgroupes holds the list of groups from which the grid takes
 * names, types and contracts by idgroupe. Open loads that list first, then the memberships, and
 * sets the columns on its first run.
 */
#include "frameFicheOeuvreGroupes.h"

#include "WorkDetails.h"

#include "shell/DataModule_Services.h"

#include "platform/grid/DataGrid.h"

namespace vesk {

namespace frameFicheOeuvreGroupes {
VESK_RESOURCESTRING(frameFicheOeuvreGroupes, Hint_PlaceInGroup, "Placer l'oeuvre dans un groupe");
VESK_RESOURCESTRING(frameFicheOeuvreGroupes, Hint_DetachFromGroup, "Détacher l'oeuvre du groupe");
} // namespace frameFicheOeuvreGroupes
using namespace frameFicheOeuvreGroupes;

// Qgroupes builds the contract label in SQL: a libelle "Alpha" with etage 2 reads "Alpha [2]". The
// LEFT JOIN keeps groups without a contract, whose label is then null, as joining text to a null
// gives null.
TfrmFicheOeuvreGroupe::TfrmFicheOeuvreGroupe(db::Connection& connection, QWidget* parent)
    : ListFrame(connection, parent),
      Qgroupes(connection,
               QStringLiteral("SELECT g.idgroupe,g.nom,tg.nom as TypeGroupe,(c.libelle || ' ['||c.etage||']')"
                              "::VARCHAR(200) as nomcontrat, g.idcontrat FROM groupes g "
                              "JOIN TypesGroupes tg USING(idtypegroupe) LEFT JOIN contrats c USING (idcontrat) "
                              "ORDER BY g.idgroupe"))
{
    query().setSql(QStringLiteral("SELECT og.idoegroupe, og.idgroupe, g.idcontrat, og.idoeu FROM oegroupes og "
                                  "LEFT JOIN groupes g ON g.idgroupe=og.idgroupe WHERE og.idoeu=:idoeu"));
    // The query also reads groupes, so the table to write to and its key are named explicitly:
    // changes go to oegroupes.
    query().setUpdateTable(QStringLiteral("oegroupes"), {QStringLiteral("idoegroupe")});
    m_grid->setKeyField(QStringLiteral("idoegroupe"));
    m_nav->setButtons(
        {RecordNavigator::Insert, RecordNavigator::Delete, RecordNavigator::Refresh},
        {{RecordNavigator::Insert, &Hint_PlaceInGroup}, {RecordNavigator::Delete, &Hint_DetachFromGroup}});
    // Insert is fully handled here and sets done. Refresh reloads the groups and leaves done
    // alone, so the navigator can still refresh the memberships themselves.
    m_nav->onButton = [this](int button, bool& done) {
        if (button == RecordNavigator::Insert) {
            query().append();
            query().setValue(u"idoeu", idoeu); // a new row takes the work at once
            done = true;
        } else if (button == RecordNavigator::Refresh) {
            try {
                Qgroupes.refresh();
            } catch (const std::exception& e) {
                ShowFailure(e);
            }
        }
    };
    connect(m_grid, &grid::DataGrid::cellDoubleClicked, this,
            [this](int row, int column) { cellDoubleClicked(row, column); });
}

void TfrmFicheOeuvreGroupe::setMaster(db::DataSet* work)
{
    query().setMaster(work, {QStringLiteral("idoeu")}, {QStringLiteral("idoeu")});
}

void TfrmFicheOeuvreGroupe::Open(int AIdOeu)
{
    idoeu = AIdOeu;
    try {
        Qgroupes.open();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    openFor(idoeu);
    // Open can run again for another work, but the columns are set just once.
    if (!columnsSet()) {
        QList<Column> cols{{"idgroupe", QString::fromUtf8("N°"), 50, true}};
        // Type, name and contract are three views of the same idgroupe, each looked up in
        // Qgroupes, so choosing another group changes them together. The field is written
        // "typegroupe" because PostgreSQL folds the unquoted alias TypeGroupe to lower case.
        Column type{"idgroupe", "Type de groupe", 120, true, true, &Qgroupes, "idgroupe", "typegroupe"};
        Column group{"idgroupe", QString::fromUtf8("Groupes de l'œuvre"), 200, false, true, &Qgroupes, "idgroupe",
                     "nom"};
        Column contract{"idgroupe", "Contrat", 200, true, true, &Qgroupes, "idgroupe", "nomcontrat"};
        cols << type << group << contract;
        cols << Column{"idoegroupe", {}, 50, true, false} << Column{"idoeu", {}, 50, true, false}
             << Column{"idcontrat", {}, 50, true, false};
        setColumns(cols);
    }
}

PendingEdit TfrmFicheOeuvreGroupe::pendingEdit()
{
    return {frameFicheOeuvreGroupes::Msg_SaveGroupsChanges, &query(), {QStringLiteral("idoegroupe")}};
}

void TfrmFicheOeuvreGroupe::cellDoubleClicked(int row, int column)
{
    if (row < 0 || row >= query().rowCount() || column < 0 || column >= int(m_grid->columns().size()))
        return;
    // Columns are told apart by caption, since several share the field idgroupe. A caption changed
    // in Open must be changed here too, or its double click stops working.
    const QString caption = m_grid->columns().at(size_t(column)).caption;
    if (caption == u"Contrat") {
        // Read from the clicked row itself, not the current one. It is null for a group without a
        // contract, and then nothing opens.
        const QVariant contract = query().valueAt(row, query().fieldIndex(u"idcontrat"));
        if (!contract.isNull())
            OpenRecordByKey(QStringLiteral("idcontrat"), contract);
    } else if (caption == QString::fromUtf8("Groupes de l'œuvre")) {
        const QVariant group = query().valueAt(row, query().fieldIndex(u"idgroupe"));
        if (!group.isNull())
            OpenRecordByKey(QStringLiteral("idgroupe"), group);
    }
}

} // namespace vesk
