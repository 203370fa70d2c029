/*
 * Keeps three things in step: the index of the combo box, the key in the chosen list row and the
 * bound field. A value from the field arrives through the binding's callback and only moves the
 * index, while a pick or a typed text moves it and has the currentIndexChanged handler write the
 * key. The flags m_showing and m_listChanging tell the two apart, so code that moves the index
 * without meaning a choice must run under one of them.
 */
#include "LookupCombo.h"

#include "DataSetModel.h"

#include "platform/db/Error.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QWheelEvent>

namespace vesk::grid {

namespace {
// Two nulls are the same key whatever their types, so an empty choice is not written over a field
// that is already null.
bool sameKey(const QVariant& a, const QVariant& b)
{
    return (a.isNull() && b.isNull()) || a == b;
}
} // namespace

LookupCombo::LookupCombo(QWidget* parent)
    : QComboBox(parent), m_binding(new FieldBinding(this, [this](const QVariant& v) {
          m_showing = true;
          setKeyValue(v);
          m_showing = false;
      }))
{
    setPlaceholderText(QString()); // an empty look-up shows blank
    setMaxVisibleItems(30);
    m_binding->showMovesWhereTheyStop();
    connect(m_binding, &FieldBinding::editFailed, this, &LookupCombo::editFailed);
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (m_showing || m_listChanging)
            return;
        // the user's choice wins over a move not yet shown
        choose(chosenKey());
        // keyValue() syncs the binding first, so it may be asked only after the choice is written.
        Q_EMIT keyValueChanged(keyValue());
    });
}

void LookupCombo::setSource(db::DataSet* list, const QString& keyField, const QStringList& listFields)
{
    m_showing = true;
    // Read before m_list and m_keyField change, because chosenKey() looks the key up through them.
    const QVariant key = keyValue();
    m_list = list;
    m_keyField = keyField;
    const bool firstList = !m_model;
    if (!m_model)
        m_model = new DataSetModel(this);
    std::vector<GridColumn> cols;
    for (const QString& f : listFields) {
        GridColumn c;
        c.field = f;
        c.readOnly = true;
        cols.push_back(c);
    }
    m_model->setDataSet(list);
    m_model->setColumns(cols);
    m_model->setReadOnly(true);
    setModel(m_model);
    setModelColumn(0);
    // The model is kept for later lists, so connecting again would run these slots twice.
    if (firstList) {
        // A list that is read again moves the box's index: that is no
        // choice of the user's, and the bound field is shown again after.
        auto quiet = [this] { m_listChanging = true; };
        auto reread = [this] {
            m_listChanging = false;
            if (m_binding->dataSet())
                m_binding->read();
        };
        connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, quiet);
        connect(m_model, &QAbstractItemModel::modelReset, this, reread);
        connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, quiet);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, reread);
        connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, quiet);
        connect(m_model, &QAbstractItemModel::rowsInserted, this, reread);
    }
    if (listFields.size() > 1) {
        auto* table = new QTableView(this);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->verticalHeader()->hide();
        table->horizontalHeader()->setVisible(m_header);
        table->horizontalHeader()->setStretchLastSection(true);
        table->setShowGrid(false);
        table->setWordWrap(false);
        setView(table);
    }
    setCurrentIndex(-1);
    m_showing = false;
    // With m_showing off again, finding the old key in the new list emits keyValueChanged.
    setKeyValue(key);
}

void LookupCombo::setHeaderVisible(bool on)
{
    m_header = on;
    if (auto* table = qobject_cast<QTableView*>(view()))
        table->horizontalHeader()->setVisible(on);
}

QVariant LookupCombo::keyValue() const
{
    m_binding->sync();
    return chosenKey();
}

QVariant LookupCombo::chosenKey() const
{
    // The key's field is looked up each time: a list may get its fields
    // after the box was given it (a table filled on first use).
    const int key = m_list ? m_list->fieldIndex(m_keyField) : -1;
    // The box's index serves directly as a row number of the list, so it is checked against the
    // present row count.
    if (key < 0 || currentIndex() < 0 || currentIndex() >= m_list->rowCount())
        return {};
    return m_list->valueAt(currentIndex(), key);
}

void LookupCombo::setKeyValue(const QVariant& key)
{
    setCurrentIndex(m_list && m_list->fieldIndex(m_keyField) >= 0 ? lookupRowOf(m_list, m_keyField, key) : -1);
}

QString LookupCombo::shownText() const
{
    m_binding->sync();
    return currentIndex() < 0 ? placeholderText() : currentText();
}

void LookupCombo::showPopup()
{
    if (m_dropWidth > 0)
        view()->setMinimumWidth(m_dropWidth);
    else if (auto* table = qobject_cast<QTableView*>(view())) {
        table->resizeColumnsToContents();
        // At least as wide as the box: columns of 200 in a box of 150 give 220, columns of 100
        // give 150.
        table->setMinimumWidth(std::max(width(), table->horizontalHeader()->length() + 20));
    }
    QComboBox::showPopup();
}

void LookupCombo::wheelEvent(QWheelEvent* event)
{
    // Accepted, so the wheel does not go on to the parent widget either.
    event->accept();
}

void LookupCombo::keyPressEvent(QKeyEvent* event)
{
    QComboBox::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        commitTypedText();
}

void LookupCombo::focusOutEvent(QFocusEvent* event)
{
    // Opening the popup also takes the focus, but the typed text is not settled yet.
    if (event->reason() != Qt::PopupFocusReason)
        commitTypedText();
    QComboBox::focusOutEvent(event);
}

void LookupCombo::bindField(db::DataSet* dataSet, const QString& field)
{
    m_binding->bind(dataSet, field);
}

void LookupCombo::choose(const QVariant& key)
{
    if (m_binding->dataSet() && !sameKey(m_binding->value(), key))
        m_binding->write(key);
}

void LookupCombo::commitTypedText()
{
    if (!isEditable() || !m_binding->dataSet() || !lineEdit()->isModified())
        return;
    // Cleared first, so that losing the focus after Enter does not commit the same text again.
    lineEdit()->setModified(false);
    const QString typed = lineEdit()->text().trimmed();
    // MatchFixedString ignores case: "oslo" finds an entry "Oslo".
    const int found = typed.isEmpty() ? -1 : findText(typed, Qt::MatchFixedString);
    if (typed.isEmpty() || found >= 0) {
        if (found != currentIndex())
            setCurrentIndex(found); // written as a pick from the list
        else
            choose(chosenKey());
    }
    // what the row holds, whatever was typed
    m_binding->read();
    // Set even if the index stayed the same, since the rejected text would otherwise remain in the
    // box.
    lineEdit()->setText(currentIndex() >= 0 ? itemText(currentIndex()) : QString());
}

} // namespace vesk::grid
