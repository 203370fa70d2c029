#pragma once
// The IRS writer: one JSON file asking the international ISWC database to
// find or assign the ISWC of each work that has none, with its creators and
// publishers by IPI name number and its recordings' ISRCs. Works that have
// an ISWC, or holders without IPI, are left out and reported.

#include "catalogexport_textfiles.h"
#include "lib_catalogexports.h"

#include <QDateTime>

namespace vesk {

struct IrsSettings {
    QString registeringcompany_IPI; // digits, as the server cleans it
    QString registeringcompany_SenderID;
    QString registeringcompany_Email;
    QString Submitter_3LetterCode;
    QString Receiver_3LetterCode; // the recipient's agency code, "058"
};

// The JSON integer of a code made of digits: without leading zeros ("0"
// for zeros only); a null text when the code is empty or holds anything but
// digits once trimmed.
QString IrsNumber(const QString& code);

class IRSExporter : public AbstractExporter {
public:
    IRSExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName, const IrsSettings& settings);

    QString ExportType() const override;
    // The JSON file's name, from the folder of the proposal, the time and
    // the agencies; False when the user keeps an existing file.
    bool DefineFilename(const QString& AFilename) override;
    // Throws CatalogueExportError when the agency code or the company's IPI
    // is not a number: no file the recipient reads could be written.
    void AddFileHeaders() override;
    void AddWork(int PassNumber, TWork& AWork) override;
    void AddFileFooters() override;
    // No file when no work qualified: the user is told so instead.
    void SaveFile() override;

    // Taken at construction; the name and the creation time of the file.
    QDateTime ExportDT;
    QString filename;
    int NbOeuvres = 0;
    TXMLStringList sl;

    const IrsSettings& Settings() const { return m_s; }

private:
    IrsSettings m_s;
};

} // namespace vesk
