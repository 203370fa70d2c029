#pragma once
// A catalogue read for tests: a filter and a semicolon-separated file
// written to a temporary folder, read through the pre-import as the wizard
// reads them.

#include "catalogue_import/CataloguePreImport.h"

#include <QFile>
#include <QTemporaryDir>

namespace vesk::test {

// A CSV filter whose zones are given as XML text; "%s" stands for them.
inline QString CsvFilter(const QString& zones)
{
    return QStringLiteral("<filter name=\"Test\"><filter type=\"csv\" delim=\";\"/><zones>") + zones
           + QStringLiteral("</zones></filter>");
}

// A zone of fields at fixed columns: "name=column[ attributes]" items.
inline QString Zone(const QString& name, const QString& level, const QStringList& fields,
                    const QString& condition = QStringLiteral("<condition type=\"always\"/>"),
                    const QString& zoneAttributes = {})
{
    QString xml = QStringLiteral("<zone name=\"%1\" level=\"%2\" col=\"1\" %3>").arg(name, level, zoneAttributes);
    for (const QString& f : fields) {
        const int eq = int(f.indexOf(u'='));
        const int space = int(f.indexOf(u' ', eq));
        const QString field = f.left(eq);
        const QString col = space < 0 ? f.mid(eq + 1) : f.mid(eq + 1, space - eq - 1);
        const QString extra = space < 0 ? QString() : f.mid(space + 1);
        xml += QStringLiteral("<field name=\"%1\" col=\"%2\" %3/>").arg(field, col, extra);
    }
    return xml + QStringLiteral("<newrec>") + condition + QStringLiteral("</newrec></zone>");
}

struct CatalogueRead {
    QTemporaryDir dir;
    CatalogueLayout layout;
    CatalogueTables tables;
    CataloguePreImport pre{layout, tables};
    PreImportRequest request;

    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        return path;
    }
    // Reads the lines (joined by line feeds) under the filter.
    PreImportOutcome read(const QString& filter, const QStringList& lines)
    {
        request.filterFileName = write(QStringLiteral("test.veskcatalogfilter"), filter.toUtf8());
        request.fileName = write(QStringLiteral("catalogue.csv"), lines.join(u'\n').toUtf8() + '\n');
        request.filterName = QStringLiteral("Test");
        return pre.Run(request);
    }
    // The failure of a read that raises, empty when it does not.
    QString failure(const QString& filter, const QStringList& lines)
    {
        try {
            read(filter, lines);
        } catch (const std::exception& e) {
            return FailureText(e);
        }
        return {};
    }
    const TInternalField* work(const char* name) const { return layout.work().find(QLatin1String(name)); }
    const TInternalField* holder(const char* name) const { return layout.shareholder().find(QLatin1String(name)); }
};

} // namespace vesk::test
