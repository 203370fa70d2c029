#pragma once
// The About window and the update check: which version the update service
// publishes, and the download, check and start of its installer.

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vesk {

// Asks the update service for its latest version: the reply's first line
// ("version<TAB>installer file name"), empty when it cannot be asked.
QString CheckLatestVersion();
// The address the check asks ("latest" under the update base address, with
// the server, program and system versions as query values).
QString LatestVersionUrl();

// Whether the installer file carries a valid signature (the detached
// signature bytes) by the update signing key (a PEM public key).
bool VerifyInstaller(const QString& installerPath, const QByteArray& signature, const QByteArray& publicKeyPem);

// The button's work, apart from the window: each progress line goes to
// `memo`; `confirm` asks before the installer starts; `open` starts it and
// says whether the system accepted.
struct UpgradeHooks {
    std::function<void(const QString&)> memo;
    std::function<bool()> confirm;
    std::function<bool(const QString& path)> open;
};
enum class UpgradeResult { NoInformation, AlreadyLatest, DownloadFailed, CheckFailed, Declined, Started, NotStarted };
UpgradeResult RunUpgrade(const UpgradeHooks& hooks);

class TFAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFAbout(QWidget* parent = nullptr);

    QLabel* LCurrentVersion;
    QLabel* LReleaseDate;
    QLabel* LLatest;
    QPushButton* BUpgrade;
    QPlainTextEdit* MInfo;
    QLabel* LPgVersion;
    QLabel* LPgServer;
    QLabel* LPgDb;

    void BUpgradeClick();
};

} // namespace vesk
