#pragma once
// The phonographic check of a disc: the royalty lines paid for the disc's
// works over a range of distributions, and the three summaries built from
// them in the order the lines come (per beneficiary, per work, and the
// check that each beneficiary of a work was paid on one quantity).
// Quantities are summed in 64 bits.

#include <QString>
#include <QtGlobal>

#include <vector>

namespace vesk::phono {

// One royalty line of the check (a row of DetailSql()).
struct Line {
    int idoeu = 0;
    QString cocv;
    QString titrelong;
    QString adapayer;
    QString iflocal;
    double qp = 0;
    qint64 qte = 0; // negative for a line of distribution type 2
    double montant = 0;
};

struct PerBeneficiary {
    int inc = 0; // row number, from 1
    int idoeu = 0;
    QString adapayer, iflocal, titrelong, cocv;
    qint64 qte = 0;
    double montant = 0;
    double qp = 0;
    bool operator==(const PerBeneficiary&) const = default;
};

struct PerWork {
    int inc = 0;
    int idoeu = 0;
    QString cocv, titrelong, adapayer;
    double montant = 0;
    qint64 qte = 0;
    bool operator==(const PerWork&) const = default;
};

struct QuantityCheck {
    int idoeu = 0;
    QString codead, cocv;
    qint64 qte = 0;
    QString tag; // "GOOD" or "BAD"
    bool operator==(const QuantityCheck&) const = default;
};

struct Result {
    std::vector<PerBeneficiary> perBeneficiary;
    std::vector<PerWork> perWork;
    std::vector<QuantityCheck> quantities;
    QString errors; // "Erreur:" and the work's code, a line each
};

// Titles in the summaries are cut to this many characters.
constexpr int SummaryTitleWidth = 50;

// A line joins the row of its work, beneficiary, share and (already
// summed) quantity, else makes a new row.
void MergeBeneficiary(std::vector<PerBeneficiary>& rows, const Line& line);
// A line joins its work's row, else makes it; a quantity that no longer
// fits throws a Failure.
void MergeWork(std::vector<PerWork>& rows, const Line& line);
// The first line of a work and beneficiary sets the quantity; a later one
// on another quantity tags the row "BAD" and returns the error line to add.
QString MergeQuantity(std::vector<QuantityCheck>& rows, const Line& line);

Result Check(const std::vector<Line>& lines);

// The check of a disc group: the same merges, the error lines naming the
// work by its id, then the work table ordered by work and the beneficiary
// table by work, beneficiary, share and quantity.
Result CheckGroup(const std::vector<Line>& lines);

// The lines of disc :iddisque paid in distributions :de to :a; in the order
// the merges expect.
QString DetailSql();
// The lines of every disc of group :idgd paid in distributions :repartde to
// :reparta, by work code, beneficiary, origin, share and quantity.
QString GroupDetailSql();
// The share chains of the works of the discs of group :idgd.
QString GroupChainsSql();
// The follow-up notes of group :id_groupesdisques, newest first, the
// confidential ones only when asked.
QString GroupFollowUpSql(bool withConfidential);

// "*Local*" for a line of local origin, else the origin's name.
QString OriginText(const QString& adorigine, const QString& nomadorigine);

} // namespace vesk::phono
