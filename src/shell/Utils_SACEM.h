#pragma once
// SACEM distribution numbers: one number per quarter, 501 being the first
// quarter of 1983.

#include "platform/core/DelphiDate.h"

#include <QDate>
#include <QString>

namespace vesk {

// The year of a distribution number; 0 below 501.
int RepartToYear(int n);
// "Q<quarter>/<year>"; "Ant." up to 149, "Pre 1983" below 501.
QString RepartLabel(int n);
// First and last day of the number's quarter; the zero date (30 December
// 1899) below 150. Numbers from 150 to 500 count quarters back from 1983.
QDate repartsacemtodate(int n);
QDate RepartEndDate(int n);

// The zero date of the program's dates (day 0, DelphiDate.h).
inline QDate ZeroDate()
{
    return DelphiEpoch();
}

} // namespace vesk
