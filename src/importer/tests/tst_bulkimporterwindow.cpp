/*
 * Opens the main window on a database fixture, triggers its bulk import action and checks the rows
 * stored by the importer's window. The window is modal, so the trigger call blocks; the steps that
 * work it are queued beforehand through drive and run inside its event loop. The test then reads
 * the results through the fixture and the recorded prompts.
 */
#include "importer/zelBulkImporterWindow.h"
#include "shell/Main.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace vesk;

// The main window's bulk import, through the bulk importer's window, into
// the database.
class TestBulkImporterWindow : public QObject {
    Q_OBJECT

    // Drives the modal window once it is up, then closes it.
    static void drive(const std::function<void(TFBulkImporter&)>& steps)
    {
        // The zero timer fires once an event loop runs, so drive must be called before the action
        // is triggered. If no visible importer window is found yet, the callback queues itself
        // again. The close call ends the modal loop and lets trigger return.
        QTimer::singleShot(0, [steps] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<TFBulkImporter*>(w); b && b->isVisible()) {
                    steps(*b);
                    b->close();
                    return;
                }
            drive(steps);
        });
    }

private Q_SLOTS:
    void rowsReachTheDatabase()
    {
        test::DataModuleFixture f;
        RegisterImporter();
        TFMain main;
        QVERIFY(main.action("bBulkImport")->isEnabled());
        QTemporaryDir dir;
        const QString csv = dir.filePath("titres.csv");
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Titre;Durée\nAime moi;3:12\nx;\n");
        file.close();

        test::RecordingPrompter prompts;
        drive([&](TFBulkImporter& w) {
            w.EFilename->setText(csv);
            w.LoadPreview();
            w.bImport->click();
        });
        main.action("bBulkImport")->trigger();
        QVERIFY2(prompts.messages == QStringList{"Import done, 2 line(s)"}, qPrintable(prompts.messages.join(" | ")));
        QCOMPARE(f.scalar("SELECT nomfic || '|' || coalesce(tabname, '') FROM imports WHERE itype = 'BulkImport'"),
                 csv + "|");
        // The heading "Durée" becomes the key "duree", and the line "x;" keeps its empty second
        // cell as an empty string.
        QCOMPARE(f.scalar("SELECT string_agg(data, ' ' ORDER BY rownumber) FROM bulkdata"),
                 QString("{\"titre\":\"Aime moi\",\"duree\":\"3:12\"} {\"titre\":\"x\",\"duree\":\"\"}"));

        // A fixed-width file is not read: the import hands nothing over.
        drive([&](TFBulkImporter& w) {
            w.EFilename->setText(csv);
            w.EType->setCurrentText("FIX");
            w.LoadPreview();
            w.bImport->click();
        });
        main.action("bBulkImport")->trigger();
        QCOMPARE(prompts.messages.last(), QString("Import done, 0 line(s)"));
        // The second run adds a row to imports but none to bulkdata, so both counts are 2.
        QCOMPARE(f.scalar("SELECT count(*) FROM imports"), QString("2"));
        QCOMPARE(f.scalar("SELECT count(*) FROM bulkdata"), QString("2"));
        RegisterCommand(MainCommands::BulkImport, {});
    }
};

VESK_GUI_TEST_MAIN(TestBulkImporterWindow)
#include "tst_bulkimporterwindow.moc"
