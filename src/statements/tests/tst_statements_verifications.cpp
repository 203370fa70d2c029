// The checks of the work tables on a real database, after a computation of
// the fixture's quarter: which works are not shared out in full beyond a
// threshold (per import, per company, per group), the detail of a work's
// shares with the report printed from it, the workbook of the check, groups
// made from it and payment dates moved.
#include "StatementsFixture.h"
#include "statements/StatementComputation.h"
#include "statements/StatementReports.h"
#include "statements/Verifications.h"

#include "platform/spreadsheet/WorkbookReader.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vesk;
using namespace vesk::statements;

namespace {

const QDate kFrom(2024, 1, 1), kTo(2024, 3, 31);

// Beside the fixture: a work shared out in full, one shared out to a
// hundredth of a cent, one without any rate; two imports of Sony's and
// SACEM's lines of work 2.
const char* const kMore = R"SQL(
INSERT INTO oeu (idoeu, titrelong, cocv, idsociete) VALUES (5, 'Zéro', 'W005', 2), (6, 'Sans taux', 'W006', 1),
 (7, 'Au centime près', 'W007', 1);
INSERT INTO royaltiesad (idoeu, idad, qpdep) VALUES (5, 1, 100), (7, 1, 33.333), (7, 2, 33.333), (7, 7, 33.333);
INSERT INTO rights (idright, idoeu, idtypeofright, amountpaid, date_paid) VALUES
 (20, 5, 1, 40, '2024-02-10'), (21, 6, 1, 12.5, '2024-02-10'), (22, 7, 1, 10, '2024-02-10');
INSERT INTO imports (idimport, idthirdparty, libelle) VALUES (1, 1, 'SACEM T1'), (2, 2, 'Sony T1');
UPDATE rights SET idimport = 1 WHERE idright IN (4, 6);
UPDATE rights SET idimport = 2 WHERE idright = 5;
)SQL";

QString cells(const db::DataSet& q, int row, const QStringList& fields)
{
    QStringList out;
    for (const QString& f : fields) {
        const QVariant v = q.valueAt(row, q.fieldNo(f));
        out << (v.isNull()                        ? QStringLiteral("-")
                : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 4)
                                                  : v.toString());
    }
    return out.join(QLatin1Char('|'));
}

QStringList allRows(const db::DataSet& q, const QStringList& fields)
{
    QStringList out;
    for (int r = 0; r < q.rowCount(); ++r)
        out << cells(q, r, fields);
    return out;
}

} // namespace

class TestStatementsVerifications : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    std::unique_ptr<db::Connection> m_conn;

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_conn = m_db->connect();
        m_conn->exec(test::StatementsFixtureSql() + QString::fromUtf8(kMore));
        CalculationOptions o = CalculationOptions::allTypes(kFrom, kTo);
        o.ignorecp = true;
        RunCalculeDecomptes(*m_conn, o);
    }
    void cleanup()
    {
        m_conn.reset();
        m_db.reset();
    }

    // Per work, the summed difference of its amounts beyond the threshold
    // and the least and greatest percentage shared out; a work shared out
    // in full, or to a hundredth of a cent, is not listed.
    void globalCheck()
    {
        db::Query q(*m_conn);
        OpenVerifsGlobal(q, kDefaultThreshold, false, {});
        const QStringList fields{"idimport", "cocv", "titrelong", "montanterreur", "minpcterr", "maxpcterr"};
        // W1: -30, 21.3312 - 33.33 and 6 - 10; W2: -140, -15, -3.885;
        // W3: 40 of 100; W4: 18 of 30; W6: nothing of 12.5.
        QCOMPARE(allRows(q, fields), QStringList({
                                         "0|W002|Deuxième titre|-158.8850|30.0000|70.0000",
                                         "0|W001|Premier titre|-45.9988|60.0000|70.0000",
                                         "0|W006|Sans taux|-12.5000|0.0000|0.0000",
                                         "0|W004|Titre partagé|-12.0000|60.0000|60.0000",
                                         "0|W003|Titre sous contrat|-60.0000|40.0000|40.0000",
                                     }));
        // Raised above every difference: nothing left.
        OpenVerifsGlobal(q, 1000, false, {});
        QCOMPARE(q.rowCount(), 0);
        // Below the hundredth of a cent: the work shared to 99.999 % shows.
        OpenVerifsGlobal(q, 0.00001, false, {});
        QVERIFY(allRows(q, {"cocv"}).contains(QStringLiteral("W007")));
        QVERIFY(!allRows(q, {"cocv"}).contains(QStringLiteral("W005")));
    }

    void checkByImportAndScope()
    {
        db::Query q(*m_conn);
        OpenVerifsGlobal(q, kDefaultThreshold, true, {});
        const QStringList w2 =
            allRows(q, {"cocv", "idimport", "tiers", "montanterreur"}).filter(QStringLiteral("W002"));
        QCOMPARE(w2.size(), 2);
        QVERIFY(w2.contains(QStringLiteral("W002|1|SACEM|-143.8850")));
        QVERIFY(w2.contains(QStringLiteral("W002|2|Sony|-15.0000")));
        OpenVerifsGlobal(q, kDefaultThreshold, false, {WorksScope::Kind::Company, 2});
        QCOMPARE(q.rowCount(), 0); // work 5, the company's only one, is shared out in full
        OpenVerifsGlobal(q, kDefaultThreshold, false, {WorksScope::Kind::Group, 1});
        QCOMPARE(allRows(q, {"cocv"}), QStringList({"W003"}));
    }

    // The detail: one line per share of each faulty amount, with the rate
    // row's holder and condition; an amount without share shows no holder.
    void detail()
    {
        db::Query q(*m_conn);
        OpenVerifsDetail(q, kDefaultThreshold, 2);
        const QStringList fields{"idright",       "code",       "montant", "nom",       "nomadreel", "reversement",
                                 "montanterreur", "selectedqp", "finalqp", "condition", "numrepart"};
        QStringList w2 = allRows(q, fields);
        w2.sort(); // amounts in the order of their numbers, which the lines' do not fix
        QCOMPARE(w2, QStringList({
                         "4|DEP|200.0000|Foreign C|Foreign C|60.0000|-140.0000|30.0000|30.0000|--|665",
                         "5|DEP|50.0000|Foreign C|Foreign C|35.0000|-15.0000|70.0000|70.0000|5|665",
                         "6|PHO|7.7700|Foreign C|Foreign C|3.8850|-3.8850|50.0000|50.0000|--|665",
                     }));
        OpenVerifsDetail(q, kDefaultThreshold, 6);
        QCOMPARE(allRows(q, {"idright", "nomadreel", "reversement", "montanterreur", "selectedqp"}),
                 QStringList({"21|-|0.0000|-12.5000|0.0000"}));
        // Shared out in full: only without threshold.
        OpenVerifsDetail(q, kDefaultThreshold, 5);
        QCOMPARE(q.rowCount(), 0);
        OpenVerifsDetail(q, QVariant(), 5);
        QCOMPARE(allRows(q, {"idright", "reversement", "montanterreur"}), QStringList({"20|40.0000|0.0000"}));
        // The special split: the rate's holder beside each share's holder.
        OpenVerifsDetail(q, kDefaultThreshold, 4);
        QCOMPARE(allRows(q, {"nom", "nomadreel", "comesfrom", "reversement", "finalqp"}),
                 QStringList({"Partage AC|Auteur A|Œuvre partage spécial|12.0000|40.0000",
                              "Partage AC|Compositeur F|Œuvre partage spécial|6.0000|20.0000"}));
    }

    // The report of the detail: per amount its shares and difference, per
    // work and overall the collected and paid-out totals.
    void report()
    {
        db::Query q(*m_conn);
        OpenVerifsDetail(q, kDefaultThreshold, QVariant());
        auto rep = CreateRepVerifs(&q);
        const report::PreparedReport prepared = rep->prepare();
        QStringList texts;
        for (const report::PreparedPage& p : prepared.pages)
            texts << p.texts();
        const QString all = texts.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(QStringLiteral("W002 - Deuxième titre")), qPrintable(all));
        QVERIFY(all.contains(QStringLiteral("Total Deuxième titre")));
        // Work 2: 257.77 collected, 98.885 paid out.
        const int work2 = texts.indexOf(QStringLiteral("Total Deuxième titre"));
        QVERIFY(work2 >= 0);
        QCOMPARE(texts.mid(work2 + 1, 3), QStringList({"257,7700", "98,8850", "-158,8850"}));
        const int total = texts.indexOf(QStringLiteral("Total Général"));
        QVERIFY(total >= 0);
        // Every faulty amount: 143.33 + 257.77 + 100 + 30 + 12.5 collected,
        // 97.3312 + 98.885 + 40 + 18 paid out.
        QCOMPARE(texts.mid(total + 1, 3), QStringList({"543,6000", "254,2162", "-289,3838"}));
        QVERIFY(all.contains(QStringLiteral("Partage AC (Œuvre partage spécial) Auteur A")));
    }

    void exportWorkbook()
    {
        QTemporaryDir dir;
        db::Query q(*m_conn);
        OpenVerifsGlobal(q, kDefaultThreshold, true, {});
        QCOMPARE(VerificationsFileName(QStringLiteral("2024T1: essai?")), QStringLiteral("Verifs 2024T1_ essai_.xlsx"));
        const QString file = dir.filePath(VerificationsFileName(QStringLiteral("2024T1")));
        ExportVerifications(q, QStringLiteral("2024T1"), file);
        auto w = spreadsheet::WorkbookReader::open(file);
        QCOMPARE(w->cell(0, 0, 0).string, QStringLiteral("Liste des vérifications pour 2024T1"));
        QStringList headers;
        for (int c = 0; c < 7; ++c)
            headers << w->cell(0, 2, c).string;
        QCOMPARE(headers, QStringList({"IdImport", "IdOeu", "Tiers", "Code", "Account", "Titre", "Montant erreur"}));
        QCOMPARE(w->cell(0, 3, 5).string, q.valueAt(0, q.fieldNo(u"titrelong")).toString());
        QCOMPARE(w->cell(0, 3, 1).number, q.valueAt(0, q.fieldNo(u"idoeu")).toDouble());
        QCOMPARE(w->cell(0, 3, 6).number, q.valueAt(0, q.fieldNo(u"montanterreur")).toDouble());
        QVERIFY(!w->cell(0, 3 + q.rowCount(), 5).hasValue());
        // No row: the title and the headings only.
        OpenVerifsGlobal(q, 1000, false, {});
        ExportVerifications(q, QStringLiteral("2024T1"), file);
        w = spreadsheet::WorkbookReader::open(file);
        QCOMPARE(w->cell(0, 2, 0).string, QStringLiteral("IdImport"));
        QVERIFY(!w->cell(0, 3, 0).hasValue());
    }

    void groupOfWorks()
    {
        const int id = CreateGroupOfWorks(*m_conn, QStringLiteral("Vérifs 2024T1"), {2, 1, 2, 6});
        QCOMPARE(m_conn
                     ->exec(QStringLiteral("SELECT string_agg(idoeu::text, ',' ORDER BY idoeu) FROM oegroupes "
                                           "WHERE idgroupe = %1")
                                .arg(id))
                     .text(0, 0),
                 QStringLiteral("1,2,6"));
        QCOMPARE(m_conn->exec(QStringLiteral("SELECT nom FROM groupes WHERE idgroupe = %1").arg(id)).text(0, 0),
                 QStringLiteral("Vérifs 2024T1"));
        // A failure keeps neither the group nor its works.
        const QString before = m_conn->exec(QStringLiteral("SELECT count(*) FROM groupes")).text(0, 0);
        QVERIFY_THROWS_EXCEPTION(db::Error, CreateGroupOfWorks(*m_conn, QStringLiteral("Raté"), {1, 999999}));
        QCOMPARE(m_conn->exec(QStringLiteral("SELECT count(*) FROM groupes")).text(0, 0), before);
    }

    // The faulty lines of a work move to another date; the first move keeps
    // the first payment date; the next computation no longer finds them.
    void shiftDates()
    {
        QCOMPARE(FaultyRightsOfWork(*m_conn, 2), QList<int>({4, 5, 6}));
        QCOMPARE(FaultyRightsOfWork(*m_conn, 5), QList<int>());
        QCOMPARE(ShiftRightsDate(*m_conn, {}, QDate(2024, 6, 30)), 0);
        QCOMPARE(ShiftRightsDate(*m_conn, {4, 5, 6}, QDate(2024, 6, 30)), 3);
        QCOMPARE(ShiftRightsDate(*m_conn, {4}, QDate(2024, 9, 30)), 1);
        QCOMPARE(
            m_conn
                ->exec(QStringLiteral("SELECT string_agg(idright || '=' || date_paid || '/' || date_paid_initial, ' ' "
                                      "ORDER BY idright) FROM rights WHERE idright IN (4, 5, 6)"))
                .text(0, 0),
            QStringLiteral("4=2024-09-30/2024-01-01 5=2024-06-30/2024-02-01 6=2024-06-30/2024-02-01"));
        RunCalculeDecomptes(*m_conn, CalculationOptions::allTypes(kFrom, kTo));
        QCOMPARE(m_conn->exec(QStringLiteral("SELECT count(*) FROM zdroits WHERE idoeu = 2")).text(0, 0),
                 QStringLiteral("0"));
    }
};

VESK_PAINT_TEST_MAIN(TestStatementsVerifications)
#include "tst_statements_verifications.moc"
