// On the developer's workstation a list query the server rejects is copied
// to the clipboard and shown with the server's message before it reaches
// the owner.
#include "lists/frameSmartList.h"
#include "platform/db/Query.h"
#include "shell/Utils_Registry.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QApplication>
#include <QClipboard>
#include <QSettings>
#include <QTest>

using namespace vesk;

// A single test lives in its own program because it has to set up the machine as a developer's
// workstation, a setting the list frame's other tests do without.
class TestSmartListDeveloper : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void failedQueryIsShownWithItsStatement();
};

void TestSmartListDeveloper::failedQueryIsShownWithItsStatement()
{
    RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
    // The mark has to be in the user's settings before DeveloperWorkstation() is asked; the check
    // that follows stops the test early if it did not take.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zel")).setValue("ChezTavrin", "OUI");
    QVERIFY(DeveloperWorkstation());
    // Declared before the connection, so it is destroyed after it: the connection closes first.
    test::FreshDatabase fresh;
    auto conn = fresh.connect();
    db::Query q(
        *conn, QStringLiteral("INSERT INTO listtemplates(name,maintable) VALUES ('x','oeu') RETURNING idlisttemplate"));
    q.open();
    const int id = q.value(0).toInt();
    // oeu has no such column, so the template itself is stored without trouble and the failure
    // comes when the list's query runs.
    db::Query(*conn,
              QStringLiteral("INSERT INTO ltfields(idlisttemplate,fieldname) VALUES (%1,'nosuchcolumn')").arg(id))
        .exec();

    TSLTable cat;
    AddSLField(cat, TSLField::create(QStringLiteral("idoeu"), {}, {}, true));
    // Declared outside the try block because the checks after the exception still read the
    // statement from its data set.
    TfrmSmartList frame(*conn);
    test::RecordingPrompter prompter;
    bool raised = false;
    try {
        frame.SetupList(id, cat, QStringLiteral("o"), RegistryPrefix, {}, {}, {}, {}, {}, QStringLiteral("dbWorks"), {},
                        false);
    } catch (const db::Error&) {
        raised = true;
    }
    QVERIFY(raised);
    QCOMPARE(prompter.messages.size(), 1);
    // a sentence; the server's text and the statement behind the details
    QCOMPARE(prompter.messages[0], QStringLiteral("La base de données n'a pas pu faire l'opération demandée."));
    QVERIFY(prompter.details[0].contains(QLatin1String("nosuchcolumn")));
    // The statement must close the details, exactly as the data set holds it.
    QVERIFY(prompter.details[0].endsWith(QStringLiteral("Requête :\n") + frame.qList().sql()));
    QCOMPARE(QApplication::clipboard()->text(), frame.qList().sql());
}

VESK_GUI_TEST_MAIN(TestSmartListDeveloper)
#include "tst_smartlist_developer.moc"
