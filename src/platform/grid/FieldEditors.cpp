/*
 * Ties input widgets to single fields of a data set's current row. Every editor owns a
 * FieldBinding and gives it a function that shows a value: the set's signals lead to read(), which
 * calls that function, and the user's input leads to write(), which opens an edit and sets the
 * field. The two paths must not feed each other, so m_writing holds back reads during a write,
 * while m_showing, or a signal that only the user causes, holds back writes during a read.
 */
#include "FieldEditors.h"

#include "platform/db/Error.h"

#include <QButtonGroup>
#include <QDate>
#include <QLocale>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace vesk::grid {

// The null returned has a type, so isValid() is true as well as isNull(). DbEdit depends on this
// to tell a cleared box from a text that did not read, which is a plain invalid QVariant.
QVariant storedText(const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return QVariant(QMetaType::fromType<std::nullptr_t>());
    return typed;
}

FieldBinding::FieldBinding(QObject* parent, Show show) : QObject(parent), m_show(std::move(show))
{}

void FieldBinding::bind(db::DataSet* dataSet, const QString& field)
{
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = dataSet;
    m_field = field;
    if (m_ds) {
        connect(m_ds, &db::DataSet::currentRowChanged, this, [this] {
            // A walk over 500 rows starts one timer, m_movePending being true after the first. The
            // read then happens once, when control returns to the event loop.
            if (!m_deferMoves) {
                read();
            } else if (!m_movePending) {
                m_movePending = true;
                QTimer::singleShot(0, this, &FieldBinding::sync);
            }
        });
        connect(m_ds, &db::DataSet::rowsReset, this, &FieldBinding::read);
        connect(m_ds, &db::DataSet::stateChanged, this, &FieldBinding::read);
        connect(m_ds, &db::DataSet::rowUpdated, this, &FieldBinding::read);
        connect(m_ds, &db::DataSet::fieldChanged, this, [this](int col) {
            if (m_ds->fieldIndex(m_field) == col)
                read();
        });
    }
    read();
}

QVariant FieldBinding::value() const
{
    if (!m_ds || !m_ds->isActive() || m_ds->fieldIndex(m_field) < 0)
        return {};
    // While editing, a negative recNo() is no obstacle, since the value comes from the edit
    // buffer, as for a first row being inserted.
    if (!m_ds->isEditing() && m_ds->recNo() < 0)
        return {};
    return m_ds->value(m_field);
}

// The timer of a deferred move ends here. If a read or write came in between, the flag is down and
// the late call does nothing.
void FieldBinding::sync()
{
    if (m_movePending)
        read();
}

void FieldBinding::read()
{
    m_movePending = false;
    // The editor's own write shows what the user typed already.
    if (m_show && !m_writing)
        m_show(value());
}

bool FieldBinding::write(const QVariant& value)
{
    if (!m_ds || !m_ds->isActive() || m_ds->fieldIndex(m_field) < 0)
        return false;
    m_movePending = false; // what the user gave wins over a move not yet shown
    // Holds back read() while edit() and setValue() send their signals. Otherwise typing 1 into a
    // number box with two decimals could turn the text into 1.00 under the user's cursor.
    m_writing = true;
    try {
        if (!m_ds->isEditing()) {
            // An empty set has no row to edit, so one is inserted if insertWhenEmpty() allowed it.
            // The starting values go in before the user's value, which wins if both set the same
            // field.
            if (m_insert && m_ds->isEmpty()) {
                m_ds->insert();
                if (m_init)
                    m_init(*m_ds);
            } else {
                m_ds->edit();
            }
        }
        m_ds->setValue(m_field, value);
    } catch (const db::Error& e) {
        // Lowered before read(), which would otherwise show nothing. The refused input then gives
        // way to the field's value.
        m_writing = false;
        Q_EMIT editFailed(e.message());
        read();
        return false;
    }
    m_writing = false;
    Q_EMIT written();
    return true;
}

void FieldBinding::insertWhenEmpty(std::function<void(db::DataSet&)> init)
{
    m_insert = true;
    m_init = std::move(init);
}

// --- DbEdit

DbEdit::DbEdit(QWidget* parent)
    : QLineEdit(parent), m_binding(new FieldBinding(this, [this](const QVariant& v) { setText(format(v)); }))
{
    connect(m_binding, &FieldBinding::editFailed, this, &DbEdit::editFailed);
    // textEdited comes from typing and not from setText(), so a value being shown is not written
    // back. A lone minus sign in a number box does not read and stays there unwritten.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QVariant v = parse(text);
        if (v.isValid())
            m_binding->write(v);
    });
}

void DbEdit::bindField(db::DataSet* dataSet, const QString& field, Kind kind)
{
    m_kind = kind;
    if (dataSet && kind == Kind::Text) {
        const int f = dataSet->fieldIndex(field);
        if (f >= 0 && dataSet->field(f).size > 0)
            setMaxLength(dataSet->field(f).size);
    }
    m_binding->bind(dataSet, field);
}

QVariant DbEdit::parse(const QString& text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty() || m_kind == Kind::Text)
        return storedText(text);
    const QLocale locale;
    bool ok = false;
    switch (m_kind) {
    case Kind::Text: return text;
    case Kind::Integer: {
        const qlonglong n = locale.toLongLong(t, &ok);
        if (ok && m_ranged && (double(n) < m_min || double(n) > m_max))
            ok = false;
        return ok ? QVariant(n) : QVariant();
    }
    case Kind::Number: {
        // The user's locale goes first: in a German one 1.234 is 1234. Only a text it rejects is
        // read with a decimal point, as 12.5 is in a French one.
        double d = locale.toDouble(t, &ok);
        if (!ok)
            d = QLocale::c().toDouble(t, &ok);
        if (ok && m_ranged && (d < m_min || d > m_max))
            ok = false;
        return ok ? QVariant(d) : QVariant();
    }
    case Kind::Date: {
        QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid())
            d = QDate::fromString(t, Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    }
    return {};
}

QString DbEdit::format(const QVariant& value) const
{
    // Precedes the null test, so the display function receives null and invalid values too and
    // must handle them.
    if (m_display)
        return m_display(value);
    if (!value.isValid() || value.isNull())
        return {};
    const QLocale locale;
    switch (m_kind) {
    case Kind::Text: return value.toString();
    case Kind::Integer: return QString::number(value.toLongLong());
    case Kind::Number: return locale.toString(value.toDouble(), 'f', m_decimals);
    case Kind::Date: return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    }
    return {};
}

// A read-only editor is skipped, since the text of a display function need not parse as its kind.
void DbEdit::focusOutEvent(QFocusEvent* e)
{
    // A text that did not read shows the stored value again.
    if (!isReadOnly() && !parse(text()).isValid())
        m_binding->read();
    QLineEdit::focusOutEvent(e);
}

// --- DbMemo

DbMemo::DbMemo(QWidget* parent)
    : QPlainTextEdit(parent), m_binding(new FieldBinding(this, [this](const QVariant& v) {
          const QString t = v.isNull() ? QString() : v.toString();
          // Setting the same text again would move the cursor and drop the undo history.
          if (t == toPlainText())
              return;
          m_showing = true;
          setPlainText(t);
          m_showing = false;
      }))
{
    connect(m_binding, &FieldBinding::editFailed, this, &DbMemo::editFailed);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_showing || isReadOnly())
            return;
        m_binding->write(storedText(toPlainText()));
    });
}

void DbMemo::bindField(db::DataSet* dataSet, const QString& field)
{
    m_binding->bind(dataSet, field);
}

// --- DbCheckBox

DbCheckBox::DbCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent), m_binding(new FieldBinding(this, [this](const QVariant& v) {
          QSignalBlocker block(this);
          setChecked(!v.isNull() && v.toBool());
      }))
{
    connect(m_binding, &FieldBinding::editFailed, this, &DbCheckBox::editFailed);
    // Only the user's clicks write: a box showing a null value leaves it null.
    connect(this, &QCheckBox::clicked, this, [this](bool on) { m_binding->write(on); });
}

void DbCheckBox::bindField(db::DataSet* dataSet, const QString& field)
{
    m_binding->bind(dataSet, field);
}

// --- DbDateEdit

DbDateEdit::DbDateEdit(QWidget* parent)
    : QDateEdit(parent), m_binding(new FieldBinding(this, [this](const QVariant& v) {
          const QDate d = v.isNull() ? QDate() : v.toDate();
          m_showing = true;
          // setDate() ignores an invalid date, so null is shown as the minimum date. In return,
          // picking 01/01/1900 writes null.
          setDate(d.isValid() ? d : minimumDate());
          m_showing = false;
      }))
{
    setMinimumDate(QDate(1900, 1, 1));
    // Has to be a blank, as Qt takes an empty special text to mean none and would show the date.
    setSpecialValueText(QStringLiteral(" "));
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    connect(m_binding, &FieldBinding::editFailed, this, &DbDateEdit::editFailed);
    connect(this, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (m_showing || isReadOnly())
            return;
        m_binding->write(d == minimumDate() ? QVariant(QMetaType::fromType<std::nullptr_t>()) : QVariant(d));
    });
}

void DbDateEdit::bindField(db::DataSet* dataSet, const QString& field)
{
    m_binding->bind(dataSet, field);
}

void DbDateEdit::wheelEvent(QWheelEvent* e)
{
    e->accept();
}

// --- DbComboBox

DbComboBox::DbComboBox(QWidget* parent)
    : QComboBox(parent), m_binding(new FieldBinding(this, [this](const QVariant& v) { show(v); }))
{
    connect(m_binding, &FieldBinding::editFailed, this, &DbComboBox::editFailed);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (!m_showing)
            m_binding->write(itemData(index));
    });
    // Only what the user types writes (a text set in code leaves the line unmodified).
    connect(this, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (m_showing || !isEditable() || !lineEdit()->isModified())
            return;
        // A text equal to an item's gives that item's value. Otherwise 12 is written as a number
        // and a blank as null, while 12a stays in the box unwritten.
        const int i = findText(text);
        if (i >= 0) {
            m_binding->write(itemData(i));
            return;
        }
        bool ok = false;
        const qlonglong n = QLocale().toLongLong(text.trimmed(), &ok);
        if (ok)
            m_binding->write(n);
        else if (text.trimmed().isEmpty())
            m_binding->write(storedText(text));
    });
}

void DbComboBox::addValue(const QVariant& value, const QString& text)
{
    // The first item added to an empty combo box becomes current by itself. The flag covers the
    // text change this causes, and the read afterwards brings back the field's own value.
    m_showing = true;
    addItem(text, value);
    m_showing = false;
    m_binding->read();
}

void DbComboBox::bindField(db::DataSet* dataSet, const QString& field)
{
    m_binding->bind(dataSet, field);
}

// Texts are compared as well as values, so a field holding the number 3 finds an item whose value
// is the string 3. The first match wins, and null selects nothing.
void DbComboBox::show(const QVariant& value)
{
    m_showing = true;
    int found = -1;
    if (!value.isNull())
        for (int i = 0; i < count(); ++i)
            if (itemData(i) == value || itemData(i).toString() == value.toString()) {
                found = i;
                break;
            }
    setCurrentIndex(found);
    if (found < 0 && isEditable())
        setEditText(value.isNull() ? QString() : value.toString());
    m_showing = false;
}

// Without this the wheel would step through the items and each step would be written.
void DbComboBox::wheelEvent(QWheelEvent* e)
{
    e->accept();
}

// --- DbRadioGroup

DbRadioGroup::DbRadioGroup(const QString& title, QWidget* parent)
    : QGroupBox(title, parent), m_binding(new FieldBinding(this,
                                                           [this](const QVariant& v) {
                                                               // A value's position is also its button's id; null
                                                               // or an unlisted value gives -1, which no button
                                                               // has. An exclusive group will not let its checked
                                                               // button be unchecked, so exclusivity is lifted
                                                               // meanwhile.
                                                               const int i = v.isNull() ? -1 : int(m_values.indexOf(v));
                                                               m_group->setExclusive(false);
                                                               for (QAbstractButton* b : m_group->buttons())
                                                                   b->setChecked(m_group->id(b) == i);
                                                               m_group->setExclusive(true);
                                                           })),
      m_group(new QButtonGroup(this))
{
    new QVBoxLayout(this);
    connect(m_binding, &FieldBinding::editFailed, this, &DbRadioGroup::editFailed);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { m_binding->write(m_values.value(id)); });
}

void DbRadioGroup::addValue(const QVariant& value, const QString& text)
{
    auto* b = new QRadioButton(text, this);
    // Ids must match positions in m_values, so the button takes the list's size before the value
    // is appended: the first gets 0.
    m_group->addButton(b, int(m_values.size()));
    m_values << value;
    layout()->addWidget(b);
    m_binding->read();
}

void DbRadioGroup::bindField(db::DataSet* dataSet, const QString& field)
{
    m_binding->bind(dataSet, field);
}

QAbstractButton* DbRadioGroup::button(int index) const
{
    return m_group->button(index);
}

} // namespace vesk::grid
