#pragma once
// The royalty statement as the holder receives it, on the data of a
// prepared statement (StatementData.h): the first page with the balances,
// rights, taxes, contributions, net amounts, heirs and messages; the
// summaries with their charts; the legend of the types of right; a group's
// table by member and type; the lines by work. Captions in the holder's
// language.

#include "platform/report/Report.h"

#include <QDate>
#include <QVariant>

#include <memory>

namespace vesk::statements {

class TDMDecomptes;

std::unique_ptr<report::Report> CreateRepX(TDMDecomptes& dm);

// The quarter of a line: "3T2022" (French) or "3Q2022" (English), from
// dateorigine, or date_paid when it is empty; nothing without a date.
QString QuarterLabel(const QVariant& dateorigine, const QVariant& datePaid, bool english);

// The source text of a line through the template of the configuration:
// "%dpim%" the bracketed initial payment date when there is one, "%dpi%"
// the bracketed initial payment date or else the payment date, "%tp%" the
// payer, "%p%" the source; an empty template gives the source.
QString SourceText(const QString& templ, const QString& provenance, const QString& payer, const QString& initialDate,
                   const QString& datePaid);

// "%2.2f" parts of a caption filled in turn with the numbers (two decimals,
// the decimal separator given), "%%" as "%".
QString FillPercentCaption(const QString& caption, const QList<double>& values, QChar decimal);

} // namespace vesk::statements
