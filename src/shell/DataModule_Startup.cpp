// The start-up sequence the data module runs when it is created.
#include "DataModule.h"

#include "FailureMessage.h"
#include "Prompter.h"
#include "Ravav32.h"
#include "Utils.h"
#include "Utils_Registry.h"

#include "platform/i18n/Translations.h"

#include <QDateTime>
#include <QDir>

namespace vesk {

namespace {
const char* const WorkCodeTypes[] = {
    "ICEcode", "ASCAPcode",  "BMIcode",   "BUMAcode",  "CMRRAcode", "CoCv",     "GEMAcode",  "internal",  "ISRC",
    "ISWC",    "JASRACcode", "PRScode",   "SABAMcode", "SGAEcode",  "SIAEcode", "SOCANcode", "SUISAcode", "TeostoNCB",
    "AKMcode", "IMROcode",   "CSDEMcode", "ACUMcode",  "AKMcode",   "AUMEcode", "FOXcode",   "SESACcode"};
} // namespace

void TDM::OpenWorkCodesTypes()
{
    if (vtWorkCodesTypes.fieldCount() == 0)
        vtWorkCodesTypes.addField(QStringLiteral("codetype"), db::FieldType::String, 10);
    vtWorkCodesTypes.close();
    vtWorkCodesTypes.open();
    for (const char* t : WorkCodeTypes)
        vtWorkCodesTypes.appendRow({QString::fromLatin1(t)});
    vtWorkCodesTypes.first();
}

void TDM::DMCreate(const QStringList& args)
{
    // 3. Interface language stored by the user, whose texts are read first.
    LoadInterfaceTexts();
    const QString language = ReadUserConfigString(QStringLiteral("language"));
    if (!language.isEmpty())
        i18n::Translations::instance().setLanguage(language);

    // 4. Command line.
    ReportStep(Msg_ReadingParameters.text());
    BackupName.clear();
    SSLMode = QStringLiteral("require");
    NoCRL = false;
    ReadCommandLine(args, QDateTime::currentDateTime());

    // 5, 6. Connection.
    ReportStep(Msg_ConnectingToServer.text());
    if (onDatabaseName)
        onDatabaseName(DBName);
    try {
        PrepareSSL();
        Connect();
    } catch (const std::exception& e) {
        ShowMessage(Err_ConnectionToPostgreSQLfailed.format({FailureText(e)}), MessageKind::Error);
        AbortStart = true;
        return;
    }
    ReportStep(QStringLiteral("Connexion établie"));

    try {
        // 7. Workstation id.
        DeriveWorkstationId();
        if (DeveloperWorkstation)
            AppendLogLine(ProgramFile(QStringLiteral("uniqueid-debug.txt")), WorkstationId);

        // 8. Session and owner role.
        if (!PrepareSession()) {
            AbortStart = true;
            return;
        }

        // 9. An empty database may be created.
        CreateEmptyDatabase();

        // 10-13. Schema, always ending on the user role.
        bool carryOn = true;
        try {
            qAlter.setSql(QStringLiteral("SELECT LastVersionDBUpdate FROM config"));
            qAlter.open();
            const bool noRow = qAlter.isEmpty();
            const QString stored = noRow ? QString() : qAlter.text(u"lastversiondbupdate");
            qAlter.close();
            // "x" marks a first upgrade that did not complete: it is done again.
            if (noRow || DeveloperWorkstation || stored == u"x" || IsNewer(ProgramVersion, stored))
                carryOn = RunUpgradeBlock();
            else
                RefreshMaterializedViews();
            if (carryOn)
                RunSQLScript(ProgramFile(QStringLiteral("decomptes-vesk.sql")), Msg_ReloadingStatementsScript.text());
        } catch (...) {
            SetUserRole();
            throw;
        }
        SetUserRole();
        if (!carryOn)
            return;

        // 14. Work-code types and the configuration row.
        OpenWorkCodesTypes();
        fCfg.setSql(QStringLiteral("SELECT * FROM config"));
        fCfg.setUpdateTable(QStringLiteral("config"));
        fCfg.open();
        if (UpgradeRan && !UpgradeFailed && !fCfg.isEmpty()) {
            fCfg.edit();
            fCfg.setValue(u"lastversiondbupdate", ProgramVersion);
            fCfg.post();
        }

        // 15. Database texts, languages, styles and the shared lookups.
        if (!qTranslations.isActive())
            qTranslations.open();
        LoadTranslations();
        LoadLanguages();
        OpenLookups();

        // 16. Distribution files received since the last start.
        ReportStep(Msg_RenamingFiles.text());
        RenameRepartFiles(ProgramFile(QStringLiteral("Répartitions")));
        RenameRepartFiles(ProgramFile(QStringLiteral("Repartitions")));

        // 18. Group list and rights-holder lookup.
        ReportStep(Msg_RefreshWorkGroupsList.text());
        RefreshViewListeGroupesOeuvres();
        ReportStep(Msg_RefreshActtorsList.text());
        RefreshLookupAD();
    } catch (const std::exception& e) {
        // A failure no step handles ends the start rather than leaving the
        // program over a half-prepared data module.
        ShowMessage(FailureMessage(e));
        AbortStart = true;
    }
}

} // namespace vesk
