/*
 * Builds the SQL pieces that narrow a list to a group's works under a chosen filter, summarises
 * the feedback stored for those works, finds list templates, and carries out the actions that put
 * works into groups or take them out. A filter typically becomes a WITH query of work keys joined
 * to the list, with its parameters collected beside it. The feedback filters and the statistics
 * share one notion of milestone, so that feedback up to that date no longer counts. The pieces
 * rely on the fixed aliases og and aiw, which the query that receives them must define.
 */
#include "GroupWorks.h"

#include "lists/DefaultListTemplates.h"

#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"

#include <QSet>

namespace vesk {

namespace frameFicheGroupeOeuvresDuGroupe {
VESK_RESOURCESTRING(Atelier2, text_SelectionInGroup, "Sélection dans le groupe %s");
VESK_RESOURCESTRING(frameFicheGroupeOeuvresDuGroupe, Text_ExtractName, "Extract %s");
VESK_RESOURCESTRING(frameFicheGroupeOeuvresDuGroupe, Text_NoStatus, "No status");
VESK_RESOURCESTRING(frameFicheGroupeOeuvresDuGroupe, Text_NoMessage, "No message");
} // namespace frameFicheGroupeOeuvresDuGroupe

using namespace frameFicheGroupeOeuvresDuGroupe;

namespace {

// The works of the group, as a sub-query's FROM.
const QString GroupWorks = QStringLiteral("oegroupes g WHERE g.idgroupe=:idgroupe");

// Share-chain rows of publishers of the group's works, grouped by work.
QString coedition(const QString& name, const QString& extra, const QString& having)
{
    // The extra condition acts before grouping and so limits which publishers are counted. Holders
    // are counted once however many rows they have: rows of holders 7, 7 and 9 count 2 and pass
    // ">1". A work without any publisher row forms no group and is never returned.
    return name
           + QStringLiteral(" AS (SELECT c.idoeu FROM copyrightad c JOIN oegroupes g ON g.idoeu=c.idoeu "
                            "AND g.idgroupe=:idgroupe WHERE c.role IN ('E','CE','XE')")
           + extra + QStringLiteral(" GROUP BY c.idoeu HAVING COUNT(DISTINCT c.idad)") + having + u')';
}

// The works of the group that have (or have not) a share-chain row meeting the condition.
QString withRow(const QString& name, bool has, const QString& condition, const QString& join = {})
{
    // GroupWorks already ends in a WHERE clause, so the test is appended with AND. With has false,
    // a work that has no share-chain row at all qualifies too. The optional join goes inside the
    // sub-query, where it can only narrow the rows tested.
    return name + QStringLiteral(" AS (SELECT g.idoeu FROM ") + GroupWorks
           + (has ? QStringLiteral(" AND EXISTS") : QStringLiteral(" AND NOT EXISTS"))
           + QStringLiteral(" (SELECT 1 FROM copyrightad c ") + join + QStringLiteral(" WHERE c.idoeu=g.idoeu AND ")
           + condition + QStringLiteral("))");
}

// Each work's latest milestone: its row of importdetails without third party.
const QString LastManualAck =
    QStringLiteral("lastmanualack AS (SELECT x.idoeu, x.detaildate FROM (SELECT d.idoeu, d.detaildate, "
                   "ROW_NUMBER() OVER (PARTITION BY d.idoeu ORDER BY d.idimport DESC, d.detaildate DESC) AS rn "
                   "FROM importdetails d JOIN oegroupes g ON g.idoeu=d.idoeu AND g.idgroupe=:idgroupe "
                   "WHERE d.idthirdparty IS NULL) x WHERE x.rn=1)");

// Feedback rows of the group's works since their last milestone (every row
// of a work without milestone).
const QString SinceMilestone =
    QStringLiteral("FROM importdetails d JOIN oegroupes g ON g.idoeu=d.idoeu AND g.idgroupe=:idgroupe "
                   "LEFT JOIN lastmanualack m ON m.idoeu=d.idoeu "
                   "WHERE (m.detaildate IS NULL OR d.detaildate > m.detaildate)");

// The works (with the import) whose latest feedback since their last
// milestone holds the value; only rows with a value are feedback here.
QString worksWithAck(const QString& column, bool withThirdParty, bool withImport)
{
    // When the import matters and one third party is chosen, the latest row is decided by date
    // alone; otherwise the highest import comes first and the date only breaks ties.
    const QString order = withImport && withThirdParty ? QStringLiteral("d.detaildate DESC")
                                                       : QStringLiteral("d.idimport DESC, d.detaildate DESC");
    // The latest row is picked first and compared with the value afterwards, so a work that
    // received "A" and later "B" is found under "B" only. The column name is spliced into the text
    // because SQL cannot bind an identifier; both callers take it from FeedbackColumn. The text
    // refers to lastmanualack, which must therefore stand earlier in the WITH list.
    return QStringLiteral("WorksWithACK AS (SELECT x.idoeu") + (withImport ? QStringLiteral(", x.idimport") : QString())
           + QStringLiteral(" FROM (SELECT d.idoeu, d.idimport, d.") + column
           + QStringLiteral(" AS v, ROW_NUMBER() OVER (PARTITION BY d.idoeu ORDER BY ") + order
           + QStringLiteral(") AS rn ") + SinceMilestone + QStringLiteral(" AND NULLIF(btrim(d.") + column
           + QStringLiteral("),'') IS NOT NULL")
           + (withThirdParty ? QStringLiteral(" AND d.idthirdparty=:idtp") : QString())
           + QStringLiteral(") x WHERE x.rn=1 AND x.v=:ackcode)");
}

// The works of the group with no feedback since their last milestone.
const QString WorksWithoutAck =
    QStringLiteral("WorksWithACK AS (SELECT g.idoeu FROM oegroupes g LEFT JOIN lastmanualack m ON m.idoeu=g.idoeu "
                   "WHERE g.idgroupe=:idgroupe AND NOT EXISTS (SELECT 1 FROM importdetails d WHERE d.idoeu=g.idoeu "
                   "AND (m.detaildate IS NULL OR d.detaildate > m.detaildate)))");

void joinOn(ListPieces& p, const QString& cte, const QString& alias)
{
    // The inner join is what filters: a work absent from the named query drops out of the list.
    p.joins << QStringLiteral("JOIN %1 %2 ON %2.idoeu=og.idoeu").arg(cte, alias);
}

} // namespace

// The empty result for other keys is how SecondaryFilterPieces recognises a filter that is not
// about feedback.
QString FeedbackColumn(const QString& key)
{
    if (key == u"ByACK")
        return QStringLiteral("ackcode");
    if (key == u"ByACKMessage")
        return QStringLiteral("message");
    return {};
}

// The key selects at most one branch, and each branch adds joins to the same base. A key that
// matches none leaves the list limited to the group alone.
ListPieces WorksFilterPieces(const WorksFilter& filter, int idgroupe)
{
    ListPieces p;
    p.wheres << QStringLiteral("og.idgroupe=:idgroupe");
    p.params.insert(QStringLiteral("idgroupe"), idgroupe);
    const QString& k = filter.key;
    if (k == u"actor") {
        p.joins << QStringLiteral("JOIN copyrightad ca ON ca.idoeu=og.idoeu AND ca.idad=:idad");
        p.params.insert(QStringLiteral("idad"), filter.holderId);
    } else if (k.startsWith(u"actoris=")) {
        p.joins << QStringLiteral("JOIN copyrightad ca ON ca.idoeu=og.idoeu AND ca.idad=:idad AND ca.role=:role");
        p.params.insert(QStringLiteral("idad"), filter.holderId);
        // The prefix "actoris=" is eight characters long, so "actoris=CE" leaves the role "CE".
        p.params.insert(QStringLiteral("role"), k.mid(8));
    } else if (k == u"not100ownedcoll") {
        // The left join and COALESCE make a work without any share row sum to 0, so it is listed.
        // The four totals must each round to 100 for a work to be left out: 60 + 40 everywhere
        // hides it, while one total of 99 lists it.
        p.withs << QStringLiteral(
            "not100ownedcoll AS (SELECT g.idoeu FROM oegroupes g LEFT JOIN copyrightad c ON c.idoeu=g.idoeu "
            "WHERE g.idgroupe=:idgroupe GROUP BY g.idoeu "
            "HAVING COALESCE(arrondis(SUM(c.mechowned)),0)<>100 OR COALESCE(arrondis(SUM(c.mechcoll)),0)<>100 "
            "OR COALESCE(arrondis(SUM(c.perfowned)),0)<>100 OR COALESCE(arrondis(SUM(c.perfcoll)),0)<>100)");
        joinOn(p, QStringLiteral("not100ownedcoll"), QStringLiteral("n100"));
    } else if (k == u"filtercoeds") {
        p.withs << coedition(QStringLiteral("filtercoeds"), {}, QStringLiteral(">1"));
        joinOn(p, QStringLiteral("filtercoeds"), QStringLiteral("fco"));
    } else if (k == u"filtercoeds2ormoreOP") {
        // Only controlled rows are counted here, so a work with one controlled and one other
        // publisher does not pass.
        p.withs << coedition(QStringLiteral("filtercoeds2ormoreOP"), QStringLiteral(" AND c.iscontrolled"),
                             QStringLiteral(">1"));
        joinOn(p, QStringLiteral("filtercoeds2ormoreOP"), QStringLiteral("fco2"));
    } else if (k == u"filtercoeds_notcoed") {
        // Exactly one distinct publisher is required; a work with none is not listed.
        p.withs << coedition(QStringLiteral("filtercoeds_notcoed"), {}, QStringLiteral("=1"));
        joinOn(p, QStringLiteral("filtercoeds_notcoed"), QStringLiteral("fnco"));
    } else if (k == u"missingchains") {
        // Lists a work with no chain at all, or with at least one row whose lettrage is null or
        // only blanks.
        p.withs << QStringLiteral("missingchains AS (SELECT g.idoeu FROM ") + GroupWorks
                       + QStringLiteral(" AND (NOT EXISTS (SELECT 1 FROM copyrightad c WHERE c.idoeu=g.idoeu) "
                                        "OR EXISTS (SELECT 1 FROM copyrightad c WHERE c.idoeu=g.idoeu "
                                        "AND NULLIF(btrim(c.lettrage),'') IS NULL)))");
        joinOn(p, QStringLiteral("missingchains"), QStringLiteral("mch"));
    } else if (k == u"noadcontrolled") {
        p.withs << withRow(QStringLiteral("noadcontrolled"), false, QStringLiteral("c.iscontrolled IS TRUE"));
        joinOn(p, QStringLiteral("noadcontrolled"), QStringLiteral("nac"));
    } else if (k == u"noOriginalPublisher") {
        // Only the role E counts, so a work whose publishers all have other roles is listed.
        p.withs << withRow(QStringLiteral("nooriginalpublisher"), false, QStringLiteral("c.role='E'"));
        joinOn(p, QStringLiteral("nooriginalpublisher"), QStringLiteral("nop"));
    } else if (k == u"noIPI") {
        // One holder of type A with an IPI code is enough to take the work out, even when others
        // lack theirs; IPIforAll looks at every holder instead.
        p.withs << withRow(QStringLiteral("noIPI"), false,
                           QStringLiteral("r.type='A' AND EXISTS (SELECT 1 FROM codesad cad WHERE cad.idad=c.idad "
                                          "AND cad.codetype='IPI')"),
                           QStringLiteral("JOIN roles r ON r.role=c.role"));
        joinOn(p, QStringLiteral("noIPI"), QStringLiteral("nipi"));
    } else if (k == u"noProAgreement") {
        p.withs << withRow(QStringLiteral("noProAgreement"), false, QStringLiteral("c.idcg IS NOT NULL"));
        joinOn(p, QStringLiteral("noProAgreement"), QStringLiteral("npa"));
    } else if (k == u"withProAgreement") {
        p.withs << withRow(QStringLiteral("withProAgreement"), true, QStringLiteral("c.idcg IS NOT NULL"));
        joinOn(p, QStringLiteral("withProAgreement"), QStringLiteral("wpa"));
    } else if (k == u"IPIforAll") {
        // Works by elimination: the holders of the group, those with an IPI code or marked
        // unknown, then the remainder. A work passes when none of its holders is in the remainder,
        // so holders 3 with a code and 4 without one exclude it. The join does the whole test,
        // hence the condition "true". A work without holders passes as well.
        p.withs << QStringLiteral("ActOfGroup AS (SELECT DISTINCT c.idad FROM copyrightad c JOIN oegroupes g "
                                  "ON g.idoeu=c.idoeu AND g.idgroupe=:idgroupe)")
                << QStringLiteral(
                       "ActWithIPI AS (SELECT a.idad FROM ActOfGroup a WHERE EXISTS (SELECT 1 FROM codesad cad "
                       "WHERE cad.idad=a.idad AND cad.codetype='IPI') OR EXISTS (SELECT 1 FROM ad x "
                       "WHERE x.idad=a.idad AND x.isunknown))")
                << QStringLiteral("ActWithoutIPI AS (SELECT idad FROM ActOfGroup EXCEPT SELECT idad FROM ActWithIPI)")
                << withRow(QStringLiteral("IPIforAll"), false, QStringLiteral("true"),
                           QStringLiteral("JOIN ActWithoutIPI w ON w.idad=c.idad"));
        joinOn(p, QStringLiteral("IPIforAll"), QStringLiteral("ipa"));
    } else if (k == u"ByACK" || k == u"ByACKMessage") {
        // A feedback key without a chosen entry is treated like a default-constructed entry.
        const FeedbackEntry entry = filter.feedback.value_or(FeedbackEntry{});
        p.withs << LastManualAck;
        // No value asks for the works without feedback. Here any later row counts as feedback,
        // even one whose value is blank. Both branches name their query WorksWithACK, so a single
        // join below serves them.
        if (entry.value.isEmpty()) {
            p.withs << WorksWithoutAck;
        } else {
            // An id below 1 means feedback from whichever third party, as in the general entries
            // of FeedbackStatistics, which carry -1.
            const bool tp = entry.idthirdparty >= 1;
            p.withs << worksWithAck(FeedbackColumn(k), tp, false);
            p.params.insert(QStringLiteral("ackcode"), entry.value);
            if (tp)
                p.params.insert(QStringLiteral("idtp"), entry.idthirdparty);
        }
        joinOn(p, QStringLiteral("WorksWithACK"), QStringLiteral("wwa"));
    } else if (k == u"querybot" && !filter.queryBotCte.trimmed().isEmpty()) {
        // The rule file of the installation defines querybotcte (a column idoeu).
        p.withs << filter.queryBotCte;
        // The rule text supplies the complete named query but not the word WITH. A blank rule text
        // never reaches this branch and leaves the group unfiltered.
        joinOn(p, QStringLiteral("querybotcte"), QStringLiteral("qbc"));
    }
    // Added for every filter, so that the alias o is available whichever branch ran.
    p.joins << QStringLiteral("JOIN oeu o ON o.idoeu=og.idoeu");
    return p;
}

ListPieces SecondaryFilterPieces(const QString& mainTable, const WorksFilter& filter, int idgroupe)
{
    ListPieces p;
    // The group is tested in a sub-query because the secondary list has its own main rows under
    // aiw and no membership alias.
    p.wheres << QStringLiteral("aiw.idoeu IN (SELECT idoeu FROM oegroupes WHERE idgroupe=:idgroupe)");
    p.params.insert(QStringLiteral("idgroupe"), idgroupe);
    const QString column = FeedbackColumn(filter.key);
    // Feedback narrows the list only when its rows are import details and a value was chosen; in
    // the other cases all rows of the group's works stay.
    if (mainTable == u"importdetails" && !column.isEmpty() && filter.feedback && !filter.feedback->value.isEmpty()) {
        const bool tp = filter.feedback->idthirdparty >= 1;
        // The milestone query comes first because the second one reads it. The import is requested
        // as well so that the join can match it: if the latest feedback of work 5 came with import
        // 12, its rows of import 11 are left out.
        p.withs << LastManualAck << worksWithAck(column, tp, true);
        p.joins << QStringLiteral("JOIN WorksWithACK wwa ON wwa.idoeu=aiw.idoeu AND wwa.idimport=aiw.idimport");
        p.params.insert(QStringLiteral("ackcode"), filter.feedback->value);
        if (tp)
            p.params.insert(QStringLiteral("idtp"), filter.feedback->idthirdparty);
    }
    return p;
}

// Counts each work by its latest value twice: over all third parties, and for each third party
// separately. If work 5 got "A" from one in import 10 and "B" from another in import 11, both
// after its milestone, it counts under "B" in the general entries and under "A" and "B" in the
// separate ones.
QList<FeedbackStat> FeedbackStatistics(db::Connection& c, int idgroupe, const QString& column)
{
    // The name goes into the SQL text through the macro &fieldname, so anything but these two
    // columns is refused before a query is built.
    if (column != u"ackcode" && column != u"message")
        throw GroupFailure(QStringLiteral("FeedbackStatistics: %1").arg(column));
    db::Query q(c,
                QStringLiteral("WITH ") + LastManualAck
                    + QStringLiteral(", lastackbytp AS (SELECT x.idoeu, x.idthirdparty, x.v FROM (SELECT d.idoeu, "
                                     "d.idthirdparty, d.&fieldname AS v, "
                                     "ROW_NUMBER() OVER (PARTITION BY d.idoeu, d.idthirdparty ORDER BY d.idimport "
                                     "DESC, d.detaildate DESC) AS rn ")
                    + SinceMilestone
                    + QStringLiteral(
                        " AND NULLIF(btrim(d.&fieldname),'') IS NOT NULL) x WHERE x.rn=1), "
                        "lastack AS (SELECT x.idoeu, x.v FROM (SELECT d.idoeu, d.&fieldname AS v, "
                        "ROW_NUMBER() OVER (PARTITION BY d.idoeu ORDER BY d.idimport DESC, d.detaildate DESC) AS rn ")
                    + SinceMilestone
                    + QStringLiteral(
                        " AND NULLIF(btrim(d.&fieldname),'') IS NOT NULL) x WHERE x.rn=1) "
                        "SELECT v AS value, NULL::text AS nomtiers, -1 AS idthirdparty, COUNT(DISTINCT idoeu) AS nb, 1 "
                        "AS sortorder "
                        "FROM lastack GROUP BY v "
                        "UNION ALL SELECT l.v, tp.nom, l.idthirdparty, COUNT(DISTINCT l.idoeu), 2 FROM lastackbytp l "
                        "JOIN thirdparty tp ON tp.idthirdparty=l.idthirdparty GROUP BY l.v, tp.nom, l.idthirdparty "
                        "ORDER BY sortorder, value, nomtiers"));
    q.setMacro("fieldname", column);
    q.setParam("idgroupe", idgroupe);
    q.open();
    QList<FeedbackStat> stats;
    // Columns are read by position, so this loop must follow the order of the final SELECT.
    for (int r = 0; r < q.rowCount(); ++r) {
        FeedbackStat s;
        s.value = q.valueAt(r, 0).toString();
        s.thirdPartyName = q.valueAt(r, 1).toString();
        s.idthirdparty = q.valueAt(r, 2).toInt();
        s.works = q.valueAt(r, 3).toInt();
        s.sortOrder = q.valueAt(r, 4).toInt();
        stats << s;
    }
    return stats;
}

QString FeedbackEntryCaption(const FeedbackStat& s)
{
    // Sort order 1 marks the general entries, shown as "A (3)"; the others name their third party,
    // as in "A pour Nom (2)".
    if (s.sortOrder == 1)
        return QStringLiteral("%1 (%2)").arg(s.value).arg(s.works);
    return QStringLiteral("%1 pour %2 (%3)").arg(s.value, s.thirdPartyName).arg(s.works);
}

// Only whole numbers that fit an int survive, rewritten in plain form: "3, x, 007" becomes "3,7".
// This matters because the result is placed directly in SQL text. When nothing is left, "0" keeps
// an IN list valid, since IN () is a syntax error.
QString CleanIntegerList(const QString& text)
{
    QStringList kept;
    for (const QString& part : text.split(u',')) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            kept << QString::number(id);
    }
    return kept.isEmpty() ? QStringLiteral("0") : kept.join(u',');
}

// STRING_AGG gives null when the rule finds no holder, so the result goes through
// CleanIntegerList, which also covers that case.
QString QueryBotHolderList(db::Connection& c, const QString& cteText, int idgroupe)
{
    db::Query q(c, QStringLiteral("WITH ") + cteText
                       + QStringLiteral(" SELECT STRING_AGG(idad::TEXT,',') AS list FROM querybotcte "));
    // A rule need not refer to the group; the parameter is set only when its text contains it.
    if (q.hasParam("idgroupe"))
        q.setParam("idgroupe", idgroupe);
    q.open();
    return CleanIntegerList(q.isEmpty() ? QString() : q.text("list"));
}

// Returns a fragment for the middle of a WITH list: it ends in a comma, so another named query
// must follow. The list is cleaned again here, so text from another source than QueryBotHolderList
// is reduced to numbers too.
QString QueryBotHoldersCte(const QString& list)
{
    return QStringLiteral(" querybotcte AS (SELECT idad FROM ad WHERE idad IN (") + CleanIntegerList(list)
           + QStringLiteral(")), ");
}

// Needs a holder alias a in the surrounding query and the named query from QueryBotHoldersCte.
QString QueryBotHoldersJoin()
{
    return QStringLiteral("JOIN querybotcte qbc ON qbc.idad=a.idad ");
}

namespace {
// Every query passed here must select the key, the name and the main table in that order, because
// they are read by position.
QList<ListTemplateRef> templates(db::Connection& c, const QString& sql, const QString& name = QString())
{
    db::Query q(c, sql);
    if (q.hasParam("name"))
        q.setParam("name", name);
    q.open();
    QList<ListTemplateRef> list;
    for (int r = 0; r < q.rowCount(); ++r)
        list << ListTemplateRef{q.valueAt(r, 0).toInt(), q.valueAt(r, 1).toString(), q.valueAt(r, 2).toString()};
    return list;
}
} // namespace

// Searches in three steps: the given name, then "default", then a stand-alone reference with key
// -1 that matches no stored row. Among templates of the same name, the lowest key wins.
ListTemplateRef FindWorksTemplate(db::Connection& c, const QString& name)
{
    const QString sql = QStringLiteral("SELECT idlisttemplate, name, maintable FROM listtemplates "
                                       "WHERE name=:name AND maintable='oegroupes' ORDER BY idlisttemplate LIMIT 1");
    QList<ListTemplateRef> found = templates(c, sql, name);
    if (found.isEmpty())
        found = templates(c, sql, QStringLiteral("default"));
    return found.isEmpty() ? ListTemplateRef{-1, QStringLiteral("default"), QStringLiteral("oegroupes")}
                           : found.first();
}

ListTemplateRef EnsureDefaultWorksTemplate(db::Connection& c)
{
    ListTemplateRef found = FindWorksTemplate(c, QStringLiteral("default"));
    // A negative key is the sign from FindWorksTemplate that nothing is stored; otherwise the
    // existing template is returned and nothing is written, so repeated calls do not add
    // templates.
    if (found.id >= 0)
        return found;
    // The template and its fields are committed together, so a failure on one field leaves no
    // template with only part of its columns.
    db::TransactionGuard tx(c);
    db::Query t(c, QStringLiteral("INSERT INTO listtemplates (name, maintable, virtualtablename) "
                                  "VALUES ('default', 'oegroupes', 'oegroupes') RETURNING idlisttemplate"));
    t.open();
    found = ListTemplateRef{t.value(0).toInt(), QStringLiteral("default"), QStringLiteral("oegroupes")};
    // the columns a new database's template has
    for (const QString& field :
         FindDefaultListTemplate(QStringLiteral("oegroupes"), QStringLiteral("oegroupes"))->fields) {
        db::Query f(c, QStringLiteral("INSERT INTO ltfields (idlisttemplate, fieldname) VALUES (:id, :fieldname)"));
        f.setParam("id", found.id);
        f.setParam("fieldname", field);
        f.exec();
    }
    tx.commit();
    return found;
}

QList<ListTemplateRef> WorksTemplates(db::Connection& c)
{
    return templates(c, QStringLiteral("SELECT idlisttemplate, name, maintable FROM listtemplates "
                                       "WHERE maintable='oegroupes' ORDER BY name, idlisttemplate"));
}

QList<ListTemplateRef> SecondaryTemplates(db::Connection& c)
{
    // Selected by virtualtablename, not by main table, so the results can have different main
    // tables; SecondaryFilterPieces takes that table as an argument.
    return templates(c, QStringLiteral("SELECT idlisttemplate, name, maintable FROM listtemplates "
                                       "WHERE virtualtablename='actorsinworks' ORDER BY name, idlisttemplate"));
}

ListTemplateRef FindSecondaryTemplate(db::Connection& c, const QString& name)
{
    const QList<ListTemplateRef> found = templates(
        c,
        QStringLiteral("SELECT idlisttemplate, name, maintable FROM listtemplates "
                       "WHERE name=:name AND virtualtablename='actorsinworks' ORDER BY idlisttemplate LIMIT 1"),
        name);
    // Unlike FindWorksTemplate, there is no fallback to "default": an unknown name gives a
    // default-constructed reference.
    return found.isEmpty() ? ListTemplateRef{} : found.first();
}

// --- actions ------------------------------------------------------------------------

namespace {
// Keeps the first occurrence of each key in the given order, so 4, 2, 4 becomes 4, 2. The ON
// CONFLICT clause in AddWorksToGroup requires a unique index on group and work, so inserting a
// repeated key would fail and undo the whole action.
QList<int> distinctKeys(const QList<int>& ids)
{
    QList<int> out;
    QSet<int> seen;
    for (int id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            out << id;
        }
    return out;
}

// Opens no transaction itself; both callers already hold one, which ties the group to its works.
int insertGroup(db::Connection& c, const QString& name, bool temporary)
{
    db::Query g(c, QStringLiteral("INSERT INTO groupes (nom, istemporary) VALUES (:nom, :temp) RETURNING idgroupe"));
    g.setParam("nom", FitGroupName(name));
    g.setParam("temp", temporary);
    g.open();
    return g.value(0).toInt();
}
} // namespace

int DetachWorks(db::Connection& c, int idgroupe, const QList<int>& idoeus)
{
    // Nothing to remove, so no transaction is opened.
    if (idoeus.isEmpty())
        return 0;
    db::TransactionGuard tx(c);
    db::Query q(c, QStringLiteral("DELETE FROM oegroupes WHERE idgroupe=:idgroupe AND idoeu = ANY (:list::integer[])"));
    q.setParam("idgroupe", idgroupe);
    q.setParam("list", db::intArrayLiteral(idoeus));
    q.exec();
    tx.commit();
    // Counts the memberships really removed; keys that were not in the group add nothing. The
    // works themselves are not touched.
    return int(q.rowsAffected());
}

// The insert names no third party, and a null there is what LastManualAck takes for a milestone.
// PostgreSQL's now() is fixed for the whole transaction, so all works get the same date. Under
// DESC it also sorts nulls first, so a milestone without an import ranks ahead of those that have
// one.
void InsertRegistrationMilestones(db::Connection& c, const QList<int>& idoeus)
{
    db::TransactionGuard tx(c);
    db::Query q(c, QStringLiteral("INSERT INTO importdetails (idoeu, detaildate) VALUES (:idoeu, now())"));
    for (int id : idoeus) {
        q.setParam("idoeu", id);
        q.exec();
    }
    tx.commit();
}

// An empty list is accepted and creates a group without works. A work that cannot be inserted
// undoes the group too.
int CreateGroupWithWorks(db::Connection& c, const QString& name, bool temporary, const QList<int>& idoeus)
{
    db::TransactionGuard tx(c);
    const int id = insertGroup(c, name, temporary);
    db::Query m(c, QStringLiteral("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (:idgroupe, :idoeu)"));
    for (int w : distinctKeys(idoeus)) {
        m.setParam("idgroupe", id);
        m.setParam("idoeu", w);
        m.exec();
    }
    tx.commit();
    return id;
}

// Moves works rather than copying them: each is added to the new group and removed from the source
// in the same transaction, so a failure leaves both as they were. A work that was not in the
// source is still added, and its delete then matches no row.
int ExtractWorksToNewGroup(db::Connection& c, int idgroupe, const QString& name, const QList<int>& idoeus)
{
    db::TransactionGuard tx(c);
    const int id = insertGroup(c, name, false);
    db::Query add(c, QStringLiteral("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (:idgroupe, :idoeu)"));
    db::Query remove(c, QStringLiteral("DELETE FROM oegroupes WHERE idgroupe=:idgroupe AND idoeu=:idoeu"));
    for (int w : distinctKeys(idoeus)) {
        add.setParam("idgroupe", id);
        add.setParam("idoeu", w);
        add.exec();
        remove.setParam("idgroupe", idgroupe);
        remove.setParam("idoeu", w);
        remove.exec();
    }
    tx.commit();
    return id;
}

// DISTINCT removes repeats within the list and ON CONFLICT skips works already in the group, so
// only new memberships are counted: 4, 4, 7 with 7 already present returns 1. A single statement
// needs no transaction guard.
int AddWorksToGroup(db::Connection& c, int idgroupe, const QList<int>& idoeus)
{
    if (idoeus.isEmpty())
        return 0;
    db::Query q(c, QStringLiteral("INSERT INTO oegroupes (idoeu, idgroupe) SELECT DISTINCT unnest(:list::integer[]), "
                                  ":idgroupe ON CONFLICT (idgroupe, idoeu) DO NOTHING"));
    q.setParam("list", db::intArrayLiteral(idoeus));
    q.setParam("idgroupe", idgroupe);
    q.exec();
    return int(q.rowsAffected());
}

QString TempGroupName(const QString& groupName)
{
    return text_SelectionInGroup.format({groupName});
}
QString ExtractGroupName(const QString& groupName)
{
    return Text_ExtractName.format({groupName});
}
// Cuts from the right, so a long group name placed in "Extract %s" loses its end while the prefix
// stays. The inserts of new groups here and in CreateGroupBySetOperation pass their names through
// it.
QString FitGroupName(const QString& name)
{
    return name.left(GroupNameLength);
}

// The workstation id comes first in the key, so each workstation has its own default.
QString DefaultThirdPartyToken(const QString& workstationId)
{
    return workstationId + QStringLiteral(".defaultthirdparty");
}

// Takes the first source that applies: a positive choice in the tree, then the stored setting,
// then the first entry of the lookup.
int ChainTreeThirdParty(int treeChoice, const std::optional<QString>& setting, int lookupFirst)
{
    if (treeChoice > 0)
        return treeChoice;
    // A stored setting wins even when it is unusable: " 12 " gives 12, but blank text or text that
    // is not a number gives 0, not the lookup's first entry.
    if (setting)
        return setting->trimmed().toInt();
    return lookupFirst;
}

} // namespace vesk
