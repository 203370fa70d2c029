// The small SACEM report windows opened as the ribbon opens them: the
// carriers show their report while they are made (a failing selection
// shows its error and no report), the list of distributions closes itself,
// the others keep their inputs and show the report at each run.
#include "app/Registration.h"
#include "records/FicheOeuvre.h"
#include "reports/AnalyseCopiePrivee.h"
#include "reports/AnalyseSacemParGroupes.h"
#include "reports/AnalyseSegmentation.h"
#include "reports/DroitsCollectesParCompte.h"
#include "reports/ExtractionsCsdem.h"
#include "reports/ImpressionCatalogues.h"
#include "reports/PrepareOeuFilms.h"
#include "reports/SmallReports.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/frameUtilPeriodSelector.h"

#include "ReportsFixture.h"

#include "platform/grid/DataGrid.h"
#include "platform/i18n/Translations.h"
#include "platform/report/Render.h"
#include "platform/report/ReportPreview.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/PdfText.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

using namespace vesk;

namespace {

// Runs the action; the report previews it opens (modal) are read, the
// first one screenshot, and closed. The texts of each preview's pages.
QList<QStringList> previewsOf(const std::function<void()>& action, const QString& screenshot)
{
    // A modal preview keeps the action from returning, so nothing after the call could read it.
    // The timer still fires in the event loop of the preview, reads it there and closes it, which
    // lets the action go on. An empty result means that no preview opened.
    QList<QStringList> seen;
    QTimer t;
    t.setInterval(10);
    QObject::connect(&t, &QTimer::timeout, [&] {
        // The list of top-level widgets includes hidden ones. The test for visibility keeps a
        // preview that was already closed, but not yet destroyed, from being read a second time at
        // the next tick.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<report::ReportPreview*>(w); p && p->isVisible()) {
                QStringList texts;
                // The texts of all pages go into one list, so shown[0] is the first preview as a
                // whole and not its first page.
                for (const report::PreparedPage& page : p->report().pages)
                    texts << page.texts();
                // Has to come before the texts are added, since an empty list is what marks the
                // first preview, and before the preview is closed. An empty name asks for no
                // image.
                if (seen.isEmpty() && !screenshot.isEmpty())
                    test::Screenshot(p, screenshot);
                seen << texts;
                // Without this the modal loop would not end and the action, and with it the test,
                // would hang.
                p->close();
            }
    });
    // Started before the action, because the action may not return until the timer has closed its
    // preview.
    t.start();
    action();
    t.stop();
    return seen;
}

// Runs the action; the first report preview it opens (modal) is printed to
// `pdf` and closed. The printed text, page after page.
QString printedPreviewOf(const std::function<void()>& action, const QString& pdf)
{
    // Tells a preview that was printed from none at all. Without one, the function returns an
    // empty text and doesn't try to read a file that nobody wrote.
    bool printed = false;
    QTimer t;
    t.setInterval(10);
    QObject::connect(&t, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<report::ReportPreview*>(w); p && p->isVisible()) {
                // Later previews are still closed, so that the action can finish, but they don't
                // overwrite the file of the first.
                if (!printed)
                    report::writePdf(p->report(), pdf);
                printed = true;
                p->close();
            }
    });
    t.start();
    action();
    t.stop();
    return printed ? test::PdfPages(pdf).join(QLatin1Char('\n')) : QString();
}

} // namespace

// Each test opens real windows on a fresh database and drives them through their own controls.
// Messages go to a recorder instead of a dialog, so a test can compare them and isn't stopped by
// one.
class TestSmallReportsWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Installed by address in init() and taken out in cleanup(), so it must outlive every window a
    // test opens. An empty list of messages is how the tests state that nothing went wrong.
    test::RecordingPrompter m_prompts;
    // Shared by the whole run, unlike the database: a file written by one test is still there for
    // the next. Tests that check whether a file exists need names of their own.
    QTemporaryDir m_dir;

    // a report carrier, as the ribbon runs it: made, shown, freed
    static void runCarrier(const char* name)
    {
        // A carrier opens its modal preview while it is being made, so this call returns only once
        // the preview is closed. It has to run inside previewsOf() for that reason.
        QWidget* w = CreateForm(QLatin1String(name));
        // On failure this leaves the helper only, not the test. The caller then finds no preview
        // and fails on its own count.
        QVERIFY(w);
        w->show();
        delete w;
    }
    // Gives null when the window is of another type, so the callers check the result before using
    // it. The window is left to cleanup() and must not be deleted through this pointer while a
    // test still works with it.
    template<typename T> T* open(const char* name) { return qobject_cast<T*>(ShowOrCreateForm(QLatin1String(name))); }

private Q_SLOTS:
    // Runs once, ahead of the first init(), because the tests ask for their windows by name.
    void initTestCase() { RegisterAllSubsystems(); }
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_f->exec(test::ReportsFixtureSql());
        // Leaves one settings row, from which the carriers take their thresholds, as they have no
        // inputs. The 5,00 € in the expected headings of the DRM and ratio reports comes from
        // here.
        m_f->exec(QStringLiteral("DELETE FROM config; INSERT INTO config(drmmini, coeffdepdrm, erreurdepdrm) "
                                 "VALUES (5, 2, 0.5)"));
        // Both folders end with a slash and lie in the temporary folder, so files saved without a
        // full path stay out of the working directory.
        m_f->dm->CurrentFolder = m_dir.path() + QLatin1Char('/');
        m_f->dm->ProgramFolder = m_dir.path() + QLatin1Char('/');
        Prompter::install(&m_prompts);
        m_prompts.clear();
    }
    void cleanup()
    {
        Prompter::install(nullptr);
        // The windows go before the database they were opened on. This also removes those left by
        // a test that stopped halfway at a failed check, so the next one starts without open
        // windows.
        for (QWidget* w : FormHost::current().forms())
            delete w;
        m_f.reset();
    }

    // The texts come from the prepared pages, where each cell is a text of its own. "TITRE" and
    // "COCV" are two entries here, whereas a line read from a PDF has them joined.
    void carriers_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("first"); // the first texts of the report
        QTest::newRow("pure DRM") << "TFImprimeDRMpurs" << QStringList{"RAPPORT DES DRM PURS", "Seuil : 5,00 €"};
        QTest::newRow("DEP/DRM ratio") << "TFImprimeCoeffDEPDRM"
                                       << QStringList{"RAPPORT DES ERREURS SUR COEFICIENT DEP/DRM",
                                                      "Coeficient : 2,00, Drm Minimum : 5,00 €, Marge d'erreur : 0,50"};
        QTest::newRow("works never paid")
            << "TFOeSansSacem"
            << QStringList{"OEUVRES N'AYANT GENERE AUCUN DROIT SACEM", "TITRE", "COCV", "Delta", "4444444444"};
    }
    void carriers()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, first);
        // The name of the window serves for the image as well.
        const auto shown = previewsOf([&] { runCarrier(qPrintable(window)); }, window);
        QCOMPARE(shown.size(), 1);
        // Only as many texts as the row gives are compared, so a row may stop at the heading or go
        // on into the first lines of the report.
        QCOMPARE(shown[0].mid(0, first.size()), first);
        QVERIFY2(m_prompts.messages.isEmpty(), qPrintable(m_prompts.messages.join('\n')));
    }

    void failingCarrierShowsNoReport()
    {
        // The report needs this table, so its selection now fails while the carrier is being made.
        // One message and no preview is the whole expected outcome; an empty report would look
        // like a valid result. The next init() brings the table back.
        m_f->exec(QStringLiteral("DROP TABLE repartdg"));
        const auto shown = previewsOf([] { runCarrier("TFImprimeDRMpurs"); }, {});
        QCOMPARE(shown.size(), 0);
        QCOMPARE(m_prompts.messages.size(), 1);
    }

    void distributionsListClosesItself()
    {
        // Becomes null by itself when the window is destroyed, so it can be tested after the
        // window is gone.
        QPointer<QWidget> w;
        const auto shown = previewsOf([&] { w = ShowOrCreateForm(QStringLiteral("TFListeRepartImport")); },
                                      QStringLiteral("TFListeRepartImport"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].value(0), QStringLiteral("LISTE DES REPARTITIONS IMPORTEES"));
        // Waits with the event loop running, as the window may only be freed there, after the call
        // that opened it has returned.
        QTRY_VERIFY(w.isNull());
    }

    void attributions()
    {
        auto* w = open<TFAttributionsProportionnelles>("TFAttributionsProportionnelles");
        QVERIFY(w);
        QCOMPARE(ShowOrCreateForm(QStringLiteral("TFAttributionsProportionnelles")), w); // one window
        QCOMPARE(w->EDu->value(), 0);
        QCOMPARE(w->EAu->value(), 999);
        test::Screenshot(w, QStringLiteral("TFAttributionsProportionnelles"));
        // Only the lower bound is moved, so the run covers 700 to 999. The single DEP amount of 1
        // in distribution 700 is then what has to appear as 1,00 €.
        w->EDu->setValue(700);
        const auto shown =
            previewsOf([&] { w->bApercu->click(); }, QStringLiteral("TFAttributionsProportionnelles_report"));
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].contains(QStringLiteral("Répartitions 700 à 999")));
        QVERIFY(shown[0].contains(QStringLiteral("1,00 €")));
        // Taken before the click, since w itself can't tell afterwards whether the window still
        // exists.
        QPointer<QWidget> alive(w);
        w->bAnnuler->click();
        QTRY_VERIFY(alive.isNull());
    }

    void cumulSwitchesItsAccountBetweenRuns()
    {
        auto* w = open<TFcumulrepart>("TFcumulrepart");
        QVERIFY(w);
        QVERIFY(w->rbAPayer->isChecked());
        test::Screenshot(w, QStringLiteral("TFcumulrepart"));
        w->EDu->setValue(600);
        w->EAu->setValue(601);
        auto first = previewsOf([&] { w->bVisualiser->click(); }, QStringLiteral("TFcumulrepart_report"));
        // value(0) gives an empty list when no preview opened, so the comparison fails with a
        // readable difference where first[0] would be out of range.
        QCOMPARE(first.value(0).value(0), QStringLiteral("CUMUL DES REPARTITIONS 600 à 601 par AD à payer"));
        QVERIFY(first.value(0).contains(QStringLiteral("Martin Paul")));
        // Changes the account in the window that has just run, so the second report must be built
        // from the new choice and not from what the first run left.
        w->rbOrigine->setChecked(true);
        auto second = previewsOf([&] { w->bVisualiser->click(); }, {});
        QCOMPARE(second.value(0).value(0), QStringLiteral("CUMUL DES REPARTITIONS 600 à 601 par AD d'origine"));
        QVERIFY(second.value(0).contains(QStringLiteral("000000444")));
        // Code 000000444 occurs as a holder of origin but not as a payee, which makes it a sure
        // sign of which account was used.
        QVERIFY(!first.value(0).contains(QStringLiteral("000000444")));
    }

    void advanceRepayments()
    {
        auto* w = open<TFImprimeRembAvance>("TFImprimeRembAvance");
        QVERIFY(w);
        QCOMPARE(w->EDu->value(), 623);
        QCOMPARE(w->EAu->value(), 624);
        test::Screenshot(w, QStringLiteral("TFImprimeRembAvance"));
        // The upper bound stays at its default of 624, so the run covers 600 to 624 and reaches
        // the lines of the fixture.
        w->EDu->setValue(600);
        const auto shown = previewsOf([&] { w->bApercu->click(); }, QStringLiteral("TFImprimeRembAvance_report"));
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].contains(QStringLiteral("000000999 Editions Loin")));
    }

    void incomePerWork()
    {
        auto* w = open<TFRecetteOeuPeriode>("TFRecetteOeuPeriode");
        QVERIFY(w);
        // the group is chosen, its list shows the first group
        QVERIFY(w->rbGroupe->isChecked());
        QVERIFY(w->cbGroupe->isEnabled());
        QVERIFY(!w->cbSociete->isEnabled());
        QCOMPARE(w->cbGroupe->currentText(), QStringLiteral("Groupe A"));
        test::Screenshot(w, QStringLiteral("TFRecetteOeuPeriode"));

        // The second group holds Alpha but not Bravo, while the first holds both. The absence of
        // Bravo below proves that the new choice was used.
        w->cbGroupe->setCurrentIndex(1);
        auto shown = previewsOf([&] { w->bVisualiser->click(); }, QStringLiteral("TFRecetteOeuPeriode_report"));
        QCOMPARE(shown.value(0).mid(0, 2), (QStringList{"RECETTES PAR OEUVRE ET PAR PERIODE", "Groupe d'or"}));
        QVERIFY(!shown.value(0).contains(QStringLiteral("Bravo")));

        // a company before any is picked: the first in name order
        w->rbSociete->setChecked(true);
        QVERIFY(w->cbSociete->isEnabled());
        QVERIFY(!w->cbGroupe->isEnabled());
        // The company list is left untouched here, so the run depends on what the window itself
        // selects. Charlie belongs to that company and to neither of the two groups.
        shown = previewsOf([&] { w->bVisualiser->click(); }, {});
        QCOMPARE(shown.value(0).value(1), QStringLiteral("Alpha Editions"));
        QVERIFY(shown.value(0).contains(QStringLiteral("Charlie")));

        // all works: the cover page has no name
        w->rbToutes->setChecked(true);
        QVERIFY(!w->cbSociete->isEnabled());
        shown = previewsOf([&] { w->bVisualiser->click(); }, {});
        // Without a name the note follows the title directly, so the cover must not leave an empty
        // text in its place.
        QCOMPARE(shown.value(0).value(1), QStringLiteral("NOTA"));
        QVERIFY(shown.value(0).contains(QStringLiteral("Delta")));
        // Echo has no chain of shares and stays out even when no company or group narrows the
        // selection.
        QVERIFY(!shown.value(0).contains(QStringLiteral("Echo")));
        QVERIFY(m_prompts.messages.isEmpty());
    }

    // Each small report prints its fixed texts (titles, column headers,
    // totals, footers) in the interface language, and in French again
    // after the switch back.
    void printsInTheInterfaceLanguage_data()
    {
        // Each text must be found in its own language and be absent in the other. A word that is
        // the same in both, such as DEP, can't be used in either list.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("french");
        QTest::addColumn<QStringList>("english");
        QTest::newRow("pure DRM") << "TFImprimeDRMpurs"
                                  << QStringList{"RAPPORT DES DRM PURS", "Seuil :", "Montant DRM", "Imprimé le"}
                                  << QStringList{"PURE DRM REPORT", "Threshold:", "DRM amount", "Printed on"};
        QTest::newRow("DEP/DRM ratio") << "TFImprimeCoeffDEPDRM"
                                       << QStringList{"RAPPORT DES ERREURS SUR COEFICIENT DEP/DRM", "Marge d'erreur",
                                                      "AD origine", "sur"}
                                       << QStringList{"REPORT OF DEP/DRM RATIO ERRORS", "Error margin",
                                                      "Original rights holder", "of"};
        QTest::newRow("works never paid")
            << "TFOeSansSacem"
            << QStringList{"OEUVRES N'AYANT GENERE AUCUN DROIT SACEM", "TITRE", "Nombre d'oeuvres sans droits SACEM: 2"}
            << QStringList{"WORKS THAT NEVER GENERATED SACEM ROYALTIES", "TITLE",
                           "Number of works without SACEM royalties: 2"};
        QTest::newRow("imported distributions")
            << "TFListeRepartImport"
            << QStringList{"LISTE DES REPARTITIONS IMPORTEES", "Date répartition", "Total lignes:", "Imprimée le"}
            << QStringList{"LIST OF IMPORTED DISTRIBUTIONS", "Distribution date", "Total lines:", "Printed on"};
        // The bounds 0 and 999 are the defaults of the window, which the run below leaves alone.
        // Changing those defaults changes these two texts as well.
        QTest::newRow("proportional attributions")
            << "TFAttributionsProportionnelles"
            << QStringList{"DETAIL DES ATTRIBUTIONS PROPORTIONNELLES", "Répartitions 0 à 999", "Editeur", "TOTAUX"}
            << QStringList{"DETAIL OF PROPORTIONAL ATTRIBUTIONS", "Distributions 0 to 999", "Publisher", "TOTALS"};
        QTest::newRow("distribution totals") << "TFcumulrepart"
                                             << QStringList{"CUMUL DES REPARTITIONS 600 à 601 par AD à payer",
                                                            "Total répart. 600", "Total général", "Imprimé le"}
                                             << QStringList{"DISTRIBUTION TOTALS 600 to 601 by rights holder to pay",
                                                            "Total distr. 600", "Grand total", "Printed on"};
        QTest::newRow("advance repayments")
            << "TFImprimeRembAvance"
            << QStringList{"Liste des remboursements d'avances", "Remboursements droits phono", "Ayant droit d'origine"}
            << QStringList{"List of advance repayments", "Repayments of phono royalties", "Original rights holder"};
        QTest::newRow("income per work") << "TFRecetteOeuPeriode"
                                         << QStringList{"RECETTES PAR OEUVRE ET PAR PERIODE", "NOTA",
                                                        "Les quantités indiquées", "Quantité", "Droits directs"}
                                         << QStringList{"INCOME PER WORK AND PER PERIOD", "NOTE",
                                                        "The quantities shown", "Quantity", "Direct rights"};
    }
    void printsInTheInterfaceLanguage()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, french);
        QFETCH(QStringList, english);
        i18n::Translations& t = i18n::Translations::instance();
        // Loading makes the English texts available and doesn't switch to them; setLanguage() does
        // that below. A file without a single text stops the test here, before the prints could
        // fail one by one.
        QVERIFY(t.loadFile(QStringLiteral("en"), QStringLiteral(VESK_ENGLISH_TEXTS)) > 0);
        // the window runs its report as a user would
        auto run = [&] {
            // The carriers and the list of distributions print from within this call, so they need
            // no branch below. The other windows wait for their button.
            QWidget* w = ShowOrCreateForm(window);
            if (auto* c = qobject_cast<TFcumulrepart*>(w)) {
                c->EDu->setValue(600);
                c->EAu->setValue(601);
                c->bVisualiser->click();
            } else if (auto* a = qobject_cast<TFAttributionsProportionnelles*>(w)) {
                a->bApercu->click();
            } else if (auto* r = qobject_cast<TFImprimeRembAvance*>(w)) {
                r->EDu->setValue(600);
                r->bApercu->click();
            } else if (auto* i = qobject_cast<TFRecetteOeuPeriode*>(w)) {
                i->rbToutes->setChecked(true);
                i->bVisualiser->click();
            }
            // Frees the window before the next language, so that it is built again with the new
            // texts and not just shown again.
            for (QWidget* f : FormHost::current().forms())
                delete f;
        };
        // "sur" and "of" are whole words of the page footer: look for words
        auto has = [](const QString& page, const QString& text) {
            // Accepts the text only between non-word characters or at an end of the page, so "of"
            // doesn't match inside "off". The escaping keeps any character of the text with a
            // meaning in patterns literal.
            return QRegularExpression(QStringLiteral("(^|\\W)") + QRegularExpression::escape(text)
                                      + QStringLiteral("($|\\W)"))
                .match(page)
                .hasMatch();
        };
        // English comes first, so the French pass also proves that the switch back leaves nothing
        // of the English behind.
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("fr")}) {
            t.setLanguage(language);
            const QString page = printedPreviewOf(run, m_dir.filePath(window + language + QStringLiteral(".pdf")));
            // The translations are shared by the whole program. French is restored before the
            // first check, because a failing check leaves the function at once and would keep
            // English on for the tests that follow.
            t.setLanguage(QStringLiteral("fr"));
            // Needed before the search for leftovers: on an empty page every text is absent, and
            // that half of the test would pass without a report.
            QVERIFY2(!page.isEmpty(), qPrintable(window + QStringLiteral(" printed nothing")));
            const QStringList& found = language == QLatin1String("en") ? english : french;
            const QStringList& absent = language == QLatin1String("en") ? french : english;
            for (const QString& text : found)
                QVERIFY2(has(page, text),
                         qPrintable(language + QStringLiteral(": ") + text + QStringLiteral(" missing in\n") + page));
            for (const QString& text : absent)
                QVERIFY2(!has(page, text),
                         qPrintable(language + QStringLiteral(": ") + text + QStringLiteral(" left in\n") + page));
        }
        QVERIFY2(m_prompts.messages.isEmpty(), qPrintable(m_prompts.messages.join('\n')));
    }

    void payeeAccounts()
    {
        auto* w = open<TFDroitsCollectesParCompte>("TFDroitsCollectesParCompte");
        QVERIFY(w);
        // the company is chosen, its list on the first company; the heading
        // waits for its choice of rights
        QVERIFY(w->rbSociete->isChecked());
        QCOMPARE(w->cbSociete->currentText(), QStringLiteral("Alpha Editions"));
        QVERIFY(w->cbSociete->isEnabled());
        QVERIFY(!w->cbGroupe->isEnabled());
        QVERIFY(!w->cbRubrique->isEnabled());
        // Nothing is selected at the start, which differs from the first entry being selected.
        QCOMPARE(w->cbRectificatifs->currentIndex(), -1);
        QVERIFY(w->rbPeriodeReelle->isChecked());
        QCOMPARE(w->cbTypesDroits->count(), 8);
        test::Screenshot(w, QStringLiteral("TFDroitsCollectesParCompte"));

        // The values of the enum serve as positions in the list, so the order of the entries and
        // of the enum must stay the same.
        w->cbTypesDroits->setCurrentIndex(PayeeAccountOptions::Heading);
        QVERIFY(w->cbRubrique->isEnabled());
        // The click isn't wrapped in previewsOf(), as the missing heading must stop the run before
        // any preview. The message is the only thing expected.
        w->bVisualiser->click();
        QCOMPARE(m_prompts.messages, QStringList{"Vous devez choisir une rubrique"});
        m_prompts.clear();

        w->cbTypesDroits->setCurrentIndex(PayeeAccountOptions::AllSacem);
        // Leaving the choice of a heading switches its list off again, so the empty heading no
        // longer blocks the run.
        QVERIFY(!w->cbRubrique->isEnabled());
        w->ERepartDe->setValue(600);
        w->ERepartA->setValue(700);
        auto shown = previewsOf([&] { w->bVisualiser->click(); }, QStringLiteral("TFDroitsCollectesParCompte_report"));
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].contains(
            QStringLiteral("Tous droits Sacem - Provenance : Société Alpha Editions - Répart. (réelle) 600 à 700")));
        QVERIFY(shown[0].contains(QStringLiteral("Total : 36,99 €")));

        // a workbook without a typed name goes to the current folder
        w->rbToutes->setChecked(true);
        w->rbExcel->setChecked(true);
        // The name field is still empty, so the window makes up the file name itself from the
        // range and the kind of rights, and reports the full path in its message.
        w->bVisualiser->click();
        const QString file = m_dir.path() + QStringLiteral("/DGPC- 600-700 - Tous droits Sacem.xls");
        QCOMPARE(m_prompts.messages, QStringList{"Fichier " + file + " créé"});
        QVERIFY(QFile::exists(file));
        m_prompts.clear();

        // a failing query writes nothing and says nothing was made
        m_f->exec(QStringLiteral("ALTER TABLE repartphono RENAME TO repartphono_away"));
        // Typed without an ending; the last check looks for the name with .xls, the ending of the
        // workbook made above.
        w->EFichier->setText(m_dir.filePath(QStringLiteral("failed")));
        w->bVisualiser->click();
        QCOMPARE(m_prompts.messages.size(), 1);
        // One message is expected in both cases, so its text has to tell the error from the
        // announcement of a finished file.
        QVERIFY(!m_prompts.messages[0].contains(QStringLiteral("créé")));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("failed.xls"))));
    }

    void incomeByGroups()
    {
        auto* w = open<TFAnalyseSacemParGroupes>("TFAnalyseSacemParGroupes");
        QVERIFY(w);
        QCOMPARE(w->pages->currentIndex(), 0);
        QCOMPARE(w->cbTag->count(), 2); // blank, then the tags of groups only
        QCOMPARE(w->cbTag->itemText(1), QStringLiteral("Suivi"));
        test::Screenshot(w, QStringLiteral("TFAnalyseSacemParGroupes"));

        // no type ticked: nothing to compute
        for (QCheckBox* c : {w->cbDEP, w->cbDRM, w->cbPHONO})
            c->setChecked(false);
        // Each box is tried from the state with none ticked, and a single one is enough to allow
        // the run. The other two are ticked again afterwards because the amounts below need all
        // three kinds.
        QVERIFY(!w->bCalculer->isEnabled());
        w->cbDRM->setChecked(true);
        QVERIFY(w->bCalculer->isEnabled());
        w->cbDEP->setChecked(true);
        w->cbPHONO->setChecked(true);

        // Backspace clears the group
        w->cbGroupe->setCurrentIndex(2);
        // Position 0 is the blank entry, so clearing the group selects that entry and doesn't
        // leave the list without a selection.
        QTest::keyClick(w->cbGroupe, Qt::Key_Backspace);
        QCOMPARE(w->cbGroupe->currentIndex(), 0);

        // a range without lines says so and keeps the criteria
        w->ERepartDe->setValue(800);
        w->ERepartA->setValue(900);
        w->bCalculer->click();
        QCOMPARE(m_prompts.messages, QStringList{"Aucune ligne de droits dans ces répartitions"});
        // Page 0 holds the criteria and page 1 the results. Staying on the first lets the user
        // correct the range at once.
        QCOMPARE(w->pages->currentIndex(), 0);
        m_prompts.clear();

        w->ERepartDe->setValue(600);
        w->ERepartA->setValue(601);
        w->bCalculer->click();
        QVERIFY2(m_prompts.messages.isEmpty(), qPrintable(m_prompts.messages.join('\n')));
        QCOMPARE(w->pages->currentIndex(), 1);
        // One row for each pair of group and work: Alpha and Bravo in Groupe A, and Alpha again in
        // Groupe d'or.
        QCOMPARE(w->grid->rowCount(), 3);
        // A work that belongs to two groups counts once in each, so the footer isn't a sum over
        // distinct works: 50 + 30 for Groupe A and 50 for Groupe d'or make 130.
        QCOMPARE(w->grid->footerValue(QStringLiteral("r600paye")).toDouble(), 130.0);
        QCOMPARE(w->grid->footerValue(QStringLiteral("a2008gen")).toDouble(), 155.0);
        // The fixed columns come first, then those of the distributions, with the paid amount
        // before the generated one. The columns are built from the range, so their names hold the
        // distribution or the year.
        QCOMPARE(w->grid->visibleFields().mid(0, 6),
                 (QStringList{"nom", "titrelong", "idoeu", "aggname", "r600paye", "r600gen"}));

        // the years in red, the distributions as secondary values, the rest
        // as the grid draws it
        const auto cell = [&](int row, const char* field, int role) {
            // Asks the model for the colour as the view does when it paints, so the styles are
            // checked without reading pixels.
            return w->grid->gridModel()->index(row, w->grid->columnOfField(QLatin1String(field))).data(role);
        };
        const CellStyle* red = FixedStyle(QStringLiteral("cxs_red"));
        const CellStyle* secondary = FixedStyle(QStringLiteral("cxs_notimportant"));
        // Both styles are dereferenced below, so they must exist first.
        QVERIFY(red && secondary);
        for (int row : {0, 2}) {
            for (const char* f : {"a2007paye", "a2007gen", "a2008gen"})
                QCOMPARE(cell(row, f, Qt::ForegroundRole).value<QColor>(), red->text);
            for (const char* f : {"r600paye", "r600gen", "r601gen"}) {
                QCOMPARE(cell(row, f, Qt::ForegroundRole).value<QColor>(), secondary->text);
                QCOMPARE(cell(row, f, Qt::BackgroundRole).value<QColor>(), secondary->background);
            }
            for (const char* f : {"nom", "titrelong", "idoeu", "aggname"}) {
                // An invalid value means that the model gives no colour and leaves the choice to
                // the grid. A colour equal to the default would not be the same thing.
                QVERIFY(!cell(row, f, Qt::ForegroundRole).isValid());
                QVERIFY(!cell(row, f, Qt::BackgroundRole).isValid());
            }
        }

        // a double click opens the sheet of that row's work (the second row:
        // Bravo), through the program's record openers
        QTreeView* view = w->grid->view();
        const QRect second =
            view->visualRect(view->model()->index(1, w->grid->columnOfField(QStringLiteral("titrelong"))));
        // Mouse events of a scrolling view go to its viewport, and the rectangle of the cell is in
        // the coordinates of that viewport. This runs before the grouping below, while the second
        // row is still Bravo.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second.center());
        TFFicheOeuvre* workSheet = nullptr;
        for (QWidget* f : FormHost::current().forms())
            if (auto* s = qobject_cast<TFFicheOeuvre*>(f))
                workSheet = s;
        // If no sheet was opened, the recorded messages are shown, as they may hold the reason.
        QVERIFY2(workSheet, qPrintable(m_prompts.messages.join('\n')));
        QCOMPARE(workSheet->idoeu(), 2);
        delete workSheet;

        // grouped by group, each group sums its works
        w->grid->setGroupField(QStringLiteral("nom"));
        QCOMPARE(w->grid->groupCount(), 2);
        QCOMPARE(w->grid->groupKey(0).toString(), QStringLiteral("Groupe A"));
        // Groupe A adds Alpha's 50 and Bravo's 30. The 50 of the other group completes the footer
        // value of 130 checked above.
        QCOMPARE(w->grid->groupSummaryValue(0, QStringLiteral("r600paye")).toDouble(), 80.0);
        QCOMPARE(w->grid->groupSummaryValue(1, QStringLiteral("r600gen")).toDouble(), 105.0);
        test::Screenshot(w, QStringLiteral("TFAnalyseSacemParGroupes_results"));

        // years and generated amounts only
        w->rbAnnees->setChecked(true);
        w->rbGeneres->setChecked(true);
        // The two choices act together: the columns of the distributions and those of the paid
        // amounts both go, and the fixed columns stay.
        QCOMPARE(w->grid->visibleFields(),
                 (QStringList{"nom", "titrelong", "idoeu", "aggname", "a2007gen", "a2008gen"}));

        // the export takes what the grid shows, every row
        const QString file = m_dir.filePath(QStringLiteral("groupes.xls"));
        w->ExportTo(file);
        auto reader = spreadsheet::WorkbookReader::open(file);
        const spreadsheet::Sheet& sheet = reader->sheet(0);
        // The first row of the sheet holds the field names. The empty cell at column 6 shows that
        // hidden columns are not written.
        QCOMPARE(sheet.cell(0, 4).text(), QStringLiteral("a2007gen"));
        QCOMPARE(sheet.cell(0, 5).text(), QStringLiteral("a2008gen"));
        QVERIFY(sheet.cell(0, 6).isEmpty());
        // The heading is row 0, so the last row is 3. The grid is still grouped at this point, and
        // the groups must add no rows of their own.
        QCOMPARE(sheet.lastDataRow(), 3);
        QCOMPARE(sheet.cell(1, 0).text(), QStringLiteral("Groupe A"));
        QCOMPARE(sheet.cell(1, 3).text(), QStringLiteral("Dupont Jean, Martin Paul"));
        // Alpha's generated amount of 2007. Distribution 600 is the only one of that year in the
        // range, so it equals the 105 seen for r600gen.
        QCOMPARE(sheet.cell(1, 4).number, 105.0);
        // Bravo's generated amount of 2008, all of it from distribution 601: 5 of DEP and 10 of
        // DRM.
        QCOMPARE(sheet.cell(2, 5).number, 15.0);

        // one group chosen: its rows only
        w->pages->setCurrentIndex(0);
        // The entry is looked up by its text, so the test doesn't depend on its place in the list.
        w->cbGroupe->setCurrentIndex(w->cbGroupe->findText(QStringLiteral("Groupe d'or")));
        w->bCalculer->click();
        QCOMPARE(w->grid->rowCount(), 1);
    }

    void extracts()
    {
        // Ties one holder code to each of two works, which gives the extracts by publisher two
        // holders to write.
        m_f->exec(QStringLiteral("INSERT INTO oad(codecle, cocv) VALUES ('DUP', '1111111111'), ('MAR', '2222222222')"));
        auto* w = open<TFExtractionsCsdem>("TFExtractionsCsdem");
        QVERIFY(w);
        test::Screenshot(w, QStringLiteral("TFExtractionsCsdem"));
        const QString folder = m_dir.path() + QStringLiteral("/ExportsCSDEM/");
        w->bListeComplete->click();
        // The message for the complete list is the path of the workbook alone. It shows that the
        // extracts go to a folder of their own below the current one.
        QCOMPARE(m_prompts.messages, QStringList{folder + "ListeComplete.xls"});
        m_prompts.clear();
        w->bListeParEditeur->click();
        QCOMPARE(m_prompts.messages, QStringList{"Extractions terminées."});
        // One workbook for each holder, named after the holder and not after the code.
        QVERIFY(QFile::exists(folder + "Dupont Jean.xls"));
        QVERIFY(QFile::exists(folder + "Martin Paul.xls"));
    }

    void cataloguePrinting()
    {
        auto* w = open<TFImpressionCatalogues>("TFImpressionCatalogues");
        QVERIFY(w);
        QVERIFY(w->rbToutes->isChecked());
        QVERIFY(w->rbTriTitre->isChecked());
        QVERIFY(!w->cbSociete->isEnabled());
        QVERIFY(!w->ENomAD->isEnabled());
        QVERIFY(w->cbGrouperParAD->isEnabled());
        test::Screenshot(w, QStringLiteral("TFImpressionCatalogues"));

        // a holder's works: grouped by holder, and the choice cannot be undone
        w->rbAyantDroit->setChecked(true);
        QVERIFY(w->ENomAD->isEnabled());
        QVERIFY(w->cbGrouperParAD->isChecked());
        QVERIFY(!w->cbGrouperParAD->isEnabled());
        // Typed in small letters and incomplete on purpose: the search must ignore case and accept
        // a part of the name to find Martin Paul.
        w->ENomAD->setText(QStringLiteral("mar"));
        auto shown = previewsOf([&] { w->bVisualiser->click(); }, QStringLiteral("TFImpressionCatalogues_report"));
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].contains(QStringLiteral("Catalogue de Martin Paul (MAR)")));
        // Running the report also puts the text of its query on the clipboard. ILIKE, the match
        // without regard to case, shows that this is the query for the typed name.
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("ILIKE")));

        // without holders, their choices are off and no holder line prints
        w->rbToutes->setChecked(true);
        QVERIFY(w->cbGrouperParAD->isEnabled());
        w->cbGrouperParAD->setChecked(false);
        w->cbVoirAD->setChecked(false);
        // The choice between kinds of holders has a meaning only while holders are grouped or
        // shown, so it must be off once both boxes are cleared.
        QVERIFY(!w->rbEditeurs->isEnabled());
        shown = previewsOf([&] { w->bVisualiser->click(); }, {});
        // The label and a known name are both checked, since either could be left behind without
        // the other. Echo must still be listed: dropping the holders must not drop the works.
        QVERIFY(!shown.value(0).contains(QStringLiteral("Nom de l'ayant droit")));
        QVERIFY(shown.value(0).contains(QStringLiteral("Echo")));
        QVERIFY(!shown.value(0).contains(QStringLiteral("Dupont Jean")));
    }

    void incomeByPeriodAndOrigin()
    {
        // Gives every line of rights the same day of payment, so the period chosen below takes
        // them all and only the group can leave a work out.
        m_f->exec(QStringLiteral("UPDATE rights SET date_paid = '2024-03-01'"));
        auto* w = open<TFAnalyseSegmentation>("TFAnalyseSegmentation");
        QVERIFY(w);
        QCOMPARE(w->cbGroupe->currentText(), QString()); // every work
        w->periode->EDateMin->setDate(QDate(2024, 1, 1));
        w->periode->EDateMax->setDate(QDate(2024, 12, 31));
        test::Screenshot(w, QStringLiteral("TFAnalyseSegmentation"));
        auto shown = previewsOf([&] { w->bCalculer->click(); }, QStringLiteral("TFAnalyseSegmentation_report"));
        QCOMPARE(shown.size(), 1);
        // Delta has rights from other payers only and belongs to neither group, so it shows up
        // when every work is taken and must vanish once a group is chosen.
        QVERIFY(shown[0].contains(QStringLiteral("4444444444 Delta")));
        w->cbGroupe->setCurrentIndex(w->cbGroupe->findText(QStringLiteral("Groupe d'or")));
        shown = previewsOf([&] { w->bCalculer->click(); }, {});
        // The first word is the fixed label of the heading and the rest is the name of the group,
        // which itself starts with the same word.
        QVERIFY(shown.value(0).contains(QStringLiteral("Groupe Groupe d'or")));
        QVERIFY(!shown.value(0).contains(QStringLiteral("4444444444 Delta")));
    }

    void privateCopy()
    {
        auto* w = open<TFAnalyseCopiePrivee>("TFAnalyseCopiePrivee");
        QVERIFY(w);
        // The bounds are plain text fields here, not number boxes, so anything can be typed into
        // them.
        QCOMPARE(w->EDu->text(), QStringLiteral("0"));
        QCOMPARE(w->EAu->text(), QStringLiteral("999"));
        QVERIFY(w->cbVoirTout->isChecked());
        test::Screenshot(w, QStringLiteral("TFAnalyseCopiePrivee"));
        // a bound typed as letters counts as 0: nothing lies in 0 to 0
        w->EAu->setText(QStringLiteral("abc"));
        // The report still opens with nothing to list, and no message about the bound is expected
        // to take its place.
        auto shown = previewsOf([&] { w->bAnalyser->click(); }, {});
        QCOMPARE(shown.size(), 1);
        QVERIFY(!shown[0].contains(QStringLiteral("Répartition 600")));
        // distribution 600 has radio headings and no copy in 601
        w->EAu->setText(QStringLiteral("999"));
        // The box is cleared to narrow the report to what needs attention. Distribution 600 must
        // survive that, marked as lacking its copy.
        w->cbVoirTout->setChecked(false);
        shown = previewsOf([&] { w->bAnalyser->click(); }, QStringLiteral("TFAnalyseCopiePrivee_report"));
        QVERIFY(shown.value(0).contains(QStringLiteral("Répartition 600")));
        QVERIFY(shown.value(0).contains(QStringLiteral("Manque")));
    }

    void worksInFilms()
    {
        auto* w = open<TFPrepareOeuFilms>("TFPrepareOeuFilms");
        QVERIFY(w);
        QCOMPARE(w->cbGroupe->currentText(), QStringLiteral("Groupe A")); // the first in name order
        QCOMPARE(w->EAu->value(), 999);
        QVERIFY(w->cbDetailFilms->isChecked());
        test::Screenshot(w, QStringLiteral("TFPrepareOeuFilms"));
        const auto shown = previewsOf([&] { w->bDemarrer->click(); }, QStringLiteral("TFPrepareOeuFilms_report"));
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].contains(QStringLiteral("Groupe A")));
        // Echo has no rights and is left out of the income per work. Its presence here shows that
        // this report doesn't depend on a work having earned anything.
        QVERIFY(shown[0].contains(QStringLiteral("Echo")));
    }
};

VESK_GUI_TEST_MAIN(TestSmallReportsWindows)
#include "tst_smallreports_windows.moc"
