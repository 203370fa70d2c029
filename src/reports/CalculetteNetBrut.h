#pragma once
// The net and gross calculator: an amount converted between an author's
// gross and net, and the gross and AGESSA contained in an employer's total
// cost. A new window at each use; it frees itself when closed.

#include "CalculetteNetBrutRules.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace vesk {

class TFCalcNetBrut : public QWidget {
    Q_OBJECT
public:
    // `rates` reads the configuration's rates at each computation.
    explicit TFCalcNetBrut(std::function<NetGrossRates()> rates, QWidget* parent = nullptr);

    QLineEdit* EMontant;       // "Montant à convertir"
    QLineEdit* EBrut;          // gross whose net is the amount
    QLineEdit* ENet;           // net of the amount taken as a gross
    QLineEdit* EBrutEmployeur; // gross in the employer's total cost
    QLineEdit* EAgessa;        // AGESSA on that gross
    QPushButton* bCalculer;

    // The amounts as the fields hold them (unrounded).
    const NetGross& result() const { return m_result; }

public Q_SLOTS:
    void Calculer();

private:
    std::function<NetGrossRates()> m_rates;
    NetGross m_result;
};

} // namespace vesk
