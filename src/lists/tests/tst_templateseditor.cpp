/*
 * Drives the list templates editor against a database fixture: templates are seeded by SQL, the
 * window is operated through its own methods, and results are read back from the widget or from
 * the listtemplates and ltfields tables. The first test takes one window through selecting,
 * ticking, inserting and deleting, so each step starts from the state the previous one left. The
 * second opens the editor on a single template.
 */
#include "lists/ListTemplatesEditor.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QTableWidget>

using namespace vesk;

namespace {
// Only idoeu has the last flag set, and it is the field the editor later refuses to untick.
TSLTable catalogue()
{
    TSLTable t;
    AddSLField(t, TSLField::create("idoeu", "N°", "Numéro de l'œuvre", true));
    AddSLField(t, TSLField::create("titre", "Titre", "Titre de l'œuvre", false));
    AddSLField(t, TSLField::create("duree", "Durée", "Durée de l'œuvre", false));
    return t;
}
} // namespace

class TestTemplatesEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void templatesAndTheirFields()
    {
        test::DataModuleFixture f;
        test::RecordingPrompter prompts;
        // Explicit ids do not advance the sequence, so setval moves it to 10 and the next
        // generated id is 11, clear of the seeded 1 to 3. 'TITRE' is stored in capitals to show
        // that a field is matched whatever its case.
        f.exec("DELETE FROM listtemplates;"
               "INSERT INTO listtemplates (idlisttemplate, name, maintable, virtualtablename) VALUES "
               "(1, 'default', 'oeu', 'oeu'), (2, 'autre', 'oeu', 'oeu'), (3, 'ailleurs', 'ad', 'ad');"
               "INSERT INTO ltfields (idlisttemplate, fieldname) VALUES (1, 'idoeu'), (1, 'TITRE'), (1, 'ancien'), "
               "(2, 'idoeu'), (2, 'duree'); SELECT setval('listtemplates_idlisttemplate_seq', 10)");
        TFListTemplatesEditor w(nullptr, f.dm->PgConnection1, "oeu", "Œuvres", "oeu", catalogue, 1, true);
        QCOMPARE(w.windowTitle(), QString("List templates for Œuvres"));
        QCOMPARE(w.qListTemplates.rowCount(), 2); // this kind only
        QCOMPARE(w.vFields->rowCount(), 3);       // a stored name the catalogue lacks is not shown
        QVERIFY(w.IsPresent("titre") && w.IsPresent("idoeu") && !w.IsPresent("duree"));

        w.MoveToTemplate(2); // every box recomputed, nothing written
        QVERIFY(!w.IsPresent("titre") && w.IsPresent("duree"));
        QCOMPARE(f.scalar("SELECT count(*) FROM ltfields"), QString("5"));

        w.SetPresent("titre", true);
        QCOMPARE(f.scalar("SELECT count(*) FROM ltfields WHERE idlisttemplate=2 AND fieldname='titre'"), QString("1"));
        w.SetPresent("titre", false);
        QCOMPARE(f.scalar("SELECT count(*) FROM ltfields WHERE idlisttemplate=2 AND fieldname='titre'"), QString("0"));
        w.SetPresent("idoeu", false); // the key cannot be unticked
        QVERIFY(w.IsPresent("idoeu"));

        w.InsertTemplate(); // a new template holds its key field alone
        const int id = w.CurrentTemplateId();
        // Ids 1 to 3 were seeded, so a larger one proves the editor moved to the row it just
        // inserted.
        QVERIFY(id > 3);
        QCOMPARE(f.scalar(QString("SELECT string_agg(fieldname, ',') FROM ltfields WHERE idlisttemplate=%1").arg(id)),
                 QString("idoeu"));
        QVERIFY(w.IsPresent("idoeu") && !w.IsPresent("titre") && !w.IsPresent("duree"));
        QCOMPARE(
            f.scalar(
                QString("SELECT maintable || virtualtablename FROM listtemplates WHERE idlisttemplate=%1").arg(id)),
            QString("oeuoeu"));

        // The answer must be queued before the call that asks. Cancel leaves three 'oeu'
        // templates, the two seeded and the new one; Yes brings them to two.
        prompts.answers << Answer::Cancel;
        w.DeleteTemplate();
        QCOMPARE(f.scalar("SELECT count(*) FROM listtemplates WHERE maintable='oeu'"), QString("3"));
        prompts.answers << Answer::Yes;
        w.DeleteTemplate();
        QCOMPARE(prompts.messages.last(), QString("Delete this list template ?"));
        QCOMPARE(f.scalar("SELECT count(*) FROM listtemplates WHERE maintable='oeu'"), QString("2"));
        QCOMPARE(f.scalar("SELECT count(*) FROM ltfields WHERE fieldname='ancien'"), QString("1")); // stays
    }

    void currentTemplateAlone()
    {
        test::DataModuleFixture f;
        f.exec("DELETE FROM listtemplates;"
               "INSERT INTO listtemplates (idlisttemplate, name, maintable, virtualtablename) VALUES "
               "(5, 'Le mien', 'copyrightad', 'actincop')");
        // With the last argument false the editor stays on template 5: the list is hidden and the
        // title carries the template's name instead.
        TFListTemplatesEditor w(nullptr, f.dm->PgConnection1, "copyrightad", "Acteurs dans le copyright", "actincop",
                                catalogue, 5, false);
        QCOMPARE(w.windowTitle(), QString("List templates for Acteurs dans le copyright - Le mien"));
        QVERIFY(w.liTemplatesList->isHidden());
    }
};

VESK_GUI_TEST_MAIN(TestTemplatesEditor)
#include "tst_templateseditor.moc"
