#pragma once
// The workshop's actions on the works of a group, without the window: one
// of sixteen work fields set on every work (or a tag added to each), the
// titles put in upper case, the favourite code cleared or set from the
// works' codes, and the chain letters of their share chains cleared or set.
// Each action is one statement over the works of the group.

#include "Workshop.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace vesk {

namespace frameAtelierActionsSurOeuvres {
VESK_DECLARE_RESOURCESTRING(Err_YouMustCheckOrUncheckTheBox);
VESK_DECLARE_RESOURCESTRING(Err_ChooseACountry);
VESK_DECLARE_RESOURCESTRING(Err_ChooseField);
VESK_DECLARE_RESOURCESTRING(Err_ChooseTag);
VESK_DECLARE_RESOURCESTRING(Text_Checked);
VESK_DECLARE_RESOURCESTRING(Text_Unchecked);
VESK_DECLARE_RESOURCESTRING(Text_PredefinedValues);
VESK_DECLARE_RESOURCESTRING(Text_ForceCapitals);
VESK_DECLARE_RESOURCESTRING(Text_RemoveFavoriteCode);
VESK_DECLARE_RESOURCESTRING(Err_ChooseCodeType);
VESK_DECLARE_RESOURCESTRING(Ask_ClearLetters);
VESK_DECLARE_RESOURCESTRING(Text_ClearLetters);
VESK_DECLARE_RESOURCESTRING(Text_SimpleLettering);
VESK_DECLARE_RESOURCESTRING(Title_SimpleLettering);
VESK_DECLARE_RESOURCESTRING(Text_SinglePublisherLettering);
VESK_DECLARE_RESOURCESTRING(Title_SinglePublisherLettering);
} // namespace frameAtelierActionsSurOeuvres

// How the value of a settable field is given.
enum class WorkValueInput {
    EditableList, // a text, offered among the values the group's works hold
    CheckBox,     // checked, unchecked or undecided
    Companies,    // a company of societes, or none
    Text,
    Tag, // a work tag
    Date,
    Territories, // the short code of a territory
    Language,    // a language of languages
};

struct SettableWorkField {
    int value; // the item's value in the list "Champ"
    QString caption;
    QString column; // in oeu; empty for the tag
    WorkValueInput input;
    QString logLine; // "%s" for the value as shown, or text followed by it
};
// The sixteen fields, in the list's order.
const QList<SettableWorkField>& SettableWorkFields();
// By its value; nullptr when none has it.
const SettableWorkField* FindSettableWorkField(int value);

// The distinct values the field's column holds among the group's works, in
// alphabetical order (for the editable lists).
QStringList DistinctWorkFieldValues(db::Connection& c, int idgroupe, const SettableWorkField& field);
// "2 valeur(s) prédéfinie(s)"
QString PredefinedValuesText(int count);

// What the page holds for the chosen field: the value to write (a text, a
// Boolean, a key, a date; null for no company; an invalid QVariant while a
// check box is undecided or nothing is chosen) and how the input shows it.
struct WorkFieldValue {
    QVariant value;
    QString shown;
};
// The log line of a field for a value ("Définir l'interprète Zaz").
QString WorkFieldLogLine(const SettableWorkField& field, const WorkFieldValue& v);
// Sets the field on every work of the group (for the tag: links the works
// not linked yet). Refusals raise GroupFailure before anything is written or
// logged; an empty date does nothing. Otherwise logs an empty line, the
// field's line and the count, or "Erreur: %s". The rows changed; -1 after
// a failure or when nothing was done.
qint64 SetWorkField(db::Connection& c, int idgroupe, int fieldValue, const WorkFieldValue& v, const ActionLog& log);

// Titles in upper case; logged.
qint64 ForceCapitalsOnTitles(db::Connection& c, int idgroupe, const ActionLog& log);
// The favourite code (cocv) cleared on every work; logged.
qint64 RemoveFavoriteCode(db::Connection& c, int idgroupe, const ActionLog& log);
// For every work of the group without favourite code: one of its codes of
// that type; for "CoCv" a code beginning with a digit 1 to 9 comes first.
// Logs the count line; raises on failure (and for an empty type).
qint64 SetFavoriteCode(db::Connection& c, int idgroupe, const QString& codeType, const ActionLog& log);

// Chain letters. Each logs an empty line, its title and the count line,
// and raises on failure. The letters are those of the configuration.
qint64 ClearLetters(db::Connection& c, int idgroupe, const ActionLog& log);
// Works with no letter on any row: controlled rows get the first letter,
// the others the second.
qint64 SimpleLettering(db::Connection& c, int idgroupe, const ActionLog& log);
// Works with no letter on any row and exactly one row of role E or CE:
// every row controlled, with the first letter.
qint64 SinglePublisherLettering(db::Connection& c, int idgroupe, const ActionLog& log);

} // namespace vesk
