/*
 * Gives the lines of a royalty import their works through SQL statements and server functions. The
 * interactive pass runs the server's matching, reads the list of works still missing, asks the
 * identification about each row and writes the answer to rights. A matched line holds idoeu and,
 * when a code row was involved, idcodeoeuvre, by which one learnt correspondence can be undone
 * later.
 */
#include "MatchWorks.h"

#include "platform/core/Failure.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QSet>

namespace vesk::royalty {

namespace {

// Writes the one-element array literal that is passed to the server functions as text: import 12
// gives {12}.
QString keysOf(int idimport)
{
    return QStringLiteral("{%1}").arg(idimport);
}

// Runs the functions in the order given. A name cannot be bound, so it goes into the SQL text and
// must be a literal of this code.
void serverFunctions(db::Connection& c, int idimport, std::initializer_list<const char*> functions)
{
    for (const char* f : functions)
        db::exec(c, QStringLiteral("SELECT %1($1::text)").arg(QLatin1String(f)), {keysOf(idimport)});
}

// Names for the columns of MissingWorksSql(), by position: RunWorksPass() indexes it with the
// result's column number. A column added to that SELECT needs its entry here, or the loop reads
// past the end.
const char* const kMissingColumns[] = {"title",
                                       "authors",
                                       "codetype",
                                       "code",
                                       "codetype2",
                                       "code2",
                                       "codetype3",
                                       "code3",
                                       "amount",
                                       "shares",
                                       "sacem_creator1_role",
                                       "sacem_creator1_name",
                                       "sacem_creator1_ipi",
                                       "sacem_creator2_role",
                                       "sacem_creator2_name",
                                       "sacem_creator2_ipi",
                                       "sacem_creator3_role",
                                       "sacem_creator3_name",
                                       "sacem_creator3_ipi",
                                       "filmtitle",
                                       "recordref",
                                       "recordtitle"};

} // namespace

void MatchKnownWorks(db::Connection& c, int idimport)
{
    serverFunctions(c, idimport, {"automatchworks", "createmissingcodes", "automatchworks"});
}

void MatchAndCreateWorks(db::Connection& c, int idimport)
{
    serverFunctions(c, idimport, {"automatchworks", "autocreateworks"});
}

// UNION, unlike UNION ALL, drops duplicates across the three slots: types B, A and A give A,B.
QString ImportCodeTypes(db::Connection& c, int idimport)
{
    return db::exec(
               c,
               QStringLiteral("SELECT string_agg(t, ',' ORDER BY t) FROM (SELECT codetype AS t FROM rights WHERE "
                              "idimport = $1::integer "
                              "UNION SELECT codetype2 FROM rights WHERE idimport = $1::integer "
                              "UNION SELECT codetype3 FROM rights WHERE idimport = $1::integer) s WHERE t IS NOT NULL "
                              "AND t <> ''"),
               {idimport})
        .text(0, 0);
}

// l holds the lines to identify, s their totals by title, authors and codes. Two lines paid 10 and
// 5 that differ only in filmtitle give two rows, each with amount 15. The join needs COALESCE on
// both sides: NULL = NULL is not true in SQL, so a line without a second code would drop out.
QString MissingWorksSql()
{
    // the amount and the shares gather the lines with the same title,
    // authors and codes, whatever their creators, film or record
    return QStringLiteral(
        "WITH l AS (SELECT * FROM rights WHERE idimport = $1::integer AND idoeu IS NULL AND id_recueil IS NULL "
        "  AND btrim(COALESCE(songbook_text, '')) = ''), "
        "s AS (SELECT COALESCE(title, '') AS k1, COALESCE(authors, '') AS k2, COALESCE(codetype, '') AS k3, "
        "  COALESCE(code, '') AS k4, COALESCE(codetype2, '') AS k5, COALESCE(code2, '') AS k6, "
        "  COALESCE(codetype3, '') AS k7, COALESCE(code3, '') AS k8, sum(amountpaid) AS amount, "
        "  string_agg(DISTINCT sharecollected::text || '%', ' | ') AS shares "
        "  FROM l GROUP BY 1, 2, 3, 4, 5, 6, 7, 8) "
        "SELECT DISTINCT l.title::varchar(200), l.authors::varchar(200), l.codetype, l.code, l.codetype2, l.code2, "
        "  l.codetype3, l.code3, s.amount::float8 AS amount, s.shares, l.sacem_creator1_role, l.sacem_creator1_name, "
        "  l.sacem_creator1_ipi, l.sacem_creator2_role, l.sacem_creator2_name, l.sacem_creator2_ipi, "
        "  l.sacem_creator3_role, l.sacem_creator3_name, l.sacem_creator3_ipi, l.filmtitle, l.recordref, l.recordtitle "
        "FROM l JOIN s ON s.k1 = COALESCE(l.title, '') AND s.k2 = COALESCE(l.authors, '') "
        "  AND s.k3 = COALESCE(l.codetype, '') AND s.k4 = COALESCE(l.code, '') AND s.k5 = COALESCE(l.codetype2, '') "
        "  AND s.k6 = COALESCE(l.code2, '') AND s.k7 = COALESCE(l.codetype3, '') AND s.k8 = COALESCE(l.code3, '') "
        "ORDER BY 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22");
}

// progress is called before a row is worked on, with its position from 1: false at position 3
// leaves rows 1 and 2 done, row 3 untouched and cancelled set.
WorksPassReport RunWorksPass(db::Connection& c, int idimport, int idThirdParty, int idGroupe, WorkAsker& asker,
                             const std::function<bool(int, int)>& progress)
{
    WorksPassReport report;
    db::exec(c, QStringLiteral("SELECT automatchworks($1::text)"), {keysOf(idimport)});
    WorkIdentification ident(c, idThirdParty, ImportCodeTypes(c, idimport));
    ident.asker = &asker;
    // Read once, before the UPDATEs of the loop. A row whose lines were already matched through an
    // earlier row is still asked; its own UPDATE then finds none with idoeu NULL, so identified
    // grows and linesMatched does not.
    const db::Result rows = db::exec(c, MissingWorksSql(), {idimport});
    report.rows = rows.rowCount();
    for (int i = 0; i < rows.rowCount(); ++i) {
        if (progress && !progress(i + 1, rows.rowCount())) {
            report.cancelled = true;
            break;
        }
        ident.FieldList.clear();
        for (int col = 0; col < rows.columnCount(); ++col)
            ident.FieldList.insert(QString::fromLatin1(kMissingColumns[col]), rows.text(i, col));
        LineToIdentify line;
        line.idThirdParty = idThirdParty;
        line.idImport = idimport;
        line.idGroupe = idGroupe;
        line.title = rows.text(i, 0);
        line.authors = rows.text(i, 1);
        // Type and code alternate from column 2: k = 1 reads columns 4 and 5, codetype2 and code2.
        for (int k = 0; k < 3; ++k) {
            line.codeType[k] = rows.text(i, 2 + 2 * k);
            line.code[k] = rows.text(i, 3 + 2 * k);
        }
        line.amount = rows.value(i, 8).toDouble();
        line.shares = rows.text(i, 9);
        int idCodeOeuvre = -1, slot = -1;
        const int w = ident.identify(line, idCodeOeuvre, slot, true, false, true);
        // Ends the whole pass; a skipped row or another result of 0 or less only moves on to the
        // next.
        if (w == IdCancelled) {
            report.cancelled = true;
            break;
        }
        if (w == IdSkipped)
            ++report.skipped;
        if (w <= 0)
            continue;
        ++report.identified;
        const QVariant code = idCodeOeuvre > 0 ? QVariant(idCodeOeuvre) : QVariant();
        // Slot 1 uses code and codetype without suffix, slot 2 code2 and codetype2; line.code
        // counts from 0, hence slot - 1. COALESCE lets lines with a null type match an empty one.
        if (slot >= 1) {
            const QString suffix = slot == 1 ? QString() : QString::number(slot);
            report.linesMatched +=
                int(db::exec(c,
                             QStringLiteral(
                                 "UPDATE rights SET idoeu = $2::integer, idcodeoeuvre = $3::integer WHERE idimport "
                                 "= $1::integer "
                                 "AND idoeu IS NULL AND code%1 = $4::text AND COALESCE(codetype%1, '') = $5::text")
                                 .arg(suffix),
                             {idimport, w, code, line.code[slot - 1], line.codeType[slot - 1]})
                        .rowsAffected());
        } else {
            // the line's own title (the one in the list, not cut)
            report.linesMatched += int(
                db::exec(c,
                         QStringLiteral("UPDATE rights SET idoeu = $2::integer, idcodeoeuvre = $3::integer WHERE "
                                        "idimport = $1::integer "
                                        "AND idoeu IS NULL AND title = $4::text AND COALESCE(authors, '') = $5::text"),
                         {idimport, w, code, rows.text(i, 0), rows.text(i, 1)})
                    .rowsAffected());
        }
    }
    return report;
}

// Compares the codes on the matched lines with those each work already has and inserts the
// difference. When progress returns false it stops and returns the count so far.
int CreateFoundCodes(db::Connection& c, int idimport, const std::function<bool(int, int)>& progress)
{
    const db::Result works = db::exec(
        c,
        QStringLiteral(
            "SELECT DISTINCT idoeu, title, authors FROM rights WHERE idimport = $1::integer AND idoeu IS NOT NULL "
            "ORDER BY idoeu, title, authors"),
        {idimport});
    int added = 0;
    QSet<QString> known; // idoeu, type, code (and payer for "internal")
    // The payer counts only for "internal": code A1 from payers 7 and 8 gives two keys there, one
    // with another type. The separators keep type AB with code C apart from type A with code BC.
    auto keyOf = [](int w, const QString& type, const QString& code, int payer) {
        return QStringLiteral("%1\x1f%2\x1f%3\x1f%4").arg(w).arg(type, code).arg(type == u"internal" ? payer : 0);
    };
    QSet<int> loaded;
    for (int i = 0; i < works.rowCount(); ++i) {
        if (progress && !progress(i + 1, works.rowCount()))
            break;
        const int w = works.value(i, 0).toInt();
        // A work comes in several rows when its lines differ in title or authors; its stored codes
        // are loaded once.
        if (!loaded.contains(w)) {
            loaded.insert(w);
            const db::Result have =
                db::exec(c,
                         QStringLiteral("SELECT COALESCE(codetype, ''), COALESCE(code, ''), COALESCE(idthirdparty, -1) "
                                        "FROM codesoeuvres WHERE idoeu = $1::integer"),
                         {w});
            for (int j = 0; j < have.rowCount(); ++j)
                known.insert(keyOf(w, have.text(j, 0), have.text(j, 1), have.value(j, 2).toInt()));
        }
        // IS NOT DISTINCT FROM takes two nulls as equal, so lines with a null title or authors are
        // found again. A missing payer is -1 here as in the stored codes, and becomes null again
        // in the INSERT.
        const db::Result lines = db::exec(
            c,
            QStringLiteral(
                "SELECT DISTINCT COALESCE(code, ''), COALESCE(codetype, ''), COALESCE(idthirdparty, -1) FROM rights "
                "WHERE idimport = $1::integer AND idoeu = $2::integer AND title IS NOT DISTINCT FROM $3::text "
                "AND authors IS NOT DISTINCT FROM $4::text ORDER BY 1, 2, 3"),
            {idimport, w, works.value(i, 1), works.value(i, 2)});
        for (int j = 0; j < lines.rowCount(); ++j) {
            // Cut before the key is made, so that the key holds the text the INSERT stores; codes
            // alike in their first 40 characters count as one.
            const QString code = lines.text(j, 0).left(40), type = lines.text(j, 1);
            const int payer = lines.value(j, 2).toInt();
            if (code.isEmpty())
                continue;
            const QString key = keyOf(w, type, code, payer);
            if (known.contains(key))
                continue;
            try {
                // a work holds a code of a type once, an "internal" one once
                // per payer
                added += int(
                    db::exec(
                        c,
                        QStringLiteral(
                            "INSERT INTO codesoeuvres (idoeu, codetype, code, titre, auteur, idthirdparty, idimport) "
                            "VALUES ($1::integer, $2::text, $3::text, left($4::text, 100), left($5::text, 50), "
                            "$6::integer, $7::integer) "
                            "ON CONFLICT DO NOTHING"),
                        {w, type.isEmpty() ? QVariant() : QVariant(type), code, works.value(i, 1), works.value(i, 2),
                         payer >= 0 ? QVariant(payer) : QVariant(), idimport})
                        .rowsAffected());
            } catch (...) {
                throw Failure(FailureText() + QStringLiteral("\nidoeu=%1").arg(w));
            }
            // Remembered even if ON CONFLICT added nothing, so that a later title of the same work
            // does not try the code again.
            known.insert(key);
        }
    }
    return added;
}

// The filter is the code row alone, so lines of other imports matched through it lose their work
// too. They are released first, so none points to the row when it is deleted.
void UndoCorrespondence(db::Connection& c, int idcodeoeuvre)
{
    db::TransactionGuard tx(c);
    db::exec(c, QStringLiteral("UPDATE rights SET idoeu = NULL, idcodeoeuvre = NULL WHERE idcodeoeuvre = $1::integer"),
             {idcodeoeuvre});
    db::exec(c, QStringLiteral("DELETE FROM codesoeuvres WHERE idcodeoeuvre = $1::integer"), {idcodeoeuvre});
    tx.commit();
}

// LEFT JOIN keeps a code whose work has no oeu or nomsad row; several nomsad rows would repeat it.
QString PreviousMatchesSql()
{
    return QStringLiteral(
        "SELECT c.idcodeoeuvre, c.idoeu, o.titrelong, n.aggname, c.code, c.codetype, c.titre, c.auteur "
        "FROM codesoeuvres c LEFT JOIN oeu o ON o.idoeu = c.idoeu LEFT JOIN nomsad n ON n.idoeu = c.idoeu "
        "WHERE c.idimport = $1::integer ORDER BY c.idcodeoeuvre DESC");
}

QString CreatedWorksSql()
{
    return QStringLiteral("SELECT idoeu, titrelong FROM oeu WHERE idimport = $1::integer ORDER BY idoeu");
}

// The inner join leaves out groups without works; the id orders groups of the same name.
QString MatchGroupsSql()
{
    return QStringLiteral("SELECT g.idgroupe, g.nom, count(*)::integer AS nboeu FROM groupes g JOIN oegroupes og ON "
                          "og.idgroupe = g.idgroupe "
                          "GROUP BY g.idgroupe, g.nom ORDER BY g.nom, g.idgroupe");
}

int CountWorksLeft(db::Connection& c, int idimport)
{
    return db::exec(
               c,
               QStringLiteral("SELECT count(*) FROM (SELECT DISTINCT code, title, authors FROM rights WHERE idimport "
                              "= $1::integer "
                              "AND idoeu IS NULL AND idgroupe IS NULL AND btrim(COALESCE(songbook_text, '')) = '') s"),
               {idimport})
        .value(0, 0)
        .toInt();
}

// count(idoeu) passes over nulls: 10 lines, 4 with a work, give {4, 10}. An import without lines
// gives {0, 0}.
LinesMatched CountLinesMatched(db::Connection& c, int idimport)
{
    const db::Result r = db::exec(
        c, QStringLiteral("SELECT count(idoeu), count(*) FROM rights WHERE idimport = $1::integer"), {idimport});
    return {r.value(0, 0).toInt(), r.value(0, 1).toInt()};
}

} // namespace vesk::royalty
