/*
 * Feeds small XML filters to TImporter and checks what comes out: either the text of a refusal, or
 * the zones, fields, helpers, conditions and options that were built. A Layout declares levels and
 * field definitions first, because the filter's zones and fields are resolved against them, and
 * its load turns an EImporterException into a string, so an empty result means success. The
 * builder functions wrap a fragment in an otherwise complete filter, so that a row differs only in
 * the part it is about. The table-driven methods take their rows from a partner ending in _data
 * and build a fresh Layout for each row.
 */
#include "importer/zelImporter.h"
#include "platform/i18n/Translations.h"
#include "platform/script/Script.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

using namespace vesk;

namespace {

// The layout a royalty caller declares: one level with a few typed fields,
// some bound to columns, one scratch field.
struct Layout {
    // The two level pointers come from this importer and are not deleted here, so use them only
    // while the Layout lives.
    TImporter imp;
    TImpLevel* droits = nullptr;
    TImpLevel* autre = nullptr;
    Layout()
    {
        droits = imp.AddLevel(nullptr, QStringLiteral("droits"));
        autre = imp.AddLevel(nullptr, QStringLiteral("autre"));
        imp.AddFieldDef(droits, QStringLiteral("titre"), iftString, QStringLiteral("titre"), 100);
        imp.AddFieldDef(droits, QStringLiteral("montant"), iftFloat, QStringLiteral("montant"), 0);
        imp.AddFieldDef(droits, QStringLiteral("qte"), iftInteger, QStringLiteral("qte"), 0);
        imp.AddFieldDef(droits, QStringLiteral("jour"), iftDate, QStringLiteral("jour"), 0);
        // The null column makes this a field that can be read but not stored; storableZones relies
        // on it.
        imp.AddFieldDef(droits, QStringLiteral("scratch"), iftString, nullptr, 0);
        // This field exists but belongs to the other level, so naming it in a zone on droits gives
        // the wrong-level refusal and not the unknown-field one.
        imp.AddFieldDef(autre, QStringLiteral("ailleurs"), iftString, QStringLiteral("ailleurs"), 0);
    }
    // The refusal's message, or empty when the filter loads.
    QString load(const QString& xml)
    {
        // Only importer exceptions are turned into text. Anything else that is thrown leaves load
        // and fails the running test, so it cannot be mistaken for a refusal.
        try {
            imp.LoadFilterFromText(xml.toUtf8(), QStringLiteral("test.veskrightsfilter"));
        } catch (const EImporterException& e) {
            return e.message();
        }
        return {};
    }
};

// The delimiter has to be present, because a csv header without one is itself refused and would
// hide the refusal a row is after.
const QString Head = QStringLiteral("<filter type=\"csv\" delim=\";\"/>");

// A filter with the csv header and one zone whose body is given.
QString zoneFilter(const QString& zoneAttrs, const QString& body,
                   const QString& cond = QStringLiteral("<newrec><condition type=\"always\"/></newrec>"))
{
    // The condition defaults to one that holds for each line, since a zone without any is refused.
    // A caller that tests conditions passes its own newrec text, and passing an empty string gives
    // a zone with none.
    return QStringLiteral("<f>") + Head + QStringLiteral("<zones><zone ") + zoneAttrs + u'>' + body + cond
           + QStringLiteral("</zone></zones></f>");
}

QString fieldFilter(const QString& fieldAttrs, const QString& inner = {})
{
    // The zone is fixed as Z on level droits, which is why the expected texts for a field named
    // titre speak of "Z.titre".
    return zoneFilter(QStringLiteral("name=\"Z\" level=\"droits\" col=\"1\""),
                      QStringLiteral("<field ") + fieldAttrs + u'>' + inner + QStringLiteral("</field>"));
}

QString helperFilter(const QString& helperAttrs, const QString& text = {})
{
    // A lookup table L is declared up front, so a lookup helper can fail on the name it asks for
    // and not on the absence of tables. The text argument becomes the helper's content, which is
    // where a code helper keeps its script.
    return QStringLiteral("<f>") + Head
           + QStringLiteral("<lookups><lookup name=\"L\" valuetype=\"string\"/></lookups>"
                            "<zones><zone name=\"Z\" level=\"droits\" col=\"1\">"
                            "<field name=\"titre\" col=\"1\"><helper ")
           + helperAttrs + u'>' + text
           + QStringLiteral("</helper></field><newrec><condition type=\"always\"/></newrec></zone></zones></f>");
}

} // namespace

// Qt Test runs the private slots. A slot such as refusals is called once for each row that
// refusals_data adds, and the _data slots are not run as tests themselves.
class TestImporterFilter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusals_data();
    void refusals();
    void header_data();
    void header();
    void optionsLookupsTransformersSubzones();
    void rootNameIsFree();
    void zoneColumns_data();
    void zoneColumns();
    void fieldColumns_data();
    void fieldColumns();
    void checks_data();
    void checks();
    void forcedAndDefaultValues();
    void helpersSetTheirSettings();
    void clonesInheritAndAdd();
    void conditionsAndScripts();
    void tableZones();
    void storableZones();
    void unreadableFilters_data();
    void unreadableFilters();
    void refusalsInEnglish_data();
    void refusalsInEnglish();
};

// Each row holds a filter with one thing wrong and the message it must produce. The importer stops
// at the first fault it meets, so a fragment has to be acceptable up to the point under test;
// otherwise another message comes back.
void TestImporterFilter::refusals_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("prefix"); // compiler texts are the engine's: only the start is fixed
    // The message is compared whole unless prefix is passed as true. Names and messages are plain
    // literals, which QString decodes as UTF-8, so this source has to stay in UTF-8 for the
    // accented texts to match.
    auto row = [](const char* name, const QString& xml, const QString& message, bool prefix = false) {
        QTest::newRow(name) << xml << message << prefix;
    };
    const QString f = QStringLiteral("<f>"), e = QStringLiteral("</f>");
    // lookups
    row("lookup name", f + "<lookups><lookup valuetype=\"string\"/></lookups>" + e,
        "Chaque lookup doit avoir un \"name\"");
    row("lookup valuetype", f + "<lookups><lookup name=\"L\"/></lookups>" + e,
        "Le lookup \"L\" n'a pas de \"valuetype\"");
    // The word is matched with its case: "String" is refused although "string" is accepted in the
    // rows below.
    row("lookup valuetype word", f + "<lookups><lookup name=\"L\" valuetype=\"String\"/></lookups>" + e,
        "valuetype \"String\" inconnue pour le lookup L");
    row("entry key", f + "<lookups><lookup name=\"L\" valuetype=\"string\"><entry value=\"1\"/></lookup></lookups>" + e,
        "Lookup L : une entrée n'a pas de \"key\"");
    row("entry value", f + "<lookups><lookup name=\"L\" valuetype=\"string\"><entry key=\"1\"/></lookup></lookups>" + e,
        "Lookup L : une entrée n'a pas de \"value\"");
    // Integer entries are converted while the filter loads, so "1.5" is refused there and not when
    // the table is first used.
    row("entry integer",
        f + "<lookups><lookup name=\"L\" valuetype=\"integer\"><entry key=\"a\" value=\"1.5\"/></lookup></lookups>" + e,
        "'1.5' n'est pas une valeur entière correcte");
    // sub-zones
    row("subzone name", f + "<subzones><subzone col=\"1\" regex=\"x\" skipline=\"0\"/></subzones>" + e,
        "Chaque subzone doit avoir un \"name\"");
    row("subzone col", f + "<subzones><subzone name=\"S\" regex=\"x\" skipline=\"0\"/></subzones>" + e,
        "La subzone S doit avoir un \"col\"");
    row("subzone regex", f + "<subzones><subzone name=\"S\" col=\"1\" skipline=\"0\"/></subzones>" + e,
        "La subzone S doit avoir une \"regex\"");
    row("subzone skipline", f + "<subzones><subzone name=\"S\" col=\"1\" regex=\"x\"/></subzones>" + e,
        "Vous devez préciser \"skipline=1 ou 0\" pou la subzone S");
    // options
    row("option name", f + "<option type=\"string\"/>" + e, "Chaque option doit avoir un \"name\"");
    row("option type", f + "<option name=\"o\"/>" + e, "Chaque option doit avoir un \"type\"");
    // Option types are lowered before they are looked up, so the message quotes "text" where the
    // filter says "Text". Lookup value types keep their case.
    row("option type word", f + "<option name=\"o\" type=\"Text\"/>" + e, "type \"text\" inconnue pour l'option o");
    // transformers
    row("transformer section", f + "<transformer find=\"x\" replace=\"y\"/>" + e,
        "Chaque transformer doit avoir une \"section\"");
    row("transformer section word", f + "<transformer section=\"FOOT\" find=\"x\" replace=\"y\"/>" + e,
        "La section d'un transformer doit être HEADER, BODY ou HEADER+BODY");
    row("transformer find", f + "<transformer section=\"B\" replace=\"y\"/>" + e,
        "Le transformer doit avoir un \"find\"");
    // The action word is lowered too, so the refusal of "Drop" reads "drop".
    row("transformer action", f + "<transformer section=\"B\" find=\"x\" action=\"Drop\"/>" + e,
        "Transformer : Action inconnue : drop");
    // One of the three attributes is enough. This row has a section and a find, so it gets past
    // the earlier checks and fails only on having nothing to do.
    row("transformer nothing", f + "<transformer section=\"B\" find=\"x\"/>" + e,
        "Le transformer doit avoir un \"replace\" ou un \"replaceall\" ou une \"action\"");
    // header
    row("filter type", f + "<filter delim=\";\"/>" + e, "Type de fichier non défini : <filter type=\"???\">");
    row("filter type word", f + "<filter type=\"TXT\"/>" + e, "Type de fichier inconnu : txt");
    row("csv delim", f + "<filter type=\"csv\"/>" + e, "Pas de délimiteur indiqué pour un import CSV");
    row("reconcile stream", f + "<filter reconcile=\"1\" type=\"csv\" delim=\";\" engine=\"stream\"/>" + e,
        "reconcile ne fonctionne qu'avec le moteur \"fileread\"");
    // The mere presence of reconcile triggers the check, even with the value 0. No engine is named
    // here, and a fixed-width file defaults to the memory map engine, which is not the one
    // required.
    row("reconcile 0 memorymap", f + "<filter type=\"fix\" reconcile=\"0\"/>" + e,
        "reconcile ne fonctionne qu'avec le moteur \"fileread\"");
    // An Excel file defaults to an engine other than fileread, so removenulls is refused without
    // any engine attribute.
    row("removenulls xls", f + "<filter type=\"xls\" removenulls=\"1\"/>" + e,
        "removenulls ne fonctionne qu'avec le moteur \"fileread\"");
    // zones
    const QString always = QStringLiteral("<newrec><condition type=\"always\"/></newrec>");
    // Zone names are compared without regard to case, so "a" clashes with "A". The second zone has
    // neither column nor condition, yet the message is about the name, so that check comes first.
    row("zone redeclared",
        f + Head + "<zones><zone name=\"A\" level=\"droits\" col=\"1\"><field name=\"titre\" col=\"1\"/>" + always
            + "</zone><zone name=\"a\" level=\"droits\"/></zones>" + e,
        "Zone a redeclared");
    row("clone unknown", zoneFilter("name=\"Z\" clone=\"X\"", {}), "Zone Z : clone=X : zone inconnue");
    row("clonenohelper unknown", zoneFilter("name=\"Z\" clonenohelper=\"X\"", {}),
        "Zone Z : clonenohelper=X : zone inconnue");
    // Unlike the redeclaration check, the clone attribute must match the other zone's name
    // exactly: "a" does not find "A".
    row("clone is exact",
        f + Head + "<zones><zone name=\"A\" level=\"droits\" col=\"1\"><field name=\"titre\" col=\"1\"/>" + always
            + "</zone><zone name=\"B\" clone=\"a\"/></zones>" + e,
        "Zone B : clone=a : zone inconnue");
    // Level names are matched with their case, so "Droits" is not the declared level "droits".
    row("level unknown", zoneFilter("name=\"Z\" level=\"Droits\"", {}), "Niveau incorrect pour la zone Z : Droits");
    row("none without type", zoneFilter("name=\"Z\" level=\"none\"", {}), "Manque le \"type\" pour la zone 0 Z");
    row("zone type exact", zoneFilter("name=\"Z\" level=\"none\" type=\"Table\"", {}),
        "Type de zone \"Table\" inconnu, zone Z");
    row("zone without level", zoneFilter("name=\"Z\" col=\"1\"", {}), "Zone sans attribut \"level\" : Z");
    row("zone col auto", zoneFilter("name=\"Z\" level=\"droits\" col=\"auto\"", {}),
        "\"ghregex\" obligatoire pour col=\"auto\", zone Z");
    row("zone col dash", zoneFilter("name=\"Z\" level=\"droits\" col=\"-2\"", {}),
        "\"col\" ne peut pas commencer par un tiret \"-\", zone Z");
    row("zone col plus", zoneFilter("name=\"Z\" level=\"droits\" col=\"+2\"", {}),
        "Une zone ne peut pas avoir un \"col\" commençant par \"+\" (zone Z)");
    row("zone subzone", zoneFilter("name=\"Z\" level=\"droits\" col=\"1\" subzone=\"S\"", {}),
        "zone Z : subzone S inconnue");
    // A valid isactiveregex is supplied in this row and the next three, so that the column text is
    // the only thing left to refuse.
    row("zone isactivecol auto",
        zoneFilter("name=\"Z\" level=\"droits\" col=\"1\" isactivecol=\"auto\" isactiveregex=\"x\"", {}),
        "IsActiveCol ne peut pas être \"auto\", zone Z");
    row("zone isactivecol dash",
        zoneFilter("name=\"Z\" level=\"droits\" col=\"1\" isactivecol=\"-3\" isactiveregex=\"x\"", {}),
        "\"isactivecol\" ne peut pas commencer par un tiret \"-\", zone Z");
    row("zone isactivecol comma",
        zoneFilter("name=\"Z\" level=\"droits\" col=\"1\" isactivecol=\",3\" isactiveregex=\"x\"", {}),
        "\"isactivecol\" ne peut pas commencer par une virgule, zone Z");
    row("zone isactivecol plus",
        zoneFilter("name=\"Z\" level=\"droits\" col=\"1\" isactivecol=\"+3\" isactiveregex=\"x\"", {}),
        "IsActiveCol ne peut pas commencer par un \"+\", zone Z");
    // Giving isactivecol makes isactiveregex compulsory. The column itself is valid here.
    row("zone isactiveregex", zoneFilter("name=\"Z\" level=\"droits\" col=\"1\" isactivecol=\"3\"", {}),
        "Il manque isactiveregex=\"\" pour la zone Z");
    row("zone parent", zoneFilter("name=\"Z\" level=\"droits\" col=\"1\" parent=\"P\"", {}),
        "parent non trouvée pour la zone Z");
    // Only the lower-case words are accepted, so "AND" is refused.
    row("newrec operator",
        zoneFilter("name=\"Z\" level=\"droits\" col=\"1\"", {},
                   "<newrec operator=\"AND\"><condition type=\"always\"/></newrec>"),
        "newrec operator doit être \"and\" ou \"or\", zone Z");
    row("condition type", zoneFilter("name=\"Z\" level=\"droits\" col=\"1\"", {}, "<newrec><condition/></newrec>"),
        "Il manque un attribut \"type\" à une newrec condition, zone Z");
    // The field titre is declared in the zone, so the condition gets past its field check and
    // fails on the missing regex.
    row("condition regex",
        zoneFilter("name=\"Z\" level=\"droits\" col=\"1\"", "<field name=\"titre\" col=\"1\"/>",
                   "<newrec><condition type=\"regex\" field=\"titre\"/></newrec>"),
        "Il manque l'attribut \"regex\" pour la newrec condition, zone Z");
    row("condition type word",
        zoneFilter("name=\"Z\" level=\"droits\" col=\"1\"", {}, "<newrec><condition type=\"Always\"/></newrec>"),
        "type inconnu pour la newrec condition, zone Z");
    row("condition field",
        zoneFilter("name=\"Z\" level=\"droits\" col=\"1\"", {}, "<newrec><condition type=\"change\"/></newrec>"),
        "Il manque un attribut \"field\" à une newrec condition, zone Z");
    // The field qte exists in the Layout but not in this zone. Conditions look among the zone's
    // own fields, so a definition known to the importer is not enough.
    row("condition field unknown",
        zoneFilter("name=\"Z\" level=\"droits\" col=\"1\"", "<field name=\"titre\" col=\"1\"/>",
                   "<newrec><condition type=\"notempty\" field=\"qte\"/></newrec>"),
        "Champ inconnu pour Newrec condition, zone Z");
    // The explicit empty braces replace the default condition with an empty string, so the zone
    // really has none. Leaving the argument out would give a filter that loads.
    row("no condition", zoneFilter("name=\"Z\" level=\"droits\" col=\"1\"", {}, {}),
        "Il manque une newrec condition pour la zone Z");
    // A zone may lack a name. It is then called "*noname*", and the messages use that word.
    row("unnamed zone has no conditions", zoneFilter("level=\"droits\" col=\"1\"", {}),
        "Il manque une newrec condition pour la zone *noname*");
    // The message is compared whole here, so the line number, the quoted source and both CRLF
    // pairs are part of what is checked.
    row("onpost compile",
        zoneFilter("name=\"Z\" level=\"droits\" col=\"1\"", "<onpost>begin nothere := 1; end.</onpost>"),
        "Erreur de compilation pour la zone Z.OnPost\r\n1: Unknown identifier 'nothere' : begin nothere := 1; "
        "end.\r\n");
    row("bof compile", f + Head + "<zones><on_bof>begin x end.</on_bof></zones>" + e,
        "Erreur de compilation pour BOF\r\n1: ", true);
    // fields
    row("field name", fieldFilter("col=\"1\""), "Champ sans nom dans la zone Z");
    // Field names in a zone are compared without case, while the message quotes the second
    // spelling as the filter wrote it.
    row("field redeclared",
        zoneFilter("name=\"Z\" level=\"droits\" col=\"1\"",
                   "<field name=\"titre\" col=\"1\"/><field name=\"Titre\" col=\"2\"/>"),
        "Zone Z : champ Titre redéclaré");
    // A field of a table zone need not be declared by the caller, so the filter has to give its
    // type.
    row("table field type",
        zoneFilter("name=\"T\" level=\"none\" type=\"table\" col=\"1\"", "<field name=\"code\" col=\"1\"/>"),
        "Zone T : manque un type pour le champ code");
    // Table zones have their own type words. Here "string" is refused, while "str" is accepted in
    // tableZones.
    row("table field type word",
        zoneFilter("name=\"T\" level=\"none\" type=\"table\" col=\"1\"",
                   "<field name=\"code\" type=\"string\" col=\"1\"/>"),
        "Zone T : type inconnu \"string\" pour le champ code");
    row("field other level", fieldFilter("name=\"ailleurs\" col=\"1\""),
        "Niveau incorrect pour le champ ailleurs dans la zone Z");
    row("field unknown", fieldFilter("name=\"Inconnu\" col=\"1\""), "Champ Inconnu inconnu (zone Z)");
    row("field col auto", fieldFilter("name=\"titre\" col=\"auto\""),
        "\"ghregex\" obligatoire pour col=\"auto\", zone Z.titre");
    row("field lone dash", fieldFilter("name=\"titre\" col=\"-\""),
        "\"col\" commençant par \"-\" doit être suivi d'un nombre, champ Z.titre");
    row("field leading comma", fieldFilter("name=\"titre\" col=\",4\""),
        "\"col\" ne peut pas commencer par une virgule, champ Z.titre");
    row("field lone plus", fieldFilter("name=\"titre\" col=\"+\""),
        "\"col\" commençant par \"+\" doit être suivi d'un nombre, champ Z.titre");
    row("field no col", fieldFilter("name=\"titre\""), "Il manque \"col=...\" zone Z, champ titre");
    row("field subzone", fieldFilter("name=\"titre\" col=\"1\" subzone=\"S\""),
        "zone Z, champ titre : subzone S inconnue");
    row("field isactivecol auto", fieldFilter("name=\"titre\" col=\"1\" isactivecol=\"auto\" isactiveregex=\"x\""),
        "\"ghregex\" obligatoire pour isactivecol=\"auto\", zone Z, champ titre");
    // A relative cell such as "C+1" is accepted, as fieldColumns shows; only a text that starts
    // with the plus sign is refused.
    row("field isactivecol plus", fieldFilter("name=\"titre\" col=\"1\" isactivecol=\"+1\" isactiveregex=\"x\""),
        "IsActiveCol ne peut pas commencer par un \"+\", champ Z.titre");
    row("field isactivecol comma", fieldFilter("name=\"titre\" col=\"1\" isactivecol=\",1\" isactiveregex=\"x\""),
        "\"isactivecol\" ne peut pas commencer par une virgule, champ Z.titre");
    row("field isactivecol dash", fieldFilter("name=\"titre\" col=\"1\" isactivecol=\"-1\" isactiveregex=\"x\""),
        "\"isactivecol\" ne peut pas commencer par un tiret \"-\", champ Z.titre");
    row("field isactiveregex", fieldFilter("name=\"titre\" col=\"1\" isactivecol=\"2\""),
        "Il manque isactiveregex=\"\", champ Z.titre");
    // As with reconcile, the attribute's presence is what counts: keepcrlf is refused with the
    // value 0 as well.
    row("keepcrlf 0 without reconcile", fieldFilter("name=\"titre\" col=\"1\" keepcrlf=\"0\""),
        "keepcrlf is only valid when reconcile=\"1\" : Z.titre");
    row("keytype", fieldFilter("name=\"titre\" col=\"1\" keytype=\"Primary\""),
        "Invalid KeyType \"Primary\" (valid are \"primary\", \"unique\" and \"fallback\") : Z.titre");
    // A code type qualifies a key, so it needs a keytype beside it. The accepted pair is in
    // forcedAndDefaultValues.
    row("codetype", fieldFilter("name=\"titre\" col=\"1\" codetype=\"ISRC\""),
        "codetype \"ISRC\" indicated without KeyType : Z.titre");
    row("checkregex", fieldFilter("name=\"titre\" col=\"1\" checktype=\"regex\" onfail=\"null\""),
        "Il manque \"checkregex\" pour le champ Z.titre");
    row("onfail", fieldFilter("name=\"titre\" col=\"1\" checktype=\"change\""),
        "Il manque l'action OnFail champ Z.titre");
    // The check type is valid, so the refusal is about the onfail word alone.
    row("onfail word", fieldFilter("name=\"titre\" col=\"1\" checktype=\"change\" onfail=\"skip\""),
        "OnFail : action iconnue skip, champ Z.titre");
    // helpers
    row("helper type", helperFilter("when=\"afterread\""), "Helper sans \"type\" pour Z.titre");
    row("helper type word", helperFilter("type=\"Trim\" when=\"afterread\""),
        "Type de helper inconnu \"Trim\" pour Z.titre");
    row("regex find", helperFilter("type=\"regex\" replace=\"x\" when=\"afterread\""),
        "Helper regex sans attribut \"find\" : Z.titre");
    row("regexeval replace", helperFilter("type=\"regexeval\" find=\"x\" when=\"afterread\""),
        "Helper regexeval sans attribut \"replace\" : Z.titre");
    row("regexelse else", helperFilter("type=\"regexelse\" find=\"x\" replace=\"y\" when=\"afterread\""),
        "Helper regexelse sans attribut \"else\" : Z.titre");
    row("udname", helperFilter("type=\"userdefined\" when=\"afterread\""),
        "Helper userdefined sans attribut \"udname\" : Z.titre");
    row("lookup attr", helperFilter("type=\"lookup\" when=\"afterread\""),
        "Helper lookup sans attribut \"lookup\" : Z.titre");
    // Lookup tables are found by exact name: helperFilter declares "L", and "l" does not match it.
    row("lookup unknown", helperFilter("type=\"lookup\" lookup=\"l\" when=\"afterread\""),
        "Helper lookup Z.titre : table de lookup l non trouvée");
    row("split chars", helperFilter("type=\"split\" count=\"1\" when=\"afterread\""),
        "Manque l'attribut \"splitchars\" pour le helper \"split\" pour Z.titre");
    row("split count", helperFilter("type=\"split\" splitchars=\"/\" when=\"afterread\""),
        "Manque l'attribut \"count\" pour le helper \"split\" pour Z.titre");
    row("pad fill", helperFilter("type=\"lpad\" length=\"3\" when=\"afterread\""),
        "Manque l'attribut \"fill\" pour le helper \"lpad\" pour Z.titre");
    // An empty fill has its own message, apart from a missing one, because padding needs at least
    // one character.
    row("pad empty fill", helperFilter("type=\"rpad\" fill=\"\" length=\"3\" when=\"afterread\""),
        "L'attribut \"fill\" est vide pour le helper \"rpad\" pour Z.titre");
    row("pad length", helperFilter("type=\"rpad\" fill=\"0\" when=\"afterread\""),
        "Manque l'attribut \"length\" pour le helper \"rpad\" pour Z.titre");
    row("concat addfield", helperFilter("type=\"concat\" when=\"afterread\""),
        "Attribute \"addfield\" is missing for helper \"concat\" pour Z.titre");
    // The field to append must already have been read from the filter. Here scratch is declared
    // after titre and is unknown at that moment; helpersSetTheirSettings declares it first, and
    // there the same helper loads.
    row("concat later field",
        zoneFilter(
            "name=\"Z\" level=\"droits\" col=\"1\"",
            "<field name=\"titre\" col=\"1\"><helper type=\"concat\" addfield=\"scratch\" when=\"beforepost\"/></field>"
            "<field name=\"scratch\" col=\"2\"/>"),
        "Unknown \"addfield\" field \"scratch\" for Z.titre");
    row("tablelookup table", helperFilter("type=\"tablelookup\" key=\"k\" value=\"v\" when=\"afterread\""),
        "Helper TableLookup: manque l'attribut \"table\" : Z.titre");
    row("tablelookup key", helperFilter("type=\"tablelookup\" table=\"t\" value=\"v\" when=\"afterread\""),
        "Helper TableLookup: manque l'attribut \"key\" : Z.titre");
    row("tablelookup value", helperFilter("type=\"tablelookup\" table=\"t\" key=\"k\" when=\"afterread\""),
        "Helper TableLookup: manque l'attribut \"value\" : Z.titre");
    // Each helper needs to say at which step it runs. The type is valid here, so the check on when
    // is the one reached.
    row("helper when", helperFilter("type=\"trim\""), "Helper sans \"when\" pour Z.titre");
    row("helper when word", helperFilter("type=\"trim\" when=\"AfterRead\""),
        "Helper.when \"AfterRead\" inconnu pour Z.titre");
    // The script has no expression after the assignment sign. Only the text up to the line number
    // is compared, because the rest comes from the script engine.
    row("code compile", helperFilter("type=\"code\" when=\"afterread\"", "begin value := ; end."),
        "Erreur de compilation pour le helper \"code\" de Z.titre\r\n1: ", true);
}

void TestImporterFilter::refusals()
{
    QFETCH(QString, xml);
    QFETCH(QString, message);
    QFETCH(bool, prefix);
    Layout l;
    const QString got = l.load(xml);
    // A filter that loads gives an empty string. No expected message is empty, so a missing
    // refusal fails in either branch.
    if (prefix)
        QVERIFY2(got.startsWith(message), qPrintable(got));
    else
        QCOMPARE(got, message);
}

// The refusals of a filter are the program's texts: after the English
// switch they read in English, with the filter's own names in their places.
void TestImporterFilter::refusalsInEnglish_data()
{
    // Four refusals stand for the rest: two without any name in them, one with two names and one
    // with a single name.
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("english");
    const QString f = QStringLiteral("<f>"), e = QStringLiteral("</f>");
    QTest::newRow("file type") << f + "<filter type=\"TXT\"/>" + e << "Unknown file type: txt";
    QTest::newRow("no file type") << f + "<filter delim=\";\"/>" + e << "File type not defined: <filter type=\"???\">";
    // The zone name contains "%1" so as to look like a placeholder. If the name were put in first
    // and the level in a second pass, "Z%1" would turn into "ZDroits"; the expected text shows
    // that both are inserted together.
    QTest::newRow("zone level") << zoneFilter("name=\"Z%1\" level=\"Droits\"", {})
                                << "Wrong level for zone Z%1: Droits";
    QTest::newRow("field name") << fieldFilter("col=\"1\"") << "Field without a name in zone Z";
}

void TestImporterFilter::refusalsInEnglish()
{
    QFETCH(QString, xml);
    QFETCH(QString, english);
    i18n::Translations& t = i18n::Translations::instance();
    // A count above zero shows that texts were loaded. Without it, a wrong path would surface only
    // later, as French messages.
    QVERIFY(t.loadFile(QStringLiteral("en"), QStringLiteral(VESK_ENGLISH_TEXTS)) > 0);
    t.setLanguage(QStringLiteral("en"));
    Layout l;
    const QString got = l.load(xml);
    // The translations are a shared instance and the other tests expect French texts. The language
    // is set back before the comparison, because a failing QCOMPARE returns at once and would
    // leave English on for the methods that follow.
    t.setLanguage(QStringLiteral("fr"));
    QCOMPARE(got, english);
}

void TestImporterFilter::header_data()
{
    // Enumerators and characters travel as int, with 0 for a character that is not set. The
    // columns engine and xlsEngine are separate settings: the first comes from the engine
    // attribute or the file type's default, the second from xlsengine.
    QTest::addColumn<QString>("attrs");
    QTest::addColumn<int>("fileType");
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<int>("delim");
    QTest::addColumn<QString>("possible");
    QTest::addColumn<int>("strsep");
    QTest::addColumn<int>("xlsEngine");

    QTest::newRow("xls default") << "type=\"xls\"" << int(ftExcel) << int(eeCx) << "UTF8" << 0 << "" << 0 << int(eeCx);
    // Type and engine words are read without regard to case. Naming an engine for an Excel file
    // changes Engine but leaves xlsEngine at its default.
    QTest::newRow("xls xlsrw") << "type=\"XLS\" engine=\"XlsRW\"" << int(ftExcel) << int(eeXlsRW) << "UTF8" << 0 << ""
                               << 0 << int(eeCx);
    QTest::newRow("xls auto") << "type=\"xls\" engine=\"auto\"" << int(ftExcel) << int(eeAuto) << "UTF8" << 0 << "" << 0
                              << int(eeCx);
    QTest::newRow("csv default") << "type=\"CSV\" delim=\";\"" << int(ftCSV) << int(eeFileRead) << "UTF8" << int(';')
                                 << "" << int('"') << int(eeCx);
    // The part after the dot names the encoding, which is kept in capitals.
    QTest::newRow("csv cp1252") << "type=\"csv\" delim=\";\" engine=\"fileread.cp1252\"" << int(ftCSV)
                                << int(eeFileRead) << "CP1252" << int(';') << "" << int('"') << int(eeCx);
    // An unknown encoding is not refused: "latin" leaves the default UTF8 in place while the
    // engine before the dot still counts.
    QTest::newRow("csv latin") << "type=\"csv\" delim=\";\" engine=\"fileread.latin\"" << int(ftCSV) << int(eeFileRead)
                               << "UTF8" << int(';') << "" << int('"') << int(eeCx);
    QTest::newRow("csv stream unicode") << "type=\"csv\" delim=\";\" engine=\"Stream.Unicode\"" << int(ftCSV)
                                        << int(eeStreamReader) << "UNICODE" << int(';') << "" << int('"') << int(eeCx);
    QTest::newRow("csv memorymap") << "type=\"csv\" delim=\";\" engine=\"MemoryMap\"" << int(ftCSV) << int(eeMemoryMap)
                                   << "UTF8" << int(';') << "" << int('"') << int(eeCx);
    // The memory map engine takes no suffix. With ".x" the word is not recognised, and the csv
    // default, fileread, stays.
    QTest::newRow("csv memorymap.x") << "type=\"csv\" delim=\";\" engine=\"MemoryMap.x\"" << int(ftCSV)
                                     << int(eeFileRead) << "UTF8" << int(';') << "" << int('"') << int(eeCx);
    QTest::newRow("csv xlsengine") << "type=\"csv\" delim=\";\" xlsengine=\"XLSRW\"" << int(ftCSV) << int(eeFileRead)
                                   << "UTF8" << int(';') << "" << int('"') << int(eeXlsRW);
    QTest::newRow("csv xlsengine auto") << "type=\"csv\" delim=\";\" xlsengine=\"auto\"" << int(ftCSV)
                                        << int(eeFileRead) << "UTF8" << int(';') << "" << int('"') << int(eeAuto);
    QTest::newRow("delim $09") << "type=\"csv\" delim=\"$09\"" << int(ftCSV) << int(eeFileRead) << "UTF8" << int('\t')
                               << "" << int('"') << int(eeCx);
    // The digits after the dollar sign are decimal: 59 is the code of the semicolon, whereas
    // hexadecimal 59 would be the letter Y.
    QTest::newRow("delim $59") << "type=\"csv\" delim=\"$59\"" << int(ftCSV) << int(eeFileRead) << "UTF8" << int(';')
                               << "" << int('"') << int(eeCx);
    // "2C" is not a decimal number, so the text is treated as plain characters and its first one,
    // the dollar sign, becomes the delimiter.
    QTest::newRow("delim $2C") << "type=\"csv\" delim=\"$2C\"" << int(ftCSV) << int(eeFileRead) << "UTF8" << int('$')
                               << "" << int('"') << int(eeCx);
    QTest::newRow("delim tab") << "type=\"csv\" delim=\"tab\"" << int(ftCSV) << int(eeFileRead) << "UTF8" << int('\t')
                               << "" << int('"') << int(eeCx);
    // After C++ escaping, the attribute holds two characters, a backslash and a t, and they are
    // read as a tab.
    QTest::newRow("delim backslash t") << "type=\"csv\" delim=\"\\t\"" << int(ftCSV) << int(eeFileRead) << "UTF8"
                                       << int('\t') << "" << int('"') << int(eeCx);
    // The word for a tab is matched in lower case only. "TAB" falls back to its first character,
    // T.
    QTest::newRow("delim TAB") << "type=\"csv\" delim=\"TAB\"" << int(ftCSV) << int(eeFileRead) << "UTF8" << int('T')
                               << "" << int('"') << int(eeCx);
    QTest::newRow("delim auto") << "type=\"csv\" delim=\"auto\"" << int(ftCSV) << int(eeFileRead) << "UTF8" << 0 << ""
                                << int('"') << int(eeCx);
    // With auto, the delimiter stays 0 at load time. The characters after the colon are kept as
    // the candidates; without a list, as in the row above, the candidates are empty.
    QTest::newRow("delim auto list") << "type=\"csv\" delim=\"auto:;|\"" << int(ftCSV) << int(eeFileRead) << "UTF8" << 0
                                     << ";|" << int('"') << int(eeCx);
    // A delimiter that is present but empty loads with the value 0, while a missing one is refused
    // for a csv file.
    QTest::newRow("delim empty") << "type=\"csv\" delim=\"\"" << int(ftCSV) << int(eeFileRead) << "UTF8" << 0 << ""
                                 << int('"') << int(eeCx);
    // An empty string separator is stored as character 255 and not as 0, which is the value the
    // Excel and fixed-width rows have. A longer text, as in the next row, counts by its first
    // character.
    QTest::newRow("strsep empty") << "type=\"csv\" delim=\",\" strsep=\"\"" << int(ftCSV) << int(eeFileRead) << "UTF8"
                                  << int(',') << "" << 255 << int(eeCx);
    QTest::newRow("strsep quote") << "type=\"csv\" delim=\",\" strsep=\"'x\"" << int(ftCSV) << int(eeFileRead) << "UTF8"
                                  << int(',') << "" << int('\'') << int(eeCx);
    QTest::newRow("fix default") << "type=\"fix\"" << int(ftFix) << int(eeMemoryMap) << "UTF8" << 0 << "" << 0
                                 << int(eeCx);
    QTest::newRow("fix fileread ansi") << "type=\"fix\" engine=\"fileread.ansi\"" << int(ftFix) << int(eeFileRead)
                                       << "ANSI" << 0 << "" << 0 << int(eeCx);
}

void TestImporterFilter::header()
{
    QFETCH(QString, attrs);
    QFETCH(int, fileType);
    QFETCH(int, engine);
    QFETCH(QString, encoding);
    QFETCH(int, delim);
    QFETCH(QString, possible);
    QFETCH(int, strsep);
    QFETCH(int, xlsEngine);
    Layout l;
    // Each row also gets maxheader and unquote, so those two are checked with every file type.
    // FirstMatchingZoneOnly is not set by any row and must stay off.
    QCOMPARE(l.load(QStringLiteral("<f><filter ") + attrs + QStringLiteral(" maxheader=\"7\" unquote=\"1\"/></f>")),
             QString());
    QCOMPARE(int(l.imp.FileType), fileType);
    QCOMPARE(int(l.imp.Engine), engine);
    QCOMPARE(l.imp.Encoding, encoding);
    QCOMPARE(int(l.imp.csvDelim.unicode()), delim);
    QCOMPARE(l.imp.PossibleDelim, possible);
    QCOMPARE(int(l.imp.strsep.unicode()), strsep);
    QCOMPARE(int(l.imp.xlsEngine), xlsEngine);
    QCOMPARE(l.imp.MaxHeader, 7);
    QVERIFY(l.imp.Unquote);
    QVERIFY(!l.imp.FirstMatchingZoneOnly);
}

// Loads one filter holding several kinds of declaration outside the zones, then checks each
// collection in turn. It mixes the case of names and words so as to show which lookups ignore case
// and which do not.
void TestImporterFilter::optionsLookupsTransformersSubzones()
{
    Layout l;
    const QString xml = QStringLiteral(
        "<f><filter type=\"csv\" delim=\";\" reconcile=\"1\" removenulls=\"0\"/>"
        "<option name=\"MyOption\" type=\"Float\" required=\"1\" checkregex=\"^\\d\" defaultvalue=\"2,5\""
        " description=\"Taux\" description_en=\"Rate\" hint=\"h\" hint_en=\"h-en\"/>"
        "<option name=\"Jour\" type=\"date\" defaultvalue=\"2024-01-01\"/>"
        "<lookups><lookup name=\"Pays\" valuetype=\"integer\"><entry key=\"FR\" value=\"250\"/><entry key=\"de\" "
        "value=\"276\"/>"
        "<entry key=\"fr\" value=\"251\"/></lookup>"
        "<lookup name=\"Quand\" valuetype=\"date\"><entry key=\"a\" value=\"20240229\"/><entry key=\"b\" "
        "value=\"hier\"/></lookup></lookups>"
        "<transformer section=\"h+b\" find=\"\\s+\" replace=\"a\\tb\\r\\n\"/>"
        "<transformer section=\"Body\" find=\"x\" replaceall=\"y\"/>"
        "<transformer section=\"B\" find=\"^TOTAL\" action=\"SkipLine\" replace=\"ignored\"/>"
        "<subzones><subzone name=\"Sous\" col=\"2\" regex=\"^S\" skipline=\"1\"/></subzones>"
        "<filter type=\"xls\"/>"
        "</f>");
    QCOMPARE(l.load(xml), QString());
    QVERIFY(l.imp.ReconcileLines);
    QVERIFY(!l.imp.RemoveNulls);
    // The filter ends with a second header of type xls.
    QCOMPARE(l.imp.FileType, ftCSV); // the first filter element counts
    QCOMPARE(l.imp.Options.Count(), 2);
    TImpOption* o = l.imp.Options.findByName(QStringLiteral("MYOPTION"));
    QVERIFY(o);
    QCOMPARE(o->ftype, iftFloat);
    QVERIFY(o->required);
    // The comma in "2,5" is read as the decimal sign. The default is converted when the filter
    // loads, while value stays unset.
    QCOMPARE(o->defaultvalue.toDouble(), 2.5);
    QVERIFY(!o->value.isValid());
    QCOMPARE(o->desc_en, QStringLiteral("Rate"));
    QCOMPARE(o->hint_en, QStringLiteral("h-en"));
    QVERIFY(!l.imp.Options[1]->defaultvalue.isValid()); // a date option's default reads as Null

    TImpLookupTable* pays = l.imp.LookupTables.FindByName(QStringLiteral("Pays"));
    QVERIFY(pays);
    // Tables are found by exact name, whereas options and sub-zones in this test are found in
    // capitals too.
    QVERIFY(!l.imp.LookupTables.FindByName(QStringLiteral("pays")));
    // Three entries leave two keys, because keys ignore case: "fr" replaces "FR", and its value
    // 251 takes the place of 250.
    QCOMPARE(pays->GetCount(), 2);
    QCOMPARE(pays->GetValue(QStringLiteral("FR")), QVariant(251));
    TImpLookupTable* quand = l.imp.LookupTables.FindByName(QStringLiteral("Quand"));
    // Date entries are read as eight digits, year then month then day, so 20240229 is the 29th of
    // February 2024.
    QCOMPARE(quand->GetValue(QStringLiteral("a")).toDateTime().date(), QDate(2024, 2, 29));
    // A date that cannot be read leaves a null value and does not stop the load, unlike a bad
    // integer entry.
    QVERIFY(!quand->GetValue(QStringLiteral("b")).isValid());

    QCOMPARE(l.imp.Transformers.Count(), 3);
    QCOMPARE(l.imp.Transformers[0]->ASection, istHeadersOrBody);
    // The attribute holds backslash sequences as text, and loading turns them into a tab, a
    // carriage return and a line feed.
    QCOMPARE(l.imp.Transformers[0]->AReplace, QStringLiteral("a\tb\r\n"));
    QCOMPARE(l.imp.Transformers[1]->ASection, istBody);
    QCOMPARE(l.imp.Transformers[1]->AReplaceAll, QStringLiteral("y"));
    QCOMPARE(l.imp.Transformers[2]->Action, itaSkipLine);
    // Once an action is given, the replace text is dropped, so the "ignored" in the filter does
    // not reach the transformer.
    QVERIFY(l.imp.Transformers[2]->AReplace.isEmpty());
    QCOMPARE(l.imp.Transformers[0]->Action, itaNone);

    TImpSubZone* s = l.imp.SubZones.FindsubZoneByName(QStringLiteral("SOUS"));
    QVERIFY(s);
    QCOMPARE(s->fCol, 2);
    QVERIFY(s->fSkipLine);
}

void TestImporterFilter::rootNameIsFree()
{
    Layout a, b;
    // Only children of the root element are read as options. The one named "deep" sits inside the
    // header, so the count below stays at 1.
    QCOMPARE(a.load(QStringLiteral("<anything><option name=\"o\" type=\"string\"/><filter type=\"fix\"><option "
                                   "name=\"deep\" type=\"string\"/></filter></anything>")),
             QString());
    QCOMPARE(b.load(QStringLiteral("<x><option name=\"o\" type=\"string\"/></x>")), QString());
    QCOMPARE(a.imp.Options.Count(), 1);
    QCOMPARE(b.imp.Options.Count(), 1);
    QCOMPARE(a.imp.FileType, ftFix);
    QCOMPARE(b.imp.FileType, ftExcel); // no header: the defaults stay
}

void TestImporterFilter::zoneColumns_data()
{
    // The expected start is the column number counted from 1, with 0 when there is none and -1 for
    // auto. For the active column, a length of 0 means that no end was given.
    QTest::addColumn<QString>("attrs");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("activeStart");
    QTest::addColumn<int>("activeLength");
    QTest::newRow("number") << "col=\"4\"" << 4 << 0 << 0;
    QTest::newRow("letter") << "col=\"c\"" << 3 << 0 << 0;
    // Letters count in base 26 with A as 1: AB is 1 * 26 + 2 = 28, and ZZ below is 26 * 26 + 26 =
    // 702.
    QTest::newRow("two letters") << "col=\"AB\"" << 28 << 0 << 0;
    QTest::newRow("ZZ") << "col=\"zz\"" << 702 << 0 << 0;
    // Two letters are the limit. Three are not refused but leave the start at 0.
    QTest::newRow("three letters") << "col=\"ABC\"" << 0 << 0 << 0;
    QTest::newRow("dash") << "col=\"5-9\"" << 5 << 0 << 0;
    QTest::newRow("auto") << "col=\"auto\" ghregex=\"^Titre\"" << -1 << 0 << 0;
    QTest::newRow("absent") << "" << 0 << 0 << 0;
    // A dash gives the last column, inclusive, so the length is 15 - 10 + 1 = 6.
    QTest::newRow("active range") << "col=\"1\" isactivecol=\"10-15\" isactiveregex=\"x\"" << 1 << 10 << 6;
    QTest::newRow("active open range") << "col=\"1\" isactivecol=\"10-\" isactiveregex=\"x\"" << 1 << 10 << 0;
    // A comma gives the length itself: start 3, length 2.
    QTest::newRow("active comma") << "col=\"1\" isactivecol=\"3,2\" isactiveregex=\"x\"" << 1 << 3 << 2;
    QTest::newRow("active letter") << "col=\"1\" isactivecol=\"B\" isactiveregex=\"x\" isactiverowdelta=\"-1\"" << 1
                                   << 2 << 0;
}

void TestImporterFilter::zoneColumns()
{
    QFETCH(QString, attrs);
    QFETCH(int, start);
    QFETCH(int, activeStart);
    QFETCH(int, activeLength);
    Layout l;
    QCOMPARE(l.load(zoneFilter(QStringLiteral("name=\"Z\" level=\"droits\" ") + attrs,
                               QStringLiteral("<field name=\"titre\" col=\"1\"/>"))),
             QString());
    TImpZone* z = l.imp.Zones[0];
    QCOMPARE(z->fStart, start);
    QCOMPARE(z->fIsActiveStart, activeStart);
    QCOMPARE(z->fIsActiveLength, activeLength);
    QCOMPARE(z->fZoneType, ztData);
    QCOMPARE(z->fImporter, &l.imp);
    // Loading a zone marks its level as used, and droits is the same level object that the Layout
    // received from AddLevel.
    QVERIFY(l.droits->AtLeastOneZoneForThisLevel);
    // One row alone sets the row offset, so it is recognised by its attribute text and needs no
    // column of its own.
    if (attrs.contains(QStringLiteral("rowdelta")))
        QCOMPARE(z->fIsActiveRowDelta, -1);
}

void TestImporterFilter::fieldColumns_data()
{
    // Positive starts are column numbers. Negative ones are markers: -1 for auto, -2 for a
    // relative cell and -3 for combined columns. With these and with 0, the length is 0.
    QTest::addColumn<QString>("attrs");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("activeStart");
    QTest::addColumn<int>("activeLength");
    // The dash form names the last column: 8 - 5 + 1 = 4. With the comma two rows below, the same
    // digits mean a length of 8.
    QTest::newRow("range") << "col=\"5-8\"" << 5 << 4 << 0 << 0;
    QTest::newRow("open range") << "col=\"5-\"" << 5 << 0 << 0 << 0;
    QTest::newRow("start and length") << "col=\"5,8\"" << 5 << 8 << 0 << 0;
    QTest::newRow("start only") << "col=\"5\"" << 5 << 0 << 0 << 0;
    QTest::newRow("letters") << "col=\"AA\"" << 27 << 0 << 0 << 0;
    QTest::newRow("relative cell") << "col=\"B+2\"" << -2 << 0 << 0 << 0;
    // A signed number gives no fixed start and leaves 0. The sign must be followed by a number, as
    // the lone plus and lone dash rows in refusals_data show.
    QTest::newRow("plus") << "col=\"+2\"" << 0 << 0 << 0 << 0;
    QTest::newRow("minus") << "col=\"-1\"" << 0 << 0 << 0 << 0;
    QTest::newRow("combined bar") << "col=\"3|5\"" << -3 << 0 << 0 << 0;
    QTest::newRow("combined tilde") << "col=\"3~7\"" << -3 << 0 << 0 << 0;
    QTest::newRow("auto") << "col=\"auto\" ghregex=\"^T\"" << -1 << 0 << 0 << 0;
    // A text that fits no known form still loads, with a start of 0.
    QTest::newRow("other") << "col=\"?\"" << 0 << 0 << 0 << 0;
    QTest::newRow("active auto") << "col=\"1\" ghregex=\"x\" isactivecol=\"auto\" isactiveregex=\"y\"" << 1 << 0 << -1
                                 << 0;
    QTest::newRow("active range") << "col=\"1\" isactivecol=\"2-4\" isactiveregex=\"y\"" << 1 << 0 << 2 << 3;
    // For the active column, a relative cell is not visible right after loading: the start is
    // still 0 and becomes the marker only when the run-time data is reset.
    QTest::newRow("active relative cell") << "col=\"1\" isactivecol=\"C+1\" isactiveregex=\"y\"" << 1 << 0 << 0 << 0;
}

void TestImporterFilter::fieldColumns()
{
    QFETCH(QString, attrs);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, activeStart);
    QFETCH(int, activeLength);
    Layout l;
    QCOMPARE(l.load(fieldFilter(QStringLiteral("name=\"Titre\" ") + attrs)), QString());
    TImpZoneField* f = l.imp.Zones[0]->fFields[0];
    // The filter says "Titre" and the Layout "titre"; both lead to the same definition, so field
    // names ignore case.
    QCOMPARE(f->fFieldDef, l.imp.FieldDefs.findByName(QStringLiteral("titre")));
    QCOMPARE(f->fOriginalStart, start);
    QCOMPARE(f->fLength, length);
    QCOMPARE(f->fIsActiveStart, activeStart);
    QCOMPARE(f->fIsActiveLength, activeLength);
    if (attrs.contains(QStringLiteral("C+1"))) {
        // Resetting for a new tab sets the active start from the settings read at load time, which
        // is where the relative cell marker appears.
        f->ResetRunTimeData(ireNewTab);
        QCOMPARE(f->fIsActiveStart, posRelCell);
    }
}

void TestImporterFilter::checks_data()
{
    // The attributes acceptif, ignoreif, fatalif and fatalifnot are short forms. Each ends up as a
    // regex check with its own action on failure, so the importer has a single kind of check to
    // run.
    QTest::addColumn<QString>("attrs");
    QTest::addColumn<int>("checkType");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("onFail");
    QTest::addColumn<QString>("message");
    QTest::newRow("regex") << "checktype=\"regex\" checkregex=\"^\\d+$\" onfail=\"ignorezone\" onfailmessage=\"m\""
                           << int(ctRegex) << "^\\d+$" << int(faIgnoreZone) << "m";
    QTest::newRow("change") << "checktype=\"change\" onfail=\"abortfile\"" << int(ctChange) << "" << int(faAbortFile)
                            << "";
    // An unknown check type is not refused. It means no check, though the onfail action is still
    // stored.
    QTest::newRow("other word") << "checktype=\"never\" onfail=\"empty\"" << int(ctNone) << "" << int(faEmpty) << "";
    QTest::newRow("acceptif") << "acceptif=\"^A\"" << int(ctRegex) << "^A" << int(faIgnoreRec) << "";
    // A leading exclamation mark negates a pattern. To ignore records that match "^X" is to
    // require that they do not match it, hence "!^X".
    QTest::newRow("ignoreif") << "ignoreif=\"^X\"" << int(ctRegex) << "!^X" << int(faIgnoreRec) << "";
    // Negating a pattern that is already negated removes the mark, so "!^X" becomes "^X".
    QTest::newRow("ignoreif negated") << "ignoreif=\"!^X\"" << int(ctRegex) << "^X" << int(faIgnoreRec) << "";
    QTest::newRow("fatalifnot") << "fatalifnot=\"^\\d\" onfailmessage=\"Mauvais %s\"" << int(ctRegex) << "^\\d"
                                << int(faFatalError) << "Mauvais %s";
    // Without a message of its own, a fatal check uses a bare "%s".
    QTest::newRow("fatalif default message") << "fatalif=\"^$\"" << int(ctRegex) << "!^$" << int(faFatalError) << "%s";
    // A field holds a single check. Here ignoreif replaces both the checktype with its onfail and
    // the acceptif.
    QTest::newRow("last one wins") << "checktype=\"change\" onfail=\"null\" acceptif=\"a\" ignoreif=\"b\""
                                   << int(ctRegex) << "!b" << int(faIgnoreRec) << "";
}

void TestImporterFilter::checks()
{
    QFETCH(QString, attrs);
    QFETCH(int, checkType);
    QFETCH(QString, pattern);
    QFETCH(int, onFail);
    QFETCH(QString, message);
    Layout l;
    // The saveif pattern is added to each row to show that it is kept apart from the check and
    // survives whichever form is used.
    QCOMPARE(l.load(fieldFilter(QStringLiteral("name=\"titre\" col=\"1\" saveif=\"^S\" ") + attrs)), QString());
    TImpZoneField* f = l.imp.Zones[0]->fFields[0];
    QCOMPARE(int(f->fCheckType), checkType);
    QCOMPARE(f->fCheckRegex, pattern);
    QCOMPARE(int(f->fOnFail), onFail);
    QCOMPARE(f->fOnFailMessage, message);
    QCOMPARE(f->fSaveRegex, QStringLiteral("^S"));
}

// Checks how forced and default values are converted. They take the field's type, unless the field
// is read as a string, and the word null in any case mix gives an unset value.
void TestImporterFilter::forcedAndDefaultValues()
{
    Layout l;
    const QString xml = zoneFilter(
        QStringLiteral("name=\"Z\" level=\"droits\" col=\"1\""),
        QStringLiteral(
            "<field name=\"qte\" col=\"1\" forcedvalue=\"12\" defaultvalue=\"NULL\"><helper type=\"trim\" "
            "when=\"afterread\"/></field>"
            "<field name=\"montant\" col=\"2\" readasstring=\"1\" defaultvalue=\"1,5\" sticky=\"1\" optional=\"1\"/>"
            "<field name=\"titre\" col=\"3\" forcedvalue=\"Null\" keytype=\"primary\" codetype=\"ISRC\" "
            "allowemptypkey=\"1\" excludezone=\"1\" fillbeforeheadersfound=\"1\"/>"
            "<field name=\"jour\" col=\"4\" defaultvalue=\"2024-01-05\"/>"));
    QCOMPARE(l.load(xml), QString());
    TImpZone* z = l.imp.Zones[0];
    TImpZoneField* qte = z->fFields[0];
    // The text "12" has become an integer, because qte is an integer field and the forced value is
    // converted while loading.
    QCOMPARE(qte->forcedvalue, QVariant(12));
    QVERIFY(!qte->defaultvalue.isValid());
    // The trim helper works on text, so its presence makes the field read as a string even without
    // the readasstring attribute.
    QVERIFY(qte->ReadAsString);
    TImpZoneField* montant = z->fFields[1];
    // With readasstring set, the default stays the text "1,5" and is not turned into the number
    // 1.5.
    QCOMPARE(montant->defaultvalue, QVariant(QStringLiteral("1,5")));
    QVERIFY(montant->fIsSticky);
    QVERIFY(montant->Optional);
    TImpZoneField* titre = z->fFields[2];
    QVERIFY(!titre->forcedvalue.isValid());
    QCOMPARE(titre->KeyType, ktPrimary);
    QCOMPARE(titre->fCodeType, QStringLiteral("ISRC"));
    QVERIFY(titre->AllowEmptyPKey);
    QVERIFY(titre->fExcludeZone);
    QVERIFY(titre->FillBeforeHeadersFound);
    // A default on a date field reads as null, as it does for a date option.
    QVERIFY(!z->fFields[3]->defaultvalue.isValid());
}

// Puts nine helpers on one field and checks that each keeps its own settings, in the order of the
// filter. The field scratch comes first because both the concat helper and the script refer to it.
void TestImporterFilter::helpersSetTheirSettings()
{
    Layout l;
    const QString xml =
        QStringLiteral("<f>") + Head
        + QStringLiteral(
            "<lookups><lookup name=\"L\" valuetype=\"string\"><entry key=\"a\" value=\"b\"/></lookup></lookups>"
            "<zones><zone name=\"Z\" level=\"droits\" col=\"1\">"
            "<field name=\"scratch\" col=\"2\"/>"
            "<field name=\"titre\" col=\"1\">"
            "<helper type=\"regexelse\" find=\"^(\\d+)\" replace=\"$1\" else=\"0\" when=\"afterread\"/>"
            "<helper type=\"lookup\" lookup=\"L\" keep=\"1\" when=\"beforepost\"/>"
            "<helper type=\"split\" splitchars=\"/\" count=\"2\" defaultto1=\"1\" when=\"afterread\"/>"
            "<helper type=\"lpad\" fill=\"0x\" length=\"6\" when=\"afterread\"/>"
            "<helper type=\"concat\" addfield=\"SCRATCH\" when=\"beforepost\"/>"
            "<helper type=\"log\" logprefix=\"T:\" when=\"userdefined\"/>"
            "<helper type=\"tablelookup\" table=\"T\" key=\"k\" value=\"v\" when=\"beforecheckactive\"/>"
            "<helper type=\"code\" when=\"afterread\">begin value := titre + scratch; end.</helper>"
            "<helper type=\"userdefined\" udname=\"quarter\" when=\"afterheaderread\"/>"
            "<other type=\"nothing\"/>"
            "</field>"
            "<field name=\"montant\" col=\"3\"><helper type=\"round2\" when=\"afterread\"/></field>"
            "<newrec><condition type=\"always\"/></newrec></zone></zones></f>");
    QCOMPARE(l.load(xml), QString());
    TImpZone* z = l.imp.Zones[0];
    TImpZoneField* t = z->fFields[1];
    // The element named "other" is skipped without a refusal and is not counted.
    QCOMPARE(t->fHelpers.Count(), 9);
    QCOMPARE(t->fHelpers[0]->fType, htRegexElse);
    QCOMPARE(t->fHelpers[0]->fReplaceElse, QStringLiteral("0"));
    QCOMPARE(t->fHelpers[0]->fWhen, hwAfterRead);
    QCOMPARE(t->fHelpers[1]->fLookup, l.imp.LookupTables[0]);
    QVERIFY(t->fHelpers[1]->fKeepIfLookupFail);
    // The count stays text here, unlike the pad length below, which is a number.
    QCOMPARE(t->fHelpers[2]->fSplitCount, QStringLiteral("2"));
    QVERIFY(t->fHelpers[2]->fSplitDefaultTo1);
    // Only the first character of the fill is used, so "0x" pads with zeros.
    QCOMPARE(t->fHelpers[3]->fPadChar, QChar(u'0'));
    QCOMPARE(t->fHelpers[3]->fPadLength, 6);
    // The added field is found without regard to case and points at this zone's own scratch field.
    QCOMPARE(t->fHelpers[4]->fSecondZoneField, z->fFields[0]);
    QVERIFY(t->fHelpers[4]->fReplace.isEmpty());
    QCOMPARE(t->fHelpers[5]->fLogPrefix, QStringLiteral("T:"));
    QCOMPARE(t->fHelpers[5]->fWhen, hwUserDefined);
    QCOMPARE(t->fHelpers[6]->fValueField, QStringLiteral("v"));
    QCOMPARE(t->fHelpers[6]->fWhen, hwBeforeCheckActive);
    QVERIFY(t->fHelpers[7]->OnHlpProg);
    // The description is the phrase that follows "Erreur de compilation pour" when a script is
    // refused, so changing it changes that message too.
    QCOMPARE(t->fHelpers[7]->OnHlpProg->description, QStringLiteral("le helper \"code\" de Z.titre"));
    QCOMPARE(t->fHelpers[8]->fUDName, QStringLiteral("quarter"));
    QCOMPARE(t->fHelpers[0]->fParentZoneField, t);
    QVERIFY(t->ReadAsString);
    QVERIFY(!z->fFields[0]->ReadAsString);
    QVERIFY(!z->fFields[2]->ReadAsString); // round2 keeps the number
}

// A clone starts with the fields, helpers, conditions and settings of its model, and its own
// elements then change or extend them. The test checks both sides: what the copy gained and that
// Base was left as it was.
void TestImporterFilter::clonesInheritAndAdd()
{
    Layout l;
    const QString xml =
        QStringLiteral("<f>") + Head
        + QStringLiteral(
            "<zones>"
            "<zone name=\"Base\" level=\"droits\" col=\"2\" ghregex=\"^T\" zonegroup=\"g\">"
            "<field name=\"titre\" col=\"1\"><helper type=\"trim\" when=\"afterread\"/></field>"
            "<field name=\"qte\" col=\"3\"><helper type=\"uppercase\" when=\"afterread\"/></field>"
            "<newrec><condition type=\"change\" field=\"titre\"/></newrec>"
            "<onpost>begin end.</onpost></zone>"
            "<zone name=\"Copy\" clone=\"Base\" parent=\"Copy\">"
            "<field name=\"TITRE\" clearhelpers=\"1\"><helper type=\"lowercase\" when=\"afterread\"/></field>"
            "<field name=\"qte\" col=\"4-6\"><helper type=\"trim\" when=\"afterread\"/></field>"
            "<field name=\"montant\"/>"
            "<newrec operator=\"or\"><condition type=\"notempty\" field=\"qte\"/></newrec></zone>"
            "<zone name=\"Bare\" clonenohelper=\"Base\" level=\"none\" type=\"sheetswitch\"/>"
            "<zone clone=\"Base\"/>"
            "</zones></f>");
    QCOMPARE(l.load(xml), QString());
    QCOMPARE(l.imp.Zones.Count(), 4);
    TImpZone* base = l.imp.Zones[0];
    TImpZone* copy = l.imp.Zones[1];
    QCOMPARE(copy->fname, QStringLiteral("Copy"));
    QVERIFY(copy->fIsClone);
    // The zone names itself as its parent and is found, so a zone is already known by name when
    // its parent is looked up.
    QCOMPARE(copy->fParent, copy);
    QCOMPARE(copy->fStart, 2);
    QCOMPARE(copy->fZoneGroupIdentifier, QStringLiteral("g"));
    QCOMPARE(copy->OnPostProg, base->OnPostProg);
    // TITRE and qte match inherited fields and change them; montant is new and is added as the
    // third.
    QCOMPARE(copy->fFields.Count(), 3);
    // With clearhelpers the inherited trim is gone and only lowercase remains. Without it, as for
    // qte below, the new helper goes after the inherited one, so the text is put in capitals
    // before it is trimmed.
    QCOMPARE(copy->fFields[0]->fHelpers.Count(), 1);
    QCOMPARE(copy->fFields[0]->fHelpers[0]->fType, htLower);
    QCOMPARE(copy->fFields[1]->fHelpers.Count(), 2);
    QCOMPARE(copy->fFields[1]->fHelpers[0]->fType, htUpper);
    QCOMPARE(copy->fFields[1]->fHelpers[1]->fType, htTrim);
    QCOMPARE(copy->fFields[1]->fOriginalStart, 4);
    QCOMPARE(copy->fFields[1]->fLength, 3);
    QCOMPARE(copy->fFields[2]->fOriginalStart, 0); // a copy needs no col
    QCOMPARE(copy->fNewrecOperator, nroOr);
    // The inherited condition stays and the new one is appended, while the operator is taken from
    // the copy's newrec.
    QCOMPARE(copy->fNewrecConditions.size(), std::size_t(2));
    // The inherited condition must point at the copy's own field. Had it kept pointing at the
    // field of Base, it would follow values read for another zone.
    QCOMPARE(copy->fNewrecConditions[0]->fField, copy->fFields[0]);
    QCOMPARE(copy->fNewrecConditions[1]->fType, nrctNotEmpty);
    // The changes to the copy do not reach Base, so helper lists are not shared between the two.
    QCOMPARE(base->fFields[0]->fHelpers.Count(), 1);
    QCOMPARE(base->fFields[0]->fHelpers[0]->fType, htTrim);

    TImpZone* bare = l.imp.Zones[2];
    QCOMPARE(bare->fZoneType, ztSheetSwitch);
    QCOMPARE(bare->fLevel, l.imp.Levels[0]);
    // clonenohelper copies the fields but leaves their helpers behind; the conditions are still
    // inherited.
    QCOMPARE(bare->fFields[0]->fHelpers.Count(), 0);
    QCOMPARE(bare->fNewrecConditions.size(), std::size_t(1));
    QCOMPARE(l.imp.Zones[3]->fname, QStringLiteral("*noname*"));
    QCOMPARE(l.imp.Zones[3]->fZoneType, ztData);
}

void TestImporterFilter::conditionsAndScripts()
{
    Layout l;
    const QString xml =
        QStringLiteral("<f>") + Head
        + QStringLiteral("<zones>"
                         "<on_eof>begin value := 1; end.</on_eof>"
                         "<zone name=\"Z\" level=\"droits\" col=\"1\"><field name=\"titre\" col=\"1\"/>"
                         "<newrec operator=\"or\"><condition type=\"regex\" field=\"Titre\" regex=\"^A\"/><condition "
                         "type=\"everynthline\" nthline=\"3\"/></newrec>"
                         "<newrec><condition type=\"never\"/><condition type=\"empty\" field=\"titre\"/></newrec>"
                         "<onopen>begin end.</onopen><onpost>begin value := titre; end.</onpost><onpost>this one is "
                         "not read</onpost></zone>"
                         "<on_bof>begin end.</on_bof>"
                         "<on_eof>begin value := 2; end.</on_eof>"
                         "</zones></f>");
    QCOMPARE(l.load(xml), QString());
    TImpZone* z = l.imp.Zones[0];
    QCOMPARE(z->fNewrecOperator, nroAnd); // the last newrec element sets it
    // Conditions from both newrec elements add up to four, although the operator is that of the
    // last one, which has no attribute and so means "and".
    QCOMPARE(z->fNewrecConditions.size(), std::size_t(4));
    QCOMPARE(z->fNewrecConditions[0]->fregex, QStringLiteral("^A"));
    QCOMPARE(z->fNewrecConditions[0]->fField, z->fFields[0]);
    QCOMPARE(z->fNewrecConditions[1]->NthLineModulo, 3);
    // A condition that counts lines needs no field, so the pointer stays null; code that uses it
    // has to check the type first.
    QVERIFY(!z->fNewrecConditions[1]->fField);
    QCOMPARE(z->fNewrecConditions[3]->fType, nrctEmpty);
    QVERIFY(z->OnOpenProg && z->OnPostProg);
    // The first onpost is the one kept. The second is not a valid script, so the successful load
    // above shows that it was not compiled.
    QCOMPARE(z->OnPostProg->description, QStringLiteral("la zone Z.OnPost"));
    QCOMPARE(z->OnOpenProg->description, QStringLiteral("la zone Z.OnOpen"));
    QVERIFY(l.imp.OnBOFProg);
    // For the end-of-file script the rule is the reverse: the later element, placed after the
    // zone, replaces the earlier one.
    QVERIFY(l.imp.OnEOFProg->program->source().contains(QStringLiteral("value := 2")));
}

// In a table zone the fields are created from the filter, under the zone's name, a dot and the
// field's name in lower case. The test loads the same text twice, with and without a script that
// uses such a name.
void TestImporterFilter::tableZones()
{
    Layout l;
    // Declared by the caller beforehand under the plain name "code", so that the table's field of
    // that name has a definition to meet.
    l.imp.AddFieldDef(l.imp.Levels[0], QStringLiteral("code"), iftString, nullptr, 0);
    const QString xml =
        QStringLiteral("<f>") + Head
        + QStringLiteral(
            "<zones><zone name=\"Rates\" level=\"none\" type=\"table\" col=\"1\">"
            "<field name=\"Libelle\" type=\"str\" col=\"1\"/><field name=\"n\" type=\"INT\" col=\"2\"/>"
            "<field name=\"d\" type=\"dat\" col=\"3\"/><field name=\"lng\" type=\"str\" length=\"12\" col=\"4\"/>"
            "<field name=\"code\" type=\"str\" col=\"5\"/>"
            "<newrec><condition type=\"always\"/></newrec>"
            "<onpost>begin value := rates.libelle; end.</onpost></zone>"
            "<zone name=\"Empty\" level=\"none\" type=\"table\"><newrec><condition type=\"always\"/></newrec></zone>"
            "</zones></f>");
    const QString got = l.load(xml);
    // A dotted name is no script variable: the post script is refused.
    QVERIFY2(got.startsWith(QStringLiteral("Erreur de compilation pour la zone Rates.OnPost")), qPrintable(got));
    Layout m;
    m.imp.AddFieldDef(m.imp.Levels[0], QStringLiteral("code"), iftString, nullptr, 0);
    // The replacement works on a copy, and the text to remove must match the filter above to the
    // letter; if it did not, the script would remain and the load would be refused.
    QCOMPARE(
        m.load(QString(xml).replace(QStringLiteral("<onpost>begin value := rates.libelle; end.</onpost>"), QString())),
        QString());
    TImpZone* z = m.imp.Zones[0];
    QCOMPARE(z->fFields[0]->fFieldDef->fname, QStringLiteral("rates.libelle"));
    // A string field without a length gets 200; the one with length 12 keeps 12.
    QCOMPARE(z->fFields[0]->fFieldDef->fMaxLength, 200);
    QVERIFY(!z->fFields[0]->fFieldDef->flevel);
    QCOMPARE(z->fFields[3]->fFieldDef->fMaxLength, 12);
    QCOMPARE(z->fFields[4]->fFieldDef, m.imp.FieldDefs.findByName(QStringLiteral("code"))); // the caller's wins
    // The zone named "Empty" has no fields and adds no table, so Rates is the only one.
    QCOMPARE(m.imp.Tables.Count(), 1);
    TImpTable* t = m.imp.Tables.FindTableByName(QStringLiteral("RATES"));
    QCOMPARE(z->fImpTable, t);
    // Columns follow the order of the zone's fields. A column whose definition came from the
    // caller keeps its plain name, without the zone's prefix.
    QCOMPARE(t->columns, (QStringList{"rates.libelle", "rates.n", "rates.d", "rates.lng", "code"}));
    QCOMPARE(t->types, (std::vector<impFieldType>{iftString, iftInteger, iftDate, iftString, iftString}));
}

// A zone counts as storable as soon as one of its fields is bound to a column. S has only scratch,
// which has none; T adds titre, which has one.
void TestImporterFilter::storableZones()
{
    Layout l;
    const QString xml = QStringLiteral("<f>") + Head
                        + QStringLiteral("<zones><zone name=\"S\" level=\"droits\" col=\"1\"><field name=\"scratch\" "
                                         "col=\"1\"/><newrec><condition type=\"always\"/></newrec></zone>"
                                         "<zone name=\"T\" level=\"droits\" col=\"1\"><field name=\"scratch\" "
                                         "col=\"1\"/><field name=\"titre\" col=\"2\"/>"
                                         "<newrec><condition type=\"always\"/></newrec></zone></zones></f>");
    QCOMPARE(l.load(xml), QString());
    QVERIFY(!l.imp.Zones[0]->fHasStorableFields);
    QVERIFY(l.imp.Zones[1]->fHasStorableFields);
}

void TestImporterFilter::unreadableFilters_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("missing");
    QTest::newRow("not xml") << QByteArray("type;delim\ncsv;;\n") << false;
    QTest::newRow("truncated") << QByteArray("<f><filter type=\"csv\" delim=\";\"/><zones><zone name=") << false;
    // The length is given because the data starts with a zero byte; without it, the text would be
    // taken to end there and the array would be empty.
    QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe<f/>", 7) << false;
    QTest::newRow("empty") << QByteArray() << false;
    // The content is empty as in the row above, but here the file is not created, which tests a
    // failed opening and not an empty document.
    QTest::newRow("missing file") << QByteArray() << true;
}

void TestImporterFilter::unreadableFilters()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, missing);
    // The prompter has to exist before LoadFilter runs, so that it records the message and the
    // test can read it afterwards.
    test::RecordingPrompter prompter;
    Layout l;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.veskrightsfilter"));
    // The file object lives in this block only. Leaving it closes the file and writes out what is
    // buffered, so LoadFilter finds the whole content.
    if (!missing) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QString got;
    try {
        l.imp.LoadFilter(path);
    } catch (const EImporterException& e) {
        got = e.message();
    }
    const QString prefix = QStringLiteral("Erreur à la lecture de ") + path + QStringLiteral(" : ");
    // The size check requires a reason after the path, whose wording comes from the reader and is
    // left open. If nothing was thrown, the text is empty and the check fails.
    QVERIFY2(got.startsWith(prefix) && got.size() > prefix.size(), qPrintable(got));
    // The same text is both thrown and shown to the user, and it is shown exactly once.
    QCOMPARE(prompter.messages, QStringList{got});
}

// The class is declared in a source file, so the moc output included below supplies the code that
// Q_OBJECT needs; without it the program does not link.
VESK_TEST_MAIN(TestImporterFilter)
#include "tst_importer_filter.moc"
