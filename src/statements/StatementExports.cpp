/*
 * Turns the open statement lines in dm.qbm into exchange files: a delimited text file or workbook,
 * two workbooks with fixed columns, and a fixed-width text file that comes with a workbook of its
 * income codes. The exports do not open the query, so InitializeReport must have prepared the
 * holder, the lines and the period before one is called. Each export walks the rows by index and
 * reads fields by name through small helpers, then names its file with dm.ExportFileName.
 * Fixed-width output goes through a MaestroLine, which separates reading a row from laying out its
 * characters. Write errors from the workbook and text helpers here leave as a Failure naming the
 * file.
 */
#include "StatementExports.h"
#include "StatementData.h"

#include "platform/core/Ansi.h"
#include "platform/spreadsheet/WorkbookWriter.h"
#include "shell/zelExporter.h"

#include <QDir>
#include <QSaveFile>

#include <cmath>

namespace vesk::statements {

namespace {

// A field the data set does not have gives a null value instead of an error, so the callers handle
// an absent column exactly like an SQL null.
QVariant cell(const db::DataSet& d, int row, const char* field)
{
    const int f = d.fieldIndex(QLatin1String(field));
    return f < 0 ? QVariant() : d.valueAt(row, f);
}

// A null or absent field becomes an empty string, so text columns need no null test of their own.
QString text(const db::DataSet& d, int row, const char* field)
{
    return cell(d, row, field).toString();
}

// Follows the holder's language, not the language of the file's captions. MaestroLine::fromRow
// does not use it and takes nompays for all holders.
QString country(const TDMDecomptes& dm, int row)
{
    return text(dm.qbm, row, dm.english() ? "nompays_en" : "nompays");
}

// The title from the film's contract wins; the line's own filmtitle serves only when the contract
// title is null or empty.
QString film(const db::DataSet& d, int row)
{
    const QString contract = text(d, row, "contrattiredufilm");
    return contract.isEmpty() ? text(d, row, "filmtitle") : contract;
}

// --- fixed-width fields -----------------------------------------------------------

QString zeros(qint64 value, int width)
{
    // The result has exactly width characters, because later fields of a record are found by
    // position. A short number is filled on the left, zeros(42, 6) giving "000042"; a longer one
    // keeps its last digits, zeros(1234567, 6) giving "234567".
    QString t = QString::number(value);
    if (t.size() > width)
        return t.right(width);
    return t.rightJustified(width, QLatin1Char('0'));
}

// Cuts or fills on the right to exactly width characters, so a long title cannot push the
// following fields out of place.
QString blanks(const QString& value, int width)
{
    return value.left(width).leftJustified(width, QLatin1Char(' '));
}

// Gives the digits of an amount without decimal point or sign: -12.34 with factor 100 becomes
// 1234, and the caller writes the sign apart with sign(). Rounds to the nearest integer; under the
// default rounding mode an exact half goes to the even neighbour, so 0.125 with factor 100 gives
// 12.
qint64 scaled(double value, double factor)
{
    return qint64(std::nearbyint(std::fabs(value) * factor));
}

// Zero counts as positive. The test is on the unrounded value, so -0.001 still gives "-" next to
// digits that are all zero.
QString sign(double value)
{
    return value < 0 ? QStringLiteral("-") : QStringLiteral("+");
}

// The two-character income code is the type of right plus 20: type 5 gives "25", type 79 gives
// "99". From type 80 on the sum no longer fits two digits and "++" takes its place. The offset
// must stay equal to the one in WriteMaestroTypesWorkbook, which lists the codes for the reader of
// the file.
QString incomeCode(int typedroits)
{
    const int code = 20 + typedroits;
    return code >= 100 ? QStringLiteral("++") : zeros(code, 2);
}

void writeLines(const QStringList& lines, const QString& fileName)
{
    // The whole content is built in memory first, which lets the size returned by write be
    // compared with what was meant to be written. Each record ends in CR LF, the last one
    // included; the file is opened without text mode, so these bytes are not translated again.
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += toAnsi(l) + "\r\n";
    // QSaveFile writes to a temporary file and replaces the target at commit. If opening, writing
    // or committing fails, the chain stops there and a file already present under that name keeps
    // its old content.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw Failure(QStringLiteral("Impossible d'écrire le fichier %1 : %2")
                          .arg(QDir::toNativeSeparators(fileName), out.errorString()));
}

// Rethrows a writer's Failure with the path in front of its message, so the user sees which file
// could not be written. Other exception types pass through unchanged.
void save(spreadsheet::WorkbookWriter& w, const QString& fileName)
{
    try {
        w.save(fileName);
    } catch (const Failure& e) {
        throw Failure(QStringLiteral("Impossible d'écrire le fichier %1 : %2")
                          .arg(QDir::toNativeSeparators(fileName), e.message()));
    }
}

} // namespace

// Gives the English short code for a type of right when the holder reads English, otherwise the
// code as it stands.
QString TranslateExportLabel(const QString& code, bool english)
{
    if (!english)
        return code;
    // Several codes share one English label, so the translation cannot be reversed: both DEP and
    // ETDEP give PERF. The comparison is exact, including case.
    static const std::pair<const char*, const char*> map[] = {
        {"DEP", "PERF"},   {"ETDEP", "PERF"},  {"DRM", "MCHPRF"},   {"ETDRM", "MCHPRF"}, {"PHO", "MECH"},
        {"PHONO", "MECH"}, {"ETPHO", "MECH"},  {"ETPHONO", "MECH"}, {"DIV", "OTHER"},    {"ETDIV", "OTHER"},
        {"ETR", "FORGN"},  {"PAP", "SHEET"},   {"ETPAP", "SHEET"},  {"ALB", "FOLIO"},    {"ETALB", "FOLIO"},
        {"LIC", "LICEN"},  {"ETLIC", "LICEN"},
    };
    for (const auto& [from, to] : map)
        if (code == QLatin1String(from))
            return QLatin1String(to);
    // A code without an entry is passed on untouched, so a new type of right still shows up in the
    // file.
    return code;
}

// The value is already a percentage and is not multiplied: 12.5 gives "12.5000%". QString::number
// ignores the locale, so the decimal separator is a point whatever the statement's own number
// format.
QString PercentText(double value)
{
    return QString::number(value, 'f', 4) + QLatin1Char('%');
}

// --- text file or workbook ---------------------------------------------------------

void ExportCSV(TDMDecomptes& dm, bool wantxls, const QString& wanteddevise)
{
    TZelExporter e;
    // The format flag and the file extension both come from wantxls and must change together.
    e.FWantExcel = wantxls;
    e.FFileName = dm.ExportFileName(wanteddevise, wantxls ? QStringLiteral(".xlsx") : QStringLiteral(".csv"));
    struct F {
        char type;
        const char* token;
        const char* caption;
    };
    // The order here is the order of the columns. The tokens are the keys used by SetValue in the
    // row loop below, so a token added or renamed here has to be changed there as well.
    static const F fields[] = {
        {'S', "payeecode", "PayeeCode"},
        {'S', "payeename", "PayeeName"},
        {'S', "accountcode", "AccountCode"},
        {'S', "accountname", "AccountName"},
        {'S', "workcode1type", "WorkCode1Type"},
        {'S', "workcode1code", "WorkCode1Code"},
        {'S', "workcode2type", "WorkCode2Type"},
        {'S', "workcode2code", "WorkCode2Code"},
        {'S', "workcode3type", "WorkCode3Type"},
        {'S', "workcode3code", "WorkCode3Code"},
        {'S', "worktitle", "WorkTitle"},
        {'S', "composersauthors", "ComposersAuthors"},
        {'S', "publishers", "Publishers"},
        {'S', "country", "Country"},
        {'I', "tisn", "TisN"},
        {'D', "date", "Date"},
        {'S', "typeofrightcode", "TypeOfRightCode"},
        {'S', "typeofrighttext", "TypeOfRightText"},
        {'S', "familyofright", "FamilyOfRight"},
        {'S', "source", "Source"},
        {'S', "albumref", "AlbumRef"},
        {'S', "filmtitle", "FilmTitle"},
        {'S', "episodetitle", "EpisodeTitle"},
        {'I', "units", "Units"},
        {'F', "sharecollected", "ShareCollected"},
        {'F', "amountcollected", "AmountCollected"},
        {'F', "yourshare", "YourShare"},
        {'F', "amountdue", "AmountDue"},
        {'S', "currency", "Currency"},
    };
    for (const F& f : fields)
        e.AddField(QLatin1Char(f.type), QLatin1String(f.token), QLatin1String(f.caption));
    // The header is written after all the fields have been declared and before the first line.
    e.WriteHeader();
    const db::DataSet& q = dm.qbm;
    // The payee is the holder of the statement and is the same on all lines; the account, read per
    // line from idadreel and nomadreel, may be someone else.
    const QString payee = dm.qAD.text(u"idad"), payeeName = dm.qAD.text(u"nom");
    for (int r = 0; r < q.rowCount(); ++r) {
        // All declared fields are set again for each row, so a line does not depend on what the
        // exporter keeps from the line before.
        e.SetValue(QStringLiteral("payeecode"), payee);
        e.SetValue(QStringLiteral("payeename"), payeeName);
        // A line without an account of its own gets "0" as its account code rather than an empty
        // field.
        const QVariant real = cell(q, r, "idadreel");
        e.SetValue(QStringLiteral("accountcode"), real.isNull() ? QStringLiteral("0") : real.toString());
        e.SetValue(QStringLiteral("accountname"), text(q, r, "nomadreel"));
        e.SetValue(QStringLiteral("workcode1type"), QStringLiteral("internal"));
        e.SetValue(QStringLiteral("workcode1code"), text(q, r, "idoeu"));
        e.SetValue(QStringLiteral("workcode2type"), QStringLiteral("ISWC"));
        e.SetValue(QStringLiteral("workcode2code"), text(q, r, "codeiswc"));
        e.SetValue(QStringLiteral("workcode3type"), QStringLiteral("SACEMcode"));
        e.SetValue(QStringLiteral("workcode3code"), text(q, r, "codecocv"));
        e.SetValue(QStringLiteral("worktitle"), text(q, r, "titrefull"));
        e.SetValue(QStringLiteral("composersauthors"), text(q, r, "noms_createurs"));
        e.SetValue(QStringLiteral("publishers"), text(q, r, "nomsediteurs"));
        e.SetValue(QStringLiteral("country"), country(dm, r));
        e.SetValue(QStringLiteral("tisn"), cell(q, r, "tisn"));
        e.SetValue(QStringLiteral("date"), cell(q, r, "dateorigine"));
        e.SetValue(QStringLiteral("typeofrightcode"), text(q, r, "torshort"));
        e.SetValue(QStringLiteral("typeofrighttext"), text(q, r, "torlong"));
        e.SetValue(QStringLiteral("familyofright"), text(q, r, "familyname"));
        e.SetValue(QStringLiteral("source"), text(q, r, "provenance"));
        e.SetValue(QStringLiteral("albumref"), text(q, r, "refalbum"));
        e.SetValue(QStringLiteral("filmtitle"), film(q, r));
        e.SetValue(QStringLiteral("episodetitle"), text(q, r, "episodetitle"));
        e.SetValue(QStringLiteral("units"), cell(q, r, "quantite"));
        e.SetValue(QStringLiteral("sharecollected"), cell(q, r, "qprecue"));
        e.SetValue(QStringLiteral("amountcollected"), cell(q, r, "montant"));
        e.SetValue(QStringLiteral("yourshare"), cell(q, r, "qp"));
        e.SetValue(QStringLiteral("amountdue"), cell(q, r, "du"));
        e.SetValue(QStringLiteral("currency"), text(q, r, "devise"));
        e.WriteLine();
    }
    e.SaveFile();
}

// --- Counterpoint workbook -----------------------------------------------------------

void ExportExcelCounterpoint(TDMDecomptes& dm, const QString& wanteddevise)
{
    // The 38 captions fix the layout, and the rows below address columns by number: 13 is
    // Territory, 19 Production, 21 Episode. Inserting a caption shifts these numbers. Columns the
    // loop does not fill keep their caption and stay empty.
    static const char* const captions[] = {"Member Reference",
                                           "Member Name",
                                           "Work Number",
                                           "Song Title",
                                           "Song Composer(s)",
                                           "Catalog No",
                                           "Units",
                                           "Source of Income",
                                           "Percentage Received",
                                           "Income Type",
                                           "Amount",
                                           "Date From (MM/YYYY)",
                                           "Date To (MM/YYYY)",
                                           "Territory",
                                           "Extra Info",
                                           "Wholesale Price",
                                           "Retail Price",
                                           "Dealer Price",
                                           "Secondary Title",
                                           "Production",
                                           "Production Code",
                                           "Episode",
                                           "Episode Code",
                                           "ISWC",
                                           "Duration (Number of seconds)",
                                           "Usage",
                                           "ISRC",
                                           "Artist",
                                           "Exploitation Source Name",
                                           "Usage Count",
                                           "Exploitation Source Code",
                                           "Time of Day",
                                           "IPI",
                                           "Instrumental or Vocal Use",
                                           "ISAN",
                                           "Album",
                                           "Right Owner",
                                           "Owner Role"};
    // The writer kind must agree with the .xls suffix given to save at the end.
    auto w = spreadsheet::WorkbookWriter::create(spreadsheet::WorkbookWriter::Kind::Xls);
    const int sh = w->addSheet();
    // Longest text seen in each of the first ten columns, in characters. The col < 10 tests in the
    // two lambdas keep later columns from writing past this array.
    int widths[10] = {};
    auto put = [&](int row, int col, const QString& t) {
        w->writeText(sh, row, col, t);
        if (col < 10)
            widths[col] = std::max(widths[col], int(t.size()));
    };
    // A null leaves the cell empty, so that a missing figure is not mistaken for zero. The width
    // is estimated from QString::number, which uses at most six significant digits, not from the
    // way the spreadsheet displays the cell.
    auto number = [&](int row, int col, const QVariant& v) {
        if (v.isNull())
            return;
        w->writeNumber(sh, row, col, v.toDouble());
        if (col < 10)
            widths[col] = std::max(widths[col], int(QString::number(v.toDouble()).size()));
    };
    // Captions pass through put as well, so a column is never narrower than its heading.
    for (int c = 0; c < 38; ++c)
        put(0, c, QLatin1String(captions[c]));
    const db::DataSet& q = dm.qbm;
    const bool en = dm.english();
    for (int r = 0; r < q.rowCount(); ++r) {
        // Row 0 holds the captions, so data row r goes to sheet row r + 1.
        const int row = r + 1;
        put(row, 0, QString());
        put(row, 1, QString());
        put(row, 2, text(q, r, "idoeu"));
        put(row, 3, text(q, r, "titrefull"));
        put(row, 4, text(q, r, "noms_createurs"));
        put(row, 5, text(q, r, "refalbum"));
        number(row, 6, cell(q, r, "quantite"));
        put(row, 7, text(q, r, "provenance"));
        number(row, 8, cell(q, r, "qprecue"));
        // The only column whose content is translated through the label table; a holder who does
        // not read English gets the raw code.
        put(row, 9, TranslateExportLabel(text(q, r, "codetypedroits"), en));
        number(row, 10, cell(q, r, "du"));
        put(row, 13, country(dm, r));
        // Takes the contract title alone, without the fallback to filmtitle that film() makes.
        put(row, 19, text(q, r, "contrattiredufilm"));
        put(row, 21, text(q, r, "episodetitle"));
    }
    // Widths can be set only after all rows are written, since any row may hold the longest text.
    // Two characters are added as margin: "Percentage Received" has 19, so its column is at least
    // 21 wide.
    for (int c = 0; c < 10; ++c)
        w->setColumnWidth(sh, c, widths[c] + 2);
    save(*w, dm.ExportFileName(wanteddevise, QStringLiteral("-maestro.xls")));
}

// --- ZePublisher workbook --------------------------------------------------------------

void ExportZePub(TDMDecomptes& dm, const QString& wanteddevise)
{
    // The 25 captions are matched by position with the column numbers 0 to 24 written in the row
    // loop.
    static const char* const captions[] = {
        "ZPDBID",           "ZPROYID",       "PayeeCode",   "PayeeName",      "AccountNum",
        "AccountName",      "RoyPeriodFrom", "RoyPeriodTo", "ZPWRKCODE",      "WorkTitle",
        "ComposersAuthors", "SourceIncCode", "SourceInc",   "TypeRight",      "CatalogNumber",
        "CatalogTitle",     "CatalogType",   "QtyDuration", "CollectedShare", "GrossAmountSty",
        "PaidToOtherIP",    "NetAmountSty",  "ClientShare", "ClientAmount",   "CueExport"};
    auto w = spreadsheet::WorkbookWriter::create(spreadsheet::WorkbookWriter::Kind::Xlsx);
    const int sh = w->addSheet();
    for (int c = 0; c < 25; ++c)
        w->writeText(sh, 0, c, QLatin1String(captions[c]));
    const db::DataSet& q = dm.qbm;
    const bool en = dm.english();
    const QString nom = dm.qAD.text(u"nom"), idad = dm.qAD.text(u"idad");
    // The royalty id joins the short period title in the holder's language and the holder's
    // number, without a separator: a title "2020-1" and holder 42 give "2020-142". It is the same
    // on all rows.
    const QString royid = (en ? dm.qPeriodes.subtitle_en_short : dm.qPeriodes.subtitle_lo_short) + idad;
    // The period bounds are written as text such as "20200131", not as spreadsheet dates. An
    // invalid date gives an empty string.
    const QString from = dm.qPeriodes.datemin.toString(QStringLiteral("yyyyMMdd")),
                  to = dm.qPeriodes.datemax.toString(QStringLiteral("yyyyMMdd"));
    auto number = [&](int row, int col, const QVariant& v) {
        if (!v.isNull())
            w->writeNumber(sh, row, col, v.toDouble());
    };
    for (int r = 0; r < q.rowCount(); ++r) {
        const int row = r + 1;
        w->writeText(sh, row, 0, nom);
        w->writeText(sh, row, 1, royid);
        w->writeText(sh, row, 2, idad);
        w->writeText(sh, row, 3, nom);
        w->writeText(sh, row, 4, text(q, r, "idadreel"));
        w->writeText(sh, row, 5, text(q, r, "nomadreel"));
        w->writeText(sh, row, 6, from);
        w->writeText(sh, row, 7, to);
        // The work number carries the literal prefix "idoeu", so work 123 is written "idoeu123".
        w->writeText(sh, row, 8, QStringLiteral("idoeu") + text(q, r, "idoeu"));
        w->writeText(sh, row, 9, text(q, r, "titrefull"));
        w->writeText(sh, row, 10, text(q, r, "noms_createurs"));
        w->writeText(sh, row, 11, text(q, r, "typedroits"));
        w->writeText(sh, row, 12, text(q, r, "torlong"));
        w->writeText(sh, row, 13, text(q, r, "torshort"));
        w->writeText(sh, row, 14, text(q, r, "refalbum"));
        w->writeText(sh, row, 15, text(q, r, "provenance"));
        w->writeText(sh, row, 16, text(q, r, "familyname"));
        number(row, 17, cell(q, r, "quantite"));
        // A null collected share leaves its cell empty, whereas a null qp, converted to 0 further
        // down, is written as "0.0000%".
        if (const QVariant v = cell(q, r, "qprecue"); !v.isNull())
            w->writeText(sh, row, 18, PercentText(v.toDouble()));
        number(row, 19, cell(q, r, "montant"));
        // Nothing is reported as paid to others, which is why the net amount in column 21 repeats
        // the gross amount of column 19.
        w->writeText(sh, row, 20, QStringLiteral("0"));
        number(row, 21, cell(q, r, "montant"));
        w->writeText(sh, row, 22, PercentText(cell(q, r, "qp").toDouble()));
        number(row, 23, cell(q, r, "du"));
        w->writeNumber(sh, row, 24, 1);
    }
    save(*w, dm.ExportFileName(wanteddevise, QStringLiteral("_zp.xlsx")));
}

// --- Maestro -------------------------------------------------------------------------------

MaestroLine MaestroLine::fromRow(const db::DataSet& d, int row, QDate datemin, QDate datemax)
{
    // Nulls and absent fields end up as 0 or empty text, so MaestroRecord needs no null handling.
    // The period dates come from the caller because they belong to the statement, not to the line.
    MaestroLine l;
    l.titrefull = text(d, row, "titrefull");
    l.codetypedroits = text(d, row, "codetypedroits");
    l.nomsauteurs = text(d, row, "nomsauteurs");
    l.refalbum = text(d, row, "refalbum");
    l.terr3lettercode = text(d, row, "terr3lettercode");
    // This is the line's own film title; the contract title that film() prefers is not used here.
    l.filmtitle = text(d, row, "filmtitle");
    l.provenance = text(d, row, "provenance");
    l.nompays = text(d, row, "nompays");
    l.idoeu = cell(d, row, "idoeu").toLongLong();
    l.quantite = cell(d, row, "quantite").toLongLong();
    l.typedroits = cell(d, row, "typedroits").toInt();
    l.qprecue = cell(d, row, "qprecue").toDouble();
    l.montant = cell(d, row, "montant").toDouble();
    l.du = cell(d, row, "du").toDouble();
    l.qp = cell(d, row, "qp").toDouble();
    l.datemin = datemin;
    l.datemax = datemax;
    return l;
}

QString MaestroRecord(const MaestroLine& l, bool UseAS400)
{
    // Builds one record without its line end, as a plain concatenation in which each piece must
    // keep its exact width. The AS400 layout adds up to 751 characters, the other to 349. Changing
    // one width moves all the fields after it, so check the total after an edit.
    const QString income = incomeCode(l.typedroits);
    QString s;
    if (UseAS400) {
        s += zeros(0, 4) + QStringLiteral("000000") + QStringLiteral("1") + zeros(0, 6);
        s += blanks(l.titrefull, 50) + zeros(l.idoeu, 7) + blanks(l.codetypedroits, 40) + blanks(l.nomsauteurs, 40);
        s += blanks(l.codetypedroits, 4) + income + QString(15, QLatin1Char(' '));
        // Shares are written in hundredths of a percent: a qprecue of 50 gives "005000" here, and
        // "05000" in the five-digit field of the other layout.
        s += QStringLiteral("00000000") + QStringLiteral("0000") + zeros(scaled(l.qprecue, 100), 6)
             + QStringLiteral("0000");
        // In this layout the sign follows the digits: -12.34 is written "000000000001234-".
        s += zeros(scaled(l.montant, 100), 15) + sign(l.montant);
        s += zeros(l.quantite, 7) + sign(double(l.quantite));
        s += zeros(scaled(l.du, 100), 15) + sign(l.du);
        // The holder's share has three implied decimals against two for the collected share: a qp
        // of 12.5 gives "012500". The collected share then appears a second time.
        s += zeros(scaled(l.qp, 1000), 6) + QStringLiteral("000000") + zeros(scaled(l.qprecue, 100), 6);
        s += QString(2, QLatin1Char(' ')) + QStringLiteral("00") + blanks(l.provenance, 240)
             + QString(24, QLatin1Char(' '));
        s += blanks(l.nompays, 20) + QString(101, QLatin1Char(' ')) + blanks(l.nomsauteurs, 100)
             + QStringLiteral("0000000");
    } else {
        s += zeros(0, 4) + QStringLiteral("000000") + QStringLiteral("3") + zeros(0, 4);
        s += blanks(l.titrefull, 50) + zeros(l.idoeu, 6) + blanks(l.codetypedroits, 35) + blanks(l.nomsauteurs, 40);
        s += blanks(l.codetypedroits, 3) + income + blanks(l.refalbum, 15);
        // Month and year of the period bounds, January 2020 giving "0120". Both dates must be
        // valid: an invalid QDate formats as an empty string and would shorten the record by four
        // characters.
        s += l.datemin.toString(QStringLiteral("MMyy")) + l.datemax.toString(QStringLiteral("MMyy"));
        s += blanks(l.terr3lettercode, 4) + QStringLiteral("Vesk") + QStringLiteral("010000");
        s += zeros(scaled(l.qprecue, 100), 5);
        // Here the sign comes before the digits, the reverse of the AS400 layout: -12.34 is
        // written "-0000001234".
        s += sign(l.montant) + zeros(scaled(l.montant, 100), 10);
        s += sign(l.montant) + zeros(l.quantite, 10);
        s += sign(l.du) + zeros(scaled(l.du, 100), 10);
        s += QStringLiteral("00000") + zeros(scaled(l.qp, 1000), 5) + QStringLiteral("EUR");
        // The work number is repeated on seven digits, after its six-digit field near the start of
        // the record.
        s += blanks(l.filmtitle, 60) + zeros(l.idoeu, 7) + QStringLiteral("0000000").repeated(4);
        s += blanks(l.codetypedroits, 4) + QStringLiteral("0000") + QStringLiteral("0000000");
    }
    return s;
}

void WriteMaestroTypesWorkbook(TDMDecomptes& dm, const QString& fileName)
{
    // NULLIF turns an empty translation into null, so COALESCE falls back to the type's code both
    // when the caption is missing and when it is blank. The tokens are "_tor_" and "_tor_long_"
    // followed by the code.
    db::Query q(dm.connection(), QStringLiteral(R"SQL(
SELECT t.idtypeofright, t.code,
       COALESCE(NULLIF((SELECT translation FROM translations WHERE context = 'Statement' AND language = 'en'
                        AND token = '_tor_' || t.code), ''), t.code) AS en_short,
       COALESCE(NULLIF((SELECT translation FROM translations WHERE context = 'Statement' AND language = 'en'
                        AND token = '_tor_long_' || t.code), ''), t.code) AS en_long,
       COALESCE(NULLIF((SELECT translation FROM translations WHERE context = 'Statement' AND language = 'lo'
                        AND token = '_tor_' || t.code), ''), t.code) AS lo_short,
       COALESCE(NULLIF((SELECT translation FROM translations WHERE context = 'Statement' AND language = 'lo'
                        AND token = '_tor_long_' || t.code), ''), t.code) AS lo_long
FROM typesofrights t
ORDER BY t.idtypeofright
)SQL"));
    q.open();
    auto w = spreadsheet::WorkbookWriter::create(spreadsheet::WorkbookWriter::Kind::Xlsx);
    const int sh = w->addSheet();
    static const char* const captions[] = {"Type of Right", "English code", "English description", "Local code",
                                           "Local description"};
    // Captions go in the third row, index 2, and the two rows above stay empty; the data therefore
    // starts at r + 3.
    for (int c = 0; c < 5; ++c)
        w->writeText(sh, 2, c, QLatin1String(captions[c]));
    for (int r = 0; r < q.rowCount(); ++r) {
        // Same offset as incomeCode, so a code in the records can be looked up here. From type 80
        // on this sheet shows the real number, 100 or more, while the records hold "++".
        w->writeNumber(sh, r + 3, 0, 20 + q.valueAt(r, q.fieldNo(u"idtypeofright")).toInt());
        int c = 1;
        // The order of these names must follow captions 1 to 4, since the column number simply
        // advances with the loop.
        for (const char* f : {"en_short", "en_long", "lo_short", "lo_long"})
            w->writeText(sh, r + 3, c++, q.valueAt(r, q.fieldNo(QLatin1String(f))).toString());
    }
    save(*w, fileName);
}

void ExportMaestro(TDMDecomptes& dm, const QString& wanteddevise, bool UseAS400)
{
    // Adds a separator unless the folder already ends in one of either kind. An empty folder stays
    // empty, because adding a slash would turn the relative file name into a path at the root.
    QString dir = dm.ExportDir;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    // Written before the records: if it fails, the exception leaves the function and no .roy file
    // is produced without its list of codes.
    WriteMaestroTypesWorkbook(dm, dir + QLatin1String(kMaestroTypesFile));
    QStringList lines;
    const db::DataSet& q = dm.qbm;
    // One record per statement line, in the order of the query, with the same period dates on
    // each.
    for (int r = 0; r < q.rowCount(); ++r)
        lines << MaestroRecord(MaestroLine::fromRow(q, r, dm.qPeriodes.datemin, dm.qPeriodes.datemax), UseAS400);
    writeLines(lines, dm.ExportFileName(wanteddevise, QStringLiteral(".roy")));
}

} // namespace vesk::statements
