#pragma once
// The validation of a catalogue: what was read and matched written into the
// database in one transaction. The import row of the run, the works (new
// ones created, identified ones updated by the chosen rule), their codes,
// the groups of their tabs, a tag and their subtitles; then the rights
// holders (created or completed), their codes, the share chains replaced
// or added by the chosen option and linked to their world row; then the
// recordings and the registration messages. Rows that are many go by
// COPY. A failure or the user's interruption anywhere rolls the whole run
// back: the database is left as it was.

#include "CatalogueLayout.h"
#include "CatalogueMatching.h"
#include "CatalogueShares.h"
#include "CatalogueTables.h"

#include "platform/i18n/ResourceString.h"

#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace vesk::db {
class Connection;
}

namespace vesk {

namespace ImportCatalogues {
VESK_DECLARE_RESOURCESTRING(Err_UserInterrupt);
VESK_DECLARE_RESOURCESTRING(Err_ValidationCancelled);
VESK_DECLARE_RESOURCESTRING(Msg_UnknownWork);
VESK_DECLARE_RESOURCESTRING(Err_FallbackCollision);
VESK_DECLARE_RESOURCESTRING(Err_FallbackAlreadyThere);
} // namespace ImportCatalogues

// "Mettre à jour les oeuvres identifiées".
enum UpdateWorks : int { uwNone = 0, uwEmptyOnly = 1, uwOverwrite = 2 };
// "Ayants droit des oeuvres identifiées".
enum UpdateHolders : int { uhNone = 0, uhReplaceProvider = 1, uhReplaceAll = 2, uhAddWhenNone = 3 };

struct ValidationOptions {
    QString filterName; // the filter of the read
    QString fileName;   // the full path as typed
    QVariant company;   // "Société", null for none
    QVariant provider;  // "Tiers"
    QVariant groupType; // null: the table's default type
    QString groupName;  // empty: made from the filter and the file
    bool onlyNewWorksToGroup = true;
    QVariant tag; // null: no tag
    bool tagNewWorksOnly = true;
    // The code types of workcode1 to workcode9 as the user forced them (an
    // empty text when nothing is chosen); none keeps the filter's types.
    std::optional<std::array<QString, 9>> workCodeTypes;
    int updateWorks = uwNone;
    int updateHolders = uhNone;
    // "Ne PAS créer les nouvelles œuvres".
    bool dontCreateNewWorks = false;
    WorkMatchOptions match;
    ShareChainOptions shares; // its holdersOption and provider follow the two above
};

// What the window follows during the run.
struct ValidationHooks {
    // After each row of a phase: the phase (1 to 5; 6 for the chain rows),
    // the rows done, the rows of the phase. The window repaints and lets
    // the user act.
    std::function<void(int phase, int done, int total)> progress;
    // "Interrompre la validation" was pressed.
    std::function<bool()> interrupted;
    // The manual match of a work row, with the suggested work (-1 for none):
    // a work, -1 for none, 0 when the user interrupts.
    std::function<int(int workRow, int suggested)> askWork;
};

// Counts of what a run wrote, for the log and for tests.
struct ValidationCounts {
    int worksCreated = 0, worksUpdated = 0, workCodes = 0, groups = 0, groupLinks = 0, tagLinks = 0, subtitles = 0,
        holdersCreated = 0, holdersUpdated = 0, holderCodes = 0, chainsDeleted = 0, chainRows = 0, recordings = 0,
        messages = 0;
};

// The name of the groups of a run: the typed name, else "ImportCat ", the
// filter, a blank and the file's name without folder and extension.
QString ValidationGroupBaseName(const QString& typedName, const QString& filterName, const QString& fileName);
// A group's name for a tab: the base name alone for no tab or "N/A".
QString ValidationGroupName(const QString& baseName, const QString& tab);
// "hh:mm:ss.zzz"
QString ElapsedText(qint64 msecs);

class CatalogueValidation {
public:
    CatalogueValidation(db::Connection& connection, CatalogueLayout& layout, CatalogueTables& tables,
                        CatalogueMatcher& matcher);

    // Runs the whole validation in one transaction, committed at the end.
    // Raises on any failure, and with Err_UserInterrupt when the user
    // interrupted; the transaction is then rolled back. The log holds the
    // phases' times and the total time in every case.
    void Run(const ValidationOptions& options, const ValidationHooks& hooks = {});

    int idimport = 0;
    // Database work -> the import number of the last retained row that
    // resolved to it.
    QHash<int, int> DictIdoeu;
    QStringList log;
    ValidationCounts counts;
    qint64 totalMsecs = 0;

private:
    void runPhases();
    void insertImport();
    void phaseWorks();
    void writeWorks();
    void phaseHolders();
    void writeHolders();
    void deleteReplacedChains();
    void phaseChains();
    void phaseRecordings();
    void phaseMessages();
    void endPhase(int phase);
    bool interrupted();
    void progress(int phase, int done, int total);
    int nextKey(const char* sequence, QList<int>& pool);

    db::Connection& m_conn;
    CatalogueLayout& m_layout;
    CatalogueTables& m_tables;
    CatalogueMatcher& m_matcher;
    const ValidationOptions* m_options = nullptr;
    const ValidationHooks* m_hooks = nullptr;
    bool m_interrupted = false;
    bool m_hasHolders = false;
    QElapsedTimer m_phaseTimer;

    struct Impl;
    std::unique_ptr<Impl> d;

public:
    ~CatalogueValidation();
};

} // namespace vesk
