#pragma once
// "Analyse des rentrées SACEM par groupes": the criteria on one tab, the
// grid of works per group with their amount columns on the other, grouped
// and summed as the user likes, exported to Excel.

#include "AnalyseSacemParGroupesRules.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace vesk {

namespace grid {
class DataGrid;
}

class TFAnalyseSacemParGroupes : public QWidget {
    Q_OBJECT
public:
    explicit TFAnalyseSacemParGroupes(db::Connection& connection, QWidget* parent = nullptr);
    ~TFAnalyseSacemParGroupes() override;

    QTabWidget* pages; // "Critères", "Résultats"
    QSpinBox* ERepartDe;
    QSpinBox* ERepartA;
    QRadioButton* rbComptable; // "Période comptable (NumRepart)"
    QRadioButton* rbReelle;    // "Période réelle (Répartition d'origine)"
    QCheckBox* cbDEP;
    QCheckBox* cbDRM;
    QCheckBox* cbPHONO;
    QComboBox* cbTag;    // blank first: no tag
    QComboBox* cbGroupe; // blank first: no group; Backspace clears it
    QPushButton* bCalculer;

    QRadioButton* rbRepartitions;
    QRadioButton* rbAnnees;
    QRadioButton* rbRepartEtAnnees;
    QRadioButton* rbPercus;
    QRadioButton* rbGeneres;
    QRadioButton* rbPercusEtGeneres;
    QPushButton* bExportExcel;
    grid::DataGrid* grid;

    db::DataSet* Result() const { return m_rows.get(); }
    IncomeOptions Options() const;
    void Calculer();
    void ApplyDisplayChoices();
    // Writes the grid's visible columns, every row, to the file.
    void ExportTo(const QString& fileName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateCalculer();

    db::Connection& m_conn;
    std::unique_ptr<db::DataSet> m_rows;
};

} // namespace vesk
