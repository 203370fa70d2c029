#pragma once
// The rights-holder sheet: one row of `ad` with its identity, statement
// settings and codes, and the detail tabs of its balances, credits,
// payments, default rates, grouping, heirs and works. Each detail tab opens
// its data on its first visit; the sheet saves, cancels or asks about its
// seven editable data sets in a fixed order. One window per call; several
// holders can be open at once; the window frees itself when closed.

#include "CheckedQuery.h"

#include "platform/db/Query.h"
#include "platform/i18n/ResourceString.h"

#include <QWidget>

class QButtonGroup;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QAbstractButton;

namespace vesk {

namespace grid {
class DataGrid;
class DataNavigator;
class DbCheckBox;
class DbEdit;
class VerticalGrid;
} // namespace grid

class TfrmSmartList;

namespace FicheAD {
VESK_DECLARE_RESOURCESTRING(Caption);
VESK_DECLARE_RESOURCESTRING(Msg_NoAccountingNumber);
VESK_DECLARE_RESOURCESTRING(warn_uselessonthistypeofcode);
VESK_DECLARE_RESOURCESTRING(Q_SaveTheSheet);
VESK_DECLARE_RESOURCESTRING(ask_BalanceFormNotSaved);
VESK_DECLARE_RESOURCESTRING(ask_ActorFormNotSaved);
VESK_DECLARE_RESOURCESTRING(ask_CredexFormNotSaved);
VESK_DECLARE_RESOURCESTRING(ask_DefaultRoyaltiesNotSaved);
VESK_DECLARE_RESOURCESTRING(ask_CodesNotSaved);
VESK_DECLARE_RESOURCESTRING(ask_SuccessionNotSaved);
VESK_DECLARE_RESOURCESTRING(Q_PaymentsNotSaved);
VESK_DECLARE_RESOURCESTRING(ask_DeleteBalance);
VESK_DECLARE_RESOURCESTRING(ask_DeleteCredex);
VESK_DECLARE_RESOURCESTRING(ask_CreateNewSuccssionActor);
VESK_DECLARE_RESOURCESTRING(str_SuccessionOfActor);
VESK_DECLARE_RESOURCESTRING(Str_DefaultGroupNameForActorsWorks);
VESK_DECLARE_RESOURCESTRING(err_MustDropAnActorHere);
VESK_DECLARE_RESOURCESTRING(Msg_TemplateNotFound);
VESK_DECLARE_RESOURCESTRING(Err_IpiKey);
VESK_DECLARE_RESOURCESTRING(Err_IpiTooShort);
VESK_DECLARE_RESOURCESTRING(Err_IpiNoKey);
} // namespace FicheAD

// Why a holder's code cannot be stored: an IPI code whose last two digits
// are not its key. Empty when the code is fine (codes of other types are
// not checked).
QString HolderCodeProblem(const QString& codetype, const QString& code);

class TFSaisieAD : public QWidget {
    Q_OBJECT
public:
    // -1 for a new holder: then call Append on qAd (NewHolder() does both).
    explicit TFSaisieAD(int idad, QWidget* parent = nullptr);
    ~TFSaisieAD() override;
    // A sheet on a new holder row, in insert state.
    static TFSaisieAD* NewHolder(QWidget* parent = nullptr);

    // The data sets; the seven editable ones are, in the order of saving:
    // qAd, qSoldes, TCreditsEx, qDefaultRoyalties, qCodes, qDeceasedAdLinks,
    // qPayments.
    db::Query qAd, qSoldes, TCreditsEx, qDefaultRoyalties, qDeceasedAdLinks, qPayments;
    CheckedQuery qCodes;
    db::Query qInGroup, qOutGroup, qLuAdDAL, qLuSoc, qThirdParty, luAd, qSprdMech, qSprdPerf, fSoc;
    QList<db::DataSet*> editableDataSets();
    void applyButtons();

    QTabWidget* PC;
    QWidget *tsGeneral, *tsDecomptes, *tsDivers, *tsCodes, *tsRoyalties, *tsOeuvres, *tsSoldes, *tsPayments, *tsCredEx,
        *tsSuccession, *tsRegroupement;
    QPushButton *bOk, *bCancel, *bCreate, *bAccountingNumber;
    QLabel* lIdad;
    grid::DbEdit* ENom;
    grid::DataGrid *vCodes, *VSoldes, *vCredits, *vPayments, *vDAL, *VInGroup, *VOutGroup;
    grid::DataNavigator *navCodes, *navSoldes, *navPayments, *navDAL, *navInGroup, *navOutGroup;
    grid::VerticalGrid* vgSoldes;
    grid::DbCheckBox *ckGroupe, *ckDecede;
    QLabel *lActInCop, *LActInCtr, *lActInRoy;
    QAbstractButton *bCop, *bRoy, *bCtr;
    TfrmSmartList* frmSmartList1;
    QMenu *pmCop, *pmRoy, *pmCtr;
    QMenu* pmClick = nullptr; // the pop-up of the works list on show
    QAction* aCreateGroup;
    int NavBtn_Works_CopMakeGroup = -1;

    // Buttons and actions; each shows its failure and returns normally.
    bool aOkExecute(); // false: the window stays open
    bool aCancelExecute();
    bool bCreateClick();
    void AssignAccountingNumber();
    void SetPreferredCode();
    void SetMainCode();
    void NewCredit();
    void DeleteCredit();
    void DeleteBalance();
    void GroupAdd();
    void GroupRemove();
    void GroupRefreshMembers();
    // Holders dropped on the members grid; false (and the message) when the
    // drop is refused.
    bool DropMembers(const QList<int>& idads);
    // A name typed in the heirs column that the list lacks: asks, creates
    // the heir and puts it in the current heir row. True when created.
    bool TypedHeirName(const QString& name);
    // Works tab: 0 Copyright, 1 Royalties, 2 Contrats.
    void ShowWorksList(int list);
    int WorksList() const { return m_worksList; }
    void EditListTemplate(int list);
    void CreateGroupFromWorks();

    // The sheet's close question and the tab step, public for the window's
    // tests.
    bool FormCloseQuery();
    void PCTabChanging(QWidget* tab);
    int holderId() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader();
    QWidget* buildGeneral();
    QWidget* buildDecomptes();
    QWidget* buildDivers();
    QWidget* buildCodes();
    QWidget* buildRoyalties();
    QWidget* buildOeuvres();
    QWidget* buildSoldes();
    QWidget* buildPayments();
    QWidget* buildCredits();
    QWidget* buildSuccession();
    QWidget* buildRegroupement();
    void setUpDataSets(int idad);
    void applyState();
    void applySuccessionRule();
    void groupingChanged();
    void openDetail(db::Query& q);
    void afterHolderPosted();
    void worksListNav(int button, bool& handled);
    void storePlacement();

    int m_worksList = 0;
    QWidget* m_currentTab = nullptr;
    bool m_switchingTab = false;
};

// Makes the sheet known to the record opener for `idad` (-1 opens a new
// holder).
void RegisterFicheAD();

} // namespace vesk
