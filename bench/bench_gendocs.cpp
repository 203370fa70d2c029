// Generates 1 000 letters to PDF (one per work, a letter template with
// merge fields over the work's context) through the document generator,
// and prints the time beside the converter's floor measured in the same
// run: one merged DOCX copied 1 000 times and converted to PDF by the same
// starts of LibreOffice (a batch of 200 files a start). Also prints the
// merge alone (to DOCX) and the writing of the PDF files' information.
//
// bench_gendocs [letters [database]]: the database (default
// vesk_bench_gendocs) is dropped and made again from the program's
// start-up scripts. Uses the server named by PGHOST / PGPORT / PGUSER.
#include "statements/GenDocs.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/docs/PdfConverter.h"
#include "platform/docs/PdfJoin.h"
#include "shell/Prompter.h"
#include "testsupport/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace vesk;

namespace {
class StderrPrompter final : public Prompter {
public:
    void showMessage(const QString& text, MessageKind) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    Answer ask(const QString&, const QList<Answer>& buttons, MessageKind) override
    {
        return buttons.value(0, Answer::Ok);
    }
    void notify(const QString&, const QString&) override {}
    std::optional<QString> askText(const QString&, const QString&, const QString&, bool) override { return {}; }
};

// Works with two authors each, the shape of a catalogue.
void fill(db::Connection& c, int works)
{
    c.exec(QStringLiteral("INSERT INTO roles (role, libelle, type) VALUES ('A','Auteur','A'),('C','Compositeur','A') "
                          "ON CONFLICT DO NOTHING"));
    c.exec(QStringLiteral("INSERT INTO ad (idad, nom) SELECT g, 'Auteur numéro ' || g FROM generate_series(1, 300) g"));
    db::Query q(c,
                QStringLiteral("INSERT INTO oeu (idoeu, titrelong, duree_text) SELECT g, 'Chanson de l''été n° ' || g, "
                               "'03:' || lpad((g % 60)::text, 2, '0') FROM generate_series(1, :n) g"));
    q.setParam("n", works);
    q.exec();
    c.exec(
        QStringLiteral("INSERT INTO copyrightad (idoeu, idad, role, lettrage) SELECT idoeu, 1 + idoeu % 300, 'A', 'A' "
                       "FROM oeu UNION ALL SELECT idoeu, 1 + (idoeu * 7) % 300, 'C', 'A' FROM oeu"));
    c.exec(QStringLiteral("REFRESH MATERIALIZED VIEW authorsnames"));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int letters = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    const QString dbname = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("vesk_bench_gendocs");
    const QString program = QStringLiteral(VESK_BENCH_SQL_DIR);
    const QString tmpl = QStringLiteral(VESK_BENCH_TEMPLATES) + QStringLiteral("/lettre_simple.docx");
    StderrPrompter prompter;
    Prompter::install(&prompter);
    try {
        const auto conn = test::databaseFromScripts(dbname, program);
        db::Connection& c = *conn;
        fill(c, letters);

        QTemporaryDir out;
        TGenDocs g(c, program);
        QList<GenDocsJob> jobs;
        for (int i = 1; i <= letters; ++i)
            jobs << GenDocsJob{tmpl, QDir(out.path()).filePath(QStringLiteral("W%1_Lettre.pdf").arg(i)),
                               QStringLiteral("oeuvre"), i};

        QElapsedTimer clock;
        clock.start();
        g.GenerateAll(jobs, QStringLiteral("PDF"), true);
        const double fullS = clock.elapsed() / 1000.0;
        if (g.nbErrors)
            std::fprintf(stderr, "%s\n", qPrintable(g.messages().join(u'\n')));
        int made = 0;
        for (const GenDocsJob& j : jobs)
            made += QFile::exists(j.filename) ? 1 : 0;

        // the merge alone
        QList<GenDocsJob> docx = jobs;
        for (GenDocsJob& j : docx)
            j.filename.replace(QStringLiteral(".pdf"), QStringLiteral(".docx"));
        clock.restart();
        g.GenerateAll(docx, QStringLiteral("DOCX"), true);
        const double mergeS = clock.elapsed() / 1000.0;

        // the floor: one merged letter, converted 1 000 times in one start
        QTemporaryDir floor;
        QStringList copies;
        for (int i = 1; i <= letters; ++i) {
            copies << QDir(floor.path()).filePath(QStringLiteral("copy%1.docx").arg(i));
            QFile::copy(docx.first().filename, copies.last());
        }
        clock.restart();
        const QStringList floorPdfs =
            docs::PdfConverter::toPdf(copies, QDir(floor.path()).filePath(QStringLiteral("pdf")));
        const double floorS = clock.elapsed() / 1000.0;
        // the document information the generator writes into each PDF
        clock.restart();
        for (const QString& pdf : floorPdfs)
            docs::SetPdfInfo(pdf, QStringLiteral("Lettre"), QStringLiteral("Vesk"), QStringLiteral("Vesk 11.1.0"));
        const double infoS = clock.elapsed() / 1000.0;

        std::printf("letters: %d (%d PDF files written, %d errors)\n", letters, made, g.nbErrors);
        std::printf("generated to PDF:               %8.2f s  (%6.1f ms a letter)\n", fullS, 1000.0 * fullS / letters);
        std::printf("converter alone, same run:      %8.2f s  (%6.1f ms a letter)  <- floor\n", floorS,
                    1000.0 * floorS / letters);
        std::printf("PDF information alone:          %8.2f s  (%6.1f ms a letter)\n", infoS, 1000.0 * infoS / letters);
        std::printf("merge alone (DOCX):             %8.2f s  (%6.1f ms a letter)\n", mergeS,
                    1000.0 * mergeS / letters);
        std::printf("generation / floor:             %8.2f\n", fullS / floorS);
        return made == letters ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(FailureText(e)));
        return 1;
    }
}
