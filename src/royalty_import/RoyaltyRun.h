#pragma once
// The work behind the royalty-import wizard: the run, which reads the
// chosen statement files under a rights filter and stages their lines in
// the temporary table `tmpdd` of the connection, adjusted and reported per
// file and sheet; and the validation, which stores one import per file and
// its royalty lines in one transaction.
//
// Lines go to the server while the importer reads: each posted record waits
// in a short queue (so that a filter's script can still reload and re-save
// it), is then made into its COPY text and handed, in chunks, to a thread of
// its own that feeds one COPY into `tmpdd`; the run finishes the COPY once
// the importer is done.
// While the run reads, that thread alone uses the connection. Memory stays
// flat in the number of lines.

#include "RoyaltyLayout.h"

#include "platform/db/Connection.h"
#include "platform/i18n/ResourceString.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesk::royalty {

class LineLoader;

VESK_DECLARE_RESOURCESTRING(Msg_CachingTypeOfRightsMatches);
VESK_DECLARE_RESOURCESTRING(Msg_LoadingFilter);
VESK_DECLARE_RESOURCESTRING(Msg_LoadingFile);
VESK_DECLARE_RESOURCESTRING(Msg_CleaningImport);
VESK_DECLARE_RESOURCESTRING(Msg_ImportAborted);
VESK_DECLARE_RESOURCESTRING(Msg_ApplyingProviderAdjustments);
VESK_DECLARE_RESOURCESTRING(Msg_ControllingTypeOfRights);
VESK_DECLARE_RESOURCESTRING(Msg_MatchesOk_ClickNextToValidate);
VESK_DECLARE_RESOURCESTRING(Msg_ImportFinished);
VESK_DECLARE_RESOURCESTRING(Msg_ValidatingImport);
VESK_DECLARE_RESOURCESTRING(Msg_filter);
VESK_DECLARE_RESOURCESTRING(Err_NullAmountInCurrency);

// One statement file of the run, with what the run found in it.
struct ImportFile {
    int idfile = 0;
    QString Filename;    // full path, as chosen
    int filenumber = -1; // the importer's number of the file in the run
    int nbLines = 0;
    int ErrorCode = 0; // 0: lines kept; 1: none
    QString ErrorMessage;
    double Montant = 0;
    double montantendevise = 0;
    QString ActiveZones;
    QDate date_paid;
    QDate ForceRightsDate;
    int force_sacem_numrepart = 0;

    void clearStatistics();
};

// One sheet read, across runs numbered by the window.
struct ImportTab {
    int idtab = 0;
    int idFile = -1; // idfile of its file; -1 when the file is not in the list
    QString name;
    QString lasterror;
    double amount = 0;
    int filenumber = 0;
    QString activezones;
};

struct RunOptions {
    int idthirdparty = 0;
    QString providerName; // `nom` of the payer
    QString filterName;   // the filter's name
    QString filterFile;   // its file
    std::optional<double> counterValue;
    double shareToKeep = 100; // percent
    QString currency;         // empty: each line keeps its own
    QDate rightsDate;         // null: each line keeps its own
    int idCondition = 0;      // dynconditions key; 0: none
    int idTag = 0;            // tags key; 0: none
    bool debug = false;
    int maxLines = 0; // 0: all
};

// What the run tells its window; any may be empty.
struct RunEvents {
    std::function<void(const QString&)> status;
    std::function<void(const QString&)> log;
    // After the run's own handling of an importer event.
    std::function<void(TImporter*, impProgressEventType)> progress;
    // Lets pending window messages run (after every status and event).
    std::function<void()> processEvents;
    // The share of the lines handed to the server once the importer is done.
    std::function<void(int percent)> loadProgress;
    // Lines handed to the server so far, while they go; called on the
    // thread that loads them, never the caller's.
    std::function<void(qint64 lines)> linesLoaded;
    // One file stored by the validation (inside its transaction).
    std::function<void(int idimport, const ImportFile& file)> fileValidated;
};

class RoyaltyRun;
// Adds a statement file, or every file of a folder and of its sub-folders,
// to the run's files: archives (".zip") and ".pdf" files are skipped, a
// file already listed is not added again. The entries that could not be
// read, as "name: reason".
QStringList AddImportPath(RoyaltyRun& run, const QString& path);

// A LIKE pattern matching the texts that begin with `prefix` exactly
// (its backslashes, "%" and "_" escaped; the statement says ESCAPE '\').
QString LikePrefixPattern(const QString& prefix);
// The zone identifier of a record: file number, sheet and zone joined by
// hyphens.
QString ZoneId(int filenumber, const QString& sheet, const QString& zone);

class RoyaltyRun {
public:
    explicit RoyaltyRun(db::Connection& connection);
    ~RoyaltyRun();
    RoyaltyRun(const RoyaltyRun&) = delete;
    RoyaltyRun& operator=(const RoyaltyRun&) = delete;

    RunOptions options;
    std::vector<ImportFile> files;
    std::vector<ImportTab> tabs;
    RunEvents events;
    // Makes the connection usable again when it was lost (default: connects
    // it with its parameters).
    std::function<void()> reconnect;
    // Records kept back from the server so that a script can reload them
    // (none when the filter has no script).
    int reloadWindow = 20000;

    // Reads the files into `tmpdd`. True when the run succeeded; false when
    // the importer ended otherwise (the status said "Import interrompu").
    // Other failures are raised, the run then being failed as well.
    bool Run();
    bool succeeded() const { return m_succeeded; }
    impProcessResultStatus resultStatus() const { return m_status; }
    // After a run that did not succeed, why, as the importer said it (the
    // headers expected and not found, a file that cannot be read...);
    // empty when the user stopped it.
    const QString& failureReason() const { return m_failureReason; }
    // Asks the running import to stop (from "Interrompre").
    void requestAbort() { m_abort = true; }

    // Stores one import per file that kept lines, and its lines, in one
    // transaction, then empties `tmpdd`. Raises after rolling back; nothing
    // is stored then and the run stays valid.
    void Validate();
    // The imports the last validation stored, in file order.
    const QList<int>& storedImports() const { return m_stored; }

    // While a run goes on: the importer (for the progress display) and the
    // time since it started.
    TImporter* importer() const { return m_importer.get(); }
    const QString& currentFileName() const { return m_fileName; }
    qint64 elapsedMs() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }

    // The statement reading the preview rows of `tmpdd` whose zone
    // identifier begins with :prefix (a LIKE pattern).
    static QString PreviewSql();
    // The patterns of one file's rows, and of one sheet's.
    static QString FilePattern(int filenumber);
    static QString SheetPattern(int filenumber, const QString& sheet);

    // Next numbers of the window's rows (file rows, sheet rows).
    int nextFileId() { return ++m_lastFileId; }

private:
    struct Pending {
        int serial;
        QVariantList values;
    };

    void status(const QString& text);
    void log(const QString& text);
    void pump();
    void exec(const QString& sql, const QVariantList& params = {});
    void prepareColumns();
    void onProgress(TImporter* imp, impProgressEventType pet);
    void onPost(TImporter* imp, TImpZone* zone);
    bool onReload(TImporter* imp, TImpZone* zone, int serial);
    void onResave(TImporter* imp, TImpZone* zone);
    void storeValue(QVariantList& values, int slot, int column, const QVariant& value, const QString& field,
                    int serial);
    void send(Pending& p);
    void flushAll();
    ImportFile* fileByName(const QString& name);
    QString validZones(const QString& separator) const;
    void adjust();
    void forceDates();
    void report();

    db::Connection& m_conn;
    std::unique_ptr<TImporter> m_importer;
    std::unique_ptr<LineLoader> m_loader;
    LayoutGlobals m_globals;
    impProcessResultStatus m_status = prsOk;
    bool m_succeeded = false;
    QString m_failureReason;
    bool m_abort = false;
    bool m_foldShare = false; // amounts and tag set as lines are posted
    QElapsedTimer m_clock;

    // The columns sent to `tmpdd`: the slot of each line column (-1: not
    // sent) and the columns of the slots.
    std::vector<int> m_slotOf;
    QStringList m_sent;
    int m_slotZone = -1, m_slotThirdParty = -1, m_slotTab = -1, m_slotDebug = -1, m_slotLine = -1,
        m_slotInCurrency = -1, m_slotCurrency = -1, m_slotDatePaid = -1, m_slotAmount = -1, m_slotTag = -1,
        m_slotCodeType[3] = {-1, -1, -1};

    std::deque<Pending> m_pending;
    Pending m_direct;             // the line made when none is kept back
    Pending* m_current = nullptr; // the row a re-save writes
    int m_window = 0;             // records kept back in this run

    // The state of the file and sheet being read.
    int m_fileNumber = -1;
    QString m_fileName;
    double m_fileAmount = 0, m_tabAmount = 0;
    int m_currentTab = -1; // index in tabs; -1 when the sheet has no name
    // The zone identifier of the last line, and what it was made of.
    QString m_zoneId, m_zoneIdSheet, m_zoneIdZone;
    int m_zoneIdFile = -1;
    QStringList m_zonesToRemove;
    int m_lastFileId = 0;
    int m_lastTabId = 0;

    QList<int> m_stored;
};

} // namespace vesk::royalty
