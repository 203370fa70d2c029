/*
 * Builds the works in memory, one at a time, without a database. fill clears the TWork it is
 * given, sets its plain fields, turns each H literal into a share holder through add, and sorts
 * the holders last. One TWork can therefore serve for all the works in turn, and kWorks tells a
 * caller how many there are.
 */
#pragma once
// The small catalogue behind the reference files of the shipment and
// workbook writers: three works filled in code as the export run fills
// them. The first has a composer, an arranger, an original publisher and
// its sub-publisher over two territories, and a comment of two lines; the
// second a composer-author, the publisher and a performer; the third no
// holder at all.

#include "catalogue_export/lib_catalogexports.h"

#include <QDate>

#include <functional>

namespace smallcat {

using namespace vesk;

// Counts days from 1899-12-30 as day 0, the day numbering of spreadsheets: 2024-03-15 gives 45366.
// The result is a whole number, so the time is midnight.
inline double days(QDate d)
{
    return double(QDate(1899, 12, 30).daysTo(d));
}

// An aggregate filled by position, so moving or inserting a member shifts the values of every
// braced list in fill. The texts are UTF-8 literals that add converts.
struct H {
    int idad;
    const char* role;
    QChar roletype;
    const char* fullname;
    const char* lastname;
    const char* firstname;
    bool controlled;
    const char* chain;
    const char* ipi;
    int perfSociety, mechSociety;
    // Owned shares for performance, mechanical and sync, then the collected ones in the same
    // order, in per cent.
    double pr, mr, sr, cpr, cmr, csr;
    double qdep, qdrm, qphono;
    // The idad of another holder: the sub-publisher 22 gives 21, the publisher's. The last three
    // members have defaults and may be left out of a literal.
    int idadparent = -1;
    const char* aggtisn = "{}";
    const char* aggtisnname = "";
};

// Appends one holder. The position it gets here is not final, as fill sorts the list afterwards.
inline void add(TWork& w, const H& s)
{
    TShareHolder* h = w.shlist.Add();
    h->idad = s.idad;
    h->role = QString::fromUtf8(s.role);
    h->roletype = s.roletype;
    h->fullname = QString::fromUtf8(s.fullname);
    h->lastname = QString::fromUtf8(s.lastname);
    h->firstname = QString::fromUtf8(s.firstname);
    h->iscontrolled = s.controlled;
    h->chain = QString::fromUtf8(s.chain);
    h->ipicode = QString::fromUtf8(s.ipi);
    h->idsprdperf = s.perfSociety;
    h->idsprdmech = s.mechSociety;
    h->perfowned = s.pr;
    h->mechowned = s.mr;
    h->syncowned = s.sr;
    h->perfcoll = s.cpr;
    h->mechcoll = s.cmr;
    h->synccoll = s.csr;
    h->qpdepsacem = s.qdep;
    h->qpdrmsacem = s.qdrm;
    h->qpphonosacem = s.qphono;
    h->idadparent = s.idadparent;
    h->SetAggTisn(QString::fromUtf8(s.aggtisn));
    h->aggtisnname = QString::fromUtf8(s.aggtisnname);
}

// Fills `w` with work n (0 to 2) of the catalogue.
inline void fill(TWork& w, int n)
{
    w.Clear();
    // the run sets the kept fields for every work
    w.datecrea = days(QDate(2024, 3, 15));
    // Only the first work sets an album; without this line "Étoiles" would stay on the works
    // filled after it.
    w.album.clear();
    if (n == 0) {
        w.idoeu = 101;
        w.title = QStringLiteral("Le Café des Étoiles");
        w.iswc = QStringLiteral("T0345246801");
        w.cocv = QStringLiteral("1234567");
        w.cotage = QStringLiteral("ZEL-001");
        w.interprete = QStringLiteral("Zoé Martin");
        w.film = QStringLiteral("La Nuit");
        w.album = QStringLiteral("Étoiles");
        w.isrc = QStringLiteral("FRZ032600001,FRZ032600002");
        w.territory = QStringLiteral("Monde");
        w.Comments = QStringLiteral("Première ligne\r\nseconde ligne");
        w.datedepot = days(QDate(2024, 5, 2));
        w.subtitles.Add()->Title = QStringLiteral("Star Café");
        w.subtitles.Add()->Title = QStringLiteral("Café 2");
        // Each column of the four holders adds up to 100. Owned performance is 33.3333 + 16.6667 +
        // 50 + 0, and owned mechanical 25 + 0 + 75 + 0. On the collecting side the publisher's 50
        // splits into 16.6667 and the sub-publisher's 33.3333, and its 75 into 50 and 25.
        add(w, {11,      "C", u'A', "Paul Durand", "Durand", "Paul", true,    "A",     "123456789", 58, 58,
                33.3333, 25,  0,    33.3333,       25,       0,      33.3333, 33.3333, 25});
        add(w, {12, "AR",    u'A', "Léa Roux", "Roux",  "Léa", false, "A",     "",      58,
                -1, 16.6667, 0,    0,          16.6667, 0,     0,     16.6667, 16.6667, 0});
        add(w, {21,
                "E",
                u'E',
                "Éditions Zel",
                "",
                "",
                true,
                "A",
                "00198765432",
                58,
                58,
                50,
                75,
                0,
                16.6667,
                50,
                0,
                50,
                50,
                75,
                -1,
                "{250,276}",
                "France, Allemagne"});
        // The territory list is empty although a territory name is given, so the two fields do not
        // always go together.
        add(w, {22, "SE", u'E', "Zel Music GmbH", "", "", true, "A", "", 35, 35, 0, 0, 0, 33.3333, 25, 0, 0, 0,
                0,  21,   "{}", "Allemagne"});
    } else if (n == 1) {
        w.idoeu = 102;
        w.title = QStringLiteral("Nuit blanche");
        w.interprete = QStringLiteral("Groupe Sirius");
        add(w, {13, "CA", u'A', "Anne Vidal", "Vidal", "Anne", true, "A", "00055566677", 58, 58, 50,
                50, 100,  50,   50,           100,     50,     50,   50});
        add(w, {21, "E", u'E', "Éditions Zel", "",     "", true, "A", "00198765432", 58, 58, 50, 50, 0, 50, 50, 0, 50,
                50, 50,  -1,   "{2136}",       "Monde"});
        add(w, {31, "I", u'I', "Groupe Sirius", "", "", false, "", "", -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    } else {
        w.idoeu = 103;
        w.title = QStringLiteral("Été 85");
    }
    // Must come after the last add, so that writers see the holders in the order of
    // CompareShareHolders and not in the order written above.
    w.shlist.Sort(CompareShareHolders);
}

// Has to match the branches of fill: its last branch takes every n above 1, so a higher count
// would only repeat work 103.
inline constexpr int kWorks = 3;

} // namespace smallcat
