/*
 * Checks the small helpers of Utils: rounding, IPI check digits, conversions, version parsing and
 * comparison, progress bar steps and running another program. Most are pure functions tested from
 * tables, where a _data slot supplies the rows of the slot with the same name. Where a helper
 * reports to the user, a RecordingPrompter is alive during the call so that its messages, or their
 * absence, can be compared. The order of the slots matters at the end: the last test quits the
 * application, which changes how ExecuteAndWait behaves from then on.
 */
#include "shell/Utils.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

using namespace vesk;

class TestUtils : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void round2_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        // 0.125 is exact in binary, so this is a true tie: 12.5 hundredths go to the even 12,
        // while 37.5 in the next row go to 38.
        QTest::newRow("tie down to even") << 0.125 << 0.12;
        QTest::newRow("tie up to even") << 0.375 << 0.38;
        QTest::newRow("2.675 is a tie in doubles") << 2.675 << 2.68;
        QTest::newRow("already two decimals") << 0.5 << 0.5;
        QTest::newRow("negative tie") << -0.125 << -0.12;
        QTest::newRow("plain") << 1.234 << 1.23;
    }
    void round2()
    {
        QFETCH(double, x);
        QFETCH(double, expected);
        // QCOMPARE compares doubles with a small relative tolerance, so the last bits of the
        // result don't matter.
        QCOMPARE(Round2(x), expected);
    }

    void ipiKey_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("key");
        // 1, 2, 3 weighted 4, 3, 2 from the right sum to 16: key 101 - 16.
        QTest::newRow("small") << "12300"
                               << "85";
        // Zeros on the left add nothing to the weighted sum and the weights count from the right,
        // so padding can't change the key.
        QTest::newRow("leading zeros ignored") << "0000012300"
                                               << "85";
        QTest::newRow("blanks and dashes ignored") << "1-2 3 00"
                                                   << "85";
        // The last two digits are the place of the key and are not summed. 3, 7, 0, 1, 4, 1 from
        // the right, weighted 2 to 7, give 6 + 21 + 0 + 5 + 24 + 7 = 63, and 101 - 63 = 38.
        QTest::newRow("eleven digits") << "00014107338"
                                       << "38";
        // With 18 zeros to its right, the 5 has weight 20: the sum is 100 and the key 1, written
        // with two digits.
        QTest::newRow("key below 10 has its zero") << "5" + QString(18, '0') + "00"
                                                   << "01";
        // 1 x 2 + 3 x 33 = 101, which leaves 0 modulo 101. The key 101 doesn't fit in two digits,
        // so "++" stands for it.
        QTest::newRow("sum a multiple of 101: key 101") << "3" + QString(30, '0') + "100"
                                                        << "++";
        // 9 x 2 + 9 x 3 + 8 x 4 + 5 x 5 = 102, which leaves 1, so the key would be 100 and again
        // doesn't fit.
        QTest::newRow("sum 1 modulo 101: key 100") << "589900"
                                                   << "++";
        // Without its leading zero this is "12": nothing is left before the two key digits.
        QTest::newRow("too short") << "012"
                                   << "";
        QTest::newRow("only zeros") << "0000"
                                    << "";
        QTest::newRow("no digits") << "ab-cd"
                                   << "";
    }
    void ipiKey()
    {
        QFETCH(QString, number);
        QFETCH(QString, key);
        QCOMPARE(IPIKey(number), key);
    }

    void checkIpi()
    {
        // The key of 123 is 85, as computed in ipiKey_data(), and the last two digits match it.
        QVERIFY(CheckIPI("12385"));
        QVERIFY(CheckIPI("00014107338"));
        QVERIFY(CheckIPI("000-141-073 38"));
        QVERIFY(!CheckIPI("00014107339"));
        QVERIFY(!CheckIPI("589900")); // key "++": no check digits equal it
        // Two digits are a key without a number.
        QVERIFY(!CheckIPI("85"));
        QVERIFY(!CheckIPI(""));
    }

    void smallConversions()
    {
        QCOMPARE(StripLeadingZeros("000"), QString());
        QCOMPARE(StripLeadingZeros("00120"), QString("120"));
        QCOMPARE(StripLeadingZeros("a00"), QString("a00"));
        QCOMPARE(VarToFloatOrZero(QVariant()), 0.0);
        // A null pointer inside a QVariant counts as null, like the empty QVariant above.
        QCOMPARE(VarToFloatOrZero(QVariant::fromValue(nullptr)), 0.0);
        QCOMPARE(VarToFloatOrZero(QVariant(2.5)), 2.5);
        QCOMPARE(VarToFloatOrZero(QVariant(7)), 7.0);
        QCOMPARE(VarToFloatOrZero(QVariant("x")), 0.0);
        QCOMPARE(FormatCompactDate("20240131"), QString("31-01-2024"));
        // Anything but eight characters comes back in an error text instead of failing.
        QCOMPARE(FormatCompactDate("2024013"), QString("error : 2024013"));
        QCOMPARE(FormatCompactDate(""), QString("error : "));
    }

    void parseVersion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("parts");
        // The parts stay text as written: "001" keeps its zeros, and only IsNewer compares them as
        // integers.
        QTest::newRow("full") << "11.001.22k" << true << QStringList{"11", "001", "22", "k"};
        QTest::newRow("two parts") << "11.1" << true << QStringList{"11", "1", "", ""};
        QTest::newRow("three parts") << "10.9.3" << true << QStringList{"10", "9", "3", ""};
        QTest::newRow("suffix after minor") << "11.1beta" << true << QStringList{"11", "1", "", "beta"};
        QTest::newRow("placeholder") << "x" << false << QStringList{"-", "-", "-", "-"};
        QTest::newRow("no minor") << "11" << false << QStringList{"-", "-", "-", "-"};
    }
    void parseVersion()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QStringList, parts);
        test::RecordingPrompter prompter;
        // The dashes mark outputs that were not written: after a failed parse all four must still
        // be there.
        QString major = "-", minor = "-", third = "-", suffix = "-";
        QCOMPARE(ParseVersion(text, major, minor, third, suffix), ok);
        QCOMPARE((QStringList{major, minor, third, suffix}), parts);
        if (ok)
            QVERIFY(prompter.messages.isEmpty());
        else
            QCOMPARE(prompter.messages, QStringList{"Bad version format : " + text});
    }

    void isNewer_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("newer");
        QTest::newRow("same") << "11.001.22k"
                              << "11.001.22k" << false;
        QTest::newRow("older major") << "10.9"
                                     << "11.0" << false;
        QTest::newRow("newer minor") << "11.1"
                                     << "11.0" << true;
        QTest::newRow("suffix beats none") << "11.001.22k"
                                           << "11.001.22" << true;
        QTest::newRow("none is not newer than suffix") << "11.001.22"
                                                       << "11.001.22k" << false;
        // The minor part decides first: 1 is above 0, so the lower third part, 22 against 30, no
        // longer counts.
        QTest::newRow("third part") << "11.001.22k"
                                    << "11.000.30" << true;
        // As text, "10" would sort before "9".
        QTest::newRow("minor as integer") << "11.10"
                                          << "11.9" << true;
        QTest::newRow("third as integer") << "11.1.10"
                                          << "11.1.9" << true;
        QTest::newRow("newer major") << "12.0"
                                     << "11.99" << true;
        QTest::newRow("older minor, newer third") << "11.0.9"
                                                  << "11.1.0" << false;
    }
    void isNewer()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, newer);
        test::RecordingPrompter prompter;
        QCOMPARE(IsNewer(a, b), newer);
        QVERIFY(prompter.messages.isEmpty());
    }

    void isNewerWithBadVersion()
    {
        test::RecordingPrompter prompter;
        QVERIFY(!IsNewer("x", "11.0"));
        QVERIFY(!IsNewer("11.0", "x"));
        // One message for each call: the bad version is reported once, whichever side it is on.
        QCOMPARE(prompter.messages.size(), 2);
    }

    void progressBarSteps()
    {
        QProgressBar bar;
        bar.setRange(0, 1000);
        QList<int> moved;
        // With a maximum of 1000 the bar moves every 1000 / 100 = 10 steps, so 1000 calls cause
        // only 100 changes, the first at 10.
        for (int n = 1; n <= 1000; ++n) {
            const int before = bar.value();
            UpdateProgressBar(&bar, n);
            if (bar.value() != before)
                moved << n;
            if (n == 500)
                QCOMPARE(bar.text(), QString("500/1000 (50 %)"));
        }
        QCOMPARE(moved.size(), 100);
        QCOMPARE(moved.first(), 10);
        QCOMPARE(moved.at(1), 20);
        QCOMPARE(moved.last(), 1000);
        QCOMPARE(bar.text(), QString("1000/1000 (100 %)"));
    }

    void progressBarSmallRange()
    {
        QProgressBar bar;
        bar.setRange(0, 7);
        UpdateProgressBar(&bar, 3); // under 100 steps: every call moves
        QCOMPARE(bar.value(), 3);
        // 3 of 7 is 42.86 %, cut to 42 and not rounded.
        QCOMPARE(bar.text(), QString("3/7 (42 %)"));
        // The last step of an uneven range still moves.
        bar.setRange(0, 1050);
        // The step is now 1050 / 100 = 10 and 1045 is no multiple of it, so the bar keeps the
        // value 3 from before.
        UpdateProgressBar(&bar, 1045);
        QCOMPARE(bar.value(), 3);
        UpdateProgressBar(&bar, 1050);
        QCOMPARE(bar.value(), 1050);
    }

    // The result is the exit code of the program. In the second call the script compares its
    // folder with $1 and its text with $2; "sh" only fills $0. The path is canonical because pwd
    // -P resolves symbolic links, which a temporary folder may contain.
    void executeAndWait()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        test::RecordingPrompter prompter;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(ExecuteAndWait("/bin/sh", dir.path(), {"-c", "exit 3"}, 50), 3);
        QVERIFY(timer.elapsed() < 4000);
        // Working folder and arguments reach the program as given: no shell
        // reads them, so "$(...)" and ";" are plain text.
        QCOMPARE(ExecuteAndWait("/bin/sh", dir.path(),
                                {"-c", "[ \"$(pwd -P)\" = \"$1\" ] && [ \"$2\" = 'a; b $(x)' ]", "sh",
                                 QFileInfo(dir.path()).canonicalFilePath(), "a; b $(x)"},
                                50),
                 0);
        // A program still running after a step is waited for.
        QCOMPARE(ExecuteAndWait("/bin/sh", dir.path(), {"-c", "sleep 0.3; exit 4"}, 50), 4);
        QVERIFY(prompter.messages.isEmpty());
    }

    void executeAndWaitCannotStart()
    {
        test::RecordingPrompter prompter;
        const QString missing = "/nonexistent/program";
        // Only a non-zero result is required, so callers can treat a failed start like a failed
        // program.
        QVERIFY(ExecuteAndWait(missing, QDir::tempPath(), {}, 50) != 0);
        QCOMPARE(prompter.messages, QStringList{"Error starting " + missing});
    }

    // Last: once the application has quit, waits stop.
    void executeAndWaitStopsWhenQuitting()
    {
        // The same kind of call succeeds before the quit, so the different result below is due to
        // the quit alone.
        QCOMPARE(ExecuteAndWait("/bin/sh", QDir::tempPath(), {"-c", "exit 0"}, 50), 0);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec(); // runs the quit, so aboutToQuit has been sent
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(ExecuteAndWait("/bin/sh", QDir::tempPath(), {"-c", "sleep 1"}, 50), 259);
        // Below the one second the program sleeps, which shows that the wait was given up and did
        // not run to its end.
        QVERIFY(timer.elapsed() < 900);
    }
};

// The GUI variant is needed because QProgressBar is a widget.
VESK_GUI_TEST_MAIN(TestUtils)
#include "tst_utils.moc"
