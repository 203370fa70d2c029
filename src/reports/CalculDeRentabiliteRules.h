#pragma once
// The net profitability of a set of works over a period: what the publisher
// collected on each work (by type of right) against what it pays back to the
// rights holders, and the difference. It runs the statement computation
// (calculedecomptes) over the whole catalogue and reads the work tables
// zdroits and zquoteparts for the chosen works.
//
// The work tables are shared by every user: a computation of somebody else
// could replace them between the computation and the reading. So the run
// computes and reads in one transaction of its own, holding the tables'
// lock from the computation to the last reading, and rolls it back at the
// end: the figures are those of its own computation, and the statements
// another user is preparing keep their work tables (and their stamp in
// stmt_computation) as they were.
//
// The amounts are sums of money made by the server (numeric), read as
// doubles for the layout.

#include "platform/db/DataSet.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace vesk::db {
class Connection;
}
namespace vesk::report {
class Report;
}

namespace vesk {

// Which works, and how they are grouped: a SELECT giving idoeu, nom and
// codecomptable1 (nom is the grouping key, empty when the works are not
// grouped), built by the program; its ":name" parameters in `params`.
struct WorkSelection {
    QString sql;
    QVariantMap params;

    static WorkSelection wholeCatalogue();
    // The works in which the computation gave the company a share.
    static WorkSelection company(int idsociete);
    static WorkSelection group(int idgroupe);
    // The works of every group carrying the tag, once under each group, with
    // the group's name and accounting code.
    static WorkSelection tag(int idtag);
    // The works in whose share chain the holder is.
    static WorkSelection holder(int idad);
};

struct ProfitabilityOptions {
    QDate datemin, datemax;
    WorkSelection works = WorkSelection::wholeCatalogue();
    // Works whose collected total is 0 (or that have no line) left out.
    bool elimineroeuvresazero = true;
    // The per-holder detail, only the shares of that company when set.
    bool withDetail = false;
    std::optional<int> idsoc;
};

// What a run read, once its transaction is over.
class Profitability {
public:
    Profitability();
    ~Profitability();
    Profitability(const Profitability&) = delete;
    Profitability& operator=(const Profitability&) = delete;

    // One row per work of the selection (a work of two groups twice):
    // idoeu, nom, codecomptable1, cocv, titrelong, totdep, totdrm, totphono,
    // totsacem, totdd, collecte, reverse, nps, pct; ordered by nom and
    // titrelong. A work without any line has empty amounts.
    db::DataSet& works() const { return *m_works; }
    // The sums of every amount column per nom and over everything (nom
    // empty and isgrandtotal true), with their percentage (empty when the
    // collected sum is 0).
    db::DataSet& totals() const { return *m_totals; }
    // One row per work, holder and royalty base: idoeu, nomad,
    // baseredevance, reverse, nps, pct; by idoeu then nomad. Empty unless
    // asked for.
    db::DataSet& holders() const { return *m_holders; }

    // The totals' row of a group (nom), or of everything; -1 when none.
    int totalRow(const QString& nom) const;
    int grandTotalRow() const;

private:
    friend std::unique_ptr<Profitability> RunProfitability(db::Connection&, const ProfitabilityOptions&);
    std::unique_ptr<db::DataSet> m_works, m_totals, m_holders;
};

// Computes and reads as said above. Raises db::Error with the server's
// message; raises Failure with a French sentence for a period upside down.
std::unique_ptr<Profitability> RunProfitability(db::Connection& connection, const ProfitabilityOptions& options);

// The report texts the callers set.
struct ProfitabilityTexts {
    QString subtitle;        // SousTitreDecompte
    bool showad = false;     // the per-holder detail under each work
    bool showgroups = false; // headings and totals per group
};
// The report "CALCUL DE RENTABILITÉ NETTE" over a run (which must outlive it).
std::unique_ptr<report::Report> ProfitabilityReport(const Profitability& result, const ProfitabilityTexts& texts);

// The workbook: the title in A1, the headings on row 3, one row per work
// from row 4 and under the last one the sums of columns D to K as formulas
// (a workbook without any work has no totals row). Replaces an existing
// file; raises SpreadsheetError.
void SaveProfitabilityXls(const Profitability& result, const QString& fileName, const QString& titre);

// --- the works profitability window's texts ----------------------------------

enum class ProfitabilityScope { Catalogue, Company, Group, Tag };
// "Pour le groupe …", "Pour les groupes taggés avec …", "Pour la société …"
// or "Tous les catalogues", then " - " and the period ("Toutes
// répartitions" without a start and with an end after 2100).
QString ProfitabilitySubtitle(ProfitabilityScope scope, const QString& name, const QDateTime& datemin,
                              const QDateTime& datemax);
// "ALL ", "SOC " + name, "GRP " + name or "TAG " + name, then " - " and the
// two dates as yyyymmdd.
QString ProfitabilityLabel(ProfitabilityScope scope, const QString& name, const QDateTime& datemin,
                           const QDateTime& datemax);
// The workbook in the folder: "Calcul de rentabilité - " + the label made
// safe for a file name + ".xls".
QString ProfitabilityFileName(const QString& folder, const QString& label);

} // namespace vesk
