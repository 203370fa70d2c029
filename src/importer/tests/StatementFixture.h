#pragma once
// A royalty statement as a collecting society sends it, written record by
// record, with what a sound reading of it must give worked out while it is
// written (never by reading it back): 54 columns separated by ";", a few
// lines before the header line, amounts with decimal commas, dates in the
// three forms the engine reads, comments holding quoted line breaks, titles
// holding the delimiter or quotes, and malformed lines (sub-totals without a
// work code, amounts that are not numbers, empty lines).
//
// The caller side reads it under a filter binding 23 of the columns by
// their header text, with a post script on the title, and sums what it is
// handed; the two sides must agree.

#include "importer/zelImporter.h"

#include <QString>

#include <array>
#include <cstdint>

namespace vesk::test {

// Windows-1252 (the societies' usual) or UTF-8 (what the memory map reads).
enum class StatementEncoding { Ansi, Utf8 };

// The figures of the records a reading must hand over.
struct StatementFigures {
    static constexpr int Amounts = 5; // taux, part, brut, commission, net
    qint64 records = 0;
    std::array<double, Amounts> sums{};
    qint64 quantity = 0;
    qint64 dayNumbers = 0;                      // the Julian days of the three dates of every record
    qint64 datesOffMidnight = 0;                // dates handed over with a time of day (none should be)
    quint64 textHash = 14695981039346656037ull; // titles and comments, in order
    bool operator==(const StatementFigures&) const = default;
};

struct StatementWritten {
    StatementFigures expected;
    qint64 physicalLines = 0;
    qint64 quotedBreaks = 0; // records spanning more than one line
    qint64 malformed = 0;
    qint64 bytes = 0;
};

// Writes a statement of `records` data lines (plus the lines before the
// header and the header) and gives what reading it must yield.
StatementWritten WriteStatement(const QString& path, qint64 records,
                                StatementEncoding encoding = StatementEncoding::Ansi, std::uint32_t seed = 1);

// The 54 column names of the header line.
const std::array<QString, 54>& StatementColumns();

// The caller's side: the field definitions the filter binds, the filter
// (`engine` is the text of the filter header's engine attribute, e.g.
// "stream.cp1252"; `extra` more attributes of the header, e.g.
// reconcile="1"), and the sums of what the post callback receives.
class StatementReader {
public:
    explicit StatementReader(TImporter& imp);
    static QString Filter(const QString& engine, const QString& extra = {});
    impProcessResultStatus run(const QString& path, const QString& engine, const QString& extra = {},
                               TImporterLogCallback log = {});
    StatementFigures figures;

private:
    void post(TImpZone* zone);
    TImporter& m_imp;
    std::array<TImpZoneField*, StatementFigures::Amounts> m_amounts{};
    TImpZoneField* m_quantity = nullptr;
    std::array<TImpZoneField*, 3> m_dates{};
    TImpZoneField* m_title = nullptr;
    TImpZoneField* m_comment = nullptr;
};

// The hash the figures keep of a record's title and comment.
void HashStatementTexts(quint64& hash, const QString& title, const QString& comment);

} // namespace vesk::test
