/*
 * Turns rows of the estimate into statements: printed or exported documents, a closing record in
 * soldes, or both. RunStatements drives it: inside one transaction it first checks that the work
 * tables still match the estimate, then walks the ticked rows, producing each statement before
 * closing it. What to produce travels as a string of letters, and how to preview, print or log
 * comes in as hooks. Closings depend on the final commit, while files and prints already made stay
 * whatever happens to the transaction.
 */
#include "StatementProduction.h"
#include "StatementExports.h"

#include "platform/db/Transaction.h"
#include "shell/Prompter.h"

#include <QDateTime>
#include <QDir>

namespace vesk::statements {

namespace {

// A missing column and a null both read as 0. Where the difference matters, as for netpayable in
// CloseStatement, valueOf is used instead.
double amount(const db::DataSet& rows, int row, const char* field)
{
    const int f = rows.fieldIndex(QLatin1String(field));
    return f < 0 ? 0.0 : rows.valueAt(row, f).toDouble();
}

QVariant valueOf(const db::DataSet& rows, int row, const char* field)
{
    const int f = rows.fieldIndex(QLatin1String(field));
    return f < 0 ? QVariant() : rows.valueAt(row, f);
}

bool ticked(const db::DataSet& rows, int row, const char* field)
{
    return valueOf(rows, row, field).toBool();
}

} // namespace

// The letters are only searched for, so their order has no meaning, but their case has: X is the
// plain workbook and x the Counterpoint one. PDF with Counterpoint gives "Fx". The preview letter
// A, which ProduceStatement also understands, is not set from these options.
QString ActionLetters(const ExportOptions& o)
{
    QString letters;
    if (o.pdf)
        letters += QLatin1Char('F');
    if (o.csv)
        letters += QLatin1Char('V');
    if (o.excel)
        letters += QLatin1Char('X');
    if (o.excelCounterpoint)
        letters += QLatin1Char('x');
    if (o.maestro)
        letters += QLatin1Char('Y');
    if (o.zepub)
        letters += QLatin1Char('Z');
    if (o.print)
        letters += QLatin1Char('P');
    return letters;
}

// Copies the amounts from the estimate instead of computing them again, so they agree with the
// statement's lines only while the work tables are those of the estimate; RunStatements checks
// this beforehand.
StatementRequest RequestFromEstimateRow(const db::DataSet& rows, int row, const PrintOptions& options)
{
    StatementRequest r;
    r.idad = valueOf(rows, row, "idad").toInt();
    r.idsoc = valueOf(rows, row, "idsoc").toInt();
    r.wanteddevise = valueOf(rows, row, "devise").toString().trimmed();
    // The currency also selects the lines and is handed to the exports, so a blank one is replaced
    // here before anything uses it.
    if (r.wanteddevise.isEmpty())
        r.wanteddevise = QStringLiteral("EUR");
    r.isheritier = ticked(rows, row, "isheritier");
    r.hascotisationsheritier = ticked(rows, row, "cotisationsheritier");
    r.wepay = ticked(rows, row, "WePay");
    r.MontantBrut = amount(rows, row, "montantdu");
    r.MontantBrutPeriode = amount(rows, row, "droits");
    r.MontantBrutPeriodeDEP = amount(rows, row, "droitsdep");
    r.MontantBrutPeriodeDRM = amount(rows, row, "droitsdrm");
    r.MontantBrutMaster = amount(rows, row, "montantdumaster");
    r.MontantBrutPeriodeMaster = amount(rows, row, "droitsmaster");
    r.GroupByFilm = options.GroupByFilm;
    r.SubtotalByCountry = options.SubtotalByCountry;
    r.SummaryByFamily = options.SummaryByFamily;
    r.ShowLastStatementSection = options.ShowLastStatementSection;
    r.DateDecompte = options.DateDecompte;
    return r;
}

// Works in two stages. The report is prepared once and serves preview, print and PDF alike; the
// line files are then written from the data module's open query. InitializeReport has to come
// first, as both stages work on the statement it sets up. With none of A, P or F among the letters
// the report is not prepared at all.
void ProduceStatement(TDMDecomptes& dm, const StatementRequest& request, const StatementPeriod& period,
                      const QString& letters, const PrintOptions& options, const ProductionHooks& hooks, bool inRun)
{
    // Entries are logged only within a run, indented to sit under the holder's name that
    // RunStatements has just written.
    auto journal = [&](const char* text) {
        if (inRun && hooks.journal)
            hooks.journal(QStringLiteral("    %1").arg(QLatin1String(text)));
    };
    dm.ExportDir = options.exportDir;
    dm.InitializeReport(request, period);
    if (letters.contains(QLatin1Char('A')) || letters.contains(QLatin1Char('P'))
        || letters.contains(QLatin1Char('F'))) {
        // The message must be set before PrepareReport, which builds the pages from the report's
        // variables; its language follows the holder's.
        dm.RepX->setVariable(QStringLiteral("message"), dm.english() ? options.messageEn : options.message);
        const report::PreparedReport prepared = dm.PrepareReport();
        // Lines of a type the totals do not know still print and count in
        // the gross; the user hears of them.
        if (const QStringList unknown = dm.unknownTypeCodes(); !unknown.isEmpty())
            ShowMessage(QStringLiteral("Types de droits inconnus : ") + unknown.join(QStringLiteral(", ")),
                        MessageKind::Warning);
        if (letters.contains(QLatin1Char('A')) && hooks.preview)
            hooks.preview(prepared);
        if (letters.contains(QLatin1Char('P'))) {
            journal("Impression");
            if (hooks.print)
                hooks.print(prepared);
        }
        if (letters.contains(QLatin1Char('F'))) {
            journal("Export PDF");
            dm.WritePdf(prepared);
        }
    }
    // The file exports need one line per share, so the grouped form is switched off. The mode
    // changes the query's text, hence the close before and the open after.
    dm.qbm.close();
    dm.QBMSetCompactMode(false);
    dm.qbm.open();
    // A statement without lines gets no line files, though its report may already have been
    // printed or saved above.
    if (dm.qbm.isEmpty())
        return;
    const QString devise = request.wanteddevise;
    if (letters.contains(QLatin1Char('V'))) {
        journal("Export CSV");
        ExportCSV(dm, false, devise);
    }
    if (letters.contains(QLatin1Char('X'))) {
        journal("Export Excel");
        ExportCSV(dm, true, devise);
    }
    if (letters.contains(QLatin1Char('x'))) {
        journal("Export Excel Counterpoint");
        ExportExcelCounterpoint(dm, devise);
    }
    if (letters.contains(QLatin1Char('Y'))) {
        journal("Export Maestro");
        ExportMaestro(dm, devise, options.maestro400);
    }
    if (letters.contains(QLatin1Char('Z'))) {
        journal("Export ZePublisher");
        ExportZePub(dm, devise);
    }
}

// Works out the balance carried forward and the net of this statement, then writes them with the
// estimate's figures as one soldes row. The period's end serves as closing date and so decides
// which earlier closing is replaced. It opens no transaction of its own; in a run it takes part in
// the one RunStatements holds.
void CloseStatement(db::Connection& connection, const db::DataSet& rows, int row, const StatementPeriod& period,
                    QDate dateOnStatement)
{
    const QVariant netpayable = valueOf(rows, row, "netpayable");
    // A null would otherwise count as 0 and close the statement with a false net. The exception
    // also ends the whole run, not just this row.
    if (netpayable.isNull())
        throw Failure(QStringLiteral("Le montant net de %1 est vide : le décompte ne peut pas être clôturé")
                          .arg(valueOf(rows, row, "nomad").toString()));
    const double opening = amount(rows, row, "openingbalance"), advances = amount(rows, row, "avances");
    const double montantdu = amount(rows, row, "montantdu");
    double newbalance, laststatementnet;
    // A debt is tested first, so it is carried forward even when the row is ticked as paid. With
    // opening 100, advances -30 and net payable 250: paid now, the new balance is 0 and the last
    // net 320; postponed, the balance is PostponeAmount and the last net 70. With an amount due of
    // -80 the balance is -80 and the last net again 70.
    if (montantdu < 0) {
        newbalance = montantdu;
        laststatementnet = opening + advances;
    } else if (ticked(rows, row, "WePay")) {
        newbalance = 0;
        laststatementnet = opening + advances + netpayable.toDouble();
    } else {
        newbalance = amount(rows, row, "PostponeAmount");
        laststatementnet = opening + advances;
    }
    const QVariant idad = valueOf(rows, row, "idad"), idsoc = valueOf(rows, row, "idsoc");
    const QVariant oldbalance = valueOf(rows, row, "newbalance");
    // Fixed text with four decimals, cast to numeric in the SQL, so 12.5 is sent as "12.5000" and
    // no binary rounding tail reaches the column.
    auto money = [](double v) { return QVariant(QString::number(v, 'f', 4)); };
    // The conflict target needs a unique index on exactly these four columns. A column missing
    // from the update list would keep its value from the earlier closing, so one added to the
    // insert belongs in the update as well.
    connection.exec(
        QStringLiteral(
            "INSERT INTO soldes (idad, idsociete, oldbalance, date_closingperiod, date_calculation, date_onstatement, "
            "date_min, date_max, statementsubtitle, amountrights, amountrights_master, amountcreditsex, uc_gross, "
            "uc_grossmaster, uc_net, newbalance, laststatementnet, devise) "
            "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13::numeric, $14::numeric, $15::numeric, $16, "
            "$17, $18) "
            // an earlier closing of the period is replaced whole, as if deleted
            // first; a closing running at once waits here for the other's end
            // (one closing per currency of the holder and company)
            "ON CONFLICT (idad, idsociete, devise, date_closingperiod) DO UPDATE SET oldbalance = EXCLUDED.oldbalance, "
            "date_calculation = EXCLUDED.date_calculation, date_onstatement = EXCLUDED.date_onstatement, "
            "date_min = EXCLUDED.date_min, date_max = EXCLUDED.date_max, "
            "statementsubtitle = EXCLUDED.statementsubtitle, amountrights = EXCLUDED.amountrights, "
            "amountrights_master = EXCLUDED.amountrights_master, amountcreditsex = EXCLUDED.amountcreditsex, "
            "uc_gross = EXCLUDED.uc_gross, uc_grossmaster = EXCLUDED.uc_grossmaster, uc_net = EXCLUDED.uc_net, "
            "newbalance = EXCLUDED.newbalance, laststatementnet = EXCLUDED.laststatementnet, soldenet = NULL, "
            "emailsent = NULL, notes = NULL, statementnumber = NULL, postponed_gross_master = NULL, "
            "grossamountearnedexternally = NULL"),
        {db::toWire(idad), db::toWire(idsoc),
         db::toWire(oldbalance.isNull() ? QVariant() : QVariant(oldbalance.toDouble())), db::toWire(period.datemax),
         db::toWire(QDateTime::currentDateTime()), db::toWire(dateOnStatement), db::toWire(period.datemin),
         db::toWire(period.datemax), db::toWire(period.subtitle_lo), db::toWire(amount(rows, row, "droits")),
         db::toWire(amount(rows, row, "droitsmaster")),
         db::toWire(valueOf(rows, row, "credex").isNull() ? QVariant() : QVariant(amount(rows, row, "credex"))),
         db::toWire(money(montantdu)), db::toWire(money(amount(rows, row, "montantdumaster"))),
         db::toWire(money(opening + advances + netpayable.toDouble())), db::toWire(newbalance),
         db::toWire(laststatementnet), db::toWire(valueOf(rows, row, "devise"))});
}

// Returns an empty text when the estimate and the database name the same computation, or when
// neither has one; if only one of them has a number, the estimate counts as outdated. Only the
// first row is looked at, so the rows must all stem from one computation.
QString OutdatedComputation(db::Connection& connection, const db::DataSet& rows)
{
    const QVariant estimated = rows.rowCount() > 0 ? valueOf(rows, 0, "computation") : QVariant();
    // SHARE mode lets others read but holds off writers until the transaction ends. The lock comes
    // before the query below, so a computation already writing these tables finishes first and its
    // number is seen. PostgreSQL refuses LOCK TABLE outside a transaction, hence the condition.
    if (connection.inTransaction())
        connection.exec(QStringLiteral("LOCK TABLE zdroits, zquoteparts IN SHARE MODE"));
    const db::Result current =
        connection.exec(QStringLiteral("SELECT computation, to_char(computedat, 'DD/MM/YYYY HH24:MI'), computedby "
                                       "FROM stmt_computation ORDER BY computation DESC LIMIT 1"));
    const QVariant now = current.rowCount() > 0 ? QVariant(current.text(0, 0).toLongLong()) : QVariant();
    if (estimated.isNull() == now.isNull() && (now.isNull() || estimated.toLongLong() == now.toLongLong()))
        return {};
    QString text = QStringLiteral("Les décomptes ont été recalculés depuis cette estimation");
    if (current.rowCount() > 0)
        text += QStringLiteral(" (le ") + current.text(0, 1) + QStringLiteral(" par ") + current.text(0, 2)
                + QLatin1Char(')');
    return text
           + QStringLiteral(" : les tables de calcul ne contiennent plus les montants affichés. Rien n'a été "
                            "produit ni clôturé ; relancez le calcul puis recommencez.");
}

int TickedCount(const db::DataSet& rows)
{
    int n = 0;
    for (int r = 0; r < rows.rowCount(); ++r)
        n += ticked(rows, r, "Valider") ? 1 : 0;
    return n;
}

// Exceptions do not leave the body of the run: they end up as text in result.error, which the
// caller has to examine. One failing statement stops the run and the commit is not reached, so the
// closings of the rows before it are lost too.
RunResult RunStatements(db::Connection& connection, TDMDecomptes& dm, const db::DataSet& rows, bool produce, bool close,
                        const QString& letters, const PrintOptions& options, const StatementPeriod& period,
                        const ProductionHooks& hooks, const std::function<bool()>& keepGoing,
                        const std::function<void(const QString&)>& progress)
{
    RunResult result;
    auto journal = [&](const QString& text) {
        if (hooks.journal)
            hooks.journal(text);
    };
    journal(QStringLiteral("=== Clôtures/validations ==="));
    try {
        db::TransactionGuard transaction(connection);
        // Another user's computation since the estimate: its figures are no
        // longer those of the work tables the statements are made from. The
        // check holds the next computation off until the run ends.
        if (TickedCount(rows) > 0) {
            result.error = OutdatedComputation(connection, rows);
            if (!result.error.isEmpty()) {
                result.outdated = true;
                journal(result.error);
                // Leaves without a commit; ending the transaction also releases the lock taken by
                // the check.
                return result;
            }
        }
        for (int r = 0; r < rows.rowCount(); ++r) {
            // Asked between statements, so one already begun is finished. Stopping is not a
            // failure: the loop ends, the commit below still runs and the closings made so far are
            // kept.
            if (keepGoing && !keepGoing()) {
                result.interrupted = true;
                break;
            }
            if (!ticked(rows, r, "Valider"))
                continue;
            const QString name = valueOf(rows, r, "nomad").toString();
            journal(QStringLiteral("  * %1").arg(name));
            if (progress)
                progress(name);
            // Production comes first, so a statement whose document or export raises an error is
            // not closed.
            if (produce)
                ProduceStatement(dm, RequestFromEstimateRow(rows, r, options), period, letters, options, hooks, true);
            if (close)
                CloseStatement(connection, rows, r, period, options.DateDecompte);
            ++result.handled;
        }
        transaction.commit();
    } catch (...) {
        result.error = FailureText();
        journal(QStringLiteral("=== Erreur pendant la validation === : %1").arg(result.error));
    }
    return result;
}

} // namespace vesk::statements
