// The statement a list template, a catalogue and the owner's callbacks make,
// compared as text; template names that may not reach the server; captions.
#include "lists/frameSmartList.h"
#include "platform/i18n/Translations.h"
#include "testsupport/TestMain.h"

#include <QTest>

using namespace vesk;

namespace {

// What an owner teaches the frame in one case.
enum class Owner { None, Callbacks, Filter, Highlight };

TSLTable worksCatalogue()
{
    TSLTable t;
    AddSLField(t, TSLField::create(QStringLiteral("idoeu"), QStringLiteral("Id"), QStringLiteral("Id"), true));
    AddSLField(t, TSLField::create(QStringLiteral("titrelong"), QStringLiteral("Titre"), QStringLiteral("Titre"), false));
    AddSLField(t, TSLField::createFull(QStringLiteral("statut"), {}, {}, QStringLiteral("isdeleted"),
                                       QStringLiteral("ishot"), {}, QStringLiteral("iswrong"), false, false));
    AddSLField(t, TSLField::createFull(QStringLiteral("etat"), {}, {}, QStringLiteral("isdeleted"), {}, {}, {}, false, false));
    AddSLField(t, TSLField::create(QStringLiteral("nomad"), {}, {}, false));
    AddSLField(t, TSLField::create(QStringLiteral("prenomad"), {}, {}, false));
    AddSLField(t, TSLField::create(QStringLiteral("nbdroits"), {}, {}, false));
    AddSLField(t, TSLField::create(QStringLiteral("majuscules"), {}, {}, false));
    return t;
}

void fieldCallback(TfrmSmartList& s, QString& f)
{
    if (f == QLatin1String("nomad")) {
        s.AddJoin(QStringLiteral("LEFT JOIN ad a ON a.idad=o.idad"));
        f = QStringLiteral("a.nom AS nomad");
    } else if (f == QLatin1String("prenomad")) {
        s.AddJoin(QStringLiteral("left join AD a on a.idad=o.idad"));
        f = QStringLiteral("a.prenom AS prenomad");
    } else if (f == QLatin1String("nbdroits")) {
        f = QStringLiteral("(SELECT count(*) FROM rights r WHERE r.idoeu=o.idoeu) AS nbdroits");
    } else if (f == QLatin1String("majuscules")) {
        f = QStringLiteral("upper(titrelong) AS majuscules");
    }
}

void filterCallback(TfrmSmartList& s)
{
    s.AddWhere(QStringLiteral("g.idgroupe=:idgroupe"));
    s.AddWhere(QStringLiteral("o.titrelong<>''"));
    s.AddJoin(QStringLiteral("JOIN oegroupes g ON g.idoeu=o.idoeu"), true);
    s.AddJoin(QStringLiteral("JOIN oegroupes g ON g.idoeu=o.idoeu"), true);
    s.AddWith(QStringLiteral("n AS (SELECT idoeu FROM myselect)"));
    s.AddWith(QStringLiteral("m AS (SELECT 1 AS one)"));
    s.AddParam(QStringLiteral("idgroupe"), 3);
    s.AddParam(QStringLiteral("idgroupe"), 7);
}

void highlightCallback(TfrmSmartList&, QString& f)
{
    if (f == QLatin1String("List_Highlight1"))
        f = QStringLiteral("(o.duree>300) AS List_Highlight1");
}

QString lines(std::initializer_list<const char*> parts)
{
    QString s;
    for (const char* p : parts)
        s += QString::fromUtf8(p) + QStringLiteral("\r\n");
    return s;
}

} // namespace

class TestSmartListQuery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statement_data();
    void statement();
    void keyAndAlwaysIncludedAreAdded();
    void refusedNames_data();
    void refusedNames();
    void paramsAddedBeforeTheBuildAreDropped();
    void captions_data();
    void captions();
};

void TestSmartListQuery::statement_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<Owner>("owner");
    QTest::addColumn<bool>("distinct");
    QTest::addColumn<QString>("orderBy");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("paramValue");  // of "idgroupe", 0 when none

    QTest::newRow("plain columns") << QStringList{"idoeu", "titrelong"} << Owner::None << false << QString()
        << lines({"WITH myselect AS (", "  SELECT o.idoeu", "  FROM oeu o", ") ",
                  "SELECT o.idoeu, o.titrelong", "FROM oeu o", "JOIN myselect ON myselect.idoeu=o.idoeu"})
        << 0;
    QTest::newRow("a field listed twice is selected once") << QStringList{"titrelong", "idoeu", "titrelong"}
        << Owner::None << false << QString()
        << lines({"WITH myselect AS (", "  SELECT o.idoeu", "  FROM oeu o", ") ",
                  "SELECT o.titrelong, o.idoeu", "FROM oeu o", "JOIN myselect ON myselect.idoeu=o.idoeu"})
        << 0;
    QTest::newRow("style columns follow their field, shared ones twice") << QStringList{"idoeu", "statut", "etat"}
        << Owner::None << false << QString()
        << lines({"WITH myselect AS (", "  SELECT o.idoeu", "  FROM oeu o", ") ",
                  "SELECT o.idoeu, o.statut, o.isdeleted, o.ishot, o.iswrong, o.etat, o.isdeleted",
                  "FROM oeu o", "JOIN myselect ON myselect.idoeu=o.idoeu"})
        << 0;
    QTest::newRow("distinct in both selects") << QStringList{"idoeu", "titrelong"} << Owner::None << true << QString()
        << lines({"WITH myselect AS (", "  SELECT DISTINCT o.idoeu", "  FROM oeu o", ") ",
                  "SELECT DISTINCT o.idoeu, o.titrelong", "FROM oeu o", "JOIN myselect ON myselect.idoeu=o.idoeu"})
        << 0;
    QTest::newRow("callback items, one copy of a join, bare expression qualified")
        << QStringList{"idoeu", "nomad", "prenomad", "nbdroits", "majuscules"} << Owner::Callbacks << false << QString()
        << lines({"WITH myselect AS (", "  SELECT o.idoeu", "  FROM oeu o", ") ",
                  "SELECT o.idoeu, a.nom AS nomad, a.prenom AS prenomad, "
                  "(SELECT count(*) FROM rights r WHERE r.idoeu=o.idoeu) AS nbdroits, o.upper(titrelong) AS majuscules",
                  "FROM oeu o", "JOIN myselect ON myselect.idoeu=o.idoeu", "LEFT JOIN ad a ON a.idad=o.idad"})
        << 0;
    QTest::newRow("conditions twice, joins inside and out, further CTEs")
        << QStringList{"idoeu"} << Owner::Filter << false << QString()
        << lines({"WITH myselect AS (", "  SELECT o.idoeu", "  FROM oeu o", "JOIN oegroupes g ON g.idoeu=o.idoeu",
                  "  WHERE g.idgroupe=:idgroupe", "  AND o.titrelong<>''", ") ",
                  ", n AS (SELECT idoeu FROM myselect), m AS (SELECT 1 AS one)",
                  "SELECT o.idoeu", "FROM oeu o", "JOIN myselect ON myselect.idoeu=o.idoeu",
                  "JOIN oegroupes g ON g.idoeu=o.idoeu", "WHERE g.idgroupe=:idgroupe", "  AND o.titrelong<>''"})
        << 7;
    QTest::newRow("highlight expression unqualified") << QStringList{"idoeu"} << Owner::Highlight << false << QString()
        << lines({"WITH myselect AS (", "  SELECT o.idoeu", "  FROM oeu o", ") ",
                  "SELECT o.idoeu, (o.duree>300) AS List_Highlight1", "FROM oeu o",
                  "JOIN myselect ON myselect.idoeu=o.idoeu"})
        << 0;
    QTest::newRow("detail level ordered by its link") << QStringList{"idoeu"} << Owner::None << false
        << QStringLiteral("idgroupe")
        << lines({"WITH myselect AS (", "  SELECT o.idoeu", "  FROM oeu o", ") ", "SELECT o.idoeu", "FROM oeu o",
                  "JOIN myselect ON myselect.idoeu=o.idoeu", "ORDER BY o.idgroupe"})
        << 0;
    QTest::newRow("names the catalogue lacks go quoted") << QStringList{"idoeu", "Duree", "g.Nom", "order"}
        << Owner::Callbacks << false << QString()
        << lines({"WITH myselect AS (", "  SELECT o.idoeu", "  FROM oeu o", ") ",
                  "SELECT o.idoeu, o.\"duree\", \"g\".\"nom\", o.\"order\"", "FROM oeu o",
                  "JOIN myselect ON myselect.idoeu=o.idoeu"})
        << 0;
}

void TestSmartListQuery::statement()
{
    QFETCH(QStringList, fields);
    QFETCH(Owner, owner);
    QFETCH(bool, distinct);
    QFETCH(QString, orderBy);
    QFETCH(QString, expected);
    QFETCH(int, paramValue);

    db::Connection c;
    TfrmSmartList frame(c);
    TSLTable cat = worksCatalogue();
    TAddFieldCallback field = owner == Owner::Callbacks ? TAddFieldCallback(fieldCallback)
                            : owner == Owner::Highlight ? TAddFieldCallback(highlightCallback)
                                                        : TAddFieldCallback();
    TAddFilterCallback filter = owner == Owner::Filter ? TAddFilterCallback(filterCallback) : TAddFilterCallback();
    const TListStatement st = frame.BuildStatement(cat, fields, QStringLiteral("oeu"), QStringLiteral("idoeu"),
                                                      QStringLiteral("o"), field, filter, distinct, orderBy);
    QCOMPARE(st.sql, expected);
    if (paramValue) {
        QCOMPARE(st.params.size(), 1);
        QCOMPARE(st.params.value(QStringLiteral("idgroupe")).toInt(), paramValue);
    } else {
        QVERIFY(st.params.isEmpty());
    }
}

void TestSmartListQuery::keyAndAlwaysIncludedAreAdded()
{
    TSLTable cat;
    AddSLField(cat, TSLField::create(QStringLiteral("idad"), {}, {}, true));
    AddSLField(cat, TSLField::createFull(QStringLiteral("nom"), {}, {}, {}, {}, {}, {}, false, true));
    db::Connection c;
    TfrmSmartList frame(c);
    // Key and always-included entries come after the template's fields, in
    // the catalogue's order, which is not defined.
    const TListStatement st = frame.BuildStatement(cat, {QStringLiteral("prenom")}, QStringLiteral("ad"),
                                                      QStringLiteral("idad"), QStringLiteral("a"), {}, {}, false, {});
    const QString select = st.sql.section(QStringLiteral("\r\n"), 4, 4);
    QVERIFY2(select == QLatin1String("SELECT a.\"prenom\", a.idad, a.nom")
                 || select == QLatin1String("SELECT a.\"prenom\", a.nom, a.idad"),
             qPrintable(select));
    // Already in the template: not added again.
    const TListStatement again = frame.BuildStatement(cat, {QStringLiteral("nom"), QStringLiteral("idad")},
                                                         QStringLiteral("ad"), QStringLiteral("idad"),
                                                         QStringLiteral("a"), {}, {}, false, {});
    QCOMPARE(again.sql.section(QStringLiteral("\r\n"), 4, 4), QStringLiteral("SELECT a.nom, a.idad"));
}

void TestSmartListQuery::refusedNames_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("maintable");
    QTest::addColumn<QString>("named");

    QTest::newRow("statement in a field name") << QStringList{"idoeu", "x; DROP TABLE oeu"} << "oeu" << "x; DROP TABLE oeu";
    QTest::newRow("expression in a field name") << QStringList{"titrelong AS t"} << "oeu" << "titrelong AS t";
    QTest::newRow("sub-select in a field name") << QStringList{"(SELECT passwd FROM pg_shadow)"} << "oeu"
                                                << "(SELECT passwd FROM pg_shadow)";
    QTest::newRow("quote in a field name") << QStringList{"a\"b"} << "oeu" << "a\"b";
    QTest::newRow("empty field name") << QStringList{""} << "oeu" << "";
    QTest::newRow("statement in the main table") << QStringList{"idoeu"} << "oeu o; DELETE FROM ad; --" << "oeu o; DELETE FROM ad; --";
}

void TestSmartListQuery::refusedNames()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, maintable);
    QFETCH(QString, named);
    db::Connection c;
    TfrmSmartList frame(c);
    // Pieces of an earlier build stay when the next one is refused.
    const TListStatement before = frame.BuildStatement(worksCatalogue(), {QStringLiteral("idoeu")},
                                                          QStringLiteral("oeu"), QStringLiteral("idoeu"),
                                                          QStringLiteral("o"), {}, filterCallback, false, {});
    bool filterCalled = false;
    try {
        frame.BuildStatement(worksCatalogue(), fields, maintable, QStringLiteral("idoeu"), QStringLiteral("o"),
                                {}, [&](TfrmSmartList&) { filterCalled = true; }, false, {});
        QFAIL("the template was accepted");
    } catch (const TfrmSmartList::TemplateRefused& e) {
        QVERIFY2(e.message().contains(named), qPrintable(e.message()));
        QVERIFY(e.message().startsWith(QStringLiteral("Le modèle de liste nomme")));
    }
    QVERIFY(!filterCalled);
    QCOMPARE(frame.pendingParams(), before.params);
}

void TestSmartListQuery::paramsAddedBeforeTheBuildAreDropped()
{
    db::Connection c;
    TfrmSmartList frame(c);
    frame.AddParam(QStringLiteral("early"), 1);
    frame.AddWhere(QStringLiteral("o.idoeu=:early"));
    const TListStatement st = frame.BuildStatement(worksCatalogue(), {QStringLiteral("idoeu")}, QStringLiteral("oeu"),
                                                      QStringLiteral("idoeu"), QStringLiteral("o"), {}, {}, false, {});
    QVERIFY(st.params.isEmpty());
    QVERIFY(!st.sql.contains(QLatin1String("early")));
}

void TestSmartListQuery::captions_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("keys");   // key=text pairs registered for the case
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");

    QTest::newRow("qualified name uses the column's keys") << "a.code"
        << QStringList{"@dbTest.code_short=Code", "@dbTest.code_long=Code de l'ayant droit"} << "Code"
        << "Code de l'ayant droit";
    QTest::newRow("unit short, shared long") << "titre"
        << QStringList{"@dbTest.titre_short=Titre", "@GlobalResourceStrings.titre_long=Titre de l'œuvre",
                       "@GlobalResourceStrings.titre_short=Titre commun"}
        << "Titre" << "Titre de l'œuvre";
    QTest::newRow("keys compared without case") << "Duree" << QStringList{"@DBTEST.DUREE_SHORT=Durée"} << "Durée" << "";
    QTest::newRow("no key keeps the field name") << "nokey" << QStringList{} << "" << "";
}

void TestSmartListQuery::captions()
{
    QFETCH(QString, field);
    QFETCH(QStringList, keys);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    auto& tr = i18n::Translations::instance();
    tr.clear();
    for (const QString& kv : keys)
        tr.setText(tr.language(), kv.section(u'=', 0, 0), kv.section(u'=', 1));
    std::vector<grid::GridColumn> cols(1);
    cols[0].field = field;
    TfrmSmartList::ApplyColumnCaptions(cols, QStringLiteral("dbTest"));
    QCOMPARE(cols[0].caption, caption);
    QCOMPARE(cols[0].hint, hint);
    QCOMPARE(cols[0].shownCaption(), caption.isEmpty() ? field : caption);
    tr.clear();
}

VESK_GUI_TEST_MAIN(TestSmartListQuery)
#include "tst_smartlist_query.moc"
