/*
 * Checks the dialog that asks for a filter's options: which caption a row gets, what the table
 * shows when it opens, and what the importer holds after OK or cancel. The dialog tests load a
 * small filter into a TImporter, open the dialog on it without showing it, edit cells directly,
 * and then compare the values in Options.
 */
#include "importer/zelAskImporterOptions.h"
#include "importer/zelImporter.h"
#include "platform/i18n/Translations.h"
#include "testsupport/TestMain.h"

#include <QPushButton>
#include <QTableWidget>

using namespace vesk;

class TestAskImporterOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captions_data();
    void captions();
    void rowsAndValues();
    void cancelChangesNothing();
};

// The caption is the description in the language asked for, or the option's name if that one is
// empty. The last two rows show that the other language is not used instead: an empty French text
// gives "opt" although "Rate" is there.
void TestAskImporterOptions::captions_data()
{
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("descEn");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("caption");
    QTest::newRow("french description") << "Taux"
                                        << "Rate" << false << "Taux";
    QTest::newRow("english description") << "Taux"
                                         << "Rate" << true << "Rate";
    QTest::newRow("no french description") << ""
                                           << "Rate" << false << "opt";
    QTest::newRow("english empty, french given") << "Taux"
                                                 << "" << true << "opt";
}

void TestAskImporterOptions::captions()
{
    QFETCH(QString, desc);
    QFETCH(QString, descEn);
    QFETCH(bool, english);
    QFETCH(QString, caption);
    QCOMPARE(TFAskImporterOptions::Caption(QStringLiteral("opt"), desc, descEn, english), caption);
}

void TestAskImporterOptions::rowsAndValues()
{
    TImporter imp;
    imp.LoadFilterFromText(
        QByteArrayLiteral(
            "<f><option name=\"taux\" type=\"float\" description=\"Taux appliqué\" hint=\"en %\" defaultvalue=\"5\"/>"
            "<option name=\"code\" type=\"string\"/></f>"),
        QStringLiteral("o"));
    // Gives the first option a value besides its default of 5, so that the empty cell checked
    // below proves that neither is shown.
    imp.Options[0]->value = QStringLiteral("old");
    TFAskImporterOptions dlg(nullptr, &imp);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Options du filtre"));
    QCOMPARE(dlg.vgOptions->rowCount(), 2);
    QCOMPARE(dlg.vgOptions->verticalHeaderItem(0)->text(), QStringLiteral("Taux appliqué"));
    QCOMPARE(dlg.vgOptions->verticalHeaderItem(0)->toolTip(), QStringLiteral("en %"));
    QCOMPARE(dlg.vgOptions->verticalHeaderItem(1)->text(), QStringLiteral("code"));
    QVERIFY(dlg.vgOptions->item(0, 0)->text().isEmpty()); // neither value nor default is shown
    // Typed with a decimal comma into a float option: OK must store the text itself, not a number
    // made from it.
    dlg.vgOptions->item(0, 0)->setText(QStringLiteral("2,5"));
    dlg.BOk->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(imp.Options[0]->value, QVariant(QStringLiteral("2,5"))); // kept as typed
    // The row left blank must leave its option without a value, which is not the same as an empty
    // string.
    QVERIFY(!imp.Options[1]->value.isValid());
}

void TestAskImporterOptions::cancelChangesNothing()
{
    TImporter imp;
    imp.LoadFilterFromText(QByteArrayLiteral("<f><option name=\"code\" type=\"string\"/></f>"), QStringLiteral("o"));
    imp.Options[0]->value = QStringLiteral("kept");
    TFAskImporterOptions dlg(nullptr, &imp);
    // The edit comes before reject(), so the test fails if typing alone already writes to the
    // option.
    dlg.vgOptions->item(0, 0)->setText(QStringLiteral("x"));
    dlg.reject();
    QCOMPARE(imp.Options[0]->value, QVariant(QStringLiteral("kept")));
}

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included after
// it.
VESK_GUI_TEST_MAIN(TestAskImporterOptions)
#include "tst_askimporteroptions.moc"
