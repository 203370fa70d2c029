#pragma once
// The catalogue export framework: the in-memory work that the export runs
// fill one at a time, the contract every format writer follows, the report
// callback through which writers remark on the data, and the process-wide
// registry of report texts.

#include "platform/core/Failure.h"
#include "platform/i18n/ResourceString.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace vesk {

// "No date" of the work's dates, in days since 1899-12-30.
inline constexpr double NoDate = -699999.0;

// Raised by a writer when no file can be produced; data problems are
// reported instead.
class CatalogueExportError : public Failure {
public:
    using Failure::Failure;
};

// --- reports ------------------------------------------------------------------

enum TReportType { rtInfo = 0, rtWarning = 1, rtError = 2 };

struct TExportReport {
    QString ThirdPartyName;
    TReportType ReportType = rtInfo;
    int ReportClass = 0;
    QString Module; // the format: "CWR", "IRS" ...
    int WorkId = -1;
    QString WorkTitle;
    int ObjectId = 0;
    QString ObjectType; // "W" for a work, "AD" for a rights holder
    QString ObjectName;
    QString Message;
};

class AbstractExporter;
// Where a writer's reports go; an empty callback drops them.
using TReportCallback = std::function<void(AbstractExporter* sender, const TExportReport& report)>;

// Adds the text of a report class unless the id already has one: the first
// registration wins. Texts are format strings taking the report's message.
void RegisterReportClass(int classId, const QString& text);
// The registered text, or "Unknown ReportClassMessage <id>".
QString ReportClassMessage(int classId);

// --- the work model -------------------------------------------------------------

// Items owned by the list: clearing or destroying the list releases them.
template<typename T> class TOwningList {
public:
    T* Add(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }
    T* Add() { return Add(std::make_unique<T>()); }
    T* Items(int i) const { return m_items.at(std::size_t(i)).get(); }
    void SetItems(int i, std::unique_ptr<T> item) { m_items.at(std::size_t(i)) = std::move(item); }
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }
    // `compare` returns a negative number when a comes before b.
    void Sort(const std::function<int(const T&, const T&)>& compare)
    {
        std::stable_sort(m_items.begin(), m_items.end(),
                         [&](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) { return compare(*a, *b) < 0; });
    }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

// The codes of a territory list as the chains give it, an integer-array
// literal ("{250,276}", "{2136}"; "{}" or nothing: no code). A lone code
// that is not a number reads as 0; a list of several holding one that is
// not, or without its braces, is invalid.
struct TerritoryCodes {
    QList<int> codes;
    bool valid = true;
};
TerritoryCodes ParseTerritoryList(const QString& aggtisn);

// One link of a work's share chain. Shares are percentages.
class TShareHolder {
public:
    int idad = 0;
    int idadparent = 0;
    QString fullname;
    QString lastname;
    QString firstname;
    QString ipicode;
    bool iscontrolled = false;
    bool iscopubmanager = false;
    QString chain;
    QString role;
    QChar roletype; // 'A' creators, 'E' publishers
    int tisn = 0;   // 0 when not given
    double perfowned = 0, mechowned = 0, syncowned = 0;
    double ori_perfowned = 0, ori_mechowned = 0, ori_syncowned = 0;
    double perfcoll = 0, mechcoll = 0, synccoll = 0;
    double qpdepsacem = 0, qpdrmsacem = 0, qpphonosacem = 0;
    double qpspecialsplit = 0;
    int idsprdperf = 0, idsprdmech = 0; // -1 when none
    QString codecg;
    bool isunknown = false;
    QString cwr_agreementtype;
    QString aggtisn;             // integer-array literal, "{2136}"; set with SetAggTisn
    TerritoryCodes aggtisncodes; // aggtisn read once: the writers test these
    QString aggtisnname;
    int idcountrygroup = 0; // 0 none, -1 the whole world
    QString comments;
    int cs_linkid = 0;
    int nbac = 0;
    int pubseqnum = 0;
    QString aff_perf, aff_mech;
    QString codes;
    QString ext_chain;
    QString ext_copubmanager;

    void SetAggTisn(const QString& list)
    {
        aggtisn = list;
        aggtisncodes = ParseTerritoryList(list);
    }
    std::unique_ptr<TShareHolder> Clone() const;
};

class TRecording {
public:
    QString FirstAlbumTitle;
    QString FirstAlbumLabel;
    QString FirstReleaseCatalogNumber;
    QString EAN;  // at most 13 characters
    QString ISRC; // at most 12 characters
    int idcodeoeuvre = 0;
    int duree = 0;
    QString Title;
    double ReleaseDate = 0;

    void Clear();
    // The short fixed-length texts keep at most their length.
    void SetEAN(const QString& v) { EAN = v.left(13); }
    void SetISRC(const QString& v) { ISRC = v.left(12); }
};

class TSubTitle {
public:
    QString Title;
};

using TShareHolderList = TOwningList<TShareHolder>;
using TRecordingList = TOwningList<TRecording>;
using TSubtitleList = TOwningList<TSubTitle>;

// One work as the export runs hand it to the writers. Clear leaves the
// fields marked "kept" as they are: the run sets them for every work.
class TWork {
public:
    int idoeu = -1;
    QString title;
    QString Comments;
    QString territory;
    QString iswc;
    QString isrc;
    QString cocv;
    QString favcode; // kept
    QString cotage;
    QString interprete;
    QString film;
    QString album;     // kept
    QString lyrics;    // kept
    QString albumrefs; // joined with "|"
    double datedepot = NoDate;
    double datecrea = 0;            // kept
    bool alreadyregistered = false; // kept
    bool HasAgreement = false;
    bool IsMusicLibrary = false;
    int TrackNumber = 0;
    QString ALabel;
    QString rec_label;    // kept
    QString languageboem; // kept
    QString codes;
    bool AtLeastOneCreatorControlled = false;
    TShareHolderList shlist;
    TRecordingList reclist;
    TSubtitleList subtitles;

    void Clear();
};

// 1 for creators, 4 original publishers, 6 administrators, 7 sub-publishers,
// 8 anything else.
int RoleRank(const QString& role);
// Chain letter, then role rank, then full name (ordinal comparisons).
int CompareShareHolders(const TShareHolder& a, const TShareHolder& b);
// CE→E, AC→CA, ADM and ES→AM.
QString CwrRoleCode(const QString& role);
// AC→CA, E→OP, SE→SP.
QString GenericRoleCode(const QString& role);

// --- the writer contract --------------------------------------------------------
//
// The export runs construct a writer, call DefineFilename (False: skip it),
// AddFileHeaders once, then for every pass p up to NumberOfPasses:
// AddPassHeaders(p), AddWork(p, work) for every work in the same order,
// AddPassFooters(p); then AddFileFooters and SaveFile, and record the export
// from FFilename, ExportType and ExportFormat.

class AbstractExporter {
public:
    AbstractExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName);
    virtual ~AbstractExporter();
    AbstractExporter(const AbstractExporter&) = delete;
    AbstractExporter& operator=(const AbstractExporter&) = delete;

    virtual QString ExportType() const = 0;
    // From a proposed path, "<folder>/<ExportType> - <name>"; just the export
    // type when the proposal is blank.
    virtual bool DefineFilename(const QString& AFilename);
    virtual void AddFileHeaders() = 0;
    virtual void AddFileFooters();
    virtual void AddPassHeaders(int passnumber);
    virtual void AddPassFooters(int passnumber);
    // The same work object comes back refilled for every work; a writer keeps
    // nothing of it. The base only notes the current work for the reports.
    virtual void AddWork(int PassNumber, TWork& AWork);
    // Whether a later pass has anything to do with the work: asked in the
    // first pass, before AddWork, on the work as the run filled it, so that
    // the run reads again only the works a pass takes.
    virtual bool TakesWork(int PassNumber, const TWork& AWork) const;
    // The keys of the works the next AddWork calls bring, when the run reads
    // them a batch at a time; a writer that reads more of the database
    // about the works reads it for these only.
    virtual void PrepareWorks(const QList<int>& keys) { Q_UNUSED(keys); }
    virtual void SaveFile() = 0;
    // The export stops without SaveFile: a writer that has begun a file on
    // disk removes it.
    virtual void DiscardFile() {}

    QString FFilename;
    QString ThirdPartyName;
    int idExport = 0;
    int NumberOfPasses = 1;
    QString ExportFormat = QStringLiteral("UNKNOWNFORMAT");
    TReportCallback ReportCallBack;
    int Rep_CurrentIdOeu = -1;
    QString Rep_CurrentTitle;

protected:
    void Report(TReportType ReportType, int ReportClass, const QString& Module, int ObjectId, const QString& ObjectType,
                const QString& ObjectName, const QString& Message);
    void Report(TReportType ReportType, int ReportClass, const QString& Module, const QString& Message);
    void ReportNewWork(int idoeu, const QString& title);
};

// The folder part of a path with its separator ("./" when it has none).
QString FolderOfPath(const QString& path);
// The path with a separator at its end ("./" for an empty path).
QString WithTrailingSeparator(const QString& path);

} // namespace vesk
