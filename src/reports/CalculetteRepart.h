#pragma once
// The distribution-number calculator: the quarter a SACEM distribution
// number stands for, with its first and last days.

#include <QWidget>

class QDateEdit;
class QLineEdit;
class QSpinBox;

namespace vesk {

class TFCalcRepart : public QWidget {
    Q_OBJECT
public:
    explicit TFCalcRepart(QWidget* parent = nullptr);

    QSpinBox* ERepart;   // "N° de répartition", 100 to 999
    QLineEdit* EPeriode; // its label
    QDateEdit* EDateDeb; // first day of its quarter (the zero date when none)
    QDateEdit* EDateFin; // last day

public Q_SLOTS:
    void ERepartPropertiesChange();
};

} // namespace vesk
