#pragma once
// The catalogue export run: the chosen works gathered into a work list of
// the run's own, a dated folder, then for each recipient and each format it
// takes one writer fed every work through its passes, its file saved and
// the export recorded with its works in one transaction. The export window
// gives the choices and listens; it holds none of the steps.

#include "catalogexport_files.h"
#include "catalogexport_loading.h"
#include "lib_catalogexports.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace vesk {
namespace db {
class Connection;
}

VESK_DECLARE_RESOURCESTRING(Err_WorkIsNotControlledOnTerritory);
VESK_DECLARE_RESOURCESTRING(Err_NoCreatorControlled);
VESK_DECLARE_RESOURCESTRING(Err_MustChooseGroupToExport);
VESK_DECLARE_RESOURCESTRING(Err_MustChooseGroupTagtoExport);
VESK_DECLARE_RESOURCESTRING(Err_MustChooseWorkToExport);
VESK_DECLARE_RESOURCESTRING(Err_MustChooseSendingCompany);
VESK_DECLARE_RESOURCESTRING(Err_MustChooseDestinationFolder);
VESK_DECLARE_RESOURCESTRING(Err_FolderDoesNotExist);
VESK_DECLARE_RESOURCESTRING(Err_MustSelectAtLeastOneThirdparty);
VESK_DECLARE_RESOURCESTRING(Err_MissingIPICode);
VESK_DECLARE_RESOURCESTRING(Err_MissingEmail);
VESK_DECLARE_RESOURCESTRING(Err_ErrorduringExport);
VESK_DECLARE_RESOURCESTRING(Err_ChainsUnreadable);
VESK_DECLARE_RESOURCESTRING(Msg_ExportsCompleted);
VESK_DECLARE_RESOURCESTRING(Msg_NoWorkMatches);

// Report classes of the run itself.
inline constexpr int kRepNotControlled = 1;
inline constexpr int kRepNoCreatorControlled = 2;
inline constexpr int kRepEmptyTitle = 3;
// Registers the texts of the run's report classes (first registration wins).
void RegisterExportRunReportClasses();
// The text of a report as the report table shows it: its class's text with
// the report's message in place of "%s" ("%%" is a percent sign).
QString ReportLineMessage(int reportClass, const QString& message);

enum class ExportSelection { Work, Group, Tag };

struct ExportRecipient {
    int idthirdparty = 0;
    QString name;
};

struct ExportRunChoices {
    ExportSelection selection = ExportSelection::Group;
    int idoeu = 0, idgroupe = 0, idtag = 0;
    QString selectionLabel; // the chosen work's, group's or tag's text
    QDate createdFrom, createdTo;
    bool honorDoNotExport = true;
    QString format = QStringLiteral("TIERS"); // or one format's choice value ("CWR", "CHRONO" ...)
    ChainMode mode = ChainMode::Resolved;
    bool hideAdministrators = false;
    int idsociete = 0; // the sending company
    QString destination;
    QList<ExportRecipient> recipients;
};

// One export recorded by the run.
struct RecordedExport {
    int idexport = 0;
    QString recipient;
    QString format;
    QString filename;
    int works = 0;
};

// The formats a recipient takes under a choice, in the order they run:
// format codes ("Chrono", "REX1", "CWR" ...). MEWO only when chosen.
QStringList FormatsForRecipient(const QString& choice, const QSet<QString>& switchesOn);

// One line of the run's report, as the report table holds it.
struct ExportReportRow {
    int ReportType = 1; // 1 information, 2 warning, 3 error
    QString ThirdPartyName;
    QString Module;
    QString WorkString; // "title [key]"
    int WorkId = 0;
    QString WorkTitle;
    QString ObjectType;
    int ObjectId = 0;
    QString ObjectName;
    QString Message; // the class's text with the report's message in it
    int ReportClass = 0;
    QString societe;
    QString editeurs;
};
ExportReportRow MakeReportRow(const TExportReport& report);
// The company and the publishers (E, CE) of each row's work; empty texts
// for a work that has neither.
void FillReportWorks(db::Connection& c, QList<ExportReportRow>& rows);
// The report as a workbook: Type, Tiers, Module, IdOeu, Titre, ObjectType,
// ObjectId, ObjectName, Message, Class.
void SaveReportWorkbook(const QString& path, const QList<ExportReportRow>& rows);
// A group of the works that have a report of that class, made in one
// transaction; 0 and no group when no row has that class.
int CreateGroupFromReportClass(db::Connection& c, const QString& name, const QList<ExportReportRow>& rows,
                               int reportClass);

class CatalogueExportRun {
public:
    // The connection is not owned; writers' reports arrive through `report`
    // with the run's own.
    CatalogueExportRun(db::Connection& connection, TReportCallback report);
    ~CatalogueExportRun();
    CatalogueExportRun(const CatalogueExportRun&) = delete;
    CatalogueExportRun& operator=(const CatalogueExportRun&) = delete;

    // The first choice that keeps the run from starting, as the user reads
    // it; empty when the choices are complete.
    QString Check(const ExportRunChoices& choices) const;
    // Runs every export; raises on a failure that stops the whole run (a
    // query of the works). A failure of one export is reported through
    // `failure` and the run goes on with the next.
    void Run(const ExportRunChoices& choices);

    // Listeners, all optional.
    std::function<void(const QString& line)> log;
    std::function<void(const QString& message)> failure;
    std::function<void(int done, int total)> recipientProgress;
    std::function<void(int done, int total)> workProgress;
    TOverwriteQuestion askOverwrite;

    QString ProgramVersion;
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    // Works read at a time: the memory a run needs does not grow with the
    // catalogue, and the chains of a batch come in one call.
    int BatchSize = 5000;

    // After Run: the run folder, the options written to Options.txt, the
    // exports recorded, and the writers of the run (kept until the next).
    const QString& RunFolder() const { return m_runFolder; }
    const QStringList& Options() const { return m_options; }
    const QList<RecordedExport>& Recorded() const { return m_recorded; }
    const std::vector<std::unique_ptr<AbstractExporter>>& Writers() const { return m_writers; }

private:
    struct Company;
    void BuildWorkList(const ExportRunChoices& choices);
    void ProcessExport(const ExportRunChoices& choices, const Company& company, const ExportRecipient& recipient,
                       const QString& folder, const QString& format);
    std::unique_ptr<AbstractExporter> MakeWriter(const ExportRunChoices& choices, const Company& company,
                                                 const ExportRecipient& recipient, const QString& folder,
                                                 const QString& format, ExportLoadSettings& load,
                                                 bool& ignoreTerritories);
    // Whether the export is recorded with its file.
    bool Record(AbstractExporter& writer, const ExportRecipient& recipient, const QList<int>& works);
    void Say(const QString& line) const;
    void Fail(const QString& message) const;
    void RunReport(const ExportRecipient& recipient, const QString& format, TReportType type, int reportClass,
                   const TWork& work) const;

    db::Connection& m_c;
    TReportCallback m_report;
    QString m_workList;
    QString m_runFolder;
    QStringList m_options;
    QList<RecordedExport> m_recorded;
    std::vector<std::unique_ptr<AbstractExporter>> m_writers;
};

} // namespace vesk
