/*
 * Offers two buttons, each running one export to the folder under a wait cursor and then telling
 * the user the outcome. The complete list either succeeds or fails as a whole, while the export
 * per holder can also return a list of single failures.
 */
#include "ExtractionsCsdem.h"

#include "ExtractionsCsdemRules.h"

#include "shell/Prompter.h"

#include "platform/i18n/ResourceString.h"
#include "shell/WaitCursor.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(ExtractionsCsdem, Msg_ExtractionsDone, "Extractions terminées.");
} // namespace

TFExtractionsCsdem::TFExtractionsCsdem(db::Connection& connection, QString folder, QWidget* parent)
    : QWidget(parent), m_conn(connection), m_folder(std::move(folder))
{
    setObjectName(QStringLiteral("FExtractionsCsdem"));
    setWindowTitle(QStringLiteral("Exports spécifiques CSDEM"));
    setAttribute(Qt::WA_DeleteOnClose);
    bListeComplete = new QPushButton(QStringLiteral("Exporter la liste complète"), this);
    bListeComplete->setObjectName(QStringLiteral("bListeComplete"));
    bListeParEditeur = new QPushButton(QStringLiteral("Exporter une liste par éditeur"), this);
    bListeParEditeur->setObjectName(QStringLiteral("bListeParEditeur"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bListeComplete);
    layout->addWidget(bListeParEditeur);
    layout->addStretch();

    connect(bListeComplete, &QPushButton::clicked, this, [this] {
        // Stays empty when there are no works to list, and then no message appears.
        QString file;
        // the path is shown once the list is written, never for a failed one
        if (ShowFailures([&] {
                WaitCursor wait;
                file = ExportCsdemCompleteList(m_conn, m_folder);
            })
            && !file.isEmpty())
            ShowMessage(file);
    });
    connect(bListeParEditeur, &QPushButton::clicked, this, [this] {
        CsdemHolderExport result;
        // A failure here, such as the query's, ends the whole export; a workbook that cannot be
        // saved comes back in result.errors instead.
        if (!ShowFailures([&] {
                WaitCursor wait;
                result = ExportCsdemPerHolder(m_conn, m_folder);
            }))
            return;
        for (const QString& e : std::as_const(result.errors))
            ShowMessage(e, MessageKind::Error);
        // No files and no errors means nothing was exported, so nothing is announced.
        if (!result.files.isEmpty() || !result.errors.isEmpty())
            ShowMessage(Msg_ExtractionsDone.text());
    });
}

} // namespace vesk
