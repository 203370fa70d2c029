/*
 * Reads reference data from spreadsheets and from an importer run, and brings it into the database
 * or checks it against the works. Category codes, order groups and code links are written inside a
 * transaction guard, so leaving before the commit keeps nothing; the iNumerica check just reads.
 * The sheet functions walk the rows in order and run their queries one row at a time, so a row
 * sees what earlier rows of the same sheet stored. ImportOrders instead hands callbacks to
 * TImporter, which posts the records back to it. The functions share no state and return their
 * counts and messages in a report.
 */
#include "ReferenceImports.h"

#include "platform/core/Failure.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <cmath>

namespace vesk::royalty {

const QString Msg_ImportDone = QStringLiteral("Import terminé");
const QStringList INumericaColumns = {
    QStringLiteral("Alb Titre"), QStringLiteral("Alb Ref"),   QStringLiteral("Date Fixation"),
    QStringLiteral("Titre"),     QStringLiteral("ISRC Code"), QStringLiteral("SocGes Code"),
    QStringLiteral("Duree"),     QStringLiteral("Piste"),     QStringLiteral("Label")};
const QString Msg_BadCodeLinksLayout =
    QStringLiteral("Ce fichier n'est pas au bon format pour établir le lien COCV -> code SAP");

namespace {

// Goes by the cell's stored type, so digits typed as text do not count as a number here;
// wholeNumber has its own path for those.
bool isNumber(const spreadsheet::Cell& cell)
{
    return cell.type == spreadsheet::CellType::Integer || cell.type == spreadsheet::CellType::Number;
}

// Scans row by row, so the answer is the topmost row with a value in whichever column; a sheet
// without values gives -1.
int firstUsedRow(const spreadsheet::Sheet& sheet)
{
    for (int row = 0; row <= sheet.lastRow(); ++row)
        for (int col = 0; col <= sheet.lastColumn(); ++col)
            if (sheet.cell(row, col).hasValue())
                return row;
    return -1;
}

// The whole number a cell's trimmed text holds; 0 when it holds none.
qint64 wholeNumber(const spreadsheet::Cell& cell)
{
    if (isNumber(cell))
        return cell.integer();
    // Text is tried as an integer first, which keeps long codes exact. "123.0" fails that and goes
    // through the double, giving 123; "12.7" is cut to 12. The 9e18 bound keeps the cast inside
    // the range of qint64, and text such as "abc" gives 0, which LinkCodes skips.
    const QString t = cell.text().trimmed();
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (ok)
        return n;
    const double d = t.toDouble(&ok);
    return ok && std::isfinite(d) && std::abs(d) < 9e18 ? qint64(d) : 0;
}

// A field's value as text; an empty one as null (the record did not fill it).
QVariant textOrNull(const QVariant& v)
{
    const QString t = v.isNull() ? QString() : v.toString();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

} // namespace

CategoryCodesReport ImportCategoryCodes(db::Connection& c, const spreadsheet::Sheet& sheet)
{
    CategoryCodesReport report;
    const int first = firstUsedRow(sheet);
    if (first < 0)
        return report;
    db::TransactionGuard tx(c);
    // The first used row is taken as the headings: when it is row 2, the data starts at row 3.
    // Both cells must have the right type, otherwise the row is counted as ignored and the walk
    // goes on.
    for (int row = first + 1; row <= sheet.lastRow(); ++row) {
        const spreadsheet::Cell& a = sheet.cell(row, 0);
        const spreadsheet::Cell& b = sheet.cell(row, 1);
        if (!isNumber(a) || b.kind() != spreadsheet::CellType::Text) {
            ++report.ignored;
            continue;
        }
        const qint64 code = a.integer();
        const QString label = b.string;
        // A code of zero or less is not looked up; the empty result sends it to the last branch
        // below, where it is ignored.
        const db::Result known =
            code > 0 ? db::exec(
                c,
                QStringLiteral("SELECT COALESCE(nom, ''), COALESCE(descr, '') FROM rubriques WHERE code = $1::integer"),
                {code})
                     : db::Result();
        if (known.rowCount() > 0) {
            // COALESCE has turned nulls into empty texts, so this one test covers both. The row is
            // unchanged when name and description are both filled; one gap is enough to go on to
            // the update.
            if (!known.text(0, 0).isEmpty() && !known.text(0, 1).isEmpty()) {
                ++report.unchanged;
                continue;
            }
            // The CASE expressions fill the gaps alone: with nom 'Radio' and an empty descr, the
            // label goes to descr and 'Radio' stays. Labels are cut to 50 characters.
            db::exec(
                c,
                QStringLiteral(
                    "UPDATE rubriques SET nom = CASE WHEN COALESCE(nom, '') = '' THEN left($2::text, 50) ELSE nom END, "
                    "descr = CASE WHEN COALESCE(descr, '') = '' THEN left($2::text, 50) ELSE descr END "
                    "WHERE code = $1::integer"),
                {code, label});
            ++report.completed;
        } else if (code >= 1000) {
            // An unknown 1000 is added, an unknown 999 ignored. The label goes to both nom and
            // descr, so a second row with the same code finds them filled and counts as unchanged,
            // provided the label was not empty.
            db::exec(c,
                     QStringLiteral("INSERT INTO rubriques (code, scode, nom, descr) VALUES ($1::integer, $2::text, "
                                    "left($3::text, 50), left($3::text, 50))"),
                     {code, QString::number(code), label});
            ++report.added;
        } else {
            ++report.ignored;
        }
    }
    tx.commit();
    return report;
}

INumericaReport CheckINumerica(db::Connection& c, const spreadsheet::Sheet& sheet, const QString& fileName,
                               const std::function<void(int, int)>& progress)
{
    INumericaReport report;
    QHash<QString, int> columns; // the last column of a name counts
    // Headings are read from row 0 and compared as they stand, without trimming, so a heading with
    // a stray space counts as missing.
    for (int col = 0; col <= sheet.lastColumn(); ++col) {
        const spreadsheet::Cell& cell = sheet.cell(0, col);
        if (cell.hasValue())
            columns.insert(cell.text(), col);
    }
    // Stops at the first absent name in list order; the report then holds that one line and no row
    // has been looked up.
    for (const QString& name : INumericaColumns)
        if (!columns.contains(name)) {
            report.missingColumn = name;
            report.lines << QStringLiteral("%1 : il manque la colonne %2").arg(fileName, name);
            return report;
        }
    const int socges = columns.value(QStringLiteral("SocGes Code"));
    const int rows = sheet.lastRow() + 1;
    QString previous;
    // With a last row of 10 the callback receives 1 to 10 out of 10. It runs before the row is
    // examined, so rows skipped below move the progress too.
    for (int row = 1; row < rows; ++row) {
        if (progress)
            progress(row, rows - 1);
        const QString value = sheet.cell(row, socges).text().trimmed();
        // Saves a query for runs of the same code. A, A, B, A makes three lookups and counts A
        // twice; A, blank, A makes one, since a blank row leaves the previous value in place.
        if (value.isEmpty() || value == previous)
            continue;
        const bool known =
            db::exec(c,
                     QStringLiteral(
                         "SELECT EXISTS (SELECT 1 FROM codesoeuvres WHERE codetype = 'CoCv' AND code = $1::text)"),
                     {value})
                .value(0, 0)
                .toBool();
        if (known) {
            ++report.found;
        } else {
            ++report.notFound;
            report.lines << QStringLiteral("CoCv %1 : introuvable").arg(value);
        }
        previous = value;
    }
    report.lines << QStringLiteral("ok: %1, non trouvés: %2").arg(report.found).arg(report.notFound);
    return report;
}

QString OrdersResultMessage(impProcessResultStatus s)
{
    switch (s) {
    case prsOk: return {};
    case prsUserAbort: return QStringLiteral("Interruption utilisateur");
    case prsHeadersNotFound: return QStringLiteral("En-têtes non trouvés");
    case prsFatalError: return QStringLiteral("Erreur fatale");
    case prsNothingImported: return QStringLiteral("Rien n'a été importé");
    case prsFileLoadError: return QStringLiteral("Le fichier n'a pas pu être lu");
    }
    // Reached for a value outside the enumeration's cases, which is then reported as a fatal
    // error.
    return QStringLiteral("Erreur fatale");
}

// The importer reads the file and calls onPost for each record, which adds the missing groups.
// Database work starts after the filter is loaded and ends in one commit, reached when DoImport
// returns prsOk; the report's status, failure and committed tell the caller how it ended.
OrdersReport ImportOrders(db::Connection& c, const QString& filterFile, const QString& fileName,
                          const OrdersStatus& status, const OrdersLog& log)
{
    OrdersReport report;
    TImporter imp;
    TImpLevel* level = imp.AddLevel(nullptr, QStringLiteral("ordres"));
    // The definition names "ordre" and "nom" are the ones onPost compares to pick its values;
    // renaming one here means renaming it there too.
    imp.AddFieldDef(level, QStringLiteral("ordre"), iftString, QStringLiteral("codecomptable1"), 100);
    imp.AddFieldDef(level, QStringLiteral("nom"), iftString, QStringLiteral("nom"), 100);
    imp.LoadFilter(filterFile);
    if (status)
        status(QStringLiteral("Lecture de ") + fileName);
    imp.AddFileName(fileName);

    // Opened before the import row is inserted, so that row disappears with the groups when the
    // run does not succeed.
    db::TransactionGuard tx(c);
    report.idimport =
        db::exec(
            c, QStringLiteral("INSERT INTO imports (nomfic, itype) VALUES ($1::text, 'ORDRES T+') RETURNING idimport"),
            {fileName})
            .value(0, 0)
            .toInt();
    auto onLog = [&](TImporter* sender, const QString& message, bool isDebug, int) {
        if (!isDebug && log)
            log(QStringLiteral("%1: %2").arg(sender->currligne).arg(message));
    };
    auto onProgress = [&](TImporter* sender, impProgressEventType pet) {
        if (!status)
            return;
        if (pet == petStatusupdate)
            status(sender->status_action);
        else if (pet == petNewtab)
            status(QStringLiteral("Import de l'onglet ") + sender->status_tabname);
    };
    // Picks the two values by definition name; when several fields of the zone share a name, the
    // last one counts. Fields without a definition are passed over.
    auto onPost = [&](TImporter* sender, TImpZone* zone) {
        QVariant ordre, nom;
        for (TImpZoneField* f : zone->fFields) {
            if (!f->fFieldDef)
                continue;
            if (f->fFieldDef->fname == u"ordre")
                ordre = f->Value;
            else if (f->fFieldDef->fname == u"nom")
                nom = f->Value;
        }
        try {
            // Runs on the connection that does the inserts, so it also sees groups added earlier
            // in this file: an order number repeated on ten lines makes one group.
            const bool exists =
                db::exec(c, QStringLiteral("SELECT EXISTS (SELECT 1 FROM groupes WHERE codecomptable1 = $1::text)"),
                         {ordre})
                    .value(0, 0)
                    .toBool();
            if (exists)
                return;
            // each field the record holds goes to its column
            db::exec(c,
                     QStringLiteral("INSERT INTO groupes (idtypegroupe, codecomptable1, nom) "
                                    "VALUES (3, left($1::text, 50), left($2::text, 250))"),
                     {textOrNull(ordre), textOrNull(nom)});
            ++report.groupsAdded;
        } catch (...) {
            // PostgreSQL refuses further statements in a transaction after one has failed, so the
            // error is raised again, with its tab and line, rather than going on to the next
            // record.
            const QString text = QStringLiteral("Erreur %1\nOnglet %2, ligne %3")
                                     .arg(FailureText(), sender->status_tabname)
                                     .arg(sender->currligne);
            if (log)
                log(text);
            throw Failure(text);
        }
    };
    try {
        report.status = imp.DoImport(false, 0, onLog, onProgress, onPost, {}, {});
    } catch (...) {
        report.failure = QStringLiteral("Exception: ") + FailureText();
        report.status = prsFatalError;
        return report; // the guard rolls back the import row and the groups
    }
    // Leaves without a commit, so the guard undoes the work. idimport and groupsAdded keep their
    // values in the report; committed tells whether they stand for stored rows.
    if (report.status != prsOk)
        return report;
    if (status)
        status(QStringLiteral("Transfert des données"));
    tx.commit();
    report.committed = true;
    if (status)
        status(Msg_ImportDone);
    return report;
}

// The first row decides between the two layouts, and each later row is resolved to a work and a
// group before they are linked. Headings are trimmed but must otherwise match exactly, case
// included.
CodeLinksReport LinkCodes(db::Connection& c, const spreadsheet::Sheet& sheet)
{
    CodeLinksReport report;
    auto head = [&](int col) { return sheet.cell(0, col).text().trimmed(); };
    const bool internal = head(0) == u"CODE GROUPE" && head(1) == u"CODE";
    const bool cocv = !internal && head(0) == u"COCV" && head(2) == u"CODE SAP";
    if (!internal && !cocv) {
        report.badLayout = true;
        report.lines << Msg_BadCodeLinksLayout;
        return report;
    }
    // When several groups share an accounting code the lowest idgroupe is taken, so repeated runs
    // choose the same one; -1 means none.
    auto groupOf = [&](const QString& code) {
        const db::Result r = db::exec(
            c, QStringLiteral("SELECT idgroupe FROM groupes WHERE codecomptable1 = $1::text ORDER BY idgroupe LIMIT 1"),
            {code});
        return r.rowCount() ? r.value(0, 0).toInt() : -1;
    };
    // On a conflict the insert affects no row, which is how an existing membership is told from a
    // new one: the same pair twice in a sheet counts one added, then one present.
    auto link = [&](int idoeu, int idgroupe) {
        if (db::exec(c,
                     QStringLiteral("INSERT INTO oegroupes (idoeu, idgroupe) VALUES ($1::integer, $2::integer) "
                                    "ON CONFLICT (idgroupe, idoeu) DO NOTHING"),
                     {idoeu, idgroupe})
                .rowsAffected()
            > 0)
            ++report.added;
        else
            ++report.present;
    };
    db::TransactionGuard tx(c);
    for (int row = 1; row <= sheet.lastRow(); ++row) {
        if (internal) {
            // The number from column B is compared with code::bigint. That cast sits inside a CASE
            // because PostgreSQL does not promise an order for conditions joined by AND; the CASE
            // restricts it to the codes of third party 55.
            const qint64 number = wholeNumber(sheet.cell(row, 1));
            const QString group = sheet.cell(row, 0).text().trimmed();
            if (number <= 0 || group.isEmpty())
                continue;
            // the payer's internal codes as whole numbers: a code that is not
            // one fails the statement, and the whole file with it
            const db::Result w = db::exec(
                c,
                QStringLiteral(
                    "SELECT idoeu FROM codesoeuvres WHERE idoeu IS NOT NULL "
                    "AND CASE WHEN codetype = 'internal' AND idthirdparty = 55 THEN code::bigint END = $1::bigint "
                    "ORDER BY idcodeoeuvre LIMIT 1"),
                {number});
            const int g = groupOf(group);
            // Both sides are looked up before either is judged, so a row with two unknown codes
            // gives two messages. An unknown code does not stop the file.
            if (w.rowCount() == 0)
                report.lines << QStringLiteral("Code %1 inconnu").arg(number);
            if (g < 0)
                report.lines << QStringLiteral("Code comptable inconnu : %1").arg(group);
            if (w.rowCount() > 0 && g >= 0)
                link(w.value(0, 0).toInt(), g);
        } else {
            // Here codes are compared as text, so leading zeros matter, unlike in the internal
            // layout.
            const QString code = sheet.cell(row, 0).text().trimmed();
            const QString sap = sheet.cell(row, 2).text().trimmed();
            if (code.isEmpty() || sap.isEmpty())
                continue;
            const db::Result w = db::exec(
                c,
                QStringLiteral(
                    "SELECT idoeu FROM codesoeuvres WHERE codetype = 'CoCv' AND code = $1::text AND idoeu IS NOT NULL "
                    "ORDER BY idcodeoeuvre LIMIT 1"),
                {code});
            const int g = groupOf(sap);
            if (w.rowCount() == 0)
                report.lines << QStringLiteral("Code COCV inconnu : ") + code;
            if (g < 0)
                report.lines << QStringLiteral("Code SAP inconnu : ") + sap;
            if (w.rowCount() > 0 && g >= 0)
                link(w.value(0, 0).toInt(), g);
        }
    }
    // Reached when the rows went through without a database error; unknown codes were merely
    // listed, so the links that could be made are kept.
    tx.commit();
    return report;
}

} // namespace vesk::royalty
