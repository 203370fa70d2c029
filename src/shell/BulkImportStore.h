#pragma once
// Where a bulk import goes: one row of `imports` and one row of `bulkdata`
// per source row (its JSON object text), written together or not at all.
// One import at a time per store; failures raise db::Error.

#include <QString>

#include <memory>

namespace vesk::db {
class Connection;
class MemTable;
class TransactionGuard;
} // namespace vesk::db

namespace vesk {

class TBulkImportStore {
public:
    explicit TBulkImportStore(db::Connection& c);
    ~TBulkImportStore(); // an import still open is rolled back
    TBulkImportStore(const TBulkImportStore&) = delete;
    TBulkImportStore& operator=(const TBulkImportStore&) = delete;

    // Opens the transaction and registers the import ("BulkImport", the
    // file's full name, the sheet or nothing); when that fails the
    // transaction does not stay open.
    void Start(const QString& fileName, const QString& sheetName);
    // Keeps a row for the load; nothing without an open import.
    void Post(int rowNumber, const QString& json);
    // On success loads the rows and commits; otherwise, or when the load
    // fails, rolls back. The store is then free for the next import.
    void Stop(bool success);

    bool isOpen() const { return m_transaction != nullptr; }
    int importId() const { return m_importId; }

private:
    void close();

    db::Connection& m_conn;
    std::unique_ptr<db::TransactionGuard> m_transaction;
    std::unique_ptr<db::MemTable> m_rows;
    int m_importId = -1;
};

} // namespace vesk
