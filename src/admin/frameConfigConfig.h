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
    explicit TfrmConfigConfig(db::DataSet* config, QWidget* parent = nullptr);

    // The folder button of "Modèles de documents".
    void ChooseTemplatesFolder();

    grid::VerticalGrid* cxVerticalGrid1;
    // The folder dialog: a folder chosen from the one given, empty when
    // abandoned.
    std::function<QString(QWidget* parent, const QString& start)> folderDialog;

private:
    db::DataSet* m_config;
};

} // namespace vesk
