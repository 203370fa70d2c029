/*
 * Runs ScppDatabaseReference against a test database and checks the label codes and discs it
 * supplies to the SCPP writer. Each test inserts the rows that should be found together with near
 * misses that should not, then queries through the reference object. The inserts follow the links
 * between the rows: lists before their items, groups and works before the rows that join them, and
 * all of them before the query.
 */
#include "catalogue_export/catalogexport_scppdb.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include "platform/db/Connection.h"

using namespace vesk;

namespace {
// The statement has to end in RETURNING: the new id is taken from the first column of the first
// row.
int insert(db::Connection& c, const QString& sql)
{
    return c.exec(sql).text(0, 0).toInt();
}

// Accepts a database that already holds these lists, so it can be called whatever the setup has
// put there.
void addLists(db::Connection& c)
{
    c.exec(QStringLiteral("INSERT INTO lists (listname) VALUES ('Label codes SCPP'), ('Autre liste')"
                          " ON CONFLICT DO NOTHING"));
}
} // namespace

class TestCatalogExportScppDb : public QObject {
    Q_OBJECT

private slots:
    // The label list of the declaration: only its own list, only items with
    // a value, in the list's order; names are sent as values, so quotes and
    // "%1" in them stay as they are.
    void readsTheLabelCodes()
    {
        test::ConnectedDatabase d;
        addLists(*d.c);
        // Two of the four rows drop out, the one with a NULL value and the one from the other
        // list. The two spellings of the same name both stay, since the query leaves duplicates to
        // the writer.
        d.c->exec(QStringLiteral("INSERT INTO listitems (listname, key, value) VALUES"
                                 " ('Label codes SCPP', 'O''Brien %1 Records', 'LBL001'),"
                                 " ('Label codes SCPP', 'Sans valeur', NULL),"
                                 " ('Autre liste', 'Alpha', 'X'),"
                                 " ('Label codes SCPP', 'o''brien %1 records', 'LBL009')"));
        ScppDatabaseReference ref(*d.c);
        const QList<QPair<QString, QString>> codes = ref.LabelCodes();
        QCOMPARE(codes.size(), 2);
        QCOMPARE(codes[0].first, QStringLiteral("O'Brien %1 Records"));
        QCOMPARE(codes[0].second, QStringLiteral("LBL001"));

        // the writer keeps the first of two keys that differ by case only
        test::RecordingPrompter prompter;
        // Building the exporter reads the codes and stores them under upper-case keys, so the
        // second spelling meets the first and is reported instead of replacing LBL001.
        ScppExporter x({}, QStringLiteral("SCPP"), 1, QStringLiteral("Zel"), false,
                       std::make_shared<ScppDatabaseReference>(*d.c));
        QCOMPARE(x.labelscppids.size(), 1);
        QCOMPARE(x.labelscppids.value(QStringLiteral("O'BRIEN %1 RECORDS")), QStringLiteral("LBL001"));
        QCOMPARE(prompter.messages.size(), 1);
    }

    // The discs of a work: its groups of type 2 only, their totals over the
    // ISRC codes of the disc's album reference, the label's id found
    // without regard to case.
    void readsTheDiscsOfAWork()
    {
        test::ConnectedDatabase d;
        db::Connection& c = *d.c;
        addLists(c);
        c.exec(QStringLiteral("INSERT INTO listitems (listname, key, value) VALUES"
                              " ('Label codes SCPP', 'ALPHA RECORDS', 'LBL001')"));
        const int disc =
            insert(c, QStringLiteral("INSERT INTO groupes (nom, idtypegroupe, rec_albumref, rec_albumtitle,"
                                     " rec_upc, rec_label, rec_performer)"
                                     " VALUES ('Disque', 2, 'ZEL001', 'Album & Co', '3760000000017',"
                                     " 'Alpha Records', 'Chanteur') RETURNING idgroupe"));
        const int bare =
            insert(c, QStringLiteral("INSERT INTO groupes (nom, idtypegroupe, rec_albumref, rec_albumtitle)"
                                     " VALUES ('Nu', 2, 'ZEL002', 'Best of') RETURNING idgroupe"));
        // Shares its album reference with the first disc, so only the group type can keep it out
        // of the result.
        const int other = insert(c, QStringLiteral("INSERT INTO groupes (nom, idtypegroupe, rec_albumref)"
                                                   " VALUES ('Pas un disque', 1, 'ZEL001') RETURNING idgroupe"));
        const int work = insert(c, QStringLiteral("INSERT INTO oeu (titrelong) VALUES ('Un') RETURNING idoeu"));
        const int neighbour = insert(c, QStringLiteral("INSERT INTO oeu (titrelong) VALUES ('Deux') RETURNING idoeu"));
        const int alone = insert(c, QStringLiteral("INSERT INTO oeu (titrelong) VALUES ('Trois') RETURNING idoeu"));
        const auto link = [&c](int g, int w) {
            c.exec(QStringLiteral("INSERT INTO oegroupes (idgroupe, idoeu) VALUES ($1, $2)"),
                   {db::toWire(g), db::toWire(w)});
        };
        for (int g : {disc, bare, other})
            link(g, work);
        // Puts a second work on the disc, whose track must count in the totals even though only
        // the first work is queried.
        link(disc, neighbour);
        // Every code carries ZEL001, so the second disc has no tracks to add up.
        const auto code = [&c](int w, const char* type, const char* value, int duration) {
            c.exec(QStringLiteral("INSERT INTO codesoeuvres (idoeu, codetype, code, albumref, duree)"
                                  " VALUES ($1, $2, $3, 'ZEL001', $4)"),
                   {db::toWire(w), db::toWire(QString::fromLatin1(type)), db::toWire(QString::fromLatin1(value)),
                    db::toWire(duration)});
        };
        // the disc's totals count the ISRC codes of every work on it
        code(work, "ISRC", "FRZ039900001", 185);
        code(neighbour, "ISRC", "FRZ039900002", 3540);
        // An ISWC is no track: with it the disc would total 4724 seconds and 3 tracks, not 185 +
        // 3540 = 3725 and 2.
        code(neighbour, "ISWC", "T0000000011", 999);

        ScppDatabaseReference ref(c);
        const QList<ScppDisc> discs = ref.DiscsOfWork(work);
        QCOMPARE(discs.size(), 2);
        QCOMPARE(discs[0].rec_albumref, QStringLiteral("ZEL001"));
        QCOMPARE(discs[0].rec_albumtitle, QStringLiteral("Album & Co"));
        QCOMPARE(discs[0].rec_upc, QStringLiteral("3760000000017"));
        QCOMPARE(discs[0].rec_label, QStringLiteral("Alpha Records"));
        QCOMPARE(discs[0].rec_performer, QStringLiteral("Chanteur"));
        QCOMPARE(discs[0].totaltime, std::optional<int>(3725));
        QCOMPARE(discs[0].nbtracks, 2);
        QCOMPARE(discs[0].labelscppid, std::optional<QString>(QStringLiteral("LBL001")));
        QCOMPARE(discs[1].rec_upc, QString());
        QCOMPARE(discs[1].rec_label, QString());
        // With no matching code the total is absent, not 0, while the track count is 0.
        QVERIFY(!discs[1].totaltime);
        QCOMPARE(discs[1].nbtracks, 0);
        QVERIFY(!discs[1].labelscppid);
        QVERIFY(ref.DiscsOfWork(alone).isEmpty());
    }
};

VESK_TEST_MAIN(TestCatalogExportScppDb)
#include "tst_catalogexport_scppdb.moc"
