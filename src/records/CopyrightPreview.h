#pragma once
// The share-chain preview: a work's chain as findcontracts2 resolves it for
// one third party, each row read as the share holder the catalogue export
// writes, grouped by chain letter and ordered by level, with the shares
// summed and a hint naming each row's territories in full.

#include "platform/db/MemTable.h"
#include "platform/db/Query.h"

#include <QWidget>

namespace vesk {

namespace grid {
class DataGrid;
}

class TFCopyrightPreview : public QWidget {
    Q_OBJECT
public:
    TFCopyrightPreview(db::Connection& connection, int idoeu, int idthirdparty, QWidget* parent = nullptr);
    ~TFCopyrightPreview() override;

    int idoeu, idthirdparty;
    db::Query q;
    // The rows as the function returns them, and each of them as the share
    // holder the export makes of it: what the grid shows.
    db::MemTable qFindCtr, tHolders;
    grid::DataGrid* vCopyrightPreview;
    // The full names of the territories of a row.
    QString territoryHint(int row);

private:
    void ReadRows(const db::Result& r);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vesk
