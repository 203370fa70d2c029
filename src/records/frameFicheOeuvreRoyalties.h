#pragma once
// The royalty rates of the work sheet: the work's own rates, editable, or,
// when the work has none, the rates of the contracts that reach it through
// its groups, read-only on a yellow background, with two buttons that make
// them the work's own. A vertical grid shows the focused row; the footer's
// two lines of totals are coloured by their distance to 100.

#include "FicheOeuvreRules.h"

#include "platform/db/MemTable.h"
#include "platform/db/Query.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QSplitter;

namespace vesk::grid {
class DataGrid;
class VerticalGrid;
} // namespace vesk::grid

namespace vesk {

class RecordNavigator;

class TfrmFicheOeuvreRoyalties : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFicheOeuvreRoyalties(db::Connection& connection, QWidget* parent = nullptr);

    int idoeu = -1;
    void setMaster(db::DataSet* work);
    void Open();
    void Close();
    void HandleRefresh();
    PendingEdit pendingEdit();
    bool OnCloseQuery();

    // Contract view: the contracts' rates are shown.
    bool contractView() const;
    void ApplyMode();
    void defineOwnRates();      // "Définir des royalties spécifiques à cette œuvre"
    void copyFromContracts();   // "Recopier les royalties depuis le(s) contrat(s)"
    void duplicateFocusedRow(); // "Dupliquer cet ayant droit"
    // The holder of the edited row changed: its default rates apply.
    void holderChanged(const QVariant& idad);
    // Rebuilds the share types offered as split key (at a language change).
    void fillShareTypes();

    // The vertical grid and its splitter, shown or hidden by the sheet.
    void setVerticalGridVisible(bool on);
    bool verticalGridVisible() const;

    db::Query qRoyalties, qRoyaltiesContrats, qStyles, qConditions, qCompanies, qHolders;
    db::MemTable vtShareTypes;
    grid::DataGrid* gRoyalties() const { return m_grid; }
    grid::VerticalGrid* verticalGrid() const { return m_vg; }
    RecordNavigator* navigator() const { return m_nav; }
    QLabel* warning() const { return m_warning; }
    QPushButton *bDefineOwn, *bCopyFromContracts;

private:
    void setupColumns();
    void setupVerticalGrid();
    void repaintFooter();

    db::Connection& m_conn;
    grid::DataGrid* m_grid;
    grid::VerticalGrid* m_vg;
    QSplitter* m_split;
    RecordNavigator* m_nav;
    QWidget* m_warningGroup;
    QLabel* m_warning;
    int m_duplicate = 0, m_columns = 0;
};

} // namespace vesk
