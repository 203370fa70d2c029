#pragma once
// The program's shared glyphs, found by their index in the general image
// list as buttons, menus and navigators name them. They are drawn as
// vectors, so they stay sharp at every size and screen density.

#include <QIcon>
#include <QList>

namespace vesk::ui {

class ImageList {
public:
    // Indexes that have a glyph; every other index gives a null icon.
    enum Glyph {
        Add = 2,
        Edit = 3,
        Delete = 4,
        Refresh = 5,
        Search = 7,
        Group = 13,
        Payment = 18,
        NewContract = 28,
        Print = 29,
        Certificate = 43,
        Duplicate = 46,
        Save = 48,
        Filter = 50,
        CollapseAll = 51,
        ExpandAll = 52,
        Spreadsheet = 65,
        Document = 68,
        FitWidths = 69,
        View = 81,
        Invoice = 111,
    };

    static const ImageList& general();

    QIcon icon(int index) const;
    bool hasGlyph(int index) const;
    QList<int> indexes() const;
};

} // namespace vesk::ui
