#pragma once
// The check of a film: the audiovisual royalty lines paid for the film's
// works over a range of origin distributions, each amount split between
// cinema halls (rubric "0600") and other uses, summed per beneficiary and
// per work, and the check that each beneficiary of a work was paid at one
// share.

#include <QString>

#include <optional>
#include <vector>

namespace vesk::filmcheck {

// One royalty line (a row of DetailSql()); an amount that is not of its
// kind is empty.
struct Line {
    int idoeu = 0;
    QString cocv, titrelong, codead, iflocal;
    double qpdep = 0;
    std::optional<double> salle, horsSalle;
};

struct PerBeneficiary {
    int inc = 0;
    int idoeu = 0;
    QString codead, cocv, titrelong;
    double salles = 0, hsalles = 0;
    double qpdep = 0;
    bool operator==(const PerBeneficiary&) const = default;
};

struct PerWork {
    int inc = 0;
    int idoeu = 0;
    QString cocv, titrelong;
    double salles = 0, hsalles = 0;
    bool operator==(const PerWork&) const = default;
};

struct ShareCheck {
    int idoeu = 0;
    QString codead, cocv;
    double qp = 0;
    QString tag; // "GOOD" or "BAD"
    bool operator==(const ShareCheck&) const = default;
};

struct Result {
    // Per work ordered by work id; per beneficiary by work, beneficiary and
    // share.
    std::vector<PerBeneficiary> perBeneficiary;
    std::vector<PerWork> perWork;
    std::vector<ShareCheck> shares;
    QString errors; // "Erreur:" and the work's code, a line each
};

constexpr int TitleWidth = 50;
// The rubric of cinema halls.
inline constexpr const char* HallRubric = "0600";

void MergeBeneficiary(std::vector<PerBeneficiary>& rows, const Line& line);
void MergeWork(std::vector<PerWork>& rows, const Line& line);
// Returns the error line to add when the line's share differs from the
// first share of its work and beneficiary.
QString MergeShare(std::vector<ShareCheck>& rows, const Line& line);
Result Check(const std::vector<Line>& lines);

// Lines of film :idfilm whose origin distribution lies in :de to :a.
QString DetailSql();
// The same lines summed per work, share, origin and beneficiary.
QString SummarySql();

} // namespace vesk::filmcheck
