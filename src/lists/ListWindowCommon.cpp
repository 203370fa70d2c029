/*
 * Supplies the behaviour the list windows have in common as free functions that keep no state:
 * each works on the frame, panel or menu it is given and answers through callbacks. The callbacks
 * are copied into Qt connections or filter objects, so whatever they capture must live as long as
 * those do. Errors of list statements are turned into messages by RunListBuild alone; the other
 * functions catch nothing, so a window wraps calls that query the server in it.
 */
#include "ListWindowCommon.h"

#include "ListFilter.h"
#include "ListTemplateLookup.h"
#include "ListTemplatesEditor.h"

#include "platform/db/Error.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/VerticalGrid.h"
#include "shell/DataModule.h"
#include "shell/FailureMessage.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"

#include <QAction>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>

namespace vesk {

VESK_RESOURCESTRING(ListWindowCommon, Link_AdvancedSearch, "Recherche avancée");
VESK_RESOURCESTRING(ListWindowCommon, Link_SimpleSearch, "Recherche simple");

void FillTemplatesMenu(QMenu* submenu, db::Connection& connection, const QString& maintable, const QString& nullName,
                       const QString& active, const std::function<void(const QString&)>& choose, QAction* edit)
{
    // Deletes the entries the submenu owns. `edit` must therefore belong to another object, such
    // as the window, to survive the next filling. Clearing comes before the query, so if that
    // throws, the submenu stays empty.
    submenu->clear();
    for (const auto& [id, name] : ListTemplateNames(connection, maintable, nullName)) {
        QAction* a = submenu->addAction(name);
        a->setCheckable(true);
        a->setChecked(name == active);
        a->setData(id);
        // The name is copied into the handler because the loop variable is gone by the time an
        // entry is chosen.
        QObject::connect(a, &QAction::triggered, submenu, [choose, name = name] { choose(name); });
    }
    submenu->addSeparator();
    if (edit)
        submenu->addAction(edit);
}

namespace {

// Sits on the viewport, which is where a scroll area receives its mouse events and whose
// coordinates indexAt expects. As a child of the view it is deleted with it.
class RightClickFilter final : public QObject {
public:
    RightClickFilter(QTreeView* view, std::function<void(const QPoint&)> handler)
        : QObject(view), m_view(view), m_handler(std::move(handler))
    {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::RightButton)
            return false;
        const QModelIndex index = m_view->indexAt(e->position().toPoint());
        auto* model = qobject_cast<grid::GridModel*>(m_view->model());
        // Presses on empty space or on rows that are not data go on to the grid. A press that is
        // taken never reaches it, so the selection stays: with three rows selected, the menu still
        // acts on those three.
        if (!index.isValid() || !model || model->kindOf(index) != grid::GridModel::NodeKind::Data)
            return false;
        m_handler(e->globalPosition().toPoint());
        return true;
    }

private:
    QTreeView* m_view;
    std::function<void(const QPoint&)> m_handler;
};

} // namespace

void InterceptDataCellRightClick(TfrmSmartList& frame, std::function<void(const QPoint& globalPos)> handler)
{
    QTreeView* view = frame.grid()->view();
    view->viewport()->installEventFilter(new RightClickFilter(view, std::move(handler)));
}

// Also gives -1 when no row has the focus. The list is tested for being open before the frame is
// asked about its key column or row.
int FocusedKey(TfrmSmartList& frame)
{
    db::Query& list = frame.qList();
    if (!list.isActive() || list.isEmpty() || frame.GetPrimaryKeyindex() < 0 || frame.grid()->currentSourceRow() < 0)
        return -1;
    return frame.GetSelectedPrimaryKey();
}

// The selection comes from the frame as text, and KeysOfSelection turns that into numbers.
QList<int> SelectedKeys(TfrmSmartList& frame)
{
    if (!frame.qList().isActive() || frame.GetPrimaryKeyindex() < 0)
        return {};
    return KeysOfSelection(frame.GetSelectionAsString());
}

// Both links start out visible; the window hides the one that does not fit its mode. The widgets
// belong to `owner`, so the returned pointers last no longer than it does.
SearchBar AddSearchBar(QBoxLayout* layout, QWidget* owner, const std::function<void()>& advanced,
                       const std::function<void()>& simple, const std::function<void()>& search)
{
    auto link = [owner](const QString& text, const std::function<void()>& click) {
        // The "#" leads nowhere; a label needs some link target to emit linkActivated. The caption
        // is escaped because the label reads it as HTML.
        auto* l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), owner);
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        QObject::connect(l, &QLabel::linkActivated, owner, [click] { click(); });
        return l;
    };
    SearchBar bar;
    auto* row = new QHBoxLayout;
    bar.advanced = link(Link_AdvancedSearch.text(), advanced);
    bar.simple = link(Link_SimpleSearch.text(), simple);
    row->addWidget(bar.advanced);
    row->addWidget(bar.simple);
    row->addStretch();
    bar.search = new QPushButton(QStringLiteral("Rechercher"), owner);
    bar.search->setObjectName(QStringLiteral("bSearch"));
    bar.search->setDefault(true);
    QObject::connect(bar.search, &QPushButton::clicked, owner, [search] { search(); });
    row->addWidget(bar.search);
    layout->addLayout(row);
    return bar;
}

QAction* NamedAction(QObject* owner, const char* name, const QString& caption, const std::function<void()>& run)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    QObject::connect(a, &QAction::triggered, owner, [run] { run(); });
    return a;
}

bool OpenListTemplatesEditor(const QString& maintable, const QString& displayName, const QString& virtualTable,
                             const TSLTableCreatorCallback& creator, const QString& templateName)
{
    const int id = FindListTemplateId(DM->PgConnection1, maintable, templateName);
    if (id < 0)
        return false;
    FormHost::current().addForm(
        new TFListTemplatesEditor(nullptr, DM->PgConnection1, maintable, displayName, virtualTable, creator, id, true));
    return true;
}

// Backspace is taken only on a look-up row, where a null value means no choice; on other rows it
// is left to the panel. Enter, on the main keys or the keypad, searches even when no row is
// current.
bool SearchPanelKey(grid::VerticalGrid* panel, QKeyEvent* key, const std::function<void()>& search)
{
    QTreeWidgetItem* item = panel->currentItem();
    const grid::VerticalRow* row = item ? panel->rowOf(item) : nullptr;
    if (key->key() == Qt::Key_Backspace && row && row->editor == grid::RowEditor::Lookup) {
        panel->setValue(row->name, QVariant());
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        search();
        return true;
    }
    return false;
}

// A db::Error gets the wording of FailureMessage, any other std::exception its own text. Steps of
// `build` that follow the failing one do not run.
bool RunListBuild(const std::function<void()>& build)
{
    try {
        build();
        return true;
    } catch (const db::Error& e) {
        ShowMessage(FailureMessage(e));
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
    return false;
}

} // namespace vesk
