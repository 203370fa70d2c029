#pragma once
// The bulk importer's reading, naming and row texts: any sheet or delimited
// text file, without a filter, its header line turned into field names and
// every line below it handed over as one JSON object text.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vesk {

using TBulkImporterStartCallback = std::function<void(void* Sender, const QString& Filename, const QString& TabName)>;
using TBulkImporterPostCallback = std::function<void(void* Sender, int lineenumber, const QString& json)>;
using TBulkImporterStopCallback = std::function<void(void* Sender, bool Success)>;

class TBulkImporterModel {
public:
    // Settings, as the window shows them.
    QString EFilename;
    QString EType = QStringLiteral("CSV"); // "XLS", "CSV" or "FIX"
    bool cbUnQuote = false;
    QString EDelim;      // at most 3 characters; "$09" is the tab
    int EHeaderH = 1;    // from 1; 0 or less: no header line
    QString EMaxLine;    // empty until the window is shown, then 300
    QString EXlsTab;     // the sheet to read, empty for the first
    QStringList XlsTabs; // the workbook's sheets, filled by LoadPreview

    // The preview: names row, captions and rows 1..n (row r is line r);
    // a cell that never got a value is empty (no value at all).
    QStringList Names;
    QStringList Captions;
    std::vector<std::vector<std::optional<QString>>> Rows; // Rows[r-1][c]

    // What showing the window does to the settings.
    void Shown();
    // Reads the file into the preview; throws a Failure with the
    // reader's message for a workbook it cannot read or a header line
    // beyond the last line.
    void LoadPreview();
    void MakeHeadersUnique();
    // The JSON object text of preview row r (from 1); its texts escaped by
    // the toolkit's JsonEscape.
    QString RowJson(int r) const;
    // The filter field element for the data column c (from 0).
    QString CopyDefinition(int c) const;
    // Hands every row below the header over; returns the message the
    // window shows ("Import done, %d line(s)" or the error's text).
    QString Import(void* sender, const TBulkImporterStartCallback& start, const TBulkImporterPostCallback& post,
                   const TBulkImporterStopCallback& stop, const std::function<void(int)>& progress = {});

    static QString ColumnLetters(int c);
    static QString FieldName(const QString& header);
    int ColumnCount() const { return int(Names.size()); }

private:
    void loadCsv();
    void loadWorkbook();
    int maxLines() const;
};

} // namespace vesk
