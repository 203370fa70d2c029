#include "GridDelegate.h"

#include "DataSetModel.h"
#include "GridModel.h"
#include "LookupCombo.h"
#include "NoMouseWheel.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QMouseEvent>
#include <QPainter>

#include <limits>

namespace vesk::grid {

GridDelegate::GridDelegate(DataSetModel* columns, QObject* parent) : QStyledItemDelegate(parent), m_columns(columns)
{}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const GridColumn& c = m_columns->column(index.column());
    QWidget* editor = nullptr;
    if (c.lookup.isSet()) {
        auto* combo = new LookupCombo(parent);
        combo->setSource(c.lookup.dataSet, c.lookup.keyField, c.lookup.listFields);
        editor = combo;
    } else if (!c.pickList.isEmpty()) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(c.pickList);
        editor = combo;
    } else {
        const QVariant v = index.data(Qt::EditRole);
        if (v.typeId() == QMetaType::QDate) {
            auto* date = new QDateEdit(parent);
            date->setCalendarPopup(true);
            date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            editor = date;
        } else if (v.typeId() == QMetaType::Double) {
            auto* spin = new QDoubleSpinBox(parent);
            spin->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
            spin->setDecimals(c.format.kind == DisplayFormat::Kind::Default ? 4 : c.format.decimals);
            spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
            editor = spin;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
        }
    }
    ignoreMouseWheel(editor);
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<LookupCombo*>(editor)) {
        combo->setKeyValue(index.data(Qt::EditRole));
        return;
    }
    if (auto* pick = qobject_cast<QComboBox*>(editor)) {
        pick->setCurrentText(index.data(Qt::EditRole).toString());
        return;
    }
    if (auto* date = qobject_cast<QDateEdit*>(editor)) {
        const QDate d = index.data(Qt::EditRole).toDate();
        date->setDate(d.isValid() ? d : QDate::currentDate());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<LookupCombo*>(editor)) {
        model->setData(index, combo->keyValue(), Qt::EditRole);
        return;
    }
    if (auto* pick = qobject_cast<QComboBox*>(editor)) {
        const QString t = pick->currentText();
        model->setData(index, t.isEmpty() ? QVariant() : QVariant(t), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

const GridColumn* GridDelegate::buttonOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() >= m_columns->columnCount())
        return nullptr;
    const GridColumn& c = m_columns->column(index.column());
    if (!c.isButton())
        return nullptr;
    const auto* model = qobject_cast<const GridModel*>(index.model());
    if (model && model->kindOf(index) != GridModel::NodeKind::Data)
        return nullptr;
    return &c;
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const GridColumn* c = buttonOf(index);
    if (!c) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    cell.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);
    QStyleOptionButton button;
    button.rect = option.rect.adjusted(1, 1, -1, -1);
    button.text = c->buttonText;
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    button.fontMetrics = option.fontMetrics;
    button.palette = option.palette;
    style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    if (const GridColumn* c = buttonOf(index)) {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* e = static_cast<QMouseEvent*>(event);
            const auto* grid = qobject_cast<const GridModel*>(index.model());
            if (e->button() == Qt::LeftButton && option.rect.contains(e->position().toPoint()) && grid) {
                const int row = grid->sourceRowOf(index);
                if (row >= 0)
                    c->onButton(row);
            }
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick)
            return true; // a double click on a button is two clicks, not the row's action
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!m_checkStateOf)
        return;
    if (const std::optional<Qt::CheckState> state = m_checkStateOf(index)) {
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = *state;
    }
}

QStyleOptionViewItem GridDelegate::optionFor(const QWidget* view, const QRect& rect, const QModelIndex& index) const
{
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.widget = view;
    opt.rect = rect;
    initStyleOption(&opt, index);
    return opt;
}

QRect GridDelegate::checkBoxRect(const QWidget* view, const QRect& rect, const QModelIndex& index) const
{
    const QStyleOptionViewItem opt = optionFor(view, rect, index);
    if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator))
        return {};
    QStyle* style = view ? view->style() : QApplication::style();
    return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view);
}

bool GridDelegate::isTextCut(const QWidget* view, const QRect& rect, const QModelIndex& index) const
{
    const QStyleOptionViewItem opt = optionFor(view, rect, index);
    if (opt.text.isEmpty())
        return false;
    QStyle* style = view ? view->style() : QApplication::style();
    // The style keeps this margin on each side of the text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
    return QFontMetrics(opt.font).horizontalAdvance(opt.text) > text.width() - 2 * margin;
}

} // namespace vesk::grid
