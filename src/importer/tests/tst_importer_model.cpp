/*
 * Checks the importer's in-memory model without reading a data file: zones, levels, fields,
 * options, global variables, value conversions and compiled scripts. Tests build a TImporter on
 * the stack, fill it through its Add methods or the two helpers below, then compare results and
 * stored state. The importer owns what is added, so the raw pointers the tests hold are borrowed
 * and end with it. A slot ending in _data fills a table, and Qt Test then runs the slot of the
 * same name once a row with a fresh importer. Failures show up either as an EImporterException or
 * as an invalid QVariant, and the tests keep the two apart.
 */
#include "ImporterProbe.h"
#include "importer/zelImporter.h"
#include "testsupport/TestMain.h"

#include <QDateTime>

using namespace vesk;

namespace {

// Hands a new zone over to imp.Zones and returns a borrowed pointer to it. The pointer is taken
// with get() before the move, because the unique_ptr is null afterwards. The zone also gets its
// back pointer to imp here, so imp has to outlive whatever uses the zone. The default start of 1
// is the lowest one zoneValidity accepts on a real level.
TImpZone* addZone(TImporter& imp, const QString& name, TImpLevel* level, int start = 1)
{
    auto z = std::make_unique<TImpZone>();
    z->fname = name;
    z->fLevel = level;
    z->fStart = start;
    z->fImporter = &imp;
    TImpZone* r = z.get();
    imp.Zones.Add(std::move(z));
    return r;
}

// Appends a field to the zone in the state of one already located: the header counts as found and
// both starts are equal. fOriginalStart matters as much as fStart, since a reset copies the
// original back over the current one. A test that set fStart alone would lose its position at the
// first reset. The zone owns the field, and the returned pointer is borrowed.
TImpZoneField* addField(TImpZone* z, TImpFieldDef* d, int start)
{
    auto f = std::make_unique<TImpZoneField>();
    f->fFieldDef = d;
    f->fZone = z;
    f->fOriginalStart = start;
    f->fStart = start;
    f->ghfound = true;
    TImpZoneField* r = f.get();
    z->fFields.Add(std::move(f));
    return r;
}

} // namespace

// Qt Test finds these private slots through the meta object and runs them in the order declared. A
// new table-driven test therefore needs both its slots here, the _data one with exactly the same
// name stem.
class TestImporterModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesOfZonesAndLevels();
    void optionsAndGlobalsIgnoreAsciiCase();
    void lookupTable();
    void zoneValidity_data();
    void zoneValidity();
    void excludingFieldLogs();
    void closeRecordKeepsLastNonEmpty();
    void textToValue_data();
    void textToValue();
    void textToValueRefusesBadInteger();
    void valueToText_data();
    void valueToText();
    void textConversions_data();
    void textConversions();
    void copyOfAZone_data();
    void copyOfAZone();
    void resetOfAFieldMarksRelativeActivityColumns();
    void levelFieldFollowsParentsAndStopsOnLoops();

    void setUpRefusals_data();
    void setUpRefusals();
    void globalEmptyValues();
    void compileErrorNamesRowAndLine();
    void scriptVariablesByDefinitionType_data();
    void scriptVariablesByDefinitionType();
    void namesThatAreNoIdentifiersGetNoVariable();
};

// Zone names and level names follow different rules. A zone is found with ASCII letters in either
// case, a level only by its exact spelling, so Droits is found and droits is not.
void TestImporterModel::namesOfZonesAndLevels()
{
    TImporter imp;
    TImpLevel* l = imp.AddLevel(nullptr, QStringLiteral("Droits"));
    addZone(imp, QStringLiteral("Zone1"), l);
    addZone(imp, QStringLiteral("\u00e9t\u00e9"), l);
    QVERIFY(imp.Zones.FindZoneByName(QStringLiteral("ZONE1")));
    // The name differs from the stored one in its plain t alone, which folds. The two accented
    // letters are identical, so this passes without folding beyond ASCII.
    QVERIFY(imp.Zones.FindZoneByName(QStringLiteral("\u00e9T\u00e9")));
    // Only ASCII letters fold: E acute against e acute differs.
    QVERIFY(!imp.Zones.FindZoneByName(QStringLiteral("\u00c9T\u00c9")));
    QCOMPARE(imp.Levels.FindLevel(QStringLiteral("Droits")), l);
    QVERIFY(!imp.Levels.FindLevel(QStringLiteral("droits")));
    // A fresh importer already holds the level none at index 0, and AddLevel put Droits after it.
    // Other tests lean on that fixed place when they take Levels[0].
    QCOMPARE(imp.Levels[0]->fname, QStringLiteral("none"));
}

// Options and global fields share one lookup rule: findByName matches whatever the case of ASCII
// letters and returns the stored object itself, not a copy.
void TestImporterModel::optionsAndGlobalsIgnoreAsciiCase()
{
    TImporter imp;
    auto o = std::make_unique<TImpOption>();
    o->fname = QStringLiteral("MyOption");
    TImpOption* opt = o.get();
    imp.Options.Add(std::move(o));
    QCOMPARE(imp.Options.findByName(QStringLiteral("myoption")), opt);
    QCOMPARE(imp.Options.findByName(QStringLiteral("MYOPTION")), opt);
    // Found without a call to AddGlobalField, since the importer registers its line number
    // variable itself.
    QVERIFY(imp.GlobalFields.findByName(QStringLiteral("CurrentLineNumber")));
}

// The lookup table folds case further than zone names do: E acute and e acute are the same key
// here. Entries keep the order in which they were added, so an index from IndexOf can be given to
// KeyAt.
void TestImporterModel::lookupTable()
{
    TImpLookupTable t;
    t.SetValue(QStringLiteral("ABC"), 1);
    t.SetValue(QStringLiteral("\u00c9t\u00e9"), 2);
    QCOMPARE(t.IndexOf(QStringLiteral("abc")), 0);
    QCOMPARE(t.IndexOf(QStringLiteral("\u00e9T\u00c9")), 1);
    // Setting a key that differs from a stored one in case alone replaces the value and adds
    // nothing. The count stays 2, the value goes from 1 to 5, and KeyAt(0) still shows the first
    // spelling, ABC.
    t.SetValue(QStringLiteral("abc"), 5);
    QCOMPARE(t.GetCount(), 2);
    QCOMPARE(t.GetValue(QStringLiteral("Abc")).toInt(), 5);
    QCOMPARE(t.KeyAt(0), QStringLiteral("ABC"));
    // A missing key gives an invalid QVariant and index -1, so a caller can tell it from a key
    // stored with the value 0.
    QVERIFY(!t.GetValue(QStringLiteral("zz")).isValid());
    QCOMPARE(t.IndexOf(QStringLiteral("zz")), -1);
    // Clearing has to empty the search side as well as the entries. If IndexOf still knew abc, it
    // would return a position that no longer exists.
    t.Clear();
    QCOMPARE(t.GetCount(), 0);
    QCOMPARE(t.IndexOf(QStringLiteral("abc")), -1);
}

// Rows for the rule that decides whether a zone can be used. The lists starts, found and optional
// run in parallel with one entry a field, so they need the same length. In starts, a value of 1 or
// more is a real position, 0 stands for a relative field and -1 for an automatic position not yet
// resolved.
void TestImporterModel::zoneValidity_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<int>("zoneStart");
    QTest::addColumn<QList<int>>("starts");
    QTest::addColumn<QList<bool>>("found");
    QTest::addColumn<QList<bool>>("optional");
    QTest::addColumn<bool>("abortTab");
    QTest::addColumn<bool>("valid");

    // The level none asks for nothing: with start 0 and no fields the zone is valid. The next row
    // has a real level and a proper start but fails for want of a field.
    QTest::newRow("none level without fields")
        << "none" << 0 << QList<int>{} << QList<bool>{} << QList<bool>{} << false << true;
    QTest::newRow("real level without fields")
        << "l" << 1 << QList<int>{} << QList<bool>{} << QList<bool>{} << false << false;
    QTest::newRow("all placed and found")
        << "l" << 1 << QList<int>{1, 3} << QList<bool>{true, true} << QList<bool>{false, false} << false << true;
    // Found fields are not enough on a real level. With both starts at 0 nothing is placed, so the
    // zone is refused.
    QTest::newRow("only relative fields")
        << "l" << 1 << QList<int>{0, 0} << QList<bool>{true, true} << QList<bool>{false, false} << false << false;
    // One missing header sinks the zone although the other field is found. The row after it
    // differs only in marking that second field optional, and that alone turns the result to
    // valid.
    QTest::newRow("header not found") << "l" << 1 << QList<int>{1, 2} << QList<bool>{true, false}
                                      << QList<bool>{false, false} << false << false;
    QTest::newRow("optional field not found")
        << "l" << 1 << QList<int>{1, 2} << QList<bool>{true, false} << QList<bool>{false, true} << false << true;
    // The first field is properly placed and both count as found, yet the -1 on the second is
    // enough to refuse the zone.
    QTest::newRow("auto position unresolved")
        << "l" << 1 << QList<int>{1, -1} << QList<bool>{true, true} << QList<bool>{false, false} << false << false;
    QTest::newRow("zone start below 1") << "l" << 0 << QList<int>{1} << QList<bool>{true} << QList<bool>{false} << false
                                        << false;
    QTest::newRow("sheet abandoned") << "l" << 1 << QList<int>{1} << QList<bool>{true} << QList<bool>{false} << true
                                     << false;
}

// Builds one zone from the row and checks it. The probe subclass is used instead of a plain
// TImporter because the test has to reach the run state.
void TestImporterModel::zoneValidity()
{
    QFETCH(QString, level);
    QFETCH(int, zoneStart);
    QFETCH(QList<int>, starts);
    QFETCH(QList<bool>, found);
    QFETCH(QList<bool>, optional);
    QFETCH(bool, abortTab);
    QFETCH(bool, valid);
    test::ImporterProbe imp;
    // The level none is taken from index 0 because AddLevel throws for a second one of that name,
    // as setUpRefusals checks.
    TImpLevel* l = level == u"none" ? imp.Levels[0] : imp.AddLevel(nullptr, level);
    TImpZone* z = addZone(imp, QStringLiteral("z"), l, zoneStart);
    for (int i = 0; i < starts.size(); ++i) {
        TImpFieldDef* d = imp.AddFieldDef(l, QStringLiteral("f%1").arg(i), iftString, nullptr, 0);
        TImpZoneField* f = addField(z, d, starts[i]);
        // addField marks the field as found, so the row's own values have to be written after the
        // call.
        f->ghfound = found[i];
        f->Optional = optional[i];
    }
    // AbortTab belongs to the run and not to the zone: once it is set, a zone that would otherwise
    // pass is invalid, as the sheet abandoned row shows.
    imp.run().AbortTab = abortTab;
    // CheckValidity both returns its verdict and stores it in isvalid. Code that reads the stored
    // flag depends on the two agreeing.
    QCOMPARE(z->CheckValidity(), valid);
    QCOMPARE(z->isvalid, valid);
}

// A field that is flagged to exclude its zone makes CheckValidity fail, sets ZoneIsExcluded and
// logs one message naming the zone and the field.
void TestImporterModel::excludingFieldLogs()
{
    TImporter imp;
    QStringList lines;
    // A QCOMPARE that fails in this lambda leaves the lambda and not the test function, but Qt
    // Test still records the failure. The message is expected as an ordinary one, not a debug one,
    // with no indent.
    imp.OnLog = [&](TImporter* s, const QString& m, bool dbg, int indent) {
        QCOMPARE(s, &imp);
        QVERIFY(!dbg);
        QCOMPARE(indent, 0);
        lines << m;
    };
    TImpLevel* l = imp.AddLevel(nullptr, QStringLiteral("l"));
    TImpZone* z = addZone(imp, QStringLiteral("Z"), l);
    addField(z, imp.AddFieldDef(l, QStringLiteral("a"), iftString, nullptr, 0), 1);
    addField(z, imp.AddFieldDef(l, QStringLiteral("b"), iftString, nullptr, 0), 2)->fExcludeZone = true;
    QVERIFY(!z->CheckValidity());
    QVERIFY(z->ZoneIsExcluded);
    // The whole list is compared, so a second message from the same check would fail here too.
    QCOMPARE(lines, QStringList{QStringLiteral("Zone Z : le champ b exclut la zone")});
    // Excluded stays excluded until the next reset.
    z->fFields[1]->fExcludeZone = false;
    // The field no longer excludes anything, but the verdict was stored on the zone. Without that,
    // a zone could come back to life halfway through a sheet.
    QVERIFY(!z->CheckValidity());
    // The reset for a new sheet lifts the exclusion. The zone is valid again at once because
    // addField gave both starts the same value, and a field without a header pattern counts as
    // found after a reset.
    z->ResetRunTimeData(ireNewTab);
    QVERIFY(z->CheckValidity());
}

// Follows two fields through closed records. Closing moves Value to OldValue and empties Value,
// while LastNonEmptyValue changes only when the closed record held something.
void TestImporterModel::closeRecordKeepsLastNonEmpty()
{
    TImporter imp;
    TImpLevel* l = imp.AddLevel(nullptr, QStringLiteral("l"));
    TImpZone* z = addZone(imp, QStringLiteral("z"), l);
    TImpZoneField* t = addField(z, imp.AddFieldDef(l, QStringLiteral("t"), iftString, nullptr, 0), 1);
    TImpZoneField* n = addField(z, imp.AddFieldDef(l, QStringLiteral("n"), iftInteger, nullptr, 0), 2);
    t->Value = QStringLiteral("first");
    n->Value = 7;
    z->isopen = true;
    // With false, the values are shifted: t goes from first to invalid and the zone is no longer
    // open. LastNonEmptyValue now holds first and 7.
    z->CloseRecord(false);
    QVERIFY(!z->isopen);
    QVERIFY(!t->Value.isValid());
    // The second record is empty in two ways, a null string that is still a valid QVariant and a
    // QVariant that is not valid. Neither may replace the remembered values, though OldValue does
    // take the empty string.
    t->Value = QString();
    n->Value = QVariant();
    z->CloseRecord(false);
    QCOMPARE(t->OldValue, QVariant(QString()));
    QCOMPARE(t->LastNonEmptyValue.toString(), QStringLiteral("first"));
    QCOMPARE(n->LastNonEmptyValue.toInt(), 7);
    t->Value = QStringLiteral("kept");
    // With true, the current value stays in place after closing, so a following record can start
    // from it.
    z->CloseRecord(true);
    QCOMPARE(t->Value.toString(), QStringLiteral("kept"));
}

// Rows for turning filter text into a typed value. An invalid expected value means Null.
void TestImporterModel::textToValue_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");
    // The loop walks the numeric range from iftString to iftDate, so it depends on those enum
    // values being contiguous. The word NULL gives Null for each of them whatever its case, even
    // for a string, where other text is taken as it stands.
    for (int t = iftString; t <= iftDate; ++t) {
        QTest::addRow("NULL as %d", t) << t << "NULL" << QVariant();
        QTest::addRow("nUlL as %d", t) << t << "nUlL" << QVariant();
    }
    QTest::newRow("text") << int(iftString) << "abc" << QVariant(QStringLiteral("abc"));
    QTest::newRow("integer") << int(iftInteger) << "-42" << QVariant(-42);
    // The dollar sign marks hexadecimal: 1F is 1 * 16 + 15 = 31.
    QTest::newRow("hex integer") << int(iftInteger) << "$1F" << QVariant(31);
    QTest::newRow("float comma") << int(iftFloat) << " 1,5 " << QVariant(1.5);
    // Float text that cannot be read gives Null, whereas bad integer text throws, as
    // textToValueRefusesBadInteger checks. Callers have to be ready for both.
    QTest::newRow("float not a number") << int(iftFloat) << "abc" << QVariant();
    QTest::newRow("boolean oui") << int(iftBoolean) << " OUI " << QVariant(true);
    QTest::newRow("boolean x") << int(iftBoolean) << "x" << QVariant(true);
    QTest::newRow("boolean other") << int(iftBoolean) << "non" << QVariant(false);
    // This conversion gives Null for a date even when the text is well formed. TextToDate does
    // read the same text, see textConversions_data.
    QTest::newRow("date is null") << int(iftDate) << "2023-01-05" << QVariant();
    // For iftNull the text is ignored and the third argument comes back unchanged.
    QTest::newRow("null type keeps") << int(iftNull) << "abc" << QVariant(QStringLiteral("kept"));
}

// Passes kept as the value to fall back on. It would show up in the result if a type other than
// iftNull left it there by mistake.
void TestImporterModel::textToValue()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    const QVariant v = TImporter::TextToValue(impFieldType(type), text, QStringLiteral("kept"));
    // Validity is compared first so that a row expecting Null really tests something. The value is
    // then compared only where there is one.
    QCOMPARE(v.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(v, expected);
}

// Leading digits are not enough: 12a is refused as a whole instead of being read as 12.
void TestImporterModel::textToValueRefusesBadInteger()
{
    QVERIFY_THROWS_EXCEPTION(EImporterException, TImporter::TextToValue(iftInteger, QStringLiteral("12a")));
}

// Rows for the text form of a value. Null becomes an empty string, so the text alone cannot tell
// Null from an empty value.
void TestImporterModel::valueToText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("null") << QVariant() << "";
    QTest::newRow("text") << QVariant(QStringLiteral("a b")) << "a b";
    // The number lies outside the 32-bit range, so this row fails if the value passes through an
    // int on the way.
    QTest::newRow("integer") << QVariant(qint64(-12345678901)) << "-12345678901";
    // The tests run under the French locale: a decimal comma.
    QTest::newRow("float") << QVariant(1.25) << "1,25";
    // The sum is not exactly 0.3 in binary. The shortest digits that read back as the same double
    // are 0.30000000000000004, so a fixed, smaller precision would lose the difference.
    QTest::newRow("float shortest") << QVariant(0.1 + 0.2) << "0,30000000000000004";
    QTest::newRow("big float no groups") << QVariant(1234567.5) << "1234567,5";
    // The scaled form counts ten-thousandths: 25000 / 10000 = 2.5, written without trailing zeros.
    QTest::newRow("currency") << QVariant::fromValue(Currency::fromScaled(25000)) << "2,5";
    // The time 13:05 is dropped and the date is written year first, whatever the locale says about
    // decimals.
    QTest::newRow("date") << QVariant(QDateTime(QDate(2024, 3, 9), QTime(13, 5))) << "2024-03-09";
    QTest::newRow("true") << QVariant(true) << "true";
    QTest::newRow("false") << QVariant(false) << "false";
}

void TestImporterModel::valueToText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(TImporter::ValueToText(value), text);
}

// Rows for the four direct text converters. Text whose form is not recognised gives Null here,
// including the integers that TextToValue would refuse with an exception.
void TestImporterModel::textConversions_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("float comma") << "float"
                                 << "1,5" << QVariant(1.5);
    QTest::newRow("float exponent") << "float"
                                    << "-2.5e3" << QVariant(-2500.0);
    // The comma is accepted as decimal sign but a blank between digits is not, so grouped numbers
    // give Null and not a shortened value such as 1.
    QTest::newRow("float thousands space") << "float"
                                           << "1 234,5" << QVariant();
    QTest::newRow("float NULL") << "float"
                                << "NULL" << QVariant();
    QTest::newRow("float empty") << "float"
                                 << "" << QVariant();
    QTest::newRow("float inf word") << "float"
                                    << "inf" << QVariant();
    QTest::newRow("int decimal") << "int"
                                 << "+17" << QVariant(17);
    QTest::newRow("int 0x") << "int"
                            << "0x10" << QVariant(16);
    // 2147483648 is one more than the largest 32-bit integer and gives Null instead of wrapping
    // round. The next row shows that the lowest value, -2147483648, is still accepted.
    QTest::newRow("int overflow") << "int"
                                  << "2147483648" << QVariant();
    QTest::newRow("int min") << "int"
                             << "-2147483648" << QVariant(INT32_MIN);
    QTest::newRow("int float text") << "int"
                                    << "1.0" << QVariant();
    // Eight digits are read as year, month and day, giving midnight UTC. The next row shows the
    // limit of this form: 19990131 gives Null, so older dates need separators.
    QTest::newRow("date compact") << "date"
                                  << "20240131" << QVariant(QDateTime(QDate(2024, 1, 31), QTime(0, 0), Qt::UTC));
    QTest::newRow("date compact 19xx") << "date"
                                       << "19990131" << QVariant();
    QTest::newRow("date iso") << "date"
                              << "2023-01-05" << QVariant(QDateTime(QDate(2023, 1, 5), QTime(0, 0), Qt::UTC));
    QTest::newRow("date french") << "date"
                                 << "05/01/2023" << QVariant(QDateTime(QDate(2023, 1, 5), QTime(0, 0), Qt::UTC));
    // The French form needs two digits for day and month. With 5/1/2023 the form itself is not
    // recognised, which gives Null, while an impossible date in a recognised form throws.
    QTest::newRow("date other") << "date"
                                << "5/1/2023" << QVariant();
    QTest::newRow("bool 1") << "bool"
                            << "1" << QVariant(true);
    QTest::newRow("bool yes") << "bool"
                              << " Yes" << QVariant(true);
    QTest::newRow("bool empty") << "bool"
                                << "" << QVariant(false);
}

// The kind column picks the converter, and a kind other than float, int or date goes to
// TextToBoolean. A misspelt kind in a new row would thus be tested as a Boolean.
void TestImporterModel::textConversions()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    QVariant v;
    if (kind == u"float")
        v = TImporter::TextToFloat(text);
    else if (kind == u"int")
        v = TImporter::TextToInteger(text);
    else if (kind == u"date")
        v = TImporter::TextToDate(text);
    else
        v = TImporter::TextToBoolean(text);
    // The two date checks at the end do not depend on the row; they simply run again with each
    // one.
    QCOMPARE(v.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(v, expected);
    // A date that does not exist is an error, not a Null.
    QVERIFY_THROWS_EXCEPTION(EImporterException, TImporter::TextToDate(QStringLiteral("2023-13-05")));
    QVERIFY_THROWS_EXCEPTION(EImporterException, TImporter::TextToDate(QStringLiteral("00/01/2023")));
}

// The one column is the flag given to CopyFrom, which decides whether the fields' helpers are
// copied too.
void TestImporterModel::copyOfAZone_data()
{
    QTest::addColumn<bool>("withHelpers");
    QTest::newRow("with helpers") << true;
    QTest::newRow("without helpers") << false;
}

// Copies a zone whose parts point at each other. What matters most is that links between fields of
// the source become links between the matching fields of the copy, since a pointer left on the
// source would dangle once that zone is gone.
void TestImporterModel::copyOfAZone()
{
    QFETCH(bool, withHelpers);
    TImporter imp;
    TImpLevel* l = imp.AddLevel(nullptr, QStringLiteral("l"));
    TImpZone* src = addZone(imp, QStringLiteral("src"), l, 3);
    src->fghregex = QStringLiteral("^Titre");
    src->fZoneGroupIdentifier = QStringLiteral("g");
    // The active group is set to the same text as the configured one so that the copy can be seen
    // to take the setting and leave the run state behind.
    src->fActiveZoneGroupIdentifier = QStringLiteral("g");
    TImpZoneField* a = addField(src, imp.AddFieldDef(l, QStringLiteral("a"), iftString, nullptr, 0), 1);
    TImpZoneField* b = addField(src, imp.AddFieldDef(l, QStringLiteral("b"), iftFloat, nullptr, 0), 2);
    a->fCheckRegex = QStringLiteral("!^$");
    a->KeyType = ktPrimary;
    b->defaultvalue = 0.5;
    // This helper hangs on field a and refers to field b, which gives the copy one link to its own
    // field and one to a neighbour.
    auto h = std::make_unique<TImpHelper>();
    h->fType = htConcat;
    h->fReplace = QStringLiteral(" ");
    h->fParentZoneField = a;
    h->fSecondZoneField = b;
    a->fHelpers.Add(std::move(h));
    auto c = std::make_unique<TImpNewrecCondition>();
    c->fType = nrctChange;
    c->fField = a;
    src->fNewrecConditions.push_back(std::move(c));
    // The second condition has no field, so copying must cope with a null link as well as with one
    // to translate.
    auto always = std::make_unique<TImpNewrecCondition>();
    always->fType = nrctEveryNthLine;
    always->NthLineModulo = 3;
    src->fNewrecConditions.push_back(std::move(always));

    // The copy lives on the stack and does not join imp.Zones. Declared after imp, it is destroyed
    // first, while the level and field definitions it points at still exist.
    TImpZone copy;
    copy.CopyFrom(src, withHelpers);
    QCOMPARE(copy.fname, QStringLiteral("*clone of src*"));
    QVERIFY(copy.fIsClone);
    QCOMPARE(copy.fLevel, l);
    QCOMPARE(copy.fStart, 3);
    QCOMPARE(copy.fghregex, QStringLiteral("^Titre"));
    QCOMPARE(copy.fZoneGroupIdentifier, QStringLiteral("g"));
    // Empty although the source has g: an active group belongs to a run, and the copy starts
    // without one.
    QVERIFY(copy.fActiveZoneGroupIdentifier.isEmpty());
    QCOMPARE(copy.fFields.Count(), 2);
    TImpZoneField* ca = copy.fFields[0];
    // Fields are new objects owned by the copy and point back to it, but the definition behind
    // them is shared with the source.
    QCOMPARE(ca->fZone, &copy);
    QCOMPARE(ca->fFieldDef, a->fFieldDef);
    QCOMPARE(ca->fCheckRegex, a->fCheckRegex);
    QCOMPARE(ca->KeyType, ktPrimary);
    QCOMPARE(copy.fFields[1]->defaultvalue.toDouble(), 0.5);
    QCOMPARE(ca->fHelpers.Count(), withHelpers ? 1 : 0);
    if (withHelpers) {
        // The neighbour link was translated: it leads to the copy's own second field and not to b
        // of the source.
        QCOMPARE(ca->fHelpers[0]->fSecondZoneField, copy.fFields[1]);
        QCOMPARE(ca->fHelpers[0]->fParentZoneField, ca);
        QCOMPARE(ca->fHelpers[0]->fReplace, QStringLiteral(" "));
    }
    // Both conditions are copied in either row of the table; the flag concerns helpers alone.
    QCOMPARE(copy.fNewrecConditions.size(), std::size_t(2));
    QCOMPARE(copy.fNewrecConditions[0]->fField, ca);
    QCOMPARE(copy.fNewrecConditions[0]->fType, nrctChange);
    QVERIFY(!copy.fNewrecConditions[1]->fField);
    QCOMPARE(copy.fNewrecConditions[1]->NthLineModulo, 3);
}

// Resets one field twice, first with a header pattern and a relative activity column, then with
// neither. A reset undoes what reading has worked out and keeps what the filter says.
void TestImporterModel::resetOfAFieldMarksRelativeActivityColumns()
{
    TImpZoneField f;
    f.fOriginalStart = 4;
    f.fStart = 9;
    f.fIsActiveCol = QStringLiteral("B+2");
    f.fIsActiveStart = 2;
    f.fghregex = QStringLiteral("x");
    f.Value = 1;
    f.OldValue = 2;
    f.LastNonEmptyValue = 3;
    f.IsPostable = true;
    f.ResetRunTimeData(ireNewFile);
    // The start moved from 4 to 9 during a run and returns to 4.
    QCOMPARE(f.fStart, 4);
    // B+2 is relative, so the column worked out earlier, 2, is replaced by a mark that it has to
    // be worked out again. With the plain B further down, the 2 survives the reset.
    QCOMPARE(f.fIsActiveStart, posRelCell);
    // With a header pattern the field has to be found again. Without one there is nothing to look
    // for, and the second reset sets the flag to true.
    QVERIFY(!f.ghfound);
    QVERIFY(!f.IsPostable);
    QVERIFY(!f.Value.isValid());
    QVERIFY(!f.OldValue.isValid());
    // The last non-empty value outlives the reset, even one for a new file, while Value and
    // OldValue are cleared.
    QCOMPARE(f.LastNonEmptyValue.toInt(), 3);
    f.fghregex.clear();
    f.fIsActiveCol = QStringLiteral("B");
    f.fIsActiveStart = 2;
    f.ResetRunTimeData(ireNewTab);
    QVERIFY(f.ghfound);
    QCOMPARE(f.fIsActiveStart, 2);
}

// Looks up a field by level and name. Zones of the level are searched first-hand, then through
// their parents, which may belong to another level.
void TestImporterModel::levelFieldFollowsParentsAndStopsOnLoops()
{
    TImporter imp;
    TImpLevel* l = imp.AddLevel(nullptr, QStringLiteral("l"));
    TImpLevel* other = imp.AddLevel(nullptr, QStringLiteral("o"));
    TImpFieldDef* a = imp.AddFieldDef(l, QStringLiteral("a"), iftString, nullptr, 0);
    TImpFieldDef* b = imp.AddFieldDef(l, QStringLiteral("b"), iftString, nullptr, 0);
    TImpZone* p = addZone(imp, QStringLiteral("p"), other);
    TImpZoneField* pb = addField(p, b, 1);
    TImpZone* z1 = addZone(imp, QStringLiteral("z1"), l);
    TImpZoneField* fa = addField(z1, a, 1);
    TImpZone* z2 = addZone(imp, QStringLiteral("z2"), l);
    // z2 has no fields of its own. Looking for b in level l therefore has to go from z2 up to p,
    // although p belongs to level o.
    z2->fParent = p;
    QCOMPARE(imp.FindLevelField(l, QStringLiteral("a")), fa);
    QCOMPARE(imp.FindLevelField(l, QStringLiteral("b")), pb);
    QVERIFY(!imp.FindLevelField(l, QStringLiteral("c")));
    QVERIFY(!imp.FindLevelField(imp.Levels[0], QStringLiteral("a")));
    // A zone that is its own parent, and a loop of two, end the search.
    z2->fParent = z2;
    // b is no longer found, because z2 now leads back to itself and not to p.
    QVERIFY(!imp.FindLevelField(l, QStringLiteral("b")));
    z2->fParent = p;
    p->fParent = z2;
    QVERIFY(!imp.FindLevelField(l, QStringLiteral("c")));
}

// Rows name a forbidden addition and its full message. For fields and global variables the message
// shows the name in lower case, so TITLE is reported as title.
void TestImporterModel::setUpRefusals_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::newRow("level none") << "level none"
                                << "Le niveau \"none\" existe déjà";
    QTest::newRow("level twice") << "level twice"
                                 << "Le niveau \"droits\" existe déjà";
    QTest::newRow("field case") << "field case"
                                << "Champ title dupliqué";
    QTest::newRow("field by name") << "field by name"
                                   << "Champ title dupliqué";
    QTest::newRow("global currentlinenumber") << "global cln"
                                              << "Champ global currentlinenumber dupliqué";
    QTest::newRow("global case") << "global case"
                                 << "Champ global gstr1 dupliqué";
}

// A refused addition must throw and also leave the importer as it was, so the sizes of the three
// lists are taken beforehand and compared afterwards.
void TestImporterModel::setUpRefusals()
{
    QFETCH(QString, what);
    QFETCH(QString, message);
    TImporter imp;
    TImpLevel* l = imp.AddLevel(nullptr, QStringLiteral("droits"));
    imp.AddFieldDef(l, QStringLiteral("Title"), iftString, nullptr, 0);
    QVariant v1, v2;
    imp.AddGlobalField(QStringLiteral("gstr1"), iftString, &v1);
    const int levels = imp.Levels.Count(), defs = imp.FieldDefs.Count(), globals = imp.GlobalFields.Count();
    QString got;
    // If nothing is thrown, got stays empty and the comparison with the expected message fails, so
    // a missing refusal is noticed.
    try {
        if (what == u"level none")
            imp.AddLevel(nullptr, QStringLiteral("none"));
        else if (what == u"level twice")
            imp.AddLevel(l, QStringLiteral("droits"));
        else if (what == u"field case")
            imp.AddFieldDef(l, QStringLiteral("title"), iftInteger, nullptr, 0);
        else if (what == u"field by name")
            imp.AddFieldDef(l, QStringLiteral("TITLE"), iftString, QStringLiteral("col"), 0);
        else if (what == u"global cln")
            imp.AddGlobalField(QStringLiteral("currentlinenumber"), iftInteger, &v2);
        else
            imp.AddGlobalField(QStringLiteral("GSTR1"), iftString, &v2);
    } catch (const EImporterException& e) {
        got = e.message();
    }
    QCOMPARE(got, message);
    // An object added to its list before the duplicate check would show here as a count one too
    // high.
    QCOMPARE(imp.Levels.Count(), levels);
    QCOMPARE(imp.FieldDefs.Count(), defs);
    QCOMPARE(imp.GlobalFields.Count(), globals);
}

// Checks a fresh importer's settings, then the empty value that AddGlobalField writes into the
// caller's variable. The importer keeps no copy of such a variable but works through the pointer
// it is given.
void TestImporterModel::globalEmptyValues()
{
    TImporter imp;
    QCOMPARE(imp.MaxHeader, 20);
    QCOMPARE(imp.csvDelim, QChar(0));
    QCOMPARE(imp.Engine, eeFileRead);
    QCOMPARE(imp.xlsEngine, eeCx);
    QCOMPARE(imp.Encoding, QStringLiteral("UTF8"));
    QCOMPARE(imp.MaxLigne, -100);
    QCOMPARE(imp.currligne, -1);
    QCOMPARE(imp.FileType, ftExcel);
    QCOMPARE(imp.status_lastresult, prsOk);

    // Several variables start with a value that is wrong for their type, so that the empty values
    // seen below can only come from AddGlobalField.
    double plainFloat = 3.5;
    QVariant varFloat = 7, varText = 1, varInt = QStringLiteral("x"), varBool, varDate, varNull = 5;
    QString plainText = QStringLiteral("x");
    std::int32_t plainInt = 9;
    bool plainBool = true;
    imp.AddGlobalField(QStringLiteral("pf"), iftFloat, &plainFloat);
    imp.AddGlobalField(QStringLiteral("vf"), iftFloat, &varFloat);
    imp.AddGlobalField(QStringLiteral("vs"), iftString, &varText);
    imp.AddGlobalField(QStringLiteral("vi"), iftInteger, &varInt);
    imp.AddGlobalField(QStringLiteral("vb"), iftBoolean, &varBool);
    imp.AddGlobalField(QStringLiteral("vd"), iftDate, &varDate);
    imp.AddGlobalField(QStringLiteral("vn"), iftNull, &varNull);
    imp.AddGlobalField(QStringLiteral("ps"), iftString, &plainText);
    imp.AddGlobalField(QStringLiteral("pi"), iftInteger, &plainInt);
    imp.AddGlobalField(QStringLiteral("pb"), iftBoolean, &plainBool);
    QCOMPARE(plainFloat, 0.0);
    // The same float type gives 0.0 in a plain double but a Currency in a QVariant. The metatype
    // is compared too, because a plain zero could pass for it otherwise.
    QCOMPARE(varFloat.metaType(), QMetaType::fromType<Currency>());
    QCOMPARE(varFloat.value<Currency>(), Currency());
    QCOMPARE(varText, QVariant(QString()));
    QCOMPARE(varInt, QVariant(0));
    QCOMPARE(varBool, QVariant(false));
    // An empty date in a QVariant is the integer 0 and not Null, unlike the iftNull variable
    // below, which becomes invalid.
    QCOMPARE(varDate, QVariant(0));
    QVERIFY(!varNull.isValid());
    QVERIFY(plainText.isEmpty());
    QCOMPARE(plainInt, 0);
    QVERIFY(!plainBool);

    // The line number is the importer's own variable.
    imp.currligne = 12;
    // The value is set after construction and read back as 12, so the global field reads the
    // member at the time of the call.
    QCOMPARE(imp.GlobalFields.findByName(QStringLiteral("currentlinenumber"))->GetValue().toInt(), 12);
    // A plain variable of another form than its type is refused.
    QVERIFY_THROWS_EXCEPTION(EImporterException, imp.AddGlobalField(QStringLiteral("bad"), iftInteger, &plainFloat));
}

// A script that does not compile is reported with the caller's title, the row of the error and the
// source line itself.
void TestImporterModel::compileErrorNamesRowAndLine()
{
    TImporter imp;
    QString got;
    try {
        // The doubled assignment stands on the third line of the script, after var and begin, so
        // the message has to say 3 when rows are counted from 1.
        imp.CompileScript(QStringLiteral("la zone Z.OnPost"),
                          QStringLiteral("var x: Integer;\nbegin\n  x := := 2;\nend."));
    } catch (const EImporterException& e) {
        got = e.message();
    }
    QVERIFY2(got.startsWith(QStringLiteral("Erreur de compilation pour la zone Z.OnPost\r\n")), qPrintable(got));
    QVERIFY2(got.contains(QStringLiteral("3: ")), qPrintable(got));
    // The source line is quoted with its two leading blanks and closed by CR LF, though the script
    // itself separates lines with LF.
    QVERIFY2(got.contains(QStringLiteral(" :   x := := 2;\r\n")), qPrintable(got));
    QVERIFY(got.endsWith(QStringLiteral("\r\n")));
}

// Rows tell for which field types a script can use the definition as a variable: Boolean and Null
// definitions give none, so the script fails to compile.
void TestImporterModel::scriptVariablesByDefinitionType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("compiles");
    QTest::newRow("string") << int(iftString) << true;
    QTest::newRow("integer") << int(iftInteger) << true;
    QTest::newRow("float") << int(iftFloat) << true;
    QTest::newRow("date") << int(iftDate) << true;
    QTest::newRow("boolean") << int(iftBoolean) << false;
    QTest::newRow("null") << int(iftNull) << false;
}

// Compiles a script that reads the field, where success means that the variable exists.
void TestImporterModel::scriptVariablesByDefinitionType()
{
    QFETCH(int, type);
    QFETCH(bool, compiles);
    TImporter imp;
    TImpLevel* l = imp.AddLevel(nullptr, QStringLiteral("l"));
    imp.AddFieldDef(l, QStringLiteral("MyField"), impFieldType(type), nullptr, 0);
    bool addCodeCalled = false;
    // The hook that lets the host add its own code is expected to run even in the rows where
    // compiling fails, so it has to come before the error is raised.
    imp.OnAddCode = [&](TImporter* s, script::Environment&) {
        QCOMPARE(s, &imp);
        addCodeCalled = true;
    };
    // The definition is called MyField and the script says myfield, so the row also depends on
    // names in scripts ignoring case.
    const QString src = QStringLiteral("begin value := myfield; end.");
    bool ok = true;
    try {
        TImpScriptPtr s = imp.CompileScript(QStringLiteral("BOF"), src);
        QVERIFY(s->program);
        QVERIFY(s->machine);
    } catch (const EImporterException&) {
        ok = false;
    }
    QCOMPARE(ok, compiles);
    QVERIFY(addCodeCalled);
}

// A definition whose name cannot serve as a variable is passed over quietly and does not stop the
// script from compiling. A hyphen or a dot rules a name out, and so does Value, the name the
// script itself assigns to.
void TestImporterModel::namesThatAreNoIdentifiersGetNoVariable()
{
    TImporter imp;
    TImpLevel* l = imp.AddLevel(nullptr, QStringLiteral("l"));
    imp.AddFieldDef(l, QStringLiteral("lastname-bis"), iftString, nullptr, 0);
    imp.AddFieldDef(l, QStringLiteral("rates.code"), iftString, nullptr, 0);
    imp.AddFieldDef(l, QStringLiteral("Value"), iftInteger, nullptr, 0);
    imp.AddFieldDef(l, QStringLiteral("titre"), iftString, nullptr, 0);
    TImpScriptPtr s = imp.CompileScript(QStringLiteral("BOF"), QStringLiteral("begin value := titre; end."));
    // Of the four definitions one is left, which proves that the others were skipped and not
    // registered under a changed name.
    QCOMPARE(s->fieldVariables.size(), std::size_t(1));
    QCOMPARE(s->fieldVariables[0].first->fname, QStringLiteral("titre"));
}

VESK_TEST_MAIN(TestImporterModel)
#include "tst_importer_model.moc"
