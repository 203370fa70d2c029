#pragma once
// The work sheet: the row of one work in table oeu and, on its tabs,
// everything attached to it (share chain, rates, codes, notes, royalty
// lines, groups and tags, exports and returns, subtitles, advertising uses,
// invoices). The sheet edits the work row itself; each tab is a frame.

#include "platform/db/Query.h"
#include "platform/grid/FieldEditors.h"

#include <QWidget>

#include <QMetaObject>

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolButton;

namespace vesk {

namespace grid {
class VerticalGrid;
}
class CaptionGroup;
class TfrmArboOeuvre;
class TfrmFicheOeuvreCodes;
class TfrmFicheOeuvreCopyright11;
class TfrmFicheOeuvreDroits;
class TfrmFicheOeuvreExports;
class TfrmFicheOeuvreFactures;
class TfrmFicheOeuvreGroupe;
class TfrmFicheOeuvrePubs;
class TfrmFicheOeuvreRetoursDepots;
class TfrmFicheOeuvreRoyalties;
class TfrmFicheOeuvreSubtitles;
class TfrmFicheOeuTags;

class TFFicheOeuvre : public QWidget {
    Q_OBJECT
public:
    // The commands of the "Menu" button, registered by their owners.
    static inline const QString VerifyPayoutsCommand = QStringLiteral("TFVerifReversements");
    static inline const QString DeclarationFormCommand = QStringLiteral("TFBulletinJaune");

    // The sheet of a work (-1: no row yet, see NewWork).
    TFFicheOeuvre(db::Connection& connection, int idoeu, QWidget* parent = nullptr);
    ~TFFicheOeuvre() override;

    // Opens the sheet of a work as a child window of the main window.
    static TFFicheOeuvre* Create(int idoeu);
    // The same sheet as an ordinary window, for callers that show it modally.
    static TFFicheOeuvre* CreateNonMDI(int idoeu);
    // A new work: its row is stored at once (the server gives the key and
    // the defaults) and the sheet starts editing it. A new work whose sheet
    // is abandoned before the user saves it leaves no row behind.
    static TFFicheOeuvre* NewWork(db::Connection& connection);

    int idoeu() const;
    db::Query qOeuvres, qCompanies;
    bool RoyaltiesVGVisible = true;

    // Buttons of the header.
    void bSaveClick();
    void bOkClick();
    void bCancelClick();
    // The rates frame's vertical grid.
    void setRoyaltiesVGVisible(bool on);
    void createContractFromRates();
    // The "Menu" button's entries.
    QMenu* menu() const { return m_menu; }
    void fillDocumentsMenu();
    // A preview request of a share-chain grid: a preview window on the work
    // of the request and the tree's third party.
    void previewRequested(int idoeu, int idthirdparty);
    // Shows a tab by its index (what the user's click does).
    void showTab(int index);

    grid::DbEdit *ETitre, *ECode;
    QLabel* lId;
    QPushButton *bSave, *bCancel, *bOk;
    QTabWidget* tabs;
    QTabWidget* subTabs; // "Détail", "Arborescence"
    grid::VerticalGrid* vgOeuvre;
    grid::DbMemo* mObservations;
    CaptionGroup *lgCopyright, *lgRoyalties;
    QToolButton *bCreateContract, *bHideVG, *bShowVG;
    grid::DbMemo *mNotesObservations, *mLyrics, *mNotesSoused;
    grid::DbEdit* ENotesDecompte;

    TfrmFicheOeuvreCopyright11* frmCopyright;
    TfrmFicheOeuvreRoyalties* frmRoyalties;
    TfrmArboOeuvre* frmArbo;
    TfrmFicheOeuvreCodes* frmCodes;
    TfrmFicheOeuvreDroits* frmDroits;
    TfrmFicheOeuvreGroupe* frmGroupes;
    TfrmFicheOeuTags* frmTags;
    TfrmFicheOeuvreExports* frmExports;
    TfrmFicheOeuvreRetoursDepots* frmRetours;
    TfrmFicheOeuvreSubtitles* frmSubtitles;
    TfrmFicheOeuvrePubs* frmPubs;
    TfrmFicheOeuvreFactures* frmFactures;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildDetailGrid();
    void tabChanged(int index);
    void stateChanged();
    void workPosted();
    bool postWork();
    void writeLayout();

    db::Connection& m_conn;
    QMenu* m_menu;
    QMenu* m_documents;
    QSplitter* m_rightSplit;
    QMetaObject::Connection m_previewSubscription;
    bool m_shown = false;
    bool m_closing = false;
};

// Makes the work sheet known: opener of the key idoeu, and the window class
// "TFFicheOeuvre" (a new work).
void RegisterWorkSheet();

} // namespace vesk
