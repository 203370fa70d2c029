/*
 * Shows the documenttemplates table in an editable grid and draws the path cells of absent files
 * in red. The constructor sets up the query, the columns and the signals; OpenFrame loads the
 * rows. A reset, insert, update or removal of rows runs markMissingFiles, which tests the files
 * afresh and hands the grid new style rules. The button beside a path leads to ChooseTemplate,
 * which writes the chosen file into the row and leaves it in edit. Post, Cancel and OnCloseQuery
 * settle such a pending edit.
 */
#include "frameConfigDocumentTemplates.h"

#include "ConfigPageSteps.h"
#include "frameConfigDocumentTemplatesRules.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "shell/DataModule_Services.h"
#include "shell/Prompter.h"

#include <QFileDialog>
#include <QVBoxLayout>

namespace vesk {

TfrmConfigDocumentTemplates::TfrmConfigDocumentTemplates(db::Connection& connection, QWidget* parent)
    : QWidget(parent), qDocTemplates(connection)
{
    // Held in a member so that another dialog can take its place. A replacement must return an
    // empty string for an abandoned choice, as getOpenFileName does.
    fileDialog = [](QWidget* parent, const QString& start) {
        return QFileDialog::getOpenFileName(parent, QString(), start);
    };
    setObjectName(QStringLiteral("frmConfigDocumentTemplates"));
    qDocTemplates.setSql(QStringLiteral("SELECT * FROM documenttemplates ORDER BY name"));
    qDocTemplates.setUpdateTable(QStringLiteral("documenttemplates"), {QStringLiteral("iddocumenttemplate")});
    qDocTemplates.setRequired(
        {QStringLiteral("name"), QStringLiteral("path"), QStringLiteral("fileformat"), QStringLiteral("objecttype")});
    auto* v = new QVBoxLayout(this);
    std::vector<grid::GridColumn> columns{
        kit::column(QStringLiteral("iddocumenttemplate"), QStringLiteral("idDocumenttemplate"), 110),
        kit::column(QStringLiteral("name"), QStringLiteral("Name"), 180),
        kit::column(QStringLiteral("path"), QStringLiteral("Path"), 300),
        kit::column(QStringLiteral("prefix"), QStringLiteral("Prefix"), 80),
        kit::column(QStringLiteral("fileformat"), QStringLiteral("Format"), 60),
        kit::column(QStringLiteral("objecttype"), QStringLiteral("Type"), 50),
        kit::column(QStringLiteral("assemble"), QStringLiteral("Assembler"), 70)};
    columns[0].readOnly = true;
    columns[4].pickList = {QStringLiteral("DOCX"), QStringLiteral("PDF")};
    columns[5].pickList = {QStringLiteral("W"), QStringLiteral("G"), QStringLiteral("D"), QStringLiteral("F"),
                           QStringLiteral("T")};
    columns[5].hint = QStringLiteral("W Oeuvres, G Groupes, D Devis, F Facture, T Tag de groupe");
    columns[6].hint = QStringLiteral("Generate single documents and assemble them afterwards");
    grid::GridColumn choose;
    choose.field = QStringLiteral("choosepath");
    choose.caption = QStringLiteral(" ");
    choose.hint = QStringLiteral("Choose template");
    choose.width = 30;
    choose.buttonText = QStringLiteral("…");
    choose.onButton = [this](int row) { ShowFailures([this, row] { ChooseTemplate(row); }); };
    // Inserted last because the settings above address columns by position: the button lands at 3,
    // right after path, and pushes prefix to 4 and fileformat from 4 to 5. Done earlier, the pick
    // lists would fall on the wrong columns.
    columns.insert(columns.begin() + 3, choose);
    gTemplates = kit::editableGrid(this, &qDocTemplates, std::move(columns));
    gTemplates->setObjectName(QStringLiteral("gTemplates"));
    navTemplates = kit::navigator(this, &qDocTemplates);
    v->addWidget(gTemplates, 1);
    v->addWidget(navTemplates);

    connect(&qDocTemplates, &db::DataSet::rowsReset, this, &TfrmConfigDocumentTemplates::markMissingFiles);
    for (auto signal : {&db::DataSet::rowInserted, &db::DataSet::rowUpdated, &db::DataSet::rowRemoved})
        connect(&qDocTemplates, signal, this, &TfrmConfigDocumentTemplates::markMissingFiles);
    // A new template is a DOCX of works, generated in one document.
    connect(&qDocTemplates, &db::DataSet::stateChanged, this, [this](db::DataSet::State s) {
        // Acting only on the Insert state leaves the stored values of an existing template alone
        // when it is edited.
        if (s != db::DataSet::State::Insert)
            return;
        qDocTemplates.setValue(u"fileformat", QStringLiteral("DOCX"));
        qDocTemplates.setValue(u"objecttype", QStringLiteral("W"));
        qDocTemplates.setValue(u"assemble", false);
    });
}

void TfrmConfigDocumentTemplates::markMissingFiles()
{
    QStringList paths;
    for (int r = 0; r < qDocTemplates.rowCount(); ++r)
        paths << qDocTemplates.valueAt(r, u"path").toString();
    // Two templates sharing one missing path give a single entry, hence a single rule, which
    // matches both rows by value.
    m_missing = MissingTemplateFiles(paths);
    const CellStyle* red = FixedStyle(QStringLiteral("cxs_red"));
    QList<grid::StyleRule> rules;
    for (const QString& p : std::as_const(m_missing)) {
        grid::StyleRule rule;
        rule.field = QStringLiteral("path");
        rule.value = p;
        rule.targetField = QStringLiteral("path");
        // The cxs_red style may be absent or carry no valid text colour; plain red is used then.
        rule.style.foreground = red && red->text.isValid() ? red->text : QColor(Qt::red);
        rules << rule;
    }
    gTemplates->setStyleRules(rules);
}

void TfrmConfigDocumentTemplates::ChooseTemplate(int row)
{
    if (row < 0 || row >= qDocTemplates.rowCount())
        return;
    // The path is read from and written to the current row, so an idle query first moves to the
    // row whose button was pressed.
    if (qDocTemplates.recNo() != row && !qDocTemplates.isEditing())
        qDocTemplates.moveTo(row);
    const QString start = TemplateStartFolder(qDocTemplates.text(u"path"));
    const QString file = fileDialog(this, start);
    // Leaving before edit() keeps an abandoned choice from putting the row in edit.
    if (file.isEmpty())
        return;
    if (!qDocTemplates.isEditing())
        qDocTemplates.edit();
    qDocTemplates.setValue(u"path", file);
}

void TfrmConfigDocumentTemplates::OpenFrame()
{
    // Later showings keep the rows already loaded.
    if (!qDocTemplates.isActive())
        qDocTemplates.open();
}

void TfrmConfigDocumentTemplates::Post()
{
    PostIfEditing(qDocTemplates);
}

void TfrmConfigDocumentTemplates::Cancel()
{
    CancelIfEditing(qDocTemplates);
}

void TfrmConfigDocumentTemplates::OnCloseQuery(bool& canClose)
{
    AskToSave(qDocTemplates, QStringLiteral("Enregistrer les modifications apportées à ce modèle ?"), canClose);
}

} // namespace vesk
