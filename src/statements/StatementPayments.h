#pragma once
// Payments to rights holders (table payments): one for a holder, or one
// for every statement of the estimate that is both handled and paid now,
// among the rows the grid shows, in one transaction.

#include "platform/core/Failure.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

namespace vesk::db {
class Connection;
class DataSet;
} // namespace vesk::db

namespace vesk::statements {

struct PaymentDetails {
    QDate paymentdate;  // "Date de règlement"; invalid: stored empty
    QDate dateinperiod; // "Date dans la période"; required
    QString description;
};

// The date within the period a payment is proposed with: the day after the
// period's end (so that the next period's estimate counts it).
QDate ProposedDateInPeriod(QDate datemax);

// The message of a "Date dans la période" that is empty or not a date;
// empty when the date is good.
QString PaymentDateError(const QVariant& dateinperiod);

// One payment, in the statement's currency `devise` (empty: the
// configuration's). Raises the connection's error; raises a Failure without
// a date within the period.
void InsertPayment(db::Connection& connection, int idad, int idsoc, const PaymentDetails& details, double amount,
                   const QString& devise = {});

// A payment of its PayAmount for every row among `shownRows` that is both
// ticked (Valider) and paid now (WePay), in its row's currency (devise), in
// one transaction; the number written. On a failure nothing is written and
// the Failure names the holder whose payment failed.
int PayAll(db::Connection& connection, const db::DataSet& rows, const QList<int>& shownRows,
           const PaymentDetails& details);

} // namespace vesk::statements
