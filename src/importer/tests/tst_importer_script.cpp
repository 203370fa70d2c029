/*
 * Runs small Pascal-style scripts inside an importer and checks what they log and what they leave
 * in zones, fields, lookups and globals. Most cases share one hand-filled importer: no file is
 * read, values are put straight into the fields, and a body is compiled and run for a chosen zone
 * or for none. The table-driven cases build a fresh importer for each row, so rows cannot
 * influence each other. The last case instead imports a small CSV file, where the scripts fire
 * from the filter's own events.
 */
#include "ImporterProbe.h"
#include "importer/zelImporter.h"
#include "platform/script/Script.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>

using namespace vesk;

namespace {

// A zone Z (level droits) with one field of each type and a child zone C.
struct Scripted {
    test::ImporterProbe imp;
    // The importer is given the addresses of both globals and the log callback captures this, so a
    // Scripted must stay where it was built: a copy would still write to the first one.
    QVariant gstr;
    std::int32_t gint = 0;
    QStringList log;
    TImpZone* z = nullptr;
    TImpZone* c = nullptr;
    Scripted()
    {
        // The filter text below refers to these levels and fields by name, so they are declared
        // before it is loaded.
        TImpLevel* droits = imp.AddLevel(nullptr, QStringLiteral("droits"));
        TImpLevel* detail = imp.AddLevel(droits, QStringLiteral("detail"));
        imp.AddLevel(nullptr, QStringLiteral("vide")); // a level no zone names
        imp.AddFieldDef(droits, QStringLiteral("titre"), iftString, QStringLiteral("t"), 5);
        imp.AddFieldDef(droits, QStringLiteral("qte"), iftInteger, QStringLiteral("q"), 0);
        imp.AddFieldDef(droits, QStringLiteral("montant"), iftFloat, QStringLiteral("m"), 0);
        imp.AddFieldDef(droits, QStringLiteral("jour"), iftDate, QStringLiteral("j"), 0);
        imp.AddFieldDef(droits, QStringLiteral("actif"), iftBoolean, QStringLiteral("a"), 0);
        imp.AddFieldDef(detail, QStringLiteral("note"), iftString, QStringLiteral("n"), 0);
        imp.AddGlobalField(QStringLiteral("gstr"), iftString, &gstr);
        imp.AddGlobalField(QStringLiteral("gint"), iftInteger, &gint);
        // Both options are declared without a value, for the rows on unset and wrongly typed
        // options. One lookup key holds an equals sign, which matters when keys are read back by
        // index.
        imp.LoadFilterFromText(
            QByteArrayLiteral("<f><filter type=\"csv\" delim=\";\"/><option name=\"Taux\" type=\"float\"/><option "
                              "name=\"Nom\" type=\"string\"/>"
                              "<lookups><lookup name=\"L\" valuetype=\"string\"><entry key=\"a\" value=\"x\"/><entry "
                              "key=\"b=c\" value=\"y\"/>"
                              "<entry key=\"d\" value=\"z\"/></lookup></lookups>"
                              "<zones><zone name=\"Z\" level=\"droits\" col=\"1\"><field name=\"titre\" col=\"1\" "
                              "codetype=\"ISRC\" keytype=\"unique\"/>"
                              "<field name=\"qte\" col=\"2\"/><field name=\"montant\" col=\"3\"/><field name=\"jour\" "
                              "col=\"4\"/><field name=\"actif\" col=\"5\"/>"
                              "<newrec><condition type=\"always\"/></newrec></zone>"
                              "<zone name=\"C\" level=\"detail\" col=\"1\" parent=\"Z\"><field name=\"note\" "
                              "col=\"6\"/><newrec><condition type=\"always\"/></newrec></zone>"
                              "</zones></f>"),
            QStringLiteral("s"));
        // Debug messages are left out, so the expected lists hold only what a script or the
        // importer logs as ordinary messages.
        imp.OnLog = [this](TImporter*, const QString& m, bool debug, int) {
            if (!debug)
                log << m;
        };
        // Zones is a flat list in the order of the filter text, although C is a child of Z.
        // fFields follows the order of the field elements too: 0 titre, 1 qte, 2 montant, 3 jour,
        // 4 actif.
        z = imp.Zones[0];
        c = imp.Zones[1];
        z->fFields[0]->Value = QStringLiteral("Titre");
        // The only old value set here; the rows that read qte.old count on it being null.
        z->fFields[0]->OldValue = QStringLiteral("Avant");
        z->fFields[1]->Value = 12;
        z->fFields[2]->Value = 2.5;
        z->fFields[3]->Value = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
        z->fFields[4]->Value = true;
        c->fFields[0]->Value = QStringLiteral("n1");
    }
    // Runs the script as the zone's post script would and gives the log.
    QStringList run(const QString& body, TImpZone* current, bool copy = false)
    {
        // Only the log starts afresh. Fields, globals and lookups keep what earlier runs on the
        // same object left in them, and the lookup case builds on that.
        log.clear();
        TImpScriptPtr s =
            imp.CompileScript(QStringLiteral("test"), QStringLiteral("begin ") + body + QStringLiteral(" end."));
        // The zone is given twice: in the run state and as the argument of RunScript. A null zone
        // stands for a script at the start or end of a file. With copy set, field values also pass
        // through script variables and back, as they do around a post.
        imp.run().CurrentZone = current;
        imp.RunScript(s, current, copy);
        return log;
    }
};

} // namespace

class TestImporterScript : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void functions_data();
    void functions();
    void fieldVariablesAroundPost();
    void fieldsTheScriptDoesNotName_data();
    void fieldsTheScriptDoesNotName();
    void dropProcedures();
    void lookupFunctions();
    void scriptsInARun();
};

void TestImporterScript::functions_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("inZone"); // false: as in a start- or end-of-file script
    QTest::addColumn<QStringList>("log");
    auto row = [](const char* name, const char* body, bool inZone, const QStringList& log) {
        QTest::newRow(name) << QString::fromUtf8(body) << inZone << log;
    };
    // Rows marked true run in zone C, which has only note of its own, so titre is found here by
    // going up to the parent Z.
    row("field by name, any case", "log(GetString('TITRE'));", true, {"Titre"});
    // Without a current zone a plain field name gives an empty text, not an error: the log call
    // still runs and adds one empty entry.
    row("field of the parent", "log(GetString('titre') + GetString('note'));", false, {""});
    row("child finds parent field", "log(GetString('qte'));", true, {"12"});
    row("old value", "log(GetString('titre.old'));", true, {"Avant"});
    // The same null reads as an empty text through GetString and as 0 through GetInteger, hence
    // "|0".
    row("integer old null", "log(GetString('qte.old') + '|' + IntToStr(GetInteger('qte.old')));", true, {"|0"});
    // GetString turns an integer field into text (12 above) but gives nothing for a float.
    row("float as string is empty", "log('[' + GetString('montant') + ']');", true, {"[]"});
    row("integer of a text field", "log(IntToStr(GetInteger('titre')));", true, {"0"});
    row("blank name", "log(IntToStr(GetInteger('   ')));", true, {"0"});
    // Floats are written with a decimal comma, so 2.5 becomes "2,5"; DEval further down reads the
    // same form.
    row("float and date", "log(FloatToStr(GetFloat('montant')) + ' ' + FormatDateTime('yyyy-mm-dd', GetDate('jour')));",
        true, {"2,5 2024-03-01"});
    row("boolean", "if GetBoolean('actif') then log('oui');", true, {"oui"});
    // The form #level.field names the zone through its level, so it works with no current zone.
    row("level form", "log(GetString('#droits.titre'));", false, {"Titre"});
    row("level form, old", "log(GetString('#droits.titre.old'));", false, {"Avant"});
    row("level name lower-cased", "log(GetString('#Droits.TITRE'));", false, {"Titre"});
    // The error is the sole entry: had the script gone on, the outer log call would have added
    // another. The wanted name is given in full here, while PutDate below reports just the field
    // part.
    row("unknown level", "log(GetString('#Inconnu.titre'));", false,
        {"codeGetString: unknown level \"#inconnu\" (wanted \"#inconnu.titre\")"});
    // A level that exists but has no zone is milder than an unknown one: reading gives an empty
    // text and the script goes on, while writing logs that the field was not found.
    row("level without zone", "log('[' + GetString('#vide.titre') + ']'); PutString('#vide.titre', 'x');", false,
        {"[]", "codePutString: titre not found"});
    row("unknown global", "log(GetString('%Nothing'));", true, {"Champ global inconnu : nothing"});
    row("global of another type", "log(GetString('%gint'));", true,
        {"Type de champ incorrect pour gint. Attendu : String, Effectif : Integer"});
    row("globals",
        "PutString('%gstr', 'g'); PutInteger('%gint', 7); log(GetString('%gstr') + IntToStr(GetInteger('%GINT')));",
        true, {"g7"});
    // This global is not added by the set-up; outside an import it reads -1.
    row("line number global", "log(IntToStr(GetInteger('%currentlinenumber')));", true, {"-1"});
    row("unknown option", "log(GetString('+rien'));", true, {"Option inconnue : rien"});
    row("option of another type", "log(GetString('+taux'));", true,
        {"Type inconnu pour l'option taux. Attendu : String, effectif : Float"});
    // An unset option reads as an empty text or as 0, whereas an undeclared one is reported.
    row("unset option", "log('[' + GetString('+nom') + ']' + FloatToStr(GetFloat('+taux')));", true, {"[]0"});
    row("put string", "PutString('titre', 'Neuf'); log(GetString('titre'));", true, {"Neuf"});
    // PutString accepts the .codetype suffix and leaves the field's value alone, so titre still
    // reads "Titre".
    row("put code type", "PutString('titre.codetype', 'CoCv'); log(GetString('titre'));", true, {"Titre"});
    row("put boolean from text", "PutString('actif', 'NULL'); if IsNull('actif') then log('null');", true, {"null"});
    // The Put functions do not treat .old as a suffix: the whole text is looked up as a field name
    // and not found.
    row("put integer whole name", "PutInteger('qte.old', 3);", true, {"codePutInteger: qte.old not found"});
    row("put of another type", "PutFloat('qte', 3);", true, {"codePutFloat: qte is not of type Float"});
    row("put string not found in BOF", "PutString('titre', 'x');", false, {"codePutString: titre not found"});
    row("put string on a float", "PutString('montant', 'x');", true, {"codePutString: montant is not of type String"});
    row("put date through level",
        "PutDate('#droits.jour', EncodeDate(2020, 1, 2)); log(FormatDateTime('dd/mm/yyyy', GetDate('jour')));", true,
        {"02/01/2020"});
    row("put date unknown level", "PutDate('#x.jour', 0);", true,
        {"codePutDate: unknown level \"#x\" (wanted \"jour\")"});
    row("is null", "if IsNull('nothing') then log('absent'); if not IsNull('titre') then log('present');", true,
        {"absent", "present"});
    // Text that is not wholly a number gives 0: "12a" is not read as 12.
    row("eval and deval", "log(IntToStr(Eval('12')) + ' ' + IntToStr(Eval('12a')) + ' ' + FloatToStr(DEval('3,5')));",
        true, {"12 0 3,5"});
    row("power", "log(FloatToStr(power(2, -2)));", true, {"0,25"});
    // The text has a line feed between A and B. With empty options the dot matches it; with 'i'
    // given, the pattern no longer matches.
    row("regex options",
        "if not TestRegex('A'#10'B', 'a.b', 'i') then log('no'); if TestRegex('A'#10'B', 'A.B', '') then log('yes');",
        true, {"no", "yes"});
    row("replace regex", "log(ReplaceRegex('a1b22', '(\\d+)', '<$1>', ''));", true, {"a<1>b<22>"});
    row("last serial", "log(IntToStr(GetLastSerial('DROITS')));", true, {"0"});
    row("reload without callback", "if not reload('Z', 1) then log('no');", true, {"no"});
    // Fatal logs its message but does not stop the script, so the next statement still runs.
    row("fatal", "Fatal('stop'); log('goes on');", true, {"stop", "goes on"});
}

void TestImporterScript::functions()
{
    QFETCH(QString, body);
    QFETCH(bool, inZone);
    QFETCH(QStringList, log);
    Scripted s;
    QStringList got = s.run(body, inZone ? s.c : nullptr);
    // A run-time error is logged with its place: keep the message only.
    for (QString& l : got) {
        // The cut is made at the last " at ", so an expected message must not contain that text
        // itself.
        const qsizetype at = l.lastIndexOf(QStringLiteral(" at "));
        if (at > 0)
            l.truncate(at);
    }
    QCOMPARE(got, log);
}

void TestImporterScript::fieldVariablesAroundPost()
{
    Scripted s;
    // The script names neither qte nor jour, yet both take part in the copy: qte starts null to
    // show what a round trip through an integer variable does to it.
    s.z->fFields[1]->Value = QVariant();
    s.run(QStringLiteral("titre := titre + ' long'; montant := montant * 2;"), s.z, true);
    QCOMPARE(s.z->fFields[0]->Value, QVariant(QStringLiteral("Titre long")));
    QCOMPARE(s.z->fFields[2]->Value.toDouble(), 5.0);
    QCOMPARE(s.z->fFields[1]->Value, QVariant(0)); // a null integer comes back as 0
    QVERIFY(s.z->fFields[1]->IsPostable);
    QCOMPARE(s.z->fFields[3]->Value.toDateTime().date(), QDate(2024, 3, 1));
    QCOMPARE(s.z->fFields[4]->Value, QVariant(true)); // booleans take no part
}

// Fields whose variable the script never names come back from a post script
// as if copied through their variable: a null one as 0, a value of another
// kind in the variable's, any change a function made during the script
// undone; the caller's own functions count as ones that may change fields.
void TestImporterScript::fieldsTheScriptDoesNotName_data()
{
    // The three value columns are what titre, qte and montant must hold afterwards, type included.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QVariant>("titre");
    QTest::addColumn<QVariant>("qte");
    QTest::addColumn<QVariant>("montant");
    QTest::newRow("no function") << "log('x');" << QVariant(QStringLiteral("Titre")) << QVariant(qint32(12))
                                 << QVariant(2.5);
    QTest::newRow("a read") << "log(GetString('titre'));" << QVariant(QStringLiteral("Titre")) << QVariant(qint32(12))
                            << QVariant(2.5);
    // (the names put together, so that the text never names the variables)
    QTest::newRow("a put, undone") << "PutString('ti' + 'tre', 'autre'); PutInteger('q' + 'te', 5);"
                                   << QVariant(QStringLiteral("Titre")) << QVariant(qint32(12)) << QVariant(2.5);
    QTest::newRow("a named one changed, a put undone")
        << "titre := 'neuf'; PutFloat('mon' + 'tant', 9);" << QVariant(QStringLiteral("neuf")) << QVariant(qint32(12))
        << QVariant(2.5);
    // SetQte is not built in; the test registers it and it writes 99 into qte, which must be back
    // at 12 afterwards.
    QTest::newRow("the caller's function, undone")
        << "SetQte;" << QVariant(QStringLiteral("Titre")) << QVariant(qint32(12)) << QVariant(2.5);
}

void TestImporterScript::fieldsTheScriptDoesNotName()
{
    QFETCH(QString, body);
    QFETCH(QVariant, titre);
    QFETCH(QVariant, qte);
    QFETCH(QVariant, montant);
    // In UTC, unlike the set-up's local midnight: a round trip that took it for local time would
    // give another instant wherever the two differ.
    const QDateTime day(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC);
    for (int round = 0; round < 2; ++round) { // the second run finds the variables of the first
        Scripted s;
        // Set before CompileScript, so that the script text can call SetQte.
        s.imp.OnAddCode = [&s](TImporter*, script::Environment& env) {
            env.addFunction(QStringLiteral("procedure SetQte;"), [&s](script::NativeCall&) {
                s.z->fFields[1]->Value = qint32(99);
                return script::Value();
            });
        };
        s.z->fFields[1]->Value = qint64(12); // another kind than the variable's
        // The first round stores a Currency and the second a double; both must come back as the
        // double 2.5.
        s.z->fFields[2]->Value = round ? QVariant(2.5) : QVariant::fromValue(Currency::fromDouble(2.5));
        s.z->fFields[3]->Value = day;
        TImpScriptPtr p =
            s.imp.CompileScript(QStringLiteral("t"), QStringLiteral("begin ") + body + QStringLiteral(" end."));
        s.imp.run().CurrentZone = s.z;
        s.imp.RunScript(p, s.z, true);
        // The same compiled script runs again over the values the first run left, so the outcome
        // must not change with repetition.
        s.imp.RunScript(p, s.z, true);
        // QVariant's == can hold between different numeric types, such as a qint64 12 and a qint32
        // 12, so the types are compared as well.
        auto same = [](const QVariant& a, const QVariant& b) { return a.metaType() == b.metaType() && a == b; };
        QVERIFY2(same(s.z->fFields[0]->Value, titre), qPrintable(s.z->fFields[0]->Value.toString()));
        QVERIFY2(same(s.z->fFields[1]->Value, qte), qPrintable(s.z->fFields[1]->Value.toString()));
        QVERIFY2(same(s.z->fFields[2]->Value, montant), s.z->fFields[2]->Value.typeName());
        QVERIFY(same(s.z->fFields[3]->Value, QVariant(day)));
        // Stops before field 4, the boolean, which does not go through a variable.
        for (int i = 0; i < 4; ++i)
            QVERIFY(s.z->fFields[i]->IsPostable);
        s.z->fFields[1]->Value = QVariant();
        s.imp.RunScript(p, s.z, true);
        QCOMPARE(s.z->fFields[1]->Value, QVariant(0)); // a null integer comes back as 0
    }
}

void TestImporterScript::dropProcedures()
{
    Scripted s;
    // Both zones are open, so dropping the line from Z must reach the child C too.
    s.z->isopen = s.c->isopen = true;
    s.run(QStringLiteral("AbortThisLine;"), s.z);
    QVERIFY(s.z->IgnoreCurrentRec && s.c->IgnoreCurrentRec);
    QVERIFY(!s.z->fFields[0]->Value.isValid());
    // Dropping the record moves each value into OldValue: "Titre" replaces "Avant", and the value
    // itself becomes null.
    QCOMPARE(s.z->fFields[0]->OldValue, QVariant(QStringLiteral("Titre")));
    QCOMPARE(s.c->fFields[0]->OldValue, QVariant(QStringLiteral("n1")));

    Scripted a;
    a.z->isvalid = true;
    a.run(QStringLiteral("abortzone;"), a.z);
    QVERIFY(!a.z->isvalid);
    QCOMPARE(a.z->fFields[0]->Value, QVariant(QStringLiteral("Titre"))); // the values stay

    Scripted w;
    QCOMPARE(w.run(QStringLiteral("AbortWholeFile('fin');"), w.z), QStringList{QStringLiteral("fin")});
    // The abort is noted in the run state and the message kept as last error, but FatalError stays
    // false: it ends the file without counting as a fatal error.
    QVERIFY(w.imp.run().AbortFile);
    QVERIFY(!w.imp.FatalError);
    QCOMPARE(w.imp.status_lasterror, QStringLiteral("fin"));
}

void TestImporterScript::lookupFunctions()
{
    // Declared before any script runs, so that it collects the prompts they raise; these do not
    // appear in the log.
    test::RecordingPrompter prompter;
    Scripted s;
    // Table names are case-sensitive, unlike field names: "l" is logged as not found and the
    // function returns -1, after which the script goes on.
    QCOMPARE(s.run(QStringLiteral("log(IntToStr(lookup_count('L'))); log(IntToStr(lookup_count('l')));"), s.z),
             (QStringList{"3", "codeLookup_Count: Lookup table l not found", "-1"}));
    QCOMPARE(s.run(QStringLiteral(
                       "if VarIsNull(Lookup_Get('L', 'zz')) then log('null'); log(VarToStr(Lookup_Get('X', 'a')));"),
                   s.z),
             (QStringList{"null", "codeLookup_Get: Lookup table X not found", "-1"}));
    // Indexes start at 0. Index 1 is the entry with key "b=c", which comes back cut at the equals
    // sign as "b". Index 3 is past the last one, 2, so it gives an empty text and a prompt.
    QCOMPARE(s.run(QStringLiteral("log(Lookup_GetKey('L', 1)); log('[' + Lookup_GetKey('L', 3) + ']');"), s.z),
             (QStringList{"b", "[]"}));
    QCOMPARE(prompter.messages, QStringList{QStringLiteral("Lookup_GetKey hors limite : [L] 3 (max=2)")});
    // Keys ignore case, unlike table names: setting 'A' replaces the value "x" of the existing key
    // 'a'.
    QCOMPARE(s.run(QStringLiteral(
                       "Lookup_Set('L', 'A', 5); if Lookup_HasKey('L', 'a') then log(VarToStr(Lookup_Get('L', 'a')));"),
                   s.z),
             QStringList{QStringLiteral("5")});
    // Clearing removes the entries but keeps the table, so the dump reports it as empty, not as
    // missing, and the next run can fill it again.
    QCOMPARE(s.run(QStringLiteral("lookup_clear('L'); lookup_dump('L');"), s.z),
             QStringList{QStringLiteral("Lookup table L is empty")});
    QCOMPARE(s.run(QStringLiteral("Lookup_Set('L', 'k', 'v'); lookup_dump('L');"), s.z),
             QStringList{QStringLiteral("k = v")});
}

void TestImporterScript::scriptsInARun()
{
    // Post scripts read and write fields and globals, drop records; the
    // end-of-file script sees the globals of the run.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("a;1\nskip;2\nc;3\n");
    f.close();
    TImporter imp;
    TImpLevel* l = imp.AddLevel(nullptr, QStringLiteral("l"));
    imp.AddFieldDef(l, QStringLiteral("titre"), iftString, QStringLiteral("t"), 0);
    imp.AddFieldDef(l, QStringLiteral("qte"), iftInteger, QStringLiteral("q"), 0);
    // Starts at 0 because the post script adds to it. Here the global is backed by a QVariant,
    // where gint above is a plain integer.
    QVariant total = 0;
    imp.AddGlobalField(QStringLiteral("total"), iftInteger, &total);
    // For the line "a;1" qte becomes 1 * 10 = 10 and the total 0 + 10 = 10. The line "skip;2"
    // calls abortzone, so "c;3" is not posted and adds no 30: the total is still 10 at the end of
    // the file.
    imp.LoadFilterFromText(
        QByteArrayLiteral("<f><filter type=\"csv\" delim=\";\"/><zones><zone name=\"Z\" level=\"l\" col=\"1\">"
                          "<field name=\"titre\" col=\"1\"/><field name=\"qte\" col=\"2\"/><newrec><condition "
                          "type=\"always\"/></newrec>"
                          "<onpost>begin if titre = 'skip' then abortzone else begin qte := qte * 10; "
                          "PutInteger('%total', GetInteger('%total') + qte); end; end.</onpost>"
                          "<onopen>begin debug('open ' + GetString('titre')); end.</onopen></zone>"
                          "<on_eof>begin log('total ' + IntToStr(GetInteger('%total')) + ' in ' + "
                          "GetString('%filename')); end.</on_eof></zones></f>"),
        QStringLiteral("r"));
    imp.AddFileName(path);
    QStringList posted, log;
    // The post callback sees the field after the post script has changed it: 10, not the 1 read
    // from the file.
    QCOMPARE(imp.DoImport(
                 false, 0,
                 [&](TImporter*, const QString& m, bool dbg, int) {
                     if (!dbg)
                         log << m;
                 },
                 {}, [&](TImporter*, TImpZone* z) { posted << TImporter::ValueToText(z->fFields[1]->Value); }, {}, {}),
             prsOk);
    // The zone made invalid by abortzone posts nothing more in this sheet.
    QCOMPARE(posted, QStringList{QStringLiteral("10")});
    // The %filename global gives the bare file name, without the temporary directory.
    QVERIFY2(log.contains(QStringLiteral("total 10 in s.csv")), qPrintable(log.join(u'\n')));
}

// The moc include after it is needed because the Q_OBJECT class is declared in this source and not
// in a header.
VESK_TEST_MAIN(TestImporterScript)
#include "tst_importer_script.moc"
