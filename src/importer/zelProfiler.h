#pragma once
// Named timing zones and their report "profile.txt", written when the
// program ends in the program's folder (only when some zone was recorded).

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vesk {

class TProfZone {
public:
    explicit TProfZone(const QString& name) : fName(name.toLower()) {}
    QString fName;
    int fNumCalls = 0;
    double fTotalTime = 0; // a fraction of a day
    double fStart = 0;
};

class TProfZonesList {
public:
    int Add(std::unique_ptr<TProfZone> zone);
    TProfZone* GetItem(int index) const { return m_zones.at(std::size_t(index)).get(); }
    void SetItem(int index, std::unique_ptr<TProfZone> zone) { m_zones.at(std::size_t(index)) = std::move(zone); }
    int Count() const { return int(m_zones.size()); }
    TProfZone* findByName(const QString& AName) const;
    void Clear() { m_zones.clear(); }

    // The report's lines; empty when there is no zone.
    QStringList ReportLines() const;
    // Writes "profile.txt" in the folder; false when there was nothing to write.
    bool WriteReport(const QString& folder) const;

private:
    std::vector<std::unique_ptr<TProfZone>> m_zones;
};

// The process-wide list, reported at program end.
TProfZonesList& ProfZones();

} // namespace vesk
