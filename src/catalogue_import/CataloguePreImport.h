#pragma once
// The reading of a catalogue file: the importer set up with the record
// layout, the filter loaded, the file read with its log and progress, and,
// when the read succeeds, the shares rescaled, the used fields learnt and
// the best scores kept. The wizard shows what this gives; a test drives it
// the same way without a window.

#include "CatalogueLayout.h"
#include "CatalogueReading.h"
#include "CatalogueTables.h"

#include <QElapsedTimer>
#include <QStringList>

#include <functional>

namespace vesk::db {
class Connection;
}

namespace vesk {

namespace ImportCatalogues {
VESK_DECLARE_RESOURCESTRING(Msg_LoadingFilter);
VESK_DECLARE_RESOURCESTRING(Msg_LoadingFile);
VESK_DECLARE_RESOURCESTRING(Msg_LoadingData);
VESK_DECLARE_RESOURCESTRING(Msg_ImportationFinished);
VESK_DECLARE_RESOURCESTRING(Msg_file);
VESK_DECLARE_RESOURCESTRING(Msg_filter);
VESK_DECLARE_RESOURCESTRING(Msg_Tab);
VESK_DECLARE_RESOURCESTRING(Err_HeadersNotFoundZone);
VESK_DECLARE_RESOURCESTRING(Err_NoWorkKey);
} // namespace ImportCatalogues

// What the reading needs besides the file and the filter.
struct PreImportRequest {
    QString fileName;
    QString filterFileName;
    QString filterName;
    int maxLines = 0;           // 0 reads every line
    bool debug = false;         // debug lines go to the log too
    bool filterOptions = false; // offer the filter's options
    // The societies that collect performance or mechanical rights, as the
    // lookup "%sprd" of the filters: key, then name.
    QList<QPair<QString, QString>> societies;
};

enum class PreImportOutcome {
    Read,      // the tables hold the file
    Failed,    // the importer ended otherwise (status in `status`)
    Abandoned, // the options were not confirmed
};

class CataloguePreImport {
public:
    CataloguePreImport(CatalogueLayout& layout, CatalogueTables& tables);

    // Reads the file. Exceptions of the filter, the file, the post callback
    // or the analysis after the read leave it (the log keeps what was
    // written until then).
    PreImportOutcome Run(const PreImportRequest& request);

    // The log of the last read, one line per entry: the line number, ": ",
    // the indent as blanks, the message.
    QStringList log;
    impProcessResultStatus status = prsOk;

    // What the window follows during the read.
    std::function<void(const QString&)> onStatus; // the status label
    std::function<void(const QString&)> onTab;    // the sheet name
    std::function<void()> onProgress;             // after every event: repaint, let the user act
    std::function<bool()> abortRequested;         // "Interrompre" pressed
    // Shows the filter's options; false abandons the read.
    std::function<bool(TImporter&)> askOptions;
    int currentLine = 0;
    int position = 0;
    int maximum = 0;
    QElapsedTimer stepTimer; // since the start of the current step

    CatalogueReader& reader() { return m_reader; }

private:
    void OnImporterLog(TImporter* Sender, const QString& message, bool isDebug, int indent);
    void OnImporterProgress(TImporter* Sender, impProgressEventType pet);
    void showStatus(const QString& text);

    CatalogueLayout& m_layout;
    CatalogueTables& m_tables;
    CatalogueReader m_reader;
    const PreImportRequest* m_request = nullptr;
};

// Temporary tables that older versions made for the import and no step
// reads any more.
void DropLegacyTempTables(db::Connection& connection);

} // namespace vesk
