/*
 * Drives the CWR exporter over two model catalogues, one with publisher chains as stored and one
 * with chains resolved, and compares whole files with references. makeWriter fixes clock and
 * program version, runModel collects reports and output, and chainSummary cuts transaction lines
 * to short strings for the chain scenarios. Other tests cover field formats, header, groups,
 * limits, file names and failures. The order is file headers, works within passes, file footers,
 * then SaveFile; tests that need just part of the output stop earlier.
 */
#include "CwrFixture.h"
#include "CwrLayout.h"
#include "FileDifference.h"

#include "testsupport/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vesk;
using vesk::test::firstDifference;
using namespace cwrtest;

namespace {

// Unreadable and empty files give the same result; the reference test therefore checks for
// emptiness before it compares.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString referencePath(const QString& name)
{
    return QStringLiteral(VESK_CWR_TEST_DATA "/") + name;
}

// Gives a report as class|type|work|object type|object id|object name|message, so that a whole
// list of reports compares as strings.
QString describe(const TExportReport& r)
{
    // The name and the message go in through one arg() call. With two calls, a %7 inside the name
    // would be replaced by the message.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(r.ReportClass)
        .arg(int(r.ReportType))
        .arg(r.WorkId)
        .arg(r.ObjectType)
        .arg(r.ObjectId)
        .arg(r.ObjectName, r.Message);
}

struct Run {
    QStringList reports;
    QByteArray output;
};

// The callback keeps the pointer to `reports`, so the list has to outlive the writer; a null
// pointer drops the reports. The default history is a new empty list for each call, which makes
// the file number start at 0001.
std::unique_ptr<CWRExporter> makeWriter(const CwrSettings& s, QStringList* reports,
                                        std::shared_ptr<ExportNameHistory> history = std::make_shared<ExportNameList>())
{
    TReportCallback cb = [reports](AbstractExporter*, const TExportReport& r) {
        if (reports)
            reports->append(describe(r));
    };
    auto x = std::make_unique<CWRExporter>(cb, QStringLiteral("SACEM"), s, referenceTables(), std::move(history));
    // Clock and program version are fixed, as the output has to match stored files byte for byte.
    x->Now = fixedNow;
    x->ProgramVersion = QStringLiteral("11.001.22k");
    return x;
}

// Runs a model in memory. The output is taken before the writer goes out of scope, and nothing is
// saved.
Run runModel(const CwrSettings& s, int count, const std::function<void(TWork&, int)>& fill)
{
    Run run;
    auto x = makeWriter(s, &run.reports);
    runExport(*x, count, fill);
    run.output = x->Output();
    return run;
}

// The transaction lines of a file (work lines excluded), each cut down to
// the fields that tell publishers, writers and territories apart.
QStringList chainSummary(const QByteArray& bytes)
{
    // Lines of other types are skipped. Offsets count from zero, and shares are five digits in
    // hundredths of a percent: 05000 is 50.00.
    QStringList out;
    for (QByteArray raw : bytes.split('\n')) {
        // Takes off the CR that stays when the file is cut at LF; on the empty piece behind the
        // last line it does nothing.
        raw.chop(1);
        // Decoded before cutting, so that offsets count characters as the file does, one byte
        // each.
        const QString l = fromAnsi(raw);
        const QString t = l.left(3);
        // Publisher lines give sequence, role and key: "SPU 01 E  21" has two blanks because the
        // role is cut two characters wide. SWT holds the same fields as SPT, six positions
        // earlier. A PWR line longer than 110 characters also carries the publisher's sequence,
        // shown behind a blank.
        if (t == u"SPU" || t == u"OPU")
            out << QStringLiteral("%1 %2 %3 %4").arg(t, l.mid(19, 2), l.mid(76, 2), l.mid(21, 9).trimmed());
        else if (t == u"SPT")
            out << QStringLiteral("SPT %1 %2%3 %4/%5/%6 %7 %8")
                       .arg(l.mid(19, 9).trimmed(), l.mid(49, 1), l.mid(50, 4), l.mid(34, 5), l.mid(39, 5),
                            l.mid(44, 5), l.mid(54, 1), l.mid(55, 3));
        else if (t == u"SWT")
            out << QStringLiteral("SWT %1 %2%3 %4/%5/%6 %7 %8")
                       .arg(l.mid(19, 9).trimmed(), l.mid(43, 1), l.mid(44, 4), l.mid(28, 5), l.mid(33, 5),
                            l.mid(38, 5), l.mid(48, 1), l.mid(49, 3));
        else if (t == u"SWR" || t == u"OWR")
            out << QStringLiteral("%1 %2 %3/%4/%5")
                       .arg(t, l.mid(19, 9).trimmed(), l.mid(129, 5), l.mid(137, 5), l.mid(145, 5));
        else if (t == u"PWR")
            out << QStringLiteral("PWR %1>%2%3")
                       .arg(l.mid(19, 9).trimmed(), l.mid(101, 9).trimmed(),
                            l.size() > 110 ? QStringLiteral(" ") + l.mid(110) : QString());
    }
    return out;
}

// The order matters: chainWork numbers its works 3000 plus the value, and expected reports quote
// the result, such as 3004 for LocalRegistration and 3009 for the last one.
enum Scenario {
    AdministratorAndSubPublisher,
    AdministratorAndSubPublisherWithoutSE,
    PublisherCollectsNothing,
    PublisherCollectsAThousandth,
    LocalRegistration,
    Sacem22OnlyControlledPublishers,
    OtherReceiver22EveryPublisher,
    OnlyWantedTerritory,
    TerritoryListNotANumber,
    WriterWithoutStoredPublisher,
};

// Builds the work of one scenario. In addHolder's six shares the first three are owned and the
// last three collected: the administrator's 0, 0, 0, 10, 10, 10 becomes 01000/01000/01000 on its
// SPT line.
TWork chainWork(Scenario sc)
{
    TWork w;
    w.idoeu = 3000 + int(sc);
    w.title = QStringLiteral("Chaîne");
    w.HasAgreement = true;
    switch (sc) {
    case AdministratorAndSubPublisher:
    case AdministratorAndSubPublisherWithoutSE:
        // Holders 11, 21, 22 and 23 share chain A. Holder 24 is alone in chain B, without a writer
        // or an original publisher, and is expected to give no line.
        addHolder(w, {11, "C", "Writer", "Writer", "", true, "A", "", 58, 58, 50, 50, 50, 50, 50, 50});
        addHolder(w, {21, "E", "Pub", "", "", true, "A", "", 58, 58, 50, 50, 50, 50, 50, 50});
        addHolder(w, {22, "ADM", "Admin", "", "", true, "A", "", 58, 58, 0, 0, 0, 10, 10, 10});
        addHolder(w, {23, "SE", "Sub", "", "", true, "A", "", 58, 58, 0, 0, 0, 20, 20, 20, 250});
        addHolder(w, {24, "SE", "Other chain", "", "", true, "B", "", 58, 58, 0, 0, 0, 20, 20, 20, 250});
        break;
    case PublisherCollectsNothing:
    case PublisherCollectsAThousandth: {
        // The two cases differ only in this last share: zero, or a value that is above zero but
        // still prints as 00000.
        const double c = sc == PublisherCollectsNothing ? 0 : 0.001;
        addHolder(w, {11, "C", "Writer", "Writer", "", true, "A", "", 58, 58, 100, 100, 100, 100, 100, 100});
        addHolder(w, {21, "E", "Pub", "", "", true, "A", "", 58, 58, 0, 0, 0, 0, 0, c});
        break;
    }
    case LocalRegistration:
        addHolder(w, {11, "C", "Writer", "Writer", "", true, "A", "", 58, 58, 50, 50, 50, 40, 40, 50});
        // These two replace the 40s on the writer's lines, as 03333 and 01234; the third share
        // stays 50.
        w.shlist.Items(0)->qpdepsacem = 33.3333;
        w.shlist.Items(0)->qpphonosacem = 12.345;
        break;
    case Sacem22OnlyControlledPublishers:
    case OtherReceiver22EveryPublisher:
        addHolder(w, {11, "C", "Writer", "Writer", "", true, "A", "", 58, 58, 50, 50, 50, 50, 50, 50});
        // This publisher and the next differ in name and in the controlled flag: true gives an SPU
        // line, false an OPU line.
        addHolder(w, {21, "E", "Controlled", "", "", true, "A", "", 58, 58, 25, 25, 25, 25, 25, 25, 0, "", -1, 1});
        addHolder(w, {31, "E", "Outside", "", "", false, "A", "", 58, 58, 25, 25, 25, 25, 25, 25, 0, "", -1, 1});
        break;
    case OnlyWantedTerritory:
        addHolder(w, {11, "C", "Writer", "Writer", "", true, "A", "", 58, 58, 50, 50, 50, 50, 50, 50});
        // The four publishers have equal shares and differ in territory: 276, the wanted 250,
        // 2136, and 0 for none given, which is written as 2136.
        addHolder(w, {21, "E", "Germany", "", "", true, "A", "", 58, 58, 10, 10, 10, 10, 10, 10, 276});
        addHolder(w, {22, "E", "France", "", "", true, "A", "", 58, 58, 10, 10, 10, 10, 10, 10, 250});
        addHolder(w, {23, "E", "World", "", "", true, "A", "", 58, 58, 10, 10, 10, 10, 10, 10, 2136});
        addHolder(w, {24, "E", "None", "", "", true, "A", "", 58, 58, 10, 10, 10, 10, 10, 10, 0});
        break;
    case TerritoryListNotANumber:
        // The braces hold a single entry that is not a number; the export goes on and writes
        // territory 0000.
        addHolder(w, {11, "C", "Writer", "Writer", "", true, "A", "", 58, 58, 50, 50, 50, 50, 50, 50, 0, "{abc}"});
        break;
    case WriterWithoutStoredPublisher:
        // No publisher shares chain Z, and chains() stores none for this work either, so the
        // writer ends up without a PWR line and is reported.
        addHolder(w, {11, "C", "Writer", "Writer", "", true, "Z", "", 58, 58, 50, 50, 50, 50, 50, 50});
        break;
    }
    finish(w);
    return w;
}

} // namespace

class TestCatalogExportCwr : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void referenceFiles_data()
    {
        // `resolved` picks settings, catalogue and checks together. The reference name is also the
        // expected file name: CW, year 26, number 0001, submitter ABC, receiver after the
        // underscore, version as ending.
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("streamed");
        QTest::newRow("2.1, chains as stored") << false << "CW260001ABC_058.V21" << false;
        QTest::newRow("2.2, chains resolved") << true << "CW260001ABC_052.V22" << false;
        // every line appended to the file as soon as it is made
        QTest::newRow("2.1, streamed") << false << "CW260001ABC_058.V21" << true;
        QTest::newRow("2.2, streamed") << true << "CW260001ABC_052.V22" << true;
    }
    void referenceFiles()
    {
        QFETCH(bool, resolved);
        QFETCH(QString, reference);
        QFETCH(bool, streamed);
        const QByteArray expected = readFile(referencePath(reference));
        // A missing reference stops the test here, under its own name, instead of showing up as a
        // difference at the first byte.
        QVERIFY2(!expected.isEmpty(), qPrintable(reference));
        // The reference itself keeps the record tables and its counts.
        QCOMPARE(checkFile(expected, resolved, resolved), QStringList());
        QCOMPARE(checkCounts(expected), QStringList());

        QTemporaryDir dir;
        CwrSettings s = resolved ? resolvedSettings() : storedSettings();
        // The folder starts empty, so the listing after saving shows everything the export left
        // there.
        s.ExportPath = dir.path();
        auto x = makeWriter(s, nullptr);
        if (streamed)
            x->SpillBytes = 1;
        runExport(*x, resolved ? resolvedWorkCount() : storedWorkCount(), resolved ? fillResolvedWork : fillStoredWork);
        x->SaveFile();
        QCOMPARE(x->FFilename, dir.path() + u'/' + reference);
        // Hidden files are listed too: a temporary file left behind would fail this in the
        // streamed rows.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({reference}));
        const QByteArray actual = readFile(x->FFilename);
        // The record check runs before the byte comparison, as its messages say which rule a line
        // breaks and not just where the bytes part.
        QCOMPARE(checkFile(actual, resolved, resolved), QStringList());
        QVERIFY2(actual == expected, qPrintable(firstDifference(actual, expected)));
    }

    // Past SpillBytes the lines are in a temporary file of the export
    // folder: the file takes its name only when saved, replacing one of that
    // name, and an export that stops before leaves nothing behind.
    void streamsThroughATemporaryFile_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("saved") << "save";
        QTest::newRow("discarded") << "discard";
        QTest::newRow("writer dropped") << "drop";
    }
    void streamsThroughATemporaryFile()
    {
        QFETCH(QString, end);
        QTemporaryDir dir;
        const QString name = QStringLiteral("CW260001ABC_052.V22");
        // An earlier file already has the final name. It must survive until SaveFile, and survive
        // altogether when the export is given up.
        QFile old(dir.filePath(name));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an earlier file of that name");
        old.close();
        CwrSettings s = resolvedSettings();
        s.ExportPath = dir.path();
        auto x = makeWriter(s, nullptr);
        // Low enough to be passed many times over, so the lines cannot all stay in memory.
        x->SpillBytes = 4096;
        // The sequence is written out here because the folder has to be looked at between the
        // footers and the save.
        x->AddFileHeaders();
        x->AddPassHeaders(1);
        const QByteArray expected = readFile(referencePath(name));
        // the reference's works again and again, well past the threshold
        for (int round = 0; round < 40; ++round)
            for (int i = 0; i < resolvedWorkCount(); ++i) {
                // A fresh work each time, since AddWork leaves the title of the work it is given
                // cleaned.
                TWork w;
                fillResolvedWork(w, i);
                x->AddWork(1, w);
            }
        x->AddPassFooters(1);
        // The second pass gets no works; its header and footer calls still keep their place in the
        // sequence.
        x->AddPassHeaders(2);
        x->AddPassFooters(2);
        x->AddFileFooters();
        const QStringList during = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        // The earlier file and one temporary file.
        QCOMPARE(during.size(), 2);
        // Takes whichever of the two is not the final name, so the order of the listing does not
        // matter.
        const QString part = during.value(0) == name ? during.value(1) : during.value(0);
        QVERIFY2(part.endsWith(QStringLiteral(".part")), qPrintable(part));
        // Output has to give the whole text even though part of it is already on disk.
        const QByteArray written = x->Output();
        // More than 40960 bytes shows that the export went far past the threshold.
        QVERIFY(written.size() > 10 * 4096);
        QCOMPARE(checkCounts(written), QStringList());
        // The repeated works make the rest differ, so only the header line, up to and including
        // its LF, can be compared with the reference.
        QCOMPARE(written.left(expected.indexOf('\n') + 1), expected.left(expected.indexOf('\n') + 1));
        QCOMPARE(readFile(dir.filePath(name)), QByteArray("an earlier file of that name"));
        if (end == u"save") {
            x->SaveFile();
            // The temporary file is gone and the final name remains, now with the new content.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({name}));
            QCOMPARE(readFile(x->FFilename), written);
            QCOMPARE(x->Output(), written);
        } else {
            // "discard" calls DiscardFile first; "drop" leaves the cleaning up to the destructor
            // alone. Both must end with the same folder.
            if (end == u"discard")
                x->DiscardFile();
            x.reset();
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({name}));
            QCOMPARE(readFile(dir.filePath(name)), QByteArray("an earlier file of that name"));
        }
    }

    void reports_data()
    {
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<QStringList>("expected");
        // class|type|work|object type|object id|object name|message
        QTest::newRow("2.1, chains as stored") << false
                                               << QStringList{"201|1|1002|W|1002|||||",
                                                              "202|2|1002|W|1002||",
                                                              "214|2|1002|W|1002||",
                                                              "211|1|1002|W|1002||100,07",
                                                              "208|2|1002|AD|702||",
                                                              "213|2|1002|W|1002||FRZ031234",
                                                              "209|2|1003|AD|502|Zel Music GmbH|",
                                                              "204|2|1003|AD|112|Paul Arrangeur|",
                                                              "206|2|1003|AD|111|Ana Lima|"};
        QTest::newRow("2.2, chains resolved") << true << QStringList{"207|1|2002|AD|507|Zel Sub UK|"};
    }
    void reports()
    {
        QFETCH(bool, resolved);
        QFETCH(QStringList, expected);
        const Run run = resolved ? runModel(resolvedSettings(), resolvedWorkCount(), fillResolvedWork)
                                 : runModel(storedSettings(), storedWorkCount(), fillStoredWork);
        // The whole list is compared, so an extra report or another order fails too.
        QCOMPARE(run.reports, expected);
    }

    void reportsCarryTheCurrentWork()
    {
        QStringList reports;
        auto x = makeWriter(storedSettings(), &reports);
        x->AddFileHeaders();
        TWork w;
        fillStoredWork(w, 1);
        // The file headers are enough before AddWork; the test opens no pass.
        x->AddWork(1, w);
        QVERIFY(!reports.isEmpty());
        // Section 2 of the described report is its work number.
        for (const QString& r : reports)
            QCOMPARE(r.section(u'|', 2, 2), QStringLiteral("1002"));
        // The title kept for the reports is the one the work came with, not the cleaned one, which
        // would be empty.
        QCOMPARE(x->Rep_CurrentTitle, QStringLiteral("|||"));
        // The work's title is left cleaned for any writer that follows.
        fillStoredWork(w, 0);
        x->AddWork(1, w);
        QCOMPARE(w.title, QStringLiteral("CA VA, L'ETE !"));
    }

    void formats_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        // Text is trimmed, put in capitals and filled with blanks to the width. A width of 0 marks
        // the functions that take none.
        QTest::newRow("text padded") << "text"
                                     << "  abc " << 5 << "ABC  ";
        QTest::newRow("text cut") << "text"
                                  << "abcdef" << 3 << "ABC";
        QTest::newRow("text keeps punctuation") << "text"
                                                << "a|b~€" << 6 << "A|B~€ ";
        // Folding comes before cutting: Œ turns into two letters, so the eight positions end with
        // the C and the last A is lost.
        QTest::newRow("text folds accents") << "text"
                                            << "Œuvre ça" << 8 << "OEUVRE C";
        QTest::newRow("title") << "title"
                               << "Ça va, l'été !" << 0 << "CA VA, L'ETE !";
        // A character beyond 16 bits takes one position, as in the file.
        QTest::newRow("title beyond 16 bits") << "title"
                                              << "a🎵b" << 0 << "A B";
        // Text puts U+FFFD where the title above has a blank, again in one position.
        QTest::newRow("text beyond 16 bits") << "text"
                                             << "🎵x" << 3 << "\uFFFDX ";
        // The bar and the infinity sign become blanks. Runs of blanks are kept, three of them
        // between B and C, and just the ends are trimmed.
        QTest::newRow("title drops bar and others") << "title"
                                                    << " a|b ∞ c " << 0 << "A B   C";
        QTest::newRow("title keeps pound and euro") << "title"
                                                    << "£5 €" << 0 << "£5 €";
        // Two blanks are left and trimmed away, which is how a title can become empty.
        QTest::newRow("title of bars only is empty") << "title"
                                                     << "||" << 0 << "";
        QTest::newRow("name set") << "name"
                                  << "O'Neil & Co. (2) ; x=y" << 0 << "O'NEIL & CO. (2)   X Y";
        QTest::newRow("name folds accents") << "name"
                                            << "Ōtomo Martínez Łukasz" << 0 << "OTOMO MARTINEZ LUKASZ";
        // Unlike a title, a name keeps the blanks at its ends: one for the first letter, and two
        // at the end for the space and the sign.
        QTest::newRow("name blanks what it cannot hold") << "name"
                                                         << "Əli ™" << 0 << " LI  ";
        // Blanks and hyphens are removed, not replaced, so the code closes up.
        QTest::newRow("alnum") << "alnum"
                               << " fr-z03-1234 " << 0 << "FRZ031234";
        QTest::newRow("share 50") << "share"
                                  << "50" << 0 << "05000";
        QTest::newRow("share 33.3333") << "share"
                                       << "33.3333" << 0 << "03333";
        // Digits past the hundredth are cut: 1234.5 hundredths give 01234, not 01235.
        QTest::newRow("share 12.345") << "share"
                                      << "12.345" << 0 << "01234";
        QTest::newRow("share 33.335 truncated") << "share"
                                                << "33.335" << 0 << "03333";
        QTest::newRow("share 100") << "share"
                                   << "100" << 0 << "10000";
        QTest::newRow("share 0.009") << "share"
                                     << "0.009" << 0 << "00000";
        // Plain cutting would give 03333. A value this close to the next hundredth goes up, while
        // 33.335 above does not.
        QTest::newRow("share 33.33995 rounds up") << "share"
                                                  << "33.33995" << 0 << "03334";
    }
    void formats()
    {
        QFETCH(QString, function);
        QFETCH(QString, input);
        QFETCH(int, width);
        QFETCH(QString, expected);
        // One test serves five functions: the name picks one, `width` matters to text alone, and
        // what is left over is a share read as a number.
        QString got;
        if (function == u"text")
            got = CwrText(input, width);
        else if (function == u"title")
            got = CwrTitle(input);
        else if (function == u"name")
            got = CwrName(input);
        else if (function == u"alnum")
            got = CwrAlnum(input);
        else
            got = CwrShare(input.toDouble());
        QCOMPARE(got, expected);
    }

    void header_data()
    {
        QTest::addColumn<QString>("ipi");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("expected"); // positions 4-14, or the exception
        // Up to nine digits are filled with zeros on the left and put behind PB, so 4567 becomes
        // PB000004567.
        QTest::newRow("9 digits") << "123456789"
                                  << "2.1"
                                  << "PB123456789";
        QTest::newRow("short") << "4567"
                               << "2.1"
                               << "PB000004567";
        // Two leading zeros do not count as length: what remains fits into nine digits.
        QTest::newRow("11 digits with 00") << "00123456789"
                                           << "2.1"
                                           << "PB123456789";
        // In 2.2 a longer number takes all eleven positions, without PB and with a zero in front
        // if it has ten digits.
        QTest::newRow("10 digits in 2.2") << "1234567890"
                                          << "2.2"
                                          << "01234567890";
        QTest::newRow("11 digits in 2.2") << "98765432109"
                                          << "2.2"
                                          << "98765432109";
        QTest::newRow("10 digits in 2.1") << "1234567890"
                                          << "2.1"
                                          << "Sender's IPI code too long (1234567890), use CWR 2.2 !";
    }
    void header()
    {
        QFETCH(QString, ipi);
        QFETCH(QString, version);
        QFETCH(QString, expected);
        CwrSettings s = storedSettings();
        s.registeringcompany_IPI = ipi;
        s.CWRVersion = version;
        auto x = makeWriter(s, nullptr);
        // Holds either the cut-out field or the message of the exception, so one comparison serves
        // both kinds of row.
        QString got;
        try {
            x->AddFileHeaders();
            // Offset 3 and eleven characters are positions 4 to 14.
            got = QString::fromLatin1(x->Output().mid(3, 11));
            // The header is the only line so far, and its length with CR LF depends on the
            // version.
            QCOMPARE(x->Output().size(), qsizetype(version == u"2.2" ? 169 : 103));
        } catch (const CatalogueExportError& e) {
            got = e.message();
        }
        QCOMPARE(got, expected);
    }

    void groups_data()
    {
        QTest::addColumn<QList<int>>("works");  // indexes into the stored catalogue
        QTest::addColumn<QStringList>("frame"); // GRH, GRT and TRL lines
        // The trailer holds five digits of groups, eight of transactions and eight of records.
        // Without works there is no group at all, and the two records are HDR and TRL.
        QTest::newRow("no work") << QList<int>{} << QStringList{"TRL000000000000000000002"};
        // The empty first pass uses up no group number: the revisions are group 00001. GRT counts
        // 18 records including GRH and itself, and HDR and TRL make it 20.
        QTest::newRow("only revisions") << QList<int>{
            2} << QStringList{"GRHREV0000102.100000000001  ", "GRT000010000000100000018", "TRL000010000000100000020"};
        QTest::newRow("only new works") << QList<int>{
            0} << QStringList{"GRHNWR0000102.100000000001  ", "GRT000010000000100000014", "TRL000010000000100000016"};
    }
    void groups()
    {
        QFETCH(QList<int>, works);
        QFETCH(QStringList, frame);
        // The row's list maps the running index to a work of the stored catalogue, so index 0 here
        // may fetch work 2.
        const Run run =
            runModel(storedSettings(), int(works.size()), [&](TWork& w, int i) { fillStoredWork(w, works[i]); });
        QStringList got;
        for (QByteArray l : run.output.split('\n')) {
            l.chop(1);
            if (l.startsWith("GRH") || l.startsWith("GRT") || l.startsWith("TRL"))
                got << QString::fromLatin1(l);
        }
        QCOMPARE(got, frame);
        QVERIFY(run.output.startsWith("HDR"));
        QCOMPARE(checkCounts(run.output), QStringList());
    }

    void workFields_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("expected"); // positions 137-139, 143-145, 149-151, 152-154
        // Words and music may come from two holders or from one with role CA; both give MTX.
        QTest::newRow("lyricist and composer") << QStringList{"A", "C"} << "MTX ORI       ";
        QTest::newRow("composer-lyricist") << QStringList{"CA"} << "MTX ORI       ";
        QTest::newRow("lyricist only") << QStringList{"A", "E"} << "TXT ORI       ";
        QTest::newRow("composer only") << QStringList{"C"} << "MUS ORI       ";
        // An arranger makes the version MOD and the arrangement ARR with original words; in the
        // next row an adapter leaves the music ORI and marks the words REP.
        QTest::newRow("arranger, no adapter") << QStringList{"C", "AR"} << "MUS MOD ARRORI";
        QTest::newRow("adapter, no arranger") << QStringList{"A", "AD"} << "TXT MOD ORIREP";
        // A publisher alone says nothing about words or music, so the first field stays blank.
        QTest::newRow("no creator") << QStringList{"E"} << "    ORI       ";
    }
    void workFields()
    {
        QFETCH(QStringList, roles);
        QFETCH(QString, expected);
        auto x = makeWriter(storedSettings(), nullptr);
        x->AddFileHeaders();
        TWork w;
        w.idoeu = 1;
        w.title = QStringLiteral("T");
        w.HasAgreement = true;
        int idad = 1;
        // One holder per role, without shares and not controlled, so the role is what varies
        // between the rows.
        for (const QString& role : roles)
            addHolder(w, {idad++, qPrintable(role), "N", "N", "", false, "A", "", 58, 58, 0, 0, 0, 0, 0, 0});
        x->AddWork(1, w);
        const QByteArray line = x->Output().split('\n').value(2);
        QVERIFY(line.startsWith("NWR"));
        // The last cut takes two neighbouring fields at once, which is why ARRORI stands together.
        QCOMPARE(QString::fromLatin1(line.mid(136, 3) + ' ' + line.mid(142, 3) + ' ' + line.mid(148, 6)), expected);
    }

    void ownedTotals_data()
    {
        QTest::addColumn<double>("pr");
        QTest::addColumn<double>("mr");
        QTest::addColumn<double>("sr");
        QTest::addColumn<QStringList>("expected");
        // The limit lies just above 100: a sum of 100.06 passes and 100.07 is reported.
        QTest::newRow("100.06 is tolerated") << 100.06 << 100.06 << 100.06 << QStringList{};
        // The report's name is the title T, and its message is the total with two decimals and a
        // comma.
        QTest::newRow("PR 100.07") << 100.07 << 100.0 << 100.0 << QStringList{"211|1|1|W|1|T|100,07"};
        // The order is fixed: 212 for the mechanical total, 211 for performance, 210 for the
        // third.
        QTest::newRow("all above, mechanical first")
            << 150.0 << 100.5 << 200.25
            << QStringList{"212|1|1|W|1|T|100,50", "211|1|1|W|1|T|150,00", "210|1|1|W|1|T|200,25"};
    }
    void ownedTotals()
    {
        QFETCH(double, pr);
        QFETCH(double, mr);
        QFETCH(double, sr);
        QFETCH(QStringList, expected);
        QStringList got;
        auto x = makeWriter(storedSettings(), &got);
        x->AddFileHeaders();
        TWork w;
        w.idoeu = 1;
        w.title = QStringLiteral("T");
        w.HasAgreement = true;
        // Split in two so that the sum is what is checked.
        addHolder(w, {1, "C", "N", "N", "", false, "A", "", 58, 58, pr - 40, mr - 40, sr - 40, 0, 0, 0});
        // Of a total of 150 the creator holds 110 and this publisher 40; the shares collected stay
        // zero and play no part.
        addHolder(w, {2, "E", "P", "", "", false, "A", "", 58, 58, 40, 40, 40, 0, 0, 0});
        x->AddWork(1, w);
        QCOMPARE(got, expected);
    }

    void publisherSequenceLimits()
    {
        // Version 2.2 writes a publisher's sequence on its PWR line: "++" from
        // 100 on, and no file beyond 255.
        for (const int publishers : {100, 256}) {
            CwrSettings s = resolvedSettings();
            auto x = makeWriter(s, nullptr);
            x->AddFileHeaders();
            TWork w;
            w.idoeu = 1;
            w.title = QStringLiteral("T");
            w.HasAgreement = true;
            // The writer collects a little, while the publishers below collect nothing and so get
            // no SPT lines. SPU lines then follow each other without a gap, and the hundredth
            // publisher is record 100 of its transaction.
            addHolder(w, {1, "C", "Writer", "Writer", "", true, "A", "", 58, 58, 0, 0, 0, 1, 1, 1, 0, "", -1});
            // Names are filled to three digits, so P000 onwards sorts in the same order as the
            // keys from 100 up.
            for (int i = 0; i < publishers; ++i)
                addHolder(w, {100 + i, "E", QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')), "", "", true, "A",
                              "", 58, 58, 0, 0, 0, 0, 0, 0, 0, "", -1});
            if (publishers > 255) {
                // The error comes while the work is added, not when the file is saved.
                QVERIFY_THROWS_EXCEPTION(CatalogueExportError, x->AddWork(1, w));
                continue;
            }
            x->AddWork(1, w);
            const QStringList pwr = chainSummary(x->Output()).filter(QStringLiteral("PWR"));
            QCOMPARE(pwr.size(), publishers);
            // Index 98 is the 99th publisher, with key 100 + 98 = 198 and the last sequence that
            // fits two digits. The next one, key 199, gets the plus signs.
            QCOMPARE(pwr.value(98), QStringLiteral("PWR 198>1 99"));
            QCOMPARE(pwr.value(99), QStringLiteral("PWR 199>1 ++"));
            // The SPU lines keep the first two digits of the counter.
            QVERIFY(x->Output().contains("SPU0000000000000100"
                                         "10199"));
        }
    }

    void unknownPassStops()
    {
        auto x = makeWriter(storedSettings(), nullptr);
        x->AddFileHeaders();
        TWork w;
        fillStoredWork(w, 0);
        try {
            // Passes are numbered 1 and 2; another number raises an error instead of being
            // skipped.
            x->AddWork(3, w);
            QFAIL("no exception");
        } catch (const CatalogueExportError& e) {
            QCOMPARE(e.message(), QStringLiteral("Unknown pass number 3"));
        }
    }

    void fileNames_data()
    {
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("expected");
        // Numbers start again with the year: 0041 of 2023 has no effect on 2024.
        QTest::newRow("first of the year") << QStringList{"CW230041ABC_058.V21"} << QDate(2024, 1, 2) << "2.1"
                                           << "CW240001ABC_058.V21";
        QTest::newRow("next of the year")
            << QStringList{"CW230041ABC_058.V21", "CW240001ABC_058.V21"} << QDate(2024, 5, 2) << "2.1"
            << "CW240002ABC_058.V21";
        // The highest number of the year counts across submitters, receivers and versions, so 0006
        // leads to 0007.
        QTest::newRow("seventh, whatever submitter and receiver")
            << QStringList{"CW230006XYZ_021.V21", "CW230002ABC_058.V22"} << QDate(2023, 6, 1) << "2.2"
            << "CW230007ABC_058.V22";
        // None of these has the exact form: lower case, a number too short, another kind of
        // export, a letter in front.
        QTest::newRow("other names ignored")
            << QStringList{"cw240009ABC_058.V21", "CW24012ABC.V21", "Chrono - Groupe", "XCW240005"} << QDate(2024, 6, 1)
            << "2.1"
            << "CW240001ABC_058.V21";
        // 0100 comes before 0099 in the history, and the next number is still 0101.
        QTest::newRow("highest, not last")
            << QStringList{"CW240100ABC_058.V21", "CW240099ABC_058.V21"} << QDate(2024, 6, 1) << "2.1"
            << "CW240101ABC_058.V21";
    }
    void fileNames()
    {
        QFETCH(QStringList, history);
        QFETCH(QDate, today);
        QFETCH(QString, version);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        CwrSettings s = storedSettings();
        // This folder ends in a slash and other tests give it without one; the name must have a
        // single slash either way.
        s.ExportPath = dir.path() + u'/';
        s.CWRVersion = version;
        auto x = makeWriter(s, nullptr, std::make_shared<ExportNameList>(history));
        // Replaces the fixed clock of makeWriter; the year in the file name comes from here.
        x->Now = [today] { return QDateTime(today, QTime(12, 0)); };
        // A file of that name is replaced.
        QFile old(dir.filePath(expected));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content, longer than the new one ....................................................");
        old.close();
        runExport(*x, 0, fillStoredWork);
        x->SaveFile();
        QCOMPARE(x->FFilename, dir.path() + u'/' + expected);
        QCOMPARE(readFile(x->FFilename), x->Output());
    }

    void unreadableTerritoriesStopTheExport()
    {
        CwrSettings s = storedSettings();
        // In this style the territory list is read entry by entry. Here 250 is followed by an
        // entry that is not a number, which stops the export, whereas the single "{abc}" of the
        // chain scenarios goes through as 0000.
        s.NewStyle = true;
        auto x = makeWriter(s, nullptr);
        x->AddFileHeaders();
        TWork w;
        w.idoeu = 1;
        w.title = QStringLiteral("T");
        addHolder(w, {11, "C", "Writer", "Writer", "", true, "A", "", 58, 58, 50, 50, 50, 50, 50, 50, 0, "{250,x}"});
        QVERIFY_THROWS_EXCEPTION(CatalogueExportError, x->AddWork(1, w));
    }

    void unwritableFolderRaises()
    {
        QTemporaryDir dir;
        CwrSettings s = storedSettings();
        // A missing parent folder is not created. The export itself runs through, and the error
        // comes when saving.
        s.ExportPath = dir.filePath(QStringLiteral("missing/folder"));
        auto x = makeWriter(s, nullptr);
        runExport(*x, 0, fillStoredWork);
        QVERIFY_THROWS_EXCEPTION(CatalogueExportError, x->SaveFile());
    }

    void chains_data()
    {
        QTest::addColumn<int>("scenario");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("reports");
        // Holder 22 has role ADM and appears as AM; both it and the sub-publisher take sequence 01
        // from publisher 21. In these rows Y stands on the SPT lines of publishers that collect
        // without owning a share.
        QTest::newRow("administrator and sub-publisher follow their publisher")
            << int(AdministratorAndSubPublisher)
            << QStringList{"SPU 01 E  21",
                           "SPT 21 I2136 05000/05000/05000 N 001",
                           "SPU 01 AM 22",
                           "SPT 22 I2136 01000/01000/01000 Y 001",
                           "SPU 01 SE 23",
                           "SPT 23 I0250 02000/02000/02000 Y 001",
                           "SWR 11 05000/05000/05000",
                           "SWT 11 I2136 05000/05000/05000 N 001",
                           "PWR 21>11"}
            << QStringList{};
        // With IncludeSE off, the administrator goes as well as the sub-publisher: 22 is missing
        // along with 23.
        QTest::newRow("without sub-publishers")
            << int(AdministratorAndSubPublisherWithoutSE)
            << QStringList{"SPU 01 E  21", "SPT 21 I2136 05000/05000/05000 N 001", "SWR 11 05000/05000/05000",
                           "SWT 11 I2136 05000/05000/05000 N 001", "PWR 21>11"}
            << QStringList{};
        // Only the SPT line goes; the publisher keeps its SPU line and its link to the writer.
        QTest::newRow("publisher collecting nothing has no territory")
            << int(PublisherCollectsNothing)
            << QStringList{"SPU 01 E  21", "SWR 11 10000/10000/10000", "SWT 11 I2136 10000/10000/10000 N 001",
                           "PWR 21>11"}
            << QStringList{};
        // The test for zero uses the share itself, not its printed form, so an SPT line full of
        // 00000 is expected.
        QTest::newRow("a thousandth of a percent is enough")
            << int(PublisherCollectsAThousandth)
            << QStringList{"SPU 01 E  21", "SPT 21 I2136 00000/00000/00000 Y 001", "SWR 11 10000/10000/10000",
                           "SWT 11 I2136 10000/10000/10000 N 001", "PWR 21>11"}
            << QStringList{};
        // No publisher is stored for this work, so the writer is reported as 204.
        QTest::newRow("domestic registration takes the SACEM quotas")
            << int(LocalRegistration) << QStringList{"SWR 11 03333/01234/05000", "SWT 11 I2136 03333/01234/05000 N 001"}
            << QStringList{"204|2|3004|AD|11|Writer|"};
        QTest::newRow("SACEM in 2.2: controlled publishers only") << int(Sacem22OnlyControlledPublishers)
                                                                  << QStringList{"SPU 01 E  21",
                                                                                 "SPT 21 I2136 02500/02500/02500 N 001",
                                                                                 "OPU 02 E  31",
                                                                                 "SWR 11 05000/05000/05000",
                                                                                 "SWT 11 I2136 05000/05000/05000 N 001",
                                                                                 "PWR 21>11 01"}
                                                                  << QStringList{};
        // The same holders as in the row above with another receiver code: publisher 31, which is
        // not controlled, now gets a PWR line too.
        QTest::newRow("other receiver in 2.2: every publisher of the chain")
            << int(OtherReceiver22EveryPublisher)
            << QStringList{"SPU 01 E  21",
                           "SPT 21 I2136 02500/02500/02500 N 001",
                           "OPU 02 E  31",
                           "SWR 11 05000/05000/05000",
                           "SWT 11 I2136 05000/05000/05000 N 001",
                           "PWR 21>11 01",
                           "PWR 31>11 02"}
            << QStringList{};
        // Publishers of other territories give no line and no sequence; the
        // stored chain still links the writer to every original publisher.
        QTest::newRow("other territories left out") << int(OnlyWantedTerritory)
                                                    << QStringList{"SPU 01 E  22",
                                                                   "SPT 22 I0250 01000/01000/01000 N 001",
                                                                   "SPU 02 E  24",
                                                                   "SPT 24 I2136 01000/01000/01000 N 001",
                                                                   "SPU 03 E  23",
                                                                   "SPT 23 I2136 01000/01000/01000 N 001",
                                                                   "SWR 11 05000/05000/05000",
                                                                   "SWT 11 I2136 05000/05000/05000 N 001",
                                                                   "PWR 21>11",
                                                                   "PWR 22>11",
                                                                   "PWR 23>11",
                                                                   "PWR 24>11"}
                                                    << QStringList{};
        // The unreadable territory gives number 0000, and no report is made.
        QTest::newRow("one territory that is not a number")
            << int(TerritoryListNotANumber)
            << QStringList{"SWR 11 05000/05000/05000", "SWT 11 I0000 05000/05000/05000 N 001"} << QStringList{};
        QTest::newRow("writer without publisher in the stored chain")
            << int(WriterWithoutStoredPublisher)
            << QStringList{"SWR 11 05000/05000/05000", "SWT 11 I2136 05000/05000/05000 N 001"}
            << QStringList{"204|2|3009|AD|11|Writer|"};
    }
    void chains()
    {
        QFETCH(int, scenario);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, reports);
        const auto sc = Scenario(scenario);
        CwrSettings s = storedSettings();
        // Kept at hand so that the scenario can add stored publishers before the exporter gets the
        // tables.
        auto refs = referenceTables();
        switch (sc) {
        // Falls through because this scenario needs the same stored publisher as the next one.
        case AdministratorAndSubPublisherWithoutSE: s.IncludeSE = false; [[fallthrough]];
        case AdministratorAndSubPublisher:
        case PublisherCollectsNothing:
        case PublisherCollectsAThousandth:
            // The work number must equal the one chainWork gives, 3000 plus the scenario, or the
            // exporter will not find the publisher.
            refs->AddChainPublisher(3000 + scenario, 21, QStringLiteral("Pub"), QStringLiteral("A"));
            break;
        case OnlyWantedTerritory:
            // All four publishers are stored, among them 21 whose territory is not wanted. That is
            // why "PWR 21>11" is expected without an SPU line for 21.
            s.wantedTisN = 250;
            for (int idad : {21, 22, 23, 24})
                refs->AddChainPublisher(3000 + scenario, idad, QStringLiteral("Pub"), QStringLiteral("A"));
            break;
        case LocalRegistration: s.LocalRegistration = true; break;
        case Sacem22OnlyControlledPublishers:
        case OtherReceiver22EveryPublisher:
            // The chains are resolved from the work's own holders here, so no stored publisher is
            // added.
            s.NewStyle = true;
            s.CWRVersion = QStringLiteral("2.2");
            s.registeringcompany_IPI = QStringLiteral("123456789");
            s.Receiver_3LetterCode =
                sc == Sacem22OnlyControlledPublishers ? QStringLiteral("058") : QStringLiteral("052");
            break;
        case TerritoryListNotANumber: s.NewStyle = true; break;
        case WriterWithoutStoredPublisher: break;
        }
        QStringList got;
        // The exporter is built by hand, since makeWriter would take fresh reference tables
        // without the publishers added above.
        TReportCallback cb = [&got](AbstractExporter*, const TExportReport& r) { got << describe(r); };
        CWRExporter x(cb, QString(), s, refs, std::make_shared<ExportNameList>());
        x.Now = fixedNow;
        x.AddFileHeaders();
        // The work goes through both passes, but it is written and reported in one of them: the
        // expected lines and reports appear once.
        for (int p = 1; p <= 2; ++p) {
            // Built anew for each pass, because AddWork changes the work it is given.
            TWork w = chainWork(sc);
            x.AddWork(p, w);
            x.AddPassFooters(p);
        }
        x.AddFileFooters();
        QCOMPARE(chainSummary(x.Output()), expected);
        QCOMPARE(got, reports);
        // Besides the summary, the whole file must keep the record rules of its version and have
        // matching counts.
        QCOMPARE(checkFile(x.Output(), s.CWRVersion == u"2.2", s.NewStyle && s.CWRVersion == u"2.2"), QStringList());
        QCOMPARE(checkCounts(x.Output()), QStringList());
    }
};

// As the class is declared in this .cpp, moc's output is included after it.
VESK_TEST_MAIN(TestCatalogExportCwr)
#include "tst_catalogexport_cwr.moc"
