/*
 * Holds the contract sheet's SQL texts and its rules as free functions without any window. Most of
 * the rules work on plain values: they derive the visible parts from the type, judge and compute
 * rate totals, and check the parties. The last two functions write to the database, copying a rate
 * row and linking publishers, and report their outcome through the return value.
 */
#include "ContractRules.h"

#include "platform/db/Query.h"

#include <cmath>

namespace vesk {

namespace ContractSql {
const char* const Contract = "SELECT * FROM contrats WHERE idcontrat=:idcontrat";
const char* const Rates = "select * FROM royaltiesAD rad WHERE idcontrat=:idcontrat";
const char* const Parties = "SELECT ca.* FROM CtrAct ca WHERE idcontrat=:idcontrat";
const char* const Publishers = "SELECT cas.* FROM ctractspec cas WHERE cas.idcontrat=:idcontrat";
const char* const Societies = "SELECT * FROM ctractorspros WHERE idcontrat=:idcontrat";
const char* const Groups = "SELECT g.idgroupe, g.nom AS nomgroupe, tg.nom AS nomtypegroupe FROM groupes g LEFT JOIN "
                           "typesgroupes tg ON tg.idtypegroupe=g.idtypegroupe WHERE idcontrat=:idcontrat";
const char* const Styles = "SELECT idstyle,libelle FROM styles ORDER BY libelle";
const char* const Conditions = "SELECT iddyncondition,name FROM dynconditions WHERE tablename='rights' ORDER BY name";
} // namespace ContractSql

ContractTypeParts PartsOfContractType(const QVariant& type)
{
    // Null becomes 0, which matches none of the numbered types and so falls on the `!own` side.
    const int t = type.isNull() ? 0 : type.toInt();
    ContractTypeParts p;
    const bool own = t == 1;
    // Type 1 and the other types show opposite sets, so each flag belongs to exactly one of these
    // two lines; types 3 and 4 add one part each to the second set.
    p.obsoleteTerritory = p.royaltiesTab = p.groupsTab = p.floor = p.managingHolder = p.company = own;
    p.territory = p.alsoGlobal = p.partiesTab = p.publishersTab = p.collectAcMechShares = !own;
    p.preferredForUsa = t == 4;
    p.coPublisherShare = t == 3;
    return p;
}

FooterTone FooterToneOf(const QVariant& total)
{
    if (!total.isValid() || total.isNull())
        return FooterTone::Default;
    // The distance counts in both directions and the limit of 1 is still orange: 101 gives 1 and
    // orange, 98.5 gives 1.5 and red, 99.99 is orange too.
    const double gap = std::fabs(total.toDouble() - 100.0);
    if (gap > 1)
        return FooterTone::Red;
    if (gap > 0)
        return FooterTone::Orange;
    return FooterTone::Default;
}

QVariant WeightedRateSum(const QList<QPair<QVariant, QVariant>>& rateAndBase)
{
    double sum = 0;
    bool any = false;
    // Rates 50 and 20 on bases 80 and 50 give 40 + 10 = 50. `any` separates a true sum of 0 from
    // no usable row, which must stay null so that FooterToneOf keeps the default colour.
    for (const auto& [rate, base] : rateAndBase) {
        if (rate.isNull() || base.isNull())
            continue;
        sum += rate.toDouble() * base.toDouble() / 100.0;
        any = true;
    }
    return any ? QVariant(sum) : QVariant();
}

bool PartyInsertAllowed(const QVariant& type, int partiesWithTheNewOne)
{
    const int t = type.isNull() ? 0 : type.toInt();
    // The count includes the party being added, so the second is accepted and a third refused;
    // other types have no limit.
    return !((t == 4 || t == 5) && partiesWithTheNewOne > 2);
}

bool NewPartyIsAssignor(const QList<QVariant>& otherPartiesIsAssignor)
{
    // A null flag does not make a party the assignor, and an empty list makes the new party one.
    for (const QVariant& v : otherPartiesIsAssignor)
        if (!v.isNull() && v.toBool())
            return false;
    return true;
}

int DuplicateContractRateRow(db::Connection& c, int idroyalty)
{
    // The same list names the target and the source columns, so the two cannot get out of step. A
    // column missing here takes its database default in the copy.
    static const QString columns = QStringLiteral(
        "idad,idcontrat,qpdep,qpdrm,qpphono,qpdivers,qpetranger,qppartitions,qprecueils,qplicences,qpetdep,qpetdrm,"
        "qpetphono,qpetdivers,qpetpartitions,qpetrecueils,qpetlicences,qpautre1,qpautre2,qpautre3,qpautre4,qpautre5,"
        "qpMaster,qpVoisins,controllingsoc,BaseRedevance,PaysOrigine,adorigine,adapayer,Condition_Pays_DD,idthirdparty,"
        "idstyle,negatecondition,copyrightratesforsplit");
    db::Query q(c, QStringLiteral("INSERT INTO RoyaltiesAD (%1) SELECT %1 FROM RoyaltiesAD WHERE idroyalty=:id "
                                  "RETURNING idroyalty")
                       .arg(columns));
    q.setParam(u"id", idroyalty);
    // Opened rather than executed because RETURNING yields a row, the new key. No row with this
    // key means nothing is inserted and the result is -1.
    q.open();
    return q.isEmpty() ? -1 : q.value(0).toInt();
}

PublisherDrop LinkPublishers(db::Connection& c, int idcontrat, const QList<int>& idads)
{
    PublisherDrop result;
    db::Query count(c, QStringLiteral("SELECT COUNT(*) AS nb FROM CtrActSpec cas WHERE cas.idad=:idad AND "
                                      "cas.idcontrat=:idcontrat"));
    db::Query insert(c, QStringLiteral("INSERT INTO CtrActSpec (idcontrat,idad) VALUES (:idcontrat,:idad)"));
    for (int idad : idads) {
        count.setParam(u"idad", idad);
        count.setParam(u"idcontrat", idcontrat);
        // Counted again for each holder, so one that appears twice in `idads` is found linked on
        // its second turn and skipped. An error in this count is not caught and ends the run; only
        // a refused insert is recorded.
        count.open();
        if (count.value(u"nb").toLongLong() != 0)
            continue;
        try {
            insert.setParam(u"idcontrat", idcontrat);
            insert.setParam(u"idad", idad);
            insert.exec();
            ++result.inserted;
        } catch (const db::Error& e) {
            result.failures << e.message();
        }
    }
    return result;
}

} // namespace vesk
