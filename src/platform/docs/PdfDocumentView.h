#pragma once
// A read-only view of a document through its PDF rendering: the pages one
// under the other, with the commands on the document as a whole: print,
// print preview, page set-up, save and save as. What it shows comes from
// its source, asked again after markDirty() the next time the view is on
// screen, so that a window that is closed at once never renders.

#include <QPrinter>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPdfDocument;
class QPdfView;
class QTemporaryDir;
class QToolBar;

namespace vesk::docs {

class PdfDocumentView : public QWidget {
    Q_OBJECT
public:
    // Writes the document as PDF into the folder it is given and returns the
    // file; raises on failure.
    using Source = std::function<QString(const QString& folder)>;
    // Writes the document to a file of the user's choice (the format by the
    // file's extension); raises on failure.
    using Saver = std::function<void(const QString& file)>;

    explicit PdfDocumentView(QWidget* parent = nullptr);
    ~PdfDocumentView() override;

    void setSource(Source source);
    void setSaver(Saver saver) { m_saver = std::move(saver); }
    // The file "Enregistrer" writes to.
    void setFileName(const QString& file) { m_file = file; }
    QString fileName() const { return m_file; }
    void markDirty();
    // Renders now (asks the source); false, with the reason shown in the
    // view, when it failed.
    bool render();
    bool isRendered() const { return !m_dirty; }
    int pageCount() const;
    QString pdfFile() const { return m_pdf; }
    QPdfDocument* pdf() const { return m_document; }

    void print(QPrinter& printer);
    QPrinter& printer() { return m_printer; }
    // Saves to fileName(); to another file.
    void save();
    void saveAs(const QString& file);

    QToolBar* toolBar;
    QAction* aPrint;
    QAction* aPrintPreview;
    QAction* aPageSetup;
    QAction* aSave;
    QAction* aSaveAs;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showProblem(const QString& text);
    void showRenderProblem(const QString& detail); // the document cannot be shown, and why

    QPdfDocument* m_document;
    QPdfView* m_view;
    QLabel* m_problem;
    QString m_problemDetail; // why the document cannot be shown, while that is the problem shown
    QPrinter m_printer;
    Source m_source;
    Saver m_saver;
    QString m_file;
    QString m_pdf;
    std::unique_ptr<QTemporaryDir> m_work;
    bool m_dirty = false;
    bool m_pending = false;
};

} // namespace vesk::docs
