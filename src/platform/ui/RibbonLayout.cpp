/*
 * Stores a ribbon layout as bytes and reads it back. toBytes writes two identifying numbers, then
 * the fields and a counted list of names; fromBytes reads in exactly that order and gives nothing
 * at the first mismatch, never a half-filled layout.
 */
#include "RibbonLayout.h"

#include <QDataStream>
#include <QIODevice>

namespace vesk::ui {

namespace {
constexpr quint32 kMagic = 0x56524231; // "VRB1"
// fromBytes accepts this exact number only, so a change to the order or type of the fields needs a
// new one.
constexpr quint16 kFormat = 1;
constexpr qsizetype kMaxEntries = 10000; // guards against absurd counts in damaged data
} // namespace

QByteArray RibbonLayout::toBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << kFormat << minimized << activeTab << quint32(quickAccess.size());
    for (const QString& name : quickAccess)
        out << name;
    return bytes;
}

std::optional<RibbonLayout> RibbonLayout::fromBytes(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint16 format = 0;
    in >> magic >> format;
    if (in.status() != QDataStream::Ok || magic != kMagic || format != kFormat)
        return std::nullopt;
    RibbonLayout layout;
    quint32 count = 0;
    in >> layout.minimized >> layout.activeTab >> count;
    if (in.status() != QDataStream::Ok || count > kMaxEntries)
        return std::nullopt;
    for (quint32 i = 0; i < count; ++i) {
        QString name;
        in >> name;
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        layout.quickAccess << name;
    }
    // Bytes left over after the last name also refuse the whole layout.
    if (!in.atEnd())
        return std::nullopt;
    return layout;
}

} // namespace vesk::ui
