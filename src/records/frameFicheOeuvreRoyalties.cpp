/*
 * Shows the royalty rates of a work in a grid and a vertical grid, and switches between two
 * sources. If the work has rows of its own in qRoyalties, those are shown and can be edited; if
 * not, the rates of its contracts from qRoyaltiesContrats appear read-only, with buttons to start
 * own rates or copy them. Open loads the queries, contractView derives the mode from their state,
 * and ApplyMode brings the widgets in line with it. Code that opens, closes or refills these
 * queries must therefore end in ApplyMode.
 */
#include "frameFicheOeuvreRoyalties.h"

#include "RoyaltyRates.h"
#include "ShareChain.h"
#include "SheetWidgets.h"

#include "shell/DataModule.h"
#include "shell/Prompter.h"
#include "shell/Utils.h"
#include "shell/Utils_Registry.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/GridBars.h"
#include "platform/grid/GridDelegate.h"
#include "platform/grid/LookupCombo.h"
#include "platform/grid/VerticalGrid.h"
#include "platform/i18n/Translations.h"
#include "platform/ui/ImageList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace frameFicheOeuvreRoyalties {
VESK_RESOURCESTRING(frameFicheOeuvreRoyalties, Cap_DefineOwnRates, "Définir des royalties spécifiques à cette œuvre");
VESK_RESOURCESTRING(frameFicheOeuvreRoyalties, Cap_CopyFromContracts, "Recopier les royalties depuis le(s) contrat(s)");
VESK_RESOURCESTRING(frameFicheOeuvreRoyalties, Hint_AddHolder, "Ajouter un ayant droit");
VESK_RESOURCESTRING(frameFicheOeuvreRoyalties, Hint_DeleteRates, "Supprimer cette ligne de royalties");
VESK_RESOURCESTRING(frameFicheOeuvreRoyalties, Hint_Post, "Enregistrer les modifications");
VESK_RESOURCESTRING(frameFicheOeuvreRoyalties, Hint_Cancel, "Annuler la saisie");
VESK_RESOURCESTRING(frameFicheOeuvreRoyalties, Hint_Duplicate, "Dupliquer cet ayant droit");
VESK_RESOURCESTRING(frameFicheOeuvreRoyalties, Hint_Columns, "Colonnes...");
VESK_RESOURCESTRING(frameFicheOeuvreRoyalties, Cap_TotalRates, "Total taux");
VESK_RESOURCESTRING(frameFicheOeuvreRoyalties, Cap_WeightedTotal, "Total taux x BaseRedevance");
VESK_RESOURCESTRING(frameFicheOeuvreRoyalties, Cap_ForeignRights, "Droits étrangers");
VESK_RESOURCESTRING(frameFicheOeuvreRoyalties, Cap_OtherRights, "Autres");
VESK_RESOURCESTRING(frameFicheOeuvreRoyalties, Cap_MasterRights, "Droits master");
VESK_RESOURCESTRING(frameFicheOeuvreRoyalties, Cap_Conditions, "Conditions");
} // namespace frameFicheOeuvreRoyalties
using namespace frameFicheOeuvreRoyalties;

namespace {
// Open restores the grid layout from this key and Close saves it there, so both take it from here.
QString layoutKey()
{
    return RegistryPrefix + QStringLiteral("\\RoyaltiesFrame3\\groyalties");
}

struct RateCaption {
    const char* column;
    const char* caption;
};
// The one table of rate fields and captions, used by the grid and the vertical grid alike. Its
// order is the order of the rate columns in the grid, and setupColumns also decides by the field
// name which of them start hidden.
const RateCaption rateCaptions[] = {{"qpdep", "DEP"},
                                    {"qpdrm", "DRM"},
                                    {"qpphono", "Phono"},
                                    {"qpdivers", "Divers"},
                                    {"qpetranger", "Étranger"},
                                    {"qppartitions", "Partitions"},
                                    {"qprecueils", "Recueils"},
                                    {"qplicences", "Licences"},
                                    {"qpetdep", "ETDEP"},
                                    {"qpetdrm", "ETDRM"},
                                    {"qpetphono", "ETPhono"},
                                    {"qpetdivers", "ETDivers"},
                                    {"qpetpartitions", "ETPartitions"},
                                    {"qpetrecueils", "ETRecueils"},
                                    {"qpetlicences", "ETLicences"},
                                    {"qpautre1", "Autre 1"},
                                    {"qpautre2", "Autre 2"},
                                    {"qpautre3", "Autre 3"},
                                    {"qpautre4", "Autre 4"},
                                    {"qpautre5", "Autre 5"},
                                    {"qpmaster", "Master"},
                                    {"qpvoisins", "Voisins"}};

// An invalid QColor means no colour of its own; it is returned for the remaining totals and also
// when the named style does not exist.
QColor colourOf(RateTotalColour c)
{
    const CellStyle* s = nullptr;
    if (c == RateTotalColour::Red)
        s = FixedStyle(QStringLiteral("cxs_red"));
    else if (c == RateTotalColour::Orange)
        s = FixedStyle(QStringLiteral("cxs_orange"));
    return s ? s->text : QColor();
}

// The holder column: choosing a holder applies its default rates; the list
// leaves out the grouping holders.
class HolderRateDelegate : public grid::GridDelegate {
public:
    HolderRateDelegate(grid::DataSetModel* model, TfrmFicheOeuvreRoyalties* frame)
        : grid::GridDelegate(model, frame), m_frame(frame)
    {}
    // The base class creates the editor, then its list is replaced by qHolders. The column itself
    // still looks names up in DM->qluAdRoy, so the narrower list affects what can be chosen, not
    // what is displayed.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* w = grid::GridDelegate::createEditor(parent, option, index);
        if (auto* combo = qobject_cast<grid::LookupCombo*>(w))
            combo->setSource(&m_frame->qHolders, QStringLiteral("idad"), {QStringLiteral("nom")});
        return w;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The old key has to be read before the base class writes the new one. Rates are filled in
        // only on a real change, so opening the editor and leaving it on the same holder does not
        // overwrite rates typed by hand.
        const QVariant before = index.data(grid::DataSetModel::RawValueRole);
        grid::GridDelegate::setModelData(editor, model, index);
        if (auto* combo = qobject_cast<grid::LookupCombo*>(editor); combo && combo->keyValue() != before)
            m_frame->holderChanged(combo->keyValue());
    }

private:
    TfrmFicheOeuvreRoyalties* m_frame;
};
} // namespace

// Prepares the queries and widgets. The database queries stay closed until Open, and the columns
// wait as well, since their lookups point into DM.
TfrmFicheOeuvreRoyalties::TfrmFicheOeuvreRoyalties(db::Connection& connection, QWidget* parent)
    : QWidget(parent), qRoyalties(connection, WorkRatesSql()), qRoyaltiesContrats(connection, ContractRatesSql()),
      qStyles(connection, QStringLiteral("SELECT idstyle,libelle FROM styles ORDER BY libelle")),
      qConditions(connection, QStringLiteral("SELECT iddyncondition,name FROM dynconditions WHERE tablename='rights' "
                                             "ORDER BY name")),
      qCompanies(connection, QStringLiteral("SELECT idsociete, nom FROM societes ORDER BY nom")),
      qHolders(connection,
               QStringLiteral("SELECT idad, nom FROM ad WHERE NOT COALESCE(isgroupead,FALSE) ORDER BY nom")),
      m_conn(connection)
{
    // Edits are written to royaltiesad and find their row by idroyalty, whatever else the rates
    // query reads.
    qRoyalties.setUpdateTable(QStringLiteral("royaltiesad"), {QStringLiteral("idroyalty")});
    // A small in-memory list; its fields must be declared before it is opened, and fillShareTypes
    // supplies the rows.
    vtShareTypes.addField(QStringLiteral("id"), db::FieldType::Integer);
    vtShareTypes.addField(QStringLiteral("name"), db::FieldType::String, 100);
    vtShareTypes.open();

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    // The warning and its two buttons share one parent, so ApplyMode shows or hides them with a
    // single call.
    m_warningGroup = new QWidget(this);
    auto* w = new QVBoxLayout(m_warningGroup);
    w->setContentsMargins(0, 0, 0, 0);
    m_warning = new QLabel(m_warningGroup);
    FollowText(m_warning, "text", Msg_RoyaltiesFromContracts);
    QFont bold = m_warning->font();
    bold.setBold(true);
    m_warning->setFont(bold);
    m_warning->setStyleSheet(QStringLiteral("color: maroon"));
    w->addWidget(m_warning);
    auto* buttons = new QHBoxLayout;
    bDefineOwn = new QPushButton(Cap_DefineOwnRates, m_warningGroup);
    bCopyFromContracts = new QPushButton(Cap_CopyFromContracts, m_warningGroup);
    FollowText(bDefineOwn, "text", Cap_DefineOwnRates);
    FollowText(bCopyFromContracts, "text", Cap_CopyFromContracts);
    buttons->addWidget(bDefineOwn);
    buttons->addWidget(bCopyFromContracts);
    buttons->addStretch();
    w->addLayout(buttons);
    v->addWidget(m_warningGroup);
    connect(bDefineOwn, &QPushButton::clicked, this, [this] { defineOwnRates(); });
    connect(bCopyFromContracts, &QPushButton::clicked, this, [this] { copyFromContracts(); });

    m_split = new QSplitter(Qt::Horizontal, this);
    m_grid = new grid::DataGrid(m_split);
    m_grid->setObjectName(QStringLiteral("gRoyalties"));
    m_grid->setKeyField(QStringLiteral("idroyalty"));
    m_vg = new grid::VerticalGrid(m_split);
    m_split->setStretchFactor(0, 3);
    m_split->setStretchFactor(1, 1);
    v->addWidget(m_split, 1);

    m_nav = new RecordNavigator(this);
    m_nav->setButtons(
        {RecordNavigator::Insert, RecordNavigator::Delete, RecordNavigator::Post, RecordNavigator::Cancel},
        {{RecordNavigator::Insert, &Hint_AddHolder},
         {RecordNavigator::Delete, &Hint_DeleteRates},
         {RecordNavigator::Post, &Hint_Post},
         {RecordNavigator::Cancel, &Hint_Cancel}});
    m_duplicate = m_nav->addCustomButton(Hint_Duplicate, ui::ImageList::Duplicate);
    m_columns = m_nav->addCustomButton(Hint_Columns, ui::ImageList::FitWidths);
    // The navigator stays bound to the work's own rates. In contract view, where the grid shows
    // the other query, ApplyMode hides it.
    m_nav->setDataSet(&qRoyalties);
    // A new row takes the work's key at once. Delete, post and cancel leave done as it came, so
    // the navigator deals with them.
    m_nav->onButton = [this](int button, bool& done) {
        if (button == RecordNavigator::Insert) {
            qRoyalties.append();
            qRoyalties.setValue(u"idoeu", idoeu);
            done = true;
        } else if (button == m_duplicate) {
            duplicateFocusedRow();
            done = true;
        } else if (button == m_columns) {
            m_grid->showColumnChooser();
            done = true;
        }
    };
    v->addWidget(m_nav);

    connect(m_grid, &grid::DataGrid::editFailed, this, [](const QString& m) { ShowMessage(m, MessageKind::Error); });
    // In contract view the outer groups carry the contract's name, not its key, so the rows are
    // searched for that name and the first match supplies idcontrat. In the other view the groups
    // are conditions, and the double click is ignored.
    connect(m_grid, &grid::DataGrid::groupDoubleClicked, this, [this](const QVariant& key) {
        if (!contractView())
            return;
        for (int r = 0; r < qRoyaltiesContrats.rowCount(); ++r)
            if (qRoyaltiesContrats.valueAt(r, qRoyaltiesContrats.fieldIndex(u"nomcontrat")) == key) {
                OpenRecordByKey(QStringLiteral("idcontrat"),
                                qRoyaltiesContrats.valueAt(r, qRoyaltiesContrats.fieldIndex(u"idcontrat")));
                return;
            }
    });
    // Either query may be the one on show, so both ask for a repaint when their rows change; the
    // footer would otherwise keep old totals.
    for (db::Query* q : {&qRoyalties, &qRoyaltiesContrats}) {
        connect(q, &db::DataSet::rowUpdated, this, [this] { repaintFooter(); });
        connect(q, &db::DataSet::rowsReset, this, [this] { repaintFooter(); });
        connect(q, &db::DataSet::rowInserted, this, [this] { repaintFooter(); });
        connect(q, &db::DataSet::rowRemoved, this, [this] { repaintFooter(); });
    }
    // The share type names are stored as plain text in the list, so a change of language means
    // filling it again.
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] { fillShareTypes(); });
}

// Just the work's own rates follow the master; the contract rates are loaded by Open.
void TfrmFicheOeuvreRoyalties::setMaster(db::DataSet* work)
{
    qRoyalties.setMaster(work, {QStringLiteral("idoeu")}, {QStringLiteral("idoeu")});
}

// Rebuilds the list in the current language. The position is noted before clearing and restored
// after, provided there was one.
void TfrmFicheOeuvreRoyalties::fillShareTypes()
{
    const int row = vtShareTypes.recNo();
    vtShareTypes.clear();
    const QString language = i18n::Translations::instance().language();
    for (int i = 0; i < ShareTypeNames.size(); ++i) {
        QString name = ShareTypeNames.at(i);
        // Translations come from the database, so without a connection the built-in names are
        // used. The try sits inside the loop, so one failed name does not stop those after it.
        if (DM && DM->PgConnection1.isConnected()) {
            try {
                name = GetTranslation(language, QStringLiteral("TypeOfRights_Copyright"), ShareTypeNames.at(i));
            } catch (const std::exception&) {
                // the caption stays untranslated
            }
        }
        vtShareTypes.appendRow({i + 1, name});
    }
    if (row >= 0)
        vtShareTypes.moveTo(row);
}

// Builds the columns, the two footer lines and the row styles. Open calls it while the grid has no
// columns, so the work is done once.
void TfrmFicheOeuvreRoyalties::setupColumns()
{
    using grid::GridColumn;
    using grid::LookupSpec;
    const grid::DisplayFormat pct = grid::DisplayFormat::percent(2);
    std::vector<GridColumn> cols;
    // The reference points into cols and is valid only until the next call, as push_back may move
    // the elements. Use it within the same statement, as the calls below do.
    auto col = [&](const QString& field, const QString& caption, bool visible = true, int width = 70) -> GridColumn& {
        GridColumn c;
        c.field = field;
        c.caption = caption;
        c.visible = visible;
        c.width = width;
        cols.push_back(c);
        return cols.back();
    };
    col("idstyle", QStringLiteral("Style")).lookup = LookupSpec{&qStyles, "idstyle", {"libelle"}};
    col("idad", QStringLiteral("Ayants droit"), true, 160).lookup = LookupSpec{&DM->qluAdRoy, "idad", {"nom"}};
    col("baseredevance", QStringLiteral("Base redevance")).format = pct;
    for (const RateCaption& r : rateCaptions) {
        const QString c = QString::fromLatin1(r.column);
        // The other, master and neighbouring fields start hidden; the remaining rates are visible.
        const bool hidden = c.startsWith(u"qpautre") || c == u"qpmaster" || c == u"qpvoisins";
        col(c, QString::fromUtf8(r.caption), !hidden).format = pct;
    }
    col("controllingsoc", QStringLiteral("Contrôlé par")).lookup = LookupSpec{&qCompanies, "idsociete", {"nom"}};
    col("copyrightratesforsplit", QStringLiteral("Clé de partage copyright"), true, 120).lookup =
        LookupSpec{&vtShareTypes, "id", {"name"}};
    col("iddyncondition", QStringLiteral("Condition"), true, 120).lookup =
        LookupSpec{&qConditions, "iddyncondition", {"name"}};
    for (const auto& [f, c] :
         std::initializer_list<std::pair<const char*, const char*>>{{"negatecondition", "Inv"},
                                                                    {"idthirdparty", "Tiers"},
                                                                    {"adorigine", "AD d'origine"},
                                                                    {"adapayer", "AD à payer"},
                                                                    {"paysorigine", "Pays d'origine"},
                                                                    {"tauxmin", "Taux mini"},
                                                                    {"tauxmax", "Taux maxi"},
                                                                    {"condition_pays_dd", "Condition Pays DD"}}) {
        // These columns are hidden and read-only. Of them just tauxmin and tauxmax, found by their
        // prefix, are formatted as percentages.
        GridColumn& g = col(QString::fromLatin1(f), QString::fromUtf8(c), false);
        g.readOnly = true;
        if (g.field.startsWith(u"taux"))
            g.format = pct;
    }
    col("nomcontrat", QStringLiteral("Contrat"), false);
    for (const char* f : {"idroyalty", "idoeu", "idcontrat", "idimport", "creator", "created"})
        col(QString::fromLatin1(f), QString(), false);
    m_grid->setColumns(std::move(cols));
    // The column number of idad exists only after setColumns, so the delegate is installed
    // afterwards.
    m_grid->view()->setItemDelegateForColumn(m_grid->columnOfField(QStringLiteral("idad")),
                                             new HolderRateDelegate(m_grid->dataModel(), this));

    m_grid->clearFooterLines();
    // Evaluated each time a total is asked for, so the footer follows a switch of view without
    // being built again.
    auto rates = [this]() -> const db::DataSet& {
        return contractView() ? static_cast<const db::DataSet&>(qRoyaltiesContrats) : qRoyalties;
    };
    auto isRate = [](const QString& field) {
        return field == u"baseredevance" || HolderDefaultRateColumns.contains(field);
    };
    for (int line = 0; line < 2; ++line) {
        auto total = [this, rates, line, isRate](int column) -> QVariant {
            const QString field = m_grid->columns().at(size_t(column)).field;
            if (!isRate(field) || field == u"baseredevance")
                return {};
            return line == 0 ? RateTotal(rates(), field) : WeightedRateTotal(rates(), field);
        };
        // The holder column has no total, so it carries the caption of the line. In the other
        // columns the text and the colour derive from the same total, so they cannot disagree.
        m_grid->addFooterLine(
            grid::FooterLine{[this, total, line](int column) -> QString {
                                 if (m_grid->columns().at(size_t(column)).field == u"idad")
                                     return line == 0 ? Cap_TotalRates.text() : Cap_WeightedTotal.text();
                                 const QVariant t = total(column);
                                 return t.isNull() ? QString() : grid::formatValue(t, grid::DisplayFormat::percent(2));
                             },
                             [total](int column) { return colourOf(RateTotalColourOf(total(column))); }});
    }
    // a row with a style is drawn in the user style of that tag
    QList<grid::StyleRule> rules;
    if (DM)
        for (const CellStyle& s : std::as_const(DM->UserStyles)) {
            grid::CellStyle cs;
            cs.background = s.background;
            cs.foreground = s.text;
            cs.bold = s.bold;
            cs.italic = s.italic;
            // The style's tag is matched against idstyle: a user style tagged 3 is applied to the
            // rows whose idstyle is 3.
            rules.append(grid::StyleRule{QStringLiteral("idstyle"), s.tag, cs, {}});
        }
    m_grid->setStyleRules(rules);
}

// Lays out the fields of the current row: the holder and main rates first, then categories for
// foreign, other and master rates and for the conditions. Like the columns, the rows are added
// once; a second call would add them again.
void TfrmFicheOeuvreRoyalties::setupVerticalGrid()
{
    using grid::RowEditor;
    using grid::VerticalRow;
    const grid::DisplayFormat pct = grid::DisplayFormat::percent(2);
    // Unless told otherwise, a row is an editable number shown as a percentage with two decimals.
    auto row = [&](const QString& field, const QString& caption, QTreeWidgetItem* category = nullptr,
                   RowEditor editor = RowEditor::Number, bool readOnly = false) {
        VerticalRow r;
        r.name = field;
        r.field = field;
        r.caption = caption;
        r.editor = editor;
        r.format = pct;
        r.readOnly = readOnly;
        return m_vg->addRow(r, category);
    };
    // A lookup row stores the key and shows the named field of the list, using the same lists as
    // the grid columns.
    auto lookup = [&](const QString& field, const QString& caption, db::DataSet* list, const QString& key,
                      const QString& shown, QTreeWidgetItem* category = nullptr) {
        VerticalRow r;
        r.name = field;
        r.field = field;
        r.caption = caption;
        r.editor = RowEditor::Lookup;
        r.lookup = grid::LookupSpec{list, key, {shown}};
        m_vg->addRow(r, category);
    };
    lookup("idad", QStringLiteral("Ayant droit"), &DM->qluAdRoy, "idad", "nom");
    for (const RateCaption& r : rateCaptions) {
        const QString c = QString::fromLatin1(r.column);
        if (!c.startsWith(u"qpet") && !c.startsWith(u"qpautre") && c != u"qpmaster" && c != u"qpvoisins")
            row(c, QString::fromUtf8(r.caption));
    }
    // The foreign and other rates under the captions of the rates' grid,
    // never their field names.
    auto rowOfRate = [&](const char* column, QTreeWidgetItem* category) {
        for (const RateCaption& r : rateCaptions)
            if (qstrcmp(r.column, column) == 0)
                row(QString::fromLatin1(column), QString::fromUtf8(r.caption), category);
    };
    // The categories' captions follow the interface language.
    auto category = [this](const i18n::ResourceString& caption, bool expanded) {
        QTreeWidgetItem* item = m_vg->addCategory(caption, expanded);
        connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, m_vg,
                [item, &caption] { item->setText(0, caption); });
        return item;
    };
    QTreeWidgetItem* foreign = category(Cap_ForeignRights, true);
    for (const char* c :
         {"qpetdep", "qpetdrm", "qpetphono", "qpetdivers", "qpetpartitions", "qpetrecueils", "qpetlicences"})
        rowOfRate(c, foreign);
    QTreeWidgetItem* others = category(Cap_OtherRights, false);
    for (const char* c : {"qpautre1", "qpautre2", "qpautre3", "qpautre4", "qpautre5"})
        rowOfRate(c, others);
    QTreeWidgetItem* master = category(Cap_MasterRights, false);
    row("qpmaster", QStringLiteral("Master"), master);
    row("qpvoisins", QStringLiteral("Voisins"), master);
    lookup("controllingsoc", QStringLiteral("Contrôlé par"), &qCompanies, "idsociete", "nom");
    row("baseredevance", QStringLiteral("Base de redevance"));
    lookup("copyrightratesforsplit", QStringLiteral("Clé de partage copyright"), &vtShareTypes, "id", "name");
    QTreeWidgetItem* conditions = category(Cap_Conditions, true);
    lookup("iddyncondition", QStringLiteral("Condition"), &qConditions, "iddyncondition", "name", conditions);
    // Conditions are chosen through the lookup above; this row and those that follow in the
    // category are for display only.
    row("negatecondition", QStringLiteral("Inverser"), conditions, RowEditor::Check, true);
    for (const auto& [f, c] :
         std::initializer_list<std::pair<const char*, const char*>>{{"idthirdparty", "Tiers"},
                                                                    {"adorigine", "AD d'origine"},
                                                                    {"adapayer", "AD à payer"},
                                                                    {"paysorigine", "Pays d'origine"},
                                                                    {"tauxmin", "Taux mini"},
                                                                    {"tauxmax", "Taux maxi"},
                                                                    {"condition_pays_dd", "Condition Pays DD"}})
        row(QString::fromLatin1(f), QString::fromUtf8(c), conditions, RowEditor::Text, true);
}

// Loads the work in idoeu and can be called again, for the same work or another. The lookup lists
// are opened before the columns that point to them are set up.
void TfrmFicheOeuvreRoyalties::Open()
{
    try {
        qStyles.open();
        // A query already open for this work, for instance through setMaster, is refreshed;
        // otherwise it is opened again with the new key.
        if (!qRoyalties.isActive() || qRoyalties.param(u"idoeu").toInt() != idoeu) {
            qRoyalties.setParam(u"idoeu", idoeu);
            qRoyalties.open();
        } else {
            qRoyalties.refresh();
        }
        // Closed first in every case, so no contract rates of the previous work remain, then
        // opened only if the work has no rates of its own. contractView relies on this.
        qRoyaltiesContrats.close();
        if (qRoyalties.isEmpty()) {
            qRoyaltiesContrats.setParam(u"idoeu", idoeu);
            qRoyaltiesContrats.open();
        }
        qConditions.open();
        qCompanies.open();
        qHolders.open();
        // This list is shared through DM, so it is loaded only if that has not been done yet.
        if (!DM->qluAdRoy.isActive())
            DM->RefreshLookupAD();
        fillShareTypes();
        if (m_grid->columns().empty()) {
            setupColumns();
            setupVerticalGrid();
            // Comes after both setups, as the captions they create do not exist before.
            TranslateLateCaptions(this);
        }
        // The saved layout can only be applied once the columns exist. It is read again at each
        // Open.
        if (const auto s = OpenRegistryKey(layoutKey()))
            m_grid->restoreLayout(*s);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    // Outside the try on purpose of the mode: even after a failure the widgets must match whatever
    // state the queries are in.
    ApplyMode();
}

// Saves the layout and nothing else; unsaved rates are the business of OnCloseQuery.
void TfrmFicheOeuvreRoyalties::Close()
{
    if (const auto s = OpenRegistryKey(layoutKey()))
        m_grid->saveLayout(*s);
}

// The mode is not stored anywhere but read from the query. An open query without rows counts as
// the work's own view, so a work with neither kind of rates gets an empty grid that can be edited.
bool TfrmFicheOeuvreRoyalties::contractView() const
{
    return qRoyaltiesContrats.isActive() && !qRoyaltiesContrats.isEmpty();
}

// Safe to repeat, as it sets each widget from contractView and keeps no state. Contract rates are
// read-only and come without navigator and footer, but with the warning group.
void TfrmFicheOeuvreRoyalties::ApplyMode()
{
    const bool contracts = contractView();
    m_grid->setReadOnly(contracts);
    m_nav->setVisible(!contracts);
    m_grid->setFooterVisible(!contracts);
    m_warningGroup->setVisible(contracts);
    db::DataSet* shown = contracts ? static_cast<db::DataSet*>(&qRoyaltiesContrats) : &qRoyalties;
    // The grid is given its data set only when it differs from the current one.
    if (m_grid->dataSet() != shown)
        m_grid->setDataSet(shown);
    m_vg->setDataSet(shown);
    const CellStyle* yellow = FixedStyle(QStringLiteral("cxsYellowBackground"));
    // The yellow background marks borrowed rates. An empty style sheet restores the normal look,
    // and is also used when the style is not defined.
    m_grid->view()->setStyleSheet(contracts && yellow
                                      ? QStringLiteral("QTreeView { background: %1; }").arg(yellow->background.name())
                                      : QString());
    // nomcontrat must stay the outer group, since the group double click looks for a contract by
    // that value.
    m_grid->setGroupFields(contracts ? QStringList{QStringLiteral("nomcontrat"), QStringLiteral("iddyncondition")}
                                     : QStringList{QStringLiteral("iddyncondition")});
    repaintFooter();
}

// Reloads the work's own rates only. Contract rates that are still open stay on show, so a caller
// that wants to leave them closes that query first, as copyFromContracts does.
void TfrmFicheOeuvreRoyalties::HandleRefresh()
{
    try {
        qRoyalties.refresh();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    ApplyMode();
}

// Names the question, the query and the key field that AskPendingEdits needs to deal with unsaved
// changes.
PendingEdit TfrmFicheOeuvreRoyalties::pendingEdit()
{
    return {Msg_SaveRoyaltiesChanges, &qRoyalties, {QStringLiteral("idroyalty")}};
}

bool TfrmFicheOeuvreRoyalties::OnCloseQuery()
{
    return AskPendingEdits(m_conn, {pendingEdit()});
}

// Writes nothing: closing the contract query is enough to make contractView false, and the user
// gets an empty editable grid. If no row is saved, the next Open finds none and shows the contract
// rates again.
void TfrmFicheOeuvreRoyalties::defineOwnRates()
{
    qRoyaltiesContrats.close();
    ApplyMode();
}

// The copying happens in the database. On failure the method returns before closing anything, so
// the contract rates stay on show; on success they are closed first, then HandleRefresh reads the
// new rows and switches the mode.
void TfrmFicheOeuvreRoyalties::copyFromContracts()
{
    try {
        CopyRatesFromContracts(m_conn, idoeu);
    } catch (const std::exception& e) {
        ShowMessage(WorkLeftUnchangedText(e), MessageKind::Error);
        return;
    }
    qRoyaltiesContrats.close();
    HandleRefresh();
}

void TfrmFicheOeuvreRoyalties::duplicateFocusedRow()
{
    try {
        // DuplicateRateRow gets just a key and works from the database, so pending input must be
        // stored first: the open cell editor goes into the row, then the row into the table.
        // Without this the copy would miss the latest changes.
        m_grid->post();
        if (qRoyalties.isEditing())
            qRoyalties.post();
        // Tested after posting, as the key is taken from the row that is current at that point.
        if (qRoyalties.recNo() < 0)
            return;
        DuplicateRateRow(m_conn, qRoyalties.value(u"idroyalty").toInt());
    } catch (const std::exception& e) {
        ShowMessage(WorkLeftUnchangedText(e), MessageKind::Error);
        return;
    }
    HandleRefresh();
}

// Called by the holder column's delegate once the new key is in the row. Nothing is filled in
// unless the row is being edited, and clearing the holder leaves the rates as they are.
void TfrmFicheOeuvreRoyalties::holderChanged(const QVariant& idad)
{
    if (!qRoyalties.isEditing() || idad.isNull())
        return;
    try {
        ApplyHolderDefaultRates(m_conn, idad, qRoyalties);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void TfrmFicheOeuvreRoyalties::setVerticalGridVisible(bool on)
{
    m_vg->setVisible(on);
}

bool TfrmFicheOeuvreRoyalties::verticalGridVisible() const
{
    // isHidden reflects what setVisible asked for, while isVisible would also be false whenever
    // the frame itself is not on screen.
    return !m_vg->isHidden();
}

// The totals are worked out while painting, so a repaint is all it takes to renew them. If the
// grid has no footer, nothing happens.
void TfrmFicheOeuvreRoyalties::repaintFooter()
{
    if (auto* footer = m_grid->findChild<grid::GridFooter*>())
        footer->update();
}

} // namespace vesk
