// The server's matching of works on a statement of 1,000,000 royalty lines
// against a catalogue of 50,000 works: codes of the society in the first
// slot, recordings in the second, the payer's internal numbers, titles and
// authors learnt for the payer written with other accents, case and
// punctuation, and lines no code or title knows. Printed beside a bare join
// of the same lines on the work codes (their first slot, as one UPDATE) in
// the same run, on the same table.
//
//   bench_matching [lines] [works] [database]
// Uses the server named by PGHOST / PGPORT / PGUSER; makes its own database
// from the start-up scripts beside the program.

#include "platform/core/Failure.h"
#include "royalty_import/MatchWorks.h"
#include "testsupport/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace vesk;

namespace {

double seconds(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e9;
}

void reset(db::Connection& c)
{
    c.exec(QStringLiteral("UPDATE rights SET idoeu = NULL, idcodeoeuvre = NULL WHERE idoeu IS NOT NULL"));
    c.exec(QStringLiteral("DELETE FROM codesoeuvres WHERE idimport IS NOT NULL"));
    c.exec(QStringLiteral("VACUUM ANALYZE rights"));
    c.exec(QStringLiteral("VACUUM ANALYZE codesoeuvres"));
}

qint64 count(db::Connection& c, const QString& sql)
{
    return c.exec(sql).value(0, 0).toLongLong();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 lines = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1'000'000;
    const qint64 works = argc > 2 ? QByteArray(argv[2]).toLongLong() : 50'000;
    const QString dbname = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("vesk_bench_matching");
    const QString program = qEnvironmentVariable("VESK_PROGRAM_FOLDER", QStringLiteral(VESK_BENCH_SQL_DIR));
    try {
        const auto conn = test::databaseFromScripts(dbname, program);
        db::Connection& c = *conn;
        QElapsedTimer t;
        t.start();
        // the catalogue: each work a society code (CoCv) and a recording
        // (ISRC); one in five an internal number of the payer (and another
        // payer's internal number on the same value); one in five a title
        // and authors learnt for the payer
        c.exec(QStringLiteral(R"(
            INSERT INTO thirdparty (idthirdparty, nom) VALUES (1, 'SACEM'), (2, 'Autre');
            INSERT INTO oeu (idoeu, titrelong, cocv)
                SELECT g, (ARRAY['Ça plane pour ', 'L''été indien ', 'Sous le ciel de ', 'Hymne à '])[1 + g % 4] || g, 'C' || g
                FROM generate_series(1, %1) g;
            INSERT INTO codesoeuvres (idoeu, codetype, code, idthirdparty, titre, auteur)
                SELECT g, 'CoCv', 'C' || g, NULL::integer, NULL::text, NULL::text FROM generate_series(1, %1) g
                UNION ALL SELECT g, 'ISRC', 'FRZ' || lpad(g::text, 9, '0'), NULL, NULL, NULL FROM generate_series(1, %1) g
                UNION ALL SELECT g, 'internal', (g * 7)::text, 1, NULL, NULL FROM generate_series(1, %1) g WHERE g % 5 = 0
                UNION ALL SELECT g % %1 + 1, 'internal', (g * 7)::text, 2, NULL, NULL FROM generate_series(1, %1) g WHERE g % 5 = 0
                UNION ALL SELECT g, 'T+A', left('T' || g, 40), 1,
                       (ARRAY['Ça plane pour ', 'L''été indien ', 'Sous le ciel de ', 'Hymne à '])[1 + g % 4] || g, 'Dréjac / Giraud'
                FROM generate_series(1, %1) g WHERE g % 5 = 1;
            ANALYZE oeu; ANALYZE codesoeuvres;
        )")
                   .arg(works));
        const int idimport =
            c.exec(QStringLiteral("INSERT INTO imports (itype, idthirdparty, nomfic) VALUES ('RIGHTS', 1, 'bench.csv') "
                                  "RETURNING idimport"))
                .value(0, 0)
                .toInt();
        // the statement: half the lines by the society's code, 15 % by the
        // recording in the second slot, 10 % by the internal number, 10 % by
        // the title and authors as the payer writes them, 15 % unknown
        c.exec(QStringLiteral(R"(
            INSERT INTO rights (idimport, idthirdparty, title, authors, codetype, code, codetype2, code2, amountpaid, typeofrights_text)
            SELECT %1, 1,
                   CASE WHEN k < 90 THEN 'Titre ' || w
                        ELSE upper((ARRAY['Ca plane pour ', 'L ete indien ', 'Sous le ciel de ', 'Hymne a '])[1 + (w5 + 1) % 4]) || (w5 + 1) || ' !' END,
                   CASE WHEN k < 90 THEN 'Auteur' ELSE 'DREJAC/GIRAUD' END,
                   CASE WHEN k < 50 THEN 'CoCv' WHEN k < 65 THEN 'CoCv' WHEN k < 75 THEN 'internal' WHEN k < 90 THEN 'CoCv' END,
                   CASE WHEN k < 50 THEN 'C' || w WHEN k < 65 THEN 'X' || g WHEN k < 75 THEN (w5 * 7)::text
                        WHEN k < 90 THEN 'U' || g END,
                   CASE WHEN k >= 50 AND k < 65 THEN 'ISRC' END,
                   CASE WHEN k >= 50 AND k < 65 THEN 'FRZ' || lpad(w::text, 9, '0') END,
                   (g % 1000) / 10.0, 'DEP'
            FROM (SELECT g, g % 100 AS k, (1 + (g::bigint * 7919) % %2)::integer AS w, (5 * (1 + (g::bigint * 7919) % (%2 / 5)))::integer AS w5
                  FROM generate_series(1, %3) g) s;
            ANALYZE rights;
        )")
                   .arg(idimport)
                   .arg(works)
                   .arg(lines));
        // T+A codes exist for works g % 5 = 1: w5 + 1 is one of them
        std::printf("catalogue %lld works, %lld codes; statement %lld lines; generated in %.1f s\n",
                    static_cast<long long>(works),
                    static_cast<long long>(count(c, QStringLiteral("SELECT count(*) FROM codesoeuvres"))),
                    static_cast<long long>(lines), seconds(t));

        // the bare join: the lines' first code against the work codes
        t.restart();
        const qint64 bareLines =
            c.exec(QStringLiteral(
                       "UPDATE rights r SET idoeu = c.idoeu, idcodeoeuvre = c.idcodeoeuvre FROM codesoeuvres c "
                       "WHERE r.idimport = $1::integer AND c.code = r.code AND c.codetype = r.codetype AND c.codetype "
                       "<> 'internal'"),
                   {db::toWire(idimport)})
                .rowsAffected();
        const double bare = seconds(t);
        reset(c);

        t.restart();
        const qint64 matched = c.exec(QStringLiteral("SELECT automatchworks($1::text)"),
                                      {db::toWire(QStringLiteral("{%1}").arg(idimport))})
                                   .value(0, 0)
                                   .toLongLong();
        const double server = seconds(t);
        const qint64 byTitle = count(
            c, QStringLiteral("SELECT count(*) FROM rights r JOIN codesoeuvres c ON c.idcodeoeuvre = r.idcodeoeuvre "
                              "WHERE c.codetype = 'T+A'"));
        const qint64 wrong = count(
            c, QStringLiteral("SELECT count(*) FROM rights r JOIN codesoeuvres c ON c.idcodeoeuvre = r.idcodeoeuvre "
                              "WHERE c.idoeu <> r.idoeu"));
        reset(c);

        t.restart();
        royalty::MatchKnownWorks(c, idimport);
        const double known = seconds(t);
        const qint64 codes = count(c, QStringLiteral("SELECT count(*) FROM codesoeuvres WHERE idimport IS NOT NULL"));

        std::printf("bare join on the first code : %7.2f s, %lld lines matched\n", bare,
                    static_cast<long long>(bareLines));
        std::printf(
            "automatchworks              : %7.2f s, %lld lines matched (%lld by title and authors, %lld inconsistent), "
            "%.2f x the bare join\n",
            server, static_cast<long long>(matched), static_cast<long long>(byTitle), static_cast<long long>(wrong),
            server / bare);
        std::printf(
            "match only known works      : %7.2f s (match, codes found %lld, match again), %.2f x the bare join\n",
            known, static_cast<long long>(codes), known / bare);
        c.disconnect();
        test::dropDatabase(dbname);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(FailureText(e)));
        return 1;
    }
    return 0;
}
