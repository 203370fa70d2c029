// Works and chains read from the database into the work model: one chain
// row made a share holder (the SACEM contract codes, the world code of the
// resolved chains), the stored chains with and without administrators and
// sub-publishers, and the work's own fields (recordings, labels, discs).
#include "catalogue_export/catalogexport_loading.h"

#include "platform/db/Connection.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

using namespace vesk;

namespace {

// Runs an INSERT and returns the key it generated, read from row 0, column 0 of the result. The
// statement therefore needs a RETURNING clause naming the key.
int insertKey(db::Connection& c, const QString& sql, const QVariantList& values = {})
{
    return db::exec(c, sql, values).value(0, 0).toInt();
}

// Flattens the holders to "role:name" pairs in list order, such as "A:Auteur,E:Zed Editions", so
// one string comparison checks content and order together.
QString holders(const TWork& w)
{
    QStringList out;
    for (const auto& h : w.shlist)
        out.append(h->role + u':' + h->fullname);
    return out.join(u',');
}

// A work list of the given works, as the run makes it.
void workList(db::Connection& c, const QList<int>& works)
{
    // A temporary table belongs to its database session, so the loader has to use this same
    // connection. Naming pg_temp in the DROP keeps it away from a permanent table of the same
    // name, and IF EXISTS covers the first call.
    c.exec(QStringLiteral("DROP TABLE IF EXISTS pg_temp.tmpworks; CREATE TEMP TABLE tmpworks (idoeu integer)"));
    for (int w : works)
        db::exec(c, QStringLiteral("INSERT INTO tmpworks VALUES ($1)"), {w});
}

} // namespace

// The first test converts a single row in memory and needs no database. The others each open a
// test database, insert works, codes and chain rows, name the works in tmpworks, and then go
// through the loader in its required order: OrderedKeys, LoadBatch, and FillWork with an index
// into that batch.
class TestCatalogExportLoading : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a receiver, a contract code and a territory list, followed by what the holder
    // must contain. The receiver decides whether the contract code is reshaped.
    void holderFromChainRow_data()
    {
        QTest::addColumn<QString>("receiver");
        QTest::addColumn<QString>("codecg");
        QTest::addColumn<QString>("aggtisn");
        QTest::addColumn<QString>("wantCodecg");
        QTest::addColumn<QString>("wantAggtisn");
        QTest::addColumn<QString>("wantName");
        QTest::addColumn<int>("wantGroup");
        QTest::addColumn<QList<int>>("wantCodes");
        // For receiver 058 the code is brought to exactly seven characters, counted from the
        // right: "ZELCG12345678" has 13, and "2345678" remains.
        QTest::newRow("SACEM keeps the last 7") << "058"
                                                << "ZELCG12345678"
                                                << "{250}"
                                                << "2345678"
                                                << "{250}"
                                                << "FR" << 7 << QList<int>{250};
        // Three characters are filled up with four zeros on the left.
        QTest::newRow("SACEM pads a short code") << "058"
                                                 << "123"
                                                 << "{250}"
                                                 << "0000123"
                                                 << "{250}"
                                                 << "FR" << 7 << QList<int>{250};
        // An empty code is padded as well, so the holder gets seven zeros instead of an empty
        // field.
        QTest::newRow("SACEM without contract") << "058"
                                                << ""
                                                << "{250}"
                                                << "0000000"
                                                << "{250}"
                                                << "FR" << 7 << QList<int>{250};
        QTest::newRow("another society as is") << "052"
                                               << "ZELCG12345678"
                                               << "{250}"
                                               << "ZELCG12345678"
                                               << "{250}"
                                               << "FR" << 7 << QList<int>{250};
        // Code 1999 is replaced by 2136 in both the text and the parsed list. The name and the
        // country group of the row, "FR" and 7, no longer fit and become "WORLD" and 0.
        QTest::newRow("1999 is the world") << "052"
                                           << ""
                                           << "{1999}"
                                           << ""
                                           << "{2136}"
                                           << "WORLD" << 0 << QList<int>{2136};
    }
    void holderFromChainRow()
    {
        QFETCH(QString, receiver);
        QFETCH(QString, codecg);
        QFETCH(QString, aggtisn);
        QFETCH(QString, wantCodecg);
        QFETCH(QString, wantAggtisn);
        QFETCH(QString, wantName);
        QFETCH(int, wantGroup);
        QFETCH(QList<int>, wantCodes);
        ExportChainRow row;
        row.idad = 12;
        row.role = QStringLiteral("E");
        row.lettrage = QStringLiteral("B");
        row.ctrl = true;
        row.codecg = codecg;
        // The territory goes in through the setter as a braced list, where the other fields are
        // plain assignments. The holder is later checked for both forms, the text and the parsed
        // codes.
        row.SetAggTisn(aggtisn);
        row.aggtisnname = QStringLiteral("FR");
        row.idcountrygroup = 7;
        row.idsprdde = 58;
        // A society id of -1 must reach the holder unchanged, as the check on idsprdmech shows; it
        // is not turned into 0.
        row.idsprddr = -1;
        row.codeipi = QStringLiteral("00012345678");
        TShareHolder h;
        FillShareHolder(row, receiver, h);
        QCOMPARE(h.codecg, wantCodecg);
        QCOMPARE(h.aggtisn, wantAggtisn);
        QCOMPARE(h.aggtisnname, wantName);
        QCOMPARE(h.idcountrygroup, wantGroup);
        QCOMPARE(h.aggtisncodes.codes, wantCodes);
        // The valid flag is checked beside the codes, so a list that looks right but is marked
        // unusable still fails.
        QVERIFY(h.aggtisncodes.valid);
        QCOMPARE(h.chain, QStringLiteral("B"));
        QVERIFY(h.iscontrolled);
        QCOMPARE(h.ipicode, QStringLiteral("00012345678"));
        QCOMPARE(h.idsprdperf, 58);
        QCOMPARE(h.idsprdmech, -1);
        QCOMPARE(h.tisn, 0);
    }

    // The stored chain of a work: every row, or none of its administrators
    // and sub-publishers; the chain letters and
    // co-publishing flags of the row joined; creators first in the sorted
    // order, the chain's own order for the catalogue shipment.
    void storedChains()
    {
        // d owns the connection that c refers to, so it stays in scope for the whole test.
        test::ConnectedDatabase d;
        db::Connection& c = *d.c;
        const int w = insertKey(c, QStringLiteral("INSERT INTO oeu (titrelong) VALUES ('Delta') RETURNING idoeu"));
        // This work gets no chain rows. It stands second in the batch and is used at the end to
        // check what a work without holders looks like.
        const int empty = insertKey(c, QStringLiteral("INSERT INTO oeu (titrelong) VALUES ('Vide') RETURNING idoeu"));
        const QString author = QStringLiteral("Auteur");
        // The %1 is literal text here, since no arg() call fills it. The code has to come back
        // from the loader exactly like this, which would fail if it were passed through a QString
        // template on the way.
        const QString code = QStringLiteral("CG-%1-2025");
        const int cg =
            insertKey(c, QStringLiteral("INSERT INTO extcg (idsprd, code) VALUES (58, $1) RETURNING idcg"), {code});
        // Adds one person or company and its row in the chain of the first work. All rows share
        // the letter A and the sub-publishing letter S; an idcg of 0 is stored as NULL, meaning no
        // contract.
        const auto link = [&](const QString& name, const QString& role, int idcg, bool manager) {
            const int ad = insertKey(c, QStringLiteral("INSERT INTO ad (nom) VALUES ($1) RETURNING idad"), {name});
            db::exec(c,
                     QStringLiteral("INSERT INTO copyrightad (idoeu, idad, role, lettrage, iscontrolled, idcg,"
                                    " iscoedmanager, soused_lettrage) VALUES ($1, $2, $3, 'A', true, $4, $5, 'S')"),
                     {w, ad, role, idcg > 0 ? QVariant(idcg) : QVariant(), manager});
        };
        // The insertion order E, SE, ADM, A differs on purpose from the sorted order checked
        // below, so the two orders cannot be confused.
        link(QStringLiteral("Zed Editions"), QStringLiteral("E"), cg, true);
        link(QStringLiteral("Sous"), QStringLiteral("SE"), 0, false);
        link(QStringLiteral("Gerant"), QStringLiteral("ADM"), 0, false);
        link(author, QStringLiteral("A"), 0, false);
        workList(c, {w, empty});

        // Returns a loader whose batch already holds both works, ready for FillWork. Each call
        // builds a new loader, because hiding administrators and the format are settings given at
        // construction.
        const auto load = [&](bool hide, const QString& format) {
            ExportLoadSettings s;
            s.mode = ChainMode::Stored;
            s.hideAdministrators = hide;
            s.format = format;
            auto loader = std::make_unique<ExportWorkLoader>(c, QStringLiteral("tmpworks"), s);
            loader->LoadBatch(loader->OrderedKeys());
            return loader;
        };
        TWork work;
        auto all = load(false, QStringLiteral("CWR"));
        QCOMPARE(all->BatchSize(), 2);
        QVERIFY(all->FillWork(0, work)); // Delta before Vide
        // Sorted order puts the creator first, then the publisher, the administrator and the
        // sub-publisher, whatever order the rows were inserted in.
        QCOMPARE(holders(work), QStringLiteral("A:") + author + QStringLiteral(",E:Zed Editions,ADM:Gerant,SE:Sous"));
        // Refers to a holder inside work, so its checks come before work is filled again. Index 1
        // is the publisher, after the creator.
        const TShareHolder& publisher = *work.shlist.Items(1);
        QCOMPARE(publisher.codecg, code);
        QVERIFY(publisher.iscopubmanager);
        // Three parts separated by bars: the row's own letter A, the sub-publishing letter S, and
        // an empty last part. The flags below are built the same way, with Y first because this
        // row was inserted as co-publishing manager.
        QCOMPARE(publisher.ext_chain, QStringLiteral("A|S|"));
        QCOMPARE(publisher.ext_copubmanager, QStringLiteral("Y|N|N"));
        // The publisher's row is the one linked to a contract; the other three have no idcg.
        QVERIFY(work.HasAgreement);

        auto hidden = load(true, QStringLiteral("CWR"));
        hidden->FillWork(0, work);
        // The setting removes the sub-publisher along with the administrator; creator and
        // publisher stay.
        QCOMPARE(holders(work), QStringLiteral("A:") + author + QStringLiteral(",E:Zed Editions"));

        auto shipment = load(false, QStringLiteral("CS"));
        shipment->FillWork(0, work);
        // The CS format keeps the order in which the rows were inserted, with the creator last.
        QVERIFY(holders(work).startsWith(QStringLiteral("E:Zed Editions,SE:Sous,ADM:Gerant,A:")));

        // a work without chain
        QVERIFY(!all->FillWork(1, work));
        // work still held the four holders of the previous call, so a count of zero also shows
        // that FillWork empties the list. The two flags below must be reset in the same way.
        QCOMPARE(work.shlist.Count(), 0);
        QVERIFY(!work.HasAgreement);
        QVERIFY(!work.AtLeastOneCreatorControlled);
    }

    // The work's fields: its ISRC codes cleaned, the first label of its
    // recordings, one row for a work on two discs; the resolved chain gives
    // no co-publishing flags and the chain letter alone.
    void workFieldsAndResolvedChain()
    {
        test::ConnectedDatabase d;
        db::Connection& c = *d.c;
        // interprete is stored empty, so the performer's name checked below has to come from the
        // chain holder with role I.
        const int w = insertKey(c, QStringLiteral("INSERT INTO oeu (titrelong, interprete) VALUES ('Epsilon', '')"
                                                  " RETURNING idoeu"));
        // The two recordings are inserted with the later label first, so "Alpha Records" can only
        // come first by sorting. One ISRC is in lower case with hyphens: "fr-z03-12-00001" must be
        // read as "FRZ031200001".
        db::exec(c,
                 QStringLiteral("INSERT INTO codesoeuvres (idoeu, codetype, code, label, albumref, numpiste) VALUES"
                                " ($1, 'ISRC', 'fr-z03-12-00001', 'Beta Records', 'ALB1', 3),"
                                " ($1, 'ISRC', 'FRZ031200002', 'Alpha Records', 'ALB2', 2)"),
                 {w});
        // Linking the work to two groups could double it in a join. The batch must still hold one
        // work with two recordings, not four.
        for (const char* label : {"Disque Un", "Disque Deux"}) {
            const int g = insertKey(c,
                                    QStringLiteral("INSERT INTO groupes (nom, idtypegroupe, rec_label) VALUES ($1, 2,"
                                                   " $1) RETURNING idgroupe"),
                                    {QString::fromLatin1(label)});
            db::exec(c, QStringLiteral("INSERT INTO oegroupes (idgroupe, idoeu) VALUES ($1, $2)"), {g, w});
        }
        const int singer = insertKey(c, QStringLiteral("INSERT INTO ad (nom) VALUES ('Chanteuse') RETURNING idad"));
        const int author = insertKey(c, QStringLiteral("INSERT INTO ad (nom) VALUES ('Auteur') RETURNING idad"));
        // The author's row has iscoedmanager set to true, yet no holder may show the flag
        // afterwards: in this mode the co-publishing values are left out.
        db::exec(c,
                 QStringLiteral("INSERT INTO copyrightad (idoeu, idad, role, lettrage, iscontrolled, perfowned,"
                                " perfcoll, iscoedmanager) VALUES ($1, $2, 'I', 'A', false, 0, 0, false),"
                                " ($1, $3, 'A', 'A', true, 100, 100, true)"),
                 {w, singer, author});
        workList(c, {w});

        // The mode is left at its default, unlike in storedChains, which asks for the stored chain
        // explicitly.
        ExportLoadSettings s;
        s.format = QStringLiteral("CWR");
        ExportWorkLoader loader(c, QStringLiteral("tmpworks"), s);
        loader.LoadBatch(loader.OrderedKeys());
        QCOMPARE(loader.BatchSize(), 1);
        TWork work;
        QVERIFY(loader.FillWork(0, work));
        QCOMPARE(work.reclist.Count(), 2);
        QCOMPARE(work.reclist.Items(0)->ISRC, QStringLiteral("FRZ031200001"));
        QCOMPARE(work.ALabel, QStringLiteral("Alpha Records"));
        // Track 2 belongs to the Alpha row, the same recording that supplies the label.
        QCOMPARE(work.TrackNumber, 2);
        // The disc linked first wins; by alphabet "Disque Deux" would come before it.
        QCOMPARE(work.rec_label, QStringLiteral("Disque Un"));
        QCOMPARE(work.interprete, QStringLiteral("Chanteuse"));
        // The author is a controlled creator; the singer's row is not controlled.
        QVERIFY(work.AtLeastOneCreatorControlled);
        for (const auto& h : work.shlist) {
            QVERIFY(!h->iscopubmanager);
            QCOMPARE(h->ext_copubmanager, QString());
            // The bare letter, without the bars that the stored chain puts between its parts.
            QCOMPARE(h->ext_chain, QStringLiteral("A"));
        }
    }

    // Several works in one batch: each gets its own performers, recordings,
    // codes and disc, and each holder its own codes, whichever way the
    // chains are read.
    void detailsStayWithTheirWork_data()
    {
        // Both ways of reading chains run through the same body and must give the same details.
        QTest::addColumn<bool>("resolved");
        QTest::newRow("chains resolved") << true;
        QTest::newRow("chains as stored") << false;
    }
    void detailsStayWithTheirWork()
    {
        QFETCH(bool, resolved);
        test::ConnectedDatabase d;
        db::Connection& c = *d.c;
        struct Recording {
            const char* title;
            const char* singer;
            const char* isrc;
            int track;
            const char* society;
            const char* disc;
            const char* ipi;
        };
        // The two rows differ in every field, so a value that slips from one work to the other
        // shows up in a comparison.
        const Recording recordings[] = {
            {"Alpha", "Chanteur A", "FRZ031200011", 4, "A-123", "Disque A", "111"},
            {"Beta", "Chanteur B", "FRZ031200022", 7, "B-456", "Disque B", "222"},
        };
        // Keys in insertion order. The titles Alpha, Beta and Gamma are inserted alphabetically,
        // so works[i] also matches index i of the loaded batch.
        QList<int> works;
        for (const Recording& sp : recordings) {
            const int w = insertKey(c, QStringLiteral("INSERT INTO oeu (titrelong) VALUES ($1) RETURNING idoeu"),
                                    {QString::fromUtf8(sp.title)});
            works.append(w);
            // Each work gets three codes: its ISRC with label, album and track, an 'internal' one
            // built from the work's key, and a SACEM one. The internal code must not appear in the
            // text checked below.
            db::exec(c,
                     QStringLiteral("INSERT INTO codesoeuvres (idoeu, codetype, code, label, albumref, numpiste)"
                                    " VALUES ($1, 'ISRC', $2, $3, $4, $5), ($1, 'internal', 'X' || $1, NULL, NULL,"
                                    " NULL), ($1, 'SACEM', $6, NULL, NULL, NULL)"),
                     {w, QString::fromUtf8(sp.isrc), QString(QStringLiteral("Label ") + QString::fromUtf8(sp.title)),
                      QString(QStringLiteral("ALB") + QString::fromUtf8(sp.title)), sp.track,
                      QString::fromUtf8(sp.society)});
            const int g = insertKey(c,
                                    QStringLiteral("INSERT INTO groupes (nom, idtypegroupe, rec_label) VALUES ($1, 2,"
                                                   " $1) RETURNING idgroupe"),
                                    {QString::fromUtf8(sp.disc)});
            db::exec(c, QStringLiteral("INSERT INTO oegroupes (idgroupe, idoeu) VALUES ($1, $2)"), {g, w});
            const int singer = insertKey(c, QStringLiteral("INSERT INTO ad (nom) VALUES ($1) RETURNING idad"),
                                         {QString::fromUtf8(sp.singer)});
            const int author =
                insertKey(c, QStringLiteral("INSERT INTO ad (nom) VALUES ('Auteur ' || $1) RETURNING idad"),
                          {QString::fromUtf8(sp.title)});
            // The author also gets an 'internal' code, which must be missing from the holder's
            // codes just as it is from the work's.
            db::exec(c,
                     QStringLiteral("INSERT INTO codesad (idad, codetype, code) VALUES ($1, 'IPI', $2),"
                                    " ($1, 'internal', 'zz')"),
                     {author, QString::fromUtf8(sp.ipi)});
            db::exec(c,
                     QStringLiteral("INSERT INTO copyrightad (idoeu, idad, role, lettrage, iscontrolled, perfowned,"
                                    " perfcoll) VALUES ($1, $2, 'I', 'A', false, 0, 0),"
                                    " ($1, $3, 'A', 'A', true, 100, 100)"),
                     {w, singer, author});
        }
        // The third work has a title and nothing else. It comes last so that it is filled right
        // after a work with full details.
        works.append(insertKey(c, QStringLiteral("INSERT INTO oeu (titrelong) VALUES ('Gamma') RETURNING idoeu")));
        workList(c, works);

        ExportLoadSettings s;
        s.mode = resolved ? ChainMode::Resolved : ChainMode::Stored;
        s.format = QStringLiteral("CWR");
        ExportWorkLoader loader(c, QStringLiteral("tmpworks"), s);
        loader.LoadBatch(loader.OrderedKeys());
        QCOMPARE(loader.BatchSize(), 3);
        // One TWork serves all three calls, so anything FillWork does not overwrite or clear would
        // carry over into the next work.
        TWork work;
        for (int i = 0; i < 2; ++i) {
            const Recording& sp = recordings[i];
            const QString title = QString::fromUtf8(sp.title);
            QVERIFY(loader.FillWork(i, work));
            QCOMPARE(work.idoeu, works[i]);
            QCOMPARE(work.interprete, QString::fromUtf8(sp.singer));
            QCOMPARE(work.isrc, QString::fromUtf8(sp.isrc));
            QCOMPARE(work.ALabel, QStringLiteral("Label ") + title);
            QCOMPARE(work.albumrefs, QStringLiteral("ALB") + title);
            QCOMPARE(work.TrackNumber, sp.track);
            QCOMPARE(work.rec_label, QString::fromUtf8(sp.disc));
            // For Alpha this reads "ISRC:FRZ031200011|SACEM:A-123": type and code joined by a
            // colon, entries by a bar, the internal code left out.
            QCOMPARE(work.codes, QStringLiteral("ISRC:") + QString::fromUtf8(sp.isrc) + QStringLiteral("|SACEM:")
                                     + QString::fromUtf8(sp.society));
            QCOMPARE(work.reclist.Count(), 1);
            QStringList codes;
            // The comparison is limited to the author, the one person given codes here. Since the
            // expected list has a single entry, such as "Auteur Alpha=IPI:111", a doubled author
            // would fail too.
            for (const auto& h : work.shlist)
                if (h->role == u"A")
                    codes.append(h->fullname + u'=' + h->codes);
            QCOMPARE(codes, QStringList({QStringLiteral("Auteur ") + title + QStringLiteral("=IPI:")
                                         + QString::fromUtf8(sp.ipi)}));
        }
        // False means that the work has no chain, not that it was skipped: its title is filled in
        // all the same. The empty fields below show that nothing of Beta remains.
        QVERIFY(!loader.FillWork(2, work));
        QCOMPARE(work.title, QStringLiteral("Gamma"));
        QCOMPARE(work.interprete, QString());
        QCOMPARE(work.codes, QString());
        QCOMPARE(work.rec_label, QString());
        QCOMPARE(work.reclist.Count(), 0);
    }
};

// The class with Q_OBJECT is declared in this .cpp file, so the code moc generates for it has to
// be included here, after the class.
VESK_TEST_MAIN(TestCatalogExportLoading)
#include "tst_catalogexport_loading.moc"
