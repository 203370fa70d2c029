#pragma once
// How imported works and holders are matched with what the database
// holds. The caches are loaded once at the start of a validation (the codes
// of the types the filter gives, the candidate titles of the chosen title
// strategy, the holders' fallback values) and grow with what the
// validation creates, so that each imported row costs one lookup and no
// query. A work is found by its codes (primary keys, then unique ones), then
// by its title under the chosen strategy, with or without the user's
// confirmation; a holder by its codes (an IPI number failing its check
// digits is passed over), then by its fallback value.

#include "CatalogueLayout.h"
#include "CatalogueTables.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace vesk::db {
class Connection;
}

namespace vesk {

namespace ImportCatalogues {
VESK_DECLARE_RESOURCESTRING(Err_UnknownLookupTable);
} // namespace ImportCatalogues

// "Chercher une correspondance sur le titre": the works a title is matched
// with.
enum TitleStrategy : int {
    tsAllWorks = 0,
    tsCompanyWorks = 1,
    tsGroupWorks = 2,
    tsTaggedWorks = 3,
    tsNoTitleMatch = 4,
};
// "Correspondances manuelles".
enum ManualMatch : int { mmAlways = 0, mmOnTitleMatch = 1, mmNever = 2 };

struct WorkMatchOptions {
    int titleStrategy = -1;       // none chosen
    QVariant company, group, tag; // of strategies 1, 2 and 3
    bool ignoreCase = false;
    int manualMatch = -1; // none chosen
};

// A work the title strategy offers: its fallback column's value, its key.
struct WorkCandidate {
    QString key;
    int id = 0;
};

// The decision of a work: a database work, none (-1) or the user's
// interruption (0).
constexpr int NoMatch = -1;
constexpr int MatchInterrupted = 0;

class CatalogueMatcher {
public:
    // --- the caches
    // Code type, "|" and the code's short form, to the work; a later entry
    // replaces an earlier one.
    QHash<QString, int> DictCacheCO;
    int holderCodeCount() const { return int(m_holderCodes.size()); }

    // Loads the codes of the types that the used key fields of the list give
    // ("oeu": works, "ad": holders); codes of type "internal" only when the
    // provider recorded them. Any other table name is a programming error.
    void BuildCodesCache(db::Connection& connection, const TInternalFieldList& fields, const QString& tableName,
                         const QVariant& idthirdparty);
    int FindWorkByCode(const QString& codeType, const QString& code) const;
    void AddWorkCodeToCache(const QString& codeType, const QString& code, int idoeu);
    // The first holder recorded with that code; -1 when none.
    int FindHolderByCode(const QString& codeType, const QString& code) const;
    void AddHolderCodeToCache(const QString& codeType, const QString& code, int idad, const QVariant& idthirdparty);

    // The candidate titles of the strategy (none for strategy 4 or without a
    // works fallback field with a database column).
    void LoadWorksFallbackCache(db::Connection& connection, const CatalogueLayout& layout,
                                const WorkMatchOptions& options);
    void AddWorkCandidate(const QString& key, int id);
    // Sorted by key, as the manual dialog lists them.
    const std::vector<WorkCandidate>& candidates() const { return m_candidates; }
    // The first candidate whose key is the value (letter case ignored or
    // not); -1 when none.
    int FindCandidate(const QString& value, bool ignoreCase) const;

    void LoadHoldersFallbackCache(db::Connection& connection, const CatalogueLayout& layout);
    // The holders' fallback values; a later entry replaces an earlier one.
    QHash<QString, int> holdersFallback;

    // --- the decisions
    // The work of a row of vOeu. `ask` shows the manual dialog with a
    // suggested work (-1 for none) and returns its answer. `idoeuRead`
    // receives the value of an IDOEU key that found no work.
    int DecideWork(const CatalogueLayout& layout, const CatalogueTables& tables, int workRow,
                   const WorkMatchOptions& options, const std::function<int(int suggested)>& ask,
                   QString* idoeuRead = nullptr) const;
    // The holder of a row of vAd, or -1.
    int DecideHolder(const CatalogueLayout& layout, const CatalogueTables& tables, int holderRow) const;

private:
    struct HolderCode {
        QString codeType, code;
        int idad = 0;
        QVariant idthirdparty;
    };
    std::vector<HolderCode> m_holderCodes;
    QHash<QString, int> m_holderCodeIndex; // codetype|code to the first entry
    std::vector<WorkCandidate> m_candidates;
    QHash<QString, int> m_exact, m_folded; // key (case folded) to the first candidate's work
};

// The candidate the manual dialog focuses for an imported title: the first
// (in key order) whose key begins with the longest prefix of the title (up
// to 29 characters, letter case ignored) that some key begins with; 0 when
// none does or the list is empty.
int CandidateForTitle(const std::vector<WorkCandidate>& candidates, const QString& title);

// What the manual dialog shows of a candidate work (parameter idoeu): the
// rows of its share chain (role, holder's name nomad, third party's name
// nomtiers) and its codes (codetype, code, nomtiers).
QString CandidateHoldersSql();
QString CandidateCodesSql();

} // namespace vesk
