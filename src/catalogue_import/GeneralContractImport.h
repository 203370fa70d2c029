#pragma once
// The import of a society's general contracts: the file read under the
// fixed filter into contract lines, then, in one transaction, every
// contract not yet known as a general contract of the SACEM society added,
// with the rights holders whose IPI number is not found created with their
// IPI code. Contract codes are compared on 7 characters, IPI numbers on 11
// (cut, or padded with zeros on the left), stored IPI codes in the form
// clean_ipi gives. Importing the same file again adds nothing.

#include "importer/zelImporter.h"
#include "platform/i18n/ResourceString.h"

#include <QDate>
#include <QStringList>

#include <functional>
#include <vector>

namespace vesk::db {
class Connection;
}

namespace vesk {

namespace ImportContratsGeneraux {
VESK_DECLARE_RESOURCESTRING(msg_assignoripinotfound);
VESK_DECLARE_RESOURCESTRING(msg_assigneeipinotfound);
VESK_DECLARE_RESOURCESTRING(msg_importtermine);
VESK_DECLARE_RESOURCESTRING(msg_posterror);
VESK_DECLARE_RESOURCESTRING(msg_fatalerror);
} // namespace ImportContratsGeneraux

// The society whose general contracts the file gives.
constexpr int SacemSociety = 58;

struct GeneralContractLine {
    QString codecontrat, ipicedant, nomcedant, ipicessionnaire, nomcessionnaire;
    QDate datedebut;
};

// A code cut to its first `width` characters or padded with zeros on the left.
QString ComparisonCode(const QString& code, int width);

class GeneralContractImport {
public:
    // The filter beside the program.
    static QString FilterPath(const QString& programFolder);

    // Reads the file under the filter into `lines`; the log gets the
    // importer's messages and, for a status other than prsOk, its line.
    // The filter's own failures raise.
    impProcessResultStatus Read(const QString& filterFile, const QString& fileName);
    // Adds the contracts not yet known, in one transaction; returns how many.
    // Any failure rolls everything back and raises.
    int Store(db::Connection& connection);
    // Read, then store, as the window does: every outcome goes to the log
    // ("Import terminé ...", the status line, or "Erreur fatale : ...").
    // Returns the number added, -1 when nothing was stored.
    int Import(db::Connection& connection, const QString& filterFile, const QString& fileName);

    std::vector<GeneralContractLine> lines;
    QStringList log;
    std::function<void(int done, int total)> progress; // once per contract line
    // A value the filter gives that does not fit its field.
    std::function<void(const QString&)> postError;
};

} // namespace vesk
