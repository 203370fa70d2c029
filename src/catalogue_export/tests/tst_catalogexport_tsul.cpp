/*
 * Exports works to TSUL workbooks in four column layouts, reads them back and checks cells, cell
 * types, widths, holder selection and file names. exportWorks is the common path: it names the
 * file, writes the header, adds works until the fill callback gives false, writes the footer and
 * saves. The results are compared with reference CSV files, once through WorkbookReader and once
 * through LibreOffice, or with the names that blockNames collects from a row. The last tests drive
 * an exporter directly to check the overwrite question and a failed save.
 */
#include "SmallCatalogue.h"
#include "WorkbookCheck.h"

#include "catalogue_export/catalogexport_tsul.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "platform/spreadsheet/ZipArchive.h"
#include "testsupport/TestMain.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace vesk;
using vesk::spreadsheet::CellType;
using vesk::spreadsheet::WorkbookReader;

namespace {

// VESK_EXPORT_TEST_DATA must be a string literal, as the compiler joins it to the text that
// follows.
QString reference(int layout)
{
    return QStringLiteral(VESK_EXPORT_TEST_DATA "/tsul%1.csv").arg(layout);
}

// Exports the works of `fill` (n from 0 while it gives true) to
// "<folder>/TSUL-<layout> - <name>"; gives the file name.
QString exportWorks(int layout, const QString& folder, const QString& name,
                    const std::function<bool(TWork&, int)>& fill)
{
    TSULExporter w({}, QStringLiteral("Partenaire"), layout);
    if (!w.DefineFilename(folder + u'/' + name))
        return {};
    w.AddFileHeaders();
    // The same TWork serves for every row, so fill has to reset whatever the previous call left in
    // it.
    TWork work;
    // fill runs once more than there are works; what it put in the work on the call that gives
    // false is not exported.
    for (int n = 0; fill(work, n); ++n)
        w.AddWork(1, work);
    w.AddFileFooters();
    w.SaveFile();
    return w.FFilename;
}

QString exportCatalogue(int layout, const QString& folder)
{
    return exportWorks(layout, folder, QStringLiteral("Zel"), [](TWork& w, int n) {
        if (n >= smallcat::kWorks)
            return false;
        smallcat::fill(w, n);
        return true;
    });
}

bool isNumberColumn(const QString& header)
{
    // The prefix test comes first so that columns of the work itself always count as text, even if
    // a header ends like a share.
    if (!header.startsWith(QLatin1String("Composer")) && !header.startsWith(QLatin1String("Publisher")))
        return false;
    return header.contains(QLatin1String("SACEM")) || header.endsWith(QLatin1String("Owned"))
           || header.endsWith(QLatin1String("Coll")) || header.endsWith(QLatin1String(" Share"));
}

TShareHolder* holder(TWork& w, const char* role, QChar roletype, const QString& name)
{
    TShareHolder* h = w.shlist.Add();
    h->role = QLatin1String(role);
    h->roletype = roletype;
    h->fullname = name;
    h->qpphonosacem = 10;
    return h;
}

// The names in the creator and publisher blocks of a row, "-" for an empty block.
QStringList blockNames(const WorkbookReader& book, int layout, int row)
{
    // Column positions count from 0. A name sits at base + block * width + offset, for publishers
    // with a fixed offset of 1. The eight creator blocks end where the publisher blocks begin, for
    // example 2 + 8 * 14 = 114 in layout 2.
    struct Geometry {
        int creatorBase, creatorWidth, nameOffset, publisherBase, publisherWidth, publisherBlocks;
    };
    // In layout 1 column 0 holds the title, so the base of 0 is only a point to count from:
    // creator names are in columns 2, 8 and so on up to 44, publisher names in 49, 53 and so on up
    // to 89.
    const Geometry g = layout == 1   ? Geometry{0, 6, 2, 48, 4, 11}
                       : layout == 2 ? Geometry{2, 14, 1, 114, 14, 8}
                       : layout == 3 ? Geometry{6, 17, 1, 142, 17, 8}
                                     : Geometry{8, 14, 1, 120, 14, 8};
    QStringList creators, publishers;
    const auto name = [&](int column) {
        const QString t = book.cell(0, row, column).text();
        return t.isEmpty() ? QStringLiteral("-") : t;
    };
    for (int k = 0; k < 8; ++k)
        creators << name(g.creatorBase + k * g.creatorWidth + g.nameOffset);
    for (int j = 0; j < g.publisherBlocks; ++j)
        publishers << name(g.publisherBase + j * g.publisherWidth + 1);
    // Only trailing empty blocks are removed, so a gap between two filled blocks still shows as
    // "-".
    for (QStringList* l : {&creators, &publishers})
        while (!l->isEmpty() && l->last() == u"-")
            l->removeLast();
    return creators + QStringList{QStringLiteral("|")} + publishers;
}

} // namespace

class TestCatalogExportTsul : public QObject {
    Q_OBJECT

private slots:
    void layoutsMatchTheReferences_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("kind");
        QTest::newRow("1") << 1 << 98 << int(WorkbookReader::Kind::Xls);
        QTest::newRow("2") << 2 << 227 << int(WorkbookReader::Kind::Xls);
        // An .xls sheet holds at most 256 columns, so 279 need the newer format.
        QTest::newRow("3 (279 columns, .xlsx)") << 3 << 279 << int(WorkbookReader::Kind::Xlsx);
        QTest::newRow("4") << 4 << 233 << int(WorkbookReader::Kind::Xls);
    }
    void layoutsMatchTheReferences()
    {
        QFETCH(int, layout);
        QFETCH(int, columns);
        QFETCH(int, kind);
        QTemporaryDir dir;
        const QString file = exportCatalogue(layout, dir.path());
        QCOMPARE(TSULExporter({}, {}, layout).ColumnCount(), columns);
        const auto book = WorkbookReader::open(file);
        QCOMPARE(int(book->kind()), kind);
        const wbcheck::Grid expected = wbcheck::readCsvFile(reference(layout));
        QCOMPARE(expected.size(), 4);
        QCOMPARE(expected[0].size(), columns);
        const wbcheck::Grid got = wbcheck::readBack(*book);
        const QString diff = wbcheck::difference(got, expected);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // shares are number cells, everything else text
        for (int r = 1; r < expected.size(); ++r)
            for (int c = 0; c < expected[r].size(); ++c) {
                const auto& cell = book->cell(0, r, c);
                // A cell left empty has no type to check, in share columns as well.
                if (!cell.hasValue())
                    continue;
                const bool number = cell.type == CellType::Number || cell.type == CellType::Integer;
                QVERIFY2(number == isNumberColumn(expected[0][c]),
                         qPrintable(QStringLiteral("row %1 column %2").arg(r).arg(c)));
            }
        // nothing past the layout's last column
        QVERIFY(book->sheet(0).lastColumn() < columns);
    }

    void firstFourColumnsFitTheirContents()
    {
        // layout 3 is .xlsx, whose column widths the test reads from the sheet
        QTemporaryDir dir;
        spreadsheet::ZipArchive zip(exportCatalogue(3, dir.path()));
        const QString xml = QString::fromUtf8(zip.read(QStringLiteral("xl/worksheets/sheet1.xml")));
        QMap<int, double> widths;
        // Relies on the sheet giving min, max and width in this order.
        const QRegularExpression col(QStringLiteral("<col min=\"(\\d+)\" max=\"(\\d+)\" width=\"([0-9.]+)\""));
        for (auto it = col.globalMatch(xml); it.hasNext();) {
            const auto m = it.next();
            // One col element can cover a range of columns, counted from 1 in the sheet; min 1 and
            // max 2 give the keys 0 and 1.
            for (int c = m.captured(1).toInt(); c <= m.captured(2).toInt(); ++c)
                widths[c - 1] = m.captured(3).toDouble();
        }
        QCOMPARE(widths.keys(), (QList<int>{0, 1, 2, 3}));
        // the longest content plus one character: the title of the first
        // work, then the headers of the work codes, then the performer
        const double want[] = {19 + 1, 15 + 1, 18 + 1, 13 + 1};
        // Less than one character of padding is allowed on top: column 0 wants 20 and accepts up
        // to but not including 21.
        for (int c = 0; c < 4; ++c)
            QVERIFY2(widths[c] >= want[c] && widths[c] < want[c] + 1, qPrintable(QString::number(c)));
    }

    void libreOfficeOpensEveryLayout()
    {
        QTemporaryDir dir;
        QStringList files;
        for (int layout = 1; layout <= 4; ++layout)
            files << exportCatalogue(layout, dir.path());
        QString error;
        // All four files go through in one call, and the grids come back in the order of the
        // files, so layout 1 is grids[0].
        const QList<wbcheck::Grid> grids = wbcheck::libreOfficeCsv(files, error);
        QVERIFY2(!grids.isEmpty(), qPrintable(error));
        for (int layout = 1; layout <= 4; ++layout) {
            const QString diff = wbcheck::difference(grids[layout - 1], wbcheck::readCsvFile(reference(layout)));
            QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("layout %1: ").arg(layout) + diff));
        }
    }

    void holderSelectionLimits_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>(
            "chain"); // per position: c creator, e publisher E, s SE, x ES, k CE, a ADM, i performer
        QTest::addColumn<QStringList>("blocks");
        const auto l = [](const char* s) { return QString::fromLatin1(s).split(u' '); };
        QTest::newRow("4: creators, publishers, a creator of another chain") << 4 << "cceec" << l("c0 c1 c4 | e2 e3");
        // Creators are sought only in the first eight positions, 0 to 7, although none of their
        // eight blocks is filled here.
        QTest::newRow("4: creators at positions 8 and 9 are not written")
            << 4 << "eeeeeeeecc" << l("| e0 e1 e2 e3 e4 e5 e6 e7");
        QTest::newRow("4: a creator at position 7 is") << 4 << "eeeeeeecc" << l("c7 | e0 e1 e2 e3 e4 e5 e6");
        // Layout 1 has eleven publisher blocks and looks for publishers in positions 0 to 10, so
        // e10 is written and e11 and e12 are not. Creators still stop at position 7, which leaves
        // out c8 and c9.
        QTest::newRow("1: publisher at position 10 written, 11 not")
            << 1 << "cccccccccceee" << l("c0 c1 c2 c3 c4 c5 c6 c7 | e10");
        QTest::newRow("2: publishers only among the first eight")
            << 2 << "cccccccccceee" << l("c0 c1 c2 c3 c4 c5 c6 c7 |");
        QTest::newRow("2: SE, ES and CE are publishers, ADM is not") << 2 << "sxka" << l("| s0 x1 k2");
        // The same four holders all have role type E; layout 2 goes by role and drops ADM, layout
        // 1 goes by role type and keeps it.
        QTest::newRow("1: the role type decides, ADM included") << 1 << "sxka" << l("| s0 x1 k2 a3");
        // Performers at 0 and 2 leave no empty block behind: c1 and e3 land in the first block of
        // their kind.
        QTest::newRow("3: a performer takes a position") << 3 << "icie" << l("c1 | e3");
        QTest::newRow("4: no holder") << 4 << "" << l("|");
    }
    void holderSelectionLimits()
    {
        QFETCH(int, layout);
        QFETCH(QString, chain);
        QFETCH(QStringList, blocks);
        QTemporaryDir dir;
        const QString file = exportWorks(layout, dir.path(), QStringLiteral("limits"), [&](TWork& w, int n) {
            if (n > 0)
                return false;
            w.Clear();
            w.idoeu = 1;
            w.title = QStringLiteral("Limites");
            for (int i = 0; i < chain.size(); ++i) {
                // The name records letter and position, e10 for instance, so the result shows
                // which holder reached which block.
                const QString name = chain.mid(i, 1) + QString::number(i);
                switch (chain[i].unicode()) {
                case 'c': holder(w, "C", u'A', name); break;
                case 'e': holder(w, "E", u'E', name); break;
                case 's': holder(w, "SE", u'E', name); break;
                case 'x': holder(w, "ES", u'E', name); break;
                case 'k': holder(w, "CE", u'E', name); break;
                case 'a': holder(w, "ADM", u'E', name); break;
                default: holder(w, "I", u'I', name); break;
                }
            }
            return true;
        });
        const auto book = WorkbookReader::open(file);
        QCOMPARE(blockNames(*book, layout, 1), blocks);
        // the work's columns are there in every case
        QCOMPARE(book->cell(0, 1, 0).text(), QStringLiteral("Limites"));
    }

    void fileNames_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("kind");
        QTest::newRow("4") << 4 << "Zel"
                           << "TSUL-4 - Zel.xls" << int(WorkbookReader::Kind::Xls);
        // The extension follows the proposal but the layout decides the format, so the kind has to
        // be read from the contents.
        QTest::newRow("4, .xlsx kept, still .xls inside") << 4 << "Zel.xlsx"
                                                          << "TSUL-4 - Zel.xlsx" << int(WorkbookReader::Kind::Xls);
        QTest::newRow("1, .XLS kept") << 1 << "Zel.XLS"
                                      << "TSUL-1 - Zel.XLS" << int(WorkbookReader::Kind::Xls);
        QTest::newRow("3 is .xlsx") << 3 << "Zel"
                                    << "TSUL-3 - Zel.xlsx" << int(WorkbookReader::Kind::Xlsx);
    }
    void fileNames()
    {
        QFETCH(int, layout);
        QFETCH(QString, proposed);
        QFETCH(QString, expected);
        QFETCH(int, kind);
        QTemporaryDir dir;
        const QString file = exportWorks(layout, dir.path(), proposed, [](TWork& w, int n) {
            smallcat::fill(w, 0);
            return n == 0;
        });
        QCOMPARE(file, dir.path() + u'/' + expected);
        QCOMPARE(int(WorkbookReader::open(file)->kind()), kind);
        QCOMPARE(TSULExporter({}, {}, layout).ExportType(), QStringLiteral("TSUL-%1").arg(layout));
    }

    void cancellingTheOverwriteKeepsTheFile()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("TSUL-4 - Zel.xls"));
        {
            // The inner scope closes the file, so its bytes are on disk before the exporter looks
            // for it.
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("ancien");
        }
        TSULExporter w({}, {}, 4);
        QString asked;
        w.AskOverwrite = [&](const QString& q) {
            asked = q;
            return false;
        };
        // A refusal makes DefineFilename give false, and the caller must then stop before saving,
        // as exportWorks does.
        QVERIFY(!w.DefineFilename(dir.filePath(QStringLiteral("Zel"))));
        QCOMPARE(asked, u"Le fichier " + name + u" existe déjà, l'écraser ?");
        QFile f(name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("ancien"));
        w.AskOverwrite = [](const QString&) { return true; };
        QVERIFY(w.DefineFilename(dir.filePath(QStringLiteral("Zel"))));
    }

    void unwritableFileIsAnError()
    {
        TSULExporter w({}, {}, 4);
        // Set directly, past DefineFilename, so that the missing folder is met only when SaveFile
        // writes.
        w.FFilename = QStringLiteral("/nonexistent-folder/x.xls");
        w.AddFileHeaders();
        QVERIFY_THROWS_EXCEPTION(CatalogueExportError, w.SaveFile());
    }
};

VESK_TEST_MAIN(TestCatalogExportTsul)
#include "tst_catalogexport_tsul.moc"
