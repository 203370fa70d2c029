#pragma once
// The list of contracts: one fixed grid on one query, opening on the
// active contracts. From it contracts are opened, created, copied, deleted
// and marked active or inactive. One window at a time.

#include "platform/db/Query.h"
#include "platform/i18n/ResourceString.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;

namespace vesk {

namespace grid {
class DataGrid;
class DataNavigator;
} // namespace grid

namespace ListeContrats {
VESK_DECLARE_RESOURCESTRING(Caption);
VESK_DECLARE_RESOURCESTRING(Ask_DeleteSelectedContracts);
VESK_DECLARE_RESOURCESTRING(info_processcompleted);
} // namespace ListeContrats

class TFListeContrats : public QWidget {
    Q_OBJECT
public:
    explicit TFListeContrats(QWidget* parent = nullptr);
    ~TFListeContrats() override;

    db::Query qContrats;
    grid::DataGrid* VContrats;
    grid::DataNavigator* navContrats;
    QMenu* pmContrats;
    QAction *aMarkInactive, *aMarkActive;

    void NewContract();
    void OpenCurrent();
    void DeleteSelected();
    void DuplicateCurrent();
    void MarkSelected(bool active);
    // The keys of the selected rows, in the order of the selection.
    QList<int> selectedKeys() const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // Opens a contract's sheet that belongs to the list and closes with it.
    void openOwned(int idcontrat);
    bool m_layoutRestored = false;
    QList<QPointer<QWidget>> m_ownedSheets;
};

// Makes the list known to the main window's "Contrats" action.
void RegisterListeContrats();

} // namespace vesk
