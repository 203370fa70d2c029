// The preview window, offscreen: paging through a report by its buttons and
// keys, zooming, exporting to PDF and printing to a PDF printer, failures
// shown, not raised. Saves a screenshot of a page beside the test log.
#include "platform/db/MemTable.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "testsupport/PdfText.h"
#include "testsupport/TestMain.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using namespace vesk;
using namespace vesk::report;

namespace {

// Fills t and returns the prepared pages of a report over it. t must be fresh, since its fields
// are added and it is opened here.
PreparedReport sample(db::MemTable& t)
{
    t.addField(QStringLiteral("n"), db::FieldType::Integer);
    t.addField(QStringLiteral("titre"), db::FieldType::String);
    t.addField(QStringLiteral("montant"), db::FieldType::Float);
    t.open();
    // 130 rows of 5 mm make 650 mm, more than two A4 pages can hold. The tests count on at least
    // three pages.
    for (int i = 1; i <= 130; ++i)
        t.appendRow({i, QStringLiteral("Chanson numéro %1").arg(i), i * 10.25});
    Report r;
    r.title = QStringLiteral("Aperçu d'essai");
    Section& s = r.addSection();
    s.title(12).addText(QStringLiteral("t"), {0, 0, 190, 10}, QStringLiteral("ÉTAT D'ESSAI"),
                        Style().size(16).bold().center());
    Band& ph = s.pageHeader(7);
    ph.background = QColor(0xE9, 0xE9, 0xE9);
    ph.addText(QStringLiteral("h1"), {0, 0, 20, 7}, QStringLiteral("N°"), Style().bold().center());
    ph.addText(QStringLiteral("h2"), {20, 0, 120, 7}, QStringLiteral("Titre"), Style().bold());
    ph.addText(QStringLiteral("h3"), {140, 0, 50, 7}, QStringLiteral("Montant"), Style().bold().right());
    s.pageFooter(6).addText(QStringLiteral("p"), {0, 0, 190, 6}, QStringLiteral("Page [Page#] sur [TotalPages#]"),
                            Style().italic().right());
    Band& row = s.addList(QStringLiteral("l"), &t).row(5);
    row.addField(QStringLiteral("n"), {0, 0, 20, 5}, QStringLiteral("n"), Style().center());
    row.addField(QStringLiteral("titre"), {20, 0, 120, 5}, QStringLiteral("titre"), Style());
    row.addField(QStringLiteral("m"), {140, 0, 50, 5}, QStringLiteral("montant"), Style().right(),
                 NumberFormat::money());
    // A line without height at the bottom edge of the 5 mm row, which rules off each record.
    row.addLine({0, 5, 190, 0}, 0.1, Qt::gray);
    return r.prepare();
}

// Finds a toolbar action by its tooltip or its text, in the exact French wording, and returns null
// when none matches.
QAction* action(QWidget& w, const QString& tip)
{
    for (QAction* a : w.findChild<QToolBar*>()->actions())
        if (a->toolTip() == tip || a->text() == tip)
            return a;
    return nullptr;
}

} // namespace

// Each test prepares its own sample and opens its own window on it, so page, zoom and collected
// messages start afresh.
class TestReportPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesThrough();
    void zooms();
    void exportsAndPrints();
    void failuresShown();
};

void TestReportPreview::pagesThrough()
{
    db::MemTable t;
    ReportPreview w(sample(t));
    w.show();
    // The window has to be on screen before the test sends it keys.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const int n = w.pageCount();
    // Three pages are the least this test needs: it goes from the first to the second by button
    // and on to the third by key.
    QVERIFY2(n >= 3, qPrintable(QString::number(n)));
    auto* box = w.findChild<QSpinBox*>(QStringLiteral("sePage"));
    QCOMPARE(w.currentPage(), 0);
    QVERIFY(!action(w, QStringLiteral("Page précédente"))->isEnabled());

    action(w, QStringLiteral("Page suivante"))->trigger();
    QCOMPARE(w.currentPage(), 1);
    // currentPage() counts from 0 and the box from 1, so index 1 shows as 2.
    QCOMPARE(box->value(), 2);
    QTest::keyClick(&w, Qt::Key_PageDown);
    QCOMPARE(w.currentPage(), 2);
    action(w, QStringLiteral("Dernière page"))->trigger();
    QCOMPARE(w.currentPage(), n - 1);
    QVERIFY(!action(w, QStringLiteral("Page suivante"))->isEnabled());
    QTest::keyClick(&w, Qt::Key_PageDown); // stays on the last page
    QCOMPARE(w.currentPage(), n - 1);
    // The box works in the other direction too: entering 2 there moves the window to index 1.
    box->setValue(2);
    QCOMPARE(w.currentPage(), 1);
    QTest::keyClick(&w, Qt::Key_PageUp);
    QCOMPARE(w.currentPage(), 0);

    // A screenshot of the second page, beside the test log.
    w.setCurrentPage(1);
    const QString shot = QDir::current().absoluteFilePath(QStringLiteral("tst_reportpreview_page2.png"));
    QVERIFY(w.grab().save(shot));
    qInfo("screenshot: %s", qPrintable(shot));
    // The page differs from the first one.
    const QImage second = w.pageImage();
    w.firstPage();
    QVERIFY(w.pageImage() != second);
}

void TestReportPreview::zooms()
{
    db::MemTable t;
    ReportPreview w(sample(t));
    w.resize(700, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The size on opening is taken as 100 %, and the doubled zoom is measured against it, with two
    // pixels allowed for rounding.
    const QSize real = w.pageImage().size();
    w.setZoom(2);
    QVERIFY(std::abs(w.pageImage().width() - 2 * real.width()) <= 2);
    auto* zoomBox = w.findChild<QComboBox*>(QStringLiteral("cbZoom"));
    QCOMPARE(zoomBox->currentText(), QStringLiteral("200 %"));
    w.setZoomMode(ReportPreview::ZoomMode::WholePage);
    auto* view = w.findChild<QLabel*>(QStringLiteral("pageView"));
    // The label's parent is the area the page is shown in; a whole page must not be taller than
    // it.
    QVERIFY(w.pageImage().height() <= view->parentWidget()->height());
    w.setZoomMode(ReportPreview::ZoomMode::PageWidth);
    const int width = w.pageImage().width();
    // The page must fit the width and also nearly fill it: up to 40 pixels may be left for
    // margins.
    QVERIFY(width <= view->parentWidget()->width() && width > view->parentWidget()->width() - 40);
    w.resize(900, 800);
    // Lets the event loop deliver the resize, after which the page is drawn again at the new width
    // without another call to setZoomMode().
    QTest::qWait(20);
    QVERIFY(w.pageImage().width() > width);
}

void TestReportPreview::exportsAndPrints()
{
    db::MemTable t;
    ReportPreview w(sample(t));
    w.show();
    QTemporaryDir dir;
    const QString asked = dir.filePath(QStringLiteral("export.pdf"));
    QString suggested;
    // These handlers stand in for the file dialog and the message boxes, which would wait for a
    // user. They also record what the window asked for and said.
    w.askExportFileName = [&](const QString& s) {
        suggested = s;
        return asked;
    };
    QStringList errors;
    w.showError = [&](const QString& m) { errors << m; };
    QStringList done;
    w.showDone = [&](const QString& m) { done << m; };
    action(w, QStringLiteral("Exporter en PDF"))->trigger();
    // The suggested name is the report's title with the extension added.
    QCOMPARE(suggested, QStringLiteral("Aperçu d'essai.pdf"));
    QCOMPARE(done, QStringList{QStringLiteral("Le document a été enregistré dans ") + QDir::toNativeSeparators(asked)});
    const QStringList pages = test::PdfPages(asked);
    QCOMPARE(pages.size(), w.pageCount());
    QVERIFY2(pages.first().startsWith(QStringLiteral("ÉTAT D'ESSAI\nN° Titre Montant\n1 Chanson numéro 1 10,25 €")),
             qPrintable(pages.first().left(200)));

    // Printing pages 2 to 3 on a printer writing PDF.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(printed);
    // Pages are counted from 1 here and both ends are included, so 2 to 3 gives two pages, at
    // indexes 1 and 2 of the export.
    QVERIFY(w.print(printer, 2, 3));
    const QStringList printedPages = test::PdfPages(printed);
    QCOMPARE(printedPages.size(), 2);
    // The texts are compared whole, footer included: a printed part keeps the page numbers of the
    // full report.
    QCOMPARE(printedPages[0], pages[1]);
    QCOMPARE(printedPages[1], pages[2]);
    QVERIFY(errors.isEmpty());
}

void TestReportPreview::failuresShown()
{
    db::MemTable t;
    ReportPreview w(sample(t));
    QStringList errors;
    w.showError = [&](const QString& m) { errors << m; };
    QTemporaryDir dir;
    // The export returns false and reports through showError, once and with the file's name, and
    // no exception gets out.
    QVERIFY(!w.exportPdf(dir.filePath(QStringLiteral("no/such/folder/x.pdf"))));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QLatin1String("x.pdf")), qPrintable(errors[0]));
    // A report with no page: the window opens, says so, and exports nothing.
    ReportPreview empty{PreparedReport{}};
    // The copied handler writes to the same list, so the second failure brings its size to 2.
    empty.showError = w.showError;
    empty.show();
    QCOMPARE(empty.pageCount(), 0);
    QVERIFY(!empty.exportPdf(dir.filePath(QStringLiteral("empty.pdf"))));
    QCOMPARE(errors.size(), 2);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("empty.pdf"))));
}

// The generated moc code is included last, after the class it belongs to.
VESK_GUI_TEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
