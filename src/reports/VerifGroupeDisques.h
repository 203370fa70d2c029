#pragma once
// The phonographic check of a disc group: the lines of all its discs over a
// range of distributions, summed per work and per beneficiary, the works
// whose beneficiary was paid on differing quantities, and two reports.

#include "DiscReports.h"
#include "VerifSupportRules.h"

#include "platform/db/MemTable.h"
#include "platform/db/Query.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vesk {
namespace grid {
class DataGrid;
}

class TFVerifGroupeDisques : public QWidget {
    Q_OBJECT
public:
    explicit TFVerifGroupeDisques(db::Connection& connection, QWidget* parent = nullptr);
    ~TFVerifGroupeDisques() override;

    // A last distribution of 0 means 999.
    void Demarre(int IdGroupeDisques, int RepartitionDe, int RepartitionA);

    db::Query qdetail, tGroupe, qChaines, qSuivi;
    db::MemTable kbmoe, kbmad, kbmerr;
    grid::DataGrid *gResume, *gDetail;
    QLabel *lResume, *lErreurs;
    QCheckBox* CBConfidentiel;
    QPushButton *BDetail, *BResume;

    report::PreparedReport PrepareDetail();
    report::PreparedReport PrepareResume();

private:
    discs::GroupTitle m_title;
    int m_group = -1;
};

} // namespace vesk
