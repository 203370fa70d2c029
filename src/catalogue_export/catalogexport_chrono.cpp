/*
 * Fills one sheet of the XLS workbook, which SaveFile writes to disk. LineNumber is the shared
 * cursor, counted from 0: AddFileHeaders fills rows 0 to 2 and sets it to 3, AddWork leaves it on
 * the next free row, and AddFileFooters puts the total below. A work's row and its holders' rows
 * share the same columns, so what some cells hold depends on the kind of row. The headers have to
 * come before the first work, as they also reset CountWorks.
 */
#include "catalogexport_chrono.h"

#include "platform/spreadsheet/XlsxWriter.h"
#include "shell/Ravav32.h"

#include <QDate>

#include <cmath>

namespace vesk {

VESK_RESOURCESTRING(catalogexport_chrono, Err_CannotWriteChrono, "Impossible d'écrire le fichier %s : %s");

namespace {

// An empty value is left without a cell: the sheet shows the same, and an
// empty text cell costs the .xlsx writer a pass over the sheet at saving.
void writeText(spreadsheet::XlsxWriter& x, int sheet, int row, int column, const QString& text)
{
    if (!text.isEmpty())
        x.writeText(sheet, row, column, text);
}

struct Header {
    const char* english;
    const char* french;
    const char* token;
};

// The index is the column number, so AddWork's fixed column numbers have to follow any reordering
// here.
const Header kHeaders[18] = {
    {"Work title", "Titre de l'oeuvre", "WORK_TITLE"},
    {"IP name", "Nom de l'ayant droit", "IP_NAME"},
    {"ISWC / IPI codes", "Codes ISWC / IPI", "ISWC_IPI"},
    {"IP role", "Rôle de l'ayant droit", "IP_ROLE"},
    {"IP Controlled", "Ayant droit contrôlé", "IP_CONTROLLED"},
    {"Co-Pub manager", "Gère la CoEd", "IP_COPUB_MANAGER"},
    {"IP chain", "Lettrage", "IP_CHAIN"},
    {"Perf owned", "DEP possédé", "PERF_OWNED"},
    {"Perf collectible", "DEP collectable", "PERF_COLLECTIBLE"},
    {"Mech owned", "Phono possédé", "MECH_OWNED"},
    {"Mech collectible", "Phono collectable", "MECH_COLLECTIBLE"},
    {"Subtitle", "Sous-titre", "SUBTITLE"},
    {"CoCv code", "Code CoCv", "COCV_CODE"},
    {"Territory", "Territoire", "TERRITORY"},
    {"Artist", "Interprète", "ARTIST"},
    {"Film", "Film", "FILM"},
    {"Comments", "Commentaires", "COMMENTS"},
    {"Registration date", "Date de dépôt", "REGISTRATION_DATE"},
};

QString yn(bool b)
{
    return YesNoLetters[b ? 1 : 0];
}

// The IPI number on 11 digits, or nothing for a holder without one.
QString ipiText(const QString& ipi)
{
    // 123456789 becomes 00123456789, and a longer text is cut to 11 characters. An empty one
    // becomes eleven zeros, which the next line turns back into nothing.
    QString t = ipi.size() < 11 ? QString(11 - ipi.size(), u'0') + ipi : ipi.left(11);
    return t == u"00000000000" ? QString() : t;
}

} // namespace

ChronoExporter::ChronoExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName)
    : AbstractExporter(std::move(AReportCallBack), AThirdPartyName), XLS(std::make_unique<spreadsheet::XlsxWriter>())
{
    ExportFormat = QStringLiteral("CHRONO");
    m_sheet = XLS->addSheet();
}

ChronoExporter::~ChronoExporter() = default;

QString ChronoExporter::ExportType() const
{
    return QStringLiteral("Chrono");
}

bool ChronoExporter::DefineFilename(const QString& AFilename)
{
    AbstractExporter::DefineFilename(AFilename);
    if (!FFilename.toLower().contains(QLatin1String(".xlsx")))
        FFilename += QStringLiteral(".xlsx");
    return ConfirmOverwrite(AskOverwrite, FFilename);
}

void ChronoExporter::AddFileHeaders()
{
    for (int c = 0; c < 18; ++c) {
        XLS->writeText(m_sheet, 0, c, QString::fromUtf8(kHeaders[c].english));
        XLS->writeText(m_sheet, 1, c, QString::fromUtf8(kHeaders[c].french));
        XLS->writeText(m_sheet, 2, c, QString::fromUtf8(kHeaders[c].token));
    }
    LineNumber = 3;
    CountWorks = 0;
}

void ChronoExporter::AddWork(int, TWork& AWork)
{
    // the writer reports nothing: the base is not told of the work
    ++CountWorks;
    const int r = LineNumber;
    // Columns 21 and 22 lie beyond the 18 headed ones.
    XLS->writeNumber(m_sheet, r, 21, CountWorks);
    XLS->writeNumber(m_sheet, r, 22, AWork.idoeu);
    writeText(*XLS, m_sheet, r, 0, AWork.title);
    writeText(*XLS, m_sheet, r, 2, AWork.iswc);
    if (AWork.subtitles.Count() > 0)
        writeText(*XLS, m_sheet, r, 11, AWork.subtitles.Items(0)->Title);
    writeText(*XLS, m_sheet, r, 12, AWork.cocv);
    writeText(*XLS, m_sheet, r, 13, AWork.territory);
    writeText(*XLS, m_sheet, r, 14, AWork.interprete);
    writeText(*XLS, m_sheet, r, 15, AWork.film);
    writeText(*XLS, m_sheet, r, 16, AWork.Comments);
    // The floor drops the time of day: 45000.75 is written as 15 March 2023.
    if (AWork.datedepot != NoDate)
        XLS->writeDate(m_sheet, r, 17, QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(AWork.datedepot))));
    for (const auto& hp : AWork.shlist) {
        const TShareHolder& h = *hp;
        // Raised before use, so holders start on the row below the work. A first work with two
        // holders takes rows 3, 4 and 5 and leaves LineNumber at 6.
        const int row = ++LineNumber;
        writeText(*XLS, m_sheet, row, 1, h.fullname);
        writeText(*XLS, m_sheet, row, 2, ipiText(h.ipicode));
        writeText(*XLS, m_sheet, row, 3, h.role);
        writeText(*XLS, m_sheet, row, 4, yn(h.iscontrolled));
        writeText(*XLS, m_sheet, row, 5, yn(h.iscopubmanager));
        writeText(*XLS, m_sheet, row, 6, h.chain);
        XLS->writeNumber(m_sheet, row, 7, h.perfowned);
        XLS->writeNumber(m_sheet, row, 8, h.perfcoll);
        XLS->writeNumber(m_sheet, row, 9, h.mechowned);
        XLS->writeNumber(m_sheet, row, 10, h.mechcoll);
        // Columns 13 and 14 hold territory and artist on a work's row, and these two values on a
        // controlled holder's; {} counts as no value.
        if (h.iscontrolled) {
            if (h.aggtisn != u"{}")
                writeText(*XLS, m_sheet, row, 13, h.aggtisn);
            writeText(*XLS, m_sheet, row, 14, h.aggtisnname);
        }
    }
    ++LineNumber;
}

void ChronoExporter::AddFileFooters()
{
    // LineNumber already stands on a free row, so adding 2 leaves two empty rows before the total:
    // 6 becomes 8.
    LineNumber += 2;
    XLS->writeText(m_sheet, LineNumber, 0, u"### " + QString::number(CountWorks) + u" work(s)");
    // Row 2 holds the tokens, which a height of 0 hides while they stay in the file.
    XLS->setRowHeight(m_sheet, 2, 0);
    for (int c : {0, 1, 11, 14, 15, 16, 17})
        XLS->setColumnWidth(m_sheet, c, kWideColumn / 256.0);
    for (int c : {2, 13, 18})
        XLS->setColumnWidth(m_sheet, c, kNarrowColumn / 256.0);
}

void ChronoExporter::SaveFile()
{
    try {
        // The writer's own error is turned into the export's error type, with the path and message
        // in it.
        XLS->save(FFilename);
    } catch (const spreadsheet::SpreadsheetError& e) {
        throw CatalogueExportError(Err_CannotWriteChrono.format({FFilename, e.message()}));
    }
}

} // namespace vesk
