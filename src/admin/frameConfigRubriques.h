#pragma once
// The SACEM headings page of the configuration window (table rubriques):
// the codes and names as the distributions give them, the description the
// user writes, and the names filled from the distributions imported.

#include "ConfigurationPage.h"

#include "platform/db/Query.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace vesk {

namespace grid {
class DataGrid;
}

class TfrmConfigRubriques : public QWidget, public ConfigurationPage {
    Q_OBJECT
public:
    // findRubriques fills the missing names from the distributions imported.
    TfrmConfigRubriques(db::Connection& connection, std::function<void()> findRubriques, QWidget* parent = nullptr);

    void OpenFrame() override;
    void Post() override;
    void Cancel() override;
    void OnCloseQuery(bool& canClose) override;

    // "Trouver auto.": fills the names, then reads the headings again.
    void AutofindRub();

    db::Query Trub;
    grid::DataGrid* gRub;
    QPushButton* bAutofind;

private:
    std::function<void()> m_findRubriques;
};

// The heading groups page: groups of headings (groupesrubriques), each
// heading in a group or not (rubsdugroupe), joined or taken out by the
// selection.
class TfrmConfigGroupesRubriquesSacem : public QWidget, public ConfigurationPage {
    Q_OBJECT
public:
    explicit TfrmConfigGroupesRubriquesSacem(db::Connection& connection, QWidget* parent = nullptr);

    void OpenFrame() override;
    void Post() override;
    void Cancel() override;
    void OnCloseQuery(bool& canClose) override;

    void NewGroup();
    void DeleteGroup();
    void AddToGroup();
    void RemoveFromGroup();

    db::Query TGroupesRubriques, qRubsDuGroupe;
    grid::DataGrid *gGroups, *gRubs;
    QPushButton *bNewGroup, *bDeleteGroup, *bAdd, *bRemove;

private:
    void followGroup();
    QVariant currentGroup() const;
    QList<int> selectedCodes(bool members) const;

    db::Connection& m_connection;
};

} // namespace vesk
