/*
 * Folds one work into another in a single transaction: rows that belong to the removed work are
 * pointed at the kept one, empty fields of the kept work are filled, and the removed row is
 * deleted. Steps holds the ordered statements; MergeWorks and MergedTables both walk it through
 * skipped(), so the tables reported match those moved. WorkMergeFields says how columns of oeu are
 * treated, and fillStatement turns it into one UPDATE. The order matters, as the codes and fields
 * of the removed work are read before they go. ReadMergeEntry and InitialEntryToKeep serve the
 * choice made beforehand.
 */
#include "MergeWorks.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QStringList>

#include <stdexcept>

namespace vesk::worktools {

MergeEntry ReadMergeEntry(db::Connection& connection, int idoeu)
{
    // COALESCE turns null into empty text, and the casts cut the values to 40 and 50 characters.
    // This is for showing the work; the stored title is not shortened.
    db::Query q(connection,
                QStringLiteral("SELECT COALESCE(cocv,'')::VARCHAR(40) AS cocv,"
                               "COALESCE(titrelong,'')::VARCHAR(50) AS titrelong FROM oeu WHERE idoeu=:idoeu"));
    q.setParam("idoeu", idoeu);
    q.open();
    MergeEntry e;
    // Set before the row is looked at, so an id with no work gives an entry with that id and empty
    // texts.
    e.idoeu = idoeu;
    if (!q.isEmpty()) {
        e.cocv = q.value("cocv").toString();
        e.titrelong = q.value("titrelong").toString();
    }
    return e;
}

// Takes the smaller id for the older work and returns 1 or 2, not an index: ids 12 and 40 give 1,
// 40 and 12 give 2. Equal ids give 2, but MergeWorks refuses such a pair.
int InitialEntryToKeep(int firstId, int secondId)
{
    return firstId < secondId ? 1 : 2;
}

// The names are put into the SQL text by fillStatement, so they must be plain column names of oeu
// and never come from input. A column missing from the list is not filled, just like one marked
// NotMerged.
const QList<MergeField>& WorkMergeFields()
{
    using K = MergeKind;
    // Built at the first call and kept for the life of the program, which makes the returned
    // reference lasting.
    static const QList<MergeField> fields{
        // texts (and memos)
        {"cocv", K::Text},
        {"titrelong", K::Text},
        {"soustitre", K::Text},
        {"cotage", K::Text},
        {"interprete", K::Text},
        {"natsacem", K::Text},
        {"genre", K::Text},
        {"infosdecl1", K::Text},
        {"infosdecl2", K::Text},
        {"benefcontrat", K::Text},
        {"territoire", K::Text},
        {"contratgeneral", K::Text},
        {"genreinstru", K::Text},
        {"catalogue", K::Text},
        {"souscatalogue", K::Text},
        {"contratarrangeurdetail", K::Text},
        {"contratcondpart1", K::Text},
        {"contratcondpart2", K::Text},
        {"contrattiredufilm", K::Text},
        {"nomauteurs", K::Text},
        {"reprole1", K::Text},
        {"repnom1", K::Text},
        {"repipi1", K::Text},
        {"reprole2", K::Text},
        {"repnom2", K::Text},
        {"repipi2", K::Text},
        {"reprole3", K::Text},
        {"repnom3", K::Text},
        {"repipi3", K::Text},
        {"notesdecompte", K::Text},
        {"tags", K::Text},
        {"soustitre3", K::Text},
        {"causerejet", K::Text},
        {"duree_text", K::Text},
        {"iswc_obsolete", K::Text},
        {"fromalbum", K::Text},
        {"lieu_premiereexploitation", K::Text},
        {"authorsfromrights", K::Text},
        {"dp_titre", K::Text},
        {"dp_auteur", K::Text},
        {"observations", K::Text},
        {"depotsacem", K::Text},
        {"contratcondpartmemo", K::Text},
        {"notes_soused", K::Text},
        {"lyrics", K::Text},
        {"creator", K::Text},
        // integers
        {"idsociete", K::Integer},
        {"compte", K::Integer},
        {"formatstock", K::Integer},
        {"contratcoedsoused", K::Integer},
        {"contratarrangeur", K::Integer},
        {"idcontrat", K::Integer},
        {"contratcoedlicences", K::Integer},
        {"idoeu", K::Integer},
        {"idimport", K::Integer},
        {"numexporthrf2", K::Integer},
        {"idthirdparty", K::Integer},
        // dates and times
        {"datedepotsacem", K::DateTime},
        {"datecontrat", K::DateTime},
        {"datefincontrat", K::DateTime},
        {"datedernierdeczeroformat", K::DateTime},
        {"datederniereventeformat", K::DateTime},
        {"datecrea", K::DateTime},
        {"created", K::DateTime},
        {"date_premiereexploitation", K::Date},
        {"datepremiercontrat", K::Date},
        // kept as the kept work has them
        {"formatdejafabrique", K::NotMerged},
        {"contratfragmentation", K::NotMerged},
        {"domainepublic", K::NotMerged},
        {"protectedfrommassoadchanges", K::NotMerged},
        {"donotexport", K::NotMerged},
        {"alreadyregistered", K::NotMerged},
        {"partagedepcommephono", K::NotMerged},
        {"ismusiclibrary", K::NotMerged},
        {"fraisengages", K::NotMerged},
        {"reversexcept", K::NotMerged},
        {"contratdroitsetranger", K::NotMerged},
        {"sheetrateforcreators", K::NotMerged},
        {"duree", K::NotMerged},
    };
    return fields;
}

namespace {

// One statement of the merge. It must name both :new and :old, since MergeWorks binds the two for
// each.
struct Step {
    // The table whose rows move, in lower case because skipped() compares it exactly; the SQL may
    // spell it otherwise. Null marks a preparing statement, which always runs and is not reported;
    // its table is listed by a later step.
    const char* table;
    const char* sql;
};

// The rows of the removed work, moved in this order. Codes the kept work
// holds already (same type and code) cannot be held twice: the lines and
// invoice items that name them take the kept work's code, and they go.
// Subtitles, registration messages and the export history would go with
// the removed work: they follow it too.
const Step Steps[] = {
    {nullptr, "UPDATE rights r SET idcodeoeuvre=k.idcodeoeuvre FROM codesoeuvres c JOIN codesoeuvres k "
              "ON k.idoeu=:new AND k.codetype=c.codetype AND k.code=c.code "
              "WHERE c.idoeu=:old AND r.idcodeoeuvre=c.idcodeoeuvre"},
    {nullptr, "UPDATE bmdocitem b SET idcodeoeuvre=k.idcodeoeuvre FROM codesoeuvres c JOIN codesoeuvres k "
              "ON k.idoeu=:new AND k.codetype=c.codetype AND k.code=c.code "
              "WHERE c.idoeu=:old AND b.idcodeoeuvre=c.idcodeoeuvre"},
    {nullptr, "DELETE FROM codesoeuvres c WHERE c.idoeu=:old AND EXISTS (SELECT 1 FROM codesoeuvres k "
              "WHERE k.idoeu=:new AND k.codetype=c.codetype AND k.code=c.code)"},
    {"codesoeuvres", "UPDATE codesoeuvres SET idoeu=:new, ismain=FALSE WHERE idoeu=:old"},
    {"autorisations", "UPDATE autorisations SET idoeu=:new WHERE idoeu=:old"},
    {"copyrightad", "UPDATE copyrightAD SET idoeu=:new WHERE idoeu=:old"},
    {"royaltiesad", "UPDATE royaltiesAD SET idoeu=:new WHERE idoeu=:old"},
    {"doeu", "UPDATE Doeu SET idoeu=:new WHERE idoeu=:old"},
    {"foeu", "UPDATE FOeu SET idoeu=:new WHERE idoeu=:old"},
    {"rights", "UPDATE rights SET idoeu=:new WHERE idoeu=:old"},
    {"exploitations_cine_oeuvres", "UPDATE Exploitations_cine_oeuvres SET idoeu=:new WHERE idoeu=:old"},
    {"exploitations_pubs", "UPDATE Exploitations_pubs SET idoeu=:new WHERE idoeu=:old"},
    {"formats", "UPDATE Formats SET idoeu=:new WHERE idoeu=:old"},
    // no group holds the kept work twice
    {nullptr,
     "DELETE FROM oegroupes WHERE idoeu=:old AND idgroupe IN (SELECT idgroupe FROM oegroupes WHERE idoeu=:new)"},
    {"oegroupes", "UPDATE OeGroupes SET idoeu=:new WHERE idoeu=:old"},
    {"roeu", "UPDATE ROeu SET idoeu=:new WHERE idoeu=:old"},
    {"taglinks", "UPDATE taglinks SET idoeu=:new WHERE idoeu=:old"},
    {"soused", "UPDATE soused SET idoeu=:new WHERE idoeu=:old"},
    {"bmdocitem", "UPDATE bmdocitem SET idoeu=:new WHERE idoeu=:old"},
    {"subtitles", "UPDATE subtitles SET idoeu=:new WHERE idoeu=:old"},
    {"importdetails", "UPDATE importdetails SET idoeu=:new WHERE idoeu=:old"},
    {"exports_oeuvres", "UPDATE exports_oeuvres SET idoeu=:new WHERE idoeu=:old"},
    {"exports", "UPDATE exports SET idoeu=:new WHERE idoeu=:old"},
    {"zdroits", "UPDATE zdroits SET idoeu=:new WHERE idoeu=:old"},
    {"zquoteparts", "UPDATE zquoteparts SET idoeu=:new WHERE idoeu=:old"},
};

// Decides whether a step is left out. The rows of a skipped step keep the id of the removed work
// until that work is deleted.
bool skipped(const char* table, bool ignoreCopyright, bool ignoreRoyalties)
{
    // Tested first, as the comparisons below need a real name.
    if (!table)
        return false;
    const QLatin1String t(table);
    return (ignoreCopyright && t == QLatin1String("copyrightad"))
           || (ignoreRoyalties && t == QLatin1String("royaltiesad"));
}

// The kept work's empty fields from the removed one, in one statement.
QString fillStatement()
{
    QStringList sets;
    for (const MergeField& f : WorkMergeFields()) {
        const QString c = QString::fromLatin1(f.name);
        // The key identifies the kept row and must not take part in the filling, though it is in
        // the field list.
        if (c == u"idoeu")
            continue;
        switch (f.kind) {
        case MergeKind::Text:
            // Empty text counts as missing, just like null: '' kept and 'Rock' removed give
            // 'Rock', while 'Jazz' kept stays 'Jazz'. When both are empty the kept value is left
            // as it is. arg() replaces every %1 with the same column name.
            sets << QStringLiteral(
                        "%1=CASE WHEN COALESCE(o.%1,'')<>'' AND COALESCE(k.%1,'')='' THEN o.%1 ELSE k.%1 END")
                        .arg(c);
            break;
        // Only null counts as missing here. A kept 0 is a value: 0 kept and 5 removed give 0,
        // while null kept and 5 removed give 5.
        case MergeKind::Integer:
        case MergeKind::DateTime:
        case MergeKind::Date: sets << QStringLiteral("%1=COALESCE(k.%1,o.%1)").arg(c); break;
        case MergeKind::NotMerged: break;
        }
    }
    // k is the row written and o the row read, so the removed work must still be in oeu when this
    // runs.
    return QStringLiteral("UPDATE oeu k SET ") + sets.join(QStringLiteral(", "))
           + QStringLiteral(" FROM oeu o WHERE k.idoeu=:new AND o.idoeu=:old");
}

} // namespace

// Gives the tables in the order of the steps, using the same test as the merge itself, so a caller
// can tell what a choice of options will move without touching the database.
QStringList MergedTables(bool ignoreCopyright, bool ignoreRoyalties)
{
    QStringList tables;
    for (const Step& s : Steps)
        if (s.table && !skipped(s.table, ignoreCopyright, ignoreRoyalties))
            tables << QString::fromLatin1(s.table);
    return tables;
}

// Works from the ids alone and throws on failure. The caller must catch that, as DoMerge is
// declared to show the failure.
void MergeWorks(db::Connection& connection, int keep, int remove, bool ignoreCopyright, bool ignoreRoyalties)
{
    // The removal would take the kept work with it.
    if (keep == remove)
        throw std::invalid_argument("a work cannot be merged with itself");
    // Opened before the first statement, so that an exception from any later one leaves before
    // commit() and no half-merged work is kept.
    db::TransactionGuard tx(connection);
    // Makes a new query for each statement and binds the same pair of ids. The final DELETE has no
    // :new and so is not run through it.
    auto run = [&](const QString& sql) {
        db::Query q(connection, sql);
        q.setParam("new", keep);
        q.setParam("old", remove);
        q.exec();
    };
    // The order of the array counts: lines and invoice items are switched to the kept work's code
    // before the duplicate code is deleted. If the removed work has code 7 and the kept one code 3
    // with equal type and text, a line naming 7 first takes 3, then 7 goes. Codes left over move
    // with ismain cleared, so the kept work's main code stays the main one.
    for (const Step& s : Steps)
        if (!skipped(s.table, ignoreCopyright, ignoreRoyalties))
            run(QString::fromLatin1(s.sql));
    // Comes after the moves and before the DELETE, its last chance to read the removed work's
    // fields.
    run(fillStatement());
    // Last of all: rows still bound to the removed work at this point were not carried over.
    db::Query del(connection, QStringLiteral("DELETE FROM oeu WHERE idoeu=:old"));
    del.setParam("old", remove);
    del.exec();
    tx.commit();
}

} // namespace vesk::worktools
