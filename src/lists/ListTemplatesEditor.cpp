/*
 * Edits the templates kept in listtemplates and, for the current one, the fields it shows, kept as
 * rows of ltfields. The constructor fills the field table once from the callback's table and then
 * opens the template query; whenever that query changes its current row, TemplateMoved ticks the
 * boxes again from ltfields. A tick by the user runs the other way: itemChanged calls SetPresent,
 * which writes a single row. CanUpdateLTFields keeps the two directions apart, so code that
 * changes the boxes itself lowers it first and puts the earlier value back afterwards.
 */
#include "ListTemplatesEditor.h"

#include "platform/i18n/ResourceString.h"
#include "shell/DataModule_Services.h"
#include "shell/FailureMessage.h"
#include "shell/Prompter.h"

#include "platform/grid/DataGrid.h"
#include "platform/i18n/Translations.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

namespace {
VESK_RESOURCESTRING(ListTemplatesEditor, Msg_FormCaption, "List templates for %s");
VESK_RESOURCESTRING(ListTemplatesEditor, Ask_DeleteThisListTemplate, "Delete this list template ?");
} // namespace

// The order of the steps counts. FillFields creates the rows that TemplateMoved ticks and finds
// the key field that InsertTemplate stores, so it comes before the query. CanUpdateLTFields stays
// false until the first template is shown, so the ticks set while loading write nothing.
TFListTemplatesEditor::TFListTemplatesEditor(QWidget* owner, db::Connection& pgCnx, const QString& AMainTable,
                                             const QString& AMainTableNiceName, const QString& AVirtualTableName,
                                             TSLTableCreatorCallback ASLTableCreatorCallback, int ACurrentTemplateId,
                                             bool ShowList)
    : QWidget(owner), qListTemplates(pgCnx), maintable(AMainTable), virtualtablename(AVirtualTableName),
      SLTableCreatorCallback(std::move(ASLTableCreatorCallback)), m_showList(ShowList)
{
    m_caption = Msg_FormCaption.format({AMainTableNiceName});
    setWindowTitle(m_caption);
    auto* splitter = new QSplitter(this);
    auto* root = new QHBoxLayout(this);
    root->addWidget(splitter);

    liTemplatesList = new QWidget(splitter);
    auto* left = new QVBoxLayout(liTemplatesList);
    left->addWidget(new QLabel(QStringLiteral("Templates"), liTemplatesList));
    vTemplates = new grid::DataGrid(liTemplatesList);
    left->addWidget(vTemplates, 1);
    auto* nav = new QHBoxLayout;
    for (auto [text, slot] : std::initializer_list<std::pair<const char*, void (TFListTemplatesEditor::*)()>>{
             {"Insert", &TFListTemplatesEditor::InsertTemplate},
             {"Delete", &TFListTemplatesEditor::DeleteTemplate},
             {"Post", &TFListTemplatesEditor::PostTemplate},
             {"Cancel", &TFListTemplatesEditor::CancelTemplate},
             {"Refresh", &TFListTemplatesEditor::RefreshTemplates}}) {
        auto* b = new QPushButton(QString::fromLatin1(text), liTemplatesList);
        connect(b, &QPushButton::clicked, this, slot);
        nav->addWidget(b);
    }
    left->addLayout(nav);

    auto* right = new QWidget(splitter);
    auto* rv = new QVBoxLayout(right);
    rv->addWidget(new QLabel(QStringLiteral("Fields"), right));
    vFields = new QTableWidget(0, 2, right);
    vFields->setHorizontalHeaderLabels({QStringLiteral("Field name"), QStringLiteral("Present")});
    vFields->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    vFields->verticalHeader()->hide();
    vFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rv->addWidget(vFields, 1);
    // A change of text in column 0 raises this signal too, hence the test of the column. The field
    // is identified by the name stored under Qt::UserRole, because the visible text is a
    // description that changes with the language.
    connect(vFields, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        if (it->column() == 1 && CanUpdateLTFields)
            SetPresent(vFields->item(it->row(), 0)->data(Qt::UserRole).toString(), it->checkState() == Qt::Checked);
    });

    FillFields();
    liTemplatesList->setVisible(ShowList);

    qListTemplates.setSql(
        QStringLiteral("SELECT idlisttemplate,name,maintable,virtualtablename\nFROM listtemplates\n"
                       "WHERE maintable=:maintable\nAND virtualtablename=:virtualtablename\nORDER BY name"));
    qListTemplates.setUpdateTable(QStringLiteral("listtemplates"), {QStringLiteral("idlisttemplate")});
    qListTemplates.setParam(u"maintable", maintable);
    qListTemplates.setParam(u"virtualtablename", virtualtablename);
    qListTemplates.open();
    grid::GridColumn id;
    id.field = QStringLiteral("idlisttemplate");
    id.caption = QStringLiteral("N°");
    id.readOnly = true;
    grid::GridColumn name;
    name.field = QStringLiteral("name");
    name.caption = QStringLiteral("Name");
    vTemplates->setDataSet(&qListTemplates);
    vTemplates->setColumns({id, name});
    // Connected after open(), so the boxes are first set by MoveToTemplate below, once the wanted
    // template is current.
    connect(&qListTemplates, &db::DataSet::currentRowChanged, this, [this] { TemplateMoved(); });
    MoveToTemplate(ACurrentTemplateId);
    // With the list hidden, the title alone tells which template is edited: for the kind "Œuvres"
    // and the template "default" it reads "List templates for Œuvres - default".
    if (!ShowList)
        setWindowTitle(m_caption + QStringLiteral(" - ") + qListTemplates.text(u"name"));
    CanUpdateLTFields = true;

    // A new language replaces the descriptions only. Rows are matched by field name and keep their
    // ticks and their place, so the order stays the one sorted when the window was built. A field
    // absent from the new table keeps its old text.
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] {
        const bool was = CanUpdateLTFields;
        CanUpdateLTFields = false;
        const TSLTable table = SLTableCreatorCallback();
        for (int r = 0; r < vFields->rowCount(); ++r) {
            const auto it = table.constFind(vFields->item(r, 0)->data(Qt::UserRole).toString());
            if (it != table.constEnd())
                vFields->item(r, 0)->setText(it->descr_long);
        }
        CanUpdateLTFields = was;
    });
}

// Builds one row per field, sorted by description without regard to case. Column 0 carries what
// the other methods rely on: the field name under Qt::UserRole and the key flag under Qt::UserRole
// + 1. An empty table gives no rows and leaves primarykey empty.
void TFListTemplatesEditor::FillFields()
{
    const TSLTable table = SLTableCreatorCallback();
    QList<TSLField> fields = table.values();
    std::sort(fields.begin(), fields.end(), [](const TSLField& a, const TSLField& b) {
        return a.descr_long.compare(b.descr_long, Qt::CaseInsensitive) < 0;
    });
    vFields->setRowCount(0);
    for (const TSLField& f : fields) {
        const int r = vFields->rowCount();
        vFields->insertRow(r);
        auto* name = new QTableWidgetItem(f.descr_long);
        name->setData(Qt::UserRole, f.fieldname);
        name->setData(Qt::UserRole + 1, f.primarykey);
        auto* present = new QTableWidgetItem;
        present->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        present->setCheckState(f.primarykey ? Qt::Checked : Qt::Unchecked);
        if (f.primarykey) {
            primarykey = f.fieldname;
            // the key is always shown: greyed and not to be changed
            present->setFlags(Qt::NoItemFlags);
            // Without that style the text keeps its normal colour; the italic font is set either
            // way.
            const CellStyle* disabled = FixedStyle(QStringLiteral("cxsDisabled"));
            QFont font(QStringLiteral("Tahoma"), 8);
            font.setItalic(true);
            name->setFont(font);
            if (disabled)
                name->setForeground(disabled->text);
        }
        vFields->setItem(r, 0, name);
        vFields->setItem(r, 1, present);
    }
}

// Ignores case, so a name from ltfields finds its row however it is written. The result is -1 for
// a field the list does not have, and callers must test for it before using the row.
int TFListTemplatesEditor::rowOf(const QString& fieldname) const
{
    for (int r = 0; r < vFields->rowCount(); ++r)
        if (vFields->item(r, 0)->data(Qt::UserRole).toString().compare(fieldname, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

int TFListTemplatesEditor::CurrentTemplateId() const
{
    return qListTemplates.recNo() >= 0 ? qListTemplates.value(u"idlisttemplate").toInt() : -1;
}

// Works in two passes: first every box goes back to the key flag, then the fields found in
// ltfields are ticked. With a key K and the fields A and B, a template that stores K and B shows K
// and B ticked, A not. Stored names without a row are passed over; with no current template only
// the key stays ticked.
void TFListTemplatesEditor::TemplateMoved()
{
    // The earlier value is put back rather than true, because the constructor also comes through
    // here while writing must stay off.
    const bool was = CanUpdateLTFields;
    CanUpdateLTFields = false;
    vFields->setUpdatesEnabled(false);
    for (int r = 0; r < vFields->rowCount(); ++r)
        vFields->item(r, 1)->setCheckState(vFields->item(r, 0)->data(Qt::UserRole + 1).toBool() ? Qt::Checked
                                                                                                : Qt::Unchecked);
    if (CurrentTemplateId() >= 0) {
        db::Query q(qListTemplates.connection(),
                    QStringLiteral("SELECT fieldname FROM ltfields WHERE idlisttemplate=:id"));
        q.setParam(u"id", CurrentTemplateId());
        q.open();
        for (q.first(); !q.eof(); q.next())
            if (const int r = rowOf(q.text(u"fieldname")); r >= 0)
                vFields->item(r, 1)->setCheckState(Qt::Checked);
    }
    vFields->setUpdatesEnabled(true);
    CanUpdateLTFields = was;
}

// An unknown id, such as -1, leads to the first template. TemplateMoved is called outright because
// the wanted row may already be the current one, and then no change of row would load its fields.
void TFListTemplatesEditor::MoveToTemplate(int idlisttemplate)
{
    if (!qListTemplates.locate({QStringLiteral("idlisttemplate")}, {idlisttemplate}))
        qListTemplates.first();
    TemplateMoved();
}

// Reads the box, not the database; an unknown field counts as absent.
bool TFListTemplatesEditor::IsPresent(const QString& fieldname) const
{
    const int r = rowOf(fieldname);
    return r >= 0 && vFields->item(r, 1)->checkState() == Qt::Checked;
}

// Serves both the user's tick and calls from code. The box is set with the flag lowered, so the
// itemChanged handler does not call back in here and one change gives one statement. If the flag
// was already down, or no template is current, only the box changes.
void TFListTemplatesEditor::SetPresent(const QString& fieldname, bool present)
{
    const int r = rowOf(fieldname);
    if (r < 0 || vFields->item(r, 0)->data(Qt::UserRole + 1).toBool())
        return; // the key field stays
    const bool was = CanUpdateLTFields;
    CanUpdateLTFields = false;
    vFields->item(r, 1)->setCheckState(present ? Qt::Checked : Qt::Unchecked);
    CanUpdateLTFields = was;
    if (!CanUpdateLTFields || CurrentTemplateId() < 0)
        return;
    try {
        db::Query q(qListTemplates.connection(),
                    present
                        ? QStringLiteral("INSERT INTO ltfields (idlisttemplate,fieldname) VALUES (:idlt,:fieldname)")
                        : QStringLiteral("DELETE FROM ltfields WHERE idlisttemplate=:idlt AND fieldname=:fieldname"));
        q.setParam(u"idlt", CurrentTemplateId());
        q.setParam(u"fieldname", fieldname);
        q.exec();
    } catch (const db::Error& e) {
        ShowMessage(FailureMessage(e)); // the box keeps the state the user gave it
    }
}

// The template is posted before its key field is stored, since the ltfields row needs the id that
// CurrentTemplateId reads from the posted row. TemplateMoved then runs again because the row
// became current before that field was in the table.
void TFListTemplatesEditor::InsertTemplate()
{
    try {
        qListTemplates.append();
        qListTemplates.setValue(u"maintable", maintable);
        qListTemplates.setValue(u"virtualtablename", virtualtablename);
        qListTemplates.post();
        db::Query q(qListTemplates.connection(),
                    QStringLiteral("INSERT INTO ltfields (idlisttemplate,fieldname) VALUES (:idlt,:fieldname)"));
        q.setParam(u"idlt", CurrentTemplateId());
        q.setParam(u"fieldname", primarykey);
        q.exec();
        TemplateMoved();
    } catch (const db::Error& e) {
        // Only a failure up to the post leaves an edit to cancel; the ltfields statement runs
        // after it.
        if (qListTemplates.isEditing())
            qListTemplates.cancel();
        ShowMessage(FailureMessage(e));
    }
}

void TFListTemplatesEditor::DeleteTemplate()
{
    if (CurrentTemplateId() < 0)
        return;
    if (Ask(Ask_DeleteThisListTemplate, {Answer::Yes, Answer::Cancel}, MessageKind::Warning) != Answer::Yes)
        return;
    try {
        qListTemplates.deleteRecord();
        // Another template, or none, is current now, so the boxes must be loaded again.
        TemplateMoved();
    } catch (const db::Error& e) {
        ShowMessage(FailureMessage(e));
    }
}

// Does nothing unless a row is being edited. Errors are shown here and go no further, which lets
// closeEvent call it too.
void TFListTemplatesEditor::PostTemplate()
{
    try {
        if (qListTemplates.isEditing())
            qListTemplates.post();
    } catch (const db::Error& e) {
        ShowMessage(FailureMessage(e));
    }
}

// Drops the edit of the template row only; ticks were written when they were made and are not
// taken back.
void TFListTemplatesEditor::CancelTemplate()
{
    qListTemplates.cancel();
}

// Refreshing the query reads listtemplates alone, so the ticks are loaded again separately.
void TFListTemplatesEditor::RefreshTemplates()
{
    qListTemplates.refresh();
    TemplateMoved();
}

// A name still being edited is stored before the window closes. If that fails, the message is
// shown and the window closes all the same.
void TFListTemplatesEditor::closeEvent(QCloseEvent* e)
{
    PostTemplate();
    QWidget::closeEvent(e);
}

} // namespace vesk
