/*
 * Edits statement periods in a grid and a form that share one query, so choosing a row in the grid
 * shows it in the form and both change the same record. The query is set up in the constructor and
 * opened when the page is first shown. Inserted, updated and removed rows trigger the callback
 * given by the caller, which lets lists kept elsewhere follow. Post, Cancel and closing act on the
 * one row being edited.
 */
#include "frameConfigPeriodes.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "shell/Prompter.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vesk {

TfrmConfigPeriodes::TfrmConfigPeriodes(db::Connection& connection, std::function<void()> periodsChanged,
                                       QWidget* parent)
    : QWidget(parent), qPeriodes(connection), m_periodsChanged(std::move(periodsChanged))
{
    setObjectName(QStringLiteral("frmConfigPeriodes"));
    qPeriodes.setSql(QStringLiteral("SELECT * FROM periodes ORDER BY idperiode DESC"));
    qPeriodes.setUpdateTable(QStringLiteral("periodes"), {QStringLiteral("idperiode")});

    auto* h = new QHBoxLayout(this);
    auto* list = new QVBoxLayout;
    std::vector<grid::GridColumn> columns{kit::column(QStringLiteral("idperiode"), QStringLiteral("N°"), 50),
                                          kit::column(QStringLiteral("subtitle_lo"), QStringLiteral("Libellé"), 160)};
    // The key is shown but not typed, as it identifies the row to update. This must be set before
    // the columns are moved into the grid.
    columns[0].readOnly = true;
    gPeriodes = kit::editableGrid(this, &qPeriodes, std::move(columns));
    gPeriodes->setObjectName(QStringLiteral("gPeriodes"));
    navPeriodes = kit::navigator(this, &qPeriodes);
    list->addWidget(gPeriodes, 1);
    list->addWidget(navPeriodes);
    h->addLayout(list, 1);

    form = std::make_unique<kit::Form>(this, this, QString(), &qPeriodes);
    form->dateBox("Date début", "datemin");
    form->dateBox("Date fin", "datemax");
    form->text("Libellé local", "subtitle_lo");
    form->text("Libellé local (court)", "subtitle_lo_short");
    form->text("Libellé anglais", "subtitle_en");
    form->text("Libellé anglais (court)", "subtitle_en_short");
    for (auto [caption, field] :
         {std::pair{"Message", "messagedecompte"}, std::pair{"Message (anglais)", "messagedecompte_en"}}) {
        grid::DbMemo* m = form->memo(caption, field);
        // Limits each message to about four lines plus 12 pixels, so a line spacing of 16 gives at
        // most 76 pixels.
        m->setMaximumHeight(m->fontMetrics().lineSpacing() * 4 + 12);
    }
    form->form->setLabelAlignment(Qt::AlignLeft);
    h->addWidget(form->box, 2);

    // The program's list of periods follows what is posted or deleted here.
    for (auto signal : {&db::DataSet::rowInserted, &db::DataSet::rowUpdated, &db::DataSet::rowRemoved})
        connect(&qPeriodes, signal, this, [this] {
            // Calling an empty std::function throws, so a page created without a callback skips
            // this step.
            if (m_periodsChanged)
                ShowFailures(m_periodsChanged);
        });
}

// Defined here because destroying the unique_ptr needs the full kit::Form type, which the header
// only declares.
TfrmConfigPeriodes::~TfrmConfigPeriodes() = default;

void TfrmConfigPeriodes::OpenFrame()
{
    if (!qPeriodes.isActive())
        qPeriodes.open();
}

void TfrmConfigPeriodes::Post()
{
    if (qPeriodes.isEditing())
        qPeriodes.post();
}

void TfrmConfigPeriodes::Cancel()
{
    if (qPeriodes.isEditing())
        qPeriodes.cancel();
}

void TfrmConfigPeriodes::OnCloseQuery(bool& canClose)
{
    // With nothing being edited there is no question, and canClose keeps the value it came with.
    if (!qPeriodes.isEditing())
        return;
    switch (Ask(QStringLiteral("Enregistrer les modifications apportées à la période ?"),
                {Answer::Yes, Answer::No, Answer::Cancel}, MessageKind::Warning)) {
    case Answer::Yes: qPeriodes.post(); break;
    case Answer::No: qPeriodes.cancel(); break;
    // Any answer other than Yes or No keeps the edit open and stops the close.
    default: canClose = false; break;
    }
}

} // namespace vesk
