/*
 * Lists the settings whose token has a dot and lets the user delete those of this workstation. The
 * page binds a grid and a navigator to one query; a deletion asked for there is confirmed first,
 * and the query then checks the row's token before passing the deletion on.
 */
#include "frameConfigAdvanced.h"

#include "ConfigPageSteps.h"
#include "frameConfigFoldersRules.h"

#include "platform/db/Error.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "shell/Prompter.h"

#include <QVBoxLayout>

namespace vesk {

TWorkstationSettings::TWorkstationSettings(db::Connection& connection, QString workstationId)
    : db::Query(connection), m_workstation(std::move(workstationId))
{
    // Only the workstations' tokens, those with a dot.
    setSql(QStringLiteral("SELECT idsetting, token, value FROM settings WHERE strpos(token, '.') > 0 ORDER BY token"));
    // Changes are written to the settings table, the row being found by idsetting, which the grid
    // keeps as a hidden column.
    setUpdateTable(QStringLiteral("settings"), {QStringLiteral("idsetting")});
}

// The check is made here and not in the window, so it holds whichever control asks for the
// deletion. Throwing before the inherited call means that nothing is sent for a refused row.
void TWorkstationSettings::applyDelete(int row)
{
    const QString token = valueAt(row, u"token").toString();
    if (!IsWorkstationSetting(token, m_workstation))
        throw db::Error::client(
            db::ClientCode::ReadOnly,
            QStringLiteral("Ce réglage appartient à un autre poste : seul ce poste peut le supprimer."));
    db::Query::applyDelete(row);
}

TfrmConfigAdvanced::TfrmConfigAdvanced(db::Connection& connection, QString workstationId, QWidget* parent)
    : QWidget(parent), qSettings(connection, std::move(workstationId))
{
    setObjectName(QStringLiteral("frmConfigAdvanced"));
    auto* v = new QVBoxLayout(this);
    grid::GridColumn token = grid::ReadOnlyColumn(QStringLiteral("token"), QStringLiteral("Clé"), 320);
    grid::GridColumn value = grid::ReadOnlyColumn(QStringLiteral("value"), QStringLiteral("Valeur"), 400);
    gSettings = kit::editableGrid(this, &qSettings, {kit::hidden(QStringLiteral("idsetting")), token, value});
    gSettings->setObjectName(QStringLiteral("gSettings"));
    // Rows are reviewed and deleted, never typed in.
    navSettings = kit::navigator(this, &qSettings, {grid::DataNavigator::Delete, grid::DataNavigator::Refresh});
    // Any answer but Yes keeps the row.
    navSettings->setConfirmDelete([] {
        return Ask(QStringLiteral("Supprimer l'enregistrement ?"), {Answer::Yes, Answer::No}) == Answer::Yes;
    });
    v->addWidget(gSettings, 1);
    v->addWidget(navSettings);
}

// The query is opened at the first showing; later ones keep the rows already read, and Refresh in
// the navigator reads them again.
void TfrmConfigAdvanced::OpenFrame()
{
    if (!qSettings.isActive())
        qSettings.open();
}

void TfrmConfigAdvanced::Post()
{
    PostIfEditing(qSettings);
}

void TfrmConfigAdvanced::Cancel()
{
    CancelIfEditing(qSettings);
}

// The answer goes back to the window through canClose.
void TfrmConfigAdvanced::OnCloseQuery(bool& canClose)
{
    AskToSave(qSettings, QStringLiteral("Enregistrer les modifications apportées à ce réglage ?"), canClose);
}

} // namespace vesk
