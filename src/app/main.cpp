// The program block: splash window, data module (whose creation runs the
// start-up sequence), main window, message loop.
#include "shell/Main.h"
#include "app/Registration.h"
#include "platform/core/CommandLine.h"
#include "shell/Application.h"
#include "shell/DataModule.h"
#include "shell/MessageBoxPrompter.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"
#include "shell/zelInfo.h"

#include <QApplication>
#include <QPixmap>

using namespace vesk;

int main(int argc, char** argv)
{
    Application app(argc, argv);
    InstallMessageBoxPrompter();
    FollowInterfaceLanguageInQtTexts();
    QApplication::setOrganizationName(QStringLiteral("Zel"));
    QApplication::setApplicationName(QStringLiteral("Vesk"));
    RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");

    FInfo = new TFInfo;
    FInfo->setCopyright(QStringLiteral("© Zel — tous droits réservés"));
    FInfo->setGradientEndColor(QColor(250, 193, 81));
    FInfo->setLogo(QPixmap(QStringLiteral(":/LOGO")));
    FInfo->setProgramVersion(QStringLiteral(VESK_VERSION));
    FInfo->show();

    TDM dm;
    DM = &dm;
    dm.ProgramVersion = QStringLiteral(VESK_VERSION);
    dm.FullVersion = QStringLiteral(VESK_VERSION " build " VESK_BUILD);
    dm.BuildDate = QStringLiteral(VESK_BUILD_DATE);
    dm.reportStep = [](const QString& s) {
        if (FInfo)
            FInfo->report(s);
    };
    dm.reportProgress = [](int position, int maximum) {
        if (!FInfo)
            return;
        if (maximum <= 0)
            FInfo->hideProgress();
        else {
            FInfo->showProgress(maximum);
            FInfo->setProgress(position);
        }
    };
    dm.onDatabaseName = [](const QString& name) {
        if (FInfo)
            FInfo->setDatabaseName(name);
    };
    dm.reloadReferenceData = [&dm] { dm.ReloadReferenceFiles(); };
    // Read once: a password given with pwd= then leaves the arguments,
    // which every local user can read for as long as the program runs.
    const QStringList arguments = QApplication::arguments().mid(1);
    eraseArgumentValues(argc, argv, "pwd=");
    dm.DMCreate(arguments);

    // The subsystems make their windows known to the main window.
    RegisterAllSubsystems();
    TFMain main;
    delete FInfo;
    FInfo = nullptr;
    // A failed start ends the program when the main window is first shown.
    if (!main.FormShow())
        return dm.AbortStart ? 1 : 0;
    main.showInWorkArea();
    return QApplication::exec();
}
