#pragma once
// The catalogue-shipment writer: a fixed-width text file for the royalty
// systems of partners. A header line, then for each work its description,
// the links of its creators and publishers (with their extended links and
// societies from format version 2 on), a territory, the names, role
// descriptions, societies and comment; a trailer counts works and lines.
// Lines are 212 characters (the territory line 211), in the Windows code
// page, each ended by CR LF.

#include "catalogexport_files.h"
#include "lib_catalogexports.h"

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QStringList>

#include <functional>
#include <map>

namespace vesk {

class CatalogShipmentExporter : public AbstractExporter {
public:
    // Report classes: a society the society names do not hold, a society id
    // too large for the file, a work with more links than the file numbers.
    static constexpr int kRepUnknownSociety = 391;
    static constexpr int kRepSocietyOutOfRange = 392;
    static constexpr int kRepTooManyLinks = 393;

    CatalogShipmentExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName, const QString& ASenderName,
                            int AVersion);

    QString ExportType() const override;
    bool DefineFilename(const QString& AFilename) override;
    void AddFileHeaders() override;
    void AddWork(int PassNumber, TWork& AWork) override;
    void AddFileFooters() override;
    // Writes the file; the header carries idExport as it is now, so the run
    // gives the export its key before saving. Throws CatalogueExportError.
    void SaveFile() override;

    // The whole file as SaveFile writes it.
    QByteArray Output() const;

    // society id -> name, filled by the caller before the first work
    std::map<int, QString> sprd;
    TOverwriteQuestion AskOverwrite;
    // The information shown once per file when a creator has no last name.
    std::function<void(const QString& message)> Inform;
    // The date of the header.
    std::function<QDate()> Today = [] { return QDate::currentDate(); };

    QString SenderName;
    int version = 1;
    bool alert_separationnomprenom = false;
    int nbrec = 0;
    int nbsongs = 0;

private:
    void Line(const QString& line);
    QByteArray HeaderLine() const;
    QString ParentKey(const TShareHolder& h, const QString& roleCode) const;
    QString ChainNumber(const TShareHolder& h);
    QString SocietyField4(int id, const TWork& work);

    bool m_headerWritten = false;
    QByteArray m_body; // the lines after the header
    QStringList capa;  // role codes in order of first use
    QMap<QString, QString> lett_ed, lett_se, normlett;
};

} // namespace vesk
