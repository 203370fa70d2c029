/*
 * Builds an XML declaration of sound recordings as a list of text lines in sl and puts it on disk
 * at the end. Each recording that has a duration becomes one SoundRecording block, which
 * AddRecording fills from the recording, the work's holders and the discs found through
 * m_reference. The tags are written by hand, so opening and closing Line calls must be kept in
 * pairs. AddFileHeaders opens the root element and resets the count, and AddFileFooters prints the
 * count and closes the root, so the works have to come between them.
 */
#include "catalogexport_scpp.h"

#include "shell/Prompter.h"
#include "shell/Ravav32.h"

namespace vesk {

// The first two texts belong to report classes 301 and 302; the third is shown in a message box by
// the constructor.
VESK_RESOURCESTRING(catalogexport_scpp, Rep_UnknownLabel, "Id SCPP du label inconnu");
VESK_RESOURCESTRING(catalogexport_scpp, Rep_NoDuration, "Information de durée manquante : %s");
VESK_RESOURCESTRING(catalogexport_scpp, Msg_DuplicateLabel, "LabelSCPPid: %s : clé dupliquée");

// The recipient's message namespace, the standard schema-instance
// namespace and the recipient's schema file.
const QString ScppSchema::NamespaceURI = QStringLiteral("http://www.scpp.fr/DoSRM/V02.4-20150414");
const QString ScppSchema::SchemaInstanceURI = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString ScppSchema::SchemaURL =
    QStringLiteral("http://www.scpp.fr/SCPP/Shemas/XML_PHONOS/V02.4-20150414/DeclarationOfSoundRecording.xsd");

namespace {
const QString kModule = QStringLiteral("SCPP");

QString two(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}
} // namespace

// The first twelve digits are weighted 13 down to 2 and summed, and the key is 101 less the
// remainder by 101. For "000100000001" the sum is 10 + 2 = 12 and the key "89". The final
// remainder by 100 keeps two digits: 100 becomes "00" and 101 becomes "01". The text must hold
// digits only, because digitValue returns -1 for anything else.
QString ScppRecordingKey(const QString& rawId)
{
    int sum = 0;
    for (int i = 0; i < 12 && i < rawId.size(); ++i)
        sum += rawId[i].digitValue() * (13 - i);
    return two((101 - sum % 101) % 100);
}

// Four digits of company, eight of work code and the two of the key: company 1 with code 1 gives
// "00010000000189". The layout holds only while the company stays below 10000 and the code below
// 100000000.
QString ScppRecordingId(int company, int idcodeoeuvre)
{
    const QString raw = IntToStrZero(company, 4) + IntToStrZero(idcodeoeuvre, 8);
    return raw + ScppRecordingKey(raw);
}

// Maps ISRC prefixes that are not the wanted territory code, such as UK to GB or QZ to US. Other
// prefixes pass through in upper case, and only the first two characters count, so a whole ISRC
// works as well.
QString ScppTerritoryCode(const QString& isrcPrefix)
{
    const QString c = isrcPrefix.left(2).toUpper();
    if (c == u"UK")
        return QStringLiteral("GB");
    if (c == u"QM" || c == u"QZ" || c == u"DG")
        return QStringLiteral("US");
    if (c == u"FX")
        return QStringLiteral("FR");
    return c;
}

// Minutes are not carried into hours: 125 seconds give "PT2M5S" and 3725 give "PT62M5S".
QString ScppDuration(int seconds)
{
    return QStringLiteral("PT") + QString::number(seconds / 60) + u'M' + QString::number(seconds % 60) + u'S';
}

// Unlike ScppDuration this has an hour part and pads each part to two digits: 3725 seconds give
// "PT01H02M05S". The hours are taken modulo 24, so the total is expected to stay below a day.
QString ScppTotalDuration(int seconds)
{
    return QStringLiteral("PT") + two(seconds / 3600 % 24) + u'H' + two(seconds / 60 % 60) + u'M' + two(seconds % 60)
           + u'S';
}

// ExportDT is read once here, so that the file name, the message id and the dates in the header
// agree however long the export runs. The reference is used at once for the label codes and must
// not be null.
ScppExporter::ScppExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName, int APartyID,
                           const QString& APartyName, bool AIsLicensed, std::shared_ptr<ScppReferenceData> reference)
    : AbstractExporter(std::move(AReportCallBack), AThirdPartyName), ExportDT(QDateTime::currentDateTime()),
      codedeclarantscpp(APartyID), nomdeclarantscpp(APartyName), IsLicensed(AIsLicensed),
      m_reference(std::move(reference))
{
    ExportFormat = QStringLiteral("SCPP");
    // The numbers must match those passed to Report further down.
    RegisterReportClass(301, Rep_UnknownLabel.text());
    RegisterReportClass(302, Rep_NoDuration.text());
    // Keys are stored in upper case so that AddRecording can look labels up without regard to
    // case. Two labels that differ only in case therefore clash: the first keeps its code, and the
    // second is shown in a warning and skipped.
    for (const auto& [key, value] : m_reference->LabelCodes()) {
        const QString k = key.toUpper();
        if (labelscppids.contains(k)) {
            QString message = Msg_DuplicateLabel.text();
            message.replace(QStringLiteral("%s"), key);
            ShowMessage(message, MessageKind::Warning);
            continue;
        }
        labelscppids.insert(k, value);
    }
}

QString ScppExporter::ExportType() const
{
    return QStringLiteral("SCPP");
}

bool ScppExporter::DefineFilename(const QString& AFilename)
{
    AbstractExporter::DefineFilename(AFilename);
    // Only the folder of the given name is kept; the file itself is named after ExportDT.
    filename = WithTrailingSeparator(FolderOfPath(AFilename)) + ExportDT.toString(QStringLiteral("yyyyMMddHHmmss"))
               + QStringLiteral("_phonos.xml");
    return ConfirmOverwrite(filename);
}

void ScppExporter::Line(int depth, const QString& text)
{
    sl.Add(QString(depth, u'\t') + text);
}

// The content goes in as it is given, so free text such as names and titles has to pass through
// XmlEscape at the call.
void ScppExporter::Element(int depth, const char* name, const QString& content)
{
    const QString n = QLatin1String(name);
    Line(depth, u'<' + n + u'>' + content + QStringLiteral("</") + n + u'>');
}

void ScppExporter::AddFileHeaders()
{
    // Starts the count that AddWork raises for each recording written and AddFileFooters prints.
    NbPhonogrammes = 0;
    const QString day = ExportDT.toString(QStringLiteral("yyyy-MM-dd"));
    sl.Add(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>"));
    // The root start tag runs over two entries of sl: this one ends without its closing bracket,
    // which the schemaLocation line supplies. That attribute takes a namespace and a schema
    // address separated by a space.
    sl.Add(QStringLiteral("<DoSRM:DeclarationOfSoundRecordingsMessage xmlns:DoSRM=\"") + ScppSchema::NamespaceURI
           + QStringLiteral("\" xmlns:xsi=\"") + ScppSchema::SchemaInstanceURI + QStringLiteral("\" "));
    sl.Add(QStringLiteral("    xsi:schemaLocation=\"") + ScppSchema::NamespaceURI + u' ' + ScppSchema::SchemaURL
           + QStringLiteral("\">"));
    Line(1, QStringLiteral("<MessageHeader>"));
    Element(2, "SchemaVersionId", QStringLiteral("V02.4-20150414"));
    // The same stamp as in the file name, so a message can be matched to its file.
    Element(2, "MessageId", ExportDT.toString(QStringLiteral("yyyyMMddHHmmss")));
    Line(2, QStringLiteral("<MessageSender>"));
    Element(3, "PartyIDSCPP", QString::number(codedeclarantscpp));
    Element(3, "PartyName", XmlEscape(nomdeclarantscpp));
    Line(2, QStringLiteral("</MessageSender>"));
    Element(2, "MessageRecipient", QStringLiteral("SCPP"));
    // The quotes in the pattern make the T a plain letter of the result.
    Element(2, "MessageCreatedDateTime", ExportDT.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
    Element(2, "Comment", QStringLiteral("Déclaration de phonogrammes."));
    Element(2, "MessageControlType", QStringLiteral("LiveMessage"));
    Line(1, QStringLiteral("</MessageHeader>"));
    Line(1, QStringLiteral("<MessageNotificationPeriod>"));
    Element(2, "StartDate", day);
    Element(2, "EndDate", day);
    Line(1, QStringLiteral("</MessageNotificationPeriod>"));
}

void ScppExporter::AddWork(int PassNumber, TWork& AWork)
{
    AbstractExporter::AddWork(PassNumber, AWork);
    for (const auto& rec : AWork.reclist) {
        // A recording without a duration is reported with its ISRC and left out. It is skipped
        // before the count is raised, so the footer gives the number of blocks really written.
        if (rec->duree == 0) {
            Report(rtWarning, 302, kModule, rec->ISRC);
            continue;
        }
        ++NbPhonogrammes;
        AddRecording(AWork, *rec);
    }
}

// Leaves the element open on purpose: the caller writes the end tag, because an artist still needs
// the lines of artistTail while a composer or author is closed straight away. Empty first and last
// names give no element.
void ScppExporter::AddParty(int depth, const char* element, const TShareHolder& h, bool withIpi)
{
    Line(depth, u'<' + QLatin1String(element) + u'>');
    Line(depth + 1, QStringLiteral("<PartyName>"));
    Element(depth + 2, "FullName", XmlEscape(h.fullname));
    if (!h.firstname.isEmpty())
        Element(depth + 2, "NamesBeforeKeyName", XmlEscape(h.firstname));
    if (!h.lastname.isEmpty())
        Element(depth + 2, "KeyName", XmlEscape(h.lastname));
    Line(depth + 1, QStringLiteral("</PartyName>"));
    if (withIpi && !h.ipicode.isEmpty())
        Line(depth + 1, QStringLiteral("<PartyId Namespace=\"IPI\">") + h.ipicode + QStringLiteral("</PartyId>"));
}

void ScppExporter::AddRecording(const TWork& AWork, const TRecording& rec)
{
    // Derived from the ISRC and used three times below: for the first producer and for both dates.
    const QString territory = ScppTerritoryCode(rec.ISRC.left(2));
    const QDate released = DateOfDays(rec.ReleaseDate);
    const QString releasedText = released.toString(QStringLiteral("yyyy-MM-dd"));

    Line(1, QStringLiteral("<SoundRecording>"));
    Element(2, "SoundrecordingSCPPId", ScppRecordingId(codedeclarantscpp, rec.idcodeoeuvre));
    Line(2, QStringLiteral("<SoundRecordingId>"));
    Element(3, "ISRC", rec.ISRC);
    Line(2, QStringLiteral("</SoundRecordingId>"));
    Line(2, QStringLiteral("<FirstProducer>"));
    Element(3, "TerritoryCode", territory);
    Line(2, QStringLiteral("</FirstProducer>"));
    Line(2, QStringLiteral("<PeriodOfRightsControl>"));
    // The rights period starts on the first of January of the release year, whatever the day of
    // release.
    Element(3, "StartDate", QDate(released.year(), 1, 1).toString(QStringLiteral("yyyy-MM-dd")));
    Line(2, QStringLiteral("</PeriodOfRightsControl>"));
    // The licensor is named only when the declarant is licensed and the work has a label. These
    // lines are indented with spaces instead of tabs, which makes no difference between XML
    // elements.
    if (IsLicensed && !AWork.rec_label.isEmpty()) {
        sl.Add(QStringLiteral("    <Licensor>"));
        sl.Add(QStringLiteral("      <PartyName>") + XmlEscape(AWork.rec_label) + QStringLiteral("</PartyName>"));
        sl.Add(QStringLiteral("    </Licensor>"));
    }
    // Holds the attribute, the end of the start tag and the date, and begins with a space because
    // it follows the element name directly. Release and recording date thus carry the same value.
    const QString dated = QStringLiteral(" TerritoryCode=\"") + territory + QStringLiteral("\">") + releasedText;
    Line(2, QStringLiteral("<OriginalReleaseDate") + dated + QStringLiteral("</OriginalReleaseDate>"));
    Line(2, QStringLiteral("<OriginalRecordingDate") + dated + QStringLiteral("</OriginalRecordingDate>"));
    Element(2, "Title", XmlEscape(rec.Title));
    Element(2, "Genre", QStringLiteral("9"));
    Element(2, "Version", QStringLiteral("60"));
    Element(2, "IsClassical", QStringLiteral("false"));
    Element(2, "Duration", ScppDuration(rec.duree));

    // Ends the Artist element opened before the call, so it has to be the last thing written for
    // an artist.
    const auto artistTail = [this](bool main) {
        Element(3, "MainArtist", main ? QStringLiteral("true") : QStringLiteral("false"));
        Element(3, "ArtistRole", QStringLiteral("999999"));
        Element(3, "InstrumentPlayedByArtistCode", QStringLiteral("999999"));
        Line(2, QStringLiteral("</Artist>"));
    };
    // A performer given on the work stands alone as main artist. Without one the writers take that
    // place, the first marked as main and the others not; if there are no writers either, no
    // Artist element is written.
    if (!AWork.interprete.trimmed().isEmpty()) {
        Line(2, QStringLiteral("<Artist>"));
        Line(3, QStringLiteral("<PartyName>"));
        Element(4, "FullName", XmlEscape(AWork.interprete));
        Line(3, QStringLiteral("</PartyName>"));
        artistTail(true);
    } else {
        bool first = true;
        for (const auto& h : AWork.shlist) {
            if (h->role != u"C" && h->role != u"A" && h->role != u"CA")
                continue;
            AddParty(2, "Artist", *h, false);
            artistTail(first);
            first = false;
        }
    }
    // Two separate loops put the composers ahead of the authors. A CA holder passes both tests and
    // is written once in each group, this time with the IPI.
    for (const auto& h : AWork.shlist) {
        if (h->role == u"C" || h->role == u"CA") {
            AddParty(2, "Composer", *h, true);
            Line(2, QStringLiteral("</Composer>"));
        }
    }
    for (const auto& h : AWork.shlist) {
        if (h->role == u"A" || h->role == u"CA") {
            AddParty(2, "Author", *h, true);
            Line(2, QStringLiteral("</Author>"));
        }
    }
    Element(2, "NumberOfMusicians", QStringLiteral("0"));
    Element(2, "WithinTheCollectiveAgreement", QStringLiteral("true"));
    Element(2, "InTradeSoundRecording", QStringLiteral("false"));
    // The discs are looked up by work number and not by recording, so several recordings of one
    // work each list the same discs.
    for (const ScppDisc& disc : m_reference->DiscsOfWork(AWork.idoeu))
        AddDisc(disc);
    // The label is raised to upper case to match the stored keys. An unknown label leaves its
    // element out and is reported, but the recording is still declared.
    const auto label = labelscppids.constFind(rec.FirstAlbumLabel.toUpper());
    if (label != labelscppids.constEnd()) {
        Line(2, QStringLiteral("<SoundrecordingLabel>"));
        Element(3, "PartyIDSCPP", *label);
        Line(2, QStringLiteral("</SoundrecordingLabel>"));
    } else {
        Report(rtWarning, 301, kModule, rec.FirstAlbumLabel);
    }
    Line(2, QStringLiteral("<PeriodOfRightsDelegation>"));
    Element(3, "StartDate", QStringLiteral("1900-01-01"));
    Element(3, "EndDate", QStringLiteral("2099-12-31"));
    Line(3, QStringLiteral("<RightsController>"));
    Element(4, "FeeDistributedByProducerCollectiongSociety", QStringLiteral("true"));
    // The declarant of the message header is repeated here as the controller of the rights, with
    // the number that also begins the recording id.
    Element(4, "PartyIdSCPP", QString::number(codedeclarantscpp));
    Element(4, "PartyName", XmlEscape(nomdeclarantscpp));
    Element(4, "PercentageRE", QStringLiteral("100"));
    Element(4, "PercentageCPS", QStringLiteral("100"));
    Element(4, "PercentageDPH", QStringLiteral("100"));
    Line(3, QStringLiteral("</RightsController>"));
    Line(2, QStringLiteral("</PeriodOfRightsDelegation>"));
    Element(2, "MandateAgreement", QStringLiteral("O"));
    Element(2, "RepresentationAgreement", QStringLiteral("N"));
    Line(1, QStringLiteral("</SoundRecording>"));
}

// Writes one carrier inside the SoundRecording block that AddRecording has open, so it must be
// called before that block is closed.
void ScppExporter::AddDisc(const ScppDisc& disc)
{
    Line(2, QStringLiteral("<HostSoundCarrier>"));
    Line(3, QStringLiteral("<ReleaseId>"));
    Element(4, "CatalogNumber", disc.rec_albumref);
    if (!disc.rec_upc.isEmpty())
        Line(4, QStringLiteral("<ICPN EANUPC=\"EAN\">") + disc.rec_upc + QStringLiteral("</ICPN>"));
    Line(3, QStringLiteral("</ReleaseId>"));
    Element(3, "IsCompilation", QStringLiteral("N"));
    Line(3, QStringLiteral("<CarrierDescriptor>"));
    Element(4, "CarrierTypeSCPPId", QStringLiteral("97"));
    Line(3, QStringLiteral("</CarrierDescriptor>"));
    Element(3, "Title", XmlEscape(disc.rec_albumtitle));
    if (!disc.rec_performer.isEmpty()) {
        Line(3, QStringLiteral("<DisplayArtist>"));
        Line(4, QStringLiteral("<PartyName>"));
        Element(5, "FullName", XmlEscape(disc.rec_performer));
        Line(4, QStringLiteral("</PartyName>"));
        Line(3, QStringLiteral("</DisplayArtist>"));
    }
    // The label number comes with the disc here and not from labelscppids. When it is absent the
    // element is left out and the disc's label is reported under the same class as for a
    // recording.
    if (disc.labelscppid) {
        Line(3, QStringLiteral("<Label>"));
        Element(4, "PartyIDSCPP", *disc.labelscppid);
        Line(3, QStringLiteral("</Label>"));
    } else {
        Report(rtWarning, 301, kModule, disc.rec_label);
    }
    // Tests whether a time is present, not whether it is above zero: a total of 0 is written as
    // "PT00H00M00S".
    if (disc.totaltime)
        Element(3, "TotalDuration", ScppTotalDuration(*disc.totaltime));
    Element(3, "RecordingMode", QStringLiteral("999999"));
    Element(3, "ProtectionType", QStringLiteral("999999"));
    Element(3, "ConfigurationType", QStringLiteral("60"));
    // The number of tracks is taken from the disc data; it does not depend on how many recordings
    // this export wrote.
    Element(3, "NumberOfSoundRecordingsClaimedInCarrier", QString::number(disc.nbtracks));
    Line(2, QStringLiteral("</HostSoundCarrier>"));
}

void ScppExporter::AddFileFooters()
{
    // ProgramVersion has to be set before the footer is written.
    Element(1, "Comment", QStringLiteral("Fichier créé par Vesk - Version ") + XmlEscape(ProgramVersion));
    Element(1, "NumberOfDeclaredSoundRecordings", QString::number(NbPhonogrammes));
    // Closes the root element that AddFileHeaders opened, so nothing may be added to sl after it.
    sl.Add(QStringLiteral("</DoSRM:DeclarationOfSoundRecordingsMessage>"));
}

void ScppExporter::SaveFile()
{
    // The lines have been held in sl until now, and the path is the one DefineFilename built.
    sl.SaveToFile(filename);
}

} // namespace vesk
