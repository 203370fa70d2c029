#pragma once
// The collecting society's declaration form of a work ("Bulletin jaune"):
// the template workbook filled cell by cell on its first sheet with the
// work's title, subtitle, film, territory, place and date and the shares of
// its authors, publishers, sub-publishers, adapters and arrangers.
#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>

namespace vesk::db {
class Connection;
}

namespace vesk::worktools {

// The template's name, in the current folder.
inline constexpr const char* DeclarationTemplateName = "BulletinJaune.xlsx";

struct DeclarationCell {
    QString cell; // "C8"
    QString text;
};

// A quota as the form writes it: at most two decimals, the locale's decimal
// separator, no grouping, then "%" (the value itself, not multiplied).
QString DeclarationPercent(double value, const QLocale& locale = QLocale());

// Where the work sheet writes a work's form: in `folder`, named after the
// work's title made safe for a file name, with the extension ".xlsx".
QString DeclarationFormFileName(const QString& folder, const QString& title);

// The cells of the work's form, in the order they are written (a later
// text for the same cell wins).
QList<DeclarationCell> DeclarationCells(db::Connection& connection, int idoeu, const QDate& today,
                                        const QLocale& locale = QLocale());

// Fills the template and saves it under `fileName`, replacing an existing
// file. Raises spreadsheet::SpreadsheetError for a template that cannot be
// read or a file that cannot be written (nothing is then saved), and the
// database's errors.
void FillDeclarationForm(db::Connection& connection, int idoeu, const QString& templateFile, const QString& fileName,
                         const QDate& today, const QLocale& locale = QLocale());

} // namespace vesk::worktools
