#pragma once
// The preview of a prepared report: its pages one at a time, zoom, page
// navigation, printing and export to PDF. Shown modal (exec) or not (show);
// a window shown without a parent frees itself when closed.

#include "Prepared.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QAction;

namespace vesk::report {

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    enum class ZoomMode { Fixed, PageWidth, WholePage };

    explicit ReportPreview(PreparedReport report, QWidget* parent = nullptr);
    ~ReportPreview() override;

    const PreparedReport& report() const { return m_report; }
    int pageCount() const { return m_report.pageCount(); }
    int currentPage() const { return m_page; } // from 0
    void setCurrentPage(int index);
    void firstPage() { setCurrentPage(0); }
    void previousPage() { setCurrentPage(m_page - 1); }
    void nextPage() { setCurrentPage(m_page + 1); }
    void lastPage() { setCurrentPage(pageCount() - 1); }

    double zoom() const { return m_zoom; } // 1 = real size
    ZoomMode zoomMode() const { return m_mode; }
    void setZoom(double factor);
    void setZoomMode(ZoomMode mode);

    // Writes the report as PDF; false (the error shown) when it cannot.
    bool exportPdf(const QString& fileName);
    // Prints pages from..to (from 1, 0 for the last) on a printer that is
    // set up; false (the error shown) when it fails.
    bool print(QPrinter& printer, int from = 1, int to = 0);

    // The current page as shown.
    QImage pageImage() const;

    // How the window asks for the PDF's file name and shows failures;
    // by default a save dialog and a message box.
    std::function<QString(const QString& suggestedName)> askExportFileName;
    std::function<void(const QString& message)> showError;
    // Says that the export went through (a message box by default).
    std::function<void(const QString& message)> showDone;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void render();
    void updateControls();
    void onPrint();
    void onExport();
    double screenDpi() const;

    PreparedReport m_report;
    int m_page = 0;
    double m_zoom = 1;
    ZoomMode m_mode = ZoomMode::Fixed;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_view = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageTotal = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QAction *m_first = nullptr, *m_prev = nullptr, *m_next = nullptr, *m_last = nullptr;
    QImage m_image;
};

// Shows a prepared report in a preview: modal (returns when closed) or not
// (the window frees itself when closed). Returns the window when not modal.
ReportPreview* ShowPreview(PreparedReport report, bool modal, QWidget* parent = nullptr);

} // namespace vesk::report
