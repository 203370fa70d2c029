// The older export wizard as the program opens it: the pages of the ticked
// formats only, the CWR page's checks and receiver, a run to the report and
// its validation; leaving from the report writes and records nothing.
#include "ExportCatalogueFixture.h"

#include "app/Registration.h"
#include "catalogue_export/ExportCatalogueV2.h"
#include "shell/FormHost.h"
#include "shell/Utils_Registry.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace vesk;
using namespace exporttest;

namespace {

// Drives the older export wizard through its own widgets and Next(), then checks the page reached,
// the messages shown, the files in a temporary folder and the rows in the database. openWizard()
// creates the form by name and hands it over as an owned pointer; toCwrPage() fills the pages up
// to the CWR options. Each test declares its data module fixture before the wizard, so the wizard
// is destroyed first, while the database it uses is still there.
std::unique_ptr<TFExportCatalogueV2> openWizard()
{
    QWidget* w = CreateForm(QStringLiteral("TFExportCatalogueV2"));
    auto* x = qobject_cast<TFExportCatalogueV2*>(w);
    // A form of another class would leak if it were not deleted here; when CreateForm gave null,
    // the delete does nothing.
    if (!x)
        delete w;
    // The unique_ptr owns the window. If close() deleted it as well, the tests that close the
    // wizard would free it twice.
    if (x)
        x->setAttribute(Qt::WA_DeleteOnClose, false);
    return std::unique_ptr<TFExportCatalogueV2>(x);
}

// Ticks CWR 2.1 and goes to the CWR page with the fixture's group chosen.
void toCwrPage(TFExportCatalogueV2& w, const Catalogue& k, const QString& folder)
{
    w.ckExpTypeCWR21->setChecked(true);
    w.Next();
    // The group is found by its key, not its caption. findData gives -1 when the key is absent,
    // which would leave no group selected.
    w.lcbGroupesOeuvres->setCurrentIndex(w.lcbGroupesOeuvres->findData(k.group));
    // The file to create and the CWR folder both lie in the temporary folder, so listing that one
    // folder shows whatever was written.
    w.EFichier->setText(QDir(folder).filePath(QStringLiteral("catalogue")));
    w.ELibelleExport->setText(QStringLiteral("Dépôt SACEM"));
    w.Next();
    w.ECWRDestDir->setText(folder);
}

} // namespace

class TestExportCatalogueV2 : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once before the first test function, so the subsystems are registered
    // before openWizard() asks for the form.
    void initTestCase() { RegisterAllSubsystems(); }

    void runsToValidation()
    {
        test::DataModuleFixture f;
        const Catalogue k = makeCatalogue(f.dm->PgConnection1);
        test::RecordingPrompter prompter;
        QTemporaryDir dest;
        auto w = openWizard();
        QVERIFY(w);
        w->show();

        // nothing ticked: the welcome page stays, silently
        w->Next();
        QCOMPARE(w->CurrentPage(), TFExportCatalogueV2::pgWelcome);
        toCwrPage(*w, k, dest.path());
        QCOMPARE(w->CurrentPage(), TFExportCatalogueV2::pgCWROptions); // TSUL, shipment, generic skipped
        w->Next();
        // The whole list is compared, so this also proves that the refused step on the welcome
        // page showed no message.
        QCOMPARE(prompter.messages, QStringList({QStringLiteral("Vous devez choisir le type de destinataire")}));
        QCOMPARE(w->CurrentPage(), TFExportCatalogueV2::pgCWROptions);

        // the receiver and the sub-publishers follow the recipient type
        w->rbOtherPublishers->setChecked(true);
        QCOMPARE(w->EReceiver->text(), QStringLiteral("000"));
        QVERIFY(!w->ckIncludeSE->isChecked());
        w->rbOnePRO->setChecked(true);
        // The society is picked by its code: 58 becomes the three-digit receiver 058.
        w->ESprd->setCurrentIndex(w->ESprd->findData(58));
        QCOMPARE(w->EReceiver->text(), QStringLiteral("058"));
        QVERIFY(w->ckIncludeSE->isChecked());
        w->ECwrSoc->setCurrentIndex(w->ECwrSoc->findData(k.company));
        test::Screenshot(w.get(), QStringLiteral("exportcataloguev2_cwr"));

        w->Next();
        QCOMPARE(w->CurrentPage(), TFExportCatalogueV2::pgReport);
        QVERIFY(w->vReport->rowCount() > 0);
        QCOMPARE(w->vReport->rowCount(), int(w->Reports().size()));
        // The report is already filled, yet the folder is still empty: the file appears only with
        // the next step.
        QCOMPARE(QDir(dest.path()).entryList(QDir::Files), QStringList());
        test::Screenshot(w.get(), QStringLiteral("exportcataloguev2_report"));

        w->Next();
        QCOMPARE(w->CurrentPage(), TFExportCatalogueV2::pgFinished);
        QCOMPARE(QDir(dest.path()).entryList(QDir::Files).size(), 1);
        // The recorded name is compared with the one file found in the folder, so the test does
        // not depend on the year or number in that name.
        QCOMPARE(
            f.scalar(QStringLiteral("SELECT format || ':' || userdescription || ':' || canonicalname FROM exports")),
            QStringLiteral("CWR2.1:Dépôt SACEM:") + QDir(dest.path()).entryList(QDir::Files).value(0));
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM exports_oeuvres")), QStringLiteral("3"));
    }

    // Leaving from the report page: no file, no export.
    void cancelFromTheReportWritesNothing()
    {
        test::DataModuleFixture f;
        const Catalogue k = makeCatalogue(f.dm->PgConnection1);
        test::RecordingPrompter prompter;
        QTemporaryDir dest;
        auto w = openWizard();
        QVERIFY(w);
        toCwrPage(*w, k, dest.path());
        // This recipient type reaches the report without a society being chosen in ESprd.
        w->rbSeveralPROs->setChecked(true);
        w->ECwrSoc->setCurrentIndex(w->ECwrSoc->findData(k.company));
        w->Next();
        QCOMPARE(w->CurrentPage(), TFExportCatalogueV2::pgReport);
        // The window is closed as a user would close it, then destroyed, so the checks below also
        // cover whatever its destruction does.
        w->close();
        w.reset();
        QCOMPARE(QDir(dest.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM exports")), QStringLiteral("0"));
    }

    // What the wizard keeps for the user from one opening to the next: the
    // ticks of six formats (CWR 2.2 is not kept), the file to create and the
    // CWR folder, and its place on the screen.
    void keepsTheUsersChoices_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("kept");
        for (const char* box : {"ckExpTypeCatalogShipment", "ckExpTypeChrono", "ckExpTypeCWR21", "ckExpTypeExcelTSUL",
                                "ckExpTypeGeneric", "ckExpTypeBOEM"})
            QTest::newRow(box) << QString::fromLatin1(box) << true;
        QTest::newRow("ckExpTypeCWR22") << QStringLiteral("ckExpTypeCWR22") << false;
    }
    void keepsTheUsersChoices()
    {
        QFETCH(QString, box);
        QFETCH(bool, kept);
        test::DataModuleFixture f;
        // Choices stored by an earlier opening, such as the CWR 2.1 tick of the tests above, would
        // otherwise make the first check below fail.
        DeleteRegistryKey(RegistryPrefix + QStringLiteral("\\ExportCatalogueV2"));
        // The %1 here and the %2 below must come back unchanged; passing the stored text through
        // QString::arg would replace them.
        const QString file = QStringLiteral("/tmp/%1 catalogue");
        const QString folder = QStringLiteral("/tmp/dépôts %2");
        {
            // This first wizard is destroyed at the end of the block, so the second one can only
            // get the choices from what was stored.
            auto w = openWizard();
            QVERIFY(w);
            for (QCheckBox* b : w->findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("^ckExpType"))))
                QVERIFY2(!b->isChecked(), qPrintable(b->objectName()));
            auto* b = w->findChild<QCheckBox*>(box);
            QVERIFY(b);
            b->setChecked(true);
            w->EFichier->setText(file);
            w->ECWRDestDir->setText(folder);
            w->setGeometry(40, 50, 700, 520);
            w->close();
        }
        auto w = openWizard();
        QVERIFY(w);
        // With kept true, the box of the row alone is ticked. For ckExpTypeCWR22 kept is false, so
        // every box must be clear, its own included.
        for (QCheckBox* b : w->findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("^ckExpType"))))
            QCOMPARE(b->isChecked(), kept && b->objectName() == box);
        QCOMPARE(w->EFichier->text(), file);
        QCOMPARE(w->ECWRDestDir->text(), folder);
        QCOMPARE(w->size(), QSize(700, 520));
    }
};

VESK_GUI_TEST_MAIN(TestExportCatalogueV2)
#include "tst_exportcataloguev2.moc"
