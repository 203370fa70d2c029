#include "Query.h"

#include "SqlText.h"

#include <QPointer>

#include <utility>

namespace vesk::db {

Query::Query(Connection& connection, QObject* parent) : DataSet(parent), m_conn(&connection)
{}

Query::Query(Connection& connection, const QString& sql, QObject* parent) : Query(connection, parent)
{
    setSql(sql);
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

Result Query::run()
{
    const PlaceholderSql ps = toPlaceholders(expandMacros(m_sql, m_macros));
    std::vector<WireValue> values;
    values.reserve(size_t(ps.parameters.size()));
    for (const QString& p : ps.parameters)
        values.push_back(toWire(m_params.value(p.toLower()), p));
    if (values.empty())
        return m_conn->exec(ps.sql, {});
    return m_conn->exec(ps.sql, values);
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
    Result r = run();
    m_rowsAffected = r.rowsAffected();
    setRowsFromResult(std::move(r));
}

void Query::close()
{
    setInactive();
}

void Query::refresh()
{
    QVariantList key;
    if (recNo() >= 0 && !isEditing())
        for (const QString& k : std::as_const(m_keyFields))
            key << value(k);
    const int pos = recNo();
    open();
    if (!key.isEmpty() && locate(m_keyFields, key))
        return;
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
