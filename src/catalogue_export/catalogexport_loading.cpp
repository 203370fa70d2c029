/*
 * Reads the works of an export in batches and copies each into the caller's TWork, with its share
 * holders, recordings and alternative titles. A caller takes slices of OrderedKeys, passes each to
 * LoadBatch, then calls FillWork for positions below BatchSize. LoadBatch runs one query per kind
 * of detail and files the rows in hashes keyed by work, which FillWork joins again in memory. Both
 * chain modes end in the same ExportChainRow, so FillShareHolder serves the two. In resolved mode
 * a temporary table on the connection carries the chains from one batch to the next until the
 * destructor drops it.
 */
#include "catalogexport_loading.h"

#include "platform/core/DelphiDate.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"

namespace vesk {

namespace {

// Widths count QString's UTF-16 units, not bytes; a text shorter than the width comes back whole.
QString cut(const QString& s, int width)
{
    return s.left(width);
}

// The caller chooses what a null date becomes: LoadWorks passes 0 for the creation date but NoDate
// for the deposit date, so the two absences stay distinct in the work.
double dateOf(const db::Result& r, int row, int col, double none)
{
    if (r.isNull(row, col))
        return none;
    return DateTimeToDelphi(r.value(row, col).toDateTime());
}

// The null value differs by column: callers pass -1 for parents, societies and country groups, and
// 0 for holder and work keys.
int intOr(const db::Result& r, int row, int col, int none)
{
    return r.isNull(row, col) ? none : r.value(row, col).toInt();
}

// A null share counts as zero, so a holder without a figure still goes out as a row.
double dbl(const db::Result& r, int row, int col)
{
    return r.isNull(row, col) ? 0.0 : r.value(row, col).toDouble();
}

bool flag(const db::Result& r, int row, int col)
{
    return !r.isNull(row, col) && r.value(row, col).toBool();
}

// Column positions by name, looked up once per result.
class Columns {
public:
    // Keeps a reference to the result, so it must not outlive it.
    explicit Columns(const db::Result& r) : m_r(r) {}
    int operator[](const char* name) const
    {
        const int i = m_r.columnIndex(QLatin1String(name));
        // A column missing from the result stops the export here, by name; a negative position
        // would otherwise go on to the value reads.
        if (i < 0)
            throw CatalogueExportError(QStringLiteral("Colonne absente du chaînage : ") + QLatin1String(name));
        return i;
    }

private:
    const db::Result& m_r;
};

// The holder's codes, as "type:short code" joined with "|".
const char* const kHolderCodes =
    "(SELECT string_agg(ca.codetype || ':' || shortcode(ca.code), '|' ORDER BY ca.idcodead)"
    " FROM codesad ca WHERE ca.idad = %1 AND ca.codetype IS DISTINCT FROM 'internal'"
    " AND COALESCE(shortcode(ca.code), '') <> '')";

// The argument is pasted into the SQL as an expression, not bound as a parameter, so it must be a
// column reference written in the code, such as "c.idad". The subquery then correlates with the
// outer row. A holder with codes 12 of type X and 34 of type Y gives "X:12|Y:34"; one without
// codes gives null, which the caller coalesces.
QString holderCodes(const char* idad)
{
    return QString::fromLatin1(kHolderCodes).replace(QStringLiteral("%1"), QLatin1String(idad));
}

} // namespace

// Includes columns that Row does not copy, such as r_level and r_rownum, which LoadResolvedChains
// sorts by. The names aff_perf, aff_mech and codes are absent because ResolveChains adds them
// itself, outside the function.
const QStringList& ResolvedChainColumns()
{
    static const QStringList columns = {
        QStringLiteral("r_rownum"),         QStringLiteral("r_idoeu"),
        QStringLiteral("r_lettrage"),       QStringLiteral("r_idad_ori"),
        QStringLiteral("r_idad_prev"),      QStringLiteral("r_idad"),
        QStringLiteral("r_idadparent"),     QStringLiteral("r_level"),
        QStringLiteral("r_perfowned"),      QStringLiteral("r_mechowned"),
        QStringLiteral("r_syncowned"),      QStringLiteral("r_ori_perfowned"),
        QStringLiteral("r_ori_mechowned"),  QStringLiteral("r_ori_syncowned"),
        QStringLiteral("r_ctrl"),           QStringLiteral("r_role"),
        QStringLiteral("r_fullname"),       QStringLiteral("r_lastname"),
        QStringLiteral("r_firstname"),      QStringLiteral("r_codeipi"),
        QStringLiteral("r_roletype"),       QStringLiteral("r_isunknown"),
        QStringLiteral("r_is_us"),          QStringLiteral("r_idcontrat"),
        QStringLiteral("r_idtypecontrat"),  QStringLiteral("r_aggtisn"),
        QStringLiteral("r_idcountrygroup"), QStringLiteral("r_idsprdde"),
        QStringLiteral("r_idsprddr"),       QStringLiteral("r_aggtisnname"),
        QStringLiteral("r_codecg"),         QStringLiteral("r_cwr_agreementtype"),
        QStringLiteral("r_iserror"),        QStringLiteral("r_willcollecthisshare"),
        QStringLiteral("r_lastinchain"),    QStringLiteral("r_perfcoll"),
        QStringLiteral("r_mechcoll"),       QStringLiteral("r_synccoll"),
        QStringLiteral("r_nbac"),
    };
    return columns;
}

namespace {
// The columns a resolved row is read from, in this order.
enum ResolvedColumn {
    cIdoeu,
    cLettrage,
    cIdad,
    cIdadparent,
    cPerfowned,
    cMechowned,
    cSyncowned,
    cOriPerfowned,
    cOriMechowned,
    cOriSyncowned,
    cPerfcoll,
    cMechcoll,
    cSynccoll,
    cCtrl,
    cRole,
    cFullname,
    cLastname,
    cFirstname,
    cCodeipi,
    cRoletype,
    cIsunknown,
    cAggtisn,
    cIdcountrygroup,
    cIdsprdde,
    cIdsprddr,
    cAffPerf,
    cAffMech,
    cAggtisnname,
    cCodecg,
    cAgreement,
    cNbac,
    cCodes,
    // Stays last: its value is the number of columns and sizes both the name table and the
    // reader's positions.
    cColumnCount
};
// Paired with ResolvedColumn by position, so an entry added or moved in one must be added or moved
// in the other. A mismatch between two existing names raises nothing: the lookup succeeds and Row
// reads the wrong field. This list also builds the SELECT of LoadResolvedChains.
const char* const kResolvedNames[cColumnCount] = {
    "r_idoeu",     "r_lettrage",      "r_idad",          "r_idadparent",    "r_perfowned",      "r_mechowned",
    "r_syncowned", "r_ori_perfowned", "r_ori_mechowned", "r_ori_syncowned", "r_perfcoll",       "r_mechcoll",
    "r_synccoll",  "r_ctrl",          "r_role",          "r_fullname",      "r_lastname",       "r_firstname",
    "r_codeipi",   "r_roletype",      "r_isunknown",     "r_aggtisn",       "r_idcountrygroup", "r_idsprdde",
    "r_idsprddr",  "aff_perf",        "aff_mech",        "r_aggtisnname",   "r_codecg",         "r_cwr_agreementtype",
    "r_nbac",      "codes",
};
} // namespace

// Every position is found before any row is read, so a missing column raises even on an empty
// result. The result is held by reference and must live as long as the reader.
ResolvedChainReader::ResolvedChainReader(const db::Result& r) : m_r(r)
{
    const Columns c(r);
    m_columns.resize(cColumnCount);
    for (int i = 0; i < cColumnCount; ++i)
        m_columns[std::size_t(i)] = c[kResolvedNames[i]];
}

// Fields that only the stored chains have, such as the qp amounts and the co-publishing manager
// marks, keep the defaults of ExportChainRow.
ExportChainRow ResolvedChainReader::Row(int row) const
{
    const db::Result& r = m_r;
    const auto c = [this](ResolvedColumn k) { return m_columns[std::size_t(k)]; };
    ExportChainRow t;
    t.idoeu = intOr(r, row, c(cIdoeu), 0);
    t.lettrage = cut(r.text(row, c(cLettrage)), 2);
    t.idad = intOr(r, row, c(cIdad), 0);
    t.idadparent = intOr(r, row, c(cIdadparent), -1);
    t.perfowned = dbl(r, row, c(cPerfowned));
    t.mechowned = dbl(r, row, c(cMechowned));
    t.syncowned = dbl(r, row, c(cSyncowned));
    t.ori_perfowned = dbl(r, row, c(cOriPerfowned));
    t.ori_mechowned = dbl(r, row, c(cOriMechowned));
    t.ori_syncowned = dbl(r, row, c(cOriSyncowned));
    t.perfcoll = dbl(r, row, c(cPerfcoll));
    t.mechcoll = dbl(r, row, c(cMechcoll));
    t.synccoll = dbl(r, row, c(cSynccoll));
    t.ctrl = flag(r, row, c(cCtrl));
    t.role = cut(r.text(row, c(cRole)), 3);
    t.fullname = cut(r.text(row, c(cFullname)), 100);
    t.lastname = cut(r.text(row, c(cLastname)), 100);
    t.firstname = cut(r.text(row, c(cFirstname)), 100);
    t.codeipi = cut(r.text(row, c(cCodeipi)), 15);
    const QString roletype = r.text(row, c(cRoletype));
    // An empty role type gives a null QChar, since at(0) needs at least one character. The null
    // character equals no letter, so such a row fails the creator test in FillWork.
    t.roletype = roletype.isEmpty() ? QChar() : roletype.at(0);
    t.isunknown = flag(r, row, c(cIsunknown));
    // Goes through the setter so that the text and its parsed codes stay in step; FillShareHolder
    // decides on the codes and copies both.
    t.SetAggTisn(r.text(row, c(cAggtisn)));
    t.idcountrygroup = intOr(r, row, c(cIdcountrygroup), -1);
    t.idsprdde = intOr(r, row, c(cIdsprdde), -1);
    t.idsprddr = intOr(r, row, c(cIdsprddr), -1);
    t.aff_perf = cut(r.text(row, c(cAffPerf)), 10);
    t.aff_mech = cut(r.text(row, c(cAffMech)), 10);
    t.aggtisnname = cut(r.text(row, c(cAggtisnname)), 100);
    t.codecg = cut(r.text(row, c(cCodecg)), 40);
    t.cwr_agreementtype = cut(r.text(row, c(cAgreement)), 2);
    t.nbac = intOr(r, row, c(cNbac), 0);
    t.codes = r.text(row, c(cCodes));
    // A resolved chain has a single letter group here, whereas LoadStoredChains joins three with
    // "|".
    t.ext_chain = t.lettrage;
    return t;
}

// Looks up all the columns again at each call; a loop over many rows should keep one
// ResolvedChainReader instead.
ExportChainRow ChainRowFromResolved(const db::Result& r, int row)
{
    return ResolvedChainReader(r).Row(row);
}

// Overwrites the holder's fields from the row without reading them first. Two values are adapted
// on the way, the general agreement code and the territory; the rest are copied as they are.
void FillShareHolder(const ExportChainRow& row, const QString& receiver, TShareHolder& h)
{
    h.idad = row.idad;
    h.idadparent = row.idadparent;
    h.fullname = row.fullname;
    h.lastname = row.lastname;
    h.firstname = row.firstname;
    h.role = row.role;
    h.roletype = row.roletype;
    h.isunknown = row.isunknown;
    h.cwr_agreementtype = row.cwr_agreementtype;
    h.codecg = row.codecg;
    h.aff_perf = row.aff_perf;
    h.aff_mech = row.aff_mech;
    h.codes = row.codes;
    h.ext_chain = row.ext_chain;
    h.ext_copubmanager = row.ext_copubmanager;
    h.iscopubmanager = row.iscopubmanager;
    h.nbac = row.nbac;
    h.perfowned = row.perfowned;
    h.mechowned = row.mechowned;
    h.syncowned = row.syncowned;
    h.ori_perfowned = row.ori_perfowned;
    h.ori_mechowned = row.ori_mechowned;
    h.ori_syncowned = row.ori_syncowned;
    h.perfcoll = row.perfcoll;
    h.mechcoll = row.mechcoll;
    h.synccoll = row.synccoll;
    h.qpdepsacem = row.qpdepsacem;
    h.qpdrmsacem = row.qpdrmsacem;
    h.qpphonosacem = row.qpphonosacem;
    h.qpspecialsplit = row.qpspecialsplit;
    h.ipicode = row.codeipi;
    h.iscontrolled = row.ctrl;
    h.chain = row.lettrage;
    h.idsprdperf = row.idsprdde;
    h.idsprdmech = row.idsprddr;
    // SACEM reads a general agreement by its last seven digits.
    if (receiver == u"058")
        h.codecg = h.codecg.right(7).rightJustified(7, u'0');
    // A territory list made of the single code 1999 is rewritten as 2136, named WORLD, with
    // country group 0. A list holding 1999 beside other codes passes unchanged, as does an empty
    // one, which is what stored chains have. The size is tested first because codes[0] needs an
    // element.
    if (row.aggtisncodes.codes.size() == 1 && row.aggtisncodes.codes[0] == 1999) {
        static const QString world = QStringLiteral("{2136}");
        // Parsed once and shared by later calls, since this runs for each chain row. Text, codes,
        // name and group are replaced together so that they describe the same territory.
        static const TerritoryCodes worldCodes = ParseTerritoryList(world);
        h.aggtisn = world;
        h.aggtisncodes = worldCodes;
        h.aggtisnname = QStringLiteral("WORLD");
        h.idcountrygroup = 0;
    } else {
        h.aggtisn = row.aggtisn;
        h.aggtisncodes = row.aggtisncodes;
        h.aggtisnname = row.aggtisnname;
        h.idcountrygroup = row.idcountrygroup;
    }
}

ExportWorkLoader::ExportWorkLoader(db::Connection& c, QString workList, ExportLoadSettings settings)
    : m_c(c), m_workList(std::move(workList)), m_s(std::move(settings))
{}

// The connection must still be alive here, as the loader only borrows it.
ExportWorkLoader::~ExportWorkLoader()
{
    // The name is empty unless ResolveChains ran, so a loader in stored mode sends nothing.
    if (m_chainTable.isEmpty())
        return;
    // A destructor is noexcept by default, so an exception leaving it would end the program, for
    // instance when the connection is already broken. IF EXISTS covers a table whose creation
    // failed after its name was set.
    try {
        m_c.exec(QStringLiteral("DROP TABLE IF EXISTS pg_temp.") + db::quoteIdentifier(m_chainTable));
    } catch (...) {}
}

// The inner join drops keys that no longer have a row in oeu. The key breaks ties between equal
// titles, so the order does not change from one call to the next.
QList<int> ExportWorkLoader::OrderedKeys() const
{
    const db::Result r = m_c.exec(QStringLiteral("SELECT w.idoeu FROM ") + db::quoteIdentifier(m_workList)
                                  + QStringLiteral(" w JOIN oeu o ON o.idoeu = w.idoeu ORDER BY o.titrelong, o.idoeu"));
    QList<int> keys;
    keys.reserve(r.rowCount());
    for (int i = 0; i < r.rowCount(); ++i)
        keys.append(r.value(i, 0).toInt());
    return keys;
}

// Replaces the previous batch entirely, so its works must be filled before the next call. An empty
// key list leaves an empty batch and sends no query. Keys without a row in oeu produce no work:
// FillWork counts positions in the loaded works, not in the keys, and callers should loop up to
// BatchSize.
void ExportWorkLoader::LoadBatch(const QList<int>& keys)
{
    m_works.clear();
    m_chains.clear();
    m_recordings.clear();
    m_subtitles.clear();
    if (keys.isEmpty())
        return;
    const QString array = db::intArrayLiteral(keys);
    LoadWorks(array);
    // the works' own order, as the work list gives it
    QHash<int, int> position;
    // The query of LoadWorks has no ORDER BY, so its rows may come in any order. With keys 30, 10,
    // 20 the positions are 0, 1, 2, and rows read as 10, 20, 30 are sorted back to 30, 10, 20.
    for (int i = 0; i < keys.size(); ++i)
        position.insert(keys[i], i);
    std::stable_sort(m_works.begin(), m_works.end(), [&](const WorkRow& a, const WorkRow& b) {
        return position.value(a.idoeu) < position.value(b.idoeu);
    });
    if (m_s.mode == ChainMode::Resolved)
        LoadResolvedChains(array);
    else
        LoadStoredChains(array);
    LoadRecordings(array);
    LoadSubtitles(array);
}

void ExportWorkLoader::LoadWorks(const QString& keys)
{
    // One row a work: a work on several discs takes the label of the first.
    // The details of the batch are gathered per table, each in one pass.
    const db::Result r = db::exec(
        m_c,
        QStringLiteral(
            "SELECT o.idoeu, COALESCE(o.codecocv, ''), COALESCE(o.titrelong, ''), COALESCE(o.cotage, ''), o.created,"
            " COALESCE(NULLIF(o.interprete, ''), perf.names, ''), COALESCE(o.contrattiredufilm, ''),"
            " COALESCE(o.iswc, ''), COALESCE(isrc.codes, ''), COALESCE(o.territoire, ''), o.datedepotsacem,"
            " COALESCE(o.depotsacem, ''), COALESCE(o.cocv, ''), COALESCE(o.lyrics, ''), COALESCE(o.fromalbum, ''),"
            " COALESCE(o.ismusiclibrary, false), COALESCE(isrc.albumrefs, ''), COALESCE(isrc.tracknumber, 0),"
            " COALESCE(isrc.labels, ''), COALESCE(disc.label, ''), COALESCE(l.codeboem, ''), COALESCE(allc.codes, '')"
            " FROM oeu o"
            " LEFT JOIN languages l ON l.idlanguage = o.idlanguage"
            " LEFT JOIN (SELECT c.idoeu, string_agg(a.nom, ',' ORDER BY c.idcopyright) AS names"
            "   FROM copyrightad c JOIN ad a ON a.idad = c.idad"
            "   WHERE c.idoeu = ANY ($1::integer[]) AND c.role = 'I' GROUP BY c.idoeu) perf ON perf.idoeu = o.idoeu"
            " LEFT JOIN (SELECT co.idoeu, string_agg(co.code, ',' ORDER BY co.idcodeoeuvre) AS codes,"
            "   string_agg(DISTINCT co.albumref, '|') AS albumrefs, min(co.numpiste) AS tracknumber,"
            "   string_agg(DISTINCT co.label, '|') AS labels FROM codesoeuvres co"
            "   WHERE co.idoeu = ANY ($1::integer[]) AND co.codetype = 'ISRC' GROUP BY co.idoeu) isrc"
            "   ON isrc.idoeu = o.idoeu"
            " LEFT JOIN (SELECT co.idoeu, string_agg(co.codetype || ':' || shortcode(co.code), '|'"
            "   ORDER BY co.idcodeoeuvre) AS codes FROM codesoeuvres co"
            "   WHERE co.idoeu = ANY ($1::integer[]) AND co.codetype IS DISTINCT FROM 'internal' GROUP BY co.idoeu)"
            "   allc ON allc.idoeu = o.idoeu"
            " LEFT JOIN (SELECT DISTINCT ON (og.idoeu) og.idoeu, g.rec_label AS label"
            "   FROM oegroupes og JOIN groupes g ON g.idgroupe = og.idgroupe"
            "   WHERE og.idoeu = ANY ($1::integer[]) AND g.idtypegroupe = 2 AND COALESCE(g.rec_label, '') <> ''"
            "   ORDER BY og.idoeu, g.idgroupe) disc ON disc.idoeu = o.idoeu"
            " WHERE o.idoeu = ANY ($1::integer[])"),
        {keys});
    m_works.reserve(std::size_t(r.rowCount()));
    for (int i = 0; i < r.rowCount(); ++i) {
        WorkRow w;
        w.idoeu = r.value(i, 0).toInt();
        w.cocv = cut(r.text(i, 1), 20);
        w.titre = r.text(i, 2);
        w.cotage = r.text(i, 3);
        w.created = dateOf(r, i, 4, 0);
        w.interprete = cut(r.text(i, 5), 100);
        w.film = r.text(i, 6);
        w.iswc = cut(r.text(i, 7), 25);
        w.isrcs = cut(r.text(i, 8), 200);
        w.territoire = r.text(i, 9);
        w.datedepot = dateOf(r, i, 10, NoDate);
        w.depotsacem = r.text(i, 11);
        // The column cocv lands here; w.cocv above holds codecocv.
        w.favcode = r.text(i, 12);
        w.lyrics = r.text(i, 13);
        w.album = r.text(i, 14);
        w.ismusiclibrary = flag(r, i, 15);
        w.albumrefs = cut(r.text(i, 16), 200);
        w.tracknumber = r.value(i, 17).toInt();
        w.labels = cut(r.text(i, 18), 200);
        w.rec_label = cut(r.text(i, 19), 200);
        w.languageboem = r.text(i, 20);
        w.codes = r.text(i, 21);
        m_works.push_back(std::move(w));
    }
}

// The name derives from the work list, and any table left under it in this session is dropped
// first. MATERIALIZED makes the server run findcontracts2 once although f is read twice, for the
// holders' codes and for the rows. The COALESCE turns an empty work list into '{}', as array_agg
// over no rows gives null. Being temporary, the table is visible only to this connection, which
// later batches must keep using.
void ExportWorkLoader::ResolveChains()
{
    // The chains of every work of the list, resolved once on the server and
    // read there a batch at a time.
    m_chainTable = m_workList + QStringLiteral("_chains");
    const QString table = db::quoteIdentifier(m_chainTable);
    m_c.exec(QStringLiteral("DROP TABLE IF EXISTS pg_temp.") + table);
    // The codes of each holder of the chains are gathered once, not once a
    // row. The table is read by work key through its index; its statistics
    // are not needed for that.
    db::exec(
        m_c,
        QStringLiteral("CREATE TEMP TABLE ") + table
            + QStringLiteral(" AS WITH f AS MATERIALIZED (SELECT * FROM findcontracts2((SELECT"
                             " COALESCE(array_agg(idoeu), '{}') FROM ")
            + db::quoteIdentifier(m_workList)
            + QStringLiteral(")::text, $1, $2)),"
                             " hc AS (SELECT ca.idad, string_agg(ca.codetype || ':' || shortcode(ca.code), '|'"
                             "   ORDER BY ca.idcodead) AS codes FROM codesad ca"
                             "   WHERE ca.idad IN (SELECT r_idad FROM f) AND ca.codetype IS DISTINCT FROM 'internal'"
                             "   AND COALESCE(shortcode(ca.code), '') <> '' GROUP BY ca.idad)"
                             " SELECT f.*, COALESCE(s1.name, '') AS aff_perf, COALESCE(s2.name, '') AS aff_mech,"
                             " COALESCE(hc.codes, '') AS codes FROM f"
                             " LEFT JOIN sprd s1 ON s1.idsprd = f.r_idsprdde"
                             " LEFT JOIN sprd s2 ON s2.idsprd = f.r_idsprddr"
                             " LEFT JOIN hc ON hc.idad = f.r_idad"),
        {m_s.idthirdparty, m_s.format});
    m_c.exec(QStringLiteral("CREATE INDEX ON ") + table + QStringLiteral(" (r_idoeu)"));
}

// Rows come grouped by work, then by chain and level, and appending keeps that order within each
// work. The "CS" format writes it as it stands, so the ORDER BY matters beyond the sort in
// FillWork.
void ExportWorkLoader::LoadResolvedChains(const QString& keys)
{
    // Reached at the first batch only; later ones find the name set and read the table.
    if (m_chainTable.isEmpty())
        ResolveChains();
    // only the columns a chain row is read from
    static const QString columns = [] {
        QStringList names;
        for (const char* name : kResolvedNames)
            names.append(QLatin1String(name));
        return names.join(QStringLiteral(", "));
    }();
    const db::Result r =
        db::exec(m_c,
                 QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + db::quoteIdentifier(m_chainTable)
                     + QStringLiteral(" WHERE r_idoeu = ANY ($1::integer[])"
                                      " ORDER BY r_idoeu, r_lettrage, r_level, r_rownum"),
                 {keys});
    const ResolvedChainReader reader(r);
    for (int i = 0; i < r.rowCount(); ++i) {
        ExportChainRow row = reader.Row(i);
        // The key is read before append moves the row's contents away.
        m_chains[row.idoeu].append(std::move(row));
    }
}

void ExportWorkLoader::LoadStoredChains(const QString& keys)
{
    const db::Result r = db::exec(
        m_c,
        QStringLiteral("SELECT c.idoeu, COALESCE(c.lettrage, ''), c.idad, c.perfowned, c.mechowned, c.syncowned,"
                       " c.perfcoll, c.mechcoll, c.synccoll, c.qpdepsacem, c.qpdrmsacem, c.qpphonosacem,"
                       " c.qpspecialsplitrate, COALESCE(c.iscontrolled, false), COALESCE(c.iscoedmanager, false),"
                       " COALESCE(c.role, ''), COALESCE(NULLIF(a.externalname, ''), a.nom, ''),"
                       " COALESCE(a.lastname, ''), COALESCE(a.firstname, ''), COALESCE(a.codeipi, ''),"
                       " COALESCE(ro.type, ''), COALESCE(a.isunknown, false), s1.idsprd, s2.idsprd,"
                       " COALESCE(a.societede, ''), COALESCE(a.societedr, ''), COALESCE(e.code, ''),"
                       " COALESCE(e.cwr_agreementtype, ''), COALESCE(")
            + holderCodes("c.idad")
            + QStringLiteral(", ''),"
                             " COALESCE(c.lettrage, '') || '|' || COALESCE(c.soused_lettrage, '') || '|'"
                             "   || COALESCE(c.licences_lettrage, ''),"
                             " CASE WHEN c.iscoedmanager THEN 'Y' ELSE 'N' END || '|'"
                             "   || CASE WHEN c.soused_gerecoed THEN 'Y' ELSE 'N' END || '|'"
                             "   || CASE WHEN c.licences_gerecoed THEN 'Y' ELSE 'N' END"
                             " FROM copyrightad c"
                             " JOIN ad a ON a.idad = c.idad"
                             " LEFT JOIN roles ro ON ro.role = c.role"
                             " LEFT JOIN extcg e ON e.idcg = c.idcg"
                             " LEFT JOIN LATERAL (SELECT s.idsprd FROM sprd s WHERE s.name = a.societede"
                             "   ORDER BY s.idsprd LIMIT 1) s1 ON true"
                             " LEFT JOIN LATERAL (SELECT s.idsprd FROM sprd s WHERE s.name = a.societedr"
                             "   ORDER BY s.idsprd LIMIT 1) s2 ON true"
                             " WHERE c.idoeu = ANY ($1::integer[])"
                             " ORDER BY c.idoeu, c.lettrage, c.idad, c.idcopyright"),
        {keys});
    for (int i = 0; i < r.rowCount(); ++i) {
        ExportChainRow t;
        t.role = cut(r.text(i, 15), 3);
        // Tested before the rest is read. A skipped row never enters m_chains, so it also has no
        // part in the controlled flag or the agreement flag that FillWork computes.
        if (m_s.hideAdministrators && (t.role == u"SE" || t.role == u"ES" || t.role == u"ADM"))
            continue;
        t.idoeu = r.value(i, 0).toInt();
        t.lettrage = cut(r.text(i, 1), 2);
        t.idad = intOr(r, i, 2, 0);
        // A stored row has one set of owned shares, which serves as the original shares too;
        // resolved rows carry the two separately.
        t.perfowned = t.ori_perfowned = dbl(r, i, 3);
        t.mechowned = t.ori_mechowned = dbl(r, i, 4);
        t.syncowned = t.ori_syncowned = dbl(r, i, 5);
        t.perfcoll = dbl(r, i, 6);
        t.mechcoll = dbl(r, i, 7);
        t.synccoll = dbl(r, i, 8);
        t.qpdepsacem = dbl(r, i, 9);
        t.qpdrmsacem = dbl(r, i, 10);
        t.qpphonosacem = dbl(r, i, 11);
        t.qpspecialsplit = dbl(r, i, 12);
        t.ctrl = flag(r, i, 13);
        t.iscopubmanager = flag(r, i, 14);
        t.fullname = cut(r.text(i, 16), 100);
        t.lastname = cut(r.text(i, 17), 100);
        t.firstname = cut(r.text(i, 18), 100);
        t.codeipi = cut(r.text(i, 19), 15);
        const QString roletype = r.text(i, 20);
        t.roletype = roletype.isEmpty() ? QChar() : roletype.at(0);
        t.isunknown = flag(r, i, 21);
        // Null when no society bears the name, hence -1; the name itself is still kept in aff_perf
        // and aff_mech.
        t.idsprdde = intOr(r, i, 22, -1);
        t.idsprddr = intOr(r, i, 23, -1);
        t.aff_perf = cut(r.text(i, 24), 10);
        t.aff_mech = cut(r.text(i, 25), 10);
        t.codecg = cut(r.text(i, 26), 40);
        t.cwr_agreementtype = cut(r.text(i, 27), 2);
        t.codes = r.text(i, 28);
        // Own, sub-publishing and licence letters, with empty places kept: "A", none and "B" give
        // "A||B".
        t.ext_chain = r.text(i, 29);
        // Three marks in the same order as the letters; a null counts as N, so true, null, false
        // give "Y|N|N".
        t.ext_copubmanager = r.text(i, 30);
        m_chains[t.idoeu].append(std::move(t));
    }
}

// The code type is matched as a pattern without regard to case, so any type containing ISRC is
// taken, a wider choice than the exact 'ISRC' behind the work's isrc text. Codes are reduced to
// capitals and digits: "us-abc-12-34567" becomes "USABC1234567".
void ExportWorkLoader::LoadRecordings(const QString& keys)
{
    const db::Result r =
        db::exec(m_c,
                 QStringLiteral("SELECT co.idoeu, REGEXP_REPLACE(UPPER(code), '[^0-9A-Z]', '', 'g')::varchar(40),"
                                " COALESCE(albumref, ''), COALESCE(albumtitle, ''), COALESCE(label, ''), idcodeoeuvre,"
                                " COALESCE(titre, ''), COALESCE(duree, 0), releasedate"
                                " FROM codesoeuvres co WHERE co.codetype ~* 'ISRC' AND co.idoeu = ANY ($1::integer[])"
                                " ORDER BY co.idoeu, co.idcodeoeuvre"),
                 {keys});
    for (int i = 0; i < r.rowCount(); ++i) {
        TRecording rec;
        rec.SetISRC(r.text(i, 1));
        rec.FirstReleaseCatalogNumber = r.text(i, 2);
        rec.FirstAlbumTitle = r.text(i, 3);
        rec.FirstAlbumLabel = r.text(i, 4);
        rec.idcodeoeuvre = r.value(i, 5).toInt();
        rec.Title = r.text(i, 6);
        rec.duree = r.value(i, 7).toInt();
        // Only the day is kept, at its start; a missing release date is 0.
        rec.ReleaseDate = r.isNull(i, 8) ? 0 : DateTimeToDelphi(r.value(i, 8).toDate().startOfDay());
        m_recordings[r.value(i, 0).toInt()].append(rec);
    }
}

// A null title is kept as an empty one, so a work has as many entries as rows, in the order of
// idsubtitle.
void ExportWorkLoader::LoadSubtitles(const QString& keys)
{
    const db::Result r = db::exec(m_c,
                                  QStringLiteral("SELECT idoeu, COALESCE(title, '') FROM subtitles"
                                                 " WHERE idoeu = ANY ($1::integer[]) ORDER BY idoeu, idsubtitle"),
                                  {keys});
    for (int i = 0; i < r.rowCount(); ++i)
        m_subtitles[r.value(i, 0).toInt()].append(r.text(i, 1));
}

// Reads only what LoadBatch gathered and sends no query, so a position can be filled again until
// the next batch is loaded.
bool ExportWorkLoader::FillWork(int i, TWork& work) const
{
    // A position outside the batch throws std::out_of_range; a negative one becomes a huge index
    // and throws too.
    const WorkRow& w = m_works.at(std::size_t(i));
    // The caller may pass the same work again and again; without this the holders, recordings and
    // subtitles of the previous one would pile up.
    work.Clear();
    work.idoeu = w.idoeu;
    work.title = w.titre;
    work.territory = w.territoire;
    work.Comments = w.depotsacem;
    work.datecrea = w.created;
    work.interprete = w.interprete;
    work.cocv = w.cocv;
    work.favcode = w.favcode;
    work.iswc = w.iswc;
    work.isrc = w.isrcs;
    work.cotage = w.cotage;
    work.film = w.film;
    work.datedepot = w.datedepot;
    work.lyrics = w.lyrics;
    work.album = w.album;
    work.IsMusicLibrary = w.ismusiclibrary;
    work.albumrefs = w.albumrefs;
    work.TrackNumber = w.tracknumber;
    // The work keeps the first of the joined labels: "X|Y" gives "X", and an empty list gives an
    // empty text.
    work.ALabel = w.labels.section(u'|', 0, 0);
    work.rec_label = w.rec_label;
    work.languageboem = w.languageboem;
    work.codes = w.codes;
    // value() gives an empty list for a work without entries and inserts nothing, as this const
    // method requires.
    for (const QString& title : m_subtitles.value(w.idoeu))
        work.subtitles.Add()->Title = title;
    for (const TRecording& rec : m_recordings.value(w.idoeu))
        *work.reclist.Add() = rec;
    bool controlled = false;
    for (const ExportChainRow& row : m_chains.value(w.idoeu)) {
        TShareHolder* h = work.shlist.Add();
        // Tested on the row, not on the holder: for receiver "058" FillShareHolder pads the
        // holder's code with zeros, so even an empty one is no longer empty there.
        if (!row.codecg.isEmpty())
            work.HasAgreement = true;
        FillShareHolder(row, m_s.receiver, *h);
        if (row.roletype == u'A' && row.ctrl)
            work.AtLeastOneCreatorControlled = true;
        // Set by a controlled row of any role type, while AtLeastOneCreatorControlled above needs
        // type A as well. A work without chain rows returns false.
        controlled = controlled || row.ctrl;
    }
    // The catalogue shipment keeps the chain's own order.
    if (m_s.format != u"CS")
        work.shlist.Sort(CompareShareHolders);
    return controlled;
}

} // namespace vesk
