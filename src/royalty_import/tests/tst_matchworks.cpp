// Matching royalty lines to works on a real database: the server's matching
// on a catalogue with codes of several types, payers' internal codes and
// learnt titles written with other accents, case and punctuation; the
// identification of the remaining works with a scripted user; the codes
// found on matched lines; undoing a correspondence; a long match cancelled
// from the background runner.
#include "royalty_import/MatchWorks.h"
#include "royalty_import/QueryTask.h"
#include "royalty_import/WorkIdentification.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QElapsedTimer>
#include <QThread>

using namespace vesk;
using namespace vesk::royalty;

namespace {

struct Db : test::ConnectedDatabase {
    QString rows(const QString& sql)
    {
        return scalar(QStringLiteral("SELECT string_agg(x::text, ' ') FROM (%1) s (x)").arg(sql));
    }
    int import(int payer)
    {
        return scalar(
                   QStringLiteral(
                       "INSERT INTO imports (itype, libelle, nomfic, idthirdparty) VALUES ('RIGHTS', 'L', 'f.csv', %1) "
                       "RETURNING idimport")
                       .arg(payer))
            .toInt();
    }
    // "label>work" for each line of the import, in order of insertion
    QString matches(int idimport)
    {
        return rows(QStringLiteral("SELECT COALESCE(notes, title) || '>' || COALESCE(idoeu::text, '-') FROM rights "
                                   "WHERE idimport = %1 ORDER BY idright")
                        .arg(idimport));
    }
    // lines whose code row belongs to another work than theirs
    int inconsistent()
    {
        return scalar(QStringLiteral(
                          "SELECT count(*) FROM rights r LEFT JOIN codesoeuvres c ON c.idcodeoeuvre = r.idcodeoeuvre "
                          "WHERE (r.idoeu IS NULL) <> (r.idcodeoeuvre IS NULL) OR c.idoeu IS DISTINCT FROM r.idoeu"))
            .toInt();
    }
};

// A user who answers from a script, by title; titles not in it cancel.
class ScriptedAsker : public WorkAsker {
public:
    QHash<QString, AskAnswer> answers;
    QStringList asked;
    AskAnswer ask(WorkIdentification&, const LineToIdentify& line) override
    {
        asked << line.title;
        return answers.value(line.title, AskAnswer{AskAnswer::Cancel, -1});
    }
};

const char* const Catalogue = R"(
    INSERT INTO thirdparty (idthirdparty, nom) VALUES (1, 'SACEM'), (2, 'SUISA');
    INSERT INTO oeu (idoeu, titrelong) VALUES (100, 'La Vie en rose'), (101, 'Ça plane pour moi'),
        (102, 'Les Feuilles mortes'), (103, 'Hymne à l''amour'), (104, 'Non, je ne regrette rien'),
        (105, 'Sous le ciel de Paris'), (106, 'Premier'), (107, 'Doublon');
    INSERT INTO codesoeuvres (idcodeoeuvre, idoeu, codetype, code, idthirdparty, titre, auteur) VALUES
        (1, 100, 'ISRC', 'FRZ039800001', NULL, NULL, NULL),
        (2, 101, 'CoCv', '1234567', NULL, NULL, NULL),
        (3, 102, 'ISWC', 'T-000.000.001-0', NULL, NULL, NULL),
        (4, 103, 'internal', 'A-17', 1, NULL, NULL),
        (5, 104, 'internal', 'A-17', 2, NULL, NULL),
        (6, 105, 'T+A', 'Sous le ciel de Paris', 1, 'Sous le ciel de Paris', 'Giraud / Dréjac'),
        (7, 101, 'T+A', 'Ça plane pour moi', 1, 'Ça plane pour moi', 'Plastic Bertrand'),
        (8, 106, 'ISRC', 'DUP0001', NULL, NULL, NULL),
        (9, 107, 'ISRC', 'DUP0001', NULL, NULL, NULL),
        (10, NULL, 'ISRC', 'ORPHAN1', NULL, NULL, NULL);
    SELECT setval('codesoeuvres_id_seq', 100);
)";

} // namespace

class TestMatchWorks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serverMatching();
    void interactivePass();
    void passWithNothingLeftAsksNothing();
    void twoPayersTeachOneWork();
    void identificationByCodesAndTitles();
    void workCreatedFromALine();
    void foundCodes();
    void foundCodesFailureNamesTheWork();
    void undoCorrespondence();
    void cancelledMatchLeavesNoHalfUpdate();
};

void TestMatchWorks::serverMatching()
{
    Db d;
    d.c->exec(QString::fromUtf8(Catalogue));
    const int a = d.import(1), b = d.import(2);
    d.c->exec(QStringLiteral(R"(
        INSERT INTO rights (idimport, idthirdparty, notes, title, authors, codetype, code, codetype2, code2, codetype3, code3) VALUES
            (%1, 1, 'isrc', 'la vie en rose', NULL, 'ISRC', 'FRZ039800001', NULL, NULL, NULL, NULL),
            (%1, 1, 'second', 'Feuilles', NULL, 'CoCv', '9999999', 'ISWC', 'T-000.000.001-0', NULL, NULL),
            (%1, 1, 'third', 'Plane', NULL, NULL, NULL, NULL, NULL, 'CoCv', '1234567'),
            (%1, 1, 'internal', 'Hymne', NULL, 'internal', 'A-17', NULL, NULL, NULL, NULL),
            (%1, 1, 'case', 'SOUS LE CIEL DE PARIS', 'giraud/drejac', NULL, NULL, NULL, NULL, NULL, NULL),
            (%1, 1, 'punct', 'Ca plane, pour moi !', 'PLASTIC  BERTRAND', NULL, NULL, NULL, NULL, NULL, NULL),
            (%1, 1, 'authors', 'Ça plane pour moi', 'Someone Else', NULL, NULL, NULL, NULL, NULL, NULL),
            (%1, 1, 'dup', 'Premier', NULL, 'ISRC', 'DUP0001', NULL, NULL, NULL, NULL),
            (%1, 1, 'codecase', 'x', NULL, 'ISRC', 'frz039800001', NULL, NULL, NULL, NULL),
            (%1, 1, 'typecase', 'x', NULL, 'isrc', 'FRZ039800001', NULL, NULL, NULL, NULL),
            (%1, 1, 'orphan', 'x', NULL, 'ISRC', 'ORPHAN1', NULL, NULL, NULL, NULL),
            (%1, 1, 'firstwins', 'x', NULL, 'ISRC', 'FRZ039800001', 'ISWC', 'T-000.000.001-0', NULL, NULL),
            (%1, 1, 'notitle', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
        INSERT INTO rights (idimport, idthirdparty, notes, title, authors, codetype, code) VALUES
            (%2, 2, 'internal2', 'Non', NULL, 'internal', 'A-17'),
            (%2, 2, 'otherpayer', 'Sous le ciel de Paris', 'Giraud / Dréjac', NULL, NULL),
            (%2, 2, 'isrc2', 'x', NULL, 'ISRC', 'FRZ039800001');
        INSERT INTO rights (idimport, idthirdparty, notes, idoeu, code, codetype) VALUES (%2, 2, 'kept', 104, 'FRZ039800001', 'ISRC');
    )")
                  .arg(a)
                  .arg(b));
    MatchKnownWorks(*d.c, a);
    MatchKnownWorks(*d.c, b);
    // computed by hand: codes exactly, in slot order, an internal code for its
    // payer only, titles and authors learnt for the payer with accents, case,
    // blanks and punctuation ignored, the oldest of two rows of a code
    QCOMPARE(d.matches(a),
             QStringLiteral("isrc>100 second>102 third>101 internal>103 case>105 punct>101 authors>- dup>106 "
                            "codecase>- typecase>- orphan>- firstwins>100 notitle>-"));
    QCOMPARE(d.matches(b), QStringLiteral("internal2>104 otherpayer>- isrc2>100 kept>104"));
    QCOMPARE(d.inconsistent(), 1); // only the line that came matched without a code row
    QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM rights WHERE idcodeoeuvre IS NULL AND idoeu IS NOT NULL")),
             QStringLiteral("1"));
    // the codes the lines carry given to their works: the second code of
    // "firstwins" (the work holds no ISWC yet), the unknown first code of "second"
    QCOMPARE(
        d.rows(QStringLiteral(
                   "SELECT idoeu || ':' || codetype || ':' || code FROM codesoeuvres WHERE idimport = %1 ORDER BY 1")
                   .arg(a)),
        QStringLiteral("100:ISWC:T-000.000.001-0 102:CoCv:9999999"));
    // the folding itself
    QCOMPARE(d.scalar(QStringLiteral("SELECT matchingkey('Œuvre d''Été, n° 2 !')")), QStringLiteral("oeuvredeten2"));
    QCOMPARE(d.scalar(QStringLiteral("SELECT matchingkey(NULL)")), QString());

    // with creation: every line still unmatched outside songbooks gets a work
    MatchAndCreateWorks(*d.c, a);
    QCOMPARE(d.scalar(QStringLiteral(
                          "SELECT count(*) FROM rights WHERE idimport = %1 AND idoeu IS NULL AND title IS NOT NULL")
                          .arg(a)),
             QStringLiteral("0"));
    QCOMPARE(d.matches(b), QStringLiteral("internal2>104 otherpayer>- isrc2>100 kept>104"));
}

void TestMatchWorks::interactivePass()
{
    Db d;
    d.c->exec(QString::fromUtf8(Catalogue));
    d.c->exec(QStringLiteral("INSERT INTO oeu (idoeu, titrelong) VALUES (200, 'Alpha'), (201, 'Gamma')"));
    const int a = d.import(1);
    d.c->exec(QStringLiteral(R"(
        INSERT INTO rights (idimport, idthirdparty, title, authors, codetype, code, codetype2, code2, amountpaid, sharecollected) VALUES
            (%1, 1, 'Alpha', 'A', 'ISRC', 'X1', 'ISWC', 'W1', 1, 50),
            (%1, 1, 'Beta', 'B', 'ISRC', 'X2', 'ISWC', 'W1', 2, 50),
            (%1, 1, 'Gamma', 'G', NULL, NULL, NULL, NULL, 3, 25),
            (%1, 1, 'Gamma', 'G', NULL, NULL, NULL, NULL, 4, 75),
            (%1, 1, 'Delta', NULL, 'ISRC', 'X4', NULL, NULL, 5, 100),
            (%1, 1, 'Epsilon', NULL, 'ISRC', 'X5', NULL, NULL, 6, 100),
            (%1, 1, 'Zeta', NULL, 'ISRC', 'FRZ039800001', NULL, NULL, 7, 100);
        INSERT INTO rights (idimport, idthirdparty, title, songbook_text) VALUES (%1, 1, 'In a songbook', 'Recueil');
    )")
                  .arg(a));
    // the list: one row per distinct work, amounts and shares gathered
    const db::Result list = d.c->exec(MissingWorksSql(), {db::toWire(a)});
    QCOMPARE(list.rowCount(), 6);
    QCOMPARE(list.text(4, 0), QStringLiteral("Gamma"));
    QCOMPARE(list.value(4, 8).toDouble(), 7.0);
    QCOMPARE(list.text(4, 9), QStringLiteral("25% | 75%"));
    QCOMPARE(ImportCodeTypes(*d.c, a), QStringLiteral("ISRC,ISWC"));

    ScriptedAsker user;
    user.answers.insert(QStringLiteral("Alpha"), {AskAnswer::Chosen, 200});
    user.answers.insert(QStringLiteral("Delta"), {AskAnswer::Skip, -1});
    // Epsilon: cancelled
    const WorksPassReport r = RunWorksPass(*d.c, a, 1, -1, user);
    // Zeta was matched by the server first; Beta found through the second
    // code learnt on Alpha, without asking; the pass stopped at Epsilon
    QCOMPARE(user.asked, QStringList({"Alpha", "Delta", "Epsilon"}));
    QVERIFY(r.cancelled);
    QCOMPARE(r.identified, 2);
    QCOMPARE(r.skipped, 1);
    QCOMPARE(
        d.rows(QStringLiteral(
                   "SELECT title || '>' || COALESCE(idoeu::text, '-') FROM rights WHERE idimport = %1 ORDER BY idright")
                   .arg(a)),
        QStringLiteral("Alpha>200 Beta>200 Gamma>- Gamma>- Delta>- Epsilon>- Zeta>100 In a songbook>-"));
    QCOMPARE(d.rows(QStringLiteral("SELECT codetype || ':' || code || ':' || idoeu FROM codesoeuvres WHERE idimport = "
                                   "%1 ORDER BY idcodeoeuvre")
                        .arg(a)),
             QStringLiteral("ISRC:X1:200 ISWC:W1:200"));
    QCOMPARE(d.inconsistent(), 0);

    // a second pass: Gamma identified by its title and authors, learnt as such
    user.asked.clear();
    user.answers.insert(QStringLiteral("Gamma"), {AskAnswer::Chosen, 201});
    user.answers.insert(QStringLiteral("Epsilon"), {AskAnswer::Skip, -1});
    const WorksPassReport r2 = RunWorksPass(*d.c, a, 1, -1, user);
    QVERIFY(!r2.cancelled);
    QCOMPARE(user.asked, QStringList({"Delta", "Epsilon", "Gamma"}));
    QCOMPARE(r2.linesMatched, 2);
    QCOMPARE(d.scalar(QStringLiteral(
                 "SELECT codetype || '|' || titre || '|' || auteur || '|' || idthirdparty FROM codesoeuvres "
                 "WHERE idoeu = 201")),
             QStringLiteral("T+A|Gamma|G|1"));
    // and a later import of the payer finds it on the server, whatever the case
    const int b = d.import(1);
    d.c->exec(QStringLiteral("INSERT INTO rights (idimport, idthirdparty, title, authors) VALUES (%1, 1, 'GAMMA', 'g')")
                  .arg(b));
    MatchKnownWorks(*d.c, b);
    QCOMPARE(d.scalar(QStringLiteral("SELECT idoeu FROM rights WHERE idimport = %1").arg(b)), QStringLiteral("201"));
}

void TestMatchWorks::passWithNothingLeftAsksNothing()
{
    Db d;
    d.c->exec(QString::fromUtf8(Catalogue));
    const int a = d.import(1);
    d.c->exec(QStringLiteral("INSERT INTO rights (idimport, idthirdparty, title, codetype, code) VALUES "
                             "(%1, 1, 'a', 'ISRC', 'FRZ039800001'), (%1, 1, 'b', 'CoCv', '1234567')")
                  .arg(a));
    ScriptedAsker user;
    const WorksPassReport r = RunWorksPass(*d.c, a, 1, -1, user);
    QCOMPARE(r.rows, 0);
    QVERIFY(user.asked.isEmpty());
    QCOMPARE(CountWorksLeft(*d.c, a), 0);
}

// Each payer teaches the same work by its own internal code and by the
// title and authors it writes; the next imports of both are matched by what
// each taught, without a question.
void TestMatchWorks::twoPayersTeachOneWork()
{
    Db d;
    d.c->exec(QString::fromUtf8(Catalogue));
    d.c->exec(QStringLiteral("INSERT INTO oeu (idoeu, titrelong) VALUES (300, 'Oméga')"));
    auto lines = [&](int payer) {
        const int i = d.import(payer);
        d.c->exec(QStringLiteral("INSERT INTO rights (idimport, idthirdparty, title, authors, codetype, code) VALUES "
                                 "(%1, %2, 'Oméga', 'O. Auteur', NULL, NULL), "
                                 "(%1, %2, 'Oméga (live)', NULL, 'internal', 'K-1')")
                      .arg(i)
                      .arg(payer));
        return i;
    };
    ScriptedAsker user;
    user.answers.insert(QStringLiteral("Oméga"), {AskAnswer::Chosen, 300});
    user.answers.insert(QStringLiteral("Oméga (live)"), {AskAnswer::Chosen, 300});
    for (int payer : {1, 2}) {
        const int i = lines(payer);
        user.asked.clear();
        const WorksPassReport r = RunWorksPass(*d.c, i, payer, -1, user);
        QCOMPARE(user.asked, QStringList({"Oméga", "Oméga (live)"}));
        QCOMPARE(r.linesMatched, 2);
    }
    QCOMPARE(d.rows(QStringLiteral("SELECT codetype || ':' || code || ':' || COALESCE(titre, '') || ':' || "
                                   "COALESCE(auteur, '') || ':' || idthirdparty FROM codesoeuvres WHERE idoeu = 300 "
                                   "ORDER BY idcodeoeuvre")),
             QStringLiteral("T+A::Oméga:O. Auteur:1 internal:K-1:Oméga (live)::1 "
                            "T+A::Oméga:O. Auteur:2 internal:K-1:Oméga (live)::2"));
    // later imports: the server matches both payers' lines, nothing is asked
    for (int payer : {1, 2}) {
        const int i = lines(payer);
        user.asked.clear();
        const WorksPassReport r = RunWorksPass(*d.c, i, payer, -1, user);
        QVERIFY(user.asked.isEmpty());
        QCOMPARE(r.rows, 0);
        QCOMPARE(d.rows(QStringLiteral("SELECT COALESCE(idoeu::text, '-') FROM rights WHERE idimport = %1 ORDER BY "
                                       "idright")
                            .arg(i)),
                 QStringLiteral("300 300"));
        QCOMPARE(d.inconsistent(), 0);
    }
}

void TestMatchWorks::identificationByCodesAndTitles()
{
    Db d;
    d.c->exec(QString::fromUtf8(Catalogue));
    // the same ISRC under two payers: one work; the same internal code: two
    // works, and a payer without it finds none
    auto find = [&](int payer, const QString& type, const QString& code, int slot = 1) {
        WorkIdentification ident(*d.c, payer, QStringLiteral("ISRC,internal,,CoCv"));
        LineToIdentify l;
        l.idThirdParty = payer;
        l.code[slot - 1] = code;
        l.codeType[slot - 1] = type;
        int idCode = 0, foundSlot = 0;
        const int w = ident.identify(l, idCode, foundSlot, false, false, true);
        return QStringLiteral("%1@%2/%3").arg(w).arg(idCode).arg(foundSlot);
    };
    QCOMPARE(find(1, QStringLiteral("ISRC"), QStringLiteral("FRZ039800001")), QStringLiteral("100@1/1"));
    QCOMPARE(find(2, QStringLiteral("ISRC"), QStringLiteral("FRZ039800001"), 3), QStringLiteral("100@1/3"));
    QCOMPARE(find(1, QStringLiteral("internal"), QStringLiteral("A-17")), QStringLiteral("103@4/1"));
    QCOMPARE(find(2, QStringLiteral("internal"), QStringLiteral("A-17"), 2), QStringLiteral("104@5/2"));
    QCOMPARE(find(3, QStringLiteral("internal"), QStringLiteral("A-17")), QStringLiteral("-2@-1/-1"));
    // the code types stop at the first empty one: CoCv is not loaded
    QCOMPARE(find(1, QStringLiteral("CoCv"), QStringLiteral("1234567")), QStringLiteral("-2@-1/-1"));
    // the oldest of two rows of a code
    QCOMPARE(find(1, QStringLiteral("ISRC"), QStringLiteral("DUP0001")), QStringLiteral("106@8/1"));

    // title and authors: exact, for the payer, only for a line without codes
    WorkIdentification ident(*d.c, 1, QString());
    QVERIFY(!ident.codeSetLoaded());
    LineToIdentify l;
    l.idThirdParty = 1;
    l.title = QStringLiteral("Sous le ciel de Paris");
    l.authors = QStringLiteral("Giraud / Dréjac");
    int idCode = 0, slot = 0;
    QCOMPARE(ident.identify(l, idCode, slot, false, false, true), 105);
    QCOMPARE(idCode, 6);
    QCOMPARE(slot, -1);
    l.code[1] = QStringLiteral("ANY");
    QCOMPARE(ident.identify(l, idCode, slot, false, false, true), int(IdNotFound));

    // the user's choice for a line with two codes is learnt twice, and the
    // next line with either code is found without asking
    WorkIdentification pass(*d.c, 1, QStringLiteral("ISRC,ISWC"));
    ScriptedAsker user;
    user.answers.insert(QStringLiteral("Two codes"), {AskAnswer::Chosen, 102});
    pass.asker = &user;
    LineToIdentify two;
    two.idThirdParty = 1;
    two.idImport = -1;
    two.title = QStringLiteral("Two codes");
    two.code[0] = QStringLiteral("NEW-ISRC");
    two.codeType[0] = QStringLiteral("ISRC");
    two.code[1] = QStringLiteral("NEW-ISWC");
    two.codeType[1] = QStringLiteral("ISWC");
    QCOMPARE(pass.identify(two, idCode, slot, true, false, true), 102);
    QVERIFY(idCode > 100);
    QCOMPARE(d.scalar(QStringLiteral(
                 "SELECT count(*) FROM codesoeuvres WHERE idoeu = 102 AND code LIKE 'NEW-%' AND idimport IS NULL")),
             QStringLiteral("2"));
    LineToIdentify again;
    again.idThirdParty = 1;
    again.title = QStringLiteral("Other title");
    again.code[2] = QStringLiteral("NEW-ISWC");
    again.codeType[2] = QStringLiteral("ISWC");
    QCOMPARE(pass.identify(again, idCode, slot, true, false, true), 102);
    QCOMPARE(slot, 3);
    QCOMPARE(user.asked, QStringList({"Two codes"}));
    // skip and cancel
    LineToIdentify other;
    other.title = QStringLiteral("Unknown");
    QCOMPARE(pass.identify(other, idCode, slot, true, false, true), int(IdCancelled));
    user.answers.insert(QStringLiteral("Unknown"), {AskAnswer::Skip, -1});
    QCOMPARE(pass.identify(other, idCode, slot, true, false, true), int(IdSkipped));
    QCOMPARE(idCode, -1);
    // choosing for a work that already holds the code keeps its row
    user.answers.insert(QStringLiteral("Known"), {AskAnswer::Chosen, 100});
    LineToIdentify known;
    known.title = QStringLiteral("Known");
    known.idThirdParty = 2;
    known.code[0] = QStringLiteral("FRZ039800001");
    known.codeType[0] = QStringLiteral("ISWC");
    d.c->exec(QStringLiteral("INSERT INTO codesoeuvres (idoeu, codetype, code) VALUES (100, 'ISWC', 'FRZ039800001')"));
    const int before = d.scalar(QStringLiteral("SELECT count(*) FROM codesoeuvres")).toInt();
    QCOMPARE(pass.identify(known, idCode, slot, true, false, true), 100);
    QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM codesoeuvres")).toInt(), before);
    QCOMPARE(d.scalar(QStringLiteral("SELECT idoeu FROM codesoeuvres WHERE idcodeoeuvre = %1").arg(idCode)),
             QStringLiteral("100"));
}

void TestMatchWorks::workCreatedFromALine()
{
    Db d;
    d.c->exec(QStringLiteral("INSERT INTO societes (idsociete, nom) VALUES (7, 'Éditions')"));
    WorkIdentification ident(*d.c, 1, QStringLiteral("ISRC"));
    const QString title = QString(150, u'é');
    const QString authors = QString(80, u'a');
    ident.FieldList = {{"code", ""},
                       {"code2", "C2"},
                       {"sacem_creator1_name", "Piaf"},
                       {"sacem_creator1_role", "CA"},
                       {"filmtitle", QString(90, u'f')}};
    LineToIdentify l;
    l.idThirdParty = 1;
    l.idImport = 5;
    l.title = title;
    l.authors = authors;
    int idCode = 0, slot = 0;
    const int w = ident.identify(l, idCode, slot, false, true, true);
    QVERIFY(w > 0);
    // cut to 100 and 50; cocv from the line's first code even when empty;
    // the one company
    QCOMPARE(
        d.scalar(QStringLiteral(
                     "SELECT length(titrelong) || '|' || cocv || '|' || idsociete || '|' || idimport || '|' || repnom1 "
                     "|| '|' || reprole1 || '|' || length(contrattiredufilm) FROM oeu WHERE idoeu = %1")
                     .arg(w)),
        QStringLiteral("100||7|5|Piaf|CA|60"));
    QCOMPARE(
        d.scalar(QStringLiteral("SELECT codetype || '|' || length(titre) || '|' || length(auteur) || '|' || idimport "
                                "FROM codesoeuvres WHERE idcodeoeuvre = %1")
                     .arg(idCode)),
        QStringLiteral("T+A|100|50|5"));
    // found again by the cut title and authors
    QCOMPARE(ident.identify(l, idCode, slot, false, false, true), w);
    // two companies: none chosen; no "code": the second code
    d.c->exec(QStringLiteral("INSERT INTO societes (idsociete, nom) VALUES (8, 'Autre')"));
    ident.FieldList = {{"code2", "C2"}, {"code3", "C3"}};
    const int w2 = ident.createWorkFromLine(QStringLiteral("Deux"), -1);
    QCOMPARE(
        d.scalar(QStringLiteral(
                     "SELECT COALESCE(idsociete::text, '-') || '|' || cocv || '|' || COALESCE(idimport::text, '-') "
                     "FROM oeu WHERE idoeu = %1")
                     .arg(w2)),
        QStringLiteral("-|C2|-"));
}

void TestMatchWorks::foundCodes()
{
    Db d;
    const int a = d.import(1);
    d.c->exec(QStringLiteral(R"(
        INSERT INTO oeu (idoeu, titrelong) VALUES (1, 'Un'), (2, 'Deux');
        INSERT INTO codesoeuvres (idoeu, codetype, code) VALUES (2, 'ISRC', 'HAVE');
        INSERT INTO rights (idimport, idthirdparty, idoeu, title, authors, codetype, code, codetype2, code2) VALUES
            (%1, 1, 1, 'Un', 'X', 'ISRC', 'C1', 'ISWC', 'S1'),
            (%1, 1, 1, 'Un', 'X', 'ISRC', 'C1', 'ISWC', 'S2'),
            (%1, 1, 1, 'Un bis', 'X', 'ISRC', 'C1', NULL, NULL),
            (%1, 1, 2, 'Deux', NULL, 'ISRC', 'HAVE', NULL, NULL),
            (%1, 1, 2, 'Deux', NULL, 'internal', '77', NULL, NULL),
            (%1, 1, NULL, 'Sans', NULL, 'ISRC', 'NONE', NULL, NULL);
    )")
                  .arg(a));
    // one code per work, only the first slot, none for lines without work
    QCOMPARE(CreateFoundCodes(*d.c, a), 2);
    QCOMPARE(
        d.rows(QStringLiteral(
            "SELECT idoeu || ':' || codetype || ':' || code || ':' || titre || ':' || idthirdparty || ':' || idimport "
            "FROM codesoeuvres WHERE idimport IS NOT NULL ORDER BY 1")),
        QStringLiteral("1:ISRC:C1:Un:1:%1 2:internal:77:Deux:1:%1").arg(a));
    QCOMPARE(CreateFoundCodes(*d.c, a), 0);
}

void TestMatchWorks::foundCodesFailureNamesTheWork()
{
    Db d;
    const int a = d.import(1);
    d.c->exec(QStringLiteral(
                  "INSERT INTO oeu (idoeu) VALUES (9); "
                  "INSERT INTO rights (idimport, idoeu, title, codetype, code) VALUES (%1, 9, 'T', 'ISRC', 'BAD'); "
                  "ALTER TABLE codesoeuvres ADD CONSTRAINT no_bad CHECK (code <> 'BAD')")
                  .arg(a));
    try {
        CreateFoundCodes(*d.c, a);
        QFAIL("no failure");
    } catch (const Failure& e) {
        QVERIFY2(e.message().contains(QStringLiteral("no_bad")), qPrintable(e.message()));
        QVERIFY2(e.message().endsWith(QStringLiteral("\nidoeu=9")), qPrintable(e.message()));
    }
}

void TestMatchWorks::undoCorrespondence()
{
    Db d;
    d.c->exec(QString::fromUtf8(Catalogue));
    const int a = d.import(1), b = d.import(2);
    d.c->exec(QStringLiteral("INSERT INTO rights (idimport, idthirdparty, title, codetype, code) VALUES "
                             "(%1, 1, 'a', 'ISRC', 'FRZ039800001'), (%2, 2, 'b', 'ISRC', 'FRZ039800001'), "
                             "(%1, 1, 'c', 'CoCv', '1234567')")
                  .arg(a)
                  .arg(b));
    MatchKnownWorks(*d.c, a);
    MatchKnownWorks(*d.c, b);
    UndoCorrespondence(*d.c, 1);
    QCOMPARE(d.rows(QStringLiteral(
                 "SELECT title || '>' || COALESCE(idoeu::text, '-') || '/' || COALESCE(idcodeoeuvre::text, '-') "
                 "FROM rights ORDER BY idright")),
             QStringLiteral("a>-/- b>-/- c>101/2"));
    QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM codesoeuvres WHERE idcodeoeuvre = 1")), QStringLiteral("0"));
}

void TestMatchWorks::cancelledMatchLeavesNoHalfUpdate()
{
    Db d;
    d.c->exec(QString::fromUtf8(Catalogue));
    const int a = d.import(1);
    // a statement of the size of a large import: 60 000 lines, a third of
    // them known by code, a third by title and authors
    d.c->exec(QStringLiteral("INSERT INTO rights (idimport, idthirdparty, title, authors, codetype, code) "
                             "SELECT %1, 1, CASE g % 3 WHEN 1 THEN 'Ça plane pour moi' ELSE 't' || g END, "
                             "CASE g % 3 WHEN 1 THEN 'Plastic Bertrand' END, 'ISRC', CASE g % 3 WHEN 0 THEN "
                             "'FRZ039800001' ELSE 'N' || g END "
                             "FROM generate_series(1, 60000) g")
                  .arg(a));
    // the match, kept on the server by a wait after it within the same
    // statement, as a slow match would be
    db::Query q(*d.c, QStringLiteral("SELECT automatchworks(:keys), pg_sleep(30)"));
    q.setParam(u"keys", QStringLiteral("{%1}").arg(a));
    QueryTask task(q, QueryTask::OpenQuery);
    QElapsedTimer t;
    t.start();
    task.start();
    while (d.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep' "
                                   "AND datname = current_database()"))
               == u"0"
           && t.elapsed() < 20000)
        QThread::msleep(20);
    QVERIFY(task.running());
    task.interrupt();
    QVERIFY(task.wait(10000));
    QVERIFY(t.elapsed() < 25000);
    QCOMPARE(task.result(), TExecQueryResult::eqrAbort);
    QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM rights WHERE idoeu IS NOT NULL")), QStringLiteral("0"));
    QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                     "AND state = 'active' AND pid <> pg_backend_pid()")),
             QStringLiteral("0"));
    // run to its end, the same match does its whole work
    QCOMPARE(d.scalar(QStringLiteral("SELECT automatchworks('{%1}')").arg(a)), QStringLiteral("40000"));
}

VESK_TEST_MAIN(TestMatchWorks)
#include "tst_matchworks.moc"
