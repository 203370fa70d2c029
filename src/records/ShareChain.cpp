#include "ShareChain.h"

#include "shell/ShareTypes.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <cmath>

namespace vesk {

namespace frameFicheOeuvreCopyright11 {
VESK_RESOURCESTRING(frameFicheOeuvreCopyright11, Ask_SplitActor, "Dédoubler l'acteur sélectionné");
VESK_RESOURCESTRING(frameFicheOeuvreCopyright11, Msg_CreateNewHolder, "Voulez-vous créer un nouvel acteur \"%s\" ?");
VESK_RESOURCESTRING(frameFicheOeuvreCopyright11, Ask_SaveCopyrightEdits,
                    "Enregistrer les modifications apportées au copyright ?");
} // namespace frameFicheOeuvreCopyright11
namespace FicheOeuvre {
VESK_RESOURCESTRING(FicheOeuvre, Err_WorkLeftUnchanged, "Erreur : %s\r\nRien n'a été modifié.");
} // namespace FicheOeuvre

// The list is built at the first call and kept, so the returned reference stays valid.
const QStringList& ShareColumns()
{
    static const QStringList columns = [] {
        QStringList c;
        for (const QString& name : ShareTypeColumns)
            c << name.toLower();
        return c;
    }();
    return columns;
}

// Compares whole ten-thousandths: 99.99 becomes 999900 and is wrong, 99.99999 rounds to 1000000
// and passes. A value that can't be read as a number is not flagged.
bool IsShareTotalWrong(const QVariant& total)
{
    if (!total.isValid() || total.isNull())
        return false;
    bool ok = false;
    const double v = total.toDouble(&ok);
    // shares carry two decimals: a sum is 100 when it rounds to 100.0000,
    // whatever the last bits of its floating-point addition
    return ok && std::llround(v * 10000.0) != 1000000;
}

QVariant ShareTotal(const db::DataSet& rows, const QString& column)
{
    const int col = rows.fieldIndex(column);
    if (col < 0 || !rows.isActive())
        return {};
    double sum = 0;
    bool any = false;
    for (int r = 0; r < rows.rowCount(); ++r) {
        // the row being edited shows what was typed
        const QVariant v =
            rows.state() == db::DataSet::State::Edit && r == rows.recNo() ? rows.value(col) : rows.valueAt(r, col);
        if (!v.isNull()) {
            sum += v.toDouble();
            any = true;
        }
    }
    // The loop counts the stored rows, and the row being inserted is added here: stored shares of
    // 40 and 35 with 25 typed give 100.
    if (rows.state() == db::DataSet::State::Insert && !rows.value(col).isNull()) {
        sum += rows.value(col).toDouble();
        any = true;
    }
    return any ? QVariant(sum) : QVariant();
}

// A null or absent valid reads as false, so such a contract is shown disabled too.
bool GeneralContractShownDisabled(const QVariant& valid, bool focused)
{
    return !focused && !valid.toBool();
}

QString CopyrightRowsSql()
{
    return QStringLiteral("select cad.* FROM copyrightAD cad WHERE idoeu=:idoeu");
}

QString GeneralContractsSql()
{
    // The holder's name in ad goes before the name stored with the contract, which serves when the
    // holder isn't found. The left joins keep those contracts in the list, and valid is true only
    // when both parties were found; descending order puts true first.
    return QStringLiteral(
        "SELECT idcg,code,COALESCE(ced.nom,nomced)::VARCHAR(200) AS nomced,COALESCE(cess.nom,nomcess)::VARCHAR(200) "
        "AS nomcess,s.name AS nomsprd, (ced.idad IS NOT NULL AND cess.idad IS NOT NULL) AS valid "
        "FROM extcg e JOIN sprd s USING (idsprd) LEFT JOIN ad ced ON ced.idad=e.idadcedant "
        "LEFT JOIN ad cess ON cess.idad=e.idadcessionnaire ORDER BY valid DESC,nomsprd,nomced,nomcess");
}

// The macro stands for a column name, which a bound parameter can't supply, so it must be set
// before the query opens. A group has a null idterritoire and carries its idcountrygroup in the
// tisn column; the suffix [G] tells it from a country of the same name.
QString TerritoriesSql()
{
    // (the union's order by an expression needs the union as a subquery)
    return QStringLiteral("SELECT * FROM (SELECT idterritoire, tisn, &nom::VARCHAR(100) AS nom FROM territoires "
                          "WHERE NOT isobsolete UNION SELECT NULL, idcountrygroup, (name||' [G]')::VARCHAR(100) "
                          "FROM countrygroups) t ORDER BY UPPER(nom)");
}

QString TerritoryNameColumn(const QString& language)
{
    // Any language other than exactly "fr" gets the nom_en column.
    return language == u"fr" ? QStringLiteral("nom") : QStringLiteral("nom_en");
}

namespace {
// The record operator replaces the key, the creation time and the creator, and the expanded record
// fills the table's columns in their own order. A missing source row inserts nothing and returns
// no row.
const char* const CopyRow =
    "INSERT INTO copyrightad SELECT (ca #= hstore('idcopyright', "
    "nextval(pg_get_serial_sequence('copyrightad','idcopyright'))::TEXT) #= hstore('created', CURRENT_TIMESTAMP::TEXT) "
    "#= hstore('creator', SESSION_USER::TEXT)).* FROM copyrightad ca WHERE idcopyright=:idcopyright "
    "RETURNING idcopyright";
} // namespace

int DuplicateCopyrightRow(db::Connection& connection, int idcopyright)
{
    db::Query q(connection, QString::fromLatin1(CopyRow));
    q.setParam(u"idcopyright", idcopyright);
    q.open();
    if (q.isEmpty())
        throw db::Error::client(db::ClientCode::InvalidState,
                                QStringLiteral("La ligne %1 du copyright n'existe plus").arg(idcopyright));
    return q.value(0).toInt();
}

int SplitCopyrightRow(db::Connection& connection, int idcopyright)
{
    db::TransactionGuard tx(connection);
    QStringList halves;
    // Gives one assignment per share column, so a single UPDATE halves them all.
    for (const QString& c : ShareColumns())
        halves << QStringLiteral("%1=ARRONDIS(%1/2)").arg(c);
    db::Query half(connection,
                   QStringLiteral("UPDATE CopyrightAD SET %1 WHERE idcopyright=:idcopyright").arg(halves.join(u',')));
    half.setParam(u"idcopyright", idcopyright);
    // Halving comes before the copy, which then takes the halved values: a share of 50 becomes 25
    // in both rows. In the other order the copy would keep 50.
    half.exec();
    const int copy = DuplicateCopyrightRow(connection, idcopyright);
    tx.commit();
    return copy;
}

// No existing holder of that name is looked for, and no transaction is opened here.
int CreateHolderNamed(db::Connection& connection, const QString& name)
{
    db::Query q(connection, QStringLiteral("INSERT INTO ad (nom) VALUES (:s) RETURNING idad"));
    q.setParam(u"s", name);
    q.open();
    return q.value(0).toInt();
}

// A database error gives its own message(); for another exception the cast yields null and what()
// is read as UTF-8.
QString WorkLeftUnchangedText(const std::exception& e)
{
    const auto* d = dynamic_cast<const db::Error*>(&e);
    return FicheOeuvre::Err_WorkLeftUnchanged.format({d ? d->message() : QString::fromUtf8(e.what())});
}

} // namespace vesk
