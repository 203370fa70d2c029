#pragma once
// The CWR writer: one registration file, version 2.1 or 2.2, for one
// receiving society. Pass 1 writes the works new to the receiver (NWR
// group), pass 2 the works to revise (REV group); a pass without a
// transaction leaves no group. Each transaction carries the work, its
// publishers, writers and territories, alternative titles, performers,
// recordings, library origin and remarks.

#include "catalogexport_cwrsources.h"
#include "lib_catalogexports.h"

#include <QByteArray>
#include <QDateTime>
#include <QTemporaryFile>

#include <memory>

namespace vesk {

// Field formats shared by every record (each field is cut to its width).
QString CwrText(const QString& s, int width);
QString CwrTitle(const QString& s);
QString CwrName(const QString& s);
QString CwrAlnum(const QString& s);
QString CwrShare(double percent);

struct CwrSettings {
    QString registeringcompany_IPI;
    QString registeringcompany_SenderID;
    int wantedTisN = -1; // -1: every territory
    QString Submitter_3LetterCode;
    QString Receiver_3LetterCode; // "058" is SACEM
    QString ExportPath;
    bool LocalRegistration = false; // SACEM quotas stand for the PR and MR shares
    bool IncludeSE = true;          // administrators and sub-publishers after their publisher
    bool NewStyle = false;          // chains resolved for the recipient
    QString CWRVersion = QStringLiteral("2.1");
};

class CWRExporter : public AbstractExporter {
public:
    // `reference` and `history` are required; they are read at the first
    // work and by SaveFile.
    CWRExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName, const CwrSettings& settings,
                std::shared_ptr<CwrReferenceData> reference, std::shared_ptr<ExportNameHistory> history);
    ~CWRExporter() override;

    QString ExportType() const override;
    // The name is built by SaveFile.
    bool DefineFilename(const QString& AFilename) override;
    void AddFileHeaders() override;
    void AddFileFooters() override;
    void AddPassFooters(int passnumber) override;
    void AddWork(int PassNumber, TWork& AWork) override;
    // The second pass takes only the works to revise.
    bool TakesWork(int PassNumber, const TWork& AWork) const override;
    void PrepareWorks(const QList<int>& keys) override { m_reference->PrepareWorks(keys); }
    // Numbers the file of the year and gives the lines written so far that
    // name, replacing a file of the same name; FFilename is then the full
    // name.
    void SaveFile() override;
    // Removes the lines written so far: the file will not be saved.
    void DiscardFile() override;

    // Written in the HDR of a 2.2 file.
    QString ProgramVersion;
    // Bytes of lines held in memory before they are appended to the file.
    static constexpr qsizetype DefaultSpillBytes = qsizetype(1) << 20;
    qsizetype SpillBytes = DefaultSpillBytes;
    // The time of the HDR and the year of the file name.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    const CwrSettings& Settings() const { return m_s; }
    bool IsV22() const { return m_s.CWRVersion == u"2.2"; }
    // Lines so far, in the file's code page and each ended by CR LF. Past
    // SpillBytes the lines go to a temporary file in the export folder, read
    // back here; SaveFile renames that file, so that an export that stops
    // before leaves no partial file under the final name.
    QByteArray Output() const;

    int nbrecs = 0;  // lines so far, HDR and TRL excluded
    int nbtrans = 0; // transactions in the current group
    int nbgroups = 0;
    int nbtotaltransactions = 0;  // transactions in closed groups
    int nblinesintransaction = 0; // lines of the current group, GRH included

private:
    enum class HolderRecord { SPU, OPU, SWR, OWR };

    void AddPassHeadersOnFirstTransaction(int passnumber);
    // Publishers, writers and their territories (the sequence numbers of the
    // original publishers are left on the holders).
    void AddChainRecords(TWork& AWork);
    // ALT, PER, REC, ORN and ARI.
    void AddWorkDetailRecords(const TWork& AWork);
    // A further line of the current transaction.
    void NextRecord();
    void AddHolderRecords(HolderRecord type, TShareHolder& h, const TWork& work);
    void AddTerritoryLines(bool spt, const TShareHolder& h);
    void AddTerritoryRecord(bool spt, const TShareHolder& h, bool include, int tisn);
    void AddPwrLines(const TShareHolder& writer, const TWork& work);
    void ReportHolder(TReportType type, int reportClass, const TShareHolder& h);
    void ReportWork(TReportType type, int reportClass, const TWork& work, const QString& message = QString());

    // A transaction line: record type, transaction and record sequences.
    QString Prefix(const char* recordType) const;
    void WriteLine(const QString& line);
    // The lines held so far appended to the temporary file.
    void Spill();
    QString Folder() const;

    double OwnedPR(const TShareHolder& h) const;
    double OwnedMR(const TShareHolder& h) const;
    double CollectedPR(const TShareHolder& h) const;
    double CollectedMR(const TShareHolder& h) const;

    CwrSettings m_s;
    std::shared_ptr<CwrReferenceData> m_reference;
    std::shared_ptr<ExportNameHistory> m_history;
    bool m_opened = false;
    QByteArray m_out; // lines not yet in the file
    std::unique_ptr<QTemporaryFile> m_file;
    QString m_spilledTo; // where the lines before m_out are, once spilled

    // The transaction being written.
    int m_recordSeq = 0;
    int m_pubSeq = 0;
    int m_territorySeq = 0;
};

} // namespace vesk
