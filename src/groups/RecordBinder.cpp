/*
 * Keeps a form's widgets and the current row of a data set in step. The bind methods of editable
 * fields connect a widget's change signal to write(), and every bind method registers through
 * add() a lambda that read() calls to display the field. Signals of the data set trigger read(),
 * and m_reading stays true meanwhile so that widgets changed by the program don't write back. The
 * lambdas hold raw widget pointers, so read() must test the binding's guarded pointer before
 * calling them.
 */
#include "RecordBinder.h"

#include "shell/FailureMessage.h"
#include "shell/Prompter.h"

#include "platform/db/Error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QIntValidator>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace vesk {

RecordBinder::RecordBinder(db::DataSet* dataSet, QObject* parent) : QObject(parent), m_ds(dataSet)
{
    connect(m_ds, &db::DataSet::currentRowChanged, this, &RecordBinder::read);
    connect(m_ds, &db::DataSet::rowsReset, this, &RecordBinder::read);
    connect(m_ds, &db::DataSet::rowUpdated, this, &RecordBinder::read);
    connect(m_ds, &db::DataSet::stateChanged, this, [this](db::DataSet::State s) {
        // A cancelled edit shows the stored values again; an edit that begins
        // keeps what is being typed.
        if (s == db::DataSet::State::Browse || s == db::DataSet::State::Inactive)
            read();
    });
}

void RecordBinder::add(QWidget* widget, const QString& field, std::function<void(const QVariant&)> show)
{
    m_bindings << Binding{widget, field, std::move(show)};
    // Fills the new widget at once instead of waiting for a data set signal; the widgets bound
    // earlier are refreshed too.
    read();
}

void RecordBinder::read()
{
    m_reading = true;
    // Editing counts as having a record even when the set is empty. Without a record, or for a
    // field the set lacks, the widget is shown a null value.
    const bool has = m_ds->isActive() && (!m_ds->isEmpty() || m_ds->isEditing());
    for (const Binding& b : std::as_const(m_bindings)) {
        if (!b.widget)
            continue;
        const bool known = m_ds->fieldIndex(b.field) >= 0;
        b.show(has && known ? m_ds->value(b.field) : QVariant());
    }
    m_reading = false;
}

void RecordBinder::write(const QString& field, const QVariant& value)
{
    if (m_reading || !m_ds->isActive() || m_ds->fieldIndex(field) < 0)
        return;
    try {
        if (!m_ds->isEditing()) {
            if (m_ds->isEmpty()) {
                // The defaults go in after insert() and before setValue() below, so the user's
                // value wins when both concern the same field.
                m_ds->insert();
                if (initNewRow)
                    initNewRow(*m_ds);
            } else {
                m_ds->edit();
            }
        }
        m_ds->setValue(field, value);
        Q_EMIT changed(field);
    } catch (const db::Error& e) {
        ShowMessage(FailureMessage(e));
        // The widget still shows the refused input; this puts back what the record holds.
        read();
    }
}

void RecordBinder::bindText(QLineEdit* edit, const QString& field, int maxLength)
{
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    connect(edit, &QLineEdit::textEdited, this,
            [this, field](const QString& t) { write(field, t.isEmpty() ? QVariant() : QVariant(t)); });
    add(edit, field, [edit](const QVariant& v) { edit->setText(v.toString()); });
}

void RecordBinder::bindInteger(QLineEdit* edit, const QString& field)
{
    edit->setValidator(new QIntValidator(edit));
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& t) {
        bool ok = false;
        // Input that is not yet a number, such as "-", is written as null like an empty box; "12"
        // is written as 12.
        const int n = t.toInt(&ok);
        write(field, ok ? QVariant(n) : QVariant());
    });
    add(edit, field,
        [edit](const QVariant& v) { edit->setText(v.isNull() ? QString() : QString::number(v.toLongLong())); });
}

void RecordBinder::bindMemo(QPlainTextEdit* edit, const QString& field)
{
    // textChanged also fires on setPlainText(), so the m_reading test in write() is what keeps a
    // mere display from starting an edit.
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, field] {
        const QString t = edit->toPlainText();
        write(field, t.isEmpty() ? QVariant() : QVariant(t));
    });
    add(edit, field, [edit](const QVariant& v) {
        // setPlainText() resets the cursor and the undo history, so equal text is left alone.
        if (edit->toPlainText() != v.toString())
            edit->setPlainText(v.toString());
    });
}

void RecordBinder::bindDate(QDateEdit* edit, const QString& field)
{
    edit->setMinimumDate(QDate(1900, 1, 1));
    // Qt treats an empty special text as none, hence the space.
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    connect(edit, &QDateEdit::dateChanged, this,
            [this, edit, field](const QDate& d) { write(field, d == edit->minimumDate() ? QVariant() : QVariant(d)); });
    add(edit, field, [edit](const QVariant& v) {
        const QDate d = v.toDate();
        edit->setDate(d.isValid() ? d : edit->minimumDate());
    });
}

void RecordBinder::bindCheck(QCheckBox* box, const QString& field)
{
    connect(box, &QCheckBox::clicked, this, [this, field](bool on) { write(field, on); });
    add(box, field, [box](const QVariant& v) { box->setChecked(v.toBool()); });
}

void RecordBinder::bindChoice(QComboBox* box, const QString& field)
{
    connect(box, &QComboBox::activated, this, [this, box, field](int index) { write(field, box->itemData(index)); });
    // Null is tested first because toInt() would turn it into 0, which could match an item.
    add(box, field, [box](const QVariant& v) { box->setCurrentIndex(v.isNull() ? -1 : box->findData(v.toInt())); });
}

void RecordBinder::bindLabel(QLineEdit* edit, const QString& field, std::function<QString(const QVariant&)> format)
{
    edit->setReadOnly(true);
    add(edit, field, [edit, format](const QVariant& v) {
        edit->setText(format ? format(v) : (v.isNull() ? QString() : v.toString()));
    });
}

} // namespace vesk
