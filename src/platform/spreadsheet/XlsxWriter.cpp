#include "XlsxWriter.h"

#include <QFile>
#include <QSaveFile>

#include <xlsxwriter.h>

namespace vesk::spreadsheet {

namespace {
QString lxwMessage(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}
}

XlsxWriter::XlsxWriter()
{
    if (!m_dir.isValid())
        throw SpreadsheetError(QStringLiteral("Dossier temporaire impossible à créer : %1").arg(m_dir.errorString()));
    m_tempDirName = QFile::encodeName(m_dir.path());
    m_tempName = QFile::encodeName(m_dir.filePath(QStringLiteral("workbook.xlsx")));
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = m_tempDirName.data();
    options.use_zip64 = LXW_TRUE;  // large exports must not fail at 4 GB of XML
    m_workbook = workbook_new_opt(m_tempName.constData(), &options);
    if (!m_workbook)
        throw SpreadsheetError(QStringLiteral("Classeur impossible à créer"));
}

XlsxWriter::~XlsxWriter()
{
    if (m_workbook)
        lxw_workbook_free(m_workbook);
}

int XlsxWriter::addSheet(const QString& name)
{
    if (!m_workbook)
        throw SpreadsheetError(QStringLiteral("Classeur déjà enregistré"));
    const QByteArray utf8 = name.toUtf8();
    if (!name.isEmpty()) {
        const lxw_error error = workbook_validate_sheet_name(m_workbook, utf8.constData());
        if (error != LXW_NO_ERROR)
            throw SpreadsheetError(QStringLiteral("Nom de feuille « %1 » refusé : %2").arg(name, lxwMessage(error)));
    }
    lxw_worksheet* ws = workbook_add_worksheet(m_workbook, name.isEmpty() ? nullptr : utf8.constData());
    if (!ws)
        throw SpreadsheetError(QStringLiteral("Feuille « %1 » impossible à ajouter").arg(name));
    m_sheets.push_back(ws);
    return int(m_sheets.size()) - 1;
}

lxw_worksheet* XlsxWriter::worksheet(int sheet) const
{
    if (!m_workbook)
        throw SpreadsheetError(QStringLiteral("Classeur déjà enregistré"));
    if (sheet < 0 || sheet >= int(m_sheets.size()))
        throw SpreadsheetError(QStringLiteral("Pas de feuille numéro %1 dans le classeur").arg(sheet));
    return m_sheets[size_t(sheet)];
}

lxw_format* XlsxWriter::format(const CellFormat& f)
{
    if (!f.bold && f.numberFormat.isEmpty())
        return nullptr;
    const QString key = (f.bold ? u'B' : u'-') + f.numberFormat;
    if (lxw_format* existing = m_formats.value(key))
        return existing;
    lxw_format* created = workbook_add_format(m_workbook);
    if (f.bold)
        format_set_bold(created);
    if (!f.numberFormat.isEmpty())
        format_set_num_format(created, f.numberFormat.toUtf8().constData());
    m_formats.insert(key, created);
    return created;
}

static void check(lxw_error error, int row, int column)
{
    if (error != LXW_NO_ERROR)
        throw SpreadsheetError(QStringLiteral("Cellule ligne %1, colonne %2 : %3").arg(row + 1).arg(column + 1).arg(lxwMessage(error)));
}

void XlsxWriter::writeText(int sheet, int row, int column, const QString& text, const CellFormat& f)
{
    lxw_worksheet* ws = worksheet(sheet);
    check(worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(column), text.toUtf8().constData(), format(f)), row,
          column);
}

void XlsxWriter::writeNumber(int sheet, int row, int column, double value, const CellFormat& f)
{
    lxw_worksheet* ws = worksheet(sheet);
    check(worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(column), value, format(f)), row, column);
}

void XlsxWriter::writeBoolean(int sheet, int row, int column, bool value, const CellFormat& f)
{
    lxw_worksheet* ws = worksheet(sheet);
    check(worksheet_write_boolean(ws, lxw_row_t(row), lxw_col_t(column), value ? 1 : 0, format(f)), row, column);
}

void XlsxWriter::setColumnWidth(int sheet, int column, double width)
{
    lxw_worksheet* ws = worksheet(sheet);
    const lxw_error error = worksheet_set_column(ws, lxw_col_t(column), lxw_col_t(column), width, nullptr);
    if (error != LXW_NO_ERROR)
        throw SpreadsheetError(QStringLiteral("Colonne %1 : %2").arg(column + 1).arg(lxwMessage(error)));
}

void XlsxWriter::save(const QString& fileName)
{
    if (!m_workbook)
        throw SpreadsheetError(QStringLiteral("Classeur déjà enregistré"));
    if (m_sheets.empty())
        addSheet();  // a workbook holds at least one sheet
    lxw_workbook* wb = m_workbook;
    m_workbook = nullptr;  // workbook_close() releases it, whatever the outcome
    const lxw_error error = workbook_close(wb);
    if (error != LXW_NO_ERROR)
        throw SpreadsheetError(QStringLiteral("Classeur %1 impossible à écrire : %2").arg(fileName, lxwMessage(error)));

    QFile temp(QFile::decodeName(m_tempName));
    QSaveFile out(fileName);
    if (!temp.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        throw SpreadsheetError(QStringLiteral("Classeur %1 impossible à écrire : %2")
                                   .arg(fileName, temp.isOpen() ? out.errorString() : temp.errorString()));
    while (!temp.atEnd()) {
        const QByteArray chunk = temp.read(1 << 20);
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();  // commit() then fails and keeps the old file
            break;
        }
    }
    if (!out.commit())
        throw SpreadsheetError(QStringLiteral("Classeur %1 impossible à écrire : %2").arg(fileName, out.errorString()));
    temp.remove();
}

} // namespace vesk::spreadsheet
