/*
 * Builds the small report windows and sends their reports through one path, PreviewSmallReport.
 * The first four windows call it from their constructor; the others build their inputs there and
 * call it from the run button, reading the inputs at each press. What each report contains is
 * decided by the functions of SmallReportsRules.h; here the code only collects their arguments,
 * names the widgets and picks the key for the translated texts. Windows with a run button keep the
 * connection by reference, so it must outlive them.
 */
#include "SmallReports.h"

#include "shell/FormLanguage.h"

#include "shell/DataModule_Services.h"
#include "shell/Prompter.h"
#include "shell/WaitCursor.h"

#include "platform/db/Query.h"
#include "platform/i18n/ResourceString.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace vesk {

namespace {
// Shown when the list to choose from has no current entry, see the run button of
// TFRecetteOeuPeriode.
VESK_RESOURCESTRING(RecetteOeuPeriode, Msg_ChooseCompany, "Choisissez une société");
VESK_RESOURCESTRING(RecetteOeuPeriode, Msg_ChooseGroup, "Choisissez un groupe");
} // namespace

namespace {

QSpinBox* repartBox(QWidget* parent, const QString& name, int value)
{
    auto* e = new QSpinBox(parent);
    e->setObjectName(name);
    // The range must be set before the value: a new QSpinBox stops at 99, so a start value of 999
    // would be cut to 99.
    e->setRange(0, 99999);
    e->setValue(value);
    return e;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, bool isDefault = false)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setDefault(isDefault);
    // Set along with the default flag, so that in a dialog a secondary button such as Annuler
    // doesn't become the one Enter presses when it has the focus.
    b->setAutoDefault(isDefault);
    return b;
}

// The query must give the key first and the label second: the label is shown, the key is kept as
// the item's data and read back with currentData().
void fillCombo(QComboBox* box, db::Connection& c, const QString& sql)
{
    // The query is opened within ShowFailures so that a failing list is reported and the window
    // still gets built, with whatever entries were added before the failure.
    ShowFailures([&] {
        db::Query q(c, sql);
        q.open();
        for (q.first(); !q.eof(); q.next())
            box->addItem(q.value(1).toString(), q.value(0));
    });
}

} // namespace

bool PreviewSmallReport(const std::function<SmallReport()>& make, const QString& texts)
{
    // Filled inside the lambda and used after it; it stays empty if making or preparing the report
    // fails.
    std::optional<report::PreparedReport> prepared;
    const bool ok = ShowFailures([&] {
        // Lives only as long as the lambda, so the hourglass is gone before the preview opens.
        WaitCursor wait;
        SmallReport r = make();
        // The texts are replaced before prepare(), which lays the report out with the texts it has
        // at that point.
        if (!texts.isEmpty())
            TranslateReport(*r.report, texts);
        // The SmallReport, with its queries, ends with the lambda, so the preview must need
        // nothing but the prepared result.
        prepared = r.prepare();
    });
    if (!ok || !prepared)
        return false;
    // Outside ShowFailures: only making and preparing the report are covered by it, not the time
    // the preview is open.
    ShowReport(std::move(*prepared), true);
    return true;
}

TFImprimeDRMpurs::TFImprimeDRMpurs(db::Connection& connection, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FImprimeDRMpurs"));
    setWindowTitle(QStringLiteral("Recherche des DRM purs"));
    // The threshold is read inside the lambda, so a failure to read it is shown like a failure of
    // the report itself. Capturing the constructor's argument by reference is fine because the
    // lambda is run before PreviewSmallReport returns.
    PreviewSmallReport([&] { return DrmPursReport(connection, ReadDepDrmThresholds(connection).drmmini); },
                       QStringLiteral("TFImprimeDRMpurs"));
}

TFImprimeCoeffDEPDRM::TFImprimeCoeffDEPDRM(db::Connection& connection, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FImprimeCoeffDEPDRM"));
    setWindowTitle(QStringLiteral("Vérification du coefficient DEP/DRM"));
    // Passes the whole set of thresholds, where the pure DRM report takes drmmini alone.
    PreviewSmallReport([&] { return CoeffDepDrmReport(connection, ReadDepDrmThresholds(connection)); },
                       QStringLiteral("TFImprimeCoeffDEPDRM"));
}

TFOeSansSacem::TFOeSansSacem(db::Connection& connection, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FOeSansSacem"));
    setWindowTitle(QStringLiteral("Oeuvres n'ayant jamais généré de droits"));
    PreviewSmallReport([&] { return OeSansSacemReport(connection); }, QStringLiteral("TFOeSansSacem"));
}

TFListeRepartImport::TFListeRepartImport(db::Connection& connection, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FListeRepartImport"));
    setWindowTitle(QStringLiteral("Liste des répartitions importées"));
    // Closing also deletes the window, so the close below is queued with a zero timer instead of
    // being called here: it runs from the event loop, after the constructor has returned and the
    // caller has its pointer. It is queued whether or not the preview was shown.
    setAttribute(Qt::WA_DeleteOnClose);
    PreviewSmallReport([&] { return ListeRepartImportReport(connection); }, QStringLiteral("TFListeRepartImport"));
    // the window has nothing more to show once its report is closed
    QTimer::singleShot(0, this, &QWidget::close);
}

TFAttributionsProportionnelles::TFAttributionsProportionnelles(db::Connection& connection, QWidget* parent)
    : QWidget(parent), m_conn(connection)
{
    setObjectName(QStringLiteral("FAttributionsProportionnelles"));
    setWindowTitle(QStringLiteral("Attributions proportionnelles"));
    setAttribute(Qt::WA_DeleteOnClose);
    EDu = repartBox(this, QStringLiteral("EDu"), 0);
    EAu = repartBox(this, QStringLiteral("EAu"), 999);
    bApercu = button(this, QStringLiteral("bApercu"), QStringLiteral("Aperçu"), true);
    bAnnuler = button(this, QStringLiteral("bAnnuler"), QStringLiteral("Annuler"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("De la repartition"), EDu);
    form->addRow(QStringLiteral("à la repartition"), EAu);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bApercu);
    buttons->addWidget(bAnnuler);
    form->addRow(buttons);
    // Called once the rows exist, since the form layout creates the labels itself from the texts
    // given to addRow.
    NameFormLabels(form);
    // The boxes are read when the button is pressed, so changing the range and pressing again
    // gives a new report from the same window.
    connect(bApercu, &QPushButton::clicked, this, [this] {
        PreviewSmallReport([this] { return AttributionsProportionnellesReport(m_conn, EDu->value(), EAu->value()); },
                           QStringLiteral("TFAttributionsProportionnelles"));
    });
    connect(bAnnuler, &QPushButton::clicked, this, &QWidget::close);
}

TFcumulrepart::TFcumulrepart(db::Connection& connection, QWidget* parent) : QWidget(parent), m_conn(connection)
{
    setObjectName(QStringLiteral("Fcumulrepart"));
    setWindowTitle(QStringLiteral("Cumuls des repartitions"));
    setAttribute(Qt::WA_DeleteOnClose);
    EDu = repartBox(this, QStringLiteral("EDu"), 0);
    EAu = repartBox(this, QStringLiteral("EAu"), 999);
    rbAPayer = new QRadioButton(QStringLiteral("Sur AD à payer"), this);
    rbAPayer->setObjectName(QStringLiteral("rbAPayer"));
    // One of the two buttons is checked from the start, and as siblings under the same parent they
    // exclude each other, so there is always a choice to read.
    rbAPayer->setChecked(true);
    rbOrigine = new QRadioButton(QStringLiteral("Sur AD d'origine"), this);
    rbOrigine->setObjectName(QStringLiteral("rbOrigine"));
    bVisualiser = button(this, QStringLiteral("bVisualiser"), QStringLiteral("Visualiser"), true);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("De la repartition:"), EDu);
    form->addRow(QStringLiteral("A la repartition:"), EAu);
    form->addRow(rbAPayer);
    form->addRow(rbOrigine);
    form->addRow(bVisualiser);
    NameFormLabels(form);
    connect(bVisualiser, &QPushButton::clicked, this, [this] {
        // Settled before the report is made and captured by value. Anything other than rbOrigine
        // counts as the payee's account.
        const CumulAccount account = rbOrigine->isChecked() ? CumulAccount::Origin : CumulAccount::Payee;
        PreviewSmallReport([this, account] { return CumulRepartReport(m_conn, EDu->value(), EAu->value(), account); },
                           QStringLiteral("TFcumulrepart"));
    });
}

TFImprimeRembAvance::TFImprimeRembAvance(db::Connection& connection, QWidget* parent)
    : QWidget(parent), m_conn(connection)
{
    setObjectName(QStringLiteral("FImprimeRembAvance"));
    setWindowTitle(QStringLiteral("Liste des remboursements d'avance"));
    setAttribute(Qt::WA_DeleteOnClose);
    EDu = repartBox(this, QStringLiteral("EDu"), 623);
    EAu = repartBox(this, QStringLiteral("EAu"), 624);
    bApercu = button(this, QStringLiteral("bApercu"), QStringLiteral("&Aperçu"), true);
    bAnnuler = button(this, QStringLiteral("bAnnuler"), QStringLiteral("Annuler"));
    // Laid out by hand so that both bounds stand on one line, "Répartitions … à …". The labels are
    // made here and therefore named here, without NameFormLabels.
    auto* layout = new QVBoxLayout(this);
    auto* range = new QHBoxLayout;
    auto* lDu = new QLabel(QStringLiteral("Répartitions"), this);
    lDu->setObjectName(QStringLiteral("lDu"));
    auto* lAu = new QLabel(QStringLiteral("à"), this);
    lAu->setObjectName(QStringLiteral("lAu"));
    range->addWidget(lDu);
    range->addWidget(EDu);
    range->addWidget(lAu);
    range->addWidget(EAu);
    layout->addLayout(range);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bApercu);
    buttons->addWidget(bAnnuler);
    layout->addLayout(buttons);
    connect(bApercu, &QPushButton::clicked, this, [this] {
        PreviewSmallReport([this] { return RembAvanceReport(m_conn, EDu->value(), EAu->value()); },
                           QStringLiteral("TFImprimeRembAvance"));
    });
    connect(bAnnuler, &QPushButton::clicked, this, &QWidget::close);
}

TFRecetteOeuPeriode::TFRecetteOeuPeriode(db::Connection& connection, QWidget* parent)
    : QWidget(parent), m_conn(connection)
{
    setObjectName(QStringLiteral("FRecetteOeuPeriode"));
    setWindowTitle(QStringLiteral("Recettes par oeuvre et par période"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The three radio buttons have the box as parent, which is what makes them exclude one
    // another.
    auto* box = new QGroupBox(QStringLiteral("Oeuvres à analyser"), this);
    box->setObjectName(QStringLiteral("gbOeuvres"));
    rbToutes = new QRadioButton(QStringLiteral("Toutes"), box);
    rbToutes->setObjectName(QStringLiteral("rbToutes"));
    rbSociete = new QRadioButton(QStringLiteral("Société"), box);
    rbSociete->setObjectName(QStringLiteral("rbSociete"));
    rbGroupe = new QRadioButton(QStringLiteral("Groupe"), box);
    rbGroupe->setObjectName(QStringLiteral("rbGroupe"));
    rbGroupe->setChecked(true);
    cbSociete = new QComboBox(box);
    cbSociete->setObjectName(QStringLiteral("cbSociete"));
    cbGroupe = new QComboBox(box);
    cbGroupe->setObjectName(QStringLiteral("cbGroupe"));
    // Key first, name second, as fillCombo expects. Sorting by key after the name keeps companies
    // of the same name in a fixed order.
    fillCombo(cbSociete, connection, QStringLiteral("SELECT idsociete, nom FROM societes ORDER BY nom, idsociete"));
    fillCombo(cbGroupe, connection, QStringLiteral("SELECT idgroupe, nom FROM groupes ORDER BY nom, idgroupe"));
    auto* grid = new QFormLayout(box);
    grid->addRow(rbToutes);
    grid->addRow(rbSociete, cbSociete);
    grid->addRow(rbGroupe, cbGroupe);
    bVisualiser = button(this, QStringLiteral("bVisualiser"), QStringLiteral("Visualiser"), true);
    bAnnuler = button(this, QStringLiteral("bAnnuler"), QStringLiteral("Annuler"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bVisualiser);
    buttons->addWidget(bAnnuler);
    layout->addLayout(buttons);
    // A change of choice toggles two buttons, one off and one on, so UpdateEnabling runs twice; it
    // only copies the current state, so the repeat does no harm.
    for (QRadioButton* rb : {rbToutes, rbSociete, rbGroupe})
        connect(rb, &QRadioButton::toggled, this, &TFRecetteOeuPeriode::UpdateEnabling);
    // Needed once by hand: rbGroupe was checked before the signals were connected, so nothing has
    // yet disabled the list of companies.
    UpdateEnabling();
    connect(bVisualiser, &QPushButton::clicked, this, [this] {
        PeriodWorks selection = PeriodWorks::All;
        // Stays null for "Toutes"; the code below takes a null list to mean that no entry has to
        // be chosen.
        QComboBox* list = nullptr;
        if (rbSociete->isChecked()) {
            selection = PeriodWorks::Company;
            list = cbSociete;
        } else if (rbGroupe->isChecked()) {
            selection = PeriodWorks::Group;
            list = cbGroupe;
        }
        // A combo box selects its first entry as soon as it gets one, so an index below 0 means
        // here that the list is empty, for lack of rows or because its query failed. No report is
        // made then.
        if (list && list->currentIndex() < 0) {
            ShowMessage(list == cbSociete ? Msg_ChooseCompany.text() : Msg_ChooseGroup.text(), MessageKind::Warning);
            return;
        }
        // For all works the report receives id 0 and an empty name. With a list, both come from
        // the same current entry, so the name passed along belongs to the id.
        const int id = list ? list->currentData().toInt() : 0;
        const QString name = list ? list->currentText() : QString();
        // Captures the choice by value, so the report is made from what was read and checked
        // above.
        PreviewSmallReport([=, this] { return RecetteOeuPeriodeReport(m_conn, selection, id, name); },
                           QStringLiteral("TFRecetteOeuPeriode"));
    });
    connect(bAnnuler, &QPushButton::clicked, this, &QWidget::close);
}

void TFRecetteOeuPeriode::UpdateEnabling()
{
    // A list can be used only while its own radio button is checked; with "Toutes" both are
    // disabled but keep their current entry for a later switch back.
    cbSociete->setEnabled(rbSociete->isChecked());
    cbGroupe->setEnabled(rbGroupe->isChecked());
}

} // namespace vesk
