#pragma once
// The ten shares of a share-chain row, in their fixed order: rate rows,
// contracts and the workshop name one by its number 1 to 10. Each name is
// also the token under which its caption is translated (context
// "TypeOfRights_Copyright"); each column is the copyrightad column that
// holds the share.

#include <QStringList>

namespace vesk {

extern const QStringList ShareTypeNames;
extern const QStringList ShareTypeColumns;

} // namespace vesk
