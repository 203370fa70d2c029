/*
 * Folds royalty lines one by one into three growing tables: amounts per beneficiary, amounts per
 * work, and a test that a beneficiary's quantity does not change within a work. Check() and
 * CheckGroup() pass each line through the same three merges; the first keeps arrival order, the
 * second sorts two of the tables at the end. The merges hold no state but the rows they are given,
 * so the order of the lines decides which row a line joins. The SQL builders supply that order and
 * the sign of the quantities.
 */
#include "VerifSupportRules.h"

#include "platform/core/Failure.h"

#include <algorithm>

namespace vesk::phono {

// The quantity compared is the row's running sum, so a row stops matching once it has grown. Four
// lines of 100 with the same work, payer and share give two rows of 200: the second line joins the
// first row, the third finds 200 and opens a new row, the fourth joins that one.
void MergeBeneficiary(std::vector<PerBeneficiary>& rows, const Line& line)
{
    auto it = std::find_if(rows.begin(), rows.end(), [&](const PerBeneficiary& r) {
        return r.idoeu == line.idoeu && r.adapayer == line.adapayer && r.qp == line.qp && r.qte == line.qte;
    });
    const QString title = line.titrelong.left(SummaryTitleWidth);
    if (it != rows.end()) {
        it->montant += line.montant;
        it->qte += line.qte;
        it->cocv = line.cocv;
        it->titrelong = title;
        it->adapayer = line.adapayer;
        it->qp = line.qp;
        // The origin is not part of the key: lines of different origins can share a row, which
        // then shows the origin of the last one.
        it->iflocal = line.iflocal;
        return;
    }
    PerBeneficiary r;
    // Taken before the push, so the first row gets 1.
    r.inc = int(rows.size()) + 1;
    r.idoeu = line.idoeu;
    r.cocv = line.cocv;
    r.titrelong = title;
    r.adapayer = line.adapayer;
    r.qp = line.qp;
    r.montant = line.montant;
    r.qte = line.qte;
    r.iflocal = line.iflocal;
    rows.push_back(r);
}

// One row per work; code, title and payer stay those of its first line, while later lines add to
// the quantity and the amount.
void MergeWork(std::vector<PerWork>& rows, const Line& line)
{
    auto it = std::find_if(rows.begin(), rows.end(), [&](const PerWork& r) { return r.idoeu == line.idoeu; });
    if (it != rows.end()) {
        qint64 sum = 0;
        // Tested before either total is touched, so the row is unchanged when the Failure leaves.
        if (__builtin_add_overflow(it->qte, line.qte, &sum))
            throw Failure(QStringLiteral("La somme des quantités de l'oeuvre ") + line.cocv
                          + QStringLiteral(" dépasse la capacité d'un entier."));
        it->montant += line.montant;
        it->qte = sum;
        return;
    }
    PerWork r;
    r.inc = int(rows.size()) + 1;
    r.idoeu = line.idoeu;
    r.cocv = line.cocv;
    r.titrelong = line.titrelong.left(SummaryTitleWidth);
    r.adapayer = line.adapayer;
    r.qte = line.qte;
    r.montant = line.montant;
    rows.push_back(r);
}

QString MergeQuantity(std::vector<QuantityCheck>& rows, const Line& line)
{
    auto it = std::find_if(rows.begin(), rows.end(),
                           [&](const QuantityCheck& r) { return r.idoeu == line.idoeu && r.codead == line.adapayer; });
    if (it != rows.end()) {
        // The reference stays the first line's quantity and nothing resets the tag: 100, 80, 100
        // gives one error line and a row that remains "BAD". A line counted negatively differs
        // too, as -100 is not 100.
        if (it->qte != line.qte) {
            it->tag = QStringLiteral("BAD");
            return QStringLiteral("Erreur:") + line.cocv + QLatin1Char('\n');
        }
        return {};
    }
    rows.push_back({line.idoeu, line.adapayer, line.cocv, line.qte, QStringLiteral("GOOD")});
    return {};
}

Result Check(const std::vector<Line>& lines)
{
    Result r;
    for (const Line& l : lines) {
        MergeBeneficiary(r.perBeneficiary, l);
        MergeWork(r.perWork, l);
        r.errors += MergeQuantity(r.quantities, l);
    }
    return r;
}

Result CheckGroup(const std::vector<Line>& lines)
{
    Result r;
    for (const Line& l : lines) {
        MergeBeneficiary(r.perBeneficiary, l);
        MergeWork(r.perWork, l);
        // The returned text serves as a yes or no here; the group's message names the work by id
        // instead of code.
        if (!MergeQuantity(r.quantities, l).isEmpty())
            r.errors += QStringLiteral("Erreur:") + QString::number(l.idoeu) + QLatin1Char('\n');
    }
    std::stable_sort(r.perWork.begin(), r.perWork.end(),
                     [](const PerWork& a, const PerWork& b) { return a.idoeu < b.idoeu; });
    // Rows keep the inc they got while merging, so after the sort the numbers need not run in
    // sequence. Rows equal on all four keys stay in merge order.
    std::stable_sort(r.perBeneficiary.begin(), r.perBeneficiary.end(),
                     [](const PerBeneficiary& a, const PerBeneficiary& b) {
                         if (a.idoeu != b.idoeu)
                             return a.idoeu < b.idoeu;
                         if (a.adapayer != b.adapayer)
                             return a.adapayer < b.adapayer;
                         if (a.qp != b.qp)
                             return a.qp < b.qp;
                         return a.qte < b.qte;
                     });
    return r;
}

// EXISTS rather than a join on doeu, so a work linked twice to a disc does not double its lines.
QString GroupDetailSql()
{
    // Each line once per disc of the group that carries it.
    return QStringLiteral(
        "SELECT o.titrelong, r.idoeu, COALESCE(d.refprefixe, '') || COALESCE(d.refsuffixe, '') AS refsacem, "
        "  r.sacem_adapayer AS adapayer, r.sharecollected AS qp, "
        "  (CASE WHEN r.sacem_typerepart = 2 THEN -r.qty::bigint ELSE r.qty::bigint END) AS qte, "
        "  r.amountpaid AS montant, "
        "  (CASE WHEN r.sacem_adorigine = '000000000' THEN '*Local*' ELSE r.sacem_nomadorigine END)::text AS iflocal, "
        "  r.sacem_repartorigine AS repartorigine, r.sacem_typerepart AS typerepart, o.cocv, "
        "  r.sacem_numrepart AS numrepart "
        "FROM groupesdisqueslink g JOIN disques d ON d.id_disque = g.id_disque "
        "JOIN rights r ON r.sacem_refprefixe = d.refprefixe AND r.sacem_refsuffixe = d.refsuffixe "
        "JOIN oeu o ON o.idoeu = r.idoeu "
        "WHERE g.id_groupesdisques = :idgd AND r.sacem_numrepart BETWEEN :repartde AND :reparta "
        "  AND EXISTS (SELECT 1 FROM doeu l WHERE l.id_disque = d.id_disque AND l.idoeu = r.idoeu) "
        "ORDER BY o.cocv, r.sacem_adapayer, r.sacem_repartorigine, r.sharecollected, r.qty, r.idright");
}

// DISTINCT folds identical chains into one; the LEFT JOIN keeps a chain whose holder is not found,
// with a null name.
QString GroupChainsSql()
{
    return QStringLiteral(
        "SELECT DISTINCT o.titrelong, a.nom, c.role, c.qpdepsacem, c.qpdrmsacem, c.qpphonosacem "
        "FROM copyrightad c JOIN oeu o ON o.idoeu = c.idoeu LEFT JOIN ad a ON a.idad = c.idad "
        "WHERE c.idoeu IN (SELECT l.idoeu FROM doeu l JOIN groupesdisqueslink g ON g.id_disque = l.id_disque "
        "  WHERE g.id_groupesdisques = :idgd) "
        "ORDER BY o.titrelong, a.nom");
}

// A null issecret counts as not confidential; without the coalesce, NOT NULL would be null and the
// note would drop out.
QString GroupFollowUpSql(bool withConfidential)
{
    return QStringLiteral("SELECT datesuivi, type, titre, notes, issecret FROM groupesdisquessuivi "
                          "WHERE id_groupesdisques=:id_groupesdisques ")
           + (withConfidential ? QString() : QStringLiteral("AND NOT coalesce(issecret,false) "))
           + QStringLiteral("ORDER BY datesuivi DESC ");
}

// Sorts on the unsigned r.qty, so a type 2 line lands beside the lines it offsets; idright settles
// ties and keeps the merges repeatable.
QString DetailSql()
{
    // One row per royalty line of a work linked to the disc under the
    // disc's reference (a missing suffix never matches).
    return QStringLiteral(
        "SELECT o.titrelong, r.idoeu, COALESCE(o.cocv, '')::varchar(12) AS cocv, "
        "  COALESCE(d.refprefixe, '') || COALESCE(d.refsuffixe, '') AS reference, "
        "  r.sacem_adapayer AS adapayer, r.sharecollected AS qp, "
        "  (CASE WHEN r.sacem_typerepart = 2 THEN -r.qty::bigint ELSE r.qty::bigint END) AS qte, "
        "  r.amountpaid AS montant, "
        "  (CASE WHEN r.sacem_adorigine = '000000000' THEN '*Local*' ELSE r.sacem_nomadorigine END)::text AS iflocal, "
        "  r.sacem_repartorigine AS repartorigine, r.sacem_typerepart AS typerepart, r.sacem_numrepart AS numrepart "
        "FROM disques d "
        "JOIN rights r ON r.sacem_refprefixe = d.refprefixe AND r.sacem_refsuffixe = d.refsuffixe "
        "JOIN oeu o ON o.idoeu = r.idoeu "
        "WHERE d.id_disque = :iddisque AND r.sacem_numrepart BETWEEN :de AND :a "
        "  AND EXISTS (SELECT 1 FROM doeu l WHERE l.id_disque = d.id_disque AND l.idoeu = r.idoeu) "
        "ORDER BY r.idoeu, r.sacem_adapayer, r.sacem_repartorigine, r.sharecollected, r.qty, r.idright");
}

// Same rule as the CASE on sacem_adorigine in the SQL above; change them together.
QString OriginText(const QString& adorigine, const QString& nomadorigine)
{
    return adorigine == QLatin1String("000000000") ? QStringLiteral("*Local*") : nomadorigine;
}

} // namespace vesk::phono
