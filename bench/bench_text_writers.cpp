// Writes 50 000 generated works with each of the text, JSON and XML export
// writers (BOEM, MEWO, MLC DQI, REX, the ISWC request, the sound-recordings
// declaration) and, in the same run, with the CWR writer and without any
// writer (building the works alone); prints works per second of each. The
// count can be given as argument.
#include "catalogue_export/catalogexport_boem.h"
#include "catalogue_export/catalogexport_cwr.h"
#include "catalogue_export/catalogexport_irs.h"
#include "catalogue_export/catalogexport_mewo.h"
#include "catalogue_export/catalogexport_mlcdqi.h"
#include "catalogue_export/catalogexport_rex1.h"
#include "catalogue_export/catalogexport_scpp.h"
#include "shell/Prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace vesk;

namespace {

// The row belongs to the work's shlist. The returned pointer lets fillWork amend single fields
// afterwards. One share fills both the owned and the collected side of perf, mech and sync, so a
// holder whose sides differ has to be corrected by the caller.
TShareHolder* holder(TWork& w, int idad, const char* role, QChar roletype, const QString& name, bool controlled,
                     double share)
{
    TShareHolder* h = w.shlist.Add();
    h->idad = idad;
    h->role = QLatin1String(role);
    h->roletype = roletype;
    h->fullname = name;
    // Splits on single spaces: "Compositeur Numéro12" gives last name "Numéro12" and first name
    // "Compositeur". With three words the middle one is in neither, so "Zel Music GmbH" gives
    // "GmbH" and "Zel".
    h->lastname = name.section(u' ', -1);
    h->firstname = name.section(u' ', 0, 0);
    h->iscontrolled = controlled;
    h->chain = QStringLiteral("A");
    h->ext_chain = QStringLiteral("A");
    // Derived from idad so that a holder keeps the same nine-digit number in every work: idad 10
    // gives 100000010.
    h->ipicode = QString::number(100000000 + idad);
    h->idsprdperf = h->idsprdmech = 58;
    h->perfowned = h->perfcoll = share;
    h->mechowned = h->mechcoll = share;
    h->syncowned = h->synccoll = share;
    h->qpdepsacem = share / 3;
    h->SetAggTisn(QStringLiteral("{2136}"));
    h->aggtisnname = QStringLiteral("Monde");
    h->nbac = 2;
    return h;
}

// Two writers, an original publisher with a sub-publisher, one recording
// and one alternative title; one work in five has an ISWC already.
void fillWork(TWork& w, int i)
{
    // Callers pass the same TWork again for each work, and the holders, recordings and subtitles
    // below are added, not replaced, so the work has to be emptied first.
    w.Clear();
    w.idoeu = i + 1;
    w.title = QStringLiteral("Chanson numéro %1 de l'été").arg(i);
    if (i % 5 == 0)
        w.iswc = QStringLiteral("T%1").arg(9000000000LL + i);
    // Same condition as the ISWC above; the two must stay in step.
    w.alreadyregistered = i % 5 == 0;
    w.HasAgreement = true;
    w.datedepot = 40000 + i % 5000;
    w.cocv = QString::number(10000000000LL + i);
    // One work in seven carries a line break, a semicolon and double quotes inside a single value,
    // so the writers meet delimiters in their data.
    w.lyrics = i % 7 == 0 ? QStringLiteral("Premier vers;\r\nsecond \"vers\"") : QString();
    // Integer division puts twelve consecutive works on an album: 0 to 11 on "Album 0", 12 to 23
    // on "Album 1". The discs made in main use the same division.
    w.album = QStringLiteral("Album %1").arg(i / 12);
    w.interprete = i % 2 ? QStringLiteral("Interprète %1").arg(i % 97) : QString();
    w.rec_label = QStringLiteral("Zel Records");
    w.languageboem = QStringLiteral("FR");
    // The idad ranges do not overlap (10 to 309 here, 400 to 599 for the next holder, 1 and 2 for
    // the publishers), and the name uses the same remainder as the id, so an idad has one name
    // throughout. The owned shares add up to 25 + 25 + 50 + 0 = 100.
    holder(w, 10 + i % 300, "C", u'A', QStringLiteral("Compositeur Numéro%1").arg(i % 300), true, 25);
    holder(w, 400 + i % 200, "A", u'A', QStringLiteral("Parolière Numéro%1").arg(i % 200), i % 3 != 0, 25);
    TShareHolder* e = holder(w, 1, "E", u'E', QStringLiteral("Éditions Zel"), true, 50);
    e->ext_copubmanager = QStringLiteral("N|N|Y");
    TShareHolder* se = holder(w, 2, "SE", u'E', QStringLiteral("Zel Music GmbH"), i % 4 == 0, 0);
    // Owns nothing but collects: only these two fields are raised from the 0 given above, and
    // synccoll stays at 0.
    se->perfcoll = se->mechcoll = 25;
    // Must match the group given to AddGroupMember in main.
    se->idcountrygroup = 7;
    TRecording* r = w.reclist.Add();
    r->FirstAlbumTitle = QStringLiteral("Album %1").arg(i / 12);
    r->FirstAlbumLabel = QStringLiteral("Zel Records");
    // The number runs from 2600000 to 2699999, always seven digits, so work 12 gets FRZ032600012.
    // Codes repeat after 100 000 works.
    r->SetISRC(QStringLiteral("FRZ03%1").arg(2600000 + i % 100000, 7, 10, QLatin1Char('0')));
    r->idcodeoeuvre = i + 1;
    r->duree = 120 + i % 240;
    r->Title = w.title;
    r->ReleaseDate = 40000 + i % 5000;
    w.subtitles.Add()->Title = QStringLiteral("Song number %1").arg(i);
    // Sorted last, once every holder is added and its fields are final.
    w.shlist.Sort(CompareShareHolders);
}

// Answers every question Yes and keeps the messages off the screen.
class QuietPrompter final : public Prompter {
public:
    void showMessage(const QString&, MessageKind) override {}
    // The offered answers are not looked at: Yes comes back even where it is not among them.
    Answer ask(const QString&, const QList<Answer>&, MessageKind) override { return Answer::Yes; }
    void notify(const QString&, const QString&) override {}
    std::optional<QString> askText(const QString&, const QString&, const QString&, bool) override { return {}; }
};

struct Result {
    const char* name;
    double seconds;
    qint64 bytes;
    int reports;
};

// Counts the files directly in the folder; subfolders are not entered, and an empty folder gives
// 0.
qint64 bytesIn(const QString& folder)
{
    qint64 total = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
        total += f.size();
    return total;
}

// One export of `works` works through the writer, from its file name to
// its saved file(s), in a folder of its own.
Result run(const char* name, int works, const QString& base,
           const std::function<std::unique_ptr<AbstractExporter>(TReportCallback)>& make)
{
    // Names must differ between runs, otherwise bytesIn would also count the files of an earlier
    // writer.
    const QString folder = base + u'/' + QLatin1String(name);
    QDir().mkpath(folder);
    int reports = 0;
    QElapsedTimer timer;
    timer.start();
    // The callback holds a reference to reports, which is declared before the exporter and so
    // outlives it.
    auto x = make([&reports](AbstractExporter*, const TExportReport&) { ++reports; });
    x->DefineFilename(folder + QStringLiteral("/Bench"));
    x->AddFileHeaders();
    TWork w;
    // Works are built again in each pass, so a writer with two passes pays the building cost
    // twice, while "build works only" counts it once. fillWork depends on i alone, so every pass
    // sees identical works.
    for (int p = 1; p <= x->NumberOfPasses; ++p) {
        x->AddPassHeaders(p);
        for (int i = 0; i < works; ++i) {
            fillWork(w, i);
            x->AddWork(p, w);
        }
        x->AddPassFooters(p);
    }
    x->AddFileFooters();
    x->SaveFile();
    // Braced initialisers are evaluated left to right: the time is read before bytesIn scans the
    // folder, which keeps the scan out of the measure.
    return {name, timer.nsecsElapsed() / 1e9, bytesIn(folder), reports};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int works = argc > 1 ? std::atoi(argv[1]) : 50000;
    QuietPrompter prompter;
    Prompter::install(&prompter);
    QTemporaryDir dir;

    // One TWork is refilled throughout, as in run, so this time can be set against the building
    // share of each writer's time.
    QElapsedTimer timer;
    timer.start();
    {
        TWork w;
        for (int i = 0; i < works; ++i)
            fillWork(w, i);
    }
    const double buildSeconds = timer.nsecsElapsed() / 1e9;

    // Both reference tables are filled before any run starts, so their cost is in none of the
    // times.
    auto cwrRefs = std::make_shared<CwrReferenceTables>();
    for (int t : {2136, 250, 276, 724})
        cwrRefs->AddTerritory(t);
    cwrRefs->AddGroupMember(7, 2120, true);
    auto scppRefs = std::make_shared<ScppReferenceTables>();
    scppRefs->AddLabelCode(QStringLiteral("Zel Records"), QStringLiteral("LBL001"));
    for (int i = 0; i < works; ++i) {
        ScppDisc d;
        d.rec_albumref = QStringLiteral("ZEL%1").arg(i / 12);
        d.rec_albumtitle = QStringLiteral("Album %1").arg(i / 12);
        d.rec_label = QStringLiteral("Zel Records");
        d.labelscppid = QStringLiteral("LBL001");
        d.totaltime = 2400;
        d.nbtracks = 12;
        // Keyed by i + 1, the idoeu that fillWork gives to work i.
        scppRefs->AddDisc(i + 1, d);
    }

    std::vector<Result> results;
    // CWR has to stay first: the ratios printed at the end divide by results.front().
    results.push_back(run("CWR 2.2", works, dir.path(), [&](TReportCallback cb) -> std::unique_ptr<AbstractExporter> {
        CwrSettings s;
        s.registeringcompany_IPI = QStringLiteral("00123456789");
        s.registeringcompany_SenderID = QStringLiteral("Éditions Zel");
        s.Submitter_3LetterCode = QStringLiteral("ABC");
        s.Receiver_3LetterCode = QStringLiteral("052");
        // The same folder that run derives from the name "CWR 2.2"; change both together.
        s.ExportPath = dir.path() + QStringLiteral("/CWR 2.2");
        s.NewStyle = true;
        s.CWRVersion = QStringLiteral("2.2");
        return std::make_unique<CWRExporter>(cb, QStringLiteral("Bench"), s, cwrRefs,
                                             std::make_shared<ExportNameList>());
    }));
    results.push_back(run("BOEM", works, dir.path(), [](TReportCallback cb) {
        return std::make_unique<BoemExporter>(cb, QStringLiteral("Bench"));
    }));
    results.push_back(run("MEWO", works, dir.path(), [](TReportCallback cb) {
        return std::make_unique<MewoExporter>(cb, QStringLiteral("Bench"));
    }));
    results.push_back(run("MLC DQI", works, dir.path(), [](TReportCallback cb) {
        return std::make_unique<MLCDQIExporter>(cb, QStringLiteral("Bench"));
    }));
    results.push_back(run("REX", works, dir.path(), [](TReportCallback cb) {
        auto x = std::make_unique<rex1Exporter>(cb, QStringLiteral("Bench"));
        x->ProgramVersion = QStringLiteral("11.001.22k");
        return x;
    }));
    results.push_back(run("IRS", works, dir.path(), [](TReportCallback cb) {
        IrsSettings s;
        s.registeringcompany_IPI = QStringLiteral("00123456789");
        s.registeringcompany_SenderID = QStringLiteral("Éditions Zel");
        s.registeringcompany_Email = QStringLiteral("iswc@zel.example");
        s.Submitter_3LetterCode = QStringLiteral("ABC");
        s.Receiver_3LetterCode = QStringLiteral("058");
        return std::make_unique<IRSExporter>(cb, QStringLiteral("Bench"), s);
    }));
    results.push_back(run("SCPP", works, dir.path(), [&](TReportCallback cb) {
        auto x = std::make_unique<ScppExporter>(cb, QStringLiteral("Bench"), 1234, QStringLiteral("Zel & Fils"), true,
                                                scppRefs);
        x->ProgramVersion = QStringLiteral("11.001.22k");
        return x;
    }));

    std::printf("works %d\n", works);
    std::printf("%-22s %8.3f s  %10.0f works/s\n", "build works only", buildSeconds, works / buildSeconds);
    // Above 1 means slower than CWR: 3 s against 2 s prints 1.50, and CWR's own row prints 1.00.
    for (const Result& r : results)
        std::printf("%-22s %8.3f s  %10.0f works/s  %6.2f x CWR  (%lld bytes, %d reports)\n", r.name, r.seconds,
                    works / r.seconds, r.seconds / results.front().seconds, static_cast<long long>(r.bytes), r.reports);
    // The prompter is a local of main, so it is uninstalled before it goes out of scope.
    Prompter::install(nullptr);
    return 0;
}
