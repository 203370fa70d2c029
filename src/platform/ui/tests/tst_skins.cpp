/*
 * Applies skins to the running test application and checks that everything which reports the skin
 * agrees: the AppliedSkin result, the current-skin getters, the application palette, the style,
 * and widgets that already existed. The expected colours come from the table entry FindSkin
 * returns, so a changed colour in the table needs no change here. The skin is shared by the whole
 * application, so the tests that read it first apply the one they need. The remaining checks cover
 * ContrastRatio and LegibleOn, alone and on the panel colour of each listed skin and palette.
 */
#include "platform/ui/Skins.h"
#include "testsupport/TestMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

using namespace vesk::ui;

class TestSkins : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a request with the skin and palette that must result, plus two flags telling
    // whether the requested names were found. An empty palette name counts as known, because it
    // just asks for the skin's first palette.
    void applied_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("askedPalette");
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<bool>("skinKnown");
        QTest::addColumn<bool>("paletteKnown");
        QTest::newRow("default skin") << "Office2007Blue"
                                      << ""
                                      << "Office2007Blue"
                                      << "Default" << true << true;
        QTest::newRow("other skin") << "Office2007Black"
                                    << ""
                                    << "Office2007Black"
                                    << "Default" << true << true;
        QTest::newRow("skin with palettes, first") << "Flat"
                                                   << ""
                                                   << "Flat"
                                                   << "Light" << true << true;
        QTest::newRow("skin with palettes, chosen") << "Flat"
                                                    << "Dark"
                                                    << "Flat"
                                                    << "Dark" << true << true;
        // A wrong palette name doesn't reject the skin: Flat is kept, its palette falls back to
        // Light, and only paletteKnown turns false.
        QTest::newRow("palette the skin lacks") << "Flat"
                                                << "Pink"
                                                << "Flat"
                                                << "Light" << true << false;
        QTest::newRow("unknown skin") << "Caramel"
                                      << ""
                                      << "Office2007Blue"
                                      << "Default" << false << true;
        // Dark is a palette of Flat, but that doesn't help here: the fallback skin has only
        // Default, so both flags are false.
        QTest::newRow("unknown skin, its palette") << "Caramel"
                                                   << "Dark"
                                                   << "Office2007Blue"
                                                   << "Default" << false << false;
        // An empty skin name is reported as unknown, unlike an empty palette name.
        QTest::newRow("empty name") << ""
                                    << ""
                                    << "Office2007Blue"
                                    << "Default" << false << true;
        // Names match case-sensitively, so this gives the blue fallback and not Office2007Black.
        QTest::newRow("name in other case") << "office2007black"
                                            << ""
                                            << "Office2007Blue"
                                            << "Default" << false << true;
    }
    void applied()
    {
        QFETCH(QString, asked);
        QFETCH(QString, askedPalette);
        QFETCH(QString, skin);
        QFETCH(QString, palette);
        QFETCH(bool, skinKnown);
        QFETCH(bool, paletteKnown);

        // A widget that already exists takes the new colours too.
        QLineEdit edit;
        QPushButton button("Valider");
        // Names a different skin first, so the checks below see a real change and not colours left
        // by the previous row. The choice between two names keeps this true for a row that asks
        // for Office2007Silver.
        ApplySkin(asked == "Office2007Silver" ? "Office2007Green" : "Office2007Silver");

        const AppliedSkin applied = ApplySkin(asked, askedPalette);
        QCOMPARE(applied.skin, skin);
        QCOMPARE(applied.palette, palette);
        QCOMPARE(applied.skinKnown, skinKnown);
        QCOMPARE(applied.paletteKnown, paletteKnown);
        QCOMPARE(CurrentSkinName(), skin);
        QCOMPARE(CurrentSkinPaletteName(), palette);
        QCoreApplication::processEvents(); // widgets take the palette from a posted event

        // Looks up the expected name, not the asked one, so rows with an unknown skin are compared
        // with the fallback's colours.
        const auto entry = FindSkin(skin);
        // Points into entry, so it must not be used after entry is gone. It stays null when the
        // skin has no palette of the expected name, and the QVERIFY below then stops the test.
        const SkinColours* colours = nullptr;
        for (const SkinPaletteEntry& p : entry->palettes)
            if (p.name == palette)
                colours = &p.colours;
        QVERIFY(colours);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor::fromRgba(colours->window));
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), QColor::fromRgba(colours->highlight));
        // Base and ButtonText are read from the widgets built before the change, while Window and
        // Highlight above come from the application palette.
        QCOMPARE(edit.palette().color(QPalette::Base), QColor::fromRgba(colours->base));
        QCOMPARE(button.palette().color(QPalette::ButtonText), QColor::fromRgba(colours->buttonText));
        QCOMPARE(CurrentSkinPanelColor(), QColor::fromRgba(colours->panel));
        // Lower-cased on both sides, so the spelling used in the table may differ in case from the
        // style's own name.
        QCOMPARE(QApplication::style()->name().toLower(), entry->styleName.toLower());
    }

    void contrast()
    {
        // Black on white is the highest ratio, (1 + 0.05) / (0 + 0.05) = 21; rounding absorbs
        // floating-point error.
        QCOMPARE(qRound(ContrastRatio(Qt::black, Qt::white)), 21);
        QCOMPARE(ContrastRatio(QColor(0, 128, 0), QColor(0, 128, 0)), 1.0);
        // legible already: kept as it is
        QCOMPARE(LegibleOn(QColor(0, 128, 0), Qt::white), QColor(0, 128, 0));
        // By the usual formula this green scores about 5.1 on white but only about 3.2 on #202020,
        // below the 4.5 wanted, so here LegibleOn has to change it.
        const QColor lighter = LegibleOn(QColor(0, 128, 0), QColor(0x20, 0x20, 0x20));
        QVERIFY(ContrastRatio(lighter, QColor(0x20, 0x20, 0x20)) >= 4.5);
        QVERIFY(lighter.green() > lighter.red() && lighter.green() > lighter.blue()); // still green
    }

    // The green and red status lines of the main window's background read
    // on the panel colour of every skin and palette.
    void statusColoursReadOnEverySkin()
    {
        // Failures are collected, so one run names each unreadable combination instead of stopping
        // at the first.
        QStringList unreadable;
        for (const QString& skin : SkinNames())
            for (const QString& palette : SkinPaletteNames(skin)) {
                // CurrentSkinPanelColor takes no skin name, so each combination has to be applied
                // before its panel colour can be read.
                ApplySkin(skin, palette);
                const QColor panel = CurrentSkinPanelColor();
                for (const QColor& c : {QColor(0, 128, 0), QColor(255, 0, 0)})
                    if (ContrastRatio(LegibleOn(c, panel), panel) < 4.5)
                        unreadable << skin + "/" + palette + " " + c.name();
            }
        // Comes before the check, because a failing QVERIFY2 returns at once and would leave the
        // last skin of the loop applied.
        ApplySkin(DefaultSkinName());
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(", ")));
    }

    void skinsLookDifferent()
    {
        ApplySkin("Office2007Blue");
        const QColor blue = QApplication::palette().color(QPalette::Window);
        ApplySkin("Flat", "Dark");
        const QColor dark = QApplication::palette().color(QPalette::Window);
        QVERIFY(blue != dark);
        // Being different is not enough: a palette called Dark must also have the darker window.
        QVERIFY(dark.lightness() < blue.lightness());
    }
};

VESK_GUI_TEST_MAIN(TestSkins)
#include "tst_skins.moc"
