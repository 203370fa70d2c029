// Creation of an empty database, the scripts that upgrade the schema, and
// the maintenance of the server code.
#include "DataModule.h"
#include "platform/i18n/ResourceString.h"

#include "FailureMessage.h"
#include "Prompter.h"
#include "Utils.h"
#include "WaitWindow.h"

#include "platform/db/ScriptRunner.h"
#include "platform/db/SqlText.h"
#include "platform/spreadsheet/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace vesk {

namespace {
VESK_RESOURCESTRING(DataModule, Err_ErrorReadingFile, "Erreur à la lecture de %s\r\n%s");
// Kept for the key table; shown by no window yet.
VESK_RESOURCESTRING(DataModule, Msg_ReloadingActorsNames, "Rechargement des noms des ayants droit...");
VESK_RESOURCESTRING(DataModule, Msg_UpdatingTable, "Mise à jour de la table %s...");
} // namespace

namespace {
// Tables that RunUpgradeBlock() leaves out when it switches auditing on for public tables. Names
// are compared exactly, so they are written here as pg_tables gives them.
const QStringList NotAudited = {QStringLiteral("zquoteparts"),  QStringLiteral("zdroits"),
                                QStringLiteral("repartdg"),     QStringLiteral("repartphono"),
                                QStringLiteral("codesmarques"), QStringLiteral("codesproducteurs"),
                                QStringLiteral("sprd"),         QStringLiteral("stmt_computation")};

} // namespace

// The callback is optional; without one the step is simply not shown.
void TDM::ReportStep(const QString& text)
{
    if (reportStep)
        reportStep(text);
}

// Only builds the path and does not check that the file exists. RunSQLScript() makes that test
// itself.
QString TDM::ProgramFile(const QString& name) const
{
    return QDir(ProgramFolder).filePath(name);
}

// Runs one script file and shows any failure itself. A missing file or an SQL error comes back as
// false rather than as an exception, so callers can run several scripts in a row and decide what a
// failure means.
bool TDM::RunSQLScript(const QString& path, const QString& caption)
{
    ReportStep(caption);
    if (!QFile::exists(path)) {
        ShowMessage(QStringLiteral("Fichier introuvable : %1").arg(path), MessageKind::Error);
        return false;
    }
    try {
        db::ScriptRunner runner(PgConnection1);
        runner.runFile(path);
        return true;
    } catch (const std::exception& e) {
        // Only database errors carry a statement; for those, the failing SQL is added under the
        // error text.
        const auto* d = dynamic_cast<const db::Error*>(&e);
        ShowMessage(Err_ErrorReadingFile.format(
                        {path, FailureText(e) + (d ? QStringLiteral("\r\n") + d->statement() : QString())}),
                    MessageKind::Error);
        return false;
    }
}

// Offers to fill a database that has neither of two core tables, using the dump in veskempty.zip.
// One of them being present is enough to leave the database untouched, as does any answer but Yes.
void TDM::CreateEmptyDatabase()
{
    if (TableExists(QStringLiteral("oeu")) || TableExists(QStringLiteral("codesoeuvres")))
        return;
    if (Ask(QStringLiteral("Votre base de données semble vide, voulez-vous créer une base vierge ?"),
            {Answer::Yes, Answer::No}, MessageKind::Confirmation)
        != Answer::Yes)
        return;

    // The program folder is not writable on every system: the dump is read
    // straight from the archive rather than extracted beside the program.
    const QString archive = ProgramFile(QStringLiteral("veskempty.zip"));
    QByteArray dump;
    try {
        dump = spreadsheet::ZipArchive(archive).read(QStringLiteral("vesk11.sql"));
    } catch (const std::exception& e) {
        ShowMessage(Err_ErrorReadingFile.format({archive, FailureText(e)}), MessageKind::Error);
        return;
    }

    // The dump names its own owner, which need not exist on this server. With DBOwner set to vesk,
    // a line such as ALTER TABLE x OWNER TO someone; is rewritten to end in the quoted name of
    // vesk. The name is quoted because an identifier cannot be passed as a parameter.
    static const QRegularExpression ownership(QStringLiteral("^(Alter .* owner to) (.*)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList lines = QString::fromUtf8(dump).split(u'\n');
    const QString owner = db::quoteIdentifier(DBOwner);
    for (QString& line : lines) {
        // The CR goes before the match, so lines that are not rewritten also reach the runner with
        // plain LF endings.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QRegularExpressionMatch m = ownership.match(line);
        if (m.hasMatch())
            line = m.captured(1) + u' ' + owner + u';';
    }

    QWidget* wait = ShowWaitWindow(QStringLiteral("Création de la base vierge"), 100);
    try {
        db::ScriptRunner runner(PgConnection1);
        runner.onProgress = [wait](int percent) { SetWaitProgress(wait, percent); };
        runner.onError = [](const db::Error& e, const db::ScriptStatement& st) {
            ShowMessage(FailureMessage(e, st.sql));
            return true;
        };
        runner.run(lines.join(u'\n'));
    } catch (...) {
        // Closes the wait window on the error path too; the exception then goes on to the caller,
        // and the settings row below is not written.
        CloseWaitWindow(wait);
        throw;
    }
    CloseWaitWindow(wait);
    ExecRequete(QStringLiteral("INSERT INTO settings (token,value) VALUES ('ReadyForV10','TRUE')"));
}

// Runs the upgrade in a fixed order: function scripts, the single config row, auditing, then
// upgradedb(). False means the start must stop, and AbortStart is set with it. True does not mean
// that every step worked: a failed script only sets UpgradeFailed and the block goes on.
bool TDM::RunUpgradeBlock()
{
    UpgradeRan = true;
    // A script that fails leaves the upgrade to be done again at the next
    // start: the version is then not recorded as reached.
    auto script = [this](const char* file, const QString& caption) {
        if (!RunSQLScript(ProgramFile(QString::fromLatin1(file)), caption))
            UpgradeFailed = true;
    };
    script("zelCommonFunctions.sql", Msg_DefiningFunctionsCommon.text());
    script("sql-extensions.sql", QStringLiteral("Creating required extensions"));
    script("sql-functions.sql", Msg_DefiningFunctions1.text());
    // This loads the upgrade code; it is called further down, after the config row and the
    // auditing are in place.
    script("upgradedb.sql", QStringLiteral("Loading upgrade code"));

    // Exactly one configuration row.
    qAlter.setSql(QStringLiteral("SELECT COUNT(*) cnt FROM config"));
    qAlter.open();
    const qlonglong rows = qAlter.value(0).toLongLong();
    // `qAlter` is shared by the steps below, so each result is read and the query closed before
    // its text is changed.
    qAlter.close();
    // No row: one is created, and a failure to do so is shown without stopping. Exactly one row
    // needs nothing. With several there is no telling which one counts, so the start is aborted.
    if (rows == 0) {
        try {
            qAlter.setSql(QStringLiteral("INSERT INTO config (lastversiondbupdate) VALUES ('x')"));
            qAlter.exec();
        } catch (const db::Error& e) {
            ShowMessage(QStringLiteral("Erreur à la création de la ligne de configuration\r\n") + FailureText(e),
                        MessageKind::Error);
        }
    } else if (rows > 1) {
        ShowMessage(QStringLiteral(
                        "ATTENTION : la table \"Config\" contient plus d'une ligne. Contactez le support technique."),
                    MessageKind::Error);
        AbortStart = true;
        return false;
    }

    ReportStep(Msg_AuditTrail.text());
    // server_version_num 90400 is PostgreSQL 9.4. On older servers the whole audit part is
    // skipped, and that does not count as a failure.
    qAlter.setSql(QStringLiteral("SELECT current_setting('server_version_num')::INT>=90400 AS versionok"));
    qAlter.open();
    const bool auditable = qAlter.value(0).toBool();
    qAlter.close();
    if (auditable) {
        // Must come before the call below and before the queries on the audit schema.
        script("zelaudittrail.sql", QStringLiteral("Loading audit code"));
        try {
            ExecRequete(QStringLiteral("SELECT addaudittrailsupport()"));
        } catch (const std::exception&) {
            UpgradeFailed = true;
        }
        if (GetSettingBool(QStringLiteral("AUDIT_ACTIVE"))) {
            // The EXCEPT leaves public tables that are not audited yet, so tables done in an
            // earlier run are not registered again.
            q2.setSql(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname='public' "
                                     "EXCEPT SELECT auditedtable FROM audit.tableslist"));
            q2.open();
            // Names are copied out and `q2` is closed before audit_table() is called on them.
            QStringList tables;
            for (q2.first(); !q2.eof(); q2.next())
                tables << q2.text(u"tablename");
            q2.close();
            for (const QString& t : std::as_const(tables)) {
                if (NotAudited.contains(t))
                    continue;
                const QString sql = QStringLiteral("SELECT audit.audit_table(:t)");
                try {
                    qAlter.setSql(sql);
                    qAlter.setParam(u"t", t);
                    qAlter.exec();
                } catch (const db::Error& e) {
                    ShowMessage(FailureMessage(e, sql));
                    // The first failure ends the loop, so a common cause shows one message instead
                    // of one for each table.
                    break;
                }
            }
        }
    }

    ReportStep(Msg_UpgradingDB.text());
    try {
        ExecRequete(QStringLiteral("SELECT upgradedb()"));
    } catch (const std::exception&) {
        // Without a completed schema upgrade the program must not start, unlike after a failed
        // script.
        UpgradeFailed = true;
        AbortStart = true;
        return false;
    }
    // Loaded only once upgradedb() has succeeded, as the early return above ensures.
    script("sql-functions2.sql", Msg_DefiningFunctions2.text());
    if (reloadReferenceData)
        reloadReferenceData();
    return true;
}

// A plain REFRESH locks out readers of the view until it is done, so a long refresh makes other
// sessions wait.
void TDM::RefreshMaterializedViews()
{
    ExecRequete(QStringLiteral("REFRESH MATERIALIZED VIEW nomsad"));
    ExecRequete(QStringLiteral("REFRESH MATERIALIZED VIEW authorsnames"));
}

// Reloads the server functions under the owner role, and does nothing if that role cannot be
// taken. The script results are not needed here: RunSQLScript() shows its errors and returns, so
// SetUserRole() is still reached after a failed script.
void TDM::ReloadCode()
{
    if (!SetOwnerRole())
        return;
    RunSQLScript(ProgramFile(QStringLiteral("sql-functions.sql")), Msg_DefiningFunctionsCommon.text());
    RunSQLScript(ProgramFile(QStringLiteral("sql-functions2.sql")), Msg_DefiningFunctionsCommon.text());
    RunSQLScript(ProgramFile(QStringLiteral("decomptes-vesk.sql")), Msg_DefiningFunctionsCommon.text());
    SetUserRole();
}

// Calls the server function fixsequence() once for each ordinary table of the public schema; views
// are left out by the BASE TABLE condition. Nothing is caught here, so an error on one table ends
// the run and goes to the caller.
void TDM::fixsequences()
{
    db::Query tables(PgConnection1,
                     QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                    "table_schema='public' AND table_type='BASE TABLE' ORDER BY table_name"));
    tables.open();
    db::Query fix(PgConnection1, QStringLiteral("SELECT fixsequence(:t)"));
    for (tables.first(); !tables.eof(); tables.next()) {
        fix.setParam(u"t", tables.text(u"table_name"));
        fix.exec();
    }
}

} // namespace vesk
