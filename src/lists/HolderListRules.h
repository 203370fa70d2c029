#pragma once
// What the rights-holders list does to the database: the conditions of its
// search panel, the deletion and the copy of holders, the re-pointing of
// every reference when holders are merged, and the conditions of the
// dynamic groups of their works. Values always travel as bound parameters;
// the only pasted texts are id lists the program builds from keys.

#include "platform/db/Connection.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace vesk {

// The patterns of the search rows, for ILIKE: the text followed by "%"
// (names) or between two "%" (codes), then each "*" made "%" and each "%%"
// made "%". Quotes, "_" and backslashes stay as typed: "_" matches one
// character and a backslash escapes the next one, as ILIKE has them.
QString HolderNamePattern(const QString& text);
QString HolderCodePattern(const QString& text);

enum class HolderProblem { Unused = 0, IpiDuplicates = 1, NameDuplicates = 2 };

struct HolderSearch {
    QString name;     // "Nom de l'acteur"
    QString code;     // "Code préféré contient"
    QString ipi;      // "Code IPI contient"
    QVariant problem; // HolderProblem as an integer; null for none
};

struct SearchCondition {
    QString where;                          // on the list's alias "a"
    QList<QPair<QString, QVariant>> params; // its parameters
};
// One condition per filled row, in the panel's order; a row holding only
// blanks is empty.
QList<SearchCondition> HolderSearchConditions(const HolderSearch& search);

// A list of keys joined by commas (the only text pasted into statements).
bool IsHolderKeyList(const QString& idList);

// Deletes the holders in one transaction; raises the server's refusal
// (nothing is deleted then).
void DeleteHolders(db::Connection& c, const QString& idList);

// A copy of the holder with a new key, its name followed by " (" + copy
// text + ")", a new creation time and creator and no preferred code, with
// the same group members; its codes are not copied. One transaction; the
// new key, or nothing when the holder does not exist.
std::optional<int> DuplicateHolder(db::Connection& c, int idad, const QString& copyText);

// The statements that move every reference to the merged holders onto the
// kept one (:keep, &list), in their order.
const QStringList& HolderMergeStatements();
// Runs them; raises on the first failure (the merge's transaction is then
// rolled back by its owner).
void RepointMergedHolders(db::Connection& c, qlonglong keep, const QString& idList);

enum class HolderGroupKind { Works, Copyright, Publisher, SubPublisher, Administrator };
// The condition of a dynamic group of the holders' works ("IDAD=12,5").
QString HolderGroupCondition(HolderGroupKind kind, const QString& idList);
// The focused holder's name, "++" after it when several are selected.
QString HolderGroupName(const QString& focusedName, int selectedCount);

} // namespace vesk
