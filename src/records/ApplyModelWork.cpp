#include "ApplyModelWork.h"

#include "platform/db/Query.h"

namespace vesk::worktools {

// Lists the works of a group, leaving out those flagged ProtectedFromMassOADChanges; a null flag
// counts as not protected. The model itself is not filtered out, so the statements below have to
// cope with a target equal to the model.
QList<int> ModelTargets(db::Connection& connection, int idgroupe)
{
    db::Query q(
        connection,
        QStringLiteral(
            "SELECT o.idoeu, o.titrelong, o.interprete, o.natsacem, o.idsociete, o.contrattiredufilm, o.territoire, "
            "o.datedepotsacem FROM oeu o JOIN oegroupes g USING(idoeu) WHERE g.idgroupe=:idgr "
            "AND NOT COALESCE(o.ProtectedFromMassOADChanges,FALSE)"));
    q.setParam("idgr", idgroupe);
    q.open();
    QList<int> targets;
    // Column 0 is o.idoeu, so it must stay first in the SELECT. A group without works gives an
    // empty list.
    for (int r = 0; r < q.rowCount(); ++r)
        targets << q.valueAt(r, 0).toInt();
    return targets;
}

namespace {

// A text of the model goes when it is neither null nor empty, and the
// work's is empty or the mode says always; the company when the model has
// one and the work has none, or always.
const char* const GeneralFields =
    "UPDATE oeu t SET "
    "interprete=CASE WHEN COALESCE(m.interprete,'')<>'' AND (:always OR COALESCE(t.interprete,'')='') "
    "THEN m.interprete ELSE t.interprete END, "
    "natsacem=CASE WHEN COALESCE(m.natsacem,'')<>'' AND (:always OR COALESCE(t.natsacem,'')='') "
    "THEN m.natsacem ELSE t.natsacem END, "
    "contrattiredufilm=CASE WHEN COALESCE(m.contrattiredufilm,'')<>'' AND (:always OR "
    "COALESCE(t.contrattiredufilm,'')='') "
    "THEN m.contrattiredufilm ELSE t.contrattiredufilm END, "
    "territoire=CASE WHEN COALESCE(m.territoire,'')<>'' AND (:always OR COALESCE(t.territoire,'')='') "
    "THEN m.territoire ELSE t.territoire END, "
    "idsociete=CASE WHEN m.idsociete IS NOT NULL AND (:always OR t.idsociete IS NULL) "
    "THEN m.idsociete ELSE t.idsociete END "
    "FROM oeu m WHERE t.idoeu=:idoeu AND m.idoeu=:idoldoeu";

// The model's own rows are never deleted.
const char* const DeleteChain = "DELETE FROM copyrightad WHERE idoeu=:idoeu AND idoeu<>:idoldoeu";
// With target 7 and model 7 the two conditions exclude each other and no row matches; with target
// 8 and model 7 all rates of work 8 go.
const char* const DeleteRates = "DELETE FROM royaltiesad WHERE idoeu=:idoeu AND idoeu<>:idoldoeu";

// Copies get new keys; a chain row's parent and import, a rate's contract
// and split share stay behind.
const char* const CopyChain =
    "INSERT INTO copyrightad (idoeu,idad,role,qpdepsacem,qpdrmsacem,qpphonosacem,mechowned,perfowned,syncowned,"
    "   mechcoll,perfcoll,synccoll,qpspecialsplitrate,idterritoire,lettrage,droitsreserves,avanceinitiale,"
    "ediacompteauteur,iscontrolled,tisn,idcg,iscoedmanager) "
    "SELECT :idnewoeu,idad,role,qpdepsacem,qpdrmsacem,qpphonosacem,mechowned,perfowned,syncowned,"
    "   mechcoll,perfcoll,synccoll,qpspecialsplitrate,idterritoire,lettrage,droitsreserves,avanceinitiale,"
    "ediacompteauteur,iscontrolled,tisn,idcg,iscoedmanager FROM copyrightad WHERE idoeu=:idoldoeu";
// INSERT ... SELECT pairs columns by position, so both lists must change together. The new work's
// id takes the place of idoeu at the front of the SELECT.
const char* const CopyRates =
    "INSERT INTO royaltiesad (idoeu,idad,qpdep,qpdrm,qpphono,qpdivers,qpetranger,qppartitions,qprecueils,qplicences,"
    "   qpetdep,qpetdrm,qpetphono,qpetdivers,qpetpartitions,qpetrecueils,qpetlicences,qpautre1,qpautre2,"
    "   qpautre3,qpautre4,qpautre5,qpmaster,qpvoisins,controllingsoc,baseredevance,idimport,paysorigine,adorigine,"
    "   adapayer,tauxmin,tauxmax,condition_pays_dd,idthirdparty,idstyle,negatecondition,iddyncondition) "
    "SELECT :idnewoeu,idad,qpdep,qpdrm,qpphono,qpdivers,qpetranger,qppartitions,qprecueils,qplicences,"
    "   qpetdep,qpetdrm,qpetphono,qpetdivers,qpetpartitions,qpetrecueils,qpetlicences,qpautre1,qpautre2,"
    "   qpautre3,qpautre4,qpautre5,qpmaster,qpvoisins,controllingsoc,baseredevance,idimport,paysorigine,adorigine,"
    "   adapayer,tauxmin,tauxmax,condition_pays_dd,idthirdparty,idstyle,negatecondition,iddyncondition "
    "FROM royaltiesad WHERE idoeu=:idoldoeu";

// del and copy must concern the same table. A mode that only adds doesn't look at the rows already
// there, so applying it twice inserts the model's rows twice.
void applyRows(db::Connection& connection, RowsMode mode, const char* del, const char* copy, int model, int target)
{
    // The delete has to come before the copy, or it would remove the rows just added.
    if (mode == RowsMode::ReplaceAll) {
        db::Query q(connection, QString::fromLatin1(del));
        q.setParam("idoeu", target);
        q.setParam("idoldoeu", model);
        q.exec();
    }
    // Copying the model onto itself would double its rows: 3 would become 6.
    if (mode != RowsMode::NoChange && target != model) {
        db::Query q(connection, QString::fromLatin1(copy));
        q.setParam("idnewoeu", target);
        q.setParam("idoldoeu", model);
        q.exec();
    }
}

} // namespace

void ApplyModelToWork(db::Connection& connection, int model, int target, const ModelModes& modes)
{
    if (modes.general != GeneralMode::NoChange) {
        db::Query q(connection, QString::fromLatin1(GeneralFields));
        // When true, the model's values replace those of the target; when false they only fill
        // gaps. With "FR" in the model and "BE" in the target, territoire becomes "FR" only when
        // this is true. An empty field of the model leaves the target's value alone in both cases.
        q.setParam("always", modes.general == GeneralMode::Always);
        q.setParam("idoeu", target);
        q.setParam("idoldoeu", model);
        q.exec();
    }
    applyRows(connection, modes.copyright, DeleteChain, CopyChain, model, target);
    applyRows(connection, modes.royalties, DeleteRates, CopyRates, model, target);
}

// Returns the number of works handled, which includes the model itself when it belongs to the
// group. An exception leaves the function without a count.
int ApplyModelToGroup(db::Connection& connection, int model, int idgroupe, const ModelModes& modes,
                      const std::function<void(int position, int total)>& progress)
{
    // Read in full before the first change, so the total given to progress stays the same during
    // the run.
    const QList<int> targets = ModelTargets(connection, idgroupe);
    int done = 0;
    for (int target : targets) {
        // The callback is optional, and calling an empty std::function would throw. It runs before
        // the work is applied, so with 3 targets it gets 1, 2 and 3 of 3, each as that work
        // begins.
        if (progress)
            progress(done + 1, int(targets.size()));
        ApplyModelToWork(connection, model, target, modes);
        ++done;
    }
    return done;
}

} // namespace vesk::worktools
