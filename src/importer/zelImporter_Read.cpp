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

VESK_RESOURCESTRING(
    zelImporter, Msg_UnterminatedQuote,
    "Fichier %s : il se termine dans un champ entre guillemets ouvert ligne %d ; cet enregistrement incomplet "
    "n'est pas importé");
// The first %s takes the message of WorkbookReader::open, the second that of the retry by
// extension, in the order OpenFile passes them.
VESK_RESOURCESTRING(
    zelImporter, Msg_NoSuitableXlsReader,
    "XLS readfile : no filter suitable : cx=%s, xlsrw=%s. \\nTry opening the file in Excel and save it from there");

using spreadsheet::Cell;
using spreadsheet::CellType;
using spreadsheet::SpreadsheetError;
using spreadsheet::WorkbookReader;

namespace {

// Picks the reader from the suffix alone, so "xltx", an unknown suffix or no suffix at all gets
// the Xlsx reader. A SpreadsheetError passes through to OpenFile, which turns it into a message.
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

// One compiled filter pattern, shared by two caches that fill it differently: pattern() sets
// negate and empty and leaves shown blank, CheckMatches sets negate and shown and leaves empty
// false.
struct TImporter::Pattern {
    QRegularExpression re;
    bool negate = false;
    bool empty = false;
    QString shown; // a check pattern without its prefixes
};

// Compiles a pattern on first use and finds it by its full text afterwards. The map holds shared
// pointers, so the returned reference stays good when later patterns are added, as happens when
// ApplyTransformers goes through several of them.
const TImporter::Pattern& TImporter::pattern(const QString& text)
{
    auto it = m_patterns.constFind(text);
    if (it != m_patterns.constEnd())
        return **it;
    auto p = std::make_shared<Pattern>();
    QString body = text;
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    // The prefixes exclude each other here, "/i/" being tested first: "/i/!abc" looks for the text
    // "!abc" in any case, while "!abc" is true for lines without "abc". Only the branch without
    // "/i/" lets a dot match a line break.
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
    // An empty body counts as a hit for any text, so "" accepts every line and a lone "!" accepts
    // none (hit is true, negate is true, and the two must differ).
    p->empty = body.isEmpty();
    p->re = QRegularExpression(body, options);
    // The exception leaves before the insert, so a bad pattern is never cached and fails again
    // each time it is used.
    if (!p->re.isValid())
        throw EImporterException(
            QStringLiteral("Expression régulière incorrecte \"%1\" : %2").arg(body, p->re.errorString()));
    p->re.optimize();
    return **m_patterns.insert(text, p);
}

// Returns a reference to the value held in the container itself, not behind a pointer as in
// pattern(). Copy it before another regex is added; CheckMatches does so at once.
const QRegularExpression& TImporter::cachedRegex(const QString& body, bool ignoreCase)
{
    // The option is part of the key because the same body compiled with and without case gives two
    // different expressions.
    const QString key = (ignoreCase ? QStringLiteral("i:") : QStringLiteral("s:")) + body;
    auto it = m_regexes.constFind(key);
    if (it != m_regexes.constEnd())
        return *it;
    QRegularExpression re(body, ignoreCase ? QRegularExpression::CaseInsensitiveOption
                                           : QRegularExpression::DotMatchesEverythingOption);
    if (!re.isValid())
        throw EImporterException(
            QStringLiteral("Expression régulière incorrecte \"%1\" : %2").arg(body, re.errorString()));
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
    // Cached under the whole text with its prefixes, so the prefixes are taken apart once per
    // check. For "!/i/abc" the entry has negate set, a case-insensitive expression and "abc" as
    // shown.
    auto it = m_checkPatterns.constFind(APattern);
    if (it == m_checkPatterns.constEnd()) {
        auto c = std::make_shared<Pattern>();
        QString p = APattern;
        if (p.size() > 1 && p.startsWith(u'!')) {
            c->negate = true;
            p = p.mid(1);
        }
        const bool ignoreCase = p.startsWith(QLatin1String("/i/"));
        c->shown = ignoreCase ? p.mid(3) : p;
        // An invalid expression throws here, before the check is stored in m_checkPatterns.
        c->re = cachedRegex(c->shown, ignoreCase);
        it = m_checkPatterns.insert(APattern, c);
    }
    const Pattern& c = **it;
    // Set whether or not the text matches, so the caller can quote the bare pattern in either
    // case.
    AShownPattern = c.shown;
    return c.re.match(AText).hasMatch() != c.negate;
}

// ---------------------------------------------------------------- opening

void TImporter::OpenFile(const QString& AFileName)
{
    // RealFileType starts from the configured type and may be changed to ftExcel by the extension
    // below. FileType itself is left alone, so code that must know what was really opened has to
    // test RealFileType.
    m_run.RealFileType = FileType;
    // No row has this number, not even the -1 that stands before the first line, so the first
    // transformedLine call after opening cannot return a line of the previous file.
    m_run.cachedRow = -2;
    // Cleared along with the workbook: cellAt answers nullptr for every cell until a sheet of the
    // new file is selected.
    m_run.sheet = nullptr;
    m_run.workbook.reset(); // the last file's, whatever this one is
    m_run.joinedLines = false;
    m_run.unterminatedAt = 0;
    const QString ext = AsciiUpper(QFileInfo(AFileName).suffix());
    // A spreadsheet extension wins over a text type in the settings. ODS always goes to eeCx; the
    // others take xlsEngine, and if that is eeAuto the trial below settles it.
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
        // Each engine is tried in turn and Engine is overwritten with the one that succeeded. The
        // typed cell readers branch on Engine, so it must name the reader that really loaded the
        // workbook and never stay eeAuto.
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
                    // In the retry a workbook without sheets counts as a failure, and its message
                    // takes the place of the reader's own.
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
                    // The status fields are set before the throw, so they still hold the reason
                    // once the exception has been caught.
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
        // Sheet indexes start at 0, so a workbook of three sheets gives 2.
        m_run.MaxSheetIndex = m_run.workbook->sheetCount() - 1;
        return;
    }

    // CSV read by the stream or the map never splits a quoted field; the
    // whole-file reader joins quoted breaks when the filter reconciles lines.
    const bool csv = FileType == ftCSV;
    switch (Engine) {
    case eeMemoryMap:
        m_run.mmt = std::make_unique<TImpMappedText>(csv);
        m_run.mmt->open(AFileName); // a file that cannot be mapped gives no lines
        m_run.joinedLines = csv;
        // The mapped text can tell of an unclosed quote as soon as it is open. The stream can only
        // do so after countLines has read to the end, which is why its value is taken later.
        m_run.unterminatedAt = m_run.mmt->unterminatedAt();
        break;
    case eeStreamReader:
        m_run.zsr = std::make_unique<TImpTextStream>(Encoding, TImpTextStream::StreamBufferChars);
        m_run.zsr->setJoinQuotedBreaks(csv);
        m_run.zsr->open(AFileName);
        m_run.zsr_lastlinenumber = -1;
        m_run.zsr_lastline.clear();
        m_run.joinedLines = csv;
        break;
    default: ReadWholeFile(AFileName); break;
    }

    // A null csvDelim means automatic. The first six lines are tried in order until one holds a
    // candidate, so a title line without any is passed over. These are raw lines, before any
    // transformer, and the in-order reading suits the stream, which cannot go back.
    if (FileType == ftCSV && csvDelim == QChar(0)) {
        for (int i = 0; i <= 5 && csvDelim == QChar(0); ++i) {
            const QString line = Engine == eeStreamReader ? StreamGetLine(i) : TextLine(i);
            csvDelim = DetectDelimiter(line, PossibleDelim);
        }
        if (csvDelim != QChar(0))
            Log(QStringLiteral("Delim=auto => Delim sélectionné = ") + csvDelim, true, 0);
    }
    if (Engine == eeStreamReader) {
        // Counted once for the file, read to its end without keeping a line.
        m_run.zsrLineCount = m_run.zsr->countLines();
        // Must follow countLines, since the end of the file has to be reached to know that a quote
        // was never closed.
        m_run.unterminatedAt = m_run.zsr->unterminatedAt();
        m_run.zsr_lastlinenumber = -1;
        m_run.zsr_lastline.clear();
    }
    m_run.MaxSheetIndex = 0;
}

// Fills the line store in one of three ways: from the raw bytes, decoded line by line, or decoded
// with short fixed-width lines joined. Joining needs decoded lengths, so ftFix with ReconcileLines
// never takes the byte path.
void TImporter::ReadWholeFile(const QString& AFileName)
{
    const bool joinQuoted = ReconcileLines && FileType == ftCSV;
    m_run.sl = std::make_unique<TImpLineStore>();
    m_run.joinedLines = joinQuoted;
    if (!(ReconcileLines && FileType == ftFix)) {
        // The file's bytes as they are, cut into lines, when its encoding
        // lets lines be cut on the bytes; a line is decoded when read.
        QFile f;
        OpenForReading(f, AFileName);
        TImpTextDecoder probe(Encoding);
        // peek leaves the bytes in place, so readAll still returns the whole file, byte order mark
        // included, and adopt is told how many bytes that mark takes.
        const QByteArray head = f.peek(4);
        const qsizetype bom = probe.detectBom(head.constData(), head.size());
        // No value means that lines of this encoding cannot be cut on bytes; control then falls
        // through to the decoding stream below.
        if (const std::optional<TImpByteLines::Code> code = probe.byteCode()) {
            m_run.sl->adopt(f.readAll(), bom, *code, joinQuoted);
            m_run.unterminatedAt = m_run.sl->unterminatedAt();
            return;
        }
    }
    TImpTextStream s(Encoding, TImpTextStream::FileReadBufferChars);
    s.setJoinQuotedBreaks(joinQuoted);
    s.open(AFileName);
    QString line;
    auto next = [&] {
        if (!s.readLine(line))
            return false;
        // Nulls go before the length is measured. Both passes of the fixed-width case use this
        // same lambda, so the longest line and the lines joined up to it are measured alike.
        if (RemoveNulls)
            RemoveNullChars(line);
        return true;
    };
    if (ReconcileLines && FileType == ftFix) {
        // The longest line first, then the lines joined up to it.
        qsizetype longest = 0;
        while (next())
            longest = std::max(longest, line.size());
        // The first pass has used up the stream; without the rewind the second would read nothing
        // and the store would stay empty.
        s.rewind();
        TImpShortLineJoiner joiner(longest);
        QString joined;
        while (next())
            if (joiner.add(line, joined))
                m_run.sl->append(joined);
        // What the joiner still holds after the last line comes out only through finish, so
        // skipping it would lose the final record.
        if (joiner.finish(joined))
            m_run.sl->append(joined);
    } else {
        while (next())
            m_run.sl->append(line);
    }
    // Read after the loops, when the stream has seen the end of the file.
    m_run.unterminatedAt = s.unterminatedAt();
}

// Returns the candidate that occurs most often in the line, or a null character when none occurs,
// which OpenFile takes as a sign to try the next line.
QChar TImporter::DetectDelimiter(const QString& ALine, const QString& ACandidates)
{
    QString c = ACandidates.isEmpty() ? QStringLiteral(",;\t;|") : ACandidates;
    // The tab may be spelled out in the settings, as "tab" in any case or as "$09". The limit of
    // 50 applies to the list after these replacements.
    c.replace(QStringLiteral("tab"), QStringLiteral("\t"), Qt::CaseInsensitive);
    c.replace(QStringLiteral("$09"), QStringLiteral("\t"), Qt::CaseInsensitive);
    if (c.size() > 50)
        throw std::out_of_range("more than 50 delimiter candidates");
    QChar best(0);
    qsizetype bestCount = 0;
    for (QChar d : c) {
        const qsizetype n = ALine.count(d);
        // Strictly greater, so on a tie the earlier candidate wins: with the default list "a;b,c"
        // has one of each and gives the comma.
        if (n > bestCount) {
            bestCount = n;
            best = d;
        }
    }
    return best;
}

// Takes off one outer pair of quotes and nothing else; doubled quotes inside stay doubled. A text
// of a single quote is too short to be a pair and is returned as it is.
QString TImporter::UnquoteValue(const QString& AText) const
{
    if (Unquote && AText.size() > 1 && AText.front() == u'"' && AText.back() == u'"')
        return AText.mid(1, AText.size() - 2);
    return AText;
}

// Runs the transformers in list order, each on the text left by the one before, so their order
// matters. An action leaves the text alone, and when several match, the last one stays in
// TransformerAction.
QString TImporter::ApplyTransformers(const QString& ALine)
{
    m_run.TransformerAction = itaNone;
    QString line = ALine;
    for (const TImpTransformer* t : Transformers) {
        // Until all global headers are found only header transformers apply, afterwards only body
        // ones; istHeadersOrBody applies in both. The same row can therefore give two texts, which
        // is why transformedLine keeps this flag with its cache.
        const bool applies = m_run.AllGlobalHeadersFound
                                 ? (t->ASection == istBody || t->ASection == istHeadersOrBody)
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
            // The doubled backslash puts a real backslash before the captured digit, so "$2"
            // becomes "\2".
            after.replace(dollar, QStringLiteral("\\\\1"));
            // Replaces every match within the line. With a negated pattern such as "!abc" the line
            // was chosen because "abc" is absent, so there is nothing to replace; AReplaceAll is
            // the form that works there.
            line.replace(p.re, after);
        } else if (!t->AReplaceAll.isEmpty()) {
            line = t->AReplaceAll;
        }
    }
    return line;
}

// Forward-only access: asking again for the last line returns the kept copy, and asking for the
// next one reads it. Any other number shows an error and returns the last line unchanged, so
// callers must move one line at a time.
QString TImporter::StreamGetLine(int ALineNumber)
{
    if (ALineNumber == m_run.zsr_lastlinenumber)
        return m_run.zsr_lastline;
    if (m_run.zsr && ALineNumber == m_run.zsr_lastlinenumber + 1) {
        m_run.zsr_lastline = m_run.zsr->readLine();
        m_run.zsr_lastlinenumber = ALineNumber;
        return m_run.zsr_lastline;
    }
    ShowMessage(QStringLiteral("StreamGetLine problem: zsr_lastlinenumber=%1, ALineNumber=%2")
                    .arg(m_run.zsr_lastlinenumber)
                    .arg(ALineNumber),
                MessageKind::Error);
    return m_run.zsr_lastline;
}

// The raw line of a row, before transformers, from whichever engine holds the text. A negative row
// reads as empty.
QString TImporter::TextLine(int ARow)
{
    if (ARow < 0)
        return {};
    switch (Engine) {
    case eeMemoryMap: {
        if (!m_run.mmt)
            return {};
        QString l = m_run.mmt->line(ARow);
        // For CSV the map drops null characters whatever RemoveNulls says.
        if (FileType == ftCSV)
            l.remove(QChar(0));
        return l;
    }
    case eeStreamReader: return StreamGetLine(ARow);
    default: {
        if (!m_run.sl)
            return {};
        QString l = m_run.sl->line(ARow);
        // Needed here even though ReadWholeFile strips nulls too, because lines adopted as bytes
        // are decoded only now.
        if (RemoveNulls)
            RemoveNullChars(l);
        return l;
    }
    }
}

// Keeps one transformed line, so reading many fields of a row runs the transformers once. The
// reference points at that single slot: asking for another row overwrites the text behind it.
const QString& TImporter::transformedLine(int row)
{
    if (row == m_run.cachedRow && m_run.cachedHeaders == m_run.AllGlobalHeadersFound)
        return m_run.cachedLine;
    // The action is saved and put back, so reading a slice, perhaps of a neighbouring row, does
    // not change the action already decided for the current line.
    const impTransformerActions keep = m_run.TransformerAction;
    QString line = TextLine(row);
    if (Transformers.Count() > 0)
        line = ApplyTransformers(line);
    m_run.TransformerAction = keep;
    m_run.cachedRow = row;
    m_run.cachedHeaders = m_run.AllGlobalHeadersFound;
    m_run.cachedLine = std::move(line);
    // Noted once per line, so fields of ordinary lines need no search for the marker.
    m_run.cachedLineJoined = m_run.joinedLines && m_run.cachedLine.contains(TImpLineMarker);
    m_run.fieldsValid = false;
    return m_run.cachedLine;
}

const std::vector<QuotedFieldSpan>& TImporter::lineFields(const QString& line)
{
    // The line's fields are found once, by the toolkit's splitter, while the
    // line stays the cached one.
    if (!m_run.fieldsValid || &line != &m_run.cachedLine) {
        SplitQuotedFieldSpans(line, csvDelim, strsep, m_run.cachedFields);
        m_run.fieldsValid = &line == &m_run.cachedLine;
    }
    return m_run.cachedFields;
}

QString TImporter::csvField(const QString& line, int n)
{
    return QuotedFieldOf(lineFields(line), line, n, csvDelim, strsep);
}

// ---------------------------------------------------------------- cells and slices

const Cell* TImporter::cellAt(int row, int Start) const
{
    // Rows count from 0 but Start counts from 1, so column A is Start 1 and index 0. Anything
    // outside the sheet's used area gives nullptr.
    if (!m_run.sheet || row < 0 || Start < 1 || row > m_run.sheet->lastRow() || Start - 1 > m_run.sheet->lastColumn())
        return nullptr;
    // A blank cell is there: it reads as empty text, not Null.
    const Cell& c = m_run.sheet->cell(row, Start - 1);
    return c.isEmpty() ? nullptr : &c;
}

// Returns false only for a row before the first or for a workbook cell that is not there. In a
// text file a field or slice past the end of the line is an empty text and still true, which keeps
// Null apart from empty.
bool TImporter::TextAt(int Start, int Length, int RowDelta, bool KeepCRLF, QString& AText)
{
    const int row = currligne + RowDelta;
    if (row < 0)
        return false;
    if (IsWorkbook()) {
        const Cell* c = cellAt(row, Start);
        if (!c)
            return false;
        AText = UnquoteValue(c->text());
        return true;
    }
    const QString& line = transformedLine(row);
    if (FileType == ftCSV) {
        AText = Start >= 1 ? csvField(line, Start) : QString();
        if (Unquote)
            AText = UnquoteValue(AText);
        // Quoted line breaks are held as a marker inside the joined line. They become real breaks
        // only if the caller wants them, otherwise a space.
        if (m_run.cachedLineJoined && AText.contains(TImpLineMarker))
            AText.replace(TImpLineMarker, KeepCRLF ? QStringLiteral("\r\n") : QStringLiteral(" "));
        return true;
    }
    // Start counts from 1: Start 3 and Length 4 take the characters at indexes 2 to 5, or fewer if
    // the line ends sooner.
    AText = UnquoteValue(Start >= 1 && Length > 0 ? line.mid(Start - 1, Length) : QString());
    return true;
}

// Same answer as TextAt, without a copy where the text stands unchanged in the line. The view
// points into the cached line or into storage, so use it before another row is read and while
// storage lives.
bool TImporter::TextViewAt(int Start, int Length, bool KeepCRLF, QString& storage, QStringView& AText)
{
    // Unquote can alter the text, and a workbook has no line to point into; both go through
    // TextAt.
    if (!IsWorkbook() && currligne >= 0 && !Unquote) {
        const QString& line = transformedLine(currligne);
        if (FileType != ftCSV) {
            AText = Start >= 1 && Length > 0 ? QStringView(line).mid(Start - 1, Length) : QStringView();
            return true;
        }
        // A field whose characters are its text; any other is made.
        if (Start >= 1 && line.size() > 1 && !m_run.cachedLineJoined) {
            // Joined lines are left out because their marker must be replaced, which a view into
            // the line cannot do.
            const std::vector<QuotedFieldSpan>& fields = lineFields(line);
            if (Start > int(fields.size())) {
                AText = QStringView();
                return true;
            }
            const QuotedFieldSpan& f = fields[std::size_t(Start - 1)];
            if (!f.quoted && f.end - f.begin != 9) { // nor the error mark (9 characters)
                AText = QStringView(line).sliced(f.begin, f.end - f.begin);
                return true;
            }
        }
    }
    if (!TextAt(Start, Length, 0, KeepCRLF, storage))
        return false;
    AText = storage;
    return true;
}

// A missing cell or row gives an invalid QVariant, an empty field an empty string.
void TImporter::GetStringAtPos(QVariant& AValue, int Start, int Length, int RowDelta, bool KeepCRLF)
{
    QString text;
    if (TextAt(Start, Length, RowDelta, KeepCRLF, text))
        AValue = std::move(text);
    else
        AValue = QVariant();
}

// The typed readers of a workbook cell follow the engine's cell types. To
// the second engine (eeXlsRW) a cell is none, string, float or boolean, each
// maybe a formula's result: an integer or a date cell is a float there, and
// any other type reads as Null (false for a Boolean). The first engine (eeCx)
// knows blank, integer, date-time, error and formula cells; where a rule
// names none of them, the value is left as it was (the field's default).
// Kept apart from that engine's own rule: a whole number is an integer cell
// here, so float and date readers take it as the number it is (a rule that
// left the default would lose every whole amount of a statement).

void TImporter::ReadFloatAt(QVariant& AValue, int Start, int Length)
{
    if (!IsWorkbook()) {
        QString storage;
        QStringView t;
        AValue = TextViewAt(Start, Length, false, storage, t) ? TextToFloat(t) : QVariant();
        return;
    }
    const Cell* c = cellAt(currligne, Start);
    if (!c) {
        AValue = QVariant();
        return;
    }
    // A percent cell stores the fraction, so one showing 25 % holds 0.25 and is read as 25.
    const double percent = c->isPercent() ? 100 : 1;
    if (Engine == eeXlsRW) {
        switch (c->type) {
        case CellType::Text: AValue = TextToFloat(c->string); break;
        case CellType::Number:
        case CellType::Integer:
        case CellType::Date: AValue = c->number * percent; break;
        default: AValue = QVariant(); break;
        }
        return;
    }
    // The kind must be tested before the type: for a formula, type describes the result, so a
    // formula giving a number would otherwise be taken for a plain one.
    if (c->kind() == CellType::Formula) {
        switch (c->type) {
        case CellType::Number:
        case CellType::Integer:
        case CellType::Date: AValue = c->number * percent; break;
        case CellType::Boolean: AValue = c->boolean(); break;
        // A formula's text result is passed on as it is, whereas the text of a plain cell goes
        // through TextToFloat.
        case CellType::Text: AValue = c->string; break;
        case CellType::Error:
            // the formula could not be evaluated
            Log(QStringLiteral("cdtFormula currligne=%1 Start-1=%2 : %3").arg(currligne).arg(Start - 1).arg(c->string),
                false, 0);
            AValue = 0;
            break;
        default: break;
        }
        return;
    }
    switch (c->type) {
    case CellType::Text: AValue = TextToFloat(c->string); break;
    case CellType::Number:
    case CellType::Integer: AValue = c->number * percent; break;
    // A plain date or boolean cell ends here and keeps the default that ReadFieldValue put in
    // AValue.
    default: break;
    }
}

void TImporter::ReadIntegerAt(QVariant& AValue, int Start, int Length)
{
    if (!IsWorkbook()) {
        QString storage;
        QStringView t;
        AValue = TextViewAt(Start, Length, false, storage, t) ? TextToInteger(t) : QVariant();
        return;
    }
    const Cell* c = cellAt(currligne, Start);
    if (!c) {
        AValue = QVariant();
        return;
    }
    if (Engine == eeXlsRW) {
        switch (c->type) {
        // Text is read as a float here and is not truncated, unlike the numeric cells below.
        case CellType::Text: AValue = TextToFloat(c->string); break;
        case CellType::Number:
        case CellType::Integer:
        // trunc drops the fraction towards zero, so -2.7 gives -2, and the value remains a double.
        // The other engine's branch yields a qint64.
        case CellType::Date: AValue = std::trunc(c->number); break;
        default: AValue = QVariant(); break;
        }
        return;
    }
    if (c->kind() == CellType::Formula) { // its value as the formula gives it
        switch (c->type) {
        case CellType::Number:
        case CellType::Integer:
        // A formula's number keeps its fraction: 2.7 stays 2.7, where a plain number cell would
        // give 2.
        case CellType::Date: AValue = c->number; break;
        case CellType::Boolean: AValue = c->boolean(); break;
        case CellType::Text: AValue = c->string; break;
        default: break;
        }
        return;
    }
    switch (c->type) {
    case CellType::Text: AValue = TextToInteger(c->string); break;
    case CellType::Number: AValue = qint64(std::trunc(c->number)); break;
    case CellType::Integer: AValue = c->integer(); break;
    default: break;
    }
}

void TImporter::ReadDateAt(QVariant& AValue, int Start, int Length)
{
    if (!IsWorkbook()) {
        QString storage;
        QStringView t;
        AValue = TextViewAt(Start, Length, false, storage, t) ? TextToDate(t) : QVariant();
        return;
    }
    const Cell* c = cellAt(currligne, Start);
    if (!c) {
        AValue = QVariant();
        return;
    }
    if (Engine == eeXlsRW) {
        switch (c->type) {
        case CellType::Text: AValue = TextToDate(c->string); break;
        case CellType::Number:
        case CellType::Integer:
        case CellType::Date: AValue = c->number; break; // a day count
        default: AValue = QVariant(); break;
        }
        return;
    }
    // A formula is never read as a date by this engine, so the field keeps its default.
    if (c->kind() == CellType::Formula)
        return;
    switch (c->type) {
    case CellType::Text: AValue = TextToDate(c->string); break;
    case CellType::Number:
    // A number is handed over as a day count while a true date cell gives a date and time, so
    // users of the value must accept both.
    case CellType::Integer: AValue = c->number; break;
    case CellType::Date: AValue = c->dateTime(); break; // the wall clock, held as UTC
    default: break;
    }
}

void TImporter::ReadBooleanAt(QVariant& AValue, int Start, int Length)
{
    if (!IsWorkbook()) {
        QString t;
        // The result can be ignored: if there is no such row, t stays empty and TextToBoolean
        // decides on empty text.
        TextAt(Start, Length, 0, false, t);
        AValue = TextToBoolean(t);
        return;
    }
    const Cell* c = cellAt(currligne, Start);
    if (!c) {
        // A missing cell is false here, where the other typed readers give Null.
        AValue = false;
        return;
    }
    if (Engine == eeXlsRW) {
        switch (c->type) {
        case CellType::Boolean: AValue = c->boolean(); break;
        case CellType::Text: AValue = TextToBoolean(c->string); break;
        default: AValue = false; break;
        }
        return;
    }
    if (c->kind() == CellType::Formula)
        return;
    switch (c->type) {
    case CellType::Boolean: AValue = c->boolean(); break;
    case CellType::Text: AValue = TextToBoolean(c->string); break;
    default: break;
    }
}

// Order of precedence: a forced value ends the reading at once, then ReadAsString overrides the
// declared type, and only then does the field's type choose the reader.
void TImporter::ReadFieldValue(QVariant& AValue, TImpZoneField* AField)
{
    if (AField->forcedvalue.isValid()) {
        AValue = AField->forcedvalue;
        return;
    }
    // The default value stays where a workbook reader leaves the value as it
    // was; a text reader always gives one.
    if (IsWorkbook())
        AValue = AField->defaultvalue;
    auto asText = [&] {
        QString storage;
        QStringView t;
        if (TextViewAt(AField->fStart, AField->fLength, AField->keepcrlf, storage, t)) {
            const QStringView trimmed = TrimControls(t);
            // the text made once, or kept when it is the one made already
            QVariant text(trimmed.size() == storage.size() && !storage.isEmpty() ? std::move(storage)
                                                                                 : trimmed.toString());
            AValue.swap(text);
        } else {
            // A missing cell read as text becomes Null, replacing the default set above.
            AValue = QVariant();
        }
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
        throw EImporterException(
            QStringLiteral("ValueForZoneField: Type de champ %1 non géré %2.%3")
                .arg(QStringLiteral("iftNull"), AField->fZone ? AField->fZone->fname : QString(), AField->Name()));
    }
}

// A missing cell or row is matched as empty text, so "^$" is true for it and so is "!abc".
// Helpers, if any apply at this stage, change the trimmed text before the pattern sees it.
bool TImporter::MatchAtPos(TImpZone* AZone, const QString& APattern, int Start, int Length, int RowDelta,
                           impHelpersWhen AWhen, TImpHelperList* AHelpers)
{
    QString t;
    if (TextAt(Start, Length, RowDelta, false, t))
        t = TrimControls(t);
    if (AWhen == hwNone || !AHelpers || AHelpers->Count() == 0)
        return PatternMatches(APattern, t);
    return PatternMatches(APattern, ValueToText(ApplyHelpers(AZone, AWhen, AHelpers, t)));
}

// The number of the last column, counted from 1: cells for a workbook, capped at 1000, fields for
// CSV, and characters for other text. Without a selected sheet it is 0.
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
    // An empty line still counts as one field.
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
            // A quote closes the section only before a delimiter or at the end of the line; before
            // any other character it is plain text. So in a;"b;c";d the delimiter between b and c
            // is not counted and the result is 3.
            if (i + 1 == n || next == csvDelim) {
                inside = false;
            } else if (next == u'"') {
                // In "a""b";c the pair is skipped and the quote after b closes. In "a"";c the
                // second quote of the pair stands before the delimiter, so it is left for the next
                // turn, which closes on it. Both lines count 2.
                const QChar after = i + 2 < n ? ALine[i + 2] : QChar();
                if (after != csvDelim)
                    ++i; // a doubled quote inside the value; before the delimiter the second one closes
            }
        }
    }
    return count;
}

// Accepts spreadsheet letters in either case or a plain number: A is 1, Z is 26, AA is 26 * 1 + 1
// = 27 and ZZ is 702. Three letters or more are tried as a number, and what cannot be read gives
// 0, which cellAt refuses as a column.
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

// Only the first dot counts: "a.b.c" gives "a" and "b.c", and a text without a dot leaves AAfter
// empty. ABefore must not be the same string as AText, since it is written before the second part
// is read.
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

// Searches the zone itself and then its parents, so a field of an inner zone hides one of the same
// name further out. The name compared is that of the field definition, case included; nullptr
// means no zone in the chain has it.
TImpZoneField* TImporter::FindZoneField(TImpZone* AZone, const QString& AName)
{
    int guard = 0;
    // The limit ends the walk if the parents form a loop.
    for (TImpZone* z = AZone; z && guard < 10000; z = z->fParent, ++guard) {
        for (TImpZoneField* f : z->fFields)
            if (f->fFieldDef && f->fFieldDef->fname == AName)
                return f;
        // A zone that is its own parent ends the chain, once its fields have been searched.
        if (z->fParent == z)
            break;
    }
    return nullptr;
}

} // namespace vesk
