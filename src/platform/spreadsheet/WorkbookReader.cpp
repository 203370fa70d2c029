#include "WorkbookReader.h"

#include "OdsReader.h"
#include "XlsReader.h"
#include "XlsxReader.h"
#include "ZipArchive.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace vesk::spreadsheet {

namespace {
const Cell kEmptyCell;
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
}

const Cell& Sheet::cell(int row, int column) const
{
    if (row < 0 || column < 0 || row >= int(m_rows.size()))
        return kEmptyCell;
    const auto& r = m_rows[size_t(row)];
    return column < int(r.size()) ? r[size_t(column)] : kEmptyCell;
}

int Sheet::lastDataRow() const
{
    for (int row = lastRow(); row >= 0; --row) {
        for (const Cell& c : m_rows[size_t(row)]) {
            if (c.type == CellType::Empty)
                continue;
            if (c.type == CellType::Text && c.string.trimmed().isEmpty())
                continue;
            return row;
        }
    }
    return -1;
}

void Sheet::set(int row, int column, Cell cell)
{
    if (cell.type == CellType::Empty || row < 0 || column < 0)
        return;
    if (row >= kMaxRows || column >= kMaxColumns)
        throw SpreadsheetError(QStringLiteral("Cellule hors des limites de la feuille « %1 » : ligne %2, colonne %3")
                                   .arg(m_name)
                                   .arg(row + 1)
                                   .arg(column + 1));
    if (row >= int(m_rows.size()))
        m_rows.resize(size_t(row) + 1);
    auto& r = m_rows[size_t(row)];
    if (column >= int(r.size()))
        r.resize(size_t(column) + 1);
    r[size_t(column)] = std::move(cell);
    m_lastColumn = std::max(m_lastColumn, column);
}

WorkbookReader::~WorkbookReader() = default;

std::unique_ptr<WorkbookReader> WorkbookReader::create(Kind kind)
{
    switch (kind) {
    case Kind::Xlsx:
        return std::make_unique<XlsxReader>();
    case Kind::Ods:
        return std::make_unique<OdsReader>();
    case Kind::Xls:
        return std::make_unique<XlsReader>();
    }
    return nullptr;
}

std::unique_ptr<WorkbookReader> WorkbookReader::open(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw SpreadsheetError(QStringLiteral("Impossible d'ouvrir le fichier %1 : %2").arg(fileName, file.errorString()));
    const QByteArray head = file.read(8);
    file.close();

    std::optional<Kind> kind;
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        kind = Kind::Xls;
    else if (head.startsWith("PK")) {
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

void WorkbookReader::load(const QString& fileName)
{
    m_sheets.clear();
    try {
        read(fileName);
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
    m_sheets.emplace_back(name);
    return m_sheets.back();
}

} // namespace vesk::spreadsheet
