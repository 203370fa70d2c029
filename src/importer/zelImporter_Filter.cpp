// Reading an XML import filter into the importer's model. Each section is
// read in full before the next, so a later one may refer to an earlier one
// (a helper to a lookup, a zone to its parent), never the reverse.

#include "importer/zelImporter.h"

#include "shell/Prompter.h"
#include "shell/Ravav32.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace vesk {

// Turns an XML filter text into the zones, fields, helpers, lookup tables and settings held by a
// TImporter. LoadFilter reads the file, LoadFilterFromText checks the nesting and parses the text,
// and a short-lived FilterReader walks the resulting tree and writes straight into the importer it
// refers to. The new objects are handed to the importer's own lists, and the links between them
// (field to zone, helper to lookup, zone to parent) are plain pointers into those lists. Attribute
// values go through the small text helpers of the first anonymous namespace. A filter that breaks
// a rule ends the whole read through refuse, which throws EImporterException.
VESK_RESOURCESTRING(zelImporter, Msg_FilterReadError, "Erreur à la lecture de %s : %s");

namespace {

// Attribute readings shared by every element.
bool has(const QDomElement& e, const char* name)
{
    // Presence is tested apart from the value, because an absent attribute and an empty one often
    // differ here: in a cloned zone an absent attribute leaves the copied setting alone.
    return e.hasAttribute(QLatin1String(name));
}

QString attr(const QDomElement& e, const char* name)
{
    // An absent attribute reads as an empty text, so callers that must tell the two apart ask
    // has() first.
    return e.attribute(QLatin1String(name));
}

int number(const QDomElement& e, const char* name)
{
    return StrToIntOrZero(attr(e, name));
}

bool flag(const QDomElement& e, const char* name)
{
    // The value is read as a number and tested for being above zero, so "1" and "2" both count as
    // set while "0" and "-1" do not.
    return number(e, name) > 0;
}

// Element children of `parent` with that exact tag name, in document order.
std::vector<QDomElement> children(const QDomElement& parent, const char* tag)
{
    // The elements returned are light handles on nodes of the document, not copies of them, so
    // they are cheap to pass around.
    std::vector<QDomElement> r;
    for (QDomElement c = parent.firstChildElement(QLatin1String(tag)); !c.isNull();
         c = c.nextSiblingElement(QLatin1String(tag)))
        r.push_back(c);
    return r;
}

// Elements at a two-step path from the root ("lookups/lookup").
std::vector<QDomElement> path(const QDomElement& root, const char* first, const char* second)
{
    // Several blocks of the same name are joined: two "zones" blocks give one list, the first
    // block's zones before the second's. A missing first step gives an empty list, which the
    // callers treat as nothing to read.
    std::vector<QDomElement> r;
    for (const QDomElement& a : children(root, first))
        for (const QDomElement& b : children(a, second))
            r.push_back(b);
    return r;
}

// The order of the placeholders in each of these texts has to match the order of the list given to
// format(). It differs from one text to the next: Err_ZoneFieldInvalidLevel takes the field and
// then the zone, Err_UnknownFieldType takes the zone, the type and then the field.
VESK_RESOURCESTRING(zelImporter, Err_NoFileTypeDefined, "Type de fichier non défini : <filter type=\"???\">");
VESK_RESOURCESTRING(zelImporter, Err_InvalidFileType, "Type de fichier inconnu : %s");
VESK_RESOURCESTRING(zelImporter, Err_ZoneInvalidLevel, "Niveau incorrect pour la zone %s : %s");
VESK_RESOURCESTRING(zelImporter, Err_ZoneNoZoneType, "Manque le \"type\" pour la zone 0 %s");
VESK_RESOURCESTRING(zelImporter, Err_ZoneUnknownZoneType, "Type de zone \"%s\" inconnu, zone %s");
VESK_RESOURCESTRING(zelImporter, Err_ZoneMissingLevel, "Zone sans attribut \"level\" : %s");
VESK_RESOURCESTRING(zelImporter, Err_NewrecConditionFieldUnknown, "Champ inconnu pour Newrec condition, zone %s");
VESK_RESOURCESTRING(zelImporter, Err_ZoneFieldHasNoName, "Champ sans nom dans la zone %s");
VESK_RESOURCESTRING(zelImporter, Err_UnknownFieldType, "Zone %s : type inconnu \"%s\" pour le champ %s");
VESK_RESOURCESTRING(zelImporter, Err_ZoneFieldInvalidLevel, "Niveau incorrect pour le champ %s dans la zone %s");
VESK_RESOURCESTRING(zelImporter, Err_ZoneFieldUnknown, "Champ %s inconnu (zone %s)");

// Being noreturn matters to the callers: chains of tests end in a refuse() with no value set after
// it, and pointers are used right after the test that refuses null.
[[noreturn]] void refuse(const QString& message)
{
    throw EImporterException(message);
}

// Fills each %s or %d with the next argument, in order, without looking at which of the two
// letters it is. The inserted text is not scanned again, so a zone named "a%s" comes out as
// written. A placeholder with no argument left disappears, and arguments left over are ignored.
QString fmt(const char16_t* text, std::initializer_list<QString> args)
{
    QString r;
    const QString t = QString::fromUtf16(text);
    auto it = args.begin();
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == u'%' && i + 1 < t.size() && (t[i + 1] == u's' || t[i + 1] == u'd')) {
            if (it != args.end())
                r += *it++;
            // Steps over the letter after the percent sign, whether or not an argument was there
            // to take its place.
            ++i;
        } else {
            r += t[i];
        }
    }
    return r;
}

// Accepts plain digits 0 to 9 and nothing else: a sign, a space or an empty text fails, and so
// does "0", because of the last test.
bool isPositiveInteger(const QString& t)
{
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return StrToIntOrZero(t) > 0;
}

// A = 1 ... Z = 26, AA = 27 ... ZZ = 702; 0 for anything else.
int columnLetters(const QString& t)
{
    // Two letters at most, which keeps the result at 702 or below.
    if (t.isEmpty() || t.size() > 2)
        return 0;
    int n = 0;
    for (QChar c : t) {
        const char16_t u = c.unicode();
        int v;
        if (u >= u'A' && u <= u'Z')
            v = u - u'A' + 1;
        else if (u >= u'a' && u <= u'z')
            v = u - u'a' + 1;
        else
            return 0;
        // Base 26 with digits running from 1 to 26. For "AB", n is 1 after the first letter, then
        // 1 * 26 + 2 = 28. Small letters give the same result.
        n = n * 26 + v;
    }
    return n;
}

// Reads a column written either way: "12" gives 12 and "AB" gives 28. What is neither, such as "0"
// or "x9", gives 0 and raises no error here.
int plainColumn(const QString& t)
{
    if (isPositiveInteger(t))
        return StrToIntOrZero(t);
    return columnLetters(t);
}

const QRegularExpression& relativeCell()
{
    // Built at the first call and kept for later ones. The pattern wants at least one letter or
    // digit before the plus, so "B+2" matches and "+2" does not.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]+\\+\\d+$"));
    return re;
}

QString unescape(QString s)
{
    // Turns a backslash followed by t, r or n, as typed in the filter, into the real control
    // character. Other backslash pairs are left as they are.
    s.replace(QLatin1String("\\t"), QLatin1String("\t"));
    s.replace(QLatin1String("\\r"), QLatin1String("\r"));
    s.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return s;
}

// Reads a "start-end" / "start,length" activity text. Returns false when
// the text has neither form.
bool rangeForm(const QString& t, int& start, int& length)
{
    // The dash is looked for first, so a text holding both signs is read as "start-end". "5-9"
    // gives start 5 and length 9 - 5 + 1 = 5, while an open end such as "5-" gives start 5 and
    // length 0.
    if (t.contains(u'-')) {
        const int dash = int(t.indexOf(u'-'));
        start = StrToIntOrZero(t.left(dash));
        const QString rest = t.mid(dash + 1);
        length = rest.isEmpty() ? 0 : StrToIntOrZero(rest) - start + 1;
        return true;
    }
    // Here the second number is already the length: "5,9" gives start 5 and length 9, where "5-9"
    // would give length 5.
    if (t.contains(u',')) {
        const int comma = int(t.indexOf(u','));
        start = StrToIntOrZero(t.left(comma));
        length = StrToIntOrZero(t.mid(comma + 1));
        return true;
    }
    // start and length are untouched in this case, and the callers then read the text as a single
    // column.
    return false;
}

// The words are compared exactly, capitals included. readOptions lowers the word before calling,
// readLookups passes it as written, so "String" is accepted for an option and refused for a
// lookup. On false, out is left unset.
bool wordType(const QString& w, impFieldType& out)
{
    if (w == u"string")
        out = iftString;
    else if (w == u"integer")
        out = iftInteger;
    else if (w == u"boolean")
        out = iftBoolean;
    else if (w == u"float")
        out = iftFloat;
    else if (w == u"date")
        out = iftDate;
    else
        return false;
    return true;
}

} // namespace

// Holds nothing but a reference to the importer, so the importer has to outlive it. What has been
// read so far lives in the importer's lists, and that is where the later steps look names up.
class FilterReader {
public:
    explicit FilterReader(TImporter& imp) : m(imp) {}
    void read(const QDomElement& root);

private:
    void readLookups(const QDomElement& root);
    void readSubZones(const QDomElement& root);
    void readOptions(const QDomElement& root);
    void readTransformers(const QDomElement& root);
    void readHeader(const QDomElement& root);
    void readZone(const QDomElement& root, const QDomElement& ze);
    void readZoneField(TImpZone* z, const QDomElement& fe);
    void readHelper(TImpZone* z, TImpZoneField* f, const QString& label, const QDomElement& he);
    void readConditions(TImpZone* z, const QDomElement& ze);
    void makeTables();

    TImporter& m;
};

void FilterReader::read(const QDomElement& root)
{
    // Lookups and subzones come first because zones, fields and helpers resolve them by name while
    // being read. The header precedes the zones because readZoneField tests m.ReconcileLines,
    // which readHeader sets.
    readLookups(root);
    readSubZones(root);
    readOptions(root);
    readTransformers(root);
    readHeader(root);
    for (const QDomElement& ze : path(root, "zones", "zone"))
        readZone(root, ze);
    // The assignment replaces the previous program, so with several on_eof elements the last one
    // counts. The on_bof loop below works the same way.
    for (const QDomElement& e : path(root, "zones", "on_eof"))
        m.OnEOFProg = m.CompileScript(QStringLiteral("EOF"), e.text());
    for (const QDomElement& e : path(root, "zones", "on_bof"))
        m.OnBOFProg = m.CompileScript(QStringLiteral("BOF"), e.text());
    // Needs the full field list of each zone, so it runs once all of them are read. One storable
    // field is enough to set the mark, and it is cleared first so that the answer depends on the
    // present fields alone.
    for (TImpZone* z : m.Zones) {
        z->fHasStorableFields = false;
        for (TImpZoneField* f : z->fFields)
            if (f->fFieldDef && f->fFieldDef->IsStorable())
                z->fHasStorableFields = true;
    }
    makeTables();
}

void FilterReader::readLookups(const QDomElement& root)
{
    for (const QDomElement& le : path(root, "lookups", "lookup")) {
        if (!has(le, "name"))
            refuse(QStringLiteral("Chaque lookup doit avoir un \"name\""));
        const QString name = attr(le, "name");
        if (!has(le, "valuetype"))
            refuse(fmt(u"Le lookup \"%s\" n'a pas de \"valuetype\"", {name}));
        const QString vt = attr(le, "valuetype");
        impFieldType t;
        if (!wordType(vt, t))
            refuse(fmt(u"valuetype \"%s\" inconnue pour le lookup %s", {vt, name}));
        auto table = std::make_unique<TImpLookupTable>();
        table->FName = name;
        table->fValueType = t;
        // Kept before the table is moved into the list, as the entries are still to be added to it
        // and the unique_ptr is empty afterwards.
        TImpLookupTable* lt = table.get();
        m.LookupTables.Add(std::move(table));
        for (const QDomElement& ee : children(le, "entry")) {
            if (!has(ee, "key"))
                refuse(fmt(u"Lookup %s : une entrée n'a pas de \"key\"", {name}));
            if (!has(ee, "value"))
                refuse(fmt(u"Lookup %s : une entrée n'a pas de \"value\"", {name}));
            const QString v = attr(ee, "value");
            QVariant value;
            // Converts each value to the type declared for the whole lookup, so the entries of one
            // table share a type. wordType does not yield iftNull; that case is there to complete
            // the switch.
            switch (t) {
            case iftString: value = v; break;
            case iftInteger: value = TImporter::StrToInt(v); break;
            case iftFloat: value = TImporter::TextToFloat(v); break;
            case iftBoolean: value = TImporter::TextToBoolean(v); break;
            case iftDate: value = TImporter::TextToDate(v); break;
            case iftNull: break;
            }
            lt->SetValue(attr(ee, "key"), value);
        }
    }
}

void FilterReader::readSubZones(const QDomElement& root)
{
    for (const QDomElement& se : path(root, "subzones", "subzone")) {
        if (!has(se, "name"))
            refuse(QStringLiteral("Chaque subzone doit avoir un \"name\""));
        const QString name = attr(se, "name");
        if (!has(se, "col"))
            refuse(fmt(u"La subzone %s doit avoir un \"col\"", {name}));
        if (!has(se, "regex"))
            refuse(fmt(u"La subzone %s doit avoir une \"regex\"", {name}));
        // There is no default for skipline: the filter has to say 0 or 1, and leaving it out is
        // refused.
        if (!has(se, "skipline"))
            refuse(fmt(u"Vous devez préciser \"skipline=1 ou 0\" pou la subzone %s", {name}));
        auto sz = std::make_unique<TImpSubZone>();
        sz->fname = name;
        sz->fCol = number(se, "col");
        sz->fRegex = attr(se, "regex");
        sz->fSkipLine = flag(se, "skipline");
        m.SubZones.Add(std::move(sz));
    }
}

void FilterReader::readOptions(const QDomElement& root)
{
    // Options are direct children of the root, as transformers are, while lookups, subzones and
    // zones each sit inside a grouping element.
    for (const QDomElement& oe : children(root, "option")) {
        if (!has(oe, "name"))
            refuse(QStringLiteral("Chaque option doit avoir un \"name\""));
        if (!has(oe, "type"))
            refuse(QStringLiteral("Chaque option doit avoir un \"type\""));
        const QString name = attr(oe, "name");
        const QString type = attr(oe, "type").toLower();
        impFieldType t;
        if (!wordType(type, t))
            refuse(fmt(u"type \"%s\" inconnue pour l'option %s", {type, name}));
        auto o = std::make_unique<TImpOption>();
        o->fname = name;
        o->ftype = t;
        o->required = flag(oe, "required");
        o->checkregex = attr(oe, "checkregex");
        // The default is converted to the option's declared type, so wordType must have set t by
        // now. Without the attribute, defaultvalue keeps what a new TImpOption holds, which tells
        // it apart from an empty default.
        if (has(oe, "defaultvalue"))
            o->defaultvalue = TImporter::TextToValue(t, attr(oe, "defaultvalue"));
        o->desc = attr(oe, "description");
        o->desc_en = attr(oe, "description_en");
        o->hint = attr(oe, "hint");
        o->hint_en = attr(oe, "hint_en");
        m.Options.Add(std::move(o));
    }
}

void FilterReader::readTransformers(const QDomElement& root)
{
    for (const QDomElement& te : children(root, "transformer")) {
        if (!has(te, "section"))
            refuse(QStringLiteral("Chaque transformer doit avoir une \"section\""));
        const QString sec = attr(te, "section").toUpper();
        auto t = std::make_unique<TImpTransformer>();
        if (sec == u"HEADER" || sec == u"H")
            t->ASection = istHeaders;
        else if (sec == u"BODY" || sec == u"B")
            t->ASection = istBody;
        else if (sec == u"HEADER+BODY" || sec == u"H+B" || sec == u"BOTH" || sec == u"HB")
            t->ASection = istHeadersOrBody;
        else
            refuse(QStringLiteral("La section d'un transformer doit être HEADER, BODY ou HEADER+BODY"));
        if (!has(te, "find"))
            refuse(QStringLiteral("Le transformer doit avoir un \"find\""));
        // The search text is stored as written, while the replacement texts below go through
        // unescape.
        t->AFind = attr(te, "find");
        // The three forms exclude one another, tried in the order action, replace, replaceall.
        // When a transformer carries several, the first in that order counts and the others are
        // not read.
        if (has(te, "action")) {
            const QString a = attr(te, "action").toLower();
            if (a != u"skipline")
                refuse(fmt(u"Transformer : Action inconnue : %s", {a}));
            t->Action = itaSkipLine;
        } else if (has(te, "replace")) {
            t->AReplace = unescape(attr(te, "replace"));
        } else if (has(te, "replaceall")) {
            t->AReplaceAll = unescape(attr(te, "replaceall"));
        } else {
            refuse(QStringLiteral("Le transformer doit avoir un \"replace\" ou un \"replaceall\" ou une \"action\""));
        }
        m.Transformers.Add(std::move(t));
    }
}

void FilterReader::readHeader(const QDomElement& root)
{
    // A filter without this element is accepted, and the importer then keeps all the settings this
    // method would have changed.
    const QDomElement h = root.firstChildElement(QStringLiteral("filter"));
    if (h.isNull())
        return;
    if (!has(h, "type"))
        refuse(Err_NoFileTypeDefined.text());
    const QString type = attr(h, "type").toLower();
    if (type == u"xls")
        m.FileType = ftExcel;
    else if (type == u"csv")
        m.FileType = ftCSV;
    else if (type == u"fix")
        m.FileType = ftFix;
    else
        refuse(Err_InvalidFileType.format({type}));

    if (m.FileType == ftExcel) {
        const QString e = attr(h, "engine").toLower();
        // For a spreadsheet, a missing or unknown engine name gives eeCx and raises no error.
        m.Engine = e == u"xlsrw" ? eeXlsRW : e == u"auto" ? eeAuto : eeCx;
    } else if (has(h, "engine")) {
        const QString e = attr(h, "engine").toLower();
        // The name may carry an encoding after a dot, as in "fileread.ansi", which gives reader
        // "fileread" and encoding "ANSI". For memorymap the whole text is compared instead, so it
        // takes no suffix. A name that fits none of the tests leaves m.Engine as it was.
        const QString reader = GetField(e, 1, u'.');
        const QString enc = GetField(e, 2, u'.').toUpper();
        if (reader == u"fileread")
            m.Engine = eeFileRead;
        else if (e == u"memorymap")
            m.Engine = eeMemoryMap;
        else if (reader == u"stream")
            m.Engine = eeStreamReader;
        if (reader == u"fileread" || reader == u"stream") {
            // An encoding that is missing or not in this list becomes UTF8. Names starting with
            // "CP" pass whatever follows these two letters.
            const bool known = enc == u"UNICODE" || enc == u"ANSI" || enc == u"ASCII" || enc.startsWith(u"CP");
            m.Encoding = known ? enc : QStringLiteral("UTF8");
        }
    } else if (m.FileType == ftFix) {
        // Applies when no engine is named. A csv filter in the same case keeps the engine the
        // importer already had.
        m.Engine = eeMemoryMap;
    }

    if (m.FileType == ftCSV) {
        const QString xe = attr(h, "xlsengine").toLower();
        m.xlsEngine = xe == u"xlsrw" ? eeXlsRW : xe == u"auto" ? eeAuto : eeCx;
        if (!has(h, "delim"))
            refuse(QStringLiteral("Pas de délimiteur indiqué pour un import CSV"));
        const QString d = attr(h, "delim");
        // Both are cleared first, so a delimiter left from an earlier filter cannot remain. An
        // empty delim gets past the tests below and leaves them cleared.
        m.csvDelim = QChar(0);
        m.PossibleDelim.clear();
        // A "$" introduces a character code, of which at most two characters are read. When they
        // give no number above zero, the text goes on to the tests below, and a lone "$" ends up
        // as the delimiter itself.
        const int code = d.startsWith(u'$') ? StrToIntOrZero(d.mid(1, 2)) : 0;
        if (code > 0 && code <= 0xFFFF)
            m.csvDelim = QChar(char16_t(code));
        else if (d == u"tab" || d == u"\\t")
            m.csvDelim = u'\t';
        else if (d.startsWith(u"auto")) {
            // Takes the candidates after "auto" and the one character that follows it: "auto:;|"
            // leaves ";|". csvDelim stays at the null character in this case.
            m.PossibleDelim = d.mid(5);
            try {
                (void)TImporter::DetectDelimiter(QString(), m.PossibleDelim);
            } catch (const std::out_of_range&) {
                refuse(fmt(u"Trop de délimiteurs possibles (50 au plus) : %s", {d}));
            }
        } else if (!d.isEmpty())
            m.csvDelim = d[0];
        if (has(h, "strsep")) {
            const QString q = attr(h, "strsep");
            // Three cases: no attribute gives the double quote, an empty one gives the character
            // with code 255, and otherwise the first character is used.
            m.strsep = q.isEmpty() ? QChar(char16_t(255)) : q[0];
        } else {
            m.strsep = u'"';
        }
    }
    if (has(h, "maxheader"))
        m.MaxHeader = number(h, "maxheader");
    if (has(h, "reconcile")) {
        // The test is on the attribute being there, so even reconcile="0" is refused with another
        // engine. It relies on m.Engine having been settled above; removenulls follows the same
        // rule.
        if (m.Engine != eeFileRead)
            refuse(QStringLiteral("reconcile ne fonctionne qu'avec le moteur \"fileread\""));
        m.ReconcileLines = flag(h, "reconcile");
    }
    if (has(h, "removenulls")) {
        if (m.Engine != eeFileRead)
            refuse(QStringLiteral("removenulls ne fonctionne qu'avec le moteur \"fileread\""));
        m.RemoveNulls = flag(h, "removenulls");
    }
    m.Unquote = flag(h, "unquote");
    m.FirstMatchingZoneOnly = flag(h, "firstmatchingzoneonly");
}

void FilterReader::readZone(const QDomElement&, const QDomElement& ze)
{
    const bool named = has(ze, "name");
    // Unnamed zones share this name, so a second one in the same filter runs into the redeclared
    // test.
    const QString name = named ? attr(ze, "name") : QStringLiteral("*noname*");
    if (m.Zones.FindZoneByName(name))
        refuse(fmt(u"Zone %s redeclared", {name}));

    auto owned = std::make_unique<TImpZone>();
    TImpZone* z = owned.get();
    z->fImporter = &m;
    // The list takes ownership while z stays usable. The zone is already in the list when
    // findExact runs, with its name still to be set.
    m.Zones.Add(std::move(owned));
    auto findExact = [&](const QString& n) -> TImpZone* {
        for (TImpZone* c : m.Zones)
            if (c->fname == n)
                return c;
        return nullptr;
    };

    // Tells whether the zone started as a copy. Further down, a missing attribute then keeps what
    // was copied, where a fresh zone gets a default or is refused.
    bool isCopy = false;
    if (has(ze, "clone") || has(ze, "clonenohelper")) {
        const bool withHelpers = has(ze, "clone");
        const QString src = withHelpers ? attr(ze, "clone") : attr(ze, "clonenohelper");
        // Finds zones by exact name among those read so far, so the source has to come earlier in
        // the filter. An empty clone value can match this very zone, whose name is not set yet,
        // hence the source == z test after it.
        TImpZone* source = findExact(src);
        if (!source || source == z)
            refuse(
                fmt(withHelpers ? u"Zone %s : clone=%s : zone inconnue" : u"Zone %s : clonenohelper=%s : zone inconnue",
                    {name, src}));
        z->CopyFrom(source, withHelpers);
        isCopy = true;
    } else {
        z->fZoneType = ztData;
    }
    // Set after the copy, so that the zone carries its own name whatever CopyFrom has put there.
    z->fname = name;

    if (has(ze, "level")) {
        const QString ln = attr(ze, "level");
        TImpLevel* l = m.Levels.FindLevel(ln);
        if (!l)
            refuse(Err_ZoneInvalidLevel.format({name, ln}));
        z->fLevel = l;
        // Marks the level as used. This happens for a level given on the element itself, before
        // the zone's type is settled.
        l->AtLeastOneZoneForThisLevel = true;
        // The level "none" is for zones that carry no level's data, so their type must be spelled
        // out: sheetswitch, table or none. With another level a fresh zone is a data zone, and a
        // clone keeps the type it copied.
        if (ln == u"none") {
            if (!has(ze, "type"))
                refuse(Err_ZoneNoZoneType.format({name}));
            const QString t = attr(ze, "type");
            if (t == u"sheetswitch")
                z->fZoneType = ztSheetSwitch;
            else if (t == u"table")
                z->fZoneType = ztTable;
            else if (t == u"none")
                z->fZoneType = ztNone;
            else
                refuse(Err_ZoneUnknownZoneType.format({t, name}));
        } else if (!isCopy) {
            z->fZoneType = ztData;
        }
    } else if (!isCopy) {
        refuse(Err_ZoneMissingLevel.format({name}));
    }

    // Read before col, since col="auto" requires it. The test there is on the zone's value and not
    // on the attribute, so a ghregex received from a cloned zone will do.
    if (has(ze, "ghregex"))
        z->fghregex = attr(ze, "ghregex");
    if (has(ze, "col") && !attr(ze, "col").isEmpty()) {
        const QString c = attr(ze, "col");
        z->fCol = c;
        if (c == u"auto") {
            if (z->fghregex.isEmpty())
                refuse(fmt(u"\"ghregex\" obligatoire pour col=\"auto\", zone %s", {name}));
            z->fStart = posAuto;
        } else if (c.contains(u'-')) {
            if (c.startsWith(u'-'))
                refuse(fmt(u"\"col\" ne peut pas commencer par un tiret \"-\", zone %s", {name}));
            // Only the column before the dash becomes the start: "5-9" gives 5. The whole text
            // stays available in fCol.
            z->fStart = StrToIntOrZero(c.left(c.indexOf(u'-')));
        } else if (c.startsWith(u'+')) {
            refuse(fmt(u"Une zone ne peut pas avoir un \"col\" commençant par \"+\" (zone %s)", {name}));
        } else {
            z->fStart = plainColumn(c);
        }
    } else if (!isCopy) {
        z->fStart = 0;
    }
    if (has(ze, "subzone")) {
        const QString sn = attr(ze, "subzone");
        z->fSubZone = m.SubZones.FindsubZoneByName(sn);
        if (!z->fSubZone)
            refuse(fmt(u"zone %s : subzone %s inconnue", {name, sn}));
    }
    // Accepts "5-9", "5,9" or a single column such as "B", which gives start 2 and length 0.
    // Unlike a field, a zone may not use "auto" here. The regex has to be present on the same
    // element, though it may be empty.
    if (has(ze, "isactivecol")) {
        const QString c = attr(ze, "isactivecol");
        z->fIsActiveCol = c;
        int start = 0, length = 0;
        if (c == u"auto")
            refuse(fmt(u"IsActiveCol ne peut pas être \"auto\", zone %s", {name}));
        if (c.startsWith(u'-'))
            refuse(fmt(u"\"isactivecol\" ne peut pas commencer par un tiret \"-\", zone %s", {name}));
        if (c.startsWith(u',') && !c.contains(u'-'))
            refuse(fmt(u"\"isactivecol\" ne peut pas commencer par une virgule, zone %s", {name}));
        if (!rangeForm(c, start, length)) {
            if (c.startsWith(u'+'))
                refuse(fmt(u"IsActiveCol ne peut pas commencer par un \"+\", zone %s", {name}));
            start = plainColumn(c);
            length = 0;
        }
        z->fIsActiveStart = start;
        z->fIsActiveLength = length;
        if (!has(ze, "isactiveregex"))
            refuse(fmt(u"Il manque isactiveregex=\"\" pour la zone %s", {name}));
        z->fIsActiveRegex = attr(ze, "isactiveregex");
        z->fIsActiveRowDelta = number(ze, "isactiverowdelta");
    }
    if (has(ze, "parent")) {
        // The parent must stand earlier in the filter, because the search covers the zones added
        // so far.
        TImpZone* p = findExact(attr(ze, "parent"));
        if (!p)
            refuse(fmt(u"parent non trouvée pour la zone %s", {name}));
        z->fParent = p;
    }
    if (has(ze, "zonegroup"))
        z->fZoneGroupIdentifier = attr(ze, "zonegroup");

    // Only a named zone has elements of its own.
    if (named) {
        // Fields come first because readConditions turns the field name of each condition into a
        // pointer to one of them.
        for (const QDomElement& fe : children(ze, "field"))
            readZoneField(z, fe);
        readConditions(z, ze);
        const QDomElement post = ze.firstChildElement(QStringLiteral("onpost"));
        if (!post.isNull())
            z->OnPostProg = m.CompileScript(QStringLiteral("la zone ") + name + QStringLiteral(".OnPost"), post.text());
        const QDomElement open = ze.firstChildElement(QStringLiteral("onopen"));
        if (!open.isNull())
            z->OnOpenProg = m.CompileScript(QStringLiteral("la zone ") + name + QStringLiteral(".OnOpen"), open.text());
    }
    // Holds for every zone. An unnamed one has had no elements read, so it passes only if its
    // conditions came from the zone it was cloned from.
    if (z->fNewrecConditions.empty())
        refuse(fmt(u"Il manque une newrec condition pour la zone %s", {name}));
}

void FilterReader::readConditions(TImpZone* z, const QDomElement& ze)
{
    const QString& name = z->fname;
    // Conditions from several newrec elements add up in one list, but the zone has a single
    // operator: each element sets it again, to "and" when it names none, so the last one decides.
    for (const QDomElement& ne : children(ze, "newrec")) {
        if (has(ne, "operator")) {
            const QString op = attr(ne, "operator");
            if (op == u"and")
                z->fNewrecOperator = nroAnd;
            else if (op == u"or")
                z->fNewrecOperator = nroOr;
            else
                refuse(fmt(u"newrec operator doit être \"and\" ou \"or\", zone %s", {name}));
        } else {
            z->fNewrecOperator = nroAnd;
        }
        for (const QDomElement& ce : children(ne, "condition")) {
            if (!has(ce, "type"))
                refuse(fmt(u"Il manque un attribut \"type\" à une newrec condition, zone %s", {name}));
            const QString t = attr(ce, "type");
            auto c = std::make_unique<TImpNewrecCondition>();
            // Cleared for the types that do not look at a field: always, never and everynthline.
            // The others must name a field of this zone.
            bool needsField = true;
            if (t == u"regex") {
                c->fType = nrctRegex;
                if (!has(ce, "regex"))
                    refuse(fmt(u"Il manque l'attribut \"regex\" pour la newrec condition, zone %s", {name}));
                c->fregex = attr(ce, "regex");
            } else if (t == u"always") {
                c->fType = nrctAlways;
                needsField = false;
            } else if (t == u"never") {
                c->fType = nrctNever;
                needsField = false;
            } else if (t == u"change") {
                c->fType = nrctChange;
            } else if (t == u"empty") {
                c->fType = nrctEmpty;
            } else if (t == u"notempty") {
                c->fType = nrctNotEmpty;
            } else if (t == u"everynthline") {
                c->fType = nrctEveryNthLine;
                c->NthLineModulo = number(ce, "nthline");
                needsField = false;
            } else {
                refuse(fmt(u"type inconnu pour la newrec condition, zone %s", {name}));
            }
            if (needsField) {
                if (!has(ce, "field"))
                    refuse(fmt(u"Il manque un attribut \"field\" à une newrec condition, zone %s", {name}));
                // The name is lowered on this side alone, so it matches definitions whose own name
                // is in small letters. The first match in the zone's field order is taken.
                const QString fn = AsciiLower(attr(ce, "field"));
                for (TImpZoneField* f : z->fFields)
                    if (f->fFieldDef && f->fFieldDef->fname == fn) {
                        c->fField = f;
                        break;
                    }
                if (!c->fField)
                    refuse(Err_NewrecConditionFieldUnknown.format({name}));
            }
            z->fNewrecConditions.push_back(std::move(c));
        }
    }
}

void FilterReader::readZoneField(TImpZone* z, const QDomElement& fe)
{
    const QString& zn = z->fname;
    if (!has(fe, "name"))
        refuse(Err_ZoneFieldHasNoName.format({zn}));
    const QString written = attr(fe, "name");
    const QString lname = AsciiLower(written);
    // In a cloned zone a field of that name may already be there, and the element then changes it:
    // attributes that are given replace the copied ones, the rest stay. In a zone that is not a
    // clone, the same find means the field is declared twice.
    TImpZoneField* f = z->FindField(written);
    if (f) {
        if (!z->fIsClone)
            refuse(fmt(u"Zone %s : champ %s redéclaré", {zn, written}));
        if (flag(fe, "clearhelpers"))
            f->fHelpers.Clear();
    } else {
        // Stays null outside table zones, whose fields refer to definitions the importer already
        // has.
        TImpFieldDef* own = nullptr;
        if (z->fZoneType == ztTable) {
            if (!has(fe, "type"))
                refuse(fmt(u"Zone %s : manque un type pour le champ %s", {zn, written}));
            const QString t = attr(fe, "type");
            const QString tl = t.toLower();
            impFieldType ft;
            int length = 0;
            if (tl == u"str") {
                ft = iftString;
                length = number(fe, "length");
                // A missing, zero or negative length falls back to the table's standard column
                // size. The other types keep length 0.
                if (length <= 0)
                    length = TImpTable::ColumnSize;
            } else if (tl == u"int")
                ft = iftInteger;
            else if (tl == u"flt")
                ft = iftFloat;
            else if (tl == u"dat")
                ft = iftDate;
            else if (tl == u"boo")
                ft = iftBoolean;
            else
                refuse(Err_UnknownFieldType.format({zn, t, written}));
            // The definition is created under "zone.field" in small letters: field Code of zone
            // Prices becomes "prices.code". Two tables can thus have a field of the same name
            // without sharing a definition.
            own = m.AddFieldDef(nullptr, AsciiLower(zn) + u'.' + lname, ft, nullptr, length);
        }
        auto nf = std::make_unique<TImpZoneField>();
        nf->fZone = z;
        nf->fFieldDef = own;
        f = nf.get();
        z->fFields.Add(std::move(nf));
        // Looks the field up under its plain name. The definition must belong to the zone's level,
        // except that a zone of level "none" may use a field of any level. A definition found here
        // takes the place of one created just above.
        if (TImpFieldDef* d = m.FieldDefs.findByName(lname)) {
            if (d->flevel != z->fLevel && !(z->fLevel && z->fLevel->fname == u"none"))
                refuse(Err_ZoneFieldInvalidLevel.format({written, zn}));
            f->fFieldDef = d;
        }
        // From here on every field has a definition, which readHelper's labels, the value
        // conversion and makeTables rely on.
        if (!f->fFieldDef)
            refuse(Err_ZoneFieldUnknown.format({written, zn}));
    }
    const QString fn = f->fFieldDef->fname;
    const QString label = zn + u'.' + fn;

    // Has to be read before col and isactivecol, since "auto" in either of them is refused without
    // it.
    if (has(fe, "ghregex"))
        f->fghregex = attr(fe, "ghregex");

    if (has(fe, "col")) {
        const QString c = attr(fe, "col");
        if (!c.isEmpty()) {
            f->fCol = c;
            // The order of the tests matters, as the forms share characters. "auto" and the
            // combined forms go first, a leading sign is told from a dash inside, and "+2" is
            // caught before the cell form "B+2". A number or letters alone come last.
            int start = 0, length = 0;
            if (c == u"auto") {
                if (f->fghregex.isEmpty())
                    refuse(fmt(u"\"ghregex\" obligatoire pour col=\"auto\", zone %s.%s", {zn, fn}));
                f->fOriginalStart = posAuto;
                f->fLength = 0;
            } else if (c.contains(u'|') || c.contains(u'~')) {
                // Tested before dash and comma because the parts of a combined column may contain
                // these signs themselves. The text is kept in fCol and the start holds the
                // posCombined mark.
                f->fOriginalStart = posCombined;
                f->fLength = 0;
            } else if (c.startsWith(u'-')) {
                if (c.size() == 1)
                    refuse(fmt(u"\"col\" commençant par \"-\" doit être suivi d'un nombre, champ %s.%s", {zn, fn}));
                // A leading dash gives no start here: fOriginalStart keeps the value it had, and
                // the text after the sign is found in fCol. The leading plus below is treated
                // likewise.
                f->fLength = 0;
            } else if (c.contains(u'-')) {
                // The return value can be ignored, since the dash is known to be there. "5-9"
                // gives start 5 and length 5.
                rangeForm(c, start, length);
                f->fOriginalStart = start;
                f->fLength = length;
            } else if (c.contains(u',')) {
                if (c.startsWith(u','))
                    refuse(fmt(u"\"col\" ne peut pas commencer par une virgule, champ %s.%s", {zn, fn}));
                rangeForm(c, start, length);
                f->fOriginalStart = start;
                f->fLength = length;
            } else if (c.startsWith(u'+')) {
                if (c.size() == 1)
                    refuse(fmt(u"\"col\" commençant par \"+\" doit être suivi d'un nombre, champ %s.%s", {zn, fn}));
                f->fLength = 0;
            } else if (relativeCell().match(c).hasMatch()) {
                f->fOriginalStart = posRelCell;
                f->fLength = 0;
            } else {
                f->fOriginalStart = plainColumn(c);
                f->fLength = 0;
            }
            // Both starts begin equal, the special marks such as posAuto included. An empty col
            // does not get here and leaves the field's position unchanged.
            f->fStart = f->fOriginalStart;
        }
    } else if (!z->fIsClone) {
        refuse(fmt(u"Il manque \"col=...\" zone %s, champ %s", {zn, fn}));
    }

    if (has(fe, "subzone")) {
        const QString sn = attr(fe, "subzone");
        f->fSubZone = m.SubZones.FindsubZoneByName(sn);
        if (!f->fSubZone)
            refuse(fmt(u"zone %s, champ %s : subzone %s inconnue", {zn, fn, sn}));
    }
    // Same forms as for a zone, except that "auto" is allowed when the field has a ghregex. "5,9"
    // gives start 5 and length 9, "C" gives start 3 and length 0.
    if (has(fe, "isactivecol")) {
        const QString c = attr(fe, "isactivecol");
        f->fIsActiveCol = c;
        int start = 0, length = 0;
        if (c == u"auto") {
            if (f->fghregex.isEmpty())
                refuse(fmt(u"\"ghregex\" obligatoire pour isactivecol=\"auto\", zone %s, champ %s", {zn, fn}));
            start = posAuto;
        } else if (c.startsWith(u'-')) {
            refuse(fmt(u"\"isactivecol\" ne peut pas commencer par un tiret \"-\", champ %s.%s", {zn, fn}));
        } else if (c.startsWith(u',') && !c.contains(u'-')) {
            refuse(fmt(u"\"isactivecol\" ne peut pas commencer par une virgule, champ %s.%s", {zn, fn}));
        } else if (!rangeForm(c, start, length)) {
            if (c.startsWith(u'+'))
                refuse(fmt(u"IsActiveCol ne peut pas commencer par un \"+\", champ %s.%s", {zn, fn}));
            start = plainColumn(c);
            length = 0;
        }
        f->fIsActiveStart = start;
        f->fIsActiveLength = length;
        if (!has(fe, "isactiveregex"))
            refuse(fmt(u"Il manque isactiveregex=\"\", champ %s.%s", {zn, fn}));
        f->fIsActiveRegex = attr(fe, "isactiveregex");
        f->fIsActiveRowDelta = number(fe, "isactiverowdelta");
    }
    // Must be read before forcedvalue and defaultvalue, because valueOf tests ReadAsString to
    // decide whether to convert them.
    if (has(fe, "readasstring"))
        f->ReadAsString = flag(fe, "readasstring");
    if (has(fe, "sticky"))
        f->fIsSticky = flag(fe, "sticky");
    // Turns an attribute into the value to store: "null" in any mix of capitals gives an empty
    // QVariant, a field read as string keeps the text, and otherwise the text is converted to the
    // type of the field's definition.
    auto valueOf = [&](const QString& text) -> QVariant {
        if (text.compare(u"null", Qt::CaseInsensitive) == 0)
            return {};
        if (f->ReadAsString)
            return text;
        return TImporter::TextToValue(f->fFieldDef->ftype, text);
    };
    if (has(fe, "forcedvalue"))
        f->forcedvalue = valueOf(attr(fe, "forcedvalue"));
    if (has(fe, "defaultvalue"))
        f->defaultvalue = valueOf(attr(fe, "defaultvalue"));
    if (has(fe, "optional"))
        f->Optional = flag(fe, "optional");
    if (has(fe, "excludezone"))
        f->fExcludeZone = flag(fe, "excludezone");
    if (has(fe, "keepcrlf")) {
        // Depends on the header's reconcile setting. As the presence of the attribute is what
        // counts, keepcrlf="0" is refused too when reconcile is off.
        if (!m.ReconcileLines)
            refuse(fmt(u"keepcrlf is only valid when reconcile=\"1\" : %s.%s", {zn, fn}));
        f->keepcrlf = flag(fe, "keepcrlf");
    }
    if (has(fe, "fillbeforeheadersfound"))
        f->FillBeforeHeadersFound = flag(fe, "fillbeforeheadersfound");
    if (has(fe, "keytype")) {
        const QString k = attr(fe, "keytype");
        if (k == u"primary")
            f->KeyType = ktPrimary;
        else if (k == u"unique")
            f->KeyType = ktUnique;
        else if (k == u"fallback")
            f->KeyType = ktFallback;
        else
            refuse(fmt(u"Invalid KeyType \"%s\" (valid are \"primary\", \"unique\" and \"fallback\") : %s.%s",
                       {k, zn, fn}));
    }
    if (has(fe, "codetype")) {
        // The keytype must be on the same element: one copied from a cloned zone does not satisfy
        // this test.
        if (!has(fe, "keytype"))
            refuse(fmt(u"codetype \"%s\" indicated without KeyType : %s.%s", {attr(fe, "codetype"), zn, fn}));
        f->fCodeType = attr(fe, "codetype");
    }
    if (has(fe, "allowemptypkey"))
        f->AllowEmptyPKey = flag(fe, "allowemptypkey");

    // A leading "!" inverts a check, so negating means adding or removing it: "^A" becomes "!^A",
    // and "!^A" becomes "^A" again. This lets ignoreif and fatalif be stored as the opposite of
    // acceptif and fatalifnot.
    auto negate = [](const QString& p) { return p.startsWith(u'!') ? p.mid(1) : QStringLiteral("!") + p; };
    if (has(fe, "checktype")) {
        const QString ct = attr(fe, "checktype");
        if (ct == u"regex") {
            if (!has(fe, "checkregex"))
                refuse(fmt(u"Il manque \"checkregex\" pour le champ %s.%s", {zn, fn}));
            f->fCheckType = ctRegex;
            f->fCheckRegex = attr(fe, "checkregex");
        } else if (ct == u"change") {
            f->fCheckType = ctChange;
        }
        if (!has(fe, "onfail"))
            refuse(fmt(u"Il manque l'action OnFail champ %s.%s", {zn, fn}));
        const QString of = attr(fe, "onfail");
        if (of == u"null")
            f->fOnFail = faNull;
        else if (of == u"empty")
            f->fOnFail = faEmpty;
        else if (of == u"ignorerec")
            f->fOnFail = faIgnoreRec;
        else if (of == u"ignoretab")
            f->fOnFail = faIgnoreTab;
        else if (of == u"ignorezone")
            f->fOnFail = faIgnoreZone;
        else if (of == u"abortfile")
            f->fOnFail = faAbortFile;
        else if (of == u"fatalerror")
            f->fOnFail = faFatalError;
        else
            refuse(fmt(u"OnFail : action iconnue %s, champ %s.%s", {of, zn, fn}));
        f->fOnFailMessage = attr(fe, "onfailmessage");
    }
    // This and the three shorthands below write the same check fields as checktype. If an element
    // carries several, the later test in this code wins, whatever the order of the attributes:
    // fatalif over fatalifnot, then ignoreif, then acceptif.
    if (has(fe, "acceptif")) {
        f->fCheckType = ctRegex;
        f->fCheckRegex = attr(fe, "acceptif");
        f->fOnFail = faIgnoreRec;
    }
    if (has(fe, "ignoreif")) {
        f->fCheckType = ctRegex;
        f->fCheckRegex = negate(attr(fe, "ignoreif"));
        f->fOnFail = faIgnoreRec;
    }
    // Used by the two fatal forms alone. Without a message of its own, the field gets the bare
    // placeholder "%s".
    const QString fatalMessage = has(fe, "onfailmessage") ? attr(fe, "onfailmessage") : QStringLiteral("%s");
    if (has(fe, "fatalifnot")) {
        f->fCheckType = ctRegex;
        f->fCheckRegex = attr(fe, "fatalifnot");
        f->fOnFail = faFatalError;
        f->fOnFailMessage = fatalMessage;
    }
    if (has(fe, "fatalif")) {
        f->fCheckType = ctRegex;
        f->fCheckRegex = negate(attr(fe, "fatalif"));
        f->fOnFail = faFatalError;
        f->fOnFailMessage = fatalMessage;
    }
    if (has(fe, "saveif"))
        f->fSaveRegex = attr(fe, "saveif");

    // Helpers are read last, with the field's definition and label settled, and are kept in
    // document order.
    for (const QDomElement& he : children(fe, "helper"))
        readHelper(z, f, label, he);
}

void FilterReader::readHelper(TImpZone* z, TImpZoneField* f, const QString& label, const QDomElement& he)
{
    auto owned = std::make_unique<TImpHelper>();
    TImpHelper* h = owned.get();
    h->fParentZoneField = f;
    // The field owns the helper from here on, and h stays valid for filling it in. The back
    // pointer set above does not own the field.
    f->fHelpers.Add(std::move(owned));
    if (!has(he, "type"))
        refuse(fmt(u"Helper sans \"type\" pour %s", {label}));
    const QString t = attr(he, "type");
    // Two ways to fetch a required attribute, differing in the message: need fills in the helper
    // type and then the label, needLabel the label alone. A text with one placeholder passed to
    // need would show the type where the label belongs.
    auto need = [&](const char* a, const char16_t* message) {
        if (!has(he, a))
            refuse(fmt(message, {t, label}));
        return attr(he, a);
    };
    auto needLabel = [&](const char* a, const char16_t* message) {
        if (!has(he, a))
            refuse(fmt(message, {label}));
        return attr(he, a);
    };
    // Stays true for the helpers that work on text; rounding, userdefined, code, log and
    // tablelookup clear it.
    bool asText = true;
    if (t == u"lowercase")
        h->fType = htLower;
    else if (t == u"uppercase")
        h->fType = htUpper;
    else if (t == u"trim")
        h->fType = htTrim;
    else if (t == u"round2") {
        h->fType = htRound2;
        asText = false;
    } else if (t == u"round8") {
        h->fType = htRound8;
        asText = false;
    } else if (t == u"eval")
        h->fType = htEval;
    else if (t == u"regex" || t == u"regexeval" || t == u"regexelse") {
        // The three regex forms share find and replace; regexelse also requires an "else" text.
        h->fType = t == u"regex" ? htRegex : t == u"regexeval" ? htRegexEval : htRegexElse;
        h->fFind = need("find", u"Helper %s sans attribut \"find\" : %s");
        h->fReplace = need("replace", u"Helper %s sans attribut \"replace\" : %s");
        if (h->fType == htRegexElse)
            h->fReplaceElse = need("else", u"Helper %s sans attribut \"else\" : %s");
    } else if (t == u"userdefined") {
        h->fType = htUserDefined;
        asText = false;
        h->fUDName = needLabel("udname", u"Helper userdefined sans attribut \"udname\" : %s");
    } else if (t == u"lookup") {
        h->fType = htLookup;
        const QString ln = needLabel("lookup", u"Helper lookup sans attribut \"lookup\" : %s");
        // Resolved to a pointer at once, which works because the lookup tables have all been read
        // before the zones.
        h->fLookup = m.LookupTables.FindByName(ln);
        if (!h->fLookup)
            refuse(fmt(u"Helper lookup %s : table de lookup %s non trouvée", {label, ln}));
        h->fKeepIfLookupFail = flag(he, "keep");
    } else if (t == u"split") {
        h->fType = htSplit;
        h->fSplitChars = needLabel("splitchars", u"Manque l'attribut \"splitchars\" pour le helper \"split\" pour %s");
        // The count is kept as text, unlike the pad length below, which is turned into a number
        // here.
        h->fSplitCount = needLabel("count", u"Manque l'attribut \"count\" pour le helper \"split\" pour %s");
        h->fSplitDefaultTo1 = flag(he, "defaultto1");
    } else if (t == u"lpad" || t == u"rpad") {
        h->fType = t == u"lpad" ? htLeftPad : htRightPad;
        const QString fill = need("fill", u"Manque l'attribut \"fill\" pour le helper \"%s\" pour %s");
        if (fill.isEmpty())
            refuse(fmt(u"L'attribut \"fill\" est vide pour le helper \"%s\" pour %s", {t, label}));
        // One character is used for padding: fill="0x" pads with "0".
        h->fPadChar = fill[0];
        // Called for its check alone; the value itself is read as a number on the next line.
        need("length", u"Manque l'attribut \"length\" pour le helper \"%s\" pour %s");
        h->fPadLength = number(he, "length");
    } else if (t == u"concat") {
        h->fType = htConcat;
        const QString af = need("addfield", u"Attribute \"addfield\" is missing for helper \"%s\" pour %s");
        // Searches the fields the zone has so far, so the added field must be declared before this
        // one or come from a cloned zone.
        h->fSecondZoneField = z->FindField(af);
        if (!h->fSecondZoneField)
            refuse(fmt(u"Unknown \"addfield\" field \"%s\" for %s", {af, label}));
        // The separator shares the member the regex helpers use for their replacement. When absent
        // it is empty, and nothing is refused.
        h->fReplace = attr(he, "separator");
    } else if (t == u"code") {
        h->fType = htCode;
        asText = false;
        h->OnHlpProg = m.CompileScript(QStringLiteral("le helper \"code\" de ") + label, he.text());
    } else if (t == u"log") {
        h->fType = htLog;
        asText = false;
        h->fLogPrefix = attr(he, "logprefix");
    } else if (t == u"tablelookup") {
        h->fType = htTableLookup;
        asText = false;
        // Table, key and value stay as names and are not checked here, because the tables are not
        // built until all zones have been read.
        h->fTable = needLabel("table", u"Helper TableLookup: manque l'attribut \"table\" : %s");
        h->fKeyField = needLabel("key", u"Helper TableLookup: manque l'attribut \"key\" : %s");
        h->fValueField = needLabel("value", u"Helper TableLookup: manque l'attribut \"value\" : %s");
    } else {
        refuse(fmt(u"Type de helper inconnu \"%s\" pour %s", {t, label}));
    }
    // One text helper is enough to make the field read as string, and a helper of another kind
    // does not undo it.
    if (asText)
        f->ReadAsString = true;
    // Required for each type of helper: none has a default moment.
    if (!has(he, "when"))
        refuse(fmt(u"Helper sans \"when\" pour %s", {label}));
    const QString w = attr(he, "when");
    if (w == u"afterheaderread")
        h->fWhen = hwAfterHeaderRead;
    else if (w == u"afterread")
        h->fWhen = hwAfterRead;
    else if (w == u"beforepost")
        h->fWhen = hwBeforePost;
    else if (w == u"beforecheckactive")
        h->fWhen = hwBeforeCheckActive;
    else if (w == u"userdefined")
        h->fWhen = hwUserDefined;
    else
        refuse(fmt(u"Helper.when \"%s\" inconnu pour %s", {w, label}));
}

void FilterReader::makeTables()
{
    for (TImpZone* z : m.Zones) {
        // A table zone without fields gets no table, and its fImpTable is not set here.
        if (z->fZoneType != ztTable || z->fFields.Count() == 0)
            continue;
        auto t = std::make_unique<TImpTable>();
        t->fname = z->fname;
        for (TImpZoneField* f : z->fFields) {
            // Names and types are filled side by side, so entry i of one belongs to entry i of the
            // other.
            t->columns << f->fFieldDef->fname;
            t->types.push_back(f->fFieldDef->ftype);
        }
        // Set before the move, while t still holds the table. m.Tables owns it and the zone merely
        // points to it.
        z->fImpTable = t.get();
        m.Tables.Add(std::move(t));
    }
}

namespace {
// How deep elements nest, counted no further than `limit` + 1.
int elementDepth(const QByteArray& content, int limit)
{
    // Reads the text as a stream of tokens without building a tree, so deep nesting costs no more
    // than its length. A syntax error ends the loop with the depth reached so far, and the full
    // parse that follows then reports the error.
    QXmlStreamReader r(content);
    int depth = 0, deepest = 0;
    while (!r.atEnd() && deepest <= limit) {
        const QXmlStreamReader::TokenType t = r.readNext();
        // The root counts as 1. With limit 100, the loop stops as soon as deepest reaches 101,
        // which is enough for the caller to refuse.
        if (t == QXmlStreamReader::StartElement)
            deepest = std::max(deepest, ++depth);
        else if (t == QXmlStreamReader::EndElement)
            --depth;
    }
    return deepest;
}
} // namespace

void TImporter::LoadFilterFromText(const QByteArray& AContent, const QString& AFileName)
{
    // A filter nests a few levels. The document model takes a time that
    // grows with the square of the nesting: a file nested thousands of
    // levels deep would hold the program for minutes.
    constexpr int MaxNesting = 100;
    // Has to come before setContent, as building the document is the very step being guarded.
    if (elementDepth(AContent, MaxNesting) > MaxNesting) {
        const QString text = Msg_FilterReadError.format(
            {AFileName, QStringLiteral("éléments imbriqués sur plus de %1 niveaux").arg(MaxNesting)});
        ShowMessage(text, MessageKind::Error);
        throw EImporterException(text);
    }
    QDomDocument doc;
    QString error;
    int line = 0, column = 0;
    // The parser gives the place of the error, which goes into the message so that the filter's
    // writer can find it.
    if (!doc.setContent(AContent, &error, &line, &column)) {
        const QString text = Msg_FilterReadError.format(
            {AFileName, QStringLiteral("%1 (ligne %2, colonne %3)").arg(error).arg(line).arg(column)});
        ShowMessage(text, MessageKind::Error);
        throw EImporterException(text);
    }
    // doc has to live until read() returns, and the reader is a temporary that lasts as long.
    // Errors in the filter's content leave from here as exceptions, without the ShowMessage call
    // that the two failures above make.
    FilterReader(*this).read(doc.documentElement());
}

void TImporter::LoadFilter(const QString& AFileName)
{
    // The file closes when this object goes out of scope, on the error path as well.
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString text = Msg_FilterReadError.format({AFileName, file.errorString()});
        ShowMessage(text, MessageKind::Error);
        throw EImporterException(text);
    }
    // The name is passed along for use in messages; the content comes from the bytes read here.
    LoadFilterFromText(file.readAll(), AFileName);
}

} // namespace vesk
