#pragma once
// The phonographic check of a disc over a range of distributions: the
// lines paid for its works, summed per work and per beneficiary, and the
// beneficiaries paid on differing quantities.

#include "DiscReports.h"
#include "VerifSupportRules.h"

#include "platform/db/MemTable.h"
#include "platform/db/Query.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace vesk {
namespace grid {
class DataGrid;
}

class TFVerifSupport : public QWidget {
    Q_OBJECT
public:
    explicit TFVerifSupport(db::Connection& connection, QWidget* parent = nullptr);
    ~TFVerifSupport() override;

    // Runs the check of disc `iddisque`; a last distribution of 0 means 999.
    void Demarre(int RepartitionDe, int RepartitionA, int iddisque, const QString& titre);

    db::Query qDetail;
    db::MemTable tBenef, tOeuvre, tQte;
    grid::DataGrid *gResume, *gDetail;
    QLabel *lResume, *lErreurs;
    QPushButton *BDetail, *BResume;

    report::PreparedReport PrepareDetail();
    report::PreparedReport PrepareResume();

private:
    phono::Result m_result;
    discs::CheckTitle m_title;
};

} // namespace vesk
