#pragma once
// The filter-driven importer: it reads workbooks, delimited and fixed-width
// text under an XML filter and hands typed records, one zone record at a
// time, to its caller. It never touches the database or the screen.
//
// A caller makes one importer per import:
//   TImporter imp;
//   TImpLevel* l = imp.AddLevel(nullptr, "droits");
//   imp.AddFieldDef(l, "titre", iftString, "titre", 100);
//   imp.LoadFilter(path);
//   imp.AddFileName(file);
//   impProcessResultStatus s = imp.DoImport(false, 0, onLog, onProgress, onPost, {}, {});
//
// Values read from files are QVariants: an invalid QVariant is Null; the
// other kinds are QString, qint32/qint64, double, vesk::Currency, bool and
// QDateTime. A date-time is the wall clock the file shows, held as UTC so
// that it is never converted: no time zone is consulted to make or read one.
//
// What a caller may touch is public: the set-up calls, the run, the model
// the filter reads into (its lists and settings), the value services and the
// few values a caller reads or sets while a run goes on (the callbacks, the
// current line, the status texts, the two stops). The run's own state
// (TImpRunState) and its steps are private; the scripts reach the importer
// through the functions it registers with their environment.

#include "platform/core/Currency.h"
#include "platform/core/Failure.h"
#include "platform/i18n/ResourceString.h"
#include "shell/Ravav32.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace vesk::spreadsheet {
class WorkbookReader;
class Sheet;
struct Cell;
} // namespace vesk::spreadsheet

namespace vesk::script {
class Environment;
class Value;
class Machine;
class Program;
} // namespace vesk::script

namespace vesk::test {
class ImporterProbe;
}

namespace vesk {

VESK_DECLARE_RESOURCESTRING(Msg_LevelExists);
VESK_DECLARE_RESOURCESTRING(Err_DuplicateFieldDefinition);
VESK_DECLARE_RESOURCESTRING(Err_DuplicateGlobalFieldDefinition);
VESK_DECLARE_RESOURCESTRING(Msg_CompileError);
VESK_DECLARE_RESOURCESTRING(Msg_ZoneExcludedByField);

enum impFieldType : std::uint8_t { iftString, iftInteger, iftFloat, iftBoolean, iftDate, iftNull };
enum impFileType : std::uint8_t { ftExcel, ftCSV, ftFix };
enum impEngine : std::uint8_t { eeXlsRW, eeCx, eeFileRead, eeMemoryMap, eeAuto, eeStreamReader };
enum impNewrecConditionType : std::uint8_t {
    nrctRegex,
    nrctAlways,
    nrctChange,
    nrctNever,
    nrctEmpty,
    nrctEveryNthLine,
    nrctNotEmpty
};
enum impNewrecOperator : std::uint8_t { nroAnd, nroOr };
enum impHelpersWhen : std::uint8_t {
    hwNone,
    hwAfterHeaderRead,
    hwAfterRead,
    hwBeforePost,
    hwUserDefined,
    hwBeforeCheckActive
};
enum impHelpersType : std::uint8_t {
    htRegex,
    htLower,
    htUpper,
    htTrim,
    htRound2,
    htRound8,
    htEval,
    htRegexEval,
    htRegexElse,
    htUserDefined,
    htLookup,
    htSplit,
    htLeftPad,
    htRightPad,
    htConcat,
    htCode,
    htLog,
    htTableLookup
};
enum impCheckType : std::uint8_t { ctNone, ctRegex, ctChange };
enum impFailAction : std::uint8_t {
    faNull,
    faEmpty,
    faIgnoreRec,
    faIgnoreZone,
    faIgnoreTab,
    faFatalError,
    faAbortFile
};
enum impProgressEventType : std::uint8_t {
    petStatusupdate,
    petNewfile,
    petNewtab,
    petNewline,
    petHeadersFound,
    petNetworkTransfer,
    petEndFile,
    petEndTab
};
enum impProcessResultStatus : std::uint8_t {
    prsOk,
    prsUserAbort,
    prsHeadersNotFound,
    prsFatalError,
    prsNothingImported,
    prsFileLoadError
};
enum impKeyType : std::uint8_t { ktNone, ktPrimary, ktUnique, ktFallback };
enum impZoneType : std::uint8_t { ztNone, ztData, ztSheetSwitch, ztTable };
enum impResetEvent : std::uint8_t { ireNewFile, ireNewTab };
enum impSectionType : std::uint8_t { istHeaders, istBody, istHeadersOrBody };
enum impTransformerActions : std::uint8_t { itaNone, itaSkipLine };

// Raised for definition, filter and script errors; carries its message only.
class EImporterException : public Failure {
public:
    using Failure::Failure;
};

class TImporter;
class TImpMappedText;
class TImpTextStream;
class TImpLineStore;
class TImpZone;
class TImpZoneField;
class TImpFieldDef;

// An owning list: adding hands the object over; the list destroys them.
template<class T> class TImpOwningList {
public:
    int Add(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        return int(m_items.size()) - 1;
    }
    T* GetItem(int index) const { return m_items.at(std::size_t(index)).get(); }
    void SetItem(int index, std::unique_ptr<T> item) { m_items.at(std::size_t(index)) = std::move(item); }
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }
    T* operator[](int index) const { return GetItem(index); }

    // Range-for over the raw pointers.
    class iterator {
    public:
        using base = typename std::vector<std::unique_ptr<T>>::const_iterator;
        explicit iterator(base it) : m_it(it) {}
        T* operator*() const { return m_it->get(); }
        iterator& operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator!=(const iterator& o) const { return m_it != o.m_it; }

    private:
        base m_it;
    };
    iterator begin() const { return iterator(m_items.begin()); }
    iterator end() const { return iterator(m_items.end()); }

protected:
    std::vector<std::unique_ptr<T>> m_items;
};

// Name comparisons of the importer: zone, table, sub-zone and zone-field
// names ignore the case of ASCII letters only; option and global-field names
// are stored and compared lower-cased the same way.
// A header pattern of a filter ("/i/^Date (de )?d(é|e)but$") as a person
// reads it ("Date de début"): flags and anchors dropped, the first choice of
// each alternative, optional parts kept, any single character as "?" and
// any run of characters as "…".
QString ReadableHeader(const QString& pattern);
QString AsciiUpper(const QString& s);
QString AsciiLower(const QString& s);
bool SameNameAscii(const QString& a, const QString& b);

// A compiled filter script with its run state; a zone and its copies share one.
struct TImpScript {
    QString description;
    std::shared_ptr<const script::Program> program;
    std::unique_ptr<script::Machine> machine;
    // Script variables of the field definitions, by Environment index.
    std::vector<std::pair<TImpFieldDef*, int>> fieldVariables;
    // Of each field variable, whether the script's text names it: only those
    // go through the machine around a post script; the others hold nothing
    // the script can see and are written back as copied in, from `shadow`.
    std::vector<char> named;
    std::vector<script::Value> shadow;
    // The text calls a host function that may change field values (or the
    // current zone). When it does not, an unnamed variable over a field
    // that holds a value of the variable's own kind needs no copy at all:
    // writing it back would give the field what it holds (`asIs`).
    bool mayWriteFields = true;
    std::vector<char> asIs;
    int valueVariable = -1;
    // Of each zone that ran it, the zone's own field of each field variable
    // (none where the zone has no field of that definition).
    std::unordered_map<const TImpZone*, std::vector<TImpZoneField*>> zoneFields;
    TImpScript();
    ~TImpScript();
};
using TImpScriptPtr = std::shared_ptr<TImpScript>;

class TImpLevel {
public:
    QString fname;
    TImpLevel* fParent = nullptr;
    int Serial = 0;
    int LastSerialPosted = 0;
    int LastLineSerialWasIncremented = -1;
    bool AtLeastOneZoneForThisLevel = false;
    bool AtLeastOneZoneOk = false;
    bool MustBeClosed = false;
    bool IsNone = false; // the level named "none", whose zones hand nothing over

    void ResetRunTimeData(impResetEvent ire);
};

class TImpLevelList : public TImpOwningList<TImpLevel> {
public:
    TImpLevel* FindLevel(const QString& LevelName) const;
};

class TImpFieldDef {
public:
    QString fname; // lower case
    impFieldType ftype = iftString;
    TImpLevel* flevel = nullptr;
    void* fFieldLink = nullptr; // the caller's, never dereferenced here
    QString fFieldName;
    int fMaxLength = 0;

    bool IsStorable() const { return fFieldLink != nullptr || !fFieldName.isEmpty(); }
    void Assign(const TImpFieldDef* Source);
};

class TImpFieldDefList : public TImpOwningList<TImpFieldDef> {
public:
    TImpFieldDef* findByName(const QString& AName) const; // lower-cased name
};

// The caller's variable behind a global field: a variant, or a plain
// variable of the type's native form (text, 32-bit integer, double for
// float and date, boolean). None for a plain null-type field.
using TImpGlobalLink = std::variant<std::monostate, QVariant*, QString*, std::int32_t*, double*, bool*>;

class TImpGlobalField {
public:
    QString fname;
    impFieldType ftype = iftString;
    TImpGlobalLink fValuePtr;
    bool IsVariant = false;

    QVariant GetValue() const;
    void SetValue(const QVariant& v);
    void SetEmpty();
};

class TImpGlobalFieldList : public TImpOwningList<TImpGlobalField> {
public:
    TImpGlobalField* findByName(const QString& AName) const;
};

class TImpTransformer {
public:
    impSectionType ASection = istHeaders;
    QString AFind;
    QString AReplace;
    QString AReplaceAll;
    impTransformerActions Action = itaNone;
};
using TImpTransformerList = TImpOwningList<TImpTransformer>;

class TImpOption {
public:
    QString fname;
    impFieldType ftype = iftString;
    bool required = false;
    QString checkregex;
    QVariant defaultvalue;
    QVariant value;
    QString desc, hint, desc_en, hint_en;
};

class TImpOptionList : public TImpOwningList<TImpOption> {
public:
    TImpOption* findByName(const QString& AName) const;
};

// Key to value, keys found without regard to letter case, in insertion order.
class TImpLookupTable {
public:
    QString FName;
    impFieldType fValueType = iftString;

    void Clear();
    int GetCount() const { return int(m_keys.size()); }
    int IndexOf(const QString& Name) const;
    QVariant GetValue(const QString& AName) const;
    void SetValue(const QString& AName, const QVariant& AValue);
    const QString& KeyAt(int i) const { return m_keys.at(std::size_t(i)); }
    const QVariant& ValueAt(int i) const { return m_values.at(std::size_t(i)); }

private:
    std::vector<QString> m_keys;
    std::vector<QVariant> m_values;
    QHash<QString, int> m_index; // case-folded key to its first entry
};

class TImpLookupTablesList : public TImpOwningList<TImpLookupTable> {
public:
    TImpLookupTable* FindByName(const QString& AName) const; // exact
};

class TImpHelper {
public:
    TImpZoneField* fParentZoneField = nullptr;
    impHelpersWhen fWhen = hwNone;
    impHelpersType fType = htRegex;
    QString fFind, fReplace, fReplaceElse;
    QString fSplitChars, fSplitCount;
    bool fSplitDefaultTo1 = false;
    QChar fPadChar;
    int fPadLength = 0;
    QString fUDName;
    bool fKeepIfLookupFail = false;
    QString fTable, fKeyField, fValueField;
    QString fLogPrefix;
    TImpLookupTable* fLookup = nullptr;
    TImpZoneField* fSecondZoneField = nullptr;
    TImpScriptPtr OnHlpProg;
};
using TImpHelperList = TImpOwningList<TImpHelper>;

class TImpSubZone {
public:
    QString fname;
    int fCol = 0;
    QString fRegex;
    bool fSkipLine = false;
};

class TImpSubZoneList : public TImpOwningList<TImpSubZone> {
public:
    TImpSubZone* FindsubZoneByName(const QString& AName) const;
};

// Special positions of fields and zones.
constexpr int posAuto = -1;     // found on the header line
constexpr int posRelCell = -2;  // letters-or-digits "+" digits, e.g. B+2
constexpr int posCombined = -3; // "3|5~7"
constexpr int posNone = 0;      // relative to the zone's start

class TImpZoneField {
public:
    TImpFieldDef* fFieldDef = nullptr;
    TImpZone* fZone = nullptr;
    int fOriginalStart = 0;
    int fLength = 0;
    QString fCol;
    QString fghregex;
    impCheckType fCheckType = ctNone;
    QString fCheckRegex;
    QString fSaveRegex;
    impFailAction fOnFail = faNull;
    QString fOnFailMessage;
    QString fIsActiveCol;
    QString fIsActiveRegex;
    int fIsActiveStart = 0;
    int fIsActiveLength = 0;
    int fIsActiveRowDelta = 0;
    bool fIsSticky = false;
    bool fExcludeZone = false;
    QVariant forcedvalue;
    QVariant defaultvalue;
    TImpHelperList fHelpers;
    bool ReadAsString = false;
    bool Optional = false;
    bool keepcrlf = false;
    bool FillBeforeHeadersFound = false;
    impKeyType KeyType = ktNone;
    bool AllowEmptyPKey = false;
    QString fCodeType;
    TImpSubZone* fSubZone = nullptr;

    // run state
    bool ghfound = false;
    int fStart = 0;
    QVariant Value, OldValue, LastLineValue, LastNonEmptyValue;
    bool IsPostable = false;
    bool WasOnceValid = false;
    bool fWasDisabled = false;

    QString Name() const;
    void ResetRunTimeData(impResetEvent ire);
};

class TImpZoneFieldList : public TImpOwningList<TImpZoneField> {};

class TImpNewrecCondition {
public:
    TImpZoneField* fField = nullptr;
    impNewrecConditionType fType = nrctAlways;
    QString fregex;
    int NthLineModulo = 0;
};

// The in-memory table of a table zone: one column per zone field, named by
// the field's definition and typed by it (texts of at most 200 characters).
class TImpTable {
public:
    static constexpr int ColumnSize = 200;
    QString fname;
    QStringList columns;
    std::vector<impFieldType> types;
    std::vector<QVariantList> rows;
    int ColumnIndex(const QString& name) const; // ASCII case ignored, -1 when absent
};

class TImpTableList : public TImpOwningList<TImpTable> {
public:
    TImpTable* FindTableByName(const QString& AName) const;
};

class TImpZone {
public:
    QString fname;
    TImpLevel* fLevel = nullptr;
    int fStart = 0;
    QString fCol;
    QString fghregex;
    TImpZoneFieldList fFields;
    impNewrecOperator fNewrecOperator = nroAnd;
    std::vector<std::unique_ptr<TImpNewrecCondition>> fNewrecConditions;
    impZoneType fZoneType = ztNone;
    TImpZone* fParent = nullptr;
    TImpScriptPtr OnOpenProg;
    TImpScriptPtr OnPostProg;
    QString fIsActiveCol;
    int fIsActiveRowDelta = 0;
    QString fIsActiveRegex;
    int fIsActiveStart = 0;
    int fIsActiveLength = 0;
    bool fHasStorableFields = false;
    TImpSubZone* fSubZone = nullptr;
    bool fIsClone = false;
    QString fZoneGroupIdentifier;
    TImporter* fImporter = nullptr;

    // run state
    bool ghfound = false;
    bool isvalid = false;
    bool isopen = false;
    bool IgnoreCurrentRec = false;
    bool ZoneIsActive = true;
    bool ZoneIsExcluded = false;
    QString fActiveZoneGroupIdentifier;
    TImpTable* fImpTable = nullptr;

    TImpZoneField* FindField(const QString& AName) const;
    void CopyFrom(const TImpZone* ASource, bool WithHelpers);
    void ResetRunTimeData(impResetEvent ire);
    void CloseRecord(bool Discard);
    bool CheckValidity();
};

class TImpZoneList : public TImpOwningList<TImpZone> {
public:
    TImpZone* FindZoneByName(const QString& AName) const;
};

using TImporterLogCallback = std::function<void(TImporter* Sender, const QString& AMessage, bool IsDebug, int AIndent)>;
using TImporterProgressCallback = std::function<void(TImporter* Sender, impProgressEventType pet)>;
using TImporterPostCallback = std::function<void(TImporter* Sender, TImpZone* AZone)>;
using TImporterReloadCallback = std::function<bool(TImporter* Sender, TImpZone* AZone, int ASerial)>;
using TImporterResaveCallback = std::function<void(TImporter* Sender, TImpZone* AZone)>;
using TImporterAddCodeCallback = std::function<void(TImporter* Sender, script::Environment& Script)>;

// What a run knows besides the model: the readers of the current file and
// the state of its current sheet and line, and the little that lasts the
// whole run. Only the importer touches it; Reset puts the sheet's part back
// for each new file and each new sheet (TImporter::ResetRunTimeData), and
// OpenFile makes the readers anew for each file.
struct TImpRunState {
    // --- the current file
    impFileType RealFileType = ftExcel; // the kind of the file being read
    int MaxSheetIndex = 0;              // its last sheet (0 for a text file)
    int SheetIndex = 0;                 // the sheet being read
    bool AbortFile = false;
    int StartAtLine = 0; // -1, or the line before the next sub-sheet
    int SubSheetIndex = 0;
    // Its readers: a workbook and its current sheet, or the lines of a text
    // file (all read, memory-mapped, or streamed forward with a one-line
    // cache and the number of its lines, counted once).
    std::unique_ptr<spreadsheet::WorkbookReader> workbook;
    const spreadsheet::Sheet* sheet = nullptr;
    std::unique_ptr<TImpLineStore> sl;
    std::unique_ptr<TImpMappedText> mmt;
    std::unique_ptr<TImpTextStream> zsr;
    int zsr_lastlinenumber = -1;
    QString zsr_lastline;
    int zsrLineCount = 0;
    // Its text lines hold the line marker for quoted line breaks.
    bool joinedLines = false;
    // The line of the file where an unterminated last record began (the
    // file ends inside quotes); 0 when none.
    qint64 unterminatedAt = 0;

    // --- the current sheet
    bool AbortTab = false;
    bool AllGlobalHeadersFound = false; // its header line was found
    int FirstLineNumberAfterHeaders = -1;
    bool SheetSwitchTriggered = false;
    bool SomeDataPosted = false;
    TImpSubZone* CurrentSubZone = nullptr;
    bool SubZoneFoundStopProcessingLine = false;

    // --- the current line: what the transformers chose, the text line after
    // them (read once per line) and its CSV fields (split once).
    impTransformerActions TransformerAction = itaNone;
    int cachedRow = -2;
    bool cachedHeaders = false;
    QString cachedLine;
    bool cachedLineJoined = false; // it holds the line marker
    bool fieldsValid = false;
    std::vector<QuotedFieldSpan> cachedFields;

    // --- the whole run
    bool SomeheadersFound = false; // some sheet found its header line
    int currFilenumber = 0;
    TImpZone* CurrentZone = nullptr; // the zone whose open or post script runs
    // The values of the global fields "filename" and "tabname".
    QVariant fileName, tabName;

    // The sheet's part back to its start (the forward-only stream keeps its
    // place unless the file is read otherwise).
    void Reset(impResetEvent ire, impEngine engine);
};

class TImporter {
public:
    TImporter();
    virtual ~TImporter();
    TImporter(const TImporter&) = delete;
    TImporter& operator=(const TImporter&) = delete;

    // Set-up
    TImpLevel* AddLevel(TImpLevel* AParent, const QString& AName);
    TImpFieldDef* AddFieldDef(TImpLevel* ALevel, const QString& AName, impFieldType AType, void* ALink, int AMaxLength);
    TImpFieldDef* AddFieldDef(TImpLevel* ALevel, const QString& AName, impFieldType AType, const QString& AFieldName,
                              int AMaxLength);
    // A variant variable takes any type; a plain one must be the type's
    // native form (QString, std::int32_t, double for float and date, bool).
    TImpGlobalField* AddGlobalField(const QString& AName, impFieldType AType, TImpGlobalLink ALink);
    void AddFileName(const QString& AFileName) { FFilenames.append(AFileName); }
    void ResetFileNames() { FFilenames.clear(); }

    // Compiles a filter script with the importer's functions and one
    // variable per field definition; raises EImporterException on failure.
    TImpScriptPtr CompileScript(const QString& ADescription, const QString& ASource);

    // Reads an XML filter into the model; raises EImporterException for
    // every refusal. Call it once, after the set-up calls.
    void LoadFilter(const QString& AFileName);
    // The same from the filter's text (`AFileName` only names it in messages).
    void LoadFilterFromText(const QByteArray& AContent, const QString& AFileName);

    // The run: every queued file, sheet after sheet and line after line.
    impProcessResultStatus DoImport(bool CheckOnly, int AMaxLigne, TImporterLogCallback AOnLog,
                                    TImporterProgressCallback AOnProgress, TImporterPostCallback AOnPost,
                                    TImporterReloadCallback AOnReload, TImporterResaveCallback AOnResave);
    // The zones of the filter, to the log.
    void DumpZones();
    // The headers the filter looks for and the sheet did not show, as a
    // person reads them (see ReadableHeader), each once, in filter order:
    // those of the zones left invalid, their own header first.
    QStringList ExpectedHeadersNotFound() const;
    void Log(const QString& AMessage, bool IsDebug = false, int AIndent = 0);

    // Shared services
    TImpZoneField* FindLevelField(const TImpLevel* ALevel, const QString& AName) const;
    // A filter's text for a value; `current` is what the null type leaves.
    static QVariant TextToValue(impFieldType AType, const QString& AText, const QVariant& current = {});
    static QString ValueToText(const QVariant& AValue);
    // Conversions of texts read from files: Null when the text is not one.
    static QVariant TextToFloat(const QString& AText);
    static QVariant TextToInteger(const QString& AText);
    static QVariant TextToDate(const QString& AText); // raises for a date that does not exist
    static QVariant TextToFloat(QStringView AText);
    static QVariant TextToInteger(QStringView AText);
    static QVariant TextToDate(QStringView AText);
    static QVariant TextToBoolean(const QString& AText);
    // The standard integer conversion: raises for a text that is not one.
    static std::int32_t StrToInt(const QString& AText);

    // --- the model the filter reads into, and the caller's declarations
    TImpFieldDefList FieldDefs;
    TImpLevelList Levels;
    TImpGlobalFieldList GlobalFields;
    TImpSubZoneList SubZones;
    TImpTransformerList Transformers;
    TImpTableList Tables;
    QChar csvDelim = QChar(0);
    QString PossibleDelim;
    QChar strsep = QChar(0);
    impEngine Engine = eeFileRead;
    impEngine xlsEngine = eeCx;
    QString Encoding = QStringLiteral("UTF8");
    bool ReconcileLines = false;
    bool RemoveNulls = false;
    bool Unquote = false;
    bool FirstMatchingZoneOnly = false;
    TImpScriptPtr OnBOFProg;
    TImpScriptPtr OnEOFProg;
    QStringList FFilenames;
    TImpLookupTablesList LookupTables;
    TImpOptionList Options;
    impFileType FileType = ftExcel;
    TImpZoneList Zones;
    int MaxHeader = 20;
    // Set by the caller before the filter is loaded.
    TImporterAddCodeCallback OnAddCode;

    // --- what the caller reads or sets during a run
    TImporterLogCallback OnLog;
    TImporterProgressCallback OnProgress;
    TImporterPostCallback OnPost;
    TImporterReloadCallback OnReload;
    TImporterResaveCallback OnResave;
    int MaxLigne = -100;         // the last line of the current sheet
    std::int32_t currligne = -1; // the line being read; the global field "currentlinenumber"
    QString status_action;
    QString status_tabname;
    impProcessResultStatus status_lastresult = prsOk;
    QString status_lasterror;
    bool UserAbort = false;  // set by a callback: the run stops
    bool FatalError = false; // the same, as a fatal error
    // Detail lines (IsDebug) are made and handed to OnLog only while this is
    // set: a caller that shows ordinary lines only clears it and saves their
    // cost, several per field and line.
    bool LogDetail = true;
    // The file being read: its number in the queue (from 0; counted on at
    // each petEndFile), its name as queued (empty outside a file), and its
    // workbook (null for a text file).
    int currFilenumber() const { return m_run.currFilenumber; }
    QString currentFileName() const
    {
        return m_run.currFilenumber >= 0 && m_run.currFilenumber < FFilenames.size() ? FFilenames[m_run.currFilenumber]
                                                                                     : QString();
    }
    const spreadsheet::WorkbookReader* currentWorkbook() const { return m_run.workbook.get(); }

private:
    friend class FilterReader;
    friend class TImpZone;            // its validity reads whether the sheet is abandoned
    friend class test::ImporterProbe; // the engine's tests drive its steps one by one

    // Opening a file and its lines
    void OpenFile(const QString& AFileName);
    // The best delimiter of the candidates for a line; NUL when none occurs.
    // Throws std::out_of_range for more than 50 candidates.
    static QChar DetectDelimiter(const QString& ALine, const QString& ACandidates);
    // The lines of the whole-file reader; quoted line breaks joined (CSV)
    // or short lines joined (fixed width) when the filter reconciles lines.
    void ReadWholeFile(const QString& AFileName);
    static void RemoveNullChars(QString& ALine) { ALine.remove(QChar(0)); }
    QString UnquoteValue(const QString& AText) const;
    QString ApplyTransformers(const QString& ALine);
    QString StreamGetLine(int ALineNumber);
    // The raw text line of the current file, empty beyond its end.
    QString TextLine(int ARow);
    bool IsWorkbook() const { return m_run.RealFileType == ftExcel; }

    // Reading cells and slices of the current line
    void GetStringAtPos(QVariant& AValue, int Start, int Length, int RowDelta, bool KeepCRLF);
    void ReadFloatAt(QVariant& AValue, int Start, int Length);
    void ReadIntegerAt(QVariant& AValue, int Start, int Length);
    void ReadDateAt(QVariant& AValue, int Start, int Length);
    void ReadBooleanAt(QVariant& AValue, int Start, int Length);
    void ReadFieldValue(QVariant& AValue, TImpZoneField* AField);
    bool MatchAtPos(TImpZone* AZone, const QString& APattern, int Start, int Length, int RowDelta,
                    impHelpersWhen AWhen = hwNone, TImpHelperList* AHelpers = nullptr);
    int LastColumn();
    int CountCSVFields(const QString& ALine) const;
    static int ColumnNumber(const QString& AText);
    static void SplitAtFirstDot(const QString& AText, QString& ABefore, QString& AAfter);
    static TImpZoneField* FindZoneField(TImpZone* AZone, const QString& AName);
    // A line pattern: "!" negates, "/i/" ignores case, else "." matches line
    // breaks (the two prefixes do not combine; a check pattern reads them as
    // CheckMatches does).
    bool PatternMatches(const QString& APattern, const QString& AText);
    // A field's check pattern: "!" then "/i/" may combine.
    bool CheckMatches(const QString& APattern, const QString& AText, QString& AShownPattern);

    // The run's steps
    void ProcessTab(bool CheckOnly);
    void ResetRunTimeData(impResetEvent ire);
    void SearchHeaders();
    void UpdateHeaderStatus();
    void RemoveZone(TImpZone* AZone);
    void StartReadingData();
    void AnalyzeLine(TImpZone* AZone);
    void FillZoneWithData(TImpZone* AZone, bool BeforeHeaders);
    void CloseLevelAndNone(TImpLevel* ALevel);
    void CloseLevel(TImpLevel* ALevel, int ADepth);
    static bool IsOpenUpward(const TImpZone* AZone);
    void DetectSubZone();
    void UpdateZoneActivity(TImpZone* AZone);
    void Progress(impProgressEventType pet);
    // Whether detail lines are wanted.
    bool Detail() const { return OnLog && LogDetail; }

    // The helpers of a field: ApplyHelpers runs those of the moment, each
    // kind by its own function.
    QVariant ApplyHelpers(TImpZone* AZone, impHelpersWhen AWhen, TImpHelperList* AHelpers, QVariant AValue);
    QVariant RegexHelper(const TImpHelper& h, TImpZone* AZone, QVariant AValue);
    QVariant EvalHelper(const TImpHelper& h, TImpZone* AZone, const QVariant& AValue);
    QVariant LookupHelper(const TImpHelper& h, TImpZone* AZone, const QVariant& AValue);
    QVariant SplitHelper(const TImpHelper& h, TImpZone* AZone, const QVariant& AValue);
    static QVariant ConcatHelper(const TImpHelper& h, const QVariant& AValue);
    QVariant CodeHelper(const TImpHelper& h, const QVariant& AValue);
    void LogHelper(const TImpHelper& h, TImpZone* AZone, const QVariant& AValue);
    QVariant TableLookupHelper(const TImpHelper& h, TImpZone* AZone, const QVariant& AValue);

    // Runs a filter script; a failure goes to the log and the run goes on.
    void RunScript(const TImpScriptPtr& AScript, TImpZone* AZone, bool CopyFields);
    // The script functions (their names are those scripts call), each
    // carrying this importer: a script reaches the run only through them.
    void RegisterScriptFunctions(script::Environment& env);
    QString ScriptGetString(const QString& AName);
    QVariant ScriptGetTyped(const QString& AName, impFieldType type); // Null stands for 0 / False
    bool ScriptIsNull(const QString& AName);
    void ScriptPutString(const QString& AName, const QString& AValue);
    void ScriptPutTyped(const QString& function, const QString& AName, impFieldType type, const QVariant& v);
    static script::Value ToScriptValue(const QVariant& v);
    static QVariant FromScriptValue(const script::Value& v);
    TImpGlobalField* scriptGlobal(const QString& name, impFieldType type);
    TImpOption* scriptOption(const QString& name, impFieldType type);
    TImpLookupTable* scriptLookup(const QString& name, const char* function);
    void AbortZoneAndChildren(TImpZone* AZone, std::unordered_set<const TImpZone*>& seen);

    struct Pattern;
    const Pattern& pattern(const QString& text);
    // A plain regular expression, compiled once; raises for an invalid one.
    const QRegularExpression& cachedRegex(const QString& body, bool ignoreCase);
    QString csvField(const QString& line, int n);
    const QString& transformedLine(int row);
    // The text at a position of the row currligne + RowDelta, as
    // GetStringAtPos gives it; false where it gives Null.
    bool TextAt(int Start, int Length, int RowDelta, bool KeepCRLF, QString& AText);
    // The same text as a view: into the current line where it stands there
    // as it reads, else into `storage`. For the readers that convert it.
    bool TextViewAt(int Start, int Length, bool KeepCRLF, QString& storage, QStringView& AText);
    const std::vector<QuotedFieldSpan>& lineFields(const QString& line);
    const spreadsheet::Cell* cellAt(int row, int Start) const;
    TImpFieldDef* addFieldDef(TImpLevel* ALevel, const QString& AName, impFieldType AType, void* ALink,
                              const QString& AFieldName, int AMaxLength);

    TImpRunState m_run;
    TImpLevel* m_none = nullptr;                             // the level "none"
    std::vector<std::pair<TImpZoneField*, QVariant>> m_kept; // FillZoneWithData's buffer
    QHash<QString, std::shared_ptr<Pattern>> m_patterns;
    QHash<QString, std::shared_ptr<Pattern>> m_checkPatterns;
    QHash<QString, QRegularExpression> m_regexes;
};

} // namespace vesk
