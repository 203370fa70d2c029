/*
 * Moves saved queries between XML files and memory, and holds the query editor's rules that need
 * no widgets. Both full readers, the editor's TzelRequete and the SQL window's LoadQueryFile,
 * share readChildren, which flattens a file into the direct children of its root; each then picks
 * out the param, field and query elements. Listing a folder uses a lighter pass of its own that
 * reads attributes and no SQL. ToXml is the counterpart of the reading code: the line breaks,
 * escapes and defaults it writes are the ones the readers undo, so the two sides must change
 * together. The remaining functions work on plain values, without files or shared state.
 */
#include "zelQueryEditorRules.h"

#include "platform/core/Ansi.h"
#include "platform/core/Failure.h"
#include "shell/Ravav32.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace vesk {

// The pointer leads into the list's own storage, so it must not be kept across a change to the
// list.
const TLookup* TLookupList::findByName(const QString& typ) const
{
    const QString wanted = typ.toLower();
    for (const TLookup& l : *this)
        if (l.typ == wanted)
            return &l;
    return nullptr;
}

// Resets each member, so a member added to the class needs a line here too. LoadFromFile does not
// go through this method; it replaces the whole object instead.
void TzelRequete::Clear()
{
    FFileName.clear();
    FName.clear();
    FDescription.clear();
    FCategory.clear();
    FName_EN.clear();
    FDescription_EN.clear();
    FCategory_EN.clear();
    FQuery.clear();
    FParams.clear();
    FColumns.clear();
}

namespace {

// One direct child of the document element, as read.
struct Element {
    QString name;
    QXmlStreamAttributes attributes;
    QString text; // for `query`: its text, CDATA sections and plain text alike
};

// The pairs are replaced before the lone carriage returns. The other way round, "a\r\nb" would
// become "a\n\nb" and gain an empty line.
QString normaliseLineEnds(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

// The children of the document element, in document order. Raises a
// Failure when the file cannot be opened or is not well-formed.
QList<Element> readChildren(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Impossible d'ouvrir le fichier « ") + path + QStringLiteral(" » : ")
                      + file.errorString());
    QXmlStreamReader xml(&file);
    QList<Element> children;
    // The document element is at depth 1 and its children at depth 2. Deeper elements are not
    // listed, but their text still counts towards the child around them.
    int depth = 0;
    Element* current = nullptr;
    bool sawCdata = false;
    QString cdata;     // the CDATA of the current child, joined
    QString plainText; // its other text, when not blank
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 2) {
                children.append({xml.name().toString(), xml.attributes(), {}});
                // The pointer stays valid because nothing is appended until this child has ended;
                // the next append comes with a new child, and the pointer is set again right after
                // it.
                current = &children.last();
                sawCdata = false;
                cdata.clear();
                plainText.clear();
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 2 && current) {
                // The editor writes its SQL on the lines between "<![CDATA["
                // and "]]>": the line break that opens the section and the one
                // that closes it are the file's, not the query's.
                QString sql = normaliseLineEnds(cdata);
                // Only one break is taken from each end, matching the pair ToXml adds. An empty
                // query is written as two breaks and reads back empty, while a query that itself
                // begins with an empty line keeps that line.
                if (sawCdata) {
                    if (sql.startsWith(u'\n'))
                        sql.remove(0, 1);
                    if (sql.endsWith(u'\n'))
                        sql.chop(1);
                }
                // Text that came before the first CDATA section goes back in front of it, with its
                // own breaks untrimmed.
                current->text = plainText.isEmpty() ? sql : normaliseLineEnds(plainText) + sql;
                current = nullptr;
            }
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth >= 2 && current) {
                // CDATA is tested before blankness, so a section holding only spaces or line
                // breaks is kept, whereas the indentation around sections is dropped.
                if (xml.isCDATA()) {
                    sawCdata = true;
                    cdata += xml.text();
                } else if (!xml.isWhitespace()) {
                    // Text beside the section counts too, where it stands.
                    if (sawCdata)
                        cdata += xml.text();
                    else
                        plainText += xml.text();
                }
            }
            break;
        default: break;
        }
    }
    // The loop also ends on a parse error, so this test must follow it. Children gathered before
    // the error are discarded with the exception.
    if (xml.hasError())
        throw Failure(QStringLiteral("Le fichier « ") + path + QStringLiteral(" » n'est pas un XML valide : ")
                      + xml.errorString() + QStringLiteral(" (ligne ") + QString::number(xml.lineNumber())
                      + QStringLiteral(")"));
    return children;
}

bool has(const Element& e, const char* attribute)
{
    return e.attributes.hasAttribute(QLatin1String(attribute));
}

QString value(const Element& e, const char* attribute)
{
    return e.attributes.value(QLatin1String(attribute)).toString();
}

// Any positive number counts as set, so "2" reads like "1"; ToXml writes only 1 or 0.
bool flag(const Element& e, const char* attribute)
{
    return StrToIntOrZero(value(e, attribute)) > 0;
}

// A default as the element's own type reads it; null for other types.
QVariant defaultFor(const QString& typ, const QString& text)
{
    // The type codes compared here are lower case, so callers lower the type first. Dates,
    // booleans and lookup types fall through to null, and a default given for them in a file is
    // ignored.
    if (typ == u"int")
        return StrToIntOrZero(text);
    if (typ == u"dbl")
        return StrToFloatOrZero(text);
    if (typ == u"str")
        return text;
    return {};
}

// An attribute's value: the shared XML escaping, and line breaks and tabs
// as references so that a reader does not fold them into spaces.
QString attr(const QString& text)
{
    // The general escaping comes first. Run afterwards, it would escape the ampersands of the
    // references added below, and a reader would see the literal text "&#10;" instead of a line
    // break.
    QString s = XmlEscape(text);
    s.replace(u'\r', QLatin1String("&#13;"));
    s.replace(u'\n', QLatin1String("&#10;"));
    s.replace(u'\t', QLatin1String("&#9;"));
    return s;
}

// The stored default may still be the text typed in the grid, so it is converted by type here:
// "12" for an int is written as 12, and text that is no number as 0. Seventeen significant digits
// let a double read back as the same value; 0.1 is written as 0.10000000000000001.
QString defaultText(const TSQLParam& p)
{
    if (p.typ == u"int")
        return QString::number(p.defaultValue.toLongLong());
    if (p.typ == u"dbl")
        return QString::number(p.defaultValue.toDouble(), 'g', 17);
    if (p.typ == u"str")
        return p.defaultValue.toString();
    return {};
}

} // namespace

void TzelRequete::LoadFromFile(const QString& AFilename)
{
    // Only the lists are emptied before reading. Calling Clear() here would also wipe FFileName,
    // which would lose the path when the caller passes that very member as AFilename.
    FParams.clear();
    FColumns.clear();
    const QList<Element> children = readChildren(AFilename);

    TzelRequete read;
    for (const Element& e : children) {
        if (e.name != u"param")
            continue;
        TSQLParam p;
        if (has(e, "name")) {
            p.name = value(e, "name").toLower();
            p.libelle = p.name;
        }
        if (has(e, "type"))
            p.typ = value(e, "type").toLower();
        // An attribute that is present but empty still counts: label="" gives an empty label, and
        // only a missing label falls back to the name.
        if (has(e, "label"))
            p.libelle = value(e, "label");
        // The type has to be read before the default, since it decides how the text is converted.
        if (has(e, "default"))
            p.defaultValue = defaultFor(p.typ, value(e, "default"));
        read.FParams.append(p);
    }
    // Parameters and fields are gathered in separate passes, so they may be interleaved in the
    // file; within each kind the file's order is kept.
    for (const Element& e : children) {
        if (e.name != u"field")
            continue;
        TSQLColumn c;
        if (has(e, "name")) {
            c.name = value(e, "name").toLower();
            c.libelle = c.name;
            if (has(e, "type"))
                c.typ = value(e, "type").toLower();
            if (has(e, "label"))
                c.libelle = value(e, "label");
            if (has(e, "format"))
                c.format = value(e, "format").toLower();
            c.total = flag(e, "total");
            c.count = flag(e, "count");
            c.group = flag(e, "groupe");
            c.iskey = flag(e, "iskey");
            c.allowModification = flag(e, "allowModification");
            c.isInvisible = flag(e, "isInvisible");
        }
        // A field without a name is still added, as a blank record whose other attributes are not
        // read.
        read.FColumns.append(c);
    }
    const std::pair<const char*, QString TzelRequete::*> texts[] = {
        {"name", &TzelRequete::FName},
        {"desc", &TzelRequete::FDescription},
        {"category", &TzelRequete::FCategory},
        {"name_en", &TzelRequete::FName_EN},
        {"desc_en", &TzelRequete::FDescription_EN},
        {"category_en", &TzelRequete::FCategory_EN},
    };
    for (const Element& e : children) {
        if (e.name != u"query")
            continue;
        read.FQuery = e.text;
        // With several query elements, the last one's SQL wins, but an attribute it lacks keeps
        // the value from an earlier one.
        for (const auto& [attribute, field] : texts)
            if (has(e, attribute))
                read.*field = value(e, attribute);
    }
    // Everything was built in a separate object, so a failure while reading never leaves half of a
    // new file mixed with the old texts.
    read.FFileName = AFilename;
    *this = std::move(read);
}

// Builds the text in a fixed order: the query with its attributes and SQL, then the parameters,
// then the fields. Every free text in an attribute goes through attr(), and anything added here
// needs the same.
QString TzelRequete::ToXml() const
{
    const QString nl = QStringLiteral("\r\n");
    QString out;
    out += QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>") + nl;
    out += QStringLiteral("<queries version=\"1\">") + nl;
    out += QStringLiteral("\t<query name=\"") + attr(FName) + u'"' + nl;
    out += QStringLiteral("\t\tdesc=\"") + attr(FDescription) + u'"' + nl;
    out += QStringLiteral("\t\tname_en=\"") + attr(FName_EN) + u'"' + nl;
    out += QStringLiteral("\t\tdesc_en=\"") + attr(FDescription_EN) + u'"' + nl;
    out += QStringLiteral("\t\tcategory=\"") + attr(FCategory) + u'"' + nl;
    out += QStringLiteral("\t\tcategory_en=\"") + attr(FCategory_EN) + u'"' + nl;
    out += QStringLiteral("\t>") + nl;
    // A CDATA section cannot hold "]]>": the section is closed after "]]"
    // and a new one opened for ">", which a reader joins again.
    QString sql = normaliseLineEnds(FQuery);
    sql.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    // The text holds only line feeds by now, so no break gets a second carriage return.
    sql.replace(u'\n', nl);
    out += QStringLiteral("<![CDATA[") + nl + sql + nl + QStringLiteral("]]>") + nl;
    out += QStringLiteral("\t</query>") + nl;
    for (const TSQLParam& p : FParams) {
        out += QStringLiteral("\t<param name=\"") + attr(p.name) + QStringLiteral("\" type=\"") + attr(p.typ)
               + QStringLiteral("\" label=\"") + attr(p.libelle) + u'"';
        // Only the types that defaultFor can read back get a default. A null value writes no
        // attribute at all, which keeps "no default" distinct from a default of 0.
        if (!p.defaultValue.isNull() && p.defaultValue.isValid()
            && (p.typ == u"int" || p.typ == u"dbl" || p.typ == u"str"))
            out += QStringLiteral(" default=\"") + attr(defaultText(p)) + u'"';
        out += QStringLiteral(" />") + nl;
    }
    const auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    for (const TSQLColumn& c : FColumns)
        out += QStringLiteral("\t<field name=\"") + attr(c.name) + QStringLiteral("\" type=\"") + attr(c.typ)
               + QStringLiteral("\" format=\"") + attr(c.format) + QStringLiteral("\" label=\"") + attr(c.libelle)
               + QStringLiteral("\" total=\"") + b(c.total) + QStringLiteral("\" count=\"") + b(c.count)
               + QStringLiteral("\" groupe=\"") + b(c.group) + QStringLiteral("\" iskey=\"") + b(c.iskey)
               + QStringLiteral("\" allowModification=\"") + b(c.allowModification)
               + QStringLiteral("\" isInvisible=\"") + b(c.isInvisible) + QStringLiteral("\" />") + nl;
    out += QStringLiteral("</queries>") + nl;
    return out;
}

void TzelRequete::SaveToFile(const QString& AFilename) const
{
    const QString path = AFilename.isEmpty() ? FFileName : AFilename;
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so an
    // existing query file survives a failed save.
    QSaveFile file(path);
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += ToXml().toUtf8();
    // The order matters: commit() is reached only when the file opened and all the bytes were
    // accepted, so a short write never replaces the old file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Failure(QStringLiteral("Impossible d'écrire le fichier « ") + path + QStringLiteral(" » : ")
                      + file.errorString());
}

// Follows LoadFromFile, but fills records of its own and returns them whole, so on failure the
// caller receives nothing. The lengths passed to cut() are characters counted before the ANSI
// conversion.
WindowQueryFile LoadQueryFile(const QString& path)
{
    const QList<Element> children = readChildren(path);
    // The window keeps 8-bit texts of fixed lengths.
    const auto cut = [](const QString& s, int length) { return throughAnsi(s.left(length)); };
    WindowQueryFile f;
    for (const Element& e : children) {
        if (e.name == u"param") {
            TSQLParam p;
            if (has(e, "name")) {
                p.name = cut(value(e, "name").toLower(), 20);
                p.libelle = p.name;
            }
            if (has(e, "type"))
                p.typ = cut(value(e, "type").toLower(), 20);
            if (has(e, "label"))
                p.libelle = cut(value(e, "label"), 80);
            // The type compared here is the shortened one, while the default's text is neither cut
            // nor converted to ANSI. The SQL, title, description and category below are kept whole
            // too.
            if (has(e, "default"))
                p.defaultValue = defaultFor(p.typ, value(e, "default"));
            f.params.append(p);
        } else if (e.name == u"field") {
            TSQLColumn c;
            if (has(e, "name")) {
                c.name = cut(value(e, "name").toLower(), 20);
                c.typ = cut(value(e, "type").toLower(), 3);
                // The fallback is the name as already cut, so a missing label gives at most 20
                // characters rather than 80.
                c.libelle = has(e, "label") ? cut(value(e, "label"), 80) : c.name;
                c.format = cut(value(e, "format").toLower(), 20);
                c.total = flag(e, "total");
                c.count = flag(e, "count");
                c.group = flag(e, "groupe");
            }
            f.columns.append(c);
        } else if (e.name == u"query") {
            f.sql = e.text;
            if (has(e, "name"))
                f.title = value(e, "name");
            if (has(e, "desc"))
                f.description = value(e, "desc");
            if (has(e, "category"))
                f.category = value(e, "category");
        }
    }
    return f;
}

} // namespace vesk

namespace vesk {

// A file's entries are collected apart and joined to the result only once the whole file has
// parsed, so a file broken near its end contributes none. A folder that does not exist gives an
// empty list and no problem.
QList<TSavedQueryEntry> ReadSavedQueryEntries(const QString& folder, const QString& extension, QStringList* problems)
{
    QList<TSavedQueryEntry> list;
    const QDir dir(folder);
    for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.") + extension}, QDir::Files, QDir::Name)) {
        QFile f(fi.filePath());
        QString error;
        QList<TSavedQueryEntry> found;
        if (!f.open(QIODevice::ReadOnly)) {
            error = f.errorString();
        } else {
            QXmlStreamReader xml(&f);
            bool root = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (!xml.isStartElement())
                    continue;
                // The first start element is the root. It is entered rather than skipped, so that
                // the following ones are its children.
                if (!root) {
                    root = true;
                    continue;
                }
                if (xml.name() == QLatin1String("query") && xml.attributes().hasAttribute(QLatin1String("name")))
                    found << TSavedQueryEntry{fi.fileName(), xml.attributes()};
                // Jumps to the child's end tag, so a query element nested deeper is never listed.
                // The attributes must be taken before this call, which moves the reader on.
                xml.skipCurrentElement(); // direct children of the root only
            }
            if (xml.hasError())
                error = xml.errorString();
            else if (!root)
                error = QStringLiteral("le fichier n'a pas d'élément racine");
        }
        // `problems` may be null; the file is then left out without a report.
        if (!error.isEmpty()) {
            if (problems)
                *problems << fi.fileName() + QStringLiteral(" (") + error + u')';
            continue;
        }
        list << found;
    }
    return list;
}

// Turns the entries into chooser rows, one per query element, so several rows can share a file.
// The description and category are the French ones in either language.
QList<TSavedQuery> BuildQueryList(const QString& folder, const QString& extension, const QString& officialPrefix,
                                  bool inEnglish, QStringList* problems)
{
    QList<TSavedQuery> list;
    const QDir dir(folder);
    for (const TSavedQueryEntry& e : ReadSavedQueryEntries(folder, extension, problems)) {
        const QXmlStreamAttributes& a = e.attributes;
        TSavedQuery r;
        const QString en = a.value(QLatin1String("name_en")).toString().trimmed();
        // The text is trimmed before it is cut, so surrounding blanks do not use up the 80
        // characters. In English, a name_en of only spaces trims to nothing and the French name is
        // shown.
        r.name = (inEnglish && !en.isEmpty() ? en : a.value(QLatin1String("name")).toString().trimmed()).left(80);
        r.desc = a.value(QLatin1String("desc")).toString().trimmed();
        r.category = a.value(QLatin1String("category")).toString().trimmed().left(30);
        r.IsOfficial = e.fileName.startsWith(officialPrefix, Qt::CaseSensitive);
        r.filename = dir.filePath(e.fileName);
        list << r;
    }
    // The sort is stable, so queries with equal names stay in the order of their files.
    std::stable_sort(list.begin(), list.end(), [](const TSavedQuery& a, const TSavedQuery& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return list;
}

// The two ends are treated differently: a leading line of spaces goes, a trailing one stays. "
// \nSELECT 1\n  \n" becomes "SELECT 1\n  ". The result uses plain line feeds whatever the input
// had.
QString TrimQueryText(const QString& text)
{
    QStringList lines = normaliseLineEnds(text).split(u'\n');
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

QList<TSQLParam> RebuildParams(const QList<TSQLParam>& current, const QList<ParamRow>& rows)
{
    // Values are keyed by exact name, case included, so renaming a parameter in the grid drops its
    // remembered value. If a name occurs twice, the later value that is not null wins.
    QHash<QString, QVariant> remembered;
    for (const TSQLParam& p : current)
        if (!p.defaultValue.isNull())
            remembered.insert(p.name, p.defaultValue);
    QList<TSQLParam> params;
    // A default taken from the grid stays a string whatever the parameter's type; defaultText
    // converts it when the file is written. A remembered value wins over the grid: with 5
    // remembered and "7" in the row, the default is 5.
    for (const ParamRow& r : rows) {
        TSQLParam p{r.name, r.typ, r.libelle, QVariant()};
        if (remembered.contains(r.name))
            p.defaultValue = remembered.value(r.name);
        else if (!r.defaultText.isEmpty())
            p.defaultValue = r.defaultText;
        params << p;
    }
    return params;
}

// A negative `affected` means no count to show, and the later cases apply. The count is appended
// to the error text, so 3 rows with no error give " (3 ligne(s) affectée(s))", leading space
// included.
QString RunStatusText(bool returnsRows, qint64 affected, int rows, const QString& error)
{
    if (!returnsRows && affected >= 0)
        return error + QStringLiteral(" (") + QString::number(affected) + QStringLiteral(" ligne(s) affectée(s))");
    if (rows > 0)
        return QString::number(rows) + QStringLiteral(" résultat(s)");
    return error;
}

// Only a key's name is split, at its last dot: "public.clients.id" gives "id". Any other column
// keeps its dots, so "a.b" stays "a.b".
QString DeclaredField(const TSQLColumn& c)
{
    if (!c.iskey)
        return c.name;
    const qsizetype dot = c.name.lastIndexOf(u'.');
    return dot < 0 ? c.name : c.name.mid(dot + 1);
}

// Callers must test `refusal` before using the rest, as the table may already be filled in when
// the key field is missing. The checks run in order: more than one key, no key, no field name, no
// table.
EditTarget EditModeTarget(const QList<TSQLColumn>& columns, const QString& chosenTable)
{
    EditTarget t;
    QList<TSQLColumn> keys;
    for (const TSQLColumn& c : columns)
        if (c.iskey)
            keys << c;
    if (keys.size() > 1) {
        t.refusal = QStringLiteral("Vous avez ") + QString::number(keys.size())
                    + QStringLiteral(" keys déclarées, une seule autorisée");
        return t;
    }
    if (keys.isEmpty()) {
        t.refusal = QStringLiteral("Aucun champ \"key\" déclaré");
        return t;
    }
    const QString& name = keys.first().name;
    t.keyField = DeclaredField(keys.first()).toLower();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A table named in the declaration wins over the chosen one: "public.clients.id" gives the
    // table "public.clients" and the key field "id". A name that starts with its only dot, such as
    // ".id", has no table part and takes the chosen table.
    t.table = dot > 0 ? name.left(dot) : chosenTable.trimmed();
    if (t.keyField.isEmpty())
        t.refusal = QStringLiteral("La clé déclarée n'a pas de nom de champ");
    else if (t.table.isEmpty())
        t.refusal = QStringLiteral("Aucune table à modifier : choisissez-la, ou nommez-la dans la déclaration de la "
                                   "clé (table.champ)");
    return t;
}

} // namespace vesk
