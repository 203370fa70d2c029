#pragma once
// The list of rights holders: the list frame under a search panel (name,
// codes, problem searches), and the actions on the selected holders: open,
// create, delete, duplicate, merge, and dynamic groups of their works. One
// window at a time; the list stays empty until the first search.

#include "HolderListRules.h"
#include "frameSmartList.h"

#include "platform/db/MemTable.h"
#include "platform/i18n/ResourceString.h"

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace vesk {

namespace grid {
class VerticalGrid;
}

namespace ListeAD {
VESK_DECLARE_RESOURCESTRING(Caption);
VESK_DECLARE_RESOURCESTRING(Ask_DeleteThisShareholder);
VESK_DECLARE_RESOURCESTRING(Err_YouMustSelectTwoShareholders);
VESK_DECLARE_RESOURCESTRING(title_cloneactor);
VESK_DECLARE_RESOURCESTRING(Msg_ActorDuplicated);
VESK_DECLARE_RESOURCESTRING(msg_FusionActeurs);
VESK_DECLARE_RESOURCESTRING(Ask_SelectActortoKeep);
VESK_DECLARE_RESOURCESTRING(Q_GroupCreated);
VESK_DECLARE_RESOURCESTRING(Q_OpenGroupSheet);
VESK_DECLARE_RESOURCESTRING(Msg_TemplateNotFound);
VESK_DECLARE_RESOURCESTRING(Err_Sql);
} // namespace ListeAD

// The list's own field callback: the select items of the fields that are
// expressions (name, IPI code without leading zeros, IPI check, count of
// works, client's name), with the joins and named sub-queries they need.
void ListeADFieldCallback(TfrmSmartList& Sender, QString& fieldname);

class TFListeAD : public QWidget {
    Q_OBJECT
public:
    // The profitability window, found in the registry of windows; it offers
    // the invokable CalculateHolder(int idad) and is never shown.
    static inline const QString ProfitabilityClass = QStringLiteral("TFCalculDeRentabilite");

    explicit TFListeAD(QWidget* parent = nullptr);
    ~TFListeAD() override;

    TfrmSmartList* frmSmartList1;
    grid::VerticalGrid* vgSearch;
    db::MemTable vtProblems; // the choices of the problems row
    QPushButton* BRechercher;
    QPushButton *lAdvancedSearch, *lSimpleSearch;
    QMenu *pmGlobal, *mListTemplates;
    QAction *aModifier, *aAjouter, *aSupprimer, *aRefresh, *aCloneAD, *aMergeAD, *aCreerGroupe, *aCreerGroupeCopyright,
        *aCreerGroupeCopyrightEditeur, *aCreerGroupeCopyrightSousEditeur, *aCreerGroupeCopyrightAdministrateur,
        *aEditListTemplates, *aCalculRentabiliteNette, *aCalculRentabilitePonderee, *aEtatSoldes, *aExporterAnnuaire;
    QMenu* mRapports;
    QString Template;
    int NavBtn_Duplicate = -1;

    // The rows of the search panel, read whether shown or not.
    HolderSearch currentSearch() const;
    void SetSimpleSearch(bool simple);
    bool isSimpleSearch() const { return m_simple; }

    void aRefreshExecute();
    void aModifierExecute();
    void aAjouterExecute();
    void aSupprimerExecute();
    void aCloneADExecute();
    bool aMergeADExecute();
    void CreateGroup(HolderGroupKind kind);
    void aEditListTemplatesExecute();
    void aCalculRentabiliteNetteExecute();
    void aCalculRentabilitePondereeExecute();
    void aEtatSoldesExecute();
    void aExporterAnnuaireExecute();
    // The context menu's states and its list of templates, as a right click
    // on a data cell sets them before showing it.
    void PrepareContextMenu();
    void ChooseTemplate(const QString& name);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void navButton(int button, bool& handled);
    int selectedCount() const;
    bool m_simple = true;
};

// Makes the list known to the main window's "Acteurs" action.
void RegisterListeAD();

} // namespace vesk
