#pragma once
// The generic template writer: a workbook whose columns a template file
// (".ecg") chooses. Each line of the template that is neither empty nor a
// comment ("#") is "token:header" and makes the next column: the header in
// the first row, then the token's value for each work, one row per work.
// Tokens name the work's fields and those of its first 20 writers and 20
// publishers (writer1_name ... publisher20_chain). The file is always an
// .xlsx workbook, whatever its name says.

#include "catalogexport_files.h"
#include "lib_catalogexports.h"

#include <QMap>
#include <QStringList>

#include <array>
#include <memory>

namespace vesk::spreadsheet {
class XlsxWriter;
}

namespace vesk {

class GenericExporter : public AbstractExporter {
public:
    static constexpr int kMaxHolders = 20; // writers, and publishers, per work
    // Report class of a template token the writer does not know.
    static constexpr int kRepUnknownToken = 395;

    // A missing template gives a workbook without cells.
    GenericExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName, const QString& ATemplateFilename);
    ~GenericExporter() override;

    // The template's lines, decoded by its byte-order mark (UTF-8, UTF-16),
    // or from the Windows code page without one.
    static QStringList ReadTemplate(const QString& fileName);

    QString ExportType() const override;
    bool DefineFilename(const QString& AFilename) override;
    // The header row; a token it does not know is reported (a warning) and
    // its column keeps only its header.
    void AddFileHeaders() override;
    void AddWork(int PassNumber, TWork& AWork) override;
    // Throws CatalogueExportError when the file cannot be written.
    void SaveFile() override;

    QStringList sl;              // the template's lines
    QMap<QString, QString> cols; // token -> column index, as decimal text
    int LineNumber = 0;          // row of the last row written
    TOverwriteQuestion AskOverwrite;

private:
    static constexpr int kWorkTokens = 9;
    static constexpr int kHolderTokens = 14;
    std::unique_ptr<spreadsheet::XlsxWriter> XLS;
    int m_sheet = 0;
    // the column of each token, -1 when none carries it
    std::array<int, kWorkTokens> m_work{};
    std::array<std::array<std::array<int, kHolderTokens>, kMaxHolders>, 2> m_holders{}; // writers, publishers
};

} // namespace vesk
