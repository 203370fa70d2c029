// The history of catalogue exports driven offscreen: the catalogue and its
// count of works, the list built when shown, read-only, the group made of
// an export's works (twice: a unique name), templates and their menu.
#include "lists/ListeExports.h"
#include "lists/dbExports.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/Utils_Registry.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QAbstractButton>
#include <QDir>
#include <QMenu>
#include <QTreeView>

using namespace vesk;

// The tests share one database, filled once by initTestCase with three works, two exports and two
// list templates, and each opens its own window on it. Exports are found by key through cell and
// focus, since row order is not fixed. Groups the window asks to open are caught by a record
// opener that notes their keys in m_groups instead of showing a sheet. No test may alter the
// exports, because later ones count the same two rows.
class TestListeExports : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Filled by the opener registered in initTestCase, in the order the groups are created.
    QList<int> m_groups;
    // Keys generated by the database, under short names: works by title, exports as E1 and E2.
    QHash<QString, int> m_id;

    int id(const QString& sql) { return m_f->scalar(sql).toInt(); }
    // A null value means the export is there but the field is empty; an export not in the list
    // gives "<no row>" instead.
    QVariant cell(TFListeExports& w, int idexport, const char* field)
    {
        db::Query& q = w.frmSmartList1->qList();
        for (int r = 0; r < q.rowCount(); ++r)
            if (q.valueAt(r, q.fieldIndex("idexport")).toInt() == idexport)
                return q.valueAt(r, q.fieldIndex(field));
        return QStringLiteral("<no row>");
    }
    // Moves the current row to the export; when it is not listed, the focus stays where it was.
    void focus(TFListeExports& w, int idexport)
    {
        db::Query& q = w.frmSmartList1->qList();
        for (int r = 0; r < q.rowCount(); ++r)
            if (q.valueAt(r, q.fieldIndex("idexport")).toInt() == idexport)
                w.frmSmartList1->grid()->setCurrentSourceRow(r);
    }

private Q_SLOTS:
    void initTestCase();
    void catalogue();
    void listAndGroups();
    void nothingChangesAnExport();
    void templates();
};

void TestListeExports::initTestCase()
{
    RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
    m_f = std::make_unique<test::DataModuleFixture>();
    m_f->dm->OpenLookups();
    m_f->dm->RefreshViewListeGroupesOeuvres();
    for (const char* t : {"Un", "Deux", "Trois"})
        m_id[t] = id(QStringLiteral("INSERT INTO oeu(titrelong) VALUES ('%1') RETURNING idoeu").arg(QLatin1String(t)));
    m_id["E1"] = id(
        "INSERT INTO exports(nomfichier,format,dateexport) VALUES ('cat.v21','CWR','2024-05-01') RETURNING idexport");
    // This export has no date and gets no works, to cover the empty count.
    m_id["E2"] = id("INSERT INTO exports(nomfichier,format) VALUES ('vide.csv','CSV') RETURNING idexport");
    // The same work twice in one export counts once.
    for (const char* t : {"Un", "Deux", "Un"})
        m_f->exec(
            QStringLiteral("INSERT INTO exports_oeuvres(idexport,idoeu) VALUES (%1,%2)").arg(m_id["E1"]).arg(m_id[t]));
    m_f->exec("DELETE FROM listtemplates");
    const int tpl =
        id("INSERT INTO listtemplates(name,maintable,virtualtablename) VALUES ('default','exports','exports') "
           "RETURNING idlisttemplate");
    // The template names the count by its catalogue key, expnbworks, while the tests read it from
    // the query as exp_nbworks.
    m_f->exec(
        QStringLiteral("INSERT INTO ltfields(idlisttemplate,fieldname) VALUES (%1,'dateexport'),(%1,'nomfichier'),"
                       "(%1,'format'),(%1,'expnbworks')")
            .arg(tpl));
    id("INSERT INTO listtemplates(name,maintable,virtualtablename) VALUES ('Courte','exports','exports') RETURNING "
       "idlisttemplate");
    // The highest key is that of "Courte", inserted just before, so this template gets the file
    // name as its only field.
    m_f->exec(QStringLiteral(
        "INSERT INTO ltfields(idlisttemplate,fieldname) SELECT max(idlisttemplate),'nomfichier' FROM listtemplates"));
    RegisterRecordOpener(QStringLiteral("idgroupe"), [this](int k) { m_groups << k; });
}

void TestListeExports::catalogue()
{
    const TSLTable t = CreateSLTable_Exports();
    QCOMPARE(t.size(), 9);
    int keys = 0;
    for (const TSLField& f : t)
        keys += f.primarykey ? 1 : 0;
    // Exactly one field is marked as key, and the next check pins it to idexport.
    QCOMPARE(keys, 1);
    QVERIFY(t.value("idexport").primarykey);
    QCOMPARE(t.value("expnbworks").descr_long, QStringLiteral("Nombre d'œuvres dans l'export"));
    QCOMPARE(t.value("canonicalname").descr_short, QStringLiteral("Nom court"));
}

void TestListeExports::listAndGroups()
{
    TFListeExports w;
    // The window lives on the stack, so Qt must not delete it when it closes.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(!w.frmSmartList1->qList().isActive());
    w.resize(900, 500);
    w.show(); // built when shown
    QCOMPARE(w.frmSmartList1->qList().rowCount(), 2);
    QVERIFY(!w.frmSmartList1->createButton()->isVisible());
    // E1 has three link rows, Un, Deux and Un again, hence 2 distinct works.
    QCOMPARE(cell(w, m_id["E1"], "exp_nbworks").toInt(), 2);
    // Without works the count is null, not 0.
    QVERIFY(cell(w, m_id["E2"], "exp_nbworks").isNull());
    // The count's caption comes from its key.
    const auto& cols = w.frmSmartList1->grid()->columns();
    QCOMPARE(cols.at(size_t(w.frmSmartList1->grid()->columnOfField("exp_nbworks"))).caption,
             QStringLiteral("NbŒuvres"));
    test::Screenshot(&w, QStringLiteral("listeexports"));

    // Twice from the same export: two groups, the second with the unique suffix.
    focus(w, m_id["E1"]);
    // The first group is made through the button, to cover its wiring, and the second by calling
    // the method directly.
    QTest::mouseClick(w.frmSmartList1->navButton(16 + w.NavBtn_CreateGroup), Qt::LeftButton);
    w.CreateGroupFromExport();
    QCOMPARE(m_groups.size(), 2);
    const QString name = QStringLiteral("Export %1").arg(m_id["E1"]);
    QCOMPARE(m_f->scalar(QStringLiteral("SELECT nom FROM groupes WHERE idgroupe=%1").arg(m_groups[0])), name);
    QCOMPARE(m_f->scalar(QStringLiteral("SELECT nom FROM groupes WHERE idgroupe=%1").arg(m_groups[1])),
             name + QStringLiteral(" (2)"));
    // Type and condition are joined because scalar returns one value; if either were null, the
    // whole string would be null and the comparison would fail.
    QCOMPARE(m_f->scalar(QStringLiteral("SELECT idtypegroupe||' '||dynamiccondition FROM groupes WHERE idgroupe=%1")
                             .arg(m_groups[0])),
             QStringLiteral("13 IDEXPORT=%1").arg(m_id["E1"]));
    // Un was inserted before Deux and has the lower key. The repeated work appears once in the
    // group.
    QCOMPARE(
        m_f->scalar(QStringLiteral("SELECT string_agg(idoeu::text,',' ORDER BY idoeu) FROM oegroupes WHERE idgroupe=%1")
                        .arg(m_groups[1])),
        QStringLiteral("%1,%2").arg(m_id["Un"]).arg(m_id["Deux"]));

    // Refresh keeps the focused export.
    focus(w, m_id["E2"]);
    QTest::mouseClick(w.frmSmartList1->navButton(12), Qt::LeftButton);
    QCOMPARE(w.frmSmartList1->GetSelectedPrimaryKey(), m_id["E2"]);
}

void TestListeExports::nothingChangesAnExport()
{
    TFListeExports w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    // A fingerprint of keys and file names, ordered by key so that it compares equal unless an
    // export was added, removed or renamed.
    const QString before = m_f->scalar("SELECT string_agg(idexport||nomfichier,',' ORDER BY idexport) FROM exports");
    for (int b : {6, 8, 9})
        QVERIFY(!w.frmSmartList1->navButton(b)->isEnabled());
    QTreeView* v = w.frmSmartList1->grid()->view();
    // Double-clicks the middle of the second cell in the first row, where an editable list could
    // start editing or open a record.
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(0, 1)).center());
    bool done = false;
    // Disabled buttons cannot be clicked, so the same codes go straight to the callback, which
    // must report them as handled without touching the data.
    for (int b : {6, 8, 9})
        w.NavButtonsCallback(*w.frmSmartList1, b, done);
    QVERIFY(done);
    QVERIFY(!w.frmSmartList1->qList().isEditing());
    QCOMPARE(w.frmSmartList1->qList().rowCount(), 2);
    QCOMPARE(m_f->scalar("SELECT string_agg(idexport||nomfichier,',' ORDER BY idexport) FROM exports"), before);
}

void TestListeExports::templates()
{
    // Declared outside the inner block so that it outlives the first window.
    test::RecordingPrompter prompts;
    {
        TFListeExports w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.Template = QStringLiteral("Absent");
        w.show(); // falls back on "default", which becomes the active one
        QCOMPARE(w.Template, QStringLiteral("default"));
        w.PrepareContextMenu();
        QStringList names;
        for (QAction* a : w.mTemplates->actions())
            names << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isChecked() ? "*" : ""));
        // The asterisk marks the checked template and the dash a separator.
        QCOMPARE(names, (QStringList{"default*", "Courte", "-", "Edit list templates"}));
        w.mTemplates->actions().at(1)->trigger();
        QCOMPARE(w.frmSmartList1->LTName(), QStringLiteral("Courte"));
        // "Courte" holds only the file name, so -1 shows that the query was rebuilt without the
        // count.
        QCOMPARE(w.frmSmartList1->qList().fieldIndex("exp_nbworks"), -1);
        w.Template = QStringLiteral("Absent");
        w.aEditListTemplatesExecute();
        QCOMPARE(prompts.messages.last(), QStringLiteral("Template Absent not found"));
        w.Template = QStringLiteral("Courte");
        // Counted beforehand because other forms may already be open; only the increase by one
        // matters.
        const int forms = int(FormHost::current().forms().size());
        w.aEditListTemplatesExecute();
        QCOMPARE(int(FormHost::current().forms().size()), forms + 1);
        FormHost::current().forms().last()->close();
        w.close();
    }
    // The first window is gone by now and this one is never shown, so its template can only come
    // from stored settings, read during construction.
    TFListeExports again;
    QCOMPARE(again.Template, QStringLiteral("Courte"));
}

// The Q_OBJECT class is declared in this .cpp, so its moc output is included after it.
VESK_GUI_TEST_MAIN(TestListeExports)
#include "tst_listeexports.moc"
