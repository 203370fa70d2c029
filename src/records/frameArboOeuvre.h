#pragma once
// The share-chain tree of the work sheet: the links of the work's chain as
// resolved for the third party chosen in the frame, drawn from the top of
// each chain down, fully expanded; uncontrolled links in grey italics,
// controlled sub-publishers in bold.

#include "platform/db/Query.h"

#include <QPointer>
#include <QWidget>

class QTreeWidget;

namespace vesk {

namespace grid {
class LookupCombo;
}
class RecordNavigator;

class TfrmArboOeuvre : public QWidget {
    Q_OBJECT
public:
    explicit TfrmArboOeuvre(QWidget* parent = nullptr);
    ~TfrmArboOeuvre() override;

    void initializeFrame(db::Connection& pgc, db::DataSet* AqAd, db::DataSet* AqCountryGroups);
    // Invokable: the group sheet reaches the tree through the registry of
    // windows ("TfrmArboOeuvre"), without linking it.
    Q_INVOKABLE void initializeWork(int Aidoeu, int Aidthirdparty);
    Q_INVOKABLE void Fill();
    // The third party chosen in the selector (-1 when none).
    Q_INVOKABLE int thirdParty() const;
    // Chooses the third party without drawing the tree.
    Q_INVOKABLE void selectThirdParty(int idthirdparty);

    grid::LookupCombo* ckThirdParty;
    QTreeWidget* tlArbo2;
    RecordNavigator* navigator;
    std::unique_ptr<db::Query> qArbo2;
    int idoeu = -1;

private:
    QPointer<db::DataSet> m_ad, m_thirdParties;
    int m_preview = 0;
};

} // namespace vesk
