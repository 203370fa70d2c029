/*
 * Exercises the version check, the signed installer download and the bug report window over real
 * HTTPS requests to a local peer. The code under test finds the peer, its root certificate and the
 * public key through QSettings, which initTestCase() redirects to a temporary folder and init()
 * fills before each test. A test puts files under the peer's root with serve() or serveSigned(),
 * calls the function, then compares its result with the recorded requests, messages and hook
 * calls. The peer, and with it the list of requests, is new for each test.
 */
#include "shell/About.h"
#include "shell/DataModule.h"
#include "shell/Utils_Registry.h"
#include "shell/zelMantis.h"
#include "testsupport/HttpsPeer.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace vesk;

// The update check, the installer download and the bug report against the
// tests' own HTTPS peer.
class TestUpdates : public QObject {
    Q_OBJECT
    QTemporaryDir m_settings;
    // Holds the signing key pair made once per run, and the decoy file that serveSigned() signs
    // for a bad signature.
    QTemporaryDir m_keys;
    std::unique_ptr<test::HttpsPeer> m_peer;
    std::unique_ptr<TDM> m_dm;

    // Writes one value to the system-wide settings the program reads. The QSettings object is
    // destroyed on return, which writes the value out before the code under test looks for it.
    void setInstallation(const QString& name, const QString& value)
    {
        QSettings s(QSettings::IniFormat, QSettings::SystemScope, "Zel", "Vesk");
        s.setValue(name, value);
    }
    void serve(const QString& name, const QByteArray& content)
    {
        // The same path as in UpdateBaseUrl, set by init(); the two must change together.
        const QString path = QDir(m_peer->root()).filePath("files/vesk/program/v11/" + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Serves an installer and its detached signature by the test key.
    void serveSigned(const QString& name, const QByteArray& content, bool goodSignature = true)
    {
        // The file must be on disk before the signing below, since openssl reads it from there.
        serve(name, content);
        const QString dir = QDir(m_peer->root()).filePath("files/vesk/program/v11/");
        const QString signedFile = goodSignature ? dir + name : m_keys.filePath("other");
        // A bad signature is a well-formed one by the right key, but over other content. So the
        // test fails an installer on its bytes, not on an unreadable signature. The block closes
        // the file, and so flushes it, before openssl opens it.
        if (!goodSignature) {
            QFile o(signedFile);
            o.open(QIODevice::WriteOnly);
            o.write("something else");
        }
        QCOMPARE(QProcess::execute("openssl", {"pkeyutl", "-sign", "-rawin", "-inkey", m_keys.filePath("key.pem"),
                                               "-in", signedFile, "-out", dir + name + ".sig"}),
                 0);
    }
    // The hooks keep references to memo and opened, so both lists must outlive the returned
    // object. confirm is copied.
    UpgradeHooks hooks(QStringList& memo, QStringList& opened, bool confirm = true)
    {
        UpgradeHooks h;
        h.memo = [&memo](const QString& l) { memo << l; };
        h.confirm = [confirm] { return confirm; };
        // Records the path instead of launching anything; true tells RunUpgrade that the installer
        // was started.
        h.open = [&opened](const QString& p) {
            opened << p;
            return true;
        };
        return h;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Must come before any QSettings object is used, so that neither the tests nor the program
        // code touch the real settings of the machine.
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, m_settings.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        QVERIFY2(!test::HttpsPeer::certificates().isEmpty(), "VESK_TEST_CERTS names the test certificates");
        // Ed25519 signs the whole message without a separate digest, which is why serveSigned()
        // passes -rawin.
        QCOMPARE(QProcess::execute("openssl", {"genpkey", "-algorithm", "ed25519", "-out", m_keys.filePath("key.pem")}),
                 0);
        QCOMPARE(QProcess::execute("openssl", {"pkey", "-in", m_keys.filePath("key.pem"), "-pubout", "-out",
                                               m_keys.filePath("pub.pem")}),
                 0);
    }
    void init()
    {
        m_peer = std::make_unique<test::HttpsPeer>();
        QVERIFY(m_peer->started());
        // All settings are written again for each test, because failuresGiveNoVersion() replaces
        // two of them.
        setInstallation("UpdateBaseUrl", m_peer->baseUrl() + "files/vesk/program/v11/");
        setInstallation("UpdateCAFile", QDir(test::HttpsPeer::certificates()).filePath("rootca.crt"));
        setInstallation("BugTrackerCAFile", QDir(test::HttpsPeer::certificates()).filePath("rootca.crt"));
        setInstallation("UpdatePublicKeyFile", m_keys.filePath("pub.pem"));
        m_dm = std::make_unique<TDM>();
        DM = m_dm.get();
        // Lower than the 11.002.1 the tests serve, so that version counts as an update; a reply
        // with this very version does not.
        m_dm->ProgramVersion = "11.001.22k";
        // The blank and the parentheses check that the value is encoded in the query string.
        m_dm->ServerVersion = "15.4 (Debian)";
    }
    void cleanup()
    {
        m_dm.reset();
        m_peer.reset();
    }

    void latestVersionIsAskedAndParsed()
    {
        // Only the first line counts, trimmed at both ends. The tab inside it stays, as it
        // separates the version from the file name.
        serve("latest", "  11.002.1\tVesk setup 11.002.1.bin \r\nsecond line\n");
        QCOMPARE(CheckLatestVersion(), QString("11.002.1\tVesk setup 11.002.1.bin"));
        const auto req = m_peer->requests();
        QCOMPARE(req.size(), 1);
        // The recorded path still carries the query string, so it is split as a URL.
        const QUrl sent(req[0]["path"].toString());
        QCOMPARE(sent.path(), QString("/files/vesk/program/v11/latest"));
        const QUrlQuery q(sent);
        QCOMPARE(q.queryItems(QUrl::FullyDecoded).value(0).first, QString("pgver"));
        QCOMPARE(q.queryItemValue("pgver", QUrl::FullyDecoded), QString("15.4 (Debian)")); // encoded, arrives whole
        QCOMPARE(q.queryItemValue("currver"), QString("11.001.22k"));
        QVERIFY(!q.queryItemValue("WinVer").isEmpty());
        QVERIFY(!q.queryItemValue("WinVer", QUrl::FullyDecoded).contains(' '));
    }

    void failuresGiveNoVersion()
    {
        test::RecordingPrompter prompts;
        QCOMPARE(CheckLatestVersion(), QString()); // nothing served: 404
        QCOMPARE(prompts.messages, QStringList{"Recherche de mise à jour... / 404 File not found"});
        setInstallation("UpdateBaseUrl", "https://localhost:1/files/"); // nobody listens
        QCOMPARE(CheckLatestVersion(), QString());
        QCOMPARE(prompts.messages.size(), 1); // no toast for a transport failure
        setInstallation("UpdateCAFile", "");  // the system's anchors do not know the test CA
        setInstallation("UpdateBaseUrl", m_peer->baseUrl() + "files/vesk/program/v11/");
        // The version is really there this time, so the empty result comes from the refused
        // certificate and not from a 404.
        serve("latest", "11.002.1\tx.bin");
        QCOMPARE(CheckLatestVersion(), QString());
    }

    void upgradeDownloadsChecksAndStarts()
    {
        test::RecordingPrompter prompts;
        // The blank in the name must be escaped in the request, as %20, yet kept in the name of
        // the saved file.
        serve("latest", "11.002.1\tVesk setup.bin");
        serveSigned("Vesk setup.bin", QByteArray(5000, 'x'));
        QStringList memo, opened;
        QCOMPARE(RunUpgrade(hooks(memo, opened)), UpgradeResult::Started);
        QCOMPARE(memo, (QStringList{"Recherche de nouvelle version...", "Téléchargement de la nouvelle version...",
                                    "5000 octet(s) reçu(s)"}));
        QCOMPARE(opened, QStringList{QDir::temp().filePath("Vesk setup.bin")});
        // Request 0 asked for "latest"; request 1 is the installer.
        QVERIFY(m_peer->requests()[1]["path"].toString().endsWith("/Vesk%20setup.bin"));
        // The download lands in the system's temporary folder, which no fixture empties.
        QFile::remove(opened[0]);
    }

    void upgradeRefusesWhatItCannotTrust_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("goodSignature");
        // The enum travels as an int, so it needs no registration as a meta type.
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("savedAs");
        QTest::newRow("bad signature") << "11.002.1\tsetup.bin" << false << int(UpgradeResult::CheckFailed)
                                       << "setup.bin";
        QTest::newRow("same version") << "11.001.22k\tsetup.bin" << true << int(UpgradeResult::AlreadyLatest) << "";
        // Without a tab there is no file name, so nothing can be downloaded.
        QTest::newRow("no file name") << "11.002.1" << true << int(UpgradeResult::DownloadFailed) << "";
        // Only the last part of the name is used: the file is saved as setup.bin directly in the
        // temporary folder. Declined shows that the signature check was passed and the user was
        // asked.
        QTest::newRow("path in the name")
            << "11.002.1\t../../tmp/x/setup.bin" << true << int(UpgradeResult::Declined) << "setup.bin";
    }
    void upgradeRefusesWhatItCannotTrust()
    {
        QFETCH(QString, reply);
        QFETCH(bool, goodSignature);
        QFETCH(int, result);
        QFETCH(QString, savedAs);
        test::RecordingPrompter prompts;
        serve("latest", reply.toUtf8());
        // A file is served for each row, so a refusal comes from the reply or the signature and
        // not from a missing installer.
        serveSigned("setup.bin", "installer", goodSignature);
        QStringList memo, opened;
        // The confirm hook answers no, so even a valid installer is not opened.
        QCOMPARE(int(RunUpgrade(hooks(memo, opened, false))), result);
        QVERIFY(opened.isEmpty());
        if (result == int(UpgradeResult::CheckFailed)) {
            QVERIFY(memo.last().startsWith("Le fichier téléchargé n'est pas signé"));
            QVERIFY(!QFile::exists(QDir::temp().filePath(savedAs))); // deleted, never offered
        }
        if (result == int(UpgradeResult::AlreadyLatest))
            QCOMPARE(memo.last(), QString("Vous utilisez déjà la version la plus récente"));
        if (result == int(UpgradeResult::DownloadFailed)) {
            QCOMPARE(prompts.messages.size(), 1);
            QCOMPARE(m_peer->requests().size(), 1); // stopped before any download
        }
        // Declining leaves the checked file in the temporary folder, so the test removes it.
        if (result == int(UpgradeResult::Declined)) {
            QVERIFY(QFile::exists(QDir::temp().filePath(savedAs)));
            QFile::remove(QDir::temp().filePath(savedAs));
        }
    }

    void issueBody()
    {
        // a control character is escaped too: the tracker reads the body as JSON
        QCOMPARE(EscapeJsonText("a\\b\"c\r\nd\te\x01"), QString("a\\\\b\\\"c\\r\\nd\\te\\u0001"));
        // 100 bytes give 136 Base64 characters: one full line of 76 and a second of 60.
        const QByteArray bytes(100, '\xAB');
        const QString b64 = EncodeBase64(bytes);
        QCOMPARE(b64.section("\r\n", 0, 0).size(), 76);
        // QByteArray::fromBase64 skips the line breaks, so the wrapped text can be decoded as it
        // is.
        QCOMPARE(QByteArray::fromBase64(b64.toLatin1()), bytes);

        QTemporaryDir dir;
        // Backslashes in the name show that it is escaped in the JSON like the other texts.
        const QString attached = dir.filePath("log\\with\\backslashes.txt");
        QFile f(attached);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // The flag true becomes view_state 50 below; the window in issuePosted(), where it is not
        // set, sends 10.
        IssueFields fields{"Sujet \"cité\" \\ fin", "ligne\r\n", 60, 40, true, attached};
        const QByteArray body = BuildIssueBody(fields, "Vesk 11");
        const QJsonObject o = QJsonDocument::fromJson(body).object();
        QCOMPARE(o.keys().size(), 8);
        // Compared as bytes, because a QJsonObject sorts its keys and would hide a change in their
        // order.
        QVERIFY(body.startsWith("{\"summary\":\"Sujet \\\"cité\\\" \\\\ fin\",\"description\":\"ligne\\r\\n\","
                                "\"category\":{\"name\":\"General\"},\"project\":{\"name\":\"Vesk 11\"},"
                                "\"severity\":{\"id\":60},\"priority\":{\"id\":40},\"view_state\":{\"id\":50}"));
        QCOMPARE(o["summary"].toString(), fields.subject);
        const QJsonObject file = o["files"].toArray()[0].toObject();
        QCOMPARE(file["name"].toString(), attached);
        QVERIFY(file["content"].toString().contains("\r\n"));
        // An attachment that can't be read leaves out the "files" key and the rest of the body is
        // still built.
        fields.attachment = dir.filePath("missing");
        QVERIFY(!QJsonDocument::fromJson(BuildIssueBody(fields, "Vesk 11")).object().contains("files"));
    }

    void issuePosted()
    {
        test::RecordingPrompter prompts;
        TFMantis w(nullptr, m_peer->baseUrl() + "api/rest/issues", "secret-token", "Vesk 11");
        // An empty subject is refused before any request is sent.
        w.BCreateClick();
        QCOMPARE(prompts.messages.value(0), QString("Le sujet ne peut pas être vide"));
        QVERIFY(m_peer->requests().isEmpty());

        w.ESujet->setText("Plantage");
        w.BCreateClick();
        QCOMPARE(prompts.messages.value(1), QString("Ticket créé, merci !"));
        // value(0) gives an empty object if nothing was posted, so the checks below fail instead
        // of reading past the end.
        const QJsonObject sent = m_peer->requests().value(0);
        QCOMPARE(sent["authorization"].toString(), QString("secret-token"));
        QCOMPARE(sent["content_type"].toString(), QString("application/json; charset=utf-8"));
        const QJsonObject issue = QJsonDocument::fromJson(sent["body"].toString().toUtf8()).object();
        // No description was typed, so the subject followed by a line break is sent in its place.
        QCOMPARE(issue["description"].toString(), QString("Plantage\r\n"));
        QCOMPARE(issue["view_state"].toObject()["id"].toInt(), 10);
        QVERIFY(w.BCreate->isEnabled());
    }

    void trackerFailureKeepsTheWindow()
    {
        test::RecordingPrompter prompts;
        TFMantis w(nullptr, m_peer->baseUrl() + "api/rest/issues/fail", "t", "Vesk 11");
        w.show();
        w.ESujet->setText("Sujet");
        w.BCreateClick();
        QCOMPARE(prompts.messages.value(0), QString("500 Tracker down"));
        // The window stays open with its text and an enabled button, so the user can send the
        // report again.
        QVERIFY(w.isVisible());
        QCOMPARE(w.ESujet->text(), QString("Sujet"));
        QVERIFY(w.BCreate->isEnabled());
    }

    void tokenIsNeverStoredInClear()
    {
        RegistryPrefix = "Software\\Zel\\Vesk";
        WriteUserConfigSecret("MantisToken", "very-secret-token");
        // Reading the token back shows that it was stored; otherwise the scans below would pass on
        // nothing.
        QCOMPARE(ReadUserConfigSecret("MantisToken"), QString("very-secret-token"));
        for (const QFileInfo& fi :
             QDir(m_settings.path()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
            QFile f(fi.filePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains("very-secret-token"), qPrintable(fi.filePath()));
        }
        // The listing above does not descend into folders, and QSettings puts its files in a
        // folder named after the organisation.
        for (const QFileInfo& fi : QDir(m_settings.path() + "/Zel").entryInfoList(QDir::Files)) {
            QFile f(fi.filePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains("very-secret-token"), qPrintable(fi.filePath()));
        }
    }
};

VESK_GUI_TEST_MAIN(TestUpdates)
#include "tst_updates.moc"
