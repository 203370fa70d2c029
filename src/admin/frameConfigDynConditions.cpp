/*
 * Edits the stored conditions of one table and, beside them, the clauses of the current condition,
 * each a field, an operator and up to two values. The clause query follows the condition query as
 * its detail, and updateFields locks the clause side until the condition is saved. Value cells
 * depend on the clause's field and operator: the delegate asks the page for the list, key and text
 * of a cell, and the page answers from the row as typed if it is in edit. OpenFrame must run to
 * fill the field list and open the queries.
 */
#include "frameConfigDynConditions.h"

#include "frameConfigDynConditionsRules.h"

#include "lists/dbRights.h"
#include "platform/db/Error.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "platform/i18n/ResourceString.h"
#include "shell/Prompter.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

namespace frameConfigDynConditions {
// DuplicateCondition hands this text to copyDynCondition. It stands in a named namespace, whereas
// the messages below are private to this file.
VESK_RESOURCESTRING(frameConfigDynConditions, rsCopy, "(copy)");
}

namespace {

VESK_RESOURCESTRING(frameConfigDynConditions, Err_ConditionNameCantBeEmpty,
                    "Le nom ne la condition ne peut pas être vide");
VESK_RESOURCESTRING(frameConfigDynConditions, Ask_SaveChangesToCondition,
                    "Enregistrer les modifications apportées à la condition ?");
VESK_RESOURCESTRING(frameConfigDynConditions, Ask_SaveChangesToField,
                    "Enregistrer les modifications apportées au champ ?");

// The editor of a clause's value cell, chosen for each clause by its field
// and operator: a pick list of keys, a date typed as yyyy-mm-dd, or a text.
// Drawing a cell shows the name of the key it holds and never changes it.
class ClauseValueDelegate final : public QStyledItemDelegate {
public:
    ClauseValueDelegate(TfrmConfigDynConditions* page, const char* field, QObject* parent)
        : QStyledItemDelegate(parent), m_page(page), m_field(field)
    {}

    // A null return means the cell opens no editor. That is the result for a row that maps to no
    // clause and for an operator that takes no value.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = sourceRow(index);
        if (row < 0)
            return nullptr;
        if (m_field == "nullvalue")
            return QStyledItemDelegate::createEditor(parent, option, index);
        // Stays null unless a branch below builds an editor.
        QWidget* editor = nullptr;
        ShowFailures([&] {
            QString key, shown;
            if (db::DataSet* list = m_page->valueList(row, key, shown)) {
                auto* combo = new grid::LookupCombo(parent);
                combo->setSource(list, key, {shown});
                combo->setDropDownRows(20);
                editor = combo;
                return;
            }
            // Reached when valueList gives no list. A third-party clause also ends here if the
            // page was built without a third-party set, and is then typed as plain text through
            // the default case.
            switch (editorKind(row)) {
            case DynValueEditor::None: return;
            case DynValueEditor::Date: {
                auto* date = new QLineEdit(parent);
                // The validator matches the whole text, so the pattern needs no anchors. A partial
                // entry such as 2024-1 can be typed but is not yet acceptable input.
                date->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("\\d\\d\\d\\d-\\d\\d-\\d\\d")), date));
                date->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
                editor = date;
                return;
            }
            default: editor = new QLineEdit(parent); return;
            }
        });
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The combo is positioned by key, not by the text drawn in the cell: a stored "12" becomes
        // key 12 through clauseKey, and the combo finds the name itself.
        if (auto* combo = qobject_cast<grid::LookupCombo*>(editor)) {
            combo->setKeyValue(m_page->clauseKey(sourceRow(index), m_field.constData()));
            return;
        }
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // EditRole gives the cell's value, whereas initStyleOption replaces only the text that
            // is drawn.
            line->setText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // An empty choice or a blank text is stored as null, so "   " becomes null while " 5 " is
        // kept with its spaces. A chosen key is stored as text, 12 as "12", and clauseKey turns it
        // back into a number when the cell is read.
        QVariant value;
        if (auto* combo = qobject_cast<grid::LookupCombo*>(editor))
            value = combo->keyValue().isNull() ? QVariant() : QVariant(combo->keyValue().toString());
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            value = line->text().trimmed().isEmpty() ? QVariant() : QVariant(line->text());
        model->setData(index, value, Qt::EditRole);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base class fills in the text from the model, so the replacement has to come after
        // it.
        QStyledItemDelegate::initStyleOption(option, index);
        const int row = sourceRow(index);
        if (row >= 0)
            option->text = m_page->clauseText(row, m_field.constData());
    }

private:
    // Converts a row of the view into a row of qFields, since the two can differ in a grid. An
    // invalid index gives -1, which createEditor and initStyleOption test for.
    int sourceRow(const QModelIndex& index) const
    {
        return index.isValid() ? m_page->gFields->sourceRowAt(index.row()) : -1;
    }
    // Applies the same choice as valueList and clauseKey, from the same two values, so that the
    // editor, its list and its key agree.
    DynValueEditor editorKind(int row) const
    {
        return dynValueEditor(m_page->clauseValue(row, "fieldname"), m_page->clauseValue(row, "condop"));
    }

    TfrmConfigDynConditions* m_page;
    // The column this delegate serves: value1, value2 or nullvalue. There is one delegate for
    // each, since clauseKey and clauseText need the field's name.
    QByteArray m_field;
};

QString explanation()
{
    const QString text = QStringLiteral(
        "Lorsqu'un même champ est indiqué plusieurs fois (pour une même condition), Vesk considère un [B]OU[/B] "
        "entre les différentes valeurs.\n"
        "Lorsque les champs sont différents, c'est un [B]ET[/B] qui s'applique.\n"
        "Exemple : N° d'import supérieur à 100, tiers égal à 1 et tiers égal à 2 retiennent les lignes dont le "
        "N° d'import est supérieur à 100 [B]ET[/B] dont le tiers est 1 [B]OU[/B] 2.");
    // Escaping comes before the bracket marks are replaced. In the other order the bold and line
    // break tags would be escaped too and show up as text in the label.
    QString html = text.toHtmlEscaped();
    html.replace(QStringLiteral("[B]"), QStringLiteral("<b>"))
        .replace(QStringLiteral("[/B]"), QStringLiteral("</b>"))
        .replace(u'\n', QStringLiteral("<br>"));
    return html;
}

} // namespace

TfrmConfigDynConditions::TfrmConfigDynConditions(db::Connection& connection, db::DataSet* thirdParties, QWidget* parent)
    : QWidget(parent), qConditions(connection), qFields(connection), qTerritoires(connection),
      qTypesOfRights(connection), qTags(connection), m_connection(connection), m_thirdParties(thirdParties)
{
    setObjectName(QStringLiteral("frmConfigDynConditions"));
    qConditions.setSql(QStringLiteral("SELECT iddyncondition, name, tablename, primarykey FROM dynconditions "
                                      "WHERE tablename = :tablename ORDER BY name, iddyncondition"));
    qConditions.setUpdateTable(QStringLiteral("dynconditions"), {QStringLiteral("iddyncondition")});
    qFields.setSql(QStringLiteral("SELECT * FROM dyncondfields WHERE iddyncondition = :iddyncondition "
                                  "ORDER BY iddyncondfield"));
    qFields.setUpdateTable(QStringLiteral("dyncondfields"), {QStringLiteral("iddyncondfield")});
    // The clauses follow the current condition through iddyncondition, which is also the parameter
    // of the query above.
    qFields.setMaster(&qConditions, {QStringLiteral("iddyncondition")}, {QStringLiteral("iddyncondition")});
    qFields.setMasterFailureHandler([](std::exception_ptr e) { ShowFailure(e); });
    qTerritoires.setSql(QStringLiteral("SELECT idterritoire, tisn, nom FROM territoires ORDER BY nom, idterritoire"));
    qTypesOfRights.setSql(QStringLiteral("SELECT idtypeofright, name FROM typesofrights ORDER BY name"));
    qTags.setSql(QStringLiteral("SELECT idtag, name FROM tags WHERE objecttype = 'R' ORDER BY name"));
    // Only the structure is set here; the rows come from OpenFrame. The operators, by contrast,
    // are loaded once, just below.
    vtFields.addField(QStringLiteral("fieldname"), db::FieldType::String, 40);
    vtFields.addField(QStringLiteral("caption"), db::FieldType::String, 60);
    vtOperators.addField(QStringLiteral("condop"), db::FieldType::String, 20);
    vtOperators.addField(QStringLiteral("caption"), db::FieldType::String, 40);
    vtOperators.open();
    // The values go in the order the fields were added: condop, then caption.
    for (const DynConditionOperator& op : dynConditionOperators())
        vtOperators.appendRow({QString::fromUtf8(op.condop), QString::fromUtf8(op.caption)});

    // Throwing here stops a condition with an invalid name before it is posted, whichever way the
    // post was started: Post, the navigator or DuplicateCondition.
    qConditions.setBeforePost([this] {
        if (!dynConditionNameValid(qConditions.value(u"name")))
            throw db::Error::client(db::ClientCode::InvalidState, Err_ConditionNameCantBeEmpty.text());
    });
    // Both values pass through dynDecimalPoint together with the clause's field just before they
    // are stored. The nullvalue column is left as typed.
    qFields.setBeforePost([this] {
        const QVariant field = qFields.value(u"fieldname");
        for (const char* v : {"value1", "value2"})
            qFields.setValue(QAnyStringView(v), dynDecimalPoint(field, qFields.value(QAnyStringView(v))));
    });

    auto* h = new QHBoxLayout(this);
    auto* left = new QGroupBox(QStringLiteral("Conditions"), this);
    auto* ll = new QVBoxLayout(left);
    std::vector<grid::GridColumn> conditions{kit::column(QStringLiteral("iddyncondition"), QStringLiteral("N°"), 45),
                                             kit::column(QStringLiteral("name"), QStringLiteral("Conditions"), 220)};
    conditions[0].readOnly = true;
    gConditions = kit::editableGrid(left, &qConditions, std::move(conditions));
    gConditions->setObjectName(QStringLiteral("gConditions"));
    gConditions->setFilterRowVisible(true);
    navConditions = kit::navigator(left, &qConditions);
    bDuplicate = new QPushButton(QStringLiteral("Dupliquer cette condition"), left);
    bDuplicate->setObjectName(QStringLiteral("bDuplicate"));
    ll->addWidget(gConditions, 1);
    auto* lb = new QHBoxLayout;
    lb->addWidget(navConditions);
    lb->addWidget(bDuplicate);
    lb->addStretch();
    ll->addLayout(lb);
    h->addWidget(left, 1);

    auto* right = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Nom"), this));
    eName = kit::edit(this, this, &qConditions, "name");
    eName->setObjectName(QStringLiteral("Ename"));
    nameRow->addWidget(eName, 1);
    lKey = new QLabel(this);
    lKey->setObjectName(QStringLiteral("lKey"));
    lKey->setMinimumWidth(50);
    nameRow->addWidget(lKey);
    right->addLayout(nameRow);
    std::vector<grid::GridColumn> clauses{
        kit::lookupColumn(QStringLiteral("fieldname"), QStringLiteral("FieldName"), &vtFields,
                          QStringLiteral("fieldname"), {QStringLiteral("caption")}, 200),
        kit::lookupColumn(QStringLiteral("condop"), QStringLiteral("Operator"), &vtOperators, QStringLiteral("condop"),
                          {QStringLiteral("caption")}, 140),
        kit::column(QStringLiteral("value1"), QStringLiteral("Value1"), 160),
        kit::column(QStringLiteral("value2"), QStringLiteral("Value2"), 120),
        kit::column(QStringLiteral("nullvalue"), QStringLiteral("Remplacer valeur nulle par"), 160)};
    // Position 3 is value2. The test reads the operator through clauseValue, so a newly picked
    // operator counts before the clause is posted.
    clauses[3].editableAt = [this](int row) { return dynTakesSecondValue(clauseValue(row, "condop")); };
    gFields = kit::editableGrid(this, &qFields, std::move(clauses));
    gFields->setObjectName(QStringLiteral("gFields"));
    // The column numbers follow the order of the clauses vector: 2 is value1, 3 is value2 and 4 is
    // nullvalue. Reordering that vector means changing them here and in the editableAt line above.
    gFields->view()->setItemDelegateForColumn(2, new ClauseValueDelegate(this, "value1", gFields));
    gFields->view()->setItemDelegateForColumn(3, new ClauseValueDelegate(this, "value2", gFields));
    gFields->view()->setItemDelegateForColumn(4, new ClauseValueDelegate(this, "nullvalue", gFields));
    right->addWidget(gFields, 1);
    navFields = kit::navigator(this, &qFields);
    right->addWidget(navFields);
    auto* note = new QLabel(explanation(), this);
    note->setObjectName(QStringLiteral("lExplanation"));
    note->setWordWrap(true);
    note->setTextFormat(Qt::RichText);
    right->addWidget(note);
    h->addLayout(right, 2);

    connect(bDuplicate, &QPushButton::clicked, this, [this] { ShowFailures([this] { DuplicateCondition(); }); });
    connect(&qConditions, &db::DataSet::stateChanged, this, [this](db::DataSet::State s) {
        if (s == db::DataSet::State::Insert) {
            // Neither column is in the grid, so the page fills them in. Without tablename the new
            // condition would not come back from the query, which selects by it.
            qConditions.setValue(u"tablename", TableName);
            qConditions.setValue(u"primarykey", PrimaryKey);
            // A new condition has no clauses yet; those shown were the
            // previous condition's.
            ShowFailures([this] {
                // A clause still in edit is posted before the query is reopened for another key.
                if (qFields.isEditing())
                    qFields.post();
                // In SQL a comparison with null is true for no row, so the reopened query comes
                // back empty.
                qFields.setParam(u"iddyncondition", QVariant());
                qFields.open();
            });
        }
        // Runs on each state change, so posting a new condition unlocks its clauses at once.
        updateFields();
    });
    // Moving to another row or re-reading the list can change the current key without a change of
    // state, hence these two further signals.
    connect(&qConditions, &db::DataSet::currentRowChanged, this, [this] { updateFields(); });
    connect(&qConditions, &db::DataSet::rowsReset, this, [this] { updateFields(); });
    connect(&qFields, &db::DataSet::stateChanged, this, [this](db::DataSet::State s) {
        // Links the new clause to its condition. The id exists by then because updateFields keeps
        // the clause grid and navigator disabled for an unsaved condition.
        if (s == db::DataSet::State::Insert)
            qFields.setValue(u"iddyncondition", qConditions.value(u"iddyncondition"));
    });
    updateFields();
}

QVariant TfrmConfigDynConditions::clauseValue(int row, const char* field) const
{
    // The row being edited holds what is typed, not yet what is stored.
    if (qFields.isEditing() && row == qFields.recNo())
        return qFields.value(QAnyStringView(field));
    // A row outside the query, such as -1 or rowCount(), gives a null value instead of a read out
    // of range.
    return row >= 0 && row < qFields.rowCount() ? qFields.valueAt(row, QAnyStringView(field)) : QVariant();
}

// Turns the stored value into the key type of its list. Third parties go through dynLookupKey; the
// others are parsed as integers, so " 12 " gives 12, while an empty or non-numeric value gives
// null, meaning no key.
QVariant TfrmConfigDynConditions::clauseKey(int row, const char* field)
{
    const QVariant v = clauseValue(row, field);
    if (dynValueEditor(clauseValue(row, "fieldname"), clauseValue(row, "condop")) == DynValueEditor::ThirdParty)
        return dynLookupKey(v);
    bool ok = false;
    const int key = v.toString().trimmed().toInt(&ok);
    return ok ? QVariant(key) : QVariant();
}

// Gives the text drawn in a cell. For a tag clause holding "5", valueList returns qTags with idtag
// and name, clauseKey gives 5, and the name in the row found is shown.
QString TfrmConfigDynConditions::clauseText(int row, const char* field)
{
    const QVariant v = clauseValue(row, field);
    if (qstrcmp(field, "nullvalue") == 0)
        return v.isNull() ? QStringLiteral("<NULL>") : v.toString();
    try {
        QString key, shown;
        if (db::DataSet* list = valueList(row, key, shown)) {
            const int at = grid::lookupRowOf(list, key, clauseKey(row, field));
            // A key that is not in the list draws as an empty cell; the stored value is shown only
            // when there is no list or it cannot be read.
            return at < 0 ? QString() : list->valueAt(at, shown).toString();
        }
    } catch (const std::exception&) {
        // a list that cannot be read: the value as it is stored
    }
    return v.toString();
}

// Returns the list a clause's value is picked from and names its key and display fields. A null
// result means there is no list, and callers must test it before using the names: keyField may be
// left unset.
db::DataSet* TfrmConfigDynConditions::valueList(int row, QString& keyField, QString& shownField)
{
    shownField = QStringLiteral("nom");
    switch (dynValueEditor(clauseValue(row, "fieldname"), clauseValue(row, "condop"))) {
    case DynValueEditor::ThirdParty: keyField = QStringLiteral("idthirdparty"); return m_thirdParties;
    case DynValueEditor::Territory: keyField = QStringLiteral("idterritoire"); return &qTerritoires;
    // Shares the territory query with the case above but matches on tisn instead of idterritoire,
    // so the stored values of the two kinds are not interchangeable.
    case DynValueEditor::Tisn: keyField = QStringLiteral("tisn"); return &qTerritoires;
    case DynValueEditor::TypeOfRight:
        keyField = QStringLiteral("idtypeofright");
        shownField = QStringLiteral("name");
        return &qTypesOfRights;
    case DynValueEditor::Tag:
        keyField = QStringLiteral("idtag");
        shownField = QStringLiteral("name");
        return &qTags;
    default: return nullptr;
    }
}

void TfrmConfigDynConditions::updateFields()
{
    // Clauses belong to a saved condition.
    const bool saved = qConditions.isActive() && qConditions.state() != db::DataSet::State::Insert
                       && qConditions.recNo() >= 0 && !qConditions.value(u"iddyncondition").isNull();
    gFields->setEnabled(saved);
    navFields->setEnabled(saved);
    bDuplicate->setEnabled(saved);
    // Computed apart from saved because the label depends only on whether the row has a key, not
    // on the state of the query.
    const QVariant key =
        qConditions.isActive() && qConditions.recNo() >= 0 ? qConditions.value(u"iddyncondition") : QVariant();
    lKey->setText(key.isNull() ? QString() : key.toString());
}

void TfrmConfigDynConditions::OpenFrame()
{
    // The field list is read anew at every showing.
    vtFields.close();
    vtFields.open();
    const TSLTable catalogue = CreateSLTable_Rights();
    std::vector<std::pair<QString, QString>> entries;
    for (const TSLField& f : catalogue)
        entries.emplace_back(f.descr_long, f.fieldname);
    // Sorts by caption without regard to case and breaks ties by field name, so "Date" and "date"
    // keep a fixed order between showings.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const int c = QString::compare(a.first, b.first, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.second < b.second;
    });
    // The pairs hold the caption first for sorting, but vtFields was declared with fieldname
    // first, so they are swapped here.
    for (const auto& [caption, name] : entries)
        vtFields.appendRow({name, caption});
    // Later showings keep the loaded conditions unless TableName differs from the name the query
    // was last opened with.
    if (!qConditions.isActive() || qConditions.param(u"tablename") != TableName) {
        qConditions.setParam(u"tablename", TableName);
        qConditions.open();
    }
    // Opening the conditions may already have opened the clauses as their detail; if not, they are
    // opened here. With no current condition the null key gives an empty list.
    if (!qFields.isActive()) {
        qFields.setParam(u"iddyncondition",
                         qConditions.recNo() >= 0 ? qConditions.value(u"iddyncondition") : QVariant());
        qFields.open();
    }
    for (db::Query* q : {&qTerritoires, &qTypesOfRights, &qTags})
        if (!q->isActive())
            q->open();
    // The third-party set comes from the caller and may be null. It is opened here only if it is a
    // Query; another kind of data set is left to its owner.
    if (m_thirdParties && !m_thirdParties->isActive())
        if (auto* q = qobject_cast<db::Query*>(m_thirdParties))
            q->open();
    updateFields();
}

void TfrmConfigDynConditions::DuplicateCondition()
{
    if (!qConditions.isActive() || qConditions.recNo() < 0 || qConditions.state() == db::DataSet::State::Insert)
        return;
    // What is typed is saved before it is copied.
    if (qFields.isEditing())
        qFields.post();
    if (qConditions.isEditing())
        qConditions.post();
    // Read after the posts, so the copy starts from a condition already stored.
    const int source = qConditions.value(u"iddyncondition").toInt();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor on every way out: the early return, the normal end and an
    // exception from the copy or the refresh.
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    const int copy = copyDynCondition(m_connection, source, frameConfigDynConditions::rsCopy.text());
    // Zero means no copy was made, so the list and the current row stay as they are.
    if (copy == 0)
        return;
    // The copy was written outside this query, so the list must be re-read before locate can find
    // it. If condition 7 was copied as 12, the page ends on 12.
    qConditions.refresh();
    qConditions.locate({QStringLiteral("iddyncondition")}, {copy});
}

void TfrmConfigDynConditions::Post()
{
    // Each set is tested separately, since a clause and its condition can be in edit at the same
    // time. The clause goes first, as in DuplicateCondition.
    if (qFields.isEditing())
        qFields.post();
    if (qConditions.isEditing())
        qConditions.post();
}

void TfrmConfigDynConditions::Cancel()
{
    qFields.cancel();
    qConditions.cancel();
}

void TfrmConfigDynConditions::OnCloseQuery(bool& canClose)
{
    // Each data set is paired with its own question, and one that is not in edit is passed over
    // without asking.
    const std::pair<db::DataSet*, const i18n::ResourceString*> asked[] = {{&qConditions, &Ask_SaveChangesToCondition},
                                                                          {&qFields, &Ask_SaveChangesToField}};
    for (auto [ds, question] : asked) {
        if (!ds->isEditing())
            continue;
        switch (Ask(question->text(), {Answer::Yes, Answer::No, Answer::Cancel}, MessageKind::Warning)) {
        case Answer::Yes: ds->post(); break;
        case Answer::No: ds->cancel(); break;
        // The flag is only ever lowered here, so a refusal already set by the caller is kept.
        default: canClose = false; break;
        }
    }
}

} // namespace vesk
