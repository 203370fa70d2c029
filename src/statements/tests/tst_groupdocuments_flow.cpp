// Documents from the list of groups, offscreen through the real windows and
// the real generator: one document for the current group, one per work of
// it, one per group the filter leaves visible (in their order), a tag's
// groups assembled into one PDF; the work sheet's document of its work;
// the entries stay disabled without a generator.
#include "groups/ListeGroupesOeuvres.h"
#include "records/FicheOeuvre.h"
#include "statements/FicheBMdoc.h"
#include "statements/GenDocsWindow.h"

#include "platform/docs/WordDocument.h"
#include "platform/grid/DataGrid.h"
#include "shell/DataModule.h"
#include "shell/DocumentServices.h"
#include "shell/FormHost.h"
#include "shell/Utils_Registry.h"

#include "testsupport/DataModuleFixture.h"
#include "testsupport/PdfText.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {
// Skips windows that are closed but perhaps still registered, so the result counts what a user
// would see open.
QList<TFGenDocs*> generators()
{
    QList<TFGenDocs*> list;
    for (QWidget* w : FormHost::current().forms())
        if (auto* g = qobject_cast<TFGenDocs*>(w); g && g->isVisible())
            list << g;
    return list;
}

// The entries of a templates' submenu as it opens.
QList<QAction*> entries(QMenu* menu)
{
    // The submenu is filled in answer to this signal, so the actions may be read only after it; no
    // menu needs to appear on screen.
    Q_EMIT menu->aboutToShow();
    return menu->actions();
}

QString documentText(const QString& file)
{
    return docs::WordDocument::load(file).plainText();
}
} // namespace

// Each test works on the rows inserted by init, triggers a menu entry and then looks at three
// things: the files in the output folder, their text, and whether a generator window is still
// open.
class TestGroupDocumentsFlow : public QObject {
    Q_OBJECT
    std::unique_ptr<DataModuleFixture> m_f;
    std::unique_ptr<RecordingPrompter> m_p;
    std::unique_ptr<TFListeGroupesOeuvres> m_w;
    std::unique_ptr<QTemporaryDir> m_out;

    QString out(const QString& name) const { return m_out->filePath(name); }
    // Sorted by name, so the lists compared in the tests do not depend on the order in which the
    // files were written.
    QStringList written() const { return QDir(m_out->path()).entryList(QDir::Files, QDir::Name); }
    void chooseGroup(int id)
    {
        // Searches the rows of the query and not those of the grid, whose filter and sort may
        // differ; setCurrentSourceRow takes such a source row.
        for (int r = 0; r < m_w->qGroupes.rowCount(); ++r)
            if (m_w->qGroupes.valueAt(r, m_w->qGroupes.fieldIndex("idgroupe")).toInt() == id)
                m_w->vGroupes->setCurrentSourceRow(r);
        // Fails for an id that is not in the list, or when the list did not follow the selection.
        QCOMPARE(m_w->currentGroup(), id);
    }
    void closeGenerators()
    {
        // Iterates over a list built beforehand, so closing a window does not disturb the loop.
        for (TFGenDocs* g : generators())
            g->close();
        // Deferred deletions wait for an event loop that a test slot does not return to; sending
        // them now keeps a closed window from outliving the test's database.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private Q_SLOTS:
    void initTestCase()
    {
        RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
        // Connects the menu entries to the real generator for all the tests; two of them replace
        // it for a while and call this again to restore it.
        RegisterStatementsDocuments();
    }
    // The rows must exist before fCfg is opened and before the window is created, since both read
    // the database.
    void init()
    {
        m_f = std::make_unique<DataModuleFixture>();
        m_p = std::make_unique<RecordingPrompter>();
        m_out = std::make_unique<QTemporaryDir>();
        const QString templates = QStringLiteral(VESK_DOC_TEMPLATES);
        // %1 is the output folder, stored as path_documents, and %2 the folder of the templates.
        // Passing both to one arg call replaces them in a single pass, so a percent sign inside a
        // path does no harm. Group 1 has three works, group 2 one and group 3 none. The tag is
        // linked to group 2 before group 1, which decides the page order in
        // theTagsGroupsAssembledInOnePdf. The object type G, W or T decides which submenu offers a
        // template.
        m_f->exec(QStringLiteral(R"SQL(
INSERT INTO config (path_documents) VALUES ('%1');
INSERT INTO oeu (idoeu, titrelong, duree_text) VALUES (1,'Nuit','03:00'),(2,'Jour','04:15'),(3,'Aube?','02:10');
INSERT INTO groupes (idgroupe, nom) VALUES (1,'Best of: vol. 2'),(2,'Best seller?'),(3,'Autre');
INSERT INTO oegroupes (idgroupe, idoeu) VALUES (1,1),(1,2),(1,3),(2,2);
INSERT INTO tags (idtag, name, objecttype) VALUES (7,'Pop','G');
INSERT INTO taglinks (idtag, idgroupe) VALUES (7,2),(7,1);
INSERT INTO documenttemplates (name, path, objecttype, fileformat, prefix, assemble) VALUES
  ('Fiche de groupe', '%2/groupe.docx', 'G', 'DOCX', 'Fiche', false),
  ('Ligne', '%2/ligne_oeuvre.docx', 'W', 'DOCX', NULL, false),
  ('Tag assemblé', '%2/groupe.docx', 'T', 'PDF', NULL, true);
)SQL")
                      .arg(m_out->path(), templates));
        DM->fCfg.setSql(QStringLiteral("SELECT * FROM config"));
        DM->fCfg.open();
        m_w = std::make_unique<TFListeGroupesOeuvres>();
        // The unique_ptr owns the window; deletion on close would destroy it a second time.
        m_w->setAttribute(Qt::WA_DeleteOnClose, false);
        m_w->resize(1366, 560);
        m_w->show();
    }
    // Generator windows go first, then the list window, and only afterwards the fixture with the
    // database they use.
    void cleanup()
    {
        closeGenerators();
        m_w.reset();
        m_p.reset();
        m_f.reset();
        m_out.reset();
    }

    void oneDocumentForTheCurrentGroup()
    {
        chooseGroup(1);
        const QList<QAction*> list = entries(m_w->siGenDocs);
        // Of the three templates only the one of type G is offered here.
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first()->text(), QStringLiteral("Fiche de groupe"));
        QVERIFY(list.first()->isEnabled());
        list.first()->trigger();
        // The name joins G and the group's id, the template's prefix and the group's name. The
        // colon, not allowed in Windows file names, becomes an underscore in the file name only;
        // the document's text keeps it.
        QCOMPARE(written(), QStringList{"G1_Fiche_Best of_ vol. 2.docx"});
        QVERIFY(documentText(out("G1_Fiche_Best of_ vol. 2.docx"))
                    .startsWith(QStringLiteral("Groupe : Best of: vol. 2 (3 œuvres)")));
        // left open on its result
        QCOMPARE(generators().size(), 1);
        Screenshot(m_w.get(), "groupdocuments_list");
    }

    // The template of type W runs once for each of the group's three works. Its prefix is null, so
    // the names have no middle part, and the question mark of "Aube?" turns into an underscore.
    // After several documents the generator window does not stay open.
    void oneDocumentPerWorkOfTheGroup()
    {
        chooseGroup(1);
        const QList<QAction*> list = entries(m_w->siGenMultiDocs);
        QCOMPARE(list.size(), 1);
        list.first()->trigger();
        QCOMPARE(written(), (QStringList{"W1_Nuit.docx", "W2_Jour.docx", "W3_Aube_.docx"}));
        QVERIFY(documentText(out("W3_Aube_.docx")).contains(QStringLiteral("Aube?")));
        QVERIFY(generators().isEmpty());
    }

    void oneDocumentPerVisibleGroup()
    {
        // Matches both "Best of: vol. 2" and "Best seller?" despite the capital.
        m_w->EFiltre->setText(QStringLiteral("best")); // not Autre
        QCoreApplication::processEvents();
        QCOMPARE(m_w->vGroupes->rowCount(), 2);
        entries(m_w->barGenOneDocPerGroup).first()->trigger();
        QCOMPARE(written(), (QStringList{"G1_Fiche_Best of_ vol. 2.docx", "G2_Fiche_Best seller_.docx"}));
        QVERIFY(documentText(out("G2_Fiche_Best seller_.docx"))
                    .startsWith(QStringLiteral("Groupe : Best seller? (1 œuvres)")));
        QVERIFY(generators().isEmpty());

        // in the order shown: the latest group first, then as sorted
        QList<int> order;
        // Stands in for the real generator and only notes the object ids of the jobs, in the order
        // in which the list hands them over.
        RegisterDocumentGenerator([&order](const DocumentRequest& r) {
            for (const DocumentJob& j : r.jobs)
                order << j.objectId;
        });
        entries(m_w->barGenOneDocPerGroup).first()->trigger();
        QCOMPARE(order, (QList<int>{2, 1}));
        order.clear();
        // Sorted by name, "Best of" comes before "Best seller", which reverses the order to 1, 2.
        m_w->vGroupes->sortBy(QStringLiteral("nom"));
        entries(m_w->barGenOneDocPerGroup).first()->trigger();
        RegisterStatementsDocuments();
        QCOMPARE(order, (QList<int>{1, 2}));

        // nothing from an empty list
        m_w->EFiltre->setText(QStringLiteral("personne"));
        QCoreApplication::processEvents();
        QCOMPARE(m_w->vGroupes->rowCount(), 0);
        // Clears the earlier documents, so that a file found afterwards could come only from the
        // last trigger; the folder itself is needed again.
        QDir(m_out->path()).removeRecursively();
        QDir().mkpath(m_out->path());
        entries(m_w->barGenOneDocPerGroup).first()->trigger();
        QVERIFY(written().isEmpty());
        // An empty list is passed over in silence: no file and no message to the user either.
        QVERIFY2(m_p->messages.isEmpty(), qPrintable(m_p->messages.join('\n')));
    }

    void theTagsGroupsAssembledInOnePdf()
    {
        QVERIFY(m_w->qTags.locate({"idtag"}, {7}));
        // The displayed name includes the number of linked groups, and the file name takes it
        // over.
        QCOMPARE(m_w->qTags.text("name"), QStringLiteral("Pop (2)"));
        entries(m_w->barGenOneDocForTag).first()->trigger();
        QCOMPARE(written(), QStringList{"T7_Pop (2).pdf"});
        const QStringList pages = PdfPages(out("T7_Pop (2).pdf"));
        // With assemble set, the two groups share one PDF of two pages instead of giving a file
        // each.
        QCOMPARE(pages.size(), 2);
        // the groups in the order they were linked to the tag
        QVERIFY2(pages.at(0).startsWith(QStringLiteral("Groupe : Best seller? (1 œuvres)")), qPrintable(pages.at(0)));
        QVERIFY2(pages.at(1).startsWith(QStringLiteral("Groupe : Best of: vol. 2 (3 œuvres)")),
                 qPrintable(pages.at(1)));
        QVERIFY(generators().isEmpty());
    }

    // The work sheet's documents go through the same generator and names.
    void aDocumentFromTheWorkSheet()
    {
        auto* sheet = TFFicheOeuvre::CreateNonMDI(3);
        // The submenu is found by its caption among the entries of the sheet's menu, so a changed
        // caption makes the check after the loop fail.
        QMenu* documents = nullptr;
        for (QAction* a : sheet->menu()->actions())
            if (a->menu() && a->text() == QStringLiteral("Générer des documents"))
                documents = a->menu();
        QVERIFY(documents);
        const QList<QAction*> list = entries(documents);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first()->text(), QStringLiteral("Ligne"));
        QVERIFY(list.first()->isEnabled());
        list.first()->trigger();
        QCOMPARE(written(), QStringList{"W3_Aube_.docx"});
        QVERIFY(documentText(out("W3_Aube_.docx")).contains(QStringLiteral("Aube?")));
        QCOMPARE(generators().size(), 1); // left open on its single document
        // The test deletes the sheet itself; cleanup knows nothing of it.
        delete sheet;
    }

    void entriesDisabledWithoutAGenerator()
    {
        // An empty function means that no generator is registered. The entry is still listed but
        // cannot be chosen.
        RegisterDocumentGenerator({});
        const QList<QAction*> list = entries(m_w->siGenDocs);
        // Restored before the checks, because a failed check leaves the slot at once and the next
        // tests would run without a generator. The entries keep the state they got when the menu
        // opened.
        RegisterStatementsDocuments();
        QCOMPARE(list.size(), 1);
        QVERIFY(!list.first()->isEnabled());
    }
};

VESK_GUI_TEST_MAIN(TestGroupDocumentsFlow)
#include "tst_groupdocuments_flow.moc"
