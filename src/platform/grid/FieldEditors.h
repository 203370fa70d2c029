#pragma once
// Editors of a record sheet, each bound to one field of a data set's current
// row: what they show follows the row (and a value set in code while it is
// edited); what the user types goes into the row through the edit cycle,
// putting the data set in edit state on the first change. A null value
// shows as an empty text, an unchecked box, no date or no choice. The data
// set is posted or cancelled by the sheet, never by an editor.
//
// One rule for a text box, whatever the editor: a box left empty, or
// holding nothing but blanks, stores null (a blank box says nothing, as the
// tables' texts hold null rather than spaces); any other text is stored as
// typed, its spaces kept. A text that does not read as the field's number
// or date is not written.

#include "GridColumn.h"

#include "platform/db/DataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

class QButtonGroup;

namespace vesk::grid {

// What a text box stores for the text typed: null for an empty or blank
// text, the text as typed otherwise.
QVariant storedText(const QString& typed);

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
    // A first change while the set has no row inserts one, given its first
    // values by init, rather than being refused.
    void insertWhenEmpty(std::function<void(db::DataSet&)> init = {});
    // A move of the data set's row is shown once, where a walk through the
    // set stops (at the next pass of the event loop), rather than at every
    // row passed: for an editor whose showing costs, as a look-up searching
    // its list while a grid scrolls or a program walks the rows. Changes of
    // the row itself still show at once.
    void showMovesWhereTheyStop() { m_deferMoves = true; }
    // Shows a move not yet shown now (asking an editor for its value does).
    void sync();

Q_SIGNALS:
    void editFailed(const QString& message);
    // A value the user gave went into the row.
    void written();

private:
    QPointer<db::DataSet> m_ds;
    QString m_field;
    Show m_show;
    bool m_writing = false;
    bool m_insert = false;
    bool m_deferMoves = false;
    bool m_movePending = false;
    std::function<void(db::DataSet&)> m_init;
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
    // A number outside [minimum, maximum] does not read (and is not written).
    void setRange(double minimum, double maximum)
    {
        m_min = minimum;
        m_max = maximum;
        m_ranged = true;
    }
    FieldBinding* binding() const { return m_binding; }
    // How a read-only editor shows the value, in place of its kind's text.
    void setDisplay(std::function<QString(const QVariant&)> show)
    {
        m_display = std::move(show);
        m_binding->read();
    }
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
    bool m_ranged = false;
    double m_min = 0, m_max = 0;
    std::function<QString(const QVariant&)> m_display;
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

// A date box; its lowest date (shown blank) stands for null.
class DbDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget* parent = nullptr);
    void bindField(db::DataSet* dataSet, const QString& field);
    FieldBinding* binding() const { return m_binding; }

Q_SIGNALS:
    void editFailed(const QString& message);

protected:
    void wheelEvent(QWheelEvent* e) override;

private:
    FieldBinding* m_binding;
    bool m_showing = false;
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
