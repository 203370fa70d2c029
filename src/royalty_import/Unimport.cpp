/*
 * Takes back what one import brought in, working from its type. UnimportImport reads the import's
 * row, builds the list of statements for that type while putting the questions, and runs the list
 * only when the answers allow it. The mark on the import row goes last in that list, inside the
 * same transaction. CountCreatedByImport is separate and only reads. Every statement takes the
 * import's key as its single parameter, which is why one helper can run them all.
 */
#include "Unimport.h"

#include "platform/db/Transaction.h"
#include "shell/AuditSwitch.h"

#include <QStringList>

namespace vesk::royalty {

VESK_RESOURCESTRING(ListeImports, askUnimportFile, "Désimporter ce fichier ?");
VESK_RESOURCESTRING(ListeImports, Ask_ImportWillUnmatchRights,
                    "Des œuvres de cet import ont des droits rattachés, le désimport de ce catalogue va annuler les "
                    "correspondances de ces droits. Voulez-vous désimporter malgré tout ?");
VESK_RESOURCESTRING(AskDeleteImport, Msg_Caption, "Vous allez supprimer l'import n°%d : %s");

UnimportQuestions::~UnimportQuestions() = default;

namespace {

// The key is bound once as $1, and a statement may name $1 several times, as the update of ad
// does. A statement with a second parameter cannot go through here.
db::Result query(db::Connection& c, const QString& sql, int idimport)
{
    db::Result r = c.exec(sql, {db::toWire(idimport)});
    return r;
}

void runAll(db::Connection& c, const QStringList& statements, int idimport)
{
    for (const QString& sql : statements)
        query(c, sql, idimport);
}

const QString MarkImport = QStringLiteral("UPDATE imports SET unimportdate = now() WHERE idimport = $1::integer");
// Has to run before DeleteItsWorks: the subquery finds the lines through the works' rows, and once
// those are gone it would match nothing. It clears idoeu on lines of any import, not only this
// one.
const QString UnmatchLinesOfItsWorks = QStringLiteral(
    "UPDATE rights SET idoeu = NULL WHERE idoeu IN (SELECT o.idoeu FROM oeu o WHERE o.idimport = $1::integer)");
const QString DeleteItsWorks = QStringLiteral("DELETE FROM oeu WHERE idimport = $1::integer");

// A table name cannot be a bound parameter, so it is put into the text. arg() replaces %1 and
// leaves $1 for the binding. Callers pass literals only.
QString deleteRows(const char* table)
{
    return QStringLiteral("DELETE FROM %1 WHERE idimport = $1::integer").arg(QLatin1String(table));
}

} // namespace

CreatedByImport CountCreatedByImport(db::Connection& c, int idimport)
{
    CreatedByImport n;
    n.works =
        query(c, QStringLiteral("SELECT count(*) FROM oeu WHERE idimport = $1::integer"), idimport).value(0, 0).toInt();
    n.codes = query(c, QStringLiteral("SELECT count(*) FROM codesoeuvres WHERE idimport = $1::integer"), idimport)
                  .value(0, 0)
                  .toInt();
    const db::Result r = query(c, QStringLiteral("SELECT nomfic FROM imports WHERE idimport = $1::integer"), idimport);
    // An unknown import gives no row here, so the name stays empty while both counts are 0.
    n.nomfic = r.rowCount() ? r.text(0, 0) : QString();
    return n;
}

UnimportOutcome UnimportImport(db::Connection& c, int idimport, UnimportQuestions& questions)
{
    // Declared before the transaction, so when an exception leaves the function the transaction
    // guard is destroyed first and this one after it.
    AuditOff audit(c);
    db::TransactionGuard tx(c);
    const db::Result head = query(
        c, QStringLiteral("SELECT lockeddate, itype, isubtype FROM imports WHERE idimport = $1::integer"), idimport);
    UnimportOutcome outcome = UnimportOutcome::NotHandled;
    if (head.rowCount() == 0) {
        outcome = UnimportOutcome::NotHandled;
    } else if (!head.isNull(0, 0)) {
        outcome = UnimportOutcome::Locked;
    } else {
        const QString itype = head.text(0, 1);
        const QString isubtype = head.text(0, 2);
        QStringList statements;
        bool asked = true;
        // Each branch fills the list even when the user has refused. The list being empty or not
        // is what later tells an unknown type from a refusal.
        if (itype == u"REPARTDG" || itype == u"REPARTPHO") {
            asked = questions.confirmFile();
            statements << deleteRows(itype == u"REPARTDG" ? "repartdg" : "repartphono") << deleteRows("rights");
        } else if (itype == u"BulkImport") {
            asked = questions.confirmFile();
            statements << deleteRows("bulkdata");
        } else if (itype == u"CATALOGUE" && isubtype == u"Principale") {
            asked = questions.confirmFile();
            if (asked) {
                // Counts lines tied to this catalogue's works, whichever import the lines came
                // from. The second question is put only when there are some, and its answer then
                // replaces the first.
                const int tied = query(c,
                                       QStringLiteral("SELECT count(*) FROM rights r JOIN oeu o ON o.idoeu = r.idoeu "
                                                      "WHERE o.idimport = $1::integer"),
                                       idimport)
                                     .value(0, 0)
                                     .toInt();
                if (tied != 0)
                    asked = questions.confirmUnmatchRights();
            }
            // The order matters. This import's share chains go first, then the holders that other
            // chains still use lose their idimport, so that the delete on ad passes over them. For
            // example, holder 7 of import 12, also used by a chain of import 15, ends with
            // idimport NULL and stays. IS DISTINCT FROM also counts chains whose idimport is NULL,
            // which <> would miss.
            statements << deleteRows("codesad") << deleteRows("importdetails")
                       << deleteRows("copyrightad")
                       // holders that a share chain of another import (or of none) still uses stay
                       << QStringLiteral("UPDATE ad a SET idimport = NULL WHERE a.idimport = $1::integer AND EXISTS "
                                         "(SELECT 1 FROM copyrightad c WHERE c.idad = a.idad "
                                         "AND c.idimport IS DISTINCT FROM $1::integer)")
                       << deleteRows("ad") << UnmatchLinesOfItsWorks << DeleteItsWorks;
        } else if (itype == u"DDIRECTS" || itype == u"RIGHTS") {
            const std::optional<RightsUnimportChoice> choice = questions.askRightsImport(idimport);
            asked = choice.has_value();
            statements << deleteRows("rights");
            // This import's own lines are already deleted by the statement above, so the
            // unmatching here concerns lines of other imports that were matched to its works.
            if (choice && choice->deleteWorks)
                statements << UnmatchLinesOfItsWorks << DeleteItsWorks;
            if (choice && choice->deleteCodes)
                statements << deleteRows("codesoeuvres");
        } else {
            asked = false;
        }
        // With statements and a yes the import is unimported; with statements and a no it is
        // Cancelled; without statements the type, or the catalogue's subtype, is NotHandled.
        if (!statements.isEmpty() && asked) {
            runAll(c, statements << MarkImport, idimport);
            outcome = UnimportOutcome::Unimported;
        } else {
            outcome = statements.isEmpty() ? UnimportOutcome::NotHandled : UnimportOutcome::Cancelled;
        }
    }
    // Reached by the refused, locked and unhandled cases too, where the transaction has only read.
    tx.commit();
    audit.restore();
    return outcome;
}

} // namespace vesk::royalty
