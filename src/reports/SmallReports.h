#pragma once
// The small SACEM report windows. The carriers (pure DRM, DEP/DRM ratio,
// works never paid) prepare their report and show it in the modal preview
// while they are made; the list of imported distributions does the same
// and closes itself; the others keep their inputs between runs and show
// the report at each press of their run button.

#include "SmallReportsRules.h"

#include <QWidget>

#include <functional>

class QButtonGroup;
class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vesk {

namespace db {
class Connection;
}

// Prepares a report and shows it in the modal preview, under the hourglass
// while it is prepared; a failure is shown and no preview opens. Says
// whether the preview was shown. The report's named texts take the
// interface language's under `texts` (the window's class) when given.
bool PreviewSmallReport(const std::function<SmallReport()>& make, const QString& texts = {});

class TFImprimeDRMpurs : public QWidget {
    Q_OBJECT
public:
    explicit TFImprimeDRMpurs(db::Connection& connection, QWidget* parent = nullptr);
};

class TFImprimeCoeffDEPDRM : public QWidget {
    Q_OBJECT
public:
    explicit TFImprimeCoeffDEPDRM(db::Connection& connection, QWidget* parent = nullptr);
};

class TFOeSansSacem : public QWidget {
    Q_OBJECT
public:
    explicit TFOeSansSacem(db::Connection& connection, QWidget* parent = nullptr);
};

class TFListeRepartImport : public QWidget {
    Q_OBJECT
public:
    explicit TFListeRepartImport(db::Connection& connection, QWidget* parent = nullptr);
};

// A window over a range of distributions.
class TFAttributionsProportionnelles : public QWidget {
    Q_OBJECT
public:
    explicit TFAttributionsProportionnelles(db::Connection& connection, QWidget* parent = nullptr);
    QSpinBox* EDu;
    QSpinBox* EAu;
    QPushButton* bApercu;
    QPushButton* bAnnuler;

private:
    db::Connection& m_conn;
};

class TFcumulrepart : public QWidget {
    Q_OBJECT
public:
    explicit TFcumulrepart(db::Connection& connection, QWidget* parent = nullptr);
    QSpinBox* EDu;
    QSpinBox* EAu;
    QRadioButton* rbAPayer;  // "Sur AD à payer"
    QRadioButton* rbOrigine; // "Sur AD d'origine"
    QPushButton* bVisualiser;

private:
    db::Connection& m_conn;
};

class TFImprimeRembAvance : public QWidget {
    Q_OBJECT
public:
    explicit TFImprimeRembAvance(db::Connection& connection, QWidget* parent = nullptr);
    QSpinBox* EDu;
    QSpinBox* EAu;
    QPushButton* bApercu;
    QPushButton* bAnnuler;

private:
    db::Connection& m_conn;
};

class TFRecetteOeuPeriode : public QWidget {
    Q_OBJECT
public:
    explicit TFRecetteOeuPeriode(db::Connection& connection, QWidget* parent = nullptr);
    QRadioButton* rbToutes;
    QRadioButton* rbSociete;
    QRadioButton* rbGroupe;
    QComboBox* cbSociete; // companies by name
    QComboBox* cbGroupe;  // groups by name
    QPushButton* bVisualiser;
    QPushButton* bAnnuler;

    void UpdateEnabling();

private:
    db::Connection& m_conn;
};

} // namespace vesk
