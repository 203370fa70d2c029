/*
 * Shows a work's resolved share chain in a read-only grid, grouped by chain letter. The
 * constructor does the whole run: it defines the holder fields, queries the title and the chain,
 * lets ReadRows fill the data sets, then builds the columns and restores the window's placement.
 * ReadRows keeps the raw result in `qFindCtr` and the converted rows in `tHolders`, which the grid
 * displays. Later, hovering over a territory passes through eventFilter to territoryHint, which
 * queries the database again. The destructor saves the placement under the key the constructor
 * read.
 */
#include "CopyrightPreview.h"

#include "ShareChainResolution.h"
#include "SheetWidgets.h"

#include "shell/Utils_Registry.h"

#include "catalogue_export/catalogexport_loading.h"

#include "platform/grid/DataGrid.h"
#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QSettings>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace CopyrightPreview {
VESK_RESOURCESTRING(CopyrightPreview, Cap_CopyrightPreview, "Copyright preview");
} // namespace CopyrightPreview

namespace {
QString placementKey()
{
    return RegistryPrefix + QStringLiteral("\\FCopyrightPreview");
}
} // namespace

namespace {
// The grid's fields: those of the function that it shows, filled from the
// share holder.
const std::initializer_list<std::pair<const char*, db::FieldType>> kHolderFields = {
    {"r_fullname", db::FieldType::String}, {"r_lettrage", db::FieldType::String},
    {"r_role", db::FieldType::String},     {"r_ctrl", db::FieldType::Boolean},
    {"r_perfowned", db::FieldType::Float}, {"r_mechowned", db::FieldType::Float},
    {"r_syncowned", db::FieldType::Float}, {"r_perfcoll", db::FieldType::Float},
    {"r_mechcoll", db::FieldType::Float},  {"r_synccoll", db::FieldType::Float},
    {"r_codeipi", db::FieldType::String},  {"r_aggtisnname", db::FieldType::String},
    {"r_codecg", db::FieldType::String},   {"r_aggtisn", db::FieldType::String},
    {"r_idad", db::FieldType::Integer},    {"r_level", db::FieldType::Integer}};
} // namespace

TFCopyrightPreview::TFCopyrightPreview(db::Connection& connection, int work, int thirdparty, QWidget* parent)
    : QWidget(parent), idoeu(work), idthirdparty(thirdparty), q(connection)
{
    // Closing deletes the widget, so it must be created with new, and a pointer to it must not be
    // used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(CopyrightPreview::Cap_CopyrightPreview);
    auto* v = new QVBoxLayout(this);
    vCopyrightPreview = new grid::DataGrid(this);
    vCopyrightPreview->setReadOnly(true);
    v->addWidget(vCopyrightPreview);
    resize(900, 420);
    // The fields are added before the set is opened, in the order of `kHolderFields`; ReadRows
    // appends its values by position and depends on that order.
    for (const auto& [field, type] : kHolderFields)
        tHolders.addField(QLatin1String(field), type);
    tHolders.open();
    // A failure in either query is caught here, so the window is still built with its columns. The
    // title is set before the chain is read and therefore remains when only the chain fails.
    try {
        q.setSql(QStringLiteral("SELECT titrelong FROM oeu WHERE idoeu=:idoeu"));
        q.setParam(u"idoeu", idoeu);
        q.open();
        // A work that is not found keeps the general caption set above.
        if (!q.isEmpty())
            setWindowTitle(q.text(u"titrelong"));
        ReadRows(db::exec(connection, PreviewSql(), {WorkArrayLiteral(idoeu), idthirdparty}));
    } catch (const std::exception& e) {
        ShowFailure(e); // the preview stays empty
    }
    vCopyrightPreview->setDataSet(&tHolders);
    std::vector<grid::GridColumn> cols;
    const grid::DisplayFormat pct = grid::DisplayFormat::percent(2);
    for (const auto& [f, c] :
         std::initializer_list<std::pair<const char*, const char*>>{{"r_fullname", "Acteur"},
                                                                    {"r_lettrage", "Lettrage"},
                                                                    {"r_role", "Rôle"},
                                                                    {"r_ctrl", "Ctrl"},
                                                                    {"r_perfowned", "Perf owned"},
                                                                    {"r_mechowned", "Mech owned"},
                                                                    {"r_syncowned", "Sync owned"},
                                                                    {"r_perfcoll", "Perf coll"},
                                                                    {"r_mechcoll", "Mech coll"},
                                                                    {"r_synccoll", "Sync coll"},
                                                                    {"r_codeipi", "Code IPI"},
                                                                    {"r_aggtisnname", "Territoire"},
                                                                    {"r_codecg", "Contrat général"}}) {
        grid::GridColumn col;
        col.field = QString::fromLatin1(f);
        // Captions contain accented letters such as in "Rôle" and must be read as UTF-8; the field
        // names are plain ASCII.
        col.caption = QString::fromUtf8(c);
        col.readOnly = true;
        // The suffixes match the six share fields and no other column of the list.
        if (col.field.endsWith(u"owned") || col.field.endsWith(u"coll"))
            col.format = pct;
        cols.push_back(col);
    }
    // The fields without a caption, `r_aggtisn`, `r_idad` and `r_level`, get hidden columns. The
    // sort below names `r_level`, which has a column only through this loop.
    for (const QString& f : tHolders.fieldNames())
        if (std::none_of(cols.begin(), cols.end(), [&](const grid::GridColumn& c) { return c.field == f; })) {
            grid::GridColumn hidden;
            hidden.field = f;
            hidden.visible = false;
            cols.push_back(hidden);
        }
    vCopyrightPreview->setColumns(std::move(cols));
    vCopyrightPreview->setColumnAutoWidth(true);
    vCopyrightPreview->sortBy(QStringLiteral("r_level"));
    vCopyrightPreview->setGroupField(QStringLiteral("r_lettrage"));
    // These are the same six fields that got the percent format; a new share column must be added
    // here too to have a total.
    for (const char* f : {"r_perfowned", "r_mechowned", "r_syncowned", "r_perfcoll", "r_mechcoll", "r_synccoll"})
        vCopyrightPreview->setFooterSummary(QString::fromLatin1(f), grid::SummaryKind::Sum);
    vCopyrightPreview->setFooterVisible(true);
    // Expanding acts on the groups present at that moment, so it has to follow the grouping and
    // the loading of the rows.
    vCopyrightPreview->view()->expandAll();
    // Help events of a scrolling view arrive at its viewport, so the filter sits there and not on
    // the grid itself.
    vCopyrightPreview->view()->viewport()->installEventFilter(this);

    // Without a stored placement the window is centred on the primary screen, using the size set
    // by the resize above.
    if (const auto s = OpenRegistryKey(placementKey()); s && s->contains(QStringLiteral("Geometry")))
        restoreGeometry(s->value(QStringLiteral("Geometry")).toByteArray());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFCopyrightPreview::~TFCopyrightPreview()
{
    // Saved in the destructor, while the widget still has its geometry, so any way of destroying
    // the window stores it.
    if (const auto s = OpenRegistryKey(placementKey()))
        s->setValue(QStringLiteral("Geometry"), saveGeometry());
}

// Fills both data sets from one result, starting from empty ones, so a second call replaces the
// rows. `qFindCtr` takes its fields from the result's own columns and has to be closed and
// rebuilt, while `tHolders` has fixed fields and loses only its rows.
void TFCopyrightPreview::ReadRows(const db::Result& r)
{
    qFindCtr.close();
    qFindCtr.clearFields();
    for (int c = 0; c < r.columnCount(); ++c)
        qFindCtr.addField(r.columnName(c), r.columnType(c));
    qFindCtr.open();
    tHolders.clear();
    const ResolvedChainReader reader(r);
    // The level is read straight from the result because the other values of a grid row come from
    // the share holder, which does not supply it.
    const int level = r.columnIndex(QStringLiteral("r_level"));
    for (int i = 0; i < r.rowCount(); ++i) {
        QVariantList raw;
        // A null cell is kept as an invalid QVariant.
        for (int c = 0; c < r.columnCount(); ++c)
            raw.append(r.isNull(i, c) ? QVariant() : r.value(i, c));
        qFindCtr.appendRow(raw);
        // No CWR receiver: the general agreement's code as it stands.
        TShareHolder h;
        FillShareHolder(reader.Row(i), QString(), h);
        // The order must be that of `kHolderFields`, 16 values for 16 fields: `h.chain` lands in
        // `r_lettrage`, the grouping field, and the level comes last.
        tHolders.appendRow({h.fullname, h.chain, h.role, h.iscontrolled, h.perfowned, h.mechowned, h.syncowned,
                            h.perfcoll, h.mechcoll, h.synccoll, h.ipicode, h.aggtisnname, h.codecg, h.aggtisn, h.idad,
                            r.value(i, level)});
    }
}

// The row is a row of `tHolders`, not a position in the sorted and grouped view. An out-of-range
// row gives an empty text.
QString TFCopyrightPreview::territoryHint(int row)
{
    if (row < 0 || row >= tHolders.rowCount())
        return {};
    // A failure becomes the hint's text, so an error while hovering is shown there and is not
    // raised through the event handling.
    try {
        db::Query hint(q.connection(), TerritoryHintSql());
        // The macro picks the name column and goes into the SQL as text, so it takes one of two
        // fixed names; every language but English reads `nom`.
        hint.setMacro(u"nom", i18n::Translations::instance().language() == u"en" ? QStringLiteral("nom_en")
                                                                                 : QStringLiteral("nom"));
        hint.setParam(u"aggname", tHolders.valueAt(row, tHolders.fieldIndex(u"r_aggtisn")));
        hint.open();
        return hint.text(u"terr");
    } catch (const std::exception& e) {
        return FailureText(e);
    }
}

bool TFCopyrightPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && watched == vCopyrightPreview->view()->viewport()) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The event was sent to the viewport, so its position is already in the coordinates that
        // indexAt expects.
        const QModelIndex index = vCopyrightPreview->view()->indexAt(help->pos());
        // Sorting and grouping change what stands where, so the index is mapped back to a data row
        // before territoryHint uses it.
        const int row = vCopyrightPreview->gridModel()->sourceRowOf(index);
        if (row >= 0 && index.column() == vCopyrightPreview->columnOfField(QStringLiteral("r_aggtisnname"))) {
            QToolTip::showText(help->globalPos(), territoryHint(row), vCopyrightPreview->view());
            // Marks the event as handled, which keeps the view from processing the same help
            // event; other columns and events go on to the default handling.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vesk
