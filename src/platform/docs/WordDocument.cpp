/*
 * Keeps a DOCX package and a DOM of its main part side by side: load and empty fill both, later
 * edits go to the DOM, and save turns that DOM back into the part, so the package lags behind
 * until then. A picture's bytes are the exception, as they enter the package at once. Elements are
 * recognised by their literal "w:" names. Text is read by two functions that call each other, one
 * for blocks and one for the inside of a paragraph, which lets tables and text boxes nest.
 */
#include "WordDocument.h"

#include "platform/core/Failure.h"

#include <QRegularExpression>

#include <atomic>
#include <functional>

namespace vesk::docs {

namespace {
const QString kMain = QStringLiteral("word/document.xml");
const char* const kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Two names are compared, "types" and "rels"; any other name, "doc" among them, gives the main
// part.
QByteArray minimalPart(const char* name)
{
    if (qstrcmp(name, "types") == 0)
        return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
               "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
               "<Override PartName=\"/word/document.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
               "</Types>";
    if (qstrcmp(name, "rels") == 0)
        return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId1\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
               "Target=\"word/document.xml\"/></Relationships>";
    // The section properties close the body, where textWidthEmu looks for them: 11906 less two
    // margins of 1134 leaves 9638 twips for the text.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document xmlns:w=\"") + kWordNs
           + "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body><w:p/>"
             "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"1134\" "
             "w:bottom=\"1134\" w:left=\"1134\" w:header=\"567\" w:footer=\"567\" w:gutter=\"0\"/></w:sectPr>"
             "</w:body></w:document>";
}

// The search begins at the parent, so a node that bears the tag itself does not count as inside.
bool inside(const QDomNode& n, const QString& tag)
{
    for (QDomNode p = n.parentNode(); !p.isNull(); p = p.parentNode())
        if (p.nodeName() == tag)
            return true;
    return false;
}

// The nearest w:p wins: for a text in a text box that is the box's own paragraph, not the outer
// one holding the box. The result is a null element when no ancestor is a paragraph.
QDomElement enclosingParagraph(const QDomNode& n)
{
    for (QDomNode p = n.parentNode(); !p.isNull(); p = p.parentNode())
        if (p.nodeName() == u"w:p")
            return p.toElement();
    return {};
}

void collectText(const QDomElement& e, QStringList& lines, QString& line);

// Appends the lines of one block. A paragraph gives one line even when it is empty, a table gives
// one per row, and any other element is searched for blocks inside it, so a wrapper adds no line
// of its own.
void blockText(const QDomElement& block, QStringList& lines)
{
    if (wml::isParagraph(block)) {
        QString line;
        // The lines of text boxes are gathered apart and added after the paragraph's own line,
        // which would otherwise be preceded by its boxes.
        QStringList boxes;
        collectText(block, boxes, line);
        lines << line;
        lines << boxes;
    } else if (wml::isTable(block)) {
        for (QDomElement tr = block.firstChildElement(QStringLiteral("w:tr")); !tr.isNull();
             tr = tr.nextSiblingElement(QStringLiteral("w:tr"))) {
            QStringList cells;
            for (QDomElement tc = tr.firstChildElement(QStringLiteral("w:tc")); !tc.isNull();
                 tc = tc.nextSiblingElement(QStringLiteral("w:tc"))) {
                // A cell may hold several paragraphs or a nested table; their lines are joined by
                // blanks to keep the row on one line. Cells "Nuit" and "1" give "Nuit", a tab,
                // "1". Cell properties hold no paragraph and so add nothing.
                QStringList cellLines;
                for (QDomElement b = tc.firstChildElement(); !b.isNull(); b = b.nextSiblingElement())
                    blockText(b, cellLines);
                cells << cellLines.join(u' ');
            }
            lines << cells.join(u'\t');
        }
    } else {
        for (QDomElement b = block.firstChildElement(); !b.isNull(); b = b.nextSiblingElement())
            blockText(b, lines);
    }
}

// The text of a paragraph; the paragraphs of its text boxes go to lines.
void collectText(const QDomElement& e, QStringList& lines, QString& line)
{
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        const QString n = c.nodeName();
        if (n == u"w:t")
            line += c.text();
        else if (n == u"w:tab")
            line += u'\t';
        else if (n == u"w:br" || n == u"w:cr") {
            // A page break adds no character; any other break, with or without a type, is a line
            // feed.
            if (c.attribute(QStringLiteral("w:type")) != u"page")
                line += u'\n';
        } else if (n == u"w:txbxContent") {
            for (QDomElement b = c.firstChildElement(); !b.isNull(); b = b.nextSiblingElement())
                blockText(b, lines);
        } else if (n == u"mc:Fallback" || n == u"w:instrText" || n == u"w:delText" || n == u"w:pPr" || n == u"w:rPr") {
            continue;
        } else
            collectText(c, lines, line);
    }
}

// Walks in document order and goes down into fields too, so the instruction of a nested field
// follows the pieces before it. Each w:instrText gives its own entry: an instruction split over
// two runs comes out as two.
void collectInstructions(const QDomElement& e, QStringList& out)
{
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (c.nodeName() == u"w:fldSimple")
            out << c.attribute(QStringLiteral("w:instr")).trimmed();
        if (c.nodeName() == u"w:instrText")
            out << c.text().trimmed();
        collectInstructions(c, out);
    }
}

// Shared by all documents of the process, and atomic, so two pictures made on different threads
// still get different ids.
std::atomic<int> pictureIds{1000};
} // namespace

namespace wml {
bool parse(QDomDocument& doc, const QByteArray& xml, QString* error)
{
    // blanks alone in a text element stand in for private characters while
    // the DOM is built, and come back after
    static const QRegularExpression blankText(
        QStringLiteral("(<w:(t|instrText|delText)(?:\\s[^>]*)?>)([ \\t\\r\\n]+)(</w:\\2>)"));
    QString text = QString::fromUtf8(xml);
    bool marked = false;
    QString out;
    qsizetype last = 0;
    for (auto it = blankText.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart(3) - last);
        for (const QChar c : m.capturedView(3))
            out += QChar(0xE000 + (c == u' ' ? 0 : c == u'\t' ? 1 : c == u'\n' ? 2 : 3));
        last = m.capturedEnd(3);
        marked = true;
    }
    if (!marked)
        return doc.setContent(xml, error);
    out += QStringView(text).mid(last);
    if (!doc.setContent(out, error))
        return false;
    // A std::function because the lambda calls itself; a plain auto lambda could not name itself
    // here.
    std::function<void(QDomNode)> restore = [&](QDomNode n) {
        for (QDomNode c = n.firstChild(); !c.isNull(); c = c.nextSibling()) {
            if (c.isText()) {
                QString v = c.nodeValue();
                bool changed = false;
                for (QChar& ch : v)
                    if (ch.unicode() >= 0xE000 && ch.unicode() <= 0xE003) {
                        static const char16_t blanks[] = {u' ', u'\t', u'\n', u'\r'};
                        ch = QChar(blanks[ch.unicode() - 0xE000]);
                        changed = true;
                    }
                if (changed)
                    c.setNodeValue(v);
            } else
                restore(c);
        }
    };
    restore(doc);
    return true;
}

bool isParagraph(const QDomNode& n)
{
    return n.nodeName() == u"w:p";
}
bool isTable(const QDomNode& n)
{
    return n.nodeName() == u"w:tbl";
}

// The text of text boxes lands in a list that is dropped here; blockText is the way to get both.
QString textOf(const QDomElement& e)
{
    QStringList boxes;
    QString line;
    collectText(e, boxes, line);
    return line;
}

// Makes one run from text that may hold tabs and line ends, which need elements of their own. For
// example "a", tab, "b", CR LF, "c" gives w:t, w:tab, w:t, w:br, w:t. An empty text gives a run
// without any w:t. The run is not yet attached to the tree.
QDomElement makeRun(QDomDocument& doc, const QDomElement& runProperties, const QString& text)
{
    QDomElement r = doc.createElement(QStringLiteral("w:r"));
    // A clone is appended because appending the element itself would move it out of its present
    // parent; the same properties can thus serve many runs.
    if (!runProperties.isNull())
        r.appendChild(runProperties.cloneNode(true));
    QString pending;
    // Closes the text gathered so far; it must run before each break or tab so that the children
    // keep the order of the text.
    auto flush = [&] {
        if (pending.isEmpty())
            return;
        QDomElement t = doc.createElement(QStringLiteral("w:t"));
        // Without this attribute a word processor may trim blanks at the ends of the text.
        t.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        t.appendChild(doc.createTextNode(pending));
        r.appendChild(t);
        pending.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The CR of a CR LF pair is passed over and its LF makes the break, so the pair gives one
        // w:br, while a lone CR gives its own.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            continue;
        if (c == u'\n' || c == u'\r' || c == u'\v') {
            flush();
            r.appendChild(doc.createElement(QStringLiteral("w:br")));
        } else if (c == u'\t') {
            flush();
            r.appendChild(doc.createElement(QStringLiteral("w:tab")));
        } else
            pending += c;
    }
    flush();
    return r;
}
QDomElement makePageBreakParagraph(QDomDocument& doc)
{
    QDomElement p = doc.createElement(QStringLiteral("w:p"));
    QDomElement r = doc.createElement(QStringLiteral("w:r"));
    QDomElement br = doc.createElement(QStringLiteral("w:br"));
    br.setAttribute(QStringLiteral("w:type"), QStringLiteral("page"));
    r.appendChild(br);
    p.appendChild(r);
    return p;
}
} // namespace wml

// Two checks follow the package's own: the main part must be there and parse, and its root must
// have a w:body. An absent part leaves why empty, which selects the "absent" wording; a malformed
// one shows the parser's message.
WordDocument WordDocument::load(const QString& fileName)
{
    WordDocument d;
    d.m_package = DocxPackage::load(fileName);
    const QByteArray main = d.m_package.part(kMain);
    QString why;
    if (main.isEmpty() || !wml::parse(d.m_xml, main, &why))
        throw Failure(QStringLiteral("Le fichier %1 n'est pas un document Word : %2")
                          .arg(fileName, why.isEmpty() ? QStringLiteral("word/document.xml absent") : why));
    if (d.body().isNull())
        throw Failure(QStringLiteral("Le fichier %1 n'a pas de corps de document").arg(fileName));
    return d;
}

WordDocument WordDocument::empty()
{
    WordDocument d;
    d.m_package.setPart(QStringLiteral("[Content_Types].xml"), minimalPart("types"));
    d.m_package.setPart(QStringLiteral("_rels/.rels"), minimalPart("rels"));
    d.m_package.setPart(kMain, minimalPart("doc"));
    // The DOM is read from the part just set, so both hold the same content from the start.
    wml::parse(d.m_xml, d.m_package.part(kMain));
    return d;
}

void WordDocument::save(const QString& fileName)
{
    // An indent of -1 adds no whitespace; a pretty-printed tree would bring blanks and line ends
    // between the elements.
    m_package.setPart(kMain, m_xml.toByteArray(-1));
    m_package.save(fileName);
}

QDomElement WordDocument::body() const
{
    return m_xml.documentElement().firstChildElement(QStringLiteral("w:body"));
}

// The list is a copy, but its elements are handles on the live tree: a caller may remove blocks
// while going through it, and a change to an element changes the document.
QList<QDomElement> WordDocument::blocks() const
{
    QList<QDomElement> list;
    for (QDomElement e = body().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.nodeName() != u"w:sectPr")
            list << e;
    return list;
}

// Uses the section properties at the end of the body; those of earlier sections, kept inside
// paragraphs, play no part. Missing attributes count as A4 width and one-inch margins: 11906 - 2 *
// 1440 = 9026.
qint64 WordDocument::textWidthEmu() const
{
    const QDomElement sect = body().lastChildElement(QStringLiteral("w:sectPr"));
    const QDomElement size = sect.firstChildElement(QStringLiteral("w:pgSz"));
    const QDomElement margins = sect.firstChildElement(QStringLiteral("w:pgMar"));
    qint64 width = size.attribute(QStringLiteral("w:w"), QStringLiteral("11906")).toLongLong();
    width -= margins.attribute(QStringLiteral("w:left"), QStringLiteral("1440")).toLongLong();
    width -= margins.attribute(QStringLiteral("w:right"), QStringLiteral("1440")).toLongLong();
    // Margins that use up the page, or a width that is not a number and so reads as 0, end here
    // with that same 9026.
    if (width <= 0)
        width = 9026;
    // An inch is 1440 twips or 914400 EMU, hence 635 EMU per twip.
    return width * 635; // twips to EMU
}

QString WordDocument::plainText() const
{
    QStringList lines;
    for (const QDomElement& b : blocks())
        blockText(b, lines);
    return lines.join(u'\n');
}

QString WordDocument::headerFooterText() const
{
    QStringList lines;
    // The names match by their beginning, so word/header1.xml is read while its relationships
    // under word/_rels/ are not. Lines follow the order in which the package lists its parts.
    for (const QString& name : m_package.partNames()) {
        if (!name.startsWith(u"word/header") && !name.startsWith(u"word/footer"))
            continue;
        QDomDocument part;
        wml::parse(part, m_package.part(name));
        for (QDomElement b = part.documentElement().firstChildElement(); !b.isNull(); b = b.nextSiblingElement())
            blockText(b, lines);
    }
    return lines.join(u'\n');
}

// Entries are whole trimmed instructions such as "MERGEFIELD titre", for fields of any kind, taken
// from the body and not from headers or footers.
QStringList WordDocument::fieldInstructions() const
{
    QStringList out;
    collectInstructions(body(), out);
    return out;
}

// The image is added to the package before the paragraph is built, as the XML needs its
// relationship id. The paragraph belongs to this document but stands nowhere until the caller
// inserts it.
QDomElement WordDocument::makePictureParagraph(const QByteArray& data, const QString& extension, qint64 widthEmu,
                                               qint64 heightEmu)
{
    const QString rid = m_package.addImage(data, extension);
    const int id = pictureIds++;
    // The root exists only to declare the prefixes for parsing and is left behind. The drawing
    // repeats the declarations it needs because it is moved into a document that may lack them. %1
    // and %2 occur twice each, which keeps the inline's extent equal to the picture's own.
    const QString xml =
        QStringLiteral("<root xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                       "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                       "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                       "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                       "<w:p><w:r><w:drawing "
                       "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                       "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                       "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                       "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"%1\" cy=\"%2\"/>"
                       "<wp:docPr id=\"%3\" name=\"Image %3\"/><wp:cNvGraphicFramePr>"
                       "<a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
                       "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                       "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"%3\" name=\"Image %3\"/><pic:cNvPicPr/></pic:nvPicPr>"
                       "<pic:blipFill><a:blip r:embed=\"%4\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
                       "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%1\" cy=\"%2\"/></a:xfrm>"
                       "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
                       "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p></root>")
            .arg(widthEmu)
            .arg(heightEmu)
            .arg(id)
            .arg(rid);
    QDomDocument snippet;
    snippet.setContent(xml);
    // A node belongs to the document that made it; the deep import copies the paragraph with its
    // content into m_xml.
    return m_xml.importNode(snippet.documentElement().firstChildElement(), true).toElement();
}

QDomElement WordDocument::makePageBreakParagraph()
{
    return wml::makePageBreakParagraph(m_xml);
}

QDomElement WordDocument::makeTextParagraph(const QString& text)
{
    QDomElement p = m_xml.createElement(QStringLiteral("w:p"));
    p.appendChild(wml::makeRun(m_xml, {}, text));
    return p;
}

// Returns the number of markers removed. A marker has to lie whole within one w:t to be found. The
// character after it is looked for in the same text, then in the rest of the paragraph, and
// failing both the paragraph is joined with the next one.
int WordDocument::removeMarkers(const QString& marker, bool inTextBoxes)
{
    const QDomNodeList all = body().elementsByTagName(QStringLiteral("w:t"));
    // The elements are collected before any edit, since node lists of the DOM follow the tree as
    // it changes.
    QList<QDomElement> texts;
    for (int i = 0; i < all.count(); ++i) {
        const QDomElement t = all.at(i).toElement();
        if (!inTextBoxes && inside(t, QStringLiteral("w:txbxContent")))
            continue;
        texts << t;
    }
    int removed = 0;
    // Going backwards means that whatever follows a marker has already been dealt with, so a
    // paragraph joined on brings no marker still to be visited.
    for (qsizetype i = texts.size() - 1; i >= 0; --i) {
        QDomElement t = texts.at(i);
        // The text is read afresh on each round, and a round that finds no marker ends the loop;
        // the continue statements below start the next round on the same text.
        for (;;) {
            QString s = t.text();
            const qsizetype at = s.lastIndexOf(marker);
            if (at < 0)
                break;
            ++removed;
            s.remove(at, marker.size());
            bool eaten = false;
            // After the removal the following character stands at the marker's old place. In
            // "Trois&&RemoveMe&&!" the marker is at 5, "Trois!" remains, and the "!" at 5 goes
            // too.
            if (at < s.size()) { // the next character is in the same text
                s.remove(at, 1);
                eaten = true;
            }
            while (t.hasChildNodes())
                t.removeChild(t.firstChild());
            t.appendChild(m_xml.createTextNode(s));
            if (eaten)
                continue;
            // the next character of the paragraph, else its mark
            const QDomElement para = enclosingParagraph(t);
            if (para.isNull())
                continue;
            bool seen = false, done = false;
            // Nothing happens until the walk meets t; after it the first non-empty w:t loses one
            // character, or the first tab or break goes, whichever comes first. Text boxes are not
            // entered, since their text does not follow on from this paragraph's.
            std::function<void(QDomElement)> walk = [&](QDomElement e) {
                for (QDomElement c = e.firstChildElement(); !c.isNull() && !done;) {
                    // Taken before the removal below, after which c has no next sibling.
                    QDomElement next = c.nextSiblingElement();
                    const QString n = c.nodeName();
                    if (c == t)
                        seen = true;
                    else if (seen && n == u"w:t" && !c.text().isEmpty()) {
                        QString v = c.text();
                        v.remove(0, 1);
                        while (c.hasChildNodes())
                            c.removeChild(c.firstChild());
                        c.appendChild(m_xml.createTextNode(v));
                        done = true;
                    } else if (seen && (n == u"w:tab" || n == u"w:br")) {
                        e.removeChild(c);
                        done = true;
                    } else if (n != u"w:txbxContent" && n != u"w:pPr")
                        walk(c);
                    c = next;
                }
            };
            walk(para);
            if (done)
                continue;
            QDomElement nextPara = para.nextSiblingElement();
            // When a table, the section properties or nothing follows, there is no paragraph to
            // join and the marker alone is removed.
            if (!wml::isParagraph(nextPara))
                continue;
            QDomElement paraMut = para;
            // The joined paragraph takes the properties of the second one: its own go first, so
            // that two w:pPr never meet. If the second has none, the result has none.
            const QDomElement ownProps = paraMut.firstChildElement(QStringLiteral("w:pPr"));
            if (!ownProps.isNull())
                paraMut.removeChild(ownProps);
            for (QDomNode c = nextPara.firstChild(); !c.isNull();) {
                QDomNode n = c.nextSibling();
                if (c.nodeName() == u"w:pPr")
                    paraMut.insertBefore(c, paraMut.firstChild());
                else
                    paraMut.appendChild(c);
                c = n;
            }
            nextPara.parentNode().removeChild(nextPara);
        }
    }
    return removed;
}

} // namespace vesk::docs
