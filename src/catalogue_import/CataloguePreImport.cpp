/*
 * Drives one read of a catalogue file: Run sets up an importer on the stack, loads the filter,
 * lets the caller confirm its options, reads the file and then reworks the tables. While DoImport
 * runs, log lines and progress events come back to this class, and each posted zone goes to the
 * CatalogueReader, which fills the tables. The window is reached only through callbacks, each of
 * which may be left unset. m_request gives the two event handlers the caller's request and is set
 * only during Run.
 */
#include "CataloguePreImport.h"

#include "platform/db/Connection.h"

namespace vesk {

namespace ImportCatalogues {
VESK_RESOURCESTRING(ImportCatalogues, Msg_LoadingFilter, "Chargement du filtre");
VESK_RESOURCESTRING(ImportCatalogues, Msg_LoadingFile, "Chargement du fichier");
VESK_RESOURCESTRING(ImportCatalogues, Msg_LoadingData, "Chargement des données");
VESK_RESOURCESTRING(ImportCatalogues, Msg_ImportationFinished, "Import terminé");
VESK_RESOURCESTRING(ImportCatalogues, Msg_file, "Fichier : %s");
// Shared with the royalty import, under its key.
VESK_RESOURCESTRING(GlobalResourceStrings, Msg_filter, "Filtre : %s (%s)");
VESK_RESOURCESTRING(ImportCatalogues, Msg_Tab, "Onglet : %s");
VESK_RESOURCESTRING(ImportCatalogues, Err_HeadersNotFoundZone, "En-têtes trouvés, zones: %s");
VESK_RESOURCESTRING(ImportCatalogues, Err_NoWorkKey, "Fatal error : oeuvres n'ont aucune clé PRIMAIRE ou FALLBACK");
} // namespace ImportCatalogues

using namespace ImportCatalogues;

CataloguePreImport::CataloguePreImport(CatalogueLayout& layout, CatalogueTables& tables)
    : m_layout(layout), m_tables(tables), m_reader(layout, tables)
{}

void CataloguePreImport::showStatus(const QString& text)
{
    if (onStatus)
        onStatus(text);
}

PreImportOutcome CataloguePreImport::Run(const PreImportRequest& request)
{
    log.clear();
    status = prsOk;
    m_request = &request;
    currentLine = position = maximum = 0;
    TImporter importer;
    // The levels and the request are the importer's and the caller's: none
    // of them is kept past the read.
    struct Finally {
        // Declared after importer, so it is destroyed first: the level pointers are cleared while
        // the importer still exists. It also runs on an early return or an exception, so neither
        // pointer is left dangling.
        CataloguePreImport& self;
        bool read = false;
        ~Finally()
        {
            self.m_layout.levels.fill(nullptr);
            self.m_request = nullptr;
            // A read that fails or throws shows this text too; an abandoned one, or a filter that
            // does not load, does not.
            if (read)
                self.showStatus(Msg_ImportationFinished);
        }
    } finally{*this};

    m_layout.DeclareImportSchema(importer, m_tables);
    m_reader.Reset();
    showStatus(Msg_LoadingFilter);
    if (onProgress)
        onProgress();
    auto societies = std::make_unique<TImpLookupTable>();
    societies->FName = QStringLiteral("%sprd");
    societies->fValueType = iftString;
    for (const auto& [key, name] : request.societies)
        societies->SetValue(key, name);
    importer.LookupTables.Add(std::move(societies));
    importer.LoadFilter(request.filterFileName);
    m_layout.CopyKeyTypesBeforeRead(importer);
    // Asked only when the request wants it, the filter has options and the callback is set;
    // otherwise the read goes on with the options as loaded. The status is still prsOk here, so a
    // caller must look at the outcome to recognise an abandoned read.
    if (request.filterOptions && importer.Options.Count() > 0 && askOptions && !askOptions(importer))
        return PreImportOutcome::Abandoned;

    showStatus(Msg_LoadingFile);
    if (onProgress)
        onProgress();
    importer.AddFileName(request.fileName);
    finally.read = true;
    stepTimer.start();
    status = importer.DoImport(
        false, request.maxLines, [this](TImporter* s, const QString& m, bool d, int i) { OnImporterLog(s, m, d, i); },
        [this](TImporter* s, impProgressEventType e) { OnImporterProgress(s, e); },
        [this](TImporter* s, TImpZone* z) { m_reader.OnImporterPost(s, z); }, {}, {});
    if (status != prsOk)
        return PreImportOutcome::Failed;

    m_reader.PostImport(
        importer,
        [this](int p, int m) {
            position = p;
            maximum = m;
            if (onProgress)
                onProgress();
        },
        [this](const QString& t) { showStatus(t); });
    m_layout.AnalyzeUsedFields(importer);
    m_reader.SelectBestScores();
    position = maximum = 100;
    showStatus(Msg_LoadingData);
    return PreImportOutcome::Read;
}

void CataloguePreImport::OnImporterLog(TImporter* Sender, const QString& message, bool isDebug, int indent)
{
    if (isDebug && !(m_request && m_request->debug))
        return;
    log << QString::number(Sender->currligne) + QStringLiteral(": ") + QString(qMax(0, indent), u' ') + message;
}

void CataloguePreImport::OnImporterProgress(TImporter* Sender, impProgressEventType pet)
{
    switch (pet) {
    case petStatusupdate: showStatus(Sender->status_action); break;
    case petNewfile:
        OnImporterLog(Sender, Msg_file.format({m_request->fileName}), false, 0);
        OnImporterLog(Sender, Msg_filter.format({m_request->filterName, m_request->filterFileName}), false, 0);
        break;
    case petNewtab:
        if (!Sender->status_tabname.isEmpty())
            OnImporterLog(Sender, Msg_Tab.format({Sender->status_tabname}), false, 0);
        currentLine = position = 0;
        maximum = Sender->MaxLigne;
        stepTimer.start();
        showStatus(Sender->status_action);
        if (onTab)
            onTab(Sender->status_tabname);
        break;
    case petNewline: currentLine = position = Sender->currligne; break;
    case petHeadersFound: {
        Sender->DumpZones();
        if (!m_layout.WorksHaveKey(*Sender)) {
            OnImporterLog(Sender, Err_NoWorkKey, false, 0);
            // A flag is raised instead of an exception, so the headers are still logged below and
            // the progress callback still runs.
            Sender->FatalError = true;
        }
        if (Sender->MaxHeader >= 1) {
            QStringList valid;
            for (TImpZone* z : Sender->Zones)
                if (z->isvalid)
                    valid << z->fname;
            OnImporterLog(Sender, Err_HeadersNotFoundZone.format({valid.join(u',')}), false, 0);
        }
        break;
    }
    case petEndTab: OnImporterLog(Sender, QString(), false, 0); break;
    case petNetworkTransfer:
    case petEndFile: break;
    }
    if (onProgress)
        onProgress();
    // Asked after onProgress, where the window may handle a click, so an interruption pressed
    // there is passed on at this same event.
    if (abortRequested && abortRequested())
        Sender->UserAbort = true;
}

void DropLegacyTempTables(db::Connection& connection)
{
    // IF EXISTS lets this run on a database without these tables, or a second time.
    for (const char* table : {"tmp_tmpoe", "tmp_tmpad", "tmp_tmpshinoeu", "tmp_tmpshinterr"})
        connection.exec(QStringLiteral("DROP TABLE IF EXISTS %1; ").arg(QLatin1String(table)));
}

} // namespace vesk
