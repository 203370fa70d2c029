// The holders of a small group: their counts and role kinds, the marks on
// their rows in the group only, and the name actions written back in one
// transaction.
#include "WorkshopFixture.h"
#include "groups/GroupHolders.h"
#include "platform/db/Query.h"
#include "testsupport/TestMain.h"

using namespace vesk;
using vesk::test::Shares4;

// Prepares chain rows and holder names in a workshop database, calls the holder functions on the
// connection m_c and compares what they return with what the tables hold afterwards. Qt Test runs
// init() and cleanup() around each test slot, so a slot builds its own rows with chain() and
// exec() and relies on none from another slot. In the compared texts "-" stands for NULL and "_"
// for an empty text.
class TestGroupHolders : public QObject, public test::WorkshopFixture {
    Q_OBJECT
private Q_SLOTS:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void holdersList()
    {
        exec("UPDATE ad SET codeipi='00012345678' WHERE idad=3");
        chain("idcopyright idoeu idad role iscontrolled",
              {"1 1 3 E t", "2 1 3 SE f", "3 1 1 CA -", // holder 3 twice in work 1
               "4 2 3 E t", "5 2 4 CE t", "6 2 1 E f",  // work 2 co-published (two E/CE)
               "7 3 5 XX t", "8 5 6 E t"});
        // The two macros belong together: the join names querybotcte, so it needs the sub-query
        // that defines it. Both empty gives the unrestricted list.
        const auto holders = [this](const QString& cte, const QString& join) {
            db::Query list(*m_c, GroupHoldersSql());
            list.setMacro("querybotcte", cte);
            list.setMacro("querybotjoin", join);
            list.setParam("idgroupe", 1);
            list.open();
            QStringList out;
            for (int r = 0; r < list.rowCount(); ++r) {
                QStringList v;
                for (const char* f :
                     {"idad", "nomad", "roles", "nboeu", "nbcoed", "nbnotcoed", "nbgrpctrl", "nbgrpnotctrl"})
                    v << list.valueAt(r, list.fieldNo(f)).toString();
                out << v.join(u'|');
            }
            return out;
        };
        // The counts are of chain rows, not of distinct works: holder 3 has rows 1 and 2 in work 1
        // and row 4 in work 2, hence 3, of which 1 co-published and 2 not. The NULL mark of holder
        // 1 counts as not controlled, and holder 6 is absent because work 5 is outside the group.
        QCOMPARE(holders({}, {}), (QStringList{"1|AUTEUR A|A+E|2|1|1|0|2", "3|EDITEUR E1|E|3|1|2|2|1",
                                               "4|EDITEUR E2|E|1|1|0|1|0", "5|SOUSED S1|?|1|0|1|1|0"}));
        QStringList roles;
        for (const HolderRole& r : HolderRolesInGroup(*m_c, 1, 3, true))
            roles << r.role + u'=' + r.caption;
        roles.sort(); // the server orders them by its collation
        QCOMPARE(roles, (QStringList{"E=Éditeur", "SE=Sous-éditeur"}));
        // value(0) gives a default role when the list is empty, so a missing row shows as a failed
        // comparison and not as a crash.
        QCOMPARE(HolderRolesInGroup(*m_c, 1, 5, false).value(0).caption, QString("XX")); // a role missing from roles
        QCOMPARE(HolderRolesInGroup(*m_c, 1, 6, true).size(), 0);                        // rows outside the group only
        // The sub-query narrows the holders and leaves their counts alone: both lines equal those
        // of the full list. Its text ends with a comma because other sub-queries follow it.
        QCOMPARE(holders(" querybotcte AS (SELECT idad FROM ad WHERE idad IN (3,5)), ",
                         "JOIN querybotcte qbc ON qbc.idad=a.idad "),
                 (QStringList{"3|EDITEUR E1|E|3|1|2|2|1", "5|SOUSED S1|?|1|0|1|1|0"}));
    }

    void holderMarks()
    {
        chain("idcopyright idoeu idad iscontrolled iscoedmanager",
              {"1 1 3 f f", "2 2 3 - f", "3 1 4 f f", "4 5 3 f f"});
        // The result counts rows: holder 3 has two in the group and holder 4 one. The NULL mark of
        // row 2 is set as well.
        QCOMPARE(MarkControlled(*m_c, 1, {3, 4}, true), 3);
        QCOMPARE(chainRows("iscontrolled").join(u','), QString("t,t,t,f")); // not outside the group
        QCOMPARE(MarkControlled(*m_c, 1, {4}, false), 1);
        QCOMPARE(MarkCoeditionManager(*m_c, 1, {3}, true), 2);
        QCOMPARE(chainRows("iscoedmanager").join(u','), QString("t,t,f,f"));
        QCOMPARE(MarkCoeditionManager(*m_c, 1, {3}, false), 2);
        QCOMPARE(chainRows("iscoedmanager").join(u','), QString("f,f,f,f"));
    }

    void holderNames()
    {
        exec("UPDATE ad SET nom='DUPONT JEAN PIERRE' WHERE idad=1");
        exec("UPDATE ad SET nom='DUPONT, JEAN' WHERE idad=2");
        exec("UPDATE ad SET nom='PRINCE', lastname='OLD', firstname='OLD' WHERE idad=3");
        exec("UPDATE ad SET nom='Léa Müller', lastname=NULL, firstname=NULL WHERE idad=4");
        QCOMPARE(SplitHolderNames(*m_c, {1, 2, 3}), 3);
        // PRINCE has no second word, so its old first name is overwritten with an empty text.
        // Holder 4 was not in the list and keeps its NULLs.
        QVERIFY(same(rows("ad", "idad lastname firstname", "idad").mid(0, 4),
                     {"1 DUPONT JEAN PIERRE", "2 DUPONT JEAN", "3 PRINCE _", "4 - -"}));
        QCOMPARE(ForceCapitalsOnNames(*m_c, {4}), 1);
        QCOMPARE(q("SELECT nom FROM ad WHERE idad=4"), QString("LÉA MÜLLER"));
        // rebuilt from both parts, from one, and not at all from none
        exec("UPDATE ad SET lastname=' DE LA FONTAINE ', firstname='Jean' WHERE idad=1");
        exec("UPDATE ad SET lastname='SOLO', firstname=NULL WHERE idad=2");
        // Holder 4 has neither part, so its name is kept and it is missing from the count.
        QCOMPARE(RebuildHolderNames(*m_c, {1, 2, 4}), 2);
        QCOMPARE(q("SELECT string_agg(nom, '|' ORDER BY idad) FROM ad WHERE idad IN (1, 2, 4)"),
                 QString("DE LA FONTAINE Jean|SOLO|LÉA MÜLLER"));
        // a last name too long for its column: every holder stays as it was
        exec(QStringLiteral("UPDATE ad SET nom='%1 X' WHERE idad=6").arg(QString(70, u'N')));
        // Holder 5 has a name that could be stored; the failure on the 70 letters of holder 6 has
        // to undo it too.
        QVERIFY_THROWS_EXCEPTION(std::exception, SplitHolderNames(*m_c, {5, 6}));
        QCOMPARE(q("SELECT count(*) FROM ad WHERE idad IN (5, 6) AND lastname IS NOT NULL"), QString("0"));
    }
};

VESK_TEST_MAIN(TestGroupHolders)
#include "tst_groupholders.moc"
