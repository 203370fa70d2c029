/*
 * Holds what the catalogue writers share: the table of report texts, helpers for the work model
 * (territory lists, order of holders, role codes) and the base class of the writers. The base
 * proposes a file name from ExportType(), remembers the work being written and attaches it to
 * every report sent to the callback. Its footer and pass hooks do nothing and TakesWork() accepts
 * every work, so a writer overrides only what it needs.
 */
#include "lib_catalogexports.h"

#include <QHash>

namespace vesk {

VESK_RESOURCESTRING(lib_catalogexports, Err_MustSeparateNames,
                    "Hmmm, on dirait que vous n'avez pas séparé les noms et prénoms des AD (dans l'atelier)");
// Kept for the key table; shown by no window yet.
namespace lib_catalogexports {
VESK_RESOURCESTRING(lib_catalogexports, Ask_FileAlreadyExistsOverwrite, "Le fichier %s existe déjà, l'écraser ?");
} // namespace lib_catalogexports

namespace {
// Lives from first use to exit; class 101 belongs to the program itself.
QHash<int, QString>& registry()
{
    // A local static is built on first call, so a class registered during the start-up of another
    // source file still finds a constructed table.
    static QHash<int, QString> map{{101, Err_MustSeparateNames.text()}};
    return map;
}
} // namespace

// The first text registered for a class stays; later calls with the same number change nothing.
// Class 101 is in the table from the start and so cannot be replaced.
void RegisterReportClass(int classId, const QString& text)
{
    QHash<int, QString>& map = registry();
    if (!map.contains(classId))
        map.insert(classId, text);
}

QString ReportClassMessage(int classId)
{
    const QHash<int, QString>& map = registry();
    const auto it = map.constFind(classId);
    if (it == map.constEnd())
        return QStringLiteral("Unknown ReportClassMessage ") + QString::number(classId);
    return *it;
}

// --- work model -----------------------------------------------------------------

TerritoryCodes ParseTerritoryList(const QString& aggtisn)
{
    TerritoryCodes out;
    const QStringView list = QStringView(aggtisn).trimmed();
    if (list.isEmpty() || list == u"{}")
        return out;
    // Without a comma the braces are optional: "{250}" and "250" both give 250. A single entry
    // that is not a number gives the code 0, whereas in a longer list it makes the whole list
    // invalid.
    if (!list.contains(u',')) {
        QString inner = list.toString();
        inner.remove(u'{').remove(u'}');
        bool ok = false;
        const int code = inner.trimmed().toInt(&ok);
        out.codes.append(ok ? code : 0);
        return out;
    }
    // With several codes both braces are required, so "1,2" is invalid and "{1,2}" is read.
    if (!list.startsWith(u'{') || !list.endsWith(u'}')) {
        out.valid = false;
        return out;
    }
    for (const QStringView part : list.mid(1, list.size() - 2).split(u',')) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        // An empty part fails as well, as in "{1,,2}". The codes read so far are dropped so that
        // an invalid list never carries half its content.
        if (!ok) {
            out.codes.clear();
            out.valid = false;
            return out;
        }
        out.codes.append(code);
    }
    return out;
}

// Copies field by field into a new holder that the caller owns. A field added to the struct must
// be added here too, or clones will hold its default value.
std::unique_ptr<TShareHolder> TShareHolder::Clone() const
{
    auto c = std::make_unique<TShareHolder>();
    c->idad = idad;
    c->fullname = fullname;
    c->lastname = lastname;
    c->firstname = firstname;
    c->ipicode = ipicode;
    c->iscontrolled = iscontrolled;
    c->chain = chain;
    c->role = role;
    c->roletype = roletype;
    c->tisn = tisn;
    c->perfowned = perfowned;
    c->mechowned = mechowned;
    c->syncowned = syncowned;
    c->perfcoll = perfcoll;
    c->mechcoll = mechcoll;
    c->synccoll = synccoll;
    c->qpdepsacem = qpdepsacem;
    c->qpdrmsacem = qpdrmsacem;
    c->qpphonosacem = qpphonosacem;
    c->qpspecialsplit = qpspecialsplit;
    c->idsprdperf = idsprdperf;
    c->idsprdmech = idsprdmech;
    c->codecg = codecg;
    c->isunknown = isunknown;
    c->cwr_agreementtype = cwr_agreementtype;
    c->aff_perf = aff_perf;
    c->aff_mech = aff_mech;
    c->codes = codes;
    return c;
}

void TRecording::Clear()
{
    FirstAlbumTitle.clear();
    FirstAlbumLabel.clear();
    FirstReleaseCatalogNumber.clear();
    EAN.clear();
    ISRC.clear();
}

void TWork::Clear()
{
    idoeu = -1;
    title.clear();
    Comments.clear();
    territory.clear();
    iswc.clear();
    isrc.clear();
    cocv.clear();
    cotage.clear();
    interprete.clear();
    film.clear();
    albumrefs.clear();
    datedepot = NoDate;
    HasAgreement = false;
    IsMusicLibrary = false;
    TrackNumber = 0;
    ALabel.clear();
    codes.clear();
    AtLeastOneCreatorControlled = false;
    shlist.Clear();
    reclist.Clear();
    subtitles.Clear();
}

// Lower ranks sort first, and only their order matters. A role not named here sorts last.
int RoleRank(const QString& role)
{
    if (role == u"A" || role == u"C" || role == u"CA" || role == u"AC")
        return 1;
    if (role == u"E" || role == u"CE")
        return 4;
    if (role == u"ADM" || role == u"ES")
        return 6;
    if (role == u"SE")
        return 7;
    return 8;
}

// Sorts by chain, then role rank, then full name, so the holders of one chain stay together with
// creators ahead of publishers: within a chain, CA (1) precedes E (4), which precedes SE (7). The
// text comparisons are case-sensitive, so "Z" comes before "a".
int CompareShareHolders(const TShareHolder& a, const TShareHolder& b)
{
    if (const int c = QString::compare(a.chain, b.chain, Qt::CaseSensitive); c != 0)
        return c;
    if (const int c = RoleRank(a.role) - RoleRank(b.role); c != 0)
        return c;
    return QString::compare(a.fullname, b.fullname, Qt::CaseSensitive);
}

// Several roles share a code, so the result cannot be turned back into the role. Roles not listed,
// such as SE, pass through unchanged.
QString CwrRoleCode(const QString& role)
{
    if (role == u"CE")
        return QStringLiteral("E");
    if (role == u"AC")
        return QStringLiteral("CA");
    if (role == u"ADM" || role == u"ES")
        return QStringLiteral("AM");
    return role;
}

// Differs from CwrRoleCode() for publishers: E becomes OP and SE becomes SP, while CE, ADM and ES
// are left as they are.
QString GenericRoleCode(const QString& role)
{
    if (role == u"AC")
        return QStringLiteral("CA");
    if (role == u"E")
        return QStringLiteral("OP");
    if (role == u"SE")
        return QStringLiteral("SP");
    return role;
}

// --- writer base ------------------------------------------------------------------

AbstractExporter::AbstractExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName)
    : ThirdPartyName(AThirdPartyName), ReportCallBack(std::move(AReportCallBack))
{}

AbstractExporter::~AbstractExporter() = default;

// Puts the export type before the proposed file name and keeps the folder: for the type TSUL-2,
// "C:/out/march" becomes "C:/out/TSUL-2 - march", and a bare "march" becomes "./TSUL-2 - march". A
// blank proposal leaves the type alone as the name. This version asks nothing and always accepts;
// the overwrite question belongs to the overrides.
bool AbstractExporter::DefineFilename(const QString& AFilename)
{
    FFilename = ExportType();
    const QString proposed = AFilename.trimmed();
    if (!proposed.isEmpty()) {
        const qsizetype cut = std::max(AFilename.lastIndexOf(u'/'), AFilename.lastIndexOf(u'\\'));
        FFilename = FolderOfPath(AFilename) + ExportType() + QStringLiteral(" - ") + AFilename.mid(cut + 1).trimmed();
    }
    return true;
}

void AbstractExporter::AddFileFooters()
{}
void AbstractExporter::AddPassHeaders(int)
{}
void AbstractExporter::AddPassFooters(int)
{}

// An override should call this before it reports anything, or its reports will carry the previous
// work's id and title.
void AbstractExporter::AddWork(int, TWork& AWork)
{
    ReportNewWork(AWork.idoeu, AWork.title);
}

bool AbstractExporter::TakesWork(int, const TWork&) const
{
    return true;
}

void AbstractExporter::Report(TReportType ReportType, int ReportClass, const QString& Module, int ObjectId,
                              const QString& ObjectType, const QString& ObjectName, const QString& Message)
{
    // Without a callback the report is dropped silently.
    if (!ReportCallBack)
        return;
    TExportReport r;
    r.ThirdPartyName = ThirdPartyName;
    r.ReportType = ReportType;
    r.ReportClass = ReportClass;
    r.Module = Module;
    // The work comes from the last ReportNewWork() call, not from an argument.
    r.WorkId = Rep_CurrentIdOeu;
    r.WorkTitle = Rep_CurrentTitle;
    r.ObjectId = ObjectId;
    r.ObjectType = ObjectType;
    r.ObjectName = ObjectName;
    r.Message = Message;
    ReportCallBack(this, r);
}

// For a message about the current work itself: the object has id 0, type "W" and no name.
void AbstractExporter::Report(TReportType ReportType, int ReportClass, const QString& Module, const QString& Message)
{
    Report(ReportType, ReportClass, Module, 0, QStringLiteral("W"), QString(), Message);
}

void AbstractExporter::ReportNewWork(int idoeu, const QString& title)
{
    Rep_CurrentIdOeu = idoeu;
    Rep_CurrentTitle = title;
}

// Keeps the final separator so that a file name can be appended directly: "C:/out/a.xls" gives
// "C:/out/".
QString FolderOfPath(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    if (cut < 0)
        return QStringLiteral("./");
    return path.left(cut + 1);
}

// Takes the whole path as a folder, unlike FolderOfPath(): "exports" gives "exports/", not "./".
QString WithTrailingSeparator(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("./");
    if (path.endsWith(u'/') || path.endsWith(u'\\'))
        return path;
    return path + u'/';
}

} // namespace vesk
