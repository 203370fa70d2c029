/*
 * Checks the registry-like store kept in QSettings files: strings, Booleans, encrypted secrets and
 * the deletion of keys. main() redirects the home and configuration folders before any settings
 * object exists, then hands the folder to the test object. The global RegistryPrefix chooses the
 * key that the user configuration functions work under, and init() resets it along with the stored
 * values and the secret key file. Several tests go round those functions and look at the raw store
 * through programSettings(), to check the form of what was written.
 */
#include "shell/Ravav32.h"
#include "shell/UserSecrets.h"
#include "shell/Utils_Registry.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace vesk;

// Every settings file of this test lives in a private folder: the user's own
// preferences are never read or written.
class TestUtilsRegistry : public QObject {
    Q_OBJECT
public:
    // Needs the folder chosen at run time, which is why main() builds the test object itself.
    explicit TestUtilsRegistry(const QString& configHome) : m_configHome(configHome) {}

private:
    QString m_configHome;

    // The key path in registry notation; it leads to the same store as programSettings(), as the
    // deletion tests show.
    static QString vesk() { return QStringLiteral("Software\\Zel\\Vesk"); }
    // The program's own store, without the organisation-wide fallback.
    static std::unique_ptr<QSettings> programSettings()
    {
        // A new object for each call is enough: QSettings objects on the same file within one
        // process see each other's changes at once.
        auto s = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Zel", "Vesk");
        // With fallbacks on, allKeys() would also list ChezTavrin from the organisation's file,
        // and the reset test could not see an empty store.
        s->setFallbacksEnabled(false);
        return s;
    }

private Q_SLOTS:
    void init()
    {
        // Restores the prefix that emptyPrefixAsserts() clears.
        RegistryPrefix = vesk();
        DeleteRegistryKey(vesk());
        // Deleted separately, because ChezTavrin is stored at this level and survives the deletion
        // of the program's key.
        DeleteRegistryKey("Software\\Zel");
        // Without a key file each test starts with no usable secret; removing a file that does not
        // exist does no harm.
        QFile::remove(UserSecretKeyFile());
    }

    void storeIsPrivate()
    {
        QVERIFY(programSettings()->fileName().startsWith(m_configHome));
        QVERIFY(UserSecretKeyFile().startsWith(m_configHome));
    }

    // Nothing stored yet: the readers give an empty string or false and do not throw.
    void freshAccount()
    {
        QVERIFY(!UserConfigValueExists("language"));
        QCOMPARE(ReadUserConfigString("language"), QString());
        QVERIFY(!ReadUserConfigBool("Period_ViewDates"));
        QCOMPARE(ReadUserConfigSecret("MantisToken"), QString());
    }

    void roundTrips_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "language"
                               << "en";
        // Names and values chosen to clash with the storage format. QSettings treats a slash as a
        // group separator and does not keep a backslash as such, so names must be encoded. The
        // value "dword:00000001" has the form in which integers are stored, and must still come
        // back as text.
        QTest::newRow("backslash name") << "FListWorks\\ActiveTemplate"
                                        << "Mes oeuvres";
        QTest::newRow("slash and percent in name") << "a/b%2Fc\\d"
                                                   << "x";
        QTest::newRow("empty value") << "ImportsDroits_Last_Filter"
                                     << "";
        QTest::newRow("value looking like a number") << "n"
                                                     << "1";
        QTest::newRow("value looking like a tag") << "t"
                                                  << "dword:00000001";
        QTest::newRow("value with separators") << "v"
                                               << "C:\\Filtres/sacem;x=1 é";
    }
    void roundTrips()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        WriteUserConfigString(name, value);
        // Holds for the empty value too: stored empty is not the same as absent.
        QVERIFY(UserConfigValueExists(name));
        QCOMPARE(ReadUserConfigString(name), value);
        QVERIFY(!ReadUserConfigBool(name)); // a string read as a Boolean is false
    }

    void backslashNameIsOneValue()
    {
        WriteUserConfigString("FListWorks\\ActiveTemplate", "t1");
        WriteUserConfigBool("FicheOeuvre\\RoyaltiesVGVisible", true);
        const auto s = programSettings();
        s->beginGroup("userconfig");
        // No group below userconfig means that the backslash in a name did not split it into a
        // path.
        QVERIFY(s->childGroups().isEmpty());
        QStringList names;
        for (const QString& k : s->childKeys())
            names << DecodeRegistryValueName(k);
        // childKeys() promises no useful order. After sorting, FListWorks comes before FicheOeuvre
        // because capital L precedes small i.
        names.sort();
        QCOMPARE(names, (QStringList{"FListWorks\\ActiveTemplate", "FicheOeuvre\\RoyaltiesVGVisible"}));
        QVERIFY(!UserConfigValueExists("FListWorks"));
        // A slash in place of the backslash is a different name, so the encoding must keep the two
        // apart.
        QVERIFY(!UserConfigValueExists("FListWorks/ActiveTemplate"));
    }

    void booleans()
    {
        WriteUserConfigBool("Period_ViewDates", true);
        QVERIFY(ReadUserConfigBool("Period_ViewDates"));
        QCOMPARE(ReadUserConfigString("Period_ViewDates"), QString()); // not a string
        WriteUserConfigBool("Period_ViewDates", false);
        // False is a stored value, not a deletion.
        QVERIFY(UserConfigValueExists("Period_ViewDates"));
        QVERIFY(!ReadUserConfigBool("Period_ViewDates"));
        // Any non-zero integer reads true.
        programSettings()->setValue("userconfig/Period_ViewPeriods", "dword:00000002");
        QVERIFY(ReadUserConfigBool("Period_ViewPeriods"));
    }

    void resetKeepsDeveloperValue()
    {
        // Without an application name this writes to the organisation's own file, beside the
        // program's.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Zel").setValue("ChezTavrin", "OUI");
        WriteUserConfigString("language", "en");
        programSettings()->setValue("SkinName", "Office2007Blue");
        programSettings()->setValue("Bars/layout", "x");

        DeleteRegistryKey(RegistryPrefix);

        QVERIFY(!UserConfigValueExists("language"));
        // The whole key goes, with the values directly under it and the Bars group, not just
        // userconfig.
        QVERIFY(programSettings()->allKeys().isEmpty());
        const auto zel = OpenRegistryKey("Software\\Zel");
        QVERIFY(zel);
        QCOMPARE(zel->value("ChezTavrin").toString(), QString("OUI"));
        QVERIFY(!zel->contains("userconfig/language"));
    }

    void deleteSubKey()
    {
        WriteUserConfigString("language", "en");
        programSettings()->setValue("SkinName", "Black");
        // Deletes one group only; SkinName, one level up, has to survive.
        DeleteRegistryKey(vesk() + "\\userconfig");
        QVERIFY(!UserConfigValueExists("language"));
        QCOMPARE(programSettings()->value("SkinName").toString(), QString("Black"));
    }

    // An empty prefix would point at no program key, so reading, writing and testing for a value
    // each throw before touching the store.
    void emptyPrefixAsserts()
    {
        RegistryPrefix.clear();
        QVERIFY_THROWS_EXCEPTION(Failure, ReadUserConfigString("language"));
        QVERIFY_THROWS_EXCEPTION(Failure, WriteUserConfigBool("x", true));
        QVERIFY_THROWS_EXCEPTION(Failure, UserConfigValueExists("x"));
    }

    void secretRoundTrip()
    {
        const QString token = "a1b2c3d4e5f6a1b2c3d4e5f6a1b2c3d4";
        WriteUserConfigSecret("MantisToken", token);
        const QString stored = ReadUserConfigString("MantisToken");
        QVERIFY(!stored.contains(token));
        // Base64 alone would pass the check above, so the decoded bytes are searched for the token
        // as well.
        QVERIFY(!QByteArray::fromBase64(stored.toLatin1()).contains(token.toLatin1()));
        QCOMPARE(ReadUserConfigSecret("MantisToken"), token);

        // The key file is the user's alone.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(UserSecretKeyFile()).constData(), &st), 0);
        // The mask keeps only the permission bits; 0600 is read and write for the owner, nothing
        // for group or others.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QCOMPARE(st.st_size, 32);

        // A fresh nonce each time: the same token never gives the same text.
        WriteUserConfigSecret("MantisToken", token);
        QVERIFY(ReadUserConfigString("MantisToken") != stored);
        QCOMPARE(ReadUserConfigSecret("MantisToken"), token);
    }

    void secretPlainTextFallback()
    {
        // A token stored in clear (or under another key) is the token itself,
        // even when it happens to be valid Base64.
        WriteUserConfigString("MantisToken", "plainToken0123456789abcdefABCDEF");
        // The 32 characters decode to 24 bytes, fewer than the 28 that even an empty secret takes
        // up, so this cannot be a protected value.
        QCOMPARE(ReadUserConfigSecret("MantisToken"), QString("plainToken0123456789abcdefABCDEF"));
        WriteUserConfigString("MantisToken", "not base64 é!");
        QCOMPARE(ReadUserConfigSecret("MantisToken"), QString("not base64 é!"));

        WriteUserConfigSecret("MantisToken", "secret");
        const QString stored = ReadUserConfigString("MantisToken");
        QFile::remove(UserSecretKeyFile()); // another user's key, in effect
        // What cannot be decrypted is returned as stored, here the encrypted text itself, not an
        // empty string.
        QCOMPARE(ReadUserConfigSecret("MantisToken"), stored);
    }

    void tamperedSecretIsRefused()
    {
        const auto blob = ProtectForUser("abc");
        QVERIFY(blob);
        // The protected form is 28 bytes longer than the text: 31 for "abc".
        QCOMPARE(blob->size(), 12 + 3 + 16);
        QCOMPARE(UnprotectForUser(*blob).value_or("?"), QByteArray("abc"));
        QByteArray bad = *blob;
        // Changes one bit and keeps the size at 31, so the refusal has to come from the content,
        // not from a length check.
        bad[13] = char(bad[13] ^ 1);
        QVERIFY(!UnprotectForUser(bad));
        QVERIFY(!UnprotectForUser(blob->left(20)));
        // An empty text is valid. The "?" stands for a refusal, which would otherwise look the
        // same as the empty result.
        QCOMPARE(UnprotectForUser(*ProtectForUser(QByteArray())).value_or("?"), QByteArray());
    }
};

int main(int argc, char** argv)
{
    // Before the application exists, so that no settings path is fixed yet.
    QTemporaryDir home;
    // Stops here, since without the private folder the tests would work on the user's own files.
    if (!home.isValid())
        return 1;
    const QString config = home.path() + "/config";
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    VESK_TEST_ENVIRONMENT();
    QCoreApplication app(argc, argv);
    // Affects only QSettings objects created later, so it has to come before the tests run.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    // Built after the temporary folder and so destroyed before it; the folder is removed when
    // main() returns.
    TestUtilsRegistry tc(config);
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_utils_registry.moc"
