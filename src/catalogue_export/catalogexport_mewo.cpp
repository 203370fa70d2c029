/*
 * Turns each work into one line of a semicolon-separated sheet and folds its holders into five
 * list columns. AddWork fills the plain columns first, then walks the holder list once per list
 * column; takenBy picks the holders of a pass and nameOf and the two share functions shape their
 * entries. AddFileHeaders has to run before AddWork, which sets its values by column name, and
 * DefineFilename before SaveFile, since it hands the path to the sheet.
 */
#include "catalogexport_mewo.h"

#include "catalogexport_textfiles.h"

#include <cmath>

namespace vesk {

namespace {
// The order here is the column order of the file. AddFileHeaders passes each entry twice, as the
// field name and as the printed title.
constexpr const char* kHeaders[] = {
    "MewoID",
    "TenantID",
    "RecID",
    "Library",
    "AlbumTitle",
    "AlbumID",
    "AlbumUPC",
    "AlbumEAN",
    "AlbumDisplayArtists",
    "TrackNumber",
    "TrackTitle",
    "DisplayTitle",
    "Version",
    "DisplayArtists",
    "Authors",
    "Composers",
    "Arrangers",
    "Performers",
    "FeaturingArtists",
    "Remixers",
    "Directors",
    "Ensembles",
    "Orchestras",
    "Lyricists",
    "SpecialLyricists",
    "OtherPerformers",
    "Structures",
    "Instruments",
    "Areas-Countries",
    "Usages",
    "Moods",
    "Genres",
    "Periods",
    "Styles",
    "Gestures",
    "Nuances",
    "Technics",
    "ParentalAdvisory",
    "TrackDescription",
    "TrackLyrics",
    "Rating",
    "AlbumDescription",
    "TrackReleaseDate",
    "AlbumReleaseDate",
    "ISRC",
    "ISWC",
    "PRSTunecode",
    "COCV",
    "Publishers",
    "Labels",
    "Playlists",
    "PlaybackPerformers",
    "SubArrangers",
    "Bands",
    "SubLyricists",
    "SubPublishers",
    "Status",
    "Showcase",
    "FilePath",
    "ArtworkPath",
};
// Stops the build when an entry is added or lost, since the sheet has a fixed width.
static_assert(std::size(kHeaders) == 60);

// The columns of the five passes over the holders.
constexpr const char* kPassColumns[] = {"authors", "composers", "arrangers", "performers", "publishers"};

// A CA holder matches passes 1 and 2 and so is listed both as author and as composer. Roles are
// compared exactly, and a holder whose role matches no pass appears in no list column.
bool takenBy(int pass, const QString& role)
{
    switch (pass) {
    case 1: return role == u"A" || role == u"CA";
    case 2: return role == u"C" || role == u"CA";
    case 3: return role == u"AR";
    case 4: return role == u"I";
    default: return role == u"E" || role == u"CE";
    }
}

QString nameOf(const TShareHolder& h)
{
    QString name = h.fullname;
    const qsizetype comma = name.indexOf(u',');
    // Commas separate the entries of a list column, so the one in a name gives way to a space:
    // "A,B" becomes "A B".
    if (comma >= 0)
        name[comma] = u' ';
    return name;
}
} // namespace

QString MewoCutShare(double share)
{
    // The share times 100 is cut toward zero; a hair is added first so that
    // a share held as 0.28999999... (for 0.29) is not cut a cent below.
    const double cents = share * 100;
    // 12.345 becomes 1234.5, is cut to 1234 and gives "12.34". For a negative share the hair is
    // subtracted, so that it too points away from zero.
    const double cut = std::trunc(cents + (cents < 0 ? -1e-7 : 1e-7));
    return QString::number(cut / 100, 'f', 2);
}

QString MewoRoundedShare(double share)
{
    // Half away from zero on the decimal value, as a "0.00" pattern does.
    const double cents = share * 100;
    // 12.345 gives "12.35" here, where the cut gives "12.34". The hair matters for 1.005, whose
    // product with 100 is held just under 100.5 and would otherwise round down to "1.00".
    const double r = std::round(cents + (cents < 0 ? -1e-7 : 1e-7));
    return QString::number(r / 100, 'f', 2);
}

MewoExporter::MewoExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName)
    : AbstractExporter(std::move(AReportCallBack), AThirdPartyName)
{
    ExportFormat = QStringLiteral("MEWO");
    // The list columns are joined with commas, so the fields need another delimiter.
    Exp.FDelimiter = u';';
    Exp.FWantExcel = false;
}

QString MewoExporter::ExportType() const
{
    return QStringLiteral("MEWO");
}

bool MewoExporter::DefineFilename(const QString& AFilename)
{
    // The base call comes first, because the lines below work on FFilename and not on AFilename.
    AbstractExporter::DefineFilename(AFilename);
    if (!FFilename.toLower().contains(u".csv"))
        FFilename += QStringLiteral(".csv");
    // The sheet has its path before the question is asked, so a False result undoes nothing and
    // the caller has to stop the export.
    Exp.FFileName = FFilename;
    return ConfirmOverwrite(FFilename);
}

void MewoExporter::AddFileHeaders()
{
    for (const char* header : kHeaders)
        Exp.AddString(QLatin1String(header), QLatin1String(header));
    Exp.WriteHeader();
}

void MewoExporter::AddWork(int PassNumber, TWork& AWork)
{
    AbstractExporter::AddWork(PassNumber, AWork);
    Exp.NewLine();
    Exp.SetValue(QStringLiteral("recid"), QString::number(AWork.idoeu));
    Exp.SetValue(QStringLiteral("albumtitle"), AWork.album);
    Exp.SetValue(QStringLiteral("tracktitle"), AWork.title);
    Exp.SetValue(QStringLiteral("displaytitle"), AWork.title);
    Exp.SetValue(QStringLiteral("iswc"), AWork.iswc);
    Exp.SetValue(QStringLiteral("cocv"), AWork.cocv);
    Exp.SetValue(QStringLiteral("tracklyrics"), AWork.lyrics);
    // A work without holders keeps its line, with the plain columns filled and the list columns
    // left unset.
    if (AWork.shlist.Count() == 0)
        return;
    // The pass number picks both the roles in takenBy and the column at pass - 1 in kPassColumns,
    // so the two must stay in the same order.
    for (int pass = 1; pass <= 5; ++pass) {
        QString list;
        QString names;
        for (const auto& hp : AWork.shlist) {
            const TShareHolder& h = *hp;
            if (!takenBy(pass, h.role))
                continue;
            const QString name = nameOf(h);
            QString entry = name;
            // The chain is put in only when there is one, as in
            // "NAME[ch:1][pe:25.00][me:25.00][ps:25.00]".
            if (!h.chain.isEmpty())
                entry += QStringLiteral("[ch:") + h.chain + u']';
            // Performers carry the sync share only, rounded instead of cut. Their bare names are
            // gathered alongside for the two display artist columns.
            if (pass == 4) {
                if (!names.isEmpty())
                    names += u',';
                names += name;
                entry += QStringLiteral("[ps:") + MewoRoundedShare(h.syncowned) + u']';
            } else {
                // A CA holder is written in two columns, so each takes half: a share of 25 is
                // listed as 12.50 under authors and 12.50 under composers.
                const double factor = h.role == u"CA" ? 0.5 : 1.0;
                entry += QStringLiteral("[pe:") + MewoCutShare(h.perfowned * factor) + u']';
                entry += QStringLiteral("[me:") + MewoCutShare(h.mechowned * factor) + u']';
                entry += QStringLiteral("[ps:") + MewoCutShare(h.syncowned * factor) + u']';
            }
            if (!list.isEmpty())
                list += u',';
            list += entry;
        }
        if (list.isEmpty())
            continue;
        Exp.SetValue(QLatin1String(kPassColumns[pass - 1]), list);
        if (pass == 4) {
            Exp.SetValue(QStringLiteral("displayartists"), names);
            Exp.SetValue(QStringLiteral("albumdisplayartists"), names);
        }
    }
}

void MewoExporter::SaveFile()
{
    Exp.SaveFile();
}

} // namespace vesk
