// What the user sees and does in the list frame: the navigator and the
// create button, the selection read by owners, row and cell styles, the
// saved layout and the typed spreadsheet export.
#include "frameSmartList.h"

#include "platform/i18n/Translations.h"
#include "platform/ui/ImageList.h"
#include "shell/FailureMessage.h"
#include "shell/Prompter.h"
#include "shell/Ravav32.h"
#include "shell/Utils_Registry.h"
#include "shell/zelExporter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QSettings>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace frameSmartList {
// The French texts are the defaults. Code reads them through text() at the moment of use, so a
// string copied into a widget keeps its old language until it is set again.
VESK_RESOURCESTRING(frameSmartList, Nav_Insert, "Ajouter");
VESK_RESOURCESTRING(frameSmartList, Nav_Delete, "Supprimer");
VESK_RESOURCESTRING(frameSmartList, Nav_Edit, "Ouvrir/modifier");
VESK_RESOURCESTRING(frameSmartList, Nav_Refresh, "Actualiser");
VESK_RESOURCESTRING(frameSmartList, Msg_SaveCustomization, "Enregistrer la configuration des colonnes");
VESK_RESOURCESTRING(frameSmartList, Msg_ResizeAllColumns, "Optimiser la largeur de toutes les colonnes");
// This string belongs to the GlobalResourceStrings group but is defined in this namespace, so the
// code below names it button_create like the others.
VESK_RESOURCESTRING(GlobalResourceStrings, button_create, "Créer");
VESK_RESOURCESTRING(frameSmartList, Cap_ExportTitle, "Exporter la liste au format Excel");
// The placeholder is filled by format() with the field type's enum value turned into a string;
// ExportListTyped shows it for a column it leaves out.
VESK_RESOURCESTRING(frameSmartList, Err_UnknownFieldType, "Unknown field type %d ");
// The menus are built anew at each right click, so these strings need no entry in m_hints to
// follow a language switch.
VESK_RESOURCESTRING(frameSmartList, Menu_ThisColumn, "Cette colonne...");
VESK_RESOURCESTRING(frameSmartList, Menu_RemoveColumn, "Retirer cette colonne");
VESK_RESOURCESTRING(frameSmartList, Menu_Columns, "Colonnes...");
VESK_RESOURCESTRING(frameSmartList, Menu_ShowFooter, "Voir la barre de totaux");
VESK_RESOURCESTRING(frameSmartList, Menu_ShowGroupFooters, "Voir la barre des sous-totaux");
VESK_RESOURCESTRING(frameSmartList, Menu_ShowGroupByBox, "Voir la zone de regroupement");
VESK_RESOURCESTRING(frameSmartList, Menu_ShowFilterBox, "Voir la zone de filtrage");
VESK_RESOURCESTRING(frameSmartList, Menu_ExportToExcel, "Exporter en Excel (XLS)");
VESK_RESOURCESTRING(frameSmartList, Menu_ExportNew, "Export Excel (nouveau)");
VESK_RESOURCESTRING(frameSmartList, Menu_Count, "Compter");
VESK_RESOURCESTRING(frameSmartList, Menu_Sum, "Additionner");
VESK_RESOURCESTRING(frameSmartList, Menu_RemoveTotal, "Retirer le total");
} // namespace frameSmartList

using namespace frameSmartList;

namespace {

// Buttons drawn in every row of their column; a click calls the owner with
// the button's position, the clicked row being focused first.
class RowButtonsDelegate final : public QStyledItemDelegate {
public:
    // The buttons and the callback are copied here, so a later change of the frame's lists or
    // glyphs does not reach an existing delegate; bindRowButtons has to build a new one.
    RowButtonsDelegate(const TRowButtons& buttons, TRowButtonsCallback callback, const ui::ImageList* images,
                       QObject* parent)
        : QStyledItemDelegate(parent), m_buttons(buttons), m_callback(std::move(callback)), m_images(images)
    {}

    // Painting, clicks and tooltips all take their geometry from here, so they stay in step.
    // Buttons are 24 wide at a pitch of 26: in a cell starting at x = 100, button 0 covers 102 to
    // 125 and button 1 covers 128 to 151. The two pixels between them belong to no button.
    QRect buttonRect(const QRect& cell, int i) const
    {
        return QRect(cell.left() + 2 + i * 26, cell.top() + 1, 24, cell.height() - 2);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class paints first, so the buttons lie over the cell's own background and
        // selection instead of being covered by them.
        QStyledItemDelegate::paint(painter, option, index);
        for (int i = 0; i < m_buttons.size(); ++i) {
            QStyleOptionButton b;
            b.rect = buttonRect(option.rect, i);
            if (m_images)
                b.icon = m_images->icon(m_buttons[i].ImageIndex);
            b.iconSize = QSize(16, 16);
            // Without a glyph the button is too narrow for its text, so it shows the first letter;
            // the tooltip gives the whole text.
            if (b.icon.isNull())
                b.text = m_buttons[i].Text.left(1);
            b.state = QStyle::State_Enabled | QStyle::State_Raised;
            QApplication::style()->drawControl(QStyle::CE_PushButton, &b, painter);
        }
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // The release triggers the button, and a press goes on to the default handling. Position
        // and cell rectangle are both in viewport coordinates, so they compare directly.
        if (event->type() == QEvent::MouseButtonRelease) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            for (int i = 0; i < m_buttons.size(); ++i)
                if (buttonRect(option.rect, i).contains(at)) {
                    if (m_callback)
                        m_callback(this, i);
                    // The click counts as handled even when the owner gave no callback, so a
                    // button never passes its release on to the cell beneath it.
                    return true;
                }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        for (int i = 0; i < m_buttons.size(); ++i)
            if (buttonRect(option.rect, i).contains(event->pos())) {
                QToolTip::showText(event->globalPos(), m_buttons[i].Text, view);
                return true;
            }
        // Outside the buttons the cell keeps its ordinary tooltip.
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    TRowButtons m_buttons;
    TRowButtonsCallback m_callback;
    // Borrowed, may be null; the image list has to outlive the delegate.
    const ui::ImageList* m_images;
};

// A navigator button shows its glyph, or its hint as text while the frame
// has no glyph of that index.
void showGlyph(QToolButton* b, const QIcon& icon)
{
    b->setIcon(icon);
    // The hint is already the button's text, so only the style has to change when glyphs arrive or
    // go away.
    b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
}

// Standard and custom navigator buttons both come from here, which is what lets setImages treat
// them all as QToolButton.
QToolButton* navToolButton(QWidget* parent, const QString& hint, int imageIndex, const QIcon& icon)
{
    auto* b = new QToolButton(parent);
    b->setText(hint);
    b->setToolTip(hint);
    // The index is kept on the button because the frame may get its glyphs later; setImages reads
    // it back to find the icon.
    b->setProperty("imageIndex", imageIndex);
    showGlyph(b, icon);
    b->setAutoRaise(true);
    return b;
}

// Owner callbacks receive these numbers, so changing one breaks the owners. NavCustom has to stay
// above the standard numbers: navButton and navClicked tell custom buttons from standard ones by
// that limit alone.
constexpr int NavInsert = 6, NavDelete = 8, NavEdit = 9, NavRefresh = 12, NavCustom = 16;
} // namespace

// Builds the bar and the create button, then connects the grid and the main query to them. The
// grid, m_qList and m_qList2 take part in what the slots do, and m_grid and m_qList must exist
// before this runs, as their signals are connected here.
void TfrmSmartList::buildNavigator(QVBoxLayout* layout)
{
    m_nav = new QWidget(this);
    auto* bar = new QHBoxLayout(m_nav);
    bar->setContentsMargins(2, 2, 2, 2);
    struct Standard {
        int index;
        const i18n::ResourceString* hint;
        int image;
    };
    // The order of this table is the order of the buttons on the bar.
    const Standard standard[] = {{NavInsert, &Nav_Insert, ui::ImageList::Add},
                                 {NavDelete, &Nav_Delete, ui::ImageList::Delete},
                                 {NavEdit, &Nav_Edit, ui::ImageList::Edit},
                                 {NavRefresh, &Nav_Refresh, ui::ImageList::Refresh}};
    for (const auto& [index, hint, image] : standard) {
        auto* b = navToolButton(m_nav, hint->text(), image, glyph(image));
        // The init-capture copies the number: a structured binding cannot be captured by plain
        // name in every C++ standard, and a reference would dangle once the loop has ended.
        connect(b, &QToolButton::clicked, this, [this, index = index] { navClicked(index); });
        bar->addWidget(b);
        m_standardButtons.insert(index, b);
        m_hints.insert(b, hint);
    }
    // The stretch pushes the record counter to the right edge. AddNavButton counts on it coming
    // directly after the buttons.
    bar->addStretch();
    m_info = new QLabel(m_nav);
    bar->addWidget(m_info);
    layout->addWidget(m_nav);

    auto* create = new QPushButton(glyph(ui::ImageList::Add), button_create.text(), this);
    // The create button asks the owner directly and not through navClicked. The list is closed
    // while this button shows, so there is no open dataset to append to and the answer in done is
    // not needed.
    connect(create, &QPushButton::clicked, this, [this] {
        bool done = false;
        if (m_CBNavButtons)
            m_CBNavButtons(*this, NavInsert, done);
    });
    layout->addWidget(create, 0, Qt::AlignCenter);
    m_bCreate = create;
    // The buttons' hints and the create button follow the interface language.
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this, create] {
        create->setText(button_create.text());
        // Custom buttons added with a ResourceString are in m_hints too and are renamed here.
        // Those added with a plain QString are not; their owner renames them with
        // SetNavButtonHint.
        for (auto it = m_hints.cbegin(); it != m_hints.cend(); ++it) {
            it.key()->setToolTip(it.value()->text());
            it.key()->setText(it.value()->text());
        }
    });

    // A double click reaches the owner as the Edit button's number, but without navClicked's
    // fallback: when the owner does nothing, the dataset does not enter edit mode.
    connect(m_grid, &grid::DataGrid::cellDoubleClicked, this, [this](int, int) {
        bool done = false;
        if (m_CBNavButtons)
            m_CBNavButtons(*this, NavEdit, done);
    });
    // Right clicks on headers and totals of either level pop the frame's
    // own menus.
    auto popUp = [](QMenu* menu, const QPoint& at) {
        // The menus are children of the frame; without this attribute each right click would leave
        // one more menu alive until the frame is destroyed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    };
    connect(m_grid, &grid::DataGrid::headerMenuRequested, this,
            [this, popUp](int col, const QPoint& at) { popUp(CreateColumnMenu(col, this), at); });
    connect(m_grid, &grid::DataGrid::detailHeaderMenuRequested, this,
            [this, popUp](grid::DataGrid* detail, int col, const QPoint& at) {
                popUp(CreateColumnMenu(col, this, detail), at);
            });
    connect(m_grid, &grid::DataGrid::detailSummaryMenuRequested, this,
            [this, popUp](grid::DataGrid* detail, int col, bool groupFooter, const QPoint& at) {
                popUp(CreateAggregatesMenu(col, groupFooter, this, detail), at);
            });
    // Detail grids are created one by one as the main grid needs them, so their settings and the
    // edit handling are attached to each as it appears, not once for the frame.
    connect(m_grid, &grid::DataGrid::detailGridCreated, this, [this](grid::DataGrid* detail) {
        detail->setColumnAutoWidth(true);
        detail->setFilterButtonsOnFocusedColumn(true);
        followDetailEdits(detail);
    });
    m_grid->setSummaryMenuHandler([this, popUp](int col, bool groupFooter, const QPoint& at) {
        popUp(CreateAggregatesMenu(col, groupFooter, this), at);
    });
    // A change of state, current row or row set goes through the full update. Rows that arrive
    // during paged reading, and the end of that reading, change only the counter, so they set just
    // its text.
    connect(m_qList.get(), &db::DataSet::stateChanged, this, [this] { updateShownPart(); });
    connect(m_qList.get(), &db::DataSet::currentRowChanged, this, [this] { updateShownPart(); });
    connect(m_qList.get(), &db::DataSet::rowsReset, this, [this] { updateShownPart(); });
    connect(m_qList.get(), &db::DataSet::rowsAppended, this, [this] { m_info->setText(navInfoText()); });
    connect(m_qList.get(), &db::Query::readingFinished, this, [this] { m_info->setText(navInfoText()); });
    // No signal has come yet, so the first state is set by hand: with the query closed, the grid
    // and bar are hidden and the create button shows if allowed.
    updateShownPart();
}

// The grid with its bar and the create button exclude each other: an open query shows the first
// two, a closed one the button, unless SetCreateButtonAllowed has forbidden it.
void TfrmSmartList::updateShownPart()
{
    const bool open = m_qList->isActive();
    m_grid->setVisible(open);
    m_nav->setVisible(open);
    m_bCreate->setVisible(!open && m_createAllowed);
    m_info->setText(navInfoText());
}

QString TfrmSmartList::navInfoText() const
{
    if (!m_qList->isActive())
        return {};
    // The record number counts from 0 and is shown from 1: record 4 of 120 rows reads "5 / 120".
    // The total is the number of rows in the dataset, not of those the grid's filter lets through.
    QString text = QString::number(m_qList->recNo() + 1) + QStringLiteral(" / ") + QString::number(m_qList->rowCount());
    // rows still coming: the count so far
    if (m_qList->isReading())
        text += QStringLiteral(" (lecture…)");
    return text;
}

// Takes the numbers the callbacks get: 9 gives the Edit button, 17 the second custom one. An
// unknown number, such as 7 or one past the last custom button, gives null.
QAbstractButton* TfrmSmartList::navButton(int AButtonIndex) const
{
    if (AButtonIndex >= NavCustom)
        return m_customButtons.value(AButtonIndex - NavCustom);
    return m_standardButtons.value(AButtonIndex);
}

QAbstractButton* TfrmSmartList::createButton() const
{
    return m_bCreate;
}

void TfrmSmartList::SetCreateButtonAllowed(bool on)
{
    m_createAllowed = on;
    updateShownPart();
}

// The text overload does the work, then the address of the string is kept so that a language
// switch can read it again. The string therefore has to outlive the frame, as one defined at
// namespace scope does. If the hint was already on a custom button, that button starts following
// the language.
int TfrmSmartList::AddNavButton(const i18n::ResourceString& Ahint, int AImageIndex)
{
    const int index = AddNavButton(Ahint.text(), AImageIndex);
    m_hints.insert(m_customButtons[index], &Ahint);
    return index;
}

// The index is the one AddNavButton returned, counted from 0, not the number sent to callbacks:
// the first custom button is 0 here and 16 there. An index out of range is ignored.
void TfrmSmartList::SetNavButtonHint(int index, const QString& hint)
{
    if (index < 0 || index >= m_customButtons.size())
        return;
    m_customButtons[index]->setText(hint);
    m_customButtons[index]->setToolTip(hint);
}

int TfrmSmartList::AddNavButton(const QString& Ahint, int AImageIndex)
{
    // A hint already on a custom button returns that button's index, so setting the same list up
    // again adds no second copy. The comparison is with the hint as it reads now, and the image
    // index plays no part in it.
    for (int i = 0; i < m_customButtons.size(); ++i)
        if (m_customButtons[i]->toolTip() == Ahint)
            return i;
    auto* b = navToolButton(m_nav, Ahint, AImageIndex, glyph(AImageIndex));
    const int index = int(m_customButtons.size());
    connect(b, &QToolButton::clicked, this, [this, index] { navClicked(NavCustom + index); });
    // Custom buttons follow the standard ones, before the record counter.
    auto* bar = static_cast<QHBoxLayout*>(m_nav->layout());
    // With four standard buttons the first custom one goes in at position 4 and the next at 5,
    // each time just before the stretch. The list must grow after the insertion, not before, or
    // the position would be one too far.
    bar->insertWidget(int(m_standardButtons.size() + m_customButtons.size()), b);
    m_customButtons << b;
    return index;
}

QIcon TfrmSmartList::glyph(int index) const
{
    return m_images ? m_images->icon(index) : QIcon();
}

// The image list is borrowed and has to outlive the frame or be replaced first. Null is allowed
// and turns the navigator buttons back to text.
void TfrmSmartList::setImages(const ui::ImageList* images)
{
    m_images = images;
    QList<QAbstractButton*> buttons = m_standardButtons.values();
    buttons << m_customButtons;
    // The cast holds because both lists contain only buttons made by navToolButton. The create
    // button is a QPushButton outside these lists, so it gets its icon separately below.
    for (QAbstractButton* b : std::as_const(buttons))
        showGlyph(static_cast<QToolButton*>(b), glyph(b->property("imageIndex").toInt()));
    m_bCreate->setIcon(glyph(ui::ImageList::Add));
    // The row buttons' delegate took the image list when it was built, so it is replaced to pick
    // up the new one; the repaint then shows it.
    bindRowButtons();
    m_grid->view()->viewport()->update();
}

void StyleSmartList(TfrmSmartList& frame)
{
    frame.setImages(&ui::ImageList::general());
}

void TfrmSmartList::addCustomNavButtons()
{
    // The returned indexes are what navClicked compares with. Calling this again finds the two
    // buttons by their hints and gives the same indexes.
    m_abiSaveCustomization = AddNavButton(Msg_SaveCustomization, 48);
    m_abiResizeAllColumns = AddNavButton(Msg_ResizeAllColumns, 69);
}

// Replaces the delegate that draws the row buttons. It has to run again whenever the columns, the
// buttons, the callback or the images have changed, since the delegate holds copies of them and
// sits on a fixed column number.
void TfrmSmartList::bindRowButtons()
{
    QTreeView* view = m_grid->view();
    // The view does not own its delegates, so the old one is taken off its column before it is
    // deleted. The column is the remembered one, because the row buttons may have moved or gone
    // since then.
    if (m_rowButtonsDelegateColumn >= 0)
        view->setItemDelegateForColumn(m_rowButtonsDelegateColumn, nullptr);
    delete m_rowButtonsDelegate;
    m_rowButtonsDelegate = nullptr;
    m_rowButtonsDelegateColumn = rowButtonsColumn();
    if (m_rowButtonsDelegateColumn < 0)
        return;
    auto* d = new RowButtonsDelegate(m_RowButtons, m_CBRowButtons, m_images, this);
    view->setItemDelegateForColumn(m_rowButtonsDelegateColumn, d);
    m_rowButtonsDelegate = d;
}

void TfrmSmartList::navClicked(int AButtonIndex)
{
    // The frame's own two buttons are handled before the owner is asked, so owners never see their
    // numbers. While the indexes are still -1 the sum is 15, which no button sends.
    if (AButtonIndex == NavCustom + m_abiSaveCustomization) {
        SaveListLayout();
        return;
    }
    if (AButtonIndex == NavCustom + m_abiResizeAllColumns) {
        ResizeAllColumns();
        return;
    }
    bool done = false;
    if (m_CBNavButtons)
        m_CBNavButtons(*this, AButtonIndex, done);
    // The owner comes first; setting done stops the default action. Custom buttons have no
    // default, and a closed list has nothing to act on. An insert with done left false therefore
    // goes on to append a record to the main query.
    if (done || AButtonIndex >= NavCustom || !m_qList->isActive())
        return;
    // Only the dataset's own action is guarded: a database refusal is shown as a message, while an
    // exception from the owner's callback passes through to the caller.
    try {
        switch (AButtonIndex) {
        case NavInsert: m_qList->append(); break;
        case NavDelete:
            // Delete and edit need a current record, so they do nothing on an empty list; insert
            // and refresh work there too.
            if (!m_qList->isEmpty())
                m_qList->deleteRecord();
            break;
        case NavEdit:
            if (!m_qList->isEmpty())
                m_qList->edit();
            break;
        case NavRefresh: m_qList->refresh(); break;
        default: break;
        }
    } catch (const db::Error& e) {
        ShowMessage(FailureMessage(e));
    }
}

// A column number of the grid, which is not the field number in the dataset that the GetSelected
// methods read with.
int TfrmSmartList::GetPrimaryKeyindex() const
{
    return m_grid->columnOfField(m_primarykey);
}

int TfrmSmartList::GetSelectedField(const QString& fieldname) const
{
    const int col = m_qList->fieldIndex(fieldname);
    // The field has to be both in the dataset and among the grid's columns; either one missing
    // raises a Failure.
    if (col < 0 || m_grid->columnOfField(fieldname) < 0)
        throw Failure(QStringLiteral("GetSelectedField: idx of ") + fieldname + QStringLiteral(" should not be nil"));
    const int row = m_grid->currentSourceRow();
    // The focused row is given as a row of the dataset, so sorting or filtering in the grid does
    // not disturb the lookup. With no focused row the result is 0, and a null value converts to 0
    // as well, so callers cannot tell these two apart.
    return row < 0 ? 0 : m_qList->valueAt(row, col).toInt();
}

int TfrmSmartList::GetSelectedPrimaryKey() const
{
    const int col = m_qList->fieldIndex(m_primarykey);
    if (col < 0 || m_grid->columnOfField(m_primarykey) < 0)
        throw Failure(QStringLiteral("GetSelectedPrimaryKey: idx of ") + m_primarykey
                      + QStringLiteral(" should not be nil"));
    const int row = m_grid->currentSourceRow();
    return row < 0 ? 0 : m_qList->valueAt(row, col).toInt();
}

// Selected keys 12, 7 and 31 give "12,7,31". Without a selection the string is empty, which does
// not make a valid IN list, so the caller has to check for it. Keys are read as 64-bit integers.
QString TfrmSmartList::GetSelectionAsString() const
{
    const int col = m_qList->fieldIndex(m_primarykey);
    if (col < 0 || m_grid->columnOfField(m_primarykey) < 0)
        throw Failure(QStringLiteral("GetSelectionAsString: idx of ") + m_primarykey
                      + QStringLiteral(" should not be nil"));
    QStringList keys;
    // in the order the user selected them: "the first and the second
    // selected" mean what he chose first
    for (int row : m_grid->selectedSourceRowsInSelectionOrder())
        keys << QString::number(m_qList->valueAt(row, col).toLongLong());
    return keys.join(u',');
}

void TfrmSmartList::SaveListLayout()
{
    if (m_qList->isActive()) {
        // The key joins the form's prefix and the template's name, so the same template keeps a
        // separate layout in each form. If the key cannot be opened, nothing is stored and no
        // message appears.
        if (auto s = OpenRegistryKey(m_FormRegistryPrefix + QStringLiteral("\\vlist|") + m_LTName)) {
            // The layout without the filter; the filter row as ViewFilterBox.
            m_grid->layout().save(*s);
            s->setValue(QStringLiteral("ViewFilterBox"), m_grid->isFilterRowVisible());
        }
    }
    // The detail level is stored on its own, under its own template's name, and only while its
    // query is open.
    if (m_qList2->isActive()) {
        if (auto s = OpenRegistryKey(m_FormRegistryPrefix + QStringLiteral("\\vlist2|") + m_LTNamedetail))
            m_grid->detailLayout().save(*s);
    }
}

void TfrmSmartList::ResizeAllColumns()
{
    // The shared width would undo the fit at once: off while fitting, then
    // the fitted widths become the columns' shares.
    m_grid->setUpdatesEnabled(false);
    // The state is remembered so that a grid whose columns do not share the width stays that way
    // after the fit.
    const bool shared = m_grid->columnAutoWidth();
    if (shared)
        m_grid->setColumnAutoWidth(false);
    m_grid->fitColumnsToContents();
    if (shared)
        m_grid->setColumnAutoWidth(true);
    m_grid->setUpdatesEnabled(true);
}

// Rebuilds the whole rule list from the catalogue, the current fields of the main query and the
// owner's rules. It depends on the open columns, so a new statement needs a new call. The order
// matters: a later rule wins where two match.
void TfrmSmartList::applyRowStyles()
{
    // Gives the field's name as the dataset has it, or an empty string when the name is empty or
    // the query has no such field; the loops below skip on that.
    auto column = [this](const QString& name) -> QString {
        const int i = name.isEmpty() ? -1 : m_qList->fieldIndex(name);
        return i < 0 ? QString() : m_qList->field(i).name;
    };
    QList<grid::StyleRule> rules;
    // The first entry whose line style column exists styles whole rows.
    for (const TSLField& e : std::as_const(m_SLTable)) {
        const bool disable = !e.disableline_fieldname.isEmpty();
        // A disable column takes precedence over a highlight column in the same entry. If the
        // disable column is named but missing from the query, the entry is passed over without
        // trying its highlight column.
        const QString field = column(disable ? e.disableline_fieldname : e.highlightline_fieldname);
        if (field.isEmpty())
            continue;
        grid::CellStyle st;
        if (disable)
            st.strikeOut = true;
        else
            st.background = QColor(128, 128, 0);
        rules << grid::StyleRule{field, {}, st, {}};
        // One rule for whole rows is enough; later entries with line columns are not looked at.
        break;
    }
    // Each entry's own cell, grey or in error.
    for (const TSLField& e : std::as_const(m_SLTable)) {
        const bool grey = !e.greyoutitem_fieldname.isEmpty();
        const QString field = column(grey ? e.greyoutitem_fieldname : e.erroritem_fieldname);
        const QString own = column(e.fieldname);
        // Both the deciding column and the cell it styles must be in the query. Unlike the loop
        // above, this one goes through all entries, since each styles its own cell.
        if (field.isEmpty() || own.isEmpty())
            continue;
        grid::CellStyle st;
        if (grey) {
            st.italic = true;
            st.foreground = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        } else {
            st.bold = true;
            st.foreground = Qt::red;
        }
        // The last member limits the style to the entry's own column; the rules for whole rows
        // leave it empty.
        rules << grid::StyleRule{field, {}, st, own};
    }
    // A column of this name highlights rows without any catalogue entry. Its rule follows the cell
    // rules and comes before the owner's.
    const QString highlight = column(QStringLiteral("List_Highlight1"));
    if (!highlight.isEmpty()) {
        grid::CellStyle st;
        st.background = QColor(128, 128, 0);
        rules << grid::StyleRule{highlight, {}, st, {}};
    }
    rules << m_ownerRules;
    m_grid->setStyleRules(rules);
}

// The rules are stored as well as applied, so the next call of applyRowStyles adds them again.
void TfrmSmartList::SetOwnerStyleRules(QList<grid::StyleRule> rules)
{
    m_ownerRules = std::move(rules);
    applyRowStyles();
}

QMenu* TfrmSmartList::CreateColumnMenu(int column, QWidget* parent, grid::DataGrid* clickedView)
{
    // The clicked view names the column and shows its state in the check
    // items; what they switch is always the main view.
    grid::DataGrid* last = clickedView ? clickedView : m_grid;
    auto* menu = new QMenu(parent);
    // The column must be a valid index into the clicked view's columns, not the main view's. The
    // description is copied, because the menu works on after this function has returned.
    const grid::GridColumn gc = last->columns().at(size_t(column));
    QMenu* sub = menu->addMenu(Menu_ThisColumn.text());
    sub->addAction(gc.shownCaption())->setEnabled(false);
    // The view is the connection's context object: if a detail view is destroyed while the menu is
    // open, the action no longer calls into it. The field name is captured instead of the number,
    // which could come to mean another column.
    connect(sub->addAction(Menu_RemoveColumn.text()), &QAction::triggered, last,
            [last, field = gc.field] { last->setColumnVisible(field, false); });
    menu->addSeparator();
    QAction* columns = menu->addAction(glyph(ui::ImageList::Search), Menu_Columns.text());
    connect(columns, &QAction::triggered, last, [last] { last->showColumnChooser(); });
    // The toggle parameter is auto because every lambda passed in has a type of its own.
    auto check = [&](const QString& text, bool on, auto toggle, int image = -1) {
        QAction* a = menu->addAction(glyph(image), text);
        a->setCheckable(true);
        a->setChecked(on);
        connect(a, &QAction::triggered, this, toggle);
    };
    check(Menu_ShowFooter, last->isFooterVisible(), [this] { m_grid->setFooterVisible(!m_grid->isFooterVisible()); });
    check(Menu_ShowGroupFooters, last->groupFootersVisible(),
          [this] { m_grid->setGroupFootersVisible(!m_grid->groupFootersVisible()); });
    check(Menu_ShowGroupByBox, last->isGroupByBoxVisible(),
          [this] { m_grid->setGroupByBoxVisible(!m_grid->isGroupByBoxVisible()); });
    check(
        Menu_ShowFilterBox, last->isFilterRowVisible(),
        [this] { m_grid->setFilterRowVisible(!m_grid->isFilterRowVisible()); }, ui::ImageList::Filter);
    menu->addSeparator();
    connect(menu->addAction(glyph(ui::ImageList::Spreadsheet), Menu_ExportToExcel.text()), &QAction::triggered, this,
            [this] { ExportListToXLS(); });
    connect(menu->addAction(glyph(ui::ImageList::Spreadsheet), Menu_ExportNew.text()), &QAction::triggered, this,
            [this] { ExportExcelNew(); });
    return menu;
}

QMenu* TfrmSmartList::CreateAggregatesMenu(int column, bool groupFooter, QWidget* parent, grid::DataGrid* clickedView)
{
    grid::DataGrid* v = clickedView ? clickedView : m_grid;
    auto* menu = new QMenu(parent);
    const QString field = v->columns().at(size_t(column)).field;
    const db::DataSet* ds = v->dataSet();
    const int f = ds ? ds->fieldIndex(field) : -1;
    // Only a numeric field can be summed. A view without a dataset, or a column that is no field
    // of it, counts as not numeric, so Sum is greyed out while Count stays available.
    const bool numeric = f >= 0 && grid::isNumericType(db::metaTypeOf(ds->field(f).type));
    // Captures just the view pointer and is itself copied into the actions below, as they run
    // after this function has returned.
    auto clearGroupTotals = [v] {
        for (const grid::GridColumn& c : v->columns())
            v->setGroupSummary(c.field, grid::SummaryKind::None);
    };
    grid::SummaryKind current = grid::SummaryKind::None;
    if (groupFooter) {
        // In a group footer the check mark comes from the first column that has a group total,
        // whichever column was clicked. In the main footer it comes from the clicked column.
        for (const grid::GridColumn& c : v->columns())
            if (v->groupSummary(c.field) != grid::SummaryKind::None) {
                current = v->groupSummary(c.field);
                break;
            }
    } else {
        current = v->footerSummary(field);
    }
    QAction* count = menu->addAction(Menu_Count.text());
    QAction* sum = menu->addAction(Menu_Sum.text());
    menu->addSeparator();
    QAction* remove = menu->addAction(Menu_RemoveTotal.text());
    for (QAction* a : {count, sum, remove})
        a->setCheckable(true);
    count->setChecked(current == grid::SummaryKind::Count);
    sum->setChecked(current == grid::SummaryKind::Sum);
    remove->setChecked(current == grid::SummaryKind::None);
    sum->setEnabled(numeric);
    connect(count, &QAction::triggered, v, [v, field, groupFooter] {
        if (groupFooter)
            v->setGroupSummary(field, grid::SummaryKind::Count);
        else
            v->setFooterSummary(field, grid::SummaryKind::Count);
    });
    connect(sum, &QAction::triggered, v, [v, field, groupFooter, clearGroupTotals] {
        if (groupFooter) {
            // The group totals of all columns are cleared first, so this sum is the only one left;
            // the main footer keeps a total per column.
            clearGroupTotals();
            v->setGroupSummary(field, grid::SummaryKind::Sum);
        } else {
            v->setFooterSummary(field, grid::SummaryKind::Sum);
        }
    });
    connect(remove, &QAction::triggered, v, [v, field, groupFooter, clearGroupTotals] {
        // In a group footer this removes the group totals of every column, in the main footer only
        // that of the clicked one.
        if (groupFooter)
            clearGroupTotals();
        else
            v->setFooterSummary(field, grid::SummaryKind::None);
    });
    return menu;
}

QString TfrmSmartList::askExportFile()
{
    const QString fileName =
        askExportFileName ? askExportFileName()
                          : QFileDialog::getSaveFileName(this, Cap_ExportTitle, QString(), QStringLiteral("*.xlsx"));
    if (fileName.isEmpty())
        return {};
    // The ending is added unless it is there in any case: "list" becomes "list.xlsx", "list.XLSX"
    // stays, and "list.xls" becomes "list.xls.xlsx".
    return fileName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ? fileName
                                                                          : fileName + QStringLiteral(".xlsx");
}

void TfrmSmartList::ExportListToXLS()
{
    const QString fileName = askExportFile();
    if (fileName.isEmpty())
        return;
    // Failures become a message here, at the menu action; ExportGrid and ExportListTyped let them
    // through, so code that calls those directly has to handle them.
    try {
        ExportGrid(fileName);
    } catch (const std::exception& e) {
        ShowMessage(FailureMessage(e));
    }
}

void TfrmSmartList::ExportGrid(const QString& fileName)
{
    // Differs from the other export in one point: a column of a type the exporter has no method
    // for is written as text instead of being left out.
    ExportListTyped(fileName, true);
}

void TfrmSmartList::ExportExcelNew()
{
    const QString fileName = askExportFile();
    if (fileName.isEmpty())
        return;
    try {
        ExportListTyped(fileName);
    } catch (const std::exception& e) {
        ShowMessage(FailureMessage(e));
    }
}

void TfrmSmartList::ExportListTyped(const QString& fileName, bool keepUnknownTypes)
{
    // every row, also those still being read
    m_qList->waitForAllRows();
    TZelExporter ex;
    ex.FWantExcel = true;
    ex.FFileName = fileName;
    struct Col {
        int field;
        QString caption;
    };
    QList<Col> cols;
    for (const QString& f : m_grid->visibleFields()) {
        // A visible column that is no field of the main query has no value to write and is
        // skipped.
        const int i = m_qList->fieldIndex(f);
        if (i < 0)
            continue;
        const grid::GridColumn& gc = m_grid->columns().at(size_t(m_grid->columnOfField(f)));
        const QString caption = gc.shownCaption();
        switch (m_qList->field(i).type) {
        case db::FieldType::String: ex.AddString(caption, caption); break;
        case db::FieldType::Integer:
        case db::FieldType::LargeInt: ex.AddInteger(caption, caption); break;
        case db::FieldType::Boolean: ex.AddBoolean(caption, caption); break;
        // Numeric columns (amounts) are numbers to the spreadsheet too.
        case db::FieldType::Float:
        case db::FieldType::Numeric: ex.AddFloat(caption, caption); break;
        case db::FieldType::Date:
        case db::FieldType::DateTime: ex.AddDate(caption, caption); break;
        default:
            if (keepUnknownTypes) {
                ex.AddString(caption, caption);
                break;
            }
            // The user is warned once for each such column and the export goes on. The continue
            // belongs to the loop, so the column is neither declared to the exporter nor added to
            // cols.
            ShowMessage(Err_UnknownFieldType.format({QString::number(int(m_qList->field(i).type))}),
                        MessageKind::Warning);
            continue;
        }
        // Holds exactly the columns declared above, so SetValue is called with no caption the
        // exporter has not been given.
        cols << Col{i, caption};
    }
    // The header comes after all columns are declared and before the first line.
    ex.WriteHeader();
    for (int pos = 0; pos < m_grid->rowCount(); ++pos) {
        // Positions in the grid follow its sorting and filter, while valueAt wants a row of the
        // dataset: if the first shown row is dataset row 7, position 0 reads row 7.
        const int row = m_grid->sourceRowAt(pos);
        ex.NewLine();
        for (const Col& c : std::as_const(cols))
            ex.SetValue(c.caption, m_qList->valueAt(row, c.field));
    }
    ex.SaveFile();
}

} // namespace vesk
