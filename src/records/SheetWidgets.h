#pragma once
// Pieces the record sheets share: a navigator over a data set, editors
// bound to a field of a data set's current row, a group whose caption
// carries buttons, and the text of a failure shown to the user.

#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/i18n/ResourceString.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/core/Failure.h"
#include <exception>

#include <functional>
#include <memory>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

namespace vesk::grid {
class DataGrid;
}

namespace vesk {

// Shows a failure's text (FailureText) as an error, through the prompter.
void ShowFailure(const std::exception& e);

// Gives an object's text property (a label's or button's "text", a
// widget's "toolTip") from a translatable text, now and at every switch of
// the interface language.
void FollowText(QObject* object, const char* property, const i18n::ResourceString& text);

// Puts the captions a frame gives once its window is open (columns and rows
// built when the frame first reads its data) in the interface language.
void TranslateLateCaptions(QWidget* frame);

// The buttons of a data set: insert, delete, edit, post, cancel, refresh
// and the owner's own buttons, with the number of rows. A button's default
// action runs on the data set unless the owner's handler says it is done;
// a failure of the action is shown and the data set stays as it was.
class RecordNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { Insert = 6, Delete = 8, Edit = 9, Post = 10, Cancel = 11, Refresh = 12, Custom = 16 };

    explicit RecordNavigator(QWidget* parent = nullptr);

    void setDataSet(db::DataSet* dataSet);
    db::DataSet* dataSet() const { return m_ds; }
    // The standard buttons shown, in order; each with its hint, the
    // owner's or the standard one, following the interface language.
    void setButtons(const QList<int>& buttons, const QHash<int, const i18n::ResourceString*>& hints = {});
    // An owner's button: its number (16 for the first, 17 ...).
    int addCustomButton(const QString& hint, int imageIndex);
    // One whose hint follows the interface language.
    int addCustomButton(const i18n::ResourceString& hint, int imageIndex);
    QAbstractButton* button(int number) const;
    void setCountVisible(bool on);
    QString countText() const;

    // Presses a button as the user does.
    void click(int number);
    // The owner's handler of a press; setting done skips the default action.
    std::function<void(int button, bool& done)> onButton;

private:
    void refreshState();

    QPointer<db::DataSet> m_ds;
    QHBoxLayout* m_bar;
    QLabel* m_count;
    QHash<int, QToolButton*> m_buttons;
    // The hints of the buttons, by number.
    QHash<int, const i18n::ResourceString*> m_hints;
    int m_customs = 0;
    QList<QMetaObject::Connection> m_links;
};

// A tab frame of a record sheet: one query shown in a grid over a navigator.
// Subclasses set the statement, the columns and the buttons.
class ListFrame : public QWidget {
    Q_OBJECT
public:
    ListFrame(db::Connection& connection, QWidget* parent = nullptr);
    db::Query& query() { return *m_query; }
    grid::DataGrid* grid() const { return m_grid; }
    RecordNavigator* navigator() const { return m_nav; }
    // Opens the query on the work (or re-reads it when open).
    void openFor(int idoeu);
    // Builds the grid's columns: (field, caption, width) with an optional
    // lookup; hidden columns for the other fields.
    struct Column {
        Column(const QString& f, const QString& c, int w = 100, bool ro = false, bool v = true,
               db::DataSet* list = nullptr, const QString& key = {}, const QString& shown = {})
            : field(f), caption(c), width(w), readOnly(ro), visible(v), lookup(list), lookupKey(key), lookupField(shown)
        {}
        QString field, caption;
        int width;
        bool readOnly;
        bool visible;
        db::DataSet* lookup;
        QString lookupKey, lookupField;
    };
    void setColumns(const QList<Column>& columns);
    bool columnsSet() const { return m_columnsSet; }

protected:
    db::Connection& m_conn;
    std::unique_ptr<db::Query> m_query;
    grid::DataGrid* m_grid;
    RecordNavigator* m_nav;
    bool m_columnsSet = false;
};

// A titled group whose caption line carries buttons.
class CaptionGroup : public QWidget {
    Q_OBJECT
public:
    explicit CaptionGroup(const QString& caption, QWidget* parent = nullptr);
    QToolButton* addCaptionButton(const QString& hint, int imageIndex);
    QToolButton* addCaptionButton(const i18n::ResourceString& hint, int imageIndex);
    QVBoxLayout* content() const { return m_content; }
    QLabel* captionLabel() const { return m_caption; }

private:
    QLabel* m_caption;
    QHBoxLayout* m_captionBar;
    QVBoxLayout* m_content;
};

} // namespace vesk
