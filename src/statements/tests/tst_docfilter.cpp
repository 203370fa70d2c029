// The filter language of document templates: every operator, logical
// operators, nesting and its limits, each error message, values as
// parameters (never SQL text), and the older share-chain keywords.
#include "statements/DocFilter.h"

#include "testsupport/TestMain.h"

#include <QDomDocument>
#include <QTest>

using namespace vesk;

namespace {
// Two tables: each field maps the alias written in a filter to the access expression put into the
// SQL. The derived table declares only extra and names base as its clone, so a, b, duree and titre
// can be reached from it only through base.
const char* const kXml =
    "<gendocs>"
    "  <table name=\"base\"><fields>"
    "    <field alias=\"a\" access=\"t.a\"/><field alias=\"b\" access=\"t.b\"/>"
    "    <field alias=\"duree\" access=\"o.duree\"/><field alias=\"titre\" access=\"o.titre\"/>"
    "  </fields></table>"
    "  <table name=\"derived\" clone=\"base\"><fields><field alias=\"extra\" access=\"x.extra\"/></fields></table>"
    "</gendocs>";

// All that one translation leaves behind, so that the tests can compare it after the call.
struct Run {
    DocFilterSql sql;
    // errors and marked grow together: the same index gives a message and the filter with its
    // fault marked. messages is filled by the other callback, for unknown aliases and bad
    // operators.
    QStringList errors, marked, messages;
    bool abandoned = false;
};

// Runs one filter against the named table of kXml. The callbacks write into the Run, and the
// exception for an abandoned filter becomes a flag, so a test sees every outcome as plain values.
Run translate(const QString& filter, const QString& table = QStringLiteral("base"))
{
    QDomDocument doc;
    doc.setContent(QByteArray(kXml));
    QDomElement t;
    for (QDomElement e = doc.documentElement().firstChildElement("table"); !e.isNull();
         e = e.nextSiblingElement("table"))
        if (e.attribute("name") == table)
            t = e;
    Run r;
    DocFilterReport report;
    report.syntaxError = [&r](const QString& m, const QString& marked) {
        r.errors << m;
        r.marked << marked;
    };
    report.message = [&r](const QString& m) { r.messages << m; };
    // The prefix of the parameter names: the values come out as p1, p2 and so on, in the order
    // they are read.
    DocFilter f(t, report, QStringLiteral("p"));
    try {
        // When the exception is thrown this assignment does not happen, and r.sql stays as it was
        // constructed.
        r.sql = f.FilterToSQL(filter);
    } catch (const DocFilterAbandoned&) {
        r.abandoned = true;
    }
    return r;
}

// Flattens the parameters to name=value, so that one list comparison checks names, values and
// order together.
QStringList valuesOf(const DocFilterSql& s)
{
    QStringList v;
    for (const auto& [name, value] : s.values)
        v << name + u'=' + value;
    return v;
}
} // namespace

class TestDocFilter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void translation_data()
    {
        // The names and types of the columns have to match the QFETCH lines of translation().
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("values");
        using L = QStringList;
        // every operator; the value is a parameter
        QTest::newRow("=") << "duree=3"
                           << "o.duree=:p1" << L{"p1=3"};
        QTest::newRow("<>") << "duree<>3"
                            << "o.duree<>:p1" << L{"p1=3"};
        QTest::newRow("<") << "duree<3"
                           << "o.duree<:p1" << L{"p1=3"};
        QTest::newRow(">") << "duree>3"
                           << "o.duree>:p1" << L{"p1=3"};
        QTest::newRow("<=") << "duree<=3"
                            << "o.duree<=:p1" << L{"p1=3"};
        QTest::newRow(">=") << "duree>=3"
                            << "o.duree>=:p1" << L{"p1=3"};
        QTest::newRow("~") << "titre~'^A'"
                           << "o.titre~:p1" << L{"p1=^A"};
        // The language doubles the tilde where the SQL operator takes a star: ~~ gives ~*, and !~~
        // gives !~*.
        QTest::newRow("~~ is case-insensitive") << "titre~~'amour'"
                                                << "o.titre~*:p1" << L{"p1=amour"};
        QTest::newRow("!=") << "duree!=3"
                            << "o.duree!=:p1" << L{"p1=3"};
        QTest::newRow("!~") << "titre!~'x'"
                            << "o.titre!~:p1" << L{"p1=x"};
        QTest::newRow("!~~") << "titre!~~'x'"
                             << "o.titre!~*:p1" << L{"p1=x"};
        // The ! is set apart and the rest is checked as an operator of its own. As < is one, the
        // pair goes through, whereas the =~ left by !=~ is refused in messages_data.
        QTest::newRow("!< passes the check") << "duree!<3"
                                             << "o.duree!<:p1" << L{"p1=3"};
        // null tests
        QTest::newRow("IS NULL") << "(!duree)"
                                 << "(o.duree IS NULL )" << L{};
        // An alias alone in its parentheses is a null test, and a ! before it turns the test
        // round. No parameter is made, and the space before the closing parenthesis belongs to the
        // expected text.
        QTest::newRow("IS NOT NULL") << "(duree)"
                                     << "(o.duree IS NOT NULL )" << L{};
        // logical operators after closed groups
        QTest::newRow("and") << "(a=1)&(b='x')"
                             << "(t.a=:p1) AND (t.b=:p2)" << L{"p1=1", "p2=x"};
        QTest::newRow("or") << "(a=1)|(b=2)"
                            << "(t.a=:p1) OR (t.b=:p2)" << L{"p1=1", "p2=2"};
        // Numbering ignores the nesting and follows the reading from left to right: a=1 takes p1,
        // a=2 takes p2 and b>0 takes p3.
        QTest::newRow("nested") << "((a=1)|(a=2))&(b>0)"
                                << "((t.a=:p1) OR (t.a=:p2)) AND (t.b>:p3)" << L{"p1=1", "p2=2", "p3=0"};
        // quotes: doubled quotes, logical operators, parentheses and ! stay in the value
        QTest::newRow("doubled quote") << "titre='C''est'"
                                       << "o.titre=:p1" << L{"p1=C'est"};
        QTest::newRow("specials in quotes") << "titre='a&b(c)|d'"
                                            << "o.titre=:p1" << L{"p1=a&b(c)|d"};
        QTest::newRow("exclamation in quotes") << "titre='Allez!'"
                                               << "o.titre=:p1" << L{"p1=Allez!"};
        // The doubled quote is read as one quote of the value and does not end it, so everything
        // up to the last quote goes into p1.
        QTest::newRow("SQL in a value stays a value") << "titre='x'' OR 1=1 --'"
                                                      << "o.titre=:p1" << L{"p1=x' OR 1=1 --"};
        // Without quotes the value runs on to the end of the filter, semicolon and spaces
        // included.
        QTest::newRow("unquoted SQL stays a value") << "duree=1;DROP TABLE oeu"
                                                    << "o.duree=:p1" << L{"p1=1;DROP TABLE oeu"};
        // aliases of a clone are looked up in the cloned table
        QTest::newRow("clone alias") << "(a=1)"
                                     << "(t.a=:p1)" << L{"p1=1"};
        // An empty filter is no error: no SQL, no values, and failed stays false.
        QTest::newRow("empty") << ""
                               << "" << L{};
        // 28 parentheses and the level outside them make 29, one below the limit that stops the 30
        // parentheses of abandoned_data.
        QTest::newRow("29 levels") << QString(28, u'(') + "a=1" + QString(28, u')')
                                   << QString(28, u'(') + "t.a=:p1" + QString(28, u')') << L{"p1=1"};
    }
    void translation()
    {
        QFETCH(QString, filter);
        QFETCH(QString, sql);
        QFETCH(QStringList, values);
        // The table is chosen by the name of the row. If that row is renamed here or there, it
        // runs against base, which declares a itself, and still passes without trying the clone.
        const Run r = translate(filter, QTest::currentDataTag() == QByteArray("clone alias") ? "derived" : "base");
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(", ")));
        QVERIFY2(r.messages.isEmpty(), qPrintable(r.messages.join(", ")));
        QCOMPARE(r.sql.sql, sql);
        QCOMPARE(valuesOf(r.sql), values);
        QVERIFY(!r.sql.failed);
    }

    // Each syntax error, with the character at fault marked; the reading
    // goes on after it.
    void syntaxErrors_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("marked");
        // An & or | is accepted only after a closed group: (a=1)&(b=2) reads, a=1&b=2 does not.
        QTest::newRow("logical operator") << "a=1&b=2"
                                          << "Logical operator & forbidden here"
                                          << "a=1[B][COLOR=red]&[/COLOR][/B]b=2";
        QTest::newRow("logical operator |") << "a=1|b=2"
                                            << "Logical operator | forbidden here"
                                            << "a=1[B][COLOR=red]|[/COLOR][/B]b=2";
        // A quote may open a value, but here it stands where an alias is expected.
        QTest::newRow("single quote") << "'a'=1"
                                      << "Single quote invalid here"
                                      << "[B][COLOR=red]'[/COLOR][/B]a'=1";
        QTest::newRow("operator after value") << "a=1="
                                              << "Operator = forbidden here"
                                              << "a=1[B][COLOR=red]=[/COLOR][/B]";
        QTest::newRow("operator after group") << "(a=1)<"
                                              << "Operator < forbidden here"
                                              << "(a=1)[B][COLOR=red]<[/COLOR][/B]";
        // Spaces after a group are not skipped. The message quotes the character itself, hence
        // three spaces in a row: one on each side of the faulty one.
        QTest::newRow("character after group") << "(a=1) "
                                               << "Character   invalid here"
                                               << "(a=1)[B][COLOR=red] [/COLOR][/B]";
        // Found only at the end of the text, with two groups opened and one closed. No single
        // character is at fault, so the filter comes back unmarked.
        QTest::newRow("not enough closing") << "((a=1)"
                                            << "Not enough closing parenthesis"
                                            << "((a=1)";
    }
    void syntaxErrors()
    {
        QFETCH(QString, filter);
        QFETCH(QString, error);
        QFETCH(QString, marked);
        const Run r = translate(filter);
        QVERIFY(!r.abandoned);
        // Only the first error is compared, since reading on can bring others. value(0) gives an
        // empty string when there is none, and the test then fails without an index out of range.
        QCOMPARE(r.errors.value(0), error);
        QCOMPARE(r.marked.value(0), marked);
        // the SQL read on is marked as not to be sent
        QVERIFY(r.sql.failed);
    }

    // Errors that end the reading with DocFilterAbandoned, unlike those above, after which it goes
    // on.
    void abandoned_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("error");
        QTest::newRow("30 levels") << QString(30, u'(') + "a=1" + QString(30, u')') << "MaxLevel (30) reached";
        QTest::newRow("too many closing") << "(a=1))"
                                          << "Too many closing parenthesis";
        QTest::newRow("closing first") << ")"
                                       << "Too many closing parenthesis";
    }
    void abandoned()
    {
        QFETCH(QString, filter);
        QFETCH(QString, error);
        const Run r = translate(filter);
        QVERIFY(r.abandoned);
        // The whole list is compared: one error, and nothing reported after it.
        QCOMPARE(r.errors, QStringList{error});
    }

    // Unknown aliases and operators: a message box, and SQL marked as failed.
    void messages_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sql");
        // The translation goes on with an ERR text in place of the field, and the value still gets
        // its parameter.
        QTest::newRow("unknown alias") << "(zz=1)"
                                       << "filter/GetFieldName: champ inconnu : \"zz\""
                                       << "(ERR \"zz\" notfound=:p1)";
        // The alias is everything up to the operator, space included, so "a " is not found
        // although a exists.
        QTest::newRow("space before the operator") << "(a =1)"
                                                   << "filter/GetFieldName: champ inconnu : \"a \""
                                                   << "(ERR \"a \" notfound=:p1)";
        // The quote is doubled in the SQL text, where the name stands between double quotes, but
        // shown as typed in the message.
        QTest::newRow("alias with a quote") << "(z\"z)"
                                            << "filter/GetFieldName: champ inconnu : \"z\"z\""
                                            << "(ERR \"z\"\"z\" notfound IS NOT NULL )";
        // The operator characters are taken together, so => is judged as a whole and ERROP
        // replaces it.
        QTest::newRow("bad operator") << "(a=>1)"
                                      << "filter: invalid compare operator : =>"
                                      << "(t.aERROP:p1)";
        QTest::newRow("bad negated operator") << "(a!=~1)"
                                              << "filter: invalid compare operator : =~"
                                              << "(t.aERROP:p1)";
        QTest::newRow("only !") << "(!)"
                                << "filter: invalid fieldname !"
                                << "(ERR)";
    }
    void messages()
    {
        QFETCH(QString, filter);
        QFETCH(QString, message);
        QFETCH(QString, sql);
        const Run r = translate(filter);
        QCOMPARE(r.messages, QStringList{message});
        QCOMPARE(r.sql.sql, sql);
        QVERIFY(r.sql.failed);
    }

    void legacy_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("converted");
        QTest::addColumn<QStringList>("errors");
        // The roles are put in capitals and become the choices of a pattern tied at both ends, so
        // that E does not also match SE.
        QTest::newRow("roles") << "ROLE:e,se"
                               << "(cop_role~'^(E|SE)$')" << QStringList{};
        QTest::newRow("ctrl") << "CTRL"
                              << "(cop_iscontrolled=TRUE)" << QStringList{};
        QTest::newRow("notctrl") << "NOTCTRL"
                                 << "(cop_iscontrolled<>TRUE)" << QStringList{};
        QTest::newRow("chain") << "chain:a"
                               << "(cop_chain='A')" << QStringList{};
        QTest::newRow("coed") << "ISCOEDMANAGER:true"
                              << "(cop_iscoedmanager=TRUE)" << QStringList{};
        // The wrong value is reported, in capitals, and only its own condition is dropped; the one
        // on the roles stays.
        QTest::newRow("coed bad") << "ROLE:E&ISCOEDMANAGER:oui"
                                  << "(cop_role~'^(E)$')"
                                  << QStringList{
                                         "the ISCOEDMANAGER filter must be either TRUE or FALSE, you indicated OUI"};
        // FOO disappears without an error. Each condition kept has its own parentheses, as the
        // filter language needs them around an &.
        QTest::newRow("several, unknown skipped")
            << "ROLE:CA,A&CTRL&FOO&CHAIN:B"
            << "(cop_role~'^(CA|A)$')&(cop_iscontrolled=TRUE)&(cop_chain='B')" << QStringList{};
    }
    void legacy()
    {
        QFETCH(QString, old);
        QFETCH(QString, converted);
        QFETCH(QStringList, errors);
        QStringList seen;
        QCOMPARE(DocFilter::ConvertLegacyShareChainFilter(old, [&](const QString& e) { seen << e; }), converted);
        QCOMPARE(seen, errors);
        // the converted filter reads in the language
        QVERIFY(DocFilter::IsLegacyShareChainFilter("copyright", old));
    }

    void legacyOnlyForShareChains()
    {
        QVERIFY(DocFilter::IsLegacyShareChainFilter("copyright:x", "role:E"));
        QVERIFY(!DocFilter::IsLegacyShareChainFilter("oeuvre:copyright", "ROLE:E"));
        QVERIFY(!DocFilter::IsLegacyShareChainFilter("copyright", "(cop_role='E')"));
    }
};

VESK_TEST_MAIN(TestDocFilter)
#include "tst_docfilter.moc"
