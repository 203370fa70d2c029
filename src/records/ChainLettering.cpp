/*
 * Letters the rows of a work's share chain, either from the rows alone or by handing over to a
 * dialog. LettrageAutomatique reads the rows, has DecideLettering judge them without touching the
 * database, then either calls the dialog or passes the decision to ApplyLettering. The updates
 * repeat the conditions in SQL instead of using the rows read, so both sides must agree on what
 * counts as blank and as controlled. The remaining functions serve the dialog, with its captions
 * and its direct writes.
 */
#include "ChainLettering.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QSet>

#include <algorithm>

namespace vesk {

namespace LettrageOeuvre {
VESK_RESOURCESTRING(LettrageOeuvre, Cap_LettrageOeuvre, "Lettrage d'œuvre");
} // namespace LettrageOeuvre

QString FirstLetter(bool alphabetic)
{
    return alphabetic ? QStringLiteral("A") : QStringLiteral("1");
}
QString SecondLetter(bool alphabetic)
{
    return alphabetic ? QStringLiteral("B") : QStringLiteral("2");
}

// Counts once over the rows, then tests from the clearest case to the most doubtful; the order
// matters, since each later test relies on the earlier ones having failed.
LetteringDecision DecideLettering(const QList<LetteringRow>& rows, bool alphabetic)
{
    using K = LetteringDecision::Kind;
    const qsizetype n = rows.size();
    qsizetype controlled = 0, lettered = 0, publishers = 0, controlledPublishers = 0;
    QStringList distinct; // as first met, compared without regard to case
    for (const LetteringRow& r : rows) {
        const QString role = r.role.trimmed().toUpper();
        const bool publisher = role == u"E" || role == u"CE";
        controlled += r.controlled;
        publishers += publisher;
        controlledPublishers += publisher && r.controlled;
        if (!r.letter.isEmpty()) {
            ++lettered;
            if (!distinct.contains(r.letter, Qt::CaseInsensitive))
                distinct << r.letter;
        }
    }
    if (n == 0 || lettered == n)
        return {};
    const QString first = FirstLetter(alphabetic), second = SecondLetter(alphabetic);
    // All rows are on the same side of control, so control cannot tell sub-chains apart. Two
    // controlled publishers or two different letters mean several sub-chains, which the user must
    // sort out.
    if (controlled == n || controlled == 0) {
        if (controlledPublishers >= 2 || distinct.size() >= 2)
            return {K::Dialog, {}, {}};
        if (distinct.isEmpty())
            return {K::FillBlanks, first, {}};
        // Blank rows join the one letter in use, cut to its first character: "A", blank, blank
        // becomes A, A, A.
        return {K::FillBlanks, distinct.first().left(1), {}};
    }
    // Control is mixed from here on. With a controlled author, a controlled E and an uncontrolled
    // E, `publishers` is 2 but `controlledPublishers` is 1, giving A, A, B. This decision also
    // replaces letters already set.
    if (publishers == 1 || controlledPublishers == 1)
        return {K::ByControl, first, second};
    // No publisher singles out a sub-chain here, so the split by control is made only when it
    // cannot clash with an existing letter.
    if (lettered == 0)
        return {K::SplitBlanks, first, second};
    return {K::Dialog, {}, {}};
}

QList<LetteringRow> ReadLetteringRows(db::Connection& connection, int idoeu)
{
    // The order fixes which letter counts as first met in DecideLettering. Trimming in SQL makes a
    // letter of spaces read as none.
    db::Query q(connection,
                QStringLiteral("SELECT idad, role, COALESCE(iscontrolled,FALSE) AS iscontrolled, "
                               "COALESCE(TRIM(lettrage),'') AS lettrage FROM copyrightad WHERE idoeu = :idoeu "
                               "ORDER BY idcopyright"));
    q.setParam(u"idoeu", idoeu);
    q.open();
    QList<LetteringRow> rows;
    for (q.first(); !q.eof(); q.next())
        rows.append({q.value(u"idad"), q.text(u"role"), q.value(u"iscontrolled").toBool(), q.text(u"lettrage")});
    return rows;
}

void ApplyLettering(db::Connection& connection, int idoeu, const LetteringDecision& decision)
{
    using K = LetteringDecision::Kind;
    auto run = [&](const QString& sql, const QList<std::pair<const char*, QVariant>>& params) {
        db::Query q(connection, sql);
        q.setParam(u"idoeu", idoeu);
        for (const auto& [name, value] : params)
            q.setParam(QLatin1String(name), value);
        q.exec();
    };
    // Selects the same rows as an empty letter in ReadLetteringRows: null, empty or only spaces.
    // The trailing space lets a further condition be appended.
    const QString blanks = QStringLiteral("UPDATE copyrightad SET lettrage=:lettrage WHERE idoeu=:idoeu "
                                          "AND NULLIF(TRIM(lettrage),'') IS NULL ");
    db::TransactionGuard tx(connection);
    switch (decision.kind) {
    // Leaves without a commit, as nothing has been written.
    case K::Nothing:
    case K::Dialog: return;
    case K::FillBlanks: run(blanks, {{"lettrage", decision.first}}); break;
    case K::ByControl:
        // A null flag fails the WHEN and takes the second letter, in line with a missing flag
        // counting as not controlled.
        run(QStringLiteral("UPDATE copyrightad SET lettrage=CASE WHEN iscontrolled THEN :lettrage1 ELSE :lettrage2 END "
                           "WHERE idoeu=:idoeu "),
            {{"lettrage1", decision.first}, {"lettrage2", decision.second}});
        break;
    case K::SplitBlanks:
        // The two updates share no row: a null flag fails the first condition and meets the
        // second, so every blank row gets exactly one letter.
        run(blanks + QStringLiteral("AND iscontrolled "), {{"lettrage", decision.first}});
        run(blanks + QStringLiteral("AND NOT COALESCE(iscontrolled,FALSE) "), {{"lettrage", decision.second}});
        break;
    }
    tx.commit();
}

bool LettersAreAlphabetic(db::Connection& connection)
{
    const db::Result r = connection.exec(QStringLiteral("SELECT COALESCE(lettragealpha,FALSE) FROM config LIMIT 1"));
    // No configuration row, or a null setting, means digits.
    return r.rowCount() > 0 && r.value(0, 0).toBool();
}

int LettrageAutomatique(db::Connection& connection, int idoeu, bool alphabetic, const LetteringDialog& dialog)
{
    const LetteringDecision d = DecideLettering(ReadLetteringRows(connection, idoeu), alphabetic);
    // Without a dialog to call, a doubtful work is reported as closed and its rows stay as they
    // are.
    if (d.kind == LetteringDecision::Kind::Dialog)
        return dialog ? dialog(idoeu) : LetteringClosed;
    ApplyLettering(connection, idoeu, d);
    return LetteringDone;
}

QStringList LetteringButtonCaptions(const QStringList& lettersInUse)
{
    // Only the first character of each trimmed letter counts, so "A1" and "A" give one button.
    QList<QChar> used;
    for (const QString& l : lettersInUse)
        if (!l.trimmed().isEmpty() && !used.contains(l.trimmed().at(0)))
            used << l.trimmed().at(0);
    std::sort(used.begin(), used.end()); // a set of characters: in their order
    QStringList captions{QString()};
    for (QChar c : used)
        captions << QString(c);
    // Capitals and digits are handled separately: with A and B in use, the capitals left start at
    // C and the buttons offer C, D, E, then 1, 2, 3. Removal is case-sensitive, so a used "a"
    // leaves "A" on offer.
    for (QString pool : {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), QStringLiteral("1234567890")}) {
        for (QChar c : used)
            pool.remove(c);
        // positions 1 to 3 of what is left, each while it is below the length
        for (int position = 1; position <= 3; ++position)
            if (position < pool.size())
                captions << QString(pool.at(position - 1));
    }
    return captions;
}

void SetRowLetter(db::Connection& connection, int idcopyright, const QString& letter)
{
    db::Query q(connection, QStringLiteral("UPDATE copyrightad SET lettrage=:lettrage WHERE idcopyright=:idcopyright"));
    // Empty is stored as null, the same state ClearWorkLetters leaves; a longer text is cut to one
    // character.
    q.setParam(u"lettrage", letter.isEmpty() ? QVariant() : QVariant(letter.left(1)));
    q.setParam(u"idcopyright", idcopyright);
    q.exec();
}

void ClearWorkLetters(db::Connection& connection, int idoeu)
{
    db::Query q(connection, QStringLiteral("UPDATE copyrightad SET lettrage=NULL WHERE idoeu=:idoeu"));
    q.setParam(u"idoeu", idoeu);
    q.exec();
}

} // namespace vesk
