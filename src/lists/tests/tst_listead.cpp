// The rights-holders list window on a real database: the search panel and
// its two modes, the expression fields, the active template and its
// fallback, deleting, duplicating and merging holders, dynamic groups, the
// navigator and the context menu, and a screenshot. The holder sheet is
// replaced by a recording opener.
#include "app/Registration.h"
#include "groups/Atelier2.h"
#include "lists/ListeAD.h"
#include "records/FicheAD.h"
#include "shell/FormHost.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/VerticalGrid.h"
#include "platform/report/ReportPreview.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/SmallDialogs.h"
#include "shell/Utils_Registry.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace vesk;

namespace {

// Drives the rights-holders list against a real database and checks what the grid shows, what the
// tables hold afterwards and what the user was told. Each test builds a Fixture, whose constructor
// fills the tables, registers the forms and shows the window; search and select then act as a user
// would, and names and cell read the result back. Questions are answered from the queue in
// prompts, so an answer has to be there before the action that asks. Sheets the list opens are
// collected and closed by takeOpened and takeOpenedGroups, which the destructor also calls for
// what a test left behind.
struct Fixture {
    test::DataModuleFixture f;
    test::RecordingPrompter prompts;
    // A QPointer turns null when the window is deleted, so the destructor can tell a window still
    // there from one a test closed and lost.
    QPointer<TFListeAD> w;
    int dupont = 0, durand = 0, used = 0;

    Fixture()
    {
        // Settings outlive a run, and one test stores an active template name; the branch is
        // emptied before the window is made so that each test starts without a stored choice. The
        // prefix has to be set first, as it names the branch deleted.
        RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
        DeleteRegistryKey(RegistryPrefix);
        f.dm->OpenLookups();
        f.dm->RefreshLookupAD();
        RegisterAllSubsystems();
        // A new database already holds default templates. They go, so that the template menu can
        // be compared with exactly the two inserted here.
        f.exec("DELETE FROM listtemplates");
        const int tpl = f.scalar("INSERT INTO listtemplates (name,maintable,virtualtablename) VALUES "
                                 "('default','ad','ad') RETURNING idlisttemplate")
                            .toInt();
        // The fields are inserted one by one, idad first, because the order of insertion is the
        // order the template keeps. The tests read their cells through these fields, so one
        // dropped here is missing from the list's query too.
        for (const char* field :
             {"idad", "nomad", "codeipi", "ipiisvalid", "nbworkscopyright", "clientname", "bm_codecomptable"})
            f.exec(
                QStringLiteral("INSERT INTO ltfields (idlisttemplate,fieldname) VALUES (%1,'%2')").arg(tpl).arg(field));
        // This template has no fields: it is there to be a second entry in the template menu.
        f.exec("INSERT INTO listtemplates (name,maintable,virtualtablename) VALUES ('court','ad','ad')");
        const QString client = f.scalar("INSERT INTO clients (name) VALUES ('Client Un') RETURNING idclient");
        // The three holders differ on purpose. Dupont has an IPI code with leading zeros, a client
        // and an accounting code; Durand has a codecae ending in a letter; Martin has no code at
        // all, but a pseudonym that starts like the other two names.
        dupont = f.scalar(QStringLiteral("INSERT INTO ad (nom,codeipi,codecae,idclient,bm_codecomptable) VALUES "
                                         "('Dupont','000123','%1',%2,411000) RETURNING idad")
                              .arg(QStringLiteral("12345678993"), client))
                     .toInt();
        durand = f.scalar("INSERT INTO ad (nom,codecae) VALUES ('Durand','1234567890X') RETURNING idad").toInt();
        used = f.scalar("INSERT INTO ad (nom,pseudo) VALUES ('Martin','Dupuis') RETURNING idad").toInt();
        const QString w1 = f.scalar("INSERT INTO oeu (titrelong) VALUES ('Un') RETURNING idoeu");
        const QString w2 = f.scalar("INSERT INTO oeu (titrelong) VALUES ('Deux') RETURNING idoeu");
        // Three share lines on two works: Martin is author and composer of the first and author of
        // the second, so a count of lines gives 3 and a count of works 2. The first arg call fills
        // %1 and %2 together, which leaves %3 for the holder.
        f.exec(QStringLiteral("INSERT INTO copyrightad (idoeu,idad,role) VALUES (%1,%3,'A'),(%1,%3,'C'),(%2,%3,'A')")
                   .arg(w1, w2)
                   .arg(used));
        f.exec(QStringLiteral("INSERT INTO codesad (idad,codetype,code) VALUES (%1,'IPI','00123'),(%2,'CoAd','C-123')")
                   .arg(dupont)
                   .arg(durand));
        // The window comes last, once the settings, lookups, registrations and rows it may read
        // are in place.
        w = new TFListeAD;
        w->show();
    }
    ~Fixture()
    {
        // This body runs before the members are destroyed, so the database and the prompter still
        // exist while the windows close.
        if (w)
            w->close();
        takeOpened();
        takeOpenedGroups();
    }
    // The program's holder sheets open now, by their holder (-1: a new one),
    // in opening order; closed without saving.
    QList<int> takeOpened()
    {
        QList<int> keys;
        for (QWidget* f : FormHost::current().forms())
            if (auto* sheet = qobject_cast<TFSaisieAD*>(f)) {
                // The state is read before the cancel below, which ends the insert: a new holder
                // has no usable key yet and is reported as -1.
                const bool fresh = sheet->qAd.state() == db::DataSet::State::Insert;
                keys << (fresh ? -1 : sheet->qAd.value(u"idad").toInt());
                // An edit left open is dropped first, so that closing has no unsaved record to
                // deal with.
                if (sheet->qAd.isEditing())
                    sheet->qAd.cancel();
                sheet->close();
            }
        // Deletions posted by close would otherwise wait for an event loop that the test does not
        // run. Handling them here keeps a closed sheet from being found again by the next call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return keys;
    }
    // The same for the group sheets, by their group.
    QList<int> takeOpenedGroups()
    {
        QList<int> keys;
        for (QWidget* f : FormHost::current().forms())
            if (auto* sheet = qobject_cast<TFAtelierCatalogue*>(f)) {
                keys << sheet->IdGroupe;
                if (sheet->qGroupe.isEditing())
                    sheet->qGroupe.cancel();
                // The answers are queued before close, so that a question asked while closing is
                // met with No.
                prompts.answers << Answer::No << Answer::No;
                sheet->close();
            }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return keys;
    }
    db::Query& list() const { return w->frmSmartList1->qList(); }
    QStringList names() const
    {
        QStringList n;
        for (int r = 0; r < list().rowCount(); ++r)
            n << list().valueAt(r, list().fieldNo(u"nomad")).toString();
        // Sorted, so that the comparisons depend on which holders are listed and not on the list's
        // own order.
        n.sort();
        return n;
    }
    // Sets all four criteria on each call, so one left out is cleared rather than kept from the
    // previous search. An empty problem means no such filter, while 0 is a real choice.
    void search(const QString& name, const QString& code = {}, const QString& ipi = {}, const QVariant& problem = {})
    {
        w->vgSearch->setValue("ESearchNomAD", name);
        w->vgSearch->setValue("ESearchCodeCle", code);
        w->vgSearch->setValue("ESearchCodeIPI", ipi);
        w->vgSearch->setValue("ESearchProblems", problem);
        w->aRefreshExecute();
    }
    // Turns holder keys into source rows. The first row found in list order gets the focus,
    // whatever the order of ids; a key that is not listed is passed over, and if none is found the
    // current row becomes -1.
    void select(const QList<int>& ids)
    {
        QList<int> rows;
        for (int r = 0; r < list().rowCount(); ++r)
            if (ids.contains(list().valueAt(r, list().fieldNo(u"idad")).toInt()))
                rows << r;
        w->frmSmartList1->grid()->setCurrentSourceRow(rows.value(0, -1));
        w->frmSmartList1->grid()->selectSourceRows(rows);
    }
    QVariant cell(int idad, const char* field) const
    {
        for (int r = 0; r < list().rowCount(); ++r)
            if (list().valueAt(r, list().fieldNo(u"idad")).toInt() == idad)
                return list().valueAt(r, list().fieldNo(QLatin1String(field)));
        // A text rather than an empty value, so that a test expecting null fails when the holder
        // is not listed at all.
        return QStringLiteral("<no row>");
    }
};

// Answers the merge window once it is up: keeps the row whose name is given.
void answerMerge(const QString& keep)
{
    // Has to be called before the merge starts, because aMergeADExecute returns only after the
    // window has been answered. The zero timer fires when events are next handled, by which time
    // this function has returned; hence keep is captured by value.
    QTimer::singleShot(0, [keep] {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<TFMerge*>(t); m && m->isVisible()) {
                // If no row bears the name, the current row stays as the window set it and the
                // merge is still confirmed, so the name given has to be one of those selected.
                for (int r = 0; r < m->qMerge.rowCount(); ++r)
                    if (m->qMerge.valueAt(r, m->qMerge.fieldNo(u"nom")).toString() == keep)
                        m->VMerge->setCurrentSourceRow(r);
                m->bMerge->click();
            }
    });
}

} // namespace

// Qt Test runs the private slots as separate tests. Each makes its own Fixture, so holders, window
// and recorded prompts are not shared between them.
class TestListeAD : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void searchPanelAndFields()
    {
        Fixture x;
        QVERIFY(!x.list().isActive()); // nothing until the first search
        QVERIFY(x.w->isSimpleSearch());
        // Simple search keeps the name row and hides the IPI and problem rows.
        QVERIFY(x.w->vgSearch->isRowVisible("ESearchNomAD") && !x.w->vgSearch->isRowVisible("ESearchCodeIPI"));
        QVERIFY(!x.w->vgSearch->isRowVisible("ESearchProblems"));
        // Exactly one of the two links shows, the one leading to the other mode. isVisibleTo asks
        // about the link within its window, so the answer does not depend on the window being on
        // screen.
        QVERIFY(x.w->lAdvancedSearch->isVisibleTo(x.w) && !x.w->lSimpleSearch->isVisibleTo(x.w));

        x.search("du*");
        QCOMPARE(x.names(), (QStringList{"Dupont", "Durand", "Martin"})); // Martin by his pseudonym
        QCOMPARE(x.cell(x.dupont, "codeipi"), QVariant("123"));           // leading zeros gone
        QCOMPARE(x.cell(x.dupont, "ipiisvalid"), QVariant(true));
        QCOMPARE(x.cell(x.durand, "ipiisvalid"), QVariant(false)); // not only digits
        QCOMPARE(x.cell(x.used, "ipiisvalid"), QVariant(true));    // none counts as valid
        // Martin's three share lines lie on two works, and works are what is counted.
        QCOMPARE(x.cell(x.used, "nbworkscopyright"), QVariant(qint64(2)));
        // A holder without share lines has an empty cell, not a zero.
        QVERIFY(x.cell(x.dupont, "nbworkscopyright").isNull());
        QCOMPARE(x.cell(x.dupont, "clientname"), QVariant("Client Un"));
        grid::DataGrid* g = x.w->frmSmartList1->grid();
        QCOMPARE(g->columns()[size_t(g->columnOfField("bm_codecomptable"))].caption, QString("N° comptable"));
        QCOMPARE(g->columns()[size_t(g->columnOfField("codeipi"))].caption, QString("IPI"));

        // A value typed in advanced search still filters in simple search.
        x.w->SetSimpleSearch(false);
        QVERIFY(x.w->vgSearch->isRowVisible("ESearchCodeIPI") && x.w->lSimpleSearch->isVisibleTo(x.w));
        // Typed without zeros or wildcard, 12 still finds Dupont's 000123. The name row holds du*
        // from the search above, and both criteria apply.
        x.w->vgSearch->setValue("ESearchCodeIPI", "12");
        x.w->SetSimpleSearch(true);
        x.w->aRefreshExecute();
        QCOMPARE(x.names(), QStringList{"Dupont"});
        // 123 occurs in Dupont's IPI code 00123 and inside Durand's CoAd code C-123, while Martin
        // has no code. This call also clears the IPI value typed above.
        x.search("", "123"); // a code of any type
        QCOMPARE(x.names(), (QStringList{"Dupont", "Durand"}));
        x.search("", "", "", 0); // holders used nowhere
        QCOMPARE(x.names(), (QStringList{"Dupont", "Durand"}));
        x.search("", "", "", 2);
        QVERIFY(x.names().isEmpty());
        QVERIFY(x.prompts.messages.isEmpty());

        QDir().mkpath("screenshots");
        x.search("*");
        x.w->SetSimpleSearch(false);
        // Lets the pending layout and painting happen before the window is grabbed.
        QCoreApplication::processEvents();
        const QString shot = QDir::current().absoluteFilePath("screenshots/listead.png");
        QVERIFY(x.w->grab().save(shot));
        qInfo("screenshot: %s", qPrintable(shot));
    }

    // A refresh runs the query again and may move rows, so the test compares the focused row's key
    // and not its number.
    void focusedHolderStaysFocused()
    {
        Fixture x;
        x.search("*");
        x.select({x.durand});
        x.w->aRefreshExecute();
        const int row = x.w->frmSmartList1->grid()->currentSourceRow();
        QCOMPARE(x.list().valueAt(row, x.list().fieldNo(u"idad")).toInt(), x.durand);
    }

    void activeTemplateFallsBackToDefault()
    {
        Fixture x;
        x.w->close();
        // Written after the first window is closed, because closing stores the active template and
        // would overwrite this name.
        WriteUserConfigString("FListeAD\\ActiveTemplate", "disparu");
        x.w = new TFListeAD;
        // The stored name is taken over unchecked when the window is made; the first search finds
        // that no such template exists and switches to the default.
        QCOMPARE(x.w->Template, QString("disparu"));
        x.search("*");
        QCOMPARE(x.w->Template, QString("default"));
        QVERIFY(x.list().rowCount() >= 3);
        // The template entries are filled in when the menu is prepared. A star is added below to
        // the checked one, so text and check mark are compared together.
        x.w->PrepareContextMenu();
        QStringList entries;
        for (QAction* a : x.w->mListTemplates->actions())
            if (!a->isSeparator())
                entries << a->text() + (a->isChecked() ? "*" : "");
        QCOMPARE(entries, (QStringList{"default*", "court", "Edit list templates"}));
        x.w->close();
        // Closing stores the template in use, so the missing name does not come back with the next
        // window.
        QCOMPARE(ReadUserConfigString("FListeAD\\ActiveTemplate"), QString("default"));
    }

    // The actions' states are worked out by PrepareContextMenu from the selection, so it has to be
    // called again after each select. One holder allows editing and duplicating but not merging;
    // two holders allow the reverse.
    void contextMenuStates()
    {
        Fixture x;
        x.search("*");
        x.select({x.dupont});
        x.w->PrepareContextMenu();
        QVERIFY(x.w->aModifier->isEnabled() && x.w->aCloneAD->isEnabled() && !x.w->aMergeAD->isEnabled());
        x.select({x.dupont, x.durand});
        x.w->PrepareContextMenu();
        QVERIFY(!x.w->aModifier->isEnabled() && !x.w->aCloneAD->isEnabled() && x.w->aMergeAD->isEnabled());
        // the menu's entries in their order
        QStringList entries;
        for (QAction* a : x.w->pmGlobal->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // The list of actions includes hidden ones, which is why the directory export appears here
        // although the menu does not show it.
        QCOMPARE(entries, (QStringList{"Dupliquer l'ayant droit", "Fusionner deux ayants droit", "Exporter l'annuaire",
                                       "Créer un groupe d'œuvres", "&Rapports", "-", "List templates"}));
        QStringList groups;
        for (QAction* a : x.w->pmGlobal->actions().at(3)->menu()->actions())
            groups << a->text();
        QCOMPARE(groups.size(), 5);
    }

    // The reports submenu in its order; the weighted profitability and the
    // balances open a preview; the hidden directory export writes its file
    // beside the program and says so.
    void reportsAndDirectory()
    {
        Fixture x;
        // The directory leaves out holders without an address; this gives it a row to write.
        x.f.exec(QStringLiteral("UPDATE ad SET adr1='1 rue Haute' WHERE idad=%1").arg(x.durand));
        x.search("*");
        x.select({x.dupont});
        x.w->PrepareContextMenu();
        QStringList entries;
        for (QAction* a : x.w->mRapports->actions())
            entries << a->text();
        // The empty text is the separator between the profitability reports and the balances.
        QCOMPARE(entries,
                 (QStringList{"Calcul de rentabilité nette", "Calcul de rentabilité pondérée", "", "État des soldes"}));
        QVERIFY(x.w->aCalculRentabiliteNette->isEnabled()); // the registered profitability calculator
        QVERIFY(x.w->aCalculRentabilitePonderee->isEnabled());
        QVERIFY(!x.w->aExporterAnnuaire->isVisible());

        auto previews = [] {
            QStringList titles;
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<report::ReportPreview*>(t); p && p->isVisible())
                    titles << p->windowTitle();
            return titles;
        };
        // Dupont has no work: the net profitability says so rather than print nothing
        x.w->aCalculRentabiliteNette->trigger();
        QCOMPARE(x.prompts.messages,
                 QStringList({"Aucune oeuvre à analyser : la sélection ne contient aucune oeuvre."}));
        QVERIFY(previews().isEmpty());
        // Forgets the message just checked, so that the test below sees what the next two reports
        // say, which has to be nothing.
        x.prompts.clear();
        x.w->aCalculRentabilitePonderee->trigger();
        x.w->aEtatSoldes->trigger();
        // The previews do not block, so both are still open together here.
        QCOMPARE(previews().size(), 2);
        QVERIFY2(x.prompts.messages.isEmpty(), qPrintable(x.prompts.messages.join('\n')));
        for (QWidget* t : QApplication::topLevelWidgets())
            if (qobject_cast<report::ReportPreview*>(t))
                t->close();

        // The action is hidden, yet triggering it still runs the export.
        x.w->aExporterAnnuaire->trigger();
        const QString file =
            QDir(QCoreApplication::applicationDirPath())
                .filePath("Annuaire ayants droit au " + QDate::currentDate().toString("dd-MM-yyyy") + ".xls");
        QVERIFY(QFile::exists(file));
        QCOMPARE(x.prompts.messages, QStringList{"Export terminé : " + file});
        // The export writes into the program's own folder; a file left there would let the
        // existence check pass in a later run on the same day.
        QFile::remove(file);
    }

    void navigatorOpensTheSheet()
    {
        Fixture x;
        x.search("Dupont");
        x.select({x.dupont});
        x.w->frmSmartList1->navButton(9)->click(); // Edit
        x.w->frmSmartList1->navButton(6)->click(); // Insert
        // Edit opens the sheet on Dupont's record, Insert on a new one, hence -1.
        QCOMPARE(x.takeOpened(), (QList<int>{x.dupont, -1}));
        QCOMPARE(x.list().rowCount(), 1); // the grid itself inserted nothing
    }

    void deletingAsksThenRebuilds()
    {
        Fixture x;
        x.search("*");
        const QString before = x.f.scalar("SELECT count(*) FROM ad");
        x.select({x.dupont, x.durand});
        // Cancel has to leave the table untouched, so the count is compared with the one read
        // before.
        x.prompts.answers << Answer::Cancel;
        x.w->aSupprimerExecute();
        QCOMPARE(x.f.scalar("SELECT count(*) FROM ad"), before);
        QCOMPARE(x.prompts.messages.last(),
                 QString("Voulez-vous vraiment supprimer cet/ces ayant(s) droit ?\nCette opération est irréversible."));
        x.prompts.answers << Answer::Yes;
        x.w->aSupprimerExecute();
        // Both holders have rows in codesad, which do not hold their deletion back.
        QCOMPARE(x.names(), QStringList{"Martin"}); // rebuilt
        // A holder in a share chain stays: the refusal is said in a
        // sentence, the server's text behind the details.
        x.select({x.used});
        x.prompts.answers << Answer::Yes;
        x.w->aSupprimerExecute();
        QCOMPARE(x.prompts.messages.last(),
                 QString("Cette fiche est encore utilisée par d'autres fiches : elle ne peut "
                         "être ni supprimée ni modifiée de cette façon."));
        // 23503 is PostgreSQL's foreign key violation, raised here by Martin's share lines.
        QVERIFY(x.prompts.details.last().startsWith("SQLSTATE : 23503\n"));
        QCOMPARE(x.names(), QStringList{"Martin"});
    }

    void duplicating()
    {
        Fixture x;
        x.search("Dupont");
        x.select({x.dupont});
        x.w->aCloneADExecute();
        const int copy = x.f.scalar("SELECT idad FROM ad WHERE nom='Dupont ((copy))'").toInt();
        QVERIFY(copy > 0);
        // The sheet opens on the stored copy: the key is the new row's own and not the -1 of an
        // unsaved holder.
        QCOMPARE(x.takeOpened(), QList<int>{copy});
        QCOMPARE(x.prompts.messages.last(),
                 QString("Duplication d'ayant droit / L'acteur a été dupliqué, actualisez la liste pour le voir"));
        QCOMPARE(x.list().rowCount(), 1); // not rebuilt
    }

    void merging()
    {
        Fixture x;
        x.search("*");
        x.select({x.dupont});
        // One holder is not enough: the call returns false and says why, before any merge window
        // opens.
        QVERIFY(!x.w->aMergeADExecute());
        QCOMPARE(x.prompts.messages.last(),
                 QString("Vous devez sélectionner exactement 2 ayants droit (avec Ctrl + clic)"));
        x.select({x.dupont, x.durand, x.used});
        answerMerge("Martin");
        QVERIFY(x.w->aMergeADExecute());
        // The holders merged away are deleted, so Martin is the one row left in the table.
        QCOMPARE(x.f.scalar("SELECT string_agg(nom, ',') FROM ad"), QString("Martin"));
        // Martin had no code of his own; the two are Dupont's IPI and Durand's CoAd, carried over
        // to the holder kept.
        QCOMPARE(x.f.scalar(QStringLiteral("SELECT count(*) FROM codesad WHERE idad=%1").arg(x.used)), QString("2"));
        QCOMPARE(x.names(), QStringList{"Martin"}); // rebuilt after the merge
    }

    void dynamicGroups()
    {
        Fixture x;
        x.f.exec("INSERT INTO groupes (nom) VALUES ('Dupont++')"); // the name is taken
        x.search("*");
        x.select({x.dupont, x.durand});
        x.prompts.answers << Answer::Yes;
        x.w->CreateGroup(HolderGroupKind::Publisher);
        // The group inserted above has no condition, so the query finds the new one alone. Its
        // name comes from the first holder, with ++ for the others and (2) because Dupont++
        // exists; its condition lists both keys.
        QCOMPARE(x.f.scalar("SELECT nom || '|' || idtypegroupe || '|' || dynamiccondition FROM groupes "
                            "WHERE dynamiccondition IS NOT NULL"),
                 QString("Dupont++ (2)|4|IDADCOPYRIGHT=%1,%2&ROLE=E").arg(x.dupont).arg(x.durand));
        // the box is titled with the group made
        QCOMPARE(x.prompts.messages.last(), QString("Voulez-vous ouvrir sa fiche ?"));
        QVERIFY(x.prompts.titles.last().startsWith("Groupe Dupont++ (2) créé ! ("));
        const QList<int> sheets = x.takeOpenedGroups();
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(QString::number(sheets.first()), x.f.scalar("SELECT idgroupe FROM groupes WHERE nom='Dupont++ (2)'"));
        x.select({x.used});
        x.prompts.answers << Answer::No;
        x.w->CreateGroup(HolderGroupKind::Works);
        QCOMPARE(
            x.f.scalar(QStringLiteral("SELECT count(*) FROM groupes WHERE nom='Martin' AND dynamiccondition='IDAD=%1'")
                           .arg(x.used)),
            QString("1"));
        // Two works for three share lines: a work enters the group once, even if the holder has
        // two roles in it.
        QCOMPARE(x.f.scalar("SELECT count(*) FROM oegroupes o JOIN groupes g USING (idgroupe) WHERE g.nom='Martin'"),
                 QString("2"));                  // rebuilt by the server
        QVERIFY(x.takeOpenedGroups().isEmpty()); // "No": no sheet
    }

    void registered()
    {
        Fixture x;
        RegisterListeAD();
        QVERIFY(FormClassRegistered("TFListeAD"));
        // The window is made from its class name alone and belongs to the caller, so the test
        // deletes it.
        QWidget* made = CreateForm("TFListeAD");
        QVERIFY(qobject_cast<TFListeAD*>(made));
        delete made;
    }
};

VESK_GUI_TEST_MAIN(TestListeAD)
#include "tst_listead.moc"
