// A model work applied to a group on a real database: protected works
// untouched and not counted, the general fields by their mode, share
// chains and rates added or replaced by copies of the model's, the model's
// own rows kept, and a run stopped by a refused statement.
#include "platform/db/Query.h"
#include "records/ApplyModelWork.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QTest>

using namespace vesk;
using namespace vesk::worktools;

Q_DECLARE_METATYPE(vesk::worktools::ModelModes)

namespace {
// The content of a work's rows that a copy keeps, one text per row, sorted.
const char* const ChainContent =
    "SELECT "
    "string_agg(concat_ws('|',idad,role,qpdepsacem,qpdrmsacem,qpphonosacem,mechowned,perfowned,syncowned,mechcoll,"
    "perfcoll,synccoll,qpspecialsplitrate,idterritoire,lettrage,droitsreserves,avanceinitiale,ediacompteauteur,"
    "iscontrolled,"
    "tisn,idcg,iscoedmanager),';' ORDER BY idad,role,qpdepsacem) FROM copyrightad WHERE idoeu=%1";
const char* const RatesContent =
    "SELECT "
    "string_agg(concat_ws('|',idad,qpdep,qpdrm,qpphono,qpmaster,baseredevance,adorigine,tauxmin,negatecondition),';' "
    "ORDER BY idad,qpdep) FROM royaltiesad WHERE idoeu=%1";
// COALESCE keeps the five positions and tells null from empty: a null shows as a dash, an empty
// string as nothing. T1 starts as "|-|-|Europe|-", with an empty interprete and a null natsacem.
const char* const General =
    "SELECT concat_ws('|',COALESCE(interprete,'-'),COALESCE(natsacem,'-'),COALESCE(contrattiredufilm,'-'),"
    "COALESCE(territoire,'-'),COALESCE(idsociete::text,'-')) FROM oeu WHERE idoeu=%1";
} // namespace

// The database and connection are made once and shared by the test functions, while the works and
// their group are made anew for each run. Nothing is deleted between runs, so the checks select by
// the ids of the current run.
class TestApplyModel : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after m_db, so it is destroyed first and the connection goes before the database it
    // was opened on.
    std::unique_ptr<db::Connection> m_conn;
    int m_s1 = 0, m_s2 = 0, m_a1 = 0, m_a2 = 0, m_a3 = 0;
    // This run's works.
    int m_model = 0, m_t1 = 0, m_t2 = 0, m_protected = 0, m_group = 0;

    // Gives the first column of the first row, or a null QVariant when there is no row. It also
    // runs INSERT ... RETURNING, which is how insert() gets the new key.
    QVariant scalar(const QString& sql)
    {
        db::Query q(*m_conn, sql);
        q.open();
        return q.isEmpty() ? QVariant() : q.value(0);
    }
    int insert(const QString& sql) { return scalar(sql).toInt(); }
    void exec(const QString& sql) { m_conn->exec(sql); }
    QString text(const char* sql, int w) { return scalar(QString::fromLatin1(sql).arg(w)).toString(); }

    // A model and a group holding it, two works and a protected one.
    void fixture()
    {
        // Four of the five general fields are filled and the territory is left empty, so a run can
        // show both a copied value and one that must not overwrite the target's.
        m_model = insert(
            QStringLiteral("INSERT INTO oeu(titrelong,interprete,natsacem,contrattiredufilm,territoire,idsociete) "
                           "VALUES ('Modèle','Ivo','FR','Le film','',%1) RETURNING idoeu")
                .arg(m_s1));
        // Between them the two targets cover the cases of the general fields: T1 has an empty
        // interprete, null fields and a filled territory, T2 a filled interprete and company.
        m_t1 = insert("INSERT INTO oeu(titrelong,interprete,territoire) VALUES ('T1','','Europe') RETURNING idoeu");
        m_t2 = insert(
            QStringLiteral("INSERT INTO oeu(titrelong,interprete,natsacem,idsociete) VALUES ('T2','Autre',NULL,%1) "
                           "RETURNING idoeu")
                .arg(m_s2));
        m_protected = insert(
            "INSERT INTO oeu(titrelong,interprete,protectedfrommassoadchanges) VALUES ('P','',TRUE) RETURNING idoeu");
        // The key is kept because the second row of the chain names this one as its parent, a link
        // that the copies must not repeat.
        const int parent =
            insert(QStringLiteral("INSERT INTO copyrightad(idoeu,idad,role,qpdepsacem,lettrage,iscontrolled) "
                                  "VALUES (%1,%2,'E',50,'A',TRUE) RETURNING idcopyright")
                       .arg(m_model)
                       .arg(m_a1));
        // parent and idimport are filled on purpose: rows() expects them null in the copies, which
        // would prove nothing if the model had none.
        exec(QStringLiteral(
                 "INSERT INTO copyrightad(idoeu,idad,role,qpdepsacem,qpphonosacem,parent,idimport,tisn,avanceinitiale) "
                 "VALUES (%1,%2,'A',50,25.5,%3,9,250,100)")
                 .arg(m_model)
                 .arg(m_a2)
                 .arg(parent));
        const int contract = insert("INSERT INTO contrats(libelle) VALUES ('C') RETURNING idcontrat");
        exec(QStringLiteral(
                 "INSERT INTO "
                 "royaltiesad(idoeu,idad,qpdep,qpmaster,baseredevance,adorigine,idcontrat,copyrightratesforsplit) "
                 "VALUES (%1,%2,12.5,3,90,'123456789',%3,2)")
                 .arg(m_model)
                 .arg(m_a1)
                 .arg(contract));
        // A contract's rate is not the model's.
        exec(QStringLiteral("INSERT INTO royaltiesad(idcontrat,idad,qpdep) VALUES (%1,%2,99)").arg(contract).arg(m_a2));
        // One old chain row and one old rate per work, for a holder the model does not use, so
        // that old rows and copies can be told apart after the run.
        for (int w : {m_t1, m_t2, m_protected}) {
            exec(QStringLiteral("INSERT INTO copyrightad(idoeu,idad,role,qpdepsacem) VALUES (%1,%2,'C',100)")
                     .arg(w)
                     .arg(m_a3));
            exec(QStringLiteral("INSERT INTO royaltiesad(idoeu,idad,qpdep) VALUES (%1,%2,7)").arg(w).arg(m_a3));
        }
        m_group = insert("INSERT INTO groupes(nom) VALUES ('Album') RETURNING idgroupe");
        // The model and the protected work are members too, so the run itself has to leave out the
        // protected one and spare the model's rows.
        for (int w : {m_model, m_t1, m_t2, m_protected})
            exec(QStringLiteral("INSERT INTO oegroupes(idgroupe,idoeu) VALUES (%1,%2)").arg(m_group).arg(w));
    }

private Q_SLOTS:
    void initTestCase();
    // Qt Test calls this before each test function and again before each data row, so a run never
    // starts from works changed by an earlier one.
    void init() { fixture(); }
    void general_data();
    void general();
    void rows_data();
    void rows();
    void protectedAndModelUntouched();
    void failureStopsTheRun();
};

void TestApplyModel::initTestCase()
{
    m_db = std::make_unique<test::FreshDatabase>();
    m_conn = m_db->connect();
    m_s1 = insert("INSERT INTO societes(nom) VALUES ('S1') RETURNING idsociete");
    m_s2 = insert("INSERT INTO societes(nom) VALUES ('S2') RETURNING idsociete");
    m_a1 = insert("INSERT INTO ad(nom) VALUES ('Éditeur') RETURNING idad");
    m_a2 = insert("INSERT INTO ad(nom) VALUES ('Auteur') RETURNING idad");
    m_a3 = insert("INSERT INTO ad(nom) VALUES ('Ancien') RETURNING idad");
}

void TestApplyModel::general_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("t1"); // interprete|natsacem|film|territoire|company after the run
    QTest::addColumn<QString>("t2");
    // S1 and S2 stand for the companies' ids.
    QTest::newRow("no change") << 0 << "|-|-|Europe|-"
                               << "Autre|-|-|-|S2";
    // Empty or null values take the model's; filled ones stay; the model's
    // empty territory is never copied.
    QTest::newRow("apply if empty") << 1 << "Ivo|FR|Le film|Europe|S1"
                                    << "Autre|FR|Le film|-|S2";
    QTest::newRow("apply always") << 2 << "Ivo|FR|Le film|Europe|S1"
                                  << "Ivo|FR|Le film|-|S1";
}

void TestApplyModel::general()
{
    QFETCH(int, mode);
    QFETCH(QString, t1);
    QFETCH(QString, t2);
    ModelModes modes;
    modes.general = GeneralMode(mode);
    ApplyModelToGroup(*m_conn, m_model, m_group, modes);
    // Puts the real ids in place of S1 and S2: if S1 has id 1, "Ivo|FR|Le film|Europe|S1" becomes
    // "Ivo|FR|Le film|Europe|1". The ids are digits, so the first replacement cannot create text
    // for the second.
    auto expected = [this](QString s) {
        return s.replace(QStringLiteral("S1"), QString::number(m_s1))
            .replace(QStringLiteral("S2"), QString::number(m_s2));
    };
    QCOMPARE(text(General, m_t1), expected(t1));
    QCOMPARE(text(General, m_t2), expected(t2));
}

void TestApplyModel::rows_data()
{
    // Both numbers are cast to RowsMode: 0 leaves the rows alone, 1 adds the model's, 2 replaces
    // the old ones. The expected() lambda in rows() relies on the same numbers.
    QTest::addColumn<int>("copyright");
    QTest::addColumn<int>("royalties");
    QTest::newRow("nothing") << 0 << 0;
    QTest::newRow("chain added") << 1 << 0;
    QTest::newRow("chain replaced") << 2 << 0;
    QTest::newRow("rates added") << 0 << 1;
    QTest::newRow("rates replaced") << 0 << 2;
    QTest::newRow("both replaced") << 2 << 2;
    QTest::newRow("chain added, rates replaced") << 1 << 2;
}

void TestApplyModel::rows()
{
    QFETCH(int, copyright);
    QFETCH(int, royalties);
    const QString modelChain = text(ChainContent, m_model), modelRates = text(RatesContent, m_model);
    // Taken before the run, and from T1 alone: the fixture gives T2 the same old rows, so one
    // snapshot serves both.
    const QString oldChain = text(ChainContent, m_t1), oldRates = text(RatesContent, m_t1);
    ModelModes modes;
    modes.copyright = RowsMode(copyright);
    modes.royalties = RowsMode(royalties);
    QList<QPair<int, int>> steps;
    // Three works are handled: the model, T1 and T2. The callback must report each of them once,
    // in rising order, with the same total as the value returned.
    QCOMPARE(ApplyModelToGroup(*m_conn, m_model, m_group, modes, [&](int p, int n) { steps << qMakePair(p, n); }), 3);
    QCOMPARE(steps, (QList<QPair<int, int>>{{1, 3}, {2, 3}, {3, 3}})); // the protected work is not counted

    // Builds the rows a target should hold. With two chain rows in the model and one old row, mode
    // 0 gives one row, mode 1 three and mode 2 two.
    auto expected = [](int mode, const QString& old, const QString& model) {
        QStringList rows;
        if (mode != 2)
            rows << old.split(u';');
        if (mode != 0)
            rows << model.split(u';');
        rows.sort();
        return rows;
    };
    // Both sides are sorted as strings here, because the SQL orders by holder id and the joined
    // lists of expected() would not follow that order.
    auto actual = [](const QString& s) {
        QStringList rows = s.split(u';');
        rows.sort();
        return rows;
    };
    for (int w : {m_t1, m_t2}) {
        QCOMPARE(actual(text(ChainContent, w)), expected(copyright, oldChain, modelChain));
        QCOMPARE(actual(text(RatesContent, w)), expected(royalties, oldRates, modelRates));
    }
    // Copies are new rows: no parent, import, contract or split share.
    QCOMPARE(
        scalar(QStringLiteral(
                   "SELECT count(*) FROM copyrightad WHERE idoeu=%1 AND (parent IS NOT NULL OR idimport IS NOT NULL)")
                   .arg(m_t1))
            .toInt(),
        0);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM royaltiesad WHERE idoeu=%1 AND (idcontrat IS NOT NULL OR "
                                   "copyrightratesforsplit IS NOT NULL)")
                        .arg(m_t1))
                 .toInt(),
             0);
}

void TestApplyModel::protectedAndModelUntouched()
{
    const QString modelChain = text(ChainContent, m_model), modelRates = text(RatesContent, m_model);
    const QString modelGeneral = text(General, m_model);
    // Equal content would not show that rows had been deleted and inserted again; unchanged keys
    // do.
    const QString modelKeys =
        scalar(QStringLiteral("SELECT string_agg(idcopyright::text,',' ORDER BY idcopyright) FROM copyrightad "
                              "WHERE idoeu=%1")
                   .arg(m_model))
            .toString();
    const QString protectedState =
        text(General, m_protected) + text(ChainContent, m_protected) + text(RatesContent, m_protected);
    ModelModes all{GeneralMode::Always, RowsMode::ReplaceAll, RowsMode::ReplaceAll};
    // Three of the group's four members: the model counts as a target, the protected work does
    // not.
    QCOMPARE(ModelTargets(*m_conn, m_group).size(), 3);
    QVERIFY(!ModelTargets(*m_conn, m_group).contains(m_protected));
    ApplyModelToGroup(*m_conn, m_model, m_group, all);
    // The model: its own values again, its rows neither deleted nor doubled.
    QCOMPARE(text(General, m_model), modelGeneral);
    QCOMPARE(text(ChainContent, m_model), modelChain);
    QCOMPARE(text(RatesContent, m_model), modelRates);
    QCOMPARE(scalar(QStringLiteral(
                        "SELECT string_agg(idcopyright::text,',' ORDER BY idcopyright) FROM copyrightad WHERE idoeu=%1")
                        .arg(m_model))
                 .toString(),
             modelKeys);
    QCOMPARE(text(General, m_protected) + text(ChainContent, m_protected) + text(RatesContent, m_protected),
             protectedState);
    // Applied twice with "Ajouter", the copies add up.
    ApplyModelToGroup(*m_conn, m_model, m_group, {GeneralMode::NoChange, RowsMode::Add, RowsMode::NoChange});
    // The first run replaced the single old row by two copies and the second adds two more, hence
    // four.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM copyrightad WHERE idoeu=%1").arg(m_t1)).toInt(), 4);
}

void TestApplyModel::failureStopsTheRun()
{
    // The second work refuses new share-chain rows: the first keeps its
    // changes, the second what was done before the refusal, the last none.
    const QList<int> targets = ModelTargets(*m_conn, m_group);
    QCOMPARE(targets.size(), 3);
    // Picks a target other than the model, whose chain gets no inserts and would never fire the
    // trigger. It is the second target, or the third when the model is second, so at least one
    // work comes before it.
    const int refusing = targets.indexOf(m_model) == 1 ? targets[2] : targets[1];
    exec(QStringLiteral(
             "CREATE FUNCTION pg_temp.refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
             "IF NEW.idoeu=%1 THEN RAISE EXCEPTION 'refusé'; END IF; RETURN NEW; END $$; "
             "CREATE TRIGGER refuse BEFORE INSERT ON copyrightad FOR EACH ROW EXECUTE FUNCTION pg_temp.refuse()")
             .arg(refusing));
    // The target after the refusing one, or -1 when the refusing one is last. With the order T1,
    // model, T2, T2 refuses and nothing follows.
    const int after = targets.last() == refusing ? -1 : targets.last();
    const QString lastGeneral = after < 0 ? QString() : text(General, after);
    ModelModes modes{GeneralMode::Always, RowsMode::Add, RowsMode::NoChange};
    QVERIFY_THROWS_EXCEPTION(db::Error, ApplyModelToGroup(*m_conn, m_model, m_group, modes));
    // Removed before the remaining checks, since a failing one leaves the function at once and the
    // trigger would stay on the shared table.
    exec("DROP TRIGGER refuse ON copyrightad");
    QVERIFY(text(General, refusing).startsWith(QStringLiteral("Ivo|FR|Le film"))); // done before the refusal
    // Add deletes nothing and the first copied row is refused, so the old row alone remains.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM copyrightad WHERE idoeu=%1").arg(refusing)).toInt(), 1);
    // One old row and two copies make three. The model is skipped, as its chain does not grow.
    if (targets.first() != m_model)
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM copyrightad WHERE idoeu=%1").arg(targets.first())).toInt(),
                 3);
    // Skipped when no work follows, or when it is the model, whose values would be the same
    // whether or not the run had reached it.
    if (after >= 0 && after != m_model)
        QCOMPARE(text(General, after), lastGeneral);
}

VESK_TEST_MAIN(TestApplyModel)
#include "tst_applymodel.moc"
