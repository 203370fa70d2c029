// The windows of films, opened as the ribbon opens them: films made from
// the imported lines, a work group per film, the record, the printed list
// filtered by marker and the check of a film with its two reports, read
// back from PDF.
#include "app/Registration.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/Translations.h"
#include "platform/report/Render.h"
#include "reports/FicheFilm.h"
#include "reports/ImprimeListeFilms.h"
#include "reports/ListeFilms.h"
#include "reports/VerifFilm.h"
#include "shell/FormHost.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/FrenchCaptions.h"
#include "testsupport/PdfText.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace vesk;

// Drives the film windows through their own actions against a database made anew for each test,
// then checks the outcome in the forms, in SQL and in the text of PDFs. init builds the database
// fixture and the prompter that records messages. Each test loads the same lines with fixture,
// opens the film list by name and creates the films before going further. Other windows open when
// an action of the list is triggered and are picked up with find. cleanup puts the language back
// to French and deletes the forms before the database goes.
class TestFilmWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    std::unique_ptr<test::RecordingPrompter> m_p;
    QTemporaryDir m_dir;

    // Returns the first open form of type T, or null when there is none, so callers check it
    // before use. Triggering an action returns no window; this is how a test gets hold of the one
    // it opened.
    template<typename T> T* find()
    {
        for (QWidget* w : FormHost::current().forms())
            if (auto* t = qobject_cast<T*>(w))
                return t;
        return nullptr;
    }
    QString scalar(const QString& sql) { return m_f->scalar(sql); }
    // Writes the report to a PDF in the temporary folder and returns its text, pages joined by a
    // line break. Tests that print twice pass two names, so each report has its own file.
    QString pdf(const report::PreparedReport& r, const QString& name)
    {
        const QString file = m_dir.filePath(name + ".pdf");
        report::writePdf(r, file);
        return test::PdfPages(file).join('\n');
    }

    // F1 has three lines, two on W1 (shares 33.33 and 50) and one on W2; F2 has a single line on
    // W2. The title "Film %1" holds a placeholder of QString::arg, and the texts expected below
    // want it unreplaced.
    void fixture()
    {
        m_f->exec("INSERT INTO oeu (idoeu, cocv, titrelong) VALUES (1, 'W1', 'Thème principal'), "
                  "(2, 'W2', 'Générique');"
                  "INSERT INTO rights (idoeu, sacem_codefilm, sacem_titrefilm, sacem_indicatifordre, "
                  "  sacem_repartorigine, sacem_coderubrique, amountpaid, sharecollected, sacem_adapayer, "
                  "  sacem_adorigine, sacem_nomadorigine) VALUES "
                  "(1, 'F1', 'Film %1', '20', 700, '0600', 10, 33.33, 'AD1', '000000000', NULL), "
                  "(1, 'F1', 'Film %1', '21', 701, '0700', 4, 50, 'AD1', '000000000', NULL), "
                  "(2, 'F1', 'Film %1', '20', 700, '0700', 2.5, 25, 'AD2', '987654321', 'SOC X'), "
                  "(2, 'F2', 'Téléfilm', '20', 700, '0600', 1, 25, 'AD2', '000000000', NULL)");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before any window is built: a QLocale made without arguments takes the default in
        // force at that moment, and the texts expected below use French figures such as 10,00 €.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        RegisterAllSubsystems();
    }
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_p = std::make_unique<test::RecordingPrompter>();
    }
    void cleanup()
    {
        // A failed check leaves its test at once, but cleanup still runs; without this the next
        // test could start in English.
        i18n::Translations::instance().setLanguage("fr");
        // Forms go first, while the database their queries read is still there.
        for (QWidget* w : FormHost::current().forms())
            delete w;
        m_p.reset();
        m_f.reset();
    }

    void filmListRecordAndGroup()
    {
        fixture();
        auto* list = qobject_cast<TFListeFilms*>(ShowOrCreateForm(QStringLiteral("TFListeFilms")));
        QVERIFY(list);
        list->aCreateFilms->trigger();
        QCOMPARE(m_p->messages.last(), QString("Création de films / Création terminée, 2 film(s)"));
        QCOMPARE(list->grid->rowCount(), 2);
        // The same lines again: both films are already there, so none is added.
        list->aCreateFilms->trigger();
        QCOMPARE(m_p->messages.last(), QString("Création de films / Création terminée, 0 film(s)"));
        test::Screenshot(list, "films_list");

        QVERIFY(list->qFilms.locate({"codefilm"}, {"F1"}));
        // Two groups from one film: the second takes the suffix (2) because the name is taken.
        // Each holds 2 works although F1 has three lines, since W1 counts once.
        list->aCreateGroup->trigger();
        list->aCreateGroup->trigger();
        QCOMPARE(scalar("SELECT string_agg(nom || '=' || (SELECT count(*) FROM oegroupes o WHERE o.idgroupe = "
                        "g.idgroupe), ',' ORDER BY idgroupe) FROM groupes g WHERE idtypegroupe = 3"),
                 QString("Film %1=2,Film %1 (2)=2"));

        list->aModifier->trigger();
        auto* record = find<TFSaisieFilm>();
        QVERIFY(record);
        QCOMPARE(record->qOeuvres.rowCount(), 2);
        // Nothing here posts the edit. It stays pending in the query, so the SELECT after the
        // close finds TV only if the form wrote it.
        record->qFilm.edit();
        record->qFilm.setValue(u"marqueur1", "TV");
        record->PageControl->setCurrentIndex(1);
        test::Screenshot(record, "film_record");
        QPointer<TFSaisieFilm> closing(record);
        QVERIFY(record->close()); // closing saves
        QCOMPARE(scalar("SELECT marqueur1 FROM films WHERE codefilm = 'F1'"), QString("TV"));
    }

    // The film's sheet opened from its list in English: no caption of its
    // two pages reads as French; back in French its captions are the ones
    // it opened with.
    void filmSheetInEnglish()
    {
        fixture();
        i18n::Translations& t = i18n::Translations::instance();
        // Loading the texts does not switch to them: the sheet still opens in French and changes
        // language later, while it is open.
        QVERIFY(t.loadFile("en", VESK_ENGLISH_TEXTS) > 0);
        auto* list = qobject_cast<TFListeFilms*>(ShowOrCreateForm(QStringLiteral("TFListeFilms")));
        QVERIFY(list);
        list->aCreateFilms->trigger();
        QVERIFY(list->qFilms.locate({"codefilm"}, {"F1"}));
        list->aModifier->trigger();
        auto* sheet = find<TFSaisieFilm>();
        QVERIFY(sheet);
        const QStringList french = test::AllCaptions(sheet);
        // If no French caption were found here, the empty list expected in English would prove
        // nothing.
        QVERIFY(!test::FrenchIn(sheet).isEmpty());
        t.setLanguage("en");
        const QStringList left = test::FrenchIn(sheet);
        QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
        QCOMPARE(sheet->windowTitle(), QString("Film entry"));
        QCOMPARE(sheet->PageControl->tabText(1), QString("Linked works"));
        test::Screenshot(sheet, "film_sheet_en");
        t.setLanguage("fr");
        QCOMPARE(test::AllCaptions(sheet), french);
    }

    void printedList()
    {
        fixture();
        // Two films that no line mentions; with F1 and F2 they make the four of the unfiltered
        // list. V1 carries both markers used below, C1 neither.
        m_f->exec("INSERT INTO films (codefilm, titre, marqueur1) VALUES ('V1', 'Vieux', 'tv old'), "
                  "('C1', 'Cinéma', 'cine')");
        auto* list = qobject_cast<TFListeFilms*>(ShowOrCreateForm(QStringLiteral("TFListeFilms")));
        list->aCreateFilms->trigger();
        // Must follow the creation, as F1 has no row in films before it. The stored marker is in
        // lower case and has to match a filter in capitals.
        m_f->exec("UPDATE films SET marqueur1 = 'tv' WHERE codefilm = 'F1'");
        list->aPrintList->trigger();
        auto* print = find<TFPListFilm>();
        QVERIFY(print);
        // Typed key by key so that the field's own input handling runs and turns tv into TV.
        QTest::keyClicks(print->EMarquagePris, "tv");
        QCOMPARE(print->EMarquagePris->text(), QString("TV"));
        // TV wanted, OLD left out: F1 (tv) stays, V1 (tv old) is dropped for OLD, C1 and F2 for
        // want of TV.
        print->EMarquageDelaisse->setText("OLD");
        print->CBVisualiserOeuvres->setChecked(true);
        test::Screenshot(print, "films_print");
        QString text = pdf(print->Prepare(), "films");
        QVERIFY2(text.contains("Liste des films Imprimée le"), qPrintable(text));
        QVERIFY2(text.contains("F1 Film %1 tv"), qPrintable(text));
        QVERIFY2(text.contains("W1 Thème principal") && text.contains("W2 Générique"), qPrintable(text));
        QVERIFY2(!text.contains("Vieux") && !text.contains("Cinéma"), qPrintable(text));
        QVERIFY2(text.contains("Fin de la liste : 1 film(s)."), qPrintable(text));

        // Empty markers filter nothing, and with the works unticked the title of W2 no longer
        // appears.
        print->EMarquagePris->clear();
        print->EMarquageDelaisse->clear();
        print->CBVisualiserOeuvres->setChecked(false);
        text = pdf(print->Prepare(), "all");
        QVERIFY2(text.contains("Vieux") && text.contains("Cinéma") && !text.contains("Générique"), qPrintable(text));
        QVERIFY2(text.contains("Fin de la liste : 4 film(s)."), qPrintable(text));
    }

    void filmCheck()
    {
        fixture();
        auto* list = qobject_cast<TFListeFilms*>(ShowOrCreateForm(QStringLiteral("TFListeFilms")));
        list->aCreateFilms->trigger();
        QVERIFY(list->qFilms.locate({"codefilm"}, {"F1"}));
        list->ERepartde->setValue(700);
        // An upper bound of 0 is read as 999, so F1's lines of 700 and 701 are all taken: three
        // lines over two works.
        list->Ereparta->setValue(0);
        list->aVerifier->trigger();
        auto* check = find<TFVerifFilm>();
        QVERIFY(check);
        QCOMPARE(check->lResume->text(), QString("Film: Film %1\r\nRépartitions 700 à 999"));
        QCOMPARE(check->qDetail.rowCount(), 3);
        QCOMPARE(check->tOeuvre.rowCount(), 2);
        // AD1 has 33.33 on one line of W1 and 50 on the other; W1 is named and AD1 tagged BAD. W2,
        // with one line, is not named.
        QCOMPARE(check->lErreurs->text(), QString("Erreur:W1\n"));
        QVERIFY(check->tQp.locate({"codead"}, {"AD1"}));
        QCOMPARE(check->tQp.text(u"tag"), QString("BAD"));
        test::Screenshot(check, "film_check");

        // The origin 000000000 without a name prints as *Local*; the other origin prints its name
        // and number.
        const QString d = pdf(check->PrepareDetail(), "detail");
        for (const char* expected :
             {"Vérification du film Film %1 (F1) - détail", "Repartitions 700 à 999", "Thème principal W1",
              "*Local* AD1 10,00 € 33,33 %", "SOC X 987654321 2,50 € 25,00 %", "Page 1 sur 1"})
            QVERIFY2(d.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n" + d));
        // The two totals follow the heading codes: 10 under 0600, and 4 + 2.5 = 6.50 under 0700.
        const QString s = pdf(check->PrepareResume(), "summary");
        for (const char* expected :
             {"Vérification du film Film %1 (F1) - résumé", "Thème principal / W1 10,00 € 33,33 %",
              "Total perçu pour le film: 10,00 € 6,50 €"})
            QVERIFY2(s.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n" + s));
    }
};

VESK_GUI_TEST_MAIN(TestFilmWindows)
#include "tst_filmwindows.moc"
