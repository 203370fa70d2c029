/*
 * Runs the payout check of one work from a small dialog. The button computes the work's statements
 * for the chosen period, opens the detail query on the tables this leaves behind, and builds,
 * translates and shows the report from that query. The computation, the query and the period
 * selector share the data module's main connection, which must exist before the dialog is built.
 * The window size is kept in the registry between uses.
 */
#include "VerifReversements.h"

#include "StatementComputation.h"
#include "StatementReports.h"
#include "Verifications.h"

#include "platform/report/Report.h"
#include "shell/DataModule.h"
#include "shell/DataModule_Services.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"
#include "shell/WaitCursor.h"

#include "platform/i18n/ResourceString.h"
#include "shell/frameUtilPeriodSelector.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace vesk {

namespace VerifReversements {
// The dialog is modal: its texts are those of the language it opens in.
VESK_RESOURCESTRING(VerifReversements, Caption, "Vérification des reversements");
VESK_RESOURCESTRING(VerifReversements, Cap_Threshold, "Seuil");
VESK_RESOURCESTRING(VerifReversements, Cap_AlsoCheckNonErrors, "Voir aussi les reversements justes");
VESK_RESOURCESTRING(VerifReversements, Cap_Preview, "Visualiser");
} // namespace VerifReversements

TFVerifReversements::TFVerifReversements(QWidget* owner, int Aidoeu)
    : QDialog(owner), idoeu(Aidoeu), qVerifsDetail(DM->PgConnection1)
{
    setObjectName(QStringLiteral("FVerifReversements"));
    setWindowTitle(VerifReversements::Caption);
    auto* v = new QVBoxLayout(this);
    frmPeriod = new TfrmUtilPeriodSelector(DM->PgConnection1, this);
    v->addWidget(frmPeriod);
    auto* f = new QFormLayout;
    EVerifsSeuil = new QDoubleSpinBox(this);
    EVerifsSeuil->setDecimals(4);
    EVerifsSeuil->setRange(0.0000001, 1e9);
    EVerifsSeuil->setValue(statements::kDefaultThreshold);
    f->addRow(VerifReversements::Cap_Threshold, EVerifsSeuil);
    ckAlsoCheckNonErrors = new QCheckBox(VerifReversements::Cap_AlsoCheckNonErrors, this);
    f->addRow(ckAlsoCheckNonErrors);
    v->addLayout(f);
    BVisualiser = new QPushButton(VerifReversements::Cap_Preview, this);
    BVisualiser->setDefault(true);
    v->addWidget(BVisualiser, 0, Qt::AlignRight);
    connect(BVisualiser, &QPushButton::clicked, this, [this] { BVisualiserClick(); });
    // The size hint counts the widgets only once they are in the layout, so this comes after they
    // are added.
    resize(420, sizeHint().height());
    // Without a stored size the default above stays. Testing the width is enough because
    // closeEvent writes both values together.
    if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\VerifReversements")))
        if (s->contains(QStringLiteral("Width")))
            resize(s->value(QStringLiteral("Width")).toInt(), s->value(QStringLiteral("Height")).toInt());
}

// The order is fixed: the detail reads what the computation has just written, and the report reads
// the opened detail.
bool TFVerifReversements::BVisualiserClick()
{
    const bool done = ShowFailures([this] {
        WaitCursor wait;
        const statements::CalculationOptions o =
            statements::CalculationOptions::allTypes(frmPeriod->datemin().date(), frmPeriod->datemax().date(), idoeu);
        statements::RunCalculeDecomptes(DM->PgConnection1, o);
        // An empty threshold turns the filter off, so correct amounts are listed too. The work is
        // left empty because the computation was already limited to it.
        statements::OpenVerifsDetail(qVerifsDetail,
                                     ckAlsoCheckNonErrors->isChecked() ? QVariant() : QVariant(EVerifsSeuil->value()),
                                     QVariant());
        // The report is given the address of the member query, which has to stay open while the
        // pages are prepared.
        auto rep = statements::CreateRepVerifs(&qVerifsDetail);
        // Translated before prepare(), so that the prepared pages carry the translated texts.
        TranslateReport(*rep, QStringLiteral("TFVerifReversements"));
        ShowReport(rep->prepare(), false);
    });
    if (done)
        accept();
    return done;
}

void TFVerifReversements::closeEvent(QCloseEvent* e)
{
    if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\VerifReversements"))) {
        s->setValue(QStringLiteral("Width"), width());
        s->setValue(QStringLiteral("Height"), height());
    }
    // The base handler still has to run: it ends the dialog as rejected.
    QDialog::closeEvent(e);
}

} // namespace vesk
