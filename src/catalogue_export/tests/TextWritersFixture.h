/*
 * Runs an exporter over a fixed catalogue and supplies both sides of a byte comparison. runExport
 * takes the exporter through headers, passes, footers and saving, and calls a fill function such
 * as fillCatalogue before each AddWork. One TWork is shared by the whole run, so a fill function
 * must leave nothing over from the work before. Afterwards readFile gives the written bytes and
 * referenceBytes the expected ones, while describe turns a report into a line of text that tests
 * can compare.
 */
#pragma once
// A small catalogue for the text, JSON and XML writers, and the run that
// feeds a writer the way the export runs do.

#include "FileDifference.h"

#include "catalogue_export/lib_catalogexports.h"
#include "testsupport/RecordingPrompter.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <functional>

namespace textwriters {

using namespace vesk;
using vesk::test::firstDifference;
using vesk::test::RecordingPrompter;

// Sets what every holder needs and returns the new entry, so the caller can add names, shares and
// territories. The role goes through QLatin1String, which suits its plain ASCII codes.
inline TShareHolder* addHolder(TWork& w, int idad, const char* role, QChar roletype, const QString& fullname,
                               const QString& chain = QStringLiteral("A"))
{
    TShareHolder* h = w.shlist.Add();
    h->idad = idad;
    h->role = QLatin1String(role);
    h->roletype = roletype;
    h->fullname = fullname;
    h->chain = chain;
    return h;
}

// Three works:
// 101 "Le "Vent"; du soir", registered 1999-06-15, lyrics on two lines, a
//     publisher listed before its creators, a co-publisher managing the
//     chain, a composer-author, a performer, two recordings and two
//     alternative titles (one of blanks only);
// 102 without holders nor date;
// 103 with a writer in two chains, a sub-publisher, an uncontrolled
//     publisher and an ISWC.
inline void fillCatalogue(TWork& w, int i)
{
    w.Clear();
    // the fields Clear keeps, as the run sets them for every work
    w.album.clear();
    // Work 101 sets these texts. Without the resets they would show up again in 102 and 103, which
    // do not set them.
    w.lyrics.clear();
    w.languageboem.clear();
    w.rec_label.clear();
    if (i == 0) {
        w.idoeu = 101;
        w.title = QStringLiteral("Le \"Vent\"; du soir");
        // A day count with 1899-12-30 as day 0.
        w.datedepot = 36326; // 1999-06-15
        w.cocv = QStringLiteral("12345678911");
        w.languageboem = QStringLiteral("FR");
        w.lyrics = QStringLiteral("Ligne un\r\nLigne deux");
        w.album = QStringLiteral("Album & Co");
        w.codes = QStringLiteral("ISRC:FRZ039900001");
        w.territory = QStringLiteral("Monde");
        // The "%1" shows up a writer that builds its line with chained QString::arg calls, where a
        // later call would replace it inside the data.
        w.Comments = QStringLiteral("100% %1 sûr");
        w.rec_label = QStringLiteral("Zel Records");
        // The publisher is added first and no sort follows, so creators come before publishers
        // only if the writer orders them itself. The owned mechanical shares of this work add up
        // to 50 + 25 + 12.5 + 12.5 = 100.
        TShareHolder* e = addHolder(w, 1, "E", u'E', QStringLiteral("Éditions Zel"));
        e->ipicode = QStringLiteral("00123456789");
        e->iscontrolled = true;
        e->perfowned = 25;
        e->mechowned = 50;
        e->syncowned = 50;
        e->mechcoll = 25;
        e->ext_copubmanager = QStringLiteral("N|N|N");
        e->ext_chain = QStringLiteral("A");
        e->SetAggTisn(QStringLiteral("{2136}"));
        e->aggtisnname = QStringLiteral("Monde");
        TShareHolder* c = addHolder(w, 10, "C", u'A', QStringLiteral("Dupont, Jean"));
        c->firstname = QStringLiteral("Jean");
        c->lastname = QStringLiteral("Dupont");
        c->ipicode = QStringLiteral("234567890");
        c->iscontrolled = true;
        // A value that tells rounding from cutting at two decimals: 33.34 against 33.33.
        c->perfowned = 33.339;
        c->mechowned = 25;
        // 0.29 * 100 is slightly below 29 in a double, so a writer that cuts after multiplying
        // would give 0.28.
        c->syncowned = 0.29;
        c->aff_perf = QStringLiteral("SACEM");
        c->aff_mech = QStringLiteral("SDRM");
        c->qpdepsacem = 33.33;
        // The full name has two commas, so splitting it at commas would not give back the first
        // and last name set below.
        TShareHolder* ca = addHolder(w, 11, "CA", u'A', QStringLiteral("Martin, Léa, fils"));
        ca->firstname = QStringLiteral("Léa");
        ca->lastname = QStringLiteral("Martin");
        ca->ipicode = QStringLiteral("00000000000");
        ca->perfowned = 50;
        ca->mechowned = 12.5;
        ca->syncowned = 0;
        ca->isunknown = true;
        ca->SetAggTisn(QStringLiteral("{250}"));
        ca->aggtisnname = QStringLiteral("France");
        TShareHolder* ce = addHolder(w, 2, "CE", u'E', QStringLiteral("Zel Co"));
        ce->ipicode = QStringLiteral("345678901");
        ce->iscontrolled = true;
        ce->mechowned = 12.5;
        ce->mechcoll = 12.5;
        ce->ext_copubmanager = QStringLiteral("N|N|Y");
        ce->SetAggTisn(QStringLiteral("{}"));
        ce->aggtisnname = QStringLiteral("Monde");
        // The null string replaces the default chain "A", so the performer belongs to no chain and
        // yet has a sync share.
        TShareHolder* p = addHolder(w, 20, "I", u'S', QStringLiteral("Chanteur Un"), QString());
        p->syncowned = 33.339;
        TRecording* rec = w.reclist.Add();
        rec->SetISRC(QStringLiteral("FRZ039900001"));
        rec->idcodeoeuvre = 42;
        rec->duree = 185;
        rec->Title = QStringLiteral("Le Vent & la mer");
        rec->ReleaseDate = 37057; // 2001-06-15
        rec->FirstAlbumLabel = QStringLiteral("Alpha Records");
        // The second recording has a zero duration and neither release date nor label, the bare
        // case beside the full one above.
        rec = w.reclist.Add();
        rec->SetISRC(QStringLiteral("UKZ039900002"));
        rec->idcodeoeuvre = 43;
        rec->duree = 0;
        rec->Title = QStringLiteral("Le Vent (court)");
        w.subtitles.Add()->Title = QStringLiteral("Wind of the evening");
        // Not empty, but nothing is left of it after trimming, so a check with isEmpty alone would
        // let it through.
        w.subtitles.Add()->Title = QStringLiteral("   ");
    } else if (i == 1) {
        w.idoeu = 102;
        w.title = QStringLiteral("Sans ayants droit");
    } else {
        w.idoeu = 103;
        w.title = QStringLiteral("Troisième");
        w.iswc = QStringLiteral("T0000000011");
        // Noon on day 0: not zero, yet less than one whole day, so a test for zero and a test for
        // a real date part ways here.
        w.datedepot = 0.5;
        w.interprete = QStringLiteral("Les Zels");
        TShareHolder* a = addHolder(w, 30, "A", u'A', QStringLiteral("Durand, Paul"));
        a->firstname = QStringLiteral("Paul");
        a->lastname = QStringLiteral("Durand");
        a->ipicode = QStringLiteral("456789012");
        a->iscontrolled = true;
        a->perfowned = a->mechowned = 50;
        // The same idad as above in chain B, this time without the controlled flag. A writer that
        // merges holders by idad alone would lose one of the two.
        TShareHolder* a2 = addHolder(w, 30, "A", u'A', QStringLiteral("Durand, Paul"), QStringLiteral("B"));
        a2->firstname = QStringLiteral("Paul");
        a2->lastname = QStringLiteral("Durand");
        a2->ipicode = QStringLiteral("456789012");
        a2->perfowned = a2->mechowned = 50;
        TShareHolder* e = addHolder(w, 3, "E", u'E', QStringLiteral("Autre Édition"), QStringLiteral("B"));
        e->ipicode = QStringLiteral("567890123");
        e->mechowned = 50;
        e->mechcoll = 30;
        // Owns nothing and collects 20, which with the publisher's 30 makes up the 50 that the
        // publisher owns.
        TShareHolder* se = addHolder(w, 4, "SE", u'E', QStringLiteral("Zel GmbH"), QStringLiteral("B"));
        se->ipicode = QStringLiteral("678901234");
        se->iscontrolled = true;
        se->mechcoll = 20;
        TRecording* rec = w.reclist.Add();
        rec->SetISRC(QStringLiteral("QZZ031000003"));
        rec->idcodeoeuvre = 123456789;
        rec->duree = 3725;
        rec->Title = QStringLiteral("Troisième");
        rec->ReleaseDate = 37057;
        rec->FirstAlbumLabel = QStringLiteral("Inconnu");
    }
}

// Feeds `count` works, filled by `fill`, through every pass.
inline void runExport(AbstractExporter& x, int count, const std::function<void(TWork&, int)>& fill)
{
    x.AddFileHeaders();
    TWork w;
    // Passes count from 1 and works from 0. Each pass fills every work afresh, so two passes over
    // three works call fill six times.
    for (int p = 1; p <= x.NumberOfPasses; ++p) {
        x.AddPassHeaders(p);
        for (int i = 0; i < count; ++i) {
            fill(w, i);
            x.AddWork(p, w);
        }
        x.AddPassFooters(p);
    }
    x.AddFileFooters();
    x.SaveFile();
}

// A file that cannot be opened reads as empty, so the comparison fails instead of the read. Even
// with both files missing the two sides differ, because referenceBytes puts three bytes in front.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The macro must be a plain string literal set by the build, since it is joined to "/" by the
// preprocessor's literal concatenation.
inline QString referencePath(const QString& name)
{
    return QStringLiteral(VESK_TEXTWRITERS_TEST_DATA "/") + name;
}

// The reference files hold LF line ends; the writers end every line with
// CR LF after a byte-order mark.
inline QByteArray referenceBytes(const QString& name)
{
    QByteArray text = readFile(referencePath(name));
    // Goes down to LF first so that a reference checked out with CR LF works too; replacing LF
    // alone would turn its line ends into CR CR LF.
    text.replace("\r\n", "\n");
    text.replace("\n", "\r\n");
    // The mark is added here, so a reference file must be stored without one.
    return QByteArray("\xEF\xBB\xBF") + text;
}

// Joins the fields with "|" in a fixed order and without escaping. The report type is shown as its
// number.
inline QString describe(const TExportReport& r)
{
    return QString::number(r.ReportClass) + u'|' + QString::number(int(r.ReportType)) + u'|' + QString::number(r.WorkId)
           + u'|' + r.ObjectType + u'|' + QString::number(r.ObjectId) + u'|' + r.ObjectName + u'|' + r.Message;
}

} // namespace textwriters
