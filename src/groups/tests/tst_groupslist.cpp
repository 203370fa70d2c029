// The list of work groups driven offscreen on a real database: the tag
// list and the groups of each entry, the name filter, adding, duplicating,
// deleting and emptying groups, tagging by menu and by drop, tags created
// and renamed, the dynamic group of a tag, rebuilds, edits in place.
#include "groups/Atelier2.h"
#include "groups/ListeGroupesOeuvres.h"
#include "platform/grid/DataGrid.h"
#include "shell/FormHost.h"
#include "shell/Utils_Registry.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>

using namespace vesk;

// Stands in for the profitability calculator of the analyses: what the list
// asks of it.
class UnbuiltProfitabilityWindow : public QWidget {
    Q_OBJECT
public:
    // Static because the list creates the window itself through its registered class, so the test
    // holds no instance to ask. Each entry is the key and the subtitle joined by a slash, as in
    // "1/Groupe Album".
    static inline QStringList asked;
    // Q_INVOKABLE makes the method reachable by name through the meta-object; the list cannot know
    // a class defined in this source.
    Q_INVOKABLE void CalculateGroup(int idgroupe, const QString& subtitle)
    {
        asked << QString::number(idgroupe) + u'/' + subtitle;
    }
};

// Each test function starts from the same rows and a newly built window: init() makes them and
// cleanup() takes them down. Tests act through the window's own actions and data sets, then check
// the tables with q() and the displayed order with groups().
class TestGroupsList : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Answers to the questions are queued here before the action that asks them; the messages
    // shown are kept for comparison.
    std::unique_ptr<test::RecordingPrompter> m_p;
    std::unique_ptr<TFListeGroupesOeuvres> m_w;

    void exec(const QString& sql) { m_f->exec(sql); }
    // A single value as text, so counts are compared with strings such as "2".
    QString q(const QString& sql) { return m_f->scalar(sql); }
    // Keys of the groups listed, in the list's order.
    QString groups() const
    {
        QStringList ids;
        // Goes by displayed row and maps each one to its row in the data set, so that the order
        // checked is the one the user sees.
        for (int i = 0; i < m_w->vGroupes->rowCount(); ++i)
            ids << m_w->qGroupes.valueAt(m_w->vGroupes->sourceRowAt(i), m_w->qGroupes.fieldIndex("idgroupe"))
                       .toString();
        return ids.join(u',');
    }
    // Moving the current row of the tag list is what changes the groups listed. Negative keys are
    // the fixed entries: -1 all groups, -2 the last ten, -3 those without a tag. A failed QVERIFY
    // leaves only this helper, and the calling test goes on.
    void chooseTag(int idtag) { QVERIFY(m_w->qTags.locate({"idtag"}, {idtag})); }
    // Keys that are not in the present listing are passed over silently, so the tag chosen
    // beforehand must show the groups wanted.
    void selectGroups(const QList<int>& ids)
    {
        QList<int> rows;
        for (int r = 0; r < m_w->qGroupes.rowCount(); ++r)
            if (ids.contains(m_w->qGroupes.valueAt(r, m_w->qGroupes.fieldIndex("idgroupe")).toInt()))
                rows << r;
        m_w->vGroupes->selectSourceRows(rows);
        if (!rows.isEmpty())
            m_w->vGroupes->setCurrentSourceRow(rows.first());
        // Selected a second time because moving the current row can reduce a multiple selection to
        // that one row.
        m_w->vGroupes->selectSourceRows(rows);
    }
    // Returns a list of its own, so cleanup() can close sheets while going through it.
    QList<TFAtelierCatalogue*> sheets() const
    {
        QList<TFAtelierCatalogue*> open;
        for (QWidget* w : FormHost::current().forms())
            if (auto* s = qobject_cast<TFAtelierCatalogue*>(w))
                open << s;
        return open;
    }

private Q_SLOTS:
    void initTestCase() { RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk"); }
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_p = std::make_unique<test::RecordingPrompter>();
        DM->WorkstationId = QStringLiteral("0000000000000001.ci");
        // Twelve groups, of which 1 and 2 hold tags and 4 to 12 are bare. Work 3 belongs to both
        // group 1 and group 2, and only group 1 has a dynamic condition. The sequences are set to
        // 100, so the first group or tag a test creates gets key 101.
        for (const char* sql : {
                 "DELETE FROM typesgroupes",
                 "INSERT INTO typesgroupes (idtypegroupe, nom) VALUES (1, 'Standard'), (2, 'Disque')",
                 "INSERT INTO contrats (idcontrat, libelle, codezp, etage) VALUES (3, 'Contrat A', 'ZP', 2), (4, "
                 "'Autre', NULL, 1)",
                 "INSERT INTO oeu (idoeu, titrelong, idsociete) VALUES (1, 'Alpha', 1), (2, 'Beta', 1), (3, 'Gamma', "
                 "2)",
                 "INSERT INTO groupes (idgroupe, nom, idcontrat, dynamiccondition, tags) VALUES "
                 "(1, 'Album', 3, 'IDSOC=1', 'notes'), (2, 'Film', 3, NULL, NULL), (3, 'Vide', NULL, NULL, NULL)",
                 "INSERT INTO groupes (idgroupe, nom) SELECT g, 'G' || g FROM generate_series(4, 12) g",
                 "INSERT INTO oegroupes (idgroupe, idoeu) VALUES (1, 1), (1, 3), (2, 2), (2, 3)",
                 "INSERT INTO tags (idtag, name, objecttype, color) VALUES (1, 'Pop', 'G', 255), (2, 'Jazz', 'G', "
                 "NULL), "
                 "(3, 'Seul', 'G', NULL), (4, 'Oeuvre', 'W', NULL)",
                 "INSERT INTO taglinks (idtag, idgroupe) VALUES (1, 1), (1, 2), (2, 2)",
                 "SELECT setval('groupes_id_seq', 100), setval('tags_idtag_seq', 100)",
             })
            exec(QString::fromUtf8(sql));
        // Built after the rows are in, so that its lists find them when they are first read.
        m_w = std::make_unique<TFListeGroupesOeuvres>();
        // The unique_ptr owns the window; deletion on close would free it a second time.
        m_w->setAttribute(Qt::WA_DeleteOnClose, false);
        m_w->show();
    }
    void cleanup()
    {
        // The order matters: windows go first, while the database and the prompter they may still
        // call exist. Pending edits of a sheet are cancelled and a No is queued in case closing it
        // asks a question.
        m_w.reset();
        for (TFAtelierCatalogue* s : sheets()) {
            s->qGroupe.cancel();
            m_p->answers << Answer::No;
            s->close();
        }
        // Deferred deletions wait for an event loop, so they are run here, before the fixture
        // under the sheets disappears.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_p.reset();
        m_f.reset();
    }

    void tagsAndTheirGroups()
    {
        QStringList tags;
        for (int r = 0; r < m_w->qTags.rowCount(); ++r)
            tags << m_w->qTags.valueAt(r, m_w->qTags.fieldIndex("name")).toString();
        // Fixed entries come first, then the tags by name with their number of groups. Twelve
        // groups less the tagged 1 and 2 leave 10. Seul has no group and is left out; Oeuvre has
        // another object type.
        QCOMPARE(tags, QStringList({"● Tous les groupes ● (12)", "● 10 derniers groupes créés ●",
                                    "● Groupes sans tag associé ● (10)", "Jazz (1)", "Pop (2)"}));
        QStringList menu;
        for (QAction* a : m_w->siTags->actions())
            menu << a->text();
        QCOMPARE(menu, QStringList({"Jazz", "Pop", "Seul"})); // a tag without group is offered all the same

        QCOMPARE(groups(), QString("12,11,10,9,8,7,6,5,4,3,2,1")); // all groups, each once
        QVERIFY(m_w->qGroupes.locate({"idgroupe"}, {2}));
        QCOMPARE(m_w->qGroupes.text("tagname"), QString("Jazz, Pop"));
        // Groups 1 and 2 have two works each and the others none: 2 + 2 = 4. Work 3 counts once in
        // each of its groups.
        QCOMPARE(m_w->vGroupes->footerText("nboe"), QString("Σ 4"));
        chooseTag(-2);
        QCOMPARE(groups(), QString("12,11,10,9,8,7,6,5,4,3"));
        // The same ten keys for another reason: groups 1 and 2, too old for the last ten, are also
        // the two that hold tags.
        chooseTag(-3);
        QCOMPARE(groups(), QString("12,11,10,9,8,7,6,5,4,3"));
        chooseTag(1);
        QCOMPARE(groups(), QString("2,1"));
        // the groups of a coloured tag show its colour
        const QModelIndex cell = m_w->vGroupes->gridModel()->index(0, m_w->vGroupes->columnOfField("nom"));
        // The stored number keeps red in its low byte, so 255 is pure red; read as RGB it would be
        // blue.
        QCOMPARE(cell.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 0, 0));
        const QString dir = QCoreApplication::applicationDirPath() + "/../screenshots";
        QDir().mkpath(dir);
        m_w->resize(1200, 600);
        // Lets the resize and the layout take effect before the picture is taken.
        QCoreApplication::processEvents();
        const QString file = QDir(dir).absoluteFilePath("groups-list.png");
        QVERIFY(m_w->grab().toImage().save(file));
        qInfo("screenshot: %s", qPrintable(file));
    }

    void nameFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("part of a name, case aside") << "LBU"
                                                    << "1";
        QTest::newRow("one character wildcard") << "l_um"
                                                << "1";
        // The pattern may match anywhere in the name: "a%m" finds Album from its first letter to
        // its last, while Film has no "a".
        QTest::newRow("any run wildcard") << "a%m"
                                          << "1";
        QTest::newRow("nothing") << "zz"
                                 << "";
        QTest::newRow("empty: every group") << ""
                                            << "12,11,10,9,8,7,6,5,4,3,2,1";
    }
    void nameFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // Setting a text equal to the present one signals no change. The field starts empty, so
        // without this step the empty row would test nothing.
        m_w->EFiltre->setText("x");
        m_w->EFiltre->setText(typed);
        QCOMPARE(groups(), expected);
    }

    void addDuplicateDelete()
    {
        // Adding stores the group at once under key 101 and opens its sheet, before any name is
        // typed.
        m_w->aAjouter->trigger();
        QCOMPARE(q("SELECT nom FROM groupes WHERE idgroupe=101"), QString("Nouveau groupe"));
        QCOMPARE(sheets().size(), 1);
        QCOMPARE(sheets().first()->IdGroupe, 101);

        selectGroups({1});
        m_w->aDupliquer->trigger();
        // The copy keeps the condition but neither the contract nor the tags text. concat_ws skips
        // nulls, hence the dashes that keep their places visible.
        QCOMPARE(q("SELECT concat_ws('/', nom, dynamiccondition, COALESCE(idcontrat::text, '-'), COALESCE(tags, '-')) "
                   "FROM groupes WHERE idgroupe=102"),
                 QString("Dupli_Album/IDSOC=1/-/-"));
        QCOMPARE(q("SELECT string_agg(idoeu::text, ',' ORDER BY idoeu) FROM oegroupes WHERE idgroupe=102"),
                 QString("1,3"));
        QCOMPARE(q("SELECT count(*) FROM taglinks WHERE idgroupe=102"), QString("0"));
        // Keys run downwards in the list, so the newest groups lead.
        QVERIFY(groups().startsWith("102,101,"));

        selectGroups({101, 102});
        // One answer is used up by each question, so the refusal and the later acceptance are
        // queued separately.
        m_p->answers << Answer::No;
        m_w->aSupprimer->trigger();
        QCOMPARE(m_p->messages.last(),
                 QString("Supprimer ce(s) groupe(s) et ses/leurs associations\r\n(Ne détruit pas les oeuvres)"));
        QCOMPARE(q("SELECT count(*) FROM groupes WHERE idgroupe > 100"), QString("2"));
        m_p->answers << Answer::Yes;
        m_w->aSupprimer->trigger();
        QCOMPARE(q("SELECT count(*) FROM groupes WHERE idgroupe > 100"), QString("0"));
        QCOMPARE(q("SELECT count(*) FROM oeu"), QString("3")); // works stay
        QVERIFY(groups().startsWith("12,"));
    }

    void deleteTheWorksOfAGroup()
    {
        selectGroups({1});
        m_p->answers << Answer::No;
        m_w->aDeleteWorks->trigger();
        QCOMPARE(m_p->messages.last(),
                 QString("Supprimer les oeuvres inscrites au groupe Album ?\r\n(DANGER : détruit les oeuvres)"));
        QCOMPARE(q("SELECT count(*) FROM oeu"), QString("3"));
        m_p->answers << Answer::Yes;
        m_w->aDeleteWorks->trigger();
        // Group 1 holds works 1 and 3. Work 3 is destroyed although group 2 lists it too, which
        // leaves Beta alone; the group itself stays, emptied.
        QCOMPARE(q("SELECT string_agg(titrelong, ',') FROM oeu"), QString("Beta"));
        QCOMPARE(q("SELECT count(*) FROM groupes WHERE idgroupe=1"), QString("1"));
        QCOMPARE(q("SELECT count(*) FROM oegroupes WHERE idgroupe=1"), QString("0"));
    }

    void taggingByMenuAndByDrop()
    {
        selectGroups({3, 4});
        // The buttons follow the tags by name, without the fixed entries: Jazz 0, Pop 1, Seul 2.
        m_w->pmButtons.at(2)->trigger(); // Seul
        QCOMPARE(m_p->messages.last(), QString("Ajout d'un tag / Le tag Seul a bien été ajouté"));
        QCOMPARE(q("SELECT string_agg(idgroupe::text, ',' ORDER BY idgroupe) FROM taglinks WHERE idtag=3"),
                 QString("3,4"));
        m_w->pmButtons.at(2)->trigger(); // already tagged: nothing more
        QCOMPARE(q("SELECT count(*) FROM taglinks WHERE idtag=3"), QString("2"));

        // groups dragged from the list onto a tag's row
        selectGroups({1, 5});
        QVERIFY(TFListeGroupesOeuvres::CanDropGroupsFrom(m_w->vGroupes->view()));
        // The row is searched for because fixed entries come before the tags, and Seul has joined
        // the list now that it has groups.
        int jazz = -1;
        for (int r = 0; r < m_w->qTags.rowCount(); ++r)
            if (m_w->qTags.valueAt(r, m_w->qTags.fieldIndex("idtag")).toInt() == 2)
                jazz = r;
        // The result counts the links really added. Jazz had group 2 only, so groups 1 and 5 bring
        // it to 3.
        QCOMPARE(m_w->DropGroupsOnTag(m_w->vGroupes->view(), jazz), 2);
        QVERIFY(m_w->qTags.locate({"idtag"}, {2}));
        QCOMPARE(m_w->qTags.text("name"), QString("Jazz (3)")); // the list was read again
        QCOMPARE(groups(), QString("5,2,1"));
        selectGroups({1, 5});
        QCOMPARE(m_w->DropGroupsOnTag(m_w->vGroupes->view(), m_w->qTags.recNo()), 0); // tagged already
        // a drop on a fixed entry: the database refuses the link, said once per group
        m_p->messages.clear();
        chooseTag(-1);
        selectGroups({6});
        // Row 0 is the entry for all groups, whose key -1 has no row in tags.
        QCOMPARE(m_w->DropGroupsOnTag(m_w->vGroupes->view(), 0), 0);
        QCOMPARE(m_p->messages.size(), 1);
        QCOMPARE(q("SELECT count(*) FROM taglinks WHERE idgroupe=6"), QString("0"));
    }

    void tagsCreatedAndRenamed()
    {
        // Queued texts answer the prompts for a name; an empty optional stands for Cancel.
        m_p->texts << QString("Classique");
        m_w->aNewTag->trigger();
        QCOMPARE(q("SELECT name || '/' || objecttype FROM tags WHERE idtag=101"), QString("Classique/G"));
        QCOMPARE(m_w->pmButtons.size(), 4);
        m_p->texts << std::optional<QString>(); // cancelled
        m_w->aNewTag->trigger();
        // Four seeded tags and Classique make five; the cancelled prompt added none.
        QCOMPARE(q("SELECT count(*) FROM tags"), QString("5"));

        chooseTag(1);
        m_p->texts << QString("Rock");
        m_p->messages.clear();
        m_w->aRenameTag->trigger();
        // The number in brackets is the tag's key, 1, not its count of groups, which is 2.
        QCOMPARE(m_p->messages.value(0), QString("Renommer un tag / Nouveau nom pour le tag Pop (1)"));
        QCOMPARE(q("SELECT name FROM tags WHERE idtag=1"), QString("Rock"));
        QVERIFY(m_w->qTags.locate({"idtag"}, {1}));
        QCOMPARE(m_w->qTags.text("name"), QString("Rock (2)"));
        // The menu is sorted again: Classique, Jazz, Rock, Seul, which puts Rock at 2.
        QCOMPARE(m_w->pmButtons.at(2)->text(), QString("Rock"));

        // a fixed entry is no tag
        chooseTag(-1);
        m_p->messages.clear();
        m_w->aRenameTag->trigger();
        m_w->aTagToGroup->trigger();
        QVERIFY(m_p->messages.isEmpty());
    }

    void dynamicGroupOfATag()
    {
        chooseTag(1); // shown "Pop (2)"
        m_p->answers << Answer::No;
        m_w->aTagToGroup->trigger();
        // The name takes the tag's text as listed, count included, while the condition refers to
        // its key and so does not depend on the name.
        QCOMPARE(q("SELECT concat_ws('/', nom, dynamiccondition, idtypegroupe) FROM groupes WHERE idgroupe=101"),
                 QString("Tag: Pop (2)/IDTAGGRP=1/1"));
        // Groups 1 (works 1, 3) and 2 (works 2, 3) together give 1, 2, 3, with work 3 entered
        // once.
        QCOMPARE(q("SELECT string_agg(idoeu::text, ',' ORDER BY idoeu) FROM oegroupes WHERE idgroupe=101"),
                 QString("1,2,3"));
        QCOMPARE(m_p->messages.last(), QString("Groupe Tag: Pop (2) créé ! (101)\r\nVoulez-vous ouvrir sa fiche ?"));
        QVERIFY(sheets().isEmpty());
        // the same name again is made unique; Yes opens the sheet
        m_p->answers << Answer::Yes;
        m_w->aTagToGroup->trigger();
        QCOMPARE(q("SELECT nom FROM groupes WHERE idgroupe=102"), QString("Tag: Pop (2) (2)"));
        QCOMPARE(sheets().size(), 1);
        QCOMPARE(sheets().first()->IdGroupe, 102);
    }

    void groupMenuAndRebuilds()
    {
        selectGroups({1});
        // Called directly because it settles which actions are enabled for the current selection.
        m_w->pmPopup();
        QVERIFY(m_w->aVoirContrat->isEnabled());
        QVERIFY(m_w->aRebuildSelected->isEnabled());
        selectGroups({1, 2}); // one contract for both: still several rows
        m_w->pmPopup();
        QVERIFY(!m_w->aVoirContrat->isEnabled());
        QVERIFY(m_w->aRebuildSelected->isEnabled());
        // Neither group has a condition, so there is nothing to rebuild; one dynamic group among
        // those selected was enough above.
        selectGroups({2, 3});
        m_w->pmPopup();
        QVERIFY(!m_w->aRebuildSelected->isEnabled());

        // every selected group is passed, dynamic or not
        selectGroups({1, 2});
        m_w->pmPopup();
        m_w->aRebuildSelected->trigger();
        // IDSOC=1 matches works 1 and 2, so group 1 swaps work 3 for work 2. Group 2 has no
        // condition and keeps its works.
        QCOMPARE(q("SELECT string_agg(idgroupe || ':' || idoeu, ',' ORDER BY idgroupe, idoeu) FROM oegroupes"),
                 QString("1:1,1:2,2:2,2:3"));
        QVERIFY(m_w->qGroupes.locate({"idgroupe"}, {1}));
        QCOMPARE(m_w->qGroupes.value("nboe").toInt(), 2);
        // Work 3 now meets the condition of group 1 as well, which takes it from two works to
        // three.
        exec("UPDATE oeu SET idsociete=1 WHERE idoeu=3");
        m_w->aRebuildAll->trigger();
        QCOMPARE(q("SELECT count(*) FROM oegroupes WHERE idgroupe=1"), QString("3"));
        QCOMPARE(m_p->messages.last(), QString("Actualisation des groupes dynamiques / Actualisation terminée"));
        // a condition the server refuses is shown, the list goes on
        exec("UPDATE groupes SET dynamiccondition='IDSOC=x' WHERE idgroupe=2");
        m_p->messages.clear();
        m_w->aRebuildAll->trigger();
        // The refusal is the single message: the closing "Actualisation terminée" does not follow
        // it.
        QCOMPARE(m_p->messages.size(), 1);
        QVERIFY(m_p->messages.first().contains("IDSOC"));
        QVERIFY(m_w->isVisible());
    }

    void editedInPlace()
    {
        QAbstractItemModel* model = m_w->vGroupes->view()->model();
        QModelIndex name;
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex idx = model->index(i, m_w->vGroupes->columnOfField("nom"));
            if (idx.data().toString() == u"Vide")
                name = idx;
        }
        QVERIFY(name.isValid());
        QVERIFY(model->setData(name, "Plein"));
        // Retried while events run, since the edit may reach the table only after setData has
        // returned.
        QTRY_COMPARE(q("SELECT nom FROM groupes WHERE idgroupe=3"), QString("Plein"));
        const QModelIndex contract = name.siblingAtColumn(m_w->vGroupes->columnOfField("idcontrat"));
        // The cell takes the key of the contract, not its label.
        QVERIFY(model->setData(contract, 4));
        QTRY_COMPARE(q("SELECT idcontrat FROM groupes WHERE idgroupe=3"), QString("4"));
        QVERIFY(!(model->flags(name.siblingAtColumn(m_w->vGroupes->columnOfField("nboe"))) & Qt::ItemIsEditable));
    }

    void commandsOfOtherWindows()
    {
        QList<int> contracts;
        // The opener holds a reference to a local list, so it has to be withdrawn before this
        // function returns.
        RegisterRecordOpener("idcontrat", [&contracts](int id) { contracts << id; });
        selectGroups({1});
        m_w->aVoirContrat->trigger();
        selectGroups({3}); // no contract: nothing opens
        // The method is called without its action, so the case of no contract is reached whatever
        // the action's enabled state.
        m_w->VoirContrat();
        QCOMPARE(contracts, QList<int>({3}));
        RegisterRecordOpener("idcontrat", {});

        QVERIFY(!m_w->aRentabilite->isEnabled()); // the analyses are not there
        RegisterFormClass(TFListeGroupesOeuvres::ProfitabilityClass, [] { return new UnbuiltProfitabilityWindow; });
        // A second window is needed: the action's state reflects what was registered when the
        // window was made, and m_w came before the registration.
        TFListeGroupesOeuvres w;
        // This window lives on the stack, where deletion on close would be an error.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        QVERIFY(w.aRentabilite->isEnabled());
        QVERIFY(w.qGroupes.locate({"idgroupe"}, {1}));
        w.vGroupes->setCurrentSourceRow(w.qGroupes.recNo());
        w.aRentabilite->trigger();
        QCOMPARE(UnbuiltProfitabilityWindow::asked, QStringList({"1/Groupe Album"}));
        // Registrations outlast the test, so the class is left with a factory that yields no
        // window.
        RegisterFormClass(TFListeGroupesOeuvres::ProfitabilityClass, [] { return nullptr; });
    }

    void registeredWithTheMainWindow()
    {
        RegisterGroups();
        QVERIFY(FormClassRegistered("TFListeGroupesOeuvres"));
        // Windows are created by class name and handed to the caller, here to a unique_ptr.
        std::unique_ptr<QWidget> w(CreateForm("TFListeGroupesOeuvres"));
        QVERIFY(qobject_cast<TFListeGroupesOeuvres*>(w.get()));
        // a new window each time
        std::unique_ptr<QWidget> other(CreateForm("TFListeGroupesOeuvres"));
        QVERIFY(other.get() != w.get());
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        other->setAttribute(Qt::WA_DeleteOnClose, false);
    }
};

// The moc output is included just after, because the Q_OBJECT classes are defined in this source
// and not in a header.
VESK_GUI_TEST_MAIN(TestGroupsList)
#include "tst_groupslist.moc"
