/*
 * Builds the SQL and the printed layout for the general contracts kept in extcg. The report takes
 * its rows from the caller's dataset and asks for fields by the names the list statement gives
 * them, so renaming a column there means changing the report too. Copying and (de)activating each
 * run one statement on the caller's connection and open no transaction here. The functions share
 * no state.
 */
#include "GeneralContractsRules.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"

namespace vesk {

using namespace report;

// The joins are all LEFT JOINs, so a contract without linked parties or society still gives a row.
// NULLIF makes an empty linked name count as missing. With wantsagreement TRUE and a NULL code,
// codemissing is TRUE; with no society it is FALSE. Sorting goes by the received nomced, not by
// lucednom, and idcg settles ties.
QString GeneralContractsListSql()
{
    return QStringLiteral(
        "SELECT e.idcg, e.code, e.datedebut, e.datedefin, e.isactive, e.cwr_agreementtype, "
        "COALESCE(NULLIF(a1.nom,''), e.nomced) AS lucednom, a1.codeipi::VARCHAR(11) AS lucedipi, "
        "COALESCE(NULLIF(a2.nom,''), e.nomcess) AS lucessnom, a2.codeipi::VARCHAR(11) AS lucessipi, "
        "sp.name AS nomsprd, e.nomced, e.nomcess, e.shareperf, e.sharemech, e.idcountrygroup, "
        "COALESCE(sp.wantsagreement,FALSE) AS wantsagreement, e.codeced, e.codecess, e.datedeb, e.datefin, "
        "(COALESCE(sp.wantsagreement,FALSE) AND COALESCE(e.code,'')='') AS codemissing, "
        "(COALESCE(a1.nom,'')='') AS cedunlinked, (COALESCE(a2.nom,'')='') AS cessunlinked "
        "FROM ExtCG e LEFT JOIN ad a1 ON a1.idad=e.idadcedant LEFT JOIN ad a2 ON a2.idad=e.idadcessionnaire "
        "LEFT JOIN sprd sp ON sp.idsprd=e.idsprd "
        "ORDER BY e.nomced, e.idcg");
}

int DuplicateGeneralContract(db::Connection& c, int idcg)
{
    // The #= operator overwrites named fields of the whole row, so a column added to extcg is
    // copied without touching this statement. The first hstore puts in a fresh key from the
    // table's sequence, the second sets the five received fields to NULL, and (cg).* spreads the
    // record back into columns in table order.
    db::Query copy(c, QStringLiteral("INSERT INTO extcg SELECT (cg).* FROM ( SELECT e #= hstore('idcg', "
                                     "nextval(pg_get_serial_sequence('extcg','idcg'))::TEXT) "
                                     "#= hstore(ARRAY['code','codeced','nomced','codecess','nomcess'], "
                                     "ARRAY[NULL,NULL,NULL,NULL,NULL]::TEXT[]) AS cg "
                                     "FROM extcg e WHERE idcg=:idcg ) sub RETURNING idcg"));
    copy.setParam(u"idcg", idcg);
    // Opened rather than executed, because RETURNING hands back the new key as a row; an unknown
    // idcg inserts nothing and leaves the result empty.
    copy.open();
    return copy.isEmpty() ? -1 : copy.value(0).toInt();
}

void MarkGeneralContractsActive(db::Connection& c, const QList<int>& ids, bool active)
{
    // The whole list goes into one statement; an empty array matches no row, and ids that are not
    // in the table are passed over.
    db::Query q(c, active ? QStringLiteral("UPDATE ExtCG SET isactive=TRUE WHERE idcg = ANY (:idcg::INT[])")
                          : QStringLiteral("UPDATE ExtCG SET isactive=FALSE WHERE idcg = ANY (:idcg::INT[])"));
    q.setParam(u"idcg", db::intArrayLiteral(ids));
    q.exec();
}

std::unique_ptr<Report> GeneralContractsReport(db::DataSet* contracts)
{
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("LISTE DES CONTRATS GENERAUX");
    const Style base = Style().font(QStringLiteral("Arial"), 9);
    const Style bold = base.bold();
    Section& s = r->addSection(QStringLiteral("Page1"));
    s.landscape = true;
    const double width = s.bodyWidth();
    s.title(10).addText(QStringLiteral("mTitre"), {0, 0, width, 8}, QStringLiteral("LISTE DES CONTRATS GENERAUX"),
                        bold.size(13).center());
    struct Col {
        const char* name;
        const char* caption;
        const char* field;
        double w;
    };
    const Col cols[] = {{"Code", "Code", "code", 30},
                        {"CodeCed", "Code cédant", "codeced", 30},
                        {"Ced", "Cédant", "nomced", 70},
                        {"CodeCess", "Code cessionnaire", "codecess", 32},
                        {"Cess", "Cessionnaire", "nomcess", 70},
                        {"DateDeb", "Date début", "datedeb", 22},
                        {"DateFin", "Date fin", "datefin", 22}};
    Band& ph = s.pageHeader(6);
    Band& pf = s.pageFooter(6);
    pf.addText(QStringLiteral("mImprime"), {0, 0, width / 2, 6}, QStringLiteral("Imprimé le [Date]"), base.italic());
    pf.addText(QStringLiteral("mPage"), {width / 2, 0, width / 2, 6}, QStringLiteral("Page [Page#] sur [TotalPages#]"),
               base.italic().right());
    DataList& l = s.addList(QStringLiteral("qExtCG"), contracts);
    l.printWhenEmpty = true;
    Band& row = l.row(5);
    // Every second line of a page on grey: the count starts again on each page.
    auto alternate = [](Context& c, Style& st) {
        // This runs for each cell of a line, seven times, so the counter moves on only when the
        // page or line differs from the stored pair. On a new page onpage drops to 0 and then
        // becomes 1: the first line stays plain, the second (2 % 2 == 0) turns grey.
        if (c.var(QStringLiteral("page")).toInt() != c.page() || c.var(QStringLiteral("line")).toInt() != c.line()) {
            if (c.var(QStringLiteral("page")).toInt() != c.page()) {
                c.setVar(QStringLiteral("page"), c.page());
                c.setVar(QStringLiteral("onpage"), 0);
            }
            c.setVar(QStringLiteral("line"), c.line());
            c.setVar(QStringLiteral("onpage"), c.var(QStringLiteral("onpage")).toInt() + 1);
        }
        if (c.var(QStringLiteral("onpage")).toInt() % 2 == 0)
            st.background = QColor(0xEA, 0xEA, 0xEA);
    };
    double x = 0;
    // Header and row cells share x and width, which keeps captions above their values: x runs 0,
    // 30, 60, 130 and so on, ending at 276.
    for (const Col& c : cols) {
        ph.addText(QStringLiteral("mHdr") + QLatin1String(c.name), {x, 0, c.w, 6}, QString::fromUtf8(c.caption), bold);
        row.addField(QStringLiteral("m") + QLatin1String(c.name), {x, 0, c.w, 5}, QLatin1String(c.field), base)
            .onFormat = alternate;
        x += c.w;
    }
    ph.addLine({0, 6, width, 0}, 0.2);
    return r;
}

const QList<QPair<QString, QString>>& CwrAgreementTypes()
{
    static const QList<QPair<QString, QString>> types{{"PG", "Subpublishing General"},
                                                      {"PS", "Subpublishing Specific"},
                                                      {"OG", "Original General"},
                                                      {"OS", "Original Specific"}};
    return types;
}

} // namespace vesk
