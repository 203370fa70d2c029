#pragma once
// Reading the workbooks of the export writers back for the tests: through
// the program's own readers, and through LibreOffice converting them
// headless to CSV; both compared with reference CSV files.

#include "platform/spreadsheet/WorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace wbcheck {

using Grid = QList<QStringList>;

// Rows without their trailing empty fields.
inline Grid trimmed(Grid g)
{
    for (QStringList& r : g)
        while (!r.isEmpty() && r.last().isEmpty())
            r.removeLast();
    while (!g.isEmpty() && g.last().isEmpty())
        g.removeLast();
    return g;
}

// CSV with "," and '"' (doubled inside quotes), UTF-8.
inline Grid parseCsv(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    Grid rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows << row;
    }
    return trimmed(rows);
}

inline Grid readCsvFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parseCsv(f.readAll());
}

// The first sheet as texts, through the program's readers; dates as the
// writers show them (dd/mm/yyyy).
inline Grid readBack(const vesk::spreadsheet::WorkbookReader& book)
{
    const vesk::spreadsheet::Sheet& s = book.sheet(0);
    Grid g;
    for (int r = 0; r <= s.lastRow(); ++r) {
        QStringList row;
        for (int c = 0; c <= s.lastColumn(); ++c) {
            const vesk::spreadsheet::Cell& cell = s.cell(r, c);
            row << (cell.type == vesk::spreadsheet::CellType::Date ? cell.date().toString(QStringLiteral("dd/MM/yyyy"))
                                                                   : cell.text());
        }
        g << row;
    }
    return trimmed(g);
}

// The first difference of two grids, empty when they are the same.
inline QString difference(const Grid& got, const Grid& expected)
{
    for (qsizetype r = 0; r < std::max(got.size(), expected.size()); ++r) {
        const QStringList a = r < got.size() ? got[r] : QStringList();
        const QStringList e = r < expected.size() ? expected[r] : QStringList();
        for (qsizetype c = 0; c < std::max(a.size(), e.size()); ++c) {
            const QString x = c < a.size() ? a[c] : QString();
            const QString y = c < e.size() ? e[c] : QString();
            if (x != y)
                return QStringLiteral("row %1 column %2: got [%3], expected [%4]").arg(r + 1).arg(c + 1).arg(x, y);
        }
    }
    return {};
}

// Converts the workbooks to CSV (UTF-8) with LibreOffice in one start, with
// a profile of its own; returns the CSV grids in the order of the files, or
// an empty list with `error` set.
inline QList<Grid> libreOfficeCsv(const QStringList& files, QString& error)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        error = QStringLiteral("LibreOffice (soffice) is not installed");
        return {};
    }
    QTemporaryDir profile, out;
    QStringList args{QStringLiteral("--headless"),
                     QStringLiteral("--norestore"),
                     QStringLiteral("--nologo"),
                     QStringLiteral("--nolockcheck"),
                     QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                     QStringLiteral("--convert-to"),
                     QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                     QStringLiteral("--outdir"),
                     out.path()};
    for (const QString& f : files)
        args << QFileInfo(f).absoluteFilePath();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), profile.path());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice, args);
    if (!p.waitForStarted(30000) || !p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        error = QStringLiteral("LibreOffice did not convert in time");
        return {};
    }
    QList<Grid> grids;
    for (const QString& f : files) {
        const QString csv = QDir(out.path()).filePath(QFileInfo(f).completeBaseName() + QStringLiteral(".csv"));
        if (!QFileInfo::exists(csv)) {
            error = QStringLiteral("LibreOffice made no CSV of %1: %2").arg(f, QString::fromLocal8Bit(p.readAll()));
            return {};
        }
        grids << readCsvFile(csv);
    }
    return grids;
}

} // namespace wbcheck
