/*
 * Turns a column template into a one-sheet workbook. The constructor reads the template's lines,
 * AddFileHeaders writes the titles and records which column each known token owns, and AddWork
 * then writes one row per work by looking up those columns. AddFileHeaders must therefore run
 * before the first AddWork: until then each token's column is -1 and no value is written. The
 * cells stay in the workbook object until SaveFile writes it under the name that DefineFilename
 * settled.
 */
#include "catalogexport_generic.h"

#include "platform/core/Ansi.h"
#include "platform/spreadsheet/XlsxWriter.h"
#include "shell/Ravav32.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace vesk {

VESK_RESOURCESTRING(catalogexport_generic, Rep_UnknownToken,
                    "Colonne inconnue dans le modèle : elle ne garde que son titre");
VESK_RESOURCESTRING(catalogexport_generic, Err_CannotWriteGeneric, "Impossible d'écrire le fichier %s : %s");

namespace {

const QString kModule = QStringLiteral("GENERIC");

// The position in this list is the index into m_work, and AddWork uses the same numbers: a token
// added or moved here must be changed there and in kWorkTokens too.
const char* const kWorkTokenNames[] = {"title",      "subtitle", "iswc",  "cocv", "cotage",
                                       "interprete", "film",     "notes", "idoeu"};
// The same rule holds for these suffixes, for the c[0] to c[13] of AddWork and for kHolderTokens.
const char* const kHolderSuffixes[] = {"name",     "ipi",        "controlled", "role",     "depsacem",
                                       "drmsacem", "phonosacem", "perfowned",  "perfcoll", "mechowned",
                                       "mechcoll", "syncowned",  "synccoll",   "chain"};

bool isWriter(const QString& role)
{
    return role == u"A" || role == u"C" || role == u"AC" || role == u"CA" || role == u"AR" || role == u"AD";
}

bool isPublisher(const QString& role)
{
    return role == u"E" || role == u"SE" || role == u"ES" || role == u"CE";
}

// "writer12_chain" -> kind 0, holder 11, suffix 13; false for any other text.
bool parseHolderToken(const QString& token, int& kind, int& holder, int& suffix)
{
    QStringView rest;
    if (token.startsWith(QLatin1String("writer"))) {
        kind = 0;
        rest = QStringView(token).mid(6);
    } else if (token.startsWith(QLatin1String("publisher"))) {
        kind = 1;
        rest = QStringView(token).mid(9);
    } else {
        return false;
    }
    const qsizetype underscore = rest.indexOf(u'_');
    // One or two digits must stand before the underscore, without a leading zero: "writer1_name"
    // passes, "writer01_name" and "writer_name" do not.
    if (underscore <= 0 || underscore > 2 || rest.at(0) == u'0')
        return false;
    int n = 0;
    for (QChar c : rest.left(underscore)) {
        // isDigit also accepts the digits of other scripts, which the second test turns away,
        // since the sum below works from the code of '0'.
        if (!c.isDigit() || c.unicode() > u'9')
            return false;
        n = n * 10 + (c.unicode() - u'0');
    }
    // Keeps the index inside the arrays: "writer20_name" becomes holder 19, "writer21_name" is
    // unknown.
    if (n < 1 || n > GenericExporter::kMaxHolders)
        return false;
    const QStringView name = rest.mid(underscore + 1);
    for (int s = 0; s < 14; ++s)
        if (name == QLatin1String(kHolderSuffixes[s])) {
            holder = n - 1;
            suffix = s;
            return true;
        }
    return false;
}

} // namespace

QStringList GenericExporter::ReadTemplate(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decode(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = decode(bytes.mid(2));
    } else {
        text = fromAnsi(bytes);
    }
    QStringList lines = text.split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    // The line end that closes the last line leaves an empty piece after the split; one such piece
    // is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

GenericExporter::GenericExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName,
                                 const QString& ATemplateFilename)
    : AbstractExporter(std::move(AReportCallBack), AThirdPartyName), XLS(std::make_unique<spreadsheet::XlsxWriter>())
{
    ExportFormat = QStringLiteral("GENERIC");
    RegisterReportClass(kRepUnknownToken, Rep_UnknownToken);
    m_sheet = XLS->addSheet();
    if (QFileInfo::exists(ATemplateFilename))
        sl = ReadTemplate(ATemplateFilename);
    // The arrays start as zeros, and 0 is a real column, so they must be set to -1 before the
    // headers are read.
    m_work.fill(-1);
    for (auto& kind : m_holders)
        for (auto& holder : kind)
            holder.fill(-1);
}

GenericExporter::~GenericExporter() = default;

QString GenericExporter::ExportType() const
{
    return QStringLiteral("Generic");
}

bool GenericExporter::DefineFilename(const QString& AFilename)
{
    AbstractExporter::DefineFilename(AFilename);
    // The text is looked for anywhere in the name, so "list.xlsx" stays as it is while "list"
    // becomes "list.xls".
    if (!FFilename.toLower().contains(QLatin1String(".xls")))
        FFilename += QStringLiteral(".xls");
    return ConfirmOverwrite(AskOverwrite, FFilename);
}

void GenericExporter::AddFileHeaders()
{
    int column = 0;
    for (const QString& raw : std::as_const(sl)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QString token = GetField(line, 1, u':').toLower();
        XLS->writeText(m_sheet, 0, column, GetField(line, 2, u':'));
        cols.insert(token, QString::number(column));
        bool known = false;
        for (int t = 0; t < kWorkTokens; ++t)
            if (token == QLatin1String(kWorkTokenNames[t])) {
                m_work[std::size_t(t)] = column; // a later column of the same token takes the data
                known = true;
            }
        int kind = 0, holder = 0, suffix = 0;
        if (!known && parseHolderToken(token, kind, holder, suffix)) {
            m_holders[std::size_t(kind)][std::size_t(holder)][std::size_t(suffix)] = column;
            known = true;
        }
        // The report counts columns from 1. The unknown token still uses up its column, so those
        // after it keep the places the template gives them.
        if (!known)
            Report(rtWarning, kRepUnknownToken, kModule, column + 1, QStringLiteral("COL"), token, line);
        ++column;
    }
    // Row 0 holds the headers; AddWork increments before writing, so the first work lands in row
    // 1.
    LineNumber = 0;
}

void GenericExporter::AddWork(int, TWork& AWork)
{
    // the writer reports nothing on works: the base is not told of them
    const int row = ++LineNumber;
    const auto text = [&](int column, const QString& value) {
        if (column >= 0 && !value.isEmpty()) // an empty value takes no cell
            XLS->writeText(m_sheet, row, column, value);
    };
    // Unlike an empty text, a zero is written, so a share of 0 shows as a number in its cell.
    const auto number = [&](int column, double value) {
        if (column >= 0)
            XLS->writeNumber(m_sheet, row, column, value);
    };
    text(m_work[0], AWork.title);
    if (AWork.subtitles.Count() > 0)
        text(m_work[1], AWork.subtitles.Items(0)->Title);
    text(m_work[2], AWork.iswc);
    text(m_work[3], AWork.cocv);
    text(m_work[4], AWork.cotage);
    text(m_work[5], AWork.interprete);
    text(m_work[6], AWork.film);
    text(m_work[7], AWork.Comments);
    text(m_work[8], QString::number(AWork.idoeu));

    // Writers and publishers are numbered separately, in list order: roles A, E, C give writer1,
    // publisher1 and writer2. A role in neither group takes no number.
    for (int kind = 0; kind < 2; ++kind) {
        int n = 0;
        for (const auto& hp : AWork.shlist) {
            const TShareHolder& h = *hp;
            if (!(kind == 0 ? isWriter(h.role) : isPublisher(h.role)))
                continue;
            const auto& c = m_holders[std::size_t(kind)][std::size_t(n)];
            text(c[0], h.fullname);
            text(c[1], h.ipicode);
            text(c[2], YesNoLetters[h.iscontrolled ? 1 : 0]);
            text(c[3], GenericRoleCode(h.role));
            number(c[4], h.qpdepsacem);
            number(c[5], h.qpdrmsacem);
            number(c[6], h.qpphonosacem);
            number(c[7], h.perfowned);
            number(c[8], h.perfcoll);
            number(c[9], h.mechowned);
            number(c[10], h.mechcoll);
            number(c[11], h.syncowned);
            number(c[12], h.synccoll);
            text(c[13], h.chain);
            // Stops at 20 holders of a kind; a further one would index past the end of m_holders.
            if (++n == kMaxHolders)
                break;
        }
    }
}

void GenericExporter::SaveFile()
{
    // The spreadsheet library's exception is turned into the exporters' own error, which names the
    // file and carries the library's message.
    try {
        XLS->save(FFilename);
    } catch (const spreadsheet::SpreadsheetError& e) {
        throw CatalogueExportError(Err_CannotWriteGeneric.format({FFilename, e.message()}));
    }
}

} // namespace vesk
