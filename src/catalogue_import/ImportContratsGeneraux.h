#pragma once
// "Import des contrats généraux": the society's general-contract file read
// under the shipped filter and its new contracts added in one transaction,
// with the log of the run.

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace vesk {

class TFImportContratsGeneraux : public QWidget {
    Q_OBJECT
public:
    explicit TFImportContratsGeneraux(QWidget* parent = nullptr);

    void BImportClick();
    void EFileNamePropertiesButtonClick();
    void BAnnulerClick() { close(); }

    QLineEdit* EFileName;
    QToolButton* bChooseFile;
    QPushButton *BImport, *BAnnuler;
    QProgressBar* ProgBar1;
    QPlainTextEdit* m;
    int added = -1; // of the last run; -1 when nothing was stored
};

} // namespace vesk
