/*
 * Turns a caught exception into a Message with a sentence for the user and technical details. The
 * exception_ptr overload of FailureMessage rethrows to recover the object, then calls the other
 * one, which checks whether it is a db::Error. For those, DatabaseFailureSentence picks the text
 * from the SQLSTATE and DatabaseFailureDetails gathers what was reported. Other standard
 * exceptions keep their own text, with the statement as details when one was passed.
 */
#include "FailureMessage.h"

#include "platform/core/Failure.h"
#include "platform/db/Error.h"
#include "platform/i18n/ResourceString.h"

namespace vesk {

namespace {
VESK_RESOURCESTRING(FailureMessage, Db_MissingReference,
                    "La fiche ne peut être enregistrée : elle se rattache à une fiche qui n'existe pas (ou plus). "
                    "Enregistrez d'abord la fiche dont elle dépend.");
VESK_RESOURCESTRING(FailureMessage, Db_StillReferenced,
                    "Cette fiche est encore utilisée par d'autres fiches : elle ne peut être ni supprimée ni "
                    "modifiée de cette façon.");
VESK_RESOURCESTRING(FailureMessage, Db_Duplicate, "Une autre fiche porte déjà cette valeur, qui doit être unique.");
VESK_RESOURCESTRING(FailureMessage, Db_Required, "Une valeur obligatoire n'a pas été saisie.");
VESK_RESOURCESTRING(FailureMessage, Db_Check, "Une valeur saisie n'est pas acceptée : elle sort des valeurs permises.");
VESK_RESOURCESTRING(FailureMessage, Db_Overlap, "Cette saisie chevauche une fiche existante.");
VESK_RESOURCESTRING(FailureMessage, Db_Integrity,
                    "La base de données a refusé l'enregistrement : une règle de cohérence n'est pas respectée.");
VESK_RESOURCESTRING(FailureMessage, Db_BadPattern, "Le motif de recherche (expression régulière) n'est pas valide.");
VESK_RESOURCESTRING(FailureMessage, Db_BadValue, "Une valeur n'a pas le format ou la taille attendus.");
VESK_RESOURCESTRING(FailureMessage, Db_Concurrent,
                    "Un autre utilisateur modifiait les mêmes données au même moment : rien n'a été enregistré. "
                    "Recommencez l'opération.");
VESK_RESOURCESTRING(FailureMessage, Db_Cancelled, "L'opération a été annulée.");
VESK_RESOURCESTRING(FailureMessage, Db_Rights, "Vous n'avez pas les droits nécessaires pour cette opération.");
VESK_RESOURCESTRING(FailureMessage, Db_Connection, "La connexion à la base de données a été perdue.");
VESK_RESOURCESTRING(FailureMessage, Db_Other, "La base de données n'a pas pu faire l'opération demandée.");
VESK_RESOURCESTRING(FailureMessage, Db_Statement, "Requête :");

// A foreign key broken by a delete or an update of the row referenced,
// rather than by a row pointing at nothing (server messages in English or
// French).
bool brokenFromTheReferencedSide(const db::Error& e)
{
    // SQLSTATE 23503 is the same in both directions, so the server's wording has to tell them
    // apart. When none of these fragments is found, the caller reports a missing reference.
    const QString all = e.message() + u'\n' + e.detail();
    return all.contains(u"still referenced") || all.contains(u"update or delete on table")
           || all.contains(u"toujours référencée") || all.contains(u"UPDATE ou DELETE sur la table");
}
} // namespace

QString DatabaseFailureSentence(const db::Error& e)
{
    // Client-side errors are sorted by ClientCode instead of SQLSTATE; the fixed sentences serve
    // only when the error has no message of its own.
    if (!e.isServer()) {
        if (e.code() == static_cast<int>(db::ClientCode::ConnectionLost)
            || e.code() == static_cast<int>(db::ClientCode::ConnectionFailed)
            || e.code() == static_cast<int>(db::ClientCode::NotConnected))
            return e.message().isEmpty() ? Db_Connection.text() : e.message();
        return e.message().isEmpty() ? Db_Other.text() : e.message();
    }
    const QString& state = e.sqlState();
    // Texts the program's own server functions raise for users.
    if (state == u"P0001")
        return e.message();
    if (state == u"23503")
        return brokenFromTheReferencedSide(e) ? Db_StillReferenced : Db_MissingReference;
    if (state == u"23001")
        return Db_StillReferenced;
    if (state == u"23505")
        return Db_Duplicate;
    if (state == u"23502")
        return Db_Required;
    if (state == u"23514")
        return Db_Check;
    if (state == u"23P01")
        return Db_Overlap;
    // Takes the rest of class 23, such as 23000. It has to follow the exact codes above, or a
    // duplicate (23505) would get this general sentence.
    if (state.startsWith(u"23"))
        return Db_Integrity;
    if (state == u"2201B")
        return Db_BadPattern;
    // 2201B also begins with 22, which is why it is tested before this class.
    if (state.startsWith(u"22"))
        return Db_BadValue;
    // Serialization failure, deadlock and lock not available: in these cases the same operation
    // can succeed when tried again, as the sentence tells the user.
    if (state == u"40001" || state == u"40P01" || state == u"55P03")
        return Db_Concurrent;
    if (state == u"57014")
        return Db_Cancelled;
    if (state == u"42501")
        return Db_Rights;
    // The prefix 57P covers server shutdown codes such as 57P01 but not 57014, the cancelled query
    // handled above.
    if (state.startsWith(u"08") || state.startsWith(u"57P"))
        return Db_Connection;
    return Db_Other;
}

QString DatabaseFailureDetails(const db::Error& e, const QString& statement)
{
    QStringList lines;
    if (e.isServer())
        lines << QStringLiteral("SQLSTATE : ") + e.sqlState();
    else
        lines << QStringLiteral("Code : ") + QString::number(e.code());
    for (const QString& s : {e.message(), e.detail(), e.hint()})
        if (!s.isEmpty())
            lines << s;
    // The caller's statement wins over the one recorded in the error; with neither, the heading is
    // left out too.
    const QString sql = statement.isEmpty() ? e.statement() : statement;
    if (!sql.isEmpty())
        lines << Db_Statement.text() << sql;
    return lines.join(u'\n');
}

Message FailureMessage(const std::exception& failure, const QString& statement)
{
    if (const auto* d = dynamic_cast<const db::Error*>(&failure))
        return {DatabaseFailureSentence(*d), MessageKind::Error, {}, DatabaseFailureDetails(*d, statement)};
    Message m{FailureText(failure), MessageKind::Error, {}, {}};
    if (!statement.isEmpty())
        m.details = Db_Statement.text() + u'\n' + statement;
    return m;
}

Message FailureMessage(std::exception_ptr failure, const QString& statement)
{
    // The default argument, std::current_exception(), is null outside a catch block; the result is
    // then a default-made Message.
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        // Resolves to the std::exception overload, so database errors get their sentence and
        // details on this path too.
        return FailureMessage(e, statement);
    } catch (...) {
        // Reached for thrown objects not derived from std::exception; the statement is not added
        // to the details here.
        return {FailureText(std::current_exception()), MessageKind::Error, {}, {}};
    }
}

} // namespace vesk
