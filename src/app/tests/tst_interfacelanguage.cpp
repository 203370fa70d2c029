// The interface language in the program's own windows, opened through the
// program's registrations on a real database: in French no English word is
// left in the works and holders lists, the royalty import and the matching
// window, and Qt's own buttons speak French; the English switch turns both
// to English and back.
#include "app/Registration.h"
#include "catalogue_import/ImportCatalogues.h"
#include "groups/ListeGroupesOeuvres.h"
#include "importer/zelBulkImporterWindow.h"
#include "lists/ListWorks.h"
#include "lists/ListeAD.h"
#include "lists/ListeBMDocs.h"
#include "lists/ListeContrats.h"
#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"
#include "records/FicheAD.h"
#include "records/FicheContrat.h"
#include "records/FicheOeuvre.h"
#include "records/WorkTools.h"
#include "royalty_import/ImportDroits.h"
#include "royalty_import/ListeImports.h"
#include "royalty_import/MatchRights.h"
#include "shell/Application.h"
#include "shell/FormHost.h"
#include "shell/Main.h"
#include "shell/Utils_Registry.h"
#include "statements/DecomptesV10.h"
#include "statements/FicheBMdoc.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace vesk;

namespace {

// Words of the English interface that no French text holds.
const QRegularExpression EnglishWords(QStringLiteral(
    "\\b(Create|Created|Advanced|Works|works|list|Match|match|matched|Apply|Close|Cancel|Please|choose|found|"
    "Start|unknown|known|Songbook|Family|family|rights|Territories|latest|Search|search|Open|Save|Delete|Edit|"
    "Refresh|Yes)\\b"));

// Every text a widget shows: its title, caption, hint, placeholder, tabs,
// column headers and actions.
QStringList textsOf(QWidget* w)
{
    // Title and hint exist on every widget, so they need no cast. The casts below are independent
    // tests that each add the texts of one widget type. Empty strings may be added freely, because
    // the pattern needs a whole word to match.
    QStringList t{w->windowTitle(), w->toolTip()};
    if (auto* l = qobject_cast<QLabel*>(w))
        t << l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        t << b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        t << g->title();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        t << e->placeholderText();
    if (auto* tabs = qobject_cast<QTabWidget*>(w))
        for (int i = 0; i < tabs->count(); ++i)
            t << tabs->tabText(i) << tabs->tabToolTip(i);
    // Only the column captions are read, not the cells, so data from the database cannot trip the
    // check. A header is itself an item view on the same model, so one caption can be reported
    // under two class names.
    if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model())
        for (int c = 0; c < v->model()->columnCount(); ++c)
            t << v->model()->headerData(c, Qt::Horizontal).toString();
    // Menus are widgets whose entries are their actions, so this also covers the menus found below
    // a window. An action without a hint of its own returns its text as the hint.
    for (QAction* a : w->actions())
        t << a->text() << a->toolTip();
    return t;
}

// The texts of a window and all its widgets holding an English word, each
// with the class of its widget.
QStringList englishIn(QWidget* window)
{
    QStringList found;
    // The search is recursive and takes in hidden widgets, so pages not yet shown count too. It
    // leaves out the window itself, which is why that is put in front.
    QList<QWidget*> all = window->findChildren<QWidget*>();
    all.prepend(window);
    for (QWidget* w : all)
        for (const QString& text : textsOf(w))
            if (EnglishWords.match(text).hasMatch())
                found << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(": ") + text;
    found.removeDuplicates();
    return found;
}

QString plain(QString caption)
{
    // The caption is a copy, so removing the mnemonic mark leaves the button alone: "&Oui" becomes
    // "Oui".
    return caption.remove(u'&');
}

} // namespace

// The test functions share one database, one main window and one interface language. They run in
// the order of declaration, so the French checks come before qtButtons loads the English texts.
class TestInterfaceLanguage : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    std::unique_ptr<test::RecordingPrompter> m_p;
    std::unique_ptr<TFMain> m_main;
    // Id of the import row made in initTestCase; the matching window is opened on it.
    int m_import = 0;

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the fixture and the main window are built, so that whatever reads the prefix
        // meanwhile gets the test's own key.
        RegistryPrefix = QStringLiteral("Software\\Zel\\VeskLanguageTest");
        m_f = std::make_unique<test::DataModuleFixture>();
        m_p = std::make_unique<test::RecordingPrompter>();
        m_f->dm->ProgramFolder = qEnvironmentVariable("VESK_PROGRAM_FOLDER") + u'/';
        // The new id comes back as text and goes straight into the next statement. The import
        // wizard later picks this payer by its name.
        const QString payer = m_f->scalar("INSERT INTO thirdparty (nom, variante) VALUES ('SACEM', "
                                          "'sacem-trimestriel.veskrightsfilter') RETURNING idthirdparty");
        m_import = m_f->scalar("INSERT INTO imports (itype, nomfic, libelle, idthirdparty) VALUES ('RIGHTS', "
                               "'releve.csv', 'Relevé', "
                               + payer + ") RETURNING idimport")
                       .toInt();
        m_f->exec("INSERT INTO config (monnaie, multidevise) VALUES ('EUR', false)");
        // Comes after the inserts, so the rows are already there when the lookups open.
        m_f->dm->OpenLookups();
        // as the program starts
        FollowInterfaceLanguageInQtTexts();
        RegisterAllSubsystems();
        m_main = std::make_unique<TFMain>();
        m_main->show();
        // Nothing above chooses a language, so this checks that French is the default, on which
        // the later tests rely.
        QCOMPARE(i18n::Translations::instance().language(), QStringLiteral("fr"));
    }

    void frenchWindowsShowNoEnglish_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* w : {"TFMain", "TFListWorks", "TFListeAD", "TFImportDroits", "TFMatchRights"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void frenchWindowsShowNoEnglish()
    {
        QFETCH(QString, window);
        QWidget* w = nullptr;
        if (window == u"TFMain") {
            // the ribbon and its menus
            const QStringList english = englishIn(m_main.get());
            // The main window is read in place and left open, because the other rows still need
            // it.
            QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
            return;
        }
        if (window == u"TFMatchRights") {
            // This window needs an import to work on, so it is opened by a command with the id and
            // then looked up below the main window.
            QVERIFY(RunCommand(window, m_main.get(), {m_import}));
            w = m_main->findChild<TFMatchRights*>();
        } else {
            w = ShowOrCreateForm(window);
        }
        QVERIFY(w);
        QTest::qWait(50);
        // Taken before the wizard moves on, so its first page is covered here and the options page
        // is added further down.
        QStringList english = englishIn(w);
        if (auto* wizard = qobject_cast<TFImportDroits*>(w)) {
            // the options page, after the choice of payer and file
            QTemporaryDir dir;
            QFile f(dir.filePath("releve.csv"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Titre;Montant\r\n");
            // Closing writes the buffered line to disk before the wizard is given the path. The
            // folder lasts until the end of this block.
            f.close();
            wizard->ETiers->setCurrentIndex(wizard->ETiers->findText(QStringLiteral("SACEM")));
            wizard->AddPath(f.fileName());
            wizard->bNext->click();
            // If the wizard stays on its first page, the recorded messages become the failure text
            // and tell why.
            QVERIFY2(wizard->currentPage() == TFImportDroits::pgOptions, qPrintable(m_p->messages.join(u'\n')));
            QCOMPARE(wizard->lDescription->text(), QStringLiteral("Choisissez les options de l'import"));
            english << englishIn(w);
        }
        test::Screenshot(w->window(), QStringLiteral("french_") + window);
        w->close();
        // Carries out any deletion the closing has posted, so the next row does not start with the
        // old window around.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A failed check leaves the function at once, so the verdict waits until the screenshot is
        // taken and the window closed. The findings are copied strings and outlive the widgets.
        QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
    }

    void messagesInFrench()
    {
        const i18n::ResourceString* latest =
            i18n::FindResourceString(QStringLiteral("@Main.msg_YouHaveTheLatestVersion"));
        QVERIFY(latest);
        QCOMPARE(latest->text(), QStringLiteral("Vous avez la dernière version"));
    }

    // Qt's own buttons follow the interface language.
    void qtButtons()
    {
        // Builds new boxes on each call, so the captions are those of the language set at that
        // moment. The order is Cancel, Yes, No, then Cancel of the message box.
        auto captions = [] {
            QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
            QMessageBox message;
            message.setStandardButtons(QMessageBox::Cancel | QMessageBox::Yes);
            return QStringList{
                plain(box.button(QDialogButtonBox::Cancel)->text()), plain(box.button(QDialogButtonBox::Yes)->text()),
                plain(box.button(QDialogButtonBox::No)->text()), plain(message.button(QMessageBox::Cancel)->text())};
        };
        QCOMPARE(captions(), (QStringList{"Annuler", "Oui", "Non", "Annuler"}));

        // the English switch
        i18n::Translations& t = i18n::Translations::instance();
        // The result must be above zero, so a missing or empty text file fails here and not in the
        // comparisons below.
        QVERIFY(t.loadFile("en", QDir(qEnvironmentVariable("VESK_PROGRAM_FOLDER")).filePath("texts-en.txt")) > 0);
        t.setLanguage("en");
        QCOMPARE(captions(), (QStringList{"Cancel", "Yes", "No", "Cancel"}));
        QCOMPARE(i18n::FindResourceString(QStringLiteral("@Main.msg_YouHaveTheLatestVersion"))->text(),
                 QStringLiteral("You have the latest version"));
        // Opened after the switch and gone before French returns, so the title shows what a window
        // built in English gets.
        QWidget* works = ShowOrCreateForm(QStringLiteral("TFListWorks"));
        QVERIFY(works);
        QCOMPARE(works->windowTitle(), QStringLiteral("Works list"));
        works->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        t.setLanguage("fr");
        QCOMPARE(captions(), (QStringList{"Annuler", "Oui", "Non", "Annuler"}));
    }

    void cleanupTestCase()
    {
        // Taken down in reverse order of building, so the main window goes while the database
        // fixture still exists.
        m_main.reset();
        m_p.reset();
        m_f.reset();
    }
};

VESK_GUI_TEST_MAIN(TestInterfaceLanguage)
#include "tst_interfacelanguage.moc"
