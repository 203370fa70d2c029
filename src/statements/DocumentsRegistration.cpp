// What the documents part of the statements subsystem offers the others:
// the sheet of quotes and invoices (by its key, and new ones by kind), the
// payment dialog, and the document generator (its window by its class name
// "TFGenDocs", whose Generate is invokable, and the shell's document
// services).
#include "AskReglement.h"
#include "FicheBMdoc.h"
#include "GenDocsWindow.h"

#include "shell/DataModule.h"
#include "shell/DataModule_Services.h"
#include "shell/DocumentServices.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"

namespace vesk {

namespace {
void showSheet(TFFicheBMdoc* sheet)
{
    // an existing document shows the captions of a new one of its kind
    sheet->setProperty("veskCaptionClass", QString(QStringLiteral("TFFicheBMdoc:") + sheet->DocType));
    FormHost::current().addForm(sheet);
}

QList<GenDocsJob> jobsOf(const DocumentRequest& r)
{
    QList<GenDocsJob> jobs;
    for (const DocumentJob& j : r.jobs)
        jobs << GenDocsJob{j.templatePath, j.fileName, j.context, j.objectId};
    return jobs;
}

// One window for the whole run: every PDF converted by one start of the
// converter. It stays on a single document, or when the run had errors.
void generate(const DocumentRequest& r)
{
    auto* w = new TFGenDocs(DM->PgConnection1);
    if (!r.caption.isEmpty())
        w->setWindowTitle(QStringLiteral("Générateur de documents - ") + r.caption);
    w->engine().PdfTitle = r.caption;
    w->engine().PdfCreator = QStringLiteral("Vesk ") + DM->ProgramVersion;
    FormHost::current().addForm(w);
    const QList<GenDocsJob> jobs = jobsOf(r);
    if (!r.assembleInto.isEmpty())
        w->GenerateAssembled(jobs, r.fileFormat, r.assembleInto, r.alwaysOverwrite);
    else if (jobs.size() == 1)
        w->Generate(jobs.first().modele, jobs.first().filename, jobs.first().context, r.fileFormat,
                    jobs.first().objectid, r.alwaysOverwrite);
    else
        w->GenerateAll(jobs, r.fileFormat, r.alwaysOverwrite);
    const bool keep = (r.keepOpen && r.assembleInto.isEmpty() && jobs.size() == 1) || w->engine().nbErrors > 0;
    if (!keep)
        w->close();
}
} // namespace

void RegisterStatementsDocuments()
{
    RegisterRecordOpener(QStringLiteral("idbmdoc"),
                         [](int id) { ShowFailures([id] { showSheet(new TFFicheBMdoc(QString(), id)); }); });
    for (const QString& kind : {QStringLiteral("D"), QStringLiteral("F")})
        RegisterFormClass(QStringLiteral("TFFicheBMdoc:") + kind, [kind]() -> QWidget* {
            auto* sheet = new TFFicheBMdoc(kind, -1);
            sheet->Insert();
            return sheet;
        });
    RegisterFormClass(QStringLiteral("TFAskReglement"), [] { return new TFAskReglement; });
    RegisterFormClass(QStringLiteral("TFGenDocs"), [] { return new TFGenDocs(DM->PgConnection1); });
    RegisterDocumentGenerator(&generate);
}

} // namespace vesk
