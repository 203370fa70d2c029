#include "WorkshopShareholders.h"

#include "platform/core/Failure.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "shell/ShareTypes.h"

namespace vesk {

namespace frameAtelierActionSurActeurs {
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_YouMustChooseAnAction, "Vous devez choisir une action");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_MustChooseShareholderToWhichApplyAction,
                    "Vous devez choisir à quel(s) ayant(s) droit s'applique l'action");
// The constant belongs to the C++ namespace around it even though the first argument differs; the
// code below reaches it unqualified through the using directive.
VESK_RESOURCESTRING(GlobalResourceStrings, Err_RoleIsEmpty, "Rôle à définir vide");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_ChooseShareholderToWhichApplyAction,
                    "Vous n'avez pas précisé l'ayant droit auquel appliquer l'action");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_ConditionalRoleNotDefined,
                    "Vous n'avez pas précisé le rôle conditionnel");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_ConditionalChainNotDefined,
                    "Vous n'avez pas indiqué la chaîne  de droits conditionnelle");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_MustChooseARateToCopyFrom,
                    "Vous devez choisir un taux à recopier");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_MustChooseARateToCopyTo,
                    "Vous devez choisir un taux où recopier");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_YouTryToCopyARoleToItself,
                    "Vous essayez de recopier un taux sur lui-même");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_CantAttacheSameAgreementToAllShareholders,
                    "Vous ne pouvez pas rattacher le même contrat à tous les ayants droit");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_MustChoosePROAgreementOrTerritory,
                    "Vous devez choisir un contrat et/ou un territoire");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_CantReplaceAllAdByThisOne,
                    "Vous ne voulez sûrement pas remplacer tous les ayants droit par celui-là");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_MustChooseADForReplace, "Vous devez choisir un ayant droit !");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_OneHolderOnly,
                    "Cette action ne s'applique qu'à un seul acteur : choisissez \"Seulement l'acteur\"");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_ChooseShareToTransfer,
                    "Vous devez choisir la part à transférer (possédée ou collectable)");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_ChooseMechSharesToClaim,
                    "Vous devez choisir quelle part de droits mécaniques à revendiquer");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_ChooseActorToClone, "Vous devez choisir l'acteur à cloner");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_ChooseActorToCreate, "Vous devez choisir l'acteur à créer");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_ChooseARole, "Vous devez lui attribuer un rôle");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_NoForcedLetter, "Vous devez indiquer un lettrage");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_ActionADGiveFixedShares_NoSharesGiven,
                    "Vous n'avez renseigné aucune part");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_ActionADRaiseShare100percent_NoShareSelected,
                    "Aucun droit sélectionné");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_BadControlledCondition,
                    "Vous n'avez pas indiqué si l'acteur devait être contrôlé ou non");
// The %d is filled with a count already turned into text, as RemoveEveryHolderQuestion does.
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Ask_RemoveEveryHolder,
                    "Tous les ayants droit vont être retirés de toutes les oeuvres du groupe (%d lignes de chaînes de "
                    "droits). Continuer ?");
VESK_RESOURCESTRING(Atelier2, Msg_ActionOnShareholders, "Action sur les ayants droit");
VESK_RESOURCESTRING(Atelier2, Msg_NbLines, "%d lignes");
// The three places are filled in order with the work's title, the holder's name and the role.
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Msg_ImpactLine, "%s : %s [%s]");
VESK_RESOURCESTRING(Atelier2, Msg_XNewLinesCreated, "Nouvelles lignes créée(s) : %d");
VESK_RESOURCESTRING(Atelier2, str_ClaimControlledActorsShares, "Récupération de la part des AD contrôlés");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Text_CloneTitle, "CloneToActor");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_CloneFailed, "Erreur : %s");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_MustChooseAnActor, "Vous devez choisir un acteur");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, ask_AddActor, "Ajouter l'ayant droit ?");
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_AddCondition, "La condition n'est pas correctement renseignée");
VESK_RESOURCESTRING(Atelier2, msg_addActor, "Ajout d'un acteur");
// Kept for the key table; shown by no window yet.
VESK_RESOURCESTRING(frameAtelierActionSurActeurs, Err_ChainIsEmpty, "La chaîne est vide");
} // namespace frameAtelierActionSurActeurs

using namespace frameAtelierActionSurActeurs;
using Action = ShareholderAction;

namespace {

// Quoted SQL literals, written as they are inside IN (...).
const QString PublisherList = QStringLiteral("'E','SE','ES','ADM','CE'");
// It must contain every role of PublisherList: transfer limits its update with the mechanical list
// alone, and a publisher role absent from it would keep a performing share already added to the
// receiver.
const QString PublisherAndAuthorList = QStringLiteral("'E','SE','ES','ADM','CE','A','C','CA','AC','AD','AR'");

// Text made only of spaces counts as not filled in.
bool blank(const QString& s)
{
    return s.trimmed().isEmpty();
}
// The range matches ShareTypeColumn, which reads the list at the type minus 1.
bool validShareType(int t)
{
    return t >= 1 && t <= 10;
}

// The refusal pairs the message with the input it concerns.
std::optional<ShareholderRefusal> refuse(const i18n::ResourceString& message, ShareholderInput focus)
{
    return ShareholderRefusal{message.text(), focus};
}

// A statement of the family: its count line, or its failure.
void logged(db::Connection& c, const ActionLog& log, const QString& sql, const SqlParams& params)
{
    // The failure stops here and becomes a log line, so callers of this helper cannot tell it from
    // a success.
    try {
        log(LinesModifiedLine(ExecStatement(c, sql, params)));
    } catch (const std::exception& e) {
        log(ErrorLine(FailureText(e)));
    }
}

// Changes nothing: it lists the rows that the same conditions would reach, then their number. The
// left join keeps rows without a holder, which are listed with an empty name.
void checkOnly(db::Connection& c, const RowSelection& sel, const ActionLog& log)
{
    try {
        db::Query q(c, QStringLiteral("SELECT o.titrelong, a.nom, c.role FROM copyrightad c "
                                      "JOIN oeu o ON o.idoeu=c.idoeu LEFT JOIN ad a ON a.idad=c.idad WHERE ")
                           + sel.where + QStringLiteral(" ORDER BY o.titrelong, a.nom, c.idcopyright"));
        for (auto it = sel.params.cbegin(); it != sel.params.cend(); ++it)
            q.setParam(it.key(), it.value());
        q.open();
        for (int r = 0; r < q.rowCount(); ++r)
            log(Msg_ImpactLine.format(
                {q.valueAt(r, 0).toString(), q.valueAt(r, 1).toString(), q.valueAt(r, 2).toString()}));
        log(Msg_NbLines.format({QString::number(q.rowCount())}));
    } catch (const std::exception& e) {
        log(ErrorLine(FailureText(e)));
    }
}

// One line per (work, holder) with several rows among the chosen ones: the
// rows are replaced by one carrying their sums.
ShareholderRun merge(db::Connection& c, const RowSelection& sel, const QString& role, const ActionLog& log)
{
    // The same names serve to sum, to read the result and to insert. The new row gets these
    // columns plus holder, work, control flag and role; the letter, agreement and territory of the
    // replaced rows are not carried over.
    static const QStringList shares = {QStringLiteral("qpdepsacem"),   QStringLiteral("qpdrmsacem"),
                                       QStringLiteral("qpphonosacem"), QStringLiteral("perfowned"),
                                       QStringLiteral("perfcoll"),     QStringLiteral("mechowned"),
                                       QStringLiteral("mechcoll"),     QStringLiteral("syncowned"),
                                       QStringLiteral("synccoll"),     QStringLiteral("qpspecialsplitrate")};
    try {
        db::TransactionGuard tx(c);
        // Read inside the transaction, so that the sums are those of the rows deleted.
        QString sums;
        for (const QString& s : shares)
            sums += QStringLiteral(", sum(COALESCE(c.%1, 0)) AS %1").arg(s);
        // Rows without a holder must stay out: they would form a group, but the delete's equality
        // on idad never matches null, so a summed row would be added beside the old ones. HAVING
        // leaves a holder with a single chosen row untouched. The count of controlled rows decides
        // the flag of the new row.
        db::Query lines(
            c, QStringLiteral("SELECT c.idoeu, c.idad") + sums
                   + QStringLiteral(", count(*) FILTER (WHERE c.iscontrolled) AS nbctrl FROM copyrightad c WHERE ")
                   + sel.where
                   + QStringLiteral(" AND c.idad IS NOT NULL GROUP BY c.idoeu, c.idad HAVING count(*) > 1 "
                                    "ORDER BY c.idoeu, c.idad"));
        for (auto it = sel.params.cbegin(); it != sel.params.cend(); ++it)
            lines.setParam(it.key(), it.value());
        lines.open();
        // Starts from the selection's parameters because the delete repeats its conditions; the
        // loop then replaces the work and the holder on each turn.
        SqlParams del = sel.params;
        // Using the same conditions as the sums means that a holder's rows outside the selection
        // survive, and exactly the summed rows go.
        const QString deleteSql = QStringLiteral("DELETE FROM copyrightad c WHERE ") + sel.where
                                  + QStringLiteral(" AND c.idoeu=:mergework AND c.idad=:mergeholder");
        QString cols = QStringLiteral("idad, idoeu, iscontrolled, role"),
                marks = QStringLiteral(":idad, :idoeu, :ctl, :role");
        for (const QString& s : shares) {
            // Columns and placeholders grow in step, so each value lands in the column of its own
            // name.
            cols += QStringLiteral(", ") + s;
            marks += QStringLiteral(", :") + s;
        }
        const QString insertSql = QStringLiteral("INSERT INTO copyrightad (%1) VALUES (%2)").arg(cols, marks);
        int created = 0;
        for (int r = 0; r < lines.rowCount(); ++r) {
            del.insert(QStringLiteral("mergework"), lines.valueAt(r, 0));
            del.insert(QStringLiteral("mergeholder"), lines.valueAt(r, 1));
            // The delete comes before the insert because the new row may match the selection
            // itself, for example when it has the conditional role, and would then be removed
            // again. Two rows with perfowned 10 and 15 leave one row with 25.
            ExecStatement(c, deleteSql, del);
            // One controlled row among the replaced ones is enough to make the new row controlled.
            SqlParams ins{{QStringLiteral("idad"), lines.valueAt(r, 1)},
                          {QStringLiteral("idoeu"), lines.valueAt(r, 0)},
                          {QStringLiteral("ctl"), lines.valueAt(r, lines.fieldNo("nbctrl")).toInt() > 0},
                          {QStringLiteral("role"), role}};
            for (const QString& s : shares)
                ins.insert(s, lines.valueAt(r, lines.fieldNo(s)).toDouble());
            ExecStatement(c, insertSql, ins);
            ++created;
        }
        // Every work and holder is committed together; an exception in the loop skips this line
        // and the count below is not logged.
        tx.commit();
        log(Msg_XNewLinesCreated.format({QString::number(created)}));
        return {};
    } catch (const std::exception& e) {
        return {FailureText(e), true};
    }
}

// The chain of a row "c" for the transfer: its letter (a missing one
// counting as "ZZ"), or one chain for the whole work.
QString chainOf(bool respectLetters)
{
    // Trimming puts "A " in the same chain as "A", and null or blank letters together in "ZZ". The
    // other branch is a constant, so all rows of a work compare equal and grouping by it gives one
    // chain per work.
    return respectLetters ? QStringLiteral("COALESCE(NULLIF(btrim(c.lettrage), ''), 'ZZ')")
                          : QStringLiteral("''::text");
}

// The holder collects the shares of the controlled rows of each work (or
// of each chain of it): one of his rows there, the receiver, gets the sums,
// and the rows whose shares went into them get 0. The sums take the
// receiver's own share whatever its role, so that nothing is lost or
// counted twice when the holder has several rows in a chain.
void transfer(db::Connection& c, int idgroupe, const ShareholderActionInputs& in, const ActionLog& log)
{
    // The choice affects only where the shares are read from; the results are written to perfcoll
    // and mechcoll in both cases.
    const bool owned = in.transferShare == TransferShare::Owned;
    const QString perf = owned ? QStringLiteral("perfowned") : QStringLiteral("perfcoll");
    const QString mech = owned ? QStringLiteral("mechowned") : QStringLiteral("mechcoll");
    // The scope widens the mechanical share only. The performing share is taken from publisher
    // roles whatever is chosen, apart from the receiver's own row.
    const QString scope = in.mechanicalScope == MechanicalScope::AllHolders ? PublisherAndAuthorList : PublisherList;
    const QString letter = in.byLetter ? QStringLiteral(" AND c.lettrage=:condletter") : QString();
    // The holder can be read without a test because the check requires the one-holder scope and
    // refuses it without a holder.
    SqlParams p{{QStringLiteral("idgroupe"), idgroupe}, {QStringLiteral("idad"), *in.holder}};
    QString holderRow = QStringLiteral("c.idad=:idad AND c.iscontrolled");
    // The role narrows only the choice of the receiver. The letter, by contrast, is added to all
    // three steps, so rows under other letters neither give nor lose shares.
    if (in.byRole) {
        holderRow += QStringLiteral(" AND c.role=:condrole");
        p.insert(QStringLiteral("condrole"), in.role);
    }
    if (in.byLetter)
        p.insert(QStringLiteral("condletter"), in.letter);
    // The receiver is the holder's matching row with the lowest idcopyright in each chain. Say it
    // is an E row with perfowned 25, beside a controlled SE row with 10 and a controlled C row
    // with 50: when owned shares are transferred, its perfcoll becomes 35 and the SE row's becomes
    // 0. The C row keeps its perfcoll, but with all holders in the mechanical scope its mechcoll
    // goes to the receiver. The test on idad in the last line lets the receiver be updated even
    // when its role is in neither list.
    const QString sql =
        QStringLiteral(
            "WITH recv AS (SELECT c.idoeu, %1 AS chain, min(c.idcopyright) AS receiver FROM copyrightad c "
            "WHERE c.idoeu IN %2 AND %3%4 GROUP BY 1, 2), "
            "parts AS (SELECT r.idoeu, r.chain, r.receiver, "
            "COALESCE(sum(COALESCE(c.%5, 0)) FILTER (WHERE c.role IN (%7) OR c.idcopyright=r.receiver), 0) AS "
            "perfpart, "
            "COALESCE(sum(COALESCE(c.%6, 0)) FILTER (WHERE c.role IN (%8) OR c.idcopyright=r.receiver), 0) AS mechpart "
            "FROM recv r JOIN copyrightad c ON c.idoeu=r.idoeu AND %1=r.chain AND c.iscontrolled%4 "
            "GROUP BY r.idoeu, r.chain, r.receiver) "
            "UPDATE copyrightad c SET "
            "perfcoll=CASE WHEN c.idcopyright=p.receiver THEN p.perfpart WHEN c.role IN (%7) THEN 0 ELSE c.perfcoll "
            "END, "
            "mechcoll=CASE WHEN c.idcopyright=p.receiver THEN p.mechpart WHEN c.role IN (%8) THEN 0 ELSE c.mechcoll "
            "END "
            "FROM parts p WHERE c.idoeu=p.idoeu AND %1=p.chain AND c.iscontrolled%4 "
            "AND (c.idad=:idad OR c.role IN (%8))")
            .arg(chainOf(in.respectLetters), GroupWorksIn, holderRow, letter, perf, mech, PublisherList, scope);
    log(QString());
    log(str_ClaimControlledActorsShares.text());
    logged(c, log, sql, p);
}

// Copies of the holder's chosen rows for another holder, in one statement:
// with the transfer each share is split between the copy and its source.
ShareholderRun cloneTo(db::Connection& c, const RowSelection& sel, const ShareholderActionInputs& in,
                       const ActionLog& log)
{
    try {
        db::TransactionGuard tx(c);
        log(Text_CloneTitle.text());
        SqlParams p = sel.params;
        p.insert(QStringLiteral("target"), *in.cloneTo);
        // The target holder and role were required by the check, so both are present here.
        p.insert(QStringLiteral("clonerole"), in.cloneRole);
        // Keys and values are parallel lists: the entry at one position names a column and the
        // other gives its text. Columns not listed, such as the letter or the agreement, are
        // copied from the source as they stand. The id needs a fresh sequence value, since the
        // copied record still carries that of its source, and the sync shares are left empty in
        // the copy.
        QStringList keys = {QStringLiteral("'idcopyright'"), QStringLiteral("'idad'"), QStringLiteral("'role'"),
                            QStringLiteral("'syncowned'"), QStringLiteral("'synccoll'")};
        QStringList values = {QStringLiteral("nextval(pg_get_serial_sequence('copyrightad', 'idcopyright'))::text"),
                              QStringLiteral(":target::integer::text"), QStringLiteral(":clonerole::text"),
                              QStringLiteral("NULL"), QStringLiteral("NULL")};
        // Stays empty without the transfer; the copies then take over the source's shares
        // unchanged and the sources are not updated.
        QStringList kept;
        if (in.cloneTransfer)
            for (int i = 0; i < CloneShareColumns.size(); ++i) {
                const QString col = CloneShareColumns[i];
                const QString pct = QStringLiteral("COALESCE(:pct%1::numeric, 0)").arg(i);
                // Percentages are matched to CloneShareColumns by position, so both must keep the
                // same order. A percentage left empty counts as 0: the copy gets 0 and the source
                // keeps everything. With a share of 40 and 25 percent the copy gets 10 and the
                // source 30.
                p.insert(QStringLiteral("pct%1").arg(i), in.clonePercents[size_t(i)]);
                keys << u'\'' + col + u'\'';
                values << QStringLiteral("arrondis(COALESCE((s.r).%1::numeric, 0) * %2 / 100)::text").arg(col, pct);
                // the source keeps what the copy does not take: nothing is gained or lost in rounding
                kept << QStringLiteral(
                            "%1=COALESCE(c.%1::numeric, 0) - arrondis(COALESCE(c.%1::numeric, 0) * %2 / 100)")
                            .arg(col, pct);
            }
        // src holds each source row whole (r); the copies are numbered in the order of the sources,
        // each copy made once (OFFSET 0) before it is spread into its columns
        QString sql =
            QStringLiteral("WITH src AS (SELECT c.idcopyright, c AS r FROM copyrightad c WHERE ") + sel.where
            + QStringLiteral("), ins AS (INSERT INTO copyrightad SELECT (x.copy).* FROM (SELECT s.r #= "
                             "hstore(ARRAY[%1], ARRAY[%2]) AS copy FROM (SELECT * FROM src ORDER BY idcopyright) s "
                             "OFFSET 0) x RETURNING 1)")
                  .arg(keys.join(u','), values.join(u','));
        // All parts of one statement see the rows as they were before it, so the copies are
        // computed from the full shares although the sources are reduced at the same time. As two
        // separate statements with the update first, the copies would take a percentage of an
        // already reduced share.
        if (!kept.isEmpty())
            sql += QStringLiteral(", upd AS (UPDATE copyrightad c SET ") + kept.join(QStringLiteral(", "))
                   + QStringLiteral(" WHERE c.idcopyright IN (SELECT s.idcopyright FROM src s) RETURNING 1)");
        // Each source gives one copy, so this count is also the number of new rows. The insert and
        // the update run in full even though this query does not read them.
        sql += QStringLiteral(" SELECT count(*) FROM src");
        db::Query q(c, sql);
        for (auto it = p.cbegin(); it != p.cend(); ++it)
            q.setParam(it.key(), it.value());
        q.open();
        log(Msg_NbLines.format({QString::number(q.value(0).toInt())}));
        // The count line is written before the commit, so a failure here still leaves it in the
        // log, followed by the returned error.
        tx.commit();
        return {};
    } catch (const std::exception& e) {
        return {Err_CloneFailed.format({FailureText(e)}), true};
    }
}

// The holder's chosen rows get, in each ticked share, what the other rows of
// the work leave to 100 (nothing when they hold 100 or more).
ShareholderRun raiseTo100(db::Connection& c, const RowSelection& sel, const ShareholderActionInputs& in,
                          const ActionLog& log)
{
    QStringList sums, sets;
    for (int t = 1; t <= 10; ++t) {
        // Going through 1 to 10 rather than through the ticked values ignores numbers outside the
        // range and names each column once; SQL refuses an update that sets the same column twice.
        if (!in.raiseShareTypes.contains(t))
            continue;
        const QString col = ShareTypeColumn(t);
        sums << QStringLiteral("arrondis(COALESCE(sum(COALESCE(o.%1::numeric, 0)), 0)) AS s%2").arg(col).arg(t);
        // The CASE has no ELSE, so a total outside the range from 0 to below 100 writes null.
        // Other rows totalling 70 give 30, no other rows give 100, and a total of 100 gives null.
        sets << QStringLiteral("%1=CASE WHEN x.s%2 >= 0 AND x.s%2 < 100 THEN 100 - x.s%2 END").arg(col).arg(t);
    }
    // The conditions on role, letter and control choose the works and the rows to change, but the
    // other holders' shares are summed over the whole work. IS DISTINCT FROM also counts rows
    // without a holder, and the left join keeps works where nobody else has a row. The parameter
    // idad comes from the selection, which holds it because the check requires one holder.
    const QString sql =
        QStringLiteral("WITH works AS (SELECT DISTINCT c.idoeu FROM copyrightad c WHERE %1), "
                       "others AS (SELECT w.idoeu, %2 FROM works w LEFT JOIN copyrightad o ON o.idoeu=w.idoeu "
                       "AND o.idad IS DISTINCT FROM :idad GROUP BY w.idoeu) "
                       "UPDATE copyrightad c SET %3 FROM others x WHERE x.idoeu=c.idoeu AND %1")
            .arg(sel.where, sums.join(QStringLiteral(", ")), sets.join(QStringLiteral(", ")));
    // The failure is returned instead of logged, so this does not go through logged().
    try {
        log(LinesModifiedLine(ExecStatement(c, sql, sel.params)));
        return {};
    } catch (const std::exception& e) {
        return {FailureText(e), false};
    }
}

} // namespace

// The test with IN gives each holder once, however many rows he has in the works; the id settles
// the order between equal names.
QString GroupHoldersLookupSql()
{
    return QStringLiteral("SELECT a.idad, a.nom, a.codeipi, a.codecle FROM ad a WHERE a.idad IN (SELECT c.idad FROM "
                          "copyrightad c WHERE c.idoeu IN ")
           + GroupWorksIn + QStringLiteral(") ORDER BY a.nom, a.idad");
}

QString ConditionRolesSql(bool french)
{
    return QStringLiteral("SELECT role, label FROM (SELECT r.role, r.%1 AS label FROM roles r UNION "
                          "SELECT DISTINCT c.role, '?? ' || c.role || ' \?\?' FROM copyrightad c WHERE c.idoeu IN %2 "
                          "AND c.role IS NOT NULL AND NOT EXISTS (SELECT 1 FROM roles r WHERE r.role=c.role)) x "
                          "ORDER BY lower(label), role")
        .arg(french ? QStringLiteral("libelle") : QStringLiteral("libelle_en"), GroupWorksIn);
}

// Lists the whole ad table and binds no group, unlike GroupHoldersLookupSql.
QString AllHoldersSql()
{
    return QStringLiteral("SELECT idad, nom, codecle, codeipi, controlled FROM ad ORDER BY nom, idad");
}

// Territories and country groups have separate numbers that may coincide, so the key carries a
// letter: T12 and G12 are different entries. Obsolete territories and those without a tisn are
// left out.
QString TerritoriesSql(bool french)
{
    return QStringLiteral(
               "SELECT key, tisn, nom FROM (SELECT 'T' || t.tisn AS key, t.tisn, t.%1 AS nom FROM territoires t "
               "WHERE NOT t.isobsolete AND t.tisn IS NOT NULL UNION ALL "
               "SELECT 'G' || g.idcountrygroup, g.idcountrygroup, g.name || ' [G]' FROM countrygroups g) x "
               "ORDER BY upper(nom), key")
        .arg(french ? QStringLiteral("nom") : QStringLiteral("nom_en"));
}

// AttachAgreementOrTerritory is not among them, because it accepts all holders when only a
// territory is given.
bool NeedsOneHolder(ShareholderAction action)
{
    return action == Action::ReplaceAD || action == Action::DefineCollectibleShare || action == Action::CloneActorTo
           || action == Action::RaiseShareTo100;
}

// Type 1 is the first name of the list. Outside 1 to 10 the result is an empty string, which would
// break a statement, so callers validate the type first.
QString ShareTypeColumn(int shareType)
{
    return validShareType(shareType) ? ShareTypeColumns[shareType - 1].toLower() : QString();
}

// Returns the first refusal met, so the order of the tests decides which message is shown when
// several inputs are missing. RunShareholderAction relies on it for every optional it reads, and a
// new action with its own input needs its test here.
std::optional<ShareholderRefusal> CheckShareholderAction(const ShareholderActionInputs& in)
{
    using F = ShareholderInput;
    const Action a = in.action;
    if (a == Action::None)
        return refuse(Err_YouMustChooseAnAction, F::Action);
    if (in.scope == HolderScope::None)
        return refuse(Err_MustChooseShareholderToWhichApplyAction, F::Scope);
    if (a == Action::ModifyRole && blank(in.newRole))
        return refuse(Err_RoleIsEmpty, F::NewRole);
    // Without this test SelectedRows would add no condition on the holder, and the action would
    // reach the rows of all holders.
    if (in.scope == HolderScope::OneHolder && !in.holder)
        return refuse(Err_ChooseShareholderToWhichApplyAction, F::Holder);
    if (in.byRole && blank(in.role))
        return refuse(Err_ConditionalRoleNotDefined, F::ConditionRole);
    if (in.byLetter && blank(in.letter))
        return refuse(Err_ConditionalChainNotDefined, F::ConditionLetter);
    if (a == Action::Merge && blank(in.mergeRole))
        return refuse(Err_RoleIsEmpty, F::MergeRole);
    if (a == Action::CopyShares) {
        if (!validShareType(in.copyFrom))
            return refuse(Err_MustChooseARateToCopyFrom, F::CopyFrom);
        if (!validShareType(in.copyTo))
            return refuse(Err_MustChooseARateToCopyTo, F::CopyTo);
        // Tested after both types are known to be valid, so two unset choices are reported as
        // missing rather than as equal.
        if (in.copyFrom == in.copyTo)
            return refuse(Err_YouTryToCopyARoleToItself, F::CopyTo);
    }
    if (a == Action::AttachAgreementOrTerritory) {
        // Giving a territory as well does not lift this refusal; a territory alone may go to all
        // holders.
        if (in.agreement && in.scope == HolderScope::AllHolders)
            return refuse(Err_CantAttacheSameAgreementToAllShareholders, F::Agreement);
        if (!in.agreement && !in.territory)
            return refuse(Err_MustChoosePROAgreementOrTerritory, F::Agreement);
    }
    if (a == Action::ReplaceAD) {
        if (in.scope == HolderScope::AllHolders)
            return refuse(Err_CantReplaceAllAdByThisOne, F::Scope);
        if (!in.replaceBy)
            return refuse(Err_MustChooseADForReplace, F::ReplaceBy);
    }
    if (a == Action::DefineCollectibleShare) {
        if (in.scope != HolderScope::OneHolder)
            return refuse(Err_OneHolderOnly, F::Scope);
        if (in.transferShare == TransferShare::None)
            return refuse(Err_ChooseShareToTransfer, F::TransferShare);
        if (in.mechanicalScope == MechanicalScope::None)
            return refuse(Err_ChooseMechSharesToClaim, F::MechanicalScope);
    }
    if (a == Action::CloneActorTo) {
        if (in.scope != HolderScope::OneHolder || !in.holder)
            return refuse(Err_ChooseActorToClone, F::Holder);
        if (!in.cloneTo)
            return refuse(Err_ChooseActorToCreate, F::CloneTo);
        if (blank(in.cloneRole))
            return refuse(Err_ChooseARole, F::CloneRole);
    }
    if (a == Action::ForceChain && blank(in.forcedLetter))
        return refuse(Err_NoForcedLetter, F::ForcedLetter);
    // A share counts as given as soon as it has a value, so an entered 0 is accepted and written.
    if (a == Action::GiveFixedShares
        && std::none_of(in.fixedShares.begin(), in.fixedShares.end(), [](const auto& s) { return s.has_value(); }))
        return refuse(Err_ActionADGiveFixedShares_NoSharesGiven, F::FixedShares);
    if (a == Action::RaiseShareTo100) {
        if (in.scope != HolderScope::OneHolder)
            return refuse(Err_OneHolderOnly, F::Scope);
        // One valid type is enough; raiseTo100 skips the others. With none, its SET list would be
        // empty.
        if (std::none_of(in.raiseShareTypes.begin(), in.raiseShareTypes.end(), validShareType))
            return refuse(Err_ActionADRaiseShare100percent_NoShareSelected, F::RaiseShareTypes);
    }
    // SelectedRows ignores a control condition without a value, so letting it through would widen
    // the action to controlled and uncontrolled rows alike.
    if (in.byControl && !in.controlled)
        return refuse(Err_BadControlledCondition, F::ConditionControlled);
    return std::nullopt;
}

RowSelection SelectedRows(int idgroupe, const ShareholderActionInputs& in)
{
    RowSelection s;
    s.where = QStringLiteral("c.idoeu IN ") + GroupWorksIn;
    s.params.insert(QStringLiteral("idgroupe"), idgroupe);
    if (in.byRole) {
        s.where += QStringLiteral(" AND c.role=:condrole");
        s.params.insert(QStringLiteral("condrole"), in.role);
    }
    if (in.byLetter) {
        s.where += QStringLiteral(" AND c.lettrage=:condletter");
        s.params.insert(QStringLiteral("condletter"), in.letter);
    }
    // A null flag is treated as not controlled, so the two choices together cover every row.
    if (in.byControl && in.controlled)
        s.where +=
            *in.controlled ? QStringLiteral(" AND c.iscontrolled") : QStringLiteral(" AND c.iscontrolled IS NOT TRUE");
    if (in.scope == HolderScope::OneHolder && in.holder) {
        s.where += QStringLiteral(" AND c.idad=:idad");
        s.params.insert(QStringLiteral("idad"), *in.holder);
    }
    return s;
}

// Runs without CheckShareholderAction, so it can count for inputs that are still incomplete; a
// condition that SelectedRows leaves out then makes the count larger.
int CountSelectedRows(db::Connection& c, int idgroupe, const ShareholderActionInputs& in)
{
    const RowSelection sel = SelectedRows(idgroupe, in);
    db::Query q(c, QStringLiteral("SELECT count(*) FROM copyrightad c WHERE ") + sel.where);
    for (auto it = sel.params.cbegin(); it != sel.params.cend(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    return q.value(0).toInt();
}

// True only for a removal with no condition at all; any narrowing by holder or condition makes the
// question unnecessary.
bool AsksBeforeRemoving(const ShareholderActionInputs& in)
{
    return in.action == Action::DeleteAD && in.scope == HolderScope::AllHolders && !in.anyCondition();
}

QString RemoveEveryHolderQuestion(int rows)
{
    return Ask_RemoveEveryHolder.format({QString::number(rows)});
}

ShareholderRun RunShareholderAction(db::Connection& c, int idgroupe, const ShareholderActionInputs& in,
                                    const ActionLog& log)
{
    // Refused inputs raise before anything is logged or executed.
    if (const auto refusal = CheckShareholderAction(in))
        throw GroupFailure(refusal->message);
    log(QString());
    log(Msg_ActionOnShareholders.text());
    const RowSelection sel = SelectedRows(idgroupe, in);
    // The extra parameters are added to those of the selection and would replace one of the same
    // name. This is why the new values are called newrole or newidad, apart from condrole and
    // idad, which the WHERE text still needs.
    const auto update = [&](const QString& set, const SqlParams& extra = {}) {
        SqlParams p = sel.params;
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            p.insert(it.key(), it.value());
        logged(c, log, QStringLiteral("UPDATE copyrightad c SET ") + set + QStringLiteral(" WHERE ") + sel.where, p);
    };
    switch (in.action) {
    case Action::CheckOnly: checkOnly(c, sel, log); break;
    case Action::ModifyRole: update(QStringLiteral("role=:newrole"), {{QStringLiteral("newrole"), in.newRole}}); break;
    case Action::DeleteAD:
        logged(c, log, QStringLiteral("DELETE FROM copyrightad c WHERE ") + sel.where, sel.params);
        break;
    case Action::CopyShares:
        // The column names are written into the text, which relies on the check having found both
        // types between 1 and 10 and different.
        update(QStringLiteral("%1=c.%2").arg(ShareTypeColumn(in.copyTo), ShareTypeColumn(in.copyFrom)));
        break;
    case Action::AttachAgreementOrTerritory: {
        QStringList sets;
        SqlParams p;
        if (in.agreement) {
            // Choosing the entry that stands for no agreement clears idcg, because NULLIF turns
            // NullAgreement into null. With no agreement chosen the column is not in the SET list
            // and keeps its value.
            sets << QStringLiteral("idcg=NULLIF(:newidcg::integer, %1)").arg(NullAgreement);
            p.insert(QStringLiteral("newidcg"), *in.agreement);
        }
        if (in.territory) {
            sets << QStringLiteral("tisn=:newtisn::integer");
            p.insert(QStringLiteral("newtisn"), *in.territory);
        }
        // The check guarantees an agreement or a territory, so the SET list has at least one
        // entry.
        update(sets.join(QStringLiteral(", ")), p);
        break;
    }
    case Action::ReplaceAD:
        update(QStringLiteral("idad=:newidad"), {{QStringLiteral("newidad"), *in.replaceBy}});
        break;
    case Action::GiveFixedShares: {
        QStringList sets;
        SqlParams p;
        // Only shares with a value enter the SET list, and the others keep what they hold. Values
        // follow FixedShareColumns by position, and the index also makes each parameter name
        // unique.
        for (int i = 0; i < FixedShareColumns.size(); ++i)
            if (const auto& v = in.fixedShares[size_t(i)]) {
                sets << QStringLiteral("%1=:fixed%2::double precision").arg(FixedShareColumns[i]).arg(i);
                p.insert(QStringLiteral("fixed%1").arg(i), *v);
            }
        update(sets.join(QStringLiteral(", ")), p);
        break;
    }
    case Action::ForceChain:
        // A chain letter is one capital: " ab" is stored as "A". The check has ensured that
        // something is left after trimming.
        update(QStringLiteral("lettrage=:forced"),
               {{QStringLiteral("forced"), in.forcedLetter.trimmed().left(1).toUpper()}});
        break;
    case Action::SetControlled:
        update(QStringLiteral("iscontrolled=:ctl"), {{QStringLiteral("ctl"), in.setControlledTo}});
        break;
    // Merging, cloning and raising return their own result, which may carry a failure text, so
    // they leave the switch directly.
    case Action::Merge: return merge(c, sel, in.mergeRole, log);
    // Takes the inputs instead of the selection, since it must also reach the rows of other
    // holders.
    case Action::DefineCollectibleShare: transfer(c, idgroupe, in, log); break;
    case Action::CloneActorTo: return cloneTo(c, sel, in, log);
    case Action::RaiseShareTo100: return raiseTo100(c, sel, in, log);
    // Already refused by the check; present so that the switch names this value too.
    case Action::None: break;
    }
    // Also the result when logged() or checkOnly() caught a failure, which then shows only in the
    // log.
    return {};
}

// The condition is not tested here: AddHolderToWorks raises its own message when it is None.
std::optional<ShareholderRefusal> CheckAddHolder(const AddHolderInputs& in)
{
    if (!in.holder)
        return refuse(Err_MustChooseAnActor, ShareholderInput::Holder);
    if (blank(in.role))
        return refuse(Err_RoleIsEmpty, ShareholderInput::NewRole);
    return std::nullopt;
}

int AddHolderToWorks(db::Connection& c, int idgroupe, const AddHolderInputs& in, const ActionLog& log)
{
    if (const auto refusal = CheckAddHolder(in))
        throw GroupFailure(refusal->message);
    // Text added to the WHERE clause of the insert. It stays empty for Always, so a holder already
    // in a work gets a further row there.
    QString unless;
    switch (in.condition) {
    case AddHolderCondition::None: throw GroupFailure(Err_AddCondition.text());
    case AddHolderCondition::Always: break;
    case AddHolderCondition::UnlessPresent:
        unless = QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM copyrightad x WHERE x.idoeu=g.idoeu AND x.idad=:idad)");
        break;
    case AddHolderCondition::UnlessPresentWithRole:
        // A holder present under another role still gets the new row: one who is C in a work and
        // is added as A ends up with both.
        unless = QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM copyrightad x WHERE x.idoeu=g.idoeu AND x.idad=:idad "
                                "AND x.role=:role::text)");
        break;
    }
    // One row is inserted for each work of the group that passes the condition. NULLIF stores no
    // agreement for NullAgreement and no letter for a blank one. Share columns are not named, so
    // they take the table's defaults.
    const QString sql =
        QStringLiteral("INSERT INTO copyrightad (idoeu, idad, role, iscontrolled, tisn, idcg, lettrage) "
                       "SELECT g.idoeu, :idad, :role::text, :ctl, :tisn::integer, NULLIF(:idcg::integer, %1), "
                       "NULLIF(btrim(:letter::text), '') "
                       "FROM oegroupes g WHERE g.idgroupe=:idgroupe%2 ORDER BY g.idoeu")
            .arg(NullAgreement)
            .arg(unless);
    // An empty QVariant is bound as null, which the casts in the statement give a type; so a
    // missing territory or agreement leaves its column null.
    const SqlParams p{{QStringLiteral("idgroupe"), idgroupe},
                      {QStringLiteral("idad"), *in.holder},
                      {QStringLiteral("role"), in.role},
                      {QStringLiteral("ctl"), in.controlled},
                      {QStringLiteral("tisn"), in.territory ? QVariant(*in.territory) : QVariant()},
                      {QStringLiteral("idcg"), in.agreement ? QVariant(*in.agreement) : QVariant()},
                      {QStringLiteral("letter"), in.letter}};
    return int(LoggedStatement(c, log, msg_addActor.text(), sql, p));
}

} // namespace vesk
