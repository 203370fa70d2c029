#pragma once
// The general contracts as their list and sheet see them: the list's
// statement (the parties' names as linked, or as received when a party is
// not linked; the marks the list colours by), the copy of a contract
// without its code and received parties, the (de)activation of contracts,
// and the printed list.

#include "platform/report/Report.h"

#include <QList>
#include <QString>

#include <memory>

namespace vesk::db {
class Connection;
class DataSet;
} // namespace vesk::db

namespace vesk {

// Columns: idcg, code, datedebut, datedefin, isactive, cwr_agreementtype,
// lucednom, lucedipi, lucessnom, lucessipi, nomsprd, nomced, nomcess,
// shareperf, sharemech, idcountrygroup, wantsagreement, codeced, codecess,
// datedeb, datefin, and the marks codemissing (the society wants an
// agreement and the code is empty), cedunlinked and cessunlinked (no
// linked holder's name); ordered by nomced.
QString GeneralContractsListSql();

// A copy of the contract with a key of its own and without its code and
// the codes and names received for its parties; its key, -1 when the
// contract is not there.
int DuplicateGeneralContract(db::Connection& c, int idcg);
void MarkGeneralContractsActive(db::Connection& c, const QList<int>& ids, bool active);

// "LISTE DES CONTRATS GENERAUX", landscape A4, one line per row of the
// list's statement, every second line of a page on grey.
std::unique_ptr<report::Report> GeneralContractsReport(db::DataSet* contracts);

// The CWR agreement types and their descriptions.
const QList<QPair<QString, QString>>& CwrAgreementTypes();

} // namespace vesk
