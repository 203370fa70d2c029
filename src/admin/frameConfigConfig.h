#pragma once
// The general page of the configuration window: the configuration row in a
// property grid under the categories "Statements", "Statement messages",
// "Cotisations françaises", "Divers" and "Dossiers". The window posts and
// cancels the row itself; the page has no steps of its own.

#include <QWidget>

#include <functional>

namespace vesk {

namespace db {
class DataSet;
}
namespace grid {
class VerticalGrid;
}

class TfrmConfigConfig : public QWidget {
    Q_OBJECT
public:
    // chooseFolder asks for a folder starting at the one given (empty when
    // abandoned); unset, the folder dialog.
    TfrmConfigConfig(db::DataSet* config, std::function<QString(QWidget*, const QString&)> chooseFolder,
                     QWidget* parent = nullptr);

    // The folder button of "Modèles de documents".
    void ChooseTemplatesFolder();

    grid::VerticalGrid* cxVerticalGrid1;

private:
    db::DataSet* m_config;
    std::function<QString(QWidget*, const QString&)> m_chooseFolder;
};

} // namespace vesk
