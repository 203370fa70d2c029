#pragma once
// The hit parade of work groups: the groups ranked by what their works
// received over a period, for the types of right ticked, optionally only the
// groups carrying a tag; previewed as a report.

#include "HitParadeRules.h"

#include "platform/db/Query.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QPushButton;

namespace vesk {

class TfrmUtilPeriodSelector;
namespace grid {
class LookupCombo;
}

class TFHitParadeGroupes : public QWidget {
    Q_OBJECT
public:
    explicit TFHitParadeGroupes(db::Connection& connection, QWidget* parent = nullptr);

    TfrmUtilPeriodSelector* frmUtilPeriodSelector1;
    grid::LookupCombo* cbTags;
    std::vector<QCheckBox*> ckDroits; // in the order of hitparade::GroupTypes()
    QPushButton *BAll, *BNone, *BPreview;

    db::Query qTags;
    db::Query q1;

    hitparade::GroupsOptions options() const;
    void BAllClick();
    void BNoneClick();
    // Runs the ranking and previews it; false when refused or failed.
    bool BPreviewClick();

private:
    db::Connection& m_connection;
};

} // namespace vesk
