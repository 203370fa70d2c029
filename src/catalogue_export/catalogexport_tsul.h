#pragma once
// The TSUL writer: the whole catalogue on one sheet, a row per work. The
// work's own columns come first, then fixed blocks for up to eight creators
// and then for the publishers. Four layouts: 1 (title and local mechanical
// shares), 2 (with the work codes and local shares), 3 (with performer and
// film, and the chain letter) and 4 (everything, as the export window asks).
//
// Layouts 1, 2 and 4 are Excel 97-2003 workbooks (.xls). Layout 3 has 279
// columns, more than the 256 an .xls sheet holds, so it is written whole as
// an .xlsx workbook.

#include "catalogexport_files.h"
#include "lib_catalogexports.h"

#include "platform/spreadsheet/WorkbookWriter.h"

#include <array>
#include <memory>

namespace vesk {

class TSULExporter : public AbstractExporter {
public:
    // The holders looked at: creators among the first 8 entries of the
    // chain, publishers among the first 8 (layout 1: 11).
    static constexpr int kCreatorPositions = 8;
    static int PublisherPositions(int subType) { return subType == 1 ? 11 : 8; }

    TSULExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName, int ASubType);
    ~TSULExporter() override;

    QString ExportType() const override;
    bool DefineFilename(const QString& AFilename) override;
    void AddFileHeaders() override;
    void AddWork(int PassNumber, TWork& AWork) override;
    // Fits the first four columns to their contents.
    void AddFileFooters() override;
    // Throws CatalogueExportError when the file cannot be written.
    void SaveFile() override;

    // Columns of the layout's rows.
    int ColumnCount() const;
    bool IsXlsx() const { return SubType == 3; }

    int SubType;
    int LineNumber = 0;
    TOverwriteQuestion AskOverwrite;

private:
    void Text(int column, const QString& text);
    void Number(int column, double value);

    std::unique_ptr<spreadsheet::WorkbookWriter> XLS;
    int m_sheet = 0;
    std::array<qsizetype, 4> m_widths{}; // longest content of columns 0 to 3
};

} // namespace vesk
