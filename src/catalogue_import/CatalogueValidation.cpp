/*
 * Stores a catalogue already read into memory tables in the database, inside a single transaction.
 * Run resets the state, then goes through works, holders, share chains, recordings and messages in
 * that order. The first two phases decide row by row in memory, collecting keys, changed columns
 * and links in the shared Impl, then write new rows by COPY and changed ones by UPDATE. The key
 * decided for a work goes back into its row, where the later phases look for it, so works must
 * come first. An interruption sets a flag that ends the loops; Run then throws instead of
 * committing.
 */
#include "CatalogueValidation.h"

#include "importer/zelImporter.h"
#include "platform/db/BulkLoader.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "shell/AuditSwitch.h"
#include "shell/Ravav32.h"

#include <QSet>
#include <QTime>

#include <algorithm>

namespace vesk {

namespace ImportCatalogues {
VESK_RESOURCESTRING(ImportCatalogues, Err_UserInterrupt, "Interruption utilisateur");
VESK_RESOURCESTRING(ImportCatalogues, Err_ValidationCancelled, "Validation annulée, rien n'a été importé : %s");
VESK_RESOURCESTRING(ImportCatalogues, Msg_UnknownWork, "Oeuvre inconnue : %s");
VESK_RESOURCESTRING(ImportCatalogues, Err_FallbackCollision, "%s : %s (Fallback sur le champ %s)");
VESK_RESOURCESTRING(ImportCatalogues, Err_FallbackAlreadyThere, "Valeur déjà présente : %s");
} // namespace ImportCatalogues

using namespace ImportCatalogues;

namespace {

// Differs from an empty tab name, so the first retained row opens a group even when the catalogue
// has no tabs.
const QString NoGroupYet = QStringLiteral("***n*o*n*e***");

// Null and the empty string count as blank, while zero and false do not: a stored duration of 0 is
// a filled column and is not completed by uwEmptyOnly.
bool blank(const QVariant& v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// The work columns a catalogue writes: the imported column, the stored one.
struct WorkColumn {
    int imported;
    const char* stored;
};
// The position here is the slot in Work::v and dirty, and also the column order of the SELECT, the
// COPY and the UPDATE. A column added here shifts the slots after it, so WcCompany, WcCocv and
// WcCount must move with it.
const std::array<WorkColumn, 11> WorkColumns{{
    {Oeu::title, "titrelong"},
    {Oeu::subtitle, "soustitre"},
    {Oeu::film, "contrattiredufilm"},
    {Oeu::album, "fromalbum"},
    {Oeu::notes, "observations"},
    {Oeu::lyrics, "lyrics"},
    {Oeu::interprete, "interprete"},
    {Oeu::cotage, "cotage"},
    {Oeu::regdate, "datedepotsacem"},
    {Oeu::datecontrat, "datecontrat"},
    {Oeu::duree, "duree"},
}};
// Stored columns of a work, in this order: the eleven above, then these.
enum : int { WcCompany = 11, WcCocv = 12, WcCount = 13 };

// Parallel to HolderImported: index c names the same datum in both arrays and in Holder::v, so the
// two must be changed together.
const std::array<const char*, 5> HolderColumns{{"nom", "lastname", "firstname", "societede", "societedr"}};
const std::array<int, 5> HolderImported{{Ad::name, Ad::lastname, Ad::firstname, Ad::societede, Ad::societedr}};
// The two code columns follow the five name and society columns, so these values depend on the
// length of HolderColumns.
enum : int { HcCodecle = 5, HcCodecae = 6, HcCount = 7 };

// Float columns of a chain row that the table defaults to 0, booleans to
// false: a share left empty by the catalogue is stored as the default.
bool defaultsToZero(int col)
{
    switch (col) {
    case Loader::qpdepsacem:
    case Loader::qpdrmsacem:
    case Loader::qpphonosacem:
    case Loader::mechowned:
    case Loader::perfowned:
    case Loader::syncowned:
    case Loader::mechcoll:
    case Loader::perfcoll:
    case Loader::synccoll:
    case Loader::qpspecialsplitrate: return true;
    default: return false;
    }
}

} // namespace

// A typed name wins; otherwise the name is built from the filter and the file. With no typed name,
// filter "Excel" and file "C:\in\cat.v2.xls" give "ImportCat Excel cat.v2".
QString ValidationGroupBaseName(const QString& typedName, const QString& filterName, const QString& fileName)
{
    const QString typed = typedName.trimmed();
    if (!typed.isEmpty())
        return typed;
    // The file may come from either kind of system: both separators count.
    QString name = fileName.mid(int(std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'))) + 1);
    // Only the last extension is cut. A file called ".xls" leaves an empty name, and the final
    // trim then removes the trailing space.
    const int dot = int(name.lastIndexOf(u'.'));
    if (dot >= 0)
        name.truncate(dot);
    return QString(QStringLiteral("ImportCat ") + filterName + u' ' + name).trimmed();
}

// Base name "Spring" and tab "Pop" give "Spring - Pop"; an empty tab or "N/A" gives "Spring"
// alone.
QString ValidationGroupName(const QString& baseName, const QString& tab)
{
    if (tab.isEmpty() || tab == u"N/A")
        return baseName;
    return baseName + QStringLiteral(" - ") + tab;
}

// Turns a duration into a time of day counted from midnight: 3723045 ms gives "01:02:03.045".
// QTime wraps at midnight, so a duration of 24 hours or more starts again from zero.
QString ElapsedText(qint64 msecs)
{
    return QTime(0, 0).addMSecs(int(msecs)).toString(QStringLiteral("hh:mm:ss.zzz"));
}

// Working state of one run. Run creates it afresh and releases it on success and on failure alike,
// so nothing here may be needed after Run returns.
struct CatalogueValidation::Impl {
    // A work as the database holds it (identified works) or will hold it
    // (new ones), with the columns this run changed.
    struct Work {
        std::array<QVariant, WcCount> v;
        // Marks the slots to put in the UPDATE of an identified work. They get set on new works
        // too, but are ignored there because the COPY sends all the columns.
        std::array<bool, WcCount> dirty{};
        bool isnew = false;
    };
    QHash<int, Work> works;
    QList<int> newWorks; // in creation order
    // Keys drawn from the sequences and not used yet. What remains at the end of the run is
    // dropped, which leaves gaps in the numbering.
    QList<int> worksPool, holdersPool;

    struct Holder {
        std::array<QVariant, HcCount> v;
        std::array<bool, HcCount> dirty{};
        // Read from the database and passed on to the share chains; it is not among the columns
        // written back.
        QVariant controlled;
        bool isnew = false;
    };
    QHash<int, Holder> holders;
    QList<int> newHolders;
    QHash<int, QString> societies; // idsprd -> name

    struct Code {
        // The work key in workCodes, the holder key in holderCodes.
        int key;
        QString codetype, code, titre;
    };
    std::vector<Code> workCodes, holderCodes;
    QList<QVariantList> groupLinks, tagLinks, subtitles;
    QList<int> toClean;
    // Mirrors toClean for a quick test, so that a work met on several rows is listed once.
    QSet<int> toCleanSet;
    // Filled in two steps: phaseHolders adds the decided holders, phaseChains the rest.
    ShareChainInputs chains;
};

CatalogueValidation::CatalogueValidation(db::Connection& connection, CatalogueLayout& layout, CatalogueTables& tables,
                                         CatalogueMatcher& matcher)
    : m_conn(connection), m_layout(layout), m_tables(tables), m_matcher(matcher)
{}

// Defined here because Impl is complete only in this file, and deleting it needs the full type.
CatalogueValidation::~CatalogueValidation() = default;

// Once the hook has answered true the flag stays set and the hook is not asked again, so later
// loops stop at their first test. Without a hook, only an interruption coming from the work
// matching can set it.
bool CatalogueValidation::interrupted()
{
    if (!m_interrupted && m_hooks->interrupted && m_hooks->interrupted())
        m_interrupted = true;
    return m_interrupted;
}

void CatalogueValidation::progress(int phase, int done, int total)
{
    if (m_hooks->progress)
        m_hooks->progress(phase, done, total);
}

// The time logged runs since the previous call. Phases 1 to 3 call this before their last database
// writes, so the time of those writes is counted in the next phase that reports.
void CatalogueValidation::endPhase(int phase)
{
    log << QStringLiteral("Phase %1 : ").arg(phase) + ElapsedText(m_phaseTimer.elapsed());
    m_phaseTimer.restart();
}

// Hands out a key before the row exists, so codes and links can refer to it while everything is
// still in memory.
int CatalogueValidation::nextKey(const char* sequence, QList<int>& pool)
{
    // Keys are drawn from the table's sequence by blocks, so that a new row
    // has its key at once and the rows go by COPY at the end of the phase.
    if (pool.isEmpty()) {
        const db::Result r =
            db::exec(m_conn, QStringLiteral("SELECT nextval($1::regclass) FROM generate_series(1,256)"),
                     {QString::fromLatin1(sequence)});
        // Filled backwards because takeLast takes from the end: keys 1001 to 1256 are handed out
        // starting with 1001.
        for (int i = r.rowCount() - 1; i >= 0; --i)
            pool << r.text(i, 0).toInt();
    }
    return pool.takeLast();
}

// Runs the whole import and leaves the results in log, counts, idimport and DictIdoeu. Any
// failure, an interruption included, is rethrown once the total time has been logged.
void CatalogueValidation::Run(const ValidationOptions& options, const ValidationHooks& hooks)
{
    QElapsedTimer total;
    total.start();
    // Only the addresses are kept: both objects must stay alive until the call ends.
    m_options = &options;
    m_hooks = &hooks;
    m_interrupted = false;
    log.clear();
    counts = {};
    DictIdoeu.clear();
    idimport = 0;
    d = std::make_unique<Impl>();
    m_hasHolders = !m_tables.vAd.isEmpty();
    // A row keeps no key of an earlier run that was rolled back.
    for (int w = 0; w < m_tables.vOeu.rowCount(); ++w) {
        // The later phases skip rows whose key is not positive, so -1 also covers rows that are
        // not retained or that an interruption leaves unvisited.
        m_tables.vOeu.set(w, Oeu::realidoeu, -1);
        m_tables.vOeu.set(w, Oeu::isnew, false);
    }
    try {
        db::TransactionGuard transaction(m_conn);
        runPhases();
        // The phases return normally when interrupted. Throwing here is what keeps their partial
        // writes from reaching the commit.
        if (m_interrupted)
            throw EImporterException(Err_UserInterrupt.text());
        transaction.commit();
    } catch (...) {
        d.reset();
        totalMsecs = total.elapsed();
        log << QStringLiteral("Total time : ") + ElapsedText(totalMsecs);
        throw;
    }
    d.reset();
    totalMsecs = total.elapsed();
    log << QStringLiteral("Total time : ") + ElapsedText(totalMsecs);
}

// The import row comes first because its key is stamped on the rows that follow. The code types
// are forced before the caches are built from the layout, and holders are decided before the
// chains that refer to them.
void CatalogueValidation::runPhases()
{
    insertImport();
    // The forced code types of the nine work codes.
    const QStringList& codeNames = WorkCodeFieldNames();
    // This changes the layout itself, so the forced types remain after the run. Code names absent
    // from the layout are skipped.
    if (m_options->workCodeTypes)
        for (int i = 0; i < 9; ++i)
            if (TInternalField* f = m_layout.work().find(codeNames.at(i)))
                f->fCodeType = (*m_options->workCodeTypes)[size_t(i)];
    m_matcher.BuildCodesCache(m_conn, m_layout.work(), QStringLiteral("oeu"), m_options->provider);
    m_matcher.BuildCodesCache(m_conn, m_layout.shareholder(), QStringLiteral("ad"), m_options->provider);
    m_matcher.LoadWorksFallbackCache(m_conn, m_layout, m_options->match);
    m_matcher.LoadHoldersFallbackCache(m_conn, m_layout);
    // Started after the caches are loaded: their loading time shows in the total but in no phase.
    m_phaseTimer.start();

    phaseWorks();
    if (m_hasHolders) {
        phaseHolders();
        phaseChains();
    }
    phaseRecordings();
    phaseMessages();
}

// Records the import and keeps its generated key in idimport. The filter name serves both as label
// and as filter name.
void CatalogueValidation::insertImport()
{
    const QString& file = m_options->fileName;
    const QString shortName = file.mid(int(std::max(file.lastIndexOf(u'/'), file.lastIndexOf(u'\\'))) + 1);
    const db::Result r =
        db::exec(m_conn,
                 QStringLiteral("INSERT INTO imports (itype,isubtype,nomfic,fullfilename,libelle,idthirdparty,"
                                "filtername) VALUES ($1,$2,$3,$4,$5,$6,$7) RETURNING idimport"),
                 {QStringLiteral("CATALOGUE"), QStringLiteral("Principale"), shortName, file, m_options->filterName,
                  m_options->provider, m_options->filterName});
    idimport = r.text(0, 0).toInt();
}

// Decides for each retained row whether it is a known work, a new one or neither, and queues what
// follows from that. Apart from the groups, whose keys are needed at once, nothing is inserted
// until writeWorks.
void CatalogueValidation::phaseWorks()
{
    CatTable& vOeu = m_tables.vOeu;
    const ValidationOptions& o = *m_options;
    Impl& s = *d;

    // The works as stored, found by key instead of one query per row.
    {
        QStringList columns;
        for (const WorkColumn& c : WorkColumns)
            columns << QString::fromLatin1(c.stored);
        columns << QStringLiteral("idsociete") << QStringLiteral("cocv");
        const db::Result r =
            m_conn.exec(QStringLiteral("SELECT idoeu,") + columns.join(u',') + QStringLiteral(" FROM oeu"));
        s.works.reserve(r.rowCount());
        for (int row = 0; row < r.rowCount(); ++row) {
            Impl::Work& w = s.works[r.text(row, 0).toInt()];
            // Result column 0 is the key, so slot c is read from column c + 1.
            for (int c = 0; c < WcCount; ++c)
                w.v[size_t(c)] = r.value(row, c + 1);
        }
    }
    // Starts with the works that already carry the tag and grows with those tagged here, which
    // prevents a duplicate link from either source.
    QSet<int> tagged;
    if (!o.tag.isNull()) {
        const db::Result r = db::exec(
            m_conn, QStringLiteral("SELECT idoeu FROM taglinks WHERE idtag=$1 AND idoeu IS NOT NULL"), {o.tag});
        for (int row = 0; row < r.rowCount(); ++row)
            tagged.insert(r.text(row, 0).toInt());
    }

    // Keyed by work key: a used, kept IDOEU key holds a value on the first row.
    bool keyedByWorkKey = false;
    // Only the first row is examined, whether retained or not, and its answer holds for the whole
    // file.
    if (vOeu.rowCount() > 0)
        for (const auto& f : m_layout.work())
            if (f->fused && f->fKeepMe && (f->fKeyType == ktPrimary || f->fKeyType == ktUnique)
                && f->fCodeType == u"IDOEU" && !blank(f->value(vOeu, 0)))
                keyedByWorkKey = true;

    const QString baseName = ValidationGroupBaseName(o.groupName, o.filterName, o.fileName);
    QString lastGroup = NoGroupYet;
    int group = 0;
    QSet<int> inGroup;
    const TInternalField* fallback = m_layout.work().FallBackField;
    const int rows = vOeu.rowCount();

    for (int w = 0; w < rows && !interrupted(); ++w) {
        progress(1, w + 1, rows);
        if (!m_tables.isRetained(w))
            continue;
        const QString tab = vOeu.text(w, Oeu::Onglet);
        // A group is opened when the tab differs from that of the previous retained row, not once
        // per distinct tab: rows under A, A, B, A produce three groups. Rows of a tab therefore
        // need to be contiguous to share a group.
        if (tab != lastGroup) {
            const QString name = ValidationGroupName(baseName, tab);
            const db::Result r =
                o.groupType.isNull()
                    ? db::exec(m_conn, QStringLiteral("INSERT INTO groupes (nom) VALUES ($1) RETURNING idgroupe"),
                               {name})
                    : db::exec(
                        m_conn,
                        QStringLiteral("INSERT INTO groupes (nom,idtypegroupe) VALUES ($1,$2) RETURNING idgroupe"),
                        {name, o.groupType});
            group = r.text(0, 0).toInt();
            ++counts.groups;
            // Duplicates are tested within one group, so the same work may still be linked to
            // several groups.
            inGroup.clear();
            lastGroup = tab;
        }

        QString idoeuRead;
        // Without an askWork hook, a row that would need the user's answer is treated as having no
        // match.
        const int found = m_matcher.DecideWork(
            m_layout, m_tables, w, o.match,
            [&](int suggested) { return m_hooks->askWork ? m_hooks->askWork(w, suggested) : NoMatch; }, &idoeuRead);
        if (found == MatchInterrupted) {
            m_interrupted = true;
            break;
        }
        // When nothing matches and no work is created, key keeps the NoMatch value; the steps
        // below test key > 0 before using it.
        int key = found;
        bool isnew = false;
        Impl::Work* work = nullptr; // the positioned work
        if (found == NoMatch) {
            // A file keyed by work key refers to existing works, so an unknown key is logged and
            // the row creates nothing.
            if (keyedByWorkKey) {
                log << Msg_UnknownWork.format({idoeuRead});
            } else if (!o.dontCreateNewWorks) {
                key = nextKey("oeu_idoeu_seq", s.worksPool);
                isnew = true;
                // A pointer into the hash, which an insertion may invalidate. It holds because
                // nothing else is inserted into works before this row is finished.
                work = &s.works[key];
                work->isnew = true;
                s.newWorks << key;
                ++counts.worksCreated;
            }
        } else if (o.updateWorks == uwEmptyOnly || o.updateWorks == uwOverwrite) {
            // Reached only by the two updating options; otherwise work stays null and the stored
            // columns are left alone. Works created earlier in this run are in the same hash and
            // are found here too.
            const auto it = s.works.find(found);
            if (it != s.works.end())
                work = &*it;
        }

        if (work) {
            // A row that follows another to the same new work updates it as
            // an identified work.
            const bool always = isnew || o.updateWorks == uwOverwrite;
            auto assign = [&](int col, const QVariant& value) {
                // The null state is compared separately, since a null and an empty value can
                // compare equal. A column that does not change stays clean and causes no UPDATE.
                if (work->v[size_t(col)] != value || work->v[size_t(col)].isNull() != value.isNull()) {
                    work->v[size_t(col)] = value;
                    work->dirty[size_t(col)] = true;
                }
            };
            for (size_t c = 0; c < WorkColumns.size(); ++c) {
                const QVariant value = vOeu.at(w, WorkColumns[c].imported);
                // A null in the catalogue never erases a stored value, even when overwriting. An
                // empty string that is not null does go through in that case.
                if (value.isNull())
                    continue;
                if (always || blank(work->v[c]))
                    assign(int(c), value);
            }
            // The company chosen for the import does not follow the empty-only rule: with stored
            // company 3 and option 7, the work gets 7 under either updating option.
            if (!o.company.isNull()
                && (isnew || work->v[WcCompany].isNull() || work->v[WcCompany].toInt() != o.company.toInt()))
                assign(WcCompany, o.company.toInt());
        }

        if (key > 0 && !m_interrupted) {
            // Keeps the used string fields that act as primary or unique keys. IDOEU is left out
            // because it is the work's own key, not a code to store.
            for (const auto& f : m_layout.work()) {
                if (!f->fused || !f->fKeepMe || !f->hasColumn()
                    || (f->fFieldDef ? f->fFieldDef->ftype : f->ftype) != iftString
                    || (f->fKeyType != ktPrimary && f->fKeyType != ktUnique) || f->fCodeType == u"IDOEU")
                    continue;
                const QString value = f->value(vOeu, w).toString();
                if (value.isEmpty())
                    continue;
                // A code already known for some work, this one or another, is not queued again.
                // Adding it to the cache at once lets later rows see it before it is in the
                // database; it is cached without leading zeros, "00123" as "123".
                if (m_matcher.FindWorkByCode(f->fCodeType, value) == NoMatch) {
                    s.workCodes.push_back({key, f->fCodeType, value, vOeu.text(w, Oeu::title).left(50)});
                    m_matcher.AddWorkCodeToCache(f->fCodeType, StripLeadingZeros(value), key);
                }
                // Under uwNone an identified work still gains new codes above, but its cocv column
                // is not touched.
                if (!isnew && o.updateWorks == uwNone)
                    continue;
                // When several fields qualify on one row, the first fills a blank cocv and the
                // others leave it, whereas uwOverwrite lets the last one win.
                if (work && (f->fCodeType == u"CoCv" || f->fKeyType == ktPrimary)
                    && (blank(work->v[WcCocv]) || o.updateWorks == uwOverwrite)
                    && work->v[WcCocv].toString() != value) {
                    work->v[WcCocv] = value.left(40);
                    work->dirty[WcCocv] = true;
                }
            }
        }

        // Lists the identified works whose chains will be replaced. A second row for a work
        // created in this run lands here too, which does no harm: the deletion runs before
        // phaseChains adds any chain.
        if (m_hasHolders && key > 0 && !isnew
            && (o.updateHolders == uhReplaceProvider || o.updateHolders == uhReplaceAll)
            && !s.toCleanSet.contains(key)) {
            s.toCleanSet.insert(key);
            s.toClean << key;
        }
        if (key > 0 && (isnew || !o.onlyNewWorksToGroup) && !inGroup.contains(key)) {
            inGroup.insert(key);
            s.groupLinks << QVariantList{group, key};
        }
        if (key > 0 && (isnew || !o.tagNewWorksOnly) && !o.tag.isNull() && !tagged.contains(key)) {
            tagged.insert(key);
            s.tagLinks << QVariantList{o.tag, key};
        }
        // Identified works get no extra row in subtitles; for them only the soustitre column may
        // change.
        if (isnew && key > 0 && !vOeu.isBlank(w, Oeu::subtitle))
            s.subtitles << QVariantList{key, vOeu.at(w, Oeu::subtitle)};

        // This is how phases 3 to 5 get from a catalogue row to its stored work.
        vOeu.set(w, Oeu::realidoeu, key);
        vOeu.set(w, Oeu::isnew, isnew);
        if (key > 0) {
            // Maps the database key to the catalogue's own id. When several rows lead to the same
            // work, the last one stays.
            DictIdoeu.insert(key, vOeu.integer(w, Oeu::id));
            // Lets a later row match this new work by its fallback value, although it is not in
            // the database yet.
            if (isnew && fallback) {
                const QString value = fallback->value(vOeu, w).toString();
                if (!value.isEmpty())
                    m_matcher.AddWorkCandidate(value, key);
            }
        }
    }
    progress(1, rows, rows);
    endPhase(1);
    // Also runs after an interruption; the rows written then disappear with the uncommitted
    // transaction.
    writeWorks();
}

// Writes what phaseWorks queued, the works before the codes, groups, tags and subtitles that refer
// to their keys.
void CatalogueValidation::writeWorks()
{
    Impl& s = *d;
    // Two leading columns, then the slots of Work::v in order. The UPDATE below relies on this
    // when it reads the name of slot c at position c + 2.
    QStringList columns{QStringLiteral("idoeu"), QStringLiteral("idimport")};
    for (const WorkColumn& c : WorkColumns)
        columns << QString::fromLatin1(c.stored);
    columns << QStringLiteral("idsociete") << QStringLiteral("cocv");
    if (!s.newWorks.isEmpty()) {
        db::BulkLoader loader(m_conn, QStringLiteral("oeu"), 65536);
        loader.setColumns(columns);
        loader.begin();
        for (int key : std::as_const(s.newWorks)) {
            const Impl::Work& w = s.works[key];
            QVariantList values{key, idimport};
            for (const QVariant& v : w.v)
                values << v;
            loader.addRow(values);
        }
        loader.finish();
    }
    // Identified works: the columns that changed, one statement per work.
    for (auto it = s.works.cbegin(); it != s.works.cend(); ++it) {
        const Impl::Work& w = *it;
        if (w.isnew || std::none_of(w.dirty.begin(), w.dirty.end(), [](bool b) { return b; }))
            continue;
        QStringList sets;
        // The key takes $1, so changed columns are numbered from $2: with a new title and new
        // lyrics the statement reads "titrelong=$2,lyrics=$3 WHERE idoeu=$1".
        QVariantList values{it.key()};
        for (int c = 0; c < WcCount; ++c)
            if (w.dirty[size_t(c)]) {
                values << w.v[size_t(c)];
                sets << columns.at(c + 2) + QStringLiteral("=$") + QString::number(values.size());
            }
        db::exec(m_conn, QStringLiteral("UPDATE oeu SET ") + sets.join(u',') + QStringLiteral(" WHERE idoeu=$1"),
                 values);
        ++counts.worksUpdated;
    }
    if (!s.workCodes.empty()) {
        db::BulkLoader loader(m_conn, QStringLiteral("codesoeuvres"), 65536);
        loader.setColumns({"idoeu", "codetype", "code", "idthirdparty", "titre", "idimport"});
        loader.begin();
        // Codes and their types are cut to 40 and 10 characters here; the cache was given the full
        // value.
        for (const Impl::Code& c : s.workCodes)
            loader.addRow({c.key, c.codetype.left(10), c.code.left(40), m_options->provider, c.titre, idimport});
        counts.workCodes = int(loader.finish());
    }
    // Copies a list of ready rows and returns how many were loaded. An empty list returns 0
    // without starting a COPY.
    auto load = [&](const char* table, const QStringList& cols, const QList<QVariantList>& rows) {
        if (rows.isEmpty())
            return 0;
        db::BulkLoader loader(m_conn, QString::fromLatin1(table), 65536);
        loader.setColumns(cols);
        loader.begin();
        for (const QVariantList& r : rows)
            loader.addRow(r);
        return int(loader.finish());
    };
    counts.groupLinks = load("oegroupes", {"idgroupe", "idoeu"}, s.groupLinks);
    counts.tagLinks = load("taglinks", {"idtag", "idoeu"}, s.tagLinks);
    counts.subtitles = load("subtitles", {"idoeu", "title"}, s.subtitles);
}

// Decides each catalogue holder, completes or creates it in memory, then writes the holders and
// removes the chains to be replaced. Unlike works, a holder that is not matched is created
// whatever the options.
void CatalogueValidation::phaseHolders()
{
    const CatTable& vAd = m_tables.vAd;
    const ValidationOptions& o = *m_options;
    Impl& s = *d;
    {
        // The order matters: after the key come the seven slots of Holder::v, then controlled as
        // column 8.
        const db::Result r = m_conn.exec(QStringLiteral(
            "SELECT idad,nom,lastname,firstname,societede,societedr,codecle,codecae,controlled FROM ad"));
        s.holders.reserve(r.rowCount());
        for (int row = 0; row < r.rowCount(); ++row) {
            Impl::Holder& h = s.holders[r.text(row, 0).toInt()];
            for (int c = 0; c < HcCount; ++c)
                h.v[size_t(c)] = r.value(row, c + 1);
            h.controlled = r.value(row, 8);
        }
        const db::Result sprd = m_conn.exec(QStringLiteral("SELECT idsprd,name FROM sprd"));
        for (int row = 0; row < sprd.rowCount(); ++row)
            s.societies.insert(sprd.text(row, 0).toInt(), sprd.text(row, 1));
    }
    const TInternalField* fallback = m_layout.shareholder().FallBackField;
    const int rows = vAd.rowCount();
    for (int a = 0; a < rows && !interrupted(); ++a) {
        progress(2, a + 1, rows);
        const int found = m_matcher.DecideHolder(m_layout, m_tables, a);
        const bool isnew = found == NoMatch;
        int key = found;
        Impl::Holder* holder = nullptr;
        if (isnew) {
            key = nextKey("ad_id_seq", s.holdersPool);
            holder = &s.holders[key];
            holder->isnew = true;
            // Known in memory only, so that a later row matched to this new holder finds a value
            // to pass to the chains.
            holder->controlled = false;
            s.newHolders << key;
            ++counts.holdersCreated;
        } else if (o.updateHolders != uhNone) {
            const auto it = s.holders.find(found);
            if (it != s.holders.end())
                holder = &*it;
        }
        if (holder) {
            // Holders are only completed, whatever the option.
            for (size_t c = 0; c < HolderImported.size(); ++c) {
                QVariant value = vAd.at(a, HolderImported[c]);
                if (blank(value) || !blank(holder->v[c]))
                    continue;
                // A society given by number is replaced by its name: if society 12 is on file,
                // "12" becomes that name. A number not on file, or text, is stored as it stands.
                if (HolderImported[c] == Ad::societede || HolderImported[c] == Ad::societedr) {
                    const int id = StrToIntOrZero(value.toString());
                    if (id > 0 && s.societies.contains(id))
                        value = s.societies.value(id);
                }
                holder->v[c] = value;
                holder->dirty[c] = true;
            }
        }
        for (const auto& f : m_layout.shareholder()) {
            if (!f->fused || !f->fKeepMe || !f->hasColumn() || (f->fKeyType != ktPrimary && f->fKeyType != ktUnique))
                continue;
            const QString value = f->value(vAd, a).toString();
            // An IPI that fails its check is ignored altogether: it is neither queued as a code
            // nor copied into codecae.
            if (value.isEmpty() || (f->fCodeType == u"IPI" && !CheckIPI(value)))
                continue;
            // As for works, the cache is updated at once so that a code repeated in the file is
            // queued a single time.
            if (m_matcher.FindHolderByCode(f->fCodeType, value) == NoMatch) {
                s.holderCodes.push_back({key, f->fCodeType, value, {}});
                m_matcher.AddHolderCodeToCache(f->fCodeType, value, key, o.provider);
            }
            if (!isnew && o.updateWorks == uwNone)
                continue;
            if (!holder)
                continue;
            const int col = f->fCodeType == u"CoAd" ? int(HcCodecle) : f->fCodeType == u"IPI" ? int(HcCodecae) : -1;
            if (col < 0)
                continue;
            // Cut before comparing, so that a long code already stored in its short form is not
            // seen as a change. Unlike the name columns, a differing stored code is replaced.
            const QString stored = value.left(col == HcCodecle ? 10 : 20);
            if (holder->v[size_t(col)].toString() != stored || holder->v[size_t(col)].isNull()) {
                holder->v[size_t(col)] = stored;
                holder->dirty[size_t(col)] = true;
            }
        }
        DecidedHolder decided;
        decided.realidad = key;
        decided.isnew = isnew;
        if (!isnew) {
            const auto it = s.holders.constFind(key);
            if (it != s.holders.constEnd() && !it->controlled.isNull())
                decided.isControlled = it->controlled;
        }
        // Keyed by the catalogue's own holder id, to link the imported share rows with the stored
        // holder.
        s.chains.holders.insert(vAd.integer(a, Ad::idad), decided);
        if (isnew && fallback) {
            const QString value = fallback->value(vAd, a).toString();
            if (!value.isEmpty()) {
                // Two new holders with the same fallback value, or one that repeats a cached
                // value, could not be told apart. The exception ends the whole import, and its
                // message gives the value, the holder and the field.
                if (m_matcher.holdersFallback.contains(value))
                    throw Failure(Err_FallbackCollision.format(
                        {Err_FallbackAlreadyThere.format({value}), vAd.text(a, Ad::name), fallback->fname}));
                m_matcher.holdersFallback.insert(value, key);
            }
        }
    }
    progress(2, rows, rows);
    endPhase(2);
    writeHolders();
    // Must come before phaseChains: the deletion goes by work, so it would also remove chains just
    // imported.
    deleteReplacedChains();
}

// New holders go by COPY in creation order, then changed ones get one UPDATE each, and the codes
// come last because they refer to both.
void CatalogueValidation::writeHolders()
{
    Impl& s = *d;
    QStringList columns;
    for (const char* c : HolderColumns)
        columns << QString::fromLatin1(c);
    columns << QStringLiteral("codecle") << QStringLiteral("codecae");
    if (!s.newHolders.isEmpty()) {
        db::BulkLoader loader(m_conn, QStringLiteral("ad"), 65536);
        // The key columns are prepended for this COPY only. The UPDATE below uses the bare list,
        // so slot c is column c there, without the offset that works need.
        loader.setColumns(QStringList{QStringLiteral("idad"), QStringLiteral("idimport")} + columns);
        loader.begin();
        for (int key : std::as_const(s.newHolders)) {
            const Impl::Holder& h = s.holders[key];
            QVariantList values{key, idimport};
            for (const QVariant& v : h.v)
                values << v;
            loader.addRow(values);
        }
        loader.finish();
    }
    for (auto it = s.holders.cbegin(); it != s.holders.cend(); ++it) {
        const Impl::Holder& h = *it;
        if (h.isnew || std::none_of(h.dirty.begin(), h.dirty.end(), [](bool b) { return b; }))
            continue;
        QStringList sets;
        QVariantList values{it.key()};
        for (int c = 0; c < HcCount; ++c)
            if (h.dirty[size_t(c)]) {
                values << h.v[size_t(c)];
                sets << columns.at(c) + QStringLiteral("=$") + QString::number(values.size());
            }
        db::exec(m_conn, QStringLiteral("UPDATE ad SET ") + sets.join(u',') + QStringLiteral(" WHERE idad=$1"), values);
        ++counts.holdersUpdated;
    }
    if (!s.holderCodes.empty()) {
        db::BulkLoader loader(m_conn, QStringLiteral("codesad"), 65536);
        loader.setColumns({"idad", "codetype", "code", "idthirdparty", "idimport"});
        loader.begin();
        for (const Impl::Code& c : s.holderCodes)
            loader.addRow({c.key, c.codetype.left(10), c.code.left(20), m_options->provider, idimport});
        counts.holderCodes = int(loader.finish());
    }
}

// Deletes the chains of the listed works when the option asks for a replacement. Both ways out
// clear the tmpmatchparent marks left in the table, before phaseChains stores new ones.
void CatalogueValidation::deleteReplacedChains()
{
    Impl& s = *d;
    const int option = m_options->updateHolders;
    // After an interruption no chain is replaced.
    AuditOff audit(m_conn);
    if ((option != uhReplaceProvider && option != uhReplaceAll) || m_interrupted || s.toClean.isEmpty()) {
        m_conn.exec(QStringLiteral("UPDATE copyrightad SET tmpmatchparent=NULL WHERE tmpmatchparent IS NOT NULL"));
        return;
    }
    m_conn.exec(QStringLiteral("DROP TABLE IF EXISTS tmp_oeutoclean"));
    // Holds the keys so that one DELETE covers all the works. It belongs to the session and would
    // vanish at commit; the explicit drops also allow for a table left by an earlier use.
    m_conn.exec(QStringLiteral("CREATE TEMP TABLE tmp_oeutoclean (idoeu INTEGER) ON COMMIT DROP"));
    {
        db::BulkLoader loader(m_conn, QStringLiteral("tmp_oeutoclean"), 65536);
        loader.setColumns({QStringLiteral("idoeu")});
        loader.begin();
        for (int key : std::as_const(s.toClean))
            loader.addRow({key});
        loader.finish();
    }
    // uhReplaceProvider spares the chains of other providers, uhReplaceAll does not. With a null
    // provider the first form deletes nothing, since a comparison with NULL is not true in SQL.
    const db::Result r =
        option == uhReplaceProvider
            ? db::exec(m_conn,
                       QStringLiteral("DELETE FROM copyrightad WHERE idoeu IN (SELECT idoeu FROM tmp_oeutoclean) "
                                      "AND idthirdparty=$1"),
                       {m_options->provider})
            : m_conn.exec(QStringLiteral("DELETE FROM copyrightad WHERE idoeu IN (SELECT idoeu FROM tmp_oeutoclean)"));
    counts.chainsDeleted = int(r.rowsAffected());
    m_conn.exec(QStringLiteral("DROP TABLE IF EXISTS tmp_oeutoclean"));
    m_conn.exec(QStringLiteral("UPDATE copyrightad SET tmpmatchparent=NULL WHERE tmpmatchparent IS NOT NULL"));
}

// Gathers the inputs of the share computation, copies the resulting rows, then links them to their
// parents. It needs the work keys from phase 1 and the holders from phase 2.
void CatalogueValidation::phaseChains()
{
    Impl& s = *d;
    ShareChainInputs& in = s.chains;
    in.idimport = idimport;
    in.dictIdoeu = DictIdoeu;
    {
        const db::Result r =
            m_conn.exec(QStringLiteral("SELECT tisn,idterritoire FROM territoires WHERE tisn IS NOT NULL"));
        for (int row = 0; row < r.rowCount(); ++row)
            in.territoriesByTisn.insert(r.text(row, 0).toInt(), r.text(row, 1).toInt());
    }
    // With this option the works that already have chains must be known. They are looked up before
    // the COPY, so the rows of this import do not count.
    if (m_options->updateHolders == uhAddWhenNone) {
        QList<int> identified;
        for (int w = 0; w < m_tables.vOeu.rowCount(); ++w)
            if (m_tables.isRetained(w) && !m_tables.vOeu.boolean(w, Oeu::isnew)
                && m_tables.vOeu.integer(w, Oeu::realidoeu, -1) > 0)
                identified << m_tables.vOeu.integer(w, Oeu::realidoeu);
        if (!identified.isEmpty()) {
            const db::Result r =
                db::exec(m_conn, QStringLiteral("SELECT DISTINCT idoeu FROM copyrightad WHERE idoeu = ANY($1::int[])"),
                         {db::intArrayLiteral(identified)});
            for (int row = 0; row < r.rowCount(); ++row)
                in.worksWithCopyright.insert(r.text(row, 0).toInt());
        }
    }
    // A copy, so that the holder option and the provider can be set from the import's own options
    // without altering the caller's.
    ShareChainOptions options = m_options->shares;
    options.holdersOption = m_options->updateHolders;
    options.idthirdparty = m_options->provider;
    const CatTable loader = FillCopyrightLoader(
        m_tables, in, options, [this](int done, int total) { progress(3, done, total); },
        [this] { return interrupted(); }, [this](const QString& message) { log << message; });

    if (loader.rowCount() > 0) {
        db::BulkLoader copy(m_conn, QStringLiteral("copyrightad"), 65536);
        // Names and values both follow the loader table's column order, so a column added there is
        // copied without a change here.
        QStringList columns;
        for (int c = 0; c < loader.columnCount(); ++c)
            columns << loader.columnName(c);
        copy.setColumns(columns);
        copy.begin();
        QVariantList values;
        for (int r = 0; r < loader.rowCount(); ++r) {
            values.clear();
            for (int c = 0; c < loader.columnCount(); ++c) {
                // A null sent explicitly by COPY bypasses the table's default, so the default is
                // supplied here: an empty mechowned goes as 0.0 and an empty iscontrolled as
                // false. Other nulls stay null.
                const QVariant& v = loader.at(r, c);
                if (v.isNull() && defaultsToZero(c))
                    values << 0.0;
                else if (v.isNull() && (c == Loader::iscontrolled || c == Loader::iscoedmanager))
                    values << false;
                else
                    values << v;
            }
            copy.addRow(values);
        }
        counts.chainRows = int(copy.finish());
    }
    endPhase(3);
    // The rows of one holder in one work share a mark: the first of them,
    // the row for the whole world, becomes the parent of its rows per
    // territory and keeps no parent of its own.
    if (counts.chainRows > 0) {
        AuditOff audit(m_conn);
        // If rows 501, 502 and 503 share a mark, MIN gives 501; 502 and 503 get parent 501, and
        // the last condition leaves 501 out. This needs the whole-world row to have the smallest
        // idcopyright of its mark. The import key keeps other imports' rows out.
        db::exec(m_conn,
                 QStringLiteral(
                     "UPDATE copyrightad c1 SET parent=c2.idcopyright FROM "
                     "(SELECT tmpmatchparent, MIN(idcopyright) AS idcopyright FROM copyrightad "
                     " WHERE idimport=$1 AND tmpmatchparent IS NOT NULL GROUP BY tmpmatchparent) c2 "
                     "WHERE c1.idimport=$1 AND c1.tmpmatchparent=c2.tmpmatchparent AND c1.idcopyright<>c2.idcopyright"),
                 {idimport});
    }
    // Materialized views do not follow their tables by themselves, so they are refreshed once the
    // holders and chains are written.
    m_conn.exec(QStringLiteral("REFRESH MATERIALIZED VIEW nomsad"));
    m_conn.exec(QStringLiteral("REFRESH MATERIALIZED VIEW authorsnames"));
}

// Stores the recordings as ISRC codes of the works decided in phase 1. It runs even for a
// catalogue without holders.
void CatalogueValidation::phaseRecordings()
{
    const CatTable& vOeu = m_tables.vOeu;
    const CatTable& phono = m_tables.vPhono;
    if (!phono.isEmpty()) {
        // A recording that conflicts with a stored one is left out without an error, so importing
        // the same ISRC again does not end the transaction.
        const QString sql = QStringLiteral(
            "INSERT INTO codesoeuvres (idoeu,idimport,codetype,code,titre,idthirdparty,albumref,albumtitle,numpiste,"
            "duree,anneefix,label,interprete,codetempo) VALUES ($1,$2,'ISRC',$3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13) "
            "ON CONFLICT DO NOTHING ");
        const int rows = vOeu.rowCount();
        for (int w = 0; w < rows && !interrupted(); ++w) {
            progress(4, w + 1, rows);
            const int key = vOeu.integer(w, Oeu::realidoeu, -1);
            if (!m_tables.isRetained(w) || key <= 0)
                continue;
            // Recordings are joined by the catalogue's own work id; the database key serves only
            // for the inserted row.
            for (int p : phono.rowsWhere(Phono::idoeu, vOeu.integer(w, Oeu::id))) {
                if (phono.isBlank(p, Phono::isrc))
                    continue;
                const db::Result r = db::exec(
                    m_conn, sql,
                    {key, idimport, phono.text(p, Phono::isrc), phono.at(p, Phono::versiontitle), m_options->provider,
                     phono.at(p, Phono::albumref), phono.at(p, Phono::albumtitle), phono.integer(p, Phono::numpiste),
                     phono.integer(p, Phono::duree), phono.integer(p, Phono::anneefix), phono.at(p, Phono::label),
                     phono.at(p, Phono::interprete), phono.at(p, Phono::codetempo)});
                // A conflict affects 0 rows, so the count covers recordings actually added.
                counts.recordings += int(r.rowsAffected());
            }
        }
    }
    endPhase(4);
}

// Attaches the catalogue's messages to the import and to the stored work. Rows without a stored
// work are passed over, and their messages with them.
void CatalogueValidation::phaseMessages()
{
    const CatTable& vOeu = m_tables.vOeu;
    const CatTable& messages = m_tables.vMessages;
    if (!messages.isEmpty()) {
        const QString sql =
            QStringLiteral("INSERT INTO importdetails (idimport,idoeu,idthirdparty,ackcode,code,detaildate,message) "
                           "VALUES ($1,$2,$3,$4,$5,$6,$7)");
        const int rows = vOeu.rowCount();
        for (int w = 0; w < rows && !interrupted(); ++w) {
            progress(5, w + 1, rows);
            const int key = vOeu.integer(w, Oeu::realidoeu, -1);
            if (!m_tables.isRetained(w) || key <= 0)
                continue;
            for (int m : messages.rowsWhere(Messages::idoeu, vOeu.integer(w, Oeu::id))) {
                // A message without a date is stored without one.
                db::exec(m_conn, sql,
                         {idimport, key, m_options->provider, messages.text(m, Messages::result),
                          messages.text(m, Messages::code), messages.at(m, Messages::detaildate),
                          messages.text(m, Messages::message)});
                ++counts.messages;
            }
        }
    }
    // Reported even when there are no messages, so a run that gets this far logs a time for this
    // phase.
    endPhase(5);
}

} // namespace vesk
