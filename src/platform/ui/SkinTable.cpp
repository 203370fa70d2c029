/*
 * Holds the fixed list of skins and turns one set of eleven colours into a full QPalette. The list
 * is built once, inside an accessor, and the lookups walk it in order, so its order is also the
 * order a chooser shows. Lookups hand out copies, so callers can't change the list. Building a
 * palette is a separate step that depends only on the colours passed in and keeps no state.
 */
#include "SkinTable.h"

namespace vesk::ui {

namespace {

// The single palette of a skin that has no variants is called "Default".
const QString kDefaultPalette = QStringLiteral("Default");
const QString kFusion = QStringLiteral("Fusion");

// A function-local static, built on the first call and then shared, which avoids relying on the
// initialisation order of statics in other source files.
const QList<SkinEntry>& table()
{
    // The colours are given by position, in the field order of SkinColours, with the panel colour
    // last. All fields have the same type, so reordering the struct or dropping a value here would
    // compile and silently shift the colours. Each skin needs at least one palette, because the
    // first serves as its default.
    static const QList<SkinEntry> skins = {
        {QStringLiteral("Office2007Blue"),
         kFusion,
         {{kDefaultPalette,
           {0xFFD5E4F2, 0xFF15428B, 0xFFFFFFFF, 0xFFEAF1FA, 0xFF000000, 0xFFDCE8F5, 0xFF15428B, 0xFF3D7BC6, 0xFFFFFFFF,
            0xFF8DA2C0, 0xFFBFDBFF}}}},
        {QStringLiteral("Office2007Black"),
         kFusion,
         {{kDefaultPalette,
           {0xFF535353, 0xFFFFFFFF, 0xFFF4F4F4, 0xFFE4E4E4, 0xFF000000, 0xFF6A6A6A, 0xFFFFFFFF, 0xFFE8A33D, 0xFF000000,
            0xFF9A9A9A, 0xFF474747}}}},
        {QStringLiteral("Office2007Silver"),
         kFusion,
         {{kDefaultPalette,
           {0xFFE6E9ED, 0xFF333333, 0xFFFFFFFF, 0xFFF3F4F6, 0xFF000000, 0xFFDDE1E6, 0xFF333333, 0xFF6A8BB3, 0xFFFFFFFF,
            0xFFA0A4AA, 0xFFD0D4DA}}}},
        {QStringLiteral("Office2007Green"),
         kFusion,
         {{kDefaultPalette,
           {0xFFD9E8D1, 0xFF2E4F22, 0xFFFFFFFF, 0xFFEEF5EA, 0xFF000000, 0xFFE0EDD9, 0xFF2E4F22, 0xFF5C9A45, 0xFFFFFFFF,
            0xFF93A68A, 0xFFC4DBB8}}}},
        {QStringLiteral("Flat"),
         kFusion,
         {{QStringLiteral("Light"),
           {0xFFF3F3F3, 0xFF202020, 0xFFFFFFFF, 0xFFF7F7F7, 0xFF202020, 0xFFEAEAEA, 0xFF202020, 0xFF0078D4, 0xFFFFFFFF,
            0xFFA0A0A0, 0xFFE6E6E6}},
          {QStringLiteral("Blue"),
           {0xFFE8EEF7, 0xFF1B365D, 0xFFFFFFFF, 0xFFF1F5FB, 0xFF1B365D, 0xFFD6E2F2, 0xFF1B365D, 0xFF2B579A, 0xFFFFFFFF,
            0xFF90A0B8, 0xFFCBD9EE}},
          {QStringLiteral("Dark"),
           {0xFF2D2D30, 0xFFF1F1F1, 0xFF1E1E1E, 0xFF252526, 0xFFF1F1F1, 0xFF3E3E42, 0xFFF1F1F1, 0xFF007ACC, 0xFFFFFFFF,
            0xFF6D6D6D, 0xFF333337}}}},
    };
    return skins;
}

} // namespace

QString DefaultSkinName()
{
    return QStringLiteral("Office2007Blue");
}

QStringList SkinNames()
{
    QStringList names;
    for (const SkinEntry& skin : table())
        names << skin.name;
    return names;
}

// The comparison is exact and case-sensitive. The result is a copy, so a pointer to one of its
// palettes lives only as long as the returned value does.
std::optional<SkinEntry> FindSkin(const QString& name)
{
    for (const SkinEntry& skin : table())
        if (skin.name == name)
            return skin;
    return std::nullopt;
}

QStringList SkinPaletteNames(const QString& skinName)
{
    QStringList names;
    if (const auto skin = FindSkin(skinName))
        for (const SkinPaletteEntry& p : skin->palettes)
            names << p.name;
    return names;
}

QPalette BuildPalette(const SkinColours& c)
{
    QPalette p;
    // Writes the role for the active, inactive and disabled groups at once. Overrides for a single
    // group therefore have to come after these calls.
    const auto set = [&p](QPalette::ColorRole role, QRgb rgb) {
        p.setColor(QPalette::All, role, QColor::fromRgba(rgb));
    };
    set(QPalette::Window, c.window);
    set(QPalette::WindowText, c.windowText);
    set(QPalette::Base, c.base);
    set(QPalette::AlternateBase, c.alternateBase);
    set(QPalette::Text, c.text);
    set(QPalette::Button, c.button);
    set(QPalette::ButtonText, c.buttonText);
    set(QPalette::Highlight, c.highlight);
    set(QPalette::HighlightedText, c.highlightedText);
    set(QPalette::ToolTipBase, c.base);
    set(QPalette::ToolTipText, c.text);
    set(QPalette::PlaceholderText, c.disabledText);
    // The bevel shades are derived from the button colour, so a skin doesn't list them. The
    // factors are percentages of its HSV value: the Dark palette's button has value 66, which
    // gives about 99 for Light (150) and 22 for Shadow (300).
    const QColor button = QColor::fromRgba(c.button);
    set(QPalette::Light, button.lighter(150).rgba());
    set(QPalette::Midlight, button.lighter(125).rgba());
    set(QPalette::Mid, button.darker(130).rgba());
    set(QPalette::Dark, button.darker(160).rgba());
    set(QPalette::Shadow, button.darker(300).rgba());
    const QColor link = QColor::fromRgba(c.highlight);
    set(QPalette::Link, link.rgba());
    set(QPalette::LinkVisited, link.darker(130).rgba());
    // This must run after the calls above, which also filled the disabled group. Done earlier, it
    // would be overwritten and disabled text would look enabled.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor::fromRgba(c.disabledText));
    return p;
}

} // namespace vesk::ui
