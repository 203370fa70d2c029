// Reading a workbook of 500,000 cells (half numbers, half texts, through
// the shared string table) with the program's .xlsx reader, beside a bare
// baseline: the same members unzipped and tokenised by the XML reader alone.

#include "platform/spreadsheet/WorkbookReader.h"
#include "platform/spreadsheet/WorkbookWriter.h"
#include "platform/spreadsheet/ZipArchive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>

using namespace vesk::spreadsheet;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath("bench.xlsx");
    // 50,000 × 10 gives the 500,000 cells.
    constexpr int rows = 50000, cols = 10;
    {
        auto writer = WorkbookWriter::create(WorkbookWriter::Kind::Xlsx);
        writer->addSheet("Bench");
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // Odd columns get text and even ones numbers, five of each per row. With r % 1000,
                // the 250,000 text cells share 5,000 distinct strings.
                if (c % 2)
                    writer->writeText(0, r, c, QStringLiteral("r%1c%2").arg(r % 1000).arg(c));
                else
                    writer->writeNumber(0, r, c, r * cols + c + 0.5);
            }
        writer->save(file);
    }

    // The writer is gone and the file saved before the clock starts.
    QElapsedTimer timer;
    timer.start();
    qint64 tokens = 0;
    {
        ZipArchive zip(file);
        for (const char* member : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
            QXmlStreamReader xml(zip.read(QString::fromLatin1(member)));
            // atEnd also turns true on an XML error, so a malformed member ends the loop too.
            while (!xml.atEnd()) {
                xml.readNext();
                ++tokens;
            }
        }
    }
    // The baseline is taken once the archive is closed, and the same call starts the clock for the
    // reader.
    const qint64 baseline = timer.restart();

    auto reader = WorkbookReader::open(file);
    const qint64 ours = timer.elapsed();
    // This is the area of the used rectangle, not a count of filled cells: (49,999 + 1) × (9 + 1)
    // = 500,000.
    const int cells = (reader->sheet(0).lastRow() + 1) * (reader->sheet(0).lastColumn() + 1);
    std::printf("cells: %d (%lld XML tokens)\n", cells, tokens);
    std::printf("baseline (unzip + tokenise): %lld ms\n", baseline);
    std::printf("XlsxReader::open:            %lld ms (%.2fx)\n", ours,
                baseline ? double(ours) / double(baseline) : 0.0);
    return 0;
}
