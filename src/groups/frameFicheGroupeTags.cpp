/*
 * Shows two lists side by side, the tags linked to a group and the group tags it could still take,
 * and moves a tag between them through the database. Both lists come from queries bound to the
 * same idgroupe, which setGroup stores before it calls Refresh. A button acts on the current row
 * of its query, writes or removes the link, then reads both lists again, since each change affects
 * both.
 */
#include "frameFicheGroupeTags.h"

#include "GroupSheet.h"
#include "GroupsUi.h"

#include "platform/grid/DataGrid.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace vesk {

namespace {
grid::GridColumn column(const QString& field, const QString& caption, bool visible = true)
{
    grid::GridColumn c;
    c.field = field;
    c.caption = caption;
    c.visible = visible;
    c.readOnly = true;
    return c;
}
} // namespace

// The queries take the connection from the parameter, because m_conn is declared after them and is
// initialised last.
TfrmFicheGroupeTags::TfrmFicheGroupeTags(db::Connection& connection, QWidget* parent)
    : QWidget(parent), qLinks(connection), qAvailable(connection), m_conn(connection)
{
    setObjectName(QStringLiteral("frmFicheGroupeTags"));
    // A row stands for a link, not a tag; idtaglink settles the order between equal names.
    qLinks.setSql(
        QStringLiteral("SELECT tl.idtaglink, t.name AS tagname FROM taglinks tl JOIN tags t ON t.idtag=tl.idtag "
                       "WHERE tl.idgroupe=:idgroupe ORDER BY t.name, tl.idtaglink"));
    // NOT EXISTS looks at this group's links alone, so a tag linked to another group remains
    // available here.
    qAvailable.setSql(QStringLiteral("SELECT t.idtag, t.name FROM tags t WHERE t.objecttype='G' AND NOT EXISTS "
                                     "(SELECT 1 FROM taglinks tl WHERE tl.idtag=t.idtag AND tl.idgroupe=:idgroupe) "
                                     "ORDER BY t.name, t.idtag"));
    auto* g = new QGridLayout(this);
    auto* linked = new QLabel(QStringLiteral("Tags associés"), this);
    linked->setObjectName(QStringLiteral("lLinkedTags"));
    g->addWidget(linked, 0, 0);
    auto* available = new QLabel(QStringLiteral("Tags disponibles"), this);
    available->setObjectName(QStringLiteral("lAvailableTags"));
    g->addWidget(available, 0, 2);
    vLinks = new grid::DataGrid(this);
    vLinks->setObjectName(QStringLiteral("vLinks"));
    vLinks->setReadOnly(true);
    // The key column is hidden, as the buttons take their keys from the queries.
    vLinks->setColumns({column(QStringLiteral("idtaglink"), {}, false),
                        column(QStringLiteral("tagname"), QStringLiteral("Tags associés"))});
    vLinks->setColumnAutoWidth(true);
    vAvailable = new grid::DataGrid(this);
    vAvailable->setObjectName(QStringLiteral("vAvailable"));
    vAvailable->setReadOnly(true);
    vAvailable->setColumns({column(QStringLiteral("idtag"), {}, false),
                            column(QStringLiteral("name"), QStringLiteral("Tags disponibles"))});
    vAvailable->setColumnAutoWidth(true);
    g->addWidget(vLinks, 1, 0);
    g->addWidget(vAvailable, 1, 2);
    auto* buttons = new QVBoxLayout;
    BAddTag = new QPushButton(QStringLiteral("Ajouter"), this);
    BRemoveTag = new QPushButton(QStringLiteral("Enlever"), this);
    BAddTag->setObjectName(QStringLiteral("BAddTag"));
    BRemoveTag->setObjectName(QStringLiteral("BRemoveTag"));
    buttons->addStretch();
    buttons->addWidget(BAddTag);
    buttons->addWidget(BRemoveTag);
    buttons->addStretch();
    g->addLayout(buttons, 1, 1);
    connect(BAddTag, &QPushButton::clicked, this, [this] { RunGuarded([this] { BAddTagClick(); }); });
    connect(BRemoveTag, &QPushButton::clicked, this, [this] { RunGuarded([this] { BRemoveTagClick(); }); });
}

void TfrmFicheGroupeTags::setGroup(int id)
{
    idgroupe = id;
    Refresh();
}

void TfrmFicheGroupeTags::Refresh()
{
    // Both parameters must be set before the queries open, or the lists would show the previous
    // group.
    qLinks.setParam("idgroupe", idgroupe);
    qAvailable.setParam("idgroupe", idgroupe);
    qLinks.open();
    qAvailable.open();
    // Attached on the first pass only; later passes reopen the same query object, which the grid
    // already holds.
    if (vLinks->dataSet() != &qLinks)
        vLinks->setDataSet(&qLinks);
    if (vAvailable->dataSet() != &qAvailable)
        vAvailable->setDataSet(&qAvailable);
}

void TfrmFicheGroupeTags::BAddTagClick()
{
    // An unopened or empty list has no current row to take a key from.
    if (!qAvailable.isActive() || qAvailable.isEmpty())
        return;
    LinkTagToGroup(m_conn, qAvailable.value("idtag").toInt(), idgroupe);
    Refresh();
}

void TfrmFicheGroupeTags::BRemoveTagClick()
{
    if (!qLinks.isActive() || qLinks.isEmpty())
        return;
    // Removes the one link by its own key, so neither the tag nor its links to other groups are
    // named.
    RemoveTagLink(m_conn, qLinks.value("idtaglink").toInt());
    Refresh();
}

} // namespace vesk
