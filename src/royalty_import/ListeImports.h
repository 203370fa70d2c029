#pragma once
// The list of imports: every file the program took in, with the payer and,
// for royalty imports, the counters of lines still to match; from it the
// imports are locked, unlocked, unimported, cleaned up, re-dated,
// re-valued, matched and turned into dynamic groups of works. One instance
// at a time, freed when closed.
//
// The matching window of an import belongs to the matching; it is reached
// through the command registry ("TFMatchRights", with the import's key),
// and "Correspondances" stays disabled until it is registered.

#include "RoyaltyImportRegistration.h"
#include "platform/db/Query.h"
#include "royalty_import/Unimport.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QToolBar;

namespace vesk {

namespace grid {
class DataGrid;
}

class TFImports : public QWidget {
    Q_OBJECT
public:
    static inline const QString MatchRightsCommand = QStringLiteral("TFMatchRights");

    explicit TFImports(QWidget* parent = nullptr);
    ~TFImports() override;

    db::Query qImports;
    grid::DataGrid* vImports;
    QToolBar* ListeImportsActions;
    QMenu* pmImports;
    QAction *aRefresh, *aMatch, *aLock, *aUnlock, *aUnimport, *aCleanup, *aDetailedStates, *aNoDistraction, *aColumns,
        *aChangeRightsDate, *aChangeCounterValue, *aCreateGroup, *aAutoMatch;

    // The questions of the commands; windows by default, tests may answer.
    std::function<std::optional<QDate>()> askRightsDate;
    // The amount and the currency, from the sums of the import's lines.
    struct CounterValueAnswer {
        std::optional<double> amount;
        QString currency;
    };
    std::function<std::optional<CounterValueAnswer>(double amount, const QString& currency)> askCounterValue;
    std::function<std::optional<royalty::RightsUnimportChoice>(int idimport)> askRightsUnimport;

    // The keys of the selected imports, in the grid's order; the focused one.
    QList<int> selectedImports() const;
    int focusedImport() const;

    void Refresh();
    void SelectionChanged();
    void OpenMatching();
    void Lock();
    void Unlock();
    void CleanUp();
    void Unimport();
    void ChangeRightsDate();
    void ChangeCounterValue();
    void CreateGroups();
    void AutoMatch();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    QString focusedText(const char* field) const;
    bool m_sorted = false;
};

} // namespace vesk
