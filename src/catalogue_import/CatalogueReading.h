#pragma once
// What a catalogue import does with the records the importer hands over:
// each becomes a row of its level's table, linked to its parents by the
// levels' serial numbers; codes and durations are cleaned, holders are
// completed from complement rows and named from their last and first
// names, and the chain keys some partners send instead of chain letters are
// turned into letters, a writer in several chains being split into one row
// per chain. After a successful read the shares marked for it are rescaled
// to 100 per work, and among consecutive works with the same primary code
// only the best score is kept.

#include "CatalogueLayout.h"
#include "CatalogueTables.h"

#include <functional>

namespace vesk {

namespace ImportCatalogues {
VESK_DECLARE_RESOURCESTRING(Err_EmptyPrimaryCode);
VESK_DECLARE_RESOURCESTRING(Info_AdjustingShares);
} // namespace ImportCatalogues

// Trimmed, without its leading zeros; a code of zeros only is empty.
QString CleanCode(const QString& code);
// The holder's name from its last and first names, when it has none.
void CompleteHolderName(CatTable& vAd, int row);
// The time a catalogue's duration text stands for: hours, minutes and
// seconds ("0:03:25"), or a fraction of a day ("0,0024", "0.00237"); none
// otherwise ("3:25" is not read).
QVariant DurationOfText(const QString& text);

// The six shares that chains split and that rescaling adjusts, in their
// order: qpdepsacem, qpdrmsacem, qpphonosacem, mechowned, perfowned, syncowned.
const std::array<int, 6>& ChainShareColumns();

class CatalogueReader {
public:
    CatalogueReader(CatalogueLayout& layout, CatalogueTables& tables) : m_layout(layout), m_tables(tables) {}

    // Before each read.
    void Reset();
    // The importer's post callback.
    void OnImporterPost(TImporter* Sender, TImpZone* AZone);
    // Rescaling of the shares marked "adjustsharesto100" in the filter.
    // `step` is called once per holder-in-work row (and may process pending
    // messages); `status` gets the status text, then an empty one.
    void PostImport(const TImporter& importer, const std::function<void(int position, int maximum)>& step,
                    const std::function<void(const QString&)>& status);
    // Among consecutive works with the same key code, only the best score
    // keeps KeepByScore.
    void SelectBestScores();

    // The chains of the current work, from its holders' chain keys.
    void BuildChainsFromDirtyChains(int workId);
    // Replaces the code of a work code column by its clean form; with
    // `checkPrimary`, an empty code in a primary key that must not be empty
    // raises the importer's exception.
    void CleanWorkCodeField(int row, int column, bool checkPrimary);

    bool MakeChainsFromDirtyChains = false;
    TInternalField* shCompField = nullptr;

private:
    void post(TImporter* sender, TImpZone* zone, CatLevel level);
    void finishWork(TImporter* sender, TImpZone* zone, int row);
    void applyComplement(int workRow);
    TInternalField* FindComplementLinkField(const QString& name) const;

    CatalogueLayout& m_layout;
    CatalogueTables& m_tables;
};

} // namespace vesk
