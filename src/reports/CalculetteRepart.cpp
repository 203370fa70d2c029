/*
 * Shows the label and the two dates that belong to the number chosen in a spin box. That number is
 * the only input: each change runs ERepartPropertiesChange, which refills the three read-only
 * fields.
 */
#include "CalculetteRepart.h"

#include "shell/FormLanguage.h"

#include "shell/Utils_SACEM.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

namespace vesk {

namespace {

// A date field used for display only: without arrows, focus or editing it behaves like a label,
// and its day-first format does not follow the locale.
QDateEdit* dateBox(QWidget* parent)
{
    auto* e = new QDateEdit(parent);
    e->setReadOnly(true);
    e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    e->setFocusPolicy(Qt::NoFocus);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return e;
}

} // namespace

TFCalcRepart::TFCalcRepart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FCalcRepart"));
    setWindowTitle(QStringLiteral("Calculette répartitions"));
    setAttribute(Qt::WA_DeleteOnClose);

    ERepart = new QSpinBox(this);
    // The range is the only check on the number, so the slot can pass the value on without testing
    // it.
    ERepart->setRange(100, 999);
    ERepart->setValue(580);
    EPeriode = new QLineEdit(this);
    EPeriode->setReadOnly(true);
    EPeriode->setFocusPolicy(Qt::NoFocus);
    EDateDeb = dateBox(this);
    EDateFin = dateBox(this);
    ERepart->setObjectName(QStringLiteral("ERepart"));
    EPeriode->setObjectName(QStringLiteral("EPeriode"));
    EDateDeb->setObjectName(QStringLiteral("EDateDeb"));
    EDateFin->setObjectName(QStringLiteral("EDateFin"));

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("N° de répartition"), ERepart);
    form->addRow(QStringLiteral("Période"), EPeriode);
    form->addRow(QStringLiteral("Date de début"), EDateDeb);
    form->addRow(QStringLiteral("Date de fin"), EDateFin);
    NameFormLabels(form);

    connect(ERepart, &QSpinBox::valueChanged, this, &TFCalcRepart::ERepartPropertiesChange);
    // The value 580 was set before the signal was connected, so this call is what fills the fields
    // when the window opens.
    ERepartPropertiesChange();
}

void TFCalcRepart::ERepartPropertiesChange()
{
    const int n = ERepart->value();
    EPeriode->setText(RepartLabel(n));
    EDateDeb->setDate(repartsacemtodate(n));
    EDateFin->setDate(RepartEndDate(n));
}

} // namespace vesk
