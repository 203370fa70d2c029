/*
 * Edits named lists beside the items of the current one, as a master and detail pair of queries.
 * Moving to another list, resetting the lists or finishing an edit of one leads to followList,
 * which sets the list name as parameter of the item query and opens it. Items are linked to their
 * list by that name, which is filled in when an item is inserted. The list query belongs to the
 * caller and may be null, so it is checked before use; the item query belongs to the page.
 */
#include "frameConfigLists.h"

#include "ConfigPageSteps.h"
#include "platform/i18n/ResourceString.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "platform/i18n/ResourceString.h"
#include "platform/ui/ImageList.h"
#include "shell/Prompter.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(frameConfigLists, Ask_SaveThisList, "Enregistrer les modifications apportées à cette liste ?");
VESK_RESOURCESTRING(frameConfigLists, Ask_SaveThisListItem, "Enregistrer les modifications apportées à cet élément ?");
} // namespace

TfrmConfigLists::TfrmConfigLists(db::Connection& connection, db::Query* lists, QWidget* parent)
    : QWidget(parent), qLists(lists), qListItems(connection)
{
    setObjectName(QStringLiteral("frmConfigLists"));
    qListItems.setSql(QStringLiteral("SELECT * FROM listitems WHERE listname = :listname ORDER BY idlistitem"));
    qListItems.setUpdateTable(QStringLiteral("listitems"), {QStringLiteral("idlistitem")});
    if (qLists)
        qLists->setRequired({QStringLiteral("listname")});

    auto* h = new QHBoxLayout(this);
    auto* listsBox = new QGroupBox(QStringLiteral("Listes"), this);
    listsBox->setObjectName(QStringLiteral("gbListsBox"));
    auto* lv = new QVBoxLayout(listsBox);
    gLists = kit::editableGrid(listsBox, qLists,
                               {kit::column(QStringLiteral("listname"), QStringLiteral("Nom de la liste"), 200)});
    gLists->setObjectName(QStringLiteral("gLists"));
    navLists = kit::navigator(listsBox, qLists);
    lv->addWidget(gLists, 1);
    lv->addWidget(navLists);
    h->addWidget(listsBox, 1);

    auto* itemsBox = new QGroupBox(QStringLiteral("Éléments"), this);
    itemsBox->setObjectName(QStringLiteral("gbItemsBox"));
    auto* iv = new QVBoxLayout(itemsBox);
    gItems = kit::editableGrid(itemsBox, &qListItems,
                               {kit::hidden(QStringLiteral("idlistitem")), kit::hidden(QStringLiteral("listname")),
                                kit::column(QStringLiteral("key"), QStringLiteral("Clé"), 140),
                                kit::column(QStringLiteral("value"), QStringLiteral("Valeur"), 260)});
    gItems->setObjectName(QStringLiteral("gItems"));
    navItems = kit::navigator(itemsBox, &qListItems);
    // The navigator reports added buttons as Custom plus their index, so the sum is kept to
    // compare with the number the handler receives.
    copyButton =
        grid::DataNavigator::Custom
        + navItems->addButton(QStringLiteral("Copier"), ui::ImageList::general().icon(ui::ImageList::Duplicate));
    navItems->setHandler([this](int button, bool& handled) {
        if (button == copyButton) {
            handled = true;
            ShowFailures([this] { CopyItem(); });
        }
    });
    iv->addWidget(gItems, 1);
    iv->addWidget(navItems);
    h->addWidget(itemsBox, 2);

    if (qLists) {
        connect(qLists, &db::DataSet::currentRowChanged, this, [this] { ShowFailures([this] { followList(); }); });
        connect(qLists, &db::DataSet::rowsReset, this, [this] { ShowFailures([this] { followList(); }); });
        // followList does nothing while a list is being edited, so the return to Browse is the
        // moment to catch up with a name just posted or an edit cancelled.
        connect(qLists, &db::DataSet::stateChanged, this, [this](db::DataSet::State s) {
            updateItemsEnabled();
            if (s == db::DataSet::State::Browse)
                ShowFailures([this] { followList(); });
        });
    }
    // A new item belongs to the current list.
    connect(&qListItems, &db::DataSet::stateChanged, this, [this](db::DataSet::State s) {
        // Filling the name as soon as the row enters Insert serves both items added from the
        // navigator and the one CopyItem appends.
        if (s == db::DataSet::State::Insert && qLists && qLists->recNo() >= 0)
            qListItems.setValue(u"listname", qLists->value(u"listname"));
    });
    updateItemsEnabled();
}

void TfrmConfigLists::updateItemsEnabled()
{
    // A list still being inserted is not stored yet, so items cannot be added to it until it is
    // posted.
    const bool on =
        qLists && qLists->isActive() && qLists->recNo() >= 0 && qLists->state() != db::DataSet::State::Insert;
    gItems->setEnabled(on);
    navItems->setEnabled(on);
}

void TfrmConfigLists::followList()
{
    updateItemsEnabled();
    // While a list is being edited its name may be half typed, and must not be used to look up
    // items.
    if (!qLists || !qLists->isActive() || qLists->isEditing())
        return;
    // Without a current list the parameter is null; a comparison with NULL matches no row in SQL,
    // so the item grid becomes empty.
    const QVariant name = qLists->recNo() >= 0 ? qLists->value(u"listname") : QVariant();
    // Several signals can arrive for one move; the same name does not run the query again, which
    // would disturb the current item.
    if (qListItems.isActive() && qListItems.param(u"listname") == name)
        return;
    qListItems.setParam(u"listname", name);
    qListItems.open();
}

void TfrmConfigLists::OpenFrame()
{
    if (qLists && !qLists->isActive())
        qLists->open();
    // The first opening reads the items here if the signals from opening the lists have not
    // already done so.
    if (!qListItems.isActive())
        followList();
    updateItemsEnabled();
}

void TfrmConfigLists::CopyItem()
{
    if (!qListItems.isActive() || qListItems.isEmpty() || !qLists || qLists->recNo() < 0)
        return;
    // Posting first stores what was typed in the source item, so the copy takes the value as it
    // now stands.
    PostIfEditing(qListItems);
    // The value must be read before append, which makes the new empty row current.
    const QVariant value = qListItems.value(u"value");
    qListItems.append();
    // The list name was set by the insert handler; the key is left for the user to fill in.
    qListItems.setValue(u"value", value);
    qListItems.post();
}

void TfrmConfigLists::Post()
{
    if (qLists)
        PostIfEditing(*qLists);
    PostIfEditing(qListItems);
}

void TfrmConfigLists::Cancel()
{
    if (qLists)
        CancelIfEditing(*qLists);
    CancelIfEditing(qListItems);
}

void TfrmConfigLists::OnCloseQuery(bool& canClose)
{
    if (qLists)
        AskToSave(*qLists, Ask_SaveThisList, canClose);
    // The two queries are asked about separately, since a list and an item can each have unsaved
    // changes.
    AskToSave(qListItems, Ask_SaveThisListItem, canClose);
}

} // namespace vesk
