// Reference files of the program folder kept in step with their tables:
// territories, societies, database texts and languages; the producer and
// brand codes import; the renaming of received distribution files.
#include "DataModule.h"

#include "FailureMessage.h"
#include "Prompter.h"
#include "Ravav32.h"

#include "platform/core/Ansi.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/Translations.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

namespace vesk {

// The three progress captions go to ReportStep() when their import starts.
VESK_RESOURCESTRING(DataModule, Msg_LoadingTerritories, "Chargement des Territoires");
VESK_RESOURCESTRING(DataModule, Msg_LoadingPROs, "Chargement des SPRD");
VESK_RESOURCESTRING(DataModule, Msg_LoadingProducersAndBrands, "Chargement des codes producteur/marque");
// The first %s takes the file name and the second the failure text. LoadTerritories() and
// RemplisProdMarques() pass them in that order, and a translation has to keep it.
VESK_RESOURCESTRING(DataModule, Err_ProblemReadingFile, "Problème à la lecture de %s : %s");

namespace {
const QChar TAB = u'\t';
const QString CRLF = QStringLiteral("\r\n");

// A reference file that cannot be read or written.
struct FileError : Failure {
    using Failure::Failure;
};

// The lines of a text file: the encoding its byte-order mark names, else
// `fallback` (ANSI when none is given).
QStringList readLines(const QString& path, std::optional<QStringConverter::Encoding> fallback = std::nullopt)
{
    QFile f(path);
    // Failing to open throws instead of returning an empty list, so a caller can tell an
    // unreadable file from an empty one.
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("%1 : %2").arg(path, f.errorString()));
    const QByteArray raw = f.readAll();
    QString text;
    // A byte-order mark wins over `fallback`: a sprd.csv saved as UTF-16 with its mark is read as
    // UTF-16, although LoadSprd() asks for UTF-8.
    if (const auto bom = QStringConverter::encodingForData(raw); bom) {
        QStringDecoder dec(*bom);
        text = dec(raw);
        // A mark left in the text would become part of the first header cell, and the header
        // checks of LoadTranslations() and LoadLanguages() would then refuse the file.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    } else if (fallback) {
        text = QStringDecoder(*fallback)(raw);
    } else {
        text = fromAnsi(raw);
    }
    // Splitting on LF and then dropping a final CR accepts both line endings: "a\r\nb\r\n" gives
    // "a", "b" and "", and the last empty piece is removed below, leaving two lines. Only one such
    // piece goes, so blank lines inside the file stay. An empty file gives an empty list, which is
    // why callers test isEmpty() before taking first().
    QStringList lines = text.split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Cell `n` of a tab-separated line, with the double quote passed as the quoting character. Columns
// count from 1: the header checks read "language" or "idlanguage" from column 1.
QString col(const QString& line, int n)
{
    return icwq(line, n, TAB, u'"');
}

// Replaces the whole file with `lines`, each ended by CRLF, the last one included. There is no
// byte-order mark, so readLines() without a fallback reads the result back as ANSI.
void writeAnsiLines(const QString& path, const QStringList& lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileError(QStringLiteral("%1 : %2").arg(path, f.errorString()));
    QByteArray out;
    for (const QString& l : lines)
        out += toAnsi(QString(l + CRLF));
    f.write(out);
}

// Decides whether LoadTerritories() may leave a column alone. A stored NULL never counts as equal,
// not even to an empty cell, so such a column is written with the file's value.
bool sameValue(const QVariant& stored, const QVariant& wanted)
{
    if (stored.isNull())
        return false;
    return stored == wanted;
}
} // namespace

// Loads the interface texts of each language that has a file in the program folder, in file name
// order. The language code comes from the name: texts-fr.txt is loaded as "fr".
void TDM::LoadInterfaceTexts()
{
    static const QRegularExpression name(QStringLiteral("^texts-([a-z]{2})\\.txt$"));
    const QDir folder(ProgramFolder);
    // The wildcard only narrows the listing. The expression then demands exactly two lower-case
    // letters, so texts-old.txt or texts-fr2.txt is passed over.
    for (const QString& file : folder.entryList({QStringLiteral("texts-*.txt")}, QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch m = name.match(file);
        if (m.hasMatch())
            i18n::Translations::instance().loadFile(m.captured(1), folder.filePath(file));
    }
}

// Reloads territories first, then societies. LoadTerritories() shows its own file and import
// errors and returns, so the societies are still loaded after one.
void TDM::ReloadReferenceFiles()
{
    LoadTerritories(ProgramFile(QStringLiteral("tis2.csv")));
    // LoadSprd() throws when sprd.csv cannot be read. Catching it here turns that into a message
    // and lets the caller go on.
    try {
        LoadSprd();
    } catch (const std::exception& e) {
        ShowMessage(FailureMessage(e));
    }
}

// Brings `territoires` in step with a tab-separated file, matching rows by tisn. Known territories
// get only their differing columns updated and unknown ones are inserted; a territory absent from
// the file is left as it is. All reading and comparing is done before the first change is written.
void TDM::LoadTerritories(const QString& fileName)
{
    // This has to come before the SELECT below, or the deleted row would still be indexed and a
    // file line for tisn 104 would update a row that is gone. It runs ahead of the transaction
    // opened further down and is not undone with it.
    ExecRequete(QStringLiteral("DELETE FROM territoires WHERE tisn=104 AND nom='MYANMAR' "));
    ReportStep(Msg_LoadingTerritories.text());
    try {
        db::Query t(PgConnection1, QStringLiteral("SELECT idterritoire,tisn,nom,nom_en,smallcode,longcode,isobsolete,"
                                                  "members FROM territoires"));
        t.open();
        // Maps each tisn to its row number in `t`, so a file line finds its stored row without a
        // search. If a tisn is stored twice, the later row is the one kept.
        QHash<int, int> rowOfTisn;
        for (int r = 0; r < t.rowCount(); ++r)
            rowOfTisn.insert(t.valueAt(r, t.fieldNo(u"tisn")).toInt(), r);

        // Changes are gathered first and applied together at the end.
        struct Change {
            QString sql;
            QVariantList values;
        };
        QList<Change> changes;
        // Territories already queued for insertion. `t` is not read again during the run, so
        // `rowOfTisn` does not know them, and without this set a repeated line would queue a
        // second INSERT.
        QHash<int, bool> added;

        const QStringList lines = readLines(fileName);
        const int total = int(lines.size());
        for (int i = 1; i < total; ++i) {
            if (reportProgress && i % 10 == 0)
                reportProgress(i, total);
            const QString& line = lines[i];
            const int tisn = StrToIntOrZero(GetField(line, 1, TAB));
            QString small = col(line, 2);
            // One leading apostrophe is dropped from the code: 'AF is stored as AF. Later
            // apostrophes are kept.
            if (small.startsWith(u'\''))
                small.remove(0, 1);
            // The order must match `names` below, since the two lists are walked with the same
            // index. It is not the order of the file: column 5 holds nom_en and column 4 nom. For
            // isobsolete only the exact text "t" means true, and anything else, an empty cell
            // included, means false.
            const QVariantList fileValues{small,        col(line, 3),         col(line, 5),
                                          col(line, 4), col(line, 6) == u"t", col(line, 7)};
            static const QStringList names{"smallcode", "longcode", "nom_en", "nom", "isobsolete", "members"};
            if (rowOfTisn.contains(tisn)) {
                const int r = rowOfTisn.value(tisn);
                QStringList sets;
                QVariantList values;
                for (qsizetype k = 0; k < names.size(); ++k) {
                    const QVariant stored = t.valueAt(r, t.fieldNo(names[k]));
                    if (!sameValue(stored, fileValues[k])) {
                        // The value is added before its placeholder is written, so the list size
                        // is the placeholder's number. If only longcode and members differ, the
                        // text becomes longcode=$1,members=$2 and the identifier appended
                        // afterwards takes $3.
                        values << fileValues[k];
                        sets << QStringLiteral("%1=$%2").arg(names[k]).arg(values.size());
                    }
                }
                // A territory whose columns all match yields no statement, so running the same
                // file again writes little or nothing.
                if (!sets.isEmpty()) {
                    values << t.valueAt(r, t.fieldNo(u"idterritoire"));
                    changes << Change{QStringLiteral("UPDATE territoires SET %1 WHERE idterritoire=$%2")
                                          .arg(sets.join(u','))
                                          .arg(values.size()),
                                      values};
                }
            } else if (!added.contains(tisn)) {
                added.insert(tisn, true);
                // The values follow the column list of the INSERT, not `names`: nom is item 3 of
                // `fileValues` and comes second here.
                changes << Change{
                    QStringLiteral("INSERT INTO territoires (tisn,nom,smallcode,longcode,nom_en,isobsolete,"
                                   "members) VALUES ($1,$2,$3,$4,$5,$6,$7)"),
                    {tisn, fileValues[3], fileValues[0], fileValues[1], fileValues[2], fileValues[4], fileValues[5]}};
            } else {
                // A second line for a territory added by this run updates it.
                changes << Change{
                    QStringLiteral("UPDATE territoires SET smallcode=$1,longcode=$2,nom_en=$3,nom=$4,"
                                   "isobsolete=$5,members=$6 WHERE tisn=$7"),
                    {fileValues[0], fileValues[1], fileValues[2], fileValues[3], fileValues[4], fileValues[5], tisn}};
            }
        }
        // A statement that throws skips the commit, and the guard undoes the ones before it. The
        // table therefore holds either all the gathered changes or none of them.
        db::TransactionGuard tx(PgConnection1);
        for (const Change& c : std::as_const(changes)) {
            db::exec(PgConnection1, c.sql, c.values);
        }
        tx.commit();
    } catch (const std::exception& e) {
        ShowMessage(Err_ProblemReadingFile.format({fileName, FailureText(e)}), MessageKind::Error);
    }
    // Reached after success and failure alike, so the progress display gets its closing (0, 0) in
    // both cases.
    if (reportProgress)
        reportProgress(0, 0);
}

// Brings `sprd` in step with sprd.csv, row by row through an editable query keyed on idsprd. Rows
// missing from the file are kept. An unreadable file is thrown to the caller, while a failure
// during the import ends quietly with the table unchanged.
void TDM::LoadSprd()
{
    const QString fileName = ProgramFile(QStringLiteral("sprd.csv"));
    ReportStep(Msg_LoadingPROs.text());
    db::TransactionGuard tx(PgConnection1);
    QStringList lines;
    try {
        // Unlike the other reference files, this one is taken as UTF-8 when it has no byte-order
        // mark.
        lines = readLines(fileName, QStringConverter::Utf8);
    } catch (const FileError& e) {
        if (reportProgress)
            reportProgress(0, 0);
        // Rethrown as a database error of the client side. Progress is closed first because the
        // throw skips the call at the end of the method.
        throw db::Error::client(db::ClientCode::FileError, e.message());
    }
    try {
        db::Query s(PgConnection1, QStringLiteral("SELECT * FROM sprd"));
        // Names the table and the key column that post() writes back to; the edits below depend on
        // it.
        s.setUpdateTable(QStringLiteral("sprd"), {QStringLiteral("idsprd")});
        s.open();
        const int total = int(lines.size());
        for (int i = 1; i < total; ++i) {
            if (reportProgress)
                reportProgress(i, total);
            const QString& line = lines[i];
            auto c = [&](int n) { return col(line, n).trimmed(); };
            const int id = StrToIntOrZero(col(line, 1));
            // A known id is edited in place. Otherwise a row is appended, and only then is the key
            // set.
            if (s.locate({QStringLiteral("idsprd")}, {id})) {
                s.edit();
            } else {
                s.append();
                s.setValue(u"idsprd", id);
            }
            const QString name = c(2).toUpper();
            const QString country = c(5).toUpper();
            // The isNull() test makes a NULL column take the file's value even when that value is
            // empty, whatever text() gives for NULL. The same holds for the country.
            if (s.text(u"name") != name || s.isNull(u"name"))
                s.setValue(u"name", name);
            if (s.text(u"country") != country || s.isNull(u"country"))
                s.setValue(u"country", country);
            // The flag cells count as set when anything is left after trimming, whatever the text:
            // "x" and "0" both give true, and only a blank cell gives false.
            s.setValue(u"doesperf", !c(3).isEmpty());
            s.setValue(u"doesmech", !c(4).isEmpty());
            s.setValue(u"perflocalclaim", StrToFloatOrZero(c(6)));
            s.setValue(u"mechlocalclaim", StrToFloatOrZero(c(7)));
            s.setValue(u"perfforeignclaim", StrToFloatOrZero(c(8)));
            s.setValue(u"mechforeignclaim", StrToFloatOrZero(c(9)));
            const int tisn = StrToIntOrZero(c(10));
            // A tisn of 0 is stored as 1, and other values are stored unchanged.
            s.setValue(u"tisn", tisn == 0 ? 1 : tisn);
            s.setValue(u"wantsagreement", !c(11).isEmpty());
            s.post();
        }
        // One commit for the whole file: a bad line anywhere leaves no society half imported.
        tx.commit();
    } catch (const std::exception&) {
        // Rolled back by the guard, without a message.
    }
    if (reportProgress)
        reportProgress(0, 0);
}

// Adds the translations of translations.csv that the table lacks. A row already there keeps its
// text even if the file's differs. A missing or empty file is no error, but one that exists and
// cannot be opened throws FileError to the caller.
void TDM::LoadTranslations()
{
    const QString fileName = ProgramFile(QStringLiteral("translations.csv"));
    if (!QFile::exists(fileName))
        return;
    const QStringList lines = readLines(fileName);
    if (lines.isEmpty())
        return;
    const QString& h = lines.first();
    // The header must carry these four names in this order and case. Without the test, a file with
    // other columns would fill the table with misplaced texts.
    if (col(h, 1) != u"language" || col(h, 2) != u"context" || col(h, 3) != u"token" || col(h, 4) != u"translation") {
        ShowMessage(QStringLiteral("Le fichier translations.csv n'est pas au format attendu."), MessageKind::Error);
        return;
    }
    if (!qTranslations.isActive())
        qTranslations.open();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString lang = col(lines[i], 1), ctx = col(lines[i], 2), token = col(lines[i], 3);
        // Language, context and token together form the key, so the same token may appear once for
        // each language and context.
        if (qTranslations.locate({QStringLiteral("language"), QStringLiteral("context"), QStringLiteral("token")},
                                 {lang, ctx, token}))
            continue;
        qTranslations.append();
        qTranslations.setValue(u"language", lang);
        qTranslations.setValue(u"context", ctx);
        qTranslations.setValue(u"token", token);
        qTranslations.setValue(u"translation", col(lines[i], 4));
        qTranslations.post();
    }
}

// Adds the languages of languages.csv whose idlanguage is not stored yet; existing rows are not
// updated. A missing or empty file is passed over, as in LoadTranslations().
void TDM::LoadLanguages()
{
    const QString fileName = ProgramFile(QStringLiteral("languages.csv"));
    if (!QFile::exists(fileName))
        return;
    const QStringList lines = readLines(fileName);
    if (lines.isEmpty())
        return;
    // Serves twice: as the expected header, where name k stands in file column k + 1, and as the
    // parameter names of the INSERT below. Renaming an entry means changing both the file format
    // and the statement.
    static const QStringList header{"idlanguage", "code639_1", "code639_2t", "code639_2b", "name_en", "codeboem"};
    for (int k = 0; k < 6; ++k)
        if (col(lines.first(), k + 1) != header[k]) {
            ShowMessage(QStringLiteral("Le fichier languages.csv n'est pas au format attendu."), MessageKind::Error);
            return;
        }
    db::Query present(PgConnection1,
                      QStringLiteral("SELECT idlanguage,code639_1,code639_2t,code639_2b,name_en,codeboem "
                                     "FROM languages"));
    present.open();
    QSet<int> ids;
    for (int r = 0; r < present.rowCount(); ++r)
        ids.insert(present.valueAt(r, 0).toInt());
    db::Query insert(PgConnection1, QStringLiteral("INSERT INTO languages (idlanguage,code639_1,code639_2t,code639_2b,"
                                                   "name_en,codeboem) VALUES (:idlanguage,:code639_1,:code639_2t,"
                                                   ":code639_2b,:name_en,:codeboem)"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const int id = StrToIntOrZero(col(lines[i], 1));
        if (ids.contains(id))
            continue;
        insert.setParam(u"idlanguage", id);
        for (int k = 1; k < 6; ++k)
            insert.setParam(header[k], col(lines[i], k + 1));
        insert.exec();
        // Remembering the new id makes a second line with the same id be skipped instead of
        // inserted again.
        ids.insert(id);
    }
}

// Writes the whole translations table in the layout LoadTranslations() reads. The header must stay
// equal to the one tested there, or an exported file could not be loaded again.
void TDM::SaveTranslations(const QString& fileName)
{
    if (!qTranslations.isActive())
        qTranslations.open();
    QStringList out{QStringLiteral("language\tcontext\ttoken\ttranslation")};
    for (int r = 0; r < qTranslations.rowCount(); ++r) {
        auto v = [&](const char* f) { return qTranslations.valueAt(r, qTranslations.fieldNo(f)).toString(); };
        out << v("language") + TAB + v("context") + TAB + v("token") + TAB + v("translation");
    }
    writeAnsiLines(fileName, out);
}

// Counterpart of LoadLanguages(): the selected columns, the header line and the cells must keep
// the same order, since the cells are taken by position.
void TDM::SaveLanguages(const QString& fileName)
{
    db::Query q(PgConnection1, QStringLiteral("SELECT idlanguage,code639_1,code639_2t,code639_2b,name_en,codeboem "
                                              "FROM languages"));
    q.open();
    QStringList out{QStringLiteral("idlanguage\tcode639_1\tcode639_2t\tcode639_2b\tname_en\tcodeboem")};
    for (int r = 0; r < q.rowCount(); ++r) {
        QStringList cells{QString::number(q.valueAt(r, 0).toInt())};
        for (int c = 1; c < 6; ++c)
            cells << q.valueAt(r, c).toString();
        out << cells.join(TAB);
    }
    writeAnsiLines(fileName, out);
}

// Adds the producer and brand codes of a tab-separated file that are not stored yet, then reports
// how many were added. Names of codes already known are not updated. For new codes A/1, A/1, A/2
// and B/1 it adds two producers and three brands.
void TDM::RemplisProdMarques(const QString& fileName)
{
    ReportStep(Msg_LoadingProducersAndBrands.text());
    int newProducers = 0, newBrands = 0;
    try {
        db::Query producers(PgConnection1,
                            QStringLiteral("SELECT code AS codeprod,COUNT(*) AS cnt FROM codesproducteurs "
                                           "GROUP BY code"));
        db::Query brands(PgConnection1, QStringLiteral("SELECT codeprod, codemarque, COUNT(*) AS cnt FROM codesmarques "
                                                       "GROUP BY codeprod,codemarque"));
        db::Query addProducer(PgConnection1, QStringLiteral("INSERT INTO codesproducteurs (code,nom) VALUES "
                                                            "(:codeprod,:nomprod)"));
        db::Query addBrand(PgConnection1,
                           QStringLiteral("INSERT INTO codesmarques (codeprod,codemarque,nomprod,nommarque) "
                                          "VALUES (:codeprod,:codemarque,:nomprod,:nommarque)"));
        producers.open();
        brands.open();
        // The grouped queries stand for what is stored; the sets keep the
        // same knowledge so that each line is checked without a re-read.
        QSet<QString> knownProducers;
        // Keyed on the pair, because the same brand code under two producers makes two brands.
        QSet<QPair<QString, QString>> knownBrands;
        for (int r = 0; r < producers.rowCount(); ++r)
            knownProducers.insert(producers.valueAt(r, 0).toString());
        for (int r = 0; r < brands.rowCount(); ++r)
            knownBrands.insert({brands.valueAt(r, 0).toString(), brands.valueAt(r, 1).toString()});

        const QStringList lines = readLines(fileName);
        const int total = int(lines.size());
        // Consecutive lines of one producer skip the set lookup. The starting "*" stands for no
        // previous line, so the first producer read is looked up.
        QString previous = QStringLiteral("*");
        for (int i = 1; i < total; ++i) {
            if (reportProgress && i % 100 == 0)
                reportProgress(i, total);
            const QString& line = lines[i];
            const QString prod = GetField(line, 1, TAB), brand = GetField(line, 2, TAB);
            const QString prodName = GetField(line, 3, TAB), brandName = GetField(line, 4, TAB);
            if (prod != previous && !knownProducers.contains(prod)) {
                addProducer.setParam(u"codeprod", prod);
                addProducer.setParam(u"nomprod", prodName);
                addProducer.exec();
                knownProducers.insert(prod);
                // Counted after exec() has returned, so a failed insert is not included in the
                // final message.
                ++newProducers;
            }
            previous = prod;
            if (!knownBrands.contains({prod, brand})) {
                addBrand.setParam(u"codeprod", prod);
                addBrand.setParam(u"codemarque", brand);
                addBrand.setParam(u"nomprod", prodName);
                addBrand.setParam(u"nommarque", brandName);
                addBrand.exec();
                knownBrands.insert({prod, brand});
                ++newBrands;
            }
        }
    } catch (const std::exception& e) {
        ShowMessage(Err_ProblemReadingFile.format({fileName, FailureText(e)}), MessageKind::Error);
    }
    if (reportProgress)
        reportProgress(0, 0);
    // Also shown after an error when some codes went in before it. Nothing is shown when the file
    // brought nothing new.
    if (newProducers + newBrands > 0)
        Prompter::current().notify(QStringLiteral("Producteurs et marques"),
                                   QStringLiteral("Nouveaux codes ajoutés") + CRLF + QString::number(newProducers)
                                       + QStringLiteral(" producteur(s)") + CRLF + QString::number(newBrands)
                                       + QStringLiteral(" marque(s)"));
}

// Deletes or renames received files by their name prefix and leaves all others alone.
// R25C0465RP5743012345.txt becomes f012-345.pho, and the R25G2092SR5336 family gets .dg in the
// same way. A folder that does not exist is ignored.
void TDM::RenameRepartFiles(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    // The expressions are anchored at the start only, so any ending after the six digits is
    // accepted. The four prefixes differ, so a name can match no more than one of them.
    static const QRegularExpression phoDelete(QStringLiteral("^R25C0465RP6214\\d\\d\\d\\d\\d\\d"));
    static const QRegularExpression pho(QStringLiteral("^R25C0465RP5743(\\d\\d\\d)(\\d\\d\\d).*"));
    static const QRegularExpression dgDelete(QStringLiteral("^R25G2092SR6258\\d\\d\\d\\d\\d\\d"));
    static const QRegularExpression dg(QStringLiteral("^R25G2092SR5336(\\d\\d\\d)(\\d\\d\\d).*"));
    const QString shown = IncludeBackslash(folder);
    auto rename = [&](const QString& name, const QRegularExpressionMatch& m, const QString& ext) {
        const QString target = u'f' + m.captured(1) + u'-' + m.captured(2) + ext;
        // An existing target is never overwritten: the source file stays under its old name and a
        // warning is shown. This happens when two files share the six digits but differ in what
        // follows.
        if (dir.exists(target) || !QFile::rename(dir.filePath(name), dir.filePath(target)))
            ShowMessage(QStringLiteral("Le fichier ") + shown + u'f' + m.captured(1) + u'-' + m.captured(2) + ext
                            + QStringLiteral(" existe déjà."),
                        MessageKind::Warning);
    };
    // The list is taken before the loop starts, so files renamed on the way are not visited again.
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (phoDelete.match(name).hasMatch()) {
            QFile::remove(dir.filePath(name));
            continue;
        }
        if (const auto m = pho.match(name); m.hasMatch()) {
            rename(name, m, QStringLiteral(".pho"));
            continue;
        }
        if (dgDelete.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
        else if (const auto m = dg.match(name); m.hasMatch())
            rename(name, m, QStringLiteral(".dg"));
    }
}

} // namespace vesk
