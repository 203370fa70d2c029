// Decoding and cutting text files into lines.

#include "importer/zelImporter_Text.h"

#include "importer/zelImporter.h"
#include "platform/core/Ansi.h"

namespace vesk {

TImpTextDecoder::TImpTextDecoder(const QString& encoding)
{
    if (encoding == u"ANSI") {
        m_kind = Kind::Ansi;
    } else if (encoding == u"ASCII") {
        m_kind = Kind::Ascii;
    } else if (encoding.startsWith(u"CP")) {
        const int cp = encoding.mid(2).toInt();
        if (cp == 1252) {
            m_kind = Kind::Ansi;
        } else if (cp == 65001) {
            m_kind = Kind::Utf8;
        } else if (cp == 1200) {
            m_kind = Kind::Utf16LE;
        } else {
            // Stateful: a code page's multi-byte characters may be cut by chunks.
            for (const QString& name : {QStringLiteral("windows-%1"), QStringLiteral("cp%1"), QStringLiteral("ibm-%1")}) {
                m_decoder = QStringDecoder(name.arg(cp).toLatin1().constData());
                if (m_decoder.isValid())
                    break;
            }
            // A code page this system does not know reads as the ANSI one.
            m_kind = m_decoder.isValid() ? Kind::Other : Kind::Ansi;
        }
    } else if (encoding.startsWith(u"UNICODE")) {
        m_kind = Kind::Utf16LE;
    } else {
        m_kind = Kind::Utf8;
    }
    setKind(m_kind);
}

void TImpTextDecoder::setKind(Kind k)
{
    m_kind = k;
    switch (k) {
    case Kind::Utf8: m_decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless); break;
    case Kind::Utf16LE: m_decoder = QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless); break;
    case Kind::Utf16BE: m_decoder = QStringDecoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless); break;
    default: break;
    }
}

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

namespace {
// How many bytes at the end of `b` begin a character that goes on further.
qsizetype unfinished(const QByteArray& b, bool utf8, bool bigEndian)
{
    const auto* u = reinterpret_cast<const unsigned char*>(b.constData());
    const qsizetype n = b.size();
    if (utf8) {
        for (qsizetype k = 1; k <= std::min<qsizetype>(3, n); ++k) {
            const unsigned char c = u[n - k];
            if ((c & 0xC0) == 0x80)
                continue; // a continuation byte: its lead is further back
            const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            return length > k ? k : 0;
        }
        return 0;
    }
    qsizetype k = n % 2;
    if (n - k >= 2) {
        const unsigned unit = bigEndian ? u[n - k - 2] : u[n - k - 1];
        if (unit >= 0xD8 && unit <= 0xDB) // a high surrogate waits for its pair
            k += 2;
    }
    return k;
}
} // namespace

QString TImpTextDecoder::decode(const char* data, qsizetype size)
{
    if (m_kind == Kind::Utf8 || m_kind == Kind::Utf16LE || m_kind == Kind::Utf16BE) {
        QByteArray b = m_carry + QByteArray::fromRawData(data, size);
        const qsizetype keep = unfinished(b, m_kind == Kind::Utf8, m_kind == Kind::Utf16BE);
        m_carry = b.right(keep);
        b.chop(keep);
        return m_decoder.decode(b);
    }
    switch (m_kind) {
    case Kind::Ansi: return fromAnsi(QByteArrayView(data, size));
    case Kind::Ascii: {
        QString r(size, Qt::Uninitialized);
        QChar* out = r.data();
        for (qsizetype i = 0; i < size; ++i) {
            const unsigned char c = static_cast<unsigned char>(data[i]);
            out[i] = c < 128 ? QChar(c) : QChar(u'?');
        }
        return r;
    }
    default: return m_decoder.decode(QByteArrayView(data, size));
    }
}

QString TImpTextDecoder::finish()
{
    if (m_carry.isEmpty())
        return {};
    const QString rest = m_decoder.decode(m_carry);
    m_carry.clear();
    return rest;
}

// ---------------------------------------------------------------- memory map

bool TImpMappedText::open(const QString& fileName)
{
    m_lines.clear();
    m_file.setFileName(fileName);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    m_size = m_file.size();
    if (m_size == 0)
        return true;
    uchar* p = m_file.map(0, m_size);
    if (!p) {
        m_size = 0;
        return false;
    }
    m_data = reinterpret_cast<const char*>(p);
    qint64 start = 0;
    if (m_size >= 3 && memcmp(m_data, "\xEF\xBB\xBF", 3) == 0)
        start = 3;
    m_lines.reserve(std::size_t(m_size / 64 + 1));
    qint64 lineStart = start;
    for (qint64 i = start; i < m_size; ++i) {
        const char c = m_data[i];
        if (c != '\n' && c != '\r')
            continue;
        m_lines.push_back({lineStart, i - lineStart});
        if (c == '\r' && i + 1 < m_size && m_data[i + 1] == '\n')
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < m_size)
        m_lines.push_back({lineStart, m_size - lineStart});
    return true;
}

QString TImpMappedText::line(int index) const
{
    if (index < 0 || index >= int(m_lines.size()))
        return {};
    const Span& s = m_lines[std::size_t(index)];
    return QString::fromUtf8(m_data + s.start, s.length);
}

// ---------------------------------------------------------------- stream

TImpTextStream::TImpTextStream(const QString& encoding, qsizetype bufferChars)
    : m_encoding(encoding), m_bufferBytes(bufferChars * 2)
{
}

void TImpTextStream::open(const QString& fileName)
{
    m_file.setFileName(fileName);
    if (!m_file.open(QIODevice::ReadOnly))
        throw EImporterException(QStringLiteral("Impossible d'ouvrir %1 : %2").arg(fileName, m_file.errorString()));
    rewind();
}

void TImpTextStream::rewind()
{
    m_file.seek(0);
    m_decoder = std::make_unique<TImpTextDecoder>(m_encoding);
    m_pending.clear();
    m_pos = 0;
    m_eof = false;
    m_first = true;
    m_skipLF = false;
}

bool TImpTextStream::fill()
{
    if (m_eof)
        return false;
    QByteArray chunk = m_file.read(m_bufferBytes);
    if (chunk.isEmpty()) {
        m_eof = true;
        const QString rest = m_decoder->finish();
        if (rest.isEmpty())
            return false;
        m_pending.remove(0, m_pos);
        m_pos = 0;
        m_pending += rest;
        return true;
    }
    qsizetype skip = 0;
    if (m_first) {
        skip = m_decoder->detectBom(chunk.constData(), chunk.size());
        m_first = false;
    }
    m_pending.remove(0, m_pos);
    m_pos = 0;
    m_pending += m_decoder->decode(chunk.constData() + skip, chunk.size() - skip);
    return true;
}

bool TImpTextStream::atEnd() const
{
    return m_eof && m_pos >= m_pending.size();
}

QString TImpTextStream::readLine()
{
    if (m_skipLF) {
        // A CR ended the last line: an LF right after it ends it too.
        while (m_pos >= m_pending.size() && fill()) {
        }
        if (m_pos < m_pending.size() && m_pending[m_pos] == u'\n')
            ++m_pos;
        m_skipLF = false;
    }
    // The search for the line's end goes on where it stopped: a line longer
    // than the buffer is looked through once, not once a chunk.
    qsizetype from = m_pos;
    for (;;) {
        for (qsizetype i = from; i < m_pending.size(); ++i) {
            const QChar c = m_pending[i];
            if (c == u'\n' || c == u'\r') {
                QString line = m_pending.mid(m_pos, i - m_pos);
                m_pos = i + 1;
                m_skipLF = c == u'\r';
                return line;
            }
        }
        const qsizetype searched = m_pending.size() - m_pos;
        if (!fill()) {
            QString line = m_pending.mid(m_pos);
            m_pos = m_pending.size();
            return line;
        }
        from = m_pos + searched;
    }
}

QStringList ReadAllLines(const QString& fileName, const QString& encoding, bool removeNulls)
{
    TImpTextStream s(encoding, 16384);
    s.open(fileName);
    QStringList lines;
    while (!s.atEnd()) {
        QString l = s.readLine();
        if (s.atEnd() && l.isEmpty())
            break; // a last line break ends the last line, it starts none
        if (removeNulls)
            l.remove(QChar(0));
        lines.append(std::move(l));
    }
    return lines;
}

QString TrimControls(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

} // namespace vesk
