#pragma once
// The data behind one royalty statement (one holder, company and currency):
// the holder, the company, the last closed balance, the deductions of
// calculate_net, the credits, advances, payments and heirs, the statement
// lines, six summaries with their charts, a group's cross table by type of
// right; the number, currency and date formats of the holder's language,
// the translated captions, and the names of the files written for it.
// InitializeReport fills everything and builds the statement report (RepX)
// on it; the export files read the same lines (StatementExports.h).

#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QObject>

#include <map>
#include <memory>

namespace vesk::statements {

// The fields of a period row (table periodes) a statement reads.
struct StatementPeriod {
    QDate datemin, datemax;
    QString subtitle_lo, subtitle_en, subtitle_lo_short, subtitle_en_short;
    QString messagedecompte, messagedecompte_en;

    static StatementPeriod fromRow(const db::DataSet& periodes); // its current row
    static StatementPeriod load(db::Connection& connection, int idperiode);
};

// What the statements window asks for one statement.
struct StatementRequest {
    int idad = 0;
    int idsoc = 0;
    QString wanteddevise = QStringLiteral("EUR");
    bool isheritier = false;             // the lines are an heir's part of a deceased holder's
    bool hascotisationsheritier = false; // deductions as for an heir
    bool wepay = false;                  // the holder is paid now
    bool GroupByFilm = false;
    bool SubtotalByCountry = false;
    bool SummaryByFamily = false;
    bool ShowLastStatementSection = true;
    double MontantBrut = 0, MontantBrutPeriode = 0, MontantBrutMaster = 0, MontantBrutPeriodeMaster = 0,
           MontantBrutPeriodeDEP = 0, MontantBrutPeriodeDRM = 0;
    QDate DateDecompte;
};

// How the statement writes numbers, amounts and dates.
struct StatementFormat {
    QChar thousands = QLatin1Char(' ');
    QChar decimal = QLatin1Char(',');
    QString currency = QStringLiteral("€");
    bool currencyBefore = false; // "$ 12.00" rather than "12,00 €"
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
};

// The currency's sign and where it goes: "€" after the amount, "£" and "$"
// before it, any other code itself before it.
void SetCurrencySign(StatementFormat& format, const QString& devise);

// Number with thousands separators and a given number of decimals.
QString FormatStatementNumber(double value, int decimals, const StatementFormat& format);

// The figures truncated towards zero to the cent (the report's ARRONDIS).
double TruncateToCent(double value);

// The default text of a caption of the statements in a language ("lo" or
// "en"): the built-in text, or, for a token unknown here, the token less a
// leading "_prefix_".
QString StatementDefaultText(const QString& language, const QString& token);

// The rest label of the summaries.
inline constexpr const char* kRestLabel = "*rest*";

class TDMDecomptes : public QObject {
    Q_OBJECT
public:
    explicit TDMDecomptes(db::Connection& connection, QObject* parent = nullptr);
    ~TDMDecomptes() override;

    db::Connection& connection() const { return m_conn; }

    db::Query qAD, qSoc, qCompte, qCotisations, qCreditsEx, qAvances, qPayments, qHeritiers, qbm, qSummaryCrossTab,
        qCFG;
    // Every summary row: chartname, label, value (due), value2 (collected),
    // ingraph, intable, and code (the type's code of a type of right).
    db::MemTable vChartValues;

    QString ExportDir;         // where the PDF and export files go
    StatementPeriod qPeriodes; // the chosen period
    StatementFormat tfs;
    std::unique_ptr<report::Report> RepX;
    // The PDF export's fields, set by InitializeReport.
    struct PdfExport {
        QString title, subject, producer, author = QStringLiteral("Vesk"), fileName;
    } exPDF;

    // The lines of a statement ready to open (not opened): the holder
    // reopened, the holder's join, the currencies, the holder's compact mode.
    void PrepareQBM(int idad, int idsoc, const QString& wanteddevise, bool isheritier);
    // Lines grouped per work, type, date, territory... (true) or one per share.
    void QBMSetCompactMode(bool compact);
    // Prepares the statement and its report (RepX, not laid out).
    void InitializeReport(const StatementRequest& request, const StatementPeriod& period);

    bool english() const; // the holder receives statements in English
    QString language() const { return english() ? QStringLiteral("en") : QStringLiteral("lo"); }
    // A caption in the holder's language (context "Statement"); a caption
    // missing from the translations is added with its default text.
    QString Translate(const QString& token);
    // A caption in a given language.
    QString TranslateIn(const QString& language, const QString& token);

    // ExportDir/initials_holder_Royalty statement_period_currency<suffix>, made safe.
    QString ExportFileName(const QString& devise, const QString& suffixe);

    // The report's functions.
    QString FFLOAT(double v) const { return FormatStatementNumber(v, 2, tfs); }
    QString FFLOAT4(double v) const { return FormatStatementNumber(v, 4, tfs); }
    QString FCURR(double v) const;
    QString FCURRPM(double v) const;
    static double ARRONDIS(double v) { return TruncateToCent(v); }
    QString FORMATDATE(const QVariant& v) const;
    static QString REPLACE(QString before, const QString& find, const QString& replaceby);

    // The chart of a summary ("bytypeofright", ...): its graph rows as a
    // half donut with a legend.
    QImage SummaryChart(const QString& chartname, const QSize& size) const;

    // Lays the report out and writes it to exPDF.fileName.
    report::PreparedReport PrepareReport();
    void WritePdf(const report::PreparedReport& prepared) const;

    // The table of a summary: its rows marked intable (label, code: the
    // type's code for the types of right, value, value2), in order.
    db::MemTable* SummaryTable(const QString& chartname);

    // Whether the last InitializeReport found lines and a film summary.
    bool hasLines() const { return m_hasLines; }
    bool groupByFilm() const { return m_groupByFilm; }
    const StatementRequest& request() const { return m_request; }
    // Type codes the report met that its per-work totals do not know.
    QStringList unknownTypeCodes() const;

private:
    void openSummaries();

    db::Connection& m_conn;
    std::map<QString, std::unique_ptr<db::MemTable>> m_tables;
    QHash<QString, QString> m_translations; // language + '\n' + token
    StatementRequest m_request;
    bool m_hasLines = false;
    bool m_groupByFilm = false;
    bool m_compact = false;
};

} // namespace vesk::statements
