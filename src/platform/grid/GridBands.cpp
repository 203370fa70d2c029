/*
 * Paints captions over a tree view's header by working out, at each paint, which runs of
 * neighbouring shown sections belong to the same band. No geometry is cached: header and scroll
 * bar signals only ask for a repaint, and paintEvent then reads the header's current state through
 * bandRects, which asks bandOfColumn about each shown section. Bands name their columns by field,
 * so the column model ties a logical section to its band.
 */
#include "GridBands.h"

#include "DataSetModel.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTreeView>

namespace vesk::grid {

GridBands::GridBands(QTreeView* view, DataSetModel* columns, QWidget* parent)
    : QWidget(parent), m_view(view), m_columns(columns)
{
    QHeaderView* h = view->header();
    auto repaint = [this] { update(); };
    connect(h, &QHeaderView::sectionResized, this, repaint);
    connect(h, &QHeaderView::sectionMoved, this, repaint);
    connect(h, &QHeaderView::geometriesChanged, this, repaint);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    hide();
}

void GridBands::setBands(QList<GridBand> bands)
{
    m_bands = std::move(bands);
    setVisible(!m_bands.isEmpty());
    updateGeometry();
    update();
}

int GridBands::bandOfColumn(int column) const
{
    if (column < 0 || column >= m_columns->columnCount())
        return -1;
    const QString& field = m_columns->column(column).field;
    // The first band that lists the field wins, so a field named in two bands shows only under the
    // earlier one.
    for (int b = 0; b < m_bands.size(); ++b)
        if (m_bands.at(b).fields.contains(field))
            return b;
    return -1;
}

QList<QRect> GridBands::bandRects(int band) const
{
    QList<QRect> rects;
    const QHeaderView* h = m_view->header();
    // the header's sections start where the view's viewport does
    const int offset = m_view->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
    QRect run;
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        // A hidden section does not end a run: with A and C in one band and a hidden B between
        // them, a single rectangle spans A and C.
        if (h->isSectionHidden(logical))
            continue;
        const QRect cell(h->sectionViewportPosition(logical) + offset, 0, h->sectionSize(logical), height());
        if (bandOfColumn(logical) == band) {
            run = run.isNull() ? cell : run.united(cell);
        } else if (!run.isNull()) {
            rects << run;
            run = QRect();
        }
    }
    // A run that reaches the last section has nothing after it to close it.
    if (!run.isNull())
        rects << run;
    return rects;
}

QSize GridBands::sizeHint() const
{
    return {0, m_view->header()->sizeHint().height()};
}

void GridBands::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (int b = 0; b < m_bands.size(); ++b) {
        for (const QRect& r : bandRects(b)) {
            QStyleOptionHeader opt;
            opt.initFrom(this);
            opt.rect = r;
            opt.text = m_bands.at(b).caption;
            opt.textAlignment = Qt::AlignCenter;
            opt.position = QStyleOptionHeader::Middle;
            style()->drawControl(QStyle::CE_Header, &opt, &p, this);
        }
    }
}

} // namespace vesk::grid
