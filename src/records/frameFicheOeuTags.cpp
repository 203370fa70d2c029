/*
 * Shows a work's linked tags and the work tags still free in two read-only grids, side by side,
 * and moves a tag from one to the other. The work id idoeu ties them together: Open stores it,
 * binds it to both queries and loads them, so it has to run before the buttons have rows to act
 * on. add and remove write the link straight to the database, then call Open again with the same
 * id, because a single link changes both lists.
 */
#include "frameFicheOeuTags.h"

#include "SheetWidgets.h"
#include "WorkDetails.h"

#include "platform/grid/DataGrid.h"
#include "platform/i18n/Translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace frameFicheOeuTags {
VESK_RESOURCESTRING(frameFicheOeuTags, Cap_Linked, "Tags associés");
VESK_RESOURCESTRING(frameFicheOeuTags, Cap_Available, "Tags disponibles");
VESK_RESOURCESTRING(frameFicheOeuTags, Cap_Add, "Ajouter");
VESK_RESOURCESTRING(frameFicheOeuTags, Cap_Remove, "Enlever");
} // namespace frameFicheOeuTags
using namespace frameFicheOeuTags;

// The free tags are found by subtraction: with work tags 1, 2 and 3 of which 1 and 2 are linked,
// EXCEPT leaves 3. EXCEPT compares whole rows, so it works on idtag alone and the name is joined
// back afterwards.
TfrmFicheOeuTags::TfrmFicheOeuTags(db::Connection& connection, QWidget* parent)
    : QWidget(parent),
      qLinked(connection,
              QStringLiteral("SELECT idtaglink, t.name AS tagname FROM taglinks tl JOIN tags t USING(idtag) "
                             "WHERE idoeu=:idoeu ORDER BY t.name")),
      qAvailable(connection,
                 QStringLiteral("WITH avtags AS ( SELECT t.idtag FROM tags t WHERE t.objecttype='W' EXCEPT "
                                "SELECT idtag FROM taglinks WHERE idoeu=:idoeu ) SELECT idtag, name FROM avtags "
                                "JOIN tags USING(idtag) ORDER BY name")),
      m_conn(connection)
{
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    // Builds one captioned list and puts it in the row layout. The grid is bound to a query that
    // is not open yet; its rows come with Open.
    auto list = [&](const i18n::ResourceString& caption, db::Query& q, const QString& field) {
        auto* box = new QVBoxLayout;
        auto* label = new QLabel(this);
        FollowText(label, "text", caption);
        box->addWidget(label);
        auto* g = new grid::DataGrid(this);
        g->setReadOnly(true);
        g->setDataSet(&q);
        grid::GridColumn c;
        c.field = field;
        c.caption = caption;
        c.width = 200;
        g->setColumns({c});
        box->addWidget(g, 1);
        h->addLayout(box, 1);
        return g;
    };
    // The order of the calls sets the order on screen: linked list, buttons, free list. The arrows
    // in the button texts rely on it, as "<" must point to the linked tags.
    gLinked = list(Cap_Linked, qLinked, QStringLiteral("tagname"));
    auto* buttons = new QVBoxLayout;
    bAdd = new QPushButton(QStringLiteral("< ") + Cap_Add.text(), this);
    bRemove = new QPushButton(Cap_Remove.text() + QStringLiteral(" >"), this);
    // The captions follow the interface language.
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] {
        // The arrow is joined to the caption once, into a plain string, so the text has to be
        // built again for each new language.
        bAdd->setText(QStringLiteral("< ") + Cap_Add.text());
        bRemove->setText(Cap_Remove.text() + QStringLiteral(" >"));
        gLinked->setColumnCaption(QStringLiteral("tagname"), Cap_Linked);
        gAvailable->setColumnCaption(QStringLiteral("name"), Cap_Available);
    });
    buttons->addStretch();
    buttons->addWidget(bAdd);
    buttons->addWidget(bRemove);
    buttons->addStretch();
    h->addLayout(buttons);
    gAvailable = list(Cap_Available, qAvailable, QStringLiteral("name"));
    connect(bAdd, &QPushButton::clicked, this, [this] { add(); });
    connect(bRemove, &QPushButton::clicked, this, [this] { remove(); });
}

void TfrmFicheOeuTags::Open(int AIdOeu)
{
    idoeu = AIdOeu;
    try {
        for (db::Query* q : {&qLinked, &qAvailable}) {
            // Both queries take the same id. If the first one fails to open, the loop ends and the
            // second is not touched.
            q->setParam(u"idoeu", idoeu);
            q->open();
        }
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

PendingEdit TfrmFicheOeuTags::pendingEdit()
{
    return {frameFicheOeuTags::Msg_SaveTagsChanges, &qLinked, {QStringLiteral("idtaglink")}};
}

void TfrmFicheOeuTags::add()
{
    // There is no current row when every work tag is already linked, or before Open.
    if (!qAvailable.isActive() || qAvailable.recNo() < 0)
        return;
    try {
        AddTagLink(m_conn, qAvailable.value(u"idtag").toInt(), idoeu);
    } catch (const std::exception& e) {
        ShowFailure(e);
        return;
    }
    Open(idoeu);
}

void TfrmFicheOeuTags::remove()
{
    if (!qLinked.isActive() || qLinked.recNo() < 0)
        return;
    try {
        // The key passed is that of the link, not of the tag, which is why qLinked selects
        // idtaglink.
        RemoveTagLink(m_conn, qLinked.value(u"idtaglink").toInt());
    } catch (const std::exception& e) {
        ShowFailure(e);
        return;
    }
    Open(idoeu);
}

} // namespace vesk
