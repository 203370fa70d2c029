/*
 * Writes one session setting as the text TRUE or FALSE, and wraps it in a guard that sets TRUE
 * when built and FALSE through restore() or its destructor.
 */
#include "AuditSwitch.h"

#include "platform/db/Connection.h"

namespace vesk {

void SetAuditSkipped(db::Connection& c, bool skipped)
{
    c.setSessionSetting(QStringLiteral("myvars.skipaudit"), skipped ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

AuditOff::AuditOff(db::Connection& c) : m_c(c)
{
    // No destructor runs after a constructor that raises, so the setting is put back here.
    try {
        SetAuditSkipped(m_c, true);
    } catch (...) {
        // The connection keeps the trail on for the next session.
        try {
            SetAuditSkipped(m_c, false);
        } catch (...) {}
        throw;
    }
}

AuditOff::~AuditOff()
{
    if (m_restored)
        return;
    try {
        SetAuditSkipped(m_c, false);
    } catch (...) {}
}

void AuditOff::restore()
{
    // Set before the statement, so the destructor does not try again when this one raises.
    m_restored = true;
    SetAuditSkipped(m_c, false);
}

} // namespace vesk
