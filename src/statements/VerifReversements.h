#pragma once
// The payout check of one work: the statements of that work alone for a
// period, computed on the main connection, then the report that sets each
// amount collected beside the shares paid out of it. Only the amounts whose
// difference exceeds the threshold are listed, unless all are asked for.
// The window closes once the report is shown.

#include "platform/db/Query.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;

namespace vesk {

class TfrmUtilPeriodSelector;

class TFVerifReversements : public QDialog {
    Q_OBJECT
public:
    TFVerifReversements(QWidget* owner, int Aidoeu);

    int idoeu;
    TfrmUtilPeriodSelector* frmPeriod;
    QDoubleSpinBox* EVerifsSeuil;
    QCheckBox* ckAlsoCheckNonErrors;
    QPushButton* BVisualiser;
    // The detail the report is printed from (the last check's).
    db::Query qVerifsDetail;

    // Computes the work's statements, shows the report, closes; a failure
    // keeps the window open. False after a failure.
    bool BVisualiserClick();

protected:
    void closeEvent(QCloseEvent* e) override;
};

} // namespace vesk
