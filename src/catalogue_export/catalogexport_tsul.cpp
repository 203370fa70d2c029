/*
 * Writes works as rows of one sheet whose columns are described by data: layoutOf() gives the
 * column table for SubType, and the header row and the work rows are both laid out from it, so
 * they stay aligned only while its base columns match its block widths. The name is settled first,
 * then headers reset the row counter, each work moves it down one row, the footers size the first
 * four columns from the widths gathered on the way, and SaveFile() puts the workbook on disk.
 */
#include "catalogexport_tsul.h"

#include "shell/Ravav32.h"

#include <algorithm>
#include <vector>

namespace vesk {

VESK_RESOURCESTRING(catalogexport_tsul, Err_CannotWriteTsul, "Impossible d'écrire le fichier %s : %s");

namespace {

using spreadsheet::WorkbookWriter;

// What a block column holds.
enum class Field {
    // The column keeps its place and its header, but work rows skip it.
    NotWritten,
    // Goes through Text() with an empty string, which leaves no cell either.
    Empty,
    Name,
    Ipi,
    Controlled,
    Role,
    QpDep,
    QpDrm,
    QpPhono,
    PerfOwned,
    MechOwned,
    SyncOwned,
    PerfColl,
    MechColl,
    SyncColl,
    Chain
};

// The suffix starts with a space because it is appended to a numbered prefix, as in "Composer 1
// Name".
struct BlockColumn {
    const char* suffix;
    Field field;
};

struct WorkColumn {
    const char* header;    // nullptr: no header
    QString TWork::*field; // nullptr with `written`: an empty text
    bool written;
};

// Each base is the zero-based index of the last column before its blocks, so blocks start at base
// + 1. In layout 2, creatorBase is 2 and eight blocks of 14 columns fill 3 to 114; publisherBase
// is therefore 114. A column added to a creator block must move publisherBase by 8, and one added
// to the work columns must move both bases by 1.
struct Layout {
    std::vector<WorkColumn> work;
    int creatorBase, publisherBase, publisherBlocks; // the columns before the blocks
    std::vector<BlockColumn> creator, publisher;     // offsets 1 to width
    std::vector<WorkColumn> tail;                    // after the blocks
};

const std::vector<BlockColumn> kShares2{
    {" Name", Field::Name},
    {" Code", Field::NotWritten},
    {" Controlled", Field::Empty},
    {" Capacity", Field::Role},
    {" SACEMperf", Field::QpDep},
    {" SACEMmechperf", Field::QpDrm},
    {" SACEMmech", Field::QpPhono},
    {" Shareperf", Field::NotWritten},
    {" Sharemechperf", Field::NotWritten},
    {" Sharemech", Field::NotWritten},
    {" Sharesheet", Field::NotWritten},
    {" Shareusr1", Field::NotWritten},
    {" Shareusr2", Field::NotWritten},
    {" Shareusr3", Field::NotWritten},
};

// Index 2 is the " Controlled" entry of kShares2, so reordering that table would change the wrong
// column here. Three more columns bring the block from 14 to 17, hence a publisherBase of 6 + 8 *
// 17 = 142 in layout 3.
std::vector<BlockColumn> shares3()
{
    std::vector<BlockColumn> c = kShares2;
    c[2].field = Field::Controlled;
    c.push_back({" Lettering", Field::Chain});
    c.push_back({" UnusedYet1", Field::Empty});
    c.push_back({" UnusedYet2", Field::Empty});
    return c;
}

const std::vector<BlockColumn> kShares4{
    {" Name", Field::Name},           {" IPICode", Field::Ipi},         {" Controlled", Field::Controlled},
    {" Capacity", Field::Role},       {" SACEMperf", Field::QpDep},     {" SACEMmechperf", Field::QpDrm},
    {" SACEMmech", Field::QpPhono},   {" PerfOwned", Field::PerfOwned}, {" MechOwned", Field::MechOwned},
    {" SyncOwned", Field::SyncOwned}, {" PerfColl", Field::PerfColl},   {" MechColl", Field::MechColl},
    {" SyncColl", Field::SyncColl},   {" Chain", Field::Chain},
};

// Each layout is built on first use and lives until exit, so callers may hold the reference. A
// subtype other than 1 to 3 gets layout 4.
const Layout& layoutOf(int subType)
{
    static const Layout l1{
        {{"Song Title", &TWork::title, true}},
        0,
        48,
        11,
        {{" First Name", Field::Empty},
         {" Surname", Field::Name},
         {" Controlled", Field::Controlled},
         {" Capacity", Field::Role},
         {" Share", Field::QpPhono},
         {" Affiliation", Field::Empty}},
        {{" Name", Field::Name},
         {" Controlled", Field::Controlled},
         {" Capacity", Field::Role},
         {" Share", Field::QpPhono}},
        {{nullptr, nullptr, false},
         {"Production 1 Name", nullptr, false},
         {"Production 2 Name", nullptr, false},
         {"Production 3 Name", nullptr, false},
         {"Notes", nullptr, false}},
    };
    static const Layout l2{
        {{"Song Title", &TWork::title, true},
         {"SACEM work code", &TWork::cocv, true},
         {"Internal work code", &TWork::cotage, true}},
        2,
        114,
        8,
        kShares2,
        kShares2,
        {},
    };
    static const Layout l3{
        {{"Song Title", &TWork::title, true},
         {"SACEM work code", &TWork::cocv, true},
         {"Internal work code", &TWork::cotage, true},
         {"Artist", &TWork::interprete, true},
         {"Film", &TWork::film, true},
         {"UnusedYet1", nullptr, true},
         {"UnusedYet2", nullptr, true}},
        6,
        142,
        8,
        shares3(),
        shares3(),
        {},
    };
    static const Layout l4{
        {{"Song Title", &TWork::title, true},
         {"SACEM work code", &TWork::cocv, true},
         {"ISWC", &TWork::iswc, true},
         {"ISRC", &TWork::isrc, true},
         {"Internal work code", &TWork::cotage, true},
         {"Artist", &TWork::interprete, true},
         {"Film", &TWork::film, true},
         {"Album", &TWork::album, true},
         {"UnusedYet2", nullptr, true}},
        8,
        120,
        8,
        kShares4,
        kShares4,
        {},
    };
    switch (subType) {
    case 1: return l1;
    case 2: return l2;
    case 3: return l3;
    default: return l4;
    }
}

int creatorWidth(const Layout& l)
{
    return int(l.creator.size());
}
int publisherWidth(const Layout& l)
{
    return int(l.publisher.size());
}

bool isCreator(const TShareHolder& h)
{
    return h.roletype == u'A' || h.roletype == u'S';
}

// Layout 1 goes by the broad role type, the others by the exact role, so a holder with the role
// ADM gets no publisher block in layouts 2 to 4.
bool isPublisher(const TShareHolder& h, int subType)
{
    if (subType == 1)
        return h.roletype == u'E';
    return h.role == u"E" || h.role == u"SE" || h.role == u"ES" || h.role == u"CE";
}

} // namespace

// IsXlsx() reads SubType while XLS is being initialised. This works because SubType is declared
// before XLS in the class, and members are initialised in declaration order. The subtype is
// clamped, so 0 becomes 1 and 9 becomes 4.
TSULExporter::TSULExporter(TReportCallback AReportCallBack, const QString& AThirdPartyName, int ASubType)
    : AbstractExporter(std::move(AReportCallBack), AThirdPartyName), SubType(std::clamp(ASubType, 1, 4)),
      XLS(WorkbookWriter::create(IsXlsx() ? WorkbookWriter::Kind::Xlsx : WorkbookWriter::Kind::Xls))
{
    ExportFormat = QStringLiteral("TSUL");
    m_sheet = XLS->addSheet();
}

TSULExporter::~TSULExporter() = default;

QString TSULExporter::ExportType() const
{
    return QStringLiteral("TSUL-") + QString::number(SubType);
}

bool TSULExporter::DefineFilename(const QString& AFilename)
{
    AbstractExporter::DefineFilename(AFilename);
    // The test also accepts .xlsx, which contains .xls. The extension is added before the
    // overwrite question so that the path checked is the one SaveFile() writes.
    if (!FFilename.toLower().contains(QLatin1String(".xls")))
        FFilename += IsXlsx() ? QStringLiteral(".xlsx") : QStringLiteral(".xls");
    return ConfirmOverwrite(AskOverwrite, FFilename);
}

// Counts the header-less tail columns too. Layout 1 gives 48 + 1 + 11 * 4 + 5 = 98.
int TSULExporter::ColumnCount() const
{
    const Layout& l = layoutOf(SubType);
    return l.publisherBase + 1 + l.publisherBlocks * publisherWidth(l) + int(l.tail.size());
}

void TSULExporter::Text(int column, const QString& text)
{
    // an empty value is left without a cell: both workbook formats show the same
    if (text.isEmpty())
        return;
    // Only the first four columns are measured, and the test also keeps the index inside m_widths.
    // Header texts count as well, since they pass through here.
    if (column < 4)
        m_widths[std::size_t(column)] = std::max(m_widths[std::size_t(column)], text.size());
    XLS->writeText(m_sheet, LineNumber, column, text);
}

// Unlike an empty text, a zero is written as a cell. The width is measured on the default text
// form of the number, which has at most six significant digits.
void TSULExporter::Number(int column, double value)
{
    if (column < 4)
        m_widths[std::size_t(column)] = std::max(m_widths[std::size_t(column)], QString::number(value).size());
    XLS->writeNumber(m_sheet, LineNumber, column, value);
}

void TSULExporter::AddFileHeaders()
{
    const Layout& l = layoutOf(SubType);
    LineNumber = 0;
    int column = 0;
    for (const WorkColumn& c : l.work)
        Text(column++, QString::fromLatin1(c.header));
    // The running column carries on from the work columns, which works because each layout has
    // creatorBase + 1 of them.
    for (int k = 1; k <= kCreatorPositions; ++k)
        for (const BlockColumn& c : l.creator)
            Text(column++, QStringLiteral("Composer ") + QString::number(k) + QLatin1String(c.suffix));
    column = l.publisherBase + 1;
    for (int j = 1; j <= l.publisherBlocks; ++j)
        for (const BlockColumn& c : l.publisher)
            Text(column++, QStringLiteral("Publisher ") + QString::number(j) + QLatin1String(c.suffix));
    for (const WorkColumn& c : l.tail) {
        if (c.header)
            Text(column, QString::fromLatin1(c.header));
        // Advances for a column without a header too. In layout 1 the publishers end at column 92,
        // column 93 stays blank and "Production 1 Name" lands on 94.
        ++column;
    }
}

void TSULExporter::AddWork(int PassNumber, TWork& AWork)
{
    AbstractExporter::AddWork(PassNumber, AWork);
    const Layout& l = layoutOf(SubType);
    // Row 0 holds the headers, so the first work goes to row 1.
    ++LineNumber;
    for (int c = 0; c < int(l.work.size()); ++c)
        if (l.work[std::size_t(c)].written)
            Text(c, l.work[std::size_t(c)].field ? AWork.*(l.work[std::size_t(c)].field) : QString());

    // Writes one holder from column `first` on. The column advances for fields that write nothing
    // too, which keeps later values under their headers.
    const auto writeBlock = [&](int first, const std::vector<BlockColumn>& columns, const TShareHolder& h) {
        int column = first;
        for (const BlockColumn& c : columns) {
            switch (c.field) {
            case Field::NotWritten: break;
            case Field::Empty: Text(column, QString()); break;
            case Field::Name: Text(column, h.fullname); break;
            case Field::Ipi: Text(column, h.ipicode); break;
            case Field::Controlled: Text(column, YesNoLetters[h.iscontrolled ? 1 : 0]); break;
            case Field::Role: Text(column, h.role); break;
            case Field::QpDep: Number(column, h.qpdepsacem); break;
            case Field::QpDrm: Number(column, h.qpdrmsacem); break;
            case Field::QpPhono: Number(column, h.qpphonosacem); break;
            case Field::PerfOwned: Number(column, h.perfowned); break;
            case Field::MechOwned: Number(column, h.mechowned); break;
            case Field::SyncOwned: Number(column, h.syncowned); break;
            case Field::PerfColl: Number(column, h.perfcoll); break;
            case Field::MechColl: Number(column, h.mechcoll); break;
            case Field::SyncColl: Number(column, h.synccoll); break;
            case Field::Chain: Text(column, h.chain); break;
            }
            ++column;
        }
    };

    const int holders = AWork.shlist.Count();
    int k = 0;
    // The limit counts holders of every kind, so a creator in ninth place is not written even if
    // fewer than eight blocks are filled. Blocks are filled without gaps: with roles A, E, A in
    // layout 2, the creators start at columns 3 and 17.
    for (int i = 0; i < std::min(holders, kCreatorPositions) && k < kCreatorPositions; ++i) {
        const TShareHolder& h = *AWork.shlist.Items(i);
        if (isCreator(h))
            writeBlock(l.creatorBase + 1 + k++ * creatorWidth(l), l.creator, h);
    }
    // The chain is read again from its start, with its own limit and block counter, so publishers
    // are packed independently of the creators before them.
    int j = 0;
    for (int i = 0; i < std::min(holders, PublisherPositions(SubType)) && j < l.publisherBlocks; ++i) {
        const TShareHolder& h = *AWork.shlist.Items(i);
        if (isPublisher(h, SubType))
            writeBlock(l.publisherBase + 1 + j++ * publisherWidth(l), l.publisher, h);
    }
}

// Must follow the last work, because the widths are complete only then.
void TSULExporter::AddFileFooters()
{
    // a character more than the longest content, as wide as a sheet allows
    for (int c = 0; c < 4; ++c)
        XLS->setColumnWidth(m_sheet, c, double(std::min<qsizetype>(m_widths[std::size_t(c)] + 1, 255)));
}

void TSULExporter::SaveFile()
{
    try {
        XLS->save(FFilename);
    } catch (const spreadsheet::SpreadsheetError& e) {
        // Callers see the same exception type as for the text writers, with the path and the
        // library's message.
        throw CatalogueExportError(Err_CannotWriteTsul.format({FFilename, e.message()}));
    }
}

} // namespace vesk
