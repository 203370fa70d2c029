/*
 * Describes the fields that a list of works (alias "o") can show and turns a requested field name
 * into the SQL that fetches it. The catalogue holds names and captions only. The callback adds to
 * the list's query the WITH and JOIN clauses a field depends on, then overwrites the name with a
 * select expression. Two flags shared by the whole file keep a join that serves two fields from
 * being added twice, so Reset must run before the fields of a new query are translated. Apart from
 * the list, the file also creates a contract from a work, copying the work's royalty lines to it
 * in one transaction.
 */
#include "dbWorks.h"

#include "GlobalResourceStrings.h"

#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "shell/DataModule.h"
#include "shell/FailureMessage.h"
#include "shell/Prompter.h"
#include "shell/SmallDialogs.h"

#include <QRegularExpression>
#include <QSet>

namespace vesk {

namespace dbWorks {
// Captions come in pairs, one short and one long, and are read through text() when the catalogue
// is built. Fields of the catalogue with no pair here take their captions from
// GlobalResourceStrings.
VESK_RESOURCESTRING(dbWorks, iswc_short, "iswc");
VESK_RESOURCESTRING(dbWorks, iswc_long, "iswc");
VESK_RESOURCESTRING(dbWorks, soustitre_short, "Sous-titre");
VESK_RESOURCESTRING(dbWorks, soustitre_long, "Sous-titre");
VESK_RESOURCESTRING(dbWorks, cotage_short, "Cotage");
VESK_RESOURCESTRING(dbWorks, cotage_long, "N° de cotage");
VESK_RESOURCESTRING(dbWorks, datedepotsacem_short, "datedepotsacem");
VESK_RESOURCESTRING(dbWorks, datedepotsacem_long, "datedepotsacem");
VESK_RESOURCESTRING(dbWorks, observations_short, "Notes");
VESK_RESOURCESTRING(dbWorks, observations_long, "Notes");
VESK_RESOURCESTRING(dbWorks, soustitre3_short, "soustitre3");
VESK_RESOURCESTRING(dbWorks, soustitre3_long, "soustitre3");
VESK_RESOURCESTRING(dbWorks, donotexport_short, "donotexport");
VESK_RESOURCESTRING(dbWorks, donotexport_long, "Ne pas exporter");
VESK_RESOURCESTRING(dbWorks, actorsnamesinfosrepart_short, "Acteurs (répart)");
VESK_RESOURCESTRING(dbWorks, actorsnamesinfosrepart_long, "Acteurs de l'œuvre (infos répart)");
VESK_RESOURCESTRING(dbWorks, haslyrics_short, "Lyrics?");
VESK_RESOURCESTRING(dbWorks, haslyrics_long, "Has lyrics ?");
VESK_RESOURCESTRING(dbWorks, hasisrc_short, "ISRC ?");
VESK_RESOURCESTRING(dbWorks, hasisrc_long, "Has ISRC ?");
VESK_RESOURCESTRING(dbWorks, hasrights_short, "Rights ?");
VESK_RESOURCESTRING(dbWorks, hasrights_long, "Has rights ?");
VESK_RESOURCESTRING(dbWorks, IsMusicLibrary_short, "Librairie ?");
VESK_RESOURCESTRING(dbWorks, IsMusicLibrary_Long, "Librairie musicale ?");
VESK_RESOURCESTRING(dbWorks, cwrackok_short, "CWR Ack OK");
VESK_RESOURCESTRING(dbWorks, cwrackok_Long, "CWR Ack OK");
VESK_RESOURCESTRING(dbWorks, cwracknotok_short, "CWR Ack NotOK");
VESK_RESOURCESTRING(dbWorks, cwracknotok_Long, "CWR Ack NotOK");
// Columns of oeu a template may name without a catalogue entry.
VESK_RESOURCESTRING(dbWorks, benefcontrat_short, "benefcontrat");
VESK_RESOURCESTRING(dbWorks, benefcontrat_long, "benefcontrat");
VESK_RESOURCESTRING(dbWorks, catalogue_short, "catalogue");
VESK_RESOURCESTRING(dbWorks, catalogue_long, "catalogue");
VESK_RESOURCESTRING(dbWorks, compte_short, "compte");
VESK_RESOURCESTRING(dbWorks, compte_long, "compte");
VESK_RESOURCESTRING(dbWorks, contratarrangeur_short, "contratarrangeur");
VESK_RESOURCESTRING(dbWorks, contratarrangeur_long, "contratarrangeur");
VESK_RESOURCESTRING(dbWorks, contratarrangeurdetail_short, "contratarrangeurdetail");
VESK_RESOURCESTRING(dbWorks, contratarrangeurdetail_long, "contratarrangeurdetail");
VESK_RESOURCESTRING(dbWorks, contratcoedlicences_short, "contratcoedlicences");
VESK_RESOURCESTRING(dbWorks, contratcoedlicences_long, "contratcoedlicences");
VESK_RESOURCESTRING(dbWorks, contratcoedsoused_short, "contratcoedsoused");
VESK_RESOURCESTRING(dbWorks, contratcoedsoused_long, "contratcoedsoused");
VESK_RESOURCESTRING(dbWorks, contratcondpart1_short, "contratcondpart1");
VESK_RESOURCESTRING(dbWorks, contratcondpart1_long, "contratcondpart1");
VESK_RESOURCESTRING(dbWorks, contratcondpart2_short, "contratcondpart2");
VESK_RESOURCESTRING(dbWorks, contratcondpart2_long, "contratcondpart2");
VESK_RESOURCESTRING(dbWorks, contratcondpartmemo_short, "contratcondpartmemo");
VESK_RESOURCESTRING(dbWorks, contratcondpartmemo_long, "contratcondpartmemo");
VESK_RESOURCESTRING(dbWorks, contratdroitsetranger_short, "contratdroitsetranger");
VESK_RESOURCESTRING(dbWorks, contratdroitsetranger_long, "contratdroitsetranger");
VESK_RESOURCESTRING(dbWorks, contratfragmentation_short, "contratfragmentation");
VESK_RESOURCESTRING(dbWorks, contratfragmentation_long, "contratfragmentation");
VESK_RESOURCESTRING(dbWorks, contratgeneral_short, "contratgeneral");
VESK_RESOURCESTRING(dbWorks, contratgeneral_long, "contratgeneral");
VESK_RESOURCESTRING(dbWorks, datecontrat_short, "datecontrat");
VESK_RESOURCESTRING(dbWorks, datecontrat_long, "datecontrat");
VESK_RESOURCESTRING(dbWorks, datecrea_short, "datecrea");
VESK_RESOURCESTRING(dbWorks, datecrea_long, "datecrea");
VESK_RESOURCESTRING(dbWorks, datedernierdeczeroformat_short, "datedernierdeczeroformat");
VESK_RESOURCESTRING(dbWorks, datedernierdeczeroformat_long, "datedernierdeczeroformat");
VESK_RESOURCESTRING(dbWorks, datederniereventeformat_short, "datederniereventeformat");
VESK_RESOURCESTRING(dbWorks, datederniereventeformat_long, "datederniereventeformat");
VESK_RESOURCESTRING(dbWorks, datefincontrat_short, "datefincontrat");
VESK_RESOURCESTRING(dbWorks, datefincontrat_long, "datefincontrat");
VESK_RESOURCESTRING(dbWorks, depotsacem_short, "depotsacem");
VESK_RESOURCESTRING(dbWorks, depotsacem_long, "depotsacem");
VESK_RESOURCESTRING(dbWorks, domainepublic_short, "domainepublic");
VESK_RESOURCESTRING(dbWorks, domainepublic_long, "domainepublic");
VESK_RESOURCESTRING(dbWorks, duree_short, "duree");
VESK_RESOURCESTRING(dbWorks, duree_long, "duree");
VESK_RESOURCESTRING(dbWorks, formatdejafabrique_short, "formatdejafabrique");
VESK_RESOURCESTRING(dbWorks, formatdejafabrique_long, "formatdejafabrique");
VESK_RESOURCESTRING(dbWorks, formatstock_short, "formatstock");
VESK_RESOURCESTRING(dbWorks, formatstock_long, "formatstock");
VESK_RESOURCESTRING(dbWorks, fraisengages_short, "fraisengages");
VESK_RESOURCESTRING(dbWorks, fraisengages_long, "fraisengages");
VESK_RESOURCESTRING(dbWorks, genre_short, "genre");
VESK_RESOURCESTRING(dbWorks, genre_long, "genre");
VESK_RESOURCESTRING(dbWorks, genreinstru_short, "genreinstru");
VESK_RESOURCESTRING(dbWorks, genreinstru_long, "genreinstru");
VESK_RESOURCESTRING(dbWorks, idcontrat_short, "idcontrat");
VESK_RESOURCESTRING(dbWorks, idcontrat_long, "idcontrat");
VESK_RESOURCESTRING(dbWorks, infosdecl1_short, "infosdecl1");
VESK_RESOURCESTRING(dbWorks, infosdecl1_long, "infosdecl1");
VESK_RESOURCESTRING(dbWorks, infosdecl2_short, "infosdecl2");
VESK_RESOURCESTRING(dbWorks, infosdecl2_long, "infosdecl2");
VESK_RESOURCESTRING(dbWorks, lyrics_short, "lyrics");
VESK_RESOURCESTRING(dbWorks, lyrics_long, "lyrics");
VESK_RESOURCESTRING(dbWorks, natsacem_short, "natsacem");
VESK_RESOURCESTRING(dbWorks, natsacem_long, "natsacem");
VESK_RESOURCESTRING(dbWorks, nomauteurs_short, "nomauteurs");
VESK_RESOURCESTRING(dbWorks, nomauteurs_long, "nomauteurs");
VESK_RESOURCESTRING(dbWorks, notes_soused_short, "notes_soused");
VESK_RESOURCESTRING(dbWorks, notes_soused_long, "notes_soused");
VESK_RESOURCESTRING(dbWorks, notesdecompte_short, "notesdecompte");
VESK_RESOURCESTRING(dbWorks, notesdecompte_long, "notesdecompte");
VESK_RESOURCESTRING(dbWorks, repipi1_short, "repipi1");
VESK_RESOURCESTRING(dbWorks, repipi1_long, "repipi1");
VESK_RESOURCESTRING(dbWorks, repipi2_short, "repipi2");
VESK_RESOURCESTRING(dbWorks, repipi2_long, "repipi2");
VESK_RESOURCESTRING(dbWorks, repipi3_short, "repipi3");
VESK_RESOURCESTRING(dbWorks, repipi3_long, "repipi3");
VESK_RESOURCESTRING(dbWorks, repnom1_short, "repnom1");
VESK_RESOURCESTRING(dbWorks, repnom1_long, "repnom1");
VESK_RESOURCESTRING(dbWorks, repnom2_short, "repnom2");
VESK_RESOURCESTRING(dbWorks, repnom2_long, "repnom2");
VESK_RESOURCESTRING(dbWorks, repnom3_short, "repnom3");
VESK_RESOURCESTRING(dbWorks, repnom3_long, "repnom3");
VESK_RESOURCESTRING(dbWorks, reprole1_short, "reprole1");
VESK_RESOURCESTRING(dbWorks, reprole1_long, "reprole1");
VESK_RESOURCESTRING(dbWorks, reprole2_short, "reprole2");
VESK_RESOURCESTRING(dbWorks, reprole2_long, "reprole2");
VESK_RESOURCESTRING(dbWorks, reprole3_short, "reprole3");
VESK_RESOURCESTRING(dbWorks, reprole3_long, "reprole3");
VESK_RESOURCESTRING(dbWorks, reversexcept_short, "reversexcept");
VESK_RESOURCESTRING(dbWorks, reversexcept_long, "reversexcept");
VESK_RESOURCESTRING(dbWorks, souscatalogue_short, "souscatalogue");
VESK_RESOURCESTRING(dbWorks, souscatalogue_long, "souscatalogue");
VESK_RESOURCESTRING(dbWorks, tags_short, "tags");
VESK_RESOURCESTRING(dbWorks, tags_long, "tags");
// The last two strings are not captions of a field: they are the title and the question of the
// prompt in CreateContractFromWork.
VESK_RESOURCESTRING(dbWorks, Cap_CreateContract, "Créer un contrat");
VESK_RESOURCESTRING(dbWorks, Msg_NameTheContract, "Donnez un nom au contrat");
} // namespace dbWorks

using namespace dbWorks;

// The first argument of each entry is the key that ties the catalogue to AddFieldCallback, which
// compares it case-sensitively. A new entry that is a plain column of the work needs no branch
// there, because the last branch qualifies it with "o."; a computed one, or one from another
// table, needs its own. Captions are resolved while this function runs, so a table already built
// keeps the texts it was given.
TSLTable CreateSLTable_Works()
{
    TSLTable t;
    // The work's key is the only entry created with true as its last argument.
    AddSLField(t, TSLField::create(QStringLiteral("idoeu"), GlobalResourceStrings::idoeu_short.text(),
                                   GlobalResourceStrings::idoeu_long.text(), true));
    AddSLField(t, TSLField::create(QStringLiteral("titrelong"), GlobalResourceStrings::titrelong_short.text(),
                                   GlobalResourceStrings::titrelong_long.text(), false));
    // The key differs from the column: the callback reads favcode from o.cocv, while codecocv
    // below has no branch and is read from the column of that same name.
    AddSLField(t, TSLField::create(QStringLiteral("favcode"), GlobalResourceStrings::favcode_short.text(),
                                   GlobalResourceStrings::favcode_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("codecocv"), GlobalResourceStrings::codecocv_short.text(),
                                   GlobalResourceStrings::codecocv_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("iswc"), iswc_short.text(), iswc_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("soustitre"), soustitre_short.text(), soustitre_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("cotage"), cotage_short.text(), cotage_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("interprete"), GlobalResourceStrings::interprete_short.text(),
                                   GlobalResourceStrings::interprete_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("datedepotsacem"), datedepotsacem_short.text(),
                                   datedepotsacem_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("idsociete"), GlobalResourceStrings::idsociete_short.text(),
                                   GlobalResourceStrings::idsociete_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("observations"), observations_short.text(), observations_long.text(),
                                   false));
    AddSLField(t, TSLField::create(QStringLiteral("contrattiredufilm"),
                                   GlobalResourceStrings::contrattiredufilm_short.text(),
                                   GlobalResourceStrings::contrattiredufilm_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("idimport"), GlobalResourceStrings::idimport_short.text(),
                                   GlobalResourceStrings::idimport_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("soustitre3"), soustitre3_short.text(), soustitre3_long.text(), false));
    AddSLField(
        t, TSLField::create(QStringLiteral("donotexport"), donotexport_short.text(), donotexport_long.text(), false));
    // Despite its key, this entry yields the third party's name and not its number; the callback
    // replaces it with tp.nom.
    AddSLField(t, TSLField::create(QStringLiteral("idthirdparty"), GlobalResourceStrings::idthirdparty_short.text(),
                                   GlobalResourceStrings::idthirdparty_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("created"), GlobalResourceStrings::created_short.text(),
                                   GlobalResourceStrings::created_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("actorsnames"), GlobalResourceStrings::actorsnames_short.text(),
                                   GlobalResourceStrings::actorsnames_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("authorsnames"), GlobalResourceStrings::authorsnames_short.text(),
                                   GlobalResourceStrings::authorsnames_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("companyname"), GlobalResourceStrings::companyname_short.text(),
                                   GlobalResourceStrings::companyname_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("actorsnamesinfosrepart"), actorsnamesinfosrepart_short.text(),
                                   actorsnamesinfosrepart_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("fromalbum"), GlobalResourceStrings::fromalbum_short.text(),
                                   GlobalResourceStrings::fromalbum_long.text(), false));
    // The three entries from here on are yes/no values computed in the callback, not stored
    // columns of the work.
    AddSLField(t, TSLField::create(QStringLiteral("haslyrics"), haslyrics_short.text(), haslyrics_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("hasisrc"), hasisrc_short.text(), hasisrc_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("hasrights"), hasrights_short.text(), hasrights_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("ismusiclibrary"), IsMusicLibrary_short.text(),
                                   IsMusicLibrary_Long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("cwrackok"), cwrackok_short.text(), cwrackok_Long.text(), false));
    AddSLField(
        t, TSLField::create(QStringLiteral("cwracknotok"), cwracknotok_short.text(), cwracknotok_Long.text(), false));
    return t;
}

namespace {

// These flags belong to the file and not to a given list. They record what has been added to the
// query being built, and stay true until Reset clears them. If one is still true when another
// query starts, that query selects from a join it never received.
bool cwrExpressionsAdded = false;
bool exportJoinAdded = false;

// Two chained queries, added as one text because the second reads the first. The first keeps, per
// work and third party, the acknowledgement of the highest idimport, after dropping codes 'RA', ''
// and NULL. With import 10 'AS', 12 'RJ' and 15 'RA', import 15 is dropped before ranking, so 12
// wins and the third party is listed under CwrAckNotOk. RANK keeps ties, so several rows of that
// same import all count. The second query groups by work, giving one row each, and a column is
// NULL when no code matches its filter.
const QString CwrWith = QStringLiteral(
    "withcwrack0 AS (SELECT x.idoeu, x.idthirdparty, x.ackcode FROM ("
    "SELECT imd.idoeu, imd.idthirdparty, imd.ackcode, "
    "RANK() OVER (PARTITION BY imd.idoeu, imd.idthirdparty ORDER BY imd.idimport DESC) AS rang "
    "FROM importdetails imd WHERE imd.ackcode NOT IN ('RA','')) x WHERE x.rang=1), "
    "withcwrack AS (SELECT idoeu, "
    "STRING_AGG(tp.nom::TEXT,', ' ORDER BY tp.nom) FILTER (WHERE ackcode IN ('AS','AC','NP','DU')) AS CwrAckOk, "
    "STRING_AGG(tp.nom::TEXT,', ' ORDER BY tp.nom) FILTER (WHERE ackcode IN ('CO','RJ')) AS CwrAckNotOk "
    "FROM withcwrack0 JOIN thirdparty tp USING(idthirdparty) GROUP BY idoeu)");

// Both CWR fields read the same joined row, so whichever is requested first adds the WITH and the
// join, and the other finds them in place. A list that shows neither field does not carry this
// ranking query.
void addCwr(TfrmSmartList& s)
{
    if (cwrExpressionsAdded)
        return;
    s.AddWith(CwrWith);
    // A LEFT JOIN keeps works that have no acknowledgement at all; both columns are then NULL. As
    // withcwrack has one row per work, the join cannot repeat a work.
    s.AddJoin(QStringLiteral("LEFT JOIN withcwrack ON withcwrack.idoeu=o.idoeu"));
    cwrExpressionsAdded = true;
}

// Shared by the two hrfexport fields in the same way as addCwr. The alias hrfex may appear only
// once in the query, since PostgreSQL rejects a table alias given twice.
void addExportJoin(TfrmSmartList& s)
{
    if (exportJoinAdded)
        return;
    // A work whose numexporthrf2 is NULL or matches no export stays in the list, with empty export
    // fields.
    s.AddJoin(QStringLiteral("LEFT JOIN hrfexports hrfex ON hrfex.numexport=o.numexporthrf2"));
    exportJoinAdded = true;
}

} // namespace

// Call this before the first field of each new query. It only forgets what was added; it does not
// remove any clause from a list.
void TSmartListHelper_Works::Reset()
{
    cwrExpressionsAdded = false;
    exportJoinAdded = false;
}

// Takes the field name in and hands the select expression back through the same argument, adding
// to Sender whatever clauses that expression refers to. The clause and the expression must agree
// on the alias, so change them together. Names are matched with their exact case: "HasLyrics"
// would miss its branch and be treated as a column of the work.
void TSmartListHelper_Works::AddFieldCallback(TfrmSmartList& Sender, QString& fieldname)
{
    // This is a reference, not a copy: once fieldname is assigned, f shows the new text too. The
    // chain works because a branch assigns once, as its last step, and no test follows it.
    const QString& f = fieldname;
    if (f == QLatin1String("actorsnames")) {
        Sender.AddJoin(QStringLiteral("LEFT JOIN nomsad na ON na.idoeu=o.idoeu"));
        fieldname = QStringLiteral("na.aggname AS actorsnames");
    } else if (f == QLatin1String("authorsnames")) {
        Sender.AddJoin(QStringLiteral("LEFT JOIN authorsnames na2 ON na2.idoeu=o.idoeu"));
        fieldname = QStringLiteral("na2.names AS authorsnames");
    } else if (f == QLatin1String("favcode")) {
        fieldname = QStringLiteral("o.cocv AS favcode");
    } else if (f == QLatin1String("companyname")) {
        // Works without a matching company must stay in the list, hence the LEFT JOIN; their
        // company name is NULL.
        Sender.AddJoin(QStringLiteral("LEFT JOIN societes s ON s.idsociete=o.idsociete"));
        fieldname = QStringLiteral("s.nom AS companyname");
    } else if (f == QLatin1String("actorsnamesinfosrepart")) {
        // Joining ' / ' to a NULL name gives NULL, which COALESCE turns into an empty string, so
        // the separator disappears along with the missing name. With 'A', NULL and 'C' the result
        // is 'A / C'. Without the COALESCE calls, a single NULL would make the whole text NULL.
        fieldname = QStringLiteral("COALESCE(TRIM(o.repnom1),'')||COALESCE(' / '||TRIM(o.repnom2),'')"
                                   "||COALESCE(' / '||TRIM(o.repnom3),'') AS actorsnamesinfosrepart");
    } else if (f == QLatin1String("idthirdparty")) {
        Sender.AddJoin(QStringLiteral("LEFT JOIN thirdparty tp ON tp.idthirdparty=o.idthirdparty"));
        // The result column is called nomtiers, so code that reads the row by column name will not
        // find it under idthirdparty.
        fieldname = QStringLiteral("tp.nom AS nomtiers");
    } else if (f == QLatin1String("haslyrics")) {
        // NULL, empty and all-space lyrics count as none: TRIM reduces spaces to '', NULLIF turns
        // '' into NULL, and the test gives false.
        fieldname = QStringLiteral("NULLIF(TRIM(o.lyrics),'') IS NOT NULL AS haslyrics");
    } else if (f == QLatin1String("hasisrc")) {
        // A work can hold several ISRC codes. DISTINCT reduces them to one row per work, so a work
        // with three codes still appears once in the list; joining codesoeuvres directly would
        // show it three times.
        Sender.AddWith(
            QStringLiteral("withhasisrc AS (SELECT DISTINCT idoeu FROM codesoeuvres WHERE codetype='ISRC')"));
        Sender.AddJoin(QStringLiteral("LEFT JOIN withhasisrc hisrc ON hisrc.idoeu=o.idoeu"));
        // The test on the joined key gives a plain true or false: a work that found no partner has
        // NULL there and yields false.
        fieldname = QStringLiteral("hisrc.idoeu IS NOT NULL AS hasisrc");
    } else if (f == QLatin1String("hasrights")) {
        // Same pattern as for ISRC, and needed even more when a work has many royalty lines:
        // DISTINCT keeps the join from repeating the work for each line.
        Sender.AddWith(QStringLiteral("withhasrights AS (SELECT DISTINCT idoeu FROM rights)"));
        Sender.AddJoin(QStringLiteral("LEFT JOIN withhasrights hrights ON hrights.idoeu=o.idoeu"));
        fieldname = QStringLiteral("hrights.idoeu IS NOT NULL AS hasrights");
    } else if (f == QLatin1String("cwrackok")) {
        addCwr(Sender);
        // PostgreSQL folds unquoted names to lower case, so this column arrives as cwrackok, the
        // key used in the catalogue.
        fieldname = QStringLiteral("withcwrack.CwrAckOk AS CwrAckOk");
    } else if (f == QLatin1String("cwracknotok")) {
        addCwr(Sender);
        fieldname = QStringLiteral("withcwrack.CwrAckNotOk AS CwrAckNotOk");
    } else if (f == QLatin1String("List_Highlight1")) {
        // The group test sits in the ON clause, not in a WHERE, so works outside the group remain
        // and are merely not highlighted. The join brings in the parameter :hl1idgr, which is not
        // set here: whoever runs the query has to give it a value.
        Sender.AddJoin(QStringLiteral("LEFT JOIN oegroupes oghl ON o.idoeu=oghl.idoeu AND oghl.idgroupe=:hl1idgr"));
        // The right-hand side is built in full before the assignment, so f still holds the
        // requested name here and becomes the alias.
        fieldname = QStringLiteral("oghl.idgroupe IS NOT NULL AS ") + f;
    } else if (f == QLatin1String("hrfexport_dateexport")) {
        addExportJoin(Sender);
        // No alias is given, so the result column is named dateexport, without the hrfexport_
        // prefix of the request. The observations field below behaves likewise.
        fieldname = QStringLiteral("hrfex.dateexport");
    } else if (f == QLatin1String("hrfexport_observations")) {
        addExportJoin(Sender);
        fieldname = QStringLiteral("hrfex.observations");
    } else if (f == QLatin1String("idoeu") || f == QLatin1String("idoegroupe")) {
        // The key of the list's own main table: the frame qualifies it.
    } else {
        // A column of the work. Names read from a template reach the server
        // as a quoted column only; one that is not a plain name is left to
        // the frame, which refuses it.
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        // Quoted names are case-sensitive in PostgreSQL, whereas unquoted ones are stored in lower
        // case, hence toLower before quoting: "DateCrea" becomes o."datecrea". A name such as
        // "1abc" or "a b" fails the pattern and leaves unchanged.
        if (plain.match(f).hasMatch())
            fieldname = QStringLiteral("o.") + db::quoteIdentifier(f.toLower());
    }
}

// Shortcut that works on the data module's connection, so DM must exist by then. The result is
// that of the other overload.
int CreateContractFromWork(int idoeu)
{
    return CreateContractFromWork(DM->PgConnection1, idoeu);
}

// Returns the new contract's id, or -1 both when no name is given and when the database reports an
// error; only the error shows a message. The work and its own royalty lines are left as they are,
// because the lines are copied and not moved.
int CreateContractFromWork(db::Connection& connection, int idoeu)
{
    // The question is asked before the transaction begins, so no transaction stays open while the
    // user types, and an empty name leaves the database untouched.
    const QString name = AskText(Cap_CreateContract, Msg_NameTheContract, QString());
    if (name.isEmpty())
        return -1;
    try {
        // Both inserts share this transaction, so that a contract is not kept without its lines
        // when the copy fails.
        db::TransactionGuard tr(connection);
        // The insert is run with open() and not exec() because RETURNING makes it produce a row:
        // the id is needed for the copy that follows.
        db::Query q(connection, QStringLiteral("INSERT INTO contrats(idtypecontrat,libelle) VALUES (1,:nomcontrat) "
                                               "RETURNING idcontrat"));
        q.setParam("nomcontrat", name);
        q.open();
        const int idcontrat = q.value(0).toInt();
        // Copies every royalty line of the work without naming all its columns. The #= operator of
        // the hstore extension overwrites the listed fields of row r and keeps the rest, and
        // (...).* spreads the result in table order, so a column added to royaltiesad later is
        // copied too. The array alternates names and values and must be all text, hence the casts.
        // Each copy gets a fresh idroyalty, and its idoeu is NULL, so it belongs to the contract
        // alone and is not picked up if the same work is used again.
        db::Query copy(connection,
                       QStringLiteral("INSERT INTO royaltiesad SELECT (r #= hstore(ARRAY["
                                      "'idroyalty', nextval(pg_get_serial_sequence('royaltiesad','idroyalty'))::text, "
                                      "'created', now()::text, 'creator', SESSION_USER::text, "
                                      "'idoeu', NULL, 'idcontrat', :idcontrat::text])).* "
                                      "FROM royaltiesad r WHERE idoeu = :idoeu"));
        copy.setParam("idcontrat", idcontrat);
        copy.setParam("idoeu", idoeu);
        // A work with no royalty lines is not an error: the select finds nothing, and the contract
        // is still committed, without lines.
        copy.exec();
        // Must stay after the copy and before the return: the id is handed out only once the
        // contract and its lines are committed.
        tr.commit();
        return idcontrat;
    } catch (const db::Error& e) {
        // Only db::Error is handled here; an exception of another type passes on to the caller.
        ShowMessage(FailureMessage(e));
        return -1;
    }
}

} // namespace vesk
