/*
 * Sets up a ListFrame over the exports linked to a work through exports_oeuvres, its rows
 * following a master data set after setMaster or loaded by Open for the work in idoeu.
 */
#include "frameFicheOeuvreExports.h"

#include "platform/grid/DataGrid.h"

namespace vesk {

TfrmFicheOeuvreExports::TfrmFicheOeuvreExports(db::Connection& connection, QWidget* parent)
    : ListFrame(connection, parent)
{
    // USING merges the two idexport columns into one, so the bare name in SELECT and ORDER BY is
    // not ambiguous.
    query().setSql(
        QStringLiteral("SELECT idexport, dateexport, observations, nomfichier, userdescription FROM exports e "
                       "JOIN exports_oeuvres eo USING(idexport) WHERE eo.idoeu=:idoeu ORDER BY idexport DESC"));
    m_grid->setReadOnly(true);
    m_nav->setButtons({RecordNavigator::Refresh});
    m_grid->setObjectName(QStringLiteral("gExports"));
    setColumns({{"idexport", "idExport", 60, true},
                {"dateexport", "Date", 110, true},
                {"observations", "Format", 120, true},
                {"nomfichier", "Nom du fichier", 220, true},
                {"userdescription", "Description", 200, true}});
}

void TfrmFicheOeuvreExports::setMaster(db::DataSet* work)
{
    query().setMaster(work, {QStringLiteral("idoeu")}, {QStringLiteral("idoeu")});
}

void TfrmFicheOeuvreExports::Open()
{
    openFor(idoeu);
}

} // namespace vesk
