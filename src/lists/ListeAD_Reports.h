#pragma once
// The documents of the rights-holders list about its holders: the balances
// report ("État des soldes"), the weighted profitability of a holder's
// works ("Calcul de rentabilité pondérée") and the holders' postal directory
// written to an Excel 97 workbook ("Exporter l'annuaire"). The list window's
// actions call these and show the prepared reports in the preview; nothing
// here needs a display.

#include "platform/db/Query.h"
#include "platform/i18n/ResourceString.h"
#include "platform/report/Report.h"

#include <QDate>
#include <QString>

#include <memory>

namespace vesk {

VESK_DECLARE_RESOURCESTRING(Msg_ExportCompleted);

// The prefix under which the list window's report texts are translated.
inline const QString ListeADReportPrefix = QStringLiteral("TFListeAD");

class TListeADReports {
public:
    explicit TListeADReports(db::Connection& connection);

    // Balances: the last closed balance of every holder in every company,
    // and under each the holder's exceptional credits in that company.
    db::Query qEtatComptes1;
    db::Query qECCreditsEx; // follows qEtatComptes1's current row
    // Weighted profitability of the works of the holder given by :idad.
    db::Query qrent;

    // The reports over those datasets, with their French texts.
    std::unique_ptr<report::Report> CreateRepEtatComptes();
    // `holder` is the list's dataset, its current row the focused holder.
    std::unique_ptr<report::Report> CreateRepRent(db::DataSet* holder);

    // The actions' documents: the datasets opened afresh, the texts in the
    // interface language, laid out. Query failures propagate (db::Error).
    report::PreparedReport EtatSoldes();
    report::PreparedReport RentabilitePonderee(int idad, db::DataSet* holder);
};

// The directory file's name for a day: "Annuaire ayants droit au
// dd-mm-yyyy.xls".
QString AnnuaireFileName(const QDate& day);
// Writes the holders that have an address line to that file in `folder`
// (replacing it); returns its full name. Throws db::Error or
// spreadsheet::SpreadsheetError; the file is not created on failure.
QString ExporterAnnuaire(db::Connection& connection, const QString& folder, const QDate& day);

} // namespace vesk
