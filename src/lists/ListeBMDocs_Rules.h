#pragma once
// The writes of the quotes and invoices list, each in one transaction:
// copies of a document (a duplicate, or an invoice made from a quote) and
// the registration of a payment with the royalty lines it may make; and
// where the documents generated for a quote or an invoice go.

#include "shell/DocumentServices.h"

#include <QDate>
#include <QString>

namespace vesk::db {
class Connection;
}

namespace vesk {

// A copy with its lines: no number, no dates, no order number, no paid
// amount, no parent. The new document's id; 0 when there is no such
// document (nothing is written).
int DuplicateBMdoc(db::Connection& c, int idbmdoc);
// An invoice with the quote's dates, amounts and lines, no number; the
// quote stays as it is. 0 when there is no such document.
int ConvertQuoteToInvoice(db::Connection& c, int idbmdoc);

struct BMdocPayment {
    QDate datePaid;     // invalid: stored as null
    QDate dateInPeriod; // the royalty lines' date when valid
    QString label;
    double amount = 0;
};
// Stores the payment; when the document generates rights, one royalty
// line of type 21 per line of the document for the line's full price;
// then the document's date of payment.
void RegisterBMdocPayment(db::Connection& c, int idbmdoc, const BMdocPayment& payment);

// The file of a document of kind "D" or "F" generated from a template:
// kind and number, the template's prefix, the client's name, in the
// company's folder of quotes or invoices, else in documentsFolder.
QString BMdocDocumentFile(db::Connection& c, int idbmdoc, const QString& doctype, const DocumentTemplate& t,
                          const QString& documentsFolder, QString* caption = nullptr);

} // namespace vesk
