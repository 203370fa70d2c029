/*
 * Fills the merge fields of a Word document by rewriting its XML tree, once for each data record.
 * A paragraph is cut into items, its fields are parsed into a tree and evaluated from the inside
 * out, and new paragraphs are built from the results. Values come from MergeData, which is moved
 * to a record before its copy is merged, or from a FieldHandler, whose answer may be whole blocks.
 * mergeTemplate returns detached blocks for the caller to insert, while mergeDocument replaces the
 * body, headers and footers of a document in place.
 */
#include "MailMerge.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <memory>
#include <variant>

namespace vesk::docs {

MergeData::~MergeData() = default;
FieldHandler::~FieldHandler() = default;

namespace {

// Anything in a run except its formatting counts as content, so tabs, breaks, drawings and field
// marks are covered as well as text.
bool isContent(const QString& n)
{
    return n != u"w:rPr";
}

// A piece of a field's instruction: plain instruction text, or the result
// of a nested field (never split into words).
struct Piece {
    QString text;
    // Set for a nested field's result: its spaces and quotes are then taken literally.
    bool atomic = false;
};

struct Field;
// One of the two is set: parse fills either node or field, and paragraph tests field to tell
// which.
struct Item {
    QDomElement node;             // an inline node kept as it is
    std::shared_ptr<Field> field; // or a field
};

struct Field {
    // Text and nested fields in reading order. For IF {MERGEFIELD a} = 1 that is "IF ", the inner
    // field and " = 1".
    QList<std::variant<QString, std::shared_ptr<Field>>> instruction;
    // The formatting that a text result is given in place of the field.
    QDomElement runProperties;   // of the field's first run
    // Includes the nodes of nested fields, so that a field left alone can be put back complete.
    QList<QDomElement> original; // every node of the field, in order
    // True once the separate mark has been met: what follows is the old result, which is not part
    // of the instruction.
    bool inResult = false;
};

// Replaces the fields in one XML tree. Every node it creates comes from doc, so the containers
// passed to blocks must belong to the same document. data and handler may be null, in which case
// the fields that need them give nothing; a null out means that blocks returned by a handler are
// reduced to text.
class Merger {
public:
    Merger(QDomDocument& doc, WordDocument* out, MergeData* data, FieldHandler* handler)
        : m_doc(doc), m_out(out), m_data(data), m_handler(handler)
    {}

    void blocks(QDomElement container)
    {
        for (QDomElement e = container.firstChildElement(); !e.isNull();) {
            // Taken before e is handled, since e may be removed. The replacements go in front of e
            // and are not visited again, so field codes inside inserted blocks are not merged a
            // second time.
            QDomElement next = e.nextSiblingElement();
            const QString n = e.nodeName();
            if (n == u"w:p") {
                const QList<QDomElement> made = paragraph(e);
                // paragraph returns the very same node when it found no complete field; then there
                // is nothing to replace.
                if (!(made.size() == 1 && made.first() == e)) {
                    for (const QDomElement& m : made)
                        container.insertBefore(m, e);
                    container.removeChild(e);
                }
            } else if (n == u"w:tbl") {
                for (QDomElement tr = e.firstChildElement(QStringLiteral("w:tr")); !tr.isNull();
                     tr = tr.nextSiblingElement(QStringLiteral("w:tr")))
                    for (QDomElement tc = tr.firstChildElement(QStringLiteral("w:tc")); !tc.isNull();
                         tc = tc.nextSiblingElement(QStringLiteral("w:tc")))
                        blocks(tc);
            } else if (n == u"w:sdt") {
                QDomElement content = e.firstChildElement(QStringLiteral("w:sdtContent"));
                if (!content.isNull())
                    blocks(content);
            }
            e = next;
        }
    }

private:
    // Each run holds one content element, so that fields can be told apart.
    void normaliseRuns(QDomElement p)
    {
        for (QDomElement r = p.firstChildElement(); !r.isNull();) {
            QDomElement next = r.nextSiblingElement();
            if (r.nodeName() == u"w:r") {
                const QDomElement props = r.firstChildElement(QStringLiteral("w:rPr"));
                // Collected first, because appendChild below moves each element out of r and would
                // break a walk over its children.
                QList<QDomElement> content;
                for (QDomElement c = r.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
                    if (isContent(c.nodeName()))
                        content << c;
                if (content.size() > 1) {
                    for (const QDomElement& c : content) {
                        QDomElement nr = m_doc.createElement(QStringLiteral("w:r"));
                        if (!props.isNull())
                            nr.appendChild(props.cloneNode(true));
                        nr.appendChild(c);
                        p.insertBefore(nr, r);
                    }
                    p.removeChild(r);
                }
            }
            r = next;
        }
    }

    // Null for a run that holds formatting alone; parse then treats it as an ordinary node.
    static QDomElement runContent(const QDomElement& r)
    {
        for (QDomElement c = r.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            if (isContent(c.nodeName()))
                return c;
        return {};
    }

    // The paragraph's items; nothing when it holds no field.
    bool parse(QDomElement p, QList<Item>& items)
    {
        bool anyField = false;
        QList<std::shared_ptr<Field>> open;
        for (QDomElement c = p.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            const QString n = c.nodeName();
            if (n == u"w:pPr")
                continue;
            // The short form keeps its whole instruction in an attribute; the runs inside it are
            // the old result, of which only the formatting is used.
            if (n == u"w:fldSimple") {
                anyField = true;
                auto f = std::make_shared<Field>();
                f->instruction << c.attribute(QStringLiteral("w:instr"));
                f->runProperties =
                    c.firstChildElement(QStringLiteral("w:r")).firstChildElement(QStringLiteral("w:rPr"));
                f->original << c;
                if (open.isEmpty())
                    items << Item{{}, f};
                else if (!open.last()->inResult)
                    open.last()->instruction << f, open.last()->original << c;
                else
                    open.last()->original << c;
                continue;
            }
            const QDomElement content = n == u"w:r" ? runContent(c) : QDomElement();
            const QString cn = content.nodeName();
            const QString charType = content.attribute(QStringLiteral("w:fldCharType"));
            if (cn == u"w:fldChar" && charType == u"begin") {
                anyField = true;
                auto f = std::make_shared<Field>();
                f->runProperties = c.firstChildElement(QStringLiteral("w:rPr"));
                f->original << c;
                open << f;
            } else if (!open.isEmpty() && cn == u"w:fldChar" && charType == u"separate") {
                open.last()->inResult = true;
                open.last()->original << c;
            } else if (!open.isEmpty() && cn == u"w:fldChar" && charType == u"end") {
                // Taken off the stack before open is tested, so that open.last() is now the
                // surrounding field.
                std::shared_ptr<Field> f = open.takeLast();
                f->original << c;
                if (open.isEmpty())
                    items << Item{{}, f};
                else if (!open.last()->inResult) {
                    open.last()->instruction << f;
                    open.last()->original << f->original;
                } else
                    open.last()->original << f->original;
            } else if (!open.isEmpty()) {
                // Instruction text may be spread over several runs; the pieces are joined again in
                // split.
                if (cn == u"w:instrText" && !open.last()->inResult)
                    open.last()->instruction << content.text();
                open.last()->original << c;
            } else
                items << Item{c, {}};
        }
        if (!open.isEmpty())
            return false; // a field that goes on in another paragraph: left as it is
        return anyField;
    }

    // The text of each block on a line of its own. The blocks are also detached from their
    // parents, so the list should not be used as document content afterwards.
    QString blocksText(const QList<QDomElement>& list)
    {
        QStringList lines;
        for (const QDomElement& b : list) {
            lines << wml::textOf(b);
            if (!b.parentNode().isNull())
                b.parentNode().removeChild(b);
        }
        return lines.join(u'\n');
    }

    // What a field gives; keep is set for fields left to the word processor.
    FieldValue evaluate(const Field& f, bool& keep)
    {
        keep = false;
        QList<Piece> pieces;
        for (const auto& part : f.instruction) {
            if (const QString* s = std::get_if<QString>(&part)) {
                pieces << Piece{*s, false};
                continue;
            }
            bool innerKeep = false;
            const FieldValue v = evaluate(*std::get<std::shared_ptr<Field>>(part), innerKeep);
            QString text;
            if (v.kind == FieldValue::Kind::Text)
                text = v.text;
            else if (v.kind == FieldValue::Kind::Blocks)
                text = blocksText(v.blocks);
            // Added even when the text is empty, so that an empty argument keeps its place among
            // the words.
            pieces << Piece{text, true};
        }
        const QStringList words = split(pieces);
        if (words.isEmpty())
            return {};
        // Field names are matched without regard to case.
        const QString kind = words.first().toUpper();
        if (kind == u"MERGEFIELD") {
            if (words.size() < 2 || !m_data)
                return {};
            const std::optional<QVariant> v = m_data->value(words.at(1));
            if (!v)
                return {};
            // Words after the name are the switches, already stripped of their quotes.
            return FieldValue::ofText(mergeFieldText(*v, words.mid(2)));
        }
        if (kind == u"DOCVARIABLE") {
            if (words.size() < 2 || !m_handler)
                return {};
            return m_handler->documentVariable(words.at(1), words.mid(2));
        }
        // Any other kind of field stays in the document; paragraph puts back its original nodes,
        // nested fields included.
        keep = true;
        return {};
    }

public:
    // Cuts an instruction into words at spaces outside quotes. MERGEFIELD "Nom complet" \@ "dd/MM"
    // gives four words: MERGEFIELD, Nom complet, \@ and dd/MM. The quote state carries over from
    // piece to piece, so a nested field may stand in the middle of a quoted argument.
    static QStringList split(const QList<Piece>& pieces)
    {
        QStringList words;
        QString cur;
        // started tells an empty quoted word, which counts, from a run of spaces, which does not.
        bool started = false, quoted = false, escaped = false;
        auto end = [&] {
            if (started)
                words << cur;
            cur.clear();
            started = false;
        };
        for (const Piece& p : pieces) {
            if (p.atomic) {
                cur += p.text;
                started = true;
                continue;
            }
            for (const QChar c : p.text) {
                // A backslash escapes only within quotes; outside them it stays in the word, which
                // is how switches such as \@ remain recognisable.
                if (escaped) {
                    cur += c;
                    escaped = false;
                } else if (c == u'\\' && quoted)
                    escaped = true;
                else if (c == u'"') {
                    quoted = !quoted;
                    started = true;
                } else if (c.isSpace() && !quoted)
                    end();
                else {
                    cur += c;
                    started = true;
                }
            }
        }
        // The last word has no space after it; an unclosed quote also ends here.
        end();
        return words;
    }

private:
    // The properties are cloned because one source paragraph may be split into several, and a node
    // can have only one parent.
    QDomElement newParagraph(const QDomElement& like)
    {
        QDomElement p = m_doc.createElement(QStringLiteral("w:p"));
        const QDomElement props = like.firstChildElement(QStringLiteral("w:pPr"));
        if (!props.isNull())
            p.appendChild(props.cloneNode(true));
        return p;
    }

    static bool hasContent(const QDomElement& p)
    {
        for (QDomElement c = p.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            if (c.nodeName() != u"w:pPr")
                return true;
        return false;
    }

    // Moves everything but the paragraph properties. With front set it goes between the target's
    // properties and its own content: A, B moved into [pPr, X] gives [pPr, A, B, X]. The anchor
    // stays fixed, which keeps the order of the moved nodes.
    static void moveInline(const QDomElement& from, QDomElement to, bool front = false)
    {
        QDomNode anchor = front ? QDomNode(to.firstChildElement(QStringLiteral("w:pPr")).nextSibling()) : QDomNode();
        if (front && to.firstChildElement(QStringLiteral("w:pPr")).isNull())
            anchor = to.firstChild();
        for (QDomNode c = from.firstChild(); !c.isNull();) {
            // Must be read before the move, after which c has the siblings of its new parent.
            QDomNode next = c.nextSibling();
            if (c.nodeName() != u"w:pPr") {
                if (front && !anchor.isNull())
                    to.insertBefore(c, anchor);
                else
                    to.appendChild(c);
            }
            c = next;
        }
    }

    // Builds the paragraphs and tables that take the place of p. If text A, a field and text B
    // stand in p, and the field gives P1, a table and P2, the result is P1 with A in front, the
    // table, and a paragraph with the properties of p holding P2's content and then B. When fields
    // give nothing the paragraph itself remains, possibly empty.
    QList<QDomElement> paragraph(QDomElement p)
    {
        normaliseRuns(p);
        QList<Item> items;
        if (!parse(p, items)) {
            // Without a field of its own the paragraph may still hold text boxes whose paragraphs
            // have some.
            textBoxes(p);
            return {p};
        }
        QList<QDomElement> made;
        QDomElement cur = newParagraph(p);
        for (const Item& it : items) {
            if (!it.field) {
                // Moves the node out of p, which is why blocks removes p once the new list is
                // inserted.
                cur.appendChild(it.node);
                textBoxes(it.node);
                continue;
            }
            bool keep = false;
            FieldValue v = evaluate(*it.field, keep);
            if (keep) {
                for (const QDomElement& n : it.field->original)
                    cur.appendChild(n);
                continue;
            }
            if (v.kind == FieldValue::Kind::Text) {
                if (!v.text.isEmpty())
                    cur.appendChild(wml::makeRun(m_doc, it.field->runProperties, v.text));
                continue;
            }
            if (v.kind != FieldValue::Kind::Blocks || v.blocks.isEmpty())
                continue;
            if (!m_out) { // headers and footers take the text only
                cur.appendChild(wml::makeRun(m_doc, it.field->runProperties, blocksText(v.blocks)));
                continue;
            }
            QList<QDomElement> list = v.blocks;
            QDomElement open;
            // A final paragraph is not closed: its content goes into cur, where the text after the
            // field continues it. If the list ends in a table, that text starts a new paragraph
            // below it.
            if (wml::isParagraph(list.last()))
                open = list.takeLast();
            for (QDomElement b : list) {
                if (b.parentNode().isNull() == false)
                    b.parentNode().removeChild(b);
                if (wml::isParagraph(b)) {
                    // What stood before the field joins the first inserted paragraph, which keeps
                    // its own properties.
                    moveInline(cur, b, true);
                    made << b;
                    cur = newParagraph(p);
                } else {
                    // Text gathered so far is closed off before a table, but an empty paragraph is
                    // not left above it.
                    if (hasContent(cur)) {
                        made << cur;
                        cur = newParagraph(p);
                    }
                    made << b;
                }
            }
            if (!open.isNull()) {
                if (!open.parentNode().isNull())
                    open.parentNode().removeChild(open);
                moveInline(open, cur);
            }
        }
        // The last paragraph is added even without content, so the list is never empty and a table
        // is followed by a paragraph.
        made << cur;
        return made;
    }

    void textBoxes(const QDomElement& e)
    {
        const QDomNodeList boxes = e.elementsByTagName(QStringLiteral("w:txbxContent"));
        // A QDomNodeList is live and would shift while blocks replaces nodes, so the boxes are
        // copied to a fixed list first.
        QList<QDomElement> list;
        for (int i = 0; i < boxes.count(); ++i)
            list << boxes.at(i).toElement();
        for (const QDomElement& b : list)
            blocks(b);
    }

    QDomDocument& m_doc;
    // Serves here as a switch: null while a header or footer is merged.
    WordDocument* m_out;
    MergeData* m_data;
    FieldHandler* m_handler;
};

// True for a paragraph that shows nothing: properties, bookmarks, proofing marks and runs with no
// more than formatting or empty text. A break, tab or picture in a run makes it count as filled.
bool isBlank(const QDomElement& p)
{
    if (!wml::isParagraph(p))
        return false;
    for (QDomElement c = p.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        const QString n = c.nodeName();
        if (n == u"w:pPr" || n == u"w:bookmarkStart" || n == u"w:bookmarkEnd" || n == u"w:proofErr")
            continue;
        if (n != u"w:r")
            return false;
        for (QDomElement rc = c.firstChildElement(); !rc.isNull(); rc = rc.nextSiblingElement())
            if (rc.nodeName() != u"w:rPr" && !(rc.nodeName() == u"w:t" && rc.text().isEmpty()))
                return false;
    }
    return true;
}

// A leading paragraph gets the break as a property, which adds no extra line. A copy that starts
// with something else, such as a table, cannot carry it, so a separate paragraph goes in front.
void pageBreakBefore(QDomDocument& doc, QList<QDomElement>& copy)
{
    if (!copy.isEmpty() && wml::isParagraph(copy.first())) {
        QDomElement p = copy.first();
        QDomElement props = p.firstChildElement(QStringLiteral("w:pPr"));
        if (props.isNull()) {
            props = doc.createElement(QStringLiteral("w:pPr"));
            // The properties have to be the first child of a paragraph.
            p.insertBefore(props, p.firstChild());
        }
        if (props.firstChildElement(QStringLiteral("w:pageBreakBefore")).isNull()) {
            QDomElement br = doc.createElement(QStringLiteral("w:pageBreakBefore"));
            // after the style, which must come first
            const QDomElement style = props.firstChildElement(QStringLiteral("w:pStyle"));
            if (style.isNull())
                props.insertBefore(br, props.firstChild());
            else
                props.insertAfter(br, style);
        }
        return;
    }
    copy.prepend(wml::makePageBreakParagraph(doc));
}

// Pictures of the template's package become pictures of out's.
void copyPictures(const WordDocument& tmpl, WordDocument& out, QDomElement e, QHash<QString, QString>& done)
{
    if (e.hasAttribute(QStringLiteral("r:embed"))) {
        const QString id = e.attribute(QStringLiteral("r:embed"));
        // done maps the template's ids to those of out and outlives a single record, so a picture
        // used in 100 records is stored once.
        if (!done.contains(id)) {
            const QString target = tmpl.package().relationshipTarget(id);
            const QByteArray data = tmpl.package().part(u"word/" + target);
            // When no picture data is found the id is left as it was. A target such as
            // media/image1.png gives the extension png.
            done.insert(id, data.isEmpty() ? id : out.package().addImage(data, target.section(u'.', -1)));
        }
        e.setAttribute(QStringLiteral("r:embed"), done.value(id));
    }
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        copyPictures(tmpl, out, c, done);
}

} // namespace

// Merges a copy of the template for each record and collects the blocks, joined according to the
// mode. Without data there is one pass; with zero records the result is empty. The blocks belong
// to out's XML document but have no parent yet, so the caller has to insert them.
QList<QDomElement> mergeTemplate(const WordDocument& tmpl, WordDocument& out, MergeData* data, FieldHandler* handler,
                                 const MergeOptions& options)
{
    QList<QDomElement> result;
    const int records = data ? data->recordCount() : 1;
    const QList<QDomElement> source = tmpl.blocks();
    QHash<QString, QString> pictures;
    QDomDocument& doc = out.xml();
    for (int r = 0; r < records; ++r) {
        // Has to come before the fields are evaluated, since they read the current record.
        if (data)
            data->moveTo(r);
        // a holder for the copy while its fields are replaced
        QDomElement holder = doc.createElement(QStringLiteral("w:body"));
        for (const QDomElement& b : source) {
            // A deep copy owned by out's document: the template keeps its fields for the next
            // record, and the nodes can be inserted into out.
            QDomElement copy = doc.importNode(b, true).toElement();
            // When a document is merged into itself its relationship ids are already right.
            if (&tmpl != &out)
                copyPictures(tmpl, out, copy, pictures);
            holder.appendChild(copy);
        }
        Merger(doc, &out, data, handler).blocks(holder);
        QList<QDomElement> copy;
        for (QDomElement e = holder.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            copy << e;
        // Detached in a second loop, because removing a node during the walk would lose its next
        // sibling.
        for (const QDomElement& e : copy)
            holder.removeChild(e);
        if (copy.isEmpty())
            continue;
        // The first block of output needs no break, so a single record starts where the document
        // does.
        if (options.mode == MergeMode::NewPage && !result.isEmpty())
            pageBreakBefore(doc, copy);
        // Appends the rows of this record's leading table to the table that ends the result. From
        // [T1, blank] and [T2, P] comes [T1 with the rows of T2, P]; the blank paragraph goes, as
        // it would keep the tables apart.
        if (options.mode == MergeMode::JoinTables && wml::isTable(copy.first()) && !result.isEmpty()) {
            if (result.size() >= 2 && isBlank(result.last()) && wml::isTable(result.at(result.size() - 2)))
                result.removeLast();
            if (wml::isTable(result.last())) {
                QDomElement into = result.last();
                const QDomElement from = copy.takeFirst();
                for (QDomElement tr = from.firstChildElement(QStringLiteral("w:tr")); !tr.isNull();) {
                    // appendChild moves the row to the other table, so the next one is fetched
                    // beforehand.
                    QDomElement next = tr.nextSiblingElement(QStringLiteral("w:tr"));
                    into.appendChild(tr);
                    tr = next;
                }
            }
        }
        result << copy;
    }
    // paragraph takes the last paragraph of a field's blocks as open; with this empty one at the
    // end, the real last paragraph stays closed.
    if (!result.isEmpty() && options.keepLastParagraph)
        result << doc.createElement(QStringLiteral("w:p")); // the open paragraph
    return result;
}

// Merges the document in place. Headers and footers exist once for the whole document, so they
// take the first record, while the body is repeated for each one on a new page. With zero records
// the headers and footers stay as they are and the body is reduced to one empty paragraph.
void mergeDocument(WordDocument& out, MergeData* data, FieldHandler* handler)
{
    // headers and footers with the first record
    for (const QString& name : out.package().partNames()) {
        if (!name.startsWith(u"word/header") && !name.startsWith(u"word/footer"))
            continue;
        QDomDocument part;
        if (!wml::parse(part, out.package().part(name)))
            continue;
        if (data && data->recordCount() > 0)
            data->moveTo(0);
        if (data && data->recordCount() == 0)
            continue;
        // The part is a document of its own, so the Merger gets it instead of out's XML, and a
        // null out turns blocks into text.
        Merger(part, nullptr, data, handler).blocks(part.documentElement());
        out.package().setPart(name, part.toByteArray(-1));
    }
    // The old blocks are remembered now and removed after the merge, which still reads them as its
    // template.
    const QList<QDomElement> source = out.blocks();
    QDomElement body = out.body();
    QList<QDomElement> made = mergeTemplate(out, out, data, handler, {MergeMode::NewPage, false});
    for (const QDomElement& b : source)
        body.removeChild(b);
    // The section properties must stay the last child of the body, so new blocks go in front of
    // them.
    const QDomElement sect = body.lastChildElement(QStringLiteral("w:sectPr"));
    for (const QDomElement& b : made) {
        if (sect.isNull())
            body.appendChild(b);
        else
            body.insertBefore(b, sect);
    }
    if (made.isEmpty()) {
        QDomElement p = out.xml().createElement(QStringLiteral("w:p"));
        if (sect.isNull())
            body.appendChild(p);
        else
            body.insertBefore(p, sect);
    }
}

// Formats a value by its type and the field's switches. The switches are read as pairs, so one at
// the end without an argument is ignored, and of a repeated switch the last one counts.
QString mergeFieldText(const QVariant& value, const QStringList& switches)
{
    QString dateFormat, numberFormat, caseFormat, before, after;
    for (qsizetype i = 0; i + 1 < switches.size(); ++i) {
        const QString s = switches.at(i);
        if (s == u"\\@")
            dateFormat = switches.at(++i);
        else if (s == u"\\#")
            numberFormat = switches.at(++i);
        else if (s == u"\\*")
            caseFormat = switches.at(++i).toLower();
        else if (s == u"\\b")
            before = switches.at(++i);
        else if (s == u"\\f")
            after = switches.at(++i);
    }
    // A null value gives no text at all, not even the texts of \b and \f.
    if (!value.isValid() || value.isNull())
        return {};
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text;
    switch (value.typeId()) {
    case QMetaType::QDate:
        text = locale.toString(value.toDate(), dateFormat.isEmpty() ? QStringLiteral("dd/MM/yyyy") : dateFormat);
        break;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        QString f = dateFormat;
        // Midnight is taken as a date without a time, so the hour is shown only when there is one.
        if (f.isEmpty())
            f = dt.time() == QTime(0, 0) ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("dd/MM/yyyy HH:mm:ss");
        text = locale.toString(dt, f);
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Without a format the shortest digits that still identify the number are used: 2.5 has
        // one decimal, not a padded row.
        if (numberFormat.isEmpty())
            text = locale.toString(d, 'f', QLocale::FloatingPointShortest);
        else {
            // The last point or comma starts the decimals and the 0 and # signs after it are
            // counted. "# ##0,00" gives 2, and its space asks for group separators, so 1234.5
            // becomes 1 234,50 in a French locale.
            const qsizetype point = std::max(numberFormat.lastIndexOf(u'.'), numberFormat.lastIndexOf(u','));
            int decimals = 0;
            if (point >= 0)
                for (qsizetype i = point + 1;
                     i < numberFormat.size() && (numberFormat.at(i) == u'0' || numberFormat.at(i) == u'#'); ++i)
                    ++decimals;
            QLocale grouped;
            text = (numberFormat.contains(u' ') ? grouped : locale).toString(d, 'f', decimals);
        }
        break;
    }
    case QMetaType::Bool: text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False"); break;
    default: text = value.toString();
    }
    // Applied before \b and \f are added, so those texts keep their own case.
    if (caseFormat == u"upper")
        text = text.toUpper();
    else if (caseFormat == u"lower")
        text = text.toLower();
    else if (caseFormat == u"firstcap" && !text.isEmpty())
        text = text.left(1).toUpper() + text.mid(1);
    // The surrounding texts appear only with a value: a \b text of "Tel. " does not stand alone
    // when the field is empty.
    if (!text.isEmpty())
        text = before + text + after;
    return text;
}

// The same word rules as in a merge, for an instruction that has no nested fields.
QStringList splitInstruction(const QString& instruction)
{
    return Merger::split({Piece{instruction, false}});
}

} // namespace vesk::docs
