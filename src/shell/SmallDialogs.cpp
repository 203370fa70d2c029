/*
 * Builds small modal windows and drives the choice of the record to keep in a duplicate merge. The
 * constructors lay out the widgets and tie the buttons to accept or reject; the opener fills in
 * the label, runs the dialog and then reads its public widgets. MergeDuplicates does this for
 * TFMerge: it checks the id list, opens the candidates query, shows its rows and hands the focused
 * row's id to MergeRecords. AskText builds no window here but passes the question to the current
 * Prompter.
 */
#include "SmallDialogs.h"

#include "FailureMessage.h"
#include "Prompter.h"

#include "platform/grid/DataGrid.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

QString AskText(const QString& caption, const QString& prompt, const QString& defaultText)
{
    return Prompter::current().askText(caption, prompt, defaultText, false).value_or(QString());
}

namespace {
// Returns the label without text: the dialogs keep it in l1, and the opener must set the question
// there before showing the window.
QLabel* prompt(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setAutoFillBackground(true);
    l->setBackgroundRole(QPalette::AlternateBase);
    l->setMargin(6);
    return l;
}
} // namespace

TFAskDate::TFAskDate(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Date input"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(l1 = prompt(this));
    // Starts at today, so confirming without a change gives the current date.
    EDate = new QDateEdit(QDate::currentDate(), this);
    EDate->setCalendarPopup(true);
    v->addWidget(EDate, 0, Qt::AlignHCenter);
    bValidate = new QPushButton(QStringLiteral("Validate"), this);
    bValidate->setDefault(true);
    // Only this button accepts; leaving with Escape or the window's close box rejects, so the
    // opener must test the result before using the date.
    connect(bValidate, &QPushButton::clicked, this, &QDialog::accept);
    v->addWidget(bValidate, 0, Qt::AlignRight);
}

TFAskCounterValue::TFAskCounterValue(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Amount input"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(l1 = prompt(this));
    auto* row = new QHBoxLayout;
    auto* amount = new QFormLayout;
    EMontant = new QDoubleSpinBox(this);
    EMontant->setDecimals(2);
    // Without an explicit range the spin box keeps Qt's default of 0 to 99.99 and takes neither
    // negative nor larger amounts.
    EMontant->setRange(-1e12, 1e12);
    amount->addRow(QStringLiteral("Amount"), EMontant);
    auto* currency = new QFormLayout;
    EDevise = new QLineEdit(this);
    currency->addRow(QStringLiteral("Currency"), EDevise);
    row->addLayout(amount);
    row->addLayout(currency);
    v->addLayout(row);
    bValidate = new QPushButton(QStringLiteral("Validate"), this);
    bValidate->setDefault(true);
    connect(bValidate, &QPushButton::clicked, this, &QDialog::accept);
    v->addWidget(bValidate, 0, Qt::AlignRight);
}

TFChooseFile::TFChooseFile(QWidget* parent) : QDialog(parent)
{
    auto* v = new QVBoxLayout(this);
    v->addWidget(Label1 = new QLabel(this));
    Label1->setWordWrap(true);
    EFileName = new QLineEdit(this);
    QAction* browse = EFileName->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    connect(browse, &QAction::triggered, this, &TFChooseFile::cxButtonEdit1PropertiesButtonClick);
    v->addWidget(EFileName);
    BOk = new QPushButton(QStringLiteral("Ok"), this);
    BOk->setDefault(true);
    // Accepts whatever the edit holds, typed or chosen: an empty name or a missing file is left
    // for the opener to handle.
    connect(BOk, &QPushButton::clicked, this, &QDialog::accept);
    v->addWidget(BOk, 0, Qt::AlignRight);
}

void TFChooseFile::cxButtonEdit1PropertiesButtonClick()
{
    // The name already in the edit is where browsing starts, and the file dialog borrows this
    // window's title.
    const QString f = QFileDialog::getOpenFileName(this, windowTitle(), EFileName->text());
    if (!f.isEmpty())
        EFileName->setText(f);
}

TFMerge::TFMerge(db::Connection& connection, QWidget* parent) : QDialog(parent), qMerge(connection)
{
    setWindowTitle(QStringLiteral("Fusionner..."));
    auto* v = new QVBoxLayout(this);
    v->addWidget(l1 = new QLabel(this));
    l1->setWordWrap(true);
    VMerge = new grid::DataGrid(this);
    VMerge->setReadOnly(true);
    // A row stands for one record to keep, so a click selects it whole.
    VMerge->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->addWidget(VMerge, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    bMerge = new QPushButton(QStringLiteral("Fusionner"), this);
    bCancel = new QPushButton(QStringLiteral("Annuler"), this);
    bCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    buttons->addWidget(bMerge);
    buttons->addWidget(bCancel);
    v->addLayout(buttons);
    connect(bMerge, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(700, 400);
}

bool MergeDuplicates(db::Connection& connection, const QString& caption, const QString& message, const QString& idList,
                     const MergeStatements& sql, const MergeCallback& callback)
{
    // The list goes into the candidates statement as a macro, hence the check before any query is
    // prepared.
    if (!IsKeyList(idList)) {
        ShowMessage(QStringLiteral("Erreur: liste de clés invalide : %1").arg(idList), MessageKind::Error);
        return false;
    }
    TFMerge dialog(connection);
    dialog.setWindowTitle(caption);
    dialog.l1->setText(message);
    // Covers only the candidates query; the MergeRecords call at the end runs outside this try.
    try {
        dialog.qMerge.setSql(sql.candidates);
        dialog.qMerge.setMacro(u"list", idList);
        dialog.qMerge.open();
    } catch (const db::Error& e) {
        Message m = FailureMessage(e);
        m.text = QStringLiteral("Erreur: ") + m.text;
        ShowMessage(m);
        return false;
    }
    std::vector<grid::GridColumn> columns;
    // The columns come from the result itself, one per field, so the query must be open by now and
    // its SQL decides what the user sees.
    for (const QString& f : dialog.qMerge.fieldNames()) {
        grid::GridColumn c;
        c.field = f;
        columns.push_back(c);
    }
    dialog.VMerge->setDataSet(&dialog.qMerge);
    dialog.VMerge->setColumns(std::move(columns));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const int row = dialog.VMerge->currentSourceRow();
    if (row < 0) {
        // Nothing focused: nothing to keep, nothing merged.
        ShowMessage(QStringLiteral("Erreur: aucune fiche à conserver n'est sélectionnée"), MessageKind::Error);
        return false;
    }
    // The candidates statement must return a field "id". With the list "12,15,18" and the row of
    // 15 focused, keep is 15 and the list is still passed whole, 15 included.
    const qlonglong keep = dialog.qMerge.valueAt(row, dialog.qMerge.fieldNo(u"id")).toLongLong();
    return MergeRecords(connection, keep, idList, sql, callback);
}

} // namespace vesk
