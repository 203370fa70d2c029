#pragma once
// The advertising uses of the work (table exploitations_pubs), listed
// read-only and edited one at a time in their own sheet.

#include "FicheOeuvreRules.h"
#include "SheetWidgets.h"

namespace vesk {

class TFExploitationPub;

class TfrmFicheOeuvrePubs : public ListFrame {
    Q_OBJECT
public:
    explicit TfrmFicheOeuvrePubs(db::Connection& connection, QWidget* parent = nullptr);
    int idoeu = -1;
    void setMaster(db::DataSet* work);
    void Open();
    PendingEdit pendingEdit();
    db::Query& qExploitPub() { return query(); }

    // The sheet of a use (-1: a new use of the work), shown as a child window.
    TFExploitationPub* openSheet(int id);
    void insertUse();
    void editFocused();
    void deleteFocused();
    void duplicateFocused();
    int duplicateButton() const { return m_duplicate; }

private:
    void updateButtons();
    int m_duplicate = 0, m_columns = 0;
};

} // namespace vesk
