#pragma once
// The pivot of a result, as a window shows it: the four areas as lists of
// fields that the user drags between, the pivot's table beneath, the
// buttons that open and close every heading, the options of subtotals and
// grand totals, a field's values left out through its menu; exports.

#include "PivotTable.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QToolButton;
class QAction;

namespace vesk {

class PivotView : public QWidget {
    Q_OBJECT
public:
    explicit PivotView(QWidget* parent = nullptr);

    // The rows shown (nullptr: none); the fields kept from the last result
    // keep their areas.
    void setSource(const db::DataSet* source);
    // Forgets the rows (a run is under way) and keeps the fields' places.
    void detach();
    void moveField(const QString& field, PivotArea area, int position = -1);
    void refresh();

    void exportCsv(const QString& fileName);
    void exportXlsx(const QString& fileName);

    PivotTable pivot;
    PivotResult shown;
    QListWidget* areas[4]; // filter, rows, columns, data
    QTableWidget* table;
    QAction* aSubtotals;
    QAction* aGrandTotals;

private:
    // The view's captions in the current language.
    void applyCaptions();
    void fillLists();
    void listsChanged();
    void valuesMenu(QListWidget* list, const QPoint& at);
    bool m_filling = false;
    int m_headingLines = 0;
    QLabel* areaLabels[4];
    QPushButton* bOpenAll;
    QPushButton* bCloseAll;
    QToolButton* options;
};

} // namespace vesk
