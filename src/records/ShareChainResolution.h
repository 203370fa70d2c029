#pragma once
// A work's share chain as one recipient sees it, as the server function
// findcontracts2 resolves it: the statements of the preview and of the
// tree, the tree's nodes, and the message by which the share-chain grid
// asks every open work sheet for a preview.

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

namespace vesk {

// The preview's rows (parameters $1 the work's array literal, $2 the third
// party), by chain letter and level: findcontracts2's columns with the
// holder's two societies and codes beside them, as the catalogue export
// reads them.
QString PreviewSql();
QString WorkArrayLiteral(int idoeu);
// The full names of a row's territories (parameter aggname, the row's
// r_aggtisn; the macro nom the language's name column): a code without a
// territory shows as its number.
QString TerritoryHintSql();
// The tree's rows (parameters idoeu, idthirdparty, exporttype): each link
// with its path chn2 and its parent's path chn. The links of a chain
// without letter are linked like those of a lettered one.
QString TreeSql();

// One node of the tree: the path of a link from the top of its chain.
struct ChainTreeNode {
    QString path;       // chn2
    QString parentPath; // chn; "{}" at the top
    int idad = 0;
    QString role;
    bool controlled = false;
    QString territories;
    QList<int> children; // indexes in the node list, in reading order
};
// The nodes of the tree's rows, children linked to their parents; the
// indexes of the top nodes.
QList<ChainTreeNode> BuildChainTree(const db::DataSet& rows, QList<int>* tops);

// The preview request of the share-chain grid (work, third party): every
// work sheet listens while it is open and opens a preview.
class CopyrightPreviewBus : public QObject {
    Q_OBJECT
public:
    static CopyrightPreviewBus& instance();
    void publish(int idoeu, int idthirdparty) { Q_EMIT previewRequested(idoeu, idthirdparty); }
Q_SIGNALS:
    void previewRequested(int idoeu, int idthirdparty);
};

} // namespace vesk
