#pragma once
// The strip of bands above a grid's column headers: each band a caption
// over the columns it gathers, as they stand (moved, resized, hidden,
// scrolled); a band whose columns are apart shows over each run of them.

#include <QStringList>
#include <QWidget>

class QTreeView;

namespace vesk::grid {

class DataSetModel;

struct GridBand {
    QString caption;
    QStringList fields;
};

class GridBands : public QWidget {
    Q_OBJECT
public:
    GridBands(QTreeView* view, DataSetModel* columns, QWidget* parent);
    void setBands(QList<GridBand> bands);
    const QList<GridBand>& bands() const { return m_bands; }
    // Where the band's columns stand in the strip, one rectangle per run of
    // adjacent shown columns, left to right.
    QList<QRect> bandRects(int band) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int bandOfColumn(int column) const;
    QTreeView* m_view;
    DataSetModel* m_columns;
    QList<GridBand> m_bands;
};

} // namespace vesk::grid
