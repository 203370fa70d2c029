// The generator's rules on their own definitions: contexts (clones,
// counts, distinct values, unique values, conditions, parameters), and the
// evaluator's edge cases (arguments, file search, fields of nested
// contexts, failures contained or ending the merge).
#include "statements/GenDocs.h"

#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

// Row 1 carries a double quote in note, row 2 a null note and row 3 a null montant; cat is x, y, x
// and grp is 1, 1, 2, and the expected values below rest on these. The &amp;select, &amp;where,
// &amp;cond and &amp;orderby marks reach the generator as &select and so on once the XML is read.
// wfirst fills cond through its own macro and so keeps id 1 alone. bad and badclone exist to fail
// when opened. In rtf, the quote before e9 is doubled for the SQL literal, which leaves the RTF
// escape for é in Latin-1.
const char* const kDefinitions =
    "<gendocs>"
    "<table name=\"w\"><query>SELECT &amp;select FROM (VALUES (1,'Nuit','a\"b',10.5::float8,1,'x'),"
    "(2,'Jour',NULL,2.25::float8,1,'y'),(3,'Aube','c',NULL::float8,2,'x')) AS t(id,titre,note,montant,grp,cat) "
    "WHERE true &amp;where &amp;cond &amp;orderby</query>"
    "<fields><field alias=\"id\" access=\"t.id\"/><field alias=\"titre\" access=\"t.titre\"/>"
    "<field alias=\"note\" access=\"t.note\"/><field alias=\"montant\" access=\"t.montant\"/>"
    "<field alias=\"grp\" access=\"t.grp\"/><field alias=\"cat\" access=\"t.cat\"/></fields>"
    "<conditions><condition name=\":actifs\" macro=\"cond\">AND t.grp = 1</condition>"
    "<condition name=\":partitre\" macro=\"orderby\">ORDER BY t.titre</condition></conditions>"
    "<param index=\"0\" name=\"zero\"/><param index=\"x\" name=\"nan\"/></table>"
    "<table name=\"wclone\" clone=\"w\"/>"
    "<table name=\"wfirst\" clone=\"w\"><conditions><condition name=\":un\" macro=\"cond\">AND t.id = 1</condition>"
    "</conditions><macros><macro name=\"cond\">AND t.id = 1</macro></macros></table>"
    "<table name=\"wsorted\" clone=\"w\"><macros><macro name=\"orderby\">ORDER BY &amp;uniqueorderby t.id DESC</macro>"
    "</macros></table>"
    "<table name=\"ids\"><query>SELECT :a::int AS a, :b::int AS b, :c::int AS c, 'intérieur'::varchar AS titre</query>"
    "<param index=\"1\" name=\"a\"/><param index=\"2\" name=\"b\"/><param index=\"3\" name=\"c\"/></table>"
    "<table name=\"bad\"><query>SELECT 1</query><param index=\"4\" name=\"x\"/></table>"
    "<table name=\"badclone\" clone=\"absent\"/>"
    "<table name=\"rtf\"><query>SELECT &amp;select FROM (VALUES ("
    "'{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard a \\b gras\\b0\\par deux \\ul 10%1\\ulnone\\par}'::text,"
    "convert_to('{\\rtf1 \\i \\''e9t\\''e9\\par}','LATIN1'))) AS t(texte,blob) WHERE true &amp;where</query>"
    "<fields><field alias=\"texte\" access=\"t.texte\"/><field alias=\"blob\" access=\"t.blob\"/></fields></table>"
    "</gendocs>";

// Declares the w prefix that run, instr, fld and p use, so their fragments parse only between this
// head and kTail.
const char* const kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
// Closes what kHead opened, in the reverse order; the section properties come last in the body, as
// the format requires.
const char* const kTail = "<w:sectPr/></w:body></w:document>";

// Takes its argument by value because replace changes the string in place.
QString esc(QString s)
{
    // The ampersand must be replaced first: done after the others, it would turn the &lt; made
    // from < into &amp;lt;. A bare > is legal in XML text and stays.
    return s.replace("&", "&amp;").replace("<", "&lt;").replace("\"", "&quot;");
}
// One run of plain text without properties. The preserve attribute keeps spaces at the ends, which
// "Titre " in threeRecordsThreeCopies depends on.
QString run(const QString& t)
{
    return "<w:r><w:t xml:space=\"preserve\">" + esc(t) + "</w:t></w:r>";
}
// Like run, but holding field instruction text, which is code to evaluate and not text to show.
QString instr(const QString& t)
{
    return "<w:r><w:instrText xml:space=\"preserve\">" + esc(t) + "</w:instrText></w:r>";
}
// A complex field of instruction pieces (texts, or nested fields made by fld).
QString fld(const QStringList& parts)
{
    // Builds begin, the instruction pieces, separate and end, with no stored result between the
    // last two; whatever text a test finds there was put in by the merge.
    QString x = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>";
    // A piece that already starts with a run tag is inserted as it is, which is how one fld nests
    // inside another; anything else is escaped and wrapped by instr. For {"DOCVARIABLE doc champs
    // ids ", fld(...), " 5 7"} the inner field sits between two instruction texts.
    for (const QString& p : parts)
        x += p.startsWith("<w:r>") ? p : instr(p);
    return x + "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}
// The inner string is markup and is not escaped, so plain text has to go through run first.
QString p(const QString& inner)
{
    return "<w:p>" + inner + "</w:p>";
}

// Makes a real .docx file from body markup, creating missing folders on the way, so that a test
// can lay out a tree such as a/b/v1.2.
void writeTemplate(const QString& file, const QString& body)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    docs::WordDocument d = docs::WordDocument::empty();
    // Starts from an empty document and replaces only its main XML; the rest of the package stays
    // as empty() made it.
    docs::wml::parse(d.xml(), QByteArray(kHead) + body.toUtf8() + kTail);
    d.save(file);
}

// The runs of the body's paragraphs: "<flags>text" joined by "|", flags b,
// i and u of the run properties; paragraphs joined by " ¶ ".
QString describeRuns(const docs::WordDocument& d)
{
    QStringList paragraphs;
    for (const QDomElement& para : d.blocks()) {
        QStringList runs;
        // Looks at direct children only, so a run nested in another element of the paragraph would
        // not appear in the description.
        for (QDomElement r = para.firstChildElement("w:r"); !r.isNull(); r = r.nextSiblingElement("w:r")) {
            // When a run has no properties this is a null element, and looking up a child in it
            // gives null again, so flags stays empty without a special case.
            const QDomElement props = r.firstChildElement("w:rPr");
            QString flags;
            // The fixed order b, i, u makes the result predictable: a bold italic run reads <bi>,
            // never <ib>. Presence of the element alone counts; its value is not read.
            for (const char* f : {"b", "i", "u"})
                if (!props.firstChildElement(QStringLiteral("w:") + f).isNull())
                    flags += f;
            const QString text = docs::wml::textOf(r);
            runs << (flags.isEmpty() ? text : "<" + flags + ">" + text);
        }
        // A paragraph without runs adds an empty string, so it still shows up between two
        // separators.
        paragraphs << runs.join('|');
    }
    return paragraphs.join(" ¶ ");
}

} // namespace

// Every test gets a new database and a new generator from init. Context tests call OpenContext
// directly and inspect the query it opened; evaluator tests write templates, run Generate and read
// the saved document back together with the messages.
class TestGenDocsRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test. The definitions are rewritten each time into the same program folder,
    // since opening for writing only truncates the file.
    void init()
    {
        f = std::make_unique<ConnectedDatabase>();
        QFile defs(program.filePath("gendocs.xml"));
        QVERIFY(defs.open(QIODevice::WriteOnly));
        defs.write(kDefinitions);
        // Closing flushes the buffer; LoadDefinitions reads the file through its path and could
        // otherwise find it incomplete.
        defs.close();
        g = std::make_unique<TGenDocs>(*f->c, program.path());
        g->LoadDefinitions();
    }
    // The generator goes first because it was built from a member of the database object that the
    // second line destroys.
    void cleanup()
    {
        g.reset();
        f.reset();
    }

    // ---- contexts

    void cloneBehavesAsItsBase()
    {
        // OpenContext stores the index of the context it opened in its first argument, and GetItem
        // is then asked for that index. The clone must expand to the very same SQL as w, yet keep
        // its own name.
        int a = -1, b = -1;
        QVERIFY(g->OpenContext(a, "doc", "w", {}, {}, {}, {}, {1}));
        QVERIFY(g->OpenContext(b, "doc", "wclone", {}, {}, {}, {}, {1}));
        QCOMPARE(g->adsl.GetItem(b)->q->expandedSql(), g->adsl.GetItem(a)->q->expandedSql());
        QCOMPARE(g->adsl.GetItem(b)->q->rowCount(), 3);
        QCOMPARE(g->adsl.GetItem(b)->name, QStringLiteral("wclone"));
    }

    // A name missing from the definitions is an ordinary false result that leaves adsl empty,
    // unlike the broken definitions in setUpFailuresReachTheCaller, which throw.
    void unknownContext()
    {
        int i = -1;
        QVERIFY(!g->OpenContext(i, "doc", "nothere", {}, {}, {}, {}, {1}));
        QCOMPARE(g->adsl.Count(), 0);
    }

    // With "cat,titre" only cat is counted: x and y give 2, where pairs with titre would give 3.
    // Without an alias the three rows are counted. An alias that is not a field is reported in the
    // messages.
    void countOfTheFirstDistinctAlias()
    {
        int i = -1;
        g->OpenContext(i, "count", "w", {}, "cat,titre", {}, {}, {1});
        QCOMPARE(g->adsl.GetItem(i)->q->value("count__count").toInt(), 2);
        g->OpenContext(i, "count", "w", {}, {}, {}, {}, {1});
        QCOMPARE(g->adsl.GetItem(i)->q->value("count__count").toInt(), 3);
        g->OpenContext(i, "count", "w", {}, "nope", {}, {}, {1});
        QVERIFY(g->messages().contains("Erreur: *** DOCVARIABLE count/distinct: le champ nope n'existe pas"));
    }

    // For the count, :actifs keeps grp 1, that is Nuit and Jour, hence 2.
    void conditionsByMode()
    {
        int i = -1;
        // an orderby condition is skipped when counting (COUNT(*) cannot be ordered by a column)
        g->OpenContext(i, "count", "w", {}, {}, {}, {":partitre", ":actifs"}, {1});
        QCOMPARE(g->adsl.GetItem(i)->q->value("count__count").toInt(), 2);
        // The undefined condition :inconnue does not prevent the query from opening, and :partitre
        // still applies: the titles come back alphabetically and not in the definition's order
        // Nuit, Jour, Aube.
        g->OpenContext(i, "doc", "w", {}, {}, {}, {":partitre", ":inconnue"}, {1});
        db::Query& q = *g->adsl.GetItem(i)->q;
        QStringList titles;
        for (q.first(); !q.eof(); q.next())
            titles << q.text("titre");
        QCOMPARE(titles, (QStringList{"Aube", "Jour", "Nuit"}));
    }

    // PostgreSQL wants the DISTINCT ON expression to lead the ORDER BY, so &uniqueorderby in
    // wsorted expands to "t.cat, " ahead of t.id DESC. Category x has ids 3 and 1 in that order
    // and keeps 3, category y keeps 2: two rows, x first.
    void uniqueValues()
    {
        int i = -1;
        g->OpenContext(i, "doc", "wsorted", {}, {}, "cat", {}, {1});
        db::Query& q = *g->adsl.GetItem(i)->q;
        QVERIFY2(q.expandedSql().contains("SELECT DISTINCT ON (t.cat) t.id AS id,"), qPrintable(q.expandedSql()));
        QVERIFY2(q.expandedSql().contains("ORDER BY t.cat, t.id DESC"), qPrintable(q.expandedSql()));
        QCOMPARE(q.rowCount(), 2);
        QCOMPARE(q.value("id").toInt(), 3); // the last id of category x
    }

    // Each distinct pair of cat and note yields a filter expression that selects it again. A null
    // cannot be compared with a quoted value, so Jour's note becomes (!note).
    void distinctRows()
    {
        int i = -1;
        g->OpenContext(i, "distinct", "w", {}, "cat,note", {}, {}, {1});
        db::Query& q = *g->adsl.GetItem(i)->q;
        QStringList filters;
        for (q.first(); !q.eof(); q.next())
            filters << q.text("distinctfilter");
        QCOMPARE(filters, (QStringList{"(cat='x')&(note='a\"b')", "(cat='x')&(note='c')", "(cat='y')&(!note)"}));
        // When the only alias is unknown two messages appear, one for the alias and one because no
        // valid field remains.
        g->OpenContext(i, "distinct", "w", {}, "zz", {}, {}, {1});
        QVERIFY(g->messages().contains("Erreur: *** DOCVARIABLE distinct: le champ zz n'existe pas"));
        QVERIFY(g->messages().contains("Erreur: *** DOCVARIABLE distinct: aucun champ valide spécifié"));
    }

    // Broken definitions raise a Failure that OpenContext lets through. The w table opens although
    // its params have the indexes 0 and x, while bad, with index 4, throws.
    void setUpFailuresReachTheCaller()
    {
        int i = -1;
        try {
            g->OpenContext(i, "doc", "badclone", {}, {}, {}, {}, {1});
            // Reached only when the call above did not throw.
            QFAIL("no failure");
        } catch (const Failure& e) {
            QCOMPARE(e.message(), QStringLiteral("XML node not found : absent"));
        }
        QVERIFY_THROWS_EXCEPTION(Failure, g->OpenContext(i, "doc", "bad", {}, {}, {}, {}, {1}));
    }

    // Param indexes count from 1 in the list of ids: {4, 5, 7} gives a=4, b=5 and c=7.
    void parameterIds()
    {
        int i = -1;
        g->OpenContext(i, "doc", "ids", {}, {}, {}, {}, {4, 5, 7});
        db::Query& q = *g->adsl.GetItem(i)->q;
        QCOMPARE(q.value("a").toInt(), 4);
        QCOMPARE(q.value("b").toInt(), 5);
        QCOMPARE(q.value("c").toInt(), 7);
        // the main object gives one id: the others are null
        g->OpenContext(i, "doc", "ids", {}, {}, {}, {}, {4});
        QVERIFY(g->adsl.GetItem(i)->q->isNull("b"));
        QVERIFY(g->adsl.GetItem(i)->q->isNull("c"));
    }

    // ---- the evaluator

    void evaluatorEdges_data()
    {
        // Each row gives the body of the main template, the expected plain text of the result and
        // one expected message; an empty message means that none is checked. The names must match
        // those fetched in evaluatorEdges.
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logLine");
        const QString dv = "DOCVARIABLE ";
        // The brackets show that the failed field leaves nothing behind while the text around it
        // survives.
        QTest::newRow("doc with two arguments") << p(run("[") + fld({dv + "doc inner w"}) + run("]")) << "[]"
                                                << "Erreur: DOCVARIABLE doc: pas assez d'arguments";
        QTest::newRow("template without extension") << p(fld({dv + "doc inner ids 1"})) << "intérieur"
                                                    << "";
        // The dot belongs to the folder v1.2 and not to the file name, so inner2 must still be
        // completed with .docx.
        QTest::newRow("folder with a dot") << p(fld({dv + "doc v1.2/inner2 ids 1"})) << "deux"
                                           << "";
        // Here the failure is written into the document itself, while the rows with a third value
        // find theirs in the messages.
        QTest::newRow("template not found") << p(fld({dv + "doc absent ids 1"})) << "Fichier absent.docx non trouvé"
                                            << "";
        // The inner MERGEFIELD gives 1, the id of the main record, so the outer field becomes "doc
        // champs ids 1 5 7". The final /1 is the field id, which ids does not have: it is found in
        // the enclosing wfirst context.
        QTest::newRow("inner field first, then outer")
            << p(fld({dv + "doc champs ids ", fld({" MERGEFIELD id "}), " 5 7"})) << "intérieur/1/5/7/1"
            << "";
        // The 0 reaches b as a value and does not end the list or turn into null. The last number
        // is again the main record's id 1, not the 9 passed for a.
        QTest::newRow("0 counts as an id") << p(fld({dv + "doc champs ids 9 0 3"})) << "intérieur/9/0/3/1"
                                           << "";
        QTest::newRow("double quote of a text") << p(fld({dv + "champ note"})) << "a''b"
                                                << "";
        // The same 10.5 prints with a point and two decimals when english is given, and with a
        // comma and no padding in the next row.
        QTest::newRow("float in English") << p(fld({dv + "champ montant english"})) << "10.50"
                                          << "";
        QTest::newRow("float") << p(fld({dv + "champ montant"})) << "10,5"
                               << "";
        QTest::newRow("capitals unknown") << p(fld({dv + "IMAGE x.jpg"})) << "Fonction inconnue IMAGE (x.jpg)"
                                          << "";
        QTest::newRow("unknown without argument") << p(fld({dv + "rien"})) << "Fonction inconnue rien ()"
                                                  << "";
        QTest::newRow("get unknown") << p(run("[") + fld({dv + "get jamais"}) + run("]")) << "[]"
                                     << "Erreur: DOCVARIABLE get: unknown variable jamais";
        QTest::newRow("image not found") << p(fld({dv + "image nope.jpg"})) << ""
                                         << "Erreur: DOCVARIABLE image: image introuvable : nope.jpg";
        // The pattern ^noc matches Nocturne, so case is ignored; x$ fails because the word ends in
        // e.
        QTest::newRow("match") << p(fld({dv + "match Nocturne ^noc"}) + run(" ") + fld({dv + "match Nocturne x$"}))
                               << "True False"
                               << "";
        QTest::newRow("unknown context") << p(fld({dv + "count x nulle 1"})) << ""
                                         << "Erreur: Contexte inconnu: nulle";
        // The condition :actifs leaves Nuit and Jour, and virgules_et puts "et" between these two.
        QTest::newRow("select joins") << p(fld({dv + "select titre w 1 :actifs virgules_et"})) << "Nuit et Jour"
                                      << "";
        QTest::newRow("log of the contexts") << p(fld({dv + "doc logs ids 1"})) << ""
                                             << "    ids";
        // an evaluator failure inside a nested template is contained by its doc field
        QTest::newRow("failure in a nested template")
            << p(run("a") + fld({dv + "doc evalfails ids 1"}) + run("b")) << "ab"
            << "Erreur: EXCEPTION: Eval error: 1+ : unexpected end of expression";
    }
    void evaluatorEdges()
    {
        QFETCH(QString, body);
        QFETCH(QString, text);
        QFETCH(QString, logLine);
        RecordingPrompter prompter;
        QTemporaryDir t;
        // The main template lies two folders deep, so inner.docx at the top and champs.docx in a
        // are found only by searching upwards from it.
        const QString mainFile = t.filePath("a/b/main.docx");
        writeTemplate(mainFile, body);
        writeTemplate(t.filePath("inner.docx"), p(fld({" MERGEFIELD titre "}))); // two folders above
        writeTemplate(t.filePath("a/b/v1.2/inner2.docx"), p(run("deux")));
        writeTemplate(t.filePath("a/champs.docx"),
                      p(fld({" DOCVARIABLE champ titre "}) + run("/") + fld({" DOCVARIABLE champ a "}) + run("/")
                        + fld({" DOCVARIABLE champ b "}) + run("/") + fld({" DOCVARIABLE champ c "}) + run("/")
                        + fld({" DOCVARIABLE champ id "})));
        writeTemplate(t.filePath("a/b/logs.docx"), p(fld({" DOCVARIABLE log adsl dirstack "})));
        writeTemplate(t.filePath("a/b/evalfails.docx"), p(fld({" DOCVARIABLE eval 1+ "})));
        // Generate must leave the process's current folder as it found it, even for the rows that
        // fail.
        const QString before = QDir::currentPath();
        const QString out = t.filePath("out.docx");
        // one record of w: the work with id 1
        g->Generate(mainFile, out, "wfirst", "DOCX", 1, false);
        QCOMPARE(QDir::currentPath(), before);
        const QString got = docs::WordDocument::load(out).plainText();
        QVERIFY2(got == text, qPrintable(got + "\n" + g->messages().join("\n")));
        // The message list is compared entry by entry, so logLine has to be a whole message,
        // leading spaces included, and not a part of one.
        if (!logLine.isEmpty())
            QVERIFY2(g->messages().contains(logLine), qPrintable(g->messages().join("\n")));
    }

    // RTF texts and blobs keep their bold, italics, underline and
    // paragraphs; asked to match the destination's formatting they give
    // their text in the field's format.
    void rtfFieldsKeepTheirFormatting()
    {
        QTemporaryDir t;
        const QString dv = "DOCVARIABLE champ ";
        writeTemplate(t.filePath("m.docx"), p(run("[") + fld({dv + "texte"}) + run("]")) + p(fld({dv + "blob"}))
                                                + p("<w:r><w:rPr><w:i/></w:rPr><w:t>&lt;</w:t></w:r>"
                                                    + fld({dv + "texte altformat"}) + run(">")));
        // The rtf table has one row, so the result is one copy of the three template paragraphs.
        g->Generate(t.filePath("m.docx"), t.filePath("o.docx"), "rtf", "DOCX", 1, false);
        QCOMPARE(g->nbErrors, 0);
        const docs::WordDocument d = docs::WordDocument::load(t.filePath("o.docx"));
        // The RTF's paragraph break splits the first template paragraph: "[" stays with the first
        // half and "]" with the second. The blob's escapes decode to été in italics. With
        // altformat the text arrives as a single run without flags, because the field's own runs
        // have no properties; the italics of the "<" before it do not spread. The %1 must come out
        // unchanged, which it would not if the text served as a pattern for QString::arg.
        QCOMPARE(describeRuns(d),
                 QString("[|a |<b>gras ¶ deux |<u>10%1|] ¶ <i>\u00E9t\u00E9 ¶ <i><|a gras\ndeux 10%1|>"));
    }

    // A failure outside the traps ends the merge: logged, and the main
    // merge reports it.
    void failureEndsTheMerge()
    {
        QTemporaryDir t;
        writeTemplate(t.filePath("m.docx"), p(run("a") + fld({" DOCVARIABLE eval 2*(3 "}) + run("b")));
        g->Generate(t.filePath("m.docx"), t.filePath("o.docx"), "wfirst", "DOCX", 1, false);
        const QStringList m = g->messages();
        // The text 2*(3 has four characters, so position 5 is just past its end. The message also
        // gives the variable and its arguments, without the trailing space of the instruction.
        QVERIFY2(
            m.contains("CalcDocVar EXCEPTION !!! : Eval error: 2*(3 : ')' expected at 5\r\nstep=0 var=eval Args=2*(3"),
            qPrintable(m.join("\n")));
        QVERIFY(m.contains("Erreur: Exception/MailMerge: Eval error: 2*(3 : ')' expected at 5"));
        // Two messages describe the failure, but it counts as one error.
        QCOMPARE(g->nbErrors, 1);
        QVERIFY(QFile::exists(t.filePath("o.docx"))); // the partly filled document is saved
    }

    // One copy of the template per row of w, in the order of the rows, each starting on a line of
    // its own.
    void threeRecordsThreeCopies()
    {
        QTemporaryDir t;
        writeTemplate(t.filePath("m.docx"), p(run("Titre ") + fld({" MERGEFIELD titre "})));
        g->Generate(t.filePath("m.docx"), t.filePath("o.docx"), "w", "DOCX", 1, false);
        QCOMPARE(docs::WordDocument::load(t.filePath("o.docx")).plainText(),
                 QStringLiteral("Titre Nuit\nTitre Jour\nTitre Aube"));
    }

private:
    // Lives as long as the test object, whereas the two pointers below are renewed for each test.
    QTemporaryDir program;
    std::unique_ptr<ConnectedDatabase> f;
    std::unique_ptr<TGenDocs> g;
};

VESK_TEST_MAIN(TestGenDocsRules)
#include "tst_gendocs_rules.moc"
