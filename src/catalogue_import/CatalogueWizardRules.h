#pragma once
// What the catalogue import wizard checks before it leaves a page: each
// check gives the message to show, empty when the page may be left.

#include "CatalogueMatching.h"

#include <QString>
#include <QVariant>

namespace vesk {

namespace ImportCatalogues {
VESK_DECLARE_RESOURCESTRING(Err_MustChooseFilter);
VESK_DECLARE_RESOURCESTRING(Err_EmptyFileName);
VESK_DECLARE_RESOURCESTRING(Err_UnknownFileName);
VESK_DECLARE_RESOURCESTRING(Err_MustChooseProvider);
VESK_DECLARE_RESOURCESTRING(Err_UpdateWorksOptionInvalid);
VESK_DECLARE_RESOURCESTRING(Err_UpdateSHOptionInvalid);
VESK_DECLARE_RESOURCESTRING(Err_MustDefineStrategyForTitles);
VESK_DECLARE_RESOURCESTRING(Err_MustDefineStrategyForManualMatch);
VESK_DECLARE_RESOURCESTRING(Err_WorksStrategyMustSelectCompany);
VESK_DECLARE_RESOURCESTRING(Err_WorksStrategyMustSelectGroup);
VESK_DECLARE_RESOURCESTRING(Err_WorksStrategyMustSelectTag);
} // namespace ImportCatalogues

// The filter and the file to read.
QString CheckFileAndFilter(bool filterChosen, const QString& fileName);
// The provider of the validation options.
QString CheckValidationOptions(const QVariant& provider);
// The matching options: update options (item index, -1 for none), then
// the title strategy with what it needs.
QString CheckMatchingOptions(int updateWorks, int updateHolders, const WorkMatchOptions& options);

// What the name of a dropped file keeps: the first file, at most 254
// characters of its path.
QString DroppedFileName(const QStringList& paths);

} // namespace vesk
