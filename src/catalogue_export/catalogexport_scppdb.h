#pragma once
// The sound-recordings declaration's reference data read from the
// database: the list of label codes and the discs (groups of type 2) of a
// work, with their totals over the work's ISRC codes.

#include "catalogexport_scpp.h"

namespace vesk {
namespace db {
class Connection;
}

class ScppDatabaseReference : public ScppReferenceData {
public:
    // The connection is not owned and must outlive the reference.
    explicit ScppDatabaseReference(db::Connection& connection) : m_c(connection) {}

    QList<QPair<QString, QString>> LabelCodes() override;
    QList<ScppDisc> DiscsOfWork(int idoeu) override;

private:
    db::Connection& m_c;
};

} // namespace vesk
