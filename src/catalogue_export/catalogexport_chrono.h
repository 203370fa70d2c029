#pragma once
// The Chrono writer: the catalogue as an .xlsx workbook, a row per work
// followed by a row per holder of its share chain, under three header rows
// (English captions, French captions, and the column tokens, hidden); a
// closing line counts the works.

#include "catalogexport_files.h"
#include "lib_catalogexports.h"

#include <memory>

namespace vesk::spreadsheet {
class XlsxWriter;
}

namespace vesk {

class ChronoExporter : public AbstractExporter {
public:
    ChronoExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName);
    ~ChronoExporter() override;

    QString ExportType() const override;
    bool DefineFilename(const QString& AFilename) override;
    void AddFileHeaders() override;
    void AddWork(int PassNumber, TWork& AWork) override;
    // The count of works, the hidden token row and the column widths.
    void AddFileFooters() override;
    // Throws CatalogueExportError when the file cannot be written.
    void SaveFile() override;

    // Column widths in 1/256 of a character.
    static constexpr int kWideColumn = 8000;
    static constexpr int kNarrowColumn = 4000;

    int LineNumber = 3; // row of the next work
    int CountWorks = 0;
    TOverwriteQuestion AskOverwrite;

private:
    std::unique_ptr<spreadsheet::XlsxWriter> XLS;
    int m_sheet = 0;
};

} // namespace vesk
