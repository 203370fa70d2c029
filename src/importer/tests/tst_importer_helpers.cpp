/*
 * Checks field helpers one at a time, without reading a file or posting a record. The Helpers
 * fixture builds a small filter around the helper markup it is given, and apply hands a value
 * straight to the importer's ApplyHelpers for a chosen moment. A data table covers the plain
 * value-in, value-out cases, while separate tests cover timing, lookup misses, access to another
 * field, error messages and scripts. Log messages are collected in the fixture, so tests can
 * compare them after applying.
 */
#include "ImporterProbe.h"
#include "importer/zelImporter.h"
#include "testsupport/TestMain.h"

using namespace vesk;

namespace {

// One zone "Z" with the fields titre (text), qte (integer), montant (float)
// and autre (text); the helper under test sits on titre.
struct Helpers {
    test::ImporterProbe imp;
    QStringList log;
    // Points into imp's zone list, so it is usable only while this fixture lives.
    TImpZone* z = nullptr;
    // The markup is pasted inside titre and may hold several helpers. The filter lists autre
    // before titre, so fFields[0] is autre and fFields[1] is titre, the reverse of the AddFieldDef
    // order; apply and concat rely on this.
    explicit Helpers(const QString& helper)
    {
        TImpLevel* l = imp.AddLevel(nullptr, QStringLiteral("l"));
        imp.AddFieldDef(l, QStringLiteral("titre"), iftString, QStringLiteral("t"), 0);
        imp.AddFieldDef(l, QStringLiteral("autre"), iftString, QStringLiteral("a"), 0);
        imp.LoadFilterFromText(
            (QStringLiteral("<f><filter type=\"csv\" delim=\";\"/>"
                            "<lookups><lookup name=\"Pays\" valuetype=\"integer\"><entry key=\"FR\" "
                            "value=\"250\"/></lookup></lookups>"
                            "<zones><zone name=\"Z\" level=\"l\" col=\"1\"><field name=\"autre\" col=\"2\"/><field "
                            "name=\"titre\" col=\"1\">")
             + helper + QStringLiteral("</field><newrec><condition type=\"always\"/></newrec></zone></zones></f>"))
                .toUtf8(),
            QStringLiteral("h"));
        // Connected after the load, so log receives what is reported from then on. The lambda
        // keeps this, so a fixture must not be copied or moved.
        imp.OnLog = [this](TImporter*, const QString& m, bool, int) { log << m; };
        z = imp.Zones[0];
    }
    QVariant apply(const QVariant& v, impHelpersWhen when = hwAfterRead)
    {
        return imp.ApplyHelpers(z, when, &z->fFields[1]->fHelpers, v);
    }
};

} // namespace

class TestImporterHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void steps_data();
    void steps();
    void onlyTheirMoment();
    void lookupMisses();
    void concat();
    void evalErrors();
    void codeHelper();
};

// Each row gives only the helper's attributes; the lambda adds when="afterread", which matches
// apply's default moment. An invalid QVariant as the expected value means the result must be null.
void TestImporterHelpers::steps_data()
{
    QTest::addColumn<QString>("helper");
    QTest::addColumn<QVariant>("in");
    QTest::addColumn<QVariant>("out");
    auto row = [](const char* name, const char* attrs, const QVariant& in, const QVariant& out) {
        QTest::newRow(name) << QStringLiteral("<helper %1 when=\"afterread\"/>").arg(QLatin1String(attrs)) << in << out;
    };
    row("windows date", "type=\"regex\" find=\"^\\d+$\" replace=\"windows_date\"", QStringLiteral("45000"),
        QStringLiteral("2023-03-15"));
    // The pattern does match here. The text is not a number, and the expected date is day 0 of the
    // count in which 45000 is 2023-03-15.
    row("windows date, no match", "type=\"regex\" find=\".*\" replace=\"windows_date\"", QStringLiteral("abc"),
        QStringLiteral("1899-12-30"));
    row("regex groups", "type=\"regex\" find=\"(\\d+)/(\\d+)\" replace=\"$2-$1\"", QStringLiteral("3/12"),
        QStringLiteral("12-3"));
    // A null input comes out as an empty but valid string.
    row("regex on null", "type=\"regex\" find=\"x\" replace=\"y\"", QVariant(), QStringLiteral(""));
    // The replacement turns 12 into "x2", which is no integer, so null is expected rather than
    // text. In the next row "32" is still an integer and must come back as a number.
    row("integer through regex", "type=\"regex\" find=\"1\" replace=\"x\"", QVariant(12), QVariant());
    row("integer through regex stays a number", "type=\"regex\" find=\"1\" replace=\"3\"", QVariant(12), QVariant(32));
    row("regexelse, else", "type=\"regexelse\" find=\"^A\" replace=\"B\" else=\"autre\"", QStringLiteral("Z"),
        QStringLiteral("autre"));
    // A dollar else is not inserted literally: the input itself is expected back.
    row("regexelse, dollar else", "type=\"regexelse\" find=\"^A\" replace=\"B\" else=\"$1\"", QStringLiteral("Z"),
        QStringLiteral("Z"));
    row("regexelse, match", "type=\"regexelse\" find=\"^A\" replace=\"B\" else=\"autre\"", QStringLiteral("AA"),
        QStringLiteral("BA"));
    // 2.678 is cut to 2.67, where rounding would give 2.68. A string is left alone even if it
    // looks like a number.
    row("round2 truncates", "type=\"round2\"", QVariant(2.678), QVariant(2.67));
    row("round2 leaves text", "type=\"round2\"", QStringLiteral("2.678"), QStringLiteral("2.678"));
    // Four decimals are kept, and this one does round: 1.23456 becomes 1.2346.
    row("round8", "type=\"round8\"", QVariant(1.23456), QVariant(1.2346));
    row("lower ascii only", "type=\"lowercase\"", QStringLiteral("ÉTÉ Abc"), QStringLiteral("ÉtÉ abc"));
    row("upper", "type=\"uppercase\"", QStringLiteral("abc"), QStringLiteral("ABC"));
    row("trim", "type=\"trim\"", QStringLiteral("\t a b \r\n"), QStringLiteral("a b"));
    // Each character of splitchars separates, and count starts at 1: the parts are "a ", " b" and
    // "c", and the second is expected trimmed.
    row("split", "type=\"split\" splitchars=\"/-\" count=\"2\"", QStringLiteral("a / b-c"), QStringLiteral("b"));
    row("split default to 1", "type=\"split\" splitchars=\"/\" count=\"3\" defaultto1=\"1\"", QStringLiteral("a /b"),
        QStringLiteral("a"));
    row("lpad", "type=\"lpad\" fill=\"0\" length=\"5\"", QStringLiteral("42"), QStringLiteral("00042"));
    row("rpad cuts", "type=\"rpad\" fill=\".\" length=\"3\"", QStringLiteral("abcdef"), QStringLiteral("abc"));
    // The expected 36 means evaluation from left to right, (2*3)^2; giving the power precedence
    // would yield 18.
    row("eval", "type=\"eval\"", QStringLiteral("2*3^2"), QVariant(36.0));
    row("eval empty", "type=\"eval\"", QStringLiteral(""), QStringLiteral(""));
    row("regexeval", "type=\"regexeval\" find=\",\" replace=\".\"", QStringLiteral("1,5*2"), QVariant(3.0));
    // Without a match nothing is evaluated, so the text stays "1+1" instead of becoming 2.
    row("regexeval without match", "type=\"regexeval\" find=\"x\" replace=\"y\"", QStringLiteral("1+1"),
        QStringLiteral("1+1"));
    row("userdefined", "type=\"userdefined\" udname=\"q\"", QStringLiteral("x"), QStringLiteral("x"));
    // The key is stored as "FR", so the search must ignore case; the result is an integer because
    // of the table's valuetype.
    row("lookup", "type=\"lookup\" lookup=\"Pays\"", QStringLiteral("fr"), QVariant(250));
}

void TestImporterHelpers::steps()
{
    QFETCH(QString, helper);
    QFETCH(QVariant, in);
    QFETCH(QVariant, out);
    Helpers h(helper);
    const QVariant got = h.apply(in);
    // Null and non-null are told apart first; rows that expect null end here.
    QCOMPARE(got.isValid(), out.isValid());
    if (out.isValid()) {
        // QCOMPARE on two doubles tolerates a tiny relative difference, which computed decimals
        // such as 2.67 may need.
        if (out.metaType().id() == QMetaType::Double)
            QCOMPARE(got.toDouble(), out.toDouble());
        else
            QCOMPARE(got, out);
    }
}

// At any moment other than its own, a helper must hand the value back unchanged.
void TestImporterHelpers::onlyTheirMoment()
{
    Helpers h(QStringLiteral("<helper type=\"uppercase\" when=\"beforepost\"/>"));
    QCOMPARE(h.apply(QStringLiteral("a"), hwAfterHeaderRead), QVariant(QStringLiteral("a")));
    QCOMPARE(h.apply(QStringLiteral("a"), hwBeforePost), QVariant(QStringLiteral("A")));
    QCOMPARE(h.apply(QStringLiteral("a"), hwNone), QVariant(QStringLiteral("a")));
}

// With keep the unmatched value survives and the miss is logged; without it the result is null.
// The log line shows currligne as it is, 4.
void TestImporterHelpers::lookupMisses()
{
    Helpers keep(QStringLiteral("<helper type=\"lookup\" lookup=\"Pays\" keep=\"1\" when=\"afterread\"/>"));
    keep.imp.currligne = 4;
    QCOMPARE(keep.apply(QStringLiteral("XX")), QVariant(QStringLiteral("XX")));
    QCOMPARE(keep.log,
             QStringList{QStringLiteral("4: Zone Z : correspondance non trouvée dans \"Pays\" pour la valeur \"XX\"")});
    Helpers drop(QStringLiteral("<helper type=\"lookup\" lookup=\"Pays\" when=\"afterread\"/>"));
    QVERIFY(!drop.apply(QStringLiteral("XX")).isValid());
}

// concat takes the other field's current Value, so the test sets it by hand. An empty input drops
// the separator as well, while a null in the other field makes the whole result null.
void TestImporterHelpers::concat()
{
    Helpers h(QStringLiteral("<helper type=\"concat\" addfield=\"autre\" separator=\"-\" when=\"beforepost\"/>"));
    h.z->fFields[0]->Value = QStringLiteral("B");
    QCOMPARE(h.apply(QStringLiteral("A"), hwBeforePost), QVariant(QStringLiteral("A-B")));
    QCOMPARE(h.apply(QStringLiteral(""), hwBeforePost), QVariant(QStringLiteral("B")));
    h.z->fFields[0]->Value = QVariant();
    QVERIFY(!h.apply(QStringLiteral("A"), hwBeforePost).isValid());
}

// got starts empty and is reused, so a helper that fails to throw leaves a text that does not
// match and the comparison fails.
void TestImporterHelpers::evalErrors()
{
    Helpers e(QStringLiteral("<helper type=\"eval\" when=\"afterread\"/>"));
    QString got;
    try {
        e.apply(QStringLiteral("1/0"));
    } catch (const EImporterException& x) {
        got = x.message();
    }
    QCOMPARE(got, QStringLiteral("Helper.eval: Division by zero - 1/0 - Z.titre"));
    // The replacement turns "2x" into "2*", and the message quotes that replaced text, not the
    // input. The line shown is currligne plus one, 7 for 6, unlike in the lookup log.
    Helpers r(QStringLiteral("<helper type=\"regexeval\" find=\"x\" replace=\"*\" when=\"afterread\"/>"));
    r.imp.currligne = 6;
    try {
        r.apply(QStringLiteral("2x"));
    } catch (const EImporterException& x) {
        got = x.message();
    }
    QCOMPARE(got, QStringLiteral("7: Helper.regexeval: Value expected - 2* - Z.titre"));
}

// Helpers run in filter order, each on the previous result: the log helper sees "ABC!" and passes
// it on unchanged. Its prefix lands between the zone name and the dot.
void TestImporterHelpers::codeHelper()
{
    Helpers h(
        QStringLiteral("<helper type=\"code\" when=\"afterread\">begin value := UpperCase(value) + '!'; end.</helper>"
                       "<helper type=\"log\" logprefix=\"p:\" when=\"afterread\"/>"));
    QCOMPARE(h.apply(QStringLiteral("abc")), QVariant(QStringLiteral("ABC!")));
    QCOMPARE(h.log, QStringList{QStringLiteral("LogHelper: Zp:.titre: ABC!")});
    Helpers bad(QStringLiteral("<helper type=\"code\" when=\"afterread\">begin value := value div 0; end.</helper>"));
    bad.apply(QVariant(4)); // the script fails: logged, the run goes on
    QCOMPARE(bad.log.size(), 1);
    QVERIFY(bad.log[0].contains(QStringLiteral(" at ")));
}

VESK_TEST_MAIN(TestImporterHelpers)
#include "tst_importer_helpers.moc"
