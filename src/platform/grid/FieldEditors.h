#pragma once
// Editors of a record sheet, each bound to one field of a data set's current
// row: what they show follows the row (and a value set in code while it is
// edited); what the user types goes into the row through the edit cycle,
// putting the data set in edit state on the first change. A null value
// shows as an empty text, an unchecked box or no choice. The data set is
// posted or cancelled by the sheet, never by an editor.

#include "GridColumn.h"

#include "platform/db/DataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

class QButtonGroup;

namespace vesk::grid {

// The link between one editor and its field; editors own one.
class FieldBinding : public QObject {
    Q_OBJECT
public:
    using Show = std::function<void(const QVariant& value)>;
    FieldBinding(QObject* parent, Show show);

    void bind(db::DataSet* dataSet, const QString& field);
    db::DataSet* dataSet() const { return m_ds; }
    const QString& field() const { return m_field; }
    QVariant value() const;
    // Shows the field's value again.
    void read();
    // Puts the row in edit state when it is not and sets the field; false
    // (and editFailed) when the data set refuses.
    bool write(const QVariant& value);

Q_SIGNALS:
    void editFailed(const QString& message);

private:
    QPointer<db::DataSet> m_ds;
    QString m_field;
    Show m_show;
    bool m_writing = false;
};

// A one-line editor of a text, a whole number, a number or a date. An
// empty text is null; a text that does not read as the field's kind is not
// written, and the stored value comes back when the editor loses the focus.
class DbEdit : public QLineEdit {
    Q_OBJECT
public:
    enum class Kind { Text, Integer, Number, Date };
    explicit DbEdit(QWidget* parent = nullptr);

    void bindField(db::DataSet* dataSet, const QString& field, Kind kind = Kind::Text);
    void setDecimals(int decimals)
    {
        m_decimals = decimals;
        m_binding->read();
    }
    FieldBinding* binding() const { return m_binding; }
    // Reads a text as the editor's kind; invalid when it does not read.
    QVariant parse(const QString& text) const;
    QString format(const QVariant& value) const;

Q_SIGNALS:
    void editFailed(const QString& message);

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    FieldBinding* m_binding;
    Kind m_kind = Kind::Text;
    int m_decimals = 2;
};

class DbMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DbMemo(QWidget* parent = nullptr);
    void bindField(db::DataSet* dataSet, const QString& field);
    FieldBinding* binding() const { return m_binding; }

Q_SIGNALS:
    void editFailed(const QString& message);

private:
    FieldBinding* m_binding;
    bool m_showing = false;
};

class DbCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DbCheckBox(const QString& text, QWidget* parent = nullptr);
    void bindField(db::DataSet* dataSet, const QString& field);
    FieldBinding* binding() const { return m_binding; }

Q_SIGNALS:
    void editFailed(const QString& message);

private:
    FieldBinding* m_binding;
};

// A drop-down of fixed items, each a value and its text. When editable,
// a text the user types that reads as a whole number is taken as the value.
class DbComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DbComboBox(QWidget* parent = nullptr);
    void addValue(const QVariant& value, const QString& text);
    void bindField(db::DataSet* dataSet, const QString& field);
    FieldBinding* binding() const { return m_binding; }

Q_SIGNALS:
    void editFailed(const QString& message);

protected:
    void wheelEvent(QWheelEvent* e) override;

private:
    void show(const QVariant& value);
    FieldBinding* m_binding;
    bool m_showing = false;
};

// Radio buttons, each a value; the group's title is its caption.
class DbRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit DbRadioGroup(const QString& title, QWidget* parent = nullptr);
    void addValue(const QVariant& value, const QString& text);
    void bindField(db::DataSet* dataSet, const QString& field);
    FieldBinding* binding() const { return m_binding; }
    QAbstractButton* button(int index) const;

Q_SIGNALS:
    void editFailed(const QString& message);

private:
    FieldBinding* m_binding;
    QButtonGroup* m_group;
    QList<QVariant> m_values;
};

} // namespace vesk::grid
