// The list frame: templates read from the database, the two levels opened
// and shown, the user's layout per template, the caption keys.
#include "frameSmartList.h"

#include "platform/db/Error.h"
#include "platform/db/MemTable.h"
#include "platform/db/SqlText.h"
#include "platform/i18n/Translations.h"
#include "shell/FailureMessage.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QClipboard>
#include <QSettings>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace frameSmartList {
VESK_RESOURCESTRING(frameSmartList, Err_UnknownTemplate, "Modèle de liste inconnu : %d");
VESK_RESOURCESTRING(frameSmartList, Err_NoFieldsInTemplate, "Aucun champ associé à ce modèle de liste");
} // namespace frameSmartList

using namespace frameSmartList;

namespace {

// Raised when the row being saved can no longer be found by its key in the detail query, before
// anything is sent to the server.
VESK_RESOURCESTRING(frameSmartList, Err_DetailRowGone,
                    "Cette ligne n'est plus dans la liste : actualisez la liste avant de la modifier.");
VESK_RESOURCESTRING(frameSmartList, Err_DetailRowsFixed,
                    "Les lignes de ce niveau ne se créent ni ne se suppriment ici.");

// The detail rows under one master row, copied from the detail level's
// query. A row posted here goes through that query (to its table, by its
// key, with bound values); the row is then read again through the level's
// statement, and the query keeps what was stored, so that the rows shown
// again under any master hold it.
class DetailRows final : public db::MemTable {
public:
    using Reread = std::function<std::optional<std::vector<QVariant>>(const QVariant& key)>;
    // The level's query is borrowed, not owned, and must stay alive as long as these rows can be
    // posted. The key must name a column of the copied rows, since its position is used unchecked
    // to index the old values.
    DetailRows(db::Query& level, QString key, Reread reread)
        : m_level(&level), m_key(std::move(key)), m_reread(std::move(reread))
    {}

protected:
    // Both vectors are indexed by column position, in the same order as the level's query. What is
    // left in after is what the edited row holds afterwards, so the method ends by refilling it
    // from the query.
    void applyUpdate(int, const std::vector<QVariant>& before, std::vector<QVariant>& after) override
    {
        db::Query& q = *m_level;
        const QVariant key = before[size_t(fieldNo(m_key))];
        // An edit left open by an earlier attempt is dropped first, because the query has to move
        // to another row.
        if (q.isEditing())
            q.cancel();
        if (!q.isActive() || !q.locate({m_key}, {key}))
            throw db::Error::client(db::ClientCode::InvalidState, Err_DetailRowGone.text());
        // Null equals only null. A cell going from null to 0 or to an empty text therefore counts
        // as a change, and so does the reverse.
        auto same = [](const QVariant& a, const QVariant& b) {
            return (a.isNull() && b.isNull()) || (!a.isNull() && !b.isNull() && a == b);
        };
        q.edit();
        try {
            // Only changed columns are set. With before (7, A, null) and after (7, B, null), just
            // column 1 is assigned, so untouched columns, computed ones included, stay out of the
            // edit.
            for (int f = 0; f < fieldCount() && f < q.fieldCount(); ++f)
                if (!same(before[size_t(f)], after[size_t(f)]))
                    q.setValue(f, after[size_t(f)]);
            q.post();
        } catch (const db::Error& e) {
            // The query leaves edit mode before the error travels on, so the shared level is not
            // left holding a half-made edit for the next row.
            q.cancel();
            if (!e.isServer())
                throw;
            // Whichever way the refusal reaches the user (a cell committed,
            // a row left), it reads as the sentence; the server's own text
            // stays behind the details.
            QStringList server{e.message()};
            if (!e.detail().isEmpty())
                server << e.detail();
            // The state code, hint and statement of the first error are carried over. Only the
            // message changes, and the server's own lines, joined one per line, become the detail.
            throw db::Error::server(e.sqlState(), DatabaseFailureSentence(e), server.join(u'\n'), e.hint(),
                                    e.statement());
        } catch (...) {
            q.cancel();
            throw;
        }
        // Names and colours the server computes for the row follow the edit;
        // the table's own columns are already what was stored, so this
        // second posting sends nothing.
        if (const std::optional<std::vector<QVariant>> now = m_reread(key)) {
            // Reached only when the statement still returns the row. If the edit took it out of
            // the level's filter, the query simply keeps the values posted above.
            q.edit();
            for (int f = 0; f < q.fieldCount() && size_t(f) < now->size(); ++f)
                q.setValue(f, (*now)[size_t(f)]);
            q.post();
        }
        // The edited row takes its values back from the query, so columns recomputed by the server
        // show at once under the open master row.
        for (int f = 0; f < fieldCount() && f < q.fieldCount(); ++f)
            after[size_t(f)] = coerce(f, q.value(f));
    }
    // Refusing by exception stops the insertion before any row reaches the level's query; deletion
    // is refused the same way.
    void applyInsert(std::vector<QVariant>&) override
    {
        throw db::Error::client(db::ClientCode::ReadOnly, Err_DetailRowsFixed.text());
    }
    void applyDelete(int) override { throw db::Error::client(db::ClientCode::ReadOnly, Err_DetailRowsFixed.text()); }

private:
    db::Query* m_level;
    QString m_key;
    Reread m_reread;
};

} // namespace

// True only when the registry key exists and its value is exactly OUI, in capitals. It decides
// whether BuildListQuery shows the failing statement and copies it to the clipboard.
bool DeveloperWorkstation()
{
    // Read once: the command line that clears the data module's flag does
    // not change what a failed list shows.
    static const bool flag = [] {
        const auto key = OpenRegistryKey(QStringLiteral("Software\\Zel"));
        return key && key->value(QStringLiteral("ChezTavrin")).toString() == u"OUI";
    }();
    return flag;
}

// Three queries share the connection: m_q1 for short reads of templates and table columns, m_qList
// for the main rows and m_qList2 for the detail rows. Since m_q1 is reused everywhere, each method
// that opens it closes it before another needs it.
TfrmSmartList::TfrmSmartList(db::Connection& connection, QWidget* parent)
    : QWidget(parent), m_conn(connection), m_q1(std::make_unique<db::Query>(connection)),
      m_qList(std::make_unique<db::Query>(connection)), m_qList2(std::make_unique<db::Query>(connection)),
      m_grid(new grid::DataGrid(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    m_grid->setReadOnly(true);
    // Rows are chosen with check boxes too; columns share the list's width.
    m_grid->setCheckBoxSelection(true);
    m_grid->setIncrementalSearch(true);
    m_grid->setColumnAutoWidth(true);
    buildNavigator(layout);
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] { applyCaptions(); });
    m_instanciated = true;
}

// The queries are members and are destroyed before the QWidget base deletes the child grid, so the
// grid has to let go of them here.
TfrmSmartList::~TfrmSmartList()
{
    m_instanciated = false;
    // The grid reads the queries until it goes.
    m_grid->setDataSet(nullptr);
}

// The fallback serves negative template ids only, so it has to be set before SetupList or
// SetupListDetail is called with one. Positive ids are still read from the database.
void TfrmSmartList::SetFallbackTemplate(const QString& maintable, const QString& virtualtable, const QString& name)
{
    m_fallback = FindDefaultListTemplate(maintable, virtualtable, name);
}

// On an unknown id the user is told, false is returned and both output strings keep their values.
bool TfrmSmartList::readTemplate(int idListTemplate, QString& name, QString& maintable)
{
    // A negative id without a fallback goes on to the database like any other id and ends in the
    // unknown template message if no row matches.
    if (idListTemplate < 0 && m_fallback) {
        name = m_fallback->name;
        maintable = m_fallback->maintable;
        return true;
    }
    m_q1->setSql(QStringLiteral("SELECT name,maintable FROM ListTemplates WHERE idlisttemplate=:id"));
    m_q1->setParam("id", idListTemplate);
    m_q1->open();
    if (m_q1->isEmpty()) {
        m_q1->close();
        ShowMessage(Err_UnknownTemplate.format({QString::number(idListTemplate)}), MessageKind::Error);
        return false;
    }
    name = m_q1->text("name");
    maintable = m_q1->text("maintable");
    m_q1->close();
    return true;
}

// There are two ways to fail. A template without fields or a refused one is shown to the user and
// gives false, while a database error on opening is thrown to the caller.
bool TfrmSmartList::BuildListQuery(db::Query& target, int idListTemplate, const QString& maintable,
                                   const QString& keyColumn, const TAddFieldCallback& CBAddField,
                                   const TAddFilterCallback& CBAddFilter, const QString& alias, bool DoDistinct,
                                   const QString& orderByColumn)
{
    const QStringList fields = templateFields(idListTemplate);
    if (fields.isEmpty()) {
        ShowMessage(Err_NoFieldsInTemplate, MessageKind::Error);
        return false;
    }
    TListStatement st;
    try {
        st = BuildStatement(m_SLTable, fields, maintable, keyColumn, alias, CBAddField, CBAddFilter, DoDistinct,
                            orderByColumn);
    } catch (const TemplateRefused& e) {
        ShowMessage(FailureMessage(e));
        return false;
    }

    // Up to here the target is untouched, so a refused template leaves its previous statement and
    // rows in place.
    target.close();
    target.setSql(st.sql);
    // Parameters of the former statement are cleared first; the new one may use other names.
    target.clearParams();
    for (auto it = st.params.cbegin(); it != st.params.cend(); ++it)
        target.setParam(it.key(), it.value());
    try {
        // Paging applies to the main list alone, and needs the key column. The detail query is
        // opened with the plain call, as its rows are searched and copied for every master row.
        if (m_pagedReading && &target == m_qList.get()) {
            target.setPagedKeyField(keyColumn);
            target.openPaged();
        } else
            target.open();
    } catch (const db::Error& e) {
        // The message here comes in addition to the exception, which is thrown again in either
        // case. The clipboard pointer is tested before use.
        if (DeveloperWorkstation()) {
            if (QClipboard* cb = QApplication::clipboard())
                cb->setText(st.sql);
            ShowMessage(FailureMessage(e, st.sql));
        }
        throw;
    }
    return true;
}

// An empty result means that the template has no fields, which BuildListQuery reports. It must not
// be called while m_q1 is still being read, since it replaces that query's statement.
QStringList TfrmSmartList::templateFields(int idListTemplate)
{
    if (idListTemplate < 0 && m_fallback)
        return m_fallback->fields;
    m_q1->setSql(QStringLiteral("SELECT fieldname FROM LTfields WHERE idlisttemplate=:id"));
    m_q1->setParam("id", idListTemplate);
    m_q1->open();
    QStringList fields;
    for (int r = 0; r < m_q1->rowCount(); ++r)
        fields << m_q1->valueAt(r, 0).toString();
    m_q1->close();
    return fields;
}

std::vector<grid::GridColumn> TfrmSmartList::columnsOf(const db::DataSet& ds) const
{
    std::vector<grid::GridColumn> cols;
    for (const QString& f : ds.fieldNames()) {
        grid::GridColumn c;
        c.field = f;
        c.readOnly = true;
        cols.push_back(c);
    }
    return cols;
}

// Looks up each text under the list's own prefix, then under the global one. For prefix Works and
// field o.title the caption is sought as @Works.title_short, then
// @GlobalResourceStrings.title_short. When neither exists, the column keeps the caption or hint it
// had.
void TfrmSmartList::ApplyColumnCaptions(std::vector<grid::GridColumn>& columns, const QString& prefix)
{
    auto text = [&](const QString& name, const QString& suffix) {
        QString t = i18n::LookupKey(u'@' + prefix + u'.' + name + suffix);
        if (t.isEmpty())
            t = i18n::LookupKey(QStringLiteral("@GlobalResourceStrings.") + name + suffix);
        return t;
    };
    for (grid::GridColumn& c : columns) {
        QString name = c.field;
        // The part after the first dot is kept, and a further dot ends it: a.b.c gives b.
        if (name.contains(u'.'))
            name = name.section(u'.', 1, 1);
        const QString shortText = text(name, QStringLiteral("_short"));
        if (!shortText.isEmpty())
            c.caption = shortText;
        const QString longText = text(name, QStringLiteral("_long"));
        if (!longText.isEmpty())
            c.hint = longText;
    }
}

// Runs on each language change. Captions belong to the columns, so the columns are set again, with
// the user's layout and filters read beforehand and put back afterwards.
void TfrmSmartList::applyCaptions()
{
    // Before the first SetupList there is nothing to translate.
    if (m_grid->columns().empty())
        return;
    std::vector<grid::GridColumn> cols = m_grid->columns();
    ApplyColumnCaptions(cols, m_FieldNameResourcePrefix);
    const grid::GridLayout layout = m_grid->layout();
    QHash<QString, grid::ColumnFilter> filters;
    for (const grid::GridColumn& c : cols)
        filters.insert(c.field, m_grid->columnFilter(c.field));
    m_grid->setColumns(std::move(cols));
    m_grid->applyLayout(layout);
    for (auto it = filters.cbegin(); it != filters.cend(); ++it)
        m_grid->setColumnFilter(it.key(), it.value());
    applyRowStyles();
    if (!m_detailColumns.empty()) {
        ApplyColumnCaptions(m_detailColumns, m_FieldNameResourcePrefixDetail);
        setupDetailGrid();
    }
}

// Can be called again on an open list: filters and the focused row are then carried over to the
// new result. An early return, after a template that could not be read or built, skips the whole
// grid setup, although the callbacks and prefixes are already replaced.
void TfrmSmartList::SetupList(int idListTemplate, const TSLTable& ASLTable, const QString& maintablealias,
                              const QString& AFormRegistryPrefix, TAddFieldCallback CBAddField,
                              TAddFilterCallback CBAddFilter, TNavButtonsCallback ACBNavButtons,
                              TSetupColumnCallback ACBSetupColumn, TRowButtonsCallback ACBRowButtons,
                              const QString& AFieldNameResourcePrefix, const TRowButtons& ARowButtons, bool DoDistinct)
{
    checkInstanciated();
    // Has to be read before BuildListQuery, which closes and reopens the query.
    const bool wasOpen = m_qList->isActive();
    m_SLTable = ASLTable;
    m_primarykey.clear();
    // The first field flagged as primary key wins. Without one the name stays empty and no focused
    // row is remembered.
    for (const TSLField& f : std::as_const(m_SLTable))
        if (f.primarykey) {
            m_primarykey = f.fieldname;
            break;
        }

    QHash<QString, grid::ColumnFilter> savedFilters;
    QVariant focusedKey;
    // Filters and the focused key are taken while the old rows are still there. The row number
    // would not do, since the new result may be ordered or filtered differently. The key is read
    // as an integer.
    if (wasOpen) {
        for (const grid::GridColumn& c : m_grid->columns())
            savedFilters.insert(c.field, m_grid->columnFilter(c.field));
        const int row = m_grid->currentSourceRow();
        const int keyCol = m_qList->fieldIndex(m_primarykey);
        if (row >= 0 && keyCol >= 0 && m_grid->columnOfField(m_primarykey) >= 0)
            focusedKey = m_qList->valueAt(row, keyCol).toInt();
    }

    // These callbacks are stored because they are used after the statement is built. The field and
    // filter callbacks serve only while it is being built and are passed straight on.
    m_CBNavButtons = std::move(ACBNavButtons);
    m_CBSetupColumn = std::move(ACBSetupColumn);
    m_RowButtons = ARowButtons;
    m_CBRowButtons = std::move(ACBRowButtons);
    m_FieldNameResourcePrefix = AFieldNameResourcePrefix;
    m_FormRegistryPrefix = AFormRegistryPrefix;

    QString name, maintable;
    if (!readTemplate(idListTemplate, name, maintable))
        return;
    m_LTName = name;

    if (!BuildListQuery(*m_qList, idListTemplate, maintable, m_primarykey, CBAddField, CBAddFilter, maintablealias,
                        DoDistinct, {}))
        return;

    // Gathers the names of the columns that only steer how a row looks. They must be selected,
    // since the grid styles rows from them, but they are not shown.
    QStringList styleNames;
    for (const TSLField& f : std::as_const(m_SLTable))
        for (const QString* s :
             {&f.disableline_fieldname, &f.highlightline_fieldname, &f.greyoutitem_fieldname, &f.erroritem_fieldname})
            if (!s->isEmpty())
                styleNames << *s;
    // Names are compared without regard to case, because PostgreSQL folds unquoted column names to
    // lower case while the catalogue may write them otherwise.
    auto isStyleColumn = [&](const QString& field) {
        if (field.compare(QLatin1String("list_highlight1"), Qt::CaseInsensitive) == 0)
            return true;
        for (const QString& s : std::as_const(styleNames))
            if (s.compare(field, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };

    std::vector<grid::GridColumn> cols = columnsOf(*m_qList);
    for (grid::GridColumn& c : cols) {
        c.readOnly = true;
        c.visible = !isStyleColumn(c.field);
    }
    ApplyColumnCaptions(cols, m_FieldNameResourcePrefix);
    if (!m_RowButtons.isEmpty()) {
        grid::GridColumn buttons;
        buttons.field = RowButtonsField;
        buttons.caption = QStringLiteral(" ");
        // The width grows with the number of buttons: three of them give 26 * 3 + 4 = 82.
        buttons.width = 26 * int(m_RowButtons.size()) + 4;
        cols.push_back(buttons);
    }

    // Columns first: bound to the open list, the grid lays out its rows once.
    m_grid->setColumns(cols);
    m_grid->setDataSet(m_qList.get());
    m_grid->setKeyField(m_primarykey);
    // The saved layout only arranges the columns the result has: one it
    // names that the template no longer selects does not come back.
    if (auto settings = OpenRegistryKey(m_FormRegistryPrefix + QStringLiteral("\\vlist|") + m_LTName))
        m_grid->restoreLayout(*settings);
    // A saved layout may mark a style column as visible, so these are hidden again after it is
    // restored.
    for (const grid::GridColumn& c : cols)
        if (isStyleColumn(c.field))
            m_grid->setColumnVisible(c.field, false);
    // The owner's adjustments come after the saved layout, so that they
    // hold whatever the user saved.
    if (m_CBSetupColumn)
        setupColumnsByOwner(isStyleColumn);

    // A filter is put back only if its column is still in the grid, as the template may have
    // changed between the two calls.
    if (wasOpen) {
        for (auto it = savedFilters.cbegin(); it != savedFilters.cend(); ++it)
            if (m_grid->columnOfField(it.key()) >= 0)
                m_grid->setColumnFilter(it.key(), it.value());
        // The remembered row is found again by key. If it has gone, the first row as displayed is
        // taken, sourceRowAt turning display position 0 into a row of the query.
        if (focusedKey.isValid() && m_qList->locate({m_primarykey}, {focusedKey}))
            m_grid->setCurrentSourceRow(m_qList->recNo());
        else if (m_grid->rowCount() > 0)
            m_grid->setCurrentSourceRow(m_grid->sourceRowAt(0));
    } else if (m_grid->rowCount() > 0) {
        m_grid->setCurrentSourceRow(m_grid->sourceRowAt(0));
    }
    m_grid->syncCurrentRow();
    m_grid->view()->setTabKeyNavigation(true);
    applyRowStyles();
    addCustomNavButtons();
    bindRowButtons();
    updateShownPart();
}

// Width and visibility exist both in the columns and in the layout. They are copied from layout to
// column for the callback, then back again, so that both agree when the grid is set.
void TfrmSmartList::setupColumnsByOwner(const std::function<bool(const QString&)>& isStyleColumn)
{
    // Each column as the layout left it (width, shown or hidden) goes to the
    // owner's callback, from the last to the first; the highlight column
    // and the row buttons are not the owner's.
    grid::GridLayout layout = m_grid->layout();
    std::vector<grid::GridColumn> cols = m_grid->columns();
    for (auto it = cols.rbegin(); it != cols.rend(); ++it) {
        if (it->field == RowButtonsField
            || it->field.compare(QLatin1String("list_highlight1"), Qt::CaseInsensitive) == 0)
            continue;
        for (const grid::ColumnLayout& l : std::as_const(layout.columns))
            if (l.field == it->field) {
                it->width = l.width;
                it->visible = l.visible && !isStyleColumn(it->field);
            }
        m_CBSetupColumn(*this, *it);
    }
    // Without this copy, applyLayout would undo the owner's choice: a column saved at 120 and set
    // to 80 by the callback would return to 120.
    for (grid::ColumnLayout& l : layout.columns)
        for (const grid::GridColumn& c : cols)
            if (c.field == l.field) {
                l.width = c.width;
                l.visible = c.visible;
            }
    m_grid->setColumns(std::move(cols));
    m_grid->applyLayout(layout);
}

// Call after SetupList: the statement is built from the catalogue stored there, and the layout is
// read under the registry prefix stored there. The rows for all masters are read in one query,
// then shared out by the link column.
void TfrmSmartList::SetupListDetail(int idListTemplate, const QString& Aprimarykey, const QString& maintablealias,
                                    TAddFieldCallback CBAddField, TAddFilterCallback CBAddFilter,
                                    TNavButtonsCallback ACBNavButtons, const QString& AFieldNameResourcePrefix,
                                    const QString& AMasterFieldName, const QString& ADetailFieldName, bool DoDistinct)
{
    checkInstanciated();
    // Here -1 means that no detail level is wanted, and whatever was set before stays. Other
    // negative ids can still reach the fallback template.
    if (idListTemplate == -1)
        return;
    m_primarykeydetail = Aprimarykey;
    m_DetailFieldName = ADetailFieldName;
    m_MasterFieldName = AMasterFieldName;
    m_CBNavButtonsDetail = std::move(ACBNavButtons);
    m_FieldNameResourcePrefixDetail = AFieldNameResourcePrefix;

    QString name, maintable;
    if (!readTemplate(idListTemplate, name, maintable))
        return;
    m_LTNamedetail = name;
    m_detailMainTable = maintable;
    // A new detail statement starts read-only, so SetDetailEditable has to be called again after
    // each setup.
    m_detailEditable = false;
    m_qList2->setUpdateTable({});
    if (!BuildListQuery(*m_qList2, idListTemplate, maintable, Aprimarykey, CBAddField, CBAddFilter, maintablealias,
                        DoDistinct, m_DetailFieldName))
        return;

    m_detailColumns = columnsOf(*m_qList2);
    ApplyColumnCaptions(m_detailColumns, m_FieldNameResourcePrefixDetail);
    setupDetailGrid();
}

// The grid drops its detail source first, so that it cannot ask for rows from a query that is
// about to close.
void TfrmSmartList::ClearListDetail()
{
    checkInstanciated();
    m_grid->setDetail({}, {});
    m_detailColumns.clear();
    m_LTNamedetail.clear();
    m_detailMainTable.clear();
    m_detailEditable = false;
    m_qList2->setUpdateTable({});
    m_qList2->close();
}

// Editing is a request, granted only if a detail level is set up and its key is a real column of
// the detail table. Otherwise everything ends up read-only, with no message.
void TfrmSmartList::SetDetailEditable(bool on)
{
    checkInstanciated();
    if (m_detailColumns.empty() || m_detailMainTable.isEmpty())
        on = false;
    QStringList tableColumns;
    if (on) {
        // to_regclass gives null for an unknown table instead of an error, so the list comes back
        // empty and editing is turned off below. System columns have numbers below 1 and are left
        // out, as are dropped ones.
        m_q1->setSql(QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid=to_regclass(:t) AND attnum>0 "
                                    "AND NOT attisdropped"));
        m_q1->setParam("t", m_detailMainTable);
        m_q1->open();
        for (int r = 0; r < m_q1->rowCount(); ++r)
            tableColumns << m_q1->valueAt(r, 0).toString().toLower();
        m_q1->close();
        on = tableColumns.contains(m_primarykeydetail.toLower());
    }
    m_detailEditable = on;
    m_qList2->setUpdateTable(on ? m_detailMainTable : QString(), on ? QStringList{m_primarykeydetail} : QStringList());
    // With selected columns id, idmaster, name and a computed total, only name becomes editable.
    // The total is not in the table, the key identifies the row to save, and the link column
    // decides under which master the row appears.
    for (grid::GridColumn& c : m_detailColumns) {
        const QString f = c.field.toLower();
        c.readOnly =
            !on || !tableColumns.contains(f) || f == m_primarykeydetail.toLower() || f == m_DetailFieldName.toLower();
        c.boundEditor = !c.readOnly;
    }
    // Rows opened from now on take the new columns.
    setupDetailGrid();
}

// Wraps the level's whole statement in a subquery and keeps the row with this key, so joined and
// computed columns come back as in the list. A separate query is used, leaving the position and
// rows of m_qList2 alone.
std::optional<std::vector<QVariant>> TfrmSmartList::rereadDetailRow(const QVariant& key)
{
    db::Query q(m_conn);
    // A quoted identifier is matched exactly, hence the lower case, which is how PostgreSQL names
    // an unquoted result column.
    q.setSql(QStringLiteral("SELECT * FROM (") + m_qList2->sql() + QStringLiteral(") vesk_row WHERE vesk_row.")
             + db::quoteIdentifier(m_primarykeydetail.toLower()) + QStringLiteral("=:vesk_rowkey"));
    for (const QString& p : m_qList2->paramNames())
        if (q.hasParam(p))
            q.setParam(p, m_qList2->param(p));
    q.setParam("vesk_rowkey", key);
    q.open();
    // Values are handed back by position, so a different number of columns is treated like a
    // missing row.
    if (q.isEmpty() || q.fieldCount() != m_qList2->fieldCount())
        return std::nullopt;
    std::vector<QVariant> values;
    for (int f = 0; f < q.fieldCount(); ++f)
        values.push_back(q.value(f));
    return values;
}

// Does nothing for read-only details. The connections use the detail grid as context and end with
// it.
void TfrmSmartList::followDetailEdits(grid::DataGrid* detail)
{
    db::DataSet* rows = detail->dataSet();
    if (!m_detailEditable || !rows)
        return;
    // A value committed in a cell is posted at once; Escape gives the
    // stored values back.
    auto post = [rows] {
        // Closing an editor without a change posts nothing, so merely visiting a cell costs no
        // trip to the server.
        if (rows->isEditing() && rows->modified())
            ShowFailures([rows] { rows->post(); });
    };
    connect(detail->view()->itemDelegate(), &QAbstractItemDelegate::closeEditor, detail,
            [rows, post](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::RevertModelCache)
                    rows->cancel();
                else
                    post();
            });
    // A check box has no editor: its click is the commit.
    connect(rows, &db::DataSet::fieldChanged, detail, [rows, post](int col) {
        // The posting waits for the next turn of the event loop, so that it does not run inside
        // the data set's own change signal. It is dropped if the rows are destroyed first, and
        // does nothing if they were posted or cancelled meanwhile.
        if (rows->field(col).type == db::FieldType::Boolean)
            QTimer::singleShot(0, rows, post);
    });
    connect(detail, &grid::DataGrid::editFailed, detail, [](const QString& m) { ShowMessage(m, MessageKind::Error); });
}

// Called after every change to the detail columns: a new statement, a new language, or editing
// switched on or off. The layout is given to the grid before the columns and the function that
// supplies the rows.
void TfrmSmartList::setupDetailGrid()
{
    // A saved detail layout arranges the columns the detail result has.
    grid::GridLayout saved;
    if (auto settings = OpenRegistryKey(m_FormRegistryPrefix + QStringLiteral("\\vlist2|") + m_LTNamedetail))
        saved = grid::GridLayout::load(*settings);
    QList<grid::ColumnLayout> kept;
    for (const grid::ColumnLayout& c : std::as_const(saved.columns))
        if (m_qList2->fieldIndex(c.field) >= 0)
            kept << c;
    saved.columns = kept;
    m_grid->setDetailLayout(saved);

    // Each master row shows the detail rows whose link column holds the
    // value of the master's link column.
    m_grid->setDetail(
        [this](const QVariant& masterKey) -> std::unique_ptr<db::DataSet> {
            // Positions are looked up at each opening, since either query may have been reopened
            // with other columns. If one of the three is missing, there is no detail to show.
            const int keyCol = m_qList->fieldIndex(m_primarykey);
            const int masterCol = m_qList->fieldIndex(m_MasterFieldName);
            const int detailCol = m_qList2->fieldIndex(m_DetailFieldName);
            if (keyCol < 0 || masterCol < 0 || detailCol < 0)
                return nullptr;
            // Stays null when no main row has this key, which is then handled like a null link.
            QVariant link;
            for (int r = 0; r < m_qList->rowCount(); ++r)
                if (m_qList->valueAt(r, keyCol) == masterKey) {
                    link = m_qList->valueAt(r, masterCol);
                    break;
                }
            std::unique_ptr<db::MemTable> rows;
            // Editable rows need the class that writes through the level's query; a plain memory
            // copy is enough for reading.
            if (m_detailEditable)
                rows = std::make_unique<DetailRows>(*m_qList2, m_primarykeydetail,
                                                    [this](const QVariant& key) { return rereadDetailRow(key); });
            else
                rows = std::make_unique<db::MemTable>();
            // A null link matches nothing, not even detail rows whose own link is null: the fields
            // are copied and the set opens empty. With link 12, the rows holding 12 in the link
            // column are copied.
            if (link.isNull()) {
                db::copyFields(*m_qList2, *rows);
                rows->open();
            } else {
                db::copyRowsWhere(*m_qList2, detailCol, link, *rows);
            }
            rows->first();
            return rows;
        },
        m_detailColumns);
}

} // namespace vesk
