#pragma once
// What the list windows share around their frame: the "List templates"
// submenu of their context menu, the right click on a data cell that pops
// that menu instead of reaching the grid, and the search that reports a
// failed list statement instead of ending the action.
#include "frameSmartList.h"

#include <QString>

#include <functional>

class QAction;
class QBoxLayout;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;

namespace vesk::db {
class Connection;
}
namespace vesk::grid {
class VerticalGrid;
}

namespace vesk {

// Fills `submenu` with one checkable entry per template of the main table
// (server order, the active one checked), then a separator and `edit`.
// Choosing an entry calls `choose` with its caption.
void FillTemplatesMenu(QMenu* submenu, db::Connection& connection, const QString& maintable, const QString& nullName,
                       const QString& active, const std::function<void(const QString&)>& choose, QAction* edit);

// A right click on a data cell of the frame's grid calls `handler` with the
// mouse's screen position; the grid does not see that click. Every other
// mouse press goes to the grid as before.
void InterceptDataCellRightClick(TfrmSmartList& frame, std::function<void(const QPoint& globalPos)> handler);

// The key of the focused row; -1 while the list is closed, empty or
// without its key column.
int FocusedKey(TfrmSmartList& frame);
// The keys of the selected rows, in the grid's order; none while the list
// is closed.
QList<int> SelectedKeys(TfrmSmartList& frame);

// The bar under a search panel: the links "Advanced search" and "Simple
// search" that switch its mode, and the default button "Rechercher".
struct SearchBar {
    QLabel* advanced;
    QLabel* simple;
    QPushButton* search;
};
SearchBar AddSearchBar(QBoxLayout* layout, QWidget* owner, const std::function<void()>& advanced,
                       const std::function<void()>& simple, const std::function<void()>& search);

// An action with the object name the windows give theirs, running `run`.
QAction* NamedAction(QObject* owner, const char* name, const QString& caption, const std::function<void()>& run);

// Opens the list-template editor on the template of that exact name, with
// the kind's list shown; false when there is no such template.
bool OpenListTemplatesEditor(const QString& maintable, const QString& displayName, const QString& virtualTable,
                             const TSLTableCreatorCallback& creator, const QString& templateName);
// A search panel's keys: Backspace empties a look-up row, Enter calls
// `search`. True when the key was taken.
bool SearchPanelKey(grid::VerticalGrid* panel, QKeyEvent* key, const std::function<void()>& search);

// Runs a list build; a failure of the statement or of the server is shown
// as an error and the list stays as it was. False after a failure.
bool RunListBuild(const std::function<void()>& build);

} // namespace vesk
