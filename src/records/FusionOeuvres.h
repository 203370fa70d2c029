#pragma once
// The dialog that merges two works: the one to remove and the one to keep
// (the older one at first; "Permuter" swaps them), whether the removed
// work's share chain and rates are to be left out, and "Fusionner".
#include "MergeWorks.h"

#include <QDialog>

namespace vesk::db {
class Connection;
}

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vesk {

class TFFusionOeuvres : public QDialog {
    Q_OBJECT
public:
    TFFusionOeuvres(db::Connection& connection, QWidget* owner, int idoeu1, int idoeu2);

    worktools::MergeEntry DesOeuvres[2];
    int AGarder = 1; // the entry kept, 1 or 2

    QLineEdit *eDelCode, *eDelTitle, *eDelId;
    QLineEdit *eKeepCode, *eKeepTitle, *eKeepId;
    QPushButton* bPermuter;
    QPushButton* bFusionner;
    QCheckBox* ckIgnoreCopyright;
    QCheckBox* ckIgnoreRoyalties;

    const worktools::MergeEntry& Kept() const { return DesOeuvres[AGarder - 1]; }
    const worktools::MergeEntry& Removed() const { return DesOeuvres[2 - AGarder]; }

    void PermuterClick();
    void FusionnerClick();
    // True when the merge was committed; a failure is shown and rolled back.
    bool DoMerge(int keep, int remove, bool ignoreCopyright, bool ignoreRoyalties);

    // Opens the dialog modally for two works; two equal ids only say why not.
    static void Run(db::Connection& connection, int idoeu1, int idoeu2);

private:
    void showEntries();
    db::Connection& m_connection;
};

} // namespace vesk
