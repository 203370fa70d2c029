// Correspondences of types of rights, families, territories and songbooks
// learnt per payer, on a real database: applied to every line of the payer
// in every import and to no other payer's, stored once however often they
// are applied, the TIS-N pass, guessing and forcing territories, families
// through the background runner and its interruption, the counters.
#include "platform/i18n/Translations.h"
#include "royalty_import/MatchRightsRules.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

using namespace vesk;
using namespace vesk::royalty;

namespace {

// Every test builds its own Db, so the tests share no rows and can run in any order. The inherited
// connection c and scalar() do the database work; the constructor adds two payers, four
// territories, two families and one songbook under fixed keys, which the tests then quote as plain
// numbers.
struct Db : test::ConnectedDatabase {
    int a = 0, b = 0, c2 = 0; // imports of payer 1 (a, b) and payer 2 (c2)
    Db()
    {
        // The sequence is moved to 10 because rows 1 and 2 are inserted with explicit keys, which
        // do not advance it; a family created later then gets 11 or more instead of colliding.
        // Monde has no smallcode, so a short text can reach it through its longcode alone.
        c->exec(QStringLiteral(R"(
            INSERT INTO thirdparty (idthirdparty, nom) VALUES (1, 'SACEM'), (2, 'SUISA');
            INSERT INTO territoires (idterritoire, tisn, nom, nom_fr, nom_en, smallcode, longcode) VALUES
                (1, 250, 'France', 'France', 'France', 'FR', 'FRA'),
                (2, 56, 'Belgique', 'Belgique', 'Belgium', 'BE', 'BEL'),
                (3, 756, 'Suisse', 'Suisse', 'Switzerland', 'CH', 'CHE'),
                (4, 2136, 'Monde', 'Monde', 'World', NULL, '2WL');
            INSERT INTO familiesofrights (idfamilyofrights, name, name_en) VALUES (1, 'Radio', 'Radio'), (2, 'Télévision', 'Television');
            SELECT setval('familiesofrights_idfamilyofrights_seq', 10);
            INSERT INTO groupes (idgroupe, nom, idtypegroupe) VALUES (50, 'Recueil bleu', 15);
        )"));
        // The order matters: the keys are generated, and typesLearntPerPayer prints idimport minus
        // a, expecting 0, 1 and 2 for a, b and c2.
        a = import(1, QStringLiteral("a.csv"));
        b = import(1, QStringLiteral("b.csv"));
        c2 = import(2, QStringLiteral("c.csv"));
    }
    int import(int payer, const QString& file)
    {
        return scalar(QStringLiteral("INSERT INTO imports (itype, nomfic, idthirdparty) VALUES ('RIGHTS', '%1', %2) "
                                     "RETURNING idimport")
                          .arg(file)
                          .arg(payer))
            .toInt();
    }
    // Folds a one-column query into a single string so that a whole table state is compared at
    // once. The alias s (x) names the column whatever the query calls it, and the lines follow the
    // ORDER BY of the inner query. string_agg skips nulls, so callers turn them into '-' or 'null'
    // first, or a line would vanish from the result.
    QString rows(const QString& sql)
    {
        return scalar(QStringLiteral("SELECT string_agg(x::text, ' ') FROM (%1) s (x)").arg(sql));
    }
    QList<MatchRow> list(MatchTab tab, int idimport, int payer) { return LoadMatchList(*c, tab, idimport, payer); }
};

// The member pointer selects the field to read, saved or proposed. A null value comes back as a
// plain QVariant(), because a null that carries a type would not compare equal to it. A row that
// is not listed gives "absent", so a missing row cannot pass for one without a match; its toInt()
// is 0, which is no key used here.
QVariant find(const QList<MatchRow>& rows, const QString& displayed, QVariant MatchRow::*member)
{
    for (const MatchRow& r : rows)
        if (r.displayed == displayed)
            return (r.*member).isNull() ? QVariant() : r.*member;
    return QStringLiteral("absent");
}

// Changes the list in memory, as a choice in the grid would; the database sees it when the rows
// are applied. A text that is not in the list is passed over silently.
void propose(QList<MatchRow>& rows, const QString& displayed, int key)
{
    for (MatchRow& r : rows)
        if (r.displayed == displayed)
            r.proposed = key;
}

} // namespace

class TestMatchRights : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void importAndHeading();
    void typesLearntPerPayer();
    void territoriesAndTisn();
    void guessAndForce();
    void songbooks();
    void families();
    void familiesInterrupted();
    void failedApplyKeepsNothing();
    void counters();
};

void TestMatchRights::importAndHeading()
{
    Db d;
    const ImportOfMatch i = ReadImportOfMatch(*d.c, d.a);
    QVERIFY(i.found);
    QCOMPARE(MatchHeading(d.a, i), QStringLiteral("Import %1, a.csv [SACEM]").arg(d.a));
    const ImportOfMatch none = ReadImportOfMatch(*d.c, 9999);
    QVERIFY(!none.found);
    QCOMPARE(none.idThirdParty, -1);
    QCOMPARE(MatchHeading(9999, none), QStringLiteral("???"));
    // An import that exists but has no payer gives the same -1, so -1 alone does not tell a
    // missing import from one without a payer.
    d.c->exec(QStringLiteral("UPDATE imports SET idthirdparty = NULL WHERE idimport = %1").arg(d.b));
    QCOMPARE(ReadImportOfMatch(*d.c, d.b).idThirdParty, -1);
}

void TestMatchRights::typesLearntPerPayer()
{
    Db d;
    // The lines cover a text repeated in one import, a null and an empty text, a key already set
    // (DRM=4), the same text under another key in the payer's other import (DEP=9), and the same
    // texts at the other payer.
    d.c->exec(QStringLiteral(R"(
        INSERT INTO rights (idimport, idthirdparty, typeofrights_text, idtypeofright) VALUES
            (%1, 1, 'DEP', NULL), (%1, 1, 'DEP', NULL), (%1, 1, NULL, NULL), (%1, 1, 'DRM', 4),
            (%2, 1, 'DEP', 9), (%2, 1, '', NULL),
            (%3, 2, 'DEP', NULL), (%3, 2, NULL, NULL);
    )")
                  .arg(d.a)
                  .arg(d.b)
                  .arg(d.c2));
    QList<MatchRow> rows = d.list(MatchTab::TypesOfRights, d.a, 1);
    // every text, matched or not; a null one under its placeholder
    QCOMPARE(rows.size(), 3);
    QCOMPARE(find(rows, QStringLiteral("<--Type de droits non défini-->"), &MatchRow::saved), QVariant());
    // The null text comes first in the list. Its text field stays empty while displayed holds the
    // placeholder, so the placeholder never becomes the key of a correspondence.
    QCOMPARE(rows[0].text, QString());
    QCOMPARE(find(rows, QStringLiteral("DRM"), &MatchRow::saved).toInt(), 4);
    // DRM gets no proposal on purpose: a row without one must leave its lines as they are, which
    // the 0:DRM=4 below proves.
    propose(rows, QStringLiteral("DEP"), 2);
    propose(rows, QStringLiteral("<--Type de droits non défini-->"), 3);
    // Applied twice with the same rows, so that a second insert of the same correspondence would
    // show up in the table read further down.
    ApplyMatches(*d.c, MatchTab::TypesOfRights, 1, rows);
    ApplyMatches(*d.c, MatchTab::TypesOfRights, 1, rows);
    // every line of the payer in every import, the one with another key
    // too; null and empty texts alike; nothing of the other payer
    QCOMPARE(d.rows(QStringLiteral("SELECT idimport - %1 || ':' || COALESCE(typeofrights_text, 'null') || '=' || "
                                   "COALESCE(idtypeofright::text, '-') "
                                   "FROM rights ORDER BY idright")
                        .arg(d.a)),
             QStringLiteral("0:DEP=2 0:DEP=2 0:null=3 0:DRM=4 1:DEP=2 1:=3 2:DEP=- 2:null=-"));
    // stored once per payer and text, whatever the number of applies
    QCOMPARE(d.rows(QStringLiteral(
                 "SELECT idthirdparty || ':' || libelle || '=' || idtypevesk || ':' || COALESCE(token, 'null') "
                 "FROM corresptypesdroits ORDER BY libelle")),
             QStringLiteral("1:=3:null 1:DEP=2:null"));
    // proposed to the payer's next import, not to another payer's
    QCOMPARE(find(d.list(MatchTab::TypesOfRights, d.b, 1), QStringLiteral("DEP"), &MatchRow::proposed).toInt(), 2);
    // The lines of payer 2 have the same text, yet nothing is proposed: the correspondence is
    // looked up by payer as well as by text.
    QCOMPARE(find(d.list(MatchTab::TypesOfRights, d.c2, 2), QStringLiteral("DEP"), &MatchRow::proposed), QVariant());
    // a new choice replaces the stored one
    rows = d.list(MatchTab::TypesOfRights, d.a, 1);
    // The aggregate below would give "2,5" if the new key were added beside the old one; "5" alone
    // shows that it took its place.
    propose(rows, QStringLiteral("DEP"), 5);
    ApplyMatches(*d.c, MatchTab::TypesOfRights, 1, rows);
    QCOMPARE(d.scalar(QStringLiteral(
                 "SELECT string_agg(idtypevesk::text, ',') FROM corresptypesdroits WHERE libelle = 'DEP'")),
             QStringLiteral("5"));
}

void TestMatchRights::territoriesAndTisn()
{
    Db d;
    // Three kinds of code are mixed: a code that a territory has (250, 756, 56), no code at all
    // (null or 0), and one that no territory has (999). The Suisse line starts on territory 2,
    // which contradicts its code 756.
    d.c->exec(QStringLiteral(R"(
        INSERT INTO rights (idimport, idthirdparty, country_text, tisn, idterritoire) VALUES
            (%1, 1, 'FRANCE', 250, NULL), (%1, 1, 'Belgie', NULL, NULL), (%1, 1, 'Zwitserland', 0, NULL),
            (%1, 1, NULL, NULL, NULL), (%1, 1, 'Suisse', 756, 2),
            (%2, 2, 'Belgie', NULL, NULL), (%2, 2, 'x', 56, NULL), (%2, 2, 'y', 999, NULL);
    )")
                  .arg(d.a)
                  .arg(d.c2));
    QList<MatchRow> rows = d.list(MatchTab::Territories, d.a, 1);
    QCOMPARE(rows.size(), 5);
    QVERIFY(find(rows, QStringLiteral("<--Pays non renseigné-->"), &MatchRow::saved).isNull());
    propose(rows, QStringLiteral("Belgie"), 2);
    propose(rows, QStringLiteral("Zwitserland"), 3); // TIS-N 0: applied as without code
    propose(rows, QStringLiteral("FRANCE"), 4);      // has a TIS-N code: left to the TIS-N pass
    propose(rows, QStringLiteral("<--Pays non renseigné-->"), 4);
    // One call does both steps, the choices by text and then the codes. For payer 1, Belgie takes
    // 2 and Zwitserland 3 from the choices, while FRANCE ends on 1 through code 250 although 4 was
    // proposed. For payer 2, Belgie stays empty because choices stop at the payer, but x still
    // becomes 2 through code 56.
    ApplyMatches(*d.c, MatchTab::Territories, 1, rows);
    // the TIS-N pass reaches every import and payer; a code no territory has
    // changes nothing; a wrong territory on a line with a known code is mended
    QCOMPARE(d.rows(QStringLiteral("SELECT COALESCE(country_text, 'null') || '=' || COALESCE(idterritoire::text, '-') "
                                   "FROM rights ORDER BY idright")),
             QStringLiteral("FRANCE=1 Belgie=2 Zwitserland=3 null=4 Suisse=3 Belgie=- x=2 y=-"));
    // FRANCE is missing here: its proposal was not used, so it is not learnt either. The null
    // country is stored under an empty text.
    QCOMPARE(d.rows(QStringLiteral("SELECT libellepays || '=' || idterritoire FROM corresppays ORDER BY libellepays")),
             QStringLiteral("=4 Belgie=2 Zwitserland=3"));
    // a proposal comes only for lines without a TIS-N code
    const QList<MatchRow> again = d.list(MatchTab::Territories, d.a, 1);
    QCOMPARE(find(again, QStringLiteral("Belgie"), &MatchRow::proposed).toInt(), 2);
    QCOMPARE(find(again, QStringLiteral("FRANCE"), &MatchRow::proposed), QVariant());
}

void TestMatchRights::guessAndForce()
{
    Db d;
    // Each text tests one way of guessing: belgium is an English name in lower case, ch a short
    // code, 2wl a long code. Atlantis matches nothing, and Mars carries the TIS-N code 56.
    d.c->exec(QStringLiteral(R"(
        INSERT INTO rights (idimport, idthirdparty, country_text, tisn) VALUES
            (%1, 1, 'belgium', NULL), (%1, 1, 'ch', NULL), (%1, 1, '2wl', NULL), (%1, 1, 'France', NULL),
            (%1, 1, 'Atlantis', NULL), (%1, 1, 'Mars', 56);
    )")
                  .arg(d.a));
    QList<MatchRow> rows = d.list(MatchTab::Territories, d.a, 1);
    propose(rows, QStringLiteral("France"), 2); // a choice already made stays
    const QList<TerritoryEntry> territories = LoadTerritories(*d.c);
    // The result counts the rows filled by the guess, here belgium, ch and 2wl. France is not
    // counted, since it already had a choice, and that choice survives even though the name would
    // give territory 1.
    QCOMPARE(GuessTerritories(rows, territories), 3);
    QCOMPARE(find(rows, QStringLiteral("belgium"), &MatchRow::proposed).toInt(), 2);
    QCOMPARE(find(rows, QStringLiteral("ch"), &MatchRow::proposed).toInt(), 3);
    QCOMPARE(find(rows, QStringLiteral("2wl"), &MatchRow::proposed).toInt(), 4);
    QCOMPARE(find(rows, QStringLiteral("France"), &MatchRow::proposed).toInt(), 2);
    QCOMPARE(find(rows, QStringLiteral("Atlantis"), &MatchRow::proposed), QVariant());
    // A key of 0 stands for no territory chosen and forces nothing. With key 4 a single row is
    // still open, Atlantis: the guessed and chosen ones are kept and Mars is left to its code.
    QCOMPARE(ForceTerritory(rows, 0), 0);
    QCOMPARE(ForceTerritory(rows, 4), 1);
    QCOMPARE(find(rows, QStringLiteral("Atlantis"), &MatchRow::proposed).toInt(), 4);
    QCOMPARE(find(rows, QStringLiteral("Mars"), &MatchRow::proposed), QVariant()); // its TIS-N code decides
    // nothing written until applied
    QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM rights WHERE idterritoire IS NOT NULL")),
             QStringLiteral("0"));
}

void TestMatchRights::songbooks()
{
    Db d;
    d.c->exec(QStringLiteral(R"(
        INSERT INTO rights (idimport, idthirdparty, songbook_text) VALUES
            (%1, 1, 'Bleu'), (%1, 1, '  '), (%1, 1, NULL), (%2, 1, 'Bleu'), (%3, 2, 'Bleu');
    )")
                  .arg(d.a)
                  .arg(d.b)
                  .arg(d.c2));
    // A blank or null songbook is neither listed nor counted, unlike types and territories, where
    // the null text has a row of its own. Three lines of import a therefore give one row.
    QList<MatchRow> rows = d.list(MatchTab::Songbooks, d.a, 1);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(CountLeft(*d.c, MatchTab::Songbooks, d.a), 1);
    rows[0].proposed = 50;
    ApplyMatches(*d.c, MatchTab::Songbooks, 1, rows);
    ApplyMatches(*d.c, MatchTab::Songbooks, 1, rows);
    // In order of the lines: Bleu in import a, the blank one, the null one, Bleu in import b, and
    // Bleu of payer 2, which stays empty.
    QCOMPARE(d.rows(QStringLiteral("SELECT COALESCE(idgroupe::text, '-') FROM rights ORDER BY idright")),
             QStringLiteral("50 - - 50 -"));
    // Songbooks are learnt in the codes table under codetype T, with the title in place of a code.
    // The two applies must leave one row, since a second would be appended to this string.
    QCOMPARE(
        d.rows(QStringLiteral("SELECT codetype || ':' || idthirdparty || ':' || title || '=' || idgroupe FROM codes")),
        QStringLiteral("T:1:Bleu=50"));
    QCOMPARE(CountLeft(*d.c, MatchTab::Songbooks, d.a), 0);
}

void TestMatchRights::families()
{
    Db d;
    d.c->exec(QStringLiteral(R"(
        INSERT INTO rights (idimport, idthirdparty, familyofrights_text, idfamilyofrights) VALUES
            (%1, 1, 'RADIO', NULL), (%1, 1, NULL, NULL), (%1, 1, ' ', NULL), (%1, 1, 'TV', 1),
            (%2, 1, 'RADIO', 2), (%3, 2, 'RADIO', NULL);
    )")
                  .arg(d.a)
                  .arg(d.b)
                  .arg(d.c2));
    QList<MatchRow> rows = d.list(MatchTab::Families, d.a, 1);
    // a null or blank family is never listed, nor counted
    QCOMPARE(rows.size(), 2);
    // TV is listed but not counted, because its line already has family 1; RADIO is what is left.
    QCOMPARE(CountLeft(*d.c, MatchTab::Families, d.a), 1);
    propose(rows, QStringLiteral("RADIO"), 1);
    // The new family takes the text as its name in both languages. The first key the sequence
    // gives is 11, so tv cannot be one of the two seeded families.
    const int tv = CreateFamily(*d.c, QStringLiteral("Télé"));
    QCOMPARE(
        d.scalar(
            QStringLiteral("SELECT name || '|' || name_en FROM familiesofrights WHERE idfamilyofrights = %1").arg(tv)),
        QStringLiteral("Télé|Télé"));
    propose(rows, QStringLiteral("TV"), tv);
    QStringList captions;
    // ApplyFamilies hands each update to the runner it is given. This one notes the caption and
    // passes the work on to RunInBackground, so the numbering is checked while the updates really
    // run.
    const FamiliesApplied r = ApplyFamilies(*d.c, 1, rows, [&](const QString& caption, db::Query& q, QString& message) {
        captions << caption;
        return RunInBackground(caption, q, message);
    });
    QCOMPARE(r.result, TExecQueryResult::eqrOk);
    QCOMPARE(captions, QStringList({"Apply familyofrights 1/2", "Apply familyofrights 2/2"}));
    // The TV line moves from family 1 to the new one, and RADIO in import b from 2 to 1: a choice
    // overrides a key already on the lines. The last line belongs to payer 2 and is not touched.
    QCOMPARE(d.rows(QStringLiteral("SELECT COALESCE(idfamilyofrights::text, '-') FROM rights ORDER BY idright")),
             QStringLiteral("1 - - %1 1 -").arg(tv));
    QCOMPARE(
        d.rows(QStringLiteral("SELECT familyofrights_text || '=' || idfamilyofrights FROM correspfamilies ORDER BY 1")),
        QStringLiteral("RADIO=1 TV=%1").arg(tv));
    ApplyFamilies(*d.c, 1, rows, RunInBackground);
    QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM correspfamilies")), QStringLiteral("2"));
}

void TestMatchRights::familiesInterrupted()
{
    Db d;
    d.c->exec(QStringLiteral("INSERT INTO rights (idimport, idthirdparty, familyofrights_text) VALUES "
                             "(%1, 1, 'A'), (%1, 1, 'B'), (%1, 1, 'C')")
                  .arg(d.a));
    QList<MatchRow> rows = d.list(MatchTab::Families, d.a, 1);
    for (MatchRow& r : rows)
        r.proposed = 1;
    int n = 0;
    // An interruption and an error must end the same way, so both go through one body. The keys
    // are cleared at the start of each round, otherwise A=1 from the first round would hide a
    // missing update in the second.
    for (TExecQueryResult stop : {TExecQueryResult::eqrAbort, TExecQueryResult::eqrError}) {
        d.c->exec(QStringLiteral("UPDATE rights SET idfamilyofrights = NULL"));
        n = 0;
        // the first update runs; the second is interrupted (or fails)
        const FamiliesApplied r =
            ApplyFamilies(*d.c, 1, rows, [&](const QString& caption, db::Query& q, QString& message) {
                if (++n == 1)
                    return RunInBackground(caption, q, message);
                // The query is not run at all here; the runner just reports the stop, as if the
                // user or the server had ended it.
                message = QStringLiteral("stopped");
                return stop;
            });
        QCOMPARE(r.result, stop);
        QCOMPARE(r.message, QStringLiteral("stopped"));
        // Two calls for three rows: after a stop the remaining update, that of C, is not started.
        QCOMPARE(n, 2);
        // the finished row's lines keep their update, no correspondence stays
        QCOMPARE(d.rows(QStringLiteral("SELECT familyofrights_text || '=' || COALESCE(idfamilyofrights::text, '-') "
                                       "FROM rights ORDER BY idright")),
                 QStringLiteral("A=1 B=- C=-"));
        // A correspondence is missing even for A, whose line update went through: they are written
        // once every update has succeeded. Storing A early would propose a choice from a run that
        // did not finish.
        QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM correspfamilies")), QStringLiteral("0"));
        QVERIFY(!d.c->inTransaction());
    }
}

void TestMatchRights::failedApplyKeepsNothing()
{
    Db d;
    d.c->exec(QStringLiteral(
                  "INSERT INTO rights (idimport, idthirdparty, typeofrights_text) VALUES (%1, 1, 'A'), (%1, 1, 'B')")
                  .arg(d.a));
    QList<MatchRow> rows = d.list(MatchTab::TypesOfRights, d.a, 1);
    rows[0].proposed = 1;
    // The good row comes first, so there is something to take back when the second one fails on
    // its key. With the bad row first, the test could pass without any rollback.
    rows[1].proposed = QStringLiteral("not a key");
    QVERIFY_THROWS_EXCEPTION(db::Error, ApplyMatches(*d.c, MatchTab::TypesOfRights, 1, rows));
    QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM rights WHERE idtypeofright IS NOT NULL")),
             QStringLiteral("0"));
    // Unlike families, whose finished line updates stay, this apply is all or nothing: lines and
    // correspondences are both as before, and the connection is out of its transaction, ready for
    // the next one.
    QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM corresptypesdroits")), QStringLiteral("0"));
    QVERIFY(!d.c->inTransaction());
}

void TestMatchRights::counters()
{
    Db d;
    // The lines name no payer, as the counters go by import. Repeated texts, blanks, spaces around
    // a text and keys already set are spread over five lines so that each counter has something to
    // fold together or leave out.
    d.c->exec(QStringLiteral(R"(
        INSERT INTO oeu (idoeu) VALUES (1);
        INSERT INTO rights (idimport, typeofrights_text, idtypeofright, familyofrights_text, country_text, idterritoire,
                            songbook_text, code, title, idoeu) VALUES
            (%1, NULL, NULL, 'R', 'FR', NULL, NULL, 'C1', 'T1', NULL),
            (%1, '', NULL, 'R', NULL, NULL, ' Bleu ', 'C1', 'T1', NULL),
            (%1, 'DEP', 1, NULL, '', 1, 'Bleu', 'C2', 'T2', NULL),
            (%1, 'DRM', NULL, ' ', 'BE', NULL, NULL, 'C3', 'T3', 1),
            (%1, 'DRM', NULL, 'TV', 'BE', NULL, NULL, NULL, 'T4', NULL);
    )")
                  .arg(d.a));
    const MatchCounters n = CountAllLeft(*d.c, d.a);
    QCOMPARE(n.typesOfRights, 2); // '' (null and empty), DRM
    QCOMPARE(n.families, 2);      // R, TV
    QCOMPARE(n.territories, 3);   // FR, '' (null), BE
    QCOMPARE(n.songbooks, 1);     // "Bleu" trimmed
    // The two C1/T1 lines count as one work, and T3 already has its work. C2/T2 has no work either
    // but is not counted; its line names a songbook.
    QCOMPARE(n.works, 2);         // C1/T1, T4
    // The sentence puts works before songbooks, while the tabs' own order ends with songbooks too;
    // the 3 and the 1 would show a count in the wrong place.
    QCOMPARE(SummaryText(n),
             QStringLiteral(
                 "Reste : 2 type(s) de droits, 2 famille(s) de droits, 3 territoire(s), 2 œuvre(s), 1 recueil(s)"));
    QCOMPARE(TabCounterText(MatchTab::Territories, 3), QStringLiteral("3 territoire(s) sans correspondance"));
    // the same counts after the English switch, each in its place
    i18n::Translations& t = i18n::Translations::instance();
    QVERIFY(t.loadFile(QStringLiteral("en"), QStringLiteral(VESK_ENGLISH_TEXTS)) > 0);
    t.setLanguage(QStringLiteral("en"));
    // Both texts are taken first and compared after the language is French again. A failed
    // QCOMPARE leaves the function at once, and the translations are a single shared instance, so
    // comparing earlier could leave English on for later tests.
    const QString english = SummaryText(n);
    const QString counter = TabCounterText(MatchTab::Families, 2);
    t.setLanguage(QStringLiteral("fr"));
    QCOMPARE(english, QStringLiteral("Left: 2 type(s) of rights, 2 family(ies) of rights, 3 territory(ies), 2 work(s), "
                                     "1 songbook(s)"));
    QCOMPARE(counter, QStringLiteral("2 family(ies) of rights without a match"));
}

// The class is declared in a .cpp file with Q_OBJECT, so its generated moc code has to be included
// here, after the class.
VESK_TEST_MAIN(TestMatchRights)
#include "tst_matchrights.moc"
