#pragma once
// QR codes (libqrencode): the symbol as a picture of one pixel per module,
// black on white, with a quiet zone of 4 modules.

#include <QByteArray>
#include <QImage>

namespace vesk::docs {

// level 0 to 3 is L, M, Q, H; raises Failure for another level or a text
// the code cannot hold. The bytes are encoded as they are (8-bit mode).
QImage QrCodeImage(const QByteArray& bytes, int level);

} // namespace vesk::docs
