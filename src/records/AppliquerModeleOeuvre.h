#pragma once
// The window that applies a model work to a group: the model's general
// fields, share chain and rates for review, the group and the three modes,
// and "Démarrer" with its progress. Stays open for other runs.
#include "ApplyModelWork.h"

#include "platform/db/Query.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vesk {

namespace grid {
class DataGrid;
class LookupCombo;
class VerticalGrid;
} // namespace grid

class TFAppliquerModeleOeuvre : public QWidget {
    Q_OBJECT
public:
    TFAppliquerModeleOeuvre(db::Connection& connection, QWidget* owner, int idModel);
    ~TFAppliquerModeleOeuvre() override;

    int Model;
    db::Query qOeuSrc, qCopyright, qRoyalties, qGroupes;

    QLabel* lModel;
    grid::VerticalGrid* vgGeneralites;
    grid::DataGrid* gCopyright;
    grid::DataGrid* gRoyalties;
    grid::LookupCombo* cbGroupe;
    QComboBox* cbgeneralites;
    QComboBox* cbCopyright;
    QComboBox* cbRoyalties;
    QPushButton* bDemarrer;
    QProgressBar* pbProgress;

    worktools::ModelModes Modes() const;
    void DemarrerClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_running = false; // the window stays while a run goes on
    db::Connection& m_connection;
};

} // namespace vesk
