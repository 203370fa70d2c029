#pragma once
// The group sheet: one work group's record (general data, tags, ISRC codes,
// action log), its works, and the pages of its holders, workshop, film and
// disc, switched by a row of tiles. Several sheets, even of one group, may
// be open at once; each has its own log, filter state and ISRC table.
//
// The sheet hosts its pages: they take it as their FicheGroupe when they
// are entered and use IdGroupe, mLogs, RefreshWorksList, the special filter
// of the works (whichlist_*), qGroupe, q1 and the stored values. The
// holders page and the workshop page are found in the form registry under
// the names below and implement TGroupSheetPage (the holders page
// TGroupHoldersPage); until they are registered their tiles are disabled.

#include "GroupSheet.h"
#include "GroupWorks.h"

#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/grid/FieldEditors.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolBox;
class QToolButton;

namespace vesk {

namespace grid {
class DataGrid;
class LookupCombo;
} // namespace grid
class TFAtelierCatalogue;
class TfrmFicheGroupeOeuvresDuGroupe;
class TfrmFicheGroupeTags;

// A page of the sheet made by another part of the program.
class TGroupSheetPage {
public:
    virtual ~TGroupSheetPage();
    // Run at every activation of the page's tile.
    virtual void FrameEnter(TFAtelierCatalogue* sheet) = 0;
    virtual void LanguageChanged() {}
};

// The holders page: the works page limits it to the holders a rule found.
class TGroupHoldersPage : public TGroupSheetPage {
public:
    // The substitutions querybotcte and querybotjoin of its list; then it reloads.
    virtual void LimitToHolders(const QString& querybotcte, const QString& querybotjoin) = 0;
};

class TFAtelierCatalogue : public QWidget {
    Q_OBJECT
public:
    // Class names of the pages the form registry makes.
    static inline const QString HoldersPageClass = QStringLiteral("TfrmFicheGroupeActeursDuGroupe");
    static inline const QString WorkshopPageClass = QStringLiteral("TfrmFicheGroupeAtelier");
    // The catalogue export window: offers the invokable SelectGroup(int).
    static inline const QString CatalogueExportClass = QStringLiteral("TFExportCatalogueV3");

    enum Tile { TileWorks, TileHolders, TileWorkshop, TileFilm, TileSongbook, TileDisc, TileCount };

    // Opens the sheet of group AIdGroupe. Raises when the group's record or
    // its ISRC table cannot be read.
    explicit TFAtelierCatalogue(int AIdGroupe, QWidget* parent = nullptr);
    ~TFAtelierCatalogue() override;

    // Host contract.
    const int IdGroupe;
    QPlainTextEdit* mLogs;
    void RefreshWorksList();
    QString whichlist_oeu;
    int whichlist_oeu_id = 0;
    std::optional<FeedbackEntry> whichlist_sender;
    QString whichlist_querybotcte;
    db::Query qGroupe;
    db::Query q1;
    // The sheet's stored values ("ActiveTemplateOeu", "ActiveTemplateActors").
    QString StoredValue(const QString& name) const { return m_stored.value(name); }
    void SetStoredValue(const QString& name, const QString& value) { m_stored.insert(name, value); }
    // The special filter as the works page reads it.
    WorksFilter worksFilter() const;

    int nbWorksInGroup = 0;
    void CountWorks();
    void UpdateCaption();
    // Appends a line to the action log.
    void Log(const QString& line);

    // Shows a tile's page (creating it the first time).
    void ActivateTile(int tile);
    int activeTile() const;
    QWidget* page(int tile) const { return m_pages.value(tile); }
    TfrmFicheGroupeOeuvresDuGroupe* worksPage() const;
    QAbstractButton* tile(int t) const;

    // Controls
    grid::DbEdit* ENom;
    QLineEdit* ENbOeuvres;
    QLabel* lIdGroupe;
    QToolBox* panels;
    grid::LookupCombo* cbTypeGroupe;
    grid::LookupCombo* cbContrat;
    QToolButton* bVoirContrat;
    QToolButton* bRefreshContrats;
    grid::DbEdit* ECodeComptable;
    grid::DbEdit* ENotes;
    grid::DbEdit* ECondition;
    QToolButton* bDynamicCondition;
    grid::DbCheckBox* ckTemporary;
    grid::DbEdit* EIdImport;
    grid::DbEdit* ECreated;
    grid::DbEdit* ECreator;
    QPushButton* BExportCatalogue;
    TfrmFicheGroupeTags* frmTags;
    grid::DataGrid* vISRC;
    QPushButton* BAttribuerCodesIsrc;

    db::Query qTypesGroupes;
    db::Query qContrats;
    db::MemTable vCodesISRC;
    QList<IsrcPrefix> isrcTable;

    // Handlers
    void BAttribuerCodesIsrcClick();
    void BExportCatalogueClick();
    void bDynamicConditionClick();
    void ckTemporaryClick();
    void bVoirContratClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    QWidget* buildGeneral();
    QWidget* buildIsrc();
    void fillIsrcTable();
    void showIsrcTable();
    QWidget* createPage(int tile);
    void enterPage(int tile);
    void restorePlacement();
    void savePlacement();
    void languageChanged();
    bool closeQuery();
    void formClose();

    QList<QAbstractButton*> m_tiles;
    QButtonGroup* m_tileGroup;
    QStackedWidget* m_stack;
    QHash<int, QWidget*> m_pages;
    QHash<QString, QString> m_stored;
    bool m_shown = false;
    bool m_closing = false;
};

// Opens a new sheet of the group in the main window; a failure is shown.
TFAtelierCatalogue* OpenGroupSheet(int idgroupe);

} // namespace vesk
