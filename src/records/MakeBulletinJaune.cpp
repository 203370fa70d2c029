// Writes the template of the society's declaration form, BulletinJaune.xlsx:
// the labels of the form around the cells the program fills in. The user
// may replace it with the society's own workbook laid out the same way.
#include "platform/spreadsheet/Cell.h"
#include "platform/spreadsheet/WorkbookWriter.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace vesk::spreadsheet;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: " << args.value(0) << " BulletinJaune.xlsx\n";
        return 2;
    }
    try {
        auto w = WorkbookWriter::create(WorkbookWriter::Kind::Xlsx);
        const int s = w->addSheet(QStringLiteral("Bulletin"));
        const CellFormat bold{true, {}};
        // Rows and columns from 0: "C8" is (7, 2).
        auto text = [&](int row, int col, const QString& t, const CellFormat& f = {}) {
            w->writeText(s, row, col, t, f);
        };
        text(0, 0, QStringLiteral("BULLETIN DE DÉCLARATION D'ŒUVRE"), bold);
        text(
            2, 0,
            QStringLiteral("À remplir par l'éditeur et à remettre à la société avec la partition ou l'enregistrement"));
        text(6, 15, QStringLiteral("Sous-éditeur :")); // R7
        text(7, 0, QStringLiteral("Titre :"), bold);   // C8
        text(8, 0, QStringLiteral("Sous-titre :"));    // C9
        text(13, 1, QStringLiteral("Ayants droit"), bold);
        text(13, 12, QStringLiteral("Phono"), bold);                  // M16 to M31
        text(14, 0, QStringLiteral("Auteurs et compositeurs"), bold); // B16 to B21
        text(21, 0, QStringLiteral("Éditeurs"), bold);                // B23, B24
        text(24, 0, QStringLiteral("Sous-éditeurs"), bold);           // B26 to B28
        text(28, 0, QStringLiteral("Adaptateurs"));                   // C29, C30
        text(30, 0, QStringLiteral("Arrangeur"));                     // C31
        text(31, 0, QStringLiteral("Territoire :"));
        text(31, 4, QStringLiteral("Monde entier"));   // E32
        text(33, 18, QStringLiteral("Le"));            // T34
        text(34, 0, QStringLiteral("Tiré du film :")); // B35
        text(34, 15, QStringLiteral("Fait à"));        // Q35
        text(36, 0, QStringLiteral("Signature de l'éditeur"));
        w->setColumnWidth(s, 0, 24);
        w->setColumnWidth(s, 1, 48);
        w->setColumnWidth(s, 2, 40);
        w->setColumnWidth(s, 12, 10);
        w->setColumnWidth(s, 15, 14);
        w->setColumnWidth(s, 16, 20);
        w->setColumnWidth(s, 17, 30);
        w->setColumnWidth(s, 19, 12);
        w->save(args.at(1));
    } catch (const SpreadsheetError& e) {
        QTextStream(stderr) << e.message() << '\n';
        return 1;
    }
    return 0;
}
