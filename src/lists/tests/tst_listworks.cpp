// The works list window driven offscreen on a real database: the panel's
// modes and values, the search through the frame, the actions on a
// selection (open, create, duplicate, delete, merge, static group), the
// context menu and its templates, the active template kept per user.
#include "app/Registration.h"
#include "groups/Atelier2.h"
#include "lists/AskMemo.h"
#include "lists/ListWorks.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/VerticalGrid.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "records/FicheOeuvre.h"
#include "records/FusionOeuvres.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/Utils_Registry.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

using namespace vesk;

namespace {

// Answers the next modal memo with a text (or cancels it).
void answerMemo(const QString& text, bool ok = true)
{
    // To be called before the action that opens the memo: the modal dialog blocks its caller, and
    // the queued call runs in the dialog's own event loop. text and ok are captured by value
    // because answerMemo() has returned by then. QVERIFY leaves just the lambda, so when no memo
    // is up nothing is clicked.
    QTimer::singleShot(0, [text, ok] {
        auto* memo = qobject_cast<TFAskMemo*>(QApplication::activeModalWidget());
        QVERIFY(memo);
        memo->m1->setPlainText(text);
        (ok ? memo->bOk : memo->bCancel)->click();
    });
}

} // namespace

// The slots share one database, filled in initTestCase() with seven works, two groups and two
// templates. Several of them count on exactly seven works in the list, so a case that adds or
// renames works has to undo it before it ends.
class TestListWorks : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // The program's work and group sheets open now, by key name and record,
    // in opening order; closed without saving.
    static QList<QPair<QString, int>> takeOpened()
    {
        // Reading the list also empties it: each sheet reported is closed, so a second call
        // returns only what was opened since. Forms of other types are left open and not reported.
        QList<QPair<QString, int>> opened;
        // Null when the current prompter is not a recording one; no answers are queued then.
        auto* prompts = dynamic_cast<test::RecordingPrompter*>(&Prompter::current());
        for (QWidget* f : FormHost::current().forms()) {
            if (auto* sheet = qobject_cast<TFFicheOeuvre*>(f)) {
                opened << qMakePair(QStringLiteral("idoeu"), sheet->idoeu());
                // The edit is dropped before the sheet closes, so that closing finds no change to
                // ask about or to save.
                if (sheet->qOeuvres.isEditing())
                    sheet->qOeuvres.cancel();
                sheet->close();
            } else if (auto* group = qobject_cast<TFAtelierCatalogue*>(f)) {
                opened << qMakePair(QStringLiteral("idgroupe"), group->IdGroupe);
                if (group->qGroupe.isEditing())
                    group->qGroupe.cancel();
                if (prompts)
                    prompts->answers << Answer::No << Answer::No; // keep the group, drop edits
                group->close();
            }
        }
        // Widgets closed above may be waiting for a deferred delete. Sending those events now
        // destroys them here instead of at some later turn of the event loop, in the middle of the
        // next step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return opened;
    }
    // The two work ids read from the merge dialog, the one to keep first. Empty until a dialog has
    // been seen; init() clears it before each test.
    QVariantList m_merged;
    // Ids by work title, plus "G" and "H" for the two groups. operator[] inserts 0 for a title it
    // does not know, so a misspelt one gives a key that matches no work instead of an error.
    QHash<QString, int> m_id;

    // Runs the statement as well as reading its value, so INSERT ... RETURNING goes through here
    // too. A null result reads as 0.
    int id(const QString& sql) { return m_f->scalar(sql).toInt(); }
    // Titles of the list's rows, sorted.
    static QStringList titles(TFListWorks& w)
    {
        // Sorted because the tests compare which works are listed, not in which order.
        QStringList out;
        db::Query& q = w.frmSmartList1->qList();
        for (int r = 0; r < q.rowCount(); ++r)
            out << q.valueAt(r, q.fieldIndex("titrelong")).toString();
        out.sort();
        return out;
    }
    static void select(TFListWorks& w, const QList<int>& keys)
    {
        // Goes from keys to the query's row numbers, which is what the grid's source rows are. A
        // key that is not in the list is passed over without notice, and an empty key list clears
        // the selection.
        db::Query& q = w.frmSmartList1->qList();
        QList<int> rows;
        for (int r = 0; r < q.rowCount(); ++r)
            if (keys.contains(q.valueAt(r, q.fieldIndex("idoeu")).toInt()))
                rows << r;
        if (!rows.isEmpty())
            w.frmSmartList1->grid()->setCurrentSourceRow(rows.first());
        w.frmSmartList1->grid()->selectSourceRows(rows);
    }
    QList<int> works(const QStringList& titles)
    {
        QList<int> keys;
        for (const QString& t : titles)
            keys << m_id[t];
        return keys;
    }
    std::unique_ptr<TFListWorks> window()
    {
        auto w = std::make_unique<TFListWorks>();
        // The unique_ptr owns the window. Without this, close() would have Qt delete it as well,
        // and the tests that close a window would free it twice.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(900, 700);
        // Shown for real, since isVisible(), cell rectangles and mouse clicks need a window on the
        // screen, even an offscreen one.
        w->show();
        return w;
    }

private Q_SLOTS:
    void initTestCase();
    void init()
    {
        // Closes the sheets an earlier test left open, for example after a failed check, so that
        // the next call reports this test's alone.
        takeOpened();
        m_merged.clear();
    }
    void searchModes();
    void searchThroughTheFrame();
    void openSheets();
    void newWork();
    void duplicate();
    void deleteSelection();
    void mergeAndGroup();
    void contextMenuAndTemplates();
    void activeTemplatePerUser();
    void manyWorksReadInPages();
};

void TestListWorks::initTestCase()
{
    // Set before the fixture and any window, because the windows read their settings under this
    // prefix.
    RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
    m_f = std::make_unique<test::DataModuleFixture>();
    m_f->dm->OpenLookups();
    // Each work gets a cotage made from its title, such as C-Beta, so a search on either column
    // can point at one known work.
    for (const char* t : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta"})
        m_id[QString::fromLatin1(t)] =
            id(QStringLiteral("INSERT INTO oeu(titrelong,cotage) VALUES ('%1','C-%1') RETURNING idoeu")
                   .arg(QLatin1String(t)));
    m_id["G"] = id("INSERT INTO groupes(nom) VALUES ('Album') RETURNING idgroupe");
    m_id["H"] = id("INSERT INTO groupes(nom) VALUES ('Film') RETURNING idgroupe");
    // Album holds Alpha, Beta and Gamma, and Film below holds Beta alone. Listing the first while
    // highlighting the second must therefore mark exactly one of three rows.
    for (const char* t : {"Alpha", "Beta", "Gamma"})
        m_f->exec(QStringLiteral("INSERT INTO oegroupes(idgroupe,idoeu) VALUES (%1,%2)").arg(m_id["G"]).arg(m_id[t]));
    m_f->exec(QStringLiteral("INSERT INTO oegroupes(idgroupe,idoeu) VALUES (%1,%2)").arg(m_id["H"]).arg(m_id["Beta"]));
    m_f->dm->RefreshViewListeGroupesOeuvres();
    // Whatever templates the database came with are removed, because the template menu is later
    // compared entry by entry.
    m_f->exec("DELETE FROM listtemplates");
    const int tpl = id("INSERT INTO listtemplates(name,maintable,virtualtablename) VALUES ('default','oeu','oeu') "
                       "RETURNING idlisttemplate");
    m_f->exec(QStringLiteral("INSERT INTO ltfields(idlisttemplate,fieldname) VALUES (%1,'titrelong'),(%1,'cotage')")
                  .arg(tpl));
    // Courte lacks the cotage column that default has. That missing column is how a test sees that
    // the list really changed template.
    const int other = id("INSERT INTO listtemplates(name,maintable,virtualtablename) VALUES ('Courte','oeu','oeu') "
                         "RETURNING idlisttemplate");
    m_f->exec(QStringLiteral("INSERT INTO ltfields(idlisttemplate,fieldname) VALUES (%1,'titrelong')").arg(other));

    // The windows reach the work and group sheets, the merge dialog and the payout check through
    // what is registered here.
    RegisterAllSubsystems();
}

void TestListWorks::searchModes()
{
    auto w = window();
    // Simple mode: title and code only; the list waits for the first search.
    QVERIFY(!w->AdvancedMode());
    QStringList shown;
    // Rows are compared by name, in the order shown, so neither captions nor languages matter.
    for (QTreeWidgetItem* item : w->vgFilters->shownRows())
        shown << w->vgFilters->rowOf(item)->name;
    QCOMPARE(shown, (QStringList{"ESearchTitle", "ESearchCode"}));
    QVERIFY(!w->frmSmartList1->qList().isActive());
    w->lAdvancedSearchClick();
    QVERIFY(w->AdvancedMode());
    QCOMPARE(w->vgFilters->shownRows().size(), 17);
    QVERIFY(w->LSimpleSearch->isVisible() && !w->lAdvancedSearch->isVisible());
    test::Screenshot(w.get(), QStringLiteral("listworks-advanced"));

    // A value typed in an advanced row still filters in simple mode.
    w->vgFilters->setValue(QStringLiteral("ESearchCotage"), QStringLiteral("c-be"));
    w->LSimpleSearchClick();
    QVERIFY(!w->AdvancedMode());
    w->bSearchClick();
    // The lower-case start c-be finds the cotage C-Beta: case is ignored and no wildcard is
    // needed.
    QCOMPARE(titles(*w), QStringList{"Beta"});
}

void TestListWorks::searchThroughTheFrame()
{
    // Declared before the window so that it is destroyed after it; questions asked while the
    // window goes away still reach it.
    test::RecordingPrompter prompts;
    auto w = window();
    w->bSearchClick();
    // No criterion set: all seven works are listed.
    QCOMPARE(titles(*w).size(), 7);
    w->vgFilters->setValue(QStringLiteral("ESearchTitle"), QStringLiteral("*ta"));
    w->bSearchClick();
    // The star stands for any beginning, so *ta keeps the four titles that end in ta and drops
    // Alpha, Gamma and Epsilon.
    QCOMPARE(titles(*w), (QStringList{"Beta", "Delta", "Eta", "Zeta"}));

    // Group listed, another highlighted: the frame's highlight column.
    w->vgFilters->setValue(QStringLiteral("ESearchTitle"), QVariant());
    w->vgFilters->setValue(QStringLiteral("ESearchGroup"), m_id["G"]);
    w->vgFilters->setValue(QStringLiteral("ESearchHighlightGroup"), m_id["H"]);
    w->bSearchClick();
    QCOMPARE(titles(*w), (QStringList{"Alpha", "Beta", "Gamma"}));
    db::Query& q = w->frmSmartList1->qList();
    QStringList marked;
    // PostgreSQL folds an unquoted alias to lower case, hence list_highlight1 for the
    // List_Highlight1 of the statement.
    for (int r = 0; r < q.rowCount(); ++r)
        if (q.valueAt(r, q.fieldIndex("list_highlight1")).toBool())
            marked << q.valueAt(r, q.fieldIndex("titrelong")).toString();
    QCOMPARE(marked, QStringList{"Beta"});
    test::Screenshot(w.get(), QStringLiteral("listworks-highlight"));
    // The highlight emptied: the bound parameter becomes -1, nothing marked.
    w->vgFilters->setValue(QStringLiteral("ESearchHighlightGroup"), QVariant());
    w->bSearchClick();
    // q was taken before this search and is still the list's query: a new search reuses the
    // object. The column stays in the statement, and -1 is the id of no group here, so it is false
    // on every row.
    QCOMPARE(q.param("hl1idgr").toInt(), -1);
    for (int r = 0; r < q.rowCount(); ++r)
        QVERIFY(!q.valueAt(r, q.fieldIndex("list_highlight1")).toBool());

    // A bad regular expression is reported; the window goes on.
    w->vgFilters->setValue(QStringLiteral("ESearchGroup"), QVariant());
    // Two opening parentheses never closed: the server, not the window, finds the fault, and its
    // own text is expected in the details.
    w->vgFilters->setValue(QStringLiteral("ESearchFilm"), QStringLiteral("(("));
    w->bSearchClick();
    QCOMPARE(prompts.messages.last(), QStringLiteral("Le motif de recherche (expression régulière) n'est pas valide."));
    QVERIFY(prompts.details.last().contains(QStringLiteral("regular expression")));
    // The pattern has to be taken out again, or the next search would fail in the same way.
    w->vgFilters->setValue(QStringLiteral("ESearchFilm"), QVariant());
    w->bSearchClick();
    QCOMPARE(titles(*w).size(), 7);

    // The navigator's Refresh searches again.
    m_f->exec("UPDATE oeu SET titrelong='Alpha2' WHERE titrelong='Alpha'");
    QTest::mouseClick(w->frmSmartList1->navButton(12), Qt::LeftButton);
    QVERIFY(titles(*w).contains(QStringLiteral("Alpha2")));
    // The old title is put back because the other tests look for Alpha by name.
    m_f->exec("UPDATE oeu SET titrelong='Alpha' WHERE titrelong='Alpha2'");
}

void TestListWorks::openSheets()
{
    test::RecordingPrompter prompts;
    auto w = window();
    w->bSearchClick();
    select(*w, works({"Alpha"}));
    w->aEditWorkExecute();
    // takeOpened() closes the sheet too, so the next count starts from none.
    QCOMPARE(takeOpened(), (QList<QPair<QString, int>>{{"idoeu", m_id["Alpha"]}}));

    select(*w, works({"Alpha", "Beta", "Gamma", "Delta", "Epsilon"}));
    w->aEditWorkExecute(); // five: no question
    QCOMPARE(takeOpened().size(), 5);
    QVERIFY(prompts.messages.isEmpty());

    // Six is the first size that asks; the five above opened at once.
    select(*w, works({"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"}));
    // The answer is queued before the call, because the question is put and answered while
    // aEditWorkExecute() runs.
    prompts.answers << Answer::Cancel;
    w->aEditWorkExecute();
    QCOMPARE(prompts.messages.last(), QStringLiteral("Voulez-vous vraiment ouvrir 6 fiches œuvres ?"));
    QVERIFY(takeOpened().isEmpty());
    prompts.answers << Answer::Yes;
    // No new selection is made: the six works are still selected after the refusal.
    QTest::mouseClick(w->frmSmartList1->navButton(9), Qt::LeftButton); // the navigator's Edit
    QCOMPARE(takeOpened().size(), 6);
}

void TestListWorks::newWork()
{
    test::RecordingPrompter prompts;
    auto w = window();
    w->bSearchClick();
    const int before = id("SELECT count(*) FROM oeu");
    QTest::mouseClick(w->frmSmartList1->navButton(6), Qt::LeftButton);
    // the work sheet on a new work, stored at once
    const int created = id("SELECT max(idoeu) FROM oeu");
    QCOMPARE(id("SELECT count(*) FROM oeu"), before + 1);
    // The row was stored by the sheet and not through the list's query, so the list keeps its
    // seven rows until the next search.
    QCOMPARE(w->frmSmartList1->qList().rowCount(), 7); // the grid appended nothing
    QCOMPARE(takeOpened(), (QList<QPair<QString, int>>{{"idoeu", created}}));
    // the sheet left without saving keeps the row it stored at once
    QCOMPARE(id("SELECT count(*) FROM oeu"), before + 1);
    // RETURNING 0 gives id() a value to read from what is otherwise a plain delete.
    id(QStringLiteral("DELETE FROM oeu WHERE idoeu = %1 RETURNING 0").arg(created)); // the other cases' fixture
}

void TestListWorks::duplicate()
{
    test::RecordingPrompter prompts;
    auto w = window();
    w->bSearchClick();
    select(*w, works({"Gamma"}));
    const int before = id("SELECT count(*) FROM oeu");

    // One title a line; the empty line between the two makes no work, so two copies are expected
    // and not three.
    answerMemo(QStringLiteral("Gamma 2\n\nGamma 3"));
    // The window's own buttons come after the navigator's standard ones, starting at index 16, and
    // NavBtn_Duplicate counts from there.
    QTest::mouseClick(w->frmSmartList1->navButton(16 + w->NavBtn_Duplicate), Qt::LeftButton);
    QCOMPARE(id("SELECT count(*) FROM oeu"), before + 2);
    const int group =
        id(QStringLiteral("SELECT idgroupe FROM groupes WHERE nom='Duplication de l''œuvre %1'").arg(m_id["Gamma"]));
    // id() gives 0 when no such group exists, so this checks that the copies' group was made,
    // under a name that carries the source work's id.
    QVERIFY(group > 0);
    QCOMPARE(id(QStringLiteral("SELECT count(*) FROM oegroupes WHERE idgroupe=%1").arg(group)), 2);
    QCOMPARE(prompts.messages.last(), QStringLiteral("Dupliquer une œuvre / 2 œuvre(s) créée(s)"));
    // With several copies the group that gathers them opens, not a sheet for each.
    QCOMPARE(takeOpened(), (QList<QPair<QString, int>>{{"idgroupe", group}}));

    // One title: the new work's sheet.
    answerMemo(QStringLiteral("Gamma 4"));
    // The handler is called directly this time; with a single title the copy's own sheet opens
    // instead of a group.
    w->aCloneWorkExecute();
    const int copy = id("SELECT idoeu FROM oeu WHERE titrelong='Gamma 4'");
    QCOMPARE(takeOpened(), (QList<QPair<QString, int>>{{"idoeu", copy}}));

    // Cancelled: nothing.
    answerMemo(QStringLiteral("Gamma 5"), false);
    w->aCloneWorkExecute();
    QCOMPARE(id("SELECT count(*) FROM oeu WHERE titrelong='Gamma 5'"), 0);
    QVERIFY(takeOpened().isEmpty());

    // A refused copy: the error, a notice of no work, nothing opened.
    answerMemo(QString(101, u'x'));
    w->aCloneWorkExecute();
    QCOMPARE(prompts.messages.last(), QStringLiteral("Dupliquer une œuvre / 0 œuvre(s) créée(s)"));
    QVERIFY(takeOpened().isEmpty());
    // The space before the percent sign matters: Gamma 2 and the other copies go, the fixture's
    // Gamma stays.
    m_f->exec("DELETE FROM oeu WHERE titrelong LIKE 'Gamma %'");
    m_f->exec(QStringLiteral("DELETE FROM groupes WHERE idgroupe=%1").arg(group));
}

void TestListWorks::deleteSelection()
{
    test::RecordingPrompter prompts;
    // The test deletes works of its own, so the seven of the fixture are still there for the tests
    // that follow.
    const int a = id("INSERT INTO oeu(titrelong) VALUES ('Temp A') RETURNING idoeu");
    const int b = id("INSERT INTO oeu(titrelong) VALUES ('Temp B') RETURNING idoeu");
    auto w = window();
    w->bSearchClick();
    select(*w, {a, b});
    prompts.answers << Answer::Cancel;
    w->aDeleteWorksExecute();
    // Counted in the database and not in the list, which could still show works already gone.
    QCOMPARE(id(QStringLiteral("SELECT count(*) FROM oeu WHERE idoeu IN (%1,%2)").arg(a).arg(b)), 2);
    QVERIFY(prompts.messages.last().startsWith(QStringLiteral("Voulez-vous vraiment supprimer cette/ces œuvre(s) ?")));
    QCOMPARE(prompts.titles.last(), QStringLiteral("Suppression d'œuvre(s)"));

    prompts.answers << Answer::Yes;
    QTest::mouseClick(w->frmSmartList1->navButton(8), Qt::LeftButton);
    QCOMPARE(id(QStringLiteral("SELECT count(*) FROM oeu WHERE idoeu IN (%1,%2)").arg(a).arg(b)), 0);
    QCOMPARE(titles(*w).size(), 7); // searched again

    // Refused by the database: the error text, every work kept.
    const int c = id("INSERT INTO oeu(titrelong) VALUES ('Temp C') RETURNING idoeu");
    const int soc = id("INSERT INTO societes(nom) VALUES ('S') RETURNING idsociete");
    // A document whose item refers to Temp C, so that the server has a reason to refuse the
    // delete.
    const int doc =
        id(QStringLiteral("INSERT INTO bmdocs(doctype,idsociete) VALUES ('F',%1) RETURNING idbmdoc").arg(soc));
    m_f->exec(QStringLiteral("INSERT INTO bmdocitem(idbmdoc,idoeu) VALUES (%1,%2)").arg(doc).arg(c));
    w->bSearchClick();
    // Zeta has no tie to the document. It is selected with Temp C to see that one refused work
    // keeps the other from being deleted.
    select(*w, {c, m_id["Zeta"]});
    prompts.answers << Answer::Yes;
    w->aDeleteWorksExecute();
    QVERIFY(prompts.messages.last().startsWith(QStringLiteral("Erreur: ")));
    // The seven works of the fixture and Temp C.
    QCOMPARE(titles(*w).size(), 8);
    // The document goes first: as long as its item refers to Temp C, the work cannot be deleted.
    m_f->exec(QStringLiteral("DELETE FROM bmdocs WHERE idbmdoc=%1; DELETE FROM oeu WHERE idoeu=%2").arg(doc).arg(c));
}

void TestListWorks::mergeAndGroup()
{
    test::RecordingPrompter prompts;
    auto w = window();
    w->bSearchClick();
    // One work too few and one too many: both get the same message, and no dialog opens to block
    // the test.
    for (const QStringList& picked : {QStringList{"Alpha"}, QStringList{"Alpha", "Beta", "Gamma"}}) {
        select(*w, works(picked));
        w->aMergeWorksExecute();
        QCOMPARE(prompts.messages.last(),
                 QStringLiteral("Vous devez sélectionner exactement 2 oeuvres (avec Ctrl + clic)"));
        QVERIFY(m_merged.isEmpty());
    }
    select(*w, works({"Delta", "Beta"}));
    // Queued before the call for the same reason as in answerMemo(). When no merge dialog comes up
    // m_merged stays empty, and the size check below fails.
    QTimer::singleShot(0, this, [this] {
        // the program's merge dialog, on the two works; closed without merging
        if (auto* d = qobject_cast<TFFusionOeuvres*>(QApplication::activeModalWidget())) {
            m_merged = QVariantList{d->eKeepId->text().toInt(), d->eDelId->text().toInt()};
            d->reject();
        }
    });
    w->aMergeWorksExecute();
    QCOMPARE(m_merged.size(), 2);
    // Compared as sets, since which of the two works is kept is not what is tested here.
    QCOMPARE(QSet<int>({m_merged[0].toInt(), m_merged[1].toInt()}), QSet<int>({m_id["Beta"], m_id["Delta"]}));

    // The static group follows the selection's size.
    select(*w, {});
    QVERIFY(!w->aCreateGroup->isEnabled());
    select(*w, works({"Eta", "Zeta"}));
    QVERIFY(w->aCreateGroup->isEnabled());
    QCOMPARE(w->aCreateGroup->text(), QStringLiteral("Créer un groupe statique avec les 2 œuvre(s) sélectionnée(s)"));
    // trigger() does nothing on a disabled action, so this also depends on the selection having
    // enabled it.
    w->aCreateGroup->trigger();
    // The name is the default for new groups and may occur more than once; the highest id is the
    // one just made.
    const int group = id("SELECT max(idgroupe) FROM groupes WHERE nom='Nouveau groupe'");
    // string_agg sorts by idoeu, and min and max put the expected pair in the same order,
    // whichever work was inserted first.
    QCOMPARE(
        m_f->scalar(QStringLiteral("SELECT string_agg(idoeu::text,',' ORDER BY idoeu) FROM oegroupes WHERE idgroupe=%1")
                        .arg(group)),
        QStringLiteral("%1,%2").arg(std::min(m_id["Eta"], m_id["Zeta"])).arg(std::max(m_id["Eta"], m_id["Zeta"])));
    QCOMPARE(takeOpened().last(), qMakePair(QStringLiteral("idgroupe"), group));
}

void TestListWorks::contextMenuAndTemplates()
{
    test::RecordingPrompter prompts;
    auto w = window();
    w->bSearchClick();
    select(*w, works({"Alpha", "Beta"}));
    // Preparing the menu sets texts and enabled states from the current selection, so it is called
    // again below after the selection changes.
    QMenu* menu = w->PrepareListMenu();
    QStringList entries;
    for (QAction* a : menu->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(entries, (QStringList{"Créer une œuvre", "Modifier l'œuvre", "Supprimer une/des œuvre(s)",
                                   "Dupliquer une œuvre", "-", "Fusionner des œuvres", "Appliquer ce modèle",
                                   "Créer un groupe statique avec les 2 œuvre(s) sélectionnée(s)",
                                   "Vérifier les reversements", "-", "List templates"}));
    QVERIFY(w->aMergeWorks->isEnabled());
    // These states concern the menu entries. The handler and the navigator's Edit still take
    // several works, as openSheets() shows.
    QVERIFY(!w->aEditWork->isEnabled() && !w->aCloneWork->isEnabled() && !w->aApplyTemplate->isEnabled());
    select(*w, works({"Alpha"}));
    w->PrepareListMenu();
    QVERIFY(!w->aMergeWorks->isEnabled() && w->aEditWork->isEnabled() && w->aCloneWork->isEnabled());
    // The statements' payout check is registered: its entry is on for one work.
    QVERIFY(w->aVerifyPayouts->isEnabled() && w->aApplyTemplate->isEnabled());

    QStringList templates;
    // The active template's entry is the checked one, marked here with a star so that one
    // comparison covers names, order and check mark.
    for (QAction* a : w->mTemplates->actions())
        templates << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isChecked() ? "*" : ""));
    QCOMPARE(templates, (QStringList{"default*", "Courte", "-", "Edit list templates"}));
    // Choosing a template also searches again: the columns below have changed without any call to
    // bSearchClick().
    w->mTemplates->actions().at(1)->trigger();
    QCOMPARE(w->Template, QStringLiteral("Courte"));
    QCOMPARE(w->frmSmartList1->qList().fieldIndex("cotage"), -1); // the other template's columns

    // A right click on a data cell pops the menu; the selection stays.
    QTreeView* v = w->frmSmartList1->grid()->view();
    const QRect cell = v->visualRect(v->model()->index(2, 0));
    // Item views take mouse events on their viewport, so the click goes there. It returns with the
    // menu still open, which lets the next line look at it.
    QTest::mouseClick(v->viewport(), Qt::RightButton, {}, cell.center());
    QVERIFY(w->pmList->isVisible());
    w->pmList->hide();
    // Alpha was selected before the template changed, and it is still the selection after the new
    // search and the click on another cell.
    QCOMPARE(w->SelectedKeys(), QList<int>{m_id["Alpha"]});

    // A template missing from the database: the search falls back on
    // "default", the editor is not opened.
    w->Template = QStringLiteral("Disparu");
    w->bSearchClick();
    // The fallback concerns the list alone: the window's Template keeps the missing name, which is
    // why the editor's message below still quotes it.
    QCOMPARE(w->frmSmartList1->LTName(), QStringLiteral("default"));
    w->aEditListTemplatesExecute();
    QCOMPARE(prompts.messages.last(), QStringLiteral("Template Disparu not found"));
    w->Template = QStringLiteral("default");
    const int forms = int(FormHost::current().forms().size());
    w->aEditListTemplatesExecute();
    QCOMPARE(int(FormHost::current().forms().size()), forms + 1);
    // The editor was the last form opened; it is closed by hand because takeOpened() does not
    // handle this type.
    FormHost::current().forms().last()->close();
}

void TestListWorks::activeTemplatePerUser()
{
    {
        auto w = window();
        QCOMPARE(w->Template, QStringLiteral("default"));
        w->Template = QStringLiteral("Courte");
        w->close();
    }
    // The first window is closed and destroyed by now, so the name can only come from the stored
    // setting.
    QCOMPARE(ReadUserConfigString(QStringLiteral("FListWorks\\ActiveTemplate")), QStringLiteral("Courte"));
    auto w = window();
    QCOMPARE(w->Template, QStringLiteral("Courte"));
    w->bSearchClick();
    QCOMPARE(w->frmSmartList1->LTName(), QStringLiteral("Courte"));
    test::Screenshot(w.get(), QStringLiteral("listworks"));
    // Closing stores the active template, so default has to be set back first. The next test opens
    // a new window and needs the cotage column, which Courte does not have.
    w->Template = QStringLiteral("default");
    w->close();
}

// A catalogue of many works: the search shows its first rows while the
// others are read; the filter row and the grouping follow the rows as they
// come, the footer counts every row once all are read, and an export asked
// during the reading holds every row.
void TestListWorks::manyWorksReadInPages()
{
    const int total = 30000;
    // g % 10 spreads the rows evenly over ten values, V-0 to V-9, so each holds 30000 / 10 = 3000
    // works. The filter and group checks below rest on this.
    m_f->exec(QStringLiteral("INSERT INTO oeu(titrelong,cotage) SELECT 'Vrac ' || g, 'V-' || (g % 10) FROM "
                             "generate_series(1, %1) g")
                  .arg(total));
    m_f->exec("ANALYZE oeu"); // as the server's autovacuum would
    {
        auto w = window();
        // The query and the grid are fetched once and used through three searches; a search fills
        // them anew without replacing them.
        db::Query& q = w->frmSmartList1->qList();
        grid::DataGrid* g = w->frmSmartList1->grid();
        // The title filter leaves out the fixture's seven works, so the counts below are exactly
        // total.
        w->vgFilters->setValue(QStringLiteral("ESearchTitle"), QStringLiteral("vrac*"));
        w->bSearchClick();
        QVERIFY(q.isReading());
        // The search returns with some rows there and others still to come: the first page is in,
        // the reading goes on.
        QVERIFY(q.rowCount() > 0 && q.rowCount() < total);
        QVERIFY(g->rowCount() > 0);
        QVERIFY(w->frmSmartList1->navInfoText().endsWith(QStringLiteral("(lecture…)")));

        // a filter set while reading applies to the rows that come after
        grid::ColumnFilter flt;
        flt.op = grid::FilterOp::Equals;
        flt.operand = QStringLiteral("V-3");
        g->setColumnFilter(QStringLiteral("cotage"), flt);
        // Fewer than 3000 for now: just part of the V-3 works have been read.
        QVERIFY(g->rowCount() < total / 10);
        g->setFooterSummary(QStringLiteral("titrelong"), grid::SummaryKind::Count);
        // the footer's count so far, shown as such
        QVERIFY(g->footerLineText(0, QStringLiteral("titrelong")).endsWith(QStringLiteral(" …")));
        test::Screenshot(w.get(), QStringLiteral("listworks-reading"));
        // The macro lets the event loop run while it waits, up to 60 seconds, which is what lets
        // the remaining pages arrive.
        QTRY_VERIFY_WITH_TIMEOUT(!q.isReading(), 60000);
        // Reading can also stop because of an error, so its end is not enough to say that the rows
        // are complete.
        QVERIFY(q.readingFailure().isEmpty());
        // Once all rows are read the line loses its trailing mark and equals the plain footer
        // text.
        QCOMPARE(g->footerLineText(0, QStringLiteral("titrelong")), g->footerText(QStringLiteral("titrelong")));
        // The column filter works in the grid alone: the query holds all 30000 rows while the grid
        // shows the 3000 with V-3.
        QCOMPARE(q.rowCount(), total);
        QCOMPARE(g->rowCount(), total / 10);
        QCOMPARE(g->footerValue(QStringLiteral("titrelong")).toInt(), total / 10);
        QVERIFY(!w->frmSmartList1->navInfoText().contains(QStringLiteral("lecture")));

        // grouped while reading: every group once all rows are in
        g->setColumnFilter(QStringLiteral("cotage"), grid::ColumnFilter{});
        w->bSearchClick();
        QVERIFY(q.isReading());
        // Set while only some rows are in, so rows that come later have to join existing groups or
        // open new ones.
        g->setGroupField(QStringLiteral("cotage"));
        g->setFooterSummary(QStringLiteral("titrelong"), grid::SummaryKind::Count);
        QTRY_VERIFY_WITH_TIMEOUT(!q.isReading(), 60000);
        // One group for each of V-0 to V-9. The footer counts the works below them, not the
        // groups.
        QCOMPARE(g->groupCount(), 10);
        QCOMPARE(g->footerValue(QStringLiteral("titrelong")).toInt(), total);
        // The grouping is taken off so that the export below is of a plain list, one line a work.
        g->setGroupField(QString());

        // an export asked while the rows are still read waits for them
        w->bSearchClick();
        QVERIFY(q.isReading());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("oeuvres.xlsx"));
        // The call must not return before the reading has ended; the file is opened right after
        // it.
        w->frmSmartList1->ExportListTyped(file);
        auto book = spreadsheet::WorkbookReader::open(file);
        // Rows count from 0: the header is row 0 and the works are rows 1 to 30000, so the last
        // row's index equals total.
        QCOMPARE(book->sheet(0).lastRow(), total); // the header, then every work
    }
    // Deleted after the block has destroyed the window, so no list is still reading these rows.
    m_f->exec("DELETE FROM oeu WHERE titrelong LIKE 'Vrac %'");
}

VESK_GUI_TEST_MAIN(TestListWorks)
#include "tst_listworks.moc"
