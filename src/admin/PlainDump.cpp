/*
 * Writes a PostgreSQL database out as an SQL script by reading the system catalogs, and packs a
 * single file into a zip archive. WritePlainDump queries a cloned connection inside one read-only
 * transaction, turns the answers into statements, often with the server's own formatting
 * functions, and hands them to Writer, which buffers them on their way to a QSaveFile. The order
 * of the script matters: tables come before functions, defaults after both, and rows go in before
 * constraints, indexes and triggers. The target file is replaced by the final commit, which must
 * follow the last flush. ZipOneFile stands apart and works through libzip.
 */
#include "PlainDump.h"

#include "platform/core/Failure.h"
#include "platform/db/Result.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <zip.h>

namespace vesk {

namespace {

// The user's schemas, as the server names them in the catalog queries below.
const char* const kUserSchema = "n.nspname NOT LIKE 'pg\\_%' AND n.nspname <> 'information_schema'";
// Objects of an extension come with the extension.
QString notOfExtension(const char* classTable, const char* oid)
{
    // Extension members carry a pg_depend row of type 'e'. The class table is needed beside the
    // oid because oids are unique only within one catalog. Both arguments go into the SQL as they
    // are, so they must be fixed expressions such as "pg_class" and "c.oid".
    return QStringLiteral("NOT EXISTS (SELECT FROM pg_depend e WHERE e.classid = '") + QLatin1String(classTable)
           + QStringLiteral("'::regclass AND e.objid = ") + QLatin1String(oid)
           + QStringLiteral(" AND e.deptype = 'e')");
}
// The condition reads the alias c, so a query that uses it must name pg_class c. The two sequence
// queries below reach the table as t and repeat these names by hand; a change here has to be made
// there too.
const char* const kLeftOut = "c.relname NOT IN ('zdroits', 'zquoteparts')";

// Gathers the script as UTF-8, matching the client_encoding the script sets, and passes it to the
// file in large pieces. It has no destructor that flushes: the owner must call flush() before
// committing the file, or the tail of the script is lost.
class Writer {
public:
    explicit Writer(QSaveFile& f) : m_f(f) {}
    void line(const QString& s)
    {
        m_buffer += s.toUtf8();
        m_buffer += '\n';
        // Past 1 MiB (1 << 20 = 1048576 bytes) the buffer is written out, so memory stays bounded
        // by that size plus the last line, however large the tables are.
        if (m_buffer.size() > (1 << 20))
            flush();
    }
    void flush()
    {
        // A short write counts as a failure, as on a full disk. The exception leaves
        // WritePlainDump before commit(), so the QSaveFile drops its temporary file and a script
        // already at that path stays as it was.
        if (m_f.write(m_buffer) != m_buffer.size())
            throw Failure(QStringLiteral("Impossible d'écrire ") + m_f.fileName() + QStringLiteral(" : ")
                          + m_f.errorString());
        m_buffer.clear();
    }

private:
    QSaveFile& m_f;
    QByteArray m_buffer;
};

// Shorthand for a cell's text. Where NULL has a meaning of its own, as for a missing default or
// comment, the callers ask isNull instead.
QString q(const db::Result& r, int row, int col)
{
    return r.text(row, col);
}

} // namespace

// Phases run in the order in which the script must be replayed, and each reports a percentage:
// tables at 5, rows from 15 to 85, constraints at 88, indexes at 95. A Failure or a query error on
// the way leaves no new file at scriptPath.
void WritePlainDump(const db::Connection& connection, const QString& scriptPath,
                    const std::function<void(const QString&, int)>& progress)
{
    // The header lets progress default to an empty function, and calling an empty std::function
    // throws, hence the test.
    const auto step = [&](const QString& what, int percent) {
        if (progress)
            progress(what, percent);
    };
    // The transaction and settings below belong to this clone, so the caller's session keeps its
    // own transaction state and search path. c stays valid as long as own lives, which is to the
    // end of the function.
    std::unique_ptr<db::Connection> own = connection.clone();
    own->connect();
    db::Connection& c = *own;
    // One snapshot for the whole script; names qualified by the server's
    // own functions (an empty search path), values in unambiguous forms.
    c.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    // The last argument, true, limits each setting to the current transaction. With
    // extra_float_digits at 3, floating-point values are printed with enough digits to read back
    // as the same number.
    c.exec(QStringLiteral("SELECT set_config('search_path', '', true), set_config('DateStyle', 'ISO, YMD', true), "
                          "set_config('IntervalStyle', 'postgres', true), set_config('extra_float_digits', '3', "
                          "true), set_config('bytea_output', 'hex', true)"));

    // QSaveFile writes to a temporary file and renames it over scriptPath at commit(), so a
    // half-written script never takes the place of a good one.
    QSaveFile file(scriptPath);
    if (!file.open(QIODevice::WriteOnly))
        throw Failure(QStringLiteral("Impossible d'écrire ") + scriptPath + QStringLiteral(" : ") + file.errorString());
    Writer w(file);
    w.line(QStringLiteral("-- Vesk database backup"));
    w.line(QStringLiteral("SET client_encoding = 'UTF8';"));
    w.line(QStringLiteral("SET standard_conforming_strings = on;"));
    // Without this the server would check function bodies on creation and refuse an SQL function
    // that mentions a view or another function created further down.
    w.line(QStringLiteral("SET check_function_bodies = false;"));
    w.line(QStringLiteral("SET DateStyle = 'ISO, YMD';"));
    w.line(QStringLiteral("SET IntervalStyle = 'postgres';"));
    w.line(QStringLiteral("SET search_path = public, pg_catalog;"));

    step(QStringLiteral("Schémas"), 0);
    const QString userSchema = QString::fromLatin1(kUserSchema);
    // The LIKE pattern reaches the server as pg\_%, where the backslash makes the underscore
    // literal: pg_toast is left out, a schema named pgdata is kept. IF NOT EXISTS lets the script
    // run where public already exists.
    db::Result r = c.exec(QStringLiteral("SELECT quote_ident(n.nspname) FROM pg_namespace n WHERE ") + userSchema
                          + QStringLiteral(" ORDER BY n.nspname"));
    for (int i = 0; i < r.rowCount(); ++i)
        w.line(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + q(r, i, 0) + u';');
    // Extensions come ahead of the tables, whose columns may use their types. plpgsql is skipped
    // because a new database already has it.
    r = c.exec(QStringLiteral("SELECT format('CREATE EXTENSION IF NOT EXISTS %I WITH SCHEMA %I;', x.extname, "
                              "n.nspname) FROM pg_extension x JOIN pg_namespace n ON n.oid = x.extnamespace "
                              "WHERE x.extname <> 'plpgsql' ORDER BY x.oid"));
    for (int i = 0; i < r.rowCount(); ++i)
        w.line(q(r, i, 0));

    // Sequences of their own (an identity column makes its own).
    r = c.exec(
        QStringLiteral("SELECT format('CREATE SEQUENCE %I.%I AS %s INCREMENT %s MINVALUE %s MAXVALUE %s START %s CACHE "
                       "%s%s;', n.nspname, c.relname, format_type(s.seqtypid, NULL), s.seqincrement, s.seqmin, "
                       "s.seqmax, s.seqstart, s.seqcache, CASE WHEN s.seqcycle THEN ' CYCLE' ELSE '' END) "
                       "FROM pg_sequence s JOIN pg_class c ON c.oid = s.seqrelid JOIN pg_namespace n ON n.oid = "
                       "c.relnamespace WHERE ")
        + userSchema + QStringLiteral(" AND ") + notOfExtension("pg_class", "c.oid")
        + QStringLiteral(" AND NOT EXISTS (SELECT FROM pg_depend i WHERE i.objid = c.oid AND i.deptype = "
                         "'i') ORDER BY c.oid"));
    for (int i = 0; i < r.rowCount(); ++i)
        w.line(q(r, i, 0));

    // Tables: columns first; defaults once the functions they may call exist.
    step(QStringLiteral("Tables"), 5);
    // Partitions are left out here; their rows come through the partitioned parent, which the
    // cursor below reads as one table. The oid is the key that ties this result to the columns.
    const db::Result tables =
        c.exec(QStringLiteral("SELECT c.oid::bigint, format('%I.%I', n.nspname, c.relname), c.relpersistence = 'u' "
                              "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind IN ('r', "
                              "'p') AND NOT c.relispartition AND ")
               + userSchema + QStringLiteral(" AND ") + QLatin1String(kLeftOut) + QStringLiteral(" AND ")
               + notOfExtension("pg_class", "c.oid") + QStringLiteral(" ORDER BY c.oid"));
    // System columns (attnum below 1) and dropped ones are filtered out. Columns of tables that
    // are left out do come back, but do no harm: the loops below look up only the oids found in
    // tables.
    const db::Result columns = c.exec(
        QStringLiteral(
            "SELECT a.attrelid::bigint, quote_ident(a.attname), format_type(a.atttypid, a.atttypmod), a.attnotnull, "
            "a.attidentity, a.attgenerated, pg_get_expr(d.adbin, d.adrelid) "
            "FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
            "JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE c.relkind IN ('r', 'p') AND a.attnum > 0 AND NOT a.attisdropped AND ")
        + userSchema + QStringLiteral(" ORDER BY a.attrelid, a.attnum"));
    // What the later phases need to know of a column once its definition has been written. The
    // name is already quoted by quote_ident and goes into SQL as it is.
    struct Column {
        QString name;
        // Set for an ordinary default only; it stays empty for generated and identity columns,
        // which the defaults loop then passes over.
        QString def;
        bool generated = false;
        bool identityAlways = false;
    };
    // Both hashes are keyed by table oid, and their lists keep the attnum order of the query, so
    // the columns are made again in their original order.
    QHash<qint64, QList<Column>> byTable;
    QHash<qint64, QStringList> definitions;
    for (int i = 0; i < columns.rowCount(); ++i) {
        const qint64 oid = q(columns, i, 0).toLongLong();
        Column col{q(columns, i, 1), {}, false, false};
        QString d = col.name + u' ' + q(columns, i, 2);
        const QString identity = q(columns, i, 4);
        const QString generated = q(columns, i, 5);
        // pg_attrdef holds the expression of a generated column as well as a default, so
        // attgenerated must be tested first; otherwise the expression would be taken for a
        // default.
        if (generated == u"s") {
            d += QStringLiteral(" GENERATED ALWAYS AS (") + q(columns, i, 6) + QStringLiteral(") STORED");
            col.generated = true;
        } else if (identity == u"a" || identity == u"d") {
            d += identity == u"a" ? QStringLiteral(" GENERATED ALWAYS AS IDENTITY")
                                  : QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
            // 'a' means GENERATED ALWAYS, which refuses explicit values unless the INSERT
            // overrides it; 'd' means BY DEFAULT, which accepts them.
            col.identityAlways = identity == u"a";
        } else if (!columns.isNull(i, 6)) {
            col.def = q(columns, i, 6);
        }
        if (q(columns, i, 3) == u"t")
            d += QStringLiteral(" NOT NULL");
        definitions[oid] << d;
        byTable[oid] << col;
    }
    for (int t = 0; t < tables.rowCount(); ++t) {
        const qint64 oid = q(tables, t, 0).toLongLong();
        w.line((q(tables, t, 2) == u"t" ? QStringLiteral("CREATE UNLOGGED TABLE ") : QStringLiteral("CREATE TABLE "))
               + q(tables, t, 1) + QStringLiteral(" (\n    ") + definitions.value(oid).join(QStringLiteral(",\n    "))
               + QStringLiteral("\n);"));
    }

    step(QStringLiteral("Fonctions"), 10);
    // Only functions and procedures are asked for, since pg_get_functiondef raises an error on an
    // aggregate. Its text ends without a semicolon, so one is added below.
    r = c.exec(QStringLiteral("SELECT pg_get_functiondef(p.oid) FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                              "p.pronamespace WHERE p.prokind IN ('f', 'p') AND ")
               + userSchema + QStringLiteral(" AND ") + notOfExtension("pg_proc", "p.oid")
               + QStringLiteral(" ORDER BY p.oid"));
    for (int i = 0; i < r.rowCount(); ++i)
        w.line(q(r, i, 0).trimmed() + u';');
    for (int t = 0; t < tables.rowCount(); ++t)
        for (const Column& col : byTable.value(q(tables, t, 0).toLongLong()))
            if (!col.def.isEmpty())
                w.line(QStringLiteral("ALTER TABLE ") + q(tables, t, 1) + QStringLiteral(" ALTER COLUMN ") + col.name
                       + QStringLiteral(" SET DEFAULT ") + col.def + u';');

    // The rows, read through a cursor, written as statements of 500 rows.
    for (int t = 0; t < tables.rowCount(); ++t) {
        const qint64 oid = q(tables, t, 0).toLongLong();
        const QString table = q(tables, t, 1);
        // Rows take the range from 15 to 85. With 4 tables, the last one (t = 3) reports 15 + 70 *
        // 3 / 4 = 15 + 52 = 67, in whole numbers.
        step(table, 15 + 70 * t / std::max(1, tables.rowCount()));
        QStringList names, values;
        bool always = false;
        for (const Column& col : byTable.value(oid)) {
            // The server computes a generated column itself and rejects a value given for it.
            if (col.generated)
                continue;
            names << col.name;
            values << QStringLiteral("quote_nullable(") + col.name + u')';
            always = always || col.identityAlways;
        }
        // A table with no column to fill would give an empty list and a broken SELECT.
        if (names.isEmpty())
            continue;
        // One GENERATED ALWAYS identity column is enough to need the overriding clause, which
        // keeps the saved numbers and so the references to them.
        const QString head =
            QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names.join(u',')
            + (always ? QStringLiteral(") OVERRIDING SYSTEM VALUE VALUES") : QStringLiteral(") VALUES"));
        // the table's name comes from the server's format('%I.%I')
        // quote_nullable never gives NULL, so the row's text is whole
        c.exec(QStringLiteral("DECLARE vesk_dump NO SCROLL CURSOR FOR SELECT '(' || ")
               + values.join(QStringLiteral(" || ',' || ")) + QStringLiteral(" || ')' FROM ") + table);
        // Each fetch becomes one INSERT and an empty fetch ends the loop: 1200 rows give
        // statements of 500, 500 and 200 rows. The head is written after the test, so an empty
        // table gets no INSERT.
        for (;;) {
            const db::Result rows = c.exec(QStringLiteral("FETCH 500 FROM vesk_dump"));
            if (rows.rowCount() == 0)
                break;
            w.line(head);
            // The rows arrive as finished text such as ('1','abc',NULL). A comma follows each of
            // them but the last of the batch, which closes the statement.
            for (int i = 0; i < rows.rowCount(); ++i)
                w.line(q(rows, i, 0) + (i + 1 < rows.rowCount() ? QStringLiteral(",") : QStringLiteral(";")));
        }
        // The next table declares a cursor of the same name in the same transaction, which fails
        // while this one is open.
        c.exec(QStringLiteral("CLOSE vesk_dump"));
    }

    step(QStringLiteral("Séquences"), 85);
    // Inserting explicit values does not advance a sequence, so its position is set afterwards.
    // After a last value of 41, setval(..., 41, true) makes the next one 42 with a step of 1; a
    // sequence never used gets its start value with false, so that value itself comes next.
    r = c.exec(QStringLiteral("SELECT format('SELECT pg_catalog.setval(%L, %s, %s);', format('%I.%I', s.schemaname, "
                              "s.sequencename), COALESCE(s.last_value, s.start_value), CASE WHEN s.last_value IS NULL "
                              "THEN 'false' ELSE 'true' END) "
                              "FROM pg_sequences s WHERE s.schemaname NOT LIKE 'pg\\_%' AND s.schemaname <> "
                              "'information_schema' AND to_regclass(format('%I.%I', s.schemaname, "
                              "s.sequencename)) IS NOT NULL AND NOT EXISTS (SELECT FROM pg_depend d JOIN pg_class t "
                              "ON t.oid = d.refobjid WHERE d.objid = format('%I.%I', s.schemaname, "
                              "s.sequencename)::regclass AND d.deptype IN ('a', 'i') AND t.relname IN ('zdroits', "
                              "'zquoteparts'))"));
    for (int i = 0; i < r.rowCount(); ++i)
        w.line(q(r, i, 0));
    // Dependency type 'a' marks a sequence owned by a column, as serial makes it. Ownership can be
    // stated only now that both the sequence and the table exist.
    r = c.exec(QStringLiteral("SELECT format('ALTER SEQUENCE %I.%I OWNED BY %I.%I.%I;', sn.nspname, s.relname, "
                              "tn.nspname, t.relname, a.attname) FROM pg_depend d JOIN pg_class s ON s.oid = d.objid "
                              "AND s.relkind = 'S' JOIN pg_namespace sn ON sn.oid = s.relnamespace JOIN pg_class t "
                              "ON t.oid = d.refobjid JOIN pg_namespace tn ON tn.oid = t.relnamespace JOIN "
                              "pg_attribute a ON a.attrelid = t.oid AND a.attnum = d.refobjsubid WHERE d.deptype = "
                              "'a' AND t.relname NOT IN ('zdroits', 'zquoteparts') AND sn.nspname NOT LIKE 'pg\\_%'"));
    for (int i = 0; i < r.rowCount(); ++i)
        w.line(q(r, i, 0));

    step(QStringLiteral("Contraintes"), 88);
    const QString constraints =
        QStringLiteral("SELECT format('ALTER TABLE %I.%I ADD CONSTRAINT %I %s;', n.nspname, c.relname, k.conname, "
                       "pg_get_constraintdef(k.oid)) FROM pg_constraint k JOIN pg_class c ON c.oid = k.conrelid JOIN "
                       "pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'p') AND k.conislocal AND ");
    // Primary keys come first, then unique constraints, then exclusions and checks. Coming after
    // the rows, they are checked against the whole table at once instead of row by row.
    r = c.exec(constraints + userSchema + QStringLiteral(" AND ") + QLatin1String(kLeftOut)
               + QStringLiteral(" AND k.contype IN ('p', 'u', 'x', 'c') ORDER BY CASE k.contype WHEN 'p' THEN 0 "
                                "WHEN 'u' THEN 1 ELSE 2 END, k.oid"));
    for (int i = 0; i < r.rowCount(); ++i)
        w.line(q(r, i, 0));
    // Foreign keys wait until the keys they refer to exist. As the rows are already in, the order
    // in which the tables were loaded does not matter.
    r = c.exec(constraints + userSchema + QStringLiteral(" AND ") + QLatin1String(kLeftOut)
               + QStringLiteral(" AND k.contype = 'f' ORDER BY k.oid"));
    for (int i = 0; i < r.rowCount(); ++i)
        w.line(q(r, i, 0));

    // Views in the order of their dependencies on one another.
    step(QStringLiteral("Vues"), 92);
    const db::Result views = c.exec(
        QStringLiteral("SELECT c.oid::bigint, format('%I.%I', n.nspname, c.relname), c.relkind, "
                       "pg_get_viewdef(c.oid), c.relispopulated, obj_description(c.oid, 'pg_class') FROM pg_class c "
                       "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind IN ('v', 'm') AND ")
        + userSchema + QStringLiteral(" AND ") + notOfExtension("pg_class", "c.oid")
        + QStringLiteral(" ORDER BY c.oid"));
    // A view's query is stored as a rewrite rule, so what the view reads is found through the
    // dependencies of that rule. The last condition drops the view's dependence on itself.
    const db::Result deps = c.exec(QStringLiteral(
        "SELECT DISTINCT r.ev_class::bigint, d.refobjid::bigint FROM pg_rewrite r JOIN pg_depend d ON d.objid = "
        "r.oid AND d.classid = 'pg_rewrite'::regclass AND d.refclassid = 'pg_class'::regclass JOIN pg_class v ON "
        "v.oid = d.refobjid AND v.relkind IN ('v', 'm') WHERE d.refobjid <> r.ev_class"));
    QHash<qint64, QList<qint64>> needs;
    for (int i = 0; i < deps.rowCount(); ++i)
        needs[q(deps, i, 0).toLongLong()] << q(deps, i, 1).toLongLong();
    QHash<qint64, int> rowOf;
    for (int i = 0; i < views.rowCount(); ++i)
        rowOf.insert(q(views, i, 0).toLongLong(), i);
    QList<int> order;
    QHash<qint64, int> state; // 1 being placed, 2 placed
    // Depth-first placing: a view enters order after those it reads. If A reads B, place(A) calls
    // place(B) first and the order is B, A, whichever has the lower oid. State 1 stops the
    // recursion on a cycle, and a view missing from rowOf, such as an extension's, is passed over.
    std::function<void(qint64)> place = [&](qint64 oid) {
        if (state.value(oid) != 0 || !rowOf.contains(oid))
            return;
        state[oid] = 1;
        for (qint64 dep : needs.value(oid))
            place(dep);
        state[oid] = 2;
        order << rowOf.value(oid);
    };
    for (int i = 0; i < views.rowCount(); ++i)
        place(q(views, i, 0).toLongLong());
    for (int i : std::as_const(order)) {
        QString def = q(views, i, 3).trimmed();
        // The semicolon of pg_get_viewdef has to go because WITH NO DATA may still follow; each
        // branch then adds its own.
        if (def.endsWith(u';'))
            def.chop(1);
        if (q(views, i, 2) == u"v") {
            w.line(QStringLiteral("CREATE VIEW ") + q(views, i, 1) + QStringLiteral(" AS\n") + def + u';');
        } else {
            // Created empty, the view costs nothing until its indexes are in place; the REFRESH at
            // the end of the script fills it.
            w.line(QStringLiteral("CREATE MATERIALIZED VIEW ") + q(views, i, 1) + QStringLiteral(" AS\n") + def
                   + QStringLiteral("\nWITH NO DATA;"));
            if (!views.isNull(i, 5)) {
                // The server quotes the comment, which travels as a parameter, so quotes and
                // backslashes inside it come out as a valid literal.
                const db::Result comment =
                    c.exec(QStringLiteral("SELECT quote_literal($1)"), {db::toWire(q(views, i, 5))});
                w.line(QStringLiteral("COMMENT ON MATERIALIZED VIEW ") + q(views, i, 1) + QStringLiteral(" IS ")
                       + comment.text(0, 0) + u';');
            }
        }
    }

    step(QStringLiteral("Index"), 95);
    // Materialized views can have indexes too, which is why this step follows the views.
    r = c.exec(QStringLiteral("SELECT pg_get_indexdef(i.indexrelid) FROM pg_index i JOIN pg_class c ON c.oid = "
                              "i.indrelid JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind IN ('r', "
                              "'p', 'm') AND ")
               + userSchema + QStringLiteral(" AND ") + QLatin1String(kLeftOut) + QStringLiteral(" AND ")
               + notOfExtension("pg_class", "i.indexrelid")
               + QStringLiteral(" AND NOT EXISTS (SELECT FROM pg_constraint k WHERE k.conindid = i.indexrelid) "
                                "ORDER BY i.indexrelid"));
    for (int i = 0; i < r.rowCount(); ++i)
        w.line(q(r, i, 0) + u';');
    // Created after the rows, the triggers do not fire on the script's own INSERTs. Internal ones
    // are skipped because the server makes them itself along with the foreign keys.
    r = c.exec(QStringLiteral("SELECT pg_get_triggerdef(g.oid) FROM pg_trigger g JOIN pg_class c ON c.oid = "
                              "g.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace WHERE NOT g.tgisinternal AND ")
               + userSchema + QStringLiteral(" AND ") + QLatin1String(kLeftOut) + QStringLiteral(" ORDER BY g.oid"));
    for (int i = 0; i < r.rowCount(); ++i)
        w.line(q(r, i, 0) + u';');
    // Only views that held data in the source are filled. The dependency order counts here again,
    // since one materialized view may read another that must be filled first.
    for (int i : std::as_const(order))
        if (q(views, i, 2) == u"m" && q(views, i, 4) == u"t")
            w.line(QStringLiteral("REFRESH MATERIALIZED VIEW ") + q(views, i, 1) + u';');
    c.exec(QStringLiteral("COMMIT"));
    // The rest of the buffer must reach the file before commit() renames it into place.
    w.flush();
    if (!file.commit())
        throw Failure(QStringLiteral("Impossible d'écrire ") + scriptPath + QStringLiteral(" : ") + file.errorString());
    step(QStringLiteral("Terminé"), 100);
}

// Builds the archive in memory structures first; the input is read and compressed in zip_close, so
// the file must stay in place and unchanged until then.
void ZipOneFile(const QString& archive, const QString& file, const QString& entryName)
{
    QFile::remove(archive);
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        throw Failure(QStringLiteral("Impossible de créer l'archive ") + archive);
    // Offset 0 and length -1 take the file from its start to its end.
    zip_source_t* src = zip_source_file(z, QFile::encodeName(file).constData(), 0, -1);
    // On success the archive takes over the source and frees it; after a failure it still belongs
    // to this function, hence the zip_source_free below.
    zip_int64_t at = src ? zip_file_add(z, entryName.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
    if (at < 0) {
        // The message is copied first, because the text belongs to z and goes away with
        // zip_discard.
        const QString why = QString::fromUtf8(zip_strerror(z));
        if (src)
            zip_source_free(src);
        zip_discard(z);
        throw Failure(QStringLiteral("Impossible d'ajouter ") + file + QStringLiteral(" à l'archive : ") + why);
    }
    zip_set_file_compression(z, zip_uint64_t(at), ZIP_CM_DEFLATE, 9);
    // A successful zip_close frees z, but a failed one leaves it open, so it is discarded here,
    // and whatever stands at the archive's path is removed.
    if (zip_close(z) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(z));
        zip_discard(z);
        QFile::remove(archive);
        throw Failure(QStringLiteral("Impossible d'écrire l'archive ") + archive + QStringLiteral(" : ") + why);
    }
}

} // namespace vesk
