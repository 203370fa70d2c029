/*
 * Runs a royalty import from file list to stored lines. Run loads the filter, lets TImporter read
 * the files and receives its events: onPost turns each record into a row of typed values, which
 * LineLoader copies into the temporary table tmpdd from its own thread. Once the load has ended,
 * SQL statements drop invalid zones, apply share, counter-value, tag and forced dates, and report
 * gathers totals per file and sheet. Validate, which needs a successful Run before it, then moves
 * the lines into rights. Zone identifiers of the form file-sheet-zone tie these stages together.
 */
#include "RoyaltyRun.h"

#include "platform/core/Currency.h"
#include "platform/core/DelphiDate.h"
#include "platform/db/BulkLoader.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "platform/script/Script.h"
#include "shell/AuditSwitch.h"
#include "shell/Ravav32.h"
#include "shell/Utils_SACEM.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace vesk::royalty {

VESK_RESOURCESTRING(ImportDroits, Msg_CachingTypeOfRightsMatches,
                    "Mise en cache des correspondances de type de droits");
VESK_RESOURCESTRING(ImportDroits, Msg_LoadingFilter, "Chargement du filtre");
VESK_RESOURCESTRING(ImportDroits, Msg_LoadingFile, "Chargement du fichier");
VESK_RESOURCESTRING(ImportDroits, Msg_CleaningImport, "Suppression des données invalides : %s");
VESK_RESOURCESTRING(ImportDroits, Msg_ImportAborted, "Import interrompu");
VESK_RESOURCESTRING(ImportDroits, Msg_ApplyingProviderAdjustments, "Application des spécificités du fournisseur");
VESK_RESOURCESTRING(ImportDroits, Msg_ControllingTypeOfRights, "Contrôle des types de droits");
VESK_RESOURCESTRING(ImportDroits, Msg_MatchesOk_ClickNextToValidate,
                    "Les correspondances ont été trouvées, cliquez sur \"Suivant\" pour valider l'import");
VESK_RESOURCESTRING(ImportDroits, Msg_ImportFinished, "Import terminé");
VESK_RESOURCESTRING(ImportDroits, Msg_ValidatingImport, "Validation de l'import");
VESK_RESOURCESTRING(GlobalResourceStrings, Msg_filter, "Filtre : %s (%s)");
VESK_RESOURCESTRING(ListeImports, Err_NullAmountInCurrency, "Le montant en devises est nul, opération impossible.");

namespace {

// The columns every posted line fills, whatever the filter reads.
const char* const FixedColumns[] = {
    "tmpzoneid", "idthirdparty", "tabname",    "debuginfo", "linenumber", "amountpaidincurrency",
    "currency",  "date_paid",    "amountpaid", "idtag",     "codetype",   "codetype2",
    "codetype3"};

// A width of 0 means no limit, as in LineColumn.
QString truncated(const QString& s, int width)
{
    return width > 0 && s.size() > width ? s.left(width) : s;
}

// Concerns missing values alone: a text of length zero that is not null still counts as a value.
bool isEmptyValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Currency is tested apart because it is a custom type that the switch on built-in types cannot
// name. Other types go through their text; when that is no number the result is 0 with ok false,
// so callers must test ok before using it.
double numberOf(const QVariant& v, bool& ok)
{
    ok = true;
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toDouble();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return v.toDouble();
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    default: break;
    }
    const QVariant f = TImporter::TextToFloat(v.toString());
    ok = f.isValid() && !f.isNull();
    return ok ? f.toDouble() : 0;
}

// A posted value in the type of its column; raises when it is not one.
QVariant coerce(const QVariant& v, const LineColumn& c)
{
    // Raises in every case, so the code after a call to it can rely on the value being good.
    auto refuse = [&] {
        throw Failure(QStringLiteral("« %1 » ne peut pas être stocké dans la colonne %2")
                          .arg(TImporter::ValueToText(v), QString::fromLatin1(c.name)));
    };
    const int type = v.typeId();
    switch (c.type) {
    case ColumnType::Text:
        // Reads the text in place rather than copying it out of the variant, and hands the variant
        // back as it is when it fits the column.
        if (type == QMetaType::QString) {
            const QString& s = *static_cast<const QString*>(v.constData());
            return c.width > 0 && s.size() > c.width ? QVariant(s.left(c.width)) : v;
        }
        return truncated(TImporter::ValueToText(v), c.width);
    case ColumnType::Integer: {
        if (type == QMetaType::Int)
            return v; // already whole and in range
        // a fraction is rounded half to even, as the original's variants did
        bool ok = false;
        // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4. The range is tested before
        // the cast, because converting a double outside the range of a 32-bit integer is
        // undefined; 4000000000 is refused, as are infinities and NaN.
        const double d = std::nearbyint(numberOf(v, ok));
        if (!ok || !std::isfinite(d) || d < std::numeric_limits<std::int32_t>::min()
            || d > std::numeric_limits<std::int32_t>::max())
            refuse();
        return std::int32_t(d);
    }
    case ColumnType::Float: {
        if (type == QMetaType::Double)
            return v;
        bool ok = false;
        const double d = numberOf(v, ok);
        if (!ok)
            refuse();
        return d;
    }
    case ColumnType::Date:
    case ColumnType::DateTime: {
        // A double is read as a Delphi day count; types not named here go through their text. A
        // Date column then drops the time of day, a DateTime column keeps it.
        QDateTime dt;
        if (v.typeId() == QMetaType::QDateTime)
            dt = v.toDateTime();
        else if (v.typeId() == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        else if (v.typeId() == QMetaType::Double)
            dt = DelphiToDateTime(v.toDouble());
        else {
            const QVariant d = TImporter::TextToDate(v.toString());
            if (d.isValid())
                dt = d.toDateTime();
        }
        if (!dt.isValid())
            refuse();
        return c.type == ColumnType::Date ? QVariant(dt.date()) : QVariant(dt);
    }
    case ColumnType::Boolean:
        if (v.typeId() == QMetaType::Bool)
            return v.toBool();
        if (v.typeId() == QMetaType::QString)
            return TImporter::TextToBoolean(v.toString());
        {
            // What is neither a boolean nor a text is judged as a number: zero is false, the rest
            // true.
            bool ok = false;
            const double d = numberOf(v, ok);
            if (!ok)
                refuse();
            return d != 0;
        }
    }
    return v;
}

// The file part and the sheet part of a zone identifier, as the reports
// group them.
const QRegularExpression FilePart(QStringLiteral("^(.*?)-.*-.*$"), QRegularExpression::DotMatchesEverythingOption);
// Cuts at the last dash where FilePart cuts at the first, so a sheet name may itself hold dashes:
// "3-Feuil-A-Z1" gives the file "3" and the sheet "3-Feuil-A". With no sheet, "3--Z1" gives "3"
// and "3-".
const QRegularExpression SheetPart(QStringLiteral("^(.*?-.*)-.*$"), QRegularExpression::DotMatchesEverythingOption);

// An identifier that does not match gives an empty key, which no file number equals.
QString capture(const QRegularExpression& re, const QString& text)
{
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

// The COPY into tmpdd on a thread of its own. The reading makes each line's
// COPY text itself and hands it over in chunks of some tens of kilobytes
// through a short queue: the reading waits when the server is behind, and
// memory stays bounded.
class LineLoader {
public:
    // A chunk is handed over once it reaches this size, so it may exceed it by part of a line; the
    // extra 4096 bytes reserved below leave room for that.
    static constexpr qsizetype ChunkBytes = 65536;
    // Sixteen chunks of 64 KiB put the limit of the waiting queue at about 1 MiB, plus the overrun
    // of the last line in each.
    static constexpr size_t MaxChunks = 16;

    LineLoader(db::Connection& c, const QStringList& columns, std::function<void(qint64)> onLoaded)
        : m_conn(c), m_loader(c, QStringLiteral("tmpdd"), int(ChunkBytes)), m_columns(columns.size()),
          m_onLoaded(std::move(onLoaded))
    {
        // The columns are set before the thread starts, since the thread begins the COPY with
        // them.
        m_loader.setColumns(columns);
        m_chunk.text.reserve(ChunkBytes + 4096);
        // The session is the thread's until the load ends: what the events
        // pumped meanwhile would send on it (a window's deferred refresh)
        // is refused rather than breaking into the COPY.
        m_thread = std::thread([this] { work(); });
        {
            // lendTo needs the thread's identifier, which exists once the thread has started. The
            // thread therefore waits for m_lent before it touches the session.
            std::lock_guard lock(m_mutex);
            m_conn.lendTo(m_thread.get_id());
            m_lent = true;
        }
        m_cv.notify_all();
    }
    // A std::thread destroyed while still joinable ends the program, so the destructor stops and
    // joins it. After finish or abort there is nothing left to do here.
    ~LineLoader() { stop(true); }

    // Takes one line; raises the load's failure when it failed.
    void add(const QVariantList& row)
    {
        db::BulkLoader::encodeRow(m_chunk.text, row, m_columns, QStringLiteral("tmpdd"));
        ++m_chunk.rows;
        ++m_queued;
        // A failure of the load surfaces when a chunk is pushed, so several lines may still be
        // accepted after the server has refused one.
        if (m_chunk.text.size() >= ChunkBytes)
            push();
    }
    // Counts the lines handed to add, including those still in the unfinished chunk; it belongs to
    // the reading thread, whereas loaded() reads an atomic that the load thread advances.
    qint64 queued() const { return m_queued; }
    qint64 loaded() const { return m_loaded; }

    // Sends what is left and ends the COPY, letting `wait` run while the
    // thread works; raises the load's failure.
    void finish(const std::function<void()>& wait)
    {
        // The last chunk is seldom full and has to be pushed before closing is announced. The
        // thread looks at its queue before ending, so what is queued is still sent.
        if (m_chunk.rows)
            push();
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_cv.notify_all();
        for (;;) {
            std::unique_lock lock(m_mutex);
            // Wakes every 50 ms to run the callback, with the mutex released so that the load
            // thread can go on taking chunks meanwhile.
            if (m_cv.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_finished; }))
                break;
            lock.unlock();
            if (wait)
                wait();
        }
        // Joins the thread and takes the session back first; after that m_failure can be read
        // without the lock and the caller can use the connection, even when the failure is raised.
        stop(false);
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

    // Abandons the COPY (nothing of it stays).
    void abort() { stop(true); }

private:
    struct Chunk {
        QByteArray text;
        qint64 rows = 0;
    };

    void push()
    {
        std::unique_lock lock(m_mutex);
        // The failure is part of the condition because a dead load thread empties no more chunks:
        // without it, a full queue would block the reading for good.
        m_cv.wait(lock, [this] { return m_queue.size() < MaxChunks || m_failure; });
        if (m_failure)
            std::rethrow_exception(m_failure);
        // The load thread waits for work when the queue is empty and not otherwise, so waking it
        // is needed just for the first chunk put into an empty queue.
        const bool wasEmpty = m_queue.empty();
        m_queue.push_back(std::move(m_chunk));
        // the room of a chunk the thread is done with, when there is one
        if (!m_spare.empty()) {
            m_chunk = std::move(m_spare.back());
            m_spare.pop_back();
        } else {
            // Moving a chunk away moves its text but leaves its row count, so m_chunk must be
            // replaced as a whole, here or from the spares.
            m_chunk = {};
            m_chunk.text.reserve(ChunkBytes + 4096);
        }
        lock.unlock();
        if (wasEmpty)
            m_cv.notify_all();
    }

    // Body of the load thread: waits for the loan, begins the COPY, then sends chunks until told
    // to close or abort. It alone uses the session during that time, and it sets m_finished as its
    // last act.
    void work()
    {
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [this] { return m_lent; });
        }
        try {
            m_loader.begin();
            qint64 reported = 0;
            for (;;) {
                Chunk chunk;
                {
                    std::unique_lock lock(m_mutex);
                    m_cv.wait(lock, [this] { return !m_queue.empty() || m_closing || m_aborting; });
                    // Aborting is tested before the queue, so chunks still waiting are dropped
                    // unsent.
                    if (m_aborting)
                        break;
                    if (m_queue.empty()) {
                        // The end of the COPY can take long on the server. Holding the mutex
                        // through it would keep finish() from waking to run its callback.
                        lock.unlock();
                        m_loader.finish();
                        break;
                    }
                    chunk = std::move(m_queue.front());
                    m_queue.pop_front();
                }
                // A place in the queue has come free, and the reading may be waiting for it in
                // push().
                m_cv.notify_all();
                m_loader.addEncoded(chunk.text, chunk.rows);
                m_loaded += chunk.rows;
                // resize(0) empties the text but keeps its reserved room, which clear() would give
                // up. The row count goes back to 0 because a spare becomes the next chunk to fill.
                chunk.text.resize(0);
                chunk.rows = 0;
                {
                    std::lock_guard lock(m_mutex);
                    if (m_spare.size() < 2)
                        m_spare.push_back(std::move(chunk));
                }
                // Called on the load thread, not the reading one, so the callback has to be fit
                // for that. It reports when at least 10000 lines have gone in since the last
                // report, and once more with the total at the end.
                if (m_onLoaded && m_loaded - reported >= 10000) {
                    reported = m_loaded;
                    m_onLoaded(m_loaded);
                }
            }
            if (!m_aborting && m_onLoaded)
                m_onLoaded(m_loaded);
        } catch (...) {
            // An exception leaving a thread's function would end the program; it is kept here for
            // push() or finish() to raise on the reading thread.
            std::lock_guard lock(m_mutex);
            m_failure = std::current_exception();
        }
        // Covers the wanted abort and the failed load alike. An error from the abort itself is
        // swallowed so that the first failure stays the one reported.
        if (m_aborting || m_failure) {
            try {
                m_loader.abort();
            } catch (...) {}
        }
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_cv.notify_all();
    }

    void stop(bool aborting)
    {
        // Makes a second call harmless: once joined, the thread is no longer joinable and the loan
        // has already ended.
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard lock(m_mutex);
            if (aborting)
                m_aborting = true;
        }
        m_cv.notify_all();
        // The join comes before the end of the loan, so the session returns to the caller when the
        // thread can no longer send on it.
        m_thread.join();
        m_conn.endLoan();
    }

    db::Connection& m_conn;
    db::BulkLoader m_loader;
    qsizetype m_columns;
    std::function<void(qint64)> m_onLoaded;
    Chunk m_chunk;
    std::deque<Chunk> m_queue;
    std::vector<Chunk> m_spare;
    std::mutex m_mutex;
    // One condition variable serves both threads and several conditions, hence notify_all
    // throughout and a predicate in every wait.
    std::condition_variable m_cv;
    // Set under m_mutex, so that a thread testing its wait condition cannot miss the change and
    // sleep on.
    bool m_lent = false, m_closing = false, m_aborting = false, m_finished = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
    qint64 m_queued = 0;
    std::atomic<qint64> m_loaded{0};
};

// Leaves idfile and Filename alone, so the file list survives from one run to the next. A
// filenumber of -1 marks a file not yet read; forceDates and report test for it.
void ImportFile::clearStatistics()
{
    filenumber = -1;
    nbLines = 0;
    ErrorCode = 0;
    ErrorMessage.clear();
    Montant = 0;
    montantendevise = 0;
    ActiveZones.clear();
    date_paid = QDate();
    ForceRightsDate = QDate();
    force_sacem_numrepart = 0;
}

// Walks folders recursively, entries in name order. A folder that cannot be read adds a message
// and the rest of the tree is still taken.
QStringList AddImportPath(RoyaltyRun& run, const QString& path)
{
    QStringList failures;
    const QFileInfo info(path);
    if (info.isDir()) {
        const QDir dir(path);
        if (!info.isReadable() || !info.isExecutable()) {
            failures << info.fileName() + QStringLiteral(": dossier illisible");
            return failures;
        }
        const QFileInfoList entries = dir.entryInfoList(
            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo& e : entries)
            failures << AddImportPath(run, e.filePath());
        return failures;
    }
    // Files with these extensions, in upper or lower case, are passed over without a message.
    const QString ext = info.suffix().toUpper();
    if (ext == u"ZIP" || ext == u"PDF")
        return failures;
    const QString name = info.filePath();
    // A path already listed is not added again; paths are compared as written, so two spellings of
    // one file make two entries.
    for (const ImportFile& f : run.files)
        if (f.Filename == name)
            return failures;
    ImportFile f;
    f.idfile = run.nextFileId();
    f.Filename = name;
    run.files.push_back(f);
    return failures;
}

// Escapes the characters LIKE treats specially, so a sheet name matches literally: "3-A_B-"
// becomes "3-A\_B-%". Statements using the pattern must name the backslash as their escape
// character.
QString LikePrefixPattern(const QString& prefix)
{
    QString out;
    out.reserve(prefix.size() + 4);
    for (QChar c : prefix) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out + u'%';
}

// The format that FilePart, SheetPart and the LIKE patterns rely on: file 3, sheet "Feuil1" and
// zone "Z1" give "3-Feuil1-Z1"; without a sheet, "3--Z1".
QString ZoneId(int filenumber, const QString& sheet, const QString& zone)
{
    return QString::number(filenumber) + u'-' + sheet + u'-' + zone;
}

QString RoyaltyRun::PreviewSql()
{
    return QStringLiteral("SELECT * FROM tmpdd WHERE tmpzoneid LIKE :prefix ESCAPE '\\' ORDER BY linenumber, idright");
}

// The dash belongs to the prefix: "1-%" leaves out the lines of file 10, which "1%" would take in.
QString RoyaltyRun::FilePattern(int filenumber)
{
    return LikePrefixPattern(QString::number(filenumber) + u'-');
}

QString RoyaltyRun::SheetPattern(int filenumber, const QString& sheet)
{
    return LikePrefixPattern(QString::number(filenumber) + u'-' + sheet + u'-');
}

RoyaltyRun::RoyaltyRun(db::Connection& connection) : m_conn(connection)
{
    // The default way back to the server; Run calls it when the connection is down, and a caller
    // may put its own in its place.
    reconnect = [this] { m_conn.connect(); };
}

// Defined here because destroying the owned LineLoader needs its full type, which this source file
// alone has.
RoyaltyRun::~RoyaltyRun() = default;

// Lets pending events run after the message, so that a window can show it before the next long
// step.
void RoyaltyRun::status(const QString& text)
{
    if (events.status)
        events.status(text);
    pump();
}

void RoyaltyRun::log(const QString& text)
{
    if (events.log)
        events.log(text);
}

void RoyaltyRun::pump()
{
    if (events.processEvents)
        events.processEvents();
}

void RoyaltyRun::exec(const QString& sql, const QVariantList& params)
{
    // PostgreSQL accepts a single command in a parameterised statement. Texts holding several,
    // like the DROP and CREATE of tmpdd, must therefore come without parameters.
    if (params.isEmpty())
        m_conn.exec(sql);
    else
        db::exec(m_conn, sql, params);
}

// The columns sent to `tmpdd`: those the filter's zones fill and those
// every line gets; the others keep their defaults (none, but the key).
void RoyaltyRun::prepareColumns()
{
    const auto& columns = LineColumns();
    // m_slotOf leads from a column's position in LineColumns() to its place in the rows sent, -1
    // when the column is not sent. m_sent holds the names in that same order, so rows and COPY
    // columns agree.
    m_slotOf.assign(columns.size(), -1);
    m_sent.clear();
    auto use = [&](int column) {
        // Passes over unbound fields and columns already taken: two zones filling the same column
        // share one slot.
        if (column < 0 || m_slotOf[size_t(column)] >= 0)
            return;
        m_slotOf[size_t(column)] = int(m_sent.size());
        m_sent << QString::fromLatin1(columns[size_t(column)].name);
    };
    // Taken first, so tmpzoneid gets slot 0 and idthirdparty slot 1. Each name must exist in
    // LineColumns(), since slot() below indexes with its position unchecked.
    for (const char* name : FixedColumns)
        use(LineColumnIndex(QLatin1String(name)));
    for (TImpZone* z : m_importer->Zones)
        for (TImpZoneField* f : z->fFields)
            use(ColumnOfDefinition(f->fFieldDef));
    auto slot = [&](const char* name) { return m_slotOf[size_t(LineColumnIndex(QLatin1String(name)))]; };
    m_slotZone = slot("tmpzoneid");
    m_slotThirdParty = slot("idthirdparty");
    m_slotTab = slot("tabname");
    m_slotDebug = slot("debuginfo");
    m_slotLine = slot("linenumber");
    m_slotInCurrency = slot("amountpaidincurrency");
    m_slotCurrency = slot("currency");
    m_slotDatePaid = slot("date_paid");
    m_slotAmount = slot("amountpaid");
    m_slotTag = slot("idtag");
    m_slotCodeType[0] = slot("codetype");
    m_slotCodeType[1] = slot("codetype2");
    m_slotCodeType[2] = slot("codetype3");
}

// The pointer leads into the file list, so it must not be kept across a change to that list.
ImportFile* RoyaltyRun::fileByName(const QString& name)
{
    for (ImportFile& f : files)
        if (f.Filename == name)
            return &f;
    return nullptr;
}

QString RoyaltyRun::validZones(const QString& separator) const
{
    QStringList names;
    for (TImpZone* z : m_importer->Zones)
        if (z->isvalid)
            names << z->fname;
    return names.join(separator);
}

// Returns true when the lines are ready for Validate, false when the importer ended with another
// status than prsOk; other failures are raised. The steps follow a strict order, because the
// session is on loan to the load thread from the creation of the loader until flushAll ends.
bool RoyaltyRun::Run()
{
    m_succeeded = false;
    m_status = prsOk;
    m_failureReason.clear();
    m_stored.clear();
    // Runs on every way out, exceptions included. The loader goes first: its destructor joins the
    // thread and gives the session back before the rest is released.
    struct Finally {
        RoyaltyRun* r;
        ~Finally()
        {
            r->m_loader.reset();
            r->m_pending.clear();
            r->m_direct = {};
            r->m_zoneIdFile = -1;
            r->m_current = nullptr;
            r->m_importer.reset();
            r->m_zonesToRemove.clear();
        }
    } finally{this};

    // 1. The importer, with the distribution calendar for the scripts.
    m_importer = std::make_unique<TImporter>();
    // Scripts receive the date as Delphi's day count, obtained as a difference of Julian days: 1
    // January 1900 gives 2.
    m_importer->OnAddCode = [](TImporter*, script::Environment& env) {
        env.addFunction(QStringLiteral("function repartsacemtodate(NumRepart:Integer):TDateTime;"),
                        [](script::NativeCall& c) {
                            return script::Value::date(double(repartsacemtodate(int(c.integer(0))).toJulianDay()
                                                              - DelphiEpoch().toJulianDay()));
                        });
    };
    m_zonesToRemove.clear();
    m_clock.start();

    // 2. A fresh staging table, fed by the sequence of `rights`.
    status(Msg_CachingTypeOfRightsMatches);
    // A connection still open is kept as it is; reconnecting is for one that has dropped.
    if (!m_conn.isConnected() && reconnect)
        reconnect();
    // A temporary table lives as long as its session, so one from an earlier run has to go first.
    // LIKE copies the defaults and check constraints but no indexes or foreign keys.
    exec(QStringLiteral("DROP TABLE IF EXISTS tmpdd; "
                        "CREATE TEMP TABLE tmpdd (LIKE rights INCLUDING DEFAULTS INCLUDING CONSTRAINTS);"));

    // 3. The layout and the globals.
    DeclareLayout(*m_importer, m_globals);

    // 4. The filter.
    status(Msg_LoadingFilter);
    m_importer->LoadFilter(options.filterFile);
    // Needs the loaded filter, whose zones decide which columns are sent, and the declared layout,
    // which links fields to columns.
    prepareColumns();
    // Tells whether onPost can compute the final share by itself. A condition or a counter-value
    // needs the complete table, and adjust does the work then.
    m_foldShare = options.idCondition == 0 && !options.counterValue;
    // Only a script reloads a record: without any, lines go at once.
    m_window = 0;
    bool scripts = m_importer->OnBOFProg || m_importer->OnEOFProg;
    for (TImpZone* z : m_importer->Zones) {
        scripts = scripts || z->OnPostProg || z->OnOpenProg;
        for (TImpZoneField* f : z->fFields)
            for (TImpHelper* h : f->fHelpers)
                scripts = scripts || h->OnHlpProg;
    }
    // A window of 0 means that lines are not held back, so with scripts at least one line is kept
    // even if reloadWindow is 0 or less.
    if (scripts)
        m_window = std::max(1, reloadWindow);

    // 5. The files.
    status(Msg_LoadingFile);
    if (files.empty())
        throw Failure(QStringLiteral("Aucun fichier à importer"));
    // Files enter the importer in list order with their old statistics cleared, so results of an
    // earlier run cannot pass for new ones.
    for (ImportFile& f : files) {
        f.clearStatistics();
        m_importer->AddFileName(f.Filename);
    }

    // 6. A clean start.
    m_abort = false;
    m_clock.restart();
    tabs.clear();
    // The first petNewfile raises this to 0, the index of the first file name in the importer.
    m_fileNumber = -1;
    m_currentTab = -1;
    // From here the session is the load thread's; no statement may be sent on it from this side
    // until flushAll has ended the load.
    m_loader = std::make_unique<LineLoader>(m_conn, m_sent, events.linesLoaded);

    // 7. The importer's run; every line goes on to the server as it comes.
    // Its detail lines are not even made unless the log shows them.
    m_importer->LogDetail = options.debug;
    try {
        m_status = m_importer->DoImport(
            false, options.maxLines,
            [this](TImporter*, const QString& m, bool debug, int) {
                if (!debug || options.debug)
                    log(m);
            },
            [this](TImporter* imp, impProgressEventType pet) { onProgress(imp, pet); },
            [this](TImporter* imp, TImpZone* z) { onPost(imp, z); },
            [this](TImporter* imp, TImpZone* z, int serial) { return onReload(imp, z, serial); },
            [this](TImporter* imp, TImpZone* z) { onResave(imp, z); });
        // 8. The lines kept back, then the end of the load.
        flushAll();
    } catch (...) {
        // Ends the COPY and joins the thread before the failure travels on, so whoever catches it
        // gets a usable session.
        m_loader->abort();
        throw;
    }

    // 9. Zones the importer found invalid.
    for (const QString& id : std::as_const(m_zonesToRemove)) {
        status(Msg_CleaningImport.format({id}));
        // Possible now that the load has ended. The identifiers were gathered by onProgress at the
        // end of files and sheets, when the importer had judged its zones.
        exec(QStringLiteral("DELETE FROM tmpdd WHERE tmpzoneid = $1"), {id});
    }

    // 10. A run the importer did not end well is never validated.
    if (m_status != prsOk) {
        // m_succeeded is still false at this point, so Validate refuses the run.
        status(Msg_ImportAborted);
        return false;
    }

    // 11. and 12. The payer's adjustments.
    if (events.loadProgress)
        events.loadProgress(100);
    status(Msg_ApplyingProviderAdjustments);
    // Comes before report, whose totals are to show the adjusted amounts and the forced dates.
    adjust();
    forceDates();

    // 13. and 14. The reports.
    report();

    // 15.
    status(Msg_ControllingTypeOfRights);
    status(Msg_ImportFinished);
    // Set after the last step that can raise, so a run that broke off midway cannot be validated.
    m_succeeded = true;
    return true;
}

// Follows the importer through files and sheets, keeping the running totals and the current sheet,
// and noting which zones to delete. A sheet index of -1 means that the current tab has no name and
// gets no ImportTab.
void RoyaltyRun::onProgress(TImporter* imp, impProgressEventType pet)
{
    switch (pet) {
    case petNewfile: {
        ++m_fileNumber;
        m_fileAmount = 0;
        m_fileName = m_fileNumber < imp->FFilenames.size() ? imp->FFilenames[m_fileNumber] : QString();
        log(QStringLiteral("Import du fichier %1").arg(m_fileName));
        log(Msg_filter.format({options.filterName, options.filterFile}));
        // Scripts may set a forced date or distribution number for one file; without this reset
        // the next file would inherit them.
        m_globals.resetFile();
        break;
    }
    case petNewtab: {
        m_tabAmount = 0;
        m_currentTab = -1;
        const QString sheet = imp->status_tabname;
        if (!sheet.isEmpty()) {
            log(QStringLiteral("Onglet : \"%1\"").arg(sheet));
            ImportTab t;
            t.idtab = ++m_lastTabId;
            const ImportFile* f = fileByName(m_fileName);
            t.idFile = f ? f->idfile : -1;
            t.name = sheet;
            tabs.push_back(t);
            m_currentTab = int(tabs.size()) - 1;
        }
        break;
    }
    case petHeadersFound:
        imp->DumpZones();
        if (imp->MaxHeader < 1)
            log(QStringLiteral("Pas d'en-têtes associés à ce filtre"));
        else
            log(QStringLiteral("En-têtes trouvés, zones: ") + validZones(QStringLiteral(",")));
        break;
    case petEndFile:
        // Line count and amount are provisional here: after a successful run, report replaces them
        // with what tmpdd holds.
        if (ImportFile* f = fileByName(m_fileName)) {
            f->Montant = m_fileAmount;
            f->nbLines = imp->currligne;
            f->ErrorMessage = imp->status_lasterror.left(100);
            // A stop asked for by the user is not a failure, so it leaves the failure reason
            // alone.
            if (imp->status_lastresult != prsOk && imp->status_lastresult != prsUserAbort
                && !imp->status_lasterror.isEmpty())
                m_failureReason = imp->status_lasterror;
            f->ActiveZones = validZones(QStringLiteral(", ")).left(200);
            f->filenumber = m_fileNumber;
            const QVariant& forced = m_globals.forceRightsDate;
            // The variable is open to scripts and may hold another type; just a date or date-time
            // is taken as the forced date.
            if (forced.typeId() == QMetaType::QDateTime || forced.typeId() == QMetaType::QDate)
                f->ForceRightsDate = forced.toDate();
            if (m_globals.forceNumRepart > 0)
                f->force_sacem_numrepart = m_globals.forceNumRepart;
        }
        log(QString());
        // These identifiers have an empty sheet part, as in "3--Z1", and so match the lines of a
        // file without named sheets. petEndTab notes those of named sheets.
        for (TImpZone* z : imp->Zones)
            if (!z->isvalid)
                m_zonesToRemove << ZoneId(m_fileNumber, QString(), z->fname);
        m_fileAmount = 0;
        break;
    case petEndTab:
        if (m_currentTab >= 0) {
            ImportTab& t = tabs[size_t(m_currentTab)];
            t.lasterror = imp->status_lasterror.left(20);
            t.activezones = validZones(QStringLiteral(", ")).left(200);
            t.filenumber = m_fileNumber;
            t.amount = m_tabAmount;
            for (TImpZone* z : imp->Zones)
                if (!z->isvalid)
                    m_zonesToRemove << ZoneId(m_fileNumber, t.name, z->fname);
            log(QString());
        }
        break;
    case petStatusupdate:
    case petNewline:
    case petNetworkTransfer: break;
    }
    if (events.progress)
        events.progress(imp, pet);
    pump();
    // Tested after the pump, so an abort asked for while events were running reaches the importer
    // at once.
    if (m_abort)
        imp->UserAbort = true;
}

// Adds the field name and record number to a conversion error, which by itself names just the
// value and the column.
void RoyaltyRun::storeValue(QVariantList& values, int slot, int column, const QVariant& value, const QString& field,
                            int serial)
{
    try {
        values[slot] = coerce(value, LineColumns()[size_t(column)]);
    } catch (const std::exception& e) {
        throw Failure(
            QStringLiteral("Post: Erreur sur le champ %1 ligne %2 : %3").arg(field).arg(serial).arg(FailureText(e)));
    }
}

// Turns the zone's current values into one row: fields first, then the columns that belong to
// every line, then the share when it can be computed at once. Later assignments replace what the
// filter read in the same column.
void RoyaltyRun::onPost(TImporter* imp, TImpZone* zone)
{
    const int serial = zone->fLevel ? zone->fLevel->Serial : 0;
    if (options.debug)
        log(QStringLiteral("=== POST : zone %1, line %2").arg(zone->fname).arg(serial));
    // Without a window the line goes at once: one row is made again and again.
    Pending kept;
    Pending& row = m_window == 0 ? m_direct : kept;
    row.serial = serial;
    // The direct row is used again for each line, so its old values are wiped; a column this line
    // leaves empty would otherwise keep the previous line's value.
    if (row.values.size() != m_sent.size())
        row.values = QVariantList(m_sent.size());
    else
        for (QVariant& x : row.values)
            x = QVariant();
    QVariantList& v = row.values;
    QVariant amount;
    for (TImpZoneField* f : zone->fFields) {
        // A missing value leaves its slot null rather than being converted.
        if (!f->IsPostable || isEmptyValue(f->Value))
            continue;
        const TImpFieldDef* def = f->fFieldDef;
        const int column = ColumnOfDefinition(def);
        if (column >= 0) {
            // Cannot be -1 here: prepareColumns went through the same zones and gave a slot to
            // each bound column.
            const int slot = m_slotOf[size_t(column)];
            storeValue(v, slot, column, f->Value, def->fname, serial);
            if (options.debug)
                log(QStringLiteral("  %1: %2").arg(def->fname, TImporter::ValueToText(v[slot])));
            if (def->fname == QLatin1StringView("amountpaid"))
                amount = v[slot];
        }
        // The code type comes from the field's own setting, not from the value read, and is stored
        // when the matching code has a value.
        if (def->fname == QLatin1StringView("code"))
            v[m_slotCodeType[0]] = truncated(f->fCodeType, 10);
        else if (def->fname == QLatin1StringView("code2"))
            v[m_slotCodeType[1]] = truncated(f->fCodeType, 10);
        else if (def->fname == QLatin1StringView("code3"))
            v[m_slotCodeType[2]] = truncated(f->fCodeType, 10);
    }
    // A line without an amount counts as 0 in the totals and in amountpaidincurrency.
    const double lineAmount = amount.isValid() ? amount.toDouble() : 0.0;
    m_fileAmount += lineAmount;
    m_tabAmount += lineAmount;
    const QString sheet = imp->status_tabname;
    // Consecutive lines mostly share file, sheet and zone, so the identifier is built again just
    // when one of the three changes.
    if (m_zoneIdFile != m_fileNumber || m_zoneIdSheet != sheet || m_zoneIdZone != zone->fname) {
        m_zoneIdFile = m_fileNumber;
        m_zoneIdSheet = sheet;
        m_zoneIdZone = zone->fname;
        m_zoneId = truncated(ZoneId(m_fileNumber, sheet, zone->fname), 200);
    }
    v[m_slotZone] = m_zoneId;
    // An empty option leaves the currency the filter read, if it read one; the paid date below
    // follows the same rule.
    if (!options.currency.isEmpty())
        v[m_slotCurrency] = truncated(options.currency, 4);
    v[m_slotThirdParty] = options.idthirdparty;
    if (!sheet.isEmpty())
        v[m_slotTab] = truncated(sheet, 100);
    // The line number as text, padded with spaces to six places: a currligne of 41 gives "    42".
    v[m_slotDebug] = PadLeftChar(QString::number(imp->currligne + 1), u' ', 6);
    v[m_slotLine] = imp->currligne + 1;
    v[m_slotInCurrency] = lineAmount;
    if (options.rightsDate.isValid())
        v[m_slotDatePaid] = options.rightsDate;
    // Without a condition to test the lines as read, nor a counter-value to
    // spread over their total, the share kept and the tag are set here: the
    // same double arithmetic the server would do, without a second pass.
    if (m_foldShare) {
        // An amount of 200 with a share of 75 gives 150. Otherwise the slot keeps the amount as
        // read until adjust overwrites it from amountpaidincurrency.
        v[m_slotAmount] = lineAmount * options.shareToKeep / 100;
        if (options.idTag > 0)
            v[m_slotTag] = options.idTag;
    }
    if (m_window == 0) {
        send(row);
        return;
    }
    m_pending.push_back(std::move(row));
    // With a window of 3, the fourth line sends the first one off. The window is at least 1 here,
    // so the line just posted stays and becomes the current one.
    while (int(m_pending.size()) > m_window) {
        send(m_pending.front());
        m_pending.pop_front();
    }
    m_current = m_pending.empty() ? nullptr : &m_pending.back();
}

bool RoyaltyRun::onReload(TImporter* imp, TImpZone* zone, int serial)
{
    // The binary search needs the kept lines in rising serial order, which holds as long as
    // records are posted in that order.
    auto it = std::lower_bound(m_pending.begin(), m_pending.end(), serial,
                               [](const Pending& p, int s) { return p.serial < s; });
    if (it == m_pending.end() || it->serial != serial) {
        if (!m_pending.empty() && serial > 0 && serial < m_pending.front().serial)
            log(QStringLiteral("La ligne %1 est déjà transmise au serveur : elle ne peut plus être relue").arg(serial));
        return false;
    }
    // Fields get the values back in their column's type, not as first read, and a null slot
    // empties its field.
    for (TImpZoneField* f : zone->fFields) {
        const int column = ColumnOfDefinition(f->fFieldDef);
        if (column >= 0)
            f->Value = it->values[m_slotOf[size_t(column)]];
    }
    // Makes this line the target of the next onResave.
    m_current = &*it;
    return true;
}

void RoyaltyRun::onResave(TImporter* imp, TImpZone* zone)
{
    if (!m_current)
        return;
    for (TImpZoneField* f : zone->fFields) {
        const int column = ColumnOfDefinition(f->fFieldDef);
        // An empty field leaves the stored value alone, so a resave can replace a value but not
        // remove one.
        if (column >= 0 && !isEmptyValue(f->Value))
            storeValue(m_current->values, m_slotOf[size_t(column)], column, f->Value, f->fFieldDef->fname,
                       m_current->serial);
    }
}

// The line is final from here: onReload cannot find it any more.
void RoyaltyRun::send(Pending& p)
{
    m_loader->add(p.values);
}

void RoyaltyRun::flushAll()
{
    // The lines are about to leave the window, so the pointer to one of them is dropped first.
    m_current = nullptr;
    while (!m_pending.empty()) {
        send(m_pending.front());
        m_pending.pop_front();
    }
    const qint64 total = m_loader->queued();
    int shown = -1;
    m_loader->finish([&] {
        // 45000 lines loaded of 60000 queued give 75. The callback runs every 50 ms or so, hence
        // the report just when the figure has changed.
        const int percent = total ? int(m_loader->loaded() * 100 / total) : 100;
        if (percent != shown && events.loadProgress) {
            shown = percent;
            events.loadProgress(percent);
        }
        pump();
    });
}

void RoyaltyRun::adjust()
{
    // The dynamic condition: the lines whose key the server's condition
    // returns, the others left out.
    if (options.idCondition > 0) {
        exec(QStringLiteral("DROP TABLE IF EXISTS tmpdd2; "));
        // The join keeps the lines whose key the condition returns. The extra column id does no
        // harm later, because Validate lists by name the columns it copies.
        exec(QStringLiteral("CREATE TEMP TABLE tmpdd2 AS SELECT t.*, d.id FROM tmpdd t "
                            "JOIN dynamiccondition_byid($1::integer, NULL, NULL, 'tmpdd') d ON d.id = t.idright"),
             {options.idCondition});
        exec(QStringLiteral("DROP TABLE tmpdd; ALTER TABLE tmpdd2 RENAME TO tmpdd;"));
    }
    // The share kept and the counter-value.
    if (options.counterValue) {
        // The total is taken after the condition has removed its lines, so the counter-value is
        // spread over the lines that remain.
        const db::Result r = m_conn.exec(QStringLiteral("SELECT COALESCE(sum(amountpaidincurrency), 0) FROM tmpdd"));
        const double total = r.value(0, 0).toDouble();
        // Nothing may be stored from a coefficient that cannot be computed.
        if (total == 0)
            throw Failure(Err_NullAmountInCurrency);
        // With a total of 200, a counter-value of 100 and a share of 50, a line of 40 gives 40 ×
        // 50 / 100 × 0.5 = 10.
        exec(QStringLiteral("UPDATE tmpdd SET amountpaid = amountpaidincurrency * $1::float8 / 100 * $2::float8"),
             {options.shareToKeep, *options.counterValue / total});
    } else if (!m_foldShare) {
        // The case of a condition without a counter-value: the same product onPost computes when
        // it can, made here on the lines left.
        exec(QStringLiteral("UPDATE tmpdd SET amountpaid = amountpaidincurrency * $1::float8 / 100"),
             {options.shareToKeep});
    }
    // The forced tag.
    if (options.idTag > 0 && !m_foldShare)
        exec(QStringLiteral("UPDATE tmpdd SET idtag = $1::integer"), {options.idTag});
}

void RoyaltyRun::forceDates()
{
    for (const ImportFile& f : files) {
        if (f.filenumber < 0)
            continue;
        // The pattern limits the update to this file's lines. The origin date is worked out by the
        // server from each line's own sacem_repartorigine.
        if (f.ForceRightsDate.isValid())
            exec(QStringLiteral(
                     "UPDATE tmpdd SET date_paid = $1::date, date_origin = sacem_premjourrepart(sacem_repartorigine) "
                     "WHERE tmpzoneid LIKE $2 ESCAPE '\\'"),
                 {f.ForceRightsDate, FilePattern(f.filenumber)});
        if (f.force_sacem_numrepart > 0)
            exec(QStringLiteral("UPDATE tmpdd SET sacem_numrepart = $1::integer WHERE tmpzoneid LIKE $2 ESCAPE '\\'"),
                 {f.force_sacem_numrepart, FilePattern(f.filenumber)});
    }
}

// Per file and per sheet: the server groups the lines by zone, the groups
// are then gathered by the file part and the sheet part of their
// identifiers.
void RoyaltyRun::report()
{
    const QString sql =
        QStringLiteral("SELECT tmpzoneid, count(*), COALESCE(sum(amountpaid), 0), "
                       "COALESCE(sum(amountpaidincurrency), 0), min(date_paid) FROM tmpdd GROUP BY tmpzoneid");
    const db::Result r = m_conn.exec(sql);
    struct Group {
        qint64 count = 0;
        double amount = 0, inCurrency = 0;
        QDate first;
    };
    QHash<QString, Group> byFile;
    QHash<QString, double> bySheet;
    for (int i = 0; i < r.rowCount(); ++i) {
        const QString id = r.text(i, 0);
        // Zones of one file meet under its number; the first one creates the group with zero
        // totals.
        Group& g = byFile[capture(FilePart, id)];
        g.count += r.value(i, 1).toLongLong();
        const double amount = r.value(i, 2).toDouble();
        g.amount += amount;
        g.inCurrency += r.value(i, 3).toDouble();
        const QDate d = r.isNull(i, 4) ? QDate() : r.value(i, 4).toDate();
        // Keeps the earliest paid date among the file's zones; zones without a date are left out
        // of the comparison.
        if (d.isValid() && (!g.first.isValid() || d < g.first))
            g.first = d;
        bySheet[capture(SheetPart, id)] += amount;
    }
    for (ImportFile& f : files) {
        const auto it = f.filenumber >= 0 ? byFile.constFind(QString::number(f.filenumber)) : byFile.constEnd();
        // A file never read, or with no line left in tmpdd, gets error code 1, and Validate then
        // passes over it.
        if (it == byFile.constEnd()) {
            f.nbLines = 0;
            f.Montant = 0;
            f.ErrorCode = 1;
            continue;
        }
        f.nbLines = int(it->count);
        f.Montant = it->amount;
        f.montantendevise = it->inCurrency;
        if (it->first.isValid())
            f.date_paid = it->first;
        f.ErrorCode = 0;
    }
    for (ImportTab& t : tabs)
        t.amount = bySheet.value(QString::number(t.filenumber) + u'-' + t.name, 0.0);
}

void RoyaltyRun::Validate()
{
    // Keeps lines of a failed or aborted run out of rights, and also a second validation of the
    // same run.
    if (!m_succeeded)
        throw Failure(QStringLiteral("Aucun import réussi à valider"));
    m_stored.clear();
    // The columns of a line that can hold a value in tmpdd: those the run
    // sent and those its adjustments set (the others are empty there), but
    // its key and what the database sets itself.
    QStringList cols{QStringLiteral("idimport")};
    for (const QString& name : m_sent)
        if (!cols.contains(name) && name != u"idright" && name != u"creator" && name != u"created")
            cols << name;
    // Columns that adjust or forceDates may have filled although no line was sent with them; those
    // already listed are not repeated.
    for (const char* set : {"date_origin", "sacem_numrepart", "date_paid", "amountpaid", "idtag"})
        if (!cols.contains(QLatin1String(set)))
            cols << QLatin1String(set);
    // Quoting waits until the comparisons by plain name are done; from here on the names must be
    // looked up in their quoted form.
    for (QString& c : cols)
        c = db::quoteIdentifier(c);
    QStringList from = cols;
    // Both lists keep the same order and differ in one place: the select side supplies the new
    // import's number where the insert side names idimport.
    from[cols.indexOf(QStringLiteral("\"idimport\""))] = QStringLiteral("$1::integer");
    const QString insertLines =
        QStringLiteral("INSERT INTO rights (%1) SELECT %2 FROM tmpdd WHERE tmpzoneid LIKE $2 ESCAPE '\\'")
            .arg(cols.join(u','), from.join(u','));
    const QString insertImport = QStringLiteral(
        "INSERT INTO imports (itype, isubtype, filtername, libelle, idthirdparty, nomfic, fullfilename, montant, "
        "montantdevise, rightsdate) VALUES ('RIGHTS', $1, $2, $3, $4, $5, $6, $7, $8, $9::date) RETURNING idimport");
    QList<int> stored;
    {
        // Declared before the transaction guard and so destroyed after it: on a failure the
        // rollback comes first, then the audit object's own end.
        AuditOff audit(m_conn);
        db::TransactionGuard tx(m_conn);
        for (const ImportFile& f : files) {
            if (f.ErrorCode != 0)
                continue;
            // One imports row per file; its returned number goes into that file's lines just
            // below. A missing third party or date is stored as null.
            const db::Result r = m_conn.exec(
                insertImport, {db::toWire(options.filterName.left(10)), db::toWire(options.filterName.left(200)),
                               db::toWire(options.providerName.left(100)),
                               db::toWire(options.idthirdparty > 0 ? QVariant(options.idthirdparty) : QVariant()),
                               db::toWire(QFileInfo(f.Filename).fileName().left(200)), db::toWire(f.Filename.left(512)),
                               db::toWire(f.Montant), db::toWire(f.montantendevise),
                               db::toWire(f.date_paid.isValid() ? QVariant(f.date_paid) : QVariant())});
            const int id = r.value(0, 0).toInt();
            exec(insertLines, {id, FilePattern(f.filenumber)});
            stored << id;
            // Called before the commit, so a failure in a later file still undoes the import
            // announced here.
            if (events.fileValidated)
                events.fileValidated(id, f);
        }
        // TRUNCATE is transactional in PostgreSQL, so if the commit fails the lines are back in
        // tmpdd.
        exec(QStringLiteral("TRUNCATE tmpdd"));
        tx.commit();
        audit.restore();
    }
    // Filled from the local list after the commit, so the numbers kept are those of imports that
    // were really stored.
    m_stored = stored;
    m_succeeded = false;
}

} // namespace vesk::royalty
