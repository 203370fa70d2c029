#pragma once
// The referential-integrity check: the tests of the program's rule file
// run over the database, the defective rows of a test listed on demand,
// the record sheets of a listed row opened, the repairs the tests offer
// run after a confirmation.

#include "platform/db/Query.h"

#include <QWidget>

class QSplitter;

namespace vesk {

class TfrmQueryBot;
namespace grid {
class DataGrid;
}

class TFCheckRI : public QWidget {
    Q_OBJECT
public:
    // The tests come from "checkri.xml" in the program folder, never from
    // the folder the program was started in.
    TFCheckRI(db::Connection& connection, const QString& programFolder, QWidget* parent = nullptr);

    // The frame's "cte" actions: an action without a param lists its rows.
    void QueryBotCte(const QString& param, const QString& sql);
    // Opens the sheet of every key column of the row that has a value.
    void vListDblClick(int sourceRow);

    TfrmQueryBot* frmQueryBot1;
    grid::DataGrid* vList;
    db::Query qList;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_rules;
    bool m_setUp = false;
};

// Registers the integrity check window with the main window (single instance).
void RegisterCheckRI();

} // namespace vesk
