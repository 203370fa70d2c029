#pragma once
// Services of the data module that every subsystem calls: the record opener
// that later windows fill, the lookup queries of saved-query parameters, the
// share types of a share-chain row (ShareTypes.h), the fixed styles.

#include "ShareTypes.h"

#include "ShareTypes.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace vesk::report {
class Report;
struct PreparedReport;
} // namespace vesk::report

namespace vesk {

// Opens the record sheet for a key column (idoeu, idad, idcontrat, idgroupe,
// idbmdoc) and a value; a Null value or an unknown key does nothing.
void OpenRecordByKey(const QString& keyName, const QVariant& value);
// Windows register how they open a record of their key.
using RecordOpener = std::function<void(int id)>;
// An empty opener takes the key's opener away.
void RegisterRecordOpener(const QString& keyName, RecordOpener opener);
bool RecordOpenerRegistered(const QString& keyName);
// The keys that have an opener.
QStringList RegisteredRecordOpeners();
// The same sheet as a modal window: returns once the user closed it.
void OpenRecordModal(const QString& keyName, const QVariant& value);
void RegisterModalRecordOpener(const QString& keyName, RecordOpener opener);

// The SELECT (columns id and nom) of a named lookup; empty when unknown.
QString GetLookupQuery(const QString& name);

// Gives the named texts of a report the current interface language: each
// takes the translation of prefix + "." + its name + ".Memo.UTF8W" (the
// prefix is the class name of the window that owns the report); a text
// without one keeps its own.
void TranslateReport(report::Report& report, const QString& prefix);
// Shows a prepared report in the preview window, modal or not; the preview's
// failures reach the user through the prompter.
void ShowReport(report::PreparedReport prepared, bool modal);

// A cell style of the grids.
struct CellStyle {
    QColor background; // invalid: unchanged
    QColor text;
    bool bold = false;
    bool italic = false;
    bool strikeOut = false;
    bool underline = false;
    int tag = 0;
};
// The fixed styles, by their names (cxsBold, cxs_red, cxsDeleted ...).
const CellStyle* FixedStyle(const QString& name);
// A colour as the original stored it: blue, green and red in one integer.
QColor ColorFromBgr(qint64 value);

} // namespace vesk
