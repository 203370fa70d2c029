#pragma once
// Text sources of the importer: byte decoding by the filter's encoding, the
// memory-mapped file and the forward-only stream.

#include <QFile>
#include <QString>
#include <QStringDecoder>

#include <memory>
#include <vector>

namespace vesk {

// Decodes bytes under a filter encoding ("UTF8", "UNICODE", "ANSI",
// "ASCII", "CPnnn"). A byte-order mark at the start of the data wins over
// the setting: a file that says what it is is read as such.
class TImpTextDecoder {
public:
    explicit TImpTextDecoder(const QString& encoding);
    // Looks at the first bytes of the file once; returns how many BOM bytes to skip.
    qsizetype detectBom(const char* data, qsizetype size);
    // Decodes a chunk; chunks may cut multi-byte sequences anywhere: the
    // start of a character cut off waits for the next chunk.
    QString decode(const char* data, qsizetype size);
    // After the last chunk: a character the data ends in the middle of.
    QString finish();

private:
    enum class Kind { Utf8, Utf16LE, Utf16BE, Ansi, Ascii, Other };
    Kind m_kind = Kind::Utf8;
    QStringDecoder m_decoder;
    QByteArray m_carry; // the bytes of a character begun in the last chunk
    void setKind(Kind k);
};

// The file mapped into memory and cut into lines at CR, LF or CR LF; lines
// are handed out as UTF-8.
class TImpMappedText {
public:
    bool open(const QString& fileName);
    int Count() const { return int(m_lines.size()); }
    QString line(int index) const; // empty beyond the last line

private:
    QFile m_file;
    const char* m_data = nullptr;
    qint64 m_size = 0;
    struct Span { qint64 start; qint64 length; };
    std::vector<Span> m_lines;
};

// Reads one line after another with a small buffer; can rewind.
class TImpTextStream {
public:
    TImpTextStream(const QString& encoding, qsizetype bufferChars);
    // Throws EImporterException when the file cannot be opened.
    void open(const QString& fileName);
    bool atEnd() const;
    QString readLine(); // empty at the end
    void rewind();

private:
    bool fill();
    QString m_encoding;
    qsizetype m_bufferBytes;
    QFile m_file;
    std::unique_ptr<TImpTextDecoder> m_decoder;
    QString m_pending;
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_first = true;
    bool m_skipLF = false;
};

// Every line of a file, for the whole-file reader.
QStringList ReadAllLines(const QString& fileName, const QString& encoding, bool removeNulls);

// Without the characters up to the blank (controls included) at both ends.
QString TrimControls(const QString& s);

} // namespace vesk
