#pragma once
// Tabular exporter: typed columns declared once, rows filled value by value
// by token, written as delimited text or as a workbook, all at SaveFile.

#include "platform/core/Failure.h"
#include "platform/spreadsheet/WorkbookWriter.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace vesk {

// A call made out of order (no column declared, no file name) or a value the
// exporter cannot write; the message says which.
class TabularExportError : public Failure {
public:
    using Failure::Failure;
};

// A text longer than a workbook cell holds: the export stops with it rather
// than cut the text or lose it.
class ExporterTextTooLong : public TabularExportError {
public:
    // Row and column from 1; the column's header, empty for a raw line.
    ExporterTextTooLong(int row, int column, const QString& header, qsizetype length);
};

class TExportField {
public:
    TExportField(QChar type, const QString& name, const QString& header);

    QString FName; // the token, in lower case
    QChar FType;   // S text, F floating, I integer, D date, B Boolean
    QString FHeader;
    QVariant FValue; // the current row's value; null when not set

    // The current value as delimited text (not yet quoted).
    QString Write() const;
};

class TZelExporter {
public:
    TZelExporter();
    ~TZelExporter();
    TZelExporter(const TZelExporter&) = delete;
    TZelExporter& operator=(const TZelExporter&) = delete;

    QChar FDelimiter = u'\t';
    bool FWantExcel = false;
    QString FFileName;
    bool FCsvUTF8 = true;

    TExportField& AddField(QChar type, const QString& token, const QString& header);
    TExportField& AddString(const QString& token, const QString& header) { return AddField(u'S', token, header); }
    TExportField& AddFloat(const QString& token, const QString& header) { return AddField(u'F', token, header); }
    TExportField& AddInteger(const QString& token, const QString& header) { return AddField(u'I', token, header); }
    TExportField& AddDate(const QString& token, const QString& header) { return AddField(u'D', token, header); }
    TExportField& AddBoolean(const QString& token, const QString& header) { return AddField(u'B', token, header); }

    void WriteHeader();
    void WriteRaw(const QString& text);
    void SetValue(const QString& token, const QVariant& value);
    void NewLine();
    void WriteLine();
    void ClearValues();
    void ClearFields();
    void SaveFile();

    const std::vector<std::unique_ptr<TExportField>>& Fields() const { return FFields; }

    // The delimited-text quoting rule, shared with other text writers.
    static QString QuoteCsvValue(QChar separator, const QString& text);

private:
    std::vector<std::unique_ptr<TExportField>> FFields;
    QStringList sl;
    std::unique_ptr<spreadsheet::WorkbookWriter> XLS;
    bool ValuesAdded = false;
    int ExcelLineNumber = 0;

    // Writes a text cell; throws ExporterTextTooLong for a text no cell holds.
    void writeExcelText(int column, const QString& header, const QString& text);
    void checkExcelText(int column, const QString& header, const QString& text) const;
};

} // namespace vesk
