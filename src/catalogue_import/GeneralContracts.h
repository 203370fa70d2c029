#pragma once
// "Liste des contrats généraux" and the agreement sheet of one general
// contract.

#include "platform/db/Query.h"

#include <QWidget>

class QMenu;
class QPushButton;

namespace vesk {

namespace grid {
class DataGrid;
class DataNavigator;
} // namespace grid

class TFHrf2ListeCg : public QWidget {
    Q_OBJECT
public:
    explicit TFHrf2ListeCg(QWidget* parent = nullptr);
    ~TFHrf2ListeCg() override;

    void NewContract();
    void OpenFocused();
    void DeleteFocused();
    void DuplicateFocused();
    void MarkSelected(bool active);
    void PrintList();
    void ImportContracts();
    QList<int> selectedKeys() const;

    db::Query qExtCG;
    grid::DataGrid* VContrats;
    grid::DataNavigator* navContrats;
    QMenu* pmContrats;
    int bPrint = -1, bDuplicate = -1, bImport = -1; // the navigator's own buttons

protected:
    void closeEvent(QCloseEvent* e) override;
};

class TFProAgreement : public QWidget {
    Q_OBJECT
public:
    // -1: an empty sheet into which a new contract is inserted.
    TFProAgreement(QWidget* owner, int idcg);
    // A new contract with the table's defaults.
    void Insert();
    void BValiderClick();

    db::Query qExtCG;
    QPushButton* BValider;

protected:
    void closeEvent(QCloseEvent* e) override;
};

// Makes the list and the sheet known to the main window.
void RegisterGeneralContracts();

} // namespace vesk
