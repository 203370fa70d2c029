#pragma once
// The folders page of the configuration window: the folders of this
// workstation (settings named by its id) and the folder of generated
// documents (a column of the configuration row). No data set of its own:
// its values are written on OK and on a close, but not after "Annuler",
// which puts the stored values back and writes nothing.

#include "ConfigurationPage.h"

#include <QWidget>

#include <functional>

class QLineEdit;

namespace vesk {

namespace db {
class DataSet;
}
namespace grid {
class DbEdit;
}

class TfrmConfigFolders : public QWidget, public ConfigurationPage {
    Q_OBJECT
public:
    TfrmConfigFolders(db::DataSet* config, QString workstationId, QWidget* parent = nullptr);

    void OpenFrame() override {}
    void Post() override;
    void Cancel() override;
    void OnCloseQuery(bool& canClose) override;

    // Reads this workstation's folders into the edits.
    void ReadFolders();

    QLineEdit* eCatalogExports;
    grid::DbEdit* eDocuments;
    QLineEdit* eBackupFolder;
    QLineEdit* eUserDir;
    // The folder dialog: a folder chosen from the one given, empty when
    // abandoned.
    std::function<QString(QWidget* parent, const QString& start)> folderDialog;
    // The folder button beside an edit.
    void choose(QLineEdit* edit);

private:
    QString m_workstation;
    bool m_cancelled = false; // since "Annuler", nothing was typed
};

} // namespace vesk
