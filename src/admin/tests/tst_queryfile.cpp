/*
 * Checks how a query with its parameters and columns is stored as an XML file and read back. One
 * model writes and loads the files, and its exact bytes, its round trip, its leniency with odd
 * input and its state after a failed load are each pinned down. A second reader, LoadQueryFile,
 * takes the same format but shortens and converts what it finds, so its expectations differ on
 * purpose from the model's. Helpers write raw bytes, read them back and build one sample model
 * full of awkward text. Each test works in its own temporary directory, removed when the test
 * ends.
 */
#include "admin/zelQueryEditorRules.h"
#include "platform/core/Failure.h"
#include "testsupport/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vesk;

namespace {

// Stores the bytes untouched and returns the full path, so a call can stand directly as the
// argument of a load. The file is closed when f goes out of scope, before the caller opens it.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Opened without the Text flag, so CR LF pairs are not translated and the comparisons see the
// bytes on disk.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A model whose values are hard to store. Each call builds a fresh copy, so failures() can compare
// a changed model with a new sample.
TzelRequete sample()
{
    TzelRequete q;
    // The ampersand, quotes and angle brackets have to be escaped inside an XML attribute.
    q.FName = QStringLiteral("Œuvres & \"droits\" <2024>");
    // An XML parser turns a raw line break or tab in an attribute into a space, so these survive
    // just if they are written as character references.
    q.FDescription = QStringLiteral("Première ligne\nseconde ligne\tavec tabulation");
    q.FCategory = QStringLiteral("Catalogue");
    q.FName_EN = QStringLiteral("Works");
    q.FDescription_EN = QStringLiteral("It's the works' list");
    q.FCategory_EN = QStringLiteral("Catalogue");
    // The "]]>" in the LIKE pattern would end a CDATA section early if it were written as it
    // stands.
    q.FQuery = QStringLiteral("select idoeu, titre\nfrom oeu\nwhere titre like '%]]>%' and idoeu > :minimum\n"
                              "  and created >= :since -- 日本語");
    // Three parameters carry a default, of type int, dbl and str; the dat and lu_idad ones have
    // none. 0.125 is exact in binary, so it can be compared without a tolerance.
    q.FParams = {{QStringLiteral("minimum"), QStringLiteral("int"), QStringLiteral("Minimum"), 12},
                 {QStringLiteral("since"), QStringLiteral("dat"), QStringLiteral("Depuis le"), QVariant()},
                 {QStringLiteral("rate"), QStringLiteral("dbl"), QStringLiteral("Taux"), 0.125},
                 {QStringLiteral("name"), QStringLiteral("str"), QStringLiteral("Nom"), QStringLiteral("a&b \"c\"")},
                 {QStringLiteral("holder"), QStringLiteral("lu_idad"), QStringLiteral("Ayant droit"), QVariant()}};
    // The two columns set disjoint flags, iskey and count here and the other four on title, so a
    // flag stored under the wrong attribute shows up.
    TSQLColumn key;
    key.name = QStringLiteral("idoeu");
    key.typ = QStringLiteral("int");
    key.libelle = QStringLiteral("N°");
    key.iskey = true;
    key.count = true;
    TSQLColumn title;
    title.name = QStringLiteral("titre");
    title.typ = QStringLiteral("str");
    title.libelle = QStringLiteral("Titre");
    title.format = QStringLiteral("0.00");
    title.allowModification = true;
    title.group = true;
    title.isInvisible = true;
    title.total = true;
    q.FColumns = {key, title};
    return q;
}

} // namespace

class TestQueryFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The file as the editor writes it, line for line.
    void layout()
    {
        TzelRequete q;
        q.FName = QStringLiteral("A");
        q.FQuery = QStringLiteral("select 1\nfrom x");
        q.FParams = {{QStringLiteral("n"), QStringLiteral("int"), QStringLiteral("N"), QVariant()}};
        TSQLColumn c;
        c.name = QStringLiteral("n");
        c.typ = QStringLiteral("int");
        c.libelle = QStringLiteral("N");
        c.total = true;
        q.FColumns = {c};
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.sql"));
        q.SaveToFile(path);
        // The fixed layout: a UTF-8 byte order mark, CR LF line ends even for the bare \n in the
        // SQL, and the SQL on lines of its own inside CDATA. param and field are siblings of
        // query, not children. A null default leaves its attribute out, whereas empty texts and
        // false flags are written as "" and "0".
        const QByteArray expected = "\xEF\xBB\xBF"
                                    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
                                    "<queries version=\"1\">\r\n"
                                    "\t<query name=\"A\"\r\n"
                                    "\t\tdesc=\"\"\r\n"
                                    "\t\tname_en=\"\"\r\n"
                                    "\t\tdesc_en=\"\"\r\n"
                                    "\t\tcategory=\"\"\r\n"
                                    "\t\tcategory_en=\"\"\r\n"
                                    "\t>\r\n"
                                    "<![CDATA[\r\n"
                                    "select 1\r\n"
                                    "from x\r\n"
                                    "]]>\r\n"
                                    "\t</query>\r\n"
                                    "\t<param name=\"n\" type=\"int\" label=\"N\" />\r\n"
                                    "\t<field name=\"n\" type=\"int\" format=\"\" label=\"N\" total=\"1\" count=\"0\" "
                                    "groupe=\"0\" iskey=\"0\" allowModification=\"0\" isInvisible=\"0\" />\r\n"
                                    "</queries>\r\n";
        QCOMPARE(readAll(path), expected);
    }

    // write → read → write gives the same bytes, and the read model is the
    // written one: entities, line breaks in attributes, "]]>" in the SQL,
    // defaults of every type that keeps one, non-Latin text.
    void roundTrip()
    {
        QTemporaryDir dir;
        const TzelRequete q = sample();
        const QString first = dir.filePath(QStringLiteral("first.sql"));
        q.SaveToFile(first);
        TzelRequete read;
        read.LoadFromFile(first);
        // Loading records the path; the save without a name further down relies on it.
        QCOMPARE(read.FFileName, first);
        QCOMPARE(read.FName, q.FName);
        QCOMPARE(read.FDescription, q.FDescription);
        QCOMPARE(read.FDescription_EN, q.FDescription_EN);
        QCOMPARE(read.FQuery, q.FQuery);
        QCOMPARE(read.FParams.size(), 5);
        QCOMPARE(read.FParams[0].defaultValue, QVariant(12));
        QVERIFY(read.FParams[1].defaultValue.isNull());
        QCOMPARE(read.FParams[2].defaultValue.toDouble(), 0.125);
        QCOMPARE(read.FParams[3].defaultValue, QVariant(QStringLiteral("a&b \"c\"")));
        QCOMPARE(read.FParams[4].typ, QStringLiteral("lu_idad"));
        QCOMPARE(read.FColumns.size(), 2);
        QCOMPARE(read.FColumns[0].libelle, QStringLiteral("N°"));
        QVERIFY(read.FColumns[0].iskey && read.FColumns[0].count && !read.FColumns[0].total);
        QVERIFY(read.FColumns[1].allowModification && read.FColumns[1].group && read.FColumns[1].isInvisible
                && read.FColumns[1].total && !read.FColumns[1].iskey);
        const QString second = dir.filePath(QStringLiteral("second.sql"));
        read.SaveToFile(second);
        // The byte comparison also covers members not compared one by one above, such as the
        // categories: a value lost in reading would be missing from the second file. It must come
        // before the next save, which overwrites the first file.
        QCOMPARE(readAll(second), readAll(first));
        // saving without a name writes where the model was read from
        read.FName = QStringLiteral("Renamed");
        // Saving to second.sql did not move FFileName, so this goes to first.sql, and loading that
        // file again finds the new name.
        read.SaveToFile();
        TzelRequete again;
        again.LoadFromFile(first);
        QCOMPARE(again.FName, QStringLiteral("Renamed"));
    }

    // The reader's rules, element by element.
    void readerRules()
    {
        QTemporaryDir dir;
        // The root element may have any name. Just the direct children of the root count, which is
        // why the param inside wrapper is left out.
        const QString path = write(dir, QStringLiteral("rules.sql"),
                                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                   "<anything>\n"
                                   "  <param name=\"YEAR\" type=\"INT\" default=\"2020\"/>\n"
                                   "  <param name=\"word\" type=\"int\" default=\"abc\"/>\n"
                                   "  <param name=\"d\" type=\"dat\" label=\"Date\" default=\"2020-01-01\"/>\n"
                                   "  <param name=\"b\" type=\"boo\" default=\"1\"/>\n"
                                   "  <param name=\"l\" type=\"lu_idad\" default=\"5\"/>\n"
                                   "  <param name=\"r\" type=\"dbl\" default=\"1,5\" label=\"\"/>\n"
                                   "  <field type=\"int\" total=\"1\" label=\"ignored\"/>\n"
                                   "  <field name=\"Total\" type=\"DBL\" format=\"#,##0.00 €\" total=\"2\" "
                                   "count=\"-1\" groupe=\"yes\" iskey=\"1\"/>\n"
                                   "  <wrapper><param name=\"nested\"/></wrapper>\n"
                                   "  <query name=\"First\" desc=\"D1\"><![CDATA[select 1]]></query>\n"
                                   "  <query name=\"Second\" category=\"C2\">select 2</query>\n"
                                   "</anything>\n");
        TzelRequete q;
        // Set beforehand to show that loading clears a text the file does not carry.
        q.FName_EN = QStringLiteral("stale");
        q.LoadFromFile(path);
        QCOMPARE(q.FParams.size(), 6); // the nested param is not read
        // Names and types are lower-cased, and a missing label falls back to the lower-cased name.
        QCOMPARE(q.FParams[0].name, QStringLiteral("year"));
        QCOMPARE(q.FParams[0].typ, QStringLiteral("int"));
        QCOMPARE(q.FParams[0].libelle, QStringLiteral("year"));
        QCOMPARE(q.FParams[0].defaultValue, QVariant(2020));
        // An int default that is no number becomes 0 and not null.
        QCOMPARE(q.FParams[1].defaultValue, QVariant(0));
        // A default is dropped for the types dat, boo and lu_idad, even though the file gives one.
        QVERIFY(q.FParams[2].defaultValue.isNull());
        QCOMPARE(q.FParams[2].libelle, QStringLiteral("Date"));
        QVERIFY(q.FParams[3].defaultValue.isNull());
        QVERIFY(q.FParams[4].defaultValue.isNull());
        // A decimal comma is accepted: "1,5" reads as 1.5.
        QCOMPARE(q.FParams[5].defaultValue.toDouble(), 1.5);
        QCOMPARE(q.FParams[5].libelle, QString()); // an empty label stays empty
        // a field without a name is an empty declaration
        QCOMPARE(q.FColumns.size(), 2);
        // Without a name the other attributes are ignored too, label and total="1" included, but
        // the element still takes a place in the list.
        QVERIFY(q.FColumns[0].name.isEmpty() && q.FColumns[0].libelle.isEmpty() && !q.FColumns[0].total);
        QCOMPARE(q.FColumns[1].name, QStringLiteral("total"));
        QCOMPARE(q.FColumns[1].typ, QStringLiteral("dbl"));
        QCOMPARE(q.FColumns[1].libelle, QStringLiteral("total"));
        QCOMPARE(q.FColumns[1].format, QStringLiteral("#,##0.00 €"));
        // A flag is set by a number above zero: total="2" is true, while count="-1" and
        // groupe="yes" are false.
        QVERIFY(q.FColumns[1].total);
        QVERIFY(!q.FColumns[1].count);
        QVERIFY(!q.FColumns[1].group);
        QVERIFY(q.FColumns[1].iskey);
        // the last query element stands, and each text from the last one carrying it
        QCOMPARE(q.FQuery, QStringLiteral("select 2"));
        QCOMPARE(q.FName, QStringLiteral("Second"));
        // The second query has no desc attribute, so D1 from the first one remains, although name
        // and SQL come from the second.
        QCOMPARE(q.FDescription, QStringLiteral("D1"));
        QCOMPARE(q.FCategory, QStringLiteral("C2"));
        QCOMPARE(q.FName_EN, QString()); // the model holds the file alone
    }

    // A failed load throws Failure and leaves the model half changed: the parameter and column
    // lists are emptied, while the texts and the file name keep their old values. A caller that
    // catches the exception must not take the model for untouched.
    void failures()
    {
        QTemporaryDir dir;
        TzelRequete q = sample();
        q.FFileName = QStringLiteral("kept.sql");
        // The query element is never closed, so the text is not well-formed XML.
        const QString broken = write(dir, QStringLiteral("broken.sql"), "<queries><query>select</queries>");
        QVERIFY_THROWS_EXCEPTION(Failure, q.LoadFromFile(broken));
        QVERIFY(q.FParams.isEmpty());
        QVERIFY(q.FColumns.isEmpty());
        QCOMPARE(q.FFileName, QStringLiteral("kept.sql"));
        QCOMPARE(q.FName, sample().FName);
        // An empty file is an error as well, not an empty query.
        QVERIFY_THROWS_EXCEPTION(Failure, q.LoadFromFile(write(dir, QStringLiteral("empty.sql"), "")));
        QVERIFY_THROWS_EXCEPTION(Failure, q.LoadFromFile(dir.filePath(QStringLiteral("missing.sql"))));
        // Saving does not create missing folders.
        QVERIFY_THROWS_EXCEPTION(Failure, q.SaveToFile(dir.filePath(QStringLiteral("no/such/folder/a.sql"))));
    }

    // findByName compares with the second member, the type code, and not with the name member. It
    // lower-cases its argument but not the stored code, so LU_IDAD finds lu_idad, while an entry
    // stored as LU_X is found by neither spelling. Nothing found gives a null result, to be tested
    // before use.
    void lookups()
    {
        TLookupList list;
        list.append({QStringLiteral("Ayants droit"), QStringLiteral("lu_idad"), QStringLiteral("select 1")});
        list.append({QStringLiteral("Upper"), QStringLiteral("LU_X"), QStringLiteral("select 2")});
        QVERIFY(list.findByName(QStringLiteral("LU_IDAD")));
        QCOMPARE(list.findByName(QStringLiteral("lu_idad"))->name, QStringLiteral("Ayants droit"));
        QVERIFY(!list.findByName(QStringLiteral("lu_x")));
        QVERIFY(!list.findByName(QStringLiteral("LU_X")));
    }

    // The SQL window's reading of the same files: its cuts and ANSI texts.
    void windowReader()
    {
        QTemporaryDir dir;
        // é is a single UTF-16 unit, so this is 90 characters long, ten more than the reader
        // keeps.
        const QString longLabel = QString(90, u'é');
        const QString path =
            write(dir, QStringLiteral("w.sql"),
                  (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                  "<queries>\n"
                                  "  <param name=\"Client_ID_with_a_long_name\" type=\"INTEGER\" label=\"")
                   + longLabel
                   + QStringLiteral("\" default=\"7\"/>\n"
                                    "  <param name=\"n\" type=\"INT\" default=\"12\"/>\n"
                                    "  <param name=\"t\" type=\"str\" label=\"Ligne 日本\"/>\n"
                                    "  <field name=\"Amount\" type=\"dates\" format=\"DD/MM/YYYY\" total=\"yes\" "
                                    "count=\"2\" groupe=\"1\" iskey=\"1\"/>\n"
                                    "  <field name=\"x\" type=\"double\"/>\n"
                                    "  <query name=\"Titre\" desc=\"Desc\" category=\"Cat\"><![CDATA[\n"
                                    "select :n\n"
                                    "]]></query>\n"
                                    "</queries>\n"))
                      .toUtf8());
        const WindowQueryFile f = LoadQueryFile(path);
        QCOMPARE(f.title, QStringLiteral("Titre"));
        QCOMPARE(f.description, QStringLiteral("Desc"));
        QCOMPARE(f.category, QStringLiteral("Cat"));
        // The line breaks that the CDATA layout puts around the SQL are removed.
        QCOMPARE(f.sql, QStringLiteral("select :n"));
        QCOMPARE(f.params.size(), 3);
        QCOMPARE(f.params[0].name, QStringLiteral("client_id_with_a_lo"
                                                  "n")); // cut to 20
        // A parameter type is lower-cased but not shortened, so integer does not match int and its
        // default of 7 is dropped below.
        QCOMPARE(f.params[0].typ, QStringLiteral("integer"));
        QCOMPARE(f.params[0].libelle, QString(80, u'é'));
        QVERIFY(f.params[0].defaultValue.isNull()); // not a known type
        QCOMPARE(f.params[1].typ, QStringLiteral("int"));
        QCOMPARE(f.params[1].defaultValue, QVariant(12));
        // Each character the ANSI code page lacks turns into one question mark, while é passes
        // unchanged.
        QCOMPARE(f.params[2].libelle, QStringLiteral("Ligne ??"));
        QCOMPARE(f.columns.size(), 2);
        // Field types, unlike parameter types, are cut to three letters: dates gives dat and
        // double gives dou.
        QCOMPARE(f.columns[0].typ, QStringLiteral("dat"));
        // The format is lower-cased as well.
        QCOMPARE(f.columns[0].format, QStringLiteral("dd/mm/yyyy"));
        // Flags follow the model's rule for numbers: "yes" is false and "2" is true.
        QVERIFY(!f.columns[0].total);
        QVERIFY(f.columns[0].count);
        QVERIFY(f.columns[0].group);
        QVERIFY(!f.columns[0].iskey); // the window keeps no key
        QCOMPARE(f.columns[1].typ, QStringLiteral("dou"));
        // Text that is not XML throws here too, so callers of either reader handle the same
        // exception.
        QVERIFY_THROWS_EXCEPTION(Failure, LoadQueryFile(write(dir, QStringLiteral("bad.sql"), "not xml")));
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc file included next must stay:
// it supplies the meta-object through which the slots are found and run.
VESK_TEST_MAIN(TestQueryFile)
#include "tst_queryfile.moc"
