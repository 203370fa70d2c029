#pragma once
// Bulk load of rows into one table through COPY ... FROM STDIN, sent in
// buffers of a fixed size. The column list defaults to the table's columns
// minus its serial key. One load is one COPY statement: when it fails,
// nothing of it stays in the table.

#include "Connection.h"

#include <QStringList>
#include <QVariantList>

namespace vesk::db {

class DataSet;

class BulkLoader {
public:
    BulkLoader(Connection& connection, const QString& table, int bufferSize = 65536);
    ~BulkLoader(); // a load neither finished nor aborted is aborted
    BulkLoader(const BulkLoader&) = delete;
    BulkLoader& operator=(const BulkLoader&) = delete;

    // Columns read from the table, in table order, without its serial key
    // and without generated columns.
    void readColumnsFromTable();
    void setColumns(const QStringList& columns) { m_columns = columns; }
    const QStringList& columns() const { return m_columns; }

    // Loads every row of a DataSet; its fields are matched to the columns by
    // name (ignoring case); a column the set lacks takes its default.
    qint64 load(const DataSet& source);

    // Row by row: begin(), addRow() for each row (values in column order),
    // finish(). A failure raises; the COPY is then abandoned as a whole.
    void begin();
    void addRow(const QVariantList& values);
    qint64 finish();
    void abort(const QString& reason = QStringLiteral("chargement abandonné"));
    qint64 rowsSent() const { return m_rows; }

    // The text addRow() sends for one row, appended to `out`: the first
    // `columns` values tab-separated and escaped (a missing one null), then
    // the end of the line. Lets a caller make the rows on a thread of its
    // own; raises for a value of a type the loader does not send (`table`
    // names the load in the failure).
    static void encodeRow(QByteArray& out, const QVariantList& values, qsizetype columns, const QString& table);
    // Rows made by encodeRow(), `count` of them, sent as they are.
    void addEncoded(const QByteArray& rows, qint64 count);

private:
    void beginWith(const QStringList& columns);
    static void appendValue(QByteArray& out, const QVariant& v, const QString& table);
    void flush();
    void sendData(const QByteArray& data);
    QString copyStatement() const;

    Connection& m_conn;
    QString m_table;
    int m_bufferSize;
    QStringList m_columns;
    QStringList m_sending; // columns of the COPY in progress
    QByteArray m_buffer;
    bool m_active = false;
    qint64 m_rows = 0;
};

} // namespace vesk::db
