/*
 * Widget that lets the user pick a contract file, runs GeneralContractImport on it in the GUI
 * thread, and shows progress and the run's log. The constructor wires the buttons: the file
 * chooser only fills EFileName, and BImportClick reads the path back from there, so a typed path
 * works as well. Failures leave BImportClick as exceptions once the log is on screen, and the
 * click handler's ShowFailures wrapper receives them.
 */
#include "ImportContratsGeneraux.h"

#include "catalogue_import/GeneralContractImport.h"
#include "shell/DataModule.h"
#include "shell/Prompter.h"
#include "shell/WaitCursor.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

TFImportContratsGeneraux::TFImportContratsGeneraux(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Import des contrats généraux"));
    // Closing deletes the widget, so it must be created with new and not used after BAnnulerClick.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    auto* fileLabel = new QLabel(QStringLiteral("Fichier"), this);
    fileLabel->setObjectName(QStringLiteral("lFileName"));
    fileRow->addWidget(fileLabel);
    EFileName = new QLineEdit(this);
    fileRow->addWidget(EFileName, 1);
    bChooseFile = new QToolButton(this);
    bChooseFile->setObjectName(QStringLiteral("bChooseFile"));
    bChooseFile->setText(QStringLiteral("..."));
    fileRow->addWidget(bChooseFile);
    v->addLayout(fileRow);
    ProgBar1 = new QProgressBar(this);
    ProgBar1->setValue(0);
    v->addWidget(ProgBar1);
    m = new QPlainTextEdit(this);
    m->setReadOnly(true);
    v->addWidget(m, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BImport = new QPushButton(QStringLiteral("Importer"), this);
    BImport->setObjectName(QStringLiteral("BImport"));
    BAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BAnnuler->setObjectName(QStringLiteral("BAnnuler"));
    buttons->addWidget(BImport);
    buttons->addWidget(BAnnuler);
    v->addLayout(buttons);
    connect(bChooseFile, &QToolButton::clicked, this, [this] { EFileNamePropertiesButtonClick(); });
    // BImportClick rethrows, and an exception must not escape into Qt's event loop, hence the
    // wrapper.
    connect(BImport, &QPushButton::clicked, this, [this] { ShowFailures([this] { BImportClick(); }); });
    connect(BAnnuler, &QPushButton::clicked, this, [this] { BAnnulerClick(); });
    resize(640, 420);
}

void TFImportContratsGeneraux::EFileNamePropertiesButtonClick()
{
    // With "/a/b.csv" in the field the dialog opens in "/a".
    const QString start = EFileName->text().isEmpty() ? DM->CurrentFolder : QFileInfo(EFileName->text()).path();
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Fichier des contrats généraux"), start);
    // A cancelled dialog returns an empty string; the earlier choice then stays.
    if (!chosen.isEmpty())
        EFileName->setText(chosen);
}

void TFImportContratsGeneraux::BImportClick()
{
    if (EFileName->text().isEmpty())
        return;
    m->clear();
    ProgBar1->setValue(0);
    GeneralContractImport imp;
    imp.progress = [this](int done, int total) {
        // A maximum of 0 would turn the bar into a busy indicator, so a total of 0 becomes 1.
        ProgBar1->setMaximum(qMax(1, total));
        ProgBar1->setValue(done);
        // Repaints the bar during the import, but delivers clicks too, which is why BImport is
        // disabled below.
        QApplication::processEvents();
    };
    imp.postError = [](const QString& message) { ShowMessage(message, MessageKind::Error); };
    BImport->setEnabled(false);
    // The destructor enables the button again on normal return and on a throw alike.
    struct Enable {
        QPushButton* b;
        ~Enable() { b->setEnabled(true); }
    } enable{BImport};
    try {
        WaitCursor wait;
        added = imp.Import(DM->PgConnection1, GeneralContractImport::FilterPath(DM->ProgramFolder), EFileName->text());
    } catch (...) {
        // imp is declared outside the try block, so the log gathered up to the failure can still
        // be shown here.
        m->setPlainText(imp.log.join(u'\n'));
        throw;
    }
    m->setPlainText(imp.log.join(u'\n'));
}

} // namespace vesk
