#pragma once
// The two rankings of royalties over a period: works (the hit parade) and
// work groups. Each ranking is one statement the server computes; the
// program only fills its macros from the user's choices and binds the
// values the user typed (accounts, currency, dates) as parameters. The
// reports and the workbook read the rows as the statement returns them,
// with the sums of money (per block and in all) computed by the server.

#include "platform/core/Failure.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace vesk::hitparade {

// A choice the ranking cannot run with; its message is for the user.
class Refusal : public Failure {
public:
    using Failure::Failure;
};

// The statement as the server receives it: a fixed text, the texts of its
// macros (built by the program from fixed pieces only) and its parameters.
struct Statement {
    QString text;
    QHash<QString, QString> macros; // keys lower case
    QVariantMap params;

    // The text with the macros in place and the parameter markers kept.
    QString expanded() const;
    // Gives the query this statement and its parameters.
    void applyTo(db::Query& query) const;
    // Gives it and opens the query. The server's compiler of expressions is
    // off while the ranking runs (it spends more time compiling such a
    // statement than it saves) and back as it was afterwards.
    void openOn(db::Query& query) const;
};

// SACEM accounts typed as "123, 4567": cut at commas (a backslash makes the
// next character literal), trimmed, ended by the first empty piece, each
// padded on the left with zeros to nine characters (a longer one keeps its
// first nine).
QStringList SacemAccounts(const QString& typed);

// A part of a file name made from a name users typed: no path separator,
// no "..", no control or reserved character.
QString SafeFileNamePart(const QString& text);

// --- Hit parade of works ---------------------------------------------------

struct WorksOptions {
    enum class Scope { All, Company, Group, Tags, Account };
    Scope scope = Scope::Company;
    std::optional<int> idsociete;
    QString companyName;
    std::optional<int> idgroupe;
    QString groupName;
    std::optional<int> idtag;
    QString tagName;
    QString accounts; // as typed

    QDate datemin, datemax;
    int rectifs = 0;        // 0 all .. 5 direct distributions only
    int remboursements = 1; // 0 all, 1 without refunds, 2 refunds only
    bool dep = true, drm = true, phono = true, dd = false;
    QString devise; // empty: any currency

    int rubriques = 0; // 0 all, 1 one heading, 2 a group of headings
    std::optional<int> rubCode;
    QString rubScode, rubNom;
    std::optional<int> idgrouperub;
    QString groupeRubNom;
    QString genre; // the full text of the choice; empty: any

    bool sepProd = false, sepPays = false;
    int order = 0; // 0 amounts descending, 1 titles, 2 work codes
    double seuil = 0;
    std::optional<int> limit = 200;
};

// Throws Refusal when the choices cannot give a ranking.
void CheckWorks(const WorksOptions& o);
Statement WorksStatement(const WorksOptions& o);

// The texts the report and the workbook carry.
QString WorksTitle(const WorksOptions& o);     // the report's second title line
QString WorksTypesLine(const WorksOptions& o); // its third
QString WorksFileLabel(const WorksOptions& o); // scope tag and period
QString WorksPeriod(const WorksOptions& o);    // "mm-yyyy-mm-yyyy"
QString WorksHeadingText(const WorksOptions& o);
// The workbook's name when the user gave none, in a folder.
QString WorksDefaultFileName(const WorksOptions& o, const QString& folder);

// The report over the statement's rows (the data set must stay open while
// the report is laid out).
std::unique_ptr<report::Report> CreateWorksReport(db::DataSet& rows, const WorksOptions& o);
// Writes the workbook (.xls) over the rows; throws on a write failure.
void WriteWorksWorkbook(const db::DataSet& rows, const WorksOptions& o, const QString& fileName);

// --- Hit parade of work groups ---------------------------------------------

struct GroupType {
    const char* caption; // of the box
    const char* code;    // in the types line
    const char* param;   // of the statement
    int typeOfRight;
};
// The twenty boxes in list order.
const std::vector<GroupType>& GroupTypes();

struct GroupsOptions {
    QDate datemin, datemax;
    std::optional<int> idtag;
    QString tagName;
    std::vector<bool> ticked; // one per GroupTypes() entry
};

Statement GroupsStatement(const GroupsOptions& o);
QString GroupsTypesLine(const GroupsOptions& o);
// Songbooks read by the ranking whose number of works is 0 (a songbook
// line would be divided by it): their names; empty when none.
QStringList SongbooksWithoutWorks(db::Connection& c, const GroupsOptions& o);
std::unique_ptr<report::Report> CreateGroupsReport(db::DataSet& rows, const GroupsOptions& o);

} // namespace vesk::hitparade
