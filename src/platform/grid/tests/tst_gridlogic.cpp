/*
 * Checks the grid's rules by calling them directly, without a window. Conditions, totals and
 * display formats run from tables of cases: a _data function lists inputs and expected results,
 * and the function of the same name runs once for each row. RowSet is driven step by step instead:
 * sorting, grouping and filters are set first, and rebuild() then works out the order from
 * callbacks that read a small in-memory list. Layouts are written and read back through both their
 * byte form and QSettings. The expected texts are French, with decimal commas and day-first dates.
 */
#include "platform/core/Currency.h"
#include "platform/grid/ColumnFilter.h"
#include "platform/grid/GridLayout.h"
#include "platform/grid/RowSet.h"
#include "platform/grid/Summary.h"
#include "testsupport/TestMain.h"

#include <QDate>
#include <QSettings>
#include <QTemporaryDir>

using namespace vesk;
using namespace vesk::grid;

// Lets the enum travel through the test tables, which store their cells by meta type. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(vesk::grid::FilterOp)
Q_DECLARE_METATYPE(vesk::grid::SummaryKind)

// The grid's widget-free rules: filter conditions, totals, the ordering and
// grouping of rows, layouts and their storage.
class TestGridLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filter_data()
    {
        QTest::addColumn<FilterOp>("op");
        QTest::addColumn<QString>("operand");
        QTest::addColumn<QString>("operand2");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        // A null that still knows its type, as an empty integer field gives, unlike an invalid
        // QVariant.
        const QVariant nullInt(QMetaType::fromType<int>());
        QTest::newRow("contains ignores case") << FilterOp::Contains << "ROSE"
                                               << "" << QVariant("La vie en rose") << true;
        QTest::newRow("contains misses") << FilterOp::Contains << "bleu"
                                         << "" << QVariant("La vie en rose") << false;
        QTest::newRow("contains never a null") << FilterOp::Contains << "x"
                                               << "" << nullInt << false;
        // An empty operand means no condition, so even a null passes here although Contains with a
        // text rejects it.
        QTest::newRow("empty operand lets all pass") << FilterOp::Contains << ""
                                                     << "" << nullInt << true;
        QTest::newRow("starts with") << FilterOp::StartsWith << "la v"
                                     << "" << QVariant("La vie en rose") << true;
        QTest::newRow("starts with inside") << FilterOp::StartsWith << "vie"
                                            << "" << QVariant("La vie en rose") << false;
        QTest::newRow("equals text ignores case") << FilterOp::Equals << "abc"
                                                  << "" << QVariant("ABC") << true;
        QTest::newRow("equals number with comma") << FilterOp::Equals << "12,5"
                                                  << "" << QVariant(12.5) << true;
        QTest::newRow("equals number with point") << FilterOp::Equals << "12.5"
                                                  << "" << QVariant(12.5) << true;
        // As texts, "9" would come after "10" and the row would be rejected; as numbers 9 is below
        // 10.
        QTest::newRow("less compares numbers, not texts") << FilterOp::Less << "10"
                                                          << "" << QVariant(9) << true;
        QTest::newRow("less than itself") << FilterOp::Less << "9"
                                          << "" << QVariant(9) << false;
        QTest::newRow("greater on numbers") << FilterOp::Greater << "9"
                                            << "" << QVariant(10) << true;
        // As texts, "02/01/2024" comes before "31/12/2023". Only reading the operand as a date
        // gives the right answer.
        QTest::newRow("greater on a date") << FilterOp::Greater << "31/12/2023"
                                           << "" << QVariant(QDate(2024, 1, 2)) << true;
        QTest::newRow("less on a date") << FilterOp::Less << "31/12/2023"
                                        << "" << QVariant(QDate(2024, 1, 2)) << false;
        // An operand that cannot be read as a number rejects the value; it is not treated like an
        // empty operand, which lets everything pass.
        QTest::newRow("unreadable operand on a number") << FilterOp::Less << "abc"
                                                        << "" << QVariant(1) << false;
        QTest::newRow("greater never a null") << FilterOp::Greater << "0"
                                              << "" << nullInt << false;
        QTest::newRow("between inside") << FilterOp::Between << "10"
                                        << "20" << QVariant(15) << true;
        QTest::newRow("between bounds included") << FilterOp::Between << "10"
                                                 << "20" << QVariant(20) << true;
        QTest::newRow("between above") << FilterOp::Between << "10"
                                       << "20" << QVariant(21) << false;
        // An empty upper operand leaves the range open at that end, so 1000 passes.
        QTest::newRow("between with low bound only") << FilterOp::Between << "10"
                                                     << "" << QVariant(1000) << true;
        // 1 February written as "01/02/2024" would lie between the two bounds as text; compared as
        // dates it is one day too late.
        QTest::newRow("between dates") << FilterOp::Between << "01/01/2024"
                                       << "31/01/2024" << QVariant(QDate(2024, 2, 1)) << false;
        // The bounds are read with a decimal comma and compared with a Currency value: 1.75 lies
        // between 1.5 and 2.
        QTest::newRow("between money") << FilterOp::Between << "1,5"
                                       << "2" << QVariant::fromValue(Currency::fromDouble(1.75)) << true;
        QTest::newRow("empty: null") << FilterOp::Empty << ""
                                     << "" << nullInt << true;
        QTest::newRow("empty: empty text") << FilterOp::Empty << ""
                                           << "" << QVariant(QString()) << true;
        QTest::newRow("empty: a value") << FilterOp::Empty << ""
                                        << "" << QVariant(0) << false;
        // Zero is a value: emptiness means null or empty text, not a number that happens to be 0.
        QTest::newRow("not empty: zero counts") << FilterOp::NotEmpty << ""
                                                << "" << QVariant(0) << true;
        QTest::newRow("not empty: null") << FilterOp::NotEmpty << ""
                                         << "" << nullInt << false;
        // filter() passes "true" as the display text of a Boolean, so "oui" must be matched
        // against the value itself.
        QTest::newRow("equals on Boolean") << FilterOp::Equals << "oui"
                                           << "" << QVariant(true) << true;
        QTest::newRow("like: the text inside wildcards") << FilterOp::Like << "%VIE%"
                                                         << "" << QVariant("La vie en rose") << true;
        // The pattern covers the whole text. Without a leading % it has to match from the first
        // character, and "La vie en rose" does not begin with "vie".
        QTest::newRow("like: the whole text") << FilterOp::Like << "vie%"
                                              << "" << QVariant("La vie en rose") << false;
        // The underscore stands for exactly one character, here the space in "en rose".
        QTest::newRow("like: typed wildcards") << FilterOp::Like << "%la%en_rose%"
                                               << "" << QVariant("La vie en rose") << true;
        QTest::newRow("like: one character") << FilterOp::Like << "%a_b%"
                                             << "" << QVariant("xa-by") << true;
        QTest::newRow("like: one character, not none") << FilterOp::Like << "%a_b%"
                                                       << "" << QVariant("xaby") << false;
        // The parentheses and the point are literal. If the point matched any character, "(1x5)"
        // would be accepted.
        QTest::newRow("like: other characters are plain") << FilterOp::Like << "%(1.5)%"
                                                          << "" << QVariant("Tag (1x5)") << false;
        // The % must run across the line break to reach the "b" on the second line.
        QTest::newRow("like: over lines") << FilterOp::Like << "%b%"
                                          << "" << QVariant("a\nb") << true;
        // Even a lone %, which matches every text, rejects a null.
        QTest::newRow("like never a null") << FilterOp::Like << "%"
                                           << "" << nullInt << false;
    }

    void filter()
    {
        QFETCH(FilterOp, op);
        QFETCH(QString, operand);
        QFETCH(QString, operand2);
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        const ColumnFilter f{op, operand, operand2};
        // accepts() takes the raw value and the text the user sees. Dates get the day-first form
        // used in the operands; other types use their plain conversion.
        const QString display =
            value.typeId() == QMetaType::QDate ? value.toDate().toString("dd/MM/yyyy") : value.toString();
        QCOMPARE(f.accepts(value, display), accepted);
    }

    void summaries_data()
    {
        QTest::addColumn<SummaryKind>("kind");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<QString>("text");
        const QVariant nullDouble(QMetaType::fromType<double>());
        // Three values and a null: the sum is 1.5 + 2.0 - 0.5 = 3.0 and the average 3.0 / 3 = 1.0.
        // Counting the null would give 0.75.
        const QVariantList numbers{1.5, nullDouble, 2.0, -0.5};
        QTest::newRow("count leaves nulls out") << SummaryKind::Count << numbers << QVariant(qint64(3)) << "Nb : 3";
        QTest::newRow("sum") << SummaryKind::Sum << numbers << QVariant(3.0) << "Σ 3,00";
        QTest::newRow("min") << SummaryKind::Min << numbers << QVariant(-0.5) << "Min : -0,50";
        QTest::newRow("max") << SummaryKind::Max << numbers << QVariant(2.0) << "Max : 2,00";
        QTest::newRow("average of the values") << SummaryKind::Average << numbers << QVariant(1.0) << "Moy. : 1,00";
        // With nothing but nulls the sum is an invalid QVariant and shows no text, not "0,00". A
        // count, in the next case, does give 0.
        QTest::newRow("sum of nothing is empty") << SummaryKind::Sum << QVariantList{nullDouble} << QVariant() << "";
        QTest::newRow("count of nothing") << SummaryKind::Count << QVariantList{} << QVariant(qint64(0)) << "Nb : 0";
        QTest::newRow("min of texts") << SummaryKind::Min << QVariantList{"b", "A", "c"} << QVariant("A") << "Min : A";
        QTest::newRow("max of dates") << SummaryKind::Max << QVariantList{QDate(2024, 1, 5), QDate(2023, 6, 1)}
                                      << QVariant(QDate(2024, 1, 5)) << "Max : 05/01/2024";
        // Ten thousand times 0.1 in doubles drifts; money stays exact.
        QVariantList money;
        // 1000 scaled units are 0.1, so ten thousand of them make 10,000,000 units, which is
        // 1000.00.
        for (int i = 0; i < 10000; ++i)
            money << QVariant::fromValue(Currency::fromScaled(1000));
        QTest::newRow("money sum is exact")
            << SummaryKind::Sum << money << QVariant::fromValue(Currency::fromScaled(10000000)) << "Σ 1 000,00";
    }

    void summaries()
    {
        QFETCH(SummaryKind, kind);
        QFETCH(QVariantList, values);
        QFETCH(QVariant, result);
        QFETCH(QString, text);
        // One accumulator takes the values without knowing which total is wanted; the kind is
        // chosen when the result is read.
        SummaryAccumulator acc;
        for (const QVariant& v : values)
            acc.add(v);
        const QVariant got = acc.result(kind);
        QCOMPARE(got, result);
        // French number formatting can separate thousands with a narrow or an ordinary no-break
        // space. Both become plain spaces, so the expected texts do not depend on which one is
        // used.
        QCOMPARE(summaryText(kind, got, DisplayFormat::number(2)).replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' '),
                 text);
    }

    void sumAndAverageNeedNumbers()
    {
        // The second argument says whether the column is numeric. Count and Max are allowed
        // without numbers; Sum and Average are not.
        QVERIFY(summaryApplies(SummaryKind::Sum, true));
        QVERIFY(!summaryApplies(SummaryKind::Sum, false));
        QVERIFY(!summaryApplies(SummaryKind::Average, false));
        QVERIFY(summaryApplies(SummaryKind::Count, false));
        QVERIFY(summaryApplies(SummaryKind::Max, false));
    }

    void rowSetOrdersFiltersAndGroups()
    {
        // composer, amount
        const QList<QVariantList> rows{
            {"Ravel", 10}, {"debussy", 5}, {"Satie", QVariant()}, {"Debussy", 7}, {"ravel", 1}};
        // Both callbacks take a source row and a column. RowSet is given them at each rebuild, one
        // for the values and one for the texts.
        auto value = [&](int r, int c) { return rows[r][c]; };
        auto text = [&](int r, int c) { return rows[r][c].toString(); };
        RowSet set;
        set.rebuild(int(rows.size()), value, text);
        QCOMPARE(set.count(), 5);
        QCOMPARE(set.sourceRow(3), 3); // untouched: the data set's order

        // Changing the sort has no effect on the order by itself; rebuild() has to follow.
        set.setSort(1, Qt::DescendingOrder);
        set.rebuild(int(rows.size()), value, text);
        QList<int> order;
        for (int i = 0; i < set.count(); ++i)
            order << set.sourceRow(i);
        // The amounts in this order are 10, 7, 5, 1 and null.
        QCOMPARE(order, (QList<int>{0, 3, 1, 4, 2})); // null last when descending

        set.setGroupColumn(0);
        set.rebuild(int(rows.size()), value, text);
        // "debussy" and "Debussy" share a group, as do "Ravel" and "ravel"; Satie is alone, which
        // makes three.
        QCOMPARE(set.groups().size(), size_t(3)); // groups ignore case
        QCOMPARE(set.groups()[0].count, 2);
        QCOMPARE(set.groups()[0].key.toString().toLower(), QString("debussy"));
        // The earlier sort by amount still holds within each group, so source row 3 comes before
        // source row 1.
        QCOMPARE(set.sourceRow(0), 3); // 7 before 5 inside the group
        // groupOf takes a position, not a source row: position 4 is Satie, in the last of groups 0
        // to 2.
        QCOMPARE(set.groupOf(4), 2);
        // A group's `first` and `count` mark its run of positions. Group 1 is Ravel, with 10 + 1 =
        // 11.
        QCOMPARE(set.summary(1, SummaryKind::Sum, set.groups()[1].first, set.groups()[1].count, value), QVariant(11.0));

        set.setFilter(1, ColumnFilter{FilterOp::Greater, "4", {}});
        set.rebuild(int(rows.size()), value, text);
        // 10, 5 and 7 remain. The amount 1 is too low and the null never passes Greater, so
        // Satie's group goes with its row.
        QCOMPARE(set.count(), 3);
        // positionOf goes the other way, from source row to position, and answers -1 for a row the
        // filter has taken out.
        QCOMPARE(set.positionOf(4), -1); // filtered out
        QCOMPARE(set.groups().size(), size_t(2));
        set.setFilter(1, ColumnFilter{FilterOp::Greater, "", {}}); // no operand: the condition goes
        QVERIFY(set.filters().isEmpty());
    }

    void groupsWithinGroups()
    {
        // contract, condition, rate
        const QList<QVariantList> rows{{"B", "France", 10}, {"A", "Monde", 20},  {"B", "Monde", 30},
                                       {"A", "Monde", 40},  {"B", "France", 50}, {"A", "France", 60}};
        auto value = [&](int r, int c) { return rows[r][c]; };
        auto text = [&](int r, int c) { return rows[r][c].toString(); };
        RowSet set;
        set.setGroupColumns({0, 1});
        set.setSort(2, Qt::DescendingOrder);
        set.rebuild(int(rows.size()), value, text);
        QCOMPARE(set.topGroupCount(), 2);
        const auto& g = set.groups();
        // Groups are stored level by level, so the children of one parent are consecutive and
        // `firstChild` with `childCount` is enough to find them.
        QCOMPARE(g.size(), size_t(6)); // A, B, then A/France, A/Monde, B/France, B/Monde
        QCOMPARE(g[0].key, QVariant("A"));
        QCOMPARE(g[0].childCount, 2);
        // Children start after the two top groups: A's at 2 and 3, B's at 4 and 5.
        QCOMPARE(g[0].firstChild, 2);
        QCOMPARE(g[1].firstChild, 4);
        QCOMPARE(g[3].key, QVariant("Monde"));
        QCOMPARE(g[3].parent, 0);
        QCOMPARE(g[3].count, 2);
        QCOMPARE(g[4].parent, 1);
        QCOMPARE(g[4].key, QVariant("France")); // the same key under another parent is another group
        QList<int> order;
        for (int i = 0; i < set.count(); ++i)
            order << rows[set.sourceRow(i)][2].toInt();
        // Group order comes first, then the descending rate within each innermost group: A/France
        // 60, A/Monde 40 and 20, B/France 50 and 10, B/Monde 30.
        QCOMPARE(order, (QList<int>{60, 40, 20, 50, 10, 30}));
        // Position 2 holds rate 20, which belongs to A as well; the answer is its A/Monde group,
        // number 3.
        QCOMPARE(set.groupOf(2), 3); // the innermost group
        // An outer group's range covers the rows of its children: 50 + 10 + 30 = 90 for B.
        QCOMPARE(set.summary(2, SummaryKind::Sum, g[1].first, g[1].count, value), QVariant(90.0));
    }

    void layoutRoundTrip()
    {
        GridLayout l;
        l.columns = {{"titre", 240, true}, {"idoeu", 60, false}, {"montant", 90, true}};
        l.sortField = "montant";
        l.sortOrder = Qt::DescendingOrder;
        l.groupFields = {"editeur", "titre"};
        l.footerVisible = true;
        l.groupFootersVisible = true;
        l.filterRowVisible = true;
        l.footerSummaries = {{"montant", SummaryKind::Sum}, {"idoeu", SummaryKind::Count}};
        l.groupSummaries = {{"montant", SummaryKind::Average}};
        QCOMPARE(GridLayout::fromByteArray(l.toByteArray()), l);

        QTemporaryDir dir;
        {
            // The inner scope destroys the writing QSettings, which puts its changes into the file
            // before the second one reads it.
            QSettings s(dir.filePath("layout.ini"), QSettings::IniFormat);
            s.beginGroup("ListWorks\\vlist|default");
            l.save(s);
        }
        QSettings s(dir.filePath("layout.ini"), QSettings::IniFormat);
        s.beginGroup("ListWorks\\vlist|default");
        // The stored key name is checked as well as the round trip: save and load could agree on a
        // renamed key and still lose layouts already stored.
        QCOMPARE(s.value("ViewFilterBox").toBool(), true);
        QCOMPARE(GridLayout::load(s), l);
    }

    void unreadableLayoutIsEmpty()
    {
        QVERIFY(GridLayout::fromByteArray("").isEmpty());
        QVERIFY(GridLayout::fromByteArray("not a layout").isEmpty());
        // This one is valid JSON, but its column names no field, so it is dropped and nothing
        // remains.
        QVERIFY(GridLayout::fromByteArray(R"({"columns":[{"width":3}]})").isEmpty());
    }

    void displayFormats_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        using K = DisplayFormat::Kind;
        QTest::newRow("number") << QVariant(1234.5) << int(K::Number) << "1 234,50";
        QTest::newRow("percent") << QVariant(12.5) << int(K::Percent) << "12,50 %";
        QTest::newRow("currency") << QVariant(-3.0) << int(K::Currency) << "-3,00 €";
        QTest::newRow("date") << QVariant(QDate(2024, 3, 7)) << int(K::Date) << "07/03/2024";
        // The default format does not apply the two decimals that displayFormats() passes; 0.125
        // keeps all three.
        QTest::newRow("default double") << QVariant(0.125) << int(K::Default) << "0,125";
        // A null gives an empty text rather than "0,00".
        QTest::newRow("null") << QVariant(QMetaType::fromType<double>()) << int(K::Number) << "";
    }

    void displayFormats()
    {
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        QFETCH(QString, text);
        // The kind travels through the table as an int and is cast back here; the 2 is the number
        // of decimals.
        QString got = formatValue(value, {DisplayFormat::Kind(kind), 2});
        got.replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' ');
        QCOMPARE(got, text);
    }
};

VESK_TEST_MAIN(TestGridLogic)
#include "tst_gridlogic.moc"
