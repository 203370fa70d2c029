#pragma once
// The registration returns of the work (table importdetails): messages
// received about its registrations, newest import first.

#include "SheetWidgets.h"

namespace vesk {

class TfrmFicheOeuvreRetoursDepots : public ListFrame {
    Q_OBJECT
public:
    explicit TfrmFicheOeuvreRetoursDepots(db::Connection& connection, QWidget* parent = nullptr);
    int idoeu = -1;
    void setMaster(db::DataSet* work);
    void Open();
};

} // namespace vesk
