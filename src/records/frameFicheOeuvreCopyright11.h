#pragma once
// The share-chain grid of the work sheet: the rows of one work's chain in
// table copyrightad, with their holders, roles, letters and ten shares, the
// totals of the shares (red when they are not 100), and the buttons that
// set up the columns, letter the chain, ask for a preview, duplicate a row
// and split a holder in two. A name typed in the holder column that no
// holder has creates a holder on the spot.

#include "ChainLettering.h"
#include "FicheOeuvreRules.h"

#include "platform/db/Query.h"

#include <QWidget>

#include <memory>

namespace vesk::grid {
class DataGrid;
}

namespace vesk {

class RecordNavigator;

class TfrmFicheOeuvreCopyright11 : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFicheOeuvreCopyright11(db::Connection& connection, QWidget* parent = nullptr);
    ~TfrmFicheOeuvreCopyright11() override;

    // The work whose chain is shown; the host sets it again after each post
    // of the work (a new work gets its id at its first post).
    int idoeu = -1;
    // The host's work row: the chain follows it.
    void setMaster(db::DataSet* work);
    void Open();
    void Close();
    // The close query's step for this frame.
    PendingEdit pendingEdit();
    bool OnCloseQuery();

    // How the dialog of the lettering is shown (the lettering window's).
    LetteringDialog letteringDialog;

    db::Query qCopyright, qCG, qTerritoires;
    grid::DataGrid* gCopyright() const { return m_grid; }
    RecordNavigator* navigator() const { return m_nav; }

    // The five extra buttons, in order.
    enum ExtraButton { ConfigureColumns, AutomaticLettering, CopyrightPreview, DuplicateHolder, SplitHolder };
    void pressExtraButton(ExtraButton button);
    // The holder column's text as the user typed it: a holder of that name,
    // or a new one when the user agrees; false when nothing was chosen.
    bool chooseHolderByName(const QString& name);
    void openHolderSheet();

private:
    void setupColumns();
    void postPending();
    int focusedKey() const;
    void repaintFooter();

    db::Connection& m_conn;
    grid::DataGrid* m_grid;
    RecordNavigator* m_nav;
    int m_extra[5] = {};
};

} // namespace vesk
