/*
 * Sets up an editable ListFrame over the importdetails rows of a work, loaded by Open for idoeu or
 * following a master data set, where a new row is given the work's key as soon as it is added.
 */
#include "frameFicheOeuvreRetoursDepots.h"

#include "platform/grid/DataGrid.h"

namespace vesk {

TfrmFicheOeuvreRetoursDepots::TfrmFicheOeuvreRetoursDepots(db::Connection& connection, QWidget* parent)
    : ListFrame(connection, parent)
{
    // The LEFT JOIN keeps messages that have no third party; their nomtiers is then null.
    query().setSql(QStringLiteral("SELECT id.*, tp.nom AS nomtiers FROM importdetails id LEFT JOIN thirdparty tp "
                                  "USING(idthirdparty) WHERE idoeu=:idoeu ORDER BY idimport DESC"));
    // nomtiers comes from the joined table, so importdetails is named as the table that takes the
    // changes.
    query().setUpdateTable(QStringLiteral("importdetails"), {QStringLiteral("idimportdetail")});
    m_grid->setKeyField(QStringLiteral("idimportdetail"));
    m_nav->setButtons({RecordNavigator::Insert, RecordNavigator::Delete, RecordNavigator::Post, RecordNavigator::Cancel,
                       RecordNavigator::Refresh});
    m_nav->onButton = [this](int button, bool& done) {
        // Without idoeu the new row would not belong to the work this query selects. The other
        // buttons leave done untouched and so keep the navigator's own handling.
        if (button == RecordNavigator::Insert) {
            query().append();
            query().setValue(u"idoeu", idoeu);
            done = true;
        }
    };
    m_grid->setObjectName(QStringLiteral("gRetoursDepots"));
    setColumns({{"idimport", "idimport", 60},
                {"nomtiers", "Tiers", 140, true},
                {"detaildate", "Date", 90},
                {"ackcode", "ackcode", 60},
                {"code", "code", 140},
                {"message", "message", 260},
                {"idimportdetail", {}, 50, true, false},
                {"idoeu", {}, 50, true, false},
                {"idthirdparty", {}, 50, false, false}});
}

void TfrmFicheOeuvreRetoursDepots::setMaster(db::DataSet* work)
{
    query().setMaster(work, {QStringLiteral("idoeu")}, {QStringLiteral("idoeu")});
}

void TfrmFicheOeuvreRetoursDepots::Open()
{
    openFor(idoeu);
}

} // namespace vesk
