// The configuration window, opened through the program's registration, and
// its periods page: what is typed reaches the table on OK, the program's
// shared list of periods follows, Cancel and the close questions keep or
// drop a pending edit.
#include "admin/AdminRegistration.h"
#include "admin/Configuration.h"
#include "admin/frameConfigPeriodes.h"
#include "admin/frameConfigTags.h"
#include "platform/grid/DataNavigator.h"
#include "platform/grid/FieldEditors.h"
#include "platform/i18n/Translations.h"
#include "shell/FormHost.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

using namespace vesk;

namespace {
const QString CloseQuestion = QStringLiteral("Enregistrer les modifications apportées à la période ?");
}

class TestConfiguration : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;

    TFConfiguration* open()
    {
        auto* w = qobject_cast<TFConfiguration*>(ShowOrCreateForm(QStringLiteral("TFConfiguration")));
        if (w)
            w->ShowPage(QStringLiteral("Périodes"));
        return w;
    }
    QString periods()
    {
        return m_f->scalar("SELECT string_agg(concat_ws('|', idperiode, datemin, datemax, "
                           "COALESCE(subtitle_lo, '-'), COALESCE(subtitle_lo_short, '-'), "
                           "COALESCE(messagedecompte, '-')), ';' ORDER BY idperiode) FROM periodes");
    }
    template<typename T> T* editor(TfrmConfigPeriodes* page, const char* field)
    {
        return page->findChild<T*>(QStringLiteral("E") + QLatin1String(field));
    }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_f->exec("INSERT INTO periodes (idperiode, datemin, datemax, subtitle_lo) "
                  "VALUES (1, '2021-01-01', '2021-06-30', 'S1 2021')");
        m_f->exec("SELECT setval('periodes_id_periode_seq', 1)");
        m_f->dm->OpenLookups();
        RegisterAdmin();
    }
    void cleanup()
    {
        i18n::Translations::instance().setLanguage(QStringLiteral("fr"));
        for (QWidget* w : FormHost::current().forms())
            delete w;
        m_f.reset();
    }

    void newPeriodPostedByOk()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        QVERIFY(w);
        QCOMPARE(ShowOrCreateForm(QStringLiteral("TFConfiguration")), w.data()); // one window at most
        TfrmConfigPeriodes* page = w->frmConfigPeriodes;
        QCOMPARE(w->currentPage(), page);
        QCOMPARE(page->qPeriodes.rowCount(), 1);

        page->navPeriodes->click(grid::DataNavigator::Insert);
        editor<grid::DbDateEdit>(page, "datemin")->setDate(QDate(2021, 7, 1));
        editor<grid::DbDateEdit>(page, "datemax")->setDate(QDate(2021, 9, 30));
        auto* shortLabel = editor<grid::DbEdit>(page, "subtitle_lo_short");
        shortLabel->setText("   "); // a blank box stores nothing
        Q_EMIT shortLabel->textEdited(shortLabel->text());
        editor<grid::DbMemo>(page, "messagedecompte")->setPlainText("Merci, %1 reste");
        test::Screenshot(w, "configuration-periodes");
        QTest::mouseClick(w->BOk, Qt::LeftButton);

        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(periods(), QString("1|2021-01-01|2021-06-30|S1 2021|-|-;2|2021-07-01|2021-09-30|-|-|Merci, %1 reste"));
        QTRY_VERIFY(!w); // closed and gone
        // the program's list of periods has the new one, with its quarter label
        DM->qPeriodes.first();
        QCOMPARE(DM->qPeriodes.text(u"subtitle_lo"), QString("2021T3"));
        QCOMPARE(DM->qPeriodes.text(u"subtitle_en_short"), QString("2021Q3"));
        QCOMPARE(DM->qPeriodes.rowCount(), 2);
    }

    void closeAsksAboutAPendingEdit()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        TfrmConfigPeriodes* page = w->frmConfigPeriodes;
        auto* label = editor<grid::DbEdit>(page, "subtitle_lo");
        QCOMPARE(label->text(), QString("S1 2021"));
        label->setText("Premier semestre");
        Q_EMIT label->textEdited(label->text());

        prompts.answers << Answer::Cancel; // the window stays, the edit too
        QVERIFY(!w->close());
        QCOMPARE(prompts.messages, QStringList{CloseQuestion});
        QVERIFY(page->qPeriodes.isEditing());
        prompts.answers << Answer::Yes;
        QVERIFY(w->close());
        QCOMPARE(prompts.messages, (QStringList{CloseQuestion, CloseQuestion}));
        QCOMPARE(periods(), QString("1|2021-01-01|2021-06-30|Premier semestre|-|-"));
    }

    void cancelDropsTheEdit()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        TfrmConfigPeriodes* page = w->frmConfigPeriodes;
        editor<grid::DbDateEdit>(page, "datemax")->setDate(QDate(2021, 12, 31));
        QVERIFY(page->qPeriodes.isEditing());
        QTest::mouseClick(w->BAnnuler, Qt::LeftButton);
        QCOMPARE(prompts.messages, QStringList()); // nothing left to ask
        QTRY_VERIFY(!w);
        QCOMPARE(periods(), QString("1|2021-01-01|2021-06-30|S1 2021|-|-"));
    }

    // A post the server refuses: the error is shown, the window stays open
    // with the edit, and nothing was written.
    void refusedPostKeepsTheWindow()
    {
        test::RecordingPrompter prompts;
        m_f->exec("ALTER TABLE periodes ADD CONSTRAINT ordered CHECK (datemin <= datemax)");
        QPointer<TFConfiguration> w = open();
        TfrmConfigPeriodes* page = w->frmConfigPeriodes;
        editor<grid::DbDateEdit>(page, "datemax")->setDate(QDate(2020, 12, 31));
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        QCOMPARE(prompts.messages.size(), 1);
        // a plain sentence, the server's words behind the details
        QCOMPARE(prompts.messages.first(),
                 QString("Une valeur saisie n'est pas acceptée : elle sort des valeurs permises."));
        QVERIFY2(prompts.details.first().contains("ordered"), qPrintable(prompts.details.first()));
        QVERIFY(w && w->isVisible());
        QVERIFY(page->qPeriodes.isEditing());
        QCOMPARE(periods(), QString("1|2021-01-01|2021-06-30|S1 2021|-|-"));
        page->qPeriodes.cancel();
    }

    // OK posts the tags before the periods: a refused period takes the
    // new tag back with it, and the tag stays typed in for the next OK.
    void refusedPostSavesNoPage()
    {
        test::RecordingPrompter prompts;
        m_f->exec("ALTER TABLE periodes ADD CONSTRAINT ordered CHECK (datemin <= datemax)");
        QPointer<TFConfiguration> w = open();
        w->ShowPage(QStringLiteral("Tags"));
        db::Query& tags = w->frmConfigTags->qWorkTags;
        tags.append();
        tags.setValue(u"name", "Générique %1");
        w->ShowPage(QStringLiteral("Périodes"));
        TfrmConfigPeriodes* page = w->frmConfigPeriodes;
        editor<grid::DbDateEdit>(page, "datemax")->setDate(QDate(2020, 12, 31));
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(w && w->isVisible());
        QCOMPARE(m_f->scalar("SELECT count(*) FROM tags"), QString("0"));
        QCOMPARE(tags.state(), db::DataSet::State::Insert);
        QCOMPARE(tags.value(u"name"), QVariant("Générique %1"));

        editor<grid::DbDateEdit>(page, "datemax")->setDate(QDate(2021, 12, 31));
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        QCOMPARE(prompts.messages.size(), 1);
        QTRY_VERIFY(!w);
        QCOMPARE(m_f->scalar("SELECT string_agg(name, ',') FROM tags"), QString("Générique %1"));
        QCOMPARE(periods(), QString("1|2021-01-01|2021-12-31|S1 2021|-|-"));
    }

    // Annuler drops every page's edits and asks nothing, even of a page
    // left with an edit the close would otherwise ask about.
    void cancelSavesNoPage()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        w->ShowPage(QStringLiteral("Tags"));
        w->frmConfigTags->qWorkTags.append();
        w->frmConfigTags->qWorkTags.setValue(u"name", "Oublié");
        w->ShowPage(QStringLiteral("Périodes"));
        editor<grid::DbDateEdit>(w->frmConfigPeriodes, "datemax")->setDate(QDate(2021, 12, 31));
        QTest::mouseClick(w->BAnnuler, Qt::LeftButton);
        QTRY_VERIFY(!w);
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(m_f->scalar("SELECT count(*) FROM tags"), QString("0"));
        QCOMPARE(periods(), QString("1|2021-01-01|2021-06-30|S1 2021|-|-"));
    }

    // The navigation entries follow a switch of language while the window is
    // open (an entry without English keeps its French, a marker in a text
    // stays as written), a page is still shown by its French name, and the
    // switch back brings the French entries back.
    void navigationFollowsTheLanguage()
    {
        i18n::Translations& t = i18n::Translations::instance();
        t.setText(QStringLiteral("en"), QStringLiteral("@Configuration.Nav_Periods"), QStringLiteral("Periods"));
        t.setText(QStringLiteral("en"), QStringLiteral("@Configuration.Nav_Tags"), QStringLiteral("Tags %1"));
        QPointer<TFConfiguration> w = open();
        QVERIFY(w);
        auto* nb = w->findChild<QTreeWidget*>(QStringLiteral("NB"));
        QVERIFY(nb);
        const auto shows = [nb](const QString& entry) {
            return !nb->findItems(entry, Qt::MatchExactly | Qt::MatchRecursive).isEmpty();
        };
        QVERIFY(shows(QStringLiteral("Périodes")));

        t.setLanguage(QStringLiteral("en"));
        QVERIFY(shows(QStringLiteral("Periods")));
        QVERIFY(!shows(QStringLiteral("Périodes")));
        QVERIFY(shows(QStringLiteral("Tags %1")));
        QVERIFY(shows(QStringLiteral("Sociétés")));
        w->ShowPage(QStringLiteral("Tags"));
        QCOMPARE(w->currentPage(), static_cast<QWidget*>(w->frmConfigTags));
        w->ShowPage(QStringLiteral("Périodes"));
        QCOMPARE(w->currentPage(), static_cast<QWidget*>(w->frmConfigPeriodes));

        t.setLanguage(QStringLiteral("fr"));
        QVERIFY(shows(QStringLiteral("Périodes")));
        QVERIFY(shows(QStringLiteral("Tags")));
        QVERIFY(!shows(QStringLiteral("Periods")));
    }
};

VESK_GUI_TEST_MAIN(TestConfiguration)
#include "tst_configuration.moc"
