/*
 * Finds, for each imported work or holder row, the database record it corresponds to, or NoMatch.
 * Caches are filled first from the database: code caches from the used key fields, fallback caches
 * from the column behind each level's fallback field. The decision methods then read only these
 * caches, trying codes before the fallback value. Caches depend on the field flags, key types and
 * code types learnt by the layout's analysis, so loading comes after it. Records created meanwhile
 * can be added to the code and candidate caches, letting later rows match them without a reload.
 */
#include "CatalogueMatching.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "shell/Ravav32.h"

#include <algorithm>

namespace vesk {

namespace ImportCatalogues {
VESK_RESOURCESTRING(ImportCatalogues, Err_UnknownLookupTable, "Table de cache inconnue : %s");
// Kept for the key table; shown by no window yet.
VESK_RESOURCESTRING(ImportCatalogues, Msg_FilterIsCompatible, "Le filtre est compatible");
} // namespace ImportCatalogues

namespace {

// The separator keeps pairs apart that would otherwise run together: "AB" with "C" gives "AB|C",
// "A" with "BC" gives "A|BC". The key is case-sensitive, so stored and looked-up codes must agree
// in case.
QString cacheKey(const QString& codeType, const QString& code)
{
    return codeType + u'|' + code;
}

// Candidate keys are kept as the candidates list holds them.
QString candidateKey(const QString& key)
{
    // Loading, adding and searching all cut keys here, so a 250-character title still meets its
    // stored counterpart. Two titles that differ only after character 200 count as the same key.
    return key.left(200);
}

// Strict ordering for both the sort and the binary insertion, which must use the same one. Case is
// ignored first and only breaks ties: "ABC" comes before "abc", and both before "abd". Only
// identical keys are equivalent.
bool candidateBefore(const WorkCandidate& a, const WorkCandidate& b)
{
    const int c = a.key.compare(b.key, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.key < b.key;
}

// The code types of the used key fields of the list (primary ones first),
// each once; whether a key field is coded IDOEU.
QStringList keyCodeTypes(const TInternalFieldList& fields, bool& idoeuKeys)
{
    QStringList types;
    idoeuKeys = false;
    for (impKeyType kt : {ktPrimary, ktUnique})
        for (const auto& f : fields) {
            if (!f->fused || f->fKeyType != kt)
                continue;
            // IDOEU is reported apart from the list because its values are the work ids
            // themselves, read from oeu rather than from the stored codes.
            if (f->fCodeType == u"IDOEU")
                idoeuKeys = true;
            else if (!types.contains(f->fCodeType))
                types << f->fCodeType;
        }
    return types;
}

} // namespace

// Refills one code cache, chosen by the table name: "ad" for holders, "oeu" for works. The other
// cache is left as it was, so an import matching both needs two calls. The chosen cache is emptied
// before the early returns, which means a read without usable key fields leaves it empty instead
// of keeping codes from an earlier read.
void CatalogueMatcher::BuildCodesCache(db::Connection& connection, const TInternalFieldList& fields,
                                       const QString& tableName, const QVariant& idthirdparty)
{
    bool idoeuKeys = false;
    const QStringList types = keyCodeTypes(fields, idoeuKeys);
    // Without a third party the parameter is a null integer. In SQL a comparison with null is
    // never true, so codes of type 'internal' drop out while those of other types still load.
    const QVariant provider = idthirdparty.isValid() ? idthirdparty : QVariant(QMetaType::fromType<int>());
    if (tableName == u"ad") {
        m_holderCodes.clear();
        m_holderCodeIndex.clear();
        if (types.isEmpty())
            return;
        // Stored codes are compared in their short form, as imported codes
        // come without leading zeros.
        db::Query q(connection,
                    QStringLiteral(
                        "SELECT codetype,SHORTCODE(code) AS code,idad,idthirdparty FROM codesad "
                        "WHERE codetype = ANY(:types::text[]) AND (idthirdparty=:idthirdparty OR codetype<>'internal') "
                        "AND code IS NOT NULL ORDER BY idcodead"));
        // The code types travel as one array parameter, so the SQL text stays the same however
        // many types are used.
        q.setParam(u"types", db::textArrayLiteral(types));
        q.setParam(u"idthirdparty", provider);
        q.open();
        for (int r = 0; r < q.rowCount(); ++r)
            AddHolderCodeToCache(q.valueAt(r, 0).toString(), q.valueAt(r, 1).toString(), q.valueAt(r, 2).toInt(),
                                 q.valueAt(r, 3));
        return;
    }
    if (tableName != u"oeu")
        throw EImporterException(ImportCatalogues::Err_UnknownLookupTable.format({tableName}));
    DictCacheCO.clear();
    // One or both selects may be needed. They return the same four columns in the same order, as
    // UNION demands, and each ends with a space so that the joined text stays valid SQL.
    QStringList parts;
    if (!types.isEmpty())
        parts << QStringLiteral(
            "SELECT DISTINCT codetype,SHORTCODE(code) AS code,idoeu,idthirdparty FROM codesoeuvres "
            "WHERE codetype = ANY(:types::text[]) AND (idthirdparty=:idthirdparty OR codetype<>'internal') "
            "AND codetype IS NOT NULL AND code IS NOT NULL ");
    if (idoeuKeys)
        parts << QStringLiteral("SELECT 'IDOEU' AS codetype, idoeu::VARCHAR(40) AS code ,idoeu,NULL AS idthirdparty "
                                "FROM oeu ");
    if (parts.isEmpty())
        return;
    // The highest work keeps a code that several works carry.
    db::Query q(connection, parts.join(QStringLiteral("UNION ")) + QStringLiteral("ORDER BY 3"));
    // Only the codesoeuvres select has these placeholders; with IDOEU as the sole key type there
    // is nothing to bind.
    if (!types.isEmpty()) {
        q.setParam(u"types", db::textArrayLiteral(types));
        q.setParam(u"idthirdparty", provider);
    }
    q.open();
    for (int r = 0; r < q.rowCount(); ++r)
        DictCacheCO.insert(cacheKey(q.valueAt(r, 0).toString(), q.valueAt(r, 1).toString()), q.valueAt(r, 2).toInt());
}

// Leading zeros are stripped here because the cache holds short codes: "00123" is looked up as
// "123".
int CatalogueMatcher::FindWorkByCode(const QString& codeType, const QString& code) const
{
    return DictCacheCO.value(cacheKey(codeType, StripLeadingZeros(code)), NoMatch);
}

// The code is stored as given while lookups strip leading zeros, so callers pass the short form.
// An existing entry for the same type and code is replaced, and the latest work wins.
void CatalogueMatcher::AddWorkCodeToCache(const QString& codeType, const QString& code, int idoeu)
{
    DictCacheCO.insert(cacheKey(codeType, code), idoeu);
}

// Unlike the work lookup, this one takes the code exactly as given. The index yields a position in
// m_holderCodes, so that vector may only grow while the index is in use; removing or reordering
// entries would point codes at the wrong holder.
int CatalogueMatcher::FindHolderByCode(const QString& codeType, const QString& code) const
{
    const auto it = m_holderCodeIndex.constFind(cacheKey(codeType, code));
    return it == m_holderCodeIndex.constEnd() ? NoMatch : m_holderCodes[size_t(*it)].idad;
}

void CatalogueMatcher::AddHolderCodeToCache(const QString& codeType, const QString& code, int idad,
                                            const QVariant& idthirdparty)
{
    m_holderCodes.push_back({codeType, code, idad, idthirdparty});
    // The first holder keeps a shared code: if the key already points to position 2 and the new
    // entry sits at 7, value() returns 2 and that is written back. The push must come first, since
    // size minus one is then the new entry's position.
    m_holderCodeIndex.insert(cacheKey(codeType, code),
                             m_holderCodeIndex.value(cacheKey(codeType, code), int(m_holderCodes.size()) - 1));
}

// Loads the works whose fallback column is filled, limited by the title strategy to all works, a
// company, a group or a tag. The three containers are emptied first, so a strategy without title
// matching leaves no candidates and DecideWork stops at the codes.
void CatalogueMatcher::LoadWorksFallbackCache(db::Connection& connection, const CatalogueLayout& layout,
                                              const WorkMatchOptions& options)
{
    m_candidates.clear();
    m_exact.clear();
    m_folded.clear();
    const TInternalField* fallback = layout.work().FallBackField;
    if (!fallback || options.titleStrategy == tsNoTitleMatch || options.titleStrategy < 0
        || fallback->fFinalFieldName.isEmpty())
        return;
    // The table prefix keeps the column unambiguous in the queries that join oegroupes or
    // taglinks.
    const QString column = QStringLiteral("oeu.") + db::quoteIdentifier(fallback->fFinalFieldName);
    QString sql;
    switch (options.titleStrategy) {
    case tsAllWorks:
        sql = QStringLiteral("SELECT idoeu AS id,&fieldname AS key FROM oeu WHERE &fieldname IS NOT NULL");
        break;
    case tsCompanyWorks:
        sql = QStringLiteral("SELECT idoeu AS id,&fieldname AS key FROM oeu WHERE &fieldname IS NOT NULL "
                             " AND idsociete=:idsoc ");
        break;
    case tsGroupWorks:
        sql = QStringLiteral("SELECT idoeu AS id, &fieldname AS key FROM oeu JOIN oegroupes og USING(idoeu) "
                             "WHERE idgroupe=:idgr AND &fieldname IS NOT NULL");
        break;
    case tsTaggedWorks:
        sql = QStringLiteral("SELECT idoeu AS id, &fieldname AS key FROM oeu JOIN taglinks USING(idoeu) "
                             "WHERE idtag=:idtag AND &fieldname IS NOT NULL");
        break;
    default: return;
    }
    // Ascending ids matter: the maps below keep the first id seen for a key, hence the lowest.
    db::Query q(connection, sql + QStringLiteral(" ORDER BY 1"));
    q.setMacro(u"fieldname", column);
    // Each strategy's query names at most one of these parameters, so only those present are
    // bound.
    if (q.hasParam(u"idsoc"))
        q.setParam(u"idsoc", options.company);
    if (q.hasParam(u"idgr"))
        q.setParam(u"idgr", options.group);
    if (q.hasParam(u"idtag"))
        q.setParam(u"idtag", options.tag);
    q.open();
    m_candidates.reserve(size_t(q.rowCount()));
    for (int r = 0; r < q.rowCount(); ++r) {
        const WorkCandidate c{candidateKey(q.valueAt(r, 1).toString()), q.valueAt(r, 0).toInt()};
        m_candidates.push_back(c);
        // An existing id is written back unchanged. With work 12 "Luna" and work 40 "LUNA", the
        // exact map finds 40 for "LUNA", while the folded map gives 12 for either spelling.
        m_exact.insert(c.key, m_exact.value(c.key, c.id));
        m_folded.insert(c.key.toCaseFolded(), m_folded.value(c.key.toCaseFolded(), c.id));
    }
    // Stability keeps works with identical keys in id order.
    std::stable_sort(m_candidates.begin(), m_candidates.end(), candidateBefore);
}

// Keeps the list sorted and both maps in step without reloading. The new work goes after identical
// keys and doesn't take over a key another work already holds. Positions and iterators into the
// list taken before the call may no longer be right.
void CatalogueMatcher::AddWorkCandidate(const QString& key, int id)
{
    const WorkCandidate c{candidateKey(key), id};
    m_candidates.insert(std::upper_bound(m_candidates.begin(), m_candidates.end(), c, candidateBefore), c);
    m_exact.insert(c.key, m_exact.value(c.key, c.id));
    m_folded.insert(c.key.toCaseFolded(), m_folded.value(c.key.toCaseFolded(), c.id));
}

int CatalogueMatcher::FindCandidate(const QString& value, bool ignoreCase) const
{
    const QString key = candidateKey(value);
    return ignoreCase ? m_folded.value(key.toCaseFolded(), NoMatch) : m_exact.value(key, NoMatch);
}

void CatalogueMatcher::LoadHoldersFallbackCache(db::Connection& connection, const CatalogueLayout& layout)
{
    holdersFallback.clear();
    const TInternalField* fallback = layout.shareholder().FallBackField;
    if (!fallback || fallback->fFinalFieldName.isEmpty())
        return;
    db::Query q(connection, QStringLiteral("SELECT idad,&fieldname AS field FROM ad WHERE &fieldname IS NOT NULL "
                                           "ORDER BY idad"));
    q.setMacro(u"fieldname", db::quoteIdentifier(fallback->fFinalFieldName));
    q.open();
    // Ids ascend and a later insert replaces an earlier one, so the highest idad keeps a shared
    // value, the reverse of the work candidates. Values are neither cut nor case-folded.
    for (int r = 0; r < q.rowCount(); ++r)
        holdersFallback.insert(q.valueAt(r, 1).toString(), q.valueAt(r, 0).toInt());
}

// Tries every kept primary field before any unique one, and the first code found ends the search.
// Only when no code matches does the fallback value count, handled according to the manual
// matching mode. The row itself isn't changed; the result is a work id, NoMatch or whatever the
// callback answers.
int CatalogueMatcher::DecideWork(const CatalogueLayout& layout, const CatalogueTables& tables, int workRow,
                                 const WorkMatchOptions& options, const std::function<int(int)>& ask,
                                 QString* idoeuRead) const
{
    const CatTable& works = tables.vOeu;
    int result = NoMatch;
    if (!DictCacheCO.isEmpty())
        for (impKeyType kt : {ktPrimary, ktUnique}) {
            for (const auto& f : layout.work()) {
                if (!f->fused || !f->fKeepMe || f->fKeyType != kt)
                    continue;
                const QVariant v = f->value(works, workRow);
                if (v.isNull())
                    continue;
                result = FindWorkByCode(f->fCodeType, v.toString());
                if (result != NoMatch)
                    return result;
                // Records the first IDOEU value that was read but matched no work, as written in
                // the import. Later ones don't overwrite it, and it stays untouched when the code
                // cache is empty.
                if (f->fCodeType == u"IDOEU" && idoeuRead && idoeuRead->isEmpty())
                    *idoeuRead = v.toString();
            }
        }
    const TInternalField* fallback = layout.work().FallBackField;
    // These conditions come before the manual mode, so even mmAlways asks nothing when title
    // matching is off or there are no candidates.
    if (options.titleStrategy < 0 || options.titleStrategy == tsNoTitleMatch || m_candidates.empty() || !fallback
        || !fallback->fKeepMe)
        return NoMatch;
    const QVariant value = fallback->value(works, workRow);
    if (value.isNull() || value.toString().isEmpty())
        return NoMatch;
    switch (options.manualMatch) {
    case mmAlways: return ask ? ask(NoMatch) : NoMatch;
    case mmOnTitleMatch:
        // The candidate found only decides whether to ask; its id isn't passed on. Without a
        // callback the row stays unmatched.
        if (FindCandidate(value.toString(), options.ignoreCase) != NoMatch)
            return ask ? ask(NoMatch) : NoMatch;
        return NoMatch;
    case mmNever: return FindCandidate(value.toString(), options.ignoreCase);
    default: return NoMatch;
    }
}

// Follows the same order as for works, primary codes, unique codes, then the fallback value, but
// never asks the user.
int CatalogueMatcher::DecideHolder(const CatalogueLayout& layout, const CatalogueTables& tables, int holderRow) const
{
    const CatTable& holders = tables.vAd;
    if (!m_holderCodes.empty())
        for (impKeyType kt : {ktPrimary, ktUnique})
            for (const auto& f : layout.shareholder()) {
                if (!f->fused || !f->fKeepMe || f->fKeyType != kt)
                    continue;
                const QString v = f->value(holders, holderRow).toString();
                if (v.isEmpty())
                    continue;
                // An IPI that fails its check is not looked up; the search goes on with the next
                // key field.
                if (f->fCodeType == u"IPI" && !CheckIPI(v))
                    continue;
                const int found = FindHolderByCode(f->fCodeType, v);
                if (found != NoMatch)
                    return found;
            }
    const TInternalField* fallback = layout.shareholder().FallBackField;
    if (fallback && fallback->fKeepMe) {
        const QString v = fallback->value(holders, holderRow).toString();
        if (!v.isEmpty())
            return holdersFallback.value(v, NoMatch);
    }
    return NoMatch;
}

// The left joins keep lines whose holder or third party is absent, with a null name. The caller
// binds :idoeu.
QString CandidateHoldersSql()
{
    return QStringLiteral("SELECT c.role, a.nom AS nomad, t.nom AS nomtiers FROM copyrightad c "
                          "LEFT JOIN ad a ON a.idad=c.idad LEFT JOIN thirdparty t ON t.idthirdparty=c.idthirdparty "
                          "WHERE c.idoeu=:idoeu ORDER BY c.lettrage, c.idcopyright");
}

QString CandidateCodesSql()
{
    return QStringLiteral("SELECT c.codetype, c.code, t.nom AS nomtiers FROM codesoeuvres c "
                          "LEFT JOIN thirdparty t ON t.idthirdparty=c.idthirdparty "
                          "WHERE c.idoeu=:idoeu ORDER BY c.codetype, c.code");
}

// Picks the list position to focus for a title by lengthening its prefix until no candidate starts
// with it. For "Lune rouge" against "Abel", "Luna", "Lune", the prefixes "L" to "Lun" give 1,
// "Lune" gives 2, and "Lune " finds nothing, so 2 is returned. The result is also 0 when nothing
// matches or the list is empty, so callers check for an empty list before using it as an index.
int CandidateForTitle(const std::vector<WorkCandidate>& candidates, const QString& title)
{
    int focused = 0;
    // At most 29 characters are compared, which bounds the number of scans through the list.
    for (int n = 1; n <= qMin(29, int(title.size())); ++n) {
        const QString prefix = title.left(n);
        const auto it = std::find_if(candidates.begin(), candidates.end(), [&](const WorkCandidate& c) {
            return c.key.startsWith(prefix, Qt::CaseInsensitive);
        });
        if (it == candidates.end())
            break;
        focused = int(it - candidates.begin());
    }
    return focused;
}

} // namespace vesk
