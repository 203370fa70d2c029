#pragma once
// How a grid shows one field: caption, hint, width, alignment, display
// format and whether it may be edited. The caller describes its columns;
// the grid never guesses more than the alignment of numbers.

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace vesk::db {
class DataSet;
}

namespace vesk::grid {

struct DisplayFormat {
    enum class Kind {
        Default, // numbers in the locale, dates dd/MM/yyyy, texts as they are
        Integer,
        Number,   // fixed decimals
        Currency, // fixed decimals and the locale's currency symbol
        Percent,  // the value itself followed by " %" ("12,50 %")
        Date,
        DateTime,
        Time,
    };
    Kind kind = Kind::Default;
    int decimals = 2;

    static DisplayFormat number(int decimals) { return {Kind::Number, decimals}; }
    static DisplayFormat currency(int decimals = 2) { return {Kind::Currency, decimals}; }
    static DisplayFormat percent(int decimals = 2) { return {Kind::Percent, decimals}; }
    static DisplayFormat date() { return {Kind::Date, 0}; }
    static DisplayFormat dateTime() { return {Kind::DateTime, 0}; }
};

// The text a cell shows for a value; a null value shows nothing.
QString formatValue(const QVariant& value, const DisplayFormat& format, const QLocale& locale = QLocale());
// Numbers of every width, floating-point values and money.
bool isNumeric(const QVariant& value);
bool isNumericType(QMetaType type);

// A drop-down editor fed by a data set: the cell holds the key, the list
// shows the list fields, the cell shows the first of them.
struct LookupSpec {
    db::DataSet* dataSet = nullptr;
    QString keyField;
    QStringList listFields;
    bool isSet() const { return dataSet != nullptr; }
};
// The row of a lookup list whose key field holds `key`, -1 when none.
int lookupRowOf(db::DataSet* list, const QString& keyField, const QVariant& key);
// The text of the first list field in the row whose key is `key`.
QString lookupDisplayText(const LookupSpec& lookup, const QVariant& key);

struct GridColumn {
    QString field;   // name of the data set field
    QString caption; // empty: the field name
    QString hint;    // header tooltip
    int width = 100;
    bool visible = true;
    Qt::Alignment alignment = {}; // none: numbers right, the rest left
    DisplayFormat format;
    bool readOnly = false;
    LookupSpec lookup;
    // Texts offered by a drop-down editor that also takes any other text.
    QStringList pickList = {};
    // The rows (of the data set) where the column may be edited, and, for a
    // Boolean column, those whose check box shows; unset: every row.
    std::function<bool(int row)> editableAt = {};
    std::function<bool(int row)> checkBoxAt = {};
    // A column of buttons, one in every data row (its field need not be one
    // of the data set's): the button's text and what a click on it does,
    // given the row of the data set.
    QString buttonText = {};
    std::function<void(int row)> onButton = {};
    bool isButton() const { return bool(onButton); }
    // The cell is edited with the field editors of FieldEditors.h, bound to
    // the field of the data set's current row: one rule for a blank box
    // (null), a text that does not read as the field's kind not written.
    bool boundEditor = false;

    QString shownCaption() const { return caption.isEmpty() ? field : caption; }
};

// A column of a field with its caption and width, not editable: what most
// list grids show.
inline GridColumn ReadOnlyColumn(const QString& field, const QString& caption, int width)
{
    GridColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    c.readOnly = true;
    return c;
}

} // namespace vesk::grid
