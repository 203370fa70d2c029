/*
 * Lists the advertising uses of a work and sends every edit of a use to a separate sheet. The
 * navigator and the double click lead to insertUse, editFocused, deleteFocused and
 * duplicateFocused, the last three acting on the query's current row. Inserting and editing happen
 * in the query of the sheet, whereas deletion goes through the list's own query. The duplicate
 * button follows the state of that query through updateButtons.
 */
#include "frameFicheOeuvrePubs.h"

#include "FicheExploitationPub.h"
#include "WorkDetails.h"

#include "shell/FormHost.h"
#include "shell/Prompter.h"

#include "platform/grid/DataGrid.h"
#include "platform/ui/ImageList.h"

#include <QAbstractButton>

namespace vesk {

namespace frameFicheOeuvrePubs {
VESK_RESOURCESTRING(frameFicheOeuvrePubs, Hint_Duplicate, "Dupliquer");
VESK_RESOURCESTRING(frameFicheOeuvrePubs, Hint_Columns, "Colonnes...");
} // namespace frameFicheOeuvrePubs
using namespace frameFicheOeuvrePubs;

TfrmFicheOeuvrePubs::TfrmFicheOeuvrePubs(db::Connection& connection, QWidget* parent) : ListFrame(connection, parent)
{
    query().setSql(QStringLiteral("SELECT * FROM exploitations_pubs WHERE idoeu=:idoeu ORDER BY id_exploit_pub"));
    // Needed even though the grid is read-only: deleteFocused removes rows through this query.
    query().setUpdateTable(QStringLiteral("exploitations_pubs"), {QStringLiteral("id_exploit_pub")});
    m_grid->setKeyField(QStringLiteral("id_exploit_pub"));
    m_grid->setReadOnly(true);
    m_grid->setIncrementalSearch(true);
    m_nav->setButtons({RecordNavigator::Insert, RecordNavigator::Delete, RecordNavigator::Edit, RecordNavigator::Post,
                       RecordNavigator::Cancel, RecordNavigator::Refresh});
    // The returned numbers identify the two custom buttons in onButton below, and m_duplicate also
    // serves updateButtons.
    m_duplicate = m_nav->addCustomButton(Hint_Duplicate, ui::ImageList::Duplicate);
    m_columns = m_nav->addCustomButton(Hint_Columns, ui::ImageList::FitWidths);
    // done is set first and taken back in the last branch, which leaves post, cancel and refresh
    // to the navigator.
    m_nav->onButton = [this](int button, bool& done) {
        done = true;
        if (button == RecordNavigator::Insert)
            insertUse();
        else if (button == RecordNavigator::Edit)
            editFocused();
        else if (button == RecordNavigator::Delete)
            deleteFocused();
        else if (button == m_duplicate)
            duplicateFocused();
        else if (button == m_columns)
            m_grid->showColumnChooser();
        else
            done = false;
    };
    // editFocused opens the current row, so the query must first stand on the clicked one; if it
    // can't move there, nothing opens.
    connect(m_grid, &grid::DataGrid::cellDoubleClicked, this, [this](int row, int) {
        if (query().moveTo(row))
            editFocused();
    });
    // Both signals are needed: the first covers a reload of the rows, the second a move among
    // them.
    connect(&query(), &db::DataSet::rowsReset, this, [this] { updateButtons(); });
    connect(&query(), &db::DataSet::currentRowChanged, this, [this] { updateButtons(); });
    m_grid->setObjectName(QStringLiteral("gPubs"));
    setColumns({{"editeur", "Editeur", 110, true},
                {"titrespot", "Spot", 110, true},
                {"titrecampagne", "Campagne", 110, true},
                {"agence", "Agence/Client", 110, true},
                {"periode", QString::fromUtf8("Période"), 80, true, false},
                {"media", "Media", 80, true},
                {"territoires", "Territoires", 100, true, false},
                {"dateautorisation", "Date", 90, true},
                {"duree", QString::fromUtf8("Durée"), 60, true},
                {"montant", "Montant", 80, true}});
    // No signal has come yet, so the duplicate button is set by hand; with the query still closed
    // it starts disabled.
    updateButtons();
}

void TfrmFicheOeuvrePubs::setMaster(db::DataSet* work)
{
    query().setMaster(work, {QStringLiteral("idoeu")}, {QStringLiteral("idoeu")});
}

void TfrmFicheOeuvrePubs::Open()
{
    openFor(idoeu);
    updateButtons();
}

PendingEdit TfrmFicheOeuvrePubs::pendingEdit()
{
    return {ask_SaveChanges, &query(), {QStringLiteral("id_exploit_pub")}};
}

// The sheet is returned so that insertUse can start a new record in it; edit and duplicate just
// open it.
TFExploitationPub* TfrmFicheOeuvrePubs::openSheet(int id)
{
    auto* sheet = new TFExploitationPub(m_conn, id);
    FormHost::current().addForm(sheet);
    return sheet;
}

// Puts the sheet's query in insert state and ties the record to this work without posting it. If
// that fails, the message is shown and the sheet stays open.
void TfrmFicheOeuvrePubs::insertUse()
{
    TFExploitationPub* sheet = openSheet(-1);
    try {
        sheet->qExploitationPub.insert();
        sheet->qExploitationPub.setValue(u"idoeu", idoeu);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void TfrmFicheOeuvrePubs::editFocused()
{
    if (query().isActive() && query().recNo() >= 0)
        openSheet(query().value(u"id_exploit_pub").toInt());
}

// Asks first, and stops without a question when there is no current row.
void TfrmFicheOeuvrePubs::deleteFocused()
{
    if (!query().isActive() || query().recNo() < 0)
        return;
    if (Ask(Ask_RemoveThisAdvertizingUse, {Answer::Yes, Answer::Cancel}) != Answer::Yes)
        return;
    try {
        query().deleteRecord();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void TfrmFicheOeuvrePubs::duplicateFocused()
{
    if (!query().isActive() || query().recNo() < 0)
        return;
    try {
        // The copy is made in the database and comes back as a key, which opens its sheet. The
        // list is then refreshed, since it knows nothing of the new row.
        const int copy = DuplicateAdvertisingUse(m_conn, query().value(u"id_exploit_pub").toInt());
        openSheet(copy);
        query().refresh();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void TfrmFicheOeuvrePubs::updateButtons()
{
    // A null button is tolerated. Duplicating needs a current row to copy, which is the same test
    // as in duplicateFocused.
    if (QAbstractButton* b = m_nav->button(m_duplicate))
        b->setEnabled(query().isActive() && query().recNo() >= 0);
}

} // namespace vesk
