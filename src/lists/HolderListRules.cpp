/*
 * Turns the holders' search panel into SQL conditions and carries out the deletion, copy and merge
 * of holders. Search texts become ILIKE patterns and travel as parameters, while key lists are
 * pasted as macros and therefore pass requireKeys before a statement uses them. Deletion and copy
 * each open their own transaction; the merge opens none and relies on its caller's. The last two
 * functions only build the condition and the name of a group of works.
 */
#include "HolderListRules.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QRegularExpression>

namespace vesk {

namespace {
// A typed backslash stands for itself: doubled, as LIKE takes a lone one as
// its escape, before the stars become percents.
QString wildcards(QString p)
{
    p.replace(u'\\', QStringLiteral("\\\\"));
    p.replace(u'*', u'%');
    // Merges the percent made from a typed star with the one the pattern adds: "du*" becomes
    // "du*%", then "du%%", then "du%".
    p.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return p;
}

// The positions are the values of HolderProblem, and the range test in HolderSearchConditions must
// grow with the array. Entry 0 subtracts with EXCEPT, which a NULL in one of the referencing
// columns does not upset; NOT IN would then match nothing.
const char* const ProblemConditions[] = {
    // 0: holders used nowhere
    "a.idad IN (   SELECT idad FROM ad WHERE NOT COALESCE(isgroupead,FALSE) AND specialsplit=0   EXCEPT   (     "
    "SELECT idad FROM copyrightad     UNION     SELECT idadcedant FROM extcg     UNION     SELECT idadcessionnaire "
    "FROM extcg     UNION     SELECT idadmembre FROM groupesadlink     UNION     SELECT idad FROM royaltiesad     "
    "UNION     SELECT idaddeceased FROM deceasedadlinks   ) )",
    // 1: holders sharing an IPI number
    "a.idad IN (   select a.idad   from codesad a   join codesad b on a.codetype='IPI' and b.codetype='IPI' AND "
    "a.idad<>b.idad AND clean_ipi(a.code)=clean_ipi(b.code) and a.idcodead<>b.idcodead   join ad ad1 ON "
    "ad1.idad=a.idad   join ad ad2 ON ad2.idad=b.idad )",
    // 2: holders sharing a name
    "a.idad IN (   SELECT ad1.idad   FROM ad ad1   JOIN ad ad2 ON ad2.idad<>ad1.idad AND "
    "TRIM(UPPER(ad1.nom))=TRIM(UPPER(ad2.nom)) )",
};

// Raises a client error before any SQL is sent, because a macro's text becomes part of the
// statement and cannot be bound.
void requireKeys(const QString& idList)
{
    if (!IsHolderKeyList(idList))
        throw db::Error::client(db::ClientCode::UnsupportedValue,
                                QStringLiteral("Liste de clés invalide : %1").arg(idList));
}
} // namespace

QString HolderNamePattern(const QString& text)
{
    return wildcards(text + u'%');
}

// The leading percent finds the text anywhere in a code: "12" becomes "%12%", whereas a name has
// to begin with what was typed.
QString HolderCodePattern(const QString& text)
{
    return wildcards(u'%' + text + u'%');
}

QList<SearchCondition> HolderSearchConditions(const HolderSearch& s)
{
    QList<SearchCondition> out;
    // Trimming only decides whether the row is filled; the pattern keeps the blanks as typed. The
    // single parameter nomad serves all four comparisons.
    if (!s.name.trimmed().isEmpty())
        out.append({QStringLiteral("(a.nom ILIKE :nomad OR a.pseudo ILIKE :nomad OR a.lastname ILIKE :nomad OR "
                                   "a.firstname ILIKE :nomad)"),
                    {{QStringLiteral("nomad"), HolderNamePattern(s.name)}}});
    // Matching codes through a subquery keeps a holder with several matching codes to one row. The
    // IPI row reads the same table under its own parameter name, so both can be filled at once.
    if (!s.code.trimmed().isEmpty())
        out.append({QStringLiteral("a.idad IN (SELECT ca.idad FROM codesad ca WHERE ca.code ILIKE :codecle)"),
                    {{QStringLiteral("codecle"), HolderCodePattern(s.code)}}});
    if (!s.ipi.trimmed().isEmpty())
        out.append({QStringLiteral("a.idad IN (SELECT ci.idad FROM codesad ci WHERE ci.codetype='IPI' AND "
                                   "ci.code ILIKE :codeipi)"),
                    {{QStringLiteral("codeipi"), HolderCodePattern(s.ipi)}}});
    if (s.problem.isValid() && !s.problem.isNull()) {
        bool ok = false;
        const int p = s.problem.toInt(&ok);
        // A value that is not a number or lies outside 0 to 2 adds no condition, which also keeps
        // the index inside the array.
        if (ok && p >= 0 && p <= 2)
            out.append({QString::fromLatin1(ProblemConditions[p]), {}});
    }
    return out;
}

bool IsHolderKeyList(const QString& idList)
{
    // Accepts "12,5", "-3" and the empty text, but not "12, 5": a blank after the comma fails the
    // match.
    static const QRegularExpression keys(QStringLiteral("^(-?\\d+(,-?\\d+)*)?$"));
    return keys.match(idList).hasMatch();
}

void DeleteHolders(db::Connection& c, const QString& idList)
{
    requireKeys(idList);
    // Opened after the key check, so a bad list starts no transaction; an exception from exec
    // skips the commit.
    db::TransactionGuard tx(c);
    db::Query q(c, QStringLiteral("DELETE FROM ad WHERE idad IN (&idad); "));
    q.setMacro(u"idad", idList);
    q.exec();
    tx.commit();
}

std::optional<int> DuplicateHolder(db::Connection& c, int idad, const QString& copyText)
{
    db::TransactionGuard tx(c);
    // With copy text "copy", "ABC" becomes "ABC (copy)". Setting codecle to NULL stops the new row
    // from carrying the source's code.
    db::Query copy(c, QStringLiteral("INSERT INTO ad SELECT (ad1).* FROM (   SELECT t #= hstore('idad', "
                                     "nextval(pg_get_serial_sequence('ad','idad'))::TEXT)"
                                     "            #= hstore('nom', nom || ' ('||:copy||')')            #= "
                                     "hstore('created', CURRENT_TIMESTAMP::TEXT)"
                                     "            #= hstore('creator', SESSION_USER)            #= hstore('codecle', "
                                     "NULL)   AS ad1   FROM ad t   "
                                     "WHERE idad = :idad) sub RETURNING idad "));
    copy.setParam(u"copy", copyText);
    copy.setParam(u"idad", idad);
    copy.open();
    if (copy.isEmpty()) {
        // No row came back, so the holder does not exist; the transaction is closed before
        // leaving.
        tx.rollback();
        return std::nullopt;
    }
    const int created = copy.value(0).toInt();
    // Copies the rows where the holder is the group, under the new key. Rows where it is itself a
    // member of another group are not copied.
    db::Query members(c, QStringLiteral("INSERT INTO groupesadlink(idadgroupe, idadmembre, idcontrat) SELECT :idadnew, "
                                        "idadmembre, idcontrat FROM groupesadlink WHERE idadgroupe=:idadold "));
    members.setParam(u"idadnew", created);
    members.setParam(u"idadold", idad);
    members.exec();
    tx.commit();
    return created;
}

const QStringList& HolderMergeStatements()
{
    // The order matters: rows that would become duplicates or links to oneself are deleted before
    // the updates that would create them. The list may include the kept key. With keep 12 and list
    // 12,5,7, a member present in all three groups keeps its row in 12; one present only in 5 and
    // 7 keeps the row with the lower id_groupesadlink, which then moves to 12. Codes lose ismain
    // as they move, and an idadapayer that would point the kept holder to itself becomes NULL.
    static const QStringList statements = {
        "UPDATE codesad SET idad=:keep, ismain=FALSE WHERE idad IN (&list)",
        "UPDATE soldes SET idad=:keep WHERE idad IN (&list)",
        "UPDATE copyrightad SET idad=:keep WHERE idad IN (&list)",
        "UPDATE creditsex SET idad=:keep WHERE idad IN (&list)",
        "UPDATE reglements SET idad=:keep WHERE idad IN (&list)",
        "UPDATE royaltiesad SET idad=:keep WHERE idad IN (&list)",
        "UPDATE payments SET idad=:keep WHERE idad IN (&list)",
        // A merged holder member of another merged one would become a
        // member of itself; and two groups merged keep each member once
        // (the kept group's row first).
        "DELETE FROM groupesadlink WHERE idadgroupe IN (&list) AND idadmembre IN (&list)",
        "DELETE FROM groupesadlink g WHERE g.idadgroupe IN (&list) AND EXISTS (SELECT 1 FROM groupesadlink o WHERE "
        "o.idadgroupe IN (&list) AND o.idadmembre=g.idadmembre AND o.id_groupesadlink<>g.id_groupesadlink AND "
        "((o.idadgroupe=:keep AND g.idadgroupe<>:keep) OR ((o.idadgroupe=:keep)=(g.idadgroupe=:keep) AND "
        "o.id_groupesadlink<g.id_groupesadlink)))",
        "UPDATE groupesadlink SET idadgroupe=:keep WHERE idadgroupe IN (&list)",
        "DELETE FROM groupesadlink WHERE idadgroupe IN ( SELECT idadgroupe FROM groupesadlink WHERE idadmembre=:keep ) "
        "AND idadmembre<>:keep AND idadmembre IN (&list) ",
        // Two merged members of one group: it keeps one of them.
        "DELETE FROM groupesadlink g WHERE g.idadmembre IN (&list) AND EXISTS (SELECT 1 FROM groupesadlink o WHERE "
        "o.idadmembre IN (&list) AND o.idadgroupe=g.idadgroupe AND o.id_groupesadlink<>g.id_groupesadlink AND "
        "((o.idadmembre=:keep AND g.idadmembre<>:keep) OR ((o.idadmembre=:keep)=(g.idadmembre=:keep) AND "
        "o.id_groupesadlink<g.id_groupesadlink)))",
        "UPDATE groupesadlink SET idadmembre=:keep WHERE idadmembre IN (&list)",
        "UPDATE ExtCG SET idadcedant=:keep WHERE idadcedant IN (&list)",
        "UPDATE ExtCG SET idadcessionnaire=:keep WHERE idadcessionnaire IN (&list)",
        "UPDATE ctract SET idad=:keep WHERE idad IN (&list)",
        // The other references to a holder, which the deletion of the
        // merged ones would otherwise drop (heirs) or leave dangling.
        "DELETE FROM deceasedadlinks WHERE idaddeceased IN (&list) AND idadalive IN (&list)",
        "UPDATE deceasedadlinks SET idaddeceased=:keep WHERE idaddeceased IN (&list)",
        "UPDATE deceasedadlinks SET idadalive=:keep WHERE idadalive IN (&list)",
        "UPDATE ctractspec SET idad=:keep WHERE idad IN (&list)",
        "UPDATE contrats SET idadgest=:keep WHERE idadgest IN (&list)",
        "UPDATE ad SET idadapayer=CASE WHEN idad=:keep THEN NULL ELSE :keep END WHERE idadapayer IN (&list)",
        "UPDATE bmdocs SET idad=:keep WHERE idad IN (&list)",
        "UPDATE zquoteparts SET idad=:keep WHERE idad IN (&list)",
        "UPDATE thirdparty SET catexpreplacelastadmwithidad=:keep WHERE catexpreplacelastadmwithidad IN (&list)",
    };
    return statements;
}

// Moves references only; the merged rows of ad remain. DeleteHolders deletes every key it is
// given, so the kept one must not be in the list passed there.
void RepointMergedHolders(db::Connection& c, qlonglong keep, const QString& idList)
{
    requireKeys(idList);
    db::Query q(c);
    for (const QString& sql : HolderMergeStatements()) {
        q.setSql(sql);
        // Set again for each statement, since the one query object is given new SQL on every turn.
        q.setMacro(u"list", idList);
        // Two of the deletions mention only the list, so keep is bound just where the statement
        // has it.
        if (q.hasParam(u"keep"))
            q.setParam(u"keep", keep);
        q.exec();
    }
}

QString HolderGroupCondition(HolderGroupKind kind, const QString& idList)
{
    switch (kind) {
    case HolderGroupKind::Works: return QStringLiteral("IDAD=") + idList;
    case HolderGroupKind::Copyright: return QStringLiteral("IDADCOPYRIGHT=") + idList;
    case HolderGroupKind::Publisher: return QStringLiteral("IDADCOPYRIGHT=") + idList + QStringLiteral("&ROLE=E");
    case HolderGroupKind::SubPublisher: return QStringLiteral("IDADCOPYRIGHT=") + idList + QStringLiteral("&ROLE=SE");
    case HolderGroupKind::Administrator: return QStringLiteral("IDADCOPYRIGHT=") + idList + QStringLiteral("&ROLE=ADM");
    }
    // Reached only by a value outside the enumeration, and gives an empty condition.
    return {};
}

QString HolderGroupName(const QString& focusedName, int selectedCount)
{
    // A count of 0 or 1 leaves the name alone; with 3 selected, "ABC" becomes "ABC++".
    return selectedCount > 1 ? focusedName + QStringLiteral("++") : focusedName;
}

} // namespace vesk
