#pragma once
// Fuzz loops: bounded in the test suite, as long as wanted by hand.
//
// In the suite a loop runs its fixed number of rounds from its fixed seed,
// so that a failure comes back on every run. By hand, preferably on the
// sanitizer build (tools/test makes it in build-asan):
//
//   VESK_FUZZ_SECONDS=240 build-asan/tests/tst_scriptfuzz
//
// runs every loop of the test for that long (each test function stays under
// the 300 s of QtTest's watchdog; give QTEST_FUNCTION_TIMEOUT, in
// milliseconds, for more), from a seed taken from the clock and printed, or
// from VESK_FUZZ_SEED. Each input is written to VESK_FUZZ_DIR (the current
// folder by default) as <loop>.last before it is tried: after a crash, that
// file is the input that caused it.

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <cstdio>

namespace vesk::test {

class FuzzLoop {
public:
    FuzzLoop(const char* name, int rounds, quint32 seed) : m_name(QString::fromLatin1(name)), m_rounds(rounds)
    {
        m_seconds = qEnvironmentVariableIntValue("VESK_FUZZ_SECONDS");
        if (m_seconds > 0) {
            bool given = false;
            const quint32 s = quint32(qEnvironmentVariable("VESK_FUZZ_SEED").toUInt(&given));
            seed = given ? s : quint32(QDateTime::currentMSecsSinceEpoch());
            const QString dir = qEnvironmentVariable("VESK_FUZZ_DIR", QDir::currentPath());
            m_keep.setFileName(QDir(dir).filePath(m_name + QStringLiteral(".last")));
            std::fprintf(stderr, "fuzz %s: seed %u for %d s, inputs in %s\n", name, seed, m_seconds,
                         qPrintable(m_keep.fileName()));
            m_clock.start();
        }
        m_rng.seed(seed);
    }

    // Whether to run one more round.
    bool next()
    {
        ++m_done;
        if (m_seconds > 0)
            return m_clock.elapsed() < qint64(m_seconds) * 1000;
        return m_done <= m_rounds;
    }
    int round() const { return m_done - 1; }
    QRandomGenerator& rng() { return m_rng; }

    // In a long run, the input about to be tried.
    void keep(const QByteArray& input)
    {
        if (m_seconds <= 0)
            return;
        if (m_keep.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_keep.write(input);
            m_keep.close();
        }
    }

private:
    QString m_name;
    int m_rounds;
    int m_seconds = 0;
    int m_done = 0;
    QRandomGenerator m_rng;
    QElapsedTimer m_clock;
    QFile m_keep;
};

} // namespace vesk::test
