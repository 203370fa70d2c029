// Reading a statement of 100 000 rows (two sheets of 50 000: an .xls sheet
// holds 65 536) with the program's .xls reader, beside a bare baseline (the
// file read and the records of its workbook stream walked, nothing decoded),
// beside the .xlsx reader on the same content, and beside FreeXL when it was
// found at build time (the library the program read .xls with before).

#include "platform/spreadsheet/CompoundFile.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "platform/spreadsheet/WorkbookWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>

#ifdef VESK_BENCH_FREEXL
#include <freexl.h>
#endif

using namespace vesk::spreadsheet;

namespace {

// The header row of each sheet is part of these counts: a sheet holds one header and 49,999
// statement rows, so 100,000 rows carry 99,998 lines of data.
constexpr int kRows = 100000;
constexpr int kRowsPerSheet = 50000;

// A royalty statement: title, performer, code, date, quantity, rate, amount.
void writeStatement(WorkbookWriter& w)
{
    // One format object serves every date of both sheets.
    const CellFormat date{false, QStringLiteral("dd/mm/yyyy")};
    // 100,000 / 50,000 gives two passes, one sheet each; the division must stay exact for kRows to
    // match the rows written.
    for (int s = 0; s < kRows / kRowsPerSheet; ++s) {
        const int sheet = w.addSheet(QStringLiteral("Relevé %1").arg(s + 1));
        const char* headers[] = {"Titre", "Interprète", "Code", "Date", "Quantité", "Taux", "Montant"};
        for (int c = 0; c < 7; ++c)
            w.writeText(sheet, 0, c, QString::fromUtf8(headers[c]));
        // Row 0 is taken by the headers, so n runs from 1 to 49,999 on the first sheet and from
        // 50,001 to 99,999 on the second, without a repeat.
        for (int r = 1; r < kRowsPerSheet; ++r) {
            const int n = s * kRowsPerSheet + r;
            // The remainders make texts recur, with at most 5,000 titles and 700 performers, while
            // the code below differs on each row: n = 50,001 gives "FR-Z03-0050001".
            w.writeText(sheet, r, 0, QStringLiteral("Chanson n° %1 de l'été").arg(n % 5000));
            w.writeText(sheet, r, 1, QStringLiteral("Interprète %1").arg(n % 700));
            w.writeText(sheet, r, 2, QStringLiteral("FR-Z03-%1").arg(n, 7, 10, QLatin1Char('0')));
            // n % 365 goes from 0 to 364, which keeps the dates within 2023.
            w.writeDate(sheet, r, 3, QDate(2023, 1, 1).addDays(n % 365), date);
            w.writeNumber(sheet, r, 4, n % 250);
            w.writeNumber(sheet, r, 5, 0.0125 + (n % 7) * 0.001);
            // The amount is quantity times rate: for n = 10, 10 × (0.0125 + 3 × 0.001) = 0.155.
            w.writeNumber(sheet, r, 6, (n % 250) * (0.0125 + (n % 7) * 0.001));
        }
    }
}

// Counts the cells that hold a value. lastRow and lastColumn are inclusive, hence the <= in the
// loops, and each hasValue adds 0 or 1.
qint64 cellsOf(const WorkbookReader& r)
{
    qint64 cells = 0;
    for (int s = 0; s < r.sheetCount(); ++s)
        for (int row = 0; row <= r.sheet(s).lastRow(); ++row)
            for (int c = 0; c <= r.sheet(s).lastColumn(); ++c)
                cells += r.cell(s, row, c).hasValue();
    return cells;
}

#ifdef VESK_BENCH_FREEXL
// Every cell through FreeXL, as the program's former reader fetched them.
qint64 readWithFreeXL(const QString& file)
{
    const void* h = nullptr;
    // A count is never negative, so -1 tells a file that could not be opened from an empty one.
    if (freexl_open(QFile::encodeName(file).constData(), &h) != FREEXL_OK || !h)
        return -1;
    unsigned int sheets = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheets);
    qint64 cells = 0;
    for (unsigned short s = 0; s < sheets; ++s) {
        // Dimensions and cell values are those of the active worksheet, so the selection has to
        // come before both.
        freexl_select_active_worksheet(h, s);
        unsigned int rows = 0;
        unsigned short columns = 0;
        freexl_worksheet_dimensions(h, &rows, &columns);
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                // Empty cells are left out, which keeps the count comparable with that of cellsOf.
                if (freexl_get_cell_value(h, r, c, &v) == FREEXL_OK && v.type != FREEXL_CELL_NULL)
                    ++cells;
            }
    }
    freexl_close(h);
    return cells;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString xls = dir.filePath(QStringLiteral("releve.xls"));
    const QString xlsx = dir.filePath(QStringLiteral("releve.xlsx"));
    // Both files are written before the timer exists, so no figure includes the cost of writing.
    for (const auto& [kind, file] : {std::pair{WorkbookWriter::Kind::Xls, xls}, {WorkbookWriter::Kind::Xlsx, xlsx}}) {
        auto w = WorkbookWriter::create(kind);
        writeStatement(*w);
        w->save(file);
    }

    QElapsedTimer timer;
    timer.start();
    qint64 records = 0;
    {
        QFile f(xls);
        f.open(QIODevice::ReadOnly);
        const QByteArray stream = CompoundFile(f.readAll()).stream(QStringLiteral("Workbook"));
        // A record is a 2-byte type, a 2-byte little-endian length, then that many bytes: a length
        // of 16 moves on by 20. The test keeps the header read inside the stream, and a step of at
        // least 4 ends the loop.
        for (qsizetype at = 0; at + 4 <= stream.size(); ++records)
            at += 4 + qFromLittleEndian<quint16>(stream.constData() + at + 2);
    }
    // restart returns the elapsed time and sets the clock back to zero, so the next measurement
    // begins here.
    const qint64 baseline = timer.restart();

    auto reader = WorkbookReader::open(xls);
    const qint64 ours = timer.restart();
    // Counting comes after the reading was taken; ours covers open alone.
    const qint64 cells = cellsOf(*reader);
    reader.reset();

    // Drops the time spent counting cells and freeing the first reader.
    timer.restart();
    auto xlsxReader = WorkbookReader::open(xlsx);
    const qint64 xlsxTime = timer.elapsed();
    const qint64 xlsxCells = cellsOf(*xlsxReader);
    xlsxReader.reset();

    // A baseline under one millisecond reads as 0; the ratio is then printed as 0.00 instead of
    // dividing by zero.
    auto ratio = [baseline](qint64 t) { return baseline ? double(t) / double(baseline) : 0.0; };
    std::printf("rows: %d in 2 sheets, cells: %lld (.xlsx: %lld), records: %lld, .xls file: %lld bytes\n", kRows, cells,
                xlsxCells, records, qint64(QFile(xls).size()));
    std::printf("baseline (read the file, walk its records): %lld ms\n", baseline);
    std::printf("XlsReader::open:                            %lld ms (%.2fx)\n", ours, ratio(ours));
#ifdef VESK_BENCH_FREEXL
    // Unlike the figures for the two readers, this one covers opening, fetching each cell and
    // closing.
    timer.restart();
    const qint64 freexlCells = readWithFreeXL(xls);
    const qint64 freexl = timer.elapsed();
    std::printf("FreeXL, every cell:                         %lld ms (%.2fx), cells: %lld\n", freexl, ratio(freexl),
                freexlCells);
#else
    std::printf("FreeXL: not found at build time\n");
#endif
    std::printf("XlsxReader::open, same content:             %lld ms (%.2fx)\n", xlsxTime, ratio(xlsxTime));
    return 0;
}
