// The statements of the holders and contracts lists on a database with the
// program's schema: the search conditions with awkward values, the problem
// searches, deleting and copying holders, the merge of holders (every table
// counted before and after, one failure in the middle changing nothing),
// and deleting, copying and marking contracts.
#include "lists/ContractListRules.h"
#include "lists/HolderListRules.h"
#include "platform/db/Query.h"
#include "shell/zelMerge.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QSet>

using namespace vesk;

namespace {

// The references to holders the merge moves, by table and column.
const QList<QPair<QString, QString>> HolderReferences = {
    {"codesad", "idad"},
    {"soldes", "idad"},
    {"copyrightad", "idad"},
    {"creditsex", "idad"},
    {"reglements", "idad"},
    {"royaltiesad", "idad"},
    {"payments", "idad"},
    {"groupesadlink", "idadgroupe"},
    {"groupesadlink", "idadmembre"},
    {"extcg", "idadcedant"},
    {"extcg", "idadcessionnaire"},
    {"ctract", "idad"},
    {"deceasedadlinks", "idaddeceased"},
    {"deceasedadlinks", "idadalive"},
    {"ctractspec", "idad"},
    {"contrats", "idadgest"},
    {"ad", "idadapayer"},
    {"bmdocs", "idad"},
    {"zquoteparts", "idad"},
    {"thirdparty", "catexpreplacelastadmwithidad"},
};

// The list of keys includes the kept holder's own, so the test on :keep in the last two statements
// is what spares that row from being counted among the removed ones and deleted.
MergeStatements holderMerge()
{
    return {"SELECT idad AS id,nom,codecle AS code FROM ad WHERE idad in (&list)",
            "SELECT * FROM ad WHERE idad=:keep",
            "ad",
            "idad",
            "SELECT * FROM ad WHERE idad IN (&list) AND idad<>:keep",
            "DELETE FROM ad WHERE idad IN (&list) AND idad<>:keep"};
}

} // namespace

// Each test fills an empty database with plain SQL, calls one of the list rules on the shared
// connection and reads the tables back. Because nothing survives from one test to the next, the
// tests can compare whole-table counts with fixed numbers.
class TestListRulesDb : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Comes from m_db and has to be released before it, see cleanup().
    std::unique_ptr<db::Connection> m_c;

    // Runs a statement and gives the first column of its first row as text, which also fits INSERT
    // ... RETURNING. A boolean selected directly arrives as "t" or "f".
    QString scalar(const QString& sql) { return m_c->exec(sql).text(0, 0); }
    // Adds a holder and returns its key. The second argument is one "column=literal" pair whose
    // literal is already SQL: holder("Dupont", "firstname='Jean'") runs INSERT INTO ad
    // (nom,firstname) VALUES ('Dupont','Jean').
    int holder(const QString& nom, const QString& more = {})
    {
        // The three texts go into one arg() call, which fills the markers in a single pass, so a
        // percent and digit inside a name cannot be taken for a marker. Only the name has its
        // quotes doubled. The literal is everything after the first "=", so it may contain that
        // sign itself.
        return scalar(QStringLiteral("INSERT INTO ad (nom%1) VALUES ('%2'%3) RETURNING idad")
                          .arg(more.isEmpty() ? QString() : u',' + more.section(u'=', 0, 0),
                               QString(nom).replace("'", "''"),
                               more.isEmpty() ? QString() : u',' + more.section(u'=', 1)))
            .toInt();
    }
    // The holders a list of conditions finds, by name, in name order.
    QStringList found(const QList<SearchCondition>& conditions)
    {
        // The conditions are joined with AND, and an empty list leaves out the WHERE, which finds
        // every holder.
        QStringList where;
        for (const SearchCondition& c : conditions)
            where << c.where;
        // The alias has to be "a", since the conditions name their columns as a.nom and
        // a.firstname.
        db::Query q(*m_c, QStringLiteral("SELECT a.nom FROM ad a %1 ORDER BY a.nom")
                              .arg(where.isEmpty() ? QString() : "WHERE " + where.join(" AND ")));
        // Name, code and IPI conditions use different parameter names, so setting one does not
        // overwrite another.
        for (const SearchCondition& c : conditions)
            for (const auto& [name, value] : c.params)
                q.setParam(name, value);
        q.open();
        QStringList names;
        for (int r = 0; r < q.rowCount(); ++r)
            names << q.valueAt(r, 0).toString();
        return names;
    }
    // The table name is pasted into the statement, so pass only names written in the tests.
    int count(const QString& table) { return scalar("SELECT count(*) FROM " + table).toInt(); }
    // Every row of every referencing table, as text.
    QString snapshot()
    {
        // groupesadlink, extcg and deceasedadlinks are listed under two columns each; the set
        // keeps one entry per table. It is filled the same way each time, so two snapshots taken
        // in one run go through the tables in the same order.
        QSet<QString> tables;
        for (const auto& [t, c] : HolderReferences)
            tables << t;
        QString all;
        // Rows are sorted by their own text because an update can move a row in storage. Two
        // snapshots therefore differ only if a value changed or a row came or went.
        for (const QString& t : QStringList(tables.begin(), tables.end()))
            all +=
                t + ':' + scalar(QStringLiteral("SELECT string_agg(x::text, '|' ORDER BY x::text) FROM %1 x").arg(t));
        return all;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so every search
    // row below starts from a new database too.
    void init()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_c = m_db->connect();
    }
    // The connection goes first, so that the database is not dropped while it is still in use.
    void cleanup()
    {
        m_c.reset();
        m_db.reset();
    }

    // An empty name, code or IPI text adds no condition. The expected names are in the order
    // found() returns them.
    void searchValuesReachTheServerUnchanged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("ipi");
        QTest::addColumn<QStringList>("expected");
        // "Pierre (dupont)" does not begin with the typed text, but its pseudo is "Dupont".
        // "Dupond" stays out because the pattern asks for "nt" further on.
        QTest::newRow("star") << "dup*nt"
                              << ""
                              << "" << QStringList{"Dupont", "Pierre (dupont)"};
        QTest::newRow("star, shorter") << "dup*"
                                       << ""
                                       << "" << QStringList{"Dupond", "Dupont", "Pierre (dupont)"};
        QTest::newRow("case ignored") << "DUPONT"
                                      << ""
                                      << "" << QStringList{"Dupont", "Pierre (dupont)"};
        // The expected order is that of the character codes: "%" before "0", capitals before small
        // letters, and backslash, underscore, "b", "x" in that order.
        QTest::newRow("lone star: everyone")
            << "*"
            << ""
            << "" << QStringList{"50% de remise",   "500 ans", "Dupond", "Dupont", "Hélène", "O'Brien",
                                 "Pierre (dupont)", "a\\b",    "a_b",    "ab",     "axb"};
        QTest::newRow("quote") << "o'b"
                               << ""
                               << "" << QStringList{"O'Brien"};
        // The pattern is "50%", so anything beginning with 50 is found, whether or not a percent
        // sign follows.
        QTest::newRow("percent is a wildcard") << "50%"
                                               << ""
                                               << "" << QStringList{"50% de remise", "500 ans"};
        // A typed backslash finds a stored one; "%", "_" and "*" keep
        // their meaning after it.
        QTest::newRow("backslash before a percent is a backslash") << "50\\% de*"
                                                                   << ""
                                                                   << "" << QStringList{};
        // "ab" is missing because the underscore needs exactly one character between the two
        // letters.
        QTest::newRow("underscore is one character") << "a_b"
                                                     << ""
                                                     << "" << QStringList{"a\\b", "a_b", "axb"};
        // The pattern holds a doubled backslash, which LIKE matches to the single stored one. Left
        // single, it would escape the "b" and find "ab" instead.
        QTest::newRow("typed backslash finds the stored one") << "a\\b"
                                                              << ""
                                                              << "" << QStringList{"a\\b"};
        QTest::newRow("backslash, then a star") << "a\\*"
                                                << ""
                                                << "" << QStringList{"a\\b"};
        // The pattern asks for "a", a backslash and then any one character, here the "b".
        QTest::newRow("backslash, then an underscore") << "a\\_"
                                                       << ""
                                                       << "" << QStringList{"a\\b"};
        // The two typed backslashes become four in the pattern, which LIKE reads as two, and the
        // stored name has one.
        QTest::newRow("two backslashes are two") << "a\\\\b"
                                                 << ""
                                                 << "" << QStringList{};
        QTest::newRow("statement text is a value") << "x'); DELETE FROM ad; --"
                                                   << ""
                                                   << "" << QStringList{};
        QTest::newRow("accents") << "hél"
                                 << ""
                                 << "" << QStringList{"Hélène"};
        // "Jean" is the first name given to Dupont below, and no nom begins with it.
        QTest::newRow("first name") << "Jean"
                                    << ""
                                    << "" << QStringList{"Dupont"};
        // Code patterns match anywhere in a code, so "123" is found in Dupont's "00123" and in
        // O'Brien's "A123", whatever their types.
        QTest::newRow("code of any type") << ""
                                          << "123"
                                          << "" << QStringList{"Dupont", "O'Brien"};
        QTest::newRow("code with a quote") << ""
                                           << "'q"
                                           << "" << QStringList{"a_b"};
        // O'Brien drops out here because "A123" is a code of type CoAd.
        QTest::newRow("IPI code only") << ""
                                       << ""
                                       << "123" << QStringList{"Dupont"};
        // The two conditions may be met by different codes of one holder: Dupont has "777" as CoAd
        // and "00123" as IPI.
        QTest::newRow("both codes, each its own text") << ""
                                                       << "777"
                                                       << "123" << QStringList{"Dupont"};
        // The code with a quote belongs to "a_b" and the IPI code to Dupont, so no single holder
        // meets both conditions.
        QTest::newRow("both codes, none has both") << ""
                                                   << "'q"
                                                   << "123" << QStringList{};
        QTest::newRow("name and code") << "o*"
                                       << "123"
                                       << "" << QStringList{"O'Brien"};
    }
    void searchValuesReachTheServerUnchanged()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, ipi);
        QFETCH(QStringList, expected);
        // With Dupont and Pierre added below, these make the eleven holders that the lone star
        // expects.
        for (const char* n : {"Dupond", "O'Brien", "50% de remise", "500 ans", "a_b", "axb", "a\\b", "ab", "Hélène"})
            holder(QString::fromUtf8(n));
        const int dupont = holder("Dupont", "firstname='Jean'");
        holder("Pierre (dupont)", "pseudo='Dupont'");
        const int obrien = scalar("SELECT idad FROM ad WHERE nom='O''Brien'").toInt();
        const int ab = scalar("SELECT idad FROM ad WHERE nom='a_b'").toInt();
        m_c->exec(QStringLiteral("INSERT INTO codesad (idad,codetype,code) VALUES (%1,'IPI','00123'),(%1,'CoAd','777'),"
                                 "(%2,'CoAd','A123'),(%3,'MLC','x''q')")
                      .arg(dupont)
                      .arg(obrien)
                      .arg(ab));
        // Counted on both sides of the search, so that a typed DELETE would show if it ever ran as
        // part of the statement.
        const QString before = scalar("SELECT count(*) FROM ad");
        QCOMPARE(found(HolderSearchConditions({name, code, ipi, QVariant()})), expected);
        QCOMPARE(scalar("SELECT count(*) FROM ad"), before);
    }

    void problemSearches()
    {
        const int unused = holder("Personne");
        const int used = holder("Utilisé");
        holder("Groupe", "isgroupead=true"); // grouping holders are not "unused"
        // A holder with a special split is not reported as unused either, although nothing refers
        // to it.
        holder("Partage", "specialsplit=1");
        const QString w = scalar("INSERT INTO oeu (titrelong) VALUES ('W') RETURNING idoeu");
        m_c->exec(QStringLiteral("INSERT INTO copyrightad (idoeu,idad) VALUES (%1,%2)").arg(w).arg(used));
        // The two names differ in capitals and outer blanks and become equal once trimmed and put
        // in upper case.
        const int twin1 = holder("Jumeau"), twin2 = holder(" jumeau ");
        const int ipi1 = holder("IPI un"), ipi2 = holder("IPI deux");
        m_c->exec(QStringLiteral("INSERT INTO copyrightad (idoeu,idad) VALUES (%1,%2),(%1,%3),(%1,%4),(%1,%5)")
                      .arg(w)
                      .arg(twin1)
                      .arg(twin2)
                      .arg(ipi1)
                      .arg(ipi2));
        // The two IPI codes differ only in their leading zeros and have to count as the same. The
        // second holder also has these digits under another type and is still expected once.
        m_c->exec(QStringLiteral("INSERT INTO codesad (idad,codetype,code) VALUES (%1,'IPI','00012345678'),"
                                 "(%2,'IPI','12345678'),(%2,'CoAd','12345678')")
                      .arg(ipi1)
                      .arg(ipi2));
        QCOMPARE(found(HolderSearchConditions({{}, {}, {}, 0})), QStringList{"Personne"});
        QCOMPARE(found(HolderSearchConditions({{}, {}, {}, 1})), (QStringList{"IPI deux", "IPI un"}));
        // The name with the leading blank comes first, since a blank sorts before letters.
        QCOMPARE(found(HolderSearchConditions({{}, {}, {}, 2})), (QStringList{" jumeau ", "Jumeau"}));
        Q_UNUSED(unused);
    }

    // Checks that a deletion takes all the listed holders or none, and that unusable key lists are
    // refused.
    void deletingHolders()
    {
        const int a = holder("A"), b = holder("B"), used = holder("Utilisé");
        const QString w = scalar("INSERT INTO oeu (titrelong) VALUES ('W') RETURNING idoeu");
        m_c->exec(QStringLiteral("INSERT INTO copyrightad (idoeu,idad) VALUES (%1,%2)").arg(w).arg(used));
        DeleteHolders(*m_c, QStringLiteral("%1,%2").arg(a).arg(b));
        QCOMPARE(count("ad"), 1);
        const int c = holder("C");
        // A holder in a share chain cannot go: nothing goes.
        QVERIFY_THROWS_EXCEPTION(db::Error, DeleteHolders(*m_c, QStringLiteral("%1,%2").arg(c).arg(used)));
        // C could have been deleted alone, but it stays because the other key in the list made the
        // deletion fail.
        QCOMPARE(count("ad"), 2);
        // PostgreSQL refuses further statements in a failed transaction, so one left open would
        // break whatever uses this connection next.
        QVERIFY(!m_c->inTransaction());
        // An empty text passes IsHolderKeyList(), so it is the server that has to reject the empty
        // IN list.
        QVERIFY_THROWS_EXCEPTION(db::Error, DeleteHolders(*m_c, QString())); // nothing selected: refused
        // Pasted into the IN clause, this text would select every holder, so it has to be refused
        // before anything is deleted.
        QVERIFY_THROWS_EXCEPTION(db::Error, DeleteHolders(*m_c, QStringLiteral("1) OR (1=1")));
        QCOMPARE(count("ad"), 2);
    }

    void copyingAHolder()
    {
        const int a = holder("Dupont", "codecle='DUP'");
        // Gives the holder values that the copy keeps, the email and the group flag, next to
        // values that it must not take over: the creation date, the creator and a row in codesad.
        m_c->exec(QStringLiteral("UPDATE ad SET email='d@x.fr', isgroupead=true, created='2001-01-01', creator='autre' "
                                 "WHERE idad=%1;"
                                 "INSERT INTO codesad (idad,codetype,code) VALUES (%1,'CoAd','C1')")
                      .arg(a));
        const int m1 = holder("M1"), m2 = holder("M2");
        m_c->exec(QStringLiteral("INSERT INTO groupesadlink (idadgroupe,idadmembre) VALUES (%1,%2),(%1,%3)")
                      .arg(a)
                      .arg(m1)
                      .arg(m2));
        const std::optional<int> copy = DuplicateHolder(*m_c, a, "(copy)");
        QVERIFY(copy && *copy != a);
        // The last three fields are checks rather than values: no codecle, a creation date later
        // than the original's and the session's user as creator. concat_ws writes a true boolean
        // as "t".
        QCOMPARE(
            scalar(QStringLiteral("SELECT concat_ws('|',nom,email,isgroupead,codecle IS NULL,created > '2001-01-02',"
                                  "creator = SESSION_USER) FROM ad WHERE idad=%1")
                       .arg(*copy)),
            QString("Dupont ((copy))|d@x.fr|t|t|t|t"));
        // The codes stay with the original, whereas the group's memberships, checked next, are
        // copied.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM codesad WHERE idad=%1").arg(*copy)), QString("0"));
        QCOMPARE(
            scalar(QStringLiteral("SELECT string_agg(idadmembre::text, ',' ORDER BY idadmembre) FROM groupesadlink "
                                  "WHERE idadgroupe=%1")
                       .arg(*copy)),
            QStringLiteral("%1,%2").arg(m1).arg(m2));
        // A key that does not exist gives an empty result and adds no row. The four holders are
        // the original, its two members and the one copy.
        QVERIFY(!DuplicateHolder(*m_c, 999999, "(copy)").has_value());
        QCOMPARE(count("ad"), 4);
    }

    // Merges B and C into the kept holder with at least one row in each referencing table,
    // including links that become duplicates or point at the kept holder itself once the keys
    // change.
    void mergingHoldersRepointsEveryTable()
    {
        const int keep = holder("Gardé", "isgroupead=true"), b = holder("Doublon B", "isgroupead=true"),
                  c = holder("Doublon C");
        const int x = holder("X"), z = holder("Z"), g = holder("Groupe G", "isgroupead=true"),
                  g2 = holder("Groupe G2", "isgroupead=true"), dead = holder("Défunt"), heir = holder("Héritier");
        const QString w = scalar("INSERT INTO oeu (titrelong) VALUES ('W') RETURNING idoeu");
        const QString soc = scalar("INSERT INTO societes (nom) VALUES ('S') RETURNING idsociete");
        const QString k = scalar("INSERT INTO contrats (libelle) VALUES ('K') RETURNING idcontrat");
        // The extcg row below refers to this key.
        m_c->exec("INSERT INTO sprd (idsprd,name) VALUES (58,'SACEM')");
        // The markers are filled in the order of the arg() calls: 1 to 3 are the kept holder, B
        // and C, 4 and 5 the members X and Z, 6 and 7 the groups G and G2, 8 the deceased, 9 the
        // work, 10 the society, 11 the contract and 12 the heir. A new value has to go at the end,
        // or all the later numbers shift.
        const QString sql =
            QStringLiteral(
                "INSERT INTO codesad (idad,codetype,code,ismain) VALUES "
                "(%1,'IPI','1',true),(%2,'IPI','2',true),(%2,'CoAd','3',true),(%3,'CoAd','4',false);"
                "INSERT INTO soldes (idad,idsociete) VALUES (%2,%10),(%1,%10);"
                "INSERT INTO copyrightad (idoeu,idad) VALUES (%9,%1),(%9,%2),(%9,%3);"
                "INSERT INTO creditsex (idad,montant) VALUES (%3,5);"
                "INSERT INTO reglements (idad) VALUES (%2);"
                "INSERT INTO royaltiesad (idad,qpdep) VALUES (%2,50);"
                "INSERT INTO royaltiesad (idad,idcontrat) VALUES (%3,%11);"
                "INSERT INTO payments (idad,idsociete,amount,dateinperiod) VALUES (%2,%10,10,'2023-01-01');"
                // the kept group has X; B, a group too, has X and Z; B is a member of the kept
                // group; G has B and C; G2 has the kept one and B
                "INSERT INTO groupesadlink (idadgroupe,idadmembre) VALUES "
                "(%1,%4),(%2,%4),(%2,%5),(%1,%2),(%6,%2),(%6,%3),(%7,%1),(%7,%2);"
                "INSERT INTO extcg (idsprd,idadcedant,idadcessionnaire) VALUES (58,%2,%3);"
                "INSERT INTO ctract (idcontrat,idad,isassignor) VALUES (%11,%2,true);"
                // B heir of the deceased, C deceased with an heir, B heir of C
                "INSERT INTO deceasedadlinks (idaddeceased,idadalive,share) VALUES (%8,%2,50),(%3,%12,50),(%3,%2,50);"
                "INSERT INTO ctractspec (idcontrat,idad) VALUES (%11,%3);"
                "UPDATE contrats SET idadgest=%2 WHERE idcontrat=%11;"
                "UPDATE ad SET idadapayer=%2 WHERE idad=%4; UPDATE ad SET idadapayer=%3 WHERE idad=%1;"
                "INSERT INTO bmdocs (idad,idsociete) VALUES (%3,%10);"
                "INSERT INTO zquoteparts (idad) VALUES (%2);"
                "INSERT INTO thirdparty (nom,catexpreplacelastadmwithidad) VALUES ('T',%3)")
                .arg(keep)
                .arg(b)
                .arg(c)
                .arg(x)
                .arg(z)
                .arg(g)
                .arg(g2)
                .arg(dead)
                .arg(w)
                .arg(soc)
                .arg(k)
                .arg(heir);
        m_c->exec(sql);

        QHash<QString, int> before;
        for (const auto& [t, col] : HolderReferences)
            before[t] = count(t);
        // The kept holder is part of the list, as it is when the user picks one of the selected
        // rows to keep.
        const QString list = QStringLiteral("%1,%2,%3").arg(keep).arg(b).arg(c);
        // The repointing runs as a callback inside the merge, so it succeeds or is undone together
        // with the deletion of B and C.
        QVERIFY(MergeRecords(*m_c, keep, list, holderMerge(),
                             [&](qlonglong kept, const QString& ids) { RepointMergedHolders(*m_c, kept, ids); }));

        // Nothing left pointing at a removed holder; the removed are gone.
        for (const auto& [t, col] : HolderReferences)
            QVERIFY2(scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IN (%3,%4)").arg(t, col).arg(b).arg(c))
                         == "0",
                     qPrintable(t + "." + col));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM ad WHERE idad IN (%1,%2)").arg(b).arg(c)), QString("0"));
        // No row lost, but the memberships and heirs the merge made twice or
        // made of the kept holder itself.
        for (const auto& [t, col] : HolderReferences) {
            // Of eight memberships four go: B>X repeats kept>X, kept>B becomes kept>kept, and G
            // and G2 each end up with the kept holder twice. Of the heirs, C>B becomes kept>kept.
            // In ad, B and C themselves go.
            const int lost = t == "groupesadlink" ? 4 : t == "deceasedadlinks" ? 1 : t == "ad" ? 2 : 0;
            QCOMPARE(count(t), before[t] - lost);
        }
        // Keys grow in the order of creation, so the kept group comes before G and G2. Z has
        // joined it from B.
        QCOMPARE(scalar(QStringLiteral("SELECT string_agg(idadgroupe || '>' || idadmembre, ',' ORDER BY idadgroupe, "
                                       "idadmembre) FROM groupesadlink")),
                 QStringLiteral("%1>%2,%1>%3,%4>%1,%5>%1").arg(keep).arg(x).arg(z).arg(g).arg(g2));
        // C's heir is now the kept holder's heir, and B's place as heir of the deceased has passed
        // to the kept holder.
        QCOMPARE(scalar(QStringLiteral("SELECT string_agg(idaddeceased || '>' || idadalive, ',' ORDER BY idaddeceased) "
                                       "FROM deceasedadlinks")),
                 QStringLiteral("%1>%2,%3>%4").arg(keep).arg(heir).arg(dead).arg(keep));
        // One code was the kept holder's own, two came from B and one from C. Joined with ||, a
        // boolean is written out as "false" rather than "f".
        QCOMPARE(
            scalar(QStringLiteral("SELECT count(*) || '|' || bool_or(ismain) FROM codesad WHERE idad=%1").arg(keep)),
            QString("4|false")); // every code moved, none main, the kept one's included
        // X was paid through B and is now paid through the kept holder.
        QCOMPARE(scalar(QStringLiteral("SELECT idadapayer FROM ad WHERE idad=%1").arg(x)), QString::number(keep));
        // The kept holder was paid through C. Repointed like the others it would be paid through
        // itself, so the field is emptied instead.
        QCOMPARE(scalar(QStringLiteral("SELECT idadapayer IS NULL FROM ad WHERE idad=%1").arg(keep)), QString("t"));
    }

    // Makes one update fail partway through the merge and checks that the earlier changes are
    // undone, the error is reported and the connection stays usable.
    void aFailureInTheMiddleChangesNothing()
    {
        const int keep = holder("Gardé"), b = holder("Doublon");
        const QString w = scalar("INSERT INTO oeu (titrelong) VALUES ('W') RETURNING idoeu");
        const QString soc = scalar("INSERT INTO societes (nom) VALUES ('S') RETURNING idsociete");
        // The duplicate has rows in several tables, not only in the payments that will fail. The
        // kept holder's code is marked main because a successful merge clears that mark, so a
        // partial one would show.
        m_c->exec(
            QStringLiteral("INSERT INTO codesad (idad,codetype,code,ismain) VALUES (%1,'IPI','1',true);"
                           "INSERT INTO copyrightad (idoeu,idad) VALUES (%3,%1),(%3,%2);"
                           "INSERT INTO soldes (idad,idsociete) VALUES (%2,%4);"
                           "INSERT INTO payments (idad,idsociete,amount,dateinperiod) VALUES (%2,%4,1,'2023-01-01')")
                .arg(keep)
                .arg(b)
                .arg(w, soc));
        // The payments refuse to move: the seventh statement fails.
        m_c->exec("CREATE FUNCTION pg_temp.refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                  "RAISE EXCEPTION 'payments are locked'; END $$;"
                  "CREATE TRIGGER refuse BEFORE UPDATE ON payments FOR EACH ROW EXECUTE FUNCTION pg_temp.refuse()");
        // Taken once the rows and the trigger are in place, so that the merge is the only thing
        // that can make the second snapshot differ.
        const QString before = snapshot();
        // Has to exist before the merge starts, because the error arrives as a message to the user
        // and not as an exception.
        test::RecordingPrompter prompts;
        QVERIFY(!MergeRecords(*m_c, keep, QStringLiteral("%1,%2").arg(keep).arg(b), holderMerge(),
                              [&](qlonglong kept, const QString& ids) { RepointMergedHolders(*m_c, kept, ids); }));
        // value(0) gives an empty text when no message came, so the check fails instead of reading
        // past the end of the list.
        QVERIFY(prompts.messages.value(0).contains("payments are locked"));
        QCOMPARE(snapshot(), before);
        // The snapshot already covers ad; this count states plainly that the duplicate is still
        // there.
        QCOMPARE(scalar("SELECT count(*) FROM ad"), QString("2"));
        QVERIFY(!m_c->inTransaction());
    }

    // Follows one contract through the list, a copy, marking and deletion, with a second contract
    // beside it that must stay as it is throughout.
    void contractsDeletedCopiedMarked()
    {
        const int a = holder("Cédant"), b = holder("Cessionnaire");
        const int k =
            scalar("INSERT INTO contrats (libelle,idtypecontrat) VALUES ('Edition X',4) RETURNING idcontrat").toInt();
        const int other =
            scalar("INSERT INTO contrats (libelle,idtypecontrat) VALUES ('Autre',1) RETURNING idcontrat").toInt();
        // The second contract gets an assignor too, so its empty party columns in the list can
        // only come from its type.
        m_c->exec(QStringLiteral(
                      "INSERT INTO ctract (idcontrat,idad,isassignor) VALUES (%1,%2,true),(%1,%3,false),(%4,%2,true);"
                      "INSERT INTO royaltiesad (idcontrat,idad,qpdep) VALUES (%1,%2,40),(%1,%3,60)")
                      .arg(k)
                      .arg(a)
                      .arg(b)
                      .arg(other));
        // The list: the parties of type 4 and 5 contracts only.
        db::Query list(*m_c, QString::fromLatin1(ContractListSql::List));
        list.open();
        // One row per contract: the two parties of the first one fill two columns and do not
        // double the row.
        QCOMPARE(list.rowCount(), 2);
        // locate() moves to the row it finds, and the value() and isNull() calls after it read
        // that row.
        QVERIFY(list.locate({"idcontrat"}, {k}));
        QCOMPARE(list.value(u"idadcedant").toInt(), a);
        QCOMPARE(list.value(u"idadcess").toInt(), b);
        QVERIFY(list.locate({"idcontrat"}, {other}));
        QVERIFY(list.isNull(u"idadcedant") && list.isNull(u"idadcess"));

        const int copy = DuplicateContract(*m_c, k, "(copy)");
        // New keys are handed out in rising order, so a larger key shows that a new contract was
        // made and not an existing one returned.
        QVERIFY(copy > other);
        QCOMPARE(
            scalar(QStringLiteral("SELECT libelle || '|' || idtypecontrat FROM contrats WHERE idcontrat=%1").arg(copy)),
            QString("Edition X (copy)|4"));
        // The copied shares keep the holders and their percentages; only the contract key is new.
        QCOMPARE(scalar(QStringLiteral("SELECT string_agg(idad || ':' || qpdep, ',' ORDER BY qpdep) FROM royaltiesad "
                                       "WHERE idcontrat=%1")
                            .arg(copy)),
                 QStringLiteral("%1:40,%2:60").arg(a).arg(b));
        QCOMPARE(scalar(QStringLiteral("SELECT string_agg(idad || ':' || isassignor, ',' ORDER BY idad) FROM ctract "
                                       "WHERE idcontrat=%1")
                            .arg(copy)),
                 QStringLiteral("%1:true,%2:false").arg(a).arg(b));
        // Two rows of the original and two of the copy, which shows that the shares were copied
        // and not moved.
        QCOMPARE(count("royaltiesad"), 4); // the original's rows stay
        // A missing contract is reported as -1, unlike DuplicateHolder(), which returns an empty
        // optional.
        QCOMPARE(DuplicateContract(*m_c, 999999, "(copy)"), -1);

        // The second contract is left out of the keys and has to remain active, which it is
        // without having been set so here.
        MarkContractsActive(*m_c, {k, copy}, false);
        QCOMPARE(scalar("SELECT string_agg(libelle || ':' || isactive, ',' ORDER BY idcontrat) FROM contrats"),
                 QString("Edition X:false,Autre:true,Edition X (copy):false"));
        // Only the original is switched back on, so the call works in both directions.
        MarkContractsActive(*m_c, {k}, true);
        QCOMPARE(scalar(QStringLiteral("SELECT isactive FROM contrats WHERE idcontrat=%1").arg(k)), QString("t"));

        // The contract's parties and shares have to go with it, as the three counts below show.
        DeleteContract(*m_c, k);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM contrats WHERE idcontrat=%1").arg(k)), QString("0"));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM ctract WHERE idcontrat=%1").arg(k)), QString("0"));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM royaltiesad WHERE idcontrat=%1").arg(k)), QString("0"));
        // One party of the second contract and two of the copy: deleting the original does not
        // touch the rows its copy received.
        QCOMPARE(count("ctract"), 3); // the others' parties stay
    }
};

VESK_TEST_MAIN(TestListRulesDb)
#include "tst_listrules_db.moc"
