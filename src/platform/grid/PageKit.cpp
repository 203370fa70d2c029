/*
 * Builds the widgets of a data entry page: a form's editor is created inside the group box, named
 * after its field, bound to the data set and placed in a row. The name comes before the row,
 * because row() derives the caption label's name from it. Refused edits from editors and grids
 * meet in showEditError(), which hands them to one reporter shared by the program. attach() can
 * wrap an editor in a holder, so methods that look up a row climb from the editor to the box's
 * direct child.
 */
#include "PageKit.h"

#include "DataGrid.h"
#include "DataNavigator.h"

#include "platform/ui/ImageList.h"

#include <QHBoxLayout>

namespace vesk::kit {

namespace {
// A local static is built on first use, so the reporter can be set or read at any point of
// start-up.
std::function<void(const QString&)>& reporter()
{
    static std::function<void(const QString&)> report;
    return report;
}
} // namespace

// Replaces the earlier reporter; an empty function brings back plain logging.
void setEditFailureReporter(std::function<void(const QString& message)> report)
{
    reporter() = std::move(report);
}

// The reporter is looked up at each failure, so widgets built before it was set still reach it.
// The "%s" keeps a percent sign in the message, as in "50 %", from being read as a format.
void showEditError(const QString& message)
{
    if (reporter())
        reporter()(message);
    else
        qWarning("%s", qUtf8Printable(message));
}

grid::DataGrid* editableGrid(QWidget* parent, db::DataSet* ds, std::vector<grid::GridColumn> columns)
{
    auto* g = new grid::DataGrid(parent);
    g->setColumns(std::move(columns));
    g->setDataSet(ds);
    g->setReadOnly(false);
    QObject::connect(g, &grid::DataGrid::editFailed, g, &showEditError);
    return g;
}

grid::DataNavigator* navigator(QWidget* parent, db::DataSet* ds, const QList<int>& buttons)
{
    using Nav = grid::DataNavigator;
    auto* n = new Nav(parent);
    n->setDataSet(ds);
    n->setButtons(buttons);
    const ui::ImageList& glyphs = ui::ImageList::general();
    n->setIcon(Nav::Insert, glyphs.icon(ui::ImageList::Add));
    n->setIcon(Nav::Delete, glyphs.icon(ui::ImageList::Delete));
    n->setIcon(Nav::Refresh, glyphs.icon(ui::ImageList::Refresh));
    QObject::connect(n, &Nav::failed, n, &showEditError);
    return n;
}

grid::DbEdit* edit(QObject*, QWidget* parent, db::DataSet* ds, const char* field, grid::DbEdit::Kind kind)
{
    auto* e = reporting(new grid::DbEdit(parent));
    e->setObjectName(QStringLiteral("E") + QLatin1String(field));
    e->bindField(ds, QLatin1String(field), kind);
    return e;
}

// box must stay declared before form in the class: members are initialised in that order and the
// layout is built on the box. The widgets belong to their Qt parents, so they can outlive this
// object.
Form::Form(QObject* owner, QWidget* parent, const QString& title, db::DataSet* ds)
    : box(new QGroupBox(title, parent)), form(new QFormLayout(box)), m_owner(owner), m_ds(ds)
{
    if (title.isEmpty())
        box->setFlat(true);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
}

QWidget* Form::row(const char* caption, QWidget* editor)
{
    const QString text = caption ? QString::fromUtf8(caption) : QString();
    // No caption means no label; an unnamed editor gets a label without a name.
    if (text.isEmpty() || editor->objectName().isEmpty()) {
        form->addRow(text, editor);
        return editor;
    }
    // The caption is named after its editor ("l" + the editor's name), so
    // the window that holds it finds its text in another language.
    auto* label = new QLabel(text, box);
    // The editor of field "NAME" is "ENAME", its caption "lENAME".
    label->setObjectName(u'l' + editor->objectName());
    label->setBuddy(editor);
    form->addRow(label, editor);
    return editor;
}

grid::DbEdit* Form::text(const char* caption, const char* field)
{
    auto* e = edit(m_owner, box, m_ds, field);
    row(caption, e);
    return e;
}

grid::DbEdit* Form::integer(const char* caption, const char* field)
{
    auto* e = edit(m_owner, box, m_ds, field, grid::DbEdit::Kind::Integer);
    row(caption, e);
    return e;
}

grid::DbEdit* Form::number(const char* caption, const char* field, int decimals)
{
    auto* e = edit(m_owner, box, m_ds, field, grid::DbEdit::Kind::Number);
    e->setDecimals(decimals);
    row(caption, e);
    return e;
}

grid::DbEdit* Form::date(const char* caption, const char* field)
{
    auto* e = edit(m_owner, box, m_ds, field, grid::DbEdit::Kind::Date);
    e->setPlaceholderText(QStringLiteral("jj/mm/aaaa"));
    row(caption, e);
    return e;
}

grid::DbEdit* Form::percent(const char* caption, const char* field)
{
    auto* e = edit(m_owner, box, m_ds, field, grid::DbEdit::Kind::Number);
    e->setAlignment(Qt::AlignRight);
    row(caption, e);
    // Has to follow row(): attach() finds the editor by its place in the layout.
    attach(e, new QLabel(QStringLiteral("%"), box));
    return e;
}

grid::DbDateEdit* Form::dateBox(const char* caption, const char* field)
{
    auto* e = reporting(new grid::DbDateEdit(box));
    e->setObjectName(QStringLiteral("E") + QLatin1String(field));
    e->bindField(m_ds, QLatin1String(field));
    row(caption, e);
    return e;
}

grid::DbMemo* Form::memo(const char* caption, const char* field)
{
    auto* m = reporting(new grid::DbMemo(box));
    m->setObjectName(QStringLiteral("E") + QLatin1String(field));
    m->bindField(m_ds, QLatin1String(field));
    m->setMaximumHeight(80);
    row(caption, m);
    return m;
}

// The caption is the check box's own text, so the row spans both columns and captionOf() gives
// null for it.
grid::DbCheckBox* Form::check(const char* caption, const char* field)
{
    auto* c = reporting(new grid::DbCheckBox(QString::fromUtf8(caption), box));
    c->setObjectName(QStringLiteral("ck") + QLatin1String(field));
    c->bindField(m_ds, QLatin1String(field));
    form->addRow(c);
    return c;
}

grid::DbComboBox* Form::combo(const char* caption, const char* field)
{
    auto* c = reporting(new grid::DbComboBox(box));
    c->setObjectName(QStringLiteral("cb") + QLatin1String(field));
    c->bindField(m_ds, QLatin1String(field));
    row(caption, c);
    return c;
}

grid::LookupCombo* Form::lookup(const char* caption, const char* field, db::DataSet* list, const char* key,
                                const QStringList& shown)
{
    auto* c = reporting(new grid::LookupCombo(box));
    c->setObjectName(QStringLiteral("lu") + QLatin1String(field));
    // The list supplies the keys and the columns shown; the field that is bound belongs to the
    // form's own data set.
    c->setSource(list, QLatin1String(key), shown);
    c->bindField(m_ds, QLatin1String(field));
    row(caption, c);
    return c;
}

QLabel* Form::note(const QString& text)
{
    auto* l = new QLabel(text, box);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    form->addRow(l);
    return l;
}

// Puts both widgets in a new holder that takes over the editor's cell. An editor outside the
// layout, or one already attached, has no row there and is left as it is.
void Form::attach(QWidget* editor, QWidget* beside)
{
    int r = -1;
    QFormLayout::ItemRole role;
    form->getWidgetPosition(editor, &r, &role);
    if (r < 0)
        return;
    auto* pair = new QWidget(box);
    auto* h = new QHBoxLayout(pair);
    h->setContentsMargins(0, 0, 0, 0);
    // The cell must be free before setWidget() fills it again; removeWidget() leaves the row and
    // its label in place.
    form->removeWidget(editor);
    editor->setParent(pair);
    h->addWidget(editor, 1);
    beside->setParent(pair);
    h->addWidget(beside);
    form->setWidget(r, QFormLayout::FieldRole, pair);
}

QLabel* Form::captionOf(QWidget* editor) const
{
    QWidget* w = editor;
    // After attach() the layout knows the holder, not the editor, so climb to the box's direct
    // child; an editor outside the box ends at null.
    while (w && w->parentWidget() != box)
        w = w->parentWidget();
    return w ? qobject_cast<QLabel*>(form->labelForField(w)) : nullptr;
}

// Climbs as captionOf() does, so a widget attached beside the editor is hidden with it.
void Form::setRowVisible(QWidget* editor, bool on)
{
    QWidget* w = editor;
    while (w && w->parentWidget() != box)
        w = w->parentWidget();
    if (w)
        form->setRowVisible(w, on);
}

grid::GridColumn column(const QString& field, const QString& caption, int width)
{
    grid::GridColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    return c;
}

grid::GridColumn percentColumn(const QString& field, const QString& caption, int width)
{
    grid::GridColumn c = column(field, caption, width);
    c.format = grid::DisplayFormat::percent(2);
    return c;
}

grid::GridColumn lookupColumn(const QString& field, const QString& caption, db::DataSet* list, const QString& key,
                              const QStringList& shown, int width)
{
    grid::GridColumn c = column(field, caption, width);
    c.lookup = grid::LookupSpec{list, key, shown};
    return c;
}

grid::GridColumn hidden(const QString& field)
{
    grid::GridColumn c = column(field, field, 60);
    c.visible = false;
    return c;
}

} // namespace vesk::kit
