/*
 * Describes the list of messages about works: CreateSLTable_Messages gives the columns and
 * captions, with idimportdetail as the key, and AddFieldCallback writes the select items for the
 * two fields whose names are not columns of the message row. The callback expects the message rows
 * under the alias aiw.
 */
#include "dbImportDetails.h"

#include "GlobalResourceStrings.h"

namespace vesk {

namespace dbImportDetails {
VESK_RESOURCESTRING(dbImportDetails, idimportdetail_short, "idimportdetail");
VESK_RESOURCESTRING(dbImportDetails, idimportdetail_long, "idimportdetail");
VESK_RESOURCESTRING(dbImportDetails, ackcode_short, "ackcode");
VESK_RESOURCESTRING(dbImportDetails, ackcode_long, "ack code");
VESK_RESOURCESTRING(dbImportDetails, message_short, "Message");
VESK_RESOURCESTRING(dbImportDetails, message_long, "Texte du message");
VESK_RESOURCESTRING(dbImportDetails, detaildate_short, "Date détail");
VESK_RESOURCESTRING(dbImportDetails, detaildate_long, "Date de traitement");
// The field is called assignedcode, but its value is read from the column code; the callback makes
// the link.
VESK_RESOURCESTRING(dbImportDetails, assignedcode_short, "Code");
VESK_RESOURCESTRING(dbImportDetails, assignedcode_long, "Code attribué");
} // namespace dbImportDetails

using namespace dbImportDetails;
namespace G = GlobalResourceStrings;

TSLTable CreateSLTable_Messages()
{
    TSLTable t;
    AddSLField(t, TSLField::create(QStringLiteral("idimportdetail"), idimportdetail_short.text(),
                                   idimportdetail_long.text(), true));
    AddSLField(t, TSLField::create(QStringLiteral("idoeu"), G::idoeu_short.text(), G::idoeu_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("ackcode"), ackcode_short.text(), ackcode_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("message"), message_short.text(), message_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("detaildate"), detaildate_short.text(), detaildate_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("thirdpartyname"), G::thirdpartyname_short.text(),
                                   G::thirdpartyname_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("assignedcode"), assignedcode_short.text(), assignedcode_long.text(),
                                   false));
    AddSLField(t,
               TSLField::create(QStringLiteral("idimport"), G::idimport_short.text(), G::idimport_long.text(), false));
    return t;
}

// Rewrites fieldname in place, and leaves a name it does not know as it came. Each rewritten item
// ends in AS with the catalogue's own name, so the result column is still called what the
// catalogue calls it.
void TSmartListHelper_Messages::AddFieldCallback(TfrmSmartList& Sender, QString& fieldname)
{
    if (fieldname == QLatin1String("thirdpartyname")) {
        // A message whose idthirdparty is NULL or matches nobody stays in the list, with a NULL
        // name; an inner join would drop it.
        Sender.AddJoin(QStringLiteral("LEFT JOIN thirdparty tp1 ON tp1.idthirdparty=aiw.idthirdparty "));
        fieldname = QStringLiteral("tp1.nom AS thirdpartyname");
    } else if (fieldname == QLatin1String("assignedcode")) {
        // The code the recipient gave the work, from the message row itself.
        fieldname = QStringLiteral("aiw.code AS assignedcode");
    }
}

} // namespace vesk
