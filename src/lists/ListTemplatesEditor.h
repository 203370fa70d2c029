#pragma once
// The editor of the list templates of one list kind: templates created,
// renamed and deleted, and the fields each one shows ticked. Every change is
// written at once; a list picks it up at its next setup.

#include "frameSmartList.h"

#include "platform/db/Query.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace vesk {

namespace grid {
class DataGrid;
}

class TFListTemplatesEditor : public QWidget {
    Q_OBJECT
public:
    TFListTemplatesEditor(QWidget* owner, db::Connection& pgCnx, const QString& AMainTable,
                          const QString& AMainTableNiceName, const QString& AVirtualTableName,
                          TSLTableCreatorCallback ASLTableCreatorCallback, int ACurrentTemplateId, bool ShowList);

    db::Query qListTemplates;
    grid::DataGrid* vTemplates;
    QTableWidget* vFields; // Field name, Present; the key's row cannot change
    QWidget* liTemplatesList;

    // The navigator of the templates.
    void InsertTemplate();
    // Asks first; only Yes deletes.
    void DeleteTemplate();
    void PostTemplate();
    void CancelTemplate();
    void RefreshTemplates();
    void MoveToTemplate(int idlisttemplate);
    // Ticks or unticks a field of the current template (writes at once).
    void SetPresent(const QString& fieldname, bool present);
    bool IsPresent(const QString& fieldname) const;
    int CurrentTemplateId() const;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void FillFields();
    void TemplateMoved();
    int rowOf(const QString& fieldname) const;

    QString maintable, virtualtablename, primarykey;
    TSLTableCreatorCallback SLTableCreatorCallback;
    bool CanUpdateLTFields = false;
    bool m_showList;
    QString m_caption;
};

} // namespace vesk
