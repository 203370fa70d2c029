/*
 * Picks the reader for a workbook file, runs it, and keeps the sheets it fills. A sheet is a list
 * of row entries, each with a repeat count and runs of equal cells, so large repeated areas take
 * little room. Readers add sheets and store cells through set() or setRows(), which charge a
 * budget shared by the workbook. load() then calls finish() on the sheets, because cell() searches
 * by halves and needs sorted rows and runs.
 */
#include "WorkbookReader.h"

#include "OdsReader.h"
#include "XlsReader.h"
#include "XlsxReader.h"
#include "ZipArchive.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <iterator>
#include <optional>

namespace vesk::spreadsheet {

namespace {
// Lookups return a reference, so gaps need a cell that outlives the call.
const Cell kEmptyCell;

// Text made only of spaces is no data here, though hasValue() accepts it and noteValue() counts
// it.
bool isData(const Cell& c)
{
    return c.hasValue() && !(c.type == CellType::Text && c.string.trimmed().isEmpty());
}
} // namespace

void Sheet::outside(qint64 row, qint64 column) const
{
    const QString where = QStringLiteral("cellule hors des limites de la feuille « %1 » : ligne %2, colonne %3")
                              .arg(m_name)
                              .arg(row + 1)
                              .arg(column + 1);
    if (m_budget && !m_budget->fileName().isEmpty())
        throw SpreadsheetError(QStringLiteral("Le fichier %1 ne peut être lu : %2").arg(m_budget->fileName(), where));
    throw SpreadsheetError(where.left(1).toUpper() + where.mid(1));
}

void CellBudget::reset(const QString& fileName)
{
    m_used = 0;
    m_fileName = fileName;
}

void CellBudget::charge(qint64 cells)
{
    // Comparing with what is left, instead of adding first, avoids an overflowing sum. A refused
    // charge leaves the count unchanged.
    if (cells > m_limit - m_used)
        throw SpreadsheetError(QStringLiteral("Le classeur %1 contient plus de %2 cellules (textes partagés compris) : "
                                              "il est refusé, sa lecture demanderait trop de mémoire")
                                   .arg(m_fileName)
                                   .arg(m_limit));
    m_used += cells;
}

// Finds the last entry starting at or before the place, then checks that its repeats reach it. An
// entry at row 4 with count 3 answers for rows 4 to 6; row 7 gives the empty cell, as do negative
// places.
const Cell& Sheet::cell(int row, int column) const
{
    auto r = std::upper_bound(m_rows.begin(), m_rows.end(), row, [](int v, const Row& x) { return v < x.row; });
    if (r == m_rows.begin() || row >= (--r)->row + r->count)
        return kEmptyCell;
    const auto& runs = r->runs;
    auto c = std::upper_bound(runs.begin(), runs.end(), column, [](int v, const Run& x) { return v < x.column; });
    if (c == runs.begin() || column >= (--c)->column + c->count)
        return kEmptyCell;
    return c->cell;
}

int Sheet::lastDataRow() const
{
    // Goes backwards, so the first entry with data decides. An entry at row 10 repeated 5 times
    // gives 14.
    for (auto r = m_rows.rbegin(); r != m_rows.rend(); ++r)
        for (const Run& run : r->runs)
            if (isData(run.cell))
                return r->row + r->count - 1;
    return -1;
}

void Sheet::noteValue(const Row& row, const Run& run)
{
    if (!run.cell.hasValue())
        return;
    m_lastRow = std::max(m_lastRow, row.row + row.count - 1);
    m_lastColumn = std::max(m_lastColumn, run.column + run.count - 1);
}

// Appends without searching, which keeps storing in order cheap. A cell that comes out of order
// only raises m_unsorted, and finish() puts it in place.
void Sheet::set(int row, int column, Cell cell)
{
    if (cell.type == CellType::Empty)
        return;
    if (row < 0 || column < 0 || row >= kMaxRows || column >= kMaxColumns)
        outside(row, column);
    // A long text costs extra cells, so the limit also covers the memory of strings.
    if (m_budget)
        m_budget->charge(1 + cell.string.size() / CellBudget::kCharactersPerCell);
    if (m_rows.empty() || m_rows.back().row + m_rows.back().count <= row) {
        m_rows.push_back({row, 1, {}});
    } else if (m_rows.back().row != row || m_rows.back().count != 1) {
        m_unsorted = true; // an earlier row: sorted in by finish()
        // An equal column counts as unsorted too, since finish() must drop the earlier cell.
        m_rows.push_back({row, 1, {}});
    } else if (!m_rows.back().runs.empty() && m_rows.back().runs.back().column >= column) {
        m_unsorted = true;
    }
    Row& r = m_rows.back();
    r.runs.push_back({column, 1, std::move(cell)});
    noteValue(r, r.runs.back());
}

// Stores one row pattern for a block of equal rows. Unlike set(), it refuses rows or runs out of
// order instead of sorting them later. An empty pattern returns first and leaves no entry, so gaps
// cost nothing.
void Sheet::setRows(int row, int rows, std::vector<Run> runs)
{
    if (runs.empty() || rows <= 0)
        return;
    if (row < 0 || qint64(row) + rows > kMaxRows)
        outside(qint64(row) + rows - 1, runs.front().column);
    if (!m_rows.empty() && m_rows.back().row + m_rows.back().count > row)
        throw SpreadsheetError(
            QStringLiteral("Feuille « %1 » : lignes %2 stockées dans le désordre").arg(m_name).arg(row + 1));
    qint64 perRow = 0, texts = 0;
    int end = 0;
    for (const Run& run : runs) {
        // A run at column 2 with count 3 sets end to 5, so a next run at column 4 overlaps and is
        // refused.
        if (run.count <= 0 || run.column < end || qint64(run.column) + run.count > kMaxColumns)
            outside(row, qint64(run.column) + std::max(run.count, 1) - 1);
        end = run.column + run.count;
        perRow += run.count;
        texts += run.cell.string.size() / CellBudget::kCharactersPerCell; // one text for all its repeats
    }
    // Repeats are charged in full although stored once: 3 cells over 100 rows cost 300, plus the
    // texts counted once.
    if (m_budget)
        m_budget->charge(perRow * rows + texts); // at most 2^34 cells: no overflow
    m_rows.push_back({row, rows, std::move(runs)});
    // The runs were moved into the entry, so they are read from there.
    for (const Run& run : m_rows.back().runs)
        noteValue(m_rows.back(), run);
}

// Restores the order that cell() relies on. Rows stored as 5, 2, 5 sort to 2, 5, 5 and merge into
// 2, 5. Both sorts are stable, so of two cells at one place the later stored comes last and wins.
void Sheet::finish()
{
    if (!m_unsorted)
        return;
    // Only set() stores out of order, one cell a row entry: gather the
    // entries of each row, then keep the last cell stored at each column.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row& a, const Row& b) { return a.row < b.row; });
    std::vector<Row> rows;
    for (Row& r : m_rows) {
        if (!rows.empty() && rows.back().row == r.row && rows.back().count == 1 && r.count == 1)
            std::move(r.runs.begin(), r.runs.end(), std::back_inserter(rows.back().runs));
        else
            rows.push_back(std::move(r));
    }
    // The bounds are counted afresh, because a value noted by set() may since have been replaced
    // by a blank cell.
    m_lastRow = m_lastColumn = -1;
    for (Row& r : rows) {
        std::stable_sort(r.runs.begin(), r.runs.end(), [](const Run& a, const Run& b) { return a.column < b.column; });
        std::vector<Run> kept;
        kept.reserve(r.runs.size());
        for (Run& run : r.runs) {
            if (!kept.empty() && kept.back().column == run.column)
                kept.back() = std::move(run);
            else
                kept.push_back(std::move(run));
        }
        r.runs = std::move(kept);
        for (const Run& run : r.runs)
            noteValue(r, run);
    }
    m_rows = std::move(rows);
    m_unsorted = false;
}

WorkbookReader::~WorkbookReader() = default;

std::unique_ptr<WorkbookReader> WorkbookReader::create(Kind kind)
{
    switch (kind) {
    case Kind::Xlsx: return std::make_unique<XlsxReader>();
    case Kind::Ods: return std::make_unique<OdsReader>();
    case Kind::Xls: return std::make_unique<XlsReader>();
    }
    return nullptr;
}

// The contents decide before the suffix: a zip archive holding xl/workbook.xml is read as Xlsx
// even when named .xls. The suffix serves only when the contents settle nothing.
std::unique_ptr<WorkbookReader> WorkbookReader::open(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw SpreadsheetError(
            QStringLiteral("Impossible d'ouvrir le fichier %1 : %2").arg(fileName, file.errorString()));
    const QByteArray head = file.read(8);
    file.close();

    std::optional<Kind> kind;
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        kind = Kind::Xls;
    else if (head.startsWith("PK")) {
        // Both zip formats start alike, so a member name tells them apart.
        ZipArchive zip(fileName);
        if (zip.contains(QStringLiteral("xl/workbook.xml")))
            kind = Kind::Xlsx;
        else if (zip.contains(QStringLiteral("content.xml")))
            kind = Kind::Ods;
    }
    if (!kind) {
        const QString suffix = QFileInfo(fileName).suffix().toLower();
        if (suffix == u"xlsx" || suffix == u"xltx" || suffix == u"xlsm")
            kind = Kind::Xlsx;
        else if (suffix == u"ods")
            kind = Kind::Ods;
        else if (suffix == u"xls")
            kind = Kind::Xls;
        else
            throw SpreadsheetError(QStringLiteral("Le fichier %1 n'est pas un classeur reconnu").arg(fileName));
    }
    auto reader = create(*kind);
    reader->load(fileName);
    return reader;
}

// The budget is reset before reading because its count and file name serve the new sheets. On
// failure no half-read sheet stays behind, and the error goes on to the caller.
void WorkbookReader::load(const QString& fileName)
{
    m_sheets.clear();
    m_budget.reset(fileName);
    try {
        read(fileName);
        for (Sheet& s : m_sheets)
            s.finish();
    } catch (...) {
        m_sheets.clear();
        throw;
    }
}

QStringList WorkbookReader::sheetNames() const
{
    QStringList names;
    for (const Sheet& s : m_sheets)
        names << s.name();
    return names;
}

// The first match wins when names differ only by letter case; -1 means none.
int WorkbookReader::sheetIndex(const QString& name) const
{
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i].name().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const Sheet& WorkbookReader::sheet(int index) const
{
    if (index < 0 || index >= sheetCount())
        throw SpreadsheetError(QStringLiteral("Pas de feuille numéro %1 dans le classeur").arg(index));
    return m_sheets[size_t(index)];
}

const Sheet& WorkbookReader::sheet(const QString& name) const
{
    const int index = sheetIndex(name);
    if (index < 0)
        throw SpreadsheetError(QStringLiteral("Pas de feuille « %1 » dans le classeur").arg(name));
    return m_sheets[size_t(index)];
}

Sheet& WorkbookReader::addSheet(const QString& name)
{
    // The sheets share the reader's own budget by address, so the limit applies to their total.
    m_sheets.emplace_back(name, &m_budget);
    return m_sheets.back();
}

} // namespace vesk::spreadsheet
