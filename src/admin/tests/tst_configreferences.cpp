// The reference grids of the configuration window, opened through the
// program's registration: exchange rates with their two buttons, styles
// with their colours (rebuilt by OK for the whole program), the societies
// read only, families of rights, and document templates whose missing
// files are drawn in red.
#include "admin/Configuration.h"
#include "admin/frameConfigDocumentTemplates.h"
#include "admin/frameConfigFamilies.h"
#include "admin/frameConfigTags.h"
#include "app/Registration.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataNavigator.h"
#include "platform/grid/GridModel.h"
#include "shell/FormHost.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

using namespace vesk;

// Works through the grid pages of the configuration window on a fixture database with a config
// row, two exchange rates and two societies. A test opens a page, edits through its navigator,
// buttons or data set, and ends with OK, Cancel or a close; the outcome is then read with SQL,
// from the grid's model or from DM->UserStyles. Questions go to a RecordingPrompter, whose answers
// are queued before the action that asks. The fixture is built anew for a test, and cleanup()
// deletes the windows before the data they show.
class TestConfigReferences : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;

    // Goes through the program's form registration, so RegisterAllSubsystems() must come first.
    // The result is null if the form is of another type.
    TFConfiguration* open(const QString& entry)
    {
        auto* w = qobject_cast<TFConfiguration*>(ShowOrCreateForm(QStringLiteral("TFConfiguration")));
        if (w)
            w->ShowPage(entry);
        return w;
    }
    // Returns a single value, so queries over several rows join them with string_agg and an ORDER
    // BY. The SQL is converted from UTF-8 because some literals hold accented letters.
    QString rows(const char* sql) { return m_f->scalar(QString::fromUtf8(sql)); }
    // The text colour a grid draws the cell of a field with, in a row of its data set.
    static QColor foreground(grid::DataGrid* g, int row, const QString& field)
    {
        // A cell without a colour of its own gives an invalid QColor, which differs from red; the
        // "not red" checks below therefore also accept a cell drawn in the default colour.
        return g->gridModel()->index(row, g->columnOfField(field)).data(Qt::ForegroundRole).value<QColor>();
    }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_f->exec("INSERT INTO config (lastversiondbupdate) VALUES ('x')");
        m_f->exec("INSERT INTO parites (code, codedest, taux, pays, monnaie) VALUES ('USD', 'EUR', 0.9, 'États-Unis', "
                  "'Dollar'), ('JPY', 'EUR', 0.0077, 'Japon', 'Yen')");
        // The two societies differ in what they collect: the first has doesperf and a rate of 50,
        // the second has false and 0, so that the SPRD page can be seen to leave one out.
        m_f->exec("INSERT INTO sprd (idsprd, name, country, doesperf, perflocalclaim) VALUES (9001, 'Société A', "
                  "'France', true, 50), (9002, 'Sans répertoire', 'Nulle part', false, 0)");
        m_f->dm->OpenLookups();
        RegisterAllSubsystems();
    }
    void cleanup()
    {
        // Windows are deleted while the data sets and the connection behind their grids still
        // exist.
        for (QWidget* w : FormHost::current().forms())
            delete w;
        if (DM->fCfg.isActive())
            DM->fCfg.close();
        m_f.reset();
    }

    void ratesAddedAndDeleted()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open(QStringLiteral("Parités"));
        QVERIFY(w->fParites->isActive()); // opened at the first visit
        QCOMPARE(w->fParites->rowCount(), 2);
        QCOMPARE(w->fParites->text(u"code"), QString("USD")); // codes descending
        w->findChild<QPushButton*>(QStringLiteral("Anouvellepar"))->click();
        // The button only starts a new row; the rate is filled in below and is still pending when
        // OK is pressed.
        QCOMPARE(w->fParites->state(), db::DataSet::State::Insert);
        w->fParites->setValue(u"code", "GBP");
        w->fParites->setValue(u"codedest", "EUR");
        w->fParites->setValue(u"taux", 1.1765);
        w->fParites->setValue(u"pays", "Royaume-Uni");
        test::Screenshot(w, "configuration-parites");
        // OK must post the pending rate by itself, without a question, since post() is not called
        // here.
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        QCOMPARE(prompts.messages, QStringList());
        QTRY_VERIFY(!w);
        // The column keeps four decimals, so the 0.9 inserted by init() reads back as 0.9000.
        QCOMPARE(rows("SELECT string_agg(concat_ws('|', code, codedest, taux), ';' ORDER BY code) FROM parites"),
                 QString("GBP|EUR|1.1765;JPY|EUR|0.0077;USD|EUR|0.9000"));

        // a deletion asks first; No keeps the rate, Yes removes that one only
        w = open(QStringLiteral("Parités"));
        auto* remove = w->findChild<QPushButton*>(QStringLiteral("Asupprimerpar"));
        // The button deletes the current row, so the cursor is first put on JPY.
        QVERIFY(w->fParites->locate({"code"}, {"JPY"}));
        // One answer for each of the two clicks below: Cancel leaves the three rates, Yes removes
        // JPY.
        prompts.answers << Answer::Cancel << Answer::Yes;
        remove->click();
        QCOMPARE(w->fParites->rowCount(), 3);
        remove->click();
        const QString question("Voulez-vous vraiment supprimer cette parité ?\r\nCette opération est irréversible.");
        QCOMPARE(prompts.messages, (QStringList{question, question}));
        QCOMPARE(rows("SELECT string_agg(code, ',' ORDER BY code) FROM parites"), QString("GBP,USD"));
        // the last rate gone, the button does nothing more
        prompts.answers << Answer::Yes << Answer::Yes;
        // GBP and USD are left, and two clicks with a Yes each empty the table.
        remove->click();
        remove->click();
        QCOMPARE(w->fParites->rowCount(), 0);
        // Drops the recorded questions, so that the list stays empty only if the click on an empty
        // grid asks nothing.
        prompts.clear();
        remove->click();
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(rows("SELECT count(*) FROM parites"), QString("0"));
    }

    // A style with its colours and marks: stored as the integers of the
    // table, drawn in its own colours, and in the program's styles after OK.
    void styleColoursStoredAndRebuiltByOk()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open(QStringLiteral("Styles"));
        QVERIFY(w->TStyles->isActive());
        // Starts from no styles, which shows that the two found at the end come from OK.
        QCOMPARE(DM->UserStyles.size(), 0);
        w->navStyles->click(grid::DataNavigator::Insert);
        w->TStyles->setValue(u"libelle", "Alerte %1");
        // The colour buttons write into the current row of TStyles, here the one just inserted.
        w->findChild<TConfigColorButton*>(QStringLiteral("cTextColor"))->setColor(QColor(0xFF, 0x00, 0x00));
        // Three different bytes show the order in which they are stored: red is the low byte, so
        // 0x11 + 0x22 * 256 + 0x33 * 65536 gives 3351057, and pure red gives 255.
        w->findChild<TConfigColorButton*>(QStringLiteral("cBackgroundColor"))->setColor(QColor(0x11, 0x22, 0x33));
        w->TStyles->setValue(u"isbold", true);
        // Posted by hand so that the grid can be checked with a stored style while a second one is
        // still being entered.
        w->TStyles->post();
        // This second style stays pending on purpose: OK must post it before it rebuilds
        // UserStyles, or the list would hold one style instead of two.
        w->navStyles->click(grid::DataNavigator::Insert);
        w->TStyles->setValue(u"libelle", "Sans couleur");
        QCOMPARE(foreground(w->gStyles, 0, "libelle"), QColor(Qt::red)); // the posted style, in its colours
        test::Screenshot(w, "configuration-styles");
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        QCOMPARE(prompts.messages, QStringList());
        QTRY_VERIFY(!w);
        // A colour never chosen stays NULL, shown as '-'. It is not stored as 0, which would be
        // black.
        QCOMPARE(rows("SELECT string_agg(concat_ws('|', libelle, COALESCE(textcolor::text, '-'), "
                      "COALESCE(backgroundcolor::text, '-'), isitalic, isbold), ';' ORDER BY idstyle) FROM styles"),
                 QString("Alerte %1|255|3351057|f|t;Sans couleur|-|-|f|f"));
        QCOMPARE(DM->UserStyles.size(), 2);
        QCOMPARE(DM->UserStyles[0].text, QColor(Qt::red));
        QCOMPARE(DM->UserStyles[0].background, QColor(0x11, 0x22, 0x33));
        QVERIFY(DM->UserStyles[0].bold && !DM->UserStyles[0].italic);
        QVERIFY(!DM->UserStyles[1].text.isValid() && !DM->UserStyles[1].background.isValid()); // changes no colour
    }

    // OK rebuilds the program's styles even when no style was edited.
    void okRebuildsTheStylesUntouched()
    {
        m_f->exec("INSERT INTO styles (libelle, isitalic) VALUES ('Penché', true)");
        QCOMPARE(DM->UserStyles.size(), 0);
        // Opened on another page, so the styles page is not visited before OK.
        QPointer<TFConfiguration> w = open(QStringLiteral("Périodes"));
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        QTRY_VERIFY(!w);
        // The style was inserted with SQL after init() had opened the lookups, so it can be in the
        // list only because OK read the table again.
        QCOMPARE(DM->UserStyles.size(), 1);
        QVERIFY(DM->UserStyles[0].italic);
    }

    // Cancel saves nothing, a pending style neither, and asks nothing.
    void cancelSavesNoPendingStyle()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open(QStringLiteral("Styles"));
        w->navStyles->click(grid::DataNavigator::Insert);
        w->TStyles->setValue(u"libelle", "Gardé");
        QTest::mouseClick(w->BAnnuler, Qt::LeftButton);
        // An abandoned insertion is no reason to ask: Cancel is already the user's answer, unlike
        // closing the window.
        QCOMPARE(prompts.messages, QStringList{});
        QTRY_VERIFY(!w);
        QCOMPARE(rows("SELECT count(*) FROM styles WHERE libelle = 'Gardé'"), QString("0"));
    }

    void societiesShownReadOnly()
    {
        QPointer<TFConfiguration> w = open(QStringLiteral("SPRD"));
        QCOMPARE(w->currentPage(), w->tsSPRD);
        QCOMPARE(w->gSPRD->rowCount(), 1); // those that collect something
        const QModelIndex name = w->gSPRD->gridModel()->index(0, w->gSPRD->columnOfField("name"));
        QCOMPARE(name.data().toString(), QString("Société A"));
        // The society has a name to show, but its cell lacks the editable flag, so the grid opens
        // no editor on it.
        QVERIFY(!(name.flags() & Qt::ItemIsEditable));
        test::Screenshot(w, "configuration-sprd");
    }

    // Only the translation itself is edited; the grid posts it when the
    // user moves to another row.
    void translationEditedInTheGrid()
    {
        m_f->exec("INSERT INTO translations (language, context, token, translation) VALUES ('en', 'ecran', 'bonjour', "
                  "'Hello'), ('en', 'ecran', 'merci', 'Thanks')");
        // init() may already have opened this data set before the two translations existed;
        // reading it again brings them in.
        if (DM->qTranslations.isActive())
            DM->qTranslations.refresh();
        QPointer<TFConfiguration> w = open(QStringLiteral("Translations"));
        grid::DataGrid* g = w->gTranslations;
        QVERIFY(g->isFilterRowVisible());
        QCOMPARE(g->rowCount(), 2);
        QAbstractItemModel* m = g->gridModel();
        // The order of the two rows is not taken for granted: the token in row 0 tells which one
        // is "bonjour".
        const int row = m->index(0, g->columnOfField("token")).data().toString() == "bonjour" ? 0 : 1;
        QVERIFY(!(m->index(row, g->columnOfField("token")).flags() & Qt::ItemIsEditable));
        const QModelIndex text = m->index(row, g->columnOfField("translation"));
        QVERIFY(text.flags() & Qt::ItemIsEditable);
        // Goes through the model as the grid's own editor does. The new text is in the data set at
        // this point and still has to be posted.
        QVERIFY(m->setData(text, QStringLiteral("Hi %1")));
        // Moves to the other of the two rows, whichever is current (0 goes to 1, 1 to 0), because
        // leaving the row is what posts it. Selecting the current row again would prove nothing.
        g->setCurrentSourceRow(DM->qTranslations.recNo() == 0 ? 1 : 0);
        // Sorted by token, "bonjour" comes before "merci", so the edited text is first and the
        // other is unchanged.
        QCOMPARE(rows("SELECT string_agg(translation, ',' ORDER BY token) FROM translations"), QString("Hi %1,Thanks"));
        test::Screenshot(w, "configuration-translations");
    }

    void familyPostedByOkAndAskedAbout()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open(QStringLiteral("Familles de droits"));
        TfrmConfigFamilies* page = w->frmConfigFamilies;
        QCOMPARE(w->currentPage(), page);
        page->navFamilies->click(grid::DataNavigator::Insert);
        page->qFamiliesOfRights.setValue(u"name", "Droits graphiques");
        page->qFamiliesOfRights.setValue(u"name_en", "Graphic rights");
        test::Screenshot(w, "configuration-familles");
        // Cancel keeps the window open with the new family still pending, which lets the same row
        // be posted by OK afterwards.
        prompts.answers << Answer::Cancel;
        QVERIFY(!w->close());
        QCOMPARE(prompts.messages, QStringList{"Enregistrer les modifications apportées à la famille ?"});
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        QTRY_VERIFY(!w);
        // The key is given by the database, so the test checks that it is positive, printed as t,
        // and not its exact value.
        QCOMPARE(rows("SELECT concat_ws('|', idfamilyofrights > 0, name, name_en) FROM familiesofrights"),
                 QString("t|Droits graphiques|Graphic rights"));
    }

    // A template whose file is missing is drawn in red until a file is chosen.
    void missingTemplateFileInRed()
    {
        QTemporaryDir dir;
        const QString present = dir.filePath("lettre.docx");
        QFile f(present);
        // Opening for writing creates the file. It stays empty, since its existence is what
        // matters here.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString missing = dir.filePath("déplacé.docx");
        // The paths lie in a temporary folder whose name changes from run to run, so they are
        // bound as parameters and not written into the SQL.
        db::exec(
            DM->PgConnection1,
            "INSERT INTO documenttemplates (name, path) VALUES ('A présent', $1), ('B déplacé', $2), ('C vide', '')",
            {present, missing});
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open(QStringLiteral("Modèles de documents"));
        TfrmConfigDocumentTemplates* page = w->frmConfigDocumentTemplates;
        // The rows are expected in the order A, B, C: row 0 has its file, row 1 has lost it and
        // row 2 has no path.
        QCOMPARE(page->qDocTemplates.rowCount(), 3);
        grid::DataGrid* g = page->gTemplates;
        QCOMPARE(foreground(g, 1, "path"), QColor(Qt::red));
        QVERIFY(foreground(g, 0, "path") != QColor(Qt::red));
        QVERIFY(foreground(g, 2, "path") != QColor(Qt::red)); // an empty path is drawn normally
        // The colour belongs to the path cell alone; the name in the same row is drawn normally.
        QVERIFY(foreground(g, 1, "name") != QColor(Qt::red));
        test::Screenshot(w, "configuration-modeles");

        // chosen again: the dialog starts in the path's folder
        QString started;
        // Stands in for the modal file dialog: it notes the folder it is given and chooses the
        // file that exists.
        page->fileDialog = [&](QWidget*, const QString& start) {
            started = start;
            return present;
        };
        page->ChooseTemplate(1);
        // The stored file is gone but its folder is still there, so the dialog can start in it.
        QCOMPARE(started, dir.path());
        // Choosing a file leaves the row in edit; the post below is needed to save it.
        QVERIFY(page->qDocTemplates.isEditing());
        page->qDocTemplates.post();
        QVERIFY(foreground(g, 1, "path") != QColor(Qt::red));
        // The third template still has an empty path, which does not count as missing.
        QCOMPARE(page->missingPaths(), QStringList());
        QCOMPARE(prompts.messages, QStringList());
    }

    // A new template is a DOCX of works, generated in one document, and is
    // not posted without a name and a path.
    void newTemplateNeedsANameAndAPath()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open(QStringLiteral("Modèles de documents"));
        TfrmConfigDocumentTemplates* page = w->frmConfigDocumentTemplates;
        page->navTemplates->click(grid::DataNavigator::Insert);
        // The defaults are set when the row is inserted, before anything is typed.
        QCOMPARE(page->qDocTemplates.text(u"fileformat"), QString("DOCX"));
        QCOMPARE(page->qDocTemplates.text(u"objecttype"), QString("W"));
        QCOMPARE(page->qDocTemplates.value(u"assemble").toBool(), false);
        page->qDocTemplates.setValue(u"name", "Contrat");
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        QCOMPARE(prompts.messages.size(), 1); // refused: the window stays with the row
        // The pointer is tested first because it would be null had OK destroyed the window.
        QVERIFY(w && w->isVisible());
        QVERIFY(page->qDocTemplates.isEditing());
        // Completes the same pending row. Its name was kept through the refusal, so the second OK
        // can post it and close.
        page->qDocTemplates.setValue(u"path", "/srv/modeles/contrat.docx");
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        QTRY_VERIFY(!w);
        QCOMPARE(rows("SELECT concat_ws('|', name, path, fileformat, objecttype, assemble) FROM documenttemplates"),
                 QString("Contrat|/srv/modeles/contrat.docx|DOCX|W|f"));
    }
};

VESK_GUI_TEST_MAIN(TestConfigReferences)
#include "tst_configreferences.moc"
