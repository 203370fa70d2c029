/*
 * Three windows that take Excel files and hand them to the import routines: category codes,
 * iNumerica data, and Tessaro orders and links. A button's handler reads the file name, runs the
 * routine inside ShowFailures(), whose result tells whether it got to the end, and shows the
 * report. The work runs in the window's own thread, so the progress callbacks call processEvents()
 * to keep the display going.
 */
#include "ReferenceImportWindows.h"

#include "royalty_import/ReferenceImports.h"
#include "shell/DataModule.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"
#include "shell/WaitCursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace vesk {

using namespace royalty;

namespace {

// Added to RegistryPrefix by both the constructor and closeEvent() of the Tessaro window; they
// must use the same key for the saved values to come back.
const QString TessaroKey = QStringLiteral("\\ImportsTessaro");

// Opens the workbook and refuses one without sheets, so that callers can take sheet(0) without a
// check of their own.
std::unique_ptr<spreadsheet::WorkbookReader> openWorkbook(const QString& file)
{
    auto book = spreadsheet::WorkbookReader::open(file);
    if (book->sheetCount() == 0)
        throw spreadsheet::SpreadsheetError(QStringLiteral("%1 : aucune feuille").arg(file));
    return book;
}

// A label the window's language follows under its name.
QLabel* namedLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

// The button only fills the field; the name is read from there when an import starts, whether
// typed or chosen.
FileBox::FileBox(const QString& filter, const QString& title, QWidget* parent)
    : QWidget(parent), m_filter(filter), m_title(title)
{
    edit = new QLineEdit(this);
    browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("bBrowse"));
    browse->setToolTip(QStringLiteral("Choisir le fichier à importer"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(edit, 1);
    l->addWidget(browse);
    connect(browse, &QPushButton::clicked, this, [this] {
        // the folder of the name already typed, else the start folder
        const QFileInfo typed(fileName());
        // C:\in\list.xls opens the dialog in C:\in if that folder exists, even when the file does
        // not. Without DM the folder is empty.
        const QString folder = !fileName().isEmpty() && typed.absoluteDir().exists()
                                   ? typed.absolutePath()
                                   : (DM ? DM->CurrentFolder : QString());
        const QString f = QFileDialog::getOpenFileName(this, m_title, folder, m_filter);
        // A cancelled dialog returns an empty string; the name already there stays.
        if (!f.isEmpty())
            edit->setText(QDir::toNativeSeparators(f));
    });
}

// Trimmed, so a field of blanks counts as empty in the handlers' tests.
QString FileBox::fileName() const
{
    return edit->text().trimmed();
}

TFImportCodesRubriques::TFImportCodesRubriques(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FImportCodesRubriques"));
    setWindowTitle(QStringLiteral("Import des codes rubriques SACEM"));
    // Closing destroys the window, so it must be created with new, as the registered factories do.
    setAttribute(Qt::WA_DeleteOnClose);
    eFile = new FileBox(QStringLiteral("Fichiers Excel (*.xls *.xlsx);;Tous les fichiers (*)"),
                        QStringLiteral("Fichier Excel reçu de la SACEM"), this);
    bImport = new QPushButton(QStringLiteral("Importer"), this);
    bImport->setObjectName(QStringLiteral("bImport"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(namedLabel("lFile", QStringLiteral("Fichier Excel reçu de la SACEM"), this));
    l->addWidget(eFile);
    l->addWidget(bImport, 0, Qt::AlignRight);
    connect(bImport, &QPushButton::clicked, this, [this] { Import(); });
    resize(480, sizeHint().height());
}

// Does nothing without an existing file. The window closes only after a success; otherwise it
// stays open with the name still in the field.
void TFImportCodesRubriques::Import()
{
    const QString file = eFile->fileName();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    // one transaction: a failure keeps nothing and says so, it is never
    // reported as a finished import
    bool ok = false;
    {
        // Scoped to the import, so that the wait cursor is gone when the final message appears.
        WaitCursor wait;
        ok = ShowFailures([&] {
            auto book = openWorkbook(file);
            ImportCategoryCodes(DM->PgConnection1, book->sheet(0));
        });
    }
    if (!ok)
        return;
    ShowMessage(Msg_ImportDone);
    // Comes last, since closing also has the window deleted.
    close();
}

TFINumericaImport::TFINumericaImport(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FINumericaImport"));
    setWindowTitle(QStringLiteral("Import des données iNumerica"));
    setAttribute(Qt::WA_DeleteOnClose);
    eFile = new FileBox(QStringLiteral("Fichiers Excel (*.xls *.xlsx);;Tous les fichiers (*)"),
                        QStringLiteral("Fichier à importer"), this);
    bImport = new QPushButton(QStringLiteral("Importer"), this);
    bImport->setObjectName(QStringLiteral("bImport"));
    mLog = new QPlainTextEdit(this);
    mLog->setReadOnly(true);
    pbProgress = new QProgressBar(this);
    auto* form = new QFormLayout;
    form->addRow(namedLabel("lFile", QStringLiteral("Fichier à importer"), this), eFile);
    auto* l = new QVBoxLayout(this);
    l->addLayout(form);
    l->addWidget(bImport, 0, Qt::AlignRight);
    l->addWidget(mLog, 1);
    l->addWidget(pbProgress);
    connect(bImport, &QPushButton::clicked, this, [this] { Import(); });
    resize(560, 420);
}

// The window stays open afterwards, with the report in the log; lines of a second run are added
// below those of the first.
void TFINumericaImport::Import()
{
    const QString file = eFile->fileName();
    if (file.isEmpty()) {
        ShowMessage(QStringLiteral("Vous devez indiquer un nom de fichier"), MessageKind::Warning);
        return;
    }
    std::unique_ptr<spreadsheet::WorkbookReader> book;
    // Opened outside ShowFailures() to give a reading error its own prefix and to leave before the
    // check starts.
    try {
        book = openWorkbook(file);
    } catch (...) {
        ShowMessage(QStringLiteral("Erreur de lecture : ") + FailureText(), MessageKind::Error);
        return;
    }
    ShowFailures([&] {
        const INumericaReport r =
            CheckINumerica(DM->PgConnection1, book->sheet(0), file, [this](int position, int maximum) {
                // The maximum goes first: QProgressBar ignores a value outside its range, so
                // position 150 of 200 would be lost while the maximum is still the default 100.
                pbProgress->setMaximum(maximum);
                pbProgress->setValue(position);
                QApplication::processEvents();
            });
        // For a missing column the first report line is shown as the message and nothing goes to
        // the log; the return leaves the lambda only.
        if (!r.missingColumn.isEmpty()) {
            ShowMessage(r.lines.value(0), MessageKind::Error);
            return;
        }
        for (const QString& line : r.lines)
            mLog->appendPlainText(line);
    });
}

TFImportOrdresTessaro::TFImportOrdresTessaro(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FImportOrdresTessaro"));
    setWindowTitle(QStringLiteral("Imports Tessaro"));
    setAttribute(Qt::WA_DeleteOnClose);
    const QString excel = QStringLiteral("Fichiers Excel (*.xls *.xlsx);;Tous les fichiers (*)");
    auto* orders = new QGroupBox(QStringLiteral("Import des n° d'ordres"), this);
    orders->setObjectName(QStringLiteral("gbOrders"));
    eOrders = new FileBox(excel, QStringLiteral("Fichier à importer"), orders);
    bImportOrders = new QPushButton(QStringLiteral("Import"), orders);
    bImportOrders->setObjectName(QStringLiteral("bImportOrders"));
    lStatus = new QLabel(orders);
    auto* ol = new QFormLayout(orders);
    ol->addRow(namedLabel("lOrdersFile", QStringLiteral("Fichier à importer"), orders), eOrders);
    ol->addRow(bImportOrders, lStatus);
    auto* links = new QGroupBox(QStringLiteral("Import des liens COCV -> Codes SAP"), this);
    links->setObjectName(QStringLiteral("gbLinks"));
    eLinks = new FileBox(excel, QStringLiteral("Fichier à importer"), links);
    bImportLinks = new QPushButton(QStringLiteral("Importer"), links);
    bImportLinks->setObjectName(QStringLiteral("bImportLinks"));
    auto* ll = new QFormLayout(links);
    ll->addRow(namedLabel("lLinksFile", QStringLiteral("Fichier à importer"), links), eLinks);
    ll->addRow(bImportLinks);
    mMessages = new QPlainTextEdit(this);
    mMessages->setReadOnly(true);
    mMessages->setPlaceholderText(QStringLiteral(" Messages"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(orders);
    l->addWidget(links);
    l->addWidget(mMessages, 1);
    connect(bImportOrders, &QPushButton::clicked, this, [this] { ImportOrders(); });
    connect(bImportLinks, &QPushButton::clicked, this, [this] { ImportLinks(); });
    resize(600, 480);
    // Runs after resize(600, 480), so a saved size wins and the default stays when none is valid.
    // The file names are put back as they were at the last saved close.
    if (auto key = OpenRegistryKey(RegistryPrefix + TessaroKey)) {
        const QSize s = key->value(QStringLiteral("Size")).toSize();
        if (s.isValid())
            resize(s);
        eOrders->edit->setText(key->value(QStringLiteral("OrdersFile")).toString());
        eLinks->edit->setText(key->value(QStringLiteral("LinksFile")).toString());
    }
}

// Saves the size and both names for the next opening. A missing prefix or key only skips the
// saving; the event still goes to QWidget.
void TFImportOrdresTessaro::closeEvent(QCloseEvent* event)
{
    if (!RegistryPrefix.isEmpty())
        if (auto key = OpenRegistryKey(RegistryPrefix + TessaroKey)) {
            key->setValue(QStringLiteral("Size"), size());
            key->setValue(QStringLiteral("OrdersFile"), eOrders->fileName());
            key->setValue(QStringLiteral("LinksFile"), eLinks->fileName());
        }
    QWidget::closeEvent(event);
}

void TFImportOrdresTessaro::ImportOrders()
{
    const QString file = eOrders->fileName();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    const QString filterFile = QDir(DM->ProgramFolder).filePath(QStringLiteral("Filters/ordrestessaro.specialfilter"));
    OrdersReport r;
    const bool ran = ShowFailures([&] {
        WaitCursor wait;
        // The qualifier is needed: inside the class, plain ImportOrders finds the member function,
        // which takes no argument.
        r = royalty::ImportOrders(
            DM->PgConnection1, filterFile, file,
            [this](const QString& s) {
                lStatus->setText(s);
                QApplication::processEvents();
            },
            [this](const QString& line) { mMessages->appendPlainText(line); });
    });
    if (!ran)
        return;
    // One box at most: the failure text goes first, and the status gives its message only when
    // there is none.
    if (!r.failure.isEmpty())
        ShowMessage(r.failure, MessageKind::Error);
    else if (r.status != prsOk)
        ShowMessage(OrdersResultMessage(r.status), MessageKind::Error);
    // Tested apart from the errors: whatever the reason, an import that was not committed replaces
    // the last progress text.
    if (!r.committed)
        lStatus->setText(QStringLiteral("Import annulé : rien n'a été enregistré"));
}

void TFImportOrdresTessaro::ImportLinks()
{
    const QString file = eLinks->fileName();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    ShowFailures([&] {
        WaitCursor wait;
        auto book = openWorkbook(file);
        const CodeLinksReport r = LinkCodes(DM->PgConnection1, book->sheet(0));
        // A bad layout ends the lambda with the box alone; otherwise the lines come first and then
        // the totals, such as 3 lien(s) créé(s), 2 déjà présent(s).
        if (r.badLayout) {
            ShowMessage(Msg_BadCodeLinksLayout, MessageKind::Error);
            return;
        }
        for (const QString& line : r.lines)
            mMessages->appendPlainText(line);
        mMessages->appendPlainText(
            QStringLiteral("%1 lien(s) créé(s), %2 déjà présent(s)").arg(r.added).arg(r.present));
    });
}

// Must run before one of these windows is asked for by its class name. Each call of a factory
// makes a new window without parent, which frees itself when closed.
void RegisterReferenceImports()
{
    RegisterFormClass(QStringLiteral("TFImportCodesRubriques"), [] { return new TFImportCodesRubriques; });
    RegisterFormClass(QStringLiteral("TFINumericaImport"), [] { return new TFINumericaImport; });
    RegisterFormClass(QStringLiteral("TFImportOrdresTessaro"), [] { return new TFImportOrdresTessaro; });
}

} // namespace vesk
