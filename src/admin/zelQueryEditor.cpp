/*
 * Lets a user pick, write, save and run SQL queries, and shows the rows in a grid, a pivot or an
 * exported file. FRequete is the model: showModel copies it to the controls, and readEditors
 * copies them back before a save or a run. A run asks for the parameters, opens a ResultSet on a
 * worker thread over ThreadConnection, and ends in taskEnded on the GUI thread, which hands q1 to
 * the views. The views receive a raw pointer to q1, so they are detached before it is replaced or
 * freed. A registration function at the end supplies the window and its lookups.
 */
#include "zelQueryEditor.h"

#include "PivotView.h"
#include "SqlEditor.h"

#include "platform/core/Failure.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataNavigator.h"
#include "platform/grid/GridColumn.h"
#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"
#include "platform/spreadsheet/XlsxWriter.h"
#include "shell/DataModule.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>

namespace vesk {

namespace {
VESK_RESOURCESTRING(zelQueryEditor, Cap_FillParameters, "Renseigner les paramètres...");
VESK_RESOURCESTRING(zelQueryEditor, Cap_Cancel, "Annuler");
VESK_RESOURCESTRING(zelQueryEditor, Cap_ToggleEditMode, "Basculer en mode modification");
VESK_RESOURCESTRING(zelQueryEditor, Cap_FitColumns, "Adaptation des colonnes");
VESK_RESOURCESTRING(zelQueryEditor, Cap_ExportExcel, "Exporter les données au format Excel");
VESK_RESOURCESTRING(zelQueryEditor, Cap_ExportCsv, "Exporter les données au format CSV");
VESK_RESOURCESTRING(zelQueryEditor, Cap_SaveQuery, "Enregistrer la requête");
VESK_RESOURCESTRING(zelQueryEditor, Cap_FieldName, "Nom");
VESK_RESOURCESTRING(zelQueryEditor, Cap_TypeInteger, "Entier");
VESK_RESOURCESTRING(zelQueryEditor, Cap_TypeString, "Chaîne");
VESK_RESOURCESTRING(zelQueryEditor, Cap_TypeDate, "Date");
VESK_RESOURCESTRING(zelQueryEditor, Cap_TypeFloat, "Flottant");
VESK_RESOURCESTRING(zelQueryEditor, Cap_TypeBoolean, "Booléen");
VESK_RESOURCESTRING(zelQueryEditor, Cap_FieldType, "Type");
VESK_RESOURCESTRING(zelQueryEditor, Cap_FieldFormat, "Format");
VESK_RESOURCESTRING(zelQueryEditor, Cap_FieldLabel, "Libellé");
VESK_RESOURCESTRING(zelQueryEditor, Cap_FieldTotal, "total");
VESK_RESOURCESTRING(zelQueryEditor, Cap_FieldCount, "Compter");
VESK_RESOURCESTRING(zelQueryEditor, Cap_FieldGroup, "Grouper");
VESK_RESOURCESTRING(zelQueryEditor, Cap_FieldKey, "Key ?");
VESK_RESOURCESTRING(zelQueryEditor, Cap_FieldEditable, "Modif ?");
VESK_RESOURCESTRING(zelQueryEditor, Cap_FieldHidden, "Invisible ?");
VESK_RESOURCESTRING(zelQueryEditor, Ask_SaveModifiedQuery,
                    "Attention, la requête a été modifiée. Voulez-vous l'enregistrer avant d'en créer une nouvelle ?");
VESK_RESOURCESTRING(zelQueryEditor, Msg_QueryModified, "Requête modifiée");
VESK_RESOURCESTRING(zelQueryEditor, Err_QueryNotFound, "Erreur: la requête %s n'existe pas");
VESK_RESOURCESTRING(zelQueryEditor, Err_CannotReadFile, "Problème à la lecture de %s");
VESK_RESOURCESTRING(zelQueryEditor, Err_NothingToExport, "Aucun résultat à exporter");
// The two %s are filled in the order of the list given to format: the file first, then the reason
// of the failure.
VESK_RESOURCESTRING(zelQueryEditor, Err_CannotWrite, "Impossible d'écrire %s : %s");
VESK_RESOURCESTRING(zelQueryEditor, Msg_Running, "Exécution...");
VESK_RESOURCESTRING(zelQueryEditor, Msg_LoadingResults, "Chargement des résultats...");
VESK_RESOURCESTRING(zelQueryEditor, Msg_FittingColumns, "Adaptation des colonnes...");

// The types that addFieldRow offers after a blank entry. A loaded query may hold another code;
// that row's box then gets it as an extra entry, so a save does not lose it.
const QStringList kFieldTypes{QStringLiteral("dat"), QStringLiteral("dbl"), QStringLiteral("int"),
                              QStringLiteral("str")};
// Column numbers of fieldGrid. The order must stay that of the labels in showFieldHeaders and the
// count that of the ten columns created in the constructor, as cells are written and read back by
// these numbers alone.
enum FieldColumn { FName, FType, FFormat, FLibelle, FTotal, FCompter, FGrouper, FKey, FModif, FInvisible };
// Column numbers of paramGrid, in the order of its four header labels. PType holds a combo box as
// a cell widget, so its value is read with cellWidget and not with cellText.
enum ParamColumn { PName, PType, PLabel, PDefault };

// The number of decimals that a declared format ("0.00", "#,##0.000")
// shows, as the grid's display format of a field of that kind.
grid::DisplayFormat declaredFormat(const TSQLColumn& c, db::FieldType t)
{
    // The declaration counts only when the field that the server returned is of the same kind:
    // "dat" on a text field falls through to the default. The format text plays no part for dates;
    // the field's own type decides whether the time is shown.
    if (c.typ == QLatin1String("dat") && isDateType(t))
        return t == db::FieldType::Date ? grid::DisplayFormat::date() : grid::DisplayFormat::dateTime();
    if ((c.typ == QLatin1String("int") || c.typ == QLatin1String("dbl")) && isNumberType(t)) {
        // Counts the run of 0 and # right after the point: "#,##0.000" has its point at index 5
        // and gives 3, "0.0#" gives 2, and in "0.00 %" the blank ends the run at 2.
        const qsizetype point = c.format.indexOf(u'.');
        int decimals = 0;
        if (point >= 0)
            for (qsizetype i = point + 1; i < c.format.size() && (c.format[i] == u'0' || c.format[i] == u'#'); ++i)
                ++decimals;
        // Without a point the number is shown as an integer, for "dbl" as well as for "int". This
        // is also the case of an empty format.
        if (point < 0)
            return {grid::DisplayFormat::Kind::Integer, 0};
        return grid::DisplayFormat::number(decimals);
    }
    // The default format means that nothing was declared for this field; loadResults recognises it
    // by its kind and leaves the column's format as it was.
    return {};
}

// Keeps the part below one hour, so the value fits an int and a QTime. 3725250 ms, which is 1 h 2
// min 5.25 s, leaves 125250 ms and reads "02:05.250".
QString elapsedText(qint64 ms)
{
    return QTime(0, 0).addMSecs(int(ms % (3600 * 1000))).toString(QStringLiteral("mm:ss.zzz"));
}

// A table cell that can be ticked but not typed in, since the flags leave out Qt::ItemIsEditable.
// The table takes ownership of the item with setItem.
QTableWidgetItem* checkItem(bool on)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

// A cell that was given no item reads as empty text, so callers need not test for null.
QString cellText(const QTableWidget* t, int row, int col)
{
    const QTableWidgetItem* item = t->item(row, col);
    return item ? item->text() : QString();
}
// A cell without an item counts as not ticked, as in cellText.
bool cellChecked(const QTableWidget* t, int row, int col)
{
    const QTableWidgetItem* item = t->item(row, col);
    return item && item->checkState() == Qt::Checked;
}

// The result set of a run. An edited row is written only when its key
// still names exactly one row of the table, within the same transaction:
// a key that is not unique there, or a row deleted meanwhile by another
// user, is refused instead of writing several rows or none.
class ResultSet : public db::Query {
public:
    using db::Query::Query;
    // Set by ToggleEditMode before the grid accepts edits; empty while the result is read-only.
    QString table;
    // Serves both as the name of the result's field, to find the value read, and as the column
    // name in the WHERE clause. The result must therefore show the key under the table's own
    // column name.
    QString key;

protected:
    // Runs for one edited row. The check, the write and the commit come in this order in one
    // transaction, and a Failure thrown on the way leaves before the commit. The key is taken from
    // the values before the edit, since that is how the row is known to the table.
    void applyUpdate(int row, const std::vector<QVariant>& before, std::vector<QVariant>& after) override
    {
        db::Connection& c = connection();
        db::TransactionGuard t(c);
        const QVariant id = before[size_t(fieldNo(key))];
        // PostgreSQL refuses FOR UPDATE next to an aggregate, so the inner SELECT, with an empty
        // column list, locks the rows and the outer one counts them. The locks last until the
        // transaction ends: no other session can change or delete the row between this count and
        // the write.
        const db::Result n =
            c.exec(QStringLiteral("SELECT count(*) FROM (SELECT FROM ") + db::qualifiedName(table)
                       + QStringLiteral(" WHERE ") + db::quoteIdentifier(key) + QStringLiteral(" = $1 FOR UPDATE) x"),
                   {db::toWire(id, key)});
        // With the key 45, a count of 0 means the row is gone, 1 lets the write go on, and 3 would
        // mean that one edit changes three rows.
        const qint64 count = n.text(0, 0).toLongLong();
        if (count == 0)
            throw Failure(QStringLiteral("La ligne dont ") + key + QStringLiteral(" vaut ") + id.toString()
                          + QStringLiteral(" n'existe plus dans ") + table + QStringLiteral(" : rien n'est écrit"));
        if (count > 1)
            throw Failure(QStringLiteral("La clé ") + key + QStringLiteral(" = ") + id.toString()
                          + QStringLiteral(" désigne ") + QString::number(count) + QStringLiteral(" lignes de ") + table
                          + QStringLiteral(" : rien n'est écrit"));
        // The base class does the write itself. It must stay between the count and the commit to
        // run under the locks just taken.
        db::Query::applyUpdate(row, before, after);
        t.commit();
    }
};

} // namespace

// ---------------------------------------------------------------- prompt

TzelParamsPrompt::TzelParamsPrompt(const QList<TSQLParam>& params, const TLookupList& lookups,
                                   db::Connection& connection, QStringList* notFound, QWidget* parent)
    : QDialog(parent), m_params(params)
{
    // Lays the prompt out by hand, without a layout: one line of 24 pixels for each parameter, the
    // label at x = 10 and the editor at x = 350. The type code of the parameter chooses the
    // editor, and the built-in codes are tested before the registered lookups.
    setWindowTitle(Cap_FillParameters);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFont(QFont(QStringLiteral("Tahoma")));
    const int n = int(params.size());
    setFixedHeight(24 * (n + 2));
    resize(600, 24 * (n + 2));
    for (int i = 0; i < n; ++i) {
        const TSQLParam& p = params[i];
        auto* label = new QLabel(p.libelle, this);
        label->move(10, 24 * i + 10);
        const QVariant& def = p.defaultValue;
        QWidget* ed = nullptr;
        if (p.typ == QLatin1String("str")) {
            auto* e = new QLineEdit(def.isNull() ? QString() : def.toString(), this);
            e->setGeometry(350, 24 * i + 7, 240, 21);
            ed = e;
        } else if (p.typ == QLatin1String("int")) {
            auto* e = new QSpinBox(this);
            // A QSpinBox goes from 0 to 99 unless told otherwise and setValue clamps to the range,
            // so a default of 1200 would be shown as 99 without this line.
            e->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            if (!def.isNull()) {
                // The default may be text: " 42 " gives 42 once trimmed, while "4.5" or "abc" is
                // no integer and gives 0.
                bool ok = false;
                const int v = def.toString().trimmed().toInt(&ok);
                e->setValue(ok ? v : 0);
            }
            ed = e;
        } else if (p.typ == QLatin1String("dbl")) {
            auto* e = new QDoubleSpinBox(this);
            // Widened for the same reason as the integer box, whose default range is as narrow.
            // With two decimals a default of 1.239 is rounded to 1.24 as soon as it is set.
            e->setRange(-1e15, 1e15);
            e->setDecimals(2);
            if (!def.isNull())
                e->setValue(def.toDouble());
            ed = e;
        } else if (p.typ == QLatin1String("dat")) {
            auto* e = new QDateEdit(this);
            e->setCalendarPopup(true);
            e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            // A QDateEdit cannot be empty, so its lowest date is given up as a marker. Qt shows
            // the special text in place of the minimum, and value() turns that date into a null.
            e->setMinimumDate(QDate(100, 1, 1));
            e->setSpecialValueText(QStringLiteral(" ")); // the minimum stands for no date
            QDate d;
            if (!def.isNull()) {
                // Two forms of default are understood: a date or its ISO text through toDate, then
                // the form shown in the editor, such as "25/12/2020".
                d = def.toDate();
                if (!d.isValid())
                    d = QDate::fromString(def.toString(), QStringLiteral("dd/MM/yyyy"));
            }
            // A missing or unreadable default ends on the marker date, so the editor looks blank
            // instead of proposing a wrong day.
            e->setDate(d.isValid() ? d : e->minimumDate());
            ed = e;
        } else if (p.typ == QLatin1String("boo")) {
            auto* e = new QCheckBox(this);
            if (!def.isNull())
                e->setChecked(def.toBool());
            ed = e;
        } else if (const TLookup* l = lookups.findByName(p.typ)) {
            // The lookup's SQL runs here, while the prompt is being built, on the connection
            // received. If it fails, the exception leaves the constructor and bExecuteClick
            // reports it before anything was run.
            auto* e = new QComboBox(this);
            e->setFixedWidth(200);
            e->setMaxVisibleItems(20);
            // The blank first entry has a null id and means no choice. The search for the default
            // below starts at index 1 to pass over it.
            e->addItem(QString(), QVariant());
            auto q = std::make_unique<db::Query>(connection);
            q->setSql(l->sql);
            q->open();
            // The text shown comes from a field called "name" or, failing that, "nom". With
            // neither, the entries are blank but still carry their ids, which are read from the
            // field "id".
            const int nameField = q->fieldIndex("name") >= 0 ? q->fieldIndex("name") : q->fieldIndex("nom");
            for (int r = 0; r < q->rowCount(); ++r)
                e->addItem(nameField >= 0 ? q->valueAt(r, nameField).toString() : QString(), q->valueAt(r, "id"));
            // An exact match compares variants, and the text "45" need not equal the number 45.
            // The loop after it therefore compares both sides as text when the first search finds
            // nothing.
            const int at = def.isNull() || def.toString().isEmpty()
                               ? -1
                               : e->findData(def.toString(), Qt::UserRole, Qt::MatchExactly);
            int found = at;
            if (found < 0 && !def.isNull())
                for (int k = 1; k < e->count(); ++k)
                    if (e->itemData(k).toString() == def.toString())
                        found = k;
            // A default that is no longer in the list falls back on the blank entry, which is sent
            // as a null.
            e->setCurrentIndex(found < 0 ? 0 : found);
            m_lookups.push_back(std::move(q));
            ed = e;
        } else if (notFound) {
            *notFound << p.typ;
        }
        // Appended even when it is null, for a type that nothing recognises. The index in
        // m_editors thus stays the index of the parameter, which isBound, value and newDefault
        // rely on.
        m_editors << ed;
        if (ed) {
            // The name makes an editor findable from outside, for the code behind answerPrompt for
            // instance: the parameter "debut" has the editor "param_debut". The line edit already
            // got its place with its geometry, so the others alone are moved.
            ed->setObjectName(QStringLiteral("param_") + p.name);
            if (!qobject_cast<QLineEdit*>(ed))
                ed->move(350, 24 * i + 7);
        }
    }
    // The buttons go under the last line: with 3 parameters, at y = 82. The final height is then
    // the larger of 24 * 5 = 120 and 72 + 14 + the height of the button, so a tall button of 40
    // pixels gives 126.
    auto* cancel = new QPushButton(Cap_Cancel, this);
    cancel->move(10, 24 * n + 10);
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setDefault(true);
    ok->move(600 - 10 - ok->sizeHint().width(), 24 * n + 10);
    // the buttons need a little more than the rows' height
    setFixedHeight(std::max(24 * (n + 2), 24 * n + 14 + ok->sizeHint().height()));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

TzelParamsPrompt::~TzelParamsPrompt() = default;

// Tells bExecuteClick whether to give parameter i to the query. A parameter without an editor is
// left out, and one with a list is bound only if its type starts with "lu_", in upper or lower
// case. An index out of range also gives false, as QList::value returns null there.
bool TzelParamsPrompt::isBound(int i) const
{
    QWidget* ed = m_editors.value(i);
    if (!ed)
        return false;
    if (qobject_cast<QComboBox*>(ed))
        return m_params[i].typ.toLower().startsWith(QLatin1String("lu_"));
    return true;
}

// Tries the editor classes one after the other. A null editor fails each cast and gives an invalid
// variant at the end, so a caller tests isBound first to tell it from a real null.
QVariant TzelParamsPrompt::value(int i) const
{
    QWidget* ed = m_editors.value(i);
    if (auto* e = qobject_cast<QLineEdit*>(ed))
        return e->text();
    if (auto* e = qobject_cast<QSpinBox*>(ed))
        return e->value();
    if (auto* e = qobject_cast<QDoubleSpinBox*>(ed))
        return e->value();
    // The marker date set in the constructor becomes a null that still has the type QDate, so the
    // query knows what kind of null it is given.
    if (auto* e = qobject_cast<QDateEdit*>(ed))
        return e->date() == e->minimumDate() ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(e->date());
    if (auto* e = qobject_cast<QCheckBox*>(ed))
        return e->isChecked();
    if (auto* e = qobject_cast<QComboBox*>(ed)) {
        // The blank entry gives a null of type int; another entry gives its id as an int, whatever
        // type the lookup's SQL returned.
        const QVariant id = e->currentData();
        return id.isNull() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(id.toInt());
    }
    return {};
}

// The answer to be proposed at the next run. A typed null from value() is turned into an invalid
// variant, which the prompt reads as no default at all.
QVariant TzelParamsPrompt::newDefault(int i) const
{
    const QVariant v = value(i);
    return v.isNull() ? QVariant() : v;
}

// ---------------------------------------------------------------- window

TFzelQueryEditor::TFzelQueryEditor(db::Connection& connection, TDoubleClickFunc doubleClick,
                                   const QString& officialPrefix, const QString& singleQueryFileName,
                                   const QString& queriesPath, const QString& defaultExtension, bool inEnglish,
                                   QWidget* parent)
    : QWidget(parent), MyConnection(connection), DoubleClickFunc(std::move(doubleClick)), m_prefix(officialPrefix),
      QueriesPath(queriesPath), DefaultExtension(defaultExtension), InEnglish(inEnglish)
{
    // A bare name gets the suffix .sql here, not DefaultExtension: "tarifs" becomes "tarifs.sql".
    // The test that follows needs the full name.
    QString single = singleQueryFileName;
    if (!single.isEmpty() && QFileInfo(single).suffix().isEmpty())
        single += QStringLiteral(".sql");
    // Checked before any control or session is created, so a wrong name costs nothing more than
    // the exception.
    if (!single.isEmpty() && !QFileInfo::exists(single))
        throw Failure(Err_QueryNotFound.format({single}));

    setObjectName(QStringLiteral("FzelQueryEditor"));
    // The window deletes itself once a close is accepted. Whoever created it must not use the
    // pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Éditeur de requêtes"));

    // The runs go on a session of the window's own, so that an interrupted
    // or long statement never holds the program's session.
    ThreadConnection = connection.clone();
    // The runs go through this session, and so do the writes of edited rows, since a ResultSet is
    // built on it. The lookups, the table chooser and the structure tree use MyConnection from the
    // GUI thread.
    ThreadConnection->connect();

    cbQueries = new QComboBox(this);
    cbQueries->setObjectName(QStringLiteral("cbQueries"));
    cbQueries->setMaxVisibleItems(30);
    cbQueries->setEditable(true); // typing searches the list
    // Typed text must not become an entry: the position in the box is used as the index into
    // queries, and an extra entry would shift the two apart.
    cbQueries->setInsertPolicy(QComboBox::NoInsert);
    cbQueries->installEventFilter(this); // the wheel never changes the query
    auto* chooser = new QWidget(this);
    auto* chooserLayout = new QHBoxLayout(chooser);
    chooserLayout->setContentsMargins(4, 4, 4, 0);
    auto* lQueries = new QLabel(QStringLiteral("Requêtes"), this);
    lQueries->setObjectName(QStringLiteral("lQueries"));
    chooserLayout->addWidget(lQueries);
    chooserLayout->addWidget(cbQueries, 1);

    // --- Résultats
    vSql = new grid::DataGrid(this);
    vSql->setObjectName(QStringLiteral("vSql"));
    vSql->setReadOnly(true);
    vSql->setFilterRowVisible(true);
    vSql->setFooterVisible(true);
    vSql->setGroupFootersVisible(true);
    vSql->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // One double click calls DoubleClickFunc once for each field of the row, with its name and
    // value: a row of idcontrat and libelle makes two calls. sourceRow indexes q1 directly, so it
    // is checked against the rows that are there now.
    connect(vSql, &grid::DataGrid::cellDoubleClicked, this, [this](int sourceRow, int) {
        ShowFailures([&] {
            if (!DoubleClickFunc || !q1 || sourceRow < 0 || sourceRow >= q1->rowCount())
                return;
            for (int i = 0; i < q1->fieldCount(); ++i)
                DoubleClickFunc(q1->field(i).name, q1->valueAt(sourceRow, i));
        });
    });
    connect(vSql, &grid::DataGrid::editFailed, this,
            [](const QString& message) { ShowMessage(message, MessageKind::Error); });
    auto* navigator = new grid::DataNavigator(this);
    navigator->setObjectName(QStringLiteral("navigator"));
    navigator->setButtons({grid::DataNavigator::Post, grid::DataNavigator::Cancel, grid::DataNavigator::Refresh});
    const int editButton = navigator->addButton(Cap_ToggleEditMode, QIcon::fromTheme(QStringLiteral("document-edit")));
    const int fitButton = navigator->addButton(Cap_FitColumns, QIcon::fromTheme(QStringLiteral("zoom-fit-best")));
    navigator->setInfoVisible(true);
    // addButton returns an offset and the handler receives Custom plus that offset. The buttons
    // Post, Cancel and Refresh pass through with handled untouched.
    navigator->setHandler([this, editButton, fitButton](int button, bool& handled) {
        if (button == grid::DataNavigator::Custom + editButton) {
            handled = true;
            ToggleEditMode();
        } else if (button == grid::DataNavigator::Custom + fitButton) {
            handled = true;
            vSql->fitColumnsToContents();
        }
    });
    connect(navigator, &grid::DataNavigator::failed, this,
            [](const QString& message) { ShowMessage(message, MessageKind::Error); });
    aEditMode = new QAction(QStringLiteral("Basculer en mode modification"), this);
    aEditMode->setObjectName(QStringLiteral("aEditMode"));
    connect(aEditMode, &QAction::triggered, this, [this] { ToggleEditMode(); });
    cbUpdateTable = new QComboBox(this);
    cbUpdateTable->setObjectName(QStringLiteral("cbUpdateTable"));
    // Editable, so a table that the list lacks can be typed in; ToggleEditMode reads the text and
    // not the index.
    cbUpdateTable->setEditable(true);
    cbUpdateTable->setMinimumWidth(200);
    cbUpdateTable->setToolTip(QStringLiteral("La table où les lignes modifiées sont écrites, par leur clé"));
    auto* resultsPage = new QWidget(this);
    resultsPage->setObjectName(QStringLiteral("tsResults"));
    auto* resultsLayout = new QVBoxLayout(resultsPage);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    auto* resultsBar = new QHBoxLayout;
    resultsBar->addWidget(navigator);
    auto* lUpdateTable = new QLabel(QStringLiteral("Table modifiée"), this);
    lUpdateTable->setObjectName(QStringLiteral("lUpdateTable"));
    resultsBar->addWidget(lUpdateTable);
    resultsBar->addWidget(cbUpdateTable);
    resultsBar->addStretch(1);
    resultsLayout->addWidget(vSql, 1);
    resultsLayout->addLayout(resultsBar);
    m_navigator = navigator;

    // --- Conception
    msql = new SqlEditor(this);
    msql->setObjectName(QStringLiteral("msql"));
    msql->setTabChangesFocus(false);
    msql->installEventFilter(this); // tabs are written as spaces
    // The SQL text keeps its own modified flag in the document, apart from EditorsModified. The
    // save button depends on both, hence this connection.
    connect(msql->document(), &QTextDocument::modificationChanged, this, [this] { updateSaveButton(); });

    const auto lineEdit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        // textEdited fires for what the user types and not for setText, so showModel can fill the
        // fields without marking the query as modified.
        connect(e, &QLineEdit::textEdited, this, [this] { setModified(true); });
        return e;
    };
    eFileName = lineEdit("eFileName");
    eName = lineEdit("eName");
    eNameEn = lineEdit("eNameEn");
    eDesc = lineEdit("eDesc");
    eDescEn = lineEdit("eDescEn");
    eCategory = lineEdit("eCategory");
    eCategoryEn = lineEdit("eCategoryEn");
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this] {
        QString f = chooseFile(eFileName->text().trimmed());
        if (f.isEmpty())
            return;
        // A name chosen without a suffix gets the default one: "tarifs" becomes "tarifs.sql" when
        // DefaultExtension is "sql".
        if (QFileInfo(f).suffix().isEmpty())
            f += u'.' + DefaultExtension;
        eFileName->setText(f);
        // Needed by hand, because setText does not send textEdited.
        setModified(true);
    });
    auto* info = new QWidget(this);
    auto* infoLayout = new QGridLayout(info);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    auto* lFileName = new QLabel(QStringLiteral("Nom du fichier"), this);
    lFileName->setObjectName(QStringLiteral("lFileName"));
    infoLayout->addWidget(lFileName, 0, 0);
    infoLayout->addWidget(eFileName, 0, 1, 1, 3);
    infoLayout->addWidget(browse, 0, 4);
    int row = 1;
    for (auto [name, caption, fr, en] :
         {std::tuple{"lName", "Nom", eName, eNameEn}, std::tuple{"lDesc", "Description", eDesc, eDescEn},
          std::tuple{"lCategory", "Category", eCategory, eCategoryEn}}) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setObjectName(QString::fromLatin1(name));
        infoLayout->addWidget(label, row, 0);
        infoLayout->addWidget(fr, row, 1);
        infoLayout->addWidget(new QLabel(QStringLiteral("EN"), this), row, 2);
        infoLayout->addWidget(en, row, 3, 1, 2);
        ++row;
    }
    auto* bEffacer = new QPushButton(QStringLiteral("Effacer"), this);
    bEffacer->setObjectName(QStringLiteral("bEffacer"));
    bEnregistrer = new QPushButton(QStringLiteral("Enregistrer"), this);
    bEnregistrer->setObjectName(QStringLiteral("bEnregistrer"));
    bStructure = new QPushButton(QStringLiteral("Structure"), this);
    bStructure->setCheckable(true);
    // ShowFailures catches what NewQuery and Save throw and shows it. Qt does not support
    // exceptions that leave a slot, so the handlers that can throw are wrapped like this one.
    connect(bEffacer, &QPushButton::clicked, this, [this] { ShowFailures([this] { NewQuery(); }); });
    connect(bEnregistrer, &QPushButton::clicked, this, [this] { ShowFailures([this] { Save(); }); });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(bEffacer);
    buttons->addWidget(bEnregistrer);
    buttons->addWidget(bStructure);
    buttons->addStretch(1);

    paramGrid = new QTableWidget(0, 4, this);
    paramGrid->setObjectName(QStringLiteral("paramGrid"));
    paramGrid->setHorizontalHeaderLabels(
        {QStringLiteral("name"), QStringLiteral("type"), QStringLiteral("label"), QStringLiteral("default")});
    fieldGrid = new QTableWidget(0, 10, this);
    fieldGrid->setObjectName(QStringLiteral("fieldGrid"));
    showFieldHeaders();
    // The column titles of fieldGrid follow the program's language while the window is open; those
    // of paramGrid are fixed words.
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this,
            [this] { showFieldHeaders(); });
    for (QTableWidget* t : {paramGrid, fieldGrid}) {
        t->horizontalHeader()->setStretchLastSection(true);
        t->verticalHeader()->setDefaultSectionSize(22);
        // itemChanged fires for changes made by the code as well as by the user. Without the test
        // on m_loading, showing a query would mark it as modified.
        connect(t, &QTableWidget::itemChanged, this, [this] {
            if (!m_loading)
                setModified(true);
        });
    }
    // Builds the title bar and buttons around one of the two grids. The name gives the object
    // names: "Params" makes lParams, bParamsAdd and bParamsDelete. The append function is copied
    // into the slot, as it must outlive this call.
    const auto gridBox = [this](const QString& name, const QString& caption, QTableWidget* t,
                                std::function<void()> append) {
        auto* box = new QWidget(this);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        auto* bar = new QHBoxLayout;
        auto* label = new QLabel(caption, this);
        label->setObjectName(u'l' + name);
        bar->addWidget(label);
        bar->addStretch(1);
        auto* add = new QToolButton(this);
        add->setText(QStringLiteral("+"));
        add->setObjectName(u'b' + name + QStringLiteral("Add"));
        add->setToolTip(QStringLiteral("Ajouter"));
        connect(add, &QToolButton::clicked, this, [this, append] {
            append();
            setModified(true);
        });
        auto* del = new QToolButton(this);
        del->setText(QStringLiteral("-"));
        del->setObjectName(u'b' + name + QStringLiteral("Delete"));
        del->setToolTip(QStringLiteral("Supprimer"));
        connect(del, &QToolButton::clicked, this, [this, t] {
            // currentRow is -1 when no cell is current, and then nothing is deleted or marked as
            // modified.
            if (t->currentRow() >= 0) {
                t->removeRow(t->currentRow());
                setModified(true);
            }
        });
        bar->addWidget(add);
        bar->addWidget(del);
        l->addLayout(bar);
        l->addWidget(t, 1);
        return box;
    };
    auto* gridsSplit = new QSplitter(Qt::Horizontal, this);
    gridsSplit->addWidget(
        gridBox(QStringLiteral("Params"), QStringLiteral("Paramètres"), paramGrid, [this] { addParamRow({}); }));
    gridsSplit->addWidget(
        gridBox(QStringLiteral("Fields"), QStringLiteral("Champs"), fieldGrid, [this] { addFieldRow({}); }));
    bottomPanel = new QWidget(this);
    bottomPanel->setObjectName(QStringLiteral("bottomPanel"));
    auto* bottomLayout = new QVBoxLayout(bottomPanel);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    auto* infoRow = new QHBoxLayout;
    infoRow->addWidget(info, 1);
    infoRow->addLayout(buttons);
    bottomLayout->addLayout(infoRow);
    bottomLayout->addWidget(gridsSplit, 1);
    auto* editSplit = new QSplitter(Qt::Vertical, this);
    editSplit->addWidget(msql);
    editSplit->addWidget(bottomPanel);
    editSplit->setStretchFactor(0, 2);
    editSplit->setStretchFactor(1, 3);

    structure = new QTreeWidget(this);
    structure->setObjectName(QStringLiteral("structure"));
    structure->setHeaderLabels({QStringLiteral("Table"), QStringLiteral("Type")});
    structure->hide();
    // The tree is read from the database at each press that shows it, so it reflects the tables of
    // that moment. The widths are shared out again too: 1000 pixels give 750 to the editor and 250
    // to the tree.
    connect(bStructure, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            ShowFailures([this] { FillStructure(); });
        structure->setVisible(on);
        if (auto* split = qobject_cast<QSplitter*>(structure->parentWidget()); on && split)
            split->setSizes({split->width() * 3 / 4, split->width() / 4});
    });
    auto* design = new QSplitter(Qt::Horizontal, this);
    design->setObjectName(QStringLiteral("tsDesign"));
    design->addWidget(editSplit);
    design->addWidget(structure);
    design->setStretchFactor(0, 3);

    // --- Pivot
    pivot = new PivotView(this);

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setTabPosition(QTabWidget::South);
    // The order of these tabs is a rule for the rest of the class, which uses plain numbers: 0 for
    // the results, 1 for the pivot, 2 for the design.
    tabs->addTab(resultsPage, QStringLiteral("Résultats"));
    tabs->addTab(pivot, QStringLiteral("Pivot"));
    tabs->addTab(design, QStringLiteral("Conception"));
    // The pivot takes its source again whenever its tab is shown. During a run it is left alone,
    // because the worker is then opening q1 and the GUI thread must not read it.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 1 && !m_executing)
            pivot->setSource(q1 && q1->isActive() ? q1.get() : nullptr);
    });

    // --- bottom line
    lStatus = new QLabel(this);
    lStatus->setObjectName(QStringLiteral("lStatus"));
    lStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lElapsed = new QLabel(QStringLiteral("00:00.000"), this);
    lElapsed->setObjectName(QStringLiteral("lElapsed"));
    bInterrupt = new QPushButton(QStringLiteral("Interrompre"), this);
    bInterrupt->setObjectName(QStringLiteral("bInterrupt"));
    bInterrupt->hide();
    bExecute = new QPushButton(QStringLiteral("Exécuter"), this);
    bExecute->setObjectName(QStringLiteral("bExecute"));
    bExport = new QToolButton(this);
    bExport->setObjectName(QStringLiteral("bExport"));
    bExport->setText(QStringLiteral("Exporter..."));
    bExport->setPopupMode(QToolButton::InstantPopup);
    bExport->setEnabled(false);
    auto* exportMenu = new QMenu(bExport);
    QAction* exportXlsxAction = exportMenu->addAction(QStringLiteral("Exporter au format Excel"), this, [this] {
        const QString f =
            QFileDialog::getSaveFileName(this, Cap_ExportExcel, QString(), QStringLiteral("Excel (*.xlsx)"));
        if (!f.isEmpty())
            ShowFailures([&] {
                // The suffix typed is replaced by the right one: "stock.csv" and "stock" both give
                // "stock.xlsx" in the same folder.
                const QString file = QFileInfo(f).dir().filePath(QFileInfo(f).completeBaseName() + ".xlsx");
                // The pivot is exported when its tab is in front; from the two other tabs, the
                // rows of the query are.
                if (tabs->currentIndex() == 1)
                    pivot->exportXlsx(file);
                else
                    exportXlsx(file);
            });
    });
    exportXlsxAction->setObjectName(QStringLiteral("aExportExcel"));
    QAction* exportCsvAction = exportMenu->addAction(QStringLiteral("Exporter au format CSV"), this, [this] {
        const QString f = QFileDialog::getSaveFileName(this, Cap_ExportCsv, QString(), QStringLiteral("CSV (*.csv)"));
        if (!f.isEmpty())
            ShowFailures([&] {
                const QString file = QFileInfo(f).dir().filePath(QFileInfo(f).completeBaseName() + ".csv");
                if (tabs->currentIndex() == 1)
                    pivot->exportCsv(file);
                else
                    exportCsv(file);
            });
    });
    exportCsvAction->setObjectName(QStringLiteral("aExportCsv"));
    bExport->setMenu(exportMenu);
    connect(bExecute, &QPushButton::clicked, this, [this] { bExecuteClick(); });
    connect(bInterrupt, &QPushButton::clicked, this, [this] { bInterruptClick(); });
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(4, 2, 4, 4);
    bottom->addWidget(lStatus, 1);
    bottom->addWidget(lElapsed);
    bottom->addWidget(bInterrupt);
    bottom->addWidget(bExecute);
    bottom->addWidget(bExport);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(chooser);
    lay->addWidget(tabs, 1);
    lay->addLayout(bottom);
    resize(1100, 750);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    // The label moves once a second during a run. taskEnded writes the exact duration at the end,
    // so the coarse step does not show in the result.
    connect(m_timer, &QTimer::timeout, this,
            [this] { lElapsed->setText(elapsedText(StartTime.msecsTo(QDateTime::currentDateTime()))); });

    // the window sees key releases before its controls
    qApp->installEventFilter(this);

    tabs->setCurrentIndex(2);
    // Must come before a query is loaded, as addParamRow fills its type boxes from the lists built
    // here. No lookup is registered yet at this point, which is why RegisterZelQueryEditor calls
    // it again later.
    PrepareTypesCombo();
    bottomPanel->hide();
    updateSaveButton();

    // With a single query the chooser and the design tab are hidden, and the query is loaded and
    // run at once. The text still passes through the hidden editor, where bExecuteClick reads it,
    // and the prompt for the parameters may open before the constructor has returned.
    if (!single.isEmpty()) {
        msql->hide();
        tabs->setTabVisible(2, false);
        chooser->hide();
        LoadQuery(single);
        bExecuteClick();
    } else {
        BuildQueryList();
    }
    // activated is sent for a choice of the user and not for setCurrentIndex, so rebuilding the
    // list loads nothing. The index is the one of queries, filled in the same order.
    connect(cbQueries, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < queries.size())
            ShowFailures([&] { LoadQuery(queries[i].filename); });
    });
    fillTableChooser();
    // Put off until the event loop runs, when the window has been shown by its caller. With msql
    // as the context, the call is dropped if the editor is deleted first.
    QTimer::singleShot(0, msql, [this] { msql->setFocus(); });
}

// When the panel is shown, the height is shared out between the SQL text and the panel: 500 pixels
// give 200 and 300. Once it is in the splitter, the panel's parent is the splitter itself, which
// the cast checks.
void TFzelQueryEditor::showBottomPanel(bool on)
{
    bottomPanel->setVisible(on);
    if (auto* split = qobject_cast<QSplitter*>(bottomPanel->parentWidget()); on && split)
        split->setSizes({split->height() * 2 / 5, split->height() * 3 / 5});
}

void TFzelQueryEditor::fillTableChooser()
{
    // the user's tables that edited rows can be written to
    ShowFailures([this] {
        // Names come back ready to be put in SQL: quoted where needed, and with their schema
        // unless it is the current one. The escaped underscore keeps a schema called "pgdata" in
        // the list while "pg_catalog" is left out. In the ORDER BY false sorts before true, so the
        // tables of the current schema come first.
        const db::Result r = MyConnection.exec(QStringLiteral(
            "SELECT CASE WHEN n.nspname = current_schema() THEN quote_ident(c.relname) ELSE format('%I.%I', "
            "n.nspname, c.relname) END FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
            "c.relkind IN ('r', 'p') AND n.nspname NOT LIKE 'pg\\_%' AND n.nspname <> 'information_schema' "
            "ORDER BY n.nspname <> current_schema(), 1"));
        // Kept across the refill, including a table typed by hand that the list does not hold.
        const QString chosen = cbUpdateTable->currentText();
        cbUpdateTable->clear();
        cbUpdateTable->addItem(QString());
        for (int i = 0; i < r.rowCount(); ++i)
            cbUpdateTable->addItem(r.text(i, 0));
        cbUpdateTable->setCurrentText(chosen);
    });
}

TFzelQueryEditor::~TFzelQueryEditor()
{
    // Removed first, so that no event of the application reaches a window that is half destroyed.
    qApp->removeEventFilter(this);
    // The worker uses q1 and writes m_failure, so it has to end before these members go. The
    // cancel makes the server give up the statement; without it the wait would last as long as the
    // query.
    if (m_task) {
        ThreadConnection->cancel();
        m_task->wait();
        delete m_task;
        m_task = nullptr;
    }
    // The child widgets are deleted by QWidget's destructor, after the members of this class. The
    // grid and the pivot must therefore let go of q1 here, while it still exists.
    vSql->setDataSet(nullptr);
    pivot->detach();
}

void TFzelQueryEditor::AddLookup(const QString& typ, const QString& name, const QString& sql)
{
    // The first declaration of a type wins; a second one is reported and dropped. A lookup added
    // here appears in the type boxes only after the next PrepareTypesCombo.
    if (FLookups.findByName(typ)) {
        ShowMessage(QStringLiteral("Lookup ") + typ + QStringLiteral(" redeclared, ignored"), MessageKind::Warning);
        return;
    }
    FLookups << TLookup{name, typ, sql};
}

void TFzelQueryEditor::PrepareTypesCombo()
{
    // typeCodes and typeNames are parallel lists: the code at an index is what a query stores, the
    // name at the same index is what the box shows. The five built-in types come first, then the
    // lookups in the order they were added.
    typeCodes = {QStringLiteral("int"), QStringLiteral("str"), QStringLiteral("dat"), QStringLiteral("dbl"),
                 QStringLiteral("boo")};
    typeNames = {Cap_TypeInteger.text(), Cap_TypeString.text(), Cap_TypeDate.text(), Cap_TypeFloat.text(),
                 Cap_TypeBoolean.text()};
    for (const TLookup& l : std::as_const(FLookups)) {
        typeCodes << l.typ;
        typeNames << l.name;
    }
    // the rows already shown take the new list, keeping their code
    for (int r = 0; r < paramGrid->rowCount(); ++r)
        if (auto* box = qobject_cast<QComboBox*>(paramGrid->cellWidget(r, PType))) {
            // The code is read before the box is cleared, since clearing loses the choice. If the
            // new list lacks it, it is added back as its own entry, so that refreshing the list
            // does not change a parameter's type.
            const QString code = box->currentData().toString();
            const QSignalBlocker block(box);
            box->clear();
            for (int i = 0; i < typeCodes.size(); ++i)
                box->addItem(typeNames[i], typeCodes[i]);
            const int at = box->findData(code);
            if (at < 0)
                box->addItem(code, code);
            box->setCurrentIndex(at < 0 ? box->count() - 1 : at);
        }
}

void TFzelQueryEditor::BuildQueryList()
{
    QStringList problems;
    // The vesk:: prefix is needed: without it the name would mean this very method, which hides
    // the free function. Files that cannot be read are returned in problems and shown once the
    // list is filled.
    queries = vesk::BuildQueryList(QueriesPath, DefaultExtension, m_prefix, InEnglish, &problems);
    // Filling the box would otherwise send signals for a list that is half built. The entries are
    // added in the order of queries, so an index in the one is valid in the other.
    const QSignalBlocker block(cbQueries);
    cbQueries->clear();
    for (const TSavedQuery& q : std::as_const(queries)) {
        // The text is built in up to three parts: an official query "Tarifs" in the category
        // "Prix" shows as "Tarifs  [Prix]" followed by a tick.
        QString text = q.name;
        if (!q.category.isEmpty())
            text += QStringLiteral("  [") + q.category + u']';
        if (q.IsOfficial)
            text += QStringLiteral("  \u2713");
        cbQueries->addItem(text, q.filename);
        cbQueries->setItemData(cbQueries->count() - 1, q.desc, Qt::ToolTipRole);
    }
    // Nothing is selected after a rebuild, even if a query was chosen before; the query being
    // edited stays in the other controls.
    cbQueries->setCurrentIndex(-1);
    for (const QString& p : std::as_const(problems))
        ShowMessage(Err_CannotReadFile.format({p}), MessageKind::Warning);
}

void TFzelQueryEditor::LoadQuery(const QString& fileName)
{
    // If reading the file throws, showModel is not reached and the controls keep showing what they
    // had.
    FRequete.LoadFromFile(fileName);
    FRequete.FFileName = fileName;
    showModel();
}

void TFzelQueryEditor::addParamRow(const TSQLParam& p)
{
    const int r = paramGrid->rowCount();
    paramGrid->insertRow(r);
    paramGrid->setItem(r, PName, new QTableWidgetItem(p.name));
    auto* box = new QComboBox(paramGrid);
    for (int i = 0; i < typeCodes.size(); ++i)
        box->addItem(typeNames[i], typeCodes[i]);
    // An empty type, as in a row just added with the + button, finds nothing and adds nothing: the
    // box is left without a choice, which readEditors reads back as an empty code.
    int at = box->findData(p.typ);
    if (at < 0 && !p.typ.isEmpty()) {
        box->addItem(p.typ, p.typ); // a type no longer registered stays as it was
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
    connect(box, &QComboBox::activated, this, [this] { setModified(true); });
    paramGrid->setCellWidget(r, PType, box);
    paramGrid->setItem(r, PLabel, new QTableWidgetItem(p.libelle));
    // A null default and an empty one look the same in the grid.
    const QString def = p.defaultValue.isNull() ? QString() : p.defaultValue.toString();
    paramGrid->setItem(r, PDefault, new QTableWidgetItem(def));
}

void TFzelQueryEditor::addFieldRow(const TSQLColumn& c)
{
    const int r = fieldGrid->rowCount();
    fieldGrid->insertRow(r);
    fieldGrid->setItem(r, FName, new QTableWidgetItem(c.name));
    auto* box = new QComboBox(fieldGrid);
    box->addItem(QString());
    box->addItems(kFieldTypes);
    // A type that is not found gives -1, raised to 0, the blank entry. The comparison that follows
    // then notices the difference: for "boo" the box shows "", so "boo" is appended at index 5 and
    // selected.
    box->setCurrentIndex(std::max(0, int(box->findText(c.typ))));
    if (box->currentText() != c.typ) {
        box->addItem(c.typ);
        box->setCurrentIndex(box->count() - 1);
    }
    connect(box, &QComboBox::activated, this, [this] { setModified(true); });
    fieldGrid->setCellWidget(r, FType, box);
    fieldGrid->setItem(r, FFormat, new QTableWidgetItem(c.format));
    fieldGrid->setItem(r, FLibelle, new QTableWidgetItem(c.libelle));
    fieldGrid->setItem(r, FTotal, checkItem(c.total));
    fieldGrid->setItem(r, FCompter, checkItem(c.count));
    fieldGrid->setItem(r, FGrouper, checkItem(c.group));
    fieldGrid->setItem(r, FKey, checkItem(c.iskey));
    fieldGrid->setItem(r, FModif, checkItem(c.allowModification));
    fieldGrid->setItem(r, FInvisible, checkItem(c.isInvisible));
}

void TFzelQueryEditor::showModel()
{
    // While this is set, the signals sent by the controls being filled do not count as edits.
    m_loading = true;
    eFileName->setText(FRequete.FFileName);
    eName->setText(FRequete.FName);
    eNameEn->setText(FRequete.FName_EN);
    eDesc->setText(FRequete.FDescription);
    eDescEn->setText(FRequete.FDescription_EN);
    eCategory->setText(FRequete.FCategory);
    eCategoryEn->setText(FRequete.FCategory_EN);
    msql->setPlainText(TrimQueryText(FRequete.FQuery));
    paramGrid->setRowCount(0);
    for (const TSQLParam& p : std::as_const(FRequete.FParams))
        addParamRow(p);
    fieldGrid->setRowCount(0);
    for (const TSQLColumn& c : std::as_const(FRequete.FColumns))
        addFieldRow(c);
    // Must be cleared before the last line, as setModified returns at once while m_loading is set
    // and the old state would remain.
    m_loading = false;
    // The document has its own flag, which setModified does not touch, so both are cleared here.
    msql->document()->setModified(false);
    setModified(false);
}

void TFzelQueryEditor::readEditors()
{
    FRequete.FFileName = eFileName->text();
    FRequete.FName = eName->text();
    FRequete.FName_EN = eNameEn->text();
    FRequete.FDescription = eDesc->text();
    FRequete.FDescription_EN = eDescEn->text();
    FRequete.FCategory = eCategory->text();
    FRequete.FCategory_EN = eCategoryEn->text();
    const QString text = TrimQueryText(msql->toPlainText());
    // When trimming changed something, the trimmed text is put back so that the editor shows what
    // is run or saved. It is done only then, because setPlainText drops the undo history. It also
    // clears the modified flag, which is why the flag is saved around it.
    if (text != msql->toPlainText()) {
        const bool modified = msql->document()->isModified();
        msql->setPlainText(text);
        msql->document()->setModified(modified);
    }
    FRequete.FQuery = text;
    QList<ParamRow> rows;
    for (int r = 0; r < paramGrid->rowCount(); ++r) {
        auto* box = qobject_cast<QComboBox*>(paramGrid->cellWidget(r, PType));
        rows << ParamRow{cellText(paramGrid, r, PName), box ? box->currentData().toString() : QString(),
                         cellText(paramGrid, r, PLabel), cellText(paramGrid, r, PDefault)};
    }
    // The former parameters are an input as well as the rows, so FParams must not be emptied
    // beforehand, unlike FColumns just below.
    FRequete.FParams = RebuildParams(FRequete.FParams, rows);
    // The columns are built afresh from the grid. A new property of TSQLColumn needs its own grid
    // column or a copy here; otherwise it falls back to its default at each save and each run.
    FRequete.FColumns.clear();
    for (int r = 0; r < fieldGrid->rowCount(); ++r) {
        TSQLColumn c;
        c.name = cellText(fieldGrid, r, FName);
        if (auto* box = qobject_cast<QComboBox*>(fieldGrid->cellWidget(r, FType)))
            c.typ = box->currentText();
        c.format = cellText(fieldGrid, r, FFormat);
        c.libelle = cellText(fieldGrid, r, FLibelle);
        c.total = cellChecked(fieldGrid, r, FTotal);
        c.count = cellChecked(fieldGrid, r, FCompter);
        c.group = cellChecked(fieldGrid, r, FGrouper);
        c.iskey = cellChecked(fieldGrid, r, FKey);
        c.allowModification = cellChecked(fieldGrid, r, FModif);
        c.isInvisible = cellChecked(fieldGrid, r, FInvisible);
        FRequete.FColumns << c;
    }
}

void TFzelQueryEditor::setModified(bool on)
{
    if (m_loading)
        return;
    EditorsModified = on;
    updateSaveButton();
}

// The two halves of the state: EditorsModified for the fields and the grids, the document's flag
// for the SQL text.
bool TFzelQueryEditor::isModified() const
{
    return EditorsModified || msql->document()->isModified();
}

void TFzelQueryEditor::updateSaveButton()
{
    bEnregistrer->setEnabled(isModified());
}

QString TFzelQueryEditor::chooseFile(const QString& initial)
{
    // When askFileName is set it replaces the dialog and its answer is taken as it is. In both
    // cases an empty string means that no file was chosen.
    if (askFileName)
        return askFileName();
    // The dialog opens on the queries folder without a name, on the file itself when its path is
    // absolute, and otherwise on that name inside the queries folder.
    const QString start = initial.isEmpty()                 ? QueriesPath
                          : QFileInfo(initial).isAbsolute() ? initial
                                                            : QDir(QueriesPath).filePath(initial);
    return QFileDialog::getSaveFileName(this, Cap_SaveQuery, start,
                                        QStringLiteral("Requêtes (*.") + DefaultExtension + u')');
}

// Returns false when there is still no file name after the question, in which case nothing was
// read or written. A write that fails leaves by an exception, so true means that the file was
// written.
bool TFzelQueryEditor::Save()
{
    if (eFileName->text().trimmed().isEmpty()) {
        QString f = chooseFile(QString());
        if (!f.isEmpty() && !QFileInfo(f).fileName().contains(u'.'))
            f += u'.' + DefaultExtension;
        eFileName->setText(f);
    }
    if (eFileName->text().trimmed().isEmpty())
        return false;
    readEditors();
    // Covers a name typed straight into the field, which did not go through the file dialog.
    if (QFileInfo(FRequete.FFileName).suffix().isEmpty())
        FRequete.FFileName += u'.' + DefaultExtension;
    const QString shown = FRequete.FFileName;
    // A bare name goes into the queries folder, and a name with a slash of either kind is used as
    // it stands. With the extension "sql", "tarifs" becomes "tarifs.sql" in QueriesPath.
    const bool hasFolder = shown.contains(u'/') || shown.contains(u'\\');
    FRequete.SaveToFile(hasFolder ? shown : QDir(QueriesPath).filePath(shown));
    // Reached only when the file has been written: showing the model again clears both modified
    // flags, and the list is then rebuilt to include the new file.
    showModel();
    BuildQueryList();
    return true;
}

// Tells the caller whether it may drop the present query. Yes followed by a cancelled file name
// counts as a refusal, so the edits are kept; a save that throws also stops the caller.
bool TFzelQueryEditor::askAboutChanges()
{
    if (!isModified())
        return true;
    const Answer a =
        Ask(Ask_SaveModifiedQuery, {Answer::Yes, Answer::No, Answer::Cancel}, MessageKind::Warning, Msg_QueryModified);
    if (a == Answer::Cancel)
        return false;
    if (a == Answer::Yes)
        return Save();
    return true;
}

void TFzelQueryEditor::NewQuery()
{
    if (!askAboutChanges())
        return;
    // The model is emptied first and then shown, which also clears the file name, so the next save
    // asks for one.
    FRequete.Clear();
    showModel();
    tabs->setCurrentIndex(2);
    msql->setFocus();
}

void TFzelQueryEditor::FillStructure()
{
    structure->clear();
    db::Query tables(MyConnection);
    tables.setSql(QStringLiteral("SELECT c.relname::text AS t FROM pg_class c WHERE c.relnamespace = "
                                 "current_schema()::regnamespace AND c.relkind IN ('r', 'p', 'v', 'm') "
                                 "ORDER BY 1"));
    tables.open();
    db::Query cols(MyConnection);
    cols.setSql(QStringLiteral("SELECT table_name::text AS t, column_name::text AS c, data_type::text AS d, "
                               "character_maximum_length AS l FROM information_schema.columns "
                               "WHERE table_schema = current_schema() ORDER BY table_name, ordinal_position"));
    cols.open();
    // Links the two queries by table name. Columns whose table is not in the first result are
    // skipped.
    QHash<QString, QTreeWidgetItem*> byName;
    for (int r = 0; r < tables.rowCount(); ++r) {
        const QString name = tables.valueAt(r, "t").toString();
        auto* item = new QTreeWidgetItem(structure, {name});
        byName.insert(name, item);
        lStatus->setText(name);
    }
    for (int r = 0; r < cols.rowCount(); ++r)
        if (QTreeWidgetItem* parent = byName.value(cols.valueAt(r, "t").toString())) {
            QString type = cols.valueAt(r, "d").toString();
            // A varchar(40) reads as "varchar(40)"; one without a length has a null maximum and is
            // shown as TEXT, which it equals in PostgreSQL.
            if (type == QLatin1String("character varying"))
                type = cols.valueAt(r, "l").isNull()
                           ? QStringLiteral("TEXT")
                           : QStringLiteral("varchar(") + cols.valueAt(r, "l").toString() + u')';
            new QTreeWidgetItem(parent, {cols.valueAt(r, "c").toString(), type});
        }
    structure->collapseAll();
    structure->resizeColumnToContents(0);
}

// ---------------------------------------------------------------- run

void TFzelQueryEditor::bExecuteClick()
{
    if (m_executing || msql->toPlainText().trimmed().isEmpty())
        return;
    // The new query is prepared in a local variable. If the prompt is cancelled or something fails
    // before the start, q1 and the views still hold the former result.
    auto q = std::make_unique<ResultSet>(*ThreadConnection);
    try {
        readEditors();
        if (!FRequete.FParams.isEmpty()) {
            QStringList notFound;
            TzelParamsPrompt prompt(FRequete.FParams, FLookups, MyConnection, &notFound, this);
            // An unknown type is reported but does not stop the run: the prompt is shown without
            // an editor for that parameter, and the parameter is not bound.
            for (const QString& typ : std::as_const(notFound))
                ShowMessage(QStringLiteral("Lookup ") + typ + QStringLiteral(" not found"), MessageKind::Warning);
            int answer;
            // With answerPrompt set, the prompt is shown without a modal loop and the function
            // must accept it itself. If it does not, the result stays that of a rejected dialog
            // and the run is given up.
            if (answerPrompt) {
                prompt.show();
                answerPrompt(&prompt);
                answer = prompt.result();
            } else {
                answer = prompt.exec();
            }
            if (answer != QDialog::Accepted)
                return;
            q->setSql(FRequete.FQuery);
            for (int i = 0; i < FRequete.FParams.size(); ++i) {
                // A parameter that is not bound keeps its former default. For the others the
                // answer becomes the default, so the next run proposes it again.
                if (!prompt.isBound(i))
                    continue;
                q->setParam(FRequete.FParams[i].name, prompt.value(i));
                FRequete.FParams[i].defaultValue = prompt.newDefault(i);
            }
        } else {
            q->setSql(FRequete.FQuery);
        }
    } catch (...) {
        lStatus->setText(FailureText());
        ShowFailure();
        return;
    }

    // From here until the end of taskEnded a second run is refused and the pivot does not read q1.
    m_executing = true;
    lStatus->setText(Msg_Running);
    StartTime = QDateTime::currentDateTime();
    lElapsed->setText(elapsedText(0));
    m_timer->start();
    bExecute->hide();
    bInterrupt->show();
    // 0 stands for a run that ended well, 1 for a failure and 2 for an interruption by the user.
    FinalResult = 0;
    CalculationError.clear();
    m_interrupted = false;
    m_failure = nullptr;
    m_editMode = false;
    // Must come before the assignment to q1: it destroys the former result, to which the grid, the
    // navigator and the pivot still point.
    resetViews();
    q1 = std::move(q);
    // Paired with the restoreOverrideCursor of taskEnded; the cursors are stacked, so a missing
    // call would leave the busy one on.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    db::Query* running = q1.get();
    // The worker touches nothing but the query and m_failure. An exception that left the thread's
    // function would end the program, so it is kept and looked at again on the GUI thread.
    m_task = QThread::create([this, running] {
        try {
            running->open();
        } catch (...) {
            m_failure = std::current_exception();
        }
    });
    m_task->setObjectName(QStringLiteral("PgSQLQuery"));
    // The signal comes from the worker thread; the queued connection makes taskEnded run on the
    // thread of the window, where controls may be changed.
    connect(
        m_task, &QThread::finished, this, [this] { taskEnded(); }, Qt::QueuedConnection);
    m_task->start();
}

void TFzelQueryEditor::bInterruptClick()
{
    if (!m_executing)
        return;
    // Set before the cancel, so that the error the server then returns is taken for an
    // interruption and not a failure. If the statement ended just before, the code is still 2 and
    // its rows are dropped.
    FinalResult = 2;
    m_interrupted = true;
    ThreadConnection->cancel();
}

void TFzelQueryEditor::taskEnded()
{
    // closeEvent calls this method directly, and the queued signal of the same thread can arrive
    // later. It then finds no task and does nothing.
    if (!m_task)
        return;
    // finished is sent shortly before the thread has really ended, and deleting a QThread that
    // still runs is fatal. The wait also guarantees that m_failure has been written.
    m_task->wait();
    delete m_task;
    m_task = nullptr;
    m_timer->stop();
    QApplication::restoreOverrideCursor();
    lElapsed->setText(elapsedText(StartTime.msecsTo(QDateTime::currentDateTime())));
    if (m_failure) {
        try {
            // Thrown again because FailureText describes the exception being handled, so it has to
            // be called inside a catch.
            std::rethrow_exception(m_failure);
        } catch (...) {
            CalculationError = FailureText();
        }
        m_failure = nullptr;
        // A code of 2 is kept, as an interrupted statement also ends with an error.
        if (FinalResult != 2)
            FinalResult = 1;
    }
    if (FinalResult == 0) {
        m_returnsRows = q1->fieldCount() > 0;
        lStatus->setText(RunStatusText(m_returnsRows, q1->rowsAffected(), q1->rowCount(), CalculationError));
        tabs->setCurrentIndex(0);
        loadResults();
        // After loadResults, which detaches the pivot along with the other views; the other way
        // round the pivot would end up without a source.
        pivot->setSource(q1.get());
    } else {
        // an interrupted run says so, whatever the server's words
        lStatus->setText(FinalResult == 2
                             ? QStringLiteral("Exécution interrompue par l'utilisateur (") + CalculationError + u')'
                             : CalculationError);
        // The views were already detached when the run began, so nothing points to this result any
        // more.
        q1.reset();
    }
    bExecute->show();
    bInterrupt->hide();
    m_executing = false;
}

void TFzelQueryEditor::resetViews()
{
    // Puts the views back to the state without a result, read-only included, which also ends the
    // edit mode on screen. To be called while q1 is still alive, before it is replaced.
    vSql->setGroupFields({});
    vSql->setDataSet(nullptr);
    vSql->setColumns({});
    vSql->setReadOnly(true);
    m_navigator->setDataSet(nullptr);
    pivot->detach();
}

void TFzelQueryEditor::loadResults()
{
    // The label serves for the progress messages below, so the text that taskEnded wrote is put
    // back at the end.
    const QString status = lStatus->text();
    lStatus->setText(Msg_LoadingResults);
    resetViews();
    std::vector<grid::GridColumn> columns;
    QStringList groups;
    QList<std::tuple<QString, grid::SummaryKind, bool>> footers; // field, kind, in the footer
    const bool declared = !FRequete.FColumns.isEmpty();
    for (int i = 0; i < q1->fieldCount(); ++i) {
        const db::FieldDef& f = q1->field(i);
        grid::GridColumn c;
        c.field = f.name;
        const QString lower = f.name.toLower();
        // There is no break: when several declarations name the same field they are applied in
        // order, and the last one gives the caption. Names are compared in lower case.
        for (const TSQLColumn& d : std::as_const(FRequete.FColumns)) {
            if (DeclaredField(d) != lower)
                continue;
            if (d.isInvisible)
                c.visible = false;
            c.caption = d.libelle;
            c.readOnly = true;
            // A total alone gives a sum in the footer and in the groups. With a total and a count
            // on the same field the footer shows the count, and the group lines are given the sum
            // and then the count.
            if (d.total)
                footers << std::tuple{f.name, grid::SummaryKind::Sum, !d.count};
            if (d.count)
                footers << std::tuple{f.name, grid::SummaryKind::Count, true};
            if (d.group) {
                // Each grouped field is put in front of the earlier ones: with the fields a and b
                // both grouped, the result is b, then a. The removal avoids naming a field twice
                // when two declarations match it.
                groups.removeAll(f.name);
                groups.prepend(f.name);
            }
            if (declared) {
                const grid::DisplayFormat fmt = declaredFormat(d, f.type);
                if (fmt.kind != grid::DisplayFormat{}.kind)
                    c.format = fmt;
            }
        }
        columns.push_back(c);
    }
    vSql->setColumns(std::move(columns));
    vSql->setDataSet(q1.get());
    m_navigator->setDataSet(q1.get());
    for (const auto& [field, kind, inFooter] : std::as_const(footers)) {
        if (inFooter)
            vSql->setFooterSummary(field, kind);
        vSql->setGroupSummary(field, kind);
    }
    vSql->setGroupFields(groups);
    // From 1000 rows on the widths are left as they are, and the fitting waits for the button of
    // the navigator.
    if (q1->rowCount() < 1000) {
        lStatus->setText(Msg_FittingColumns);
        vSql->fitColumnsToContents();
    }
    lStatus->setText(status);
    // The button keeps this state until the next run that ends well, even if a run in between
    // failed and dropped q1. The exports therefore check q1 themselves.
    bExport->setEnabled(q1->rowCount() > 0);
}

// Switches editing on and returns true, or returns false when there is no result, no usable target
// or no key in the result. The grid goes back to read-only at the next run, through resetViews.
bool TFzelQueryEditor::ToggleEditMode()
{
    if (!q1 || !q1->isActive() || vSql->columns().empty())
        return false;
    const EditTarget target = EditModeTarget(FRequete.FColumns, cbUpdateTable->currentText());
    if (!target.refusal.isEmpty()) {
        ShowMessage(target.refusal, MessageKind::Warning);
        return false;
    }
    // ResultSet::applyUpdate reads the key's value from the row, so a table with a key is not
    // enough: the key must be among the fields selected.
    if (q1->fieldIndex(target.keyField) < 0) {
        ShowMessage(QStringLiteral("Le champ clé ") + target.keyField + QStringLiteral(" n'est pas dans le résultat"),
                    MessageKind::Warning);
        return false;
    }
    std::vector<grid::GridColumn> columns = vSql->columns();
    for (grid::GridColumn& c : columns) {
        const QString lower = c.field.toLower();
        bool named = false;
        bool editable = false;
        for (const TSQLColumn& d : std::as_const(FRequete.FColumns))
            if (DeclaredField(d) == lower) {
                named = true;
                editable = editable || (d.allowModification && !d.iskey);
            }
        // A column that has a declaration can be edited if one of its declarations allows it and
        // is not a key. A column without a declaration can be edited too.
        c.readOnly = named ? !editable : false;
        if (lower == target.keyField)
            c.readOnly = true; // a row is found by its key as it was read
    }
    vSql->setColumns(std::move(columns));
    // The base class is told where to write, and the ResultSet gets the same table and key for its
    // check. The two must agree, or the row counted would not be the row written.
    q1->setUpdateTable(target.table, {target.keyField});
    if (auto* rs = dynamic_cast<ResultSet*>(q1.get())) {
        rs->table = target.table;
        rs->key = target.keyField;
    }
    vSql->setReadOnly(false);
    m_editMode = true;
    return true;
}

// ---------------------------------------------------------------- exports

void TFzelQueryEditor::exportCsv(const QString& fileName) const
{
    if (!q1 || !q1->isActive())
        throw Failure(Err_NothingToExport);
    // QSaveFile writes beside the target and replaces it at the commit, so an export that fails
    // leaves an existing file as it was.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw Failure(Err_CannotWrite.format({fileName, f.errorString()}));
    // Cells are separated by tabs and lines by CR LF, with no quoting. One of these characters
    // inside a value would shift the columns, so each becomes a blank: "a", tab, "b" gives "a b".
    const auto clean = [](QString s) {
        s.replace(u'\t', u' ');
        s.replace(u'\r', u' ');
        s.replace(u'\n', u' ');
        return s;
    };
    std::vector<grid::GridColumn> cols;
    for (const grid::GridColumn& c : vSql->columns())
        if (c.visible)
            cols.push_back(c);
    QStringList line;
    for (const grid::GridColumn& c : cols)
        line << clean(c.shownCaption());
    QByteArray out = line.join(u'\t').toUtf8() + "\r\n";
    // The rows are taken from q1 by index and not from the grid, while the columns, their order
    // and their formats come from the grid without the hidden ones.
    for (int r = 0; r < q1->rowCount(); ++r) {
        line.clear();
        for (const grid::GridColumn& c : cols)
            line << clean(grid::formatValue(q1->valueAt(r, c.field), c.format));
        out += line.join(u'\t').toUtf8() + "\r\n";
    }
    // The result is not tested here because QSaveFile remembers a failed write and commit then
    // returns false.
    f.write(out);
    if (!f.commit())
        throw Failure(Err_CannotWrite.format({fileName, f.errorString()}));
}

void TFzelQueryEditor::exportXlsx(const QString& fileName) const
{
    if (!q1 || !q1->isActive())
        throw Failure(Err_NothingToExport);
    spreadsheet::XlsxWriter w;
    const int sheet = w.addSheet(QStringLiteral("Requête"));
    std::vector<grid::GridColumn> cols;
    for (const grid::GridColumn& c : vSql->columns())
        if (c.visible)
            cols.push_back(c);
    spreadsheet::CellFormat bold;
    bold.bold = true;
    for (int c = 0; c < int(cols.size()); ++c)
        w.writeText(sheet, 0, c, cols[size_t(c)].shownCaption(), bold);
    // Day 0 of spreadsheet dates. Counting from 30 December 1899 gives 61 for 1 March 1900, the
    // number that spreadsheets use for that day; from there on the two agree.
    const QDate epoch(1899, 12, 30);
    for (int r = 0; r < q1->rowCount(); ++r)
        for (int c = 0; c < int(cols.size()); ++c) {
            const QVariant v = q1->valueAt(r, cols[size_t(c)].field);
            // A null leaves the cell out, so it stays empty instead of holding a 0 or an empty
            // text.
            if (v.isNull())
                continue;
            spreadsheet::CellFormat fmt;
            // Typed values stay usable in formulas: a date is written as a day number with a date
            // format, a boolean and a number as such. What remains, a date with a time included,
            // is written as text. Data rows are shifted by one for the titles.
            if (v.typeId() == QMetaType::QDate) {
                fmt.numberFormat = QStringLiteral("dd/mm/yyyy");
                w.writeNumber(sheet, r + 1, c, double(epoch.daysTo(v.toDate())), fmt);
            } else if (v.typeId() == QMetaType::Bool) {
                w.writeBoolean(sheet, r + 1, c, v.toBool());
            } else if (grid::isNumeric(v)) {
                w.writeNumber(sheet, r + 1, c, v.toDouble(), fmt);
            } else {
                w.writeText(sheet, r + 1, c, v.toString());
            }
        }
    w.save(fileName);
}

// ---------------------------------------------------------------- events

bool TFzelQueryEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the event. The wheel would otherwise change the entry of the box in
    // passing.
    if (watched == cbQueries && event->type() == QEvent::Wheel)
        return true;
    // Only a plain Tab is replaced, by two spaces; with a modifier the key goes on to the editor.
    // The press is taken here, before the editor sees it.
    if (watched == msql && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        msql->insertPlainText(QStringLiteral("  "));
        return true;
    }
    if (event->type() == QEvent::KeyRelease) {
        auto* w = qobject_cast<QWidget*>(watched);
        // once per key release, for the key releases of this window only
        if (!w || (w != this && !isAncestorOf(w)) || !isActiveWindow())
            return false;
        // A release that a control ignores is offered to its parents in turn, and this filter,
        // installed on the application, sees these steps too. The containers between the control
        // in focus and the window are passed over here.
        if (w != QApplication::focusWidget() && w != this)
            return false;
        const auto* k = static_cast<QKeyEvent*>(event);
        // Keys of the numeric pad carry an extra modifier, which is removed so that the exact
        // comparisons below treat them like the others.
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        bool consumed = false;
        // Ctrl+E must come without another modifier, while Ctrl+S and Ctrl+N also work with Shift
        // held. These three leave consumed at false, so the release still reaches the control.
        if (k->key() == Qt::Key_E && mods == Qt::ControlModifier) {
            bExecuteClick();
        } else if (k->key() == Qt::Key_S && (mods & Qt::ControlModifier)) {
            ShowFailures([this] { Save(); });
        } else if (k->key() == Qt::Key_N && (mods & Qt::ControlModifier)) {
            ShowFailures([this] { NewQuery(); });
        } else if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (mods & Qt::ControlModifier)) {
            // Ctrl+Enter goes from the design to the results, and from the results or the pivot to
            // the design, taking the focus along.
            if (tabs->currentIndex() == 2) {
                tabs->setCurrentIndex(0);
                vSql->setFocus();
            } else {
                tabs->setCurrentIndex(2);
                msql->setFocus();
            }
            consumed = true;
        } else if (k->key() == Qt::Key_F12 && mods == Qt::NoModifier) {
            showBottomPanel(!bottomPanel->isVisible());
            consumed = true;
        }
        updateSaveButton();
        return consumed;
    }
    return QWidget::eventFilter(watched, event);
}

void TFzelQueryEditor::closeEvent(QCloseEvent* event)
{
    // The run is stopped before the question about the edits, so answering Cancel keeps the window
    // but not the run. taskEnded is called directly to put the cursor and buttons right and drop
    // q1 without waiting for the event loop.
    if (m_task) {
        bInterruptClick();
        m_task->wait();
        taskEnded();
    }
    if (isModified()) {
        const Answer a = Ask(Ask_SaveModifiedQuery, {Answer::Yes, Answer::No, Answer::Cancel}, MessageKind::Warning,
                             Msg_QueryModified);
        if (a == Answer::Cancel) {
            event->ignore();
            return;
        }
        bool saved = false;
        // saved tells a save given up at the file name from one that was done, and the result of
        // ShowFailures tells one that threw. Either way the window stays open.
        if (a == Answer::Yes && (!ShowFailures([&] { saved = Save(); }) || !saved)) {
            event->ignore(); // a save that failed or was cancelled keeps the edits on screen
            return;
        }
    }
    // The order matters: first the views release the result, then the result is freed, and last
    // the session it was built on is closed.
    vSql->setDataSet(nullptr);
    m_navigator->setDataSet(nullptr);
    pivot->detach();
    q1.reset();
    ThreadConnection->disconnect();
    QWidget::closeEvent(event);
}

// ---------------------------------------------------------------- registration

void TFzelQueryEditor::showFieldHeaders()
{
    // The labels must stay in the order of FieldColumn, as the table assigns them by position.
    fieldGrid->setHorizontalHeaderLabels({Cap_FieldName.text(), Cap_FieldType.text(), Cap_FieldFormat.text(),
                                          Cap_FieldLabel.text(), Cap_FieldTotal.text(), Cap_FieldCount.text(),
                                          Cap_FieldGroup.text(), Cap_FieldKey.text(), Cap_FieldEditable.text(),
                                          Cap_FieldHidden.text()});
}

void RegisterZelQueryEditor()
{
    // a new editor at each use
    RegisterFormClass(QStringLiteral("TFzelQueryEditor"), [] {
        // Read once for each window: the language of the query list is the one in use when the
        // editor opens, even if the program's language changes later.
        const bool english = i18n::Translations::instance().language() == QLatin1String("en");
        const bool silent = DM->SilentReconnect;
        // Set for the time of the construction only. The former value is put back on both ways
        // out, after an exception as well, since DM is shared with the rest of the program.
        DM->SilentReconnect = true;
        TFzelQueryEditor* w = nullptr;
        try {
            // The empty file name asks for the full editor, with the list of the queries found in
            // the folder Requetes under the program's folder.
            w = new TFzelQueryEditor(DM->PgConnection1, &OpenRecordByKey, QStringLiteral("VESK_"), QString(),
                                     QDir(DM->ProgramFolder).filePath(QStringLiteral("Requetes")),
                                     QStringLiteral("sql"), english);
        } catch (...) {
            DM->SilentReconnect = silent;
            throw;
        }
        DM->SilentReconnect = silent;
        // The lookups a parameter can use as its type. A new entry must return a field "id" and a
        // field "name" or "nom", which the prompt reads, and its code must start with "lu_", or
        // isBound leaves the parameter out of the query.
        static const struct {
            const char* typ;
            const char* name;
            const char* sql;
        } lookups[] = {
            {"lu_idgroupe", "Liste des groupes", "SELECT idgroupe AS id, nom AS name FROM groupes ORDER BY nom"},
            {"lu_idcontrat", "Liste des contrats",
             "SELECT idcontrat AS id, libelle AS name FROM contrats ORDER BY libelle"},
            {"lu_iddyncondition", "Liste des conditions",
             "SELECT iddyncondition AS id, name FROM dynconditions ORDER BY name"},
            {"lu_exa", "Liste des AD en attente", "SELECT id, nom AS name FROM extad ORDER BY nom"},
            {"lu_idad", "Liste des AD",
             "SELECT idad AS id, nom || COALESCE(' (' || codecle || ')', '') AS name FROM ad ORDER BY nom"},
            {"lu_idgrprub", "Liste des groupes de rubriques",
             "SELECT id, nom AS name FROM groupesrubriques ORDER BY nom"},
            {"lu_idtaggrp", "Liste des tags de groupes",
             "SELECT idtag AS id, name FROM tags WHERE objecttype = 'G' ORDER BY name"},
            {"lu_idtagoeu", "Liste des tags d'œuvres",
             "SELECT idtag AS id, name FROM tags WHERE objecttype = 'W' ORDER BY name"},
            {"lu_idimport", "Liste des imports",
             "SELECT idimport AS id, idimport || ' - ' || COALESCE(dt::text, '') || ' - ' || COALESCE(nomfic, '') "
             "AS name FROM imports ORDER BY idimport DESC"},
            {"lu_idtp", "Liste des tiers", "SELECT idthirdparty AS id, nom AS name FROM thirdparty ORDER BY nom"},
            {"lu_idper", "Liste des périodes",
             "SELECT idperiode AS id, subtitle_lo AS name FROM periodes ORDER BY subtitle_lo"},
            {"lu_ctrygroup", "Liste des groupes de territoires",
             "SELECT idcountrygroup AS id, name FROM countrygroups ORDER BY name"},
        };
        for (const auto& l : lookups)
            w->AddLookup(QString::fromUtf8(l.typ), QString::fromUtf8(l.name), QString::fromUtf8(l.sql));
        // The constructor filled the type lists before these lookups existed; this second call
        // adds them, so that "lu_idtp" for example is offered as "Liste des tiers".
        w->PrepareTypesCombo();
        return w;
    });
}

} // namespace vesk
