/*
 * Takes contract rows from a file through the importer and adds to ExtCG those whose code is new,
 * creating the parties it cannot find. Read fills `lines` and Store works from `lines` alone, so a
 * Store without a Read before it has nothing to add. Import runs the two in that order, and goes
 * on to Store only when the status is prsOk. All three share `log`, where messages gather in the
 * order they occur.
 */
#include "GeneralContractImport.h"

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "shell/Ravav32.h"

#include <QDir>
#include <QHash>
#include <QSet>

namespace vesk {

namespace ImportContratsGeneraux {
VESK_RESOURCESTRING(ImportContratsGeneraux, msg_assignoripinotfound,
                    "IPI du cédant (%s) non trouvé, création de l'acteur %s");
VESK_RESOURCESTRING(ImportContratsGeneraux, msg_assigneeipinotfound,
                    "IPI du cessionnaire (%s) non trouvé, création de l'acteur %s");
VESK_RESOURCESTRING(ImportContratsGeneraux, msg_importtermine, "Import terminé. %d contrat(s) ajouté(s)");
VESK_RESOURCESTRING(ImportContratsGeneraux, msg_posterror, "Post: Erreur sur le champ %s ligne %d : %s");
VESK_RESOURCESTRING(ImportContratsGeneraux, msg_fatalerror, "Erreur fatale : ");
} // namespace ImportContratsGeneraux

using namespace ImportContratsGeneraux;

namespace {

// The six fields of the level, in the order of the line's members.
enum Field : int { fCode, fIpiCed, fNomCed, fIpiCess, fNomCess, fDate, FieldCount };
struct FieldDecl {
    const char* name;
    impFieldType type;
    int width;
};
// The rows must stay in the order of Field, because the field number indexes this table both when
// the fields are declared and when a value is cut to its width. The date has no width to apply.
const FieldDecl Fields[FieldCount] = {{"codecontrat", iftString, 20},     {"ipicedant", iftString, 15},
                                      {"nomcedant", iftString, 40},       {"ipicessionnaire", iftString, 15},
                                      {"nomcessionnaire", iftString, 40}, {"datedebut", iftDate, 0}};
// Each field definition receives the address of its own entry, and the callback in Read gets the
// field number back through that pointer. The array is static, so the addresses stay valid for as
// long as the importer may use them.
int FieldLinks[FieldCount] = {fCode, fIpiCed, fNomCed, fIpiCess, fNomCess, fDate};

// A status without a case gives an empty text, which Read still appends to the log.
QString statusLine(impProcessResultStatus status)
{
    switch (status) {
    case prsUserAbort: return QStringLiteral("Interruption utilisateur");
    case prsHeadersNotFound: return QStringLiteral("En-têtes non trouvés");
    case prsFatalError: return QStringLiteral("Erreur fatale");
    case prsNothingImported: return QStringLiteral("Rien n'a été importé");
    default: return QString();
    }
}

} // namespace

QString ComparisonCode(const QString& code, int width)
{
    return code.size() >= width ? code.left(width) : PadLeftChar(code, u'0', width);
}

QString GeneralContractImport::FilterPath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("Filters/sacem.veskcgfilter"));
}

impProcessResultStatus GeneralContractImport::Read(const QString& filterFile, const QString& fileName)
{
    // A second Read replaces the lines of the first. The log is left to grow here; Import is the
    // one that empties it.
    lines.clear();
    TImporter importer;
    TImpLevel* level = importer.AddLevel(nullptr, QStringLiteral("contratsgeneraux"));
    for (int i = 0; i < FieldCount; ++i)
        importer.AddFieldDef(level, QString::fromLatin1(Fields[i].name), Fields[i].type, &FieldLinks[i],
                             Fields[i].width);
    importer.LoadFilter(filterFile);
    importer.AddFileName(fileName);
    const impProcessResultStatus status = importer.DoImport(
        false, 0,
        [this](TImporter* sender, const QString& message, bool isDebug, int) {
            if (!isDebug)
                log << QStringLiteral("%1: %2").arg(sender->currligne + 1).arg(message);
        },
        {},
        [this, level](TImporter*, TImpZone* zone) {
            // One zone makes one contract line. A field that gets no value keeps its default: an
            // empty text, or an invalid date.
            GeneralContractLine line;
            for (TImpZoneField* zf : zone->fFields) {
                if (!zf->IsPostable || !zf->Value.isValid() || zf->Value.isNull() || !zf->fFieldDef
                    || !zf->fFieldDef->fFieldLink)
                    continue;
                const int field = *static_cast<const int*>(zf->fFieldDef->fFieldLink);
                try {
                    if (field == fDate) {
                        // The value may arrive as a date with time, as a date or as text. The time
                        // part is dropped, and text goes through the importer's own date reading.
                        QDate date = zf->Value.typeId() == QMetaType::QDateTime ? zf->Value.toDateTime().date()
                                     : zf->Value.typeId() == QMetaType::QDate
                                         ? zf->Value.toDate()
                                         : TImporter::TextToDate(zf->Value.toString()).toDateTime().date();
                        line.datedebut = date;
                        continue;
                    }
                    // Longer text is cut without a message: a name of 50 characters keeps its
                    // first 40.
                    const QString text = zf->Value.toString().left(Fields[field].width);
                    // Same order as Field. fDate has no entry because the branch above has already
                    // left the loop body; a new text field needs its place both here and in Field,
                    // before fDate.
                    QString* targets[] = {&line.codecontrat, &line.ipicedant, &line.nomcedant, &line.ipicessionnaire,
                                          &line.nomcessionnaire};
                    *targets[field] = text;
                } catch (const std::exception& e) {
                    // The window is told which field and which row failed, then the exception goes
                    // on, so the line being filled is not added.
                    const QString message =
                        msg_posterror.format({zf->fFieldDef->fname, QString::number(level->Serial), FailureText(e)});
                    if (postError)
                        postError(message);
                    throw;
                }
            }
            lines.push_back(line);
        },
        {}, {});
    if (status != prsOk)
        log << statusLine(status);
    return status;
}

int GeneralContractImport::Store(db::Connection& connection)
{
    QSet<QString> known;
    {
        // Only the codes of this society count as known: the same code under another society does
        // not stop a contract from being added.
        const db::Result r =
            db::exec(connection,
                     QStringLiteral("SELECT RIGHT('0000000'||code,7)::VARCHAR(7) AS paddedcode FROM ExtCG "
                                    "WHERE idsprd=$1"),
                     {SacemSociety});
        for (int row = 0; row < r.rowCount(); ++row)
            known.insert(r.text(row, 0));
    }
    // The first holder of each stored IPI number.
    QHash<QString, int> ipis;
    {
        const db::Result r = connection.exec(
            QStringLiteral("SELECT idad, clean_ipi(code)::VARCHAR(11) AS paddedipi FROM codesad WHERE codetype='IPI' "
                           "AND clean_ipi(code) IS NOT NULL ORDER BY idcodead"));
        // The rows come by idcodead and later duplicates are passed over. If code rows 5 and 9
        // hold the same number for holders 10 and 12, holder 10 is used.
        for (int row = 0; row < r.rowCount(); ++row)
            if (!ipis.contains(r.text(row, 1)))
                ipis.insert(r.text(row, 1), r.text(row, 0).toInt());
    }
    db::TransactionGuard transaction(connection);
    // The party is searched by its IPI number alone; the name serves only when a holder has to be
    // created. An IPI of "123456789" is looked up as "00123456789".
    auto party = [&](const QString& ipi, const QString& name, const i18n::ResourceString& notFound) {
        const QString padded = ComparisonCode(ipi, 11);
        const auto it = ipis.constFind(padded);
        if (it != ipis.constEnd())
            return *it;
        log << notFound.format({ipi, name});
        const int idad = db::exec(connection, QStringLiteral("INSERT INTO ad (nom) VALUES ($1) RETURNING idad"), {name})
                             .text(0, 0)
                             .toInt();
        // The code is saved as the file gave it, while the map below is keyed by the padded form,
        // the one lookups use.
        db::exec(connection, QStringLiteral("INSERT INTO codesad (idad,codetype,code) VALUES ($1,'IPI',$2)"),
                 {idad, ipi});
        // The next lines of the same party find the new code.
        ipis.insert(padded, idad);
        return idad;
    };
    int added = 0;
    const int total = int(lines.size());
    for (int i = 0; i < total; ++i) {
        // Called before the test for known contracts, so skipped lines count too and the last call
        // has done equal to total.
        if (progress)
            progress(i + 1, total);
        const GeneralContractLine& line = lines[size_t(i)];
        const QString code = ComparisonCode(line.codecontrat, 7);
        // This test comes before the parties are looked up, so a contract already stored creates
        // no rights holder.
        if (known.contains(code))
            continue;
        const int assignor = party(line.ipicedant, line.nomcedant, msg_assignoripinotfound);
        const int assignee = party(line.ipicessionnaire, line.nomcessionnaire, msg_assigneeipinotfound);
        // The names and IPI numbers received are kept beside the links to the holders. An invalid
        // date is written as a null of type date.
        db::exec(connection,
                 QStringLiteral("INSERT INTO ExtCG (code,codeced,nomced,codecess,nomcess,idadcedant,idadcessionnaire,"
                                "datedebut,idsprd) VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9)"),
                 {line.codecontrat, line.ipicedant, line.nomcedant, line.ipicessionnaire, line.nomcessionnaire,
                  assignor, assignee,
                  line.datedebut.isValid() ? QVariant(line.datedebut) : QVariant(QMetaType::fromType<QDate>()),
                  SacemSociety});
        // A contract given twice in the file is added once.
        known.insert(code);
        ++added;
    }
    transaction.commit();
    return added;
}

int GeneralContractImport::Import(db::Connection& connection, const QString& filterFile, const QString& fileName)
{
    log.clear();
    if (Read(filterFile, fileName) != prsOk)
        return -1;
    // A result of 0 means that the file was read but held nothing new, whereas -1 means that no
    // contract was stored.
    try {
        const int added = Store(connection);
        log << msg_importtermine.format({QString::number(added)});
        return added;
    } catch (...) {
        log << msg_fatalerror.text() + FailureText();
        return -1;
    }
}

} // namespace vesk
