#pragma once
// Chain lettering: the letter each row of a work's share chain gets so that
// rows of one sub-chain (a publisher with its authors and sub-publishers)
// share it. The automatic lettering decides from the rows alone when they
// leave no doubt and writes the letters in one transaction; otherwise the
// user letters the rows in a dialog.

#include "platform/db/Connection.h"
#include "platform/i18n/ResourceString.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace vesk {

namespace LettrageOeuvre {
VESK_DECLARE_RESOURCESTRING(Cap_LettrageOeuvre);
} // namespace LettrageOeuvre

struct LetteringRow {
    QVariant idad;
    QString role;
    bool controlled = false; // a missing flag counts as not controlled
    QString letter;          // trimmed; empty when the row has none
};

// What the automatic lettering does with a work's rows.
struct LetteringDecision {
    enum class Kind {
        Nothing,     // no row, or every row lettered
        FillBlanks,  // every row without letter gets `first`
        ByControl,   // every row: `first` when controlled, else `second`
        SplitBlanks, // rows without letter: `first` when controlled, else `second`
        Dialog,      // the rows leave a doubt: the user letters them
    };
    Kind kind = Kind::Nothing;
    QString first, second;
    friend bool operator==(const LetteringDecision&, const LetteringDecision&) = default;
};

// The first and second letters: "A" and "B", or "1" and "2".
QString FirstLetter(bool alphabetic);
QString SecondLetter(bool alphabetic);

// The decision of the rules of automatic lettering (publishers: roles E
// and CE).
LetteringDecision DecideLettering(const QList<LetteringRow>& rows, bool alphabetic);

// The work's rows as the automatic lettering reads them.
QList<LetteringRow> ReadLetteringRows(db::Connection& connection, int idoeu);
// Writes the decision's letters in one transaction (a failure leaves the
// rows as they were, and raises). Nothing for Nothing and Dialog.
void ApplyLettering(db::Connection& connection, int idoeu, const LetteringDecision& decision);

// The configuration's choice of letters (config.lettragealpha).
bool LettersAreAlphabetic(db::Connection& connection);

// Shows the lettering dialog for a work and returns its modal result.
using LetteringDialog = std::function<int(int idoeu)>;
// 1 when finished without the dialog (letters written or nothing to do),
// else the dialog's result: 1 "Terminé", 3 "Arrêter", 2 closed otherwise.
enum LetteringResult { LetteringDone = 1, LetteringClosed = 2, LetteringStopped = 3 };
int LettrageAutomatique(db::Connection& connection, int idoeu, bool alphabetic, const LetteringDialog& dialog);

// The buttons of the dialog's "Actions" column: an empty caption for the
// picture button "Effacer", then one per letter in use (their first
// characters, in character order), then up to three unused capitals and
// three unused digits.
QStringList LetteringButtonCaptions(const QStringList& lettersInUse);

// The dialog's writes: one row's letter (empty: none), all of the work's.
void SetRowLetter(db::Connection& connection, int idcopyright, const QString& letter);
void ClearWorkLetters(db::Connection& connection, int idoeu);

} // namespace vesk
