// Filters built at random from the filter vocabulary, and pathological
// ones: each is read into the importer or refused with an EImporterException,
// and a filter that loads runs on a small file to a status. Nothing else may
// come out: no other exception, no crash, no hang. Bounded here;
// testsupport/Fuzz.h tells how to run the loops for longer by hand.
#include "importer/zelImporter.h"
#include "testsupport/Fuzz.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>

using namespace vesk;

namespace {

// The importer as a royalty import sets it up: one level, three fields.
struct Importer {
    TImporter imp;
    Importer()
    {
        // FilterMaker spells these names out again: its zones ask for the level "droits" and its
        // fields cycle through the names registered here. A name changed on one side alone makes
        // ordinary filters refer to something the importer does not know.
        TImpLevel* l = imp.AddLevel(nullptr, QStringLiteral("droits"));
        imp.AddFieldDef(l, QStringLiteral("titre"), iftString, QStringLiteral("t"), 20);
        imp.AddFieldDef(l, QStringLiteral("qte"), iftInteger, QStringLiteral("q"), 0);
        imp.AddFieldDef(l, QStringLiteral("montant"), iftFloat, QStringLiteral("m"), 0);
        imp.AddFieldDef(l, QStringLiteral("jour"), iftDate, QStringLiteral("d"), 0);
    }
};

// What loading and running a filter came to.
enum class Outcome { Refused, Loaded, Ran };

// Random filters: elements and attributes of the filter language, most of
// them well formed, with now and then a value that does not fit or a
// required attribute missing.
class FilterMaker {
public:
    // The generator is kept by reference, so it has to outlive the maker. The tests hand in the
    // loop's own generator, which sampleFile() or the mangling also draws from; an added or
    // removed draw therefore shifts everything that follows.
    explicit FilterMaker(QRandomGenerator& rng) : m_rng(rng) {}

    QByteArray filter()
    {
        // Drawn before anything else because odd() reads it at every later choice. About half the
        // filters are hostile; in the others odd() is false throughout.
        m_hostile = chance(2);
        QByteArray f = "<f>"
                       + element("filter", {"type", "delim"},
                                 {"engine", "unquote", "strsep", "maxheader", "xlsengine", "firstmatchingzoneonly"});
        // The filter element has no body, so the text ends in "/>" and inserting two bytes before
        // the end puts the attribute inside the tag. Giving that element a body would break this.
        if (chance(6) && (f.contains("engine=\"fileread") || odd(6))) // the whole-file engine only
            f.insert(f.size() - 2, chance(2) ? " reconcile=\"1\"" : " removenulls=\"1\"");
        // bounded(3) gives 0, 1 or 2, so a filter may have no option at all. The transformers
        // below are counted the same way.
        for (int i = int(m_rng.bounded(3)); i > 0; --i)
            f += element("option", {"name", "type"}, {"defaultvalue", "required", "checkregex"});
        // Both lookups normally carry the name "L", so a filter with lookups also exercises a
        // duplicate name.
        if (chance(2))
            f += "<lookups>" + lookup() + lookup() + "</lookups>";
        for (int i = int(m_rng.bounded(3)); i > 0; --i) {
            // Exactly one of the three is asked for, so a transformer either replaces text or
            // carries an action.
            static const char* const does[] = {"replace", "replaceall", "action"};
            f += element("transformer", {"section", "find", does[m_rng.bounded(3)]}, {});
            // The text ends in abortfile"/>, which is 12 bytes, so the 9 letters of the word start
            // at size - 12. Four times in five they become skipline, which keeps abortfile rare
            // among the filters.
            if (f.endsWith("action=\"abortfile\"/>") && !chance(5))
                f.replace(f.size() - 12, 9, "skipline");
        }
        if (chance(3))
            f += "<subzones>" + element("subzone", {"name", "col", "regex", "skipline"}, {"length"}) + "</subzones>";
        if (chance(4))
            f += script("onbof");
        f += "<zones>";
        // One to three zones, numbered from 1. The number becomes the zone's name and bounds which
        // zones it may refer to, so the zones have to be made in this order.
        for (int i = 1, n = 1 + int(m_rng.bounded(3)); i <= n; ++i)
            f += zone(i);
        f += "</zones>";
        if (chance(4))
            f += script("oneof");
        return f + "</f>";
    }

private:
    QRandomGenerator& m_rng;
    // Holds for one whole filter; filter() draws it afresh at each call.
    bool m_hostile = false;
    // Set by zone() before it asks for any attribute, because value() uses it to point parent,
    // clone and excludezone at a zone made earlier.
    int m_zone = 1;  // the zone being made
    int m_field = 0; // its fields take the level's in turn
    // Names given to the current zone's fields, in order. value() appends to it as a side effect,
    // zone() clears it and then takes the first one for the newrec conditions.
    QList<QByteArray> m_zoneFields;

    // True once in oneIn on average, since bounded(n) gives 0 to n - 1. oneIn has to be positive.
    bool chance(int oneIn) { return m_rng.bounded(oneIn) == 0; }
    // A choice that breaks a rule of the filter language, in a hostile filter only.
    bool odd(int oneIn) { return m_hostile && chance(oneIn); }
    // The array is taken by reference so that its length is deduced; a plain pointer would not
    // compile. The result is a copy the caller may alter, as the column choice does.
    template<size_t N> QByteArray pick(const char* const (&words)[N]) { return words[m_rng.bounded(int(N))]; }
    // Gives the unescaped value for one attribute. The tests run from top to bottom and the first
    // match wins, so order matters: "value" on an entry has to be caught before the general
    // "value", and "lookup" before the group of names further down.
    QByteArray value(const QByteArray& tag, const QByteArray& attribute)
    {
        static const char* const fileTypes[] = {"csv", "fix", "xls"};
        static const char* const shortTypes[] = {"str", "int", "flt", "dat", "boo"};
        static const char* const longTypes[] = {"string", "integer", "float", "date", "boolean"};
        static const char* const zoneTypes[] = {"table", "none", ""};
        static const char* const engines[] = {"fileread",
                                              "fileread.ansi",
                                              "fileread.unicode",
                                              "fileread.cp1252",
                                              "fileread.cp99999",
                                              "memorymap",
                                              "stream",
                                              "auto",
                                              "xlsrw"};
        // Column forms an ordinary filter may use. The next table, with zero, negative, huge and
        // half-written columns, is reached through odd() alone.
        static const char* const cols[] = {"1", "2", "3", "4", "auto", "B", "B+1", "3|5~7", "1~2", "2|3"};
        static const char* const oddCols[] = {"0", "-1", "ZZZZZZ", "2147483647", "~", "|", "B+", "+1"};
        // "(" and "[a-" are not valid regular expressions and "(a+)+$" can backtrack heavily.
        // Patterns are picked without odd(), so a filter that is not hostile can meet them too.
        static const char* const patterns[] = {"^T",       ".", "(\\d),(\\d)", "/i/^total", "!^#",    "^$",
                                               "\\p{Lu}+", "T", "(",           "[a-",       "(a+)+$", "(?<n>x)\\k<n>"};
        // Values that strain a conversion: a 30 February, an integer too large for 64 bits, NaN,
        // an empty text, accented UTF-8. The quote, ampersand and less-than sign are escaped later
        // by attributes(), so they reach the importer as values and do not break the XML.
        static const char* const texts[] = {"a",          "",
                                            "1",          "-1",
                                            "1,5",        "2024-02-30",
                                            "31/12/1899", "x\"y",
                                            "&",          "99999999999999999999",
                                            "NaN",        "\t",
                                            "<",          "\xc3\xa9t\xc3\xa9"};
        // Mixes the level's fields, the lookup name "L", zone names and "inconnu", which is not a
        // field of the level, so a reference drawn here may or may not resolve.
        static const char* const names[] = {"titre", "qte", "montant", "jour", "L", "S", "Z1", "Z2", "o", "inconnu"};
        static const char* const sections[] = {"H", "B", "HB", "HEADER", "BODY"};
        static const char* const whens[] = {"afterread", "beforepost", "afterheaderread", "beforecheckactive"};
        // Comes before the other tests so that any attribute can receive unsuitable text. A field
        // name replaced here is not recorded in m_zoneFields, which is why zone() has to cope with
        // that list being empty.
        if (odd(40))
            return pick(texts);
        if (attribute == "type") {
            if (tag == "filter")
                return pick(fileTypes);
            if (tag == "option")
                return odd(8) ? pick(shortTypes) : pick(longTypes);
            if (tag == "zone")
                return pick(zoneTypes);
            return pick(longTypes);
        }
        if (attribute == "valuetype" || attribute == "keytype")
            return pick(longTypes);
        if (attribute == "engine" || attribute == "xlsengine")
            return pick(engines);
        // "auto" survives one time in four and otherwise becomes "1", so about one ordinary column
        // in forty is automatic.
        if (attribute == "col" || attribute == "isactivecol")
            return odd(10) ? pick(oddCols) : pick(cols).replace("auto", chance(4) ? "auto" : "1");
        // Ranges from -2 to 9, so negative and zero counts come up in ordinary filters as well.
        if (attribute == "length" || attribute == "nthline" || attribute == "maxheader" || attribute == "count"
            || attribute == "isactiverowdelta")
            return QByteArray::number(int(m_rng.bounded(12)) - 2);
        // The suffix test covers regex, checkregex, ghregex and isactiveregex together.
        if (attribute.endsWith("regex") || attribute == "find" || attribute == "acceptif" || attribute == "ignoreif"
            || attribute == "fatalif")
            return pick(patterns);
        if (attribute == "section")
            return pick(sections);
        if (attribute == "action")
            return odd(5) ? QByteArray("abortfile") : QByteArray("skipline");
        if (attribute == "when")
            return pick(whens);
        if (tag == "entry" && attribute == "value")
            return odd(10) ? pick(texts) : QByteArray::number(int(m_rng.bounded(100)));
        if (attribute == "operator")
            return odd(10) ? "xor" : chance(2) ? "and" : "or";
        if (attribute == "lookup")
            return odd(10) ? "nowhere" : "L";
        if (attribute == "addfield")
            return odd(10) ? "inconnu" : "titre";
        if (attribute == "fill" || attribute == "splitchars" || attribute == "separator")
            return odd(10) ? "" : "/";
        if (attribute == "replace" || attribute == "else" || attribute == "udname" || attribute == "table"
            || attribute == "key" || attribute == "value")
            return pick(names);
        if (attribute == "defaultvalue" || attribute == "forcedvalue")
            return odd(8) ? "" : "1";
        if (attribute == "delim")
            return chance(2) ? QByteArray(";") : QByteArray("auto:;|");
        // Points at an earlier zone: for zone 3, bounded(2) gives 0 or 1, hence Z1 or Z2. std::max
        // keeps the bound at 1 or more when the zone is the first. A hostile filter may name
        // anything, itself included.
        if (attribute == "parent" || attribute == "clone" || attribute == "excludezone")
            return odd(8) ? pick(names) : "Z" + QByteArray::number(1 + int(m_rng.bounded(std::max(1, m_zone - 1))));
        // Fields take the level's names in turn from the random start set by zone(): starting at 2
        // gives montant, jour, titre, qte. Names do not repeat within four fields unless odd()
        // steps in, and the name is recorded for the conditions.
        if (tag == "field" && attribute == "name") {
            static const char* const fields[] = {"titre", "qte", "montant", "jour"};
            m_zoneFields << (odd(20) ? pick(names) : QByteArray(fields[m_field++ % 4]));
            return m_zoneFields.last();
        }
        // A level is "droits" except for an occasional odd one; the other attributes here take any
        // name, so their references often fail to resolve.
        if (attribute == "name" || attribute == "field" || attribute == "lookup" || attribute == "level"
            || attribute == "subzone")
            return attribute == "level" && !odd(20) ? QByteArray("droits") : pick(names);
        if (attribute == "reconcile" || attribute == "unquote" || attribute == "removenulls" || attribute == "sticky"
            || attribute == "readasstring" || attribute == "required" || attribute == "keep" || attribute == "skipline")
            return chance(2) ? "1" : "0";
        // Attributes without a rule above, such as strsep, zonegroup, optional or clearhelpers,
        // get arbitrary text even in a filter that is not hostile. An attribute added to the
        // vocabulary lands here until it has its own test.
        return pick(texts);
    }
    // Required attributes are left out once in eighty, in hostile filters alone; optional ones are
    // present once in five. They are written in the order listed, which filter() relies on when it
    // looks for an action at the end of a transformer.
    QByteArray attributes(const QByteArray& tag, std::initializer_list<const char*> required,
                          std::initializer_list<const char*> optional)
    {
        QByteArray out;
        // The ampersand has to be escaped first, or the ones brought in by &quot; and &lt; would
        // be escaped again. The text x"y is written as x&quot;y.
        const auto add = [&](const char* a) {
            out += QByteArray(" ") + a + "=\""
                   + value(tag, a).replace("&", "&amp;").replace("\"", "&quot;").replace("<", "&lt;") + "\"";
        };
        for (const char* a : required)
            if (!odd(80))
                add(a);
        for (const char* a : optional)
            if (chance(5))
                add(a);
        return out;
    }
    // Without a body the element closes itself with "/>". filter() depends on that ending for both
    // of its edits in place.
    QByteArray element(const char* tag, std::initializer_list<const char*> required,
                       std::initializer_list<const char*> optional, const QByteArray& body = {})
    {
        const QByteArray e = QByteArray("<") + tag + attributes(tag, required, optional);
        if (body.isEmpty())
            return e + "/>";
        return e + ">" + body + "</" + tag + ">";
    }
    // The name is written by hand because value() would draw a random one, and the lookup helpers
    // and scripts refer to "L". Keys are drawn independently, so the two entries can share one.
    QByteArray lookup()
    {
        const QByteArray entries = element("entry", {"key", "value"}, {}) + element("entry", {"key", "value"}, {});
        return "<lookup" + QByteArray(odd(8) ? "" : " name=\"L\"") + attributes("lookup", {"valuetype"}, {"keytype"})
               + ">" + entries + "</lookup>";
    }
    // Wraps a script in CDATA, so its comparison signs need no escaping.
    QByteArray script(const char* tag)
    {
        // The order counts: the first two are the ones an ordinary filter gets. The rest stop the
        // line or the import, loop or recurse without end, raise, divide by zero or do not
        // compile, and are for hostile filters.
        static const char* const scripts[] = {
            "begin value := titre; end.",
            "begin if GetInteger('qte') > 1 then PutString('titre', 'x'); end.",
            "function f(n: Integer = 'ab'): Integer; begin Result := n; end; begin qte := f; end.",
            "begin AbortThisLine; end.",
            "begin Fatal('stop'); end.",
            "begin while True do ; end.",
            "begin value := Lookup_Get('L', titre); end.",
            "begin raise Exception.Create('x'); end.",
            "procedure p; begin p; end; begin p; end.",
            "begin montant := 1 / 0; end.",
            "begin",
            "begin reload('Z1', -1); resave; abortzone; end.",
        };
        QByteArray s = m_hostile ? pick(scripts) : QByteArray(scripts[m_rng.bounded(2)]);
        // Drops a whole script into the middle of another, which mostly yields broken syntax. The
        // position is below the size, so the insertion falls before the last character at the
        // latest.
        if (odd(3))
            s.insert(int(m_rng.bounded(int(s.size()))), pick(scripts));
        return QByteArray("<") + tag + "><![CDATA[" + s + "]]></" + tag + ">";
    }
    QByteArray helper()
    {
        // Pairs a helper type with the attributes that type needs, which value() cannot tell from
        // the tag and attribute name alone.
        struct Kind {
            const char* type;
            std::initializer_list<const char*> required;
        };
        static const Kind kinds[] = {
            {"trim", {}},
            {"lowercase", {}},
            {"uppercase", {}},
            {"round2", {}},
            {"round8", {}},
            {"eval", {}},
            {"log", {}},
            {"regex", {"find", "replace"}},
            {"regexeval", {"find", "replace"}},
            {"regexelse", {"find", "replace", "else"}},
            {"userdefined", {"udname"}},
            {"lookup", {"lookup"}},
            {"split", {"splitchars", "count"}},
            {"lpad", {"fill", "length"}},
            {"rpad", {"fill", "length"}},
            {"concat", {"addfield"}},
            {"tablelookup", {"table", "key", "value"}},
            {"code", {}},
        };
        const Kind& k = kinds[m_rng.bounded(int(std::size(kinds)))];
        // The type is written directly because the attributes that follow depend on it; asking
        // value() for it would give a data type such as "integer".
        QByteArray h =
            QByteArray("<helper type=\"") + k.type + "\"" + attributes("helper", {"when"}, {"keep", "separator"});
        // Asked for one at a time so that a single attribute can go missing while its neighbours
        // stay.
        for (const char* a : k.required)
            if (!odd(60))
                h += attributes("helper", {a}, {});
        // A code helper holds its script directly. script("x") returns the CDATA between <x> and
        // </x>; mid(3) removes the opening tag and chopped(4) the closing one, so the placeholder
        // tag has to stay one letter long. Wrapping type in a QByteArray compares the text, not
        // the pointers.
        if (QByteArray(k.type) == "code")
            return h + ">" + script("x").mid(3).chopped(4) + "</helper>";
        return h + "/>";
    }
    // The fields are made before the newrec conditions, because a condition normally names the
    // zone's first field and that name is known only once value() has drawn it.
    QByteArray zone(int i)
    {
        m_zone = i;
        m_field = int(m_rng.bounded(4));
        m_zoneFields.clear();
        QByteArray fields;
        // Usually one to four fields, and one time in ten up to six. Past four the cycle of names
        // starts again, so the zone then fills the same field twice.
        for (int k = 1 + int(m_rng.bounded(chance(10) ? 6 : 4)); k > 0; --k) {
            QByteArray helpers;
            for (int h = int(m_rng.bounded(3)); h > 0; --h)
                helpers += helper();
            fields += element("field", {"name", "col"},
                              {"type", "length", "ghregex", "sticky", "readasstring", "defaultvalue", "forcedvalue",
                               "acceptif", "ignoreif", "fatalif", "optional", "clearhelpers"},
                              helpers);
        }
        QByteArray newrec;
        // One to three conditions; an odd draw takes one off, which can leave none, and the newrec
        // element is then omitted altogether.
        for (int k = int(m_rng.bounded(3)) + (odd(20) ? 0 : 1); k > 0; --k) {
            static const char* const conditions[] = {"change", "everynthline", "always", "never",
                                                     "empty",  "notempty",     "regex"};
            const QByteArray type = pick(conditions);
            // Built by hand because the condition's type decides which attributes belong to it:
            // regex needs a pattern, everynthline a number, and always and never take nothing.
            QByteArray c = "<condition type=\"" + type + "\"";
            if (type == "regex")
                c += attributes("condition", {"regex"}, {});
            if (type == "everynthline")
                c += attributes("condition", {"nthline"}, {});
            // The field is left out once in thirty even in a filter that is not hostile. "inconnu"
            // stands in when the zone recorded no field name, since first() must not be called on
            // an empty list.
            if (type != "always" && type != "never" && type != "everynthline" && !chance(30))
                c += " field=\"" + (odd(20) || m_zoneFields.isEmpty() ? QByteArray("inconnu") : m_zoneFields.first())
                     + "\"";
            newrec += c + "/>";
        }
        QByteArray body = fields;
        if (!newrec.isEmpty())
            body += element("newrec", {}, {"operator"}, newrec);
        if (chance(3))
            body += script(chance(2) ? "onpost" : "onopen");
        // isactivecol and isactiveregex come as a pair. Links to other zones are offered from the
        // second zone on, as the first has no earlier zone to point at.
        return "<zone name=\"Z" + QByteArray::number(i) + "\""
               + attributes("zone", {"level", "col"}, {"type", "zonegroup"})
               + (chance(6) ? attributes("zone", {"isactivecol", "isactiveregex"}, {}) : QByteArray())
               + (i > 1 && chance(4) ? attributes("zone", {}, {"clone", "parent", "excludezone", "subzone"})
                                     : QByteArray())
               + ">" + body + "</zone>";
    }
};

// Builds a file of 0 to 11 lines, so an empty file is possible. About a third of the lines end in
// a bare newline and the rest in CRLF, so both endings can mix in one file.
QByteArray sampleFile(QRandomGenerator& rng)
{
    // Beside plausible rows there are delimiters inside quotes, bytes that are not valid UTF-8,
    // letters where an amount belongs, a date that does not exist and rows with too few columns.
    static const char* const lines[] = {"Titre;Qte;Montant;Jour",
                                        "T un;3;12,5;31/01/2024",
                                        "SUB;x",
                                        "#note",
                                        "M;1;2;3",
                                        "total;;",
                                        "",
                                        "\"q;uoted\";\"2\";\"1,0\";\"x\"",
                                        "TTTT\xff\x01",
                                        "T deux;-1;abc;30/02/2024"};
    QByteArray b;
    for (int i = int(rng.bounded(12)); i > 0; --i)
        b += lines[rng.bounded(int(std::size(lines)))] + QByteArray(rng.bounded(3) ? "\r\n" : "\n");
    return b;
}

} // namespace

class TestImporterFilterFuzz : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Loads the filter and, when it loads, runs it on the file. Only a
    // refusal may be raised.
    Outcome exercise(const QByteArray& filter, const QByteArray& file, const char* extension = "csv")
    {
        test::RecordingPrompter prompter;
        // A fresh importer for each call, so nothing a previous filter set on the object carries
        // over.
        Importer i;
        try {
            i.imp.LoadFilterFromText(filter, QStringLiteral("fuzz"));
        } catch (const EImporterException& e) {
            // An empty message is logged but does not fail the test.
            if (e.message().isEmpty())
                qWarning("a refusal without a message: %s", filter.left(300).constData());
            return Outcome::Refused;
        }
        // Each call writes to the same path for a given extension, hence the truncation: a shorter
        // file must not keep the tail of the one before.
        const QString path = m_dir.filePath(QStringLiteral("in.") + QLatin1String(extension));
        QFile f(path);
        // Failing to write says nothing about the importer, so the program stops here instead of
        // counting an outcome.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        f.write(file);
        // Closed before the import so that the buffered bytes are on disk when the importer opens
        // the file by its path.
        f.close();
        i.imp.AddFileName(path);
        int posted = 0;
        try {
            const impProcessResultStatus s = i.imp.DoImport(
                false, 0, [](TImporter*, const QString&, bool, int) {}, {}, [&](TImporter*, TImpZone*) { ++posted; },
                {}, {});
            // prsFileLoadError is taken as the highest status, so one added after it has to be
            // allowed for here. Lower values are all accepted: a file that could not be loaded
            // still counts as Ran. qFatal ends the program, so survives() does not see it.
            if (s > prsFileLoadError)
                qFatal("no such status %d", int(s));
        } catch (const EImporterException&) {
            // a bad value the filter insists on, a date that does not exist
        }
        // Reached after a normal return as well as after an EImporterException during the run. Ran
        // therefore means the filter loaded and the run ended, not that rows were imported.
        return Outcome::Ran;
    }

    // Runs exercise() and turns anything else it raises into a failure.
    bool survives(const QByteArray& filter, const QByteArray& file, Outcome* outcome = nullptr)
    {
        // exercise() already absorbs EImporterException, so whatever arrives here is something the
        // importer must not raise. A crash or a hang cannot be turned into a result; it takes the
        // whole program with it.
        try {
            const Outcome o = exercise(filter, file);
            // Written on success alone; after a failure the caller's variable keeps its earlier
            // value.
            if (outcome)
                *outcome = o;
            return true;
        } catch (const std::exception& e) {
            qWarning("%s raised by the filter\n%s", e.what(), filter.left(2000).constData());
        } catch (...) {
            qWarning("something not an exception raised by the filter\n%s", filter.left(2000).constData());
        }
        return false;
    }

private Q_SLOTS:
    void randomFilters()
    {
        test::FuzzLoop loop("importer-filters", 1500, 20261219);
        // Shares the loop's generator with sampleFile(), so the filter has to be drawn before the
        // file for a sequence to repeat.
        FilterMaker make(loop.rng());
        int refused = 0, ran = 0;
        while (loop.next()) {
            const QByteArray filter = make.filter();
            const QByteArray file = sampleFile(loop.rng());
            // Done before the filter is run, since nothing after a crash would be executed.
            loop.keep(filter + "\n----\n" + file);
            Outcome o = Outcome::Refused;
            QVERIFY(survives(filter, file, &o));
            (o == Outcome::Refused ? refused : ran) += 1;
        }
        qInfo("%d filters refused, %d ran", refused, ran);
        // Both counts have to be above zero. If every filter were refused the import would never
        // be exercised, and if none were, the refusals would not be; either would mean the
        // vocabulary has drifted from what the importer accepts.
        QVERIFY(refused > 0);
        QVERIFY(ran > 0);
    }

    void mangledFilters()
    {
        // A valid filter, cut and spliced at random points.
        test::FuzzLoop loop("importer-mangled", 1500, 77);
        QRandomGenerator& rng = loop.rng();
        FilterMaker make(rng);
        // Fragments that upset the parser in different ways: stray delimiters, references to
        // characters XML does not allow, an unfinished CDATA section or comment, a declaration in
        // the wrong place or with the wrong encoding, and a well-formed zone that is its own clone
        // and parent.
        static const QByteArray pieces[] = {"<",
                                            ">",
                                            "/>",
                                            "\"",
                                            "&",
                                            "&#0;",
                                            "&#xD800;",
                                            "<![CDATA[",
                                            "]]>",
                                            "<!--",
                                            "<?xml version=\"1.0\" encoding=\"UTF-16\"?>",
                                            "\xef\xbb\xbf",
                                            "\0",
                                            "<zone name=\"Z1\" clone=\"Z1\" parent=\"Z1\"/>",
                                            "<f>",
                                            "</zones>"};
        while (loop.next()) {
            QByteArray f = make.filter();
            // One to four edits. The emptiness test is needed because a removal can take the last
            // bytes, and there is then no position left to draw.
            for (int e = 1 + int(rng.bounded(4)); e > 0 && !f.isEmpty(); --e) {
                const int at = int(rng.bounded(int(f.size())));
                switch (rng.bounded(3)) {
                // Removes 1 to 12 bytes; a removal that reaches past the end is cut short by
                // QByteArray.
                case 0: f.remove(at, 1 + int(rng.bounded(12))); break;
                case 1: f.insert(at, pieces[rng.bounded(int(std::size(pieces)))]); break;
                // Copies up to 79 bytes from elsewhere in the same filter. mid() returns a
                // separate copy, so inserting it into its own source is well defined.
                default: f.insert(at, f.mid(int(rng.bounded(int(f.size()))), int(rng.bounded(80)))); break;
                }
            }
            loop.keep(f);
            // The outcome is not asked for: an edit may leave the filter valid or not, and either
            // answer is accepted.
            QVERIFY(survives(f, "Titre;Qte\nT;1\n"));
        }
    }

    void scriptsOfAnImportAfterAnother()
    {
        // The first import leaves its zone as the one whose script ran last;
        // the second one's helper script asks for a field of the current zone.
        const QByteArray first =
            "<f><filter type=\"csv\" delim=\";\"/><zones><zone name=\"Z\" level=\"droits\" col=\"1\">"
            "<field name=\"titre\" col=\"1\"/><newrec><condition type=\"always\"/></newrec>"
            "<onpost>begin titre := titre + '!'; end.</onpost></zone></zones></f>";
        // The script reads qte, which zone Y does not fill from a column, so the value has to be
        // looked up by name through the current zone.
        const QByteArray second =
            "<f><filter type=\"csv\" delim=\";\"/><zones><zone name=\"Y\" level=\"droits\" col=\"1\">"
            "<field name=\"titre\" col=\"1\"><helper type=\"code\" when=\"afterread\">"
            "begin value := IntToStr(GetInteger('qte')) + GetString('titre'); end.</helper></field>"
            "<newrec><condition type=\"always\"/></newrec></zone></zones></f>";
        // Repeating the pair also puts the first filter after the second. Each exercise() destroys
        // its importer before the next begins, so a script that still referred to the earlier zone
        // would be reaching into a destroyed object.
        for (int round = 0; round < 3; ++round) {
            QCOMPARE(exercise(first, "a\nb\n"), Outcome::Ran);
            QCOMPARE(exercise(second, "a\nb\n"), Outcome::Ran);
        }
    }

    void pathologicalFilters_data()
    {
        QTest::addColumn<QByteArray>("filter");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("runs"); // else refused
        const QByteArray plain = "Titre;Qte;Montant\nT un;3;1,5\n";
        // head leaves the f element open and zoneEnd closes it, so rows have to be put together as
        // head, content, then zone or zoneEnd. zoneStart likewise leaves the zone open for a
        // script.
        const QByteArray head = "<f><filter type=\"csv\" delim=\";\"/>";
        const QByteArray always = "<newrec><condition type=\"always\"/></newrec>";
        const QByteArray zoneStart =
            "<zones><zone name=\"Z\" level=\"droits\" col=\"1\"><field name=\"titre\" col=\"1\"/>" + always;
        const QByteArray zoneEnd = "</zone></zones></f>";
        const QByteArray zone = zoneStart + zoneEnd;
        // An empty file argument means the plain sample, so a row cannot ask for an empty file.
        // The values are streamed in the order of the columns above, which differs from the order
        // of the parameters.
        const auto row = [&](const char* name, const QByteArray& filter, bool runs, const QByteArray& file = {}) {
            QTest::newRow(name) << filter << (file.isEmpty() ? plain : file) << runs;
        };
        // the XML itself
        row("elements nested a million deep",
            QByteArray("<f>").repeated(1000000) + QByteArray("</f>").repeated(1000000), false);
        row("unclosed elements a million deep", head + QByteArray("<zones>").repeated(1000000), false);
        row("a filter nested as deep as allowed",
            "<f><filter type=\"csv\" delim=\";\"/>" + QByteArray("<x>").repeated(98) + QByteArray("</x>").repeated(98)
                + zone.mid(0, zone.size() - 4) + "</f>",
            true);
        // Each entity repeats the one before ten times: a is 10 characters, b 100, and so on up to
        // i with 100 million. The filter has to be refused instead of expanded in full.
        row("entities that multiply",
            "<?xml version=\"1.0\"?><!DOCTYPE f [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
            "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
            "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY g \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
            "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\"><!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]>"
            "<f><filter type=\"csv\" delim=\"&i;\"/></f>",
            false);
        // XML forbids a reference to an external entity inside an attribute value, so this has to
        // be refused without the named file being read.
        row("external entity",
            "<?xml version=\"1.0\"?><!DOCTYPE f [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><f><filter type=\"csv\" "
            "delim=\"&x;\"/></f>",
            false);
        // The length is given because construction from a plain string would stop at the NUL. The
        // 28 bytes are 3 for the opening tag, 1 for the NUL, 20 for the filter element and 4 for
        // the closing tag.
        row("nul characters", QByteArray("<f>\0<filter type=\"csv\"/></f>", 28), false);
        row("not UTF-8", "<f><filter type=\"csv\" delim=\"\xff\xfe\"/>" + zone, false);
        row("UTF-16 said, UTF-8 given", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + head + zone, false);
        row("empty", {}, false);
        // This row and the next sit on either side of the limit: 51 candidate delimiters are
        // refused and 50 load. A change of the limit has to move both.
        row("too many delimiters to choose from",
            "<f><filter type=\"csv\" delim=\"auto:" + QByteArray(51, ';') + "\"/>" + zone, false);
        row("as many delimiters as allowed",
            "<f><filter type=\"csv\" delim=\"auto:" + QByteArray(50, ';') + "\"/>" + zone, true);
        // sizes and loops
        row("attribute of 16 MB",
            head + "<transformer section=\"B\" find=\"" + QByteArray(16 << 20, 'x') + "\" replace=\"y\"/>" + zone,
            true);
        QByteArray zones = head + "<zones>";
        for (int i = 0; i < 1000; ++i)
            zones += "<zone name=\"Z" + QByteArray::number(i)
                     + "\" level=\"droits\" col=\"1\"><field name=\"titre\" col=\"1\"/>" + always + "</zone>";
        row("a thousand zones", zones + "</zones></f>", true);
        // Z is its own parent, and Y clones Z while also being its own parent. The filter is
        // expected to load and run, so following the chain of parents has to end by itself.
        row("zone its own parent",
            head + "<zones><zone name=\"Z\" level=\"droits\" col=\"1\" parent=\"Z\"><field name=\"titre\" col=\"1\"/>"
                + always + "</zone><zone name=\"Y\" clone=\"Z\" parent=\"Y\"/></zones></f>",
            true);
        // The closing b keeps the pattern from matching at the end of the line, and the 30000
        // letters before it can be split between the two nested repeats in exponentially many
        // ways. The run still has to finish.
        row("backtracking pattern on a long line",
            head + "<transformer section=\"HB\" find=\"(a+)+$\" replaceall=\"x\"/>" + zone, true,
            QByteArray(30000, 'a') + "b\n" + plain);
        // 2147483647 is the largest 32-bit signed integer, so adding the length to the column
        // would overflow an int.
        row("column past the end of every line",
            head
                + "<zones><zone name=\"Z\" level=\"droits\" col=\"2147483647\"><field name=\"titre\" "
                  "col=\"2147483647\" length=\"2147483647\"/>"
                + always + zoneEnd,
            true);
        // scripts
        row("script nested too deep",
            head + zoneStart + "<onpost>" + QByteArray("begin ").repeated(50000) + QByteArray("end ").repeated(50000)
                + ".</onpost>" + zoneEnd,
            false);
        // Refused means that LoadFilterFromText() raised, so the type mismatch has to be found
        // while loading, before a line of the file is read.
        row("script with a default of the wrong type",
            head + zoneStart
                + "<onpost>function f(n: Integer = 'ab'): Integer; begin Result := n; end; begin qte := f; "
                  "end.</onpost>"
                + zoneEnd,
            false);
        // The filter loads, as endless loops are valid syntax, so the importer has to stop the
        // script by itself; exercise() sets no time limit. The next row asks the same of endless
        // recursion.
        row("script that never ends", head + zoneStart + "<onpost>begin while True do ; end.</onpost>" + zoneEnd, true);
        row("script that recurses forever",
            head + zoneStart + "<onpost>procedure p; begin p; end; begin p; end.</onpost>" + zoneEnd, true);
    }
    void pathologicalFilters()
    {
        QFETCH(QByteArray, filter);
        QFETCH(QByteArray, file);
        QFETCH(bool, runs);
        Outcome o = Outcome::Refused;
        // Checked before the outcome, because after a foreign exception o still holds Refused and
        // would pass for a correct answer in the rows that expect a refusal.
        QVERIFY(survives(filter, file, &o));
        QCOMPARE(o, runs ? Outcome::Ran : Outcome::Refused);
    }
};

VESK_TEST_MAIN(TestImporterFilterFuzz)
#include "tst_importer_filterfuzz.moc"
