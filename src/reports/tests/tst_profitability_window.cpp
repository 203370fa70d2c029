// The works profitability window as the ribbon opens it, and the callers of
// the profitability calculator (the list of work groups, the list of rights
// holders) as the program runs them, on the profitability fixture.
#include "ProfitabilityFixture.h"
#include "app/Registration.h"
#include "groups/ListeGroupesOeuvres.h"
#include "lists/ListeAD.h"
#include "platform/i18n/Translations.h"
#include "platform/report/Render.h"
#include "platform/report/ReportPreview.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "reports/CalculDeRentabilite.h"
#include "shell/FormHost.h"
#include "shell/frameUtilPeriodSelector.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/PdfText.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace vesk;

namespace {

// Scans the application's top-level widgets and keeps the visible previews only. A preview that
// was closed but not yet destroyed no longer counts, so the size and emptiness checks right after
// closePreviews() start again from zero.
QList<report::ReportPreview*> previews()
{
    QList<report::ReportPreview*> out;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<report::ReportPreview*>(t); p && p->isVisible())
            out << p;
    return out;
}

// Walks the list that previews() built beforehand, so closing a window cannot disturb the loop.
void closePreviews()
{
    for (report::ReportPreview* p : previews())
        p->close();
}

// Reads the texts from the prepared report behind the preview, page after page, not from what is
// drawn on screen. Each text ends up on its own line, so a contains() check has to match within a
// single text.
QString previewText(report::ReportPreview* p)
{
    QStringList texts;
    for (const auto& page : p->report().pages)
        texts << page.texts();
    return texts.join(u'\n');
}

// Selects by exact label. QVERIFY2 returns from this helper alone: a missing label marks the test
// as failed, but the caller goes on with the box unchanged.
void choose(QComboBox* box, const QString& text)
{
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
}

} // namespace

// Each test function, and each data row of one, gets its own database and prompter from init();
// cleanup() takes the windows away as well, so no test depends on what an earlier one opened or
// wrote.
class TestProfitabilityWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Collects the messages the windows raise, in order, in place of a dialog. The list grows
    // through a test until clear() is called, so a comparison covers everything said since then.
    std::unique_ptr<test::RecordingPrompter> m_p;

    // Gives null both when no form comes back and when the form is of another class, so a single
    // QVERIFY on the result covers the two cases.
    TFRentabiliteOeuvres* open()
    {
        return qobject_cast<TFRentabiliteOeuvres*>(ShowOrCreateForm(QStringLiteral("TFRentabiliteOeuvres")));
    }

private Q_SLOTS:
    void initTestCase() { RegisterAllSubsystems(); }
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_f->exec(test::ProfitabilityFixtureSql());
        // Gives holder 1 the code that callers() expects in front of the name, as in "A001 -
        // Auteur A".
        m_f->exec(QStringLiteral("UPDATE ad SET codecle = 'A001' WHERE idad = 1"));
        m_p = std::make_unique<test::RecordingPrompter>();
    }
    void cleanup()
    {
        // Windows go first, then the prompter, and the database last, the reverse of init(), so
        // that no form outlives the data it was opened on. Qt Test runs this after a failed test
        // too.
        closePreviews();
        for (QWidget* w : FormHost::current().forms())
            delete w;
        m_p.reset();
        m_f.reset();
    }

    // One window; the scope enables its own choice; the refusals say what is
    // missing and run nothing.
    void opensAndRefuses()
    {
        TFRentabiliteOeuvres* w = open();
        QVERIFY(w);
        // Comparing pointers shows that a second request hands back the window already open.
        QCOMPARE(ShowOrCreateForm(QStringLiteral("TFRentabiliteOeuvres")), w);
        QVERIFY(w->RBtout->isChecked());
        QVERIFY(w->cbEliminerOeuvresAZero->isChecked());
        QVERIFY(!w->ckShowAdDetail->isChecked());
        QVERIFY(!w->CBSocietes->isEnabled() && !w->lcbGroupesOeuvres->isEnabled() && !w->cbTags->isEnabled());
        w->RBTags->setChecked(true);
        QVERIFY(w->cbTags->isEnabled() && !w->CBSocietes->isEnabled());
        test::Screenshot(w->window(), QStringLiteral("TFRentabiliteOeuvres"));

        // No folder and no tag are set here, yet the folder is the only thing asked for: the
        // export checks its destination before the scope.
        w->BExportXLS->click();
        w->BitBtn2->click(); // a tag scope without a tag
        w->RBSoc->setChecked(true);
        w->BitBtn2->click();
        QCOMPARE(m_p->messages, QStringList({"Vous devez choisir un dossier de destination.",
                                             "Vous devez choisir un tag", "Vous devez choisir une société"}));
        QVERIFY(previews().isEmpty());
        // A refusal has to come before the calculation, which would leave its rows in zdroits.
        QCOMPARE(m_f->scalar(QStringLiteral("SELECT count(*) FROM zdroits")), QString("0"));
    }

    // The whole history into a workbook named after the scope and dates;
    // the quarter of the tagged groups as a report with its group totals and
    // the holders' detail; a choice without any work says so.
    void exportsAndPreviews()
    {
        TFRentabiliteOeuvres* w = open();
        QTemporaryDir dir;
        w->EPath->setText(dir.path());
        w->BExportXLS->click();
        // With no dates entered, the period in the name runs from 0100-01-01 to 9999-12-31,
        // written without separators. The two spaces after ALL belong to the name.
        const QString file = dir.filePath(QStringLiteral("Calcul de rentabilité - ALL  - 01000101 à 99991231.xls"));
        QCOMPARE(w->lastFile(), file);
        QCOMPARE(m_p->messages, QStringList({"Calcul de rentabilité / Export effectué : " + file}));
        auto book = spreadsheet::WorkbookReader::open(file);
        QCOMPARE(book->sheet(0).cell(0, 0).string, QString("Tous les catalogues - Toutes répartitions"));
        // W001 carries the line of December 2023 as well: 999 more
        QCOMPARE(book->sheet(0).cell(4, 1).string, QString("W001"));
        // 1162.33 is 163.33 plus the 999 of the December line, which the unlimited period lets in.
        QCOMPARE(book->sheet(0).cell(4, 8).number, 1162.33);
        QCOMPARE(book->sheet(0).lastRow(), 7);
        // Drops the export message so that the emptiness check below speaks for the preview alone.
        m_p->clear();

        w->RBTags->setChecked(true);
        choose(w->cbTags, QStringLiteral("Top"));
        w->ckShowAdDetail->setChecked(true);
        // The first quarter of 2024 leaves out the line of December 2023 that the export counted.
        w->frmUtilPeriodSelector1->EDateMin->setDate(QDate(2024, 1, 1));
        w->frmUtilPeriodSelector1->EDateMax->setDate(QDate(2024, 3, 31));
        w->BitBtn2->click();
        // Checked before the number of previews, so that a refusal shows its own text in the
        // failure output.
        QVERIFY2(m_p->messages.isEmpty(), qPrintable(m_p->messages.join(u'\n')));
        QCOMPARE(previews().size(), 1);
        const QString text = previewText(previews().first());
        for (const char* expected :
             {"CALCUL DE RENTABILITÉ NETTE", "Pour les groupes taggés avec Top - Période : 2024-01-01 à 2024-03-31",
              "Groupe Catalogue A", "Total Catalogue A", "Auteur A", "Contrat E", "302,88"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        test::Screenshot(previews().first(), QStringLiteral("TFRentabiliteOeuvres-preview"));
        // the whole page, as it prints
        QVERIFY(previews().first()->pageImage().save(QStringLiteral("screenshots/TFRentabiliteOeuvres-page.png")));
        // Needed for the last step, which expects no preview at all.
        closePreviews();

        w->RBSoc->setChecked(true);
        choose(w->CBSocietes, QStringLiteral("Zel Films"));
        w->frmUtilPeriodSelector1->EDateMin->setDate(QDate(2023, 1, 1));
        w->frmUtilPeriodSelector1->EDateMax->setDate(QDate(2023, 3, 31));
        // The folder is still set from the first export, so the run gets past that check and stops
        // at the empty selection.
        w->BExportXLS->click();
        QCOMPARE(m_p->messages, QStringList({"Aucune oeuvre n'a de droits sur cette période pour ce choix."}));
        QVERIFY(previews().isEmpty());
        // Still the one workbook of the first export: a choice without works writes no file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }

    // The printed report follows the interface language: its title, column
    // headers, subtitle, group lines and footer, and French again after the
    // switch back.
    void printsInTheInterfaceLanguage_data()
    {
        // Each row takes the other language's list as its absent texts, so a page translated only
        // in part fails. Texts that look alike stay distinct: "Groupe Catalogue A" does not
        // contain "Group Catalogue A".
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QStringList>("absent");
        const QStringList french{"CALCUL DE RENTABILITÉ NETTE",
                                 "Pour les groupes taggés avec Top - Période : 2024-01-01 à",
                                 "Collecté",
                                 "Reversé",
                                 "Groupe Catalogue A",
                                 "Imprimé le"};
        const QStringList english{"NET PROFITABILITY CALCULATION",
                                  "For the groups tagged with Top - Period: 2024-01-01 to",
                                  "Collected",
                                  "Paid out",
                                  "Group Catalogue A",
                                  "Printed on"};
        // English comes first so that the French row runs after a switch. The translations are one
        // shared instance, which cleanup() does not reset.
        QTest::newRow("English") << "en" << english << french;
        QTest::newRow("French again") << "fr" << french << english;
    }
    void printsInTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, found);
        QFETCH(QStringList, absent);
        i18n::Translations& t = i18n::Translations::instance();
        QVERIFY(t.loadFile(QStringLiteral("en"), QStringLiteral(VESK_ENGLISH_TEXTS)) > 0);
        // Set before the window opens, so that the window and the report are both made in this
        // language.
        t.setLanguage(language);
        TFRentabiliteOeuvres* w = open();
        w->RBTags->setChecked(true);
        choose(w->cbTags, QStringLiteral("Top"));
        w->frmUtilPeriodSelector1->EDateMin->setDate(QDate(2024, 1, 1));
        w->frmUtilPeriodSelector1->EDateMax->setDate(QDate(2024, 3, 31));
        w->BitBtn2->click();
        // Switched back before the first check that could return early, otherwise a failure would
        // leave English to the tests that follow. The PDF is written after this, so the report
        // must keep the texts it got at the click.
        t.setLanguage(QStringLiteral("fr"));
        QVERIFY2(m_p->messages.isEmpty(), qPrintable(m_p->messages.join(u'\n')));
        QCOMPARE(previews().size(), 1);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("profitability.pdf"));
        report::writePdf(previews().first()->report(), pdf);
        const QString page = test::PdfPages(pdf).join(u'\n');
        for (const QString& text : found)
            QVERIFY2(page.contains(text), qPrintable(text + QStringLiteral(" missing in\n") + page));
        for (const QString& text : absent)
            QVERIFY2(!page.contains(text), qPrintable(text + QStringLiteral(" left in\n") + page));
    }

    // The list of work groups' "Calcul de rentabilité" and the holders
    // list's net profitability reach the registered calculator: a report
    // of the group's or the holder's works, with their subtitles.
    void callers()
    {
        TFListeGroupesOeuvres groups;
        // The list lives on the stack; deleting itself on close would free memory it does not own.
        groups.setAttribute(Qt::WA_DeleteOnClose, false);
        groups.show();
        QVERIFY(groups.aRentabilite->isEnabled());
        QVERIFY(groups.qGroupes.locate({"idgroupe"}, {3}));
        // The view has its own current row, so it is moved to the record just located before the
        // action is triggered.
        groups.vGroupes->setCurrentSourceRow(groups.qGroupes.recNo());
        groups.aRentabilite->trigger();
        QVERIFY2(m_p->messages.isEmpty(), qPrintable(m_p->messages.join(u'\n')));
        QCOMPARE(previews().size(), 1);
        QString text = previewText(previews().first());
        QVERIFY(text.contains(QStringLiteral("Groupe Catalogue A")));
        QVERIFY(text.contains(QStringLiteral("W001")) && text.contains(QStringLiteral("W002")));
        // W003 is outside group 3, which shows that the selected group limits the works.
        QVERIFY(!text.contains(QStringLiteral("W003")));
        closePreviews();

        // as the holders list asks it, for "Auteur A" (share chain of W004)
        QWidget* calculator = CreateForm(TFListeAD::ProfitabilityClass);
        QVERIFY(qobject_cast<TFCalculDeRentabilite*>(calculator));
        // Called by name, so the call returns false if the calculator has no invokable
        // CalculateHolder taking an int. The report is expected as soon as the call returns.
        QVERIFY(QMetaObject::invokeMethod(calculator, "CalculateHolder", Q_ARG(int, 1)));
        QCOMPARE(previews().size(), 1);
        text = previewText(previews().first());
        QVERIFY(text.contains(QStringLiteral("A001 - Auteur A")));
        QVERIFY(text.contains(QStringLiteral("W004")) && !text.contains(QStringLiteral("W001")));
        test::Screenshot(previews().first(), QStringLiteral("TFCalculDeRentabilite-holder"));
        closePreviews();
        // a holder without any work: said, no empty report
        m_f->exec(QStringLiteral("INSERT INTO ad (idad, nom) VALUES (50, 'Sans oeuvre')"));
        QVERIFY(QMetaObject::invokeMethod(calculator, "CalculateHolder", Q_ARG(int, 50)));
        // The list has not been cleared since the start of the test, so this also shows that
        // holder 1 raised no message.
        QCOMPARE(m_p->messages, QStringList({"Aucune oeuvre à analyser : la sélection ne contient aucune oeuvre."}));
        QVERIFY(previews().isEmpty());
        delete calculator;
    }
};

VESK_GUI_TEST_MAIN(TestProfitabilityWindow)
#include "tst_profitability_window.moc"
