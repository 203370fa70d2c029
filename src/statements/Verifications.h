#pragma once
// The checks of the work tables zdroits and zquoteparts as the last
// computation left them: whether each amount collected was shared out in
// full. The global check lists the works whose amounts are not, beyond a
// threshold (optionally per import); the detail lists, for one work or
// all, each share of the faulty amounts beside the amount. From the check
// the user makes groups of works, exports the list and moves the payment
// date of the faulty royalty lines.
//
// An amount's paid-out total is arrondis4 of the sum of its shares
// (selectedqp / 100 x montant x baseredevance / 100), an empty share
// counting as 0 and an empty base as 100 %; its difference is that total
// minus the amount.

#include "platform/db/Query.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

namespace vesk::statements {

// The works to check: all, one company's, one group's.
struct WorksScope {
    enum class Kind { All, Company, Group };
    Kind kind = Kind::All;
    int id = 0; // the company or the group
};

// The global check ("qVerifsGlobal"): per work, account code, authors and
// account name (and import when detailed), the amounts whose difference
// exceeds the threshold: their summed difference (montanterreur) and the
// least and greatest percentage shared out (minpcterr, maxpcterr).
QString VerifsGlobalSql();
void OpenVerifsGlobal(db::Query& query, double threshold, bool byImport, const WorksScope& scope);

// The detail ("qVerifsDetail"): one line per share of each amount whose
// difference exceeds the threshold (every amount when `threshold` is
// empty), of one work or of every work.
QString VerifsDetailSql();
void OpenVerifsDetail(db::Query& query, const QVariant& threshold, const QVariant& idoeu);

// The default threshold of the checks.
constexpr double kDefaultThreshold = 0.01;

// Writes the global check as a workbook: its title on the first row, the
// headings on the third, one row per work from the fourth. Raises on a
// file that cannot be written.
void ExportVerifications(const db::DataSet& verifs, const QString& periodSubtitle, const QString& fileName);
// "Verifs <subtitle>.xlsx", made safe for a file name.
QString VerificationsFileName(const QString& periodSubtitle);

// A group of the works given (each once), in one transaction; its key.
int CreateGroupOfWorks(db::Connection& connection, const QString& name, const QList<int>& idoeus);

// The royalty lines of a work whose amounts are faulty beyond the default
// threshold (the detail's idright).
QList<int> FaultyRightsOfWork(db::Connection& connection, int idoeu);
// Moves the payment date of the royalty lines to `date`, keeping their
// first payment date in date_paid_initial; one statement. Returns the
// number of lines moved.
qint64 ShiftRightsDate(db::Connection& connection, const QList<int>& idrights, QDate date);

} // namespace vesk::statements
