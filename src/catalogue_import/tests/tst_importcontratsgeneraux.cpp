// The general-contract import window on a real file and database: the
// log of a first and a second run, the window registered for the main
// window's action.
#include "catalogue_import/ImportCatalogues.h"
#include "catalogue_import/ImportContratsGeneraux.h"
#include "shell/DataModule.h"
#include "shell/FormHost.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;

// Each test gets a fresh database fixture and prompter, but m_program is built once with the
// object, so files written there outlast a single test.
class TestImportContratsGeneraux : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Holds the messages raised during a run, so a test can require that there were none.
    std::unique_ptr<test::RecordingPrompter> m_p;
    QTemporaryDir m_program;

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_p = std::make_unique<test::RecordingPrompter>();
        QDir().mkpath(m_program.filePath("Filters"));
        // QFile::copy refuses to overwrite, so the filter left by the previous test has to go
        // first or the copy fails.
        QFile::remove(m_program.filePath("Filters/sacem.veskcgfilter"));
        QVERIFY(QFile::copy(QStringLiteral(VESK_FILTERS_SOURCE "/sacem.veskcgfilter"),
                            m_program.filePath("Filters/sacem.veskcgfilter")));
        // QTemporaryDir::path() ends without a separator, hence the added slash.
        DM->ProgramFolder = m_program.path() + u'/';
        m_f->exec("INSERT INTO sprd (idsprd, name) VALUES (58, 'SACEM')");
    }
    void cleanup()
    {
        // Released in the reverse order of init(), the database fixture last.
        m_p.reset();
        m_f.reset();
    }

    void importTwice()
    {
        QFile file(m_program.filePath("cgp1.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two contracts that differ in nothing but their code (451 and 452) and share both
        // parties, so the people must be created once and not once per line.
        file.write("Code contrat;IPI cédant;Nom cédant;IPI cessionnaire;Nom cessionnaire;Date début\n"
                   "451;123456790;MARTIN LOU;273547547;EDITIONS DU LARGE;20190314\n"
                   "452;123456790;MARTIN LOU;273547547;EDITIONS DU LARGE;20190314\n");
        // Closing flushes the buffered lines to disk before the window reads the file by its path.
        file.close();
        auto* w = new TFImportContratsGeneraux;
        // The test still reads members after the runs and deletes the window itself, so closing
        // must not free it.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // No file: nothing happens.
        w->BImport->click();
        QCOMPARE(w->m->toPlainText(), QString());
        w->EFileName->setText(file.fileName());
        w->BImport->click();
        QVERIFY2(m_p->messages.isEmpty(), qPrintable(m_p->messages.join(u'\n')));
        QCOMPARE(w->added, 2);
        const QString log = w->m->toPlainText();
        QVERIFY2(log.contains("IPI du cédant (123456790) non trouvé, création de l'acteur MARTIN LOU")
                     && log.endsWith("Import terminé. 2 contrat(s) ajouté(s)"),
                 qPrintable(log));
        QCOMPARE(w->ProgBar1->value(), 2);
        test::Screenshot(w, "importcontratsgeneraux");
        // Same file again: codes 451 and 452 are already stored, so nothing may be added.
        w->BImport->click();
        QCOMPARE(w->added, 0);
        QVERIFY(w->m->toPlainText().endsWith("Import terminé. 0 contrat(s) ajouté(s)"));
        // Left of the slash the rows of extcg, right those of ad: 2 contracts, and 2 people
        // although the file names them on 4 occasions.
        QCOMPARE(m_f->scalar("SELECT count(*) || '/' || (SELECT count(*) FROM ad) FROM extcg"), QString("2/2"));
        delete w;
    }

    void registered()
    {
        RegisterCatalogueImport();
        // The window is found by its class name as text, so this fails if the registered name and
        // the class drift apart.
        QWidget* w = ShowOrCreateForm(QStringLiteral("TFImportContratsGeneraux"));
        QVERIFY(qobject_cast<TFImportContratsGeneraux*>(w));
        w->close();
    }
};

VESK_GUI_TEST_MAIN(TestImportContratsGeneraux)
#include "tst_importcontratsgeneraux.moc"
