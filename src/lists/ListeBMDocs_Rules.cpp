/*
 * Copies quotes and invoices, registers their payments and works out where their generated files
 * go, all through SQL on the caller's connection. The two copy functions differ in the header
 * statement they pass to one shared routine, which inserts the new header, reads its id and then
 * copies the lines under that id. A payment is written with any rights lines and the document's
 * payment date before a single commit. The file path is computed from a read alone and changes
 * nothing in the database.
 */
#include "ListeBMDocs_Rules.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace vesk {

namespace {
// PostgreSQL's #= replaces the named fields of a row, so every other column of bmdocitem is
// carried over without being listed here. hstore holds text, hence the casts. The line gets a
// fresh key from its sequence, since the copied one would collide with the original. The row is
// built in a subselect because expanding (row).* directly over nextval would evaluate it once per
// column.
const char* const kCopyLines =
    "INSERT INTO bmdocitem SELECT (xx1).* FROM (   SELECT t #= hstore('idbmdocitem', "
    "nextval(pg_get_serial_sequence('bmdocitem','idbmdocitem'))::TEXT)            #= hstore('idbmdoc', "
    ":idbmdocnew::TEXT)            #= hstore('created', CURRENT_TIMESTAMP::TEXT)            #= hstore('creator', "
    "SESSION_USER)   AS xx1   FROM bmdocitem t   WHERE idbmdoc=:idbmdocold ) sub RETURNING idbmdocitem ";

// copySql must take :idbmdoc and return the new key as idbmdoc. The header goes first because the
// lines need its id; a document without lines is still copied.
int copyDocument(db::Connection& c, int idbmdoc, const QString& copySql)
{
    db::TransactionGuard tx(c);
    db::Query q(c, copySql);
    q.setParam("idbmdoc", idbmdoc);
    q.open();
    // No row returned means the source id matched nothing, so there is no header to attach lines
    // to.
    if (q.isEmpty()) {
        tx.rollback();
        return 0;
    }
    const int id = q.value("idbmdoc").toInt();
    db::Query lines(c, QString::fromLatin1(kCopyLines));
    lines.setParam("idbmdocnew", id);
    lines.setParam("idbmdocold", idbmdoc);
    lines.open();
    tx.commit();
    return id;
}
} // namespace

// doctype is not among the replaced fields, so the copy of a quote is a quote and that of an
// invoice an invoice.
int DuplicateBMdoc(db::Connection& c, int idbmdoc)
{
    return copyDocument(
        c, idbmdoc,
        QStringLiteral(
            "INSERT INTO bmdocs SELECT (ad1).* FROM (   SELECT t #= hstore('idbmdoc', "
            "nextval(pg_get_serial_sequence('bmdocs','idbmdoc'))::TEXT)            #= hstore('created', "
            "CURRENT_TIMESTAMP::TEXT)            #= hstore('creator', SESSION_USER)            #= "
            "hstore('number', NULL)            #= hstore('datedoc', NULL)            #= hstore('datedue', "
            "NULL)            #= hstore('datepaid', NULL)            #= hstore('ordernumber', NULL)            "
            "#= hstore('amountpaid', NULL)            #= hstore('idbmdocparent', NULL)            #= "
            "hstore('uniqueseq', NULL)   AS ad1   FROM bmdocs t   WHERE idbmdoc = :idbmdoc ) sub "
            "RETURNING idbmdoc "));
}

// Fewer fields are cleared than in a duplicate: dates, order number, paid amount and parent carry
// over from the source row. The source's doctype is not checked here.
int ConvertQuoteToInvoice(db::Connection& c, int idbmdoc)
{
    return copyDocument(
        c, idbmdoc,
        QStringLiteral("INSERT INTO bmdocs SELECT (ad1).* FROM (   SELECT t #= hstore('idbmdoc', "
                       "nextval(pg_get_serial_sequence('bmdocs','idbmdoc'))::TEXT)            #= hstore('created', "
                       "CURRENT_TIMESTAMP::TEXT)            #= hstore('creator', SESSION_USER)            #= "
                       "hstore('number', NULL)            #= hstore('doctype', 'F')            #= hstore('uniqueseq', "
                       "NULL)   AS ad1   FROM bmdocs t   WHERE idbmdoc = :idbmdoc ) sub RETURNING idbmdoc "));
}

void RegisterBMdocPayment(db::Connection& c, int idbmdoc, const BMdocPayment& p)
{
    // An invalid date becomes a null QVariant, used for both the payment row and the document.
    const QVariant datePaid = p.datePaid.isValid() ? QVariant(p.datePaid) : QVariant();
    db::TransactionGuard tx(c);
    db::Query ins(c, QStringLiteral("INSERT INTO bmdocspayments (idbmdoc, datepaid, description, amount) VALUES "
                                    "(:idbmdoc, :date, :description, :amount) "));
    ins.setParam("idbmdoc", idbmdoc);
    ins.setParam("date", datePaid);
    ins.setParam("description", p.label);
    ins.setParam("amount", p.amount);
    ins.exec();
    db::Query gen(c, QStringLiteral(" SELECT generaterights FROM bmdocs WHERE idbmdoc=:id "));
    gen.setParam("id", idbmdoc);
    gen.open();
    if (!gen.isEmpty() && gen.value("generaterights").toBool()) {
        // A null description makes the whole first part null, so COALESCE drops the separator too:
        // "Tour" and "Paris" give "Tour: Paris", while no activity gives "Paris".
        db::Query src(c,
                      QStringLiteral("SELECT COALESCE(act.description||': ','')||COALESCE(d.title,'') AS source FROM "
                                     "bmdocs d LEFT JOIN bmactivities act ON act.idbmactivity=d.idbmactivity WHERE "
                                     "d.idbmdoc=:idbmdoc "));
        src.setParam("idbmdoc", idbmdoc);
        src.open();
        const QString source = src.text("source");
        // The date within the period takes precedence; without it the lines take the payment date,
        // which may itself be null.
        const QVariant lineDate = p.dateInPeriod.isValid() ? QVariant(p.dateInPeriod) : datePaid;
        db::Query lines(c, QStringLiteral("SELECT bdi.idoeu, bdi.price, COALESCE(co.albumref,'') AS albumref FROM "
                                          "bmdocitem bdi LEFT JOIN codesoeuvres co ON co.idcodeoeuvre=bdi.idcodeoeuvre "
                                          "WHERE bdi.idbmdoc=:idbmdoc "));
        lines.setParam("idbmdoc", idbmdoc);
        lines.open();
        db::Query right(c, QStringLiteral("INSERT INTO rights (idbmdoc, date_paid, idoeu, idtypeofright, amountpaid, "
                                          "source, recordref) VALUES (:idbmdoc, :date_paid, :idoeu, :idtypeofright, "
                                          ":amountpaid, :source, :recordref) "));
        // The amount comes from the line and not from the payment: a payment of 30 on lines priced
        // 100 and 50 writes rights of 100 and 50. A document without lines writes none.
        for (lines.first(); !lines.eof(); lines.next()) {
            right.setParam("idbmdoc", idbmdoc);
            right.setParam("date_paid", lineDate);
            right.setParam("idoeu", lines.value("idoeu"));
            right.setParam("idtypeofright", 21);
            right.setParam("amountpaid", lines.value("price"));
            right.setParam("source", source);
            right.setParam("recordref", lines.value("albumref"));
            right.exec();
        }
    }
    db::Query upd(c, QStringLiteral("UPDATE bmdocs SET datepaid=:datepaid WHERE idbmdoc=:idbmdoc "));
    upd.setParam("datepaid", datePaid);
    upd.setParam("idbmdoc", idbmdoc);
    upd.exec();
    tx.commit();
}

QString BMdocDocumentFile(db::Connection& c, int idbmdoc, const QString& doctype, const DocumentTemplate& t,
                          const QString& documentsFolder, QString* caption)
{
    // Left joins keep the document's row when its client or company is missing.
    db::Query q(c, QStringLiteral("SELECT bm.number, a.nom AS nomclient, s.path_documents_invoices, "
                                  "s.path_documents_quotes FROM bmdocs bm LEFT JOIN ad a ON a.idad=bm.idad "
                                  "LEFT JOIN societes s ON s.idsociete=bm.idsociete WHERE idbmdoc=:idbmdoc "));
    q.setParam("idbmdoc", idbmdoc);
    q.open();
    // a document without a client keeps its number and its company's folder
    const QString number = q.text("number");
    const QString client = q.text("nomclient");
    const QString name = DocumentFileName(doctype + number, t.prefix, client, t.fileFormat);
    // Any doctype other than "D" takes the invoices folder.
    const QString company = doctype == u"D" ? q.text("path_documents_quotes") : q.text("path_documents_invoices");
    const QString folder = CompanyDocumentsFolder(company.isEmpty() ? documentsFolder : company);
    if (caption)
        *caption = number + QStringLiteral(" - ") + client;
    // No separator is added here, so the folder must already end with one.
    return folder + name;
}

} // namespace vesk
