/*
 * Runs integrity tests from a rule file and lists the rows they find. The query bot frame on the
 * left is set up on the first show; its actions come back through QueryBotCte, which runs the SQL
 * in qList and shows the result in the grid on the right. A double click on a row then opens a
 * record for each of its filled fields. qList feeds both the grid and the double click, so a row
 * number is valid only for the list now open.
 */
#include "CheckRI.h"

#include "platform/core/Failure.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/ResourceString.h"
#include "shell/DataModule.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"
#include "shell/zelQueryBot.h"

#include <QDir>
#include <QHBoxLayout>
#include <QSplitter>

namespace vesk {

namespace {
VESK_RESOURCESTRING(CheckRI, Err_Error, "Erreur : %s");
} // namespace

TFCheckRI::TFCheckRI(db::Connection& connection, const QString& programFolder, QWidget* parent)
    : QWidget(parent), qList(connection), m_rules(QDir(programFolder).filePath(QStringLiteral("checkri.xml")))
{
    setWindowTitle(QStringLiteral("Test de l'intégrité référentielle"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    frmQueryBot1 = new TfrmQueryBot(split);
    frmQueryBot1->setAutoFillBackground(true);
    QPalette p = frmQueryBot1->palette();
    p.setColor(QPalette::Window, QColor(242, 248, 255));
    frmQueryBot1->setPalette(p);
    vList = new grid::DataGrid(split);
    vList->setReadOnly(true);
    vList->setColumnAutoWidth(true);
    vList->setGroupByBoxVisible(false);
    vList->setFilterButtonsOnFocusedColumn(true);
    split->addWidget(frmQueryBot1);
    split->addWidget(vList);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    h->addWidget(split);
    resize(1000, 600);

    // Failures are shown here, so an exception does not escape into Qt's event loop.
    connect(vList, &grid::DataGrid::cellDoubleClicked, this,
            [this](int sourceRow, int) { ShowFailures([&] { vListDblClick(sourceRow); }); });
}

void TFCheckRI::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_setUp)
        return;
    // Set before Setup runs: after a failure, hiding and showing the window does not try again.
    m_setUp = true;
    // A missing rule file is said by the frame, which stays usable for a reload.
    ShowFailures([this] {
        frmQueryBot1->Setup(qList.connection(), m_rules, QString(), -1,
                            [this](QObject*, const QString& param, const QString& sql) { QueryBotCte(param, sql); });
    });
}

void TFCheckRI::QueryBotCte(const QString& param, const QString& sql)
{
    // A param names another target list, which this window does not have.
    if (!param.isEmpty())
        return;
    try {
        // The grid lets go of the query before it is closed and given other SQL.
        vList->setDataSet(nullptr);
        qList.close();
        qList.setSql(sql);
        qList.open();
        // Each test selects its own fields, so the columns are rebuilt from the result before the
        // grid gets its data.
        std::vector<grid::GridColumn> columns;
        for (const QString& f : qList.fieldNames())
            columns.push_back(grid::ReadOnlyColumn(f, f, 100));
        vList->setColumns(std::move(columns));
        vList->setDataSet(&qList);
    } catch (const std::exception& e) {
        // Leaves an empty list after a failure, not the rows of the previous test.
        qList.close();
        vList->setDataSet(nullptr);
        ShowMessage(Err_Error.format({FailureText(e)}), MessageKind::Error);
    }
}

void TFCheckRI::vListDblClick(int sourceRow)
{
    // The list may be closed or shorter than the row asked for.
    if (!qList.isActive() || sourceRow < 0 || sourceRow >= qList.rowCount())
        return;
    for (int f = 0; f < qList.fieldCount(); ++f) {
        const QVariant v = qList.valueAt(sourceRow, f);
        // A null names no record; a row with two filled fields makes two calls.
        if (!v.isNull())
            OpenRecordByKey(qList.field(f).name, v);
    }
}

void RegisterCheckRI()
{
    RegisterFormClass(QStringLiteral("TFCheckRI"), [] { return new TFCheckRI(DM->PgConnection1, DM->ProgramFolder); });
}

} // namespace vesk
