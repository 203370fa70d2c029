#pragma once
// The Windows "ANSI" code page of the original program, Windows-1252.
// Texts that went through it on Windows (short-string keys, field
// extraction) go through these routines, so that a character outside the
// code page becomes "?" exactly as it did there.

#include <QByteArray>
#include <QString>

namespace vesk {

// Unicode to Windows-1252; a character the code page cannot hold (a
// surrogate pair counts as one character) becomes '?'.
QByteArray toAnsi(QStringView text);
// Windows-1252 to Unicode; the five undefined bytes (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) become '?'.
QString fromAnsi(QByteArrayView bytes);
// The same into `out`, which has room for one character per byte; gives the
// end of what was written.
QChar* fromAnsi(QByteArrayView bytes, QChar* out);
// The text as it comes back from a round trip through the code page.
QString throughAnsi(QStringView text);
// True when the code page holds the character.
bool isAnsiChar(QChar c);

} // namespace vesk
