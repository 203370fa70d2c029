/*
 * Edits the share chain of one work in a grid, with totals under the share columns and buttons
 * that act on the whole chain or on the focused row. Open loads the lookups and the rows for
 * idoeu, builds the columns on top of them and then restores the saved layout; Close saves that
 * layout. Cell edits stay in qCopyright until they are posted, whereas lettering, duplicating and
 * splitting work on the database, so those actions post first and refresh afterwards. The holder
 * column goes round the normal model write: its delegate passes the typed name to
 * chooseHolderByName, which finds or creates the holder.
 */
#include "frameFicheOeuvreCopyright11.h"

#include "ShareChain.h"
#include "ShareChainResolution.h"
#include "SheetWidgets.h"

#include "shell/DataModule.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"

#include "platform/db/Transaction.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridBars.h"
#include "platform/grid/GridDelegate.h"
#include "platform/grid/LookupCombo.h"
#include "platform/grid/NoMouseWheel.h"
#include "platform/i18n/Translations.h"
#include "platform/ui/ImageList.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSettings>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace frameFicheOeuvreCopyright11 {
VESK_RESOURCESTRING(frameFicheOeuvreCopyright11, Hint_ConfigureColumns, "Configurer les colonnes");
VESK_RESOURCESTRING(frameFicheOeuvreCopyright11, Hint_AutomaticLettering, "Lettrage automatique");
VESK_RESOURCESTRING(frameFicheOeuvreCopyright11, Hint_CopyrightPreview, "Copyright preview");
VESK_RESOURCESTRING(frameFicheOeuvreCopyright11, Hint_DuplicateHolder, "Dupliquer l'acteur sélectionné");
VESK_RESOURCESTRING(frameFicheOeuvreCopyright11, Hint_SplitHolder, "Dédoubler l'acteur sélectionné");
VESK_RESOURCESTRING(frameFicheOeuvreCopyright11, Hint_OpenActor, "Ouvrir la fiche de l'acteur");
} // namespace frameFicheOeuvreCopyright11
using namespace frameFicheOeuvreCopyright11;

namespace {
// Open and Close share this key; a change to it makes the layouts already saved unreachable.
QString layoutKey()
{
    return RegistryPrefix + QStringLiteral("\\Copyright11Frame_v2\\gCopyright");
}

// The holder column's editor: the holders' names, filtered by what is
// typed ("contains", any case), and a button that opens the holder's sheet.
class HolderEditor : public QWidget {
public:
    // The names are copied from the holders' lookup when the editor is created, so a holder added
    // later appears the next time a cell is opened.
    HolderEditor(QWidget* parent, TfrmFicheOeuvreCopyright11* frame) : QWidget(parent)
    {
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        combo = new QComboBox(this);
        combo->setEditable(true);
        // A typed name must not slip into the list by itself: an unknown name has to go through
        // chooseHolderByName, which asks before it creates a holder.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMaxVisibleItems(30);
        QStringList names;
        db::Query& holders = DM->qluAdRoy;
        const int nom = holders.fieldIndex(u"nom");
        // With no "nom" field the index is negative and the list stays empty, but text can still
        // be typed.
        for (int r = 0; nom >= 0 && r < holders.rowCount(); ++r)
            names << holders.valueAt(r, nom).toString();
        combo->addItems(names);
        // This replaces the combo's built-in completer, which matches from the start of a name
        // only. Here "mar" also proposes "Delamare".
        auto* completer = new QCompleter(names, combo);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchContains);
        combo->setCompleter(completer);
        // A turn of the wheel over the open editor would otherwise step to another name, which
        // setModelData would take for a choice by the user.
        grid::ignoreMouseWheel(combo);
        h->addWidget(combo, 1);
        auto* open = new QToolButton(this);
        open->setIcon(ui::ImageList::general().icon(ui::ImageList::View));
        open->setText(Hint_OpenActor.text());
        open->setToolTip(Hint_OpenActor.text());
        open->setFixedWidth(19);
        // The frame is the context of the connection, so the call cannot outlive it.
        QObject::connect(open, &QToolButton::clicked, frame, [frame] { frame->openHolderSheet(); });
        h->addWidget(open);
        // The view gives the focus to the outer widget; the proxy passes it on, so typing reaches
        // the combo at once.
        setFocusProxy(combo);
    }
    QComboBox* combo;
};

// The rows of the general contracts' drop-down: those whose holders are not
// all known are shown disabled, except the focused one.
class ContractRowsDelegate : public QStyledItemDelegate {
public:
    ContractRowsDelegate(db::DataSet* contracts, QObject* parent) : QStyledItemDelegate(parent), m_contracts(contracts)
    {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base class fills in font and palette from the model, so it has to run before they
        // are changed below.
        QStyledItemDelegate::initStyleOption(option, index);
        const int valid = m_contracts->fieldIndex(u"valid");
        // The row of the view is used directly as the row of the data set, so the drop-down must
        // list the contracts in the query's order. Rows beyond the data set keep their normal
        // look.
        if (valid < 0 || index.row() >= m_contracts->rowCount())
            return;
        const bool focused = option->state & QStyle::State_HasFocus || option->state & QStyle::State_Selected;
        if (GeneralContractShownDisabled(m_contracts->valueAt(index.row(), valid), focused)) {
            // If the named style is not defined, grey italics are used instead.
            const CellStyle* disabled = FixedStyle(QStringLiteral("cxsDisabled"));
            option->palette.setColor(QPalette::Text, disabled ? disabled->text : QColor(Qt::gray));
            option->font.setItalic(disabled ? disabled->italic : true);
        }
    }

private:
    db::DataSet* m_contracts;
};

// The general contracts column: a drop-down table of the contracts.
class ContractDelegate : public grid::GridDelegate {
public:
    ContractDelegate(grid::DataSetModel* model, db::DataSet* contracts, QObject* parent)
        : grid::GridDelegate(model, parent), m_contracts(contracts)
    {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* w = grid::GridDelegate::createEditor(parent, option, index);
        // The base class decides which editor a cell gets; one that is not a LookupCombo is
        // returned as it is.
        if (auto* combo = qobject_cast<grid::LookupCombo*>(w)) {
            combo->setDropDownWidth(400);
            // A view does not own its delegate, so the drop-down's view is made the parent and
            // both go together.
            combo->view()->setItemDelegate(new ContractRowsDelegate(m_contracts, combo->view()));
        }
        return w;
    }

private:
    db::DataSet* m_contracts;
};

// Connects the holder cell to the frame. Nothing is written to the model here, because choosing a
// holder can involve a question, a new record and four fields of the row.
class HolderDelegate : public QStyledItemDelegate {
public:
    HolderDelegate(TfrmFicheOeuvreCopyright11* frame) : QStyledItemDelegate(frame), m_frame(frame) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return new HolderEditor(parent, m_frame);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // Sets the text rather than an index, so a name that is not in the list is shown too.
        static_cast<HolderEditor*>(editor)->combo->setEditText(index.data(Qt::DisplayRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        // Unchanged text is dropped here, so opening a cell and leaving it does not put the row in
        // edit mode. An emptied cell does get through, but chooseHolderByName refuses it and the
        // row keeps its holder.
        const QString typed = static_cast<HolderEditor*>(editor)->combo->currentText().trimmed();
        if (typed != index.data(Qt::DisplayRole).toString())
            m_frame->chooseHolderByName(typed);
    }

private:
    TfrmFicheOeuvreCopyright11* m_frame;
};
} // namespace

TfrmFicheOeuvreCopyright11::TfrmFicheOeuvreCopyright11(db::Connection& connection, QWidget* parent)
    : QWidget(parent), qCopyright(connection), qCG(connection), qTerritoires(connection), m_conn(connection)
{
    // the holder's code and societies show in columns of their own, which a
    // saved layout tells apart from the holder's
    qCopyright.setSql(
        QStringLiteral("SELECT cad.*, cad.idad AS idad_ipi, cad.idad AS idad_de, cad.idad AS idad_dr "
                       "FROM copyrightAD cad WHERE idoeu=:idoeu ORDER BY lettrage, role, iscoedmanager DESC"));
    qCopyright.setUpdateTable(QStringLiteral("copyrightad"), {QStringLiteral("idcopyright")});
    qCG.setSql(GeneralContractsSql());
    qTerritoires.setSql(TerritoriesSql());

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("gCopyright"));
    m_grid->setKeyField(QStringLiteral("idcopyright"));
    v->addWidget(m_grid, 1);
    m_nav = new RecordNavigator(this);
    m_nav->setButtons({RecordNavigator::Insert, RecordNavigator::Delete, RecordNavigator::Post, RecordNavigator::Cancel,
                       RecordNavigator::Refresh});
    // The navigator's button numbers are stored under the ExtraButton values, which lets onButton
    // turn a pressed number back into its action.
    m_extra[ConfigureColumns] = m_nav->addCustomButton(Hint_ConfigureColumns, ui::ImageList::FitWidths);
    m_extra[AutomaticLettering] = m_nav->addCustomButton(Hint_AutomaticLettering, ui::ImageList::Edit);
    m_extra[CopyrightPreview] = m_nav->addCustomButton(Hint_CopyrightPreview, ui::ImageList::View);
    m_extra[DuplicateHolder] = m_nav->addCustomButton(Hint_DuplicateHolder, ui::ImageList::Duplicate);
    m_extra[SplitHolder] = m_nav->addCustomButton(Hint_SplitHolder, -1);
    m_nav->setDataSet(&qCopyright);
    m_nav->onButton = [this](int button, bool& done) {
        if (button == RecordNavigator::Insert) {
            qCopyright.append();
            qCopyright.setValue(u"idoeu", idoeu); // a new row takes the work's id at once
            done = true;
            return;
        }
        // The loop runs from the first enum value to the last, so a new button must lie between
        // these two and m_extra must grow with the enum.
        for (int b = ConfigureColumns; b <= SplitHolder; ++b)
            if (m_extra[b] == button) {
                pressExtraButton(ExtraButton(b));
                done = true;
            }
    };
    v->addWidget(m_nav);

    m_grid->setDataSet(&qCopyright);
    connect(m_grid, &grid::DataGrid::editFailed, this, [](const QString& m) { ShowMessage(m, MessageKind::Error); });
    // The totals are computed when the footer is painted, so a repaint is enough after a change to
    // a row.
    for (auto signal : {&db::DataSet::rowUpdated, &db::DataSet::rowInserted, &db::DataSet::rowRemoved})
        connect(&qCopyright, signal, this, [this] { repaintFooter(); });
    connect(&qCopyright, &db::DataSet::rowsReset, this, [this] { repaintFooter(); });
}

TfrmFicheOeuvreCopyright11::~TfrmFicheOeuvreCopyright11() = default;

void TfrmFicheOeuvreCopyright11::setMaster(db::DataSet* work)
{
    // The chain is matched to the work row by idoeu, the field of that name on both sides.
    qCopyright.setMaster(work, {QStringLiteral("idoeu")}, {QStringLiteral("idoeu")});
}

// Runs at each successful Open, so it must be able to replace what an earlier call set up. It
// reads the lookups of DM as well as qCG and qTerritoires.
void TfrmFicheOeuvreCopyright11::setupColumns()
{
    using grid::GridColumn;
    using grid::LookupSpec;
    const grid::DisplayFormat pct = grid::DisplayFormat::percent(2);
    std::vector<GridColumn> cols;
    // Returns a reference into cols, valid only until the next call, since push_back may move the
    // elements. Each column must therefore be finished before the next one is added, as is done
    // for ipi, de and dr below.
    auto col = [&](const QString& field, const QString& caption, int width = 80) -> GridColumn& {
        GridColumn c;
        c.field = field;
        c.caption = caption;
        c.width = width;
        cols.push_back(c);
        return cols.back();
    };
    db::Query& holders = DM->qluAdRoy;
    // The row stores idad and the cell shows the matching "nom". This must remain the first
    // column, because the holder delegate is installed on column 0.
    col("idad", QStringLiteral("Acteur"), 180).lookup = LookupSpec{&holders, "idad", {"nom"}};
    GridColumn& ipi = col("idad_ipi", QStringLiteral("Code IPI"), 100);
    ipi.lookup = LookupSpec{&holders, "idad", {"codeipi"}};
    // These three columns show facts about the holder already chosen in the first one, so they are
    // not edited directly; chooseHolderByName keeps them in step.
    ipi.readOnly = true;
    GridColumn& de = col("idad_de", QStringLiteral("Société DE"));
    de.lookup = LookupSpec{&holders, "idad", {"societede"}};
    de.readOnly = true;
    GridColumn& dr = col("idad_dr", QStringLiteral("Société DR"));
    dr.lookup = LookupSpec{&holders, "idad", {"societedr"}};
    dr.readOnly = true;
    col("role", QStringLiteral("Rôle"), 60).lookup = LookupSpec{&DM->qRoles, "role", {"role", "libelle"}};
    col("lettrage", QStringLiteral("Lettrage"), 60);
    col("iscoedmanager", QStringLiteral("Gère CoEd"), 60);
    struct Captioned {
        const char* field;
        const char* caption;
    };
    for (const Captioned& c : {Captioned{"perfowned", "Perf owned"}, Captioned{"mechowned", "Mech owned"},
                               Captioned{"syncowned", "Sync owned"}, Captioned{"qpspecialsplitrate", "Part spéciale"}})
        col(QString::fromLatin1(c.field), QString::fromUtf8(c.caption)).format = pct;
    col("idthirdparty", QStringLiteral("Tiers"), 120).lookup = LookupSpec{&DM->qThirdParty, "idthirdparty", {"nom"}};
    for (const Captioned& c : {Captioned{"qpdepsacem", "DEP SACEM"}, Captioned{"qpdrmsacem", "DRM SACEM"},
                               Captioned{"qpphonosacem", "Phono SACEM"}, Captioned{"perfcoll", "Perf coll"},
                               Captioned{"mechcoll", "Mech coll"}, Captioned{"synccoll", "Sync coll"}})
        col(QString::fromLatin1(c.field), QString::fromUtf8(c.caption)).format = pct;
    for (const Captioned& c :
         {Captioned{"idterritoire", "Territoire (ancien)"}, Captioned{"droitsreserves", "Droits réservés"},
          Captioned{"avanceinitiale", "Avance initiale"}, Captioned{"ediacompteauteur", "Édition à compte d'auteur"}})
        col(QString::fromLatin1(c.field), QString::fromUtf8(c.caption));
    col("iscontrolled", QStringLiteral("Ctrl"), 50);
    col("idcg", QStringLiteral("Contrat général"), 120).lookup =
        LookupSpec{&qCG, "idcg", {"code", "nomsprd", "nomced", "nomcess"}};
    col("tisn", QStringLiteral("Territoire"), 140).lookup = LookupSpec{&qTerritoires, "tisn", {"nom"}};
    // hidden, captioned for the column chooser
    for (const Captioned& c :
         {Captioned{"idcopyright", "N° de ligne"}, Captioned{"idoeu", "N° d'œuvre"},
          Captioned{"idimport", "N° d'import"}, Captioned{"creator", "Créé par"}, Captioned{"created", "Créé le"},
          Captioned{"licences_lettrage", "Lettrage licences"}, Captioned{"licences_gerecoed", "Gère CoEd licences"},
          Captioned{"soused_lettrage", "Lettrage sous-édition"},
          Captioned{"soused_gerecoed", "Gère CoEd sous-édition"}})
        col(QString::fromLatin1(c.field), QString::fromUtf8(c.caption)).visible = false;
    // The vector is moved away here, so references returned by col are of no use after this line.
    m_grid->setColumns(std::move(cols));

    // the footer: the sum of each share column, red when it is not 100
    m_grid->clearFooterLines();
    // The old lines are cleared just before, otherwise each Open would add another line of totals.
    // Both functions receive a column number and look up its field at that moment, so one line
    // serves all the share columns.
    m_grid->addFooterLine(grid::FooterLine{
        [this](int column) -> QString {
            const QString field = m_grid->columns().at(size_t(column)).field;
            if (!ShareColumns().contains(field))
                return {};
            const QVariant total = ShareTotal(qCopyright, field);
            // A null total gives an empty cell, which keeps "nothing to add up" apart from a sum
            // of 0.
            return total.isNull() ? QString() : grid::formatValue(total, grid::DisplayFormat::percent(2));
        },
        [this](int column) -> QColor {
            const QString field = m_grid->columns().at(size_t(column)).field;
            // The field is tested first, so no sum is computed for other columns. An empty colour
            // leaves the footer's normal one.
            if (!ShareColumns().contains(field) || !IsShareTotalWrong(ShareTotal(qCopyright, field)))
                return {};
            const CellStyle* red = FixedStyle(QStringLiteral("cxs_red"));
            return red ? red->text : QColor(Qt::red);
        }});
    m_grid->setFooterVisible(true);
    m_grid->view()->setItemDelegateForColumn(0, new HolderDelegate(this));
    // Found by field name, so this column can change place in the list above, unlike the holder
    // column.
    m_grid->view()->setItemDelegateForColumn(m_grid->columnOfField(QStringLiteral("idcg")),
                                             new ContractDelegate(m_grid->dataModel(), &qCG, this));
}

// The order matters: lookups first, then the rows, then the columns that refer to them, and the
// saved layout last because it needs existing columns. An exception skips the remaining steps and
// is reported.
void TfrmFicheOeuvreCopyright11::Open()
{
    try {
        // The language decides which column holds the territory's name. A column name cannot be
        // bound as a parameter, so it is put into the statement as a macro before the query opens.
        qTerritoires.setMacro(u"nom", TerritoryNameColumn(i18n::Translations::instance().language()));
        qTerritoires.open();
        qCG.open();
        // The holders' list belongs to DM and is shared, so it is loaded here only if it is not
        // active yet.
        if (!DM->qluAdRoy.isActive())
            DM->RefreshLookupAD();
        // Rows already loaded for this work are kept: opening work 12 again while 12 is shown
        // leaves the query alone, whereas going from 12 to 13 sets the parameter and loads again.
        if (!qCopyright.isActive() || qCopyright.param(u"idoeu").toInt() != idoeu) {
            qCopyright.setParam(u"idoeu", idoeu);
            qCopyright.open();
        }
        setupColumns();
        // Must follow setupColumns, which has just put the French captions back.
        TranslateLateCaptions(this);
        // If the key cannot be opened, the columns keep the order and widths set above.
        if (const auto s = OpenRegistryKey(layoutKey()))
            m_grid->restoreLayout(*s);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void TfrmFicheOeuvreCopyright11::Close()
{
    // Only the layout is saved here; unsaved rows are the business of OnCloseQuery.
    if (const auto s = OpenRegistryKey(layoutKey()))
        m_grid->saveLayout(*s);
}

PendingEdit TfrmFicheOeuvreCopyright11::pendingEdit()
{
    return {Ask_SaveCopyrightEdits, &qCopyright, {QStringLiteral("idcopyright")}};
}

bool TfrmFicheOeuvreCopyright11::OnCloseQuery()
{
    // Asks about this frame's edits alone. A host that gathers the edits of several frames can
    // take pendingEdit instead.
    return AskPendingEdits(m_conn, {pendingEdit()});
}

void TfrmFicheOeuvreCopyright11::postPending()
{
    // The grid goes first so that what is still in an open cell can reach the row before the row
    // is stored. The state is tested afterwards because the grid's post may already have ended the
    // edit.
    m_grid->post();
    if (qCopyright.isEditing())
        qCopyright.post();
}

int TfrmFicheOeuvreCopyright11::focusedKey() const
{
    // Returns -1 when there is no current row; callers treat a negative key as nothing to do.
    return qCopyright.recNo() >= 0 ? qCopyright.value(u"idcopyright").toInt() : -1;
}

void TfrmFicheOeuvreCopyright11::repaintFooter()
{
    // The footer is looked up among the grid's children, and nothing happens if there is none.
    if (auto* footer = m_grid->findChild<grid::GridFooter*>())
        footer->update();
}

// Lettering, duplicating and splitting follow one pattern: post the pending edit, let the helper
// change the database, then refresh so the grid shows the result. Exceptions end up in the common
// handler at the bottom, apart from a failed split.
void TfrmFicheOeuvreCopyright11::pressExtraButton(ExtraButton button)
{
    try {
        switch (button) {
        case ConfigureColumns: m_grid->showColumnChooser(); return;
        case AutomaticLettering: {
            postPending();
            const int result = LettrageAutomatique(m_conn, idoeu, LettersAreAlphabetic(m_conn), letteringDialog);
            // With another result the rows already on screen are kept and no reload is made.
            if (result == LetteringDone)
                qCopyright.refresh();
            return;
        }
        case CopyrightPreview: CopyrightPreviewBus::instance().publish(idoeu, -1); return;
        case DuplicateHolder: {
            postPending();
            // Read after the post, so that a row just added is identified by the key it has once
            // stored.
            const int key = focusedKey();
            if (key < 0)
                return;
            DuplicateCopyrightRow(m_conn, key);
            qCopyright.refresh();
            return;
        }
        case SplitHolder: {
            // The question comes before the post, so answering Cancel leaves a row being edited
            // exactly as it was.
            if (Ask(Ask_SplitActor, {Answer::Yes, Answer::Cancel}) != Answer::Yes)
                return;
            postPending();
            const int key = focusedKey();
            if (key < 0)
                return;
            try {
                SplitCopyrightRow(m_conn, key);
            } catch (const std::exception& e) {
                // A failed split has its own message, built around the work being left unchanged,
                // and the rows are read again so the grid matches the database.
                ShowMessage(WorkLeftUnchangedText(e), MessageKind::Error);
                qCopyright.refresh();
                return;
            }
            qCopyright.refresh();
            return;
        }
        }
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Gives the current row the holder of that name, or adds a row if there is none. The row is left
// in edit mode: storing it is up to the user or to postPending.
bool TfrmFicheOeuvreCopyright11::chooseHolderByName(const QString& name)
{
    // Clearing the cell is not a choice, so it does not remove the holder from the row.
    if (name.isEmpty())
        return false;
    db::Query& holders = DM->qluAdRoy;
    const int nom = holders.fieldIndex(u"nom"), key = holders.fieldIndex(u"idad");
    QVariant idad;
    // The whole name must match, in any case, and the first match wins. "abc" finds "ABC", but
    // "ab" finds nothing even though the completer proposes "ABC" for it.
    for (int r = 0; nom >= 0 && r < holders.rowCount() && idad.isNull(); ++r)
        if (holders.valueAt(r, nom).toString().compare(name, Qt::CaseInsensitive) == 0)
            idad = holders.valueAt(r, key);
    try {
        if (idad.isNull()) {
            // A refusal returns before the row is touched, so no edit is started and the old
            // holder stays.
            if (Ask(Msg_CreateNewHolder.format({name}), {Answer::Yes, Answer::Cancel}) != Answer::Yes)
                return false;
            idad = CreateHolderNamed(m_conn, name);
            // The lookup columns find a holder through this list, so it must contain the new one
            // before its id is put in the row.
            DM->RefreshLookupAD();
            OpenRecordByKey(QStringLiteral("idad"), idad);
        }
        // A row already being edited is used as it is, with its other changes kept. Otherwise the
        // current row is opened for editing, or a new one is added that needs the work's id, as
        // with the Insert button.
        if (!qCopyright.isEditing()) {
            if (qCopyright.recNo() < 0) {
                qCopyright.append();
                qCopyright.setValue(u"idoeu", idoeu);
            } else {
                qCopyright.edit();
            }
        }
        qCopyright.setValue(u"idad", idad);
        // The statement copies idad into these fields only when rows are loaded. If the holder
        // changes from 7 to 9, all four must become 9, or the code and societies of holder 7 would
        // remain beside the new name.
        for (const char* shown : {"idad_ipi", "idad_de", "idad_dr"})
            qCopyright.setValue(QLatin1String(shown), idad);
        return true;
    } catch (const std::exception& e) {
        ShowFailure(e);
        return false;
    }
}

void TfrmFicheOeuvreCopyright11::openHolderSheet()
{
    // A row being edited counts even when there is no current row number, so the sheet can be
    // opened from a row still being entered.
    if (qCopyright.isActive() && (qCopyright.recNo() >= 0 || qCopyright.isEditing()))
        OpenRecordByKey(QStringLiteral("idad"), qCopyright.value(u"idad"));
}

} // namespace vesk
