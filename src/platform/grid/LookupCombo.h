#pragma once
// A combo box fed by a data set: it holds the value of the key field of the
// chosen row and lists the list fields (the first one is what the box shows).
// A null value shows blank. The mouse wheel never changes the value.
// Bound to a field of another data set (through the editors' field binding
// of FieldEditors.h), it shows that field's value of the current row and
// writes the choice back through the edit cycle. A key the list lacks shows
// blank and stays in the row. A walk through the bound data set (a grid
// scrolling, a program going through the rows) is shown once, where it
// stops, rather than searching the list at every row; asking the box for
// its key or text shows it at once.
// An editable bound box follows the editors' rule for a text: a text left
// empty or blank chooses nothing (null), a text naming an entry of the list
// chooses it, any other text is not written and the stored choice shows
// again (when Enter is pressed or the box loses the focus).

#include "FieldEditors.h"

#include "platform/db/DataSet.h"

#include <QComboBox>
#include <QPointer>

namespace vesk::grid {

class DataSetModel;

class LookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit LookupCombo(QWidget* parent = nullptr);

    void setSource(db::DataSet* list, const QString& keyField, const QStringList& listFields);
    db::DataSet* source() const { return m_list; }
    void setHeaderVisible(bool on); // the list's column captions, when it has several columns
    void setDropDownRows(int rows) { setMaxVisibleItems(rows); }
    void setDropDownWidth(int pixels) { m_dropWidth = pixels; }

    QVariant keyValue() const;
    void setKeyValue(const QVariant& key); // a key the list lacks shows blank
    QString shownText() const;             // what the box shows

    // Binding to a field of the current row of a data set.
    void bindField(db::DataSet* dataSet, const QString& field);
    FieldBinding* binding() const { return m_binding; }

    void showPopup() override;

Q_SIGNALS:
    void keyValueChanged(const QVariant& key);
    void editFailed(const QString& message); // the bound data set refused the value

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QVariant chosenKey() const; // the key of the entry shown, a move not yet shown aside
    void choose(const QVariant& key);
    void commitTypedText();

    QPointer<db::DataSet> m_list;
    DataSetModel* m_model = nullptr;
    QString m_keyField;
    int m_dropWidth = 0;
    bool m_header = false;

    FieldBinding* m_binding;
    bool m_showing = false;
    bool m_listChanging = false; // the list is being read again
};

} // namespace vesk::grid
