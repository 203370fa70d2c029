/*
 * Shows the rights rows of one work in a smart list and carries out the actions on them: insert,
 * edit, delete, tag, change of template, and taking in rows dropped from another grid. BuildList
 * is the centre: it reads the tag colours and the template, then sets the list up again with a
 * filter on idoeu. The owner therefore sets idoeu before Open. Deleting, tagging and moving go
 * through helper functions on the shared connection and end in BuildList, so the list shows what
 * is stored; when one of them fails, a message appears and the list is not rebuilt.
 */
#include "frameFicheOeuvreDroits.h"

#include "FicheDroits.h"
#include "ShareChain.h"
#include "SheetWidgets.h"
#include "WorkDetails.h"

#include "lists/ListTemplatesEditor.h"
#include "lists/dbRights.h"
#include "lists/frameSmartList.h"
#include "shell/DataModule.h"
#include "shell/FailureMessage.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"
#include "shell/Ravav32.h"
#include "shell/Utils_Registry.h"
#include "shell/zelMerge.h"

#include "platform/grid/DataGrid.h"
#include "platform/i18n/ResourceString.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace frameFicheOeuvreDroits {
VESK_RESOURCESTRING(frameFicheOeuvreDroits, Cap_ListTemplates, "List templates");
VESK_RESOURCESTRING(frameFicheOeuvreDroits, Cap_EditListTemplates, "Edit list templates");
VESK_RESOURCESTRING(frameFicheOeuvreDroits, Cap_AssignTag, "Associer le tag...");
VESK_RESOURCESTRING(frameFicheOeuvreDroits, Cap_RemoveTag, "Supprimer le tag");
VESK_RESOURCESTRING(frameFicheOeuvreDroits, Cap_ImportNumber, "N° import");
VESK_RESOURCESTRING(frameFicheOeuvreDroits, Cap_Refresh, "Refresh");
} // namespace frameFicheOeuvreDroits
using namespace frameFicheOeuvreDroits;

// Builds the widgets and wires them up; the first BuildList waits for Open or the refresh button,
// because idoeu is still -1 here.
TfrmFicheOeuvreDroits::TfrmFicheOeuvreDroits(db::Connection& connection, QWidget* parent)
    : QWidget(parent), m_conn(connection)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* search = new QHBoxLayout;
    bMenu = new QToolButton(this);
    bMenu->setText(QStringLiteral("Menu"));
    bMenu->setPopupMode(QToolButton::InstantPopup);
    search->addWidget(bMenu);
    search->addWidget(new QLabel(Cap_ImportNumber, this));
    EImport = new QLineEdit(this);
    search->addWidget(EImport);
    bRefresh = new QPushButton(Cap_Refresh, this);
    search->addWidget(bRefresh);
    search->addStretch();
    v->addLayout(search);
    frmSmartList1 = new TfrmSmartList(connection, this);
    // a work played everywhere has lines by the hundred thousand
    frmSmartList1->SetPagedReading(true);
    v->addWidget(frmSmartList1, 1);
    connect(bRefresh, &QPushButton::clicked, this, [this] { BuildList(); });
    // The menu is built anew at each press and dropped just below the button, hence the offset by
    // its height. popup returns at once, so the menu lives on the heap, and WA_DeleteOnClose frees
    // it; without that, old menus would pile up as children of the frame.
    connect(bMenu, &QToolButton::pressed, this, [this] {
        QMenu* menu = buildMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(bMenu->mapToGlobal(QPoint(0, bMenu->height())));
    });
    // In a Qt item view the mouse and drag events arrive at the viewport, not at the view around
    // it, so drops are enabled there and the filter sits there too.
    QWidget* viewport = frmSmartList1->grid()->view()->viewport();
    viewport->setAcceptDrops(true);
    viewport->installEventFilter(this);
    frmSmartList1->grid()->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(frmSmartList1->grid()->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = buildMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // For a scroll area the requested position is given in viewport coordinates, so the
        // viewport does the mapping to the screen.
        menu->popup(frmSmartList1->grid()->view()->viewport()->mapToGlobal(at));
    });
}

// Call it after idoeu is set; with the initial -1 the list would be filtered on a work numbered
// -1.
void TfrmFicheOeuvreDroits::Open()
{
    StyleSmartList(*frmSmartList1);
    BuildList();
}

// Works in a fixed order: colours, template id, list, then style rules, which need the fields of
// the new query. One try surrounds the lot, so a failure shows its message and skips the steps
// after it.
void TfrmFicheOeuvreDroits::BuildList()
{
    try {
        // line colours by tag
        m_tagColors.clear();
        db::Query tags(m_conn, QStringLiteral("SELECT idtag,name,color FROM tags WHERE objecttype='R' "));
        tags.open();
        // A tag without a colour gets no entry, so no rule is made for it later.
        for (tags.first(); !tags.eof(); tags.next())
            if (!tags.isNull(u"color"))
                m_tagColors.insert(tags.value(u"idtag").toInt(), ColorFromBgr(tags.value(u"color").toLongLong()));

        db::Query find(m_conn, QStringLiteral("SELECT idlisttemplate FROM listtemplates WHERE name=:templatename "
                                              "AND maintable='rights' "));
        find.setParam(u"templatename", Template);
        find.open();
        // -1 stands for no template found, and is passed on to SetupList as such.
        int id = -1;
        if (!find.isEmpty()) {
            id = find.value(0).toInt();
        } else {
            // When no rights template bears the name in Template, the one with the lowest key is
            // taken. Its name is written back to Template, so that the menu ticks the template
            // really in use.
            db::Query first(m_conn,
                            QStringLiteral("SELECT idlisttemplate,name FROM listtemplates WHERE maintable='rights' "
                                           "ORDER BY idlisttemplate"));
            first.open();
            if (!first.isEmpty()) {
                id = first.value(0).toInt();
                Template = first.text(u"name");
            }
        }
        // The fallback is given before SetupList is called, as id may still be -1 if listtemplates
        // has no row for rights.
        frmSmartList1->SetFallbackTemplate(QStringLiteral("rights"), QStringLiteral("rights"));
        frmSmartList1->SetupList(
            id, CreateSLTable_Rights(), QStringLiteral("r"), RegistryPrefix + QStringLiteral("\\ListRights"),
            TSmartListHelper_Rights::AddFieldCallback,
            [this](TfrmSmartList& list) {
                // The r prefix is the alias passed to SetupList above; the two must change
                // together.
                list.AddWhere(QStringLiteral("r.idoeu = :idoeu"));
                list.AddParam(QStringLiteral("idoeu"), idoeu);
                // The import filter is added just for a number above 0: typing 42 adds
                // idimport=42, while a result of 0 leaves the lines of the work unfiltered by
                // import.
                if (const int import = StrToIntOrZero(EImport->text()); import > 0) {
                    list.AddWhere(QStringLiteral("idimport=:idimport"));
                    list.AddParam(QStringLiteral("idimport"), import);
                }
            },
            [this](TfrmSmartList&, int button, bool& done) { navigatorButton(button, done); }, {}, {},
            QStringLiteral("dbRights"), {}, false);
        // A rule compares idrighttag in the row with a tag key, so it needs that field in the
        // query the template produced. With a colour stored under tag 7, the rule gives rows whose
        // idrighttag is 7 that text colour.
        if (frmSmartList1->qList().fieldIndex(u"idrighttag") >= 0 && !m_tagColors.isEmpty()) {
            QList<grid::StyleRule> rules;
            for (auto it = m_tagColors.constBegin(); it != m_tagColors.constEnd(); ++it) {
                grid::CellStyle s;
                s.foreground = it.value();
                rules << grid::StyleRule{QStringLiteral("idrighttag"), it.key(), s, {}};
            }
            frmSmartList1->grid()->setStyleRules(rules);
        }
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Returns the sheet after handing it to the form host, so that the caller can go on filling it, as
// the insert button does. An idright of -1 is passed for a new line.
TFFicheDroit* TfrmFicheOeuvreDroits::openSheet(int idright)
{
    auto* sheet = new TFFicheDroit(m_conn, idright);
    FormHost::current().addForm(sheet);
    return sheet;
}

// done tells the list whether the button was dealt with here. It starts as true and becomes false
// for unknown buttons alone, so the early returns, such as a refused deletion, also count as dealt
// with.
void TfrmFicheOeuvreDroits::navigatorButton(int button, bool& done)
{
    done = true;
    try {
        switch (button) {
        case 6: {
            TFFicheDroit* sheet = openSheet(-1);
            // The new record belongs to the sheet's own query. It is tied to this work straight
            // away and not posted here, so the user can still complete it.
            sheet->qRights.insert();
            sheet->qRights.setValue(u"idoeu", idoeu);
            break;
        }
        case 8: {
            // The selected keys travel as one text to the counting and deleting functions, so a
            // text that fails IsKeyList stops here, before any question is asked.
            const QString list = frmSmartList1->GetSelectionAsString();
            if (!IsKeyList(list))
                return;
            // Imported lines need an extra yes: the count is tested first, so a selection without
            // imported lines goes straight to the ordinary question below.
            if (CountImportedRights(m_conn, list) != 0
                && Ask(Msg_ImportedRightsDelete.text(), {Answer::Yes, Answer::Cancel}, MessageKind::Warning,
                       Cap_Attention.text())
                       != Answer::Yes)
                return;
            if (Ask(Msg_DeleteRights.text(), {Answer::Yes, Answer::Cancel}, MessageKind::Confirmation,
                    Cap_DeleteRights.text())
                != Answer::Yes)
                return;
            // This inner try returns on failure, which keeps the current list on screen instead of
            // rebuilding it.
            try {
                DeleteRights(m_conn, list);
            } catch (const std::exception& e) {
                ShowMessage(FailureMessage(e));
                return;
            }
            BuildList();
            break;
        }
        case 9:
            // Without an open query or a current row there is no key to open, and the button does
            // nothing.
            if (frmSmartList1->qList().isActive() && frmSmartList1->grid()->currentSourceRow() >= 0)
                openSheet(frmSmartList1->GetSelectedPrimaryKey());
            break;
        case 12: BuildList(); break;
        default: done = false;
        }
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

// Reads templates and tags at each call, so changes made elsewhere show up at the next opening. If
// a query fails, the menu is still returned with the entries added so far, so callers need no null
// test.
QMenu* TfrmFicheOeuvreDroits::buildMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QMenu* templates = menu->addMenu(Cap_ListTemplates);
    QMenu* tagsMenu = menu->addMenu(Cap_AssignTag);
    try {
        db::Query q(m_conn, QStringLiteral("SELECT idlisttemplate,name FROM listtemplates WHERE maintable='rights' "
                                           "ORDER BY name"));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            QAction* a = templates->addAction(q.text(u"name"));
            a->setCheckable(true);
            a->setChecked(q.text(u"name") == Template);
            // The name is captured by value, since q has moved on and is gone by the time the user
            // clicks.
            connect(a, &QAction::triggered, this, [this, name = q.text(u"name")] { chooseTemplate(name); });
        }
        templates->addSeparator();
        // The key is looked up at the click, from the Template of that moment, and a name that no
        // longer exists ends in a message.
        connect(templates->addAction(Cap_EditListTemplates), &QAction::triggered, this, [this] {
            db::Query t(m_conn, QStringLiteral("SELECT idlisttemplate FROM listtemplates WHERE name=:templatename "
                                               "AND maintable='rights' "));
            t.setParam(u"templatename", Template);
            t.open();
            if (t.isEmpty()) {
                ShowMessage(Msg_TemplateNotFound.format({Template}));
                return;
            }
            auto* editor =
                new TFListTemplatesEditor(this, m_conn, QStringLiteral("rights"), QStringLiteral("Droits"),
                                          QStringLiteral("rights"), CreateSLTable_Rights, t.value(0).toInt(), true);
            FormHost::current().addForm(editor);
        });
        db::Query tags(m_conn, QStringLiteral("SELECT idtag,name FROM tags WHERE objecttype='R' ORDER BY name"));
        tags.open();
        for (tags.first(); !tags.eof(); tags.next())
            connect(tagsMenu->addAction(tags.text(u"name")), &QAction::triggered, this,
                    [this, id = tags.value(u"idtag")] { tagSelection(id); });
        tagsMenu->addSeparator();
        // A null QVariant stands for no tag, which lets removal share the path of assigning one.
        connect(tagsMenu->addAction(Cap_RemoveTag), &QAction::triggered, this, [this] { tagSelection(QVariant()); });
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    return menu;
}

// Stores just the name; BuildList finds its key, and puts another name in Template if this one has
// meanwhile vanished.
void TfrmFicheOeuvreDroits::chooseTemplate(const QString& name)
{
    Template = name;
    BuildList();
}

void TfrmFicheOeuvreDroits::tagSelection(const QVariant& idtag)
{
    if (!frmSmartList1->qList().isActive())
        return;
    QList<int> ids;
    // A selection "12,15" gives the keys 12 and 15. Skipping empty parts matters for an empty
    // selection, which would otherwise yield one part and thus a key of 0.
    for (const QString& k : frmSmartList1->GetSelectionAsString().split(u',', Qt::SkipEmptyParts))
        ids << k.toInt();
    if (ids.isEmpty())
        return;
    try {
        TagRights(m_conn, idtag, ids);
    } catch (const std::exception& e) {
        ShowMessage(WorkLeftUnchangedText(e), MessageKind::Error);
        return;
    }
    BuildList();
}

// The target is the work in idoeu. The empty test comes first in the condition, so an empty drop
// never raises the question.
void TfrmFicheOeuvreDroits::moveLines(const QList<int>& idrights)
{
    if (idrights.isEmpty() || Ask(Msg_MoveRightsToWork, {Answer::Yes, Answer::Cancel}) != Answer::Yes)
        return;
    try {
        MoveRightsToWork(m_conn, idoeu, idrights);
    } catch (const std::exception& e) {
        ShowFailure(e); // the lines stay where they were
        return;
    }
    BuildList();
}

// Returning true keeps the event from the tree view, whose own drag handling would otherwise run;
// events not taken here go on to the base class.
bool TfrmFicheOeuvreDroits::eventFilter(QObject* watched, QEvent* event)
{
    // a drag is welcome from any grid whose rows are royalty lines
    auto fromRightsGrid = [](const QDropEvent* e) {
        if (!e->mimeData()->hasFormat(QString::fromLatin1(grid::DataGrid::KeysMimeType)))
            return false;
        // The drag source is a widget inside the grid, so its parents are climbed until a DataGrid
        // turns up. The grid must be keyed on idright, because the dragged data are bare keys and
        // those of another table would be read as rights. A drag from another program has no
        // source and is refused.
        for (QObject* o = e->source(); o; o = o->parent())
            if (auto* g = qobject_cast<grid::DataGrid*>(o))
                return g->dataSet() && g->dataSet()->fieldIndex(u"idright") >= 0 && g->keyField() == u"idright";
        return false;
    };
    if (watched == frmSmartList1->grid()->view()->viewport()) {
        // Enter and move are both accepted, as Qt delivers no drop to a widget that refuses the
        // drag. The cast suits both, since QDragEnterEvent derives from QDragMoveEvent.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (fromRightsGrid(e)) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            if (fromRightsGrid(e)) {
                // The payload is text such as "101,102", which becomes the two keys 101 and 102.
                QList<int> ids;
                for (const QString& k :
                     QString::fromUtf8(e->mimeData()->data(QString::fromLatin1(grid::DataGrid::KeysMimeType)))
                         .split(u',', Qt::SkipEmptyParts))
                    ids << k.toInt();
                e->acceptProposedAction();
                moveLines(ids);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vesk
