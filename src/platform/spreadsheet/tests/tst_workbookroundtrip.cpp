// Workbooks written and read back by the program, case by case and format
// by format: every cell must come back with its type and value. .xls and
// .xlsx are written by the program's writers; the program writes no .ods,
// so the .ods column is written here the way LibreOffice writes its files
// (the LibreOffice fixtures test checks real ones).

#include "ZipFixture.h"

#include "platform/spreadsheet/WorkbookReader.h"
#include "platform/spreadsheet/XlsWriter.h"
#include "platform/spreadsheet/XlsxWriter.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <cmath>
#include <cstring>
#include <optional>

using namespace vesk::spreadsheet;

namespace {

// Picks the writer in roundTrip() and the override that Put::expected() looks up.
enum class Format { Xls, Xlsx, Ods };

// The kind says which of the other fields counts: text for Text, number for Number and Boolean,
// date for Date. None and Refused use no field at all.
struct Value {
    enum Kind { None, Text, Number, Boolean, Date, Refused } kind = None;
    QString text;
    // Holds a Boolean as well, as 1 or 0.
    double number = 0;
    QDateTime date;
};

Value text(const QString& t)
{
    return {Value::Text, t, 0, {}};
}
Value number(double n)
{
    return {Value::Number, {}, n, {}};
}
Value boolean(bool b)
{
    return {Value::Boolean, {}, b ? 1.0 : 0.0, {}};
}
// Built in UTC, so that a time such as 02:30 on 2024-03-31, which Paris clocks skip, stays valid
// and does not depend on the time zone of the machine.
Value date(QDate d, QTime t = QTime(0, 0))
{
    return {Value::Date, {}, 0, QDateTime(d, t, Qt::UTC)};
}
Value none()
{
    return {};
}
// Used as an expectation and not as something to write: write() then demands a SpreadsheetError,
// and mismatch() demands that the cell be left empty.
Value refused()
{
    return {Value::Refused, {}, 0, {}};
}

// A cell written, and what reads back where that is not what was written.
struct Put {
    int row, column;
    Value written;
    // Cases give these by position, after the written value: {0, 0, text(long40),
    // text(long40.left(32767)), refused()} sets .xls and .xlsx and leaves .ods unset, so .ods must
    // return the text whole.
    std::optional<Value> xls = {}, xlsx = {}, ods = {};

    // Falls back on the written value when the format has no override. The reference points into
    // this Put and lasts no longer than it does.
    const Value& expected(Format f) const
    {
        const std::optional<Value>& o = f == Format::Xls ? xls : f == Format::Xlsx ? xlsx : ods;
        return o ? *o : written;
    }
};

// A sheet may have no cells. Cells go to the writers in list order, while odsContent() sorts them
// first.
struct SheetCase {
    QString name;
    std::vector<Put> cells;
};

struct Case {
    QString name;
    std::vector<SheetCase> sheets;
    // Three places act on this: write() counts days from 1904, roundTrip() sets the flag in the
    // finished .xls or .xlsx, and odsContent() declares the 1904 null date. They must agree, or
    // the dates read back shifted by about four years.
    bool date1904 = false;
    bool xmlCannotCarry = false; // characters no XML text holds: not for .ods
};

// For the cases where the sheet name does not matter: one sheet holds all the cells.
Case single(const QString& name, std::vector<Put> cells)
{
    return {name, {{QStringLiteral("Feuille"), std::move(cells)}}};
}

// A column of texts, one a row.
Case texts(const QString& name, const QStringList& values)
{
    std::vector<Put> cells;
    for (int i = 0; i < values.size(); ++i)
        cells.push_back({i, 0, text(values[i])});
    return single(name, std::move(cells));
}

// The 31 characters from U+0001 to U+001F, then U+007F. NUL is left out here and has texts of its
// own in the control characters case.
QString controls()
{
    QString s;
    for (char16_t c = 1; c < 32; ++c)
        s += QChar(c);
    return s + QChar(0x7F);
}

// Built once, on the first call, and kept until the program ends. roundTrip_data() hands out
// indexes into this list and roundTrip() looks them up again, so the order must not change between
// the two; references to a Case stay valid.
const std::vector<Case>& cases()
{
    static const std::vector<Case> all = [] {
        std::vector<Case> c;
        c.push_back(texts(QStringLiteral("accented text"),
                          {QStringLiteral("Élodie Müller-Çağlar, ñ ø å œ ß"), QStringLiteral("à l'été")}));
        c.push_back(
            texts(QStringLiteral("CJK text"), {QStringLiteral("東京の音楽出版社"), QStringLiteral("한국어 中文")}));
        c.push_back(
            texts(QStringLiteral("emoji"), {QStringLiteral("🎵🎶 👩‍🎤 🇫🇷"), QStringLiteral("a😀b")}));
        // The line ends are kept apart on purpose, since XML readers turn a bare CR, or CR with
        // LF, into one LF. The last text has spaces at both ends, which readers of XML formats may
        // drop unless they are marked.
        c.push_back(texts(QStringLiteral("CR, LF and TAB"),
                          {QStringLiteral("a\rb"), QStringLiteral("c\nd"), QStringLiteral("e\r\nf"),
                           QStringLiteral("g\th"), QStringLiteral("  deux espaces  ")}));
        c.push_back(texts(QStringLiteral("quotes"), {QStringLiteral("\"guillemets\" 'apostrophes' « français » `x`"),
                                                     QStringLiteral("<b>&amp;</b>")}));
        // Besides the controls: a NUL inside a text and one alone, the noncharacters U+FFFE and
        // U+FFFF, and two halves of a surrogate pair kept apart by a "b", so that neither has its
        // partner. No override is given, so .xlsx must carry them too, although its parts are XML.
        Case ctl = texts(QStringLiteral("control characters"),
                         {controls(), QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QString(QChar(0)),
                          QString(QChar(0xFFFE)) + QChar(0xFFFF),
                          QStringLiteral("a") + QChar(0xD83C) + QStringLiteral("b") + QChar(0xDFB5)});
        ctl.xmlCannotCarry = true;
        c.push_back(ctl);
        // In .xlsx, _xHHHH_ stands for one UTF-16 unit, so a plain "_x0041_" would read back as
        // "A" if the writer did not escape its underscore. The last text has near misses, too
        // short or not hexadecimal, that must stay as they are.
        c.push_back(texts(QStringLiteral("escape-like texts"),
                          {QStringLiteral("_x0041_"), QStringLiteral("_x005F_x0041_"),
                           QStringLiteral("a_x000D_b_x00e9_"), QStringLiteral("_x12_ _xZZZZ_ _x")}));
        // An empty text must come back as a Text cell of no units, not as an empty cell. A null
        // and an empty QString compare equal, so either will do.
        c.push_back(
            single(QStringLiteral("empty text"), {{0, 0, text(QString())}, {0, 1, text(QStringLiteral("après"))}}));
        // An .xls record holds at most 8 224 bytes. 8 000 "é" fit at one byte each, but 9 000 "東"
        // take 18 000 bytes and have to continue in further records; the last text mixes
        // characters that fit in one byte with ones that do not.
        c.push_back(texts(QStringLiteral("8 000 and 9 000 characters"),
                          {QString(8000, u'é'), QString(9000, u'東'), QString(4500, u'a') + QString(4500, u'東')}));
        // The most a cell of Excel holds, counted in UTF-16 units: the emoji takes two, so 32 765
        // + 2 is again 32 767.
        c.push_back(texts(QStringLiteral("32 767 characters"),
                          {QString(32767, u'x'), QString(32767, u'東'), QString(32765, u'a') + QStringLiteral("🎵")}));
        {
            // One text over the limit gives three outcomes: .xls cuts it to 32 767 units, .xlsx
            // refuses it, and .ods keeps all 40 000.
            const QString long40(40000, u'é');
            // A cut at 32 767 would fall between the two halves of the emoji and leave a lone
            // surrogate, so .xls must drop the whole pair and keep 32 766 units.
            const QString pairAtEnd = QString(32766, u'a') + QStringLiteral("🎵"); // 32 768 units
            c.push_back(single(QStringLiteral("40 000 characters"),
                               {{0, 0, text(long40), text(long40.left(32767)), refused()},
                                {1, 0, text(pairAtEnd), text(QString(32766, u'a')), refused()}}));
        }
        // mismatch() compares these bit for bit. 0.1 + 0.2 needs all 17 digits
        // (0.30000000000000004), 5e-324 and 1.797…e308 are the smallest and largest positive
        // doubles, and -0.0 differs from 0 in its sign bit alone.
        c.push_back(single(QStringLiteral("numbers of 17 digits"), {{0, 0, number(0.1 + 0.2)},
                                                                    {1, 0, number(1.0 / 3)},
                                                                    {2, 0, number(2.0 / 3)},
                                                                    {3, 0, number(123456789.12345678)},
                                                                    {4, 0, number(-9.8765432109876543e-300)},
                                                                    {5, 0, number(5e-324)},
                                                                    {6, 0, number(1.7976931348623157e308)},
                                                                    {7, 0, number(0.1)},
                                                                    {8, 0, number(-0.0)}}));
        // The cell type expected for these comes from Cell::ofNumber(), so the values lie on both
        // sides of the bounds where storage or type may change, such as 2^29 - 1 and 2^53.
        c.push_back(single(QStringLiteral("whole numbers"),
                           {{0, 0, number(0)},
                            {1, 0, number(-45)},
                            {2, 0, number(536870911)}, // the largest compressed integer of .xls
                            {3, 0, number(1099511627776.0)},
                            {4, 0, number(9007199254740992.0)}, // 2^53
                            {5, 0, number(9007199254740994.0)}, // past 2^53: a Number
                            {6, 0, number(1e20)}}));
        // 1900-02-28 and 1900-03-01 stand on either side of 29 February 1900, a day that Excel
        // counts but that never existed; a shift by one shows there. The last date needs one
        // millisecond to survive: near serial 73 050 doubles lie about 1.3 microseconds apart, so
        // it can.
        c.push_back(single(QStringLiteral("dates"),
                           {{0, 0, date(QDate(1900, 1, 1))},
                            {1, 0, date(QDate(1900, 2, 28))},
                            {2, 0, date(QDate(1900, 3, 1))},
                            {3, 0, date(QDate(1899, 12, 30))},
                            {4, 0, date(QDate(2024, 2, 29))},
                            {5, 0, date(QDate(2024, 3, 31), QTime(2, 30))}, // in the summer-time gap of Paris
                            {6, 0, date(QDate(2023, 12, 31), QTime(0, 0))},
                            {7, 0, date(QDate(2023, 12, 31), QTime(23, 59, 59, 500))},
                            {8, 0, date(QDate(2099, 12, 31), QTime(12, 0, 0, 1))}}));
        {
            // 1904-01-02 is day 1 of this system. The plain 42.5 must come back unshifted, since
            // the day offset concerns dates alone.
            Case d =
                single(QStringLiteral("1904 date system"), {{0, 0, date(QDate(1904, 1, 2))},
                                                            {1, 0, date(QDate(2024, 2, 29), QTime(23, 59, 59, 500))},
                                                            {2, 0, number(42.5)}});
            d.date1904 = true;
            c.push_back(d);
        }
        c.push_back(single(QStringLiteral("Booleans"), {{0, 0, boolean(true)}, {0, 1, boolean(false)}}));
        // Gaps of both sorts: cells listed as none() and a column not listed at all (row 0, column
        // 2). The used area must still end at row 2, column 3.
        c.push_back(single(QStringLiteral("empty cells between values"), {{0, 0, text(QStringLiteral("a"))},
                                                                          {0, 1, none()},
                                                                          {0, 3, number(1)},
                                                                          {1, 0, none()},
                                                                          {2, 2, boolean(true)}}));
        // The third sheet has no cells: it must keep its name and its place, and report -1 as last
        // row and last column.
        c.push_back({QStringLiteral("sheets with accented names"),
                     {{QStringLiteral("Données"), {{0, 0, text(QStringLiteral("un"))}}},
                      {QStringLiteral("Été 2024"), {{1, 1, number(2)}}},
                      {QStringLiteral("Ølstue ÆØÅ çà"), {}},
                      {QStringLiteral("東京"), {{0, 0, text(QStringLiteral("trois"))}}}}});
        {
            // two sheets of 50 000 rows: an .xls sheet holds 65 536
            Case big{QStringLiteral("100 000 rows"),
                     {{QStringLiteral("Lignes 1"), {}}, {QStringLiteral("Lignes 2"), {}}}};
            // Row 50 000 becomes row 0 of the second sheet. Texts differ in every row, every
            // fourth number is whole, and the dates start over after 9 000 days.
            for (int r = 0; r < 100000; ++r) {
                auto& cells = big.sheets[size_t(r / 50000)].cells;
                const int row = r % 50000;
                cells.push_back({row, 0, text(QStringLiteral("ligne %1 é").arg(r))});
                cells.push_back({row, 1, number(r * 1.25)});
                cells.push_back({row, 2, date(QDate(2000, 1, 1).addDays(r % 9000))});
            }
            c.push_back(std::move(big));
        }
        return c;
    }();
    return all;
}

// Feeds the cells of a case to a writer, sheet by sheet, and leaves saving to the caller. A failed
// check returns from this function alone, so the caller has to look at QTest::currentTestFailed()
// afterwards.
void write(WorkbookWriter& w, const Case& c, Format f)
{
    for (const SheetCase& s : c.sheets) {
        const int sheet = w.addSheet(s.name);
        for (const Put& p : s.cells) {
            const Value& v = p.written;
            // Kept as a lambda so that the same call can run plainly or under the check for an
            // exception.
            auto put = [&] {
                switch (v.kind) {
                case Value::Text: w.writeText(sheet, p.row, p.column, v.text); break;
                case Value::Number: w.writeNumber(sheet, p.row, p.column, v.number); break;
                case Value::Boolean: w.writeBoolean(sheet, p.row, p.column, v.number != 0); break;
                case Value::Date:
                    // Goes in as a plain number with a date format, which is what makes it a date
                    // on reading. It is right only once roundTrip() has set the 1904 flag in the
                    // file.
                    if (c.date1904) // the day count of that system
                        w.writeNumber(sheet, p.row, p.column, dateTimeToSerial(v.date) - kDate1904Offset,
                                      {false, QStringLiteral("yyyy-mm-dd hh:mm:ss")});
                    else
                        w.writeDateTime(sheet, p.row, p.column, v.date);
                    break;
                // None writes nothing, so the cell is simply absent from the file.
                default: break;
                }
            };
            // The value attempted is still p.written; the override says only that this format must
            // throw.
            if (p.expected(f).kind == Value::Refused)
                QVERIFY_THROWS_EXCEPTION(SpreadsheetError, put());
            else
                put();
        }
    }
}

// The text of a cell as LibreOffice writes it: one paragraph a line, tabs,
// runs of spaces and carriage returns as elements or references.
void writeOdsText(QXmlStreamWriter& x, const QString& text)
{
    const QString text_ns = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
    // "c\nd" gives two paragraphs. An empty text still gives one, empty, paragraph, because
    // split() returns one empty part.
    for (const QString& line : text.split(u'\n')) {
        x.writeStartElement(text_ns, QStringLiteral("p"));
        QString pending;
        // Has to run before any element or reference is written, or the text gathered so far would
        // land behind it.
        auto flush = [&] {
            if (!pending.isEmpty())
                x.writeCharacters(pending);
            pending.clear();
        };
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar ch = line.at(i);
            if (ch == u'\t') {
                flush();
                x.writeEmptyElement(text_ns, QStringLiteral("tab"));
            } else if (ch == u'\r') {
                // Written as a reference because an XML reader turns a literal CR into LF:
                // "e\r\nf" becomes a paragraph "e&#13;" and a paragraph "f".
                flush();
                x.writeEntityReference(QStringLiteral("#13"));
            } else if (ch == u' ' && (i == 0 || line.at(i - 1) == u' ' || i + 1 == line.size())) {
                // OpenDocument readers collapse runs of white space and drop it at the ends of a
                // paragraph. In "  deux espaces  " the first two spaces become one element with a
                // count of 2, the space between the words stays text, and of the last two the
                // first stays text and the second becomes an element.
                qsizetype n = 1;
                while (i + n < line.size() && line.at(i + n) == u' ')
                    ++n;
                flush();
                x.writeEmptyElement(text_ns, QStringLiteral("s"));
                // Without the attribute the element stands for one space.
                if (n > 1)
                    x.writeAttribute(text_ns, QStringLiteral("c"), QString::number(n));
                // Skips the rest of the run; the loop itself steps over the last space.
                i += n - 1;
            } else {
                pending += ch;
            }
        }
        flush();
        x.writeEndElement();
    }
}

// Builds content.xml from the values as written, without asking for overrides.
QByteArray odsContent(const Case& c)
{
    const QString office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
    const QString table = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
    QByteArray out;
    QXmlStreamWriter x(&out);
    x.writeStartDocument();
    // Declared before the root element is started, so the prefixes go on the root and hold for the
    // whole document.
    x.writeNamespace(office, QStringLiteral("office"));
    x.writeNamespace(table, QStringLiteral("table"));
    x.writeNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0"), QStringLiteral("text"));
    x.writeStartElement(office, QStringLiteral("document-content"));
    x.writeAttribute(office, QStringLiteral("version"), QStringLiteral("1.2"));
    x.writeStartElement(office, QStringLiteral("body"));
    x.writeStartElement(office, QStringLiteral("spreadsheet"));
    // Moves day zero only. Dates below are ISO texts, so they are written alike in both systems.
    if (c.date1904) {
        x.writeStartElement(table, QStringLiteral("calculation-settings"));
        x.writeEmptyElement(table, QStringLiteral("null-date"));
        x.writeAttribute(table, QStringLiteral("date-value"), QStringLiteral("1904-01-01"));
        x.writeEndElement();
    }
    for (const SheetCase& s : c.sheets) {
        x.writeStartElement(table, QStringLiteral("table"));
        x.writeAttribute(table, QStringLiteral("name"), s.name);
        // Sorted by row, then column, so that gaps can be counted in one pass. Of two cells at the
        // same place the later wins. The pointers lead into the case, which outlives the map.
        std::map<int, std::map<int, const Value*>> rows;
        for (const Put& p : s.cells)
            rows[p.row][p.column] = &p.written;
        int row = 0;
        for (const auto& [r, cells] : rows) {
            // row is the next row due. In "Été 2024" the one cell is at row 1, column 1, so one
            // empty row comes first, then one empty cell.
            if (r > row) {
                x.writeStartElement(table, QStringLiteral("table-row"));
                x.writeAttribute(table, QStringLiteral("number-rows-repeated"), QString::number(r - row));
                x.writeEmptyElement(table, QStringLiteral("table-cell"));
                x.writeEndElement();
            }
            x.writeStartElement(table, QStringLiteral("table-row"));
            int column = 0;
            for (const auto& [col, v] : cells) {
                // The same for columns: with cells at 0, 1 and 3, column is 2 when 3 comes up, and
                // the gap is one cell wide.
                if (col > column) {
                    x.writeEmptyElement(table, QStringLiteral("table-cell"));
                    x.writeAttribute(table, QStringLiteral("number-columns-repeated"), QString::number(col - column));
                }
                x.writeStartElement(table, QStringLiteral("table-cell"));
                switch (v->kind) {
                case Value::Text:
                    x.writeAttribute(office, QStringLiteral("value-type"), QStringLiteral("string"));
                    writeOdsText(x, v->text);
                    break;
                case Value::Number:
                    x.writeAttribute(office, QStringLiteral("value-type"), QStringLiteral("float"));
                    x.writeAttribute(office, QStringLiteral("value"),
                                     QString::fromLatin1(shortestNumberText(v->number)));
                    break;
                case Value::Boolean:
                    x.writeAttribute(office, QStringLiteral("value-type"), QStringLiteral("boolean"));
                    x.writeAttribute(office, QStringLiteral("boolean-value"),
                                     v->number != 0 ? QStringLiteral("true") : QStringLiteral("false"));
                    break;
                case Value::Date:
                    x.writeAttribute(office, QStringLiteral("value-type"), QStringLiteral("date"));
                    // Midnight is written as a bare date, "2024-02-29"; any other time adds the
                    // clock with its milliseconds, "2023-12-31T23:59:59.500". The reader thus
                    // meets both forms.
                    x.writeAttribute(office, QStringLiteral("date-value"),
                                     v->date.time().msecsSinceStartOfDay() == 0
                                         ? v->date.date().toString(Qt::ISODate)
                                         : v->date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
                    break;
                // None leaves a cell element without a type, an explicit empty cell, where the
                // other two formats have nothing at that place.
                default: break;
                }
                x.writeEndElement();
                column = col + 1;
            }
            x.writeEndElement();
            row = r + 1;
        }
        x.writeEndElement();
    }
    // Closes the elements still open: spreadsheet, body and the root.
    x.writeEndDocument();
    return out;
}

// Shows at most 40 units of a text, as some cases run to tens of thousands; the full length is
// given beside it.
QString describe(const Cell& c)
{
    QString s = QStringLiteral("type %1").arg(int(c.type));
    if (c.type == CellType::Text)
        s += QStringLiteral(", %1 units, « %2 »").arg(c.string.size()).arg(c.string.left(40));
    else
        s += QStringLiteral(", %1").arg(shortestNumberText(c.number).constData());
    return s;
}

// Whether the cell holds the value; why not, when it does not.
QString mismatch(const Cell& c, const Value& v)
{
    bool same = false;
    switch (v.kind) {
    case Value::None:
    case Value::Refused: same = c.type == CellType::Empty; break;
    case Value::Text:
        same = c.type == CellType::Text && c.string == v.text;
        if (c.type == CellType::Text && !same) {
            // Finds the first unit that differs, which tells a cut text (the index equals the
            // shorter length) from a garbled one.
            qsizetype i = 0;
            while (i < c.string.size() && i < v.text.size() && c.string[i] == v.text[i])
                ++i;
            return QStringLiteral("text of %1 units instead of %2, differing from unit %3")
                .arg(c.string.size())
                .arg(v.text.size())
                .arg(i);
        }
        break;
    case Value::Number:
        // The type is the one Cell::ofNumber() gives the expected value, so whole and fractional
        // numbers need no separate kinds here. Comparing bytes tells -0.0 from 0, which == would
        // not.
        same = c.type == Cell::ofNumber(v.number, {}, false).type
               && std::memcmp(&c.number, &v.number, sizeof(double)) == 0;
        break;
    case Value::Boolean: same = c.type == CellType::Boolean && c.number == v.number; break;
    case Value::Date: same = c.type == CellType::Date && c.dateTime() == v.date; break;
    }
    return same ? QString() : describe(c);
}

} // namespace

// Lets QtTest carry the enum as a column of test data.
Q_DECLARE_METATYPE(Format)

class TestWorkbookRoundTrip : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // One row for each pair of format and case, except cases that .ods cannot carry. The column
    // holds an index, so the large cases are not copied into the test data.
    void roundTrip_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<int>("index");
        for (const auto& [format, name] : {std::pair{Format::Xls, "xls"}, {Format::Xlsx, "xlsx"}, {Format::Ods, "ods"}})
            for (size_t i = 0; i < cases().size(); ++i)
                if (!(format == Format::Ods && cases()[i].xmlCannotCarry))
                    QTest::addRow("%s: %s", name, qPrintable(cases()[i].name)) << format << int(i);
    }
    void roundTrip()
    {
        QFETCH(Format, format);
        QFETCH(int, index);
        const Case& c = cases()[size_t(index)];
        // Index and extension together give each row a file of its own in the shared directory.
        const QString file = m_dir.filePath(QStringLiteral("case%1.%2")
                                                .arg(index)
                                                .arg(format == Format::Xls    ? "xls"
                                                     : format == Format::Xlsx ? "xlsx"
                                                                              : "ods"));
        switch (format) {
        case Format::Xls: {
            XlsWriter w;
            write(w, c, format);
            // Taken before it is wrapped in the compound document, so that the 1904 flag can be
            // changed in place.
            QByteArray stream = w.workbookStream();
            if (c.date1904) {
                // The DATEMODE record: type 0x0022, length 2, value 0, low bytes first. Its value
                // starts at offset 4, and 1 means the 1904 system. The length 6 must be given
                // because the pattern contains zero bytes, at which a plain C string would end.
                const qsizetype at = stream.indexOf(QByteArray("\x22\x00\x02\x00\x00\x00", 6));
                QVERIFY(at >= 0);
                stream[at + 4] = 1;
            }
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(XlsWriter::compoundDocument(stream));
            break;
        }
        case Format::Xlsx: {
            XlsxWriter w;
            write(w, c, format);
            w.save(file);
            if (c.date1904) {
                // The attribute goes in right after the element name, ahead of any others, in the
                // file already saved.
                QByteArray workbook = readZipMember(file, "xl/workbook.xml");
                QVERIFY(workbook.contains("<workbookPr"));
                workbook.replace("<workbookPr", "<workbookPr date1904=\"1\"");
                replaceZipMember(file, "xl/workbook.xml", workbook);
            }
            break;
        }
        // The mimetype member goes first, as OpenDocument asks.
        case Format::Ods:
            writeZip(file,
                     {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", odsContent(c)}});
            break;
        }
        // A check that fails inside write() does not leave this function, so stop here before
        // reading the file back.
        if (QTest::currentTestFailed())
            return;

        std::unique_ptr<WorkbookReader> reader;
        try {
            reader = WorkbookReader::open(file);
        } catch (const SpreadsheetError& e) {
            QFAIL(qPrintable(e.message()));
        }
        QStringList names;
        for (const SheetCase& s : c.sheets)
            names << s.name;
        // Compares order and count too, so the sheet indexes used below are known to exist.
        QCOMPARE(reader->sheetNames(), names);
        for (size_t s = 0; s < c.sheets.size(); ++s) {
            // -1 is what the reader must report for a sheet without values, which includes one
            // whose writes were all refused.
            int lastRow = -1, lastColumn = -1;
            for (const Put& p : c.sheets[s].cells) {
                const Value& v = p.expected(format);
                const QString why = mismatch(reader->cell(int(s), p.row, p.column), v);
                QVERIFY2(
                    why.isEmpty(),
                    qPrintable(
                        QStringLiteral("sheet %1, row %2, column %3: %4").arg(s).arg(p.row).arg(p.column).arg(why)));
                // Empty and refused cells are checked above but must not widen the used area.
                if (v.kind != Value::None && v.kind != Value::Refused) {
                    lastRow = std::max(lastRow, p.row);
                    lastColumn = std::max(lastColumn, p.column);
                }
            }
            QCOMPARE(reader->sheet(int(s)).lastRow(), lastRow);
            QCOMPARE(reader->sheet(int(s)).lastColumn(), lastColumn);
        }
    }
};

VESK_TEST_MAIN(TestWorkbookRoundTrip)
#include "tst_workbookroundtrip.moc"
