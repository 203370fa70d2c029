#include "Maintenance.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"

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
    db::TransactionGuard tx(c);
    run(c,
        {"UPDATE repartphono SET refprefixe=TRIM(refprefixe),refsuffixe=TRIM(refsuffixe)",
         "UPDATE disques SET refprefixe=TRIM(refprefixe),refsuffixe=TRIM(refsuffixe)",
         "UPDATE doeu SET refprefixe=TRIM(refprefixe),refsuffixe=TRIM(refsuffixe)",
         "DELETE FROM doeu WHERE idoeu NOT IN (SELECT o.idoeu FROM oeu o)",
         // A disc stays while a link names it, by its id (links made from
         // the imported lines) or by its reference (a link without
         // reference names no disc that way).
         "DELETE FROM disques d WHERE NOT EXISTS (SELECT 1 FROM doeu l WHERE l.id_disque = d.id_disque) "
         "AND NOT EXISTS (SELECT 1 FROM doeu l WHERE COALESCE(l.refprefixe, '') || COALESCE(l.refsuffixe, '') <> '' "
         "AND COALESCE(l.refprefixe, '') || COALESCE(l.refsuffixe, '') = "
         "COALESCE(d.refprefixe, '') || COALESCE(d.refsuffixe, ''))",
         // Of discs of one reference the first stays; the links and the
         // disc groups of the others move to it before they go.
         "CREATE TEMP TABLE cleanup_disc_keep ON COMMIT DROP AS SELECT a.id_disque AS dup, "
         "(SELECT min(b.id_disque) FROM disques b WHERE b.refprefixe = a.refprefixe AND b.refsuffixe = a.refsuffixe) "
         "AS keep FROM disques a WHERE EXISTS (SELECT 1 FROM disques b WHERE b.refprefixe = a.refprefixe "
         "AND b.refsuffixe = a.refsuffixe AND b.id_disque < a.id_disque)",
         "UPDATE doeu l SET id_disque = k.keep FROM cleanup_disc_keep k WHERE l.id_disque = k.dup",
         "DELETE FROM groupesdisqueslink g USING cleanup_disc_keep k WHERE g.id_disque = k.dup AND EXISTS "
         "(SELECT 1 FROM groupesdisqueslink o WHERE o.id_groupesdisques = g.id_groupesdisques "
         "AND o.id_disque = k.keep)",
         "UPDATE groupesdisqueslink g SET id_disque = k.keep FROM cleanup_disc_keep k WHERE g.id_disque = k.dup",
         "DELETE FROM disques d USING cleanup_disc_keep k WHERE d.id_disque = k.dup",
         "DELETE FROM doeu WHERE iddoeu IN (   SELECT a.iddoeu FROM doeu a JOIN doeu b USING (id_disque,idoeu) "
         "WHERE a.iddoeu>b.iddoeu )"});
    tx.commit();
}

void CleanupFilms(db::Connection& c)
{
    db::TransactionGuard tx(c);
    run(c, {"DELETE FROM foeu WHERE idoeu NOT IN (SELECT o.idoeu FROM oeu o)",
            // A film stays while a link names it, by its id or by its code.
            "DELETE FROM films f WHERE NOT EXISTS (SELECT 1 FROM foeu l WHERE l.idfilm = f.idfilm) "
            "AND NOT EXISTS (SELECT 1 FROM foeu l WHERE l.codefilm = f.codefilm)"});
    tx.commit();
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
