/*
 * Describes the list of exports: CreateSLTable_Exports gives the columns and their captions, and
 * AddFieldCallback supplies the SQL for the one column that has to be counted. The callback
 * recognises that column by its field name, expnbworks, which must be spelled alike in both.
 */
#include "dbExports.h"

#include "GlobalResourceStrings.h"

namespace vesk {

namespace dbExports {
VESK_RESOURCESTRING(dbExports, idexport_short, "idexport");
VESK_RESOURCESTRING(dbExports, idexport_long, "idexport");
// The caption objects are spelled with an underscore, the field name in the catalogue without one;
// the callback tests the field name.
VESK_RESOURCESTRING(dbExports, exp_nbworks_short, "NbŒuvres");
VESK_RESOURCESTRING(dbExports, exp_nbworks_long, "Nombre d'œuvres dans l'export");
VESK_RESOURCESTRING(dbExports, dateexport_short, "Date");
VESK_RESOURCESTRING(dbExports, dateexport_long, "Date de l'export");
VESK_RESOURCESTRING(dbExports, nomfichier_short, "Nom fichier");
VESK_RESOURCESTRING(dbExports, nomfichier_long, "Nom du fichier");
VESK_RESOURCESTRING(dbExports, format_short, "Format");
VESK_RESOURCESTRING(dbExports, format_long, "Format de l'export");
VESK_RESOURCESTRING(dbExports, observations_short, "Observations");
VESK_RESOURCESTRING(dbExports, observations_long, "Observations");
VESK_RESOURCESTRING(dbExports, canonicalname_short, "Nom court");
VESK_RESOURCESTRING(dbExports, canonicalname_long, "Nom court du fichier");
VESK_RESOURCESTRING(dbExports, userdescription_short, "Description");
VESK_RESOURCESTRING(dbExports, userdescription_long, "Description");
} // namespace dbExports

using namespace dbExports;
namespace G = GlobalResourceStrings;

TSLTable CreateSLTable_Exports()
{
    TSLTable t;
    // idexport is the key, the only entry with true, and also the column by which the callback
    // ties its count to the export.
    AddSLField(t, TSLField::create(QStringLiteral("idexport"), idexport_short.text(), idexport_long.text(), true));
    AddSLField(t, TSLField::create(QStringLiteral("idoeu"), G::idoeu_short.text(), G::idoeu_long.text(), false));
    AddSLField(
        t, TSLField::create(QStringLiteral("expnbworks"), exp_nbworks_short.text(), exp_nbworks_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("dateexport"), dateexport_short.text(), dateexport_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("nomfichier"), nomfichier_short.text(), nomfichier_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("format"), format_short.text(), format_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("observations"), observations_short.text(), observations_long.text(),
                                   false));
    AddSLField(t, TSLField::create(QStringLiteral("canonicalname"), canonicalname_short.text(),
                                   canonicalname_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("userdescription"), userdescription_short.text(),
                                   userdescription_long.text(), false));
    return t;
}

// Any name but expnbworks leaves at once, unchanged and with nothing added to the query, so the
// counting is done only when its column is asked for.
void TSmartListHelper_Exports::AddFieldCallback(TfrmSmartList& Sender, QString& fieldname)
{
    if (fieldname != QLatin1String("expnbworks"))
        return;
    // The number of distinct works of each export.
    Sender.AddWith(QStringLiteral("mynbworks AS (   SELECT idexport, COUNT(DISTINCT idoeu) AS exp_nbworks   "
                                  "FROM exports_oeuvres   GROUP BY idexport )"));
    // The subquery is grouped by idexport and so has at most one row per export: the join cannot
    // repeat a line of the list. An export with works 7, 7 and 9 counts 2. An export with no row
    // in exports_oeuvres is kept by the LEFT JOIN, with a NULL count and not 0.
    Sender.AddJoin(QStringLiteral("LEFT JOIN mynbworks nw ON nw.idexport=e.idexport"));
    fieldname = QStringLiteral("nw.exp_nbworks");
}

} // namespace vesk
