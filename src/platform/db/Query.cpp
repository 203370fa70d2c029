#include "Query.h"

#include "SqlText.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

namespace vesk::db {

// The reading of the rows after the first page, on the session that read
// it, by a thread that hands each page to the query's thread. Stopping
// cancels the statement running on the server and waits for the thread.
//
// With a key, the rest is read by the statement itself run once more in the
// same transaction (the same snapshot), with the plan the planner makes for
// the whole result (parallel workers included, which a cursor never gets),
// the first page's rows left out by their key; without one, by the cursor
// the first page came from.
class Query::PageReader {
public:
    // The rows the first page holds, to be left out of the second reading:
    // a row is the same when every value is (rows alike in every value are
    // alike for the list too); a first look at one column (the key when
    // known) spares the whole comparison to most rows.
    struct Rest {
        QString sql; // empty: the cursor's next pages
        std::vector<WireValue> values;
        int probeColumn = 0;
        QSet<QByteArray> probes;
        QHash<QByteArray, int> rows; // a row's values -> how many of them the first page holds
        int left = 0;                // the first page's rows not met again yet

        static QByteArray cell(const PGresult* r, int row, int col)
        {
            // no text from the server holds the byte 0xff: a null apart
            if (PQgetisnull(r, row, col))
                return QByteArray(1, char(0xff));
            return QByteArray(PQgetvalue(r, row, col), PQgetlength(r, row, col));
        }
        static QByteArray whole(const PGresult* r, int row)
        {
            QByteArray b;
            for (int c = 0; c < PQnfields(r); ++c) {
                const QByteArray v = cell(r, row, c);
                b.append(QByteArray::number(v.size())).append(':').append(v);
            }
            return b;
        }
        void keep(const PGresult* r)
        {
            for (int i = 0; i < PQntuples(r); ++i) {
                probes.insert(cell(r, i, probeColumn));
                ++rows[whole(r, i)];
            }
            left = PQntuples(r);
        }
        // The row was in the first page (and is counted off).
        bool seen(const PGresult* r)
        {
            if (left == 0)
                return false;
            // the server's text looked at where it lies: most rows go no further
            const QByteArray probe =
                PQgetisnull(r, 0, probeColumn)
                    ? QByteArray(1, char(0xff))
                    : QByteArray::fromRawData(PQgetvalue(r, 0, probeColumn), PQgetlength(r, 0, probeColumn));
            if (!probes.contains(probe))
                return false;
            const auto it = rows.find(whole(r, 0));
            if (it == rows.end() || it.value() == 0)
                return false;
            --it.value();
            --left;
            return true;
        }
    };

    PageReader(Query* owner, std::unique_ptr<Connection> session, int pageRows, quint64 generation, Rest rest)
        : m_session(std::move(session))
    {
        // The query waits for this thread before it goes: `q` outlives it.
        Query* q = owner;
        m_thread = std::thread([this, q, pageRows, generation, rest = std::move(rest)]() mutable {
            QString failure;
            auto hand = [q, generation](std::shared_ptr<const RowBlock> block) {
                QMetaObject::invokeMethod(
                    q, [q, block, generation] { q->takePage(block, generation); }, Qt::QueuedConnection);
            };
            try {
                if (rest.sql.isEmpty())
                    readCursor(pageRows, hand);
                else
                    readStatement(pageRows, rest, hand);
                if (!m_stop)
                    m_session->exec(QStringLiteral("COMMIT"));
            } catch (const std::exception& e) {
                if (!m_stop)
                    failure = QString::fromUtf8(e.what());
            }
            if (m_stop || !failure.isEmpty()) {
                try {
                    m_session->exec(QStringLiteral("ROLLBACK"));
                } catch (...) {
                    // a session that cannot roll back is given up below
                    m_broken = true;
                }
            }
            m_done = true;
            QMetaObject::invokeMethod(
                q, [q, failure, generation] { q->readingEnded(generation, failure); }, Qt::QueuedConnection);
        });
    }
    ~PageReader() { stop(); }

    void stop()
    {
        if (!m_thread.joinable())
            return;
        m_stop = true;
        if (!m_done)
            m_session->cancel();
        m_thread.join();
    }
    bool done() const { return m_done; }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // The session once the thread is over, for the next reading.
    std::unique_ptr<Connection> takeSession()
    {
        stop();
        return m_broken ? nullptr : std::move(m_session);
    }

private:
    using Hand = std::function<void(std::shared_ptr<const RowBlock>)>;
    // pages that grow to the largest size: the grid takes in a few large
    // pages rather than many small ones
    static int firstPageSize(int pageRows) { return std::min(pageRows, 2000); }

    void readCursor(int pageRows, const Hand& hand)
    {
        int rows = firstPageSize(pageRows);
        while (!m_stop) {
            Result r = m_session->exec(QStringLiteral("FETCH FORWARD %1 FROM vesk_pages").arg(rows));
            const int n = r.rowCount();
            if (n > 0)
                hand(std::make_shared<const RowBlock>(r));
            if (n < rows)
                break;
            rows = std::min(rows * 2, pageRows);
        }
        if (!m_stop)
            m_session->exec(QStringLiteral("CLOSE vesk_pages"));
    }

    void readStatement(int pageRows, Rest& rest, const Hand& hand)
    {
        // the whole result's plan, with the session's own compilation again
        m_session->exec(QStringLiteral("CLOSE vesk_pages; SET LOCAL jit TO DEFAULT"));
        int rows = firstPageSize(pageRows);
        std::shared_ptr<RowBlock> block;
        m_session->execRowByRow(rest.sql, rest.values, [&](const Result& r) {
            if (m_stop)
                return false;
            if (rest.seen(r.get()))
                return true;
            if (!block)
                block = std::make_shared<RowBlock>(r, rows);
            block->append(r);
            if (block->rowCount() >= rows) {
                hand(std::move(block));
                block.reset();
                rows = std::min(rows * 2, pageRows);
            }
            return true;
        });
        if (block && !m_stop)
            hand(std::move(block));
    }

    std::unique_ptr<Connection> m_session;
    std::thread m_thread;
    std::atomic<bool> m_stop{false}, m_done{false};
    bool m_broken = false;
};

Query::Query(Connection& connection, QObject* parent) : DataSet(parent), m_conn(&connection)
{}

Query::Query(Connection& connection, const QString& sql, QObject* parent) : Query(connection, parent)
{
    setSql(sql);
}

Query::~Query()
{
    m_reader.reset();
}

void Query::setSql(const QString& sql)
{
    if (isActive())
        close();
    m_sql = sql;
    m_paramNames = parameterNames(sql);
    QHash<QString, QVariant> kept;
    for (const QString& p : std::as_const(m_paramNames)) {
        const QString key = p.toLower();
        if (m_params.contains(key))
            kept.insert(key, m_params.value(key));
    }
    m_params = kept;
}

bool Query::hasParam(QAnyStringView name) const
{
    for (const QString& p : m_paramNames)
        if (QAnyStringView::compare(p, name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void Query::setParam(QAnyStringView name, const QVariant& value)
{
    if (!hasParam(name))
        throw Error::client(ClientCode::UnknownParameter,
                            QStringLiteral("Paramètre '%1' introuvable").arg(name.toString()), m_sql);
    m_params.insert(name.toString().toLower(), value);
}

QVariant Query::param(QAnyStringView name) const
{
    return m_params.value(name.toString().toLower());
}

void Query::clearParams()
{
    m_params.clear();
}

void Query::setMacro(QAnyStringView name, const QString& programText)
{
    m_macros.insert(name.toString().toLower(), programText);
}

QString Query::macro(QAnyStringView name) const
{
    return m_macros.value(name.toString().toLower());
}

QString Query::expandedSql() const
{
    return toPlaceholders(expandMacros(m_sql, m_macros)).sql;
}

Query::Expanded Query::expanded() const
{
    const PlaceholderSql ps = toPlaceholders(expandMacros(m_sql, m_macros));
    Expanded e;
    e.sql = ps.sql;
    e.values.reserve(size_t(ps.parameters.size()));
    for (const QString& p : ps.parameters)
        e.values.push_back(toWire(m_params.value(p.toLower()), p));
    return e;
}

Result Query::run()
{
    const Expanded e = expanded();
    return m_conn->exec(e.sql, e.values);
}

qint64 Query::exec()
{
    if (isActive())
        close();
    Result r = run();
    m_rowsAffected = r.rowsAffected();
    return m_rowsAffected;
}

void Query::open()
{
    if (isActive())
        close();
    stopReading();
    m_paged = false;
    Result r = run();
    m_rowsAffected = r.rowsAffected();
    setRowsFromResult(std::move(r));
}

void Query::close()
{
    stopReading();
    setInactive();
}

void Query::openPaged(int firstPageRows, int pageRows)
{
    if (isActive())
        close();
    stopReading();
    // What a transaction open on the query's connection changed is seen by
    // that session alone: read there, in one statement.
    if (m_conn->inTransaction()) {
        open();
        m_paged = true;
        Q_EMIT readingFinished();
        return;
    }
    // the session of the last reading, when it ended well
    std::unique_ptr<Connection> session = std::move(m_keptSession);
    const quint64 generation = ++m_generation;
    m_paged = true;
    m_readingFailure.clear();
    if (!session)
        session = m_sessionFactory ? m_sessionFactory() : m_conn->openCopy();
    Expanded e = expanded();
    Result first;
    try {
        // A cursor gets the planner's fast-start plan: the first rows come
        // before the whole result is made. Compiling the plan to machine code
        // would cost more than reading one page: not for the first page.
        // One snapshot for the whole reading, the first page and the rest.
        session->exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; SET LOCAL jit = off"));
        session->exec(QStringLiteral("DECLARE vesk_pages NO SCROLL CURSOR FOR ") + e.sql, e.values);
        first = session->exec(QStringLiteral("FETCH FORWARD %1 FROM vesk_pages").arg(firstPageRows));
    } catch (...) {
        try {
            session->exec(QStringLiteral("ROLLBACK"));
        } catch (...) {}
        throw;
    }
    m_rowsAffected = first.rowCount();
    const bool more = first.rowCount() >= firstPageRows;
    PageReader::Rest rest;
    if (more) {
        rest.sql = e.sql;
        rest.values = std::move(e.values);
        rest.probeColumn = std::max(0, first.columnIndex(m_pagedKey));
        rest.keep(first.get());
    }
    setRowsFromBlock(std::make_shared<const RowBlock>(first));
    if (!more) {
        session->exec(QStringLiteral("CLOSE vesk_pages; COMMIT"));
        m_keptSession = std::move(session);
        Q_EMIT readingFinished();
        return;
    }
    m_readingPending = true;
    m_reader = std::make_unique<PageReader>(this, std::move(session), pageRows, generation, std::move(rest));
}

bool Query::isReading() const
{
    return m_readingPending;
}

void Query::takePage(std::shared_ptr<const RowBlock> block, quint64 generation)
{
    if (generation != m_generation || !isActive())
        return;
    appendBlock(std::move(block));
}

void Query::readingEnded(quint64 generation, const QString& failure)
{
    if (generation != m_generation)
        return;
    m_readingPending = false;
    m_readingFailure = failure;
    Q_EMIT readingFinished();
}

void Query::waitForAllRows()
{
    if (!isReading())
        return;
    m_reader->join();
    // the pages the thread posted, taken in now and in their order
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (!m_readingFailure.isEmpty())
        throw Error::client(ClientCode::InvalidState, m_readingFailure, m_sql);
}

void Query::stopReading()
{
    if (!m_reader)
        return;
    const bool wasReading = m_readingPending;
    ++m_generation; // pages still on their way are dropped
    m_keptSession = m_reader->takeSession();
    m_reader.reset();
    m_readingPending = false;
    if (wasReading)
        Q_EMIT readingFinished();
}

void Query::refresh()
{
    QVariantList key;
    if (recNo() >= 0 && !isEditing())
        for (const QString& k : std::as_const(m_keyFields))
            key << value(k);
    const int pos = recNo();
    if (m_paged)
        openPaged();
    else
        open();
    if (!key.isEmpty() && locate(m_keyFields, key))
        return;
    // a row further down than the first page
    if (!key.isEmpty() && isReading()) {
        waitForAllRows();
        if (locate(m_keyFields, key))
            return;
    }
    if (pos >= 0)
        moveTo(std::min(pos, rowCount() - 1));
}

void Query::setUpdateTable(const QString& table, const QStringList& keyFields)
{
    m_updateTable = table;
    m_keyFields = keyFields;
    m_tableColumns.clear();
}

void Query::readTableColumns()
{
    if (!m_tableColumns.isEmpty())
        return;
    if (m_updateTable.isEmpty())
        throw Error::client(ClientCode::ReadOnly, QStringLiteral("Ce jeu de données n'est pas modifiable"), m_sql);
    const Result r =
        m_conn->exec(QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid = $1::regclass AND attnum > 0 "
                                    "AND NOT attisdropped ORDER BY attnum"),
                     {toWire(qualifiedName(m_updateTable))});
    for (int i = 0; i < r.rowCount(); ++i)
        m_tableColumns << r.text(i, 0).toLower();
    if (m_keyFields.isEmpty()) {
        // No key given: the table's primary key.
        const Result k = m_conn->exec(
            QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                           "AND a.attnum = ANY (i.indkey) WHERE i.indrelid = $1::regclass AND i.indisprimary "
                           "ORDER BY array_position(i.indkey::int2[], a.attnum)"),
            {toWire(qualifiedName(m_updateTable))});
        for (int i = 0; i < k.rowCount(); ++i)
            m_keyFields << k.text(i, 0);
    }
}

void Query::takeReturnedRow(const Result& r, std::vector<QVariant>& values) const
{
    if (r.rowCount() < 1)
        return;
    for (int c = 0; c < r.columnCount(); ++c) {
        const int f = fieldIndex(r.columnName(c));
        if (f >= 0)
            values[size_t(f)] = coerce(f, r.value(0, c));
    }
}

void Query::applyInsert(std::vector<QVariant>& values)
{
    readTableColumns();
    QStringList cols, marks;
    std::vector<WireValue> wire;
    for (int f = 0; f < fieldCount(); ++f) {
        if (values[size_t(f)].isNull() || !m_tableColumns.contains(field(f).name.toLower()))
            continue;
        cols << quoteIdentifier(field(f).name.toLower());
        wire.push_back(toWire(values[size_t(f)], field(f).name));
        marks << u'$' + QString::number(wire.size());
    }
    const QString sql =
        cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING *").arg(qualifiedName(m_updateTable))
                       : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING *")
                             .arg(qualifiedName(m_updateTable), cols.join(u','), marks.join(u','));
    takeReturnedRow(m_conn->exec(sql, wire), values);
}

void Query::applyUpdate(int, const std::vector<QVariant>& before, std::vector<QVariant>& after)
{
    readTableColumns();
    if (m_keyFields.isEmpty())
        throw Error::client(ClientCode::ReadOnly,
                            QStringLiteral("Aucune clé pour modifier la table %1").arg(m_updateTable));
    QStringList sets, where;
    std::vector<WireValue> wire;
    for (int f = 0; f < fieldCount(); ++f) {
        const QVariant& a = after[size_t(f)];
        const QVariant& b = before[size_t(f)];
        const bool same = (a.isNull() && b.isNull()) || (!a.isNull() && !b.isNull() && a == b);
        if (same || !m_tableColumns.contains(field(f).name.toLower()))
            continue;
        wire.push_back(toWire(a, field(f).name));
        sets << QStringLiteral("%1=$%2").arg(quoteIdentifier(field(f).name.toLower())).arg(wire.size());
    }
    if (sets.isEmpty())
        return;
    for (const QString& k : std::as_const(m_keyFields)) {
        wire.push_back(toWire(before[size_t(fieldNo(k))], k));
        where << QStringLiteral("%1=$%2").arg(quoteIdentifier(k.toLower())).arg(wire.size());
    }
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 RETURNING *")
                            .arg(qualifiedName(m_updateTable), sets.join(u','), where.join(QStringLiteral(" AND ")));
    takeReturnedRow(m_conn->exec(sql, wire), after);
}

void Query::applyDelete(int row)
{
    readTableColumns();
    if (m_keyFields.isEmpty())
        throw Error::client(ClientCode::ReadOnly,
                            QStringLiteral("Aucune clé pour modifier la table %1").arg(m_updateTable));
    QStringList where;
    std::vector<WireValue> wire;
    for (const QString& k : std::as_const(m_keyFields)) {
        wire.push_back(toWire(valueAt(row, fieldNo(k)), k));
        where << QStringLiteral("%1=$%2").arg(quoteIdentifier(k.toLower())).arg(wire.size());
    }
    m_conn->exec(QStringLiteral("DELETE FROM %1 WHERE %2")
                     .arg(qualifiedName(m_updateTable), where.join(QStringLiteral(" AND "))),
                 wire);
}

void Query::setMaster(DataSet* master, const QStringList& paramNames, const QStringList& masterFields)
{
    if (m_master)
        QObject::disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_masterParams = paramNames;
    m_masterFields = masterFields;
    m_followPending = false;
    if (m_master) {
        connect(m_master, &DataSet::currentRowChanged, this, [this] { followMaster(false); });
        connect(m_master, &DataSet::rowsReset, this, [this] { followMaster(true); });
        connect(this, &DataSet::stateChanged, this, [this](State s) {
            if (s == State::Browse && std::exchange(m_followPending, false))
                followMaster(true);
        });
    }
}

void Query::keepUndoOfPost(std::function<void()> undo)
{
    if (m_conn->inTransaction())
        m_conn->onRollback([self = QPointer<Query>(this), undo = std::move(undo)] {
            if (self)
                undo();
        });
}

void Query::followMaster(bool reread)
{
    if (!m_master || m_master->isEditing())
        return;
    QVariantList values;
    for (qsizetype i = 0; i < m_masterParams.size() && i < m_masterFields.size(); ++i)
        values << (m_master->isActive() && m_master->recNo() >= 0 ? m_master->value(m_masterFields[i]) : QVariant());
    if (!reread && isActive()) {
        bool same = true;
        for (qsizetype i = 0; i < values.size(); ++i)
            same = same && param(m_masterParams[i]) == values[i];
        if (same)
            return;
    }
    if (state() == State::Insert && !modified()) {
        cancel(); // a new row left blank
    } else if (isEditing()) {
        try {
            post();
        } catch (...) {
            m_followPending = true;
            if (m_masterFailure)
                m_masterFailure(std::current_exception());
            return;
        }
    }
    if (!m_master->isActive()) {
        close();
        return;
    }
    for (qsizetype i = 0; i < values.size(); ++i)
        setParam(m_masterParams[i], values[i]);
    open();
}

} // namespace vesk::db
