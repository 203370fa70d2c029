/*
 * Runs a catalogue export from the wizard's choices, then records it in the database and writes
 * its files on a separate call. RunExports creates a writer for each ticked format, drops those
 * whose file name is refused, puts the chosen works in a temporary table, and loads each work once
 * per pass to hand it to the writers. The writers and the work ids stay in members, so
 * ValidateExports has to follow RunExports on the same object. Messages from the writers and from
 * the run's own checks go through m_report, which counts errors and warnings before forwarding
 * them.
 */
#include "ExportCatalogueV2Rules.h"

#include "catalogexport_boem.h"
#include "catalogexport_catalogshipment.h"
#include "catalogexport_chrono.h"
#include "catalogexport_cwr.h"
#include "catalogexport_cwrdb.h"
#include "catalogexport_generic.h"
#include "catalogexport_tsul.h"

#include "platform/core/DelphiDate.h"
#include "platform/db/BulkLoader.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace vesk {

namespace wizard {
// These four texts are reported as errors during the first pass. They don't stop the run: a work
// that fails a check still goes to the writers and is still recorded.
VESK_RESOURCESTRING(ExportCatalogueV2, Err_EmptyTitle, "Le titre est vide !");
VESK_RESOURCESTRING(ExportCatalogueV2, Err_NoCreatorControlled, "Aucun créateur n'est contrôlé");
VESK_RESOURCESTRING(ExportCatalogueV2, Err_WorkHasNoOriginalPublisher, "L'œuvre n'a pas d'éditeur original");
VESK_RESOURCESTRING(ExportCatalogueV2, Err_WorkHasNoAgreement, "L'œuvre n'a pas de contrat");
} // namespace wizard

namespace {

// fetchAndAddRelaxed returns the value before the increment, so the first name ends in _1 and the
// next in _2. Two runs alive in the same process therefore never share a table, even on one
// connection.
QString newWorkListName()
{
    static QAtomicInt counter;
    return QStringLiteral("tmpwizardworklist_") + QString::number(counter.fetchAndAddRelaxed(1) + 1);
}

} // namespace

// Pads the society number to three digits, so 58 gives "058", the form RunExports compares with
// when it reshapes agreement codes. Any other recipient type, or a number of zero or less, gives
// "000".
QString WizardReceiver(WizardRecipient type, int idsprd)
{
    if (type == WizardRecipient::OnePRO && idsprd > 0)
        return QString::number(idsprd).rightJustified(3, u'0', true);
    return QStringLiteral("000");
}

CatalogueExportWizardRun::CatalogueExportWizardRun(db::Connection& connection, TReportCallback report)
    : m_c(connection), m_workList(newWorkListName())
{
    // Writers get this wrapper rather than the caller's callback, so the counters stay right even
    // when the caller passes an empty one. Other report types are forwarded uncounted. The lambda
    // holds this, so the run must stay at the same address while a writer can still report.
    m_report = [this, report = std::move(report)](AbstractExporter* sender, const TExportReport& r) {
        if (r.ReportType == rtWarning)
            ++NbWarnings;
        else if (r.ReportType == rtError)
            ++NbErrors;
        if (report)
            report(sender, r);
    };
}

CatalogueExportWizardRun::~CatalogueExportWizardRun()
{
    // An exception leaving a destructor would end the program, so a failed drop is ignored.
    // PostgreSQL removes the temporary table anyway when the session closes.
    try {
        m_c.exec(QStringLiteral("DROP TABLE IF EXISTS pg_temp.") + db::quoteIdentifier(m_workList));
    } catch (...) {}
}

// Fills the temporary table with the ids of the chosen works and returns the same ids in
// processing order. The table is dropped first because a second run on this object reuses its
// name, and CREATE would fail on it.
QList<int> CatalogueExportWizardRun::BuildWorkList(const WizardChoices& c)
{
    const QString table = db::quoteIdentifier(m_workList);
    m_c.exec(QStringLiteral("DROP TABLE IF EXISTS pg_temp.") + table);
    QVariantList values;
    // Appends a value and returns its placeholder, so number and value match whatever order the
    // calls are made in. For a group selection the group is $1, the two dates take $2 and $3, and
    // no company follows.
    const auto param = [&values](const QVariant& v) -> QString {
        values.append(v);
        return QStringLiteral("$") + QString::number(values.size());
    };
    // DISTINCT is needed because the joins below can repeat a work, for instance when two of its
    // holders match the name or when it sits in two groups with the same tag.
    QString sql = QStringLiteral("CREATE TEMP TABLE ") + table
                  + QStringLiteral(" AS SELECT DISTINCT o.idoeu FROM oeu o"
                                   " LEFT JOIN societes s ON s.idsociete = o.idsociete");
    switch (c.selection) {
    case WizardSelection::Group:
        sql += QStringLiteral(" JOIN oegroupes og ON og.idoeu = o.idoeu AND og.idgroupe = ") + param(c.idgroupe);
        break;
    // Prefix match that ignores case: "dup" finds "Dupont" but not "Ledup". An empty name matches
    // every named holder, yet still leaves out works that have no holder, since these are inner
    // joins.
    case WizardSelection::Holder:
        sql += QStringLiteral(" JOIN copyrightad ca ON ca.idoeu = o.idoeu JOIN ad a ON a.idad = ca.idad"
                              " AND a.nom ILIKE ")
               + param(QString(c.holderName + u'%'));
        break;
    case WizardSelection::Tag:
        sql += QStringLiteral(" JOIN oegroupes og ON og.idoeu = o.idoeu"
                              " JOIN taglinks tl ON tl.idgroupe = og.idgroupe AND tl.idtag = ")
               + param(c.idtag);
        break;
    // No join to add here: All takes no further filter, and Company is filtered in the WHERE
    // clause through the societes join already present.
    case WizardSelection::All:
    case WizardSelection::Company: break;
    }
    sql += QStringLiteral(" WHERE o.created BETWEEN ") + param(c.createdFrom) + QStringLiteral("::date AND ")
           + param(c.createdTo) + QStringLiteral("::date");
    // A null flag counts as false, so a work whose flag was never set stays in the export.
    if (c.honorDoNotExport)
        sql += QStringLiteral(" AND NOT COALESCE(o.donotexport, false)");
    if (c.selection == WizardSelection::Company)
        sql += QStringLiteral(" AND s.idsociete = ") + param(c.idsociete);
    db::exec(m_c, sql, values);

    // The table holds ids alone, hence the join back to oeu for the title. The id breaks ties
    // between equal titles, which keeps the order the same from one run to the next.
    const db::Result r = m_c.exec(
        QStringLiteral("SELECT w.idoeu FROM ") + table + QStringLiteral(" w JOIN oeu o ON o.idoeu = w.idoeu ORDER BY ")
        + (c.sortByTitle ? QStringLiteral("o.titrelong, o.idoeu") : QStringLiteral("o.idoeu")));
    QList<int> keys;
    for (int i = 0; i < r.rowCount(); ++i)
        keys.append(r.value(i, 0).toInt());
    return keys;
}

// Builds an error about the work as a whole, with the work as both subject and object. It passes
// through m_report so that NbErrors includes it; the null sender shows that no writer raised it.
void CatalogueExportWizardRun::Report(const TWork& work, const QString& message)
{
    TExportReport r;
    r.ReportType = rtError;
    r.ReportClass = -1;
    r.WorkId = work.idoeu;
    r.WorkTitle = work.title;
    r.ObjectType = QStringLiteral("W");
    r.ObjectId = work.idoeu;
    r.ObjectName = work.title;
    r.Message = message;
    m_report(nullptr, r);
}

// Clears the previous run's state first, so an early return or an exception leaves no old writers
// or works for ValidateExports to record.
void CatalogueExportWizardRun::RunExports(const WizardChoices& c)
{
    Interrupt = false;
    NbErrors = NbWarnings = 0;
    m_writers.clear();
    m_works.clear();

    if (c.tsul) {
        // Checked before any writer exists or any query runs, so a bad option leaves the run
        // empty.
        if (c.tsulOption < 1 || c.tsulOption > 3)
            throw CatalogueExportError(QStringLiteral("Unknown TSUL option"));
        auto w = std::make_unique<TSULExporter>(m_report, QString(), c.tsulOption);
        w->AskOverwrite = askOverwrite;
        m_writers.push_back(std::move(w));
    }
    if (c.catalogShipment) {
        auto w = std::make_unique<CatalogShipmentExporter>(m_report, QString(), c.catalogShipmentSender, 1);
        w->AskOverwrite = askOverwrite;
        // Replaces the writer's society names with those of the database, keyed by idsprd.
        w->sprd.clear();
        const db::Result s = m_c.exec(QStringLiteral("SELECT idsprd, name FROM sprd"));
        for (int i = 0; i < s.rowCount(); ++i)
            w->sprd[s.value(i, 0).toInt()] = s.text(i, 1);
        m_writers.push_back(std::move(w));
    }
    if (c.generic) {
        auto w = std::make_unique<GenericExporter>(m_report, QString(), c.genericTemplate);
        w->AskOverwrite = askOverwrite;
        m_writers.push_back(std::move(w));
    }
    // Both versions can be ticked together. Each then gets its own writer and settings, 2.1 before
    // 2.2.
    for (const auto& [ticked, version] : {std::pair{c.cwr21, "2.1"}, std::pair{c.cwr22, "2.2"}}) {
        if (!ticked)
            continue;
        const db::Result co =
            db::exec(m_c,
                     QStringLiteral("SELECT COALESCE(codecae, ''), COALESCE(cwr_senderid, ''),"
                                    " COALESCE(NULLIF(TRIM(cwr_3lettercode), ''), 'ZZZ')::varchar(3) FROM societes"
                                    " WHERE idsociete = $1"),
                     {c.cwrCompany});
        CwrSettings s;
        // With no row for the company, the three sender fields keep the defaults of CwrSettings. A
        // row with a blank three-letter code gives "ZZZ".
        if (co.rowCount() > 0) {
            s.registeringcompany_IPI = co.text(0, 0);
            s.registeringcompany_SenderID = co.text(0, 1);
            s.Submitter_3LetterCode = co.text(0, 2);
        }
        s.wantedTisN = c.wantedTisN;
        s.Receiver_3LetterCode = c.receiver;
        s.ExportPath = c.cwrFolder;
        s.LocalRegistration = c.localShares;
        s.IncludeSE = c.includeSE;
        s.NewStyle = false;
        s.CWRVersion = QLatin1String(version);
        // The reference data receives the name of the work table, which BuildWorkList creates
        // further down, before the first AddFileHeaders call.
        auto w = std::make_unique<CWRExporter>(m_report, QString(), s,
                                               std::make_shared<CwrDatabaseReference>(m_c, m_workList),
                                               std::make_shared<ExportHistoryDatabase>(m_c));
        w->Now = Now;
        if (!ProgramVersion.isEmpty())
            w->ProgramVersion = ProgramVersion;
        m_writers.push_back(std::move(w));
    }
    if (c.chrono) {
        auto w = std::make_unique<ChronoExporter>(m_report, QString());
        w->AskOverwrite = askOverwrite;
        m_writers.push_back(std::move(w));
    }
    if (c.boem)
        m_writers.push_back(std::make_unique<BoemExporter>(m_report, QString()));

    // A writer whose file the user keeps is out of the run: nothing of it
    // is recorded or written.
    for (auto it = m_writers.begin(); it != m_writers.end();)
        it = (*it)->DefineFilename(c.file) ? it + 1 : m_writers.erase(it);
    // Leaving here skips the work queries altogether, and m_works stays empty.
    if (m_writers.empty())
        return;

    const QList<int> keys = BuildWorkList(c);
    for (auto& w : m_writers)
        w->AddFileHeaders();
    // The writer with the most passes sets the count. With one writer of 1 pass and another of 2,
    // the loop runs twice and the NumberOfPasses tests keep the first writer out of the second
    // round.
    int passes = 1;
    for (auto& w : m_writers)
        passes = std::max(passes, w->NumberOfPasses);

    TWork work;
    int lastPassWorks = 0;
    for (int k = 1; k <= passes; ++k) {
        for (auto& w : m_writers)
            if (w->NumberOfPasses >= k)
                w->AddPassHeaders(k);
        int j = 0;
        for (int idoeu : keys) {
            // Interrupt can be set while processEvents runs below. It is tested between works, so
            // the current work still reaches every writer of the pass. The break leaves the inner
            // loop alone: pass footers are still added, while the file footers at the end are not.
            if (Interrupt)
                break;
            ++j;
            // Read again on each pass, so one work at a time is held in memory. When interprete is
            // empty, the names of the holders with role 'I' are joined with commas in idcopyright
            // order, and the result is cut to 100 characters.
            const db::Result r = db::exec(
                m_c,
                QStringLiteral(
                    "SELECT COALESCE(o.codecocv, '')::varchar(20), COALESCE(o.titrelong, ''), COALESCE(o.cotage, ''),"
                    " o.created, COALESCE(NULLIF(o.interprete, ''), (SELECT string_agg(a.nom, ',' ORDER BY"
                    " c.idcopyright) FROM copyrightad c JOIN ad a ON a.idad = c.idad WHERE c.idoeu = o.idoeu AND"
                    " c.role = 'I'), '')::varchar(100), COALESCE(o.contrattiredufilm, ''),"
                    " COALESCE(o.iswc, '')::varchar(25), COALESCE(o.territoire, ''), o.datedepotsacem,"
                    " COALESCE(o.depotsacem, ''), COALESCE(o.cocv, ''), COALESCE(o.lyrics, '')"
                    " FROM oeu o WHERE o.idoeu = $1"),
                {idoeu});
            // A work deleted since the list was built is skipped. It has already advanced j, so
            // progress still ends in step with the size of the list.
            if (r.rowCount() == 0)
                continue;
            work.Clear();
            work.idoeu = idoeu;
            work.cocv = r.text(0, 0);
            work.title = r.text(0, 1);
            work.cotage = r.text(0, 2);
            // The two dates mark a missing value differently: 0 for the creation date, NoDate for
            // the deposit date.
            work.datecrea = r.isNull(0, 3) ? 0 : DateTimeToDelphi(r.value(0, 3).toDateTime());
            work.interprete = r.text(0, 4);
            work.film = r.text(0, 5);
            work.iswc = r.text(0, 6);
            work.territory = r.text(0, 7);
            work.datedepot = r.isNull(0, 8) ? NoDate : DateTimeToDelphi(r.value(0, 8).toDateTime());
            work.Comments = r.text(0, 9);
            work.favcode = r.text(0, 10);
            work.lyrics = r.text(0, 11);
            if (progress)
                progress(k, passes, j, int(keys.size()), work.title);
            QCoreApplication::processEvents();
            // Recorded on the first pass alone; otherwise a two-pass run would list each work
            // twice and ValidateExports would insert duplicate rows.
            if (k == 1)
                m_works.append(idoeu);
            if (k == 1 && work.title.isEmpty())
                Report(work, wizard::Err_EmptyTitle);

            const db::Result subs = db::exec(
                m_c, QStringLiteral("SELECT COALESCE(title, '') FROM subtitles WHERE idoeu = $1 ORDER BY idsubtitle"),
                {idoeu});
            for (int i = 0; i < subs.rowCount(); ++i)
                work.subtitles.Add()->Title = subs.text(i, 0);
            const db::Result recs =
                db::exec(m_c,
                         QStringLiteral("SELECT COALESCE(code, ''), COALESCE(albumref, ''), COALESCE(albumtitle, ''),"
                                        " COALESCE(label, '') FROM codesoeuvres WHERE idoeu = $1 AND codetype = 'ISRC'"
                                        " ORDER BY idcodeoeuvre"),
                         {idoeu});
            for (int i = 0; i < recs.rowCount(); ++i) {
                TRecording* rec = work.reclist.Add();
                rec->SetISRC(recs.text(i, 0));
                rec->FirstReleaseCatalogNumber = recs.text(i, 1);
                rec->FirstAlbumTitle = recs.text(i, 2);
                rec->FirstAlbumLabel = recs.text(i, 3);
            }

            // Roles XA, XC and XE become A, C and E. IS DISTINCT FROM drops 'COM' but keeps
            // holders with a null role, which a plain <> would lose. Societies are matched by
            // name, ignoring case and outer spaces; the lowest idsprd wins and -1 means no match.
            // Controlled holders come first, then rows go by lettrage and role rank, so within one
            // lettrage C (3) precedes E (8) and SE (10).
            const db::Result ch = db::exec(
                m_c,
                QStringLiteral(
                    "SELECT c.idad, COALESCE(NULLIF(a.externalname, ''), a.nom, '')::varchar(100),"
                    " COALESCE(a.lastname, ''), COALESCE(a.firstname, ''),"
                    " CASE upper(c.role) WHEN 'XA' THEN 'A' WHEN 'XC' THEN 'C' WHEN 'XE' THEN 'E'"
                    "   ELSE COALESCE(c.role, '') END,"
                    " COALESCE(ro.type, 'S'), COALESCE(clean_ipi(a.codeipi), '')::varchar(20),"
                    " COALESCE(c.iscontrolled, false), COALESCE(c.lettrage, ''), COALESCE(te.tisn, c.tisn, 0),"
                    " c.perfowned, c.mechowned, c.syncowned, c.perfcoll, c.mechcoll, c.synccoll,"
                    " c.qpdepsacem, c.qpdrmsacem, c.qpphonosacem,"
                    " COALESCE((SELECT s.idsprd FROM sprd s WHERE upper(trim(s.name)) = upper(trim(a.societede))"
                    "   ORDER BY s.idsprd LIMIT 1), -1),"
                    " COALESCE((SELECT s.idsprd FROM sprd s WHERE upper(trim(s.name)) = upper(trim(a.societedr))"
                    "   ORDER BY s.idsprd LIMIT 1), -1),"
                    " COALESCE(trim(e.code), '')::varchar(20), COALESCE(a.isunknown, false),"
                    " COALESCE(e.cwr_agreementtype, '')"
                    " FROM copyrightad c JOIN ad a ON a.idad = c.idad LEFT JOIN roles ro ON ro.role = c.role"
                    " LEFT JOIN extcg e ON e.idcg = c.idcg LEFT JOIN territoires te ON te.idterritoire = c.idterritoire"
                    " WHERE c.idoeu = $1 AND c.role IS DISTINCT FROM 'COM'"
                    " ORDER BY CASE WHEN c.iscontrolled THEN 1 ELSE 2 END, c.lettrage,"
                    " CASE upper(c.role) WHEN 'SE' THEN 10 WHEN 'ADM' THEN 9 WHEN 'ES' THEN 9 WHEN 'E' THEN 8"
                    "   WHEN 'CE' THEN 7 WHEN 'CA' THEN 5 WHEN 'AC' THEN 5 WHEN 'C' THEN 3 WHEN 'XC' THEN 3"
                    "   WHEN 'A' THEN 2 WHEN 'XA' THEN 2 ELSE 20 END, c.role, 2, c.idcopyright"),
                {idoeu});
            bool publisherControlled = false;
            for (int i = 0; i < ch.rowCount(); ++i) {
                TShareHolder* h = work.shlist.Add();
                h->idad = ch.value(i, 0).toInt();
                h->idadparent = -1;
                h->fullname = ch.text(i, 1);
                h->lastname = ch.text(i, 2);
                h->firstname = ch.text(i, 3);
                h->role = ch.text(i, 4);
                const QString roletype = ch.text(i, 5);
                // The type can be an empty string, on which at(0) would be invalid, so a null
                // QChar stands for it.
                h->roletype = roletype.isEmpty() ? QChar() : roletype.at(0);
                h->ipicode = ch.text(i, 6);
                h->iscontrolled = ch.value(i, 7).toBool();
                h->chain = ch.text(i, 8);
                h->tisn = ch.value(i, 9).toInt();
                h->perfowned = h->ori_perfowned = ch.value(i, 10).toDouble();
                h->mechowned = h->ori_mechowned = ch.value(i, 11).toDouble();
                h->syncowned = h->ori_syncowned = ch.value(i, 12).toDouble();
                h->perfcoll = ch.value(i, 13).toDouble();
                h->mechcoll = ch.value(i, 14).toDouble();
                h->synccoll = ch.value(i, 15).toDouble();
                h->qpdepsacem = ch.value(i, 16).toDouble();
                h->qpdrmsacem = ch.value(i, 17).toDouble();
                h->qpphonosacem = ch.value(i, 18).toDouble();
                h->idsprdperf = ch.value(i, 19).toInt();
                h->idsprdmech = ch.value(i, 20).toInt();
                h->codecg = ch.text(i, 21);
                // Must stay ahead of the padding below, which turns an empty code into "0000000"
                // and would make each holder seem to have an agreement.
                if (!h->codecg.isEmpty())
                    work.HasAgreement = true;
                // For this receiver the code is exactly seven characters: "123456789" becomes
                // "3456789" and "A12" becomes "0000A12".
                if (c.receiver == u"058")
                    h->codecg = h->codecg.right(7).rightJustified(7, u'0');
                h->isunknown = ch.value(i, 22).toBool();
                h->cwr_agreementtype = ch.text(i, 23);
                if (h->iscontrolled && h->roletype == u'A')
                    work.AtLeastOneCreatorControlled = true;
                if (h->iscontrolled && h->roletype == u'E')
                    publisherControlled = true;
            }
            // The query's order is the starting point; CompareShareHolders decides the order the
            // writers see.
            work.shlist.Sort(CompareShareHolders);
            // Both flags are copied before the writers receive the work, so the checks after
            // AddWork judge the data as loaded.
            const bool creatorControlled = work.AtLeastOneCreatorControlled;
            const bool hasAgreement = work.HasAgreement;
            for (auto& w : m_writers)
                if (w->NumberOfPasses >= k)
                    w->AddWork(k, work);
            // Limited to the first pass so that each problem is reported once per work. The first
            // two checks look for a controlled holder of type A and one of type E; a missing
            // agreement is not reported when the recipient is other publishers.
            if (k == 1) {
                if (!creatorControlled)
                    Report(work, wizard::Err_NoCreatorControlled);
                if (!publisherControlled)
                    Report(work, wizard::Err_WorkHasNoOriginalPublisher);
                if (c.recipient != WizardRecipient::OtherPublishers && !hasAgreement)
                    Report(work, wizard::Err_WorkHasNoAgreement);
            }
        }
        lastPassWorks = j;
        for (auto& w : m_writers)
            if (w->NumberOfPasses >= k)
                w->AddPassFooters(k);
    }
    Q_UNUSED(lastPassWorks);
    if (!Interrupt)
        for (auto& w : m_writers)
            w->AddFileFooters();
}

// Records the last run and writes its files as one unit: either the rows are committed and the
// files stay, or the exception handler removes the files and the error goes on to the caller.
void CatalogueExportWizardRun::ValidateExports(const QString& label)
{
    QStringList written;
    try {
        db::TransactionGuard tx(m_c);
        // Held until the transaction ends, so two validations that take this lock run one after
        // the other, from their first insert to their commit.
        m_c.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('exports.canonicalname'))"));
        for (auto& w : m_writers) {
            // The row is inserted without a file name to obtain its id, which the exports_oeuvres
            // rows need. The name is filled in after SaveFile.
            w->idExport = db::exec(m_c,
                                   QStringLiteral("INSERT INTO exports (observations, format, userdescription)"
                                                  " VALUES ($1, $2, $3) RETURNING idexport"),
                                   {w->ExportType(), w->ExportFormat, label})
                              .value(0, 0)
                              .toInt();
        }
        db::BulkLoader copy(m_c, QStringLiteral("exports_oeuvres"));
        copy.setColumns({QStringLiteral("idexport"), QStringLiteral("idoeu")});
        copy.begin();
        // One row for each pair of work and writer: 3 works and 2 writers give 6 rows. Values must
        // follow the order given to setColumns.
        for (int idoeu : m_works)
            for (auto& w : m_writers)
                copy.addRow({w->idExport, idoeu});
        copy.finish();
        for (auto& w : m_writers) {
            // Files are written before the commit so that a failed write also cancels the rows. A
            // name joins the written list once SaveFile has returned, so the handler can delete
            // the finished files when a later writer or the commit fails.
            w->SaveFile();
            written.append(w->FFilename);
            db::exec(m_c, QStringLiteral("UPDATE exports SET nomfichier = $2, canonicalname = $3 WHERE idexport = $1"),
                     {w->idExport, w->FFilename, QFileInfo(w->FFilename).fileName()});
        }
        tx.commit();
    } catch (...) {
        // nothing recorded: no file of the validation stays
        for (const QString& f : written)
            QFile::remove(f);
        for (auto& w : m_writers) {
            w->DiscardFile();
            // The ids belong to rows that were not committed, so they are cleared rather than left
            // pointing at nothing.
            w->idExport = 0;
        }
        throw;
    }
}

} // namespace vesk
