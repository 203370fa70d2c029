/*
 * Turns the values of a search into joins, conditions and bound parameters, and runs the writes on
 * the rights table. The search half only builds SQL text, while the other functions take a
 * connection and run their statements at once. Lists of keys enter the SQL as macro text, since
 * one parameter cannot stand for a whole IN list; single values are bound.
 */
#include "RightsListRules.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "shell/Ravav32.h"

namespace vesk {

QString ImportNumberList(const QString& text)
{
    QStringList kept;
    for (int n = 1;; ++n) {
        const QString field = GetField(text, n, u',').trimmed();
        if (field.isEmpty())
            break;
        const qint32 v = StrToIntOrZero(field);
        // The separate test for "0" tells a typed zero from a text that reads as 0 because it is
        // no number: "12, abc, 0, 7,,9" gives "12,0,7".
        if (v > 0 || field == u"0")
            kept << QString::number(v);
    }
    return kept.join(u',');
}

namespace {
bool hasValue(const QVariant& v)
{
    return v.isValid() && !v.isNull();
}
// A typed backslash stands for itself in a LIKE pattern, where a lone one
// is the escape; "%" and "_" keep their meaning.
QString typedBackslashes(QString text)
{
    return text.replace(u'\\', QStringLiteral("\\\\"));
}
} // namespace

ListFilter BuildRightsFilter(const RightsSearch& s)
{
    ListFilter f;
    // The result holds nothing but integers and commas, which is why it can be joined into the SQL
    // text instead of being bound.
    const QString imports = ImportNumberList(s.importNumbers);
    if (!imports.isEmpty())
        f.AddWhere(QStringLiteral("r.idimport in (") + imports + u')');
    if (hasValue(s.group)) {
        f.AddJoin(QStringLiteral("JOIN oegroupes og ON og.idoeu=r.idoeu AND og.idgroupe=:idgroupe"));
        f.AddParam(QStringLiteral("idgroupe"), s.group.toInt());
    }
    // One value serves both subqueries, as they name the same parameter.
    if (hasValue(s.period)) {
        f.AddWhere(QStringLiteral("date_paid BETWEEN (SELECT datemin FROM periodes WHERE idperiode=:idperiode) "
                                  "AND (SELECT datemax FROM periodes WHERE idperiode=:idperiode)"));
        f.AddParam(QStringLiteral("idperiode"), s.period.toInt());
    }
    if (hasValue(s.condition)) {
        f.AddJoin(QStringLiteral("JOIN dynamiccondition_byid(:iddyncondition,NULL,NULL,NULL) dc ON dc.id=r.idright"));
        f.AddParam(QStringLiteral("iddyncondition"), s.condition.toInt());
    }
    if (hasValue(s.thirdParty)) {
        f.AddWhere(QStringLiteral("r.idthirdparty=:idthirdparty"));
        f.AddParam(QStringLiteral("idthirdparty"), s.thirdParty.toInt());
    }
    if (!s.codeFilm.isEmpty()) {
        f.AddWhere(QStringLiteral("(r.SACEM_codefilm ~ :codefilm OR r.SACEM_av_codefilmsacem ~ :codefilm)"));
        f.AddParam(QStringLiteral("codefilm"), s.codeFilm);
    }
    const QString workJoin = QStringLiteral("JOIN oeu o ON o.idoeu=r.idoeu");
    if (!s.title.isEmpty()) {
        f.AddJoin(workJoin, true);
        f.AddWhere(QStringLiteral("o.titrelong ILIKE :title || '%'"));
        f.AddParam(QStringLiteral("title"), typedBackslashes(s.title));
    }
    if (!s.workCode.isEmpty()) {
        f.AddJoin(workJoin, true);
        f.AddWhere(QStringLiteral("o.cocv ILIKE :code || '%'"));
        f.AddParam(QStringLiteral("code"), typedBackslashes(s.workCode));
    }
    // Has to stay after the other rows, for it tests whether they added anything. Import text
    // without a usable number, such as "abc", adds nothing, so on its own it also ends here.
    if (f.isEmpty())
        f.AddWhere(QStringLiteral("r.idimport IS NULL"));
    return f;
}

// The #= operator overwrites the named fields of the source row. Every other column, idimport
// included, is carried over, so the copy of an imported line counts as imported too. The result is
// -1 when no line has this key.
int DuplicateRight(db::Connection& connection, int idright)
{
    db::TransactionGuard tx(connection);
    db::Query q(
        connection,
        QStringLiteral("INSERT INTO rights SELECT (r1).* FROM (\n"
                       "  SELECT t #= hstore('idright', nextval(pg_get_serial_sequence('rights','idright'))::TEXT)\n"
                       "           #= hstore('created', CURRENT_TIMESTAMP::TEXT)\n"
                       "           #= hstore('creator', SESSION_USER::TEXT)\n"
                       "  AS r1 FROM rights t WHERE idright=:idright) sub RETURNING idright"));
    q.setParam("idright", idright);
    q.open();
    const int created = q.isEmpty() ? -1 : q.value(0).toInt();
    tx.commit();
    return created;
}

int CountImportedRights(db::Connection& connection, const QList<int>& idrights)
{
    // PostgreSQL rejects an empty IN () as a syntax error, hence the early return.
    if (idrights.isEmpty())
        return 0;
    db::Query q(connection,
                QStringLiteral("SELECT COUNT(*) cnt FROM rights WHERE idright IN (&list) AND idimport IS NOT NULL"));
    q.setMacro("list", KeyListMacro(idrights));
    q.open();
    return q.value(0).toInt();
}

void DeleteRights(db::Connection& connection, const QList<int>& idrights)
{
    if (idrights.isEmpty())
        return;
    db::TransactionGuard tx(connection);
    db::Query q(connection, QStringLiteral("DELETE FROM rights WHERE idright IN (&list) "));
    q.setMacro("list", KeyListMacro(idrights));
    q.exec();
    tx.commit();
}

void TagRights(db::Connection& connection, const QList<int>& idrights, const QVariant& idtag)
{
    // The clearing statement has no :idtag, so the loop sets that parameter only when the text
    // names it.
    const bool clear = !idtag.isValid() || idtag.isNull();
    db::Query q(connection, clear ? QStringLiteral("UPDATE rights SET idtag=NULL WHERE idright=:idright")
                                  : QStringLiteral("UPDATE rights SET idtag=:idtag WHERE idright=:idright"));
    for (int id : idrights) {
        if (!clear)
            q.setParam("idtag", idtag.toInt());
        q.setParam("idright", id);
        q.exec();
    }
}

} // namespace vesk
