// The program's windows in English: each window of the table below, opened
// through the program's registrations on a real database after the switch
// to English, shows no caption, label, button, tab, column header, action
// or menu left in French; the switch back to French brings its French
// captions back.
#include "app/Registration.h"
#include "platform/grid/VerticalGrid.h"
#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"
#include "shell/Application.h"
#include "shell/FormHost.h"
#include "shell/Main.h"
#include "shell/Utils_Registry.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>

using namespace vesk;

namespace {

// Letters and words that only a French text holds.
const QRegularExpression FrenchWords(QStringLiteral(
    "[àâçéèêëîïôùûœÀÂÇÉÈÊÎÔÙŒ]|\\b(le|la|les|des|du|une|aux|et|ou|pour|avec|sans|par|sur|dans|Liste|liste|"
    "Créer|Supprimer|Modifier|Enregistrer|Fermer|Annuler|Rechercher|Titre|titre|Oeuvres?|oeuvres?|Fiche|fiche|"
    "Ajouter|Actualiser|Oui|Non|Nom|nom|Tous|Toutes|Nouveau|Nouvelle|Groupes?|groupes?|Droits|droits|"
    "Contrats?|contrats?|Ayants?|ayants?|Acteurs?|acteurs?|Imprimer|Exporter|Importer|Rattach\\w*|Dupliquer|"
    "Fusionner|Uniquement|Recherche|Valider|Suivant|Précédent|Terminer|Aide|Outils|Montant|montant)\\b"));

// Every caption a widget shows: its title, text, hint, placeholder, tabs,
// column headers, vertical-grid rows and actions.
QStringList captionsOf(QWidget* w)
{
    QStringList t{w->windowTitle(), w->toolTip()};
    if (auto* l = qobject_cast<QLabel*>(w))
        t << l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        t << b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        t << g->title();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        t << e->placeholderText();
    if (auto* m = qobject_cast<QMenu*>(w))
        t << m->title();
    if (auto* tabs = qobject_cast<QTabWidget*>(w))
        for (int i = 0; i < tabs->count(); ++i)
            t << tabs->tabText(i) << tabs->tabToolTip(i);
    if (auto* vg = qobject_cast<grid::VerticalGrid*>(w)) {
        for (QTreeWidgetItem* item : vg->allRows())
            t << item->text(0);
    } else if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
        for (int c = 0; c < v->model()->columnCount(); ++c)
            t << v->model()->headerData(c, Qt::Horizontal).toString();
    }
    for (QAction* a : w->actions()) {
        t << a->text() << a->toolTip();
        if (QMenu* sub = a->menu())
            t << sub->title();
    }
    return t;
}

// The captions of a window and of all its widgets that read as French,
// each with the class and name of its widget.
QStringList frenchIn(QWidget* window)
{
    QStringList found;
    QList<QWidget*> all = window->findChildren<QWidget*>();
    all.prepend(window);
    for (QWidget* w : all)
        for (const QString& text : captionsOf(w))
            if (FrenchWords.match(text).hasMatch())
                found << QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName()
                             + QStringLiteral(": ") + text;
    found.removeDuplicates();
    return found;
}

QStringList allCaptions(QWidget* window)
{
    QStringList out;
    QList<QWidget*> all = window->findChildren<QWidget*>();
    all.prepend(window);
    for (QWidget* w : all)
        out << captionsOf(w);
    return out;
}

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
        QTest::newRow("TFListWorks") << QStringLiteral("TFListWorks") << true;
        QTest::newRow("TFListeAD") << QStringLiteral("TFListeAD") << true;
        QTest::newRow("TFListeGroupesOeuvres") << QStringLiteral("TFListeGroupesOeuvres") << true;
    }

    // Opened in French, then anew after the switch to English (and the
    // window's own captions follow a switch while it is open), then anew
    // after the switch back.
    void windowInEnglish()
    {
        QFETCH(QString, window);
        QFETCH(bool, screenshot);
        i18n::Translations& t = i18n::Translations::instance();
        auto open = [&window]() -> QWidget* {
            QWidget* w = ShowOrCreateForm(window);
            QTest::qWait(20);
            return w;
        };
        auto close = [](QWidget* w) {
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };

        QWidget* w = open();
        QVERIFY(w);
        const QStringList french = allCaptions(w);
        QVERIFY2(!frenchIn(w).isEmpty(), "the window should speak French first");
        close(w);

        t.setLanguage(QStringLiteral("en"));
        w = open();
        QVERIFY(w);
        const QStringList left = frenchIn(w);
        if (screenshot)
            test::Screenshot(w->window(), QStringLiteral("english_") + window);
        const QStringList english = allCaptions(w);
        t.setLanguage(QStringLiteral("fr"));
        t.setLanguage(QStringLiteral("en"));
        const QStringList again = allCaptions(w);
        close(w);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u'\n')));
        QCOMPARE(again, english);

        t.setLanguage(QStringLiteral("fr"));
        w = open();
        QVERIFY(w);
        const QStringList back = allCaptions(w);
        close(w);
        QCOMPARE(back, french);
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
