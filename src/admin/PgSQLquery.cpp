/*
 * Runs the SQL a user types or loads from a saved query file, on a database session of the
 * window's own, and shows the result as a grid, a chart or a pivot. A run goes from the editor
 * through an optional parameter dialog to a worker thread, and the finished query is then kept in
 * q1. The grid, the pivot, the charts, printing, both exports and the double-click handler read
 * from q1, so the views must let go of it before it is replaced or freed. A loaded file also
 * brings parameter and column declarations, which shape the dialog and the grid. Scripts take a
 * separate path that leaves q1 alone.
 */
#include "PgSQLquery.h"
#include "PivotView.h"
#include "SqlHighlighter.h"

#include "platform/core/Failure.h"
#include "platform/db/ScriptRunner.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridColumn.h"
#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"
#include "platform/spreadsheet/XlsxWriter.h"
#include "shell/DataModule.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSyntaxHighlighter>
#include <QTabBar>
#include <QTextDocument>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <limits>

namespace vesk {

namespace {
VESK_RESOURCESTRING(RequeteSQL, Cap_RequeteSQL, "Requête SQL");
VESK_RESOURCESTRING(RequeteSQL, Cap_FillParameters, "Renseigner les paramètres...");
VESK_RESOURCESTRING(RequeteSQL, Cap_Cancel, "Annuler");
VESK_RESOURCESTRING(RequeteSQL, Cap_Data, "Données");
VESK_RESOURCESTRING(RequeteSQL, Cap_Chart, "Graphique");
VESK_RESOURCESTRING(RequeteSQL, Cap_Pivot, "Pivot");
VESK_RESOURCESTRING(RequeteSQL, Cap_Columns, "Colonnes");
VESK_RESOURCESTRING(RequeteSQL, Cap_Lines, "Lignes");
VESK_RESOURCESTRING(RequeteSQL, Cap_Pie, "Secteurs");
VESK_RESOURCESTRING(RequeteSQL, Cap_Preview, "Aperçu");
VESK_RESOURCESTRING(RequeteSQL, Cap_ExportExcel, "Exporter les données au format Excel");
VESK_RESOURCESTRING(RequeteSQL, Cap_ExportCsv, "Exporter les données au format CSV");
// The placeholders are filled in order by format(): here the parameter's name, then its type.
VESK_RESOURCESTRING(RequeteSQL, Err_NoListForParameter, "Pas de liste pour le paramètre %s (%s)");
VESK_RESOURCESTRING(RequeteSQL, Err_CannotReadFile, "Problème à la lecture de %s");
VESK_RESOURCESTRING(RequeteSQL, Err_NothingToExport, "Aucun résultat à exporter");
VESK_RESOURCESTRING(RequeteSQL, Err_CannotWrite, "Impossible d'écrire %s : %s");
VESK_RESOURCESTRING(RequeteSQL, Msg_Interrupted, "Exécution interrompue par l'utilisateur");
VESK_RESOURCESTRING(RequeteSQL, Msg_Running, "Exécution...");
VESK_RESOURCESTRING(RequeteSQL, Msg_RunInterrupted, "*interrompue*");
VESK_RESOURCESTRING(RequeteSQL, Msg_RunFailed, "*erreur*");
// The count is passed to format() already turned into text, although the placeholder is %d.
VESK_RESOURCESTRING(RequeteSQL, Msg_Rows, "%d ligne(s)");
VESK_RESOURCESTRING(RequeteSQL, Msg_ScriptRun, "Script exécuté");

// A declared display format ("0.00", "#,##0.000", "dd/mm/yyyy") as the
// grid's: the number of decimals after the point.
grid::DisplayFormat declaredFormat(const TSQLColumn& c, db::FieldType t)
{
    // The declared type counts only when the field the server returned agrees with it. For dates
    // the declared pattern is not read: the field's own type decides whether a time is shown.
    if (c.typ == QLatin1String("dat") && isDateType(t))
        return t == db::FieldType::Date ? grid::DisplayFormat::date() : grid::DisplayFormat::dateTime();
    // For example "0.00" has its point at index 1 and two digit marks after it, so it gives 2
    // decimals, and "#,##0.000" gives 3. Counting stops at the first character that is neither 0
    // nor #.
    if ((c.typ == QLatin1String("int") || c.typ == QLatin1String("dbl")) && isNumberType(t)) {
        const qsizetype point = c.format.indexOf(u'.');
        int decimals = 0;
        if (point >= 0)
            for (qsizetype i = point + 1; i < c.format.size() && (c.format[i] == u'0' || c.format[i] == u'#'); ++i)
                ++decimals;
        // An "int" without a point becomes a plain integer format, while an "int" declared as
        // "0.0" still gets one decimal. A "dbl" declared as "0" becomes a number with 0 decimals.
        if (c.typ == QLatin1String("int") && point < 0)
            return {grid::DisplayFormat::Kind::Integer, 0};
        return grid::DisplayFormat::number(decimals);
    }
    // A declaration that does not fit the field, such as "dat" on a text column, falls back to the
    // default format instead of failing.
    return {};
}

// Gives the text of a category on the charts. Dates are spelled out here because
// QVariant::toString() would write them in ISO form, and a null becomes an empty string.
QString cellText(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return v.toString();
}

} // namespace

// Builds the list from the attributes of the .sql files in the folder, without keeping their SQL.
// Files that cannot be read are reported through unreadable, and the caller decides how to show
// them.
QList<TRequete> ListQueryFiles(const QString& folder, const QString& officialPrefix, QStringList* unreadable)
{
    QList<TRequete> list;
    for (const TSavedQueryEntry& e : ReadSavedQueryEntries(folder, QStringLiteral("sql"), unreadable)) {
        TRequete r;
        r.filename = e.fileName;
        // The file name alone makes a query official, and case matters: with the prefix "VESK_", a
        // file named "vesk_a.sql" is not official.
        r.IsOfficial = r.filename.startsWith(officialPrefix, Qt::CaseSensitive);
        r.name = e.attributes.value(QLatin1String("name")).toString().trimmed();
        r.desc = e.attributes.value(QLatin1String("desc")).toString().trimmed();
        r.category = e.attributes.value(QLatin1String("category")).toString().trimmed();
        list << r;
    }
    // Names are compared by the rules of the user's locale, so accented letters sort where a
    // reader expects them. The sort is stable, so queries with the same name keep the order in
    // which they were read.
    std::stable_sort(list.begin(), list.end(), [](const TRequete& a, const TRequete& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return list;
}

// ---------------------------------------------------------------- dialog

TParamsDialog::TParamsDialog(const QList<TSQLParam>& params, db::Connection& connection,
                             const TLookupQueriesFunc& lookups, QWidget* parent)
    : QDialog(parent), m_params(params)
{
    setWindowTitle(Cap_FillParameters);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    const int n = int(params.size());
    // Room for one row of 24 pixels per parameter and two more for the buttons and margins: 3
    // parameters give 24 * 5 + 8 = 128.
    resize(600, 24 * (n + 2) + 8);
    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(2);
    for (int i = 0; i < n; ++i) {
        const TSQLParam& p = params[i];
        grid->addWidget(new QLabel(p.libelle, this), i, 0);
        // Stays null when the type matches none of the branches below. Such a parameter shows its
        // label without an editor, and hasValue() then returns false for it.
        QWidget* ed = nullptr;
        const QVariant& def = p.defaultValue;
        if (p.typ == QLatin1String("str")) {
            auto* e = new QLineEdit(def.toString(), this);
            ed = e;
        } else if (p.typ == QLatin1String("int")) {
            auto* e = new QSpinBox(this);
            // The range must be set before the value: a spin box starts with 0 to 99 and would cut
            // a default of 250 down to 99.
            e->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            e->setValue(def.toInt());
            ed = e;
        } else if (p.typ == QLatin1String("dbl")) {
            auto* e = new QDoubleSpinBox(this);
            e->setRange(-1e15, 1e15);
            // The value set next is rounded to two decimals, so a default of 1.239 is offered, and
            // returned, as 1.24.
            e->setDecimals(2);
            e->setValue(def.toDouble());
            ed = e;
        } else if (p.typ == QLatin1String("dat")) {
            auto* e = new QDateEdit(this);
            e->setCalendarPopup(true);
            e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            e->setMinimumDate(QDate(100, 1, 1));
            // The text is a space and not an empty string, because Qt takes an empty one as no
            // special text and would show the minimum date itself.
            e->setSpecialValueText(QStringLiteral(" ")); // the minimum stands for no date
            const QDate d = def.toDate();
            e->setDate(d.isValid() ? d : e->minimumDate());
            ed = e;
        } else if (p.typ == QLatin1String("boo")) {
            auto* e = new QCheckBox(this);
            e->setChecked(def.toBool());
            ed = e;
        } else if (p.typ.startsWith(QLatin1String("lu_"))) {
            auto* e = new QComboBox(this);
            e->setMinimumWidth(200);
            e->setMaxVisibleItems(20);
            // The first entry is blank and carries a null id, so the user can leave the parameter
            // without a value.
            e->addItem(QString(), QVariant());
            auto q = std::make_unique<db::Query>(connection);
            // The type name, with its "lu_" prefix, is the key to the SQL that fills the list.
            // That SQL must return the columns "nom", shown to the user, and "id", kept as the
            // entry's data. If there is no SQL, the constructor throws and no dialog appears.
            const QString sql = lookups ? lookups(p.typ) : QString();
            if (sql.isEmpty())
                throw Failure(Err_NoListForParameter.format({p.name, p.typ}));
            q->setSql(sql);
            q->open();
            for (int r = 0; r < q->rowCount(); ++r)
                e->addItem(q->valueAt(r, "nom").toString(), q->valueAt(r, "id"));
            // A default that is null or no longer in the list selects the blank entry at index 0.
            const int at = def.isNull() ? -1 : e->findData(def);
            e->setCurrentIndex(at < 0 ? 0 : at);
            m_lookups.push_back(std::move(q));
            ed = e;
        }
        // Added even when null, so that index i in m_editors always matches index i in the
        // parameters. hasValue() and value() depend on it.
        m_editors << ed;
        if (ed) {
            // The object name is built from the parameter's name, so code that answers the dialog
            // without a user can find the editor.
            ed->setObjectName(QStringLiteral("param_") + p.name);
            grid->addWidget(ed, i, 1);
        }
    }
    auto* cancel = new QPushButton(Cap_Cancel, this);
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(cancel, n, 0, Qt::AlignLeft);
    grid->addWidget(ok, n, 1, Qt::AlignRight);
    grid->setColumnStretch(0, 1);
    grid->setColumnMinimumWidth(1, 240);
}

TParamsDialog::~TParamsDialog() = default;

// QList::value() returns a null pointer for an index out of range, so such an index also reads as
// having no value.
bool TParamsDialog::hasValue(int i) const
{
    return m_editors.value(i) != nullptr;
}

// Recovers the value by testing the class of the editor, which reflects the type chosen in the
// constructor. A missing editor matches no cast and gives an invalid QVariant.
QVariant TParamsDialog::value(int i) const
{
    QWidget* ed = m_editors.value(i);
    if (auto* e = qobject_cast<QLineEdit*>(ed))
        return e->text();
    if (auto* e = qobject_cast<QSpinBox*>(ed))
        return e->value();
    if (auto* e = qobject_cast<QDoubleSpinBox*>(ed))
        return e->value();
    // The minimum date stands for an empty field and comes back as a null that still has the date
    // type.
    if (auto* e = qobject_cast<QDateEdit*>(ed))
        return e->date() == e->minimumDate() ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(e->date());
    if (auto* e = qobject_cast<QCheckBox*>(ed))
        return e->isChecked();
    if (auto* e = qobject_cast<QComboBox*>(ed)) {
        // The ids are returned as int whatever type the list query gave them, and the blank entry
        // gives a null.
        const QVariant id = e->currentData();
        return id.isNull() ? QVariant() : QVariant(id.toInt());
    }
    return {};
}

// ---------------------------------------------------------------- window

TFRequeteSQL::TFRequeteSQL(db::Connection& connection, TDoubleClickFunc doubleClick, TLookupQueriesFunc lookups,
                           const QString& officialPrefix, const QString& programFolder, QWidget* parent)
    : QWidget(parent), m_doubleClick(std::move(doubleClick)), m_lookups(std::move(lookups)), m_prefix(officialPrefix),
      m_folder(QDir(programFolder).filePath(QStringLiteral("Requetes")))
{
    setObjectName(QStringLiteral("FRequeteSQL"));
    // Closing destroys the window, so a pointer kept to it is dangling from then on.
    setAttribute(Qt::WA_DeleteOnClose);
    showTitle();

    // A session of the window's own: the user's SQL cannot change the
    // program's session (its role, search path, settings, transaction).
    MyConnection = connection.clone();
    // Set on the copy before it connects, so the session opens under this name and can be told
    // apart from the program's own in the server's list of sessions.
    db::ConnectionParams params = MyConnection->params();
    params.applicationName = QStringLiteral("PGSqlQuery");
    MyConnection->setParams(params);
    MyConnection->connect();

    auto* main = new QToolBar(QStringLiteral("Main"), this);
    main->addAction(QStringLiteral("Effacer"), this, [this] { BEffacerClick(); })
        ->setObjectName(QStringLiteral("aEffacer"));
    auto* lCharger = new QLabel(QStringLiteral(" Charger "), this);
    lCharger->setObjectName(QStringLiteral("lCharger"));
    main->addWidget(lCharger);
    cbQueries = new QComboBox(this);
    cbQueries->setObjectName(QStringLiteral("cbQueries"));
    cbQueries->setMinimumWidth(368);
    cbQueries->setMaxVisibleItems(20);
    main->addWidget(cbQueries);
    main->addAction(QStringLiteral("Reload"), this, [this] {
        ShowFailures([this] {
            // No entry is selected after the list is refreshed, and then there is no file to read
            // again.
            if (cbQueries->currentIndex() >= 0)
                LoadQueryFile(cbQueries->currentData().toString());
        });
    });
    main->addAction(QIcon::fromTheme(QStringLiteral("view-refresh")), QStringLiteral("Rafraîchir la liste"), this,
                    [this] { RefreshQueryList(); })
        ->setObjectName(QStringLiteral("aRefreshList"));
    main->addSeparator();
    QAction* exec = main->addAction(QStringLiteral("Exécuter"), this, [this] { BExecuterClick(); });
    exec->setObjectName(QStringLiteral("aExecuter"));
    exec->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    exec->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    main->addAction(QStringLiteral("Exécuter comme script"), this, [this] { BExecuteScriptClick(); })
        ->setObjectName(QStringLiteral("aExecuteScript"));
    aInterrompre = main->addAction(QStringLiteral("Interrompre"), this, [this] { interrupt(); });
    aInterrompre->setObjectName(QStringLiteral("aInterrompre"));
    aInterrompre->setEnabled(false);

    auto* tools = new QToolBar(QStringLiteral("Tools"), this);
    auto* exportButton = new QToolButton(this);
    exportButton->setObjectName(QStringLiteral("bExport"));
    exportButton->setText(QStringLiteral("Exporter"));
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto* exportMenu = new QMenu(exportButton);
    QAction* exportXlsxAction = exportMenu->addAction(QStringLiteral("Exporter en Excel"), this, [this] {
        const QString f =
            QFileDialog::getSaveFileName(this, Cap_ExportExcel, QString(), QStringLiteral("Excel (*.xlsx)"));
        // An empty name means that the user cancelled. The extension is added only when missing:
        // "ventes" becomes "ventes.xlsx", while "ventes.XLSX" is kept.
        if (!f.isEmpty())
            ShowFailures(
                [&] { exportXlsx(f.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ? f : f + ".xlsx"); });
    });
    exportXlsxAction->setObjectName(QStringLiteral("aExportExcel"));
    QAction* exportCsvAction = exportMenu->addAction(QStringLiteral("Exporter en CSV"), this, [this] {
        const QString f = QFileDialog::getSaveFileName(this, Cap_ExportCsv, QString(), QStringLiteral("CSV (*.csv)"));
        if (!f.isEmpty())
            ShowFailures([&] { exportCsv(f.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? f : f + ".csv"); });
    });
    exportCsvAction->setObjectName(QStringLiteral("aExportCsv"));
    exportButton->setMenu(exportMenu);
    tools->addWidget(exportButton);
    QAction* printAction = tools->addAction(QStringLiteral("Imprimer"), this, [this] {
        QPrintPreviewDialog preview(this);
        preview.setWindowTitle(Cap_Preview);
        preview.printer()->setPageSize(QPageSize(QPageSize::A4));
        preview.printer()->setPageOrientation(QPageLayout::Portrait);
        preview.printer()->setPageMargins(QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter);
        // The preview asks for a new painting when its settings change, so the document is rebuilt
        // from q1 at each request. The columns, captions and formats come from the grid and the
        // rows from q1 in its own order.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) {
            QString html = QStringLiteral("<table border=1 cellspacing=0 cellpadding=2 width=100%><tr>");
            const auto& cols = vSql->columns();
            // Hidden columns are left out of the print, whereas both exports include them.
            for (const grid::GridColumn& c : cols)
                if (c.visible)
                    html += QStringLiteral("<th>") + c.shownCaption().toHtmlEscaped() + QStringLiteral("</th>");
            html += QStringLiteral("</tr>");
            // With no active result the table is printed with whatever headings the grid has and
            // no rows.
            if (q1 && q1->isActive())
                for (int r = 0; r < q1->rowCount(); ++r) {
                    html += QStringLiteral("<tr>");
                    // Walks the same columns under the same visibility test as the headings above,
                    // which keeps cells and headings aligned.
                    for (const grid::GridColumn& c : cols)
                        if (c.visible)
                            html += QStringLiteral("<td>")
                                    + grid::formatValue(q1->valueAt(r, c.field), c.format).toHtmlEscaped()
                                    + QStringLiteral("</td>");
                    html += QStringLiteral("</tr>");
                }
            html += QStringLiteral("</table>");
            QTextDocument doc;
            doc.setDefaultFont(QFont(QStringLiteral("Arial"), 8));
            doc.setHtml(html);
            doc.print(printer);
        });
        preview.exec();
    });
    printAction->setObjectName(QStringLiteral("aImprimer"));
    aVoirTables = tools->addAction(QStringLiteral("Voir Tables"));
    aVoirTables->setObjectName(QStringLiteral("aVoirTables"));
    aVoirTables->setCheckable(true);

    auto* graph = new QToolBar(QStringLiteral("Graph"), this);
    cbCategorie = new QComboBox(this);
    cbSerie1 = new QComboBox(this);
    cbSerie2 = new QComboBox(this);
    // The three boxes get the same setup. The object name goes to the label, not to the box, and
    // the captions are decoded as UTF-8 because they contain accents.
    for (auto [box, name, caption] : {std::tuple{cbCategorie, "lCategorie", "Catégorie"},
                                      {cbSerie1, "lSerie1", "Série 1"},
                                      {cbSerie2, "lSerie2", "Série 2"}}) {
        box->setMaxVisibleItems(20);
        box->setMinimumWidth(120);
        auto* label = new QLabel(QStringLiteral(" ") + QString::fromUtf8(caption) + QStringLiteral(" "), this);
        label->setObjectName(QString::fromLatin1(name));
        graph->addWidget(label);
        graph->addWidget(box);
    }
    cbDiagram = new QComboBox(this);
    cbDiagram->addItems({Cap_Columns.text(), Cap_Lines.text(), Cap_Pie.text()});
    // Emitted when the user picks an entry, not when code changes the box. Nothing is redrawn
    // until a chart or pivot has made the tabs visible; after that a pick also brings the chart
    // page forward.
    connect(cbDiagram, &QComboBox::activated, this, [this] {
        if (levelTabs->isVisible())
            BGraphClick();
    });
    graph->addAction(QStringLiteral("Graphique"), this, [this] { BGraphClick(); })
        ->setObjectName(QStringLiteral("aGraphique"));
    graph->addWidget(cbDiagram);
    graph->addAction(QStringLiteral("Pivot"), this, [this] { showPivot(); });

    msql = new QPlainTextEdit(this);
    msql->setObjectName(QStringLiteral("msql"));
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    msql->setFont(mono);
    new SqlHighlighter(msql->document());

    vSql = new grid::DataGrid(this);
    vSql->setObjectName(QStringLiteral("vSql"));
    vSql->setReadOnly(true);
    // The footers show the totals and counts that shapeResult() attaches to the declared columns.
    vSql->setFooterVisible(true);
    vSql->setGroupFootersVisible(true);
    vSql->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(vSql, &grid::DataGrid::cellDoubleClicked, this,
            [this](int sourceRow, int) { ShowFailures([&] { VSqlDblClick(sourceRow); }); });

    auto* chart = new QChart;
    chartView = new QChartView(chart, this);
    chartView->setRenderHint(QPainter::Antialiasing);
    // The pages must be added in the same order as the tabs below, since the tab index is passed
    // straight to the stack. The rest of the class relies on 0 for the grid, 1 for the chart and 2
    // for the pivot.
    levels = new QStackedWidget(this);
    levels->addWidget(vSql);
    levels->addWidget(chartView);
    pivot = new PivotView(this);
    levels->addWidget(pivot);
    levelTabs = new QTabBar(this);
    levelTabs->addTab(Cap_Data);
    levelTabs->addTab(Cap_Chart);
    levelTabs->addTab(Cap_Pivot);
    // Stays hidden until there is a chart or pivot to switch to; ResetResultViews() hides it again
    // after each successful run.
    levelTabs->hide();
    connect(levelTabs, &QTabBar::currentChanged, levels, &QStackedWidget::setCurrentIndex);
    auto* results = new QWidget(this);
    auto* resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->setSpacing(0);
    resultsLayout->addWidget(levelTabs);
    resultsLayout->addWidget(levels, 1);

    tablesPanel = new QTreeWidget(this);
    tablesPanel->setObjectName(QStringLiteral("tablesPanel"));
    tablesPanel->setHeaderLabels({QStringLiteral("Table"), QStringLiteral("Type")});
    tablesPanel->hide();
    connect(tablesPanel, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // one table open at a time, counted when it opens
        for (int i = 0; i < tablesPanel->topLevelItemCount(); ++i)
            if (tablesPanel->topLevelItem(i) != item)
                tablesPanel->topLevelItem(i)->setExpanded(false);
        // Collapsing the other tables does not emit itemExpanded, so this handler does not call
        // itself. countTable() returns at once for a table already counted.
        ShowFailures([&] { countTable(item); });
    });
    connect(aVoirTables, &QAction::toggled, this, [this](bool on) {
        // Filled again each time the panel is switched on, so new tables appear, and exact counts
        // made earlier give way to estimates. If the filling fails, the panel is still shown.
        if (on && tablesPanel->isHidden())
            ShowFailures([this] { FillTablesPanel(); });
        tablesPanel->setVisible(on);
        // The panel's parent is the splitter it was added to. The panel takes a third of the
        // width: 900 pixels are shared as 600 and 300.
        if (auto* split = qobject_cast<QSplitter*>(tablesPanel->parentWidget()); on && split)
            split->setSizes({split->width() * 2 / 3, split->width() / 3});
    });

    auto* editorSplit = new QSplitter(Qt::Vertical, this);
    editorSplit->addWidget(msql);
    editorSplit->addWidget(results);
    editorSplit->setStretchFactor(1, 3);
    auto* tablesSplit = new QSplitter(Qt::Horizontal, this);
    tablesSplit->addWidget(editorSplit);
    tablesSplit->addWidget(tablesPanel);
    tablesSplit->setStretchFactor(0, 3);

    auto* bar = new QStatusBar(this);
    status1 = new QLabel(this);
    status1->setMinimumWidth(100);
    status1->setAlignment(Qt::AlignCenter);
    status2 = new QLabel(this);
    status2->setMinimumWidth(70);
    status2->setAlignment(Qt::AlignCenter);
    status3 = new QLabel(this);
    status3->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bar->addWidget(status1);
    bar->addWidget(status2);
    bar->addWidget(status3, 1);
    // A QLabel has no signal for clicks, so eventFilter() watches the mouse on its behalf.
    status3->installEventFilter(this);

    auto* bars = new QGridLayout;
    bars->setSpacing(0);
    bars->addWidget(main, 0, 0, 1, 3);
    bars->addWidget(tools, 1, 0);
    bars->addWidget(graph, 1, 1);
    bars->setColumnStretch(2, 1);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addLayout(bars);
    lay->addWidget(tablesSplit, 1);
    lay->addWidget(bar);
    resize(1000, 700);

    // The captions set here follow a switch of language while the window is open.
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] {
        showTitle();
        levelTabs->setTabText(0, Cap_Data);
        levelTabs->setTabText(1, Cap_Chart);
        levelTabs->setTabText(2, Cap_Pivot);
        cbDiagram->setItemText(0, Cap_Columns);
        cbDiagram->setItemText(1, Cap_Lines);
        cbDiagram->setItemText(2, Cap_Pie);
    });

    // The signal connected next is emitted for the user's choices only, so filling the list here,
    // or later from the refresh button, does not load a file into the editor.
    RefreshQueryList();
    connect(cbQueries, &QComboBox::activated, this,
            [this](int) { ShowFailures([this] { LoadQueryFile(cbQueries->currentData().toString()); }); });
}

TFRequeteSQL::~TFRequeteSQL()
{
    if (m_running)
        interrupt();
    // The grid and the pivot are child widgets and are destroyed by the QWidget base, after q1 and
    // the other members. They must drop their pointer to q1 here, because closeEvent() does not
    // run when the window is deleted without being closed.
    vSql->setDataSet(nullptr);
    pivot->detach();
}

bool TFRequeteSQL::eventFilter(QObject* watched, QEvent* event)
{
    // a click on the message panel shows the whole message
    if (watched == status3 && event->type() == QEvent::MouseButtonRelease && !status3->text().isEmpty())
        ShowMessage(status3->text(), MessageKind::Information);
    // The event is passed on, so the label still handles the mouse itself and its text can be
    // selected.
    return QWidget::eventFilter(watched, event);
}

void TFRequeteSQL::closeEvent(QCloseEvent* event)
{
    if (m_running) { // the run ends first; closing comes back once it has
        // The worker thread is using the query and the connection at this point, so neither may be
        // released yet.
        interrupt();
        event->ignore();
        return;
    }
    SQLparams.clear();
    SQLcolumns.clear();
    // The order matters: the views let go of q1 first, then q1 is freed, and the session it ran on
    // is closed last.
    vSql->setDataSet(nullptr);
    pivot->detach();
    q1.reset();
    MyConnection->disconnect(); // whatever the user left open ends with it
    QWidget::closeEvent(event);
}

void TFRequeteSQL::RefreshQueryList()
{
    QStringList unreadable;
    TRequetes = ListQueryFiles(m_folder, m_prefix, &unreadable);
    cbQueries->clear();
    for (const TRequete& r : std::as_const(TRequetes)) {
        QString text = r.name;
        if (!r.category.isEmpty())
            text += QStringLiteral("  [") + r.category + u']';
        if (r.IsOfficial)
            text += QStringLiteral("  \u2713");
        cbQueries->addItem(text, r.filename);
        cbQueries->setItemData(cbQueries->count() - 1, r.desc, Qt::ToolTipRole);
    }
    // Adding to an empty box selects its first entry, which would look like a loaded query, so the
    // selection is removed.
    cbQueries->setCurrentIndex(-1);
    // Reported once the list is filled, one message for each file, so an unreadable file does not
    // keep the others from being offered.
    for (const QString& u : std::as_const(unreadable))
        ShowMessage(Err_CannotReadFile.format({u}), MessageKind::Warning);
}

void TFRequeteSQL::LoadQueryFile(const QString& fileName)
{
    // Emptied before the file is read: if reading throws, the declarations of the previous query
    // are not left to be applied to the next run.
    m_title.clear();
    m_description.clear();
    SQLparams.clear();
    SQLcolumns.clear();
    // The qualified name is needed because this method hides the free function of the same name.
    // The file name is taken relative to the query folder.
    const WindowQueryFile file = vesk::LoadQueryFile(QDir(m_folder).filePath(fileName));
    SQLparams = file.params;
    SQLcolumns = file.columns;
    msql->setPlainText(file.sql);
    m_title = file.title;
    m_description = file.description;
    showTitle();
}

void TFRequeteSQL::showTitle()
{
    setWindowTitle(m_title.isEmpty() ? Cap_RequeteSQL.text() : Cap_RequeteSQL.text() + QStringLiteral(" - ") + m_title);
}

// Drops the declarations along with the text, so the next run asks for no parameters and shows
// plain columns. The result on display and the title stay.
void TFRequeteSQL::BEffacerClick()
{
    msql->clear();
    SQLparams.clear();
    SQLcolumns.clear();
}

// Called from the window's thread while the worker waits in q.open(). It does not wait for the
// statement to stop: runInBackground() notices the end and restores the window.
void TFRequeteSQL::interrupt()
{
    if (!m_running)
        return;
    // Raised before the cancel request, so the flag is already set when the statement ends because
    // of it.
    m_interrupted = true;
    MyConnection->cancel();
}

void TFRequeteSQL::runInBackground(db::Query& q)
{
    // The statement runs in a thread of its own so that the window can
    // still interrupt it; the window takes no other command meanwhile.
    m_running = true;
    m_interrupted = false;
    aInterrompre->setEnabled(true);
    // The rest of the window stays enabled, so status3 and the interrupt button still respond.
    const QList<QWidget*> blocked{msql, levels, levelTabs, tablesPanel};
    for (QWidget* w : blocked)
        w->setEnabled(false);
    // Boxes and buttons placed in a toolbar are represented by actions too, so this loop also
    // covers the query list and the chart boxes. Only actions that were enabled are recorded, so
    // one disabled beforehand is not enabled by the restore below.
    QList<QAction*> commands; // every command but the interrupt waits
    for (QToolBar* bar : findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a != aInterrompre && a->isEnabled()) {
                a->setEnabled(false);
                commands << a;
            }
    // An exception must not leave the thread's function, which would end the program. It is
    // carried over in this variable and thrown again in the window's thread.
    std::exception_ptr failure;
    QEventLoop loop;
    QThread* t = QThread::create([&] {
        try {
            q.open();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // The signal comes from the worker and the loop lives in this thread, so the quit is queued. A
    // statement that ends before loop.exec() starts is therefore not missed.
    connect(t, &QThread::finished, &loop, &QEventLoop::quit);
    t->start();
    loop.exec();
    // The thread's function refers to q and failure by reference, so it must be over before
    // failure is read or this method returns.
    t->wait();
    delete t;
    for (QWidget* w : blocked)
        w->setEnabled(true);
    for (QAction* a : std::as_const(commands))
        a->setEnabled(true);
    aInterrompre->setEnabled(false);
    m_running = false;
    // Tested before failure, because cancelling normally makes the statement fail with the
    // server's own message. A statement that managed to finish after the user interrupted it is
    // also reported as interrupted and its rows are dropped. By now the window is usable again,
    // whichever way this method ends.
    if (m_interrupted)
        throw Failure(Msg_Interrupted);
    if (failure)
        std::rethrow_exception(failure);
}

// Runs the editor's text in a new query and replaces q1 only after success, so a cancelled dialog,
// a failure or an interruption leaves the earlier result on display.
void TFRequeteSQL::BExecuterClick()
{
    if (m_running)
        return;
    // Override cursors form a stack, so each set needs its restore. The dialog is shown between a
    // restore and a new set, to give the user a normal pointer.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QElapsedTimer timer;
    timer.start();
    try {
        auto q = std::make_unique<db::Query>(*MyConnection);
        if (!SQLparams.isEmpty()) {
            TParamsDialog dlg(SQLparams, *MyConnection, m_lookups, this);
            QApplication::restoreOverrideCursor();
            int answer;
            // When set, answerParams takes the place of the user: the dialog is shown without
            // blocking, the function fills it in and accepts or rejects it, and the outcome is
            // read from the dialog.
            if (answerParams) {
                dlg.show();
                answerParams(&dlg);
                answer = dlg.result();
            } else {
                answer = dlg.exec();
            }
            QApplication::setOverrideCursor(Qt::WaitCursor);
            if (answer != QDialog::Accepted) {
                QApplication::restoreOverrideCursor();
                return;
            }
            q->setSql(msql->toPlainText());
            for (int i = 0; i < SQLparams.size(); ++i) {
                // A parameter whose type has no editor is left unset in the query.
                if (!dlg.hasValue(i))
                    continue;
                const QVariant v = dlg.value(i);
                q->setParam(SQLparams[i].name, v);
                // The answer becomes the new default, so running the same query again proposes the
                // values last used.
                SQLparams[i].defaultValue = v;
            }
        } else {
            q->setSql(msql->toPlainText());
        }
        status1->setText(Msg_Running);
        status3->clear();
        // Lets the window paint the new status, while clicks and keys wait, so no second command
        // can start here.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        runInBackground(*q);
        // Must come before the assignment to q1, which frees the previous query while the grid and
        // the pivot may still point to it.
        ResetResultViews();
        status2->setText(QLocale().toString(double(timer.elapsed()) / 1000.0, 'f', 2) + QStringLiteral(" s"));
        q1 = std::move(q);
        shapeResult();
    } catch (...) {
        const QString why = FailureText();
        status1->setText(m_interrupted ? Msg_RunInterrupted.text() : Msg_RunFailed.text());
        status3->setText(why);
        // A later failure that happens before runInBackground() clears the flag, such as a
        // parameter list that cannot be built, would otherwise be shown as an interruption.
        m_interrupted = false;
    }
    QApplication::restoreOverrideCursor();
}

bool TFRequeteSQL::showPivot()
{
    if (!q1 || !q1->isActive())
        return false;
    // The pivot receives a bare pointer and q1 keeps ownership, which is why detach() is called
    // wherever q1 is about to go.
    pivot->setSource(q1.get());
    levelTabs->show();
    levelTabs->setCurrentIndex(2);
    return true;
}

// Removes whatever depends on the old result, including the field names in the chart boxes, so
// that shapeResult() starts from empty views.
void TFRequeteSQL::ResetResultViews()
{
    pivot->detach();
    levelTabs->hide();
    levelTabs->setCurrentIndex(0);
    clearChart();
    vSql->setGroupFields({});
    vSql->setDataSet(nullptr);
    vSql->setColumns({});
    cbCategorie->clear();
    cbSerie1->clear();
    cbSerie2->clear();
}

// Turns the fields of q1 into grid columns and chart choices, applying the declarations of the
// loaded file. A field without a declaration keeps its own name as caption and the format that
// ReadOnlyColumn() gives it.
void TFRequeteSQL::shapeResult()
{
    std::vector<grid::GridColumn> columns;
    QString group;
    QList<std::pair<QString, grid::SummaryKind>> footers;
    for (int i = 0; i < q1->fieldCount(); ++i) {
        const db::FieldDef& f = q1->field(i);
        grid::GridColumn c = grid::ReadOnlyColumn(f.name, f.name, 100);
        const QString lower = f.name.toLower();
        for (const TSQLColumn& d : std::as_const(SQLcolumns)) {
            // Only the field's name is put in lower case, so a declaration matches when its own
            // name is lower case: "total" matches a field "Total", but "Total" matches nothing.
            if (d.name.isEmpty() || d.name != lower)
                continue;
            c.caption = d.libelle;
            c.format = declaredFormat(d, f.type);
            // A column declared with both a total and a count gets the total.
            if (d.total)
                footers << std::pair{f.name, grid::SummaryKind::Sum};
            else if (d.count)
                footers << std::pair{f.name, grid::SummaryKind::Count};
            // There is one grouping level: the first field of the result declared as a group wins
            // and later ones are ignored.
            if (d.group && group.isEmpty())
                group = f.name;
        }
        columns.push_back(c);
        cbCategorie->addItem(f.name);
        // Any field can serve as the category, but only numeric ones are offered as series.
        if (isNumberType(f.type)) {
            cbSerie1->addItem(f.name);
            cbSerie2->addItem(f.name);
        }
    }
    vSql->setColumns(std::move(columns));
    vSql->setDataSet(q1.get());
    // Applied after setColumns(), because the summaries refer to columns by name. Each one is
    // shown both in the grid's footer and under each group.
    for (const auto& [field, kind] : std::as_const(footers)) {
        vSql->setFooterSummary(field, kind);
        vSql->setGroupSummary(field, kind);
    }
    vSql->setGroupField(group);
    status1->setText(Msg_Rows.format({QString::number(q1->rowCount())}));
    // Large results skip the fitting: 999 rows are fitted, while 1000 keep the initial widths.
    if (q1->rowCount() < 1000)
        vSql->fitColumnsToContents();
    cbCategorie->setCurrentIndex(-1);
    // A single numeric field is the only possible series and is selected at once; with two or more
    // the user chooses. The second series is optional, and -1 means none.
    cbSerie1->setCurrentIndex(cbSerie1->count() == 1 ? 0 : -1);
    cbSerie2->setCurrentIndex(-1);
}

// Passes the whole text to the script runner without asking for parameters. It runs in the
// window's own thread, so the window does not respond until the script ends. No result is kept,
// and the views go on showing q1.
void TFRequeteSQL::BExecuteScriptClick()
{
    if (m_running)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    status1->setText(Msg_Running);
    status3->clear();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // ShowFailures() shows the error itself and returns whether the script succeeded, so just the
    // short status is left to set.
    const bool ok = ShowFailures([this] {
        db::ScriptRunner runner(*MyConnection);
        runner.run(msql->toPlainText());
    });
    status1->setText(ok ? Msg_ScriptRun.text() : Msg_RunFailed.text());
    QApplication::restoreOverrideCursor();
}

QChart* TFRequeteSQL::clearChart()
{
    // a chart of its own for each diagram: nothing of the last one stays
    QChart* old = chartView->chart();
    // setChart() gives the previous chart back to the caller, who must delete it, and the deletion
    // waits until the view has its replacement.
    auto* chart = new QChart;
    chartView->setChart(chart);
    delete old;
    return chart;
}

bool TFRequeteSQL::BGraphClick()
{
    // A chart needs an active result with at least one row, a category and a first series.
    // Otherwise nothing is touched and the result is false.
    if (!q1 || !q1->isActive() || q1->isEmpty() || cbCategorie->currentIndex() < 0 || cbSerie1->currentIndex() < 0)
        return false;
    QChart* chart = clearChart();
    const QString cat = cbCategorie->currentText();
    QStringList series{cbSerie1->currentText()};
    if (cbSerie2->currentIndex() >= 0)
        series << cbSerie2->currentText();
    // One category per row, in the order of q1, so that the values read below line up with it by
    // row number.
    QStringList categories;
    for (int r = 0; r < q1->rowCount(); ++r)
        categories << cellText(q1->valueAt(r, cat));
    chart->setTitle(cat);
    if (cbDiagram->currentIndex() == 2) { // the first series as sectors
        auto* pie = new QPieSeries;
        for (int r = 0; r < q1->rowCount(); ++r)
            pie->append(categories[r], q1->valueAt(r, series[0]).toDouble());
        // Done in a second pass, because a slice's percentage depends on the sum of them all. With
        // the values 30 and 10, the first slice is labelled with its category, 30 and 75% to two
        // decimals.
        for (QPieSlice* slice : pie->slices())
            slice->setLabel(slice->label() + QStringLiteral(" : ") + QLocale().toString(slice->value())
                            + QStringLiteral(" : (") + QLocale().toString(slice->percentage() * 100, 'f', 2)
                            + QStringLiteral("%)"));
        pie->setLabelsVisible(true);
        chart->addSeries(pie);
        chart->legend()->hide(); // the labels say it
    } else {
        auto* x = new QBarCategoryAxis;
        x->append(categories);
        chart->addAxis(x, Qt::AlignBottom);
        auto* y = new QValueAxis;
        chart->addAxis(y, Qt::AlignLeft);
        QList<QAbstractSeries*> added;
        if (cbDiagram->currentIndex() == 1) {
            for (const QString& s : series) {
                auto* line = new QLineSeries;
                line->setName(s);
                // A category axis places its categories at 0, 1, 2 and so on, so the row number
                // serves as the x value and puts each point in the middle of its category.
                for (int r = 0; r < q1->rowCount(); ++r)
                    line->append(r, q1->valueAt(r, s).toDouble());
                added << line;
            }
        } else {
            auto* bars = new QBarSeries;
            for (const QString& s : series) {
                auto* set = new QBarSet(s);
                for (int r = 0; r < q1->rowCount(); ++r)
                    *set << q1->valueAt(r, s).toDouble();
                bars->append(set);
            }
            added << bars;
        }
        // A series must belong to the chart before it can be attached to an axis, and so must the
        // axes, which is why they were added first. Both series share the same y axis and scale.
        for (QAbstractSeries* a : added) {
            chart->addSeries(a);
            a->attachAxis(x);
            a->attachAxis(y);
        }
    }
    levelTabs->show();
    levelTabs->setCurrentIndex(1);
    return true;
}

void TFRequeteSQL::FillTablesPanel()
{
    // User schemas only; names quoted by the server; the row count is the
    // planner's estimate until the table is opened, which counts it.
    tablesPanel->clear();
    db::Query q(*MyConnection);
    q.setSql(QStringLiteral(
        "SELECT format('%I.%I', n.nspname, c.relname) AS qname, n.nspname || '.' || c.relname AS shown, "
        "c.reltuples::bigint AS estimate, c.oid::bigint AS reloid "
        "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE c.relkind IN ('r', 'p') AND n.nspname <> 'information_schema' AND n.nspname NOT LIKE 'pg\\_%' "
        "ORDER BY n.nspname, c.relname"));
    q.open();
    db::Query cols(*MyConnection);
    // The filter on schemas and kinds repeats that of the first query, so both cover the same
    // tables. System columns have a negative attnum, and dropped columns stay in pg_attribute with
    // a mark, so both are excluded.
    cols.setSql(QStringLiteral(
        "SELECT a.attrelid::bigint AS reloid, a.attname, format_type(a.atttypid, a.atttypmod) AS typ "
        "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE c.relkind IN ('r', 'p') AND n.nspname <> 'information_schema' AND n.nspname NOT LIKE 'pg\\_%' "
        "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attrelid, a.attnum"));
    cols.open();
    QHash<qint64, QTreeWidgetItem*> byOid;
    for (int r = 0; r < q.rowCount(); ++r) {
        const qint64 est = q.valueAt(r, "estimate").toLongLong();
        auto* item = new QTreeWidgetItem(tablesPanel);
        // A negative estimate means that the server has no statistics for the table yet, shown as
        // "?". Otherwise the text reads like "public.client (~1200)".
        item->setText(0, q.valueAt(r, "shown").toString() + QStringLiteral(" (")
                             + (est < 0 ? QStringLiteral("?") : QStringLiteral("~") + QString::number(est)) + u')');
        // Each table item carries three values that countTable() uses: the quoted name here, the
        // display name in the next role, and in the one after that a mark set once the table is
        // counted.
        item->setData(0, Qt::UserRole, q.valueAt(r, "qname"));
        item->setData(0, Qt::UserRole + 1, q.valueAt(r, "shown"));
        byOid.insert(q.valueAt(r, "reloid").toLongLong(), item);
    }
    // Columns are attached through the table's oid. A column whose table is absent from the first
    // query, for instance one created between the two, finds no parent and is skipped.
    for (int r = 0; r < cols.rowCount(); ++r)
        if (QTreeWidgetItem* parent = byOid.value(cols.valueAt(r, "reloid").toLongLong())) {
            auto* child = new QTreeWidgetItem(parent);
            child->setText(0, cols.valueAt(r, "attname").toString());
            child->setText(1, cols.valueAt(r, "typ").toString());
        }
    tablesPanel->resizeColumnToContents(0);
}

void TFRequeteSQL::countTable(QTreeWidgetItem* item)
{
    const QString qname = item->data(0, Qt::UserRole).toString();
    // Column items carry no quoted name, so they are ignored, and a table is counted once until
    // the panel is filled again.
    if (qname.isEmpty() || item->data(0, Qt::UserRole + 2).toBool())
        return;
    // Names the table while the count runs, which can take a while on a large one. If the count
    // throws, the mark below is not set and the next opening tries again.
    status3->setText(item->data(0, Qt::UserRole + 1).toString());
    // the name comes from the server's format('%I.%I'), quoted
    const db::Result r = MyConnection->exec(QStringLiteral("SELECT count(*) FROM ") + qname);
    item->setText(0, item->data(0, Qt::UserRole + 1).toString() + QStringLiteral(" (") + r.text(0, 0) + u')');
    item->setData(0, Qt::UserRole + 2, true);
    status3->clear();
}

// Writes tab-separated UTF-8 text with the captions on the first line and the values formatted as
// in the grid. All the grid's columns are written, hidden ones included.
void TFRequeteSQL::exportCsv(const QString& fileName) const
{
    if (!q1 || !q1->isActive())
        throw Failure(Err_NothingToExport);
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed export
    // leaves an existing file as it was.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw Failure(Err_CannotWrite.format({fileName, f.errorString()}));
    // Values are not quoted, so a tab or line break inside one would shift the columns or split
    // the row. Each such character becomes a space, which makes two spaces of a CR LF pair.
    const auto clean = [](QString s) {
        s.replace(u'\t', u' ');
        s.replace(u'\r', u' ');
        s.replace(u'\n', u' ');
        return s;
    };
    const auto& cols = vSql->columns();
    QStringList line;
    for (const grid::GridColumn& c : cols)
        line << clean(c.shownCaption());
    QByteArray out = line.join(u'\t').toUtf8() + "\r\n";
    for (int r = 0; r < q1->rowCount(); ++r) {
        line.clear();
        for (const grid::GridColumn& c : cols)
            line << clean(grid::formatValue(q1->valueAt(r, c.field), c.format));
        out += line.join(u'\t').toUtf8() + "\r\n";
    }
    f.write(out);
    // commit() also returns false when an earlier write failed, so this one test covers the write
    // above.
    if (!f.commit())
        throw Failure(Err_CannotWrite.format({fileName, f.errorString()}));
}

// Writes typed cells rather than formatted text, so that dates and numbers can still be sorted and
// calculated with. Like the CSV export, it includes the hidden columns.
void TFRequeteSQL::exportXlsx(const QString& fileName) const
{
    if (!q1 || !q1->isActive())
        throw Failure(Err_NothingToExport);
    spreadsheet::XlsxWriter w;
    const int sheet = w.addSheet(QStringLiteral("Requête"));
    const auto& cols = vSql->columns();
    spreadsheet::CellFormat bold;
    bold.bold = true;
    for (int c = 0; c < int(cols.size()); ++c)
        w.writeText(sheet, 0, c, cols[size_t(c)].shownCaption(), bold);
    // Spreadsheets store a date as a number of days, and counting from this day gives the usual
    // serials for dates from 1 March 1900 on: 1 January 2024 becomes 45292.
    const QDate epoch(1899, 12, 30);
    for (int r = 0; r < q1->rowCount(); ++r)
        for (int c = 0; c < int(cols.size()); ++c) {
            const grid::GridColumn& col = cols[size_t(c)];
            const QVariant v = q1->valueAt(r, col.field);
            // A null leaves the cell truly empty, not filled with a zero or an empty text.
            if (v.isNull())
                continue;
            spreadsheet::CellFormat fmt;
            if (v.typeId() == QMetaType::QDate) {
                fmt.numberFormat = QStringLiteral("dd/mm/yyyy");
                // Row 0 holds the captions, so row r of the result goes to row r + 1 of the sheet.
                w.writeNumber(sheet, r + 1, c, double(epoch.daysTo(v.toDate())), fmt);
            } else if (v.typeId() == QMetaType::QDateTime) {
                const QDateTime dt = v.toDateTime();
                fmt.numberFormat = QStringLiteral("dd/mm/yyyy hh:mm:ss");
                // The time is the fraction of the day, out of 86400000 milliseconds: 18:00 is
                // 64800000 / 86400000 = 0.75.
                w.writeNumber(sheet, r + 1, c,
                              double(epoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0, fmt);
            } else if (v.typeId() == QMetaType::Bool) {
                w.writeBoolean(sheet, r + 1, c, v.toBool());
            } else if (grid::isNumeric(v)) {
                // Just the Number kind sets a cell format: 2 decimals give "0.00" and none gives
                // "0". The cell keeps the full value and the format affects its display.
                if (col.format.kind == grid::DisplayFormat::Kind::Number)
                    fmt.numberFormat = col.format.decimals > 0
                                           ? QStringLiteral("0.") + QString(col.format.decimals, u'0')
                                           : QStringLiteral("0");
                w.writeNumber(sheet, r + 1, c, v.toDouble(), fmt);
            } else {
                w.writeText(sheet, r + 1, c, v.toString());
            }
        }
    w.save(fileName);
}

// Hands the clicked row to the callback one field at a time, as a name and a value, and leaves it
// to the callback to act on the fields it knows. The row is an index into q1, not a position on
// the screen.
void TFRequeteSQL::VSqlDblClick(int sourceRow)
{
    if (!m_doubleClick || !q1 || sourceRow < 0 || sourceRow >= q1->rowCount())
        return;
    for (int i = 0; i < q1->fieldCount(); ++i)
        m_doubleClick(q1->field(i).name, q1->valueAt(sourceRow, i));
}

void RegisterRequeteSQL()
{
    // a new window at each use
    RegisterFormClass(QStringLiteral("TFRequeteSQL"), [] {
        // DM is read when a window is created, not at registration, so registering may come first,
        // but DM must exist by the time a window is opened. The connection passed here is only
        // cloned.
        return new TFRequeteSQL(DM->PgConnection1, &OpenRecordByKey, &GetLookupQuery, QStringLiteral("VESK_"),
                                DM->ProgramFolder);
    });
}

} // namespace vesk
