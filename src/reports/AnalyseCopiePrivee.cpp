/*
 * Builds the small window that asks for a range of distributions and then previews the
 * private-copy report. The fields are read only when the button is clicked; the query and the
 * layout are left to CopiePriveeReport.
 */
#include "AnalyseCopiePrivee.h"

#include "AnalyseCopiePriveeRules.h"
#include "SmallReports.h"

#include "shell/Ravav32.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

TFAnalyseCopiePrivee::TFAnalyseCopiePrivee(db::Connection& connection, QWidget* parent)
    : QWidget(parent), m_conn(connection)
{
    setObjectName(QStringLiteral("FAnalyseCopiePrivee"));
    setWindowTitle(QStringLiteral("Analyse de la copie privée"));
    // The window deletes itself when closed, so a caller must not keep a pointer to it past that
    // point.
    setAttribute(Qt::WA_DeleteOnClose);
    EDu = new QLineEdit(QStringLiteral("0"), this);
    EDu->setObjectName(QStringLiteral("EDu"));
    EAu = new QLineEdit(QStringLiteral("999"), this);
    EAu->setObjectName(QStringLiteral("EAu"));
    cbVoirTout = new QCheckBox(QStringLiteral("Voir tous les droits"), this);
    cbVoirTout->setObjectName(QStringLiteral("cbVoirTout"));
    cbVoirTout->setChecked(true);
    bAnalyser = new QPushButton(QStringLiteral("Analyser"), this);
    bAnalyser->setObjectName(QStringLiteral("bAnalyser"));
    bAnalyser->setDefault(true);
    auto* range = new QHBoxLayout;
    auto* lDu = new QLabel(QStringLiteral("Répartition"), this);
    lDu->setObjectName(QStringLiteral("lDu"));
    auto* lAu = new QLabel(QStringLiteral("à"), this);
    lAu->setObjectName(QStringLiteral("lAu"));
    range->addWidget(lDu);
    range->addWidget(EDu);
    range->addWidget(lAu);
    range->addWidget(EAu);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(range);
    layout->addWidget(cbVoirTout);
    layout->addWidget(bAnalyser, 0, Qt::AlignRight);
    connect(bAnalyser, &QPushButton::clicked, this, [this] {
        const int from = StrToIntOrZero(EDu->text());
        // Text that is not a number counts as 0, so clearing this field asks for distributions up
        // to 0, not for an open range.
        const int to = StrToIntOrZero(EAu->text());
        const bool all = cbVoirTout->isChecked();
        // The lambda holds its own copies of the range and the choice, so typing in the window
        // afterwards does not change them; the connection is reached through this.
        PreviewSmallReport([=, this] { return CopiePriveeReport(m_conn, from, to, all); });
    });
}

} // namespace vesk
