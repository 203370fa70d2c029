#pragma once
// The sound-recordings declaration: one XML message declaring every
// recording (ISRC) of the exported works, with its identifiers, dates,
// duration, artists, composers and authors, the discs that hold the work,
// its label and the declaring company.

#include "catalogexport_textfiles.h"
#include "lib_catalogexports.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>

#include <memory>
#include <optional>

namespace vesk {

// The namespaces and the schema the recipient publishes for this message.
struct ScppSchema {
    static const QString NamespaceURI;
    static const QString SchemaInstanceURI;
    static const QString SchemaURL;
};

// A disc (a group of type 2) that holds a work.
struct ScppDisc {
    QString rec_albumref;
    QString rec_albumtitle;
    QString rec_upc;
    QString rec_label;
    QString rec_performer;
    std::optional<int> totaltime; // seconds of its ISRC codes; none without any
    int nbtracks = 0;
    std::optional<QString> labelscppid;
};

// What the writer reads besides the works: the list of label codes, and the
// discs of a work. The database form runs the writer's queries; the
// in-memory form is filled by its caller.
class ScppReferenceData {
public:
    virtual ~ScppReferenceData() = default;
    // Key (a label name) and SCPP id of every item of the list "Label codes
    // SCPP" that has a value, in the list's order.
    virtual QList<QPair<QString, QString>> LabelCodes() = 0;
    virtual QList<ScppDisc> DiscsOfWork(int idoeu) = 0;
};

class ScppReferenceTables : public ScppReferenceData {
public:
    void AddLabelCode(const QString& key, const QString& value) { m_labels.append({key, value}); }
    void AddDisc(int idoeu, const ScppDisc& disc) { m_discs[idoeu].append(disc); }

    QList<QPair<QString, QString>> LabelCodes() override { return m_labels; }
    QList<ScppDisc> DiscsOfWork(int idoeu) override { return m_discs.value(idoeu); }

private:
    QList<QPair<QString, QString>> m_labels;
    QHash<int, QList<ScppDisc>> m_discs;
};

// The two check digits of a 12-digit raw id: S = the digits weighted 13
// down to 2, key (101 - S mod 101) mod 100.
QString ScppRecordingKey(const QString& rawId);
// The declared recording's id: the company on 4 digits, the code row on 8,
// then their key.
QString ScppRecordingId(int company, int idcodeoeuvre);
// The country of an ISRC's first two letters, as the recipient names it.
QString ScppTerritoryCode(const QString& isrcPrefix);
// A recording's duration, PT3M5S.
QString ScppDuration(int seconds);
// A disc's total, a clock of one day: PT01H02M05S.
QString ScppTotalDuration(int seconds);

class ScppExporter : public AbstractExporter {
public:
    // Reads the label codes at once; a key listed twice is shown and its
    // first value kept.
    ScppExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName, int APartyID,
                 const QString& APartyName, bool AIsLicensed, std::shared_ptr<ScppReferenceData> reference);

    QString ExportType() const override;
    // The XML file's name from the folder of the proposal and the time;
    // False when the user keeps an existing file.
    bool DefineFilename(const QString& AFilename) override;
    void AddFileHeaders() override;
    void AddWork(int PassNumber, TWork& AWork) override;
    void AddFileFooters() override;
    void SaveFile() override;

    // Written in the closing comment.
    QString ProgramVersion;
    // Taken at construction; the name and every date of the header.
    QDateTime ExportDT;
    QString filename;
    int NbPhonogrammes = 0;
    int codedeclarantscpp = 0;
    QString nomdeclarantscpp;
    bool IsLicensed = false;
    TXMLStringList sl;
    QHash<QString, QString> labelscppids; // upper-cased label name to its id

private:
    void AddRecording(const TWork& AWork, const TRecording& rec);
    void AddParty(int depth, const char* element, const TShareHolder& h, bool withIpi);
    void AddDisc(const ScppDisc& disc);
    void Line(int depth, const QString& text);
    void Element(int depth, const char* name, const QString& content);

    std::shared_ptr<ScppReferenceData> m_reference;
};

} // namespace vesk
