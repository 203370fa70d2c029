/*
 * Ties the widgets of the record sheets to their data sets, to the interface language and to the
 * failure message. RecordNavigator turns a button's number into an operation on its data set,
 * unless onButton takes the click over, and follows the set's signals to enable its buttons.
 * ListFrame owns one query, shared by its grid and its navigator, and openFor loads it for a work.
 * Failures of clicks and of openFor are shown here and don't reach the caller. Captions given as
 * ResourceString are kept by address, so those strings must outlive the widgets.
 */
#include "SheetWidgets.h"

#include "shell/FailureMessage.h"
#include "shell/FormLanguage.h"
#include "shell/Prompter.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"
#include "platform/ui/ImageList.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

void ShowFailure(const std::exception& e)
{
    ShowMessage(FailureMessage(e));
}

// The property is set now and again at each language change. Both text and property name are kept
// by address and must outlive the object; the connection ends with the object, which is its
// context.
void FollowText(QObject* object, const char* property, const i18n::ResourceString& text)
{
    object->setProperty(property, text.text());
    QObject::connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, object,
                     [object, property, &text] { object->setProperty(property, text.text()); });
}

// Climbs from the frame itself to the nearest widget marked veskFollowsLanguage and translates
// that whole widget again. When none is marked, for instance because the frame has no parent yet,
// nothing happens.
void TranslateLateCaptions(QWidget* frame)
{
    QWidget* window = frame;
    while (window && !window->property("veskFollowsLanguage").toBool())
        window = window->parentWidget();
    if (window)
        TranslateFormCaptions(window);
}

namespace {
QToolButton* glyphButton(QWidget* parent, const QString& hint, int imageIndex)
{
    auto* b = new QToolButton(parent);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    const QIcon icon = ui::ImageList::general().icon(imageIndex);
    // Without a picture the hint becomes the visible caption. With one the text is set all the
    // same, though the icon-only style doesn't draw it.
    if (icon.isNull()) {
        b->setText(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else {
        b->setIcon(icon);
        b->setText(hint);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    return b;
}

VESK_RESOURCESTRING(RecordNavigator, Hint_Insert, "Insérer");
VESK_RESOURCESTRING(RecordNavigator, Hint_Delete, "Supprimer");
VESK_RESOURCESTRING(RecordNavigator, Hint_Edit, "Modifier");
VESK_RESOURCESTRING(RecordNavigator, Hint_Post, "Enregistrer");
VESK_RESOURCESTRING(RecordNavigator, Hint_Cancel, "Annuler");
VESK_RESOURCESTRING(RecordNavigator, Hint_Refresh, "Actualiser");
VESK_RESOURCESTRING(RecordNavigator, Msg_Lines, "%d ligne(s)");

// The hint is a pointer so that its text is read when the button is made, in the language then in
// force.
struct Standard {
    int number;
    const i18n::ResourceString* hint;
    int image;
};
// The order here doesn't decide the order on the bar, which follows the list given to setButtons.
// A number missing from this table gets no button there.
const Standard standards[] = {
    {RecordNavigator::Insert, &Hint_Insert, ui::ImageList::Add},
    {RecordNavigator::Delete, &Hint_Delete, ui::ImageList::Delete},
    {RecordNavigator::Edit, &Hint_Edit, ui::ImageList::Edit},
    {RecordNavigator::Post, &Hint_Post, ui::ImageList::Save},
    {RecordNavigator::Cancel, &Hint_Cancel, -1},
    {RecordNavigator::Refresh, &Hint_Refresh, ui::ImageList::Refresh},
};
} // namespace

RecordNavigator::RecordNavigator(QWidget* parent) : QWidget(parent)
{
    m_bar = new QHBoxLayout(this);
    m_bar->setContentsMargins(0, 0, 0, 0);
    m_bar->setSpacing(1);
    // The stretch and the count must stay the last two items: addCustomButton counts its position
    // back from them.
    m_bar->addStretch();
    m_count = new QLabel(this);
    m_bar->addWidget(m_count);
    // The hints and the count follow the interface language.
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] {
        // Only hints given as ResourceString are in m_hints; a custom button made with a plain
        // text keeps that text.
        for (auto it = m_hints.cbegin(); it != m_hints.cend(); ++it)
            if (QToolButton* b = m_buttons.value(it.key())) {
                b->setToolTip(it.value()->text());
                b->setText(it.value()->text());
            }
        refreshState();
    });
}

void RecordNavigator::setDataSet(db::DataSet* dataSet)
{
    // Without this the former data set would go on driving the buttons. A null data set is
    // accepted and leaves the standard buttons disabled and the count empty.
    for (const auto& c : m_links)
        disconnect(c);
    m_links.clear();
    m_ds = dataSet;
    if (m_ds) {
        m_links << connect(m_ds, &db::DataSet::stateChanged, this, [this] { refreshState(); });
        m_links << connect(m_ds, &db::DataSet::rowsReset, this, [this] { refreshState(); });
        m_links << connect(m_ds, &db::DataSet::rowInserted, this, [this] { refreshState(); });
        m_links << connect(m_ds, &db::DataSet::rowRemoved, this, [this] { refreshState(); });
        m_links << connect(m_ds, &db::DataSet::currentRowChanged, this, [this] { refreshState(); });
    }
    refreshState();
}

void RecordNavigator::setButtons(const QList<int>& buttons, const QHash<int, const i18n::ResourceString*>& hints)
{
    int position = 0;
    for (int number : buttons) {
        for (const Standard& s : standards) {
            if (s.number != number)
                continue;
            // The caller's hint for this number replaces the standard one.
            const i18n::ResourceString* hint = hints.value(number, s.hint);
            QToolButton* b = glyphButton(this, hint->text(), s.image);
            m_hints.insert(number, hint);
            connect(b, &QToolButton::clicked, this, [this, number] { click(number); });
            // Positions count from the left edge, so these buttons come before custom ones already
            // added: Insert then Post take 0 and 1.
            m_bar->insertWidget(position++, b);
            m_buttons.insert(number, b);
        }
    }
    refreshState();
}

// The first custom button gets the number Custom, the next Custom + 1. The caller needs the
// returned number to recognise the click in onButton. With three buttons on the bar the layout
// holds five items, so the new one goes to index 3.
int RecordNavigator::addCustomButton(const QString& hint, int imageIndex)
{
    const int number = Custom + m_customs++;
    QToolButton* b = glyphButton(this, hint, imageIndex);
    connect(b, &QToolButton::clicked, this, [this, number] { click(number); });
    m_bar->insertWidget(m_bar->count() - 2, b); // before the stretch and the count
    m_buttons.insert(number, b);
    return number;
}

int RecordNavigator::addCustomButton(const i18n::ResourceString& hint, int imageIndex)
{
    const int number = addCustomButton(hint.text(), imageIndex);
    // Being listed here is what makes the button follow the language.
    m_hints.insert(number, &hint);
    return number;
}

// Gives null for a number that has no button on the bar.
QAbstractButton* RecordNavigator::button(int number) const
{
    return m_buttons.value(number);
}

void RecordNavigator::setCountVisible(bool on)
{
    m_count->setVisible(on);
}

QString RecordNavigator::countText() const
{
    return m_count->text();
}

void RecordNavigator::click(int number)
{
    bool done = false;
    try {
        // The handler runs first, even without a data set, and sets done to suppress the standard
        // action.
        if (onButton)
            onButton(number, done);
        // This return also skips the refreshState at the end; the buttons then change only through
        // the data set's signals.
        if (done || !m_ds)
            return;
        switch (number) {
        case Insert:
            if (m_ds->isActive())
                m_ds->append();
            break;
        case Delete:
            // The pending edit is dropped first, and recNo is read only afterwards, since the
            // cancel may leave no current row.
            if (m_ds->isEditing())
                m_ds->cancel();
            if (m_ds->recNo() >= 0)
                m_ds->deleteRecord();
            break;
        case Edit:
            if (m_ds->recNo() >= 0 && !m_ds->isEditing())
                m_ds->edit();
            break;
        case Post:
            if (m_ds->isEditing())
                m_ds->post();
            break;
        case Cancel:
            if (m_ds->isEditing())
                m_ds->cancel();
            break;
        case Refresh:
            // What was typed is posted before the reload. A refused post raises, so the refresh is
            // skipped and the edit isn't overwritten.
            if (m_ds->isEditing())
                m_ds->post();
            // Only an open query can be read again; for another kind of data set the button does
            // no more than post.
            if (auto* q = qobject_cast<db::Query*>(m_ds.data()); q && q->isActive())
                q->refresh();
            break;
        default: break;
        }
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    // Reached after a failure too, so the buttons match the state the data set was left in.
    refreshState();
}

// Each flag includes active, so an absent or closed set disables all standard buttons. Insert,
// Delete and Refresh stay enabled during an edit, because click deals with the pending row itself.
void RecordNavigator::refreshState()
{
    const bool active = m_ds && m_ds->isActive();
    const bool editing = active && m_ds->isEditing();
    const bool hasRow = active && m_ds->recNo() >= 0;
    auto enable = [&](int number, bool on) {
        // Numbers without a button on this bar are passed over.
        if (QToolButton* b = m_buttons.value(number))
            b->setEnabled(on);
    };
    enable(Insert, active);
    enable(Delete, hasRow);
    enable(Edit, hasRow && !editing);
    enable(Post, editing);
    enable(Cancel, editing);
    enable(Refresh, active);
    m_count->setText(active ? Msg_Lines.format({QString::number(m_ds->rowCount())}) : QString());
}

// The query gets no SQL here; it must have one before openFor is called.
ListFrame::ListFrame(db::Connection& connection, QWidget* parent)
    : QWidget(parent), m_conn(connection), m_query(std::make_unique<db::Query>(connection))
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    m_grid = new grid::DataGrid(this);
    v->addWidget(m_grid, 1);
    m_nav = new RecordNavigator(this);
    v->addWidget(m_nav);
    m_grid->setDataSet(m_query.get());
    m_nav->setDataSet(m_query.get());
    connect(m_grid, &grid::DataGrid::editFailed, this, [](const QString& m) { ShowMessage(m, MessageKind::Error); });
}

void ListFrame::openFor(int idoeu)
{
    try {
        // When work 12 is shown, a call for 12 reads the rows again, while a call for 15 changes
        // the parameter and opens the query anew.
        if (m_query->isActive() && m_query->param(u"idoeu").toInt() == idoeu) {
            if (m_query->isEditing())
                return; // a pending edit stays as it is
            m_query->refresh();
        } else {
            m_query->setParam(u"idoeu", idoeu);
            m_query->open();
        }
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void ListFrame::setColumns(const QList<Column>& columns)
{
    std::vector<grid::GridColumn> cols;
    for (const Column& c : columns) {
        grid::GridColumn g;
        g.field = c.field;
        g.caption = c.caption;
        g.width = c.width;
        g.readOnly = c.readOnly;
        g.visible = c.visible;
        // Without a lookup set the column has no lookup and works on its own field.
        if (c.lookup)
            g.lookup = grid::LookupSpec{c.lookup, c.lookupKey, {c.lookupField}};
        cols.push_back(g);
    }
    m_grid->setColumns(std::move(cols));
    m_columnsSet = true;
    TranslateLateCaptions(this); // columns set once the sheet is open
}

CaptionGroup::CaptionGroup(const QString& caption, QWidget* parent) : QWidget(parent)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* header = new QFrame(this);
    header->setFrameShape(QFrame::StyledPanel);
    m_captionBar = new QHBoxLayout(header);
    m_captionBar->setContentsMargins(4, 1, 4, 1);
    m_caption = new QLabel(caption, header);
    QFont f = m_caption->font();
    f.setBold(true);
    m_caption->setFont(f);
    m_captionBar->addWidget(m_caption);
    // The stretch pushes the buttons added later to the right end of the header.
    m_captionBar->addStretch();
    v->addWidget(header);
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    // The content takes the height left over, and the header keeps its own.
    v->addLayout(m_content, 1);
}

QToolButton* CaptionGroup::addCaptionButton(const QString& hint, int imageIndex)
{
    QToolButton* b = glyphButton(this, hint, imageIndex);
    // Adding the button to the header's layout also makes the header its parent, so it is deleted
    // with it.
    m_captionBar->addWidget(b);
    return b;
}

QToolButton* CaptionGroup::addCaptionButton(const i18n::ResourceString& hint, int imageIndex)
{
    QToolButton* b = addCaptionButton(hint.text(), imageIndex);
    // Both properties are followed because the text is what shows when the button has no picture.
    FollowText(b, "toolTip", hint);
    FollowText(b, "text", hint);
    return b;
}

} // namespace vesk
