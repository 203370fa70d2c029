#include "GridDelegate.h"

#include "DataSetModel.h"
#include "LookupCombo.h"
#include "NoMouseWheel.h"

#include <QDateEdit>
#include <QDoubleSpinBox>

#include <limits>

namespace vesk::grid {

GridDelegate::GridDelegate(DataSetModel* columns, QObject* parent)
    : QStyledItemDelegate(parent), m_columns(columns)
{
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const GridColumn& c = m_columns->column(index.column());
    QWidget* editor = nullptr;
    if (c.lookup.isSet()) {
        auto* combo = new LookupCombo(parent);
        combo->setSource(c.lookup.dataSet, c.lookup.keyField, c.lookup.listFields);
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
    QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace vesk::grid
