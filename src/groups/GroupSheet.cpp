/*
 * Holds the rules behind a group's sheet: its work count and caption, the numbering of ISRC codes,
 * the decisions taken on closing, and the linking of tags. For the codes, a table of companies is
 * read first with the last serial of each, then passed to the assignment, which refuses to start
 * if a prefix is missing and updates the table as it goes. The stored codes stay the authority,
 * because the highest serial is read again under a lock before each new one. The closing rule
 * touches no data: it asks its questions through callbacks and returns a plan for the caller to
 * carry out.
 */
#include "GroupSheet.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QRegularExpression>
#include <QStringList>

namespace vesk {

namespace Atelier2 {
VESK_RESOURCESTRING(Atelier2, Caption_NewGroup, "Grp NEW");
VESK_RESOURCESTRING(Atelier2, Msg_CodesAdded, "Codes ajoutés : %d");
VESK_RESOURCESTRING(Atelier2, Text_MissingPrefix, "* MANQUANT *");
VESK_RESOURCESTRING(
    Atelier2, Err_IsrcSerialsExhausted,
    "Le préfixe ISRC %s a utilisé toutes ses désignations de l'année %s : aucun autre code ne peut être attribué");
} // namespace Atelier2

int CountWorksInGroup(db::Connection& c, const QVariant& idgroupe)
{
    // A group without a key can have no memberships, so no query is run.
    if (!idgroupe.isValid() || idgroupe.isNull())
        return 0;
    db::Query q(c, QStringLiteral("SELECT count(*) FROM oegroupes WHERE idgroupe=:idgroupe"));
    q.setParam("idgroupe", idgroupe.toInt());
    q.open();
    return q.value(0).toInt();
}

QString GroupSheetCaption(bool inserting, int idgroupe, const QString& name)
{
    if (inserting)
        return Atelier2::Caption_NewGroup.text();
    return QStringLiteral("%1 - %2").arg(idgroupe).arg(name);
}

QString IsrcYear(int year)
{
    // The remainder keeps the sign of the year in C++, hence the second step: 2007 gives 7 and
    // "07", while -1 gives -1, then 99.
    return QStringLiteral("%1").arg(((year % 100) + 100) % 100, 2, 10, QLatin1Char('0'));
}

QString IsrcCode(const QString& prefix, const QString& yearDigits, int serial)
{
    // Pads but never cuts: 42 becomes "00042", and a serial above IsrcLastSerial would come out
    // longer, so AssignIsrcCodes checks the limit first.
    return prefix + yearDigits + QStringLiteral("%1").arg(serial, IsrcDesignationDigits, 10, QLatin1Char('0'));
}

// With the stem "XXABC07", the code "XXABC0700042" is read from its 8th character and gives 42. At
// most nine digits are accepted, so the cast to integer cannot overflow. The order is numeric, and
// the code itself only settles ties.
int HighestIsrcSerial(db::Connection& c, const QString& prefix, const QString& yearDigits, QString* code)
{
    // The stem is compared as it is (no LIKE: a prefix may hold "_").
    db::Query q(
        c, QStringLiteral("SELECT code, substr(code, length(:stem::text) + 1)::integer AS serial FROM codesoeuvres "
                          "WHERE codetype='ISRC' AND left(code, length(:stem::text))=:stem::text "
                          "AND substr(code, length(:stem::text) + 1) ~ '^[0-9]{1,9}$' "
                          "ORDER BY 2 DESC, code DESC LIMIT 1"));
    q.setParam("stem", QString(prefix + yearDigits));
    q.open();
    if (code)
        *code = q.isEmpty() ? QString() : q.text("code");
    return q.isEmpty() ? 0 : q.value("serial").toInt();
}

QList<IsrcPrefix> ReadIsrcPrefixes(db::Connection& c, int idgroupe, int year)
{
    const QString yy = IsrcYear(year);
    // The left join keeps a company that has no row or no prefix in societes, so that it can be
    // shown as missing. Works without a company are left out.
    db::Query q(
        c, QStringLiteral("SELECT DISTINCT o.idsociete, s.isrcprefix FROM oeu o JOIN oegroupes og ON og.idoeu=o.idoeu "
                          "LEFT JOIN societes s ON s.idsociete=o.idsociete "
                          "WHERE og.idgroupe=:idgroupe AND o.idsociete IS NOT NULL ORDER BY o.idsociete"));
    q.setParam("idgroupe", idgroupe);
    q.open();
    QList<IsrcPrefix> table;
    for (int r = 0; r < q.rowCount(); ++r) {
        IsrcPrefix p;
        p.idsociete = q.valueAt(r, 0).toInt();
        const QString prefix = q.valueAt(r, 1).toString().trimmed();
        // A blank prefix would give codes made of the year and serial alone.
        if (prefix.isEmpty()) {
            p.prefix = Atelier2::Text_MissingPrefix.text();
            p.missing = true;
        } else {
            p.prefix = prefix;
            p.serial = HighestIsrcSerial(c, prefix, yy, &p.code);
        }
        table << p;
    }
    return table;
}

// A single missing prefix blocks the assignment for the whole group; an empty table passes, and
// then no work finds a row.
bool IsrcAssignmentAllowed(const QList<IsrcPrefix>& table)
{
    for (const IsrcPrefix& p : table)
        if (p.missing)
            return false;
    return true;
}

int AssignIsrcCodes(db::Connection& c, int idgroupe, QList<IsrcPrefix>& table, int year)
{
    if (!IsrcAssignmentAllowed(table))
        return 0;
    const QString yy = IsrcYear(year);
    // This first selection is made without a lock, so each work is checked again once the lock is
    // held. Serials are given in the order of idoegroupe.
    db::Query works(
        c, QStringLiteral("SELECT og.idoeu, o.idsociete FROM oegroupes og JOIN oeu o ON o.idoeu=og.idoeu "
                          "WHERE og.idgroupe=:idgroupe AND o.idsociete IS NOT NULL "
                          "AND NOT EXISTS (SELECT 1 FROM codesoeuvres c WHERE c.idoeu=og.idoeu AND c.codetype='ISRC') "
                          "ORDER BY og.idoegroupe"));
    works.setParam("idgroupe", idgroupe);
    works.open();
    QList<QPair<int, int>> todo;
    for (int r = 0; r < works.rowCount(); ++r)
        todo << qMakePair(works.valueAt(r, 0).toInt(), works.valueAt(r, 1).toInt());
    works.close();

    // PostgreSQL holds this lock until the transaction ends, so it must be taken inside the
    // transaction that inserts the code. Two stems with the same hash merely wait for each other.
    db::Query lock(c, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('vesk.isrc:' || :stem::text)::bigint)"));
    db::Query has(c, QStringLiteral("SELECT 1 FROM codesoeuvres WHERE idoeu=:idoeu AND codetype='ISRC'"));
    db::Query insert(c,
                     QStringLiteral("INSERT INTO codesoeuvres (idoeu, codetype, code) VALUES (:idoeu, 'ISRC', :code)"));
    int added = 0;
    for (const auto& [idoeu, idsociete] : std::as_const(todo)) {
        IsrcPrefix* row = nullptr;
        for (IsrcPrefix& p : table)
            if (p.idsociete == idsociete) {
                row = &p;
                break;
            }
        // The work's company is not in the table, for instance because it was set after the table
        // was read.
        if (!row)
            continue;
        db::TransactionGuard tx(c);
        // Whoever holds the lock of this prefix and year is the only one
        // numbering it; what the others committed before is seen here.
        lock.setParam("stem", QString(row->prefix + yy));
        lock.exec();
        has.setParam("idoeu", idoeu);
        has.open();
        const bool already = !has.isEmpty();
        has.close();
        if (already)
            continue; // given by another sheet meanwhile
        // The higher of the two serials wins: 41 in the table and 44 stored give 45, and so do 44
        // in the table and 41 stored.
        const int serial = std::max(row->serial, HighestIsrcSerial(c, row->prefix, yy)) + 1;
        if (serial > IsrcLastSerial)
            throw GroupFailure(Atelier2::Err_IsrcSerialsExhausted.format({row->prefix, yy}));
        const QString code = IsrcCode(row->prefix, yy, serial);
        insert.setParam("idoeu", idoeu);
        insert.setParam("code", code);
        insert.exec();
        tx.commit();
        // The table moves only after the commit, so a failed insert does not use up a serial in
        // it.
        row->serial = serial;
        row->code = code;
        ++added;
    }
    return added;
}

// A temporary group that is being edited can raise both questions: Keep followed by Save gives a
// plan with post and close set. Each callback is called at most once, and only when its answer
// matters.
GroupClosePlan PlanGroupSheetClose(bool isTemporary, bool isEditing,
                                   const std::function<TemporaryGroupChoice()>& askTemporary,
                                   const std::function<UnsavedChoice()>& askUnsaved)
{
    GroupClosePlan plan;
    if (isTemporary) {
        switch (askTemporary()) {
        case TemporaryGroupChoice::Delete:
            // Returns before the unsaved question, since edits to a group about to be deleted have
            // no use.
            plan.deleteGroup = true;
            plan.close = true;
            return plan;
        case TemporaryGroupChoice::Keep: break;
        case TemporaryGroupChoice::MakePermanent:
            plan.makePermanent = true;
            isEditing = false; // posted with the change
            break;
        case TemporaryGroupChoice::StayOpen: return plan;
        }
    }
    if (isEditing) {
        switch (askUnsaved()) {
        case UnsavedChoice::Save: plan.post = true; break;
        case UnsavedChoice::Discard: plan.discard = true; break;
        // Only an edited group that is permanent or was answered Keep gets here, so no earlier
        // decision is lost.
        case UnsavedChoice::StayOpen: return GroupClosePlan{};
        }
    }
    plan.close = true;
    return plan;
}

bool LinkTagToGroup(db::Connection& c, int idtag, int idgroupe)
{
    // The test and the insert are one statement; a link that exists already leaves zero affected
    // rows, which gives false.
    db::Query q(c,
                QStringLiteral("INSERT INTO taglinks (idtag, idgroupe) SELECT :idtag, :idgroupe "
                               "WHERE NOT EXISTS (SELECT 1 FROM taglinks WHERE idtag=:idtag AND idgroupe=:idgroupe)"));
    q.setParam("idtag", idtag);
    q.setParam("idgroupe", idgroupe);
    q.exec();
    return q.rowsAffected() > 0;
}

} // namespace vesk
