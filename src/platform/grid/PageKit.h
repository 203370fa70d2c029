#pragma once
// The page kit: what a page over a table is built with. A titled group of
// captioned editors bound to fields of one data set (the editors and their
// one rule for a blank box are in FieldEditors.h), grid columns described
// in one line, an editable grid and its button bar. Every editor and grid
// reports a value its data set refused through the program's reporter.

#include "DataNavigator.h"
#include "FieldEditors.h"
#include "GridColumn.h"
#include "LookupCombo.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QList>

#include <functional>

namespace vesk::grid {
class DataGrid;
} // namespace vesk::grid

namespace vesk::kit {

// Where refused values go; the program sets it once (the shell shows them
// as errors). Unset, they are only logged.
void setEditFailureReporter(std::function<void(const QString& message)> report);
void showEditError(const QString& message);

template<typename Editor> Editor* reporting(Editor* e)
{
    QObject::connect(e, &Editor::editFailed, e, &showEditError);
    return e;
}

grid::DbEdit* edit(QObject* owner, QWidget* parent, db::DataSet* ds, const char* field,
                   grid::DbEdit::Kind kind = grid::DbEdit::Kind::Text);

// A group box (or a plain box without a title) of captioned editors.
class Form {
public:
    Form(QObject* owner, QWidget* parent, const QString& title, db::DataSet* ds);

    grid::DbEdit* text(const char* caption, const char* field);
    grid::DbEdit* integer(const char* caption, const char* field);
    grid::DbEdit* number(const char* caption, const char* field, int decimals = 2);
    grid::DbEdit* date(const char* caption, const char* field);
    // A date box with its calendar.
    grid::DbDateEdit* dateBox(const char* caption, const char* field);
    // A number shown with two decimals and a "%" after it.
    grid::DbEdit* percent(const char* caption, const char* field);
    grid::DbMemo* memo(const char* caption, const char* field);
    grid::DbCheckBox* check(const char* caption, const char* field);
    grid::DbComboBox* combo(const char* caption, const char* field);
    grid::LookupCombo* lookup(const char* caption, const char* field, db::DataSet* list, const char* key,
                              const QStringList& shown);
    QLabel* note(const QString& text);
    // A widget placed beside an editor of the form.
    void attach(QWidget* editor, QWidget* beside);
    QLabel* captionOf(QWidget* editor) const;
    // Shows or hides an editor with its caption.
    void setRowVisible(QWidget* editor, bool on);

    QGroupBox* box;
    QFormLayout* form;

private:
    QWidget* row(const char* caption, QWidget* editor);
    QObject* m_owner;
    db::DataSet* m_ds;
};

grid::GridColumn column(const QString& field, const QString& caption, int width = 100);
grid::GridColumn percentColumn(const QString& field, const QString& caption, int width = 70);
grid::GridColumn lookupColumn(const QString& field, const QString& caption, db::DataSet* list, const QString& key,
                              const QStringList& shown, int width = 150);
grid::GridColumn hidden(const QString& field);

// An editable grid whose refused edits are shown.
grid::DataGrid* editableGrid(QWidget* parent, db::DataSet* ds, std::vector<grid::GridColumn> columns);
// The button bar of an editable grid (by default insert, delete, post,
// cancel and refresh) with the shared glyphs; its failures are shown.
grid::DataNavigator* navigator(QWidget* parent, db::DataSet* ds,
                               const QList<int>& buttons = {grid::DataNavigator::Insert, grid::DataNavigator::Delete,
                                                            grid::DataNavigator::Post, grid::DataNavigator::Cancel,
                                                            grid::DataNavigator::Refresh});

} // namespace vesk::kit
