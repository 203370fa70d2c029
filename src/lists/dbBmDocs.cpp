/*
 * Describes the documents list in three steps. CreateSLTable_BMDocs names the columns and their
 * captions, AddFieldCallback turns a name into a select item and registers the joins it needs, and
 * SetupColumnCallback sets the number format or a minimum width on the grid column. Only the field
 * names, written out in each step, tie the three together, so a renamed field has to be changed in
 * each step that mentions it.
 */
#include "dbBmDocs.h"

#include "GlobalResourceStrings.h"

namespace vesk {

namespace dbBmDocs {
VESK_RESOURCESTRING(dbBmDocs, ordernumber_short, "Bon de cmd");
VESK_RESOURCESTRING(dbBmDocs, ordernumber_long, "Numéro de bon de commande");
VESK_RESOURCESTRING(dbBmDocs, doctype_short, "TypeDoc");
VESK_RESOURCESTRING(dbBmDocs, doctype_long, "Type de document");
VESK_RESOURCESTRING(dbBmDocs, title_short, "Titre");
VESK_RESOURCESTRING(dbBmDocs, title_long, "Titre");
VESK_RESOURCESTRING(dbBmDocs, datedoc_short, "Date");
VESK_RESOURCESTRING(dbBmDocs, datedoc_long, "Date du document");
VESK_RESOURCESTRING(dbBmDocs, datedue_short, "DateÉchéance");
VESK_RESOURCESTRING(dbBmDocs, datedue_long, "Date d'échéance");
VESK_RESOURCESTRING(dbBmDocs, datepaid_short, "Règlement");
VESK_RESOURCESTRING(dbBmDocs, datepaid_long, "Date de règlement");
VESK_RESOURCESTRING(dbBmDocs, amountgross_short, "MontantHT");
VESK_RESOURCESTRING(dbBmDocs, amountgross_long, "Montant HT");
VESK_RESOURCESTRING(dbBmDocs, amountvat_short, "MontantTVA");
VESK_RESOURCESTRING(dbBmDocs, amountvat_long, "Montant TVA");
VESK_RESOURCESTRING(dbBmDocs, amountit_short, "MontantTTC");
VESK_RESOURCESTRING(dbBmDocs, amountit_long, "Montant TTC");
VESK_RESOURCESTRING(dbBmDocs, amountpaid_short, "Montant payé");
VESK_RESOURCESTRING(dbBmDocs, amountpaid_long, "Montant réglé");
VESK_RESOURCESTRING(dbBmDocs, amountdue_short, "Montant dû");
VESK_RESOURCESTRING(dbBmDocs, amountdue_long, "Montant restant dû");
VESK_RESOURCESTRING(dbBmDocs, clientname_short, "Nom client");
VESK_RESOURCESTRING(dbBmDocs, clientname_long, "Nom du client");
VESK_RESOURCESTRING(dbBmDocs, activityname_short, "Activité");
VESK_RESOURCESTRING(dbBmDocs, activityname_long, "Activité");
} // namespace dbBmDocs

using namespace dbBmDocs;
namespace G = GlobalResourceStrings;

TSLTable CreateSLTable_BMDocs()
{
    TSLTable t;
    // Captures t by reference, so the entries land in the table that is returned. The name arrives
    // as a char pointer, which QStringLiteral cannot take, hence fromLatin1: field names must stay
    // within Latin-1. key defaults to false, and idbmdoc alone passes true.
    auto add = [&t](const char* name, const i18n::ResourceString& s, const i18n::ResourceString& l, bool key = false) {
        AddSLField(t, TSLField::create(QString::fromLatin1(name), s.text(), l.text(), key));
    };
    add("created", G::created_short, G::created_long);
    add("creator", G::creator_short, G::creator_long);
    add("idbmdoc", G::idbmdoc_short, G::idbmdoc_long, true);
    add("bmdocnumber", G::bmdocnumber_short, G::bmdocnumber_long);
    add("ordernumber", ordernumber_short, ordernumber_long);
    add("doctype", doctype_short, doctype_long);
    add("title", title_short, title_long);
    add("datedoc", datedoc_short, datedoc_long);
    add("datedue", datedue_short, datedue_long);
    add("datepaid", datepaid_short, datepaid_long);
    add("amountgross", amountgross_short, amountgross_long);
    add("amountvat", amountvat_short, amountvat_long);
    add("amountit", amountit_short, amountit_long);
    add("amountpaid", amountpaid_short, amountpaid_long);
    add("amountdue", amountdue_short, amountdue_long);
    add("idad", G::idad_short, G::idad_long);
    add("clientname", clientname_short, clientname_long);
    add("nomsociete", G::nomsociete_short, G::nomsociete_long);
    add("activityname", activityname_short, activityname_long);
    return t;
}

// fieldname is both input and output, and f is a reference to it, not a copy: once a branch has
// assigned fieldname, f reads as SQL text. The single else-if chain makes sure that no comparison
// follows a rewrite. Names without a branch stay as they came.
void TSmartListHelper_BMDocs::AddFieldCallback(TfrmSmartList& Sender, QString& fieldname)
{
    const QString& f = fieldname;
    if (f == u"bmdocnumber") {
        fieldname = QStringLiteral("bm.number AS bmdocnumber");
    } else if (f == u"amountdue") {
        // Payments are summed per document before the join, so several payments still give one
        // row. With amountit 120, amountpaid 50 and payments of 10 and 20, the item below gives
        // 120-50-30 = 40. A document without payments finds no match, and COALESCE counts it as 0
        // instead of making the whole difference NULL. Payments above the total give a negative
        // amount.
        Sender.AddWith(
            QStringLiteral("myalreadypaid AS (   SELECT idbmdoc, SUM(amount) AS amount   FROM bmdocspayments   "
                           "GROUP BY idbmdoc ) "));
        Sender.AddJoin(QStringLiteral("LEFT JOIN myalreadypaid map ON map.idbmdoc=bm.idbmdoc"));
        fieldname =
            QStringLiteral("COALESCE(bm.amountit,0)-COALESCE(bm.amountpaid,0)-COALESCE(map.amount,0) AS amountdue");
    } else if (f == u"clientname") {
        // LEFT JOIN keeps a document whose idad matches no holder; its clientname is then NULL.
        Sender.AddJoin(QStringLiteral("LEFT JOIN ad a ON a.idad=bm.idad"));
        fieldname = QStringLiteral("a.nom AS clientname");
    } else if (f == u"nomsociete") {
        Sender.AddJoin(QStringLiteral("LEFT JOIN societes s ON s.idsociete=bm.idsociete"));
        fieldname = QStringLiteral("s.nom AS nomsociete");
    } else if (f == u"activityname") {
        Sender.AddJoin(QStringLiteral("LEFT JOIN bmactivities act ON act.idbmactivity=bm.idbmactivity"));
        fieldname = QStringLiteral("act.description AS activityname");
    }
}

// The widths are minimums: for bmdocnumber a width of 60 becomes 90, while 120 stays 120. Fields
// not named here keep the format and width they had.
void TSmartListHelper_BMDocs::SetupColumnCallback(TfrmSmartList&, grid::GridColumn& AItem)
{
    const QString& f = AItem.field;
    if (f == u"amountdue" || f == u"amountvat" || f == u"amountit" || f == u"amountpaid" || f == u"amountgross")
        AItem.format = grid::DisplayFormat::number(2);
    else if (f == u"bmdocnumber")
        AItem.width = std::max(AItem.width, 90);
    else if (f == u"datedoc" || f == u"datedue" || f == u"datepaid")
        AItem.width = std::max(AItem.width, 70);
}

} // namespace vesk
