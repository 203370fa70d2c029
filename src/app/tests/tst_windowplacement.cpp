// The program's windows on two screen sizes, through its own registrations
// and the main window's actions: the main window takes its screen's
// available area, every main list and sheet opens inside the work area at a
// useful size, a list on a new database shows its default columns, a
// window moved or resized reopens where it was left, and no empty frame
// stays when a window closes itself.
#include "admin/Backup.h"
#include "app/Registration.h"
#include "catalogue_import/ImportCatalogues.h"
#include "groups/Atelier2.h"
#include "groups/ListeGroupesOeuvres.h"
#include "groups/frameFicheGroupeOeuvresDuGroupe.h"
#include "importer/zelBulkImporterWindow.h"
#include "lists/DefaultListTemplates.h"
#include "lists/ListWorks.h"
#include "lists/ListeAD.h"
#include "lists/ListeBMDocs.h"
#include "lists/ListeContrats.h"
#include "lists/frameSmartList.h"
#include "platform/ui/Ribbon.h"
#include "records/FicheAD.h"
#include "records/FicheContrat.h"
#include "records/FicheOeuvre.h"
#include "records/WorkTools.h"
#include "records/frameFicheOeuvreDroits.h"
#include "royalty_import/ListeImports.h"
#include "shell/ChildWindowPlacement.h"
#include "shell/DataModule_Services.h"
#include "shell/Main.h"
#include "shell/Utils_Registry.h"
#include "statements/DecomptesV10.h"
#include "statements/FicheBMdoc.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTest>

using namespace vesk;

namespace {

// The two screens of the test, side by side.
const QRect Small(0, 0, 1366, 768), Large(1366, 0, 1600, 1000);

void registerProgramWindows()
{
    RegisterAllSubsystems();
}

// Matches the whole rectangle, so it gives null unless the platform took the screen layout that
// main() writes.
QScreen* screenAt(const QRect& r)
{
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry() == r)
            return s;
    return nullptr;
}

// The column a template field shows as, where the catalogue computes it
// under another name.
QString shownAs(const QString& field)
{
    return field == u"expnbworks" ? QStringLiteral("exp_nbworks") : field;
}

// Runs a list's search, as its search button does.
void search(QWidget* window)
{
    // Clicks the first visible button with either caption and stops, so one search runs at most.
    // If there is none, nothing happens, and the caller finds out from the inactive query.
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if ((b->text() == u"Rechercher" || b->text() == u"Actualiser") && b->isVisible()) {
            b->click();
            return;
        }
}

// The fields of a kind's default template that a list frame does not show.
QStringList missingDefaultColumns(TfrmSmartList* frame, const QString& maintable, const QString& virtualtable,
                                  const QString& name = QStringLiteral("default"))
{
    const DefaultListTemplate* t = FindDefaultListTemplate(maintable, virtualtable, name);
    // A missing frame, template or active query gives a one-entry list instead of an empty one,
    // because callers read an empty list as "all columns are there".
    if (!frame || !t || !frame->qList().isActive())
        return {QStringLiteral("(no list)")};
    QStringList missing;
    for (const QString& f : t->fields)
        if (frame->grid()->columnOfField(shownAs(f)) < 0)
            missing << f;
    return missing;
}

void settle()
{
    // Handling one event can post others, such as a close that leads to deleteLater(), hence
    // several rounds. Deferred deletions are sent explicitly because processEvents() alone does
    // not carry them out outside a running event loop.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Declared after the fixture, so it is destroyed before it even when cleanupTestCase() does
    // not run; the windows must not outlive their database.
    std::unique_ptr<TFMain> m_main;
    // Keys of the records made in initTestCase(), under short names such as "ad" or "oeu", not
    // under the names the record openers use.
    QHash<QString, int> m_id;

    QMdiArea* area() const { return m_main->mdiArea(); }
    QList<QMdiSubWindow*> frames() const { return area()->subWindowList(); }
    void closeAll()
    {
        // Frames go away through deferred deletion, so without the settling step frames() could
        // still list them.
        area()->closeAllSubWindows();
        settle();
    }
    // The frame of the window a step opened, the only one open.
    QMdiSubWindow* opened(const std::function<void()>& open)
    {
        // Starts from an empty area, so a single frame afterwards is surely the one this step
        // opened. None or several give null. A frame from an earlier call is closed here and must
        // not be used again.
        closeAll();
        open();
        settle();
        return frames().size() == 1 ? frames().first() : nullptr;
    }
    void showOn(const QRect& screen)
    {
        QScreen* s = screenAt(screen);
        QVERIFY(s);
        // The window is hidden while it changes screen and shown again through showInWorkArea(),
        // the call under test.
        m_main->hide();
        m_main->setScreen(s);
        m_main->showInWorkArea();
        settle();
        // Compared only after settling, as showing the window can post further resize events. A
        // failure here leaves showOn() only, not the test that called it.
        QCOMPARE(m_main->geometry(), s->availableGeometry());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Guards the rest: the layout comes from the file main() writes, and the tests need both
        // screens.
        QCOMPARE(QGuiApplication::screens().size(), 2);
        m_f = std::make_unique<test::DataModuleFixture>();
        // A prefix of its own, because the tests delete the whole key several times and must not
        // take other settings with it.
        RegistryPrefix = QStringLiteral("Software\\Zel\\VeskPlacementTest");
        // Clears placements left by a run that ended before cleanupTestCase().
        DeleteRegistryKey(RegistryPrefix);
        m_f->dm->OpenLookups();
        // Runs an INSERT with RETURNING and gives the new key; the text is read as UTF-8 for the
        // accented names.
        auto id = [&](const char* sql) { return m_f->scalar(QString::fromUtf8(sql)).toInt(); };
        m_id["ad"] = id("INSERT INTO ad (nom) VALUES ('Auteur Un') RETURNING idad");
        m_id["oeu"] = id("INSERT INTO oeu (titrelong) VALUES ('Première œuvre') RETURNING idoeu");
        m_id["societe"] = id("INSERT INTO societes (nom) VALUES ('Éditions') RETURNING idsociete");
        m_id["contrat"] =
            id("INSERT INTO contrats (idtypecontrat, libelle, etage) VALUES (1, 'Contrat', 1) RETURNING idcontrat");
        m_id["groupe"] = id("INSERT INTO groupes (nom) VALUES ('Groupe') RETURNING idgroupe");
        // Needs the company's key, so it must follow the societes insert.
        m_id["bmdoc"] = m_f->scalar(QStringLiteral("INSERT INTO bmdocs (doctype, number, title, idsociete) VALUES "
                                                   "('D', 'D-1', 'Devis', %1) RETURNING idbmdoc")
                                        .arg(m_id["societe"]))
                            .toInt();
        // CreateForm and OpenRecordByKey look names up in these registrations, so they come before
        // the main window and all tests.
        registerProgramWindows();
        m_main = std::make_unique<TFMain>();
    }
    void cleanupTestCase()
    {
        // The order matters: windows close first, since closing can still store a placement, then
        // the settings are deleted, and the database goes last because windows may use it until
        // they are gone.
        closeAll();
        m_main.reset();
        DeleteRegistryKey(RegistryPrefix);
        m_f.reset();
    }

    // The main window takes the available area of its screen, and its
    // ribbon fits the narrower one.
    void mainWindowTakesTheScreen()
    {
        // The check itself sits in showOn(), which compares the geometry with the available area.
        for (const QRect& s : {Small, Large})
            showOn(s);
        // The loop ended on the large screen; the ribbon has to fit the narrow one, 1366 wide.
        showOn(Small);
        QVERIFY2(m_main->ribbon()->minimumSizeHint().width() <= Small.width(),
                 qPrintable(QString::number(m_main->ribbon()->minimumSizeHint().width())));
        test::Screenshot(m_main.get(), QStringLiteral("main-1366x768"));
    }

    // Each main list and sheet opens inside the work area, at a useful
    // size; a list shows the default columns of its kind.
    void windowsOpenInsideTheWorkArea_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QString>("action"); // a main-window action, a registered window class
        QTest::addColumn<QString>("key");    // or a record opener's key
        QTest::addColumn<QString>("kind");   // maintable/virtualtable of the list's default template
        const struct {
            const char *name, *action, *key, *kind;
        } rows[] = {
            {"holders", "aListeAD", "", "ad/ad"},
            {"works", "aListWorks", "", "oeu/oeu"},
            {"royalty lines", "aListRights", "", "rights/rights"},
            {"exports", "aListeExports", "", "exports/exports"},
            {"quotes", "TFBMdocs:D", "", "bmdocs/devis"},
            {"invoices", "TFBMdocs:F", "", "bmdocs/factures"},
            {"contracts", "aListeContrats", "", ""},
            {"groups", "aGroupesOeuvres", "", ""},
            {"imports", "aListeImports", "", ""},
            {"royalty import", "aImportDroits", "", ""},
            {"statements", "aImprimerDecomptes", "", ""},
            {"backup", "aBackup", "", ""},
            {"work sheet", "", "idoeu", ""},
            {"holder sheet", "", "idad", ""},
            {"contract sheet", "", "idcontrat", ""},
            {"group sheet", "", "idgroupe", ""},
            {"quote sheet", "", "idbmdoc", ""},
        };
        // Crosses 17 windows with 2 screens, which gives 34 rows with tags such as "1366x768
        // works". The screenshot name below relies on the size being followed by a space.
        for (const QRect& screen : {Small, Large})
            for (const auto& r : rows)
                QTest::addRow("%dx%d %s", screen.width(), screen.height(), r.name)
                    << screen << QString::fromLatin1(r.action) << QString::fromLatin1(r.key)
                    << QString::fromLatin1(r.kind);
    }
    void windowsOpenInsideTheWorkArea()
    {
        QFETCH(QRect, screen);
        QFETCH(QString, action);
        QFETCH(QString, key);
        QFETCH(QString, kind);
        test::RecordingPrompter prompts;
        showOn(screen);
        DeleteRegistryKey(RegistryPrefix); // no placement kept from another row
        QMdiSubWindow* sub = opened([&] {
            // There are three ways in: "TFBMdocs:D" starts with TF and is a registered class,
            // "aListWorks" is the name of a main-window action, and a row without an action goes
            // through the record opener.
            if (action.startsWith(u"TF")) {
                QWidget* w = CreateForm(action);
                // Inside the lambda a failed check leaves the lambda only; no frame opens then,
                // and the check on sub below ends the test.
                QVERIFY2(w, qPrintable(action));
                // CreateForm only makes the widget; adding it to the main window is what gives it
                // a frame in the work area.
                m_main->addForm(w);
            } else if (!action.isEmpty()) {
                QAction* a = m_main->action(action);
                // The null check comes first, so a misspelt action name fails with its name
                // instead of crashing.
                QVERIFY2(a && a->isEnabled(), qPrintable(action));
                a->trigger();
            } else {
                // Translates the opener's key into the short name used in m_id; "idbmdoc" is the
                // one left for the last branch.
                OpenRecordByKey(key, m_id.value(key == u"idoeu"       ? QStringLiteral("oeu")
                                                : key == u"idad"      ? QStringLiteral("ad")
                                                : key == u"idcontrat" ? QStringLiteral("contrat")
                                                : key == u"idgroupe"  ? QStringLiteral("groupe")
                                                                      : QStringLiteral("bmdoc")));
            }
        });
        // The number of frames tells the two failures apart: 0 means nothing opened, 2 or more
        // that something came along.
        QVERIFY2(sub, qPrintable(QStringLiteral("%1 frames open").arg(frames().size())));
        // Sub-windows are children of the viewport, so its rectangle and their geometry share the
        // same coordinates. Touching the edge still counts as inside.
        const QRect work = area()->viewport()->rect();
        QVERIFY2(work.contains(sub->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 outside %5x%6")
                                                                .arg(sub->x())
                                                                .arg(sub->y())
                                                                .arg(sub->width())
                                                                .arg(sub->height())
                                                                .arg(work.width())
                                                                .arg(work.height())));
        // Cut to the work area in each direction, so that a low or narrow area does not ask for a
        // window larger than itself, which the check above would reject.
        const QSize minimum = MinimumChildSize.boundedTo(work.size());
        QVERIFY2(sub->width() >= minimum.width() && sub->height() >= minimum.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(sub->width()).arg(sub->height())));

        if (!kind.isEmpty()) {
            auto* frame = sub->widget()->findChild<TfrmSmartList*>();
            QVERIFY(frame);
            // Some lists may run their query while opening and others wait for the button;
            // searching only when inactive covers both without running it twice.
            if (!frame->qList().isActive())
                search(sub->widget());
            settle();
            // A query that did not start most likely left a message, so the recorded ones are
            // shown.
            QVERIFY2(frame->qList().isActive(), qPrintable(prompts.messages.join(u'|')));
            // The kind splits at the slash: "bmdocs/devis" asks for main table "bmdocs" and
            // virtual table "devis".
            const DefaultListTemplate* t = FindDefaultListTemplate(kind.section(u'/', 0, 0), kind.section(u'/', 1, 1));
            QVERIFY(t);
            for (const QString& f : t->fields)
                QVERIFY2(frame->grid()->columnOfField(shownAs(f)) >= 0, qPrintable(f));
        }
        // Covers opening and searching alike: neither may raise a message.
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join(u'|')));
        // Drops the size from the tag and joins the rest with hyphens: "1366x768 royalty lines"
        // gives "open-1366x768-royalty-lines".
        test::Screenshot(m_main.get(),
                         QStringLiteral("open-%1x%2-%3")
                             .arg(screen.width())
                             .arg(screen.height())
                             .arg(QString::fromLatin1(QTest::currentDataTag()).section(u' ', 1).replace(u' ', u'-')));
        // Each row leaves the area empty, which also checks that the frame really goes away for
        // each kind of window.
        sub->close();
        settle();
        QVERIFY(frames().isEmpty());
    }

    // The lists the sheets embed show their default columns on a new
    // database: the holder's works, rates and contracts, the royalty lines
    // of a work, the works of a group.
    void sheetListsShowTheirDefaultColumns()
    {
        test::RecordingPrompter prompts;
        showOn(Large);
        QMdiSubWindow* sub = opened([&] { OpenRecordByKey(QStringLiteral("idad"), m_id["ad"]); });
        auto* holder = sub ? qobject_cast<TFSaisieAD*>(sub->widget()) : nullptr;
        QVERIFY(holder);
        // The page is brought to the front and its events handled before the list is examined; a
        // list that had not started yet would be reported as "(no list)".
        holder->PC->setCurrentWidget(holder->tsOeuvres);
        settle();
        QCOMPARE(missingDefaultColumns(holder->frmSmartList1, "copyrightad", "actincop"), QStringList());
        // The three buttons reuse one frame and switch it to another kind. Nothing is settled in
        // between, so the click itself must have rebuilt the columns by the time it returns.
        holder->bRoy->click();
        QCOMPARE(missingDefaultColumns(holder->frmSmartList1, "royaltiesad", "actinroy"), QStringList());
        holder->bCtr->click();
        QCOMPARE(missingDefaultColumns(holder->frmSmartList1, "royaltiesad", "actinctr"), QStringList());

        // Closes the holder sheet first, so the holder pointer must not be used from here on.
        sub = opened([&] { OpenRecordByKey(QStringLiteral("idoeu"), m_id["oeu"]); });
        auto* work = sub ? qobject_cast<TFFicheOeuvre*>(sub->widget()) : nullptr;
        QVERIFY(work);
        // The royalty lines are read from frmDroits below, so this page must be the one that makes
        // its list active.
        work->showTab(3);
        settle();
        QCOMPARE(missingDefaultColumns(work->frmDroits->frmSmartList1, "rights", "rights"), QStringList());

        sub = opened([&] { OpenRecordByKey(QStringLiteral("idgroupe"), m_id["groupe"]); });
        auto* group = sub ? qobject_cast<TFAtelierCatalogue*>(sub->widget()) : nullptr;
        QVERIFY(group);
        TfrmFicheGroupeOeuvresDuGroupe* works = group->worksPage();
        QVERIFY(works);
        // Refreshes only when opening the sheet has not already started the list.
        if (!works->frmSmartList1->qList().isActive())
            works->aRefreshWorksListExecute();
        QCOMPARE(missingDefaultColumns(works->frmSmartList1, "oegroupes", "oegroupes"), QStringList());
        // One prompter covers all three sheets, so a message from any of them fails here.
        QCOMPARE(prompts.messages, QStringList());
        closeAll();
    }

    // A list whose template is gone still opens on its kind's default
    // columns, without a word.
    void missingTemplateFallsBackToDefaultColumns()
    {
        test::RecordingPrompter prompts;
        showOn(Small);
        // The rows are not put back, so tests declared after this one run without them; QtTest
        // runs the slots in the order of declaration.
        m_f->exec(QStringLiteral("DELETE FROM listtemplates WHERE maintable='ad'"));
        QMdiSubWindow* sub = opened([&] { m_main->action(QStringLiteral("aListeAD"))->trigger(); });
        QVERIFY(sub);
        auto* frame = sub->widget()->findChild<TfrmSmartList*>();
        QVERIFY(frame);
        search(sub->widget());
        settle();
        QVERIFY(frame->qList().isActive());
        // The expected fields are asked for after the deletion, so they cannot come from the rows
        // just removed.
        for (const QString& f : FindDefaultListTemplate(QStringLiteral("ad"), QStringLiteral("ad"))->fields)
            QVERIFY2(frame->grid()->columnOfField(f) >= 0, qPrintable(f));
        QCOMPARE(prompts.messages, QStringList());
        closeAll();
    }

    // A window moved and resized reopens where it was left; a placement
    // kept from a larger screen reopens inside the smaller one.
    void placementIsKept()
    {
        showOn(Large);
        DeleteRegistryKey(RegistryPrefix);
        // Both lambdas go through opened(), so each call closes what is open and starts afresh.
        auto openWorks = [&] { return opened([&] { m_main->action(QStringLiteral("aListWorks"))->trigger(); }); };
        auto openSheet = [&] { return opened([&] { OpenRecordByKey(QStringLiteral("idad"), m_id["ad"]); }); };
        // The same steps run for a list opened by an action and for a sheet opened by its key.
        // Wrapping them in std::function gives the two lambdas one type, which the braced list
        // needs.
        for (const auto& open :
             {std::function<QMdiSubWindow*()>(openWorks), std::function<QMdiSubWindow*()>(openSheet)}) {
            QMdiSubWindow* sub = open();
            QVERIFY(sub);
            // Fits the large screen: the right edge is at 57 + 910 = 967 and the bottom at 43 +
            // 615 = 658, so reopening has no reason to move or shrink it.
            const QRect left(57, 43, 910, 615);
            sub->setGeometry(left);
            closeAll();
            sub = open();
            QVERIFY(sub);
            QCOMPARE(sub->geometry(), left);

            // far right and low on the large screen: inside the small one
            sub->setGeometry(QRect(800, 300, 1200, 700));
            // Closed while still on the large screen, so the placement kept is the large one: it
            // reaches 800 + 1200 = 2000 across and 300 + 700 = 1000 down, past 1366 by 768.
            closeAll();
            showOn(Small);
            sub = open();
            QVERIFY(sub);
            QVERIFY(area()->viewport()->rect().contains(sub->geometry()));
            // The size is kept where it fits and cut where it does not: in a work area of, say,
            // 1366 by 560 the expected size is 1200 by 560.
            QCOMPARE(sub->size(), QSize(1200, 700).boundedTo(area()->viewport()->size()));
            closeAll();
            // The next opener starts with the placement meant for the large screen, so the main
            // window has to go back there.
            showOn(Large);
        }
    }

    // Two sheets of the same kind, with a kept placement, do not open one
    // exactly over the other; both stay inside.
    void secondSheetDoesNotHideTheFirst()
    {
        showOn(Small);
        DeleteRegistryKey(RegistryPrefix);
        const int second =
            m_f->scalar(QStringLiteral("INSERT INTO ad (nom) VALUES ('Auteur Deux') RETURNING idad")).toInt();
        // This first opening only leaves a placement behind; the sheet is moved and closed, and
        // the second opening picks the placement up.
        QMdiSubWindow* first = opened([&] { OpenRecordByKey(QStringLiteral("idad"), m_id["ad"]); });
        QVERIFY(first);
        first->setGeometry(100, 60, 800, 480);
        closeAll();
        first = opened([&] { OpenRecordByKey(QStringLiteral("idad"), m_id["ad"]); });
        QVERIFY(first);
        // Called directly, because opened() would close the first sheet before showing the second.
        OpenRecordByKey(QStringLiteral("idad"), second);
        settle();
        QCOMPARE(frames().size(), 2);
        // Picks the other frame by comparing pointers, so the test does not depend on the order of
        // the list.
        QMdiSubWindow* other = frames().last() == first ? frames().first() : frames().last();
        QCOMPARE(first->geometry(), QRect(100, 60, 800, 480));
        // Shifted by the same step both ways and not resized: a step of 20 would put it at 120,
        // 80, still 800 by 480. The first sheet must not have moved.
        QCOMPARE(other->geometry(), QRect(100 + CascadeStep, 60 + CascadeStep, 800, 480));
        closeAll();
    }

    // A window that closes, hides or frees itself takes its frame along:
    // the contract sheet after "Enregistrer la fiche", a work sheet closed
    // by its code, a holder sheet freed.
    void noEmptyFrameStays()
    {
        test::RecordingPrompter prompts;
        showOn(Small);
        QMdiSubWindow* sub = opened([&] { OpenRecordByKey(QStringLiteral("idcontrat"), m_id["contrat"]); });
        QVERIFY(sub);
        // Found by its caption, as the user would find it; a changed caption fails the check below
        // instead of skipping the save.
        QPushButton* save = nullptr;
        for (QPushButton* b : sub->widget()->findChildren<QPushButton*>())
            if (b->text() == u"Enregistrer la fiche")
                save = b;
        QVERIFY(save);
        save->click();
        settle();
        // Only frames() is asked, since sub may already point to a deleted frame.
        QVERIFY(frames().isEmpty());

        sub = opened([&] { OpenRecordByKey(QStringLiteral("idoeu"), m_id["oeu"]); });
        QVERIFY(sub);
        // Closes the inner window and not its frame, which has to follow by itself.
        sub->widget()->close();
        settle();
        QVERIFY(frames().isEmpty());

        sub = opened([&] { OpenRecordByKey(QStringLiteral("idad"), m_id["ad"]); });
        QVERIFY(sub);
        // The deletion is carried out in settle(). No close event is involved, so the frame must
        // react to its window being destroyed.
        sub->widget()->deleteLater();
        settle();
        QVERIFY(frames().isEmpty());

        // closing the frame closes the window once
        sub = opened([&] { m_main->action(QStringLiteral("aListWorks"))->trigger(); });
        QVERIFY(sub);
        int closes = 0;
        // Overrides a virtual method only and has no signals or slots, so this local class can do
        // without Q_OBJECT, which local classes may not have.
        struct Counter : QObject {
            int* n;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Close)
                    ++*n;
                // Lets the event go on to the window, so that counting does not change how it
                // closes.
                return false;
            }
        } counter;
        counter.n = &closes;
        // Watches the inner window, while the close below is sent to the frame.
        sub->widget()->installEventFilter(&counter);
        sub->close();
        settle();
        QVERIFY(frames().isEmpty());
        // Zero would mean the window was never told it was closing, and two that its closing code
        // ran twice.
        QCOMPARE(closes, 1);
    }
};

// Written out by hand because the platform reads the screen layout while QApplication is being
// built, so the file and the variable must be ready before that.
int main(int argc, char** argv)
{
    // two screens, whatever display the suite runs under
    QTemporaryFile config(QDir::tempPath() + QStringLiteral("/vesk-screens-XXXXXX.json"));
    // The file gets its final name only when opened, and the platform is pointed to it by that
    // name.
    if (!config.open())
        return 2;
    // The numbers come from Small and Large, the rectangles screenAt() compares with, so the two
    // cannot drift apart. A device pixel ratio of 1 keeps logical sizes equal to those written
    // here.
    config.write(QStringLiteral(R"({"windowFrameMargins": false, "screens": [
        {"name": "small", "x": %1, "y": %2, "width": %3, "height": %4, "logicalDpi": 96, "dpr": 1},
        {"name": "large", "x": %5, "y": %6, "width": %7, "height": %8, "logicalDpi": 96, "dpr": 1}]})")
                     .arg(Small.x())
                     .arg(Small.y())
                     .arg(Small.width())
                     .arg(Small.height())
                     .arg(Large.x())
                     .arg(Large.y())
                     .arg(Large.width())
                     .arg(Large.height())
                     .toUtf8());
    // The platform opens the file by name while this object still holds it, so buffered text must
    // be on disk first. The file is removed when config is destroyed, after the application.
    config.flush();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.fileName().toLocal8Bit());
    VESK_TEST_ENVIRONMENT();
    QApplication app(argc, argv);
    // Made after the application and destroyed before it, as the widgets it owns need a living
    // QApplication.
    TestWindowPlacement tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_windowplacement.moc"
