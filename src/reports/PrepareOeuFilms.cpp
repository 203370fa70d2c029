/*
 * Asks for a work group, a range of distributions and the film detail, then previews the report on
 * the group's works in films. The combo box shows each group's name and carries its id as item
 * data; a click gathers the choices and hands them to OeuFilmsReport through PreviewSmallReport.
 */
#include "PrepareOeuFilms.h"

#include "shell/FormLanguage.h"

#include "PrepareOeuFilmsRules.h"
#include "SmallReports.h"

#include "shell/Prompter.h"

#include "platform/i18n/ResourceString.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace vesk {

namespace {
VESK_RESOURCESTRING(PrepareOeuFilms, Err_ChooseGroup, "Choisissez un groupe");
} // namespace

TFPrepareOeuFilms::TFPrepareOeuFilms(db::Connection& connection, QWidget* parent) : QWidget(parent), m_conn(connection)
{
    setObjectName(QStringLiteral("FPrepareOeuFilms"));
    setWindowTitle(QStringLiteral("Oeuvres présentes dans des films"));
    setAttribute(Qt::WA_DeleteOnClose);
    cbGroupe = new QComboBox(this);
    cbGroupe->setObjectName(QStringLiteral("cbGroupe"));
    ShowFailures([&] {
        // Ordering by id after the name keeps groups of the same name in a fixed order; the id in
        // the item data tells them apart.
        db::Query q(connection, QStringLiteral("SELECT idgroupe, nom FROM groupes ORDER BY nom, idgroupe"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            cbGroupe->addItem(q.value(1).toString(), q.value(0));
    });
    EDu = new QSpinBox(this);
    EDu->setObjectName(QStringLiteral("EDu"));
    EDu->setRange(0, 99999);
    EAu = new QSpinBox(this);
    EAu->setObjectName(QStringLiteral("EAu"));
    EAu->setRange(0, 99999);
    // The lower bound keeps the spin box's initial 0, so the form starts on 0 to 999 although both
    // boxes accept up to 99999.
    EAu->setValue(999);
    cbDetailFilms = new QCheckBox(QStringLiteral("Voir le détail par film"), this);
    cbDetailFilms->setObjectName(QStringLiteral("cbDetailFilms"));
    cbDetailFilms->setChecked(true);
    bDemarrer = new QPushButton(QStringLiteral("Démarrer"), this);
    bDemarrer->setObjectName(QStringLiteral("bDemarrer"));
    bDemarrer->setDefault(true);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Groupe"), cbGroupe);
    auto* range = new QHBoxLayout;
    auto* lDu = new QLabel(QStringLiteral("De"), this);
    lDu->setObjectName(QStringLiteral("lDu"));
    auto* lAu = new QLabel(QStringLiteral("à"), this);
    lAu->setObjectName(QStringLiteral("lAu"));
    range->addWidget(lDu);
    range->addWidget(EDu);
    range->addWidget(lAu);
    range->addWidget(EAu);
    auto* lRepartitions = new QLabel(QStringLiteral("Répartitions prises en compte"), this);
    lRepartitions->setObjectName(QStringLiteral("lRepartitions"));
    form->addRow(lRepartitions, range);
    form->addRow(cbDetailFilms);
    form->addRow(bDemarrer);
    // Called once the rows exist, since addRow creates the labels for the rows given as text.
    NameFormLabels(form);
    connect(bDemarrer, &QPushButton::clicked, this, [this] {
        // A combo box selects its first item by itself, so a negative index here means that no
        // group was loaded.
        if (cbGroupe->currentIndex() < 0) {
            ShowMessage(Err_ChooseGroup.text(), MessageKind::Warning);
            return;
        }
        const int group = cbGroupe->currentData().toInt();
        const QString name = cbGroupe->currentText();
        const int from = EDu->value(), to = EAu->value();
        const bool detail = cbDetailFilms->isChecked();
        // The choices are captured by value, so the report is built from what was chosen at the
        // click; only m_conn is reached through this.
        PreviewSmallReport([=, this] { return OeuFilmsReport(m_conn, group, name, from, to, detail); });
    });
}

} // namespace vesk
