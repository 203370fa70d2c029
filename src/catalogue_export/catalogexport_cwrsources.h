#pragma once
// What the CWR writer reads besides the works: the territories of TIS
// codes and country groups, the original publishers of
// each work's stored chain, and the short names of earlier exports that
// number its files. The database forms of these run the writer's reference
// queries; the in-memory forms below are filled by their callers.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace vesk {

struct CwrTerritoryLine {
    bool include = true;
    int tisn = 0;
};

struct CwrChainPublisher {
    int idoeu = 0;
    int publisher_idad = 0;
    QString publisher_name;
    QString lettrage; // trimmed; empty rows never match
};

class CwrReferenceData {
public:
    virtual ~CwrReferenceData() = default;
    // Called at the writer's first work, once per file: the run's work list
    // is in place by then. `newStyle`: the chains were resolved for the
    // recipient.
    virtual void Open(bool newStyle) = 0;
    // The works the next AddWork calls bring, a batch of the run: a
    // reference that reads the works' publishers reads only theirs. Without
    // this call it reads those of every work of the list.
    virtual void PrepareWorks(const QList<int>& keys) { Q_UNUSED(keys); }
    // Stored chains: the code itself when it is a current territory, then
    // the members of the country group of that code, inclusions first.
    virtual QList<CwrTerritoryLine> TerritoriesOfCode(int searchTisn) = 0;
    // Resolved chains: the members of a country group, included areas
    // (2000 and above), excluded areas, included then excluded countries.
    virtual QList<CwrTerritoryLine> CountryGroupMembers(int idcountrygroup) = 0;
    // Stored chains: the original publishers of a work under a chain letter.
    virtual QList<CwrChainPublisher> OriginalPublishers(int idoeu, const QString& lettrage) = 0;
};

// Reference data held in memory, as the tables territoires, tisningroups
// and the publishers' rows of the exported chains give them.
class CwrReferenceTables : public CwrReferenceData {
public:
    void AddTerritory(int tisn, bool obsolete = false);
    void AddGroupMember(int idcountrygroup, int tisn, bool include);
    void AddChainPublisher(int idoeu, int publisherIdad, const QString& publisherName, const QString& lettrage);
    void ClearChainPublishers() { m_publishers.clear(); }

    void Open(bool newStyle) override;
    QList<CwrTerritoryLine> TerritoriesOfCode(int searchTisn) override;
    QList<CwrTerritoryLine> CountryGroupMembers(int idcountrygroup) override;
    QList<CwrChainPublisher> OriginalPublishers(int idoeu, const QString& lettrage) override;

private:
    QHash<int, bool> m_currentTerritories;
    QHash<int, QList<CwrTerritoryLine>> m_groups; // in insertion order
    QHash<int, QList<CwrChainPublisher>> m_publishers;
};

// The short names of earlier exports (canonicalname of exports).
class ExportNameHistory {
public:
    virtual ~ExportNameHistory() = default;
    // The greatest of the four characters that follow `prefix` ("CW24") in
    // the names that begin with the prefix and four digits; a null text when
    // no name does.
    virtual QString HighestNumberAfter(const QString& prefix) = 0;
};

class ExportNameList : public ExportNameHistory {
public:
    explicit ExportNameList(QStringList names = {}) : m_names(std::move(names)) {}
    void Add(const QString& name) { m_names.append(name); }
    QString HighestNumberAfter(const QString& prefix) override;

private:
    QStringList m_names;
};

// The next number of a year: 1 when there is none, else the highest plus 1
// (a highest that is not a number counts as 0).
int NextFileNumber(const QString& highest);

} // namespace vesk
