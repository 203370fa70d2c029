#pragma once
// Text sources of the importer: byte decoding by the filter's encoding, the
// cutting of text into lines, and the three ways of reading a text file:
// every line kept, the file memory-mapped, or streamed forward.
//
// Lines end at CR, LF or CR LF. A reading that joins quoted line breaks
// (CSV) does not end a line at a break inside a double-quoted section:
// every double quote opens or closes a section (a doubled one inside thus
// stays inside), and each run of breaks inside one becomes the line marker,
// character 1, which the cell reading turns back. A file that ends inside
// such a section leaves its last record unterminated: that record is no
// line, and the reader tells on which line of the file it began.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QVariant>

#include "platform/core/Currency.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {

// Stands in a joined line for the quoted line breaks it holds.
inline constexpr QChar TImpLineMarker = QChar(1);

// Lines cut on the bytes of a text, for the encodings in which the bytes of
// CR, LF and the double quote stand for themselves only (UTF-8, ANSI,
// ASCII): where each line lies, and whether it holds quoted breaks.
class TImpByteLines {
public:
    enum class Code : std::uint8_t { Utf8, Ansi, Ascii };
    // Cuts [from, size) of the bytes, which stay where they are.
    void cut(const char* data, qint64 from, qint64 size, bool joinQuotedBreaks);
    int Count() const { return int(m_lines.size()); }
    QString line(int index, Code code) const; // empty beyond the last line
    qint64 unterminatedAt() const { return m_unterminated; }

private:
    const char* m_data = nullptr;
    qint64 m_unterminated = 0;
    struct Span {
        qint64 start;
        quint32 length;
        bool joined; // holds quoted breaks
    };
    std::vector<Span> m_lines;
};

// Decodes the bytes of one file under a filter encoding ("UTF8", "UNICODE",
// "ANSI", "ASCII", "CPnnn"). A byte-order mark at the start of the data
// wins over the setting: a file that says what it is is read as such. One
// decoder reads a whole file, chunk after chunk: a character that a chunk
// cuts is completed by the next one.
class TImpTextDecoder {
public:
    explicit TImpTextDecoder(const QString& encoding);
    ~TImpTextDecoder();
    // Looks at the first bytes of the file once; returns how many BOM bytes to skip.
    qsizetype detectBom(const char* data, qsizetype size);
    // Decodes the next chunk of the file.
    QString decode(const char* data, qsizetype size);
    // The same, appended to `out`.
    void decode(const char* data, qsizetype size, QString& out);
    // The end of the file: a character it cuts becomes U+FFFD.
    void finish(QString& out);
    QString finish()
    {
        QString r;
        finish(r);
        return r;
    }
    // CR, LF and the double quote stand in the bytes as themselves, and no
    // other byte stands for them (lines can be cut on the bytes).
    bool asciiCompatible() const { return byteCode().has_value(); }
    // Then, how a line of such bytes decodes.
    std::optional<TImpByteLines::Code> byteCode() const;

private:
    enum class Kind { Utf8, Utf16LE, Utf16BE, Ansi, Ascii, Other };
    class Stateful;
    Kind m_kind = Kind::Utf8;
    std::unique_ptr<Stateful> m_decoder;
    // UTF-8 and UTF-16: the bytes of a character the last chunk began. They
    // are decoded with the bytes after them, so that a chunk's end changes
    // nothing, not even in how a malformed sequence is replaced.
    QByteArray m_carry;
    void setKind(Kind k);
    void decodeUnicode(QByteArrayView in, QString& out);
};

// The file mapped into memory and cut into lines; lines are handed out as
// UTF-8. The map is read where it lies: nothing is copied.
class TImpMappedText {
public:
    TImpMappedText() = default;
    explicit TImpMappedText(bool joinQuotedBreaks) : m_join(joinQuotedBreaks) {}
    bool open(const QString& fileName);
    int Count() const { return m_lines.Count(); }
    QString line(int index) const { return m_lines.line(index, TImpByteLines::Code::Utf8); }
    // The line of the file (from 1) where an unterminated last record began; 0 when none.
    qint64 unterminatedAt() const { return m_lines.unterminatedAt(); }

private:
    QFile m_file;
    bool m_join = false;
    TImpByteLines m_lines;
};

// Reads one line after another through a buffer of fixed size, with one
// decoder for the file; can rewind.
class TImpTextStream {
public:
    // The buffers of the importer's stream readings, in characters (the
    // whole-file reading of a text whose lines cannot be cut on its bytes,
    // and the stream engine); bytes are twice as many.
    static constexpr qsizetype FileReadBufferChars = 16384;
    static constexpr qsizetype StreamBufferChars = 4096;

    TImpTextStream(const QString& encoding, qsizetype bufferChars);
    ~TImpTextStream();
    void setJoinQuotedBreaks(bool join) { m_join = join; }
    // Throws EImporterException when the file cannot be opened.
    void open(const QString& fileName);
    bool atEnd() const;
    QString readLine(); // empty at the end
    // The next line into `line`; false at the end.
    bool readLine(QString& line);
    void rewind();
    // The number of lines from the start to the end, read without keeping
    // them; the stream is rewound after.
    int countLines();
    // Once the end is reached: the line of the file (from 1) where an
    // unterminated last record began; 0 when none.
    qint64 unterminatedAt() const { return m_unterminated; }

private:
    bool fill();
    void take(qsizetype end, QString& line);
    QString m_encoding;
    qsizetype m_bufferBytes;
    QFile m_file;
    std::unique_ptr<TImpTextDecoder> m_decoder;
    QByteArray m_bytes;
    QString m_text;       // decoded, not yet handed out from m_pos
    qsizetype m_pos = 0;  // start of the current line
    qsizetype m_scan = 0; // where the search for its end goes on
    bool m_join = false;
    bool m_inQuotes = false;
    bool m_joined = false; // the current line holds quoted breaks
    bool m_skipLF = false;
    bool m_eof = false;
    bool m_first = true;
    qint64 m_breaks = 0;     // line breaks of the file before m_scan
    qint64 m_lineBreaks = 0; // those before the current line
    qint64 m_unterminated = 0;
};

// Every line of a text file kept in memory: the file's own bytes cut into
// lines where its encoding allows it, else the decoded lines as UTF-8.
class TImpLineStore {
public:
    TImpLineStore() = default;
    TImpLineStore(const TImpLineStore&) = delete;
    TImpLineStore& operator=(const TImpLineStore&) = delete;
    void clear();
    // The next decoded line.
    void append(QStringView line);
    // The whole text as the file holds it, from `from` (after a byte-order
    // mark), cut here; replaces what was appended.
    void adopt(QByteArray bytes, qint64 from, TImpByteLines::Code code, bool joinQuotedBreaks);
    int Count() const { return m_raw ? m_cut.Count() : int(m_starts.size()) - 1; }
    qsizetype size() const { return Count(); }
    bool isEmpty() const { return Count() == 0; }
    QString line(int index) const; // empty beyond the last line
    qint64 unterminatedAt() const { return m_raw ? m_cut.unterminatedAt() : 0; }

private:
    QByteArray m_bytes;
    std::vector<qint64> m_starts{0};
    bool m_raw = false;
    TImpByteLines::Code m_code = TImpByteLines::Code::Utf8;
    TImpByteLines m_cut;
};

// Joins the short lines of a fixed-width file broken over several lines:
// each line shorter than the longest is continued by the next one after a
// blank, until the joined line reaches the longest length; an empty line
// stays unless it follows a blank so put.
class TImpShortLineJoiner {
public:
    explicit TImpShortLineJoiner(qsizetype longest) : m_longest(longest) {}
    // Takes the next line; gives true with a joined line in `out` when one is complete.
    bool add(const QString& line, QString& out);
    // After the last line: true with the line still being joined.
    bool finish(QString& out);

private:
    qsizetype m_longest;
    QString m_current;
    bool m_open = false;     // m_current holds a line being joined
    bool m_dropping = false; // the last line ended in a blank
};

// Opens a file to read it; throws EImporterException when it cannot.
void OpenForReading(QFile& file, const QString& fileName);

// Every line of a file, for small files read whole.
QStringList ReadAllLines(const QString& fileName, const QString& encoding, bool removeNulls);

// Whether a value holds a T, asked without a call (the run asks it several
// times a field and line).
template<class T> bool Holds(const QVariant& v)
{
    return v.data_ptr().type() == QMetaType::fromType<T>();
}

// The text a value holds, without a copy; null when it holds another kind.
inline const QString* HeldText(const QVariant& v)
{
    return Holds<QString>(v) ? static_cast<const QString*>(v.constData()) : nullptr;
}

// A value as a floating number, a currency amount (what rounding helpers
// make) as the number it is; Null and texts as QVariant reads them.
double NumberOf(const QVariant& v);

// Without the characters up to the blank (controls included) at both ends.
QString TrimControls(const QString& s);
QStringView TrimControls(QStringView s);

} // namespace vesk
