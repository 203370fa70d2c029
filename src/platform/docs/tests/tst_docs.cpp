// The document layer: DOCX parts read and written, merge fields and
// DOCVARIABLE fields found and replaced, blocks spliced, tables joined,
// markers removed, PDF conversion and joining, QR codes.
#include "platform/core/Failure.h"
#include "platform/docs/MailMerge.h"
#include "platform/docs/PdfConverter.h"
#include "platform/docs/PdfJoin.h"
#include "platform/docs/QrCode.h"
#include "platform/docs/RtfReader.h"
#include "platform/docs/WordDocument.h"

#include "testsupport/PdfText.h"
#include "testsupport/TestMain.h"

#include <QDate>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk::docs;
using vesk::Failure;
using namespace Qt::StringLiterals;

namespace {

// Declares the v prefix as well, which the VML text box of the marker test needs.
const char* const kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                          "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                          "xmlns:v=\"urn:schemas-microsoft-com:vml\"><w:body>";
// The margins of 1134 leave 9638 twips of text width, the figure packageRoundTrip expects.
const char* const kTail = "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:left=\"1134\" "
                          "w:right=\"1134\" w:top=\"1134\" w:bottom=\"1134\"/></w:sectPr></w:body></w:document>";

// These helpers paste their argument in as XML without escaping it, so a caller writes &amp; for
// an ampersand.
QString para(const QString& inner)
{
    return u"<w:p>" + inner + u"</w:p>";
}
QString run(const QString& text)
{
    return u"<w:r><w:t xml:space=\"preserve\">" + text + u"</w:t></w:r>";
}
// The instruction sits in an attribute, so one with double quotes goes through complexField
// instead. The «x» is an old result that a merge has to replace.
QString simple(const QString& instr)
{
    return u"<w:fldSimple w:instr=\"" + instr + u"\"><w:r><w:t>«x»</w:t></w:r></w:fldSimple>";
}
// A complex field; inner holds more instruction runs or nested fields.
QString begin()
{
    return QStringLiteral("<w:r><w:rPr><w:b/></w:rPr><w:fldChar w:fldCharType=\"begin\"/></w:r>");
}
QString instr(const QString& t)
{
    return u"<w:r><w:instrText xml:space=\"preserve\">" + t + u"</w:instrText></w:r>";
}
// Besides the separator this adds the field's old result; a field that the merge leaves alone
// therefore shows as "old" in plainText.
QString sep()
{
    return QStringLiteral("<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>old</w:t></w:r>");
}
QString end()
{
    return QStringLiteral("<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
}
// A nested field is passed as part of inner and so falls between the outer field's begin and its
// separator, inside the instruction.
QString complexField(const QString& inner)
{
    return begin() + inner + sep() + end();
}

// Only the DOM is replaced; the package keeps the minimal main part until save writes the new one.
// Malformed test XML stops the program at once, as no result after it would mean anything.
WordDocument docOf(const QString& bodyXml)
{
    WordDocument d = WordDocument::empty();
    QString why;
    if (!wml::parse(d.xml(), QByteArray(kHead) + bodyXml.toUtf8() + kTail, &why))
        qFatal("bad test XML: %s", qPrintable(why));
    return d;
}

// A table in memory: names gives the columns, and each row holds its values in the same order. An
// unknown column gives nullopt, while a column whose value is null gives a null QVariant, so a
// merge can tell the two apart. With no names set, value returns before it touches the rows, which
// lets an empty Rows be asked.
class Rows final : public MergeData {
public:
    QStringList names;
    QList<QVariantList> rows;
    int cur = 0;
    int recordCount() const override { return int(rows.size()); }
    void moveTo(int r) override { cur = r; }
    std::optional<QVariant> value(const QString& f) const override
    {
        const qsizetype i = names.indexOf(f, 0);
        if (i < 0)
            return std::nullopt;
        return rows.at(cur).at(i);
    }
};

// Records every DOCVARIABLE call; answers by its name.
class Handler final : public FieldHandler {
public:
    WordDocument* out = nullptr;
    // One entry per call, the variable's name first and its arguments after it.
    QList<QStringList> calls;
    // When left unset, the answer is the name in square brackets, such as "[doc]", which is easy
    // to spot in the merged text.
    std::function<FieldValue(const QString&, const QStringList&)> answer;
    FieldValue documentVariable(const QString& name, const QStringList& args) override
    {
        calls << (QStringList{name} + args);
        if (answer)
            return answer(name, args);
        return FieldValue::ofText(u"[" + name + u"]");
    }
};

// Needs the pdftotext tool; the final "-" sends the text to standard output, where runTool picks
// it up.
QString pdfText(const QString& pdf)
{
    return vesk::test::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

void writePdf(const QString& file, const QString& text)
{
    QPdfWriter w(file);
    // Declared after the writer, so the painter is destroyed first and the page is finished before
    // the writer closes the file.
    QPainter p(&w);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 24));
    p.drawText(QPointF(200, 400), text);
}

// The paragraphs of a saved document's body as "<flags>text" runs joined by
// "|", paragraphs by " ¶ "; flags b, i, u from the runs' properties, breaks
// and tabs as \n and \t.
QString describeRuns(const WordDocument& d)
{
    QStringList paragraphs;
    for (const QDomElement& p : d.blocks()) {
        QStringList runs;
        for (QDomElement r = p.firstChildElement(QStringLiteral("w:r")); !r.isNull();
             r = r.nextSiblingElement(QStringLiteral("w:r"))) {
            const QDomElement props = r.firstChildElement(QStringLiteral("w:rPr"));
            QString flags;
            if (!props.firstChildElement(QStringLiteral("w:b")).isNull())
                flags += u'b';
            if (!props.firstChildElement(QStringLiteral("w:i")).isNull())
                flags += u'i';
            // Underline counts only with the value "single"; a w:u with another value would show
            // as a missing flag.
            const QDomElement u = props.firstChildElement(QStringLiteral("w:u"));
            if (!u.isNull() && u.attribute(QStringLiteral("w:val")) == u"single")
                flags += u'u';
            QString text;
            for (QDomElement c = r.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
                if (c.nodeName() == u"w:t")
                    text += c.text();
                else if (c.nodeName() == u"w:br")
                    text += u'\n';
                else if (c.nodeName() == u"w:tab")
                    text += u'\t';
            }
            runs << (flags.isEmpty() ? text : u"<" + flags + u">" + text);
        }
        paragraphs << runs.join(u'|');
    }
    return paragraphs.join(QStringLiteral(" ¶ "));
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name without the ending, which then runs once per row.
class TestDocs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // RTF texts written into a document and read back from the saved DOCX.
    void rtfKeepsItsFormatting_data()
    {
        QTest::addColumn<QString>("rtf");
        QTest::addColumn<QString>("runs");
        // Each row begins with this header, whose font table, colour table and generator group
        // must leave no trace in the text. The blank after \fs20 ends that control word and is not
        // text.
        const QString head = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
                                            "{\\f1\\fswiss Tahoma;}}{\\colortbl ;\\red255\\green0\\blue0;}"
                                            "{\\*\\generator Riched20 10.0;}\\viewkind4\\uc1\\pard\\f0\\fs20 ");
        // The line end after \par in the source is not text, and the paragraph it would open stays
        // empty and is dropped.
        QTest::newRow("plain") << head + "Bonjour\\par\r\n}"
                               << "Bonjour";
        // Of the two blanks after \b0 the first ends the control word and the second is text,
        // hence " normal".
        QTest::newRow("bold and back") << head + "\\b Gras\\b0  normal\\par}"
                                       << "<b>Gras| normal";
        QTest::newRow("italic, underline, both")
            << head + "\\i pench\\'e9\\i0 , \\ul soulign\\'e9\\ulnone , \\b\\i\\ul tout\\plain  fin}"
            << "<i>penché|, |<u>souligné|, |<biu>tout| fin";
        // A closing brace brings back the formatting from before its opening brace: d is bold
        // again without the italics of c, and e is plain.
        QTest::newRow("groups keep their formatting") << head + "a{\\b b{\\i c}d}e" + "}"
                                                      << "a|<b>b|<bi>c|<b>d|e";
        // \line stays within its paragraph as a line feed. The empty paragraph in the middle is
        // kept, while those at the end are not.
        QTest::newRow("paragraphs and lines")
            << head + "un\\par\r\ndeux\\line trois\\par\\par cinq\\tab six\\par\r\n\\par\r\n}"
            << "un ¶ deux\ntrois ¶  ¶ cinq\tsix";
        // In Windows-1252 the byte 80 is the euro sign and 9c is œ, where Latin-1 has control
        // characters. \~ is a no-break space, and a backslash before a brace or another backslash
        // makes it literal.
        QTest::newRow("escapes of the code page") << head + "\\'80 \\'9cuvre \\'ab\\~x\\'bb \\{\\}\\\\}"
                                                  << "€ œuvre «\u00A0x» {}\\";
        QTest::newRow("unicode with its stand-in") << head + "\\u1488?\\u-3913?x\\uc2\\u8364\\'80\\'80y}"
                                                   << "\u05D0\uF0B7x€y";
        // Neither \cf nor \f changes a run's formatting, so the two pieces join into one run with
        // no "|" between them.
        QTest::newRow("colours and fonts change nothing") << head + "\\cf1\\f1 rouge\\cf0  noir}"
                                                          << "rouge noir";
        // Groups that open with \* are skipped, as is the picture with its hex digits. The field's
        // result "lien" is ordinary text and remains between a and b.
        QTest::newRow("hidden destinations") << head
                                                    + "a{\\*\\bkmkstart x}{\\field{\\*\\fldinst HYPERLINK \"u\"}"
                                                      "{\\fldrslt lien}}{\\pict\\pngblip 89504e}b}"
                                             << "alienb";
        // QString::arg would take %1 and %2 for places to fill; they have to come through as plain
        // text.
        QTest::newRow("%1 stays as it is") << head + "\\b 10%1\\b0  %2}"
                                           << "<b>10%1| %2";
        QTest::newRow("empty") << head + "\\par}"
                               << "";
    }
    // Sends each text through the whole chain: read, turned into paragraphs, saved, loaded and
    // described again. This also shows that blanks at the edges of runs survive the file. The RTF
    // sources are pure ASCII, so toLatin1 loses nothing and both overloads of readRtf must agree.
    void rtfKeepsItsFormatting()
    {
        QFETCH(QString, rtf);
        QFETCH(QString, runs);
        QVERIFY(isRtf(rtf));
        WordDocument d = WordDocument::empty();
        // The paragraph that an empty document starts with would otherwise show up as an extra one
        // in the result.
        for (const QDomElement& b : d.blocks())
            d.body().removeChild(b);
        const QDomNode end = d.body().lastChild(); // section properties, when any
        // Inserting each paragraph before the same node keeps their order and leaves the section
        // properties last in the body.
        for (const QDomElement& p : rtfToParagraphs(d.xml(), readRtf(rtf)))
            d.body().insertBefore(p, end);
        QTemporaryDir dir;
        d.save(dir.filePath("rtf.docx"));
        const WordDocument back = WordDocument::load(dir.filePath("rtf.docx"));
        QCOMPARE(describeRuns(back), runs);
        // a blob holds the same text as bytes of the code page
        QCOMPARE(readRtf(rtf.toLatin1()), readRtf(rtf));
    }

    // Words are separated by blanks, and those at either end add no empty word.
    void splitInstruction_data()
    {
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("plain") << " MERGEFIELD titre " << QStringList{"MERGEFIELD", "titre"};
        // The quotes hold a word together and are not part of it.
        QTest::newRow("quoted with blanks") << "DOCVARIABLE doc \"mes modèles/a b.docx\" oeuvre"
                                            << QStringList{"DOCVARIABLE", "doc", "mes modèles/a b.docx", "oeuvre"};
        // Inside a quoted word a backslash before a quote makes the quote part of the word, so the
        // last word reads: dit "non".
        QTest::newRow("escaped quote") << "DOCVARIABLE set nom \"dit \\\"non\\\"\""
                                       << QStringList{"DOCVARIABLE", "set", "nom", "dit \"non\""};
        // An empty pair of quotes still counts as a word, which keeps the places of the arguments.
        QTest::newRow("empty quoted word") << "DOCVARIABLE get \"\"" << QStringList{"DOCVARIABLE", "get", ""};
        // Single quotes do not delimit anything and stay in the word.
        QTest::newRow("filter keeps its quotes")
            << "DOCVARIABLE doc e oeuvre/copyright 3 FILTER=(cop_role~~'^E')"
            << QStringList{"DOCVARIABLE", "doc", "e", "oeuvre/copyright", "3", "FILTER=(cop_role~~'^E')"};
    }
    // The call needs its namespace: within this class the bare name would find the slot instead of
    // the function.
    void splitInstruction()
    {
        QFETCH(QString, instruction);
        QFETCH(QStringList, words);
        QCOMPARE(vesk::docs::splitInstruction(instruction), words);
    }

    // The switches come already split into words, each switch followed by its argument.
    void mergeFieldText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<QString>("text");
        // A null gives nothing at all; the text asked for by \b is left out with it.
        QTest::newRow("null") << QVariant() << QStringList{"\\b", "x"} << "";
        QTest::newRow("text") << QVariant("Nuit") << QStringList{} << "Nuit";
        // Without switches a date is written day first with two digits each, and a number takes a
        // decimal comma. Month names are French.
        QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << QStringList{} << "05/03/2024";
        QTest::newRow("date format") << QVariant(QDate(2024, 3, 5)) << QStringList{"\\@", "d MMMM yyyy"}
                                     << "5 mars 2024";
        QTest::newRow("double") << QVariant(1234.5) << QStringList{} << "1234,5";
        // The picture is written with a point, but the result still has a comma: 1234.5 gives
        // "1234,50".
        QTest::newRow("double 2 decimals") << QVariant(1234.5) << QStringList{"\\#", "0.00"} << "1234,50";
        // A value that is a single blank is a value and must not be trimmed away.
        QTest::newRow("blank") << QVariant(" ") << QStringList{} << " ";
        QTest::newRow("boolean") << QVariant(true) << QStringList{} << "True";
        // \* Upper changes the value, while \b and \f put their texts before and after it.
        QTest::newRow("upper, before, after")
            << QVariant("nuit") << QStringList{"\\*", "Upper", "\\b", "(", "\\f", ")"} << "(NUIT)";
    }
    // Qualified for the same reason as splitInstruction above.
    void mergeFieldText()
    {
        QFETCH(QVariant, value);
        QFETCH(QStringList, switches);
        QFETCH(QString, text);
        QCOMPARE(vesk::docs::mergeFieldText(value, switches), text);
    }

    // Simple and complex merge fields, one copy per record, each copy after
    // the first on a new page; other fields stay for the word processor.
    void mergeCopiesPerRecord()
    {
        // Holds both ways of writing a merge field, and a PAGE field that the merge must not
        // touch.
        WordDocument d = docOf(para(run("Titre : ") + simple(" MERGEFIELD titre ") + run(" / ")
                                    + complexField(instr(" MERGEFIELD  duree ")) + complexField(instr(" PAGE "))));
        Rows rows;
        rows.names = QStringList{"titre", "duree"};
        // The null in the third record stands for a column that exists but has no value.
        rows.rows = {{"Nuit", 180}, {"Jour", 200}, {"Aube", QVariant()}};
        mergeDocument(d, &rows, nullptr);
        // The "old" at the end of each line is the untouched result of PAGE. In the third line the
        // null leaves nothing between the slash and it.
        QCOMPARE(d.plainText(), QStringLiteral("Titre : Nuit / 180old\nTitre : Jour / 200old\nTitre : Aube / old"));
        const QList<QDomElement> b = d.blocks();
        QCOMPARE(b.size(), 3);
        // The break is a property of a copy's first paragraph rather than a paragraph of its own,
        // so three records give three blocks.
        QVERIFY(b.at(0).firstChildElement("w:pPr").firstChildElement("w:pageBreakBefore").isNull());
        QVERIFY(!b.at(1).firstChildElement("w:pPr").firstChildElement("w:pageBreakBefore").isNull());
        // the PAGE field is still a field
        QCOMPARE(d.fieldInstructions(), (QStringList{"PAGE", "PAGE", "PAGE"}));
        // the merged text takes the field's run properties (bold)
        QVERIFY(!b.at(0).elementsByTagName("w:b").isEmpty());
    }

    // A run of one space and a run of a tab and a space are the text nodes that Qt's DOM would
    // drop. They are checked twice, after the first parse and again after saving and loading,
    // since load parses anew.
    void blankRunsKept()
    {
        WordDocument d = docOf(
            para(run("a") + run(" ") + run("b") + u"<w:r><w:t xml:space=\"preserve\">\t </w:t></w:r>"_s + run("c")));
        QCOMPARE(d.plainText(), QStringLiteral("a b\t c"));
        QTemporaryDir dir;
        d.save(dir.filePath("s.docx"));
        QCOMPARE(WordDocument::load(dir.filePath("s.docx")).plainText(), QStringLiteral("a b\t c"));
    }

    // Headers and footers take the first record's values, as text.
    void headersMergedWithTheFirstRecord()
    {
        WordDocument d = docOf(para(simple("MERGEFIELD titre")) + para(run("x")));
        // The header is placed in the package only, as the DOM of a WordDocument covers just the
        // main part.
        d.package().setPart("word/header1.xml",
                            "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                            "<w:p><w:r><w:t xml:space=\"preserve\">Réf. </w:t></w:r>"
                            "<w:fldSimple w:instr=\" MERGEFIELD titre \"><w:r><w:t>«titre»</w:t></w:r></w:fldSimple>"
                            "<w:fldSimple w:instr=\" DOCVARIABLE doc x \"/></w:p></w:hdr>");
        Rows rows;
        rows.names = QStringList{"titre"};
        rows.rows = {{"Nuit"}, {"Jour"}};
        Handler h;
        // The handler answers with a block, yet within the header's paragraph only its text "bloc"
        // may appear.
        h.answer = [&](const QString&, const QStringList&) {
            return FieldValue::ofBlocks({d.makeTextParagraph("bloc")});
        };
        mergeDocument(d, &rows, &h);
        // Two records give two copies of the body, but the header stays single and shows "Nuit".
        QCOMPARE(d.headerFooterText(), QStringLiteral("Réf. Nuitbloc"));
        QCOMPARE(d.plainText(), QStringLiteral("Nuit\nx\nJour\nx"));
    }

    // No data and no records are different cases: without data the body is merged once with its
    // fields empty, while a source of zero records makes no copy at all.
    void mergeWithoutDataAndWithoutRecords()
    {
        WordDocument d = docOf(para(run("A") + simple("MERGEFIELD titre")));
        mergeDocument(d, nullptr, nullptr);
        QCOMPARE(d.plainText(), QStringLiteral("A"));
        WordDocument e = docOf(para(run("A")));
        Rows none;
        mergeDocument(e, &none, nullptr);
        QCOMPARE(e.plainText(), QString());
        QCOMPARE(e.blocks().size(), 1); // a body keeps one paragraph
    }

    // DOCVARIABLE arguments: nested fields' results are single words even
    // with blanks in them, quoted words keep their blanks.
    void docVariableArguments()
    {
        // The outer instruction is cut in two by the nested MERGEFIELD, so its words have to be
        // put together from runs on both sides of that field.
        WordDocument d = docOf(para(complexField(instr(" DOCVARIABLE doc \"a b.docx\" oeuvre/copyright ")
                                                 + complexField(instr(" MERGEFIELD titre ")) + instr(" FILTER=x"))));
        Rows rows;
        rows.names = QStringList{"titre"};
        rows.rows = {{"La Nuit"}};
        Handler h;
        mergeDocument(d, &rows, &h);
        QCOMPARE(h.calls.size(), 1);
        // "La Nuit" arrives as one argument because the field's result is not split again; the
        // file name stays whole through its quotes, which are gone.
        QCOMPARE(h.calls.first(), (QStringList{"doc", "a b.docx", "oeuvre/copyright", "La Nuit", "FILTER=x"}));
        QCOMPARE(d.plainText(), QStringLiteral("[doc]"));
    }

    // Blocks replace the field: the text before continues the first block,
    // the text after continues the open last one.
    void blocksSplicedIntoTheParagraph()
    {
        WordDocument d = docOf(para(run("Avant ") + simple("DOCVARIABLE doc x") + run(" après")) + para(run("Fin")));
        Handler h;
        // The paragraphs are made by d itself, the document they end up in.
        h.answer = [&](const QString&, const QStringList&) {
            return FieldValue::ofBlocks(
                {d.makeTextParagraph("un"), d.makeTextParagraph("deux"), d.makeTextParagraph("trois")});
        };
        mergeDocument(d, nullptr, &h);
        // Three blocks in place of the field turn one paragraph into three, and the paragraph
        // after it is not drawn in.
        QCOMPARE(d.plainText(), QStringLiteral("Avant un\ndeux\ntrois après\nFin"));
    }

    // A nested template that is one table row, merged over three records in
    // JoinTables mode, gives one table of three rows; no empty paragraph
    // is added after the last copy.
    void nestedTableRowsJoined()
    {
        // The template ends with an empty paragraph after its table, so its copies are not tables
        // standing directly side by side.
        WordDocument nested = docOf(u"<w:tbl><w:tr><w:tc>" + para(simple("MERGEFIELD titre")) + u"</w:tc><w:tc>"
                                    + para(simple("MERGEFIELD duree")) + u"</w:tc></w:tr></w:tbl>" + para(QString()));
        WordDocument d = docOf(para(run("Œuvres :")) + para(simple("DOCVARIABLE doc n")) + para(run("Fin")));
        Rows rows;
        rows.names = QStringList{"titre", "duree"};
        rows.rows = {{"Nuit", 1}, {"Jour", 2}, {"Aube", 3}};
        Handler h;
        h.answer = [&](const QString&, const QStringList&) {
            // The records go to the inner merge alone; the outer one gets no data and so asks the
            // handler once.
            return FieldValue::ofBlocks(mergeTemplate(nested, d, &rows, nullptr, {MergeMode::JoinTables, false}));
        };
        mergeDocument(d, nullptr, &h);
        QCOMPARE(d.body().elementsByTagName("w:tbl").count(), 1);
        QCOMPARE(d.body().elementsByTagName("w:tr").count(), 3);
        // One empty line remains between the last row and "Fin"; a further paragraph added after
        // the last copy would show as a second.
        QCOMPARE(d.plainText(), QStringLiteral("Œuvres :\nNuit\t1\nJour\t2\nAube\t3\n\nFin"));
    }

    void markersRemovedWithTheFollowingCharacter()
    {
        // The box hangs in a run of an otherwise empty paragraph, which gives an empty line in
        // plainText before the line of the box.
        const QString box = QStringLiteral("<w:r><w:pict><v:shape><w:txbxContent>")
                            + para(run("Boîte&amp;&amp;RemoveMe&amp;&amp;X"))
                            + QStringLiteral("</w:txbxContent></v:shape></w:pict></w:r>");
        // Covers two cases: a marker that ends its paragraph, so that "Un" and "Deux" are joined,
        // and one followed by "!" in the same text, which goes with it.
        const QString body = para(run("Un&amp;&amp;RemoveMe&amp;&amp;")) + para(run("Deux"))
                             + para(run("Trois&amp;&amp;RemoveMe&amp;&amp;!")) + para(box);
        WordDocument d = docOf(body);
        QCOMPARE(d.removeMarkers("&&RemoveMe&&", false), 2);
        QCOMPARE(d.plainText(), QStringLiteral("UnDeux\nTrois\n\nBoîte&&RemoveMe&&X"));
        // A fresh document, since the first call has already changed d. This time the marker in
        // the box counts as the third and takes the X with it.
        WordDocument e = docOf(body);
        QCOMPARE(e.removeMarkers("&&RemoveMe&&", true), 3);
        QVERIFY(e.plainText().endsWith(u"\nBoîte"));
    }

    void packageRoundTrip()
    {
        QTemporaryDir dir;
        WordDocument d = docOf(para(run("Été à Paris")));
        // The length is given because the bytes are data rather than a text; they need not be a
        // real picture, as the package only stores them. 635000 EMU are 50 points each way.
        const QDomElement pic = d.makePictureParagraph(QByteArray("\x89PNG fake", 9), "png", 635000, 635000);
        // Placed before the section properties, which have to stay last in the body.
        d.body().insertBefore(pic, d.body().lastChildElement("w:sectPr"));
        d.save(dir.filePath("a.docx"));
        const WordDocument back = WordDocument::load(dir.filePath("a.docx"));
        // The picture's paragraph holds no text and so gives the empty line at the end.
        QCOMPARE(back.plainText(), QStringLiteral("Été à Paris\n"));
        QVERIFY(back.package().part("[Content_Types].xml").contains("Extension=\"png\""));
        // Follows the picture as a reader would: from the blip's relationship id to a target
        // relative to the word folder, and from there to the stored bytes.
        const QString rid = back.body().elementsByTagName("a:blip").at(0).toElement().attribute("r:embed");
        QCOMPARE(back.package().relationshipTarget(rid), QStringLiteral("media/vimage1.png"));
        QCOMPARE(back.package().part("word/media/vimage1.png"), QByteArray("\x89PNG fake", 9));
        QCOMPARE(back.textWidthEmu(), qint64(11906 - 2 * 1134) * 635);
    }

    // Two kinds of failure have to end in the same exception: a file that is there but is no
    // package, and a file that does not exist.
    void unreadableFilesRaise()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("not.docx"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("plain text");
        f.close();
        QVERIFY_THROWS_EXCEPTION(Failure, WordDocument::load(f.fileName()));
        QVERIFY_THROWS_EXCEPTION(Failure, WordDocument::load(dir.filePath("missing.docx")));
    }

    void qrCodeModules()
    {
        const QImage img = QrCodeImage("https://example.org/é", 1);
        QVERIFY(!img.isNull());
        QCOMPARE(img.width(), img.height());
        // The smallest QR code is 21 modules wide, and the quiet zone adds 4 on each side, which
        // makes 8. The next version is 25 wide: 33 - 8 - 21 = 4, which divides by 4.
        QCOMPARE((img.width() - 8 - 21) % 4, 0);        // versions grow by 4 modules
        QCOMPARE(img.pixel(0, 0), qRgb(255, 255, 255)); // quiet zone
        QCOMPARE(img.pixel(4, 4), qRgb(0, 0, 0));       // finder pattern
        // 4 and -1 lie just beyond either end of what the second argument may be.
        QVERIFY_THROWS_EXCEPTION(Failure, QrCodeImage("x", 4));
        QVERIFY_THROWS_EXCEPTION(Failure, QrCodeImage("x", -1));
    }

    void pdfJoinedInOrder()
    {
        QTemporaryDir dir;
        writePdf(dir.filePath("1.pdf"), "Premier");
        writePdf(dir.filePath("2.pdf"), "Second");
        // The same file is given twice, so a join that dropped repeated names or sorted them would
        // fail the checks below.
        JoinPdfFiles({dir.filePath("2.pdf"), dir.filePath("1.pdf"), dir.filePath("2.pdf")}, dir.filePath("all.pdf"));
        const QString text = pdfText(dir.filePath("all.pdf"));
        QCOMPARE(text.count("Second"), 2);
        QVERIFY(text.indexOf("Second") < text.indexOf("Premier"));
        // An empty list and a missing input are failures, not an empty result.
        QVERIFY_THROWS_EXCEPTION(Failure, JoinPdfFiles({}, dir.filePath("none.pdf")));
        QVERIFY_THROWS_EXCEPTION(Failure, JoinPdfFiles({dir.filePath("missing.pdf")}, dir.filePath("x.pdf")));
    }

    // One start of the converter for several files; a file it cannot read
    // is named in the failure.
    void pdfConversion()
    {
        QTemporaryDir dir;
        WordDocument a = docOf(para(run("Lettre à Émile")));
        a.save(dir.filePath("a.docx"));
        WordDocument b = docOf(para(run("Lettre à Zoé")));
        b.save(dir.filePath("b.docx"));
        const QStringList pdfs =
            PdfConverter::toPdf({dir.filePath("a.docx"), dir.filePath("b.docx")}, dir.filePath("out"));
        // Each PDF takes its document's base name in the output folder, and the list follows the
        // order of the input. The test does not create that folder itself.
        QCOMPARE(pdfs, (QStringList{dir.filePath("out/a.pdf"), dir.filePath("out/b.pdf")}));
        QCOMPARE(pdfText(pdfs.at(0)).trimmed(), QStringLiteral("Lettre à Émile"));
        QCOMPARE(pdfText(pdfs.at(1)).trimmed(), QStringLiteral("Lettre à Zoé"));
        // Written out with try because the message is examined too: it has to name the file.
        try {
            PdfConverter::toPdf({dir.filePath("missing.docx")}, dir.filePath("out"));
            QFAIL("no failure");
        } catch (const Failure& e) {
            QVERIFY2(e.message().contains("missing.docx"), qPrintable(e.message()));
        }
    }

    // The converter's process gets the program's environment without the
    // database's variables: a stand-in converter writes down what it got.
    void pdfConverterGetsNoDatabasePassword()
    {
        QTemporaryDir dir;
        const QString dump = dir.filePath("env.txt"), script = dir.filePath("converter.sh");
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("#!/bin/sh\nenv > '") + dump.toLocal8Bit() + "'\n");
        f.close();
        // A new file is not executable, and the converter is started as a program.
        QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
        WordDocument a = docOf(para(run("x")));
        a.save(dir.filePath("a.docx"));
        const QList<QByteArray> set{"PGPASSWORD", "PGPASSFILE", "PGUSER", "VESK_SOFFICE", "VESK_TEST_MARK"};
        // Holds only the variables that were set, so that the others can be removed again
        // afterwards rather than left empty.
        QHash<QByteArray, QByteArray> saved;
        for (const QByteArray& name : set)
            if (qEnvironmentVariableIsSet(name.constData()))
                saved.insert(name, qgetenv(name.constData()));
        qputenv("PGPASSWORD", "s3cret");
        qputenv("PGPASSFILE", dir.filePath("pgpass").toLocal8Bit());
        qputenv("PGUSER", "clerk");
        qputenv("VESK_TEST_MARK", "kept");
        qputenv("VESK_SOFFICE", script.toLocal8Bit());
        // it writes no PDF: the conversion fails after the converter ran
        QVERIFY_THROWS_EXCEPTION(Failure, PdfConverter::toPdf({dir.filePath("a.docx")}, dir.filePath("out")));
        // Runs before the checks on the dump, so a failure among them does not leave the changed
        // variables to the tests that follow.
        for (const QByteArray& name : set)
            if (saved.contains(name))
                qputenv(name.constData(), saved.value(name));
            else
                qunsetenv(name.constData());
        QFile out(dump);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QString env = QString::fromLocal8Bit(out.readAll());
        // The marker shows that the dump was written and that ordinary variables pass; without it,
        // an empty file would satisfy the checks for absence.
        QVERIFY(env.contains(QStringLiteral("VESK_TEST_MARK=kept\n")));
        QVERIFY(!env.contains(QStringLiteral("s3cret")));
        // A name counts only at the beginning of a line, the first line included, so another
        // variable whose name merely ends the same way does not match.
        for (const char* name : {"PGPASSWORD=", "PGPASSFILE=", "PGUSER="})
            QVERIFY2(!env.contains(QLatin1String("\n") + QLatin1String(name)) && !env.startsWith(QLatin1String(name)),
                     name);
    }
};

VESK_PAINT_TEST_MAIN(TestDocs)
#include "tst_docs.moc"
