// The list frame's part of a statement: the owner's callbacks get the frame,
// whose pieces reach the statement; captions of the columns.
#include "lists/frameSmartList.h"
#include "platform/i18n/Translations.h"
#include "testsupport/TestMain.h"

#include <QTest>

using namespace vesk;

// These tests need no database: one compares the text of a built statement, the other fills
// captions on a column made by hand.
class TestSmartListQuery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void callbacksGetTheFrame();
    void captions_data();
    void captions();
};

void TestSmartListQuery::callbacksGetTheFrame()
{
    TSLTable cat;
    AddSLField(cat, TSLField::create(QStringLiteral("idoeu"), {}, {}, true));
    AddSLField(cat, TSLField::create(QStringLiteral("nomad"), {}, {}, false));
    // Not opened here, since building a statement only produces text.
    db::Connection c;
    TfrmSmartList frame(c);
    TfrmSmartList* seenByField = nullptr;
    TfrmSmartList* seenByFilter = nullptr;
    // The frame passes itself to the callback, which may both rewrite the field and add the join
    // its expression needs. The other field, idoeu, stays as it is and comes out qualified with
    // the alias o.
    const TAddFieldCallback field = [&](TfrmSmartList& s, QString& f) {
        seenByField = &s;
        if (f == QLatin1String("nomad")) {
            s.AddJoin(QStringLiteral("LEFT JOIN ad a ON a.idad=o.idad"));
            f = QStringLiteral("a.nom AS nomad");
        }
    };
    // The condition and its parameter are given separately: the statement keeps the placeholder
    // :id.
    const TAddFilterCallback filter = [&](TfrmSmartList& s) {
        seenByFilter = &s;
        s.AddWhere(QStringLiteral("o.idoeu=:id"));
        s.AddParam(QStringLiteral("id"), 4);
    };
    const TListStatement st =
        frame.BuildStatement(cat, {QStringLiteral("idoeu"), QStringLiteral("nomad")}, QStringLiteral("oeu"),
                             QStringLiteral("idoeu"), QStringLiteral("o"), field, filter, false);
    QCOMPARE(seenByField, &frame);
    QCOMPARE(seenByFilter, &frame);
    // The condition appears twice, in the inner query that picks the keys and again in the outer
    // one. The owner's join appears only in the outer query, where a.nom is read.
    QCOMPARE(st.sql,
             QStringLiteral("WITH myselect AS (\r\n  SELECT o.idoeu\r\n  FROM oeu o\r\n  WHERE o.idoeu=:id\r\n) \r\n"
                            "SELECT o.idoeu, a.nom AS nomad\r\nFROM oeu o\r\n"
                            "JOIN myselect ON myselect.idoeu=o.idoeu\r\nLEFT JOIN ad a ON a.idad=o.idad\r\n"
                            "WHERE o.idoeu=:id\r\n"));
    // The value waits in the frame until a query takes it.
    QCOMPARE(frame.pendingParams().value(QStringLiteral("id")).toInt(), 4);
    // A field name with a semicolon is refused with an exception, even though no callback is given
    // here.
    QVERIFY_THROWS_EXCEPTION(TfrmSmartList::TemplateRefused,
                             frame.BuildStatement(cat, {QStringLiteral("x;y")}, QStringLiteral("oeu"),
                                                  QStringLiteral("idoeu"), QStringLiteral("o"), {}, {}, false));
}

void TestSmartListQuery::captions_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("keys"); // key=text pairs registered for the case
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");

    // The prefix a. is dropped for the lookup, so the key is that of code.
    QTest::newRow("qualified name uses the column's keys")
        << "a.code" << QStringList{"@dbTest.code_short=Code", "@dbTest.code_long=Code de l'ayant droit"} << "Code"
        << "Code de l'ayant droit";
    // Short and long texts are looked up separately: the unit's own short text wins over the
    // shared one, while the missing long text falls back to the shared one.
    QTest::newRow("unit short, shared long")
        << "titre"
        << QStringList{"@dbTest.titre_short=Titre", "@GlobalResourceStrings.titre_long=Titre de l'œuvre",
                       "@GlobalResourceStrings.titre_short=Titre commun"}
        << "Titre"
        << "Titre de l'œuvre";
    QTest::newRow("keys compared without case") << "Duree" << QStringList{"@DBTEST.DUREE_SHORT=Durée"} << "Durée"
                                                << "";
    QTest::newRow("no key keeps the field name") << "nokey" << QStringList{} << ""
                                                 << "";
}

void TestSmartListQuery::captions()
{
    QFETCH(QString, field);
    QFETCH(QStringList, keys);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    auto& tr = i18n::Translations::instance();
    // The translations are one shared instance, so keys from an earlier case would otherwise be
    // found in this one.
    tr.clear();
    for (const QString& kv : keys)
        tr.setText(tr.language(), kv.section(u'=', 0, 0), kv.section(u'=', 1));
    std::vector<grid::GridColumn> cols(1);
    cols[0].field = field;
    TfrmSmartList::ApplyColumnCaptions(cols, QStringLiteral("dbTest"));
    QCOMPARE(cols[0].caption, caption);
    QCOMPARE(cols[0].hint, hint);
    // Without a caption the column shows its field name, although the stored caption stays empty.
    QCOMPARE(cols[0].shownCaption(), caption.isEmpty() ? field : caption);
    tr.clear();
}

VESK_GUI_TEST_MAIN(TestSmartListQuery)
#include "tst_smartlist_query.moc"
