/*
 * Lets the user choose a period and an optional group of works, then previews the report built
 * from them. The constructor lays out the whole form and fills the group list; the button's
 * handler reads the choices at click time and passes them to SegmentationReport through
 * PreviewSmallReport.
 */
#include "AnalyseSegmentation.h"

#include "shell/FormLanguage.h"

#include "AnalyseSegmentationRules.h"
#include "SmallReports.h"

#include "shell/Prompter.h"
#include "shell/frameUtilPeriodSelector.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

TFAnalyseSegmentation::TFAnalyseSegmentation(db::Connection& connection, QWidget* parent)
    : QWidget(parent), m_conn(connection)
{
    setObjectName(QStringLiteral("FAnalyseSegmentation"));
    setWindowTitle(QStringLiteral("Analyse des oeuvres par période et par provenance"));
    // The window deletes itself when closed, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    periode = new TfrmUtilPeriodSelector(connection, this);
    periode->setObjectName(QStringLiteral("periode"));
    cbGroupe = new QComboBox(this);
    cbGroupe->setObjectName(QStringLiteral("cbGroupe"));
    // -1 is the value SegmentationReport takes as no group filter.
    cbGroupe->addItem(QString(), -1);
    ShowFailures([&] {
        db::Query q(connection, QStringLiteral("SELECT idgroupe, nom FROM groupes ORDER BY nom, idgroupe"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            cbGroupe->addItem(q.value(1).toString(), q.value(0));
    });
    bCalculer = new QPushButton(QStringLiteral("Calculer"), this);
    bCalculer->setObjectName(QStringLiteral("bCalculer"));
    bCalculer->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(periode);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Groupe d'œuvres"), cbGroupe);
    NameFormLabels(form);
    layout->addLayout(form);
    layout->addWidget(bCalculer, 0, Qt::AlignRight);
    connect(bCalculer, &QPushButton::clicked, this, [this] {
        const QDateTime from = periode->datemin();
        const QDateTime to = periode->datemax();
        const int group = cbGroupe->currentData().toInt();
        const QString name = cbGroupe->currentText();
        // The choices are captured by copy, so the report is built with the values read at the
        // click; the connection is reached through this.
        PreviewSmallReport([=, this] { return SegmentationReport(m_conn, from, to, group, name); });
    });
}

} // namespace vesk
