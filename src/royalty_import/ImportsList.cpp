/*
 * Builds the SQL behind the list of imports and runs the commands on the imports chosen in it.
 * ImportsListSql leaves a macro for one of the PreStatesSql texts, and RowStyleExpression turns
 * their slash-separated counters into a row colour, so the order of the counters and its patterns
 * must change together. The Can functions read an ImportsSelection without touching the database.
 * ReadCounterValue must run before ApplyCounterValue, which divides by the sum it read.
 */
#include "ImportsList.h"

#include "RoyaltyRun.h"

#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"

#include <QStringList>

namespace vesk::royalty {

VESK_RESOURCESTRING(ListeImports, Ask_ChangeRightsDate, "Changer la date des droits");
VESK_RESOURCESTRING(ListeImports, Ask_EnterNewRightsDate, "Indiquez la nouvelle date à laquelle associer ces droits");
VESK_RESOURCESTRING(ListeImports, Ask_ChangeAmount, "Changer le montant");
VESK_RESOURCESTRING(ListeImports, Ask_NewCounterValue, "Indiquez la nouvelle contre valeur à associer à ces droits");
VESK_RESOURCESTRING(ListeImports, Msg_Cleanup, "Nettoyage");
VESK_RESOURCESTRING(ListeImports, Msg_CleanupComplete, "La liste des imports a été nettoyée");

// Only %1, the colour expression, is filled here; the parameter and the macro stay for the caller
// to set before opening. The left joins keep imports without payer or without lines, whose null
// state is coloured like a finished one.
QString ImportsListSql()
{
    return QStringLiteral(
               "SELECT i.idimport, i.dt, i.itype, i.isubtype, i.nomfic, i.notes, i.libelle, i.idthirdparty, i.montant, "
               "i.periode, i.lockeddate, i.matchesok, i.unimportdate, i.fullfilename, i.montantdevise, i.rightsdate, "
               "i.filtername, t.nom AS lien, s.importstate::varchar(30) AS importstate, %1 AS rowstyle "
               "FROM imports i LEFT JOIN thirdparty t ON t.idthirdparty = i.idthirdparty "
               "LEFT JOIN (&prestates) s ON s.idimport = i.idimport "
               "WHERE :viewinactive::boolean OR (i.lockeddate IS NULL AND i.unimportdate IS NULL) "
               "ORDER BY i.idimport DESC")
        .arg(RowStyleExpression(QStringLiteral("i.unimportdate"), QStringLiteral("i.lockeddate"),
                                QStringLiteral("s.importstate")));
}

// The five counts are joined in a fixed order: type of right, family, territory, work, songbook.
// So 0/2/1/0/0 means two lines with an unmatched family text and one without territory. Whether
// songbook_text is filled decides if a line can count under songbooks or under works, never both.
QString PreStatesSql(bool detailed)
{
    if (!detailed)
        return QStringLiteral(
            "SELECT idimport, concat_ws('/', "
            "count(*) FILTER (WHERE idtypeofright IS NULL), "
            "count(*) FILTER (WHERE idfamilyofrights IS NULL AND btrim(COALESCE(familyofrights_text, '')) <> ''), "
            "count(*) FILTER (WHERE idterritoire IS NULL), "
            "count(*) FILTER (WHERE idoeu IS NULL AND COALESCE(songbook_text, '') = ''), "
            "count(*) FILTER (WHERE idgroupe IS NULL AND COALESCE(songbook_text, '') <> '')) AS importstate "
            "FROM rights GROUP BY idimport");
    // DISTINCT ignores nulls, hence the COALESCE: lines without any text count together as one.
    // Three unmatched types of right reading A, A and null give 2 here and 3 in the plain form.
    return QStringLiteral(
        "SELECT idimport, concat_ws('/', "
        "count(DISTINCT COALESCE(typeofrights_text, '')) FILTER (WHERE idtypeofright IS NULL), "
        "count(DISTINCT familyofrights_text) FILTER (WHERE idfamilyofrights IS NULL "
        "AND btrim(COALESCE(familyofrights_text, '')) <> ''), "
        "count(DISTINCT COALESCE(country_text, '')) FILTER (WHERE idterritoire IS NULL), "
        "count(DISTINCT COALESCE(code, '') || COALESCE(title, '') || COALESCE(authors, '')) "
        "FILTER (WHERE idoeu IS NULL AND id_recueil IS NULL AND COALESCE(songbook_text, '') = ''), "
        "count(DISTINCT songbook_text) FILTER (WHERE idgroupe IS NULL AND COALESCE(songbook_text, '') <> '')) "
        "AS importstate FROM rights GROUP BY idimport");
}

QString RowStyleExpression(const QString& unimportdate, const QString& lockeddate, const QString& state)
{
    // The first arg call fills %1 to %3 at once and each later one the lowest number left, so the
    // int calls must keep the order of %4 to %8. The all-zero states are tested before the
    // pattern, which would match them too and turn finished imports orange. 0/2/1/0/0 gives
    // Orange, 1/0/0/0/0 gives BoldRed.
    return QStringLiteral("CASE WHEN %1 IS NOT NULL THEN %4 WHEN %2 IS NOT NULL THEN %5 "
                          "WHEN COALESCE(%3, '') IN ('', '0/0/0/0/0', '0/0/0/0') THEN %6 "
                          "WHEN %3 ~ '^0/\\d+/\\d+/0/0$|^0/\\d+/\\d+/0$' THEN %7 ELSE %8 END")
        .arg(unimportdate, lockeddate, state)
        .arg(int(ImportRowStyle::Deleted))
        .arg(int(ImportRowStyle::Disabled))
        .arg(int(ImportRowStyle::Normal))
        .arg(int(ImportRowStyle::Orange))
        .arg(int(ImportRowStyle::BoldRed));
}

bool IsRoyaltyType(const QString& itype)
{
    return itype == u"REPARTDG" || itype == u"REPARTPHO" || itype == u"DDIRECTS" || itype == u"RIGHTS";
}

bool CanMatch(const ImportsSelection& s)
{
    return s.selected == 1 && IsRoyaltyType(s.itype);
}

bool CanChangeRightsDate(const ImportsSelection& s)
{
    return s.selected > 0 && IsRoyaltyType(s.itype);
}

bool CanUnimport(const ImportsSelection& s)
{
    if (s.selected <= 0)
        return false;
    return (s.active && (IsRoyaltyType(s.itype) || s.itype == u"BulkImport"))
           || (s.itype == u"CATALOGUE" && s.isubtype == u"Principale");
}

void LockImports(db::Connection& c, const QList<int>& ids)
{
    // The null test in the statement keeps the date of the first lock when an import is locked
    // again.
    for (int id : ids)
        db::exec(
            c,
            QStringLiteral(
                "UPDATE imports SET lockeddate = current_date WHERE idimport = $1::integer AND lockeddate IS NULL"),
            {id});
}

void UnlockImports(db::Connection& c, const QList<int>& ids)
{
    for (int id : ids)
        db::exec(c,
                 QStringLiteral(
                     "UPDATE imports SET lockeddate = NULL WHERE idimport = $1::integer AND lockeddate IS NOT NULL"),
                 {id});
}

void CleanUpImports(db::Connection& c)
{
    db::exec(c,
             QStringLiteral("UPDATE imports i SET unimportdate = now() WHERE i.itype = 'RIGHTS' "
                            "AND NOT EXISTS (SELECT 1 FROM rights r WHERE r.idimport = i.idimport)"),
             {});
}

void ChangeRightsDate(db::Connection& c, const QList<int>& ids, const QDate& date)
{
    if (ids.isEmpty())
        return;
    // The imports row and its lines carry the same date, so both are updated for all the imports
    // before the single commit.
    db::TransactionGuard tx(c);
    for (int id : ids) {
        db::exec(c, QStringLiteral("UPDATE imports SET rightsdate = $2::date WHERE idimport = $1::integer"),
                 {id, date});
        db::exec(c, QStringLiteral("UPDATE rights SET date_paid = $2::date WHERE idimport = $1::integer"), {id, date});
    }
    tx.commit();
}

// The braces of the array text are cut off: {EUR} has 5 characters and mid(1, 3) gives EUR. A
// comma means several currencies, which give an empty string.
QString CounterValueInfo::singleCurrency() const
{
    if (currencies.contains(u',') || currencies.size() < 2)
        return {};
    return currencies.mid(1, currencies.size() - 2);
}

CounterValueInfo ReadCounterValue(db::Connection& c, int idimport)
{
    // An import without lines still returns one row, with sums of 0 and a null array; the zero
    // then makes ApplyCounterValue refuse it.
    const QString sql =
        QStringLiteral("SELECT COALESCE(sum(amountpaid)::numeric, 0), COALESCE(sum(amountpaidincurrency), 0), "
                       "array_agg(DISTINCT currency)::text FROM rights WHERE idimport = $1::integer");
    const db::Result r = c.exec(sql, {db::toWire(idimport)});
    CounterValueInfo info;
    info.amount = r.value(0, 0).toDouble();
    info.inCurrency = r.value(0, 1).toDouble();
    info.currencies = r.isNull(0, 2) ? QString() : r.text(0, 2);
    return info;
}

// Each line gets a share of the new amount in proportion to its amount in currency: with lines of
// 100 and 300, an amount of 200 makes them 50 and 150. The info must be that of the same import,
// or the lines would not add up to the amount.
void ApplyCounterValue(db::Connection& c, int idimport, const CounterValueInfo& info, std::optional<double> amount,
                       const QString& currency)
{
    if (info.inCurrency == 0)
        throw Failure(Err_NullAmountInCurrency);
    // With nothing to set, the UPDATE of the lines would have an empty SET list.
    if (!amount && currency.isEmpty())
        return;
    db::TransactionGuard tx(c);
    QStringList sets;
    QVariantList params{idimport};
    if (amount) {
        db::exec(c, QStringLiteral("UPDATE imports SET montant = $2::float8 WHERE idimport = $1::integer"),
                 {idimport, *amount});
        params << *amount << info.inCurrency;
        sets << QStringLiteral("amountpaid = amountpaidincurrency * $2::float8 / $3::float8");
    }
    if (!currency.isEmpty()) {
        // The placeholder is numbered after the append: $4 when an amount took $2 and $3, $2 when
        // the currency is alone.
        params << currency.left(4);
        sets << QStringLiteral("currency = $%1::varchar").arg(params.size());
    }
    db::exec(c,
             QStringLiteral("UPDATE rights SET %1 WHERE idimport = $1::integer").arg(sets.join(QStringLiteral(", "))),
             params);
    tx.commit();
}

QString ImportGroupNameExpression(const QString& alias)
{
    // a missing label or file name is left out of the name, never the
    // whole name: a group always has one
    return QStringLiteral("'Import ' || %1.idimport || COALESCE(' - ' || NULLIF(btrim(%1.libelle), ''), '') "
                          "|| COALESCE(' - ' || NULLIF(btrim(%1.nomfic), ''), '')")
        .arg(alias);
}

QList<int> CreateImportGroups(db::Connection& c, const QList<int>& ids)
{
    QList<int> made;
    db::TransactionGuard tx(c);
    for (int id : ids) {
        // Selecting from imports makes an unknown key return no row, so it is skipped below
        // instead of failing. The name is cut to 250 characters.
        const QString sql = QStringLiteral("INSERT INTO groupes (nom, dynamiccondition, idtypegroupe) "
                                           "SELECT left(%1, 250), 'IDIMPORT=' || i.idimport, 9 "
                                           "FROM imports i WHERE i.idimport = $1::integer RETURNING idgroupe")
                                .arg(ImportGroupNameExpression(QStringLiteral("i")));
        const db::Result r = c.exec(sql, {db::toWire(id)});
        if (r.rowCount() == 0)
            continue;
        const int g = r.value(0, 0).toInt();
        db::exec(c, QStringLiteral("SELECT rebuilddynamicgroup($1::integer, true)"), {g});
        made << g;
    }
    tx.commit();
    return made;
}

void AutoMatchWorks(db::Connection& c, const QList<int>& ids)
{
    if (ids.isEmpty())
        return;
    const QString keys = db::intArrayLiteral(ids);
    // A function name cannot be bound, so it is written in from this fixed list, while the keys
    // are bound as one array text. The matching runs again after createmissingcodes to work on
    // what that leaves.
    for (const char* f : {"automatchworks", "createmissingcodes", "automatchworks"})
        db::exec(c, QStringLiteral("SELECT %1($1::text)").arg(QLatin1String(f)), {keys});
}

} // namespace vesk::royalty
