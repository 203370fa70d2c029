/*
 * Makes a 54-column statement from a seed and, in the same pass, adds up what a reading of it must
 * hand over; then drives a TImporter over such a file and adds up what arrives. WriteStatement
 * first builds a pool of titles, then composes each line field by field in a buffer and adds the
 * record to the expected figures once its line is complete. StatementReader declares the level and
 * fields in its constructor, loads the filter and starts the import in run(), and sums each posted
 * record in post(). Both sides hash titles and comments through HashStatementTexts, so their
 * figures can be compared with ==.
 */
#include "StatementFixture.h"

#include "platform/core/Ansi.h"

#include <QDate>
#include <QFile>

#include <vector>

namespace vesk::test {

namespace {

// The order here is the order in which WriteStatement appends its fields. The filter finds columns
// by header text, so a name moved here without moving its field there would bind a pattern to the
// wrong data.
const std::array<QString, 54> Columns = {
    "Société",
    "Code société",
    "Période",
    "Date de répartition",
    "N° relevé",
    "Code ayant droit",
    "Nom ayant droit",
    "Rôle",
    "Code oeuvre",
    "ISWC",
    "Titre",
    "Sous-titre",
    "Compositeur",
    "Auteur",
    "Éditeur",
    "Interprète",
    "ISRC",
    "Durée",
    "Code support",
    "Support",
    "Catalogue",
    "Territoire",
    "Code territoire",
    "Type de droit",
    "Code exploitation",
    "Exploitation",
    "Diffuseur",
    "Programme",
    "Date début",
    "Date fin",
    "Nombre de diffusions",
    "Quantité",
    "Prix unitaire",
    "Taux",
    "Clé",
    "Part",
    "Montant brut",
    "Commission",
    "Retenue",
    "Montant net",
    "Devise",
    "Taux de change",
    "Montant devise",
    "Code répartition",
    "Ligne",
    "Référence",
    "Commentaire",
    "Statut",
    "Code TVA",
    "TVA",
    "Montant TTC",
    "Date de paiement",
    "Code interne",
    "Observation",
};

// The bound fields: name, type, header pattern.
struct Bound {
    const char* name;
    impFieldType type;
    // Holds accented letters in UTF-8, so Filter() converts it with fromUtf8; the names are plain
    // ASCII and go through QLatin1String.
    const char* header;
};
// The ^ and $ matter because some headers contain others: an open "Taux" would also fit "Taux de
// change", and "Territoire" would fit "Code territoire" once case is ignored. The constructor and
// Filter() both walk this table, so a field added here is declared and bound together.
const Bound BoundFields[] = {
    {"periode", iftString, "^Période$"},
    {"daterep", iftDate, "^Date de répartition$"},
    {"codead", iftString, "^Code ayant droit$"},
    {"nomad", iftString, "^Nom ayant droit$"},
    {"role", iftString, "^Rôle$"},
    {"codeoeuvre", iftString, "^Code oeuvre$"},
    {"iswc", iftString, "^ISWC$"},
    {"titre", iftString, "^Titre$"},
    {"compositeur", iftString, "^Compositeur$"},
    {"editeur", iftString, "^Éditeur$"},
    {"interprete", iftString, "^Interprète$"},
    {"territoire", iftString, "^Territoire$"},
    {"typedroit", iftString, "^Type de droit$"},
    {"exploitation", iftString, "^Exploitation$"},
    {"datedebut", iftDate, "^Date début$"},
    {"datefin", iftDate, "^Date fin$"},
    {"quantite", iftInteger, "^Quantité$"},
    {"taux", iftFloat, "^Taux$"},
    {"part", iftFloat, "^Part$"},
    {"brut", iftFloat, "^Montant brut$"},
    {"commission", iftFloat, "^Commission$"},
    {"net", iftFloat, "^Montant net$"},
    {"commentaire", iftString, "^Commentaire$"},
};

// A xorshift generator kept here so that a seed gives the same sequence on every platform. From
// seed 1 the state goes 1, 8193, 8193, 270369 through the three steps, so the first below(4) gives
// 1.
class Random {
public:
    // A zero state would stay zero through every shift and xor, so seed 0 is taken as 1 and writes
    // the same statement as seed 1.
    explicit Random(std::uint32_t seed) : m_state(seed ? seed : 1) {}
    std::uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Gives 0 to n - 1; n must be above zero, as it is the divisor.
    int below(int n) { return int(next() % std::uint32_t(n)); }

private:
    std::uint32_t m_state;
};

// Letters such as œ and the signs ’, € and … are in Windows-1252 but not in Latin-1, so a reading
// that takes the bytes for Latin-1 changes the text hash. No word holds a semicolon or a straight
// quote: titlePool adds those itself, where it also decides on the quoting.
const char16_t* const Words[] = {
    u"Le",   u"vent",    u"l’été",  u"Cœur",   u"indien", u"Café",   u"noir",   u"Ève",     u"à",   u"Paris", u"Noël",
    u"déjà", u"chanson", u"forêt",  u"soleil", u"Où",     u"es-tu",  u"Façade", u"naïve",   u"île", u"Âme",   u"œuvre",
    u"Zoé",  u"crème",   u"brûlée", u"sœur",   u"quai",   u"garçon", u"5 €",    u"minuit…", u"«",   u"»",
};
// WriteStatement picks from these lists with fixed moduli (10 names, 4 publishers, 4 territories,
// 5 uses) and comment() takes one of 4. Shortening a list without changing its modulus would index
// past the end.
const char16_t* const Names[] = {
    u"Joe Dupré", u"Zoé Lefèvre", u"Hélène Müller", u"François Lœb", u"Ana Peña",
    u"Chloé Ngô", u"Jérôme Ça",   u"Renée O’Hara",  u"Björn Åström", u"Élodie Blanc",
};
const char16_t* const Publishers[] = {u"Éditions du Quai", u"Musique & Cie", u"Les Éditions Noël", u"Sœurs Publishing"};
const char16_t* const Territories[] = {u"France", u"Belgique", u"Suisse", u"Côte d’Ivoire"};
const char16_t* const Uses[] = {u"Télévision", u"Radio", u"Phonogrammes", u"Concerts", u"Numérique"};
const char16_t* const Comments[] = {u"Régularisation", u"Rappel 2023", u"Annule et remplace", u"Œuvre déclarée"};

// A text of the pool as the file holds it and as a reading gives it.
struct Text {
    QByteArray written; // the field as written, quoted where it must be
    QString read;       // what the field splitter, the trim and the title script make of it
};

QByteArray encoded(const QString& s, StatementEncoding e)
{
    return e == StatementEncoding::Ansi ? toAnsi(s) : s.toUtf8();
}

// Titles: plain, padded with blanks, holding the delimiter (quoted), quotes
// doubled in a quoted field, a pair of quotes in an unquoted one, empty.
std::vector<Text> titlePool(StatementEncoding e, Random& rnd)
{
    // Both forms of a title are worked out together, so the expected text does not depend on any
    // parsing. The words are drawn before the form is chosen, so each entry takes its draws from
    // the generator even if it is emptied afterwards.
    std::vector<Text> pool;
    const int words = int(std::size(Words));
    for (int i = 0; i < 1500; ++i) {
        QString t;
        const int n = 1 + rnd.below(4);
        for (int w = 0; w < n; ++w) {
            if (w)
                t += u' ';
            t += QString::fromUtf16(Words[rnd.below(words)]);
        }
        Text x;
        switch (i % 10) {
        case 3: // holds the delimiter
            x.read = t + QStringLiteral("; bis");
            x.written = '"' + encoded(x.read, e) + '"';
            break;
        // With "noir" as the words, the field is written as "Le ""noir"" soir" with its outer
        // quotes and must be read as Le "noir" soir.
        case 5: // quotes doubled inside a quoted field
            x.read = QStringLiteral("Le \"") + t + QStringLiteral("\" soir");
            x.written = "\"Le \"\"" + encoded(t, e) + "\"\" soir\"";
            break;
        case 7: // quotes inside an unquoted field stay as they are
            x.read = t + QStringLiteral(" \"live\"");
            x.written = encoded(x.read, e);
            break;
        case 8: // blanks around
            x.read = t;
            x.written = "  " + encoded(t, e) + " ";
            break;
        default: x.read = t; x.written = encoded(t, e);
        }
        // Overrides whatever form was chosen above: entries 0, 97, 194 and so on up to 1455 are
        // written empty, 16 of the 1500.
        if (i % 97 == 0) {
            x.read.clear();
            x.written.clear();
        }
        // Must be the same text as in the onpost script of Filter(), or the text hashes of the two
        // sides part.
        if (x.read.isEmpty())
            x.read = QStringLiteral("SANS TITRE"); // what the title script puts there
        pool.push_back(std::move(x));
    }
    return pool;
}

// Comments: mostly none; some plain; some spanning two lines or holding an
// empty line, read back with one blank where the line breaks were.
Text comment(qint64 i, StatementEncoding e, bool& spans)
{
    spans = false;
    Text x;
    // Four records in every thousand span lines: 17 with an empty line in the middle, 267 with
    // doubled quotes right before the break, 517 and 767 with a plain break. The number i in the
    // second half makes each such text different, so a comment attached to the wrong record shows
    // in the hash.
    if (i % 250 == 17) {
        spans = true;
        const QString a = QString::fromUtf16(Comments[i % 4]);
        const QString b = QStringLiteral("voir courrier n°%1").arg(i);
        if (i % 1000 == 17) {
            x.written = "\"" + encoded(a, e) + "\r\n\r\n" + encoded(b, e) + "\"";
        } else if (i % 1000 == 267) {
            // The closing pair of doubled quotes stands directly before the line break, so a
            // reader that only looks at the last character would think the field had ended there.
            x.written = "\"Dit \"\"bis\"\"\r\n" + encoded(b, e) + "\"";
            x.read = QStringLiteral("Dit \"bis\" ") + b;
            return x;
        } else {
            x.written = "\"" + encoded(a, e) + "\r\n" + encoded(b, e) + "\"";
        }
        x.read = a + u' ' + b;
    } else if (i % 31 == 0) {
        x.read = QString::fromUtf16(Comments[i % 4]);
        x.written = encoded(x.read, e);
    }
    return x;
}

// Writes an integer count of the smallest unit with a decimal comma: 1234 with 2 decimals gives
// 12,34 and 7 with 3 gives 0,007. Decimals must be at least 1.
void cents(QByteArray& out, qint64 value, int decimals)
{
    qint64 scale = 1;
    for (int d = 0; d < decimals; ++d)
        scale *= 10;
    // The sign is written apart because the whole part may be zero: -5 with 2 decimals must give
    // -0,05, and -5 / 100 alone would lose the minus.
    if (value < 0) {
        out += '-';
        value = -value;
    }
    out += QByteArray::number(value / scale);
    out += ',';
    const QByteArray frac = QByteArray::number(value % scale);
    out += QByteArray(decimals - frac.size(), '0') + frac;
}

// One division of two exactly held integers gives the double nearest to the decimal that cents()
// wrote. This matters because StatementFigures compares its sums with ==, without a tolerance.
double ofCents(qint64 value, int decimals)
{
    double scale = 1;
    for (int d = 0; d < decimals; ++d)
        scale *= 10;
    return double(value) / scale;
}

// Pads to two digits for v from 0 to 99. The date form without separators depends on it: 5 January
// 2024 must be 20240105, not 202415.
QByteArray two(int v)
{
    return v < 10 ? '0' + QByteArray::number(v) : QByteArray::number(v);
}

} // namespace

const std::array<QString, 54>& StatementColumns()
{
    return Columns;
}

// Mixes each UTF-16 unit by xor and multiplication into the running hash, so the result depends on
// the order of the records as well as on their texts. The marks after the title and after the
// comment keep the boundaries: without them "ab" + "c" and "a" + "bc" would hash alike.
void HashStatementTexts(quint64& hash, const QString& title, const QString& comment)
{
    auto add = [&](const QString& s) {
        for (QChar c : s) {
            hash ^= c.unicode();
            hash *= 1099511628211ull;
        }
    };
    add(title);
    hash ^= 0x1F;
    hash *= 1099511628211ull;
    add(comment);
    hash ^= 0x1E;
    hash *= 1099511628211ull;
}

StatementWritten WriteStatement(const QString& path, qint64 records, StatementEncoding e, std::uint32_t seed)
{
    // An existing file at this path is overwritten. A file that cannot be opened throws before
    // anything is drawn or counted.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw Failure(QStringLiteral("Cannot write %1").arg(path));
    Random rnd(seed);
    StatementWritten w;
    const std::vector<Text> titles = titlePool(e, rnd);
    auto pool = [&](const char16_t* const* list, int n, std::vector<QByteArray>& out) {
        for (int i = 0; i < n; ++i)
            out.push_back(encoded(QString::fromUtf16(list[i]), e));
    };
    std::vector<QByteArray> names, publishers, territories, uses;
    pool(Names, int(std::size(Names)), names);
    pool(Publishers, int(std::size(Publishers)), publishers);
    pool(Territories, int(std::size(Territories)), territories);
    pool(Uses, int(std::size(Uses)), uses);
    // 53 delimiters make 54 fields: alone they are an empty line, and after a text they pad a line
    // from before the header to full width.
    const QByteArray pad(53, ';');
    QByteArray out;
    out.reserve(1 << 20);
    auto flush = [&] {
        f.write(out);
        w.bytes += out.size();
        out.clear();
    };
    // Counts line ends written here only; the breaks inside a quoted comment are added further
    // down, once the record is written.
    auto endLine = [&] {
        out += "\r\n";
        ++w.physicalLines;
        if (out.size() > (1 << 20) - 4096)
            flush();
    };
    // The lines before the header, padded to the columns as spreadsheets
    // export them.
    for (const QString& l :
         {QStringLiteral("Société Générale des Droits d’Édition"), QStringLiteral("Relevé de répartition"),
          QStringLiteral("Édité le 15/04/2024"), QString()}) {
        out += encoded(l, e) + pad;
        endLine();
    }
    for (int c = 0; c < 54; ++c) {
        if (c)
            out += ';';
        out += encoded(Columns[std::size_t(c)], e);
    }
    endLine();

    // Starts with the delimiter and fills two columns at once, Diffuseur and Programme, so it is
    // appended without a ';' of its own.
    const QByteArray broadcaster = encoded(QStringLiteral(";France Télévisions;Journal de 20 h"), e);
    const QDate first(2023, 1, 1);
    for (qint64 i = 0; i < records; ++i) {
        // Comes first so that an empty line is counted as malformed once, whatever else its number
        // would make it. It draws nothing from the generator, but it uses up one of the requested
        // records.
        if (i % 1513 == 1512) { // an empty line
            out += pad;
            endLine();
            ++w.malformed;
            continue;
        }
        const bool subtotal = i % 997 == 996;  // no work code: the filter refuses it
        // Such a line still is a record to hand over: it counts in records and in the other sums,
        // and only its gross amount is left out. So malformed is not the number of records missing
        // from the reading.
        const bool badAmount = i % 791 == 790; // "n/a": no amount
        if (subtotal || badAmount)
            ++w.malformed;
        // The order of the draws fixes the content for a given seed. A new or moved draw changes
        // everything written after it.
        const Text& title = titles[std::size_t(rnd.below(int(titles.size())))];
        const QDate rep = first.addDays(rnd.below(700));
        const QDate from = first.addDays(rnd.below(700));
        const QDate to = from.addDays(rnd.below(90));
        const int qty = 1 + rnd.below(500);
        const qint64 taux = rnd.below(1000);            // 3 decimals
        const qint64 part = rnd.below(10001);           // 2 decimals
        const qint64 brut = rnd.below(2000000) - 20000; // cents, some negative
        // Integer division cuts towards zero, and net takes the remainder, so commission + net is
        // brut for negative amounts too: -25 gives -2 and -23.
        const qint64 commission = brut / 10;
        const qint64 net = brut - commission;
        bool spans = false;
        const Text note = comment(i, e, spans);
        const qint64 ligne = i + 1;

        out += subtotal ? QByteArray("Sous-total") : QByteArray("SGDE");
        out += ";058;2024T";
        out += QByteArray::number(1 + i % 4);
        // The three bound dates use three forms: day/month/year here, year-month-day for the
        // start, and eight digits in a row for the end. For 5 January 2024 these are 05/01/2024,
        // 2024-01-05 and 20240105.
        out += ';' + two(rep.day()) + '/' + two(rep.month()) + '/' + QByteArray::number(rep.year());
        out += ";R" + QByteArray::number(100000 + i / 5000);
        out += ";AD" + QByteArray::number(i % 3000);
        out += ';' + names[std::size_t(i % 10)];
        out += i % 3 ? ";CA" : ";E";
        out += ';';
        // The code runs from T100000 to T299999, which the acceptif pattern of the filter takes;
        // left empty on a sub-total, the same pattern refuses the line.
        if (!subtotal)
            out += 'T' + QByteArray::number(100000 + rnd.below(200000));
        // The modulo keeps the number at nine digits however many records are written.
        out += ";T-" + QByteArray::number(100000000 + i % 899999999) + '-' + QByteArray::number(i % 10);
        out += ';' + title.written;
        out += ';';
        out += ';' + names[std::size_t((i + 3) % 10)];
        out += ';' + names[std::size_t((i + 5) % 10)];
        out += ';' + publishers[std::size_t(i % 4)];
        out += ';' + names[std::size_t((i + 7) % 10)];
        out += ";FR" + QByteArray::number(1000000 + i % 8999999);
        out += ";00:0" + QByteArray::number(i % 10) + ":" + two(int(i % 60));
        out += ";CD;Disque compact;" + QByteArray::number(i % 20000);
        out += ';' + territories[std::size_t(i % 4)];
        out += ";250";
        out += i % 2 ? ";DEP" : ";DR";
        out += ";TV";
        out += ';' + uses[std::size_t(i % 5)];
        out += broadcaster;
        out += ';' + QByteArray::number(from.year()) + '-' + two(from.month()) + '-' + two(from.day());
        out += ';' + QByteArray::number(to.year()) + two(to.month()) + two(to.day());
        out += ';' + QByteArray::number(1 + i % 12);
        out += ';' + QByteArray::number(qty);
        out += ";0,0123";
        out += ';';
        cents(out, taux, 3);
        out += ";12/24;";
        cents(out, part, 2);
        out += ';';
        if (badAmount)
            out += "n/a";
        else
            cents(out, brut, 2);
        out += ';';
        cents(out, commission, 2);
        out += ";0,00;";
        cents(out, net, 2);
        out += ";EUR;1,000000;";
        cents(out, net, 2);
        out += ";R24A;" + QByteArray::number(ligne) + ";REF" + QByteArray::number(ligne);
        out += ';' + note.written;
        out += ";OK;TN;20,00;";
        cents(out, net + net / 5, 2);
        out += ';' + two(to.day()) + '/' + two(to.month()) + '/' + QByteArray::number(to.year());
        out += ';' + QByteArray::number(i * 2654435761u % 4294967291u, 16);
        // Ends the 53rd field and leaves the last column, Observation, empty.
        out += ';';
        endLine();
        // endLine() has counted one line, so each break inside the comment adds one: a comment
        // with an empty line in the middle makes three physical lines. Sub-totals are included, as
        // they are written like the rest.
        if (spans) {
            ++w.quotedBreaks;
            w.physicalLines += note.written.count('\n');
        }
        if (subtotal)
            continue;
        StatementFigures& x = w.expected;
        ++x.records;
        // The places in sums are taux, part, brut, commission, net; post() fills them in the same
        // order. The values are added record by record as the reader does, since adding doubles in
        // another order may change the last bits.
        x.sums[0] += ofCents(taux, 3);
        x.sums[1] += ofCents(part, 2);
        if (!badAmount)
            x.sums[2] += ofCents(brut, 2);
        x.sums[3] += ofCents(commission, 2);
        x.sums[4] += ofCents(net, 2);
        x.quantity += qty;
        x.dayNumbers += rep.toJulianDay() + from.toJulianDay() + to.toJulianDay();
        HashStatementTexts(x.textHash, title.read, note.read);
    }
    // Writes what is still below the flush limit; without it the end of the statement, or all of a
    // short one, would be lost and bytes would be too low.
    flush();
    return w;
}

// ---------------------------------------------------------------- the caller's side

StatementReader::StatementReader(TImporter& imp) : m_imp(imp)
{
    // The level name must be the one the zone names in Filter(), and the importer must outlive
    // this reader, which keeps a reference to it.
    TImpLevel* droits = imp.AddLevel(nullptr, QStringLiteral("droits"));
    for (const Bound& b : BoundFields)
        imp.AddFieldDef(droits, QLatin1String(b.name), b.type, QLatin1String(b.name), b.type == iftString ? 200 : 0);
}

// engine and extra go into the XML as they are, so they must already be valid attribute text.
QString StatementReader::Filter(const QString& engine, const QString& extra)
{
    QString fields;
    for (const Bound& b : BoundFields) {
        fields += QStringLiteral("<field name=\"%1\" col=\"auto\" ghregex=\"%2\"")
                      .arg(QLatin1String(b.name), QString::fromUtf8(b.header));
        // The one condition on a line's content, and what keeps the sub-totals out.
        if (QLatin1String(b.name) == u"codeoeuvre")
            fields += QStringLiteral(" acceptif=\"^T\\d+$\"");
        fields += QStringLiteral("/>");
    }
    // The three texts are put in by a single arg() call, so a percent sign in one of them is not
    // taken for a placeholder of the next.
    return QStringLiteral("<filtre><filter type=\"csv\" delim=\";\" engine=\"%1\" name=\"Relevé SGDE\" %2/>"
                          "<zones><zone name=\"Lignes\" level=\"droits\" col=\"1\">%3"
                          "<newrec><condition type=\"always\"/></newrec>"
                          "<onpost>begin titre := Trim(titre); if titre = '' then titre := 'SANS TITRE'; end.</onpost>"
                          "</zone></zones></filtre>")
        .arg(engine, extra, fields);
}

impProcessResultStatus StatementReader::run(const QString& path, const QString& engine, const QString& extra,
                                            TImporterLogCallback log)
{
    // The definitions made in the constructor are there before the filter that binds them is
    // loaded. Neither figures nor the field pointers are reset here, so take a new reader for each
    // reading.
    m_imp.LoadFilterFromText(Filter(engine, extra).toUtf8(), QStringLiteral("statement"));
    m_imp.AddFileName(path);
    m_imp.LogDetail = false; // the caller shows ordinary lines only
    return m_imp.DoImport(false, 0, std::move(log), {}, [this](TImporter*, TImpZone* z) { post(z); }, {}, {});
}

void StatementReader::post(TImpZone* z)
{
    // Looks the fields up by name on the first record and keeps the pointers for the rest; m_title
    // doubles as the mark that this was done. The list of amounts must keep the order of sums in
    // WriteStatement.
    if (!m_title) {
        const char* amounts[] = {"taux", "part", "brut", "commission", "net"};
        for (int i = 0; i < StatementFigures::Amounts; ++i)
            m_amounts[std::size_t(i)] = z->FindField(QLatin1String(amounts[i]));
        m_quantity = z->FindField(QStringLiteral("quantite"));
        m_dates = {z->FindField(QStringLiteral("daterep")), z->FindField(QStringLiteral("datedebut")),
                   z->FindField(QStringLiteral("datefin"))};
        m_title = z->FindField(QStringLiteral("titre"));
        m_comment = z->FindField(QStringLiteral("commentaire"));
    }
    ++figures.records;
    // An amount without a valid value adds nothing, which matches the writer leaving out a gross
    // amount written as "n/a".
    for (int i = 0; i < StatementFigures::Amounts; ++i)
        if (m_amounts[std::size_t(i)]->Value.isValid())
            figures.sums[std::size_t(i)] += m_amounts[std::size_t(i)]->Value.toDouble();
    figures.quantity += m_quantity->Value.toLongLong();
    // The writer leaves datesOffMidnight at 0, so a single date with a time of day makes the two
    // figures differ even when its day is right.
    for (TImpZoneField* d : m_dates) {
        const QDateTime dt = d->Value.toDateTime();
        figures.dayNumbers += dt.date().toJulianDay();
        if (dt.time() != QTime(0, 0))
            ++figures.datesOffMidnight;
    }
    HashStatementTexts(figures.textHash, m_title->Value.toString(), m_comment->Value.toString());
}

} // namespace vesk::test
