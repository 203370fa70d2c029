/*
 * Finds the work of a royalty line through two in-memory sets loaded by the constructor, one by
 * code and one by title and authors. identify() tries the codes, then title and authors, then
 * creates a work or asks, according to its flags. A work created or chosen goes through
 * learnWorkCode, which writes the row and also adds it to the matching set, so later lines of the
 * pass find it without another query. createWorkFromLine reads FieldList, so the caller has to
 * fill that for the current line before identify() can create a work.
 */
#include "WorkIdentification.h"

#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"

namespace vesk::royalty {

WorkAsker::~WorkAsker() = default;

namespace {

// The separator keeps different pairs apart: without it title "AB" with authors "C" and title "A"
// with authors "BC" would give the same key.
QString tandaKey(const QString& title, const QString& authors)
{
    return title + QChar(0x1f) + authors;
}

// Empty text is stored as NULL. The queries that read titles and authors turn it back into '' with
// COALESCE, so both forms compare equal.
QVariant orNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

} // namespace

WorkIdentification::WorkIdentification(db::Connection& c, int idThirdParty, const QString& codeTypes)
    : m_c(c), m_idThirdParty(idThirdParty)
{
    // The list "A,B,,C" loads A and B only. An empty list splits into one empty part, so nothing
    // is loaded and codeSetLoaded() stays false.
    for (const QString& t : codeTypes.split(u',')) {
        if (t.isEmpty() || m_codeTypes.size() == 10)
            break;
        m_codeTypes << t;
    }
    if (!m_codeTypes.isEmpty()) {
        const db::Result r = db::exec(
            c,
            QStringLiteral(
                "SELECT code, idcodeoeuvre, idoeu, COALESCE(idthirdparty, -1), codetype FROM codesoeuvres "
                "WHERE codetype = ANY ($1::text[]) AND idoeu IS NOT NULL ORDER BY codetype, code, idcodeoeuvre DESC"),
            {db::textArrayLiteral(m_codeTypes)});
        // the oldest row of a code is inserted last and so found first
        for (int i = 0; i < r.rowCount(); ++i)
            m_codes.insert(r.text(i, 0),
                           {r.value(i, 1).toInt(), r.value(i, 2).toInt(), r.value(i, 3).toInt(), r.text(i, 4)});
    }
    // Only this payer's rows are loaded, since the key does not hold the payer. Inserting into a
    // QHash replaces an equal key, so with the descending order the row with the lowest
    // idcodeoeuvre is the one kept.
    const db::Result t = db::exec(
        c,
        QStringLiteral(
            "SELECT COALESCE(titre, ''), COALESCE(auteur, ''), idcodeoeuvre, idoeu FROM codesoeuvres "
            "WHERE codetype = 'T+A' AND idthirdparty = $1::integer AND idoeu IS NOT NULL ORDER BY idcodeoeuvre DESC"),
        {idThirdParty});
    for (int i = 0; i < t.rowCount(); ++i)
        m_tanda.insert(tandaKey(t.text(i, 0), t.text(i, 1)),
                       {t.value(i, 2).toInt(), t.value(i, 3).toInt(), idThirdParty, QStringLiteral("T+A")});
}

int WorkIdentification::identify(const LineToIdentify& lineIn, int& idCodeOeuvre, int& codeSlot, bool ask, bool create,
                                 bool learn)
{
    // Set first, so that every return without a code row leaves both at -1.
    idCodeOeuvre = -1;
    codeSlot = -1;
    LineToIdentify line = lineIn;
    if (codeSetLoaded()) {
        for (int k = 0; k < 3; ++k) {
            if (line.code[k].isEmpty())
                continue;
            // An "internal" code counts only for the payer it was learnt for: the same code from
            // two payers may be two works. Codes of other types match whatever the payer.
            const bool internal = line.codeType[k] == u"internal";
            // the oldest row first (the hash gives the last inserted first)
            for (auto it = m_codes.find(line.code[k]); it != m_codes.end() && it.key() == line.code[k]; ++it) {
                // The hash is keyed by code alone, so rows of another type or payer can share the
                // key; the search passes over them and goes on.
                if (it->codetype != line.codeType[k] || (internal && it->idthirdparty != line.idThirdParty))
                    continue;
                idCodeOeuvre = it->idcodeoeuvre;
                codeSlot = k + 1;
                return it->idoeu;
            }
        }
    }
    // Learnt titles and authors are cut to these widths, so the line has to be cut before the
    // lookup. A title of 130 characters is looked up by its first 100.
    line.title = line.title.left(kTitleWidth);
    line.authors = line.authors.left(kAuthorsWidth);
    // Title and authors serve only for a line without any code. A line whose codes are all unknown
    // does not fall back on them, even when a work with the same title is known.
    if (line.code[0].isEmpty() && line.code[1].isEmpty() && line.code[2].isEmpty()) {
        const auto it = m_tanda.constFind(tandaKey(line.title, line.authors));
        if (it != m_tanda.constEnd()) {
            idCodeOeuvre = it->idcodeoeuvre;
            return it->idoeu;
        }
    }
    // Covers slots 2 and 3. Slot 1 is learnt apart because the key of its row is what idCodeOeuvre
    // returns.
    auto learnOthers = [&](int idoeu) {
        for (int k = 1; k < 3; ++k)
            if (!line.code[k].isEmpty())
                learnWorkCode(idoeu, line.idThirdParty, line.idImport, line.title, line.authors, line.code[k],
                              line.codeType[k]);
    };
    // Creation comes before the question, so with create set the asker is never called.
    if (create) {
        const int w = createWorkFromLine(line.title, line.idImport);
        idCodeOeuvre = learnWorkCode(w, line.idThirdParty, line.idImport, line.title, line.authors, line.code[0],
                                     line.codeType[0]);
        learnOthers(w);
        return w;
    }
    if (!ask || !asker)
        return IdNotFound;
    const AskAnswer a = asker->ask(*this, line);
    switch (a.kind) {
    case AskAnswer::Chosen:
        // A chosen answer without a real work key counts as a cancel, so nothing is learnt for it.
        if (a.idoeu <= 0)
            return IdCancelled;
        if (learn)
            idCodeOeuvre = learnWorkCode(a.idoeu, line.idThirdParty, line.idImport, line.title, line.authors,
                                         line.code[0], line.codeType[0]);
        learnOthers(a.idoeu);
        return a.idoeu;
    case AskAnswer::Skip: return IdSkipped;
    case AskAnswer::Cancel: break;
    }
    return IdCancelled;
}

int WorkIdentification::createWorkFromLine(const QString& title, int idImport)
{
    // A field the line lacks gives an invalid QVariant, while one that is present gives its text,
    // even when empty.
    auto field = [this](const char* name) -> QVariant {
        const auto it = FieldList.constFind(QString::fromLatin1(name));
        return it == FieldList.constEnd() ? QVariant() : QVariant(*it);
    };
    // the work's code: "code", or when the line has no such value "code2",
    // then "code3" (an empty first code is kept: it is the line's)
    QVariant cocv = field("code");
    if (!FieldList.contains(QStringLiteral("code")))
        cocv = FieldList.contains(QStringLiteral("code2")) ? field("code2") : field("code3");
    // The order is that of the parameters: title $1, import $2, code $3, the three creators' role,
    // name and IPI $4 to $12, film title $13. A field added here needs its column and its place in
    // the statement. The society is not among them: the statement fills it only when societes
    // holds exactly one row, else it is NULL.
    QVariantList values{orNull(title), idImport >= 0 ? QVariant(idImport) : QVariant(), cocv};
    for (const char* f : {"sacem_creator1_role", "sacem_creator1_name", "sacem_creator1_ipi", "sacem_creator2_role",
                          "sacem_creator2_name", "sacem_creator2_ipi", "sacem_creator3_role", "sacem_creator3_name",
                          "sacem_creator3_ipi", "filmtitle"})
        values << field(f);
    // texts are cut to the widths of the work's columns
    const db::Result r = db::exec(
        m_c,
        QStringLiteral(
            "INSERT INTO oeu (titrelong, idimport, idsociete, cocv, reprole1, repnom1, repipi1, reprole2, "
            "repnom2, repipi2, "
            "reprole3, repnom3, repipi3, contrattiredufilm) "
            "SELECT left($1::text, 100), $2::integer, "
            "(SELECT CASE WHEN count(*) = 1 THEN min(idsociete) END FROM societes), left($3::text, 40), "
            "left($4::text, 3), left($5::text, 40), left($6::text, 11), left($7::text, 3), left($8::text, 40), "
            "left($9::text, 11), "
            "left($10::text, 3), left($11::text, 40), left($12::text, 11), left($13::text, 60) RETURNING idoeu"),
        values);
    return r.value(0, 0).toInt();
}

int WorkIdentification::learnWorkCode(int idoeu, int idThirdParty, int idImport, const QString& title,
                                      const QString& authors, const QString& code, const QString& codeType)
{
    // A code given while no code types are loaded is not kept as a code: the line is learnt by
    // title and authors instead.
    const bool asCode = !code.isEmpty() && codeSetLoaded();
    const QString type = asCode ? codeType : QStringLiteral("T+A");
    // a title-and-authors row keeps its code empty: its title and authors,
    // learnt for the payer, are what identify it
    const QString key = asCode ? code.left(40) : QString();
    const QVariantList values{idoeu,
                              orNull(type),
                              key,
                              orNull(title.left(kTitleWidth)),
                              orNull(authors.left(kAuthorsWidth)),
                              idThirdParty >= 0 ? QVariant(idThirdParty) : QVariant(),
                              idImport >= 0 ? QVariant(idImport) : QVariant()};
    // a work holds a code of a type once (an "internal" code once per payer,
    // a title and authors once per payer): when it already has this one, the
    // row it has is the correspondence
    const db::Result r = db::exec(
        m_c,
        QStringLiteral(
            "WITH n AS (INSERT INTO codesoeuvres (idoeu, codetype, code, titre, auteur, idthirdparty, idimport) "
            "VALUES ($1::integer, $2::text, $3::text, $4::text, $5::text, $6::integer, $7::integer) "
            "ON CONFLICT DO NOTHING RETURNING idcodeoeuvre) "
            "SELECT idcodeoeuvre FROM n UNION ALL "
            "SELECT idcodeoeuvre FROM codesoeuvres WHERE idoeu = $1::integer AND codetype = $2::text "
            "AND code = $3::text "
            "AND (codetype NOT IN ('internal', 'T+A') OR idthirdparty IS NOT DISTINCT FROM $6::integer) "
            "AND (codetype <> 'T+A' OR (COALESCE(titre, '') = COALESCE($4::text, '') "
            "AND COALESCE(auteur, '') = COALESCE($5::text, ''))) "
            "LIMIT 1"),
        values);
    // A new row's key comes from the insert. The second SELECT does not see that row, as both
    // parts of the statement read the same snapshot; it supplies the key when the insert met a
    // conflict and returned nothing.
    const int id = r.value(0, 0).toInt();
    const CodeRow row{id, idoeu, idThirdParty, type};
    if (asCode) {
        // A code of a type outside the loaded ones is stored in the database but kept out of the
        // set, which holds the loaded types only.
        if (m_codeTypes.contains(type))
            m_codes.insert(key, row);
    } else if (idThirdParty == m_idThirdParty) {
        // Cut exactly as identify() cuts, or the next line with the same long title would not find
        // it. Rows of another payer stay out, as the key could not tell them apart.
        m_tanda.insert(tandaKey(title.left(kTitleWidth), authors.left(kAuthorsWidth)), row);
    }
    return id;
}

} // namespace vesk::royalty
