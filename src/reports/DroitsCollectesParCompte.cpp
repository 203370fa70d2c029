/*
 * Builds the window where the choices for the rights-per-account listing are made, and runs the
 * listing. The constructor creates the inputs, fills the look-ups from the database and wires the
 * signals. Options() turns the state of the widgets into one PayeeAccountOptions value, which
 * Visualiser() checks before it opens a preview or writes a workbook. Each look-up box carries the
 * columns of its row as item data, and Options() reads keys and codes back by position, so the
 * SELECTs in the constructor and the indices in Options() have to change together.
 */
#include "DroitsCollectesParCompte.h"

#include "shell/FormLanguage.h"

#include "SmallReports.h"

#include "shell/DataModule_Services.h"
#include "shell/Prompter.h"
#include "shell/WaitCursor.h"

#include "platform/i18n/ResourceString.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(DroitsCollectesParCompte, Err_ChooseHeading, "Vous devez choisir une rubrique");
VESK_RESOURCESTRING(DroitsCollectesParCompte, Err_ChooseCompany, "Choisissez une société");
VESK_RESOURCESTRING(DroitsCollectesParCompte, Err_ChooseGroup, "Choisissez un groupe");
// The placeholder takes the name as PayeeAccountFileName() returns it, including an extension
// added there.
VESK_RESOURCESTRING(DroitsCollectesParCompte, Msg_FileCreated, "Fichier %s créé");
VESK_RESOURCESTRING(DroitsCollectesParCompte, Msg_ExcelFile, "Fichier Excel");
VESK_RESOURCESTRING(DroitsCollectesParCompte, Lst_CountAll, "Tout compter");
VESK_RESOURCESTRING(DroitsCollectesParCompte, Lst_CorrectionsOnly, "Seulement les rectificatifs");
VESK_RESOURCESTRING(DroitsCollectesParCompte, Lst_AllButCorrections, "Tout sauf les rectificatifs");
} // namespace

namespace {

// The parent decides more than ownership: Qt makes radio buttons with the same parent exclusive,
// so each group box passed here becomes its own set of choices.
QRadioButton* radio(QWidget* parent, const QString& name, const QString& caption)
{
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    return r;
}

QSpinBox* repartBox(QWidget* parent, const QString& name, int value)
{
    auto* e = new QSpinBox(parent);
    e->setObjectName(name);
    // The range has to come before the value: a new QSpinBox stops at 99, so a start value of 999
    // set first would be cut to 99.
    e->setRange(0, 99999);
    e->setValue(value);
    return e;
}

// Rows of a look-up: the shown text and, as data, the row's values.
void fill(QComboBox* box, db::Connection& c, const QString& sql, const std::function<QString(db::Query&)>& shown)
{
    // A failing look-up is reported here and does not leave the constructor, so the window still
    // opens, with the rows added before the failure.
    ShowFailures([&] {
        db::Query q(c, sql);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            QVariantList values;
            for (int i = 0; i < q.fieldCount(); ++i)
                values << q.value(i);
            // The first item added to an empty box becomes current, so a look-up with rows starts
            // on its first row, while one without rows stays at index -1, which Visualiser()
            // refuses when that list is needed.
            box->addItem(shown(q), values);
        }
    });
}

} // namespace

TFDroitsCollectesParCompte::TFDroitsCollectesParCompte(db::Connection& connection, QString currentFolder,
                                                       QWidget* parent)
    : QWidget(parent), m_conn(connection), m_folder(std::move(currentFolder))
{
    setObjectName(QStringLiteral("FDroitsCollectesParCompte"));
    setWindowTitle(QStringLiteral("Droits collectés par compte"));
    // Closing destroys the window, and the cancel button only closes it, so a pointer to this
    // object or its inputs must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* works = new QGroupBox(QStringLiteral("Oeuvres concernées"), this);
    works->setObjectName(QStringLiteral("gbOeuvres"));
    rbToutes = radio(works, QStringLiteral("rbToutes"), QStringLiteral("Toutes"));
    rbSociete = radio(works, QStringLiteral("rbSociete"), QStringLiteral("Société"));
    rbGroupe = radio(works, QStringLiteral("rbGroupe"), QStringLiteral("Groupe"));
    rbSociete->setChecked(true);
    cbSociete = new QComboBox(works);
    cbSociete->setObjectName(QStringLiteral("cbSociete"));
    cbGroupe = new QComboBox(works);
    cbGroupe->setObjectName(QStringLiteral("cbGroupe"));
    auto byName = [](db::Query& q) -> QString { return q.value(1).toString(); };
    // The key comes first and the name second: byName shows column 1 and Options() reads the key
    // from column 0. The key in the ORDER BY gives equal names a fixed order.
    fill(cbSociete, connection, QStringLiteral("SELECT idsociete, nom FROM societes ORDER BY nom, idsociete"), byName);
    fill(cbGroupe, connection, QStringLiteral("SELECT idgroupe, nom FROM groupes ORDER BY nom, idgroupe"), byName);
    auto* wf = new QFormLayout(works);
    wf->addRow(rbToutes);
    wf->addRow(rbSociete, cbSociete);
    wf->addRow(rbGroupe, cbGroupe);

    auto* period = new QGroupBox(QStringLiteral("Période"), this);
    period->setObjectName(QStringLiteral("gbPeriode"));
    // The start values 0 and 999 are the same as the defaults of PayeeAccountOptions.
    ERepartDe = repartBox(period, QStringLiteral("ERepartDe"), 0);
    ERepartA = repartBox(period, QStringLiteral("ERepartA"), 999);
    auto* range = new QHBoxLayout;
    auto* lRepartDe = new QLabel(QStringLiteral("Répartitions"), period);
    lRepartDe->setObjectName(QStringLiteral("lERepartDe"));
    auto* lRepartA = new QLabel(QStringLiteral("à"), period);
    lRepartA->setObjectName(QStringLiteral("lERepartA"));
    range->addWidget(lRepartDe);
    range->addWidget(ERepartDe);
    range->addWidget(lRepartA);
    range->addWidget(ERepartA);
    cbRectificatifs = new QComboBox(period);
    cbRectificatifs->setObjectName(QStringLiteral("cbRectificatifs"));
    // The order of the texts is the order of the Corrections values 0, 1 and 2, because Options()
    // converts the index straight into that enum.
    FollowItemTexts(cbRectificatifs, {&Lst_CountAll, &Lst_CorrectionsOnly, &Lst_AllButCorrections});
    cbRectificatifs->setCurrentIndex(-1);
    rbPeriodeReelle = radio(period, QStringLiteral("rbPeriodeReelle"), QStringLiteral("Période réelle"));
    rbPeriodeReelle->setToolTip(QStringLiteral("Répartition d'origine"));
    rbPeriodeComptable = radio(period, QStringLiteral("rbPeriodeComptable"), QStringLiteral("Période comptable"));
    rbPeriodeReelle->setChecked(true);
    auto* pf = new QFormLayout(period);
    pf->addRow(range);
    pf->addRow(QStringLiteral("Rectificatifs"), cbRectificatifs);
    pf->addRow(rbPeriodeReelle, rbPeriodeComptable);
    NameFormLabels(pf);

    auto* rights = new QGroupBox(QStringLiteral("Droits"), this);
    rights->setObjectName(QStringLiteral("gbDroits"));
    cbTypesDroits = new QComboBox(rights);
    cbTypesDroits->setObjectName(QStringLiteral("cbTypesDroits"));
    // Adding the captions from 0 up to Heading makes each item's index equal to its Rights value,
    // which Options() and UpdateEnabling() rely on.
    for (int i = 0; i <= PayeeAccountOptions::Heading; ++i)
        cbTypesDroits->addItem(PayeeAccountRightsCaption(i));
    cbRubrique = new QComboBox(rights);
    cbRubrique->setObjectName(QStringLiteral("cbRubrique"));
    fill(cbRubrique, connection, QStringLiteral("SELECT code, scode, nom FROM rubriques ORDER BY code"),
         [](db::Query& q) -> QString { return q.value(0).toString() + QLatin1Char(' ') + q.value(2).toString(); });
    // Takes back the automatic choice of the first row, so that a heading is used only when the
    // user has picked one.
    cbRubrique->setCurrentIndex(-1);
    auto* rf = new QFormLayout(rights);
    rf->addRow(QStringLiteral("Types de droits"), cbTypesDroits);
    rf->addRow(QStringLiteral("Rubrique"), cbRubrique);
    NameFormLabels(rf);

    auto* output = new QGroupBox(QStringLiteral("Sortie"), this);
    output->setObjectName(QStringLiteral("gbSortie"));
    rbApercu = radio(output, QStringLiteral("rbApercu"), QStringLiteral("Aperçu / Impression / PDF"));
    rbExcel = radio(output, QStringLiteral("rbExcel"), QStringLiteral("Fichier Excel"));
    rbApercu->setChecked(true);
    EFichier = new QLineEdit(output);
    EFichier->setObjectName(QStringLiteral("EFichier"));
    bParcourir = new QToolButton(output);
    bParcourir->setObjectName(QStringLiteral("bParcourir"));
    bParcourir->setText(QStringLiteral("..."));
    auto* file = new QHBoxLayout;
    file->addWidget(EFichier);
    file->addWidget(bParcourir);
    auto* of = new QFormLayout(output);
    of->addRow(rbApercu);
    of->addRow(rbExcel);
    of->addRow(file);

    bVisualiser = new QPushButton(QStringLiteral("Visualiser"), this);
    bVisualiser->setObjectName(QStringLiteral("bVisualiser"));
    bVisualiser->setDefault(true);
    bAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    bAnnuler->setObjectName(QStringLiteral("bAnnuler"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bVisualiser);
    buttons->addWidget(bAnnuler);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : {static_cast<QWidget*>(works), static_cast<QWidget*>(period), static_cast<QWidget*>(rights),
                       static_cast<QWidget*>(output)})
        layout->addWidget(w);
    layout->addLayout(buttons);

    // The signals are connected after the inputs are filled, so filling them does not call the
    // slots; the call at the end of the constructor sets the first enabled state instead.
    for (QRadioButton* rb : {rbToutes, rbSociete, rbGroupe})
        connect(rb, &QRadioButton::toggled, this, &TFDroitsCollectesParCompte::UpdateEnabling);
    connect(cbTypesDroits, &QComboBox::currentIndexChanged, this, &TFDroitsCollectesParCompte::UpdateEnabling);
    connect(bParcourir, &QToolButton::clicked, this, [this] {
        const QString f = QFileDialog::getSaveFileName(this, Msg_ExcelFile.text(), EFichier->text(),
                                                       QStringLiteral("Excel 97 (*.xls)"));
        // A cancelled dialog returns an empty string, and the name already in the field is then
        // kept.
        if (!f.isEmpty())
            EFichier->setText(f);
    });
    connect(bVisualiser, &QPushButton::clicked, this, &TFDroitsCollectesParCompte::Visualiser);
    connect(bAnnuler, &QPushButton::clicked, this, &QWidget::close);
    UpdateEnabling();
}

// Works from the current state and not from a signal's argument, so it can run any number of
// times. That matters because switching from one radio button to another emits toggled twice. A
// disabled list keeps its selection, which is why Options() looks at the buttons and the rights
// index, not at what is enabled.
void TFDroitsCollectesParCompte::UpdateEnabling()
{
    cbSociete->setEnabled(rbSociete->isChecked());
    cbGroupe->setEnabled(rbGroupe->isChecked());
    cbRubrique->setEnabled(cbTypesDroits->currentIndex() == PayeeAccountOptions::Heading);
}

// Copies the inputs without checking them; a missing choice turns into a neutral value, and
// Visualiser() does the refusing by looking at the list indices itself.
PayeeAccountOptions TFDroitsCollectesParCompte::Options() const
{
    PayeeAccountOptions o;
    const QComboBox* list = nullptr;
    if (rbToutes->isChecked()) {
        o.works = PayeeAccountOptions::Works::All;
    } else if (rbSociete->isChecked()) {
        o.works = PayeeAccountOptions::Works::Company;
        list = cbSociete;
    } else {
        o.works = PayeeAccountOptions::Works::Group;
        list = cbGroupe;
    }
    if (list) {
        // With nothing selected, currentData() is invalid, its list is empty, value(0) is invalid
        // again and toInt() gives 0, so this line needs no test of its own.
        o.id = list->currentData().toList().value(0).toInt();
        o.worksName = list->currentText();
    }
    o.from = ERepartDe->value();
    o.to = ERepartA->value();
    // No choice is index -1, which the maximum lifts to 0, that is Corrections::All; index 2 stays
    // 2 and becomes AllBut.
    o.corrections = PayeeAccountOptions::Corrections(std::max(0, cbRectificatifs->currentIndex()));
    o.realPeriod = rbPeriodeReelle->isChecked();
    o.rights = cbTypesDroits->currentIndex();
    // The heading fields stay empty for the other kinds of rights, even if the disabled list still
    // has a selected row.
    if (o.rights == PayeeAccountOptions::Heading && cbRubrique->currentIndex() >= 0) {
        const QVariantList h = cbRubrique->currentData().toList();
        o.headingCode = h.value(0).toString();
        o.headingScode = h.value(1).toString();
        o.headingName = h.value(2).toString();
    }
    return o;
}

// Takes the options once, so the checks, the query and the file name all work from the same
// values. Each check that fails shows a warning and returns before any query is run.
void TFDroitsCollectesParCompte::Visualiser()
{
    const PayeeAccountOptions o = Options();
    if (o.rights == PayeeAccountOptions::Heading && cbRubrique->currentIndex() < 0) {
        ShowMessage(Err_ChooseHeading.text(), MessageKind::Warning);
        return;
    }
    // Only a company or a group needs a selected row. The index is negative when the look-up
    // brought no rows, and without this test the query would run with key 0.
    const bool usesList = o.works != PayeeAccountOptions::Works::All;
    if (usesList && (o.works == PayeeAccountOptions::Works::Company ? cbSociete : cbGroupe)->currentIndex() < 0) {
        ShowMessage(o.works == PayeeAccountOptions::Works::Company ? Err_ChooseCompany.text() : Err_ChooseGroup.text(),
                    MessageKind::Warning);
        return;
    }
    if (rbApercu->isChecked()) {
        PreviewSmallReport([&] { return PayeeAccountReport(m_conn, o); });
        return;
    }
    // A failing query or write says so and nothing is reported created.
    const QString file = PayeeAccountFileName(o, EFichier->text(), m_folder);
    // The wait cursor and the query live inside the lambda, so both are gone before the message
    // about the created file is shown. The query object has to stay alive until the workbook is
    // written, as the rows are read from it.
    const bool written = ShowFailures([&] {
        WaitCursor wait;
        std::unique_ptr<db::Query> rows = PayeeAccountQuery(m_conn, o);
        WritePayeeAccountWorkbook(*rows, o, file);
    });
    if (written)
        ShowMessage(Msg_FileCreated.format({file}));
}

} // namespace vesk
