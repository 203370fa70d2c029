/*
 * Tests the resource strings and the translation tables together, through the one shared
 * Translations object. The strings declared here are defined in another unit, which also gives an
 * early read of one of them during static initialisation. Because tables and language outlive each
 * test, cleanup() puts them back, and the tests rely on starting in French with empty tables. The
 * two data-driven tests cover language switches and marker replacement.
 */
#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"
#include "testsupport/TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace vesk::test {
VESK_DECLARE_RESOURCESTRING(Msg_ReadingParameters);
VESK_DECLARE_RESOURCESTRING(Err_Http);
VESK_DECLARE_RESOURCESTRING(titre_short);
QString earlyUse();
} // namespace vesk::test

using namespace vesk::i18n;
using namespace vesk::test;

namespace {
// C++ leaves the order of dynamic initialisation between translation units open, so this may run
// before the registrar of Err_Http. The registration test checks that the French text was there
// all the same.
const QString kEarly = earlyUse();
}

class TestI18n : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        // The tables go first: the switch to French then finds no text for any key, and each
        // registered string returns to the default written in the code.
        Translations::instance().clear();
        Translations::instance().setLanguage("fr");
    }

    void registration()
    {
        QCOMPARE(kEarly, QString("Erreur HTTP : %s"));
        QCOMPARE(Msg_ReadingParameters.key(), QString("@DataModule.Msg_ReadingParameters"));
        QCOMPARE(QString(Msg_ReadingParameters), QString("Lecture des paramètres..."));
        // A lower bound, because the count covers the whole program and not just the strings
        // declared here.
        QVERIFY(RegisteredResourceStringCount() >= 3);
        // Comparing addresses shows that the lookup finds the very object, although the key's
        // capitals differ from those it was registered with.
        QCOMPARE(FindResourceString("@about.err_HTTP"), &Err_Http);
        QVERIFY(!FindResourceString("@About.Missing"));
    }

    void lookupIgnoresCase()
    {
        Translations& t = Translations::instance();
        // The key belongs to no resource string, so once French is current again its lookup has no
        // default to fall back on and gives an empty text.
        t.setText("en", "@dbWorks.IsMusicLibrary_Long", "Music library");
        t.setLanguage("en");
        QCOMPARE(LookupKey("@dbWorks.IsMusicLibrary_Long"), QString("Music library"));
        QCOMPARE(LookupKey("@DBWORKS.ismusiclibrary_long"), QString("Music library"));
        QCOMPARE(LookupKey("@dbWorks.familyofrights_text_short"), QString()); // not held: empty
        // A registered string without English text gives its French text.
        QCOMPARE(LookupKey("@dbworks.TITRE_SHORT"), QString("Titre"));
        t.setLanguage("fr");
        QCOMPARE(LookupKey("@dbWorks.IsMusicLibrary_Long"), QString());
        QCOMPARE(LookupKey("@dbWorks.titre_short"), QString("Titre"));
    }

    void languageSwitch()
    {
        Translations& t = Translations::instance();
        t.setText("en", "@DATAMODULE.msg_readingparameters", "Reading parameters...");
        QSignalSpy spy(&t, &Translations::languageChanged);
        QString seenBySlot;
        const auto c =
            connect(&t, &Translations::languageChanged, this, [&seenBySlot] { seenBySlot = Msg_ReadingParameters; });

        t.setLanguage("en");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString("en"));
        QCOMPARE(seenBySlot, QString("Reading parameters...")); // texts re-read before the signal
        QCOMPARE(QString(Msg_ReadingParameters), QString("Reading parameters..."));
        QCOMPARE(QString(Err_Http), QString("Erreur HTTP : %s")); // no English text: French stays

        t.setLanguage("fr");
        QCOMPARE(QString(Msg_ReadingParameters), QString("Lecture des paramètres..."));
        // The slot writes to a local variable, and cleanup() emits the signal again after this
        // test has returned, so the connection must end here.
        disconnect(c);
    }

    void translateWithoutSwitch()
    {
        Translations& t = Translations::instance();
        t.setLanguage("en");
        t.setText("en", "@About.Err_Http", "HTTP error: %s");
        QCOMPARE(QString(Err_Http), QString("Erreur HTTP : %s")); // not re-read yet
        TranslateResourceStrings();
        QCOMPARE(QString(Err_Http), QString("HTTP error: %s"));
    }

    void loadFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("en.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Mixes both line endings. A doubled backslash in this source is a single one in the file,
        // so "\\t" reaches the loader as two characters to unescape, while "\t" is the real tab
        // after the key.
        f.write("# English texts\r\n"
                "@About.Err_Http\tHTTP error:\\t%s\\r\\nRetry \\\\ later\r\n"
                "\n"
                "@dbWorks.titre_short\tTitle\n"
                "@dbWorks.empty\t\n"
                "no tab here\n");
        f.close();
        Translations& t = Translations::instance();
        // Two lines count, those of Err_Http and titre_short. The comment, the blank lines, the
        // key with an empty text and the line without a tab are passed over.
        QCOMPARE(t.loadFile("en", path), 2);
        QCOMPARE(t.loadFile("en", dir.filePath("missing.txt")), -1);
        t.setLanguage("en");
        QCOMPARE(QString(Err_Http), QString("HTTP error:\t%s\r\nRetry \\ later"));
        QCOMPARE(QString(titre_short), QString("Title"));
        QCOMPARE(t.text("en", "@dbWorks.empty"), QString());
    }

    // One string through a row of language switches: the text after each
    // refresh. Tables hold "en" and "de"; an empty cell is no text.
    void refresh_data()
    {
        QTest::addColumn<QString>("frenchDefault");
        QTest::addColumn<QString>("tableKey");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<QStringList>("expected");

        const QString key = "@Refresh.Msg_Row";
        QTest::newRow("new key in English") << "Texte" << key << "Text"
                                            << "" << QStringList{"en", "fr"} << QStringList{"Text", "Texte"};
        QTest::newRow("missing key keeps French") << "Texte" << key << ""
                                                  << "" << QStringList{"en", "fr"} << QStringList{"Texte", "Texte"};
        // "en" sets "Text"; "de" has no entry and keeps it; "fr" brings back "Texte", which the
        // second "de" then keeps. The result for "de" thus depends on the language before it.
        QTest::newRow("held text: a language lacking the key keeps the previous one")
            << "Texte" << key << "Text"
            << "" << QStringList{"en", "de", "fr", "de"} << QStringList{"Text", "Text", "Texte", "Texte"};
        QTest::newRow("changed text: each refresh starts from the last")
            << "Texte" << key << "Text"
            << "Schrift" << QStringList{"de", "en", "de"} << QStringList{"Schrift", "Text", "Schrift"};
        QTest::newRow("key of other capitals") << "Texte"
                                               << "@REFRESH.msg_row"
                                               << "Text"
                                               << "" << QStringList{"en"} << QStringList{"Text"};
        // The default holds a backslash and a letter, two characters each, which become a break
        // and a tab at the first refresh. Before it, text() still gives them unexpanded.
        QTest::newRow("escapes of a kept default")
            << "Ligne\\nsuite\\tfin" << key << ""
            << "" << QStringList{"en", "fr"} << QStringList{"Ligne\nsuite\tfin", "Ligne\nsuite\tfin"};
        QTest::newRow("escapes only in defaults, not in translations")
            << "Texte" << key << "a\nb"
            << "" << QStringList{"en"} << QStringList{"a\nb"};
        QTest::newRow("placeholders kept as written") << "%d ligne(s) : %s" << key << "%d row(s): %s"
                                                      << "" << QStringList{"en"} << QStringList{"%d row(s): %s"};
    }

    void refresh()
    {
        QFETCH(QString, frenchDefault);
        QFETCH(QString, tableKey);
        QFETCH(QString, english);
        QFETCH(QString, german);
        QFETCH(QStringList, switches);
        QFETCH(QStringList, expected);

        // The resource string stores bare pointers, so this buffer must outlive it. The registrar
        // is declared after the string and therefore destroyed before it, which matters because
        // its destructor still reads the string's key.
        const std::u16string text = frenchDefault.toStdU16String();
        ResourceString row{u"@Refresh.Msg_Row", text.c_str()};
        ResourceStringRegistrar reg(row);
        Translations& t = Translations::instance();
        // An empty cell goes through setText as a removal, so the table then has no entry for the
        // key.
        t.setText("en", tableKey, english);
        t.setText("de", tableKey, german);

        QCOMPARE(row.text(), frenchDefault); // no refresh yet: the code's text
        QStringList seen;
        for (const QString& code : std::as_const(switches)) {
            t.setLanguage(code);
            seen << row.text();
        }
        QCOMPARE(seen, expected);
    }

    // A translation with fewer, more or other markers than the French text
    // gives a readable sentence; user text holding markers is not re-read.
    void format_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("expected");
        QTest::newRow("same markers") << "Error %s: %d"
                                      << "Error 50%d: 7";
        QTest::newRow("fewer markers") << "Error"
                                       << "Error";
        QTest::newRow("more markers") << "Error %s %d %s %d"
                                      << "Error 50%d 7 %s %d";
        // "%%" gives one per-cent sign and "%x" is copied without using up an argument, so "%s"
        // still receives the first one.
        QTest::newRow("per-cent sign and unknown marker") << "100%% %x %s"
                                                          << "100% %x 50%d";
        QTest::newRow("marker at the end") << "Error %"
                                           << "Error %";
    }

    void format()
    {
        QFETCH(QString, english);
        QFETCH(QString, expected);
        Translations& t = Translations::instance();
        t.setText("en", "@About.Err_Http", english);
        t.setLanguage("en");
        // The first argument itself contains "%d"; it must come out unchanged and must not swallow
        // the "7".
        QCOMPARE(Err_Http.format({"50%d", "7"}), expected);
    }

    void scopedRegistration()
    {
        const int before = RegisteredResourceStringCount();
        {
            // The string is static and lives on after the block; only the registrar ends there.
            // The checks after the brace therefore show the effect of unregistering alone.
            constinit static ResourceString local{u"@Local.Ident", u"Texte local"};
            ResourceStringRegistrar reg(local);
            QCOMPARE(RegisteredResourceStringCount(), before + 1);
            // No table holds this key, so the text comes from the registered string's French
            // default.
            QCOMPARE(LookupKey("@local.ident"), QString("Texte local"));
        }
        QCOMPARE(RegisteredResourceStringCount(), before);
        QCOMPARE(LookupKey("@local.ident"), QString());
    }
};

VESK_TEST_MAIN(TestI18n)
#include "tst_i18n.moc"
