/*
 * Shows the program and server versions, and fetches, checks and launches a newer installer. One
 * request to the update address returns a line of tab-separated fields, with the version in field
 * 1 and the installer's name in field 2; the dialog reads it to fill its label, and the upgrade
 * asks for it again. The upgrade then downloads the installer and its detached signature, and
 * opens the file only once the signature matches the installed public key and the user agrees.
 * Progress, consent and launch go through hooks, which the dialog supplies.
 */
#include "About.h"

#include "DataModule.h"
#include "Http.h"
#include "Prompter.h"
#include "Ravav32.h"
#include "Utils.h"
#include "WaitWindow.h"

#include "platform/i18n/ResourceString.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace vesk {

VESK_RESOURCESTRING(About, Msg_LookingForUpdate, "Recherche de mise à jour...");
VESK_RESOURCESTRING(About, Msg_UnknownLatestVersion, "Inconnue");
VESK_RESOURCESTRING(About, Msg_SearchingNewVersion, "Recherche de nouvelle version...");
VESK_RESOURCESTRING(About, str_UpdateInfoUnavailable, "Information de nouvelle version indisponible : %s");
VESK_RESOURCESTRING(About, Msg_DownloadingNewVersion, "Téléchargement de la nouvelle version...");
VESK_RESOURCESTRING(About, Msg_BytesReceived, "%d octet(s) reçu(s)");
VESK_RESOURCESTRING(About, Err_Http, "Erreur : %d %s");
VESK_RESOURCESTRING(About, str_AlreadyUsingLatestVersion, "Vous utilisez déjà la version la plus récente");
VESK_RESOURCESTRING(About, ask_DownloadComplete, "Téléchargement terminé. Mettre à jour ?");
VESK_RESOURCESTRING(About, Msg_InstallerNotVerified,
                    "Le fichier téléchargé n'est pas signé par l'éditeur : il a été supprimé.");

namespace {
// Names are appended to this text directly, so the setting must end with its separator. An empty
// setting turns the version check off.
QString baseUrl()
{
    return InstallationSetting(QStringLiteral("UpdateBaseUrl"));
}

// Used for all three requests: the version line, the installer and its signature.
HttpOptions updateOptions()
{
    HttpOptions o;
    o.caCertificates = InstallationCertificates(QStringLiteral("UpdateCAFile"));
    return o;
}

QString systemText()
{
    // Spaces are removed throughout: a product "Some OS 5" with kernel "5.1" gives "SomeOS55.1".
    return QString(QSysInfo::prettyProductName() + u' ' + QSysInfo::kernelVersion()).remove(u' ');
}
} // namespace

QString LatestVersionUrl()
{
    QUrl url(baseUrl() + QStringLiteral("latest"));
    QUrlQuery q;
    // Without a data module the request still goes out, with "0.000" for the server and an empty
    // program version.
    q.addQueryItem(QStringLiteral("pgver"), DM ? DM->ServerVersion : QStringLiteral("0.000"));
    q.addQueryItem(QStringLiteral("currver"), DM ? DM->ProgramVersion : QString());
    q.addQueryItem(QStringLiteral("WinVer"), systemText());
    url.setQuery(q);
    // Fully encoded because CheckLatestVersion parses the text again in strict mode, which rejects
    // characters left unencoded.
    return url.toString(QUrl::FullyEncoded);
}

// Returns the first line of the reply, or an empty text for each kind of failure; callers test
// only for emptiness.
QString CheckLatestVersion()
{
    if (baseUrl().isEmpty())
        return {};
    // The window has to be closed on each path, which is why the catch below swallows everything
    // and lets control reach CloseWaitWindow.
    QWidget* wait = ShowWaitWindow(Msg_LookingForUpdate.text(), 0);
    QString result;
    try {
        const HttpReply r = HttpGet(QUrl(LatestVersionUrl(), QUrl::StrictMode), updateOptions());
        if (r.ok) {
            const QString text = QString::fromUtf8(r.body);
            QString first = text.section(u'\n', 0, 0);
            // Spaces and control characters are stripped from both ends, such as the carriage
            // return of a line ended in the Windows way. Tabs count as spaces here, so an empty
            // field at either end disappears with its separator.
            while (!first.isEmpty() && (first.front().isSpace() || first.front().category() == QChar::Other_Control))
                first.remove(0, 1);
            while (!first.isEmpty() && (first.back().isSpace() || first.back().category() == QChar::Other_Control))
                first.chop(1);
            result = first;
        } else if (r.httpError) {
            // Only an answer with an HTTP error status is shown; other failures just give the
            // empty result.
            Prompter::current().notify(Msg_LookingForUpdate.text(), QString::number(r.status) + u' ' + r.reason);
        }
    } catch (...) {
        result.clear();
    }
    CloseWaitWindow(wait);
    return result;
}

// True only when the signature covers the whole file under the given key. An empty signature, an
// empty or unreadable key and a file that cannot be opened all give false.
bool VerifyInstaller(const QString& installerPath, const QByteArray& signature, const QByteArray& publicKeyPem)
{
    QFile f(installerPath);
    if (signature.isEmpty() || publicKeyPem.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    // Read whole because the one-call verification below needs all the data at once, the only form
    // OpenSSL offers for Ed25519 and Ed448.
    const QByteArray data = f.readAll();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())),
                                                  &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                            &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    const int type = EVP_PKEY_base_id(key.get());
    // Ed25519 and Ed448 hash internally, and OpenSSL refuses a digest for them; other key types
    // are verified with SHA-256.
    const EVP_MD* md = (type == EVP_PKEY_ED25519 || type == EVP_PKEY_ED448) ? nullptr : EVP_sha256();
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key.get()) != 1)
        return false;
    // The result is 1 for a match, 0 for a mismatch and possibly negative for an error, so it must
    // be compared with 1 and not taken as a boolean.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()),
                            size_t(data.size()))
           == 1;
}

// Goes from one step to the next only on success. A failed download or check removes the file;
// after a refusal or a failed launch it stays in the temporary folder.
UpgradeResult RunUpgrade(const UpgradeHooks& hooks)
{
    hooks.memo(Msg_SearchingNewVersion.text());
    const QString reply = CheckLatestVersion();
    // Also the case when no update address is configured.
    if (reply.isEmpty()) {
        ShowMessage(str_UpdateInfoUnavailable.format({baseUrl() + QStringLiteral("latest")}), MessageKind::Error);
        return UpgradeResult::NoInformation;
    }
    const QString version = GetField(reply, 1, u'\t');
    // A test for equality, not for order: any version other than the running one is offered, an
    // older one included.
    if (version == (DM ? DM->ProgramVersion : QString())) {
        hooks.memo(str_AlreadyUsingLatestVersion.text());
        return UpgradeResult::AlreadyLatest;
    }
    // Only the file's own name is taken from the reply: nothing it says can
    // put the file outside the temporary folder.
    const QString fileName = QFileInfo(QString(GetField(reply, 2, u'\t')).replace(u'\\', u'/')).fileName();
    // For example "..\x\setup.exe" becomes "../x/setup.exe" and then "setup.exe"; a name ending in
    // a slash gives an empty text.
    const QString target = QDir::temp().filePath(fileName);
    QFile out(target);
    // The empty name is tested first, since the target would then be the temporary folder itself.
    // An earlier download of the same name is overwritten.
    if (fileName.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowMessage(QStringLiteral("%1 : %2").arg(target, fileName.isEmpty() ? QStringLiteral("nom de fichier vide")
                                                                             : out.errorString()),
                    MessageKind::Error);
        return UpgradeResult::DownloadFailed;
    }
    hooks.memo(Msg_DownloadingNewVersion.text());
    // Built from the reduced name, so the download stays under the configured address; spaces are
    // the only characters encoded here.
    const QString address = baseUrl() + QString(fileName).replace(u' ', QStringLiteral("%20"));
    const HttpReply r = HttpGet(QUrl(address), updateOptions(), &out);
    // Closed before the size is read and the signature checked, so that buffered data is on disk.
    out.close();
    if (!r.ok) {
        if (r.httpError)
            hooks.memo(Err_Http.format({QString::number(r.status), r.reason}));
        else
            ShowMessage(r.reason, MessageKind::Error);
        // A broken transfer may have left part of the installer.
        QFile::remove(target);
        return UpgradeResult::DownloadFailed;
    }
    hooks.memo(Msg_BytesReceived.format({QString::number(QFileInfo(target).size())}));

    const HttpReply sig = HttpGet(QUrl(address + QStringLiteral(".sig")), updateOptions());
    // Stays empty when the key file cannot be opened; VerifyInstaller then refuses, so a missing
    // key ends in CheckFailed.
    QByteArray key;
    if (QFile k(InstallationSetting(QStringLiteral("UpdatePublicKeyFile"))); k.open(QIODevice::ReadOnly))
        key = k.readAll();
    if (!sig.ok || !VerifyInstaller(target, sig.body, key)) {
        hooks.memo(Msg_InstallerNotVerified.text());
        QFile::remove(target);
        return UpgradeResult::CheckFailed;
    }
    if (!hooks.confirm())
        return UpgradeResult::Declined;
    if (!hooks.open(target))
        return UpgradeResult::NotStarted;
    // Only asks the event loop to end; the caller still receives Started and finishes its own
    // work.
    QCoreApplication::quit();
    return UpgradeResult::Started;
}

TFAbout::TFAbout(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("A propos..."));
    auto* root = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("<b>Vesk</b>"), this);
    root->addWidget(title);
    auto* versions = new QFormLayout;
    LCurrentVersion = new QLabel(this);
    LReleaseDate = new QLabel(this);
    auto* versionLine = new QHBoxLayout;
    versionLine->addWidget(LCurrentVersion);
    versionLine->addWidget(new QLabel(QStringLiteral("du"), this));
    versionLine->addWidget(LReleaseDate);
    versionLine->addStretch();
    versions->addRow(QStringLiteral("Version"), versionLine);
    LLatest = new QLabel(this);
    BUpgrade = new QPushButton(QStringLiteral("Mettre à jour"), this);
    auto* latestLine = new QHBoxLayout;
    latestLine->addWidget(LLatest);
    latestLine->addWidget(BUpgrade);
    latestLine->addStretch();
    versions->addRow(QStringLiteral("Dernière version disponible"), latestLine);
    root->addLayout(versions);
    MInfo = new QPlainTextEdit(this);
    MInfo->setReadOnly(true);
    root->addWidget(MInfo);
    auto* pg = new QGroupBox(QStringLiteral("PostgreSQL"), this);
    auto* pgForm = new QFormLayout(pg);
    LPgVersion = new QLabel(pg);
    LPgServer = new QLabel(pg);
    LPgDb = new QLabel(pg);
    pgForm->addRow(QStringLiteral("Serveur"), LPgVersion);
    pgForm->addRow(QStringLiteral("Adresse"), LPgServer);
    pgForm->addRow(QStringLiteral("Base de données"), LPgDb);
    root->addWidget(pg);

    LCurrentVersion->setText(DM ? DM->FullVersion : QString());
    // The request is made while the dialog is being built, so the window appears only after the
    // answer or the failure.
    const QString latest = GetField(CheckLatestVersion(), 1, u'\t');
    LLatest->setText(latest.isEmpty() ? Msg_UnknownLatestVersion.text() : latest);
    // Shown for any known version, even the current one; RunUpgrade makes that comparison.
    BUpgrade->setVisible(!latest.isEmpty());
    LReleaseDate->setText(FormatCompactDate(DM ? DM->BuildDate : QString()));
    if (DM) {
        LPgVersion->setText(DM->PgConnection1.serverVersion());
        LPgServer->setText(DM->PgConnection1.params().host);
        LPgDb->setText(DM->DBName);
    }
    connect(BUpgrade, &QPushButton::clicked, this, &TFAbout::BUpgradeClick);
}

void TFAbout::BUpgradeClick()
{
    // The upgrade opens windows that process events, during which a second click could start
    // another one.
    BUpgrade->setEnabled(false);
    UpgradeHooks hooks;
    hooks.memo = [this](const QString& line) { MInfo->appendPlainText(line); };
    // Closing the question or any answer other than Yes counts as a refusal.
    hooks.confirm = [] { return Ask(ask_DownloadComplete.text(), {Answer::Yes, Answer::Cancel}) == Answer::Yes; };
    hooks.open = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    try {
        // The other failures have already been reported by RunUpgrade, through the memo or a
        // message.
        if (RunUpgrade(hooks) == UpgradeResult::NotStarted)
            ShowMessage(QStringLiteral("Le programme d'installation n'a pas pu être lancé."), MessageKind::Error);
    } catch (...) {
        BUpgrade->setEnabled(true);
        throw;
    }
    BUpgrade->setEnabled(true);
}

} // namespace vesk
