/*
 * Shows the chain of rights holders of one work, as seen for a chosen third party, in a tree that
 * stays expanded. initializeFrame supplies the connection and the two data sets, initializeWork
 * then sets the work and third party, and Fill queries and draws. Fill also runs when the user
 * picks another third party or presses refresh, while changes made by code are silent and need
 * their own call to Fill.
 */
#include "frameArboOeuvre.h"

#include "CopyrightPreview.h"
#include "ShareChainResolution.h"
#include "SheetWidgets.h"

#include "shell/FormHost.h"

#include "platform/grid/LookupCombo.h"
#include "platform/i18n/ResourceString.h"
#include "platform/ui/ImageList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk {

namespace frameArboOeuvre {
VESK_RESOURCESTRING(frameArboOeuvre, Cap_ThirdParty, "Tiers");
VESK_RESOURCESTRING(frameArboOeuvre, Hint_CopyrightPreview, "Copyright preview");
} // namespace frameArboOeuvre
using namespace frameArboOeuvre;

namespace {
// One fill at a time, whichever tree asks.
bool filling = false;
} // namespace

TfrmArboOeuvre::TfrmArboOeuvre(QWidget* parent) : QWidget(parent)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(Cap_ThirdParty, this));
    ckThirdParty = new grid::LookupCombo(this);
    top->addWidget(ckThirdParty, 1);
    v->addLayout(top);
    tlArbo2 = new QTreeWidget(this);
    tlArbo2->setColumnCount(3);
    tlArbo2->setHeaderHidden(true);
    tlArbo2->setRootIsDecorated(false);
    tlArbo2->setItemsExpandable(false);
    tlArbo2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // collapsing is refused: the tree stays fully expanded
    connect(tlArbo2, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) { item->setExpanded(true); });
    v->addWidget(tlArbo2, 1);
    navigator = new RecordNavigator(this);
    navigator->setButtons({RecordNavigator::Refresh});
    m_preview = navigator->addCustomButton(Hint_CopyrightPreview, ui::ImageList::View);
    navigator->setCountVisible(false);
    navigator->onButton = [this](int button, bool& done) {
        // Set for every button, so the navigator's default action never runs; this navigator is
        // given no data set, and refresh means Fill here.
        done = true;
        if (button == RecordNavigator::Refresh) {
            Fill();
        } else if (button == m_preview && qArbo2) {
            auto* preview = new TFCopyrightPreview(qArbo2->connection(), idoeu, thirdParty());
            FormHost::current().addForm(preview);
        }
    };
    v->addWidget(navigator);
    connect(ckThirdParty, &grid::LookupCombo::keyValueChanged, this, [this] { Fill(); });
}

TfrmArboOeuvre::~TfrmArboOeuvre() = default;

void TfrmArboOeuvre::initializeFrame(db::Connection& pgc, db::DataSet* AqAd, db::DataSet* AqCountryGroups)
{
    m_ad = AqAd;
    m_thirdParties = AqCountryGroups;
    // Signals are held while the source changes, as a key change would otherwise start Fill before
    // the new query is in place.
    ckThirdParty->blockSignals(true);
    ckThirdParty->setSource(AqCountryGroups, QStringLiteral("idthirdparty"), {QStringLiteral("nom")});
    ckThirdParty->blockSignals(false);
    qArbo2 = std::make_unique<db::Query>(pgc, TreeSql());
}

// Does not redraw: the tree keeps its former content until Fill runs.
void TfrmArboOeuvre::initializeWork(int Aidoeu, int Aidthirdparty)
{
    idoeu = Aidoeu;
    ckThirdParty->blockSignals(true);
    ckThirdParty->setKeyValue(Aidthirdparty);
    ckThirdParty->blockSignals(false);
}

void TfrmArboOeuvre::selectThirdParty(int idthirdparty)
{
    ckThirdParty->blockSignals(true);
    ckThirdParty->setKeyValue(idthirdparty);
    ckThirdParty->blockSignals(false);
}

// Gives -1 when nothing is selected, a value Fill takes as a reason not to query.
int TfrmArboOeuvre::thirdParty() const
{
    const QVariant k = ckThirdParty->keyValue();
    return k.isNull() ? -1 : k.toInt();
}

void TfrmArboOeuvre::Fill()
{
    if (filling)
        return;
    // Returns before clearing, so a call made too early, or with no third party selected, leaves
    // the present tree as it is.
    if (!qArbo2 || !m_ad || !m_ad->isActive() || !m_thirdParties || !m_thirdParties->isActive() || thirdParty() < 0)
        return;
    filling = true;
    // The destructor resets the flag on every way out, including the return after a failed query
    // and an exception; otherwise no tree could fill again.
    struct Done {
        ~Done() { filling = false; }
    } done;
    tlArbo2->clear();
    try {
        qArbo2->close();
        // The statement takes an array of works, so the single work is wrapped as an array
        // literal.
        qArbo2->setParam(u"idoeu", WorkArrayLiteral(idoeu));
        qArbo2->setParam(u"exporttype", QStringLiteral("CWR"));
        qArbo2->setParam(u"idthirdparty", thirdParty());
        qArbo2->open();
    } catch (const std::exception& e) {
        ShowFailure(e); // the tree stays empty
        return;
    }
    QList<int> tops;
    // The nodes come as one flat list: tops holds the indexes of the roots, and each node's
    // children are indexes into the same list.
    const QList<ChainTreeNode> nodes = BuildChainTree(*qArbo2, &tops);
    const int nom = m_ad->fieldIndex(u"nom"), key = m_ad->fieldIndex(u"idad");
    // Looks the holder up row by row. When the holder or one of the two fields is missing, the
    // number itself is shown, so holder 42 without a row appears as "42".
    auto holderName = [&](int idad) {
        for (int r = 0; nom >= 0 && key >= 0 && r < m_ad->rowCount(); ++r)
            if (m_ad->valueAt(r, key).toInt() == idad)
                return m_ad->valueAt(r, nom).toString();
        return QString::number(idad);
    };
    // A std::function because the lambda calls itself for the children. Giving the parent to the
    // item's constructor attaches it at once, and the tree then owns it.
    std::function<void(int, QTreeWidgetItem*)> add = [&](int n, QTreeWidgetItem* parentItem) {
        const ChainTreeNode& node = nodes.at(n);
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(tlArbo2);
        item->setText(0, holderName(node.idad));
        item->setText(1, node.role);
        item->setTextAlignment(1, Qt::AlignCenter);
        item->setText(2, node.territories);
        item->setData(0, Qt::UserRole, node.idad);
        QFont f = item->font(0);
        // Control is tested before the role: an uncontrolled SE is grey italic and not bold, a
        // controlled SE is bold, and other controlled holders keep the plain font.
        if (!node.controlled) {
            f.setItalic(true);
            for (int c = 0; c < 3; ++c) {
                item->setForeground(c, QColor(Qt::gray));
                item->setFont(c, f);
            }
        } else if (node.role == u"SE") {
            f.setBold(true);
            for (int c = 0; c < 3; ++c)
                item->setFont(c, f);
        }
        for (int child : node.children)
            add(child, item);
    };
    for (int t : tops)
        add(t, nullptr);
    // Expanded before sizing, so that the nested rows and their indentation count in the column
    // widths.
    tlArbo2->expandAll();
    tlArbo2->header()->resizeSections(QHeaderView::ResizeToContents);
}

} // namespace vesk
