/*
 * Changes the works of one group in bulk, each action being a single SQL statement bound to
 * :idgroupe, and reports the outcome through the log and the returned row count. A static table of
 * settable fields drives the generic path: a number picks an entry, whose input kind decides the
 * checks, the statement and the wording of the log line. Other actions rewrite titles, the
 * preferred code in cocv, or the letters on the share-chain rows. The preferred code and the two
 * lettering actions only fill what is blank, so the matching clearing action has to run first when
 * existing values are to be replaced.
 */
#include "WorkshopWorks.h"

#include "platform/db/Query.h"
#include "records/ChainLettering.h"

namespace vesk {

namespace frameAtelierActionsSurOeuvres {
VESK_RESOURCESTRING(frameAtelierActionsSurOeuvres, Err_YouMustCheckOrUncheckTheBox,
                    "Vous devez cocher ou décocher la case.");
VESK_RESOURCESTRING(frameAtelierActionsSurOeuvres, Err_ChooseACountry,
                    "N'auriez-vous pas oublié de choisir un pays à attribuer à toutes ces oeuvres ?");
VESK_RESOURCESTRING(frameAtelierActionsSurOeuvres, Err_ChooseField, "Vous devez choisir un champ");
VESK_RESOURCESTRING(frameAtelierActionsSurOeuvres, Err_ChooseTag, "Vous devez choisir un tag");
VESK_RESOURCESTRING(frameAtelierActionsSurOeuvres, Text_Checked, "COCHÉ");
VESK_RESOURCESTRING(frameAtelierActionsSurOeuvres, Text_Unchecked, "DÉCOCHÉ");
VESK_RESOURCESTRING(frameAtelierActionsSurOeuvres, Text_PredefinedValues, "%d valeur(s) prédéfinie(s)");
VESK_RESOURCESTRING(frameAtelierActionsSurOeuvres, Text_ForceCapitals, "Forcer les titres en majuscules");
VESK_RESOURCESTRING(frameAtelierActionsSurOeuvres, Text_RemoveFavoriteCode, "Retirer le code préféré");
VESK_RESOURCESTRING(frameAtelierActionsSurOeuvres, Err_ChooseCodeType, "Vous devez choisir un type de code");
VESK_RESOURCESTRING(frameAtelierActionsSurOeuvres, Ask_ClearLetters, "Voulez-vous vraiment effacer les lettrages ?");
VESK_RESOURCESTRING(frameAtelierActionsSurOeuvres, Text_ClearLetters, "Supprimer les lettrages");
VESK_RESOURCESTRING(frameAtelierActionsSurOeuvres, Text_SimpleLettering,
                    "Lettrage simplifié des oeuvres (A pour controlled, sinon B)");
VESK_RESOURCESTRING(frameAtelierActionsSurOeuvres, Title_SimpleLettering, "Lettrage simplifié");
VESK_RESOURCESTRING(frameAtelierActionsSurOeuvres, Text_SinglePublisherLettering,
                    "Lettrage auto. des oeuvres n'ayant qu'un seul éditeur original");
VESK_RESOURCESTRING(frameAtelierActionsSurOeuvres, Title_SinglePublisherLettering, "Lettrage automatique");
// Kept for the key table; shown by no window yet.
VESK_RESOURCESTRING(frameAtelierActionsSurOeuvres, ask_DeleteChains,
                    "Supprimer les chaînes des œuvres sélectionnées ?");
} // namespace frameAtelierActionsSurOeuvres

using namespace frameAtelierActionsSurOeuvres;

namespace {

// The works of the group none of whose share-chain rows has a letter.
const QString UnletteredWorks = QStringLiteral(
    "(SELECT og.idoeu FROM oegroupes og WHERE og.idgroupe=:idgroupe AND NOT EXISTS (SELECT 1 FROM copyrightad x "
    "WHERE x.idoeu=og.idoeu AND NULLIF(btrim(x.lettrage), '') IS NOT NULL)%1)");

// Logs an empty line and the title before the statement runs, and the row count after it. An
// exception from the statement passes through to the caller, leaving a title with no count beneath
// it.
qint64 raisingStatement(db::Connection& c, const ActionLog& log, const QString& title, const QString& sql,
                        const SqlParams& params)
{
    log(QString());
    log(title);
    const qint64 rows = ExecStatement(c, sql, params);
    log(LinesModifiedLine(rows));
    return rows;
}

} // namespace

const QList<SettableWorkField>& SettableWorkFields()
{
    using I = WorkValueInput;
    // Built once, on the first call, and constant afterwards. The column is pasted into SQL as an
    // identifier, so it has to be a plain column name of oeu. The tag entry has an empty column
    // because it is stored as rows of taglinks. A log line without %s, as for entry 8, is logged
    // without the value.
    static const QList<SettableWorkField> fields = {
        {1, QStringLiteral("Interprète"), QStringLiteral("interprete"), I::EditableList,
         QStringLiteral("Définir l'interprète %s")},
        {2, QStringLiteral("Tirée du film"), QStringLiteral("contrattiredufilm"), I::EditableList,
         QStringLiteral("Définir le film %s")},
        {3, QStringLiteral("Ne pas exporter"), QStringLiteral("donotexport"), I::CheckBox,
         QStringLiteral("Définir \"ne pas exporter\" %s")},
        {4, QStringLiteral("Société"), QStringLiteral("idsociete"), I::Companies,
         QStringLiteral("Définir \"société\" à %s")},
        {5, QStringLiteral("Territoire"), QStringLiteral("territoire"), I::Text,
         QStringLiteral("Définir \"Territoire\" à %s")},
        {6, QStringLiteral("Tag"), QString(), I::Tag, QStringLiteral("Ajouter le tag %s")},
        {7, QStringLiteral("Date de dépôt"), QStringLiteral("datedepotsacem"), I::Date,
         QStringLiteral("Définir la date de dépôt au %s")},
        {8, QStringLiteral("Nationalité des œuvres"), QStringLiteral("natsacem"), I::Territories,
         QStringLiteral("Définir la nationalité des œuvres")},
        {9, QStringLiteral("Info dépôt HRF2"), QStringLiteral("depotsacem"), I::Text,
         QStringLiteral("Définir \"Info dépôt HRF2\" à %s")},
        {10, QStringLiteral("Tirée de l'album"), QStringLiteral("fromalbum"), I::EditableList,
         QStringLiteral("Définir l'album %s")},
        {11, QStringLiteral("Date du contrat"), QStringLiteral("datecontrat"), I::Date,
         QStringLiteral("Définir la date du contrat au %s")},
        {12, QStringLiteral("Déjà déposée (forcer REV pour CWR)"), QStringLiteral("alreadyregistered"), I::CheckBox,
         QStringLiteral("Définir \"Déjà déposée\" %s")},
        {13, QStringLiteral("Auteurs"), QStringLiteral("nomauteurs"), I::EditableList,
         QStringLiteral("Définir le nom des auteurs %s")},
        {14, QStringLiteral("Genre de l'œuvre"), QStringLiteral("genre"), I::EditableList,
         QStringLiteral("Définir le genre %s")},
        {15, QStringLiteral("Librairie musicale"), QStringLiteral("ismusiclibrary"), I::CheckBox,
         QStringLiteral("Définir \"Librairie musicale\" %s")},
        {16, QStringLiteral("Langue"), QStringLiteral("idlanguage"), I::Language,
         QStringLiteral("Définir la langue à %s")},
    };
    return fields;
}

const SettableWorkField* FindSettableWorkField(int value)
{
    // The search goes by the entry's number and not by its position. The returned pointer refers
    // to the static list, so it stays valid after the call; an unknown number gives nullptr, which
    // callers must test.
    for (const SettableWorkField& f : SettableWorkFields())
        if (f.value == value)
            return &f;
    return nullptr;
}

QStringList DistinctWorkFieldValues(db::Connection& c, int idgroupe, const SettableWorkField& field)
{
    // Without this, a field stored outside oeu, such as the tag, would produce "o." with no column
    // name and a statement the server rejects.
    if (field.column.isEmpty())
        return {};
    // The cast to text lets one query serve text, date, boolean and number columns. It also makes
    // the sort textual: the numbers 9 and 10 come back as "10", "9".
    db::Query q(
        c, QStringLiteral("SELECT DISTINCT o.%1::text FROM oeu o WHERE o.idoeu IN %2 AND o.%1 IS NOT NULL ORDER BY 1")
               .arg(field.column, GroupWorksIn));
    q.setParam("idgroupe", idgroupe);
    q.open();
    QStringList values;
    for (int r = 0; r < q.rowCount(); ++r)
        values << q.valueAt(r, 0).toString();
    return values;
}

QString PredefinedValuesText(int count)
{
    return Text_PredefinedValues.format({QString::number(count)});
}

QString WorkFieldLogLine(const SettableWorkField& field, const WorkFieldValue& v)
{
    // Check boxes and dates are worded from the value itself; the other inputs use the text
    // supplied in shown. A deposit date of 5 March 2024 gives "Définir la date de dépôt au
    // 05-03-2024".
    QString shown = v.shown;
    if (field.input == WorkValueInput::CheckBox)
        shown = v.value.toBool() ? Text_Checked.text() : Text_Unchecked.text();
    else if (field.input == WorkValueInput::Date)
        shown = v.value.toDate().toString(QStringLiteral("dd-MM-yyyy"));
    // The replacement edits the string in place, so it works on a copy and leaves the shared table
    // entry untouched.
    QString line = field.logLine;
    return line.replace(QStringLiteral("%s"), shown);
}

// Checks the value according to the field's input kind, then either links a tag or updates one
// column of oeu. Refusals throw GroupFailure before anything is logged or written. The result is
// the statement's row count, or -1 when a date is missing or invalid.
qint64 SetWorkField(db::Connection& c, int idgroupe, int fieldValue, const WorkFieldValue& v, const ActionLog& log)
{
    const SettableWorkField* field = FindSettableWorkField(fieldValue);
    if (!field)
        throw GroupFailure(Err_ChooseField.text());
    const bool chosen = v.value.isValid() && !v.value.isNull();
    switch (field->input) {
    case WorkValueInput::CheckBox:
        if (!chosen)
            throw GroupFailure(Err_YouMustCheckOrUncheckTheBox.text());
        break;
    case WorkValueInput::Territories:
        if (!chosen || v.value.toString().trimmed().isEmpty())
            throw GroupFailure(Err_ChooseACountry.text());
        break;
    case WorkValueInput::Tag:
        if (!chosen)
            throw GroupFailure(Err_ChooseTag.text());
        break;
    // A missing or invalid date ends the call quietly: no exception, no log line, no write.
    // Callers have to tell this -1 apart from 0 rows.
    case WorkValueInput::Date:
        if (!chosen || !v.value.toDate().isValid())
            return -1;
        break;
    // Lists, free text, companies and languages are accepted without a choice. For a company or a
    // language, that means the column is set to NULL in the group's works.
    default: break;
    }
    SqlParams p{{QStringLiteral("idgroupe"), idgroupe}};
    QString sql;
    // The NOT EXISTS test keeps a work from getting the same tag twice, so the action can be
    // repeated. With ten works of which three already carry the tag, seven rows are inserted and
    // counted.
    if (field->input == WorkValueInput::Tag) {
        sql = QStringLiteral("INSERT INTO taglinks (idtag, idoeu) SELECT :idtag, og.idoeu FROM oegroupes og "
                             "WHERE og.idgroupe=:idgroupe AND NOT EXISTS (SELECT 1 FROM taglinks t "
                             "WHERE t.idtag=:idtag AND t.idoeu=og.idoeu)");
        p.insert(QStringLiteral("idtag"), v.value.toInt());
    } else {
        // Only the column name is written into the text, since SQL cannot bind an identifier; it
        // comes from the fixed table. The value itself travels as a parameter.
        sql = QStringLiteral("UPDATE oeu o SET %1=:value WHERE o.idoeu IN %2").arg(field->column, GroupWorksIn);
        QVariant value = chosen ? v.value : QVariant();
        // Converted to the type the input stands for, so that a date is bound as a date and the
        // text inputs as strings, whatever type the variant arrived with.
        if (field->input == WorkValueInput::Date)
            value = v.value.toDate();
        else if (field->input == WorkValueInput::EditableList || field->input == WorkValueInput::Text)
            value = v.value.isValid() ? v.value.toString() : QString();
        p.insert(QStringLiteral("value"), value);
    }
    return LoggedStatement(c, log, WorkFieldLogLine(*field, v), sql, p);
}

// The server does the capitalising. A NULL title stays NULL, and titles already in capitals are
// still updated and counted.
qint64 ForceCapitalsOnTitles(db::Connection& c, int idgroupe, const ActionLog& log)
{
    return LoggedStatement(c, log, Text_ForceCapitals.text(),
                           QStringLiteral("UPDATE oeu o SET titrelong=upper(o.titrelong) WHERE o.idoeu IN ")
                               + GroupWorksIn,
                           {{QStringLiteral("idgroupe"), idgroupe}});
}

// Empties cocv whatever code it held. SetFavoriteCode skips works whose cocv is filled, so this
// comes first when the preferred code is to be chosen again.
qint64 RemoveFavoriteCode(db::Connection& c, int idgroupe, const ActionLog& log)
{
    return LoggedStatement(c, log, Text_RemoveFavoriteCode.text(),
                           QStringLiteral("UPDATE oeu o SET cocv=NULL WHERE o.idoeu IN ") + GroupWorksIn,
                           {{QStringLiteral("idgroupe"), idgroupe}});
}

// Fills cocv only in works where it is NULL or blank, from their non-blank codes of the given
// type. Works without such a code are left alone and not counted.
qint64 SetFavoriteCode(db::Connection& c, int idgroupe, const QString& codeType, const ActionLog& log)
{
    if (codeType.trimmed().isEmpty())
        throw GroupFailure(Err_ChooseCodeType.text());
    // DISTINCT ON keeps the first row per work in the ORDER BY, so each work is matched to one
    // code. For type CoCv, codes starting with 1 to 9 go first, then the lowest idcodeoeuvre wins.
    // Given "0123" with id 4 and "7788" with id 9, CoCv picks "7788", while another type would
    // pick "0123".
    const qint64 rows = ExecStatement(
        c,
        QStringLiteral(
            "UPDATE oeu o SET cocv=x.code FROM (SELECT DISTINCT ON (k.idoeu) k.idoeu, k.code FROM codesoeuvres k "
            "JOIN oeu w ON w.idoeu=k.idoeu WHERE k.idoeu IN %1 AND k.codetype=:codetype "
            "AND NULLIF(btrim(w.cocv), '') IS NULL AND NULLIF(btrim(k.code), '') IS NOT NULL "
            "ORDER BY k.idoeu, CASE WHEN :codetype='CoCv' AND k.code ~ '^[1-9]' THEN 0 ELSE 1 END, k.idcodeoeuvre) x "
            "WHERE o.idoeu=x.idoeu")
            .arg(GroupWorksIn),
        {{QStringLiteral("idgroupe"), idgroupe}, {QStringLiteral("codetype"), codeType}});
    // Only the count is logged here, without a title, and only once the statement has succeeded.
    log(LinesModifiedLine(rows));
    return rows;
}

// Clears the letters on all chain rows of the group's works without asking for confirmation
// itself. Afterwards these works count as unlettered, which makes them eligible again for both
// lettering actions.
qint64 ClearLetters(db::Connection& c, int idgroupe, const ActionLog& log)
{
    return raisingStatement(c, log, Text_ClearLetters.text(),
                            QStringLiteral("UPDATE copyrightad c SET lettrage=NULL WHERE c.idoeu IN ") + GroupWorksIn,
                            {{QStringLiteral("idgroupe"), idgroupe}});
}

// Gives controlled rows the first letter and the others the second; a NULL iscontrolled falls into
// the ELSE and gets the second. A work with even one lettered row is skipped whole, so existing
// letters are never mixed with new ones.
qint64 SimpleLettering(db::Connection& c, int idgroupe, const ActionLog& log)
{
    const bool alpha = LettersAreAlphabetic(c);
    return raisingStatement(
        c, log, Text_SimpleLettering.text(),
        QStringLiteral("UPDATE copyrightad c SET lettrage=CASE WHEN c.iscontrolled THEN :first ELSE :second END "
                       "WHERE c.idoeu IN ")
            + UnletteredWorks.arg(QString()),
        {{QStringLiteral("idgroupe"), idgroupe},
         {QStringLiteral("first"), ChainLetter(1, alpha)},
         {QStringLiteral("second"), ChainLetter(2, alpha)}});
}

// Takes unlettered works with exactly one row of role E or CE: one E plus one SE qualifies, one E
// plus one CE does not. In those works every row, authors included, becomes controlled and
// receives the first letter. Running SimpleLettering beforehand leaves these works lettered, so
// this action would then pass them over.
qint64 SinglePublisherLettering(db::Connection& c, int idgroupe, const ActionLog& log)
{
    const bool alpha = LettersAreAlphabetic(c);
    return raisingStatement(
        c, log, Text_SinglePublisherLettering.text(),
        QStringLiteral("UPDATE copyrightad c SET iscontrolled=true, lettrage=:first WHERE c.idoeu IN ")
            + UnletteredWorks.arg(QStringLiteral(
                " AND (SELECT count(*) FROM copyrightad e WHERE e.idoeu=og.idoeu AND e.role IN ('E','CE'))=1")),
        {{QStringLiteral("idgroupe"), idgroupe}, {QStringLiteral("first"), ChainLetter(1, alpha)}});
}

} // namespace vesk
