// Films made from imported royalty lines on a small database: codes of
// zeros ignored, links with both keys, the eleven fields filled where
// empty, a second run, a failure in the middle; the check's lines and
// their summary.
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "reports/FilmRules.h"
#include "reports/VerifFilmRules.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

using namespace vesk;

class TestFilms : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ConnectedDatabase> m_db;
    db::Connection* m_c = nullptr;

    QString scalar(const QString& sql) { return m_db->scalar(sql); }
    QString counts() { return scalar("SELECT (SELECT count(*) FROM films) || '/' || (SELECT count(*) FROM foeu)"); }

    void fixture()
    {
        m_c->exec("INSERT INTO oeu (idoeu, cocv, titrelong) VALUES (1, 'W1', 'Thème'), (2, 'W2', 'Générique');"
                  "INSERT INTO rights (idoeu, sacem_codefilm, sacem_titrefilm, sacem_av_anneeprod, sacem_av_isan, "
                  "  sacem_av_nomrealisateur) VALUES "
                  "(1, 'F1', 'Film %1', NULL, 'ISAN1', ' '), (2, 'F1', ' ', '1999', NULL, 'Réal'), "
                  "(1, '0000000', 'Zéros', NULL, NULL, NULL), (1, '0012000', 'Chiffres', NULL, NULL, NULL), "
                  "(NULL, 'F3', 'Sans oeuvre', NULL, NULL, NULL), (2, '  ', 'Blanc', NULL, NULL, NULL)");
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::ConnectedDatabase>();
        m_c = m_db->c.get();
    }
    void cleanup() { m_db.reset(); }

    void createFromRoyaltyLines()
    {
        fixture();
        m_c->exec("INSERT INTO films (codefilm, titre) VALUES ('0012000', 'Tapé')");
        QCOMPARE(counts(), QString("1/0"));
        QCOMPARE(films::CreateFilmsFromRights(*m_c), 2); // F1 and F3
        QCOMPARE(scalar("SELECT string_agg(concat_ws(':', codefilm, titre, isan, anneeprod, nomreal), ' | ' "
                        "ORDER BY codefilm) FROM films"),
                 QString("0012000:Tapé | F1:Film %1:ISAN1:1999:Réal | F3:Sans oeuvre"));
        // Links carry the film's id and its code; none for codes of zeros,
        // blanks or lines without a work.
        QCOMPARE(scalar("SELECT string_agg(f.codefilm || ':' || l.idoeu || ':' || l.codefilm, ' | ' "
                        "ORDER BY f.codefilm, l.idoeu) FROM foeu l JOIN films f ON f.idfilm = l.idfilm"),
                 QString("0012000:1:0012000 | F1:1:F1 | F1:2:F1"));
    }

    void secondRunAndTypedFields()
    {
        fixture();
        QCOMPARE(films::CreateFilmsFromRights(*m_c), 3);
        m_c->exec("UPDATE films SET titre = 'Mon titre', anneeprod = NULL WHERE codefilm = 'F1'");
        QCOMPARE(films::CreateFilmsFromRights(*m_c), 0);
        QCOMPARE(counts(), QString("3/3"));
        QCOMPARE(scalar("SELECT titre || ':' || anneeprod FROM films WHERE codefilm = 'F1'"),
                 QString("Mon titre:1999"));
    }

    void aFailureInTheMiddleLeavesNothing()
    {
        fixture();
        m_c->exec("CREATE FUNCTION pg_temp.refuse() RETURNS trigger LANGUAGE plpgsql AS "
                  "$$ BEGIN RAISE EXCEPTION 'refused'; END $$;"
                  "CREATE TRIGGER refuse BEFORE UPDATE ON films FOR EACH ROW EXECUTE FUNCTION pg_temp.refuse()");
        QVERIFY_THROWS_EXCEPTION(db::Error, films::CreateFilmsFromRights(*m_c));
        QCOMPARE(counts(), QString("0/0"));
    }

    void checkLines()
    {
        m_c->exec("INSERT INTO oeu (idoeu, cocv, titrelong) VALUES (1, 'W1', 'Thème'), (2, 'W2', 'Autre');"
                  "INSERT INTO films (idfilm, codefilm) VALUES (1, 'F1');"
                  // linked twice, once by id alone
                  "INSERT INTO foeu (idfilm, idoeu, codefilm) VALUES (1, 1, 'F1'), (1, 1, NULL);"
                  "INSERT INTO rights (idoeu, sacem_codefilm, sacem_indicatifordre, sacem_repartorigine, "
                  "  sacem_coderubrique, amountpaid, sharecollected, sacem_adapayer, sacem_adorigine, "
                  "  sacem_nomadorigine) VALUES "
                  "(1, 'F1', '20', 700, '0600', 10, 50, 'AD1', '000000000', NULL), "
                  "(1, 'F1', '21', 701, '0700', 4, 50, 'AD1', '000000000', NULL), "
                  "(1, 'F1', '20', 701, NULL, 1, 50, 'AD1', '000000000', NULL), "
                  "(1, 'F1', '20', 700, '0600', 2, 25, 'AD9', '987654321', 'SOC X'), "
                  "(1, 'F1', '30', 700, '0600', 99, 50, 'AD1', '000000000', NULL), "
                  "(1, 'F1', '20', 900, '0600', 99, 50, 'AD1', '000000000', NULL), "
                  "(1, 'F2', '20', 700, '0600', 99, 50, 'AD1', '000000000', NULL), "
                  "(2, 'F1', '20', 700, '0600', 99, 50, 'AD1', '000000000', NULL)");
        db::Query q(*m_c, filmcheck::DetailSql());
        q.setParam(u"idfilm", 1);
        q.setParam(u"de", 700);
        q.setParam(u"a", 800);
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next()) {
            auto amount = [&q](const char* f) { return q.isNull(f) ? QString() : q.text(f); };
            rows << q.text(u"codead") + ":" + q.text(u"iflocal") + ":" + amount("montantsalle") + ":"
                        + amount("montanthorssalle");
        }
        // Foreign lines under the origin's code; other indicators, ranges,
        // codes and unlinked works left out; each line once.
        QCOMPARE(rows, QStringList({"987654321:SOC X:2:", "AD1:*Local*:10:", "AD1:*Local*::4", "AD1:*Local*::"}));
        db::Query s(*m_c, filmcheck::SummarySql());
        s.setParam(u"idfilm", 1);
        s.setParam(u"de", 0);
        s.setParam(u"a", 800);
        s.open();
        QCOMPARE(s.rowCount(), 2);
        QVERIFY(s.locate({"codead"}, {"AD1"}));
        QCOMPARE(s.value(u"montantsalle").toDouble(), 10.0);
        QCOMPARE(s.value(u"montanthorssalle").toDouble(), 4.0);
    }
};

VESK_TEST_MAIN(TestFilms)
#include "tst_films.moc"
