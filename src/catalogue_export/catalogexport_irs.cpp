/*
 * Builds a JSON file of ISWC requests line by line in memory. AddFileHeaders opens the document
 * and its list of submissions, AddWork adds one object for each work that qualifies, and
 * AddFileFooters closes the list, so they must run in that order. Works that already have an ISWC,
 * or whose parties are incomplete, are reported and left out. NbOeuvres counts the accepted works:
 * it numbers the submissions, places the commas and tells SaveFile whether there is anything to
 * write.
 */
#include "catalogexport_irs.h"

#include "shell/Prompter.h"
#include "shell/Ravav32.h"

namespace vesk {

VESK_RESOURCESTRING(catalogexport_irs, Rep_NoParties, "Aucun/mauvais acteur(s) dans l'oeuvre");
VESK_RESOURCESTRING(catalogexport_irs, Rep_MissingIPI, "IPI manquant pour un acteur");
VESK_RESOURCESTRING(catalogexport_irs, Rep_HasISWC, "L'œuvre a déjà un code ISWC");
VESK_RESOURCESTRING(catalogexport_irs, Msg_NoWork, "Aucune œuvre à exporter");
VESK_RESOURCESTRING(catalogexport_irs, Err_NotANumber,
                    "Le code %s n'est pas un nombre : le fichier IRS n'est pas écrit");

namespace {
const QString kModule = QStringLiteral("IRS");

QString str(const QString& text)
{
    return u'"' + JsonEscape(text) + u'"';
}

QString agencyCode(const IrsSettings& s)
{
    return PadLeftChar(s.Receiver_3LetterCode, u'0', 3);
}

QString numberOrThrow(const QString& code)
{
    const QString n = IrsNumber(code);
    if (n.isNull()) {
        QString message = Err_NotANumber.text();
        message.replace(QStringLiteral("%s"), code);
        throw CatalogueExportError(message);
    }
    return n;
}
} // namespace

QString IrsNumber(const QString& code)
{
    const QString t = code.trimmed();
    // Empty text and text with any other character both give a null string, which callers test
    // with isNull.
    if (t.isEmpty())
        return {};
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return {};
    // JSON numbers may not begin with a zero, so leading zeros go, but the last digit stays:
    // "00123" gives "123" and "000" gives "0".
    qsizetype i = 0;
    while (i < t.size() - 1 && t[i] == u'0')
        ++i;
    return t.mid(i);
}

IRSExporter::IRSExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName, const IrsSettings& settings)
    : AbstractExporter(std::move(AReportCallBack), AThirdPartyName), ExportDT(QDateTime::currentDateTime()),
      m_s(settings)
{
    ExportFormat = QStringLiteral("IRS");
    RegisterReportClass(401, Rep_NoParties.text());
    RegisterReportClass(402, Rep_MissingIPI.text());
    RegisterReportClass(403, Rep_HasISWC.text());
}

QString IRSExporter::ExportType() const
{
    return QStringLiteral("IRS");
}

bool IRSExporter::DefineFilename(const QString& AFilename)
{
    AbstractExporter::DefineFilename(AFilename);
    // The folder alone is taken from AFilename; the name is built here. Hyphens separate the time
    // because Windows file names cannot hold colons. ExportDT is set at construction, so this name
    // and the header give the same moment, here in local time.
    filename = WithTrailingSeparator(FolderOfPath(AFilename)) + QStringLiteral("ISWCP_")
               + ExportDT.toString(QStringLiteral("yyyy-MM-dd'T'HH-mm-ss")) + u'_' + m_s.Receiver_3LetterCode + u'_'
               + m_s.Submitter_3LetterCode + QStringLiteral("_315_Resolutions.json");
    return ConfirmOverwrite(filename);
}

void IRSExporter::AddFileHeaders()
{
    const QString agency = agencyCode(m_s);
    // Both codes are converted before the first line is added, so a code that is no number throws
    // while the text is still untouched. The agency appears twice in the header: "058" as text, 58
    // as a number.
    const QString sourcedb = numberOrThrow(agency);
    const QString companyIpi = numberOrThrow(m_s.registeringcompany_IPI);
    // The time is written in UTC, as its "Z" says.
    const QString created = ExportDT.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'.000Z'"));
    NbOeuvres = 0;
    sl.Add(QStringLiteral("{"));
    sl.Add(QStringLiteral("    \"$schema\": \"./iswc_publisher_schema.json\","));
    sl.Add(QStringLiteral("    \"fileHeader\": {"));
    sl.Add(QStringLiteral("        \"submittingAgency\": ") + str(agency) + u',');
    sl.Add(QStringLiteral("        \"submittingSourcedb\": ") + sourcedb + u',');
    sl.Add(QStringLiteral("        \"submittingPublisher\": {"));
    sl.Add(QStringLiteral("            \"name\": ") + str(m_s.registeringcompany_SenderID) + u',');
    sl.Add(QStringLiteral("            \"nameNumber\": ") + companyIpi + u',');
    sl.Add(QStringLiteral("            \"email\": ") + str(m_s.registeringcompany_Email));
    sl.Add(QStringLiteral("        },"));
    sl.Add(QStringLiteral("        \"fileCreationDateTime\": ") + str(created) + u',');
    sl.Add(QStringLiteral("        \"receivingAgency\": \"315\""));
    sl.Add(QStringLiteral("    },"));
    sl.Add(QStringLiteral("    \"findSubmissions\": ["));
}

void IRSExporter::AddWork(int PassNumber, TWork& AWork)
{
    // The base class is told of each work, including those left out below.
    AbstractExporter::AddWork(PassNumber, AWork);
    if (!AWork.iswc.trimmed().isEmpty()) {
        Report(rtInfo, 403, kModule, AWork.idoeu, QStringLiteral("W"), AWork.title, Rep_HasISWC.text());
        return;
    }
    // A work without holders fails from the start and is reported as 401.
    bool qualifies = AWork.shlist.Count() > 0;
    QStringList parties;
    for (const auto& h : AWork.shlist) {
        const QString& r = h->role;
        if (r != u"CA" && r != u"A" && r != u"C" && r != u"AD" && r != u"AR" && r != u"E")
            continue;
        // an IPI that is no number cannot be a JSON integer: it counts as
        // missing
        const QString number = IrsNumber(h->ipicode);
        if (number.isNull()) {
            Report(rtError, 402, kModule, h->idad, QStringLiteral("AD"), h->fullname, Rep_MissingIPI.text());
            // One missing number rules out the whole work, but the loop goes on so that each
            // holder concerned is reported.
            qualifies = false;
            continue;
        }
        parties << QStringLiteral("{ \"nameNumber\": ") + number + QStringLiteral(", \"role\": ") + str(r)
                       + QStringLiteral("} ");
    }
    // This also follows a 402: a work with a missing IPI gets both reports. A work whose holders
    // all have other roles, such as SE, ends here with no parties.
    if (!qualifies || parties.isEmpty()) {
        Report(rtInfo, 401, kModule, AWork.idoeu, QStringLiteral("W"), AWork.title, Rep_NoParties.text());
        return;
    }
    QStringList isrcs;
    for (const auto& rec : AWork.reclist) {
        const QString isrc = rec->ISRC.trimmed();
        if (!isrc.isEmpty())
            isrcs << str(isrc);
    }
    // Counted after the checks, so submissionId runs 1, 2, 3 without gaps for rejected works.
    ++NbOeuvres;
    // The comma stands before each object but the first, so no work needs to know whether another
    // follows.
    QString line = NbOeuvres == 1 ? QStringLiteral("{") : QStringLiteral(",{");
    line += QStringLiteral("  \"submissionId\": ") + QString::number(NbOeuvres) + u',';
    line += QStringLiteral("  \"workcode\": ") + str(QString::number(AWork.idoeu)) + u',';
    line += QStringLiteral("  \"disambiguation\": false, ");
    line += QStringLiteral("  \"originalTitle\": ") + str(AWork.title) + u',';
    line += QStringLiteral("  \"interestedParties\": [") + parties.join(u',') + u']';
    // Without a recording that has an ISRC the whole member is omitted rather than written with an
    // empty list.
    if (!isrcs.isEmpty())
        line += QStringLiteral(",  \"additionalIdentifiers\": {    \"isrcs\": [") + isrcs.join(u',')
                + QStringLiteral("] }");
    line += u'}';
    sl.Add(line);
}

void IRSExporter::AddFileFooters()
{
    sl.Add(QStringLiteral("\t]"));
    sl.Add(QStringLiteral("}"));
}

void IRSExporter::SaveFile()
{
    // With no accepted work the user gets a message and no file is written, though header and
    // footer lines may already be in memory.
    if (NbOeuvres == 0) {
        ShowMessage(Msg_NoWork.text(), MessageKind::Information);
        return;
    }
    sl.SaveToFile(filename);
}

} // namespace vesk
