#include "Maintenance.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"

#include <initializer_list>

namespace vesk {

namespace {
void run(db::Connection& c, std::initializer_list<const char*> statements)
{
    for (const char* sql : statements) {
        db::Query q(c, QString::fromUtf8(sql));
        q.exec();
    }
}
} // namespace

void RefreshActorNames(db::Connection& c)
{
    run(c, {"REFRESH MATERIALIZED VIEW nomsad"});
}

void ForceDatabaseUpdate(db::Connection& c)
{
    run(c, {"UPDATE config SET lastversiondbupdate='11.000' "});
}

void CleanupDiscs(db::Connection& c)
{
    run(c, {"UPDATE repartphono SET refprefixe=TRIM(refprefixe),refsuffixe=TRIM(refsuffixe)",
            "UPDATE disques SET refprefixe=TRIM(refprefixe),refsuffixe=TRIM(refsuffixe)",
            "DELETE FROM doeu WHERE idoeu NOT IN (SELECT o.idoeu FROM oeu o)",
            // a link without reference must not make every disc look linked
            "DELETE FROM disques WHERE refprefixe||refsuffixe not in (   SELECT distinct refprefixe||refsuffixe   "
            "FROM doeu WHERE refprefixe||refsuffixe IS NOT NULL )",
            "DELETE FROM doeu WHERE iddoeu IN (   SELECT a.iddoeu FROM doeu a JOIN doeu b USING (id_disque,idoeu) "
            "WHERE a.iddoeu>b.iddoeu )",
            "DELETE from disques WHERE id_disque IN (   SELECT a.id_disque FROM disques a JOIN disques b USING "
            "(refprefixe,refsuffixe) WHERE a.id_disque>b.id_disque )"});
}

void CleanupFilms(db::Connection& c)
{
    run(c, {"DELETE FROM foeu WHERE idoeu NOT IN (SELECT o.idoeu FROM oeu o)",
            // a link without film code must not keep every film (NOT IN meets a null)
            "DELETE FROM films f WHERE codefilm not in (   SELECT codefilm FROM foeu WHERE codefilm IS NOT NULL )"});
}

int CountUnvalidatedConstraints(db::Connection& c)
{
    db::Query q(c, QStringLiteral("SELECT COUNT(*) AS cnt FROM pg_constraint WHERE NOT convalidated"));
    q.open();
    return q.value(0).toInt();
}

ConstraintValidationResult ValidateConstraints(db::Connection& c)
{
    // Each constraint with its table's schema, so that every one can be reached.
    db::Query list(c,
                   QStringLiteral("SELECT ns.nspname AS schemaname, cl.relname AS tablename, conname AS ConstraintName "
                                  "FROM pg_constraint co JOIN pg_class cl ON cl.oid=co.conrelid "
                                  "JOIN pg_namespace ns ON ns.oid=cl.relnamespace WHERE NOT convalidated "));
    list.open();
    ConstraintValidationResult r;
    db::Query validate(c);
    for (list.first(); !list.eof(); list.next()) {
        try {
            validate.setSql(QStringLiteral("ALTER TABLE %1.%2 VALIDATE CONSTRAINT %3")
                                .arg(db::quoteIdentifier(list.text(u"schemaname")),
                                     db::quoteIdentifier(list.text(u"tablename")),
                                     db::quoteIdentifier(list.text(u"constraintname"))));
            validate.exec();
            ++r.validated;
        } catch (const db::Error&) {
            ++r.failed;
        }
    }
    return r;
}

} // namespace vesk
