/*
 * Checks the skin table as plain data, without applying a skin: names are unique and can be looked
 * up, lookup is exact, and the palettes BuildPalette makes keep enough contrast. The loops run
 * over SkinNames, so a new skin is covered as soon as it is listed there. The contrast formula is
 * worked out locally, so the expected ratios don't rest on the code of the skins themselves.
 */
#include "platform/ui/SkinTable.h"
#include "testsupport/TestMain.h"

#include <QSet>

#include <algorithm>
#include <cmath>

using namespace vesk::ui;

namespace {
// Relative luminance contrast (1 to 21) between two colours.
double contrast(QColor a, QColor b)
{
    const auto lum = [](QColor c) {
        // Turns an sRGB channel from 0 to 1 into linear light: a straight line for very dark
        // values, a power curve above. The three weights below add up to 1, so white has luminance
        // 1 and black 0.
        const auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    // The lighter colour goes on top, so the order of the arguments doesn't matter and the result
    // is at least 1.
    double l1 = lum(a), l2 = lum(b);
    if (l1 < l2)
        std::swap(l1, l2);
    return (l1 + 0.05) / (l2 + 0.05);
}
} // namespace

class TestSkinTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesForTheChooser()
    {
        const QStringList names = SkinNames();
        QCOMPARE(DefaultSkinName(), QString("Office2007Blue"));
        QVERIFY(names.contains(DefaultSkinName()));
        // A set drops duplicates, so equal sizes mean that no name occurs twice.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        for (const QString& name : names) {
            const auto skin = FindSkin(name);
            QVERIFY2(skin.has_value(), qPrintable(name));
            QVERIFY2(!skin->palettes.isEmpty(), qPrintable(name));
            const QStringList palettes = SkinPaletteNames(name);
            QCOMPARE(QSet<QString>(palettes.begin(), palettes.end()).size(), palettes.size());
        }
        // The palette sub-menu only shows for a skin with several palettes:
        // both kinds must exist.
        QCOMPARE(SkinPaletteNames(DefaultSkinName()).size(), 1);
        QVERIFY(
            std::any_of(names.begin(), names.end(), [](const QString& n) { return SkinPaletteNames(n).size() > 1; }));
    }

    void lookupIsExact_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("default") << "Office2007Blue" << true;
        QTest::newRow("other case") << "office2007blue" << false;
        // Names are not trimmed before the lookup.
        QTest::newRow("trailing blank") << "Office2007Blue " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("unknown") << "Caramel" << false;
    }
    void lookupIsExact()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        QCOMPARE(FindSkin(name).has_value(), found);
        // An unknown skin gives an empty palette list, while a known one has at least one palette.
        QCOMPARE(SkinPaletteNames(name).isEmpty(), !found);
    }

    // Every palette of every skin must stay readable: text on its
    // background, selected text on the selection, greyed text distinct.
    void palettesAreReadable()
    {
        for (const QString& name : SkinNames()) {
            // Held by value, because looping directly over the palettes of a temporary lookup
            // result could leave the loop reading a destroyed list.
            const SkinEntry skin = *FindSkin(name);
            for (const SkinPaletteEntry& entry : skin.palettes) {
                const QPalette p = BuildPalette(entry.colours);
                const QByteArray where = (name + "/" + entry.name).toUtf8();
                QVERIFY2(contrast(p.color(QPalette::Text), p.color(QPalette::Base)) >= 4.5, where);
                QVERIFY2(contrast(p.color(QPalette::WindowText), p.color(QPalette::Window)) >= 4.5, where);
                QVERIFY2(contrast(p.color(QPalette::ButtonText), p.color(QPalette::Button)) >= 4.5, where);
                // Selected text has a lower limit, 3.0, than the 4.5 asked of ordinary text.
                QVERIFY2(contrast(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)) >= 3.0, where);
                QVERIFY2(p.color(QPalette::Disabled, QPalette::Text) != p.color(QPalette::Active, QPalette::Text),
                         where);
                // The inactive group must carry the same window colour, or a window would change
                // shade when it loses focus.
                QVERIFY2(p.color(QPalette::Inactive, QPalette::Window) == QColor::fromRgba(entry.colours.window),
                         where);
            }
        }
    }
};

VESK_TEST_MAIN(TestSkinTable)
#include "tst_skintable.moc"
