// Merging two works on a real database: every table that refers to works
// counted for both before and after (nothing lost, nothing left on the
// removed work), the switches for share chains and rates, the duplicates a
// merge folds, the kept work's empty fields filled, and a refused merge
// that leaves everything as it was.
#include "platform/db/Query.h"
#include "records/MergeWorks.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QSet>
#include <QTest>

using namespace vesk;
using namespace vesk::worktools;

// Builds pairs of works with plain SQL, merges them through MergeWorks and reads the tables back
// with SQL, so a merge is judged by what is stored. initTestCase opens one database for the whole
// class and inserts the holder, company and tag that fill() refers to; the slots share it and
// leave their rows behind, so checks count per work or against totals taken just before the merge.
// work() comes before fill(), which needs the new id. Two slots compare WorkMergeFields and
// MergedTables with the live schema, and the slots that move rows then take their table list from
// MergedTables.
class TestMergeWorks : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after m_db because members are destroyed in reverse order: the connection goes
    // before the database it is open on.
    std::unique_ptr<db::Connection> m_conn;
    // Ids set once by initTestCase and then shared by the works that fill() equips; 0 until then.
    int m_ad = 0, m_soc = 0, m_tag = 0;

    // First column of the first row. No row gives an invalid QVariant, which toInt() turns into 0
    // and toString() into an empty string, so a missing row shows up as a failed comparison and
    // not as a crash.
    QVariant scalar(const QString& sql)
    {
        db::Query q(*m_conn, sql);
        q.open();
        return q.isEmpty() ? QVariant() : q.value(0);
    }
    // The statement has to return the new id as its first column, hence the RETURNING clause in
    // each call. It goes through scalar() because the insert is opened like a query and its id
    // read from the result.
    int insert(const QString& sql) { return scalar(sql).toInt(); }
    void exec(const QString& sql) { m_conn->exec(sql); }
    int count(const QString& table, int idoeu)
    {
        return scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE idoeu=%2").arg(table).arg(idoeu)).toInt();
    }
    // One row in every table that refers to works, and two in the share
    // chain and the rates; codes and groups of its own.
    void fill(int w, const QString& tag)
    {
        // These tables take a row that carries nothing but the work's id. Those that need more
        // columns or a parent row have their own statement below.
        for (const char* t :
             {"autorisations", "doeu", "foeu", "rights", "exploitations_cine_oeuvres", "exploitations_pubs", "formats",
              "roeu", "soused", "importdetails", "exports", "zdroits", "zquoteparts"})
            exec(QStringLiteral("INSERT INTO %1(idoeu) VALUES (%2)").arg(QLatin1String(t)).arg(w));
        // Two equal rows per work. A full merge must show 2 + 2 = 4 on the kept work, which also
        // proves that equal rows in these two tables are not folded as groups and codes are.
        for (int i = 0; i < 2; ++i) {
            exec(QStringLiteral("INSERT INTO copyrightad(idoeu,idad,role) VALUES (%1,%2,'A')").arg(w).arg(m_ad));
            exec(QStringLiteral("INSERT INTO royaltiesad(idoeu,idad,qpdep) VALUES (%1,%2,10)").arg(w).arg(m_ad));
        }
        // The tag is the code, so it must differ between the two works: with the same type and
        // code a merge folds the rows, and the sums in everyRowMoved would come out one short.
        exec(QStringLiteral("INSERT INTO codesoeuvres(idoeu,codetype,code,ismain) VALUES (%1,'SACEM','%2',TRUE)")
                 .arg(w)
                 .arg(tag));
        exec(QStringLiteral("INSERT INTO subtitles(idoeu,title) VALUES (%1,'%2')").arg(w).arg(tag));
        // A group for this work alone. Two works in one group would end as a single link after the
        // merge.
        const int g = insert(QStringLiteral("INSERT INTO groupes(nom) VALUES ('%1') RETURNING idgroupe").arg(tag));
        exec(QStringLiteral("INSERT INTO oegroupes(idgroupe,idoeu) VALUES (%1,%2)").arg(g).arg(w));
        // The tag, unlike the group, is shared by every filled work, and both links are still
        // expected after a merge: 1 + 1 = 2.
        exec(QStringLiteral("INSERT INTO taglinks(idtag,idoeu) VALUES (%1,%2)").arg(m_tag).arg(w));
        // A document of its own as well, since two works on the same document make the merge fail;
        // refusedMergeLeavesAll sets up that very case by hand.
        const int doc = insert(
            QStringLiteral("INSERT INTO bmdocs(doctype,idsociete) VALUES ('F',%1) RETURNING idbmdoc").arg(m_soc));
        exec(QStringLiteral("INSERT INTO bmdocitem(idbmdoc,idoeu) VALUES (%1,%2)").arg(doc).arg(w));
        // This row has no work id, so it does not raise the work's own count in exports, which
        // stays at the one row from the loop above.
        const int exp = insert("INSERT INTO exports(nomfichier) VALUES ('x') RETURNING idexport");
        exec(QStringLiteral("INSERT INTO exports_oeuvres(idexport,idoeu) VALUES (%1,%2)").arg(exp).arg(w));
    }
    // Extra columns and their values come as two strings that each begin with a comma and must
    // list the same number of items. A null title writes NULL, while an empty one would write ''.
    // Texts are pasted between quotes, so an apostrophe has to be doubled by the caller.
    int work(const QString& title, const QString& more = {}, const QString& values = {})
    {
        return insert(
            QStringLiteral("INSERT INTO oeu(titrelong%1) VALUES (%2%3) RETURNING idoeu")
                .arg(more, title.isNull() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(title), values));
    }

private Q_SLOTS:
    void initTestCase();
    void fieldsMatchTheSchema();
    void everyTableFollows();
    void initialEntry_data();
    void initialEntry();
    void everyRowMoved_data();
    void everyRowMoved();
    void duplicatesFolded();
    void emptyFieldsFilled();
    void refusedMergeLeavesAll();
    void oneWorkTwiceRefused();
};

void TestMergeWorks::initTestCase()
{
    // Qt Test calls this slot once before the others, so the database is not renewed between slots
    // or data rows.
    m_db = std::make_unique<test::FreshDatabase>();
    m_conn = m_db->connect();
    m_ad = insert("INSERT INTO ad(nom) VALUES ('Dupont') RETURNING idad");
    m_soc = insert("INSERT INTO societes(nom,ville) VALUES ('Édition','Paris') RETURNING idsociete");
    m_tag = insert("INSERT INTO tags(name) VALUES ('T') RETURNING idtag");
}

void TestMergeWorks::fieldsMatchTheSchema()
{
    // The 79 columns of the work the merge reads, each of the kind it merges.
    QCOMPARE(WorkMergeFields().size(), 79);
    // Catches a column listed twice. Without it one duplicate and one omission would cancel out
    // and the count would still be 79.
    QSet<QString> names;
    for (const MergeField& f : WorkMergeFields()) {
        const QString type =
            scalar(QStringLiteral("SELECT data_type FROM information_schema.columns WHERE table_name='oeu' "
                                  "AND column_name='%1'")
                       .arg(QLatin1String(f.name)))
                .toString();
        // A name the table does not have finds no schema row, so its type is empty and the test
        // stops here with that name.
        QVERIFY2(!type.isEmpty(), f.name);
        QVERIFY2(!names.contains(QLatin1String(f.name)), f.name);
        names.insert(QLatin1String(f.name));
        // Starts false so that a kind without a case below fails instead of passing unnoticed.
        bool fits = false;
        switch (f.kind) {
        case MergeKind::Text: fits = type == u"character varying" || type == u"text"; break;
        case MergeKind::Integer: fits = type == u"integer"; break;
        case MergeKind::DateTime: fits = type.startsWith(u"timestamp"); break;
        case MergeKind::Date: fits = type == u"date"; break;
        // The blank in "time " matters: it accepts "time without time zone" but not "timestamp
        // without time zone", so a timestamp column marked as not merged fails.
        case MergeKind::NotMerged:
            fits = type == u"boolean" || type == u"double precision" || type.startsWith(u"time ");
            break;
        }
        QVERIFY2(fits, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(f.name), type)));
    }
}

// The live schema is the reference: once a table gains an idoeu column, this fails until
// MergedTables names it. Views are left out by the BASE TABLE condition, and oeu because its row
// is the work itself.
void TestMergeWorks::everyTableFollows()
{
    // Every table with a work column, and no other, follows the kept work.
    db::Query q(*m_conn, QStringLiteral(
                             "SELECT c.table_name FROM information_schema.columns c JOIN information_schema.tables t "
                             "USING (table_schema, table_name) WHERE c.column_name='idoeu' AND c.table_schema='public' "
                             "AND t.table_type='BASE TABLE' AND c.table_name<>'oeu'"));
    q.open();
    QSet<QString> tables;
    for (int r = 0; r < q.rowCount(); ++r)
        tables.insert(q.valueAt(r, 0).toString());
    const QStringList merged = MergedTables(false, false);
    // Compared as sets, so order does not matter but a missing table and a surplus one both fail.
    QCOMPARE(QSet<QString>(merged.begin(), merged.end()), tables);
    // With both switches on exactly two tables drop out; the next two checks tie each switch to
    // its own table.
    QCOMPARE(MergedTables(true, true).size(), merged.size() - 2);
    QVERIFY(!MergedTables(true, false).contains(QStringLiteral("copyrightad")));
    QVERIFY(!MergedTables(false, true).contains(QStringLiteral("royaltiesad")));
}

void TestMergeWorks::initialEntry_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("kept");
    QTest::newRow("smaller first") << 12 << 30 << 1;
    QTest::newRow("smaller second") << 30 << 12 << 2;
}

// The result is an entry number, 1 or 2, not a work id. Swapping the arguments must therefore turn
// it into 3 - kept: 12 and 30 give 1, 30 and 12 give 2, and work 12 is kept both times.
void TestMergeWorks::initialEntry()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, kept);
    QCOMPARE(InitialEntryToKeep(first, second), kept);
    QCOMPARE(InitialEntryToKeep(second, first), 3 - kept); // "Permuter" is the other order
}

void TestMergeWorks::everyRowMoved_data()
{
    QTest::addColumn<bool>("ignoreCopyright");
    QTest::addColumn<bool>("ignoreRoyalties");
    QTest::newRow("everything") << false << false;
    QTest::newRow("without the share chain") << true << false;
    QTest::newRow("without the rates") << false << true;
    QTest::newRow("without either") << true << true;
}

// Runs once per combination of switches on the same database, so rows of earlier runs are still
// there. That is why the whole-table totals are taken afresh for each run.
void TestMergeWorks::everyRowMoved()
{
    QFETCH(bool, ignoreCopyright);
    QFETCH(bool, ignoreRoyalties);
    const int keep = work(QStringLiteral("Gardée"));
    const int remove = work(QStringLiteral("Supprimée"));
    // Building the tag from the id keeps codes and group names distinct across all runs, and K
    // sorts before R in the code list compared at the end.
    fill(keep, QStringLiteral("K%1").arg(keep));
    fill(remove, QStringLiteral("R%1").arg(remove));
    // The full list even when a switch is on, so that the tables left out of the merge are checked
    // too.
    const QStringList tables = MergedTables(false, false);
    QHash<QString, int> kept, removed, total;
    for (const QString& t : tables) {
        kept[t] = count(t, keep);
        removed[t] = count(t, remove);
        total[t] = scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t)).toInt();
        // A table that fill() misses would otherwise pass with 0 + 0 = 0 and hide rows the merge
        // forgot.
        QVERIFY2(kept[t] > 0 && removed[t] > 0, qPrintable(t));
    }

    MergeWorks(*m_conn, keep, remove, ignoreCopyright, ignoreRoyalties);
    // The merge has to close its own transaction, because the connection is reused by the checks
    // below and by later slots.
    QVERIFY(!m_conn->inTransaction());
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM oeu WHERE idoeu=%1").arg(remove)).toInt(), 0);
    for (const QString& t : tables) {
        const bool left = (ignoreCopyright && t == u"copyrightad") || (ignoreRoyalties && t == u"royaltiesad");
        QVERIFY2(count(t, remove) == 0, qPrintable(t));
        if (left) {
            // Left out: the kept work's rows unchanged, the other's gone with it.
            QVERIFY2(count(t, keep) == kept[t], qPrintable(t));
            QVERIFY2(scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t)).toInt() == total[t] - removed[t],
                     qPrintable(t));
        } else {
            QVERIFY2(count(t, keep) == kept[t] + removed[t], qPrintable(t));
            // An unchanged total, together with the sum above, shows that no row was added or
            // dropped on some other work.
            QVERIFY2(scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t)).toInt() == total[t], qPrintable(t));
        }
    }
    // The removed work's codes arrive, none of them main.
    QCOMPARE(
        scalar(QStringLiteral("SELECT string_agg(code||':'||ismain,',' ORDER BY code) FROM codesoeuvres WHERE idoeu=%1")
                   .arg(keep))
            .toString(),
        QStringLiteral("K%1:true,R%2:false").arg(keep).arg(remove));
}

void TestMergeWorks::duplicatesFolded()
{
    const int keep = work(QStringLiteral("A"));
    const int remove = work(QStringLiteral("B"));
    const int g = insert("INSERT INTO groupes(nom) VALUES ('G') RETURNING idgroupe");
    const int h = insert("INSERT INTO groupes(nom) VALUES ('H') RETURNING idgroupe");
    // Three links: the kept work in G, the removed one in G and in H. Moving them blindly would
    // put the kept work in G twice; the result has to be G and H once each.
    exec(QStringLiteral("INSERT INTO oegroupes(idgroupe,idoeu) VALUES (%1,%2),(%1,%3),(%4,%3)")
             .arg(g)
             .arg(keep)
             .arg(remove)
             .arg(h));
    // Both carry the same ISWC: the kept one's stays (and stays main); the
    // royalty line that named the other's names it.
    const int kc =
        insert(QStringLiteral("INSERT INTO codesoeuvres(idoeu,codetype,code,ismain) VALUES (%1,'ISWC','T-1',TRUE) "
                              "RETURNING idcodeoeuvre")
                   .arg(keep));
    // Same type and code as the kept work's row but another id. This is the row that folds away,
    // so anything pointing to it has to be redirected to kc.
    const int rc =
        insert(QStringLiteral("INSERT INTO codesoeuvres(idoeu,codetype,code,ismain) VALUES (%1,'ISWC','T-1',TRUE) "
                              "RETURNING idcodeoeuvre")
                   .arg(remove));
    // Main on the removed work, and the kept one has no SACEM code at all. It still arrives as not
    // main, as the comparison below shows.
    exec(QStringLiteral("INSERT INTO codesoeuvres(idoeu,codetype,code,ismain) VALUES (%1,'SACEM','S-9',TRUE)")
             .arg(remove));
    // Depends on the code row about to disappear, so both of its references must change: the work
    // to keep and the code to kc.
    const int line = insert(
        QStringLiteral("INSERT INTO rights(idoeu,idcodeoeuvre) VALUES (%1,%2) RETURNING idright").arg(remove).arg(rc));

    MergeWorks(*m_conn, keep, remove, false, false);
    QCOMPARE(
        scalar(QStringLiteral("SELECT string_agg(idgroupe::text,',' ORDER BY idgroupe) FROM oegroupes WHERE idoeu=%1")
                   .arg(keep))
            .toString(),
        QStringLiteral("%1,%2").arg(g).arg(h));
    QCOMPARE(
        scalar(QStringLiteral(
                   "SELECT string_agg(codetype||code||ismain,',' ORDER BY codetype) FROM codesoeuvres WHERE idoeu=%1")
                   .arg(keep))
            .toString(),
        QStringLiteral("ISWCT-1true,SACEMS-9false"));
    QCOMPARE(
        scalar(QStringLiteral("SELECT idoeu||':'||idcodeoeuvre FROM rights WHERE idright=%1").arg(line)).toString(),
        QStringLiteral("%1:%2").arg(keep).arg(kc));
}

void TestMergeWorks::emptyFieldsFilled()
{
    // Covers the different ways to be empty or filled: a text, FALSE, an empty string, NULL and a
    // string of blanks. Columns not named here, such as lyrics, are left unset and so count as
    // empty.
    const int keep =
        work(QString(), ",interprete,domainepublic,observations,fraisengages,cotage", ",'Moi',FALSE,'',NULL,'   '");
    const int remove =
        work(QStringLiteral("Titre de l''autre"),
             ",interprete,domainepublic,observations,fraisengages,idsociete,datedepotsacem,"
             "date_premiereexploitation,numexporthrf2,cotage,lyrics",
             QStringLiteral(",'Lui',TRUE,'Notes',5,%1,'2020-03-04 05:06:07','2019-01-02',7,'C-1','la'").arg(m_soc));
    // work() wrote NULL for the null title; turning it into '' makes the title test the empty
    // string, which must be filled just as NULL is.
    exec(QStringLiteral("UPDATE oeu SET titrelong='' WHERE idoeu=%1").arg(keep));
    MergeWorks(*m_conn, keep, remove, false, false);
    db::Query q(*m_conn, QStringLiteral("SELECT * FROM oeu WHERE idoeu=%1").arg(keep));
    q.open();
    QCOMPARE(q.value("titrelong").toString(), QStringLiteral("Titre de l'autre")); // empty: taken
    QCOMPARE(q.value("interprete").toString(), QStringLiteral("Moi"));             // filled: kept
    QCOMPARE(q.value("observations").toString(), QStringLiteral("Notes"));
    QCOMPARE(q.value("cotage").toString(), QStringLiteral("   ")); // blanks are a value
    QCOMPARE(q.value("lyrics").toString(), QStringLiteral("la"));
    QCOMPARE(q.value("idsociete").toInt(), m_soc);
    QCOMPARE(q.value("numexporthrf2").toInt(), 7);
    QCOMPARE(q.value("datedepotsacem").toDateTime(), QDateTime(QDate(2020, 3, 4), QTime(5, 6, 7)));
    QCOMPARE(q.value("date_premiereexploitation").toDate(), QDate(2019, 1, 2));
    QCOMPARE(q.value("domainepublic").toBool(), false); // Booleans are not merged
    QVERIFY(q.value("fraisengages").isNull());          // nor amounts

    // Both titles filled: the kept one stays.
    const int a = work(QStringLiteral("Premier"));
    const int b = work(QStringLiteral("Second"));
    MergeWorks(*m_conn, a, b, false, false);
    QCOMPARE(scalar(QStringLiteral("SELECT titrelong FROM oeu WHERE idoeu=%1").arg(a)).toString(),
             QStringLiteral("Premier"));
}

void TestMergeWorks::refusedMergeLeavesAll()
{
    // Both works on one invoice: the line cannot move, nothing is merged.
    const int keep = work(QStringLiteral("Gardée"));
    const int remove = work(QStringLiteral("Supprimée"));
    fill(keep, QStringLiteral("K%1").arg(keep));
    fill(remove, QStringLiteral("R%1").arg(remove));
    // fill() put the kept work on exactly one document, so this finds that one.
    const int doc = insert(QStringLiteral("SELECT idbmdoc FROM bmdocitem WHERE idoeu=%1").arg(keep));
    // The removed work now has two lines, one on its own document and one on the kept work's.
    exec(QStringLiteral("INSERT INTO bmdocitem(idbmdoc,idoeu) VALUES (%1,%2)").arg(doc).arg(remove));
    // Gives the merge a field to fill. If part of it survived the failure, the other work's title
    // would show up here.
    exec(QStringLiteral("UPDATE oeu SET titrelong=NULL WHERE idoeu=%1").arg(keep));
    QHash<QString, QPair<int, int>> before;
    for (const QString& t : MergedTables(false, false))
        before[t] = {count(t, keep), count(t, remove)};
    QVERIFY_THROWS_EXCEPTION(db::Error, MergeWorks(*m_conn, keep, remove, false, false));
    // The failed merge must have rolled back by itself; the counts below would otherwise run
    // inside a broken transaction.
    QVERIFY(!m_conn->inTransaction());
    for (const QString& t : MergedTables(false, false))
        QVERIFY2(before[t] == qMakePair(count(t, keep), count(t, remove)), qPrintable(t));
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM oeu WHERE idoeu=%1").arg(remove)).toInt(), 1);
    QVERIFY(scalar(QStringLiteral("SELECT titrelong FROM oeu WHERE idoeu=%1").arg(keep)).isNull());
}

// Refused with std::invalid_argument and not db::Error, which sets a wrong call apart from a merge
// the database turned down. The work and its two share rows must survive, since here the work to
// remove is also the one to keep.
void TestMergeWorks::oneWorkTwiceRefused()
{
    const int w = work(QStringLiteral("Seule"));
    fill(w, QStringLiteral("S%1").arg(w));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MergeWorks(*m_conn, w, w, false, false));
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM oeu WHERE idoeu=%1").arg(w)).toInt(), 1);
    QCOMPARE(count(QStringLiteral("copyrightad"), w), 2);
}

VESK_TEST_MAIN(TestMergeWorks)
#include "tst_mergeworks.moc"
