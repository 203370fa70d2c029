#pragma once
// The share-chain rows a catalogue gives for loading into copyrightad: for
// each holder in each retained work, one row with the owned shares and the
// shares collected for the world, and one row per other territory sharing
// its chain key. Which imported value fills which of the ten share columns
// is the user's choice among the share fields the filter filled.

#include "CatalogueLayout.h"
#include "CatalogueTables.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>

namespace vesk {

namespace ImportCatalogues {
VESK_DECLARE_RESOURCESTRING(Err_NotInDictIdoeu);
VESK_DECLARE_RESOURCESTRING(Err_UnknownTisN);
} // namespace ImportCatalogues

// The share sources (keys of the share boxes).
enum ShareSource : int {
    ssNotAssigned = 0,
    ssDepSacem = 1,
    ssDrmSacem = 2,
    ssPhonoSacem = 3,
    ssPerfOwned = 4,
    ssMechOwned = 5,
    ssPerfColl = 6,
    ssMechColl = 7,
    ssSyncOwned = 8,
    ssSyncColl = 9,
};

struct ShareSourceEntry {
    int key;
    QString caption; // the token of its translation, context "TypeOfRights_Copyright"
};
// The sources the filled fields offer: "Not assigned", then the used
// holder-in-work shares in list order, then the used collected shares.
QList<ShareSourceEntry> AvailableShareSources(const CatalogueLayout& layout);
// The key a box shows: `key` when it is offered, else "Not assigned".
int SelectShareSource(const QList<ShareSourceEntry>& available, int key);

// The ten boxes, in the order their rows are filled, with the column each
// fills and its preset source.
struct ShareTarget {
    const char* box;     // cbdepsacem ...
    const char* caption; // translation token, "DEP Sacem" ...
    int column;          // Loader::qpdepsacem ...
    int preset;
};
const std::array<ShareTarget, 10>& ShareTargets();

// TIS number of the whole world.
constexpr int TisWorld = 2136;

struct ShareChainOptions {
    int holdersOption = 3; // "Ayants droit" of the matching options
    bool ignoreTerritories = false;
    QVariant idthirdparty; // the provider, null when none
    std::array<int, 10> sources{ssDepSacem,  ssDrmSacem, ssPhonoSacem, ssPerfOwned, ssMechOwned,
                                ssSyncOwned, ssPerfColl, ssMechColl,   ssSyncColl,  ssNotAssigned};
};

// What the validation decided before the chains are made.
struct DecidedHolder {
    int realidad = 0;
    bool isnew = false;
    QVariant isControlled; // the stored holder's flag, null for a new one
};
struct ShareChainInputs {
    int idimport = 0;
    QHash<int, int> dictIdoeu;         // database work -> vOeu.id that stands for it
    QHash<int, DecidedHolder> holders; // vAd.idad -> database holder
    QHash<int, int> territoriesByTisn; // tisn -> idterritoire
    QSet<int> worksWithCopyright;      // database works with share-chain rows
};

// The rows of loaderCopyrightAD. `step` is called once per work (it may
// process pending messages); `interrupted` stops the loop before the next
// work; `message` shows the error of a work missing from dictIdoeu. An
// unknown TIS number raises.
CatTable FillCopyrightLoader(const CatalogueTables& tables, const ShareChainInputs& inputs,
                             const ShareChainOptions& options, const std::function<void(int, int)>& step = {},
                             const std::function<bool()>& interrupted = {},
                             const std::function<void(const QString&)>& message = {});

} // namespace vesk
