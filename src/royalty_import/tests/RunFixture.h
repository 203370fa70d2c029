#pragma once
// A fresh database with a payer, and a royalty run on its connection set
// up with the shipped SACEM filters and the statements of tests/data.

#include "StatementWriter.h"

#include "royalty_import/RoyaltyRun.h"
#include "testsupport/TestDatabase.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace vesk::test {

inline QString FilterFile(const char* name)
{
    return QStringLiteral(VESK_FILTERS_DIR "/") + QLatin1String(name);
}
inline QString DataFile(const char* name)
{
    return QStringLiteral(VESK_ROYALTY_DATA "/") + QLatin1String(name);
}

inline const QString CsvFilter = QStringLiteral("sacem-trimestriel.veskrightsfilter");
inline const QString FixedFilter = QStringLiteral("sacem-trimestriel-fixe.veskrightsfilter");

struct RunFixture : ConnectedDatabase {
    QTemporaryDir dir;
    int idthirdparty = 0;
    royalty::RoyaltyRun run{*c};
    QStringList statuses, logs;

    RunFixture()
    {
        idthirdparty =
            scalar(QStringLiteral("INSERT INTO thirdparty (nom, pcttokeep, variante) "
                                  "VALUES ('SACEM', 100, 'sacem-trimestriel.veskrightsfilter') RETURNING idthirdparty"))
                .toInt();
        run.options.idthirdparty = idthirdparty;
        run.options.providerName = QStringLiteral("SACEM");
        useFilter(CsvFilter, QStringLiteral("SACEM - relevé trimestriel (CSV)"));
        run.events.status = [this](const QString& s) { statuses << s; };
        run.events.log = [this](const QString& s) { logs << s; };
    }
    void useFilter(const QString& file, const QString& name)
    {
        run.options.filterFile = QStringLiteral(VESK_FILTERS_DIR "/") + file;
        run.options.filterName = name;
    }
    void addFile(const QString& path)
    {
        royalty::ImportFile f;
        f.idfile = run.nextFileId();
        f.Filename = path;
        run.files.push_back(f);
    }
    // A statement of the given lines in the CSV layout; its total in cents.
    qint64 statement(const QString& name, const QList<StatementLine>& lines)
    {
        return WriteStatement(dir.filePath(name), lines.size(), [&](qint64 i) { return lines[int(i)]; });
    }
    // A filter of our own, written beside the statements.
    QString filter(const QString& name, const QString& xml)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(xml.toUtf8());
        return path;
    }
    int count(const QString& sql) { return scalar(sql).toInt(); }
    void exec(const QString& sql) { c->exec(sql); }
};

} // namespace vesk::test
