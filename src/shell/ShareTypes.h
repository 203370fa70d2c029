#pragma once
// The ten shares of a share-chain row, in their fixed order (rate rows name
// one by its number 1 to 10): their captions and their columns.

#include <QStringList>

namespace vesk {

extern const QStringList ShareTypeNames;
extern const QStringList ShareTypeColumns;

} // namespace vesk
