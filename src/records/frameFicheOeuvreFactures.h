#pragma once
// The invoices that hold the work (read-only); a double click opens one.

#include "SheetWidgets.h"

namespace vesk {

class TfrmFicheOeuvreFactures : public ListFrame {
    Q_OBJECT
public:
    explicit TfrmFicheOeuvreFactures(db::Connection& connection, QWidget* parent = nullptr);
    int idoeu = -1;
    void setMaster(db::DataSet* work);
    void Open();
    void openFocused();
};

} // namespace vesk
