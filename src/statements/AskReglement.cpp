/*
 * Builds and checks a modal entry form for a payment: two dates typed as text, an amount and a
 * label. A caller sets the fields, runs the dialog and reads them back through the accessors.
 * Edits to the dates go through EditPropertiesValidate, which marks the field and sets the save
 * button; saving and the first display go through ValidateAll, which also opens a message box.
 * Both take their verdict from ValidateEdit.
 */
#include "AskReglement.h"
#include "StatementPayments.h"

#include "shell/Prompter.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace AskReglement {
VESK_RESOURCESTRING(AskReglement, Err_PaymentDateMandatory, "Vous devez indiquer une date pour le règlement");
} // namespace AskReglement

namespace {

const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

// Gives an invalid date for blank text and for a day that does not exist: 31/02/2024 is refused,
// 29/02/2024 is read.
QDate readDate(const QLineEdit* e)
{
    return QDate::fromString(e->text().trimmed(), kDateFormat);
}

// A label the window's language follows under its name.
QLabel* namedLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

TFAskReglement::TFAskReglement(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FAskReglement"));
    setWindowTitle(QStringLiteral("Saisie de règlement(s)"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    EDate = new QLineEdit(this);
    EDate->setObjectName(QStringLiteral("EDate"));
    EDate->setPlaceholderText(QStringLiteral("jj/mm/aaaa"));
    EDateInPeriod = new QLineEdit(this);
    EDateInPeriod->setObjectName(QStringLiteral("EDateInPeriod"));
    EDateInPeriod->setPlaceholderText(QStringLiteral("jj/mm/aaaa"));
    EMontant = new QDoubleSpinBox(this);
    EMontant->setObjectName(QStringLiteral("EMontant"));
    // A spin box runs from 0 to 99.99 by default, so without this range setAmount(150) would be
    // cut to 99.99 and a negative amount to 0.
    EMontant->setRange(-1e12, 1e12);
    EMontant->setDecimals(2);
    EMontant->setSuffix(QStringLiteral(" €"));
    ELibelle = new QLineEdit(this);
    ELibelle->setObjectName(QStringLiteral("ELibelle"));
    ELibelle->setMaxLength(200);
    form->addRow(namedLabel("liDate", QStringLiteral("Date de règlement"), this), EDate);
    form->addRow(namedLabel("liDateInPeriod", QStringLiteral("Date dans la période"), this), EDateInPeriod);
    liMontant = EMontant;
    form->addRow(namedLabel("liMontant", QStringLiteral("Montant"), this), EMontant);
    form->addRow(namedLabel("liLibelle", QStringLiteral("Libellé (facultatif)"), this), ELibelle);
    v->addLayout(form);
    auto* buttons = new QHBoxLayout;
    lError = new QLabel(this);
    lError->setStyleSheet(QStringLiteral("color: maroon; font-weight: bold"));
    bAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    bAnnuler->setObjectName(QStringLiteral("bAnnuler"));
    bEnregistrer = new QPushButton(QStringLiteral("Enregistrer"), this);
    bEnregistrer->setObjectName(QStringLiteral("bEnregistrer"));
    bEnregistrer->setDefault(true);
    buttons->addWidget(lError, 1);
    buttons->addWidget(bAnnuler);
    buttons->addWidget(bEnregistrer);
    v->addLayout(buttons);
    connect(bAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(bEnregistrer, &QPushButton::clicked, this, [this] { bEnregistrerClick(); });
    for (QLineEdit* e : {EDate, EDateInPeriod}) {
        connect(e, &QLineEdit::editingFinished, this, [this, e] { EditPropertiesValidate(e); });
        connect(e, &QLineEdit::textChanged, this, [this, e] { EditPropertiesValidate(e); });
    }
    // The editors are already connected, so these two calls run the validation, and the second one
    // sets the save button with both dates filled.
    setDate(QDate::currentDate());
    setDateInPeriod(QDate::currentDate());
}

// An invalid date empties the editor, which date() then reads back as an invalid date.
void TFAskReglement::setDate(QDate d)
{
    EDate->setText(d.isValid() ? d.toString(kDateFormat) : QString());
}

void TFAskReglement::setDateInPeriod(QDate d)
{
    EDateInPeriod->setText(d.isValid() ? d.toString(kDateFormat) : QString());
}

QDate TFAskReglement::date() const
{
    return readDate(EDate);
}

QDate TFAskReglement::dateInPeriod() const
{
    return readDate(EDateInPeriod);
}

double TFAskReglement::amount() const
{
    return EMontant->value();
}

void TFAskReglement::setAmount(double v)
{
    EMontant->setValue(v);
}

QString TFAskReglement::label() const
{
    return ELibelle->text();
}

void TFAskReglement::setLabel(const QString& s)
{
    ELibelle->setText(s);
}

// Only EDateInPeriod can fail. Blank text is passed on as a null QVariant, and whatever error
// PaymentDateError returns, the user sees the one mandatory-date message.
bool TFAskReglement::ValidateEdit(QLineEdit* editor, const QString& value, QString& message) const
{
    message.clear();
    if (editor != EDateInPeriod)
        return false;
    const QString e = statements::PaymentDateError(value.trimmed().isEmpty() ? QVariant() : QVariant(value));
    if (e.isEmpty())
        return false;
    message = AskReglement::Err_PaymentDateMandatory;
    return true;
}

// Runs at each change of text and when the editor is left. The save button needs both editors
// valid, so correcting one does not enable it while the other is still wrong.
void TFAskReglement::EditPropertiesValidate(QLineEdit* editor)
{
    lError->clear();
    QString message;
    const bool error = ValidateEdit(editor, editor->text(), message);
    editor->setStyleSheet(error ? QStringLiteral("border: 1px solid maroon") : QString());
    lError->setText(message);
    // The other date may still be wrong.
    QString other;
    const bool otherError =
        ValidateEdit(editor == EDate ? EDateInPeriod : EDate, (editor == EDate ? EDateInPeriod : EDate)->text(), other);
    bEnregistrer->setEnabled(!error && !otherError);
}

// Stops at the first error. Unlike the check made while typing, it opens a message box, so it is
// kept for saving and for the first display.
bool TFAskReglement::ValidateAll()
{
    lError->clear();
    for (QLineEdit* e : {EDate, EDateInPeriod}) {
        QString message;
        if (ValidateEdit(e, e->text(), message)) {
            bEnregistrer->setEnabled(false);
            lError->setText(message);
            ShowMessage(message, MessageKind::Error);
            e->setFocus();
            return false;
        }
    }
    bEnregistrer->setEnabled(true);
    return true;
}

void TFAskReglement::bEnregistrerClick()
{
    if (ValidateAll())
        accept();
}

void TFAskReglement::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        // Set before validating, so that a show event arriving while the message box is open does
        // not validate again. Later shows skip the check too.
        m_shown = true;
        ValidateAll();
    }
}

} // namespace vesk
