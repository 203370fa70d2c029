// The royalty-lines list window driven offscreen on a real database: the
// empty search and the panel's rows through the frame, the catalogue's
// categories, lines coloured by tag, duplication, deletion with its two
// questions, tagging from the context menu, the templates found by name.
#include "app/Registration.h"
#include "lists/ListRights.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/VerticalGrid.h"
#include "records/FicheDroits.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/Utils_Registry.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTreeView>

#include <QElapsedTimer>

using namespace vesk;

// The tests share one database with four royalty lines on a single work: two imported, two entered
// by hand. Lines are recognised by their notes text. A test opens a window, searches, selects and
// then acts, in that order, because the list holds no rows before a search and does not follow
// later changes by itself. Results are read from the list, the tables and the sheets collected by
// takeOpenedLines. Tests remove the tags, copies and extra lines that would upset the counts of
// those after them.
class TestListRights : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;

    // The program's royalty-line sheets open now, by their line (-1: a new
    // line), in opening order; closed without saving.
    static QList<int> takeOpenedLines()
    {
        QList<int> keys;
        for (QWidget* f : FormHost::current().forms())
            if (auto* sheet = qobject_cast<TFFicheDroit*>(f)) {
                // Taken before the cancel below, after which a new line could no longer be told
                // from a stored one.
                const bool fresh = sheet->qRights.state() == db::DataSet::State::Insert;
                keys << (fresh ? -1 : sheet->qRights.value(u"idright").toInt());
                if (sheet->qRights.isEditing())
                    sheet->qRights.cancel();
                sheet->close();
            }
        // Deletes the closed sheets at once, so that a second call does not find them again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return keys;
    }
    // Holds the work as "W", the third party as "TP", and each line under its notes.
    QHash<QString, int> m_id;

    int id(const QString& sql) { return m_f->scalar(sql).toInt(); }
    // Sorted, so comparisons do not depend on the order of the grid. Lines with equal notes each
    // keep their entry, which is how a copy shows up in the size.
    static QStringList lines(TFRights& w)
    {
        QStringList out;
        db::Query& q = w.frmSmartList1->qList();
        for (int r = 0; r < q.rowCount(); ++r)
            out << q.valueAt(r, q.fieldIndex("notes")).toString();
        out.sort();
        return out;
    }
    // Notes need not be unique, so one name may select several rows. When nothing matches, the
    // current row is left alone and an empty list is passed as the selection.
    void select(TFRights& w, const QStringList& names)
    {
        db::Query& q = w.frmSmartList1->qList();
        QList<int> rows;
        for (int r = 0; r < q.rowCount(); ++r)
            if (names.contains(q.valueAt(r, q.fieldIndex("notes")).toString()))
                rows << r;
        if (!rows.isEmpty())
            w.frmSmartList1->grid()->setCurrentSourceRow(rows.first());
        w.frmSmartList1->grid()->selectSourceRows(rows);
    }
    // The returned pointer owns the window, so deletion on close is switched off; otherwise
    // closing it would lead to a double delete.
    std::unique_ptr<TFRights> window()
    {
        auto w = std::make_unique<TFRights>();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(1000, 700);
        w->show();
        return w;
    }
    // Adds a line on work W and keeps its key. The arguments more and values extend the column and
    // value lists and must each start with a comma. The import is SQL text, so "NULL" makes a
    // hand-entered line: line("Main 1", "NULL", ",amountpaid", ",3") inserts notes 'Main 1', no
    // import, the work, and 3 as amount.
    int line(const QString& name, const QString& import, const QString& more = {}, const QString& values = {})
    {
        // The form of arg taking several strings replaces all markers in one pass, so a percent
        // sign inside a value is not taken for a marker.
        return m_id[name] = id(
                   QStringLiteral("INSERT INTO rights(notes,idimport,idoeu%1) VALUES ('%2',%3,%4%5) RETURNING idright")
                       .arg(more, name, import, QString::number(m_id["W"]), values));
    }

private Q_SLOTS:
    void initTestCase();
    void searchAndPanel();
    void tagColours();
    void openAndDuplicate();
    void deleteAsksFirst();
    void taggingFromTheMenu();
    void templatesByName();
    void manyLinesReadInPages();
};

void TestListRights::initTestCase()
{
    RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
    m_f = std::make_unique<test::DataModuleFixture>();
    m_f->dm->OpenLookups();
    m_f->dm->RefreshViewListeGroupesOeuvres();
    // Has to come before the first call of line, which reads this key; a missing entry would
    // silently give 0.
    m_id["W"] = id("INSERT INTO oeu(titrelong,cocv) VALUES ('Amour','AB-1') RETURNING idoeu");
    m_id["TP"] = id("INSERT INTO thirdparty(nom) VALUES ('SACEM') RETURNING idthirdparty");
    line("Import 12", "12", ",idthirdparty,amountpaid", QStringLiteral(",%1,10.5").arg(m_id["TP"]));
    line("Import 13", "13");
    line("Main 1", "NULL", ",amountpaid", ",3");
    line("Main 2", "NULL");
    m_f->exec("DELETE FROM listtemplates");
    const int tpl =
        id("INSERT INTO listtemplates(name,maintable,virtualtablename) VALUES ('default','rights','rights') "
           "RETURNING idlisttemplate");
    // The notes field must be in the template, since lines and select read it from the list's
    // query.
    m_f->exec(
        QStringLiteral(
            "INSERT INTO ltfields(idlisttemplate,fieldname) VALUES (%1,'notes'),(%1,'idimport'),(%1,'amountpaid')")
            .arg(tpl));
    RegisterAllSubsystems();
}

void TestListRights::searchAndPanel()
{
    auto w = window();
    // Unlike the list of exports, this one reads nothing when shown and waits for a search.
    QVERIFY(!w->frmSmartList1->qList().isActive());
    w->bSearchClick();
    QCOMPARE(lines(*w), (QStringList{"Main 1", "Main 2"})); // lines entered by hand
    w->vgSearch->setValue(QStringLiteral("EIdImport"), QStringLiteral("12, 13"));
    w->bSearchClick();
    QCOMPARE(lines(*w), (QStringList{"Import 12", "Import 13"}));
    // An empty item ends the list of imports: 12 is read, and the 13 after the double comma is not
    // searched.
    w->vgSearch->setValue(QStringLiteral("EIdImport"), QStringLiteral("12,,13"));
    w->bSearchClick();
    QCOMPARE(lines(*w), (QStringList{"Import 12"}));

    // Advanced rows, hidden in simple mode, still filter.
    w->vgSearch->setValue(QStringLiteral("EIdImport"), QVariant());
    // Import 12 is found although no import number is given, so the limit to hand-entered lines
    // applies to an empty panel and not to every search without an import.
    w->vgSearch->setValue(QStringLiteral("EThirdParty"), m_id["TP"]);
    w->bSearchClick();
    QCOMPARE(lines(*w), (QStringList{"Import 12"}));
    w->vgSearch->setValue(QStringLiteral("EThirdParty"), QVariant());
    // Both criteria ignore case and accept a part: "AM" matches Amour and "ab" matches AB-1. All
    // four lines belong to that work.
    w->vgSearch->setValue(QStringLiteral("ETitle"), QStringLiteral("AM"));
    w->vgSearch->setValue(QStringLiteral("EWorkCode"), QStringLiteral("ab"));
    w->bSearchClick();
    QCOMPARE(lines(*w).size(), 4);
    // Values stay in the panel between searches and combine, so they are cleared before going on.
    w->vgSearch->setValue(QStringLiteral("ETitle"), QVariant());
    w->vgSearch->setValue(QStringLiteral("EWorkCode"), QVariant());

    // The panel: simple rows, then every row and the catalogue's categories.
    QCOMPARE(w->vgSearch->shownRows().size(), 2);
    w->lAdvancedSearchClick();
    QVERIFY(w->AdvancedMode());
    QVERIFY(w->vgSearchCategoryRow1->isExpanded() && !w->vgSearchCategorySACEM->isExpanded());
    // The catalogue's category is nested in the first one, as its last child.
    QCOMPARE(w->vgSearchCategoryRow1->child(w->vgSearchCategoryRow1->childCount() - 1), w->vgSearchCategorySACEM);
    QVERIFY(w->vgSearchCategorySACEM->childCount() > 0);
    for (int i = 0; i < w->vgSearchCategorySACEM->childCount(); ++i)
        QVERIFY(w->vgSearchCategorySACEM->child(i)->text(0).startsWith(QStringLiteral("sacem_")));
    const int shown = int(w->vgSearch->shownRows().size());
    w->vgSearchCategorySACEM->setExpanded(true);
    // Expanding the category adds exactly its children to the rows shown, so no other row appears
    // or vanishes.
    QCOMPARE(int(w->vgSearch->shownRows().size()), shown + w->vgSearchCategorySACEM->childCount());
    // The panel may take two thirds of the window at most, so that the list stays visible: for the
    // height of 700 set in window(), that is 1400 / 3, or 466 pixels.
    QVERIFY(w->vgSearch->height() <= w->height() * 2 / 3);
    w->vgSearchCategorySACEM->setExpanded(false);
    test::Screenshot(w.get(), QStringLiteral("listrights-advanced"));
    w->LSimpleSearchClick();
    QCOMPARE(w->vgSearch->shownRows().size(), 2);
}

void TestListRights::tagColours()
{
    // The colour is a number with red in the lowest byte: 255 gives (255, 0, 0), and the 65280
    // used in a later test, 255 times 256, gives (0, 255, 0).
    const int red = id("INSERT INTO tags(name,objecttype,color) VALUES ('Rouge','R',255) RETURNING idtag");
    const int plain = id("INSERT INTO tags(name,objecttype) VALUES ('Sans couleur','R') RETURNING idtag");
    m_f->exec(QStringLiteral(
                  "UPDATE rights SET idtag=%1 WHERE notes='Main 1'; UPDATE rights SET idtag=%2 WHERE notes='Main 2'")
                  .arg(red)
                  .arg(plain));
    auto w = window();
    w->bSearchClick();
    // The tag without a colour gets no entry, so its line keeps the normal text colour.
    QCOMPARE(w->TagColors.size(), 1);
    QCOMPARE(w->TagColors.value(red), QColor(255, 0, 0));
    QVERIFY(!w->frmSmartList1->grid()->isColumnVisible(QStringLiteral("idrighttag")));
    grid::GridModel* model = w->frmSmartList1->grid()->gridModel();
    db::Query& q = w->frmSmartList1->qList();
    for (int r = 0; r < q.rowCount(); ++r) {
        const QVariant fg = model->data(model->indexOfSourceRow(r, 0), Qt::ForegroundRole);
        const bool isRed = fg.isValid() && fg.value<QBrush>().color() == QColor(255, 0, 0);
        // Compares both ways on each row: Main 1 must be red and the other line must not be.
        QCOMPARE(isRed, q.valueAt(r, q.fieldIndex("notes")).toString() == QLatin1String("Main 1"));
    }
    test::Screenshot(w.get(), QStringLiteral("listrights"));
    // The lines let go of the tags before these are deleted, and the later tests start from
    // untagged lines.
    m_f->exec("UPDATE rights SET idtag=NULL");
    m_f->exec(QStringLiteral("DELETE FROM tags WHERE idtag IN (%1,%2)").arg(red).arg(plain));
}

void TestListRights::openAndDuplicate()
{
    test::RecordingPrompter prompts;
    auto w = window();
    w->bSearchClick();
    select(*w, {"Main 1"});
    QTest::mouseClick(w->frmSmartList1->navButton(9), Qt::LeftButton);
    QCOMPARE(takeOpenedLines(), QList<int>{m_id["Main 1"]});
    QTest::mouseClick(w->frmSmartList1->navButton(6), Qt::LeftButton);
    QCOMPARE(takeOpenedLines(), QList<int>{-1});

    QTest::mouseClick(w->frmSmartList1->navButton(16 + w->NavBtn_Duplicate), Qt::LeftButton);
    // The copy has the same notes as its source, so the highest key picks it. If nothing had been
    // inserted, this would be the source itself, which the next check rules out.
    const int copy = id("SELECT max(idright) FROM rights WHERE notes='Main 1'");
    QVERIFY(copy != m_id["Main 1"]);
    QCOMPARE(takeOpenedLines(), QList<int>{copy});
    QCOMPARE(prompts.messages.last(),
             QStringLiteral("Duplication de droit / Le droit a été dupliqué, actualisez la liste pour le voir"));
    QCOMPARE(lines(*w).size(), 2); // shown at the next search only
    w->bSearchClick();
    QCOMPARE(lines(*w).size(), 3);
    // A copy left behind would be selected together with Main 1 in the tagging test and change its
    // expected names.
    m_f->exec(QStringLiteral("DELETE FROM rights WHERE idright=%1").arg(copy));
}

void TestListRights::deleteAsksFirst()
{
    test::RecordingPrompter prompts;
    const int a = line("Temp main", "NULL");
    const int b = line("Temp import", "99");
    auto w = window();
    w->vgSearch->setValue(QStringLiteral("EIdImport"), QStringLiteral("99"));
    w->bSearchClick();
    // Cleared right after the search: the list keeps showing the imported line, and the later
    // search with an empty panel finds the hand-entered ones.
    w->vgSearch->setValue(QStringLiteral("EIdImport"), QVariant());
    // An imported line: the warning first, and Cancel stops.
    select(*w, {"Temp import"});
    prompts.answers << Answer::Cancel;
    w->aDelRightExecute();
    QCOMPARE(prompts.messages.size(), 1);
    QVERIFY(prompts.messages.last().startsWith(QStringLiteral("Certaines lignes de droit proviennent d'un import")));
    // Yes passes the warning about imports and Cancel stops at the second question, so the
    // messages go from 1 to 3 and the line stays.
    prompts.answers << Answer::Yes << Answer::Cancel;
    w->aDelRightExecute();
    QCOMPARE(prompts.messages.size(), 3);
    QCOMPARE(prompts.messages.last(), QStringLiteral("Voulez-vous supprimer ces droits ?"));
    QCOMPARE(id(QStringLiteral("SELECT count(*) FROM rights WHERE idright=%1").arg(b)), 1);
    prompts.answers << Answer::Yes << Answer::Yes;
    // The button must lead to the same two questions as the direct call; with both answered Yes
    // the line goes.
    QTest::mouseClick(w->frmSmartList1->navButton(8), Qt::LeftButton);
    QCOMPARE(id(QStringLiteral("SELECT count(*) FROM rights WHERE idright=%1").arg(b)), 0);
    QCOMPARE(lines(*w), QStringList{"Temp import"}); // the list is not searched again

    // Lines entered by hand: one question.
    prompts.messages.clear();
    w->bSearchClick();
    select(*w, {"Temp main"});
    prompts.answers << Answer::Yes;
    w->aDelRightExecute();
    QCOMPARE(prompts.messages, QStringList{"Voulez-vous supprimer ces droits ?"});
    QCOMPARE(id(QStringLiteral("SELECT count(*) FROM rights WHERE idright=%1").arg(a)), 0);
}

void TestListRights::taggingFromTheMenu()
{
    const int tag = id("INSERT INTO tags(name,objecttype,color) VALUES ('Vérifié','R',65280) RETURNING idtag");
    id("INSERT INTO tags(name,objecttype) VALUES ('Œuvre','W') RETURNING idtag"); // a work tag is not offered
    auto w = window();
    w->bSearchClick();
    select(*w, {"Main 1", "Main 2"});
    QMenu* menu = w->ShowListMenu();
    // The order of the submenus is fixed: tags first, then templates.
    QCOMPARE(menu->actions().at(0)->menu(), w->mTags);
    QCOMPARE(menu->actions().at(1)->menu(), w->mTemplates);
    QStringList tags;
    for (QAction* a : w->mTags->actions())
        tags << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(tags, (QStringList{"Vérifié", "-", "Supprimer le tag"}));
    // One trigger tags every selected line, here both.
    w->mTags->actions().at(0)->trigger();
    QCOMPARE(
        m_f->scalar(QStringLiteral("SELECT string_agg(notes,',' ORDER BY notes) FROM rights WHERE idtag=%1").arg(tag)),
        QStringLiteral("Main 1,Main 2"));
    QCOMPARE(w->TagColors.value(tag), QColor(0, 255, 0)); // searched again

    // The list was searched again after the first tagging, so the selection is made anew.
    select(*w, {"Main 2"});
    w->ShowListMenu();
    // The last action removes the tag from the selected line only; Main 1 keeps it.
    w->mTags->actions().last()->trigger();
    QCOMPARE(m_f->scalar(QStringLiteral("SELECT string_agg(notes,',') FROM rights WHERE idtag=%1").arg(tag)),
             QStringLiteral("Main 1"));
    m_f->exec("UPDATE rights SET idtag=NULL");
}

void TestListRights::templatesByName()
{
    test::RecordingPrompter prompts;
    auto w = window();
    // Found whatever the case by the search; not by the editor, which falls
    // back on "default" and opens nothing.
    w->Template = QStringLiteral("DEFAULT");
    w->bSearchClick();
    // The name reported is the one stored, not the spelling typed.
    QCOMPARE(w->frmSmartList1->LTName(), QStringLiteral("default"));
    const int forms = int(FormHost::current().forms().size());
    w->aEditListTemplatesExecute();
    QCOMPARE(w->Template, QStringLiteral("default"));
    QCOMPARE(int(FormHost::current().forms().size()), forms);
    QVERIFY(prompts.messages.isEmpty());
    // The first call only put the name right; with "default" now in place, this second one opens
    // the editor.
    w->aEditListTemplatesExecute();
    QCOMPARE(int(FormHost::current().forms().size()), forms + 1);
    FormHost::current().forms().last()->close();

    w->ShowListMenu();
    QStringList names;
    for (QAction* a : w->mTemplates->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isChecked() ? "*" : ""));
    QCOMPARE(names, (QStringList{"default*", "-", "Edit list templates"}));
    w->close();
    auto again = window();
    // The first window is closed but not yet destroyed, so the template must have been stored by
    // the time it closed.
    QCOMPARE(again->Template, QStringLiteral("default"));
}

// An import of many lines: the first rows show when the search returns, the
// others as they come; a second search stops the first reading, and closing
// the window while it reads leaves no session or statement behind.
void TestListRights::manyLinesReadInPages()
{
    // Large enough that the reading is still under way when the search returns.
    const int total = 120000;
    m_f->exec(QStringLiteral("INSERT INTO rights(notes,idimport,idoeu,amountpaid) SELECT 'bulk ' || g, 77, %1, 1 "
                             "FROM generate_series(1, %2) g")
                  .arg(m_id["W"])
                  .arg(total));
    m_f->exec("ANALYZE rights"); // as the server's autovacuum would
    // Counts sessions on this database other than the one asking, whatever they are doing.
    auto others = [this] {
        return m_f
            ->scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                     "pid <> pg_backend_pid()")
            .toInt();
    };
    // Counts only client sessions that are running a statement, so the server's own background
    // workers do not disturb the result.
    auto fetching = [this] {
        return m_f
            ->scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                     "state = 'active' AND pid <> pg_backend_pid() AND backend_type = 'client backend'")
            .toInt();
    };
    // The test's own setup may hold other sessions, so the end is compared with this number and
    // not with zero.
    const int before = others();
    {
        auto w = window();
        db::Query& q = w->frmSmartList1->qList();
        w->vgSearch->setValue(QStringLiteral("EIdImport"), QStringLiteral("77"));
        w->bSearchClick();
        // the first rows at once, the others still coming, the count so far shown
        QVERIFY(q.isReading());
        // The size of the first page is not fixed here; it only has to be more than nothing and
        // less than everything.
        QVERIFY(q.rowCount() > 0 && q.rowCount() < total);
        QVERIFY(w->frmSmartList1->grid()->rowCount() > 0);
        test::Screenshot(w.get(), QStringLiteral("listrights-reading"));
        // a second search: the first reading stops, the second reads to its end
        w->bSearchClick();
        QVERIFY(q.isReading());
        // Waits in the event loop, which lets the remaining pages arrive, for up to 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!q.isReading(), 60000);
        // Rows kept from the first, interrupted reading would push the count above 120000.
        QCOMPARE(q.rowCount(), total);
        // With the full count, an empty failure text tells a finished reading from a broken one.
        QVERIFY(q.readingFailure().isEmpty());
        QCOMPARE(w->frmSmartList1->grid()->rowCount(), total);
        // a third one, closed while it reads
        w->bSearchClick();
        QVERIFY(q.isReading());
        // Shows that reading uses a session of its own; without this, the check at the end would
        // prove nothing.
        QVERIFY(others() > before);
        w->close();
    }
    QElapsedTimer t;
    t.start();
    // The server ends sessions a little after the client lets go, so this polls for up to 10
    // seconds. The checks below then give the actual numbers if something remains.
    while ((others() > before || fetching() > 0) && t.elapsed() < 10000)
        QTest::qWait(20);
    QCOMPARE(fetching(), 0);
    QCOMPARE(others(), before);
    // Removes the bulk lines by their import number, which no seeded line uses.
    m_f->exec("DELETE FROM rights WHERE idimport = 77");
}

VESK_GUI_TEST_MAIN(TestListRights)
#include "tst_listrights.moc"
