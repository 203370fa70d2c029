// The statements of the holder and contract sheets on a database with the
// program's schema: accounting numbers, main codes, the counts of a holder's
// works, group members, heirs, default rates copied into a rate row, the
// copy of a rate row and publishers linked to a contract.
#include "platform/db/Query.h"
#include "records/ContractRules.h"
#include "records/HolderDefaultRates.h"
#include "records/HolderRules.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

using namespace vesk;

// Sets up holders, works and contracts with short SQL, calls the functions and SQL constants of
// the records code, then reads the tables back. init and cleanup give each slot a new database, so
// a slot may aggregate over a whole table or expect exact row counts without filtering out rows of
// another. scalar() and holder() do the setup and most of the reading; db::Query is used where the
// cursor, parameters or the editing state of a row are part of what is tested.
class TestRecordsDb : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after m_db, so even without cleanup the connection would be destroyed before its
    // database.
    std::unique_ptr<db::Connection> m_c;

    // The first cell as text, so numbers are compared as strings such as "3". The statement must
    // return a row, hence RETURNING on the inserts.
    QString scalar(const QString& sql) { return m_c->exec(sql).text(0, 0); }
    // extra is one "column=value" pair, split at the first equals sign. holder("Premier",
    // "bm_codecomptable=411000") becomes INSERT INTO ad (nom,bm_codecomptable) VALUES
    // ('Premier',411000) RETURNING idad. The value goes in unquoted, which suits numbers and
    // booleans.
    int holder(const QString& nom, const QString& extra = {})
    {
        return scalar(QStringLiteral("INSERT INTO ad (nom%1) VALUES ('%2'%3) RETURNING idad")
                          .arg(extra.isEmpty() ? QString() : u',' + extra.section(u'=', 0, 0), nom,
                               extra.isEmpty() ? QString() : u',' + extra.section(u'=', 1)))
            .toInt();
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_c = m_db->connect();
    }
    void cleanup()
    {
        // Order matters: the connection is closed first, then the database it was using goes.
        m_c.reset();
        m_db.reset();
    }

    void accountingNumbers()
    {
        // A holder exists but has no number, so the empty result below comes from the missing
        // number and not from an empty table.
        holder("Sans numéro");
        QVERIFY(!NextAccountingNumber(*m_c).has_value()); // the first is typed by hand
        holder("Premier", "bm_codecomptable=411000");
        // Inserted last but smaller, which shows that the next number follows the greatest one,
        // 411000 + 1, and not the latest one.
        holder("Ancien", "bm_codecomptable=410999");
        QCOMPARE(NextAccountingNumber(*m_c).value_or(0), qint64(411001));
        holder("Grand", "bm_codecomptable=41100000001"); // beyond 32 bits
        // The value passes the 32-bit limit of 2147483647, so reading and adding have to be done
        // in 64 bits. value_or(0) turns a missing number into a plain mismatch.
        QCOMPARE(NextAccountingNumber(*m_c).value_or(0), qint64(41100000002));
    }

    void mainCodeOfOneTypeOnly()
    {
        QVERIFY(!MainCodeApplies("internal"));
        QVERIFY(MainCodeApplies("IPI") && MainCodeApplies("CoAd"));
        const int a = holder("A"), b = holder("B");
        m_c->exec(QStringLiteral("INSERT INTO codesad (idad,codetype,code,ismain) VALUES (%1,'IPI','1',true),"
                                 "(%1,'IPI','2',true),(%1,'CoAd','3',true),(%2,'IPI','4',true)")
                      .arg(a)
                      .arg(b));
        // Codes 1 and 2 are both main IPI codes of this holder and both lose the mark. Code 3 has
        // another type and code 4 another holder, so they keep it.
        ClearMainCodes(*m_c, a, "IPI");
        QCOMPARE(scalar("SELECT string_agg(code || ':' || ismain, ',' ORDER BY code) FROM codesad"),
                 QString("1:false,2:false,3:true,4:true"));
    }

    void worksOfAHolder()
    {
        const int a = holder("A"), other = holder("Autre");
        const QString w1 = scalar("INSERT INTO oeu (titrelong) VALUES ('Un') RETURNING idoeu");
        const QString w2 = scalar("INSERT INTO oeu (titrelong) VALUES ('Deux') RETURNING idoeu");
        const QString k = scalar("INSERT INTO contrats (libelle) VALUES ('K') RETURNING idcontrat");
        const QString k2 = scalar("INSERT INTO contrats (libelle) VALUES ('K2') RETURNING idcontrat");
        // The holder has two share rows on the first work and one on the second, one rate row on a
        // work, and three rate rows spread over two contracts. The other holder's rows on the
        // second work and contract must not be counted.
        m_c->exec(QStringLiteral("INSERT INTO copyrightad (idoeu,idad,role) VALUES (%1,%3,'A'),(%1,%3,'C'),(%2,%3,'A'),"
                                 "(%2,%4,'E');"
                                 "INSERT INTO royaltiesad (idoeu,idad) VALUES (%1,%3);"
                                 "INSERT INTO royaltiesad (idcontrat,idad) VALUES (%5,%3),(%5,%3),(%6,%3),(%6,%4)")
                      .arg(w1, w2)
                      .arg(a)
                      .arg(other)
                      .arg(k, k2));
        const HolderWorkCounts n = CountHolderWorks(*m_c, a);
        QCOMPARE(n.copyright, qint64(2)); // two rows on the first work count it once
        // Rate rows of contracts carry no work, so they count under contracts and not here.
        QCOMPARE(n.royalties, qint64(1));
        // Three rate rows but two distinct contracts.
        QCOMPARE(n.contracts, qint64(2));
        // A holder without any row must give zeros.
        const HolderWorkCounts none = CountHolderWorks(*m_c, holder("Nouveau"));
        QCOMPARE(none.copyright + none.royalties + none.contracts, qint64(0));
    }

    void membersOfAGroupingHolder()
    {
        const int g = holder("Groupe", "isgroupead=true"), a = holder("A"), b = holder("B"), c = holder("C");
        // Linked beforehand so that the bulk call below meets an existing link.
        AddGroupMember(*m_c, g, a);
        // Three dropped, one of them a member already: two links, three statements.
        QCOMPARE(LinkGroupMembers(*m_c, g, {a, b, c}), 3);
        // Still three links and not four: the member that was already there is not linked a second
        // time.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM groupesadlink WHERE idadgroupe=%1").arg(g)), QString("3"));
        db::Query members(*m_c, QString::fromLatin1(HolderSql::Members));
        members.setParam(u"idad", g);
        members.open();
        QCOMPARE(members.rowCount(), 3);
        db::Query candidates(*m_c, QString::fromLatin1(HolderSql::Candidates));
        candidates.setParam(u"idad", g);
        candidates.open();
        // The database holds just four holders. Three are members and the fourth is the group, so
        // nobody is left to offer.
        QCOMPARE(candidates.rowCount(), 0); // the grouping holder itself is never one
        // Moves the cursor to this member's row. The removal below reads the link's id from it,
        // because RemoveGroupMember takes the id of the link and not of the holder.
        QVERIFY(members.locate({"idad"}, {b}));
        RemoveGroupMember(*m_c, members.value(u"id_groupesadlink").toInt());
        // Opened again to run the statement anew; the parameter set earlier still applies.
        candidates.open();
        QCOMPARE(candidates.rowCount(), 1);
        QCOMPARE(candidates.value(u"idad").toInt(), b);
    }

    void heirs()
    {
        const int dead = holder("Défunt", "decede=true");
        const int heir = CreateHeir(*m_c, "Héritière", "Succession de Défunt");
        QCOMPARE(
            scalar(QStringLiteral("SELECT nom || '|' || isheritier || '|' || libelledecompte FROM ad WHERE idad=%1")
                       .arg(heir)),
            QString("Héritière|true|Succession de Défunt"));
        const int group = holder("Groupe", "isgroupead=true");
        // Makes the living holder an heir of the deceased one. Being an heir already must not take
        // the holder out of the list offered below.
        m_c->exec(QStringLiteral("INSERT INTO deceasedadlinks (idaddeceased,idadalive,share) VALUES (%1,%2,100)")
                      .arg(dead)
                      .arg(heir));
        db::Query offered(*m_c, QString::fromLatin1(HolderSql::HeirCandidates));
        offered.open();
        QVERIFY(offered.locate({"idad"}, {heir}));
        QVERIFY(!offered.locate({"idad"}, {dead}));  // a deceased holder with heirs
        QVERIFY(!offered.locate({"idad"}, {group})); // a grouping holder
    }

    void defaultRatesIntoARateRow()
    {
        const int a = holder("Avec défauts"), none = holder("Sans défauts");
        // The default rates are a row of the same table that names the holder but neither a
        // contract nor a work. The fifth other rate is NULL on purpose.
        m_c->exec(
            QStringLiteral("INSERT INTO royaltiesad (idad,qpdep,qpdrm,qpmaster,qpautre5) VALUES (%1,50,40,12,NULL)")
                .arg(a));
        const QString k = scalar("INSERT INTO contrats (libelle) VALUES ('K') RETURNING idcontrat");
        // The contract's row starts with other values, so a copied rate (1 to 50), a cleared one
        // (2 to NULL) and an untouched column (80) can be told apart.
        m_c->exec(QStringLiteral("INSERT INTO royaltiesad (idcontrat,qpdep,qpautre5,baseredevance) VALUES (%1,1,2,80)")
                      .arg(k));
        db::Query rates(*m_c, QString::fromLatin1(ContractSql::Rates));
        rates.setParam(u"idcontrat", k);
        // Names the table that post() writes the edited row to.
        rates.setUpdateTable("royaltiesad");
        rates.open();

        QVERIFY(!ApplyHolderDefaultRates(*m_c, none, rates));
        QVERIFY(!rates.isEditing()); // nothing touched
        // The row is put into editing and given its holder first, then the rates are applied on
        // top within the same edit.
        rates.edit();
        rates.setValue(u"idad", a);
        QVERIFY(ApplyHolderDefaultRates(*m_c, a, rates));
        QCOMPARE(rates.value(u"qpdep").toDouble(), 50.0);
        QCOMPARE(rates.value(u"qpdrm").toDouble(), 40.0);
        QCOMPARE(rates.value(u"qpmaster").toDouble(), 12.0);
        QVERIFY(rates.isNull(u"qpautre5"));                       // an empty default clears
        QCOMPARE(rates.value(u"baseredevance").toDouble(), 80.0); // not a rate
        QVERIFY(rates.isEditing());
        // The new rates are so far only in the edited row: the server still has 1, and cancelling
        // the edit would leave it that way.
        QCOMPARE(scalar(QStringLiteral("SELECT qpdep FROM royaltiesad WHERE idcontrat=%1").arg(k)), QString("1"));
        rates.post();
        QCOMPARE(scalar(QStringLiteral("SELECT qpdep || ',' || idad FROM royaltiesad WHERE idcontrat=%1").arg(k)),
                 QString("50,%1").arg(a));
    }

    void copyOfARateRow()
    {
        const int a = holder("A");
        const QString k = scalar("INSERT INTO contrats (libelle) VALUES ('K') RETURNING idcontrat");
        const QString w = scalar("INSERT INTO oeu (titrelong) VALUES ('Un') RETURNING idoeu");
        const QString cond = scalar("INSERT INTO dynconditions (name) VALUES ('C') RETURNING iddyncondition");
        // Each column gets a value, so a column the copy leaves out shows as missing and is not
        // mistaken for one that was empty from the start.
        const int id =
            scalar(QStringLiteral("INSERT INTO royaltiesad "
                                  "(idad,idcontrat,idoeu,qpdep,qpetlicences,qpautre3,qpmaster,qpvoisins,baseredevance,"
                                  "controllingsoc,adorigine,adapayer,condition_pays_dd,negatecondition,"
                                  "copyrightratesforsplit,iddyncondition,"
                                  "tauxmin,tauxmax,idimport,idstyle) VALUES "
                                  "(%1,%2,%3,10,20,30,40,50,75,3,'123456789','987654321','FR',true,4,"
                                  "%4,1,2,99,7) RETURNING idroyalty")
                       .arg(a)
                       .arg(k, w, cond))
                .toInt();
        // A new row has a greater id than the original, so this also rules out the -1 returned on
        // failure.
        const int copy = DuplicateContractRateRow(*m_c, id);
        QVERIFY(copy > id);
        const QString kept =
            "idad,idcontrat,qpdep,qpetlicences,qpautre3,qpmaster,qpvoisins,baseredevance,controllingsoc,"
            "adorigine,adapayer,condition_pays_dd,negatecondition,copyrightratesforsplit,idstyle";
        // concat_ws skips NULLs, so a column lost in the copy shortens the text and breaks the
        // comparison. An empty result means that all the listed columns are NULL, which the second
        // check below relies on.
        auto row = [&](const QString& cols, int key) {
            return scalar(
                QStringLiteral("SELECT concat_ws('|',%1) FROM royaltiesad WHERE idroyalty=%2").arg(cols).arg(key));
        };
        QCOMPARE(row(kept, copy), row(kept, id));
        QCOMPARE(row("iddyncondition,tauxmin,tauxmax,idoeu,idimport", copy), QString()); // not carried
        // No row has this id in a database this new, so there is nothing to copy and the answer is
        // -1.
        QCOMPARE(DuplicateContractRateRow(*m_c, 999999), -1);
    }

    void publishersDroppedOnAContract()
    {
        const int k = scalar("INSERT INTO contrats (libelle,idtypecontrat) VALUES ('K',2) RETURNING idcontrat").toInt();
        const int a = holder("A"), b = holder("B"), refused = holder("Refusé");
        // Makes the database refuse one chosen holder, under a name that can be looked for in the
        // error. The constraint disappears with this slot's database.
        m_c->exec(QStringLiteral("ALTER TABLE ctractspec ADD CONSTRAINT test_refused CHECK (idad <> %1)").arg(refused));
        // The refused holder stands in the middle, so the last one proves that the list goes on
        // after a failure. PostgreSQL aborts an open transaction on an error, so the inserts
        // cannot simply share one.
        PublisherDrop d = LinkPublishers(*m_c, k, {a, refused, b});
        QCOMPARE(d.inserted, 2); // the refused one does not stop the others
        QCOMPARE(d.failures.size(), 1);
        QVERIFY(d.failures.first().contains("test_refused"));
        d = LinkPublishers(*m_c, k, {a, b}); // dropped again: nothing added
        // The links already exist, so repeating the drop adds none and the count below stays at
        // two.
        QCOMPARE(d.inserted, 0);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM ctractspec WHERE idcontrat=%1").arg(k)), QString("2"));
    }
};

VESK_TEST_MAIN(TestRecordsDb)
#include "tst_records_db.moc"
