/*
 * Writes a catalogue as a CWR file of fixed-width lines: one header, a group of transactions per
 * pass that has works, and a trailer with the totals. After AddFileHeaders, each pass runs AddWork
 * over its works and ends with AddPassFooters; AddFileFooters and SaveFile come last. AddWork
 * opens the group at the first work it writes, then writes the work line, the share chain and the
 * details. Finished lines go through WriteLine into a byte buffer, which Spill empties into a
 * temporary file when it grows large and SaveFile renames to the export's name. The counters are
 * shared by these methods and end up in the group and file footers, so the order of calls matters.
 */
#include "catalogexport_cwr.h"

#include "platform/core/Ansi.h"
#include "shell/Ravav32.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace vesk {

namespace catalogexport_cwr {
VESK_RESOURCESTRING(catalogexport_cwr, Err_WorkHasNoAuthorOrComposer, "L'œuvre n'a ni auteur ni compositeur");
VESK_RESOURCESTRING(catalogexport_cwr, Err_EmptyTitle, "Le titre est vide");
VESK_RESOURCESTRING(catalogexport_cwr, ERR_RoleIsEmpty, "Le rôle n'est pas indiqué");
VESK_RESOURCESTRING(catalogexport_cwr, ERR_NoChainForActor,
                    "Pas de lettrage pour cet acteur (ou pas de lien avec un éditeur original)");
VESK_RESOURCESTRING(catalogexport_cwr, ERR_NoCollectionShares,
                    "Pas de parts collectables pour ces acteur contrôlé (=> pas de SWT)");
VESK_RESOURCESTRING(catalogexport_cwr, Msg_LastNameIsEmpty,
                    "Nom de famille vide, utilisation du nom complet. L'atelier vous permet de séparer nom/prénom.");
VESK_RESOURCESTRING(catalogexport_cwr, Msg_SubPublisherShouldHaveACountry,
                    "Pour les sous-éditeurs, il est recommandé (obligatoire pour la SACEM) d'indiquer un territoire");
VESK_RESOURCESTRING(
    catalogexport_cwr, Msg_SubPublisherMustHaveSprdPerf,
    "Pour les sous-éditeurs, vous devez indiquer \"SACEM\" dans le champ \"Société DE\" de la fiche acteur");
VESK_RESOURCESTRING(
    catalogexport_cwr, Msg_SubPublisherMustHaveSprdMech,
    "Pour les sous-éditeurs, vous devez indiquer \"SACEM\" dans le champ \"Société DR\" de la fiche acteur");
VESK_RESOURCESTRING(catalogexport_cwr, Err_TotalSYNCOwnedTooBig, "Total SYNC owned > 100.06%% (%s)");
VESK_RESOURCESTRING(catalogexport_cwr, Err_TotalPERFOwnedTooBig, "Total PERF owned > 100.06%% (%s)");
VESK_RESOURCESTRING(catalogexport_cwr, Err_TotalMECHOwnedTooBig, "Total MECH owned > 100.06%% (%s)");
VESK_RESOURCESTRING(catalogexport_cwr, Err_ISRCHasInvalidFormat, "ISRC has invalid format : %s");
VESK_RESOURCESTRING(catalogexport_cwr, Err_WorkHasNoAgreement, "L'œuvre n'a pas de contrat");
// Takes the path, then the system's reason. It is thrown inside a CatalogueExportError and not
// reported, so it has no report class.
VESK_RESOURCESTRING(catalogexport_cwr, Err_CannotWriteFile, "Impossible d'écrire le fichier %s : %s");
} // namespace catalogexport_cwr
using namespace catalogexport_cwr;

namespace {

const QString kModule = QStringLiteral("CWR");
// Territory number for the whole world: it stands in where a holder names no territory, and a
// holder that carries it passes the wantedTisN filter.
constexpr int kWorld = 2136;

// One unit per character, so that widths count what the file holds: a
// character beyond 16 bits (a surrogate pair) becomes U+FFFD, which no
// character set of the format holds and the code page writes as "?".
QString singleUnits(const QString& s)
{
    const auto isPairStart = [](QChar c) { return c.isHighSurrogate(); };
    // A string without a high surrogate goes back as it is, with no new buffer built.
    if (std::none_of(s.begin(), s.end(), isPairStart))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Both halves are needed to make a pair: a lone surrogate is copied unchanged. The extra
        // step skips the low half, so "A" plus a pair, three units, comes out as two.
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out += QChar(0xFFFD);
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Trimmed, accents folded, ASCII letters raised.
QString folded(const QString& s)
{
    QString out = RemoveAccents(singleUnits(s).trimmed());
    // Only a to z are raised, one unit for one unit, so this loop cannot change the length as a
    // full upper-casing could (ß would become SS).
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

// Characters a title may hold: printable ASCII without lower-case letters and the bar, plus the
// pound and euro signs.
bool inTitleSet(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x20 && u <= 0x7E)
        return !(u >= u'a' && u <= u'z') && u != u'|';
    return u == u'£' || u == u'€';
}

// Narrower than the title set: space, digits, capitals and the signs listed. An accented letter
// that folding leaves in place is outside it and becomes a blank in CwrName.
bool inNameSet(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u' ' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z'))
        return true;
    switch (u) {
    case u'!':
    case u'#':
    case u'$':
    case u'%':
    case u'&':
    case u'\'':
    case u'(':
    case u')':
    case u'+':
    case u',':
    case u'-':
    case u'.':
    case u'/':
    case u'?':
    case u'@':
    case u'`': return true;
    default: return false;
    }
}

QString Spaces(int n)
{
    return QString(n, u' ');
}

// A database key as an interested-party number.
QString PartyNumber(int key)
{
    return PadRightSpace(QString::number(key), 9);
}

// -1 means no society and leaves the field blank; otherwise the number is padded with zeros, so 58
// gives 058.
QString Society(int idsprd)
{
    return idsprd == -1 ? Spaces(3) : IntToStrZero(idsprd, 3);
}

// Above zero once cut to hundredths of a percent.
bool Collects(double share)
{
    return std::trunc(share * 100) > 0;
}

// These are the roles that take a publisher number within a work; administrators and
// sub-publishers do not.
bool IsOriginalPublisher(const QString& role)
{
    return role == u"E" || role == u"CE";
}
// Both codes count as sub-publishers when the chain is walked, while IsRevision and the society
// checks look at SE alone.
bool IsSubPublisher(const QString& role)
{
    return role == u"SE" || role == u"ES";
}
// A work the receiver has (a controlled sub-publisher, or registered
// before) goes in the revision group.
bool IsRevision(const TWork& work)
{
    if (work.alreadyregistered)
        return true;
    return std::any_of(work.shlist.begin(), work.shlist.end(),
                       [](const auto& h) { return h->role == u"SE" && h->iscontrolled; });
}

// Arrangers and adapters count as writers here, although AddWork does not take them as author or
// composer for the text-music relationship.
bool IsWriterRole(const QString& role)
{
    return role == u"A" || role == u"C" || role == u"AC" || role == u"CA" || role == u"AD" || role == u"AR";
}

} // namespace

// Folds the text but replaces no character by set; a field with a restricted set first passes its
// text through CwrTitle, CwrName or CwrAlnum. Folding twice changes nothing more.
QString CwrText(const QString& s, int width)
{
    return PadRightSpace(folded(s), width);
}

// A character outside the set becomes a blank and is not removed, so words stay apart: "a|b" gives
// "A B". The last trim makes a title such as "|||" empty, which the empty-title check relies on.
QString CwrTitle(const QString& s)
{
    QString out = folded(s);
    for (QChar& c : out)
        if (!inTitleSet(c))
            c = u' ';
    return out.trimmed();
}

// The result is not trimmed after the replacement, so each position is kept and "*" gives one
// blank, not an empty string.
QString CwrName(const QString& s)
{
    QString out = folded(s);
    for (QChar& c : out)
        if (!inNameSet(c))
            c = u' ';
    return out;
}

// Drops separators, so an ISRC typed as fr-z03-98-00212 becomes FRZ039800212, the form its pattern
// expects.
QString CwrAlnum(const QString& s)
{
    const QString f = folded(s);
    QString out;
    out.reserve(f.size());
    for (const QChar c : f)
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
            out += c;
    return out;
}

QString CwrShare(double percent)
{
    // Hundredths of a percent, from the share rounded to the ten-thousandth
    // (halves to even) so that 33.335 stays 3333.
    const double tenThousandths = std::nearbyint(percent * 10000);
    // Rounding first protects shares whose product with 100 falls just under a whole number: 0.57
    // gives 5700, then 57, written 00057. A share of 50 gives 05000 and 100 gives 10000.
    const auto hundredths = static_cast<long long>(std::trunc(tenThousandths / 100));
    return PadLeftChar(QString::number(hundredths), u'0', 5);
}

CWRExporter::CWRExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName, const CwrSettings& settings,
                         std::shared_ptr<CwrReferenceData> reference, std::shared_ptr<ExportNameHistory> history)
    : AbstractExporter(std::move(AReportCallBack), AThirdPartyName),
      ProgramVersion(QCoreApplication::applicationVersion()), m_s(settings), m_reference(std::move(reference)),
      m_history(std::move(history))
{
    // Both are used later without a check, so a missing one must fail here. The test reads the
    // members because the parameters have already been moved from.
    if (!m_reference || !m_history)
        throw std::invalid_argument("CWRExporter needs its reference data and the export history");
    // Pass 1 writes new works (NWR) and pass 2 revisions (REV); AddWork refuses any other number.
    NumberOfPasses = 2;
    // The history tells a 2.2 file from a 2.1 one.
    ExportFormat = IsV22() ? QStringLiteral("CWR2.2") : QStringLiteral("CWR2.1");
    // These numbers are the ones given to ReportWork and ReportHolder, so a change here must be
    // made at those calls too.
    RegisterReportClass(201, Err_WorkHasNoAuthorOrComposer);
    RegisterReportClass(202, Err_EmptyTitle);
    RegisterReportClass(203, ERR_RoleIsEmpty);
    RegisterReportClass(204, ERR_NoChainForActor);
    RegisterReportClass(205, ERR_NoCollectionShares);
    RegisterReportClass(206, Msg_LastNameIsEmpty);
    RegisterReportClass(207, Msg_SubPublisherShouldHaveACountry);
    RegisterReportClass(208, Msg_SubPublisherMustHaveSprdPerf);
    RegisterReportClass(209, Msg_SubPublisherMustHaveSprdMech);
    RegisterReportClass(210, Err_TotalSYNCOwnedTooBig);
    RegisterReportClass(211, Err_TotalPERFOwnedTooBig);
    RegisterReportClass(212, Err_TotalMECHOwnedTooBig);
    RegisterReportClass(213, Err_ISRCHasInvalidFormat);
    RegisterReportClass(214, Err_WorkHasNoAgreement);
    m_out.reserve(1 << 16);
}

CWRExporter::~CWRExporter() = default;

QString CWRExporter::ExportType() const
{
    return QStringLiteral("CWR");
}

// The proposed name is ignored: SaveFile builds the name from the year, a running number and the
// two party codes.
bool CWRExporter::DefineFilename(const QString&)
{
    return true;
}

void CWRExporter::WriteLine(const QString& line)
{
    // Encoded in place: a file holds hundreds of thousands of lines.
    const qsizetype start = m_out.size();
    // Upper bound for the line: one byte per unit plus CR and LF. A surrogate pair takes two units
    // but gives one byte, so the buffer may be cut back at the end.
    const qsizetype needed = start + line.size() + 2;
    // Doubling keeps the number of reallocations low; the larger value wins when a single line
    // needs more than that.
    if (m_out.capacity() < needed)
        m_out.reserve(std::max(needed, 2 * m_out.capacity()));
    m_out.resize(needed);
    // Taken after the resize, which may move the buffer.
    char* out = m_out.data() + start;
    const QChar* in = line.constData();
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = in[i].unicode();
        // Here the unit's value is the byte itself. Others, such as the euro sign and the range
        // 0x80 to 0x9F, go through toAnsi.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            *out++ = char(u);
        } else if (in[i].isHighSurrogate() && i + 1 < n && in[i + 1].isLowSurrogate()) {
            *out++ = '?';
            ++i;
        } else {
            *out++ = toAnsi(QStringView(in + i, 1)).at(0);
        }
    }
    *out++ = '\r';
    *out++ = '\n';
    // Drops the bytes set aside for the second halves of surrogate pairs; without pairs the size
    // stays the same.
    m_out.resize(out - m_out.constData());
    // Tested only after a full line, so the file on disk never ends in the middle of one.
    if (m_out.size() >= SpillBytes)
        Spill();
}

QString CWRExporter::Folder() const
{
    return WithTrailingSeparator(m_s.ExportPath.trimmed());
}

void CWRExporter::Spill()
{
    if (!m_file) {
        // Created in the export folder itself, because SaveFile renames it and a rename does not
        // work across file systems.
        auto f = std::make_unique<QTemporaryFile>(Folder() + QStringLiteral(".cwr-XXXXXX.part"));
        if (!f->open())
            throw CatalogueExportError(Err_CannotWriteFile.format({f->fileTemplate(), f->errorString()}));
        // the file becomes the export: readable as any file the program writes
        f->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                          | QFileDevice::ReadOther);
        // QTemporaryFile knows its real name only once it is open. The name is kept apart from
        // m_file because Output opens the file by name, even after SaveFile has let m_file go.
        m_spilledTo = f->fileName();
        // Set only after a successful open, so m_file is either empty or usable.
        m_file = std::move(f);
    }
    // The flush is needed because Output reads the file through a second handle, which would miss
    // bytes still buffered here. A short write counts as a failure.
    if (m_file->write(m_out) != m_out.size() || !m_file->flush())
        throw CatalogueExportError(Err_CannotWriteFile.format({m_file->fileName(), m_file->errorString()}));
    m_out.resize(0); // its room is kept for the next lines
}

QByteArray CWRExporter::Output() const
{
    // No name means that nothing has been spilled, or that SaveFile kept a small file in memory:
    // the buffer is then the whole output.
    if (m_spilledTo.isEmpty())
        return m_out;
    QFile f(m_spilledTo);
    if (!f.open(QIODevice::ReadOnly))
        throw CatalogueExportError(Err_CannotWriteFile.format({m_spilledTo, f.errorString()}));
    // The buffer holds only the lines written since the last spill, so they belong after the
    // file's content.
    return f.readAll() + m_out;
}

// Must run before Prefix, which prints the record number raised here. nblinesintransaction is not
// reset per work: it counts the lines of the whole group, for its footer.
void CWRExporter::NextRecord()
{
    ++m_recordSeq;
    ++nbrecs;
    ++nblinesintransaction;
}

// AddWork has already counted the current work in nbtrans, hence the minus one: numbering starts
// at zero in each group. The third record after the line of a group's second work starts with
// 00000001 and 00000003.
QString CWRExporter::Prefix(const char* recordType) const
{
    QString p = QLatin1String(recordType);
    p += IntToStrZero(nbtrans - 1, 8);
    p += IntToStrZero(m_recordSeq, 8);
    return p;
}

void CWRExporter::AddFileHeaders()
{
    const QString ipi = singleUnits(m_s.registeringcompany_IPI);
    QString senderType;
    // The number field has nine places. A longer number with two leading zeros still fits;
    // otherwise version 2.2 carries the first two of eleven digits in the sender type, so
    // 12345678901 is split into 12 and 345678901. Version 2.1 has no place for them and the export
    // stops.
    if (ipi.size() <= 9 || ipi.startsWith(QLatin1String("00")))
        senderType = QStringLiteral("PB");
    else if (IsV22())
        senderType = PadLeftChar(ipi, u'0', 11).left(2);
    else
        throw CatalogueExportError(QStringLiteral("Sender's IPI code too long (%1), use CWR 2.2 !").arg(ipi));

    // The clock is read once, so the dates and the time in the header agree even around midnight.
    const QDateTime now = Now();
    const QString date = now.date().toString(QStringLiteral("yyyyMMdd"));
    QString line = QStringLiteral("HDR");
    line += senderType;
    line += PadLeftChar(RightChars(ipi, 9), u'0', 9);
    line += CwrText(m_s.registeringcompany_SenderID, 45);
    line += QLatin1String("01.10");
    line += date;
    line += now.time().toString(QStringLiteral("HHmmss"));
    line += date;
    line += Spaces(15);
    // Only version 2.2 has these closing fields; a 2.1 header ends with the blanks before them.
    if (IsV22()) {
        line += QLatin1String("2.2");
        line += QLatin1String("001");
        line += PadRightSpace(QStringLiteral("Orvik/Vesk"), 30);
        line += PadRightSpace(singleUnits(ProgramVersion), 30);
    }
    WriteLine(line);
}

// Called by AddWork and not at the start of a pass, so a pass that writes no work leaves no empty
// group. Group numbers run on from one pass to the next.
void CWRExporter::AddPassHeadersOnFirstTransaction(int passnumber)
{
    QString type;
    if (passnumber == 1)
        type = QStringLiteral("NWR");
    else if (passnumber == 2)
        type = QStringLiteral("REV");
    else
        throw CatalogueExportError(QStringLiteral("Unknown pass number %1").arg(passnumber));
    ++nbgroups;
    QString line = QStringLiteral("GRH");
    line += type;
    line += IntToStrZero(nbgroups, 5);
    // The group carries the version of the file's records.
    line += IsV22() ? QLatin1String("02.20") : QLatin1String("02.10");
    line += IntToStrZero(nbgroups, 10);
    line += Spaces(2);
    ++nbrecs;
    // The group header is itself a line of the group, so the count starts at one.
    nblinesintransaction = 1;
    WriteLine(line);
}

// With LocalRegistration, owned and collected shares are read from the same field, here and in the
// three functions below, so they cannot differ.
double CWRExporter::OwnedPR(const TShareHolder& h) const
{
    return m_s.LocalRegistration ? h.qpdepsacem : h.perfowned;
}
double CWRExporter::OwnedMR(const TShareHolder& h) const
{
    return m_s.LocalRegistration ? h.qpphonosacem : h.mechowned;
}
double CWRExporter::CollectedPR(const TShareHolder& h) const
{
    return m_s.LocalRegistration ? h.qpdepsacem : h.perfcoll;
}
double CWRExporter::CollectedMR(const TShareHolder& h) const
{
    return m_s.LocalRegistration ? h.qpphonosacem : h.mechcoll;
}

void CWRExporter::ReportHolder(TReportType type, int reportClass, const TShareHolder& h)
{
    Report(type, reportClass, kModule, h.idad, QStringLiteral("AD"), h.fullname, QString());
}

void CWRExporter::ReportWork(TReportType type, int reportClass, const TWork& work, const QString& message)
{
    Report(type, reportClass, kModule, work.idoeu, QStringLiteral("W"), work.title, message);
}

// Changes the work it is given: the title is replaced by its cleaned form and holders receive
// their publisher numbers. In pass 1 a revision is checked here but not written.
void CWRExporter::AddWork(int PassNumber, TWork& AWork)
{
    AbstractExporter::AddWork(PassNumber, AWork);
    // A pass this writer does not have would otherwise be dropped silently.
    if (PassNumber != 1 && PassNumber != 2)
        throw CatalogueExportError(QStringLiteral("Unknown pass number %1").arg(PassNumber));
    // Opened once, at the first work of either pass, so an export without works does not open the
    // reference data.
    if (!m_opened) {
        m_reference->Open(m_s.NewStyle);
        m_opened = true;
    }

    bool arranger = false, adapter = false, lyricist = false, composer = false;
    double totalPR = 0, totalMR = 0, totalSR = 0;
    for (const auto& hp : AWork.shlist) {
        const TShareHolder& h = *hp;
        if (h.role == u"AR")
            arranger = true;
        else if (h.role == u"AD")
            adapter = true;
        else if (h.role == u"A")
            lyricist = true;
        else if (h.role == u"C")
            composer = true;
        else if (h.role == u"AC" || h.role == u"CA")
            lyricist = composer = true;
        // Each holder is added, publisher or writer, controlled or not; the three sums are checked
        // against the limit below.
        totalPR += OwnedPR(h);
        totalMR += OwnedMR(h);
        totalSR += h.syncowned;
    }

    // Without arranger or adapter the work is an original and both detail fields stay blank. With
    // either, both are filled: an arranger alone gives MOD, ARR, ORI.
    QString versionType = QStringLiteral("ORI"), arrangement = Spaces(3), adaptation = Spaces(3);
    if (arranger || adapter) {
        versionType = QStringLiteral("MOD");
        arrangement = arranger ? QStringLiteral("ARR") : QStringLiteral("ORI");
        adaptation = adapter ? QStringLiteral("REP") : QStringLiteral("ORI");
    }

    // Only the roles A, C, AC and CA count. A work with just an arranger gets a blank field and,
    // in pass 1, a warning; the pass test keeps a revision from being reported twice.
    QString relationship = Spaces(3);
    if (lyricist && composer)
        relationship = QStringLiteral("MTX");
    else if (lyricist)
        relationship = QStringLiteral("TXT");
    else if (composer)
        relationship = QStringLiteral("MUS");
    else if (PassNumber == 1)
        ReportWork(rtWarning, 201, AWork);

    const bool revision = IsRevision(AWork);
    // Cleaned before the test, so a title made only of characters the format does not hold counts
    // as empty.
    AWork.title = CwrTitle(AWork.title);
    if (AWork.title.isEmpty() && PassNumber == 1)
        ReportWork(rtError, 202, AWork);

    // Each work is written in exactly one pass. The checks below this point therefore run once per
    // work and need no pass test.
    if (!((PassNumber == 1 && !revision) || (PassNumber == 2 && revision)))
        return;

    if (!AWork.HasAgreement)
        ReportWork(rtError, 214, AWork);
    const QLocale locale;
    // The total is cut to hundredths before the test: 100.065 gives 10006 and passes, 100.10 gives
    // 10010 and is reported.
    const auto checkTotal = [&](double total, int reportClass) {
        if (std::trunc(total * 100) > 10006)
            ReportWork(rtWarning, reportClass, AWork, locale.toString(total, 'f', 2));
    };
    checkTotal(totalMR, 212);
    checkTotal(totalPR, 211);
    checkTotal(totalSR, 210);

    // nbtrans is zero at the start and again after each AddPassFooters, so each pass opens its own
    // group. This must come before the counting below, because the group header resets the line
    // count.
    if (nbtrans == 0)
        AddPassHeadersOnFirstTransaction(PassNumber);
    ++nbtrans;
    ++nbrecs;
    ++nblinesintransaction;
    // The work line is record 0 of its transaction, which is why it is counted by hand here and
    // not through NextRecord; the records after it start at 1.
    m_recordSeq = 0;
    {
        QString line = Prefix(revision ? "REV" : "NWR");
        // Length of the full record: 19 characters of prefix and 241 of fields. There are no
        // separators, so one field of the wrong width shifts all those after it.
        line.reserve(260);
        line += PadRightSpace(AWork.title, 60);
        line += Spaces(2);
        line += PadRightSpace(QString::number(AWork.idoeu), 14);
        line += PadRightSpace(singleUnits(AWork.iswc), 11);
        line += QLatin1String("00000000");
        line += Spaces(12);
        line += QLatin1String("UNC");
        line += QLatin1String("000000");
        line += u'U';
        line += relationship;
        line += Spaces(3);
        line += versionType;
        line += Spaces(3);
        line += arrangement;
        line += adaptation;
        // Blank fields side by side are written as a sum of their widths, which keeps each one
        // recognisable.
        line += Spaces(30 + 10 + 2);
        line += u'N';
        line += QLatin1String("000");
        line += QLatin1String("00000000");
        line += u'U';
        line += Spaces(25 + 25);
        line += u'N';
        WriteLine(line);
    }

    AddChainRecords(AWork);
    AddWorkDetailRecords(AWork);
}

// Pass 1 takes revisions too, although AddWork does not write them there, because their title and
// roles are checked in that pass.
bool CWRExporter::TakesWork(int PassNumber, const TWork& AWork) const
{
    return PassNumber != 2 || IsRevision(AWork);
}

// Publishers must come before writers: AddHolderRecords numbers the original publishers as it
// writes them, and the PWR lines that follow a writer print those numbers.
void CWRExporter::AddChainRecords(TWork& AWork)
{
    // Four sweeps in list order: controlled publishers with, when asked,
    // their administrators and sub-publishers; other publishers with their
    // sub-publishers; controlled writers; other writers.
    m_pubSeq = 0;
    TShareHolderList& chain = AWork.shlist;
    for (const auto& pp : chain) {
        TShareHolder& p = *pp;
        if (!p.iscontrolled || !IsOriginalPublisher(p.role))
            continue;
        AddHolderRecords(HolderRecord::SPU, p, AWork);
        if (!m_s.IncludeSE)
            continue;
        // Administrators and sub-publishers are tied to the publisher by the chain number. They
        // must follow it at once because their lines print the current publisher number: those
        // under publisher 02 also carry 02.
        for (const auto& gp : chain)
            if (gp->iscontrolled && gp->chain == p.chain && gp->role == u"ADM")
                AddHolderRecords(HolderRecord::SPU, *gp, AWork);
        for (const auto& gp : chain)
            if (gp->iscontrolled && gp->chain == p.chain && IsSubPublisher(gp->role))
                AddHolderRecords(HolderRecord::SPU, *gp, AWork);
    }
    for (const auto& pp : chain) {
        TShareHolder& p = *pp;
        if (p.iscontrolled || !IsOriginalPublisher(p.role))
            continue;
        AddHolderRecords(HolderRecord::OPU, p, AWork);
        for (const auto& gp : chain)
            if (!gp->iscontrolled && gp->chain == p.chain && IsSubPublisher(gp->role))
                AddHolderRecords(HolderRecord::OPU, *gp, AWork);
    }
    for (const auto& wp : chain)
        if (wp->iscontrolled && IsWriterRole(wp->role))
            AddHolderRecords(HolderRecord::SWR, *wp, AWork);
    for (const auto& wp : chain)
        if (!wp->iscontrolled && IsWriterRole(wp->role))
            AddHolderRecords(HolderRecord::OWR, *wp, AWork);
}

void CWRExporter::AddWorkDetailRecords(const TWork& AWork)
{
    for (const auto& st : AWork.subtitles) {
        const QString t = CwrTitle(st->Title);
        // Skipped before NextRecord, so an empty subtitle leaves no gap in the record numbers.
        if (t.isEmpty())
            continue;
        NextRecord();
        QString line = Prefix("ALT");
        line += CwrText(t, 60);
        line += QLatin1String("AT");
        line += Spaces(2);
        WriteLine(line);
    }

    // Tested with CwrTitle because it trims its result; CwrName would leave blanks for a text with
    // nothing to write.
    if (!CwrTitle(AWork.interprete).isEmpty()) {
        NextRecord();
        QString line = Prefix("PER");
        line += CwrText(CwrName(AWork.interprete), 45);
        line += Spaces(30 + 11 + 13);
        WriteLine(line);
    }

    // Two letters, three letters or digits, seven digits, as in FR Z03 9800212. Static, so the
    // pattern is built once and not for each work.
    static const QRegularExpression isrcFormat(QStringLiteral("^[A-Z]{2}[0-9A-Z]{3}[0-9]{7}$"));
    for (const auto& rp : AWork.reclist) {
        const TRecording& r = *rp;
        const QString isrc = CwrAlnum(r.ISRC);
        NextRecord();
        QString line = Prefix("REC");
        line.reserve(266);
        line += QLatin1String("00000000");
        line += Spaces(60);
        line += QLatin1String("000000");
        line += Spaces(5);
        line += CwrText(r.FirstAlbumTitle, 60);
        line += CwrText(r.FirstAlbumLabel, 60);
        line += CwrText(r.FirstReleaseCatalogNumber, 18);
        line += CwrText(r.EAN, 13);
        line += CwrText(isrc, 12);
        line += QLatin1String("AU");
        line += Spaces(3);
        WriteLine(line);
        // The record is already written, so a wrong or empty ISRC is reported without leaving out
        // the recording.
        if (!isrcFormat.match(isrc).hasMatch())
            ReportWork(rtError, 213, AWork, isrc);
    }

    if (AWork.IsMusicLibrary) {
        NextRecord();
        QString line = Prefix("ORN");
        line += QLatin1String("LIB");
        line += Spaces(60);
        // Takes the first entry of a list separated by bars, "A1|B2" giving A1, and aligns it to
        // the right.
        line += PadLeftChar(singleUnits(AWork.albumrefs.section(u'|', 0, 0)), u' ', 15);
        line += Spaces(4);
        line += PadLeftChar(singleUnits(AWork.ALabel), u' ', 60);
        line += Spaces(1 + 25 + 12 + 60 + 20 + 4 + 18 + 26 + 21);
        WriteLine(line);
    }

    if (!AWork.Comments.trimmed().isEmpty()) {
        NextRecord();
        QString line = Prefix("ARI");
        line += QLatin1String("000");
        line += Spaces(14);
        line += QLatin1String("ALLRQ");
        line += CwrText(CwrName(AWork.Comments), 160);
        WriteLine(line);
    }
}

// Writes the holder's own line and, for a controlled holder that collects something, its
// territories; a controlled writer then also gets its links to publishers.
void CWRExporter::AddHolderRecords(HolderRecord type, TShareHolder& h, const TWork& work)
{
    // -1 turns the filter off. A holder with no territory or with the world is kept whatever is
    // wanted; one that is left out takes no publisher number.
    if (m_s.wantedTisN != -1 && h.tisn != 0 && h.tisn != kWorld && h.tisn != m_s.wantedTisN)
        return;

    // Numbers run from 1 within a work, controlled publishers first because their sweep comes
    // first.
    if (IsOriginalPublisher(h.role))
        h.pubseqnum = ++m_pubSeq;
    else
        h.pubseqnum = 0;

    if (type == HolderRecord::SPU || type == HolderRecord::OPU) {
        const bool spu = type == HolderRecord::SPU;
        // Both societies are checked for SE only. The line is still written, with blanks where a
        // society is missing.
        if (h.role == u"SE") {
            if (h.idsprdperf == -1)
                ReportHolder(rtError, 208, h);
            if (h.idsprdmech == -1)
                ReportHolder(rtError, 209, h);
        }
        NextRecord();
        QString line = Prefix(spu ? "SPU" : "OPU");
        line.reserve(183);
        // The running number and not h.pubseqnum, which is 0 for an administrator or
        // sub-publisher: these show the number of the publisher they follow.
        line += IntToStrZero(m_pubSeq, 2);
        line += PartyNumber(h.idad);
        line += CwrText(h.fullname, 45);
        if (spu)
            line += u' ';
        else
            line += (h.fullname.trimmed().isEmpty() || h.isunknown) ? u'Y' : u'N';
        line += PadRightSpace(CwrRoleCode(h.role), 2);
        line += Spaces(9);
        line += PadLeftChar(singleUnits(h.ipicode), u'0', 11);
        line += Spaces(14);
        line += Society(h.idsprdperf);
        line += CwrShare(OwnedPR(h));
        line += Society(h.idsprdmech);
        line += CwrShare(OwnedMR(h));
        line += Spaces(3);
        line += CwrShare(h.syncowned);
        line += Spaces(3);
        line += QLatin1String("0000000000000");
        line += Spaces(14);
        line += spu ? PadRightSpace(singleUnits(h.codecg), 14) : Spaces(14);
        line += PadRightSpace(singleUnits(h.cwr_agreementtype).left(2), 2);
        line += u' ';
        WriteLine(line);

        if (!spu)
            return;
        // A publisher that collects nothing has no territory lines.
        if (!(CollectedPR(h) > 0 || CollectedMR(h) > 0 || h.synccoll > 0))
            return;
        // Neither a single territory nor a list is given, so the lines below may fall back on the
        // world; the user is told.
        if (h.tisn == 0 && h.role == u"SE" && h.aggtisn.isEmpty())
            ReportHolder(rtWarning, 207, h);
        AddTerritoryLines(true, h);
        return;
    }

    const bool swr = type == HolderRecord::SWR;
    QString lastName = CwrName(h.lastname);
    // The full name stands in for the missing last name, so the field is still filled, and the
    // holder is reported.
    if (lastName.isEmpty()) {
        lastName = CwrName(h.fullname);
        ReportHolder(rtError, 206, h);
    }
    const QString designation = CwrRoleCode(h.role);
    if (designation.isEmpty())
        ReportHolder(rtError, 203, h);
    NextRecord();
    QString line = Prefix(swr ? "SWR" : "OWR");
    line.reserve(180);
    line += PartyNumber(h.idad);
    line += CwrText(lastName, 45);
    line += CwrText(CwrName(h.firstname), 30);
    if (swr)
        line += u' ';
    else
        line += (h.fullname.trimmed().isEmpty() || h.isunknown) ? u'Y' : u'N';
    line += PadRightSpace(designation, 2);
    line += Spaces(9);
    line += PadLeftChar(singleUnits(h.ipicode), u'0', 11);
    line += Society(h.idsprdperf);
    line += CwrShare(OwnedPR(h));
    line += Society(h.idsprdmech);
    line += CwrShare(OwnedMR(h));
    line += Spaces(3);
    line += CwrShare(h.syncowned);
    line += QLatin1String("  N ");
    line += Spaces(13 + 12 + 1);
    WriteLine(line);

    if (!swr)
        return;
    // A share such as 0.004 counts as nothing here, since CwrShare would write it as 00000.
    // Without a collected share the writer gets neither territories nor PWR lines.
    if (!Collects(CollectedPR(h)) && !Collects(CollectedMR(h)) && !Collects(h.synccoll))
        return;
    AddTerritoryLines(false, h);
    AddPwrLines(h, work);
}

void CWRExporter::AddTerritoryLines(bool spt, const TShareHolder& h)
{
    // Territory numbers restart at 1 for each holder.
    m_territorySeq = 0;
    // The new style uses the holder's own list or country group. The old style looks up the rows
    // for tisn in the reference data, with 0 read as the world.
    if (m_s.NewStyle) {
        if (h.idcountrygroup == 0) {
            // A list that could not be read stops the export, where leaving it out would change
            // the territories declared.
            if (!h.aggtisncodes.valid)
                throw CatalogueExportError(QStringLiteral("Invalid territory list: ") + h.aggtisn);
            if (h.aggtisncodes.codes.isEmpty())
                AddTerritoryRecord(spt, h, true, kWorld);
            for (const int code : h.aggtisncodes.codes)
                AddTerritoryRecord(spt, h, true, code);
        } else if (h.idcountrygroup == -1) {
            AddTerritoryRecord(spt, h, true, kWorld);
        } else {
            // A group can hold exclusions as well as inclusions, so the flag of each member is
            // passed on.
            for (const CwrTerritoryLine& t : m_reference->CountryGroupMembers(h.idcountrygroup))
                AddTerritoryRecord(spt, h, t.include, t.tisn);
        }
        return;
    }
    // A writer gets here only when it collects something, so every row gives a line.
    for (const CwrTerritoryLine& t : m_reference->TerritoriesOfCode(h.tisn == 0 ? kWorld : h.tisn))
        AddTerritoryRecord(spt, h, t.include, t.tisn);
}

void CWRExporter::AddTerritoryRecord(bool spt, const TShareHolder& h, bool include, int tisn)
{
    NextRecord();
    ++m_territorySeq;
    QString line = Prefix(spt ? "SPT" : "SWT");
    line += PartyNumber(h.idad);
    if (spt)
        line += Spaces(6);
    if (include) {
        line += CwrShare(CollectedPR(h));
        line += CwrShare(CollectedMR(h));
        line += CwrShare(h.synccoll);
    } else {
        // Three shares of five digits, all zero: an excluded territory collects nothing.
        line += QLatin1String("000000000000000");
    }
    line += include ? u'I' : u'E';
    line += IntToStrZero(tisn, 4);
    bool changed = false;
    // Y tells the receiver that a collected share differs from the owned one. Under
    // LocalRegistration both come from the same field, so the answer stays N.
    if (!m_s.LocalRegistration)
        changed = h.perfowned != h.perfcoll || h.mechowned != h.mechcoll || h.syncowned != h.synccoll;
    line += changed ? u'Y' : u'N';
    line += IntToStrZero(m_territorySeq, 3);
    WriteLine(line);
}

void CWRExporter::AddPwrLines(const TShareHolder& writer, const TWork& work)
{
    // A null pubSeq leaves the last field out altogether, so the line ends with the writer's
    // number.
    const auto writeLine = [&](int publisherIdad, const QString& publisherName, const QString* pubSeq) {
        NextRecord();
        QString line = Prefix("PWR");
        line += PartyNumber(publisherIdad);
        line += CwrText(publisherName, 45);
        line += Spaces(28);
        line += PartyNumber(writer.idad);
        if (pubSeq)
            line += *pubSeq;
        WriteLine(line);
    };

    if (m_s.NewStyle) {
        // When true, publishers that are not controlled are linked to the writer as well.
        const bool everyPublisher = IsV22() && m_s.Receiver_3LetterCode != u"058";
        for (const auto& pp : work.shlist) {
            const TShareHolder& p = *pp;
            if (p.role != u"E")
                continue;
            // A publisher of another chain is kept only when its nbac is 0.
            if (p.chain != writer.chain && p.nbac != 0)
                continue;
            if (!p.iscontrolled && !everyPublisher)
                continue;
            if (IsV22()) {
                if (p.pubseqnum < 0 || p.pubseqnum > 255)
                    throw CatalogueExportError(QStringLiteral("Range check error"));
                // The number given in this work's publisher lines, so the writer is tied to the
                // right one: 3 is written as 03.
                const QString seq = ZeroPad2(p.pubseqnum);
                writeLine(p.idad, p.fullname, &seq);
            } else {
                writeLine(p.idad, p.fullname, nullptr);
            }
        }
        return;
    }

    const QList<CwrChainPublisher> publishers = m_reference->OriginalPublishers(work.idoeu, writer.chain);
    // Without an original publisher in the writer's chain there is nothing to link: the writer is
    // reported and gets no PWR line.
    if (publishers.isEmpty()) {
        ReportHolder(rtError, 204, writer);
        return;
    }
    for (const CwrChainPublisher& p : publishers)
        writeLine(p.publisher_idad, p.publisher_name, nullptr);
}

void CWRExporter::AddPassFooters(int)
{
    // A pass without works opened no group, so there is none to close.
    if (nbtrans <= 0)
        return;
    // The footer counts itself before it prints the total: a group with one work of four records
    // has 1 + 4 + 1 = 6 lines.
    ++nblinesintransaction;
    ++nbrecs;
    QString line = QStringLiteral("GRT");
    line += IntToStrZero(nbgroups, 5);
    line += IntToStrZero(nbtrans, 8);
    line += IntToStrZero(nblinesintransaction, 8);
    WriteLine(line);
    // Added to the file's total before the reset, which also makes the next pass open a new group.
    nbtotaltransactions += nbtrans;
    nbtrans = 0;
}

void CWRExporter::AddFileFooters()
{
    QString line = QStringLiteral("TRL");
    line += IntToStrZero(nbgroups, 5);
    line += IntToStrZero(nbtotaltransactions, 8);
    // The file header and this trailer are not in nbrecs, hence the two: a file with that one
    // group of 6 lines gives 8.
    line += IntToStrZero(nbrecs + 2, 8);
    WriteLine(line);
}

void CWRExporter::SaveFile()
{
    const QString prefix = QStringLiteral("CW") + Now().toString(QStringLiteral("yy"));
    const int number = NextFileNumber(m_history->HighestNumberAfter(prefix));
    // Number 7 in a year ending in 31, with the codes ABC and XYZ, gives CW310007ABC_XYZ.V22 for
    // version 2.2.
    const QString name = Folder() + prefix + IntToStrZero(number, 4) + m_s.Submitter_3LetterCode + u'_'
                         + m_s.Receiver_3LetterCode + (IsV22() ? QStringLiteral(".V22") : QStringLiteral(".V21"));
    // A small file stays whole in memory until here: Output() still reads it.
    const QByteArray held = m_file ? QByteArray() : m_out;
    // Called even when little or nothing is left in the buffer, because it creates m_file if no
    // earlier spill did, and the lines below need it.
    Spill();
    m_out = held;
    // Closed before the rename, which Windows can refuse for an open file.
    m_file->close();
    std::error_code failed;
    std::filesystem::rename(std::filesystem::path(m_file->fileName().toStdU16String()),
                            std::filesystem::path(name.toStdU16String()), failed);
    if (failed)
        throw CatalogueExportError(Err_CannotWriteFile.format({name, QString::fromLocal8Bit(failed.message())}));
    // Only after the rename has worked: if it fails, the temporary file still removes itself.
    m_file->setAutoRemove(false);
    m_file.reset();
    // A large file is read back from its final name; a small one is still in m_out, and the empty
    // name makes Output use it.
    m_spilledTo = held.isEmpty() ? name : QString();
    FFilename = name;
}

// Drops the output in memory and on disk. After a successful SaveFile the export stays in its
// folder, since m_file no longer holds it.
void CWRExporter::DiscardFile()
{
    m_file.reset(); // a temporary file removes itself
    m_spilledTo.clear();
    m_out.clear();
}

} // namespace vesk
