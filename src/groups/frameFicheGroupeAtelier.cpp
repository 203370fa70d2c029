/*
 * Switches between the correction pages of a group, using an exclusive button group and a widget
 * stack. One integer, the Page value, serves as button id, key in m_pages and argument of
 * ActivatePage, through which both clicks and the sheet's own entry pass. Pages work on the sheet
 * they receive in FrameEnter, and two helpers of their base class give them its log and reload
 * their combo lists.
 */
#include "frameFicheGroupeAtelier.h"

#include "GroupsUi.h"
#include "frameAtelierActionSurActeurs.h"
#include "frameAtelierActionSurGroupes.h"
#include "frameAtelierActionsSurOeuvres.h"
#include "frameAtelierActionsSurTaux.h"
#include "frameAtelierAssociationDeContrats.h"
#include "frameFicheGroupeActeursDuGroupe.h"

#include "platform/db/Query.h"
#include "platform/grid/LookupCombo.h"
#include "shell/FormHost.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

// The returned function may be kept longer than the sheet lives. The QPointer becomes null when
// the sheet is destroyed, and further lines are then dropped.
ActionLog TWorkshopPage::sheetLog() const
{
    QPointer<TFAtelierCatalogue> sheet = FicheGroupe;
    return [sheet](const QString& line) {
        if (sheet)
            sheet->Log(line);
    };
}

void TWorkshopPage::reopen(db::Query& q, std::initializer_list<grid::LookupCombo*> combos)
{
    QList<QVariant> keys;
    // The chosen keys are saved before the query is reopened and put back afterwards by position,
    // so both loops must walk the combos in the same order.
    for (grid::LookupCombo* c : combos)
        keys << c->keyValue();
    // Some queries do not depend on the group, so the parameter is set only where the statement
    // declares it.
    if (q.hasParam("idgroupe") && FicheGroupe)
        q.setParam("idgroupe", FicheGroupe->IdGroupe);
    q.open();
    int i = 0;
    for (grid::LookupCombo* c : combos)
        c->setKeyValue(keys.value(i++));
}

TfrmFicheGroupeAtelier::TfrmFicheGroupeAtelier(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmFicheGroupeAtelier"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    m_tiles = new QButtonGroup(this);
    m_tiles->setExclusive(true);
    // The position in this table is the page number, so the rows must follow the order of the Page
    // enumeration.
    const struct {
        const char* caption;
        const char* name;
    } defs[PageCount] = {{"Actions sur acteurs", "tbiActionsSurActeurs"},
                         {"Actions sur œuvres", "tbiActionsSurOeuvres"},
                         {"Actions sur groupes", "tbiActionsSurGroupes"},
                         {"Actions sur taux", "tbiActionsSurTaux"},
                         {"Association de contrats", "tbiAssociationDeContrats"}};
    for (int p = 0; p < PageCount; ++p) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(defs[p].caption));
        b->setObjectName(QString::fromLatin1(defs[p].name));
        b->setCheckable(true);
        b->setMinimumSize(170, 56);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_tiles->addButton(b, p);
        column->addWidget(b);
    }
    column->addStretch();
    h->addLayout(column);
    m_stack = new QStackedWidget(this);
    h->addWidget(m_stack, 1);
    // Qt emits idClicked for clicks only, so the setChecked call in ActivatePage does not come
    // back here.
    connect(m_tiles, &QButtonGroup::idClicked, this, [this](int p) { ActivatePage(p); });
    // No sheet is known yet, so this creates and shows the first page without entering it.
    // FrameEnter does that later.
    ActivatePage(ActionsOnHolders);
}

QAbstractButton* TfrmFicheGroupeAtelier::tile(int p) const
{
    return m_tiles->button(p);
}

int TfrmFicheGroupeAtelier::activePage() const
{
    return m_tiles->checkedId();
}

// The stack is the parent of the page and deletes it, while m_pages only remembers it for the next
// visit. An unknown number returns null before anything is stored.
TWorkshopPage* TfrmFicheGroupeAtelier::createPage(int p)
{
    TWorkshopPage* page = nullptr;
    switch (p) {
    case ActionsOnHolders: page = new TfrmAtelierActionSurActeurs(m_stack); break;
    case ActionsOnWorks: page = new TfrmAtelierActionsSurOeuvres(m_stack); break;
    case ActionsOnGroups: page = new TfrmAtelierActionSurGroupes(m_stack); break;
    case ActionsOnRates: page = new TfrmAtelierActionsSurTaux(m_stack); break;
    case AgreementsAssociation: page = new TfrmAtelierAssociationDeContrats(m_stack); break;
    default: return nullptr;
    }
    m_stack->addWidget(page);
    m_pages.insert(p, page);
    return page;
}

void TfrmFicheGroupeAtelier::ActivatePage(int p)
{
    // PageCount is the number of pages and not a page, so it is refused along with negative
    // values.
    if (p < 0 || p >= PageCount)
        return;
    m_tiles->button(p)->setChecked(true);
    TWorkshopPage* page = m_pages.value(p);
    if (!page)
        page = createPage(p);
    if (!page)
        return;
    m_stack->setCurrentWidget(page);
    if (FicheGroupe)
        RunGuarded([&] { page->FrameEnter(FicheGroupe); });
}

void TfrmFicheGroupeAtelier::FrameEnter(TFAtelierCatalogue* sheet)
{
    FicheGroupe = sheet;
    // Passing the current page again looks redundant but is what hands it the new sheet. checkedId
    // gives -1 when no tile is checked, hence the fallback.
    ActivatePage(activePage() < 0 ? int(ActionsOnHolders) : activePage());
}

// Pages that were never opened are absent from m_pages and are skipped rather than created.
void TfrmFicheGroupeAtelier::LanguageChanged()
{
    // The contract-association page has no language handler.
    for (int p : {ActionsOnHolders, ActionsOnWorks, ActionsOnGroups, ActionsOnRates})
        if (TWorkshopPage* page = m_pages.value(p))
            RunGuarded([page] { page->LanguageChanged(); });
}

// Must run before a sheet looks up either page, since it supplies the functions that create them
// under the sheet's class keys.
void RegisterWorkshop()
{
    RegisterFormClass(TFAtelierCatalogue::WorkshopPageClass, [] { return new TfrmFicheGroupeAtelier; });
    RegisterFormClass(TFAtelierCatalogue::HoldersPageClass, [] { return new TfrmFicheGroupeActeursDuGroupe; });
}

} // namespace vesk
