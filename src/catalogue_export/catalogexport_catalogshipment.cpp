/*
 * Renders each work as a run of fixed-width lines that start with the work's seven-digit number
 * and a two-digit line kind. AddWork builds them with the padding helpers and hands them to Line,
 * which encodes them, appends them to m_body and counts them. The letter maps and the role list
 * are cleared for each work, because parents and chain numbers are resolved within one work.
 * AddFileHeaders has to come first, since it starts the line count, and AddFileFooters last, since
 * it writes the totals. The header stays out of m_body and is built at output time.
 */
#include "catalogexport_catalogshipment.h"

#include "platform/core/Ansi.h"
#include "shell/Ravav32.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <cmath>
#include <set>

namespace vesk {

VESK_RESOURCESTRING(catalogexport_catalogshipment, Msg_NamesNotSeparated,
                    "Hmmm, on dirait que vous n'avez pas séparé les noms et prénoms des AD (dans l'atelier)");
VESK_RESOURCESTRING(catalogexport_catalogshipment, Rep_UnknownSociety,
                    "Société inconnue : son nom est laissé vide dans le fichier");
VESK_RESOURCESTRING(catalogexport_catalogshipment, Rep_SocietyOutOfRange,
                    "Numéro de société trop grand pour le fichier (au plus 65535)");
VESK_RESOURCESTRING(catalogexport_catalogshipment, Rep_TooManyLinks,
                    "Plus de 999 ayants droit : les suivants ne sont pas numérotés");
VESK_RESOURCESTRING(catalogexport_catalogshipment, Err_CannotWriteShipment, "Impossible d'écrire le fichier %s : %s");

namespace {

const QString kModule = QStringLiteral("CATSHIP");
// Only the header computes its filler from this. The other lines reach their length through field
// widths that add up, so widening one field means shortening the blanks of the same line.
constexpr int kLineWidth = 212;

// A text cut or blank-padded to `width` characters; a character beyond 16
// bits counts as one (the code page writes it "?").
QString fit(const QString& s, int width)
{
    QString t;
    t.reserve(width);
    for (qsizetype i = 0; i < s.size() && t.size() < width; ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            t += u'?';
            ++i;
        } else {
            t += s[i];
        }
    }
    if (t.size() < width)
        t += QString(width - t.size(), u' ');
    return t;
}

// A number left-padded with "0"; one that does not fit keeps its rightmost
// digits, so that the line keeps its width.
QString zeros(long long value, int width)
{
    // For width 7, 1234 becomes 0001234 and 12345678 becomes 2345678.
    const QString digits = QString::number(value);
    if (digits.size() >= width)
        return digits.right(width);
    return QString(width - digits.size(), u'0') + digits;
}

// A link number or the number of a line within its kind: three digits,
// "+++" past 999 (the work is then reported).
QString number3(int n)
{
    return n > 999 ? QStringLiteral("+++") : zeros(n, 3);
}

QString blanks(int n)
{
    return QString(n, u' ');
}

// A share as a whole number of thousandths (link lines) or hundredths
// (extended links) of a percent, halves to the even neighbour.
QString share(double percent, double scale, int width)
{
    // With the default rounding mode, 50 percent gives 0050000 at scale 1000 and width 7, and
    // 005000 at scale 100 and width 6; 0.125 at scale 100 is 12.5 and rounds to 12.
    return zeros(static_cast<long long>(std::nearbyint(percent * scale)), width);
}

// Names: trimmed, accents folded, ASCII letters raised.
QString nameText(const QString& s)
{
    QString out = RemoveAccents(s.trimmed());
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

bool isCreator(const TShareHolder& h)
{
    return h.roletype == u'A' || h.roletype == u'S';
}

bool isPublisher(const TShareHolder& h)
{
    return h.roletype == u'E';
}

QString kindLetter(const TShareHolder& h)
{
    return isCreator(h) ? QStringLiteral("C") : QStringLiteral("P");
}

QString yn(bool b)
{
    return YesNoLetters[b ? 1 : 0];
}

QString roleDescription(const QString& code)
{
    static const QMap<QString, QString> descriptions{
        {QStringLiteral("E"), QStringLiteral("ORIGINAL PUBLISHER")},
        {QStringLiteral("SE"), QStringLiteral("SUB PUBLISHER")},
        {QStringLiteral("A"), QStringLiteral("AUTHOR")},
        {QStringLiteral("C"), QStringLiteral("COMPOSER")},
        {QStringLiteral("CA"), QStringLiteral("COMPOSER/AUTHOR")},
        {QStringLiteral("AR"), QStringLiteral("ARRANGER")},
        {QStringLiteral("AD"), QStringLiteral("ADAPTER")},
        {QStringLiteral("I"), QStringLiteral("ARTIST")},
        {QStringLiteral("AM"), QStringLiteral("ADMINISTRATOR")},
    };
    return descriptions.value(code);
}

// Days are counted from 30 December 1899 and the fraction is the time of day, dropped by the
// floor: 45000.75 gives 20230315.
QString yyyymmdd(double days)
{
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(days))).toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

CatalogShipmentExporter::CatalogShipmentExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName,
                                                 const QString& ASenderName, int AVersion)
    : AbstractExporter(std::move(AReportCallBack), AThirdPartyName), SenderName(ASenderName), version(AVersion)
{
    ExportFormat = QStringLiteral("CATSHIP");
    RegisterReportClass(kRepUnknownSociety, Rep_UnknownSociety);
    RegisterReportClass(kRepSocietyOutOfRange, Rep_SocietyOutOfRange);
    RegisterReportClass(kRepTooManyLinks, Rep_TooManyLinks);
    m_body.reserve(1 << 16);
}

QString CatalogShipmentExporter::ExportType() const
{
    return QStringLiteral("CatShip");
}

bool CatalogShipmentExporter::DefineFilename(const QString& AFilename)
{
    AbstractExporter::DefineFilename(AFilename);
    // Only an ending counts: LIST.CS is kept, while list.csv becomes list.csv.cs.
    static const QRegularExpression csEnd(QStringLiteral("\\.[Cc][Ss]$"));
    if (!csEnd.match(FFilename).hasMatch())
        FFilename += QStringLiteral(".cs");
    return ConfirmOverwrite(AskOverwrite, FFilename);
}

void CatalogShipmentExporter::AddFileHeaders()
{
    // the header itself is rendered by Output(), with the export's key
    m_headerWritten = true;
    nbrec = 1;
}

void CatalogShipmentExporter::Line(const QString& line)
{
    m_body += toAnsi(line);
    m_body += "\r\n";
    ++nbrec;
}

// Finds the nine-digit parent key. A positive idadparent wins, and -99 skips the search by letter
// and gives zeros. Otherwise the chain letter is looked up: for C, A and CA among the publishers
// in lett_ed, for E and AM among the sub-publishers in lett_se. Another role, an empty letter or a
// letter not found gives 000000000, so both maps have to be filled for the current work
// beforehand.
QString CatalogShipmentExporter::ParentKey(const TShareHolder& h, const QString& roleCode) const
{
    QString key;
    if (h.idadparent > 0) {
        key = QString::number(h.idadparent);
    } else if (h.idadparent != -99) {
        const QString letter = h.chain.trimmed();
        if (!letter.isEmpty()) {
            if (roleCode == u"C" || roleCode == u"A" || roleCode == u"CA")
                key = lett_ed.value(letter);
            else if (roleCode == u"E" || roleCode == u"AM")
                key = lett_se.value(letter);
        }
    }
    return key.size() >= 9 ? key : QString(9 - key.size(), u'0') + key;
}

// Numbers chain letters by first appearance in the work: letters B, A, B give 001, 002, 001. An
// empty letter takes a number like any other.
QString CatalogShipmentExporter::ChainNumber(const TShareHolder& h)
{
    const QString letter = h.chain.trimmed();
    auto it = normlett.find(letter);
    if (it == normlett.end())
        it = normlett.insert(letter, zeros(normlett.size() + 1, 3));
    return it.value();
}

// A society id in four positions: "++++" from 10000 on, as the other
// four-digit fields of the program's files; above 65535 the id is reported.
QString CatalogShipmentExporter::SocietyField4(int id, const TWork& work)
{
    if (id > 65535)
        Report(rtError, kRepSocietyOutOfRange, kModule, work.idoeu, QStringLiteral("W"), work.title,
               QString::number(id));
    return ZeroPad4(id);
}

void CatalogShipmentExporter::AddWork(int PassNumber, TWork& AWork)
{
    AbstractExporter::AddWork(PassNumber, AWork);
    const QString song = zeros(AWork.idoeu, 7);
    capa.clear();
    // Shared by the 18 and 19 lines below, so a holder key is named once per work, as a creator if
    // it is both.
    std::set<int> keysNamed;
    std::set<int> societies;

    // 10: the work
    Line(song + u"10" + u"000" + fit(AWork.title, 50) + u"N" + u"FR" + u"00000000" + yyyymmdd(AWork.datecrea)
         + u"00000000" + u"00000000" + u"00000" + u"N" + u"N" + fit(AWork.interprete, 35) + blanks(54) + u"0001"
         + blanks(15));

    // The letter maps are filled in a pass of their own because a creator's publisher may stand
    // later in the list. When two publishers share a letter, the later one replaces the earlier.
    lett_ed.clear();
    lett_se.clear();
    for (const auto& hp : AWork.shlist) {
        const QString letter = hp->chain.trimmed();
        if (letter.isEmpty())
            continue;
        if (hp->role == u"E" || hp->role == u"CE" || hp->role == u"ES")
            lett_ed.insert(letter, zeros(hp->idad, 9));
        else if (hp->role == u"SE")
            lett_se.insert(letter, zeros(hp->idad, 9));
    }

    // 11 and 51: the links. Link numbers and the numbers of lines within a
    // kind are three digits, left-padded with "0".
    normlett.clear();
    int link = 0;
    int extended = 0;
    bool tooMany = false;
    for (int i = 0; i < AWork.shlist.Count(); ++i) {
        TShareHolder& h = *AWork.shlist.Items(i);
        // Position in the whole list, set even for holders skipped below, whereas link counts only
        // those written. With a skipped holder in second place, the third has cs_linkid 3 and link
        // 2.
        h.cs_linkid = i + 1;
        if (!isCreator(h) && !isPublisher(h))
            continue;
        ++link;
        // Reported once per work; the lines past 999 are still written, with +++ as their number.
        if (link > 999 && !tooMany) {
            tooMany = true;
            Report(rtError, kRepTooManyLinks, kModule, AWork.idoeu, QStringLiteral("W"), AWork.title, QString());
        }
        const QString linkNo = number3(link);
        const QString role = CwrRoleCode(h.role);
        if (!capa.contains(role))
            capa << role;
        const QString parent = ParentKey(h, role);
        const QString chainNo = ChainNumber(h);
        if (h.idsprdperf > 0)
            societies.insert(h.idsprdperf);
        if (h.idsprdmech > 0)
            societies.insert(h.idsprdmech);
        const QString kind = kindLetter(h);
        const QString idad = zeros(h.idad, 9);
        const QString perfSociety = h.idsprdperf > 0 ? SocietyField4(h.idsprdperf, AWork) : blanks(4);
        Line(song + u"11" + linkNo + blanks(2) + kind + idad + fit(role, 4) + blanks(8) + parent + yn(h.iscontrolled)
             + blanks(12) + perfSociety + u"0001" + share(h.mechowned, 1000, 7) + share(h.perfowned, 1000, 7)
             + u"000000000000" + share(h.mechcoll, 1000, 7) + share(h.perfcoll, 1000, 7) + u"000000000000"
             + yn(role == u"SE") + chainNo + blanks(90));
        if (version > 1) {
            ++extended;
            int parentLink = 0;
            const QString letter = h.chain.trimmed();
            // The parent is sought by key and letter together, so a parent listed under several
            // chains is matched in the right one. The first match decides.
            for (int j = 0; j < AWork.shlist.Count(); ++j) {
                const TShareHolder& p = *AWork.shlist.Items(j);
                if (p.idad == h.idadparent && p.chain.trimmed() == letter) {
                    // A parent further down has not had its cs_linkid set in this run yet, so 0 is
                    // written; a parent at the first position gives 1.
                    parentLink = j < i ? p.cs_linkid : 0;
                    break;
                }
            }
            Line(song + u"51" + linkNo + u"000000" + kind + idad + u"0001" + u"Y" + chainNo + u"000" + fit(role, 4)
                 + yn(h.iscontrolled) + u"000000" + share(h.mechowned, 100, 6) + share(h.perfowned, 100, 6)
                 + share(h.syncowned, 100, 6) + u"000000" + share(h.mechcoll, 100, 6) + share(h.perfcoll, 100, 6)
                 + share(h.synccoll, 100, 6) + u"000000" + blanks(4) + u"000000000000" + zeros(h.cs_linkid, 7)
                 + zeros(extended, 7) + zeros(parentLink, 7) + blanks(77));
        }
    }

    // 50: the societies of each creator and publisher
    if (version > 1) {
        int n = 0;
        // the full id in its 19 positions, blanks when none
        const auto society19 = [](int id) {
            // Padded to at least four digits, then with blanks to 19: 58 gives 0058 and fifteen
            // blanks.
            const QString digits = QString::number(id);
            return id > 0 ? fit(QString(std::max<qsizetype>(0, 4 - digits.size()), u'0') + digits, 19) : blanks(19);
        };
        for (const auto& hp : AWork.shlist) {
            const TShareHolder& h = *hp;
            // A holder without either society gets no line and uses up no number, so these numbers
            // can differ from the link numbers.
            if ((!isCreator(h) && !isPublisher(h)) || (h.idsprdperf <= 0 && h.idsprdmech <= 0))
                continue;
            Line(song + u"50" + number3(++n) + zeros(h.idad, 9) + kindLetter(h) + u"0001" + society19(h.idsprdmech)
                 + society19(h.idsprdperf) + blanks(148));
        }
    }

    // 12: the territory, one character shorter than the other lines
    Line(song + u"12" + u"001" + u"0001" + fit(QStringLiteral("DEFAULT TERRITORY"), 65) + blanks(130));

    // 18: creators' names
    int n = 0;
    for (const auto& hp : AWork.shlist) {
        const TShareHolder& h = *hp;
        if (!isCreator(h))
            continue;
        // The test comes before the duplicate check, and the flag is set even when Inform is
        // empty. Nothing in this class clears it again.
        if (h.roletype == u'A' && h.lastname.trimmed().isEmpty() && !alert_separationnomprenom) {
            alert_separationnomprenom = true;
            if (Inform)
                Inform(Msg_NamesNotSeparated);
        }
        if (!keysNamed.insert(h.idad).second)
            continue;
        Line(song + u"18" + number3(++n) + zeros(h.idad, 9) + fit(nameText(h.lastname), 30)
             + fit(nameText(h.firstname), 20) + blanks(50) + fit(h.ipicode, 15) + blanks(55) + u"0000000000000000"
             + blanks(5));
    }
    // 19: publishers' names
    n = 0;
    for (const auto& hp : AWork.shlist) {
        const TShareHolder& h = *hp;
        if (!isPublisher(h) || !keysNamed.insert(h.idad).second)
            continue;
        Line(song + u"19" + number3(++n) + zeros(h.idad, 9) + fit(nameText(h.fullname), 50) + blanks(16)
             + fit(h.ipicode, 15) + blanks(110));
    }
    // 23: the roles used
    n = 0;
    // as_const keeps the loop from detaching the shared list. A code without a description takes
    // no number.
    for (const QString& code : std::as_const(capa)) {
        const QString description = roleDescription(code);
        if (description.isEmpty())
            continue;
        Line(song + u"23" + number3(++n) + fit(code, 4) + fit(description, 30) + blanks(166));
    }
    // 24: the societies used, by ascending id
    n = 0;
    for (int id : societies) {
        const auto it = sprd.find(id);
        if (it == sprd.end())
            Report(rtError, kRepUnknownSociety, kModule, AWork.idoeu, QStringLiteral("W"), AWork.title,
                   QString::number(id));
        Line(song + u"24" + number3(++n) + SocietyField4(id, AWork) + fit(it == sprd.end() ? QString() : it->second, 50)
             + blanks(146));
    }
    // 16: the comment on one line, breaks as blanks, 160 characters at most
    if (!AWork.Comments.isEmpty()) {
        QString comment = AWork.Comments;
        comment.replace(u'\r', u' ').replace(u'\n', u' ');
        const QString text = fit(comment, 160);
        Line(song + u"16" + u"001" + text + blanks(40));
    }
    ++nbsongs;
}

void CatalogShipmentExporter::AddFileFooters()
{
    // The trailer counts itself: with the header and nine lines nbrec is 10 and 11 is written,
    // because the argument is evaluated before Line raises the count.
    Line(QStringLiteral("999999999999") + zeros(nbsongs, 7) + zeros(nbrec + 1, 9) + blanks(184));
}

// Empty until AddFileHeaders has run. The leading fields take 14 + 40 + 8 + 1 + 1 + 6 = 70
// characters, and blanks fill the other 142.
QByteArray CatalogShipmentExporter::HeaderLine() const
{
    if (!m_headerWritten)
        return {};
    return toAnsi(QString(QStringLiteral("000000000000FR") + fit(SenderName.trimmed(), 40)
                          + Today().toString(QStringLiteral("yyyyMMdd")) + u"P" + u"1" + zeros(idExport, 6)
                          + blanks(kLineWidth - 70)))
           + "\r\n";
}

QByteArray CatalogShipmentExporter::Output() const
{
    return HeaderLine() + m_body;
}

void CatalogShipmentExporter::SaveFile()
{
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failure at
    // an earlier step leaves an existing file as it was.
    QSaveFile f(FFilename);
    const QByteArray header = HeaderLine();
    if (!f.open(QIODevice::WriteOnly) || f.write(header) != header.size() || f.write(m_body) != m_body.size()
        || !f.commit()) {
        throw CatalogueExportError(Err_CannotWriteShipment.format({FFilename, f.errorString()}));
    }
}

} // namespace vesk
