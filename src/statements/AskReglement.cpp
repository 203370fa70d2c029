#include "AskReglement.h"

#include "shell/Prompter.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace vesk {

namespace {
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");
QDate dateOf(const QLineEdit* e) { return QDate::fromString(e->text().trimmed(), kDateFormat); }
} // namespace

TFAskReglement::TFAskReglement(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAskReglement"));
    setWindowTitle(QStringLiteral("Saisie de règlement(s)"));
    auto* form = new QFormLayout(this);
    EDate = new QLineEdit;
    EDate->setObjectName(QStringLiteral("EDate"));
    EDate->setInputMask(QStringLiteral("00/00/0000;_"));
    EDateInPeriod = new QLineEdit;
    EDateInPeriod->setObjectName(QStringLiteral("EDateInPeriod"));
    EDateInPeriod->setInputMask(QStringLiteral("00/00/0000;_"));
    EMontant = new QLineEdit;
    EMontant->setObjectName(QStringLiteral("EMontant"));
    ELibelle = new QLineEdit;
    ELibelle->setObjectName(QStringLiteral("ELibelle"));
    ELibelle->setMaxLength(100);
    form->addRow(QStringLiteral("Date de règlement"), EDate);
    form->addRow(QStringLiteral("Date dans la période"), EDateInPeriod);
    form->addRow(QStringLiteral("Montant"), EMontant);
    form->addRow(QStringLiteral("Libellé (facultatif)"), ELibelle);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QStringLiteral("Enregistrer"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BOk"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BCancel"));
    form->addRow(buttons);
    connect(ok, &QPushButton::clicked, this, &TFAskReglement::BOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setDatePaid(QDate::currentDate());
    setDateInPeriod(QDate::currentDate());
}

QDate TFAskReglement::datePaid() const { return dateOf(EDate); }
void TFAskReglement::setDatePaid(const QDate& d) { EDate->setText(d.isValid() ? d.toString(kDateFormat) : QString()); }
QDate TFAskReglement::dateInPeriod() const { return dateOf(EDateInPeriod); }
void TFAskReglement::setDateInPeriod(const QDate& d)
{
    EDateInPeriod->setText(d.isValid() ? d.toString(kDateFormat) : QString());
}
double TFAskReglement::amount() const { return QLocale().toDouble(EMontant->text().trimmed()); }
void TFAskReglement::setAmount(double v)
{
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    EMontant->setText(l.toString(v, 'f', 2));
}
QString TFAskReglement::label() const { return ELibelle->text(); }
void TFAskReglement::setLabel(const QString& s) { ELibelle->setText(s); }

void TFAskReglement::BOkClick()
{
    if (!dateInPeriod().isValid()) {
        ShowMessage(QStringLiteral("Vous devez indiquer une date pour le règlement"), MessageKind::Warning);
        return;
    }
    accept();
}

} // namespace vesk
