/*
 * Turns royalty lines into the row sets of a film check and builds the two SQL queries for such
 * lines. Check() passes each line through the three merge functions, which find or create a row in
 * a vector, and then sorts two of the vectors. The order of the lines matters: the first line of a
 * group gives its row its number, title and reference share. DetailSql() and SummarySql() share
 * one FROM and WHERE text, so both read the same lines and need the same parameters.
 */
#include "VerifFilmRules.h"

#include <algorithm>

namespace vesk::filmcheck {

// The share is part of the key: a beneficiary paid at 50 and at 25 for one work gets two rows
// here, where MergeShare() keeps one. Shares are compared as exact doubles.
void MergeBeneficiary(std::vector<PerBeneficiary>& rows, const Line& line)
{
    auto it = std::find_if(rows.begin(), rows.end(), [&](const PerBeneficiary& r) {
        return r.idoeu == line.idoeu && r.codead == line.codead && r.qpdep == line.qpdep;
    });
    if (it != rows.end()) {
        // An absent amount counts as 0, so a line with just a hall amount leaves hsalles
        // unchanged.
        it->salles += line.salle.value_or(0);
        it->hsalles += line.horsSalle.value_or(0);
        return;
    }
    PerBeneficiary r;
    // inc is the place in order of first appearance, from 1, read before the push: with two rows
    // present the new one gets 3. Check() sorts later without renumbering, so inc need not rise
    // down the sorted list.
    r.inc = int(rows.size()) + 1;
    r.idoeu = line.idoeu;
    r.cocv = line.cocv;
    r.codead = line.codead;
    r.qpdep = line.qpdep;
    r.salles = line.salle.value_or(0);
    r.hsalles = line.horsSalle.value_or(0);
    r.titrelong = line.titrelong.left(TitleWidth);
    rows.push_back(r);
}

void MergeWork(std::vector<PerWork>& rows, const Line& line)
{
    // The work id alone is the key, so later lines of the work add to the sums but never change
    // its code or title.
    auto it = std::find_if(rows.begin(), rows.end(), [&](const PerWork& r) { return r.idoeu == line.idoeu; });
    if (it != rows.end()) {
        it->salles += line.salle.value_or(0);
        it->hsalles += line.horsSalle.value_or(0);
        return;
    }
    PerWork r;
    r.inc = int(rows.size()) + 1;
    r.idoeu = line.idoeu;
    r.cocv = line.cocv;
    r.titrelong = line.titrelong.left(TitleWidth);
    r.salles = line.salle.value_or(0);
    r.hsalles = line.horsSalle.value_or(0);
    rows.push_back(r);
}

// The reference is the first share met and is never replaced. For shares 50, 25, 25, 50 of one
// work and beneficiary, the second and third lines each return an error line, the first and fourth
// an empty string.
QString MergeShare(std::vector<ShareCheck>& rows, const Line& line)
{
    auto it = std::find_if(rows.begin(), rows.end(),
                           [&](const ShareCheck& r) { return r.idoeu == line.idoeu && r.codead == line.codead; });
    if (it == rows.end()) {
        rows.push_back({line.idoeu, line.codead, line.cocv, line.qpdep, QStringLiteral("GOOD")});
        return {};
    }
    if (it->qp == line.qpdep)
        return {};
    // The tag is not set back to GOOD when a later line matches the first share again.
    it->tag = QStringLiteral("BAD");
    return QStringLiteral("Erreur:") + line.cocv + QLatin1Char('\n');
}

Result Check(const std::vector<Line>& lines)
{
    Result r;
    for (const Line& l : lines) {
        MergeBeneficiary(r.perBeneficiary, l);
        MergeWork(r.perWork, l);
        r.errors += MergeShare(r.shares, l);
    }
    // Sorting must follow the merging, which numbers rows by arrival. The shares vector is left in
    // arrival order.
    std::stable_sort(r.perWork.begin(), r.perWork.end(),
                     [](const PerWork& a, const PerWork& b) { return a.idoeu < b.idoeu; });
    // These three fields are also the merge key, so no two rows tie.
    std::stable_sort(r.perBeneficiary.begin(), r.perBeneficiary.end(),
                     [](const PerBeneficiary& a, const PerBeneficiary& b) {
                         if (a.idoeu != b.idoeu)
                             return a.idoeu < b.idoeu;
                         if (a.codead != b.codead)
                             return a.codead < b.codead;
                         return a.qpdep < b.qpdep;
                     });
    return r;
}

namespace {
// The lines of the film's works under the film's code, of order indicator
// 20 or 21, whose origin distribution is in the range. A work linked twice
// still gives each line once.
const char* const Lines =
    "FROM rights r JOIN oeu o ON o.idoeu = r.idoeu "
    "WHERE r.sacem_indicatifordre IN ('20', '21') AND r.sacem_repartorigine BETWEEN :de AND :a "
    "AND EXISTS (SELECT 1 FROM foeu l JOIN films f ON f.idfilm = l.idfilm WHERE l.idfilm = :idfilm "
    "AND l.idoeu = r.idoeu AND r.sacem_codefilm = COALESCE(l.codefilm, f.codefilm))";
} // namespace

// The two rubric tests exclude each other, so a row never fills both amount columns; the unfilled
// one is NULL. idright comes last in the ORDER BY to settle ties.
QString DetailSql()
{
    return QStringLiteral("SELECT o.idoeu, o.cocv, o.titrelong, r.sharecollected AS qpdep, "
                          "(CASE WHEN r.sacem_adorigine = '000000000' THEN '*Local*' ELSE r.sacem_nomadorigine "
                          "END)::text AS iflocal, "
                          "(CASE WHEN r.sacem_adorigine = '000000000' THEN r.sacem_adapayer ELSE r.sacem_adorigine "
                          "END)::text AS codead, "
                          "(CASE WHEN r.sacem_coderubrique = '0600' THEN r.amountpaid END) AS montantsalle, "
                          "(CASE WHEN r.sacem_coderubrique <> '0600' THEN r.amountpaid END) AS montanthorssalle ")
           + QString::fromLatin1(Lines) + QStringLiteral(" ORDER BY o.cocv, codead, qpdep, r.idright");
}

// The grouping uses the raw columns that the CASE expressions read, so lines with one origin
// beneficiary but different sacem_adapayer values stay separate rows. sum() skips NULLs and yields
// NULL when a group has no amount of that kind.
QString SummarySql()
{
    return QStringLiteral("SELECT o.idoeu, o.cocv, o.titrelong, r.sharecollected AS qpdep, "
                          "(CASE WHEN r.sacem_adorigine = '000000000' THEN '*Local*' ELSE r.sacem_nomadorigine "
                          "END)::text AS iflocal, "
                          "(CASE WHEN r.sacem_adorigine = '000000000' THEN r.sacem_adapayer ELSE r.sacem_adorigine "
                          "END)::text AS codead, "
                          "sum(CASE WHEN r.sacem_coderubrique = '0600' THEN r.amountpaid END) AS montantsalle, "
                          "sum(CASE WHEN r.sacem_coderubrique <> '0600' THEN r.amountpaid END) AS montanthorssalle ")
           + QString::fromLatin1(Lines)
           + QStringLiteral(" GROUP BY o.idoeu, o.cocv, o.titrelong, r.sharecollected, r.sacem_adorigine, "
                            "r.sacem_nomadorigine, r.sacem_adapayer ORDER BY o.cocv, codead, qpdep");
}

} // namespace vesk::filmcheck
