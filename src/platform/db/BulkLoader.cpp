/*
 * Streams rows to the server as COPY text. Opening a load sends the statement and puts the
 * connection in copy mode; rows are then encoded into a buffer that is sent when it reaches its
 * limit, and finish() sends the rest, ends the copy and reads the server's verdict. m_active is
 * true only while a copy is open and decides whether abort() and the destructor have anything to
 * end. While it is true the connection can run no other statement.
 */
#include "BulkLoader.h"

#include "DataSet.h"
#include "SqlText.h"

#include "platform/core/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <charconv>
#include <cmath>
#include <optional>

namespace vesk::db {

BulkLoader::BulkLoader(Connection& connection, const QString& table, int bufferSize)
    : m_conn(connection), m_table(table), m_bufferSize(std::max(bufferSize, 1024))
{}

BulkLoader::~BulkLoader()
{
    // An exception leaving a destructor would end the program, so whatever abort() raises is
    // dropped here.
    if (m_active) {
        try {
            abort();
        } catch (...) {}
    }
}

// Without a primary key the subquery is null and COALESCE falls back to an array holding the
// column's own number. The ANY test is then true for any column, and being serial or identity is
// enough to leave it out.
void BulkLoader::readColumnsFromTable()
{
    // The serial key: a column of the primary key whose default draws from a
    // sequence (or an identity column). Tables without a primary key lose
    // their serial columns.
    const Result r = m_conn.exec(QStringLiteral(R"(
        SELECT a.attname
          FROM pg_attribute a
         WHERE a.attrelid = $1::regclass AND a.attnum > 0 AND NOT a.attisdropped
           AND a.attgenerated = ''
           AND NOT ((a.attidentity <> '' OR pg_get_serial_sequence(a.attrelid::regclass::text, a.attname) IS NOT NULL)
                    AND (a.attnum = ANY (COALESCE((SELECT conkey FROM pg_constraint
                                                   WHERE conrelid = a.attrelid AND contype = 'p'),
                                                  ARRAY[a.attnum]))))
         ORDER BY a.attnum)"),
                                 {toWire(qualifiedName(m_table))});
    m_columns.clear();
    for (int i = 0; i < r.rowCount(); ++i)
        m_columns << r.text(i, 0);
}

// Uses m_sending, so it must be set first. Names are lowered before quoting because PostgreSQL
// stores unquoted names in lower case and compares quoted ones exactly.
QString BulkLoader::copyStatement() const
{
    QStringList cols;
    for (const QString& c : m_sending)
        cols << quoteIdentifier(c.toLower());
    return QStringLiteral("COPY %1 (%2) FROM STDIN").arg(qualifiedName(m_table), cols.join(u','));
}

void BulkLoader::begin()
{
    // Columns given by setColumns() or read earlier are kept; the catalog is asked only when there
    // are none.
    if (m_columns.isEmpty())
        readColumnsFromTable();
    beginWith(m_columns);
}

void BulkLoader::beginWith(const QStringList& columns)
{
    if (m_active)
        throw Error::client(ClientCode::CopyFailed, QStringLiteral("Chargement déjà commencé"), m_table);
    m_sending = columns;
    const QString sql = copyStatement();
    Result r(PQexec(m_conn.session(sql), sql.toUtf8().constData()));
    // check() comes first so that a server error is reported as such; the throw after it covers a
    // status that it lets pass.
    if (!r || PQresultStatus(r.get()) != PGRES_COPY_IN) {
        m_conn.check(r, sql);
        throw Error::client(ClientCode::CopyFailed, QStringLiteral("Le serveur refuse le chargement"), sql);
    }
    m_active = true;
    m_rows = 0;
    m_buffer.clear();
    // addRow() appends before it compares with the limit, so the buffer can outgrow it by part of
    // a row; the extra room avoids a reallocation for ordinary rows.
    m_buffer.reserve(m_bufferSize + 4096);
}

namespace {

// A text as UTF-8 with COPY's escapes, written straight into `out`. False,
// with nothing written, when the text holds a surrogate: the caller then
// goes the general way, which converts a pair and a lone half alike.
bool appendPlainText(QByteArray& out, QStringView s)
{
    // Remembered so that a surrogate found midway can cut `out` back to its state before the call.
    const qsizetype at = out.size();
    // Up to U+FFFF a UTF-16 unit takes at most three bytes in UTF-8, and an escape takes two, so
    // the loop needs no bounds checks.
    out.resize(at + 3 * s.size()); // the most a character takes, escaped or not
    char* const begin = out.data() + at;
    char* p = begin;
    for (const QChar qc : s) {
        const char16_t c = qc.unicode();
        if (c < 0x80) {
            switch (c) {
            case u'\\': *p++ = '\\', *p++ = '\\'; break;
            case u'\t': *p++ = '\\', *p++ = 't'; break;
            case u'\n': *p++ = '\\', *p++ = 'n'; break;
            case u'\r': *p++ = '\\', *p++ = 'r'; break;
            default: *p++ = char(c);
            }
        } else if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            out.resize(at);
            return false;
        } else {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        }
    }
    out.resize(at + (p - begin));
    return true;
}

} // namespace

// Appends one field. The null marker \N is written unescaped, while a text that happens to be \N
// goes out as \\N, so the server can tell them apart.
void BulkLoader::appendValue(QByteArray& out, const QVariant& v, const QString& table)
{
    if (!v.isValid() || v.isNull()) {
        out.append("\\N", 2);
        return;
    }
    // Enough for the longest 64-bit integer, 20 characters, and for the shortest exact form of a
    // double, at most 24.
    char num[40];
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::UChar:
    case QMetaType::SChar:
    case QMetaType::UShort: {
        auto res = std::to_chars(num, num + sizeof num, v.toLongLong());
        out.append(num, res.ptr - num);
        return;
    }
    case QMetaType::Bool: out.append(v.toBool() ? 't' : 'f'); return;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // to_chars would write "nan" and "inf"; these branches send PostgreSQL's own spellings.
        if (std::isnan(d)) {
            out.append("NaN");
            return;
        }
        if (std::isinf(d)) {
            out.append(d < 0 ? "-Infinity" : "Infinity");
            return;
        }
        auto res = std::to_chars(num, num + sizeof num, d);
        out.append(num, res.ptr - num);
        return;
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        int year = 0, month = 0, day = 0;
        d.getDate(&year, &month, &day);
        // two() can write numbers below 100 only: year 2024 splits into 20 and 24, but 10000 would
        // give 100 for the first pair.
        if (year < 1 || year > 9999) {
            out.append(d.toString(Qt::ISODate).toLatin1());
            return;
        }
        char text[10];
        auto two = [](char* at, int n) {
            at[0] = char('0' + n / 10);
            at[1] = char('0' + n % 10);
        };
        two(text, year / 100);
        two(text + 2, year % 100);
        text[4] = '-';
        two(text + 5, month);
        text[7] = '-';
        two(text + 8, day);
        out.append(text, 10);
        return;
    }
    case QMetaType::QDateTime:
        out.append(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1());
        return;
    case QMetaType::QTime: out.append(v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1()); return;
    case QMetaType::QByteArray:
        // The literal is two backslashes and an x. COPY reads the pair as one, leaving the \x that
        // starts bytea's hex form: bytes 01 FF are sent as \\x01ff.
        out.append("\\\\x");
        out.append(v.toByteArray().toHex());
        return;
    case QMetaType::QString:
        // Reads the string inside the variant directly, without a copy. A text with surrogates
        // falls through to the general conversion below.
        if (appendPlainText(out, *static_cast<const QString*>(v.constData())))
            return;
        break;
    default: break;
    }
    QByteArray text;
    // Currency goes as decimal text such as 12.3400, so no binary rounding touches the amount.
    if (v.metaType() == QMetaType::fromType<Currency>())
        text = v.value<Currency>().toString().toLatin1();
    else if (v.canConvert<QString>())
        text = v.toString().toUtf8();
    else
        throw Error::client(ClientCode::UnsupportedValue,
                            QStringLiteral("Type de valeur non géré (%1)").arg(QString::fromLatin1(v.typeName())),
                            table);
    // Runs without a character to escape go in whole.
    const char* p = text.constData();
    // Scanning byte by byte is enough: in UTF-8 the bytes of a longer character are all 0x80 or
    // above and cannot look like one of the four escaped ones.
    const char* const end = p + text.size();
    while (p < end) {
        const char* run = p;
        while (p < end && *p != '\\' && *p != '\t' && *p != '\n' && *p != '\r')
            ++p;
        out.append(run, p - run);
        if (p == end)
            break;
        // The run stopped on one of four characters, so the default case is the carriage return.
        switch (*p++) {
        case '\\': out.append("\\\\", 2); break;
        case '\t': out.append("\\t", 2); break;
        case '\n': out.append("\\n", 2); break;
        default: out.append("\\r", 2); break;
        }
    }
}

// Values beyond `columns` are ignored. A missing one is sent as an explicit null, so the column's
// default does not apply. Touches no member, which is what lets it run on another thread with its
// own `out`.
void BulkLoader::encodeRow(QByteArray& out, const QVariantList& values, qsizetype columns, const QString& table)
{
    for (qsizetype i = 0; i < columns; ++i) {
        if (i)
            out.append('\t');
        if (i < values.size())
            appendValue(out, values[i], table);
        else
            out.append("\\N", 2);
    }
    out.append('\n');
}

void BulkLoader::addRow(const QVariantList& values)
{
    // Opens the load if begin() was not called, before m_sending is needed for the column count.
    if (!m_active)
        begin();
    encodeRow(m_buffer, values, m_sending.size(), m_table);
    ++m_rows;
    if (m_buffer.size() >= m_bufferSize)
        flush();
}

void BulkLoader::addEncoded(const QByteArray& rows, qint64 count)
{
    if (!m_active)
        begin();
    // With a limit of 65536 and 60000 bytes waiting, 5000 more are buffered, but 6000 exceed the
    // 5536 left: the buffer is flushed first, which keeps the row order, and the block goes out
    // without being copied.
    if (rows.size() < m_bufferSize - m_buffer.size()) {
        m_buffer.append(rows);
    } else {
        flush();
        sendData(rows);
    }
    m_rows += count;
    if (m_buffer.size() >= m_bufferSize)
        flush();
}

void BulkLoader::flush()
{
    if (m_buffer.isEmpty())
        return;
    sendData(m_buffer);
    m_buffer.resize(0); // keeps its room for the next rows
}

void BulkLoader::sendData(const QByteArray& data)
{
    // libpq gives 1 when the data was queued. On failure m_active is cleared so that no later
    // abort() tries to end this copy, and the message is taken before PQgetResult() can replace
    // it.
    if (PQputCopyData(m_conn.handle(), data.constData(), int(data.size())) != 1) {
        m_active = false;
        const QString why = QString::fromUtf8(PQerrorMessage(m_conn.handle())).trimmed();
        Result(PQgetResult(m_conn.handle()));
        throw Error::client(ClientCode::CopyFailed, why, copyStatement());
    }
}

// Gives the number of rows handed to the loader, not a count from the server. Without any row it
// still opens and closes a COPY, so a wrong table or column is reported even for an empty load.
qint64 BulkLoader::finish()
{
    if (!m_active)
        begin();
    flush();
    // Cleared before the steps that can raise, so the destructor does not end the same copy twice.
    m_active = false;
    const QString sql = copyStatement();
    if (PQputCopyEnd(m_conn.handle(), nullptr) != 1)
        throw Error::client(ClientCode::CopyFailed, QString::fromUtf8(PQerrorMessage(m_conn.handle())).trimmed(), sql);
    // Drain every result; the first failure is the one reported.
    std::optional<Error> failure;
    // The connection stays busy until PQgetResult() returns null, so the loop goes on after a
    // failure and the error is thrown only afterwards.
    while (PGresult* raw = PQgetResult(m_conn.handle())) {
        Result r(raw);
        if (!failure) {
            try {
                m_conn.check(r, sql);
            } catch (const Error& e) {
                failure = e;
            }
        }
    }
    if (failure)
        throw *failure;
    return m_rows;
}

// Harmless to repeat, as it does nothing once the load is closed. A reason passed to
// PQputCopyEnd() makes the server fail the COPY, so the error results that follow are expected and
// are cleared unread.
void BulkLoader::abort(const QString& reason)
{
    if (!m_active)
        return;
    m_active = false;
    m_buffer.clear();
    PQputCopyEnd(m_conn.handle(), reason.toUtf8().constData());
    while (PGresult* raw = PQgetResult(m_conn.handle()))
        PQclear(raw);
}

qint64 BulkLoader::load(const DataSet& source)
{
    if (m_columns.isEmpty())
        readColumnsFromTable();
    // Only the columns the set has are sent, so that the others take their
    // defaults (a serial column outside the key, a creation date ...).
    QStringList sent;
    // map[k] is the source field for sent[k]. With table columns a, b, c and a set holding c, a,
    // the columns sent are a, c and the map is 1, 0.
    std::vector<int> map;
    for (const QString& c : std::as_const(m_columns)) {
        const int f = source.fieldIndex(c);
        if (f >= 0) {
            sent << c;
            map.push_back(f);
        }
    }
    // The reduced list goes to m_sending only; m_columns keeps the full list for the next load.
    beginWith(sent);
    try {
        // One row is reused throughout; each slot is overwritten for every source row.
        QVariantList row;
        row.resize(sent.size());
        for (int r = 0, n = source.rowCount(); r < n; ++r) {
            for (size_t k = 0; k < map.size(); ++k)
                row[qsizetype(k)] = source.valueAt(r, map[k]);
            addRow(row);
        }
    } catch (...) {
        // Takes the connection out of copy mode before the failure travels on; if sendData()
        // raised it, the load is already closed and this does nothing.
        abort();
        throw;
    }
    return finish();
}

} // namespace vesk::db
