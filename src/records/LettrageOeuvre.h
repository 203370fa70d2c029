#pragma once
// The lettering dialog: a work's chain rows, each with buttons that give it
// a letter (those in use, and a few free ones) or clear it; every change is
// saved at once. "Terminé" and "Arrêter" close it with their results, the
// latter ending a run over a group's works.

#include "platform/db/Query.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace vesk {

namespace grid {
class DataGrid;
}

class TFLettrageOeuvre : public QDialog {
    Q_OBJECT
public:
    // filter: "idoeu=" followed by the work's id.
    TFLettrageOeuvre(db::Connection& connection, const QString& filter, QWidget* parent = nullptr);
    ~TFLettrageOeuvre() override;

    db::Query qOeuvre, qCopyrightAD;
    QLineEdit *ETitre, *ECode;
    grid::DataGrid* vCopyright;
    QPushButton *bClear, *bStop, *bDone;

    // The buttons of the "Actions" column (the first clears the letter).
    QStringList actionCaptions() const { return m_captions; }
    // A button of a row pressed.
    void pressAction(int row, int button);
    void clearAll();

    // The result of exec(): 1 "Terminé", 3 "Arrêter", 2 closed otherwise.
    int run();

private:
    void rebuildActions();
    db::Connection& m_conn;
    QStringList m_captions;
};

// Shows the dialog for a work, modal; its result as above.
int RunLettrageOeuvre(db::Connection& connection, int idoeu);

} // namespace vesk
