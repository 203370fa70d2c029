// The royalty import on a real database: statements read under the shipped
// filters and under small filters of the tests, staged, adjusted, reported
// and stored.
#include "RunFixture.h"

#include "platform/db/Query.h"
#include "platform/spreadsheet/WorkbookWriter.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

using namespace vesk;
using namespace vesk::test;
using royalty::AddImportPath;
using royalty::RoyaltyRun;

namespace {

// Amounts are given in whole cents, so a test states exact figures: 250 stands for 2.50 in the
// statement. The type of right defaults to DRM, which leaves most tests to name just a title and
// an amount.
StatementLine line(const QString& title, qint64 cents, const QString& type = QStringLiteral("DRM"))
{
    StatementLine l;
    l.title = title;
    l.cents = cents;
    l.typeDroit = type;
    return l;
}

// A filter of one zone over a plain CSV statement "Titre;Montant;Extra",
// with an optional post script.
QString smallFilter(const QString& script = {}, const QString& extraFields = {})
{
    // The columns are found by their headers, so a test can add columns to its CSV and bind them
    // through extraFields, which lands inside the zone just before the rule that makes a record of
    // each row. The script goes into the XML as it is, without escaping: a script given here must
    // avoid angle brackets and ampersands, hence tests written as "not (x = '')".
    return QStringLiteral("<filter name=\"Petit\" type=\"csv\"><filter type=\"csv\" delim=\";\"/><zones>"
                          "<zone name=\"Lignes\" level=\"droits\" col=\"1\">"
                          "<field name=\"title\" col=\"auto\" ghregex=\"^Titre$\" acceptif=\".\"/>"
                          "<field name=\"amountpaid\" col=\"auto\" ghregex=\"^Montant$\"/>")
           + extraFields + QStringLiteral("<newrec><condition type=\"always\"/></newrec>")
           + (script.isEmpty() ? QString() : QStringLiteral("<onpost>") + script + QStringLiteral("</onpost>"))
           + QStringLiteral("</zone></zones></filter>");
}

void writeText(const QString& path, const QString& text)
{
    // Opening for writing truncates an existing file. The content is flushed and the file closed
    // when f goes out of scope, so the importer can read it as soon as this returns. The text is
    // UTF-8 without a byte order mark.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
}

} // namespace

// Qt Test calls each private slot as a test of its own, and runs a slot that has a _data twin once
// for each row of that twin. The class holds no members, so nothing passes from one test to the
// next through the object; each test builds its own fixture or connection.
class TestRoyaltyRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutMatchesTheRightsTable();
    void filesAndFolders();
    void statementEndToEnd_data();
    void statementEndToEnd();
    void csvAndFixedGiveTheSameLines();
    void twoFilesTwoImports();
    void sheetsReportedAndSelectedExactly();
    void shareAndCounterValue_data();
    void shareAndCounterValue();
    void counterValueOverZeroRefused();
    void linesFoldedAsTheServerComputes();
    void optionsOverrideTheStatement();
    void dynamicCondition_data();
    void dynamicCondition();
    void forcedDatesOfOneFile();
    void zoneMadeInvalidIsRemoved();
    void valueThatDoesNotConvert();
    void reloadAndResave();
    void debugLog();
    void abortedRunCannotBeValidated();
    void failedValidationStoresNothing();
    void statementsSentWhileLoadingAreRefused();
};

// Every column of the lines is a column of `rights` with the same type and
// width, and every bound field of the layout lands in one.
void TestRoyaltyRun::layoutMatchesTheRightsTable()
{
    ConnectedDatabase d;
    // System columns have an attnum below 1, and dropped columns stay in pg_attribute under a
    // placeholder name, so both are filtered out. format_type puts the modifier into the name,
    // which lets one string comparison check the type and the width together.
    const db::Result r =
        d.c->exec(QStringLiteral("SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute "
                                 "WHERE attrelid = 'rights'::regclass AND attnum > 0 AND NOT attisdropped"));
    QHash<QString, QString> types;
    for (int i = 0; i < r.rowCount(); ++i)
        types.insert(r.text(i, 0), r.text(i, 1));
    // The check goes one way: each line column must exist in the table, while the table may have
    // columns the lines do not know.
    for (const royalty::LineColumn& c : royalty::LineColumns()) {
        const QString name = QString::fromLatin1(c.name);
        QVERIFY2(types.contains(name), qPrintable(name));
        QString expected;
        switch (c.type) {
        case royalty::ColumnType::Integer: expected = QStringLiteral("integer"); break;
        case royalty::ColumnType::Float: expected = QStringLiteral("double precision"); break;
        case royalty::ColumnType::Date: expected = QStringLiteral("date"); break;
        case royalty::ColumnType::DateTime: expected = QStringLiteral("timestamp without time zone"); break;
        case royalty::ColumnType::Boolean: expected = QStringLiteral("boolean"); break;
        case royalty::ColumnType::Text:
            // A width of 0 means unbounded text; a width of 25 expects "character varying(25)".
            expected = c.width ? QStringLiteral("character varying(%1)").arg(c.width) : QStringLiteral("text");
            break;
        }
        QCOMPARE(types.value(name), expected);
    }
    // These two names must stay out of the line columns, and an unknown name is answered with -1.
    for (const char* left : {"idgroupe", "idbmdoc"})
        QCOMPARE(royalty::LineColumnIndex(QLatin1String(left)), -1);
    int bound = 0;
    for (const royalty::LayoutField& f : royalty::LayoutFields())
        if (f.bound) {
            // The test is for more than 0, not for 0 or more: a bound field that resolved to the
            // first column would fail here just like one that resolved to none.
            QVERIFY2(royalty::BoundColumn(f) > 0, f.name);
            ++bound;
        }
    // The counts are written out so that a change to the layout shows up here: 180 fields, 17 of
    // them unbound, leaves 163 bound. Adding or unbinding a field means updating these figures.
    QCOMPARE(int(royalty::LayoutFields().size()), 180);
    QCOMPARE(bound, 180 - 17);
    // The column's name need not be the field's: "dateorigin" has to find "date_origin",
    // underscore included.
    QCOMPARE(QString::fromLatin1(
                 royalty::LineColumns()[size_t(royalty::BoundColumn({"dateorigin", iftDate, 0, true}))].name),
             QStringLiteral("date_origin"));
}

// Files of a folder and its sub-folders, each once, archives and PDF files
// left out whatever the case of their extension.
void TestRoyaltyRun::filesAndFolders()
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    d.mkpath(QStringLiteral("T1/T2"));
    // The mixed case of Zip and PdF checks that the exclusion ignores case, and f.pdf.csv that the
    // last extension alone decides, so that file is kept.
    for (const char* name : {"a.csv", "T1/b.TXT", "T1/c.Zip", "T1/T2/d.xlsx", "T1/T2/e.PdF", "T1/T2/f.pdf.csv"})
        writeText(d.filePath(QLatin1String(name)), QStringLiteral("x"));
    // The connection is left unopened: collecting the files needs no server.
    db::Connection none;
    RoyaltyRun run(none);
    // The same files are offered several times: a.csv by itself and again through its folder, then
    // the content of T1 a second time. The last call has nothing new to add and still answers with
    // an empty result.
    QVERIFY(AddImportPath(run, d.filePath(QStringLiteral("a.csv"))).isEmpty());
    QVERIFY(AddImportPath(run, dir.path()).isEmpty());
    QVERIFY(AddImportPath(run, d.filePath(QStringLiteral("T1"))).isEmpty());
    QStringList names;
    QList<int> ids;
    for (const royalty::ImportFile& f : run.files) {
        names << d.relativeFilePath(f.Filename);
        ids << f.idfile;
    }
    // The order is part of the expectation: a.csv comes first because it was added first, and the
    // files of T1/T2 come before the one directly in T1.
    QCOMPARE(names, (QStringList{"a.csv", "T1/T2/d.xlsx", "T1/T2/f.pdf.csv", "T1/b.TXT"}));
    // The numbers start at 1 and have no gap, so neither a file left out nor one offered again
    // uses up a number.
    QCOMPARE(ids, (QList<int>{1, 2, 3, 4}));
}

void TestRoyaltyRun::statementEndToEnd_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    // Both rows share one set of expectations in the test below: the delimited and the fixed-width
    // statement must lead to the same report and the same stored lines.
    QTest::newRow("csv") << CsvFilter << QStringLiteral("SACEM - relevé trimestriel (CSV)")
                         << DataFile("sacem_trimestriel.csv");
    QTest::newRow("fixed") << FixedFilter << QStringLiteral("SACEM - relevé trimestriel (format fixe)")
                           << DataFile("sacem_trimestriel.txt");
}

void TestRoyaltyRun::statementEndToEnd()
{
    QFETCH(QString, filter);
    QFETCH(QString, name);
    QFETCH(QString, file);
    RunFixture f;
    f.useFilter(filter, name);
    f.addFile(file);
    // Run reads the file and stages its lines in tmpdd; until Validate is called, imports stays
    // empty, as the two counts further down check.
    QVERIFY(f.run.Run());
    QCOMPARE(f.run.resultStatus(), prsOk);
    const royalty::ImportFile& r = f.run.files[0];
    QCOMPARE(r.ErrorCode, 0);
    QCOMPARE(r.nbLines, 8);
    QCOMPARE(r.filenumber, 0);
    // The total is compared as text with two decimals because a sum of eight binary doubles need
    // not be exactly 690.04.
    QCOMPARE(QString::number(r.Montant, 'f', 2), QStringLiteral("690.04"));
    QCOMPARE(QString::number(r.montantendevise, 'f', 2), QStringLiteral("690.04"));
    QCOMPARE(r.date_paid, QDate(2024, 7, 5));
    QVERIFY(f.run.tabs.empty()); // text files have no sheets
    QCOMPARE(f.count("SELECT count(*) FROM tmpdd"), 8);
    QCOMPARE(f.count("SELECT count(*) FROM imports"), 0);

    // Validate moves the staged lines into rights under a new row of imports, and leaves tmpdd
    // empty.
    f.run.Validate();
    QCOMPARE(f.run.storedImports().size(), 1);
    const int id = f.run.storedImports()[0];
    const db::Result imp = f.c->exec(
        QStringLiteral(
            "SELECT itype, isubtype, filtername, libelle, idthirdparty, nomfic, fullfilename, montant, montantdevise, "
            "rightsdate FROM imports WHERE idimport = %1")
            .arg(id));
    QCOMPARE(imp.text(0, 0), QStringLiteral("RIGHTS"));
    // The subtype is the filter's name cut to ten characters, "SACEM - re" for both rows, while
    // filtername keeps the whole name.
    QCOMPARE(imp.text(0, 1), name.left(10));
    QCOMPARE(imp.text(0, 2), name);
    QCOMPARE(imp.text(0, 3), QStringLiteral("SACEM"));
    QCOMPARE(imp.value(0, 4).toInt(), f.idthirdparty);
    QCOMPARE(imp.text(0, 5), QFileInfo(file).fileName());
    QCOMPARE(imp.text(0, 6), file);
    QCOMPARE(imp.value(0, 9).toDate(), QDate(2024, 7, 5));
    // the lines: their sum is the statement's total and the import's amount
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM rights WHERE idimport = %1").arg(id)), QStringLiteral("8"));
    QCOMPARE(
        f.scalar(QStringLiteral("SELECT round(sum(amountpaid)::numeric, 2) FROM rights WHERE idimport = %1").arg(id)),
        QStringLiteral("690.04"));
    // Both sides are rounded to cents before they are compared, as the stored values are doubles.
    // Grouping by montant gives one row for the import, and a true boolean reads back as "t".
    QCOMPARE(f.scalar(QStringLiteral("SELECT round(sum(amountpaid)::numeric, 2) = round(montant::numeric, 2) "
                                     "FROM rights JOIN imports USING (idimport) WHERE idimport = %1 GROUP BY montant")
                          .arg(id)),
             QStringLiteral("t"));
    QCOMPARE(f.count("SELECT count(*) FROM tmpdd"), 0);
    // what every line gets
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM rights WHERE idthirdparty = %1 AND tmpzoneid = '0--Lignes' "
                                     "AND currency = 'EUR' AND source = 'SACEM' AND amountpaid = amountpaidincurrency "
                                     "AND codetype = 'CoCv' AND idoeu IS NULL AND created IS NOT NULL")
                          .arg(f.idthirdparty)),
             QStringLiteral("8"));
    // one line as read
    const db::Result l = f.c->exec(QStringLiteral(
        "SELECT title, authors, typeofrights_text, qty, amountpaid, date_paid, sacem_numrepart, sacem_repartorigine, "
        "sacem_typerepart, sacem_coderubrique, sacem_titrefilm, sacem_paysorigine, code, code2, codetype2, "
        "sacem_nomadorigine, debuginfo, linenumber FROM rights WHERE title LIKE 'Œuvre%'"));
    QCOMPARE(l.rowCount(), 1);
    QCOMPARE(l.text(0, 1), QStringLiteral("NGUYEN ÂNH"));
    QCOMPARE(l.text(0, 2), QStringLiteral("DRM"));
    QCOMPARE(l.value(0, 3).toInt(), 1);
    QCOMPARE(l.value(0, 4).toDouble(), 0.99);
    QCOMPARE(l.value(0, 5).toDate(), QDate(2024, 7, 5));
    QCOMPARE(l.value(0, 6).toInt(), 667);
    QCOMPARE(l.value(0, 7).toInt(), 664);
    QCOMPARE(l.value(0, 8).toInt(), 1);
    // The rubric code is text: read as a number it would lose its leading zero and become 600.
    QCOMPARE(l.text(0, 9), QStringLiteral("0600"));
    QCOMPARE(l.text(0, 10), QStringLiteral("UN FILM TRES LONG AU TITR")); // the field's 25 characters
    QCOMPARE(l.value(0, 11).toInt(), 250);
    QCOMPARE(l.text(0, 12), QStringLiteral("04567890144"));
    QCOMPARE(l.text(0, 13), QStringLiteral("T0000000044"));
    QCOMPARE(l.text(0, 14), QStringLiteral("ISWC"));
    // debuginfo holds the line number padded to six characters, so it is trimmed before being
    // compared with the linenumber column.
    QCOMPARE(l.value(0, 17).toInt(), l.text(0, 16).trimmed().toInt());
    QCOMPARE(l.text(0, 16).size(), 6);
    QCOMPARE(f.scalar(QStringLiteral("SELECT sacem_nomadorigine FROM rights WHERE sacem_paysorigine = 56")),
             QStringLiteral("SABAM"));
    // A negative line keeps its sign, and it counts in the total of 690.04 checked above.
    QCOMPARE(f.scalar(QStringLiteral("SELECT amountpaid FROM rights WHERE sacem_typerepart = 2")),
             QStringLiteral("-4.1"));
}

void TestRoyaltyRun::csvAndFixedGiveTheSameLines()
{
    RunFixture f;
    // No filter is chosen for this first run: the one the fixture starts with reads the CSV
    // statement.
    f.addFile(DataFile("sacem_trimestriel.csv"));
    QVERIFY(f.run.Run());
    f.run.Validate();
    f.useFilter(FixedFilter, QStringLiteral("Fixe"));
    // The run keeps its list of files after a validation. Without this the CSV statement would be
    // read again, this time with the fixed-width filter.
    f.run.files.clear();
    f.addFile(DataFile("sacem_trimestriel.txt"));
    QVERIFY(f.run.Run());
    f.run.Validate();
    // The lines are ordered by their content, not by their place in the file, so a different
    // reading order would not matter. linenumber and debuginfo, which tell where a line was read,
    // are left out. concat_ws skips nulls, so a column that is null in one import and an empty
    // string in the other shows as a difference.
    const QString projection = QStringLiteral(
        "SELECT string_agg(concat_ws('|', title, authors, typeofrights_text, qty, amountpaid, date_paid, "
        "sacem_numrepart, "
        "sacem_repartorigine, sacem_typerepart, sacem_coderubrique, sacem_rubrique4car, sacem_rubnom, code, codetype, "
        "code2, codetype2, sacem_cocv, sacem_iswc, sacem_paysorigine, sacem_codefilm, sacem_titrefilm, "
        "sacem_indicatifordre, sacem_genre, sacem_adapayer, accountpaidcode, sacem_adorigine, sacem_nomadorigine, "
        "currency, source), E'\\n' ORDER BY title, sacem_coderubrique, amountpaid) "
        "FROM rights WHERE idimport = %1");
    // The CSV statement was validated first and so has the lower id. The check that the two ids
    // differ guards against comparing an import with itself.
    const QList<int> ids = {f.count("SELECT min(idimport) FROM imports"), f.count("SELECT max(idimport) FROM imports")};
    QVERIFY(ids[0] != ids[1]);
    const QStringList csv = f.scalar(projection.arg(ids[0])).split(u'\n');
    QCOMPARE(csv.size(), 8);
    // This title contains the delimiter itself, so it arrives whole only if the quoting of the CSV
    // is honoured; split at the semicolon, the following fields would all shift.
    QVERIFY(csv.join(u'\n').contains(QStringLiteral("Nuit d'août; reprise|LEFÈVRE ZOÉ|DRM|3|18|2024-07-05")));
    QCOMPARE(f.scalar(projection.arg(ids[1])).split(u'\n'), csv);
}

void TestRoyaltyRun::twoFilesTwoImports()
{
    RunFixture f;
    f.statement(QStringLiteral("a.csv"), {line(QStringLiteral("A1"), 1000), line(QStringLiteral("A2"), 250)});
    f.statement(QStringLiteral("b.csv"), {line(QStringLiteral("B1"), 75)});
    f.addFile(f.dir.filePath(QStringLiteral("a.csv")));
    f.addFile(f.dir.filePath(QStringLiteral("b.csv")));
    QVERIFY(f.run.Run());
    QCOMPARE(f.run.files[0].filenumber, 0);
    QCOMPARE(f.run.files[1].filenumber, 1);
    // 0.75 has an exact binary form, as does the 12.5 of the other file, so these amounts need no
    // rounding before they are compared.
    QCOMPARE(f.run.files[1].Montant, 0.75);
    f.run.Validate();
    QCOMPARE(f.run.storedImports().size(), 2);
    // One string for each import gives its file, amount, number of lines and zone ids. The first
    // part of a zone id is the file's number, so a line attached to the wrong import would show a
    // 1 under a.csv or a 0 under b.csv.
    QCOMPARE(f.scalar(QStringLiteral(
                 "SELECT string_agg(i.nomfic || ':' || i.montant || ':' || "
                 "(SELECT count(*) FROM rights r WHERE r.idimport = i.idimport) || ':' || "
                 "(SELECT string_agg(r.tmpzoneid, ',') FROM rights r WHERE r.idimport = i.idimport), ' ' "
                 "ORDER BY i.idimport) FROM imports i")),
             QStringLiteral("a.csv:12.5:2:0--Lignes,0--Lignes b.csv:0.75:1:1--Lignes"));
}

// A workbook of three sheets: two with lines whose names differ only where
// an unescaped LIKE pattern would not tell them apart, one without headers.
void TestRoyaltyRun::sheetsReportedAndSelectedExactly()
{
    RunFixture f;
    f.useFilter(CsvFilter, QStringLiteral("SACEM"));
    // In a LIKE pattern the underscore of the first name would match the x of the second, and its
    // percent sign the final 0. The apostrophe checks that the name is also quoted properly.
    const QStringList sheets = {QStringLiteral("L'été_100%"), QStringLiteral("L'étéx1000"), QStringLiteral("Notes")};
    auto w = spreadsheet::WorkbookWriter::create(spreadsheet::WorkbookWriter::Kind::Xlsx);
    const QStringList head = HeaderLine().split(u';');
    for (int s = 0; s < 3; ++s) {
        const int sheet = w->addSheet(sheets[s]);
        if (s == 2) {
            w->writeText(sheet, 0, 0, QStringLiteral("Rien à lire"));
            continue;
        }
        for (int c = 0; c < head.size(); ++c)
            w->writeText(sheet, 0, c, head[c]);
        // The first sheet gets 2 lines of 10 and the second 3 lines of 20, which gives the 20, 60
        // and 80 and the 5 lines expected below. Column indexes count from 0 and follow the order
        // of the header line.
        for (int r = 0; r < s + 2; ++r) {
            w->writeText(sheet, r + 1, 7, QStringLiteral("Titre %1-%2").arg(s).arg(r));
            w->writeText(sheet, r + 1, 17, QStringLiteral("DRM"));
            w->writeNumber(sheet, r + 1, 20, 10.0 * (s + 1));
        }
    }
    const QString path = f.dir.filePath(QStringLiteral("releve.xlsx"));
    w->save(path);
    f.addFile(path);
    QVERIFY(f.run.Run());
    QCOMPARE(int(f.run.tabs.size()), 3);
    QCOMPARE(f.run.tabs[0].name, sheets[0]);
    QCOMPARE(f.run.tabs[0].amount, 20.0);
    QCOMPARE(f.run.tabs[1].amount, 60.0);
    // A sheet without headers is reported with an error of its own and an amount of 0; it does not
    // make the run fail.
    QCOMPARE(f.run.tabs[2].amount, 0.0);
    QVERIFY(!f.run.tabs[2].lasterror.isEmpty());
    // A sheet refers to its file by idfile, which counts from 1, whereas the patterns below take
    // the file's number in the run, which counts from 0.
    QCOMPARE(f.run.tabs[0].idFile, f.run.files[0].idfile);
    QCOMPARE(f.run.tabs[1].idtab, f.run.tabs[0].idtab + 1);
    QCOMPARE(f.run.files[0].nbLines, 5);
    QCOMPARE(f.run.files[0].Montant, 80.0);
    // the preview's selection of each sheet, and of the file
    db::Query q(*f.c, RoyaltyRun::PreviewSql());
    // The query is closed before its parameter changes and opened again after, so each count comes
    // from a fresh execution.
    auto rows = [&](const QString& pattern) {
        q.close();
        q.setParam(u"prefix", pattern);
        q.open();
        return q.rowCount();
    };
    QCOMPARE(rows(RoyaltyRun::SheetPattern(0, sheets[0])), 2);
    QCOMPARE(rows(RoyaltyRun::SheetPattern(0, sheets[1])), 3);
    // The beginning of a sheet's name must select nothing: the pattern has to match the name up to
    // its end, not just its start.
    QCOMPARE(rows(RoyaltyRun::SheetPattern(0, QStringLiteral("L'été_10"))), 0);
    QCOMPARE(rows(RoyaltyRun::SheetPattern(0, sheets[2])), 0);
    QCOMPARE(rows(RoyaltyRun::FilePattern(0)), 5);
    QCOMPARE(rows(RoyaltyRun::FilePattern(1)), 0);
    q.close();
    q.setParam(u"prefix", RoyaltyRun::SheetPattern(0, sheets[0]));
    q.open();
    QCOMPARE(q.text(u"tabname"), sheets[0]);
    QCOMPARE(q.text(u"tmpzoneid"), QStringLiteral("0-") + sheets[0] + QStringLiteral("-Lignes"));
    // The first sheet has two lines, so row 1 exists; the preview must list them in ascending line
    // order.
    QVERIFY(q.value(u"linenumber").toInt() <= q.valueAt(1, q.fieldNo(u"linenumber")).toInt());
    f.run.Validate();
    // The sheet without headers leaves no line behind, so two names remain out of three.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(DISTINCT tabname) FROM rights")), QStringLiteral("2"));
}

// The statement has lines of 30 and 70, 100 in total. A counter-value gives the coefficient
// counterValue / 100, and the share applies on top of it: with 1000 and a share of 50, the line of
// 30 becomes 300 and then 150, and the file's amount is 500, not 1000.
void TestRoyaltyRun::shareAndCounterValue_data()
{
    QTest::addColumn<double>("share");
    QTest::addColumn<QVariant>("counterValue");
    QTest::addColumn<QString>("kept");    // the lines' kept amounts
    QTest::addColumn<QString>("montant"); // the report's sum of them
    QTest::newRow("all kept") << 100.0 << QVariant() << QStringLiteral("30,70") << QStringLiteral("100.00");
    QTest::newRow("half kept") << 50.0 << QVariant() << QStringLiteral("15,35") << QStringLiteral("50.00");
    QTest::newRow("counter-value") << 100.0 << QVariant(1000.0) << QStringLiteral("300,700")
                                   << QStringLiteral("1000.00");
    QTest::newRow("counter-value of a half")
        << 50.0 << QVariant(1000.0) << QStringLiteral("150,350") << QStringLiteral("500.00");
    QTest::newRow("negative counter-value")
        << 100.0 << QVariant(-10.0) << QStringLiteral("-3,-7") << QStringLiteral("-10.00");
}

void TestRoyaltyRun::shareAndCounterValue()
{
    QFETCH(double, share);
    QFETCH(QVariant, counterValue);
    QFETCH(QString, kept);
    QFETCH(QString, montant);
    RunFixture f;
    f.statement(QStringLiteral("s.csv"),
                {line(QStringLiteral("Trente"), 3000), line(QStringLiteral("Soixante-dix"), 7000)});
    f.addFile(f.dir.filePath(QStringLiteral("s.csv")));
    f.run.options.shareToKeep = share;
    // An invalid variant means that no counter-value was given, so the option is left unset rather
    // than set to 0.
    if (counterValue.isValid())
        f.run.options.counterValue = counterValue.toDouble();
    QVERIFY(f.run.Run());
    QCOMPARE(QString::number(f.run.files[0].Montant, 'f', 2), montant);
    // The amount in currency stays what the statement said; the share and the counter-value change
    // just the kept amount.
    QCOMPARE(f.run.files[0].montantendevise, 100.0);
    // Rounding to six decimals hides noise in the last bits, and the cast back to float8 drops the
    // trailing zeros, so 30.000000 reads "30". The order follows the amount in currency because a
    // negative counter-value reverses the order of the kept amounts: -7 would come before -3.
    QCOMPARE(f.scalar(QStringLiteral("SELECT string_agg(round(amountpaid::numeric, 6)::float8::text, ',' ORDER BY "
                                     "amountpaidincurrency) FROM tmpdd")),
             kept);
    QCOMPARE(f.scalar(QStringLiteral(
                 "SELECT string_agg(amountpaidincurrency::text, ',' ORDER BY amountpaidincurrency) FROM tmpdd")),
             QStringLiteral("30,70"));
}

// A counter-value spread over lines whose total in currency is 0 has no
// coefficient: the run fails with the list's message and stores nothing.
void TestRoyaltyRun::counterValueOverZeroRefused()
{
    RunFixture f;
    // The amounts 5 and -5 cancel out, so the divisor of the coefficient is 0 although both lines
    // have an amount.
    f.statement(QStringLiteral("z.csv"), {line(QStringLiteral("Plus"), 500), line(QStringLiteral("Moins"), -500)});
    f.addFile(f.dir.filePath(QStringLiteral("z.csv")));
    f.run.options.counterValue = 1000;
    try {
        f.run.Run();
        QFAIL("the run went on");
    } catch (const Failure& e) {
        QCOMPARE(e.message(), QStringLiteral("Le montant en devises est nul, opération impossible."));
    }
    QVERIFY(!f.run.succeeded());
    QVERIFY_THROWS_EXCEPTION(Failure, f.run.Validate());
    QCOMPARE(f.count("SELECT count(*) FROM imports"), 0);
    // Lines may still be staged after the failure, but none may carry a partly computed amount:
    // each kept amount is either null or still equal to the amount in currency.
    QCOMPARE(f.count("SELECT count(*) FROM tmpdd WHERE amountpaid IS NOT NULL AND amountpaid <> amountpaidincurrency"),
             0);
}

// The share kept is computed as the lines are posted when nothing needs
// the amounts as read first: the doubles are those the server's update
// gives (a condition keeping every line makes the run take that road).
void TestRoyaltyRun::linesFoldedAsTheServerComputes()
{
    RunFixture f;
    QList<StatementLine> lines;
    for (int i = 0; i < 200; ++i)
        lines << line(QStringLiteral("L%1").arg(i), 1 + i * 7919 % 100003);
    f.statement(QStringLiteral("f.csv"), lines);
    f.addFile(f.dir.filePath(QStringLiteral("f.csv")));
    // 33.33 has no exact binary form, so a different order of operations could change the last bit
    // of a result.
    f.run.options.shareToKeep = 33.33;
    QVERIFY(f.run.Run());
    // The next run replaces the content of tmpdd, so the results of this one are copied aside
    // first.
    f.exec("CREATE TABLE folded AS SELECT title, amountpaid FROM tmpdd");
    // The helper reads the first value of a result as a number, which serves here to get the id of
    // the inserted row.
    const int cond = f.count("INSERT INTO dynconditions (name) VALUES ('toutes') RETURNING iddyncondition");
    f.exec(QStringLiteral(
               "INSERT INTO dyncondfields (iddyncondition, fieldname, condop) VALUES (%1, 'title', 'IS NOT NULL')")
               .arg(cond));
    f.run.options.idCondition = cond;
    QVERIFY(f.run.Run());
    QCOMPARE(f.count("SELECT count(*) FROM tmpdd"), 200);
    // The doubles are compared without rounding, and with multiplication before division, since
    // multiplying by 0.3333 could give another last bit. Titles are unique, so the join pairs each
    // line with itself and 200 matches means that no line differs.
    QCOMPARE(f.count("SELECT count(*) FROM tmpdd t JOIN folded d USING (title) WHERE t.amountpaid = d.amountpaid "
                     "AND t.amountpaid = t.amountpaidincurrency * 33.33::float8 / 100"),
             200);
}

void TestRoyaltyRun::optionsOverrideTheStatement()
{
    RunFixture f;
    const int tag = f.count("INSERT INTO tags (name, objecttype) VALUES ('Relevé', 'R') RETURNING idtag");
    f.addFile(DataFile("sacem_trimestriel.csv"));
    // Each of these options takes precedence over what the statement or its filter says: without
    // them the lines would be in EUR and dated 2024-07-05. The date must reach the file's report,
    // the lines and the import alike.
    f.run.options.currency = QStringLiteral("CHF");
    f.run.options.rightsDate = QDate(2024, 9, 30);
    f.run.options.idTag = tag;
    QVERIFY(f.run.Run());
    QCOMPARE(f.run.files[0].date_paid, QDate(2024, 9, 30));
    f.run.Validate();
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM rights WHERE currency = 'CHF' AND date_paid = '2024-09-30' "
                                     "AND idtag = %1")
                          .arg(tag)),
             QStringLiteral("8"));
    QCOMPARE(f.scalar("SELECT rightsdate FROM imports"), QStringLiteral("2024-09-30"));
}

void TestRoyaltyRun::dynamicCondition_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("kept");
    // The statement has 8 lines, 1 of type DEP and 7 of type DRM, which explains the counts. A
    // list of values is stored as one text separated by semicolons.
    QTest::newRow("DEP only") << "="
                              << "DEP" << 1;
    QTest::newRow("in a list") << "IN"
                               << "DEP;DRM" << 8;
    QTest::newRow("not in a list") << "NOT IN"
                                   << "DRM" << 1;
    // stored values are operands, never SQL: this one matches no line
    QTest::newRow("quote in a value") << "="
                                      << "DRM' OR '1'='1" << 0;
    QTest::newRow("statement in a value") << "="
                                          << "x'; DELETE FROM thirdparty; --" << 0;
}

void TestRoyaltyRun::dynamicCondition()
{
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(int, kept);
    RunFixture f;
    const db::Result r =
        f.c->exec(QStringLiteral("INSERT INTO dynconditions (name) VALUES ('cond') RETURNING iddyncondition"));
    const int cond = r.value(0, 0).toInt();
    // The operator and the value travel as parameters, so a value containing quotes is stored
    // exactly as written and it is the run that has to cope with it.
    f.c->exec(QStringLiteral("INSERT INTO dyncondfields (iddyncondition, fieldname, condop, value1) VALUES ($1, "
                             "'typeofrights_text', $2, $3)"),
              {db::toWire(cond), db::toWire(op), db::toWire(value)});
    f.addFile(DataFile("sacem_trimestriel.csv"));
    f.run.options.idCondition = cond;
    f.run.options.shareToKeep = 50;
    QVERIFY(f.run.Run());
    QCOMPARE(f.count("SELECT count(*) FROM tmpdd"), kept);
    // A file left without lines is marked with an error, yet the run itself succeeds, and
    // validating it afterwards raises nothing and stores no import.
    QCOMPARE(f.run.files[0].ErrorCode, kept ? 0 : 1);
    // The fixture's one third party is still there, so the statement hidden in the stored value
    // was not executed.
    QCOMPARE(f.count("SELECT count(*) FROM thirdparty"), 1);
    f.run.Validate();
    QCOMPARE(f.count("SELECT count(*) FROM imports"), kept ? 1 : 0);
    // Half of each amount is kept, so this shows that the lines passing the condition also had
    // their share computed.
    QCOMPARE(f.count("SELECT count(*) FROM rights WHERE amountpaid * 2 = amountpaidincurrency"), kept);
}

// A filter that forces the rights date and the distribution of one file:
// that file's lines take them, with the first day of their distribution of
// origin as date of origin; the other file keeps its own.
void TestRoyaltyRun::forcedDatesOfOneFile()
{
    RunFixture f;
    // The script acts on rows whose "Forcer" column holds a date. The names starting with a
    // percent sign are settings of the file being read rather than fields of the line.
    const QString filter = f.filter(
        QStringLiteral("force.veskrightsfilter"),
        smallFilter(
            QStringLiteral("begin if not IsNull('dat1') then begin PutDate('%forcerightsdate', GetDate('dat1')); "
                           "PutInteger('%force_sacem_numrepart', 668); end; end."),
            QStringLiteral("<field name=\"dat1\" col=\"auto\" ghregex=\"^Forcer$\"/>"
                           "<field name=\"date_paid\" col=\"auto\" ghregex=\"^Date$\"/>"
                           "<field name=\"SACEM_repartorigine\" col=\"auto\" ghregex=\"^Origine$\"/>")));
    f.run.options.filterFile = filter;
    // The line that forces the date is the second one, so the first has already been read by then
    // and must still take the forced values.
    writeText(
        f.dir.filePath(QStringLiteral("a.csv")),
        QStringLiteral("Titre;Montant;Date;Origine;Forcer\nA;1;01/01/2024;665;\nB;2;01/01/2024;666;15/08/2024\n"));
    writeText(f.dir.filePath(QStringLiteral("b.csv")),
              QStringLiteral("Titre;Montant;Date;Origine;Forcer\nC;3;02/02/2024;667;\n"));
    f.addFile(f.dir.filePath(QStringLiteral("a.csv")));
    f.addFile(f.dir.filePath(QStringLiteral("b.csv")));
    QVERIFY(f.run.Run());
    QCOMPARE(f.run.files[0].ForceRightsDate, QDate(2024, 8, 15));
    QCOMPARE(f.run.files[1].ForceRightsDate, QDate());
    // Distribution 665 gives 2024-01-01 and 666 gives 2024-04-01, one number for each quarter.
    // Line C has neither a date of origin nor a distribution, although its origin is 667:
    // concat_ws skips the nulls, which leaves its title and its date.
    QCOMPARE(f.scalar("SELECT string_agg(concat_ws('|', title, date_paid, date_origin, sacem_numrepart), ' ' ORDER BY "
                      "title) FROM tmpdd"),
             QStringLiteral("A|2024-08-15|2024-01-01|668 B|2024-08-15|2024-04-01|668 C|2024-02-02"));
    QCOMPARE(f.run.files[0].date_paid, QDate(2024, 8, 15));
}

// A script that abandons its zone in the middle of a file: every line that
// zone posted in that file goes, the other file stays.
void TestRoyaltyRun::zoneMadeInvalidIsRemoved()
{
    RunFixture f;
    f.run.options.filterFile =
        f.filter(QStringLiteral("stop.veskrightsfilter"),
                 smallFilter(QStringLiteral("begin if GetString('title') = 'STOP' then abortzone; end.")));
    // One line comes before the stop and one after it: A is already posted and has to be removed,
    // and B must not be posted afterwards.
    writeText(f.dir.filePath(QStringLiteral("a.csv")), QStringLiteral("Titre;Montant\nA;1\nSTOP;2\nB;3\n"));
    writeText(f.dir.filePath(QStringLiteral("b.csv")), QStringLiteral("Titre;Montant\nC;4\n"));
    f.addFile(f.dir.filePath(QStringLiteral("a.csv")));
    f.addFile(f.dir.filePath(QStringLiteral("b.csv")));
    QVERIFY(f.run.Run());
    // The removal goes by zone id, file number included, which is why the zone of the same name in
    // the second file, "1--Lignes", keeps its line.
    QVERIFY(f.statuses.contains(QStringLiteral("Suppression des données invalides : 0--Lignes")));
    QCOMPARE(f.scalar("SELECT string_agg(title, ',') FROM tmpdd"), QStringLiteral("C"));
    QCOMPARE(f.run.files[0].ErrorCode, 1);
    QCOMPARE(f.run.files[0].nbLines, 0);
    QCOMPARE(f.run.files[1].ErrorCode, 0);
    f.run.Validate();
    // The emptied file is passed over by the validation and gets no import.
    QCOMPARE(f.scalar("SELECT string_agg(nomfic, ',') FROM imports"), QStringLiteral("b.csv"));
}

// A quantity of a workbook too large for its column: the run stops on the
// line, and the load is abandoned.
void TestRoyaltyRun::valueThatDoesNotConvert()
{
    RunFixture f;
    f.run.options.filterFile =
        f.filter(QStringLiteral("qty.veskrightsfilter"),
                 smallFilter({}, QStringLiteral("<field name=\"qty\" col=\"auto\" ghregex=\"^Qte$\"/>")));
    auto w = spreadsheet::WorkbookWriter::create(spreadsheet::WorkbookWriter::Kind::Xlsx);
    const int s = w->addSheet(QStringLiteral("Relevé"));
    const QStringList head{QStringLiteral("Titre"), QStringLiteral("Montant"), QStringLiteral("Qte")};
    for (int c = 0; c < 3; ++c)
        w->writeText(s, 0, c, head[c]);
    for (int r = 1; r <= 2; ++r) {
        w->writeText(s, r, 0, QStringLiteral("T%1").arg(r));
        w->writeNumber(s, r, 1, 1.5);
        // The first row holds a plain 3 and converts; 1e12 in the second is far beyond 2147483647,
        // the largest 32-bit integer.
        w->writeNumber(s, r, 2, r == 1 ? 3.0 : 1e12);
    }
    w->save(f.dir.filePath(QStringLiteral("q.xlsx")));
    f.addFile(f.dir.filePath(QStringLiteral("q.xlsx")));
    try {
        f.run.Run();
        QFAIL("the run went on");
    } catch (const std::exception& e) {
        QVERIFY2(FailureText(e).startsWith(QStringLiteral("Post: Erreur sur le champ qty ligne 2 : ")),
                 qPrintable(FailureText(e)));
    }
    QVERIFY(!f.run.succeeded());
    // The connection must survive the abandoned load, since the count below and any later run use
    // the same one.
    QVERIFY(f.c->isConnected());
    QCOMPARE(f.count("SELECT count(*) FROM tmpdd"), 0); // the load was abandoned as a whole
}

// A script adds each line's amount to the first line of its work: the
// first line is reloaded, changed and saved again while it is still kept
// back; once it went to the server, reloading it answers false.
void TestRoyaltyRun::reloadAndResave()
{
    // str1 holds the line number of the work's first line. The amount is put in a variable before
    // the reload, because the reload replaces the current values with those of the earlier line.
    // AbortThisLine then drops the line being read, its amount having been added elsewhere.
    const QString script = QStringLiteral("var added: Double; "
                                          "begin if not (GetString('str1') = '') then begin "
                                          "  added := GetFloat('amountpaid'); "
                                          "  if reload('Lignes', StrToInt(GetString('str1'))) then begin "
                                          "    PutFloat('amountpaid', GetFloat('amountpaid') + added); resave; end "
                                          "  else log('introuvable'); "
                                          "  AbortThisLine; "
                                          "end; end.");
    for (int window : {100, 1}) {
        RunFixture f;
        f.run.reloadWindow = window;
        f.run.options.filterFile =
            f.filter(QStringLiteral("r.veskrightsfilter"),
                     smallFilter(script, QStringLiteral("<field name=\"str1\" col=\"auto\" ghregex=\"^Ajouter$\"/>")));
        writeText(f.dir.filePath(QStringLiteral("a.csv")),
                  QStringLiteral("Titre;Montant;Ajouter\nA;1;\nB;10;\nA+;5;1\nA++;7;1\n"));
        f.addFile(f.dir.filePath(QStringLiteral("a.csv")));
        QVERIFY(f.run.Run());
        if (window == 100) {
            // Line A starts at 1, becomes 6 with the first addition and 13 with the second, so the
            // second reload must see what the first one saved. The two added lines are not stored.
            QCOMPARE(f.scalar("SELECT string_agg(title || '=' || amountpaid, ',' ORDER BY title) FROM tmpdd"),
                     QStringLiteral("A=13,B=10"));
        } else {
            // The first text comes from the script's own else branch, the second from the run,
            // which says why the line could not be reloaded.
            QVERIFY(f.logs.contains(QStringLiteral("introuvable")));
            QVERIFY(f.logs.join(u'\n').contains(QStringLiteral("déjà transmise au serveur")));
        }
    }
}

void TestRoyaltyRun::debugLog()
{
    RunFixture f;
    f.statement(QStringLiteral("d.csv"), {line(QStringLiteral("Un"), 100), line(QStringLiteral("Deux"), 200)});
    f.addFile(f.dir.filePath(QStringLiteral("d.csv")));
    QVERIFY(f.run.Run());
    QVERIFY(!f.logs.join(u'\n').contains(QStringLiteral("=== POST")));
    QVERIFY(f.logs.contains(QStringLiteral("Import du fichier ") + f.dir.filePath(QStringLiteral("d.csv"))));
    QVERIFY(f.logs.contains(
        QStringLiteral("Filtre : SACEM - relevé trimestriel (CSV) (%1)").arg(f.run.options.filterFile)));
    // The log is emptied between the runs so that the counts below concern the second one alone.
    // The same file is read again without being added again.
    f.logs.clear();
    f.run.options.debug = true;
    QVERIFY(f.run.Run());
    // One entry for each line posted: the header produces none, and the second data line is
    // numbered 2.
    QCOMPARE(f.logs.filter(QStringLiteral("=== POST : zone Lignes, line ")).size(), 2);
    QVERIFY(f.logs.contains(QStringLiteral("=== POST : zone Lignes, line 2")));
    QVERIFY(f.logs.contains(QStringLiteral("  title: Deux")));
    QVERIFY(f.logs.contains(QStringLiteral("  amountpaid: 2")));
}

void TestRoyaltyRun::abortedRunCannotBeValidated()
{
    RunFixture f;
    f.addFile(DataFile("sacem_trimestriel.csv"));
    // The abort is requested from inside the run, at each new line, the way a button pressed
    // during the import would do it. Run notices it and answers false; it does not throw.
    f.run.events.progress = [&](TImporter*, impProgressEventType pet) {
        if (pet == petNewline)
            f.run.requestAbort();
    };
    QVERIFY(!f.run.Run());
    QCOMPARE(f.run.resultStatus(), prsUserAbort);
    QCOMPARE(f.statuses.last(), QStringLiteral("Import interrompu"));
    QVERIFY_THROWS_EXCEPTION(Failure, f.run.Validate());
    QCOMPARE(f.count("SELECT count(*) FROM imports"), 0);
    // the request is cleared by the next run
    f.run.events.progress = {};
    QVERIFY(f.run.Run());
}

// A failure in the middle of the validation: nothing of it stays, and the
// run can be validated again.
void TestRoyaltyRun::failedValidationStoresNothing()
{
    RunFixture f;
    f.statement(QStringLiteral("a.csv"), {line(QStringLiteral("A"), 100)});
    f.statement(QStringLiteral("b.csv"), {line(QStringLiteral("B"), 200)});
    f.addFile(f.dir.filePath(QStringLiteral("a.csv")));
    f.addFile(f.dir.filePath(QStringLiteral("b.csv")));
    QVERIFY(f.run.Run());
    // The callback fails on the second file, after the first has been handled, so the test shows
    // that the first file's import is undone too.
    f.run.events.fileValidated = [](int, const royalty::ImportFile& file) {
        if (file.filenumber == 1)
            throw Failure(QStringLiteral("panne"));
    };
    QVERIFY_THROWS_EXCEPTION(Failure, f.run.Validate());
    QCOMPARE(f.count("SELECT count(*) FROM imports"), 0);
    QCOMPARE(f.count("SELECT count(*) FROM rights"), 0);
    // The staged lines are still there, which is what allows a second validation without reading
    // the files again.
    QCOMPARE(f.count("SELECT count(*) FROM tmpdd"), 2);
    // The setting belongs to the session, not to the validation: left at another value after the
    // failure, it would apply to whatever the connection does next.
    QCOMPARE(f.scalar("SELECT current_setting('myvars.skipaudit')"), QStringLiteral("FALSE"));
    f.run.events.fileValidated = {};
    f.run.Validate();
    QCOMPARE(f.count("SELECT count(*) FROM rights"), 2);
}

// What the events pumped during the load send on the run's session (a
// window's deferred refresh, say) is refused with a sentence: it used to
// break into the COPY, and the import failed with "no COPY in progress".
void TestRoyaltyRun::statementsSentWhileLoadingAreRefused()
{
    RunFixture f;
    f.addFile(DataFile("sacem_trimestriel.csv"));
    int refused = 0, other = 0;
    // The callback catches the error itself, so the load goes on as if nothing had happened. A
    // statement that went through would raise neither counter.
    f.run.events.processEvents = [&] {
        try {
            f.c->exec(QStringLiteral("SELECT 1"));
        } catch (const db::Error& e) {
            if (e.code() == int(db::ClientCode::Busy) && e.message().contains(QStringLiteral("occupée")))
                ++refused;
            else
                ++other;
        }
    };
    QVERIFY(f.run.Run());
    // At least one refusal is required, otherwise the test would pass even if the callback had not
    // been called during the load.
    QVERIFY(refused > 0);
    QCOMPARE(other, 0);
    QVERIFY(f.count("SELECT count(*) FROM tmpdd") > 0);
    // the session is the program's again once the load ends
    QCOMPARE(f.scalar("SELECT 1"), QStringLiteral("1"));
    f.run.Validate();
    QCOMPARE(f.count("SELECT count(*) FROM imports"), 1);
}

// The include that follows brings in the code generated by moc for the class. It is needed because
// a Q_OBJECT class is declared here in a source file and not in a header.
VESK_TEST_MAIN(TestRoyaltyRun)
#include "tst_royaltyrun.moc"
