/*
 * Spreads each work over four tab-separated files that are tied together by the work number.
 * AddWork writes the alternative titles, writers and publishers while it walks the subtitles and
 * the holders, and gathers the joined writer names and the controlled share on the way; the work's
 * own line comes last because it needs both. The members of Exp are addressed through FileIndex.
 * DefineFilename sets the paths that SaveFile needs, and AddFileHeaders declares the columns that
 * AddWork fills by name.
 */
#include "catalogexport_mlcdqi.h"

#include "shell/Ravav32.h"

namespace vesk {

namespace {
// Must stay in the order of FileIndex, because DefineFilename pairs these names with the members
// of Exp by position.
constexpr const char* kNameParts[] = {"WORKS", "ALT_TITLES", "WRITERS", "PUBLISHERS"};
} // namespace

MLCDQIExporter::MLCDQIExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName)
    : AbstractExporter(std::move(AReportCallBack), AThirdPartyName)
{
    ExportFormat = QStringLiteral("MLCDQI");
    // The four files share one format, so a setting added here applies to each of them.
    for (TZelExporter& e : Exp) {
        e.FDelimiter = u'\t';
        e.FWantExcel = false;
    }
}

QString MLCDQIExporter::ExportType() const
{
    return QStringLiteral("MLCDQI");
}

bool MLCDQIExporter::DefineFilename(const QString& AFilename)
{
    AbstractExporter::DefineFilename(AFilename);
    // The clock is read once, ahead of the loop, so the four names carry the same stamp even if
    // the second changes meanwhile.
    FileNamePrefix = Now().toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss_"));
    // Only the folder of the given name is used; its base name does not appear in the four files.
    const QString folder = WithTrailingSeparator(FolderOfPath(AFilename));
    for (int i = 0; i < 4; ++i)
        Exp[std::size_t(i)].FFileName = folder + FileNamePrefix + QLatin1String(kNameParts[i]) + QStringLiteral(".tsv");
    return true;
}

void MLCDQIExporter::AddFileHeaders()
{
    // The first text is the field name that SetValue uses in AddWork, the second the title printed
    // in the header line. Renaming a field means changing both places.
    TZelExporter& works = Exp[Works];
    works.AddString(QStringLiteral("workid"), QStringLiteral("WORK_ID"));
    works.AddString(QStringLiteral("mlctunecodes"), QStringLiteral("MLC_TUNECODES"));
    works.AddString(QStringLiteral("iswc"), QStringLiteral("ISWCS"));
    works.AddFloat(QStringLiteral("collectionshare"), QStringLiteral("COLLECTION_SHARE"));
    works.AddString(QStringLiteral("title"), QStringLiteral("PRIMARY_TITLE"));
    works.AddString(QStringLiteral("writers"), QStringLiteral("WRITER_NAMES"));
    works.AddString(QStringLiteral("priority"), QStringLiteral("PRIORITY_INDICATOR"));

    TZelExporter& alt = Exp[AltTitles];
    alt.AddString(QStringLiteral("workid"), QStringLiteral("WORK_ID"));
    alt.AddString(QStringLiteral("subtitle"), QStringLiteral("ALTERNATIVE_TITLE"));

    TZelExporter& writers = Exp[Writers];
    writers.AddString(QStringLiteral("workid"), QStringLiteral("WORK_ID"));
    writers.AddString(QStringLiteral("firstname"), QStringLiteral("WRITER_GIVEN_NAME"));
    writers.AddString(QStringLiteral("lastname"), QStringLiteral("WRITER_FAMILY_NAME"));
    writers.AddString(QStringLiteral("ipi"), QStringLiteral("IPI_NAME_NUMBER"));

    TZelExporter& pubs = Exp[Publishers];
    pubs.AddString(QStringLiteral("workid"), QStringLiteral("WORK_ID"));
    pubs.AddString(QStringLiteral("name"), QStringLiteral("PUBLISHER_NAME"));
    pubs.AddString(QStringLiteral("ipi"), QStringLiteral("IPI_NAME_NUMBER"));
    pubs.AddFloat(QStringLiteral("share"), QStringLiteral("COLLECTION_SHARE"));
    pubs.AddString(QStringLiteral("mlctoppubnumber"), QStringLiteral("MLC_TOP_PUBLISHER_NUMBER"));

    // Headers are written once the columns of all four files are declared, so a file that receives
    // no lines still has its header.
    for (TZelExporter& e : Exp)
        e.WriteHeader();
}

void MLCDQIExporter::AddWork(int PassNumber, TWork& AWork)
{
    AbstractExporter::AddWork(PassNumber, AWork);
    const QString workid = QString::number(AWork.idoeu);
    QString writerNames;
    double collected = 0;

    for (const auto& st : AWork.subtitles) {
        const QString title = st->Title.trimmed();
        // A title that is empty or holds only blanks gives no line; the others are written
        // trimmed.
        if (title.isEmpty())
            continue;
        Exp[AltTitles].NewLine();
        Exp[AltTitles].SetValue(QStringLiteral("workid"), workid);
        Exp[AltTitles].SetValue(QStringLiteral("subtitle"), title);
    }

    if (AWork.shlist.Count() > 0) {
        // each writer once, however many chains or roles list it
        QList<int> listed;
        for (const auto& h : AWork.shlist) {
            // The first holder with a given idad wins: its names and IPI are the ones written, and
            // later entries with the same idad are passed over.
            if (h->roletype != u'A' || listed.contains(h->idad))
                continue;
            listed.append(h->idad);
            TZelExporter& e = Exp[Writers];
            e.NewLine();
            e.SetValue(QStringLiteral("workid"), workid);
            e.SetValue(QStringLiteral("ipi"), h->ipicode);
            e.SetValue(QStringLiteral("firstname"), h->firstname);
            e.SetValue(QStringLiteral("lastname"), h->lastname);
            // Only last names are joined, in the same order as the writer lines.
            AppendSep(writerNames, QStringLiteral(";"), h->lastname);
        }
        // Publishers are not merged as the writers are. One that stands in two chains gets two
        // lines, each with its own share.
        for (const auto& h : AWork.shlist) {
            if (h->role != u"E" && h->role != u"CE")
                continue;
            TZelExporter& e = Exp[Publishers];
            e.NewLine();
            e.SetValue(QStringLiteral("workid"), workid);
            e.SetValue(QStringLiteral("name"), h->fullname);
            e.SetValue(QStringLiteral("ipi"), h->ipicode);
            e.SetValue(QStringLiteral("share"), h->mechcoll);
            // Each publisher line shows its share, but only controlled ones count toward the
            // work's total: 50 controlled beside 50 not controlled gives a collection share of 50.
            if (h->iscontrolled)
                collected += h->mechcoll;
        }
    }

    TZelExporter& works = Exp[Works];
    // A work without holders still gets this line, with no writer names and a share of 0.
    works.NewLine();
    works.SetValue(QStringLiteral("workid"), workid);
    works.SetValue(QStringLiteral("iswc"), AWork.iswc);
    works.SetValue(QStringLiteral("collectionshare"), collected);
    works.SetValue(QStringLiteral("title"), AWork.title);
    works.SetValue(QStringLiteral("writers"), writerNames);
}

void MLCDQIExporter::SaveFile()
{
    for (TZelExporter& e : Exp)
        e.SaveFile();
}

} // namespace vesk
