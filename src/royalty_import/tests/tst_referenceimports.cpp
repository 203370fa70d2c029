// The small reference imports on a real database: category codes added and
// completed, the iNumerica sheet's columns and CoCv codes, order numbers
// made into groups through the shipped filter, works filed into groups from
// a code-links workbook; each failure keeps nothing.
#include "platform/spreadsheet/WorkbookWriter.h"
#include "royalty_import/ReferenceImports.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>

using namespace vesk;
using namespace vesk::royalty;
using spreadsheet::Cell;
using spreadsheet::Sheet;

namespace {

// rows() folds a one-column query into a single string, with the values separated by spaces, so
// that a whole table can be compared at once. The order is that of the inner query, which is why
// the callers put an ORDER BY in it.
struct Db : test::ConnectedDatabase {
    QString rows(const QString& sql)
    {
        return scalar(QStringLiteral("SELECT string_agg(x::text, ' ') FROM (%1) s (x)").arg(sql));
    }
};

Cell num(double v)
{
    return Cell::ofNumber(v, {}, false);
}
Cell text(const QString& s)
{
    return Cell::ofText(s);
}
// Takes the cell by value and marks that copy, so the value stays as it was and the import sees
// the same content with the formula flag set.
Cell formula(Cell c)
{
    c.formula = true;
    return c;
}

// A sheet from rows of cells.
Sheet sheetOf(const QList<QList<Cell>>& rows)
{
    // Rows and columns count from 0, and rows may differ in length: cells past the end of a short
    // row are simply not set. finish() comes once, after the last cell.
    Sheet s(QStringLiteral("Feuil1"));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            s.set(r, c, rows[r][c]);
    s.finish();
    return s;
}

QString filter()
{
    // VESK_FILTERS_DIR is a string literal set by the build and joined to the file name at compile
    // time, so the tests run against the real filter and not a copy.
    return QStringLiteral(VESK_FILTERS_DIR "/ordrestessaro.specialfilter");
}

// Writes every cell as text, numbers included. The sheet name "Ordres" comes back in the status
// and log messages that the tests look for, and the returned full path is what the import records
// as its file name.
QString workbook(const QTemporaryDir& dir, const QString& name, const QList<QStringList>& rows)
{
    auto w = spreadsheet::WorkbookWriter::create(spreadsheet::WorkbookWriter::Kind::Xlsx);
    const int s = w->addSheet(QStringLiteral("Ordres"));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            w->writeText(s, r, c, rows[r][c]);
    const QString path = dir.filePath(name);
    w->save(path);
    return path;
}

} // namespace

class TestReferenceImports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void categoryCodes();
    void categoryCodesFailureKeepsNothing();
    void iNumericaColumns_data();
    void iNumericaColumns();
    void iNumericaCodes();
    void orders();
    void ordersFailureKeepsNothing();
    void codeLinks();
    void codeLinksFailureKeepsNothing();
};

void TestReferenceImports::categoryCodes()
{
    Db d;
    // One row for each way a known code can stand: 10 has both texts, 11 lacks its description
    // (NULL) and 12 has an empty name.
    d.c->exec(QStringLiteral("INSERT INTO rubriques (code, scode, nom, descr) VALUES (10, '10', 'Dix', 'Dix long'), "
                             "(11, '11', 'Onze', NULL), "
                             "(12, '12', '', 'Douze')"));
    // Codes 1001, 1004 and 2000 are added, and 1004 shows that a calculated code is accepted. 500,
    // being unknown and under 1000, the code held as text, the calculated label and the negative
    // code are skipped without being counted. 12.6 is cut to 12, not rounded to 13, and so
    // completes the row that lacks a name.
    const Sheet s = sheetOf({
        {text(QStringLiteral("Liste des rubriques"))},
        {text(QStringLiteral("Code")), text(QStringLiteral("Libellé"))}, // the header: A is not a number
        {num(1001), text(QStringLiteral("Radio locale"))},
        {num(500), text(QStringLiteral("Inconnue sous 1000"))},
        {text(QStringLiteral("1002")), text(QStringLiteral("Code en texte"))},
        {num(1003), formula(text(QStringLiteral("Libellé calculé")))},
        {formula(num(1004)), text(QStringLiteral("Code calculé"))},
        {num(10), text(QStringLiteral("Déjà rempli"))},
        {num(11), text(QStringLiteral("Sans description"))},
        {num(12.6), text(QStringLiteral("Sans nom"))},
        {num(2000), text(QString(60, u'x'))},
        {num(-3), text(QStringLiteral("Négatif"))},
    });
    const CategoryCodesReport r = ImportCategoryCodes(*d.c, s);
    QCOMPARE(r.added, 3);
    QCOMPARE(r.completed, 2);
    // This is code 10, where both texts are already filled: the label "Déjà rempli" from the sheet
    // does not replace them.
    QCOMPARE(r.unchanged, 1);
    // COALESCE is needed because joining a NULL with || gives NULL, and string_agg leaves NULLs
    // out: a row with a missing text would vanish from the result instead of showing "-". The 60
    // letters given for 2000 come back as 50 in both texts.
    QCOMPARE(
        d.rows(QStringLiteral("SELECT code || '|' || scode || '|' || COALESCE(nom, '-') || '|' || COALESCE(descr, '-') "
                              "FROM rubriques ORDER BY code")),
        QStringLiteral(
            "10|10|Dix|Dix long 11|11|Onze|Sans description 12|12|Sans nom|Douze 1001|1001|Radio locale|Radio locale "
            "1004|1004|Code calculé|Code calculé 2000|2000|%1|%1")
            .arg(QString(50, u'x')));
}

void TestReferenceImports::categoryCodesFailureKeepsNothing()
{
    Db d;
    // a code too long for its short code fails the import: nothing is kept
    const Sheet s = sheetOf({{text(QStringLiteral("Code"))},
                             {num(1001), text(QStringLiteral("A"))},
                             {num(123456), text(QStringLiteral("B"))}});
    QVERIFY_THROWS_EXCEPTION(db::Error, ImportCategoryCodes(*d.c, s));
    // 1001 is good and stands before the failing row, so a count of 0 shows that it was rolled
    // back too.
    QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM rubriques")), QStringLiteral("0"));
    QVERIFY(!d.c->inTransaction());
}

void TestReferenceImports::iNumericaColumns_data()
{
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QString>("missing");
    QTest::newRow("all") << INumericaColumns << QString();
    // The same names in a different order pass, so the columns are found by name and not by
    // position.
    QTest::newRow("another order") << QStringList(
        {"Label", "Piste", "Duree", "SocGes Code", "ISRC Code", "Titre", "Date Fixation", "Alb Ref", "Alb Titre"})
                                   << QString();
    QStringList noDuree = INumericaColumns;
    noDuree.removeAll(QStringLiteral("Duree"));
    QTest::newRow("no Duree, never read") << noDuree << QStringLiteral("Duree");
    // Index 0 holds "Alb Titre". In lower case it no longer matches, and the message names the
    // column as the list spells it.
    QStringList cased = INumericaColumns;
    cased[0] = QStringLiteral("alb titre");
    QTest::newRow("case counts") << cased << QStringLiteral("Alb Titre");
    // Two names are gone but a single one is reported, so the check stops at the first column it
    // cannot find.
    QStringList twoMissing = INumericaColumns;
    twoMissing.removeAll(QStringLiteral("Label"));
    twoMissing.removeAll(QStringLiteral("Titre"));
    QTest::newRow("the first missing") << twoMissing << QStringLiteral("Titre");
    QTest::newRow("empty sheet") << QStringList() << QStringLiteral("Alb Titre");
}

void TestReferenceImports::iNumericaColumns()
{
    QFETCH(QStringList, header);
    QFETCH(QString, missing);
    Db d;
    QList<Cell> head;
    for (const QString& h : header)
        head << text(h);
    // The sheet has a header and no data. A complete header therefore gives the totals line with
    // two zeros, while a missing column gives its own message in place of the totals.
    const INumericaReport r = CheckINumerica(*d.c, sheetOf({head}), QStringLiteral("f.xlsx"));
    QCOMPARE(r.missingColumn, missing);
    if (!missing.isEmpty())
        QCOMPARE(r.lines, QStringList({QStringLiteral("f.xlsx : il manque la colonne %1").arg(missing)}));
    else
        QCOMPARE(r.lines, QStringList({"ok: 0, non trouvés: 0"}));
}

void TestReferenceImports::iNumericaCodes()
{
    Db d;
    // Code 333 exists, but as an ISRC. It must come out as not found, which a search on the code
    // alone would get wrong.
    d.c->exec(QStringLiteral(
        "INSERT INTO oeu (idoeu) VALUES (1), (2); INSERT INTO codesoeuvres (idoeu, codetype, code) VALUES "
        "(1, 'CoCv', '111'), (2, 'CoCv', '222'), (2, 'ISRC', '333')"));
    QList<Cell> head;
    for (const QString& h : INumericaColumns)
        head << text(h);
    head << text(QStringLiteral("SocGes Code")); // twice: the last one counts
    // Index of the second "SocGes Code" column, the last of the sheet. line() fills the columns
    // before it, the first "SocGes Code" included, with "ignored"; if that one were read, no code
    // would be found.
    const int col = int(head.size()) - 1;
    auto line = [&](const QString& code) {
        QList<Cell> row;
        for (int i = 0; i < col; ++i)
            row << text(QStringLiteral("ignored"));
        row << text(code);
        return row;
    };
    // three times the same code in a row: sought and counted once; the same
    // code again later: twice; an ISRC is not a CoCv; blanks are skipped
    const Sheet s =
        sheetOf({head, line(QStringLiteral("111")), line(QStringLiteral(" 111 ")), line(QStringLiteral("111")),
                 line(QStringLiteral("999")), line(QString()), line(QStringLiteral("999")), line(QStringLiteral("222")),
                 line(QStringLiteral("111")), line(QStringLiteral("333"))});
    QList<int> progress;
    const INumericaReport r =
        CheckINumerica(*d.c, s, QStringLiteral("f.xlsx"), [&](int pos, int max) { progress << pos << max; });
    // Found: 111 for the first three rows, then 222, then 111 again. Not found: 999 and 333. The
    // two 999 rows have a blank between them and still count once, so a blank does not end a run
    // of equal codes.
    QCOMPARE(r.found, 3);
    QCOMPARE(r.notFound, 2);
    QCOMPARE(r.lines, QStringList({"CoCv 999 : introuvable", "CoCv 333 : introuvable", "ok: 3, non trouvés: 2"}));
    QCOMPARE(progress.mid(0, 2), QList<int>({1, 9}));
    // Each call adds two numbers, so positions 16 and 17 are the ninth call. Nine calls for nine
    // data rows mean that blanks and repeats move the progress too, and that the header is not
    // counted.
    QCOMPARE(progress.mid(16, 2), QList<int>({9, 9}));
}

void TestReferenceImports::orders()
{
    Db d;
    QTemporaryDir dir;
    // Has the order number O-1 under a name other than the file's "Film A", to tell matching by
    // number from matching by name.
    d.c->exec(QStringLiteral("INSERT INTO groupes (nom, codecomptable1) VALUES ('Existant', 'O-1')"));
    const QString file =
        workbook(dir, QStringLiteral("ordres.xlsx"),
                 {{"Ordre", "Nom"}, {"O-1", "Film A"}, {"O-2", "Film B"}, {"O-3", ""}, {"O-2", "Film B encore"}});
    QStringList statuses, log;
    const OrdersReport r = ImportOrders(
        *d.c, filter(), file, [&](const QString& s) { statuses << s; }, [&](const QString& l) { log << l; });
    QCOMPARE(int(r.status), int(prsOk));
    QVERIFY(r.committed);
    // The new groups are O-2 and O-3: O-1 is in the database already, and the second O-2 finds the
    // group made a few rows earlier.
    QCOMPARE(r.groupsAdded, 2);
    QCOMPARE(statuses.first(), QStringLiteral("Lecture de ") + file);
    QVERIFY(statuses.contains(QStringLiteral("Import de l'onglet Ordres")));
    QCOMPARE(statuses.last(), QStringLiteral("Import terminé"));
    // "Existant" keeps its name and O-2 keeps the first one given, not "Film B encore". The "-"
    // for O-3 means that its empty name was stored as NULL. Type 3 marks the groups made by the
    // import; the 1 belongs to the group inserted above without a type.
    QCOMPARE(d.rows(QStringLiteral("SELECT codecomptable1 || '|' || COALESCE(nom, '-') || '|' || idtypegroupe FROM "
                                   "groupes ORDER BY idgroupe")),
             QStringLiteral("O-1|Existant|1 O-2|Film B|3 O-3|-|3"));
    // The id in the report leads to the row recorded for this run, with the full path of the file.
    QCOMPARE(d.scalar(QStringLiteral("SELECT itype || '|' || nomfic FROM imports WHERE idimport = %1").arg(r.idimport)),
             QStringLiteral("ORDRES T+|") + file);
    // a file whose orders are all known adds no group, and is still recorded
    const OrdersReport again = ImportOrders(*d.c, filter(), file, {}, {});
    // This run passes empty callbacks: both the status and the log receiver may be left out.
    QVERIFY(again.committed);
    QCOMPARE(again.groupsAdded, 0);
    QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM imports WHERE itype = 'ORDRES T+'")), QStringLiteral("2"));
    QCOMPARE(OrdersResultMessage(prsOk), QString());
    QCOMPARE(OrdersResultMessage(prsHeadersNotFound), QStringLiteral("En-têtes non trouvés"));
}

void TestReferenceImports::ordersFailureKeepsNothing()
{
    Db d;
    QTemporaryDir dir;
    // without its header line the importer fails: no import, no group
    const QString noHeader = workbook(dir, QStringLiteral("sans.xlsx"), {{"Autre", "Chose"}, {"O-9", "Film"}});
    const OrdersReport r = ImportOrders(*d.c, filter(), noHeader, {}, {});
    // Tests for any status but prsOk, since what matters here is that a failed run is not
    // committed and has a message for the user.
    QVERIFY(r.status != prsOk);
    QVERIFY(!r.committed);
    QVERIFY(!OrdersResultMessage(r.status).isEmpty());
    // a group the database refuses in the middle of the file: nothing kept
    d.c->exec(QStringLiteral("ALTER TABLE groupes ADD CONSTRAINT no_bad CHECK (nom <> 'BAD')"));
    // O-1 satisfies the constraint and comes first, so its group has to be undone when "BAD" is
    // refused on the next row.
    const QString bad = workbook(dir, QStringLiteral("bad.xlsx"), {{"Ordre", "Nom"}, {"O-1", "Bon"}, {"O-2", "BAD"}});
    QStringList log;
    const OrdersReport f = ImportOrders(*d.c, filter(), bad, {}, [&](const QString& l) { log << l; });
    // Unlike ImportCategoryCodes and LinkCodes, which let db::Error through, ImportOrders returns
    // here and puts the error in failure. A caller has to look at committed; waiting for an
    // exception is not enough.
    QVERIFY(!f.committed);
    QVERIFY2(f.failure.startsWith(QStringLiteral("Exception: ")), qPrintable(f.failure));
    QVERIFY2(log.join(u'\n').contains(QStringLiteral("Onglet Ordres, ligne")), qPrintable(log.join(u'\n')));
    QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM groupes")), QStringLiteral("0"));
    // Covers both runs of this test: neither the file without a header nor the refused group
    // leaves an import row.
    QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM imports")), QStringLiteral("0"));
    QVERIFY(!d.c->inTransaction());
}

void TestReferenceImports::codeLinks()
{
    Db d;
    // Code '0042' must match 42 as a number, and 43 belongs to third party 56, so it must stay
    // unknown. The ISRC "not a number" is there to show that codes of other types do not disturb
    // the numeric comparison. Work 3 is already in group 11.
    d.c->exec(QStringLiteral(R"(
        INSERT INTO thirdparty (idthirdparty, nom) VALUES (55, 'Tessaro'), (56, 'Autre');
        INSERT INTO oeu (idoeu) VALUES (1), (2), (3);
        INSERT INTO codesoeuvres (idoeu, codetype, code, idthirdparty) VALUES
            (1, 'internal', '0042', 55), (2, 'internal', '43', 56), (3, 'CoCv', 'C3', NULL), (2, 'ISRC', 'not a number', NULL);
        INSERT INTO groupes (idgroupe, nom, codecomptable1) VALUES (10, 'Film A', 'SAP-A'), (11, 'Film B', 'SAP-B');
        INSERT INTO oegroupes (idoeu, idgroupe) VALUES (3, 11);
    )"));
    // internal codes: compared as whole numbers, only the third party's
    CodeLinksReport r = LinkCodes(*d.c, sheetOf({{text(QStringLiteral(" CODE GROUPE ")), text(QStringLiteral("CODE"))},
                                                 {text(QStringLiteral("SAP-A")), num(42)},
                                                 {text(QStringLiteral("SAP-A")), text(QStringLiteral(" 42 "))},
                                                 {text(QStringLiteral("SAP-A")), num(43)},
                                                 {text(QStringLiteral("SAP-Z")), num(42)},
                                                 {text(QString()), num(42)},
                                                 {text(QStringLiteral("SAP-B")), text(QStringLiteral("abc"))}}));
    QVERIFY(!r.badLayout);
    // The first row links work 1 to group 10. The second, with 42 as text between spaces, finds
    // that link present. 43 and SAP-Z each give a message, while the row with an empty group code
    // and the one with "abc" are passed over silently.
    QCOMPARE(r.added, 1);
    QCOMPARE(r.present, 1);
    QCOMPARE(r.lines, QStringList({"Code 43 inconnu", "Code comptable inconnu : SAP-Z"}));
    // CoCv codes: "CODE" in B1 does not make it the other layout
    r = LinkCodes(
        *d.c, sheetOf({{text(QStringLiteral("COCV")), text(QStringLiteral("CODE")), text(QStringLiteral("CODE SAP"))},
                       {text(QStringLiteral("C3")), text(QString()), text(QStringLiteral("SAP-A"))},
                       {text(QStringLiteral("C3")), text(QString()), text(QStringLiteral("SAP-B"))},
                       {text(QStringLiteral("C9")), text(QString()), text(QStringLiteral("SAP-Q"))},
                       {text(QStringLiteral("C3")), text(QString()), text(QString())}}));
    // C3 is added to SAP-A and is already in SAP-B from the setup. The third row has both an
    // unknown code and an unknown group, and both are reported. The row without a group code is
    // passed over.
    QCOMPARE(r.added, 1);
    QCOMPARE(r.present, 1);
    QCOMPARE(r.lines, QStringList({"Code COCV inconnu : C9", "Code SAP inconnu : SAP-Q"}));
    // 10:1 comes from the first sheet, 10:3 from the second and 11:3 from the setup, so the two
    // layouts add to the same table without duplicates.
    QCOMPARE(d.rows(QStringLiteral("SELECT idgroupe || ':' || idoeu FROM oegroupes ORDER BY 1")),
             QStringLiteral("10:1 10:3 11:3"));
    r = LinkCodes(
        *d.c, sheetOf({{text(QStringLiteral("X")), text(QStringLiteral("CODE")), text(QStringLiteral("CODE SAP"))}}));
    // "CODE SAP" in C1 is not enough for the second layout: A1 must hold one of the known headings
    // too.
    QVERIFY(r.badLayout);
    QCOMPARE(r.lines, QStringList({Msg_BadCodeLinksLayout}));
}

void TestReferenceImports::codeLinksFailureKeepsNothing()
{
    Db d;
    // The sheet used below is correct and 42 exists; the failure comes from 'X-7', stored for the
    // same third party. In codeLinks() the code that is not a number was an ISRC and did no harm.
    d.c->exec(QStringLiteral(R"(
        INSERT INTO oeu (idoeu) VALUES (1), (2);
        INSERT INTO codesoeuvres (idoeu, codetype, code, idthirdparty) VALUES (1, 'internal', '42', 55), (2, 'internal', 'X-7', 55);
        INSERT INTO groupes (idgroupe, nom, codecomptable1) VALUES (10, 'Film A', 'SAP-A');
    )"));
    // an internal code of the third party that is not a whole number fails
    // the file with the database's error; the row linked before is not kept
    QVERIFY_THROWS_EXCEPTION(
        db::Error, LinkCodes(*d.c, sheetOf({{text(QStringLiteral("CODE GROUPE")), text(QStringLiteral("CODE"))},
                                            {text(QStringLiteral("SAP-A")), num(42)}})));
    QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM oegroupes")), QStringLiteral("0"));
    // An exception must not leave the transaction open, or the caller's next statements on this
    // connection would fail or join it.
    QVERIFY(!d.c->inTransaction());
}

VESK_TEST_MAIN(TestReferenceImports)
#include "tst_referenceimports.moc"
