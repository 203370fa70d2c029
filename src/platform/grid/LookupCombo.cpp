#include "LookupCombo.h"

#include "DataSetModel.h"

#include "platform/db/Error.h"

#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>

namespace vesk::grid {

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent)
{
    setPlaceholderText(QString()); // an empty look-up shows blank
    setMaxVisibleItems(30);
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (m_reading || m_listChanging)
            return;
        m_readPending = false; // the user's choice wins over a move not yet shown
        writeBoundValue();
        Q_EMIT keyValueChanged(keyValue());
    });
}

void LookupCombo::setSource(db::DataSet* list, const QString& keyField, const QStringList& listFields)
{
    m_reading = true;
    const QVariant key = keyValue();
    m_list = list;
    m_keyField = keyField;
    m_keyIndex = list ? list->fieldIndex(keyField) : -1;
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
    if (firstList) {
        // A list that is read again moves the box's index: that is no
        // choice of the user's, and the bound field is shown again after.
        auto quiet = [this] { m_listChanging = true; };
        auto reread = [this] {
            m_listChanging = false;
            if (m_bound)
                readBoundValue();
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
    m_reading = false;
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
    if (m_readPending)
        const_cast<LookupCombo*>(this)->readBoundValue();
    if (!m_list || m_keyIndex < 0 || currentIndex() < 0 || currentIndex() >= m_list->rowCount())
        return {};
    return m_list->valueAt(currentIndex(), m_keyIndex);
}

void LookupCombo::setKeyValue(const QVariant& key)
{
    setCurrentIndex(m_list && m_keyIndex >= 0 ? lookupRowOf(m_list, m_keyField, key) : -1);
}

QString LookupCombo::shownText() const
{
    if (m_readPending)
        const_cast<LookupCombo*>(this)->readBoundValue();
    return currentIndex() < 0 ? placeholderText() : currentText();
}

void LookupCombo::showPopup()
{
    if (m_dropWidth > 0)
        view()->setMinimumWidth(m_dropWidth);
    else if (auto* table = qobject_cast<QTableView*>(view())) {
        table->resizeColumnsToContents();
        table->setMinimumWidth(std::max(width(), table->horizontalHeader()->length() + 20));
    }
    QComboBox::showPopup();
}

void LookupCombo::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

void LookupCombo::bindField(db::DataSet* dataSet, const QString& field)
{
    if (m_bound)
        disconnect(m_bound, nullptr, this, nullptr);
    m_bound = dataSet;
    m_boundField = field;
    if (m_bound) {
        connect(m_bound, &db::DataSet::currentRowChanged, this, [this] {
            // Once where a walk through the data set stops.
            if (!m_readPending) {
                m_readPending = true;
                QTimer::singleShot(0, this, [this] {
                    if (m_readPending)
                        readBoundValue();
                });
            }
        });
        connect(m_bound, &db::DataSet::rowsReset, this, &LookupCombo::readBoundValue);
        connect(m_bound, &db::DataSet::stateChanged, this, &LookupCombo::readBoundValue);
        connect(m_bound, &db::DataSet::rowUpdated, this, &LookupCombo::readBoundValue);
        connect(m_bound, &db::DataSet::fieldChanged, this, [this](int col) {
            if (!m_reading && m_bound->fieldIndex(m_boundField) == col)
                readBoundValue();
        });
    }
    readBoundValue();
}

void LookupCombo::readBoundValue()
{
    m_readPending = false;
    if (!m_bound || m_bound->fieldIndex(m_boundField) < 0)
        return;
    m_reading = true;
    setKeyValue(m_bound->isActive() ? m_bound->value(m_boundField) : QVariant());
    m_reading = false;
}

void LookupCombo::writeBoundValue()
{
    if (!m_bound || !m_bound->isActive() || m_bound->fieldIndex(m_boundField) < 0)
        return;
    const QVariant key = keyValue();
    if (m_bound->value(m_boundField) == key)
        return;
    m_reading = true;
    try {
        if (!m_bound->isEditing())
            m_bound->edit();
        m_bound->setValue(m_boundField, key);
        m_reading = false;
    } catch (const db::Error& e) {
        m_reading = false;
        Q_EMIT editFailed(e.message());
        readBoundValue();
    }
}

} // namespace vesk::grid
