#pragma once
// A workbook as LibreOffice reads it: converted to a flat OpenDocument
// spreadsheet by soffice, which loads the file and computes its formulas
// again, then each cell of the first sheet with its formula and value.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace vesk::test {

struct OfficeCell {
    QString formula; // "of:=SUM([.D4:.D6])"; empty for a plain cell
    QString value;   // office:value of a number, else the text
};

// The cells of the first sheet by their A1 names ("D7"); empty when
// LibreOffice is missing or failed (the reason in `error`).
inline QHash<QString, OfficeCell> LibreOfficeCells(const QString& workbook, QString* error = nullptr)
{
    QHash<QString, OfficeCell> cells;
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        if (error)
            *error = QStringLiteral("LibreOffice (soffice) is not installed");
        return cells;
    }
    QTemporaryDir dir;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    p.setProcessEnvironment(env);
    p.start(soffice,
            {QStringLiteral("--headless"), QStringLiteral("--norestore"),
             QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
             QStringLiteral("--convert-to"), QStringLiteral("fods"), QStringLiteral("--outdir"), dir.path(), workbook});
    p.waitForFinished(180000);
    QFile f(dir.filePath(QFileInfo(workbook).completeBaseName() + QStringLiteral(".fods")));
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("soffice wrote nothing: ") + QString::fromUtf8(p.readAllStandardError());
        return cells;
    }
    auto columnName = [](int column) {
        QString name;
        for (int c = column + 1; c > 0; c = (c - 1) / 26)
            name.prepend(QChar(u'A' + (c - 1) % 26));
        return name;
    };
    QXmlStreamReader xml(&f);
    int tables = 0, row = -1, column = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        const QXmlStreamAttributes a = xml.attributes();
        if (name == QLatin1String("table")) {
            if (++tables > 1)
                break;
        } else if (name == QLatin1String("table-row")) {
            row += 1;
            column = 0;
            // a run of empty rows
            const int repeated = a.value(QStringLiteral("table:number-rows-repeated")).toInt();
            if (repeated > 1)
                row += repeated - 1;
        } else if (name == QLatin1String("table-cell") || name == QLatin1String("covered-table-cell")) {
            const int repeated = std::max(1, a.value(QStringLiteral("table:number-columns-repeated")).toInt());
            OfficeCell cell;
            cell.formula = a.value(QStringLiteral("table:formula")).toString();
            cell.value = a.value(QStringLiteral("office:value")).toString();
            const bool hasValue = a.hasAttribute(QStringLiteral("office:value-type"));
            if (hasValue && cell.value.isEmpty()) {
                QString text;
                while (!(xml.isEndElement() && xml.name() == name) && !xml.atEnd()) {
                    xml.readNext();
                    if (xml.isCharacters())
                        text += xml.text();
                }
                cell.value = text.simplified();
            }
            if (hasValue || !cell.formula.isEmpty())
                for (int i = 0; i < repeated; ++i)
                    cells.insert(columnName(column + i) + QString::number(row + 1), cell);
            column += repeated;
        }
    }
    return cells;
}

} // namespace vesk::test
