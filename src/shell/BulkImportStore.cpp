/*
 * Gathers the rows of a bulk import in memory and sends them to the server in one transaction.
 * Start opens the transaction and takes the import's id, Post adds rows under that id, and Stop
 * loads and commits them or drops them. The transaction pointer itself marks an import as open,
 * and close() returns the store to idle on success and failure alike.
 */
#include "BulkImportStore.h"

#include "platform/db/BulkLoader.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace vesk {

TBulkImportStore::TBulkImportStore(db::Connection& c) : m_conn(c)
{}

TBulkImportStore::~TBulkImportStore() = default;

void TBulkImportStore::close()
{
    m_transaction.reset(); // rolled back unless committed
    m_rows.reset();
    m_importId = -1;
}

void TBulkImportStore::Start(const QString& fileName, const QString& sheetName)
{
    // An import still open is rolled back here before the new one begins.
    close();
    m_rows = std::make_unique<db::MemTable>();
    m_rows->addField(QStringLiteral("idimport"), db::FieldType::Integer);
    m_rows->addField(QStringLiteral("rownumber"), db::FieldType::Integer);
    m_rows->addField(QStringLiteral("data"), db::FieldType::String);
    m_rows->open();
    try {
        m_transaction = std::make_unique<db::TransactionGuard>(m_conn);
        db::Query q(m_conn, QStringLiteral("INSERT INTO imports (itype,nomfic,fullfilename,tabname) values "
                                           "(:type,:filename,:filename,:tabname) RETURNING idimport"));
        // Three values serve four columns: :filename fills both nomfic and fullfilename.
        q.setParam(u"type", QStringLiteral("BulkImport"));
        q.setParam(u"filename", fileName);
        q.setParam(u"tabname", sheetName);
        q.open();
        m_importId = q.value(0).toInt();
    } catch (...) {
        close();
        throw;
    }
}

void TBulkImportStore::Post(int rowNumber, const QString& json)
{
    if (isOpen())
        m_rows->appendRow({m_importId, rowNumber, json});
}

void TBulkImportStore::Stop(bool success)
{
    try {
        if (success && isOpen()) {
            db::BulkLoader loader(m_conn, QStringLiteral("bulkdata"), 65536);
            loader.load(*m_rows);
            m_transaction->commit();
        }
    } catch (...) {
        // Nothing was committed yet, so this takes back the imports row along with the loaded
        // rows.
        close();
        throw;
    }
    close();
}

} // namespace vesk
