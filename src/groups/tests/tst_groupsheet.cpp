// The group sheet driven offscreen on a real database: opening, its pages,
// the ISRC panel, the questions of closing, the tags panel, the film and
// disc pages, and the works page with its filters, feedback menus,
// templates, query-bot hand-over, actions, dropped works and chain tree.
#include "app/Registration.h"
#include "groups/Atelier2.h"
#include "groups/ListeGroupesOeuvres.h"
#include "groups/frameFicheGroupeActeursDuGroupe.h"
#include "groups/frameFicheGroupeDisque.h"
#include "groups/frameFicheGroupeFilm.h"
#include "groups/frameFicheGroupeOeuvresDuGroupe.h"
#include "groups/frameFicheGroupeTags.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/LookupCombo.h"
#include "platform/i18n/Translations.h"
#include "records/frameArboOeuvre.h"
#include "shell/FormHost.h"
#include "shell/Utils.h"
#include "shell/Utils_Registry.h"
#include "shell/zelQueryBot.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolBox>
#include <QToolButton>
#include <QTreeView>

using namespace vesk;

// Stands for the catalogue export window, which no subsystem builds yet
// (issue 38): it remembers the group it was given.
class UnbuiltCatalogueExport : public QWidget {
    Q_OBJECT
public:
    // Static, so the test can read it without a pointer to the window. It is not emptied between
    // tests: otherWindows() expects exactly one entry, so a second test that exports would have to
    // clear it first.
    static inline QList<int> groups;
    // Q_INVOKABLE lets the sheet call this by name through the meta-object, without knowing this
    // class.
    Q_INVOKABLE void SelectGroup(int idgroupe) { groups << idgroupe; }
};

// Every slot, and every data row of closing(), runs between init() and cleanup(), so it starts
// from the same rows and may change them freely. Only the temporary folder, the registrations and
// the translations live for the whole run; a test that alters those has to put them back itself.
class TestGroupSheet : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Answers the program's questions from queues the tests fill beforehand (answers, texts) and
    // keeps what was said (messages, titles). An answer has to be queued before the call that asks
    // for it.
    std::unique_ptr<test::RecordingPrompter> m_p;
    // One folder for the whole run, used as the program folder. A file written there by one test
    // stays for the next ones unless it is removed.
    QTemporaryDir m_folder;

    void exec(const QString& sql) { m_f->exec(sql); }
    // The value comes back as text, which is why counts are compared with strings such as "4".
    QString q(const QString& sql) { return m_f->scalar(sql); }

    static QString shots()
    {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(dir);
        return QDir(dir).absolutePath();
    }
    static void shoot(QWidget* w, const QString& name)
    {
        // The fixed size keeps the images alike from run to run, and the pending events are
        // handled first so that layout is done before the grab. A failed QVERIFY in here only
        // leaves this helper: the test is marked failed but its slot goes on.
        w->resize(1280, 800);
        QCoreApplication::processEvents();
        const QString file = shots() + u'/' + name + QStringLiteral(".png");
        QVERIFY(w->grab().toImage().save(file));
        qInfo("screenshot: %s", qPrintable(file));
    }
    // The titles the works page lists, sorted.
    static QString listed(TFAtelierCatalogue* s)
    {
        // Reads the rows of the query behind the grid, not the painted cells. Sorting makes the
        // expected strings independent of the list's own order; an empty list gives an empty
        // string.
        db::Query& l = s->worksPage()->frmSmartList1->qList();
        QStringList t;
        for (int r = 0; r < l.rowCount(); ++r)
            t << l.valueAt(r, l.fieldIndex("titrelong")).toString();
        t.sort();
        return t.join(u',');
    }
    static QAction* menuEntry(QMenu* menu, const QString& textOrKey)
    {
        // Searches depth first through the submenus. An entry matches by its visible text or by
        // the key in its data, so fixed filters can be found by key and the feedback entries by
        // their label with its count. The callers trigger the result directly, so the entry has to
        // exist.
        for (QAction* a : menu->actions()) {
            if (a->text() == textOrKey || a->data().toString() == textOrKey)
                return a;
            if (a->menu())
                if (QAction* inner = menuEntry(a->menu(), textOrKey))
                    return inner;
        }
        return nullptr;
    }
    std::unique_ptr<TFAtelierCatalogue> open(int id)
    {
        auto s = std::make_unique<TFAtelierCatalogue>(id);
        // The unique_ptr owns the sheet. With delete-on-close left on, a close() would destroy it
        // a second time behind the pointer's back, and the tests could not look at the sheet after
        // closing it.
        s->setAttribute(Qt::WA_DeleteOnClose, false);
        s->show();
        return s;
    }
    QList<TFAtelierCatalogue*> openSheets() const
    {
        // Lists the sheets known to the form host, which are those the program opened itself. A
        // sheet made by open() is not among them: actionsOnWorks() has one of its own on screen
        // and still counts 1 after the first new group.
        QList<TFAtelierCatalogue*> sheets;
        for (QWidget* w : FormHost::current().forms())
            if (auto* s = qobject_cast<TFAtelierCatalogue*>(w))
                sheets << s;
        return sheets;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // init() deletes this registry key before each test, so the prefix has to be set before
        // the first one runs.
        RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
        QVERIFY(m_folder.isValid());
        RegisterAllSubsystems();
    }
    void init()
    {
        // The fixture comes first, because exec() below works on its database.
        m_f = std::make_unique<test::DataModuleFixture>();
        m_p = std::make_unique<test::RecordingPrompter>();
        DM->ProgramFolder = m_folder.path();
        // This id is the first part of the setting name that chainTreeFollowsTheFocus() reads
        // back.
        DM->WorkstationId = QStringLiteral("0000000000000001.ci");
        // Sheets remember their chosen templates under this key, as templates() shows. Without the
        // deletion, the choice of one test would change the lists of the next.
        DeleteRegistryKey(RegistryPrefix);
        // In group 10, Alpha has a chain with a controlled row, Beta one with none controlled,
        // Gamma a controlled row without role, and Delta no chain at all; Alpha and Beta also have
        // feedback. The filter tests rest on these differences. Parents are inserted before the
        // rows that refer to them. Explicit ids do not advance a sequence, so the setval calls at
        // the end move the sequences to 100 and the next generated id is 101, clear of the ids
        // used here.
        for (const char* sql : {
                 "INSERT INTO societes (idsociete, nom, isrcprefix) VALUES (1, 'ABC', 'FRABC'), (2, 'Sans', NULL)",
                 "DELETE FROM typesgroupes",
                 "INSERT INTO typesgroupes (idtypegroupe, nom) VALUES (1, 'Standard'), (2, 'Disque')",
                 "INSERT INTO contrats (idcontrat, libelle, codezp, etage) VALUES (3, 'Contrat A', 'ZP', 1)",
                 "INSERT INTO ad (idad, nom) VALUES (1, 'Auteur'), (2, 'Editeur')",
                 "INSERT INTO oeu (idoeu, titrelong, idsociete) VALUES (1, 'Alpha', 1), (2, 'Beta', 1), (3, 'Gamma', "
                 "NULL), "
                 "(4, 'Delta', NULL), (5, 'Outside', NULL), (6, 'Sans prefixe', 2)",
                 "INSERT INTO groupes (idgroupe, nom, istemporary) VALUES (10, 'Album', false), (11, 'Temp', true), "
                 "(12, 'Incomplet', false)",
                 "INSERT INTO oegroupes (idgroupe, idoeu) VALUES (10, 1), (10, 2), (10, 3), (10, 4), (11, 1), (12, 1), "
                 "(12, 6)",
                 "INSERT INTO copyrightad (idoeu, idad, role, mechowned, mechcoll, perfowned, perfcoll, lettrage, "
                 "iscontrolled) "
                 "VALUES (1, 1, 'CA', 50, 50, 50, 50, 'A', false), (1, 2, 'E', 50, 50, 50, 50, 'A', true), "
                 "(2, 1, 'CA', 100, 100, 100, 100, 'A', false), (3, 2, NULL, 100, 100, 100, 100, 'A', true)",
                 "INSERT INTO thirdparty (idthirdparty, nom) VALUES (1, 'Sacem'), (2, 'Soundex')",
                 "INSERT INTO importdetails (idoeu, idimport, idthirdparty, ackcode, message, detaildate) VALUES "
                 "(1, 10, 1, 'AS', 'ok', '2024-01-10'), (2, 11, 2, 'RJ', 'Doublon', '2024-02-01')",
                 "INSERT INTO tags (idtag, name, objecttype) VALUES (1, 'Pop', 'G'), (2, 'Jazz', 'G')",
                 "DELETE FROM listtemplates",
                 "INSERT INTO listtemplates (idlisttemplate, name, maintable, virtualtablename) VALUES "
                 "(1, 'default', 'oegroupes', 'oegroupes'), (2, 'Court', 'oegroupes', 'oegroupes'), "
                 "(3, 'copyright', 'copyrightad', 'actorsinworks'), (4, 'messages', 'importdetails', 'actorsinworks')",
                 "INSERT INTO ltfields (idlisttemplate, fieldname) VALUES (1, 'idoeu'), (1, 'titrelong'), (1, "
                 "'companyname'), "
                 "(2, 'idoeu'), (2, 'titrelong'), (3, 'idcopyright'), (3, 'idoeu'), (3, 'actorname'), (3, 'role'), "
                 "(3, 'mechowned'), (4, 'idimportdetail'), (4, 'idoeu'), (4, 'ackcode'), (4, 'idimport')",
                 "SELECT setval('groupes_id_seq', 100), setval('listtemplates_idlisttemplate_seq', 100), "
                 "setval('tags_idtag_seq', 100)",
             })
            exec(QString::fromUtf8(sql));
    }
    void cleanup()
    {
        // openSheets() returns a list of its own, so closing sheets inside the loop does not
        // disturb the iteration.
        for (TFAtelierCatalogue* s : openSheets()) {
            // Drops a pending edit. Answers left over by the test are then cleared, so that the
            // two refusals below are the first ones taken.
            s->qGroupe.cancel();
            s->setAttribute(Qt::WA_DeleteOnClose);
            m_p->answers.clear();
            m_p->answers << Answer::No << Answer::No; // keep temporary groups, drop edits
            s->close();
        }
        // close() only posts the deletion. It is carried out here, while the database the sheets'
        // queries use still exists; the fixture is reset last for the same reason.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_p.reset();
        m_f.reset();
    }

    void opensOnItsGroup()
    {
        auto s = open(10);
        // The number and name of the group make up the title; actionsOnWorks() relies on the " - "
        // between them.
        QCOMPARE(s->windowTitle(), QString("10 - Album"));
        QCOMPARE(s->ENbOeuvres->text(), QString("4"));
        QCOMPARE(s->ENom->text(), QString("Album"));
        QCOMPARE(s->EIdImport->text(), QString());
        QCOMPARE(s->activeTile(), int(TFAtelierCatalogue::TileWorks));
        QVERIFY(s->worksPage());
        QCOMPARE(listed(s.get()), QString("Alpha,Beta,Delta,Gamma"));
        QVERIFY(!s->tile(TFAtelierCatalogue::TileSongbook)->isEnabled());
        // the holders and workshop pages are the program's own
        QVERIFY(s->tile(TFAtelierCatalogue::TileHolders)->isEnabled());
        QVERIFY(s->tile(TFAtelierCatalogue::TileWorkshop)->isEnabled());
        // the export window is registered: its button opens it on this group
        QVERIFY(s->BExportCatalogue->isEnabled());
        // One row for the group's single company: Alpha and Beta share company 1, and the two
        // works without company add no row.
        QCOMPARE(s->vCodesISRC.rowCount(), 1);
        QVERIFY(s->BAttribuerCodesIsrc->isEnabled());
        // The group was inserted without a type, yet type 1 is shown.
        QCOMPARE(s->cbTypeGroupe->shownText(), QString("Standard"));
        // the secondary list shows the share chain under each work
        QVERIFY(s->worksPage()->frmSmartList1->grid()->hasDetail());
        QCOMPARE(s->worksPage()->cbChooseSecondaryListTemplate->currentText(), QString("copyright"));
        // The grids under the works are looked at only after everything has been expanded and the
        // pending events handled.
        s->worksPage()->aManualExpandAllExecute();
        QCoreApplication::processEvents();
        // a share-chain row without role stands out in red
        grid::DataGrid* gamma = s->worksPage()->frmSmartList1->grid()->detailGrid(2);
        QVERIFY(gamma);
        QCOMPARE(gamma->dataSet()->rowCount(), 1);
        const QModelIndex role = gamma->gridModel()->index(0, gamma->columnOfField("role"));
        QCOMPARE(role.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
        // The footer adds up the shares under this one work: a single row of 100, written with a
        // decimal comma.
        QCOMPARE(gamma->footerText("mechowned"), QString("Σ 100,00 %"));
        shoot(s.get(), "group-sheet-works");

        // other tiles: a page made once, the works page entered again each time
        s->ActivateTile(TFAtelierCatalogue::TileFilm);
        // The pointer is kept to show below, after leaving the tile and coming back, that the page
        // was reused and not built anew.
        QWidget* film = s->page(TFAtelierCatalogue::TileFilm);
        QVERIFY(qobject_cast<TfrmFicheGroupeFilm*>(film));
        s->ActivateTile(TFAtelierCatalogue::TileWorks);
        s->ActivateTile(TFAtelierCatalogue::TileFilm);
        QCOMPARE(s->page(TFAtelierCatalogue::TileFilm), film);
        // Puts a value in the field that was never chosen in the combo. init() cleared the
        // registry, so entering the page again has to bring back "default".
        s->worksPage()->TemplateOeu = "Court";
        s->ActivateTile(TFAtelierCatalogue::TileWorks);
        QCOMPARE(s->worksPage()->TemplateOeu, QString("default")); // entry step read the stored value again

        // a second sheet of the same group has its own log and filter
        auto other = open(10);
        s->Log("une ligne");
        s->whichlist_oeu = "noadcontrolled";
        QVERIFY(other->mLogs->toPlainText().isEmpty());
        QVERIFY(other->whichlist_oeu.isEmpty());
    }

    // The hints the sheet gives its own buttons (the agreement's, and those
    // its works page adds to the list's navigator) follow the English switch
    // and come back in French.
    void ownHintsFollowTheSwitch()
    {
        auto s = open(10);
        // Reads the hints afresh at each call. The list holds other buttons too, so only hints
        // that speak of works are kept, in either language, since the same lambda serves before,
        // during and after the switch. Their order is that of the child buttons, which the
        // expected lists follow.
        const auto hints = [&s] {
            QStringList h{s->bVoirContrat->toolTip(), s->bRefreshContrats->toolTip()};
            for (QToolButton* b : s->worksPage()->frmSmartList1->findChildren<QToolButton*>())
                if (b->toolTip().contains(QString::fromUtf8("œuvres")) || b->toolTip().contains("works"))
                    h << b->toolTip();
            return h;
        };
        const QStringList french{
            "Voir le contrat", "Actualiser la liste des contrats", QString::fromUtf8("Déployer toutes les œuvres"),
            QString::fromUtf8("Replier toutes les œuvres"), QString::fromUtf8("Filtrer la liste des œuvres")};
        QCOMPARE(hints(), french);
        i18n::Translations& t = i18n::Translations::instance();
        // A result of zero or less ends the test here, before the language is changed.
        QVERIFY(t.loadFile("en", VESK_ENGLISH_TEXTS) > 0);
        t.setLanguage("en");
        // The English hints are stored and French is restored before anything is compared.
        // QCOMPARE leaves the slot on failure, and the translations are shared by the whole run,
        // so comparing first could leave the later tests in English.
        const QStringList english = hints();
        t.setLanguage("fr");
        QCOMPARE(english, (QStringList{"View the agreement", "Refresh the list of agreements", "Expand all works",
                                       "Collapse all works", "Filter the works list"}));
        QCOMPARE(hints(), french);
    }

    void groupWithoutWorks()
    {
        exec("INSERT INTO groupes (idgroupe, nom) VALUES (13, 'Vide')");
        auto s = open(13);
        QCOMPARE(s->ENbOeuvres->text(), QString("0"));
        QCOMPARE(s->vCodesISRC.rowCount(), 0);
        QCOMPARE(listed(s.get()), QString());
        m_p->clear();
        // The handler is called directly, so it runs whether or not the button is enabled; a click
        // on a disabled button would do nothing.
        s->BAttribuerCodesIsrcClick();
        QCOMPARE(s->mLogs->toPlainText(), QString("Codes ajoutés : 0"));
        // said, not only logged
        QCOMPARE(m_p->messages, QStringList{"Le groupe ne contient aucune œuvre : aucun code ISRC n'a été attribué."});
        QCOMPARE(m_p->titles, QStringList{"Attribuer des codes ISRC"});

        // a contract from the work in focus, with no work: said, not thrown
        s->ActivateTile(TFAtelierCatalogue::TileWorks);
        TfrmFicheGroupeOeuvresDuGroupe* works = s->worksPage();
        QVERIFY(works);
        m_p->clear();
        // Counted beforehand and compared afterwards, to show that the refused request leaves no
        // contract behind.
        const QString contracts = q("SELECT count(*) FROM contrats");
        bool done = false;
        works->WorksNavButtonClick(*works->frmSmartList1, 16 + works->NavBtn_CreateContractFromWork, done);
        QCOMPARE(m_p->messages,
                 QStringList{"Choisissez d'abord dans la liste l'œuvre dont le contrat reprendra les royalties."});
        QCOMPARE(m_p->titles, QStringList{"Créer un contrat à partir de l'oeuvre"});
        QCOMPARE(q("SELECT count(*) FROM contrats"), contracts);
    }

    void isrcPanel()
    {
        auto s = open(10);
        // The code carries the year in two digits, padded with a zero. With the prefix FRABC and
        // the year 2031, the first code is FRABC3100001: prefix, 31, then the serial on five
        // digits.
        const QString yy = QString::number(QDate::currentDate().year() % 100).rightJustified(2, u'0');
        s->BAttribuerCodesIsrc->click();
        // Two codes for four works: Gamma and Delta have no company, so there is no prefix to
        // build a code from.
        QCOMPARE(s->mLogs->toPlainText(), QString("Codes ajoutés : 2"));
        QCOMPARE(q("SELECT string_agg(idoeu || ':' || code, ',' ORDER BY idoeu) FROM codesoeuvres"),
                 "1:FRABC" + yy + "00001,2:FRABC" + yy + "00002");
        // The company's row now shows the last serial given out, so the panel was read again after
        // the codes were added.
        QCOMPARE(s->vCodesISRC.value("serial").toInt(), 2);
        m_p->clear();
        s->BAttribuerCodesIsrc->click();
        // The log grows by a line for each click, while the message list was cleared just before
        // and holds only what the second click said.
        QCOMPARE(s->mLogs->toPlainText(), QString("Codes ajoutés : 2\nCodes ajoutés : 0"));
        QCOMPARE(m_p->messages,
                 QStringList{"Chaque œuvre du groupe a déjà son code ISRC : aucun code n'a été ajouté."});
        s->panels->setCurrentIndex(2);
        shoot(s.get(), "group-sheet-isrc");

        // a company without prefix: the button stays off and the row says why
        auto incomplete = open(12);
        QVERIFY(!incomplete->BAttribuerCodesIsrc->isEnabled());
        // locate() also moves to the row it finds, so the prefix read next is that of company 2.
        QVERIFY(incomplete->vCodesISRC.locate({"idsociete"}, {2}));
        QCOMPARE(incomplete->vCodesISRC.text("prefix"), QString("* MANQUANT *"));
    }

    void closing_data()
    {
        // Each row gives the group to open, whether its name is edited, the answers queued for the
        // questions, and what must hold afterwards: whether the window closed, the stored record,
        // and how many questions were asked.
        QTest::addColumn<int>("group");
        QTest::addColumn<bool>("editName");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("after"); // nom/istemporary, or "-" when deleted
        QTest::addColumn<int>("questions");
        QTest::newRow("permanent, untouched") << 10 << false << QList<Answer>{} << true << "Album/false" << 0;
        QTest::newRow("permanent, edited, saved")
            << 10 << true << QList<Answer>{Answer::Yes} << true << "Renamed/false" << 1;
        QTest::newRow("permanent, edited, dropped")
            << 10 << true << QList<Answer>{Answer::No} << true << "Album/false" << 1;
        // Cancel saves nothing and loses nothing: the database keeps the old name while the field
        // keeps the typed one.
        QTest::newRow("permanent, edited, cancel keeps the window")
            << 10 << true << QList<Answer>{Answer::Cancel} << false << "Album/false" << 1;
        QTest::newRow("temporary, delete") << 11 << false << QList<Answer>{Answer::Yes} << true << "-" << 1;
        // Deleting settles the edit as well, so only one question comes, where a save question
        // after it would make two.
        QTest::newRow("temporary, delete even when edited")
            << 11 << true << QList<Answer>{Answer::Yes} << true << "-" << 1;
        QTest::newRow("temporary, keep") << 11 << false << QList<Answer>{Answer::No} << true << "Temp/true" << 1;
        // Ignore answers both matters at once: istemporary becomes false and the typed name is
        // saved.
        QTest::newRow("temporary, ignore: permanent with the edits, no more question")
            << 11 << true << QList<Answer>{Answer::Ignore} << true << "Renamed/false" << 1;
        QTest::newRow("temporary, cancel") << 11 << false << QList<Answer>{Answer::Cancel} << false << "Temp/true" << 1;
    }
    void closing()
    {
        QFETCH(int, group);
        QFETCH(bool, editName);
        QFETCH(QList<Answer>, answers);
        QFETCH(bool, closed);
        QFETCH(QString, after);
        QFETCH(int, questions);
        auto s = open(group);
        if (editName) {
            // Selecting first makes the typing replace "Album" instead of adding to it. Key events
            // are used so that the field behaves as under a user's hands and puts the record in
            // edit mode, which the next check confirms.
            s->ENom->selectAll();
            QTest::keyClicks(s->ENom, "Renamed");
            QVERIFY(s->qGroupe.isEditing());
        }
        // Drops whatever was said while opening, so that the count below covers the closing alone.
        m_p->messages.clear();
        m_p->answers.clear();
        for (Answer a : answers)
            m_p->answers << a;
        // close() returns false when the window refuses. The sheet stays alive in both cases,
        // since open() turned delete-on-close off, so its fields can still be read below.
        QCOMPARE(s->close(), closed);
        QCOMPARE(m_p->messages.size(), questions);
        if (group == 11 && questions > 0)
            QVERIFY(m_p->messages.first().startsWith("Ceci est un groupe temporaire."));
        // The inner SELECT yields NULL when the group is gone, which COALESCE turns into "-". An
        // existing group gives its name and flag, such as "Temp/true".
        const QString now =
            q(QString("SELECT COALESCE((SELECT nom || '/' || istemporary FROM groupes WHERE idgroupe=%1), '-')")
                  .arg(group));
        QCOMPARE(now, after);
        if (!closed && editName)
            QCOMPARE(s->ENom->text(), QString("Renamed")); // the edit is still there
        // Deleting the group takes its links to works along.
        if (after == u"-")
            QCOMPARE(q("SELECT count(*) FROM oegroupes WHERE idgroupe=11"), QString("0"));
    }

    void conditionAndTemporarySwitch()
    {
        auto s = open(10);
        QVERIFY(s->ECondition->isReadOnly());
        // The button is a toggle: this click unlocks the field for typing and the second one locks
        // it again.
        s->bDynamicCondition->click();
        QVERIFY(!s->ECondition->isReadOnly());
        QTest::keyClicks(s->ECondition, "IDSOC=1");
        s->bDynamicCondition->click();
        QVERIFY(s->ECondition->isReadOnly());
        // the switch saves the record at once, the typed condition with it
        s->ckTemporary->click();
        QVERIFY(!s->qGroupe.isEditing());
        QCOMPARE(q("SELECT dynamiccondition || '/' || istemporary FROM groupes WHERE idgroupe=10"),
                 QString("IDSOC=1/true"));
    }

    void otherWindows()
    {
        QList<int> contracts;
        // The opener writes to a local list by reference, so it is replaced by an empty one at the
        // end, before that list goes out of scope.
        RegisterRecordOpener("idcontrat", [&contracts](int id) { contracts << id; });
        RegisterFormClass(TFAtelierCatalogue::CatalogueExportClass, [] { return new UnbuiltCatalogueExport; });
        auto s = open(10);
        // If this click opened anything, the list compared below would hold more than the single
        // 3.
        s->bVoirContrat->click(); // no contract: nothing
        s->cbContrat->setKeyValue(3);
        s->bVoirContrat->click();
        QCOMPARE(contracts, QList<int>({3}));
        QVERIFY(s->BExportCatalogue->isEnabled());
        s->BExportCatalogue->click();
        QCOMPARE(UnbuiltCatalogueExport::groups, QList<int>({10}));
        // The program made this window, so no pointer here owns it, and cleanup() closes group
        // sheets only.
        for (QWidget* w : FormHost::current().forms())
            if (qobject_cast<UnbuiltCatalogueExport*>(w))
                w->close();
        RegisterRecordOpener("idcontrat", {});
        RegisterFormClass(TFAtelierCatalogue::CatalogueExportClass, [] { return nullptr; });
    }

    void tagsPanel()
    {
        auto s = open(10);
        TfrmFicheGroupeTags* t = s->frmTags;
        QCOMPARE(t->qLinks.rowCount(), 0);
        QCOMPARE(t->qAvailable.rowCount(), 2);
        // Makes "Pop" the current row, the one the add button takes.
        QVERIFY(t->qAvailable.locate({"name"}, {"Pop"}));
        t->BAddTag->click();
        QCOMPARE(t->qLinks.rowCount(), 1);
        QCOMPARE(t->qLinks.text("tagname"), QString("Pop"));
        // A linked tag leaves the available list, so the same tag cannot be picked twice.
        QCOMPARE(t->qAvailable.rowCount(), 1);
        QCOMPARE(q("SELECT count(*) FROM taglinks WHERE idgroupe=10 AND idtag=1"), QString("1"));
        t->BRemoveTag->click();
        QCOMPARE(t->qLinks.rowCount(), 0);
        QCOMPARE(q("SELECT count(*) FROM taglinks"), QString("0"));
        t->BRemoveTag->click(); // nothing left: nothing happens
        QVERIFY(m_p->messages.isEmpty());
    }

    void filmAndDiscPages()
    {
        auto s = open(10);
        s->ActivateTile(TFAtelierCatalogue::TileFilm);
        auto* film = qobject_cast<TfrmFicheGroupeFilm*>(s->page(TFAtelierCatalogue::TileFilm));
        // The film fields typed here and the disc fields typed after the tile change end up in the
        // same group record. Nothing is saved in between; one Yes on closing stores them all.
        QTest::keyClicks(film->ETitreOriginal, "Le Film");
        QTest::keyClicks(film->EDureeFilm, "5400");
        s->ActivateTile(TFAtelierCatalogue::TileDisc);
        auto* disc = qobject_cast<TfrmFicheGroupeDisque*>(s->page(TFAtelierCatalogue::TileDisc));
        QCOMPARE(disc->cbGenreSCPP->count(), 22);
        // Each entry carries its genre code as item data, and findData() gives -1 for a code that
        // is absent.
        QCOMPARE(disc->cbGenreSCPP->findData(1), -1); // 1 and 8 are not offered
        QCOMPARE(disc->cbGenreSCPP->findData(8), -1);
        const int pop = disc->cbGenreSCPP->findText("POP");
        disc->cbGenreSCPP->setCurrentIndex(pop);
        // Qt emits activated() only when a user picks an entry, not for setCurrentIndex(), so the
        // signal the page waits for is sent by hand.
        Q_EMIT disc->cbGenreSCPP->activated(pop);
        QTest::keyClicks(disc->EUPC, "123456789012");
        shoot(s.get(), "group-sheet-disc");
        m_p->answers << Answer::Yes; // save
        QVERIFY(s->close());
        // concat_ws leaves out NULLs, so a field that was not saved would shorten the string and
        // fail the comparison. The 12 is the code stored for "POP".
        QCOMPARE(q("SELECT concat_ws('/', av_titreoriginal, av_dureefilm, rec_scpp_genre, rec_upc) FROM groupes "
                   "WHERE idgroupe=10"),
                 QString("Le Film/5400/12/123456789012"));
    }

    void worksFilters()
    {
        auto s = open(10);
        TfrmFicheGroupeOeuvresDuGroupe* w = s->worksPage();
        // isHidden() tells whether the panel itself was hidden, whatever the state of its parents,
        // which isVisible() would mix in.
        QVERIFY(w->pFilterWarning->isHidden());
        menuEntry(w->pmFilterWorksList, "noadcontrolled")->trigger();
        // Works without any controlled chain row: Beta has only an uncontrolled one and Delta has
        // none at all.
        QCOMPARE(listed(s.get()), QString("Beta,Delta"));
        QVERIFY(!w->pFilterWarning->isHidden());
        QCOMPARE(s->whichlist_oeu, QString("noadcontrolled"));
        // Asks for works with no chain, which leaves Delta. Beta has to disappear, since its chain
        // exists.
        menuEntry(w->pmFilterWorksList, "missingchains")->trigger(); // replaces the key
        QCOMPARE(listed(s.get()), QString("Delta"));

        // the feedback menus are filled as the menu opens
        w->pmFilterWorksListPopup();
        QStringList status;
        for (QAction* a : w->pmFilterByStatus->actions())
            if (!a->isSeparator())
                status << a->text();
        // After "No status" come the totals per code, then the same codes split by third party,
        // each with its count. The lookup by text further down depends on these counts.
        QCOMPARE(status, QStringList({"No status", "AS (1)", "RJ (1)", "AS pour Sacem (1)", "RJ pour Soundex (1)"}));
        menuEntry(w->pmFilterByStatus, "RJ pour Soundex (1)")->trigger();
        QCOMPARE(listed(s.get()), QString("Beta"));
        // A choice made for one third party is kept apart from the filter key, in
        // whichlist_sender; clearing the filter has to empty it too.
        QCOMPARE(s->whichlist_sender->idthirdparty, 2);
        menuEntry(w->pmFilterByStatus, "No status")->trigger();
        // The two works of the group that have no feedback row.
        QCOMPARE(listed(s.get()), QString("Delta,Gamma"));
        w->BClearSpecialFilterOnWorks->click();
        QCOMPARE(listed(s.get()), QString("Alpha,Beta,Delta,Gamma"));
        QVERIFY(!s->whichlist_sender);
        QVERIFY(w->pFilterWarning->isHidden());
        shoot(s.get(), "group-sheet-filter-menu");
    }

    void templates()
    {
        {
            // Each block ends the life of its sheet before the next one opens, so a choice can
            // only reach the next sheet through what was stored.
            auto s = open(10);
            TfrmFicheGroupeOeuvresDuGroupe* w = s->worksPage();
            QCOMPARE(w->cbChooseWorkListTemplate->count(), 2);
            w->cbChooseWorkListTemplate->setCurrentIndex(w->cbChooseWorkListTemplate->findText("Court"));
            // Changing the index from code does not run the close-up step that applies the
            // template, so it is called here as the combo would do it.
            w->cbChooseWorkListTemplatePropertiesCloseUp();
            QCOMPARE(w->frmSmartList1->LTName(), QString("Court"));
            w->cbChooseSecondaryListTemplate->setCurrentIndex(0); // "---"
            w->cbChooseSecondaryListTemplatePropertiesCloseUp();
            QCOMPARE(w->TemplateOeu, QString("Court")); // unchanged by the secondary choice
            QVERIFY(!w->frmSmartList1->grid()->hasDetail());
            QVERIFY(s->close());
        }
        {
            auto s = open(10);
            TfrmFicheGroupeOeuvresDuGroupe* w = s->worksPage();
            QCOMPARE(w->cbChooseWorkListTemplate->currentText(), QString("Court"));
            QCOMPARE(w->cbChooseSecondaryListTemplate->currentText(), QString("---"));
            QVERIFY(!w->frmSmartList1->grid()->hasDetail());
            // the feedback rows under each work
            w->cbChooseSecondaryListTemplate->setCurrentIndex(w->cbChooseSecondaryListTemplate->findText("messages"));
            w->cbChooseSecondaryListTemplatePropertiesCloseUp();
            // One feedback row for Alpha and one for Beta.
            QCOMPARE(w->frmSmartList1->qList2().rowCount(), 2);
            QVERIFY(s->close());
        }
        // a remembered template that is gone: none chosen, the default one used
        if (auto key = OpenRegistryKey(RegistryPrefix + "\\AtelierCatalogue"))
            key->setValue("ActiveTemplateOeu", "Disparu");
        auto s = open(10);
        QCOMPARE(s->worksPage()->cbChooseWorkListTemplate->currentIndex(), -1);
        QCOMPARE(s->worksPage()->TemplateOeu, QString("default"));
        QCOMPARE(s->worksPage()->frmSmartList1->LTName(), QString("default"));
        QCOMPARE(s->worksPage()->cbChooseSecondaryListTemplate->currentText(), QString("messages"));
    }

    void newDatabaseGetsItsWorksTemplate()
    {
        // Removes both seeded works templates, as in a database that never had one. Opening the
        // sheet has to create exactly one "default" and still list the works.
        exec("DELETE FROM listtemplates WHERE maintable='oegroupes'");
        auto s = open(10);
        QCOMPARE(listed(s.get()), QString("Alpha,Beta,Delta,Gamma"));
        QCOMPARE(q("SELECT count(*) FROM listtemplates WHERE name='default' AND maintable='oegroupes'"), QString("1"));
    }

    void actionsOnWorks()
    {
        auto s = open(10);
        TfrmFicheGroupeOeuvresDuGroupe* w = s->worksPage();
        grid::DataGrid* g = w->frmSmartList1->grid();
        db::Query& l = w->frmSmartList1->qList();
        // The grid selects by row, while the tests think in work ids. The rows are looked up at
        // each call because detaching, extracting or refreshing moves them.
        auto select = [&](const QList<int>& works) {
            QList<int> rows;
            for (int r = 0; r < l.rowCount(); ++r)
                if (works.contains(l.valueAt(r, l.fieldIndex("idoeu")).toInt()))
                    rows << r;
            g->selectSourceRows(rows);
        };

        // milestones, no refresh
        select({3, 4});
        w->aInsertRegistrationMilestoneExecute();
        // The seeded feedback all names a third party, so the NULL picks out just the new
        // milestones.
        QCOMPARE(q("SELECT string_agg(idoeu::text, ',' ORDER BY idoeu) FROM importdetails WHERE idthirdparty IS NULL"),
                 QString("3,4"));

        // a temporary group of three works opens in a new sheet
        select({1, 2, 3});
        w->aWorksCreateTempGroupExecute();
        QList<TFAtelierCatalogue*> sheets = openSheets();
        QCOMPARE(sheets.size(), 1);
        // Only the part after " - " is compared, since the number before it comes from the
        // sequence.
        QCOMPARE(sheets.first()->windowTitle().section(" - ", 1), QString("Sélection dans le groupe Album"));
        QCOMPARE(sheets.first()->ENbOeuvres->text(), QString("3"));
        QVERIFY(sheets.first()->ckTemporary->isChecked());

        // detaching asks first
        select({4});
        m_p->answers << Answer::No;
        bool done = false;
        w->WorksNavButtonClick(*w->frmSmartList1, 8, done);
        // The click counts as handled even when the user says no, while the next line shows that
        // nothing was detached.
        QVERIFY(done);
        QCOMPARE(q("SELECT count(*) FROM oegroupes WHERE idgroupe=10"), QString("4"));
        m_p->answers << Answer::Yes;
        w->WorksNavButtonClick(*w->frmSmartList1, 8, done);
        QCOMPARE(listed(s.get()), QString("Alpha,Beta,Gamma"));
        QCOMPARE(m_p->messages.last(), QString("Détacher cette/ces oeuvre(s) du groupe ?"));

        // extracting all works to a new permanent group
        select({1, 2, 3});
        // The name asked for comes from the text queue, which is separate from the queue of yes
        // and no answers.
        m_p->texts << QString("Extrait");
        w->aWorkExtractWorksToAnotherGroupExecute();
        // Extracting moves the works: they leave this group's list and, as the count further down
        // shows, all three end up in the new group.
        QCOMPARE(listed(s.get()), QString());
        sheets = openSheets();
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(sheets.last()->windowTitle().section(" - ", 1), QString("Extrait"));
        QVERIFY(!sheets.last()->ckTemporary->isChecked());
        QCOMPARE(q("SELECT count(*) FROM oegroupes og JOIN groupes g USING (idgroupe) WHERE g.nom='Extrait'"),
                 QString("3"));

        // an empty answer extracts nothing
        exec("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (10, 1)");
        w->aRefreshWorksListExecute();
        select({1});
        m_p->texts << QString();
        w->aWorkExtractWorksToAnotherGroupExecute();
        QCOMPARE(openSheets().size(), 2);

        // a failure is shown, and leaves no group behind
        exec("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refusé'; END $$");
        // Makes each later insert into oegroupes fail, so the new group cannot receive its works.
        // The unchanged number of groups shows that the group itself was not kept either.
        exec("CREATE TRIGGER refuse BEFORE INSERT ON oegroupes FOR EACH ROW EXECUTE FUNCTION refuse()");
        const QString groups = q("SELECT count(*) FROM groupes");
        m_p->messages.clear();
        w->aWorksCreateTempGroupExecute();
        // value(0) gives an empty string when nothing was said, so a missing message fails the
        // comparison instead of crashing.
        QCOMPARE(m_p->messages.value(0), QString("Erreur: refusé"));
        QCOMPARE(q("SELECT count(*) FROM groupes"), groups);
        QCOMPARE(openSheets().size(), 2);
    }

    void droppedWorks()
    {
        auto s = open(10);
        TfrmFicheGroupeOeuvresDuGroupe* w = s->worksPage();
        // Declared before the grid that shows it, so it is destroyed after it.
        db::Query source(m_f->dm->PgConnection1,
                         "SELECT idoeu, titrelong FROM oeu WHERE idoeu IN (4, 5) ORDER BY idoeu");
        source.open();
        grid::DataGrid other;
        other.setDataSet(&source);
        other.setKeyField("idoeu");
        other.selectSourceRows({0, 1});
        QVERIFY(TfrmFicheGroupeOeuvresDuGroupe::CanDropFrom(other.view()));
        // The result counts the works really added: of 4 and 5, only 5 is new to the group.
        QCOMPARE(w->DropWorksFrom(other.view()), 1); // 4 is there already
        QCOMPARE(listed(s.get()), QString("Alpha,Beta,Delta,Gamma,Outside"));
        // Dropping the same works again adds no duplicate and, as the next check shows, brings up
        // no message.
        QCOMPARE(w->DropWorksFrom(other.view()), 0);
        QVERIFY(m_p->messages.isEmpty());
        // a grid without works is no source
        db::Query groups(m_f->dm->PgConnection1, "SELECT idgroupe FROM groupes");
        groups.open();
        grid::DataGrid notWorks;
        notWorks.setDataSet(&groups);
        QVERIFY(!TfrmFicheGroupeOeuvresDuGroupe::CanDropFrom(notWorks.view()));
        QCOMPARE(w->DropWorksFrom(notWorks.view()), 0);
    }

    void chainTreeFollowsTheFocus()
    {
        // The tree's default third party is taken from the lookups, so they are opened before the
        // sheet.
        m_f->dm->OpenLookups();
        const QString token = DM->WorkstationId + ".defaultthirdparty";
        {
            auto s = open(10);
            TfrmFicheGroupeOeuvresDuGroupe* w = s->worksPage();
            QVERIFY(w->hasChainTree());
            // the work records' own tree, made by its registration
            auto* tree = qobject_cast<TfrmArboOeuvre*>(w->frmArboOeuvre1);
            QVERIFY(tree);
            // Lets the delayed refresh caused by opening the sheet go by, so that it is not
            // counted below.
            QTest::qWait(400);
            grid::DataGrid* g = w->frmSmartList1->grid();
            // Ten moves with no return to the event loop in between, so no timer can fire before
            // they are done. The last has i = 9, and 9 % 4 = 1, which is the row read below to
            // know which work the tree must show.
            for (int i = 0; i < 10; ++i)
                g->setCurrentSourceRow(i % 4);
            // Read after the moves and before the wait: a refresh made at once for each move would
            // already be in this number, and the + 1 below would then fail.
            const int refreshes = w->chainTreeRefreshes();
            QTest::qWait(450);
            QCOMPARE(w->chainTreeRefreshes(), refreshes + 1); // once, after the last move
            const int last =
                w->frmSmartList1->qList().valueAt(1, w->frmSmartList1->qList().fieldIndex("idoeu")).toInt();
            QCOMPARE(tree->idoeu, last);
            // no setting, no choice: the first third party of the lookup (by name)
            QCOMPARE(tree->thirdParty(), 1);
            // the tree's choice is kept for this workstation when the sheet closes
            tree->selectThirdParty(2);
            QVERIFY(s->close());
        }
        // Settings are stored as text, under the workstation's id, so another workstation keeps
        // its own choice.
        QCOMPARE(GetSetting(token), QString("2"));
        auto s = open(10);
        auto* tree = qobject_cast<TfrmArboOeuvre*>(s->worksPage()->frmArboOeuvre1);
        QVERIFY(tree);
        QCOMPARE(tree->thirdParty(), 2); // preselected from the setting
    }

    void queryBotHandOver()
    {
        QFile rules(QDir(m_folder.path()).filePath("qb_atelier.xml"));
        QVERIFY(rules.open(QIODevice::WriteOnly));
        // Both rules narrow to the open group through :idgroupe. The one with param "oeu" yields
        // works and filters the works page; the one with "act" yields rights holders and leads to
        // the holders page.
        rules.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<checks>
  <query>
    <search name="Oeuvres sans auteur">SELECT count(*) AS cnt FROM oegroupes WHERE idgroupe = :idgroupe</search>
    <action caption="Voir" type="cte" param="oeu">querybotcte AS (SELECT idoeu FROM oegroupes WHERE idgroupe=:idgroupe AND idoeu IN (1, 3))</action>
    <action caption="Acteurs" type="cte" param="act">querybotcte AS (SELECT DISTINCT c.idad FROM copyrightad c JOIN oegroupes g ON g.idoeu=c.idoeu WHERE g.idgroupe=:idgroupe AND c.role='E')</action>
  </query>
</checks>
)");
        // Closing writes out the buffered text before the sheet opens and reads the rules.
        rules.close();
        auto s = open(10);
        TfrmFicheGroupeOeuvresDuGroupe* w = s->worksPage();
        QCOMPARE(w->frmQueryBot1->actions().size(), 2);
        // Actions are numbered from 1, in the order of the file.
        w->frmQueryBot1->RunAction(1);
        QCOMPARE(listed(s.get()), QString("Alpha,Gamma"));
        QCOMPARE(s->whichlist_oeu, QString("querybot"));
        QVERIFY(!w->pFilterWarning->isHidden());
        w->frmQueryBot1->RunAction(2);
        QCOMPARE(s->activeTile(), int(TFAtelierCatalogue::TileHolders));
        // the holders page lists the rule's holders only: the publisher
        auto* holders = s->findChild<TfrmFicheGroupeActeursDuGroupe*>();
        QVERIFY(holders);
        QCOMPARE(holders->FicheGroupe, s.get());
        // Role 'E' occurs once in the group, on Alpha, for holder 2. That holder's row on Gamma
        // has no role, so it does not match.
        QCOMPARE(holders->qAdDuGroupe.rowCount(), 1);
        QCOMPARE(holders->qAdDuGroupe.value(u"idad").toInt(), 2);
        // without the rule file the panel says why, and the page works on
        QFile::remove(rules.fileName());
        auto other = open(10);
        QVERIFY(other->worksPage()->frmQueryBot1->lErrors->text().contains("qb_atelier.xml"));
        QCOMPARE(listed(other.get()), QString("Alpha,Beta,Delta,Gamma"));
    }

    void openedByKey()
    {
        RegisterGroups();
        // Finds the opener by the name of the key, the same mechanism otherWindows() uses for
        // contracts.
        OpenRecordByKey("idgroupe", 11);
        QList<TFAtelierCatalogue*> sheets = openSheets();
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets.first()->IdGroupe, 11);
        QVERIFY(FormClassRegistered("TFListeGroupesOeuvres"));
        // a key without group: an empty sheet, as for a group being created
        TFAtelierCatalogue* none = OpenGroupSheet(999);
        QVERIFY(none);
        QCOMPARE(none->windowTitle(), QString("Grp NEW"));
        QCOMPARE(none->ENbOeuvres->text(), QString());
    }
};

// Supplies main(). The moc file is included after it because the classes with Q_OBJECT are
// declared in this source file and not in a header.
VESK_GUI_TEST_MAIN(TestGroupSheet)
#include "tst_groupsheet.moc"
