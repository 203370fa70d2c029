/*
 * Turns a set of export choices into files on disk with matching database rows, and turns the
 * reports raised on the way into table rows, a workbook or a group of works. Run does not call
 * Check, so a caller has to do that first. Run fixes the selected works in a temporary table, then
 * walks the recipients and their formats: MakeWriter builds the writer, ProcessExport feeds it the
 * works in batches, and Record saves the file and its history together. These steps share the
 * temporary table, the option lines and the kept writers, so one object handles one run at a time.
 * The functions after Record take report rows as plain data and need no run object.
 */
#include "ExportCatalogueV3Rules.h"

#include "catalogexport_boem.h"
#include "catalogexport_catalogshipment.h"
#include "catalogexport_chrono.h"
#include "catalogexport_cwr.h"
#include "catalogexport_cwrdb.h"
#include "catalogexport_irs.h"
#include "catalogexport_mewo.h"
#include "catalogexport_mlcdqi.h"
#include "catalogexport_rex1.h"
#include "catalogexport_scpp.h"
#include "catalogexport_scppdb.h"
#include "catalogexport_tsul.h"

#include "platform/core/Ansi.h"
#include "platform/db/BulkLoader.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "shell/Ravav32.h"
#include "shell/zelExporter.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QStringConverter>

namespace vesk {

// The texts of the run's three report classes hold no %s, which is why RunReport can leave the
// report's message unset.
VESK_RESOURCESTRING(ExportCatalogueV3, Err_WorkIsNotControlledOnTerritory,
                    "L'œuvre n'est pas contrôlée sur le territoire");
VESK_RESOURCESTRING(ExportCatalogueV3, Err_NoCreatorControlled, "Aucun créateur n'est contrôlé");
VESK_RESOURCESTRING(ExportCatalogueV3, Err_EmptyTitle, "Le titre est vide");
VESK_RESOURCESTRING(ExportCatalogueV3, Err_MustChooseGroupToExport, "Vous devez choisir un groupe à exporter");
VESK_RESOURCESTRING(ExportCatalogueV3, Err_MustChooseGroupTagtoExport,
                    "Vous devez choisir un tag de groupes à exporter");
VESK_RESOURCESTRING(ExportCatalogueV3, Err_MustChooseWorkToExport, "Vous devez choisir une œuvre à exporter");
VESK_RESOURCESTRING(ExportCatalogueV3, Err_MustChooseSendingCompany, "Vous devez choisir une société émettrice");
VESK_RESOURCESTRING(ExportCatalogueV3, Err_MustChooseDestinationFolder, "Vous devez choisir un dossier de destination");
VESK_RESOURCESTRING(ExportCatalogueV3, Err_FolderDoesNotExist, "Le dossier %s n'existe pas");
VESK_RESOURCESTRING(ExportCatalogueV3, Err_MustSelectAtLeastOneThirdparty,
                    "Vous devez choisir au moins un tiers auquel exporter ce(s) catalogue(s)");
VESK_RESOURCESTRING(ExportCatalogueV3, Err_MissingIPICode, "Le code IPI de la société n'est pas renseigné !");
VESK_RESOURCESTRING(ExportCatalogueV3, Err_MissingEmail, "Il manque une adresse email pour cette société");
VESK_RESOURCESTRING(ExportCatalogueV3, Err_ErrorduringExport, "Erreur pendant l'export : %s");
// The three places are filled in order with the format, the recipient's name and the database's
// message; a translation has to keep that order.
VESK_RESOURCESTRING(ExportCatalogueV3, Err_ChainsUnreadable,
                    "Les chaînes de droits de l'export %s pour %s n'ont pu être lues, rien n'a été exporté : %s");
VESK_RESOURCESTRING(ExportCatalogueV3, Msg_ExportsCompleted, "Exports terminés");
VESK_RESOURCESTRING(ExportCatalogueV3, Msg_NoWorkMatches, "   Aucune œuvre ne répond aux critères");

namespace {

// The choice is what ExportRunChoices::format is compared with, the code is what MakeWriter tests,
// and the two may differ in case ("CHRONO" against "Chrono"). A switch column works only if the
// SELECT on thirdparty in Run returns it under the same name, so a new format touches this table,
// that query and MakeWriter.
struct FormatRow {
    const char* choice;
    const char* code;
    const char* switchColumn; // nullptr: only when chosen
};

// In the order the run applies them to a recipient.
const FormatRow kFormats[] = {
    {"CHRONO", "Chrono", "catexpchrono"}, {"REX1", "REX1", "catexprex1"},
    {"CWR", "CWR", "catexpcwr"},          {"CS", "CS", "catexpcs"},
    {"TSUL", "TSUL", "catexptsul"},       {"BOEM", "BOEM", "catexpboem"},
    {"MLC", "MLC", "catexpmlc"},          {"MEWO", "MEWO", nullptr},
    {"SCPP", "SCPP", "catexpscpp"},       {"IRS", "IRS", "catexpirs"},
};

// Each run has a work list of its own: two runs on one session never drop
// each other's.
QString newWorkListName()
{
    // Counts within the process, so the first name is tmpexportworklist_1 and the next ends in _2.
    // Relaxed ordering is enough because the number has to be unique and guards no other data.
    // Another session may use the same name, since temporary tables belong to their own session.
    static QAtomicInt counter;
    return QStringLiteral("tmpexportworklist_") + QString::number(counter.fetchAndAddRelaxed(1) + 1);
}

} // namespace

// Has to run before a report of classes 1 to 3 is turned into text by ReportLineMessage; the
// constructor of CatalogueExportRun sees to it.
void RegisterExportRunReportClasses()
{
    RegisterReportClass(kRepNotControlled, Err_WorkIsNotControlledOnTerritory.text());
    RegisterReportClass(kRepNoCreatorControlled, Err_NoCreatorControlled.text());
    RegisterReportClass(kRepEmptyTitle, Err_EmptyTitle.text());
}

// Copies the pattern one character at a time. A pattern "50%% : %s" with the message "abc" gives
// "50% : abc". The first %s takes the message; a second %s, a % before another letter and a % at
// the very end are copied as they stand. A pattern without %s drops the message.
QString ReportLineMessage(int reportClass, const QString& message)
{
    const QString pattern = ReportClassMessage(reportClass);
    QString out;
    out.reserve(pattern.size() + message.size());
    bool used = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (pattern[i + 1] == u's' && !used) {
                out += message; // pasted as it is: a "%1" in it stays
                used = true;
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

// A named choice gives that one format whatever the recipient's switches say: "CWR" gives CWR
// alone. "TIERS" gives the formats switched on, in table order, so catexpcwr and catexprex1 give
// REX1 then CWR. A choice that matches nothing gives an empty list, and the recipient then gets a
// folder but no export.
QStringList FormatsForRecipient(const QString& choice, const QSet<QString>& switchesOn)
{
    QStringList out;
    for (const FormatRow& f : kFormats) {
        const bool chosen = choice == QLatin1String(f.choice);
        const bool configured =
            choice == u"TIERS" && f.switchColumn && switchesOn.contains(QLatin1String(f.switchColumn));
        if (chosen || configured)
            out.append(QLatin1String(f.code));
    }
    return out;
}

// The sending company's values, read once per run and shared by the exports. When its row is not
// found the defaults stay: the empty codecae then stops CWR and IRS in MakeWriter, while other
// formats go on with empty texts.
struct CatalogueExportRun::Company {
    QString nom, codecae, cwr_3lettercode, cwr_senderid, scpp_partyname, registrationemail;
    int scpp_partyid = 0;
    bool scpp_islicensed = false;
};

// The work list's name is fixed here for the life of the object, so successive runs of one object
// reuse the same table name.
CatalogueExportRun::CatalogueExportRun(db::Connection& connection, TReportCallback report)
    : m_c(connection), m_report(std::move(report)), m_workList(newWorkListName())
{
    RegisterExportRunReportClasses();
}

// A destructor must not throw, and the connection may already be unusable, so a failed drop is
// swallowed; the server removes temporary tables when the session ends.
CatalogueExportRun::~CatalogueExportRun()
{
    try {
        m_c.exec(QStringLiteral("DROP TABLE IF EXISTS pg_temp.") + db::quoteIdentifier(m_workList));
    } catch (...) {}
}

void CatalogueExportRun::Say(const QString& line) const
{
    if (log)
        log(line);
}

// Passes the message on and returns normally: it neither throws nor stops anything, so the caller
// has to leave the step itself.
void CatalogueExportRun::Fail(const QString& message) const
{
    if (failure)
        failure(message);
}

// Tests run in a fixed order and the first one that fails gives the message, so a user who has
// chosen nothing is told about the selection before the company or folder. A key of zero or less
// counts as not chosen, and only the key of the current kind of selection is looked at: a leftover
// idoeu does not matter when a group is selected.
QString CatalogueExportRun::Check(const ExportRunChoices& c) const
{
    if (c.selection == ExportSelection::Group && c.idgroupe <= 0)
        return Err_MustChooseGroupToExport;
    if (c.selection == ExportSelection::Tag && c.idtag <= 0)
        return Err_MustChooseGroupTagtoExport;
    if (c.selection == ExportSelection::Work && c.idoeu <= 0)
        return Err_MustChooseWorkToExport;
    if (c.idsociete <= 0)
        return Err_MustChooseSendingCompany;
    if (c.destination.trimmed().isEmpty())
        return Err_MustChooseDestinationFolder;
    if (!QFileInfo(c.destination).isDir())
        return Err_FolderDoesNotExist.format({c.destination});
    if (c.recipients.isEmpty())
        return Err_MustSelectAtLeastOneThirdparty;
    return {};
}

// Puts the keys of the selected works in a temporary table that the count and the loaders then
// read. The selection is thereby fixed for the whole run: a work added to the group while the
// files are being written does not appear for some recipients and not for others.
void CatalogueExportRun::BuildWorkList(const ExportRunChoices& c)
{
    const QString table = db::quoteIdentifier(m_workList);
    // A second run of the same object finds its earlier table still there, and CREATE TABLE would
    // fail on it.
    m_c.exec(QStringLiteral("DROP TABLE IF EXISTS pg_temp.") + table);
    QString joins;
    QString where = QStringLiteral(" WHERE TRUE");
    QVariantList values;
    // Stores a value and returns the placeholder for its position, so text and value stay paired
    // however the pieces are put together. A group with a date range gives $1 for the group and $2
    // and $3 for the dates; without the range only $1 exists.
    const auto param = [&values](const QVariant& v) -> QString {
        values.append(v);
        return QStringLiteral("$") + QString::number(values.size());
    };
    switch (c.selection) {
    case ExportSelection::Group:
        joins = QStringLiteral(" JOIN oegroupes og ON og.idoeu = o.idoeu AND og.idgroupe = ") + param(c.idgroupe);
        m_options.append(QStringLiteral("Selection : Group #") + QString::number(c.idgroupe) + u' ' + c.selectionLabel);
        break;
    case ExportSelection::Tag:
        joins = QStringLiteral(" JOIN oegroupes og ON og.idoeu = o.idoeu"
                               " JOIN taglinks tl ON tl.idgroupe = og.idgroupe AND tl.idtag = ")
                + param(c.idtag);
        m_options.append(QStringLiteral("Selection : Tag #") + QString::number(c.idtag) + u' ' + c.selectionLabel);
        break;
    case ExportSelection::Work:
        where += QStringLiteral(" AND o.idoeu = ") + param(c.idoeu);
        m_options.append(QStringLiteral("Selection : Work #") + QString::number(c.idoeu) + u' ' + c.selectionLabel);
        break;
    }
    // A work picked by itself is exported even if it is marked donotexport or was created outside
    // the dates; both filters apply to groups and tags alone.
    if (c.selection != ExportSelection::Work) {
        if (c.honorDoNotExport) {
            where += QStringLiteral(" AND NOT COALESCE(o.donotexport, false)");
            m_options.append(QStringLiteral("Option : filter DoNotExport"));
        }
        // Both ends are needed: with one date missing or invalid there is no date filter at all,
        // and no option line mentions one. BETWEEN includes both ends.
        if (c.createdFrom.isValid() && c.createdTo.isValid()) {
            where += QStringLiteral(" AND o.created BETWEEN ") + param(c.createdFrom) + QStringLiteral("::date AND ")
                     + param(c.createdTo) + QStringLiteral("::date");
            m_options.append(QStringLiteral("Option : filter By date ")
                             + c.createdFrom.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" - ")
                             + c.createdTo.toString(QStringLiteral("yyyy-MM-dd")));
        }
    }
    // DISTINCT matters for a tag: a work in two groups that carry it is joined twice and would
    // otherwise be exported twice.
    db::exec(m_c,
             QStringLiteral("CREATE TEMP TABLE ") + table + QStringLiteral(" AS SELECT DISTINCT o.idoeu FROM oeu o")
                 + joins + where,
             values);
}

// Prepares what all exports share (folder, work list, company), then runs recipient by recipient,
// and writes the options last.
void CatalogueExportRun::Run(const ExportRunChoices& c)
{
    // Clearing m_writers destroys the writers of the previous run, so references obtained through
    // Writers() do not outlive the next call.
    m_options.clear();
    m_recorded.clear();
    m_writers.clear();
    m_options.append(QStringLiteral("Vesk version and build : ") + ProgramVersion);

    // The name goes down to the minute, with no seconds: a run at 9:05 ends in -0905. A second run
    // in the same minute to the same destination gets the same folder.
    m_runFolder =
        WithTrailingSeparator(c.destination.trimmed()) + Now().toString(QStringLiteral("yyyyMMdd-HHmm")) + u'/';
    QDir().mkpath(m_runFolder);

    BuildWorkList(c);
    m_options.append(c.mode == ChainMode::Stored ? QStringLiteral("Option : raw copyright")
                                                 : QStringLiteral("Option : calculated copyright"));
    const int selected =
        m_c.exec(QStringLiteral("SELECT count(*) FROM ") + db::quoteIdentifier(m_workList)).value(0, 0).toInt();
    m_options.append(QStringLiteral("Works selected : ") + QString::number(selected));

    // A sender id that is empty or blank is replaced by the company's name, and the other NULL
    // columns become empty text, zero or false. The reads below go by position, so the order of
    // the columns has to match them.
    const db::Result company = db::exec(
        m_c,
        QStringLiteral("SELECT COALESCE(nom, ''), COALESCE(clean_ipi(codecae), ''), COALESCE(cwr_3lettercode, ''),"
                       " COALESCE(NULLIF(TRIM(cwr_senderid), ''), nom, ''), COALESCE(scpp_partyid, 0),"
                       " COALESCE(scpp_partyname, ''), COALESCE(scpp_islicensed, false),"
                       " COALESCE(registrationemail, '') FROM societes WHERE idsociete = $1"),
        {c.idsociete});
    Company co;
    if (company.rowCount() > 0) {
        co.nom = company.text(0, 0);
        co.codecae = company.text(0, 1);
        co.cwr_3lettercode = company.text(0, 2);
        co.cwr_senderid = company.text(0, 3);
        co.scpp_partyid = company.value(0, 4).toInt();
        co.scpp_partyname = company.text(0, 5);
        co.scpp_islicensed = company.value(0, 6).toBool();
        co.registrationemail = company.text(0, 7);
    }

    // Progress is told before each recipient and once more after the loop: two recipients give 0
    // of 2, 1 of 2, then 2 of 2.
    for (int i = 0; i < c.recipients.size(); ++i) {
        if (recipientProgress)
            recipientProgress(i, int(c.recipients.size()));
        const ExportRecipient& recipient = c.recipients[i];
        const QString folder = m_runFolder + SanitizeFileName(recipient.name) + u'/';
        QDir().mkpath(folder);
        Say(QStringLiteral("* ") + folder);
        // The switches count only under "TIERS", where FormatsForRecipient compares these column
        // names with its table. A NULL switch is off, and a recipient with no row has none on.
        const db::Result sw = db::exec(
            m_c,
            QStringLiteral("SELECT catexpchrono, catexprex1, catexpcwr, catexpcs, catexptsul, catexpboem, catexpmlc,"
                           " catexpscpp, catexpirs FROM thirdparty WHERE idthirdparty = $1"),
            {recipient.idthirdparty});
        QSet<QString> on;
        if (sw.rowCount() > 0)
            for (int k = 0; k < sw.columnCount(); ++k)
                if (!sw.isNull(0, k) && sw.value(0, k).toBool())
                    on.insert(sw.columnName(k));
        for (const QString& format : FormatsForRecipient(c.format, on)) {
            // Only CatalogueExportError is held here, so one format's failure leaves the
            // recipient's other formats to run. Another type of exception leaves Run altogether,
            // and Options.txt is then not written.
            try {
                ProcessExport(c, co, recipient, folder, format);
            } catch (const CatalogueExportError& e) {
                // a writer that cannot produce its file: the other exports go on
                Fail(Err_ErrorduringExport.format({e.message()}));
            }
        }
    }
    if (recipientProgress)
        recipientProgress(int(c.recipients.size()), int(c.recipients.size()));
    Say(Msg_ExportsCompleted);

    // Reached even when single exports failed, so the folder still tells which selection and
    // options were used. Failing to open the file is reported but undoes no export already
    // recorded.
    QFile options(m_runFolder + QStringLiteral("Options.txt"));
    if (options.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QByteArray bytes;
        for (const QString& line : m_options)
            bytes += toAnsi(line) + "\r\n";
        options.write(bytes);
    } else {
        Fail(Err_ErrorduringExport.format({options.errorString()}));
    }
}

// Builds the writer for one format code. A null result means the reason has already gone through
// Fail and the caller just stops; an unknown code throws instead. Besides the writer it may fill
// load.receiver (CWR) and ignoreTerritories (IRS), so it has to run before the loader is built
// from load.
std::unique_ptr<AbstractExporter> CatalogueExportRun::MakeWriter(const ExportRunChoices& c, const Company& co,
                                                                 const ExportRecipient& recipient,
                                                                 const QString& folder, const QString& format,
                                                                 ExportLoadSettings& load, bool& ignoreTerritories)
{
    const QString& name = recipient.name;
    ignoreTerritories = false;
    if (format == u"TSUL") {
        auto w = std::make_unique<TSULExporter>(m_report, name, 4);
        w->AskOverwrite = askOverwrite;
        return w;
    }
    if (format == u"CS") {
        const db::Result v =
            db::exec(m_c, QStringLiteral("SELECT catexpcs_version FROM thirdparty WHERE idthirdparty = $1"),
                     {recipient.idthirdparty});
        // A recipient with no version set, or no row, gets version 2.
        const int version = v.rowCount() > 0 && !v.isNull(0, 0) ? v.value(0, 0).toInt() : 2;
        auto w = std::make_unique<CatalogShipmentExporter>(m_report, name, co.nom, version);
        w->AskOverwrite = askOverwrite;
        // The writer's own table is emptied and refilled from the database, so no entry it started
        // with survives.
        w->sprd.clear();
        const db::Result s = m_c.exec(QStringLiteral("SELECT idsprd, name FROM sprd"));
        for (int i = 0; i < s.rowCount(); ++i)
            w->sprd[s.value(i, 0).toInt()] = s.text(i, 1);
        return w;
    }
    // Both formats need the company's codecae, and IRS an email too. These tests come before the
    // recipient is read because they depend on the company alone: when one fails, it fails for
    // each recipient that takes the format.
    if (format == u"CWR" || format == u"IRS") {
        if (co.codecae.isEmpty()) {
            Fail(Err_MissingIPICode);
            return nullptr;
        }
        if (format == u"IRS" && co.registrationemail.trimmed().isEmpty()) {
            Fail(Err_MissingEmail);
            return nullptr;
        }
        // LPAD brings codes to exactly three characters: "52" becomes "052", an empty or NULL code
        // becomes "000", and a longer one is cut to its first three. The same "000" and "2.1" are
        // used below when the recipient has no row.
        const db::Result t = db::exec(
            m_c,
            QStringLiteral("SELECT LPAD(COALESCE(catexpcwr_receiver, ''), 3, '0'), COALESCE(catexpcwr_version, '2.1'),"
                           " LPAD(COALESCE(catexpirs_agency, ''), 3, '0'), COALESCE(catexpignoreterritories, false)"
                           " FROM thirdparty WHERE idthirdparty = $1"),
            {recipient.idthirdparty});
        const bool found = t.rowCount() > 0;
        if (format == u"CWR") {
            CwrSettings s;
            s.registeringcompany_IPI = co.codecae;
            s.registeringcompany_SenderID = co.cwr_senderid;
            s.wantedTisN = -1;
            s.Submitter_3LetterCode = co.cwr_3lettercode;
            s.Receiver_3LetterCode = found ? t.text(0, 0) : QStringLiteral("000");
            s.ExportPath = folder;
            s.LocalRegistration = false;
            s.IncludeSE = true;
            // Follows the chain mode: true for calculated chains, false for stored ones.
            s.NewStyle = c.mode == ChainMode::Resolved;
            s.CWRVersion = found ? t.text(0, 1) : QStringLiteral("2.1");
            load.receiver = s.Receiver_3LetterCode;
            auto w = std::make_unique<CWRExporter>(m_report, name, s,
                                                   std::make_shared<CwrDatabaseReference>(m_c, m_workList),
                                                   std::make_shared<ExportHistoryDatabase>(m_c));
            w->ProgramVersion = ProgramVersion;
            w->Now = Now;
            return w;
        }
        // Set for IRS alone; in ProcessExport it lets works through that are not controlled on the
        // territory.
        ignoreTerritories = found && t.value(0, 3).toBool();
        IrsSettings s;
        s.registeringcompany_IPI = co.codecae;
        s.registeringcompany_SenderID = co.cwr_senderid;
        s.registeringcompany_Email = co.registrationemail;
        s.Submitter_3LetterCode = co.cwr_3lettercode;
        s.Receiver_3LetterCode = found ? t.text(0, 2) : QStringLiteral("000");
        return std::make_unique<IRSExporter>(m_report, name, s);
    }
    if (format == u"Chrono") {
        auto w = std::make_unique<ChronoExporter>(m_report, name);
        w->AskOverwrite = askOverwrite;
        return w;
    }
    if (format == u"REX1")
        return std::make_unique<rex1Exporter>(m_report, name);
    if (format == u"BOEM")
        return std::make_unique<BoemExporter>(m_report, name);
    if (format == u"MEWO")
        return std::make_unique<MewoExporter>(m_report, name);
    if (format == u"MLC")
        return std::make_unique<MLCDQIExporter>(m_report, name);
    if (format == u"SCPP") {
        auto w = std::make_unique<ScppExporter>(m_report, name, co.scpp_partyid, co.scpp_partyname, co.scpp_islicensed,
                                                std::make_shared<ScppDatabaseReference>(m_c));
        w->ProgramVersion = ProgramVersion;
        return w;
    }
    // Thrown rather than reported here: the handler in Run turns it into a failure message and
    // goes on with the next format.
    throw CatalogueExportError(QStringLiteral("Unknown export format ") + format);
}

// Raises a report from the run itself rather than from a writer. The first argument of the
// callback is null in that case, so a listener must not rely on it.
void CatalogueExportRun::RunReport(const ExportRecipient& recipient, const QString& format, TReportType type,
                                   int reportClass, const TWork& work) const
{
    if (!m_report)
        return;
    TExportReport r;
    r.ThirdPartyName = recipient.name;
    r.ReportType = type;
    r.ReportClass = reportClass;
    r.Module = format;
    r.WorkId = work.idoeu;
    r.WorkTitle = work.title;
    r.ObjectType = QStringLiteral("W");
    r.ObjectId = work.idoeu;
    r.ObjectName = work.title;
    m_report(nullptr, r);
}

// Produces one file for one recipient and format. The first pass decides which works are exported
// and which later passes take them; the later passes replay those lists. The early returns leave
// no export recorded.
void CatalogueExportRun::ProcessExport(const ExportRunChoices& c, const Company& co, const ExportRecipient& recipient,
                                       const QString& folder, const QString& format)
{
    Say(QStringLiteral(" > ") + format);
    ExportLoadSettings load;
    load.mode = c.mode;
    load.hideAdministrators = c.hideAdministrators;
    load.idthirdparty = recipient.idthirdparty;
    load.format = format;
    bool ignoreTerritories = false;
    std::unique_ptr<AbstractExporter> owned = MakeWriter(c, co, recipient, folder, format, load, ignoreTerritories);
    if (!owned)
        return;
    AbstractExporter& w = *owned;
    // The writer is kept from here on, even if its export fails. The reference w stays valid when
    // the vector grows, since only the owning pointers move.
    m_writers.push_back(std::move(owned));
    // The guard that discards the file is set up after this test, so a writer that gets no file
    // name has nothing discarded.
    if (!w.DefineFilename(folder + SanitizeFileName(c.selectionLabel)))
        return;
    // An export that stops leaves none of its lines on disk.
    bool recorded = false;
    const auto discard = qScopeGuard([&] {
        if (!recorded)
            w.DiscardFile();
    });

    ExportWorkLoader loader(m_c, m_workList, load);
    const QList<int> keys = loader.OrderedKeys();
    if (keys.isEmpty()) {
        Say(Msg_NoWorkMatches);
        return;
    }
    const int batch = std::max(1, BatchSize);
    QList<int> loaded;
    // Loads a batch unless it is the one already held. With 3000 works, a batch size of 5000 and a
    // second pass that takes them all, the key lists are equal and the chains are read once. If
    // that pass takes 2000 of them, those 2000 are loaded again.
    const auto loadBatch = [&](const QList<int>& batchKeys) {
        if (batchKeys == loaded)
            return true;
        try {
            loader.LoadBatch(batchKeys);
        } catch (const db::Error& e) {
            // Without its chains the file would declare nothing right: it is
            // neither written nor recorded.
            Fail(Err_ChainsUnreadable.format({format, recipient.name, e.message()}));
            return false;
        }
        // Noted only after a successful load, so the loader's content and this list always agree.
        loaded = batchKeys;
        w.PrepareWorks(batchKeys);
        return true;
    };

    QList<int> exported;
    // The works each later pass takes, as the first pass finds them: a
    // pass reads again only those.
    std::vector<QList<int>> taken(std::size_t(std::max(1, w.NumberOfPasses) + 1));
    TWork work;
    const int n = int(keys.size());
    // Each pass counts for n steps whatever number of works it takes, so the bar's total is known
    // before the first pass has run.
    const int total = n * w.NumberOfPasses;
    w.AddFileHeaders();
    for (int p = 1; p <= w.NumberOfPasses; ++p) {
        w.AddPassHeaders(p);
        const QList<int>& passKeys = p == 1 ? keys : taken[std::size_t(p)];
        // May be zero for a later pass: the loop is then skipped, which also avoids the division
        // by count below, while the pass's headers and footers are still written.
        const int count = int(passKeys.size());
        for (int start = 0; start < count; start += batch) {
            if (!loadBatch(passKeys.mid(start, batch)))
                return;
            for (int i = 0; i < loader.BatchSize(); ++i) {
                // Scales a short pass to n steps. With 10000 works and a second pass of 2000, its
                // work 1000 gives 10000 + 1000 * 10000 / 2000 = 15000 of 20000. The product is
                // made in 64 bits, as 60000 * 60000 would not fit an int.
                if (workProgress)
                    workProgress(n * (p - 1) + int(qint64(start + i) * n / count), total);
                // Pending events are handled between works, so the window can repaint. Handlers
                // can thus run in the middle of an export and must not start this object's Run
                // again.
                QCoreApplication::processEvents();
                const bool controlled = loader.FillWork(i, work);
                // No test is repeated here: the list of a later pass holds only works that the
                // first pass accepted and TakesWork agreed to.
                if (p > 1) {
                    w.AddWork(p, work);
                    continue;
                }
                // An empty title is reported as an error but does not keep the work out of the
                // file.
                if (work.title.isEmpty())
                    RunReport(recipient, format, rtError, kRepEmptyTitle, work);
                // A work that is not controlled still goes out when stored chains are asked for or
                // the recipient ignores territories. Otherwise it is reported as information, and
                // is neither written, nor offered to later passes, nor recorded with the export.
                if (controlled || c.mode == ChainMode::Stored || ignoreTerritories) {
                    // Both values are taken before the writer is handed the work, so the recorded
                    // key and the creator test rest on what the loader filled in.
                    const int idoeu = work.idoeu;
                    const bool creatorControlled = work.AtLeastOneCreatorControlled;
                    for (int q = 2; q <= w.NumberOfPasses; ++q)
                        if (w.TakesWork(q, work))
                            taken[std::size_t(q)].append(idoeu);
                    w.AddWork(p, work);
                    exported.append(idoeu);
                    if (!creatorControlled)
                        RunReport(recipient, format, rtError, kRepNoCreatorControlled, work);
                } else {
                    RunReport(recipient, format, rtInfo, kRepNotControlled, work);
                }
            }
        }
        w.AddPassFooters(p);
    }
    w.AddFileFooters();
    // Only a true result disarms the guard above; a false one, like an exception on the way here,
    // ends in DiscardFile.
    recorded = Record(w, recipient, exported);
}

// Ties the file to its history: the row is inserted to get a key, the file saved with it, then the
// row completed and the works added, all before the commit. The lock lasts until the transaction
// ends, so other exports wait for this one's whole save.
bool CatalogueExportRun::Record(AbstractExporter& w, const ExportRecipient& recipient, const QList<int>& works)
{
    bool saved = false;
    try {
        db::TransactionGuard tx(m_c);
        // One export numbers its file at a time: the next run sees the name
        // this one records.
        m_c.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('exports.canonicalname'))"));
        const db::Result id = db::exec(m_c,
                                       QStringLiteral("INSERT INTO exports (observations, format, userdescription)"
                                                      " VALUES ($1, $2, $3) RETURNING idexport"),
                                       {w.ExportType(), w.ExportFormat, recipient.name});
        w.idExport = id.value(0, 0).toInt();
        // Some files carry their export's key: saved once it has one.
        w.SaveFile();
        saved = true;
        // The name is read from the writer after saving. The full path goes to nomfichier and the
        // last part alone to canonicalname.
        db::exec(m_c,
                 QStringLiteral("UPDATE exports SET dateexport = now(), nomfichier = $2, canonicalname = $3"
                                " WHERE idexport = $1"),
                 {w.idExport, w.FFilename, QFileInfo(w.FFilename).fileName()});
        db::BulkLoader copy(m_c, QStringLiteral("exports_oeuvres"));
        copy.setColumns({QStringLiteral("idexport"), QStringLiteral("idoeu")});
        copy.begin();
        for (int idoeu : works)
            copy.addRow({w.idExport, idoeu});
        copy.finish();
        tx.commit();
        // Added after the commit, so Recorded() lists no export that the database has dropped.
        m_recorded.append({w.idExport, recipient.name, w.ExportFormat, w.FFilename, int(works.size())});
        return true;
    } catch (const std::exception& e) {
        // A file that no export records would be sent unnumbered twice.
        if (saved && !w.FFilename.isEmpty())
            QFile::remove(w.FFilename);
        // The key obtained above belongs to no row that was kept.
        w.idExport = 0;
        const auto* f = dynamic_cast<const Failure*>(&e);
        Fail(Err_ErrorduringExport.format({f ? f->message() : QString::fromUtf8(e.what())}));
    }
    return false;
}

// Flattens a report for the table. Levels become 3 for an error, 2 for a warning and 1 for
// anything else, so sorting by number sorts by gravity. A work "Aria" with key 42 shows as "Aria
// [42]".
ExportReportRow MakeReportRow(const TExportReport& r)
{
    ExportReportRow row;
    row.ReportType = r.ReportType == rtError ? 3 : r.ReportType == rtWarning ? 2 : 1;
    row.ThirdPartyName = r.ThirdPartyName;
    row.Module = r.Module;
    row.WorkId = r.WorkId;
    row.WorkTitle = r.WorkTitle;
    row.ReportClass = r.ReportClass;
    row.WorkString = r.WorkTitle + QStringLiteral(" [") + QString::number(r.WorkId) + u']';
    row.Message = ReportLineMessage(r.ReportClass, r.Message);
    // For a report about a work, the object columns repeat the work's own key and title, whatever
    // the report holds in ObjectId and ObjectName.
    if (r.ObjectType == u"W") {
        row.ObjectId = r.WorkId;
        row.ObjectType = QStringLiteral("W");
        row.ObjectName = r.WorkTitle;
    } else {
        row.ObjectId = r.ObjectId;
        row.ObjectType = r.ObjectType;
        row.ObjectName = r.ObjectName;
    }
    return row;
}

// Asks for each work once, in a single query, however many rows mention it, then spreads the
// answers over the rows. The order of the rows does not change.
void FillReportWorks(db::Connection& c, QList<ExportReportRow>& rows)
{
    QList<int> works;
    QSet<int> seen;
    for (const ExportReportRow& r : rows)
        if (!seen.contains(r.WorkId)) {
            seen.insert(r.WorkId);
            works.append(r.WorkId);
        }
    QHash<int, QPair<QString, QString>> found;
    if (!works.isEmpty()) {
        const db::Result q = db::exec(
            c,
            QStringLiteral("SELECT o.idoeu, string_agg(a.nom, '/' ORDER BY ca.idcopyright), s.nom FROM copyrightad ca"
                           " JOIN ad a ON a.idad = ca.idad JOIN oeu o ON o.idoeu = ca.idoeu"
                           " JOIN societes s ON s.idsociete = o.idsociete"
                           " WHERE ca.role IN ('E', 'CE') AND o.idoeu = ANY ($1::integer[]) GROUP BY o.idoeu, s.nom"),
            {db::intArrayLiteral(works)});
        for (int i = 0; i < q.rowCount(); ++i)
            found.insert(q.value(i, 0).toInt(), {q.text(i, 2), q.text(i, 1)});
    }
    // Rows whose work was not found are set to empty texts too, so calling this again on filled
    // rows leaves no stale values.
    for (ExportReportRow& r : rows) {
        const auto it = found.constFind(r.WorkId);
        r.societe = it == found.constEnd() ? QString() : it->first;
        r.editeurs = it == found.constEnd() ? QString() : it->second;
    }
}

// Columns have to be declared before WriteHeader, and the keys given to SetValue must be the ones
// declared here. The type is written as its number, 1 to 3, and the rows go out in the order
// received.
void SaveReportWorkbook(const QString& path, const QList<ExportReportRow>& rows)
{
    TZelExporter x;
    x.FWantExcel = true;
    x.FFileName = path;
    x.AddInteger(QStringLiteral("reporttype"), QStringLiteral("Type"));
    x.AddString(QStringLiteral("thirdparty"), QStringLiteral("Tiers"));
    x.AddString(QStringLiteral("module"), QStringLiteral("Module"));
    x.AddInteger(QStringLiteral("idoeu"), QStringLiteral("IdOeu"));
    x.AddString(QStringLiteral("title"), QStringLiteral("Titre"));
    x.AddString(QStringLiteral("objecttype"), QStringLiteral("ObjectType"));
    x.AddInteger(QStringLiteral("objectid"), QStringLiteral("ObjectId"));
    x.AddString(QStringLiteral("objectname"), QStringLiteral("ObjectName"));
    x.AddString(QStringLiteral("message"), QStringLiteral("Message"));
    x.AddInteger(QStringLiteral("reportclass"), QStringLiteral("Class"));
    x.WriteHeader();
    for (const ExportReportRow& r : rows) {
        x.NewLine();
        x.SetValue(QStringLiteral("reporttype"), r.ReportType);
        x.SetValue(QStringLiteral("thirdparty"), r.ThirdPartyName);
        x.SetValue(QStringLiteral("module"), r.Module);
        x.SetValue(QStringLiteral("idoeu"), r.WorkId);
        x.SetValue(QStringLiteral("title"), r.WorkTitle);
        x.SetValue(QStringLiteral("objecttype"), r.ObjectType);
        x.SetValue(QStringLiteral("objectid"), r.ObjectId);
        x.SetValue(QStringLiteral("objectname"), r.ObjectName);
        x.SetValue(QStringLiteral("message"), r.Message);
        x.SetValue(QStringLiteral("reportclass"), r.ReportClass);
        x.WriteLine();
    }
    x.SaveFile();
}

// Rows of other classes and rows without a work key are passed over, and a work reported several
// times counts once: keys 7, 7, 0 and 9 give a group of two works.
int CreateGroupFromReportClass(db::Connection& c, const QString& name, const QList<ExportReportRow>& rows,
                               int reportClass)
{
    QList<int> works;
    QSet<int> seen;
    for (const ExportReportRow& r : rows)
        if (r.ReportClass == reportClass && r.WorkId > 0 && !seen.contains(r.WorkId)) {
            seen.insert(r.WorkId);
            works.append(r.WorkId);
        }
    // Leaves before the transaction starts, so no empty group is created.
    if (works.isEmpty())
        return 0;
    db::TransactionGuard tx(c);
    const int idgroupe = db::exec(c, QStringLiteral("INSERT INTO groupes (nom) VALUES ($1) RETURNING idgroupe"), {name})
                             .value(0, 0)
                             .toInt();
    // The works are sent as one array and inserted in one statement; if it fails, the exception
    // leaves before the commit and the group row is not kept either.
    db::exec(c,
             QStringLiteral("INSERT INTO oegroupes (idgroupe, idoeu) SELECT $1, w FROM unnest($2::integer[]) w"
                            " ON CONFLICT DO NOTHING"),
             {idgroupe, db::intArrayLiteral(works)});
    tx.commit();
    return idgroupe;
}

} // namespace vesk
