#include "dbActInCop.h"

#include "GlobalResourceStrings.h"

namespace vesk {

namespace dbActInCop {
// Captions for the fields that do not take theirs from GlobalResourceStrings. Each name needs its
// _short and _long form, as the field creation below reads both. Up to specialsplit the two
// captions simply repeat the name.
VESK_RESOURCESTRING(dbActInCop, role_short, "role");
VESK_RESOURCESTRING(dbActInCop, role_long, "role");
VESK_RESOURCESTRING(dbActInCop, datedepot_short, "datedepot");
VESK_RESOURCESTRING(dbActInCop, datedepot_long, "datedepot");
VESK_RESOURCESTRING(dbActInCop, lettrage_short, "lettrage");
VESK_RESOURCESTRING(dbActInCop, lettrage_long, "lettrage");
VESK_RESOURCESTRING(dbActInCop, iscontrolled_short, "iscontrolled");
VESK_RESOURCESTRING(dbActInCop, iscontrolled_long, "iscontrolled");
VESK_RESOURCESTRING(dbActInCop, qpdepsacem_short, "qpdepsacem");
VESK_RESOURCESTRING(dbActInCop, qpdepsacem_long, "qpdepsacem");
VESK_RESOURCESTRING(dbActInCop, qpdrmsacem_short, "qpdrmsacem");
VESK_RESOURCESTRING(dbActInCop, qpdrmsacem_long, "qpdrmsacem");
VESK_RESOURCESTRING(dbActInCop, qpphonosacem_short, "qpphonosacem");
VESK_RESOURCESTRING(dbActInCop, qpphonosacem_long, "qpphonosacem");
VESK_RESOURCESTRING(dbActInCop, perfowned_short, "perfowned");
VESK_RESOURCESTRING(dbActInCop, perfowned_long, "perfowned");
VESK_RESOURCESTRING(dbActInCop, perfcoll_short, "perfcoll");
VESK_RESOURCESTRING(dbActInCop, perfcoll_long, "perfcoll");
VESK_RESOURCESTRING(dbActInCop, mechowned_short, "mechowned");
VESK_RESOURCESTRING(dbActInCop, mechowned_long, "mechowned");
VESK_RESOURCESTRING(dbActInCop, mechcoll_short, "mechcoll");
VESK_RESOURCESTRING(dbActInCop, mechcoll_long, "mechcoll");
VESK_RESOURCESTRING(dbActInCop, syncowned_short, "syncowned");
VESK_RESOURCESTRING(dbActInCop, syncowned_long, "syncowned");
VESK_RESOURCESTRING(dbActInCop, synccoll_short, "synccoll");
VESK_RESOURCESTRING(dbActInCop, synccoll_long, "synccoll");
VESK_RESOURCESTRING(dbActInCop, specialsplit_short, "specialsplit");
VESK_RESOURCESTRING(dbActInCop, specialsplit_long, "specialsplit");
VESK_RESOURCESTRING(dbActInCop, iscoedmanager_short, "Gère la CoEd");
VESK_RESOURCESTRING(dbActInCop, iscoedmanager_long, "Gestionnaire de la co-édition");
} // namespace dbActInCop

using namespace dbActInCop;
namespace G = GlobalResourceStrings;

// The captions are read through text() when this runs, so a table holds the texts as they were at
// the time of the call. idcopyright, the key that CloneWork renews for each copied line, is the
// one field created with true as its last argument.
TSLTable CreateSLTable_ActInCop()
{
    TSLTable t;
    AddSLField(t, TSLField::create(QStringLiteral("idcopyright"), G::idcopyright_short.text(),
                                   G::idcopyright_long.text(), true));
    AddSLField(t, TSLField::create(QStringLiteral("idad"), G::idad_short.text(), G::idad_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("idoeu"), G::idoeu_short.text(), G::idoeu_long.text(), false));
    AddSLField(
        t, TSLField::create(QStringLiteral("titrelong"), G::titrelong_short.text(), G::titrelong_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("role"), role_short.text(), role_long.text(), false));
    // favcode is a name of this list and not a column: fieldSql maps it to o.cocv. In the same way
    // datedepot below stands for o.datedepotsacem. Renaming either here without its fieldSql key
    // would send the bare name to the database.
    AddSLField(t, TSLField::create(QStringLiteral("favcode"), G::favcode_short.text(), G::favcode_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("datedepot"), datedepot_short.text(), datedepot_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("territoryname"), G::territoryname_short.text(),
                                   G::territoryname_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("tisnname"), G::tisnname_short.text(), G::tisnname_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("nomcontratgeneral"), G::nomcontratgeneral_short.text(),
                                   G::nomcontratgeneral_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("contrattiredufilm"), G::contrattiredufilm_short.text(),
                                   G::contrattiredufilm_long.text(), false));
    AddSLField(
        t, TSLField::create(QStringLiteral("fromalbum"), G::fromalbum_short.text(), G::fromalbum_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("interprete"), G::interprete_short.text(), G::interprete_long.text(),
                                   false));
    AddSLField(t, TSLField::create(QStringLiteral("nomsociete"), G::nomsociete_short.text(), G::nomsociete_long.text(),
                                   false));
    AddSLField(t, TSLField::create(QStringLiteral("actorsnames"), G::actorsnames_short.text(),
                                   G::actorsnames_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("lettrage"), lettrage_short.text(), lettrage_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("iscontrolled"), iscontrolled_short.text(), iscontrolled_long.text(),
                                   false));
    // Selected as "nomad", whose shared captions the column then finds.
    AddSLField(t, TSLField::create(QStringLiteral("actorname"), G::nomad_short.text(), G::nomad_long.text(), false));
    // From here to iscoedmanager the fields have no entry in fieldSql, so their names reach the
    // SQL unchanged and must match real columns of the line's table.
    AddSLField(t,
               TSLField::create(QStringLiteral("qpdepsacem"), qpdepsacem_short.text(), qpdepsacem_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("qpdrmsacem"), qpdrmsacem_short.text(), qpdrmsacem_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("qpphonosacem"), qpphonosacem_short.text(), qpphonosacem_long.text(),
                                   false));
    AddSLField(t, TSLField::create(QStringLiteral("perfowned"), perfowned_short.text(), perfowned_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("perfcoll"), perfcoll_short.text(), perfcoll_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("mechowned"), mechowned_short.text(), mechowned_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("mechcoll"), mechcoll_short.text(), mechcoll_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("syncowned"), syncowned_short.text(), syncowned_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("synccoll"), synccoll_short.text(), synccoll_long.text(), false));
    // The field name and its captions differ on purpose of lookup: qpspecialsplitrate is what gets
    // selected, specialsplit only what is displayed.
    AddSLField(t, TSLField::create(QStringLiteral("qpspecialsplitrate"), specialsplit_short.text(),
                                   specialsplit_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("iscoedmanager"), iscoedmanager_short.text(),
                                   iscoedmanager_long.text(), false));
    AddSLField(
        t, TSLField::create(QStringLiteral("societede"), G::societede_short.text(), G::societede_long.text(), false));
    AddSLField(
        t, TSLField::create(QStringLiteral("societedr"), G::societedr_short.text(), G::societedr_long.text(), false));
    return t;
}

namespace {

// What one field name becomes: the select expression that replaces it and the joins that
// expression depends on.
struct FieldSql {
    QString item;
    QStringList joins; // in the order they are added
};

// Built on the first call and shared afterwards, so the returned reference and iterators into it
// stay valid for the whole run. Keys are compared exactly, case included.
const QHash<QString, FieldSql>& fieldSql()
{
    static const QHash<QString, FieldSql> t = [] {
        // The left join keeps lines that have no matching holder, their name and societies then
        // being null. The join strings are shared between entries so that an alias always comes
        // with the same text; two different joins declaring the same alias would clash in one
        // statement.
        const QString holder = QStringLiteral("LEFT JOIN ad a ON a.idad=aiw.idad");
        // An inner join: a row whose work is missing has no place in a list
        // that shows the work.
        const QString work = QStringLiteral("JOIN oeu o ON aiw.idoeu=o.idoeu");
        // Where the source column has another name, AS gives the result the name the list looks
        // for. nomsociete lists the work join first because its second join reads o.idsociete. The
        // territories table is joined under two aliases, ter1 by idterritoire and ter2 by tisn, so
        // both names can be shown together. For nomcontratgeneral, society "ABC" and code "12"
        // give "ABC:12", a contract without society gives "12", and a line without contract gives
        // null, since || with a null code is null.
        return QHash<QString, FieldSql>{
            {QStringLiteral("actorname"), {QStringLiteral("a.nom AS nomad"), {holder}}},
            {QStringLiteral("societede"), {QStringLiteral("a.societede"), {holder}}},
            {QStringLiteral("societedr"), {QStringLiteral("a.societedr"), {holder}}},
            {QStringLiteral("territoryname"),
             {QStringLiteral("ter1.nom AS territoryname"),
              {QStringLiteral("LEFT JOIN territoires ter1 ON ter1.idterritoire=aiw.idterritoire ")}}},
            {QStringLiteral("tisnname"),
             {QStringLiteral("ter2.nom AS tisnname"),
              {QStringLiteral("LEFT JOIN territoires ter2 ON ter2.tisn=aiw.tisn")}}},
            // The society's name and a colon before the contract's code, the
            // code alone when the contract has no society.
            {QStringLiteral("nomcontratgeneral"),
             {QStringLiteral("COALESCE(sprd.name||':','')||cg1.code AS nomcontratgeneral"),
              {QStringLiteral("LEFT JOIN extcg cg1 ON cg1.idcg=aiw.idcg LEFT JOIN sprd ON sprd.idsprd=cg1.idsprd")}}},
            {QStringLiteral("titrelong"), {QStringLiteral("o.titrelong"), {work}}},
            {QStringLiteral("favcode"), {QStringLiteral("o.cocv AS favcode"), {work}}},
            {QStringLiteral("datedepot"), {QStringLiteral("o.datedepotsacem AS datedepot"), {work}}},
            {QStringLiteral("contrattiredufilm"), {QStringLiteral("o.contrattiredufilm AS contrattiredufilm"), {work}}},
            {QStringLiteral("fromalbum"), {QStringLiteral("o.fromalbum AS fromalbum"), {work}}},
            {QStringLiteral("interprete"), {QStringLiteral("o.interprete AS interprete"), {work}}},
            {QStringLiteral("nomsociete"),
             {QStringLiteral("s.nom AS nomsociete"),
              {work, QStringLiteral("LEFT JOIN societes s ON s.idsociete=o.idsociete")}}},
            {QStringLiteral("actorsnames"),
             {QStringLiteral("na.aggname AS actorsnames"),
              {QStringLiteral("LEFT JOIN nomsad na ON na.idoeu=aiw.idoeu")}}},
        };
    }();
    return t;
}

} // namespace

// fieldname is both input and output. "nomsociete" adds the join to oeu, then the one to societes,
// and comes back as "s.nom AS nomsociete"; "role" has no entry and comes back untouched with no
// join added.
void TSmartListHelper_ActInCop::AddFieldCallback(TfrmSmartList& Sender, QString& fieldname)
{
    // Any other name is a column of the share-chain row itself.
    const auto it = fieldSql().constFind(fieldname);
    if (it == fieldSql().constEnd())
        return;
    // The order within the entry has to be kept, as a later join may refer to the alias of an
    // earlier one.
    for (const QString& j : it->joins)
        Sender.AddJoin(j);
    // From here on fieldname holds a select expression and is no longer a key of fieldSql.
    fieldname = it->item;
}

} // namespace vesk
