#pragma once
// What the file writers of the catalogue exports share: the question asked
// before an existing file is replaced, and the workbook helpers.

#include <QString>

#include <functional>

namespace vesk {

// Asked with the whole question; true lets the file be replaced. Windows
// give a Yes/Cancel warning; an empty callback never replaces a file.
using TOverwriteQuestion = std::function<bool(const QString& question)>;

// True when `fileName` does not exist, or when `ask` agrees to replace it.
bool ConfirmOverwrite(const TOverwriteQuestion& ask, const QString& fileName);
// "Le fichier <name> existe déjà, l'écraser ?"
QString OverwriteQuestion(const QString& fileName);

} // namespace vesk
