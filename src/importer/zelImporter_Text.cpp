// Decoding and cutting text files into lines.

#include "importer/zelImporter_Text.h"

#include "importer/zelImporter.h"
#include "platform/core/Ansi.h"

#include <QStringEncoder>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk {

// ---------------------------------------------------------------- decoding

// Qt's decoder with a look at what it keeps between two chunks.
class TImpTextDecoder::Stateful : public QStringDecoder {
public:
    using QStringDecoder::QStringDecoder;
    // Reads the protected state of Qt's decoder to tell whether it still waits for the rest of a
    // character. TImpTextDecoder::finish needs this at the end of the text.
    bool holdsPart() const { return state.remainingChars > 0; }
    // Makes room for the largest possible result, decodes behind the existing text, then cuts the
    // string back to what was written. Text already in out is kept.
    void append(QByteArrayView in, QString& out)
    {
        const qsizetype old = out.size();
        out.resize(old + requiredSpace(in.size()));
        const QChar* end = appendToBuffer(out.data() + old, in);
        out.resize(end - out.constData());
    }
};

// Names are compared with their case, and a name that fits no branch reads as UTF-8. "CP" followed
// by something that is no number gives code page 0 and goes through the search below.
TImpTextDecoder::TImpTextDecoder(const QString& encoding)
{
    Kind kind = Kind::Utf8;
    if (encoding == u"ANSI") {
        kind = Kind::Ansi;
    } else if (encoding == u"ASCII") {
        kind = Kind::Ascii;
    } else if (encoding.startsWith(u"CP")) {
        const int cp = encoding.mid(2).toInt();
        if (cp == 1252) {
            kind = Kind::Ansi;
        } else if (cp == 65001) {
            kind = Kind::Utf8;
        } else if (cp == 1200) {
            kind = Kind::Utf16LE;
        } else if (cp == 1201) {
            kind = Kind::Utf16BE;
        } else {
            // A code page can be known under different names, so CP850 is tried as windows-850,
            // cp850 and ibm-850. The first valid decoder stays in m_decoder.
            for (const QString& name :
                 {QStringLiteral("windows-%1"), QStringLiteral("cp%1"), QStringLiteral("ibm-%1")}) {
                m_decoder = std::make_unique<Stateful>(name.arg(cp).toLatin1().constData());
                if (m_decoder->isValid())
                    break;
            }
            // A code page this system does not know reads as the ANSI one.
            kind = m_decoder->isValid() ? Kind::Other : Kind::Ansi;
        }
    } else if (encoding.startsWith(u"UNICODE")) {
        kind = Kind::Utf16LE;
    }
    setKind(kind);
}

TImpTextDecoder::~TImpTextDecoder() = default;

// Switches the kind and the decoder together, so they agree. detectBom calls it again, which lets
// a byte order mark override the encoding that was asked for.
void TImpTextDecoder::setKind(Kind k)
{
    // The Unicode decoders hold nothing between chunks (m_carry does): Qt's
    // state replaces a malformed sequence cut by a chunk otherwise than the
    // same sequence whole.
    constexpr auto Stateless = QStringDecoder::Flag::Stateless;
    m_kind = k;
    switch (k) {
    case Kind::Utf8: m_decoder = std::make_unique<Stateful>(QStringDecoder::Utf8, Stateless); break;
    case Kind::Utf16LE: m_decoder = std::make_unique<Stateful>(QStringDecoder::Utf16LE, Stateless); break;
    case Kind::Utf16BE: m_decoder = std::make_unique<Stateful>(QStringDecoder::Utf16BE, Stateless); break;
    // Keeps the decoder that the constructor found, the one case where it is made before this
    // call.
    case Kind::Other: break;
    // ANSI and ASCII are converted without Qt's decoder. The pointer is null for them, which is
    // why finish tests it.
    default: m_decoder.reset(); break;
    }
}

// Returns how many bytes to skip. Call it before the first decode, since a mark found here
// replaces the decoder. With no mark the kind stays as it was.
qsizetype TImpTextDecoder::detectBom(const char* d, qsizetype n)
{
    const auto* u = reinterpret_cast<const unsigned char*>(d);
    if (n >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
        setKind(Kind::Utf8);
        return 3;
    }
    if (n >= 2 && u[0] == 0xFF && u[1] == 0xFE) {
        setKind(Kind::Utf16LE);
        return 2;
    }
    if (n >= 2 && u[0] == 0xFE && u[1] == 0xFF) {
        setKind(Kind::Utf16BE);
        return 2;
    }
    return 0;
}

// Gives a code only when lines can be cut on raw bytes. In UTF-16 a byte that looks like a line
// feed may be half of another character: U+010A is stored as 0A 01 in little-endian order.
std::optional<TImpByteLines::Code> TImpTextDecoder::byteCode() const
{
    switch (m_kind) {
    case Kind::Utf8: return TImpByteLines::Code::Utf8;
    case Kind::Ansi: return TImpByteLines::Code::Ansi;
    case Kind::Ascii: return TImpByteLines::Code::Ascii;
    default: return std::nullopt;
    }
}

// Appends the text of one chunk to out. Chunks must come in file order, because a character cut at
// the end of one is completed by the next.
void TImpTextDecoder::decode(const char* data, qsizetype size, QString& out)
{
    switch (m_kind) {
    case Kind::Ansi:
    case Kind::Ascii: {
        // One byte gives one character in these two encodings, so the final size is known in
        // advance.
        const qsizetype old = out.size();
        out.resize(old + size);
        QChar* o = out.data() + old;
        if (m_kind == Kind::Ansi) {
            fromAnsi(QByteArrayView(data, size), o);
        } else {
            for (qsizetype i = 0; i < size; ++i) {
                const auto c = static_cast<unsigned char>(data[i]);
                o[i] = c < 128 ? QChar(c) : QChar(u'?');
            }
        }
        return;
    }
    case Kind::Utf8:
    case Kind::Utf16LE:
    case Kind::Utf16BE:
        if (m_carry.isEmpty()) {
            decodeUnicode(QByteArrayView(data, size), out);
        } else {
            // The bytes held back go in front of the new chunk. m_carry is emptied first, because
            // decodeUnicode may fill it again from the end of the joined bytes.
            QByteArray joined = std::exchange(m_carry, QByteArray());
            joined.append(data, size);
            decodeUnicode(joined, out);
        }
        return;
    // For these code pages Qt's decoder itself remembers a cut character, so m_carry is not used.
    case Kind::Other: m_decoder->append(QByteArrayView(data, size), out); return;
    }
}

namespace {
// How many bytes at the end of `b` begin a character that goes on further.
qsizetype unfinished(QByteArrayView b, bool utf8, bool bigEndian)
{
    const auto* u = reinterpret_cast<const unsigned char*>(b.data());
    const qsizetype n = b.size();
    if (utf8) {
        // A UTF-8 character has at most four bytes, so an unfinished one leaves at most three. For
        // an ending of E2 82, k=1 finds a continuation byte and k=2 the lead of a three-byte
        // character; 3 > 2, so two bytes are held back.
        for (qsizetype k = 1; k <= std::min<qsizetype>(3, n); ++k) {
            const unsigned char c = u[n - k];
            if ((c & 0xC0) == 0x80)
                continue; // a continuation byte: its lead is further back
            const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            return length > k ? k : 0;
        }
        // No lead was found among the last bytes, so nothing waits for more input. This is also
        // the result for a complete four-byte character.
        return 0;
    }
    // An odd last byte is half a unit. With 7 little-endian bytes k starts at 1 and the unit's
    // high byte is u[5]; if that is a high surrogate, 3 bytes are held back.
    qsizetype k = n % 2;
    if (n - k >= 2) {
        const unsigned unit = bigEndian ? u[n - k - 2] : u[n - k - 1];
        if (unit >= 0xD8 && unit <= 0xDB) // a high surrogate waits for its pair
            k += 2;
    }
    return k;
}
} // namespace

// Decodes the complete part and holds back the rest. It overwrites m_carry without reading it, so
// the caller must have taken the old content out.
void TImpTextDecoder::decodeUnicode(QByteArrayView in, QString& out)
{
    const qsizetype keep = unfinished(in, m_kind == Kind::Utf8, m_kind == Kind::Utf16BE);
    if (keep > 0) {
        // Copied, not viewed, because the caller may reuse its buffer for the next chunk.
        m_carry = in.last(keep).toByteArray();
        in.chop(keep);
    }
    m_decoder->append(in, out);
}

QString TImpTextDecoder::decode(const char* data, qsizetype size)
{
    QString r;
    decode(data, size, r);
    return r;
}

// To be called once after the last chunk. Bytes still held back can no longer be completed, and
// the decoder turns them into replacement characters.
void TImpTextDecoder::finish(QString& out)
{
    if (!m_carry.isEmpty()) {
        m_decoder->append(std::exchange(m_carry, QByteArray()), out);
    }
    // The same for a decoder that keeps its own state: one replacement character stands for the
    // cut one, and the state is cleared.
    if (m_decoder && m_decoder->holdsPart()) {
        out += QChar(QChar::ReplacementCharacter);
        m_decoder->resetState();
    }
}

// ---------------------------------------------------------------- cutting into lines

namespace {

// The first unit from i that is a double quote, a CR or a LF; n when none.
qsizetype nextSpecial(const unsigned char* t, qsizetype i, qsizetype n)
{
#if defined(__SSE2__)
    const __m128i q = _mm_set1_epi8('"'), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    // Compares 16 bytes at a time while a full block remains, so nothing past n is read. The mask
    // has one bit per byte, and the lowest set bit is the first match.
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        const int m = _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, q), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, lf)));
        if (m)
            return i + __builtin_ctz(unsigned(m));
    }
#endif
    // Handles the last few bytes, or the whole range where SSE2 is not available.
    for (; i < n; ++i)
        if (t[i] == '"' || t[i] == '\r' || t[i] == '\n')
            return i;
    return n;
}

qsizetype nextSpecial(const char16_t* t, qsizetype i, qsizetype n)
{
#if defined(__SSE2__)
    const __m128i q = _mm_set1_epi16('"'), cr = _mm_set1_epi16('\r'), lf = _mm_set1_epi16('\n');
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        const int m = _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, q), _mm_cmpeq_epi16(v, cr)), _mm_cmpeq_epi16(v, lf)));
        // A 16-bit match sets two bits of the mask, hence the division. A match in unit 3 sets
        // bits 6 and 7, and 6 / 2 gives 3.
        if (m)
            return i + __builtin_ctz(unsigned(m)) / 2;
    }
#endif
    for (; i < n; ++i)
        if (t[i] == u'"' || t[i] == u'\r' || t[i] == u'\n')
            return i;
    return n;
}

// Where lines end in a text read piece by piece: the search for the break
// that ends the current line, the quote state and the count of breaks
// (for line numbers) carried from one piece to the next. The one rule of
// the three readers; works on bytes (ASCII-compatible encodings) and on
// decoded text alike.
struct LineCut {
    // When false, quotes have no effect and each break ends a line.
    bool join = false;
    bool inQuotes = false;
    bool joined = false;    // the current line holds quoted breaks
    bool lastWasCR = false; // the unit before the piece
    qint64 breaks = 0;      // breaks seen inside quotes

    // The break ending the current line in [i, n), or n.
    template<class Unit> qsizetype find(const Unit* t, qsizetype i, qsizetype n)
    {
        // t[i - 1] may be read only beyond this point. For the first unit of the piece, lastWasCR
        // stands in for it.
        const qsizetype from = i;
        for (;; ++i) {
            i = nextSpecial(t, i, n);
            if (i >= n)
                break;
            const Unit c = t[i];
            if (c == Unit('"')) {
                // Toggles the state when join is set and leaves it alone otherwise. A doubled
                // quote toggles twice, so an escaped quote inside a field does not end the field.
                inQuotes = inQuotes != join;
                continue;
            }
            if (!inQuotes)
                break;
            joined = true;
            // CR LF counts as one break: the CR is counted and the LF after it is not. A lone CR
            // or a lone LF counts as one as well.
            const bool afterCR = i > from ? t[i - 1] == Unit('\r') : lastWasCR;
            if (c == Unit('\r') || !afterCR)
                ++breaks;
        }
        // Remembered for the next piece. If nothing was passed over, the earlier answer still
        // holds.
        lastWasCR = i > from ? t[i - 1] == Unit('\r') : lastWasCR;
        return i;
    }
};

// The line [b, e) with each run of quoted breaks made one marker.
template<class Unit, class Put> void joinBreaks(const Unit* t, qsizetype b, qsizetype e, Put put)
{
    for (qsizetype i = b; i < e; ++i) {
        const Unit c = t[i];
        if (c == Unit('\r') || c == Unit('\n')) {
            put(TImpLineMarker);
            // Swallows the rest of the run, so CR LF CR LF inside quotes gives a single marker.
            while (i + 1 < e && (t[i + 1] == Unit('\r') || t[i + 1] == Unit('\n')))
                ++i;
        } else {
            put(c);
        }
    }
}

} // namespace

// ---------------------------------------------------------------- lines cut on bytes

void TImpByteLines::cut(const char* data, qint64 from, qint64 size, bool joinQuotedBreaks)
{
    // Only the pointer is kept, so the buffer must stay in place and unchanged for as long as
    // line() is used.
    m_data = data;
    m_lines.clear();
    m_unterminated = 0;
    m_lines.reserve(std::size_t(size / 256 + 1));
    const auto* u = reinterpret_cast<const unsigned char*>(data);
    LineCut cut;
    cut.join = joinQuotedBreaks;
    qint64 lineStart = from;
    qint64 lines = 0; // lines of the file before lineStart
    for (qint64 i = from;;) {
        i = cut.find(u, i, size);
        if (i >= size)
            break;
        // The span stops before the break. Its text is decoded when line() asks for it.
        m_lines.push_back({lineStart, quint32(i - lineStart), cut.joined});
        // Keeps the count in lines of the file: a line holding one quoted break takes two of them.
        lines += 1 + cut.breaks;
        cut.breaks = 0;
        cut.joined = false;
        // Steps over the LF of a CR LF pair, which would otherwise start an empty line.
        if (u[i] == '\r' && i + 1 < size && u[i + 1] == '\n')
            ++i;
        lineStart = ++i;
    }
    // The text ended inside quotes, so this last piece is not stored; the 1-based number of its
    // first line is kept instead. Otherwise a last line without a break is stored, and a text
    // ending in a break adds no empty line.
    if (cut.inQuotes)
        m_unterminated = lines + 1;
    else if (lineStart < size)
        m_lines.push_back({lineStart, quint32(size - lineStart), cut.joined});
}

// Decodes one line on request. An index outside the list gives an empty string.
QString TImpByteLines::line(int index, Code code) const
{
    if (index < 0 || index >= int(m_lines.size()))
        return {};
    const Span& s = m_lines[std::size_t(index)];
    const QByteArrayView bytes(m_data + s.start, s.length);
    QString l;
    switch (code) {
    case Code::Utf8: l = QString::fromUtf8(bytes); break;
    case Code::Ansi: l = fromAnsi(bytes); break;
    case Code::Ascii:
        l.resize(bytes.size());
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            l[i] = c < 128 ? QChar(c) : QChar(u'?');
        }
        break;
    }
    // Lines without quoted breaks need no second pass.
    if (!s.joined)
        return l;
    QString r;
    r.reserve(l.size());
    joinBreaks(reinterpret_cast<const char16_t*>(l.constData()), 0, l.size(), [&](QChar c) { r += c; });
    return r;
}

// ---------------------------------------------------------------- memory map

bool TImpMappedText::open(const QString& fileName)
{
    // Clears the old spans first, so a failed open leaves no lines that point into an earlier map.
    m_lines = TImpByteLines();
    m_file.setFileName(fileName);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = m_file.size();
    // There is nothing to map in an empty file. It counts as opened, with no lines.
    if (size == 0)
        return true;
    // The spans point into this mapping, so m_file has to live as long as the lines are read.
    uchar* p = m_file.map(0, size);
    if (!p)
        return false;
    const char* data = reinterpret_cast<const char*>(p);
    // Starts after a UTF-8 byte order mark if there is one. Other marks are not looked for here.
    const qint64 start = size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    m_lines.cut(data, start, size, m_join);
    return true;
}

// ---------------------------------------------------------------- stream

TImpTextStream::TImpTextStream(const QString& encoding, qsizetype bufferChars)
    : m_encoding(encoding), m_bufferBytes(bufferChars * 2)
{}

TImpTextStream::~TImpTextStream() = default;

// Reports a failure as an exception that carries the system's message, so callers need no test.
void OpenForReading(QFile& file, const QString& fileName)
{
    file.setFileName(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EImporterException(QStringLiteral("Impossible d'ouvrir %1 : %2").arg(fileName, file.errorString()));
}

void TImpTextStream::open(const QString& fileName)
{
    OpenForReading(m_file, fileName);
    rewind();
}

// Goes back to the first byte with a new decoder, which drops held-back bytes and any encoding
// taken from a byte order mark. The mark is then looked for again.
void TImpTextStream::rewind()
{
    m_file.seek(0);
    m_decoder = std::make_unique<TImpTextDecoder>(m_encoding);
    m_text.clear();
    // m_pos is the start of the current line in m_text, and m_scan is how far the search for its
    // end has gone.
    m_pos = m_scan = 0;
    m_inQuotes = m_joined = m_skipLF = m_eof = false;
    m_first = true;
    m_breaks = m_lineBreaks = 0;
    m_unterminated = 0;
}

// Adds the next chunk to m_text. True means that reading may go on, even if the chunk gave no
// complete character yet. Pointers into m_text are invalid after the call.
bool TImpTextStream::fill()
{
    if (m_eof)
        return false;
    // Text already handed out is removed, and m_scan moves with it: with m_pos 100 and m_scan 120,
    // they become 0 and 20.
    if (m_pos > 0) {
        m_text.remove(0, m_pos);
        m_scan -= m_pos;
        m_pos = 0;
    }
    m_bytes.resize(m_bufferBytes);
    const qint64 n = m_file.read(m_bytes.data(), m_bufferBytes);
    const qsizetype before = m_text.size();
    // A read error ends the text just as the end of the file does. The decoder may still add a
    // replacement character, and only then is there something left to scan.
    if (n <= 0) {
        m_eof = true;
        m_decoder->finish(m_text);
        return m_text.size() > before;
    }
    qsizetype skip = 0;
    // A byte order mark counts only at the very start of the file, and it must be removed before
    // decoding.
    if (m_first) {
        skip = m_decoder->detectBom(m_bytes.constData(), n);
        m_first = false;
    }
    m_decoder->decode(m_bytes.constData() + skip, n - skip, m_text);
    return true;
}

// The end is known only once a read has found nothing more, so this can still be false just after
// the last line was returned.
bool TImpTextStream::atEnd() const
{
    return m_eof && m_pos >= m_text.size();
}

void TImpTextStream::take(qsizetype end, QString& line)
{
    const char16_t* t = reinterpret_cast<const char16_t*>(m_text.constData());
    if (!m_joined) {
        line.resize(end - m_pos);
        std::memcpy(static_cast<void*>(line.data()), t + m_pos, std::size_t(end - m_pos) * sizeof(QChar));
        return;
    }
    // Joining can only shorten the line, so its raw length is enough room. The string is cut to
    // the k characters written.
    line.resize(end - m_pos);
    QChar* out = line.data();
    qsizetype k = 0;
    joinBreaks(t, m_pos, end, [&](QChar c) { out[k++] = c; });
    line.resize(k);
}

// Searches for the end of the current line and fetches more text until it is found. A line longer
// than the buffer simply grows in m_text. Returns false when no line is left.
bool TImpTextStream::readLine(QString& line)
{
    // The last line ended with a CR at the very end of the text then loaded. If the new text
    // starts with LF, it belongs to that break and is skipped.
    if (m_skipLF) {
        if (m_pos >= m_text.size())
            fill();
        if (m_pos < m_text.size() && m_text[m_pos] == u'\n')
            m_scan = ++m_pos;
        m_skipLF = false;
    }
    LineCut cut;
    cut.join = m_join;
    cut.inQuotes = m_inQuotes;
    cut.joined = m_joined;
    for (;;) {
        const auto* t = reinterpret_cast<const char16_t*>(m_text.constData());
        const qsizetype n = m_text.size();
        // Worked out again on each pass, because fill may have moved the text.
        cut.lastWasCR = m_scan > m_pos && t[m_scan - 1] == u'\r';
        const qsizetype e = cut.find(t, m_scan, n);
        m_breaks += cut.breaks;
        cut.breaks = 0;
        if (e < n) {
            m_joined = cut.joined;
            take(e, line);
            m_joined = false;
            m_inQuotes = false;
            // The number of breaks up to the end of the line just returned; the next line
            // therefore has the number m_lineBreaks + 1.
            m_lineBreaks = ++m_breaks;
            m_pos = e + 1;
            if (t[e] == u'\r') {
                if (m_pos < n) {
                    if (t[m_pos] == u'\n')
                        ++m_pos;
                } else {
                    // Whether a LF follows is not known until more text is read, so the question
                    // is left to the next call.
                    m_skipLF = true;
                }
            }
            m_scan = m_pos;
            return true;
        }
        // The part already searched is not scanned again after fill, and the quote state in cut
        // goes on from there.
        m_scan = n;
        m_inQuotes = cut.inQuotes;
        m_joined = cut.joined;
        if (!fill()) {
            if (m_pos >= m_text.size())
                return false;
            if (m_inQuotes) { // the file ends inside quotes: no line
                m_unterminated = m_lineBreaks + 1;
                m_pos = m_scan = m_text.size();
                return false;
            }
            take(m_text.size(), line);
            m_pos = m_scan = m_text.size();
            return true;
        }
    }
}

// An empty line and the end of the text both give an empty string. Use the other overload to tell
// them apart.
QString TImpTextStream::readLine()
{
    QString line;
    readLine(line);
    return line;
}

// Counts the lines readLine would return. It leaves the stream at the start of the file, so a
// reading position is lost.
int TImpTextStream::countLines()
{
    rewind();
    qint64 count = 0;
    // Lines can be cut on the bytes when the break and quote bytes are
    // what they seem; otherwise on the decoded text.
    QByteArray head = m_file.read(4);
    // A separate decoder, so that looking for the byte order mark does not change the one used for
    // reading.
    TImpTextDecoder probe(m_encoding);
    const qsizetype bom = probe.detectBom(head.constData(), head.size());
    if (probe.asciiCompatible()) {
        m_file.seek(bom);
        QByteArray chunk(1 << 18, Qt::Uninitialized);
        const auto* u = reinterpret_cast<const unsigned char*>(chunk.constData());
        LineCut cut;
        cut.join = m_join;
        bool pending = false; // the current line has begun
        bool skipLF = false;
        qint64 lines = 0;
        for (;;) {
            const qint64 n = m_file.read(chunk.data(), chunk.size());
            if (n <= 0)
                break;
            qsizetype i = 0;
            // The chunk before ended in CR, so this LF is the second half of the same break.
            if (skipLF && u[0] == '\n')
                i = 1;
            skipLF = false;
            cut.lastWasCR = false;
            while (i < n) {
                const qsizetype e = cut.find(u, i, n);
                // Decides whether text after the last break counts as a line: "a", LF, "b" gives
                // 2, while "a", LF gives 1.
                pending = pending || e > i || cut.joined;
                if (e >= n)
                    break;
                ++count;
                lines += 1 + cut.breaks;
                cut.breaks = 0;
                cut.joined = false;
                pending = false;
                i = e + 1;
                if (u[e] == '\r') {
                    if (i < n) {
                        if (u[i] == '\n')
                            ++i;
                    } else {
                        skipLF = true;
                    }
                }
            }
        }
        // A piece that ends inside quotes is not counted, just as readLine returns no line for it.
        if (cut.inQuotes)
            m_unterminated = lines + 1;
        else if (pending)
            ++count;
        // rewind resets m_unterminated, so the result is saved and put back for the caller.
        const qint64 unterminated = m_unterminated;
        rewind();
        m_unterminated = unterminated;
        return int(count);
    }
    // Other encodings are decoded and cut by readLine itself, which is slower but follows the same
    // rule.
    rewind();
    QString line;
    while (readLine(line))
        ++count;
    const qint64 unterminated = m_unterminated;
    rewind();
    m_unterminated = unterminated;
    return int(count);
}

// ---------------------------------------------------------------- all lines

void TImpLineStore::clear()
{
    m_bytes.clear();
    // The list has one entry more than there are lines: line k lies between m_starts[k] and
    // m_starts[k + 1].
    m_starts.assign(1, 0);
    m_raw = false;
    m_cut = TImpByteLines();
}

// Stores one line as UTF-8 behind the others. Adding "ab" and then an empty line gives the starts
// 0, 2, 2. After adopt, call clear first, since line() would otherwise keep reading the adopted
// bytes.
void TImpLineStore::append(QStringView line)
{
    const qsizetype old = m_bytes.size();
    QStringEncoder utf8(QStringEncoder::Utf8);
    m_bytes.resize(old + utf8.requiredSpace(line.size()));
    const char* end = utf8.appendToBuffer(m_bytes.data() + old, line);
    m_bytes.resize(end - m_bytes.constData());
    m_starts.push_back(m_bytes.size());
}

// Takes over a whole file and cuts it in place. The bytes are moved into m_bytes before cutting,
// because the spans point into that buffer; changing it later would break them.
void TImpLineStore::adopt(QByteArray bytes, qint64 from, TImpByteLines::Code code, bool joinQuotedBreaks)
{
    m_bytes = std::move(bytes);
    m_starts.assign(1, 0);
    m_raw = true;
    m_code = code;
    m_cut.cut(m_bytes.constData(), from, m_bytes.size(), joinQuotedBreaks);
}

QString TImpLineStore::line(int index) const
{
    if (m_raw)
        return m_cut.line(index, m_code);
    if (index < 0 || index >= Count())
        return {};
    const qint64 b = m_starts[std::size_t(index)];
    return QString::fromUtf8(m_bytes.constData() + b, m_starts[std::size_t(index) + 1] - b);
}

// Joins lines shorter than m_longest to the one that follows. True means that out holds a finished
// line, while the new line has become the current one; otherwise out is untouched.
bool TImpShortLineJoiner::add(const QString& line, QString& out)
{
    bool done = false;
    if (m_open && !m_dropping) {
        // the break after the line being joined
        const qsizetype column = m_current.size();
        // An empty line, or one that has reached the limit, ends at its break. With a limit of 10,
        // "abc" followed by "def" becomes "abc def" and stays open.
        if (column == 0 || column >= m_longest) {
            out = m_current;
            m_current.clear();
            done = true;
        } else {
            m_current += u' ';
            m_dropping = true;
        }
    }
    m_current += line;
    m_open = true;
    // Until a line with text arrives, further breaks are dropped. "abc", an empty line and "def"
    // therefore give "abc def" with a single space.
    if (!line.isEmpty())
        m_dropping = false;
    return done;
}

// Hands out the line still open after the last add, even an empty one, and resets the joiner for
// another text.
bool TImpShortLineJoiner::finish(QString& out)
{
    if (!m_open)
        return false;
    out = m_current;
    m_current.clear();
    m_open = m_dropping = false;
    return true;
}

QStringList ReadAllLines(const QString& fileName, const QString& encoding, bool removeNulls)
{
    TImpTextStream s(encoding, TImpTextStream::FileReadBufferChars);
    s.open(fileName);
    QStringList lines;
    QString l;
    while (s.readLine(l)) {
        // NUL characters are removed after the line has been cut.
        if (removeNulls)
            l.remove(QChar(0));
        lines.append(l);
    }
    return lines;
}

// Reads a stored double directly and lets Currency convert itself. Other types use QVariant's
// conversion, which gives 0 when it fails.
double NumberOf(const QVariant& v)
{
    if (Holds<double>(v))
        return *static_cast<const double*>(v.constData());
    if (Holds<Currency>(v))
        return static_cast<const Currency*>(v.constData())->toDouble();
    return v.toDouble();
}

// Removes spaces and control characters, that is codes up to 32, from both ends. A no-break space
// (160) stays, and a text made only of such characters gives an empty view.
QStringView TrimControls(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.sliced(b, e - b);
}

QString TrimControls(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    // With nothing to trim, the same shared string is returned and no copy is made.
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

} // namespace vesk
