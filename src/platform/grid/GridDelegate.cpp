/*
 * Chooses, fills and reads back the cell editors of a grid, and draws button cells and check
 * boxes. createEditor picks a widget from the column's description; setEditorData and setModelData
 * then recognise that widget by its class, so a new kind of editor needs a branch in all three
 * unless Qt's own handling suits it. A bound editor works on the data set's current row and
 * bypasses the model. Painting and clicking share buttonOf to decide what is a button, and the
 * measuring methods build the same style option that painting uses.
 */
#include "GridDelegate.h"

#include "DataSetModel.h"
#include "FieldEditors.h"
#include "GridModel.h"
#include "LookupCombo.h"
#include "NoMouseWheel.h"
#include "PageKit.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QMouseEvent>
#include <QPainter>

#include <limits>

namespace vesk::grid {

// The column model is not owned and is used without a null check, so it must outlive the delegate.
GridDelegate::GridDelegate(DataSetModel* columns, QObject* parent) : QStyledItemDelegate(parent), m_columns(columns)
{}

namespace {

// The kind of field editor a field takes; none for a Boolean (its check box
// edits it) or a field the set lacks.
std::optional<DbEdit::Kind> editorKind(const db::DataSet* ds, const QString& field)
{
    // A missing data set and an unknown field both end as -1, hence as no editor.
    const int f = ds ? ds->fieldIndex(field) : -1;
    if (f < 0)
        return std::nullopt;
    // The declared type of the field decides, not the cell's value, so a null cell still gets the
    // editor of its field.
    const QMetaType t = db::metaTypeOf(ds->field(f).type);
    switch (t.id()) {
    case QMetaType::Bool: return std::nullopt;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short: return DbEdit::Kind::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return DbEdit::Kind::Number;
    case QMetaType::QDate: return DbEdit::Kind::Date;
    // A type without its own case is edited as a number if isNumericType accepts it, otherwise as
    // text.
    default: return isNumericType(t) ? DbEdit::Kind::Number : DbEdit::Kind::Text;
    }
}

} // namespace

DbEdit* GridDelegate::boundEditor(QWidget* parent, const QModelIndex& index) const
{
    const GridColumn& c = m_columns->column(index.column());
    db::DataSet* ds = m_columns->dataSet();
    const std::optional<DbEdit::Kind> kind = editorKind(ds, c.field);
    // Null sends createEditor on to the plain editors.
    if (!kind)
        return nullptr;
    auto* edit = kit::reporting(new DbEdit(parent));
    edit->setFrame(false);
    using K = DisplayFormat::Kind;
    const K f = c.format.kind;
    // Number, Currency and Percent bring their own decimals; the other kinds get 4. A Currency
    // column with 2 decimals edits with 2, while a Default column gets 4 although its format also
    // carries the value 2.
    edit->setDecimals(f == K::Number || f == K::Currency || f == K::Percent ? c.format.decimals : 4);
    if (c.format.kind == K::Percent)
        edit->setPlaceholderText(QStringLiteral("0.00 %"));
    edit->bindField(ds, c.field, *kind);
    return edit;
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const GridColumn& c = m_columns->column(index.column());
    QWidget* editor = nullptr;
    // A lookup or a pick list takes precedence over the bound editor, even when the column asks
    // for one.
    if (c.boundEditor && !c.lookup.isSet() && c.pickList.isEmpty())
        editor = boundEditor(parent, index);
    // When boundEditor returned null, neither of the next two branches can apply, so the value's
    // type decides at the end.
    if (editor) {
        // bound to the field: nothing more to set up
    } else if (c.lookup.isSet()) {
        auto* combo = new LookupCombo(parent);
        combo->setSource(c.lookup.dataSet, c.lookup.keyField, c.lookup.listFields);
        editor = combo;
    } else if (!c.pickList.isEmpty()) {
        auto* combo = new QComboBox(parent);
        // Editable, because the pick list is a set of suggestions and other text must be accepted.
        combo->setEditable(true);
        combo->addItems(c.pickList);
        editor = combo;
    } else {
        // Here the type of the value itself decides: a cell whose variant is invalid has no type
        // and gets the base class's editor.
        const QVariant v = index.data(Qt::EditRole);
        if (v.typeId() == QMetaType::QDate) {
            auto* date = new QDateEdit(parent);
            date->setCalendarPopup(true);
            date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            editor = date;
        } else if (v.typeId() == QMetaType::Double) {
            auto* spin = new QDoubleSpinBox(parent);
            // A QDoubleSpinBox starts with the range 0 to 99.99 and clamps to it, which would
            // alter larger or negative values.
            spin->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
            // The box rounds to its decimals: 1.23456 in a Default column is held as 1.2346.
            spin->setDecimals(c.format.kind == DisplayFormat::Kind::Default ? 4 : c.format.decimals);
            spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
            editor = spin;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
        }
    }
    // Done after the choice so that it covers whichever editor was made.
    ignoreMouseWheel(editor);
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* bound = qobject_cast<DbEdit*>(editor)) {
        // Its binding shows what changes while it is open (the view asks
        // again at each change of the row, the user's own keys included).
        if (bound->property("vesk_shown").toBool())
            return;
        // The mark sits on the widget, not on the delegate, so each newly opened editor is filled
        // once.
        bound->setProperty("vesk_shown", true);
        // The editor shows the field of the data set's current row: the
        // cell's row (a row not yet left posts nothing here).
        db::DataSet* ds = m_columns->dataSet();
        // Sorting, filtering and grouping give a GridModel row another number than the data set's;
        // for other models the two are taken as equal.
        const auto* grid = qobject_cast<const GridModel*>(index.model());
        const int row = grid ? grid->sourceRowOf(index) : index.row();
        // A set being edited keeps its current row. A row of -1, from a cell that is no data row,
        // moves nothing either.
        if (ds && !ds->isEditing() && row >= 0 && ds->recNo() != row)
            ds->moveTo(row);
        // Must follow the move: the binding reads the row that is current now.
        bound->binding()->read();
        bound->selectAll();
        return;
    }
    // Tested before QComboBox because a lookup cell exchanges its key with the model, not the text
    // shown.
    if (auto* combo = qobject_cast<LookupCombo*>(editor)) {
        combo->setKeyValue(index.data(Qt::EditRole));
        return;
    }
    if (auto* pick = qobject_cast<QComboBox*>(editor)) {
        // In an editable combo this sets the text even when the list does not contain it.
        pick->setCurrentText(index.data(Qt::EditRole).toString());
        return;
    }
    if (auto* date = qobject_cast<QDateEdit*>(editor)) {
        const QDate d = index.data(Qt::EditRole).toDate();
        // A QDateEdit cannot be blank, so a cell without a valid date opens on today's.
        date->setDate(d.isValid() ? d : QDate::currentDate());
        return;
    }
    // The double spin box and Qt's default editors are filled through their user property.
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (qobject_cast<DbEdit*>(editor))
        return; // it wrote into the row as the user typed
    if (auto* combo = qobject_cast<LookupCombo*>(editor)) {
        model->setData(index, combo->keyValue(), Qt::EditRole);
        return;
    }
    if (auto* pick = qobject_cast<QComboBox*>(editor)) {
        const QString t = pick->currentText();
        // A cleared box is written as null, not as an empty text.
        model->setData(index, t.isEmpty() ? QVariant() : QVariant(t), Qt::EditRole);
        return;
    }
    // Date and spin boxes end here: the base class reads their user property.
    QStyledItemDelegate::setModelData(editor, model, index);
}

const GridColumn* GridDelegate::buttonOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() >= m_columns->columnCount())
        return nullptr;
    const GridColumn& c = m_columns->column(index.column());
    if (!c.isButton())
        return nullptr;
    // Group rows, footers and detail rows share the column numbers of data rows but must not show
    // a button. An index of another model has no such kinds and passes.
    const auto* model = qobject_cast<const GridModel*>(index.model());
    if (model && model->kindOf(index) != GridModel::NodeKind::Data)
        return nullptr;
    // The pointer leads into the model's columns; use it at once and do not keep it.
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
    // This fills in the cell's text, so clearing has to come after it.
    initStyleOption(&cell, index);
    cell.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // The empty item goes first, giving the cell its background and selection, and the button is
    // drawn over it.
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);
    QStyleOptionButton button;
    // One pixel stays free on each side: a cell of 100 by 20 holds a button of 98 by 18.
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
                // The callback gets the row of the data set, whatever place sorting or grouping
                // gives it in the view.
                if (row >= 0)
                    c->onButton(row);
            }
            // Every release on a button cell is consumed, whichever mouse button it was, so the
            // base class does not act on it.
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
    // No value leaves the option as the base class made it, including a check box that comes from
    // the model's data.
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
    // The overridden method runs here too, so measurements include the check boxes added by
    // m_checkStateOf.
    initStyleOption(&opt, index);
    return opt;
}

QRect GridDelegate::checkBoxRect(const QWidget* view, const QRect& rect, const QModelIndex& index) const
{
    const QStyleOptionViewItem opt = optionFor(view, rect, index);
    if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator))
        return {};
    QStyle* style = view ? view->style() : QApplication::style();
    // The style places the box from the same kind of option that painting uses, so the rectangle
    // matches what is drawn.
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
    // With a margin of 3, a text rectangle 100 wide leaves 94: a text of 94 pixels fits, one of 95
    // is cut.
    return QFontMetrics(opt.font).horizontalAdvance(opt.text) > text.width() - 2 * margin;
}

} // namespace vesk::grid
