#pragma once
// The bulk importer's window: the file and its reading settings, the
// preview grid, and the import that hands every row below the header over.

#include "ImporterRegistration.h"
#include "zelBulkImporter.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace vesk {

class TFBulkImporter : public QDialog {
    Q_OBJECT
public:
    explicit TFBulkImporter(QWidget* parent = nullptr);

    // Shows the window modally with the three callbacks; returns when the
    // user closes it.
    void DoImport(TBulkImporterStartCallback pcbStart, TBulkImporterPostCallback pcbPost,
                  TBulkImporterStopCallback pcbStop);

    // The stop callback may say the rows could not be stored: the import is
    // then not reported as done.
    std::function<bool()> lastStopSucceeded;

    void LoadPreview();
    void bImportClick();
    void bMakeHeadersUniqueClick();

    TBulkImporterModel model;
    QLineEdit* EFilename;
    QComboBox* EType;
    QCheckBox* cbUnQuote;
    QLineEdit* EDelim;
    QSpinBox* EHeaderH;
    QLineEdit* EMaxLine;
    QComboBox* EXlsTab;
    QTableWidget* tvOriginal;
    QLabel* LStatus;
    QPushButton* bImport;
    QPushButton* bMakeHeadersUnique;

protected:
    void showEvent(QShowEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void toModel();
    void fromModel();
    void showPreview();

    TBulkImporterStartCallback cbStart;
    TBulkImporterPostCallback cbPost;
    TBulkImporterStopCallback cbStop;
};

} // namespace vesk
