/*
 * Writes payments, either a single one or a batch taken from the estimate's rows. Both ways check
 * the date within the period before touching the database, then fill the same INSERT through one
 * binder. The batch shares one prepared query and one transaction, and turns whatever goes wrong
 * into a Failure that carries a holder's name.
 */
#include "StatementPayments.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace vesk::statements {

namespace {

const char* const kInsertPayment =
    "INSERT INTO payments (idad, idsociete, paymentdate, dateinperiod, description, amount, devise) "
    "VALUES (:idad, :idsociete, :date, :dateinperiod, :description, :amount, :devise) ";

// Sets all seven parameters on each call, so a query reused for several rows keeps nothing from
// the row before. A blank currency and an invalid payment date go in as typed nulls.
void bind(db::Query& q, int idad, int idsoc, const PaymentDetails& d, double amount, const QString& devise)
{
    q.setParam(u"devise", devise.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(devise));
    q.setParam(u"idad", idad);
    q.setParam(u"idsociete", idsoc);
    q.setParam(u"date", d.paymentdate.isValid() ? QVariant(d.paymentdate) : QVariant(QMetaType(QMetaType::QDate)));
    q.setParam(u"dateinperiod", d.dateinperiod);
    q.setParam(u"description", d.description);
    q.setParam(u"amount", amount);
}

// A column the rows lack reads as an empty value; for the two ticks in PayAll that means false, so
// the row is skipped.
QVariant field(const db::DataSet& rows, int row, const char* name)
{
    const int f = rows.fieldIndex(QLatin1String(name));
    return f < 0 ? QVariant() : rows.valueAt(row, f);
}

} // namespace

QDate ProposedDateInPeriod(QDate datemax)
{
    return datemax.addDays(1);
}

// A text is read as day/month/year: "31/12/2024" passes, "2024-12-31" given as text is refused.
QString PaymentDateError(const QVariant& dateinperiod)
{
    QDate d = dateinperiod.toDate();
    if (dateinperiod.typeId() == QMetaType::QString)
        d = QDate::fromString(dateinperiod.toString().trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (dateinperiod.isNull() || !d.isValid())
        return QStringLiteral("Vous devez indiquer une date pour le règlement");
    return {};
}

void InsertPayment(db::Connection& connection, int idad, int idsoc, const PaymentDetails& details, double amount,
                   const QString& devise)
{
    if (const QString e = PaymentDateError(details.dateinperiod); !e.isEmpty())
        throw Failure(e);
    db::Query q(connection, QString::fromLatin1(kInsertPayment));
    bind(q, idad, idsoc, details, amount, devise);
    q.exec();
}

int PayAll(db::Connection& connection, const db::DataSet& rows, const QList<int>& shownRows,
           const PaymentDetails& details)
{
    // Checked outside the try, so this message reaches the caller without the holder text added
    // below.
    if (const QString e = PaymentDateError(details.dateinperiod); !e.isEmpty())
        throw Failure(e);
    db::Query q(connection, QString::fromLatin1(kInsertPayment));
    // Declared before the try so that the handler can still name the row being written; empty if
    // the failure comes before the first payment.
    QString holder;
    int written = 0;
    try {
        db::TransactionGuard transaction(connection);
        for (int r : shownRows) {
            if (!field(rows, r, "Valider").toBool() || !field(rows, r, "WePay").toBool())
                continue;
            holder = field(rows, r, "nomad").toString();
            bind(q, field(rows, r, "idad").toInt(), field(rows, r, "idsoc").toInt(), details,
                 field(rows, r, "PayAmount").toDouble(), field(rows, r, "devise").toString());
            q.exec();
            ++written;
        }
        transaction.commit();
    } catch (...) {
        throw Failure(
            QStringLiteral("Erreur pendant la création des paiements (acteur=%1), aucun n'a été enregistré : %2")
                .arg(holder, FailureText()));
    }
    return written;
}

} // namespace vesk::statements
