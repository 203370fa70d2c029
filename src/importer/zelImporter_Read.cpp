// Opening the files of a run and reading their cells, fields and slices.

#include "importer/zelImporter.h"
#include "importer/zelImporter_Text.h"

#include "platform/spreadsheet/WorkbookReader.h"
#include "shell/Prompter.h"
#include "shell/Ravav32.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace vesk {

VESK_RESOURCESTRING(zelImporter, Msg_NoSuitableXlsReader,
                    "XLS readfile : no filter suitable : cx=%s, xlsrw=%s. \\nTry opening the file in Excel and save it from there");

using spreadsheet::Cell;
using spreadsheet::CellType;
using spreadsheet::SpreadsheetError;
using spreadsheet::WorkbookReader;

namespace {

constexpr QChar LineMarker = QChar(1);

std::unique_ptr<WorkbookReader> loadByExtension(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    const WorkbookReader::Kind kind = ext == u"ods"   ? WorkbookReader::Kind::Ods
                                      : ext == u"xls" ? WorkbookReader::Kind::Xls
                                                      : WorkbookReader::Kind::Xlsx;
    auto r = WorkbookReader::create(kind);
    r->load(fileName);
    return r;
}

} // namespace

struct TImporter::Pattern {
    QRegularExpression re;
    bool negate = false;
    bool empty = false;
};

const TImporter::Pattern& TImporter::pattern(const QString& text)
{
    auto it = m_patterns.constFind(text);
    if (it != m_patterns.constEnd())
        return **it;
    auto p = std::make_shared<Pattern>();
    QString body = text;
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (body.startsWith(QLatin1String("/i/"))) {
        body = body.mid(3);
        options |= QRegularExpression::CaseInsensitiveOption;
    } else {
        if (body.startsWith(u'!')) {
            p->negate = true;
            body = body.mid(1);
        }
        options |= QRegularExpression::DotMatchesEverythingOption;
    }
    p->empty = body.isEmpty();
    p->re = QRegularExpression(body, options);
    if (!p->re.isValid())
        throw EImporterException(QStringLiteral("Expression régulière incorrecte \"%1\" : %2").arg(body, p->re.errorString()));
    p->re.optimize();
    return **m_patterns.insert(text, p);
}

const QRegularExpression& TImporter::cachedRegex(const QString& body, bool ignoreCase)
{
    const QString key = (ignoreCase ? QStringLiteral("i:") : QStringLiteral("s:")) + body;
    auto it = m_regexes.constFind(key);
    if (it != m_regexes.constEnd())
        return *it;
    QRegularExpression re(body, ignoreCase ? QRegularExpression::CaseInsensitiveOption
                                           : QRegularExpression::DotMatchesEverythingOption);
    if (!re.isValid())
        throw EImporterException(QStringLiteral("Expression régulière incorrecte \"%1\" : %2").arg(body, re.errorString()));
    re.optimize();
    return *m_regexes.insert(key, re);
}

bool TImporter::PatternMatches(const QString& APattern, const QString& AText)
{
    const Pattern& p = pattern(APattern);
    const bool hit = p.empty || p.re.match(AText).hasMatch();
    return hit != p.negate;
}

// Kept: a check reads "!" before "/i/" as both (negated, any case) and a lone
// "!" as the pattern "!", where a line pattern reads "!/i/" as a negated
// pattern beginning with "/i/"; filters in use are written for each reading.
bool TImporter::CheckMatches(const QString& APattern, const QString& AText, QString& AShownPattern)
{
    QString p = APattern;
    bool negate = false;
    if (p.size() > 1 && p.startsWith(u'!')) {
        negate = true;
        p = p.mid(1);
    }
    const bool ignoreCase = p.startsWith(QLatin1String("/i/"));
    AShownPattern = ignoreCase ? p.mid(3) : p;
    const bool hit = cachedRegex(AShownPattern, ignoreCase).match(AText).hasMatch();
    return hit != negate;
}

// ---------------------------------------------------------------- opening

void TImporter::OpenFile(const QString& AFileName)
{
    m_run.RealFileType = FileType;
    m_run.cachedRow = -2;
    m_run.sheet = nullptr;
    const QString ext = AsciiUpper(QFileInfo(AFileName).suffix());
    if (FileType != ftExcel) {
        if (ext == u"XLSX" || ext == u"XLS" || ext == u"XLTX") {
            m_run.RealFileType = ftExcel;
            Engine = xlsEngine;
        } else if (ext == u"ODS") {
            m_run.RealFileType = ftExcel;
            Engine = eeCx;
        }
    }
    if (m_run.RealFileType == ftExcel) {
        m_run.workbook.reset();
        if (Engine == eeAuto) {
            QString cxMessage;
            try {
                m_run.workbook = WorkbookReader::open(AFileName);
                Engine = eeCx;
            } catch (const SpreadsheetError& e) {
                cxMessage = e.message();
            }
            if (!m_run.workbook) {
                QString second;
                try {
                    m_run.workbook = loadByExtension(AFileName);
                    if (m_run.workbook->sheetCount() == 0) {
                        m_run.workbook.reset();
                        second = QStringLiteral("File looks empty");
                    } else {
                        Engine = eeXlsRW;
                    }
                } catch (const SpreadsheetError& e) {
                    m_run.workbook.reset();
                    second = e.message();
                }
                if (!m_run.workbook) {
                    status_lastresult = prsFileLoadError;
                    status_lasterror = second;
                    throw EImporterException(Msg_NoSuitableXlsReader.format({cxMessage, second}));
                }
            }
        } else {
            try {
                m_run.workbook = Engine == eeXlsRW ? loadByExtension(AFileName) : WorkbookReader::open(AFileName);
            } catch (const SpreadsheetError& e) {
                status_lastresult = prsFileLoadError;
                status_lasterror = e.message();
                m_run.MaxSheetIndex = 0;
                throw EImporterException(e.message());
            }
        }
        m_run.MaxSheetIndex = m_run.workbook->sheetCount() - 1;
        return;
    }

    switch (Engine) {
    case eeMemoryMap:
        m_run.mmt = std::make_unique<TImpMappedText>();
        m_run.mmt->open(AFileName); // a file that cannot be mapped gives no lines
        break;
    case eeStreamReader:
        m_run.zsr = std::make_unique<TImpTextStream>(Encoding, 4096);
        m_run.zsr->open(AFileName);
        m_run.zsr_lastlinenumber = -1;
        m_run.zsr_lastline.clear();
        break;
    default: {
        m_run.sl.clear();
        m_run.sl = ReadAllLines(AFileName, Encoding, RemoveNulls);
        if (ReconcileLines && !m_run.sl.isEmpty()) {
            const QString all = m_run.sl.join(QStringLiteral("\r\n"));
            const QString joined = FileType == ftCSV ? JoinQuotedLineBreaks(all) : JoinShortLines(all);
            m_run.sl = joined.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        }
        break;
    }
    }

    if (FileType == ftCSV && csvDelim == QChar(0)) {
        for (int i = 0; i <= 5 && csvDelim == QChar(0); ++i) {
            const QString line = Engine == eeStreamReader ? StreamGetLine(i) : TextLine(i);
            csvDelim = DetectDelimiter(line, PossibleDelim);
        }
        if (csvDelim != QChar(0))
            Log(QStringLiteral("Delim=auto => Delim sélectionné = ") + csvDelim, true, 0);
        if (Engine == eeStreamReader) {
            m_run.zsr->rewind();
            m_run.zsr_lastlinenumber = -1;
            m_run.zsr_lastline.clear();
        }
    }
    m_run.MaxSheetIndex = 0;
}

QChar TImporter::DetectDelimiter(const QString& ALine, const QString& ACandidates)
{
    QString c = ACandidates.isEmpty() ? QStringLiteral(",;\t;|") : ACandidates;
    c.replace(QStringLiteral("tab"), QStringLiteral("\t"), Qt::CaseInsensitive);
    c.replace(QStringLiteral("$09"), QStringLiteral("\t"), Qt::CaseInsensitive);
    if (c.size() > 50)
        throw std::out_of_range("more than 50 delimiter candidates");
    QChar best(0);
    qsizetype bestCount = 0;
    for (QChar d : c) {
        const qsizetype n = ALine.count(d);
        if (n > bestCount) {
            bestCount = n;
            best = d;
        }
    }
    return best;
}

QString TImporter::JoinQuotedLineBreaks(const QString& AText)
{
    QString r;
    r.reserve(AText.size());
    bool inside = false;
    const qsizetype n = AText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = AText[i];
        if (!inside) {
            r += c;
            if (c == u'"')
                inside = true;
            continue;
        }
        if (c == u'"') {
            if (i + 1 < n && AText[i + 1] == u'"') {
                r += c;
                r += c;
                ++i;
            } else {
                r += c;
                inside = false;
            }
        } else if (c == u'\r' || c == u'\n') {
            const QChar prev = i > 0 ? AText[i - 1] : QChar();
            const bool pairTail = (c == u'\r' && prev == u'\n') || (c == u'\n' && prev == u'\r');
            if (!pairTail)
                r += LineMarker;
        } else {
            r += c;
        }
    }
    return r;
}

QString TImporter::JoinShortLines(const QString& AText)
{
    qsizetype longest = 0, run = 0;
    for (QChar c : AText) {
        if (c == u'\r' || c == u'\n') {
            longest = std::max(longest, run);
            run = 0;
        } else {
            ++run;
        }
    }
    longest = std::max(longest, run);
    QString r;
    r.reserve(AText.size());
    qsizetype col = 0;
    bool dropping = false;
    for (QChar c : AText) {
        if (c == u'\r' || c == u'\n') {
            if (dropping)
                continue;
            if (col == 0 || col >= longest) {
                r += c;
                col = 0;
            } else {
                r += u' ';
                ++col;
                dropping = true;
            }
        } else {
            dropping = false;
            r += c;
            ++col;
        }
    }
    return r;
}

QString TImporter::UnquoteValue(const QString& AText) const
{
    if (Unquote && AText.size() > 1 && AText.front() == u'"' && AText.back() == u'"')
        return AText.mid(1, AText.size() - 2);
    return AText;
}

QString TImporter::ApplyTransformers(const QString& ALine)
{
    m_run.TransformerAction = itaNone;
    QString line = ALine;
    for (const TImpTransformer* t : Transformers) {
        const bool applies = m_run.AllGlobalHeadersFound ? (t->ASection == istBody || t->ASection == istHeadersOrBody)
                                                   : (t->ASection == istHeaders || t->ASection == istHeadersOrBody);
        if (!applies || t->AFind.isEmpty())
            continue;
        if (!PatternMatches(t->AFind, line))
            continue;
        if (t->Action != itaNone) {
            m_run.TransformerAction = t->Action;
        } else if (!t->AReplace.isEmpty()) {
            const Pattern& p = pattern(t->AFind);
            // Filters write group references as $1; the engine wants \1.
            static const QRegularExpression dollar(QStringLiteral("\\$(\\d)"));
            QString after = t->AReplace;
            after.replace(dollar, QStringLiteral("\\\\1"));
            line.replace(p.re, after);
        } else if (!t->AReplaceAll.isEmpty()) {
            line = t->AReplaceAll;
        }
    }
    return line;
}

QString TImporter::StreamGetLine(int ALineNumber)
{
    if (ALineNumber == m_run.zsr_lastlinenumber)
        return m_run.zsr_lastline;
    if (m_run.zsr && ALineNumber == m_run.zsr_lastlinenumber + 1) {
        m_run.zsr_lastline = m_run.zsr->readLine();
        m_run.zsr_lastlinenumber = ALineNumber;
        return m_run.zsr_lastline;
    }
    ShowMessage(QStringLiteral("StreamGetLine problem: zsr_lastlinenumber=%1, ALineNumber=%2").arg(m_run.zsr_lastlinenumber).arg(ALineNumber),
                MessageKind::Error);
    return m_run.zsr_lastline;
}

QString TImporter::TextLine(int ARow)
{
    if (ARow < 0)
        return {};
    switch (Engine) {
    case eeMemoryMap: {
        if (!m_run.mmt)
            return {};
        QString l = m_run.mmt->line(ARow);
        if (FileType == ftCSV)
            l.remove(QChar(0));
        return l;
    }
    case eeStreamReader: return StreamGetLine(ARow);
    default: return ARow < m_run.sl.size() ? m_run.sl.at(ARow) : QString();
    }
}

QString TImporter::transformedLine(int row)
{
    if (row == m_run.cachedRow && m_run.cachedHeaders == m_run.AllGlobalHeadersFound)
        return m_run.cachedLine;
    const impTransformerActions keep = m_run.TransformerAction;
    QString line = TextLine(row);
    if (Transformers.Count() > 0)
        line = ApplyTransformers(line);
    m_run.TransformerAction = keep;
    m_run.cachedRow = row;
    m_run.cachedHeaders = m_run.AllGlobalHeadersFound;
    m_run.cachedLine = line;
    m_run.fieldsValid = false;
    return line;
}

QString TImporter::csvField(const QString& line, int n)
{
    // The line's fields are split once, by the toolkit's splitter, while the
    // line stays the cached one.
    if (!m_run.fieldsValid || &line != &m_run.cachedLine) {
        SplitQuotedFields(line, csvDelim, strsep, m_run.cachedFields);
        m_run.fieldsValid = &line == &m_run.cachedLine;
    }
    return QuotedFieldOf(m_run.cachedFields, line, n, csvDelim, strsep);
}

// ---------------------------------------------------------------- cells and slices

const Cell* TImporter::cellAt(int row, int Start) const
{
    if (!m_run.sheet || row < 0 || Start < 1 || row > m_run.sheet->lastRow() || Start - 1 > m_run.sheet->lastColumn())
        return nullptr;
    const Cell& c = m_run.sheet->cell(row, Start - 1);
    return c.hasValue() ? &c : nullptr;
}

void TImporter::GetStringAtPos(QVariant& AValue, int Start, int Length, int RowDelta, bool KeepCRLF)
{
    const int row = currligne + RowDelta;
    if (row < 0) {
        AValue = QVariant();
        return;
    }
    if (IsWorkbook()) {
        const Cell* c = cellAt(row, Start);
        if (!c)
            AValue = QVariant();
        else
            AValue = UnquoteValue(c->text());
        return;
    }
    transformedLine(row);
    const QString& line = m_run.cachedLine;
    if (FileType == ftCSV) {
        QString v = Start >= 1 ? UnquoteValue(csvField(line, Start)) : QString();
        if (ReconcileLines && v.contains(LineMarker))
            v.replace(LineMarker, KeepCRLF ? QStringLiteral("\r\n") : QStringLiteral(" "));
        AValue = v;
        return;
    }
    AValue = UnquoteValue(Start >= 1 && Length > 0 ? line.mid(Start - 1, Length) : QString());
}

void TImporter::ReadFloatAt(QVariant& AValue, int Start, int Length)
{
    if (!IsWorkbook()) {
        QVariant t;
        GetStringAtPos(t, Start, Length, 0, false);
        AValue = t.isValid() ? TextToFloat(t.toString()) : QVariant();
        return;
    }
    const Cell* c = cellAt(currligne, Start);
    const bool rw = Engine == eeXlsRW;
    if (!c) {
        AValue = QVariant();
        return;
    }
    switch (c->type) {
    case CellType::Text: AValue = TextToFloat(c->string); break;
    case CellType::Number:
    case CellType::Integer: AValue = c->isPercent() ? c->number * 100 : c->number; break;
    case CellType::Date:
        if (rw)
            AValue = c->number; // a date is a number of days to this reader
        break;
    default:
        if (rw)
            AValue = QVariant();
        break;
    }
}

void TImporter::ReadIntegerAt(QVariant& AValue, int Start, int Length)
{
    if (!IsWorkbook()) {
        QVariant t;
        GetStringAtPos(t, Start, Length, 0, false);
        AValue = t.isValid() ? TextToInteger(t.toString()) : QVariant();
        return;
    }
    const Cell* c = cellAt(currligne, Start);
    const bool rw = Engine == eeXlsRW;
    if (!c) {
        AValue = QVariant();
        return;
    }
    switch (c->type) {
    case CellType::Text: AValue = rw ? TextToFloat(c->string) : TextToInteger(c->string); break;
    case CellType::Number:
    case CellType::Integer:
        if (rw)
            AValue = std::trunc(c->number);
        else if (c->formula)
            AValue = c->number;
        else
            AValue = qint64(std::trunc(c->number));
        break;
    case CellType::Date:
        if (rw)
            AValue = std::trunc(c->number);
        break;
    default:
        if (rw)
            AValue = QVariant();
        break;
    }
}

void TImporter::ReadDateAt(QVariant& AValue, int Start, int Length)
{
    if (!IsWorkbook()) {
        QVariant t;
        GetStringAtPos(t, Start, Length, 0, false);
        AValue = t.isValid() ? TextToDate(t.toString()) : QVariant();
        return;
    }
    const Cell* c = cellAt(currligne, Start);
    const bool rw = Engine == eeXlsRW;
    if (!c) {
        AValue = QVariant();
        return;
    }
    switch (c->type) {
    case CellType::Text: AValue = TextToDate(c->string); break;
    case CellType::Number:
    case CellType::Integer: AValue = c->number; break;
    case CellType::Date:
        if (rw) {
            AValue = c->number;
        } else {
            // Workbook date-times carry no zone: keep the wall clock.
            const QDateTime utc = c->dateTime();
            AValue = QDateTime(utc.date(), utc.time());
        }
        break;
    default:
        if (rw)
            AValue = QVariant();
        break;
    }
}

void TImporter::ReadBooleanAt(QVariant& AValue, int Start, int Length)
{
    if (!IsWorkbook()) {
        QVariant t;
        GetStringAtPos(t, Start, Length, 0, false);
        AValue = TextToBoolean(t.isValid() ? t.toString() : QString());
        return;
    }
    const Cell* c = cellAt(currligne, Start);
    const bool rw = Engine == eeXlsRW;
    if (!c) {
        AValue = false;
        return;
    }
    switch (c->type) {
    case CellType::Boolean: AValue = c->boolean(); break;
    case CellType::Text: AValue = TextToBoolean(c->string); break;
    default:
        if (rw)
            AValue = false;
        break;
    }
}

void TImporter::ReadFieldValue(QVariant& AValue, TImpZoneField* AField)
{
    AValue = AField->defaultvalue;
    if (AField->forcedvalue.isValid()) {
        AValue = AField->forcedvalue;
        return;
    }
    auto asText = [&] {
        GetStringAtPos(AValue, AField->fStart, AField->fLength, 0, AField->keepcrlf);
        if (AValue.isValid())
            AValue = TrimControls(AValue.toString());
    };
    if (AField->ReadAsString) {
        asText();
        return;
    }
    switch (AField->fFieldDef->ftype) {
    case iftString: asText(); break;
    case iftInteger: ReadIntegerAt(AValue, AField->fStart, AField->fLength); break;
    case iftFloat: ReadFloatAt(AValue, AField->fStart, AField->fLength); break;
    case iftBoolean: ReadBooleanAt(AValue, AField->fStart, AField->fLength); break;
    case iftDate: ReadDateAt(AValue, AField->fStart, AField->fLength); break;
    case iftNull:
        throw EImporterException(QStringLiteral("ValueForZoneField: Type de champ %1 non géré %2.%3")
                                     .arg(QStringLiteral("iftNull"), AField->fZone ? AField->fZone->fname : QString(),
                                          AField->Name()));
    }
}

bool TImporter::MatchAtPos(TImpZone* AZone, const QString& APattern, int Start, int Length, int RowDelta,
                           impHelpersWhen AWhen, TImpHelperList* AHelpers)
{
    QVariant v;
    GetStringAtPos(v, Start, Length, RowDelta, false);
    QVariant text = v.isValid() ? TrimControls(v.toString()) : QString();
    if (AWhen != hwNone && AHelpers)
        text = ApplyHelpers(AZone, AWhen, AHelpers, text);
    return PatternMatches(APattern, ValueToText(text));
}

int TImporter::LastColumn()
{
    if (IsWorkbook())
        return m_run.sheet ? std::min(m_run.sheet->lastColumn() + 1, 1000) : 0;
    const QString line = transformedLine(currligne);
    return FileType == ftCSV ? CountCSVFields(line) : int(line.size());
}

// Kept apart from the field splitter on purpose: filters count the last
// column this way, a quote opening a section wherever it stands.
int TImporter::CountCSVFields(const QString& ALine) const
{
    if (ALine.isEmpty())
        return 1;
    int count = 1;
    bool inside = false;
    const qsizetype n = ALine.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = ALine[i];
        if (!inside) {
            if (c == u'"')
                inside = true;
            else if (c == csvDelim)
                ++count;
            continue;
        }
        if (c == u'"') {
            const QChar next = i + 1 < n ? ALine[i + 1] : QChar();
            if (i + 1 == n || next == csvDelim) {
                inside = false;
            } else if (next == u'"') {
                const QChar after = i + 2 < n ? ALine[i + 2] : QChar();
                if (after != csvDelim)
                    ++i; // a doubled quote inside the value; before the delimiter the second one closes
            }
        }
    }
    return count;
}

int TImporter::ColumnNumber(const QString& AText)
{
    const QString t = AText.toUpper();
    auto letter = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    if (t.size() == 1 && letter(t[0]))
        return t[0].unicode() - 64;
    if (t.size() == 2 && letter(t[0]) && letter(t[1]))
        return 26 * (t[0].unicode() - 64) + (t[1].unicode() - 64);
    const QVariant v = TextToInteger(t);
    return v.isValid() ? v.toInt() : 0;
}

void TImporter::SplitAtFirstDot(const QString& AText, QString& ABefore, QString& AAfter)
{
    const qsizetype dot = AText.indexOf(u'.');
    if (dot < 0) {
        ABefore = AText;
        AAfter.clear();
        return;
    }
    ABefore = AText.left(dot);
    AAfter = AText.mid(dot + 1);
}

TImpZoneField* TImporter::FindZoneField(TImpZone* AZone, const QString& AName)
{
    int guard = 0;
    for (TImpZone* z = AZone; z && guard < 10000; z = z->fParent, ++guard) {
        for (TImpZoneField* f : z->fFields)
            if (f->fFieldDef && f->fFieldDef->fname == AName)
                return f;
        if (z->fParent == z)
            break;
    }
    return nullptr;
}

} // namespace vesk
