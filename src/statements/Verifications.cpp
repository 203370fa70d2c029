/*
 * Compares each collected amount with what its shares pay out, and acts on the differences found.
 * Two SQL texts do the comparison in the database: one sums the differences per work, the other
 * lists the shares behind them. The Open functions bind the filters and open a query the caller
 * owns; the export then reads the global result, and the search for faulty royalty lines reads the
 * detail. Both checks read zdroits and zquoteparts as they stand, so a computation has to fill
 * these tables first.
 */
#include "Verifications.h"

#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "platform/spreadsheet/WorkbookWriter.h"
#include "shell/Ravav32.h"

#include <QSet>

#include <algorithm>

namespace vesk::statements {

namespace {

// Amount by amount: what its shares pay out and the percentage they share.
const char* const kVerifsGlobalSql = R"SQL(
WITH verifs AS (
    SELECT d.idzdroits, d.idoeu, d.idimport, d.accountcode, d.montant::numeric AS montant, r.authors, r.accountname,
           arrondis4(COALESCE(sum(COALESCE(q.selectedqp, 0)::numeric / 100 * d.montant::numeric
                                  * COALESCE(q.baseredevance, 100)::numeric / 100), 0)) AS reverse,
           COALESCE(sum(100 * COALESCE(q.selectedqp, 0)::numeric / 100
                        * COALESCE(q.baseredevance, 100)::numeric / 100), 0) AS pcterr
    FROM zdroits d
    JOIN rights r ON r.idright = d.idright
    LEFT JOIN zquoteparts q ON q.idzdroits = d.idzdroits
    GROUP BY d.idzdroits, d.idoeu, d.idimport, d.accountcode, d.montant, r.authors, r.accountname
), erreurs1 AS (
    SELECT idoeu, accountcode, authors, accountname &import_select,
           sum(reverse - montant) AS montanterreur, min(pcterr) AS minpcterr, max(pcterr) AS maxpcterr
    FROM verifs
    WHERE abs(reverse - montant) > :seuil::numeric
    GROUP BY idoeu, accountcode, authors, accountname &import_groupby
)
SELECT e.idimport, tp.nom AS tiers, o.cocv, e.accountcode, e.accountname, o.titrelong, e.authors, e.montanterreur,
       e.idoeu, e.minpcterr, e.maxpcterr
FROM erreurs1 e
JOIN oeu o ON o.idoeu = e.idoeu
LEFT JOIN imports i ON i.idimport = e.idimport
LEFT JOIN thirdparty tp ON tp.idthirdparty = i.idthirdparty
WHERE (:socid::integer IS NULL OR o.idsociete = :socid)
  AND (:idgroupe::integer IS NULL
       OR EXISTS (SELECT 1 FROM oegroupes og WHERE og.idoeu = o.idoeu AND og.idgroupe = :idgroupe))
ORDER BY o.titrelong, e.idoeu
)SQL";

// Share by share, the faulty amounts; the condition is written "--" for a
// rate without condition, else as the weight of its conditions in
// hexadecimal.
const char* const kVerifsDetailSql = R"SQL(
WITH verifs AS (
    SELECT d.idzdroits, d.montant::numeric AS montant,
           arrondis4(COALESCE(sum(COALESCE(q.selectedqp, 0)::numeric / 100 * d.montant::numeric
                                  * COALESCE(q.baseredevance, 100)::numeric / 100), 0)) AS reverse
    FROM zdroits d
    LEFT JOIN zquoteparts q ON q.idzdroits = d.idzdroits
    WHERE (:idoeu::integer IS NULL OR d.idoeu = :idoeu)
    GROUP BY d.idzdroits, d.montant
), erreurs1 AS (
    SELECT v.idzdroits, sum(v.reverse - v.montant) AS montanterreur
    FROM verifs v
    WHERE :seuil::numeric IS NULL OR abs(v.reverse - v.montant) > :seuil::numeric
    GROUP BY v.idzdroits
)
SELECT o.idoeu, o.titrelong, o.cocv, ar.nom, aq.nom AS nomadreel, d.idzdroits, d.idright, t.code, d.montant,
       arrondis4(COALESCE(q.selectedqp, 0)::numeric / 100 * d.montant::numeric
                 * COALESCE(q.baseredevance, 100)::numeric / 100) AS reversement,
       e.montanterreur, COALESCE(q.selectedqp, 0) AS selectedqp,
       COALESCE(q.selectedqp, 0) * COALESCE(q.baseredevance, 100) / 100 AS finalqp,
       q.baseredevance, q.comesfrom, q.idroy, ra.adorigine AS radorigine, ra.adapayer AS radapayer,
       ra.paysorigine AS rpaysorigine, d.accountcode AS dadorigine, d.accountpaidcode AS dadapayer,
       te.smallcode AS terrname,
       CASE WHEN q.poids2 IS NULL THEN NULL WHEN q.poids2 = 1 THEN '--' ELSE to_hex(q.poids2::integer) END AS condition,
       d.date_paid, date2repartsacem(d.date_paid) AS numrepart, left(dc.name, 150)::varchar(150) AS conditionname
FROM erreurs1 e
JOIN zdroits d ON d.idzdroits = e.idzdroits
LEFT JOIN zquoteparts q ON q.idzdroits = d.idzdroits
LEFT JOIN royaltiesad ra ON ra.idroyalty = q.idroy
LEFT JOIN dynconditions dc ON dc.iddyncondition = ra.iddyncondition
JOIN oeu o ON o.idoeu = d.idoeu
JOIN typesofrights t ON t.idtypeofright = d.typedroits
LEFT JOIN ad ar ON ar.idad = ra.idad
LEFT JOIN ad aq ON aq.idad = q.idad
LEFT JOIN territoires te ON te.idterritoire = d.idterritoire
ORDER BY o.titrelong, o.idoeu, d.idzdroits, aq.nom
)SQL";

} // namespace

// Not runnable as it stands: the macros &import_select and &import_groupby and the parameters are
// still to be filled, as OpenVerifsGlobal does. Trimming drops the line breaks at both ends of the
// raw literal.
QString VerifsGlobalSql()
{
    return QString::fromUtf8(kVerifsGlobalSql).trimmed();
}

// An amount of 200 with one share of 50 on an empty base and one of 50 on a base of 80 pays out
// 100 + 80 = 180, so its difference is -20 and its percentage 90. The threshold is applied to each
// amount before the sum: differences of +5 and -5 in one group both count as faulty, and the group
// is listed with a montanterreur of 0.
void OpenVerifsGlobal(db::Query& query, double threshold, bool byImport, const WorksScope& scope)
{
    // The caller may reuse one query for successive checks, so the previous result is closed
    // before the text changes.
    query.close();
    query.setSql(VerifsGlobalSql());
    // Without the split by import the column still has to exist, since the outer SELECT and its
    // join on imports name it. The constant 0 fills it and needs no grouping, hence the empty
    // macro below. The leading commas belong to the macros because the lists they extend end
    // without one.
    query.setMacro(u"import_select", byImport ? QStringLiteral(",idimport") : QStringLiteral(",0 AS idimport"));
    query.setMacro(u"import_groupby", byImport ? QStringLiteral(",idimport") : QString());
    // The comparison is strict: at 0.01, a difference of exactly 0.01 is not listed, while 0.02
    // is, in either direction.
    query.setParam(u"seuil", threshold);
    // A null parameter switches its condition off. At most one of the two is set, and for
    // Kind::All both are null and the id is ignored.
    query.setParam(u"socid", scope.kind == WorksScope::Kind::Company ? QVariant(scope.id) : QVariant());
    query.setParam(u"idgroupe", scope.kind == WorksScope::Kind::Group ? QVariant(scope.id) : QVariant());
    query.open();
}

// Holds no macro, only the parameters seuil and idoeu. The shares are joined with LEFT JOIN, so an
// amount without any share still gives one line, with a reversement of 0. A poids2 of 1 gives the
// condition "--" and one of 26 gives "1a".
QString VerifsDetailSql()
{
    return QString::fromUtf8(kVerifsDetailSql).trimmed();
}

// A null threshold lists every amount and a null idoeu every work. The montanterreur is that of
// the whole amount, repeated on each of its lines: 100 shared as 60 and 30 gives two lines that
// both carry -10, so a total must count it once per amount.
void OpenVerifsDetail(db::Query& query, const QVariant& threshold, const QVariant& idoeu)
{
    query.close();
    query.setSql(VerifsDetailSql());
    query.setParam(u"seuil", threshold);
    query.setParam(u"idoeu", idoeu);
    query.open();
}

// The extension is added after the clean-up of the name, which therefore cannot alter it.
QString VerificationsFileName(const QString& periodSubtitle)
{
    return SanitizeFileName(QStringLiteral("Verifs ") + periodSubtitle) + QStringLiteral(".xlsx");
}

// Expects the columns of the global check and keeps the order of its rows. The file is written by
// the save at the end, so an earlier failure does not reach it.
void ExportVerifications(const db::DataSet& verifs, const QString& periodSubtitle, const QString& fileName)
{
    auto w = spreadsheet::WorkbookWriter::create(spreadsheet::WorkbookWriter::Kind::Xlsx);
    const int sheet = w->addSheet();
    w->writeText(sheet, 0, 0, QStringLiteral("Liste des vérifications pour ") + periodSubtitle);
    // The order must match the column numbers given to number() and text() below.
    const QStringList headers{QStringLiteral("IdImport"),      QStringLiteral("IdOeu"),   QStringLiteral("Tiers"),
                              QStringLiteral("Code"),          QStringLiteral("Account"), QStringLiteral("Titre"),
                              QStringLiteral("Montant erreur")};
    for (int c = 0; c < headers.size(); ++c)
        w->writeText(sheet, 2, c, headers[c]);
    // Positions are looked up once, before the loop, instead of for each row.
    const int fImport = verifs.fieldNo(u"idimport"), fOeu = verifs.fieldNo(u"idoeu"), fTiers = verifs.fieldNo(u"tiers"),
              fCocv = verifs.fieldNo(u"cocv"), fAccount = verifs.fieldNo(u"accountcode"),
              fTitre = verifs.fieldNo(u"titrelong"), fErreur = verifs.fieldNo(u"montanterreur");
    for (int r = 0; r < verifs.rowCount(); ++r) {
        // Rows count from 0: the title is on row 0, row 1 stays blank and the headings are on row
        // 2, so record 0 goes to row 3.
        const int row = r + 3;
        // A null leaves the cell blank; converted, it would appear as a 0.
        auto number = [&](int col, int field) {
            const QVariant v = verifs.valueAt(r, field);
            if (!v.isNull())
                w->writeNumber(sheet, row, col, v.toDouble());
        };
        // A null converts to an empty string, so null and empty texts both leave the cell blank.
        auto text = [&](int col, int field) {
            const QString v = verifs.valueAt(r, field).toString();
            if (!v.isEmpty())
                w->writeText(sheet, row, col, v);
        };
        number(0, fImport);
        number(1, fOeu);
        text(2, fTiers);
        text(3, fCocv);
        text(4, fAccount);
        text(5, fTitre);
        number(6, fErreur);
    }
    w->save(fileName);
}

// An empty list still creates the group, without works. The list {4, 7, 4} links two works, in the
// order 4, 7.
int CreateGroupOfWorks(db::Connection& connection, const QString& name, const QList<int>& idoeus)
{
    // Covers the group and its links together, so that a failure on one link does not leave a
    // partly filled group.
    db::TransactionGuard guard(connection);
    const int id =
        connection.exec(QStringLiteral("INSERT INTO groupes (nom) VALUES ($1) RETURNING idgroupe"), {db::toWire(name)})
            .text(0, 0)
            .toInt();
    QSet<int> done;
    for (int idoeu : idoeus) {
        if (done.contains(idoeu))
            continue;
        done.insert(idoeu);
        connection.exec(QStringLiteral("INSERT INTO oegroupes (idgroupe, idoeu) VALUES ($1, $2)"),
                        {db::toWire(id), db::toWire(idoeu)});
    }
    // Reached only when all inserts have succeeded.
    guard.commit();
    return id;
}

// The detail gives one line per share, so the same idright can come back many times; it is kept
// once, and lines without one are skipped. The lines are ordered by title, work and amount, hence
// the sort at the end to return ascending keys.
QList<int> FaultyRightsOfWork(db::Connection& connection, int idoeu)
{
    // A query of its own, so that a detail the caller has open is not replaced.
    db::Query q(connection);
    OpenVerifsDetail(q, kDefaultThreshold, idoeu);
    QList<int> ids;
    const int f = q.fieldNo(u"idright");
    for (int r = 0; r < q.rowCount(); ++r) {
        const QVariant v = q.valueAt(r, f);
        if (!v.isNull() && !ids.contains(v.toInt()))
            ids << v.toInt();
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// SQL evaluates the right-hand sides on the row as it was, so COALESCE sees the old date_paid. A
// line paid on day 10 and moved to day 40 keeps 10 as its first date; moved again to day 70, it
// still keeps 10. The keys travel as one array parameter: a repeated key moves its line once, and
// an empty array matches no line, giving 0.
qint64 ShiftRightsDate(db::Connection& connection, const QList<int>& idrights, QDate date)
{
    const db::Result r = db::exec(
        connection,
        QStringLiteral("UPDATE rights SET date_paid_initial = COALESCE(date_paid_initial, date_paid), date_paid = $1 "
                       "WHERE idright = ANY ($2::integer[])"),
        {date, db::intArrayLiteral(idrights)});
    return r.rowsAffected();
}

} // namespace vesk::statements
