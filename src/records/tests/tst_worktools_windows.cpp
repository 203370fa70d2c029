// The work tools' windows driven offscreen through the shell's registry:
// the merge dialog (the older work kept first, "Permuter", the switches,
// a refused merge), the model window and its run, the declaration form
// with its notice.
#include "platform/grid/LookupCombo.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "records/AppliquerModeleOeuvre.h"
#include "records/FicheOeuvre.h"
#include "records/FusionOeuvres.h"
#include "records/WorkTools.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace vesk;

// The slots share one fixture, so each inserts the works it needs and checks them by their own
// keys, not by counts over a whole table. Windows opened through the registry land in a shared
// form host, which is why the slots look for the window they opened instead of assuming it is
// alone.
class TestWorkToolsWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;

    // Meant for statements that give back one whole number, mostly an INSERT with RETURNING; a
    // result that is not a number becomes 0.
    int id(const QString& sql) { return m_f->scalar(sql).toInt(); }
    // Title and code are placed between single quotes in the SQL text, so a title passed here must
    // hold no apostrophe. Works made one after the other are told apart by age in the merge tests:
    // the first one inserted counts as the older.
    int work(const QString& title, const QString& cocv)
    {
        return id(
            QStringLiteral("INSERT INTO oeu(titrelong,cocv) VALUES ('%1','%2') RETURNING idoeu").arg(title, cocv));
    }

private Q_SLOTS:
    void initTestCase();
    void mergeDialog();
    void mergeThroughTheRegistry();
    void refusedMerge();
    void modelWindow();
    void declarationForm();
    void declarationFormFromTheWorkSheet();
};

void TestWorkToolsWindows::initTestCase()
{
    // Qt Test runs this slot once before the others, so the commands are already registered when a
    // later slot calls RunCommand by name.
    m_f = std::make_unique<test::DataModuleFixture>();
    RegisterWorkTools();
    RegisterWorkSheet();
}

void TestWorkToolsWindows::mergeDialog()
{
    // Collects the messages that the dialog raises, so the slot runs without anyone to close them
    // and can compare the last one.
    test::RecordingPrompter prompts;
    const int older = work("Les Feuilles mortes", "A1");
    const int newer = work("Feuilles mortes (Les)", "B2");
    const int ad = id("INSERT INTO ad(nom) VALUES ('Prévert') RETURNING idad");
    m_f->exec(QStringLiteral("INSERT INTO copyrightad(idoeu,idad,role) VALUES (%1,%2,'A')").arg(newer).arg(ad));
    m_f->exec(QStringLiteral("INSERT INTO royaltiesad(idoeu,idad,qpdep) VALUES (%1,%2,5)").arg(newer).arg(ad));
    // Whichever order the caller gives, the older work is offered to keep.
    TFFusionOeuvres d(m_f->dm->PgConnection1, nullptr, newer, older);
    QCOMPARE(d.eKeepId->text(), QString::number(older));
    QCOMPARE(d.eKeepTitle->text(), QStringLiteral("Les Feuilles mortes"));
    QCOMPARE(d.eDelId->text(), QString::number(newer));
    QCOMPARE(d.eDelCode->text(), QStringLiteral("B2"));
    QVERIFY(!d.ckIgnoreCopyright->isChecked() && !d.ckIgnoreRoyalties->isChecked());
    d.show();
    test::Screenshot(&d, QStringLiteral("fusionoeuvres"));
    // The first click offers the newer work to keep and the second puts the order back, so the
    // merge below still removes the newer one.
    d.bPermuter->click();
    QCOMPARE(d.eKeepId->text(), QString::number(newer));
    d.bPermuter->click();
    QCOMPARE(d.eKeepId->text(), QString::number(older));

    d.ckIgnoreRoyalties->setChecked(true);
    d.bFusionner->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(prompts.messages.last(), QStringLiteral("Fusion effectuée."));
    QCOMPARE(m_f->scalar(QStringLiteral("SELECT count(*) FROM oeu WHERE idoeu=%1").arg(newer)), QStringLiteral("0"));
    QCOMPARE(m_f->scalar(QStringLiteral("SELECT count(*) FROM copyrightad WHERE idoeu=%1").arg(older)),
             QStringLiteral("1"));
    QCOMPARE(m_f->scalar(QStringLiteral("SELECT count(*) FROM royaltiesad WHERE idoeu=%1").arg(older)),
             QStringLiteral("0"));
}

void TestWorkToolsWindows::mergeThroughTheRegistry()
{
    test::RecordingPrompter prompts;
    const int a = work("A", "");
    const int b = work("B", "");
    // One work twice: only the message, no dialog.
    QVERIFY(RunCommand(QStringLiteral("TFFusionOeuvres"), nullptr, {a, a}));
    QVERIFY(prompts.messages.last().startsWith(QStringLiteral("Vous essayez de fusionner une oeuvre avec elle-même")));
    QVERIFY(!QApplication::activeModalWidget());

    bool seen = false;
    // RunCommand blocks while the modal dialog is open, so the click is queued beforehand and is
    // delivered by the dialog's own event loop.
    QTimer::singleShot(0, [&seen, b] {
        auto* d = qobject_cast<TFFusionOeuvres*>(QApplication::activeModalWidget());
        QVERIFY(d);
        // A QVERIFY that fails in the lambda leaves only the lambda. The flag, tested after
        // RunCommand, also catches the case where no dialog opened and the timer never fired in
        // time.
        seen = true;
        // The command gets b before a, yet b is the one removed because a was inserted first.
        QCOMPARE(d->Removed().idoeu, b);
        d->bFusionner->click();
    });
    QVERIFY(RunCommand(QStringLiteral("TFFusionOeuvres"), nullptr, {b, a}));
    QVERIFY(seen);
    // Both keys are asked for and the surviving ones are joined with commas, so a result equal to
    // a alone proves in one comparison that a stayed and b went.
    QCOMPARE(
        m_f->scalar(QStringLiteral("SELECT string_agg(idoeu::text,',') FROM oeu WHERE idoeu IN (%1,%2)").arg(a).arg(b)),
        QString::number(a));
}

void TestWorkToolsWindows::refusedMerge()
{
    test::RecordingPrompter prompts;
    const int a = work("A", "");
    const int b = work("B", "");
    const int soc = id("INSERT INTO societes(nom) VALUES ('S') RETURNING idsociete");
    const int doc =
        id(QStringLiteral("INSERT INTO bmdocs(doctype,idsociete) VALUES ('F',%1) RETURNING idbmdoc").arg(soc));
    // Both works are put on the same document, as two items. This is what sets them apart from the
    // works of the previous slot, whose merge goes through.
    m_f->exec(QStringLiteral("INSERT INTO bmdocitem(idbmdoc,idoeu) VALUES (%1,%2),(%1,%3)").arg(doc).arg(a).arg(b));
    TFFusionOeuvres d(m_f->dm->PgConnection1, nullptr, a, b);
    d.bFusionner->click();
    QCOMPARE(d.result(), int(QDialog::Accepted)); // closed all the same
    QVERIFY(prompts.messages.last().startsWith(QStringLiteral("Erreur: ")));
    // The whole list is searched, not only its end, because a success message shown before the
    // error would be wrong as well.
    QVERIFY(!prompts.messages.contains(QStringLiteral("Fusion effectuée.")));
    // A refused merge must leave the two works in place, the one to keep and the one to remove.
    QCOMPARE(m_f->scalar(QStringLiteral("SELECT count(*) FROM oeu WHERE idoeu IN (%1,%2)").arg(a).arg(b)),
             QStringLiteral("2"));
}

void TestWorkToolsWindows::modelWindow()
{
    test::RecordingPrompter prompts;
    const int ad = id("INSERT INTO ad(nom) VALUES ('Éditeur modèle') RETURNING idad");
    const int model =
        id("INSERT INTO oeu(titrelong,interprete,territoire) VALUES ('Modèle','Ivo','Monde') RETURNING idoeu");
    m_f->exec(QStringLiteral("INSERT INTO copyrightad(idoeu,idad,role,qpdepsacem) VALUES (%1,%2,'E',100)")
                  .arg(model)
                  .arg(ad));
    m_f->exec(QStringLiteral("INSERT INTO royaltiesad(idoeu,idad,qpdep) VALUES (%1,%2,40)").arg(model).arg(ad));
    const int group = id("INSERT INTO groupes(nom) VALUES ('À modeler') RETURNING idgroupe");
    QList<int> works;
    // W0 to W3 all join the group, but W3 (i == 3) is protected, which leaves three works for the
    // run to change.
    for (int i = 0; i < 4; ++i) {
        works << id(
            QStringLiteral("INSERT INTO oeu(titrelong,protectedfrommassoadchanges) VALUES ('W%1',%2) RETURNING idoeu")
                .arg(i)
                .arg(i == 3 ? "TRUE" : "FALSE"));
        m_f->exec(QStringLiteral("INSERT INTO oegroupes(idgroupe,idoeu) VALUES (%1,%2)").arg(group).arg(works.last()));
    }

    // Other windows may already be open, so the test compares with the count taken before and
    // takes the last form as the new one. This window is not modal, so RunCommand returns at once
    // and no timer is needed.
    const int forms = int(FormHost::current().forms().size());
    QVERIFY(RunCommand(QStringLiteral("TFAppliquerModeleOeuvre"), nullptr, {model}));
    QCOMPARE(int(FormHost::current().forms().size()), forms + 1);
    auto* w = qobject_cast<TFAppliquerModeleOeuvre*>(FormHost::current().forms().last());
    QVERIFY(w);
    QCOMPARE(w->Model, model);
    QCOMPARE(w->qCopyright.rowCount(), 1);
    QCOMPARE(w->qRoyalties.rowCount(), 1);
    QCOMPARE(w->cbgeneralites->count(), 3);
    QCOMPARE(w->cbgeneralites->currentData().toInt(), 0);
    QCOMPARE(w->cbCopyright->itemText(2), QStringLiteral("Effacer et ajouter"));

    // The slot is called directly, with the group still blank, to check that the run stops before
    // any question is asked.
    w->DemarrerClick(); // no group
    QCOMPARE(prompts.messages.last(), QStringLiteral("Vous devez choisir un groupe"));
    w->cbGroupe->setKeyValue(group);
    w->cbgeneralites->setCurrentIndex(1);
    // Index 2 is "Effacer et ajouter", as checked above; the other two boxes take their second
    // entry.
    w->cbCopyright->setCurrentIndex(2);
    w->cbRoyalties->setCurrentIndex(1);
    prompts.answers << Answer::Cancel;
    w->bDemarrer->click();
    QCOMPARE(prompts.messages.last(), QStringLiteral("Appliquer le modèle ?"));
    QCOMPARE(m_f->scalar(QStringLiteral("SELECT count(*) FROM copyrightad WHERE idoeu=%1").arg(works[0])),
             QStringLiteral("0"));
    prompts.answers << Answer::Yes;
    w->bDemarrer->click();
    QCOMPARE(prompts.messages.last(), QStringLiteral("Le modèle a été appliqué"));
    // The maximum is the number of works to change: four in the group less the protected one.
    QCOMPARE(w->pbProgress->maximum(), 3); // the protected work is not counted
    QCOMPARE(w->pbProgress->value(), 3);
    for (int i = 0; i < 3; ++i) {
        // In SQL, joining text with NULL gives NULL, so "IvoMonde" shows that both general fields
        // were copied.
        QCOMPARE(m_f->scalar(QStringLiteral("SELECT interprete||territoire FROM oeu WHERE idoeu=%1").arg(works[i])),
                 QStringLiteral("IvoMonde"));
        QCOMPARE(m_f->scalar(QStringLiteral("SELECT count(*) FROM copyrightad WHERE idoeu=%1").arg(works[i])),
                 QStringLiteral("1"));
        QCOMPARE(m_f->scalar(QStringLiteral("SELECT count(*) FROM royaltiesad WHERE idoeu=%1").arg(works[i])),
                 QStringLiteral("1"));
    }
    QCOMPARE(m_f->scalar(QStringLiteral("SELECT count(*) FROM copyrightad WHERE idoeu=%1").arg(works[3])),
             QStringLiteral("0"));
    w->resize(900, 700);
    w->show();
    test::Screenshot(w, QStringLiteral("appliquermodeleoeuvre"));
    w->close();
}

void TestWorkToolsWindows::declarationForm()
{
    test::RecordingPrompter prompts;
    QTemporaryDir dir;
    const int w = work("Déclarée", "D1");
    // The folder is given with its closing slash. The form goes to the temporary directory
    // instead, so nothing is written next to the template.
    m_f->dm->CurrentFolder = QDir::currentPath() + u'/'; // where the build writes the template
    const QString out = dir.filePath(QStringLiteral("Déclarée.xlsx"));
    QVERIFY(RunCommand(QStringLiteral("TFBulletinJaune"), nullptr, {w, out}));
    QCOMPARE(prompts.messages.last(), QStringLiteral("Bulletin jaune / ") + out + QStringLiteral(" créé"));
    // The file is read back to check that the title really got into the form, since the notice
    // alone only says that a file was made.
    QCOMPARE(spreadsheet::WorkbookReader::open(out)->cell(0, 7, 2).string, QStringLiteral("Déclarée"));

    // Without a template: the error, no file, no notice.
    m_f->dm->CurrentFolder = dir.path() + u'/';
    // The temporary folder now holds the form written above but no BulletinJaune.xlsx, so the
    // message has to name the template.
    const QString none = dir.filePath(QStringLiteral("autre.xlsx"));
    GenereBJ(w, none);
    QVERIFY(prompts.messages.last().contains(QStringLiteral("BulletinJaune.xlsx")));
    QVERIFY(!QFileInfo::exists(none));
}

// The work sheet's "Bulletin jaune" writes the form into the current folder,
// named after the work's title made safe for a file name.
void TestWorkToolsWindows::declarationFormFromTheWorkSheet()
{
    test::RecordingPrompter prompts;
    QTemporaryDir dir;
    // The template is copied because the work sheet takes it from the current folder, the same
    // folder where it writes the form.
    QVERIFY(QFile::copy(QDir::current().filePath(QStringLiteral("BulletinJaune.xlsx")),
                        dir.filePath(QStringLiteral("BulletinJaune.xlsx"))));
    m_f->dm->CurrentFolder = dir.path() + u'/';
    // The colon and the slash each become an underscore in the file name, giving "Déclarée_
    // A_B.xlsx", while the cell in the workbook keeps the title as typed.
    const int w = work(QStringLiteral("Déclarée: A/B"), QStringLiteral("D2"));
    OpenRecordByKey(QStringLiteral("idoeu"), w);
    TFFicheOeuvre* sheet = nullptr;
    // The sheet is looked up by type and by work, since forms left by other slots may still be in
    // the host.
    for (QWidget* f : FormHost::current().forms())
        if (auto* s = qobject_cast<TFFicheOeuvre*>(f); s && s->idoeu() == w)
            sheet = s;
    QVERIFY(sheet);
    QAction* declaration = nullptr;
    // The action is found by its visible caption, so a change of wording in the menu has to be
    // made here too.
    for (QAction* a : sheet->menu()->actions())
        if (a->text() == u"Bulletin jaune")
            declaration = a;
    QVERIFY(declaration && declaration->isEnabled());
    declaration->trigger();
    const QString out = dir.filePath(QStringLiteral("Déclarée_ A_B.xlsx"));
    // When the file is missing, the recorded messages are printed with the failure, which shows
    // what the sheet reported.
    QVERIFY2(QFileInfo::exists(out), qPrintable(prompts.messages.join(u'\n')));
    QCOMPARE(prompts.messages.last(), QStringLiteral("Bulletin jaune / ") + out + QStringLiteral(" créé"));
    QCOMPARE(spreadsheet::WorkbookReader::open(out)->cell(0, 7, 2).string, QStringLiteral("Déclarée: A/B"));
    sheet->close();
}

// The include below brings in the moc output for the Q_OBJECT class declared in this .cpp file;
// without it the test does not link.
VESK_GUI_TEST_MAIN(TestWorkToolsWindows)
#include "tst_worktools_windows.moc"
