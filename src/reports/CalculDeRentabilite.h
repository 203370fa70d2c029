#pragma once
// The profitability calculator as the program's callers reach it: a window
// that is never shown, registered as "TFCalculDeRentabilite", which computes
// the profitability of one holder's or one group's works and shows its
// report; and the works profitability window over the whole catalogue, a
// company, a group or the groups carrying a tag.

#include "CalculDeRentabiliteRules.h"

#include "platform/db/Query.h"
#include "platform/report/Prepared.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vesk {

class TfrmUtilPeriodSelector;

class TFCalculDeRentabilite : public QWidget {
    Q_OBJECT
public:
    explicit TFCalculDeRentabilite(db::Connection& connection, QWidget* parent = nullptr);

    // The profitability of the works in the holder's share chains over the
    // whole history, every work listed; subtitle: the holder's code and name.
    Q_INVOKABLE void CalculateHolder(int idad);
    // The same for the works of a group, with the caller's subtitle.
    Q_INVOKABLE void CalculateGroup(int idgroupe, const QString& subtitle);

    // The run's steps, for the works window.
    void calcule(const ProfitabilityOptions& options);
    const Profitability* result() const { return m_result.get(); }
    report::PreparedReport prepareReport(const ProfitabilityTexts& texts) const;
    void SaveXLS(const QString& filename, const QString& titre) const;

private:
    void showReport(const ProfitabilityTexts& texts);

    db::Connection& m_conn;
    std::unique_ptr<Profitability> m_result;
};

class TFRentabiliteOeuvres : public QWidget {
    Q_OBJECT
public:
    explicit TFRentabiliteOeuvres(db::Connection& connection, QWidget* parent = nullptr);

    TfrmUtilPeriodSelector* frmUtilPeriodSelector1;
    QRadioButton *RBtout, *RBSoc, *RBGr, *RBTags;
    QComboBox *CBSocietes, *lcbGroupesOeuvres, *cbTags;
    QCheckBox *cbEliminerOeuvresAZero, *ckShowAdDetail;
    QLineEdit* EPath;
    QPushButton *BitBtn2, *BExportXLS, *BitBtn1;

    void RBtoutClick();
    // "OK" (preview) and "Export" (workbook).
    void BExportXLSClick(bool exportXls);
    // The last workbook written.
    const QString& lastFile() const { return m_lastFile; }

private:
    db::Connection& m_conn;
    QString m_lastFile;
};

} // namespace vesk
