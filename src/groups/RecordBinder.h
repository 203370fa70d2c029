#pragma once
// Editors of one record: each shows a field of the current row of a data
// set and writes what the user types back through its edit cycle (the
// first change puts the set in edit state, or in insert state when it has
// no row). Nothing is posted here: the owner posts.

#include "platform/db/DataSet.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace vesk {

class RecordBinder : public QObject {
    Q_OBJECT
public:
    explicit RecordBinder(db::DataSet* dataSet, QObject* parent = nullptr);

    void bindText(QLineEdit* edit, const QString& field, int maxLength = 0);
    // Digits only; an empty box is a null value.
    void bindInteger(QLineEdit* edit, const QString& field);
    void bindMemo(QPlainTextEdit* edit, const QString& field);
    // The box's lowest date stands for a null value (shown blank).
    void bindDate(QDateEdit* edit, const QString& field);
    void bindCheck(QCheckBox* box, const QString& field);
    // The items' data are the values; a value no item has shows no item.
    void bindChoice(QComboBox* box, const QString& field);
    // Shown, never written.
    void bindLabel(QLineEdit* edit, const QString& field, std::function<QString(const QVariant&)> format = {});

    // The values a new row takes before the user's first value.
    std::function<void(db::DataSet&)> initNewRow;

    // Shows the current row's values again.
    void read();

Q_SIGNALS:
    // A value was written to the record (the record is being edited).
    void changed(const QString& field);

private:
    struct Binding {
        QPointer<QWidget> widget;
        QString field;
        std::function<void(const QVariant&)> show;
    };
    void add(QWidget* widget, const QString& field, std::function<void(const QVariant&)> show);
    void write(const QString& field, const QVariant& value);

    db::DataSet* m_ds;
    QList<Binding> m_bindings;
    bool m_reading = false;
};

} // namespace vesk
