#pragma once
// A statement with ":name" parameters and "&name" macros, run on one
// connection. Parameters are always sent apart from the text; a macro's text
// is pasted into the statement and must be built by the program, never taken
// from outside input. Opened, a query is a DataSet of its rows; given an
// updating table and its key, it writes posted rows back to the server.

#include "Connection.h"
#include "DataSet.h"

#include <QHash>

#include <exception>
#include <functional>
#include <memory>

namespace vesk::db {

class Query : public DataSet {
    Q_OBJECT
public:
    explicit Query(Connection& connection, QObject* parent = nullptr);
    Query(Connection& connection, const QString& sql, QObject* parent = nullptr);
    ~Query() override;

    Connection& connection() const { return *m_conn; }
    // Runs the statement on another connection from now on (a private copy
    // for a background task); the rows, parameters and macros stay.
    void setConnection(Connection& connection) { m_conn = &connection; }

    // Replaces the statement: parameters and macros are read anew; values
    // of parameters that the new text still names are kept.
    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }

    QStringList paramNames() const { return m_paramNames; }
    bool hasParam(QAnyStringView name) const;
    // Raises when the statement has no parameter of that name.
    void setParam(QAnyStringView name, const QVariant& value);
    QVariant param(QAnyStringView name) const;
    void clearParams();

    void setMacro(QAnyStringView name, const QString& programText);
    QString macro(QAnyStringView name) const;
    // The statement as it goes to the server: macros replaced, parameters
    // as $1, $2 ...
    QString expandedSql() const;

    // Runs the statement; rows it may return are not kept.
    qint64 exec();
    void open();
    void close();

    // Opens the statement on a session of its own and reads it in pages:
    // the first page is there when this returns (fields, first rows, the
    // current row), the others arrive as rowsAppended while a thread reads
    // them (pages that grow up to pageRows). A new open, close() or the
    // query's end stops the reading and
    // cancels its statement on the server.
    void openPaged(int firstPageRows = 200, int pageRows = 50000);
    // More rows may still come.
    bool isReading() const;
    // Waits for the reading's last page and takes every page in; raises the
    // reading's failure. At once when nothing is being read.
    void waitForAllRows();
    // Stops the reading: the rows read so far stay.
    void stopReading();
    // The session the pages are read on: by default a copy of the query's
    // connection (openCopy()).
    void setPagedSessionFactory(std::function<std::unique_ptr<Connection>()> factory)
    {
        m_sessionFactory = std::move(factory);
    }
    // The field that best tells the rows apart (the list's key): the rows
    // after the first page are read by the statement once more, with the
    // plan for the whole result, and the first page's rows left out of it are
    // found first by this field.
    void setPagedKeyField(const QString& field) { m_pagedKey = field; }
    // The failure that ended the last reading, empty when it read to the end
    // or was stopped.
    QString readingFailure() const { return m_readingFailure; }
    // Runs the statement again and returns to the row with the same key
    // (or the same position when the set has no key).
    void refresh();
    qint64 rowsAffected() const { return m_rowsAffected; }

    // Where posted rows go: a table, and the fields that identify a row
    // (without them, the table's primary key).
    void setUpdateTable(const QString& table, const QStringList& keyFields = {});

    // Re-opens this query with the master's values each time the master
    // moves to another row or is read anew: paramNames[i] receives
    // masterFields[i]. A row of this query still being edited is posted
    // first, under the master it belongs to; when that post is refused the
    // edit is kept, this query stays on its rows, the failure goes to the
    // handler, and the query follows the master once the edit is posted or
    // cancelled. A master that stays on the same key re-reads nothing.
    void setMaster(DataSet* master, const QStringList& paramNames, const QStringList& masterFields);
    void setMasterFailureHandler(std::function<void(std::exception_ptr)> handler)
    {
        m_masterFailure = std::move(handler);
    }

Q_SIGNALS:
    // A reading in pages ended: read to its end, stopped, or failed (then
    // readingFailure() says why).
    void readingFinished();

protected:
    void applyInsert(std::vector<QVariant>& values) override;
    void applyUpdate(int row, const std::vector<QVariant>& before, std::vector<QVariant>& after) override;
    void applyDelete(int row) override;
    void keepUndoOfPost(std::function<void()> undo) override;

private:
    class PageReader;
    struct Expanded {
        QString sql;
        std::vector<WireValue> values;
    };
    Expanded expanded() const;
    Result run();
    void takePage(std::shared_ptr<const RowBlock> block, quint64 generation);
    void readingEnded(quint64 generation, const QString& failure);
    void readTableColumns();
    void takeReturnedRow(const Result& r, std::vector<QVariant>& values) const;
    void followMaster(bool reread);

    Connection* m_conn;
    QString m_sql;
    QStringList m_paramNames;
    QHash<QString, QVariant> m_params; // keys lower case
    QHash<QString, QString> m_macros;  // keys lower case
    qint64 m_rowsAffected = 0;

    QString m_updateTable;
    QStringList m_keyFields;
    QStringList m_tableColumns; // lower case, read once

    DataSet* m_master = nullptr;
    QStringList m_masterParams, m_masterFields;
    std::function<void(std::exception_ptr)> m_masterFailure;
    bool m_followPending = false; // the master moved while an edit here was refused

    std::function<std::unique_ptr<Connection>()> m_sessionFactory;
    std::unique_ptr<PageReader> m_reader;
    std::unique_ptr<Connection> m_keptSession; // the pages' session, between readings
    quint64 m_generation = 0;
    QString m_pagedKey;
    bool m_paged = false;
    bool m_readingPending = false;
    QString m_readingFailure;
};

} // namespace vesk::db
