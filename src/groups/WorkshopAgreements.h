#pragma once
// General agreements for the sub-publishers of a group's works, without the
// window: the controlled publishers of the works with the agreements in
// which each is the assigning party, the association of one agreement per
// publisher with the controlled sub-publisher rows of its chains, and the
// detaching of every agreement from the works' rows.

#include "Workshop.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace vesk {

namespace frameAtelierAssociationDeContrats {
VESK_DECLARE_RESOURCESTRING(Ask_ClearPROAgreements);
VESK_DECLARE_RESOURCESTRING(Msg_AssociationCancelled);
VESK_DECLARE_RESOURCESTRING(Title_Association);
VESK_DECLARE_RESOURCESTRING(Msg_AgreementsAssociated);
} // namespace frameAtelierAssociationDeContrats

// The publisher list: holders with a controlled E or CE row in the group's
// works, with the count of those rows and the agreements they assign
// (nbcontrats, contrats as "{12,15}"), ordered by name.
QString PublisherAgreementsSql(); // binds :idgroupe
// The general agreements (only the active ones when asked) with idcg,
// code, nomced and nomcess (the assigning and assignee holders' names, else
// the agreement's own), nomsprd (the society) and name ("nomced ->
// nomcess [society]"), plus the entry -1 "NULL" that stands for no
// agreement, ordered by society, assigning and assignee names.
QString GeneralAgreementsSql(bool activeOnly);

// The agreement a row with exactly one agreement gets: the number its
// "Contrats" text holds once its braces are dropped, 0 when it holds none.
int SingleAgreementOf(const QString& contracts);
// The agreement ids of a "Contrats" text: the numbers above 0 it lists.
QList<int> AgreementIdsOf(const QString& contracts);

struct AssociationResult {
    int associated = 0;
    bool interrupted = false;
};
// Called before each candidate with its position (from 1) and the number of
// candidates; false interrupts the association.
using AssociationProgress = std::function<bool(int position, int count)>;
// In one transaction: every controlled SE row of the group's works without
// agreement that shares its (non-blank) chain letter with a controlled E or
// CE row of a publisher of the map gets that publisher's agreement (the
// first publisher met keeps the row). Interrupted, everything is rolled
// back; a failure rolls back and raises.
AssociationResult AssociateAgreements(db::Connection& c, int idgroupe, const QHash<int, int>& agreementOfPublisher,
                                      const AssociationProgress& progress);
// idcg cleared on every share-chain row of the group's works; the rows changed.
qint64 DetachAgreements(db::Connection& c, int idgroupe);

} // namespace vesk
