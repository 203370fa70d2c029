// The statement a list template, a catalogue and the owner's callbacks make,
// compared as text; template names that may not reach the server.
#include "lists/ListStatement.h"
#include "testsupport/TestMain.h"

#include <QTest>

using namespace vesk;

namespace {

// What an owner teaches the builder in one case.
enum class Owner { None, Callbacks, Filter, Highlight };

// The names and style columns here decide the expected texts of statement_data(). The last
// argument of create() marks the key, idoeu; the last two of createFull() are the key and
// always-included flags, both off here, so nothing but idoeu is added to a template's fields
// unasked.
TSLTable worksCatalogue()
{
    TSLTable t;
    AddSLField(t, TSLField::create(QStringLiteral("idoeu"), QStringLiteral("Id"), QStringLiteral("Id"), true));
    AddSLField(t,
               TSLField::create(QStringLiteral("titrelong"), QStringLiteral("Titre"), QStringLiteral("Titre"), false));
    // Three style columns hang on statut, and etat below shares isdeleted with it. The pair makes
    // one style column come up twice in a single select list.
    AddSLField(t, TSLField::createFull(QStringLiteral("statut"), {}, {}, QStringLiteral("isdeleted"),
                                       QStringLiteral("ishot"), {}, QStringLiteral("iswrong"), false, false));
    AddSLField(
        t, TSLField::createFull(QStringLiteral("etat"), {}, {}, QStringLiteral("isdeleted"), {}, {}, {}, false, false));
    // This entry and the three after it are names that fieldCallback() replaces with an
    // expression.
    AddSLField(t, TSLField::create(QStringLiteral("nomad"), {}, {}, false));
    AddSLField(t, TSLField::create(QStringLiteral("prenomad"), {}, {}, false));
    AddSLField(t, TSLField::create(QStringLiteral("nbdroits"), {}, {}, false));
    AddSLField(t, TSLField::create(QStringLiteral("majuscules"), {}, {}, false));
    return t;
}

// f comes in as the field's name and goes out as the select item. A name that matches no branch is
// left as it was, and the builder then writes the plain column.
void fieldCallback(ListStatementBuilder& s, QString& f)
{
    if (f == QLatin1String("nomad")) {
        s.AddJoin(QStringLiteral("LEFT JOIN ad a ON a.idad=o.idad"));
        f = QStringLiteral("a.nom AS nomad");
    } else if (f == QLatin1String("prenomad")) {
        // The same join as for nomad but in another letter case. The expected text holds it once,
        // in the spelling added first, so joins are compared without regard to case.
        s.AddJoin(QStringLiteral("left join AD a on a.idad=o.idad"));
        f = QStringLiteral("a.prenom AS prenomad");
    } else if (f == QLatin1String("nbdroits")) {
        f = QStringLiteral("(SELECT count(*) FROM rights r WHERE r.idoeu=o.idoeu) AS nbdroits");
    } else if (f == QLatin1String("majuscules")) {
        // The one replacement of the four that names no table: the expected text puts o. in front
        // of it, while the other three pass unchanged.
        f = QStringLiteral("upper(titrelong) AS majuscules");
    }
}

// The order of calls across kinds is free, since conditions, joins, CTEs and parameters each go to
// their own place in the statement: the condition on g is added before the join that brings g in.
// Within one kind the order of the calls is kept.
void filterCallback(ListStatementBuilder& s)
{
    s.AddWhere(QStringLiteral("g.idgroupe=:idgroupe"));
    s.AddWhere(QStringLiteral("o.titrelong<>''"));
    // With true the join is written inside the myselect CTE as well as in the outer select; the
    // joins of fieldCallback(), added without it, are in the outer select alone. The repeated call
    // must not give a second copy in either place.
    s.AddJoin(QStringLiteral("JOIN oegroupes g ON g.idoeu=o.idoeu"), true);
    s.AddJoin(QStringLiteral("JOIN oegroupes g ON g.idoeu=o.idoeu"), true);
    // n reads from myselect, so it has to be written after that CTE.
    s.AddWith(QStringLiteral("n AS (SELECT idoeu FROM myselect)"));
    s.AddWith(QStringLiteral("m AS (SELECT 1 AS one)"));
    s.AddParam(QStringLiteral("idgroupe"), 3);
    // Same name, second value: the later one replaces the first, and statement() expects a single
    // parameter with the value 7.
    s.AddParam(QStringLiteral("idgroupe"), 7);
}

// No template lists List_Highlight1; the builder offers that name to the field callback itself.
// The column is selected when the callback changes the text. fieldCallback() leaves it alone, and
// its expected statements have no such column.
void highlightCallback(ListStatementBuilder&, QString& f)
{
    if (f == QLatin1String("List_Highlight1"))
        f = QStringLiteral("(o.duree>300) AS List_Highlight1");
}

// Every part gets a line break, the last one too, so an expected statement ends with CR LF just as
// the built one must.
QString lines(std::initializer_list<const char*> parts)
{
    QString s;
    for (const char* p : parts)
        s += QString::fromUtf8(p) + QStringLiteral("\r\n");
    return s;
}

} // namespace

// The slots share no members: each makes its own builder and catalogue, so they can run alone or
// in another order. Qt Test pairs a slot with its rows by the _data suffix.
class TestListStatement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statement_data();
    void statement();
    void keyAndAlwaysIncludedAreAdded();
    void refusedNames_data();
    void refusedNames();
    void paramsAddedBeforeTheBuildAreDropped();
};

// Each expected text has the same frame: a CTE, myselect, that finds the keys, then an outer
// select that reads the columns by joining back on the key. The rows vary one thing at a time
// around it. Spaces count, such as the one after the closing parenthesis, because the whole text
// is compared.
void TestListStatement::statement_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<Owner>("owner");
    QTest::addColumn<bool>("distinct");
    QTest::addColumn<QString>("orderBy");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("paramValue"); // of "idgroupe", 0 when none

    QTest::newRow("plain columns") << QStringList{"idoeu", "titrelong"} << Owner::None << false << QString()
                                   << lines({"WITH myselect AS (", "  SELECT o.idoeu", "  FROM oeu o", ") ",
                                             "SELECT o.idoeu, o.titrelong", "FROM oeu o",
                                             "JOIN myselect ON myselect.idoeu=o.idoeu"})
                                   << 0;
    // The first mention sets the position: titrelong stays ahead of idoeu and its second mention
    // is dropped.
    QTest::newRow("a field listed twice is selected once")
        << QStringList{"titrelong", "idoeu", "titrelong"} << Owner::None << false << QString()
        << lines({"WITH myselect AS (", "  SELECT o.idoeu", "  FROM oeu o", ") ", "SELECT o.titrelong, o.idoeu",
                  "FROM oeu o", "JOIN myselect ON myselect.idoeu=o.idoeu"})
        << 0;
    // Dropping repeats applies to the template's fields, not to their style columns: o.isdeleted
    // comes once after statut and once after etat.
    QTest::newRow("style columns follow their field, shared ones twice")
        << QStringList{"idoeu", "statut", "etat"} << Owner::None << false << QString()
        << lines({"WITH myselect AS (", "  SELECT o.idoeu", "  FROM oeu o", ") ",
                  "SELECT o.idoeu, o.statut, o.isdeleted, o.ishot, o.iswrong, o.etat, o.isdeleted", "FROM oeu o",
                  "JOIN myselect ON myselect.idoeu=o.idoeu"})
        << 0;
    QTest::newRow("distinct in both selects")
        << QStringList{"idoeu", "titrelong"} << Owner::None << true << QString()
        << lines({"WITH myselect AS (", "  SELECT DISTINCT o.idoeu", "  FROM oeu o", ") ",
                  "SELECT DISTINCT o.idoeu, o.titrelong", "FROM oeu o", "JOIN myselect ON myselect.idoeu=o.idoeu"})
        << 0;
    // The callbacks' joins are written after the join on myselect and stay out of the CTE.
    QTest::newRow("callback items, one copy of a join, bare expression qualified")
        << QStringList{"idoeu", "nomad", "prenomad", "nbdroits", "majuscules"} << Owner::Callbacks << false << QString()
        << lines({"WITH myselect AS (", "  SELECT o.idoeu", "  FROM oeu o", ") ",
                  "SELECT o.idoeu, a.nom AS nomad, a.prenom AS prenomad, "
                  "(SELECT count(*) FROM rights r WHERE r.idoeu=o.idoeu) AS nbdroits, o.upper(titrelong) AS majuscules",
                  "FROM oeu o", "JOIN myselect ON myselect.idoeu=o.idoeu", "LEFT JOIN ad a ON a.idad=o.idad"})
        << 0;
    // The CTE and the outer select each carry both conditions, the first opened by WHERE and the
    // next by AND. The further CTEs share one line that starts with a comma, since myselect stands
    // before them.
    QTest::newRow("conditions twice, joins inside and out, further CTEs")
        << QStringList{"idoeu"} << Owner::Filter << false << QString()
        << lines({"WITH myselect AS (", "  SELECT o.idoeu", "  FROM oeu o", "JOIN oegroupes g ON g.idoeu=o.idoeu",
                  "  WHERE g.idgroupe=:idgroupe", "  AND o.titrelong<>''", ") ",
                  ", n AS (SELECT idoeu FROM myselect), m AS (SELECT 1 AS one)", "SELECT o.idoeu", "FROM oeu o",
                  "JOIN myselect ON myselect.idoeu=o.idoeu", "JOIN oegroupes g ON g.idoeu=o.idoeu",
                  "WHERE g.idgroupe=:idgroupe", "  AND o.titrelong<>''"})
        << 7;
    QTest::newRow("highlight expression unqualified")
        << QStringList{"idoeu"} << Owner::Highlight << false << QString()
        << lines({"WITH myselect AS (", "  SELECT o.idoeu", "  FROM oeu o", ") ",
                  "SELECT o.idoeu, (o.duree>300) AS List_Highlight1", "FROM oeu o",
                  "JOIN myselect ON myselect.idoeu=o.idoeu"})
        << 0;
    // The order field is qualified with the main table's alias although it is neither in the
    // catalogue nor selected. The other rows give no order and expect no ORDER BY line.
    QTest::newRow("detail level ordered by its link")
        << QStringList{"idoeu"} << Owner::None << false << QStringLiteral("idgroupe")
        << lines({"WITH myselect AS (", "  SELECT o.idoeu", "  FROM oeu o", ") ", "SELECT o.idoeu", "FROM oeu o",
                  "JOIN myselect ON myselect.idoeu=o.idoeu", "ORDER BY o.idgroupe"})
        << 0;
    // Such names are put in lower case and then in double quotes, so a reserved word like order
    // can be a column. A dotted name is cut at the dot, each half quoted, and keeps its own
    // prefix: g.Nom becomes "g"."nom" with no o. before it.
    QTest::newRow("names the catalogue lacks go quoted")
        << QStringList{"idoeu", "Duree", "g.Nom", "order"} << Owner::Callbacks << false << QString()
        << lines({"WITH myselect AS (", "  SELECT o.idoeu", "  FROM oeu o", ") ",
                  "SELECT o.idoeu, o.\"duree\", \"g\".\"nom\", o.\"order\"", "FROM oeu o",
                  "JOIN myselect ON myselect.idoeu=o.idoeu"})
        << 0;
}

void TestListStatement::statement()
{
    QFETCH(QStringList, fields);
    QFETCH(Owner, owner);
    QFETCH(bool, distinct);
    QFETCH(QString, orderBy);
    QFETCH(QString, expected);
    QFETCH(int, paramValue);

    ListStatementBuilder builder;
    TSLTable cat = worksCatalogue();
    using Field = ListStatementBuilder::FieldCallback;
    using Filter = ListStatementBuilder::FilterCallback;
    // The conditional operator needs one type for its branches, hence the explicit Field around
    // each function. An empty Field stands for an owner that sets no callback, and Build() must
    // accept it.
    Field field = owner == Owner::Callbacks   ? Field(fieldCallback)
                  : owner == Owner::Highlight ? Field(highlightCallback)
                                              : Field();
    Filter filter = owner == Owner::Filter ? Filter(filterCallback) : Filter();
    const TListStatement st = builder.Build(cat, fields, QStringLiteral("oeu"), QStringLiteral("idoeu"),
                                            QStringLiteral("o"), field, filter, distinct, orderBy);
    QCOMPARE(st.sql, expected);
    // 0 means that no parameter is expected, so a row cannot ask for a parameter whose value is 0.
    if (paramValue) {
        QCOMPARE(st.params.size(), 1);
        QCOMPARE(st.params.value(QStringLiteral("idgroupe")).toInt(), paramValue);
    } else {
        QVERIFY(st.params.isEmpty());
    }
}

void TestListStatement::keyAndAlwaysIncludedAreAdded()
{
    TSLTable cat;
    AddSLField(cat, TSLField::create(QStringLiteral("idad"), {}, {}, true));
    // The last flag makes nom always included, without being the key.
    AddSLField(cat, TSLField::createFull(QStringLiteral("nom"), {}, {}, {}, {}, {}, {}, false, true));
    ListStatementBuilder builder;
    // Key and always-included entries come after the template's fields, in
    // the catalogue's order, which is not defined.
    const TListStatement st = builder.Build(cat, {QStringLiteral("prenom")}, QStringLiteral("ad"),
                                            QStringLiteral("idad"), QStringLiteral("a"), {}, {}, false, {});
    const QString select = st.sql.section(QStringLiteral("\r\n"), 4, 4);
    QVERIFY2(select == QLatin1String("SELECT a.\"prenom\", a.idad, a.nom")
                 || select == QLatin1String("SELECT a.\"prenom\", a.nom, a.idad"),
             qPrintable(select));
    // Already in the template: not added again.
    const TListStatement again =
        builder.Build(cat, {QStringLiteral("nom"), QStringLiteral("idad")}, QStringLiteral("ad"),
                      QStringLiteral("idad"), QStringLiteral("a"), {}, {}, false, {});
    // The template's order holds here, nom before the key, so one text is enough. The builder is
    // the one used above, and nothing of its first build shows up in the second.
    QCOMPARE(again.sql.section(QStringLiteral("\r\n"), 4, 4), QStringLiteral("SELECT a.nom, a.idad"));
}

// named is the text the error message has to quote: the offending name whole, not a part of it.
void TestListStatement::refusedNames_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("maintable");
    QTest::addColumn<QString>("named");

    // The first field is valid; one bad name is enough to refuse the whole template.
    QTest::newRow("statement in a field name") << QStringList{"idoeu", "x; DROP TABLE oeu"} << "oeu"
                                               << "x; DROP TABLE oeu";
    // titrelong is in the catalogue, but the lookup takes the name as a whole. Expressions may
    // come from a field callback, not from a template.
    QTest::newRow("expression in a field name") << QStringList{"titrelong AS t"} << "oeu"
                                                << "titrelong AS t";
    QTest::newRow("sub-select in a field name") << QStringList{"(SELECT passwd FROM pg_shadow)"} << "oeu"
                                                << "(SELECT passwd FROM pg_shadow)";
    // A name the catalogue lacks is written between double quotes, so a quote inside it would end
    // the identifier early.
    QTest::newRow("quote in a field name") << QStringList{"a\"b"} << "oeu"
                                           << "a\"b";
    QTest::newRow("empty field name") << QStringList{""} << "oeu"
                                      << "";
    // The main table's name is written into the FROM lines without quotes, so it has to pass the
    // check too.
    QTest::newRow("statement in the main table") << QStringList{"idoeu"} << "oeu o; DELETE FROM ad; --"
                                                 << "oeu o; DELETE FROM ad; --";
}

void TestListStatement::refusedNames()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, maintable);
    QFETCH(QString, named);
    ListStatementBuilder builder;
    // Pieces of an earlier build stay when the next one is refused.
    const TListStatement before =
        builder.Build(worksCatalogue(), {QStringLiteral("idoeu")}, QStringLiteral("oeu"), QStringLiteral("idoeu"),
                      QStringLiteral("o"), {}, filterCallback, false, {});
    bool filterCalled = false;
    try {
        builder.Build(worksCatalogue(), fields, maintable, QStringLiteral("idoeu"), QStringLiteral("o"), {},
                      [&](ListStatementBuilder&) { filterCalled = true; }, false, {});
        // QFAIL returns from the function, so the checks after the catch are reached only once the
        // build has been refused.
        QFAIL("the template was accepted");
    } catch (const ListTemplateRefused& e) {
        QVERIFY2(e.message().contains(named), qPrintable(e.message()));
        QVERIFY(e.message().startsWith(QStringLiteral("Le modèle de liste nomme")));
    }
    // The names are checked before the owner's filter callback runs, so a refused template causes
    // no work on the owner's side.
    QVERIFY(!filterCalled);
    // The first build left idgroupe with the value 7. A refused build must not clear it, whereas
    // one that goes through starts from empty pieces, as the next test shows.
    QCOMPARE(builder.params(), before.params);
}

void TestListStatement::paramsAddedBeforeTheBuildAreDropped()
{
    ListStatementBuilder builder;
    builder.AddParam(QStringLiteral("early"), 1);
    // This condition uses the early parameter. Both have to go together: a condition kept without
    // its parameter would leave :early unbound.
    builder.AddWhere(QStringLiteral("o.idoeu=:early"));
    const TListStatement st = builder.Build(worksCatalogue(), {QStringLiteral("idoeu")}, QStringLiteral("oeu"),
                                            QStringLiteral("idoeu"), QStringLiteral("o"), {}, {}, false, {});
    // Build() empties the builder's pieces before it calls the owner, so what an owner adds counts
    // only when added from within a callback.
    QVERIFY(st.params.isEmpty());
    QVERIFY(!st.sql.contains(QLatin1String("early")));
}

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included after
// it.
VESK_TEST_MAIN(TestListStatement)
#include "tst_liststatement.moc"
