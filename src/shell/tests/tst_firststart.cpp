// The first start of a new installation, as the program block runs it, on
// an empty database: the offer to create it, the reference files the
// program ships, the main window with its icons. Nothing shows an error.
#include "platform/ui/Ribbon.h"
#include "shell/Application.h"
#include "shell/DataModule.h"
#include "shell/Main.h"
#include "shell/Prompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QToolButton>

using namespace vesk;

namespace {
// Records every message with its kind; answers every question Yes.
class FirstUser final : public Prompter {
public:
    FirstUser() { Prompter::install(this); }
    ~FirstUser() override { Prompter::install(nullptr); }
    QStringList questions, errors, others;

    void showMessage(const QString& text, MessageKind kind) override
    {
        (kind == MessageKind::Error ? errors : others) << text;
    }
    Answer ask(const QString& text, const QList<Answer>& buttons, MessageKind) override
    {
        questions << text;
        return buttons.contains(Answer::Yes) ? Answer::Yes : buttons.value(0);
    }
    void notify(const QString& title, const QString& text) override { others << title + " / " + text; }
    std::optional<QString> askText(const QString&, const QString& prompt, const QString&, bool) override
    {
        questions << prompt;
        return std::nullopt;
    }
};
} // namespace

class TestFirstStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyDatabaseToTheMainWindow()
    {
        test::FreshDatabase db(test::FreshDatabase::Content::Empty);
        FirstUser user;
        TDM dm;
        DM = &dm;
        dm.ProgramFolder = qEnvironmentVariable("VESK_PROGRAM_FOLDER") + "/";
        dm.ProgramVersion = "11.1.0";
        dm.FullVersion = "11.1.0 build 1";
        dm.reloadReferenceData = [&dm] { dm.ReloadReferenceFiles(); };
        const db::ConnectionParams p = db.params();
        dm.DMCreate({"srv=" + p.host, "db=" + db.name(), "user=" + p.user, "owner=" + p.user});
        QVERIFY2(!dm.AbortStart, qPrintable((user.errors + user.others).join("\n")));
        QCOMPARE(user.questions.value(0),
                 QString("Votre base de données semble vide, voulez-vous créer une base vierge ?"));
        // the reference files of the program folder are in their tables
        QVERIFY(dm.PgConnection1.exec("SELECT count(*) FROM territoires").text(0, 0).toInt() > 200);
        QVERIFY(dm.PgConnection1.exec("SELECT count(*) FROM sprd").text(0, 0).toInt() > 300);
        QVERIFY(dm.PgConnection1.exec("SELECT count(*) FROM languages").text(0, 0).toInt() > 400);
        QVERIFY(dm.qLuTerritoires.rowCount() > 200);

        {
            TFMain main;
            QVERIFY(main.FormShow());
            // as on the screen of a small laptop, whatever the test's display
            main.resize(1366, 740);
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            QCoreApplication::processEvents();
            QStringList withoutIcon;
            for (ui::RibbonGroup* g : main.ribbon()->tab("rtMain")->groups())
                for (const ui::RibbonGroup::Item& item : g->items())
                    if (auto* b = qobject_cast<QToolButton*>(item.widget);
                        b && b->isVisible() && item.action && !item.menu && b->icon().isNull())
                        withoutIcon << item.action->objectName();
            QVERIFY2(withoutIcon.isEmpty(), qPrintable(withoutIcon.join(", ")));

            test::Screenshot(&main, "first-start");
        }
        QVERIFY2(user.errors.isEmpty(), qPrintable(user.errors.join("\n")));
        DM = nullptr;
    }
};

VESK_GUI_TEST_MAIN_WITH(TestFirstStart, vesk::Application)
#include "tst_firststart.moc"
