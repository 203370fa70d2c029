#pragma once
// The CWR writer's reference data read from the database: territories and
// country groups (territoires, tisningroups), the original publishers of
// the exported works' stored chains, and the names of the files already
// recorded in the export history.

#include "catalogexport_cwrsources.h"

namespace vesk {
namespace db {
class Connection;
}

class CwrDatabaseReference : public CwrReferenceData {
public:
    // `workList` names the run's table of work keys; the connection is not
    // owned and must outlive the reference.
    CwrDatabaseReference(db::Connection& connection, QString workList);

    // Reads the tables at once: the writer asks for each holder.
    void Open(bool newStyle) override;
    void PrepareWorks(const QList<int>& keys) override;
    QList<CwrTerritoryLine> TerritoriesOfCode(int searchTisn) override;
    QList<CwrTerritoryLine> CountryGroupMembers(int idcountrygroup) override;
    QList<CwrChainPublisher> OriginalPublishers(int idoeu, const QString& lettrage) override;

private:
    // The stored chains' original publishers of these works, or of the
    // whole work list when not batched.
    void LoadPublishers();

    db::Connection& m_c;
    QString m_workList;
    CwrReferenceTables m_tables;
    bool m_opened = false, m_newStyle = false, m_batched = false;
    QList<int> m_keys;
};

// The short names of the recorded exports (exports.canonicalname).
class ExportHistoryDatabase : public ExportNameHistory {
public:
    explicit ExportHistoryDatabase(db::Connection& connection) : m_c(connection) {}
    QString HighestNumberAfter(const QString& prefix) override;

private:
    db::Connection& m_c;
};

} // namespace vesk
