/*
 * Checks the functions behind a query editor: trimming SQL text, merging parameter defaults,
 * wording a run's status, finding the table and key for edit mode, and listing the saved queries
 * of a folder. Inputs are built in place and the results compared. Two of the checks run once per
 * row of a table filled by a matching _data slot, while the folder check writes small XML files to
 * a temporary directory and scans it. The checks share no state, so none depends on another having
 * run.
 */
#include "admin/zelQueryEditorRules.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;

// Qt Test calls the private slots in turn. A slot ending in _data is not a test itself: it runs
// first and supplies the rows for the slot it is named after.
class TestQueryEditorRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The two ends follow different rules: at the start a line of blanks is dropped, at the end
    // just a line with no characters at all. The first line kept does not lose its indentation.
    void trimQueryText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blank leading lines") << "\n  \n\tSELECT 1\nFROM t"
                                             << "\tSELECT 1\nFROM t";
        QTest::newRow("empty trailing lines") << "SELECT 1\n\n\n"
                                              << "SELECT 1";
        QTest::newRow("a trailing blank line stays") << "SELECT 1\n  "
                                                     << "SELECT 1\n  ";
        QTest::newRow("inner empty lines stay") << "SELECT 1\n\nUNION SELECT 2"
                                                << "SELECT 1\n\nUNION SELECT 2";
        QTest::newRow("CR LF") << "\r\nSELECT 1\r\n\r\n"
                               << "SELECT 1";
        // The leading rule consumes the whole text here, although a last line holding a space
        // would stay after real SQL.
        QTest::newRow("nothing but blanks") << " \n \n"
                                            << "";
    }
    void trimQueryText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TrimQueryText(text), expected);
    }

    // The value last entered for a parameter wins over the grid's text; a
    // new parameter takes the grid's text; an empty text is no default.
    void rebuildParams()
    {
        // Both names are known already, but n holds 50 and t holds a null value, so the merge has
        // to treat them differently.
        const QList<TSQLParam> current{{"n", "int", "N", 50}, {"t", "str", "T", QVariant()}};
        // The result follows the order of this second list, t before n, and takes its labels:
        // Texte replaces T.
        const QList<TSQLParam> got = RebuildParams(current, {{"t", "str", "Texte", "abc"},
                                                             {"n", "int", "Nombre", "100"},
                                                             {"d", "dat", "Date", ""},
                                                             {"N", "int", "Capitale", "7"}});
        QCOMPARE(got.size(), 4);
        QCOMPARE(got[0].defaultValue, QVariant("abc"));
        QCOMPARE(got[0].libelle, QStringLiteral("Texte"));
        QCOMPARE(got[1].defaultValue, QVariant(50));
        QVERIFY(got[2].defaultValue.isNull());
        QCOMPARE(got[3].name, QStringLiteral("N")); // as typed, no lower-casing
        // Names are matched by case, so N does not pick up the 50 held by n. Its default stays the
        // text 7 although the type is int.
        QCOMPARE(got[3].defaultValue, QVariant("7"));
    }

    void runStatusText()
    {
        // With false the first number is reported, zero included, and the text starts with a
        // space.
        QCOMPARE(RunStatusText(false, 5, 0, QString()), QStringLiteral(" (5 ligne(s) affectée(s))"));
        QCOMPARE(RunStatusText(false, 0, 0, QString()), QStringLiteral(" (0 ligne(s) affectée(s))"));
        QCOMPARE(RunStatusText(true, 3, 3, QString()), QStringLiteral("3 résultat(s)"));
        // With no rows and a text passed in, that text stands in place of the count.
        QCOMPARE(RunStatusText(true, 0, 0, QStringLiteral("rien")), QStringLiteral("rien"));
    }

    void editModeTarget_data()
    {
        QTest::addColumn<QStringList>("keys"); // names of the key declarations
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("refusal");
        const QString none = "Aucune table à modifier : choisissez-la, ou nommez-la dans la déclaration de la clé "
                             "(table.champ)";
        QTest::newRow("no key") << QStringList{} << "oeu"
                                << ""
                                << ""
                                << "Aucun champ \"key\" déclaré";
        QTest::newRow("two keys") << QStringList{"a", "b"} << "oeu"
                                  << ""
                                  << ""
                                  << "Vous avez 2 keys déclarées, une seule autorisée";
        // A chosen table made of spaces counts as no choice.
        QTest::newRow("no table") << QStringList{"idoeu"} << "  "
                                  << ""
                                  << "idoeu" << none;
        QTest::newRow("chosen") << QStringList{"idoeu"} << "oeu"
                                << "oeu"
                                << "idoeu"
                                << "";
        // The table named in the declaration beats the chosen one, and the field is lower-cased:
        // oeu.IdOeu with autre chosen gives oeu and idoeu.
        QTest::newRow("named") << QStringList{"oeu.IdOeu"} << "autre"
                               << "oeu"
                               << "idoeu"
                               << "";
        // The split is at the last dot, so the schema stays with the table.
        QTest::newRow("schema named") << QStringList{"public.oeu.idoeu"} << ""
                                      << "public.oeu"
                                      << "idoeu"
                                      << "";
        QTest::newRow("nothing after the dot") << QStringList{"oeu."} << ""
                                               << "oeu"
                                               << ""
                                               << "La clé déclarée n'a pas de nom de champ";
    }
    void editModeTarget()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, chosen);
        QList<TSQLColumn> columns;
        // A plain editable column always comes first, so the key must be found by its iskey flag
        // and not by position or by allowModification.
        TSQLColumn other;
        other.name = "titre";
        other.allowModification = true;
        columns << other;
        for (const QString& k : keys) {
            TSQLColumn c;
            c.name = k;
            c.iskey = true;
            columns << c;
        }
        const EditTarget t = EditModeTarget(columns, chosen);
        QTEST(t.refusal, "refusal");
        // For a refused row the table and key cells are not compared.
        if (t.refusal.isEmpty()) {
            QTEST(t.table, "table");
            QTEST(t.keyField, "key");
        }
    }

    // The chooser's rows: names trimmed and cut, English names when asked
    // and not blank, official by the file name's prefix (all of them with an
    // empty prefix), files without a named query giving none.
    void queryList()
    {
        QTemporaryDir dir;
        // QVERIFY leaves with a plain return, so the lambda must return void. The file is flushed
        // and closed when f goes out of scope, before the folder is scanned.
        const auto write = [&](const char* name, const QByteArray& content) {
            QFile f(QDir(dir.path()).filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        write("VESK_a.sql", "<q><query name=\" Été \" name_en=\"Summer\" category=\"" + QByteArray(40, 'c')
                                + "\" desc=\" d \">x</query><query name=\"Bis\">y</query></q>");
        write("b.sql", "<q><query name=\"" + QByteArray(90, 'z') + "\" name_en=\" \">z</query></q>");
        write("c.sql", "<q><query>sans nom</query></q>");
        write("d.txt", "<q><query name=\"Autre extension\"/></q>");
        QStringList problems;
        const QList<TSavedQuery> fr = BuildQueryList(dir.path(), "sql", "VESK_", false, &problems);
        // The unnamed query in c.sql is skipped without being reported as a problem.
        QVERIFY(problems.isEmpty());
        QCOMPARE(fr.size(), 3);
        // The list is sorted by name, not left in file order, where Été comes before Bis. Nor is
        // it code point order: É is U+00C9 and would then fall after z, U+007A, yet it is expected
        // before it.
        QCOMPARE(fr[0].name, QStringLiteral("Bis"));
        QCOMPARE(fr[1].name, QStringLiteral("Été"));
        QCOMPARE(fr[1].desc, QStringLiteral("d"));
        QCOMPARE(fr[1].category.size(), 30);
        QVERIFY(fr[1].IsOfficial);
        QCOMPARE(fr[2].name.size(), 80);
        QVERIFY(!fr[2].IsOfficial);
        const QList<TSavedQuery> en = BuildQueryList(dir.path(), "sql", "", true, nullptr);
        // Bis has no name_en attribute at all and falls back to its name, like the blank one in
        // b.sql.
        QCOMPARE(en[0].name, QStringLiteral("Bis"));
        QCOMPARE(en[1].name, QStringLiteral("Summer"));
        QCOMPARE(en[2].name.size(), 80); // a blank English name shows the French one
        for (const TSavedQuery& q : en)
            QVERIFY(q.IsOfficial);
        // A folder that does not exist gives an empty list.
        QVERIFY(BuildQueryList(QDir(dir.path()).filePath("vide"), "sql", "", false, nullptr).isEmpty());
    }
};

VESK_TEST_MAIN(TestQueryEditorRules)
#include "tst_queryeditorrules.moc"
