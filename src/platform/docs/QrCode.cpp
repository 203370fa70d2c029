/*
 * Encodes bytes with libqrencode and paints the resulting module matrix, shifted by the margin,
 * into an image.
 */
#include "QrCode.h"

#include "platform/core/Failure.h"

#include <qrencode.h>

#include <memory>

namespace vesk::docs {

QImage QrCodeImage(const QByteArray& bytes, int level)
{
    if (level < 0 || level > 3)
        throw Failure(QStringLiteral("Niveau de correction de QR code invalide : %1").arg(level));
    static const QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                          levels[level]),
        &QRcode_free);
    if (!code)
        throw Failure(QStringLiteral("Texte impossible à coder en QR code (%1 octets)").arg(bytes.size()));
    const int quiet = 4;
    // The margin counts on both sides: a symbol of 21 modules gives 29 pixels.
    const int side = code->width + 2 * quiet;
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                img.setPixel(x + quiet, y + quiet, qRgb(0, 0, 0));
    return img;
}

} // namespace vesk::docs
