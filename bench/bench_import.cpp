// The import engine on a realistic royalty statement (54 columns, cp1252,
// ";", a header found by its text, decimal commas, dates, quoted line
// breaks, malformed lines) under a filter binding 23 fields with a title
// script. Prints lines per second beside a bare read-and-split of the same
// file and beside psql's \copy of it into a table, measured in the same run,
// the peak memory of each, the processor time of the bare read and of the
// engine (what compares on a busy machine, where the clock also counts the
// waits for a processor), and whether the engine handed over the records
// the statement holds (their count, the sum of each amount column, the
// dates and the texts, worked out while the statement was written).
//
//   bench_import [records] [engine ...] [--no-psql] [--no-bare] [--utf8] [--keep DIR]
//
//   engines: stream (default), fileread (with reconcile="1"), memorymap
//   --no-psql  skip \copy (otherwise PGHOST/PGPORT, or a throwaway server
//              started as tools/lib/pg.sh starts one)
//   --no-bare  skip the bare read-and-split (to profile the engine alone)
//   --utf8     write the statement in UTF-8 instead of Windows-1252
//   --keep DIR keep the statement (and its figures) in DIR and reuse it

#include "StatementFixture.h"

#include "platform/core/Ansi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <stdexcept>

#include <sys/resource.h>

using namespace vesk;
using namespace vesk::test;

namespace {

long statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

// Starts counting the peak resident memory afresh (Linux 4.0 and later).
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The processor time this process has had, user and system.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

struct Phase {
    double seconds = 0;
    double cpu = 0; // its processor time: the figure to compare on a busy machine
    long rssBeforeKb = 0;
    long peakKb = 0;
};

template<class F> Phase measure(F&& work)
{
    Phase p;
    p.rssBeforeKb = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    const double cpu = cpuSeconds();
    work();
    p.seconds = double(t.nsecsElapsed()) / 1e9;
    p.cpu = cpuSeconds() - cpu;
    p.peakKb = statusKb("VmHWM:");
    return p;
}

QString figuresText(const StatementWritten& w)
{
    const StatementFigures& x = w.expected;
    QStringList l{QString::number(x.records),   QString::number(x.quantity),      QString::number(x.dayNumbers),
                  QString::number(x.textHash),  QString::number(w.physicalLines), QString::number(w.quotedBreaks),
                  QString::number(w.malformed), QString::number(w.bytes)};
    for (double s : x.sums)
        l << QString::number(s, 'g', 17);
    return l.join(u'\n');
}

std::optional<StatementWritten> figuresFrom(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList l = QString::fromLatin1(f.readAll()).split(u'\n');
    if (l.size() != 8 + StatementFigures::Amounts)
        return std::nullopt;
    StatementWritten w;
    w.expected.records = l[0].toLongLong();
    w.expected.quantity = l[1].toLongLong();
    w.expected.dayNumbers = l[2].toLongLong();
    w.expected.textHash = l[3].toULongLong();
    w.physicalLines = l[4].toLongLong();
    w.quotedBreaks = l[5].toLongLong();
    w.malformed = l[6].toLongLong();
    w.bytes = l[7].toLongLong();
    for (int i = 0; i < StatementFigures::Amounts; ++i)
        w.expected.sums[std::size_t(i)] = l[8 + i].toDouble();
    return w;
}

// The bare baseline: every line read, decoded and split at the delimiter.
qint64 readAndSplit(const QString& path, bool utf8)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    qint64 fields = 0;
    static char buffer[1 << 16];
    for (;;) {
        const qint64 n = f.readLine(buffer, sizeof buffer);
        if (n <= 0)
            break;
        const QByteArrayView bytes(buffer, n);
        const QString s = utf8 ? QString::fromUtf8(bytes) : fromAnsi(bytes);
        fields += s.split(u';').size();
    }
    return fields;
}

// psql and the server it talks to: the one PGHOST/PGPORT name, or one of
// our own started the way the project's scripts start theirs.
class Psql {
public:
    ~Psql()
    {
        if (!m_dir)
            return;
        QProcess::execute(QStringLiteral("bash"),
                          {QStringLiteral("-c"), QStringLiteral(". \"$1/tools/lib/pg.sh\"; pg_stop \"$2\""),
                           QStringLiteral("bash"), QStringLiteral(VESK_SOURCE_DIR),
                           m_dir->filePath(QStringLiteral("pg"))});
    }
    bool start()
    {
        m_env = QProcessEnvironment::systemEnvironment();
        if (m_env.contains(QStringLiteral("PGHOST")) || m_env.contains(QStringLiteral("PGPORT")))
            return true;
        m_dir.emplace();
        QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                 | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        QProcess p;
        p.start(QStringLiteral("bash"),
                {QStringLiteral("-c"),
                 QStringLiteral("set -e; . \"$1/tools/lib/pg.sh\"; pg_init \"$2\" bench trust; port=$(pg_free_port); "
                                "pg_start \"$2\" \"$port\" -c fsync=off -c synchronous_commit=off -c "
                                "full_page_writes=off; echo $port"),
                 QStringLiteral("bash"), QStringLiteral(VESK_SOURCE_DIR), m_dir->filePath(QStringLiteral("pg"))});
        p.waitForFinished(120000);
        const QString port = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
        if (p.exitCode() != 0 || port.isEmpty()) {
            std::fprintf(stderr, "no server: %s\n", p.readAllStandardError().constData());
            return false;
        }
        m_env.insert(QStringLiteral("PGHOST"), QStringLiteral("127.0.0.1"));
        m_env.insert(QStringLiteral("PGPORT"), port);
        m_env.insert(QStringLiteral("PGUSER"), QStringLiteral("bench"));
        m_env.insert(QStringLiteral("PGDATABASE"), QStringLiteral("postgres"));
        return true;
    }
    QString run(const QString& command)
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-qAt"), QStringLiteral("-v"),
                                         QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"), command});
        p.waitForFinished(-1);
        if (p.exitCode() != 0) // thrown, so that the server stops and its files go
            throw std::runtime_error("psql failed: " + p.readAllStandardError().toStdString());
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private:
    QProcessEnvironment m_env;
    std::optional<QTemporaryDir> m_dir;
};

QString megabytes(long kb)
{
    // a phase may end below the memory it began with: nothing was added
    return QString::number(double(std::max(kb, 0L)) / 1024.0, 'f', 0) + QStringLiteral(" MB");
}

QString differences(const StatementFigures& got, const StatementFigures& want)
{
    QStringList d;
    if (got.records != want.records)
        d << QStringLiteral("records %1, not %2").arg(got.records).arg(want.records);
    const char* names[] = {"taux", "part", "brut", "commission", "net"};
    for (int i = 0; i < StatementFigures::Amounts; ++i)
        if (got.sums[std::size_t(i)] != want.sums[std::size_t(i)])
            d << QStringLiteral("sum of %1 %2, not %3")
                     .arg(QLatin1String(names[i]))
                     .arg(got.sums[std::size_t(i)], 0, 'f', 4)
                     .arg(want.sums[std::size_t(i)], 0, 'f', 4);
    if (got.quantity != want.quantity)
        d << QStringLiteral("quantity %1, not %2").arg(got.quantity).arg(want.quantity);
    if (got.dayNumbers != want.dayNumbers)
        d << QStringLiteral("dates differ");
    if (got.datesOffMidnight)
        d << QStringLiteral("%1 dates off midnight").arg(got.datesOffMidnight);
    if (got.textHash != want.textHash)
        d << QStringLiteral("texts differ");
    return d.join(QStringLiteral(", "));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qint64 records = 1'000'000;
    QStringList engines;
    bool psql = true, utf8 = false, bareRun = true;
    QString keep;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--no-psql")
            psql = false;
        else if (a == u"--no-bare")
            bareRun = false;
        else if (a == u"--utf8")
            utf8 = true;
        else if (a == u"--keep" && i + 1 < args.size())
            keep = args[++i];
        else if (a.toLongLong() > 0)
            records = a.toLongLong();
        else if (a == u"stream" || a == u"fileread" || a == u"memorymap")
            engines << a;
        else
            qFatal("unknown argument %s", qPrintable(a));
    }
    if (engines.isEmpty())
        engines << QStringLiteral("stream");

    QTemporaryDir temp;
    const QString dir = keep.isEmpty() ? temp.path() : keep;
    QDir().mkpath(dir);
    const QString base =
        QStringLiteral("%1/statement-%2%3").arg(dir).arg(records).arg(utf8 ? QStringLiteral("-utf8") : QString());
    const QString path = base + QStringLiteral(".csv");
    std::optional<StatementWritten> written =
        keep.isEmpty() ? std::nullopt : figuresFrom(base + QStringLiteral(".figures"));
    if (!written || !QFile::exists(path)) {
        written = WriteStatement(path, records, utf8 ? StatementEncoding::Utf8 : StatementEncoding::Ansi);
        if (!keep.isEmpty()) {
            QFile f(base + QStringLiteral(".figures"));
            if (f.open(QIODevice::WriteOnly))
                f.write(figuresText(*written).toLatin1());
        }
    }
    const StatementWritten& w = *written;
    std::printf("statement: %lld records on %lld lines (%lld with quoted line breaks, %lld malformed), %.1f MB, %s\n",
                static_cast<long long>(records), static_cast<long long>(w.physicalLines),
                static_cast<long long>(w.quotedBreaks), static_cast<long long>(w.malformed), double(w.bytes) / 1e6,
                utf8 ? "UTF-8" : "cp1252");
    auto rate = [&](const Phase& p) { return double(records) / p.seconds; };

    qint64 fields = 0;
    const Phase bare = measure([&] {
        if (bareRun)
            fields = readAndSplit(path, utf8);
    });
    if (bareRun)
        std::printf("%-28s %7.2f s %9.0f lines/s   cpu %.2f s   peak RSS %s (+%s)\n", "bare read and split",
                    bare.seconds, rate(bare), bare.cpu, qPrintable(megabytes(bare.peakKb)),
                    qPrintable(megabytes(bare.peakKb - bare.rssBeforeKb)));

    double copySeconds = 0; // none when 0
    Psql server;
    if (psql && server.start())
        try {
            QStringList columns;
            for (int c = 1; c <= 54; ++c)
                columns << QStringLiteral("c%1 text").arg(c);
            server.run(QStringLiteral("drop table if exists bench_statement; create table bench_statement (%1)")
                           .arg(columns.join(u',')));
            const Phase copy = measure([&] {
                server.run(
                    QStringLiteral("\\copy bench_statement from '%1' with (format csv, delimiter ';', encoding '%2')")
                        .arg(path, utf8 ? QStringLiteral("UTF8") : QStringLiteral("WIN1252")));
            });
            const QString rows = server.run(QStringLiteral("select count(*) from bench_statement"));
            server.run(QStringLiteral("drop table bench_statement"));
            std::printf("%-28s %7.2f s %9.0f lines/s   (%s rows)\n", "psql \\copy", copy.seconds, rate(copy),
                        qPrintable(rows));
            copySeconds = copy.seconds;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }

    int failures = 0;
    for (const QString& engine : std::as_const(engines)) {
        QString engineName = engine == u"fileread" ? QStringLiteral("fileread") : engine;
        if (engine != u"memorymap" && !utf8)
            engineName += QStringLiteral(".cp1252");
        const QString extra = engine == u"fileread" ? QStringLiteral("reconcile=\"1\"") : QString();
        StatementFigures got;
        impProcessResultStatus status = prsOk;
        QStringList problems;
        const Phase p = measure([&] {
            TImporter imp;
            StatementReader reader(imp);
            status = reader.run(path, engineName, extra, [&](TImporter*, const QString& m, bool debug, int) {
                if (!debug && !m.isEmpty() && problems.size() < 5 && m.startsWith(QStringLiteral("Ligne")))
                    problems << m;
            });
            got = reader.figures;
        });
        QString name =
            QStringLiteral("engine ") + engineName + (extra.isEmpty() ? QString() : QStringLiteral(" reconcile"));
        QString ratios = QStringLiteral("%1x bare (cpu %2 s, %3x bare's)")
                             .arg(p.seconds / bare.seconds, 0, 'f', 2)
                             .arg(p.cpu, 0, 'f', 2)
                             .arg(p.cpu / bare.cpu, 0, 'f', 2);
        if (copySeconds > 0)
            ratios += QStringLiteral(", %1x psql").arg(p.seconds / copySeconds, 0, 'f', 2);
        const QString diff = differences(got, w.expected);
        std::printf("%-28s %7.2f s %9.0f lines/s   %s   peak RSS %s (+%s)   status %d   %s\n", qPrintable(name),
                    p.seconds, rate(p), qPrintable(ratios), qPrintable(megabytes(p.peakKb)),
                    qPrintable(megabytes(p.peakKb - p.rssBeforeKb)), int(status),
                    diff.isEmpty() ? "records as written" : qPrintable(QStringLiteral("DIFFERENT: ") + diff));
        if (!diff.isEmpty())
            ++failures;
    }
    std::printf("(%lld fields split by the baseline)\n", static_cast<long long>(fields));
    return failures ? 2 : 0;
}
