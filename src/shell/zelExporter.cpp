/*
 * Turns rows of loosely typed values into delimited text or a workbook. AddField fixes the columns
 * and their order, SetValue stores a value in the column found by its token, and WriteLine
 * converts the stored values and appends the row either to the text lines in sl or to sheet 0 of
 * the workbook. Nothing reaches the disk before SaveFile. ValuesAdded tells whether a row is
 * pending, and ExcelLineNumber is the next free workbook row, from 0. FWantExcel is read again at
 * each write, so a change between two rows would split them over both outputs.
 */
#include "zelExporter.h"

#include "platform/core/Ansi.h"
#include "platform/spreadsheet/Cell.h"

#include <QDate>
#include <QDateTime>
#include <QSaveFile>

#include <cmath>

namespace vesk {

namespace {

// Raises with the value's text, its type name and the wanted kind. Being noreturn, it lets the
// helpers below fall through to their normal return after a call.
[[noreturn]] void conversionError(const QVariant& value, const QString& target)
{
    throw TabularExportError(QStringLiteral("Conversion impossible de « %1 » (%2) en %3")
                                 .arg(value.toString(), QString::fromLatin1(value.typeName()), target));
}

qint64 toInteger(const QVariant& value)
{
    // The text "12" gives 12; the text "12a" clears ok and raises instead of passing on a zero.
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    if (!ok)
        conversionError(value, QStringLiteral("entier"));
    return v;
}

double toFloat(const QVariant& value)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    // The texts "nan" and "inf" convert with ok set, so finiteness needs its own test.
    if (!ok || !std::isfinite(v))
        conversionError(value, QStringLiteral("nombre"));
    return v;
}

// Chooses the reading by the type the variant holds: a plain date becomes midnight of that day, a
// number is a serial day count, a text is read as ISO. Another type, such as a Boolean, leaves the
// result invalid and raises at the end.
QDateTime toDateTime(const QVariant& value)
{
    QDateTime result;
    switch (value.typeId()) {
    case QMetaType::QDate: result = QDateTime(value.toDate(), QTime(0, 0)); break;
    case QMetaType::QDateTime: result = value.toDateTime(); break;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        result = spreadsheet::serialToDateTime(value.toDouble()); // a day count
        break;
    case QMetaType::QString: {
        const QString s = value.toString().trimmed();
        result = QDateTime::fromString(s, Qt::ISODate);
        if (!result.isValid())
            result = QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
        break;
    }
    default: break;
    }
    if (!result.isValid())
        conversionError(value, QStringLiteral("date"));
    return result;
}

// Text may be a word in either case or a number: "TRUE" and "0.5" give true, "0" gives false,
// while "oui" or an empty text raises. Types other than Boolean and text go through toFloat, where
// nonzero means true.
bool toBoolean(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString s = value.toString().trimmed();
        if (s.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(u"false", Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (!ok)
            conversionError(value, QStringLiteral("booléen"));
        return d != 0;
    }
    return toFloat(value) != 0;
}

QString formatFloat(double v)
{
    // Fixed notation with eight decimals and a point, whatever the locale. The zeros then go from
    // the right: 2.5 is "2.50000000" and ends as "2.5"; 100 is "100.00000000", stops at "100." and
    // ends as "100", its own zeros kept by the point.
    QString s = QString::number(v, 'f', 8);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    if (s.isEmpty() || s == u"-0") // a value rounded to nothing keeps no sign
        s = QStringLiteral("0");
    return s;
}

} // namespace

// A header over 40 characters is cut to 40 plus an ellipsis to keep the message readable; an empty
// one leaves out the brackets as well.
ExporterTextTooLong::ExporterTextTooLong(int row, int column, const QString& header, qsizetype length)
    : TabularExportError(
        QStringLiteral("Ligne %1, colonne %2%3 : texte de %4 caractères, une cellule de classeur en tient %5 au plus")
            .arg(row)
            .arg(column)
            .arg(header.isEmpty() ? QString()
                                  : QStringLiteral(" (%1)").arg(header.size() > 40 ? header.left(40) + u'…' : header))
            .arg(length)
            .arg(spreadsheet::WorkbookWriter::kMaxTextLength))
{}

// The token is lowered here and again in SetValue, so that the two match whatever their case.
TExportField::TExportField(QChar type, const QString& name, const QString& header)
    : FName(name.toLower()), FType(type), FHeader(header)
{}

// A null value gives an empty cell for each type, even for an unknown type letter; that letter
// raises once the field holds a value.
QString TExportField::Write() const
{
    if (FValue.isNull())
        return {};
    switch (FType.unicode()) {
    case u'S': return FValue.toString();
    case u'I': return QString::number(toInteger(FValue));
    case u'F': return formatFloat(toFloat(FValue));
    case u'D': return toDateTime(FValue).date().toString(u"yyyy-MM-dd");
    case u'B': return toBoolean(FValue) ? QStringLiteral("True") : QStringLiteral("False");
    default: throw TabularExportError(QStringLiteral("csvField.Write: unknown type ") + FType);
    }
}

TZelExporter::TZelExporter() : XLS(spreadsheet::WorkbookWriter::create(spreadsheet::WorkbookWriter::Kind::Xlsx))
{
    // SaveFile and the row writers address sheet 0, so it is added at once, even when the export
    // turns out to be text.
    XLS->addSheet();
}

TZelExporter::~TZelExporter() = default;

QString TZelExporter::QuoteCsvValue(QChar separator, const QString& text)
{
    // Quotes are added only where the text would break the line's structure. With ";" as
    // separator, a;"b" becomes "a;""b""", and plain text comes back unchanged.
    if (!text.contains(u'"') && !text.contains(separator) && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// The fields are held by pointer, so the returned reference stays good while more columns are
// added; ClearFields ends it. Where two columns share a token, SetValue reaches the first.
TExportField& TZelExporter::AddField(QChar type, const QString& token, const QString& header)
{
    FFields.push_back(std::make_unique<TExportField>(type, token, header));
    return *FFields.back();
}

void TZelExporter::checkExcelText(int column, const QString& header, const QString& text) const
{
    // Row and column count from 0 inside and from 1 in the message.
    if (text.size() > spreadsheet::WorkbookWriter::kMaxTextLength)
        throw ExporterTextTooLong(ExcelLineNumber + 1, column + 1, header, text.size());
}

void TZelExporter::writeExcelText(int column, const QString& header, const QString& text)
{
    checkExcelText(column, header, text);
    try {
        XLS->writeText(0, ExcelLineNumber, column, text);
    } catch (const spreadsheet::SpreadsheetError& e) {
        throw TabularExportError(e.message());
    }
}

void TZelExporter::WriteHeader()
{
    if (FFields.empty())
        throw TabularExportError(QStringLiteral("zelCSV.WriteHeader: No fields defined"));
    if (FWantExcel) {
        // Two passes: a header that is too long raises before a single header cell is written.
        for (size_t i = 0; i < FFields.size(); ++i)
            checkExcelText(int(i), FFields[i]->FHeader, FFields[i]->FHeader);
        for (size_t i = 0; i < FFields.size(); ++i)
            writeExcelText(int(i), FFields[i]->FHeader, FFields[i]->FHeader);
        ++ExcelLineNumber;
    } else {
        QStringList cells;
        for (const auto& f : FFields)
            cells << QuoteCsvValue(FDelimiter, f->FHeader);
        sl << cells.join(FDelimiter);
    }
    // Values set before the header stop counting as a pending row. They stay in their fields, but
    // WriteLine skips them until SetValue is called again.
    ValuesAdded = false;
}

// Puts the text in the first column as a row of its own, quoted as one cell so that a separator
// inside does not split it. ValuesAdded is left alone: a pending row is still written, after this
// one.
void TZelExporter::WriteRaw(const QString& text)
{
    if (FWantExcel) {
        writeExcelText(0, QString(), text);
        ++ExcelLineNumber;
    } else {
        sl << QuoteCsvValue(FDelimiter, text);
    }
}

void TZelExporter::SetValue(const QString& token, const QVariant& value)
{
    if (FFields.empty())
        throw TabularExportError(QStringLiteral("zelCSV: No fields defined"));
    const QString name = token.toLower();
    for (const auto& f : FFields) {
        if (f->FName == name) {
            f->FValue = value;
            // Set for a null value too, so a row given nothing but nulls is still written.
            ValuesAdded = true;
            return;
        }
    }
    throw TabularExportError(QStringLiteral("zelCSV.SetValue: unknown field ") + name);
}

// Writes the pending row and does nothing when no value was set since the last one. The values
// stay in their fields, so a following row inherits those not set anew; NewLine is the call that
// empties them.
void TZelExporter::WriteLine()
{
    if (FFields.empty())
        throw TabularExportError(QStringLiteral("zelCSV.WriteLine: No fields defined"));
    if (!ValuesAdded)
        return;
    if (FWantExcel) {
        const int row = ExcelLineNumber;
        // a text no cell holds stops the line before any of it is written
        for (size_t i = 0; i < FFields.size(); ++i)
            if (FFields[i]->FType == u'S')
                checkExcelText(int(i), FFields[i]->FHeader, FFields[i]->FValue.toString());
        try {
            for (size_t i = 0; i < FFields.size(); ++i) {
                const TExportField& f = *FFields[i];
                const int col = int(i);
                const bool null = f.FValue.isNull();
                switch (f.FType.unicode()) {
                // A null Boolean becomes a false cell here, while the text output leaves it empty.
                case u'B': XLS->writeBoolean(0, row, col, !null && toBoolean(f.FValue)); break;
                // A null date or number leaves its cell unwritten, which keeps it apart from a
                // real zero.
                case u'D':
                    if (!null)
                        XLS->writeDateTime(0, row, col, toDateTime(f.FValue));
                    break;
                case u'F':
                    if (!null)
                        XLS->writeNumber(0, row, col, toFloat(f.FValue));
                    break;
                case u'I':
                    // the whole integer: a cut to 32 bits would change the value
                    if (!null)
                        XLS->writeNumber(0, row, col, double(toInteger(f.FValue)));
                    break;
                case u'S': XLS->writeText(0, row, col, null ? QString() : f.FValue.toString()); break;
                default: break;
                }
            }
        } catch (const spreadsheet::SpreadsheetError& e) {
            throw TabularExportError(e.message());
        }
        // Advanced only once the whole row is in, so a row that raised is written again at the
        // same index.
        ++ExcelLineNumber;
    } else {
        // every value is converted before the line is added, so that a failed
        // conversion leaves no half line
        QStringList cells;
        for (const auto& f : FFields)
            cells << QuoteCsvValue(FDelimiter, f->Write());
        sl << cells.join(FDelimiter);
    }
    ValuesAdded = false;
}

void TZelExporter::ClearValues()
{
    for (const auto& f : FFields)
        f->FValue = QVariant();
}

void TZelExporter::NewLine()
{
    if (FFields.empty())
        throw TabularExportError(QStringLiteral("zelCSV.NewLine: No fields defined"));
    // Written first, since clearing first would send out an empty row.
    WriteLine();
    ClearValues();
}

// Flushes the pending row while its columns still exist, then drops them. The rows already written
// stay, so another set of columns can follow in the same output.
void TZelExporter::ClearFields()
{
    NewLine();
    FFields.clear();
}

void TZelExporter::SaveFile()
{
    if (FFileName.isEmpty())
        throw TabularExportError(QStringLiteral("zelCSV.SaveFile: No file name set"));
    // A last row set but not yet written is added here, so the caller need not end with WriteLine.
    if (ValuesAdded)
        WriteLine();
    if (FWantExcel) {
        try {
            XLS->save(FFileName);
        } catch (const spreadsheet::SpreadsheetError& e) {
            throw TabularExportError(e.message());
        }
        return;
    }
    QString text;
    for (const QString& line : sl)
        text += line + QStringLiteral("\r\n");
    // The three leading bytes are the UTF-8 byte order mark, by which a reader can tell this
    // encoding from the single-byte one.
    const QByteArray bytes = FCsvUTF8 ? QByteArray("\xEF\xBB\xBF") + text.toUtf8() : toAnsi(text);
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed write
    // leaves an existing file as it was. The tests run in order and stop at the first failure,
    // whose text errorString then gives.
    QSaveFile out(FFileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw TabularExportError(
            QStringLiteral("Impossible d'écrire le fichier %1 : %2").arg(FFileName, out.errorString()));
}

} // namespace vesk
