// The matching windows driven offscreen on a real database: the query
// runner's dialog (a run to its end, an interrupted run), the matching
// window of an import with its tabs, counters and applies, the
// identification dialog during a works pass (create, skip, cancel), the
// import's group, the undo of a correspondence.
#include "platform/i18n/Translations.h"
#include "records/FicheOeuvre.h"
#include "royalty_import/AskIdentifieOeuvre.h"
#include "royalty_import/MatchRights.h"
#include "royalty_import/zelExecQuery.h"
#include "shell/FormHost.h"
#include "shell/Utils_Registry.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <functional>

using namespace vesk;
using namespace vesk::royalty;

namespace {

// Runs the step once the next modal dialog of type T is on screen.
template<typename T> void whenShown(const std::function<void(T*)>& step, int attempts = 200)
{
    // Call it before the action that opens the dialog: a modal dialog blocks its caller, and this
    // timer fires inside the dialog's own event loop. It looks every 25 ms and tries again up to
    // 200 times, about 5 seconds, then gives up without a word, so callers check that their step
    // really ran. Everything is captured by value because the caller's arguments may be gone by
    // the next try.
    QTimer::singleShot(25, [=] {
        T* d = qobject_cast<T*>(QApplication::activeModalWidget());
        if (d && d->isVisible())
            step(d);
        else if (attempts > 0)
            whenShown<T>(step, attempts - 1);
    });
}

// The combo box sits in the last column, 2 for types and 3 for territories, so one helper serves
// the grids. setCurrentIndex emits currentIndexChanged but not activated, as no user picked the
// entry. A failed check here returns to the calling test, which goes on with the failure recorded.
void choose(QTableWidget* grid, int row, const QString& label)
{
    auto* cb = qobject_cast<QComboBox*>(grid->cellWidget(row, grid->columnCount() - 1));
    QVERIFY(cb);
    const int i = cb->findText(label);
    QVERIFY2(i >= 0, qPrintable(label));
    cb->setCurrentIndex(i);
}

// Looks in column 0, the text from the payer. Tests call it again after an apply instead of
// keeping a row number. For an unknown text it gives -1, for which a grid has no cell widget, so
// choose() then fails its first check.
int rowOf(QTableWidget* grid, const QString& text)
{
    for (int i = 0; i < grid->rowCount(); ++i)
        if (grid->item(i, 0) && grid->item(i, 0)->text() == text)
            return i;
    return -1;
}

} // namespace

// The tests share one database and one import and run in the order of their declaration, which is
// part of the test: matchingInEnglish needs the counts untouched, matchingTabs applies types,
// territories, families and songbooks, worksPassWithTheDialog creates a work and learns its code,
// and groupAndUndo undoes that code. A new test that changes rights lines must be placed with this
// in mind.
class TestMatchWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Stands in for the message boxes: it records messages and details and gives the queued
    // answers, so that no question waits for a user. Tests clear it before the action whose
    // messages they compare as a whole.
    std::unique_ptr<test::RecordingPrompter> m_p;
    int m_import = 0;

    QString q(const QString& sql) { return m_f->scalar(sql); }

private Q_SLOTS:
    void initTestCase();
    void elapsedTime_data();
    void elapsedTime();
    void runnerDialog();
    void runnerDialogInterrupted();
    void importWithoutPayer();
    void importNotFound();
    void matchingInEnglish();
    void matchingTabs();
    void worksPassWithTheDialog();
    void groupAndUndo();
    void cleanupTestCase();
};

void TestMatchWindows::initTestCase()
{
    // Registered before any window opens, because the works pass later opens a work's sheet from
    // the identification dialog.
    RegisterWorkSheet();
    RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
    m_f = std::make_unique<test::DataModuleFixture>();
    m_p = std::make_unique<test::RecordingPrompter>();
    // The sequences are moved past the fixed keys, so rows created by the windows are easy to tell
    // apart: the first new family is 11, the first new work 1001. The translations carry "(test)"
    // to show that the grids display them and not the names in typesofrights. The table slow holds
    // 300 rows at 0 for the runner tests.
    m_f->exec(QStringLiteral(R"(
        INSERT INTO thirdparty (idthirdparty, nom) VALUES (1, 'SACEM');
        INSERT INTO typesofrights (idtypeofright, code, name) VALUES (901, 'TDEP', 'Exécution publique'), (902, 'TDRM', 'Reproduction mécanique');
        INSERT INTO translations (language, context, token, translation) VALUES
            ('fr', 'TypeOfRights_Royalties_Long', 'TDEP', 'Droits d''exécution publique (test)'),
            ('fr', 'TypeOfRights_Royalties_Long', 'TDRM', 'Droits de reproduction mécanique (test)');
        INSERT INTO familiesofrights (idfamilyofrights, name, name_en) VALUES (1, 'Radio', 'Radio');
        SELECT setval('familiesofrights_idfamilyofrights_seq', 10);
        INSERT INTO territoires (idterritoire, tisn, nom, nom_fr, nom_en, smallcode, longcode) VALUES
            (1, 250, 'France', 'France', 'France', 'FR', 'FRA'), (2, 56, 'Belgique', 'Belgique', 'Belgium', 'BE', 'BEL');
        INSERT INTO groupes (idgroupe, nom, idtypegroupe) VALUES (50, 'Recueil bleu', 15);
        SELECT setval('groupes_id_seq', 100);
        INSERT INTO oeu (idoeu, titrelong, cocv) VALUES (100, 'La Vie en rose', 'C100'), (101, 'La Bohème', 'C101'),
            (102, 'Les Feuilles mortes', 'C102'), (103, 'Milord', 'C103');
        SELECT setval('oeu_idoeu_seq', 1000);
        INSERT INTO codesoeuvres (idoeu, codetype, code) VALUES (100, 'ISRC', 'FRZ1');
        CREATE TABLE slow (v integer); INSERT INTO slow SELECT 0 FROM generate_series(1, 300);
    )"));
    // The import has no label on purpose; groupAndUndo checks the group name built without one.
    m_import = q("INSERT INTO imports (itype, nomfic, libelle, idthirdparty) VALUES ('RIGHTS', 'releve.csv', NULL, 1) "
                 "RETURNING idimport")
                   .toInt();
    // One case per line: a code already known for work 100 (FRZ1), a new code with a title close
    // to an existing one (FRZ2), a songbook without title or code, a title with a film and no
    // code, and a title that resembles none of the works.
    m_f->exec(QStringLiteral(R"(
        INSERT INTO rights (idimport, idthirdparty, typeofrights_text, familyofrights_text, country_text, tisn, songbook_text,
                            title, authors, codetype, code, amountpaid, sharecollected, filmtitle) VALUES
            (%1, 1, 'DEP', 'RADIO', 'Belgium', NULL, NULL, 'La vie en rose', 'Piaf', 'ISRC', 'FRZ1', 10, 50, NULL),
            (%1, 1, 'DEP', 'RADIO', 'FR', 250, NULL, 'La Boheme', 'Aznavour', 'ISRC', 'FRZ2', 5, 100, NULL),
            (%1, 1, NULL, NULL, NULL, NULL, 'Bleu', NULL, NULL, NULL, NULL, 1, 100, NULL),
            (%1, 1, 'DRM', 'TV', 'Nowhere', NULL, NULL, 'Milo', 'Moustaki', NULL, NULL, 2, 100, 'Un film'),
            (%1, 1, 'DRM', 'TV', 'Nowhere', NULL, NULL, 'Zebre', NULL, NULL, NULL, 3, 100, NULL);
    )")
                  .arg(m_import));
}

void TestMatchWindows::elapsedTime_data()
{
    // QFETCH must name the same type as the column, so the numbers are cast to qint64 in the rows;
    // a plain int would not fit the column.
    QTest::addColumn<qint64>("msecs");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << QStringLiteral("00:00:00:000");
    QTest::newRow("half a second") << qint64(500) << QStringLiteral("00:00:00:500");
    // 3723004 ms is 3600000 + 120000 + 3000 + 4, that is 1 h, 2 min, 3 s and 4 ms.
    QTest::newRow("all parts") << qint64(3723004) << QStringLiteral("01:02:03:004");
    // 90000000 ms is 25 hours: the hours go on past 24 instead of starting again at 0, as a time
    // of day would.
    QTest::newRow("over a day") << qint64(90000000) << QStringLiteral("25:00:00:000");
}

void TestMatchWindows::elapsedTime()
{
    QFETCH(qint64, msecs);
    QFETCH(QString, text);
    QCOMPARE(TfExecQuery::ElapsedText(msecs), text);
}

void TestMatchWindows::runnerDialog()
{
    db::Query update(m_f->dm->PgConnection1, QStringLiteral("UPDATE slow SET v = :v"));
    update.setParam(u"v", 2);
    // Starts with a text so that the check below shows a successful run empties the message, and
    // does not merely leave it alone.
    QString message = QStringLiteral("x");
    QCOMPARE(ExecQuery(QStringLiteral("Mise à jour"), update, message), TExecQueryResult::eqrOk);
    QCOMPARE(message, QString());
    // 300 rows at 2 make 600. The later tests on this table rely on that sum.
    QCOMPARE(q("SELECT sum(v) FROM slow"), QStringLiteral("600"));
    // The query belongs to the caller, so after the run it must still be bound to the caller's
    // connection, wherever the runner executed it.
    QCOMPARE(&update.connection(), &m_f->dm->PgConnection1);
    // Each row divides by zero, so the server itself refuses the update; the message must carry
    // the server's own text.
    db::Query failing(m_f->dm->PgConnection1, QStringLiteral("UPDATE slow SET v = v / 0"));
    QCOMPARE(ExecQuery(QStringLiteral("Échec"), failing, message), TExecQueryResult::eqrError);
    QVERIFY2(message.contains(QStringLiteral("division by zero")), qPrintable(message));
}

void TestMatchWindows::runnerDialogInterrupted()
{
    // pg_sleep is evaluated for each row, so the update would take 300 times 0.05 s, about 15
    // seconds, leaving ample time to interrupt it. Had it gone through, the sum would be 900.
    db::Query slow(m_f->dm->PgConnection1,
                   QStringLiteral("UPDATE slow SET v = v + 1 WHERE pg_sleep(0.05) IS NOT NULL"));
    // Set inside the step and checked at the end, because the step might never run, and a failed
    // check inside it leaves the lambda and not the test.
    bool clicked = false;
    QString shownTime;
    whenShown<TfExecQuery>([&](TfExecQuery* d) {
        // The wait lets the clock move away from zero yet stay under one second, which the check
        // on shownTime needs. With d as context, the timer is dropped if the dialog is destroyed
        // first.
        QTimer::singleShot(700, d, [&, d] {
            QVERIFY(!d->BStart->isEnabled());
            QVERIFY(d->BInterrupt->isEnabled());
            d->BViewSQL->click();
            QVERIFY(d->mreq->toPlainText().contains(QStringLiteral("pg_sleep")));
            // Read before the screenshot, which takes time of its own and could push the clock
            // past the first second.
            shownTime = d->LTime->text();
            test::Screenshot(d, QStringLiteral("execquery_running"));
            clicked = true;
            d->BInterrupt->click();
        });
    });
    QString message;
    // Blocks until the dialog closes; the step armed above runs meanwhile. An interruption has its
    // own result, distinct from an error, and a fixed message in place of the server's.
    QCOMPARE(ExecQuery(QStringLiteral("Requête longue"), slow, message), TExecQueryResult::eqrAbort);
    QVERIFY(clicked);
    QVERIFY2(shownTime.startsWith(QStringLiteral("00:00:00:")) && shownTime != u"00:00:00:000", qPrintable(shownTime));
    QCOMPARE(message, QStringLiteral("Interruption utilisateur"));
    QCOMPARE(q("SELECT sum(v) FROM slow"), QStringLiteral("600")); // nothing of the interrupted update
}

void TestMatchWindows::importWithoutPayer()
{
    const int none = q("INSERT INTO imports (itype, nomfic) VALUES ('RIGHTS', 'x.csv') RETURNING idimport").toInt();
    m_p->messages.clear();
    // Without a payer there is nobody to learn correspondences for, so no window is built: the
    // caller gets a null pointer and the user a message with -1 as the payer.
    QVERIFY(TFMatchRights::Create(none) == nullptr);
    QCOMPARE(m_p->messages, QStringList({"Tiers -1 introuvable, impossible d'établir des correspondances"}));
}

void TestMatchWindows::importNotFound()
{
    m_p->messages.clear();
    // An unknown import is handled differently from one without a payer: the window does open,
    // with empty grids, and the message speaks of the import and not of payer -1.
    std::unique_ptr<TFMatchRights> w(TFMatchRights::Create(99999));
    QVERIFY(w);
    // The unique_ptr owns the window. If closing it also deleted it, it would be destroyed twice;
    // the other tests switch this off for the same reason.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    QCOMPARE(m_p->messages, QStringList({"Import 99999 introuvable ?"}));
    QCOMPARE(w->lHeading->text(), QStringLiteral("???"));
    QCOMPARE(w->vtTypeOfRights.grid->rowCount(), 0);
    QCOMPARE(w->vtTerritoires.grid->rowCount(), 0);
}

void TestMatchWindows::matchingTabs()
{
    RegisterMatching();
    QVERIFY(CommandRegistered(QStringLiteral("TFMatchRights")));
    std::unique_ptr<TFMatchRights> w(TFMatchRights::Create(m_import));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCOMPARE(w->windowTitle(), QStringLiteral("Correspondances des droits"));
    QCOMPARE(w->lHeading->text(), QStringLiteral("Import %1, releve.csv [SACEM]").arg(m_import));
    QStringList tabs;
    for (int i = 0; i < w->pcMain->count(); ++i)
        tabs << w->pcMain->tabText(i);
    // The order counts as much as the texts, since the tests select tabs by index: 1 families, 2
    // territories, 3 matched works, 4 created works, 5 songbooks.
    QCOMPARE(tabs, QStringList({"Types de droits", "Familles de droits", "Territoires", "Œuvres rapprochées",
                                "Œuvres créées", "Recueils"}));
    QCOMPARE(w->pcMain->currentIndex(), 0);
    // The three types are DEP, DRM and the null text; the four territories are Belgium, FR,
    // Nowhere and the null country. FR counts although it has a TIS-N code, because its line has
    // no territory yet. The line without a title is not among the four works.
    QCOMPARE(w->lSummary->text(),
             QStringLiteral(
                 "Reste : 3 type(s) de droits, 2 famille(s) de droits, 4 territoire(s), 4 œuvre(s), 1 recueil(s)"));

    // types: the placeholder of the null text, the translated labels
    QTableWidget* types = w->vtTypeOfRights.grid;
    QCOMPARE(types->rowCount(), 3);
    QVERIFY(rowOf(types, QStringLiteral("<--Type de droits non défini-->")) >= 0);
    choose(types, rowOf(types, QStringLiteral("DEP")), QStringLiteral("Droits d'exécution publique (test)"));
    choose(types, rowOf(types, QStringLiteral("DRM")), QStringLiteral("Droits de reproduction mécanique (test)"));
    test::Screenshot(w.get(), QStringLiteral("matchrights_types"));
    w->bApplyTORMatchs->click();
    // The third line has no type text, and its row was left without a choice, so it stays empty
    // and the counter shows 1.
    QCOMPARE(q(QStringLiteral("SELECT string_agg(COALESCE(idtypeofright::text, '-'), ',' ORDER BY idright) FROM rights "
                              "WHERE idimport = %1")
                   .arg(m_import)),
             QStringLiteral("901,901,-,902,902"));
    QCOMPARE(w->vtTypeOfRights.counter->text(), QStringLiteral("1 type(s) de droits sans correspondance"));
    // Column 1 shows what is stored on the lines; after the apply it must hold the label just
    // chosen, so the grid has been read again.
    QCOMPARE(types->item(rowOf(types, QStringLiteral("DEP")), 1)->text(),
             QStringLiteral("Droits d'exécution publique (test)"));

    // territories: a known TIS-N code is not edited; guess, force, apply
    w->pcMain->setCurrentIndex(2);
    QTableWidget* terr = w->vtTerritoires.grid;
    const int fr = rowOf(terr, QStringLiteral("FR"));
    // FR has code 250, and the code decides its territory whatever is chosen, so its combo box is
    // disabled.
    QVERIFY(!terr->cellWidget(fr, 3)->isEnabled());
    w->bGuessTerritories->click();
    // Finds the row and its combo box anew at each call, so it reads what the grid shows now, even
    // after a button has changed it.
    auto picked = [&](const QString& text) {
        return qobject_cast<QComboBox*>(terr->cellWidget(rowOf(terr, text), 3))->currentText();
    };
    QCOMPARE(picked(QStringLiteral("Belgium")), QStringLiteral("Belgique"));
    QCOMPARE(picked(QStringLiteral("Nowhere")), QString());
    QVERIFY(w->pForceTerritory->isVisibleTo(w.get()));
    w->cbForceTerritory->setCurrentIndex(w->cbForceTerritory->findText(QStringLiteral("France")));
    // Forcing fills the rows that still have no choice: Nowhere takes France, while Belgium keeps
    // the guess.
    w->bForceTerritories->click();
    QCOMPARE(picked(QStringLiteral("Nowhere")), QStringLiteral("France"));
    QCOMPARE(picked(QStringLiteral("Belgium")), QStringLiteral("Belgique"));
    test::Screenshot(w.get(), QStringLiteral("matchrights_territories"));
    w->bApplyTerritoriesMatch->click();
    // By line: Belgium from the guess gives 2, FR from its code 250 gives 1, and the null country
    // and both Nowhere lines get 1 from the forced choice.
    QCOMPARE(q(QStringLiteral("SELECT string_agg(COALESCE(idterritoire::text, '-'), ',' ORDER BY idright) FROM rights "
                              "WHERE idimport = %1")
                   .arg(m_import)),
             QStringLiteral("2,1,1,1,1"));

    // families: a typed family that does not exist is offered for creation
    w->pcMain->setCurrentIndex(1);
    QTableWidget* fam = w->vtFamilies.grid;
    QCOMPARE(fam->rowCount(), 2);
    auto* tv = qobject_cast<QComboBox*>(fam->cellWidget(rowOf(fam, QStringLiteral("TV")), 2));
    // The answer is queued first, because the question is asked while editingFinished is being
    // handled, before the emit returns.
    m_p->answers.enqueue(Answer::Yes);
    tv->lineEdit()->setText(QStringLiteral("Télévision"));
    // setText does not emit editingFinished, which normally comes with Enter or the loss of focus,
    // so it is emitted by hand.
    Q_EMIT tv->lineEdit()->editingFinished();
    QVERIFY(m_p->messages.contains(QStringLiteral("Voulez-vous créer une nouvelle famille \"Télévision\" ?")));
    QCOMPARE(q("SELECT name || '|' || name_en FROM familiesofrights WHERE idfamilyofrights > 10"),
             QStringLiteral("Télévision|Télévision"));
    // The combo box is fetched again after the creation instead of reusing the earlier pointer, so
    // the check reads the widget that is in the cell now.
    tv = qobject_cast<QComboBox*>(fam->cellWidget(rowOf(fam, QStringLiteral("TV")), 2));
    QCOMPARE(tv->currentText(), QStringLiteral("Télévision"));
    choose(fam, rowOf(fam, QStringLiteral("RADIO")), QStringLiteral("Radio"));
    w->bApplyFamilies->click(); // each line update through the runner's dialog, which closes by itself
    // 11 is the key of the family just created, the first one after the sequence was set to 10.
    // The line without a family text stays empty.
    QCOMPARE(q(QStringLiteral("SELECT string_agg(COALESCE(idfamilyofrights::text, '-'), ',' ORDER BY idright) FROM "
                              "rights WHERE idimport = %1")
                   .arg(m_import)),
             QStringLiteral("1,1,-,11,11"));
    QCOMPARE(q("SELECT count(*) FROM correspfamilies"), QStringLiteral("2"));
    QCOMPARE(w->vtFamilies.counter->text(), QStringLiteral("0 famille(s) de droits sans correspondance"));

    // songbooks
    w->pcMain->setCurrentIndex(5);
    choose(w->vtSongbooks.grid, 0, QStringLiteral("Recueil bleu"));
    w->bApplyRecueils->click();
    QCOMPARE(
        q(QStringLiteral("SELECT idgroupe FROM rights WHERE idimport = %1 AND songbook_text = 'Bleu'").arg(m_import)),
        QStringLiteral("50"));
    // One type is left, the null text without a choice. The territories are down to 0 because the
    // null country was forced too, and the works are still 4, as none of these applies touches
    // them.
    QCOMPARE(w->lSummary->text(),
             QStringLiteral(
                 "Reste : 1 type(s) de droits, 0 famille(s) de droits, 0 territoire(s), 4 œuvre(s), 0 recueil(s)"));

    // a failed apply shows its error and keeps the choices
    m_p->clear();
    // NOT VALID leaves the rows already in the table unchecked, which is needed because DRM was
    // stored with 902 earlier; without it the constraint could not be added. New writes are
    // checked, so the next apply of 902 fails in the server.
    m_f->exec(
        QStringLiteral("ALTER TABLE corresptypesdroits ADD CONSTRAINT refuse CHECK (idtypevesk <> 902) NOT VALID"));
    w->pcMain->setCurrentIndex(0);
    choose(types, rowOf(types, QStringLiteral("<--Type de droits non défini-->")),
           QStringLiteral("Droits de reproduction mécanique (test)"));
    w->bApplyTORMatchs->click();
    // in a sentence; the server's text behind the details
    QCOMPARE(m_p->messages,
             QStringList{QStringLiteral("Une valeur saisie n'est pas acceptée : elle sort des valeurs permises.")});
    // 23514 is the SQLSTATE of a violated check constraint. It belongs in the details together
    // with the constraint's name, while the message itself stays readable for a user.
    QVERIFY2(m_p->details.value(0).startsWith(QStringLiteral("SQLSTATE : 23514\n")), qPrintable(m_p->details.value(0)));
    QVERIFY(m_p->details.value(0).contains(QStringLiteral("\"refuse\"")));
    QCOMPARE(
        qobject_cast<QComboBox*>(types->cellWidget(rowOf(types, QStringLiteral("<--Type de droits non défini-->")), 2))
            ->currentText(),
        QStringLiteral("Droits de reproduction mécanique (test)"));
    // Dropped again because the following tests use the same database.
    m_f->exec(QStringLiteral("ALTER TABLE corresptypesdroits DROP CONSTRAINT refuse"));
}

// Opened in English, the window's title, tabs, counters and messages are
// the English texts, the counts in their places; back in French, French.
void TestMatchWindows::matchingInEnglish()
{
    i18n::Translations& t = i18n::Translations::instance();
    // The texts are loaded before the switch, and a file without any text fails here while the
    // language is still French.
    QVERIFY(t.loadFile(QStringLiteral("en"), QStringLiteral(VESK_ENGLISH_TEXTS)) > 0);
    t.setLanguage(QStringLiteral("en"));
    // A failed check returns from the middle of the test; the destructor then still switches back
    // to French, on which the texts expected by the later tests depend.
    struct Restore {
        ~Restore() { i18n::Translations::instance().setLanguage(QStringLiteral("fr")); }
    } restore;
    {
        // This window lives in its own block, so it is gone before the language changes back. Its
        // counts equal the first ones in matchingTabs, which runs after this test.
        std::unique_ptr<TFMatchRights> w(TFMatchRights::Create(m_import));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(w->windowTitle(), QStringLiteral("Match Rights"));
        QStringList tabs;
        for (int i = 0; i < w->pcMain->count(); ++i)
            tabs << w->pcMain->tabText(i);
        QCOMPARE(tabs, QStringList({"Types of rights", "Families of rights", "Territories", "Matched works",
                                    "Created works", "Songbooks"}));
        QCOMPARE(w->lSummary->text(), QStringLiteral("Left: 3 type(s) of rights, 2 family(ies) of rights, "
                                                     "4 territory(ies), 4 work(s), 1 songbook(s)"));
        QCOMPARE(w->vtTypeOfRights.counter->text(), QStringLiteral("3 type(s) of rights without a match"));
        QCOMPARE(w->bClose->text(), QStringLiteral("Close"));
    }
    m_p->messages.clear();
    // Only the message matters here: the window is taken by a temporary and destroyed at the end
    // of the statement.
    std::unique_ptr<TFMatchRights>(TFMatchRights::Create(99999));
    QCOMPARE(m_p->messages, QStringList({"Import 99999 not found?"}));

    t.setLanguage(QStringLiteral("fr"));
    // A new window is built for the French texts; the test does not ask an open one to change its
    // language.
    std::unique_ptr<TFMatchRights> w(TFMatchRights::Create(m_import));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCOMPARE(w->windowTitle(), QStringLiteral("Correspondances des droits"));
    QCOMPARE(w->vtTypeOfRights.counter->text(), QStringLiteral("3 type(s) de droits sans correspondance"));
}

void TestMatchWindows::worksPassWithTheDialog()
{
    std::unique_ptr<TFMatchRights> w(TFMatchRights::Create(m_import));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    w->pcMain->setCurrentIndex(3);
    // rows by title: "La Boheme" (created from the line), "Milo" (skipped),
    // "Zebre" (cancelled); "La vie en rose" is matched by the server first
    QStringList seen;
    // Needs a named std::function, since the lambda passes itself to whenShown for the next
    // dialog. It captures by reference, which holds because the click that starts the pass returns
    // only after the last dialog is answered, while these locals are alive.
    std::function<void(TFAskIdentifieOeuvre*)> answer = [&](TFAskIdentifieOeuvre* d) {
        seen << d->eTitle->text();
        if (seen.size() == 1) {
            // the focus is on the nearest title, in the middle of the list
            QCOMPARE(d->vWorks->item(d->vWorks->currentRow(), 2)->text(), QStringLiteral("La Bohème"));
            QCOMPARE(d->eAmount->text(), QStringLiteral("5,00"));
            QCOMPARE(d->eShares->text(), QStringLiteral("100%"));
            test::Screenshot(d, QStringLiteral("askidentifieoeuvre"));
            // the focused work's sheet, modal: the pass waits until it closes
            bool modal = false;
            int shownWork = -1;
            // Armed before the click, because the sheet is modal and the click does not return
            // until it is closed. The step records what it sees and closes the sheet; the checks
            // follow once the click is back.
            whenShown<TFFicheOeuvre>([&](TFFicheOeuvre* sheet) {
                modal = sheet->isModal();
                shownWork = sheet->idoeu();
                sheet->close();
            });
            d->bOpenWork->click();
            QVERIFY(modal);
            // The sheet must show the work that has the focus in the list, and the identification
            // dialog must still be open behind it.
            QCOMPARE(shownWork, d->focusedWork());
            QVERIFY(d->isVisible());
            d->BCreerOeuvre->click();
        } else if (seen.size() == 2) {
            // The film title is an extra detail of the line, so it is looked for in the whole
            // information list and not at a fixed row.
            bool film = false;
            for (int i = 0; i < d->vInfos->rowCount(); ++i)
                film = film || d->vInfos->item(i, 1)->text() == u"Un film";
            QVERIFY(film);
            d->bSkip->click();
        } else {
            // Cancelling ends the whole pass, whereas skipping goes on to the next title. The last
            // line stays unmatched either way.
            d->cxButton2->click();
        }
        // Armed again once the current dialog has been answered, for the next one. After the third
        // there is none, and a timer still polling could reach into a later test.
        if (seen.size() < 3)
            whenShown<TFAskIdentifieOeuvre>(answer);
    };
    whenShown<TFAskIdentifieOeuvre>(answer);
    m_p->clear();
    w->bStartWorksMatch->click();
    // La vie en rose is missing from the list: its code FRZ1 belongs to work 100, so it is matched
    // without asking.
    QCOMPARE(seen, QStringList({"La Boheme", "Milo", "Zebre"}));
    // the end of the pass counts the lines matched, whoever matched them
    // (the server's matching and the pass alike)
    const QString matched = q(QStringLiteral("SELECT count(idoeu) FROM rights WHERE idimport = %1").arg(m_import));
    const QString lines = q(QStringLiteral("SELECT count(*) FROM rights WHERE idimport = %1").arg(m_import));
    QVERIFY(matched.toInt() >= 2);
    QCOMPARE(w->lPrevCount->text(), matched + QStringLiteral(" correspondance(s)"));
    // The two works still open are Milo, which was skipped, and Zebre, at which the pass was
    // cancelled. What was matched before the cancel is kept.
    QCOMPARE(m_p->messages.last(), QStringLiteral("Lancer le rapprochement des œuvres / %1 ligne(s) sur %2 "
                                                  "rapprochée(s) d'une œuvre ; 2 œuvre(s) encore sans correspondance")
                                       .arg(matched, lines));
    // La Boheme points to the new work of that spelling, not to the existing La Bohème that had
    // the focus. The songbook line is left out because it has no title.
    QCOMPARE(q(QStringLiteral("SELECT string_agg(title || '>' || COALESCE((SELECT titrelong FROM oeu o WHERE o.idoeu = "
                              "r.idoeu), '-'), ',' ORDER BY idright) "
                              "FROM rights r WHERE idimport = %1 AND title IS NOT NULL")
                   .arg(m_import)),
             QStringLiteral("La vie en rose>La Vie en rose,La Boheme>La Boheme,Milo>-,Zebre>-"));
    // the created work carries the line's code and the import; the code is learnt
    QCOMPARE(q(QStringLiteral("SELECT cocv || '|' || idimport FROM oeu WHERE titrelong = 'La Boheme'")),
             QStringLiteral("FRZ2|%1").arg(m_import));
    // One code was learnt in the pass, FRZ2. FRZ1 was there beforehand and is not listed as a
    // match of this import.
    QCOMPARE(w->vPrevWorksMatch->rowCount(), 1);
    QCOMPARE(w->vPrevWorksMatch->item(0, 2)->text(), QStringLiteral("FRZ2"));
    QCOMPARE(w->lWorksLeft->text(), QStringLiteral("2 œuvre(s) sans correspondance"));
    w->pcMain->setCurrentIndex(4);
    QCOMPARE(w->vCreatedWorks->rowCount(), 1);
    test::Screenshot(w.get(), QStringLiteral("matchrights_created"));
    w->pcMain->setCurrentIndex(3);
    test::Screenshot(w.get(), QStringLiteral("matchrights_works"));
}

void TestMatchWindows::groupAndUndo()
{
    // A new window on the same import: what it lists comes from the database, as
    // worksPassWithTheDialog left it.
    std::unique_ptr<TFMatchRights> w(TFMatchRights::Create(m_import));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    m_p->messages.clear();
    w->bCreateGroup->click();
    // the import has no label: the group is named all the same
    QCOMPARE(q(QStringLiteral(
                 "SELECT nom || '|' || dynamiccondition || '|' || idtypegroupe FROM groupes WHERE idtypegroupe = 9")),
             QStringLiteral("Import %1 - releve.csv|IDIMPORT=%1|9").arg(m_import));
    // The recorder joins the title of a message box and its text with a slash, so both are checked
    // in one string.
    QCOMPARE(m_p->messages, QStringList({"Groupe créé / Le groupe a été créé"}));
    // undoing the learnt code unmatches its lines; Cancel first changes nothing
    QCOMPARE(w->vPrevWorksMatch->rowCount(), 1);
    // The undo works on the current row, so one has to be selected first.
    w->vPrevWorksMatch->setCurrentCell(0, 0);
    // No answer is queued for this first click, and the row stays; the Yes queued below lets the
    // same click through.
    w->bDeletePrevMatch->click();
    QCOMPARE(w->vPrevWorksMatch->rowCount(), 1);
    m_p->answers.enqueue(Answer::Yes);
    w->bDeletePrevMatch->click();
    QCOMPARE(w->vPrevWorksMatch->rowCount(), 0);
    QCOMPARE(q(QStringLiteral("SELECT COALESCE(idoeu::text, '-') FROM rights WHERE title = 'La Boheme'")),
             QStringLiteral("-"));
    // The two works left open by the pass and La Boheme, which is open again, make 3.
    QCOMPARE(w->lWorksLeft->text(), QStringLiteral("3 œuvre(s) sans correspondance"));
}

void TestMatchWindows::cleanupTestCase()
{
    // The prompter goes before the fixture, the reverse of the order in which initTestCase created
    // them.
    m_p.reset();
    m_f.reset();
}

// Starts the tests with a GUI application, which the windows need. The moc code is included after
// it because the Q_OBJECT class is declared in this .cpp file.
VESK_GUI_TEST_MAIN(TestMatchWindows)
#include "tst_matchwindows.moc"
