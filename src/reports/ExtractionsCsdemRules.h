#pragma once
// The catalogue extracts for the publishers' trade body: the complete list
// of the works and one list per rights holder of the works linked to that
// holder, as Excel 97 workbooks in one folder. Widget-free.

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

namespace vesk {

// The holder's file in the folder: the name made safe for a file name.
QString CsdemHolderFileName(const QString& folder, const QString& nom);

// Writes "ListeComplete.xls" in the folder (made when missing); its path,
// or nothing when there is no work. Throws on a failing query or write.
QString ExportCsdemCompleteList(db::Connection& c, const QString& folder);

struct CsdemHolderExport {
    QStringList files;  // written, in order
    QStringList errors; // "Erreur sur <name> (<cleaned name>)"
};
// Writes one workbook per holder. Holders are told apart by their key
// code: a second holder of an already written name gets its key code in
// its file name rather than overwriting the first. A failed write is
// noted and the others go on; a failing query throws.
CsdemHolderExport ExportCsdemPerHolder(db::Connection& c, const QString& folder);

} // namespace vesk
