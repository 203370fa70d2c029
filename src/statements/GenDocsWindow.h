#pragma once
// The document generator's window ("Générateur de documents"): the log of
// the generation with its counters, the generated document shown as it
// prints (its PDF rendering, read-only, with print, preview, page set-up,
// save and save as), and the commands on the result (open it, export it to
// PDF, remove the markers left in it).

#include "GenDocs.h"

#include <QWidget>

class QAction;
class QLabel;
class QPlainTextEdit;
class QTabWidget;

namespace vesk {

namespace docs {
class PdfDocumentView;
}

class TFGenDocs : public QWidget {
    Q_OBJECT
public:
    TFGenDocs(db::Connection& APgConn, QWidget* parent = nullptr);
    ~TFGenDocs() override;

    // As the engine's, with the window showing the log, then the result
    // when there was no error. Invokable: the windows that open the
    // generator by its class name call it so.
    Q_INVOKABLE QString Generate(const QString& modele, const QString& Afilename, const QString& Context,
                                 const QString& fileformat, int objectid, bool AlwaysOverwrite);
    QStringList GenerateAll(const QList<GenDocsJob>& jobs, const QString& fileformat, bool AlwaysOverwrite);
    void GenerateAssembled(const QList<GenDocsJob>& jobs, const QString& fileformat, const QString& output,
                           bool AlwaysOverwrite);
    void AssembleDocuments(const QString& fileformat, const QString& output, const QStringList& files);

    TGenDocs& engine() { return m_engine; }

    // "Export PDF": the shown document as a PDF beside the output file.
    void aExportToPDFExecute();
    // "Test": removes the markers from the shown document's body.
    void BTestClick();

    QTabWidget* tabs;
    QPlainTextEdit* mMessages;
    docs::PdfDocumentView* document;
    QLabel* lWarnings;
    QLabel* lErrors;
    QAction* aExportToPDF;
    QAction* aOpen;
    QAction* BTest;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    template<typename F> auto run(F&& f);
    void showCounters(int warnings, int errors);
    void showResult();
    QString renderPdf(const QString& folder);
    void saveDocument(const QString& file);

    TGenDocs m_engine;
    bool m_changed = false; // the shown document differs from the file written
    int m_warnings = 0;     // the counters shown
    int m_errors = 0;
};

} // namespace vesk
