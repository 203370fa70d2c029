#pragma once
// "Saisie de règlement(s)": the date of a payment, its date within the
// statement period (required), its amount and label. Shown modally by the
// statements window and the invoices; the caller presets and reads the
// fields.

#include "platform/i18n/ResourceString.h"

#include <QDate>
#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vesk {

namespace AskReglement {
VESK_DECLARE_RESOURCESTRING(Err_PaymentDateMandatory);
} // namespace AskReglement

class TFAskReglement : public QDialog {
    Q_OBJECT
    // What a caller that reaches the dialog by its class name presets and reads.
    Q_PROPERTY(QDate datePaid READ date WRITE setDate)
    Q_PROPERTY(QDate dateInPeriod READ dateInPeriod WRITE setDateInPeriod)
    Q_PROPERTY(double amount READ amount WRITE setAmount)
    Q_PROPERTY(QString label READ label WRITE setLabel)
public:
    explicit TFAskReglement(QWidget* owner = nullptr);

    QLineEdit* EDate;         // "Date de règlement", dd/mm/yyyy, may stay empty
    QLineEdit* EDateInPeriod; // "Date dans la période"
    QDoubleSpinBox* EMontant;
    QWidget* liMontant; // the amount's line
    QLineEdit* ELibelle;
    QLabel* lError;
    QPushButton *bAnnuler, *bEnregistrer;

    void setDate(QDate d);
    void setDateInPeriod(QDate d);
    QDate date() const; // invalid when empty or unreadable
    QDate dateInPeriod() const;
    double amount() const;
    void setAmount(double v);
    QString label() const;
    void setLabel(const QString& s);

    // True on an error, with its message.
    bool ValidateEdit(QLineEdit* editor, const QString& value, QString& message) const;
    // Every editor with a validation, in order; at the first error the save
    // button is disabled, the error shown and the editor focused.
    bool ValidateAll();
    void EditPropertiesValidate(QLineEdit* editor);
    void bEnregistrerClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool m_shown = false;
};

} // namespace vesk
