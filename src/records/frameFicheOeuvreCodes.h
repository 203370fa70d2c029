#pragma once
// The codes of a work (table codesoeuvres): typed codes with their third
// party and recording details; buttons make the focused code the work's
// preferred code, clear it, or make it the main code of its type.

#include "FicheOeuvreRules.h"
#include "SheetWidgets.h"

namespace vesk {

class TfrmFicheOeuvreCodes : public ListFrame {
    Q_OBJECT
public:
    explicit TfrmFicheOeuvreCodes(db::Connection& connection, QWidget* parent = nullptr);
    int idoeu = -1;
    // The sheet's work row, whose preferred code the buttons set.
    void setWork(db::DataSet* work);
    void Open();
    PendingEdit pendingEdit();
    db::Query& qCodesOeuvres() { return query(); }
    db::Query qThirdParties;

    void setPreferred();   // "Définir le code sélectionné comme code préféré"
    void clearPreferred(); // "Retirer le code préféré"
    void setMain();        // "Définir comme code principal"
    int preferredButton() const { return m_preferred; }
    int clearButton() const { return m_clear; }
    int mainButton() const { return m_main; }

private:
    void updateButtons();
    db::DataSet* m_work = nullptr;
    int m_preferred = 0, m_clear = 0, m_main = 0;
};

} // namespace vesk
