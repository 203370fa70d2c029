/*
 * Tests the ribbon inside a real main window: its structure, where it reports an action to be, how
 * buttons mirror actions, shortcuts, minimising, the quick-access toolbar, saved layouts and
 * translated texts. Each test builds its own fixture, so changes to one ribbon don't reach the
 * next test. The text lookup is shared by the whole process and is reset after every test. Tests
 * that need visibility, clicks or keys must show the window first, because these depend on a shown
 * and often active window.
 */
#include "platform/ui/Ribbon.h"
#include "platform/ui/UiText.h"
#include "testsupport/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include <memory>

using namespace vesk::ui;
using Area = RibbonPlace::Area;

// Lets QtTest store the list as a column of test data and fetch it again.
Q_DECLARE_METATYPE(QList<RibbonPlace>)

namespace {

// A window shaped like the program's: the same action on several tabs,
// nested sub-menus, a drop-down on a checked action, an application menu
// and a quick-access toolbar.
struct Fixture {
    // Declared first, as the actions and menus created below are its children and go away with it.
    QMainWindow window;
    Ribbon* ribbon = nullptr;
    QHash<QString, QAction*> actions;

    // The object name is the key the tests use to look actions up, and saved layouts refer to
    // actions by it. The action only has the window as its parent and isn't added to it, so a
    // shortcut that works does so because of where the ribbon placed the action.
    QAction* action(const QString& name, const QString& caption, const QKeySequence& key = {})
    {
        auto* a = new QAction(caption, &window);
        a->setObjectName(name);
        a->setShortcut(key);
        actions.insert(name, a);
        return a;
    }

    Fixture()
    {
        ribbon = new Ribbon(&window);
        window.setMenuWidget(ribbon);
        // Gives the tests something outside the ribbon to click on.
        window.setCentralWidget(new QWidget);
        window.resize(1000, 600);

        QAction* listeAD = action("aListeAD", "Acteurs");
        // Differs from the caption, so a test can tell which of the two a button's tooltip starts
        // with.
        listeAD->setToolTip("Liste des ayants droit");
        QAction* listWorks = action("aListWorks", "Œuvres");
        QAction* listeImports = action("aListeImports", "Liste des imports");
        QAction* decomptes = action("aImprimerDecomptes", "Décomptes de royalties", QKeySequence("Ctrl+I"));
        QAction* cumul = action("aCumulRepart", "Cumul des montants bruts sur une/des répartition(s)");
        QAction* hit = action("aHitParade", "Hit parade");
        QAction* bulk = action("bBulkImport", "Bulk import", QKeySequence("Ctrl+Alt+B"));
        QAction* quitter = action("aQuitter", "&Quitter", QKeySequence("Alt+X"));
        QAction* onglets = action("aToggleTabbedMDI", "Onglets");
        onglets->setCheckable(true);
        QAction* cascade = action("WindowCascade1", "&Cascade");
        QAction* configuration = action("aConfiguration", "Configuration");
        QAction* reinit =
            action("aReinitRegistry", "Réinitialiser les préférences personnelles", QKeySequence("Ctrl+Shift+R"));

        // Several tests address tabs and groups by position, such as groups().at(3) for the
        // utilities. Adding a tab or group in front of the others means changing those numbers.
        RibbonTab* main = ribbon->addTab("rtMain", "Fonctions principales");
        RibbonGroup* base = main->addGroup("rgBase", "Base de données");
        base->addSmallAction(listeAD);
        base->addSmallAction(listWorks);
        // The separator stands between two kinds of buttons in one group, while groups themselves
        // follow without one.
        base->addSeparator();
        base->addLargeAction(listeImports);
        RibbonGroup* droits = main->addGroup("rgDroits", "Droits et décomptes");
        droits->addLargeAction(decomptes);
        RibbonGroup* analyse = main->addGroup("rgAnalyse", "Analyse / tracking");
        analyse->addLargeAction(hit);
        auto* analyses = new QMenu("Analyses", &window);
        QMenu* sacem = analyses->addMenu("SACEM");
        sacem->addAction(cumul);
        // The same action is a large button in this group and an entry of its sub-menu, so it has
        // two places on one tab.
        analyses->addAction(hit);
        analyse->addSmallMenu(analyses);
        RibbonGroup* utils = main->addGroup("rgUtilitaires", "Utilitaires");
        // Created without a title. The place of an entry in it is therefore expected under the
        // caption of the button that opens it, "Onglets".
        auto* pmWindows = new QMenu(&window);
        pmWindows->addAction(cascade);
        utils->addLargeAction(onglets, pmWindows);
        auto* autres = new QMenu("Autres", &window);
        // A menu inside a menu, so that the shortcut of its entry has to work from two levels
        // down.
        QMenu* danger = autres->addMenu("DANGER");
        danger->addAction(bulk);
        utils->addSmallMenu(autres);
        RibbonGroup* systeme = main->addGroup("rgSysteme", "Système");
        systeme->addLargeAction(quitter);

        // Repeats actions of the main tab. The ampersand in the title and the space at the end of
        // the group title below are deliberate test values: both have to come back from title()
        // and places() unchanged.
        RibbonTab* royalties = ribbon->addTab("rtRoyalties", "Royalties & décomptes");
        RibbonGroup* base2 = royalties->addGroup("rgBase2", "Base de données ");
        base2->addLargeAction(listeAD);
        base2->addLargeAction(listWorks);
        royalties->addGroup("rgDroits2", "Droits et décomptes")->addLargeAction(decomptes);

        RibbonTab* rare = ribbon->addTab("rtSecondary", "Fonctions secondaires");
        // The only place of this action is a tab that isn't shown at first, which the shortcut
        // test relies on.
        rare->addGroup("rgRare", "Rarement utilisé")->addSmallAction(reinit);

        ribbon->applicationMenu()->addAction(listeAD);
        ribbon->applicationMenu()->addSeparator();
        // This action appears on no tab, only here and on the quick-access toolbar.
        ribbon->applicationMenu()->addAction(configuration);
        ribbon->applicationMenu()->addAction(quitter);

        // The starting content, in this order. The layout tests remove from it, add to it and
        // compare the result.
        ribbon->addQuickAccessAction(listeAD);
        ribbon->addQuickAccessAction(configuration);
    }

    // Shown and active. The tests' windows share one display, where another
    // test's window may take the focus: activation is asked again until it
    // holds.
    void show()
    {
        window.show();
        bool active = false;
        for (int attempt = 0; attempt < 10 && !active; ++attempt) {
            window.raise();
            window.activateWindow();
            // Waits up to one second per attempt, so ten failed attempts take about ten seconds.
            active = QTest::qWaitForWindowActive(&window, 1000);
        }
        // A failure here ends only this helper. It is recorded for the running test, whose
        // function still continues after the call.
        QVERIFY(active);
    }
    // Presses the keys on the active window until the spy has seen a signal
    // (shortcuts go to the active window only), a few times at most.
    void press(const QKeySequence& keys, const QSignalSpy& spy)
    {
        // Stops at the first signal, so a late focus change costs a retry and not a failure. One
        // press that fires twice still leaves two signals in the spy, which the callers'
        // comparison with 1 catches.
        for (int attempt = 0; attempt < 5 && spy.isEmpty(); ++attempt) {
            // Activates the window again before each press, as another window may have taken the
            // focus since.
            show();
            QTest::keySequence(&window, keys);
        }
    }
};

// The expected place on a tab. An empty path means that the action has a button of its own in the
// group and isn't inside a menu.
RibbonPlace onTab(const QString& tab, const QString& tabTitle, const QString& group, const QString& groupTitle,
                  const QStringList& path = {})
{
    return {Area::Tab, tab, tabTitle, group, groupTitle, path};
}

// The button of the action on the main tab.
QToolButton* buttonOf(Ribbon* ribbon, QAction* action)
{
    // Matches by default action, so a button that merely opens a menu containing the action isn't
    // found. Gives null when there is no such button, which the tests check.
    for (auto* b : ribbon->tab("rtMain")->findChildren<QToolButton*>())
        if (b->defaultAction() == action)
            return b;
    return nullptr;
}

} // namespace

class TestRibbon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty lookup brings back the French texts that most tests compare with. It runs after a
    // failed test too, so a translation can't leak into the next one.
    void cleanup() { SetTextLookup({}); }

    void structure()
    {
        Fixture f;
        QCOMPARE(f.ribbon->tabs().size(), 3);
        QStringList titles;
        for (RibbonTab* t : f.ribbon->tabs())
            titles << t->title();
        QCOMPARE(titles, QStringList({"Fonctions principales", "Royalties & décomptes", "Fonctions secondaires"}));
        RibbonTab* main = f.ribbon->tab("rtMain");
        QVERIFY(main);
        // The tab added first is the current one without being selected.
        QCOMPARE(f.ribbon->currentTab(), main);
        QStringList groups;
        for (RibbonGroup* g : main->groups())
            groups << g->title();
        QCOMPARE(groups, QStringList({"Base de données", "Droits et décomptes", "Analyse / tracking", "Utilitaires",
                                      "Système"}));
        // An unknown name gives null and doesn't create a tab.
        QCOMPARE(f.ribbon->tab("nope"), nullptr);

        // Items keep their order; a sub-menu button stands for its menu.
        const auto& items = main->groups().at(2)->items();
        // The third group holds the hit parade button and the "Analyses" menu, in the order they
        // were added.
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).action, f.actions["aHitParade"]);
        QVERIFY(items.at(1).menu);
        QCOMPARE(items.at(1).menu->title(), QString("Analyses"));

        // Renaming a tab renames its tab-bar entry; an ampersand in a
        // title is shown, not taken as an access key.
        auto* bar = f.ribbon->findChild<QTabBar*>();
        main->setTitle("Main functions");
        // Only the tab object was renamed, so the tab bar has to follow by itself.
        QCOMPARE(bar->tabText(0), QString("Main functions"));
        // QTabBar reads a single ampersand as an access key, so the bar's text holds it doubled.
        // The tab's own title must stay as it was given, as the next check shows.
        QCOMPARE(bar->tabText(1), QString("Royalties && décomptes"));
        QCOMPARE(f.ribbon->tab("rtRoyalties")->title(), QString("Royalties & décomptes"));
    }

    // The expected lists also fix the order of the answer: places on tabs first, in tab order,
    // then the application menu, then the quick-access toolbar. Within a group, the button comes
    // before the sub-menu that follows it.
    void places_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<RibbonPlace>>("expected");
        const QString main = "Fonctions principales";
        QTest::newRow("on two tabs, the menu and the quick access")
            << "aListeAD"
            << QList<RibbonPlace>{onTab("rtMain", main, "rgBase", "Base de données"),
                                  onTab("rtRoyalties", "Royalties & décomptes", "rgBase2", "Base de données "),
                                  {Area::ApplicationMenu, {}, {}, {}, {}, {}},
                                  {Area::QuickAccess, {}, {}, {}, {}, {}}};
        QTest::newRow("large button and inside a sub-menu")
            << "aHitParade"
            << QList<RibbonPlace>{onTab("rtMain", main, "rgAnalyse", "Analyse / tracking"),
                                  onTab("rtMain", main, "rgAnalyse", "Analyse / tracking", {"Analyses"})};
        // The path runs from the outermost menu to the innermost and leaves out the action itself.
        QTest::newRow("nested sub-menu") << "aCumulRepart"
                                         << QList<RibbonPlace>{onTab("rtMain", main, "rgAnalyse", "Analyse / tracking",
                                                                     {"Analyses", "SACEM"})};
        // The menu has no title of its own, so the path holds the caption of the action on the
        // button.
        QTest::newRow("drop-down of a checked button")
            << "WindowCascade1"
            << QList<RibbonPlace>{onTab("rtMain", main, "rgUtilitaires", "Utilitaires", {"Onglets"})};
        // The same button seen from its own action: the path is empty, as the action isn't inside
        // its drop-down.
        QTest::newRow("the checked button itself")
            << "aToggleTabbedMDI" << QList<RibbonPlace>{onTab("rtMain", main, "rgUtilitaires", "Utilitaires")};
        // Places outside the tabs leave the tab, group and path fields empty.
        QTest::newRow("application menu and quick access only")
            << "aConfiguration"
            << QList<RibbonPlace>{{Area::ApplicationMenu, {}, {}, {}, {}, {}}, {Area::QuickAccess, {}, {}, {}, {}, {}}};
        QTest::newRow("another tab only")
            << "aReinitRegistry"
            << QList<RibbonPlace>{onTab("rtSecondary", "Fonctions secondaires", "rgRare", "Rarement utilisé")};
    }
    void places()
    {
        QFETCH(QString, action);
        QFETCH(QList<RibbonPlace>, expected);
        Fixture f;
        const QList<RibbonPlace> got = f.ribbon->places(f.actions[action]);
        // Compared first, because the loop below uses the same index on both lists.
        QCOMPARE(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            // Field by field, so a failure points at the part of the place that differs.
            QCOMPARE(int(got[i].area), int(expected[i].area));
            QCOMPARE(got[i].tab, expected[i].tab);
            QCOMPARE(got[i].tabTitle, expected[i].tabTitle);
            QCOMPARE(got[i].group, expected[i].group);
            QCOMPARE(got[i].groupTitle, expected[i].groupTitle);
            QCOMPARE(got[i].menuPath, expected[i].menuPath);
        }
        // An action that was never placed gives an empty list.
        QAction stray("Ailleurs");
        QVERIFY(f.ribbon->places(&stray).isEmpty());
    }

    // Changes the actions and menus directly, without calling the ribbon, and expects the buttons
    // to follow each change at once.
    void buttonsFollowTheirAction()
    {
        Fixture f;
        QAction* decomptes = f.actions["aImprimerDecomptes"];
        QToolButton* b = buttonOf(f.ribbon, decomptes);
        QVERIFY(b);
        QCOMPARE(b->text(), QString("Décomptes de\nroyalties")); // a large button: on two lines
        // Compared in the platform's own spelling of the key, since the tooltip is meant for the
        // user and the spelling differs between systems.
        QVERIFY2(b->toolTip().contains(QKeySequence("Ctrl+I").toString(QKeySequence::NativeText)),
                 qPrintable(b->toolTip()));
        QToolButton* ad = buttonOf(f.ribbon, f.actions["aListeAD"]);
        // The tooltip set on the action comes first, and not its caption.
        QVERIFY(ad->toolTip().startsWith("Liste des ayants droit"));

        decomptes->setText("Royalty statements");
        decomptes->setToolTip("Compute the statements");
        decomptes->setShortcut(QKeySequence("Ctrl+D"));
        // A new caption must go through the line breaking again: "Royalty statements" is split at
        // its only space.
        QCOMPARE(b->text(), QString("Royalty\nstatements"));
        QVERIFY(b->toolTip().startsWith("Compute the statements"));
        // The shortcut in the tooltip has to be the new one, even though the tooltip was set
        // before the shortcut changed.
        QVERIFY(b->toolTip().contains(QKeySequence("Ctrl+D").toString(QKeySequence::NativeText)));

        decomptes->setEnabled(false);
        QVERIFY(!b->isEnabled());

        // A hidden action hides its button (the language switches, the
        // palette sub-menu of a skin with one palette).
        f.show();
        // isVisible() is true only when all parent widgets are visible too, so the window has to
        // be shown before these checks mean anything.
        QVERIFY(b->isVisible());
        decomptes->setVisible(false);
        QVERIFY(!b->isVisible());
        decomptes->setVisible(true);
        QVERIFY(b->isVisible());
        QMenu* autres = nullptr;
        QToolButton* autresButton = nullptr;
        // The fourth group, utilities. Its first item also carries a menu, but an untitled one, so
        // the title has to be compared as well.
        for (const auto& item : f.ribbon->tab("rtMain")->groups().at(3)->items())
            if (item.menu && item.menu->title() == "Autres") {
                autres = item.menu;
                autresButton = qobject_cast<QToolButton*>(item.widget);
            }
        QVERIFY(autresButton && autresButton->isVisible());
        QCOMPARE(autresButton->menu(), autres);
        autres->setTitle("Others");
        // The button's text follows the menu's title, as a menu button has no action of its own to
        // mirror.
        QCOMPARE(autresButton->text(), QString("Others"));
        // A menu is hidden through its menu action; hiding the QMenu itself would only close it.
        autres->menuAction()->setVisible(false);
        QVERIFY(!autresButton->isVisible());
    }

    void rightClickOffersTheQuickAccess_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("onQuickAccess");
        QTest::addColumn<QString>("first");
        QTest::newRow("ribbon button") << "aHitParade" << false << "Ajouter à la barre d'accès rapide";
        // A ribbon button whose action is already on the toolbar offers removal. What counts is
        // the action's presence there, not which button was clicked.
        QTest::newRow("ribbon button already there") << "aListeAD" << false << "Retirer de la barre d'accès rapide";
        QTest::newRow("quick-access button") << "aConfiguration" << true << "Retirer de la barre d'accès rapide";
    }
    void rightClickOffersTheQuickAccess()
    {
        QFETCH(QString, action);
        QFETCH(bool, onQuickAccess);
        QFETCH(QString, first);
        Fixture f;
        f.show();
        QToolButton* button = nullptr;
        if (onQuickAccess) {
            // Found by object name, so that name is part of what the tests depend on.
            auto* bar = f.ribbon->findChild<QToolBar*>("quickAccess");
            button = qobject_cast<QToolButton*>(bar->widgetForAction(f.actions[action]));
        } else {
            button = buttonOf(f.ribbon, f.actions[action]);
        }
        QVERIFY(button && button->isVisible());
        const QPoint at = button->rect().center();
        // Built by hand because QtTest's mouse functions don't send a context menu event on a
        // right click.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, button->mapToGlobal(at));
        // Returns only when the event is handled, so the menu has to open without blocking. A menu
        // that ran its own event loop here would stop the test.
        QApplication::sendEvent(button, &event);
        QMenu* menu = nullptr;
        // Looks among the ribbon's direct children and takes the visible one, since the
        // application menu or another menu may exist there while closed.
        for (QMenu* m : f.ribbon->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
            if (m->isVisible())
                menu = m;
        QVERIFY(menu);
        QCOMPARE(menu->actions().first()->text(), first);
        // Triggers the entry directly, which doesn't close the menu, hence the call after it.
        menu->actions().first()->trigger();
        menu->close();
        // After "Ajouter" the action must be on the toolbar, and after "Retirer" it must not.
        QCOMPARE(f.ribbon->quickAccessActions().contains(f.actions[action]), first.startsWith("Ajouter"));
    }

    // One row for each way an action can be out of sight: on another tab, inside nested menus, or
    // on a minimised ribbon.
    void shortcutsTrigger_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<bool>("minimized");
        QTest::newRow("button on the shown tab") << "aImprimerDecomptes" << QKeySequence("Ctrl+I") << false;
        QTest::newRow("button on a hidden tab") << "aReinitRegistry" << QKeySequence("Ctrl+Shift+R") << false;
        QTest::newRow("inside nested sub-menus") << "bBulkImport" << QKeySequence("Ctrl+Alt+B") << false;
        // Placed twice, on a tab and in the application menu, yet one key press must trigger it
        // once and not count as ambiguous.
        QTest::newRow("application menu and tab") << "aQuitter" << QKeySequence("Alt+X") << false;
        QTest::newRow("ribbon minimised") << "aImprimerDecomptes" << QKeySequence("Ctrl+I") << true;
        QTest::newRow("sub-menu, ribbon minimised") << "bBulkImport" << QKeySequence("Ctrl+Alt+B") << true;
    }
    void shortcutsTrigger()
    {
        QFETCH(QString, action);
        QFETCH(QKeySequence, keys);
        QFETCH(bool, minimized);
        Fixture f;
        // Minimised before the first show, so the groups' buttons have never been visible when the
        // key is pressed.
        f.ribbon->setMinimized(minimized);
        f.show();
        // Connected before the keys are pressed, as signals emitted earlier wouldn't be counted.
        QSignalSpy spy(f.actions[action], &QAction::triggered);
        f.press(keys, spy);
        QCOMPARE(spy.count(), 1);
    }

    // The menu already belongs to the ribbon when the action is added. Both the reported place and
    // the shortcut have to include the new entry without another call to the ribbon.
    void actionAddedLaterToAPlacedMenu()
    {
        Fixture f;
        QMenu* autres = nullptr;
        for (const auto& item : f.ribbon->tab("rtMain")->groups().at(3)->items())
            if (item.menu && item.menu->title() == "Autres")
                autres = item.menu;
        QVERIFY(autres);
        QAction* late = f.action("aMantis", "Créer un ticket Mantis", QKeySequence("Ctrl+M"));
        autres->addAction(late);
        QCOMPARE(f.ribbon->places(late).size(), 1);
        QCOMPARE(f.ribbon->places(late).first().menuPath, QStringList({"Autres"}));
        f.show();
        QSignalSpy spy(late, &QAction::triggered);
        f.press(QKeySequence("Ctrl+M"), spy);
        QCOMPARE(spy.count(), 1);
    }

    void collapse()
    {
        Fixture f;
        f.show();
        // The area that shows the groups of the current tab, found by its object name.
        auto* pane = f.ribbon->findChild<QStackedWidget*>("pane");
        // Taken before minimising, as the reference for the smaller height.
        const int fullHeight = f.ribbon->sizeHint().height();
        // Counts the real changes of state over the whole test. Showing the groups for one use
        // isn't such a change, so it must not add to the count.
        QSignalSpy spy(f.ribbon, &Ribbon::minimizedChanged);

        f.ribbon->setMinimized(true);
        QVERIFY(f.ribbon->isMinimized());
        QVERIFY(!pane->isVisible());
        QVERIFY(f.ribbon->sizeHint().height() < fullHeight);
        QCOMPARE(spy.count(), 1);
        f.ribbon->setMinimized(true);
        QCOMPARE(spy.count(), 1); // no change, no signal

        // While minimised a tab click shows the groups for one use.
        auto* bar = f.ribbon->findChild<QTabBar*>();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QVERIFY(pane->isVisible());
        // The groups are visible but the state is unchanged, which is what sets this apart from
        // restoring the ribbon.
        QVERIFY(f.ribbon->isMinimized());
        QCOMPARE(f.ribbon->currentTab(), f.ribbon->tab("rtRoyalties"));
        QToolButton* decomptes = nullptr;
        // The helper above looks only on the main tab, and this button has to be the one on the
        // tab just opened.
        for (auto* b : f.ribbon->tab("rtRoyalties")->findChildren<QToolButton*>())
            if (b->defaultAction() == f.actions["aImprimerDecomptes"])
                decomptes = b;
        QVERIFY(decomptes);
        QSignalSpy triggered(f.actions["aImprimerDecomptes"], &QAction::triggered);
        QTest::mouseClick(decomptes, Qt::LeftButton);
        QCOMPARE(triggered.count(), 1);
        // Using a button ends the temporary display, and the click must still have reached the
        // action first.
        QVERIFY(!pane->isVisible());

        // A click elsewhere also ends the peek.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        // Opens the groups again, so that the next click has something to close.
        QVERIFY(pane->isVisible());
        QTest::mouseClick(f.window.centralWidget(), Qt::LeftButton);
        QVERIFY(!pane->isVisible());

        // The minimise button and a double click on a tab both toggle.
        QTest::mouseClick(f.ribbon->findChild<QToolButton*>("minimizeButton"), Qt::LeftButton);
        QVERIFY(!f.ribbon->isMinimized());
        QVERIFY(pane->isVisible());
        // Works on the restored ribbon, so the double click minimises it again.
        QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        QVERIFY(f.ribbon->isMinimized());
        // Minimised by the call, restored by the button, minimised by the double click: three
        // changes. The repeated call and both temporary displays add none.
        QCOMPARE(spy.count(), 3);
    }

    void layoutRoundTrip()
    {
        // Outlives the first fixture. Its window and actions are destroyed before the bytes are
        // used, so the restored layout can only find actions by name in the second window.
        QByteArray saved;
        {
            Fixture f;
            f.ribbon->removeQuickAccessAction(f.actions["aConfiguration"]);
            f.ribbon->addQuickAccessAction(f.actions["aCumulRepart"]);
            f.ribbon->addQuickAccessAction(f.actions["aImprimerDecomptes"]);
            // Every saved part is set to something other than its starting value, so a part that
            // isn't restored shows up in the checks.
            f.ribbon->setCurrentTab(f.ribbon->tab("rtSecondary"));
            f.ribbon->setMinimized(true);
            saved = f.ribbon->saveLayout();
        }
        Fixture g;
        // The number of signals during a restore isn't fixed, so the check asks only for at least
        // one.
        QSignalSpy changed(g.ribbon, &Ribbon::layoutChanged);
        QVERIFY(g.ribbon->restoreLayout(saved));
        QVERIFY(changed.count() >= 1);
        // The start was aListeAD and aConfiguration. The second was removed and two were appended,
        // which leaves three in this order.
        QCOMPARE(g.ribbon->quickAccessActions(),
                 QList<QAction*>({g.actions["aListeAD"], g.actions["aCumulRepart"], g.actions["aImprimerDecomptes"]}));
        QCOMPARE(g.ribbon->currentTab(), g.ribbon->tab("rtSecondary"));
        QVERIFY(g.ribbon->isMinimized());
        // Saving what was just restored must give the same bytes, so nothing is lost or reordered
        // on the way.
        QCOMPARE(g.ribbon->saveLayout(), saved);
    }

    void layoutRestoreSkipsWhatIsGone()
    {
        Fixture f;
        // The names hold one that no longer exists, one given twice and an empty one. The restore
        // still succeeds and leaves a single entry. The fixture's own two entries are gone,
        // because a restored list replaces the present one and isn't added to it.
        QVERIFY(f.ribbon->restoreLayout(
            RibbonLayout{false, "rtRemoved", {"aRemoved", "aListWorks", "aListWorks", ""}}.toBytes()));
        QCOMPARE(f.ribbon->quickAccessActions(), QList<QAction*>({f.actions["aListWorks"]}));
        // The stored tab doesn't exist, so the first tab remains current.
        QCOMPARE(f.ribbon->currentTab(), f.ribbon->tab("rtMain"));
    }

    // Refused data must change nothing: the bytes are checked before any part is applied, or the
    // half-length layout could leave a partly restored ribbon.
    void layoutRestoreRejectsDamage()
    {
        Fixture f;
        const QByteArray before = f.ribbon->saveLayout();
        QSignalSpy changed(f.ribbon, &Ribbon::layoutChanged);
        QVERIFY(!f.ribbon->restoreLayout(QByteArray("not a layout")));
        // Starts like a real layout and then breaks off, which tests more than the foreign text
        // above.
        QVERIFY(!f.ribbon->restoreLayout(before.left(before.size() / 2)));
        QCOMPARE(f.ribbon->saveLayout(), before);
        QCOMPARE(changed.count(), 0);
    }

    void contextMenuEditsQuickAccess()
    {
        Fixture f;
        QAction* hit = f.actions["aHitParade"];
        // Created without a parent, so the test owns the menu and deletes it through the pointer.
        std::unique_ptr<QMenu> menu(f.ribbon->createContextMenu(hit, nullptr));
        QCOMPARE(menu->actions().first()->text(), QString("Ajouter à la barre d'accès rapide"));
        menu->actions().first()->trigger();
        QCOMPARE(f.ribbon->quickAccessActions().last(), hit);
        // The toolbar comes last in the list of places, so the new entry is the last one.
        QCOMPARE(f.ribbon->places(hit).last().area, Area::QuickAccess);

        // The entry's wording is decided when the menu is built, so a new menu is needed to see
        // the changed state.
        menu.reset(f.ribbon->createContextMenu(hit, nullptr));
        QCOMPARE(menu->actions().first()->text(), QString("Retirer de la barre d'accès rapide"));
        menu->actions().first()->trigger();
        QVERIFY(!f.ribbon->quickAccessActions().contains(hit));

        // Without an action there is nothing to add or remove, and only the entry for minimising
        // is left.
        menu.reset(f.ribbon->createContextMenu(nullptr, nullptr));
        QCOMPARE(menu->actions().size(), 1);
        QAction* minimize = menu->actions().first();
        // Checkable, with the mark showing the present state: unchecked while the ribbon is at
        // full height.
        QVERIFY(minimize->isCheckable() && !minimize->isChecked());
        minimize->trigger();
        QVERIFY(f.ribbon->isMinimized());
    }

    void ownTextsFollowTheLanguage()
    {
        Fixture f;
        auto* minimizeButton = f.ribbon->findChild<QToolButton*>("minimizeButton");
        QCOMPARE(minimizeButton->toolTip(), QString("Réduire le ruban"));
        const QHash<QString, QString> english = {{"@Ribbon.Cmd_Minimize", "Minimise the ribbon"},
                                                 {"@Ribbon.Cmd_AddToQuickAccess", "Add to the quick access toolbar"}};
        // The table is captured by copy because the lookup stays installed until cleanup(), after
        // this function's variables are gone. A key that isn't in the table falls back to the
        // French text.
        SetTextLookup([english](const QString& key, const QString& french) { return english.value(key, french); });
        // Widgets that already exist keep their old texts until this call, as setting the lookup
        // doesn't notify them.
        f.ribbon->retranslate();
        QCOMPARE(minimizeButton->toolTip(), QString("Minimise the ribbon"));
        // Built after the switch, so its entries read the new texts at creation.
        std::unique_ptr<QMenu> menu(f.ribbon->createContextMenu(f.actions["aHitParade"], nullptr));
        QCOMPARE(menu->actions().first()->text(), QString("Add to the quick access toolbar"));
        QCOMPARE(menu->actions().last()->text(), QString("Minimise the ribbon"));
    }
};

VESK_GUI_TEST_MAIN(TestRibbon)
#include "tst_ribbon.moc"
