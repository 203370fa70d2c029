#pragma once
// The catalogue exports that held the work, newest first (read-only).

#include "SheetWidgets.h"

namespace vesk {

class TfrmFicheOeuvreExports : public ListFrame {
    Q_OBJECT
public:
    explicit TfrmFicheOeuvreExports(db::Connection& connection, QWidget* parent = nullptr);
    int idoeu = -1;
    void setMaster(db::DataSet* work);
    void Open();
};

} // namespace vesk
