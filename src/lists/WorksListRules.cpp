/*
 * Builds the filter of the works list from the search values and carries out the copying and
 * deletion of works. BuildWorksFilter goes through the values one by one, each filled one adding
 * its SQL text together with the parameters that text names, and hands the chosen problem to
 * addProblem. CloneWork and DeleteWorks do not use the filter: they work on keys given by the
 * caller, and both commit as their last database step, so an exception on the way leaves the
 * commit unreached.
 */
#include "WorksListRules.h"

#include "platform/core/Failure.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "shell/Ravav32.h"

#include <QRegularExpression>

namespace vesk {

// The position of an item is the number addProblem switches on, so the two must be changed
// together: "Œuvres sans code ISWC" is item 6 and case 6. Inserting an item in the middle shifts
// the meaning of all that follow.
QStringList WorksProblems()
{
    return {QStringLiteral("Œuvres sans copyright"),
            QStringLiteral("Œuvres sans royalties"),
            QStringLiteral("Œuvres sans copyright ni royalties"),
            QStringLiteral("Œuvres sans royalties ni contrat"),
            QStringLiteral("Œuvres en doublons de codes"),
            QStringLiteral("Œuvres ayant des royalties dans l'œuvre"),
            QStringLiteral("Œuvres sans code ISWC"),
            QStringLiteral("Œuvres sans droits"),
            QStringLiteral("Œuvres avec des royalties"),
            QStringLiteral("Œuvres avec une seule ligne de copyright")};
}

// The order of the replacements matters: backslashes are doubled first, and "%%" is reduced only
// once "*" has become "%". "nuit*" goes through "nuit*%" and "nuit%%" to "nuit%". A typed "%" or
// "_" keeps its LIKE meaning, and an empty text would give "%", which is why callers test for
// empty first.
QString WorksSearchPattern(const QString& text)
{
    // a typed backslash stands for itself (LIKE takes a lone one as its escape)
    QString p = text + u'%';
    p.replace(u'\\', QStringLiteral("\\\\"));
    p.replace(u'*', u'%');
    p.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return p;
}

namespace {

// A number outside 0 to 9, such as the default -1, adds nothing.
void addProblem(ListFilter& f, int problem)
{
    switch (problem) {
    case 0:
        f.AddWhere(QStringLiteral("o.idoeu IN (SELECT idoeu FROM oeu EXCEPT SELECT idoeu FROM copyrightad)"));
        break;
    case 1:
        f.AddWhere(QStringLiteral("o.idoeu IN (SELECT idoeu FROM oeu EXCEPT SELECT idoeu FROM royaltiesad)"));
        break;
    case 2:
        f.AddWhere(QStringLiteral("o.idoeu IN (SELECT idoeu FROM oeu EXCEPT SELECT idoeu FROM copyrightad "
                                  "EXCEPT SELECT idoeu FROM royaltiesad)"));
        break;
    case 3:
        // A work counts as under contract through its groups: one group with an idcontrat is
        // enough to take it out of the result.
        f.AddWhere(QStringLiteral("o.idoeu IN (SELECT idoeu FROM oeu EXCEPT SELECT idoeu FROM royaltiesad "
                                  "EXCEPT SELECT DISTINCT og.idoeu FROM groupes g JOIN oegroupes og ON "
                                  "og.idgroupe=g.idgroupe WHERE g.idcontrat IS NOT NULL)"));
        break;
    case 4:
        // Compares rows of codes, not works, so the same code entered twice on one work also
        // qualifies. Blank codes are left out, otherwise they would all match each other.
        f.AddWhere(QStringLiteral("o.idoeu IN (SELECT c1.idoeu FROM codesoeuvres c1 JOIN codesoeuvres c2 ON "
                                  "c2.codetype=c1.codetype AND c2.code=c1.code AND c2.idcodeoeuvre<>c1.idcodeoeuvre "
                                  "WHERE COALESCE(TRIM(c1.code),'')<>'')"));
        break;
    case 5: f.AddWhere(QStringLiteral("o.idoeu IN (SELECT DISTINCT idoeu FROM royaltiesad)")); break;
    case 6:
        // EXCEPT returns each idoeu once, so joining this set narrows the list without repeating a
        // work. Case 7 relies on the same property.
        f.AddWith(QStringLiteral("workswithoutiswc AS (SELECT idoeu FROM oeu EXCEPT SELECT idoeu FROM codesoeuvres "
                                 "WHERE codetype='ISWC')"));
        f.AddJoin(QStringLiteral("JOIN workswithoutiswc wwiswc ON wwiswc.idoeu=o.idoeu"));
        break;
    case 7:
        f.AddWith(QStringLiteral("workswithoutrights AS (SELECT idoeu FROM oeu EXCEPT SELECT idoeu FROM rights)"));
        f.AddJoin(QStringLiteral("JOIN workswithoutrights wwrights ON wwrights.idoeu=o.idoeu"));
        break;
    case 8: f.AddWhere(QStringLiteral("o.idoeu IN (SELECT idoeu FROM royaltiesad)")); break;
    case 9:
        f.AddWhere(QStringLiteral("o.idoeu IN (SELECT idoeu FROM copyrightad GROUP BY idoeu HAVING COUNT(*)=1)"));
        break;
    default: break;
    }
}

bool hasValue(const QVariant& v)
{
    return v.isValid() && !v.isNull();
}

} // namespace

ListFilter BuildWorksFilter(const WorksSearch& s, bool listBindsHighlight)
{
    ListFilter f;
    // Both ends must lie strictly inside the two limits for the range to count. A start of
    // 2020-01-01 with the end still at 2099-12-31 adds no condition at all.
    if (s.createdSince.isValid() && s.createdUntil.isValid() && s.createdSince > WorksSearch::NoDateBefore
        && s.createdUntil < WorksSearch::NoDateAfter) {
        f.AddWhere(QStringLiteral("o.created BETWEEN :datemin AND :datemax"));
        f.AddParam(QStringLiteral("datemin"), s.createdSince);
        f.AddParam(QStringLiteral("datemax"), s.createdUntil);
    }
    if (!s.title.isEmpty()) {
        static const QRegularExpression workNumber(QStringLiteral("^=\\d+$"));
        // "=123" looks up work 123 by its key, mid(1) dropping the sign. Anything else after the
        // sign, as in "=12a", falls through to the title search.
        if (workNumber.match(s.title).hasMatch()) {
            f.AddWhere(QStringLiteral("o.idoeu=:idoeu "));
            f.AddParam(QStringLiteral("idoeu"), StrToIntOrZero(s.title.mid(1)));
        } else {
            // Column and pattern both pass through titlesearchkey so that they are compared in the
            // same form. The outer parentheses keep the OR together as one condition beside the
            // others.
            f.AddWhere(QStringLiteral("(titlesearchkey(o.titrelong) LIKE titlesearchkey(:titre) "
                                      "OR o.idoeu IN (SELECT DISTINCT st.idoeu FROM subtitles st WHERE "
                                      "titlesearchkey(title) LIKE titlesearchkey(:titre)) )"));
            f.AddParam(QStringLiteral("titre"), WorksSearchPattern(s.title));
        }
    }
    if (!s.code.isEmpty()) {
        // The codetype test sits inside an SQL comment, so codes of any type match.
        f.AddWhere(QStringLiteral("o.idoeu IN (SELECT idoeu FROM codesoeuvres WHERE /* codetype=:codetype AND */ "
                                  "code ILIKE :code)"));
        f.AddParam(QStringLiteral("code"), WorksSearchPattern(s.code));
    }
    if (!s.cotage.isEmpty()) {
        f.AddWhere(QStringLiteral("o.cotage ILIKE :cotage"));
        f.AddParam(QStringLiteral("cotage"), WorksSearchPattern(s.cotage));
    }
    if (!s.idImport.isEmpty()) {
        // Surrounding blanks are accepted, but a text of blanks alone is not empty and therefore
        // raises, just as "12a" does.
        bool number = false;
        const int idimport = s.idImport.trimmed().toInt(&number);
        if (!number)
            throw Failure(QStringLiteral("Le numéro d'import doit être un nombre entier : ") + s.idImport);
        f.AddWhere(QStringLiteral("o.idimport=:idimport"));
        f.AddParam(QStringLiteral("idimport"), idimport);
    }
    if (!s.film.isEmpty()) {
        // The typed text is bound unchanged as a regular expression, here and for album,
        // interpreter and notes. "*" is thus a regex quantifier in these rows, not the wildcard
        // WorksSearchPattern makes of it.
        f.AddWhere(QStringLiteral("o.contrattiredufilm ~* :titrefilm"));
        f.AddParam(QStringLiteral("titrefilm"), s.film);
    }
    if (!s.album.isEmpty()) {
        f.AddWhere(QStringLiteral("o.fromalbum ~* :nomalbum"));
        f.AddParam(QStringLiteral("nomalbum"), s.album);
    }
    if (!s.interprete.isEmpty()) {
        f.AddWhere(QStringLiteral("o.interprete ~* :interprete"));
        f.AddParam(QStringLiteral("interprete"), s.interprete);
    }
    if (hasValue(s.group)) {
        f.AddWhere(QStringLiteral("o.idoeu in (SELECT idoeu FROM oegroupes WHERE idgroupe=:idgr)"));
        f.AddParam(QStringLiteral("idgr"), s.group.toInt());
    }
    if (hasValue(s.company)) {
        f.AddWhere(QStringLiteral("o.idsociete=:idsoc"));
        f.AddParam(QStringLiteral("idsoc"), s.company.toInt());
    }
    if (!s.notes.isEmpty()) {
        f.AddWhere(QStringLiteral("o.observations ~* :obs"));
        f.AddParam(QStringLiteral("obs"), s.notes);
    }
    if (!s.actor.isEmpty()) {
        f.AddWhere(QStringLiteral("o.idoeu in (SELECT idoeu FROM copyrightad ca JOIN ad a ON a.idad=ca.idad "
                                  "WHERE a.nom ILIKE :nomad)"));
        f.AddParam(QStringLiteral("nomad"), WorksSearchPattern(s.actor));
    }
    // Titles are compared without case or outer spaces, so "Nuit" and "nuit " are duplicates. The
    // test on differing keys stops a work from matching itself.
    if (s.duplicatesOnly)
        f.AddWhere(QStringLiteral("o.idoeu IN (SELECT a.idoeu FROM oeu a JOIN oeu b ON "
                                  "UPPER(TRIM(a.titrelong))=UPPER(TRIM(b.titrelong)) WHERE a.idoeu<>b.idoeu)"));
    addProblem(f, s.problem);
    if (hasValue(s.tag)) {
        f.AddWhere(QStringLiteral("o.idoeu IN (select idoeu from taglinks WHERE idtag=:idtag)"));
        f.AddParam(QStringLiteral("idtag"), s.tag.toInt());
    }
    // This gives a value to a parameter and adds no condition, so highlighting never narrows the
    // list.
    if (hasValue(s.highlightGroup))
        f.AddParam(QStringLiteral("hl1idgr"), s.highlightGroup.toInt());
    else if (listBindsHighlight)
        f.AddParam(QStringLiteral("hl1idgr"), -1);
    return f;
}

CloneResult CloneWork(db::Connection& connection, int idoeu, const QStringList& lines, const QString& groupName)
{
    CloneResult result;
    db::TransactionGuard tx(connection);
    if (lines.size() >= 2) {
        db::Query g(connection,
                    QStringLiteral("INSERT INTO groupes(nom,istemporary) VALUES (:nom,TRUE) RETURNING idgroupe"));
        g.setParam("nom", groupName);
        // RETURNING makes the insert produce a row, so it is opened like a select and the new key
        // read from it. The work insert below does the same.
        g.open();
        result.idgroupe = g.value(0).toInt();
    }
    // Everything of the work is copied but its key, title, creation, its
    // codes and registration details, its subtitles and lyrics.
    static const char* const cleared[] = {"cocv",          "datedepotsacem", "cotage",     "iswc",     "idimport",
                                          "numexporthrf2", "repipi1",        "repnom1",    "reprole1", "repipi2",
                                          "repnom2",       "reprole2",       "repipi3",    "repnom3",  "reprole3",
                                          "depotsacem",    "soustitre",      "soustitre3", "lyrics"};
    QString work =
        QStringLiteral("INSERT INTO oeu SELECT (o1).* FROM (\n"
                       "  SELECT t #= hstore('idoeu', nextval(pg_get_serial_sequence('oeu','idoeu'))::TEXT)\n"
                       "           #= hstore('titrelong', :title::TEXT)\n"
                       "           #= hstore('creator', SESSION_USER::TEXT)\n"
                       "           #= hstore('created', CURRENT_TIMESTAMP::TEXT)\n");
    // hstore with a NULL value makes #= set that column to NULL. A column later added to oeu is
    // copied to the new works unless it is also named in this list.
    for (const char* c : cleared)
        work += QStringLiteral("           #= hstore('%1', NULL)\n").arg(QLatin1String(c));
    work += QStringLiteral("  AS o1 FROM oeu t WHERE idoeu=:idoeu) sub RETURNING idoeu");
    db::Query qWork(connection, work);
    // The parent value is emptied rather than translated, so the copied lines keep no link to
    // lines of the source work.
    db::Query qChain(
        connection,
        QStringLiteral(
            "INSERT INTO copyrightad SELECT (c1).* FROM (\n"
            "  SELECT t #= hstore('idcopyright', nextval(pg_get_serial_sequence('copyrightad','idcopyright'))::TEXT)\n"
            "           #= hstore('idoeu', :newidoeu::TEXT)\n"
            "           #= hstore('parent', NULL)\n"
            "           #= hstore('created', CURRENT_TIMESTAMP::TEXT)\n"
            "           #= hstore('creator', SESSION_USER::TEXT)\n"
            "  AS c1 FROM copyrightad t WHERE idoeu=:idoeu) sub"));
    db::Query qRates(
        connection,
        QStringLiteral(
            "INSERT INTO royaltiesad SELECT (r1).* FROM (\n"
            "  SELECT t #= hstore('idroyalty', nextval(pg_get_serial_sequence('royaltiesad','idroyalty'))::TEXT)\n"
            "           #= hstore('idoeu', :newidoeu::TEXT)\n"
            "           #= hstore('created', CURRENT_TIMESTAMP::TEXT)\n"
            "           #= hstore('creator', SESSION_USER::TEXT)\n"
            "  AS r1 FROM royaltiesad t WHERE idoeu=:idoeu) sub"));
    db::Query qMember(connection, QStringLiteral("INSERT INTO oegroupes (idgroupe,idoeu) VALUES (:idgroupe,:idoeu) "));
    for (const QString& line : lines) {
        const QString title = line.trimmed();
        if (title.isEmpty())
            continue;
        qWork.setParam("title", title);
        qWork.setParam("idoeu", idoeu);
        qWork.open();
        if (qWork.isEmpty())
            continue; // the source work is gone
        const int created = qWork.value(0).toInt();
        // Both inserts read the source by idoeu and write under newidoeu, so they can run only
        // once the new work's key is known.
        for (db::Query* q : {&qChain, &qRates}) {
            q->setParam("newidoeu", created);
            q->setParam("idoeu", idoeu);
            q->exec();
        }
        if (result.idgroupe >= 0) {
            qMember.setParam("idgroupe", result.idgroupe);
            qMember.setParam("idoeu", created);
            qMember.exec();
        }
        result.created << created;
    }
    // Reached even when no line gave a copy, for instance when all were blank; created is then
    // empty.
    tx.commit();
    return result;
}

void DeleteWorks(db::Connection& connection, const QList<int>& idoeus)
{
    // Returns before a transaction is opened, and keeps an empty IN () from reaching the database.
    if (idoeus.isEmpty())
        return;
    db::TransactionGuard tx(connection);
    db::Query q(connection, QStringLiteral("DELETE FROM oeu WHERE idoeu IN (&list) "));
    q.setMacro("list", KeyListMacro(idoeus));
    q.exec();
    tx.commit();
}

} // namespace vesk
