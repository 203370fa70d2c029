// Reads a 1,000,000-line royalty statement under a realistic filter and
// prints lines per second beside the time to merely read and split the
// same file in the same run, and the memory the process holds after each.
//
//   bench_import [lines] [engine]     engine: stream (default), memorymap, fileread

#include "importer/zelImporter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace vesk;

namespace {

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void writeStatement(const QString& path, int lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write("Societe;Periode;Code oeuvre;Titre;Interprete;Type droit;Territoire;Quantite;Montant brut;Taux;Montant net\r\n");
    QByteArray line;
    for (int i = 0; i < lines; ++i) {
        line = "SACEM;2024T1;T" + QByteArray::number(1000000 + i % 50000) + ";\"Titre n\xc2\xb0" + QByteArray::number(i % 50000)
               + "\";Interpr\xc3\xa8te " + QByteArray::number(i % 977) + ";" + (i % 3 ? "DR" : "DE") + ";"
               + (i % 5 ? "FR" : "BE") + ";" + QByteArray::number(1 + i % 40) + ";" + QByteArray::number(i % 1000) + ","
               + QByteArray::number(10 + i % 90) + ";" + "33,33" + ";" + QByteArray::number(i % 700) + ",5\r\n";
        f.write(line);
    }
}

QString filterText(const QString& engine)
{
    return QStringLiteral(
               "<filtre><filter type=\"csv\" delim=\";\" engine=\"%1\" name=\"Relevé SACEM\"/>"
               "<lookups><lookup name=\"Pays\" valuetype=\"string\"><entry key=\"FR\" value=\"250\"/><entry key=\"BE\" value=\"56\"/></lookup></lookups>"
               "<zones><zone name=\"Lignes\" level=\"droits\" col=\"1\">"
               "<field name=\"codeoeuvre\" col=\"auto\" ghregex=\"^Code oeuvre$\" keytype=\"primary\" codetype=\"internal\"/>"
               "<field name=\"titre\" col=\"auto\" ghregex=\"^Titre$\"><helper type=\"trim\" when=\"afterread\"/></field>"
               "<field name=\"interprete\" col=\"auto\" ghregex=\"^Interpr\"/>"
               "<field name=\"typedroit\" col=\"auto\" ghregex=\"^Type droit$\" acceptif=\"^D[ER]$\"/>"
               "<field name=\"territoire\" col=\"auto\" ghregex=\"^Territoire$\"><helper type=\"lookup\" lookup=\"Pays\" when=\"afterread\"/></field>"
               "<field name=\"quantite\" col=\"auto\" ghregex=\"^Quantite$\"/>"
               "<field name=\"brut\" col=\"auto\" ghregex=\"^Montant brut$\"/>"
               "<field name=\"taux\" col=\"auto\" ghregex=\"^Taux$\"/>"
               "<field name=\"net\" col=\"auto\" ghregex=\"^Montant net$\"><helper type=\"round2\" when=\"beforepost\"/></field>"
               "<newrec><condition type=\"always\"/></newrec></zone></zones></filtre>")
        .arg(engine);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? QByteArray(argv[1]).toInt() : 1'000'000;
    const QString engine = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("stream");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("statement.csv"));
    writeStatement(path, lines);
    std::printf("%d lines, %.1f MB, engine %s\n", lines, double(QFile(path).size()) / 1e6, qPrintable(engine));
    const long rssStart = residentKb();

    // Baseline: read the file line by line and split every line at the delimiter.
    QElapsedTimer t;
    t.start();
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        qint64 fields = 0;
        char buffer[64 * 1024];
        while (true) {
            const qint64 n = f.readLine(buffer, sizeof buffer);
            if (n <= 0)
                break;
            const QString s = QString::fromUtf8(buffer, n);
            fields += s.split(u';').size();
        }
        std::printf("read and split: %.2f s (%lld fields)\n", t.elapsed() / 1000.0, static_cast<long long>(fields));
    }

    // The import: every record handed over; the caller keeps only a sum.
    TImporter imp;
    TImpLevel* droits = imp.AddLevel(nullptr, QStringLiteral("droits"));
    for (const char* name : {"codeoeuvre", "titre", "interprete", "typedroit", "territoire"})
        imp.AddFieldDef(droits, QLatin1String(name), iftString, QLatin1String(name), 100);
    imp.AddFieldDef(droits, QStringLiteral("quantite"), iftInteger, QStringLiteral("quantite"), 0);
    for (const char* name : {"brut", "taux", "net"})
        imp.AddFieldDef(droits, QLatin1String(name), iftFloat, QLatin1String(name), 0);
    imp.LoadFilterFromText(filterText(engine).toUtf8(), QStringLiteral("bench"));
    imp.AddFileName(path);
    qint64 records = 0;
    double total = 0;
    t.restart();
    const impProcessResultStatus status = imp.DoImport(
        false, 0, {}, {},
        [&](TImporter*, TImpZone* z) {
            ++records;
            total += z->fFields[8]->Value.toDouble();
        },
        {}, {});
    const double seconds = t.elapsed() / 1000.0;
    std::printf("import: %.2f s, %.0f lines/s, %lld records, status %d, net total %.2f\n", seconds,
                seconds > 0 ? lines / seconds : 0.0, static_cast<long long>(records), int(status), total);
    std::printf("resident memory: %ld kB at start, %ld kB after the import\n", rssStart, residentKb());
    return status == prsOk ? 0 : 2;
}
