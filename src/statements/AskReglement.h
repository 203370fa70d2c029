#pragma once
// The payment dialog ("Saisie de règlement(s)"): the date of the payment
// (may stay empty), a date in the period (required), the amount and an
// optional label. Other subsystems reach it by its class name and read
// its properties after it returns Accepted.

#include <QDate>
#include <QDialog>

class QLineEdit;

namespace vesk {

class TFAskReglement : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QDate datePaid READ datePaid WRITE setDatePaid)
    Q_PROPERTY(QDate dateInPeriod READ dateInPeriod WRITE setDateInPeriod)
    Q_PROPERTY(double amount READ amount WRITE setAmount)
    Q_PROPERTY(QString label READ label WRITE setLabel)
public:
    explicit TFAskReglement(QWidget* parent = nullptr);

    QDate datePaid() const;  // invalid when the editor is empty
    void setDatePaid(const QDate& d);
    QDate dateInPeriod() const;
    void setDateInPeriod(const QDate& d);
    double amount() const;
    void setAmount(double v);
    QString label() const;
    void setLabel(const QString& s);

    // "Enregistrer": accepted only with a date in the period.
    void BOkClick();

    QLineEdit* EDate;
    QLineEdit* EDateInPeriod;
    QLineEdit* EMontant;
    QLineEdit* ELibelle;
};

} // namespace vesk
