#pragma once
// "Export de catalogue", the older wizard: formats ticked, works chosen,
// each ticked format's options, the run, its report, then the validation
// that records the exports and writes their files. The run itself is
// CatalogueExportWizardRun.

#include "ExportCatalogueV2Rules.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace vesk {
namespace db {
class Connection;
}

class TFExportCatalogueV2 : public QWidget {
    Q_OBJECT
public:
    enum Page {
        pgWelcome,
        pgWhatToExport,
        pgTSULOptions,
        pgCatalogShipmentOptions,
        pgGenericOptions,
        pgCWROptions,
        pgProgress,
        pgReport,
        pgFinished
    };

    explicit TFExportCatalogueV2(db::Connection& connection, QWidget* parent = nullptr);
    ~TFExportCatalogueV2() override;

    // "Suivant" and "Précédent": the next or previous page that applies,
    // after the page's checks.
    void Next();
    void Back();
    Page CurrentPage() const;
    WizardChoices Choices() const;
    const QList<TExportReport>& Reports() const { return m_reports; }

    QCheckBox *ckExpTypeExcelTSUL, *ckExpTypeCatalogShipment, *ckExpTypeGeneric, *ckExpTypeCWR21, *ckExpTypeCWR22,
        *ckExpTypeChrono, *ckExpTypeBOEM;
    QRadioButton *RBall, *RBsoc, *RBgrp, *rbTagGrp, *RBad;
    QComboBox *cSoc, *lcbGroupesOeuvres, *cbTagGrp;
    QLineEdit* eNomAd;
    QDateEdit *EDateDu, *EDateAu;
    QComboBox* RBtri;
    QComboBox* ETerritoire;
    QLineEdit *EFichier, *ELibelleExport;
    QCheckBox* ckHonorDoNotExport;
    QRadioButton *rbTSUL1, *rbTSUL2, *rbTSUL3;
    QComboBox* cbCatShipSociete;
    QComboBox* EGenericFileName;
    QLineEdit *ECWRDestDir, *EReceiver;
    QRadioButton *rbOtherPublishers, *rbSeveralPROs, *rbOnePRO, *rbDomesticShares, *rbInternationalShares;
    QComboBox *ESprd, *ECwrSoc;
    QCheckBox* ckIncludeSE;
    QLabel *lCurrentTitle, *lNbErrors, *lNbWorksExported;
    QProgressBar* ProgBar;
    QPushButton *BInterrupt, *bBack, *bNext, *bCancel;
    QTableWidget* vReport;
    QStackedWidget* Wizard;

private:
    // The captions set in code, in the current language.
    void applyCaptions();
    bool m_finished = false; // the last page is shown
    bool PageApplies(int page) const;
    QList<QCheckBox*> KeptTicks() const;
    void RestoreChoices();
    void SaveChoices() const;
    void RunExports();
    void UpdateControls();
    void UpdateReceiver();
    void AddReportLine(const TExportReport& r);

    db::Connection& m_c;
    std::unique_ptr<CatalogueExportWizardRun> m_run;
    QList<TExportReport> m_reports;
    bool m_running = false;
};

} // namespace vesk
