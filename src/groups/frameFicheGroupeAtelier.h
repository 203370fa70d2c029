#pragma once
// The workshop page of the group sheet: a column of five tiles, each
// showing one page that corrects the whole group ("Actions sur acteurs",
// "Actions sur œuvres", "Actions sur groupes", "Actions sur taux",
// "Association de contrats"). A page is made the first time its tile is
// chosen and entered at every choice; the page of shareholders is chosen
// when the workshop is made. The sheet finds this page in the form
// registry under TFAtelierCatalogue::WorkshopPageClass.

#include "Atelier2.h"
#include "Workshop.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QStackedWidget;

namespace vesk {

namespace grid {
class LookupCombo;
}
namespace db {
class Query;
}

// A page of the workshop.
class TWorkshopPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Each time the page is shown: takes the sheet, reopens its lists.
    virtual void FrameEnter(TFAtelierCatalogue* sheet) = 0;
    virtual void LanguageChanged() {}

    TFAtelierCatalogue* FicheGroupe = nullptr;

protected:
    // The sheet's action log.
    ActionLog sheetLog() const;
    // Opens the query again (with the group key when it asks for it),
    // keeping the choice of each combo that lists it.
    void reopen(db::Query& q, std::initializer_list<grid::LookupCombo*> combos);
};

class TfrmFicheGroupeAtelier : public QWidget, public TGroupSheetPage {
    Q_OBJECT
public:
    enum Page { ActionsOnHolders, ActionsOnWorks, ActionsOnGroups, ActionsOnRates, AgreementsAssociation, PageCount };

    explicit TfrmFicheGroupeAtelier(QWidget* parent = nullptr);

    void FrameEnter(TFAtelierCatalogue* sheet) override;
    void LanguageChanged() override;

    TFAtelierCatalogue* FicheGroupe = nullptr;
    // Shows a page (making it the first time) and enters it.
    void ActivatePage(int page);
    int activePage() const;
    TWorkshopPage* page(int p) const { return m_pages.value(p); }
    QAbstractButton* tile(int p) const;

private:
    TWorkshopPage* createPage(int p);

    QButtonGroup* m_tiles;
    QStackedWidget* m_stack;
    QHash<int, TWorkshopPage*> m_pages;
};

// Registers the workshop page and the holders page with the form registry.
void RegisterWorkshop();

} // namespace vesk
