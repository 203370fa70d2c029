#include "ShareChainResolution.h"

#include <QHash>

namespace vesk {

QString PreviewSql()
{
    // The codes come as one text of type:code pairs parted by "|", in idcodead order, or as an
    // empty text. The left joins keep links without a society. The parameters are positional, so
    // the array goes first.
    return QStringLiteral(
        "SELECT fc.*, COALESCE(s1.name, '') AS aff_perf, COALESCE(s2.name, '') AS aff_mech,"
        " COALESCE((SELECT string_agg(ca.codetype || ':' || shortcode(ca.code), '|' ORDER BY ca.idcodead)"
        " FROM codesad ca WHERE ca.idad = fc.r_idad AND ca.codetype IS DISTINCT FROM 'internal'"
        " AND COALESCE(shortcode(ca.code), '') <> ''), '') AS codes"
        " FROM findcontracts2($1, $2, 'CWR') fc"
        " LEFT JOIN sprd s1 ON s1.idsprd = fc.r_idsprdde LEFT JOIN sprd s2 ON s2.idsprd = fc.r_idsprddr"
        " ORDER BY r_lettrage, r_level");
}

// Work 42 gives "{42}", an array of one element.
QString WorkArrayLiteral(int idoeu)
{
    return u'{' + QString::number(idoeu) + u'}';
}

QString TerritoryHintSql()
{
    return QStringLiteral(
        "WITH x AS (SELECT UNNEST(:aggname::INT[]) tisn) SELECT STRING_AGG(COALESCE(&nom,tisn::TEXT),', ' "
        "ORDER BY &nom) AS terr FROM x LEFT JOIN territoires t USING(tisn)");
}

QString TreeSql()
{
    // The recursion starts at the highest r_level of each letter and goes down one level at a
    // time, adding a role number and a holder to the path. A top link with role number 2 and
    // holder 10 has chn {} and chn2 {2,10}; below it, role 1 and holder 7 give chn {2,10} and chn2
    // {2,10,1,7}. Role numbers are counted afresh in each run, so paths of two results can't be
    // compared.
    return QStringLiteral(
        "WITH RECURSIVE pre1 AS ( select * from findcontracts2(:idoeu,:idthirdparty,:exporttype) ) "
        ", pre2 AS ( SELECT MAX(r_level) OVER (PARTITION BY r_lettrage) AS maxlevel,p.* FROM pre1 p ) "
        ",preroles AS ( SELECT role,(row_number() OVER (ORDER BY role))::INT AS roleid FROM roles ) "
        ", pre3 AS ( SELECT CAST(NULL AS BIGINT) AS parent,CAST(ARRAY[] AS INT[]) AS chn,"
        "CAST(ARRAY[pr.roleid,p.r_idad] AS INT[]) AS chn2,0::INT AS iter,p.* FROM pre2 p "
        "LEFT JOIN preroles pr ON pr.role=p.r_role WHERE r_level=maxlevel UNION ALL "
        "SELECT p3.r_idad,p3.chn2,p3.chn2||pr.roleid||p2.r_idad,p3.iter+1,p2.* FROM pre3 p3 "
        "JOIN pre2 p2 ON p2.r_lettrage IS NOT DISTINCT FROM p3.r_lettrage AND p2.r_role=p2.r_role AND "
        "p2.r_level=p3.r_level-1 "
        "LEFT JOIN preroles pr ON pr.role=p2.r_role ) "
        "SELECT DISTINCT r_idad, CAST(p1.r_role AS VARCHAR(3)) AS role, chn, chn2, r_ctrl, "
        "r_aggtisnname::VARCHAR(100) FROM pre3 p1 ORDER BY r_ctrl DESC");
}

QList<ChainTreeNode> BuildChainTree(const db::DataSet& rows, QList<int>* tops)
{
    QList<ChainTreeNode> nodes;
    const int fIdad = rows.fieldIndex(u"r_idad"), fRole = rows.fieldIndex(u"role"), fChn = rows.fieldIndex(u"chn"),
              fChn2 = rows.fieldIndex(u"chn2"), fCtrl = rows.fieldIndex(u"r_ctrl"),
              fTerr = rows.fieldIndex(u"r_aggtisnname");
    QHash<QString, int> byPath;
    for (int r = 0; r < rows.rowCount(); ++r) {
        ChainTreeNode n;
        n.idad = rows.valueAt(r, fIdad).toInt();
        n.role = rows.valueAt(r, fRole).toString();
        n.parentPath = rows.valueAt(r, fChn).toString();
        n.path = rows.valueAt(r, fChn2).toString();
        n.controlled = rows.valueAt(r, fCtrl).toBool();
        n.territories = rows.valueAt(r, fTerr).toString();
        // one node per path (the tree's key), as the first row gives it
        if (byPath.contains(n.path))
            continue;
        // The size before the append is the index the node is about to take.
        byPath.insert(n.path, int(nodes.size()));
        nodes.append(n);
    }
    if (tops)
        tops->clear();
    // Linking needs a second pass: rows are sorted by r_ctrl, not by depth, so a child may come
    // before its parent.
    for (int i = 0; i < nodes.size(); ++i) {
        const auto parent = byPath.constFind(nodes[i].parentPath);
        // A node whose parent path is unknown, or is its own path, becomes a top node instead of
        // being lost or made its own child.
        if (parent != byPath.constEnd() && *parent != i)
            nodes[*parent].children << i;
        else if (tops)
            *tops << i;
    }
    return nodes;
}

// Created at the first call; senders and listeners thus share one object.
CopyrightPreviewBus& CopyrightPreviewBus::instance()
{
    static CopyrightPreviewBus bus;
    return bus;
}

} // namespace vesk
