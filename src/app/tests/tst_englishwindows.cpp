// The program's windows in English: every window the program registers, and
// every record sheet its openers show for a new record, opened through the
// program's registrations on a real database after the switch to English,
// shows no caption, label, button, tab, column header, action or menu left
// in French; the switch back to French brings its French captions back.
#include "app/Registration.h"
#include "platform/grid/VerticalGrid.h"
#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"
#include "shell/Application.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/Main.h"
#include "shell/Utils_Registry.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/FrenchCaptions.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

#include <vector>

using namespace vesk;

namespace {

// Windows that still show French captions in English, each with the open
// issue that gives them their English texts. A row leaves the table when
// its window speaks English: the test fails until it does.
struct Waiting {
    const char* window;
    int issue;
};
const std::vector<Waiting> waitingWindows = {
#include "waiting-windows.inc"
};

bool isWaiting(const QString& window)
{
    for (const Waiting& w : waitingWindows)
        if (window == QLatin1String(w.window))
            return true;
    return false;
}

// Record sheets are opened for a new record of their key.
const QString OpenerPrefix = QStringLiteral("record:");

// A text made of digits only is a record's number (a new record's sheet
// shows the number of the record it made), not a caption.
QStringList withoutNumbers(const QStringList& captions)
{
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    QStringList out;
    for (const QString& c : captions)
        out << (number.match(c).hasMatch() ? QString() : c);
    return out;
}

// A window opened for the test, with the captions of the modal windows it
// showed on its way before its own.
struct Opened {
    QPointer<QWidget> window;
    QStringList french;
    QStringList captions;
};

// Closes the modal windows that show while a window opens (a report's
// preview, a question of Qt's own), keeping their captions and what of
// them reads as French.
class ModalWatch {
public:
    ModalWatch()
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { take(); });
        m_timer.start();
    }
    QStringList french;
    QStringList captions;

private:
    void take()
    {
        QWidget* m = QApplication::activeModalWidget();
        if (!m)
            return;
        french << test::FrenchIn(m);
        captions << test::AllCaptions(m);
        if (auto* d = qobject_cast<QDialog*>(m))
            d->reject();
        else
            m->close();
    }
    QTimer m_timer;
};

} // namespace

class TestEnglishWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    std::unique_ptr<test::RecordingPrompter> m_p;
    std::unique_ptr<TFMain> m_main;

private Q_SLOTS:
    void initTestCase()
    {
        RegistryPrefix = QStringLiteral("Software\\Zel\\VeskEnglishTest");
        m_f = std::make_unique<test::DataModuleFixture>();
        m_p = std::make_unique<test::RecordingPrompter>();
        m_f->dm->ProgramFolder = qEnvironmentVariable("VESK_PROGRAM_FOLDER") + u'/';
        m_f->exec("INSERT INTO config (monnaie, multidevise) VALUES ('EUR', false)");
        m_f->dm->OpenLookups();
        FollowInterfaceLanguageInQtTexts();
        RegisterAllSubsystems();
        m_main = std::make_unique<TFMain>();
        m_main->show();
        i18n::Translations& t = i18n::Translations::instance();
        QVERIFY(t.loadFile(QStringLiteral("en"),
                           QDir(qEnvironmentVariable("VESK_PROGRAM_FOLDER")).filePath(QStringLiteral("texts-en.txt")))
                > 0);
    }

    void cleanup() { i18n::Translations::instance().setLanguage(QStringLiteral("fr")); }

    void windowInEnglish_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("screenshot");
        const QSet<QString> screenshots{QStringLiteral("TFListWorks"), QStringLiteral("TFListeAD"),
                                        QStringLiteral("TFListeGroupesOeuvres")};
        QStringList windows = RegisteredFormClasses();
        // a new document opens by its kind (TFFicheBMdoc:D, TFFicheBMdoc:F)
        for (const QString& key : RegisteredRecordOpeners())
            if (key != u"idbmdoc")
                windows << OpenerPrefix + key;
        windows.sort();
        for (const QString& w : windows)
            QTest::newRow(qPrintable(w)) << w << screenshots.contains(w);
    }

    // Every row of the waiting table names a window the program has.
    void waitingWindowsExist()
    {
        QStringList windows = RegisteredFormClasses();
        for (const QString& key : RegisteredRecordOpeners())
            windows << OpenerPrefix + key;
        for (const Waiting& w : waitingWindows)
            QVERIFY2(windows.contains(QLatin1String(w.window)), w.window);
    }

    // Opened in French, then anew after the switch to English (and the
    // window's own captions follow a switch while it is open), then anew
    // after the switch back.
    void windowInEnglish()
    {
        QFETCH(QString, window);
        QFETCH(bool, screenshot);
        i18n::Translations& t = i18n::Translations::instance();
        // The window the program shows: a registered class through the form
        // host, a record sheet through its opener (the window it adds); with
        // what the modal windows it shows on its way said (closed as they come).
        auto open = [&window]() -> Opened {
            ModalWatch watch;
            QPointer<QWidget> w; // a window may close itself on its way
            if (window.startsWith(OpenerPrefix)) {
                const QList<QWidget*> before = FormHost::current().forms();
                OpenRecordByKey(window.mid(OpenerPrefix.size()), -1);
                for (QWidget* f : FormHost::current().forms())
                    if (!before.contains(f))
                        w = f;
            } else {
                w = ShowOrCreateForm(window);
            }
            QTest::qWait(20);
            Opened o{w, watch.french, watch.captions};
            if (o.window) {
                o.french << test::FrenchIn(o.window);
                o.captions << test::AllCaptions(o.window);
            }
            return o;
        };
        auto close = [](const QPointer<QWidget>& w) {
            if (w)
                w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };

        Opened o = open();
        QVERIFY(o.window || !o.captions.isEmpty());
        const QStringList french = o.captions;
        QVERIFY2(!o.french.isEmpty(), "the window should speak French first");
        close(o.window);

        t.setLanguage(QStringLiteral("en"));
        o = open();
        QVERIFY(o.window || !o.captions.isEmpty());
        const QStringList left = o.french;
        if (screenshot && o.window)
            test::Screenshot(o.window->window(), QStringLiteral("english_") + window);
        const QStringList english = o.captions;
        QStringList again = english;
        if (o.window) {
            // the captions follow a switch while the window is open
            t.setLanguage(QStringLiteral("fr"));
            t.setLanguage(QStringLiteral("en"));
            again = test::AllCaptions(o.window);
            if (english.size() > again.size())
                again = english.mid(0, english.size() - again.size()) + again;
        }
        close(o.window);
        if (isWaiting(window)) {
            QVERIFY2(!left.isEmpty(), "the window speaks English: take it out of the waiting table");
            return;
        }
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u'\n')));
        QCOMPARE(again, english);

        t.setLanguage(QStringLiteral("fr"));
        o = open();
        const QStringList back = o.captions;
        close(o.window);
        QCOMPARE(withoutNumbers(back), withoutNumbers(french));
    }

    // A quote or an invoice stored before, opened by its key, speaks the
    // language of a new one of its kind.
    void existingDocumentsInEnglish()
    {
        const int company = m_f->scalar("INSERT INTO societes (nom) VALUES ('Company 1') RETURNING idsociete").toInt();
        i18n::Translations& t = i18n::Translations::instance();
        for (const char* kind : {"D", "F"}) {
            const int id = m_f->scalar(QStringLiteral("INSERT INTO bmdocs (doctype, idsociete, title) VALUES ('")
                                       + QLatin1String(kind) + QStringLiteral("', ") + QString::number(company)
                                       + QStringLiteral(", 'Piece 1') RETURNING idbmdoc"))
                               .toInt();
            for (const char* language : {"fr", "en"}) {
                t.setLanguage(QLatin1String(language));
                const QList<QWidget*> before = FormHost::current().forms();
                OpenRecordByKey(QStringLiteral("idbmdoc"), id);
                QPointer<QWidget> sheet;
                for (QWidget* f : FormHost::current().forms())
                    if (!before.contains(f))
                        sheet = f;
                QVERIFY2(sheet, kind);
                QTest::qWait(20);
                const QStringList left = test::FrenchIn(sheet);
                sheet->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                if (qstrcmp(language, "fr") == 0)
                    QVERIFY2(!left.isEmpty(), "the sheet should speak French first");
                else
                    QVERIFY2(left.isEmpty(), qPrintable(left.join(u'\n')));
            }
        }
    }

    void cleanupTestCase()
    {
        m_main.reset();
        m_p.reset();
        m_f.reset();
    }
};

VESK_GUI_TEST_MAIN(TestEnglishWindows)
#include "tst_englishwindows.moc"
