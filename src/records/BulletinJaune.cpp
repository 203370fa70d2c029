/*
 * Turns one work's database rows into a list of cell and text pairs, then writes that list into a
 * template workbook. DeclarationCells first puts the general fields, then runs one share-chain
 * query per entry of the Blocks table, formatting each share with DeclarationPercent.
 * FillDeclarationForm applies the list in order and saves last, so an error raised while reading
 * leaves the target file untouched.
 */
#include "BulletinJaune.h"

#include "platform/db/Query.h"
#include "platform/spreadsheet/XlsxTemplate.h"
#include "shell/Ravav32.h"

#include <QDir>

#include <algorithm>

namespace vesk::worktools {

QString DeclarationFormFileName(const QString& folder, const QString& title)
{
    return QDir(folder).filePath(SanitizeFileName(title) + QStringLiteral(".xlsx"));
}

QString DeclarationPercent(double value, const QLocale& locale)
{
    // Works on a copy because the caller's locale is const and its own number options must not
    // change.
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    QString s = l.toString(value, 'f', 2);
    const QString point = l.decimalPoint();
    // Zeros are cut only after a decimal separator, so the zeros of a whole number such as 100
    // stay. With a comma locale 12.5 goes "12,50" to "12,5", and 50 goes "50,00" to "50," to "50".
    if (s.contains(point)) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(point))
            s.chop(point.size());
    }
    // A tiny negative value such as -0.001 rounds to a negative zero, which would otherwise print
    // as "-0%".
    if (s == QStringLiteral("-0"))
        s = QStringLiteral("0");
    return s + u'%';
}

namespace {

// The blocks of share-chain rows: the roles, how many rows, the first sheet
// row and the column of the text.
struct Block {
    // Quoted SQL literals that go into the IN list as text through the macro, so they must stay
    // constants.
    const char* roles;
    int most;
    int firstRow;
    const char* column;
    bool subPublishers;
};
// The sheet rows of the blocks must not overlap: SE fills 26 to 28 and AD starts at 29, so a
// larger `most` there would overwrite the next block.
const Block Blocks[] = {
    {"'A','C','CA','AC'", 6, 16, "B", false},
    {"'E'", 2, 23, "B", false},
    {"'SE'", 3, 26, "B", true},
    {"'AD'", 2, 29, "C", false},
    {"'AR'", 1, 31, "C", false},
};

} // namespace

QList<DeclarationCell> DeclarationCells(db::Connection& connection, int idoeu, const QDate& today,
                                        const QLocale& locale)
{
    QList<DeclarationCell> cells;
    auto put = [&cells](const QString& cell, const QString& text) { cells << DeclarationCell{cell, text}; };

    // The LEFT JOIN keeps the work's row when it has no society; the place is then an empty text.
    db::Query qOeu(
        connection,
        QStringLiteral("SELECT o.idoeu,titrelong,COALESCE(soustitre,'')::VARCHAR(100) AS soustitre,"
                       "COALESCE(territoire,'')::VARCHAR(100) AS territoire ,COALESCE(contrattiredufilm,'') AS film ,"
                       "COALESCE(s.ville,'')::VARCHAR(100) AS ville FROM oeu o LEFT JOIN societes s USING(idsociete) "
                       "WHERE idoeu=:idoeu"));
    qOeu.setParam("idoeu", idoeu);
    qOeu.open();
    put(QStringLiteral("C8"), qOeu.value("titrelong").toString());
    put(QStringLiteral("C9"), qOeu.value("soustitre").toString());
    put(QStringLiteral("B35"), qOeu.value("film").toString());
    put(QStringLiteral("Q35"), qOeu.value("ville").toString());
    put(QStringLiteral("T34"), today.toString(QStringLiteral("dd/MM/yyyy")));
    const QString territory = qOeu.value("territoire").toString();
    // Unlike the subtitle or the film, an empty territory puts no cell at all, so E32 keeps what
    // the template holds.
    if (!territory.isEmpty())
        put(QStringLiteral("E32"), territory);

    // The rows in the order they were entered.
    db::Query qCopyright(
        connection,
        QStringLiteral(
            "SELECT a.nom,ca.role,COALESCE(ca.qpdepsacem,0) AS qpdepsacem,COALESCE(ca.qpphonosacem,0) AS qpphonosacem,"
            "COALESCE(iscontrolled,FALSE) AS iscontrolled FROM copyrightad ca JOIN ad a USING(idad) "
            "WHERE ca.idoeu=:idoeu AND ca.role IN (&roles) ORDER BY ca.idcopyright"));
    qCopyright.setParam("idoeu", idoeu);
    // One query serves all blocks: the work's parameter is set once, and each pass changes the
    // roles macro and reopens it.
    for (const Block& b : Blocks) {
        qCopyright.setMacro("roles", QString::fromLatin1(b.roles));
        qCopyright.open();
        // Rows beyond the block's capacity are not written: of seven author rows, the first six
        // entered fill 16 to 21.
        const int rows = std::min(qCopyright.rowCount(), b.most);
        for (int r = 0; r < rows; ++r) {
            const QString name = qCopyright.valueAt(r, 0).toString();
            const QString row = QString::number(b.firstRow + r);
            put(QString::fromLatin1(b.column) + row,
                name + QStringLiteral(" (") + qCopyright.valueAt(r, 1).toString() + QStringLiteral(") DEP:")
                    + DeclarationPercent(qCopyright.valueAt(r, 2).toDouble(), locale));
            put(QStringLiteral("M") + row, DeclarationPercent(qCopyright.valueAt(r, 3).toDouble(), locale));
            // With several controlled sub-publishers each puts R7, and the last one entered wins
            // because cells are applied in order.
            if (b.subPublishers && qCopyright.valueAt(r, 4).toBool())
                put(QStringLiteral("R7"), name);
        }
    }
    return cells;
}

void FillDeclarationForm(db::Connection& connection, int idoeu, const QString& templateFile, const QString& fileName,
                         const QDate& today, const QLocale& locale)
{
    spreadsheet::XlsxTemplate form(templateFile);
    for (const DeclarationCell& c : DeclarationCells(connection, idoeu, today, locale))
        form.setText(c.cell, c.text);
    form.save(fileName);
}

} // namespace vesk::worktools
