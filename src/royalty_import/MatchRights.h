#pragma once
// "Match Rights": the matching window of one royalty import. Its first
// tabs map the payer's texts for types of rights, families of rights,
// territories and songbooks to reference rows (learnt per payer, applied to
// every line of the payer); its works tabs match the lines to works (the
// server's matching, the interactive pass with the identification dialog,
// the found codes, the correspondences learnt during this import and their
// undo, the works the import created, the import's group). A new window
// for each opening, freed when closed.

#include "royalty_import/MatchRightsRules.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace vesk {

class TFMatchRights : public QWidget {
    Q_OBJECT
public:
    // The window of the import; nullptr when the import has no third party
    // (after the message saying so): there is nothing to match it with.
    static TFMatchRights* Create(int AIdImport, QWidget* owner = nullptr);
    ~TFMatchRights() override;

    int idImport = 0;
    int idThirdParty = -1;
    int nbTORMatchLeft = 0, nbFORMatchLeft = 0, nbTerritoriesMatchLeft = 0, nbWorksMatchLeft = 0,
        nbSongbooksMatchLeft = 0;

    QLabel* lHeading;
    QTabWidget* pcMain;
    QLabel* lSummary;
    QPushButton* bClose;

    // one matching tab
    struct MatchList {
        explicit MatchList(royalty::MatchTab t) : tab(t) {}
        royalty::MatchTab tab;
        QWidget* page = nullptr;
        QLabel* counter = nullptr;
        QTableWidget* grid = nullptr;
        QPushButton* apply = nullptr;
        QList<royalty::MatchRow> rows;
        QList<QPair<int, QString>> choices; // key, label (ordered)
    };
    MatchList vtTypeOfRights{royalty::MatchTab::TypesOfRights}, vtFamilies{royalty::MatchTab::Families},
        vtTerritoires{royalty::MatchTab::Territories}, vtSongbooks{royalty::MatchTab::Songbooks};
    QPushButton *bApplyTORMatchs, *bApplyFamilies, *bApplyTerritoriesMatch, *bApplyRecueils, *bGuessTerritories,
        *bForceTerritories;
    QComboBox* cbForceTerritory;
    QWidget* pForceTerritory;

    // works tabs
    QPushButton *bApplyKnownMatches, *bCreateMissingWorks, *bStartWorksMatch, *bCreateFoundCodes, *bCreateGroup,
        *bDeletePrevMatch, *bRefreshCreated, *bDeleteCreated;
    QComboBox* cbMatchGroup;
    QProgressBar* pbWorks;
    QLabel *lWorksLeft, *lPrevCount;
    QTableWidget* vPrevWorksMatch;
    QTableWidget* vCreatedWorks;

    void ComputeCounters();
    void LoadList(MatchList& list);
    void ApplyList(MatchList& list);
    void GuessTerritories();
    void ForceTerritories();
    // Offers to create a family named as typed when no family has the name.
    void NewFamilyTyped(int row, const QString& name);

    void ApplyKnownMatches();
    void CreateMissingWorks();
    void StartWorksMatch();
    void CreateFoundCodes();
    void DeletePreviousMatch();
    void CreateGroup();
    void RefreshPreviousMatches();
    // Tells the lines matched after a matching step (`step`, its button).
    void reportMatches(const QString& step);
    void RefreshCreatedWorks();
    void DeleteCreatedWorks();

    // The rows' proposed keys from the grid's pickers.
    void ReadChoices(MatchList& list);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit TFMatchRights(int AIdImport, QWidget* owner);
    void buildWindow();
    QWidget* buildMatchTab(MatchList& list, const QStringList& captions);
    QWidget* buildWorksTab();
    QWidget* buildCreatedTab();
    void loadChoices();
    void showCounter(royalty::MatchTab tab, int n);
    void showSummary();
    void fillPicker(MatchList& list, int row);
    QString labelOf(const MatchList& list, const QVariant& key) const;
    void loadGroups();

    bool m_firstShow = true;
};

// Makes the matching window known to the list of imports, and the small
// reference imports to the main window.
void RegisterMatching();

} // namespace vesk
