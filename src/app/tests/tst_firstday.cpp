// A publisher's first day in the program, from an empty database, through
// the program's own registrations and windows, offscreen: the set-up in
// the configuration window (company, period, payer, tag), holders, a
// contract, works with their chain, the works list, a group, ISRC codes, a
// royalty file imported and matched, statements computed and printed, the
// period closed, a backup. Each step leaves a screenshot; every window must
// lie inside the screen and no message the user sees may carry raw error
// text. The steps run in order on one database, each on what the previous
// ones stored.
#include "admin/Backup.h"
#include "admin/Configuration.h"
#include "admin/frameConfigCompanies.h"
#include "admin/frameConfigPeriodes.h"
#include "admin/frameConfigTags.h"
#include "admin/frameConfigThirdParty.h"
#include "app/Registration.h"
#include "groups/Atelier2.h"
#include "groups/ListeGroupesOeuvres.h"
#include "lists/ListWorks.h"
#include "lists/ListeAD.h"
#include "lists/ListeContrats.h"
#include "platform/db/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataNavigator.h"
#include "platform/grid/FieldEditors.h"
#include "platform/grid/LookupCombo.h"
#include "platform/grid/VerticalGrid.h"
#include "records/FicheAD.h"
#include "records/FicheContrat.h"
#include "records/FicheOeuvre.h"
#include "records/SheetWidgets.h"
#include "records/frameFicheOeuvreCodes.h"
#include "records/frameFicheOeuvreCopyright11.h"
#include "royalty_import/ImportDroits.h"
#include "royalty_import/ListeImports.h"
#include "royalty_import/MatchRights.h"
#include "shell/Application.h"
#include "shell/DataModule.h"
#include "shell/FormHost.h"
#include "shell/Main.h"
#include "shell/Utils.h"
#include "shell/Utils_Registry.h"
#include "statements/DecomptesV10.h"

#include "testsupport/PdfText.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <tuple>

using namespace vesk;

// The end of a step: what went wrong on the way fails it.
#define END_STEP()                                                                                                     \
    do {                                                                                                               \
        const QStringList problems = std::exchange(m_problems, {});                                                    \
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));                                                \
    } while (0)

namespace {

// Texts that belong to a log, never to a message.
const QStringList RawErrorMarks = {QStringLiteral("SQLSTATE"), QStringLiteral("violates"), QStringLiteral("ERROR:"),
                                   QStringLiteral("vector::"), QStringLiteral("<NULL>")};

// Returns the first mark of the list that the text contains, or an empty string when it contains
// none, so callers test isEmpty(). The comparison is case-sensitive: "ERROR:" is caught, "Error:"
// is not.
QString rawMark(const QString& text)
{
    for (const QString& mark : RawErrorMarks)
        if (text.contains(mark))
            return mark;
    return {};
}

} // namespace

// Qt Test runs the private slots in the order they are declared, so moving a step changes what the
// database holds for the next one. Ids found by a step are kept in the members for later steps.
// Some windows are also left open from one step to the next: the works list, the group's sheet and
// the statements window.
class TestFirstDay : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Connected to the database of m_db, so cleanupTestCase() destroys it before that one.
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<test::RecordingPrompter> m_p;
    std::unique_ptr<TFMain> m_main;
    // An index into m_p->messages. stepDone() moves it forward, so a message is examined once and
    // reported under the step that first sees it.
    int m_seen = 0; // messages already checked
    // Set by royaltyFileImported(); linesMatched() finds its import and its lines with it.
    int m_import = 0;
    // Holds the royalty file, the exported statements and the backup; the folder goes away with
    // the test object.
    QTemporaryDir m_files;
    // Each id is read back from the database after its row was made through the windows. 0 means
    // the row was not found, which is why the steps check for a value above 0.
    int m_author = 0, m_publisher = 0, m_contract = 0, m_work1 = 0, m_work2 = 0, m_group = 0, m_company = 0;

    // Gives the first cell of the result as text. To check several values at once, the queries
    // pack them into one string with concat_ws, string_agg or ||. Where an id is wanted, toInt()
    // turns a text that is no number into 0.
    QString q(const QString& sql) { return m_dm->PgConnection1.exec(sql).text(0, 0); }
    void exec(const QString& sql) { m_dm->PgConnection1.exec(sql); }

    // The open windows of a class, the main window's children first, then
    // the top-level ones.
    template<typename T> T* form() const
    {
        for (QWidget* w : FormHost::current().forms())
            if (auto* t = qobject_cast<T*>(w))
                return t;
        // A top-level window counts when it is visible, so a dialog that is closed but not yet
        // deleted is not found. The forms of the host are returned without that test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
                return t;
        // Steps rely on null both ways: to fail when a window did not open, and to prove that a
        // sheet has closed.
        return nullptr;
    }
    // Null when the main window has no action of that name; trigger() then fails with the name as
    // its message.
    QAction* mainAction(const char* name) const
    {
        QAction* a = m_main->action(QLatin1String(name));
        if (!a)
            qWarning("no action %s", name);
        return a;
    }
    // Runs a command of the main window as its menu would, refusing one that is disabled. A failed
    // check returns from this helper and not from the calling step, which then meets the missing
    // window in its own check.
    void trigger(const char* name)
    {
        QAction* a = mainAction(name);
        QVERIFY2(a && a->isEnabled(), name);
        a->trigger();
        // Lets what the command queued take place, so that the caller can look for the window at
        // once.
        QApplication::processEvents();
    }

    // What every step shows: its screenshot, every window in sight and no
    // raw error text in what the user was told or is shown. What is wrong
    // is kept for the end of the step, so that one misplaced window does
    // not hide what the rest of the step does.
    QStringList m_problems;
    // Records without failing. END_STEP() takes the list out with std::exchange, so the next step
    // starts with an empty one.
    void problem(const QString& text) { m_problems << text; }
    // The form used in the problem texts: a full test screen reads "0,0 1600×1000".
    static QString rect(const QRect& r)
    {
        return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    // Looks at everything on display and adds what is wrong to m_problems. It fails nothing by
    // itself: a step must finish with END_STEP() for the problems to count. It can be called
    // several times in a step, with a name that also goes into the screenshot's file name.
    void stepDone(const QString& step)
    {
        QApplication::processEvents();
        test::Screenshot(m_main.get(), QStringLiteral("firstday_") + step);
        // In global coordinates, as are the frame geometries of the top-level windows compared
        // with it below.
        const QRect screen = m_main->screen()->availableGeometry();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Tooltips and popups are passed over: they come and go with the pointer and are no
            // windows of the step.
            if (!w->isVisible() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup)
                continue;
            const QString cls = QLatin1String(w->metaObject()->className());
            // The main window already has its picture. The class name is cut after its last "::",
            // so "vesk::TFBackup" gives a file name ending in "_TFBackup", without colons.
            if (w != m_main.get())
                test::Screenshot(w, QStringLiteral("firstday_") + step + u'_' + cls.section(QStringLiteral("::"), -1));
            // The whole frame with its title bar must fit. A window 200 wide placed at x = 1500
            // ends at 1699 and is reported on a screen 1600 wide.
            if (!screen.contains(w->frameGeometry()))
                problem(step + QStringLiteral(": ") + cls + QStringLiteral(" lies outside the screen (")
                        + rect(w->frameGeometry()) + QStringLiteral(" on ") + rect(screen) + u')');
        }
        // The windows inside the main window are children of this viewport, so their geometry and
        // this rectangle share the same origin and need no conversion.
        const QRect area = m_main->mdiArea()->viewport()->rect();
        for (QMdiSubWindow* sub : m_main->mdiArea()->subWindowList()) {
            if (!sub->isVisible())
                continue;
            // A subwindow may have lost its inner widget; it is then named "a frame" instead of
            // reading the class of a null pointer.
            if (!area.contains(sub->geometry()))
                problem(step + QStringLiteral(": ")
                        + QLatin1String(sub->widget() ? sub->widget()->metaObject()->className() : "a frame")
                        + QStringLiteral(" lies outside the work area (") + rect(sub->geometry())
                        + QStringLiteral(" in ") + rect(area) + u')');
        }
        // The index is a member and not a loop variable of its own: messages shown between two
        // calls are picked up by the second, and none is read twice.
        for (; m_seen < m_p->messages.size(); ++m_seen)
            if (const QString& m = m_p->messages.at(m_seen); !rawMark(m).isEmpty())
                problem(step + QStringLiteral(": raw text in a message: ") + m);
        // A second pass over the same windows, now for their texts. findChildren() goes down
        // through all levels, so the main window's pass also covers the windows inside it.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            // A label on a tab page that is not in front is not visible, so this reads what the
            // user can see at this moment. A page has to be brought forward before stepDone() to
            // be checked.
            for (QLabel* l : w->findChildren<QLabel*>())
                if (l->isVisible() && !rawMark(l->text()).isEmpty())
                    problem(step + QStringLiteral(": raw text on screen: ") + l->text());
            for (QLineEdit* e : w->findChildren<QLineEdit*>())
                if (e->isVisible() && !rawMark(e->text()).isEmpty())
                    problem(step + QStringLiteral(": raw text on screen: ") + e->text());
            // the cells of the grids and trees in sight (their first rows)
            for (QAbstractItemView* v : w->findChildren<QAbstractItemView*>()) {
                // A view can be on screen before it has been given a model; there is nothing to
                // read in it then.
                if (!v->isVisible() || !v->model())
                    continue;
                const QAbstractItemModel* m = v->model();
                // At most 50 rows are read, which keeps a long list from slowing each step.
                // rowCount() without a parent counts the top level, so the children of a tree's
                // nodes are not read.
                for (int r = 0; r < qMin(m->rowCount(), 50); ++r)
                    for (int c = 0; c < m->columnCount(); ++c)
                        if (const QString t = m->index(r, c).data().toString(); !rawMark(t).isEmpty())
                            problem(step + QStringLiteral(": raw text in a grid: ") + t);
            }
        }
    }
    // The messages shown since the step began.
    QStringList messagesSince(int from) const { return m_p->messages.mid(from); }

private Q_SLOTS:
    // Starts the program in the order main() uses: data module, registrations, main window. When a
    // check fails here, Qt Test runs none of the steps.
    void initTestCase()
    {
        RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
        // An empty database, as a new installation finds it: the start-up
        // offers to create it and loads the reference files.
        m_db = std::make_unique<test::FreshDatabase>(test::FreshDatabase::Content::Empty);
        // Made before the data module is started, because the start-up already asks a question
        // that it has to answer.
        m_p = std::make_unique<test::RecordingPrompter>();
        m_dm = std::make_unique<TDM>();
        TDM& dm = *m_dm;
        // The steps and the windows reach the data module through this global pointer, so it is
        // set before the start-up runs.
        DM = &dm;
        dm.ProgramFolder = qEnvironmentVariable("VESK_PROGRAM_FOLDER") + u'/';
        dm.ProgramVersion = QStringLiteral("11.1.0");
        dm.FullVersion = QStringLiteral("11.1.0 build 1");
        // Set before DMCreate(), as in main(), so that the start-up finds it. The function refers
        // to the object that holds it and cannot outlive it.
        dm.reloadReferenceData = [&dm] { dm.ReloadReferenceFiles(); };
        const db::ConnectionParams p = m_db->params();
        // Queued in advance: the question comes up inside DMCreate(), where the test has no chance
        // to step in.
        m_p->answers << Answer::Yes;
        // The settings are given in the key=value form of the program's command line, with the
        // same user as login and as owner.
        dm.DMCreate({QStringLiteral("srv=") + p.host, QStringLiteral("db=") + m_db->name(),
                     QStringLiteral("user=") + p.user, QStringLiteral("owner=") + p.user});
        // On a failed start the messages shown so far become the failure text, since they say why
        // it stopped.
        QVERIFY2(!dm.AbortStart, qPrintable(m_p->messages.join(u'\n')));
        // Compares the whole list, so any message beyond the one question also fails the start.
        QCOMPARE(m_p->messages,
                 QStringList{QStringLiteral("Votre base de données semble vide, voulez-vous créer une base vierge ?")});
        dm.OpenLookups();
        dm.RefreshLookupAD();
        // The windows must be registered before the main window is made, as the program does it.
        RegisterAllSubsystems();
        m_main = std::make_unique<TFMain>();
        QVERIFY(m_main->FormShow());
        m_main->showMaximized();
        // The window takes its maximized size when the platform shows it; without the wait, the
        // first geometry check could run on a size that is not final.
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        stepDone(QStringLiteral("00_main"));
        END_STEP();
    }

    // The publisher set up with the configuration window alone: its
    // company, the period, the payer with its society and its filter, and a
    // tag, each typed on its page and saved by OK.
    void setUpInTheConfiguration()
    {
        // The first of the steps; the rows it stores are named again by the works, the ISRC codes,
        // the import and the statements.
        trigger("aConfiguration");
        // A QPointer turns null when the window is destroyed, which is how the end of this step
        // tells that OK really closed it.
        QPointer<TFConfiguration> w = form<TFConfiguration>();
        QVERIFY(w);
        // Types into the edit called "E" followed by the field's name, such as "Enom" for nom. It
        // returns false when the page has no such edit; the caller wraps it in QVERIFY, because a
        // QVERIFY inside could not leave the step.
        auto type = [](QWidget* page, const char* field, const QString& text) {
            auto* e = page->findChild<grid::DbEdit*>(QStringLiteral("E") + QLatin1String(field));
            if (!e)
                return false;
            e->setFocus();
            e->setText(text);
            // QLineEdit sends textEdited for a user's typing but not for setText(), so the signal
            // is sent by hand for the field to take the text as an entry.
            Q_EMIT e->textEdited(text);
            return true;
        };

        w->ShowPage(QStringLiteral("Sociétés"));
        TfrmConfigCompanies* companies = w->frmConfigCompanies;
        // Pages are chosen by their caption; this proves that the caption leads to the page filled
        // in next.
        QCOMPARE(w->currentPage(), companies);
        companies->InsertCompany();
        QVERIFY(type(companies, "nom", QStringLiteral("Éditions du Zel")));
        QVERIFY(type(companies, "isrcprefix", QStringLiteral("FRZEL")));
        stepDone(QStringLiteral("00_config_company"));

        w->ShowPage(QStringLiteral("Périodes"));
        TfrmConfigPeriodes* periods = w->frmConfigPeriodes;
        // The quarter matters later: the lines of the royalty file are paid on 05/07/2024, the
        // statements take this period, and its last day becomes the closing date.
        periods->navPeriodes->click(grid::DataNavigator::Insert);
        periods->findChild<grid::DbDateEdit*>(QStringLiteral("Edatemin"))->setDate(QDate(2024, 7, 1));
        periods->findChild<grid::DbDateEdit*>(QStringLiteral("Edatemax"))->setDate(QDate(2024, 9, 30));
        QVERIFY(type(periods, "subtitle_lo", QStringLiteral("3e trimestre 2024")));
        QVERIFY(type(periods, "subtitle_lo_short", QStringLiteral("2024T3")));
        stepDone(QStringLiteral("00_config_period"));

        w->ShowPage(QStringLiteral("Fournisseurs de données"));
        TfrmConfigThirdParty* payers = w->frmConfigThirdParty;
        payers->navThirdParty->click(grid::DataNavigator::Insert);
        QVERIFY(type(payers, "nom", QStringLiteral("SACEM")));
        auto* filter = payers->findChild<grid::LookupCombo*>(QStringLiteral("luvariante"));
        QVERIFY(filter);
        // findText() gives -1 when the filter is not offered. The captions that are offered are
        // then collected for the failure text.
        const int quarterly = filter->findText(QStringLiteral("SACEM - relevé trimestriel (CSV)"));
        QStringList offered;
        for (int i = 0; i < filter->count(); ++i)
            offered << filter->itemText(i);
        QVERIFY2(quarterly >= 0, qPrintable(offered.join(u',')));
        filter->setCurrentIndex(quarterly);
        // The combo shows a caption but stores the name of the filter's file in the payer's
        // record.
        QCOMPARE(payers->qThirdParty.text(u"variante"), QStringLiteral("sacem-trimestriel.veskrightsfilter"));
        // The payer is stored before its society is added, because the row that links them carries
        // the payer's idthirdparty.
        payers->navThirdParty->click(grid::DataNavigator::Post);
        payers->navThirdPartySprd->click(grid::DataNavigator::Insert);
        // Moves the list of societies to SACEM, so that the value read on the next line is that
        // society's id.
        QVERIFY(m_dm->qSPRD.locate({QStringLiteral("name")}, {QStringLiteral("SACEM")}));
        payers->qThirdPartySprd.setValue(u"idsprd", m_dm->qSPRD.value(u"idsprd"));
        stepDone(QStringLiteral("00_config_payer"));

        w->ShowPage(QStringLiteral("Tags"));
        TfrmConfigTags* tags = w->frmConfigTags;
        tags->navWorkTags->click(grid::DataNavigator::Insert);
        tags->qWorkTags.setValue(u"name", QStringLiteral("À promouvoir"));
        tags->cWorkTags->setColor(QColor(0xFF, 0xCC, 0x00));
        stepDone(QStringLiteral("00_config_tag"));
        // The company, the period and the tag were never posted by the test. The queries below
        // find them, so this click must store what is still being edited on the pages.
        w->BOk->click();
        QApplication::processEvents();
        // processEvents() does not carry out a deleteLater(), so the pending deletions are run
        // explicitly. Without this, the window could still exist at the check below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w);

        m_company =
            q(QStringLiteral("SELECT idsociete FROM societes WHERE nom = 'Éditions du Zel' AND isrcprefix = 'FRZEL'"))
                .toInt();
        QVERIFY(m_company > 0);
        // concat_ws leaves out null values, so a field that was not stored shortens the string and
        // fails the comparison.
        QCOMPARE(
            q(QStringLiteral("SELECT concat_ws('|', datemin, datemax, subtitle_lo, subtitle_lo_short) FROM periodes")),
            QStringLiteral("2024-07-01|2024-09-30|3e trimestre 2024|2024T3"));
        // Without the link row the joins return nothing, so this checks the payer and its society
        // together. The 100 was not typed: it is what a new payer gets for pcttokeep.
        QCOMPARE(q(QStringLiteral("SELECT concat_ws('|', t.nom, t.pcttokeep, t.variante, s.name) FROM thirdparty t "
                                  "JOIN thirdpartysprd l USING (idthirdparty) JOIN sprd s USING (idsprd)")),
                 QStringLiteral("SACEM|100|sacem-trimestriel.veskrightsfilter|SACEM"));
        // The colour is stored with red in the lowest byte: FF, CC, 00 gives 255 + 204 × 256 + 0 ×
        // 65536 = 52479. The object type W was not typed either; it comes with the list the tag
        // was added to.
        QCOMPARE(q(QStringLiteral("SELECT concat_ws('|', name, objecttype, color) FROM tags")),
                 QStringLiteral("À promouvoir|W|52479"));
        stepDone(QStringLiteral("00_config_done"));
        END_STEP();
    }

    // Adds an author and a publisher through the same entry sheet, opened twice from the holders'
    // list.
    void twoHolders()
    {
        trigger("aListeAD");
        auto* list = form<TFListeAD>();
        QVERIFY(list);
        int n = 0;
        for (const QString& name : {QStringLiteral("Durand Paul"), QStringLiteral("Éditions du Zel")}) {
            list->aAjouter->trigger();
            QApplication::processEvents();
            auto* sheet = form<TFSaisieAD>();
            QVERIFY(sheet);
            auto* e = sheet->findChild<QLineEdit*>(QStringLiteral("ENom"));
            QVERIFY(e);
            e->setFocus();
            // Sends real key presses, so the field's own handling of typing is exercised along
            // with the saving.
            QTest::keyClicks(e, name);
            stepDone(QStringLiteral("01_holder%1").arg(++n));
            sheet->bOk->click();
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The first sheet must be gone before the second opens: form() returns the first
            // match, and the second name could otherwise be typed into the old sheet.
            QVERIFY(!form<TFSaisieAD>());
        }
        // The names typed above are the keys here, so a name altered on its way to the table gives
        // 0.
        m_author = q("SELECT idad FROM ad WHERE nom='Durand Paul'").toInt();
        m_publisher = q("SELECT idad FROM ad WHERE nom='Éditions du Zel'").toInt();
        QVERIFY(m_author > 0 && m_publisher > 0);
        list->close();
        stepDone(QStringLiteral("01_holders"));
        END_STEP();
    }

    // Makes the contract from which the author is paid in the statements. The group of works is
    // tied to it later, in groupOfTheTwo().
    void contract()
    {
        trigger("aListeContrats");
        auto* list = form<TFListeContrats>();
        QVERIFY(list);
        list->navContrats->click(grid::DataNavigator::Insert);
        QApplication::processEvents();
        auto* sheet = form<TFFicheContrat>();
        QVERIFY(sheet);
        // The button stands for a contract not yet created; the title and the kind are filled in
        // before it is pressed.
        QVERIFY(sheet->bCreate->isVisible());
        // a publishing agreement, a kind every new database has
        const int kind =
            q(QStringLiteral("SELECT idtypecontrat FROM typescontrats WHERE name = 'Contrat d''édition'")).toInt();
        // The doubled apostrophe in the query is SQL's way to write one inside a string. 0 means
        // that the new database lacks this kind.
        QVERIFY(kind > 0);
        sheet->qContrat.setValue(u"libelle", QStringLiteral("Contrat Durand"));
        sheet->qContrat.setValue(u"idtypecontrat", kind); // as the type combo does
        // The contract gets its row here, before the royalty line is added: that line refers to it
        // by idcontrat.
        sheet->bCreate->click();
        m_contract = q("SELECT idcontrat FROM contrats WHERE libelle='Contrat Durand'").toInt();
        QVERIFY(m_contract > 0);
        // the author's rate: 10 % of performing and mechanical rights
        sheet->navRoyalties->click(grid::DataNavigator::Insert);
        sheet->qRoyalties.setValue(u"idad", m_author);
        sheet->qRoyalties.setValue(u"qpdep", 10.0);
        sheet->qRoyalties.setValue(u"qpdrm", 10.0);
        stepDone(QStringLiteral("02_contract"));
        // The royalty line has not been posted by the test, so saving the sheet has to store it
        // too, as the query below shows.
        sheet->BSave->click();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!form<TFFicheContrat>());
        // The holder and the performing rate in one string: an author with id 1 gives "1:10".
        QCOMPARE(q(QStringLiteral("SELECT idad || ':' || qpdep FROM royaltiesad WHERE idcontrat=%1").arg(m_contract)),
                 QStringLiteral("%1:10").arg(m_author));
        list->close();
        stepDone(QStringLiteral("02_contract_saved"));
        END_STEP();
    }

    // A work made from the works list's "Créer une œuvre", its title typed,
    // its chain given, saved with OK.
    int newWork(const QString& title, const QString& code, const QString& shot, bool chain)
    {
        // QVERIFY returns without a value and cannot be used in a function that returns one.
        // Failures are therefore told by -1, with a recorded problem where there is something to
        // explain, and the caller checks the result.
        auto* list = form<TFListWorks>();
        if (!list)
            return -1;
        list->aNewWork->trigger();
        QApplication::processEvents();
        auto* sheet = form<TFFicheOeuvre>();
        if (!sheet)
            return -1;
        // The sheet must open on a row that already has its key, since the codes and the chain
        // entered below belong to that work.
        if (sheet->idoeu() <= 0) {
            problem(shot + QStringLiteral(": \"Créer une œuvre\" opens a sheet bound to no row"));
            return -1;
        }
        // Kept now, because the sheet is gone by the time the id is returned.
        const int id = sheet->idoeu();
        sheet->ETitre->setFocus();
        QTest::keyClicks(sheet->ETitre, title);
        sheet->vgOeuvre->setValue(QStringLiteral("idsociete"), m_company);
        // This button stores the work and leaves the sheet open, so the other tabs can be filled
        // in; bOk at the end closes it.
        sheet->bSave->click();
        // the society's work code, made the favourite one (the header shows it)
        sheet->showTab(1);
        sheet->frmCodes->navigator()->click(RecordNavigator::Insert);
        sheet->frmCodes->qCodesOeuvres().setValue("codetype", QStringLiteral("CoCv"));
        sheet->frmCodes->qCodesOeuvres().setValue("code", code);
        // The code is stored before it is made the favourite, so setPreferred() has a finished row
        // to work on.
        sheet->frmCodes->navigator()->click(RecordNavigator::Post);
        sheet->frmCodes->setPreferred();
        // A wrong header is recorded and the work is still completed, so the later steps have it
        // to work with.
        if (sheet->ECode->text() != code)
            problem(shot + QStringLiteral(": the favourite code is not shown: ") + sheet->ECode->text());
        sheet->showTab(0);
        if (chain) {
            TfrmFicheOeuvreCopyright11* c = sheet->frmCopyright;
            // Two lines of 50 for both kinds of rights, the author as CA and the publisher as E,
            // so the shares of the chain add up to 100.
            for (const auto& [holder, role] : {std::pair{m_author, "CA"}, std::pair{m_publisher, "E"}}) {
                c->navigator()->click(RecordNavigator::Insert);
                c->qCopyright.setValue("idad", holder);
                c->qCopyright.setValue("role", QString::fromLatin1(role));
                c->qCopyright.setValue("perfowned", 50.0);
                c->qCopyright.setValue("mechowned", 50.0);
                c->navigator()->click(RecordNavigator::Post);
            }
        }
        stepDone(shot);
        sheet->bOk->click();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A sheet still open after OK means that the work was not accepted, so its id is not given
        // out.
        return form<TFFicheOeuvre>() ? -1 : id;
    }

    // Opens the works list and makes both works from it. The list stays open for the next two
    // steps.
    void works()
    {
        trigger("aListWorks");
        auto* list = form<TFListWorks>();
        QVERIFY(list);
        stepDone(QStringLiteral("03_workslist_empty"));
        // This work gets a chain and the second does not. Both are tied to the author's contract
        // later, through their group.
        m_work1 = newWork(QStringLiteral("La mer est calme"), QStringLiteral("01234567811"), QStringLiteral("03_work1"),
                          true);
        QVERIFY2(m_work1 > 0, qPrintable(m_problems.join(u'\n')));
        m_work2 = newWork(QStringLiteral("Soleil de minuit"), QStringLiteral("02345678922"), QStringLiteral("03_work2"),
                          false);
        QVERIFY2(m_work2 > 0, qPrintable(m_problems.join(u'\n')));
        // string_agg skips null values. With coalesce, a work without title or code still appears,
        // as "-", instead of vanishing from the result.
        QCOMPARE(q(QStringLiteral("SELECT string_agg(coalesce(titrelong, '-') || '/' || coalesce(cocv, '-'), ',' "
                                  "ORDER BY idoeu) FROM oeu")),
                 QStringLiteral("La mer est calme/01234567811,Soleil de minuit/02345678922"));
        // Ordered by the line's key, so the author, entered first, must come first: with ids 1 and
        // 2 the string is "1:CA:50,2:E:50".
        QCOMPARE(q(QStringLiteral("SELECT string_agg(idad || ':' || role || ':' || perfowned, ',' ORDER BY "
                                  "idcopyright) FROM copyrightad WHERE idoeu=%1")
                       .arg(m_work1)),
                 QStringLiteral("%1:CA:50,%2:E:50").arg(m_author).arg(m_publisher));
        END_STEP();
    }

    // Searches the list left open by works() in three ways and compares the works found with the
    // expected keys.
    void bothInTheWorksList()
    {
        auto* list = form<TFListWorks>();
        QVERIFY(list);
        // A reference to the list's own query, so found() reads the result of the latest search
        // each time it is called.
        db::Query& rows = list->frmSmartList1->qList();
        auto found = [&rows]() -> QString {
            if (!rows.isActive())
                return QStringLiteral("(nothing shown)");
            QStringList keys;
            for (int r = 0; r < rows.rowCount(); ++r)
                keys << rows.valueAt(r, rows.fieldNo(u"idoeu")).toString();
            // Sorted so that the order of the list does not matter. The sort is on text, so the
            // expected string has to be in text order too, such as "1,2".
            keys.sort();
            return keys.join(u',');
        };
        // by the start of its title, by its code, then all of them
        for (const auto& [row, value, expected] :
             {std::tuple{"ESearchTitle", "la mer", QString::number(m_work1)},
              std::tuple{"ESearchCode", "02345678922", QString::number(m_work2)},
              std::tuple{"ESearchCode", "", QStringLiteral("%1,%2").arg(m_work1).arg(m_work2)}}) {
            // The title is emptied before each search, so the first criterion does not narrow the
            // others. The code set in the second search is emptied by the third, which therefore
            // has no criterion left and finds both works.
            list->vgFilters->setValue(QStringLiteral("ESearchTitle"), QString());
            list->vgFilters->setValue(QLatin1String(row), QLatin1String(value));
            list->bSearch->click();
            QApplication::processEvents();
            // The first search also shows that case is ignored: "la mer" has to find "La mer est
            // calme".
            QCOMPARE(found(), expected);
            stepDone(QStringLiteral("04_workslist_") + QLatin1String(row) + u'_' + QLatin1String(value));
        }
        END_STEP();
    }

    // Makes a group from the selected works, then opens its sheet and gives it the contract
    // through which the statements pay the author.
    void groupOfTheTwo()
    {
        auto* list = form<TFListWorks>();
        QVERIFY(list);
        db::Query& rows = list->frmSmartList1->qList();
        // Depends on the last search of the previous step, which left both works on display.
        QVERIFY(rows.isActive() && rows.rowCount() == 2);
        list->frmSmartList1->grid()->view()->selectAll();
        QApplication::processEvents();
        // The command needs selected works, so it is checked after the selection has been made and
        // its events handled.
        QVERIFY(list->aCreateGroup->isEnabled());
        list->aCreateGroup->trigger();
        // The newest group is the one just made, as nothing else adds a group to this database.
        m_group = q("SELECT max(idgroupe) FROM groupes").toInt();
        QVERIFY(m_group > 0);
        QCOMPARE(q(QStringLiteral("SELECT string_agg(idoeu::text, ',' ORDER BY idoeu) FROM oegroupes WHERE idgroupe=%1")
                       .arg(m_group)),
                 QStringLiteral("%1,%2").arg(m_work1).arg(m_work2));
        list->close();
        // the group list, and the group's sheet from it
        trigger("aGroupesOeuvres");
        auto* groups = form<TFListeGroupesOeuvres>();
        QVERIFY(groups);
        // Puts the list on the new group, which is the one aModifier then opens.
        QVERIFY(groups->qGroupes.locate({QStringLiteral("idgroupe")}, {m_group}));
        stepDone(QStringLiteral("05_groups"));
        groups->aModifier->trigger();
        QApplication::processEvents();
        auto* sheet = form<TFAtelierCatalogue>();
        QVERIFY(sheet);
        QCOMPARE(sheet->IdGroupe, m_group);
        // The sheet must count the works that were selected, not just show the right group.
        QCOMPARE(sheet->ENbOeuvres->text(), QStringLiteral("2"));
        // the group's works follow the author's contract
        sheet->qGroupe.edit();
        sheet->qGroupe.setValue(u"idcontrat", m_contract);
        // The contract reaches the database here and not when the sheet closes; the query below
        // reads it straight away.
        sheet->qGroupe.post();
        QCOMPARE(q(QStringLiteral("SELECT idcontrat FROM groupes WHERE idgroupe=%1").arg(m_group)),
                 QString::number(m_contract));
        stepDone(QStringLiteral("05_group_sheet"));
        END_STEP();
    }

    // Works on the group's sheet that the previous step left open, and closes it together with the
    // group list.
    void isrcCodes()
    {
        auto* sheet = form<TFAtelierCatalogue>();
        QVERIFY(sheet);
        QVERIFY(sheet->BAttribuerCodesIsrc->isEnabled());
        sheet->BAttribuerCodesIsrc->click();
        QCOMPARE(sheet->mLogs->toPlainText(), QStringLiteral("Codes ajoutés : 2"));
        // Two digits with a leading zero: 2024 gives "24" and 2005 gives "05". With the company's
        // prefix, the codes expected in 2024 are FRZEL2400001 and FRZEL2400002.
        const QString yy = QString::number(QDate::currentDate().year() % 100).rightJustified(2, u'0');
        // one code for each work, from the company's prefix and this year
        QCOMPARE(q(QStringLiteral("SELECT count(DISTINCT idoeu) || ':' || string_agg(code, ',' ORDER BY code) FROM "
                                  "codesoeuvres WHERE codetype='ISRC'")),
                 QStringLiteral("2:FRZEL") + yy + QStringLiteral("00001,FRZEL") + yy + QStringLiteral("00002"));
        stepDone(QStringLiteral("06_isrc"));
        sheet->close();
        QApplication::processEvents();
        if (auto* groups = form<TFListeGroupesOeuvres>())
            groups->close();
        END_STEP();
    }

    // Writes a small statement of the payer, then goes through the import's pages: selection,
    // options, report, end.
    void royaltyFileImported()
    {
        // the payer's statement: two lines of the first work, one of the second
        QFile file(m_files.filePath(QStringLiteral("releve-2024.csv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Amounts have a decimal comma and add up to 100,00 + 50,00 + 20,00 = 170. The work codes
        // are those given to the two works in works(), which is what lets the lines be matched
        // without a question.
        const QString text = QStringLiteral(
            "SACEM;Relevé trimestriel de répartition;Répartition 667;Date de paiement 05/07/2024;Compte 000123456;"
            "ÉDITIONS DU ZEL\r\n"
            "N° répartition;Répartition d'origine;Type de répartition;Rubrique;Libellé rubrique;Code oeuvre;ISWC;"
            "Titre;Créateurs;Pays d'origine;Code film;Titre film;Indicatif ordre;Genre;Compte à payer;Compte "
            "d'origine;Nom ayant droit d'origine;Type de droit;Date de paiement;Quantité;Montant\r\n"
            "667;664;1;0101;RADIO FM;01234567811;;La mer est calme;DURAND PAUL;250;;;;VAR;000123456;000000000;;DEP;"
            "05/07/2024;37;100,00\r\n"
            "667;664;1;0310;TELEVISION;01234567811;;La mer est calme;DURAND PAUL;250;;;;VAR;000123456;000000000;;"
            "DRM;05/07/2024;5;50,00\r\n"
            "667;664;1;0101;RADIO FM;02345678922;;Soleil de minuit;DURAND PAUL;250;;;;VAR;000123456;000000000;;DEP;"
            "05/07/2024;3;20,00\r\n");
        // Written in Latin-1, where an accented letter is one byte, so the import must decode it
        // that way rather than as UTF-8.
        file.write(text.toLatin1());
        // Closed before the import opens it, so that the whole text is on disk.
        file.close();

        trigger("aImportDroits");
        auto* w = form<TFImportDroits>();
        QVERIFY(w);
        w->ETiers->setCurrentIndex(w->ETiers->findText(QStringLiteral("SACEM")));
        // Adds the file directly, as no file dialog can be answered here.
        w->AddPath(file.fileName());
        stepDone(QStringLiteral("07_import_selection"));
        w->bNext->click();
        QCOMPARE(w->currentPage(), TFImportDroits::pgOptions);
        // Remembered so that a failure quotes the messages of this run and not those of the whole
        // day.
        const int shown = int(m_p->messages.size());
        w->bNext->click(); // the run
        // There is no wait before this check: the import runs within the click and must have
        // reached its report when the click returns. The state, the messages and the log explain a
        // run that stopped elsewhere.
        QVERIFY2(
            w->currentPage() == TFImportDroits::pgCompteRendu,
            qPrintable(w->lEtat->text() + u'\n' + messagesSince(shown).join(u'\n') + u'\n' + w->mLog->toPlainText()));
        stepDone(QStringLiteral("07_import_report"));
        QCOMPARE(w->lEtat->text(), QStringLiteral("Import terminé"));
        w->bNext->click();
        QCOMPARE(w->currentPage(), TFImportDroits::pgFinished);
        stepDone(QStringLiteral("07_import_finished"));
        w->bFinish->click();
        QApplication::processEvents();
        m_import = q("SELECT max(idimport) FROM imports").toInt();
        QVERIFY(m_import > 0);
        // Three lines with their amounts added up: a line lost, or an amount read without its
        // decimals, changes the string.
        QCOMPARE(
            q(QStringLiteral("SELECT count(*) || ':' || sum(amountpaid) FROM rights WHERE idimport=%1").arg(m_import)),
            QStringLiteral("3:170"));
        stepDone(QStringLiteral("07_import_done"));
        END_STEP();
    }

    // Ties the imported lines to types of rights and to works, in two passes of the matching
    // window, each checked in the rights table.
    void linesMatched()
    {
        trigger("aListeImports");
        auto* list = form<TFImports>();
        QVERIFY(list);
        QVERIFY(list->qImports.locate({QStringLiteral("idimport")}, {m_import}));
        // The import is also selected in the view, after the query was moved to it, and the
        // matching command is checked once that selection is handled.
        list->vImports->selectSourceRows({list->qImports.recNo()});
        QApplication::processEvents();
        stepDone(QStringLiteral("08_imports"));
        QVERIFY(list->aMatch->isEnabled());
        list->aMatch->trigger();
        QApplication::processEvents();
        auto* w = form<TFMatchRights>();
        QVERIFY(w);
        stepDone(QStringLiteral("08_matching"));
        // the types of rights the file names: the society's own
        QTableWidget* types = w->vtTypeOfRights.grid;
        for (const auto& [text, type] :
             {std::pair{"DEP", "Droits d'exécution publique"}, std::pair{"DRM", "Droits de reproduction mécanique"}}) {
            // The row is searched by its text, so the order in which the table lists the file's
            // types does not matter.
            int row = -1;
            for (int i = 0; i < types->rowCount(); ++i)
                if (types->item(i, 0) && types->item(i, 0)->text() == QLatin1String(text))
                    row = i;
            QVERIFY2(row >= 0, text);
            // The choice sits in the last column as a widget. A cell without one gives null and
            // fails the next check.
            auto* cb = qobject_cast<QComboBox*>(types->cellWidget(row, types->columnCount() - 1));
            QVERIFY(cb);
            const int choice = cb->findText(QString::fromUtf8(type));
            QVERIFY2(choice >= 0, type);
            cb->setCurrentIndex(choice);
        }
        stepDone(QStringLiteral("08_matching_types"));
        w->bApplyTORMatchs->click();
        QApplication::processEvents();
        // The left join keeps a line whose type was not set and shows it as "-": a missing second
        // type would read "DEP,-,DEP".
        QCOMPARE(q(QStringLiteral("SELECT string_agg(COALESCE(t.code, '-'), ',' ORDER BY idright) FROM rights r LEFT "
                                  "JOIN typesofrights t USING (idtypeofright) WHERE idimport=%1")
                       .arg(m_import)),
                 QStringLiteral("DEP,DRM,DEP"));
        // Brings the page at index 3 forward, where the matching of the works is started.
        w->pcMain->setCurrentIndex(3);
        // every line carries a work code the catalogue knows: no question
        auto asked = std::make_shared<bool>(false);
        // A modal question would hold the click below until it is answered. The timer still fires
        // in the question's own event loop, notes it and closes it, so the test fails instead of
        // hanging. The flag is shared because the timer can fire after this step has returned, and
        // the timer is dropped when the window is destroyed.
        QTimer::singleShot(2000, w, [asked] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                *asked = true;
                d->reject();
            }
        });
        w->bStartWorksMatch->click();
        QApplication::processEvents();
        QVERIFY(!*asked);
        // In file order, two lines of the first work and one of the second. An unmatched line
        // would show as "-".
        QCOMPARE(q(QStringLiteral("SELECT string_agg(COALESCE(idoeu::text, '-'), ',' ORDER BY idright) FROM rights "
                                  "WHERE idimport=%1")
                       .arg(m_import)),
                 QStringLiteral("%1,%1,%2").arg(m_work1).arg(m_work2));
        stepDone(QStringLiteral("08_matched"));
        w->close();
        list->close();
        QApplication::processEvents();
        END_STEP();
    }

    // Computes the statements of the period and checks the author's amount. The window stays open
    // with its results for the next step.
    void statementsComputed()
    {
        DM->CurrentFolder = m_files.path() + u'/';
        trigger("aImprimerDecomptes");
        auto* w = form<TFDecomptesV10>();
        QVERIFY(w);
        stepDone(QStringLiteral("09_statements"));
        w->bCalculate->click();
        // The computation goes on after the click. The wait keeps events running and ends when it
        // is over and the button is back, or fails after 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!w->IsCalculating() && w->bCalculate->isVisible(), 60000);
        QApplication::processEvents();
        QCOMPARE(w->PeriodSubtitle(), QStringLiteral("3e trimestre 2024"));
        // One share for each line: every line has reached one holder through a contract.
        QVERIFY2(w->m1->toPlainText().contains(QStringLiteral("3 lignes de droits, 3 quotes-parts")),
                 qPrintable(w->m1->toPlainText()));
        // the author's 10 % of the three lines, reached through the group's contract
        QCOMPARE(w->EstimRows.rowCount(), 1);
        QCOMPARE(w->EstimRows.valueAt(0, w->EstimRows.fieldNo(u"idad")).toInt(), m_author);
        // 10 % of 100, 50 and 20 gives 10 + 5 + 2 = 17. The number is compared as text with two
        // decimals, so a rounding error in the double does not matter.
        QCOMPARE(QString::number(w->EstimRows.valueAt(0, w->EstimRows.fieldNo(u"droits")).toDouble(), 'f', 2),
                 QStringLiteral("17.00"));
        stepDone(QStringLiteral("09_statements_computed"));
        END_STEP();
    }

    // Needs the window and the computed rows of the previous step: it ticks the author's row,
    // exports the PDF and closes the period with one button.
    void statementPdfAndPeriodClosed()
    {
        auto* w = form<TFDecomptesV10>();
        QVERIFY(w);
        const QString out = m_files.filePath(QStringLiteral("decomptes"));
        QVERIFY(QDir().mkpath(out));
        // Row 0 is the author's, the single row checked in the previous step.
        w->SetValider(0, true);
        w->ckPDF->setChecked(true);
        w->EDirRoyal->setText(out);
        stepDone(QStringLiteral("10_statement_ticked"));
        w->bValider->click(); // "Exporter + Clôturer"
        // Export and closing also go on after the click, so the files and the balance are read
        // once validation has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!w->IsValidating(), 60000);
        QApplication::processEvents();
        const QStringList files = QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        // The whole list is compared, so a second PDF fails as well. The name is made of the
        // company, the holder, the title, the period's short subtitle and the currency.
        QCOMPARE(files, QStringList{QStringLiteral("Éditions du Zel_Durand Paul_Décompte de droits_2024T3_EUR.pdf")});
        // the statement names its holder, its period and what he earned
        const QString text = test::PdfPages(QDir(out).filePath(files.first())).join(u'\n');
        // The amount has a comma here: the statement is printed in French, unlike the value
        // formatted by the test above.
        for (const QString& expected :
             {QStringLiteral("Durand Paul"), QStringLiteral("La mer est calme"), QStringLiteral("17,00")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + text));
        // Closing leaves one balance for the author, dated with the last day of the period and not
        // with today's date.
        QCOMPARE(q(QStringLiteral("SELECT count(*) || ':' || min(date_closingperiod) FROM soldes WHERE idad=%1")
                       .arg(m_author)),
                 QStringLiteral("1:2024-09-30"));
        stepDone(QStringLiteral("10_period_closed"));
        w->close();
        QApplication::processEvents();
        END_STEP();
    }

    void backup()
    {
        // the backup folder, as the configuration window stores it
        const QString folder = m_files.filePath(QStringLiteral("sauvegardes"));
        QVERIFY(QDir().mkpath(folder));
        // The setting's key begins with the workstation's id, so each workstation has its own
        // folder. It is stored before the window is opened.
        SetSetting(DM->WorkstationId + QStringLiteral(".BackupFolder"), folder);
        trigger("aBackup");
        QPointer<TFBackup> w = form<TFBackup>();
        QVERIFY(w);
        stepDone(QStringLiteral("11_backup"));
        const int from = int(m_p->messages.size());
        w->bStart->click();
        // The window may close or be destroyed when the backup ends. isNull() is tested first, so
        // isVisible() is not called on a window that is gone.
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull() || !w->isVisible(), 120000);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.backup")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile dump(QDir(folder).filePath(files.first()));
        QVERIFY(dump.open(QIODevice::ReadOnly));
        // A PostgreSQL dump in the custom format begins with these five letters; an empty file or
        // a plain SQL script does not.
        QCOMPARE(dump.read(5), QByteArray("PGDMP"));
        // One message since the start, naming the file with its full path, so an additional
        // warning would fail the step.
        QCOMPARE(messagesSince(from), QStringList{QStringLiteral("Sauvegarde effectuée / ") + dump.fileName()});
        stepDone(QStringLiteral("11_backup_done"));
        END_STEP();
    }

    void cleanupTestCase()
    {
        // Windows closing below may ask questions; with these answers ready, each of up to fifty
        // gets a No.
        for (int i = 0; i < 50; ++i)
            m_p->answers << Answer::No;
        // The order matters: the main window goes first, while the prompter and the data module it
        // uses still exist, and the database goes last, once the data module has released its
        // connection.
        m_main.reset();
        m_p.reset();
        // Cleared before the data module is destroyed, so the global pointer never refers to a
        // deleted object.
        DM = nullptr;
        m_dm.reset();
        m_db.reset();
    }
};

// Offscreen, the screen of the day is a 1600×1000 one (a test display,
// when given, keeps its own).
int main(int argc, char** argv)
{
    // Lives until main() returns, so the screen description is there when the platform plugin
    // reads it.
    QTemporaryDir screens;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Applies when offscreen is asked for, or when neither a platform nor a display is given. With
    // DISPLAY set and no platform named, the environment stays as it is.
    if (platform == "offscreen" || (platform.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))) {
        QFile f(screens.filePath(QStringLiteral("screens.json")));
        if (f.open(QIODevice::WriteOnly))
            f.write(R"({"screens": [{"name": "day", "x": 0, "y": 0, "width": 1600, "height": 1000,
                        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        f.close();
        // Must come before the application object is made, as Qt chooses and sets up its platform
        // at that point.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + f.fileName().toLocal8Bit());
    }
    VESK_TEST_ENVIRONMENT();
    // Qt's own dialogs are widgets, which the test can find, picture and close; the system's
    // dialogs are not.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    vesk::Application app(argc, argv);
    // Declared after the application, so it is destroyed before it: its widgets need a living
    // QApplication.
    TestFirstDay tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_firstday.moc"
