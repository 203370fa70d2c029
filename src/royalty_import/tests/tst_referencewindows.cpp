// The windows of the small reference imports driven offscreen on a real
// database: category codes imported (and a failed import that says so and
// keeps nothing), the iNumerica check and its messages, Tessaro's orders and
// code links.
#include "platform/spreadsheet/WorkbookWriter.h"
#include "royalty_import/MatchRights.h"
#include "royalty_import/ReferenceImportWindows.h"
#include "royalty_import/ReferenceImports.h"
#include "shell/FormHost.h"
#include "shell/Utils_Registry.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace vesk;

namespace {

// Cells: a text, or a number when it reads as one.
QString workbook(const QTemporaryDir& dir, const QString& name, const QList<QStringList>& rows)
{
    auto w = spreadsheet::WorkbookWriter::create(spreadsheet::WorkbookWriter::Kind::Xlsx);
    const int s = w->addSheet(QStringLiteral("Feuil1"));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            // A code such as "1001" has to become a number cell, because the category import skips
            // codes held as text. "Libellé", "SAP-1" and empty strings do not convert and are
            // written as text.
            bool isNumber = false;
            const double v = rows[r][c].toDouble(&isNumber);
            if (isNumber)
                w->writeNumber(s, r, c, v);
            else
                w->writeText(s, r, c, rows[r][c]);
        }
    const QString path = dir.filePath(name);
    w->save(path);
    return path;
}

} // namespace

// One database serves the whole class, and Qt Test runs the slots in the order of their
// declaration, so rows left by one test are there for the next. That is why iNumerica() uses work
// 1 and tessaro() work 5.
class TestReferenceWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Collects the messages the windows would show. It is not emptied between tests, so they clear
    // it before the clicks they want to count.
    std::unique_ptr<test::RecordingPrompter> m_p;
    QTemporaryDir m_dir;

    QString q(const QString& sql) { return m_f->scalar(sql); }

private Q_SLOTS:
    void initTestCase();
    void registered();
    void categoryCodes();
    void iNumerica();
    void tessaro();
    void cleanupTestCase();
};

void TestReferenceWindows::initTestCase()
{
    // Set before any window exists, since tessaro() reads back file names that one window has kept
    // for the next.
    RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
    m_f = std::make_unique<test::DataModuleFixture>();
    m_p = std::make_unique<test::RecordingPrompter>();
    // The folder is given the trailing slash here, so the environment variable has to come without
    // one.
    m_f->dm->ProgramFolder = qEnvironmentVariable("VESK_PROGRAM_FOLDER") + u'/';
}

void TestReferenceWindows::registered()
{
    RegisterMatching();
    // The class names are plain strings, and a failure prints the one that is not registered.
    for (const char* c : {"TFImportCodesRubriques", "TFINumericaImport", "TFImportOrdresTessaro"})
        QVERIFY2(FormClassRegistered(QLatin1String(c)), c);
}

void TestReferenceWindows::categoryCodes()
{
    // a failed import says so, keeps nothing and leaves the window open
    QPointer<TFImportCodesRubriques> w = new TFImportCodesRubriques;
    w->show();
    w->eFile->edit->setText(
        workbook(m_dir, QStringLiteral("bad.xlsx"), {{"Code", "Libellé"}, {"1001", "A"}, {"123456", "B"}}));
    m_p->messages.clear();
    w->bImport->click();
    QCOMPARE(m_p->messages.size(), 1);
    // The exact error text is left open; what counts is that a failure is not announced as a
    // finished import. 1001 is valid and stands before the failing 123456, so the empty table
    // below shows that it was undone.
    QVERIFY2(!m_p->messages.first().contains(QStringLiteral("Import terminé")), qPrintable(m_p->messages.first()));
    QCOMPARE(q("SELECT count(*) FROM rubriques"), QStringLiteral("0"));
    QVERIFY(w && w->isVisible());
    // a file that does not exist: nothing happens
    m_p->messages.clear();
    w->eFile->edit->setText(m_dir.filePath(QStringLiteral("none.xlsx")));
    w->bImport->click();
    QVERIFY(m_p->messages.isEmpty());
    // a good one: done, and the window closes
    w->eFile->edit->setText(
        workbook(m_dir, QStringLiteral("ok.xlsx"), {{"Code", "Libellé"}, {"1001", "Radio"}, {"1002", "Télévision"}}));
    test::Screenshot(w, QStringLiteral("importcodesrubriques"));
    w->bImport->click();
    QCOMPARE(m_p->messages, QStringList({"Import terminé"}));
    QCOMPARE(q("SELECT string_agg(code || ':' || nom, ' ' ORDER BY code) FROM rubriques"),
             QStringLiteral("1001:Radio 1002:Télévision"));
    // The deletion may come after click() has returned, so this runs the event loop until the
    // pointer is null or the time is up.
    QTRY_VERIFY(!w);
}

void TestReferenceWindows::iNumerica()
{
    m_f->exec(QStringLiteral("INSERT INTO oeu (idoeu) VALUES (1); INSERT INTO codesoeuvres (idoeu, codetype, code) "
                             "VALUES (1, 'CoCv', '111')"));
    auto w = std::make_unique<TFINumericaImport>();
    // The unique_ptr owns the window. If closing deleted it as well, it would be destroyed twice.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    m_p->messages.clear();
    w->bImport->click();
    QCOMPARE(m_p->messages, QStringList({"Vous devez indiquer un nom de fichier"}));
    const QString garbage = m_dir.filePath(QStringLiteral("garbage.xlsx"));
    {
        // The inner block closes the file, and so writes out its content, before the window tries
        // to read it.
        QFile f(garbage);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a workbook");
    }
    m_p->messages.clear();
    w->eFile->edit->setText(garbage);
    w->bImport->click();
    QCOMPARE(m_p->messages.size(), 1);
    QVERIFY2(m_p->messages.first().startsWith(QStringLiteral("Erreur de lecture : ")),
             qPrintable(m_p->messages.first()));
    QStringList header = royalty::INumericaColumns;
    // The pattern matches each name that is not exactly "Duree", so filter() keeps the whole
    // header but that column. The outer braces make it the single row of the workbook.
    const QString noDuree = workbook(m_dir, QStringLiteral("noduree.xlsx"),
                                     {QStringList(header).filter(QRegularExpression(QStringLiteral("^(?!Duree$)")))});
    m_p->messages.clear();
    w->eFile->edit->setText(noDuree);
    w->bImport->click();
    QCOMPARE(m_p->messages, QStringList({noDuree + QStringLiteral(" : il manque la colonne Duree")}));
    auto line = [](const QString& code) {
        QStringList l;
        // Fills one value per column in header order, with the code under "SocGes Code" and "x"
        // elsewhere, so that each row lines up with the header.
        for (const QString& h : royalty::INumericaColumns)
            l << (h == u"SocGes Code" ? code : QStringLiteral("x"));
        return l;
    };
    w->eFile->edit->setText(
        workbook(m_dir, QStringLiteral("inumerica.xlsx"), {header, line("111"), line("111"), line("222")}));
    w->bImport->click();
    // The second 111 follows directly on the first and is not counted again, hence 1 found for two
    // rows. The codes were written as number cells and still match the stored text '111'.
    QCOMPARE(w->mLog->toPlainText(), QStringLiteral("CoCv 222 : introuvable\nok: 1, non trouvés: 1"));
    test::Screenshot(w.get(), QStringLiteral("inumericaimport"));
}

void TestReferenceWindows::tessaro()
{
    m_f->exec(QStringLiteral("INSERT INTO oeu (idoeu) VALUES (5); INSERT INTO codesoeuvres (idoeu, codetype, code) "
                             "VALUES (5, 'CoCv', 'C5')"));
    auto w = std::make_unique<TFImportOrdresTessaro>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    w->eOrders->edit->setText(workbook(m_dir, QStringLiteral("ordres.xlsx"),
                                       {{"Ordre", "Nom"}, {"SAP-1", "Film un"}, {"SAP-2", "Film deux"}}));
    m_p->messages.clear();
    w->bImportOrders->click();
    // Success is shown in the status label and not in a message. The list is therefore still empty
    // here, and the single message expected after the next import belongs to that one.
    QVERIFY2(m_p->messages.isEmpty(), qPrintable(m_p->messages.join(u'|')));
    QCOMPARE(w->lStatus->text(), QStringLiteral("Import terminé"));
    QCOMPARE(q("SELECT string_agg(codecomptable1 || ':' || nom, ' ' ORDER BY codecomptable1) FROM groupes WHERE "
               "idtypegroupe = 3"),
             QStringLiteral("SAP-1:Film un SAP-2:Film deux"));
    // a file without its header line: the failure is shown, nothing recorded
    w->eOrders->edit->setText(workbook(m_dir, QStringLiteral("sans.xlsx"), {{"A", "B"}, {"SAP-3", "x"}}));
    w->bImportOrders->click();
    QCOMPARE(m_p->messages.size(), 1);
    // The 1 is the successful import above; the failed file adds no row.
    QCOMPARE(q("SELECT count(*) FROM imports WHERE itype = 'ORDRES T+'"), QStringLiteral("1"));
    // the code links
    w->eLinks->edit->setText(workbook(m_dir, QStringLiteral("liens.xlsx"),
                                      {{"COCV", "Titre", "CODE SAP"}, {"C5", "t", "SAP-2"}, {"C6", "t", "SAP-1"}}));
    // SAP-1 and SAP-2 are the groups made by the orders import earlier in this test, so the two
    // steps cannot change places. C5 is linked to SAP-2; C6 has a known group but an unknown code,
    // and so gives a message and no link.
    w->bImportLinks->click();
    QVERIFY(w->mMessages->toPlainText().contains(QStringLiteral("Code COCV inconnu : C6")));
    QVERIFY(w->mMessages->toPlainText().contains(QStringLiteral("1 lien(s) créé(s), 0 déjà présent(s)")));
    QCOMPARE(q("SELECT g.codecomptable1 FROM oegroupes o JOIN groupes g ON g.idgroupe = o.idgroupe WHERE o.idoeu = 5"),
             QStringLiteral("SAP-2"));
    test::Screenshot(w.get(), QStringLiteral("importordrestessaro"));
    // Closed before the second window is built, as a user would do. The object itself lives on
    // until the end of the test, since delete on close is off.
    w->close();
    // the file names are kept for the next window
    TFImportOrdresTessaro again;
    QVERIFY(again.eLinks->fileName().endsWith(QStringLiteral("liens.xlsx")));
}

void TestReferenceWindows::cleanupTestCase()
{
    // Released in the reverse order of their creation in initTestCase().
    m_p.reset();
    m_f.reset();
}

VESK_GUI_TEST_MAIN(TestReferenceWindows)
#include "tst_referencewindows.moc"
