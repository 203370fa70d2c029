#pragma once
// The period selector analysis and check windows embed: a statement
// period, a range of SACEM distribution numbers or two dates, all ending in
// the range of dates the window reads.

#include "platform/db/Query.h"

#include <QDateTime>
#include <QWidget>

class QDateEdit;
class QGroupBox;
class QSpinBox;

namespace vesk {

namespace grid {
class LookupCombo;
}

class TfrmUtilPeriodSelector : public QWidget {
    Q_OBJECT
public:
    explicit TfrmUtilPeriodSelector(db::Connection& connection, QWidget* parent = nullptr);

    grid::LookupCombo* EPeriode;
    QSpinBox* ERepartMin;
    QSpinBox* ERepartMax;
    QDateEdit* EDateMin;
    QDateEdit* EDateMax;
    QGroupBox* lgSACEMDist;
    QGroupBox* lgDates;
    db::Query qPeriodes;

    // The start of the range; 1 January of year 100 when no lower bound.
    QDateTime datemin() const;
    // The end of the range; 31 December 9999 23:59:59.999 when no upper bound.
    QDateTime datemax() const;

    void EPeriodePropertiesChange();
    void ERepartMinPropertiesChange();
    void ERepartMaxPropertiesChange();
};

} // namespace vesk
