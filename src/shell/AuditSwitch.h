#pragma once
// The audit trail's switch on a connection. While the session's
// myvars.skipaudit is TRUE the server's audit triggers record nothing; bulk
// work turns it off for its statements with AuditOff. The connection keeps
// the switch as a session setting, so a session opened again after a loss
// gets it back.

namespace vesk::db {
class Connection;
}

namespace vesk {

void SetAuditSkipped(db::Connection& c, bool skipped);

// Skips the audit trail on a connection while it lives.
class AuditOff {
public:
    explicit AuditOff(db::Connection& c);
    // The trail on again, unless restore() did it. A failure is swallowed: a
    // failed transaction refuses the statement, and its rollback puts the
    // setting back as it was before the transaction.
    ~AuditOff();
    AuditOff(const AuditOff&) = delete;
    AuditOff& operator=(const AuditOff&) = delete;

    // The trail on again now; raises when the server refuses.
    void restore();

private:
    db::Connection& m_c;
    bool m_restored = false;
};

} // namespace vesk
