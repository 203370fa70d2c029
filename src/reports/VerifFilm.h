#pragma once
// The check of a film over a range of origin distributions: its works'
// lines split between cinema halls and other uses, summed per work and per
// beneficiary, and the beneficiaries paid at differing shares.

#include "FilmReports.h"
#include "VerifFilmRules.h"

#include "platform/db/MemTable.h"
#include "platform/db/Query.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace vesk {
namespace grid {
class DataGrid;
}

class TFVerifFilm : public QWidget {
    Q_OBJECT
public:
    explicit TFVerifFilm(db::Connection& connection, QWidget* parent = nullptr);

    // A last distribution of 0 means 999.
    void Demarre(int IdFilm, int Repartitionde, int Repartitiona, const QString& codefilm, const QString& titre);

    db::Query qDetail, qResume;
    db::MemTable tBenef, tOeuvre, tQp;
    grid::DataGrid *gResume, *gDetail;
    QLabel *lResume, *lErreurs;
    QPushButton *BDetail, *BResume;

    report::PreparedReport PrepareDetail();
    // Opens the summary rows at the first call.
    report::PreparedReport PrepareResume();

private:
    filmcheck::Result m_result;
    films::CheckTitle m_title;
};

} // namespace vesk
