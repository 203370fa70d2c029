/*
 * Checks the text functions that prepare SQL before it reaches a server: named parameters turned
 * into numbered ones, macros expanded, names quoted and scripts cut into statements. No database
 * is needed, since the tests compare strings, line numbers and lists. The thread through most of
 * them is that quotes, comments and dollar bodies hide whatever special characters they contain.
 */
#include "platform/db/ScriptRunner.h"
#include "platform/db/SqlText.h"
#include "testsupport/TestMain.h"

using namespace vesk::db;

class TestSqlText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placeholders_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("params");
        QTest::newRow("plain") << "SELECT * FROM oeu WHERE idoeu=:id"
                               << "SELECT * FROM oeu WHERE idoeu=$1" << QStringList{"id"};
        // :A is the same parameter as :a, so it reuses $1; the list keeps the spelling met first,
        // giving a and B.
        QTest::newRow("repeated, any case") << "SELECT :a, :B, :A"
                                            << "SELECT $1, $2, $1" << QStringList{"a", "B"};
        QTest::newRow("cast is no parameter") << "SELECT :v::int, x::text"
                                              << "SELECT $1::int, x::text" << QStringList{"v"};
        QTest::newRow("inside literal") << "SELECT ':nope', \":nope\", :yes"
                                        << "SELECT ':nope', \":nope\", $1" << QStringList{"yes"};
        QTest::newRow("inside comments") << "SELECT 1 -- :c\n/* :d /* :e */ */, :f"
                                         << "SELECT 1 -- :c\n/* :d /* :e */ */, $1" << QStringList{"f"};
        QTest::newRow("dollar body") << "SELECT $q$ :x $q$, $$:y$$, :z"
                                     << "SELECT $q$ :x $q$, $$:y$$, $1" << QStringList{"z"};
        // In an E'' string the backslash keeps the quote from closing it, so :s is still text and
        // :p becomes $1.
        QTest::newRow("escape string") << "SELECT E'it\\':s', :p"
                                       << "SELECT E'it\\':s', $1" << QStringList{"p"};
        // A colon followed by a digit is a slice bound, which leaves the parameter list empty.
        QTest::newRow("array slice") << "SELECT a[1:2] FROM t"
                                     << "SELECT a[1:2] FROM t" << QStringList{};
    }
    void placeholders()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QStringList, params);
        const PlaceholderSql p = toPlaceholders(sql);
        QCOMPARE(p.sql, expected);
        QCOMPARE(p.parameters, params);
    }

    void macros()
    {
        const QString sql = "DELETE FROM oeu WHERE idoeu IN (&list) AND a && b AND '&no' = x";
        // Neither the && operator nor the &no inside the literal counts as a macro.
        QCOMPARE(macroNames(sql), QStringList{"list"});
        QCOMPARE(expandMacros(sql, {{"list", "1,2,3"}}),
                 QString("DELETE FROM oeu WHERE idoeu IN (1,2,3) AND a && b AND '&no' = x"));
        // A macro without a value is replaced by nothing, so nom&lang becomes nom.
        QCOMPARE(expandMacros("SELECT nom&lang FROM x", {}), QString("SELECT nom FROM x"));
    }

    void names()
    {
        QCOMPARE(quoteIdentifier("a\"b"), QString("\"a\"\"b\""));
        // A plain name is folded to lower case, as the server does with unquoted names, and a dot
        // separates schema from table, each quoted on its own.
        QCOMPARE(qualifiedName("Exports_Oeuvres"), QString("\"exports_oeuvres\""));
        QCOMPARE(qualifiedName("public.Oeu"), QString("\"public\".\"oeu\""));
        // A name with other characters is quoted whole with its case kept, so the semicolon stays
        // part of one identifier.
        QCOMPARE(qualifiedName("x; DROP TABLE oeu"), QString("\"x; DROP TABLE oeu\""));
    }

    void splitting()
    {
        const QString script = "-- header comment\n"
                               "CREATE TABLE t (a text);\n"
                               "INSERT INTO t VALUES ('a;b'), (\"x;y\");  /* ; */\n"
                               "CREATE FUNCTION f() RETURNS int LANGUAGE plpgsql AS $body$\n"
                               "BEGIN\n  PERFORM 1; RETURN 2;\nEND $body$;\n"
                               "\\connect somewhere\n"
                               "CREATE RULE r AS ON INSERT TO t DO ALSO (SELECT 1; SELECT 2);\n"
                               "COPY t (a) FROM stdin;\n"
                               "one\n"
                               "t;wo\n"
                               "\\.\n"
                               "SELECT 'last'\n";
        const QList<ScriptStatement> st = splitScript(script);
        // Six statements: table, insert, function, rule, copy and the last select. The \connect
        // line yields none, and the semicolons inside quotes, comments, the $body$ text and the
        // rule's parentheses do not cut.
        QCOMPARE(st.size(), 6);
        QCOMPARE(st[0].sql, QString("CREATE TABLE t (a text)"));
        // Line numbers start at 1 and point to the statement itself, past the header comment.
        QCOMPARE(st[0].line, 2);
        QCOMPARE(st[1].sql, QString("INSERT INTO t VALUES ('a;b'), (\"x;y\")"));
        QVERIFY(st[2].sql.endsWith("END $body$"));
        QCOMPARE(st[2].line, 4);
        QCOMPARE(st[3].sql, QString("CREATE RULE r AS ON INSERT TO t DO ALSO (SELECT 1; SELECT 2)"));
        QVERIFY(st[4].copyIn);
        // The data is kept as raw lines, semicolon included, and the closing \. line is left out.
        QCOMPARE(st[4].copyData, QByteArray("one\nt;wo\n"));
        QCOMPARE(st[5].sql, QString("SELECT 'last'"));
        QCOMPARE(st[5].line, 14);
    }

    void splittingUnclosed()
    {
        // An unclosed literal runs to the end: one statement, which the
        // server then refuses, rather than pieces of it.
        const QList<ScriptStatement> st = splitScript("SELECT 1; SELECT 'open; SELECT 2;");
        QCOMPARE(st.size(), 2);
        QCOMPARE(st[1].sql, QString("SELECT 'open; SELECT 2;"));
        QVERIFY(splitScript("  -- only a comment\n/* and another */ ").isEmpty());
    }

    void splittingMetaCommands()
    {
        // Skipped only between statements: after comments, never inside a statement.
        const QList<ScriptStatement> st =
            splitScript("SELECT 1;\n-- c\n/* d */\n\\set x 1\nSELECT\n\\x\n;\n\\unset x\nSELECT 3;");
        QCOMPARE(st.size(), 3);
        // The \x stands inside an open statement, so it stays in its text; the line break before
        // the semicolon is trimmed.
        QCOMPARE(st[1].sql, QString("SELECT\n\\x"));
        QCOMPARE(st[1].line, 5);
        QCOMPARE(st[2].sql, QString("SELECT 3"));
        QCOMPARE(st[2].line, 9);
    }

    void splittingLargeScripts()
    {
        // Half a million statements: split in a fraction of a second when
        // the work grows with the text, hours when it grows with its square
        // (the test's timeout stops that long before).
        const int count = 500000;
        QString script;
        script.reserve(count * 40);
        for (int i = 0; i < count; ++i) {
            if (i % 1000 == 0)
                script += QStringLiteral("-- part %1\n\\echo part\n").arg(i / 1000);
            script += QStringLiteral("INSERT INTO t VALUES (%1, 'a;b');\n").arg(i);
        }
        const QList<ScriptStatement> st = splitScript(script);
        QCOMPARE(st.size(), count);
        QCOMPARE(st[0].line, 3);
        QCOMPARE(st[999].line, 1002);
        QCOMPARE(st[1000].line, 1005);
        QCOMPARE(st.last().sql, QStringLiteral("INSERT INTO t VALUES (%1, 'a;b')").arg(count - 1));
        QCOMPARE(st.last().line, count + 2 * (count / 1000));
    }
};

VESK_TEST_MAIN(TestSqlText)
#include "tst_sqltext.moc"
