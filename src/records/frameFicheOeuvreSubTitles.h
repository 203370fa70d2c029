#pragma once
// The other titles of the work (table subtitles).

#include "FicheOeuvreRules.h"
#include "SheetWidgets.h"

namespace vesk {

class TfrmFicheOeuvreSubtitles : public ListFrame {
    Q_OBJECT
public:
    explicit TfrmFicheOeuvreSubtitles(db::Connection& connection, QWidget* parent = nullptr);
    int idoeu = -1;
    void setMaster(db::DataSet* work);
    void Open();
    PendingEdit pendingEdit();
    db::Query& qSubtitles() { return query(); }
};

} // namespace vesk
