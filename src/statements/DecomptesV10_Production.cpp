// The statements window's production: the print and export options, the
// loop that produces and closes the ticked statements with its journal and
// interruption, the preview of one statement, and the payments.
#include "DecomptesV10.h"
#include "AskReglement.h"

#include "platform/grid/DataGrid.h"
#include "platform/report/Render.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/ImageList.h"
#include "shell/DataModule.h"
#include "shell/FailureMessage.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"
#include "shell/WaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace DecomptesV10 {
// Both %s forms exist here: most of these strings go through format, while bValiderClick fills
// this one with a plain replace, so the placeholder must stay literally %s.
VESK_RESOURCESTRING(DecomptesV10, Err_ExportDirDoesNotExist, "Le répertoire d'export %s n'existe pas/plus");
VESK_RESOURCESTRING(DecomptesV10, Msg_NothingTicked,
                    "Aucune ligne n'est cochée : cochez la case « Valider » des décomptes à traiter.");
VESK_RESOURCESTRING(DecomptesV10, Msg_StatementsExported, "%s décompte(s) exporté(s).");
VESK_RESOURCESTRING(DecomptesV10, Msg_StatementsClosed, "%s décompte(s) clôturé(s).");
VESK_RESOURCESTRING(DecomptesV10, Msg_StatementsExportedAndClosed, "%s décompte(s) exporté(s) et clôturé(s).");
// The number is the count of statements handled before the stop. Interruption keeps those, whereas
// the failure text below announces that nothing was kept.
VESK_RESOURCESTRING(DecomptesV10, Msg_StatementsInterrupted,
                    "Traitement interrompu après %s décompte(s) ; ceux-là sont enregistrés.");
VESK_RESOURCESTRING(DecomptesV10, Msg_StatementsFailed,
                    "Le traitement a échoué : aucun décompte n'a été enregistré. Le journal dit pourquoi.");
VESK_RESOURCESTRING(DecomptesV10, Ask_PayAllSelectedActors,
                    "Voulez-vous vraiment ajouter un règlement à tous les acteurs sélectionnés ?");
VESK_RESOURCESTRING(DecomptesV10, Err_ErrorWhileCreatingPayments,
                    "Erreur pendant la création des paiements (acteur=%s), aucun n'a été enregistré : %s");
// Kept for the key table; shown by no window yet.
VESK_RESOURCESTRING(DecomptesV10, Err_ClosingDateRequired, "La date de clôture est obligatoire");
VESK_RESOURCESTRING(DecomptesV10, Txt_SelectAllRights, "Sélectionner tous les droits");
VESK_RESOURCESTRING(DecomptesV10, Txt_SelectForeignRights, "Sélectionner les droits étrangers");
VESK_RESOURCESTRING(DecomptesV10, Txt_SelectLocalDirectRights, "Sélectionner les droits directs France");
VESK_RESOURCESTRING(DecomptesV10, Txt_SelectLocalSocietyRights, "Sélectionner les droits des sociétés France");
} // namespace DecomptesV10

using namespace DecomptesV10;
using namespace statements;

namespace {

// Splitting the caption over two lines keeps the label column of the form narrow beside the tall
// text boxes. The label belongs to the given parent, which deletes it.
QLabel* twoLines(const QString& first, const QString& second, QWidget* parent)
{
    return new QLabel(first + QLatin1Char('\n') + second, parent);
}

} // namespace

// Creates the widgets that CurrentPrintOptions, restoreProductionOptions and saveProductionOptions
// dereference without a null check, so the tab must be built before any of them runs.
QWidget* TFDecomptesV10::buildPrintOptionsTab()
{
    auto* tab = new QWidget(this);
    auto* form = new QFormLayout(tab);
    // Starts on today's date. The date and the two messages are not among the options saved
    // between openings, so they start afresh each time the tab is built.
    EDateDecompte = new QDateEdit(QDate::currentDate(), tab);
    EDateDecompte->setObjectName(QStringLiteral("EDateDecompte"));
    EDateDecompte->setCalendarPopup(true);
    EDateDecompte->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    form->addRow(QStringLiteral("Date du décompte"), EDateDecompte);
    MMessage = new QPlainTextEdit(tab);
    MMessage->setObjectName(QStringLiteral("MMessage"));
    MMessage->setMaximumHeight(70);
    form->addRow(twoLines(QStringLiteral("Message imprimé "), QStringLiteral("en fin de décompte"), tab), MMessage);
    mMessageEn = new QPlainTextEdit(tab);
    mMessageEn->setObjectName(QStringLiteral("mMessageEn"));
    mMessageEn->setMaximumHeight(70);
    form->addRow(twoLines(QStringLiteral("Message imprimé "), QStringLiteral("en fin de décompte (anglais)"), tab),
                 mMessageEn);
    ckSousTotalPays = new QCheckBox(QStringLiteral("Voir le sous-total par pays"), tab);
    ckSousTotalPays->setObjectName(QStringLiteral("ckSousTotalPays"));
    ckGroupByFilm = new QCheckBox(QStringLiteral("Regrouper par film"), tab);
    ckGroupByFilm->setObjectName(QStringLiteral("ckGroupByFilm"));
    ckSummaryByFamily = new QCheckBox(QStringLiteral("Synthèse par famille de droits"), tab);
    ckSummaryByFamily->setObjectName(QStringLiteral("ckSummaryByFamily"));
    ckShowLastStatementSection = new QCheckBox(QStringLiteral("Show last statement section"), tab);
    ckShowLastStatementSection->setObjectName(QStringLiteral("ckShowLastStatementSection"));
    // On by default. restoreProductionOptions overrides this only when a value was stored under
    // the same name.
    ckShowLastStatementSection->setChecked(true);
    for (QCheckBox* c : {ckSousTotalPays, ckGroupByFilm, ckSummaryByFamily, ckShowLastStatementSection})
        form->addRow(QString(), c);
    // The messages follow the chosen period.
    if (qPeriodes.isActive() && !qPeriodes.isEmpty()) {
        // The column is looked up before it is read, so a period query without it leaves the box
        // empty instead of reading a field that is not there.
        MMessage->setPlainText(qPeriodes.fieldIndex(u"messagedecompte") >= 0 ? qPeriodes.text(u"messagedecompte")
                                                                             : QString());
        mMessageEn->setPlainText(
            qPeriodes.fieldIndex(u"messagedecompte_en") >= 0 ? qPeriodes.text(u"messagedecompte_en") : QString());
    }
    return tab;
}

// Creates the destination field and the format boxes read by CurrentPrintOptions and
// CurrentExportOptions. Like the print tab, it has to exist before options are restored or a run
// starts.
QWidget* TFDecomptesV10::buildExportOptionsTab()
{
    auto* tab = new QWidget(this);
    auto* v = new QVBoxLayout(tab);
    auto* dir = new QHBoxLayout;
    auto* dirLabel = new QLabel(QStringLiteral("Dossier de destination"), tab);
    dirLabel->setObjectName(QStringLiteral("lblEDirRoyal"));
    dir->addWidget(dirLabel);
    EDirRoyal = new QLineEdit(tab);
    EDirRoyal->setObjectName(QStringLiteral("EDirRoyal"));
    bBrowseDirRoyal = new QToolButton(tab);
    bBrowseDirRoyal->setObjectName(QStringLiteral("bBrowseDirRoyal"));
    bBrowseDirRoyal->setText(QStringLiteral("..."));
    dir->addWidget(EDirRoyal, 1);
    dir->addWidget(bBrowseDirRoyal);
    v->addLayout(dir);
    // When askExportDir is set it takes the place of the system directory dialog, which lets a
    // caller answer without any window. Both receive the current text as the starting directory.
    connect(bBrowseDirRoyal, &QToolButton::clicked, this, [this] {
        const QString chosen =
            askExportDir
                ? askExportDir(EDirRoyal->text())
                : QFileDialog::getExistingDirectory(this, QStringLiteral("Dossier de destination"), EDirRoyal->text());
        // An empty answer means the choice was cancelled, so the directory already typed is kept.
        // The text is shown with native separators, and CurrentPrintOptions turns them back.
        if (!chosen.isEmpty())
            EDirRoyal->setText(QDir::toNativeSeparators(chosen));
    });
    ckPDF = new QCheckBox(QStringLiteral("Exporter les décomptes au format PDF"), tab);
    ckPDF->setObjectName(QStringLiteral("ckPDF"));
    ckPrint = new QCheckBox(QStringLiteral("Imprimer les décomptes"), tab);
    ckPrint->setObjectName(QStringLiteral("ckPrint"));
    ckExportMaestro =
        new QCheckBox(QStringLiteral("Exporter les décomptes au format Counterpoint (Royalty statement - .ROY)"), tab);
    ckExportMaestro->setObjectName(QStringLiteral("ckExportMaestro"));
    rbMusicMaestro = new QRadioButton(QStringLiteral("MusicMaestro / iMaestro (standard)"), tab);
    rbMusicMaestro->setObjectName(QStringLiteral("rbMusicMaestro"));
    rbMaestro400 = new QRadioButton(QStringLiteral("Maestro 400 (ancien format)"), tab);
    rbMaestro400->setObjectName(QStringLiteral("rbMaestro400"));
    // The two radio buttons share the tab as parent, so Qt makes them exclusive: checking one
    // unchecks the other. The standard format is the starting choice.
    rbMusicMaestro->setChecked(true);
    ckExportExcel = new QCheckBox(QStringLiteral("Exporter les décomptes au format XLS (Excel)"), tab);
    ckExportExcel->setObjectName(QStringLiteral("ckExportExcel"));
    ckExportExcelCounterpoint =
        new QCheckBox(QStringLiteral("Exporter les décomptes au format Excel spécial Counterpoint"), tab);
    ckExportExcelCounterpoint->setObjectName(QStringLiteral("ckExportExcelCounterpoint"));
    ckExportCSV = new QCheckBox(QStringLiteral("Exporter les décomptes au format CSV"), tab);
    ckExportCSV->setObjectName(QStringLiteral("ckExportCSV"));
    ckExportZePub = new QCheckBox(QStringLiteral("Exporter les décomptes au format ZePublisher"), tab);
    ckExportZePub->setObjectName(QStringLiteral("ckExportZePub"));
    v->addWidget(ckPDF);
    v->addWidget(ckPrint);
    v->addWidget(ckExportMaestro);
    auto* formats = new QHBoxLayout;
    // The indent shows that the two formats depend on the Counterpoint box above them.
    formats->addSpacing(24);
    formats->addWidget(rbMusicMaestro);
    formats->addWidget(rbMaestro400);
    formats->addStretch(1);
    v->addLayout(formats);
    v->addWidget(ckExportExcel);
    v->addWidget(ckExportExcelCounterpoint);
    v->addWidget(ckExportCSV);
    v->addWidget(ckExportZePub);
    v->addStretch(1);
    // Disabling the radio buttons does not change which one is checked, so the chosen format
    // survives unticking and ticking the Counterpoint box again.
    auto formatsEnabled = [this] {
        rbMusicMaestro->setEnabled(ckExportMaestro->isChecked());
        rbMaestro400->setEnabled(ckExportMaestro->isChecked());
    };
    connect(ckExportMaestro, &QCheckBox::toggled, this, formatsEnabled);
    // The toggled signal fires only on a change, so the initial state has to be set by hand.
    // Without this call the radio buttons would start enabled under an unticked box.
    formatsEnabled();
    return tab;
}

// The grid vEstim and its menu pmEstim must already exist, since both are used here without a
// check. The three run buttons share bValiderClick and differ only in the RunKind they pass, while
// the preview and payment buttons act through their own handlers.
QWidget* TFDecomptesV10::buildProductionButtons()
{
    auto* bar = new QWidget(this);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    bPreview = new QPushButton(ui::ImageList::general().icon(ui::ImageList::Print), QStringLiteral("Aperçu"), bar);
    bPreview->setObjectName(QStringLiteral("bPreview"));
    bPreview->setToolTip(QStringLiteral("Aperçu du décompte de la ligne"));
    bPay = new QPushButton(QStringLiteral("Régler"), bar);
    bPay->setObjectName(QStringLiteral("bPay"));
    bPay->setToolTip(QStringLiteral("Enregistrer le règlement"));
    bPayAll = new QPushButton(QStringLiteral("Payer"), bar);
    bPayAll->setObjectName(QStringLiteral("bPayAll"));
    bPayAll->setToolTip(QStringLiteral("Payer tous les acteurs sélectionnés pour lesquels un paiement est possible"));
    bExporter = new QPushButton(QStringLiteral("Exporter"), bar);
    bExporter->setObjectName(QStringLiteral("bExporter"));
    bExporter->setToolTip(QStringLiteral("Exporter les décomptes des acteurs sélectionnés"));
    bCloturer = new QPushButton(QStringLiteral("Clôturer"), bar);
    bCloturer->setObjectName(QStringLiteral("bCloturer"));
    bValider = new QPushButton(QStringLiteral("Exporter + Clôturer"), bar);
    bValider->setObjectName(QStringLiteral("bValider"));
    bValider->setToolTip(QStringLiteral("Exporter, imprimer et clôturer"));
    h->addWidget(bPreview);
    h->addWidget(bPay);
    h->addWidget(bPayAll);
    h->addStretch(1);
    h->addWidget(bExporter);
    h->addWidget(bCloturer);
    h->addWidget(bValider);
    connect(bPreview, &QPushButton::clicked, this, [this] { VAdBPreviewPropertiesButtonClick(); });
    connect(bPay, &QPushButton::clicked, this, [this] { VEstimBoutonPayerPropertiesButtonClick(); });
    connect(bPayAll, &QPushButton::clicked, this, [this] { bPayAllClick(); });
    connect(bExporter, &QPushButton::clicked, this, [this] { bValiderClick(RunKind::Export); });
    connect(bCloturer, &QPushButton::clicked, this, [this] { bValiderClick(RunKind::Close); });
    connect(bValider, &QPushButton::clicked, this, [this] { bValiderClick(RunKind::ExportAndClose); });
    // Whether a row can be previewed or paid depends on the focused row and on its data, so the
    // buttons are refreshed when the current row moves, when a row's values change and when the
    // rows are reloaded.
    connect(&EstimRows, &db::DataSet::currentRowChanged, this, [this] { updateProductionButtons(); });
    connect(&EstimRows, &db::DataSet::rowUpdated, this, [this] { updateProductionButtons(); });
    connect(&EstimRows, &db::DataSet::rowsReset, this, [this] { updateProductionButtons(); });
    // The grid can move its focus separately from the data set, so its selection is followed as
    // well. A Qt view has no selection model until it has a model, hence the test.
    if (QItemSelectionModel* selection = vEstim->view()->selectionModel())
        connect(selection, &QItemSelectionModel::currentChanged, this, [this] { updateProductionButtons(); });
    // The actions of the focused row in its menu too.
    pmEstim->addSeparator();
    // The menu entries are not enabled or disabled by updateProductionButtons. That is why the
    // handlers test the focused row again themselves instead of relying on the button state.
    pmEstim->addAction(QStringLiteral("Aperçu du décompte"), this, [this] { VAdBPreviewPropertiesButtonClick(); })
        ->setObjectName(QStringLiteral("aPreviewStatement"));
    pmEstim
        ->addAction(QStringLiteral("Enregistrer le règlement"), this,
                    [this] { VEstimBoutonPayerPropertiesButtonClick(); })
        ->setObjectName(QStringLiteral("aRegisterPayment"));
    updateProductionButtons();
    return bar;
}

// Sets only the two buttons that act on the focused row; the payment of all rows and the run
// buttons do their own checks when clicked.
void TFDecomptesV10::updateProductionButtons()
{
    // With no grid or no focused row the index is -1, which makes hasRow false and disables both
    // buttons.
    const int row = vEstim ? vEstim->currentSourceRow() : -1;
    // The upper bound matters as much as the lower one: after a reload the grid may briefly hold
    // an index beyond the new row count, and valueAt below must not be called with it.
    const bool hasRow = row >= 0 && EstimRows.isActive() && row < EstimRows.rowCount();
    bPreview->setEnabled(hasRow);
    // The pay button belongs to the rows paid now.
    bPay->setEnabled(hasRow && EstimRows.fieldIndex(u"WePay") >= 0
                     && EstimRows.valueAt(row, EstimRows.fieldNo(u"WePay")).toBool());
}

// Takes a snapshot of the widgets, so a run keeps the options it started with even if the user
// edits the fields while events are being processed.
PrintOptions TFDecomptesV10::CurrentPrintOptions() const
{
    PrintOptions o;
    o.DateDecompte = EDateDecompte->date();
    o.message = MMessage->toPlainText();
    o.messageEn = mMessageEn->toPlainText();
    o.SubtotalByCountry = ckSousTotalPays->isChecked();
    o.GroupByFilm = ckGroupByFilm->isChecked();
    o.SummaryByFamily = ckSummaryByFamily->isChecked();
    o.ShowLastStatementSection = ckShowLastStatementSection->isChecked();
    o.maestro400 = rbMaestro400->isChecked();
    // Spaces around the path are dropped and separators become forward slashes: on Windows, "
    // D:\Sortie " gives "D:/Sortie". A field holding only spaces gives an empty path, which
    // bValiderClick refuses when it has to produce.
    o.exportDir = QDir::fromNativeSeparators(EDirRoyal->text().trimmed());
    return o;
}

// Companion snapshot for the output formats. bValiderClick turns it into the action letters of the
// run.
ExportOptions TFDecomptesV10::CurrentExportOptions() const
{
    ExportOptions o;
    o.pdf = ckPDF->isChecked();
    o.print = ckPrint->isChecked();
    o.maestro = ckExportMaestro->isChecked();
    // Read even when the Counterpoint box is unticked, so maestro400 can be true while maestro is
    // false. It means something only together with maestro.
    o.maestro400 = rbMaestro400->isChecked();
    o.excel = ckExportExcel->isChecked();
    o.excelCounterpoint = ckExportExcelCounterpoint->isChecked();
    o.csv = ckExportCSV->isChecked();
    o.zepub = ckExportZePub->isChecked();
    return o;
}

namespace {

// The hooks hold a reference to the window, so they must not outlive it. The callers here use them
// only for the length of one preview or one run, and bValiderClick adds the journal hook itself.
ProductionHooks hooksOf(TFDecomptesV10& w)
{
    ProductionHooks h;
    // A previewStatement set on the window takes over completely, and no preview window is opened.
    h.preview = [&w](const report::PreparedReport& prepared) {
        if (w.previewStatement) {
            w.previewStatement(prepared);
            return;
        }
        // The preview has no parent, so it is an independent window that frees itself when closed.
        // Without the delete-on-close attribute nothing would release it.
        auto* preview = new report::ReportPreview(prepared);
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->setZoom(1.0);
        preview->show();
    };
    h.print = [&w](const report::PreparedReport& prepared) {
        if (w.printStatement) {
            w.printStatement(prepared);
            return;
        }
        // A default-constructed QPrinter stands for the system's default printer. No dialog is
        // shown, so a run over many statements does not stop to ask for each one.
        QPrinter printer;
        report::renderTo(prepared, printer);
    };
    return h;
}

// The payment's details through the dialog: the date within the period the
// day after the period's end, the amount given (or none to give).
std::optional<PaymentDetails> askPaymentDialog(TFDecomptesV10& w, double& amount, bool amountEditable)
{
    // The amount goes in as the proposal and comes out as entered. On cancel it is left untouched
    // and no details are returned, which callers take as a request to stop.
    TFAskReglement dialog(&w);
    dialog.setDateInPeriod(ProposedDateInPeriod(w.PeriodMax()));
    dialog.EMontant->setValue(amount);
    dialog.liMontant->setEnabled(amountEditable);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    amount = dialog.EMontant->value();
    return PaymentDetails{dialog.date(), dialog.dateInPeriod(), dialog.ELibelle->text().trimmed()};
}

} // namespace

void TFDecomptesV10::VAdBPreviewPropertiesButtonClick()
{
    // Ignored without a focused row, and also while a run is going on: the run processes events,
    // so this click can arrive in the middle of it, and both use the same DMDecomptes.
    const int row = vEstim->currentSourceRow();
    if (row < 0 || Validating != 0)
        return;
    ShowFailures([&] {
        WaitCursor wait;
        // The data module is created on first use and then kept, shared between the preview and
        // the runs.
        if (!DMDecomptes)
            DMDecomptes = std::make_unique<TDMDecomptes>(DM->PgConnection1);
        const PrintOptions options = CurrentPrintOptions();
        // The actions are fixed to "A" here, so the formats ticked on the export tab play no part.
        // The print options do apply, as they are read afresh for each preview.
        ProduceStatement(*DMDecomptes, RequestFromEstimateRow(EstimRows, row, options),
                         StatementPeriod::fromRow(qPeriodes), QStringLiteral("A"), options, hooksOf(*this), false);
    });
}

// Validating guards the whole run: 0 is idle, 1 is running, and 2, tested by the callback below,
// asks for a stop. Since the run processes events, a second click can arrive before the first has
// returned, and the test at the top turns it away.
void TFDecomptesV10::bValiderClick(RunKind kind)
{
    if (Validating != 0 || !EstimRows.isActive())
        return;
    // Export gives produce without close, Close gives close without produce, and ExportAndClose
    // gives both.
    const bool produce = kind != RunKind::Close, close = kind != RunKind::Export;
    const PrintOptions options = CurrentPrintOptions();
    const QString caption = kind == RunKind::Close    ? bCloturer->text()
                            : kind == RunKind::Export ? bExporter->text()
                                                      : bValider->text();
    // The refusals come before anything on screen changes, so a rejected click leaves the tabs and
    // the idle layout as they were.
    if (TickedCount(EstimRows) == 0) {
        ShowMessage(Msg_NothingTicked.text(), MessageKind::Information, QString(caption).remove(u'&'));
        return;
    }
    // A run that only closes statements needs no directory. The empty path is tested on its own
    // because QDir takes it to be the current directory, which would normally pass the existence
    // test.
    if (produce && (options.exportDir.isEmpty() || !QDir(options.exportDir).exists())) {
        ShowMessage(QString(Err_ExportDirDoesNotExist).replace(QStringLiteral("%s"), EDirRoyal->text()),
                    MessageKind::Error);
        return;
    }
    Tabs->setCurrentWidget(tabJournal);
    StartTime = QDateTime::currentDateTime();
    if (!DMDecomptes)
        DMDecomptes = std::make_unique<TDMDecomptes>(DM->PgConnection1);
    // The idle layout gives way to the interrupt button, the status and the bar.
    m_calculating->show();
    m_notCalculating->hide();
    lCalculationStatus->clear();
    // A Qt progress bar with the range 0 to 0 shows an endless busy animation, so the maximum is
    // kept at 1 or more. With 12 ticked rows the range is 0 to 12.
    pbcalcul->setRange(0, std::max(1, TickedCount(EstimRows)));
    pbcalcul->setValue(0);
    pbcalcul->setFormat(QString());
    // Must be set before the first processEvents below, or a click handled there would start a
    // second run inside this one.
    Validating = 1;
    ProductionHooks hooks = hooksOf(*this);
    // Events are processed after each journal line so that the text appears at once and a click on
    // the interrupt button is handled while the run holds the main thread.
    hooks.journal = [this](const QString& line) {
        AddJournalLine(line);
        QCoreApplication::processEvents();
    };
    const QString letters = ActionLetters(CurrentExportOptions());
    const RunResult result = RunStatements(
        DM->PgConnection1, *DMDecomptes, EstimRows, produce, close, letters, options,
        StatementPeriod::fromRow(qPeriodes), hooks,
        [this] {
            // Events are handled before the flag is read, so a stop requested just now is seen at
            // this very call. Returning false tells the run to stop.
            QCoreApplication::processEvents();
            return Validating != 2;
        },
        [this](const QString& name) {
            // Each call shows the name and moves the bar one step: with three ticked rows, the
            // third call brings it to 3 of 3.
            lCalculationStatus->setText(name);
            QCoreApplication::processEvents();
            pbcalcul->setValue(pbcalcul->value() + 1);
        });
    // The flag is released before the messages and the reload, so the window accepts commands
    // again from here on.
    Validating = 0;
    m_calculating->hide();
    m_notCalculating->show();
    lCalculationStatus->clear();
    // The bar goes back to the calculation's number of steps, having been set to the number of
    // ticked rows for this run.
    pbcalcul->setRange(0, statements::kCalculationSteps);
    if (result.outdated)
        ShowMessage(result.error, MessageKind::Warning);
    // Without an error, even after an interruption, the estimate is reloaded and brought to the
    // front. After an error the journal stays in view, since the failure message sends the user
    // there.
    if (result.error.isEmpty()) {
        OpenEstimate();
        Tabs->setCurrentWidget(tabEstimation);
    }
    // the run ends with its count
    const QString n = QString::number(result.handled);
    const QString title = QString(caption).remove(u'&');
    // An error is tested first because it outweighs an interruption: its message says that nothing
    // was recorded. Interrupted after 5 of 12 statements, the run reports 5. Only a complete run
    // ends in a notification instead of a message.
    if (!result.error.isEmpty())
        ShowMessage(Msg_StatementsFailed.text(), MessageKind::Error, title);
    else if (result.interrupted)
        ShowMessage(Msg_StatementsInterrupted.format({n}), MessageKind::Warning, title);
    else
        Prompter::current().notify(title, (produce && close ? Msg_StatementsExportedAndClosed
                                           : close          ? Msg_StatementsClosed
                                                            : Msg_StatementsExported)
                                              .format({n}));
    // When m_closeAfterRun is set, the window closes only now, with the run over and its result
    // shown. Keep this last, so that nothing uses the window after it has closed.
    if (m_closeAfterRun)
        QWidget::close();
}

// Reached from both the button and the row menu. The menu entry stays enabled for every row, so
// WePay is tested here as well.
void TFDecomptesV10::VEstimBoutonPayerPropertiesButtonClick()
{
    const int row = vEstim->currentSourceRow();
    if (row < 0 || !EstimRows.valueAt(row, EstimRows.fieldNo(u"WePay")).toBool())
        return;
    // The row's PayAmount is only a proposal: the dialog may change it, and the value it leaves
    // here is the one recorded.
    double amount = EstimRows.valueAt(row, EstimRows.fieldNo(u"PayAmount")).toDouble();
    const std::optional<PaymentDetails> details =
        askPayment ? askPayment(amount, true) : askPaymentDialog(*this, amount, true);
    if (!details)
        return;
    // The actor, the company and the currency come from the row that had the focus before the
    // dialog opened, as its index was taken at the start. A failure of the insertion is handled by
    // ShowFailures.
    ShowFailures([&] {
        InsertPayment(DM->PgConnection1, EstimRows.valueAt(row, EstimRows.fieldNo(u"idad")).toInt(),
                      EstimRows.valueAt(row, EstimRows.fieldNo(u"idsoc")).toInt(), *details, amount,
                      EstimRows.valueAt(row, EstimRows.fieldNo(u"devise")).toString());
    });
}

void TFDecomptesV10::bPayAllClick()
{
    if (!EstimRows.isActive())
        return;
    // One amount cannot serve all the actors, so the dialog opens with its amount disabled and the
    // value is not passed to PayAll. Only the dates and the label are shared by the payments.
    double unused = 0;
    const std::optional<PaymentDetails> details =
        askPayment ? askPayment(unused, false) : askPaymentDialog(*this, unused, false);
    if (!details)
        return;
    // The confirmation comes after the details, as the last chance to stop: cancelling either step
    // leaves the data untouched.
    if (Ask(Ask_PayAllSelectedActors, {Answer::Yes, Answer::Cancel}, MessageKind::Warning) != Answer::Yes)
        return;
    // Collects the source rows behind the lines the grid currently displays, in display order. If
    // the grid shows source rows 4, 1 and 7, the list is 4, 1, 7, and a row hidden by a filter is
    // not passed to PayAll.
    QList<int> shown;
    for (int i = 0; i < vEstim->rowCount(); ++i)
        shown << vEstim->sourceRowAt(i);
    WaitCursor wait;
    // The grid is not repainted while the payments are made. Both ways out of the try block must
    // turn updates on again, or the grid would stay frozen.
    vEstim->setUpdatesEnabled(false);
    try {
        PayAll(DM->PgConnection1, EstimRows, shown, *details);
    } catch (...) {
        // Updates come back before the message opens, so the grid can repaint behind it.
        // FailureMessage is called inside the handler, while the exception is still the current
        // one.
        vEstim->setUpdatesEnabled(true);
        ShowMessage(FailureMessage());
        return;
    }
    vEstim->setUpdatesEnabled(true);
}

// --- the options kept from one opening to the next ---------------------------------

namespace {

// The names are paired by position with the boxes arrays in restoreProductionOptions and
// saveProductionOptions: index 7 is rbMaestro400 in all three. Adding or moving an option in only
// one of them would store values under the wrong name. rbMusicMaestro is left out because it is
// the opposite of rbMaestro400.
const char* const kBoxes[] = {"ckSousTotalPays",
                              "ckGroupByFilm",
                              "ckSummaryByFamily",
                              "ckShowLastStatementSection",
                              "ckPDF",
                              "ckPrint",
                              "ckExportMaestro",
                              "rbMaestro400",
                              "ckExportExcel",
                              "ckExportExcelCounterpoint",
                              "ckExportCSV",
                              "ckExportZePub"};

} // namespace

// Needs both option tabs built. When the key cannot be opened, the defaults set by the builders
// stand.
void TFDecomptesV10::restoreProductionOptions()
{
    auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\Decomptes\\Options"));
    if (!s)
        return;
    QAbstractButton* boxes[] = {
        ckSousTotalPays, ckGroupByFilm, ckSummaryByFamily, ckShowLastStatementSection, ckPDF,       ckPrint,
        ckExportMaestro, rbMaestro400,  ckExportExcel,     ckExportExcelCounterpoint,  ckExportCSV, ckExportZePub};
    // A name that was never stored is skipped, so an option added later keeps its built-in
    // default. Ticking ckExportMaestro here also emits toggled, which enables its two format
    // buttons.
    for (size_t i = 0; i < std::size(kBoxes); ++i)
        if (const QString key = QLatin1String(kBoxes[i]); s->contains(key))
            boxes[i]->setChecked(s->value(key).toBool());
    // Only rbMaestro400 is stored, so the standard format is derived from it. This leaves exactly
    // one of the two checked.
    if (!rbMaestro400->isChecked())
        rbMusicMaestro->setChecked(true);
    if (s->contains(QStringLiteral("EDirRoyal")))
        EDirRoyal->setText(s->value(QStringLiteral("EDirRoyal")).toString());
}

// Writes the same names that restoreProductionOptions reads. All the boxes are written, unticked
// ones included, so a default that was switched off, such as ckShowLastStatementSection, stays off
// at the next opening.
void TFDecomptesV10::saveProductionOptions()
{
    auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\Decomptes\\Options"));
    if (!s)
        return;
    const QAbstractButton* boxes[] = {
        ckSousTotalPays, ckGroupByFilm, ckSummaryByFamily, ckShowLastStatementSection, ckPDF,       ckPrint,
        ckExportMaestro, rbMaestro400,  ckExportExcel,     ckExportExcelCounterpoint,  ckExportCSV, ckExportZePub};
    for (size_t i = 0; i < std::size(kBoxes); ++i)
        s->setValue(QLatin1String(kBoxes[i]), boxes[i]->isChecked());
    // The directory is stored as typed; trimming and separator conversion happen only when
    // CurrentPrintOptions reads the field.
    s->setValue(QStringLiteral("EDirRoyal"), EDirRoyal->text());
}

} // namespace vesk
