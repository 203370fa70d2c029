/*
 * Builds a delimited table through the Exp member: AddFileHeaders declares the columns from
 * kColumns, and AddWork then starts rows and sets their cells by token. The work's own row carries
 * no holder data; AddHolderLine adds one row per creator or publisher below it. DefineFilename
 * gives Exp its path, so it has to run before SaveFile, and the headers have to be declared before
 * the first work.
 */
#include "catalogexport_boem.h"

#include "catalogexport_textfiles.h"
#include "shell/Ravav32.h"

namespace vesk {

namespace {
struct Column {
    QChar type;
    const char* token;
    const char* header;
};
// AddFileHeaders registers the columns in this order. The tokens are the keys that AddWork and
// AddHolderLine pass to SetValue, so renaming one means changing both places.
constexpr Column kColumns[] = {
    {u'S', "title", "titre_oeuvre"},
    {u'I', "idad", "id_ayant_droit"},
    {u'S', "nomad", "nom_ayant_droit"},
    {u'S', "role", "role_ayant_droit"},
    {u'I', "idrepad", "id_representant_ayant_droit"},
    {u'S', "ipirepad", "ipi_representant_ayant_droit"},
    {u'I', "coll", "collecte_ayant_droit"},
    {u'F', "part", "part_ayant_droit"},
    {u'S', "ipi", "code_ipi_ayant_droit"},
    {u'I', "anneecopyright", "date_copyright"},
    {u'I', "anneeenreg", "date_enreg"},
    {u'S', "isrc", "code_isrc"},
    {u'S', "iswc", "code_iswc"},
    {u'S', "cocv", "code_sacem"},
    {u'S', "langue", "langue"},
    {u'S', "genre", "genre"},
    {u'S', "thematique", "thematique"},
    {u'S', "paroles", "parole"},
    {u'S', "copyright", "copyright"},
};

// The third "|"-separated field of the co-publishing flags says "Y" for the
// holder that manages the co-publishing.
bool managesCopublishing(const TShareHolder& h)
{
    return GetField(h.ext_copubmanager, 3, u'|') == u"Y";
}
} // namespace

BoemExporter::BoemExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName)
    : AbstractExporter(std::move(AReportCallBack), AThirdPartyName)
{
    ExportFormat = QStringLiteral("BOEM");
    Exp.FDelimiter = u';';
    Exp.FWantExcel = false;
}

QString BoemExporter::ExportType() const
{
    return QStringLiteral("BOEM");
}

bool BoemExporter::DefineFilename(const QString& AFilename)
{
    AbstractExporter::DefineFilename(AFilename);
    // The test runs on a lower-cased copy, so LIST.CSV keeps its name while LIST becomes LIST.csv.
    if (!FFilename.toLower().contains(u".csv"))
        FFilename += QStringLiteral(".csv");
    Exp.FFileName = FFilename;
    return ConfirmOverwrite(FFilename);
}

void BoemExporter::AddFileHeaders()
{
    for (const Column& c : kColumns)
        Exp.AddField(c.type, QLatin1String(c.token), QString::fromUtf8(c.header));
    Exp.WriteHeader();
}

void BoemExporter::AddWork(int PassNumber, TWork& AWork)
{
    AbstractExporter::AddWork(PassNumber, AWork);
    Exp.NewLine();
    Exp.SetValue(QStringLiteral("title"), AWork.title);
    if (AWork.datedepot > 0)
        Exp.SetValue(QStringLiteral("anneecopyright"), DateOfDays(AWork.datedepot).year());
    Exp.SetValue(QStringLiteral("iswc"), AWork.iswc);
    Exp.SetValue(QStringLiteral("cocv"), AWork.cocv);
    Exp.SetValue(QStringLiteral("langue"), AWork.languageboem);
    Exp.SetValue(QStringLiteral("paroles"), AWork.lyrics);
    if (AWork.shlist.Count() == 0)
        return;
    // Two passes over the same list put creators ahead of publishers whatever their stored order;
    // a holder of another roletype gets no row.
    for (const auto& h : AWork.shlist)
        if (h->roletype == u'A' || h->roletype == u'S')
            AddHolderLine(*h, AWork, false);
    for (const auto& h : AWork.shlist)
        if (h->roletype == u'E')
            AddHolderLine(*h, AWork, true);
}

void BoemExporter::AddHolderLine(const TShareHolder& h, const TWork& AWork, bool publisher)
{
    Exp.NewLine();
    Exp.SetValue(QStringLiteral("nomad"), h.fullname);
    Exp.SetValue(QStringLiteral("role"), h.role);
    if (publisher && !managesCopublishing(h)) {
        // The representative is the first holder of the same chain whose flag says it manages the
        // co-publishing; without one the cell is left unset.
        for (const auto& other : AWork.shlist) {
            if (other->chain == h.chain && managesCopublishing(*other)) {
                Exp.SetValue(QStringLiteral("ipirepad"), other->ipicode);
                break;
            }
        }
    }
    if (h.role != u"I")
        Exp.SetValue(QStringLiteral("coll"), h.iscontrolled ? 1 : 3);
    Exp.SetValue(QStringLiteral("part"), h.mechowned);
    Exp.SetValue(QStringLiteral("ipi"), h.ipicode);
}

void BoemExporter::SaveFile()
{
    Exp.SaveFile();
}

} // namespace vesk
