/*
 * Sets up a ListFrame over the documents of type F that have an item for the work, loaded by Open
 * or following a master data set, and passes the key of a double-clicked row to OpenRecordByKey.
 */
#include "frameFicheOeuvreFactures.h"

#include "shell/DataModule_Services.h"

#include "platform/grid/DataGrid.h"

namespace vesk {

TfrmFicheOeuvreFactures::TfrmFicheOeuvreFactures(db::Connection& connection, QWidget* parent)
    : ListFrame(connection, parent)
{
    query().setSql(
        QStringLiteral("SELECT d.*, a.nom FROM bmdocs d JOIN bmdocitem di USING(idbmdoc) JOIN ad a USING(idad) "
                       "WHERE doctype='F' AND di.idoeu=:idoeu"));
    m_grid->setReadOnly(true);
    m_nav->hide();
    m_grid->setObjectName(QStringLiteral("gFactures"));
    setColumns({{"idbmdoc", "idbmdoc", 60, true},
                {"datedoc", "Date", 90, true},
                {"number", QString::fromUtf8("Numéro"), 120, true},
                {"nom", "Client", 180, true},
                {"title", "Titre", 240, true}});
    // The query is moved to the clicked row first, because openFocused reads the key from the
    // current row.
    connect(m_grid, &grid::DataGrid::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 0 && query().moveTo(row))
            openFocused();
    });
}

void TfrmFicheOeuvreFactures::setMaster(db::DataSet* work)
{
    query().setMaster(work, {QStringLiteral("idoeu")}, {QStringLiteral("idoeu")});
}

void TfrmFicheOeuvreFactures::Open()
{
    openFor(idoeu);
}

// Does nothing while the query is closed or has no current row.
void TfrmFicheOeuvreFactures::openFocused()
{
    if (query().isActive() && query().recNo() >= 0)
        OpenRecordByKey(QStringLiteral("idbmdoc"), query().value(u"idbmdoc"));
}

} // namespace vesk
