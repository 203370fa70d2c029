/*
 * Keeps one process-wide lookup function and asks it for each text, returning the French text
 * while none is set.
 */
#include "UiText.h"

namespace vesk::ui {

namespace {
TextLookup& lookupSlot()
{
    static TextLookup slot;
    return slot;
}
} // namespace

void SetTextLookup(TextLookup lookup)
{
    lookupSlot() = std::move(lookup);
}

QString UiText(const QString& key, const QString& french)
{
    const TextLookup& lookup = lookupSlot();
    return lookup ? lookup(key, french) : french;
}

} // namespace vesk::ui
