#pragma once
// The record of one disc: its identity, the check of its lines, and the
// works linked to it (read once the tab is chosen; the number of
// occurrences is editable, a work is added by its code).

#include "platform/db/Query.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vesk {
namespace grid {
class DataGrid;
}

class TFFicheSupport : public QWidget {
    Q_OBJECT
public:
    TFFicheSupport(db::Connection& connection, int idDisque, QWidget* parent = nullptr);

    db::Query qDisque, qLiens;
    QTabWidget* PageControl;
    QPushButton *BEnregistrer, *BAnnuler, *BVerifier, *BAjouter;
    QLineEdit *ERepartDe, *ERepartA;
    grid::DataGrid* gLiens;
    QComboBox* ELCBcocv;

    void BEnregistrerClick();
    void BAnnulerClick();
    void BVerifierClick();
    void BAjouterClick();
    // Opens the links of the disc (when their tab is chosen).
    void OuvrirLiens();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateButtons();
    void fillCodes();
    db::Connection& m_conn;
    int m_id;
};

} // namespace vesk
