/*
 * Runs a profitability computation and turns its result into a preview or a workbook, either for
 * one holder or group called from elsewhere, or from a window where the user picks period, scope
 * and options. The calculator keeps the last run in m_result; calcule must come first, because the
 * report and the export read that result. The window checks the choices, translates them into
 * ProfitabilityOptions and drives a calculator that is local to one click. Work done for a click
 * or an outside call runs inside ShowFailures, so a thrown Failure ends that action there.
 */
#include "CalculDeRentabilite.h"

#include "platform/i18n/ResourceString.h"
#include "platform/report/Report.h"
#include "shell/DataModule_Services.h"
#include "shell/Prompter.h"
#include "shell/WaitCursor.h"
#include "shell/frameUtilPeriodSelector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(RentabiliteOeuvres, Err_YouMustChooseADestinationFolder,
                    "Vous devez choisir un dossier de destination.");
VESK_RESOURCESTRING(RentabiliteOeuvres, Err_YouMustChooseATag, "Vous devez choisir un tag");
VESK_RESOURCESTRING(RentabiliteOeuvres, Err_YouMustChooseACompany, "Vous devez choisir une société");
VESK_RESOURCESTRING(RentabiliteOeuvres, Err_YouMustChooseAGroup, "Vous devez choisir un groupe");
VESK_RESOURCESTRING(RentabiliteOeuvres, Msg_Title, "Calcul de rentabilité");
// Thrown as a Failure by prepareReport and SaveXLS when no run has filled m_result.
VESK_RESOURCESTRING(RentabiliteOeuvres, Err_NotComputed, "Le calcul de rentabilité n'a pas été lancé.");
VESK_RESOURCESTRING(RentabiliteOeuvres, Msg_ExportDone, "Export effectué : %s");
// Used by the holder and group runs: they keep works without income, so an empty result there
// means an empty selection. The window uses the next text instead, since its zero filter can empty
// a selection that does contain works.
VESK_RESOURCESTRING(RentabiliteOeuvres, Msg_NoWorkSelected,
                    "Aucune oeuvre à analyser : la sélection ne contient aucune oeuvre.");
VESK_RESOURCESTRING(RentabiliteOeuvres, Msg_NoRoyalties,
                    "Aucune oeuvre n'a de droits sur cette période pour ce choix.");
} // namespace

namespace {

// The whole history: the period selector's extreme dates.
const QDate kFirstDay(100, 1, 1);
// Both bounds are valid dates in the right order, so they pass the period check in
// RunProfitability.
const QDate kLastDay(9999, 12, 31);

} // namespace

// --- the calculator -------------------------------------------------------------

TFCalculDeRentabilite::TFCalculDeRentabilite(db::Connection& connection, QWidget* parent)
    : QWidget(parent), m_conn(connection)
{
    setObjectName(QStringLiteral("FCalculDeRentabilite"));
    setWindowTitle(QStringLiteral("Calcul de rentabilité"));
}

void TFCalculDeRentabilite::calcule(const ProfitabilityOptions& options)
{
    WaitCursor wait;
    // The member is replaced only once the run has returned. If RunProfitability throws, the
    // previous result stays; if it succeeds, the previous one is destroyed and pointers obtained
    // earlier from result() dangle.
    m_result = RunProfitability(m_conn, options);
}

report::PreparedReport TFCalculDeRentabilite::prepareReport(const ProfitabilityTexts& texts) const
{
    if (!m_result)
        throw Failure(Err_NotComputed.text());
    // The bands keep pointers into *m_result, so the result has to stay in place until prepare()
    // has returned.
    auto r = ProfitabilityReport(*m_result, texts);
    // Translation works on the report definition, hence before prepare() turns it into pages.
    TranslateReport(*r, QStringLiteral("TFCalculDeRentabilite"));
    return r->prepare();
}

void TFCalculDeRentabilite::SaveXLS(const QString& filename, const QString& titre) const
{
    if (!m_result)
        throw Failure(Err_NotComputed.text());
    SaveProfitabilityXls(*m_result, filename, titre);
    // Reached only when the save did not throw, so the message does not announce a file whose
    // writing failed.
    Prompter::current().notify(Msg_Title.text(), Msg_ExportDone.format({filename}));
}

void TFCalculDeRentabilite::showReport(const ProfitabilityTexts& texts)
{
    // Needs a finished run: m_result is dereferenced without a test. Both callers run calcule just
    // before, and a failure there leaves the lambda before this point.
    if (m_result->works().rowCount() == 0) {
        ShowMessage(Msg_NoWorkSelected.text(), MessageKind::Information, Msg_Title.text());
        return;
    }
    ShowReport(prepareReport(texts), false);
}

void TFCalculDeRentabilite::CalculateHolder(int idad)
{
    ShowFailures([&] {
        ProfitabilityOptions o;
        o.datemin = kFirstDay;
        o.datemax = kLastDay;
        o.works = WorkSelection::holder(idad);
        // Works without income stay in the list, so no rows at all can only mean that the holder
        // is in no share chain.
        o.elimineroeuvresazero = false;
        calcule(o);
        // the preferred code, " - " and the name; nothing without a code
        const db::Result holder =
            db::exec(m_conn, QStringLiteral("SELECT codecle, nom FROM ad WHERE idad = $1"), {idad});
        QString subtitle;
        if (holder.rowCount() > 0 && !holder.isNull(0, 0) && !holder.isNull(0, 1))
            subtitle = holder.text(0, 0) + QStringLiteral(" - ") + holder.text(0, 1);
        // No holder detail and no group bands: the holder selection leaves the group name blank,
        // so there would be nothing to head them with.
        showReport({subtitle, false, false});
    });
}

void TFCalculDeRentabilite::CalculateGroup(int idgroupe, const QString& subtitle)
{
    ShowFailures([&] {
        ProfitabilityOptions o;
        o.datemin = kFirstDay;
        o.datemax = kLastDay;
        // The group selection also returns a blank name per row; the group is named through the
        // caller's subtitle instead of through group bands.
        o.works = WorkSelection::group(idgroupe);
        o.elimineroeuvresazero = false;
        calcule(o);
        showReport({subtitle, false, false});
    });
}

// --- the works profitability window ----------------------------------------------

namespace {

// Loads a choice box from a query whose first column is the key and whose second is the label; the
// order of the columns matters.
void fill(QComboBox* box, db::Connection& connection, const QString& sql)
{
    // The leading blank entry carries a null key. It is what the box shows at first, and
    // BExportXLSClick recognises "nothing chosen" by that null.
    box->addItem(QString(), QVariant());
    const db::Result r = db::exec(connection, sql);
    for (int i = 0; i < r.rowCount(); ++i)
        box->addItem(r.text(i, 1), r.value(i, 0));
}

} // namespace

TFRentabiliteOeuvres::TFRentabiliteOeuvres(db::Connection& connection, QWidget* parent)
    : QWidget(parent), m_conn(connection)
{
    setObjectName(QStringLiteral("RentabiliteOeuvres")); // where its placement is kept
    setWindowTitle(QStringLiteral("Rentabilité des oeuvres"));
    // Closing the window deletes it, so it has to be created with new and its pointer not used
    // after a close.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* period = new QGroupBox(QStringLiteral("Période"), this);
    period->setObjectName(QStringLiteral("gbPeriode"));
    frmUtilPeriodSelector1 = new TfrmUtilPeriodSelector(connection, period);
    (new QVBoxLayout(period))->addWidget(frmUtilPeriodSelector1);

    auto* scope = new QGroupBox(QStringLiteral("Pour ..."), this);
    RBtout = new QRadioButton(QStringLiteral("Tout le catalogue"), scope);
    RBSoc = new QRadioButton(QStringLiteral("Société"), scope);
    RBGr = new QRadioButton(QStringLiteral("Groupe"), scope);
    RBTags = new QRadioButton(QStringLiteral("Tags/Groupe"), scope);
    // Set before the toggled signals are connected, so this change triggers nothing; the call to
    // RBtoutClick at the end of the constructor sets the boxes instead.
    RBtout->setChecked(true);
    scope->setObjectName(QStringLiteral("gbPour"));
    RBtout->setObjectName(QStringLiteral("RBtout"));
    RBSoc->setObjectName(QStringLiteral("RBSoc"));
    RBGr->setObjectName(QStringLiteral("RBGr"));
    RBTags->setObjectName(QStringLiteral("RBTags"));
    CBSocietes = new QComboBox(scope);
    lcbGroupesOeuvres = new QComboBox(scope);
    cbTags = new QComboBox(scope);
    fill(CBSocietes, connection, QStringLiteral("SELECT idsociete, nom FROM societes ORDER BY nom"));
    fill(lcbGroupesOeuvres, connection, QStringLiteral("SELECT idgroupe, nom FROM groupes ORDER BY nom"));
    // Tags of object type 'G' only, because WorkSelection::tag follows a tag's links to groups.
    fill(cbTags, connection, QStringLiteral("SELECT idtag, name FROM tags WHERE objecttype = 'G' ORDER BY name"));
    auto* scopeForm = new QFormLayout(scope);
    scopeForm->addRow(RBtout);
    scopeForm->addRow(RBSoc, CBSocietes);
    scopeForm->addRow(RBGr, lcbGroupesOeuvres);
    scopeForm->addRow(RBTags, cbTags);

    auto* criteria = new QGroupBox(QStringLiteral("Critères"), this);
    cbEliminerOeuvresAZero = new QCheckBox(QStringLiteral("Éliminer les oeuvres à zéro"), criteria);
    cbEliminerOeuvresAZero->setChecked(true);
    criteria->setObjectName(QStringLiteral("gbCriteres"));
    cbEliminerOeuvresAZero->setObjectName(QStringLiteral("cbEliminerOeuvresAZero"));
    ckShowAdDetail = new QCheckBox(QStringLiteral("Montrer le détail par ayant droit"), criteria);
    ckShowAdDetail->setObjectName(QStringLiteral("ckShowAdDetail"));
    auto* cl = new QVBoxLayout(criteria);
    cl->addWidget(cbEliminerOeuvresAZero);
    cl->addWidget(ckShowAdDetail);

    auto* dest = new QGroupBox(QStringLiteral("Destination (pour l'export Excel)"), this);
    dest->setObjectName(QStringLiteral("gbDestination"));
    EPath = new QLineEdit(dest);
    auto* browse = new QToolButton(dest);
    browse->setText(QStringLiteral("..."));
    auto* dl = new QHBoxLayout(dest);
    dl->addWidget(EPath);
    dl->addWidget(browse);

    BitBtn2 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2->setDefault(true);
    BExportXLS = new QPushButton(QStringLiteral("Export"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Annuler"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BExportXLS->setObjectName(QStringLiteral("BExportXLS"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BExportXLS);
    buttons->addWidget(BitBtn1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(period);
    layout->addWidget(scope);
    layout->addWidget(criteria);
    layout->addWidget(dest);
    layout->addLayout(buttons);

    // The four buttons share one parent and so exclude each other. One switch emits toggled twice,
    // for the button going off and for the one going on; RBtoutClick can run twice because it only
    // copies the current state.
    for (QRadioButton* b : {RBtout, RBSoc, RBGr, RBTags})
        connect(b, &QRadioButton::toggled, this, [this] { RBtoutClick(); });
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Destination"), EPath->text());
        // A cancelled dialog returns an empty string; the path already entered is then kept.
        if (!folder.isEmpty())
            EPath->setText(folder);
    });
    // Preview and export share one slot, so they apply the same checks and the same computation
    // and differ only in the output.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BExportXLSClick(false); });
    connect(BExportXLS, &QPushButton::clicked, this, [this] { BExportXLSClick(true); });
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
    RBtoutClick();
}

// Enables the box of the checked scope and disables the others. A disabled box keeps its entry,
// which does no harm: BExportXLSClick reads only the box that belongs to the checked button.
void TFRentabiliteOeuvres::RBtoutClick()
{
    CBSocietes->setEnabled(RBSoc->isChecked());
    lcbGroupesOeuvres->setEnabled(RBGr->isChecked());
    cbTags->setEnabled(RBTags->isChecked());
}

void TFRentabiliteOeuvres::BExportXLSClick(bool exportXls)
{
    // The returns below leave the lambda, not just a block, so a refused choice stops the action
    // before any computation.
    ShowFailures([&] {
        // 1. What must be chosen first.
        if (exportXls && EPath->text().trimmed().isEmpty())
            return ShowMessage(Err_YouMustChooseADestinationFolder.text(), MessageKind::Error);
        struct Choice {
            QComboBox* box;
            const i18n::ResourceString* refusal;
        };
        // Pairs the checked scope with its box and its refusal. With "Société" checked and the
        // blank entry showing, the user gets Err_YouMustChooseACompany. The whole catalogue has no
        // box and so nothing to refuse.
        const Choice choice = RBSoc->isChecked()    ? Choice{CBSocietes, &Err_YouMustChooseACompany}
                              : RBGr->isChecked()   ? Choice{lcbGroupesOeuvres, &Err_YouMustChooseAGroup}
                              : RBTags->isChecked() ? Choice{cbTags, &Err_YouMustChooseATag}
                                                    : Choice{nullptr, nullptr};
        if (choice.box && choice.box->currentData().isNull())
            return ShowMessage(choice.refusal->text(), MessageKind::Error);
        // The 0 stands for the whole catalogue and is not passed to any selection.
        const int key = choice.box ? choice.box->currentData().toInt() : 0;
        const QString name = choice.box ? choice.box->currentText() : QString();

        // 2.-4. The set of works and its options.
        ProfitabilityOptions o;
        // For the catalogue no branch below applies, so works and idsoc keep the defaults of
        // ProfitabilityOptions.
        ProfitabilityScope scope = ProfitabilityScope::Catalogue;
        if (RBSoc->isChecked()) {
            scope = ProfitabilityScope::Company;
            o.works = WorkSelection::company(key);
            // The company is given twice with different effects: the selection picks works in
            // which it has a share, while idsoc limits the holder detail to shares of that
            // company. The work amounts still cover all the royalty lines of the picked works.
            o.idsoc = key;
        } else if (RBGr->isChecked()) {
            scope = ProfitabilityScope::Group;
            o.works = WorkSelection::group(key);
        } else if (RBTags->isChecked()) {
            scope = ProfitabilityScope::Tag;
            o.works = WorkSelection::tag(key);
        }
        o.elimineroeuvresazero = cbEliminerOeuvresAZero->isChecked();
        o.withDetail = ckShowAdDetail->isChecked();
        // The full date-times are kept for the texts; the options take just the days.
        const QDateTime datemin = frmUtilPeriodSelector1->datemin();
        const QDateTime datemax = frmUtilPeriodSelector1->datemax();
        o.datemin = datemin.date();
        o.datemax = datemax.date();

        // 5. The computation, by a calculator that lives as long as its run.
        TFCalculDeRentabilite calculator(m_conn);
        calculator.calcule(o);
        // result() is not null here, since calcule either stores a result or throws.
        if (calculator.result()->works().rowCount() == 0)
            return ShowMessage(Msg_NoRoyalties.text(), MessageKind::Information, Msg_Title.text());

        // 6.-8. Subtitle, label, report texts.
        const QString subtitle = ProfitabilitySubtitle(scope, name, datemin, datemax);
        const QString label = ProfitabilityLabel(scope, name, datemin, datemax);
        // The detail flag must agree with o.withDetail above, because without it the run reads no
        // holders. Group bands are for tags, the one selection that returns group names.
        const ProfitabilityTexts texts{subtitle, ckShowAdDetail->isChecked(), scope == ProfitabilityScope::Tag};

        // 9. Preview or workbook.
        if (!exportXls) {
            ShowReport(calculator.prepareReport(texts), false);
            return;
        }
        // Trimmed as in the first check, so a path with stray spaces at its ends gives the same
        // folder that was accepted.
        m_lastFile = ProfitabilityFileName(EPath->text().trimmed(), label);
        calculator.SaveXLS(m_lastFile, subtitle);
    });
}

} // namespace vesk
