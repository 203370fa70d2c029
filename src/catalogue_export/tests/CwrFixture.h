/*
 * Supplies a writer with fixed input and walks it through its passes. runExport reuses a single
 * TWork and calls the given fill function before each AddWork, so the fill functions must build
 * the same work for the same index however often they are asked. Each of them clears the work,
 * adds holders, recordings and subtitles through the small helpers, and sorts the holders last.
 * The settings, the reference tables and the fixed time are separate pieces: runExport receives a
 * writer that is already constructed, so its caller brings them together.
 */
#pragma once
// Two small catalogues filled in code, as the export run would fill them,
// behind the committed reference files: a 2.1 file from chains as stored
// (receiver 058) and a 2.2 file from chains resolved for the recipient
// (receiver 052). Works are refilled before every call, as the run does.

#include "catalogue_export/catalogexport_cwr.h"

#include <QDateTime>
#include <QList>

#include <functional>

namespace cwrtest {

using namespace vesk;

// One holder row in positional form, so that a work reads as a list of braces. The order matters:
// six shares (three owned, three collected) come before tisn, aggtisn, idcountrygroup and nbac,
// and a value moved by one place can still compile as another number.
struct HolderSpec {
    HolderSpec(int idad_, const char* role_, QString fullname_, QString lastname_, QString firstname_, bool controlled_,
               QString chain_, QString ipi_, int perfSociety_, int mechSociety_, double pr_, double mr_, double sr_,
               double cpr_, double cmr_, double csr_, int tisn_ = 0, QString aggtisn_ = {}, int idcountrygroup_ = 0,
               int nbac_ = 0, QString codecg_ = {}, QString agreement_ = {}, bool unknown_ = false)
        : idad(idad_), role(role_), fullname(std::move(fullname_)), lastname(std::move(lastname_)),
          firstname(std::move(firstname_)), controlled(controlled_), chain(std::move(chain_)), ipi(std::move(ipi_)),
          perfSociety(perfSociety_), mechSociety(mechSociety_), pr(pr_), mr(mr_), sr(sr_), cpr(cpr_), cmr(cmr_),
          csr(csr_), tisn(tisn_), aggtisn(std::move(aggtisn_)), idcountrygroup(idcountrygroup_), nbac(nbac_),
          codecg(std::move(codecg_)), agreement(std::move(agreement_)), unknown(unknown_)
    {}
    int idad;
    // Not owned. The text has to live until addHolder has copied it into the holder; the rows here
    // pass string literals.
    const char* role;
    QString fullname, lastname, firstname;
    bool controlled;
    QString chain;
    QString ipi;
    int perfSociety, mechSociety;
    double pr, mr, sr;    // owned
    double cpr, cmr, csr; // collected
    int tisn;
    QString aggtisn;
    int idcountrygroup;
    int nbac;
    QString codecg, agreement;
    bool unknown;
};

inline void addHolder(TWork& w, const HolderSpec& s)
{
    // The list owns the holder and h only borrows it. The pointer stays good when more holders are
    // added or sorted, because the list moves its unique_ptrs and not the objects, but Clear ends
    // it.
    TShareHolder* h = w.shlist.Add();
    h->idad = s.idad;
    h->role = QLatin1String(s.role);
    // Reads h->role, so the role has to be assigned first. Publisher roles give 'E' and "I" gives
    // 'I'; whatever remains counts as a creator, so "AR" and "AD" become 'A', as would a mistyped
    // role.
    h->roletype = (h->role == u"E" || h->role == u"CE" || h->role == u"SE" || h->role == u"ES" || h->role == u"ADM")
                      ? u'E'
                      : (h->role == u"I" ? u'I' : u'A');
    h->fullname = s.fullname;
    h->lastname = s.lastname;
    h->firstname = s.firstname;
    h->iscontrolled = s.controlled;
    h->chain = s.chain;
    h->ipicode = s.ipi;
    h->idsprdperf = s.perfSociety;
    h->idsprdmech = s.mechSociety;
    // A row carries one owned figure per right, so the current and the ori_ share start out equal.
    h->perfowned = h->ori_perfowned = s.pr;
    h->mechowned = h->ori_mechowned = s.mr;
    h->syncowned = h->ori_syncowned = s.sr;
    h->perfcoll = s.cpr;
    h->mechcoll = s.cmr;
    h->synccoll = s.csr;
    h->tisn = s.tisn;
    // Goes through the setter because it also parses the list: "{250,276}" fills aggtisncodes with
    // 250 and 276. Assigning aggtisn alone would leave the parsed codes stale.
    h->SetAggTisn(s.aggtisn);
    h->idcountrygroup = s.idcountrygroup;
    h->nbac = s.nbac;
    h->codecg = s.codecg;
    h->cwr_agreementtype = s.agreement;
    h->isunknown = s.unknown;
    // Only ever switches the flag on, so one controlled creator is enough and later rows cannot
    // undo it. Controlled publishers do not count.
    if (s.controlled && h->roletype == u'A')
        w.AtLeastOneCreatorControlled = true;
}

inline void addRecording(TWork& w, const QString& album, const QString& label, const QString& cat, const QString& ean,
                         const QString& isrc)
{
    TRecording* r = w.reclist.Add();
    r->FirstAlbumTitle = album;
    r->FirstAlbumLabel = label;
    r->FirstReleaseCatalogNumber = cat;
    // The setters cut to 13 and 12 characters, so a longer text given here would be shortened
    // without notice.
    r->SetEAN(ean);
    r->SetISRC(isrc);
}

inline void addSubtitle(TWork& w, const QString& title)
{
    w.subtitles.Add()->Title = title;
}

inline void finish(TWork& w)
{
    // Has to follow the last addHolder. It lets the rows above be written in whatever order reads
    // best, and holders that compare equal keep the order in which they were added.
    w.shlist.Sort(CompareShareHolders);
}

// --- the territories and stored chains behind both files -------------------------

inline std::shared_ptr<CwrReferenceTables> referenceTables()
{
    auto t = std::make_shared<CwrReferenceTables>();
    t->AddTerritory(2136);
    t->AddTerritory(250);
    t->AddTerritory(276);
    t->AddTerritory(724);
    t->AddTerritory(2100, true); // an obsolete code that is also a country group
    t->AddGroupMember(2100, 724, false);
    t->AddGroupMember(2100, 2120, true);
    // Resolved chains: group 7, given out of order.
    t->AddGroupMember(7, 724, false);
    t->AddGroupMember(7, 2121, true);
    t->AddGroupMember(7, 2120, true);
    // The keys tie in with fillStoredWork: 1001, 1003 and 1004 are idoeu values there, and 501,
    // 505 and 506 are idad values of "E" holders. Work 1003 has its first chain letter stored as
    // "A " with a trailing space, while the holder rows use "A".
    t->AddChainPublisher(1001, 501, QStringLiteral("Éditions Zel"), QStringLiteral("A"));
    t->AddChainPublisher(1003, 501, QStringLiteral("Éditions Zel"), QStringLiteral("A "));
    t->AddChainPublisher(1003, 505, QStringLiteral("Zel Classique"), QStringLiteral("B"));
    t->AddChainPublisher(1004, 506, QStringLiteral("Zel Ōkami Publishing €"), QStringLiteral("A"));
    return t;
}

inline QDateTime fixedNow()
{
    // A constant in place of the clock, so that output carrying it can be compared between runs.
    return QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53));
}

// --- 2.1, chains as stored ------------------------------------------------------------

inline CwrSettings storedSettings()
{
    CwrSettings s;
    s.registeringcompany_IPI = QStringLiteral("00123456789");
    s.registeringcompany_SenderID = QStringLiteral("Éditions Zel");
    s.Submitter_3LetterCode = QStringLiteral("ABC");
    s.Receiver_3LetterCode = QStringLiteral("058");
    s.IncludeSE = true;
    s.NewStyle = false;
    s.CWRVersion = QStringLiteral("2.1");
    return s;
}

inline int storedWorkCount()
{
    // Has to match the cases of fillStoredWork: an index beyond them yields a cleared work without
    // holders.
    return 4;
}

inline void fillStoredWork(TWork& w, int i)
{
    w.Clear();
    switch (i) {
    case 0:
        w.idoeu = 1001;
        w.title = QStringLiteral("Ça va, l'été !");
        w.iswc = QStringLiteral("T1234567890");
        w.HasAgreement = true;
        w.interprete = QStringLiteral("Les Étoiles, Zoë");
        w.Comments = QStringLiteral("Déposé à la SACEM le 3/2/2026");
        // Owned shares of this work add up to 100 for each right, for performance 33.335 + 16.665
        // + 50. The collected ones do not: the publisher collects 100 beside the creators' 50,
        // which makes 150.
        addHolder(w, {101, "C", "Jean-Pierre Dupont", "Dupont", "Jean-Pierre", true, "A", "123456789", 58, 58, 33.335,
                      25, 25, 33.335, 25, 25});
        addHolder(w, {102, "A", "Zoë Müller", "Müller", "Zoë", false, "A", "", 35, -1, 16.665, 0, 25, 16.665, 0, 25});
        addHolder(w,
                  {501, "E", "Éditions Zel", "",   "", true, "A", "523456789", 58, 58, 50, 75, 50, 100, 100, 100, 0, "",
                   0,   0,   "CG-77",        "OSX"});
        addHolder(w, {601, "I", "Les Étoiles", "", "", false, "A", "", -1, -1, 0, 0, 0, 0, 0, 0});
        addSubtitle(w, QStringLiteral("Ça va bien"));
        addSubtitle(w, QStringLiteral("|||"));
        addSubtitle(w, QStringLiteral("Summer ∞ Song"));
        addRecording(w, QStringLiteral("L'été indien"), QStringLiteral("Zel Records"), QStringLiteral("ZR-001"),
                     QStringLiteral("3760123456789"), QStringLiteral("frz032600001"));
        break;
    case 1: // errors everywhere, written all the same
        w.idoeu = 1002;
        w.title = QStringLiteral("|||");
        w.HasAgreement = false;
        // With the next row the owned performance shares reach 60.07 + 40 = 100.07, while the
        // mechanical ones make exactly 100. No holder of this work is a creator.
        addHolder(w, {701, "E", "Autre Édition", "", "", false, "A", "", 58, 58, 60.07, 50, 0, 60.07, 50, 0});
        addHolder(w, {702, "SE", "", "", "", false, "A", "", -1, 35, 40, 50, 0, 40, 50, 0});
        addHolder(w, {703, "I", "Chanteur X", "", "", false, "A", "", -1, -1, 0, 0, 0, 0, 0, 0});
        addRecording(w, QString(), QString(), QString(), QString(), QStringLiteral("fr-z03-1234"));
        break;
    case 2: // a controlled sub-publisher makes it a revision
        w.idoeu = 1003;
        w.title = QStringLiteral("Nuit blanche");
        w.HasAgreement = true;
        addHolder(w, {111, "CA", "Ana Lima", "", "", true, "A", "", 58, 58, 20, 0, 0, 20, 0, 0});
        addHolder(w, {112, "AR", "Paul Arrangeur", "Arrangeur", "Paul", true, "", "", 58, 58, 5, 0, 0, 5, 0, 0});
        addHolder(w, {113, "AD", "Petit Part", "Part", "Petit", true, "A", "", 58, 58, 0.009, 0, 0, 0.009, 0, 0});
        addHolder(w, {501, "E", "Éditions Zel", "",  "", true, "A", "523456789", 58, 58, 25, 50, 50, 25, 50, 50, 0, "",
                      0,   0,   "CG-77",        "OS"});
        addHolder(w, {503, "ADM", "Zel Admin", "", "", true, "A", "", -1, -1, 0, 0, 0, 0, 0, 0});
        addHolder(w, {502, "SE", "Zel Music GmbH", "", "", true, "A", "", 35, -1, 0, 0, 0, 25, 25, 0, 276});
        // The last value of this row and of the one before is tisn. 2100 is the code that
        // referenceTables enters both as a territory and as a group with the members 724 and 2120.
        addHolder(w, {504, "ES", "Zel Iberia", "", "", true, "A", "", -1, -1, 0, 0, 0, 10, 0, 0, 2100});
        addHolder(w, {505, "E", "Zel Classique", "", "", true, "B", "", 58, 58, 0, 0, 0, 0, 0, 0});
        break;
    case 3: // already registered library music; characters the code page lacks
        w.idoeu = 1004;
        w.title = QStringLiteral("Smile ☺ Ōsaka");
        w.HasAgreement = true;
        w.alreadyregistered = true;
        w.IsMusicLibrary = true;
        w.albumrefs = QStringLiteral("ZEL-LIB-042|ZEL-LIB-043");
        w.ALabel = QStringLiteral("Zel Library ™");
        addHolder(w,
                  {121, "C", "Ōtomo Kenji", "Ōtomo", "Kenji", true, "A", "987654321", 58, 58, 50, 50, 50, 50, 50, 50});
        addHolder(w, {506, "E", "Zel Ōkami Publishing €", "", "", true, "A", "", 58, 58, 50, 50, 50, 100, 100, 100});
        addRecording(w, QStringLiteral("Música Ñ"), QStringLiteral("Zel Library ™"), QStringLiteral("cat🎵1"), QString(),
                     QStringLiteral("FRZ032600002"));
        break;
    default: break;
    }
    // Clear keeps this field, so it is set for every index. Otherwise the true of work 3 would
    // still be there when the next pass starts again at work 0.
    w.alreadyregistered = (i == 3);
    finish(w);
}

// --- 2.2, chains resolved for the recipient ------------------------------------------

inline CwrSettings resolvedSettings()
{
    CwrSettings s;
    s.registeringcompany_IPI = QStringLiteral("1234567890");
    s.registeringcompany_SenderID = QStringLiteral("Éditions Zel");
    s.Submitter_3LetterCode = QStringLiteral("ABC");
    s.Receiver_3LetterCode = QStringLiteral("052");
    s.IncludeSE = true;
    s.NewStyle = true;
    s.CWRVersion = QStringLiteral("2.2");
    return s;
}

inline int resolvedWorkCount()
{
    return 2;
}

inline void fillResolvedWork(TWork& w, int i)
{
    w.Clear();
    w.alreadyregistered = false;
    if (i == 0) {
        w.idoeu = 2001;
        w.title = QStringLiteral("Premier matin");
        w.HasAgreement = true;
        // The holders of this work state their territory in different ways: this one through
        // country group 7, holder 501 through the list "{250,276}", and the other two not at all.
        addHolder(w, {131, "C", "Luc Martin", "Martin", "Luc", true, "A", "00014107338", 58, 58, 50, 0, 0, 50, 0,
                      0,   0,   "",           7,        1});
        addHolder(w, {132, "A", "Eva Stone", "Stone", "Eva", false, "A", "", 52, 44, 0, 0, 0, 0, 0, 0});
        addHolder(w, {501, "E", "Éditions Zel", "", "", true, "A", "523456789", 58, 58, 25, 50, 50, 50, 100,
                      100, 0,   "{250,276}",    0,  1});
        addHolder(w, {505, "E", "Autre Edition", "", "", false, "A", "", -1, -1, 25, 50, 50, 25, 50, 50, 0, "", 0, 1});
        addSubtitle(w, QStringLiteral("Early morning"));
    } else {
        w.idoeu = 2002;
        w.title = QStringLiteral("Second souffle");
        w.HasAgreement = true;
        w.alreadyregistered = true;
        addHolder(w, {141, "CA", "Nora Vale", "Vale", "Nora", true, "A", "",      58, 58,
                      50,  50,   50,          50,     50,     50,   0,   "{250}", 0,  1});
        addHolder(w, {501, "E", "Éditions Zel", "", "", true, "A", "523456789", 58, 58, 50, 50, 50, 50, 50, 50, 0, "",
                      -1,  1});
        addHolder(w, {507, "SE", "Zel Sub UK", "", "", true, "A", "", 52, 44, 0, 0, 0, 25, 25, 0});
        addHolder(w, {508, "E", "Chain B Publishing", "", "", false, "B", "", -1, -1, 0, 0, 0, 0, 0, 0, 0, "", 0, 2});
        addHolder(w, {509, "E", "Old Songs Ltd", "", "", false, "B", "", -1, -1, 0, 0, 0, 0, 0, 0, 0, "", 0, 0});
    }
    finish(w);
}

// Drives a writer through the call protocol with `count` works.
inline void runExport(CWRExporter& x, int count, const std::function<void(TWork&, int)>& fill)
{
    x.DefineFilename(QString());
    x.AddFileHeaders();
    TWork w;
    // Passes count from 1, and the works come in the same order in each. With two passes and four
    // works, fill runs eight times, as 0 to 3 and again 0 to 3. SaveFile is not called here, so
    // that step stays with the caller.
    for (int p = 1; p <= x.NumberOfPasses; ++p) {
        x.AddPassHeaders(p);
        for (int i = 0; i < count; ++i) {
            fill(w, i);
            x.AddWork(p, w);
        }
        x.AddPassFooters(p);
    }
    x.AddFileFooters();
}

} // namespace cwrtest
