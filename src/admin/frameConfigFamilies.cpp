/*
 * Shows the rows of familiesofrights in one editable grid with a navigator, both working on the
 * same query. The constructor only prepares the query and the widgets; rows are read when the page
 * is first opened. Post, Cancel and the question asked on closing act on the row being edited in
 * that query.
 */
#include "frameConfigFamilies.h"

#include "ConfigPageSteps.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"

#include <QVBoxLayout>

namespace vesk {

TfrmConfigFamilies::TfrmConfigFamilies(db::Connection& connection, QWidget* parent)
    : QWidget(parent), qFamiliesOfRights(connection)
{
    setObjectName(QStringLiteral("frmConfigFamilies"));
    qFamiliesOfRights.setSql(QStringLiteral("SELECT * FROM familiesofrights"));
    qFamiliesOfRights.setUpdateTable(QStringLiteral("familiesofrights"), {QStringLiteral("idfamilyofrights")});
    auto* v = new QVBoxLayout(this);
    gFamilies = kit::editableGrid(this, &qFamiliesOfRights,
                                  {kit::column(QStringLiteral("idfamilyofrights"), QString(), 110),
                                   kit::column(QStringLiteral("name"), QStringLiteral("Nom"), 250),
                                   kit::column(QStringLiteral("name_en"), QStringLiteral("Nom anglais"), 250)});
    gFamilies->setObjectName(QStringLiteral("gFamilies"));
    navFamilies = kit::navigator(this, &qFamiliesOfRights);
    v->addWidget(gFamilies, 1);
    v->addWidget(navFamilies);
}

void TfrmConfigFamilies::OpenFrame()
{
    // Opening the page again keeps the rows already loaded, and with them the current row and an
    // edit in progress.
    if (!qFamiliesOfRights.isActive())
        qFamiliesOfRights.open();
}

void TfrmConfigFamilies::Post()
{
    PostIfEditing(qFamiliesOfRights);
}

void TfrmConfigFamilies::Cancel()
{
    CancelIfEditing(qFamiliesOfRights);
}

void TfrmConfigFamilies::OnCloseQuery(bool& canClose)
{
    AskToSave(qFamiliesOfRights, QStringLiteral("Enregistrer les modifications apportées à la famille ?"), canClose);
}

} // namespace vesk
