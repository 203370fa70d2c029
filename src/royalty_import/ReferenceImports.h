#pragma once
// Small imports of reference data that matching and statements rely on:
// SACEM's distribution headings (category codes), the check of an iNumerica
// sheet against the works' CoCv codes, a film company's order numbers made
// into work groups through the importer, and the workbook that files works
// into those groups. Each import that writes runs in one transaction: a
// failure keeps nothing of it and is reported as a failure.

#include "importer/zelImporter.h"
#include "platform/db/Connection.h"
#include "platform/spreadsheet/WorkbookReader.h"

#include <QStringList>

#include <functional>

namespace vesk::royalty {

extern const QString Msg_ImportDone; // "Import terminé"

// Category codes: from the row after the sheet's first used row to its last,
// the rows whose column A is a number and whose column B a text (not a
// formula). A code already known gets the label in its empty name and
// description; an unknown code of 1000 or more is added; others are left.
struct CategoryCodesReport {
    int added = 0, completed = 0, unchanged = 0, ignored = 0;
};
CategoryCodesReport ImportCategoryCodes(db::Connection& c, const spreadsheet::Sheet& sheet);

// The columns an iNumerica sheet names in its first row, in this order.
extern const QStringList INumericaColumns;
struct INumericaReport {
    QString missingColumn; // the first missing column, when one is
    int found = 0, notFound = 0;
    QStringList lines; // the memo's lines, the totals last
};
// Each SocGes code that differs from the previous one is sought among the
// works' CoCv codes. progress(position, maximum) after each row.
INumericaReport CheckINumerica(db::Connection& c, const spreadsheet::Sheet& sheet, const QString& fileName,
                               const std::function<void(int, int)>& progress = {});

// Orders: the record the filter fills, the run and what it did.
struct OrdersReport {
    impProcessResultStatus status = prsOk;
    int idimport = -1; // the import recorded (committed only on success)
    int groupsAdded = 0;
    bool committed = false;
    QString failure; // the exception that ended the run, if any
};
using OrdersStatus = std::function<void(const QString& status)>;
using OrdersLog = std::function<void(const QString& line)>;
// One transaction: the import row ("ORDRES T+") and a group (type 3) for
// each order number no group has as accounting code; committed only when
// the importer succeeds.
OrdersReport ImportOrders(db::Connection& c, const QString& filterFile, const QString& fileName,
                          const OrdersStatus& status, const OrdersLog& log);
// The message of a result that is not a success; empty for a success.
QString OrdersResultMessage(impProcessResultStatus s);

// Code links: "CODE GROUPE" / "CODE" (the internal codes of third party 55,
// compared as whole numbers) or "COCV" / … / "CODE SAP" in the first row.
// Memberships already there are not added twice.
struct CodeLinksReport {
    bool badLayout = false;
    int added = 0, present = 0;
    QStringList lines;
};
CodeLinksReport LinkCodes(db::Connection& c, const spreadsheet::Sheet& sheet);
extern const QString Msg_BadCodeLinksLayout;

} // namespace vesk::royalty
