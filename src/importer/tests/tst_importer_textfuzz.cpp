// The importer's text readers (whole file, memory map, stream; CSV and
// fixed width; the decoders of the encodings) on random and pathological
// files: they agree with each other on what is in a file, a decoder gives
// the same text whatever chunks it is fed, and nothing crashes, hangs or
// raises anything but a refusal. Bounded here; testsupport/Fuzz.h tells how
// to run the loops for longer by hand.
#include "ImporterProbe.h"
#include "importer/zelImporter.h"
#include "importer/zelImporter_Text.h"
#include "testsupport/Fuzz.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>

using namespace vesk;

namespace {

// A CSV file in UTF-8 as a statement would come: cells with quotes, the
// delimiter inside quotes, empty lines, the three kinds of line ends, and
// a last line with or without one.
QByteArray csvText(QRandomGenerator& rng)
{
    static const char* const cells[] = {"Titre",
                                        "12,5",
                                        "-3",
                                        "31/01/2024",
                                        "",
                                        " x ",
                                        "\"q;uoted\"",
                                        "\"a\"\"b\"",
                                        "\xc3\xa9t\xc3\xa9",
                                        "\xc5\x92uvre",
                                        "\xf0\x9f\x8e\xb5",
                                        "#",
                                        "   ",
                                        "\t",
                                        "9999999999999999999999",
                                        "1e308",
                                        "NaN",
                                        "\"open"};
    static const char* const ends[] = {"\n", "\r\n", "\r"};
    const char* end = ends[rng.bounded(3)];
    QByteArray b;
    for (int l = int(rng.bounded(30)); l > 0; --l) {
        for (int c = int(rng.bounded(8)); c > 0; --c) {
            b += cells[rng.bounded(int(std::size(cells)))];
            if (c > 1)
                b += ';';
        }
        b += rng.bounded(8) ? end : ends[rng.bounded(3)];
    }
    if (!b.isEmpty() && rng.bounded(3) == 0)
        b.chop(b.endsWith("\r\n") ? 2 : 1);
    return b;
}

// Any bytes, with byte-order marks and encodings' edges more often than chance.
QByteArray anyBytes(QRandomGenerator& rng)
{
    static const QByteArray starts[] = {"", "\xef\xbb\xbf", "\xff\xfe", "\xfe\xff", "\xff\xfe\x41", "\xef\xbb"};
    static const char pieces[] = "aT1;|,\t\"\r\n \x01\x00\x80\xc3\xa9\xed\xa0\x80\xff#\\";
    QByteArray b = starts[rng.bounded(int(std::size(starts)))];
    for (int n = int(rng.bounded(600)); n > 0; --n)
        b += pieces[rng.bounded(int(sizeof pieces - 1))];
    return b;
}

// The three engines that read UTF-8 text, each with its filter header (the
// whole-file reader joins quoted line breaks, as the others do, when it
// reconciles lines).
struct Reading {
    const char* name;
    const char* header;
};
const Reading Engines[] = {
    {"whole file", "<filter type=\"csv\" delim=\";\" engine=\"fileread\" reconcile=\"1\"/>"},
    {"memory map", "<filter type=\"csv\" delim=\";\" engine=\"memorymap\"/>"},
    {"stream", "<filter type=\"csv\" delim=\";\" engine=\"stream\"/>"},
};
const char* const AllReadings[] = {
    "<filter type=\"csv\" delim=\";\" engine=\"fileread\"/>",
    "<filter type=\"csv\" delim=\"auto\" engine=\"fileread.ansi\" reconcile=\"1\" unquote=\"1\"/>",
    "<filter type=\"csv\" delim=\"tab\" engine=\"fileread.unicode\" removenulls=\"1\"/>",
    "<filter type=\"csv\" delim=\"auto:;|\" engine=\"fileread.cp850\"/>",
    "<filter type=\"csv\" delim=\";\" engine=\"memorymap\" unquote=\"1\"/>",
    "<filter type=\"csv\" delim=\"|\" engine=\"stream\"/>",
    "<filter type=\"fix\" engine=\"fileread\" reconcile=\"1\"/>",
    "<filter type=\"fix\"/>",
    "<filter type=\"fix\" engine=\"stream\"/>",
};

} // namespace

class TestImporterTextFuzz : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    test::RecordingPrompter m_prompter;

    QString write(const QByteArray& content, const char* name = "in.txt")
    {
        const QString path = m_dir.filePath(QLatin1String(name));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        f.write(content);
        return path;
    }

    // Every line and its first fields as one reading gives them, in order
    // (the stream goes forward only).
    static QStringList linesAndFields(const char* header, const QString& path)
    {
        test::ImporterProbe imp;
        imp.LoadFilterFromText(QByteArray("<f>") + header + "</f>", QStringLiteral("t"));
        imp.OpenFile(path);
        QStringList out;
        for (int row = 0; row < 200; ++row) {
            const QString line = imp.TextLine(row);
            out << line;
            imp.currligne = row;
            for (int n = 1; n <= 4; ++n) {
                QVariant v;
                imp.GetStringAtPos(v, n, 0, 0, false);
                out << v.toString();
            }
        }
        // the reading's own end: the rest is empty
        while (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }

    // Reads the file every way it can be read; true when nothing but a
    // refusal came out.
    bool readsEveryWay(const QString& path, QRandomGenerator& rng)
    {
        for (const char* header : AllReadings) {
            try {
                test::ImporterProbe imp;
                TImpLevel* l = imp.AddLevel(nullptr, QStringLiteral("droits"));
                imp.AddFieldDef(l, QStringLiteral("titre"), iftString, QStringLiteral("t"), 20);
                imp.AddFieldDef(l, QStringLiteral("qte"), iftInteger, QStringLiteral("q"), 0);
                imp.LoadFilterFromText(
                    QByteArray("<f>") + header
                        + "<zones><zone name=\"Z\" level=\"droits\" col=\"1\" ghregex=\".\">"
                          "<field name=\"titre\" col=\"1\" length=\"8\"/><field name=\"qte\" col=\"2\" length=\"3\"/>"
                          "<newrec><condition type=\"always\"/></newrec></zone></zones></f>",
                    QStringLiteral("t"));
                imp.OpenFile(path);
                const bool forward = QByteArray(header).contains("stream");
                for (int k = 0; k < 40; ++k) {
                    const int row = forward ? k : int(rng.bounded(60)) - 5;
                    const int start = int(rng.bounded(40)) - 3, length = int(rng.bounded(20)) - 2;
                    imp.currligne = row;
                    QVariant v;
                    imp.TextLine(row);
                    imp.GetStringAtPos(v, start, length, int(rng.bounded(3)) - 1, rng.bounded(2));
                    imp.ReadFloatAt(v, start, length);
                    imp.ReadIntegerAt(v, start, length);
                    try {
                        imp.ReadDateAt(v, start, length);
                    } catch (const EImporterException&) {
                        // a date that does not exist
                    }
                    imp.ReadBooleanAt(v, start, length);
                    imp.LastColumn();
                }
                TImporter run;
                TImpLevel* rl = run.AddLevel(nullptr, QStringLiteral("droits"));
                run.AddFieldDef(rl, QStringLiteral("titre"), iftString, QStringLiteral("t"), 20);
                run.AddFieldDef(rl, QStringLiteral("qte"), iftInteger, QStringLiteral("q"), 0);
                run.LoadFilterFromText(
                    QByteArray("<f>") + header
                        + "<zones><zone name=\"Z\" level=\"droits\" col=\"1\">"
                          "<field name=\"titre\" col=\"1\"/><field name=\"qte\" col=\"2\" length=\"3\"/>"
                          "<newrec><condition type=\"always\"/></newrec></zone></zones></f>",
                    QStringLiteral("t"));
                run.AddFileName(path);
                try {
                    run.DoImport(false, 0, {}, {}, [](TImporter*, TImpZone*) {}, {}, {});
                } catch (const EImporterException&) {
                    // a value the filter insists on
                }
            } catch (const EImporterException&) {
                // a file that this reading cannot take
            } catch (const std::exception& e) {
                qWarning("%s raised reading with %s", e.what(), header);
                return false;
            }
        }
        return true;
    }

private Q_SLOTS:
    void enginesAgree()
    {
        test::FuzzLoop loop("importer-engines", 400, 20240131);
        QRandomGenerator& rng = loop.rng();
        while (loop.next()) {
            const QByteArray text = csvText(rng);
            loop.keep(text);
            const QString path = write(text);
            const QStringList first = linesAndFields(Engines[0].header, path);
            for (const Reading& r : Engines) {
                const QStringList seen = linesAndFields(r.header, path);
                if (seen != first) {
                    qWarning("%s and %s differ on\n%s", Engines[0].name, r.name, text.toHex(' ').constData());
                    QCOMPARE(seen, first);
                }
            }
        }
    }

    void decodersTakeAnyChunks()
    {
        test::FuzzLoop loop("importer-decoders", 3000, 99);
        QRandomGenerator& rng = loop.rng();
        static const char* const encodings[] = {"UTF8",  "UNICODE", "ANSI",    "ASCII", "CP1252",
                                                "CP850", "CP437",   "CP99999", ""};
        while (loop.next()) {
            const QByteArray bytes = rng.bounded(2) ? anyBytes(rng) : csvText(rng);
            const QString encoding = QString::fromLatin1(encodings[rng.bounded(int(std::size(encodings)))]);
            loop.keep(encoding.toLatin1() + "\n" + bytes);
            TImpTextDecoder whole(encoding);
            const qsizetype skip = whole.detectBom(bytes.constData(), bytes.size());
            QVERIFY(skip >= 0 && skip <= bytes.size());
            QString once = whole.decode(bytes.constData() + skip, bytes.size() - skip);
            once += whole.finish();
            TImpTextDecoder pieces(encoding);
            QCOMPARE(pieces.detectBom(bytes.constData(), bytes.size()), skip);
            QString joined;
            for (qsizetype at = skip; at < bytes.size();) {
                const qsizetype n = std::min<qsizetype>(1 + rng.bounded(7), bytes.size() - at);
                joined += pieces.decode(bytes.constData() + at, n);
                at += n;
            }
            joined += pieces.finish();
            QCOMPARE(joined, once);
        }
    }

    void charactersAcrossReadingChunks_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<int>("offset"); // where the character starts, in bytes after any mark
        // the stream reads 8 KB at a time, the whole-file reader 32 KB
        for (const int offset : {8191, 8190, 32767, 32766, 32765})
            for (const char* encoding : {"utf8", "unicode"})
                QTest::newRow(qPrintable(QStringLiteral("%1 at %2").arg(QLatin1String(encoding)).arg(offset)))
                    << QString::fromLatin1(encoding) << offset;
    }
    void charactersAcrossReadingChunks()
    {
        QFETCH(QString, encoding);
        QFETCH(int, offset);
        const bool utf16 = encoding == u"unicode";
        // A long first line whose accented or non-BMP character sits across a chunk's end.
        const QString first = QString((utf16 ? offset / 2 : offset), u'x') + QStringLiteral("é🎵€;2");
        const QString text = first + QStringLiteral("\r\nŒuvre;3\r\n");
        QByteArray bytes;
        if (utf16) {
            bytes = "\xff\xfe";
            for (QChar c : text)
                bytes += char(c.unicode() & 0xff), bytes += char(c.unicode() >> 8);
            if (offset % 2) // an odd offset: a mark of three bytes is no UTF-16; shift by a character instead
                bytes.insert(2, "y\0", 2);
        } else {
            bytes = text.toUtf8();
        }
        const QString path = write(bytes);
        for (const char* engine : {"fileread", "stream"}) {
            test::ImporterProbe imp;
            imp.LoadFilterFromText(QStringLiteral("<f><filter type=\"csv\" delim=\";\" engine=\"%1.%2\"/></f>")
                                       .arg(QLatin1String(engine), encoding)
                                       .toUtf8(),
                                   QStringLiteral("t"));
            imp.OpenFile(path);
            QCOMPARE(imp.TextLine(0), utf16 && offset % 2 ? QStringLiteral("y") + first : first);
            QCOMPARE(imp.TextLine(1), QStringLiteral("Œuvre;3"));
        }
    }

    void anyBytesEveryWay()
    {
        test::FuzzLoop loop("importer-bytes", 150, 7);
        QRandomGenerator& rng = loop.rng();
        while (loop.next()) {
            const QByteArray bytes = rng.bounded(3) ? anyBytes(rng) : csvText(rng);
            loop.keep(bytes);
            QVERIFY(readsEveryWay(write(bytes, rng.bounded(2) ? "in.csv" : "in.txt"), rng));
        }
    }

    void pathologicalFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        // seconds when the readers look through a line once, over a minute when once a chunk
        QTest::newRow("one line of 8 MB") << QByteArray(8 << 20, 'x');
        QTest::newRow("50 000 empty lines") << QByteArray(50000, '\n');
        QTest::newRow("50 000 carriage returns") << QByteArray(50000, '\r');
        QTest::newRow("50 000 delimiters") << QByteArray(50000, ';') + "\n";
        QTest::newRow("quotes only") << QByteArray(100001, '"') + "\n" + QByteArray(1000, '"');
        QTest::newRow("a quote opened at the start") << "\"" + QByteArray("a;b\r\n").repeated(20000);
        QTest::newRow("short lines to join") << QByteArray("a\n").repeated(20000);
        QTest::newRow("nul characters only") << QByteArray(100000, '\0');
        QTest::newRow("UTF-16 mark, odd length") << QByteArray("\xff\xfe\x41\x00\x42", 5);
        QTest::newRow("UTF-16 mark, lone surrogates") << QByteArray("\xff\xfe\x00\xd8\x0a\x00\x00\xdc\x0a\x00", 10);
        QTest::newRow("UTF-8 mark only") << QByteArray("\xef\xbb\xbf");
        QTest::newRow("UTF-8 cut in a character") << QByteArray("a;\xc3");
        QTest::newRow("UTF-8 encoded surrogates") << QByteArray("\xed\xa0\x80;\xed\xbf\xbf\n");
        QTest::newRow("overlong UTF-8") << QByteArray("\xc0\xaf;\xe0\x80\xaf\n");
    }
    void pathologicalFiles()
    {
        QFETCH(QByteArray, content);
        QRandomGenerator rng(1);
        QVERIFY(readsEveryWay(write(content), rng));
    }
};

VESK_TEST_MAIN(TestImporterTextFuzz)
#include "tst_importer_textfuzz.moc"
