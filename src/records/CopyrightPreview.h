#pragma once
// The share-chain preview: a work's chain as findcontracts2 resolves it for
// one third party, grouped by chain letter and ordered by level, with the
// shares summed and a hint naming each row's territories in full.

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
    db::Query qFindCtr, q;
    grid::DataGrid* vCopyrightPreview;
    // The full names of the territories of a row of qFindCtr.
    QString territoryHint(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vesk
