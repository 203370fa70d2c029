/*
 * Holds the SQL of the rights-holder sheet and the small writes and lookups that go with it. The
 * HolderSql texts select by the :idad parameter, apart from the two pick lists HeirCandidates and
 * Companies, which take none. The functions each run one statement on the connection they are
 * given and open no transaction, so grouping several of them is up to the caller.
 * ApplyNewHolderDefaults differs: it fills fields of a data set and leaves the posting to its
 * caller.
 */
#include "HolderRules.h"

#include "platform/db/Query.h"

namespace vesk {

namespace HolderSql {
const char* const Holder = "SELECT a.*, a.codeipi, a.coad FROM ad a WHERE idad=:idad";
const char* const Codes =
    "SELECT ca.idcodead, ca.codetype, code, ca.idthirdparty, ca.idad, ca.ismain FROM codesAD ca WHERE idad=:idad";
const char* const Balances = "SELECT * FROM soldes WHERE idad=:idad";
const char* const Credits = "SELECT * FROM creditsex WHERE idad=:idad ORDER BY datecredit, id_creditex";
const char* const Payments = "SELECT * FROM Payments WHERE idad=:idad ORDER BY paymentdate DESC";
// Rows tied to a work or a contract are left out by the two IS NULL tests; what remains is the
// holder's own default row.
const char* const DefaultRates =
    "SELECT idad,qpdep,qpdrm,qpphono,qpdivers,qpetranger,qppartitions,qprecueils,qplicences ,qpetdep,qpetdrm,qpetphono,"
    "qpetdivers,qpetpartitions,qpetrecueils,qpetlicences ,qpautre1,qpautre2,qpautre3,qpautre4,qpautre5,idroyalty "
    "FROM RoyaltiesAD c WHERE c.idad=:idad AND idoeu IS NULL AND idcontrat IS NULL";
const char* const Heirs = "SELECT * FROM deceasedadlinks WHERE idaddeceased=:idad";
// EXCEPT takes out holders already recorded as deceased, so none of them is offered as an heir. An
// isgroupead left null counts as not a group.
const char* const HeirCandidates =
    "WITH filtact AS ( SELECT idad FROM ad WHERE NOT COALESCE(isgroupead,FALSE) EXCEPT SELECT idaddeceased FROM "
    "deceasedadlinks ) SELECT idad,nom FROM ad a JOIN filtact USING(idad) ORDER BY nom";
// The link's own key, id_groupesadlink, is selected because RemoveGroupMember deletes by it, not
// by the holder's id.
const char* const Members = "select idad, codecle, nom, g.id_groupesadlink from ad a join groupesadlink g on "
                            "g.idadmembre=a.idad WHERE g.idadgroupe=:idad";
const char* const Candidates = "select idad, codecle, nom from ad a where idad not in (select idadmembre from "
                               "groupesadlink where idadgroupe=:idad) and not coalesce(IsGroupeAd,false)";
// The sort column puts the blank entry (0) ahead of the companies (1), whatever their names.
const char* const Companies =
    "SELECT idsociete,nom,1 AS sort FROM societes UNION SELECT NULL,''::VARCHAR(60), 0 ORDER BY sort,nom";
// Each part is a count without GROUP BY and so gives exactly one row; joined ON TRUE they make one
// row even for a holder with no works. COUNT(DISTINCT) passes over nulls: rate rows with idoeu 5,
// 5 and null count as one work, so the default rates add nothing.
const char* const WorkCounts =
    "WITH actincop AS (   SELECT COUNT(DISTINCT idoeu) AS cntcop FROM copyrightad ca WHERE ca.idad=:idad ) "
    ",actinroy AS (   SELECT COUNT(DISTINCT idoeu) AS cntroy FROM royaltiesad ra WHERE ra.idad=:idad ) "
    ",actinctr AS (   SELECT COUNT(DISTINCT idcontrat) AS cntctr FROM royaltiesad ra WHERE ra.idad=:idad ) "
    "SELECT cntcop,cntroy,cntctr FROM actincop JOIN actinroy ON TRUE JOIN actinctr ON TRUE ";
} // namespace HolderSql

void ApplyNewHolderDefaults(db::DataSet& ad)
{
    for (const char* on : {"decvoirdetail", "calculatestatements", "stmt_showfrenchvat", "ispayable"})
        ad.setValue(QLatin1String(on), true);
    ad.setValue(u"specialsplit", 0);
    // Written out as false instead of left null, so the new row starts with a definite value for
    // each flag.
    for (const char* off :
         {"issociete", "controlled", "hidepctreceived", "hidesummaryforgroups", "showcollectedinsummaries",
          "hidestatementdetail", "isunknown", "cachersynthese", "stmt_dispenseretenuetva",
          "stmt_dispenseprecompteagessa", "stmt_noautomessages", "stmt_compactmode", "isheritier", "bm_isinvoiceable",
          "stmt_alwaysshowmastertotals", "ismajor"})
        ad.setValue(QLatin1String(off), false);
}

// With 41 as the highest number the result is 42. The number is only read here; it is stored when
// the caller writes it to a holder.
std::optional<qint64> NextAccountingNumber(db::Connection& c)
{
    db::Query q(c, QStringLiteral("SELECT MAX(bm_codecomptable) AS c FROM ad"));
    q.open();
    // MAX over no numbers still returns a row, holding null, so the null test is the one that
    // detects the first holder.
    if (q.isEmpty() || q.isNull(u"c"))
        return std::nullopt;
    return q.value(u"c").toLongLong() + 1;
}

// The comparison is exact and case-sensitive; an empty type counts as one that can have a main
// code.
bool MainCodeApplies(const QString& codetype)
{
    return codetype != u"internal";
}

// Has to run before the new main code is flagged, since it clears every code of the type, that one
// included. Codes of other types keep their flag.
void ClearMainCodes(db::Connection& c, int idad, const QString& codetype)
{
    db::Query q(c, QStringLiteral("UPDATE codesad SET ismain=FALSE WHERE idad=:idad AND codetype=:codetype"));
    q.setParam(u"idad", idad);
    q.setParam(u"codetype", codetype);
    q.exec();
}

HolderWorkCounts CountHolderWorks(db::Connection& c, int idad)
{
    db::Query q(c, QString::fromLatin1(HolderSql::WorkCounts));
    q.setParam(u"idad", idad);
    q.open();
    // Read without an emptiness test because WorkCounts always yields one row.
    return {q.value(u"cntcop").toLongLong(), q.value(u"cntroy").toLongLong(), q.value(u"cntctr").toLongLong()};
}

// A plain insert: unlike LinkGroupMembers, it has no clause that passes over a link already there.
void AddGroupMember(db::Connection& c, int idadgroupe, int idadmembre)
{
    db::Query q(c, QStringLiteral("insert into groupesadlink (idadgroupe, idadmembre) values (:cgroupe,:clink)"));
    q.setParam(u"cgroupe", idadgroupe);
    q.setParam(u"clink", idadmembre);
    q.exec();
}

void RemoveGroupMember(db::Connection& c, int idGroupesAdLink)
{
    db::Query q(c, QStringLiteral("delete from groupesadlink where id_groupesadlink=:idlink"));
    q.setParam(u"idlink", idGroupesAdLink);
    q.exec();
}

int LinkGroupMembers(db::Connection& c, int idadgroupe, const QList<int>& members)
{
    // One query serves the whole list, with its values bound anew for each member. ON CONFLICT DO
    // NOTHING lets a holder who is already a member go by without failing the rest.
    db::Query q(c,
                QStringLiteral("INSERT INTO groupesadlink (idadgroupe, idadmembre) VALUES (:idadgroupe, :idadmembre) "
                               "ON CONFLICT DO NOTHING"));
    int n = 0;
    for (int m : members) {
        q.setParam(u"idadgroupe", idadgroupe);
        q.setParam(u"idadmembre", m);
        q.exec();
        ++n;
    }
    // Counts the statements, not the new links: three holders dropped, one of them already a
    // member, give 3.
    return n;
}

// Creates the holder only; the link to the deceased one in deceasedadlinks is not written here.
int CreateHeir(db::Connection& c, const QString& name, const QString& statementLabel)
{
    db::Query q(
        c, QStringLiteral("INSERT INTO ad (nom,isheritier,libelledecompte) VALUES (:s,TRUE,:libelle) RETURNING idad"));
    q.setParam(u"s", name);
    q.setParam(u"libelle", statementLabel);
    // Opened like a SELECT, since RETURNING makes the INSERT give back a row with the new key.
    q.open();
    return q.value(0).toInt();
}

} // namespace vesk
