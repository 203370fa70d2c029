// Runs the catalogue-export writers over 50 000 generated works in memory
// (the Chrono and template workbooks, the catalogue shipment, the four TSUL
// layouts) and, in the same run, the CWR writer and the mere building of
// the works; prints works per second of each, the saving of the file
// included. The count can be given as argument.
#include "catalogue_export/catalogexport_catalogshipment.h"
#include "catalogue_export/catalogexport_chrono.h"
#include "catalogue_export/catalogexport_cwr.h"
#include "catalogue_export/catalogexport_generic.h"
#include "catalogue_export/catalogexport_tsul.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace vesk;

namespace {

// Builds works one at a time from their index and feeds them to each writer through the common
// AbstractExporter interface. The run function drives the order of calls that the writers share:
// file name, file headers, then headers, works and footers for each pass, and at last the file
// footers and the saving. A single TWork is refilled for each call, so the memory used by the
// generator does not grow with the count. The time of building the works is part of each writer's
// figure, and the first line printed shows that cost alone, for one pass.
TShareHolder* holder(TWork& w, int idad, const char* role, QChar roletype, const QString& name, bool controlled,
                     double share)
{
    TShareHolder* h = w.shlist.Add();
    h->idad = idad;
    h->idadparent = -1;
    h->role = QLatin1String(role);
    h->roletype = roletype;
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
    h->qpdepsacem = h->qpdrmsacem = h->qpphonosacem = share;
    h->SetAggTisn(QStringLiteral("{}"));
    h->nbac = 2;
    return h;
}

// Two writers, an original publisher with a sub-publisher, a recording, an
// alternative title; one work in five is a revision.
void fillWork(TWork& w, int i)
{
    // The caller reuses one TWork for the whole loop, so the holders, recordings and subtitles
    // added below would pile up from work to work without this.
    w.Clear();
    w.idoeu = i + 1;
    w.title = QStringLiteral("Chanson numéro %1 de l'été").arg(i);
    // The LL suffix makes the sum 64-bit, as nine thousand million does not fit in an int. Index 5
    // gives T9000000005.
    w.iswc = QStringLiteral("T%1").arg(9000000000LL + i);
    w.cocv = QString::number(1000000 + i);
    w.cotage = QStringLiteral("ZEL-%1").arg(i);
    w.HasAgreement = true;
    w.alreadyregistered = i % 5 == 0;
    w.interprete = QStringLiteral("Interprète %1").arg(i % 97);
    w.datecrea = 45000 + i % 700;
    w.datedepot = 45100 + i % 700;
    w.Comments = i % 10 == 0 ? QStringLiteral("Déposée en ligne") : QString();
    // The number ranges of the holders do not meet: 10 to 309 here, 400 to 599 for the next
    // writer, and 1 and 2 for the two publishers. The same writers come back across works, so
    // index 300 uses number 10 again, as index 0 did.
    holder(w, 10 + i % 300, "C", u'A', QStringLiteral("Compositeur Numéro%1").arg(i % 300), true, 25);
    holder(w, 400 + i % 200, "A", u'A', QStringLiteral("Parolière Numéro%1").arg(i % 200), i % 3 != 0, 25);
    TShareHolder* e = holder(w, 1, "E", u'E', QStringLiteral("Éditions Zel"), true, 50);
    // Replaces the empty list that holder has set. The names on the next line belong to the same
    // two codes, 250 and 276.
    e->SetAggTisn(QStringLiteral("{250,276}"));
    e->aggtisnname = QStringLiteral("France, Allemagne");
    TShareHolder* se = holder(w, 2, "SE", u'E', QStringLiteral("Zel Music GmbH"), i % 4 == 0, 0);
    // The holder was made with a share of 0, so it owns nothing and only its collected performing
    // and mechanical shares are raised to 25.
    se->perfcoll = se->mechcoll = 25;
    se->idcountrygroup = 7;
    // Points to the 'E' holder above, whose idad is 1. The other holders keep the -1 given by
    // holder.
    se->idadparent = 1;
    TRecording* r = w.reclist.Add();
    r->FirstAlbumTitle = QStringLiteral("Album %1").arg(i / 12);
    r->FirstAlbumLabel = QStringLiteral("Zel Records");
    // The number part runs from 2600000 to 2699999, which is always seven digits, so with FRZ03
    // the code has the twelve characters of an ISRC. Codes repeat after 100000 works.
    r->SetISRC(QStringLiteral("FRZ03%1").arg(2600000 + i % 100000, 7, 10, QLatin1Char('0')));
    w.subtitles.Add()->Title = QStringLiteral("Song number %1").arg(i);
    // Sorting comes last, once the shares, parent and country group of each holder are set, so the
    // comparison sees their final values.
    w.shlist.Sort(CompareShareHolders);
}

// Runs one writer over the works and saves its file; seconds taken.
double run(AbstractExporter& x, int works, const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    // Each writer is given the same base name. This does not disturb the sizes printed, as main
    // reads the size of one file before it starts the next writer.
    x.DefineFilename(folder + QStringLiteral("/bench"));
    x.AddFileHeaders();
    TWork w;
    // Passes count from 1. The works are built again on each pass, so a writer with two passes
    // over 50000 works pays for 100000 builds.
    for (int p = 1; p <= x.NumberOfPasses; ++p) {
        x.AddPassHeaders(p);
        for (int i = 0; i < works; ++i) {
            fillWork(w, i);
            x.AddWork(p, w);
        }
        x.AddPassFooters(p);
    }
    x.AddFileFooters();
    x.SaveFile();
    return timer.nsecsElapsed() / 1e9;
}

// The size is read from the disk, so this has to follow SaveFile. Qt gives 0 for a file that does
// not exist.
void print(const char* name, int works, double seconds, const QString& file)
{
    std::printf("%-28s %8.3f s  %10.0f works/s  %10lld bytes\n", name, seconds, works / seconds,
                static_cast<long long>(QFileInfo(file).size()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int works = argc > 1 ? std::atoi(argv[1]) : 50000;
    // Lives until main returns, then removes the folder with all the files written in it.
    QTemporaryDir dir;

    QElapsedTimer timer;
    timer.start();
    {
        TWork w;
        for (int i = 0; i < works; ++i)
            fillWork(w, i);
    }
    const double buildSeconds = timer.nsecsElapsed() / 1e9;
    std::printf("works                        %d\n", works);
    std::printf("%-28s %8.3f s  %10.0f works/s\n", "build works only", buildSeconds, works / buildSeconds);

    {
        auto refs = std::make_shared<CwrReferenceTables>();
        for (int t : {2136, 250, 276, 724})
            refs->AddTerritory(t);
        // Group 7 is the country group that fillWork sets on the sub-publisher, so its members
        // must be known before the first work is written.
        refs->AddGroupMember(7, 2120, true);
        refs->AddGroupMember(7, 724, false);
        CwrSettings s;
        s.registeringcompany_IPI = QStringLiteral("00123456789");
        s.registeringcompany_SenderID = QStringLiteral("Éditions Zel");
        s.Submitter_3LetterCode = QStringLiteral("ABC");
        s.Receiver_3LetterCode = QStringLiteral("052");
        s.ExportPath = dir.path();
        s.NewStyle = true;
        s.CWRVersion = QStringLiteral("2.2");
        CWRExporter x({}, QStringLiteral("Bench"), s, refs, std::make_shared<ExportNameList>());
        // both passes see every work, as in a run; works per second count each once
        const double seconds = run(x, works, dir.path());
        print("CWR 2.2 (two passes)", works, seconds, x.FFilename);
    }
    {
        ChronoExporter x({}, QStringLiteral("Bench"));
        const double seconds = run(x, works, dir.path());
        print("Chrono", works, seconds, x.FFilename);
    }
    {
        const QString tpl = dir.filePath(QStringLiteral("all.ecg"));
        QFile f(tpl);
        if (f.open(QIODevice::WriteOnly)) {
            f.write("title:Titre\nsubtitle:Sous-titre\niswc:ISWC\ncocv:CoCv\ncotage:Cotage\ninterprete:Interprete\n"
                    "film:Film\nnotes:Notes\nidoeu:Oeuvre\n");
            // Nine plain columns stand above. The loops add 2 kinds x 2 positions x 14 fields = 56
            // more, which makes the 65 columns of the printed label. A line looks like
            // writer1_name:name.
            for (const char* kind : {"writer", "publisher"})
                for (int n = 1; n <= 2; ++n)
                    for (const char* s :
                         {"name", "ipi", "controlled", "role", "depsacem", "drmsacem", "phonosacem", "perfowned",
                          "perfcoll", "mechowned", "mechcoll", "syncowned", "synccoll", "chain"})
                        f.write(QByteArray(kind) + QByteArray::number(n) + '_' + s + ':' + s + '\n');
            // Closing flushes the template to disk before the exporter is given its path.
            f.close();
        }
        GenericExporter x({}, QStringLiteral("Bench"), tpl);
        const double seconds = run(x, works, dir.path());
        print("Generic template (65 cols)", works, seconds, x.FFilename);
    }
    {
        CatalogShipmentExporter x({}, QStringLiteral("Bench"), QStringLiteral("Éditions Zel"), 2);
        // Names the number 58 that holder puts in idsprdperf and idsprdmech, the only one used by
        // the generated works.
        x.sprd = {{58, QStringLiteral("SACEM")}};
        const double seconds = run(x, works, dir.path());
        print("Catalogue shipment v2", works, seconds, x.FFilename);
    }
    for (int layout = 1; layout <= 4; ++layout) {
        TSULExporter x({}, QStringLiteral("Bench"), layout);
        const double seconds = run(x, works, dir.path());
        // The ending is only part of the printed label. The path of the file itself comes from
        // x.FFilename.
        const QByteArray name = "TSUL-" + QByteArray::number(layout) + (layout == 3 ? " (.xlsx)" : " (.xls)");
        print(name.constData(), works, seconds, x.FFilename);
    }
    return 0;
}
