// The profitability of works on a real database: the statements' fixture
// catalogue (first quarter of 2024), whose holder "Editions B" is managed by
// the publisher, a work without any line, a second company and tagged
// groups. Figures worked out by hand, the same as what the statement
// computation pays the holders, a run that leaves the other users' work
// tables alone, the workbook read back cell by cell and through LibreOffice,
// and the report read back from its PDF.

#include "ProfitabilityFixture.h"
#include "platform/db/Query.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "reports/CalculDeRentabiliteRules.h"
#include "statements/StatementComputation.h"
#include "statements/StatementLines.h"
#include "testsupport/LibreOfficeSheet.h"
#include "testsupport/PdfText.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <thread>

using namespace vesk;

Q_DECLARE_METATYPE(vesk::WorkSelection)

namespace {

const QDate kFrom(2024, 1, 1), kTo(2024, 3, 31);

// A row as "nom|cocv|collecte|reverse|nps|pct", amounts with 2 decimals,
// "-" for an empty amount.
QStringList rowsOf(const db::DataSet& rows)
{
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList cells{rows.valueAt(r, QStringLiteral("nom")).toString(),
                          rows.valueAt(r, QStringLiteral("cocv")).toString()};
        for (const char* f : {"collecte", "reverse", "nps", "pct"}) {
            const QVariant v = rows.valueAt(r, QString::fromLatin1(f));
            cells << (v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble(), 'f', 2));
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList holdersOf(const db::DataSet& rows)
{
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList cells{rows.valueAt(r, QStringLiteral("idoeu")).toString(),
                          rows.valueAt(r, QStringLiteral("nomad")).toString()};
        for (const char* f : {"baseredevance", "reverse", "nps", "pct"})
            cells << QString::number(rows.valueAt(r, QString::fromLatin1(f)).toDouble(), 'f', 2);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class TestProfitability : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FreshDatabase> m_db;
    std::unique_ptr<db::Connection> m_conn;

    std::unique_ptr<Profitability> run(const WorkSelection& works, bool eliminer = true, bool detail = false,
                                       std::optional<int> idsoc = std::nullopt)
    {
        ProfitabilityOptions o;
        o.datemin = kFrom;
        o.datemax = kTo;
        o.works = works;
        o.elimineroeuvresazero = eliminer;
        o.withDetail = detail;
        o.idsoc = idsoc;
        return RunProfitability(*m_conn, o);
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_conn = m_db->connect();
        m_conn->exec(test::ProfitabilityFixtureSql());
    }
    void cleanup()
    {
        m_conn.reset();
        m_db.reset();
    }

    // Each scope on the quarter. W1: 120 DEP (the private-copy line counted),
    // 33.33 DRM, 10 DIV; A takes 50 + 10 + 13.332 + 6, B (managed) nothing.
    // W2: C takes 30 % of the SACEM DEP, 70 % of Sony's, 50 % of the phono.
    // W3: the contract of the highest level (E 40 %). W4: the special split
    // (A 40 %, F 20 %).
    void scopes_data()
    {
        QTest::addColumn<WorkSelection>("works");
        QTest::addColumn<bool>("eliminer");
        QTest::addColumn<QStringList>("expected");
        // ordered by title: Deuxième, Premier, (Sans ligne,) Titre partagé, Titre sous contrat
        const QString w1 = "|W001|163.33|79.33|84.00|51.43", w2 = "|W002|257.77|98.89|158.88|61.64",
                      w3 = "|W003|100.00|40.00|60.00|60.00", w4 = "|W004|30.00|18.00|12.00|40.00";
        QTest::newRow("catalogue") << WorkSelection::wholeCatalogue() << true << QStringList{w2, w1, w4, w3};
        QTest::newRow("catalogue, works at zero kept")
            << WorkSelection::wholeCatalogue() << false << QStringList{w2, w1, "|W005|-|-|-|0.00", w4, w3};
        // a work qualifies by the computation's shares of the company
        QTest::newRow("company 1") << WorkSelection::company(1) << true << QStringList{w2, w1, w3};
        QTest::newRow("company 2") << WorkSelection::company(2) << true << QStringList{w4};
        QTest::newRow("group") << WorkSelection::group(1) << true << QStringList{w3};
        QTest::newRow("holder") << WorkSelection::holder(1) << false << QStringList{w4};
        // each work under its tagged group, with the group's name
        QTest::newRow("tag") << WorkSelection::tag(1) << true
                             << QStringList{"Catalogue A" + w2, "Catalogue A" + w1, "Groupe K1" + w3};
        QTest::newRow("nothing") << WorkSelection::company(99) << true << QStringList();
    }
    void scopes()
    {
        QFETCH(WorkSelection, works);
        QFETCH(bool, eliminer);
        QFETCH(QStringList, expected);
        auto r = run(works, eliminer);
        QCOMPARE(rowsOf(r->works()), expected);
    }

    // Types, totals and the detail per holder: the managed holder is left
    // out (what it gets stays in the net), a company keeps only its shares.
    void sumsAndDetail()
    {
        auto r = run(WorkSelection::tag(1), true, true);
        const db::DataSet& w = r->works();
        QCOMPARE(w.valueAt(1, QStringLiteral("cocv")).toString(), QString("W001"));
        QCOMPARE(w.valueAt(1, QStringLiteral("totdep")).toDouble(), 120.0);
        QCOMPARE(w.valueAt(1, QStringLiteral("totdrm")).toDouble(), 33.33);
        QCOMPARE(w.valueAt(1, QStringLiteral("totphono")).toDouble(), 0.0);
        QCOMPARE(w.valueAt(1, QStringLiteral("totsacem")).toDouble(), 153.33);
        QCOMPARE(w.valueAt(1, QStringLiteral("totdd")).toDouble(), 10.0);
        QCOMPARE(w.valueAt(1, QStringLiteral("codecomptable1")).toString(), QString("CPT-A"));
        QCOMPARE(w.valueAt(0, QStringLiteral("totphono")).toDouble(), 7.77);

        const int a = r->totalRow(QStringLiteral("Catalogue A"));
        QVERIFY(a >= 0);
        QCOMPARE(r->totals().valueAt(a, QStringLiteral("collecte")).toDouble(), 421.1);
        QCOMPARE(r->totals().valueAt(a, QStringLiteral("nps")).toDouble(), 242.88);
        QCOMPARE(r->totals().valueAt(a, QStringLiteral("pct")).toDouble(), 57.68);
        const int all = r->grandTotalRow();
        QCOMPARE(r->totals().valueAt(all, QStringLiteral("collecte")).toDouble(), 521.1);
        QCOMPARE(r->totals().valueAt(all, QStringLiteral("reverse")).toDouble(), 218.22);

        QCOMPARE(holdersOf(r->holders()),
                 QStringList({"1|Auteur A|100.00|79.33|84.00|51.43", "2|Foreign C|100.00|98.89|158.88|61.64",
                              "3|Contrat E|100.00|40.00|60.00|60.00"}));
        // the company's shares only, while the work's reversed amount counts all
        auto soc = run(WorkSelection::company(2), true, true, 2);
        QCOMPARE(holdersOf(soc->holders()),
                 QStringList({"4|Auteur A|100.00|12.00|18.00|60.00", "4|Compositeur F|100.00|6.00|24.00|80.00"}));
        QCOMPARE(soc->works().valueAt(0, QStringLiteral("reverse")).toDouble(), 18.0);
        auto none = run(WorkSelection::company(1), true, true, 2);
        QCOMPARE(none->holders().rowCount(), 0);
        // no detail asked: none read
        QCOMPARE(run(WorkSelection::wholeCatalogue())->holders().rowCount(), 0);
        // and nothing at all: totals of zero, no percentage
        auto nothing = run(WorkSelection::company(99));
        QCOMPARE(nothing->totals().valueAt(nothing->grandTotalRow(), QStringLiteral("collecte")).toDouble(), 0.0);
        QVERIFY(nothing->totals().valueAt(nothing->grandTotalRow(), QStringLiteral("pct")).isNull());
    }

    // What each work reverses is what the statements of the same lines pay
    // its holders (every holder not managed by the publisher, each statement
    // in its own currency), and what it collects is the amount of its lines.
    void equalsWhatTheStatementsPay()
    {
        auto r = run(WorkSelection::wholeCatalogue(), false);
        statements::RunCalculeDecomptes(*m_conn, statements::CalculationOptions::allTypes(kFrom, kTo));
        QHash<QString, double> paid;
        const db::Result keys = m_conn->exec(QStringLiteral(
            "SELECT DISTINCT q.idad, q.idsoc, upper(z.devise) FROM zquoteparts q JOIN zdroits z USING (idzdroits) "
            "JOIN ad a ON a.idad = q.idad WHERE NOT COALESCE(a.gereparvesk, false)"));
        QVERIFY(keys.rowCount() >= 5);
        for (int k = 0; k < keys.rowCount(); ++k) {
            db::Query lines(*m_conn);
            statements::OpenStatementLines(lines, {keys.text(k, 0).toInt(), keys.text(k, 1).toInt(), keys.text(k, 2)},
                                           true, QStringLiteral("EUR"));
            for (int l = 0; l < lines.rowCount(); ++l)
                paid[lines.valueAt(l, QStringLiteral("cocv")).toString()] +=
                    lines.valueAt(l, QStringLiteral("du")).toDouble();
        }
        const db::Result collected =
            m_conn->exec(QStringLiteral("SELECT o.cocv, sum(r.amountpaid) FROM rights r JOIN oeu o USING (idoeu) "
                                        "WHERE r.date_paid BETWEEN '2024-01-01' AND '2024-03-31' GROUP BY o.cocv"));
        QHash<QString, double> lineSums;
        for (int i = 0; i < collected.rowCount(); ++i)
            lineSums[collected.text(i, 0)] = collected.text(i, 1).toDouble();

        const db::DataSet& w = r->works();
        QCOMPARE(w.rowCount(), 5);
        for (int i = 0; i < w.rowCount(); ++i) {
            const QString cocv = w.valueAt(i, QStringLiteral("cocv")).toString();
            const double reverse = w.valueAt(i, QStringLiteral("reverse")).toDouble();
            QVERIFY2(std::abs(reverse - std::round(paid.value(cocv) * 100) / 100) < 1e-9,
                     qPrintable(cocv + QStringLiteral(": ") + QString::number(reverse) + QStringLiteral(" / ")
                                + QString::number(paid.value(cocv))));
            QVERIFY2(std::abs(w.valueAt(i, QStringLiteral("collecte")).toDouble() - lineSums.value(cocv)) < 1e-9,
                     qPrintable(cocv));
        }
    }

    // The run reads a computation of its own: the work tables another user
    // computed stay as they were (their stamp too), and a computation of that
    // user still running when the run starts is waited for, never mixed in.
    void leavesOtherComputationsAlone()
    {
        const statements::CalculationOptions q4 =
            statements::CalculationOptions::allTypes(QDate(2023, 10, 1), QDate(2023, 12, 31));
        auto other = m_db->connect();
        statements::RunCalculeDecomptes(*other, q4);
        auto stamp = [&]() -> QString {
            return other->exec(QStringLiteral("SELECT computation FROM stmt_computation")).text(0, 0) + u'/'
                   + other->exec(QStringLiteral("SELECT count(*), sum(montant) FROM zdroits")).text(0, 1);
        };
        const QString before = stamp();
        QCOMPARE(before.section(u'/', 1), QString("999"));
        auto r = run(WorkSelection::wholeCatalogue());
        QCOMPARE(r->works().rowCount(), 4);
        QCOMPARE(stamp(), before);

        // the other user computes again, in a transaction still open
        other->startTransaction();
        statements::RunCalculeDecomptes(*other, q4);
        std::unique_ptr<Profitability> concurrent;
        QString failure;
        std::thread user([&] {
            try {
                concurrent = run(WorkSelection::wholeCatalogue());
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
        });
        // the run waits for the other computation's lock
        QElapsedTimer t;
        t.start();
        bool waiting = false;
        while (!waiting && t.elapsed() < 20000) {
            QThread::msleep(50);
            waiting = other
                          ->exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = "
                                                "'Lock' AND datname = current_database()"))
                          .text(0, 0)
                          .toInt()
                      > 0;
        }
        other->commit();
        user.join();
        QVERIFY(waiting);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(rowsOf(concurrent->works()), rowsOf(r->works()));
        QVERIFY(stamp() != before); // the other user's new computation, whole
        QCOMPARE(stamp().section(u'/', 1), QString("999"));
    }

    void refusals()
    {
        ProfitabilityOptions o;
        o.datemin = kTo;
        o.datemax = kFrom;
        QVERIFY_THROWS_EXCEPTION(Failure, RunProfitability(*m_conn, o));
        // inside a transaction of the caller's: refused, the caller's work untouched
        m_conn->startTransaction();
        o.datemin = kFrom;
        o.datemax = kTo;
        QVERIFY_THROWS_EXCEPTION(Failure, RunProfitability(*m_conn, o));
        m_conn->rollback();
    }

    // The workbook: title, headings, one row per work, the sums under the
    // last one; LibreOffice reads the same formulas and computes the same
    // sums. Without any work, no totals row.
    void workbook()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rent.xls"));
        auto r = run(WorkSelection::tag(1));
        SaveProfitabilityXls(*r, file, QStringLiteral("Pour les groupes taggés avec Top %1"));
        auto book = spreadsheet::WorkbookReader::open(file);
        const spreadsheet::Sheet& s = book->sheet(0);
        QCOMPARE(s.cell(0, 0).string, QString("Pour les groupes taggés avec Top %1"));
        QStringList headings;
        for (int c = 0; c <= s.lastColumn(); ++c)
            headings << s.cell(2, c).text();
        QCOMPARE(headings.join(u'|'), QString("Groupe|Cocv|Titre|DEP|DRM|Phono|TotalSACEM|DroitsDirects|Collecté|"
                                              "Reversé|Net|CodeComptable"));
        auto line = [&](int row) {
            QStringList cells;
            for (int c = 0; c <= 11; ++c)
                cells << s.cell(row, c).text();
            return cells.join(u'|');
        };
        QCOMPARE(line(3), QString("Catalogue A|W002|Deuxième titre|250|0|7.77|257.77|0|257.77|98.89|158.88|CPT-A"));
        QCOMPARE(line(4), QString("Catalogue A|W001|Premier titre|120|33.33|0|153.33|10|163.33|79.33|84|CPT-A"));
        QCOMPARE(line(5), QString("Groupe K1|W003|Titre sous contrat|100|0|0|100|0|100|40|60|CPT-K1"));
        QCOMPARE(line(6), QString("|||470|33.33|7.77|511.1|10|521.1|218.22|302.88|"));
        for (int c = 3; c <= 10; ++c)
            QVERIFY(s.cell(6, c).formula);
        QCOMPARE(s.lastRow(), 6);

        QString error;
        const auto office = test::LibreOfficeCells(file, &error);
        QVERIFY2(!office.isEmpty(), qPrintable(error));
        const QString columns = QStringLiteral("DEFGHIJK");
        const QStringList sums{"470", "33.33", "7.77", "511.1", "10", "521.1", "218.22", "302.88"};
        for (int i = 0; i < columns.size(); ++i) {
            const QString cell = columns.at(i) + QStringLiteral("7");
            QCOMPARE(office.value(cell).formula, QStringLiteral("of:=SUM([.") + columns.at(i) + QStringLiteral("4:.")
                                                     + columns.at(i) + QStringLiteral("6])"));
            QCOMPARE(office.value(cell).value, sums.at(i));
        }

        const QString empty = dir.filePath(QStringLiteral("empty.xls"));
        SaveProfitabilityXls(*run(WorkSelection::company(99)), empty, QStringLiteral("Rien"));
        auto emptyBook = spreadsheet::WorkbookReader::open(empty);
        QCOMPARE(emptyBook->sheet(0).lastRow(), 2);
    }

    // The report laid out to PDF: title, subtitle, group headings and
    // totals, the detail per holder, the summary and the page footer.
    void reportPdf()
    {
        auto r = run(WorkSelection::tag(1), true, true);
        auto rep = ProfitabilityReport(
            *r, {QStringLiteral("Pour les groupes taggés avec Top - Toutes répartitions"), true, true});
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("rent.pdf"));
        report::writePdf(rep->prepare(), pdf);
        const QStringList pages = test::PdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        const QStringList lines = pages.first().split(u'\n');
        auto has = [&](const QString& text) {
            for (const QString& l : lines)
                if (l.contains(text))
                    return true;
            return false;
        };
        for (const char* expected :
             {"CALCUL DE RENTABILITÉ NETTE", "Pour les groupes taggés avec Top - Toutes répartitions",
              "Code Titre DEP DRM Phono Tot SACEM D.Directs Collecté Reversé Net", "Groupe Catalogue A",
              "W001 Premier titre 120,00 33,33 0,00 153,33 10,00 163,33 79,33 84,00 51,43 %",
              "Auteur A 79,33 84,00 51,43 %",
              "Total Catalogue A 370,00 33,33 7,77 411,10 10,00 421,10 178,22 242,88 57,68 %", "Groupe K1",
              "Contrat E 40,00 60,00 60,00 %", "Total 470,00 33,33 7,77 511,10 10,00 521,10 218,22 302,88 58,12 %",
              "Page 1"})
            QVERIFY2(has(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + u'\n' + pages.first()));
        QVERIFY(lines.last().contains(QStringLiteral("Imprimé le")));

        // without groups nor detail: neither shows
        auto plain = ProfitabilityReport(*r, {QStringLiteral("Tous"), false, false});
        report::writePdf(plain->prepare(), pdf);
        const QString text = test::PdfPages(pdf).join(u'\n');
        QVERIFY(!text.contains(QStringLiteral("Groupe Catalogue A")));
        QVERIFY(!text.contains(QStringLiteral("Auteur A")));
        QVERIFY(text.contains(QStringLiteral("Total 470,00")));
    }

    // The window's texts and the file name: dates of the selector's extreme
    // bounds, names that would leave the folder or hold control characters.
    void texts_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("file");
        const QDateTime noStart(QDate(100, 1, 1), QTime(0, 0));
        const QDateTime noEnd(QDate(9999, 12, 31), QTime(23, 59, 59, 999));
        const QDateTime q1(QDate(2024, 1, 1), QTime(0, 0)), q1end(QDate(2024, 3, 31), QTime(0, 0));
        QTest::newRow("everything") << int(ProfitabilityScope::Catalogue) << QString() << noStart << noEnd
                                    << "Tous les catalogues - Toutes répartitions"
                                    << "Calcul de rentabilité - ALL  - 01000101 à 99991231.xls";
        QTest::newRow("company, a period") << int(ProfitabilityScope::Company) << "Zel Music" << q1 << q1end
                                           << "Pour la société Zel Music - Période : 2024-01-01 à 2024-03-31"
                                           << "Calcul de rentabilité - SOC Zel Music - 20240101 à 20240331.xls";
        QTest::newRow("no start, an end") << int(ProfitabilityScope::Group) << "G %1" << noStart << q1end
                                          << "Pour le groupe G %1 - Période : 0100-01-01 à 2024-03-31"
                                          << "Calcul de rentabilité - GRP G %1 - 01000101 à 20240331.xls";
        QTest::newRow("unsafe name")
            << int(ProfitabilityScope::Tag) << "../../etc/x\t:y" << q1 << q1end
            << "Pour les groupes taggés avec ../../etc/x\t:y - Période : 2024-01-01 à 2024-03-31"
            << "Calcul de rentabilité - TAG .._.._etc_x__y - 20240101 à 20240331.xls";
    }
    void texts()
    {
        QFETCH(int, scope);
        QFETCH(QString, name);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QString, subtitle);
        QFETCH(QString, file);
        QCOMPARE(ProfitabilitySubtitle(ProfitabilityScope(scope), name, from, to), subtitle);
        const QString path = ProfitabilityFileName(QStringLiteral("/tmp/out"),
                                                   ProfitabilityLabel(ProfitabilityScope(scope), name, from, to));
        QCOMPARE(path, QStringLiteral("/tmp/out/") + file);
    }
};

VESK_PAINT_TEST_MAIN(TestProfitability)
#include "tst_profitability.moc"
