// The document generator on a real database: a template of each kind
// merged, the DOCX read back and its PDF's text exactly as expected,
// nested contexts and tables repeating per row; the log and its counters;
// the failures of a generation; filter values that never become SQL;
// assemblies that leave no temporary file behind.
#include "GenDocsFixture.h"

#include "statements/GenDocs.h"

#include "platform/core/Failure.h"

#include "testsupport/PdfText.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

// The folder from which the generator reads its definitions, taken from the environment. It is
// empty when the variable is not set, and a folder without definitions makes Generate fail, see
// missingDefinitions.
QString programFolder()
{
    return qEnvironmentVariable("VESK_PROGRAM_FOLDER");
}

QString pdfText(const QString& pdf)
{
    // -layout keeps the columns of a line side by side, so a table row comes out as one line; the
    // final dash sends the text to standard output.
    return vesk::test::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// The non-empty lines, blanks runs made single.
QStringList lines(const QString& text)
{
    QStringList out;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (QString l : text.split(u'\n')) {
        // \s also covers the tabs and the form feed that pdftotext puts between pages, so page
        // breaks leave no trace in the comparison.
        l.replace(blanks, QStringLiteral(" "));
        l = l.trimmed();
        if (!l.isEmpty())
            out << l;
    }
    return out;
}

// Unlike lines(), this keeps tabs and empty lines, so the DOCX is compared exactly as it was
// merged.
QStringList docxLines(const QString& file)
{
    return docs::WordDocument::load(file).plainText().split(u'\n');
}

} // namespace

// Each slot and each data row starts with a new fixture and a new generator, so the log, the error
// counter, the variables and the open contexts start empty.
class TestGenDocs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        f = std::make_unique<GenDocsFixture>();
        g = std::make_unique<TGenDocs>(*f->c, programFolder());
    }
    void cleanup()
    {
        // The generator was built on the fixture's connection and has to go before it.
        g.reset();
        f.reset();
    }

    // Each kind of template, as DOCX then as PDF: the same text.
    void templates_data()
    {
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QString>("context");
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("errors");
        // The one expected error is the field "champ inexistant": its message is merged into the
        // text and the generation goes on to the end.
        QTest::newRow("work letter") << "lettre_oeuvre.docx"
                                     << "oeuvre" << 1
                                     << QStringList{"Objet : La Nuit",
                                                    "Auteurs : Alain Auteur, Claire Compositrice",
                                                    "Éditeurs :",
                                                    "Coéditions Nord (CE) pour La Nuit",
                                                    "Éditions Zel (E) pour La Nuit",
                                                    "Nombre d'ayants droit : 5",
                                                    "Contrôlés : 1",
                                                    "Créateurs : Alain Auteur et Claire Compositrice",
                                                    "Rôle A : Alain Auteur",
                                                    "",
                                                    "Rôle C : Claire Compositrice",
                                                    "",
                                                    "Rôle CE : Coéditions Nord",
                                                    "",
                                                    "Rôle E : Éditions Zel",
                                                    "",
                                                    "Rôle SE : Zel Music GmbH",
                                                    "En lettres : douze virgule cinquante",
                                                    "Variable : Alpha Beta",
                                                    "Calcul : 3",
                                                    "Absent : ERREUR: DOCVARIABLE champ inexistant NON TROUVÉ !",
                                                    "",
                                                    "",
                                                    "",
                                                    "Boîte : La Nuit",
                                                    "Fin."}
                                     << 1;
        QTest::newRow("group") << "groupe.docx"
                               << "groupe" << 1
                               << QStringList{"Groupe : Best of: vol. 2 (3 œuvres)",
                                              "L'Aube\t\t02:10",
                                              "La Nuit\tAlain Auteur, Claire Compositrice\t03:00",
                                              "Le Jour\tL'Écho\t04:15",
                                              "",
                                              "Fin du relevé"}
                               << 0;
        QTest::newRow("tag") << "tag.docx"
                             << "tag" << 7 << QStringList{"Tag : Pop", "- Best of: vol. 2", "- Zénith", "Groupes : 2"}
                             << 0;
        // a quote and an invoice of the same lines
        const QStringList body{
            "Client : Agence Lumière",    "La Nuit\t2\t100,00\t200,00",
            "Le Jour\t1\t867,34\t867,34", "",
            "Total HT : 1067,34",         "TVA : 213,47",
            "Total TTC : 1280,81",        "Soit mille deux cent quatre-vingts virgule quatre-vingt un euros"};
        // The body is the same for both kinds: 2 × 100 + 867.34 = 1067.34, VAT at 20 % is 213.468,
        // shown as 213,47, and the total is shown as 1280,81, which is also the amount spelled out
        // in words.
        QTest::newRow("quote") << "devis.docx"
                               << "devis" << 1 << QStringList{"Devis n° DV2024-0001 du 05/03/2024"} + body << 0;
        // An invoice adds what was paid: 100 + 200 = 300, then one line for each payment.
        QTest::newRow("invoice") << "facture.docx"
                                 << "facture" << 2
                                 << QStringList{"Facture n° F2024-0001 du 05/03/2024"} + body
                                        + QStringList{"Déjà réglé : 300,00", "Règlement du 01/04/2024 : 100,00",
                                                      "Règlement du 02/05/2024 : 200,00"}
                                 << 0;
    }
    void templates()
    {
        QFETCH(QString, templateName);
        QFETCH(QString, context);
        QFETCH(int, id);
        QFETCH(QStringList, expected);
        QFETCH(int, errors);
        RecordingPrompter prompter;
        const QString docx = f->out("out.docx");
        // Generate returns the path of the file it was asked for.
        QCOMPARE(g->Generate(f->tmpl(templateName), docx, context, "DOCX", id, false), docx);
        QCOMPARE(docxLines(docx), expected);
        QVERIFY2(g->nbErrors == errors, qPrintable(g->messages().join("\n")));
        // The merge errors expected above go to the log and the counter; none of them may open a
        // dialog.
        QCOMPARE(prompter.messages, QStringList{});

        const QString pdf = f->out("out.pdf");
        // Title and creator are properties of the generator, to be set before the call that writes
        // the PDF. The author is expected to be there without being set.
        g->PdfTitle = templateName;
        g->PdfCreator = "Vesk 11.1.0";
        g->Generate(f->tmpl(templateName), pdf, context, "PDF", id, false);
        QProcess info;
        info.start("pdfinfo", {pdf});
        info.waitForFinished(30000);
        const QString meta = QString::fromUtf8(info.readAllStandardOutput());
        // The name is escaped because its dot would match any character in the pattern; the spaces
        // after the colon are pdfinfo's padding.
        QVERIFY2(meta.contains(QRegularExpression("Title: +" + QRegularExpression::escape(templateName) + "\n")),
                 qPrintable(meta));
        QVERIFY2(meta.contains(QRegularExpression("Author: +Vesk\n")), qPrintable(meta));
        QVERIFY2(meta.contains(QRegularExpression("Creator: +Vesk 11.1.0\n")), qPrintable(meta));
        // Still the count of one merge: the counter restarts with each generation, so the error of
        // the DOCX run is not added to this one.
        QVERIFY2(g->nbErrors == errors, qPrintable(g->messages().join("\n")));
        QStringList want;
        // Brings the expected lines to the form lines() gives the PDF text: tabs and runs of
        // blanks become one space, and empty lines are left out.
        for (QString l : expected)
            if (!(l = l.replace(u'\t', u' ').simplified()).isEmpty())
                want << l;
        // Joined into one text, so that a failure prints the content and not just a differing list
        // size.
        QCOMPARE(lines(pdfText(pdf)).join(u'\n'), want.join(u'\n'));
    }

    // The work letter's pictures: a QR code of 75 × 75 pixels at level M
    // and a JPEG half the text width.
    void pictures()
    {
        g->Generate(f->tmpl("lettre_oeuvre.docx"), f->out("l.docx"), "oeuvre", "DOCX", 1, false);
        const docs::WordDocument d = docs::WordDocument::load(f->out("l.docx"));
        const QDomNodeList blips = d.body().elementsByTagName("a:blip");
        QCOMPARE(blips.count(), 2);
        // A picture in a DOCX is named through a relationship id. The target it leads to is
        // relative to the word folder, hence the prefix added below to find the part.
        const QString png = d.package().relationshipTarget(blips.at(0).toElement().attribute("r:embed"));
        QImage qr;
        QVERIFY2(qr.loadFromData(d.package().part("word/" + png)), qPrintable(png));
        QCOMPARE(qr.size(), QSize(75, 75));
        QVERIFY(qr.hasAlphaChannel());
        const QDomNodeList extents = d.body().elementsByTagName("wp:extent");
        // The second picture is as wide as half the text and half as high as it is wide. Both
        // values are whole EMU, so the integer division has to match the generator's.
        QCOMPARE(extents.at(1).toElement().attribute("cx").toLongLong(), d.textWidthEmu() / 2);
        QCOMPARE(extents.at(1).toElement().attribute("cy").toLongLong(), d.textWidthEmu() / 4);
        QVERIFY(g->messages().contains("DOCVARIABLE qrcode: text=T-123.456.789-0 "));
    }

    void log()
    {
        g->Generate(f->tmpl("lettre_oeuvre.docx"), f->out("l.docx"), "oeuvre", "DOCX", 1, false);
        const QStringList m = g->messages();
        // contains() on a string list looks for a whole entry, so the leading and trailing blanks
        // of these messages are part of what is checked.
        QVERIFY(m.contains("  Records : 1"));
        QVERIFY(m.contains("DOCVARIABLE set: nom -> Alpha Beta "));
        QVERIFY(m.contains("DOCVARIABLE get: nom -> Alpha Beta "));
        QVERIFY(m.contains("DOCVARIABLE eval: 1.5*2 "));
        QVERIFY(m.contains("DOCVARIABLE floatenlettres: 12,50 : douze virgule cinquante "));
        QVERIFY(m.contains("  count: 5"));
        QVERIFY(m.contains("  select: nom -> Alain Auteur et Claire Compositrice"));
        QVERIFY(m.contains("Erreur:   DOCVARIABLE champ inexistant NON TROUVÉ !"));
        // A nested document logs its full path, context, parent id, filter and distinct field; the
        // last is empty here.
        QVERIFY(
            m.contains(QString("DOCVARIABLE doc: \"%1\" oeuvre:copyright id=1 filter=(cop_role~'^(E|CE)$') distinct=")
                           .arg(f->tmpl("editeurs.docx"))));
        QVERIFY(m.contains(QString("Loading %1").arg(f->tmpl("sous/par_role.docx"))));
        // nested contexts went when their fields were done; the main one stays
        QCOMPARE(g->adsl.Count(), 1);
        // Nested templates may lie in subfolders, such as sous/par_role.docx, and the folder stack
        // has to be empty again once they are merged.
        QVERIFY(g->DirStack.isEmpty());
    }

    // Filter text reaches the server as parsed operators and bound values:
    // quotes and SQL in a value select nothing and break nothing; a quote
    // in a distinct value reads back whole.
    void filterValuesAreBound()
    {
        // Contexts are opened directly here and not through Generate, so the definitions have to
        // be loaded first.
        g->LoadDefinitions();
        // Opens a context on work 1 and returns its number of rows, or -1 if the query did not
        // open. The context is deleted before returning, so the calls do not pile up in adsl.
        auto count = [&](const QString& filter) {
            int index = -1;
            // OpenContext sets index to the place of the new context in adsl, which the following
            // lines use to reach its query.
            g->OpenContext(index, "doc", "oeuvre:copyright", filter, {}, {}, {}, {1, -1, -1});
            const int n = g->adsl.GetItem(index)->q->isActive() ? g->adsl.GetItem(index)->q->rowCount() : -1;
            g->adsl.Delete(index);
            return n;
        };
        RecordingPrompter prompter;
        QCOMPARE(count("(nom='Éditions Zel')"), 1);
        // A doubled quote is one quote inside the value. The server is asked for a name reading x'
        // OR '1'='1, and there is none.
        QCOMPARE(count("(nom='x'' OR ''1''=''1')"), 0);
        QCOMPARE(count("(nom='x'');DELETE FROM copyrightad;--')"), 0);
        // The rows are all still there after the DELETE in the previous filter, which was compared
        // as a name and not executed.
        QCOMPARE(f->scalar("SELECT count(*) FROM copyrightad"), QStringLiteral("6"));
        // an unquoted value is one value too: the server refuses it as a Boolean
        QCOMPARE(count("(cop_iscontrolled=TRUE OR TRUE)"), -1);
        // The refusal by the server is counted as an error and does not throw.
        QVERIFY(g->nbErrors > 0);
        // a filter that failed to parse is reported and never sent: the
        // context stays closed, the log says why, the server said nothing
        for (const QString& bad : {QStringLiteral("(zz='x')"), QStringLiteral("nom='x'&nom='y'")}) {
            const QStringList before = g->messages();
            QCOMPARE(count(bad), -1);
            // Keeps only the messages added by this filter, so those of the earlier ones cannot
            // satisfy the checks.
            const QStringList added = g->messages().mid(before.size());
            // The size is tested first because last() must not be called on an empty list; &&
            // stops before it.
            QVERIFY2(added.size() >= 1
                         && added.last().contains(QStringLiteral("Filtre non valide, contexte non ouvert : "
                                                                 "oeuvre:copyright filter=")
                                                  + bad),
                     qPrintable(added.join(QLatin1Char('\n'))));
            // "syntax" is the word PostgreSQL uses to refuse malformed SQL; finding it would mean
            // that the filter had been sent after all.
            for (const QString& line : added)
                QVERIFY2(!line.contains(QStringLiteral("syntax")), qPrintable(line));
        }
        // distinct values with a quote: the filter of each row selects it again
        int index = -1;
        g->OpenContext(index, "distinct", "oeuvre:copyright", {}, "nom", {}, {}, {2, -1, -1});
        // Each row of a distinct context carries the filter that selects its own value, with the
        // quote in L'Écho doubled as the filter syntax requires.
        const QString distinct = g->adsl.GetItem(index)->q->value("distinctfilter").toString();
        QCOMPARE(distinct, QStringLiteral("(nom='L''Écho')"));
        g->adsl.Delete(index);
        // The index goes back to -1 because it still holds the place of the context just deleted.
        index = -1;
        g->OpenContext(index, "doc", "oeuvre:copyright", distinct, {}, {}, {}, {2, -1, -1});
        // The generated filter is parsed like a written one and finds the row it came from.
        QCOMPARE(g->adsl.GetItem(index)->q->rowCount(), 1);
    }

    void unknownFormat()
    {
        try {
            // The format is case-sensitive: "docx" is refused where "DOCX" is accepted. The check
            // comes before any work, so neither a file nor a log entry may appear.
            g->Generate(f->tmpl("devis.docx"), f->out("x.docx"), "devis", "docx", 1, false);
            QFAIL("no failure");
        } catch (const Failure& e) {
            QCOMPARE(e.message(), QStringLiteral("Unknown fileformat docx"));
        }
        QVERIFY(!QFile::exists(f->out("x.docx")));
        QVERIFY(g->messages().isEmpty());
    }

    void missingTemplate()
    {
        const QString missing = f->tmpl("absent.docx");
        // A missing template does not throw. It is logged and counted as one error, and a document
        // without text is still written.
        g->Generate(missing, f->out("x.docx"), "devis", "DOCX", 1, false);
        QVERIFY(g->messages().contains("Erreur: Modèle introuvable : " + missing));
        QCOMPARE(g->nbErrors, 1);
        QCOMPARE(docs::WordDocument::load(f->out("x.docx")).plainText(), QString());
    }

    void missingDefinitions()
    {
        QTemporaryDir empty;
        // A second generator on the same connection, with a folder that holds no definitions.
        // Unlike a missing template, this stops the generation with a Failure.
        TGenDocs other(*f->c, empty.path());
        QVERIFY_THROWS_EXCEPTION(Failure,
                                 other.Generate(f->tmpl("devis.docx"), f->out("x.docx"), "devis", "DOCX", 1, false));
    }

    void unknownContextMergesWithoutData()
    {
        // An unknown context does not stop the merge: the fixed text "Tag : " is kept and the
        // field after it stays empty.
        g->Generate(f->tmpl("tag.docx"), f->out("x.docx"), "inconnu", "DOCX", 7, false);
        // the nested field reports its context, the fields stay empty
        QCOMPARE(docxLines(f->out("x.docx")).first(), QStringLiteral("Tag : "));
    }

    void overwriteRefused()
    {
        RecordingPrompter prompter;
        const QString file = f->out("x.docx");
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("ancien");
        // Closed before the generation, so that the content is on disk when the generator finds
        // the file.
        old.close();
        prompter.answers.enqueue(Answer::No);
        // The path is returned after a refusal too, so the result does not tell whether the file
        // was written. The old content read back below does.
        QCOMPARE(g->Generate(f->tmpl("tag.docx"), file, "tag", "DOCX", 7, false), file);
        QCOMPARE(prompter.messages, QStringList{file + " existe déjà, l'écraser ?"});
        QFile back(file);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), QByteArray("ancien"));
        // The same call with the other answer replaces the file, which shows that the refusal left
        // nothing behind that would block the next generation.
        prompter.answers.enqueue(Answer::Yes);
        g->Generate(f->tmpl("tag.docx"), file, "tag", "DOCX", 7, false);
        QCOMPARE(docxLines(file).first(), QStringLiteral("Tag : Pop"));
    }

    // Variables live as long as the generator; counters start again.
    void twoGenerations()
    {
        g->Generate(f->tmpl("lettre_oeuvre.docx"), f->out("a.docx"), "oeuvre", "DOCX", 1, false);
        QCOMPARE(g->nbErrors, 1);
        g->Vars.insert("reste", "toujours");
        g->Generate(f->tmpl("tag.docx"), f->out("b.docx"), "tag", "DOCX", 7, false);
        // The second template has no failing field, so a counter that kept running would still
        // show 1.
        QCOMPARE(g->nbErrors, 0);
        // The variable was set by a field of the first template and is still there after the
        // second generation.
        QCOMPARE(g->Vars.value("nom"), QStringLiteral("Alpha Beta"));
        // The main context of each generation stays open, so two generations leave two.
        QCOMPARE(g->adsl.Count(), 2);
    }

    // One PDF of the pages of each part; the parts' files are gone after,
    // also when the assembly fails.
    void assemblyLeavesNoTemporaryFile()
    {
        // A temporary folder of its own makes leftovers visible: whatever remains in it comes from
        // the assembly.
        QTemporaryDir tmp;
        const QByteArray saved = qgetenv("TMPDIR");
        // On Unix, Qt takes its temporary folder from TMPDIR, and programs started from here
        // inherit the variable.
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        // The blank and the brackets in the name check that the path reaches the tools whole.
        const QString out = f->out("T7_Pop (2).pdf");
        g->GenerateAssembled({{f->tmpl("groupe.docx"), {}, "groupe", 1}, {f->tmpl("groupe.docx"), {}, "groupe", 2}},
                             "PDF", out, false);
        QVERIFY2(g->nbErrors == 0, qPrintable(g->messages().join("\n")));
        const QStringList text = lines(pdfText(out));
        // The parts keep the order of the jobs: group 1 opens the PDF, and group 2 follows
        // somewhere after it.
        QCOMPARE(text.first(), QStringLiteral("Groupe : Best of: vol. 2 (3 œuvres)"));
        QVERIFY(text.contains("Groupe : Zénith (1 œuvres)"));
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});

        // the converter fails: the joining finds no part, nothing is left
        qputenv("VESK_SOFFICE", "/bin/false");
        const QList<GenDocsJob> one{{f->tmpl("groupe.docx"), {}, "groupe", 1}};
        // A failing assembly throws, whereas a failing field in a single merge is just counted.
        // The parts must be removed on this path too.
        QVERIFY_THROWS_EXCEPTION(Failure, g->GenerateAssembled(one, "PDF", f->out("fail.pdf"), false));
        // Unset again, because the variable belongs to the whole process and later conversions
        // need the real converter.
        qunsetenv("VESK_SOFFICE");
        QVERIFY(g->nbErrors > 0);
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
        QVERIFY(!QFile::exists(f->out("fail.pdf")));
        // Put back before tmp deletes its folder, which TMPDIR must no longer name after this
        // test.
        qputenv("TMPDIR", saved);
    }

    void assemblingDocxIsRefused()
    {
        RecordingPrompter prompter;
        // The refusal is a message to the user and not a Failure, so the call returns normally and
        // writes no file.
        g->GenerateAssembled({{f->tmpl("groupe.docx"), {}, "groupe", 1}}, "DOCX", f->out("t.docx"), false);
        QCOMPARE(prompter.messages,
                 QStringList{"Assembling DOCX documents is not supported yet. Please use PDF format"});
        QVERIFY(!QFile::exists(f->out("t.docx")));
    }

private:
    std::unique_ptr<GenDocsFixture> f;
    // Declared after f, so it is destroyed before it, the same order as in cleanup().
    std::unique_ptr<TGenDocs> g;
};

// The moc output is included below because the class with Q_OBJECT is declared in this .cpp file.
VESK_TEST_MAIN(TestGenDocs)
#include "tst_gendocs.moc"
