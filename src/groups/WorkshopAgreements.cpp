/*
 * Links the share rows of a group's works to general agreements. One query lists the controlled
 * publishers with their agreements as text like "{12,15}", which the two parsers read back, and
 * another lists the agreements to choose from. AssociateAgreements() takes the choice made per
 * publisher and fills the rows that have none yet, in one transaction; DetachAgreements() clears
 * them.
 */
#include "WorkshopAgreements.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace vesk {

namespace frameAtelierAssociationDeContrats {
VESK_RESOURCESTRING(frameAtelierAssociationDeContrats, Ask_ClearPROAgreements,
                    "Détacher les contrats généraux pour toutes les oeuvres de ce groupe ?");
VESK_RESOURCESTRING(frameAtelierAssociationDeContrats, Msg_AssociationCancelled, "Association annulée");
VESK_RESOURCESTRING(frameAtelierAssociationDeContrats, Title_Association, "Association de contrats");
VESK_RESOURCESTRING(frameAtelierAssociationDeContrats, Msg_AgreementsAssociated, "%d contrat(s) associé(s)");
} // namespace frameAtelierAssociationDeContrats

namespace {

QString withoutBraces(const QString& text)
{
    QString t = text.trimmed();
    if (t.size() > 1 && t.startsWith(u'{') && t.endsWith(u'}'))
        t = t.mid(1, t.size() - 2);
    return t;
}

} // namespace

// The COALESCE is needed because string_agg() over no rows is null, which would make the whole
// concatenation null; a publisher without agreements gets "{}" instead.
QString PublisherAgreementsSql()
{
    return QStringLiteral(
        "SELECT a.idad, a.nom, p.nboeu, a.codeipi, "
        "(SELECT count(*) FROM extcg x WHERE x.idadcedant=a.idad) AS nbcontrats, "
        "(SELECT '{' || COALESCE(string_agg(x.idcg::text, ',' ORDER BY x.idcg), '') || '}' FROM extcg x "
        "WHERE x.idadcedant=a.idad) AS contrats "
        "FROM (SELECT c.idad, count(*) AS nboeu FROM copyrightad c JOIN oegroupes og ON og.idoeu=c.idoeu "
        "AND og.idgroupe=:idgroupe WHERE c.role IN ('E','CE') AND c.iscontrolled GROUP BY c.idad) p "
        "JOIN ad a ON a.idad=p.idad ORDER BY a.nom, a.idad");
}

// Names from the ad table take precedence over those stored with the agreement. The added row -1
// stands for no agreement, and AssociateAgreements() skips it as it does any id not above 0.
QString GeneralAgreementsSql(bool activeOnly)
{
    return QStringLiteral(
               "SELECT * FROM (SELECT g.idcg, g.code, COALESCE(ac.nom, g.nomced)::varchar(100) AS nomced, "
               "COALESCE(an.nom, g.nomcess)::varchar(100) AS nomcess, s.name AS nomsprd, "
               "(COALESCE(ac.nom, g.nomced, '') || ' -> ' || COALESCE(an.nom, g.nomcess, '') || ' [' || "
               "COALESCE(s.name, '') "
               "|| ']')::varchar(300) AS name "
               "FROM extcg g LEFT JOIN sprd s ON s.idsprd=g.idsprd LEFT JOIN ad ac ON ac.idad=g.idadcedant "
               "LEFT JOIN ad an ON an.idad=g.idadcessionnaire WHERE %1 "
               "UNION ALL SELECT -1, 'NULL', '', '', '000 NULL', '') x ORDER BY nomsprd, nomced, nomcess, idcg")
        .arg(activeOnly ? QStringLiteral("g.isactive") : QStringLiteral("true"));
}

// Gives an id only when there is exactly one: "{12}" yields 12, while "{12,15}" and "{}" fail the
// conversion and yield 0.
int SingleAgreementOf(const QString& contracts)
{
    bool ok = false;
    const int id = withoutBraces(contracts).trimmed().toInt(&ok);
    return ok ? id : 0;
}

QList<int> AgreementIdsOf(const QString& contracts)
{
    QList<int> ids;
    // "{}" splits into one empty part, which fails toInt(), so the list stays empty.
    for (const QString& part : withoutBraces(contracts).split(u',')) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok && id > 0)
            ids << id;
    }
    return ids;
}

AssociationResult AssociateAgreements(db::Connection& c, int idgroupe, const QHash<int, int>& agreementOfPublisher,
                                      const AssociationProgress& progress)
{
    db::TransactionGuard tx(c);
    // Pairs each controlled SE row lacking an agreement with the E or CE publishers of the same
    // work and chain letter. Blank letters are left out, as they would join unrelated rows. The
    // columns are read by position below: 1 is the publisher, 3 the row to update.
    db::Query candidates(
        c, QStringLiteral(
               "SELECT DISTINCT s.idoeu, p.idad AS idadpub, s.idad AS idadsub, s.idcopyright "
               "FROM copyrightad p JOIN oegroupes og ON og.idoeu=p.idoeu AND og.idgroupe=:idgroupe "
               "JOIN copyrightad s ON s.idoeu=p.idoeu AND s.lettrage=p.lettrage AND s.role='SE' AND s.iscontrolled "
               "AND s.idcg IS NULL "
               "WHERE p.role IN ('E','CE') AND p.iscontrolled AND NULLIF(btrim(p.lettrage), '') IS NOT NULL "
               "ORDER BY s.idoeu, s.idcopyright, p.idad"));
    candidates.setParam("idgroupe", idgroupe);
    candidates.open();
    // A row whose chain has two publishers comes up twice. The first one with a chosen agreement,
    // in idad order, fills it; the idcg IS NULL test then makes the second update change 0 rows,
    // so it isn't counted again.
    db::Query set(c, QStringLiteral("UPDATE copyrightad SET idcg=:idcg WHERE idcopyright=:id AND idcg IS NULL"));
    AssociationResult result;
    const int count = candidates.rowCount();
    for (int r = 0; r < count; ++r) {
        // Asked before each row, counting from 1; a false answer undoes the updates already made,
        // hence the count reset to 0.
        if (progress && !progress(r + 1, count)) {
            result.interrupted = true;
            tx.rollback();
            result.associated = 0;
            return result;
        }
        const int publisher = candidates.valueAt(r, 1).toInt();
        const int agreement = agreementOfPublisher.value(publisher, 0);
        if (agreement <= 0)
            continue;
        set.setParam("idcg", agreement);
        set.setParam("id", candidates.valueAt(r, 3).toInt());
        result.associated += int(set.exec());
    }
    tx.commit();
    return result;
}

qint64 DetachAgreements(db::Connection& c, int idgroupe)
{
    return ExecStatement(c, QStringLiteral("UPDATE copyrightad c SET idcg=NULL WHERE c.idoeu IN ") + GroupWorksIn,
                         {{QStringLiteral("idgroupe"), idgroupe}});
}

} // namespace vesk
