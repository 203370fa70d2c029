#pragma once
// The conditions page of the configuration window: named filters over the
// royalty lines (table dynconditions) and their clauses (dyncondfields),
// each clause's values edited as its field asks (a third party, a
// territory, a type of right, a tag, a date or a text), and the copy of a
// condition with its clauses. The server evaluates them
// (dynamiccondition_byid).

#include "ConfigurationPage.h"

#include "platform/db/MemTable.h"
#include "platform/db/Query.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace vesk {

namespace grid {
class DataGrid;
class DataNavigator;
class DbEdit;
} // namespace grid

class TfrmConfigDynConditions : public QWidget, public ConfigurationPage {
    Q_OBJECT
public:
    // thirdParties: the program's shared list of third parties (idthirdparty, nom).
    TfrmConfigDynConditions(db::Connection& connection, db::DataSet* thirdParties, QWidget* parent = nullptr);

    void OpenFrame() override;
    void Post() override;
    void Cancel() override;
    void OnCloseQuery(bool& canClose) override;
    void Refresh() {}

    // Copies the current condition with its clauses and makes the copy current.
    void DuplicateCondition();
    // The list a clause's value is picked from, by the clause's field and
    // operator; none where the value is typed.
    db::DataSet* valueList(int row, QString& keyField, QString& shownField);
    // What a clause's value cell shows (value1, value2 or nullvalue): the
    // name of the key it holds, or the value as typed. Never changes it.
    QString clauseText(int row, const char* field);
    // The key a value names in its list; a third party's must be a whole
    // number other than 0.
    QVariant clauseKey(int row, const char* field);
    // A clause's value, as typed in the row being edited.
    QVariant clauseValue(int row, const char* field) const;

    QString TableName = QStringLiteral("rights");
    QString PrimaryKey = QStringLiteral("idright");

    db::Query qConditions, qFields;
    db::MemTable vtFields, vtOperators;
    db::Query qTerritoires, qTypesOfRights, qTags;
    grid::DataGrid *gConditions, *gFields;
    grid::DataNavigator *navConditions, *navFields;
    grid::DbEdit* eName;
    QLabel* lKey;
    QPushButton* bDuplicate;

private:
    void updateFields();

    db::Connection& m_connection;
    db::DataSet* m_thirdParties;
};

} // namespace vesk
