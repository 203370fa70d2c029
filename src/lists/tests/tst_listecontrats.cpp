// The contracts list window on a real database: it opens on the active
// contracts, shows the parties of assignment contracts, marks, deletes and
// duplicates the selected contracts, opens and creates contracts through
// the record opener, and a screenshot.
#include "app/Registration.h"
#include "lists/ListeContrats.h"
#include "records/FicheContrat.h"
#include "shell/FormHost.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/DataNavigator.h"
#include "records/FicheContrat.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/Utils_Registry.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QPointer>

using namespace vesk;
using Nav = grid::DataNavigator;

namespace {

// Each test builds its own Fixture: it seeds three contracts and two parties, then shows a list
// window over them. A test selects contracts by database key, drives the window through its
// methods or navigator buttons, and compares the rows shown, the tables and the prompts. Contract
// sheets open in the FormHost shared by the whole program, so takeOpened both reports and closes
// them. The destructor does the same for leftovers while the database and the prompter are still
// alive.
struct Fixture {
    test::DataModuleFixture f;
    test::RecordingPrompter prompts;
    // Turns null by itself once the window is deleted, so the destructor can tell whether one is
    // left to close.
    QPointer<TFListeContrats> w;
    int edition = 0, cession = 0, old = 0, a = 0, b = 0;

    Fixture()
    {
        // The prefix is set first because the deletion uses it, and both come before the window
        // exists, so that settings kept by an earlier run do not change how the list opens.
        RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
        DeleteRegistryKey(RegistryPrefix);
        // Only types 1 and 4 remain, under known names. The French name of type 4 is the one the
        // first test expects in the grid.
        f.exec("DELETE FROM typescontrats;"
               "INSERT INTO typescontrats (idtypecontrat,name,name_en) VALUES (1,'Contrat éditeur','Publishing'),"
               "(4,'Sous-édition','Sub-publishing')");
        a = f.scalar("INSERT INTO ad (nom) VALUES ('Cédant SA') RETURNING idad").toInt();
        b = f.scalar("INSERT INTO ad (nom) VALUES ('Cessionnaire SARL') RETURNING idad").toInt();
        edition =
            f.scalar("INSERT INTO contrats (libelle,idtypecontrat) VALUES ('Edition X',1) RETURNING idcontrat").toInt();
        cession =
            f.scalar("INSERT INTO contrats (libelle,idtypecontrat) VALUES ('Cession Y',4) RETURNING idcontrat").toInt();
        // The only contract given isactive explicitly; the other two take the column's default and
        // count as active.
        old =
            f.scalar(
                 "INSERT INTO contrats (libelle,idtypecontrat,isactive) VALUES ('Ancien',1,false) RETURNING idcontrat")
                .toInt();
        // Cession Y gets an assignor and an assignee. Edition X also gets an assignor, so its
        // empty party cell in the first test comes from its type and not from missing data, and
        // one royalty line for the copy and delete tests.
        f.exec(QStringLiteral(
                   "INSERT INTO ctract (idcontrat,idad,isassignor) VALUES (%1,%2,true),(%1,%3,false),(%4,%2,true);"
                   "INSERT INTO royaltiesad (idcontrat,idad,qpdep) VALUES (%4,%2,50)")
                   .arg(cession)
                   .arg(a)
                   .arg(b)
                   .arg(edition));
        // Opened after the inserts, so the lookups can find the new types and parties.
        f.dm->OpenLookups();
        f.dm->RefreshLookupAD();
        RegisterAllSubsystems();
        w = new TFListeContrats;
        w->show();
    }
    ~Fixture()
    {
        if (w)
            w->close();
        // Sheets left open would otherwise turn up in the next fixture's takeOpened.
        takeOpened();
    }
    // The program's contract sheets open now, by their contract (-1: a new
    // one), in opening order; closed without saving.
    QList<int> takeOpened()
    {
        QList<int> keys;
        for (QWidget* f : FormHost::current().forms())
            if (auto* sheet = qobject_cast<TFFicheContrat*>(f)) {
                // Read before the cancel below, which ends the insert state and with it the sign
                // of a new contract.
                const bool fresh = sheet->qContrat.state() == db::DataSet::State::Insert;
                keys << (fresh ? -1 : sheet->qContrat.value(u"idcontrat").toInt());
                if (sheet->qContrat.isEditing())
                    sheet->qContrat.cancel();
                sheet->close();
            }
        // Deferred deletions normally wait for the event loop; sending them here removes the
        // closed sheets before the caller looks again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return keys;
    }
    // Walks the grid's visible positions and maps each to its dataset row, so the result reflects
    // both the filter and the sort order.
    QStringList shown() const
    {
        QStringList labels;
        for (int p = 0; p < w->VContrats->rowCount(); ++p)
            labels << w->qContrats.valueAt(w->VContrats->sourceRowAt(p), w->qContrats.fieldNo(u"libelle")).toString();
        return labels;
    }
    // Turns keys into dataset rows. With no match the current row becomes -1 and the selection
    // list is empty. The selection comes last, so it stands whatever moving the current row does
    // to it.
    void select(const QList<int>& ids)
    {
        QList<int> rows;
        for (int r = 0; r < w->qContrats.rowCount(); ++r)
            if (ids.contains(w->qContrats.valueAt(r, w->qContrats.fieldNo(u"idcontrat")).toInt()))
                rows << r;
        w->VContrats->setCurrentSourceRow(rows.value(0, -1));
        w->VContrats->selectSourceRows(rows);
    }
    // Gives the text as displayed, a party's name rather than its key. A missing contract gives
    // "<no row>", which cannot be taken for an empty cell.
    QString text(int id, const char* field) const
    {
        for (int r = 0; r < w->qContrats.rowCount(); ++r)
            if (w->qContrats.valueAt(r, w->qContrats.fieldNo(u"idcontrat")).toInt() == id)
                return w->VContrats->dataModel()->displayText(r, w->VContrats->columnOfField(QLatin1String(field)));
        return QStringLiteral("<no row>");
    }
};

} // namespace

class TestListeContrats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOnTheActiveContracts()
    {
        Fixture x;
        // Edition X was inserted first, so this order shows that the list sorts by label.
        QCOMPARE(x.shown(), (QStringList{"Cession Y", "Edition X"}));
        QCOMPARE(x.text(x.cession, "idadcedant"), QString("Cédant SA"));
        QCOMPARE(x.text(x.cession, "idadcess"), QString("Cessionnaire SARL"));
        QCOMPARE(x.text(x.cession, "idtypecontrat"), QString("Sous-édition"));
        QCOMPARE(x.text(x.edition, "idadcedant"), QString()); // a type-1 contract shows no party
        x.w->VContrats->clearFilters();
        QCOMPARE(x.shown(), (QStringList{"Ancien", "Cession Y", "Edition X"}));

        QDir().mkpath("screenshots");
        // Lets pending layout and paint events run before the window is grabbed.
        QCoreApplication::processEvents();
        const QString shot = QDir::current().absoluteFilePath("screenshots/listecontrats.png");
        QVERIFY(x.w->grab().save(shot));
        qInfo("screenshot: %s", qPrintable(shot));
    }

    void markedInactiveLeaveTheView()
    {
        Fixture x;
        x.select({x.edition, x.cession});
        x.w->MarkSelected(false);
        QCOMPARE(x.prompts.messages.last(), QString(" / Opération terminée"));
        QVERIFY(x.shown().isEmpty());
        QCOMPARE(x.f.scalar("SELECT count(*) FROM contrats WHERE isactive"), QString("0"));
        // Ancien is inactive and filtered out until now, so the filter goes before it is selected.
        x.w->VContrats->clearFilters();
        x.select({x.old});
        x.w->MarkSelected(true);
        QCOMPARE(x.f.scalar("SELECT string_agg(libelle, ',') FROM contrats WHERE isactive"), QString("Ancien"));
    }

    void deletingTheSelected()
    {
        Fixture x;
        x.select({x.edition, x.cession});
        // The answer is queued before the click because the question is asked during it.
        x.prompts.answers << Answer::Cancel;
        x.w->navContrats->click(Nav::Delete);
        QCOMPARE(x.f.scalar("SELECT count(*) FROM contrats"), QString("3"));
        x.prompts.answers << Answer::Yes;
        x.w->navContrats->click(Nav::Delete);
        QCOMPARE(x.prompts.messages.last(),
                 QString("Voulez-vous vraiment supprimer le(s) contrat(s) sélectionné(s) ?"));
        QCOMPARE(x.f.scalar("SELECT string_agg(libelle, ',') FROM contrats"), QString("Ancien"));
        // The two deleted contracts held all three ctract rows and the only royalty line, so zero
        // means their dependent rows went too.
        QCOMPARE(x.f.scalar("SELECT count(*) FROM ctract"), QString("0"));
        QCOMPARE(x.f.scalar("SELECT count(*) FROM royaltiesad"), QString("0"));
        QVERIFY(x.shown().isEmpty());
        x.prompts.messages.clear();
        x.w->navContrats->click(Nav::Delete); // nothing selected: nothing asked
        QVERIFY(x.prompts.messages.isEmpty());
    }

    void duplicatingOpensTheCopy()
    {
        Fixture x;
        x.select({x.edition});
        x.w->navContrats->click(Nav::Custom);
        // A missing row would read as 0, which the next check refuses.
        const int copy = x.f.scalar("SELECT idcontrat FROM contrats WHERE libelle='Edition X (copy)'").toInt();
        QVERIFY(copy > 0);
        // The key is the copy's own and not -1: the copy is already stored when its sheet opens.
        QCOMPARE(x.takeOpened(), QList<int>{copy});
        QCOMPARE(x.f.scalar(QStringLiteral("SELECT count(*) FROM royaltiesad WHERE idcontrat=%1").arg(copy)),
                 QString("1"));
        QVERIFY(x.shown().contains("Edition X (copy)"));
    }

    void openingAndCreating()
    {
        Fixture x;
        x.select({x.cession});
        x.w->OpenCurrent();
        x.w->navContrats->click(Nav::Insert);
        QCOMPARE(x.takeOpened(), (QList<int>{x.cession, -1}));
        QVERIFY(!x.w->qContrats.isEditing()); // the list enters no insert
    }

    // The sheets of a new or duplicated contract belong to the list and
    // close with it; a sheet opened by a double click stays.
    void sheetsOfTheListCloseWithIt()
    {
        Fixture x;
        RegisterFicheContrat();
        // Lists visible sheets without closing them, unlike takeOpened.
        auto sheets = [] {
            QList<QWidget*> open;
            for (QWidget* w : FormHost::current().forms())
                if (w->isVisible() && w->inherits("vesk::TFFicheContrat"))
                    open << w;
            return open;
        };
        x.select({x.edition});
        x.w->navContrats->click(Nav::Custom); // duplicate
        QCOMPARE(sheets().size(), 1);
        // A guarded pointer, since closing the list may delete the sheet.
        QPointer<QWidget> copy = sheets().first();
        x.select({x.cession});
        x.w->OpenCurrent();
        QCOMPARE(sheets().size(), 2);
        QPointer<QWidget> opened = sheets().last();
        QVERIFY(x.w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Deleted or merely hidden both count as closed, while the other sheet must still exist
        // and be visible.
        QVERIFY(!copy || !copy->isVisible());
        QVERIFY(opened && opened->isVisible());
        QVERIFY2(x.prompts.messages.isEmpty(), qPrintable(x.prompts.messages.join('\n')));
        opened->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void registered()
    {
        Fixture x;
        RegisterListeContrats();
        QVERIFY(FormClassRegistered("TFListeContrats"));
    }
};

VESK_GUI_TEST_MAIN(TestListeContrats)
#include "tst_listecontrats.moc"
