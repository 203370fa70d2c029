/*
 * Keeps the process-wide list of timing zones and turns it into a text report. A startup hook
 * registers a routine that runs while the QCoreApplication is destroyed; it writes the report to
 * the program's folder, then empties the list. Zones must be added before that point to be
 * reported.
 */
#include "importer/zelProfiler.h"

#include "shell/Ravav32.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTime>

namespace vesk {

namespace {

// Whole days are cut off: 0.5 gives 12:00:00.000, and 1.25 gives 06:00:00.000.
QString dayFraction(double t)
{
    const qint64 ms = qRound64(t * 86400000.0);
    return QTime::fromMSecsSinceStartOfDay(int(ms % 86400000)).toString(QStringLiteral("hh:mm:ss.zzz"));
}

void reportAtExit()
{
    ProfZones().WriteReport(QCoreApplication::applicationDirPath());
    ProfZones().Clear();
}

void installReport()
{
    qAddPostRoutine(reportAtExit);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installReport)

int TProfZonesList::Add(std::unique_ptr<TProfZone> zone)
{
    m_zones.push_back(std::move(zone));
    return int(m_zones.size()) - 1;
}

TProfZone* TProfZonesList::findByName(const QString& AName) const
{
    // Zone names are lowered when constructed, so the search ignores case; the first match wins.
    const QString n = AName.toLower();
    for (const auto& z : m_zones)
        if (z->fName == n)
            return z.get();
    return nullptr;
}

QStringList TProfZonesList::ReportLines() const
{
    if (m_zones.empty())
        return {};
    double sum = 0;
    int longest = 0;
    for (const auto& z : m_zones) {
        sum += z->fTotalTime;
        longest = std::max(longest, int(z->fName.size()));
    }
    const QLocale locale;
    QStringList lines;
    for (const auto& z : m_zones) {
        QString line = PadRightChar(z->fName, u' ', longest)
                       + QStringLiteral(" : %1 - %2").arg(z->fNumCalls).arg(dayFraction(z->fTotalTime));
        // With no time recorded the share would divide by zero, so it is left out.
        if (sum != 0)
            line += QStringLiteral(" (%1 %)").arg(locale.toString(z->fTotalTime / sum * 100, 'f', 2));
        lines << line;
    }
    lines << QStringLiteral("Total : ") + dayFraction(sum);
    return lines;
}

bool TProfZonesList::WriteReport(const QString& folder) const
{
    const QStringList lines = ReportLines();
    if (lines.isEmpty())
        return false;
    QFile f(folder + QStringLiteral("/profile.txt"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    f.write((lines.join(u'\n') + u'\n').toUtf8());
    return true;
}

TProfZonesList& ProfZones()
{
    // Built at the first call, so it is ready whichever code asks first.
    static TProfZonesList list;
    return list;
}

} // namespace vesk
