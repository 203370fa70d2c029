/*
 * Builds statement text from StatementLine values and writes it to a file. WriteStatement asks a
 * callback for each line by index, formats it through LineText, and adds up the cents as it goes.
 * The sum goes into the total line and back to the caller, who can compare it with what an import
 * found. Amounts stay whole cents until CentsText prints them, so no rounding enters the sum.
 * VariedLine is a ready callback for large files.
 */
#pragma once
// Statements in the layout of the society's quarterly CSV export (the one
// the shipped filter "sacem-trimestriel" reads), for tests and benchmarks:
// a title line, the header line, the lines, a total line; Windows text.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace vesk::test {

// The defaults make a complete line, so a test sets only the fields it is about.
struct StatementLine {
    int numrepart = 667;
    int repartorigine = 664;
    int typerepart = 1;
    QString rubrique = QStringLiteral("0101");
    QString rubnom = QStringLiteral("RADIO FM");
    QString cocv = QStringLiteral("01234567811");
    QString iswc;
    QString title = QStringLiteral("Titre");
    QString authors = QStringLiteral("AUTEUR");
    int pays = 250;
    QString typeDroit = QStringLiteral("DRM");
    QString date = QStringLiteral("05/07/2024");
    int qty = 1;
    qint64 cents = 100; // the amount, in cents
};

// The sign is written apart because division drops it for amounts under one unit: -5 / 100 is 0,
// yet the text has to be "-0,05". The remainder is padded to two digits, so 12305 gives "123,05".
inline QString CentsText(qint64 cents)
{
    const qint64 a = cents < 0 ? -cents : cents;
    return (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 100) + u','
           + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

inline QString HeaderLine()
{
    return QStringLiteral(
        "N° répartition;Répartition d'origine;Type de répartition;Rubrique;Libellé rubrique;Code oeuvre;"
        "ISWC;Titre;Créateurs;Pays d'origine;Code film;Titre film;Indicatif ordre;Genre;Compte à payer;"
        "Compte d'origine;Nom ayant droit d'origine;Type de droit;Date de paiement;Quantité;Montant");
}

// Quotes only when a semicolon or a quote would break the field, and doubles the quotes inside: A
// "B" becomes "A ""B""".
inline QString CsvField(const QString& s)
{
    if (!s.contains(u';') && !s.contains(u'"'))
        return s;
    QString q = s;
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// The fields follow HeaderLine column by column, 21 in all, so a change to one needs the same
// change in the other. The fixed run in the middle fills the columns from the film code to the
// original holder's name. Only title and authors are quoted when needed; the other texts must not
// hold a semicolon.
inline QString LineText(const StatementLine& l)
{
    return QString::number(l.numrepart) + u';' + QString::number(l.repartorigine) + u';' + QString::number(l.typerepart)
           + u';' + l.rubrique + u';' + l.rubnom + u';' + l.cocv + u';' + l.iswc + u';' + CsvField(l.title) + u';'
           + CsvField(l.authors) + u';' + QString::number(l.pays) + QStringLiteral(";;;;VAR;000123456;000000000;;")
           + l.typeDroit + u';' + l.date + u';' + QString::number(l.qty) + u';' + CentsText(l.cents);
}

// Writes `count` lines given by `line(i)`; returns the total in cents.
inline qint64 WriteStatement(const QString& path, qint64 count, const std::function<StatementLine(qint64)>& line)
{
    QFile f(path);
    // A file that cannot be opened gives 0, the same result as a statement whose amounts add up to
    // nothing.
    if (!f.open(QIODevice::WriteOnly))
        return 0;
    QStringEncoder ansi("windows-1252");
    QByteArray buffer = ansi.encode(QStringLiteral("SACEM;Relevé trimestriel de répartition;Répartition 667\r\n")
                                    + HeaderLine() + QStringLiteral("\r\n"));
    qint64 total = 0;
    for (qint64 i = 0; i < count; ++i) {
        const StatementLine l = line(i);
        total += l.cents;
        buffer += ansi.encode(LineText(l));
        buffer += "\r\n";
        // Written out whenever it passes 1 MiB, so memory use does not grow with the number of
        // lines.
        if (buffer.size() > (1 << 20)) {
            f.write(buffer);
            buffer.clear();
        }
    }
    buffer += ansi.encode(QStringLiteral("TOTAL;;;;;;;;;;;;;;;;;;;;") + CentsText(total) + QStringLiteral("\r\n"));
    f.write(buffer);
    return total;
}

// A realistic line of a large statement: works, headings and amounts vary.
inline StatementLine VariedLine(qint64 i)
{
    // The two arrays run in parallel: the same index gives a heading and its name. Everything is
    // derived from i, so a given line is the same in every run.
    static const char* const rubriques[] = {"0101", "0310", "0410", "0600", "0920", "0150"};
    static const char* const noms[] = {"RADIO FM", "TELEVISION", "PHONO", "CINEMA", "ETRANGER", "CONCERTS"};
    StatementLine l;
    const int r = int(i % 6);
    l.rubrique = QString::fromLatin1(rubriques[r]);
    l.rubnom = QString::fromLatin1(noms[r]);
    l.repartorigine = 640 + int(i % 27);
    l.typerepart = i % 50 == 0 ? 2 : 1;
    l.cocv = QStringLiteral("%1").arg(10000000000LL + (i * 7919) % 40000, 11, 10, QLatin1Char('0'));
    l.iswc = QStringLiteral("T%1").arg((i * 7919) % 40000, 10, 10, QLatin1Char('0'));
    l.title = QStringLiteral("Œuvre n° %1 de l'été").arg((i * 7919) % 40000);
    l.authors = QStringLiteral("AUTEUR %1 / COMPOSITEUR %2").arg(i % 977).arg(i % 389);
    l.pays = i % 9 == 0 ? 56 : 250;
    l.typeDroit = i % 4 == 0 ? QStringLiteral("DEP") : QStringLiteral("DRM");
    l.qty = int(1 + i % 40);
    l.cents = (i % 50 == 0 ? -1 : 1) * (1 + (i * 37) % 250000);
    return l;
}

} // namespace vesk::test
