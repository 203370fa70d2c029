// The two hit parade windows as the program opens them: the works' one from
// its registration (the ribbon's action), the groups' one from the list of
// work groups; each run to its preview or its workbook, and what the user
// is told when a run cannot give a ranking.
#include "app/Registration.h"
#include "groups/ListeGroupesOeuvres.h"
#include "platform/grid/LookupCombo.h"
#include "platform/i18n/Translations.h"
#include "platform/report/Render.h"
#include "platform/report/ReportPreview.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "reports/HitParade.h"
#include "reports/HitParadeGroupes.h"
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
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace vesk;

// Runs the windows against a small database, filled anew for each test, and compares what they
// leave behind with figures worked out from those few rows. A test opens a window by name, sets
// its period and choices, then starts the run through the button or the click method itself. The
// outcome is read in up to three places: the messages the prompter recorded, the window's own
// query q1, and the preview or the workbook. Windows and previews outlive the test function that
// opened them, so cleanup destroys them before the fixture goes.
class TestHitParadeWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;

    static void closePreviews()
    {
        // QPointer turns null when its widget is destroyed. If deleting one preview takes another
        // with it, the loop below then deletes a null pointer, which does nothing.
        QList<QPointer<QWidget>> previews;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<report::ReportPreview*>(w))
                previews << w;
        for (const QPointer<QWidget>& w : previews)
            delete w.data();
    }
    // Returns the first visible preview found, or null when there is none. Tests rely on at most
    // one being open, because the order of the top-level widgets means nothing.
    static report::ReportPreview* preview()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<report::ReportPreview*>(w); p && p->isVisible())
                return p;
        return nullptr;
    }
    // Both ends are set, so that a ranking depends on the fixture's dates and not on the period
    // the selector opens with.
    static void setPeriod(TfrmUtilPeriodSelector* p, QDate from, QDate to)
    {
        p->EDateMin->setDate(from);
        p->EDateMax->setDate(to);
    }

private Q_SLOTS:
    // Runs once before all the tests, which then ask for their windows by class name as text.
    void initTestCase() { RegisterAllSubsystems(); }
    void init()
    {
        // Alpha belongs to both groups and Bravo to Groupe Y alone. Over 2024, Groupe X therefore
        // totals 100 and Groupe Y 100 + 250.5 = 350.5. The two lines also differ in type of rights
        // and in account, so a choice on either can tell them apart.
        m_f = std::make_unique<test::DataModuleFixture>();
        m_f->exec(QStringLiteral(
            "INSERT INTO societes (idsociete, nom) VALUES (1, 'Editions Une');"
            "INSERT INTO oeu (idoeu, cocv, titrelong, idsociete) VALUES (1, 'A1', 'Alpha', 1), (2, 'B2', 'Bravo', 1);"
            "INSERT INTO groupes (idgroupe, nom) VALUES (10, 'Groupe X'), (11, 'Groupe Y');"
            "INSERT INTO oegroupes (idgroupe, idoeu) VALUES (10, 1), (11, 1), (11, 2);"
            "INSERT INTO rights (idoeu, idtypeofright, amountpaid, date_paid, qty, sacem_adapayer) VALUES"
            " (1, 1, 100, '2024-02-01', 1, '000000123'), (2, 2, 250.5, '2024-03-01', 2, '000000456')"));
    }
    void cleanup()
    {
        // A failed check leaves its test function at once, possibly with English still set on this
        // shared instance. The other tests compare French sentences.
        i18n::Translations::instance().setLanguage(QStringLiteral("fr"));
        // Previews go before the forms, since a preview reads the query held by the window that
        // opened it.
        closePreviews();
        for (QWidget* w : FormHost::current().forms())
            delete w;
        // The fixture goes last, once no window is left that could still use its data.
        m_f.reset();
    }

    void worksPreview()
    {
        test::RecordingPrompter prompter;
        auto* w = qobject_cast<TFHitParade*>(ShowOrCreateForm(QStringLiteral("TFHitParade")));
        QVERIFY(w);
        QCOMPARE(ShowOrCreateForm(QStringLiteral("TFHitParade")), w); // one window
        // at opening: one company's works, the first company
        QVERIFY(w->RBSociete->isChecked());
        QVERIFY(w->LOsoc->isEnabled() && !w->ECompteSacem->isEnabled());
        // 1 is the idsociete of the only company that init inserts.
        QCOMPARE(w->options().idsociete, std::optional<int>(1));
        setPeriod(w->frmUtilPeriodSelector1, QDate(2024, 1, 1), QDate(2024, 12, 31));
        test::Screenshot(w, QStringLiteral("hitparade"));
        w->BApercu->click();
        // click() returns nothing, so an empty message list is the first sign that the run was not
        // refused. If it was, the failure prints the sentences shown.
        QVERIFY2(prompter.messages.isEmpty(), qPrintable(prompter.messages.join(u'\n')));
        report::ReportPreview* p = preview();
        QVERIFY(p);
        QCOMPARE(p->pageCount(), 1);
        test::Screenshot(p, QStringLiteral("hitparade_preview"));
        // the statement the server ran is on the clipboard, its values apart
        const QString sql = QGuiApplication::clipboard()->text();
        QVERIFY2(sql.contains(QLatin1String("WHERE idsociete = :socid")), qPrintable(sql));
        QVERIFY(w->q1.isActive()); // the preview reads it
        // Alpha and Bravo both belong to company 1 and both have a line dated in 2024.
        QCOMPARE(w->q1.rowCount(), 2);
    }

    void worksWorkbookAndRefusals()
    {
        test::RecordingPrompter prompter;
        auto* w = qobject_cast<TFHitParade*>(ShowOrCreateForm(QStringLiteral("TFHitParade")));
        QVERIFY(w);
        setPeriod(w->frmUtilPeriodSelector1, QDate(2024, 1, 1), QDate(2024, 12, 31));

        // accounts: only the lines paid to 123; a %1 in the text stays text
        w->RBCompte->setChecked(true);
        QVERIFY(w->ECompteSacem->isEnabled() && !w->LOsoc->isEnabled());
        // The account is stored as 000000123 and typed as 123, and the two must match. Bravo's
        // line is on account 456, so Alpha's 100 is all that remains.
        w->ECompteSacem->setText(QStringLiteral("123, %1"));
        w->RBExcel->setChecked(true);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("hp.xls"));
        w->EXlsFileName->setText(file);
        QVERIFY(w->BApercuClick());
        QCOMPARE(prompter.messages, QStringList{QStringLiteral("Fichier ") + file + QStringLiteral(" créé")});
        // Unlike the preview, a workbook run leaves the query closed once the file is written.
        QVERIFY(!w->q1.isActive());
        auto wb = spreadsheet::WorkbookReader::open(file);
        // Rows count from 0 and row 0 holds the headings, so a last row of 1 means a single ranked
        // work.
        QCOMPARE(wb->sheet(0).lastRow(), 1);
        QCOMPARE(wb->cell(0, 1, 0).text(), QStringLiteral("Alpha"));
        QCOMPARE(wb->cell(0, 1, 7).number, 100.0);

        // no file named: a name of its own in the program's folder
        QTemporaryDir folder;
        DM->ProgramFolder = folder.path();
        // While the window exists, ShowOrCreateForm returns that same one, with the file name and
        // account typed above. Deleting it gives a fresh window with no file named.
        delete w;
        w = qobject_cast<TFHitParade*>(ShowOrCreateForm(QStringLiteral("TFHitParade")));
        setPeriod(w->frmUtilPeriodSelector1, QDate(2024, 1, 1), QDate(2024, 12, 31));
        w->RBToutes->setChecked(true);
        w->RBExcel->setChecked(true);
        prompter.clear();
        QVERIFY(w->BApercuClick());
        // The name is built from the month and year of each end of the period, 01-2024 and
        // 12-2024, then the types of rights. The space at its head is part of the expected name.
        QCOMPARE(w->lastFileName, folder.filePath(QStringLiteral(" 01-2024-12-2024 - DEP-DRM+Phono.XLS")));
        QVERIFY(QFile::exists(w->lastFileName));

        // refusals and an empty ranking: a sentence, no statement
        prompter.clear();
        // Each run below meets one obstacle, and the next step lifts it before setting up another.
        // The four sentences are compared together at the end, so a missing, extra or misplaced
        // one fails the test.
        w->ckDEP->setChecked(false);
        w->ckDRM->setChecked(false);
        w->ckPhono->setChecked(false);
        w->BApercuClick();
        w->ckDEP->setChecked(true);
        w->RBTags->setChecked(true);
        w->BApercuClick();
        w->RBToutes->setChecked(true);
        w->cbRubriques->setCurrentIndex(1);
        // isVisibleTo asks whether the field would show if the window did, so the answer holds
        // even when the window itself is hidden.
        QVERIFY(w->ERub->isVisibleTo(w) && !w->EGroupeRub->isVisibleTo(w));
        w->BApercuClick();
        w->cbRubriques->setCurrentIndex(0);
        // Both lines of rights are dated 2024, so with every choice now valid the ranking for 2020
        // is empty.
        setPeriod(w->frmUtilPeriodSelector1, QDate(2020, 1, 1), QDate(2020, 12, 31));
        w->RBPrint->setChecked(true);
        w->BApercuClick();
        QCOMPARE(prompter.messages, QStringList({"Vous devez cocher au moins un type de droits",
                                                 "Vous devez choisir un tag", "Vous devez choisir une rubrique",
                                                 "Aucune ligne de droits ne répond à ces critères sur la période."}));
        // The earlier successful runs here wrote workbooks, so a preview could only come from the
        // empty ranking.
        QVERIFY(!preview());
        test::Screenshot(w, QStringLiteral("hitparade_accounts"));
    }

    void groupsFromTheGroupList()
    {
        test::RecordingPrompter prompter;
        auto* list = qobject_cast<TFListeGroupesOeuvres*>(ShowOrCreateForm(QStringLiteral("TFListeGroupesOeuvres")));
        QVERIFY(list);
        QVERIFY(list->aHitParade->isEnabled());
        list->aHitParade->trigger();
        // Triggering the action gives no pointer back, so the window it opened is looked up among
        // the open forms.
        TFHitParadeGroupes* w = nullptr;
        for (QWidget* f : FormHost::current().forms())
            if (auto* g = qobject_cast<TFHitParadeGroupes*>(f))
                w = g;
        QVERIFY(w);
        QCOMPARE(int(w->ckDroits.size()), 20);
        setPeriod(w->frmUtilPeriodSelector1, QDate(2024, 1, 1), QDate(2024, 12, 31));
        w->BAll->click();
        QVERIFY(std::all_of(w->ckDroits.begin(), w->ckDroits.end(), [](QCheckBox* c) { return c->isChecked(); }));
        // Clearing every box first leaves exactly the two types that the fixture's lines use.
        w->BNone->click();
        w->ckDroits[0]->setChecked(true); // DEP
        w->ckDroits[1]->setChecked(true); // DRM
        test::Screenshot(w, QStringLiteral("hitparade_groupes"));
        QVERIFY(w->BPreviewClick());
        QVERIFY2(prompter.messages.isEmpty(), qPrintable(prompter.messages.join(u'\n')));
        QCOMPARE(w->q1.rowCount(), 2);
        // The larger total comes first: 350.5 for Groupe Y, ahead of 100 for Groupe X.
        QCOMPARE(w->q1.valueAt(0, "nom").toString(), QStringLiteral("Groupe Y")); // 350.50
        QCOMPARE(w->q1.valueAt(0, "montant").toDouble(), 350.5);
        report::ReportPreview* p = preview();
        QVERIFY(p);
        test::Screenshot(p, QStringLiteral("hitparade_groupes_preview"));
    }

    // The fixed choices of the works' window follow a switch of language
    // while it is open, the chosen one staying chosen.
    void worksChoicesFollowTheLanguage()
    {
        i18n::Translations& t = i18n::Translations::instance();
        QVERIFY(t.loadFile(QStringLiteral("en"), QStringLiteral(VESK_ENGLISH_TEXTS)) > 0);
        auto* w = qobject_cast<TFHitParade*>(ShowOrCreateForm(QStringLiteral("TFHitParade")));
        QVERIFY(w);
        w->CBTri->setCurrentIndex(1);
        const QString french = w->CBTri->currentText();
        t.setLanguage(QStringLiteral("en"));
        // The English state is copied and French restored before the first comparison, because a
        // failed one would skip the lines after it.
        const QString english = w->CBTri->currentText();
        const int englishIndex = w->CBTri->currentIndex();
        const QString english0 = w->cbRemboursements->itemText(0);
        t.setLanguage(QStringLiteral("fr"));
        QCOMPARE(french, QStringLiteral("Titres (ordre alphabétique)"));
        QCOMPARE(english, QStringLiteral("Titles (alphabetical order)"));
        QCOMPARE(englishIndex, 1);
        QCOMPARE(english0, QStringLiteral("All"));
        QCOMPARE(w->CBTri->currentText(), french);
        // A switch must replace the entries: had they been added again, the count would exceed 3.
        QCOMPARE(w->CBTri->count(), 3);
    }

    // The groups' ranking printed in the interface language: its texts in
    // English after the switch, none of the French ones left, and French
    // again after the switch back.
    void groupsReportInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QStringList>("absent");
        const QStringList french{"Hit parade des groupes", "Périodes 01/01/2024 à 31/12/2024", "Groupe Montant",
                                 "Imprimé le"};
        const QStringList english{"Hit parade of groups", "Periods 01/01/2024 to 31/12/2024", "Group Amount",
                                  "Printed on"};
        // The two rows swap the same lists, so what one language must print is what the other must
        // not.
        QTest::newRow("English") << "en" << english << french;
        QTest::newRow("French again") << "fr" << french << english;
    }
    void groupsReportInTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, found);
        QFETCH(QStringList, absent);
        i18n::Translations& t = i18n::Translations::instance();
        QVERIFY(t.loadFile(QStringLiteral("en"), QStringLiteral(VESK_ENGLISH_TEXTS)) > 0);
        // The French row thus goes to English and back, while the English row stays where this
        // call puts it.
        t.setLanguage(QStringLiteral("en"));
        t.setLanguage(language);
        test::RecordingPrompter prompter;
        auto* w = qobject_cast<TFHitParadeGroupes*>(ShowOrCreateForm(QStringLiteral("TFHitParadeGroupes")));
        QVERIFY(w);
        setPeriod(w->frmUtilPeriodSelector1, QDate(2024, 1, 1), QDate(2024, 12, 31));
        w->BNone->click();
        w->ckDroits[0]->setChecked(true); // DEP
        w->ckDroits[1]->setChecked(true); // DRM
        const bool shown = w->BPreviewClick();
        // The PDF is written after this return to French, so in the English row the report must
        // keep the texts it had when the preview was made.
        t.setLanguage(QStringLiteral("fr"));
        QVERIFY(shown);
        QVERIFY2(prompter.messages.isEmpty(), qPrintable(prompter.messages.join(u'\n')));
        report::ReportPreview* p = preview();
        QVERIFY(p);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("groups.pdf"));
        report::writePdf(p->report(), pdf);
        // value(0) gives an empty text when the PDF has no page, so the check below fails with a
        // message instead of reading out of range.
        const QString page = test::PdfPages(pdf).value(0);
        // Either decimal separator is accepted; the amount itself must be Groupe Y's full total.
        QVERIFY2(page.contains(QStringLiteral("Groupe Y 350,50")) || page.contains(QStringLiteral("Groupe Y 350.50")),
                 qPrintable(page));
        // each text at the start of a printed line: "Groupe Y" is data
        const QStringList lines = page.split(u'\n');
        // Only the start of a line is compared, which leaves free whatever follows a text such as
        // "Imprimé le".
        auto printed = [&lines](const QString& text) {
            return std::any_of(lines.begin(), lines.end(), [&text](const QString& l) { return l.startsWith(text); });
        };
        for (const QString& text : found)
            QVERIFY2(printed(text), qPrintable(text + QStringLiteral(" missing in\n") + page));
        for (const QString& text : absent)
            QVERIFY2(!printed(text), qPrintable(text + QStringLiteral(" left in\n") + page));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included here, after its
// definition.
VESK_GUI_TEST_MAIN(TestHitParadeWindows)
#include "tst_hitparade_windows.moc"
