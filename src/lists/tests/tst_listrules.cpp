// Rules of the holders and contracts lists that need no server: the
// patterns and conditions of the holder search, the key lists pasted into
// statements, and the conditions and names of the dynamic groups.
#include "lists/ContractListRules.h"
#include "lists/HolderListRules.h"
#include "testsupport/TestMain.h"

using namespace vesk;

// groupConditions_data() keeps this enum in a test column, so Qt's meta-type system has to know
// the type. The macro has to stand outside every namespace, hence the qualified name.
Q_DECLARE_METATYPE(vesk::HolderGroupKind)

class TestListRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row holds the typed text and the two patterns expected from it. The name pattern is
    // anchored at the start ("Dupont%"), while the code pattern may match anywhere ("%Dupont%").
    void patterns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("plain") << "Dupont"
                               << "Dupont%"
                               << "%Dupont%";
        QTest::newRow("star inside") << "dup*nt"
                                     << "dup%nt%"
                                     << "%dup%nt%";
        // The star becomes a percent and the closing percent makes it "%%", which is reduced to
        // "%". With a percent on both sides the code pattern starts from "%%%", and one pass over
        // the pairs leaves "%%".
        QTest::newRow("lone star") << "*"
                                   << "%"
                                   << "%%";
        QTest::newRow("trailing star") << "dup*"
                                       << "dup%"
                                       << "%dup%";
        // Pairs of percents are reduced once, not until none is left: "**" with its closing
        // percent is "%%%" and ends as "%%".
        QTest::newRow("two stars, one pass") << "**"
                                             << "%%"
                                             << "%%";
        QTest::newRow("digits") << "123"
                                << "123%"
                                << "%123%";
        // A typed percent is not escaped, so it stays a wildcard. The one added at the end merges
        // with it.
        QTest::newRow("percent typed") << "50%"
                                       << "50%"
                                       << "%50%";
        QTest::newRow("doubled percent typed") << "a%%b"
                                               << "a%b%"
                                               << "%a%b%";
        // A typed backslash is a backslash: doubled for LIKE, before the
        // stars become percents.
        QTest::newRow("backslash before a percent") << "50\\%"
                                                    << "50\\\\%"
                                                    << "%50\\\\%";
        // LIKE reads the doubled backslash as one literal backslash, which leaves the percent
        // after it free to act as a wildcard.
        QTest::newRow("backslash before a star") << "a\\*"
                                                 << "a\\\\%"
                                                 << "%a\\\\%";
        // Quotes pass through undoubled because the pattern is bound as a parameter, as
        // searchConditions() checks. Doubling them here would search for two quotes.
        QTest::newRow("quote") << "O'Brien"
                               << "O'Brien%"
                               << "%O'Brien%";
        QTest::newRow("double quote") << "\"X\""
                                      << "\"X\"%"
                                      << "%\"X\"%";
        // The underscore is not escaped either, so LIKE lets it stand for any one character.
        QTest::newRow("underscore") << "a_b"
                                    << "a_b%"
                                    << "%a_b%";
        QTest::newRow("backslash") << "a\\b"
                                   << "a\\\\b%"
                                   << "%a\\\\b%";
        QTest::newRow("backslash before an underscore") << "a\\_b"
                                                        << "a\\\\_b%"
                                                        << "%a\\\\_b%";
        QTest::newRow("statement text") << "x'); DROP TABLE ad; --"
                                        << "x'); DROP TABLE ad; --%"
                                        << "%x'); DROP TABLE ad; --%";
        QTest::newRow("accents") << "Hélène"
                                 << "Hélène%"
                                 << "%Hélène%";
    }
    void patterns()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, code);
        QCOMPARE(HolderNamePattern(text), name);
        QCOMPARE(HolderCodePattern(text), code);
    }

    // The values are read by position: name, code of any type, IPI code, problem number.
    void searchConditions()
    {
        QVERIFY(HolderSearchConditions({}).isEmpty());
        QVERIFY(HolderSearchConditions({"  ", "\t", " ", QVariant()}).isEmpty()); // blank rows add nothing

        // Four filled values give four conditions in the same order, which the indexes below rely
        // on.
        const QList<SearchCondition> all = HolderSearchConditions({"O'B*", "12_3", "00\\%", 1});
        QCOMPARE(all.size(), 4);
        // Both columns use the same parameter name, so a single bound value serves the whole
        // condition.
        QVERIFY(all[0].where.contains("a.nom ILIKE :nomad") && all[0].where.contains("a.firstname ILIKE :nomad"));
        QCOMPARE(all[0].params, (QList<QPair<QString, QVariant>>{{"nomad", "O'B%"}}));
        QCOMPARE(all[1].params, (QList<QPair<QString, QVariant>>{{"codecle", "%12_3%"}}));
        QCOMPARE(all[2].params, (QList<QPair<QString, QVariant>>{{"codeipi", "%00\\\\%"}}));
        QVERIFY(all[2].where.contains("codetype='IPI'"));
        QVERIFY(!all[1].where.contains("codetype"));
        // The problem number selects a fixed piece of SQL, so there is nothing to bind.
        QVERIFY(all[3].where.contains("clean_ipi") && all[3].params.isEmpty());
        // Values never reach the statement's text.
        for (const SearchCondition& c : all)
            QVERIFY(!c.where.contains("O'B") && !c.where.contains("12_3"));
    }

    // The marker is a fragment found in the SQL of the expected search. An empty marker means that
    // no condition may be added.
    void problemSearches_data()
    {
        QTest::addColumn<QVariant>("problem");
        QTest::addColumn<QString>("marker");
        QTest::newRow("unused") << QVariant(0) << "EXCEPT";
        QTest::newRow("IPI duplicates") << QVariant(1) << "clean_ipi";
        QTest::newRow("name duplicates") << QVariant(2) << "TRIM(UPPER(ad1.nom))";
        // A number held as text has to select the same search as the number itself.
        QTest::newRow("as text") << QVariant("2") << "TRIM(UPPER(ad1.nom))";
        // An empty QVariant converts to 0, the number of the "unused" search, so it has to be told
        // apart before it is converted.
        QTest::newRow("none") << QVariant() << "";
        QTest::newRow("unknown") << QVariant(7) << "";
        QTest::newRow("negative") << QVariant(-1) << "";
    }
    void problemSearches()
    {
        QFETCH(QVariant, problem);
        QFETCH(QString, marker);
        const QList<SearchCondition> c = HolderSearchConditions({{}, {}, {}, problem});
        // Every string contains the empty string, so the marker check below would prove nothing
        // for these rows.
        if (marker.isEmpty()) {
            QVERIFY(c.isEmpty());
            return;
        }
        QCOMPARE(c.size(), 1);
        QVERIFY(c[0].where.contains(marker));
    }

    void keyLists_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("ok");
        QTest::newRow("one") << "12" << true;
        QTest::newRow("several") << "12,5,40" << true;
        // A minus sign is allowed, so a key list is not limited to digits and commas.
        QTest::newRow("the new row's key") << "-1" << true;
        QTest::newRow("none selected") << "" << true; // the server refuses the statement
        QTest::newRow("blank") << "12, 5" << false;
        QTest::newRow("braces") << "{12}" << false;
        QTest::newRow("trailing comma") << "12," << false;
        // Key lists are pasted into an IN clause, where this closing parenthesis would end the
        // list early and add a condition that is true for every row.
        QTest::newRow("statement") << "1) OR (1=1" << false;
    }
    void keyLists()
    {
        QFETCH(QString, list);
        QFETCH(bool, ok);
        QCOMPARE(IsHolderKeyList(list), ok);
    }

    void groupConditions_data()
    {
        QTest::addColumn<HolderGroupKind>("kind");
        QTest::addColumn<QString>("condition");
        QTest::newRow("works") << HolderGroupKind::Works << "IDAD=12,5";
        QTest::newRow("copyright only") << HolderGroupKind::Copyright << "IDADCOPYRIGHT=12,5";
        QTest::newRow("publisher") << HolderGroupKind::Publisher << "IDADCOPYRIGHT=12,5&ROLE=E";
        QTest::newRow("sub-publisher") << HolderGroupKind::SubPublisher << "IDADCOPYRIGHT=12,5&ROLE=SE";
        QTest::newRow("administrator") << HolderGroupKind::Administrator << "IDADCOPYRIGHT=12,5&ROLE=ADM";
    }
    void groupConditions()
    {
        QFETCH(HolderGroupKind, kind);
        QFETCH(QString, condition);
        QCOMPARE(HolderGroupCondition(kind, "12,5"), condition);
    }

    // The number counts the holders in the group: one keeps the plain name, while two or more add
    // a single "++" whatever the count.
    void groupNames()
    {
        QCOMPARE(HolderGroupName("Dupont", 1), QString("Dupont"));
        QCOMPARE(HolderGroupName("Dupont", 2), QString("Dupont++"));
        QCOMPARE(HolderGroupName("", 3), QString("++")); // a focused holder no longer there
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the output of moc has to be included
// after it, or its meta-object would be missing at link time.
VESK_TEST_MAIN(TestListRules)
#include "tst_listrules.moc"
