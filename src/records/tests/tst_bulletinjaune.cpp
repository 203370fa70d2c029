// The declaration form of a work with several authors, publishers,
// sub-publishers, adapters and arrangers, filled into the program's
// template and read back cell by cell with the program's own reader.
#include "platform/db/Query.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "platform/spreadsheet/XlsxTemplate.h"
#include "records/BulletinJaune.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;
using namespace vesk::worktools;

// One database with two works, made in initTestCase, serves the later slots. Qt Test runs the
// slots in the order they are declared, so a new test that changes those works would alter what
// the slots after it read.
class TestBulletinJaune : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after m_db because members are destroyed in reverse order: the connection goes
    // before the database object it came from.
    std::unique_ptr<db::Connection> m_conn;
    // The filled workbooks are written here; Qt removes the directory and its content when the
    // object is destroyed.
    QTemporaryDir m_dir;
    // Keys of the two works: m_work has filled fields and a long share chain, m_bare has nothing
    // but a title.
    int m_work = 0, m_bare = 0;
    // A fixed day rather than the current one, so that the date cell can be compared with a
    // constant text.
    const QDate m_today{2026, 3, 7};

    // Gives the first column of the first row, or a null QVariant when the query returns no row.
    // Statements with RETURNING go through it too, since they are opened like a SELECT.
    QVariant scalar(const QString& sql)
    {
        db::Query q(*m_conn, sql);
        q.open();
        return q.isEmpty() ? QVariant() : q.value(0);
    }
    // The statement must end in RETURNING with the key first. Without a returned row the null
    // QVariant turns into 0.
    int insert(const QString& sql) { return scalar(sql).toInt(); }
    // Adds one link to the work's share chain, with a new rights holder created for each call. The
    // shares are passed as SQL text and pasted in without quotes, so a caller can give "33.333" as
    // well as "NULL".
    void row(int work, const QString& name, const QString& role, const QString& dep, const QString& phono,
             bool controlled = false)
    {
        // The name is pasted between single quotes, so it must not contain one itself.
        const int ad = insert(QStringLiteral("INSERT INTO ad(nom) VALUES ('%1') RETURNING idad").arg(name));
        // A row that is not controlled gets NULL in iscontrolled, not FALSE. The last arg() call
        // replaces %3 to %6 in a single pass, so a percent sign inside one of those values would
        // not be taken for a placeholder.
        m_conn->exec(QStringLiteral("INSERT INTO copyrightad(idoeu,idad,role,qpdepsacem,qpphonosacem,iscontrolled) "
                                    "VALUES (%1,%2,'%3',%4,%5,%6)")
                         .arg(work)
                         .arg(ad)
                         .arg(role, dep, phono, controlled ? QStringLiteral("TRUE") : QStringLiteral("NULL")));
    }
    // The template the build writes beside the program.
    static QString templateFile() { return QDir::current().filePath(QString::fromLatin1(DeclarationTemplateName)); }

private Q_SLOTS:
    void initTestCase();
    void percent_data();
    void percent();
    void cellMap();
    void readBackCellByCell();
    void workWithoutTerritoryNorCompany();
    void failures();
};

// Gives the blocks of the form that are tested for overflow more rows than they have places for,
// and picks shares that exercise rounding, null and zero. The read-back test depends on the
// insertion order as well as on the values.
void TestBulletinJaune::initTestCase()
{
    // Checked before any database work, so a missing template shows up as its full path and not as
    // a failed fill later on.
    QVERIFY2(QFileInfo::exists(templateFile()), qPrintable(templateFile()));
    m_db = std::make_unique<test::FreshDatabase>();
    m_conn = m_db->connect();
    const int soc = insert("INSERT INTO societes(nom,ville) VALUES ('Éditions du Pont','Paris') RETURNING idsociete");
    m_work = insert(QStringLiteral("INSERT INTO oeu(titrelong,soustitre,contrattiredufilm,territoire,idsociete) VALUES "
                                   "('Le Temps des cerises','Chanson','Amélie','France',%1) RETURNING idoeu")
                        .arg(soc));
    // Seven authors and composers: the first six are written.
    row(m_work, "Auteur 1", "A", "33.333", "10");
    // Null shares: the form is expected to show them as 0%, in the DEP text as well as in the
    // share column.
    row(m_work, "Compositeur 2", "C", "NULL", "NULL");
    // CA here and AC on the next row are both combined roles; each is expected in the authors'
    // block with its role text unchanged.
    row(m_work, "Auteur-compositeur 3", "CA", "12.5", "0");
    row(m_work, "Auteur-compositeur 4", "AC", "100", "66.666");
    // Rounds to nothing at two decimals, so the form must show 0% and not 0,00%.
    row(m_work, "Auteur 5", "A", "0.004", "1");
    row(m_work, "Auteur 6", "A", "1234.5", "2");
    // The seventh author finds no row left: the block covers rows 16 to 21. The read-back test
    // searches the whole sheet for this name.
    row(m_work, "Auteur 7", "A", "5", "5");
    row(m_work, "Éditeur 1", "E", "25", "50");
    row(m_work, "Éditeur 2", "E", "25", "50");
    // Publishers have rows 23 and 24, so this third one is dropped.
    row(m_work, "Éditeur 3", "E", "1", "1");
    row(m_work, "Sous-éditeur 1", "SE", "10", "5", true);
    row(m_work, "Sous-éditeur 2", "SE", "10", "5", true);
    // Has a row on the form but is not controlled, so it must not replace the second sub-publisher
    // in R7.
    row(m_work, "Sous-éditeur 3", "SE", "10", "5");
    row(m_work, "Sous-éditeur 4", "SE", "10", "5", true); // beyond the three rows: not written, not in R7
    row(m_work, "Adaptateur 1", "AD", "3", "0");
    row(m_work, "Adaptateur 2", "AD", "3", "0");
    // Rows 29 and 30 take adapters and row 31 takes an arranger, so the third adapter and the
    // second arranger below have no place.
    row(m_work, "Adaptateur 3", "AD", "3", "0");
    row(m_work, "Arrangeur 1", "AR", "2", "0");
    row(m_work, "Arrangeur 2", "AR", "2", "0");
    row(m_work, "Interprète", "I", "50", "50"); // a role the form has no place for
    // The work for the empty case: no subtitle, territory, company or share chain.
    m_bare = insert("INSERT INTO oeu(titrelong) VALUES ('Sans rien') RETURNING idoeu");
}

void TestBulletinJaune::percent_data()
{
    // Each row holds one value and its expected text in two locales, which differ in the decimal
    // mark alone.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("fr");
    QTest::addColumn<QString>("en");
    QTest::newRow("two decimals at most") << 33.333 << "33,33%"
                                          << "33.33%";
    QTest::newRow("zero") << 0.0 << "0%"
                          << "0%";
    // A trailing zero is not written: 12.5 gives 12,5% and not 12,50%.
    QTest::newRow("one decimal") << 12.5 << "12,5%"
                                 << "12.5%";
    QTest::newRow("whole") << 100.0 << "100%"
                           << "100%";
    QTest::newRow("rounded up") << 66.666 << "66,67%"
                                << "66.67%";
    QTest::newRow("rounded to nothing") << 0.004 << "0%"
                                        << "0%";
    // French and English number formats normally group thousands, so this fails if the group
    // separator is left on.
    QTest::newRow("no grouping") << 1234.5 << "1234,5%"
                                 << "1234.5%";
    // -0.001 rounds to zero at two decimals, and the sign has to go with the digits.
    QTest::newRow("no negative zero") << -0.001 << "0%"
                                      << "0%";
    QTest::newRow("negative") << -2.25 << "-2,25%"
                              << "-2.25%";
}

// The locale is passed in explicitly, so the result does not depend on the machine that runs the
// test.
void TestBulletinJaune::percent()
{
    QFETCH(double, value);
    QFETCH(QString, fr);
    QFETCH(QString, en);
    QCOMPARE(DeclarationPercent(value, QLocale(QLocale::French, QLocale::France)), fr);
    QCOMPARE(DeclarationPercent(value, QLocale(QLocale::English, QLocale::UnitedStates)), en);
}

// Compares the set of cell names, not their values, so a cell too many fails just as a missing one
// does.
void TestBulletinJaune::cellMap()
{
    // Only the cells of the form, never one for a row beyond a block.
    QSet<QString> cells;
    for (const DeclarationCell& c : DeclarationCells(*m_conn, m_work, m_today))
        cells.insert(c.cell);
    // The seven single cells. With two cells for each of the fourteen block rows below, 7 + 22 + 6
    // = 35 names are expected.
    QSet<QString> expected{"C8", "C9", "B35", "Q35", "T34", "E32", "R7"};
    // Authors have rows 16 to 21, publishers 23 and 24, sub-publishers 26 to 28. The name goes
    // into column B and the share into column M.
    for (int r : {16, 17, 18, 19, 20, 21, 23, 24, 26, 27, 28})
        expected << QStringLiteral("B%1").arg(r) << QStringLiteral("M%1").arg(r);
    // Adapters and the arranger have their name in column C instead of B; the share stays in M.
    for (int r : {29, 30, 31})
        expected << QStringLiteral("C%1").arg(r) << QStringLiteral("M%1").arg(r);
    QCOMPARE(cells, expected);
}

// Fills the form, opens the written file again and compares it with the rows of initTestCase, then
// fills the same path for the other work.
void TestBulletinJaune::readBackCellByCell()
{
    const QString out = m_dir.filePath(QStringLiteral("Le Temps des cerises.xlsx"));
    FillDeclarationForm(*m_conn, m_work, templateFile(), out, m_today, QLocale(QLocale::French, QLocale::France));
    auto book = spreadsheet::WorkbookReader::open(out);
    // Turns a name such as "C8" into the reader's zero-based row 7 and column 2. A name that can't
    // be parsed yields a marker text that no comparison expects, so a typing error in the test
    // fails visibly.
    auto at = [&](const char* name) {
        int r = 0, c = 0;
        if (!spreadsheet::XlsxTemplate::parseCellName(QString::fromLatin1(name), r, c))
            return QStringLiteral("<bad name>");
        return book->cell(0, r, c).string;
    };
    QCOMPARE(at("C8"), QStringLiteral("Le Temps des cerises"));
    QCOMPARE(at("C9"), QStringLiteral("Chanson"));
    QCOMPARE(at("B35"), QStringLiteral("Amélie"));
    QCOMPARE(at("Q35"), QStringLiteral("Paris"));
    // 7 March 2026 with the day first, as the French locale passed to the fill requires.
    QCOMPARE(at("T34"), QStringLiteral("07/03/2026"));
    QCOMPARE(at("E32"), QStringLiteral("France"));
    // Expected text of columns B and M for rows 16 to 21, in insertion order. DEP shows the first
    // share given to row() and column M the second.
    const QList<QPair<const char*, const char*>> authors{
        {"Auteur 1 (A) DEP:33,33%", "10%"},
        {"Compositeur 2 (C) DEP:0%", "0%"},
        {"Auteur-compositeur 3 (CA) DEP:12,5%", "0%"},
        {"Auteur-compositeur 4 (AC) DEP:100%", "66,67%"},
        {"Auteur 5 (A) DEP:0%", "1%"},
        {"Auteur 6 (A) DEP:1234,5%", "2%"},
    };
    // Zero-based, row 16 is 15 and columns B and M are 1 and 12.
    for (int i = 0; i < authors.size(); ++i) {
        QCOMPARE(book->cell(0, 15 + i, 1).string, QString::fromUtf8(authors[i].first));
        QCOMPARE(book->cell(0, 15 + i, 12).string, QString::fromUtf8(authors[i].second));
    }
    QCOMPARE(at("B23"), QStringLiteral("Éditeur 1 (E) DEP:25%"));
    QCOMPARE(at("B24"), QStringLiteral("Éditeur 2 (E) DEP:25%"));
    QCOMPARE(at("M24"), QStringLiteral("50%"));
    QCOMPARE(at("B26"), QStringLiteral("Sous-éditeur 1 (SE) DEP:10%"));
    QCOMPARE(at("B28"), QStringLiteral("Sous-éditeur 3 (SE) DEP:10%"));
    // Sub-publishers 1 and 2 are controlled, 3 is not, and 4 is controlled but has no row, which
    // leaves the second one's name here. The cell takes the bare name without role or share.
    QCOMPARE(at("R7"), QStringLiteral("Sous-éditeur 2")); // the last controlled one written
    QCOMPARE(at("C29"), QStringLiteral("Adaptateur 1 (AD) DEP:3%"));
    QCOMPARE(at("C30"), QStringLiteral("Adaptateur 2 (AD) DEP:3%"));
    QCOMPARE(at("C31"), QStringLiteral("Arrangeur 1 (AR) DEP:2%"));
    // Nothing beyond the blocks; the template's own texts stay.
    QCOMPARE(at("B22"), QString());
    // Row 25 lies between the publishers and the sub-publishers: a third publisher written by
    // mistake would land here.
    QCOMPARE(at("B25"), QString());
    QCOMPARE(at("C32"), QString());
    QCOMPARE(at("A8"), QStringLiteral("Titre :"));
    QCOMPARE(at("A15"), QStringLiteral("Auteurs et compositeurs"));
    QCOMPARE(at("P35"), QStringLiteral("Fait à"));
    // Walks every cell up to the last used row and column, because a dropped name could turn up
    // outside its own block. The failure message gives the cell's name.
    for (int r = 0; r <= book->sheet(0).lastRow(); ++r)
        for (int c = 0; c <= book->sheet(0).lastColumn(); ++c)
            QVERIFY2(!book->cell(0, r, c).string.contains(QStringLiteral("Auteur 7"))
                         && !book->cell(0, r, c).string.contains(QStringLiteral("Interprète")),
                     qPrintable(spreadsheet::XlsxTemplate::cellName(r, c)));

    // Made again under the same name: replaced.
    FillDeclarationForm(*m_conn, m_bare, templateFile(), out, m_today);
    // Row 7, column 2 is C8, the title cell, which must now hold the second work's title.
    QCOMPARE(spreadsheet::WorkbookReader::open(out)->cell(0, 7, 2).string, QStringLiteral("Sans rien"));
}

// Where the work has no value, the template's text for the territory stays, while the city and the
// first author cell read as empty.
void TestBulletinJaune::workWithoutTerritoryNorCompany()
{
    const QString out = m_dir.filePath(QStringLiteral("nu.xlsx"));
    FillDeclarationForm(*m_conn, m_bare, templateFile(), out, m_today);
    auto book = spreadsheet::WorkbookReader::open(out);
    QCOMPARE(book->cell(0, 31, 4).string, QStringLiteral("Monde entier")); // E32 as the template has it
    QCOMPARE(book->cell(0, 34, 16).string, QString());                     // Q35: no city
    QCOMPARE(book->cell(0, 15, 1).string, QString());
}

// Two ways to fail: a template that does not exist, and an output path in a folder that does not
// exist.
void TestBulletinJaune::failures()
{
    const QString out = m_dir.filePath(QStringLiteral("jamais.xlsx"));
    QVERIFY_THROWS_EXCEPTION(
        spreadsheet::SpreadsheetError,
        FillDeclarationForm(*m_conn, m_work, m_dir.filePath(QStringLiteral("absent.xlsx")), out, m_today));
    // A missing template must not leave a file behind at the output path.
    QVERIFY(!QFileInfo::exists(out));
    QVERIFY_THROWS_EXCEPTION(
        spreadsheet::SpreadsheetError,
        FillDeclarationForm(*m_conn, m_work, templateFile(), m_dir.filePath(QStringLiteral("non/la.xlsx")), m_today));
}

VESK_TEST_MAIN(TestBulletinJaune)
#include "tst_bulletinjaune.moc"
