/*
 * Runs the modal dialog that previews a sheet or text file and hands its rows over through start,
 * row and stop callbacks. Settings live both in the widgets and in the model: toModel copies them
 * in before the model works, fromModel shows what the model changed, and showPreview rebuilds the
 * grid. The grid has one extra row for the field names and one extra column for the line numbers,
 * so model column c is grid column c + 1. DoImport stores the callbacks before it enters the
 * dialog loop, because the import button reads them from there. RegisterImporter ties the dialog
 * to the main window's bulk-import command.
 */
#include "zelBulkImporterWindow.h"

#include "platform/core/Failure.h"
#include "shell/FailureMessage.h"
#include "shell/Main.h"
#include "shell/Prompter.h"

#include "platform/i18n/ResourceString.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vesk {

namespace zelBulkImporterWindow {
// The window is modal: its texts are those of the language it opens in.
VESK_RESOURCESTRING(zelBulkImporterWindow, Cap_FileToImport, "Fichier à importer");
VESK_RESOURCESTRING(zelBulkImporterWindow, Cap_Delimiter, "Délimiteur");
} // namespace zelBulkImporterWindow

// The widgets are parented to the dialog or to something inside it, so Qt deletes them with it and
// the raw pointer members need no delete.
TFBulkImporter::TFBulkImporter(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Bulk importer"));
    setAcceptDrops(true);
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    EFilename = new QLineEdit(this);
    QAction* browse = EFilename->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    QAction* reload =
        EFilename->addAction(style()->standardIcon(QStyle::SP_BrowserReload), QLineEdit::TrailingPosition);
    form->addRow(zelBulkImporterWindow::Cap_FileToImport, EFilename);
    EType = new QComboBox(this);
    EType->addItems({QStringLiteral("XLS"), QStringLiteral("CSV"), QStringLiteral("FIX")});
    // Without this the box would show its first entry, XLS, while the model starts as CSV.
    EType->setCurrentText(model.EType);
    form->addRow(QStringLiteral("Type"), EType);
    cbUnQuote = new QCheckBox(QStringLiteral("UnQuote"), this);
    form->addRow(QString(), cbUnQuote);
    EDelim = new QLineEdit(this);
    // Three characters are just enough for the "$09" form of the tab.
    EDelim->setMaxLength(3);
    EDelim->setToolTip(QStringLiteral("Tab=$09"));
    form->addRow(zelBulkImporterWindow::Cap_Delimiter, EDelim);
    EHeaderH = new QSpinBox(this);
    // 0 is allowed because the model takes it as "no header line"; negative numbers cannot be
    // entered.
    EHeaderH->setRange(0, 1000000);
    EHeaderH->setValue(1);
    form->addRow(QStringLiteral("Header line number"), EHeaderH);
    EMaxLine = new QLineEdit(this);
    form->addRow(QStringLiteral("EMaxLine"), EMaxLine);
    EXlsTab = new QComboBox(this);
    // Being editable lets a sheet name be typed before any preview has filled the list, and lets
    // fromModel put back a text that matches no entry.
    EXlsTab->setEditable(true);
    form->addRow(QStringLiteral("XLS tab"), EXlsTab);
    v->addLayout(form);

    auto* original = new QGroupBox(QStringLiteral("Original"), this);
    auto* ov = new QVBoxLayout(original);
    tvOriginal = new QTableWidget(original);
    tvOriginal->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvOriginal->setContextMenuPolicy(Qt::CustomContextMenu);
    tvOriginal->verticalHeader()->hide();
    ov->addWidget(tvOriginal);
    v->addWidget(original, 1);

    auto* buttons = new QHBoxLayout;
    LStatus = new QLabel(this);
    buttons->addWidget(LStatus, 1);
    bMakeHeadersUnique = new QPushButton(QStringLiteral("Make headers unique"), this);
    bImport = new QPushButton(QStringLiteral("Import"), this);
    buttons->addWidget(bMakeHeadersUnique);
    buttons->addWidget(bImport);
    v->addLayout(buttons);
    resize(900, 600);

    connect(browse, &QAction::triggered, this, [this] {
        const QString f = QFileDialog::getOpenFileName(
            this, windowTitle(), EFilename->text(),
            QStringLiteral("xls/xlsx (*.xls *.xlsx);;txt/asc/csv (*.txt *.csv *.asc);;* (*)"));
        // Cancelling gives an empty name, which leaves the current file and preview as they are.
        if (!f.isEmpty()) {
            EFilename->setText(f);
            LoadPreview();
        }
    });
    connect(reload, &QAction::triggered, this, &TFBulkImporter::LoadPreview);
    connect(bImport, &QPushButton::clicked, this, &TFBulkImporter::bImportClick);
    connect(bMakeHeadersUnique, &QPushButton::clicked, this, &TFBulkImporter::bMakeHeadersUniqueClick);
    connect(tvOriginal, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Copy"), this, [this] {
            // A cell without a value has no item, so copying it leaves the clipboard alone.
            if (QTableWidgetItem* it = tvOriginal->currentItem())
                QApplication::clipboard()->setText(it->text());
        });
        menu.addAction(QStringLiteral("Copy definition"), this, [this] {
            // Grid column 3 is model column 2. The line number column, or no current cell at all,
            // gives a negative number and nothing is copied.
            const int c = tvOriginal->currentColumn() - 1;
            if (c >= 0)
                QApplication::clipboard()->setText(model.CopyDefinition(c));
        });
        menu.exec(tvOriginal->viewport()->mapToGlobal(at));
    });
}

void TFBulkImporter::toModel()
{
    model.EFilename = EFilename->text();
    model.EType = EType->currentText();
    model.cbUnQuote = cbUnQuote->isChecked();
    model.EDelim = EDelim->text();
    model.EHeaderH = EHeaderH->value();
    model.EMaxLine = EMaxLine->text();
    model.EXlsTab = EXlsTab->currentText();
}

// Shows the model's settings again after a step that may have changed them, such as the filled-in
// line limit or the list of sheets.
void TFBulkImporter::fromModel()
{
    EFilename->setText(model.EFilename);
    EType->setCurrentText(model.EType);
    EDelim->setText(model.EDelim);
    EMaxLine->setText(model.EMaxLine);
    // The chosen sheet is read before clear() empties the box, then set again once the new list is
    // in.
    const QString tab = EXlsTab->currentText();
    EXlsTab->clear();
    EXlsTab->addItems(model.XlsTabs);
    EXlsTab->setCurrentText(tab);
}

void TFBulkImporter::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    LStatus->clear();
    // Shown() works on the model's settings, so the widgets are copied in first and the result is
    // shown afterwards.
    toModel();
    model.Shown();
    fromModel();
}

void TFBulkImporter::LoadPreview()
{
    toModel();
    try {
        model.LoadPreview();
    } catch (const std::exception& e) {
        ShowMessage(FailureMessage(e));
    }
    // This also runs after a failed read, so the window shows whatever the model holds at that
    // point.
    fromModel();
    showPreview();
}

void TFBulkImporter::showPreview()
{
    const int columns = model.ColumnCount();
    tvOriginal->clear();
    tvOriginal->setColumnCount(columns + 1);
    tvOriginal->setRowCount(int(model.Rows.size()) + 1);
    QStringList captions{QString()};
    captions << model.Captions;
    tvOriginal->setHorizontalHeaderLabels(captions);
    for (int c = 0; c < columns; ++c)
        tvOriginal->setItem(0, c + 1, new QTableWidgetItem(model.Names.value(c)));
    for (int r = 0; r < int(model.Rows.size()); ++r) {
        tvOriginal->setItem(r + 1, 0, new QTableWidgetItem(QString::number(r + 1)));
        const auto& row = model.Rows[size_t(r)];
        // A row may hold fewer cells than there are names. A cell without a value gets no item,
        // which keeps it apart from an empty text.
        for (int c = 0; c < columns && c < int(row.size()); ++c)
            if (row[size_t(c)])
                tvOriginal->setItem(r + 1, c + 1, new QTableWidgetItem(*row[size_t(c)]));
    }
    tvOriginal->resizeColumnsToContents();
}

// Takes the names from the grid first, so that the model makes unique what the grid shows, then
// rebuilds the grid from the result.
void TFBulkImporter::bMakeHeadersUniqueClick()
{
    for (int c = 0; c < model.ColumnCount(); ++c)
        if (QTableWidgetItem* it = tvOriginal->item(0, c + 1))
            model.Names[c] = it->text();
    model.MakeHeadersUnique();
    showPreview();
}

void TFBulkImporter::bImportClick()
{
    // The names row may have been edited in the preview.
    for (int c = 0; c < model.ColumnCount(); ++c)
        if (QTableWidgetItem* it = tvOriginal->item(0, c + 1))
            model.Names[c] = it->text();
    QString message;
    try {
        // The label changes on each progress call, but pending events, repainting among them, are
        // handled only at multiples of 100, which keeps a long import from being slowed by every
        // row.
        message = model.Import(this, cbStart, cbPost, cbStop, [this](int i) {
            LStatus->setText(QString::number(i));
            if (i % 100 == 0)
                QCoreApplication::processEvents();
        });
    } catch (const std::exception& e) {
        // The start callback refused the import: nothing was handed over.
        ShowMessage(FailureMessage(e));
        return;
    }
    // A load that failed was reported by the caller; it is not "done".
    if (lastStopSucceeded && !lastStopSucceeded())
        return;
    ShowMessage(message);
}

// exec() blocks until the dialog closes, so whatever the callbacks refer to must live at least
// until this method returns.
void TFBulkImporter::DoImport(TBulkImporterStartCallback pcbStart, TBulkImporterPostCallback pcbPost,
                              TBulkImporterStopCallback pcbStop)
{
    cbStart = std::move(pcbStart);
    cbPost = std::move(pcbPost);
    cbStop = std::move(pcbStop);
    exec();
}

void TFBulkImporter::dragEnterEvent(QDragEnterEvent* e)
{
    // Without accepting the drag here, Qt would not deliver the drop to dropEvent.
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TFBulkImporter::dropEvent(QDropEvent* e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
    if (urls.isEmpty())
        return;
    // Only the first of several dropped files is taken, its path cut to 255 characters; a URL that
    // is not a local file gives an empty path. The preview is not read here.
    EFilename->setText(urls.first().toLocalFile().left(255));
    toModel();
    model.Shown();
    fromModel();
}

void RegisterImporter()
{
    RegisterCommand(MainCommands::BulkImport, [](QWidget* owner, const QVariantList&) {
        // The rows go to the main window's bulk-import callbacks.
        auto* main = qobject_cast<TFMain*>(owner);
        // The cast gives null for a missing owner or one of another class, and the command then
        // does nothing.
        if (!main)
            return;
        TFBulkImporter w(main);
        // Written by the stop callback and read by lastStopSucceeded after the import. Both hold
        // it by reference, which works because DoImport returns only once the dialog is closed.
        bool stored = true;
        w.lastStopSucceeded = [&stored] { return stored; };
        w.DoImport(
            [main](void*, const QString& file, const QString& tab) {
                // The exception leaves through the model's Import and is shown by bImportClick.
                if (!main->BulkImportStart(file, tab))
                    throw Failure(QStringLiteral("L'import n'a pas pu commencer."));
            },
            [main](void*, int row, const QString& json) { main->BulkImportPost(row, json); },
            [main, &stored](void*, bool success) { stored = main->BulkImportStop(success); });
    });
}

} // namespace vesk
