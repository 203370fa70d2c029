#pragma once
// The central data module: the program's one connection, its scratch
// queries, and the helpers through which one-off statements run and report
// their failures with the statement's text.

#include "DataModule_Services.h"
#include "platform/core/Failure.h"
#include "platform/db/Connection.h"

#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/i18n/ResourceString.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace vesk {

// Start-up steps and messages of the data module.
VESK_DECLARE_RESOURCESTRING(Msg_ReadingParameters);
VESK_DECLARE_RESOURCESTRING(Msg_ConnectingToServer);
VESK_DECLARE_RESOURCESTRING(Msg_DefiningFunctionsCommon);
VESK_DECLARE_RESOURCESTRING(Msg_DefiningFunctions1);
VESK_DECLARE_RESOURCESTRING(Msg_AuditTrail);
VESK_DECLARE_RESOURCESTRING(Msg_UpgradingDB);
VESK_DECLARE_RESOURCESTRING(Msg_DefiningFunctions2);
VESK_DECLARE_RESOURCESTRING(Msg_ReloadingStatementsScript);
VESK_DECLARE_RESOURCESTRING(Msg_RenamingFiles);
VESK_DECLARE_RESOURCESTRING(Msg_RefreshWorkGroupsList);
VESK_DECLARE_RESOURCESTRING(Msg_RefreshActtorsList);
VESK_DECLARE_RESOURCESTRING(Err_ConnectionToPostgreSQLfailed);
VESK_DECLARE_RESOURCESTRING(Msg_LoadingTerritories);
VESK_DECLARE_RESOURCESTRING(Msg_LoadingPROs);
VESK_DECLARE_RESOURCESTRING(Msg_LoadingProducersAndBrands);
VESK_DECLARE_RESOURCESTRING(Err_ProblemReadingFile);
// The fixed entries of the group lists.
VESK_DECLARE_RESOURCESTRING(text_listegroupes_AllGroups);
VESK_DECLARE_RESOURCESTRING(text_listegroupes_last10);
VESK_DECLARE_RESOURCESTRING(text_listegroupes_notag);

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    db::Connection PgConnection1;
    // Scratch queries: every helper below replaces the statement of qAlter,
    // so rows read from it after OpenRequeteP must be read before the next call.
    db::Query qAlter;
    db::Query q;
    db::Query q2;
    // The translation table, opened on first use.
    db::Query qTranslations;

    // Connection parameters, from the command line (defaults below). The
    // password, when no pwd= is given, comes from libpq's own sources
    // (PGPASSWORD, the password file): the program holds none.
    QString DBServer = QStringLiteral("localhost");
    QString DBName = QStringLiteral("vesk");
    QString DBUser = QStringLiteral("postgres");
    QString DBOwner = QStringLiteral("postgres");
    QString DBPassword;
    QString DBSchema = QStringLiteral("public");
    QString SSLPrefix;
    QString RootCAFile = QStringLiteral("rootca.crt");
    QString ServerVersion = QStringLiteral("0.000");
    QString WorkstationId = QStringLiteral("NotUniqueYet");
    QString BackupName;
    QString SSLMode = QStringLiteral("require");
    bool NoCRL = false;
    bool SilentReconnect = false;
    bool DeveloperWorkstation = false;
    bool AbortStart = false;
    QString ProgramVersion;
    QString FullVersion;
    QString BuildDate;     // yyyymmdd
    QString ProgramFolder; // where the scripts and reference files are
    QString CurrentFolder; // with a trailing separator

    // Reports a start-up step (the splash window sets it while it exists).
    std::function<void(const QString&)> reportStep;
    void ReportStep(const QString& text);
    // Shows the database name on the splash (set by the program block).
    std::function<void(const QString&)> onDatabaseName;
    // Reloads the reference files after an upgrade (set by the start-up).
    std::function<void()> reloadReferenceData;
    // Moves the splash's progress bar; a maximum of 0 hides it.
    std::function<void(int position, int maximum)> reportProgress;

    // Reference files of the program folder.
    void LoadTerritories(const QString& fileName);
    void LoadSprd();
    void LoadTranslations();
    void LoadLanguages();
    void SaveTranslations(const QString& fileName);
    void SaveLanguages(const QString& fileName);
    void RemplisProdMarques(const QString& fileName);
    void RenameRepartFiles(const QString& folder);
    // The interface texts of the languages other than French, from the
    // files "texts-<code>.txt" of the program folder; the start reads them
    // before it applies the stored language.
    void LoadInterfaceTexts();
    // The territories and societies files of the program folder, as an
    // upgrade reloads them; a failure of either is shown.
    void ReloadReferenceFiles();

    // The start-up sequence: language, command line, connection, session,
    // schema, reference data. A failure that ends the start sets AbortStart.
    void DMCreate(const QStringList& args);
    // The configuration row, open for all windows after the start.
    db::Query fCfg;
    // The work-code types offered by the code pickers.
    db::MemTable vtWorkCodesTypes;
    void OpenWorkCodesTypes();
    // Shared lookups, opened at start and kept open.
    db::Query qLuTerritoires, qTypesOfRights, qTypesContrats, qRoles, qPeriodes, qThirdParty, qSPRD, qClients,
        qSocietes, qCountryGroups, qLists, qLanguages, qluAdRoy, qListeGroupesOeuvres;
    // Opens every shared lookup, in the start-up's order.
    void OpenLookups();
    // The language switch of the lookups: French names for "fr", English
    // ones for any other language. Runs on every switch of the interface
    // language once the lookups are open.
    void plsController1LanguageChanged(const QString& language);
    void RefreshViewListeGroupesOeuvres();
    void RefreshLookupAD();
    // Creates a dynamic group under a name no other group has; fills it on
    // the server; returns the name it got.
    QString CreerGroupeDynamique(const QString& name, int groupType, const QString& condition, int& id);
    // A group of the given works, in one transaction; its id, or -1 after a
    // failure (shown).
    int CreateGroupFromSelection(const QList<int>& idoeus, const QString& name, bool temporary);
    // Gives their names to SACEM sections that received one in distributions.
    void FindRubriques();
    // One style per row of table styles, found by its tag (idstyle).
    QList<CellStyle> UserStyles;
    void LoadUserStyles();

    // The royalty-import filters of the program folder and of the user's
    // folder (whose files replace those of the same name), sorted by name.
    db::MemTable vtFiltres;
    void RefreshRightsFiltersList();

    // Schema work, as the owner role.
    QString ProgramFile(const QString& name) const;
    // Runs a script of the program folder; reports its failure, never raises.
    // False when the file is missing or a statement failed.
    bool RunSQLScript(const QString& path, const QString& caption);
    // Offers to create the tables of an empty database from the archive.
    void CreateEmptyDatabase();
    // The upgrade block; false when the start must end (AbortStart set).
    bool RunUpgradeBlock();
    bool UpgradeRan = false;
    bool UpgradeFailed = false;
    void RefreshMaterializedViews();
    // Reruns the scripts of the server functions and the statements script.
    void ReloadCode();
    // Realigns every serial sequence with its table's highest key.
    void fixsequences();

    // Reads the switches of the command line (the program's name excluded);
    // `now` is the start time that replaces %DATE% in backup=.
    void ReadCommandLine(const QStringList& args, const QDateTime& now);
    // The three stages that prepare SSL from the certificate files, with
    // their messages; fills the connection's SSL parameters.
    void PrepareSSL();
    // Whether the client certificate and its key load with this password.
    bool LoadClientCertificate(const QString& password);
    // Sets the connection's parameters from the globals and connects; raises.
    void Connect();
    // Cuts DBUser before its first at-sign and derives WorkstationId.
    void DeriveWorkstationId();
    // Server version, session variables, owner role. False (message shown)
    // when the owner role is refused.
    bool PrepareSession();
    // SET ROLE to the owner; false (message shown) when refused.
    bool SetOwnerRole();
    // Back to the user role; raises through ExecRequete.
    void SetUserRole();
    // Sets myvars.owner and myvars.schema for the whole session; raises.
    void SetSessionVariables();
    // A private copy of the connection for a background task: connected
    // silently, with the same session variables. Raises when it cannot connect.
    std::unique_ptr<db::Connection> PrivateConnection();

    // The total size of the system disk as 16 upper-case hex digits.
    static QString ComputeWorkstationId();
    static QString ComputeWorkstationId(qint64 totalBytes);

    QString certificatePath(const QString& name) const;

    // Runs a statement; a failure is shown with the statement and raised again.
    void ExecRequete(const QString& sql);
    // Runs a statement with one parameter; a failure is shown, not raised.
    void ExecRequete1(const QString& sql, const QString& paramName, const QVariant& value);
    // Runs a statement with parallel lists of parameter names and values; a
    // failure is shown by its kind, and only unexpected failures are raised.
    void ExecRequeteP(const QString& sql, const QStringList& paramNames, const QVariantList& paramValues);
    // Opens qAlter on a query; a failure is shown, not raised.
    void OpenRequeteP(const QString& sql, const QStringList& paramNames, const QVariantList& paramValues);
    // The first column of the first row; a null QVariant holding nullptr
    // when there is no row; an invalid QVariant after a failure (shown).
    QVariant GetValueP(const QString& sql, const QStringList& paramNames, const QVariantList& paramValues);
    // Whether a base table of that name exists in DBSchema, ignoring case.
    bool TableExists(const QString& name);

    // Loads the statement into the query and binds the parameters by the
    // kind of each value. Raises on a count mismatch or a value it cannot send.
    static void doPrepareRequeteP(db::Query& query, const QString& sql, const QStringList& paramNames,
                                  const QVariantList& paramValues);

private:
    void PgConnection1AfterConnect();
    void PgConnection1ConnectionLost(int cause);
    void execRaising(const QString& sql, const QString& paramName, const QVariant& value);
    // Puts the role back on a new session (the connection puts back its
    // session settings itself).
    void RestoreSession(db::Connection& c);
    QString m_sslRootCert, m_sslCert, m_sslKey, m_sslPassword, m_sslMode;
    QString m_sessionRole; // empty until a role is switched to
    bool m_lookupsOpen = false;
};

// Shows the password prompt; the typed text, or empty when cancelled.
QString AskPassword(const QString& caption, const QString& prompt);

// The one data module of the running program (set by whoever creates it).
extern TDM* DM;

} // namespace vesk
