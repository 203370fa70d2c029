/*
 * Turns the texts a payer sent into reference keys, through SQL on the import lines and on one
 * correspondence table per kind of text. LoadMatchList reads the distinct texts of an import with
 * the key its lines carry and the key proposed by the payer's correspondences. GuessTerritories
 * and ForceTerritory then complete the proposals in memory, without touching the database.
 * ApplyMatches and ApplyFamilies write them: first the lines, then the correspondence that the
 * next load will propose. The statements for each kind are chosen by the MatchTab value, and the
 * text they compare must be built the same way when listing and when applying.
 */
#include "MatchRightsRules.h"

#include "MatchWorks.h"
#include "platform/db/Connection.h"

#include "platform/core/Failure.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/ResourceString.h"

#include <algorithm>

namespace vesk::royalty {

// These two stand outside the unnamed namespace because the header declares them for other units;
// the messages below are used here only.
VESK_RESOURCESTRING(MatchRights, EmptyTypeOfRights, "Type de droits non défini");
VESK_RESOURCESTRING(MatchRights, EmptyCountry, "Pays non renseigné");

namespace {
VESK_RESOURCESTRING(
    MatchRights, Msg_MatchesLeft,
    "Reste : %d type(s) de droits, %d famille(s) de droits, %d territoire(s), %d œuvre(s), %d recueil(s)");
VESK_RESOURCESTRING(MatchRights, Msg_TORLeftToMatch, "%d type(s) de droits sans correspondance");
VESK_RESOURCESTRING(MatchRights, Msg_FORLeftToMatch, "%d famille(s) de droits sans correspondance");
VESK_RESOURCESTRING(MatchRights, Msg_TerritoriesLeftToMatch, "%d territoire(s) sans correspondance");
VESK_RESOURCESTRING(MatchRights, Msg_SongBookLeftToMatch, "%d recueil(s) sans correspondance");
} // namespace

QString Placeholder(const QString& text)
{
    return QStringLiteral("<--") + text + QStringLiteral("-->");
}

ImportOfMatch ReadImportOfMatch(db::Connection& c, int idimport)
{
    ImportOfMatch i;
    // The left join keeps an import without a payer: it comes back found, with key -1 and no payer
    // name. Only an unknown import leaves the defaults, found being false.
    const db::Result r = db::exec(
        c,
        QStringLiteral("SELECT COALESCE(i.idthirdparty, -1), t.nom, i.nomfic FROM imports i "
                       "LEFT JOIN thirdparty t ON t.idthirdparty = i.idthirdparty WHERE i.idimport = $1::integer"),
        {idimport});
    if (r.rowCount() == 0)
        return i;
    i.found = true;
    i.idThirdParty = r.value(0, 0).toInt();
    i.thirdPartyName = r.text(0, 1);
    i.fileName = r.text(0, 2);
    return i;
}

QString MatchHeading(int idimport, const ImportOfMatch& i)
{
    if (!i.found)
        return QStringLiteral("???");
    // The two texts go through one arg call so that both are substituted in a single pass. With
    // chained calls, a file name containing "%3" would have the payer's name put inside it.
    return QStringLiteral("Import %1, %2 [%3]").arg(idimport).arg(i.fileName, i.thirdPartyName);
}

namespace {

// Each list: text, displayed text, TIS-N, saved key, proposed key; $1 the
// import, $2 the payer. The proposal is the payer's stored correspondence
// (the oldest row, should there be several).
QString listSql(MatchTab tab)
{
    // The rows are distinct on text and saved key together, so a text appears once per key its
    // lines carry: "SYNC" with some lines on key 4 and others on none gives two rows, both with
    // the same proposal. For types of rights and territories a null text is compared as an empty
    // one but displayed as the placeholder $3, so null and empty texts also give separate rows.
    switch (tab) {
    case MatchTab::TypesOfRights:
        return QStringLiteral(
            "SELECT s.t, s.d, NULL::integer, s.saved, "
            "  (SELECT x.idtypevesk FROM corresptypesdroits x WHERE x.idthirdparty = $2::integer "
            "   AND COALESCE(x.libelle, '') = s.t ORDER BY x.idcorresptypesdroits LIMIT 1) "
            "FROM (SELECT DISTINCT COALESCE(typeofrights_text, '') AS t, COALESCE(typeofrights_text, $3::text) AS d, "
            "      idtypeofright AS saved FROM rights WHERE idimport = $1::integer) s ORDER BY s.d, s.saved");
    // The btrim test drops null texts as well as blank ones, since a comparison with null is not
    // true. Families without a key come first.
    case MatchTab::Families:
        return QStringLiteral("SELECT s.t, s.t, NULL::integer, s.saved, "
                              "  (SELECT x.idfamilyofrights FROM correspfamilies x WHERE x.idthirdparty = $2::integer "
                              "   AND x.familyofrights_text = s.t ORDER BY x.idcorrespfamily LIMIT 1) "
                              "FROM (SELECT DISTINCT familyofrights_text AS t, idfamilyofrights AS saved FROM rights "
                              "      WHERE idimport = $1::integer AND btrim(familyofrights_text) <> '') s "
                              "ORDER BY s.saved NULLS FIRST, s.t");
    // A row with a TIS-N code other than 0 gets no proposal from the correspondences, because
    // ApplyTisn decides its territory. The code is part of the distinct key, so one country text
    // sent with two codes gives two rows.
    case MatchTab::Territories:
        return QStringLiteral(
            "SELECT s.t, s.d, s.tisn, s.saved, "
            "  CASE WHEN COALESCE(s.tisn, 0) = 0 THEN "
            "  (SELECT x.idterritoire FROM corresppays x WHERE x.idthirdparty = $2::integer "
            "   AND COALESCE(x.libellepays, '') = s.t ORDER BY x.idcorresppays LIMIT 1) END "
            "FROM (SELECT DISTINCT COALESCE(country_text, '') AS t, COALESCE(country_text, $3::text) AS d, tisn, "
            "      idterritoire AS saved FROM rights WHERE idimport = $1::integer) s ORDER BY s.d, s.tisn, s.saved");
    // Songbook correspondences have no table of their own: they are the rows of codes with type
    // 'T', whose title is the payer's text.
    case MatchTab::Songbooks:
        return QStringLiteral(
            "SELECT s.t, s.t, NULL::integer, s.saved, "
            "  (SELECT x.idgroupe FROM codes x WHERE x.idthirdparty = $2::integer AND x.codetype = 'T' "
            "   AND x.title = s.t ORDER BY x.idcode LIMIT 1) "
            "FROM (SELECT DISTINCT songbook_text AS t, idgroupe AS saved FROM rights "
            "      WHERE idimport = $1::integer AND btrim(songbook_text) <> '') s ORDER BY s.saved NULLS FIRST, s.t");
    }
    return {};
}

} // namespace

QList<MatchRow> LoadMatchList(db::Connection& c, MatchTab tab, int idimport, int idThirdParty)
{
    const QString placeholder =
        Placeholder(tab == MatchTab::Territories ? EmptyCountry.text() : EmptyTypeOfRights.text());
    // Only the statements for types of rights and territories have a $3, so the placeholder is
    // bound for those two alone.
    QVariantList values{idimport, idThirdParty};
    if (tab == MatchTab::TypesOfRights || tab == MatchTab::Territories)
        values << placeholder;
    const db::Result r = db::exec(c, listSql(tab), values);
    QList<MatchRow> rows;
    // The columns are read by position: the order in each statement of listSql must stay that of
    // the MatchRow fields.
    for (int i = 0; i < r.rowCount(); ++i)
        rows.append({r.text(i, 0), r.text(i, 1), r.value(i, 2), r.value(i, 3), r.value(i, 4)});
    return rows;
}

int CountLeft(db::Connection& c, MatchTab tab, int idimport)
{
    // Counts texts, not lines, and only those on lines without a key. count(DISTINCT) ignores
    // nulls, hence the COALESCE where a null text is also to be matched: unkeyed lines with null,
    // '', 'SYNC' and 'SYNC' count as 2.
    QString sql;
    switch (tab) {
    case MatchTab::TypesOfRights:
        sql = QStringLiteral("SELECT count(DISTINCT COALESCE(typeofrights_text, '')) FROM rights "
                             "WHERE idimport = $1::integer AND idtypeofright IS NULL");
        break;
    case MatchTab::Families:
        sql = QStringLiteral("SELECT count(DISTINCT familyofrights_text) FROM rights WHERE idimport = $1::integer "
                             "AND idfamilyofrights IS NULL AND btrim(familyofrights_text) <> ''");
        break;
    case MatchTab::Territories:
        sql = QStringLiteral("SELECT count(DISTINCT COALESCE(country_text, '')) FROM rights "
                             "WHERE idimport = $1::integer AND idterritoire IS NULL");
        break;
    case MatchTab::Songbooks:
        sql = QStringLiteral("SELECT count(DISTINCT btrim(songbook_text)) FROM rights WHERE idimport = $1::integer "
                             "AND idgroupe IS NULL AND btrim(songbook_text) <> ''");
        break;
    }
    // An aggregate without GROUP BY returns one row even when no line qualifies, so the first cell
    // can be read without a test.
    return db::exec(c, sql, {idimport}).value(0, 0).toInt();
}

MatchCounters CountAllLeft(db::Connection& c, int idimport)
{
    MatchCounters n;
    n.typesOfRights = CountLeft(c, MatchTab::TypesOfRights, idimport);
    n.families = CountLeft(c, MatchTab::Families, idimport);
    n.territories = CountLeft(c, MatchTab::Territories, idimport);
    n.works = CountWorksLeft(c, idimport);
    n.songbooks = CountLeft(c, MatchTab::Songbooks, idimport);
    return n;
}

QString SummaryText(const MatchCounters& n)
{
    // The values fill the message by position: types, families, territories, works, songbooks.
    // Changing the order in the text means changing it here too.
    return Msg_MatchesLeft.format({QString::number(n.typesOfRights), QString::number(n.families),
                                   QString::number(n.territories), QString::number(n.works),
                                   QString::number(n.songbooks)});
}

QString TabCounterText(MatchTab tab, int n)
{
    switch (tab) {
    case MatchTab::TypesOfRights: return Msg_TORLeftToMatch.format({QString::number(n)});
    case MatchTab::Families: return Msg_FORLeftToMatch.format({QString::number(n)});
    case MatchTab::Territories: return Msg_TerritoriesLeftToMatch.format({QString::number(n)});
    case MatchTab::Songbooks: return Msg_SongBookLeftToMatch.format({QString::number(n)});
    }
    return {};
}

namespace {

// The numbered parameters hold for the statements run by ApplyMatches and replaceCorrespondence.
// The line update of the families uses named parameters instead, because ApplyFamilies hands it to
// a runner as a prepared query.
struct TabStatements {
    QString updateLines;   // $1 payer, $2 text, $3 new key
    QString deleteCorresp; // $1 payer, $2 text
    QString insertCorresp; // $1 payer, $2 text, $3 new key
};

TabStatements statementsOf(MatchTab tab)
{
    // IS DISTINCT FROM treats null as a value, so lines without a key are updated while those
    // already on the new key are left alone; a plain <> would skip the null ones. COALESCE lets a
    // row whose text is empty reach the lines where the text is null, as in the lists.
    switch (tab) {
    case MatchTab::TypesOfRights:
        return {
            QStringLiteral(
                "UPDATE rights SET idtypeofright = $3::integer WHERE idthirdparty = $1::integer "
                "AND COALESCE(typeofrights_text, '') = $2::text AND idtypeofright IS DISTINCT FROM $3::integer"),
            QStringLiteral(
                "DELETE FROM corresptypesdroits WHERE idthirdparty = $1::integer AND COALESCE(libelle, '') = $2::text"),
            QStringLiteral("INSERT INTO corresptypesdroits (idthirdparty, libelle, idtypevesk, token) "
                           "VALUES ($1::integer, $2::text, $3::integer, NULL)")};
    case MatchTab::Families:
        return {
            QStringLiteral(
                "UPDATE rights SET idfamilyofrights = :idfamily::integer WHERE idthirdparty = :idthirdparty::integer "
                "AND familyofrights_text = :text::text AND idfamilyofrights IS DISTINCT FROM :idfamily::integer"),
            QStringLiteral(
                "DELETE FROM correspfamilies WHERE idthirdparty = $1::integer AND familyofrights_text = $2::text"),
            QStringLiteral("INSERT INTO correspfamilies (idthirdparty, familyofrights_text, idfamilyofrights) "
                           "VALUES ($1::integer, $2::text, $3::integer)")};
    case MatchTab::Territories:
        return {
            QStringLiteral("UPDATE rights SET idterritoire = $3::integer WHERE idthirdparty = $1::integer "
                           "AND COALESCE(country_text, '') = $2::text AND idterritoire IS DISTINCT FROM $3::integer"),
            QStringLiteral(
                "DELETE FROM corresppays WHERE idthirdparty = $1::integer AND COALESCE(libellepays, '') = $2::text"),
            QStringLiteral("INSERT INTO corresppays (idthirdparty, libellepays, idterritoire) VALUES ($1::integer, "
                           "$2::text, $3::integer)")};
    // The codetype condition limits the delete to songbook titles; the payer's other kinds of
    // codes in the same table must survive it.
    case MatchTab::Songbooks:
        return {QStringLiteral("UPDATE rights SET idgroupe = $3::integer WHERE idthirdparty = $1::integer "
                               "AND COALESCE(songbook_text, '') = $2::text AND idgroupe IS DISTINCT FROM $3::integer"),
                QStringLiteral(
                    "DELETE FROM codes WHERE idthirdparty = $1::integer AND codetype = 'T' AND title = $2::text"),
                QStringLiteral("INSERT INTO codes (codetype, idthirdparty, title, idgroupe) VALUES ('T', $1::integer, "
                               "$2::text, $3::integer)")};
    }
    return {};
}

// Deleting before inserting leaves one row per payer and text. Without the delete, the older row
// would still win at the next load, which takes the lowest key. Call it inside a transaction, so
// that a failed insert does not lose the former correspondence.
void replaceCorrespondence(db::Connection& c, const TabStatements& s, int idThirdParty, const MatchRow& row)
{
    db::exec(c, s.deleteCorresp, {idThirdParty, row.text});
    db::exec(c, s.insertCorresp, {idThirdParty, row.text, row.proposed});
}

bool toApply(MatchTab tab, const MatchRow& row)
{
    // An empty string counts as no proposal too; it could not be cast to integer in the
    // statements.
    if (row.proposed.isNull() || row.proposed.toString().isEmpty())
        return false;
    return !(tab == MatchTab::Territories && row.hasTisn());
}

} // namespace

// DISTINCT ON keeps a single territory per code, which the update needs: with several matches for
// a line, PostgreSQL would pick one of them unpredictably. Lines already on the right territory
// are neither rewritten nor counted.
int ApplyTisn(db::Connection& c)
{
    // a TIS-N code held by several territories: the current one, else the
    // oldest
    return int(
        db::exec(c, QStringLiteral(
                        "UPDATE rights r SET idterritoire = t.idterritoire "
                        "FROM (SELECT DISTINCT ON (tisn) tisn, idterritoire FROM territoires WHERE tisn > 0 "
                        "      ORDER BY tisn, isobsolete, idterritoire) t "
                        "WHERE r.tisn > 0 AND r.tisn = t.tisn AND r.idterritoire IS DISTINCT FROM t.idterritoire"))
            .rowsAffected());
}

void ApplyMatches(db::Connection& c, MatchTab tab, int idThirdParty, const QList<MatchRow>& rows)
{
    // The families' update has named parameters and runs on another connection, so it cannot go
    // through the loop below.
    if (tab == MatchTab::Families)
        throw Failure(QStringLiteral("Les familles de droits passent par ApplyFamilies"));
    const TabStatements s = statementsOf(tab);
    db::TransactionGuard tx(c);
    // Runs before the rows and within the same transaction, even when no row has a proposal.
    if (tab == MatchTab::Territories)
        ApplyTisn(c);
    for (const MatchRow& row : rows) {
        if (!toApply(tab, row))
            continue;
        // When two rows share a text, the later one decides: its update covers the same lines and
        // its correspondence replaces the one just stored.
        db::exec(c, s.updateLines, {idThirdParty, row.text, row.proposed});
        replaceCorrespondence(c, s, idThirdParty, row);
    }
    tx.commit();
}

// Two connections are at work: the runner updates the lines, while the transaction on c holds the
// correspondences. A rollback therefore drops the correspondences of this call, but not the line
// updates the runner has already committed.
FamiliesApplied ApplyFamilies(db::Connection& c, int idThirdParty, const QList<MatchRow>& rows,
                              const LineUpdateRunner& runner)
{
    const TabStatements s = statementsOf(MatchTab::Families);
    FamiliesApplied done;
    db::TransactionGuard tx(c);
    for (int i = 0; i < rows.size(); ++i) {
        const MatchRow& row = rows[i];
        if (!toApply(MatchTab::Families, row))
            continue;
        // The query is built afresh for each row; idfamily is set once although the statement uses
        // it twice.
        db::Query update(c, s.updateLines);
        update.setParam(u"idfamily", row.proposed.toInt());
        update.setParam(u"idthirdparty", idThirdParty);
        update.setParam(u"text", row.text);
        QString message;
        const TExecQueryResult r =
            runner(QStringLiteral("Apply familyofrights %1/%2").arg(i + 1).arg(rows.size()), update, message);
        if (r == TExecQueryResult::eqrAbort || r == TExecQueryResult::eqrError) {
            tx.rollback();
            done.result = r;
            done.message = message;
            return done;
        }
        // Reached only once the runner has updated the lines, so a text whose update was stopped
        // is not learnt.
        replaceCorrespondence(c, s, idThirdParty, row);
    }
    tx.commit();
    return done;
}

TExecQueryResult RunInBackground(const QString&, db::Query& update, QString& message)
{
    QueryTask task(update, QueryTask::ExecuteQuery);
    task.start();
    // Blocks the calling thread until the update ends. The result and the message are read after
    // that, and the task is a local that must not go away while running.
    task.wait();
    message = task.message();
    return task.result();
}

int CreateFamily(db::Connection& c, const QString& name)
{
    // RETURNING gives the new key in the same statement. The name is not compared with the
    // existing families here, so the caller checks that first.
    return db::exec(c,
                    QStringLiteral("INSERT INTO familiesofrights (name, name_en) VALUES ($1::text, $1::text) RETURNING "
                                   "idfamilyofrights"),
                    {name})
        .value(0, 0)
        .toInt();
}

QList<TerritoryEntry> LoadTerritories(db::Connection& c)
{
    // Missing names and codes are read as empty strings, which GuessTerritories passes over. The
    // order matters there as well: among territories equal on the same field, the first in this
    // list is taken.
    const db::Result r =
        db::exec(c, QStringLiteral("SELECT idterritoire, COALESCE(nom, ''), COALESCE(nom_fr, ''), "
                                   "COALESCE(nom_en, ''), COALESCE(smallcode, ''), "
                                   "COALESCE(longcode, '') FROM territoires ORDER BY nom, idterritoire"));
    QList<TerritoryEntry> list;
    for (int i = 0; i < r.rowCount(); ++i)
        list.append({r.value(i, 0).toInt(), r.text(i, 1), r.text(i, 2), r.text(i, 3), r.text(i, 4), r.text(i, 5)});
    return list;
}

int GuessTerritories(QList<MatchRow>& rows, const QList<TerritoryEntry>& territories)
{
    int n = 0;
    using Field = QString TerritoryEntry::*;
    for (MatchRow& row : rows) {
        if (!row.proposed.isNull() || row.text.isEmpty())
            continue;
        // The fields are the outer loop, so a match on a stronger field wins wherever it stands in
        // the list. If territory 3 has "Guinea" as its English name and territory 8 has it as its
        // French name, the text "guinea" gets 8 even when 3 comes first.
        for (Field f : {&TerritoryEntry::nom_fr, &TerritoryEntry::nom_en, &TerritoryEntry::smallcode,
                        &TerritoryEntry::longcode}) {
            const auto hit = std::find_if(territories.begin(), territories.end(), [&](const TerritoryEntry& t) {
                return !(t.*f).isEmpty() && (t.*f).compare(row.text, Qt::CaseInsensitive) == 0;
            });
            if (hit != territories.end()) {
                row.proposed = hit->idterritoire;
                ++n;
                break;
            }
        }
    }
    return n;
}

int ForceTerritory(QList<MatchRow>& rows, int idterritoire)
{
    if (idterritoire <= 0)
        return 0;
    int n = 0;
    // Rows with an empty text are filled too, unlike in GuessTerritories. With three rows, one
    // proposed already, one without proposal and one without proposal but with a TIS-N code, only
    // the second changes and the result is 1.
    for (MatchRow& row : rows)
        if (row.proposed.isNull() && !row.hasTisn()) {
            row.proposed = idterritoire;
            ++n;
        }
    return n;
}

} // namespace vesk::royalty
