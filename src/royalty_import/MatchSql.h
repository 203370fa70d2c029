#pragma once
// Small helpers of the matching's statements: every value bound.

#include "platform/db/Connection.h"

#include <QStringList>
#include <QVariantList>

namespace vesk::royalty {

// Runs one statement with the values bound as $1, $2 ...
db::Result Exec(db::Connection& c, const QString& sql, const QVariantList& values = {});
// A text-array literal ({"a","b"}), each element quoted, for one bound value.
QString TextArrayLiteral(const QStringList& values);

} // namespace vesk::royalty
