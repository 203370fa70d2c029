#pragma once
// The companies page of the configuration window: the publisher's own
// companies (table societes) in a list beside the editors of the chosen
// one, with the pictures heading and footing its documents, and the
// dynamic group of a company's works made on request.

#include "ConfigurationPage.h"

#include "platform/db/Query.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;

namespace vesk {

namespace grid {
class DataGrid;
class DataNavigator;
class DbEdit;
class FieldBinding;
} // namespace grid
namespace kit {
class Form;
}

// A picture field shown 60 pixels high; Backspace clears it, the button
// beside it reads a file.
class TConfigPictureRow : public QWidget {
    Q_OBJECT
public:
    TConfigPictureRow(db::DataSet* dataSet, const QString& field, QWidget* parent = nullptr);
    // Puts the picture of a file into the field, as its format's bytes; a
    // file that does not read as a picture raises and the field is kept.
    void loadFile(const QString& path);
    void clear();

    QLabel* picture;
    QToolButton* browse;
    grid::FieldBinding* binding;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// What the page asks of the program.
struct CompaniesServices {
    std::function<void()> companiesChanged; // re-reads the shared list of companies
    std::function<void()> groupsChanged;    // re-reads the shared list of work groups
};

class TfrmConfigCompanies : public QWidget, public ConfigurationPage {
    Q_OBJECT
public:
    TfrmConfigCompanies(db::Connection& connection, CompaniesServices services, QWidget* parent = nullptr);
    ~TfrmConfigCompanies() override;

    void OpenFrame() override;
    void Post() override;
    void Cancel() override;
    void OnCloseQuery(bool& canClose) override;

    // A new company at the end of the list, its name box focused.
    void InsertCompany();
    // The dynamic group of the current company's works.
    void CreateGroup();

    db::Query qSocietes;
    grid::DataGrid* gSocietes;
    grid::DataNavigator* navSocietes;
    int groupButton = -1; // the navigator's number of the group button
    std::unique_ptr<kit::Form> form;
    TConfigPictureRow* imgTop;
    TConfigPictureRow* imgBottom;
    grid::DbEdit* invoicesFolder;
    grid::DbEdit* quotesFolder;

private:
    void chooseFolder(grid::DbEdit* row);
    void changed();
    db::Connection& m_connection;
    CompaniesServices m_services;
};

} // namespace vesk
