/*
 * Turns the tables of a read catalogue into share-chain rows for loading, and offers the choices
 * that steer which imported share goes into which column. AvailableShareSources lists the sources
 * the layout's used fields provide, SelectShareSource checks a key against that list, and the
 * chosen keys reach FillCopyrightLoader in options.sources, position by position with
 * ShareTargets. FillCopyrightLoader then walks works, their holders and the holders' territories,
 * reading the tables without changing them. It relies on the link indexes that CatalogueTables
 * sets up and on the database matches already decided in ShareChainInputs.
 */
#include "CatalogueShares.h"

#include "platform/core/Failure.h"

namespace vesk {

namespace ImportCatalogues {
VESK_RESOURCESTRING(ImportCatalogues, Err_NotInDictIdoeu,
                    "Erreur: %d not found in DictIdOeu ! Signaler au support technique avec le fichier incriminé");
VESK_RESOURCESTRING(ImportCatalogues, Err_UnknownTisN, "Unknown TisN : %d");
} // namespace ImportCatalogues

namespace {

// The key is used as an index, so the captions must stay in the numeric order of ShareSource; a
// key outside 0 to 9 gets the "Not assigned" caption.
const char* sourceCaption(int key)
{
    static const char* const captions[] = {"Not assigned", "DEP Sacem", "DRM Sacem", "PHONO Sacem", "Perf Owned",
                                           "Mech Owned",   "Perf Coll", "Mech Coll", "Sync Owned",  "Sync Coll"};
    return key >= 0 && key < 10 ? captions[key] : captions[0];
}

// Pairs a layout field name with its source key. The names are compared exactly, case included,
// with the layout's fname.
struct FieldSource {
    const char* field;
    int key;
};
constexpr FieldSource OwnedSources[] = {{"qpdepsacem", ssDepSacem},     {"qpdrmsacem", ssDrmSacem},
                                        {"qpphonosacem", ssPhonoSacem}, {"perfowned", ssPerfOwned},
                                        {"mechowned", ssMechOwned},     {"syncowned", ssSyncOwned}};
constexpr FieldSource CollectedSources[] = {
    {"perfcoll", ssPerfColl}, {"mechcoll", ssMechColl}, {"synccoll", ssSyncColl}};

} // namespace

// The order is a contract with ShareChainOptions::sources: entry b there feeds the column of entry
// b here, so inserting or moving a line means changing the default sources as well.
const std::array<ShareTarget, 10>& ShareTargets()
{
    static const std::array<ShareTarget, 10> targets{{
        {"cbdepsacem", "DEP Sacem", Loader::qpdepsacem, ssDepSacem},
        {"cbdrmsacem", "DRM Sacem", Loader::qpdrmsacem, ssDrmSacem},
        {"cbphonosacem", "PHONO Sacem", Loader::qpphonosacem, ssPhonoSacem},
        {"cbperfowned", "Perf Owned", Loader::perfowned, ssPerfOwned},
        {"cbmechowned", "Mech Owned", Loader::mechowned, ssMechOwned},
        {"cbsyncowned", "Sync Owned", Loader::syncowned, ssSyncOwned},
        {"cbperfcoll", "Perf Coll", Loader::perfcoll, ssPerfColl},
        {"cbmechcoll", "Mech Coll", Loader::mechcoll, ssMechColl},
        {"cbsynccoll", "Sync Coll", Loader::synccoll, ssSyncColl},
        {"cbspecialsplit", "Special split", Loader::qpspecialsplitrate, ssNotAssigned},
    }};
    return targets;
}

QList<ShareSourceEntry> AvailableShareSources(const CatalogueLayout& layout)
{
    // "Not assigned" is in the list even when no share field is used, so the fallback of
    // SelectShareSource is always one of the offered entries.
    QList<ShareSourceEntry> sources{{ssNotAssigned, QString::fromLatin1(sourceCaption(ssNotAssigned))}};
    auto add = [&](const TInternalFieldList& list, const auto& table) {
        for (const auto& f : list) {
            if (!f->fused)
                continue;
            // A used field that is in neither table, such as a role, simply adds no entry.
            for (const FieldSource& s : table)
                if (f->fname == QLatin1String(s.field))
                    sources.append({s.key, QString::fromLatin1(sourceCaption(s.key))});
        }
    };
    add(layout.list(CatLevel::ShInWork), OwnedSources);
    add(layout.list(CatLevel::ShInTerritory), CollectedSources);
    return sources;
}

int SelectShareSource(const QList<ShareSourceEntry>& available, int key)
{
    for (const ShareSourceEntry& e : available)
        if (e.key == key)
            return key;
    return ssNotAssigned;
}

CatTable FillCopyrightLoader(const CatalogueTables& tables, const ShareChainInputs& inputs,
                             const ShareChainOptions& options, const std::function<void(int, int)>& step,
                             const std::function<bool()>& interrupted,
                             const std::function<void(const QString&)>& message)
{
    const CatTable& works = tables.vOeu;
    const CatTable& siw = tables.vAdInOeu;
    const CatTable& terr = tables.vAdInTerr;
    CatTable loader = MakeLoaderTable();
    int counter = 0;
    // Fills what a holder's main row and its territory rows have in common. They carry the same
    // tmpmatchparent, which is what ties them together after they become separate rows.
    auto common = [&](int row, int s, const QString& key) {
        loader.set(row, Loader::idimport, inputs.idimport);
        loader.set(row, Loader::tmpmatchparent, key);
        if (!options.idthirdparty.isNull())
            loader.set(row, Loader::idthirdparty, options.idthirdparty);
        loader.set(row, Loader::role, siw.at(s, AdInOeu::role));
        // A null chain leaves lettrage null; otherwise set() cuts the text to that column's width
        // of one character.
        if (!siw.isNull(s, AdInOeu::chain))
            loader.set(row, Loader::lettrage, siw.at(s, AdInOeu::chain));
        // A holder without a decision in the inputs still gets its row, with idad left null.
        const auto holder = inputs.holders.constFind(siw.integer(s, AdInOeu::idad, -1));
        if (holder != inputs.holders.constEnd())
            loader.set(row, Loader::idad, holder->realidad);
        // The file's own flag wins, even when it is false; the stored holder's flag is used only
        // where the file gave none.
        if (!siw.isNull(s, AdInOeu::controlled))
            loader.set(row, Loader::iscontrolled, siw.at(s, AdInOeu::controlled));
        else if (holder != inputs.holders.constEnd() && !holder->isControlled.isNull())
            loader.set(row, Loader::iscontrolled, holder->isControlled);
    };

    for (int w = 0; w < works.rowCount(); ++w) {
        // Checked before a work is started, so an interruption never leaves a work with part of
        // its holders; the rows of the earlier works are still returned.
        if (interrupted && interrupted())
            break;
        if (step)
            step(w + 1, works.rowCount());
        if (!tables.isRetained(w))
            continue;
        // A row that stands for no database work (an unknown work of a
        // file keyed by work key) has no chain to load.
        const int realidoeu = works.integer(w, Oeu::realidoeu, -1);
        if (realidoeu <= 0)
            continue;
        // New works skip this test. For a work already in the database, option 3 loads it only if
        // it has no share-chain rows yet, options 1 and 2 load it regardless, and another value
        // leaves it out.
        if (!works.boolean(w, Oeu::isnew)) {
            const int option = options.holdersOption;
            if (option == 3 ? inputs.worksWithCopyright.contains(realidoeu) : option != 1 && option != 2)
                continue;
        }
        const auto standsFor = inputs.dictIdoeu.constFind(realidoeu);
        if (standsFor == inputs.dictIdoeu.constEnd()) {
            if (message)
                message(ImportCatalogues::Err_NotInDictIdoeu.format({QString::number(realidoeu)}));
            continue;
        }
        const int id = works.integer(w, Oeu::id);
        // Several imported works can match one database work, and only the one chosen in dictIdoeu
        // loads its chain. If works 4 and 9 both match 700 and dictIdoeu gives 4 for 700, work 9
        // adds no rows, which keeps 700 from receiving its holders twice.
        if (*standsFor != id)
            continue;
        for (int s : siw.rowsWhere(AdInOeu::idoeu, id)) {
            // The counter runs over the whole import and also advances for each territory row, so
            // keys are unique but not consecutive: with idimport 12, a first holder with two other
            // territories gets "12-1" and the next holder "12-4".
            const QString key = QStringLiteral("%1-%2").arg(inputs.idimport).arg(++counter);
            const int main = loader.append();
            loader.set(main, Loader::idoeu, realidoeu);
            common(main, s, key);
            if (!siw.isNull(s, AdInOeu::IsCoPubManager))
                loader.set(main, Loader::iscoedmanager, siw.at(s, AdInOeu::IsCoPubManager));

            const QList<int> territories = siw.isNull(s, AdInOeu::id)
                                               ? QList<int>()
                                               : terr.rowsWhere(AdInTerr::idadinoeu, siw.integer(s, AdInOeu::id));
            // The first row without a TIS number, or with the world's, supplies the collected
            // shares of the main row. When territories are ignored, the holder's first row is
            // taken whatever its territory.
            int world = -1;
            for (int t : territories)
                if (options.ignoreTerritories || terr.isNull(t, AdInTerr::tisn)
                    || terr.integer(t, AdInTerr::tisn) == TisWorld) {
                    world = t;
                    break;
                }
            // Gives null for "Not assigned" and for a collected share when the holder has no world
            // row.
            auto sourceValue = [&](int source) -> QVariant {
                switch (source) {
                case ssDepSacem: return siw.at(s, AdInOeu::qpdepsacem);
                case ssDrmSacem: return siw.at(s, AdInOeu::qpdrmsacem);
                case ssPhonoSacem: return siw.at(s, AdInOeu::qpphonosacem);
                case ssPerfOwned: return siw.at(s, AdInOeu::perfowned);
                case ssMechOwned: return siw.at(s, AdInOeu::mechowned);
                case ssSyncOwned: return siw.at(s, AdInOeu::syncowned);
                case ssPerfColl: return world < 0 ? QVariant() : terr.at(world, AdInTerr::perfcoll);
                case ssMechColl: return world < 0 ? QVariant() : terr.at(world, AdInTerr::mechcoll);
                case ssSyncColl: return world < 0 ? QVariant() : terr.at(world, AdInTerr::synccoll);
                default: return {};
                }
            };
            // Nulls are not written, so a column without a source stays null instead of becoming
            // 0. With sources[0] set to ssPerfOwned, for instance, the perfowned value lands in
            // qpdepsacem.
            for (size_t b = 0; b < ShareTargets().size(); ++b) {
                const QVariant v = sourceValue(options.sources[b]);
                if (!v.isNull())
                    loader.set(main, ShareTargets()[b].column, v);
            }

            if (options.ignoreTerritories)
                continue;
            for (int t : territories) {
                if (terr.isNull(t, AdInTerr::tisn) || terr.integer(t, AdInTerr::tisn) == TisWorld)
                    continue;
                const int tisn = terr.integer(t, AdInTerr::tisn);
                const auto territory = inputs.territoriesByTisn.constFind(tisn);
                // Raising here abandons the whole result, including the rows already made for
                // earlier works, whereas a work missing from dictIdoeu is only reported and
                // skipped.
                if (territory == inputs.territoriesByTisn.constEnd())
                    throw Failure(ImportCatalogues::Err_UnknownTisN.format({QString::number(tisn)}));
                ++counter;
                const int row = loader.append();
                loader.set(row, Loader::idoeu, realidoeu);
                common(row, s, key);
                loader.set(row, Loader::idterritoire, *territory);
                loader.set(row, Loader::tisn, tisn);
                // The user's choice of sources does not apply to territory rows: collected shares
                // go to the columns of the same name, and the owned shares stay null because the
                // main row carries them.
                for (const auto& [from, to] : {std::pair{int(AdInTerr::perfcoll), int(Loader::perfcoll)},
                                               std::pair{int(AdInTerr::mechcoll), int(Loader::mechcoll)},
                                               std::pair{int(AdInTerr::synccoll), int(Loader::synccoll)}})
                    if (!terr.isNull(t, from))
                        loader.set(row, to, terr.at(t, from));
            }
        }
    }
    // Also reached after an interruption, so the progress ends at its maximum either way.
    if (step)
        step(works.rowCount(), works.rowCount());
    return loader;
}

} // namespace vesk
