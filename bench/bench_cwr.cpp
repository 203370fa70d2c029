// Writes a CWR file of 50 000 generated works (2.2, chains resolved, two
// groups) and, in the same run, merely builds the same works in memory;
// prints works per second of both. The count can be given as argument.
#include "catalogue_export/catalogexport_cwr.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace vesk;

namespace {

// Compares building the works with building them and writing them as CWR, so that the cost of the
// writer can be told apart from that of the generator. Both measurements call fillWork for the
// same indexes over two passes. The writer is then driven through its fixed sequence: file name,
// file headers, each pass with its headers, works and footers, file footers and saving. The
// settings and reference tables must be ready before the exporter is constructed.
TShareHolder* holder(TWork& w, int idad, const char* role, const QString& name, bool controlled, double share)
{
    TShareHolder* h = w.shlist.Add();
    h->idad = idad;
    h->role = QLatin1String(role);
    h->fullname = name;
    h->lastname = name.section(u' ', -1);
    h->firstname = name.section(u' ', 0, 0);
    h->iscontrolled = controlled;
    h->chain = QStringLiteral("A");
    h->ipicode = QString::number(100000000 + idad);
    h->idsprdperf = h->idsprdmech = 58;
    h->perfowned = h->perfcoll = share;
    h->mechowned = h->mechcoll = share;
    h->syncowned = h->synccoll = share;
    h->nbac = 2;
    return h;
}

// A work of two writers, an original publisher with a sub-publisher, one
// recording and one alternative title; one work in five is a revision.
void fillWork(TWork& w, int i)
{
    // Empties the work before it is refilled, as the loops in main pass the same object each time.
    w.Clear();
    w.idoeu = i + 1;
    w.title = QStringLiteral("Chanson numéro %1 de l'été").arg(i);
    w.iswc = QStringLiteral("T%1").arg(9000000000LL + i);
    w.HasAgreement = true;
    w.alreadyregistered = i % 5 == 0;
    w.interprete = QStringLiteral("Interprète %1").arg(i % 97);
    holder(w, 10 + i % 300, "C", QStringLiteral("Compositeur Numéro%1").arg(i % 300), true, 25);
    // Two works in three have a controlled second writer: the index 0 gives an uncontrolled one,
    // and 1 and 2 a controlled one.
    holder(w, 400 + i % 200, "A", QStringLiteral("Parolière Numéro%1").arg(i % 200), i % 3 != 0, 25);
    TShareHolder* e = holder(w, 1, "E", QStringLiteral("Éditions Zel"), true, 50);
    e->SetAggTisn(QStringLiteral("{250,276}"));
    TShareHolder* se = holder(w, 2, "SE", QStringLiteral("Zel Music GmbH"), i % 4 == 0, 0);
    // Made with a share of 0, the sub-publisher owns nothing and collects 25 for performing and
    // mechanical rights. Its synchronisation shares stay at 0.
    se->perfcoll = se->mechcoll = 25;
    se->idcountrygroup = 7;
    TRecording* r = w.reclist.Add();
    r->FirstAlbumTitle = QStringLiteral("Album %1").arg(i / 12);
    r->FirstAlbumLabel = QStringLiteral("Zel Records");
    r->SetISRC(QStringLiteral("FRZ03%1").arg(2600000 + i % 100000, 7, 10, QLatin1Char('0')));
    w.subtitles.Add()->Title = QStringLiteral("Song number %1").arg(i);
    // Done after the last holder is complete, so the order rests on final values.
    w.shlist.Sort(CompareShareHolders);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int works = argc > 1 ? std::atoi(argv[1]) : 50000;

    auto refs = std::make_shared<CwrReferenceTables>();
    for (int t : {2136, 250, 276, 724})
        refs->AddTerritory(t);
    // Number 7 is the country group carried by the sub-publisher of each work.
    refs->AddGroupMember(7, 2120, true);
    refs->AddGroupMember(7, 724, false);

    // Baseline: the same works, built and dropped, over both passes.
    QElapsedTimer timer;
    timer.start();
    {
        TWork w;
        // Two passes here match the two passes of the CWR writer below, so each side builds 100000
        // works for a count of 50000.
        for (int p = 1; p <= 2; ++p)
            for (int i = 0; i < works; ++i)
                fillWork(w, i);
    }
    const double buildSeconds = timer.nsecsElapsed() / 1e9;

    QTemporaryDir dir;
    CwrSettings s;
    s.registeringcompany_IPI = QStringLiteral("00123456789");
    s.registeringcompany_SenderID = QStringLiteral("Éditions Zel");
    s.Submitter_3LetterCode = QStringLiteral("ABC");
    s.Receiver_3LetterCode = QStringLiteral("052");
    s.ExportPath = dir.path();
    s.NewStyle = true;
    s.CWRVersion = QStringLiteral("2.2");
    int reports = 0;
    timer.restart();
    // The callback only counts the reports. It holds a reference to the counter, which is declared
    // before the exporter and so outlives it.
    CWRExporter x([&reports](AbstractExporter*, const TExportReport&) { ++reports; }, QStringLiteral("Bench"), s, refs,
                  std::make_shared<ExportNameList>());
    // The name passed is empty, and the folder is given through ExportPath in the settings.
    x.DefineFilename(QString());
    x.AddFileHeaders();
    TWork w;
    for (int p = 1; p <= x.NumberOfPasses; ++p) {
        x.AddPassHeaders(p);
        for (int i = 0; i < works; ++i) {
            fillWork(w, i);
            x.AddWork(p, w);
        }
        x.AddPassFooters(p);
    }
    x.AddFileFooters();
    // Saving is inside the measured time, so the figure includes the disk as well as the
    // formatting.
    x.SaveFile();
    const double writeSeconds = timer.nsecsElapsed() / 1e9;

    std::printf("works                 %d (%d lines, %lld bytes, %d reports)\n", works, x.nbrecs + 2,
                static_cast<long long>(x.Output().size()), reports);
    std::printf("build works only      %8.3f s  %10.0f works/s\n", buildSeconds, works / buildSeconds);
    // The rate counts each work once, although it was built and handed over on both passes.
    std::printf("build and write CWR   %8.3f s  %10.0f works/s\n", writeSeconds, works / writeSeconds);
    // The building is part of both times, so a ratio of 1 would mean that writing added nothing,
    // and 3 that it took twice as long as the building.
    std::printf("writing costs         %8.2f x the building alone\n", writeSeconds / buildSeconds);
    return 0;
}
