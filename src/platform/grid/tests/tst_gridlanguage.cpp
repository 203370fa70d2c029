// The grid's and the record navigator's own texts in the interface
// language: they read the program's English file after the switch and French
// again after the switch back, while a hint the owner gave a button stays.
#include "platform/grid/DataNavigator.h"
#include "platform/grid/GridBars.h"
#include "platform/grid/Summary.h"
#include "platform/i18n/Translations.h"
#include "testsupport/TestMain.h"

#include <QAbstractButton>

using namespace vesk;

namespace {
struct Shown {
    QString text, hint;
};
Shown shown(grid::DataNavigator& n, int number)
{
    QAbstractButton* b = n.button(number);
    return b ? Shown{b->text(), b->toolTip()} : Shown{};
}
} // namespace

class TestGridLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(i18n::Translations::instance().loadFile(QStringLiteral("en"), QStringLiteral(VESK_ENGLISH_TEXTS)) > 0);
    }
    void cleanup() { i18n::Translations::instance().setLanguage(QStringLiteral("fr")); }

    void standardButtonsFollowTheSwitch_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("french");
        QTest::addColumn<QString>("english");
        QTest::newRow("insert") << int(grid::DataNavigator::Insert) << "Ajouter"
                                << "Add";
        QTest::newRow("delete") << int(grid::DataNavigator::Delete) << "Supprimer"
                                << "Delete";
        QTest::newRow("edit") << int(grid::DataNavigator::Edit) << "Modifier"
                              << "Edit";
        QTest::newRow("post") << int(grid::DataNavigator::Post) << "Valider"
                              << "Save";
        QTest::newRow("cancel") << int(grid::DataNavigator::Cancel) << "Annuler"
                                << "Cancel";
        QTest::newRow("refresh") << int(grid::DataNavigator::Refresh) << "Actualiser"
                                 << "Refresh";
    }
    void standardButtonsFollowTheSwitch()
    {
        QFETCH(int, number);
        QFETCH(QString, french);
        QFETCH(QString, english);
        i18n::Translations& t = i18n::Translations::instance();
        grid::DataNavigator n;
        QCOMPARE(shown(n, number).text, french);
        QCOMPARE(shown(n, number).hint, french);
        t.setLanguage(QStringLiteral("en"));
        QCOMPARE(shown(n, number).text, english);
        QCOMPARE(shown(n, number).hint, english);
        // a navigator made while English is on speaks English at once
        grid::DataNavigator later;
        QCOMPARE(shown(later, number).text, english);
        t.setLanguage(QStringLiteral("fr"));
        QCOMPARE(shown(n, number).text, french);
        QCOMPARE(shown(later, number).hint, french);
    }

    // The owner's hint (a list window's "Ouvrir/modifier") is the owner's to
    // translate: the switch leaves it, and the other buttons still switch.
    void ownersHintIsKept()
    {
        i18n::Translations& t = i18n::Translations::instance();
        grid::DataNavigator n;
        n.setHint(grid::DataNavigator::Edit, QStringLiteral("Ouvrir %1/modifier"));
        const int custom = n.addButton(QStringLiteral("Dupliquer cet acteur"), {});
        t.setLanguage(QStringLiteral("en"));
        QCOMPARE(shown(n, grid::DataNavigator::Edit).text, QStringLiteral("Ouvrir %1/modifier"));
        QCOMPARE(shown(n, grid::DataNavigator::Custom + custom).hint, QStringLiteral("Dupliquer cet acteur"));
        QCOMPARE(shown(n, grid::DataNavigator::Insert).text, QStringLiteral("Add"));
    }

    // Texts the grid shows on demand: the grouping panel's hint and the
    // footer menu's totals.
    void gridTextsFollowTheSwitch()
    {
        i18n::Translations& t = i18n::Translations::instance();
        const QStringList french{grid::GroupByBox::hintText(), grid::summaryCaption(grid::SummaryKind::None),
                                 grid::summaryCaption(grid::SummaryKind::Sum),
                                 grid::summaryCaption(grid::SummaryKind::Average)};
        QCOMPARE(french, (QStringList{"Faites glisser un en-tête de colonne ici pour grouper par cette colonne",
                                      "Retirer le total", "Additionner", "Moyenne"}));
        t.setLanguage(QStringLiteral("en"));
        QCOMPARE(
            (QStringList{grid::GroupByBox::hintText(), grid::summaryCaption(grid::SummaryKind::None),
                         grid::summaryCaption(grid::SummaryKind::Sum),
                         grid::summaryCaption(grid::SummaryKind::Average)}),
            (QStringList{"Drag a column header here to group by that column", "Remove the total", "Sum", "Average"}));
        t.setLanguage(QStringLiteral("fr"));
        QCOMPARE(grid::GroupByBox::hintText(), french[0]);
    }
};

VESK_GUI_TEST_MAIN(TestGridLanguage)
#include "tst_gridlanguage.moc"
