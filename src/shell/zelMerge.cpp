/*
 * Merges duplicate records by running the caller's statements in one transaction. The order
 * matters: the callback and the filling of empty fields both need the other records, so the
 * deletion comes last, just before the commit. An exception on the way skips the commit and ends
 * in a message and false.
 */
#include "zelMerge.h"

#include "FailureMessage.h"
#include "Prompter.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QRegularExpression>

namespace vesk {

namespace {
constexpr unsigned INT2OID = 21;

// Tells whether the other record's value may go into the kept one: it must hold something where
// the kept field is empty. Kept "" with other "Paris" gives true; kept "Lyon" gives false.
bool fills(const db::FieldDef& f, const QVariant& kept, const QVariant& other)
{
    if (other.isNull())
        return false;
    switch (f.type) {
    case db::FieldType::String: return !other.toString().isEmpty() && (kept.isNull() || kept.toString().isEmpty());
    // A smallint column is left alone even when null.
    case db::FieldType::Integer: return f.typeOid != INT2OID && kept.isNull();
    case db::FieldType::LargeInt:
    case db::FieldType::Date:
    case db::FieldType::DateTime: return kept.isNull();
    default: return false; // Booleans, amounts, times, binaries stay as they are
    }
}
} // namespace

bool MergeRecords(db::Connection& connection, qlonglong keep, const QString& idList, const MergeStatements& sql,
                  const MergeCallback& callback)
{
    // The list enters the SQL as a macro, not as a bound parameter, so its form is checked before
    // a statement is built.
    if (!IsKeyList(idList)) {
        ShowMessage(QStringLiteral("Erreur: liste de clés invalide : %1").arg(idList), MessageKind::Error);
        return false;
    }
    auto prepare = [&](db::Query& q, const QString& text) {
        q.setSql(text);
        q.setMacro(u"list", idList);
        // Not every statement mentions the kept key, so it is set only where the parameter exists.
        if (q.hasParam(u"keep"))
            q.setParam(u"keep", keep);
    };
    try {
        db::TransactionGuard tx(connection);
        if (callback)
            callback(keep, idList);
        if (!sql.kept.isEmpty() && !sql.others.isEmpty()) {
            db::Query kept(connection), others(connection);
            prepare(kept, sql.kept);
            prepare(others, sql.others);
            kept.setUpdateTable(sql.keptTable, {sql.keptKey});
            kept.open();
            others.open();
            if (!kept.isEmpty()) {
                kept.edit();
                for (others.first(); !others.eof(); others.next())
                    for (int f = 0; f < kept.fieldCount(); ++f) {
                        // Columns are paired by name, as the two queries may select them in
                        // different orders; one missing from the others gives a negative index and
                        // is skipped.
                        const int o = others.fieldIndex(kept.field(f).name);
                        if (o >= 0 && fills(kept.field(f), kept.value(f), others.value(o)))
                            kept.setValue(f, others.value(o));
                    }
                kept.post();
            }
        }
        db::Query deletion(connection);
        prepare(deletion, sql.deletion);
        deletion.exec();
        tx.commit();
        return true;
    } catch (const db::Error& e) {
        ShowMessage(e.isServer() ? QStringLiteral("Erreur SQL (%1) : %2 \r\n%3\r\n%4")
                                       .arg(e.sqlState(), e.message(), e.detail(), e.statement())
                                 : QStringLiteral("Erreur: ") + e.message(),
                    MessageKind::Error);
    } catch (const std::exception& e) {
        Message m = FailureMessage(e);
        m.text = QStringLiteral("Erreur: ") + m.text;
        ShowMessage(m);
    }
    return false;
}

} // namespace vesk
