#pragma once
// The captions of the statements in French ("lo") and English ("en"), the
// texts a translation starts from.

#include <QString>

namespace vesk::statements {

// The built-in text of a caption, null when the caption has none.
QString BuiltInStatementText(const QString& language, const QString& token);

} // namespace vesk::statements
