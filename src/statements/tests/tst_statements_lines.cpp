// The lines of one statement on a real database after the fixture's
// quarter: the holder's own shares converted to the statement's currency,
// a group's members' shares, an heir's part of a deceased holder's, the
// types in the holder's language, and a group made of the statement's works.
#include "StatementsFixture.h"
#include "statements/StatementComputation.h"
#include "statements/StatementLines.h"

#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QTest>

using namespace vesk;
using namespace vesk::statements;

class TestStatementsLines : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    std::unique_ptr<db::Connection> m_conn;

    QStringList lines(const StatementKey& key, bool multi = false)
    {
        db::Query q(*m_conn);
        OpenStatementLines(q, key, multi, QStringLiteral("EUR"));
        QStringList out;
        for (int r = 0; r < q.rowCount(); ++r) {
            QStringList cells;
            for (const char* f : {"cocv", "codetypedroits", "torshort", "montant", "qp", "du", "devise", "nomadreel"}) {
                const QVariant v = q.valueAt(r, q.fieldNo(QLatin1String(f)));
                cells << (v.isNull()                        ? QStringLiteral("-")
                          : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 4)
                                                            : v.toString());
            }
            out << cells.join(QLatin1Char('|'));
        }
        out.sort();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_conn = m_db->connect();
        m_conn->exec(test::StatementsFixtureSql());
        m_conn->exec(QStringLiteral(
            "INSERT INTO translations (language, context, token, translation) VALUES "
            "('lo', 'Statement', '_tor_DEP', 'Exécution publique'), ('en', 'Statement', '_tor_DEP', 'Performance');"
            "INSERT INTO ad (idad, nom, isgroupead) VALUES (10, 'Groupe AB', true);"
            "INSERT INTO groupesadlink (idadgroupe, idadmembre) VALUES (10, 1), (10, 2);"
            "INSERT INTO ad (idad, nom, enanglais) VALUES (11, 'Heir', true);"
            "INSERT INTO deceasedadlinks (idaddeceased, idadalive, share) VALUES (1, 11, 60);"));
        CalculationOptions o = CalculationOptions::allTypes(QDate(2024, 1, 1), QDate(2024, 3, 31));
        o.ignorecp = true;
        RunCalculeDecomptes(*m_conn, o);
    }
    void cleanup()
    {
        m_conn.reset();
        m_db.reset();
    }

    // A's own lines: the dollar line converted; the special split's part.
    void ownLines()
    {
        QCOMPARE(lines({1, 1, QStringLiteral("EUR")}),
                 QStringList({"W001|DEP|Exécution publique|100.0000|50.0000|50.0000|EUR|Auteur A",
                              "W001|DIV|DIV|9.0000|60.0000|5.4000|EUR|Auteur A",
                              "W001|DRM|DRM|33.3300|40.0000|13.3320|EUR|Auteur A",
                              "W004|DEP|Exécution publique|30.0000|40.0000|12.0000|EUR|Auteur A"}));
        // In multi-currency mode, one statement per currency, unconverted.
        QCOMPARE(lines({1, 1, QStringLiteral("USD")}, true),
                 QStringList({"W001|DIV|DIV|10.0000|60.0000|6.0000|USD|Auteur A"}));
        // Another company's statement of the same holder is empty.
        QCOMPARE(lines({1, 2, QStringLiteral("EUR")}), QStringList());
    }

    // A group: its members' lines, each with its real holder; the collected
    // amount is that of the line weighted by the share's base.
    void groupLines()
    {
        const QStringList got = lines({10, 1, QStringLiteral("EUR"), true});
        QCOMPARE(got.size(), 6);
        QVERIFY(got.contains(QStringLiteral("W001|DEP|Exécution publique|80.0000|25.0000|20.0000|EUR|Editions B")));
        QVERIFY(got.contains(QStringLiteral("W001|DEP|Exécution publique|100.0000|50.0000|50.0000|EUR|Auteur A")));
    }

    // An heir: the deceased's lines, the due amounts and shares scaled by
    // the heir's 60 %, the collected amount not; texts in English.
    void heirLines()
    {
        QCOMPARE(lines({11, 1, QStringLiteral("EUR"), false, true}),
                 QStringList({"W001|DEP|Performance|100.0000|30.0000|30.0000|EUR|Auteur A",
                              "W001|DIV|DIV|9.0000|36.0000|3.2400|EUR|Auteur A",
                              "W001|DRM|DRM|33.3300|24.0000|7.9992|EUR|Auteur A",
                              "W004|DEP|Performance|30.0000|24.0000|7.2000|EUR|Auteur A"}));
    }

    void groupOfTheWorks()
    {
        db::Query q(*m_conn);
        OpenStatementLines(q, {1, 1, QStringLiteral("EUR")}, false, QStringLiteral("EUR"));
        const int id = CreateGroupOfStatementWorks(*m_conn, QStringLiteral("Œuvres du décompte"), q);
        QCOMPARE(m_conn
                     ->exec(QStringLiteral(
                                "SELECT string_agg(idoeu::text, ',' ORDER BY idoeu) || ' ' || min(g.idtypegroupe) "
                                "FROM oegroupes og JOIN groupes g USING (idgroupe) WHERE idgroupe = %1")
                                .arg(id))
                     .text(0, 0),
                 QStringLiteral("1,4 1"));
    }
};

VESK_TEST_MAIN(TestStatementsLines)
#include "tst_statements_lines.moc"
