#pragma once
// What the text-file writers share: the overwrite question, the line list
// of the XML and JSON writers (saved in UTF-8 with a byte-order mark, CR LF
// after every line) and the day numbers of the work model as dates.

#include <QDate>
#include <QString>
#include <QStringList>

namespace vesk {

// True when `path` does not exist or the user agrees to replace it, asked
// through the program's prompter.
bool ConfirmOverwrite(const QString& path);

// The lines of a file built in memory and written once.
class TXMLStringList {
public:
    void Add(const QString& line) { m_lines.append(line); }
    const QStringList& Lines() const { return m_lines; }
    int Count() const { return int(m_lines.size()); }
    // The whole file: BOM, then every line followed by CR LF.
    QByteArray Bytes() const;
    // Throws CatalogueExportError when the file cannot be written.
    void SaveToFile(const QString& path) const;

private:
    QStringList m_lines;
};

// A day count since 1899-12-30 as a date (the fraction is the time of day).
QDate DateOfDays(double days);

} // namespace vesk
