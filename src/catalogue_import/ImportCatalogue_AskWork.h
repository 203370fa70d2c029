#pragma once
// "Correspondance manuelle d'oeuvre": an imported work that no code matched,
// beside the works of the database its title may stand for, each with its
// share chain and its codes. The user chooses one of them, creates the work
// or interrupts the validation; a candidate's sheet can be opened to look at
// it meanwhile (the dialog does not block the main window).

#include "catalogue_import/CatalogueMatching.h"
#include "catalogue_import/CatalogueTables.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"

#include <QDialog>

class QEventLoop;
class QLineEdit;
class QPushButton;

namespace vesk {

namespace grid {
class DataGrid;
}

class TFImportCatalogue_AskWork : public QDialog {
    Q_OBJECT
public:
    // The imported work is the row `workRow` of the tables; the candidates
    // are the matcher's.
    TFImportCatalogue_AskWork(QWidget* owner, const CatalogueTables& tables, int workRow,
                              const CatalogueMatcher& matcher, db::Connection& connection);
    ~TFImportCatalogue_AskWork() override;

    // The chosen work, 0 to interrupt the validation, -1 to create a new
    // work. A negative suggestion focuses the candidate whose key begins
    // with most of the imported title.
    int SelectWork(int suggestedidoeu);

    // The focused candidate's work, -1 without candidates.
    int focusedCandidate() const;
    void focusCandidate(int index);

    QLineEdit *ETitre, *ESousTitre, *ECode1, *ECode2;
    db::MemTable vtAd, vFallBackO;
    db::Query qCopyright, qCodes;
    grid::DataGrid *gAd, *gCandidates, *gCopyright, *gCodes;
    QPushButton *bCreate, *bInterrupt, *bChoose, *bOpen;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void answer(int value);
    void followCandidate();
    void savePlacement();

    const CatalogueMatcher& m_matcher;
    QString m_title;
    QEventLoop* m_loop = nullptr;
    int m_answer = MatchInterrupted;
};

} // namespace vesk
