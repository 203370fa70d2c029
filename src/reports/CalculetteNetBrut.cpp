/*
 * Builds a tool window with one editable amount and four read-only results. Calculer parses the
 * amount in the user's locale, gets the rates from the callback given to the constructor, hands
 * both to ComputeNetGross and keeps the outcome in m_result. The fields show that outcome rounded
 * to two decimals, while m_result keeps the full doubles.
 */
#include "CalculetteNetBrut.h"

#include "shell/FormLanguage.h"

#include "shell/Prompter.h"

#include <QDoubleValidator>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(CalcNetBrut, Err_NotANumber, "Le montant à convertir n'est pas un nombre.");
} // namespace

namespace {

// Formats with the default locale, the same one Calculer parses with, so the decimal sign shown is
// the one accepted on input.
QString amountText(double v)
{
    return QLocale().toString(v, 'f', 2); // "# ##0.00"
}

QLineEdit* amountBox(QWidget* parent, bool editable)
{
    auto* e = new QLineEdit(parent);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setReadOnly(!editable);
    // A result box takes no focus, so Tab and clicks leave the user on the amount or the button.
    if (!editable)
        e->setFocusPolicy(Qt::NoFocus);
    e->setText(amountText(0));
    return e;
}

} // namespace

TFCalcNetBrut::TFCalcNetBrut(std::function<NetGrossRates()> rates, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_rates(std::move(rates)) // Qt::Tool: a tool-window border
{
    setObjectName(QStringLiteral("FCalcNetBrut"));
    setWindowTitle(QStringLiteral("Calculette Net -> Brut"));
    // Closing deletes the window, so it has to be created with new, and a plain pointer to it
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* employer = new QGroupBox(QStringLiteral("Coût total employeur"), this);
    employer->setObjectName(QStringLiteral("gbEmployeur"));
    auto* employerForm = new QFormLayout(employer);
    EBrutEmployeur = amountBox(employer, false);
    EAgessa = amountBox(employer, false);
    EBrutEmployeur->setObjectName(QStringLiteral("EBrutEmployeur"));
    EAgessa->setObjectName(QStringLiteral("EAgessa"));
    employerForm->addRow(QStringLiteral("Montant brut"), EBrutEmployeur);
    employerForm->addRow(QStringLiteral("AGESSA"), EAgessa);

    auto* author = new QGroupBox(this);
    auto* authorForm = new QFormLayout(author);
    EBrut = amountBox(author, false);
    EMontant = amountBox(author, true);
    EMontant->setObjectName(QStringLiteral("EMontant"));
    // The validator lets unfinished input stand, such as a lone minus sign. Enter is then not
    // signalled by the field, but a click on the button still is, which is why Calculer checks the
    // conversion itself.
    EMontant->setValidator(new QDoubleValidator(EMontant));
    ENet = amountBox(author, false);
    EBrut->setObjectName(QStringLiteral("EBrut"));
    ENet->setObjectName(QStringLiteral("ENet"));
    authorForm->addRow(QStringLiteral("Montant brut"), EBrut);
    authorForm->addRow(QStringLiteral("Montant à convertir"), EMontant);
    authorForm->addRow(QStringLiteral("Montant net"), ENet);
    NameFormLabels(employerForm);
    NameFormLabels(authorForm);

    bCalculer = new QPushButton(QStringLiteral("Calculer !"), this);
    bCalculer->setObjectName(QStringLiteral("bCalculer"));
    bCalculer->setDefault(true);
    bCalculer->setAutoDefault(true);
    connect(bCalculer, &QPushButton::clicked, this, &TFCalcNetBrut::Calculer);
    // Enter in the amount runs the default button, as in a dialog.
    connect(EMontant, &QLineEdit::returnPressed, this, &TFCalcNetBrut::Calculer);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bCalculer);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(employer);
    layout->addWidget(author);
    layout->addLayout(buttons);
    EMontant->setFocus();
}

void TFCalcNetBrut::Calculer()
{
    ShowFailures([&] {
        // what is being typed is taken as it stands
        bCalculer->setFocus();
        // Focus returns to the amount, so the next one can be typed at once even after a click on
        // the button.
        EMontant->setFocus();
        bool ok = false;
        const QString typed = EMontant->text().trimmed();
        // An empty field counts as 0 without being parsed, which leaves ok false; the test below
        // therefore looks at the text as well.
        const double m = typed.isEmpty() ? 0 : QLocale().toDouble(typed, &ok);
        if (!typed.isEmpty() && !ok) {
            ShowMessage(Err_NotANumber.text(), MessageKind::Warning);
            return;
        }
        // Without a callback every rate is 0, and 100 then gives a net of 100.80 and a gross of
        // 99.21. If the computation throws, the assignment does not happen and the previous result
        // stays in m_result and in the fields.
        m_result = ComputeNetGross(m, m_rates ? m_rates() : NetGrossRates{});
        EBrut->setText(amountText(m_result.gross));
        ENet->setText(amountText(m_result.net));
        EBrutEmployeur->setText(amountText(m_result.employerGross));
        EAgessa->setText(amountText(m_result.employerAgessa));
    });
}

} // namespace vesk
